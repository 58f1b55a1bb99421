// Micro-benchmarks of the per-read hot paths, on reads from the project's generator:
// decoding a block from memory, encoding one, and the metrics quals and n_count.

#include <benchmark/benchmark.h>

#include <vector>

#include "Metrics.hpp"
#include "Ombris/Sequence/SFF.hpp"
#include "bench/SffGenerator.hpp"

namespace {

using ombris::sff::ReadBlock;

constexpr std::int32_t readCount = 1000;

// Generated once, at the first call, and shared by the benchmarks, so they all measure the same
// reads.
const std::vector<ReadBlock>& reads() {
    static const std::vector<ReadBlock> all = [] {
        sffgen::Settings settings;
        settings.reads = readCount;
        settings.seed = 7;
        return ombris::collect(sffgen::generatedReads(settings));
    }();
    return all;
}

std::int16_t flowCount() {
    // reads() leaves flows at its default, so this is the count its blocks were made with. If
    // reads() ever sets flows, this must follow, since encoding and decoding both rely on it.
    return sffgen::Settings{}.flows;
}

// The blocks encoded one after another, as they follow the common header in a file.
const ombris::Bytes& encodedReads() {
    static const ombris::Bytes bytes = [] {
        ombris::sff::ByteSink out;
        for (const ReadBlock& read : reads())
            ombris::sff::putReadBlock(out, flowCount(), read);
        return ombris::Bytes::adopt(std::move(out));
    }();
    return bytes;
}

void decodeBlocks(benchmark::State& state) {
    for (auto _ : state) {
        // A new Input for each pass starts again at the first block; the inner loop then reads
        // exactly the readCount blocks that encodedReads wrote.
        ombris::sff::Input input(encodedReads());
        for (std::int32_t i = 0; i < readCount; ++i) {
            ReadBlock block = ombris::sff::getReadBlock(input, flowCount());
            benchmark::DoNotOptimize(block);
        }
    }
    state.SetItemsProcessed(state.iterations() * readCount);
    state.SetBytesProcessed(state.iterations() * encodedReads().size());
}
BENCHMARK(decodeBlocks);

void encodeBlocks(benchmark::State& state) {
    ombris::sff::ByteSink out;
    // Asking for the size here also builds the reads and their encoding before the timed loop
    // starts.
    out.reserve(static_cast<std::size_t>(encodedReads().size()));
    for (auto _ : state) {
        // Without this the sink would grow by a whole set of reads in each pass.
        out.clear();
        for (const ReadBlock& read : reads())
            ombris::sff::putReadBlock(out, flowCount(), read);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * readCount);
    state.SetBytesProcessed(state.iterations() * encodedReads().size());
}
BENCHMARK(encodeBlocks);

void quals(benchmark::State& state) {
    // The flowgrams are extracted before timing, so the loop measures quals alone.
    std::vector<std::vector<std::int16_t>> flowgrams;
    for (const ReadBlock& read : reads())
        flowgrams.push_back(ombris::sff::flowgram(read));
    for (auto _ : state)
        for (const auto& flows : flowgrams)
            benchmark::DoNotOptimize(quellan::quals(flows));
    state.SetItemsProcessed(state.iterations() * readCount);
}
BENCHMARK(quals);

// k2 as the filter computes it: straight from a block's flow bytes.
void k2(benchmark::State& state) {
    // Here getChars runs inside the timed loop, so its cost is part of the result, unlike the
    // flowgram step in quals.
    for (auto _ : state)
        for (const ReadBlock& read : reads())
            benchmark::DoNotOptimize(quellan::k2(quellan::getChars(read)));
    state.SetItemsProcessed(state.iterations() * readCount);
}
BENCHMARK(k2);

void n_count(benchmark::State& state) {
    for (auto _ : state)
        for (const ReadBlock& read : reads())
            benchmark::DoNotOptimize(quellan::n_count(read));
    // One iteration covers the whole set, so the count is scaled by readCount to report a rate per
    // read.
    state.SetItemsProcessed(state.iterations() * readCount);
}
BENCHMARK(n_count);

} // namespace

// Supplies main, which runs the functions registered above; a new benchmark needs its own
// BENCHMARK line to be run.
BENCHMARK_MAIN();
