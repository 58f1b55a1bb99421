/*
 * Turns a selection expression into a ReadSelector and runs it over an SFF file. parseArgs picks
 * either a random sampler or a parsed filter; both are built by selectorKeeping from a yes-or-no
 * test on one read. main then joins the input's stream, the selector and the writer, so reads are
 * judged one at a time as they are pulled, not collected first.
 */
#include "Quellan.hpp"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <unistd.h>

#include "FilterExpr.hpp"
#include "Metrics.hpp"

namespace quellan {
namespace {

using ombris::Stream;
using ombris::sff::ReadBlock;

// The process-wide generator, seeded at its first use from the clock and the CPU time.
std::mt19937_64& processGenerator() {
    static std::mt19937_64 generator = [] {
        auto wall = std::chrono::system_clock::now().time_since_epoch().count();
        timespec cpu{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        // seed_seq uses the low 32 bits of each value and mixes all three into the generator's
        // whole state.
        std::seed_seq seed{static_cast<std::uint64_t>(wall), static_cast<std::uint64_t>(cpu.tv_sec),
                           static_cast<std::uint64_t>(cpu.tv_nsec)};
        return std::mt19937_64(seed);
    }();
    return generator;
}

// A uniform double in [0, 1], both ends possible: k / 2^53 for k uniform in 0 .. 2^53.
double drawUnit(std::mt19937_64& generator) {
    // A double holds every integer up to 2^53 exactly, so neither the conversion nor the division
    // by a power of two rounds.
    constexpr std::uint64_t steps = std::uint64_t{1} << 53;
    std::uniform_int_distribution<std::uint64_t> k(0, steps);
    return static_cast<double>(k(generator)) / static_cast<double>(steps);
}

template <class Keep> ReadSelector selectorKeeping(Keep keep) {
    return [keep](Stream<ReadBlock> reads) {
        // The returned stream owns the input stream, which is move-only, so the lambda is
        // move-only too and must be mutable to pull from it. Rejected reads are dropped inside the
        // loop, and the end of the input ends the selection.
        return Stream<ReadBlock>(
            [reads = std::move(reads), keep]() mutable -> std::optional<ReadBlock> {
                while (std::optional<ReadBlock> read = reads.next())
                    if (keep(*read))
                        return read;
                return std::nullopt;
            });
    };
}

ReadSelector filter(FilterExpr expression) {
    // The test is copied into the selector and into each stream it makes; the shared pointer lets
    // those copies use one parsed expression.
    auto shared = std::make_shared<const FilterExpr>(std::move(expression));
    return selectorKeeping(
        [shared](const ReadBlock& read) { return apply(*shared, getChars(read)); });
}

void writeStandardOutput(const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // write may take just part of the text, so the loop moves on by what was accepted. A call
        // interrupted by a signal is repeated with nothing lost.
        ssize_t n = ::write(STDOUT_FILENO, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ombris::fileFailure("<stdout>", "write", errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace

ReadSelector sampler(double probability) {
    // Split off the process-wide generator: the sampler owns its own sequence of draws.
    auto generator = std::make_shared<std::mt19937_64>(processGenerator()());
    // Copies of this selector share one generator, so a second stream continues the draws instead
    // of repeating them. A probability of 0 keeps nothing, and one above 1 keeps everything.
    return selectorKeeping(
        [generator, probability](const ReadBlock&) { return drawUnit(*generator) < probability; });
}

Arguments parseArgs(const std::vector<std::string>& args) {
    if (args.size() != 2)
        ombris::fatal("Usage: tirnak <expression> <input.sff>");
    const std::string& expression = args[0];
    std::vector<std::string> words = splitWords(expression);
    Arguments parsed{args[1], "selected.sff", {}};
    // Rand is recognised only with exactly one word after it; "Rand" alone or with two arguments
    // goes to parseFilterExpr as a filter expression.
    if (words.size() == 2 && words[0] == "Rand") {
        std::optional<double> probability = readDoubleWord(words[1]);
        if (!probability)
            ombris::fatal("Couldn't parse the probability of Rand: " + words[1]);
        parsed.selector = sampler(*probability);
    } else if (words.size() == 2 && words[0] == "Pick") {
        ombris::fatal("Pick is not implemented");
    } else {
        parsed.selector = filter(parseFilterExpr(expression));
    }
    return parsed;
}

// An ordinary function in this namespace, not the program's entry point. Arguments are parsed
// first, so a bad expression stops the run before the input is read or the output written.
void main(const std::vector<std::string>& args) {
    Arguments parsed = parseArgs(args);
    ombris::sff::SFF input = ombris::sff::readSFF(parsed.input_path);
    ombris::sff::SFF output{input.common_header, parsed.selector(std::move(input.read_blocks))};
    std::int64_t written = ombris::sff::writeSFF_(parsed.output_path, std::move(output));
    writeStandardOutput("Wrote " + std::to_string(written) + " reads.\n");
}

} // namespace quellan
