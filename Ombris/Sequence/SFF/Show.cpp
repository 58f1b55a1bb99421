/*
 * Builds the text dumps by appending to one growing string. The append functions hold the layouts
 * and nest: a file's dump calls the one for the common header and then, for each block pulled from
 * the stream, the one for a read block, which calls the one for its read header. The public
 * functions start them on an empty string, and listOf takes them as callbacks. Dumping a file
 * drains its stream, so test builds a fresh stream from stored blocks for each dump it needs.
 */
#include "Ombris/Sequence/SFF/Show.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Ombris/Sequence/SFF/Input.hpp"
#include "Ombris/Sequence/SFF/Reader.hpp"
#include "Ombris/Sequence/SFF/Writer.hpp"

namespace ombris::sff {
namespace {

// Every field is widened to 64 bits before it is written, so its sign is its stored one.
std::string decimal(std::int64_t value) {
    return std::to_string(value);
}

// The bytes in decimal, separated by single blanks.
template <class ByteString> std::string byteValues(const ByteString& bytes) {
    std::string out;
    auto add = [&out](const Bytes& piece) {
        for (std::uint8_t b : piece) {
            // The test is on the whole output, not on the piece, so a blank also falls between
            // pieces: 1 2 and 3 in two pieces give "1 2 3". Empty input gives an empty string.
            if (!out.empty())
                out += ' ';
            out += decimal(b);
        }
    };
    // Bytes is one contiguous run, while Chunks is walked piece by piece with the same lambda.
    if constexpr (std::is_same_v<ByteString, Bytes>)
        add(bytes);
    else
        bytes.forEachPiece(add);
    return out;
}

// One line of a layout: the indent, then the text, then a line feed.
void line(std::string& out, std::string_view indent, std::string_view text) {
    out += indent;
    out += text;
    out += '\n';
}

void appendCommonHeader(std::string& out, const CommonHeader& h) {
    constexpr std::string_view indent = "    ";
    out += "Common Header:\n\n";
    line(out, indent,
         "index_off:\t" + decimal(h.index_offset) + "\tindex_len:\t" + decimal(h.index_length));
    line(out, indent, "num_reads:\t" + decimal(h.num_reads));
    line(out, indent,
         "key_len:\t" + decimal(h.key_length) + "\tflow_len:\t" + decimal(h.flow_length));
    // flowgram_fmt is an 8-bit type; going through decimal prints it as a number and not as a
    // character. From this line on the tab stands before the colon, unlike in the lines above.
    line(out, indent, "format\t:" + decimal(h.flowgram_fmt));
    line(out, indent, "flow\t:" + h.flow.str());
    line(out, indent, "key\t:" + h.key.str());
    line(out, indent, "");
}

void appendReadHeader(std::string& out, const ReadHeader& h) {
    constexpr std::string_view indent = "        ";
    out += "    Read Header:\n";
    line(out, indent, "name_len:\t" + decimal(h.name_length));
    line(out, indent, "num_bases:\t" + decimal(h.num_bases));
    // Clip values of 5 and 260 come out as "5...260", in stored form with no adjustment.
    line(out, indent,
         "clip_qual:\t" + decimal(h.clip_qual_left) + "..." + decimal(h.clip_qual_right));
    line(out, indent,
         "clip_adap:\t" + decimal(h.clip_adapter_left) + "..." + decimal(h.clip_adapter_right));
    line(out, indent, "read name:\t" + h.read_name.str());
    line(out, indent, "");
}

void appendReadBlock(std::string& out, const ReadBlock& b) {
    // Decoded first: an odd flowgram fails before anything of this block is appended.
    std::vector<std::int16_t> flows = flowgram(b);
    // Values 100, 0 and -2 give "[100,0,-2]", and a block without flows gives "[]".
    std::string flowList = "[";
    for (std::size_t i = 0; i < flows.size(); ++i)
        flowList += (i > 0 ? "," : "") + decimal(flows[i]);
    flowList += "]";
    constexpr std::string_view indent = "     ";
    appendReadHeader(out, b.read_header);
    line(out, indent, "flowgram:\t" + flowList);
    line(out, indent, "index:\t" + byteValues(b.flow_index));
    line(out, indent, "bases:\t" + b.bases.str());
    line(out, indent, "quality:\t" + byteValues(b.quality));
    line(out, indent, "");
}

// Takes the file by non-const reference because pulling blocks changes the stream; a second call
// on the same value would find the blocks already consumed. Blocks are decoded and appended one at
// a time, so an error in a later block leaves the earlier ones in out.
void appendSFF(std::string& out, SFF& sff) {
    appendCommonHeader(out, sff.common_header);
    out += "Read Blocks:\n\n";
    while (std::optional<ReadBlock> block = sff.read_blocks.next())
        appendReadBlock(out, *block);
}

// T is const for the plain records but not for SFF, whose append function must pull from the
// stream. An empty span gives "[]" followed by rest.
template <class T, class Append>
std::string listOf(std::span<T> values, std::string rest, Append append) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        append(out, values[i]);
    }
    out += ']';
    out += rest;
    return out;
}

} // namespace

std::string showCommonHeader(const CommonHeader& header) {
    std::string out;
    appendCommonHeader(out, header);
    return out;
}

std::string showReadHeader(const ReadHeader& header) {
    std::string out;
    appendReadHeader(out, header);
    return out;
}

std::string showReadBlock(const ReadBlock& block) {
    std::string out;
    appendReadBlock(out, block);
    return out;
}

// SFF is move-only, so a caller with a named value has to move it in and gives up its stream.
std::string showSFF(SFF sff) {
    std::string out;
    appendSFF(out, sff);
    return out;
}

std::string show(const CommonHeader& header) {
    return showCommonHeader(header);
}
std::string show(const ReadHeader& header) {
    return showReadHeader(header);
}
std::string show(const ReadBlock& block) {
    return showReadBlock(block);
}
std::string show(SFF sff) {
    return showSFF(std::move(sff));
}

std::string showsPrec(int, const CommonHeader& header, std::string rest) {
    return showCommonHeader(header) + rest;
}
std::string showsPrec(int, const ReadHeader& header, std::string rest) {
    return showReadHeader(header) + rest;
}
std::string showsPrec(int, const ReadBlock& block, std::string rest) {
    return showReadBlock(block) + rest;
}
std::string showsPrec(int, SFF sff, std::string rest) {
    return showSFF(std::move(sff)) + rest;
}

std::string showList(std::span<const CommonHeader> headers, std::string rest) {
    return listOf(headers, std::move(rest), appendCommonHeader);
}
std::string showList(std::span<const ReadHeader> headers, std::string rest) {
    return listOf(headers, std::move(rest), appendReadHeader);
}
std::string showList(std::span<const ReadBlock> blocks, std::string rest) {
    return listOf(blocks, std::move(rest), appendReadBlock);
}
// The vector is taken by value so that this call owns the streams it drains; the span only borrows
// it for the length of the call.
std::string showList(std::vector<SFF> sffs, std::string rest) {
    return listOf(std::span<SFF>(sffs), std::move(rest), appendSFF);
}

void test(const std::string& path, std::ostream& out) {
    // Declared outside the inner scope so that the header and blocks outlive the stream they came
    // from.
    CommonHeader header;
    std::vector<ReadBlock> blocks;
    {
        // Only the header and the first two blocks are decoded; dropping the file's
        // stream closes it before anything is printed.
        SFF file = readSFF(path);
        header = file.common_header;
        while (blocks.size() < 2) {
            // An empty result is the end of the stream, so a file with one read leaves one block.
            std::optional<ReadBlock> block = file.read_blocks.next();
            if (!block)
                break;
            blocks.push_back(std::move(*block));
        }
    }
    // getSFF decodes as many blocks as num_reads says. With a file's count of 5000 kept over two
    // stored blocks, decoding the image would go on to look for a third.
    header.num_reads = static_cast<std::int32_t>(blocks.size());

    // The blocks are needed again for the encoding below, so they are passed here without a move.
    // The dump is complete as a string before any of it is written.
    out << showSFF(SFF{header, Stream<ReadBlock>::fromVector(blocks)}) << "\n\n";

    ByteSink image;
    putSFF(image, SFF{header, Stream<ReadBlock>::fromVector(std::move(blocks))});
    // This decodes the header alone. The blocks are decoded while showSFF pulls them, so an error
    // in one of them would surface after the first dump has been written.
    SFF decoded = getSFF(Input(Bytes::adopt(std::move(image))));
    out << showSFF(std::move(decoded)) << '\n';
}

} // namespace ombris::sff
