#pragma once
// The error-tolerant reader: after the first read block, each further read header is
// searched for byte by byte, so stray bytes between read blocks are passed over.

#include <cstdint>
#include <string>
#include <string_view>

#include "Ombris/Sequence/Bytes.hpp"
#include "Ombris/Sequence/Fatal.hpp"
#include "Ombris/Sequence/SFF/Input.hpp"
#include "Ombris/Sequence/SFF/Reader.hpp"
#include "Ombris/Sequence/SFF/Records.hpp"

namespace ombris::sff {

// A file as decoded by the error-tolerant reader.
struct RSFF {
    SFF unRecovered;
};

// The first 20 bytes of a read header, decoded.
struct PartialReadHeader {
    std::int16_t _pread_header_lenght = 0;
    std::int16_t _pname_length = 0;
    std::int32_t _pnum_bases = 0;
    std::int16_t _pclip_qual_left = 0;
    std::int16_t _pclip_qual_right = 0;
    std::int16_t _clip_adapter_left = 0;
    std::int16_t _pclip_adapter_right = 0;
    Bytes _pread_name; // 4 bytes
    friend bool operator==(const PartialReadHeader&, const PartialReadHeader&) = default;
};

// Opens the file as readSFF does and gives getRSFF's file; throws as readSFF does for the
// open and the common header. Each read block is located and decoded when pulled.
SFF recoverSFF(const std::string& path);

// Decodes and tests the common header, then gives blocks on demand: block 1 as the plain
// reader reads it, each further block at the next read header that findReadHeader finds.
RSFF getRSFF(Input input);

// Searches from the input's current position for the first 20 bytes that pass the
// read-header tests and decodes that read header; the input is left right after it, with
// no skip pending. Throws "too few bytes..." when the search runs out of input or the
// accepted header's name does not lie within its length.
ReadHeader findReadHeader(std::string_view prefix, Input& input);

// Reads the 20 bytes of a read header's fixed part and the first four name bytes; throws
// "too few bytes..." when the input holds fewer.
PartialReadHeader getPartialReadHeader(Input& input);

// Whether the prefix and the name agree on every pair of bytes up to the shorter one.
bool nameMatchesPrefix(std::string_view prefix, const Bytes& name);

// These records cannot be written: always throws "You should not serialize an RSFF".
template <class Sink> [[noreturn]] void put(Sink&, const RSFF&) {
    fatal("You should not serialize an RSFF");
}
// Always throws "You should not serialize a PartialReadHeader".
template <class Sink> [[noreturn]] void put(Sink&, const PartialReadHeader&) {
    fatal("You should not serialize a PartialReadHeader");
}

template <> inline RSFF get<RSFF>(Input& input) {
    return getRSFF(std::move(input));
}
template <> inline PartialReadHeader get<PartialReadHeader>(Input& input) {
    return getPartialReadHeader(input);
}

} // namespace ombris::sff
