/*
 * Checks the building blocks the sequence code rests on: byte slices, chunked byte strings,
 * integer helpers and pull streams. Slices and chunks are compared by content as well as by buffer
 * address, so a copy where sharing is expected fails a test even if the bytes are right. The
 * integer cases sit on both sides of the wrap points. The stream case counts how often its source
 * really runs.
 */
#include <gtest/gtest.h>

#include "Ombris/Sequence/Bytes.hpp"
#include "Ombris/Sequence/Int.hpp"
#include "Ombris/Sequence/Stream.hpp"

using namespace ombris;

namespace {

// Slices one shared buffer into pieces of the given sizes and puts the remainder last. "ACGTACGT"
// with {1, 3, 2} becomes A, CGT, AC and GT.
Chunks cut(std::string_view text, std::initializer_list<std::size_t> sizes) {
    Bytes all = Bytes::fromString(text);
    Chunks c;
    std::int64_t at = 0;
    for (std::size_t n : sizes) {
        c.append(all.slice(at, static_cast<std::int64_t>(n)));
        at += static_cast<std::int64_t>(n);
    }
    c.append(all.drop(at));
    return c;
}

} // namespace

TEST(Bytes, SlicesShareTheBufferAndClamp) {
    Bytes b = Bytes::fromString("abcdef");
    Bytes s = b.slice(2, 3);
    EXPECT_EQ(s.str(), "cde");
    EXPECT_EQ(s.owner(), b.owner());
    EXPECT_EQ(s.data(), b.data() + 2);
    EXPECT_EQ(b.slice(4, 10).str(), "ef");
    EXPECT_TRUE(b.slice(7, 1).empty());
    EXPECT_TRUE(b.slice(1, -3).empty());
}

TEST(Chunks, EqualityAndResultsIgnoreTheCut) {
    Chunks a = cut("ACGTACGT", {1, 3, 2});
    Chunks b = cut("ACGTACGT", {5});
    EXPECT_EQ(a.pieceCount(), 4);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, cut("ACGTACGA", {2}));
    EXPECT_NE(a, Chunks::fromString("ACGTACG"));
    EXPECT_EQ(a.slice(3, 3).str(), "TAC");
    // Position 3 is the last byte of the second piece, so this slice crosses a cut and must still
    // point into the original buffer.
    EXPECT_EQ(a.slice(3, 3).piece(0).owner(), a.piece(0).owner());
    EXPECT_EQ(a.at(4), 'A');
    EXPECT_EQ(a.flatten().str(), "ACGTACGT");
    EXPECT_EQ(Chunks(b.piece(0)).flatten().data(), b.piece(0).data()); // one piece: no copy
    Chunks empty;
    empty.append(Bytes());
    EXPECT_EQ(empty.pieceCount(), 0);
    EXPECT_EQ(empty, Chunks::fromString(""));
}

TEST(Int, SixteenBitWrapsAndFlooredRemainders) {
    EXPECT_EQ(add16(32767, 1), -32768);
    EXPECT_EQ(sub16(-32768, 1), 32767);
    // 33202 - 435 is 32767, the largest 16-bit value; one more wraps to -32768.
    EXPECT_EQ(wrap16(33202 - 435), 32767);
    EXPECT_EQ(wrap16(33203 - 435), -32768);
    EXPECT_EQ(floorMod(-65, 8), 7);
    EXPECT_EQ(floorMod(-3, 8), 5);
    EXPECT_EQ(floorMod(13, 8), 5);
    EXPECT_EQ(floorMod(7, -2), -1);
    EXPECT_EQ(floorDiv(-1, 60), -1);
    EXPECT_EQ(floorMod(-1, 60), 59);
    // The true quotient is 2^63, which has no int64 value, and a plain C++ division would be
    // undefined here.
    EXPECT_EQ(floorDiv(INT64_MIN, -1), INT64_MIN);
    EXPECT_EQ(floorMod(INT64_MIN, -1), 0);
}

TEST(Stream, PullsOnDemandAndEndsForGood) {
    int produced = 0;
    Stream<int> s([&produced]() -> std::optional<int> {
        if (produced == 3)
            return std::nullopt;
        return ++produced;
    });
    static_assert(std::ranges::input_range<Stream<int>>);
    EXPECT_EQ(produced, 0);
    EXPECT_EQ(s.next(), 1);
    EXPECT_EQ(produced, 1);
    std::vector<int> rest;
    for (int v : s)
        rest.push_back(v);
    EXPECT_EQ(rest, (std::vector<int>{2, 3}));
    EXPECT_EQ(s.next(), std::nullopt);
    EXPECT_EQ(collect(Stream<int>::fromVector({4, 5})), (std::vector<int>{4, 5}));
}
