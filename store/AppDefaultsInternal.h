// What the two halves of the application defaults share inside store/: the defaults store's
// side (AppDefaults.cpp) and the defaults file's (AppDefaultsFile.cpp).
#pragma once

#include "store/AppDefaults.h"
#include "store/StoreLists.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

// Which step of reading the defaults file failed, so that the caller can tell a file that
// cannot be used (the built-in defaults stand in) from a store or memory failure (nothing
// stands in: the file is good and must survive).
enum class DefaultsReadFailure {
    None,
    Path,      // no path of the defaults file: there is no file to speak of
    NoFile,    // the file does not exist
    File,      // it exists but cannot be read whole
    Damaged,   // it was read and fails its checks
    Store,     // the store or memory failed while the lists were made
    Engine,    // the colour engine cannot be used
};

// LoadDefaultsFile, telling how it failed and leaving the path it read in path[0..size)
// (empty when no path was given).
[[nodiscard]] lc::ErrCode LoadDefaultsFileAt(HSTORE store, DEFAULTSLISTS* lists, char* path,
                                             std::size_t size, DefaultsReadFailure* failure);

// Renames the defaults file at `path` to "<path>.damaged", replacing an older one, and answers
// the new name in keptAs[0..size). kErrSpecBadPath when the name does not fit, kErrSpecNoFile
// or kErrSpecRefused when the rename fails (keptAs then empty).
[[nodiscard]] lc::ErrCode SetDefaultsFileAside(const char* path, char* keptAs, std::size_t size);

// Set when a file that could not be used could not be set aside either: WriteDefaultsFile then
// refuses for the rest of the run, so that the file is not written over.
bool& DefaultsWritesRefused();

// Shows `alert` with `reason` when the shell's table is registered; nothing otherwise (the
// caller answers the failure either way).
void ShowDefaultsAlert(std::int16_t alert, lc::ErrCode reason);

// The list `id` of `store`, closed on every way out (a list opened writable has its changes
// marked before it closes).
class ScopedList {
public:
    ScopedList() = default;
    ~ScopedList() { lc::IgnoreCode(CloseStoreList(&m_list), "changes were marked before"); }
    ScopedList(const ScopedList&) = delete;
    ScopedList& operator=(const ScopedList&) = delete;
    [[nodiscard]] lc::ErrCode Open(HSTORE store, std::int16_t id, std::int16_t writable)
    {
        lc::IgnoreCode(CloseStoreList(&m_list), "changes were marked before");
        return OpenStoreList(store, id, writable, &m_list);
    }
    [[nodiscard]] lc::ErrCode Close() { return CloseStoreList(&m_list); }
    HSTORELIST Handle() const { return m_list; }

private:
    HSTORELIST m_list = 0;
};

// Calls visit(begin, end) for the records of each block of an open list, in order, and leaves
// nothing locked. The store's code when a step of the walk fails.
template <typename Visit>
[[nodiscard]] lc::ErrCode ForEachListBlock(HSTORELIST list, Visit visit)
{
    if (FSGetListElementCount(list) == 0)
        return lc::kNoErr;
    for (const std::uint8_t* p = FSFirstElement(list, 0); p; p = FSNextElement(list))
        visit(p, static_cast<const std::uint8_t*>(FSGetListBlockEnd(list)));
    const lc::ErrCode status = FSIterStatus(list);
    lc::IgnoreCode(FSReleaseElement(list), "only the walk's own lock is released");
    return status;
}
