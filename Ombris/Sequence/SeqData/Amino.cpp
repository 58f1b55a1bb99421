/*
 * Turns amino-acid codes into names and letters and back, and translates nucleotide bytes into
 * codes. Constant tables hold the names, letters and codons, and the lookups depend on their
 * order. The two decoding functions return streams that do no work until pulled: each closure
 * carries its own forward reader and position, so a pull resumes where the last one stopped.
 * Encoding to letters runs the other way and drains its stream at once.
 */
#include "Ombris/Sequence/SeqData/Amino.hpp"

#include <optional>

namespace ombris::seq {

namespace {

// Indexed by the numeric value of Amino, so the order must match the enum exactly: STP is 20 and
// sits between Val and Asx.
constexpr std::array<std::string_view, 25> aminoNames = {
    "Ala", "Arg", "Asn", "Asp", "Cys", "Gln", "Glu", "Gly", "His", "Ile", "Leu", "Lys", "Met",
    "Phe", "Pro", "Ser", "Thr", "Tyr", "Trp", "Val", "STP", "Asx", "Glx", "Xle", "Xaa"};

// Order matters for the letter X, which appears twice: decoding takes the first match, so STP must
// stay ahead of Xaa.
constexpr std::array<std::pair<Amino, char>, 25> iupacPairs = {{
    {Amino::Ala, 'A'}, {Amino::Arg, 'R'}, {Amino::Asn, 'N'}, {Amino::Asp, 'D'}, {Amino::Cys, 'C'},
    {Amino::Gln, 'Q'}, {Amino::Glu, 'E'}, {Amino::Gly, 'G'}, {Amino::His, 'H'}, {Amino::Ile, 'I'},
    {Amino::Leu, 'L'}, {Amino::Lys, 'K'}, {Amino::Met, 'M'}, {Amino::Phe, 'F'}, {Amino::Pro, 'P'},
    {Amino::Ser, 'S'}, {Amino::Thr, 'T'}, {Amino::Tyr, 'Y'}, {Amino::Trp, 'W'}, {Amino::Val, 'V'},
    {Amino::Asx, 'B'}, {Amino::Glx, 'Z'}, {Amino::Xle, 'J'}, {Amino::STP, 'X'}, {Amino::Xaa, 'X'},
}};

// Must list every combination of A, C, G and T once, in upper case and with T for U. lookupCodon
// fills an array from it, and a missing codon would silently read as Ala, the enum's zero value.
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
    // Built once, on the first call. The three bases act as base-4 digits, first base highest: ATG
    // gives 0*16 + 3*4 + 2 = 14, and TTT gives the last slot, 63.
    static const std::array<Amino, 64> byIndex = [] {
        std::array<Amino, 64> table{};
        for (const auto& [codon, amino] : codons)
            table[static_cast<std::size_t>(baseIndex(codon[0]) * 16 + baseIndex(codon[1]) * 4 +
                                           baseIndex(codon[2]))] = amino;
        return table;
    }();
    int i = baseIndex(a), j = baseIndex(b), k = baseIndex(c);
    // Tested before the index is formed, since a -1 digit could give a wrong or negative slot. An
    // N anywhere in the codon therefore gives Xaa, even where the other two bases would settle the
    // amino acid.
    if (i < 0 || j < 0 || k < 0)
        return Amino::Xaa;
    return byIndex[static_cast<std::size_t>(i * 16 + j * 4 + k)];
}

char normaliseBase(std::uint8_t byte) {
    // Upper-casing comes first so that a lower-case u also ends up as T.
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
        // The range check also guards the loop below, which would otherwise run past the last
        // piece.
        if (position < 0 || position >= bytes_.length())
            return detail::checkedAt(bytes_, position); // throws the position error
        // pieceStart_ is the position of the first byte of piece_. With pieces of 4 and 3 bytes,
        // position 5 moves to piece 1 with pieceStart_ 4 and reads its byte 1. The loop also steps
        // over empty pieces. It never moves back, so a position before pieceStart_ would give a
        // negative index.
        while (position >= pieceStart_ + bytes_.piece(piece_).size()) {
            pieceStart_ += bytes_.piece(piece_).size();
            ++piece_;
        }
        return bytes_.piece(piece_)[position - pieceStart_];
    }

private:
    Chunks bytes_;
    std::int64_t piece_ = 0;
    std::int64_t pieceStart_ = 0;
};

} // namespace

std::string show(Amino a) {
    return std::string(aminoNames[static_cast<std::size_t>(a)]);
}

std::string showsPrec(int, Amino a, const std::string& rest) {
    return show(a) + rest;
}

std::string showList(const std::vector<Amino>& as, const std::string& rest) {
    // No blanks are added: Ala and STP with rest "x" give "[Ala,STP]x", and an empty vector gives
    // "[]" before the rest.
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

const std::array<std::pair<char, Amino>, 25>& iupac_() {
    // Keeps the order of iupacPairs, on which the first-match search in fromIUPAC relies.
    static const std::array<std::pair<char, Amino>, 25> swapped = [] {
        std::array<std::pair<char, Amino>, 25> out{};
        for (std::size_t i = 0; i < iupacPairs.size(); ++i)
            out[i] = {iupacPairs[i].second, iupacPairs[i].first};
        return out;
    }();
    return swapped;
}

Stream<Amino> fromIUPAC(const Chunks& letters) {
    // The lambda is mutable because the reader and position advance with each pull.
    return Stream<Amino>([reader = ForwardReader(letters), length = letters.length(),
                          position = std::int64_t{0}]() mutable -> std::optional<Amino> {
        if (position >= length)
            return std::nullopt;
        char letter = static_cast<char>(reader.at(position++));
        for (const auto& [code, amino] : iupac_())
            if (code == letter)
                return amino;
        return Amino::Xaa;
    });
}

Chunks toIUPAC(Stream<Amino> codes) {
    std::vector<std::uint8_t> letters;
    // Pulls until the stream ends, so an endless stream would never return. An error thrown by a
    // pull passes through and the letters gathered so far are lost.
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
        // Written as a subtraction so that a huge offset cannot overflow. With 7 residues and
        // offset 0, codons start at 0 and 3; then 6 > 4 ends the stream and the last residue is
        // dropped.
        if (o > n - 3)
            return std::nullopt;
        // Read in separate statements because the reader needs rising positions, and the
        // evaluation order of function arguments is not fixed.
        char a = normaliseBase(reader.at(o));
        char b = normaliseBase(reader.at(o + 1));
        char c = normaliseBase(reader.at(o + 2));
        o += 3;
        return lookupCodon(a, b, c);
    });
}

} // namespace ombris::seq
