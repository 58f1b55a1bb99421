/*
 * Decodes SFF fields strictly in file order, so the order of the input calls is the file layout
 * and must not change. getSFF decodes the common header at once and moves the input into a stream,
 * whose pulls run getReadBlock: first the read header, then the data section sized by its
 * num_bases and the file's flow_length. Padding is left as a pending skip, which the next request
 * carries out, so missing padding after the last block goes unnoticed.
 */
#include "Ombris/Sequence/SFF/Reader.hpp"

#include <algorithm>
#include <cstdio>

#include "Ombris/Sequence/Fatal.hpp"
#include "Ombris/Sequence/Int.hpp"

namespace ombris::sff {
namespace {

// Keeps the bits and reads them as two's complement: 0xFFFF becomes -1.
std::int16_t signed16(std::uint16_t w) {
    return static_cast<std::int16_t>(w);
}
std::int32_t signed32(std::uint32_t w) {
    return static_cast<std::int32_t>(w);
}

std::string magicMessage(std::int32_t got) {
    char text[96];
    std::snprintf(text, sizeof text, "Incorrect magic number - got %8x, expected %8x",
                  static_cast<unsigned>(got), static_cast<unsigned>(sffMagic));
    return text;
}

std::string versionMessage(std::int32_t got) {
    std::string supported;
    for (std::int32_t v : sffVersions)
        supported += (supported.empty() ? "" : " ") + std::to_string(v);
    return "Unexpected version - got " + std::to_string(got) + ", supported are: " + supported;
}

} // namespace

SFF readSFF(const std::string& path) {
    return getSFF(Input(InputFile(path)));
}

SFF getSFF(Input input) {
    CommonHeader header = getCommonHeader(input);
    std::int32_t remaining = std::max(header.num_reads, 0);
    // Copied out here because header is moved into the result before the closure is built.
    std::int16_t flow_length = header.flow_length;
    return SFF{std::move(header),
               Stream<ReadBlock>([input = std::move(input), remaining,
                                  flow_length]() mutable -> std::optional<ReadBlock> {
                   if (remaining == 0)
                       return std::nullopt;
                   // The count falls before decoding, so a block that throws still uses up its
                   // turn.
                   --remaining;
                   return getReadBlock(input, flow_length);
               })};
}

CommonHeader getCommonHeader(Input& input) {
    std::int32_t magic = signed32(input.getWord32());
    // Tested before the version is read, so a four-byte input with a wrong magic number gets this
    // message and not the one for too few bytes.
    if (magic != sffMagic)
        fatal(magicMessage(magic));
    std::int32_t version = signed32(input.getWord32());
    if (std::find(std::begin(sffVersions), std::end(sffVersions), version) == std::end(sffVersions))
        fatal(versionMessage(version));
    CommonHeader h;
    h.index_offset = static_cast<std::int64_t>(input.getWord64());
    h.index_length = signed32(input.getWord32());
    h.num_reads = signed32(input.getWord32());
    std::int16_t header_length = signed16(input.getWord16());
    h.key_length = signed16(input.getWord16());
    h.flow_length = signed16(input.getWord16());
    h.flowgram_fmt = input.getWord8();
    h.flow = input.getBytes(h.flow_length);
    h.key = input.getBytes(h.key_length);
    // The fields before flow take 31 bytes. With 400 flows and a key of 4 the sum is 435, so a
    // header_length of 440 leaves 5 bytes to skip. A difference of 0 or less passes over nothing.
    std::int16_t fixed = add16(add16(31, h.flow_length), h.key_length);
    input.skip(sub16(header_length, fixed));
    return h;
}

ReadHeader getReadHeader(Input& input) {
    std::int16_t read_header_length = signed16(input.getWord16());
    ReadHeader h;
    h.name_length = signed16(input.getWord16());
    h.num_bases = signed32(input.getWord32());
    h.clip_qual_left = signed16(input.getWord16());
    h.clip_qual_right = signed16(input.getWord16());
    h.clip_adapter_left = signed16(input.getWord16());
    h.clip_adapter_right = signed16(input.getWord16());
    h.read_name = input.getBytes(h.name_length);
    // The fields before the name take 16 bytes: a name of 14 makes 30, and a header length of 32
    // leaves 2 to skip.
    input.skip(sub16(read_header_length, add16(16, h.name_length)));
    return h;
}

ReadBlock getReadData(Input& input, std::int16_t flow_length, ReadHeader header) {
    std::int64_t flows = std::int64_t{flow_length};
    std::int64_t bases = std::int64_t{header.num_bases};
    ReadBlock b;
    b.flow_data = input.getBytes(2 * flows);
    b.flow_index = input.getBytes(bases);
    b.bases = input.getChunks(bases);
    b.quality = input.getChunks(bases);
    b.read_header = std::move(header);
    // The data section is padded to a multiple of 8. 400 flows and 265 bases take 800 + 795 = 1595
    // bytes, so r is 3 and 5 bytes are skipped. The 64-bit operands keep the sum from overflowing.
    std::int64_t r = floorMod(2 * flows + 3 * bases, 8);
    if (r != 0)
        input.skip(8 - r);
    return b;
}

ReadBlock getReadBlock(Input& input, std::int16_t flow_length) {
    ReadHeader header = getReadHeader(input);
    return getReadData(input, flow_length, std::move(header));
}

} // namespace ombris::sff
