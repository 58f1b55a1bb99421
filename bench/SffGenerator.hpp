#pragma once
// A deterministic generator of realistic SFF reads, for examples and benchmarks.

#include <cstdint>
#include <string>

#include "Ombris/Sequence/SFF.hpp"

namespace sffgen {

struct Settings {
    std::int32_t reads = 20;
    std::uint64_t seed = 1;
    std::int16_t flows = 800; // flow order "TACG" repeated
    std::int32_t min_bases = 40;
    std::int32_t max_bases = 600;
};

// The file's header: flow order "TACG" repeated, key "TCAG", flowgram format 1.
ombris::sff::CommonHeader generatedHeader(const Settings& settings);

// The reads, one per pull, the same for the same settings.
ombris::Stream<ombris::sff::ReadBlock> generatedReads(const Settings& settings);

} // namespace sffgen
