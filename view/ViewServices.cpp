// The page display's entries of the view table (ViewServices.h).
#include "view/ViewServices.h"

#include "view/DeviceContexts.h"
#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/EngineSession.h"
#include "view/EngineShapes.h"
#include "view/OffscreenImages.h"
#include "view/PageIconBar.h"
#include "view/PageManagement.h"
#include "view/PlacedGraphics.h"
#include "view/PubView.h"
#include "view/Rulers.h"
#include "view/ScreenServices.h"
#include "view/ScreenText.h"
#include "view/TargetDevice.h"
#include "view/TextBlockServices.h"
#include "view/ViewSize.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"

#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/services/PrintServices.h"
#include "store/services/ViewServices.h"

#include "platform/win/Gdi.h"
#include "platform/win/Window.h"

#include <vector>

namespace {

// The screen's procedure of each slot of the drawing-procedure table; text blocks (slot 9) are
// imaged line by line. Slots 4 and 7 have none.
SegDrawProc ScreenProc(std::int16_t slot)
{
    switch (slot) {
    case 0:
        return &DrawLineSegment;
    case 1:
    case 2:
        return &DrawBoxOrEllipse;
    case 3:
    case 5:
    case 6:
    case 8:
    case kSegDrawFallback:
        return &DrawFallbackPlaceholder;
    case 9:
        return &DrawTextBlockSlot;
    case 11:
    case 14:
        return &DrawPlaceholderBox;
    case 12:
        return &DrawPlacedGraphic;
    default:
        return nullptr;
    }
}

// Clips pushed by the frame code, each with the DC and the SaveDC level that undoes it.
struct PushedClip {
    HDC dc;
    int saved;
};
std::vector<PushedClip>& ClipStack()
{
    static std::vector<PushedClip> stack;
    return stack;
}

// Whether each pushWindowDC gave a DC (only those are popped).
std::vector<bool>& WindowDCStack()
{
    static std::vector<bool> stack;
    return stack;
}

void PushClip(const ShortRect* rect)
{
    const HDC dc = CurrentDrawDC();
    if (!rect || !dc) {
        ClipStack().push_back({0, 0});
        return;
    }
    const int saved = SaveDC(dc);
    ShortRect device{};
    PageRectToDevice(rect, &device);
    IntersectClipRect(dc, device.left, device.top, device.right, device.bottom);
    ClipStack().push_back({dc, saved});
}

void PopClip()
{
    std::vector<PushedClip>& stack = ClipStack();
    if (stack.empty())
        return;
    const PushedClip top = stack.back();
    stack.pop_back();
    if (top.dc && top.saved > 0)
        RestoreDC(top.dc, top.saved);
}

void DrawPageLine(ShortPoint from, ShortPoint to)
{
    if (!CurrentDrawDC())
        return;
    ShortPoint a{};
    ShortPoint b{};
    PagePointToDevice(&from, &a);
    PagePointToDevice(&to, &b);
    DrawSegmentLine(POINT{a.h, a.v}, POINT{b.h, b.v});
}

void PushPubWindowDC()
{
    const HWND window = PubWindow();
    WindowDCStack().push_back(window != 0 && PushWindowDC(window) != 0);
}

void PopPubWindowDC()
{
    std::vector<bool>& stack = WindowDCStack();
    if (stack.empty())
        return;
    const bool pushed = stack.back();
    stack.pop_back();
    if (pushed)
        PopWindowDC(PubWindow());
}

}  // namespace

lc::ErrCode RegisterViewServices()
{
    ViewServices table{};
    const ViewServices* registered = nullptr;
    if (GetServices(&registered) == lc::kNoErr)
        table = *registered;
    else
        table = NeutralView();
    table.getDeviceIC = [](const char* device, const char* driver, const char* port) {
        return GetDeviceIC(device, driver, port);
    };
    table.releaseDeviceIC = [](HDC ic) { ReleaseDeviceIC(ic); };
    table.openDisplayDevice = [] { OpenDisplayDevice(); };
    table.closeTargetDevice = [] { CloseTargetIC(); };
    // The print folder's output context: printing while one is current.
    table.isPrinting = [] {
        const PrintServices* print = nullptr;
        return GetServices(&print) == lc::kNoErr && print->isPrinting();
    };
    table.drawSegment = &DrawSegmentForFrameCode;
    table.drawLine = &DrawPageLine;
    table.pushClipRect = &PushClip;
    table.popClip = &PopClip;
    table.pushWindowDC = &PushPubWindowDC;
    table.popWindowDC = &PopPubWindowDC;
    table.updatePubWindow = [] { UpdatePubWindow(); };
    table.setPaintSuppressed = &SetPubViewPaintSuppressed;
    // The rulers and the page icon bar of the publication window.
    table.setRulerUnits = &SetRulerUnits;
    table.relayoutPageRange = &RelayoutSpreads;
    table.refreshPageIconBar = &RefreshPageIconBar;
    table.placePageIconBar = &PlacePageIconBarService;
    // The view sizes and the view centre of the current page.
    table.setViewSize = &SetViewSize;
    table.updateSelectionCenter = &UpdateSelectionCenter;
    table.centerViewOnPagePoint = &CenterViewOnPagePoint;
    table.beginOffscreen = &BeginOffscreenDrawing;
    table.endOffscreen = &EndOffscreenDrawing;
    // The view transform of the current publication.
    table.viewHalfScale = [] { return CurrentViewTransform().halfNumX; };
    table.getViewScale = [](std::int16_t* zoom, std::int16_t* numY, std::int16_t* denY) {
        const ViewTransform& view = CurrentViewTransform();
        *zoom = view.zoom > 0 ? view.zoom : std::int16_t{256};
        *numY = view.numY != 0 ? view.numY : std::int16_t{1};
        *denY = view.denY != 0 && view.denY <= 32767 ? static_cast<std::int16_t>(view.denY)
                                                    : std::int16_t{1};
    };
    table.enumSegmentPath = &EnumSegmentPath;
    // The current publication's layout window is the first of its frame's windows.
    table.isLayoutViewFront = [] {
        const HWND window = CurrentPub().windowParts.window;
        if (window == 0 || !IsWindow(window))
            return false;
        const HWND frame = GetParent(window);
        return frame != 0 && GetWindow(frame, GW_CHILD) == window;
    };
    table.segDrawProc = [](std::int16_t slot, std::int16_t outputKind) {
        if (slot < 0 || slot >= kSegDrawSlots)
            return SegDrawProc{nullptr};
        if (outputKind == kSegDrawScreen)
            return ScreenProc(slot);
        if (slot == 9 && outputKind == kSegDrawPostScript)
            return SegDrawProc{&DrawTextBlockPSSlot};
        // Other outputs: the engine's shapes, metafiles and the fallback; the placeholders of
        // placed graphics are the screen's alone.
        switch (slot) {
        case 0:
        case 1:
        case 2:
        case 9:
        case 12:
        case kSegDrawFallback:
            return ScreenProc(slot);
        default:
            return SegDrawProc{nullptr};
        }
    };
    FillTextBlockViewServices(table);
    SetRedrawInterruptCheck(&CheckRedrawInterrupt);
    SetPlacedRedrawCheck(&CheckRedrawInterrupt);
    InitSystemScript();
    return RegisterServices(table);
}
