#pragma once

// The commands of ostrel_unit_probe, callable from the tool's main and from tests:
//   list
//   describe <id|type>
//   run <id|type> [--rate R] [--block N] [--set <i>=<natural>]... [--in impulse|sine:<Hz>:<amp>|
//       noise:<rms>|dc:<v>|wav:<path>] [--seconds S] [--out <file.wav>]
// Output goes to `out`, complaints to `err`; the result is the process exit code (0 done,
// 1 bad command line, 2 unknown unit, 3 file trouble).

#include <ostream>
#include <string>
#include <vector>

namespace ostrel_probe
{

/// Runs one command; args are the words after the program name.
int probe_main (const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace ostrel_probe
