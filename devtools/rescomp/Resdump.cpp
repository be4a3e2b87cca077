// resdump: lists the strings and data resources of a compiled resource file.
//
//   resdump [--all] FILE
//
// Without --all, shows the first 10 of each kind. Exit status: 0 listed, 1 the file cannot
// be read or is not a sound resource file, 2 a wrong command line.
#include "devtools/rescomp/ResourceDump.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    constexpr std::size_t kDefaultLimit = 10;
    std::size_t limit = kDefaultLimit;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--all") {
            limit = 0;
        } else if (!arg.starts_with("--") && !path) {
            path = argv[i];
        } else {
            path = nullptr;
            break;
        }
    }
    if (!path) {
        std::fprintf(stderr, "usage: resdump [--all] FILE\n");
        return 2;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "resdump: cannot open %s\n", path);
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    std::string listing;
    if (lc::DumpResImage(bytes, limit, &listing) != lc::kNoErr) {
        std::fprintf(stderr, "resdump: %s: %s", path, listing.c_str());
        return 1;
    }
    std::fputs(listing.c_str(), stdout);
    return 0;
}
