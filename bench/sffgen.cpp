// sffgen: writes a deterministic synthetic SFF file.
//   sffgen OUTPUT [READS [SEED [FLOWS]]]

#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/SffGenerator.hpp"

int main(int argc, char** argv) {
    // argc counts the program name, so this admits one to four arguments. Bad usage exits with 2,
    // a failure while parsing or writing with 1.
    if (argc < 2 || argc > 5) {
        std::cerr << "usage: sffgen OUTPUT [READS [SEED [FLOWS]]]\n";
        return 2;
    }
    sffgen::Settings s;
    try {
        if (argc > 2)
            s.reads = static_cast<std::int32_t>(std::stol(argv[2]));
        if (argc > 3)
            s.seed = std::stoull(argv[3]);
        if (argc > 4)
            s.flows = static_cast<std::int16_t>(std::stoi(argv[4]));
        // Header and reads come from the same settings, so their counts agree.
        ombris::sff::writeSFF(
            argv[1], ombris::sff::SFF{sffgen::generatedHeader(s), sffgen::generatedReads(s)});
    } catch (const std::exception& e) {
        std::cerr << "sffgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
