#pragma once
// The selection tool: its arguments, the read selectors and the run.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "Ombris/Sequence/SFF.hpp"

namespace quellan {

// Takes the input's reads in file order and gives the selected ones in the same order,
// judging each read only when its consumer asks for the next selected one.
using ReadSelector =
    std::function<ombris::Stream<ombris::sff::ReadBlock>(ombris::Stream<ombris::sff::ReadBlock>)>;

struct Arguments {
    std::string input_path;
    std::string output_path;
    ReadSelector selector;
};

// Checks the arguments, the expression and the probability, before any file is opened;
// throws a FatalError for anything malformed.
Arguments parseArgs(const std::vector<std::string>& args);

// Keeps each read whose k-th draw from its own generator is below `probability`.
ReadSelector sampler(double probability);

// The run: selects from the input, writes "selected.sff", prints "Wrote N reads.".
// `args` are the command-line arguments after the program name.
void main(const std::vector<std::string>& args);

} // namespace quellan
