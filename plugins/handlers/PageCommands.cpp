/*
 * Checks the arguments of the page commands and hands them on: turning to a page, inserting or
 * removing pages, and setting the view size. The handlers refuse a wrong state first and bad
 * arguments next, and only then touch the selection, the text wrap or the view. Page numbers are
 * the publication's own, counted from firstPageNumber, and the settings are read afresh on each
 * call. Zero or a negative argument can stand for a default or a special page instead of an error.
 */
#include "plugins/handlers/PageCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "color/MasterRecords.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "storyeditor/StoryWindow.h"
#include "tools/TextWrap.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/PageManagement.h"
#include "view/ViewSize.h"

namespace {

constexpr std::uint16_t kOptionDoubleSided = 0x0001;
constexpr std::uint16_t kOptionFacing = 0x0002;
// The script's page numbers of the next and the previous page, and of the masters.
constexpr std::int16_t kScriptNextPage = -5;
constexpr std::int16_t kScriptPreviousPage = -6;
constexpr std::int16_t kScriptLeftMaster = -3;
constexpr std::int16_t kScriptRightMaster = -4;
// The largest publication.
constexpr std::int32_t kMaxPages = 999;
constexpr std::int32_t kMaxPageNumber = 10000;

// The tool state is tested before the block, so a call that fails both answers kErrNotAvailable.
lc::ErrCode Opening(const CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (CurrentToolState() < kToolTextIdle)
        return kErrNotAvailable;
    if (!c->params)
        return kErrNoParamBlock;
    return lc::kNoErr;
}

// Inclusive: 10 pages from 5 end at 14.
std::int32_t LastPageNumber(const DEFAULTSREC& s) { return s.firstPageNumber + s.pageCount - 1; }

// The master name of argument `index` when the block holds it and it is not empty, else null.
const char* NamedMaster(const CMDCONTEXT* c, std::int16_t index)
{
    // The count is asked first because the name is optional. The pointer returned is the one
    // StringArg gave, not a copy, and the callers use it up before they ask for another argument.
    if (c->params->CountParms() <= index)
        return nullptr;
    const char* name = StringArg(c, index);
    return name && *name ? name : nullptr;
}

}  // namespace

lc::ErrCode CmdGoToPage(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    std::int16_t page = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &page); err != lc::kNoErr)
        return err;
    const DEFAULTSREC& s = CurrentPub().settings;
    // The item holds the page number at first; the branches below replace it with a command id for
    // the next and previous page, and with a master's index for the masters.
    PageCommand command{kSourcePageIcon, 0, page};
    std::int16_t master = 0;
    if (page == kScriptNextPage || page == kScriptPreviousPage) {
        command = PageCommand{0, 0, page == kScriptNextPage ? kCmdNextPage : kCmdPreviousPage};
    } else if (page == kScriptLeftMaster || page == kScriptRightMaster) {
        // The master of a single-sided publication is its right one only.
        if ((s.options & kOptionDoubleSided) == 0 && page == kScriptLeftMaster)
            return ReportBadArg(1);
        master = 1;
        command.item = page == kScriptLeftMaster ? 0 : 1;
        // A master named by the second argument: its page of that side.
        if (const char* name = NamedMaster(c, 1)) {
            std::int32_t ids[2] = {-1, -1}, indexes[2] = {-1, -1};
            if (lc::ErrCode err = FindMasterByName(name, &ids[0], &ids[1], &indexes[0], &indexes[1]);
                err != lc::kNoErr)
                return err;
            // Only the side asked for counts: a negative index there is "not found", whatever the
            // other side has.
            const std::int32_t index = indexes[page == kScriptLeftMaster ? 0 : 1];
            if (index < 0)
                return kErrMasterNotFound;
            command.item = static_cast<std::int16_t>(index);
        }
    } else if (page == 0 || s.pageCount < 1 || page < s.firstPageNumber || page > LastPageNumber(s)) {
        // With 10 pages from 5, the numbers 5 to 14 pass. 0 is refused whatever the first number
        // is.
        return ReportBadArg(1);
    }
    // Done before the turn, while the present page is still the current one. A failure does not
    // hold the turn back.
    if (TextWrapPending())
        lc::IgnoreCode(RecomputePageTextWrap(), "the wrap is recomputed on the page turned to");
    const std::int32_t result = GoToPageCmd(command, &CurrentToolState(), master);
    return static_cast<lc::ErrCode>(result);
}

lc::ErrCode CmdInsertPages(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    std::int16_t count = 0, where = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &count); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ShortArg(c, 1, &where); err != lc::kNoErr)
        return err;
    const DEFAULTSREC& s = CurrentPub().settings;
    const bool facing = (s.options & kOptionFacing) != 0;
    // A negative place means place 1, and a count below 1 means 2 pages with facing pages, else 1.
    if (where < 0)
        where = 1;
    if (count < 1)
        count = facing ? 2 : 1;
    // Tested after the defaults are filled in, so they count too: at 998 pages with facing pages,
    // a count of 0 becomes 2 and is refused. The second limit lets the last page number reach 9999
    // at most.
    if (count + s.pageCount > kMaxPages || count + s.pageCount + s.firstPageNumber > kMaxPageNumber)
        return ReportBadArg(1);
    InsertPagesRecord defaults{};
    DefaultInsertPagesRecord(&defaults);
    InsertPagesCommand command{};
    command.count = count;
    command.leftMasterId = defaults.leftMasterId;
    command.rightMasterId = defaults.rightMasterId;
    // Masters named by the third and fourth arguments: the first gives the sides it has, the
    // second then the right side (and the left one where the first gave none). A name that is
    // no master is refused rather than passed over.
    bool leftNamed = false;
    for (std::int16_t at = 2; at < 4; ++at) {
        const char* name = NamedMaster(c, at);
        if (!name)
            continue;
        std::int32_t leftId = -1, rightId = -1, leftIndex = -1, rightIndex = -1;
        if (lc::ErrCode err = FindMasterByName(name, &leftId, &rightId, &leftIndex, &rightIndex);
            err != lc::kNoErr)
            return err;
        if (leftId == -1 && rightId == -1)
            return kErrMasterNotFound;
        // If A and B both have two sides, "A" "B" gives the left of A and the right of B. If A has
        // only a right side, B gives both, as its right id replaces A's. A side neither name gives
        // keeps its default.
        if (leftId != -1 && (at == 2 || !leftNamed)) {
            command.leftMasterId = leftId;
            leftNamed = true;
        }
        if (rightId != -1)
            command.rightMasterId = rightId;
    }
    // The place becomes the page the new ones go before. On a spread of 4 and 5, with 5 as
    // defaults.currentPage, place 0 gives 4 and place 2 gives 5.
    switch (where) {
    case 0:
        // Before the current page, or before the first page of its two-page spread.
        command.where = defaults.twoPageSpread != 0 ? static_cast<std::int16_t>(defaults.currentPage - 1)
                                                    : s.currentPage;
        break;
    case 1: command.where = static_cast<std::int16_t>(defaults.where); break;
    // Between the two pages of a spread, so it is refused when there is no spread.
    case 2:
        if (defaults.twoPageSpread == 0)
            return ReportBadArg(2);
        command.where = defaults.currentPage;   // the spread's second page
        break;
    default: return ReportBadArg(2);
    }
    // The arguments have all been accepted by now, so a command refused above leaves the selection
    // as it was.
    lc::IgnoreCode(ClearSelection(&CurrentToolState(), -1), "nothing selected stays so");
    return DoInsertPages(&command, kCommandInsertPages);
}

lc::ErrCode CmdRemovePages(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    std::int16_t first = 0, last = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &first); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ShortArg(c, 1, &last); err != lc::kNoErr)
        return err;
    const DEFAULTSREC& s = CurrentPub().settings;
    if (first < s.firstPageNumber || first > LastPageNumber(s))
        return ReportBadArg(1);
    // Zero or less stands for "the first page only".
    if (last <= 0)
        last = first;
    // Nothing past the last page can go.
    if (last < first || last > LastPageNumber(s))
        return ReportBadArg(2);
    lc::IgnoreCode(ClearSelection(&CurrentToolState(), -1), "nothing selected stays so");
    // The record takes a start and a count: pages 3 to 5 become 3 and 3.
    const RemovePagesCommand command{first, static_cast<std::int16_t>(last - first + 1)};
    return DoRemovePages(&command, kCommandRemovePages);
}

lc::ErrCode CmdSetViewSize(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    // Opening is not used here: the block is tested before the tool state, so a call that fails
    // both answers kErrNoParamBlock.
    if (!c->params)
        return kErrNoParamBlock;
    if (CurrentToolState() < kToolTextIdle)
        return kErrNotAvailable;
    std::int16_t view = 0, option = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &view); err != lc::kNoErr)
        return err;
    if (c->params->CountParms() > 1) {
        if (lc::ErrCode err = ShortArg(c, 1, &option); err != lc::kNoErr)
            return err;
    }
    struct Named {
        std::int16_t view;
        std::uint16_t command;
    };
    static constexpr Named kNamed[] = {
        {25, kCmdView25}, {50, kCmdView50}, {75, kCmdView75}, {100, kCmdViewActualSize},
        {200, kCmdView200}, {400, kCmdView400}, {-4, kCmdViewPasteboard}, {-3, kCmdViewFitWindow},
    };
    for (const Named& n : kNamed)
        if (n.view == view) {
            // Any option other than 0, -1 and -2 asks for all pages.
            const bool allPages = option != 0 && option != -1 && option != -2;
            return ApplyViewCommand(n.command, allPages ? kViewCmdAllPages : 0);
        }
    // Only sizes without a command of their own get here. The range keeps the division below away
    // from zero and its result within 16 bits: 150 gives 170, 800 gives 32.
    if (lc::ErrCode err = CheckShortRange(view, 25, 800, 1); err != lc::kNoErr)
        return err;
    lc::IgnoreCode(FSMarkModified(CurrentPub().store), "the view is kept in memory either way");
    UpdateSelectionCenter();
    // A custom size: the reduction in 1/256 of actual size.
    SetViewSize(kViewCustom, static_cast<std::int16_t>(25600 / view), 0);
    return lc::kNoErr;
}
