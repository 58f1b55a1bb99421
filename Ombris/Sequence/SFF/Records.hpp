#pragma once
// The records of a decoded SFF file, the flowgram decoder and the format's constants.

#include <cstdint>
#include <span>
#include <vector>

#include "Ombris/Sequence/Bytes.hpp"
#include "Ombris/Sequence/Stream.hpp"

namespace ombris::sff {

struct CommonHeader {
    std::int64_t index_offset = 0;
    std::int32_t index_length = 0;
    std::int32_t num_reads = 0;
    std::int16_t key_length = 0;
    std::int16_t flow_length = 0;
    std::uint8_t flowgram_fmt = 0;
    Bytes flow;
    Bytes key;
    friend bool operator==(const CommonHeader&, const CommonHeader&) = default;
};

struct ReadHeader {
    std::int16_t name_length = 0;
    std::int32_t num_bases = 0;
    std::int16_t clip_qual_left = 0;
    std::int16_t clip_qual_right = 0;
    std::int16_t clip_adapter_left = 0;
    std::int16_t clip_adapter_right = 0;
    Bytes read_name;
    friend bool operator==(const ReadHeader&, const ReadHeader&) = default;
};

struct ReadBlock {
    ReadHeader read_header;
    Bytes flow_data;
    Bytes flow_index;
    Chunks bases;
    Chunks quality;
    friend bool operator==(const ReadBlock&, const ReadBlock&) = default;
};

// A whole file: its header and its reads in file order. Move-only: the reads are a
// single-pass stream, which for a file being read owns the input.
struct SFF {
    CommonHeader common_header;
    Stream<ReadBlock> read_blocks;
};

inline constexpr std::int32_t sffMagic = 0x2E736666;
inline constexpr std::int32_t sffVersions[] = {1};

// Pairs of values made into big-endian 16-bit values: (a * 256 + b), wrapped to 16 bits.
// Throws "odd flowgram length?!" for an odd number of values, before giving any.
std::vector<std::int16_t> dec(std::span<const std::int16_t> values);

// The read's flow values: `dec` of the bytes of `flow_data`.
std::vector<std::int16_t> flowgram(const ReadBlock& block);

} // namespace ombris::sff
