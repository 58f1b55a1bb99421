/*
 * Checks the SFF writer byte by byte, from single headers and read blocks up to whole files. Small
 * builders make records whose fields can disagree with their data, so that length and padding
 * rules are tested apart from well-formed input. The file tests then cover the two ways of
 * writing, one of which counts the blocks as they pass and afterwards goes back to store the count
 * in the header. They also fix what is left behind and what message appears when producing,
 * opening, writing or seeking fails. The conversion of sample files closes the loop between reader
 * and writer.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "Ombris/Sequence/SFF.hpp"
#include "tests/support/Errors.hpp"
#include "tests/support/SffImage.hpp"

using namespace ombris;
using namespace ombris::sff;
using testsupport::Image;

using testsupport::errorOf;

namespace {

std::string encodeHeader(const CommonHeader& h) {
    ByteSink out;
    putCommonHeader(out, h);
    return {out.begin(), out.end()};
}

// The number of flows is a separate argument because a read block does not hold it; it comes from
// the common header and sets the size to which the flow data is filled.
std::string encodeBlock(std::int64_t flows, const ReadBlock& b) {
    ByteSink out;
    putReadBlock(out, flows, b);
    return {out.begin(), out.end()};
}

// The flow count is not derived from the flow characters, unlike the key length, so a test can
// make the two disagree, for example -100 flows with no characters.
CommonHeader header(std::int16_t flows, std::string_view flow, std::string_view key,
                    std::int32_t num_reads = 0) {
    CommonHeader h;
    h.num_reads = num_reads;
    h.flow_length = flows;
    h.key_length = static_cast<std::int16_t>(key.size());
    h.flowgram_fmt = 1;
    h.flow = Bytes::fromString(flow);
    h.key = Bytes::fromString(key);
    return h;
}

// Builds a block that agrees with itself: name length, base count and right clip follow from the
// arguments, and index, bases and quality have equal lengths. Just flowBytes is free, so that the
// flow data can be shorter or longer than two bytes per flow.
ReadBlock block(std::string_view name, std::string_view bases, std::int64_t flowBytes) {
    ReadBlock b;
    b.read_header.name_length = static_cast<std::int16_t>(name.size());
    b.read_header.num_bases = static_cast<std::int32_t>(bases.size());
    b.read_header.clip_qual_left = 1;
    b.read_header.clip_qual_right = static_cast<std::int16_t>(bases.size());
    b.read_header.read_name = Bytes::fromString(name);
    b.flow_data = Bytes::fromString(std::string(static_cast<std::size_t>(flowBytes), '\x01'));
    b.flow_index = Bytes::fromString(std::string(bases.size(), '\x01'));
    b.bases = Chunks::fromString(bases);
    b.quality = Chunks::fromString(std::string(bases.size(), '\x1e'));
    return b;
}

SFF sffOf(CommonHeader h, std::vector<ReadBlock> blocks) {
    return SFF{std::move(h), Stream<ReadBlock>::fromVector(std::move(blocks))};
}

// The two bytes are returned undecoded, so the expected values in the tests are written in file
// order, high byte first: 440 is 01 B8.
std::string be16(std::string_view image, std::size_t at) {
    return std::string(image.substr(at, 2));
}

} // namespace

// The fixed fields take 31 bytes, after which the flow characters and the key follow. The read
// count lies at offset 20 and the header length at 24, and the tests below rely on both offsets.
TEST(WriterHeader, ExactImage) {
    CommonHeader h = header(4, "TACG", "TCAG", 2);
    h.index_offset = 4096;
    h.index_length = 2000;
    h.flowgram_fmt = 1;
    // Version 1, no index whatever the record says, header_length 39 raised to 40.
    EXPECT_EQ(encodeHeader(h), std::string("\x2e\x73\x66\x66"
                                           "\x00\x00\x00\x01"
                                           "\x00\x00\x00\x00\x00\x00\x00\x00"
                                           "\x00\x00\x00\x00"
                                           "\x00\x00\x00\x02"
                                           "\x00\x28"
                                           "\x00\x04"
                                           "\x00\x04"
                                           "\x01"
                                           "TACGTCAG"
                                           "\x00",
                                           40));
}

TEST(WriterHeader, LengthAndPaddingArithmetic) {
    struct Case {
        std::int16_t flows;
        std::string flow, key;
        std::string header_length; // the two bytes written
        std::size_t size;          // bytes written in all
    };
    // The length is 31 + flows + key, rounded up to a multiple of 8. With 400 flows and a key of 4
    // that is 435, raised to 440. The cases after the ordinary ones show that the sum is kept in
    // 16 bits, while the bytes themselves are written in full.
    const Case cases[] = {
        {400, std::string(400, 'T'), "TCAG", "\x01\xb8", 440},
        {800, std::string(800, 'T'), "TCAG", "\x03\x48", 840},
        {0, "", "", std::string("\x00\x20", 2), 32},
        // 31 + 32767 + 4 wraps to -32734; 6 zero bytes reach 32808.
        {32767, std::string(32767, 'T'), "TCAG", "\x80\x28", 31 + 32767 + 4 + 6},
        // F = -100 with no flow characters: L = -65, one zero byte, -64 written.
        {-100, "", "TCAG", "\xff\xc0", 31 + 4 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flows);
        std::string image = encodeHeader(header(c.flows, c.flow, c.key));
        EXPECT_EQ(be16(image, 24), c.header_length);
        ASSERT_EQ(image.size(), c.size);
        // The padding is counted from the characters really written, not from the flow field,
        // which is negative in the last case.
        std::size_t padding = c.size - (31 + c.flow.size() + c.key.size());
        EXPECT_EQ(image.substr(31 + c.flow.size() + c.key.size()), std::string(padding, '\0'));
    }
}

TEST(WriterBlock, HeaderAndDataPadding) {
    struct Case {
        std::string name;
        std::string read_header_length;
        std::size_t header_size;
    };
    // The header is 16 fixed bytes plus the name, rounded up to a multiple of 8. A name of 14
    // gives 30 and so two zeros, while 16 and 0 land on a multiple and get none.
    for (const Case& c : {Case{std::string(14, 'n'), std::string("\x00\x20", 2), 32},
                          Case{std::string(16, 'n'), std::string("\x00\x20", 2), 32},
                          Case{"", std::string("\x00\x10", 2), 16}}) {
        ByteSink out;
        ReadHeader h;
        h.name_length = static_cast<std::int16_t>(c.name.size());
        h.read_name = Bytes::fromString(c.name);
        putReadHeader(out, h);
        std::string image(out.begin(), out.end());
        EXPECT_EQ(be16(image, 0), c.read_header_length);
        ASSERT_EQ(image.size(), c.header_size);
        EXPECT_EQ(image.substr(16 + c.name.size()),
                  std::string(c.header_size - 16 - c.name.size(), '\0'));
    }

    struct DataCase {
        std::int64_t flows;
        std::size_t bases;
        std::int64_t flowBytes;
        std::size_t zerosAfterData; // the data padding, after the quality
    };
    // The padding follows from 2 x flows + 3 x bases. For 400 flows and 100 bases that is 1100, so
    // 4 zeros reach 1104; for 800 and 250 it is 2350, so 2 zeros reach 2352.
    const DataCase data[] = {{400, 100, 800, 4},
                             {400, 0, 800, 0},
                             {800, 250, 1600, 2},
                             {400, 10, 810, 2} /* written whole; padding of 800 + 30 */};
    for (const DataCase& c : data) {
        SCOPED_TRACE(c.bases);
        std::string image =
            encodeBlock(c.flows, block("abcdefgh", std::string(c.bases, 'A'), c.flowBytes));
        // 24 is the read header, 16 bytes plus the eight-character name, with no padding of its
        // own. Each base adds three bytes: one of index, one of sequence and one of quality.
        std::size_t expected =
            24 + static_cast<std::size_t>(c.flowBytes) + 3 * c.bases + c.zerosAfterData;
        ASSERT_EQ(image.size(), expected);
        EXPECT_EQ(image.substr(expected - c.zerosAfterData), std::string(c.zerosAfterData, '\0'));
    }

    // A short flowgram is filled with zeros up to 2 x F.
    std::string filled = encodeBlock(400, block("abcdefgh", "", 790));
    ASSERT_EQ(filled.size(), 24u + 800u);
    EXPECT_EQ(filled.substr(24 + 790), std::string(10, '\0'));

    // num_bases -1 with F = 0: S = -3, so 3 zero bytes follow the header.
    ReadBlock negative = block("", "", 0);
    // The sum 2 x 0 + 3 x -1 is rounded up to 0, the next multiple of 8, which takes three bytes.
    // With the 16 bytes of the header the image has 19.
    negative.read_header.num_bases = -1;
    EXPECT_EQ(encodeBlock(0, negative), std::string("\x00\x10\x00\x00\xff\xff\xff\xff"
                                                    "\x00\x01\x00\x00\x00\x00\x00\x00"
                                                    "\x00\x00\x00",
                                                    19));
}

TEST(WriterFile, StreamingCountsAndRewritesNumReads) {
    testsupport::TempDir dir;
    // Makes a fresh list for each use, since every SFF takes over the blocks it is given. Eight
    // flow bytes are exactly two for each of the four flows, so no fill is added and the blocks
    // read back equal to these.
    auto three = [] {
        std::vector<ReadBlock> v;
        for (const char* n : {"r1", "r2", "r3"})
            v.push_back(block(n, "ACGT", 8));
        return v;
    };
    // The header claims 1000 reads, but the streaming writer returns the number it wrote and
    // stores that in the file.
    EXPECT_EQ(writeSFF_(dir.file("s.sff"), sffOf(header(4, "TACG", "TCAG", 1000), three())), 3);
    std::string streamed = testsupport::readFile(dir.file("s.sff"));
    EXPECT_EQ(streamed.substr(20, 4), std::string("\x00\x00\x00\x03", 4));

    writeSFF(dir.file("w.sff"), sffOf(header(4, "TACG", "TCAG", 1000), three()));
    std::string whole = testsupport::readFile(dir.file("w.sff"));
    // This writer keeps the header's own count: 1000 is 03 E8, although three blocks follow.
    EXPECT_EQ(whole.substr(20, 4), std::string("\x00\x00\x03\xe8", 4));
    // From offset 24 on, just after the count, the two files must be identical, so the count is
    // the sole difference allowed there.
    EXPECT_EQ(whole.substr(24), streamed.substr(24));

    // The image reads back with the reader, field by field.
    SFF back = readSFF(dir.file("s.sff"));
    EXPECT_EQ(back.common_header.num_reads, 3);
    std::vector<ReadBlock> blocks = collect(back.read_blocks);
    std::vector<ReadBlock> original = three();
    EXPECT_EQ(blocks, original);
}

TEST(WriterFile, AFailureWhileProducingKeepsWhatWasWritten) {
    testsupport::TempDir dir;
    int produced = 0;
    // The stream yields r1 and r2 and fails on the third request, when two blocks have already
    // gone to the writer.
    Stream<ReadBlock> failing([&produced]() -> std::optional<ReadBlock> {
        if (produced == 2)
            fatal("too few bytes. Failed reading at byte position 99");
        return block("r" + std::to_string(++produced), "ACGT", 8);
    });
    // The producer's message comes through unchanged, with no path in front, unlike the failures
    // of the file operations in the next test.
    EXPECT_EQ(
        errorOf([&] {
            writeSFF_(dir.file("out.sff"), SFF{header(4, "TACG", "TCAG", 7), std::move(failing)});
        }),
        "too few bytes. Failed reading at byte position 99");
    std::string image = testsupport::readFile(dir.file("out.sff"));
    // Header 40 and two blocks of 24 + 8 + 12 = 44, padded to 48.
    ASSERT_EQ(image.size(), 40u + 2 * 48u);
    // The count is corrected after the last block, a step that a failing stream does not reach, so
    // the header still holds the 7 it was given.
    EXPECT_EQ(image.substr(20, 4), std::string("\x00\x00\x00\x07", 4)); // provisional count
    { OutputFile again(dir.file("out.sff")); }                          // and the file was closed
}

TEST(WriterFile, FailedOperationsNameThePath) {
    testsupport::TempDir dir;
    auto empty = [] { return sffOf(header(4, "TACG", "TCAG"), {}); };

    // A directory can be named but not opened for writing, so the message gives the open step. The
    // case after it fails at the same step because the parent directory is absent.
    EXPECT_EQ(errorOf([&] { writeSFF_(dir.path(), empty()); }),
              dir.path() + ": open for writing: inappropriate type (Is a directory)");
    EXPECT_EQ(errorOf([&] { writeSFF_(dir.file("no/such.sff"), empty()); }),
              dir.file("no/such.sff") +
                  ": open for writing: does not exist (No such file or directory)");
    // This Linux device accepts being opened but reports a full disk on every write. The stream
    // may be empty here, because the header alone gives the writer something to write.
    EXPECT_EQ(errorOf([&] { writeSFF_("/dev/full", empty()); }),
              "/dev/full: write: resource exhausted (No space left on device)");

    // A file open for reading is refused, untouched.
    std::string input = dir.file("in.sff");
    Image image = testsupport::commonHeader(1, "TACG", "TCAG");
    image.append(testsupport::readBlock({.name = "r", .bases = "AC", .flows = {1, 2, 3, 4}}));
    testsupport::writeFile(input, image.str());
    {
        // The blocks are read on demand, so this object still holds the input open when the writer
        // asks for the same path. Opening it for writing must therefore fail before the file is
        // cut to zero length.
        SFF in = readSFF(input);
        EXPECT_EQ(errorOf([&] { writeSFF_(input, std::move(in)); }),
                  input + ": open for writing: resource busy (file is locked)");
    }
    EXPECT_EQ(testsupport::readFile(input), image.str());

    // A pipe cannot seek back: everything is written first, then the seek fails.
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The read end has to be opened first and without blocking. Opening a pipe for writing waits
    // for a reader, and here both ends belong to one thread, so the test would hang.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::vector<ReadBlock> blocks;
    blocks.push_back(block("r1", "ACGT", 8));
    EXPECT_EQ(
        errorOf([&] { writeSFF_(fifo, sffOf(header(4, "TACG", "TCAG", 5), std::move(blocks))); }),
        fifo + ": seek: inappropriate type (Illegal seek)");
    // Larger than the 88 bytes expected, so that surplus output would show up in the count instead
    // of staying in the pipe.
    char buffer[512];
    ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    // A header of 40 and one block of 48 came through, so the error arose after the data was
    // written, at the step back to the read count.
    EXPECT_EQ(n, 40 + 48);
}

TEST(WriterFile, ConvertRoundTripsPeerFiles) {
    testsupport::TempDir dir;
    for (const char* name : {"E3MFGYR02_random_10_reads.sff", "E3MFGYR02_no_manifest.sff",
                             "E3MFGYR02_alt_index_at_end.sff", "greek.sff", "paired.sff"}) {
        SCOPED_TRACE(name);
        std::string copy = dir.file(name);
        // The sample is copied first because the output is placed beside the input, under the same
        // name with .out added.
        testsupport::writeFile(copy, testsupport::readFile(std::string(PEER_SFF_DIR) + "/" + name));
        convert(copy);
        SFF original = readSFF(copy);
        SFF converted = readSFF(copy + ".out");
        CommonHeader expected = original.common_header;
        // The writer stores no index, so these two fields are the ones allowed to differ; the rest
        // of the header, including the read count, must survive.
        expected.index_offset = 0;
        expected.index_length = 0;
        EXPECT_EQ(converted.common_header, expected);
        EXPECT_EQ(collect(converted.read_blocks), collect(original.read_blocks));
    }
    // The output is made only once the input's header was accepted.
    std::string bad = dir.file("bad.sff");
    // Four bytes are just enough to be compared as a magic number, so the error concerns their
    // value and not a short file.
    testsupport::writeFile(bad, "SFF?");
    EXPECT_EQ(errorOf([&] { convert(bad); }),
              "Incorrect magic number - got 5346463f, expected 2e736666");
    EXPECT_FALSE(std::filesystem::exists(bad + ".out"));
}
