#pragma once
// The sequence-record module: the records, the amino acids and translation, and the text form.

#include "Ombris/Sequence/SeqData/Amino.hpp"
#include "Ombris/Sequence/SeqData/Record.hpp"
#include "Ombris/Sequence/SeqData/Render.hpp"
