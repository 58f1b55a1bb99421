#pragma once
// What the fuzz targets hold every decoded record to. A broken rule aborts, which the fuzzer
// (and the corpus replay) reports as a crash.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Ombris/Sequence/SFF.hpp"

namespace fuzzsupport {

inline void require(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", rule);
        std::abort();
    }
}

// A stored length read as negative gives an empty field.
inline std::int64_t held(std::int64_t length) {
    return std::max<std::int64_t>(length, 0);
}

// The decoded header holds exactly the bytes that its length fields give.
inline void requireDecodedHeader(const ombris::sff::CommonHeader& h) {
    require(h.flow.size() == held(h.flow_length), "flow holds flow_length bytes");
    require(h.key.size() == held(h.key_length), "key holds key_length bytes");
}

inline void requireDecodedBlock(const ombris::sff::ReadBlock& b, std::int16_t flow_length) {
    const ombris::sff::ReadHeader& h = b.read_header;
    require(h.read_name.size() == held(h.name_length), "read_name holds name_length bytes");
    require(b.flow_data.size() == 2 * held(flow_length), "flow_data holds 2 x flow_length bytes");
    require(b.flow_index.size() == held(h.num_bases), "flow_index holds num_bases bytes");
    require(b.bases.length() == held(h.num_bases), "bases hold num_bases bytes");
    require(b.quality.length() == held(h.num_bases), "quality holds num_bases bytes");
}

// What the reader may take beyond the input it is given: one piece of the file input.
inline void requireBoundedMemory(std::int64_t peak, std::size_t inputSize) {
    require(peak <= static_cast<std::int64_t>(inputSize) + ombris::sff::inputPieceSize,
            "the reader holds at most the input's size plus one piece");
}

} // namespace fuzzsupport
