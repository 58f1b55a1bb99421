#include "Ombris/Sequence/SFF/Writer.hpp"

#include "Ombris/Sequence/Int.hpp"
#include "Ombris/Sequence/SFF/Reader.hpp"

namespace ombris::sff {
namespace {

void putBE(ByteSink& out, std::uint64_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void put8(ByteSink& out, std::uint8_t v) {
    out.push_back(v);
}
void put16(ByteSink& out, std::int16_t v) {
    putBE(out, static_cast<std::uint16_t>(v), 2);
}
void put32(ByteSink& out, std::int32_t v) {
    putBE(out, static_cast<std::uint32_t>(v), 4);
}
void put64(ByteSink& out, std::int64_t v) {
    putBE(out, static_cast<std::uint64_t>(v), 8);
}

void putBytes(ByteSink& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
void putChunks(ByteSink& out, const Chunks& chunks) {
    chunks.forEachPiece([&out](const Bytes& piece) { putBytes(out, piece); });
}
void putZeros(ByteSink& out, std::int64_t count) {
    if (count > 0)
        out.insert(out.end(), static_cast<std::size_t>(count), 0);
}

// The zero bytes that bring a length to the next multiple of 8.
std::int64_t paddingTo8(std::int64_t length) {
    std::int64_t r = floorMod(length, 8);
    return r == 0 ? 0 : 8 - r;
}

} // namespace

void putCommonHeader(ByteSink& out, const CommonHeader& h) {
    std::int16_t length = add16(add16(31, h.flow_length), h.key_length);
    std::int64_t padding = paddingTo8(length);
    put32(out, sffMagic);
    put32(out, std::end(sffVersions)[-1]);
    // No index is ever written, so neither its offset nor its length may claim one.
    put64(out, 0);
    put32(out, 0);
    put32(out, h.num_reads);
    put16(out, wrap16(length + padding));
    put16(out, h.key_length);
    put16(out, h.flow_length);
    put8(out, h.flowgram_fmt);
    putBytes(out, h.flow);
    putBytes(out, h.key);
    putZeros(out, padding);
}

void putReadHeader(ByteSink& out, const ReadHeader& h) {
    std::int16_t length = add16(16, h.name_length);
    std::int64_t padding = paddingTo8(length);
    put16(out, wrap16(length + padding));
    put16(out, h.name_length);
    put32(out, h.num_bases);
    put16(out, h.clip_qual_left);
    put16(out, h.clip_qual_right);
    put16(out, h.clip_adapter_left);
    put16(out, h.clip_adapter_right);
    putBytes(out, h.read_name);
    putZeros(out, padding);
}

void putReadBlock(ByteSink& out, std::int64_t flowCount, const ReadBlock& b) {
    putReadHeader(out, b.read_header);
    putBytes(out, b.flow_data);
    putZeros(out, 2 * flowCount - b.flow_data.size());
    putBytes(out, b.flow_index);
    putChunks(out, b.bases);
    putChunks(out, b.quality);
    putZeros(out, paddingTo8(2 * flowCount + 3 * std::int64_t{b.read_header.num_bases}));
}

void putSFF(ByteSink& out, SFF sff) {
    putCommonHeader(out, sff.common_header);
    std::int64_t flowCount = sff.common_header.flow_length;
    while (std::optional<ReadBlock> block = sff.read_blocks.next())
        putReadBlock(out, flowCount, *block);
}

std::int32_t hPutReadBlocks(OutputFile& out, std::int64_t flowCount, Stream<ReadBlock>& blocks) {
    std::int32_t count = 0;
    ByteSink encoded;
    while (std::optional<ReadBlock> block = blocks.next()) {
        encoded.clear();
        putReadBlock(encoded, flowCount, *block);
        out.write(encoded);
        count = wrap32(std::int64_t{count} + 1);
    }
    return count;
}

void writeSFF(const std::string& path, SFF sff) {
    OutputFile out(path);
    ByteSink header;
    putCommonHeader(header, sff.common_header);
    out.write(header);
    hPutReadBlocks(out, sff.common_header.flow_length, sff.read_blocks);
    out.close();
}

std::int64_t writeSFF_(const std::string& path, SFF sff) {
    OutputFile out(path);
    ByteSink bytes;
    putCommonHeader(bytes, sff.common_header);
    out.write(bytes);
    std::int32_t count = hPutReadBlocks(out, sff.common_header.flow_length, sff.read_blocks);
    out.seek(20);
    bytes.clear();
    put32(bytes, count);
    out.write(bytes);
    out.close();
    return count;
}

void convert(const std::string& path) {
    writeSFF(path + ".out", readSFF(path));
}

} // namespace ombris::sff
