/*
 * Walks the style list through one shared helper and, on top of it, finds a style by name, clears
 * the new flag of styles, or copies the new ones into a name list. The helper leaves the last
 * record it visited locked, so each user releases it once the walk is over. Styles are picked for
 * the name list by the same flag that ClearNewStyleFlags removes, so the names have to be added
 * before the flags are cleared.
 */
#include "text/StyleList.h"

#include "text/NameList.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string NameAt(const std::uint8_t* record, std::size_t at)
{
    const char* name = reinterpret_cast<const char*>(record + at);
    // The length is capped at the field size, so a name that fills its field without a closing
    // zero is not read past its end.
    return std::string(name, strnlen(name, kStyleNameSize));
}

std::uint16_t FlagsOf(const std::uint8_t* record)
{
    return lc::LoadLE16(record);
}

// The records are read one by one by index so that a damaged list ends the walk with its
// status instead of a partial answer.
template <typename Visit>
lc::ErrCode ForEachStyle(HSTORELIST styles, Visit&& visit)
{
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(styles));
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* record = FSLockElement(styles, i, 0);
        if (!record)
            return lc::Fail(FSIterStatus(styles) != lc::kNoErr ? FSIterStatus(styles)
                                                                : lc::kErrBadHandle);
        // A visitor that returns false ends the walk early, and the result is still kNoErr.
        if (!visit(i, record))
            break;
    }
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode FindStyleByName(HSTORELIST styles, const char* name, std::int32_t* index)
{
    if (!index || !name)
        return lc::Fail(lc::kErrRefused);
    *index = -1;
    std::int32_t found = -1;
    const lc::ErrCode err = ForEachStyle(styles, [&](std::int32_t i, const std::uint8_t* r) {
        if ((FlagsOf(r) & kStyleRemoved) == 0 && NameAt(r, kStyleNameAt) == name) {
            found = i;
            return false;
        }
        return true;
    });
    lc::IgnoreCode(FSReleaseElement(styles), "nothing or a read lock");
    if (err == lc::kNoErr)
        *index = found;
    return err;
}

lc::ErrCode ClearNewStyleFlags(HSTORELIST styles)
{
    lc::ErrCode markErr = lc::kNoErr;
    const lc::ErrCode err = ForEachStyle(styles, [&](std::int32_t, std::uint8_t* r) {
        if (FlagsOf(r) & kStyleNew) {
            lc::StoreLE16(r, static_cast<std::uint16_t>(FlagsOf(r) & ~kStyleNew));
            // A failed mark stops the walk, which itself reports kNoErr, so markErr carries the
            // failure out.
            markErr = FSMarkModified(FSGetListCurrentBlock(styles));
        }
        return markErr == lc::kNoErr;
    });
    lc::IgnoreCode(FSReleaseElement(styles), "nothing or the last record");
    return err != lc::kNoErr ? err : markErr;
}

lc::ErrCode AddNewStylesToNameList(HSTORELIST styles, HSTORELIST names, std::uint16_t flags)
{
    struct NewStyle {
        std::string name;
        std::int32_t key;
    };
    std::vector<NewStyle> added;
    lc::ErrCode err = ForEachStyle(styles, [&](std::int32_t, const std::uint8_t* r) {
        if ((FlagsOf(r) & (kStyleNew | kStyleRemoved)) == kStyleNew)
            added.push_back({NameAt(r, kStyleNameAt),
                             static_cast<std::int32_t>(lc::LoadLE32(r + kStyleKeyAt))});
        return true;
    });
    lc::IgnoreCode(FSReleaseElement(styles), "nothing or the last record");
    if (err != lc::kNoErr)
        return err;

    // The names were copied and the style list released before this loop touches the name list.
    // Entries added before a failing insertion stay there.
    for (const NewStyle& style : added) {
        // Kept in the name list's order (after its fixed entries); a name already there with
        // the same key is not added twice.
        err = InsertNameEntry(names, style.name.c_str(), style.key, flags, nullptr);
        if (err != lc::kNoErr && err != kErrNameEntryExists)
            return err;
    }
    return lc::kNoErr;
}
