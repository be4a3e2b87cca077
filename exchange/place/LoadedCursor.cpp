#include "exchange/place/LoadedCursor.h"

#include "app/framework/Alerts.h"
#include "compose/ComposedRecords.h"
#include "compose/Recompose.h"
#include "platform/win/Input.h"
#include "store/PageRecords.h"
#include "store/FrameContent.h"
#include "store/PubContext.h"
#include "store/FrameOptions.h"
#include "text/OpenStoryList.h"
#include "text/Story.h"
#include "tools/Autoflow.h"
#include "tools/Invalidate.h"
#include "tools/ToolHandlers.h"
#include "tools/ToolState.h"
#include "view/ViewTransform.h"

#include <algorithm>

namespace {

constexpr std::int16_t kToolActingOnPlaced = 7;
constexpr std::int32_t kMaxBlockExtent = 30240;

bool Inside(const ShortRect& r, ShortPoint p)
{
    return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom;
}

std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

// The text block of story `storyId` stored last in `list` into *out; false when there is none.
bool LastTextBlockOfStory(HSTORELIST list, std::int32_t storyId, SEGMENT* out)
{
    for (auto i = static_cast<std::int32_t>(FSGetListElementCount(list)) - 1; i >= 0; --i) {
        SEGMENT seg{};
        if (FSReadBytes(list, i, 1, &seg) != lc::kNoErr || GetSegKind(seg) != kSegKindText ||
            seg.text.storyId != storyId || (seg.flags & kSegDeleted) != 0)
            continue;
        *out = seg;
        return true;
    }
    return false;
}

// A press the program makes itself, never tracked as a drag; the shortest dragged block.
constexpr std::uint16_t kSyntheticEventPart = 7654;
constexpr std::int32_t kMinDraggedAlong = 240;

// The modifier of a click that loads the cursor again with the rest of the story.
constexpr std::uint16_t kModifierReload = 0x20;

}  // namespace

PendingPlace& ThePendingPlace()
{
    static PendingPlace pending;
    return pending;
}

std::int16_t& AutoflowWord()
{
    static std::int16_t word = 0;
    return word;
}

void ToggleAutoflow()
{
    AutoflowWord() = AutoflowWord() == 1 ? 0 : 1;
}

namespace {

// The pending story when it belongs to the current publication, else -1.
std::int32_t PendingStoryHere()
{
    const PendingPlace& pending = ThePendingPlace();
    return pending.store != 0 && pending.store == CurrentPub().store ? pending.storyId : -1;
}

}  // namespace

bool PlaceCursorLoaded()
{
    return PendingStoryHere() != -1;
}

lc::ErrCode ComputeTextPlaceRect(ShortPoint point, ShortRect* rect, bool* inColumn)
{
    const DocumentState& g = CurrentPub();
    *inColumn = false;
    const ShortRect margins1 = FlowSideMargins(1);
    const std::int32_t w1 = std::min<std::int32_t>(margins1.right - margins1.left, kMaxBlockExtent);
    const std::int32_t h1 = std::min<std::int32_t>(margins1.bottom - margins1.top, kMaxBlockExtent);
    ShortRect r{};
    const int side = FindPageSideAt(point);
    if (g.flow.verticalText) {
        // Vertical text: the block runs left of the click across the lines and down from it
        // along them.
        r.right = point.h;
        r.top = point.v;
        r.bottom = Clamp16(point.v + h1);
        if (side >= 0) {
            const ShortRect margins = FlowSideMargins(side);
            const int column = Inside(margins, point) ? ColumnAtPoint(g.page, side, point) : -1;
            if (column >= 0) {
                r = FlowColumnRect(side, column);
                r.right = std::min(r.right, point.h);
                *inColumn = true;
            } else if (Inside(margins, point)) {
                r.left = margins.left;
            } else {
                r.left = (side == 0 ? g.settings.leftPage : g.settings.rightPage).left;
            }
        } else {
            r.left = Clamp16(point.h - std::max<std::int32_t>(w1, kFlowMinColumnDepth));
        }
        if (r.bottom - r.top < kFlowMinColumnWidth)
            r.bottom = Clamp16(r.top + kFlowMinColumnWidth);
        if (FitColumnAmongTextBlocks(&r) != 0)
            return lc::Fail(lc::kErrRefused);
        *rect = r;
        return lc::kNoErr;
    }
    r.left = point.h;
    r.top = point.v;
    r.right = Clamp16(point.h + w1);
    if (side >= 0) {
        const ShortRect margins = FlowSideMargins(side);
        const int column = Inside(margins, point) ? ColumnAtPoint(g.page, side, point) : -1;
        if (column >= 0 && !PageColumnsRunDown(g.page, side)) {
            // The column's edges, from the click down to 20 units below the bottom margin.
            r = FlowColumnRect(side, column);
            r.top = point.v;
            *inColumn = true;
        } else if (Inside(margins, point)) {
            r.bottom = margins.bottom;
        } else {
            r.bottom = (side == 0 ? g.settings.leftPage : g.settings.rightPage).bottom;
        }
    } else {
        // Off the pages: as tall as the margins of side 1, at least 720 units.
        r.bottom = Clamp16(point.v + std::max<std::int32_t>(h1, kFlowMinColumnDepth));
    }
    if (r.right - r.left < kFlowMinColumnWidth)
        r.right = Clamp16(r.left + kFlowMinColumnWidth);
    // Text blocks below the click end the block where they begin; one that leaves too little
    // refuses the click.
    if (FitColumnAmongTextBlocks(&r) != 0)
        return lc::Fail(lc::kErrRefused);
    *rect = r;
    return lc::kNoErr;
}

std::int32_t EmptyFrameKeyAt(ShortPoint point)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.store == 0 || ctx.pageObjects == 0)
        return -1;
    // From the top of the stacking order down.
    for (auto i = static_cast<std::int32_t>(FSGetListElementCount(ctx.pageObjects)) - 1; i >= 0;
         --i) {
        SEGMENT seg{};
        if (FSReadBytes(ctx.pageObjects, i, 1, &seg) != lc::kNoErr)
            return -1;
        if ((seg.flags & kSegDeleted) == 0 && IsFrame(&seg) && seg.contentKey == -1 &&
            Inside(seg.bounds, point))
            return seg.key;
    }
    return -1;
}

lc::ErrCode FlowPendingStoryIntoFrame(std::int32_t frameKey)
{
    PendingPlace& pending = ThePendingPlace();
    const std::int32_t storyId = PendingStoryHere();
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const std::int32_t at = storyId == -1 || frameKey == -1 || ctx.pageObjects == 0
                                ? -1
                                : FSIndexOfId(ctx.pageObjects, frameKey);
    SEGMENT frame{};
    ShortRect interior{};
    if (at < 0 || FSReadBytes(ctx.pageObjects, at, 1, &frame) != lc::kNoErr ||
        !IsFrame(&frame) || frame.contentKey != -1)
        return lc::Fail(lc::kErrRefused);
    if (pending.flowPosition != 0)
        return lc::Fail(kErrStoryPartlyPlaced);
    if (!GetEmptyFrameInterior(&frame, &interior))
        interior = frame.bounds;
    // The story is composed into a block over the frame's interior, which then becomes the
    // frame's content (its counterpart stays on the page).
    lc::ErrCode err = MarkStoryPlaced(storyId);
    if (err == lc::kNoErr)
        err = RecomposeStoryFrom(storyId, 0, &interior);
    SEGMENT block{};
    const std::int32_t blockKey =
        err == lc::kNoErr && LastTextBlockOfStory(ctx.pageObjects, storyId, &block) ? block.key : -1;
    if (err == lc::kNoErr && blockKey == -1)
        err = lc::Fail(lc::kErrRefused);
    if (err == lc::kNoErr)
        err = PlaceIntoFrame(&ctx, frameKey, blockKey, true);
    // The block took the frame's shape: its lines are composed again.
    if (err == lc::kNoErr)
        err = RecomposeStoryFrom(storyId, 0, nullptr);
    if (err == lc::kNoErr)
        pending = PendingPlace{};
    return err;
}

namespace {

// The text direction of the pending story while it is placed: the blocks it makes, their
// rectangles and the flow take it, whatever mode the text tool is in; the mode comes back
// after.
class PlaceDirection {
public:
    explicit PlaceDirection(bool vertical) : m_was(CurrentPub().flow.verticalText)
    {
        if (vertical != m_was)
            CurrentPubChange()->flow.verticalText = vertical;
    }
    ~PlaceDirection()
    {
        if (CurrentPub().flow.verticalText != m_was)
            CurrentPubChange()->flow.verticalText = m_was;
    }
    PlaceDirection(const PlaceDirection&) = delete;
    PlaceDirection& operator=(const PlaceDirection&) = delete;

private:
    bool m_was;
};

}  // namespace

std::uint8_t PlaceDirectionOfPub()
{
    return IsVerticalTextPub(CurrentPub().settings) ? 1 : 0;
}

void PlaceLoadedTextAt(ShortPoint point, const LayoutEvent* event, std::int16_t* toolState,
                       const ShortRect* dragged)
{
    PendingPlace& pending = ThePendingPlace();
    if (PendingStoryHere() == -1) {
        *toolState = kToolPointer;
        return;
    }
    const PlaceDirection direction(pending.direction == 1);
    // An empty frame under the click takes the whole story.
    const bool hit = event && event->kind >= kHitBody && event->kind <= kHitLast;
    SEGREF frame = kClearedSegRef;
    SEGPOS pos = event ? event->pos : SEGPOS{-1, -1, 0};
    if (!(hit && GetEmptyFrameRef(&frame, &pos)))
        frame.key = EmptyFrameKeyAt(point);
    // A story open in a story editor is not flowed into a frame whole: it is placed at the
    // click as if no frame were there.
    bool besideFrame = false;
    if (frame.key != -1 && IsStoryInStoryEditor(pending.store, pending.storyId)) {
        ErrorAlert(0, kAlertStoryInEditorFrame, kErrStoryInEditorFrame);
        frame.key = -1;
        besideFrame = true;
    }
    if (frame.key != -1) {
        const lc::ErrCode err = FlowPendingStoryIntoFrame(frame.key);
        if (err == kErrStoryPartlyPlaced) {
            ErrorAlert(0, kAlertFramePlaceRefused, err);
            return;
        }
        if (err != lc::kNoErr) {
            ErrorAlert(0, kAlertTextPlaceFailed, err);
            *toolState = kToolPointer;
            return;
        }
        InvalPubView();
        *toolState = kToolActingOnPlaced;
        return;
    }
    // A click on another object never flows automatically.
    const bool onObject = hit && (event->kind == kHitBody || event->kind == kHitFixedBody) &&
                          (event->pos.state & 0x0400) != 0;
    ShortRect rect{};
    bool inColumn = false;
    if (dragged) {
        rect = *dragged;   // a dragged rectangle is taken as it is, and never flows on
    } else if (ComputeTextPlaceRect(point, &rect, &inColumn) != lc::kNoErr) {
        MessageBeep(0);   // no room here: the cursor stays loaded
        return;
    }
    const std::int32_t storyId = pending.storyId;
    const bool autoflow = *toolState == kToolTextPlace + 1 && inColumn && !onObject && !besideFrame;
    lc::ErrCode err = lc::kNoErr;
    if (autoflow) {
        err = FlowPlacedStory(storyId, pending.flowPosition > 0 ? 1 : 0, &rect, nullptr);
    } else {
        if (pending.flowPosition == 0)
            err = MarkStoryPlaced(storyId);
        if (err == lc::kNoErr)
            err = RecomposeStoryFrom(storyId, pending.flowPosition, &rect);
    }
    pending = PendingPlace{};
    if (err != lc::kNoErr) {
        ErrorAlert(0, kAlertTextPlaceFailed, err);
        *toolState = kToolPointer;
        return;
    }
    InvalPubView();
    *toolState = kToolActingOnPlaced;
    // With the reload modifier the cursor takes up the rest of the story from the bottom
    // handle of its last block on the page.
    SEGMENT last{};
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (!autoflow && event && (event->flags & kModifierReload) != 0 &&
        LastTextBlockOfStory(ctx.pageObjects, storyId, &last))
        lc::IgnoreCode(LoadTextCursorFromBlock(last, true, toolState), "its alert has been shown");
}

void PlaceLoadedTextEvent(LayoutEvent* event, std::int16_t* toolState)
{
    const ShortPoint point(DeviceToPageX(event->x), DeviceToPageY(event->y));
    // A drag gives the block its rectangle: at least 240 units along the lines and one device
    // pixel across them. A synthetic event is never dragged.
    ShortRect device{};
    if (event->part != kSyntheticEventPart && PlaceCursorLoaded() &&
        TrackMarquee(ShortPoint(event->x, event->y), &device)) {
        const ShortRect r(std::min(point.h, DeviceToPageX(device.right)),
                          std::min(point.v, DeviceToPageY(device.bottom)),
                          std::max(point.h, DeviceToPageX(device.right)),
                          std::max(point.v, DeviceToPageY(device.bottom)));
        const bool vertical = ThePendingPlace().direction == 1;
        const std::int32_t along = vertical ? r.bottom - r.top : r.right - r.left;
        const bool across = vertical ? device.right != device.left : device.bottom != device.top;
        if (along >= kMinDraggedAlong && across) {
            PlaceLoadedTextAt(point, event, toolState, &r);
            return;
        }
    }
    PlaceLoadedTextAt(point, event, toolState);
}

lc::ErrCode LoadTextCursorFromBlock(const SEGMENT& block, bool bottomHandle,
                                   std::int16_t* toolState)
{
    if (GetSegKind(block) != kSegKindText || !toolState)
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, block.text.storyId, 0, &story); err != lc::kNoErr)
        return err;
    const std::int32_t count = BlockRecordCount(story);
    std::int32_t index = -1;
    std::uint32_t placed = 0;   // characters up to the end of the block
    StoryBlockRecord record{};
    for (std::int32_t i = 0; i < count && index == -1; ++i) {
        if (lc::ErrCode err = ReadBlockRecord(story, i, &record); err != lc::kNoErr) {
            lc::IgnoreCode(CloseStoryStorage(story), "read only");
            return err;
        }
        placed += record.charCount;
        if (record.key == block.text.blockEntryId)
            index = i;
    }
    std::int32_t flowPosition = bottomHandle ? index + 1 : index;
    const bool atEnd = bottomHandle && index == count - 1;
    const bool nothingLeft = placed >= StoryCharCount(story);
    // Empty block entries before the place of flowing on are passed over.
    while (index >= 0 && flowPosition > 0 &&
           ReadBlockRecord(story, flowPosition - 1, &record) == lc::kNoErr &&
           record.charCount == 0 && record.lineCount == 0)
        --flowPosition;
    lc::IgnoreCode(CloseStoryStorage(story), "read only");
    if (index == -1)
        return lc::Fail(lc::kErrRefused);
    if (atEnd && nothingLeft) {
        ErrorAlert(0, kAlertTextPlaceFailed, kErrNothingLeftToPlace);
        return kErrNothingLeftToPlace;
    }
    PendingPlace& pending = ThePendingPlace();
    pending = PendingPlace{};
    pending.store = ctx.store;
    pending.storyId = block.text.storyId;
    pending.flowPosition = flowPosition;
    pending.continueAtEnd = atEnd;
    pending.direction = (block.flags2 & kSeg2VerticalText) != 0 ? 1 : 0;
    *toolState = AutoflowWord() == 1 && atEnd ? kToolTextPlace + 1 : kToolTextPlace;
    return lc::kNoErr;
}

lc::ErrCode FreeUnplacedStory()
{
    PendingPlace& pending = ThePendingPlace();
    const PendingPlace was = pending;
    const bool here = PendingStoryHere() != -1;
    pending = PendingPlace{};
    if (!here || was.flowPosition != 0)
        return lc::kNoErr;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, was.storyId, 0, &story); err != lc::kNoErr)
        return err;
    const bool unplaced = BlockRecordCount(story) == 0;
    lc::IgnoreCode(CloseStoryStorage(story), "read only");
    if (!unplaced)
        return lc::kNoErr;
    if (lc::ErrCode err = DeleteStory(&ctx, was.storyId); err != lc::kNoErr) {
        ErrorAlert(0, kAlertUnplacedDelete, err);
        return err;
    }
    return lc::kNoErr;
}

void ClearPendingPlace()
{
    // FIXME(pending graphic sources): the pending graphic's lists, link and colour sources.
}
