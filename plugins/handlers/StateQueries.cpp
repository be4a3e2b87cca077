/*
 * Answers the version query by filling the reply block with text lines and a count. Slots 0 to 3
 * take the product line and three library versions, slot 4 the number of Additions, and the slots
 * from 5 on a line for each Addition. The first failed put ends the query with its error.
 */
#include "plugins/handlers/StateQueries.h"

#include "plugins/commands/HandlerFrame.h"

#include "platform/plugmgr/AdditionSet.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr int kProductMajor = 6;
constexpr int kProductMinor = 52;
// The version words of the program's store, memory and image libraries.
constexpr std::uint32_t kStoreLibraryVersion = 0x06050000;
constexpr std::uint32_t kMemoryLibraryVersion = 0x06050000;
constexpr std::uint32_t kImageLibraryVersion = 0x04000000;

lc::ErrCode PutText(CMDCONTEXT* c, std::int16_t slot, const std::string& text)
{
    return c->reply->PutParm(slot, kXString, text.c_str(), 0);
}

}  // namespace

// 0x06050000 gives "6 . 5"; the lower two bytes are not shown. The longest result, "255 . 255",
// fits the buffer easily.
std::string VersionWordText(std::uint32_t version)
{
    char text[24];
    std::snprintf(text, sizeof text, "%u . %u", version >> 24, (version >> 16) & 0xFFu);
    return text;
}

lc::ErrCode GetVersionInfo(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    char product[40];
    std::snprintf(product, sizeof product, "Velmo Leafcraft %d.%d", kProductMajor, kProductMinor);
    const std::string lines[] = {product, VersionWordText(kStoreLibraryVersion),
                                 VersionWordText(kMemoryLibraryVersion),
                                 VersionWordText(kImageLibraryVersion)};
    for (std::int16_t i = 0; i < 4; ++i)
        if (lc::ErrCode err = PutText(c, i, lines[i]); err != lc::kNoErr)
            return err;
    // The count's slot first, filled once the lines are in.
    std::int16_t count = 0;
    if (lc::ErrCode err = c->reply->PutParm(4, kXShort, &count, 0); err != lc::kNoErr)
        return err;
    for (std::size_t i = 0; i < LCAdditionCount(); ++i) {
        const LCAdditionRecord* addition = LCAdditionAt(i);
        // An Addition named Foo at dir/foo.bin gives "Foo (foo.bin)", so its folder stays out of
        // the reply.
        const std::string line =
            addition->name + " (" + std::filesystem::path(addition->path).filename().string() + ")";
        // Counted before the put, so the first Addition lands in slot 5, just past the count.
        ++count;
        if (lc::ErrCode err = PutText(c, static_cast<std::int16_t>(4 + count), line);
            err != lc::kNoErr)
            return err;
    }
    return c->reply->PutParm(4, kXShort, &count, 0);
}
