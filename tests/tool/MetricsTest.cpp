/*
 * Checks the metrics of a read against tables of worked values and, for single flows, against a
 * formula over every 16-bit input. The helpers build blocks with just the fields under test,
 * getChars wraps a block, and the accessors take their values from it on demand. The wrapper
 * refers to the block instead of copying it, so the block must outlive it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Metrics.hpp"
#include "Ombris/Sequence/Fatal.hpp"
#include "tests/support/Errors.hpp"

using namespace quellan;
using ombris::Bytes;
using ombris::Chunks;
using ombris::sff::ReadBlock;

using testsupport::errorOf;

namespace {

Bytes flowBytes(const std::vector<std::int16_t>& flows) {
    std::vector<std::uint8_t> bytes;
    for (std::int16_t f : flows) {
        // Flow values are stored high byte first: 125 becomes 00 7D. Going through the unsigned
        // type gives -1 the bytes FF FF.
        auto u = static_cast<std::uint16_t>(f);
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    }
    return Bytes::adopt(std::move(bytes));
}

ReadBlock readWith(std::string bases, std::int16_t left, std::int16_t right) {
    ReadBlock b;
    b.read_header.num_bases = static_cast<std::int32_t>(bases.size());
    b.read_header.clip_qual_left = left;
    b.read_header.clip_qual_right = right;
    b.bases = Chunks::fromString(bases);
    return b;
}

} // namespace

TEST(Metrics, QualsAndK2OfFlowValues) {
    struct Case {
        std::vector<std::int16_t> flows;
        std::int16_t quals;
        double k2;
    };
    // The expected values fit 100 less twice the root mean square of the deviations, cut to an
    // integer. For 100 and 125 the deviations are 0 and 25, giving 100 - 2 * sqrt(312.5) = 64.6
    // and so 64. No flows at all give 0.
    const Case cases[] = {
        {{100, 125}, 64, 0.64},
        {{100, 200, 300}, 100, 1.0},
        {{0, 100, 3200}, 100, 1.0},
        {{50}, 0, 0.0},
        {{50, 150, 250}, 0, 0.0},
        {{32767}, 38, 0.38}, // f + 50 wraps: deviation 31, not -33
        {{94, 212, 3, 105}, 85, 0.85},
        {{149}, 2, 0.02},
        {{-1}, 98, 0.98},
        {{-32768}, 36, 0.36},
        {{}, 0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quals(c.flows), c.quals) << testing::PrintToString(c.flows);
        ReadBlock block;
        block.flow_data = flowBytes(c.flows);
        EXPECT_EQ(k2(getChars(block)), c.k2) << testing::PrintToString(c.flows);
    }
}

TEST(Metrics, EverySixteenBitFlowValueAlone) {
    // A single flow f gives 100 - 2|d|, d = ((f + 50 wrapped to 16 bits) floor-mod 100) - 50.
    for (int bits = 0; bits < 65536; ++bits) {
        auto f = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
        int s = static_cast<std::int16_t>(static_cast<std::uint16_t>(f + 50));
        // The % operator keeps the sign of s, so 100 is added and % taken again. For 32767, s is
        // -32719, the remainder -19 becomes 81, and d is 31.
        int d = (s % 100 + 100) % 100 - 50;
        auto expected = static_cast<std::int16_t>(100 - 2 * std::abs(d));
        // ASSERT stops at the first mismatch, where EXPECT could report tens of thousands.
        ASSERT_EQ(quals(std::vector<std::int16_t>{f}), expected) << f;
        ReadBlock block;
        block.flow_data = flowBytes({f});
        ASSERT_EQ(k2(getChars(block)), expected / 100.0) << f;
    }
}

TEST(Metrics, K2OfAnOddFlowgramFails) {
    ReadBlock block;
    block.flow_data = Bytes::fromString("\x01\x02\x03");
    EXPECT_EQ(errorOf([&] { k2(getChars(block)); }), "odd flowgram length?!");
}

TEST(Metrics, NCountCountsNInTheClippedRegion) {
    struct Case {
        std::string bases;
        std::int16_t left, right;
        std::int64_t ns;
    };
    // Clip positions count from 1 and include both ends. A left below 1 acts as 1, a right beyond
    // the bases stops at the last one, and a left greater than right selects nothing. Lower-case n
    // counts; the other ambiguity letters do not.
    const Case cases[] = {
        {"NACGTA", 1, 5, 1},  {"NACGTA", 2, 5, 0},           {"NNNNNN", 0, 5, 5},
        {"NNNNNN", -7, 2, 2}, {"NNNNNN", 10, 5, 0},          {"NNNNNN", 4, 3, 0},
        {"ANNN", 2, 100, 3},  {"nNRYSWKMBDHVX.-", 1, 15, 2}, {"NNNN", 1, 0, 0},
        {"", 1, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ns(getChars(readWith(c.bases, c.left, c.right))), c.ns)
            << c.bases << " " << c.left << ".." << c.right;
}

TEST(Metrics, NCountAcrossPieces) {
    ReadBlock block = readWith("", 2, 5);
    Bytes all = Bytes::fromString("NNANnA");
    // The pieces are NN, A, Nn and A, and positions 2 to 5 start inside the first one: N, A, N, n,
    // hence 3.
    block.bases =
        Chunks(std::vector<Bytes>{all.take(2), all.slice(2, 1), all.slice(3, 2), all.drop(5)});
    EXPECT_EQ(n_count(block), 3);
}

TEST(Metrics, TlenWrapsAt16Bits) {
    struct Case {
        std::int16_t left, right;
        std::int64_t tlen;
    };
    // The length is right - left + 1 in signed 16 bits: 0 to 32767 gives 32768, which wraps to
    // -32768.
    const Case cases[] = {
        {1, 5, 5},          {10, 5, -4},        {0, 5, 6},         {-32768, 32767, 0},
        {32767, -32768, 2}, {0, 32767, -32768}, {1, 32767, 32767}, {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tlen(getChars(readWith("", c.left, c.right))), c.tlen)
            << c.left << ".." << c.right;
}

TEST(Metrics, LenIsSignExtendedAndEeIsZero) {
    ReadBlock block = readWith("ACGT", 1, 4);
    EXPECT_EQ(len(getChars(block)), 4);
    EXPECT_EQ(ee(getChars(block)), 0.0);
    block.read_header.num_bases = INT32_MIN;
    EXPECT_EQ(len(getChars(block)), -2147483648LL);
}

TEST(Metrics, ValueRecordHoldsItsFields) {
    Ch ch(0.25, 1.5, 3, 40, -2);
    EXPECT_EQ(k2(ch), 0.25);
    EXPECT_EQ(ee(ch), 1.5);
    EXPECT_EQ(ns(ch), 3);
    EXPECT_EQ(len(ch), 40);
    EXPECT_EQ(tlen(ch), -2);
}

// Each metric reads the block when first asked for and never again; metrics not asked for
// never touch the block.
TEST(Metrics, MetricsAreComputedOnFirstUseOnly) {
    ReadBlock block = readWith("NNAN", 1, 4);
    block.flow_data = Bytes::fromString("\x01"); // any use of the flowgram would fail
    Ch ch = getChars(block);
    EXPECT_EQ(len(ch), 4);
    EXPECT_EQ(ns(ch), 3);
    EXPECT_EQ(tlen(ch), 4);
    EXPECT_EQ(ee(ch), 0.0);

    // k2 has not been asked for until now, so it sees the flows put in after getChars.
    block.flow_data = flowBytes({100, 125});
    EXPECT_EQ(k2(ch), 0.64);
    // Computing again from this block would give different values, such as len 1 and tlen -1, or
    // fail on the odd flowgram.
    block = readWith("A", 3, 1);
    block.flow_data = Bytes::fromString("\x01");
    EXPECT_EQ(k2(ch), 0.64);
    EXPECT_EQ(len(ch), 4);
    EXPECT_EQ(ns(ch), 3);
    EXPECT_EQ(tlen(ch), 4);
}
