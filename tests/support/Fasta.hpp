#pragma once
// Reading the FASTA and QUAL fixtures that accompany the peer SFF files.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/SffImage.hpp"

namespace testsupport {

struct FastaRecord {
    std::string title; // the line after '>'
    std::string text;  // sequence letters joined, or the QUAL scores as bytes
};

inline std::vector<FastaRecord> readFastaLike(const std::string& path, bool scores) {
    std::vector<FastaRecord> records;
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line[0] == '>') {
            records.push_back({line.substr(1), {}});
        } else if (scores) {
            std::istringstream numbers(line);
            int q = 0;
            while (numbers >> q)
                records.back().text.push_back(static_cast<char>(q));
        } else {
            records.back().text += line;
        }
    }
    return records;
}

inline std::vector<FastaRecord> readFasta(const std::string& path) {
    return readFastaLike(path, false);
}
inline std::vector<FastaRecord> readQual(const std::string& path) {
    return readFastaLike(path, true);
}

} // namespace testsupport
