#include "Ombris/Sequence/SFF/Writer.hpp"

#include <algorithm>

#include "Ombris/Sequence/Int.hpp"
#include "Ombris/Sequence/SFF/Reader.hpp"

namespace ombris::sff {
namespace {

// Where encoded bytes go. The one layout below is written for both: appending to a buffer in
// memory, and (for streamed blocks) straight into the output file's buffer, which spares each
// block a copy through a buffer of its own.
struct MemorySink {
    ByteSink& out;
    void bytes(std::span<const std::uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }
    void zeros(std::int64_t count) {
        if (count > 0)
            out.insert(out.end(), static_cast<std::size_t>(count), 0);
    }
};

struct FileSink {
    OutputFile& out;
    void bytes(std::span<const std::uint8_t> b) { out.write(b); }
    void zeros(std::int64_t count) {
        static constexpr std::uint8_t none[64] = {};
        for (; count > 0; count -= std::int64_t{sizeof none})
            out.write({none, static_cast<std::size_t>(std::min<std::int64_t>(count, sizeof none))});
    }
};

template <class Sink> void putBE(Sink& out, std::uint64_t value, int width) {
    std::uint8_t bytes[8];
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> 8 * (width - 1 - i));
    out.bytes({bytes, static_cast<std::size_t>(width)});
}
template <class Sink> void put8(Sink& out, std::uint8_t v) {
    putBE(out, v, 1);
}
template <class Sink> void put16(Sink& out, std::int16_t v) {
    putBE(out, static_cast<std::uint16_t>(v), 2);
}
template <class Sink> void put32(Sink& out, std::int32_t v) {
    putBE(out, static_cast<std::uint32_t>(v), 4);
}
template <class Sink> void put64(Sink& out, std::int64_t v) {
    putBE(out, static_cast<std::uint64_t>(v), 8);
}

template <class Sink> void putBytes(Sink& out, const Bytes& bytes) {
    out.bytes(bytes.span());
}
template <class Sink> void putChunks(Sink& out, const Chunks& chunks) {
    chunks.forEachPiece([&out](const Bytes& piece) { putBytes(out, piece); });
}

// The zero bytes that bring a length to the next multiple of 8.
std::int64_t paddingTo8(std::int64_t length) {
    std::int64_t r = floorMod(length, 8);
    return r == 0 ? 0 : 8 - r;
}

template <class Sink> void encodeCommonHeader(Sink& out, const CommonHeader& h) {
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
    out.zeros(padding);
}

// Appends the bytes that a sink takes in one piece: the fixed fields of a read header.
struct FieldSink {
    std::uint8_t bytes_[16];
    std::size_t size = 0;
    void bytes(std::span<const std::uint8_t> b) {
        std::copy(b.begin(), b.end(), bytes_ + size);
        size += b.size();
    }
    std::span<const std::uint8_t> span() const { return {bytes_, size}; }
};

template <class Sink> void encodeReadHeader(Sink& out, const ReadHeader& h) {
    std::int16_t length = add16(16, h.name_length);
    std::int64_t padding = paddingTo8(length);
    // The 16 fixed bytes are gathered first and handed over at once: a block is written
    // field by field, and this header is the part with the most fields.
    FieldSink fixed;
    put16(fixed, wrap16(length + padding));
    put16(fixed, h.name_length);
    put32(fixed, h.num_bases);
    put16(fixed, h.clip_qual_left);
    put16(fixed, h.clip_qual_right);
    put16(fixed, h.clip_adapter_left);
    put16(fixed, h.clip_adapter_right);
    out.bytes(fixed.span());
    putBytes(out, h.read_name);
    out.zeros(padding);
}

template <class Sink> void encodeReadBlock(Sink& out, std::int64_t flowCount, const ReadBlock& b) {
    encodeReadHeader(out, b.read_header);
    putBytes(out, b.flow_data);
    out.zeros(2 * flowCount - b.flow_data.size());
    putBytes(out, b.flow_index);
    putChunks(out, b.bases);
    putChunks(out, b.quality);
    out.zeros(paddingTo8(2 * flowCount + 3 * std::int64_t{b.read_header.num_bases}));
}

} // namespace

void putCommonHeader(ByteSink& out, const CommonHeader& h) {
    MemorySink sink{out};
    encodeCommonHeader(sink, h);
}

void putReadHeader(ByteSink& out, const ReadHeader& h) {
    MemorySink sink{out};
    encodeReadHeader(sink, h);
}

void putReadBlock(ByteSink& out, std::int64_t flowCount, const ReadBlock& b) {
    MemorySink sink{out};
    encodeReadBlock(sink, flowCount, b);
}

void putSFF(ByteSink& out, SFF sff) {
    putCommonHeader(out, sff.common_header);
    std::int64_t flowCount = sff.common_header.flow_length;
    while (std::optional<ReadBlock> block = sff.read_blocks.next())
        putReadBlock(out, flowCount, *block);
}

std::int32_t hPutReadBlocks(OutputFile& out, std::int64_t flowCount, Stream<ReadBlock>& blocks) {
    std::int32_t count = 0;
    FileSink sink{out};
    while (std::optional<ReadBlock> block = blocks.next()) {
        encodeReadBlock(sink, flowCount, *block);
        count = wrap32(std::int64_t{count} + 1);
    }
    return count;
}

void writeSFF(const std::string& path, SFF sff) {
    OutputFile out(path);
    FileSink sink{out};
    encodeCommonHeader(sink, sff.common_header);
    hPutReadBlocks(out, sff.common_header.flow_length, sff.read_blocks);
    out.close();
}

std::int64_t writeSFF_(const std::string& path, SFF sff) {
    OutputFile out(path);
    FileSink sink{out};
    encodeCommonHeader(sink, sff.common_header);
    std::int32_t count = hPutReadBlocks(out, sff.common_header.flow_length, sff.read_blocks);
    out.seek(20);
    put32(sink, count);
    out.close();
    return count;
}

void convert(const std::string& path) {
    writeSFF(path + ".out", readSFF(path));
}

} // namespace ombris::sff
