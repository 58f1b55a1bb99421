/*
 * Implements the operations on sequence records: finding the label, reversing and complementing
 * chunked bytes, converting amino-acid codes, translating codons and laying a record out as text.
 * Translation and letter decoding return streams that hold their own reader and produce one code
 * per pull. The text layout inserts highlight codes into the data, cuts it into blocks by visible
 * characters, joins the blocks into numbered lines and then interrupts highlights at the breaks.
 * Because the codes travel inside the text, the steps that count residues must step over them.
 * Invalid arguments end in fatal.
 */
#include "Ombris/Sequence/SeqData.hpp"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

namespace ombris::seq {

namespace {

const char* const noWordMessage = "Sequence header holds no word, so it has no label";

// The pieces of `bytes` in reverse order, each reversed and passed through `map`.
template <class Map> Chunks reversePieces(const Chunks& bytes, Map map) {
    Chunks out;
    // Both the order of the pieces and the bytes within each are reversed, which together reverse
    // the whole string: pieces "AB" and "CDE" become "EDC" and "BA".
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

// The accepted bytes are tab through carriage return, the space and the Latin-1 no-break space.
// The test is spelled out, so it does not depend on the C locale.
bool isSpace(std::uint8_t byte) {
    return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20 || byte == 0xA0;
}

namespace detail {

void noQualities() {
    fatal("Attempting to use 'seqqual' on sequence without associated quality data");
}

// Finds the first word by its position in the whole header rather than in a piece, so a label that
// spans pieces is still taken whole. For "  ab c" start is 2 and end is 4, which gives the slice
// of length 2 at position 2.
Chunks labelOf(const Chunks& header) {
    std::int64_t position = 0;
    std::int64_t start = -1;
    std::int64_t end = -1;
    for (std::int64_t i = 0; i < header.pieceCount() && end < 0; ++i) {
        for (std::uint8_t byte : header.piece(i)) {
            if (start < 0 && !isSpace(byte)) {
                start = position;
            } else if (start >= 0 && isSpace(byte)) {
                end = position;
                // This leaves only the inner loop; the end < 0 condition stops the outer one.
                break;
            }
            ++position;
        }
    }
    if (start < 0)
        fatal(noWordMessage);
    // No space followed the word, so the label runs to the end of the header.
    if (end < 0)
        end = header.length();
    return header.slice(start, end - start);
}

Chunks appendText(const Chunks& header, std::string_view text) {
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
    // Negative positions are tested first to get a message of their own; a position equal to the
    // length already counts as too large.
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
    // Characters above U+00FF are cut down, not rejected: U+0141 becomes 0x41, the letter A.
    for (char32_t c : text)
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    return Chunks(Bytes::adopt(std::move(bytes)));
}

std::string toStr(const Chunks& bytes) {
    return bytes.str();
}

// Swaps A with T and C with G, keeping the case. Any other character, such as N or U, comes back
// unchanged.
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
    default:
        return c;
    }
}

// Complements while reversing, in one pass over each piece: "AACg" becomes "cGTT".
Chunks revcompl_(const Chunks& residues) {
    return reversePieces(residues, [](std::uint8_t b) {
        return static_cast<std::uint8_t>(complement(static_cast<char>(b)));
    });
}

namespace {

// show indexes this table with the numeric value of the code, so the names must stand in the order
// of the Amino enumerators.
constexpr std::array<std::string_view, 25> aminoNames = {
    "Ala", "Arg", "Asn", "Asp", "Cys", "Gln", "Glu", "Gly", "His", "Ile", "Leu", "Lys", "Met",
    "Phe", "Pro", "Ser", "Thr", "Tyr", "Trp", "Val", "STP", "Asx", "Glx", "Xle", "Xaa"};

// Order matters here: STP and Xaa are both written as X, and fromIUPAC takes the first match, so X
// is read as STP.
constexpr std::array<std::pair<Amino, char>, 25> iupacPairs = {{
    {Amino::Ala, 'A'}, {Amino::Arg, 'R'}, {Amino::Asn, 'N'}, {Amino::Asp, 'D'}, {Amino::Cys, 'C'},
    {Amino::Gln, 'Q'}, {Amino::Glu, 'E'}, {Amino::Gly, 'G'}, {Amino::His, 'H'}, {Amino::Ile, 'I'},
    {Amino::Leu, 'L'}, {Amino::Lys, 'K'}, {Amino::Met, 'M'}, {Amino::Phe, 'F'}, {Amino::Pro, 'P'},
    {Amino::Ser, 'S'}, {Amino::Thr, 'T'}, {Amino::Tyr, 'Y'}, {Amino::Trp, 'W'}, {Amino::Val, 'V'},
    {Amino::Asx, 'B'}, {Amino::Glx, 'Z'}, {Amino::Xle, 'J'}, {Amino::STP, 'X'}, {Amino::Xaa, 'X'},
}};

// The codons are spelled in upper-case A, C, G and T only. lookupCodon computes its table index
// from these letters with baseIndex, and any other letter would give -1 and spoil the index.
constexpr std::array<std::pair<std::string_view, Amino>, 64> codons = {{
    {"GCT", Amino::Ala}, {"GCC", Amino::Ala}, {"GCA", Amino::Ala}, {"GCG", Amino::Ala},
    {"CGT", Amino::Arg}, {"CGC", Amino::Arg}, {"CGA", Amino::Arg}, {"CGG", Amino::Arg},
    {"AGA", Amino::Arg}, {"AGG", Amino::Arg}, {"AAT", Amino::Asn}, {"AAC", Amino::Asn},
    {"GAT", Amino::Asp}, {"GAC", Amino::Asp}, {"TGT", Amino::Cys}, {"TGC", Amino::Cys},
    {"CAA", Amino::Gln}, {"CAG", Amino::Gln}, {"GAA", Amino::Glu}, {"GAG", Amino::Glu},
    {"GGT", Amino::Gly}, {"GGC", Amino::Gly}, {"GGA", Amino::Gly}, {"GGG", Amino::Gly},
    {"CAT", Amino::His}, {"CAC", Amino::His}, {"ATT", Amino::Ile}, {"ATC", Amino::Ile},
    {"ATA", Amino::Ile}, {"TTA", Amino::Leu}, {"TTG", Amino::Leu}, {"CTT", Amino::Leu},
    {"CTC", Amino::Leu}, {"CTA", Amino::Leu}, {"CTG", Amino::Leu}, {"AAA", Amino::Lys},
    {"AAG", Amino::Lys}, {"ATG", Amino::Met}, {"TTT", Amino::Phe}, {"TTC", Amino::Phe},
    {"CCT", Amino::Pro}, {"CCC", Amino::Pro}, {"CCA", Amino::Pro}, {"CCG", Amino::Pro},
    {"TCT", Amino::Ser}, {"TCC", Amino::Ser}, {"TCA", Amino::Ser}, {"TCG", Amino::Ser},
    {"AGT", Amino::Ser}, {"AGC", Amino::Ser}, {"ACT", Amino::Thr}, {"ACC", Amino::Thr},
    {"ACA", Amino::Thr}, {"ACG", Amino::Thr}, {"TAT", Amino::Tyr}, {"TAC", Amino::Tyr},
    {"TGG", Amino::Trp}, {"GTT", Amino::Val}, {"GTC", Amino::Val}, {"GTA", Amino::Val},
    {"GTG", Amino::Val}, {"TAA", Amino::STP}, {"TAG", Amino::STP}, {"TGA", Amino::STP},
}};

// 0 to 3 for A, C, G, T; -1 for anything else.
int baseIndex(char c) {
    switch (c) {
    case 'A':
        return 0;
    case 'C':
        return 1;
    case 'G':
        return 2;
    case 'T':
        return 3;
    default:
        return -1;
    }
}

// The code of a codon of three normalised characters; Xaa when it is not in the table.
Amino lookupCodon(char a, char b, char c) {
    // The index table is built once, on the first call, and replaces a search through the codons.
    // Each base is a base-4 digit: ATG gives 0 * 16 + 3 * 4 + 2 = 14, the slot that holds Met.
    static const std::array<Amino, 64> byIndex = [] {
        std::array<Amino, 64> table{};
        for (const auto& [codon, amino] : codons)
            table[static_cast<std::size_t>(baseIndex(codon[0]) * 16 + baseIndex(codon[1]) * 4 +
                                           baseIndex(codon[2]))] = amino;
        return table;
    }();
    int i = baseIndex(a), j = baseIndex(b), k = baseIndex(c);
    // One unknown base, such as N, makes the whole codon Xaa, even where the other two bases would
    // settle the amino acid.
    if (i < 0 || j < 0 || k < 0)
        return Amino::Xaa;
    return byIndex[static_cast<std::size_t>(i * 16 + j * 4 + k)];
}

char normaliseBase(std::uint8_t byte) {
    // Upper-casing comes before the U test, so that a lower-case u also ends up as T and RNA reads
    // like DNA.
    char c = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
    return c == 'U' ? 'T' : c;
}

// Reads the bytes of a chunked string at non-decreasing positions without
// walking its pieces from the start each time.
class ForwardReader {
public:
    explicit ForwardReader(Chunks bytes) : bytes_(std::move(bytes)) {}

    // The byte at `position`; positions must not decrease between calls.
    std::uint8_t at(std::int64_t position) {
        // This check also protects the loop below, which relies on the position lying inside some
        // piece and would otherwise run past the last one.
        if (position < 0 || position >= bytes_.length())
            return detail::checkedAt(bytes_, position); // throws the position error
        // A loop rather than a single step, since the next position may lie several pieces further
        // on.
        while (position >= pieceStart_ + bytes_.piece(piece_).size()) {
            pieceStart_ += bytes_.piece(piece_).size();
            ++piece_;
        }
        return bytes_.piece(piece_)[position - pieceStart_];
    }

private:
    Chunks bytes_;
    std::int64_t piece_ = 0;
    // Position in the whole string of the first byte of piece_. The two fields advance together
    // and never go back, which is why callers must not ask for an earlier position.
    std::int64_t pieceStart_ = 0;
};

} // namespace

std::string show(Amino a) {
    return std::string(aminoNames[static_cast<std::size_t>(a)]);
}

// The precedence is ignored because a code is shown as a bare name, which needs no parentheses.
std::string showsPrec(int, Amino a, const std::string& rest) {
    return show(a) + rest;
}

std::string showList(const std::vector<Amino>& as, const std::string& rest) {
    std::string out = "[";
    for (std::size_t i = 0; i < as.size(); ++i) {
        if (i > 0)
            out += ',';
        out += show(as[i]);
    }
    return out + "]" + rest;
}

const std::array<std::pair<Amino, char>, 25>& iupac() {
    return iupacPairs;
}

// Swaps each pair but keeps the order of the table, so that the first match for a shared letter
// stays the same. The array is built on the first call and then reused.
const std::array<std::pair<char, Amino>, 25>& iupac_() {
    static const std::array<std::pair<char, Amino>, 25> swapped = [] {
        std::array<std::pair<char, Amino>, 25> out{};
        for (std::size_t i = 0; i < iupacPairs.size(); ++i)
            out[i] = {iupacPairs[i].second, iupacPairs[i].first};
        return out;
    }();
    return swapped;
}

Stream<Amino> fromIUPAC(const Chunks& letters) {
    return Stream<Amino>([reader = ForwardReader(letters), length = letters.length(),
                          position = std::int64_t{0}]() mutable -> std::optional<Amino> {
        if (position >= length)
            return std::nullopt;
        char letter = static_cast<char>(reader.at(position++));
        // The comparison is exact: a lower-case letter or any other character without an entry
        // falls through to Xaa.
        for (const auto& [code, amino] : iupac_())
            if (code == letter)
                return amino;
        return Amino::Xaa;
    });
}

Chunks toIUPAC(Stream<Amino> codes) {
    std::vector<std::uint8_t> letters;
    // Drains the stream completely before anything is returned, so the input has to be finite.
    while (std::optional<Amino> a = codes.next()) {
        for (const auto& [amino, code] : iupacPairs) {
            if (amino == *a) {
                letters.push_back(static_cast<std::uint8_t>(code));
                break;
            }
        }
    }
    return Chunks(Bytes::adopt(std::move(letters)));
}

Chunks toIUPAC(const std::vector<Amino>& codes) {
    return toIUPAC(Stream<Amino>::fromVector(codes));
}

const std::array<std::pair<std::string_view, Amino>, 64>& codonTable() {
    return codons;
}

Stream<Amino> translate(const Seq<Nuc>& s, std::int64_t offset) {
    return Stream<Amino>([reader = ForwardReader(s.data), n = seqlength(s),
                          o = offset]() mutable -> std::optional<Amino> {
        // Stops when fewer than three bases are left: with 8 bases and offset 0, codons start at 0
        // and 3 and the last two bases are not translated. A negative offset passes this test and
        // fails in the reader with the position error.
        if (o > n - 3)
            return std::nullopt;
        // The three reads are separate statements because the reader needs ascending positions,
        // and C++ does not fix the order in which function arguments are evaluated.
        char a = normaliseBase(reader.at(o));
        char b = normaliseBase(reader.at(o + 1));
        char c = normaliseBase(reader.at(o + 2));
        o += 3;
        return lookupCodon(a, b, c);
    });
}

namespace {

bool codeAt(std::string_view text, std::size_t at) {
    std::string_view rest = text.substr(at);
    return rest.starts_with(highlightStart) || rest.starts_with(highlightEnd);
}

// Besides the ASCII digits this accepts the Latin-1 superscripts one to three and the fractions
// 1/4, 1/2 and 3/4. The cast is needed because char may be signed, which would make those bytes
// negative.
bool isNumberChar(char c) {
    auto b = static_cast<std::uint8_t>(c);
    return (b >= '0' && b <= '9') || b == 0xB2 || b == 0xB3 || b == 0xB9 || b == 0xBC ||
           b == 0xBD || b == 0xBE;
}

std::int64_t decimalDigits(std::int64_t n) {
    return static_cast<std::int64_t>(std::to_string(n).size());
}

// Right-aligns the number in the given width and adds one space. The width comes from the digit
// count of a 64-bit value, so the field fits the buffer with room to spare.
std::string positionField(std::int64_t position, std::int64_t width) {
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
    // One column goes to the space after the title: "DATA" at width 10 gets 5 dashes. When the
    // width is too small the title is still written in full, without dashes.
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
    // Declared outside the lambda so that a word cut by a piece boundary is continued in the next
    // piece.
    std::string word;
    header.forEachPiece([&](const Bytes& piece) {
        for (std::uint8_t b : piece) {
            if (!isSpace(b)) {
                word += static_cast<char>(b);
            } else if (!word.empty()) {
                words.push_back(std::move(word));
                // A moved-from string has an unspecified value, so it must be cleared before the
                // next word is collected.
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
    // Breaks fall by character count and may cut a word: "abcdefg" at width 3 becomes "abc", "def"
    // and "g". Empty text gives an empty result.
    for (std::size_t at = 0; at < text.size(); at += w) {
        if (at > 0)
            out += '\n';
        out += text.substr(at, w);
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
    // Walks to the point-th visible character; highlight codes are passed over without being
    // counted. The step uses the length of the start code for both kinds, so the two codes must be
    // equally long. The walk stops as soon as the count is reached, so a new code goes in front of
    // any code already at that point.
    while (visible < point && at < text.size()) {
        if (codeAt(text, at)) {
            at += highlightStart.size();
        } else {
            ++at;
            ++visible;
        }
    }
    // A point at or beyond the end inserts nothing: in "ACGT" point 2 splits the text after AC,
    // while point 4 leaves it unchanged. A highlight that reaches the last residue thus gets no
    // end code here; closeHighlightsAtBreaks adds it.
    if (visible < point || at >= text.size())
        return std::string(text);
    std::string out(text.substr(0, at));
    out += code;
    out += text.substr(at);
    return out;
}

std::string applyHighlights(std::string text, const std::vector<Highlight>& highlights) {
    for (const Highlight& h : highlights) {
        // Codes inserted for earlier highlights are not counted, so each highlight can use
        // positions in the plain data. The last position is inclusive, hence the + 1 below: first
        // 1 and last 2 in "ACGT" enclose CG.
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
        // A full block is stored only once more text follows, so no empty block trails at the end.
        // With length 2, "ACGTA" gives AC, GT and A. A code that directly follows a full block
        // goes to the front of the next one.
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
    // The last block may be shorter than the others; empty text gives no blocks at all.
    if (!text.empty())
        blocks.push_back(std::move(block));
    return blocks;
}

// Ends the highlight before each space or line break and starts it again afterwards, so that gaps
// and line numbers stay plain.
std::string closeHighlightsAtBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inside = false;
    for (std::size_t at = 0; at < text.size();) {
        char c = text[at];
        std::string_view rest = text.substr(at);
        if (!inside) {
            // Only the first character of the start code is copied in this turn. The rest passes
            // through the branches below, so the code must not contain a space or a newline.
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
            // The padding and digits after a line break are the position field of the new line.
            // They are copied as a unit before the highlight is resumed.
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
    // Closes a highlight that was still open when the text ended.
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
    // The width is the residues of a full line, one separator per block (one after the position,
    // the others between blocks) and the digits of the data length. Six blocks of 10 with 100
    // residues give 60 + 6 + 3 = 69. The builtins return true on overflow, which is reported
    // instead of computing with a wrapped width.
    std::int64_t lineResidues = 0;
    std::int64_t width = 0;
    if (__builtin_mul_overflow(blocksPerLine, blockLength, &lineResidues) ||
        __builtin_add_overflow(lineResidues, blocksPerLine, &width) ||
        __builtin_add_overflow(width, decimalDigits(data.length()), &width))
        tooWide(blocksPerLine, blockLength);

    std::string comment;
    // Starts at 1 because word 0 is the label. Runs of white space in the header shrink to single
    // spaces.
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (i > 1)
            comment += ' ';
        comment += words[i];
    }

    std::vector<std::string> blocks =
        visibleChunks(applyHighlights(data.str(), highlights), blockLength);
    // No line can hold more blocks than exist, so the cap does not change the layout, but it keeps
    // (line + 1) * perLine small when blocksPerLine is huge.
    const auto perLine = static_cast<std::size_t>(
        std::min<std::int64_t>(blocksPerLine, static_cast<std::int64_t>(blocks.size()) + 1));
    // Rounds up: 13 blocks at 6 per line give 12 / 6 + 1 = 3 lines. The empty case is separate
    // because size() - 1 would wrap around.
    const std::size_t lines = blocks.empty() ? 0 : (blocks.size() - 1) / perLine + 1;
    std::int64_t span = 0;
    if (__builtin_mul_overflow(lineResidues, static_cast<std::int64_t>(lines), &span))
        tooWide(blocksPerLine, blockLength);
    // The span is above every position printed, so one width fits all lines: three lines of 60
    // residues give 180 and thus 3 columns for 0, 60 and 120.
    const std::int64_t fieldWidth = decimalDigits(span);

    std::string body;
    for (std::size_t line = 0; line < lines; ++line) {
        if (line > 0)
            body += '\n';
        // The number is the 0-based position of the first residue on the line, with highlight
        // codes left out of the count.
        body += positionField(static_cast<std::int64_t>(line) * lineResidues, fieldWidth);
        for (std::size_t b = line * perLine; b < std::min(blocks.size(), (line + 1) * perLine);
             ++b) {
            if (b > line * perLine)
                body += ' ';
            body += blocks[b];
        }
    }

    // Highlights are split last, since the spaces and line breaks they must skip exist only once
    // the body has been laid out.
    return headingLine("ID", width) + wrapToWidth(words[0], width) + "\n\n" +
           headingLine("COMMENT", width) + wrapToWidth(comment, width) + "\n\n" +
           headingLine("DATA", width) + closeHighlightsAtBreaks(body);
}

void writeLine(const std::string& text) {
    // The newline is joined on first so that text and line end go out in a single write, and one
    // comparison of the count covers both.
    std::string line = text + "\n";
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
        fileFailure("<stdout>", "write", errno);
}

} // namespace detail

} // namespace ombris::seq
