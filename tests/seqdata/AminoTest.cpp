/*
 * Checks amino acid codes as text, as single letters and as the result of translating nucleotides.
 * The letter table supports the later tests: the codon test looks up its expected codes in it, and
 * those codes then serve as the expected output of translation. Most results come as streams, so
 * the tests collect them before comparing. Inputs are often cut into pieces, because codes and
 * codons must not depend on where a piece ends.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "Ombris/Sequence/SeqData.hpp"
#include "tests/seqdata/SeqTestSupport.hpp"

using namespace ombris;
using namespace ombris::seq;
using seqtest::bytewise;
using seqtest::cut;
using seqtest::errorOf;

namespace {

using enum Amino;

// Builds a record with a fixed one-word header and no qualities, since translation is judged here
// by the residues alone.
Seq<Nuc> residues(Chunks data) {
    return {Chunks::fromString("r"), std::move(data), std::nullopt};
}

// Draining the stream here also brings out errors that arise only on a pull, which the negative
// offset cases rely on.
std::vector<Amino> translated(std::string_view data, std::int64_t offset) {
    return collect(translate(residues(cut(data)), offset));
}

} // namespace

TEST(AminoText, NamesInOrder) {
    const std::vector<Amino> all = {Ala, Arg, Asn, Asp, Cys, Gln, Glu, Gly, His, Ile, Leu, Lys, Met,
                                    Phe, Pro, Ser, Thr, Tyr, Trp, Val, STP, Asx, Glx, Xle, Xaa};
    EXPECT_EQ(showList(all, ""), "[Ala,Arg,Asn,Asp,Cys,Gln,Glu,Gly,His,Ile,Leu,Lys,Met,Phe,Pro,"
                                 "Ser,Thr,Tyr,Trp,Val,STP,Asx,Glx,Xle,Xaa]");
    // The numeric values matter beyond this test: the codon table is later checked to be sorted by
    // them.
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(all[i]), i);
    EXPECT_EQ(show(STP), "STP");
    EXPECT_EQ(show(Xle), "Xle");
    EXPECT_EQ(showsPrec(11, Ala, " rest"), "Ala rest");
    EXPECT_EQ(showList({Ala, STP}, ""), "[Ala,STP]");
    EXPECT_EQ(showList({}, ""), "[]");
    EXPECT_EQ(showList({Met}, "!"), "[Met]!");
    EXPECT_FALSE(STP == Xaa);
    EXPECT_TRUE(STP != Xaa);
    EXPECT_TRUE(Ala == Ala);
}

TEST(AminoIupac, PairsAndSwappedPairs) {
    // This order differs from the enumeration: STP stands after Xle, next to Xaa, and both carry
    // the letter X. Searching by letter therefore meets STP first.
    const std::string letters = "ARNDCQEGHILKMFPSTYWVBZJXX";
    const std::vector<Amino> order = {Ala, Arg, Asn, Asp, Cys, Gln, Glu, Gly, His,
                                      Ile, Leu, Lys, Met, Phe, Pro, Ser, Thr, Tyr,
                                      Trp, Val, Asx, Glx, Xle, STP, Xaa};
    ASSERT_EQ(iupac().size(), 25u);
    for (std::size_t i = 0; i < 25; ++i) {
        EXPECT_EQ(iupac()[i], std::make_pair(order[i], letters[i])) << i;
        EXPECT_EQ(iupac_()[i], std::make_pair(letters[i], order[i])) << i;
    }
    // Two calls must return the same object, so a reference to the table stays usable between
    // calls.
    EXPECT_EQ(&iupac_(), &iupac_());
}

TEST(AminoIupac, FromLetters) {
    // The upper-case X gives STP, the first of its two pairs, while a lower-case x matches no
    // letter and gives Xaa.
    EXPECT_EQ(collect(fromIUPAC(cut("ARNX"))), (std::vector<Amino>{Ala, Arg, Asn, STP}));
    EXPECT_EQ(collect(fromIUPAC(cut("x"))), std::vector<Amino>{Xaa});
    EXPECT_EQ(collect(fromIUPAC(cut("J"))), std::vector<Amino>{Xle});
    EXPECT_EQ(collect(fromIUPAC(cut("*"))), std::vector<Amino>{Xaa});
    EXPECT_EQ(collect(fromIUPAC(bytewise("BZa\xC1W"))),
              (std::vector<Amino>{Asx, Glx, Xaa, Xaa, Trp}));
    EXPECT_TRUE(collect(fromIUPAC(Chunks())).empty());

    // Every byte gives one code; only the 24 upper-case letters of the table find one.
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    // The cuts fall just before 'A' (byte 65), just after 'Z' and after 'a' (byte 97), so the
    // letter range starts and ends on piece borders.
    std::vector<Amino> codes = collect(fromIUPAC(cut(everyByte, {65, 26, 7})));
    ASSERT_EQ(codes.size(), 256u);
    const std::string known = "ARNDCQEGHILKMFPSTYWVBZJX";
    for (int b = 0; b < 256; ++b) {
        // Of the upper-case letters, O and U are missing from the known ones, so they must give
        // Xaa like digits, lower case and bytes above 127.
        if (known.find(static_cast<char>(b)) == std::string::npos) {
            EXPECT_EQ(codes[static_cast<std::size_t>(b)], Xaa) << b;
        }
    }
}

TEST(AminoIupac, ToLetters) {
    EXPECT_EQ(toIUPAC({Xaa, STP, Xle}).str(), "XXJ");
    // The round trip loses information: Xaa is written as X, and X is read back as STP.
    EXPECT_EQ(collect(fromIUPAC(toIUPAC({Xaa}))), std::vector<Amino>{STP});
    EXPECT_EQ(toIUPAC(Stream<Amino>::fromVector({Ala, Arg, Asn, Asp, Cys, Gln, Glu, Gly, His,
                                                 Ile, Leu, Lys, Met, Phe, Pro, Ser, Thr, Tyr,
                                                 Trp, Val, STP, Asx, Glx, Xle, Xaa}))
                  .str(),
              "ARNDCQEGHILKMFPSTYWVXBZJX");
    EXPECT_TRUE(toIUPAC(std::vector<Amino>{}).empty());
}

// The standard code written out in the usual TCAG order of first, second and
// third base, '*' for stop.
TEST(CodonTable, IsTheStandardGeneticCode) {
    const std::string bases = "TCAG";
    const std::string code = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";
    // The stop sign needs its own branch because the letter table has no '*'. Other letters take
    // the first pair that matches.
    auto byLetter = [](char letter) {
        if (letter == '*')
            return STP;
        for (const auto& [amino, l] : iupac())
            if (l == letter)
                return amino;
        return Xaa;
    };
    std::set<std::string> seen;
    for (const auto& [codon, amino] : codonTable()) {
        ASSERT_EQ(codon.size(), 3u);
        // Reads the codon as a base-4 number with T=0, C=1, A=2 and G=3. ATG gives 2*16 + 0*4 + 3
        // = 35, and entry 35 of the listing is M.
        std::size_t index =
            bases.find(codon[0]) * 16 + bases.find(codon[1]) * 4 + bases.find(codon[2]);
        ASSERT_LT(index, 64u) << codon;
        EXPECT_EQ(amino, byLetter(code[index])) << codon;
        seen.insert(std::string(codon));
    }
    // The set drops repeats, so 64 entries mean that no codon is missing from the table.
    EXPECT_EQ(seen.size(), 64u);

    // Grouped by code in the order of the enumeration.
    for (std::size_t i = 1; i < codonTable().size(); ++i)
        EXPECT_LE(static_cast<int>(codonTable()[i - 1].second),
                  static_cast<int>(codonTable()[i].second));

    // translate agrees with the listing for every codon, also in lower case and with U.
    std::string all, lowerU;
    for (char a : bases)
        for (char b : bases)
            for (char c : bases) {
                all += {a, b, c};
                for (char x : {a, b, c})
                    lowerU += x == 'T' ? 'u' : static_cast<char>(x - 'A' + 'a');
            }
    std::vector<Amino> expected;
    for (char letter : code)
        expected.push_back(byLetter(letter));
    // With one byte per piece, each codon has to be gathered from three pieces.
    EXPECT_EQ(collect(translate(residues(bytewise(all)), 0)), expected);
    EXPECT_EQ(translated(lowerU, 0), expected);
}

TEST(Translate, FramesCaseAndUnknownCodons) {
    struct Case {
        std::string data;
        std::int64_t offset;
        std::vector<Amino> codes;
    };
    // A codon is translated only if all three bases are present. In the 11-base text, offset 1
    // reads TGG, CCT and AAG and drops the last G, while offset 9 leaves two bases and gives
    // nothing. The largest offset must also end quietly, although adding 3 to it would overflow.
    const Case cases[] = {
        {"ATGGCCTAAGG", 0, {Met, Ala, STP}},
        {"ATGGCCTAAGG", 1, {Trp, Pro, Lys}},
        {"ATGGCCTAAGG", 9, {}},
        {"ATGGCCTAAGG", 8, {Arg}}, // offset = length - 3: exactly one codon
        {"aug", 0, {Met}},
        {"UAA", 0, {STP}},
        {"uga", 0, {STP}},
        {"tGg", 0, {Trp}},
        {"TAAATG", 0, {STP, Met}},
        {"ATN", 0, {Xaa}},
        {"AT-", 0, {Xaa}},
        {"   ", 0, {Xaa}},
        {"AT", 0, {}},
        {"", 0, {}},
        {"A\xC1G", 0, {Xaa}},
        {"ATGGC", std::numeric_limits<std::int64_t>::max(), {}},
        {"", -2, {}},
        {"ACGTA", 3, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(translated(c.data, c.offset), c.codes) << c.data << " @" << c.offset;
}

TEST(Translate, NegativePositionFailsOnlyWhenPulled) {
    // Making the stream reads nothing; the first pull reads position -1.
    Stream<Amino> codes = translate(residues(cut("ACGTA")), -1);
    EXPECT_EQ(errorOf([&] { codes.next(); }), "Sequence position -1 is negative");
    // With no data, offset -3 fails but -2 gives an empty result. A codon from -3 would end at 0,
    // within the length, so its first position is read and rejected; one from -2 would end at 1,
    // past the end, so nothing is read.
    EXPECT_EQ(errorOf([] { translated("", -3); }), "Sequence position -3 is negative");
    EXPECT_EQ(errorOf([] { translated("ACG", std::numeric_limits<std::int64_t>::min()); }),
              "Sequence position -9223372036854775808 is negative");
}
