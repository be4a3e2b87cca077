/*
 * Reads page numbers, options, sizes, masters and the save state of the current publication and
 * writes them into slots of the reply block. The queries open with PubOpening, except the page
 * count, which has an answer even without a publication. Single 16-bit answers go out through
 * PutWord, longer values and names straight through PutParm. A query ends at its first failing
 * write and returns that error.
 */
#include "plugins/handlers/PubStateQueries.h"

#include "plugins/commands/HandlerFrame.h"

#include "color/MasterRecords.h"

#include "platform/plugmgr/ParamBlock.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "tools/ToolState.h"

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint16_t kOptionDoubleSided = 0x0001;
constexpr std::uint16_t kOptionFacing = 0x0002;
// The page numbers by which scripts name the masters.
constexpr std::int16_t kScriptLeftMaster = -3;
constexpr std::int16_t kScriptRightMaster = -4;

// A reply block, and a publication to read.
lc::ErrCode PubOpening(const CMDCONTEXT* c)
{
    // The reply block is tested first, so a call lacking both gets kErrNoReplyBlock.
    if (!c->reply)
        return kErrNoReplyBlock;
    if (CurrentToolState() == kToolNoPub)
        return kErrNotAvailable;
    return lc::kNoErr;
}

lc::ErrCode PutWord(CMDCONTEXT* c, std::int16_t slot, std::int16_t type, std::int16_t value)
{
    return c->reply->PutParm(slot, type, &value, 0);
}

}  // namespace

lc::ErrCode GetPageCount(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    // No publication counts as 0 pages rather than an error, which is why PubOpening is not used
    // here.
    const std::int16_t pages = CurrentToolState() == kToolNoPub ? 0 : CurrentPub().settings.pageCount;
    return PutWord(c, 0, kXShort, pages);
}

lc::ErrCode GetCurrentPage(CMDCONTEXT* c)
{
    if (lc::ErrCode err = PubOpening(c); err != lc::kNoErr)
        return err;
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC& s = g.settings;
    // A two-page spread on show is named by its left page.
    const bool spread = (s.options & kOptionFacing) != 0 && g.leftPageAbsent != g.rightPagePresent;
    // Starts as the stored number and is replaced on a master page or for the right half of a
    // spread. With facing pages on, a left page that is not absent (0) and a right page that is
    // present (1) differ, which makes a spread.
    std::int16_t page = s.currentPage;
    if (IsOnMasterPage(s)) {
        // A single-sided publication has its right master only; a double-sided one names the
        // master of the side entered.
        const bool left = (s.options & kOptionDoubleSided) != 0 &&
                          (spread || g.master.kind == kMasterKindLeft);
        page = left ? kScriptLeftMaster : kScriptRightMaster;
    } else if (spread && IsRightPageNum(&s, page) && page > s.firstPageNumber) {
        // With pages 4 and 5 on show and 5 current, the answer is 4. The test against
        // firstPageNumber keeps the result from falling below the publication's first page.
        page = static_cast<std::int16_t>(page - 1);
    }
    return PutWord(c, 0, kXShort, page);
}

lc::ErrCode GetPubFlags(CMDCONTEXT* c)
{
    if (lc::ErrCode err = PubOpening(c); err != lc::kNoErr)
        return err;
    const std::uint16_t options = CurrentPub().settings.options;
    if (lc::ErrCode err = PutWord(c, 0, kXBool, (options & kOptionDoubleSided) != 0 ? 1 : 0);
        err != lc::kNoErr)
        return err;
    return PutWord(c, 1, kXBool, (options & kOptionFacing) != 0 ? 1 : 0);
}

lc::ErrCode GetPubPageSize(CMDCONTEXT* c)
{
    if (lc::ErrCode err = PubOpening(c); err != lc::kNoErr)
        return err;
    const ShortRect& page = CurrentPub().settings.rightPage;
    // Taken from the right page's rectangle and kept as 32-bit values, because the slots are
    // written as kXLong.
    const std::int32_t size[2] = {page.right - page.left, page.bottom - page.top};
    for (std::int16_t i = 0; i < 2; ++i)
        if (lc::ErrCode err = c->reply->PutParm(i, kXLong, &size[i], 0); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

lc::ErrCode QueryMasterName(CMDCONTEXT* c)
{
    if (lc::ErrCode err = PubOpening(c); err != lc::kNoErr)
        return err;
    if (!c->params)
        return kErrNoParamBlock;
    std::int32_t id = 0;
    if (lc::ErrCode err = LongArg(c, 0, &id); err != lc::kNoErr)
        return err;
    // Room for 32 characters and the terminating zero.
    char name[33] = {};
    if (lc::ErrCode err = GetMasterName(name, id, -1); err != lc::kNoErr)
        return err;
    return c->reply->PutParm(0, kXString, name, 0);
}

lc::ErrCode QueryMasterList(CMDCONTEXT* c)
{
    if (lc::ErrCode err = PubOpening(c); err != lc::kNoErr)
        return err;
    std::vector<MasterListEntry> masters;
    if (lc::ErrCode err = BuildMasterList(0, -1, &masters); err != lc::kNoErr)
        return err;
    // The first entry is "None", which stands for no master record.
    std::int16_t slot = 0;
    if (lc::ErrCode err = PutWord(c, slot++, kXShort, static_cast<std::int16_t>(masters.size() - 1));
        err != lc::kNoErr)
        return err;
    // Starts at 1 to pass over "None". Two masters give 2 in slot 0, then an id and a name in
    // slots 1 and 2 and again in slots 3 and 4.
    for (std::size_t i = 1; i < masters.size(); ++i) {
        if (lc::ErrCode err = c->reply->PutParm(slot++, kXLong, &masters[i].rightId, 0);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = c->reply->PutParm(slot++, kXString, masters[i].name.c_str(), 0);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode QueryPubFileState(CMDCONTEXT* c)
{
    if (lc::ErrCode err = PubOpening(c); err != lc::kNoErr)
        return err;
    const std::uint16_t state = FSQueryState(CurrentPub().store);
    // Other state bits are masked off, so callers see just the two documented ones.
    return PutWord(c, 0, kXShort,
                   static_cast<std::int16_t>(state & (kStoreStateChanged | kStoreStateCheckpoint)));
}
