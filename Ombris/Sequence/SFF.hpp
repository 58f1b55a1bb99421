#pragma once
// The SFF module: records, reader and writer, and the operations on decoded reads.

#include "Ombris/Sequence/Fatal.hpp"
#include "Ombris/Sequence/SFF/Input.hpp"
#include "Ombris/Sequence/SFF/Reader.hpp"
#include "Ombris/Sequence/SFF/Records.hpp"
#include "Ombris/Sequence/SFF/Recover.hpp"
#include "Ombris/Sequence/SFF/Show.hpp"
#include "Ombris/Sequence/SFF/ToSequence.hpp"
#include "Ombris/Sequence/SFF/Trim.hpp"
#include "Ombris/Sequence/SFF/Writer.hpp"
