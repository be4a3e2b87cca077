// Runs a fuzz entry point over every file of the folders (or files) named on the command
// line, so that the seeds and every kept finding replay as an ordinary test in builds
// without libFuzzer. Exits nonzero when a folder cannot be read or holds no input at all.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool ReplayFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path root(argv[i]);
        std::error_code error;
        if (std::filesystem::is_regular_file(root, error)) {
            if (!ReplayFile(root))
                return 2;
            ++replayed;
            continue;
        }
        std::filesystem::recursive_directory_iterator it(root, error);
        if (error) {
            std::fprintf(stderr, "fuzz replay: cannot read %s\n", argv[i]);
            return 2;
        }
        for (const auto& entry : it) {
            if (!entry.is_regular_file())
                continue;
            if (!ReplayFile(entry.path())) {
                std::fprintf(stderr, "fuzz replay: cannot read %s\n", entry.path().c_str());
                return 2;
            }
            ++replayed;
        }
    }
    std::printf("fuzz replay: %d inputs ran\n", replayed);
    return replayed > 0 ? 0 : 1;
}
