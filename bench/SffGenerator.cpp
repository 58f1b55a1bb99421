/*
 * Makes synthetic SFF reads by imitating a flow-by-flow sequencing run. generatedReads holds one
 * Random and a running index, and makes each read with makeRead when it is pulled. All reads draw
 * from the same random sequence, so adding, removing or reordering a draw changes everything
 * generated after it. generatedHeader must be given the same Settings, or its read and flow counts
 * will not match the reads.
 */
#include "bench/SffGenerator.hpp"

#include <algorithm>
#include <vector>

namespace sffgen {
namespace {

constexpr char flowOrder[] = "TACG";
constexpr char key[] = "TCAG";
constexpr char base36[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// splitmix64: small, fast and the same everywhere.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        // The state just advances by a fixed step and the mixing works on a copy, so any seed will
        // do, 0 included.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        // lo must not exceed hi: the remainder is taken over hi - lo + 1 values, and that count
        // has to be positive.
        return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
};

std::string readName(std::int64_t index) {
    // A 454-style name: timestamp, a character, region, and the well location in base 36.
    std::string name = "E3MFGYR0";
    name += static_cast<char>('1' + index % 2);
    // The location is below 36^5, so five digits hold it. Names repeat only after 4000 * 4096 =
    // 16,384,000 reads. Index 1 gives location 4096, written "AADF2", and the name
    // "E3MFGYR02AADF2".
    std::int64_t location = 4096 * (index % 4000) + index / 4000 % 4096;
    std::string where;
    for (int i = 0; i < 5; ++i, location /= 36)
        where.insert(where.begin(), base36[location % 36]);
    return name + where;
}

ombris::sff::ReadBlock makeRead(Random& rng, std::int64_t index, const Settings& s) {
    auto target = static_cast<std::int32_t>(rng.between(s.min_bases, s.max_bases));
    std::vector<std::uint8_t> flowData, flowIndex, quality;
    std::string bases;
    std::int64_t sinceLastBase = 0;
    for (std::int64_t flow = 0; flow < s.flows; ++flow) {
        // Homopolymer length called in this flow: mostly 0 or 1, now and then up to 4.
        std::int64_t roll = rng.between(0, 99);
        // Out of 100 rolls, 42 give no base, 36 one, 15 two, 5 three and 2 four. The roll is drawn
        // even in flows where the lines below override it.
        std::int64_t run = roll < 42 ? 0 : roll < 78 ? 1 : roll < 93 ? 2 : roll < 98 ? 3 : 4;
        // Every read starts with the key, as real ones do.
        if (bases.size() < 4)
            run = flowOrder[flow % 4] == key[bases.size()] ? 1 : 0;
        if (static_cast<std::int32_t>(bases.size()) >= target)
            run = 0;
        // Cuts the last run so that the read stops at target. Later flows still add a signal, so
        // the flow data has two bytes for each of s.flows flows.
        run = std::min<std::int64_t>(run, target - static_cast<std::int64_t>(bases.size()));
        // Noise stays under 50, so rounding to the nearest hundred gives the run back. A run of 3
        // with noise -20 is 280, stored high byte first as 1 and 24.
        std::int64_t signal = std::max<std::int64_t>(0, run * 100 + rng.between(-45, 45));
        flowData.push_back(static_cast<std::uint8_t>(signal >> 8));
        flowData.push_back(static_cast<std::uint8_t>(signal));
        ++sinceLastBase;
        for (std::int64_t i = 0; i < run; ++i) {
            bool uncertain = bases.size() >= 4 && rng.chance(1);
            bases.push_back(uncertain ? 'N' : flowOrder[flow % 4]);
            quality.push_back(static_cast<std::uint8_t>(uncertain ? 0 : rng.between(10, 40)));
            // The first base of a run stores the flows passed since the previous base, and further
            // bases of the run store 0. The key TCAG, called in flows 0, 2, 5 and 7, gives 1, 2,
            // 3, 2.
            flowIndex.push_back(static_cast<std::uint8_t>(i == 0 ? sinceLastBase : 0));
        }
        if (run > 0)
            sinceLastBase = 0;
    }
    // Taken from the bases made, not from target, because the flows can run out first.
    auto length = static_cast<std::int32_t>(bases.size());
    ombris::sff::ReadBlock b;
    std::string name = readName(index);
    b.read_header.name_length = static_cast<std::int16_t>(name.size());
    b.read_header.num_bases = length;
    b.read_header.clip_qual_left =
        static_cast<std::int16_t>(rng.chance(80) ? 5 : rng.between(1, 12));
    // The floor of 1 keeps a short read from getting a zero or negative clip position here.
    b.read_header.clip_qual_right = static_cast<std::int16_t>(
        rng.chance(10) ? 0 : std::max<std::int64_t>(1, length - rng.between(0, 30)));
    b.read_header.clip_adapter_left = 0;
    b.read_header.clip_adapter_right = static_cast<std::int16_t>(
        rng.chance(20) ? std::max<std::int64_t>(1, length - rng.between(0, 10)) : 0);
    b.read_header.read_name = ombris::Bytes::fromString(name);
    b.flow_data = ombris::Bytes::adopt(std::move(flowData));
    b.flow_index = ombris::Bytes::adopt(std::move(flowIndex));
    b.bases = ombris::Chunks::fromString(bases);
    b.quality = ombris::Chunks(ombris::Bytes::adopt(std::move(quality)));
    return b;
}

} // namespace

ombris::sff::CommonHeader generatedHeader(const Settings& s) {
    ombris::sff::CommonHeader h;
    h.num_reads = s.reads;
    h.key_length = 4;
    h.flow_length = s.flows;
    h.flowgram_fmt = 1;
    std::string flow;
    for (std::int64_t i = 0; i < s.flows; ++i)
        flow.push_back(flowOrder[i % 4]);
    h.flow = ombris::Bytes::fromString(flow);
    h.key = ombris::Bytes::fromString(key);
    return h;
}

ombris::Stream<ombris::sff::ReadBlock> generatedReads(const Settings& s) {
    // The lambda copies the settings and starts its own Random, so each call yields the same reads
    // from the beginning and the caller's Settings may go away.
    return ombris::Stream<ombris::sff::ReadBlock>(
        [rng = Random{s.seed}, index = std::int64_t{0},
         s]() mutable -> std::optional<ombris::sff::ReadBlock> {
            if (index == s.reads)
                return std::nullopt;
            return makeRead(rng, index++, s);
        });
}

} // namespace sffgen
