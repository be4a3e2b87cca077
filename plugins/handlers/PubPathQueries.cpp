/*
 * Answers two queries by filling numbered slots of the caller's reply block from the store's file
 * record and the book list. Both refuse a call without a reply block first, then one without a
 * publication or store. A publication with no file of its own is shown by a text instead of a
 * path, and an empty path fails the query.
 */
#include "plugins/handlers/PubPathQueries.h"

#include "plugins/commands/HandlerFrame.h"

#include "foundation/ResourceStrings.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"
#include "store/BookNumbering.h"
#include "store/PageRecords.h"
#include "store/Scopes.h"
#include "store/StoreLists.h"
#include "text/BookList.h"
#include "tools/ToolState.h"
#include "view/PubWindow.h"

#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kStringThisPublication = 10003;

// The length is bounded by the field, so a path that fills it without a terminating zero is still
// read correctly.
std::string SpecPath(const _FILESPEC& spec) { return std::string(spec.path, strnlen(spec.path, sizeof spec.path)); }

// The numbering choice of the book options as the query numbers it.
std::int16_t NumberingMode(std::uint16_t options)
{
    // The bits are tested in a fixed order and the first one set wins: with next page and next odd
    // page both set, the answer is 1.
    if (options & kBookNextPage)
        return 1;
    if (options & kBookNextOddPage)
        return 2;
    if (options & kBookNextEvenPage)
        return 3;
    return 0;
}


}  // namespace

lc::ErrCode QueryPubPath(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    if (CurrentToolState() == 1 || !CurrentPub().store)
        return kErrNotAvailable;
    const _FILESPEC* spec = FSGetFileSpec(CurrentPub().store);
    if (!spec)
        return kErrCmdFailed;
    std::string text = (spec->flags & kSpecNoOwnFile) ? PubWindowTitle() : SpecPath(*spec);
    if (!(spec->flags & kSpecNoOwnFile) && text.empty())
        return kErrCmdFailed;
    return c->reply->PutParm(0, kXString, text.c_str(), 0);
}

lc::ErrCode QueryBookList(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    if (CurrentToolState() == 1 || !CurrentPub().store)
        return kErrNotAvailable;
    const std::int16_t mode = NumberingMode(CurrentBookOptions());
    if (lc::ErrCode err = c->reply->PutParm(0, kXShort, &mode, 0); err != lc::kNoErr)
        return err;
    const std::int16_t listId = CurrentBookListId();
    // Without a book list the query still succeeds, with slot 0 as its whole reply.
    if (listId <= 0)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoreList(CurrentPub().store, listId, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    // Slot 1 holds 0 until the last path is in and gets the real count at the end, so a failure
    // halfway leaves no count that promises missing entries. With three entries the paths take
    // slots 2 to 4.
    const std::int16_t reserved = 0;
    if (lc::ErrCode err = c->reply->PutParm(1, kXShort, &reserved, 0); err != lc::kNoErr)
        return err;
    const std::int32_t count = BookEntryCount(list);
    for (std::int32_t i = 0; i < count; ++i) {
        BookEntry entry{};
        if (lc::ErrCode err = ReadBookEntry(list, i, &entry); err != lc::kNoErr)
            return err;
        const _FILESPEC spec = BookEntrySpec(entry);
        std::string path = (spec.flags & kSpecNoOwnFile) ? lc::ResText(kStringThisPublication) : SpecPath(spec);
        if (path.empty())
            return kErrCmdFailed;
        if (lc::ErrCode err = c->reply->PutParm(static_cast<std::int16_t>(2 + i), kXString, path.c_str(), 0);
            err != lc::kNoErr)
            return err;
    }
    const std::int16_t shown = static_cast<std::int16_t>(count);
    return c->reply->PutParm(1, kXShort, &shown, 0);
}
