/*
 * Draws the insertion point by inverting a one-pixel bar, so drawing and erasing are the same
 * operation and the visible flag alone tells which comes next. The rectangle must therefore change
 * only while the bar is off the screen. The caret functions share the one state from Caret():
 * starting sets a timer whose ticks run EDBlinkCaret, holding stops the toggling while the bar
 * shows, and stopping erases it. The input method's window is moved along by requests passed in
 * global memory blocks.
 */
#include "edit/TextCaret.h"

#include "compose/TextBlockDraw.h"
#include "edit/TextSelection.h"
#include "foundation/DoubleByte.h"
#include "platform/win/Gdi.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Ime.h"
#include "platform/win/Window.h"
#include "text/Story.h"
#include "text/TextSpecs.h"
#include "view/DrawPipeline.h"
#include "view/PubWindow.h"
#include "view/ViewTransform.h"

#include <algorithm>
#include <cstring>

namespace {

bool RedrawDeferred()
{
    return (RedrawFlags() & kRedrawDeferring) != 0;
}

// Inverts the bar on the publication window.
void InvertBar()
{
    const HWND window = PubWindow();
    if (window == 0)
        return;
    const HDC dc = GetDC(window);
    if (dc == 0)
        return;
    InvertRect(dc, &Caret().rect);
    ReleaseDC(window, dc);
    Caret().visible = !Caret().visible;
}

// Sends one request to the input method of the publication window; its answer, or 0 when
// the block cannot be had.
LRESULT SendImeRequest(ImeRequest request)
{
    const HWND window = PubWindow();
    if (window == 0)
        return 0;
    // The receiver gets a handle, not a pointer, so the block is unlocked before the message is
    // sent and locked again to read what came back. It stays owned here and is freed after the
    // answer is taken.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof request);
    if (block == 0)
        return 0;
    LRESULT answer = 0;
    if (void* bytes = GlobalLock(block)) {
        std::memcpy(bytes, &request, sizeof request);
        GlobalUnlock(block);
        answer = SendIMEMessageExA(window, static_cast<LPARAM>(block));
        if (answer != 0 && request.function == kImeGetOpen)
            if (const auto* reply = static_cast<const ImeRequest*>(GlobalLock(block))) {
                answer = reply->count != 0 ? 1 : 0;
                GlobalUnlock(block);
            }
    }
    GlobalFree(block);
    return answer;
}

bool IsImeComposing()
{
    ImeRequest request{};
    request.function = kImeGetOpen;
    return SendImeRequest(request) != 0;
}

// The low half holds x and the high half y. Masking x keeps a negative one from spilling into y: x
// = -1, y = 2 gives 0x0002FFFF.
std::int32_t PackPoint(std::int32_t x, std::int32_t y)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) |
                                     (static_cast<std::uint32_t>(x) & 0xFFFF));
}

// Places the conversion window (style 0: the input method's own place) and, for a placed one,
// gives it the system font, turned for vertical text set in a double-byte font.
void SetImeConversionWindow(std::uint32_t style, std::int32_t x, std::int32_t y,
                            const RECT* clip)
{
    ImeRequest request{};
    request.function = kImeSetConversionWindow;
    request.wParam = style;
    request.lParam1 = PackPoint(x, y);
    if (clip != nullptr) {
        request.lParam2 = PackPoint(clip->left + 1, clip->top + 1);
        request.lParam3 = PackPoint(clip->right - 1, clip->bottom - 1);
    }
    SendImeRequest(request);
    if (style == 0)
        return;
    LOGFONTA font{};
    if (GetObjectA(GetStockObject(SYSTEM_FONT), sizeof font, &font) == 0)
        return;
    lc::TypeSpec typing{};
    std::memcpy(&typing, TextEdit().typingTypeSpec, sizeof typing);
    if ((style & kImeWindowVertical) != 0 && lc::GetFontCodePage(typing.font) != 0) {
        char face[LF_FACESIZE] = {};
        VerticalFaceName(font.lfFaceName, face);
        std::memcpy(font.lfFaceName, face, sizeof face);
        font.lfEscapement = 2700;
        font.lfOrientation = 900;
    }
    // The font travels in a second block whose handle is placed in the request, so it must stay
    // allocated until SendImeRequest returns.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof font);
    if (block == 0)
        return;
    if (void* bytes = GlobalLock(block)) {
        std::memcpy(bytes, &font, sizeof font);
        GlobalUnlock(block);
        ImeRequest fontRequest{};
        fontRequest.function = kImeSetConversionFont;
        fontRequest.lParam1 = static_cast<std::int32_t>(block);
        SendImeRequest(fontRequest);
    }
    GlobalFree(block);
}

}  // namespace

void VerticalFaceName(const char* face, char (&out)[LF_FACESIZE])
{
    out[0] = 0x40;
    std::size_t n = face ? strnlen(face, LF_FACESIZE) : 0;
    // Two bytes are kept back for the mark and the closing zero: with LF_FACESIZE at 32, at most
    // 30 characters are copied and the zero lands at index 31. A null face gives the mark alone.
    n = std::min<std::size_t>(n, LF_FACESIZE - 2);
    if (n != 0)
        std::memcpy(out + 1, face, n);
    out[n + 1] = 0;
}

void PlaceImeWindowAtCaret(bool atCaret)
{
    const HWND window = PubWindow();
    if (window == 0)
        return;
    const TextEditState& t = TextEdit();
    if (atCaret && t.anchor.blockId != -1 && t.active.blockId != -1) {
        // The visible view: the parent's client area as the window sees it, within the view.
        RECT clip{};
        GetClientRect(window, &clip);
        if (const HWND parent = GetParent(window); parent != 0) {
            RECT area{};
            GetClientRect(parent, &area);
            // Going through screen coordinates brings the parent's corners into this window's own
            // system, in which the caret rectangle is measured.
            POINT a{area.left, area.top}, b{area.right, area.bottom};
            ClientToScreen(parent, &a);
            ClientToScreen(parent, &b);
            ScreenToClient(window, &a);
            ScreenToClient(window, &b);
            clip = RECT{a.x, a.y, b.x, b.y};
        }
        ShortRect view{};
        GetPubViewRect(&view);
        clip.left = std::max<LONG>(clip.left, view.left);
        clip.top = std::max<LONG>(clip.top, view.top);
        clip.right = std::min<LONG>(clip.right, view.right);
        clip.bottom = std::min<LONG>(clip.bottom, view.bottom);
        const TextSelEnd& later = t.active.position > t.anchor.position ? t.active : t.anchor;
        const RECT r = CaretRectAt(later);
        const bool vertical =
            t.selStory != nullptr && (t.selStory->flags & kStoryDrawVertical) != 0;
        // The test is strict: a caret that only touches the clip edge counts as outside and falls
        // through to the default placement.
        if (r.left > clip.left && r.right < clip.right && r.top > clip.top &&
            r.bottom < clip.bottom) {
            if (vertical)
                SetImeConversionWindow(kImeWindowVertical | kImeWindowPoint | kImeWindowClip,
                                       r.right, r.bottom + 1, &clip);
            else
                SetImeConversionWindow(kImeWindowPoint | kImeWindowClip, r.right + 1, r.top,
                                       &clip);
            return;
        }
    }
    if (!IsImeComposing())
        SetImeConversionWindow(0, 0, 0, nullptr);
}

CaretState& Caret()
{
    static CaretState caret;
    return caret;
}

RECT CaretRectAtAnchor()
{
    return CaretRectAt(TextEdit().anchor);
}

RECT CaretRectAt(const TextSelEnd& anchor)
{
    RECT r{};
    r.left = PageToDeviceX(anchor.x);
    // At device x 100, edge 0 gives a bar from 101 to 102 and edge 2 one from 99 to 100; other
    // edges leave it at 100 to 101.
    if (anchor.edge == 0)
        r.left += 1;
    else if (anchor.edge == 2)
        r.left -= 1;
    r.right = r.left + 1;
    r.top = PageToDeviceY(anchor.top);
    r.bottom = PageToDeviceY(anchor.bottom);
    return r;
}

void StartCaret()
{
    if (RedrawDeferred())
        return;
    const UINT period = GetCaretBlinkTime();
    CaretState& caret = Caret();
    if (caret.active)
        StopCaret();
    if (TextEdit().anchor.blockId == -1)
        return;
    // Must be set before the blink step below, which does nothing for an inactive caret. As the
    // bar is hidden at this point, that step shows it at once without waiting for the timer.
    caret.active = true;
    caret.rect = CaretRectAtAnchor();
    PlaceImeWindowAtCaret(true);
    EDBlinkCaret(PubWindow(), WM_TIMER, kCaretTimerId, 0);
    if (const HWND window = PubWindow(); window != 0)
        SetTimer(window, kCaretTimerId, period, &EDBlinkCaret);
}

void StopCaret()
{
    if (RedrawDeferred())
        return;
    CaretState& caret = Caret();
    // Comes before the active test, so the input method's window is dealt with even when no caret
    // was running.
    PlaceImeWindowAtCaret(false);
    if (!caret.active)
        return;
    if (const HWND window = PubWindow(); window != 0)
        KillTimer(window, kCaretTimerId);
    if (caret.visible) {
        caret.hold = false;
        InvertBar();
    }
    caret.active = false;
    caret.visible = false;
}

void EDBlinkCaret(HWND, UINT, UINT_PTR, DWORD)
{
    const CaretState& caret = Caret();
    // A held caret is skipped only while it shows; if it is hidden, the next tick still brings it
    // up.
    if (RedrawDeferred() || !caret.active || (caret.hold && caret.visible))
        return;
    InvertBar();
}

void HoldCaret()
{
    if (RedrawDeferred())
        return;
    CaretState& caret = Caret();
    if (caret.active && !caret.visible)
        EDBlinkCaret(PubWindow(), WM_TIMER, kCaretTimerId, 0);
    caret.hold = true;
    PlaceImeWindowAtCaret(false);
}

void ResumeCaret()
{
    if (RedrawDeferred())
        return;
    CaretState& caret = Caret();
    caret.hold = false;
    // Restarting erases the bar, places it at the current anchor and begins a full blink period; a
    // hidden bar is left to a timer already running.
    if (caret.visible)
        StartCaret();
}

void CaretAroundPaint(bool after)
{
    // Carries the answer from the call before the paint to the one after it, so the calls must
    // come in pairs and not nest.
    static bool hidden = false;
    CaretState& caret = Caret();
    if (!after) {
        hidden = caret.active && caret.visible;
        if (hidden)
            InvertBar();
        return;
    }
    const bool redraw = hidden;
    hidden = false;
    if (!caret.active || caret.visible)
        return;
    // The view may have been scaled or scrolled since the bar was placed: it goes where the
    // anchor now shows, and the input method's window with it.
    const RECT at = CaretRectAtAnchor();
    const bool moved = at.left != caret.rect.left || at.top != caret.rect.top ||
                       at.right != caret.rect.right || at.bottom != caret.rect.bottom;
    // The bar is hidden here, so the rectangle can be replaced even when nothing is redrawn now;
    // the next tick then uses the new place.
    caret.rect = at;
    if (moved)
        PlaceImeWindowAtCaret(true);
    if (redraw)
        InvertBar();
}
