#include "Ombris/Sequence/SFF/Recover.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace ombris::sff {
namespace {

std::int16_t signed16(std::uint64_t w) {
    return static_cast<std::int16_t>(w);
}
std::int32_t signed32(std::uint64_t w) {
    return static_cast<std::int32_t>(w);
}

constexpr std::int64_t windowSize = 20;

// Up to the first four bytes of the first read's name, each byte as a character.
std::string expectedNamePrefix(const Bytes& read_name) {
    return std::string(read_name.view().substr(0, 4));
}

// The candidate window: the at most 20 bytes from the candidate position on.
class Window {
public:
    void fill(const Chunks& bytes) {
        bytes.forEachPiece([&](const Bytes& piece) {
            for (std::uint8_t b : piece)
                bytes_[static_cast<std::size_t>(size_++)] = b;
        });
    }
    // Moves the candidate position on by one byte, appending `next` when there is one.
    void advance(const Chunks& next) {
        std::copy(bytes_.begin() + 1, bytes_.begin() + size_, bytes_.begin());
        --size_;
        fill(next);
    }
    // An input over the window's bytes, counting from 0 at the candidate position. It
    // borrows the bytes: use it only while the window is unchanged.
    Input input() const { return Input(Bytes(nullptr, bytes_.data(), size_)); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::int64_t size() const { return size_; }

private:
    std::array<std::uint8_t, windowSize> bytes_{};
    std::int64_t size_ = 0;
};

// The three read-header tests, in order, each decoding only the fields it needs; a field
// that the window does not hold in full is the window input's too-few-bytes error.
bool plausibleReadHeader(std::string_view prefix, const Window& window) {
    Input fields = window.input();
    if (signed16(fields.getWord16()) < 20)
        return false;
    if (signed16(fields.getWord16()) <= 0)
        return false;
    fields.getWord32();
    for (int i = 0; i < 4; ++i)
        fields.getWord16();
    return nameMatchesPrefix(prefix, fields.getBytes(4));
}

} // namespace

SFF recoverSFF(const std::string& path) {
    return getRSFF(Input(InputFile(path))).unRecovered;
}

RSFF getRSFF(Input input) {
    CommonHeader header = getCommonHeader(input);
    std::int32_t remaining = std::max(header.num_reads, 0);
    std::int16_t flow_length = header.flow_length;
    Stream<ReadBlock> blocks(
        [input = std::move(input), remaining, flow_length,
         prefix = std::optional<std::string>()]() mutable -> std::optional<ReadBlock> {
            if (remaining == 0)
                return std::nullopt;
            --remaining;
            if (!prefix) {
                ReadBlock first = getReadBlock(input, flow_length);
                prefix = expectedNamePrefix(first.read_header.read_name);
                return first;
            }
            ReadHeader found = findReadHeader(*prefix, input);
            return getReadData(input, flow_length, std::move(found));
        });
    return RSFF{SFF{std::move(header), std::move(blocks)}};
}

ReadHeader findReadHeader(std::string_view prefix, Input& input) {
    Window window;
    window.fill(input.getUpTo(windowSize));
    while (!plausibleReadHeader(prefix, window))
        window.advance(input.getUpTo(1));

    std::int16_t header_length = signed16(std::uint64_t{window.data()[0]} << 8 | window.data()[1]);
    Chunks rest = input.getUpTo(header_length - windowSize);
    std::vector<std::uint8_t> bytes(window.data(), window.data() + window.size());
    rest.forEachPiece(
        [&](const Bytes& piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); });
    Input headerInput(Bytes::adopt(std::move(bytes)));
    return getReadHeader(headerInput);
}

PartialReadHeader getPartialReadHeader(Input& input) {
    PartialReadHeader h;
    h._pread_header_lenght = signed16(input.getWord16());
    h._pname_length = signed16(input.getWord16());
    h._pnum_bases = signed32(input.getWord32());
    h._pclip_qual_left = signed16(input.getWord16());
    h._pclip_qual_right = signed16(input.getWord16());
    h._clip_adapter_left = signed16(input.getWord16());
    h._pclip_adapter_right = signed16(input.getWord16());
    h._pread_name = input.getBytes(4);
    return h;
}

bool nameMatchesPrefix(std::string_view prefix, const Bytes& name) {
    std::int64_t pairs = std::min(static_cast<std::int64_t>(prefix.size()), name.size());
    for (std::int64_t i = 0; i < pairs; ++i)
        if (static_cast<std::uint8_t>(prefix[static_cast<std::size_t>(i)]) != name[i])
            return false;
    return true;
}

} // namespace ombris::sff
