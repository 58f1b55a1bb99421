#pragma once
// Generic sequence records: a header line, residues and optional quality scores,
// tagged by what the residues are.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Ombris/Sequence/Bytes.hpp"
#include "Ombris/Sequence/Fatal.hpp"
#include "Ombris/Sequence/Stream.hpp"

namespace ombris::seq {

// Kind tags: nucleotides, amino acids, or not stated.
struct Nuc {};
struct Unknown {};

// The amino-acid codes; equal when they are the same code.
// clang-format off
enum class Amino : std::uint8_t {
    Ala, Arg, Asn, Asp, Cys, Gln, Glu, Gly, His, Ile, Leu, Lys, Met,
    Phe, Pro, Ser, Thr, Tyr, Trp, Val, STP, Asx, Glx, Xle, Xaa
};
// clang-format on

// One sequence: `header` (its first word is the label), `data` (one character per
// residue) and, when present, `qual` (one score per residue). Never changed once made.
template <class Kind> struct Seq {
    Chunks header;
    Chunks data;
    std::optional<Chunks> qual{};

    // Equal when header, data and qual hold the same bytes, whatever their chunking.
    friend bool operator==(const Seq&, const Seq&) = default;
};

namespace detail {
[[noreturn]] void noQualities();
Chunks labelOf(const Chunks& header);
Chunks appendText(const Chunks& header, std::string_view text);
Chunks defrag(const Chunks& bytes);
Chunks reversed(const Chunks& bytes);
std::uint8_t checkedAt(const Chunks& bytes, std::int64_t i);
} // namespace detail

// True for the seven white-space bytes: 0x09 to 0x0D, 0x20 and 0xA0.
bool isSpace(std::uint8_t byte);

// The header of the record.
template <class K> const Chunks& seqheader(const Seq<K>& s) {
    return s.header;
}
// The residues of the record.
template <class K> const Chunks& seqdata(const Seq<K>& s) {
    return s.data;
}
// The quality scores; throws FatalError when the record has none.
template <class K> const Chunks& seqqual(const Seq<K>& s) {
    if (!s.qual)
        detail::noQualities();
    return *s.qual;
}
// True when the record carries qualities (also when they are empty).
template <class K> bool hasqual(const Seq<K>& s) {
    return s.qual.has_value();
}
// The number of residues.
template <class K> std::int64_t seqlength(const Seq<K>& s) {
    return s.data.length();
}
// The first word of the header (shares its bytes); throws FatalError when it has none.
template <class K> Chunks seqlabel(const Seq<K>& s) {
    return detail::labelOf(s.header);
}

// The record with a blank and `text` appended to its header.
template <class K> Seq<K> appendHeader(const Seq<K>& s, std::string_view text) {
    return {detail::appendText(s.header, text), s.data, s.qual};
}
// The record whose header is its label, a blank and `text`; throws FatalError when
// the header has no word.
template <class K> Seq<K> setHeader(const Seq<K>& s, std::string_view text) {
    return {detail::appendText(seqlabel(s), text), s.data, s.qual};
}
// The same record with each byte string held in one contiguous chunk.
template <class K> Seq<K> defragSeq(const Seq<K>& s) {
    std::optional<Chunks> qual;
    if (s.qual)
        qual = detail::defrag(*s.qual);
    return {detail::defrag(s.header), detail::defrag(s.data), std::move(qual)};
}

// The quality score that `seqmap` hands its function. On a record without
// qualities it is absent, and reading it throws FatalError; copying it does not.
class Score {
public:
    Score() = default;
    Score(std::uint8_t value) : value_(value) {}
    // The score; throws FatalError when it is absent.
    std::uint8_t value() const;
    // Explicit, so that a function that merely takes a byte cannot read it by accident.
    explicit operator std::uint8_t() const { return value(); }

private:
    std::optional<std::uint8_t> value_;
};

// The record with f: (residue, score) -> (residue, score) applied to every residue.
// With qualities, the shorter of data and qual decides the length; without, the
// scores f returns are dropped unread and the result has no qualities.
template <class K, class F>
requires std::convertible_to<std::invoke_result_t<F&, char, Score>, std::pair<char, Score>> Seq<K>
seqmap(F&& f, const Seq<K>& s) {
    Bytes data = s.data.flatten();
    if (s.qual) {
        Bytes qual = s.qual->flatten();
        std::int64_t n = std::min(data.size(), qual.size());
        std::vector<std::uint8_t> newData(static_cast<std::size_t>(n));
        std::vector<std::uint8_t> newQual(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) {
            std::pair<char, Score> r = f(static_cast<char>(data[i]), Score(qual[i]));
            newData[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r.first);
            newQual[static_cast<std::size_t>(i)] = r.second.value();
        }
        return {s.header, Chunks(Bytes::adopt(std::move(newData))),
                Chunks(Bytes::adopt(std::move(newQual)))};
    }
    std::vector<std::uint8_t> newData(static_cast<std::size_t>(data.size()));
    for (std::int64_t i = 0; i < data.size(); ++i) {
        std::pair<char, Score> r = f(static_cast<char>(data[i]), Score());
        newData[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r.first);
    }
    return {s.header, Chunks(Bytes::adopt(std::move(newData))), std::nullopt};
}

// The same three fields under the tag `To`.
template <class To, class From> Seq<To> castSeq(const Seq<From>& s) {
    return {s.header, s.data, s.qual};
}
// The record tagged as nucleotides.
template <class K> Seq<Nuc> castToNuc(const Seq<K>& s) {
    return castSeq<Nuc>(s);
}
// The record tagged as amino acids.
template <class K> Seq<Amino> castToAmino(const Seq<K>& s) {
    return castSeq<Amino>(s);
}

// The residue at position i; throws FatalError when i is negative or not below seqlength.
template <class K> char residueAt(const Seq<K>& s, std::int64_t i) {
    return static_cast<char>(detail::checkedAt(s.data, i));
}
// The score at position i; throws FatalError when the record has no qualities
// (checked first) or i is out of range.
template <class K> std::uint8_t qualAt(const Seq<K>& s, std::int64_t i) {
    return detail::checkedAt(seqqual(s), i);
}

// One byte per character, in order.
Chunks fromStr(std::string_view text);
// One byte per character: the low 8 bits of each code.
Chunks fromStr(std::u32string_view text);
// One character per byte, in order.
std::string toStr(const Chunks& bytes);

// The complementary base (A/T, C/G in either case); any other character itself.
// (`compl` is a reserved word of C++.)
char complement(char c);
// The residues reversed and complemented, built chunk by chunk in reverse order.
Chunks revcompl_(const Chunks& residues);
// The record with its residues reverse-complemented and its scores reversed.
template <class K> Seq<K> revcompl(const Seq<K>& s) {
    std::optional<Chunks> qual;
    if (s.qual)
        qual = detail::reversed(*s.qual);
    return {s.header, revcompl_(s.data), std::move(qual)};
}

// The code's name ("Ala", ..., "STP", ...).
std::string show(Amino a);
// The name followed by `rest`; the precedence plays no part.
std::string showsPrec(int precedence, Amino a, const std::string& rest);
// "[", the names separated by ",", "]", then `rest`.
std::string showList(const std::vector<Amino>& as, const std::string& rest);

// The 25 pairs (code, one-letter code): Ala to Val, Asx, Glx, Xle, STP, Xaa.
const std::array<std::pair<Amino, char>, 25>& iupac();
// The pairs of iupac() swapped, in the same order; built at first use.
const std::array<std::pair<char, Amino>, 25>& iupac_();
// One code per byte, pulled on demand: the first pair of iupac_() with that
// letter, Xaa when there is none (so X gives STP, lower case gives Xaa).
Stream<Amino> fromIUPAC(const Chunks& letters);
// One letter per code (STP and Xaa both give X).
Chunks toIUPAC(Stream<Amino> codes);
Chunks toIUPAC(const std::vector<Amino>& codes);

// The standard genetic code: the 64 pairs (codon, code), grouped by code in
// the order of Amino; the stop codons give STP.
const std::array<std::pair<std::string_view, Amino>, 64>& codonTable();
// The codes of the codons from `offset` on, one per complete codon, pulled on
// demand; upper-cases and reads U as T, gives Xaa for a codon not in the table.
// Pulling a codon that starts at a negative position throws FatalError.
Stream<Amino> translate(const Seq<Nuc>& s, std::int64_t offset);

// The codes that open and close reverse video (ECMA-48 renditions 7 and 0).
inline constexpr std::string_view highlightStart = "\x1b[7m";
inline constexpr std::string_view highlightEnd = "\x1b[0m";

// A range of residues shown in reverse video: 0-based positions, both ends included.
struct Highlight {
    std::int64_t first;
    std::int64_t last;
};

// The title, a blank, dashes up to `width` characters (none when there is no
// room) and a line feed.
std::string headingLine(std::string_view title, std::int64_t width);
// The words of a header, split at white space; no empty words.
std::vector<std::string> headerWords(const Chunks& header);
// The text cut into lines of `width` characters joined by line feeds; throws
// FatalError when width is below 1.
std::string wrapToWidth(std::string_view text, std::int64_t width);
// The text with `code` inserted after its first `point` visible characters and
// before the codes that follow them; unchanged when nothing follows that point
// or point is negative.
std::string insertAtVisible(std::string_view text, std::int64_t point, std::string_view code);
// The text with the start and end codes of each highlight inserted, in order.
std::string applyHighlights(std::string text, const std::vector<Highlight>& highlights);
// The text cut into blocks of `blockLength` visible characters; codes after a
// full block open the next one. Throws FatalError when blockLength is below 1.
std::vector<std::string> visibleChunks(std::string_view text, std::int64_t blockLength);
// The text with every blank and line break inside a highlight taken out of it,
// the position field after a line break included; closes a highlight left open.
std::string closeHighlightsAtBreaks(std::string_view text);

namespace detail {
std::string seqText(const Chunks& header, const Chunks& data, std::int64_t blocksPerLine,
                    std::int64_t blockLength, const std::vector<Highlight>& highlights);
void writeLine(const std::string& text);
} // namespace detail

// The record as ID, COMMENT and DATA sections, `blocksPerLine` blocks of
// `blockLength` residues to a DATA line, without a final line feed. Throws
// FatalError, before building anything, when the header has no word or either
// count is below 1.
template <class K>
std::string seqToStr(const Seq<K>& s, std::int64_t blocksPerLine, std::int64_t blockLength,
                     const std::vector<Highlight>& highlights) {
    return detail::seqText(s.header, s.data, blocksPerLine, blockLength, highlights);
}
// Writes seqToStr's text and a line feed to standard output; throws FatalError
// as seqToStr does (nothing is written then) or when the write fails.
template <class K>
void putSeqLn(const Seq<K>& s, std::int64_t blocksPerLine, std::int64_t blockLength,
              const std::vector<Highlight>& highlights) {
    detail::writeLine(seqToStr(s, blocksPerLine, blockLength, highlights));
}
// seqToStr with 6 blocks of 10 residues to a line and no highlights.
template <class K> std::string show(const Seq<K>& s) {
    return seqToStr(s, 6, 10, {});
}
// show's text followed by `rest`; the precedence plays no part.
template <class K> std::string showsPrec(int, const Seq<K>& s, const std::string& rest) {
    return show(s) + rest;
}
// "[", the show texts separated by ",", "]", then `rest`.
template <class K> std::string showList(const std::vector<Seq<K>>& ss, const std::string& rest) {
    std::string out = "[";
    for (std::size_t i = 0; i < ss.size(); ++i) {
        if (i > 0)
            out += ',';
        out += show(ss[i]);
    }
    return out + "]" + rest;
}

} // namespace ombris::seq
