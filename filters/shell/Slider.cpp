/*
 * Runs a small custom slider control whose state lives in a global memory block attached to its
 * window as a property. WM_NCCREATE makes the block, WM_NCDESTROY frees it, and the handlers in
 * between reach it through a lock held for one scope. Values and thumb pixels are converted into
 * each other by ConvertSliderPosition, which positioning, dragging and release share, so they
 * agree on rounding. A button press enters a polling loop that lasts until release and reports to
 * the parent with SendMessageA. RegisterSliderClass must come first, because it supplies the
 * message number those reports use.
 */
#include "filters/shell/Slider.h"

#include "platform/win/Clock.h"
#include "platform/win/Gdi.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <algorithm>

namespace lc::shell {
namespace {

constexpr int kSwapButtonMetric = 23;

// Shared by all sliders of the module: the notification number, and whether the last registration
// attempt succeeded.
struct SliderModule {
    UINT message = 0;
    bool registered = false;
};

SliderModule& Module()
{
    static SliderModule module;
    return module;
}

// Locks the window's state for the life of the object; null state when the window has none.
class LockedSlider {
public:
    // GetPropA answers null for a window without the property, so get() then returns null and
    // callers must test it. Locks are counted, so a message that the parent sends back during a
    // notification can lock the same block again.
    explicit LockedSlider(HWND window) : m_block(static_cast<HGLOBAL>(GetPropA(window, kSliderProperty)))
    {
        if (m_block != 0)
            m_state = static_cast<SliderState*>(GlobalLock(m_block));
    }
    ~LockedSlider()
    {
        if (m_state != nullptr)
            GlobalUnlock(m_block);
    }
    // A copy would unlock the block a second time in its destructor.
    LockedSlider(const LockedSlider&) = delete;
    LockedSlider& operator=(const LockedSlider&) = delete;
    SliderState* get() const { return m_state; }

private:
    HGLOBAL m_block = 0;
    SliderState* m_state = nullptr;
};

int32_t ClientLength(const SliderState& state)
{
    RECT client{};
    GetClientRect(state.window, &client);
    return state.vertical != 0 ? client.bottom - client.top : client.right - client.left;
}

// Size of the thumb in the direction of travel; with the sizes set at creation this is 14 for both
// orientations.
int32_t ThumbAlong(const SliderState& state)
{
    return state.vertical != 0 ? state.thumbHeight : state.thumbWidth;
}

// Bounding box of the outline DrawSliderThumb draws. The extra 1 is needed because a RECT excludes
// its right and bottom edges: a 14 by 7 thumb at pixel 7 with offset 1 has corners at x 0 and 14
// and y 1 and 8, so the box is {0, 1, 15, 9}.
RECT ThumbRect(const SliderState& state)
{
    const int32_t half = ThumbAlong(state) / 2;
    const int32_t start = state.thumbPixel - half;
    RECT rect{};
    if (state.vertical != 0)
        rect = {state.trackOffset, start, state.trackOffset + state.thumbWidth + 1,
                start + state.thumbHeight + 1};
    else
        rect = {start, state.trackOffset, start + state.thumbWidth + 1,
                state.trackOffset + state.thumbHeight + 1};
    return rect;
}

void InvalidateThumb(const SliderState& state)
{
    const RECT rect = ThumbRect(state);
    InvalidateRect(state.window, &rect, FALSE);
}

// Stores the value that the chosen pixel stands for, not the one asked for, so both fields stay
// consistent. With 100 usable pixels, a 14-pixel thumb and a range of 0 to 1000, 503 lands on
// pixel 57 and is stored as 500.
void SetSliderPosition(SliderState& state, int32_t value, bool repaint)
{
    // The old place must be invalidated before thumbPixel changes and the new one after it, or the
    // old thumb would stay on screen.
    if (repaint)
        InvalidateThumb(state);
    const int32_t length = ClientLength(state);
    state.thumbPixel = ConvertSliderPosition(state, length, value, true);
    state.value = ConvertSliderPosition(state, length, state.thumbPixel, false);
    if (repaint) {
        InvalidateThumb(state);
        UpdateWindow(state.window);
    }
}

// Repaints only when the thumb really changes its pixel; otherwise just the value is brought into
// line with the pixel.
void MoveSliderThumb(SliderState& state, int32_t value)
{
    const int32_t oldPixel = state.thumbPixel;
    const int32_t length = ClientLength(state);
    const int32_t pixel = ConvertSliderPosition(state, length, value, true);
    if (pixel == oldPixel) {
        state.value = ConvertSliderPosition(state, length, pixel, false);
        return;
    }
    SetSliderPosition(state, value, true);
}

// The value travels in 16 bits, so a receiver must sign-extend the low word: code 0x7ffb with
// value -3 is sent as 0x7ffbfffd. The parent's handler has finished by the time this returns.
void Notify(const SliderState& state, uint16_t code, int32_t value)
{
    const HWND parent = GetParent(state.window);
    const auto lParam = static_cast<LPARAM>((static_cast<uint32_t>(code) << 16) |
                                            (static_cast<uint32_t>(value) & 0xffffu));
    SendMessageA(parent, Module().message, static_cast<WPARAM>(GetDlgCtrlID(state.window)), lParam);
}

// Composes track and thumb in a memory bitmap and copies it in one step, which avoids flicker. If
// the bitmap cannot be made nothing is drawn, but BeginPaint and EndPaint still validate the area,
// so WM_PAINT does not come again at once.
void PaintSlider(HWND window, SliderState& state)
{
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    if (dc == 0)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const HDC memory = CreateCompatibleDC(dc);
    const HBITMAP bitmap = memory != 0 ? CreateCompatibleBitmap(dc, client.right, client.bottom) : 0;
    if (bitmap != 0) {
        const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        // The track goes first, because DrawSliderTrack fills the whole background and would erase
        // the thumb.
        if (state.trackProc != nullptr)
            state.trackProc(&state, memory);
        if (state.thumbProc != nullptr)
            state.thumbProc(&state, memory);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        // A bitmap still selected into a device context cannot be deleted, so the old one goes
        // back first.
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
    }
    if (memory != 0)
        DeleteDC(memory);
    EndPaint(window, &paint);
}

// Follows the pointer while the primary button is held. Between passes the idle driver is run
// so that headless sessions can move time and input on; when nothing drives the session any
// more the button counts as released, so the loop can never hang.
void TrackSliderDrag(HWND window)
{
    // GetAsyncKeyState reports physical buttons, so with swapped buttons the primary one is the
    // right.
    const int button = GetSystemMetrics(kSwapButtonMetric) != 0 ? VK_RBUTTON : VK_LBUTTON;
    int32_t low = 0;
    int32_t high = 0;
    {
        LockedSlider locked(window);
        SliderState* state = locked.get();
        if (state == nullptr)
            return;
        RECT client{};
        GetClientRect(window, &client);
        // The thumb's centre stays half a thumb away from both ends: a 114-pixel client with a
        // 14-pixel thumb allows 7 to 107. Neighbouring sliders, when set, narrow this to their own
        // thumb positions as they were when the drag began.
        low = ThumbAlong(*state) / 2;
        high = (state->vertical != 0 ? client.bottom : client.right) - ThumbAlong(*state) / 2;
        if (state->lower != nullptr)
            low = std::max(low, state->lower->thumbPixel);
        if (state->upper != nullptr)
            high = std::min(high, state->upper->thumbPixel);
    }
    SetCapture(window);
    bool havePrevious = false;
    int32_t previous = 0;
    int32_t value = 0;
    bool timing = false;
    bool firstRepeatSent = false;
    DWORD timerStart = 0;
    while ((GetAsyncKeyState(button) & 0x8000) != 0) {
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(window, &cursor);
        // The state is looked up afresh on every pass, since the parent's code runs during
        // notifications; a window that no longer has a block ends the loop.
        LockedSlider locked(window);
        SliderState* state = locked.get();
        if (state == nullptr)
            break;
        // std::clamp needs its upper bound to be at least the lower, which fails when the client
        // is shorter than the thumb; the inner max ensures it.
        const int32_t along = std::clamp(static_cast<int32_t>(state->vertical != 0 ? cursor.y : cursor.x),
                                         low, std::max(low, high));
        value = ConvertSliderPosition(*state, ClientLength(*state), along, false);
        // A resting pointer first starts the timer, then sends one kSliderFirstRepeat after more
        // than kSliderRepeatMs, and kSliderRepeat after each further interval. Any movement starts
        // the sequence over.
        if (havePrevious && along == previous) {
            if (!timing) {
                timing = true;
                timerStart = GetTickCount();
            } else if (GetTickCount() - timerStart > kSliderRepeatMs) {
                Notify(*state, firstRepeatSent ? kSliderRepeat : kSliderFirstRepeat, value);
                firstRepeatSent = true;
                timerStart = GetTickCount();
            }
            if (!lc::win::RunIdleDriver())
                break;
            continue;
        }
        timing = false;
        firstRepeatSent = false;
        InvalidateThumb(*state);
        // While dragging, the thumb follows the raw pixel; it is put on the pixel of a whole value
        // only at release.
        state->thumbPixel = along;
        InvalidateThumb(*state);
        UpdateWindow(window);
        havePrevious = true;
        previous = along;
        Notify(*state, kSliderMoved, value);
    }
    ReleaseCapture();
    LockedSlider locked(window);
    if (SliderState* state = locked.get()) {
        // Settles the thumb on its value: with range 0 to 20 over 100 usable pixels, a drag ending
        // at pixel 20 means value 3, whose own pixel is 22. The parent is then told the settled
        // value.
        MoveSliderThumb(*state, value);
        Notify(*state, kSliderReleased, state->value);
    }
}

bool CreateSliderState(HWND window, const CREATESTRUCTA* create)
{
    // GHND zero-fills the block, so the style, drag flags and neighbour pointers start out as 0 or
    // null.
    const HGLOBAL block = GlobalAlloc(GHND, sizeof(SliderState));
    if (block == 0)
        return false;
    auto* state = static_cast<SliderState*>(GlobalLock(block));
    if (state == nullptr) {
        GlobalFree(block);
        return false;
    }
    state->window = window;
    state->vertical = (create->style & kSliderVerticalStyle) != 0 ? 1 : 0;
    state->minimum = 0;
    state->maximum = 20;
    // Half the 14-pixel thumb, which is where ConvertSliderPosition puts the minimum.
    state->thumbPixel = 7;
    state->value = 0;
    state->trackOffset = 1;
    state->thumbWidth = state->vertical != 0 ? 7 : 14;
    state->thumbHeight = state->vertical != 0 ? 14 : 7;
    state->thumbProc = DrawSliderThumb;
    state->trackProc = DrawSliderTrack;
    GlobalUnlock(block);
    // From here on the window property owns the block; if it cannot be set, the block must be
    // freed here because WM_NCDESTROY would not find it.
    if (SetPropA(window, kSliderProperty, block) == FALSE) {
        GlobalFree(block);
        return false;
    }
    return true;
}

}  // namespace

// Maps between min..max and the client length less one thumb, rounding to nearest in both
// directions and clamping the input. For a 114-pixel client, a 14-pixel thumb and range 0 to 20,
// value 3 gives (100 * 3 + 10) / 20 + 7 = 22, and pixel 22 gives (15 * 20 + 50) / 100 = 3.
int32_t ConvertSliderPosition(const SliderState& state, int32_t clientLength, int32_t position,
                              bool toPixel)
{
    const int32_t along = ThumbAlong(state);
    // At least 1, since this is the divisor when converting back to a value.
    const int32_t length = std::max(clientLength - along, 1);
    const int32_t span = state.maximum - state.minimum;
    // An empty or reversed range cannot be divided by, so the thumb rests at the start and the
    // value is the minimum.
    if (span <= 0)
        return toPixel ? along / 2 : state.minimum;
    if (toPixel) {
        const int32_t value = std::clamp(position, state.minimum, state.maximum);
        return static_cast<int32_t>((int64_t{length} * (value - state.minimum) + span / 2) / span) +
               along / 2;
    }
    const int32_t pixel = std::clamp(position - along / 2, 0, length);
    return state.minimum + static_cast<int32_t>((int64_t{pixel} * span + length / 2) / length);
}

// The line lies on pixel 0 across the slider; trackOffset moves only the thumb. It runs between
// the outermost thumb centres, so the tip meets it at either limit.
void DrawSliderTrack(const SliderState* state, HDC dc)
{
    RECT client{};
    GetClientRect(state->window, &client);
    const HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
    if (state->vertical != 0) {
        MoveToEx(dc, 0, state->thumbHeight / 2, nullptr);
        LineTo(dc, 0, client.bottom - state->thumbHeight / 2);
    } else {
        MoveToEx(dc, state->thumbWidth / 2, 0, nullptr);
        LineTo(dc, client.right - state->thumbWidth / 2, 0);
    }
}

// Draws an unfilled triangle whose tip sits at thumbPixel. ThumbRect must cover the same points,
// or moving the thumb leaves traces.
void DrawSliderThumb(const SliderState* state, HDC dc)
{
    const int32_t offset = state->trackOffset;
    const int32_t pixel = state->thumbPixel;
    POINT points[4];
    if (state->vertical != 0) {
        // Points left, at the track.
        points[0] = {offset, pixel};
        points[1] = {offset + state->thumbWidth, pixel - state->thumbHeight / 2};
        points[2] = {offset + state->thumbWidth, pixel + state->thumbHeight / 2};
    } else {
        points[0] = {pixel, offset};
        points[1] = {pixel + state->thumbWidth / 2, offset + state->thumbHeight};
        points[2] = {pixel - state->thumbWidth / 2, offset + state->thumbHeight};
    }
    points[3] = points[0];
    Polyline(dc, points, 4);
}

bool RegisterSliderClass(HINSTANCE instance)
{
    SliderModule& module = Module();
    // The same name always answers the same identifier, so asking again is harmless.
    module.message = RegisterWindowMessageA(kSliderMessageName);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = SliderWndProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kSliderClassName;
    module.registered = RegisterClassA(&windowClass) != 0;
    return module.registered && module.message != 0;
}

// Only a class that was registered successfully is removed. The message number is kept, since
// registered messages have no counterpart for giving them back.
void UnregisterSliderClass(HINSTANCE instance)
{
    if (Module().registered)
        UnregisterClassA(kSliderClassName, instance);
    Module().registered = false;
}

UINT GetSliderMessage()
{
    return Module().message;
}

}  // namespace lc::shell

extern "C" LRESULT SliderWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace lc::shell;
    switch (message) {
    case WM_NCCREATE:
        // Answering FALSE makes the window's creation fail, so no slider exists without its state.
        if (!CreateSliderState(window, reinterpret_cast<const CREATESTRUCTA*>(lParam)))
            return FALSE;
        break;
    case WM_NCDESTROY:
        // RemovePropA detaches the handle as it returns it, so the block can be neither found nor
        // freed again.
        if (const auto block = static_cast<HGLOBAL>(RemovePropA(window, kSliderProperty)))
            GlobalFree(block);
        break;
    case WM_ERASEBKGND:
        return 1;  // the whole client area is painted from a memory bitmap
    case WM_PAINT: {
        LockedSlider locked(window);
        if (SliderState* state = locked.get()) {
            PaintSlider(window, *state);
            return 0;
        }
        break;
    }
    case WM_LBUTTONDOWN:
        TrackSliderDrag(window);
        return 0;
    case kSliderSetDrawProc:
    case kSliderSetStyle:
    case kSliderSetThumbSize:
    case kSliderSetTrackOffset:
    case kSliderSetPosition:
    case kSliderGetPosition:
    case kSliderGetRange:
    case kSliderSetRange: {
        LockedSlider locked(window);
        SliderState* state = locked.get();
        if (state == nullptr)
            return 0;
        switch (message) {
        case kSliderSetDrawProc: {
            // A null procedure is accepted; PaintSlider then leaves that part out.
            const auto proc = reinterpret_cast<SliderDrawProc>(lParam);
            (wParam == 1 ? state->trackProc : state->thumbProc) = proc;
            return 0;
        }
        case kSliderSetStyle:
            state->style = static_cast<int32_t>(lParam);
            return 0;
        case kSliderSetThumbSize:
            state->thumbWidth = static_cast<int16_t>(lParam & 0xffff);
            state->thumbHeight = static_cast<int16_t>((lParam >> 16) & 0xffff);
            return 0;
        case kSliderSetTrackOffset: {
            // Narrowing to 32 bits first makes -1 recognisable whether the sender widened it with
            // zeros or with its sign.
            const auto offset = static_cast<int32_t>(static_cast<uint32_t>(wParam));
            if (offset == -1) {
                RECT client{};
                GetClientRect(window, &client);
                // Puts the thumb's last row on the client's last row: height 30 with a thumb
                // height of 7 gives 22, and the outline ends at 29. It is computed once, so a
                // later change of size needs the message again.
                state->trackOffset = client.bottom - state->thumbHeight - 1;
            } else {
                state->trackOffset = offset;
            }
            return 0;
        }
        case kSliderSetPosition:
            // The low word is read as signed, so negative values work. The parent is not notified
            // of positions set this way.
            SetSliderPosition(*state, static_cast<int16_t>(wParam & 0xffff), true);
            return 0;
        case kSliderGetPosition:
            return wParam == 1 ? state->thumbPixel : state->value;
        case kSliderGetRange:
            // A range of -24 to 50 is answered as 0x0032ffe8, so both halves must be read as
            // signed words.
            return static_cast<LRESULT>((static_cast<uint32_t>(state->maximum) << 16) |
                                        (static_cast<uint32_t>(state->minimum) & 0xffffu));
        // Thumb and value keep their old state here; a kSliderSetPosition sent afterwards brings
        // them into the new range.
        case kSliderSetRange: {
            const auto low = static_cast<int16_t>(lParam & 0xffff);
            const auto high = static_cast<int16_t>((lParam >> 16) & 0xffff);
            state->minimum = low;
            state->maximum = high;
            return 0;
        }
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
