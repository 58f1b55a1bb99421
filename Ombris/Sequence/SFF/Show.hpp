#pragma once
// Text dumps of the SFF records, and the self-test that prints a file's start before and
// after a round trip through the writer and the reader.

#include <iostream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "Ombris/Sequence/SFF/Records.hpp"

namespace ombris::sff {

// "Common Header:\n\n" and seven lines of four-blank indent, the last one the indent alone.
std::string showCommonHeader(const CommonHeader& header);
// "    Read Header:\n" and six lines of eight-blank indent, the last one the indent alone.
std::string showReadHeader(const ReadHeader& header);
// The read header's text and five lines of five-blank indent (flow list, flow index,
// bases, qualities, the indent alone). Throws "odd flowgram length?!" for odd flow_data.
std::string showReadBlock(const ReadBlock& block);
// The common header's text, "Read Blocks:\n\n", then each block's text in file order.
// Consumes the read blocks; throws what pulling them throws.
std::string showSFF(SFF sff);

// The text-form interface. `show` gives the record's text; `showsPrec` gives it followed by
// `rest` (the precedence is ignored: never parenthesised); `showList` gives "[", the texts
// separated by ",", "]", then `rest`.
std::string show(const CommonHeader& header);
std::string show(const ReadHeader& header);
std::string show(const ReadBlock& block);
// Consumes the read blocks.
std::string show(SFF sff);

std::string showsPrec(int precedence, const CommonHeader& header, std::string rest);
std::string showsPrec(int precedence, const ReadHeader& header, std::string rest);
std::string showsPrec(int precedence, const ReadBlock& block, std::string rest);
// Consumes the read blocks.
std::string showsPrec(int precedence, SFF sff, std::string rest);

std::string showList(std::span<const CommonHeader> headers, std::string rest);
std::string showList(std::span<const ReadHeader> headers, std::string rest);
std::string showList(std::span<const ReadBlock> blocks, std::string rest);
// Consumes the read blocks of every value.
std::string showList(std::vector<SFF> sffs, std::string rest);

// Reads the common header and the first two read blocks (fewer when the file has fewer)
// of the SFF file at `path`, then writes to `out` the dump of that two-read copy (num_reads
// set to its block count), "\n\n", the dump of the copy encoded and decoded again in
// memory, and "\n". Throws the reader's FatalError, before writing anything, when the
// file cannot be opened or its header or one of those blocks is rejected or cut short.
void test(const std::string& path, std::ostream& out = std::cout);

} // namespace ombris::sff
