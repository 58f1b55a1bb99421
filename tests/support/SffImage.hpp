#pragma once
// A small builder of SFF byte images for tests, independent of the writer under test.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Ombris/Sequence/Bytes.hpp"

namespace testsupport {

struct Image {
    std::vector<std::uint8_t> bytes;

    Image& be(std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    Image& u8(std::uint64_t v) { return be(v, 1); }
    Image& u16(std::uint64_t v) { return be(v, 2); }
    Image& u32(std::uint64_t v) { return be(v, 4); }
    Image& u64(std::uint64_t v) { return be(v, 8); }
    Image& raw(std::string_view s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Image& raw(const std::vector<std::uint8_t>& v) {
        bytes.insert(bytes.end(), v.begin(), v.end());
        return *this;
    }
    Image& zeros(std::size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    Image& append(const Image& other) { return raw(other.bytes); }
    std::size_t size() const { return bytes.size(); }
    ombris::Bytes toBytes() const { return ombris::Bytes::copyOf(bytes); }
    std::string str() const { return std::string(bytes.begin(), bytes.end()); }
};

// A common header with the given fields; `header_length` 0 means the padded length.
inline Image commonHeader(std::uint32_t num_reads, std::string_view flow, std::string_view key,
                          std::uint16_t header_length = 0, std::uint64_t index_offset = 0,
                          std::uint32_t index_length = 0, std::uint8_t flowgram_fmt = 1) {
    std::size_t fixed = 31 + flow.size() + key.size();
    std::size_t padded = (fixed + 7) / 8 * 8;
    Image h;
    h.u32(0x2E736666).u32(1).u64(index_offset).u32(index_length).u32(num_reads);
    h.u16(header_length ? header_length : padded);
    h.u16(key.size()).u16(flow.size()).u8(flowgram_fmt).raw(flow).raw(key);
    if (!header_length)
        h.zeros(padded - fixed);
    return h;
}

struct ReadSpec {
    std::string name;
    std::string bases;
    std::vector<std::uint16_t> flows;     // flow values, one per flow
    std::vector<std::uint8_t> flow_index; // defaults to 1 per base
    std::vector<std::uint8_t> quality;    // defaults to 30 per base
    std::int16_t clip_qual_left = 1, clip_qual_right = 0, clip_adapter_left = 0,
                 clip_adapter_right = 0;
};

// One read block laid out with padded header and data section.
inline Image readBlock(const ReadSpec& r) {
    std::size_t fixed = 16 + r.name.size();
    std::size_t padded = (fixed + 7) / 8 * 8;
    Image b;
    b.u16(padded).u16(r.name.size()).u32(r.bases.size());
    b.u16(static_cast<std::uint16_t>(r.clip_qual_left));
    b.u16(static_cast<std::uint16_t>(
        r.clip_qual_right ? r.clip_qual_right : static_cast<std::int16_t>(r.bases.size())));
    b.u16(static_cast<std::uint16_t>(r.clip_adapter_left));
    b.u16(static_cast<std::uint16_t>(r.clip_adapter_right));
    b.raw(r.name).zeros(padded - fixed);
    for (std::uint16_t f : r.flows)
        b.u16(f);
    std::vector<std::uint8_t> index = r.flow_index;
    index.resize(r.bases.size(), 1);
    std::vector<std::uint8_t> quality = r.quality;
    quality.resize(r.bases.size(), 30);
    b.raw(index).raw(r.bases).raw(quality);
    std::size_t data = 2 * r.flows.size() + 3 * r.bases.size();
    b.zeros((8 - data % 8) % 8);
    return b;
}

// Reads a whole file into a string (for fixtures and outputs).
std::string readFile(const std::string& path);
// Writes bytes to a file, replacing it.
void writeFile(const std::string& path, std::string_view bytes);

// A fresh temporary directory, removed with everything in it when the value goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

} // namespace testsupport
