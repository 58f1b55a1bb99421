#pragma once
// Generic sequence records: a header line, residues and optional quality scores,
// tagged by what the residues are; their fields, edits and complement.

#include <algorithm>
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
// The rendering fails with the same words as the label when a header has none.
inline constexpr const char* noWordMessage = "Sequence header holds no word, so it has no label";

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

} // namespace ombris::seq
