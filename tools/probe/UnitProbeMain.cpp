// ostrel_unit_probe: describes the library units and runs signals through them.

#include "ProbeCommands.h"

#include <iostream>
#include <string>
#include <vector>

int main (int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back (argv[i]);
    return ostrel_probe::probe_main (args, std::cout, std::cerr);
}
