/*
 * Compares, byte for byte, the text that the show functions produce for SFF headers, read blocks
 * and whole files, so a changed tab, space or blank line fails a test. The first tests build
 * structures in memory, and the shared example block and small header are paired with constants
 * holding their text, which later tests join to predict lists and full dumps. The fixture tests
 * instead encode reads into a file image, write it to a temporary directory and run the self-test
 * function on that path. That function puts two dumps into one stream, so the expected strings
 * also fix the separators between them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "Ombris/Sequence/Fatal.hpp"
#include "Ombris/Sequence/SFF/Reader.hpp"
#include "Ombris/Sequence/SFF/Show.hpp"
#include "tests/support/Errors.hpp"
#include "tests/support/SffImage.hpp"

using namespace ombris;
using namespace ombris::sff;
using testsupport::Image;
using testsupport::ReadSpec;
using namespace std::string_literals;

using testsupport::errorOf;

namespace {

// Takes the bytes as numbers, so zeros and values above 127 can be given directly; a std::string
// made from a plain literal would end at the first zero.
Bytes bytesOf(std::initializer_list<std::uint8_t> values) {
    return Bytes::copyOf(std::vector<std::uint8_t>(values));
}

// The read block of the twelve-line example.
ReadBlock exampleBlock() {
    ReadBlock b;
    b.read_header.name_length = 3;
    b.read_header.num_bases = 2;
    b.read_header.clip_qual_left = 1;
    b.read_header.clip_qual_right = 2;
    b.read_header.read_name = Bytes::fromString("ABC");
    // Each flow is a big-endian 16-bit pair: 0x00 0x64 is 100 and 0x00 0xC8 is 200, which gives
    // [100,200] in the text.
    b.flow_data = bytesOf({0x00, 0x64, 0x00, 0xC8});
    b.flow_index = bytesOf({1, 2});
    b.bases = Chunks::fromString("AC");
    b.quality = Chunks(bytesOf({30, 40}));
    return b;
}

// Must stay in step with exampleBlock(). The lines made only of spaces belong to the format: eight
// spaces close the read header and five close the block. Another test cuts this text at the
// flowgram line to get the header part alone, so that label has to stay as it is.
const std::string exampleText = "    Read Header:\n"
                                "        name_len:\t3\n"
                                "        num_bases:\t2\n"
                                "        clip_qual:\t1...2\n"
                                "        clip_adap:\t0...0\n"
                                "        read name:\tABC\n"
                                "        \n"
                                "     flowgram:\t[100,200]\n"
                                "     index:\t1 2\n"
                                "     bases:\tAC\n"
                                "     quality:\t30 40\n"
                                "     \n";

// The lengths are set by hand to agree with the strings: two flow characters and one key
// character. The index fields are left at their defaults, which print as 0.
CommonHeader smallHeader() {
    CommonHeader h;
    h.num_reads = 2;
    h.key_length = 1;
    h.flow_length = 2;
    h.flowgram_fmt = 1;
    h.flow = Bytes::fromString("TA");
    h.key = Bytes::fromString("T");
    return h;
}

// The text of smallHeader(). In format, flow and key the colon comes after the tab, while the
// other labels have it before; the last line holds four spaces.
const std::string smallHeaderText = "Common Header:\n\n"
                                    "    index_off:\t0\tindex_len:\t0\n"
                                    "    num_reads:\t2\n"
                                    "    key_len:\t1\tflow_len:\t2\n"
                                    "    format\t:1\n"
                                    "    flow\t:TA\n"
                                    "    key\t:T\n"
                                    "    \n";

} // namespace

TEST(ShowTest, ReadBlockExampleIsTheTwelveLines) {
    EXPECT_EQ(showReadBlock(exampleBlock()), exampleText);
    EXPECT_EQ(show(exampleBlock()), exampleText);
}

TEST(ShowTest, CommonHeaderFieldsAtTheirOwnWidthAndSign) {
    CommonHeader h;
    // This is 2 to the power 32, one more than an unsigned 32-bit number can hold, so a narrowed
    // offset would print as 0.
    h.index_offset = 4294967296;
    h.index_length = -1;
    h.num_reads = -1;
    // The lowest signed 16-bit value; read as unsigned it would print as 32768 without the minus
    // sign.
    h.key_length = -32768;
    h.flow_length = 8;
    // Has to appear as the digits 255. Streaming a byte-sized field as a character would give one
    // raw byte instead.
    h.flowgram_fmt = 255;
    h.flow = Bytes::fromString("TACGTACG");
    // The hex escape stops at G because G is not a hex digit, so the key has four bytes. The byte
    // 0x80 must pass through unchanged, not be escaped or turned into UTF-8.
    h.key = Bytes::fromString("TC\x80G");
    EXPECT_EQ(showCommonHeader(h), "Common Header:\n\n"
                                   "    index_off:\t4294967296\tindex_len:\t-1\n"
                                   "    num_reads:\t-1\n"
                                   "    key_len:\t-32768\tflow_len:\t8\n"
                                   "    format\t:255\n"
                                   "    flow\t:TACGTACG\n"
                                   "    key\t:TC\x80G\n"
                                   "    \n");

    // A default header still prints each line. The numbers are 0, and the empty flow and key leave
    // nothing after the colon.
    EXPECT_EQ(show(CommonHeader{}), "Common Header:\n\n"
                                    "    index_off:\t0\tindex_len:\t0\n"
                                    "    num_reads:\t0\n"
                                    "    key_len:\t0\tflow_len:\t0\n"
                                    "    format\t:0\n"
                                    "    flow\t:\n"
                                    "    key\t:\n"
                                    "    \n");
}

TEST(ShowTest, ReadHeaderPrintsNameLengthAsStoredAndRawNameBytes) {
    ReadHeader h;
    // Differs on purpose from the five bytes of the name below: the printed length comes from this
    // field and is not recounted from the name.
    h.name_length = 9;
    h.num_bases = -1;
    h.clip_qual_left = -1;
    h.clip_qual_right = 3;
    h.clip_adapter_left = 5;
    h.clip_adapter_right = 180;
    h.read_name = bytesOf({'r', 0x80, 0xFF, 0x00, 0x09});
    // The s suffix keeps the NUL inside the expected text. Without it the string would stop there,
    // and the tab byte and the closing line would not be compared.
    EXPECT_EQ(showReadHeader(h), "    Read Header:\n"
                                 "        name_len:\t9\n"
                                 "        num_bases:\t-1\n"
                                 "        clip_qual:\t-1...3\n"
                                 "        clip_adap:\t5...180\n"
                                 "        read name:\tr\x80\xFF\0\t\n"
                                 "        \n"s);
}

TEST(ShowTest, ReadDataEdges) {
    // With no data, each label and its tab remain, and only the flowgram has brackets to show that
    // it is empty.
    ReadBlock empty;
    EXPECT_EQ(showReadBlock(empty), "    Read Header:\n"
                                    "        name_len:\t0\n"
                                    "        num_bases:\t0\n"
                                    "        clip_qual:\t0...0\n"
                                    "        clip_adap:\t0...0\n"
                                    "        read name:\t\n"
                                    "        \n"
                                    "     flowgram:\t[]\n"
                                    "     index:\t\n"
                                    "     bases:\t\n"
                                    "     quality:\t\n"
                                    "     \n");

    // Negative flows, byte values at both ends, and bases and qualities in several pieces.
    ReadBlock b;
    // Three signed big-endian values: 0xFFFE is -2, 0x0064 is 100 and 0x8000 is -32768, the lowest
    // one possible.
    b.flow_data = bytesOf({0xFF, 0xFE, 0x00, 0x64, 0x80, 0x00});
    b.flow_index = bytesOf({0, 1, 255});
    b.bases = Chunks(std::vector<Bytes>{Bytes::fromString("A"), Bytes::fromString("C\xC3G")});
    // The split after the second score must not show: the pieces print as one list, 40 0 255, with
    // a single space at the join.
    b.quality = Chunks(std::vector<Bytes>{bytesOf({40, 0}), bytesOf({255})});
    std::string text = showReadBlock(b);
    // Compares from the flowgram line onward, since the default read header in front of it is
    // covered by the empty block above.
    EXPECT_EQ(text.substr(text.find("     flowgram")), "     flowgram:\t[-2,100,-32768]\n"
                                                       "     index:\t0 1 255\n"
                                                       "     bases:\tAC\xC3G\n"
                                                       "     quality:\t40 0 255\n"
                                                       "     \n");

    ReadBlock single;
    single.quality = Chunks(bytesOf({40}));
    // Starting the pattern with a newline and ending it with the closing line shows that a lone
    // score has no space or separator after it.
    EXPECT_NE(showReadBlock(single).find("\n     quality:\t40\n     \n"), std::string::npos);
}

TEST(ShowTest, OddFlowgramFails) {
    ReadBlock b = exampleBlock();
    // Three bytes make one whole flow and half of another. The dump must fail rather than drop the
    // last byte or pad it.
    b.flow_data = bytesOf({0x00, 0x64, 0x00});
    EXPECT_EQ(errorOf([&] { showReadBlock(b); }), "odd flowgram length?!");
    // The error has to come through the list form too, here with a span over a single block.
    EXPECT_EQ(errorOf([&] { showList(std::span<const ReadBlock>(&b, 1), ""); }),
              "odd flowgram length?!");
}

TEST(ShowTest, SffDumpsHeaderThenBlocksInOrder) {
    // Without reads, the heading and its blank line are still printed, and nothing follows them.
    EXPECT_EQ(showSFF(SFF{smallHeader(), {}}), smallHeaderText + "Read Blocks:\n\n");

    ReadBlock second;
    second.read_header.name_length = 1;
    second.read_header.read_name = Bytes::fromString("Z");
    second.flow_data = bytesOf({0, 1, 0, 2});
    const std::string secondText = "    Read Header:\n"
                                   "        name_len:\t1\n"
                                   "        num_bases:\t0\n"
                                   "        clip_qual:\t0...0\n"
                                   "        clip_adap:\t0...0\n"
                                   "        read name:\tZ\n"
                                   "        \n"
                                   "     flowgram:\t[1,2]\n"
                                   "     index:\t\n"
                                   "     bases:\t\n"
                                   "     quality:\t\n"
                                   "     \n";
    // Builds a new SFF on each call, so every dump below starts with its own unread stream of
    // blocks.
    auto two = [&] {
        return SFF{smallHeader(), Stream<ReadBlock>::fromVector({exampleBlock(), second})};
    };
    EXPECT_EQ(showSFF(two()), smallHeaderText + "Read Blocks:\n\n" + exampleText + secondText);
    EXPECT_EQ(show(two()), smallHeaderText + "Read Blocks:\n\n" + exampleText + secondText);
    // A precedence of 11 adds no parentheses around the dump, and the rest string follows the last
    // block directly.
    EXPECT_EQ(showsPrec(11, two(), "!"),
              smallHeaderText + "Read Blocks:\n\n" + exampleText + secondText + "!");
}

TEST(ShowTest, ShowsPrecIgnoresPrecedenceAndAppendsRest) {
    for (int precedence : {0, 10, 11}) {
        EXPECT_EQ(showsPrec(precedence, exampleBlock(), "tail"), exampleText + "tail");
        EXPECT_EQ(showsPrec(precedence, smallHeader(), ""), smallHeaderText);
        // A read header alone prints the same text as it does inside a block, so the expected
        // value is the example up to the flowgram line, including the line of eight spaces.
        EXPECT_EQ(showsPrec(precedence, exampleBlock().read_header, "x"),
                  exampleText.substr(0, exampleText.find("     flowgram")) + "x");
    }
}

TEST(ShowTest, ShowListBracketsAndCommasWithNothingAdded) {
    std::vector<ReadBlock> blocks = {exampleBlock(), exampleBlock()};
    // No space or newline is put after the comma. Each element already ends with a newline, so the
    // comma and the closing bracket stand at the start of a line.
    EXPECT_EQ(showList(std::span<const ReadBlock>(blocks), "..."),
              "[" + exampleText + "," + exampleText + "]...");
    // An empty span gives just the brackets, followed by the rest string.
    EXPECT_EQ(showList(std::span<const ReadBlock>(), "rest"), "[]rest");

    std::vector<CommonHeader> headers = {smallHeader()};
    EXPECT_EQ(showList(std::span<const CommonHeader>(headers), ""), "[" + smallHeaderText + "]");
    EXPECT_EQ(showList(std::span<const ReadHeader>(), ""), "[]");

    std::vector<SFF> files;
    files.push_back(SFF{smallHeader(), {}});
    files.push_back(SFF{smallHeader(), Stream<ReadBlock>::fromVector({exampleBlock()})});
    // The vector is moved into the call and is not used afterwards. The first SFF has no reads, so
    // its comma comes straight after the blank line under the Read Blocks heading.
    EXPECT_EQ(showList(std::move(files), "\n"), "[" + smallHeaderText + "Read Blocks:\n\n," +
                                                    smallHeaderText + "Read Blocks:\n\n" +
                                                    exampleText + "]\n");
}

class ShowSelfTest : public ::testing::Test {
protected:
    // The flow 0xFFFE is stored as an unsigned number but must come back as -2 in firstText. The
    // quality clip is not set here, yet the text expects 1...2, the full range of the two bases.
    static ReadSpec first() {
        ReadSpec r;
        r.name = "r1";
        r.bases = "AC";
        r.flows = {100, 0xFFFE, 0, 5};
        r.flow_index = {1, 2};
        r.quality = {30, 40};
        return r;
    }
    static ReadSpec second() {
        ReadSpec r;
        r.name = "read2";
        r.bases = "G";
        r.flows = {0, 0, 120, 0};
        r.flow_index = {3};
        r.quality = {255};
        r.clip_adapter_left = 2;
        r.clip_adapter_right = 7;
        return r;
    }
    // The index argument carries more than the offset: it is pasted in after the first label and
    // so must also contain the second one, as in "40\tindex_len:\t16". The result ends with the
    // Read Blocks heading, ready for block texts to be added.
    static std::string header(const std::string& index, const std::string& reads) {
        return "Common Header:\n\n"
               "    index_off:\t" +
               index +
               "\n"
               "    num_reads:\t" +
               reads +
               "\n"
               "    key_len:\t4\tflow_len:\t4\n"
               "    format\t:1\n"
               "    flow\t:TACG\n"
               "    key\t:TCAG\n"
               "    \n"
               "Read Blocks:\n\n";
    }
    const std::string firstText = "    Read Header:\n"
                                  "        name_len:\t2\n"
                                  "        num_bases:\t2\n"
                                  "        clip_qual:\t1...2\n"
                                  "        clip_adap:\t0...0\n"
                                  "        read name:\tr1\n"
                                  "        \n"
                                  "     flowgram:\t[100,-2,0,5]\n"
                                  "     index:\t1 2\n"
                                  "     bases:\tAC\n"
                                  "     quality:\t30 40\n"
                                  "     \n";
    const std::string secondText = "    Read Header:\n"
                                   "        name_len:\t5\n"
                                   "        num_bases:\t1\n"
                                   "        clip_qual:\t1...1\n"
                                   "        clip_adap:\t2...7\n"
                                   "        read name:\tread2\n"
                                   "        \n"
                                   "     flowgram:\t[0,0,120,0]\n"
                                   "     index:\t3\n"
                                   "     bases:\tG\n"
                                   "     quality:\t255\n"
                                   "     \n";

    // Uses the same name on each call, so a test with several images must finish with one path
    // before it asks for the next.
    std::string file(const Image& image) {
        std::string path = dir.file("in.sff");
        testsupport::writeFile(path, image.str());
        return path;
    }
    std::string run(const std::string& path) {
        std::ostringstream out;
        test(path, out);
        return out.str();
    }

    testsupport::TempDir dir;
};

TEST_F(ShowSelfTest, TwoReadsBeforeAndAfterRoundTripThirdNeverDecoded) {
    Image image = testsupport::commonHeader(3, "TACG", "TCAG", 0, 40, 16);
    image.append(testsupport::readBlock(first())).append(testsupport::readBlock(second()));
    Image third = testsupport::readBlock(first());
    // Ten bytes are too few for the fixed part of a read header, so an attempt to decode this
    // third block would fail. The run succeeds only if reading stops after two.
    third.bytes.resize(10);
    image.append(third);
    std::string path = file(image);

    // The header in the file says three reads, but both dumps say 2. The first keeps the index
    // fields of the file, 40 and 16; the second comes from the round trip and has 0 for both. Two
    // newlines separate the dumps and one ends the output.
    EXPECT_EQ(run(path), header("40\tindex_len:\t16", "2") + firstText + secondText + "\n\n" +
                             header("0\tindex_len:\t0", "2") + firstText + secondText + "\n");
    // Nothing but the input is left in the directory: no file is written.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(ShowSelfTest, FewerReadsSetTheCopysCount) {
    struct Case {
        std::uint32_t stored;
        bool withRead;
        std::string expected;
    };
    // The count is the number of reads really taken, at most two. The stored value 0xFFFFFFFF is
    // -1 as a signed 32-bit number and yields no reads, so it prints as 0 in both dumps, just like
    // a stored 0.
    const Case cases[] = {
        {1, true,
         header("0\tindex_len:\t0", "1") + firstText + "\n\n" + header("0\tindex_len:\t0", "1") +
             firstText + "\n"},
        {0, false,
         header("0\tindex_len:\t0", "0") + "\n\n" + header("0\tindex_len:\t0", "0") + "\n"},
        {0xFFFFFFFF, false,
         header("0\tindex_len:\t0", "0") + "\n\n" + header("0\tindex_len:\t0", "0") + "\n"},
    };
    for (const Case& c : cases) {
        Image image = testsupport::commonHeader(c.stored, "TACG", "TCAG");
        if (c.withRead)
            image.append(testsupport::readBlock(first()));
        EXPECT_EQ(run(file(image)), c.expected) << c.stored;
    }
}

TEST_F(ShowSelfTest, FailureInFirstTwoBlocksPrintsNothing) {
    Image image = testsupport::commonHeader(3, "TACG", "TCAG");
    image.append(testsupport::readBlock(first())).append(testsupport::readBlock(second()));
    // The header takes 40 bytes and the first block 40 more. The second block's header and padded
    // name take 24, so its four flows occupy bytes 104 to 112. Cutting at 110 removes the last
    // flow, and the message names position 112, where the flowgram would have ended.
    image.bytes.resize(110); // the second block ends inside its flowgram
    std::string path = file(image);

    std::ostringstream out;
    EXPECT_EQ(errorOf([&] { test(path, out); }),
              "too few bytes. Failed reading at byte position 112");
    // The first block was intact, yet nothing was printed: both blocks must be decoded before any
    // output is written.
    EXPECT_EQ(out.str(), "");

    std::ostringstream missing;
    EXPECT_THROW(test(dir.file("absent.sff"), missing), FileError);
    EXPECT_EQ(missing.str(), "");

    Image badMagic = testsupport::commonHeader(0, "TACG", "TCAG");
    // Changes the first byte of the file, so the header is rejected even though the rest of it is
    // well formed.
    badMagic.bytes[0] = 'X';
    std::ostringstream rejected;
    EXPECT_THROW(test(file(badMagic), rejected), FatalError);
    EXPECT_EQ(rejected.str(), "");
}

TEST(ShowSelfTestPeer, SecondDumpDiffersOnlyInTheIndexFields) {
    std::ostringstream out;
    test(std::string(PEER_SFF_DIR) + "/E3MFGYR02_random_10_reads.sff", out);
    std::string text = out.str();

    // The five spaces and first newline close the last block of the first dump; the next two
    // newlines are the gap between the dumps.
    const std::string separator = "     \n\n\nCommon Header:\n\n";
    std::size_t split = text.find(separator);
    ASSERT_NE(split, std::string::npos);
    // Six characters past the match keep the block's closing line in the first dump. Eight skip
    // the two newlines as well, so the second dump begins exactly at its Common Header.
    std::string firstDump = text.substr(0, split + 6);
    std::string secondDump = text.substr(split + 8);
    ASSERT_GE(secondDump.size(), 1u);
    EXPECT_EQ(secondDump.back(), '\n');
    // Removes the newline that ends the whole output and belongs to neither dump, so that the two
    // texts can be compared directly.
    secondDump.pop_back();

    const std::string fileIndex = "    index_off:\t16824\tindex_len:\t764\n";
    const std::string noIndex = "    index_off:\t0\tindex_len:\t0\n";
    // Calling rfind with position 0 can match only at the start, so a result of 0 means the dump
    // begins with this text. The count is 2 although the file holds ten reads.
    EXPECT_EQ(firstDump.rfind("Common Header:\n\n" + fileIndex +
                                  "    num_reads:\t2\n"
                                  "    key_len:\t4\tflow_len:\t400\n"
                                  "    format\t:1\n"
                                  "    flow\t:TACG",
                              0),
              0u);
    EXPECT_NE(firstDump.find("        read name:\tE3MFGYR02JWQ7T\n"), std::string::npos);

    std::size_t at = firstDump.find(fileIndex);
    ASSERT_NE(at, std::string::npos);
    // The replacement edits firstDump in place. Once the index line is swapped for zeros, the two
    // dumps must be identical.
    EXPECT_EQ(firstDump.replace(at, fileIndex.size(), noIndex), secondDump);

    std::size_t blocks = 0;
    for (std::size_t p = text.find("    Read Header:\n"); p != std::string::npos;
         p = text.find("    Read Header:\n", p + 1))
        ++blocks;
    // Two blocks in each of the two dumps make four.
    EXPECT_EQ(blocks, 4u);
}
