/*
 * Routes mouse presses, keys and toolbox choices to the code of the current tool, and keeps the
 * tool state, the toolbox button and the cursor in step. A press first goes through undo commits
 * and plug-in offers chosen by what was hit, then to a handler chosen by the state, and ends in
 * AfterCommand. Work that belongs to other modules is reached through one shared table of hooks
 * and through service tables, which are asked for at each use. Handlers get the state by pointer
 * and may change it, so code that still needs the old state copies it first.
 */
#include "tools/ToolDispatch.h"

#include "tools/HitTestWalk.h"
#include "tools/TempZoom.h"
#include "tools/ToolCursor.h"
#include "tools/ToolHandlers.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ShellServices.h"
#include "view/MouseTracking.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"
#include "platform/plugmgr/PluginEvents.h"

namespace {

ToolLoopHooks& H()
{
    return TheToolLoopHooks();
}

// The toolbox button the temporary pointer gives back.
std::int16_t g_rememberedButton = 0;

// Script recording suspended (true) or resumed around the tool change, so that a tool chosen
// is recorded as one command.
void SuspendScriptRecording(bool suspend)
{
    const PluginServices* plugins = nullptr;
    if (GetServices(&plugins) != lc::kNoErr)
        return;
    if (suspend)
        plugins->suspendScriptRecording();
    else
        plugins->resumeScriptRecording();
}

void SetToolboxButton(std::int16_t button)
{
    const PaletteServices* palettes = nullptr;
    if (GetServices(&palettes) == lc::kNoErr)
        palettes->setToolboxButton(button);
}

constexpr std::uint16_t kKeyBackspace = 8;
// The menu group of the about command, as the plug-ins are told.
constexpr std::uint16_t kGroupAbout = 256;

bool IsDoubleClick(const LayoutEvent& e) { return (e.flags & kLayoutFlagDouble) != 0; }
bool Held(const LayoutEvent& e, std::uint16_t flag) { return (e.flags & flag) != 0; }

// The object kinds whose linked source a double click with Alt opens.
bool OpensSourceWithAlt(std::int16_t kind)
{
    switch (kind) {
    case 1: case 2: case 6: case 9: case 10: case 11: case 15: return true;
    default: return false;
    }
}

// The graphic kinds whose double click is offered to the plug-ins with the record's words.
bool OffersGraphicClick(std::int16_t kind)
{
    return kind == kSegKindImage || (kind >= 8 && kind <= 10);
}

// Event 124 for the object at `pos`: true when a plug-in took the click.
bool GraphicClickTaken(const SEGPOS& pos, std::int32_t key)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // Without page objects there is no record to read, so the click is left to the other steps.
    if (ctx.pageObjects == 0)
        return false;
    DoubleClickGraphicEvent block{pos, key, 0, 0, 0};
    SEGITER it;
    const SEGMENT* seg = SegmentAtPos(&it, &ctx, &pos);
    if (seg) {
        // The two words are copied out while the iterator is still open; the record is not touched
        // after EndSegIter, which runs whether or not a record was found.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(seg);
        block.word120 = lc::LoadLE32(bytes + 120);
        block.word116 = lc::LoadLE32(bytes + 116);
    }
    EndSegIter(&it);
    if (!seg)
        return false;
    // A plug-in can claim the click in two ways: by vetoing the event or by setting the block's
    // taken field.
    const std::int32_t answer = LCSetupAndDispatchEvent(kEventDoubleClickGraphic, &block);
    return LCEventVetoed(answer) || block.taken != 0;
}

// Steps for a press on a selected object: plug-ins may take a double click, a double click on
// a linked graphic opens its source. False when the press ended here.
bool PressOnSelectedObject(LayoutEvent* event, std::int16_t* state)
{
    if (IsDoubleClick(*event)) {
        std::int32_t key = -1;
        const std::int16_t kind = GetSegKindAtPos(&event->pos, false, &key);
        // With no object kind at the position the plug-ins are told key -1, whatever the lookup
        // left in it.
        SEGREF block{event->pos, kind != 0 ? key : -1};
        if (LCSetupAndDispatchEvent(kEventDoubleClickSelected, &block) != 0)
            return false;
        // Alt skips this offer, because Alt with a double click is the request to open the linked
        // source further down. The cheap tests stand before GraphicClickTaken, which sends an
        // event.
        if (!Held(*event, kLayoutFlagAlt) && kind != 0 && key != -1 && OffersGraphicClick(kind) &&
            GraphicClickTaken(event->pos, key))
            return false;
        if (!Held(*event, kLayoutFlagCtrl)) {
            // The kind is read again here, after the plug-ins have had their events, and not taken
            // from the earlier lookup. An embedded object opens on a plain double click, the other
            // linked kinds just with Alt, and Ctrl suppresses both.
            const std::int16_t linked = GetSegKindAtPos(&event->pos, false, nullptr);
            if (linked == kSegKindEmbedded ||
                (Held(*event, kLayoutFlagAlt) && OpensSourceWithAlt(linked))) {
                // Pending undo is committed before the source opens. The earlier exits, where a
                // plug-in took the click, commit nothing.
                CommitPressUndo(event);
                CallToolHook(H().editLinkedSourceAtClick, event, state);
                return false;
            }
        }
    }
    CommitPressUndo(event);
    return true;
}

void TextPress(LayoutEvent* event, std::int16_t* state)
{
    // The commit is made without an event, unlike the presses of the other tools, and happens for
    // whatever was hit, even when no branch below applies.
    CommitPressUndo(nullptr);
    if (event->kind == kHitBody) {
        // The order of the tests matters: the wait for a held button is reached just for a press
        // inside an existing range. A quick click there, or a triple click, falls through to
        // ordinary click tracking.
        if (!Held(*event, kLayoutFlagTriple) && *state == kToolTextRange &&
            AskToolHook(false, H().isPointInTextSelection, static_cast<const LayoutEvent*>(event)) &&
            WaitHoldStill(PressOfEvent(*event)) != 0)
            CallToolHook(H().startSelectionDrag, event, state);
        else
            CallToolHook(H().trackTextClick, event, state, std::int16_t{1});
    } else if (event->kind == kHitNothing) {
        // New text needs an editable layer. On a refused one nothing is created; the refusal
        // cursor is shown, and a press held down keeps the program here until the button is
        // released.
        if (IsLayerEditable(GetCurLayer()) == 0) {
            ShowToolCursor(kCursorLayerRefused);
            if (IsPressAndHold(PressOfEvent(*event)))
                WaitForButtonRelease();
        } else {
            CallToolHook(H().enterTextEdit, event, state, std::int16_t{0}, std::int16_t{1});
        }
    }
}

// The place cursors: the current layer must take the new object, else the item is given up.
void PlacePress(LayoutEvent* event, std::int16_t* state)
{
    // The caller sends states 30 to 35: 30 and 31 carry text, the rest a graphic.
    const bool text = *state <= kToolTextPlace + 1;
    CommitPressUndo(event);
    const bool refused = AskToolHook<std::int16_t>(0, H().mergeCurrentLayer) != 0;
    if (refused) {
        // The loaded item is released before the state changes, and the toolbox button follows the
        // state so that both show the pointer.
        CallToolHook(text ? H().freeUnplacedStory : H().clearPendingPlace);
        *state = kToolPointer;
        SetToolboxButton(kButtonPointer);
    }
    if (text) {
        if (!refused)
            CallToolHook(H().placeLoadedText, event, state);
        return;
    }
    // A graphic clears the old selection even when the layer refused it; the text branch has
    // returned by now and leaves the selection alone.
    ClearToolSelection(state);
    if (!refused)
        CallToolHook(H().placeLoadedGraphic, event, state);
}

void DispatchByState(LayoutEvent* event, std::int16_t* state)
{
    // The handlers below may rewrite *state, so the choice is made on a copy. Text states are
    // taken out first and need no case in the switch.
    const std::int16_t s = *state;
    if (IsTextToolState(s)) {
        TextPress(event, state);
        return;
    }
    switch (s) {
    case 6: PointerToolDown(event, state); break;
    case 7: PointerSelectionDown(event, state); break;
    case 8: case 9: case 10: case 11:
    case 14: case 15: case 16: case 17: case 18: case 19: DrawingToolDown(event, state); break;
    case 12: case 13: RotateToolDown(event, state); break;
    case 20: case 21: ZoomInToolDown(event); break;
    case 22: case 23: ZoomOutToolDown(event); break;
    case 24: case 25:
        // Other event kinds carry no hit on the page, so they do not zoom.
        if (event->kind >= kHitNothing && event->kind <= kHitLast)
            ZoomViewAtPoint(0, event);
        break;
    case 26: case 27: CropToolDown(event, state); break;
    case 28:
        // A press on a link frame follows it; elsewhere the hand drags the view.
        if (AskToolHook(false, H().hitTestHyperlink, static_cast<const LayoutEvent*>(event)))
            CallToolHook(H().followHitHyperlink);
        else
            DragScrollPubWindow(*event);
        break;
    case 30: case 31: case 32: case 33: case 34: case 35: PlacePress(event, state); break;
    // These states mean the pointer was over a link when the cursor was last chosen. The press
    // tests the point again, and unlike state 28 it does not drag the view on a miss.
    case 36: case 37:
        if (AskToolHook(false, H().hitTestHyperlink, static_cast<const LayoutEvent*>(event)))
            CallToolHook(H().followHitHyperlink);
        break;
    case 39:
        // The press counts as an ordinary pointer press. If it moved the state away from the
        // loaded thread, the thread source has no more use and is dropped; if the state stayed,
        // the source is kept for the next press.
        PointerSelectionDown(event, state);
        if (*state != kToolThreadLoaded)
            CallToolHook(H().dropThreadSource);
        break;
    default: break;   // 29, 38 and no tool: nothing
    }
}

}  // namespace

ToolLoopHooks& TheToolLoopHooks()
{
    // A function-local static is built at first use, so hooks can be set during program start-up
    // whatever the order of initialisation.
    static ToolLoopHooks hooks{};
    return hooks;
}

void ResetToolLoopHooks()
{
    // Assigning a fresh table empties all hooks at once, while references to the table stay valid.
    TheToolLoopHooks() = ToolLoopHooks{};
}

PressRecord PressOfEvent(const LayoutEvent& event)
{
    PressRecord press;
    press.x = event.x;
    press.y = event.y;
    press.time = event.time;
    return press;
}

void WaitForButtonRelease()
{
    const HWND window = CurrentPub().windowParts.window;
    // This polls without pause until GetDragState answers 0. Without a window there is nothing to
    // poll and the loop ends at once.
    while (window && GetDragState(window, nullptr) != 0) {
    }
}

void CommitPressUndo(const LayoutEvent* event)
{
    // The cast only fits CommitUndo's parameter type. A null event is allowed here and is what the
    // text tool and the cursor keys pass.
    lc::IgnoreCode(CommitUndo(const_cast<LayoutEvent*>(event)), "a commit answers kNoErr");
}

void ClearToolSelection(std::int16_t* state)
{
    lc::IgnoreCode(ClearSelection(state, kAllLayers), "nothing selected stays selected");
}

void ShowToolCursor(std::int16_t index)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->showProgramCursor(index);
}

void UpdateToolCursor()
{
    POINT screen{};
    if (!GetCursorPos(&screen))
        return;
    // The window is looked up from the screen point, since the mouse may lie over another
    // publication or something else entirely.
    const HWND under = WindowFromPoint(screen);
    POINT client = screen;
    RECT area{};
    // Over a title bar or scroll bar the point falls outside the client area and the cursor is
    // left alone. The right and bottom edges are exclusive: with a width of 500, x = 499 is inside
    // and 500 is not.
    if (under == 0 || !ScreenToClient(under, &client) || !GetClientRect(under, &area) ||
        client.x < area.left || client.x >= area.right || client.y < area.top ||
        client.y >= area.bottom)
        return;
    const bool current = under == CurrentPub().windowParts.window;
    DocumentState* other =
        current ? nullptr : AskToolHook<DocumentState*>(nullptr, H().pubOfWindow, under);
    // A null state means that the window belongs to no publication, and the cursor is not ours to
    // set. When it is not null, either `current` holds or `other` is set, which the dereference of
    // `other` below relies on.
    std::int16_t* state = current ? &CurrentToolState() : other ? &other->toolState : nullptr;
    if (!state || TempZoomActive())
        return;
    // The memory outlives the call because the hand has to find its way back when a later mouse
    // move leaves the hyperlink.
    static ToolCursorMemory memory;
    ToolCursorQuery q = ToolCursorQueryNow(*state, current ? CurrentPub() : *other);
    q.inCurrentWindow = current;
    // The text selection is the current publication's.
    q.verticalSelection = current && AskToolHook(false, H().textSelectionVertical);
    // Inside the client area the point fits 16 bits.
    const bool hand = *state == kToolHand || *state == kToolHyperlinkHand ||
                      *state == kToolHyperlinkHand + 1;
    // The hyperlink lookup works in page coordinates and is made just for the hand's states; for
    // other tools the link stays None.
    if (current && hand)
        q.link = AskToolHook(LinkUnderPoint::None, H().linkUnderPoint,
                             ShortPoint{DeviceToPageX(static_cast<std::int16_t>(client.x)),
                                        DeviceToPageY(static_cast<std::int16_t>(client.y))});
    // The choice can switch the hand between 28, 36 and 37, so the query's state must be copied
    // back afterwards, or the next press would be handled for the wrong state.
    const std::int16_t cursor = ChooseToolCursor(&q, &memory);
    *state = q.state;
    SetToolCursor(cursor);
}

std::int16_t TogglePointerButton(std::int16_t button)
{
    const PaletteServices* palettes = nullptr;
    const std::int16_t current =
        GetServices(&palettes) == lc::kNoErr ? palettes->toolboxButton() : std::int16_t{0};
    // With button 3 showing, a call for button 1 remembers 3 and answers 1. If 1 is then shown,
    // the next call for 1 answers 3 and forgets it. A remembered value below 2, as when the
    // palette services were absent, is not given back.
    if (current == button && g_rememberedButton >= 2 && g_rememberedButton <= kToolButtonCount) {
        const std::int16_t back = g_rememberedButton;
        g_rememberedButton = 0;
        return back;
    }
    g_rememberedButton = current;
    return button;
}

void DispatchToolMouseDown(LayoutEvent* event, std::int16_t* state)
{
    // A press that hit no target at all ends before any commit and before AfterCommand.
    if (!event || !state || event->kind == kHitNone)
        return;
    const std::uint16_t kind = event->kind;
    if (kind <= kHitLast) {
        switch (kind) {
        case kHitSelectedBody: case kHitInlineBody: case kHitFixedSelected:
            // False means that a plug-in or the linked source took the press, so neither the tool
            // nor AfterCommand runs.
            if (!PressOnSelectedObject(event, state))
                return;
            break;
        case kHitBody: case kHitHandle: case kHitWrapEdge: case kHitWrapVertex: case kHitInline:
        case kHitInlineHandle: case kHitFixedBody: case kHitFixedInline: case kHitFixedHandle:
            CommitPressUndo(event);
            break;
        default: break;   // 1, 5, 6 commit nothing here
        }
        // The zoom tools are exempt because an Alt press has to reach them. For the other tools
        // Alt without Ctrl drags the view, whatever the state, and the tool does not see the
        // press.
        const bool zoom = *state >= kToolZoomIn && *state <= kToolZoomLimit + 1;
        if (Held(*event, kLayoutFlagAlt) && !Held(*event, kLayoutFlagCtrl) && !zoom) {
            DragScrollPubWindow(*event);
            return;
        }
    }
    DispatchByState(event, state);
    AfterCommand();
}

std::int16_t DispatchToolKey(LayoutEvent* event, std::int16_t* state)
{
    if (!event || !state)
        return 0;
    // The answer is 1 when the key was used up and 0 when the caller may still handle it. Cases
    // that break also run AfterCommand; those that return do not.
    const std::int16_t s = *state;
    switch (event->kind) {
    case kLayoutEventKey:
        if (s == kToolTextCaret || s == kToolTextRange || s == kToolTextEntered) {
            // Backspace in this state is swallowed: it is neither typed nor passed on to the
            // caller.
            if (s == kToolTextEntered && event->part == kKeyBackspace)
                return 1;
            CallToolHook(H().typeTextKey, event, state);
            break;
        }
        if (ToolActs(s) && s >= kToolPointerSelection && s <= kToolCrop + 1 &&
            event->part == kKeyBackspace) {
            CommitPressUndo(event);
            // The undo text is set after the commit, so that it belongs to the deletion about to
            // start and not to the step just closed.
            CurrentUndo().undoString = kUndoStringBusy;
            if (const EditServices* edit = nullptr; GetServices(&edit) == lc::kNoErr)
                edit->deleteSelectedSegments(state);
            break;
        }
        return 0;
    case kLayoutEventImeText:
        if (!IsTextToolState(s) || s == kToolTextIdle)
            return 0;
        CallToolHook(H().typeTextKey, event, state);
        break;
    case kLayoutEventCursorKey:
        // The commit comes before the state is looked at, so a cursor key closes the pending undo
        // step even when the answer is 0.
        CommitPressUndo(nullptr);
        if (s == kToolTextEntered)
            return 1;
        if (s != kToolTextCaret && s != kToolTextRange)
            return 0;
        CallToolHook(H().textCursorKey, event, state);
        break;
    case kLayoutEventStyleKey:
        CommitPressUndo(event);
        // The event is rewritten in place so that the hook sees a style command; the caller's
        // event keeps the new kind afterwards.
        event->kind = kLayoutEventStyle;
        CallToolHook(H().applyStyleCommand, event, state);
        CallToolHook(H().styleKeyApplied);
        break;
    case kLayoutEventNoAction:
        return 1;
    default:
        return 0;
    }
    AfterCommand();
    return 1;
}

void SelectToolboxTool(LayoutEvent* event, std::int16_t* state)
{
    if (!event || !state)
        return;
    // The button number sits in the low byte of the part; the higher bits are dropped.
    const auto button = static_cast<std::int16_t>(event->part & 0xFF);
    if (button == kButtonAbout) {
        MenuCommandEventData offer{kCommandAboutButton, kGroupAbout};
        const ShellServices* shell = nullptr;
        // The plug-ins are asked first, and a nonzero answer stops the box. This button is a
        // command, so the tool state and the toolbox stay as they are.
        if (LCSetupAndDispatchEvent(kEventMenuCommand, &offer) == 0 &&
            GetServices(&shell) == lc::kNoErr)
            shell->runAboutBox(event);
        return;
    }
    std::int16_t next = ToolStateOfButton(button);
    if (next < 0)
        return;
    // Clearing the selection gets the state pointer and may change it, while the tests further
    // down still need the tool being left.
    const std::int16_t old = *state;
    // No return stands between this call and the resuming one; an early exit added here would
    // leave recording suspended.
    SuspendScriptRecording(true);
    bool keep = false;
    if (old == kToolPointerSelection) {
        // The state one above the plain tool works on the existing selection, so moving from
        // selected objects to rotating keeps them. Cropping does so just when a single croppable
        // object is selected.
        if (next == kToolRotate) {
            next = kToolRotate + 1;
            keep = true;
        } else if (const EditServices* edit = nullptr;
                   next == kToolCrop && GetServices(&edit) == lc::kNoErr &&
                   edit->singleCroppableSelected()) {
            next = kToolCrop + 1;
            keep = true;
        }
        if (!keep)
            ClearToolSelection(state);
    } else if (ToolActs(old) && old >= 9 && old <= kToolCrop + 1 && old != 21 && old != 23 &&
               old != 25) {
        // Coming from a drawing, rotating or cropping state, rotating keeps the selection, and so
        // does the pointer when Shift is held. Any other choice clears it.
        if (next == kToolRotate) {
            next = kToolRotate + 1;
            keep = true;
        } else if (next == kToolPointer && Held(*event, kLayoutFlagShift)) {
            next = kToolPointerSelection;
            keep = true;
        }
        if (!keep)
            ClearToolSelection(state);
    } else if (old == kToolTextPlace || old == kToolTextPlace + 1) {
        // Leaving a loaded text cursor frees the story but clears no selection, unlike the graphic
        // and thread branches below.
        CallToolHook(H().freeUnplacedStory);
    } else if (old >= kToolGraphicPlace && old <= kToolGraphicPlace + 3) {
        CallToolHook(H().clearPendingPlace);
        ClearToolSelection(state);
    } else if (old == kToolThreadLoaded) {
        CallToolHook(H().dropThreadSource);
        ClearToolSelection(state);
    } else {
        ClearToolSelection(state);
    }
    SuspendScriptRecording(false);
    const bool fromHand = old == kToolHand || old == kToolHyperlinkHand || old == kToolHyperlinkHand + 1;
    // This is asked before *state changes, while the old tool is still the current one.
    const bool linksShown = fromHand && AskToolHook(false, H().isHyperlinkViewShowing);
    *state = next;
    // Choosing the hand refreshes the links, even when the hand was already active; leaving it
    // redraws the link frames if they were showing.
    if (next == kToolHand) {
        const ShellServices* shell = nullptr;
        const bool wait = GetServices(&shell) == lc::kNoErr;
        // One flag guards both calls, so the wait cursor is taken back exactly when it was set.
        if (wait)
            shell->setWaitCursor(1);
        CallToolHook(H().refreshHyperlinkState);
        if (wait)
            shell->setWaitCursor(0);
    } else if (linksShown) {
        CallToolHook(H().redrawLinkFrames);
    }
    SetToolboxButton(button);
    SuspendScriptRecording(true);
    if (const PaletteServices* palettes = nullptr; GetServices(&palettes) == lc::kNoErr)
        palettes->refreshPalettes();
    SuspendScriptRecording(false);
    // The cursor comes last because it is derived from the new state, and the refresh of the
    // palettes has finished by then.
    UpdateToolCursor();
}

void ShowToolInToolbox(std::int16_t state)
{
    // A state without a button of its own answers 0, and the toolbox then keeps the button it
    // shows.
    if (const std::int16_t button = ToolboxButtonOfState(state); button != 0)
        SetToolboxButton(button);
    const std::int16_t vertical = AskToolHook<std::int16_t>(0, H().verticalTextWord);
    const PaletteServices* palettes = nullptr;
    // Just the lowest bit of the word selects the variant: 3 gives 1, 2 gives 0.
    if (GetServices(&palettes) == lc::kNoErr)
        palettes->setToolboxVariant(static_cast<std::int16_t>(vertical & 1));
}

lc::ErrCode ExitToolMode(std::int16_t* state)
{
    if (!state)
        return lc::kErrRefused;
    // A failed flush ends the call with the mode untouched, so nothing loaded or selected is lost.
    if (const lc::ErrCode err = AskToolHook(lc::kNoErr, H().flushOpenPubFiles); err != lc::kNoErr)
        return err;
    const std::int16_t s = *state;
    const EditServices* edit = nullptr;
    const bool editing = GetServices(&edit) == lc::kNoErr;
    // Each kind of mode has its own cleanup: text editing is left, a loaded item is released, and
    // in other states the selection is dropped. Without the edit services the first and last are
    // skipped, but the state still becomes the pointer.
    if (IsTextToolState(s)) {
        if (editing)
            edit->leaveTextEdit();
    } else if (s == kToolTextPlace || s == kToolTextPlace + 1) {
        CallToolHook(H().freeUnplacedStory);
    } else if (s >= kToolGraphicPlace && s <= kToolGraphicPlace + 3) {
        CallToolHook(H().clearPendingPlace);
    } else if (editing) {
        edit->deselectSegments(state, 1, kAllLayers);
    }
    *state = kToolPointer;
    // The arrow is shown directly, not through SetToolCursor, so the number remembered there does
    // not change.
    ShowToolCursor(0);
    return lc::kNoErr;
}
