/*
 * Checks that SFF bytes become a common header plus a stream of read blocks, and that short or odd
 * input fails with an exact message. Most tests build a file in memory with Image, pass it through
 * decode and pull blocks with next() or collect; the file tests write to a temporary directory or
 * open the peer files. The common header is decoded by the opening call itself, while blocks are
 * decoded on pull, so an error inside a block surfaces in next(). A position in an expected
 * message is where the requested field would have ended by the reader's counter, not where the
 * input stopped.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Ombris/Sequence/SFF.hpp"
#include "tests/support/Errors.hpp"
#include "tests/support/Fasta.hpp"
#include "tests/support/SffImage.hpp"

using namespace ombris;
using namespace ombris::sff;
using testsupport::Image;

using testsupport::errorOf;

namespace {

// Throws for a bad common header only; a bad block passes through here unnoticed and throws later,
// when it is pulled from read_blocks.
SFF decode(const Image& image) {
    return getSFF(Input(image.toBytes()));
}

std::string peer(const std::string& name) {
    return std::string(PEER_SFF_DIR) + "/" + name;
}

// Gives the first eight bytes of a file, big-endian, so callers must append every later field
// themselves, starting with the 8-byte index_offset.
Image magicAndVersion(std::uint32_t version) {
    Image i;
    i.u32(0x2E736666).u32(version);
    return i;
}

} // namespace

TEST(ReaderHeader, FailuresNameWhatWasWrong) {
    struct Case {
        std::string bytes, message;
    };
    // Strings with embedded zeros carry an explicit length, because a plain literal would end at
    // the first zero and test a shorter input. In the last case the fixed fields take 31 bytes and
    // "TAC" brings the input to 34, but flow_length 4 asks for bytes up to 35.
    const Case cases[] = {
        {"", "too few bytes. Failed reading at byte position 4"},
        {std::string("\x2e\x73\x66", 3), "too few bytes. Failed reading at byte position 4"},
        {std::string("SFF\0", 4), "Incorrect magic number - got 53464600, expected 2e736666"},
        {std::string("\0\0\0\1", 4), "Incorrect magic number - got        1, expected 2e736666"},
        {"\xff\xff\xff\xff", "Incorrect magic number - got ffffffff, expected 2e736666"},
        {magicAndVersion(2).str(), "Unexpected version - got 2, supported are: 1"},
        {magicAndVersion(0xFFFFFFFF).str(), "Unexpected version - got -1, supported are: 1"},
        {magicAndVersion(1).u16(0).str(), "too few bytes. Failed reading at byte position 16"},
        {magicAndVersion(1).u64(0).u32(0).u32(1).u16(40).u16(4).u16(4).u8(1).raw("TAC").str(),
         "too few bytes. Failed reading at byte position 35"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { getSFF(Input(Bytes::fromString(c.bytes))); }), c.message)
            << testing::PrintToString(c.bytes);
}

// The index offset of 4096 lies far beyond the end of this small file and the format is 7, yet
// both come back as stored: decoding the header does not check them against anything.
TEST(ReaderHeader, DecodesFieldsAndAcceptsAnyIndexAndFormat) {
    Image file = testsupport::commonHeader(0, "TACGTACG", "TCAG", 0, 4096, 2000, 7);
    SFF sff = decode(file);
    const CommonHeader& h = sff.common_header;
    EXPECT_EQ(h.index_offset, 4096);
    EXPECT_EQ(h.index_length, 2000);
    EXPECT_EQ(h.num_reads, 0);
    EXPECT_EQ(h.key_length, 4);
    EXPECT_EQ(h.flow_length, 8);
    EXPECT_EQ(h.flowgram_fmt, 7);
    EXPECT_EQ(h.flow.str(), "TACGTACG");
    EXPECT_EQ(h.key.str(), "TCAG");
    EXPECT_FALSE(sff.read_blocks.next());
}

TEST(ReaderHeader, ReadCountsThatGiveNoBlocks) {
    // No reads: the file may end right after the key, without the header's padding.
    Image bare = magicAndVersion(1).u64(0).u32(0).u32(0).u16(40).u16(4).u16(4).u8(1).raw("TACG");
    // 31 fixed bytes, 4 of flow and 4 of key make 39, one short of the header_length of 40. The
    // missing byte matters only to a block that follows, and there is none.
    EXPECT_FALSE(decode(bare.raw("TCAG")).read_blocks.next());
    // A count that reads as negative gives no blocks, whatever follows.
    Image negative = testsupport::commonHeader(0x80000000, "TACG", "TCAG");
    // These four bytes could not be decoded as a block, so the empty result shows that the count
    // alone stops the reader.
    negative.raw("junk");
    SFF sff = decode(negative);
    EXPECT_EQ(sff.common_header.num_reads, INT32_MIN);
    EXPECT_FALSE(sff.read_blocks.next());
}

// The two blocks differ in shape so that a wrong skip shows up in the second. Block a has 8 flow
// bytes and 3 * 5 per-base bytes, 23 in all, and needs 1 byte of padding; block b has 8 flow
// bytes, no bases and no padding.
TEST(Reader, DecodesBlocksInFileOrder) {
    testsupport::ReadSpec a{
        .name = "read-one", .bases = "ACGTN", .flows = {0x012C, 0xFFFF, 0x8000, 0x7FFF}};
    a.flow_index = {1, 0, 2, 1, 0};
    a.quality = {40, 30, 20, 10, 0};
    a.clip_qual_left = 2;
    a.clip_qual_right = 4;
    a.clip_adapter_left = -3;
    a.clip_adapter_right = 7;
    testsupport::ReadSpec b{.name = "r2", .bases = "", .flows = {100, 200, 300, 400}};
    Image file = testsupport::commonHeader(2, "TACG", "TCAG");
    file.append(testsupport::readBlock(a)).append(testsupport::readBlock(b));

    SFF sff = decode(file);
    std::vector<ReadBlock> blocks = collect(sff.read_blocks);
    ASSERT_EQ(blocks.size(), 2u);
    const ReadHeader& h = blocks[0].read_header;
    EXPECT_EQ(h.name_length, 8);
    EXPECT_EQ(h.num_bases, 5);
    EXPECT_EQ(h.clip_qual_left, 2);
    EXPECT_EQ(h.clip_qual_right, 4);
    EXPECT_EQ(h.clip_adapter_left, -3);
    EXPECT_EQ(h.clip_adapter_right, 7);
    EXPECT_EQ(h.read_name.str(), "read-one");
    // Flow values are stored as 16-bit big-endian words and read as signed: 0x012C is 300, 0xFFFF
    // is -1, 0x8000 is -32768.
    EXPECT_EQ(flowgram(blocks[0]), (std::vector<std::int16_t>{300, -1, -32768, 32767}));
    EXPECT_EQ(blocks[0].flow_index.str(), std::string("\1\0\2\1\0", 5));
    EXPECT_EQ(blocks[0].bases.str(), "ACGTN");
    EXPECT_EQ(blocks[0].quality.str(), std::string("\x28\x1e\x14\x0a\0", 5));
    EXPECT_EQ(blocks[1].read_header.read_name.str(), "r2");
    // A read without bases is still a full block: its three per-base fields are empty, while its
    // flowgram keeps the length set by the common header.
    EXPECT_TRUE(blocks[1].bases.empty() && blocks[1].quality.empty() &&
                blocks[1].flow_index.empty());
    EXPECT_EQ(flowgram(blocks[1]), (std::vector<std::int16_t>{100, 200, 300, 400}));
}

TEST(Records, DecodingFlowValues) {
    // Values are joined in pairs, high part first: 1 * 256 + 44 = 300 and 0 * 256 + 5 = 5.
    EXPECT_EQ(dec(std::vector<std::int16_t>{1, 44, 0, 5}), (std::vector<std::int16_t>{300, 5}));
    EXPECT_TRUE(flowgram(ReadBlock{}).empty());
    ReadBlock odd;
    // Three bytes do not form whole 16-bit values, so the flowgram is refused rather than cut to
    // one value.
    odd.flow_data = Bytes::fromString("abc");
    EXPECT_EQ(errorOf([&] { flowgram(odd); }), "odd flowgram length?!");
    EXPECT_EQ(errorOf([&] { dec(std::vector<std::int16_t>{1, 2, 3}); }), "odd flowgram length?!");
}

TEST(Reader, InputCutShort) {
    testsupport::ReadSpec r{.name = "abcd", .bases = "ACG", .flows = {100, 100}};
    // Header 40 bytes; each block: 24 header + 4 flow + 9 data = 13, padded to 16: 40 bytes.
    Image two = testsupport::commonHeader(2, "TA", "TCAG");
    two.append(testsupport::readBlock(r)).append(testsupport::readBlock(r));
    ASSERT_EQ(two.size(), 120u);
    // Keeps the first n bytes and rewrites the count. Bytes 20 to 23 hold num_reads, high byte
    // first, so setting byte 23 is enough for counts below 256.
    auto cut = [&](std::size_t n, std::int32_t reads = 2) {
        Image i;
        i.bytes.assign(two.bytes.begin(), two.bytes.begin() + static_cast<std::ptrdiff_t>(n));
        i.bytes[23] = static_cast<std::uint8_t>(reads);
        return i;
    };
    {
        // Inside the last read's quality: the first block comes out, the second fails where
        // its quality would end.
        SFF sff = decode(cut(114));
        // The second block starts at 80: its header ends at 104, the flows at 108, flow_index at
        // 111, bases at 114 and quality at 117, the position the error names.
        EXPECT_TRUE(sff.read_blocks.next());
        EXPECT_EQ(errorOf([&] { sff.read_blocks.next(); }),
                  "too few bytes. Failed reading at byte position 117");
    }
    // Inside, or without, the padding after the last read: no error.
    EXPECT_EQ(collect(decode(cut(118)).read_blocks).size(), 2u);
    // The data of the second block ends at exactly 117, so here its 3 padding bytes are missing
    // altogether. Padding is skipped on the way to a next block, and the count of 2 says there is
    // none.
    EXPECT_EQ(collect(decode(cut(117)).read_blocks).size(), 2u);
    {
        // Inside the padding of a read that is not the last: the next block fails.
        SFF sff = decode(cut(78));
        // The first block's data ends at 77, so it comes out whole. Its padding up to 80 is
        // consumed by the following next(), which is therefore the call that fails.
        EXPECT_TRUE(sff.read_blocks.next());
        EXPECT_EQ(errorOf([&] { sff.read_blocks.next(); }),
                  "too few bytes. Failed reading at byte position 80");
    }
    {
        // More reads announced than present.
        SFF sff = decode(cut(120, 3));
        // The third block would start at 120, right at the end of the input, and its 2-byte header
        // length would end at 122.
        EXPECT_EQ(sff.read_blocks.next()->read_header.read_name.str(), "abcd");
        EXPECT_TRUE(sff.read_blocks.next());
        EXPECT_EQ(errorOf([&] { sff.read_blocks.next(); }),
                  "too few bytes. Failed reading at byte position 122");
    }
}

TEST(Reader, LengthFieldsFollowTheirArithmetic) {
    {
        // name_length 0xFFFF: an empty name, the counter lowered by one, and a read-header
        // skip of 24 - (16 - 1) = 9 bytes.
        Image file = testsupport::commonHeader(2, "T", "");
        // A lone read header: length 24, name length -1 when read as signed, no bases and four
        // zero clips. It starts at offset 32, after 31 fixed bytes and one flow character.
        file.u16(24).u16(0xFFFF).u32(0).u16(0).u16(0).u16(0).u16(0);
        // Nine bytes to be skipped, one flow value of 300 and 6 bytes of padding, since 8 - (2 mod
        // 8) = 6. From 32 the real offsets run 48, 57, 59 and 65, with the counter one behind
        // after the name.
        file.raw("123456789").u16(0x012C).zeros(6);
        SFF sff = decode(file);
        std::optional<ReadBlock> b = sff.read_blocks.next();
        ASSERT_TRUE(b);
        EXPECT_EQ(b->read_header.name_length, -1);
        EXPECT_TRUE(b->read_header.read_name.empty());
        EXPECT_EQ(flowgram(*b), std::vector<std::int16_t>{300});
        // The real offset is 65; the counter says 64, plus the 2 bytes asked for.
        EXPECT_EQ(errorOf([&] { sff.read_blocks.next(); }),
                  "too few bytes. Failed reading at byte position 66");
    }
    {
        // A header_length of 33202 with 400 flows and a key of 4 skips 32767 bytes;
        // 33203 wraps to a negative difference and skips nothing.
        std::string flow(400, 'T');
        testsupport::ReadSpec r{
            .name = "x", .bases = "A", .flows = std::vector<std::uint16_t>(400, 100)};
        // The fields before the padding take 31 + 400 + 4 = 435 bytes, and the skip is computed in
        // 16 bits: 33202 - 435 = 32767 still fits, while 33203 - 435 = 32768 becomes -32768.
        Image skipping = testsupport::commonHeader(1, flow, "TCAG", 33202);
        skipping.zeros(32767).append(testsupport::readBlock(r));
        EXPECT_EQ(decode(skipping).read_blocks.next()->bases.str(), "A");
        Image wrapping = testsupport::commonHeader(1, flow, "TCAG", 33203);
        wrapping.append(testsupport::readBlock(r));
        EXPECT_EQ(decode(wrapping).read_blocks.next()->bases.str(), "A");
        // A header without padding: the reader follows header_length, not the multiple of 8.
        Image unpadded = testsupport::commonHeader(1, "TACG", "TCAG", 39);
        unpadded.append(testsupport::readBlock({.name = "y", .bases = "G", .flows = {1, 2, 3, 4}}));
        EXPECT_EQ(decode(unpadded).read_blocks.next()->bases.str(), "G");
    }
    {
        // flow_length 0xFFFF reads as -1: no flow characters, empty flowgrams, and a data
        // padding of 8 - ((3 * 2 - 2) mod 8) = 4 bytes for a read of two bases.
        Image file = magicAndVersion(1).u64(0).u32(0).u32(2).u16(32).u16(0).u16(0xFFFF).u8(1);
        // The flow length of -1 also lowers the size counted for the header from 31 to 30, so 2
        // bytes are skipped although the real offset is already 31.
        file.zeros(2); // 32 - (31 - 1)
        for (const char* name : {"aaaa", "bbbb"})
            file.u16(24)
                .u16(4)
                .u32(2)
                .u16(1)
                .u16(2)
                .u16(0)
                .u16(0)
                .raw(name)
                .zeros(4)
                .raw("\1\1GCIJ")
                .zeros(4);
        SFF sff = decode(file);
        EXPECT_EQ(sff.common_header.flow_length, -1);
        EXPECT_TRUE(sff.common_header.flow.empty());
        std::vector<ReadBlock> blocks = collect(sff.read_blocks);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_TRUE(blocks[0].flow_data.empty());
        // Reaching the right name here shows that exactly 4 padding bytes were passed over after
        // the first block.
        EXPECT_EQ(blocks[1].read_header.read_name.str(), "bbbb");
        EXPECT_EQ(blocks[1].bases.str(), "GC");
    }
}

// The position in the message, 2147483703, is above the largest 32-bit signed value, so the
// counter has to be wider than the length field. The 2000 bytes present are far fewer than the
// length claims.
TEST(Reader, HostileLengthFailsWithoutTrustingIt) {
    Image file = testsupport::commonHeader(1, "", "");
    file.u16(24).u16(4).u32(0x7FFFFFFF).u16(1).u16(2).u16(0).u16(0).raw("name").zeros(4);
    file.zeros(2000);
    // Header 32 + read header 24 = 56, then flow_index asks for 2^31 - 1 bytes.
    EXPECT_EQ(errorOf([&] { decode(file).read_blocks.next(); }),
              "too few bytes. Failed reading at byte position 2147483703");
}

namespace {

// The offset of this process's descriptor open on `path`, or -1 when none is open.
long long filePosition(const std::string& path) {
    // The links under /proc/self/fd hold resolved paths, so `path` must be resolved too before
    // comparing. It throws when the file does not exist.
    auto target = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor can be gone between listing and reading its link, the listing's own one
        // included; the error code turns that into a skipped entry instead of an exception.
        std::error_code ec;
        auto link = std::filesystem::read_symlink(entry.path(), ec);
        if (ec || link != target)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        long long pos = 0;
        // The fdinfo text begins with pairs of a label and a number, such as "pos:" and the
        // offset. The loop stops at the first pair that does not parse.
        while (info >> key >> pos)
            if (key == "pos:")
                return pos;
    }
    return -1;
}

} // namespace

TEST(ReaderFile, StreamsInPiecesAndSlicesWithoutCopying) {
    testsupport::TempDir dir;
    std::string path = dir.file("big.sff");
    std::string flow(400, 'T');
    // The header takes 435 bytes padded to 440, and each block 24 + 800 + 900 + 4 = 1728, so the
    // file is about 3.4 MB and cannot have been read whole while the offset is below 32752.
    Image file = testsupport::commonHeader(2000, flow, "TCAG");
    for (int i = 0; i < 2000; ++i) {
        testsupport::ReadSpec r{.name = "read" + std::to_string(i),
                                .bases = std::string(300, "ACGT"[i % 4]),
                                .flows = std::vector<std::uint16_t>(400, 100)};
        file.append(testsupport::readBlock(r));
    }
    testsupport::writeFile(path, file.str());

    SFF sff = readSFF(path);
    // Above zero because the common header is already decoded, and at most one piece because no
    // block has been pulled yet.
    EXPECT_GT(filePosition(path), 0);
    EXPECT_LE(filePosition(path), 32752);
    std::optional<ReadBlock> first = sff.read_blocks.next();
    ASSERT_TRUE(first);
    EXPECT_LE(filePosition(path), 2 * 32752);
    // The bases are a slice of the piece that also holds the flowgram.
    EXPECT_EQ(first->bases.pieceCount(), 1);
    // Equal owners mean that both fields point into one shared buffer, which would not hold if a
    // field had been copied out.
    EXPECT_EQ(first->bases.piece(0).owner(), first->flow_data.owner());

    // Some block straddles the end of the first piece: its field has two pieces.
    bool straddled = false;
    std::int64_t count = 1;
    // With a boundary at 32752, block 18 is split: it starts at 440 + 18 * 1728 = 31544 and its
    // bases span 32668 to 32968. Such a field must still report its full length of 300.
    while (std::optional<ReadBlock> b = sff.read_blocks.next()) {
        ++count;
        straddled = straddled || b->bases.pieceCount() > 1 || b->quality.pieceCount() > 1;
        EXPECT_EQ(b->bases.length(), 300);
    }
    EXPECT_EQ(count, 2000);
    EXPECT_TRUE(straddled);
    EXPECT_EQ(filePosition(path), -1); // closed once the blocks ran out
}

TEST(ReaderFile, HoldsItsClaimWhileOpen) {
    testsupport::TempDir dir;
    std::string path = dir.file("in.sff");
    Image file = testsupport::commonHeader(1, "TACG", "TCAG");
    file.append(testsupport::readBlock({.name = "r", .bases = "AC", .flows = {1, 2, 3, 4}}));
    testsupport::writeFile(path, file.str());

    {
        // No block is pulled, so the stream stays open and keeps its claim until the end of this
        // scope. The later OutputFile on the same path depends on that scope ending.
        SFF sff = readSFF(path);
        SFF again = readSFF(path); // reading twice is allowed
        EXPECT_EQ(errorOf([&] { OutputFile out(path); }),
                  path + ": open for writing: resource busy (file is locked)");
        // The refused open must fail before it touches the contents, hence the comparison with the
        // bytes first written.
        EXPECT_EQ(testsupport::readFile(path), file.str()); // not truncated
    }
    { OutputFile out(path); } // the claims went with the streams

    EXPECT_EQ(errorOf([&] { readSFF(dir.file("missing.sff")); }),
              dir.file("missing.sff") +
                  ": open for reading: does not exist (No such file or directory)");
}

TEST(ReaderPeer, FilesWithTheIndexAfterTheReads) {
    auto fasta = testsupport::readFasta(peer("E3MFGYR02_random_10_reads_no_trim.fasta"));
    auto qual = testsupport::readQual(peer("E3MFGYR02_random_10_reads_no_trim.qual"));
    ASSERT_EQ(fasta.size(), 10u);
    for (const char* name : {"E3MFGYR02_random_10_reads.sff", "E3MFGYR02_no_manifest.sff",
                             "E3MFGYR02_alt_index_at_end.sff"}) {
        SCOPED_TRACE(name);
        SFF sff = readSFF(peer(name));
        EXPECT_EQ(sff.common_header.flow_length, 400);
        EXPECT_EQ(sff.common_header.key.str(), "TCAG");
        std::vector<ReadBlock> blocks = collect(sff.read_blocks);
        ASSERT_EQ(blocks.size(), 10u);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // The read name is the title up to the first space; without a space, find gives npos
            // and substr keeps the whole title.
            std::string title = fasta[i].title.substr(0, fasta[i].title.find(' '));
            EXPECT_EQ(blocks[i].read_header.read_name.str(), title);
            std::string upper = fasta[i].text;
            // The FASTA text may hold lower-case letters, so both sides are compared in upper
            // case. The cast to unsigned char is needed because toupper is undefined for negative
            // char values.
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(blocks[i].bases.str(), upper);
            EXPECT_EQ(blocks[i].quality.str(), qual[i].text);
            EXPECT_EQ(flowgram(blocks[i]).size(), 400u);
        }
    }
    for (const char* name : {"greek.sff", "paired.sff"}) {
        SFF sff = readSFF(peer(name));
        // The collected count is checked against the file's own num_reads, so these files need no
        // reference data; a block that failed to decode would throw out of collect.
        EXPECT_EQ(static_cast<std::int32_t>(collect(sff.read_blocks).size()),
                  sff.common_header.num_reads);
    }
}
