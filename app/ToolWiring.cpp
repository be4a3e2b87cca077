#include "app/ToolWiring.h"

#include "app/CommandHooks.h"
#include "app/FrameMessages.h"
#include "app/MenuDispatch.h"
#include "app/StartupHooks.h"
#include "app/StartupResources.h"
#include "edit/Select.h"
#include "edit/TextEntry.h"
#include "palettes/PaletteManager.h"
#include "palettes/PaletteRefresh.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "store/PageRecords.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ToolsServices.h"
#include "tools/HitTestWalk.h"
#include "tools/ShapeToolHooks.h"
#include "tools/TempZoom.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/DrawDC.h"
#include "view/MouseTracking.h"
#include "view/PubView.h"
#include "view/Rulers.h"
#include "view/ViewSize.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"

#include <algorithm>

namespace {

PressRecord PressOf(const LayoutEvent* event)
{
    PressRecord press;
    press.x = event->x;
    press.y = event->y;
    press.time = event->time;
    return press;
}

void ShowCursorIndex(std::int16_t index)
{
    if (index < 0 || index >= kAppCursorCount)
        return;
    if (const HCURSOR cursor = AppStartupGlobals().cursors[index]; cursor != 0)
        SetCursor(cursor);
}

// The toolbox button the temporary pointer gives back.
std::int16_t g_rememberedButton = 0;

// Toolbox button 1 given: the pointer, remembering the current button; when the pointer is
// current and a tool button is remembered, that one.
std::int16_t TogglePointerButton(std::int16_t button)
{
    const std::int16_t current = GetToolboxButton();
    if (current == button && g_rememberedButton >= 2 && g_rememberedButton <= kToolButtonCount) {
        const std::int16_t back = g_rememberedButton;
        g_rememberedButton = 0;
        return back;
    }
    g_rememberedButton = current;
    return button;
}

RECT DeviceRectOf(ShortPoint a, ShortPoint b)
{
    RECT r;
    r.left = std::min(a.h, b.h);
    r.top = std::min(a.v, b.v);
    r.right = std::max(a.h, b.h) + 1;
    r.bottom = std::max(a.v, b.v) + 1;
    return r;
}

// The marquee: an inverted frame from `start` to the mouse while the button is down, taken
// away when it comes up. False when the mouse never left the starting point.
bool TrackMarquee(ShortPoint start, ShortRect* rect)
{
    const HWND window = CurrentPub().windowParts.window;
    if (!window || !rect)
        return false;
    const bool drawing = PushWindowDC(window) != 0;
    ShortPoint at = start;
    ShortPoint shown = start;
    bool visible = false;
    while (GetDragState(window, &at) != 0) {
        if (visible && at.h == shown.h && at.v == shown.v)
            continue;
        if (drawing && visible)
            PatFrameRect(DeviceRectOf(start, shown), R2_NOT);
        shown = at;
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

// The pointer's marquee from the press: the objects inside it selected (touching it with
// Shift at the press).
void SelectByMarqueeFrom(LayoutEvent* event, std::int16_t* state)
{
    ShortRect device{};
    if (!TrackMarquee(ShortPoint(event->x, event->y), &device))
        return;
    const ShortPoint a(DeviceToPageX(device.left), DeviceToPageY(device.top));
    const ShortPoint b(DeviceToPageX(device.right), DeviceToPageY(device.bottom));
    lc::IgnoreCode(SelectInRect(RectFromTwoPoints(a, b), state,
                                (event->flags & kLayoutFlagShift) != 0),
                   "a marquee the store refuses selects nothing");
}

void ChooseButton(std::int16_t button)
{
    LayoutEvent choice{};
    choice.kind = kLayoutEventToolbox;
    choice.part = static_cast<std::uint16_t>(button);
    SelectToolboxTool(&choice, &CurrentToolState());
}

void FillDispatchHooks()
{
    ToolDispatchHooks& h = TheToolDispatchHooks();
    h.trackClick = [](const LayoutEvent* e) { return TrackClick(PressOf(e)); };
    h.isPressAndHold = [](const LayoutEvent* e) { return IsPressAndHold(PressOf(e)); };
    h.waitHoldStill = [](const LayoutEvent* e) { return WaitHoldStill(PressOf(e)) != 0; };
    h.waitForRelease = [] {
        const HWND window = CurrentPub().windowParts.window;
        while (GetDragState(window, nullptr) != 0) {
        }
    };
    h.trackHandScroll = [](LayoutEvent* e, std::int16_t*) { DragScrollPubWindow(*e); };
    h.showCursor = &ShowCursorIndex;
    h.updateToolCursor = &UpdateToolCursor;
    h.setToolboxButton = &SetToolboxButton;
    h.setToolboxVariant = [](std::int16_t vertical) { static_cast<void>(SetToolboxVariant(vertical)); };
    h.refreshPalettes = &RefreshPalettes;
    h.isPaletteShown = [](std::int16_t type) {
        const PaletteServices* palettes = nullptr;
        return GetServices(&palettes) == lc::kNoErr && palettes->isPaletteShown(type);
    };
    h.runAboutBox = [](LayoutEvent* e) { RunAboutBox(e); };
    h.offerCommandToPlugins = [](std::uint16_t command, std::uint16_t group) {
        MenuCommandEventData data{command, group};
        return LCSetupAndDispatchEvent(kEventMenuCommand, &data) != 0;
    };
    h.commitUndo = [](const LayoutEvent* e) {
        lc::IgnoreCode(CommitUndo(const_cast<LayoutEvent*>(e)), "a commit answers kNoErr");
    };
    h.afterCommand = &AfterCommand;
    h.setUndoString = [](std::int16_t id) { CurrentUndo().undoString = static_cast<std::uint16_t>(id); };
    h.selectByClick = [](LayoutEvent* e, std::int16_t* state) {
        return static_cast<std::int16_t>(SelectByClick(&e->pos, e->flags, state) ? 1 : 0);
    };
    h.deselectByClick = [](LayoutEvent* e, std::int16_t* state) {
        lc::IgnoreCode(DeselectByClick(&e->pos, state), "nothing deselected stays as it was");
    };
    h.selectByMarquee = &SelectByMarqueeFrom;
    h.trackMarquee = &TrackMarquee;
    h.segKindAtPos = [](const SEGPOS* pos, bool intoFrames, std::int32_t* key) {
        return static_cast<std::int16_t>(GetSegKindAtPos(pos, intoFrames, key));
    };
    h.clearUndo = [] {
        const ToolsServices* tools = nullptr;
        if (GetServices(&tools) == lc::kNoErr)
            tools->clearUndo();
    };
    h.clearSelection = [](std::int16_t* state, std::int32_t layer) {
        AppCommandHooks().clearSelection(state, static_cast<std::int16_t>(layer));
    };
    h.deselectSegments = [](std::int16_t* state, std::int16_t redraw, std::int32_t layer) {
        const EditServices* edit = nullptr;
        if (GetServices(&edit) == lc::kNoErr)
            edit->deselectSegments(*state, redraw, layer);
    };
    h.deleteSelectedSegments = [](std::int16_t* state) {
        AppCommandHooks().deleteSelectedSegments(state);
    };
    h.getViewKind = [](std::int16_t* kind, std::int16_t* percent) {
        const std::uint8_t* page = PageBytes(CurrentPub().page);
        *kind = static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewKindAt));
        *percent = static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewPercentAt));
    };
    h.setViewSize = &SetViewSize;
    h.centerViewOnPagePoint = &CenterViewOnPagePoint;
    h.deviceToPagePoint = [](const ShortPoint* device, ShortPoint* page) {
        *page = ShortPoint(DeviceToPageX(device->h), DeviceToPageY(device->v));
    };
    h.viewScaleOfKind = &GetViewScale;
    h.viewScaleForRect = [](const ShortRect* rect) { return ViewScaleForRect(*rect); };
    h.minViewScale = &MinViewReduction;
    h.setMinViewScale = &SetMinViewReduction;
    h.displayDpi = [](std::int16_t* x, std::int16_t* y) {
        *x = static_cast<std::int16_t>(AppStartupGlobals().display.pixelsPerInchX);
        *y = static_cast<std::int16_t>(AppStartupGlobals().display.pixelsPerInchY);
    };
    h.repaintPubView = [] {
        if (const HWND window = CurrentPub().windowParts.window) {
            InvalRulers();
            InvalidateRect(window, nullptr, FALSE);
            UpdateWindow(window);
        }
    };
    h.togglePointerTool = &TogglePointerButton;
}

}  // namespace

void UpdateToolCursor()
{
    if (TempZoomActive())
        return;
    ShowCursorIndex(ToolCursorOfState(CurrentToolState()));
}

void InstallToolWiring()
{
    FillDispatchHooks();
    InstallShapeToolHooks([] { const std::int16_t b = GetToolboxButton(); return b == 8 || b == 10 || b == 12; });
    SetTextToolHooks(&TheToolDispatchHooks());
    PubViewHooks& view = ThePubViewHooks();
    view.dispatchMouseDown = [](LayoutEvent* event, std::int16_t) {
        DispatchToolMouseDown(event, &CurrentToolState());
        return std::int16_t{1};
    };
    view.hitTest = [](LayoutEvent* event) {
        if (CurrentToolState() < kToolPointer)
            HitTestTextBlocks(event);
        else
            HitTestPubPoint(event);
    };
    view.dispatchKey = [](LayoutEvent* event) { return DispatchToolKey(event, &CurrentToolState()); };
    FrameHooks& frame = AppStartupHooks().frame;
    frame.dispatchToolKey = [](HWND, const LayoutEvent& event) {
        // The frame names a typed character kind 29 and a key of the remap table kind 27; the
        // tools take them the other way round.
        LayoutEvent key = event;
        if (key.kind == kToolEventChar)
            key.kind = kLayoutEventKey;
        else if (key.kind == kToolEventKey)
            key.kind = kLayoutEventCursorKey;
        return static_cast<LRESULT>(DispatchToolKey(&key, &CurrentToolState()));
    };
    frame.trackTempZoom = [](std::int32_t mode) { TrackTempZoom(static_cast<std::int16_t>(mode)); };
    frame.updateToolCursor = &UpdateToolCursor;
    frame.selectToolboxTool = [](const LayoutEvent& event) {
        LayoutEvent choice = event;
        SelectToolboxTool(&choice, &CurrentToolState());
    };
    frame.togglePointerTool = [] { ChooseButton(TogglePointerButton(kButtonPointer)); };
    AppCommandHooks().zoomStep = [](std::int16_t direction) { ZoomStep(direction); };
}
