/*
 * Holds the byte-level work behind the record templates: finding labels, extending headers,
 * checked access, text conversion and reversal. The functions take byte strings and build new
 * results, leaving their input as it was. Missing words, scores or positions end in fatal().
 */
#include "Ombris/Sequence/SeqData/Record.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace ombris::seq {

namespace {

// The pieces of `bytes` in reverse order, each reversed and passed through `map`.
template <class Map> Chunks reversePieces(const Chunks& bytes, Map map) {
    // Reversing both the piece order and each piece reverses the whole without flattening it:
    // "AC", "GT" becomes "TG", "CA".
    Chunks out;
    for (std::int64_t i = bytes.pieceCount() - 1; i >= 0; --i) {
        const Bytes& piece = bytes.piece(i);
        std::vector<std::uint8_t> flipped(static_cast<std::size_t>(piece.size()));
        for (std::int64_t j = 0; j < piece.size(); ++j)
            flipped[static_cast<std::size_t>(piece.size() - 1 - j)] = map(piece[j]);
        out.append(Bytes::adopt(std::move(flipped)));
    }
    return out;
}

} // namespace

bool isSpace(std::uint8_t byte) {
    return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20 || byte == 0xA0;
}

namespace detail {

void noQualities() {
    fatal("Attempting to use 'seqqual' on sequence without associated quality data");
}

Chunks labelOf(const Chunks& header) {
    std::int64_t position = 0;
    std::int64_t start = -1;
    std::int64_t end = -1;
    // Positions count across pieces, so a word may span several. The break leaves only the inner
    // loop; the test on end stops the outer one. For " sq1 x", start is 1 and end is 4, giving a
    // slice of 3 bytes.
    for (std::int64_t i = 0; i < header.pieceCount() && end < 0; ++i) {
        for (std::uint8_t byte : header.piece(i)) {
            if (start < 0 && !isSpace(byte)) {
                start = position;
            } else if (start >= 0 && isSpace(byte)) {
                end = position;
                break;
            }
            ++position;
        }
    }
    if (start < 0)
        fatal(noWordMessage);
    // No blank followed the word, so it runs to the end of the header.
    if (end < 0)
        end = header.length();
    return header.slice(start, end - start);
}

Chunks appendText(const Chunks& header, std::string_view text) {
    // Works on a copy, because append changes the object it is called on.
    Chunks out = header;
    out.append(Bytes::fromString(" "));
    out.append(Bytes::fromString(text));
    return out;
}

Chunks defrag(const Chunks& bytes) {
    return Chunks(bytes.flatten());
}

Chunks reversed(const Chunks& bytes) {
    return reversePieces(bytes, [](std::uint8_t b) { return b; });
}

std::uint8_t checkedAt(const Chunks& bytes, std::int64_t i) {
    if (i < 0)
        fatal("Sequence position " + std::to_string(i) + " is negative");
    if (i >= bytes.length())
        fatal("Sequence position " + std::to_string(i) + " is too large for length " +
              std::to_string(bytes.length()));
    return bytes.at(i);
}

} // namespace detail

std::uint8_t Score::value() const {
    if (!value_)
        fatal("seqmap: tried to access qual data, but none available");
    return *value_;
}

Chunks fromStr(std::string_view text) {
    return Chunks::fromString(text);
}

Chunks fromStr(std::u32string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    // Codes above 0xFF lose their high bits without an error: U+0141 becomes 0x41, the letter A.
    for (char32_t c : text)
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    return Chunks(Bytes::adopt(std::move(bytes)));
}

std::string toStr(const Chunks& bytes) {
    return bytes.str();
}

char complement(char c) {
    switch (c) {
    case 'A':
        return 'T';
    case 'C':
        return 'G';
    case 'G':
        return 'C';
    case 'T':
        return 'A';
    case 'a':
        return 't';
    case 'c':
        return 'g';
    case 'g':
        return 'c';
    case 't':
        return 'a';
    // Letters such as N and U come back as they are.
    default:
        return c;
    }
}

Chunks revcompl_(const Chunks& residues) {
    // Complementing works byte by byte, so it can be done while reversing: "AACG" gives "CGTT".
    return reversePieces(residues, [](std::uint8_t b) {
        return static_cast<std::uint8_t>(complement(static_cast<char>(b)));
    });
}

} // namespace ombris::seq
