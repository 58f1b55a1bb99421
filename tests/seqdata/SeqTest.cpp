/*
 * Checks the operations on a sequence record, which holds a header, residue data and optional
 * quality scores. Most inputs are cut into several pieces, because a result must depend on the
 * bytes and not on the cuts; where the piece layout is itself part of the result, as for
 * defragmenting and reversing, it is checked separately. Missing scores and an empty score field
 * are kept apart throughout. The failing cases compare the exact error text.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <type_traits>

#include "Ombris/Sequence/SeqData.hpp"
#include "tests/seqdata/SeqTestSupport.hpp"

using namespace ombris;
using namespace ombris::seq;
using seqtest::bytewise;
using seqtest::cut;
using seqtest::errorOf;

namespace {

const std::string noQual =
    "Attempting to use 'seqqual' on sequence without associated quality data";
const std::string noLabel = "Sequence header holds no word, so it has no label";

// Leaving out the last argument gives a record without scores, which is not the same as passing an
// empty Chunks.
Seq<Nuc> nuc(Chunks header, Chunks data, std::optional<Chunks> qual = std::nullopt) {
    return {std::move(header), std::move(data), std::move(qual)};
}

} // namespace

TEST(SeqLabel, FirstWordAcrossChunks) {
    struct Case {
        Chunks header;
        std::string label;
    };
    // Some literals are split after a hex escape because the letter b would otherwise be read as
    // another hex digit.
    const Case cases[] = {
        {cut("\t seq7 first read"), "seq7"},
        {cut("\t seq7 first read", {4}), "seq7"}, // label split over two chunks
        {bytewise("  r1\tx"), "r1"},
        {cut("a\xA0"
             "b"),
         "a"},
        {cut("a\x1F"
             "b"),
         "a\x1F"
         "b"},
        {cut("word"), "word"},
        {cut("\x85x\x08y\x0E\xA1 z"), "\x85x\x08y\x0E\xA1"}, // none of these is white space
    };
    for (const Case& c : cases) {
        Chunks label = seqlabel(nuc(c.header, cut("ACGT")));
        EXPECT_EQ(label.str(), c.label);
    }
    // Each of these seven bytes is tried in both roles, as leading space to skip and as the end of
    // the label.
    for (char space : std::string("\x09\x0A\x0B\x0C\x0D\x20\xA0")) {
        std::string header = std::string(1, space) + "ab" + space + "cd";
        EXPECT_EQ(seqlabel(nuc(cut(header), {})).str(), "ab") << int(space);
    }
}

// Replacing the header text needs the old label, so it fails where there is none. Appending does
// not look for a label and works even on an empty header.
TEST(SeqLabel, HeaderWithoutWordIsFatal) {
    for (Chunks header : {cut(""), cut(" \t  "), bytewise("\xA0\r\n\x0B\x0C")}) {
        Seq<Nuc> s = nuc(header, cut("AC"));
        EXPECT_EQ(errorOf([&] { seqlabel(s); }), noLabel);
        EXPECT_EQ(errorOf([&] { setHeader(s, "x"); }), noLabel);
    }
    EXPECT_EQ(appendHeader(nuc(cut(""), cut("AC")), "x").header.str(), " x");
    EXPECT_EQ(appendHeader(nuc(cut(" \t"), cut("AC")), "x").header.str(), " \t x");
}

// Setting keeps only the label, so the leading tab and blank disappear, and then adds one blank
// and the new text. Appending keeps the old header byte for byte. Both write the joining blank
// even if the new text is empty.
TEST(SeqHeader, SetAndAppend) {
    Seq<Nuc> s = nuc(cut("\t seq7 first read", {3, 5}), cut("ACGT"), cut("\x01\x02\x03\x04"));
    Seq<Nuc> set = setHeader(s, "new text");
    EXPECT_EQ(set.header.str(), "seq7 new text");
    EXPECT_EQ(set.data, s.data);
    EXPECT_EQ(set.qual, s.qual);
    EXPECT_EQ(appendHeader(s, "x").header.str(), "\t seq7 first read x");
    EXPECT_EQ(appendHeader(s, "").header.str(), "\t seq7 first read ");
    EXPECT_EQ(setHeader(s, "").header.str(), "seq7 ");
    EXPECT_EQ(s.header.str(), "\t seq7 first read"); // the argument is left as it was
}

TEST(SeqAccessors, QualitiesAndLength) {
    Seq<Nuc> none = nuc(cut("r"), cut("ACGT", {1, 2}));
    EXPECT_FALSE(hasqual(none));
    EXPECT_EQ(errorOf([&] { seqqual(none); }), noQual);
    EXPECT_EQ(seqlength(none), 4);
    EXPECT_EQ(seqheader(none).str(), "r");
    EXPECT_EQ(ombris::seq::seqdata(none).str(), "ACGT");

    // Empty scores still count as present, so reading them succeeds with length 0 where the record
    // above fails.
    Seq<Nuc> emptyQual = nuc(cut("r"), cut("ACGT"), Chunks());
    EXPECT_TRUE(hasqual(emptyQual));
    EXPECT_EQ(seqqual(emptyQual).length(), 0);

    // The two fields need not have the same length: the record's length is that of its data,
    // whatever the scores hold.
    Seq<Nuc> emptyData = nuc(cut("r"), cut(""), cut("\x05\x06"));
    EXPECT_EQ(seqlength(emptyData), 0);
    EXPECT_EQ(seqqual(emptyData).str(), "\x05\x06");
}

TEST(SeqEquality, BytesNotChunking) {
    Seq<Nuc> a = nuc(cut("r1 x", {1}), cut("ACGTAC", {2, 2}), cut("\x01\x02\x03", {1}));
    Seq<Nuc> b = nuc(bytewise("r1 x"), cut("ACGTAC"), bytewise("\x01\x02\x03"));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_NE(a, nuc(cut("r1 y"), cut("ACGTAC"), cut("\x01\x02\x03")));
    EXPECT_NE(a, nuc(cut("r1 x"), cut("ACGTAG"), cut("\x01\x02\x03")));
    EXPECT_NE(a, nuc(cut("r1 x"), cut("ACGTAC"), cut("\x01\x02\x04")));
    EXPECT_NE(a, nuc(cut("r1 x"), cut("ACGTAC")));
    EXPECT_EQ(nuc(cut("r"), cut("A")), nuc(cut("r"), cut("A")));
    // These two differ only in having an empty score field and having none, and that is enough to
    // make them unequal.
    EXPECT_NE(nuc(cut("r"), cut("A"), Chunks()), nuc(cut("r"), cut("A")));
}

TEST(SeqDefrag, OneChunkPerFieldSameValue) {
    Seq<Nuc> s = nuc(cut("r1 x", {1}), cut("ACGTAC", {2, 2}), cut("\x01\x02\x03", {1}));
    Seq<Nuc> d = defragSeq(s);
    EXPECT_EQ(d, s);
    EXPECT_EQ(d.header.pieceCount(), 1);
    EXPECT_EQ(d.data.pieceCount(), 1);
    ASSERT_TRUE(d.qual);
    EXPECT_EQ(d.qual->pieceCount(), 1);
    // The source record keeps its three pieces, AC, GT and AC; defragmenting returns a new record.
    EXPECT_EQ(s.data.pieceCount(), 3);

    Seq<Nuc> bare = defragSeq(nuc(cut("r"), Chunks()));
    EXPECT_FALSE(hasqual(bare));
    // An empty field ends up with no piece at all, not with one empty piece.
    EXPECT_EQ(bare.data.pieceCount(), 0);
}

// Only an explicit read of a score can fail, never a conversion on the way into a function.
static_assert(!std::is_convertible_v<Score, std::uint8_t>);

TEST(SeqMap, WithoutQualitiesTheScoreIsReadOnlyOnDemand) {
    Seq<Nuc> s = nuc(cut("r"), cut("acgNt", {2}));
    // This function only hands the score on, which must work without qualities, as a missing score
    // fails only when its value is read.
    auto upper = [](char c, Score q) {
        return std::pair<char, Score>(static_cast<char>(std::toupper(c)), q);
    };
    Seq<Nuc> up = seqmap(upper, s);
    EXPECT_EQ(up.data.str(), "ACGNT");
    EXPECT_FALSE(hasqual(up));
    EXPECT_EQ(up.header, s.header);

    // Reading the value is what raises the error, and it happens at the first residue.
    auto byScore = [](char c, Score q) {
        return std::pair<char, Score>(q.value() < 20 ? 'N' : c, q);
    };
    EXPECT_EQ(errorOf([&] { seqmap(byScore, s); }),
              "seqmap: tried to access qual data, but none available");
    // On a record without residues the function is never called.
    EXPECT_EQ(seqmap(byScore, nuc(cut("r"), Chunks())).data.length(), 0);
}

// Ten residues meet eight scores, so the result has eight of each. The scores are 10, 20, 30, 10,
// 20, 30, 10, 20; those below 20 stand at positions 0, 3 and 6, where the residue becomes N, and
// every score goes up by one.
TEST(SeqMap, WithQualitiesTheShorterLengthDecides) {
    Seq<Nuc> s =
        nuc(cut("r"), cut("ACGTACGTAC", {3, 4}), cut("\x0a\x14\x1e\x0a\x14\x1e\x0a\x14", {5}));
    auto maskLow = [](char c, Score q) {
        return std::pair<char, Score>(q.value() < 20 ? 'N' : c,
                                      static_cast<std::uint8_t>(q.value() + 1));
    };
    Seq<Nuc> m = seqmap(maskLow, s);
    EXPECT_EQ(m.data.str(), "NCGNACNT");
    ASSERT_TRUE(hasqual(m));
    EXPECT_EQ(m.qual->str(), "\x0b\x15\x1f\x0b\x15\x1f\x0b\x15");

    // Here the scores are the longer field, so even a function that changes nothing drops the
    // third one.
    Seq<Nuc> shortData = nuc(cut("r"), cut("AC"), cut("\x01\x02\x03"));
    Seq<Nuc> same = seqmap([](char c, Score q) { return std::pair<char, Score>(c, q); }, shortData);
    EXPECT_EQ(same, nuc(cut("r"), cut("AC"), cut("\x01\x02")));
}

// A cast changes the type tag and does not check the residues: MKV is accepted as nucleotide data
// and comes back equal.
TEST(SeqCast, KeepsFieldsChangesTag) {
    Seq<Unknown> u{cut("r"), cut("MKV"), cut("\x01\x02\x03")};
    Seq<Amino> a = castToAmino(u);
    Seq<Nuc> n = castToNuc(u);
    Seq<Unknown> back = castSeq<Unknown>(a);
    static_assert(std::is_same_v<decltype(a), Seq<Amino>>);
    EXPECT_EQ(back, u);
    EXPECT_EQ(n.data.str(), "MKV");
    EXPECT_EQ(a.qual, u.qual);
}

// Each lookup is checked against the length of its own field, so position 3 is valid for the five
// residues but too large for the three scores.
TEST(SeqIndex, CheckedPositions) {
    Seq<Nuc> s = nuc(cut("r"), cut("ACGTN", {2, 1}), cut("\x01\x02\x03", {1}));
    EXPECT_EQ(residueAt(s, 0), 'A');
    EXPECT_EQ(residueAt(s, 2), 'G');
    EXPECT_EQ(residueAt(s, 4), 'N');
    EXPECT_EQ(qualAt(s, 1), 2);
    EXPECT_EQ(qualAt(s, 2), 3);
    EXPECT_EQ(errorOf([&] { residueAt(s, 5); }), "Sequence position 5 is too large for length 5");
    EXPECT_EQ(errorOf([&] { residueAt(s, -1); }), "Sequence position -1 is negative");
    EXPECT_EQ(errorOf([&] { qualAt(s, 3); }), "Sequence position 3 is too large for length 3");
    EXPECT_EQ(errorOf([&] { qualAt(s, -2); }), "Sequence position -2 is negative");

    Seq<Nuc> none = nuc(cut("r"), cut("ACGTN"));
    EXPECT_EQ(errorOf([&] { qualAt(none, 0); }), noQual);
    // Missing scores are reported ahead of a bad position, so even -1 gives the message about
    // quality data.
    EXPECT_EQ(errorOf([&] { qualAt(none, -1); }), noQual);
}

TEST(SeqStrings, OneBytePerCharacter) {
    // Only the low eight bits of a character are kept: U+0141 becomes 0x41 and U+01FF becomes
    // 0xFF.
    EXPECT_EQ(fromStr(U"\u0141").str(), "\x41");
    EXPECT_EQ(fromStr(U"a\u00A0\u01FFz").str(), "a\xA0\xFFz");
    EXPECT_EQ(fromStr("A\xA0\xFF").str(), "A\xA0\xFF");
    EXPECT_EQ(toStr(cut("AC\xA0GT", {1, 2})), "AC\xA0GT");
    EXPECT_TRUE(fromStr("").empty());
}

TEST(Complement, TableAndIdentityElsewhere) {
    const std::string from = "ACGTacgt";
    const std::string to = "TGCAtgca";
    // Goes through every byte value: the eight listed letters swap in pairs, other bytes map to
    // themselves, and applying the function twice gives back the start.
    for (int code = 0; code < 256; ++code) {
        char c = static_cast<char>(code);
        std::size_t at = from.find(c);
        char expected = at == std::string::npos ? c : to[at];
        EXPECT_EQ(complement(c), expected) << code;
        EXPECT_EQ(complement(complement(c)), c) << code;
    }
    // U and the ambiguity letters are left as they are, so R does not turn into Y.
    for (char c : std::string("UuNnRYSWKMBDHVrysw -."))
        EXPECT_EQ(complement(c), c);
}

TEST(RevCompl, BytesAndChunkStructure) {
    EXPECT_EQ(revcompl_(cut("ACGTN")).str(), "NACGT");
    EXPECT_EQ(revcompl_(cut("aCgT")).str(), "AcGt");
    EXPECT_TRUE(revcompl_(Chunks()).empty());

    // The pieces AA, CGTTT and G are reversed in order as well as inside, so the result has pieces
    // of 1, 5 and 2 bytes. The bytes themselves must match those from uncut input.
    Chunks in = cut("AACGTTTG", {2, 5});
    Chunks out = revcompl_(in);
    EXPECT_EQ(out, revcompl_(cut("AACGTTTG")));
    ASSERT_EQ(out.pieceCount(), 3);
    EXPECT_EQ(out.piece(0).str(), "C");
    EXPECT_EQ(out.piece(1).str(), "AAACG");
    EXPECT_EQ(out.piece(2).str(), "TT");
}

// Scores are reversed along with the residues but keep their values, and the header is unchanged,
// so applying the operation twice restores the record.
TEST(RevCompl, RecordCarriesScoresReversed) {
    Seq<Nuc> s = nuc(cut("r1 x"), cut("ACG"), cut("\x0a\x14\x1e"));
    Seq<Nuc> r = revcompl(s);
    EXPECT_EQ(r, nuc(cut("r1 x"), cut("CGT"), cut("\x1e\x14\x0a")));
    EXPECT_EQ(revcompl(r), s);

    Seq<Nuc> none = nuc(cut("r"), cut("AACGN", {1, 3}));
    EXPECT_FALSE(hasqual(revcompl(none)));
    EXPECT_EQ(revcompl(revcompl(none)), none);

    // With four residues and three scores each field is reversed by itself and keeps its length;
    // the score pieces 01 02 and 03 come out as 03 and 02 01.
    Seq<Nuc> uneven = nuc(cut("r"), cut("AACG"), cut("\x01\x02\x03", {2}));
    Seq<Nuc> ru = revcompl(uneven);
    EXPECT_EQ(ru.data.str(), "CGTT");
    EXPECT_EQ(ru.qual->str(), "\x03\x02\x01");
    ASSERT_EQ(ru.qual->pieceCount(), 2);
    EXPECT_EQ(ru.qual->piece(0).str(), "\x03");
    EXPECT_EQ(ru.qual->piece(1).str(), "\x02\x01");
}
