#include "plugins/handlers/LayoutViewCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "color/MasterRecords.h"
#include "edit/TextLocate.h"
#include "edit/TextTyping.h"
#include "plugins/handlers/EditCommands.h"
#include "storyeditor/StoryKeys.h"
#include "color/ColoursPalette.h"
#include "platform/store/Store.h"
#include "store/LayoutEvent.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/SaveClose.h"
#include "store/Segment.h"
#include "store/services/ShellServices.h"
#include "store/WaitCursor.h"
#include "storyeditor/StoryWindow.h"
#include "text/EditStory.h"
#include "tools/Guides.h"
#include "tools/Autoflow.h"
#include "tools/Invalidate.h"
#include "tools/ToolState.h"
#include "view/DrawPipeline.h"
#include "view/Rulers.h"
#include "view/ViewSize.h"
#include "view/WindowChildren.h"

#include <string>

namespace {

constexpr std::uint16_t kOptionDoubleSided = 0x0001;
constexpr std::uint16_t kOptionFacing = 0x0002;
constexpr std::uint16_t kOptionRulers = 0x0008;
// The go-to-page request of the dialog: the flag that asks for it, and its command word.
constexpr std::uint16_t kGoToPageAskFlag = 0x0020;
constexpr std::int16_t kGoToPageDialogCommand = 1025;
// A recomposition with nothing to do, and the alert context of a failed text change.
constexpr lc::ErrCode kErrRecomposeNothing = 5422;
constexpr std::int16_t kMsgTextChange = 8101;

void MarkPubChanged()
{
    lc::IgnoreCode(FSMarkModified(CurrentPub().store), "the change is kept in memory either way");
}

// Not in the story editor, with a publication, and the blocks asked for.
lc::ErrCode LayoutOpening(const CMDCONTEXT* c, bool params, bool reply)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (CurrentToolState() == kToolNoPub)
        return kErrNotAvailable;
    if (params && !c->params)
        return kErrNoParamBlock;
    if (reply && !c->reply)
        return kErrNoReplyBlock;
    return lc::kNoErr;
}

bool OddToolState(std::int16_t low, std::int16_t high)
{
    const std::int16_t state = CurrentToolState();
    return state >= low && state <= high && (state & 1) != 0;
}

lc::ErrCode PutShort(CMDCONTEXT* c, std::int16_t& slot, std::int16_t value)
{
    return c->reply->PutParm(slot++, kXShort, &value, 0);
}

lc::ErrCode PutLong(CMDCONTEXT* c, std::int16_t& slot, std::int32_t value)
{
    return c->reply->PutParm(slot++, kXLong, &value, 0);
}

// The sides of the current page whose columns a script sees: both halves of a two-page
// spread on show, else the page's own side.
int ShownSides(int sides[2])
{
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC& s = g.settings;
    if ((s.options & kOptionFacing) != 0 && g.leftPageAbsent != g.rightPagePresent) {
        sides[0] = 0;
        sides[1] = 1;
        return 2;
    }
    sides[0] = (s.options & kOptionDoubleSided) != 0 && !IsRightPageNum(&s, s.currentPage) ? 0 : 1;
    return 1;
}

}  // namespace

lc::ErrCode CmdSetObjectFlag(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!OddToolState(7, 29))
        return kErrNotAvailable;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t value = 0;
    if (ShortArg(c, 0, &value) != lc::kNoErr)
        return ReportBadArg(1);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkInline, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if (!IsSegmentSelected(*seg))
            continue;
        const std::uint16_t want = (value & 1) != 0 ? kSeg2NonPrinting : 0;
        if ((seg->flags2 & kSeg2NonPrinting) == want)
            continue;
        seg->flags2 = static_cast<std::uint16_t>((seg->flags2 & ~kSeg2NonPrinting) | want);
        InvalSegment(seg);
        DirtyCurSegment(&it);
    }
    return lc::kNoErr;
}

lc::ErrCode CmdDeferRedraw(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t resume = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &resume); err != lc::kNoErr)
        return err;
    if (resume < 0)
        resume = 1;
    if (IsStoryEditorActive() || CurrentToolState() == kToolNoPub)
        return lc::kNoErr;   // the story window draws as it types; nothing else to hold back
    if (resume != 0)
        InvalPubView();
    lc::IgnoreCode(DeferPubRedraw(resume != 0 ? 1 : 0), "without a region the view paints at once");
    return lc::kNoErr;
}

lc::ErrCode CmdGoToPageDialog(CMDCONTEXT* c)
{
    if (lc::ErrCode err = LayoutOpening(c, false, false); err != lc::kNoErr)
        return err;
    const PageCommand ask{0, kGoToPageAskFlag, kGoToPageDialogCommand};
    static_cast<void>(GoToPageCmd(ask, &CurrentToolState(), 0));   // a failure shows its alert
    return lc::kNoErr;
}

lc::ErrCode CmdRenameMaster(CMDCONTEXT* c)
{
    if (CurrentToolState() < kToolTextIdle)
        return kErrNotAvailable;
    if (!c->params)
        return kErrNoParamBlock;
    const char* from = StringArg(c, 0);
    const char* to = StringArg(c, 1);
    const std::string current = from ? from : "";
    const std::string wanted = to ? to : "";
    if (current.empty())
        return ReportBadArg(1);
    if (wanted.empty())
        return ReportBadArg(2);
    std::int16_t existing = 0;
    if (lc::ErrCode err = ShortArg(c, 2, &existing); err != lc::kNoErr)
        return err;
    if (existing != 0 && existing != 1)
        return ReportBadArg(3);
    MasterInfo info{};
    CopyMasterName(info.leftName, current.c_str());
    if (lc::ErrCode err = GetMasterInfo(&info); err != lc::kNoErr)
        return err;
    CopyMasterName(info.rightName, current.c_str());
    CopyMasterName(info.leftName, wanted.c_str());
    const lc::ErrCode check = CheckMasterName(info.leftName, info.leftId, false, nullptr);
    if (check == kErrMasterNameInUse && existing == 1)
        return lc::kNoErr;   // a master of that name is there already
    if (check != lc::kNoErr)
        return check == kErrMasterNameUnusable ? ReportBadArg(2) : check;
    if (std::string(info.leftName) == current)
        return lc::kNoErr;
    if (lc::ErrCode err = ChangeMasterOptions(info); err != lc::kNoErr)
        return err;
    MarkPubChanged();
    return lc::kNoErr;
}

lc::ErrCode CmdSetPubFlag1000(CMDCONTEXT* c)
{
    if (lc::ErrCode err = LayoutOpening(c, true, false); err != lc::kNoErr)
        return err;
    std::int16_t value = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &value); err != lc::kNoErr)
        return err;
    const bool on = (value & 1) != 0;
    if (((CurrentPub().settings.options & kDefaultsSecondViewOption) != 0) == on)
        return lc::kNoErr;
    {
        CurrentPubChange pub;
        pub->settings.options = static_cast<std::uint16_t>(
            on ? pub->settings.options | kDefaultsSecondViewOption
               : pub->settings.options & ~kDefaultsSecondViewOption);
    }
    ShowPubChildWindows(on ? 1 : 0);
    MarkPubChanged();
    return lc::kNoErr;
}

lc::ErrCode CmdEditStory(CMDCONTEXT* c)
{
    if (lc::ErrCode err = LayoutOpening(c, false, false); err != lc::kNoErr)
        return err;
    ScopedWaitCursor wait;
    EditStoryCommand(CurrentToolState());
    return lc::kNoErr;
}

lc::ErrCode QueryRulerGuides(CMDCONTEXT* c)
{
    if (lc::ErrCode err = LayoutOpening(c, false, true); err != lc::kNoErr)
        return err;
    const PageRecord& page = CurrentPub().page;
    const GuideCounts counts = ClampedGuideCounts(page);
    const bool vertical = c->row.id == kCmdVerticalRulerGuides;
    const GuideAxis axis = vertical ? GuideAxis::Vertical : GuideAxis::Horizontal;
    const std::int16_t count = vertical ? counts.vertical : counts.horizontal;
    const ShortPoint zero = ScriptZeroPoint();
    std::int16_t slot = 0;
    if (lc::ErrCode err = PutShort(c, slot, count); err != lc::kNoErr)
        return err;
    for (std::int16_t i = 0; i < count; ++i) {
        const std::int32_t at = GetPageGuide(page, axis, static_cast<std::size_t>(i));
        if (lc::ErrCode err = PutLong(c, slot, at - (vertical ? zero.h : zero.v)); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode QueryColumnGuides(CMDCONTEXT* c)
{
    if (lc::ErrCode err = LayoutOpening(c, false, true); err != lc::kNoErr)
        return err;
    const PageRecord& page = CurrentPub().page;
    std::int16_t slot = 0;
    if (c->row.id == kCmdColumnWords) {
        for (int side = 0; side < 2; ++side)
            if (lc::ErrCode err = PutShort(c, slot, PageColumnsRunDown(page, side) ? 1 : 0); err != lc::kNoErr)
                return err;
        for (int side = 0; side < 2; ++side)
            if (lc::ErrCode err = PutShort(c, slot, PageColumnCount(page, side)); err != lc::kNoErr)
                return err;
        return lc::kNoErr;
    }
    int sides[2] = {1, 1};
    const int shown = ShownSides(sides);
    std::int16_t total = 0;
    for (int i = 0; i < shown; ++i)
        total = static_cast<std::int16_t>(total + PageColumnCount(page, sides[i]));
    if (lc::ErrCode err = PutShort(c, slot, total); err != lc::kNoErr)
        return err;
    const ShortPoint zero = ScriptZeroPoint();
    for (int i = 0; i < shown; ++i) {
        const int side = sides[i];
        const std::int32_t origin = PageColumnsRunDown(page, side) ? zero.v : zero.h;
        for (int column = 0; column < PageColumnCount(page, side); ++column) {
            std::int16_t start = 0, end = 0;
            GetPageColumn(page, side, column, &start, &end);
            if (lc::ErrCode err = PutLong(c, slot, start - origin); err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = PutLong(c, slot, end - origin); err != lc::kNoErr)
                return err;
        }
    }
    return lc::kNoErr;
}

lc::ErrCode QueryPageIdOrNumber(CMDCONTEXT* c)
{
    const DocumentState& g = CurrentPub();
    if (CurrentToolState() == kToolNoPub || g.store == 0)
        return kErrNotAvailable;
    if (!c->params)
        return kErrNoParamBlock;
    if (!c->reply)
        return kErrNoReplyBlock;
    HSTORELIST pages = 0;
    if (FSOpenList(g.store, g.settings.pageListId, 0, &pages) != lc::kNoErr)
        return kErrCmdFailed;
    lc::ErrCode err = lc::kNoErr;
    std::int16_t slot = 0;
    if (c->row.id == kCmdPageNumberOfId) {
        std::int32_t id = 0;
        err = LongArg(c, 0, &id);
        if (err == lc::kNoErr && (id < 0 || FSIndexOfId(pages, id) < 0))
            err = kErrBadValue;
        if (err == lc::kNoErr)
            err = PutShort(c, slot, static_cast<std::int16_t>(PageIdToIndex(pages, id, false)));
    } else {
        std::int16_t number = 0;
        err = ShortArg(c, 0, &number);
        const std::int32_t index = number - g.settings.firstPageNumber;
        if (err == lc::kNoErr &&
            (index < 0 || static_cast<std::uint32_t>(index) >= FSGetListElementCount(pages)))
            err = kErrBadValue;
        if (err == lc::kNoErr)
            err = PutLong(c, slot, FSIdAtIndex(pages, index));
    }
    lc::IgnoreCode(FSCloseList(pages), "a read-only handle of a lookup");
    return err;
}

lc::ErrCode CmdSetViewCenter(CMDCONTEXT* c)
{
    if (lc::ErrCode err = LayoutOpening(c, true, false); err != lc::kNoErr)
        return err;
    ShortPoint centre{};
    if (lc::ErrCode err = PagePointArgs(c, 0, &centre); err != lc::kNoErr)
        return err;
    CenterViewOnPagePoint(centre.h, centre.v);
    const DEFAULTSREC& s = CurrentPub().settings;
    SetRulerUnits(s.horizontalUnit, s.verticalUnit);
    InvalPubView();
    if ((s.options & kOptionRulers) != 0)
        InvalRulers();
    if (CurrentToolState() == kToolTextRange)
        lc::IgnoreCode(LocateTextSelection(), "the selection shows where it was");
    return lc::kNoErr;
}

lc::ErrCode CmdMoveColumnGuide(CMDCONTEXT* c)
{
    if (lc::ErrCode err = LayoutOpening(c, true, false); err != lc::kNoErr)
        return err;
#pragma pack(push, 1)
    struct {
        std::int16_t guide, edge;
        std::int32_t position;
        std::int16_t page;
    } m{};
#pragma pack(pop)
    static_assert(sizeof m == 10);
    if (lc::ErrCode err = c->params->Lock(&m, sizeof m); err != lc::kNoErr)
        return err;
    c->params->Release();
    if (m.guide < 1 || m.guide > kMaxColumns)
        return ReportBadArg(1);
    if (m.edge != 0 && m.edge != 2)
        return ReportBadArg(2);
    const DocumentState& g = CurrentPub();
    if (m.page > 2)
        return ReportBadArg(4);
    if (m.page < 1) {
        const bool twoSided = (g.settings.options & kOptionDoubleSided) != 0;
        const bool onePageShown = g.leftPageAbsent == g.rightPagePresent;
        m.page = twoSided && onePageShown && (g.settings.currentPage & 1) == 0 ? 1 : 2;
    }
    const int side = m.page == 2 ? 1 : 0;
    LayoutEvent press{};
    press.part = static_cast<std::uint16_t>(m.guide | (side == 1 ? 0x0100 : 0) | (m.edge == 2 ? 0x0200 : 0));
    std::int16_t at = 0;
    if (lc::ErrCode err = PageColumnsRunDown(g.page, side) ? CheckPasteboardY(m.position, 3, &at)
                                                          : CheckPasteboardX(m.position, 3, &at);
        err != lc::kNoErr)
        return err;
    press.x = press.y = at;
    DragColumnGuide(&press, 0, 0);
    return lc::kNoErr;
}

namespace {

// Tile (the first arrangement) or cascade (the second) of the document windows: the story
// windows while the story editor is active.
lc::ErrCode ArrangeWindows(bool tile)
{
    if (CurrentToolState() < kToolTextIdle)
        return kErrNotAvailable;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    ScopedWaitCursor wait;
    shell->arrangeWindows(tile, IsStoryEditorActive());
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode CmdWindowArrangeOne(CMDCONTEXT*) { return ArrangeWindows(true); }
lc::ErrCode CmdWindowArrangeTwo(CMDCONTEXT*) { return ArrangeWindows(false); }

lc::ErrCode DeleteTextForward(std::int16_t* toolState, std::uint32_t count)
{
    if (IsStoryEditorActive()) {
        for (std::uint32_t i = 0; i < count; ++i)
            StoryDeleteKeys(CurrentStoryEditorWindow(), true);
        return lc::kNoErr;
    }
    TextEditChange change{};
    lc::ErrCode err = BeginTextChange(&change, true, toolState);
    if (err == lc::kNoErr) {
        err = DeleteForward(&change, count);
        lc::ErrCode composed = RecomposeTextChange(&change, 1);
        if (composed == kErrRecomposeNothing)
            composed = lc::kNoErr;
        if (err == lc::kNoErr)
            err = composed;
        const lc::ErrCode ended = EndTextChange(&change, toolState);
        if (err == lc::kNoErr)
            err = ended;
    }
    if (err != lc::kNoErr) {
        const ShellServices* shell = nullptr;
        if (GetServices(&shell) == lc::kNoErr)
            shell->errorAlertWithReason(kMsgTextChange, static_cast<std::int16_t>(err));
    }
    return err;
}

lc::ErrCode CmdClearForward(CMDCONTEXT*)
{
    std::int16_t& state = CurrentToolState();
    if (IsStoryEditorActive() || IsTextToolState(state))
        return DeleteTextForward(&state, 1);
    if (state <= kToolNoPub || (state & 1) == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = EditCommandHooksNow().deleteSelection(&state); err != lc::kNoErr)
        return err;
    static_cast<void>(SyncColorsPaletteToSelection(0));
    return lc::kNoErr;
}
