/*
 * Tests the conversion of SFF reads into sequence records: bases inside the quality clip become
 * upper case and the others lower case, the key is checked and cut off, and the clip is written
 * into the record header. Small helpers build a header and a read, run the conversion and hand
 * back either the single record or the error message. Further tests look at buffer sharing and at
 * the moment reads are pulled from the stream. The last one compares a real file with its
 * untrimmed FASTA and quality files.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Ombris/Sequence/SFF.hpp"
#include "Ombris/Sequence/SFF/ToSequence.hpp"
#include "Ombris/Sequence/SeqData.hpp"
#include "tests/support/Fasta.hpp"

using namespace ombris;
using namespace ombris::sff;
using ombris::seq::Nuc;
using ombris::seq::Seq;

namespace {

// The scores 1 to 11 are all different, so a wrong offset after the key is removed shows up as a
// wrong value.
const std::string elevenQualities = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b";

// The length is passed separately from the key so that tests can make the two disagree.
CommonHeader keyHeader(std::int16_t key_length, const std::string& key) {
    CommonHeader h;
    h.key_length = key_length;
    h.flow_length = 4;
    h.flow = Bytes::fromString("TACG");
    h.key = Bytes::fromString(key);
    return h;
}

// The name length and base count are taken from the strings, but the quality string is stored as
// given and may be shorter than the bases.
ReadBlock read(const std::string& name, const std::string& bases, std::int16_t left,
               std::int16_t right, const std::string& quality) {
    ReadBlock b;
    b.read_header.name_length = static_cast<std::int16_t>(name.size());
    b.read_header.num_bases = static_cast<std::int32_t>(bases.size());
    b.read_header.clip_qual_left = left;
    b.read_header.clip_qual_right = right;
    b.read_header.read_name = Bytes::fromString(name);
    b.bases = Chunks::fromString(bases);
    b.quality = Chunks::fromString(quality);
    return b;
}

// The default clip 5..9 starts just after a four-letter key. Scores are cut to the number of
// bases, which works for up to eleven of them.
ReadBlock r1(const std::string& bases, std::int16_t left = 5, std::int16_t right = 9) {
    return read("r1", bases, left, right, elevenQualities.substr(0, bases.size()));
}

SFF sffOf(CommonHeader header, std::vector<ReadBlock> reads) {
    return SFF{std::move(header), Stream<ReadBlock>::fromVector(std::move(reads))};
}

Seq<Nuc> onlyRecord(CommonHeader header, ReadBlock block) {
    std::vector<Seq<Nuc>> records = collect(sffToSequence(sffOf(std::move(header), {block})));
    EXPECT_EQ(records.size(), 1u);
    // A failed EXPECT does not stop the function, so at(0) makes an empty result throw instead of
    // reading past the end.
    return records.at(0);
}

// Catches only FatalError; another kind of exception leaves the helper and fails the test. The
// text returned on success cannot be mistaken for a real message.
std::string failureOf(CommonHeader header, ReadBlock block) {
    try {
        onlyRecord(std::move(header), std::move(block));
    } catch (const FatalError& e) {
        return e.message();
    }
    return "(no error)";
}

struct MaskCase {
    std::string key;
    std::string bases;
    std::int16_t left, right;
    std::string header, data;
};

TEST(SffToSequence, MasksTheQualityClipAndRemovesTheKey) {
    // Clip positions are 1-based and inclusive. With 5..9, TCAGACGTACC becomes tcagACGTAcc and
    // loses its key to give ACGTAcc. A left end below 1 starts at the first base, and a right end
    // past the read stops at the last one. A right end below the left, or 0..0, leaves the whole
    // read in lower case. The header repeats the numbers as stored, and symbols such as * and -
    // have no case to change.
    const MaskCase cases[] = {
        {"TCAG", "TCAGACGTACC", 5, 9, "r1 qclip: 5..9", "ACGTAcc"},
        {"tcag", "TCAGACGTACC", 5, 9, "r1 qclip: 5..9", "ACGTAcc"},
        {"TCAG", "tcagacgtacc", 5, 9, "r1 qclip: 5..9", "ACGTAcc"},
        {"TCAG", "TCAGACGTACC", 0, 11, "r1 qclip: 0..11", "ACGTACC"},
        {"TCAG", "TCAGACGTACC", -32768, 11, "r1 qclip: -32768..11", "ACGTACC"},
        {"TCAG", "TCAGACGTACC", 0, 0, "r1 qclip: 0..0", "acgtacc"},
        {"TCAG", "TCAGACGTACC", 8, 6, "r1 qclip: 8..6", "acgtacc"},
        {"TCAG", "TCAGACGTACC", 5, -1, "r1 qclip: 5..-1", "acgtacc"},
        {"TCAG", "TCAGACGTACC", 7, 32767, "r1 qclip: 7..32767", "acGTACC"},
        {"TCAG", "TCAGACGTACC", 32767, 32767, "r1 qclip: 32767..32767", "acgtacc"},
        {"TCAG", "TCAGNCGTNCN", 5, 9, "r1 qclip: 5..9", "NCGTNcn"},
        {"TCAG", "TCAG*-ac-*", 5, 9, "r1 qclip: 5..9", "*-AC-*"},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.bases + " " + c.header);
        Seq<Nuc> s = onlyRecord(keyHeader(4, c.key), r1(c.bases, c.left, c.right));
        EXPECT_EQ(seq::seqheader(s).str(), c.header);
        EXPECT_EQ(ombris::seq::seqdata(s).str(), c.data);
        // The scores lose as many entries as the bases do, four here, so the two stay aligned.
        EXPECT_EQ(seq::seqqual(s).str(), elevenQualities.substr(4, c.bases.size() - 4));
    }
}

TEST(SffToSequence, StoredClipOfFFFFReadsAsMinusOne) {
    // The 16-bit value 0xFFFF becomes -1, which lies before the left end 1. It selects no bases
    // rather than meaning an open end.
    Seq<Nuc> s =
        onlyRecord(keyHeader(4, "TCAG"), r1("TCAGACGTACC", 1, static_cast<std::int16_t>(0xFFFF)));
    EXPECT_EQ(seq::seqheader(s).str(), "r1 qclip: 1..-1");
    EXPECT_EQ(ombris::seq::seqdata(s).str(), "acgtacc");
}

TEST(SffToSequence, HeaderIsTheReadNameBytesThenTheClip) {
    Seq<Nuc> unnamed =
        onlyRecord(keyHeader(4, "TCAG"), read("", "TCAGA", 1, 5, "\x10\x11\x12\x13\x14"));
    // The space before qclip is always written, so an empty name leaves it at the front of the
    // header.
    EXPECT_EQ(seq::seqheader(unnamed).str(), " qclip: 1..5");
    Seq<Nuc> latin = onlyRecord(keyHeader(4, "TCAG"), read("r\xC9 x\xFF", "TCAGA", 1, 5, "qqqqq"));
    EXPECT_EQ(seq::seqheader(latin).str(), "r\xC9 x\xFF qclip: 1..5");
}

TEST(SffToSequence, KeyMismatchIsFatalWithBytesUnchanged) {
    // The message shows the read's prefix after masking and the key as stored. Bases 1 to 4 lie
    // outside the clip 5..9 and print as tcgg; the next case has them inside and prints TCGG.
    EXPECT_EQ(failureOf(keyHeader(4, "TCAG"), r1("TCGGACGTACC")),
              "Couldn't match key in sequence r1 qclip: 5..9 (tcgg vs. TCAG)!");
    EXPECT_EQ(failureOf(keyHeader(4, "TCAG"), r1("TCGGACGTACC", 1, 11)),
              "Couldn't match key in sequence r1 qclip: 1..11 (TCGG vs. TCAG)!");
    // Too few bases: the whole (short) masked read is the prefix.
    EXPECT_EQ(failureOf(keyHeader(4, "TCAG"), r1("TCA", 1, 3)),
              "Couldn't match key in sequence r1 qclip: 1..3 (TCA vs. TCAG)!");
    // The stored key is longer than key_length says.
    EXPECT_EQ(failureOf(keyHeader(2, "TCAG"), r1("TCAGACGTACC")),
              "Couldn't match key in sequence r1 qclip: 5..9 (tc vs. TCAG)!");
    // A length of 0 takes no bases from the read, and an empty prefix does not equal a key of four
    // letters.
    EXPECT_EQ(failureOf(keyHeader(0, "TCAG"), r1("TCAGACGTACC")),
              "Couldn't match key in sequence r1 qclip: 5..9 ( vs. TCAG)!");
    // The clip covers the read, so 0xE9 is printed as its upper-case form 0xC9, while the
    // lower-case letters of the key stay as they are.
    EXPECT_EQ(failureOf(keyHeader(4, "tc\xC9g"), read("n\xFF", "TC\xE9TA", 1, 5, "qqqqq")),
              "Couldn't match key in sequence n\xFF qclip: 1..5 (TC\xC9T vs. tc\xC9g)!");
    // A NUL in the name or the key is a byte like any other: nothing after it is lost.
    using namespace std::string_literals;
    EXPECT_EQ(failureOf(keyHeader(4, "TC\0G"s), read("a\0b"s, "TCAGA", 1, 5, "qqqqq")),
              "Couldn't match key in sequence a\0b qclip: 1..5 (TCAG vs. TC\0G)!"s);
}

TEST(SffToSequence, KeyComparisonLowerCasesBothSides) {
    // 0xC9 and 0xE9 are one letter in two cases; 0xFF upper-cases to 0x78 ('x').
    Seq<Nuc> s = onlyRecord(keyHeader(4, "tc\xC9g"), read("n", "TC\xE9GA", 1, 5, "qqqqq"));
    EXPECT_EQ(ombris::seq::seqdata(s).str(), "A");
    // The base is inside the clip and turns into x, and the key X is lower-cased to x as well, so
    // they match and no base remains.
    Seq<Nuc> y = onlyRecord(keyHeader(1, "X"), read("n", "\xFF", 1, 1, "q"));
    EXPECT_EQ(ombris::seq::seqdata(y).str(), "");
}

TEST(SffToSequence, NoKeyKeepsEveryBaseAndScore) {
    // A negative key length acts like 0: nothing is removed from the bases or from the scores.
    for (std::int16_t k : {std::int16_t{0}, std::int16_t{-3}}) {
        Seq<Nuc> s = onlyRecord(keyHeader(k, ""), r1("TCAGACGTACC"));
        EXPECT_EQ(ombris::seq::seqdata(s).str(), "tcagACGTAcc");
        EXPECT_EQ(seq::seqqual(s).str(), elevenQualities);
    }
    // The read is nothing but its key and has two scores for four bases. Removing four from two
    // gives an empty quality, which must still count as present.
    Seq<Nuc> empty = onlyRecord(keyHeader(4, "TCAG"), read("e", "TCAG", 1, 4, "\x01\x02"));
    EXPECT_EQ(ombris::seq::seqdata(empty).str(), "");
    ASSERT_TRUE(seq::hasqual(empty));
    EXPECT_EQ(seq::seqqual(empty).str(), "");
}

// The Latin-1 case mappings, byte by byte.
std::uint8_t expectedLower(int b) {
    if ((b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xD6) || (b >= 0xD8 && b <= 0xDE))
        return static_cast<std::uint8_t>(b + 0x20);
    return static_cast<std::uint8_t>(b);
}
// Not an exact inverse of the lower-case mapping. The capitals of 0xB5 and 0xFF are U+039C and
// U+0178, outside Latin-1, and only their low bytes 0x9C and 0x78 are kept. The division sign 0xF7
// stays unchanged.
std::uint8_t expectedUpper(int b) {
    if ((b >= 0x61 && b <= 0x7A) || (b >= 0xE0 && b <= 0xF6) || (b >= 0xF8 && b <= 0xFE))
        return static_cast<std::uint8_t>(b - 0x20);
    if (b == 0xB5)
        return 0x9C;
    if (b == 0xFF)
        return 0x78;
    return static_cast<std::uint8_t>(b);
}

TEST(SffToSequence, CaseMappingsCoverEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::string quality(256, 'q');
    // The key is empty, so all 256 positions survive and byte b is found at index b. The clip
    // 1..256 covers them all here, while 0..0 below covers none.
    std::string inside =
        ombris::seq::seqdata(onlyRecord(keyHeader(0, ""), read("a", all, 1, 256, quality))).str();
    std::string outside =
        ombris::seq::seqdata(onlyRecord(keyHeader(0, ""), read("a", all, 0, 0, quality))).str();
    ASSERT_EQ(inside.size(), 256u);
    ASSERT_EQ(outside.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(static_cast<std::uint8_t>(inside[static_cast<std::size_t>(b)]), expectedUpper(b));
        EXPECT_EQ(static_cast<std::uint8_t>(outside[static_cast<std::size_t>(b)]),
                  expectedLower(b));
    }
}

TEST(SffToSequence, UnchangedBytesShareTheReadsStorage) {
    // Already in the form that clip 5..9 produces, so masking has nothing to change and no new
    // buffer is needed.
    Bytes bases = Bytes::fromString("tcagACGTAcc");
    Bytes quality = Bytes::fromString(elevenQualities);
    ReadBlock block = r1("");
    block.bases = Chunks(bases);
    block.quality = Chunks(quality);
    Seq<Nuc> s = onlyRecord(keyHeader(4, "TCAG"), block);
    const Chunks& data = ombris::seq::seqdata(s);
    ASSERT_EQ(data.str(), "ACGTAcc");
    for (std::int64_t i = 0; i < data.pieceCount(); ++i)
        EXPECT_EQ(data.piece(i).owner(), bases.owner());
    // Removing the key only moves the start: the first piece points four bytes into the original
    // buffer.
    EXPECT_EQ(data.piece(0).data(), bases.data() + 4);
    const Chunks& qual = seq::seqqual(s);
    ASSERT_EQ(qual.pieceCount(), 1);
    EXPECT_EQ(qual.piece(0).owner(), quality.owner());
    EXPECT_EQ(qual.piece(0).data(), quality.data() + 4);
}

TEST(SffToSequence, OnlyChangedPiecesAreCopied) {
    Bytes buffer = Bytes::fromString("TCAGACGTACC");
    ReadBlock block = r1("");
    // The pieces are TCAGAC, GT and ACC. Masking splits the first after the key and the last after
    // base 9, so once the key is gone the result is AC, GT, A and cc.
    block.bases = Chunks(std::vector<Bytes>{buffer.take(6), buffer.slice(6, 2), buffer.drop(8)});
    block.quality = Chunks::fromString(elevenQualities);
    Seq<Nuc> s = onlyRecord(keyHeader(4, "TCAG"), block);
    const Chunks& data = ombris::seq::seqdata(s);
    ASSERT_EQ(data.str(), "ACGTAcc");
    // Inside the clip every piece is already upper case and is kept; "cc" had to change.
    ASSERT_EQ(data.pieceCount(), 4);
    for (std::int64_t i = 0; i < 3; ++i)
        EXPECT_EQ(data.piece(i).owner(), buffer.owner());
    EXPECT_EQ(data.piece(0).data(), buffer.data() + 4);
    EXPECT_EQ(data.piece(1).data(), buffer.data() + 6);
    EXPECT_EQ(data.piece(2).data(), buffer.data() + 8);
    EXPECT_NE(data.piece(3).owner(), buffer.owner());
    // The pieces share this buffer, so lower-casing in place would have altered it; its text must
    // be as before.
    EXPECT_EQ(buffer.str(), "TCAGACGTACC");
}

TEST(SffToSequence, RecordsAreBuiltOnlyWhenPulled) {
    int pulls = 0;
    std::vector<ReadBlock> reads = {r1("TCAGACGTACC"), r1("TCGGACGTACC"), r1("TCAGACGTACC")};
    // The counter is captured by reference and shows how many reads have been taken; it must
    // outlive the stream that uses it.
    SFF sff{keyHeader(4, "TCAG"), Stream<ReadBlock>([&pulls, reads]() -> std::optional<ReadBlock> {
                if (pulls >= static_cast<int>(reads.size()))
                    return std::nullopt;
                return reads[static_cast<std::size_t>(pulls++)];
            })};
    Stream<Seq<Nuc>> records = sffToSequence(std::move(sff));
    EXPECT_EQ(pulls, 0);
    std::optional<Seq<Nuc>> first = records.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(ombris::seq::seqdata(*first).str(), "ACGTAcc");
    EXPECT_EQ(pulls, 1);
    // The second read begins with TCGG, so its key check fails only when that record is asked for.
    // The count of 2 shows that the third read was not touched.
    EXPECT_THROW(records.next(), FatalError);
    EXPECT_EQ(pulls, 2);
}

TEST(SffToSequence, NoReadsGiveNoRecords) {
    // Even with a key that no read could match: nothing is checked.
    EXPECT_TRUE(collect(sffToSequence(sffOf(keyHeader(4, "TCAG"), {}))).empty());
}

// The first and last 1-based positions of upper-case letters; 0, 0 when there are none.
std::pair<int, int> upperRun(const std::string& letters) {
    int first = 0, last = 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // The cast is needed because isupper is undefined for negative char values. Zero can mark
        // "none yet" since positions start at 1.
        if (std::isupper(static_cast<unsigned char>(letters[i]))) {
            if (!first)
                first = static_cast<int>(i) + 1;
            last = static_cast<int>(i) + 1;
        }
    }
    return {first, last};
}

TEST(SffToSequence, PeerFileMatchesItsUntrimmedFastaAndQual) {
    const std::string stem = std::string(PEER_SFF_DIR) + "/E3MFGYR02_random_10_reads";
    std::vector<testsupport::FastaRecord> fasta = testsupport::readFasta(stem + "_no_trim.fasta");
    std::vector<testsupport::FastaRecord> qual = testsupport::readQual(stem + "_no_trim.qual");
    ASSERT_EQ(fasta.size(), 10u);
    ASSERT_EQ(qual.size(), 10u);

    std::vector<Seq<Nuc>> records = collect(sffToSequence(readSFF(stem + ".sff")));
    ASSERT_EQ(records.size(), 10u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string name = fasta[i].title.substr(0, fasta[i].title.find(' '));
        SCOPED_TRACE(name);
        // The FASTA text marks the clip by letter case, so the expected clip numbers are recovered
        // from its first and last capitals.
        auto [left, right] = upperRun(fasta[i].text);
        EXPECT_EQ(seq::seqheader(records[i]).str(),
                  name + " qclip: " + std::to_string(left) + ".." + std::to_string(right));
        // The untrimmed text still contains the four key bases, so four letters are skipped here
        // and four scores below.
        EXPECT_EQ(ombris::seq::seqdata(records[i]).str(), fasta[i].text.substr(4));
        EXPECT_EQ(seq::seqqual(records[i]).str(), qual[i].text.substr(4));
    }
}

} // namespace
