// Feeds arbitrary bytes to the readers of what other clients put on the clipboard or drop:
// a DIB block and a BMP file (CF_DIB and image/bmp) and a text/uri-list. They must answer,
// never read past the block, crash or hang; a DIB that is accepted wraps into a BMP file that
// unwraps to the same bytes, and every file kept from a URI list is an absolute path without
// NUL bytes.
#include "platform/win/DibBlock.h"
#include "platform/win/DropFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the size given, so a read past it is seen.
    const std::vector<std::uint8_t> block(data, data + size);
    std::vector<std::uint8_t> bmp;
    if (lc::win::DibToBmpFile(block.data(), block.size(), &bmp) == lc::kNoErr) {
        std::vector<std::uint8_t> back;
        if (lc::win::BmpFileToDib(bmp.data(), bmp.size(), &back) != lc::kNoErr || back != block)
            std::abort();
    } else if (!bmp.empty()) {
        std::abort();
    }
    std::vector<std::uint8_t> dib;
    static_cast<void>(lc::win::BmpFileToDib(block.data(), block.size(), &dib));

    std::vector<std::string> paths;
    const std::string_view list(reinterpret_cast<const char*>(block.data()), block.size());
    if (lc::win::FilesOfUriList(list, &paths) == lc::kNoErr) {
        if (paths.empty() || paths.size() > lc::win::kMaxDroppedFiles)
            std::abort();
        for (const std::string& path : paths)
            if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
                std::abort();
    }
    return 0;
}
