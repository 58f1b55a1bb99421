#pragma once
// Encoding SFF records, and writing SFF files whole or streamed.

#include <cstdint>
#include <string>
#include <vector>

#include "Ombris/Sequence/Files.hpp"
#include "Ombris/Sequence/SFF/Records.hpp"

namespace ombris::sff {

// Bytes are encoded by appending them to a buffer in memory.
using ByteSink = std::vector<std::uint8_t>;

// Appends the common header in the writer's form: version 1, no index (offset and
// length 0), header_length recomputed and padded to a multiple of 8 with zero bytes.
void putCommonHeader(ByteSink& out, const CommonHeader& header);
// Appends the read header, read_header_length recomputed and padded to a multiple of 8.
void putReadHeader(ByteSink& out, const ReadHeader& header);
// Appends a read block for a file of `flowCount` flows; paddings are sized from the length
// fields, never from the byte strings, which are written in full.
void putReadBlock(ByteSink& out, std::int64_t flowCount, const ReadBlock& block);
// Appends a whole file image, consuming the read blocks; num_reads is written as held.
void putSFF(ByteSink& out, SFF sff);

inline void put(ByteSink& out, const CommonHeader& header) {
    putCommonHeader(out, header);
}
inline void put(ByteSink& out, const ReadHeader& header) {
    putReadHeader(out, header);
}
inline void put(ByteSink& out, SFF sff) {
    putSFF(out, std::move(sff));
}

// Creates or truncates `path` and writes the image of `sff` as it is produced.
// File failures are FileErrors; a failure while blocks are produced leaves what was written.
void writeSFF(const std::string& path, SFF sff);

// Writes the header, then each block before pulling the next, counting them; then rewrites
// num_reads at offset 20 with the count. Gives the count (wrapped at 32 bits, widened).
std::int64_t writeSFF_(const std::string& path, SFF sff);

// Writes each block of `blocks` to `out`, pulling the next only after the previous is
// written; gives how many were written, counted in wrapping 32-bit arithmetic.
std::int32_t hPutReadBlocks(OutputFile& out, std::int64_t flowCount, Stream<ReadBlock>& blocks);

// Reads `path` and writes it back through the writer to `path` + ".out".
void convert(const std::string& path);

} // namespace ombris::sff
