/*
 * Turns a mouse press into a change of the selection or the start of a tracking loop. In each
 * handler the hit code picks the branch, and a press-and-hold or drag test then tells a click from
 * a drag. Selection work goes through EditServices and the loops through the hooks. A selection is
 * made before its drag starts, because the loop acts on what is selected. The handlers share the
 * caller's tool state word, and any step that clears the selection may change it, so values needed
 * later are read from it first.
 */
#include "tools/ToolHandlers.h"

#include "tools/HitTestWalk.h"
#include "tools/TempZoom.h"
#include "tools/ThreadToolHooks.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/plugmgr/PluginEvents.h"
#include "platform/win/Paint.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/FrameOptions.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "view/DrawDC.h"
#include "view/ViewSize.h"

#include <algorithm>

namespace {

// Every hook is passed through CallToolHook or AskToolHook, which accept a null entry, so no
// branch needs a test of its own.
ToolLoopHooks& H()
{
    return TheToolLoopHooks();
}

// The table is looked up again at each call and is null when the lookup fails, so every caller
// tests it before use.
const EditServices* Edit()
{
    const EditServices* edit = nullptr;
    return GetServices(&edit) == lc::kNoErr ? edit : nullptr;
}

// Menu group of the Edit menu's commands, as the plug-ins are told.
constexpr std::uint16_t kGroupEditCommands = 768;

bool Shift(const LayoutEvent* e) { return (e->flags & kLayoutFlagShift) != 0; }
bool Triple(const LayoutEvent* e) { return (e->flags & kLayoutFlagTriple) != 0; }
bool Double(const LayoutEvent* e) { return (e->flags & kLayoutFlagDouble) != 0; }

void Commit(const LayoutEvent* e) { CommitPressUndo(e); }
bool Drag(const LayoutEvent* e) { return TrackClick(PressOfEvent(*e)); }
bool Holds(const LayoutEvent* e) { return IsPressAndHold(PressOfEvent(*e)); }
// Without the service the answer is 0. The branches that test the answer then start no drag, as
// nothing was selected.
std::int16_t Select(LayoutEvent* e, std::int16_t* s)
{
    const EditServices* edit = Edit();
    return edit ? edit->selectByClick(e, s) : std::int16_t{0};
}
void DeselectByClick(LayoutEvent* e, std::int16_t* s)
{
    if (const EditServices* edit = Edit())
        edit->deselectByClick(e, s);
}
void SelectByMarquee(LayoutEvent* e, std::int16_t* s)
{
    if (const EditServices* edit = Edit())
        edit->selectByMarquee(e, s);
}
void ClearInlineGraphicSelection()
{
    if (const EditServices* edit = Edit())
        edit->clearInlineGraphicSelection();
}
void ClearAll(std::int16_t* s) { ClearToolSelection(s); }
// Unlike ClearAll, this goes straight to the edit service, on all layers, and does not pass
// through ClearToolSelection, which also ends text editing.
void Deselect(std::int16_t* s)
{
    if (const EditServices* edit = Edit())
        edit->deselectSegments(s, 0, kAllLayers);
}
std::int16_t KindAt(const LayoutEvent* e, bool intoFrames)
{
    return GetSegKindAtPos(&e->pos, intoFrames, nullptr);
}

// A frame holding a content, the frame itself and not a counterpart.
bool IsFrameWithContent(const SEGPOS& pos)
{
    if (pos.listId == -1)
        return false;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return false;
    SEGITER it;
    const SEGMENT* seg = SegmentAtPos(&it, &ctx, &pos);
    const bool frame = seg && IsFrame(seg) && seg->contentKey != -1 &&
                       (seg->flags & kSegCounterpart) == 0;
    // The answer is worked out before the iterator is ended, since the segment was reached through
    // it. The iterator is ended on the path where no segment was found too.
    EndSegIter(&it);
    return frame;
}

// In state 39 the part word names the end of the loaded thread the press links to.
void PrepareThreadPart(LayoutEvent* e)
{
    const std::uint16_t flags = AskToolHook<std::uint16_t>(0, H().threadSourceFlags);
    // The flag serves one press: it picks the bottom port and is then cleared while the other bits
    // stay. With 0x800 as the flag, a word of 0x801 gives the bottom port and leaves 0x001. A
    // clear flag, or an unset hook answering 0, gives the top port.
    if ((flags & kThreadTakenAtTop) != 0) {
        e->part = kThreadPortBottom;
        CallToolHook(H().setThreadSourceFlags, static_cast<std::uint16_t>(flags & ~kThreadTakenAtTop));
    } else {
        e->part = kThreadPortTop;
    }
}

void ThreadSteps(LayoutEvent* e, std::int16_t* s)
{
    // The part has to be set before the check and the click, since both are given the same event.
    // An unset check answers 0, which lets the click go on.
    if (*s == kToolThreadLoaded)
        PrepareThreadPart(e);
    if (AskToolHook<std::int16_t>(0, H().checkThreadTarget, e, s) == 0)
        CallToolHook(H().clickThreadPort, e, s);
}

void HandlePress(LayoutEvent* e, std::int16_t* s)
{
    // The begin and end events form a pair around the press. Every case leaves by break so that
    // the end event is still sent; a return inside the switch would lose it.
    LCSetupAndDispatchEvent(kEventHandlePressBegin, nullptr);
    switch (const std::int16_t kind = KindAt(e, false)) {
    case kSegKindText:
        Commit(e);
        // A held press resizes the block, while a plain click loads the text only from a handle
        // with an odd part.
        if (Holds(e))
            CallToolHook(H().startTextBlockResize, e, s);
        else if ((e->part & 1) != 0)
            CallToolHook(H().loadTextPlaceCursor, e, s);
        break;
    case 2: case 6: case 7: case 8: case 9: case 10: case 11: case 15:
        CallToolHook(H().trackHandleDrag, e, s);
        break;
    case 3: case 4: case 5: case kSegKindPolygon:
        if (Holds(e)) {
            // The part is the hit test's handle (column + 8 x row); the resize makes the handle
            // code of it itself, so the middles are not converted here a second time.
            CallToolHook(H().resizeShapeByHandle, e, s);
        } else if ((e->part & 1) != 0) {
            // The part is column + 8 x row and 8 x row is even, so an odd part means the middle
            // column: 1 is column 1 of row 0, 17 is column 1 of row 2. A click on any other handle
            // does nothing.
            ThreadSteps(e, s);
        }
        break;
    case kSegKindGroup:
        CallToolHook(H().trackGroupResize, e, s);
        break;
    default:
        static_cast<void>(kind);
        break;
    }
    LCSetupAndDispatchEvent(kEventHandlePressEnd, nullptr);
}

// A press on a selected object's body (hits 4, 11, 15 outside the thread).
void SelectedBodyPress(LayoutEvent* e, std::int16_t* s)
{
    Commit(e);
    // The triple click is tested first, so it neither drags nor selects. The plug-ins are offered
    // the command before the story editor, which opens only when their answer is 0.
    if (Triple(e) && !Shift(e) && KindAt(e, true) == kSegKindText) {
        MenuCommandEventData offer{kCommandEditStory, kGroupEditCommands};
        if (LCSetupAndDispatchEvent(kEventMenuCommand, &offer) == 0)
            CallToolHook(H().editStoryCommand, e, s);
        return;
    }
    bool dragged = false;
    // The hold test is made once and kept, because both the Shift test and the drag branch depend
    // on the same answer.
    const bool held = Holds(e);
    if (Shift(e) && !held) {
        DeselectByClick(e, s);
    } else if (e->kind == kHitInlineBody) {
        // The in-line and fixed kinds go to their hooks even when the press is not held. Only an
        // ordinary body needs the hold before it is dragged.
        CallToolHook(H().dragInlineGraphic, e, s);
        dragged = true;
    } else if (e->kind == kHitFixedSelected) {
        CallToolHook(H().refuseDragUntilRelease);
        dragged = true;
    } else if (held) {
        CallToolHook(H().startSelectionDrag, e, s);
        dragged = true;
    }
    // A double click selects again even after a drag. Otherwise `dragged` keeps a press that went
    // to a loop from also adding a polygon vertex.
    if (Double(e))
        static_cast<void>(Select(e, s));
    else if (!dragged)
        CallToolHook(H().insertPolyVertexAtClick, e, s);
}

bool IsCroppableKind(std::int16_t kind)
{
    switch (kind) {
    case 2: case 6: case 7: case 8: case 9: case 10: case 11: case 15: return true;
    default: return false;
    }
}

// Takes the two corners in any order. The added 1 brings the far corner's pixel inside, since a
// RECT leaves out its right and bottom edges: (10,20) and (4,25) give 4, 20, 11, 26. Equal points
// give one pixel.
RECT DeviceRectOf(ShortPoint a, ShortPoint b)
{
    RECT r;
    r.left = std::min(a.h, b.h);
    r.top = std::min(a.v, b.v);
    r.right = std::max(a.h, b.h) + 1;
    r.bottom = std::max(a.v, b.v) + 1;
    return r;
}

}  // namespace

// No branch here clears an earlier selection, unlike PointerSelectionDown. The hold is tested
// after the click has selected, so the drag finds the object already in the selection.
void PointerToolDown(LayoutEvent* event, std::int16_t* state)
{
    switch (event->kind) {
    case kHitNothing:
        Commit(event);
        if (Drag(event))
            SelectByMarquee(event, state);
        break;
    case kHitBody:
        Commit(event);
        static_cast<void>(Select(event, state));
        if (Holds(event))
            CallToolHook(H().startSelectionDrag, event, state);
        break;
    case kHitGuide: CallToolHook(H().dragExistingGuide, event); break;
    case kHitColumn: CallToolHook(H().dragColumnGuide, event, std::int16_t{1}, std::int16_t{0}); break;
    case kHitInline:
        Commit(event);
        static_cast<void>(Select(event, state));
        if (Holds(event))
            CallToolHook(H().dragInlineGraphic, event, state);
        break;
    case kHitFixedBody:
        Commit(event);
        static_cast<void>(Select(event, state));
        if (Holds(event))
            CallToolHook(H().refuseDragUntilRelease);
        break;
    default: break;
    }
}


void PointerSelectionDown(LayoutEvent* event, std::int16_t* state)
{
    switch (event->kind) {
    case kHitNothing: {
        // Read before ClearAll, which is given the state and may change it. A press on empty space
        // gives up the loaded thread, so the state is set at the end, after the marquee.
        const bool thread = *state == kToolThreadLoaded;
        Commit(event);
        // With Shift the selection stays as it is and the marquee starts from it.
        if (!Shift(event)) {
            ClearAll(state);
            if (const PaletteServices* palettes = nullptr;
                GetServices(&palettes) == lc::kNoErr && palettes->isPaletteShown(kControlPaletteType))
                CallToolHook(H().controlPaletteTrackPoint, ShortPoint{event->x, event->y});
        }
        if (Drag(event))
            SelectByMarquee(event, state);
        if (thread)
            *state = kToolPointerSelection;
        break;
    }
    case kHitBody:
    case kHitFixedBody: {
        Commit(event);
        // Shift adds to the selection, so only a selected in-line graphic is dropped; without
        // Shift everything is deselected first.
        if (Shift(event))
            ClearInlineGraphicSelection();
        else
            Deselect(state);
        if (Select(event, state) != 0 && Holds(event)) {
            if (event->kind == kHitFixedBody)
                CallToolHook(H().refuseDragUntilRelease);
            else
                CallToolHook(H().startSelectionDrag, event, state);
        }
        if (*state == kToolThreadLoaded) {
            PrepareThreadPart(event);
            if (AskToolHook<std::int16_t>(0, H().checkThreadTarget, event, state) == 0) {
                // The thread click may bring up another page. The page id is noted beforehand and
                // the press is selected again only if that page is still current, because the
                // event's position was taken on it.
                const std::int32_t page = CurrentPub().page.id;
                CallToolHook(H().clickThreadPort, event, state);
                if (CurrentPub().page.id == page)
                    static_cast<void>(Select(event, state));
            }
        }
        break;
    }
    case kHitHandle:
        // A click on a polygon vertex deletes it. The hold is tested last, so a held vertex falls
        // through to HandlePress and is resized like other shapes.
        if (KindAt(event, false) == kSegKindPolygon && AskToolHook(false, H().isPolyVertexHit) &&
            !Holds(event)) {
            CallToolHook(H().deletePolyVertex, event, state);
            break;
        }
        HandlePress(event, state);
        break;
    case kHitInlineHandle: HandlePress(event, state); break;
    case kHitSelectedBody:
        if (*state == kToolThreadLoaded) {
            ThreadSteps(event, state);
            break;
        }
        SelectedBodyPress(event, state);
        break;
    case kHitGuide: CallToolHook(H().dragExistingGuide, event); break;
    case kHitColumn: CallToolHook(H().dragColumnGuide, event, std::int16_t{1}, std::int16_t{0}); break;
    case kHitWrapEdge:
        if (Holds(event))
            CallToolHook(H().dragWrapEdge, event, state);
        else
            CallToolHook(H().insertWrapVertex, event, state);
        break;
    case kHitWrapVertex: CallToolHook(H().dragWrapVertex, event, state); break;
    case kHitInline:
    case kHitFixedInline:
        Commit(event);
        // Shift is not looked at here: an in-line graphic always replaces the selection.
        Deselect(state);
        if (Select(event, state) != 0 && Holds(event)) {
            if (event->kind == kHitFixedInline)
                CallToolHook(H().refuseDragUntilRelease);
            else
                CallToolHook(H().dragInlineGraphic, event, state);
        }
        break;
    case kHitInlineBody:
    case kHitFixedSelected: SelectedBodyPress(event, state); break;
    case kHitFixedHandle:
        Commit(event);
        CallToolHook(H().refuseDragUntilRelease);
        break;
    default: break;
    }
}

void RotateToolDown(LayoutEvent* event, std::int16_t* state)
{
    Commit(event);
    // Taken once at the start, because the branches below change the state. When the tool is not
    // yet acting, a press on an object selects it and moves the state to kToolRotate + 1.
    const bool acting = ToolActs(*state);
    // True means the press was held and has been used for turning, so the caller must not treat it
    // as a click as well.
    const auto rotateIfHeld = [&] {
        if (!Holds(event))
            return false;
        CallToolHook(H().trackRotationDrag, event, state);
        return true;
    };
    switch (event->kind) {
    case kHitNothing:
        if (!acting) {
            if (Drag(event))
                SelectByMarquee(event, state);
        } else if (!rotateIfHeld() && !Shift(event)) {
            ClearAll(state);
        }
        break;
    case kHitBody:
    case kHitFixedBody:
        if (!acting) {
            static_cast<void>(Select(event, state));
            *state = kToolRotate + 1;
        } else if (!rotateIfHeld()) {
            if (Shift(event))
                ClearInlineGraphicSelection();
            else
                Deselect(state);
            static_cast<void>(Select(event, state));
        }
        break;
    case kHitInline:
        if (!acting) {
            static_cast<void>(Select(event, state));
            *state = kToolRotate + 1;
        } else if (!rotateIfHeld()) {
            ClearAll(state);
            static_cast<void>(Select(event, state));
        }
        break;
    case kHitHandle: case kHitSelectedBody: case kHitInlineHandle: case kHitInlineBody:
    case kHitFixedHandle:
        if (!rotateIfHeld() && Shift(event))
            DeselectByClick(event, state);
        break;
    case kHitGuide: case kHitColumn: case kHitWrapEdge: case kHitWrapVertex:
        if (acting)
            static_cast<void>(rotateIfHeld());
        break;
    default: break;
    }
}

void DrawingToolDown(LayoutEvent* event, std::int16_t* state)
{
    // Kept before ClearAll, which may change the state; the polygon test below needs the tool that
    // was pressed.
    const std::int16_t tool = *state;
    Commit(event);
    // A layer that cannot be edited ends the press here, with the undo record already final but
    // the selection untouched.
    if (IsLayerEditable(GetCurLayer()) == 0)
        return;
    ClearAll(state);
    // The clamp comes before the drag test because the press record is built from the event, so
    // tracking starts at the clamped point.
    CallToolHook(H().clampPressToPasteboard, event);
    const bool drag = Drag(event);
    // Only the polygon tool acts on a plain click, going on click by click in state kToolPolygon +
    // 1. A drag draws a shape with any of the tools; a click with the others just deselects.
    if (tool == kToolPolygon && !drag) {
        StartPolygonTrack(event, state, ShortPoint{event->x, event->y});
        *state = kToolPolygon + 1;
        return;
    }
    if (drag)
        CallToolHook(H().drawNewShape, event, state, std::int16_t{1});
}

void StartPolygonTrack(LayoutEvent* event, std::int16_t* state, ShortPoint start)
{
    CallToolHook(H().trackPolygon, event, state, start);
}

void CropToolDown(LayoutEvent* event, std::int16_t* state)
{
    Commit(event);
    switch (event->kind) {
    case kHitNothing:
        if (*state == kToolCrop + 1) {
            ClearAll(state);
            *state = kToolCrop;
        }
        break;
    case kHitBody: case kHitInline: case kHitFixedBody: case kHitFixedInline: {
        // Decided before the selection is cleared. A frame counts when it holds a content, any
        // other object by its kind. A press on something that cannot be cropped still clears the
        // selection.
        const bool croppable = IsFrameWithContent(event->pos) ||
                               IsCroppableKind(KindAt(event, false));
        ClearAll(state);
        if (croppable && Select(event, state) != 0 && Holds(event)) {
            if (event->kind == kHitFixedBody || event->kind == kHitFixedInline)
                CallToolHook(H().refuseDragUntilRelease);
            else
                CallToolHook(H().trackSegDrag, state, event);
        }
        break;
    }
    case kHitHandle: case kHitInlineHandle:
        if (IsCroppableKind(KindAt(event, false)))
            CallToolHook(H().trackSegDrag, state, event);
        break;
    // A body that is already selected goes to the crop loop with no hold test and no test of its
    // kind.
    case kHitSelectedBody: case kHitInlineBody: CallToolHook(H().trackSegDrag, state, event); break;
    case kHitFixedHandle: case kHitFixedSelected: CallToolHook(H().refuseDragUntilRelease); break;
    default: break;
    }
}

void ZoomViewAtPoint(std::int16_t direction, LayoutEvent* event)
{
    std::int16_t percent = 0;
    std::int16_t kind = 0;
    if (direction == kZoomIn || direction == kZoomOut) {
        kind = NextZoomKind(direction, &percent);
    } else {
        kind = kZoomKindCustom;
        percent = 256;
        CurrentViewKind(&kind, &percent);
    }
    // The press is in device units of the present scale, so the view is centred before the size
    // changes; afterwards the same point would mean another place on the page.
    CenterViewOnDevicePoint(ShortPoint{event->x, event->y});
    SetViewSize(kind, percent, 0);
    if (direction == kZoomIn || direction == kZoomOut)
        LCSetupAndDispatchEvent(kEventZoomed, nullptr);
}

void ZoomInToolDown(LayoutEvent* event)
{
    if (event->kind < kHitNothing || event->kind > kHitLast)
        return;
    Commit(event);
    if (Drag(event)) {
        ZoomToDragRect(ShortPoint{event->x, event->y});
        LCSetupAndDispatchEvent(kEventZoomed, nullptr);
    } else {
        ZoomViewAtPoint(kZoomIn, event);
    }
    // The view is read back after the zoom to see what was really reached. At the limit the state
    // becomes kToolZoomLimit with its low bit kept, so an odd state stays odd, and the cursor is
    // updated to match.
    std::int16_t kind = 0, percent = 0;
    CurrentViewKind(&kind, &percent);
    if (kind == kZoomKindCustom && MinViewReduction() >= percent) {
        std::int16_t& state = CurrentToolState();
        state = static_cast<std::int16_t>(kToolZoomLimit | (state & 1));
        UpdateToolCursor();
    }
}

void ZoomOutToolDown(LayoutEvent* event)
{
    if (event->kind < kHitNothing || event->kind > kHitLast)
        return;
    ZoomViewAtPoint(kZoomOut, event);
    std::int16_t kind = 0, percent = 0;
    CurrentViewKind(&kind, &percent);
    // Zooming out has reached its end at the view kind kZoomKind25; the state then changes as it
    // does for zooming in.
    if (kind == kZoomKind25) {
        std::int16_t& state = CurrentToolState();
        state = static_cast<std::int16_t>(kToolZoomLimit | (state & 1));
        UpdateToolCursor();
    }
}

// The frame is drawn by inverting, so drawing the same rectangle again removes it. `visible` tells
// whether one is on the screen, and `shown` where. From (10,10) to (30,20) the rectangle is 10,
// 10, 31, 21; a move to (40,20) inverts that one again before drawing the next. Without a window
// or a `rect` nothing is written.
bool TrackMarquee(ShortPoint start, ShortRect* rect)
{
    const HWND window = CurrentPub().windowParts.window;
    if (!window || !rect)
        return false;
    // If no DC can be had the mouse is still followed and the rectangle still given, only without
    // a frame on the screen.
    const bool drawing = PushWindowDC(window) != 0;
    ShortPoint at = start;
    ShortPoint shown = start;
    bool visible = false;
    while (GetDragState(window, &at) != 0) {
        // An unchanged point is skipped, as redrawing the frame in place would make it flicker.
        if (visible && at.h == shown.h && at.v == shown.v)
            continue;
        if (drawing && visible)
            PatFrameRect(DeviceRectOf(start, shown), R2_NOT);
        shown = at;
        // Worked out anew at each move, so a mouse that ends back on its starting point leaves no
        // frame and answers false.
        visible = shown.h != start.h || shown.v != start.v;
        if (drawing && visible)
            PatFrameRect(DeviceRectOf(start, shown), R2_NOT);
    }
    if (drawing) {
        if (visible)
            PatFrameRect(DeviceRectOf(start, shown), R2_NOT);
        PopWindowDC(window);
    }
    *rect = ShortRect(start.h, start.v, shown.h, shown.v);
    return visible;
}
