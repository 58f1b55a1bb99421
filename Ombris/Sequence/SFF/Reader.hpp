#pragma once
// Decoding SFF files: the common header, read headers and read blocks, in file order.

#include <string>

#include "Ombris/Sequence/SFF/Input.hpp"
#include "Ombris/Sequence/SFF/Records.hpp"

namespace ombris::sff {

// Opens the file and decodes and tests its common header before returning; the read
// blocks are decoded one per pull while the file is read in pieces. The stream owns the
// file (and its claim in the open-file table) until it reaches its end or is dropped.
SFF readSFF(const std::string& path);

// The header of `input`, then `num_reads` blocks (none when negative) decoded on demand.
SFF getSFF(Input input);

// Tests the magic number, then the version; leaves the header's padding pending.
CommonHeader getCommonHeader(Input& input);
// Leaves the read header's padding pending.
ReadHeader getReadHeader(Input& input);
// The header and data section of one read; leaves the data section's padding pending.
ReadBlock getReadBlock(Input& input, std::int16_t flow_length);
// Steps after the read header: the four data fields of a read whose header is known.
ReadBlock getReadData(Input& input, std::int16_t flow_length, ReadHeader header);

// The `get` of the serialisation interface.
template <class T> T get(Input& input);
template <> inline CommonHeader get<CommonHeader>(Input& input) {
    return getCommonHeader(input);
}
template <> inline ReadHeader get<ReadHeader>(Input& input) {
    return getReadHeader(input);
}
template <> inline SFF get<SFF>(Input& input) {
    return getSFF(std::move(input));
}

} // namespace ombris::sff
