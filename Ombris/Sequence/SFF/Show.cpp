#include "Ombris/Sequence/SFF/Show.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "Ombris/Sequence/SFF/Input.hpp"
#include "Ombris/Sequence/SFF/Reader.hpp"
#include "Ombris/Sequence/SFF/Writer.hpp"

namespace ombris::sff {
namespace {

// Every field is widened to 64 bits before it is written, so its sign is its stored one.
void appendDecimal(std::string& out, std::int64_t value) {
    out += std::to_string(value);
}

void appendCharacters(std::string& out, const Chunks& chunks) {
    chunks.forEachPiece([&](const Bytes& piece) { out += piece.view(); });
}

void appendByteValues(std::string& out, const Bytes& bytes) {
    for (std::int64_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += ' ';
        appendDecimal(out, bytes[i]);
    }
}

void appendByteValues(std::string& out, const Chunks& chunks) {
    bool first = true;
    chunks.forEachPiece([&](const Bytes& piece) {
        for (std::uint8_t b : piece) {
            if (!first)
                out += ' ';
            first = false;
            appendDecimal(out, b);
        }
    });
}

void appendCommonHeader(std::string& out, const CommonHeader& h) {
    const char* indent = "    ";
    out += "Common Header:\n\n";
    out += indent;
    out += "index_off:\t";
    appendDecimal(out, h.index_offset);
    out += "\tindex_len:\t";
    appendDecimal(out, h.index_length);
    out += '\n';
    out += indent;
    out += "num_reads:\t";
    appendDecimal(out, h.num_reads);
    out += '\n';
    out += indent;
    out += "key_len:\t";
    appendDecimal(out, h.key_length);
    out += "\tflow_len:\t";
    appendDecimal(out, h.flow_length);
    out += '\n';
    out += indent;
    out += "format\t:";
    appendDecimal(out, h.flowgram_fmt);
    out += '\n';
    out += indent;
    out += "flow\t:";
    out += h.flow.view();
    out += '\n';
    out += indent;
    out += "key\t:";
    out += h.key.view();
    out += '\n';
    out += indent;
    out += '\n';
}

void appendReadHeader(std::string& out, const ReadHeader& h) {
    const char* indent = "        ";
    out += "    Read Header:\n";
    out += indent;
    out += "name_len:\t";
    appendDecimal(out, h.name_length);
    out += '\n';
    out += indent;
    out += "num_bases:\t";
    appendDecimal(out, h.num_bases);
    out += '\n';
    out += indent;
    out += "clip_qual:\t";
    appendDecimal(out, h.clip_qual_left);
    out += "...";
    appendDecimal(out, h.clip_qual_right);
    out += '\n';
    out += indent;
    out += "clip_adap:\t";
    appendDecimal(out, h.clip_adapter_left);
    out += "...";
    appendDecimal(out, h.clip_adapter_right);
    out += '\n';
    out += indent;
    out += "read name:\t";
    out += h.read_name.view();
    out += '\n';
    out += indent;
    out += '\n';
}

void appendReadBlock(std::string& out, const ReadBlock& b) {
    // Decoded first: an odd flowgram fails before anything of this block is appended.
    std::vector<std::int16_t> flows = flowgram(b);
    const char* indent = "     ";
    appendReadHeader(out, b.read_header);
    out += indent;
    out += "flowgram:\t[";
    for (std::size_t i = 0; i < flows.size(); ++i) {
        if (i > 0)
            out += ',';
        appendDecimal(out, flows[i]);
    }
    out += "]\n";
    out += indent;
    out += "index:\t";
    appendByteValues(out, b.flow_index);
    out += '\n';
    out += indent;
    out += "bases:\t";
    appendCharacters(out, b.bases);
    out += '\n';
    out += indent;
    out += "quality:\t";
    appendByteValues(out, b.quality);
    out += '\n';
    out += indent;
    out += '\n';
}

void appendSFF(std::string& out, SFF& sff) {
    appendCommonHeader(out, sff.common_header);
    out += "Read Blocks:\n\n";
    while (std::optional<ReadBlock> block = sff.read_blocks.next())
        appendReadBlock(out, *block);
}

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
std::string showList(std::vector<SFF> sffs, std::string rest) {
    return listOf(std::span<SFF>(sffs), std::move(rest), appendSFF);
}

void test(const std::string& path, std::ostream& out) {
    CommonHeader header;
    std::vector<ReadBlock> blocks;
    {
        // Only the header and the first two blocks are decoded; dropping the file's
        // stream closes it before anything is printed.
        SFF file = readSFF(path);
        header = file.common_header;
        while (blocks.size() < 2) {
            std::optional<ReadBlock> block = file.read_blocks.next();
            if (!block)
                break;
            blocks.push_back(std::move(*block));
        }
    }
    header.num_reads = static_cast<std::int32_t>(blocks.size());

    out << showSFF(SFF{header, Stream<ReadBlock>::fromVector(blocks)}) << "\n\n";

    ByteSink image;
    putSFF(image, SFF{header, Stream<ReadBlock>::fromVector(std::move(blocks))});
    SFF decoded = getSFF(Input(Bytes::adopt(std::move(image))));
    out << showSFF(std::move(decoded)) << '\n';
}

} // namespace ombris::sff
