/*
 * Lays out a sequence record as text, driven by seqText. It splits the header into words, puts the
 * highlight codes into the unbroken residue string, cuts that string into blocks, and joins the
 * blocks into numbered lines. Highlight positions count residues, so the codes must go in before
 * blanks and position fields do. closeHighlightsAtBreaks comes last because it needs those breaks
 * in place. Codes take no visible width, so insertion and cutting both step over them with codeAt.
 */
#include "Ombris/Sequence/SeqData/Render.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "Ombris/Sequence/Fatal.hpp"

namespace ombris::seq {

namespace {

// Both codes are four bytes long, which lets callers step over either one by
// highlightStart.size(). A code of another length would break insertAtVisible and visibleChunks.
bool codeAt(std::string_view text, std::size_t at) {
    std::string_view rest = text.substr(at);
    return rest.starts_with(highlightStart) || rest.starts_with(highlightEnd);
}

bool isNumberChar(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would never equal 0xB2 and the
    // others without this cast.
    auto b = static_cast<std::uint8_t>(c);
    return (b >= '0' && b <= '9') || b == 0xB2 || b == 0xB3 || b == 0xB9 || b == 0xBC ||
           b == 0xBD || b == 0xBE;
}

std::int64_t decimalDigits(std::int64_t n) {
    return static_cast<std::int64_t>(std::to_string(n).size());
}

std::string positionField(std::int64_t position, std::int64_t width) {
    // The width becomes part of the format, so positions are right-aligned: 60 in a field of 3
    // comes out as a blank, "60" and the closing blank.
    const std::string format = "%" + std::to_string(width) + "lld ";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<long long>(position));
    return buffer;
}

[[noreturn]] void tooWide(std::int64_t blocksPerLine, std::int64_t blockLength) {
    fatal("seqToStr: a line of " + std::to_string(blocksPerLine) + " blocks of " +
          std::to_string(blockLength) + " residues is too long");
}

} // namespace

std::string headingLine(std::string_view title, std::int64_t width) {
    // The 1 is the blank after the title: "DATA" at width 20 gets 15 dashes.
    std::int64_t dashes = width - static_cast<std::int64_t>(title.size()) - 1;
    std::string line(title);
    line += ' ';
    if (dashes > 0)
        line.append(static_cast<std::size_t>(dashes), '-');
    line += '\n';
    return line;
}

std::vector<std::string> headerWords(const Chunks& header) {
    std::vector<std::string> words;
    // Lives outside the callback, so a word that runs from one piece into the next stays whole.
    std::string word;
    header.forEachPiece([&](const Bytes& piece) {
        for (std::uint8_t b : piece) {
            if (!isSpace(b)) {
                word += static_cast<char>(b);
            } else if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
        }
    });
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

std::string wrapToWidth(std::string_view text, std::int64_t width) {
    if (width < 1)
        fatal("wrapToWidth: the width must be at least 1, not " + std::to_string(width));
    std::string out;
    const auto w = static_cast<std::size_t>(width);
    for (std::size_t at = 0; at < text.size(); at += w) {
        if (at > 0)
            out += '\n';
        out += text.substr(at, w);
        // Leaving before the loop adds w again keeps a very large width from wrapping `at` round
        // to a small offset.
        if (text.size() - at <= w)
            break;
    }
    return out;
}

std::string insertAtVisible(std::string_view text, std::int64_t point, std::string_view code) {
    if (point < 0)
        return std::string(text);
    std::size_t at = 0;
    std::int64_t visible = 0;
    while (visible < point && at < text.size()) {
        if (codeAt(text, at)) {
            at += highlightStart.size();
        } else {
            ++at;
            ++visible;
        }
    }
    // In "ACGT", point 3 puts the code before T, while point 4 is the end and changes nothing. A
    // highlight that reaches the last residue therefore gets no end code here;
    // closeHighlightsAtBreaks supplies it.
    if (visible < point || at >= text.size())
        return std::string(text);
    std::string out(text.substr(0, at));
    out += code;
    out += text.substr(at);
    return out;
}

std::string applyHighlights(std::string text, const std::vector<Highlight>& highlights) {
    for (const Highlight& h : highlights) {
        // Codes already inserted are not counted, so earlier highlights do not shift later ones.
        // For {1, 2} on "ACGT" the start goes before C and the end before T.
        text = insertAtVisible(text, h.first, highlightStart);
        // A last position at the top of the range has its end point beyond any text.
        if (h.last < std::numeric_limits<std::int64_t>::max())
            text = insertAtVisible(text, h.last + 1, highlightEnd);
    }
    return text;
}

std::vector<std::string> visibleChunks(std::string_view text, std::int64_t blockLength) {
    if (blockLength < 1)
        fatal("visibleChunks: the block length must be at least 1, not " +
              std::to_string(blockLength));
    std::vector<std::string> blocks;
    std::string block;
    std::int64_t visible = 0;
    for (std::size_t at = 0; at < text.size();) {
        // A full block is stored only once more text follows, so the last block, full or not, is
        // left for the push after the loop. Five residues in blocks of 2 give 2, 2 and 1.
        if (visible == blockLength) {
            blocks.push_back(std::move(block));
            block.clear();
            visible = 0;
        }
        if (codeAt(text, at)) {
            block += text.substr(at, highlightStart.size());
            at += highlightStart.size();
        } else {
            block += text[at++];
            ++visible;
        }
    }
    if (!text.empty())
        blocks.push_back(std::move(block));
    return blocks;
}

std::string closeHighlightsAtBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inside = false;
    for (std::size_t at = 0; at < text.size();) {
        char c = text[at];
        std::string_view rest = text.substr(at);
        if (!inside) {
            // Just the first byte of the code is copied in this pass. Its other bytes go through
            // the branches below one by one, unchanged, since none is a blank or line feed.
            if (rest.starts_with(highlightStart))
                inside = true;
            out += c;
            ++at;
            continue;
        }
        if (c == '\n') {
            out += highlightEnd;
            out += c;
            ++at;
            // Padding and digits of the position field are copied while the highlight is closed.
            // The blank after the digits is met in the next pass, which closes and reopens the
            // highlight around it.
            while (at < text.size() && text[at] == ' ')
                out += text[at++];
            while (at < text.size() && isNumberChar(text[at]))
                out += text[at++];
            out += highlightStart;
        } else if (c == ' ') {
            out += highlightEnd;
            out += c;
            out += highlightStart;
            ++at;
        } else {
            if (rest.starts_with(highlightEnd))
                inside = false;
            out += c;
            ++at;
        }
    }
    if (inside)
        out += highlightEnd;
    return out;
}

namespace detail {

std::string seqText(const Chunks& header, const Chunks& data, std::int64_t blocksPerLine,
                    std::int64_t blockLength, const std::vector<Highlight>& highlights) {
    std::vector<std::string> words = headerWords(header);
    if (words.empty())
        fatal(noWordMessage);
    if (blocksPerLine < 1 || blockLength < 1)
        fatal("seqToStr: blocks per line (" + std::to_string(blocksPerLine) +
              ") and block length (" + std::to_string(blockLength) + ") must be at least 1");
    std::int64_t lineResidues = 0;
    // Heading width: the residues of a full line, one blank per block (the position's own blank
    // included) and the digits of the data length. For 6 blocks of 10 and 120 residues that is 60
    // + 6 + 3 = 69.
    std::int64_t width = 0;
    if (__builtin_mul_overflow(blocksPerLine, blockLength, &lineResidues) ||
        __builtin_add_overflow(lineResidues, blocksPerLine, &width) ||
        __builtin_add_overflow(width, decimalDigits(data.length()), &width))
        tooWide(blocksPerLine, blockLength);

    std::string comment;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (i > 1)
            comment += ' ';
        comment += words[i];
    }

    std::vector<std::string> blocks =
        visibleChunks(applyHighlights(data.str(), highlights), blockLength);
    // Capping at one more than the block count changes no layout but keeps (line + 1) * perLine
    // small. The extra 1 keeps perLine above zero when there are no blocks.
    const auto perLine = static_cast<std::size_t>(
        std::min<std::int64_t>(blocksPerLine, static_cast<std::int64_t>(blocks.size()) + 1));
    const std::size_t lines = blocks.empty() ? 0 : (blocks.size() - 1) / perLine + 1;
    // Each line's position is below this product, so checking it once covers the multiplication in
    // the loop.
    std::int64_t span = 0;
    if (__builtin_mul_overflow(lineResidues, static_cast<std::int64_t>(lines), &span))
        tooWide(blocksPerLine, blockLength);
    // Sized for full lines: 70 residues at 60 to a line span 120, so positions get 3 characters.
    const std::int64_t fieldWidth = decimalDigits(span);

    std::string body;
    for (std::size_t line = 0; line < lines; ++line) {
        if (line > 0)
            body += '\n';
        body += positionField(static_cast<std::int64_t>(line) * lineResidues, fieldWidth);
        for (std::size_t b = line * perLine; b < std::min(blocks.size(), (line + 1) * perLine);
             ++b) {
            if (b > line * perLine)
                body += ' ';
            body += blocks[b];
        }
    }

    return headingLine("ID", width) + wrapToWidth(words[0], width) + "\n\n" +
           headingLine("COMMENT", width) + wrapToWidth(comment, width) + "\n\n" +
           headingLine("DATA", width) + closeHighlightsAtBreaks(body);
}

void writeLine(const std::string& text) {
    std::string line = text + "\n";
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
        fileFailure("<stdout>", "write", errno);
}

} // namespace detail

} // namespace ombris::seq
