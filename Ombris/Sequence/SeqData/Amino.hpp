#pragma once
// The amino-acid codes as text and one-letter codes, and the translation of
// nucleotide records by the standard genetic code.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Ombris/Sequence/Bytes.hpp"
#include "Ombris/Sequence/SeqData/Record.hpp"
#include "Ombris/Sequence/Stream.hpp"

namespace ombris::seq {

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

} // namespace ombris::seq
