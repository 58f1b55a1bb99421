#pragma once
// Reads as generic sequence records: the quality clip in upper case, the key removed.

#include "Ombris/Sequence/SFF/Records.hpp"
#include "Ombris/Sequence/SeqData.hpp"
#include "Ombris/Sequence/Stream.hpp"

namespace ombris::sff {

// One record per read block, in read order, each built when it is pulled: header
// "NAME qclip: LEFT..RIGHT", data the case-masked bases and qual the qualities, both
// without the first key_length bytes, sharing the read's storage wherever masking changes
// nothing. Pulling a read whose masked key prefix does not match the key (ignoring case)
// throws FatalError. The stream takes over the SFF value (and its input).
Stream<seq::Seq<seq::Nuc>> sffToSequence(SFF sff);

} // namespace ombris::sff
