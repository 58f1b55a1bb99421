/*
 * Checks how read names are decoded into a date, a time, a region and a location, together with
 * the base 36 and division helpers that this rests on. The tests go from whole names to the
 * separate parts, then to single digits, wrapping numbers and the text form. Malformed input is
 * expected to give an absent value, while misuse of the numeric helpers raises a fatal error. At
 * the end, names from a sample file are compared with the values in the titles of its FASTA file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Ombris/Sequence/Fatal.hpp"
#include "Ombris/Sequence/SFF.hpp"
#include "Ombris/Sequence/SFF_name.hpp"

using namespace ombris::sff_name;
using ombris::FatalError;

namespace {

// F V Q 6 5 C, an unused byte, region 0 1, location D A M R T.
const std::string example = "FVQ65C.01DAMRT";
// The first six characters have the value 338391902, which splits by 60, 60, 24, 32 and 13 into 2,
// 45, 13, 12, 5 and a rest of 9, the years since 2000. The location DAMRT is 5055031 = 1234 x 4096
// + 567.
const ReadName exampleDecoded{{2009, 5, 12}, {13, 45, 2}, 1, 1234, 567};

void expectFatal(const std::function<void()>& f, const std::string& message) {
    try {
        f();
        // Reached just when nothing was thrown; without it, a call that quietly succeeds would
        // pass. An exception of another type is not caught here and fails the test through the
        // framework.
        ADD_FAILURE() << "expected the fatal error " << message;
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), message);
    }
}

} // namespace

TEST(SffName, DecodesAName) {
    EXPECT_EQ(decodeReadName(example), exampleDecoded);
    EXPECT_EQ(decodeReadName(ombris::Bytes::fromString(example)), exampleDecoded);
    EXPECT_EQ(show(exampleDecoded), "ReadName {date = (2009,5,12), time = (13,45,2), region = 1, "
                                    "x_loc = 1234, y_loc = 567}");
}

TEST(SffName, MalformedCharactersGiveAbsentAndPositionSixIsNeverRead) {
    // Positions 7 and 8 are left out because the region has its own rule: a bad second character
    // there just ends the number. Position 6 is handled by the loop below.
    for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 9u, 10u, 11u, 12u, 13u}) {
        std::string name = example;
        name[i] = 'a';
        EXPECT_EQ(decodeReadName(name), std::nullopt) << name;
        name[i] = '\xC1'; // 'A' with the high bit set
        EXPECT_EQ(decodeReadName(name), std::nullopt) << i;
    }
    for (int byte = 0; byte < 256; ++byte) {
        std::string name = example;
        name[6] = static_cast<char>(byte);
        EXPECT_EQ(decodeReadName(name), exampleDecoded) << byte;
    }
}

TEST(SffName, NamesOfNineCharactersOrFewerGiveAbsent) {
    // Up to 7 characters there is no region; at 8 and 9 the location is empty.
    for (std::size_t n = 0; n <= 9; ++n)
        EXPECT_EQ(decodeReadName(example.substr(0, n)), std::nullopt) << n;
    // Ten characters are the shortest name that decodes. Its location is the single digit A, which
    // is 0, so both coordinates are 0.
    EXPECT_EQ(decodeReadName(std::string("FVQ65C.01A")),
              (ReadName{{2009, 5, 12}, {13, 45, 2}, 1, 0, 0}));
}

TEST(SffName, RegionIsDecimalWithOptionalSign) {
    struct Case {
        std::string region;
        std::optional<std::int64_t> expected;
    };
    // Reading stops at the first character that is not a digit, so 1A gives 1, but at least one
    // digit must come first, so A1 and +A give nothing.
    const Case cases[] = {{"07", 7},
                          {"1A", 1},
                          {"A1", std::nullopt},
                          {"-3", -3},
                          {"+3", 3},
                          {"+A", std::nullopt},
                          {"--", std::nullopt},
                          {"99", 99},
                          {"-0", 0}};
    for (const Case& c : cases) {
        std::optional<ReadName> r = decodeReadName("FVQ65C." + c.region + "DAMRT");
        if (!c.expected) {
            EXPECT_EQ(r, std::nullopt) << c.region;
            continue;
        }
        ASSERT_TRUE(r.has_value()) << c.region;
        EXPECT_EQ(r->region, *c.expected) << c.region;
        // The location starts at position 9 however many region characters were used, so it stays
        // the same even for 1A.
        EXPECT_EQ(r->x_loc, 1234);
    }
}

TEST(SffName, DecodeDateSplitsTheTimestamp) {
    using Six = std::array<std::int64_t, 6>;
    // The value 1 is one second, and month and day come out as 0: the parts are split off by
    // arithmetic and not checked against a calendar.
    EXPECT_EQ(decodeDate("AAAAAB"), (Six{2000, 0, 0, 0, 0, 1}));
    // The largest six-digit value, 2176782335, still splits without overflow and gives the last
    // year that can be expressed, 2060.
    EXPECT_EQ(decodeDate("999999"), (Six{2060, 7, 10, 5, 45, 35}));
    EXPECT_EQ(decodeDate("FVQ65C"), (Six{2009, 5, 12, 13, 45, 2}));
    EXPECT_EQ(decodeDate("FVQ65c"), std::nullopt);
    EXPECT_EQ(decodeDate(""), std::nullopt);
}

TEST(SffName, DecodeLocationIsFlooredAtFourThousandNinetySix) {
    using Pair = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(decodeLocation("DAMRT"), (Pair{1234, 567}));
    // 36 cubed is 46656 = 11 x 4096 + 1600. The quotient is x and the remainder is y.
    EXPECT_EQ(decodeLocation("BAAA"), (Pair{11, 1600}));
    // 13 digits wrap to -8969981397066317823: the remainder stays non-negative.
    EXPECT_EQ(decodeLocation("CAAAAAAAAAAAB"), (Pair{-2189936864518144, 1}));
    EXPECT_EQ(decodeLocation("DAM-T"), std::nullopt);
    EXPECT_EQ(decodeLocation(""), std::nullopt);
}

TEST(SffName, Base36Digits) {
    EXPECT_EQ(decCh('a'), std::nullopt);
    // The letters come before the digits, so A is 0 and the character 0 is 26. A standard base 36
    // parser, which starts with the digits, would give other values.
    EXPECT_EQ(decCh('A'), 0);
    EXPECT_EQ(decCh('Z'), 25);
    EXPECT_EQ(decCh('0'), 26);
    EXPECT_EQ(decCh('9'), 35);
    // The first four are the direct neighbours of the two accepted ranges, where a wrong bound
    // would show. The last two have the high bit set and are negative where char is signed.
    for (char c : {'@', '[', '/', ':', ' ', '\0', '\xC1', '\xFF'})
        EXPECT_EQ(decCh(c), std::nullopt) << int(c);

    EXPECT_EQ(b36(0), 'A');
    EXPECT_EQ(b36(25), 'Z');
    EXPECT_EQ(b36(26), '0');
    EXPECT_EQ(b36(35), '9');
    // Both ends just outside 0 to 35 are tried, plus the smallest value, and the index must be
    // refused before any lookup.
    for (std::int64_t i :
         {std::int64_t{-1}, std::int64_t{36}, std::numeric_limits<std::int64_t>::min()})
        expectFatal([i] { b36(i); }, "Error in array index");
}

TEST(SffName, Decode36AndEncode36) {
    // Zero has no digits, so it does not survive a round trip: the empty text decodes to an absent
    // value, as checked below.
    EXPECT_EQ(encode36(0), "");
    EXPECT_EQ(encode36(35), "9");
    EXPECT_EQ(encode36(36), "BA");
    EXPECT_EQ(encode36(5055031), "DAMRT");
    EXPECT_EQ(decode36("BA"), 36);
    // Leading As are zeros, so texts of different length can have the same value, and encoding
    // does not bring them back.
    EXPECT_EQ(decode36("AAB"), 1);
    EXPECT_EQ(decode36("DAMRT"), 5055031);
    EXPECT_EQ(decode36("DAMRt"), std::nullopt);
    // No digits, no value.
    EXPECT_EQ(decode36(""), std::nullopt);
    // Twelve digits always fit; from thirteen the value wraps in 64 bits.
    EXPECT_EQ(decode36("999999999999"), 4738381338321616895);
    EXPECT_EQ(decode36("BAAAAAAAAAAAA"), 4738381338321616896);
    // Twice 36 to the 12th is 9476762676643233792, above the signed maximum; less 2 to the 64th it
    // becomes this negative number.
    EXPECT_EQ(decode36("CAAAAAAAAAAAA"), -8969981397066317824);
    EXPECT_EQ(decode36("9999999999999"), 4561031516192243711);
    EXPECT_EQ(decode36("99999999999999999999"), 2299123893656354815);

    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The largest value needs thirteen digits and still comes back unchanged, so a length of
    // thirteen does not by itself mean wrapping.
    EXPECT_EQ(encode36(max), "B8CZASTDCOIOH");
    EXPECT_EQ(decode36(encode36(max)), max);
    expectFatal([] { encode36(-1); }, "encode36: negative number -1");
}

TEST(SffName, DivModsIsFloored) {
    struct Case {
        std::int64_t n;
        std::vector<std::int64_t> moduli, expected;
    };
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // Each modulus takes a remainder and passes the quotient on, and the last quotient ends the
    // list. For -7 with 2 and 3: -7 = -4 x 2 + 1, then -4 = -2 x 3 + 2, which gives 1, 2, -2. A
    // remainder takes the sign of its modulus. The smallest value divided by -1 has no 64-bit
    // result, so plain division cannot be used for it.
    const Case cases[] = {
        {100, {60}, {40, 1}},
        {-1, {60}, {59, -1}},
        {42, {}, {42}},
        {7, {-2}, {-1, -4}},
        {-7, {2, 3}, {1, 2, -2}},
        {min, {-1}, {0, min}},
        {3723, {60, 60, 24}, {3, 2, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(divMods(c.n, c.moduli), c.expected) << c.n;
    // This is the value of E3MFGY, the start of the sample names. The parts come out smallest
    // first: 0 seconds, 16 minutes, 16 hours, day 9, month 1 and year 8.
    EXPECT_EQ(divMods(291140160, dateModuli), (std::vector<std::int64_t>{0, 16, 16, 9, 1, 8}));
    // The first modulus is valid, so the zero must be noticed in a later step as well.
    expectFatal([] { divMods(5, std::vector<std::int64_t>{60, 0}); }, "divMods: divide by zero");
}

TEST(SffName, TextForms) {
    const ReadName negative{{-1, 0, 2}, {3, -4, 5}, -6, -7, 8};
    EXPECT_EQ(show(negative), "ReadName {date = (-1,0,2), time = (3,-4,5), region = -6, "
                              "x_loc = -7, y_loc = 8}");
    // Parentheses appear from precedence 11 on and not yet at 10. The last argument is text
    // appended after the closing parenthesis.
    EXPECT_EQ(showsPrec(11, negative, "!"), "(ReadName {date = (-1,0,2), time = (3,-4,5), "
                                            "region = -6, x_loc = -7, y_loc = 8})!");
    EXPECT_EQ(showsPrec(10, negative, "!"), "ReadName {date = (-1,0,2), time = (3,-4,5), "
                                            "region = -6, x_loc = -7, y_loc = 8}!");
    EXPECT_EQ(showsPrec(0, exampleDecoded, ""), show(exampleDecoded));
    EXPECT_EQ(showList({}, "x"), "[]x");
    const std::vector<ReadName> two{exampleDecoded, ReadName{}};
    // Elements are separated by a comma without a space, unlike the fields within a record, and
    // the given text follows the bracket.
    EXPECT_EQ(showList(two, "x"),
              "[ReadName {date = (2009,5,12), time = (13,45,2), region = 1, x_loc = 1234, "
              "y_loc = 567},ReadName {date = (0,0,0), time = (0,0,0), region = 0, x_loc = 0, "
              "y_loc = 0}]x");
}

TEST(SffName, EncodersAreNotImplemented) {
    expectFatal([] { encodeReadName(exampleDecoded); }, "encodeReadName: not implemented");
    expectFatal([] { encodeDate({2009, 5, 12}, {13, 45, 2}); }, "encodeDate: not implemented");
    expectFatal([] { encodeRegion(1); }, "encodeRegion: not implemented");
    expectFatal([] { encodeLocation(1234, 567); }, "encodeLocation: not implemented");
}

// Each title line of the peer FASTA gives a read's location, region and run time, decoded
// from its name by independent software: ">NAME ... xy=X_Y region=R run=R_Y_M_D_h_m_s_".
TEST(SffName, PeerReadNamesDecodeAsTheirFastaTitlesSay) {
    std::map<std::string, ReadName> titles;
    std::ifstream fasta(PEER_SFF_DIR "/E3MFGYR02_random_10_reads.fasta");
    ASSERT_TRUE(fasta) << "cannot open the peer FASTA";
    for (std::string line; std::getline(fasta, line);) {
        if (line.empty() || line[0] != '>')
            continue;
        std::string name = line.substr(1, line.find(' ') - 1);
        auto field = [&line](const std::string& key) {
            // The space in front keeps a key from matching inside another word, and the 2 skips
            // that space and the equals sign. The title must contain the key. A value at the end
            // of the line has no space after it and is taken to the end.
            std::size_t at = line.find(" " + key + "=") + key.size() + 2;
            return line.substr(at, line.find(' ', at) - at);
        };
        std::string xy = field("xy");
        std::string run = field("run");
        auto num = [](const std::string& s, std::size_t at, std::size_t n) {
            return std::stoll(s.substr(at, n));
        };
        std::size_t underscore = xy.find('_');
        // The offsets fit a run text such as R_2008_01_09_16_16_00_, where the year starts at 2
        // and the two-digit parts follow from 7 in steps of 3. The conversion is decimal, so 09 is
        // read as 9.
        titles[name] = ReadName{{num(run, 2, 4), num(run, 7, 2), num(run, 10, 2)},
                                {num(run, 13, 2), num(run, 16, 2), num(run, 19, 2)},
                                std::stoll(field("region")),
                                std::stoll(xy.substr(0, underscore)),
                                std::stoll(xy.substr(underscore + 1))};
    }
    ASSERT_EQ(titles.size(), 10u);

    ombris::sff::SFF file = ombris::sff::readSFF(PEER_SFF_DIR "/E3MFGYR02_random_10_reads.sff");
    std::size_t checked = 0;
    for (const ombris::sff::ReadBlock& block : file.read_blocks) {
        const std::string name = block.read_header.read_name.str();
        // Must come before the lookup with brackets, which would add an empty record for an
        // unknown name and so change the size compared at the end.
        ASSERT_TRUE(titles.count(name)) << name;
        EXPECT_EQ(decodeReadName(block.read_header.read_name), titles[name]) << name;
        ++checked;
    }
    // Ensures that the read file was not shorter than the list of titles; an empty one would
    // otherwise pass.
    EXPECT_EQ(checked, titles.size());
    // A fixed name that does not depend on the sample files. JWQ7T is 16164919 = 3946 x 4096 +
    // 2103.
    EXPECT_EQ(decodeReadName(std::string("E3MFGYR02JWQ7T")),
              (ReadName{{2008, 1, 9}, {16, 16, 0}, 2, 3946, 2103}));
}
