/*
 * Passes the arguments after the program name to RunCommand; its answer becomes the exit code.
 */
#include "devtools/lcfilter/LcFilter.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return lc::lcfilter::RunCommand(args, std::cout, std::cerr);
}
