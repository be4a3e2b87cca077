/*
 * Carries out the script commands that select objects, place and remove ruler guides, and move the
 * ruler zero point. Each command first tests that it can run, then reads and checks any arguments,
 * and changes the selection, page or rulers after that. Coordinates pass through checking helpers,
 * which hand back the 16-bit value to use. The state word from CurrentToolState is shared: it
 * tells whether a publication is open and is handed to the selection calls.
 */
#include "plugins/handlers/SelectionCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "edit/Select.h"
#include "palettes/PaletteManager.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "storyeditor/StoryWindow.h"
#include "tools/Guides.h"
#include "tools/HitTestWalk.h"
#include "tools/Invalidate.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/Rulers.h"

namespace {

// Frame flag byte 218 bit 1: the record stands for a frame's content.
constexpr std::uint8_t kFrameCounterpartBit = 0x02;

// Serves the selection and guide commands that take arguments. Commands without arguments make the
// other two tests themselves, since they need no parameter block.
lc::ErrCode Opening(const CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    if (CurrentToolState() == kToolNoPub)
        return kErrNotAvailable;
    return lc::kNoErr;
}

void DeselectAll()
{
    lc::IgnoreCode(DeselectSegments(&CurrentToolState(), 0, -1), "nothing selected stays so");
}

void MarkPubChanged()
{
    lc::IgnoreCode(FSMarkModified(CurrentPub().store), "the change is kept in memory either way");
}

// The ruler coordinates a guide of that direction may take on the current page.
void GuideBounds(bool vertical, std::int32_t* low, std::int32_t* high)
{
    // The limits are the page edges less the zero point. With a page from 0 to 15840 and the zero
    // point at 1440, a horizontal guide may lie from -1440 to 14400.
    const DEFAULTSREC& s = CurrentPub().settings;
    const ShortPoint zero = ScriptZeroPoint();
    if (!vertical) {
        *low = s.rightPage.top - zero.v;
        *high = s.rightPage.bottom - zero.v;
        return;
    }
    const bool facing = (s.options & 0x0002) != 0;
    const bool twoSided = (s.options & 0x0001) != 0;
    const std::int16_t page = s.currentPage;
    const bool right = IsRightPageNum(&s, page);
    const ShortRect& own = right ? s.rightPage : s.leftPage;
    std::int32_t l = own.left;
    std::int32_t r = own.right;
    // The publication's first page is excepted and keeps the limits of its own side, even with
    // facing pages on.
    if (facing && twoSided && page != s.firstPageNumber) {
        // A page of a two-page spread: its guides may reach across the spread.
        l = s.leftPage.left;
        r = s.rightPage.right;
    }
    *low = l - zero.h;
    *high = r - zero.h;
}

}  // namespace

void PickPointerTool()
{
    std::int16_t& state = CurrentToolState();
    // The selection is cleared while the state still holds the old tool, since ClearSelection
    // works on that state; the pointer is set afterwards.
    lc::IgnoreCode(ClearSelection(&state, -1), "nothing selected stays so");
    state = kToolPointer;
    SetToolboxButton(kButtonPointer);
    UpdateToolCursor();
}

// Walks the page's objects, in-line ones and groups included, until one fits. Mode 2 compares keys
// and counts nothing; otherwise pickable objects are counted. With a deleted record, a plain
// object, an in-line graphic and another plain object in that order, value 2 in mode 1 finds the
// last one. A value of 0 or less finds nothing in mode 1, as the first object counts as 1.
lc::ErrCode FindSegByIndexOrKey(std::int16_t mode, std::int32_t value, SEGPOS* out)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return kErrNoSuchPosition;
    SEGITER it;
    std::int32_t counted = 0;
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkInline | kWalkGroups, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if ((seg->flags & kSegDeleted) != 0)
            continue;
        bool match = false;
        if (mode == 2) {
            match = seg->key == value;
        } else if ((seg->flags & kSegNoFraming) == 0 && (seg->frameFlags & kFrameCounterpartBit) == 0 &&
                   (seg->flags & kSegCounterpart) == 0) {
            match = ++counted == value;
        }
        if (match) {
            GetSegIterPos(&it, out);
            EndSegIter(&it);
            return lc::kNoErr;
        }
    }
    return kErrNoSuchPosition;
}

lc::ErrCode CmdSelectPointerTool(CMDCONTEXT*)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (CurrentToolState() == kToolNoPub)
        return kErrNotAvailable;
    PickPointerTool();
    return lc::kNoErr;
}

lc::ErrCode CmdSelectInRect(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    std::int16_t edge[4] = {};
    for (std::int16_t i = 0; i < 4; ++i) {
        std::int32_t v = 0;
        if (lc::ErrCode err = LongArg(c, i, &v); err != lc::kNoErr)
            return err;
        const std::int16_t argument = static_cast<std::int16_t>(i + 1);
        // Arguments 0 and 2 are X and 1 and 3 are Y, giving left, top, right and bottom. The
        // argument number passed along counts from 1.
        if (lc::ErrCode err = (i & 1) ? CheckPasteboardY(v, argument, &edge[i])
                                      : CheckPasteboardX(v, argument, &edge[i]);
            err != lc::kNoErr)
            return err;
    }
    // Done once all four edges are accepted, so a bad argument leaves the selection as it was.
    DeselectAll();
    return SelectInRect(ShortRect(edge[0], edge[1], edge[2], edge[3]), &CurrentToolState(), false);
}

lc::ErrCode CmdSelectObject(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    const std::int16_t id = c->row.id;
    const bool byKeyOnly = id == kCmdSelectByKey || id == kCmdAddToSelectionByKey || id == kCmdDeselectByKey;
    const bool deselect = id == kCmdDeselectByPosition || id == kCmdDeselectByKey;
    // The by-key commands imply mode 2 and take the key as argument 0. The by-position ones take
    // the mode first, which moves the value to argument 1.
    std::int16_t mode = 2;
    std::int16_t first = 0;
    if (!byKeyOnly) {
        if (lc::ErrCode err = ShortArg(c, 0, &mode); err != lc::kNoErr)
            return err;
        first = 1;
    }
    // An unknown mode does nothing and is reported as success.
    if (mode < 0 || mode > 2)
        return lc::kNoErr;
    SEGPOS pos{};
    if (mode == 0) {
        ShortPoint at{};
        if (lc::ErrCode err = PagePointArgs(c, 1, &at); err != lc::kNoErr)
            return err;
        LayoutEvent press{};
        const HitResult hit = HitTestSegments(&press, at.h, at.v, HitTolerance());
        // A body already selected counts as a hit just for deselecting. A select command on such
        // an object returns with success below and leaves the whole selection alone.
        const bool object = hit.code == kHitBody || hit.code == kHitInline ||
                            (deselect && hit.code == kHitSelectedBody);
        if (!object)
            return lc::kNoErr;   // nothing there to pick: nothing to do
        pos = hit.pos;
    } else {
        std::int32_t value = 0;
        if (lc::ErrCode err = LongArg(c, first, &value); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = FindSegByIndexOrKey(mode, value, &pos); err != lc::kNoErr)
            return err;
    }
    // Reached once the object is known, so a failed lookup clears nothing. The select pair
    // switches to the pointer tool, which ends the old selection; the two add commands deselect
    // without picking a tool; the deselect pair clears nothing beforehand.
    if (id == kCmdSelectByPosition || id == kCmdSelectByKey)
        PickPointerTool();
    else if (id == kCmdAddToSelectionByPosition || id == kCmdAddToSelectionByKey)
        DeselectAll();
    std::int16_t& state = CurrentToolState();
    if (deselect)
        return DeselectByClick(&pos, &state);
    return SelectByClick(&pos, 0, &state) ? lc::kNoErr : kErrNotAvailable;
}

lc::ErrCode CmdAddGuide(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    const bool vertical = c->row.id == kCmdAddVerticalGuide;
    std::int32_t position = 0;
    if (lc::ErrCode err = LongArg(c, 0, &position); err != lc::kNoErr)
        return err;
    std::int32_t low = 0, high = 0;
    GuideBounds(vertical, &low, &high);
    // Compared in ruler coordinates with both ends allowed, so a guide may lie exactly on the page
    // edge.
    if (position < low || position > high)
        return ReportBadArg(1);
    std::int16_t at = 0;
    if (lc::ErrCode err = vertical ? CheckPasteboardX(position, 1, &at) : CheckPasteboardY(position, 1, &at);
        err != lc::kNoErr)
        return err;
    const GuideAxis axis = vertical ? GuideAxis::Vertical : GuideAxis::Horizontal;
    // A second guide at the same place is a success that changes nothing, and the publication is
    // not marked changed.
    if (IsGuideAt(CurrentPub().page, axis, at))
        return lc::kNoErr;
    // A full page keeps its 120 guides and says so.
    if (DropNewGuide(axis, at) != 1)
        return kErrCmdFailed;
    MarkPubChanged();
    return lc::kNoErr;
}

lc::ErrCode CmdRemoveGuide(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    const bool vertical = c->row.id == kCmdRemoveVerticalGuide;
    std::int32_t position = 0;
    if (lc::ErrCode err = LongArg(c, 0, &position); err != lc::kNoErr)
        return err;
    std::int16_t at = 0;
    if (lc::ErrCode err = vertical ? CheckPasteboardX(position, 1, &at) : CheckPasteboardY(position, 1, &at);
        err != lc::kNoErr)
        return err;
    const GuideAxis axis = vertical ? GuideAxis::Vertical : GuideAxis::Horizontal;
    const GuideCounts counts = ClampedGuideCounts(CurrentPub().page);
    const std::int16_t n = vertical ? counts.vertical : counts.horizontal;
    for (std::int16_t slot = 0; slot < n; ++slot) {
        // The position must match exactly; a near guide is not taken. The first match ends the
        // command, and a loop without one blames argument 1.
        if (GetPageGuide(CurrentPub().page, axis, static_cast<std::size_t>(slot)) != at)
            continue;
        // Undo is set up while the guide is still on the page.
        SetGuidesUndo(static_cast<std::int16_t>(kUndoStringGuides));
        {
            // The inner block ends the change object before the publication is marked and the view
            // invalidated.
            CurrentPubChange pub;
            RemoveRulerGuide(&pub->page, axis, slot);
        }
        MarkPubChanged();
        InvalPubView();
        return lc::kNoErr;
    }
    return ReportBadArg(1);
}

lc::ErrCode CmdClearGuides(CMDCONTEXT*)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (CurrentToolState() == kToolNoPub)
        return kErrNotAvailable;
    ClearAllGuides();
    MarkPubChanged();
    return lc::kNoErr;
}

lc::ErrCode CmdSetZeroPoint(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    if (CurrentToolState() == kToolNoPub || (CurrentPub().settings.options & kViewOptionZeroLocked) != 0)
        return kErrNotAvailable;
    ShortPoint at{};
    if (lc::ErrCode err = PagePointArgs(c, 0, &at); err != lc::kNoErr)
        return err;
    // The whole state is read, three fields are changed and it is put back, so the other ruler
    // settings survive.
    RulerState state = GetRulerState();
    state.zeroX = at.h;
    state.zeroY = at.v;
    state.zeroPlaced = 1;
    PutRulerState(state);
    InvalRulers();
    MarkPubChanged();
    return lc::kNoErr;
}

lc::ErrCode CmdResetZeroPoint(CMDCONTEXT*)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (CurrentToolState() == kToolNoPub || (CurrentPub().settings.options & kViewOptionZeroLocked) != 0)
        return kErrNotAvailable;
    ResetZeroPoint();
    return lc::kNoErr;
}
