// Feeds arbitrary bytes to what a paste reads of another program's clipboard: a browser's
// bookmark record, plain text made story characters, and a DIB's pixels. They must answer,
// never read past the block, crash or hang; a bookmark's fields stay within their own bytes,
// the story characters hold no control byte but tab and carriage return, and a DIB that is
// read has one Rgb pixel for every pixel its header names.
#include "exchange/clipboard/ClipText.h"
#include "exchange/clipboard/PictureConvert.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the size given, so a read past it is seen.
    const std::vector<std::uint8_t> block(data, data + size);

    BookmarkRecord bookmark;
    ReadBookmarkRecord(block.data(), block.size(), &bookmark);
    if (bookmark.url.size() > kBookmarkFieldSize || bookmark.title.size() > kBookmarkFieldSize ||
        bookmark.url.find('\0') != std::string::npos ||
        bookmark.title.find('\0') != std::string::npos)
        std::abort();

    const std::string chars =
        StoryCharsOfClipboardText(reinterpret_cast<const char*>(block.data()), block.size());
    if (chars.size() > block.size())
        std::abort();
    for (const char c : chars)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r')
            std::abort();

    lc::image::Image image;
    if (DibToImage(block.data(), block.size(), &image) == lc::kNoErr) {
        const auto pixels = static_cast<std::uint64_t>(image.width) *
                            static_cast<std::uint64_t>(image.height);
        if (image.width <= 0 || image.height <= 0 || image.planes != 3 ||
            image.pixels.size() != pixels * 3 || pixels > kMaxDibPixels)
            std::abort();
    }
    return 0;
}
