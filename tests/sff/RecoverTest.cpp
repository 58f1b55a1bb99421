/*
 * Checks the recovering reader, which finds the next plausible read header when stray bytes lie
 * between blocks. The tests join blocks and strays into a file image, decode it through recovered
 * or recoverSFF, and compare with what the plain reader gives for the same blocks without strays.
 * The first block is decoded where the common header ends and supplies the name prefix; for later
 * ones a 20-byte window moves on one byte at a time until its header length, name length and first
 * name bytes fit. Errors inside that window count from its start, while errors in the rest of a
 * block use file offsets.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "Ombris/Sequence/SFF.hpp"
#include "Ombris/Sequence/SFF/Recover.hpp"
#include "tests/support/Errors.hpp"
#include "tests/support/SffImage.hpp"

using namespace ombris;
using namespace ombris::sff;
using testsupport::Image;
using testsupport::ReadSpec;

using testsupport::errorOf;

namespace {

// 31 fixed bytes, 4 of flow and 4 of key are padded to 40, so the first block starts at offset 40
// in the images built from this.
Image header(std::uint32_t num_reads) {
    return testsupport::commonHeader(num_reads, "TACG", "TCAG");
}

ReadSpec spec(std::string name, std::string bases) {
    ReadSpec r;
    r.name = std::move(name);
    r.bases = std::move(bases);
    // Four values, to match the four flow characters in header(); the reader takes the flowgram
    // length from there, not from the block.
    r.flows = {0x0064, 0x0100, 0x0032, 0x00C8};
    return r;
}

// Header 32 bytes, data 26 + 6 padding.
const ReadSpec r1 = spec("E3MFGYR02JWQ7T", "TCAGGT");
// Header 32 bytes, data 23 + 1 padding.
const ReadSpec r2 = spec("E3MFGYR02JA6IL", "TCAGA");
// Header 32 bytes, data 32, no padding.
const ReadSpec r3 = spec("E3MFGYR02ZZZ", "TCAGCCCA");

// num_reads is written as given and not checked against the parts, so a test can announce more or
// fewer blocks than it adds.
Image file(std::uint32_t num_reads, const std::vector<Image>& parts) {
    Image img = header(num_reads);
    for (const Image& p : parts)
        img.append(p);
    return img;
}

Image raw(std::string_view bytes) {
    return Image().raw(bytes);
}

Image block(const ReadSpec& r) {
    return testsupport::readBlock(r);
}

// Pulls until the count is used up, so any failure of the search throws here instead of giving a
// shorter list.
std::vector<ReadBlock> recovered(const Image& img) {
    return collect(getRSFF(Input(img.toBytes())).unRecovered.read_blocks);
}

// The reference result. The plain reader does not search, so the image must hold its blocks back
// to back.
std::vector<ReadBlock> plain(const Image& img) {
    return collect(getSFF(Input(img.toBytes())).read_blocks);
}

std::vector<std::string> names(const std::vector<ReadBlock>& blocks) {
    std::vector<std::string> out;
    for (const ReadBlock& b : blocks)
        out.push_back(b.read_header.read_name.str());
    return out;
}

std::string peer(const std::string& name) {
    return std::string(PEER_SFF_DIR) + "/" + name;
}

} // namespace

TEST(RecoverSFF, WriterMadeFileGivesWhatReadSFFGives) {
    Image img = file(3, {block(r1), block(r2), block(r3)});
    std::vector<ReadBlock> blocks = recovered(img);
    EXPECT_EQ(names(blocks),
              (std::vector<std::string>{"E3MFGYR02JWQ7T", "E3MFGYR02JA6IL", "E3MFGYR02ZZZ"}));
    // Compares whole blocks, not just names, so a field decoded differently after the search would
    // show.
    EXPECT_EQ(blocks, plain(img));

    testsupport::TempDir dir;
    std::string path = dir.file("reads.sff");
    testsupport::writeFile(path, img.str());
    SFF fromFile = recoverSFF(path);
    EXPECT_EQ(fromFile.common_header, readSFF(path).common_header);
    EXPECT_EQ(collect(fromFile.read_blocks), blocks);
}

TEST(RecoverSFF, StrayBytesBetweenBlocksArePassedOver) {
    const std::vector<std::string> strays = {
        std::string(1, '\0'),
        std::string(7, '\0'),
        "\xff\xff\xff",
        "E3MFGYR02",
        // read_header_length 16
        std::string("\x00\x10\x00\x04\x00\x00\x00\x01\x00\x01\x00\x01\x00\x00\x00\x00"
                    "E3MF",
                    20),
        // plausible, but a name of another run
        std::string("\x00\x20\x00\x0e\x00\x00\x00\x01\x00\x01\x00\x01\x00\x00\x00\x00"
                    "XXXX",
                    20),
    };
    std::vector<ReadBlock> clean = plain(file(3, {block(r1), block(r2), block(r3)}));
    // Each stray is placed once before r2 and twice before r3, so the search has to restart after
    // a found block and get through two runs in a row.
    for (const std::string& stray : strays) {
        SCOPED_TRACE(testing::PrintToString(stray));
        Image img = file(3, {block(r1), raw(stray), block(r2), raw(stray), raw(stray), block(r3)});
        EXPECT_EQ(recovered(img), clean);
    }
}

TEST(RecoverSFF, LongStrayRunsAcrossFilePiecesArePassedOver) {
    std::string stray(100000, '\0');
    // The pattern ff 00 00 makes windows fail at different tests: ff00 is a negative header
    // length, 0000 is too small, and 00ff is 255, which passes, but the name length after it is 0.
    for (std::size_t i = 0; i < stray.size(); i += 3)
        stray[i] = '\xff';
    // The second run comes after the third and last announced read, so it is not searched at all.
    Image img = file(3, {block(r1), raw(stray), block(r2), block(r3), raw(stray)});
    testsupport::TempDir dir;
    std::string path = dir.file("stray.sff");
    testsupport::writeFile(path, img.str());
    EXPECT_EQ(collect(recoverSFF(path).read_blocks),
              plain(file(3, {block(r1), block(r2), block(r3)})));
}

TEST(RecoverSFF, ImplausibleReadHeadersAreNeverAccepted) {
    // Takes the block by value and overwrites one big-endian 16-bit field: offset 0 is the header
    // length, offset 2 the name length.
    auto patched = [](Image b, std::size_t at, std::uint8_t hi, std::uint8_t lo) {
        b.bytes[at] = hi;
        b.bytes[at + 1] = lo;
        return b;
    };
    // The limits seen here and in the FindReadHeader tests are a header length of at least 20 and
    // a name length of at least 1, both read as signed: 0x0013 is 19 and fails, 0x8020 is -32736
    // and fails.
    const std::vector<std::pair<std::string, Image>> cases = {
        {"header length 16", block(spec("", "TCAG"))},
        {"header length 19", patched(block(r2), 0, 0x00, 0x13)},
        {"header length negative", patched(block(r2), 0, 0x80, 0x20)},
        {"name length 0", patched(block(r2), 2, 0x00, 0x00)},
        {"name length negative", patched(block(r2), 2, 0xFF, 0xFF)},
        {"other prefix", block(spec("E3MGYR02JA6IL", "TCAGA"))},
    };
    std::vector<ReadBlock> expected = plain(file(2, {block(r1), block(r3)}));
    for (const auto& [label, bad] : cases) {
        SCOPED_TRACE(label);
        // The count is 2 although three blocks are present, because a rejected block does not use
        // up num_reads; with 3 the search would run into the end of the input.
        EXPECT_EQ(recovered(file(2, {block(r1), bad, block(r3)})), expected);
    }
}

TEST(RecoverSFF, AcceptsAPlausibleHeaderInsideARejectedRead) {
    // The carrier has an empty name and so a header length of 16, which is rejected. Its bases are
    // the bytes of a complete 40-byte block, and the search, moving byte by byte, finds that block
    // inside them.
    ReadSpec inner = spec("E3MFin", "AC");
    ReadSpec carrier = spec("", block(inner).str());
    std::vector<ReadBlock> blocks = recovered(file(3, {block(r1), block(carrier), block(r3)}));
    std::vector<ReadBlock> expected = plain(file(3, {block(r1), block(inner), block(r3)}));
    EXPECT_EQ(blocks, expected);
}

TEST(RecoverSFF, ThePrefixComesFromTheFirstReadOnly) {
    struct Case {
        std::string first;
        std::vector<std::string> later; // names in the file after the first read
        std::vector<std::string> expected;
    };
    // At most four bytes are compared, so after "E3MFGYR02" the name "E3MF" is found. "E3M" is
    // not, since its fourth byte in the window is padding and not 'F'. The prefix "AB" compares
    // two bytes, and an empty one accepts any name.
    const std::vector<Case> cases = {
        {"", {"QQQQQ", "R"}, {"", "QQQQQ", "R"}},
        {"AB", {"AC1", "ABCDEF", "AB"}, {"AB", "ABCDEF", "AB"}},
        {"E3MFGYR02", {"E3MF", "E3M", "E3MFx"}, {"E3MFGYR02", "E3MF", "E3MFx"}},
        // a found name does not become the prefix
        {"E3MFa", {"E3MFb", "Qb", "E3MFc"}, {"E3MFa", "E3MFb", "E3MFc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        std::vector<Image> parts = {block(spec(c.first, "TCAGG"))};
        for (const std::string& name : c.later)
            parts.push_back(block(spec(name, "TCAGG")));
        // Uses the number of expected names as num_reads, so the rejected reads are passed over
        // and collect ends without an error.
        Image img = file(static_cast<std::uint32_t>(c.expected.size()), parts);
        EXPECT_EQ(names(recovered(img)), c.expected);
    }
}

TEST(NameMatchesPrefix, ComparesUpToTheShorterSide) {
    struct Case {
        std::string prefix, name;
        bool expected;
    };
    // An empty side matches everything, and a name shorter than the prefix is compared only as far
    // as it goes. The 0xff rows check that bytes above 0x7f compare correctly between a string and
    // Bytes.
    const std::vector<Case> cases = {
        {"", "ABCD", true},         {"AB", "ABCD", true},        {"ABCD", "ABCD", true},
        {"ABCE", "ABCD", false},    {"BB", "ABCD", false},       {"E3MF", "E3M", true},
        {"\xff", "\xff\x01", true}, {"\x7f", "\xff\x01", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameMatchesPrefix(c.prefix, Bytes::fromString(c.name)), c.expected)
            << testing::PrintToString(c.prefix) << " " << testing::PrintToString(c.name);
}

TEST(GetPartialReadHeader, DecodesTheFirstTwentyBytesSigned) {
    // 16 bytes of fixed fields and 4 name bytes, then one more to show where decoding stops. The
    // name length of -32768 has no effect, because this header takes four name bytes whatever the
    // length says.
    Input input(Bytes::fromString(std::string("\x00\x20\x80\x00\xff\xff\xff\xfe\x00\x01\x00\x05"
                                              "\x00\x07\xff\xff"
                                              "E3MFX",
                                              21)));
    PartialReadHeader h = get<PartialReadHeader>(input);
    EXPECT_EQ(h._pread_header_lenght, 32);
    EXPECT_EQ(h._pname_length, -32768);
    EXPECT_EQ(h._pnum_bases, -2);
    EXPECT_EQ(h._pclip_qual_left, 1);
    EXPECT_EQ(h._pclip_qual_right, 5);
    EXPECT_EQ(h._clip_adapter_left, 7);
    EXPECT_EQ(h._pclip_adapter_right, -1);
    EXPECT_EQ(h._pread_name.str(), "E3MF");
    EXPECT_EQ(input.position(), 20);
    EXPECT_EQ(input.getWord8(), 'X');

    // With 19 bytes all fixed fields decode, and the name from 16 to 20 is the first one to run
    // short.
    Input shortInput(Bytes::fromString(std::string(19, '\x01')));
    EXPECT_EQ(errorOf([&] { getPartialReadHeader(shortInput); }),
              "too few bytes. Failed reading at byte position 20");
}

TEST(FindReadHeader, LeavesTheInputRightAfterTheAcceptedHeader) {
    // The five strays are rejected one after another: at offset 1 the header length 0x00ff = 255
    // passes, but the name length 0xff00 is negative.
    Image img = raw(std::string("\x00\x00\xff\xff\x00", 5)).append(block(r2));
    Input input(img.toBytes());
    ReadHeader h = findReadHeader("E3MF", input);
    EXPECT_EQ(h.name_length, 14);
    EXPECT_EQ(h.num_bases, 5);
    EXPECT_EQ(h.clip_qual_left, 1);
    EXPECT_EQ(h.clip_qual_right, 5);
    // The full 14-byte name comes back although the search compared four bytes: an accepted header
    // is decoded again over its whole length, 16 + 14 + 2 padding = 32 bytes.
    EXPECT_EQ(h.read_name.str(), "E3MFGYR02JA6IL");
    EXPECT_EQ(input.position(), 5 + 32);
    EXPECT_EQ(input.getWord16(), 0x0064); // the first flow value, nothing skipped
}

TEST(FindReadHeader, FailsAtTheFieldThatTheInputCutsShort) {
    // A header that passes the length tests, with header length 20 and name length 1; the cases
    // cut it short or replace its first fields.
    const std::string fixed("\x00\x14\x00\x01\x00\x00\x00\x02\x00\x01\x00\x02\x00\x00\x00\x00", 16);
    struct Case {
        std::string label, bytes, message;
        std::int64_t position; // of the file input after the failure
    };
    // The message counts from the start of the window, the position from the start of the input.
    // The position includes bytes asked for but not present, so it is 20 even for empty input and
    // grows by one with each rejection: two of them give 22. An accepted header moves it on to its
    // own length, such as 24 or 32, and a name of 9 then fails at 16 + 9 = 25.
    const std::vector<Case> cases = {
        {"empty", "", "too few bytes. Failed reading at byte position 2", 20},
        {"one byte", std::string(1, '\0'), "too few bytes. Failed reading at byte position 2", 20},
        {"rejected pair", std::string(2, '\0'), "too few bytes. Failed reading at byte position 2",
         21},
        {"name length cut", fixed.substr(0, 3), "too few bytes. Failed reading at byte position 4",
         20},
        {"after two rejections", std::string("\x00\x00\x00\x14", 4),
         "too few bytes. Failed reading at byte position 4", 22},
        {"num_bases cut", fixed.substr(0, 7), "too few bytes. Failed reading at byte position 8",
         20},
        {"clip_qual_left cut", fixed.substr(0, 9),
         "too few bytes. Failed reading at byte position 10", 20},
        {"clip_qual_right cut", fixed.substr(0, 11),
         "too few bytes. Failed reading at byte position 12", 20},
        {"clip_adapter_left cut", fixed.substr(0, 13),
         "too few bytes. Failed reading at byte position 14", 20},
        {"clip_adapter_right cut", fixed.substr(0, 15),
         "too few bytes. Failed reading at byte position 16", 20},
        {"name cut", fixed + "E3M", "too few bytes. Failed reading at byte position 20", 20},
        {"other name, then the window shrinks", fixed + "XXXX",
         "too few bytes. Failed reading at byte position 20", 21},
        // accepted headers whose name does not lie within their length
        {"length 20, name 5", fixed.substr(0, 3) + "\x05" + fixed.substr(4) + "E3MFG",
         "too few bytes. Failed reading at byte position 21", 20},
        {"length 24, name 9", std::string("\x00\x18\x00\x09", 4) + fixed.substr(4) + "E3MFGYR02",
         "too few bytes. Failed reading at byte position 25", 24},
        {"header cut short", std::string("\x00\x20\x00\x0e", 4) + fixed.substr(4) + "E3MFGYR0",
         "too few bytes. Failed reading at byte position 30", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Input input(Bytes::fromString(c.bytes));
        EXPECT_EQ(errorOf([&] { findReadHeader("E3MF", input); }), c.message);
        EXPECT_EQ(input.position(), c.position);
    }
}

TEST(RecoverSFF, FailuresOfFoundBlocksUseFileOffsets) {
    // header 40, r1 64: r1's padding would end at 104
    Image cutPadding = file(2, {block(r1)});
    // Leaves 101 bytes. r1's data ends at 98, so the block itself is whole, and only the skip to
    // the second block fails, at 104.
    cutPadding.bytes.resize(cutPadding.size() - 3);
    // r2 at 40 + 64 + 5 stray bytes; its quality would end at 109 + 32 + 8 + 15 = 164
    Image r2cut = block(r2);
    // Keeps the header, the flows, 5 index bytes, 5 bases and 3 of the 5 quality bytes.
    r2cut.bytes.resize(32 + 8 + 13);
    Image cutQuality = file(2, {block(r1), raw(std::string(5, '\0')), r2cut});
    // one block fewer than num_reads: the search finds an empty window
    Image missing = file(3, {block(r1), block(r2)});

    // The number is how many blocks must come out before the failure. The first two messages use
    // file offsets; the last comes from the search and counts from an empty window, hence 2.
    const std::vector<std::tuple<std::string, Image, std::size_t, std::string>> cases = {
        {"padding", cutPadding, 1, "too few bytes. Failed reading at byte position 104"},
        {"quality", cutQuality, 1, "too few bytes. Failed reading at byte position 164"},
        {"missing block", missing, 2, "too few bytes. Failed reading at byte position 2"},
    };
    for (const auto& [label, img, given, message] : cases) {
        SCOPED_TRACE(label);
        SFF sff = getRSFF(Input(img.toBytes())).unRecovered;
        for (std::size_t i = 0; i < given; ++i)
            EXPECT_TRUE(sff.read_blocks.next().has_value());
        EXPECT_EQ(errorOf([&] { sff.read_blocks.next(); }), message);
    }
}

TEST(RecoverSFF, ReadCountLimitsWhatIsRead) {
    Image bare = header(0);
    bare.bytes.resize(31 + 8); // no padding after the key
    // Without any reads the search does not start, so the missing padding byte is no error; a
    // negative count behaves the same.
    EXPECT_TRUE(recovered(bare).empty());
    EXPECT_TRUE(recovered(file(0x80000000u, {raw("\x01\x02\x03")})).empty());
    // nothing after block 1 is looked at
    EXPECT_EQ(recovered(file(1, {block(r1), raw("\x01")})), plain(file(1, {block(r1)})));
}

TEST(RecoverSFF, ReturnsAfterTheCommonHeaderAndDecodesOnPull) {
    testsupport::TempDir dir;
    std::string path = dir.file("cut.sff");
    // After the 40-byte header there are just the 2 bytes of a header length. The first block is
    // decoded without a search, so its name length fails at the file offset 40 + 4 = 44.
    Image img = file(2, {raw(std::string("\x00\x20", 2))});
    testsupport::writeFile(path, img.str());
    SFF sff = recoverSFF(path);
    EXPECT_EQ(sff.common_header.num_reads, 2);
    EXPECT_EQ(errorOf([&] { sff.read_blocks.next(); }),
              "too few bytes. Failed reading at byte position 44");

    Image badMagic = img;
    // Unlike a bad block, a wrong magic number fails in the recoverSFF call itself, because the
    // common header is decoded before it returns.
    badMagic.bytes[0] = 0;
    testsupport::writeFile(path, badMagic.str());
    EXPECT_NE(errorOf([&] { recoverSFF(path); }).find("Incorrect magic number"), std::string::npos);
    EXPECT_THROW(recoverSFF(dir.file("absent.sff")), FileError);
}

TEST(RecoverSFF, RecordsCannotBeSerialised) {
    std::vector<std::uint8_t> sink;
    EXPECT_EQ(errorOf([&] { put(sink, RSFF{}); }), "You should not serialize an RSFF");
    EXPECT_EQ(errorOf([&] { put(sink, PartialReadHeader{}); }),
              "You should not serialize a PartialReadHeader");
    // Both calls must throw before writing, so that no partial record is left in the sink.
    EXPECT_TRUE(sink.empty());
}

TEST(RecoverSFFPeer, DummyIndexBetweenReadsIsPassedOver) {
    SFF middle = recoverSFF(peer("E3MFGYR02_alt_index_in_middle.sff"));
    SFF atEnd = readSFF(peer("E3MFGYR02_alt_index_at_end.sff"));
    std::vector<ReadBlock> blocks = collect(middle.read_blocks);
    EXPECT_EQ(blocks.size(), 10u);
    EXPECT_EQ(blocks, collect(atEnd.read_blocks));
    // Recovering a file that needs no recovery must give the same blocks as well, so three results
    // are tied together here.
    EXPECT_EQ(collect(recoverSFF(peer("E3MFGYR02_alt_index_at_end.sff")).read_blocks), blocks);
}

// What the search makes of indexes and concatenated files that are not stray bytes alone.
TEST(RecoverSFFPeer, OtherLayoutsGiveWhatTheSearchFinds) {
    struct Case {
        std::string file;
        std::size_t given;
        std::string message;
    };
    // `given` counts the blocks that come out before the error. With an index at the start that is
    // 0, since block 1 is decoded in place and its error is a file offset. In the third case "un"
    // is 0x756E = 30062 and ">\n" is 0x3E0A = 15882, so the name would end at 16 + 15882 = 15898
    // in the window.
    const std::vector<Case> cases = {
        // block 1 is decoded from the index bytes; its name runs past the end of the file
        {"E3MFGYR02_index_at_start.sff", 0, "too few bytes. Failed reading at byte position 26684"},
        {"E3MFGYR02_alt_index_at_start.sff", 0,
         "too few bytes. Failed reading at byte position 27457"},
        // accepted inside the index: "un>\n</manifest>\nE3MF" gives L 30062 and name length
        // 15882, which the rest of the file does not hold
        {"E3MFGYR02_index_in_middle.sff", 5,
         "too few bytes. Failed reading at byte position 15898"},
        // the second read's name does not begin with "alph": no candidate until the end
        {"invalid_greek_E3MFGYR02.sff", 1, "too few bytes. Failed reading at byte position 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SFF sff = recoverSFF(peer(c.file));
        for (std::size_t i = 0; i < c.given; ++i)
            EXPECT_TRUE(sff.read_blocks.next().has_value());
        EXPECT_EQ(errorOf([&] { sff.read_blocks.next(); }), c.message);
    }
    // num_reads counts the first file's reads only; the second file is never looked at
    std::vector<ReadBlock> paired =
        collect(recoverSFF(peer("invalid_paired_E3MFGYR02.sff")).read_blocks);
    EXPECT_EQ(paired.size(), 20u);
    // The plain reader stops at the same count, so the two agree even though more bytes follow the
    // last block.
    EXPECT_EQ(paired, collect(readSFF(peer("invalid_paired_E3MFGYR02.sff")).read_blocks));
}
