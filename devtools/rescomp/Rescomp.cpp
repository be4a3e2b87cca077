// rescomp: compiles resource scripts (.lcr) into one compiled resource module, either a
// resource library file or C++ source that builds the module into a binary.
//
//   rescomp --library OUT.RSL [--depfile OUT.d] SCRIPT...
//   rescomp --cpp OUT.cpp --header OUT.h --symbol NAME [--depfile OUT.d] SCRIPT...
//
// Exit status: 0 done, 1 an error in a script or in writing, 2 a wrong command line.
// Outputs are replaced whole or not at all; after an error the old ones stay as they were.
#include "devtools/rescomp/OutputFiles.h"
#include "devtools/rescomp/ScriptCompiler.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
    std::string library;
    std::string cpp;
    std::string header;
    std::string symbol;
    std::string depfile;
    std::vector<std::string> scripts;
};

int Usage(const std::string& problem)
{
    std::fprintf(stderr,
                 "rescomp: %s\n"
                 "usage: rescomp --library OUT [--depfile FILE] SCRIPT...\n"
                 "       rescomp --cpp OUT.cpp --header OUT.h --symbol NAME [--depfile FILE] SCRIPT...\n",
                 problem.c_str());
    return 2;
}

// Empty when the command line is sound, else what is wrong with it.
std::string ParseArguments(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string* value = arg == "--library"   ? &options->library
                             : arg == "--cpp"     ? &options->cpp
                             : arg == "--header"  ? &options->header
                             : arg == "--symbol"  ? &options->symbol
                             : arg == "--depfile" ? &options->depfile
                                                  : nullptr;
        if (value) {
            if (i + 1 >= argc || !value->empty())
                return std::string(arg) + " takes one value, once";
            *value = argv[++i];
        } else if (arg.starts_with("--")) {
            return "unknown option " + std::string(arg);
        } else {
            options->scripts.emplace_back(arg);
        }
    }
    if (options->library.empty() == options->cpp.empty())
        return "give either --library or --cpp";
    if (!options->cpp.empty() && (options->header.empty() || options->symbol.empty()))
        return "--cpp needs --header and --symbol";
    if (options->cpp.empty() && (!options->header.empty() || !options->symbol.empty()))
        return "--header and --symbol go with --cpp";
    if (!options->symbol.empty() && !lc::IsCppIdentifier(options->symbol))
        return "--symbol must be a C++ identifier";
    if (options->scripts.empty())
        return "no scripts given";
    return {};
}

bool Write(const std::string& path, std::string_view bytes)
{
    std::string error;
    if (lc::WriteFileBeside(path, bytes, &error) != lc::kNoErr) {
        std::fprintf(stderr, "rescomp: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const std::string problem = ParseArguments(argc, argv, &options); !problem.empty())
        return Usage(problem);

    lc::ScriptCompiler compiler;
    for (const std::string& script : options.scripts) {
        if (compiler.AddScript(script) != lc::kNoErr) {
            std::fprintf(stderr, "%s\n", compiler.Error().c_str());
            return 1;
        }
    }
    std::vector<std::uint8_t> image;
    if (compiler.Build(&image) != lc::kNoErr) {
        std::fprintf(stderr, "rescomp: %s\n", compiler.Error().c_str());
        return 1;
    }

    const std::string& primary = options.library.empty() ? options.cpp : options.library;
    if (options.library.empty()) {
        const std::string headerName = std::filesystem::path(options.header).filename().string();
        if (!Write(options.header, lc::MakeBlobHeader(options.symbol)) ||
            !Write(options.cpp, lc::MakeBlobSource(image, options.symbol, headerName)))
            return 1;
    } else {
        const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
        if (!Write(options.library, bytes))
            return 1;
    }
    // The dependency file goes last: it names an output that now exists.
    if (!options.depfile.empty() &&
        !Write(options.depfile, lc::MakeDepfile(primary, compiler.Dependencies())))
        return 1;
    return 0;
}
