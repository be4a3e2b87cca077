/*
 * Runs the temporary zoom as a polling loop that lasts while Ctrl and Space are held, and supplies
 * the arithmetic of the zoom steps. TrackTempZoom reads the keys and the button directly, takes
 * their messages out of the queue, and turns a click into one step or a drag into a zoom to the
 * marquee. A step first brings a fit or custom view to a neighbouring fixed kind and then moves
 * one kind on. Device points are converted with the view's present scale, so centring on them
 * comes before SetViewSize.
 */
#include "tools/TempZoom.h"

#include "tools/ToolDispatch.h"
#include "tools/ToolHandlers.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include "platform/win/Clock.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Presenter.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "platform/win/Paint.h"
#include "view/Rulers.h"
#include "view/ViewSize.h"
#include "view/ViewTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

bool g_tempZoomActive = false;

// The fixed view kinds' scales, 400 % to 25 %.
constexpr std::array<std::int16_t, 6> kKindScale = {0x40, 0x80, 0x100, 0x155, 0x200, 0x400};
constexpr std::int16_t kLowestMaxScale = 32;
constexpr UINT kMsgTempZoom = 1566;
// Key messages: key down up to the system dead character.
constexpr UINT kKeyMessagesLast = WM_SYSCHAR + 1;

HWND PubWindow()
{
    return CurrentPub().windowParts.window;
}

bool AsyncDown(int key)
{
    // The high bit says that the key is down now; the low bit is ignored.
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// Lets input come while the loop polls: false when none will (no display and nothing the idle
// driver does), which ends the loop as if the keys were released.
bool WaitForInput()
{
    return lc::win::RunIdleDriver() || lc::win::IsPresenting();
}

ShortPoint DeviceToPagePoint(ShortPoint device)
{
    return ShortPoint(DeviceToPageX(device.h), DeviceToPageY(device.v));
}

// The rulers (when shown) and the page view painted now.
void RepaintPubView()
{
    if (const HWND window = PubWindow()) {
        InvalRulers();
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
}

void RemoveKeyMessages(HWND window)
{
    MSG msg{};
    while (PeekMessageA(&msg, window, WM_KEYDOWN, kKeyMessagesLast, PM_REMOVE)) {
    }
}

}  // namespace

void CurrentViewKind(std::int16_t* kind, std::int16_t* percent)
{
    const std::uint8_t* page = PageBytes(CurrentPub().page);
    *kind = static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewKindAt));
    *percent = static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewPercentAt));
}

std::int16_t MaxViewScaleFor(std::int32_t width, std::int32_t height, std::int16_t dpiX,
                             std::int16_t dpiY)
{
    // The floor of 1 here and for the side keeps a zero resolution or an empty pasteboard from
    // leading to a division by zero.
    const double dpi = std::max<double>({static_cast<double>(dpiX), static_cast<double>(dpiY), 1.0});
    const double side = std::max<double>({static_cast<double>(std::abs(width)),
                                          static_cast<double>(std::abs(height)), 1.0});
    const double pixels = side * dpi / 1440.0;
    // A side of 28800 at 600 dpi is 12000 pixels; 32767 / 12000 allows 2.73 times, and 256 / 2.73
    // rounds up to 94. Rounding up keeps the side within 32767 pixels. At 96 dpi the side is only
    // 1920 pixels, so the limit of 8 applies and the answer is 32.
    const double fit = std::min(8.0, 32767.0 / pixels);
    const double scale = std::ceil(256.0 / fit);
    return static_cast<std::int16_t>(std::clamp(scale, static_cast<double>(kLowestMaxScale), 32767.0));
}

void ComputeMaxViewScale()
{
    const ShortRect& board = CurrentPub().settings.pasteboardLimit;
    std::int16_t dpiX = 96, dpiY = 96;
    DisplayDpi(&dpiX, &dpiY);
    const std::int16_t scale = MaxViewScaleFor(static_cast<std::int32_t>(board.right) - board.left,
                                               static_cast<std::int32_t>(board.bottom) - board.top,
                                               dpiX, dpiY);
    SetMinViewReduction(scale);
}

std::int16_t NearestZoomKind(std::int16_t scale, std::int16_t minScale, std::int16_t direction)
{
    // At the limit the view counts as custom: StepViewKind leaves that kind alone on a step in and
    // makes it 400 % on a step out.
    if (scale <= minScale)
        return kZoomKindCustom;
    for (std::size_t k = 0; k < kKindScale.size(); ++k) {
        if (kKindScale[k] == scale)
            return static_cast<std::int16_t>(k);
    }
    if (direction == kZoomOut) {
        // The fixed kind of the next larger magnification, so that a step out lands on the
        // next smaller one; beyond 400 % that is the largest magnification.
        std::int16_t kind = kZoomKindCustom;
        // The scales ascend, so the last match is the closest. For 0x90 that is kind 1 (0x80), and
        // the step out then gives kind 2, actual size. With no smaller scale the custom kind
        // stays, which StepViewKind turns into 400 %.
        for (std::size_t k = 0; k < kKindScale.size(); ++k) {
            if (kKindScale[k] < scale)
                kind = static_cast<std::int16_t>(k);
        }
        return kind;
    }
    // For 0x90 the first larger scale is kind 2 (0x100), and the step in then gives kind 1, 200 %.
    for (std::size_t k = 0; k < kKindScale.size(); ++k) {
        if (kKindScale[k] > scale)
            return static_cast<std::int16_t>(k);
    }
    return kZoomKind25 + 1;   // beyond 25 %: one step in lands on 25 %
}

std::int16_t StepViewKind(std::int16_t kind, std::int16_t direction)
{
    if (direction == kZoomOut) {
        if (kind < kZoomKind25)
            ++kind;
        if (kind == kZoomKindCustom)
            kind = kZoomKind400;
    } else if (direction == kZoomIn) {
        // Kinds 0 and 8 have no step in and are returned unchanged.
        if (kind > 0 && kind != kZoomKindCustom)
            --kind;
    }
    return kind;
}

std::int16_t NextZoomKind(std::int16_t direction, std::int16_t* percent)
{
    std::int16_t kind = 0;
    CurrentViewKind(&kind, percent);
    // Fixed kinds need no search. *percent is filled in either way, because the zoom steps hand it
    // on to SetViewSize.
    if (kind > kZoomKind25) {
        kind = NearestZoomKind(GetViewScale(kind, *percent), MinViewReduction(), direction);
    }
    return StepViewKind(kind, direction);
}

bool TempZoomActive()
{
    return g_tempZoomActive;
}

void SetZoomCursor(std::int16_t mode)
{
    std::int16_t kind = 0, percent = 0;
    CurrentViewKind(&kind, &percent);
    if (mode == kZoomOut) {
        ShowToolCursor(kind == kZoomKind25 ? kCursorZoomLimit : kCursorZoomOut);
    } else if (mode == kZoomIn) {
        const bool limit = kind == kZoomKindCustom && MinViewReduction() >= percent;
        ShowToolCursor(limit ? kCursorZoomLimit : kCursorZoomIn);
    }
}

std::int16_t IsTempZoomHeld(std::int16_t* mode)
{
    // With either key up, *mode keeps its last value, which TrackTempZoom still reads after its
    // loop.
    if (!AsyncDown(VK_CONTROL) || !AsyncDown(VK_SPACE))
        return 0;
    const bool alt = AsyncDown(VK_MENU);
    if (alt && *mode == kZoomIn) {
        *mode = kZoomOut;
        SetZoomCursor(kZoomOut);
    } else if (!alt && *mode == kZoomOut) {
        *mode = kZoomIn;
        SetZoomCursor(kZoomIn);
    }
    RemoveKeyMessages(PubWindow());
    // The keys are read again because they may have been released while the cursor was changed and
    // the queue emptied.
    return AsyncDown(VK_CONTROL) && AsyncDown(VK_SPACE) ? 1 : 0;
}

std::int16_t PollZoomClick(ShortPoint* point, bool waiting)
{
    if (waiting)
        return AsyncDown(VK_LBUTTON) ? 1 : 0;
    const HWND window = PubWindow();
    MSG msg{};
    // The button must be down and its press still queued. A press outside the client area is also
    // taken from the queue but answers 0, with *point already written, so the caller passes a
    // scratch point.
    if (!window || !AsyncDown(VK_LBUTTON) ||
        !PeekMessageA(&msg, window, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE))
        return 0;
    point->h = static_cast<std::int16_t>(GET_X_LPARAM(msg.lParam));
    point->v = static_cast<std::int16_t>(GET_Y_LPARAM(msg.lParam));
    RECT client{};
    GetClientRect(window, &client);
    return point->h >= client.left && point->h <= client.right && point->v >= client.top &&
                   point->v <= client.bottom
               ? 1
               : 0;
}

std::int16_t MouseMovedBeyondSlop(ShortPoint point)
{
    const HWND window = PubWindow();
    MSG msg{};
    bool any = false;
    LPARAM last = 0;
    // Older moves are discarded and only the newest position counts. With no move waiting the
    // answer is 0.
    while (window && PeekMessageA(&msg, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
        any = true;
        last = msg.lParam;
    }
    if (!any)
        return 0;
    const int dx = std::abs(GET_X_LPARAM(last) - point.h);
    const int dy = std::abs(GET_Y_LPARAM(last) - point.v);
    // The comparison is strict: 6 pixels is still a click, 7 is a drag.
    return dx > kZoomClickSlop || dy > kZoomClickSlop ? 1 : 0;
}

void FlushMouseMessages()
{
    MSG msg{};
    while (PeekMessageA(&msg, 0, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
    }
}

void CenterViewOnDevicePoint(ShortPoint point)
{
    // The middle of the device rectangle reaching 4 pixels to each side of the point.
    const ShortPoint topLeft{static_cast<std::int16_t>(point.h - 4),
                             static_cast<std::int16_t>(point.v - 4)};
    const ShortPoint bottomRight{static_cast<std::int16_t>(point.h + 4),
                                 static_cast<std::int16_t>(point.v + 4)};
    const ShortPoint a = DeviceToPagePoint(topLeft);
    const ShortPoint b = DeviceToPagePoint(bottomRight);
    // The sum is formed in 32 bits, since two 16-bit page coordinates can add up to more than
    // 32767.
    CenterViewOnPagePoint(static_cast<std::int16_t>((static_cast<std::int32_t>(a.h) + b.h) / 2),
                          static_cast<std::int16_t>((static_cast<std::int32_t>(a.v) + b.v) / 2));
}

void ZoomToDragRect(ShortPoint point)
{
    FlushMouseMessages();
    ShortRect device{};
    if (TrackMarquee(point, &device)) {
        const ShortPoint a = DeviceToPagePoint(ShortPoint{device.left, device.top});
        const ShortPoint b = DeviceToPagePoint(ShortPoint{device.right, device.bottom});
        const ShortRect page{std::min(a.h, b.h), std::min(a.v, b.v), std::max(a.h, b.h),
                             std::max(a.v, b.v)};
        CenterViewOnPagePoint(
            static_cast<std::int16_t>((static_cast<std::int32_t>(page.left) + page.right) / 2),
            static_cast<std::int16_t>((static_cast<std::int32_t>(page.top) + page.bottom) / 2));
        SetViewSize(kZoomKindCustom, ViewScaleForRect(page), 0);
    }
    FlushMouseMessages();
    // Capture is set whether or not a marquee was drawn, since the loop in TrackTempZoom goes on
    // after this call.
    if (const HWND window = PubWindow())
        SetCapture(window);
}

void ZoomStepAtPoint(std::int16_t mode, ShortPoint point)
{
    std::int16_t percent = 0;
    const std::int16_t kind = NextZoomKind(mode, &percent);
    // The next kind has been read from the unchanged view, and the point is centred while the old
    // scale still applies to its device coordinates.
    CenterViewOnDevicePoint(point);
    SetViewSize(kind, percent, 0);
    FlushMouseMessages();
}

void ZoomStep(std::int16_t direction)
{
    std::int16_t percent = 0;
    const std::int16_t kind = NextZoomKind(direction, &percent);
    SetViewSize(kind, percent, 0);
}

void TrackTempZoom(std::int16_t mode)
{
    const HWND window = PubWindow();
    if (!window || (mode != kZoomIn && mode != kZoomOut))
        return;
    g_tempZoomActive = true;
    SetZoomCursor(mode);
    SetCapture(window);
    bool pressed = false;
    bool nothingDone = true;
    ShortPoint point{0, 0};
    const auto redraw = [&] {
        // The repaint is skipped once the keys are released, as the loop is then about to end.
        if (IsTempZoomHeld(&mode) != 0) {
            RepaintPubView();
            SetZoomCursor(mode);
        }
    };
    while (IsTempZoomHeld(&mode) != 0) {
        // The poll gets a copy, so `point` changes only on a new, accepted press and stays the
        // origin of a drag while the button is held.
        ShortPoint at = point;
        if (PollZoomClick(&at, pressed) != 0) {
            if (!pressed)
                point = at;
            pressed = true;
            nothingDone = false;
            // Only zooming in has a drag. With Alt down the moves are not looked at, and letting
            // go of the button makes one step out.
            if (mode == kZoomIn && MouseMovedBeyondSlop(point) != 0) {
                ZoomToDragRect(point);
                SetZoomCursor(mode);
                if (IsTempZoomHeld(&mode) != 0) {
                    // Cleared so that the end of the drag is not taken for a click as well.
                    pressed = false;
                    redraw();
                }
                continue;
            }
        } else if (pressed) {
            // The button came up without a drag: one step about the press.
            pressed = false;
            ZoomStepAtPoint(mode, point);
            SetZoomCursor(mode);
            redraw();
            continue;
        }
        if (!WaitForInput())
            break;
    }
    // Cleared before UpdateToolCursor below, because the tool cursor is left alone while the flag
    // is set.
    g_tempZoomActive = false;
    // Holding and releasing the keys without a click selects the tool button that
    // TogglePointerButton answers. `mode` is the last one polled, so ending with Alt down leaves
    // the tool as it is.
    if (nothingDone && mode == kZoomIn) {
        const std::int16_t button = TogglePointerButton(kButtonPointer);
        LayoutEvent choice{};
        choice.kind = kLayoutEventToolbox;
        choice.part = static_cast<std::uint16_t>(button);
        SelectToolboxTool(&choice, &CurrentToolState());
        lc::IgnoreCode(ClearUndo(), "clearing answers kNoErr");
    } else if (!nothingDone) {
        // The keys' own messages (and a repeated request) must not start another zoom.
        for (;;) {
            MSG msg{};
            bool removed = false;
            while (PeekMessageA(&msg, 0, WM_KEYDOWN, kKeyMessagesLast, PM_REMOVE) ||
                   PeekMessageA(&msg, 0, kMsgTempZoom, kMsgTempZoom, PM_REMOVE))
                removed = true;
            // The main loop ends when either key is up. This one goes on until both are up and a
            // pass has found no message, so repeats that arrive late are removed too.
            const bool up = !AsyncDown(VK_CONTROL) && !AsyncDown(VK_SPACE);
            if (up && !removed)
                break;
            if (!up && !removed && !WaitForInput())
                break;
        }
    }
    UpdateToolCursor();
    FlushMouseMessages();
    ReleaseCapture();
}
