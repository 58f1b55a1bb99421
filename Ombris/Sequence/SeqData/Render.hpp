#pragma once
// The text form of a sequence record: ID, COMMENT and DATA sections, with ranges of
// residues in reverse video, and the steps that build it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Ombris/Sequence/Bytes.hpp"
#include "Ombris/Sequence/SeqData/Record.hpp"

namespace ombris::seq {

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