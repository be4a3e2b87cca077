// lcdrive: the program started headless in this process and driven by a script.
//
//   lcdrive [--trace] SCRIPT [-- PROGRAM ARGUMENTS...]
//
// Exit status: the program's exit code; 2 for a bad script line (its number on stderr) or a
// bad command line.
#include "devtools/lcdrive/Drive.h"
#include "devtools/lcdrive/Script.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::cerr << "usage: lcdrive [--trace] SCRIPT [-- PROGRAM ARGUMENTS...]\n";
    return lcdrive::kExitBadLine;
}

}  // namespace

int main(int argc, char** argv)
{
    lcdrive::DriveOptions options;
    std::string scriptPath;
    std::vector<std::string> arguments;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--trace")
            options.trace = true;
        else if (!arg.empty() && arg[0] == '-' && arg != "-")
            return Usage();
        else if (scriptPath.empty())
            scriptPath = arg;
        else
            return Usage();
    }
    for (; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    if (scriptPath.empty())
        return Usage();

    std::string text;
    if (scriptPath == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(scriptPath, std::ios::binary);
        if (!in) {
            std::cerr << "lcdrive: the script " << scriptPath << " cannot be read\n";
            return lcdrive::kExitBadLine;
        }
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    lcdrive::ParseError error;
    const std::vector<lcdrive::Line> script = lcdrive::ParseScript(text, &error);
    if (error.line != 0) {
        std::cerr << "lcdrive: " << scriptPath << ": line " << error.line << ": " << error.message
                  << '\n';
        return lcdrive::kExitBadLine;
    }
    return lcdrive::Drive(script, arguments, options, std::cout, std::cerr);
}
