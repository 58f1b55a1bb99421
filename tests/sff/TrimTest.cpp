/*
 * Checks the trimming of SFF reads, from the conversions between base and flow positions up to the
 * cutting of a whole read block. Several tests share one small hand-built read whose slices can be
 * worked out on paper; others use just a flow index, or a sample file with the expected FASTA and
 * quality text beside it. The conversions matter to the cuts, because a range of bases has to be
 * turned into a range of flow bytes. The last test writes a trimmed block and reads it back, which
 * shows what its unchanged header means for later steps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Ombris/Sequence/SFF.hpp"
#include "Ombris/Sequence/SFF/Trim.hpp"

using namespace ombris;
using namespace ombris::sff;

namespace {

// Takes integers because much of the test data holds zero bytes, at which a string built from a
// plain literal would end. Values from 128 to 255 keep their bits, so 255 is stored as the byte
// FF.
std::string bytesOf(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// One buffer cut into pieces of the given sizes, so that slices can be traced to it.
Chunks pieces(const Bytes& all, std::initializer_list<std::int64_t> sizes) {
    Chunks c;
    // The sizes are used up from left to right, so {1, 3} gives slices at offsets 0 and 1. They
    // have to add up to the buffer's size, or the tail is left out.
    std::int64_t at = 0;
    for (std::int64_t n : sizes) {
        c.append(all.slice(at, n));
        at += n;
    }
    return c;
}

// Four bases called in flows 1, 3, 3 and 4 of a six-flow flowgram.
class TrimFourBaseRead : public ::testing::Test {
protected:
    // The two buffers are members so that a test can compare the address of a trimmed slice with
    // the original storage. They must stay declared before read, whose initializer uses them,
    // since members are initialized in declaration order.
    Bytes baseBuffer = Bytes::fromString("ACGT");
    Bytes qualityBuffer = Bytes::fromString(bytesOf({10, 20, 30, 40}));
    ReadBlock read = [this] {
        ReadBlock b;
        b.read_header.name_length = 2;
        b.read_header.num_bases = 4;
        // Clip positions count bases from 1 and include the right end, so 2 and 3 select the
        // middle bases C and G. The adapter clip 1 to 4 spans the whole read and so does not
        // narrow the result.
        b.read_header.clip_qual_left = 2;
        b.read_header.clip_qual_right = 3;
        b.read_header.clip_adapter_left = 1;
        b.read_header.clip_adapter_right = 4;
        b.read_header.read_name = Bytes::fromString("rd");
        // Two bytes for each of the six flows. No value repeats, so the bytes of a slice tell
        // exactly where it was cut.
        b.flow_data = Bytes::fromString("\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b");
        // Each byte is the step from the flow of the previous base: 1, 2, 0, 1 add up to 1, 3, 3,
        // 4. A 0 means that the base shares the flow of the one before it.
        b.flow_index = Bytes::fromString(bytesOf({1, 2, 0, 1}));
        // Bases and quality are split at different places, 2 + 2 and 1 + 3, so a cut has to find
        // the piece borders of each field separately.
        b.bases = pieces(baseBuffer, {2, 2});
        b.quality = pieces(qualityBuffer, {1, 3});
        return b;
    }();

    ReadBlock withClip(std::int16_t left, std::int16_t right) const {
        ReadBlock b = read;
        b.read_header.clip_qual_left = left;
        b.read_header.clip_qual_right = right;
        return b;
    }
};

ReadBlock withFlowIndex(std::string index) {
    ReadBlock b;
    b.flow_index = Bytes::fromString(index);
    return b;
}

struct Cut {
    std::string flow_data, flow_index, bases, quality;
};

void expectCut(const ReadBlock& got, const ReadBlock& from, const Cut& want) {
    EXPECT_EQ(got.flow_data.str(), want.flow_data);
    EXPECT_EQ(got.flow_index.str(), want.flow_index);
    EXPECT_EQ(got.bases.str(), want.bases);
    EXPECT_EQ(got.quality.str(), want.quality);
    // The header is compared with that of the source read, since a cut must not adjust the base
    // count or the clip positions.
    EXPECT_EQ(got.read_header, from.read_header);
}

} // namespace

TEST_F(TrimFourBaseRead, BaseToFlowPosSumsTheFlowIndexUpToTheBase) {
    // Position n gives the sum of the first n index bytes: 1 + 2 = 3 for n = 2, and still 3 for n
    // = 3 because the third byte is 0. A negative n sums nothing, and an n past the last base
    // stops at the total, 4.
    const struct {
        std::int64_t n, flow;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 3}, {3, 3}, {4, 4}, {9, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(baseToFlowPos(read, c.n), c.flow);
        EXPECT_EQ(baseToFlowPos(read, static_cast<int>(c.n)), c.flow);
        EXPECT_EQ(baseToFlowPos(read, static_cast<std::int8_t>(c.n)), c.flow);
        // Negative cases are left out here because the cast would change them: -5 becomes 251 in
        // eight bits, which lies past the last base and gives 4 instead of 0.
        if (c.n >= 0) {
            EXPECT_EQ(baseToFlowPos(read, static_cast<std::uint8_t>(c.n)), c.flow);
            EXPECT_EQ(baseToFlowPos(read, static_cast<unsigned long long>(c.n)), c.flow);
        }
    }
    // The low 64 bits of the largest unsigned 64-bit value are -1 as a signed value.
    EXPECT_EQ(baseToFlowPos(read, std::numeric_limits<std::uint64_t>::max()), 0);
    // The largest 32-bit value still fits a signed 64-bit one, so it stays a large positive
    // position and gives the full sum.
    EXPECT_EQ(baseToFlowPos(read, std::numeric_limits<std::uint32_t>::max()), 4);
}

TEST(TrimBaseToFlowPos, SumsEveryByteAsUnsigned) {
    ReadBlock b = withFlowIndex(bytesOf({255, 200, 0, 128}));
    // 255 + 200 = 455 needs more than one byte, and reading the bytes as signed would give a
    // negative sum. Position 100 adds the remaining 0 and 128 for 583.
    EXPECT_EQ(baseToFlowPos(b, 2), 455);
    EXPECT_EQ(baseToFlowPos(b, 100), 583);
    ReadBlock none = withFlowIndex("");
    for (std::int64_t n : {-1L, 0L, 1L, 7L})
        EXPECT_EQ(baseToFlowPos(none, n), 0);
}

TEST_F(TrimFourBaseRead, FlowToBasePosGivesTheFirstBaseAtOrAfterTheFlow) {
    // The result is the number of running sums 0, 1, 3, 3, 4 that lie below f. For f = 3 these are
    // 0 and 1, so 2; for f = 4 both 3s count as well, so 4. Past the last flow all five count, one
    // more than there are bases.
    const struct {
        std::int64_t f, base;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 5}, {7, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        EXPECT_EQ(flowToBasePos(read, c.f), c.base);
        EXPECT_EQ(flowToBasePos(read, static_cast<short>(c.f)), c.base);
        if (c.f >= 0) {
            EXPECT_EQ(flowToBasePos(read, static_cast<std::uint8_t>(c.f)), c.base);
        }
    }
}

TEST(TrimFlowToBasePos, EmptyFlowIndex) {
    ReadBlock none = withFlowIndex("");
    EXPECT_EQ(flowToBasePos(none, -1), 0);
    EXPECT_EQ(flowToBasePos(none, 0), 0);
    // Even an empty index has the starting sum 0, which counts as soon as the flow is above 0.
    // That is why the result is 1 here and stays 1 for larger flows.
    EXPECT_EQ(flowToBasePos(none, 1), 1);
    EXPECT_EQ(flowToBasePos(none, 1000), 1);
}

TEST(TrimFlowToBasePos, SumsWrapInTheCallersType) {
    ReadBlock b = withFlowIndex(bytesOf({200, 100}));
    // In 8 bits the sums are 0, 200 and 44 (300 wrapped): all below 250.
    EXPECT_EQ(flowToBasePos(b, std::uint8_t{250}), 3);
    // In wider types the last sum stays 300, which is not below 250, so just 0 and 200 are
    // counted.
    EXPECT_EQ(flowToBasePos(b, std::int64_t{250}), 2);
    EXPECT_EQ(flowToBasePos(b, std::uint16_t{250}), 2);
    // Signed 8 bits: the byte 200 is -56 there, so the sums are 0, -56 and 44.
    EXPECT_EQ(flowToBasePos(b, std::int8_t{50}), 3);
    // With the limit 10 the sum 44 no longer counts, which leaves 0 and -56.
    EXPECT_EQ(flowToBasePos(b, std::int8_t{10}), 2);
}

TEST_F(TrimFourBaseRead, TrimFromToCutsAllFourFieldsInStep) {
    // x counts from 0 and r is exclusive. For 1 to 3 the flows are 1 and 3, so flow bytes 2 to 5
    // remain, two per flow. Ends outside the read are clamped, and an empty or reversed range
    // empties all four fields. A cut of the whole read still drops flows 5 and 6, which lie after
    // the last base.
    const struct {
        std::int64_t x, r;
        Cut want;
    } cases[] = {
        {1, 3, {"\x12\x13\x14\x15", bytesOf({2, 0}), "CG", bytesOf({20, 30})}},
        // Base 3 was called in flow 3 like base 2, so it keeps no flow of its own.
        {2, 4, {"\x16\x17", bytesOf({0, 1}), "GT", bytesOf({30, 40})}},
        {0,
         4,
         {"\x10\x11\x12\x13\x14\x15\x16\x17", bytesOf({1, 2, 0, 1}), "ACGT",
          bytesOf({10, 20, 30, 40})}},
        {-3,
         100,
         {"\x10\x11\x12\x13\x14\x15\x16\x17", bytesOf({1, 2, 0, 1}), "ACGT",
          bytesOf({10, 20, 30, 40})}},
        {0, 1, {"\x10\x11", bytesOf({1}), "A", bytesOf({10})}},
        {3, 9, {"\x16\x17", bytesOf({1}), "T", bytesOf({40})}},
        {2, 2, {"", "", "", ""}},
        {3, 1, {"", "", "", ""}},
        {4, 9, {"", "", "", ""}},
        {-7, -1, {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x=" << c.x << " r=" << c.r);
        expectCut(trimFromTo(c.x, c.r, read), read, c.want);
        expectCut(trimFromTo(static_cast<int>(c.x), static_cast<int>(c.r), read), read, c.want);
        // A negative start must not reach the unsigned call: -3 would become 253, beyond the read,
        // and give an empty cut where the signed call gives the whole read.
        if (c.x >= 0 && c.r >= 0) {
            expectCut(
                trimFromTo(static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.r), read),
                read, c.want);
        }
    }
    // The count still says 4 although two bases are left, so the length has to be taken from the
    // bases themselves.
    EXPECT_EQ(trimFromTo(1, 3, read).read_header.num_bases, 4);
}

TEST_F(TrimFourBaseRead, TrimFromToSlicesWithoutCopying) {
    ReadBlock cut = trimFromTo(1, 4, read);
    ASSERT_EQ(cut.bases.str(), "CGT");
    // "C" from the first piece and "GT" from the second, both in the original buffer.
    ASSERT_EQ(cut.bases.pieceCount(), 2);
    // Base 1 is the second byte of the first piece, hence the offset of 1; the second piece is
    // kept whole and still starts at 2.
    EXPECT_EQ(cut.bases.piece(0).data(), baseBuffer.data() + 1);
    EXPECT_EQ(cut.bases.piece(1).data(), baseBuffer.data() + 2);
    cut.bases.forEachPiece([&](const Bytes& p) { EXPECT_EQ(p.owner(), baseBuffer.owner()); });
    cut.quality.forEachPiece([&](const Bytes& p) { EXPECT_EQ(p.owner(), qualityBuffer.owner()); });
    // The first quality piece held just one score, which the cut removes, so the first piece left
    // is the old second one.
    EXPECT_EQ(cut.quality.piece(0).data(), qualityBuffer.data() + 1);
    EXPECT_EQ(cut.flow_data.owner(), read.flow_data.owner());
    // One flow is skipped, which is two bytes here but a single byte in the flow index below.
    EXPECT_EQ(cut.flow_data.data(), read.flow_data.data() + 2);
    EXPECT_EQ(cut.flow_index.owner(), read.flow_index.owner());
    EXPECT_EQ(cut.flow_index.data(), read.flow_index.data() + 1);
    // The input is left as it was.
    EXPECT_EQ(read.bases.str(), "ACGT");
    EXPECT_EQ(read.flow_data.size(), 12);
}

TEST_F(TrimFourBaseRead, TrimCutsToTheQualityClip) {
    const Cut all{"\x10\x11\x12\x13\x14\x15\x16\x17", bytesOf({1, 2, 0, 1}), "ACGT",
                  bytesOf({10, 20, 30, 40})};
    const Cut none{"", "", "", ""};
    // The range passed on is left - 1 to right, which turns the 1-based inclusive clip into a
    // 0-based one with an exclusive end. A left of 0 or less is clamped to the first base, while a
    // right of 0 leaves nothing.
    const struct {
        std::int16_t left, right;
        Cut want;
    } cases[] = {
        {2, 3, {"\x12\x13\x14\x15", bytesOf({2, 0}), "CG", bytesOf({20, 30})}},
        {1, 4, all},
        {0, 4, all},
        {-5, 4, all},
        {1, 0, none},
        {3, 2, none},
        // The start wraps in 16 bits: -32768 - 1 is 32767, beyond every base.
        {-32768, 4, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "left=" << c.left << " right=" << c.right);
        ReadBlock b = withClip(c.left, c.right);
        expectCut(trim(b), b, c.want);
    }
    EXPECT_EQ(trim(read), trimFromTo(1, 3, read));
}

namespace {

// Title line's first word -> the lines after it, joined with `sep`.
std::map<std::string, std::string> records(const std::string& path, const char* sep) {
    std::ifstream in(path);
    std::map<std::string, std::string> out;
    std::string line, name;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '>') {
            // The count excludes the '>' before the name and the space after it. In a title
            // without a space the name runs to the end of the line.
            name = line.substr(1, line.find(' ') - 1);
            // The lookup alone creates the entry, so a title with no lines after it is still
            // recorded, with empty text.
            out[name];
        } else if (!out[name].empty()) {
            out[name] += sep + line;
        } else {
            out[name] = line;
        }
    }
    return out;
}

std::string qualityText(const Chunks& q) {
    std::ostringstream s;
    // The conversion to int makes the stream print a score as a number such as 30, where a byte
    // type would be printed as a character.
    for (std::int64_t i = 0; i < q.length(); ++i)
        s << (i ? " " : "") << int{q.at(i)};
    return s.str();
}

} // namespace

TEST(TrimPeerFiles, TrimMatchesTheClippedReads) {
    const std::string dir = PEER_SFF_DIR;
    // Sequence lines are joined directly, but score lines need a space, or the last number of one
    // line would run into the first of the next.
    auto bases = records(dir + "/E3MFGYR02_random_10_reads.fasta", "");
    auto quals = records(dir + "/E3MFGYR02_random_10_reads.qual", " ");
    SFF sff = readSFF(dir + "/E3MFGYR02_random_10_reads.sff");
    int seen = 0;
    for (const ReadBlock& b : sff.read_blocks) {
        const std::string name = b.read_header.read_name.str();
        SCOPED_TRACE(name);
        ReadBlock t = trim(b);
        // The lookup with at throws for a read that the text files do not list, so a missing name
        // cannot pass as an empty match.
        EXPECT_EQ(t.bases.str(), bases.at(name));
        EXPECT_EQ(qualityText(t.quality), quals.at(name));
        EXPECT_EQ(t.flow_index.size(), t.bases.length());
        EXPECT_EQ(t.read_header, b.read_header);
        ++seen;
    }
    // Without this count a file that yields no reads would pass, as the loop would check nothing.
    EXPECT_EQ(seen, 10);
}

// The header still describes the untrimmed read, so the writer pads from its fields and
// the reader expects the untrimmed lengths: the image is written, but reads back short.
TEST_F(TrimFourBaseRead, TrimmedBlockWrittenUnderItsOriginalHeader) {
    CommonHeader h;
    h.num_reads = 1;
    h.key_length = 4;
    h.flow_length = 6;
    h.flowgram_fmt = 1;
    h.flow = Bytes::fromString("TACGTA");
    h.key = Bytes::fromString("TCAG");
    ByteSink out;
    putSFF(out, SFF{h, Stream<ReadBlock>::fromVector({trim(read)})});
    std::string image(out.begin(), out.end());
    // The common header takes 31 + 6 + 4 = 41 bytes, padded to 48, and the read header 18, padded
    // to 24. The 4 flow bytes are filled up to 2 x 6 = 12, then come 2 bytes each of index, bases
    // and quality, 90 in all. The explicit length is needed because the literal contains zero
    // bytes.
    EXPECT_EQ(image, std::string("\x2e\x73\x66\x66\x00\x00\x00\x01"
                                 "\x00\x00\x00\x00\x00\x00\x00\x00"
                                 "\x00\x00\x00\x00\x00\x00\x00\x01"
                                 "\x00\x30\x00\x04\x00\x06\x01"
                                 "TACGTATCAG"
                                 "\x00\x00\x00\x00\x00\x00\x00"
                                 "\x00\x18\x00\x02\x00\x00\x00\x04"
                                 "\x00\x02\x00\x03\x00\x01\x00\x04"
                                 "rd\x00\x00\x00\x00\x00\x00"
                                 "\x12\x13\x14\x15"
                                 "\x00\x00\x00\x00\x00\x00\x00\x00"
                                 "\x02\x00"
                                 "CG"
                                 "\x14\x1e",
                                 90));

    // Opening succeeds because the common header is intact; the error appears when the block is
    // asked for. The reader wants 4 index bytes and 4 bases after byte 84, which would end at 92,
    // but the image ends at 90.
    SFF back = getSFF(Input(Bytes::fromString(image)));
    try {
        back.read_blocks.next();
        ADD_FAILURE() << "read back without error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "too few bytes. Failed reading at byte position 92");
    }
}
