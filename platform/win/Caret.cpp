/*
 * Keeps one caret as a rectangle of inverted pixels and blinks it by inverting that rectangle
 * again on each tick of a timer. Because drawing and erasing are the same operation, the drawn
 * flag must match the screen, and the position and size may change only while the caret is off.
 * Moving, hiding, painting and destroying therefore take the caret off first. Restart brings it
 * back if the hide count is 0 and its owner is not painting.
 */
#include "platform/win/Caret.h"

#include "platform/win/Gdi.h"
#include "platform/win/Messages.h"
#include "platform/win/ProcessStateInternal.h"
#include "platform/win/Window.h"

#include "platform/base/ErrCode.h"

namespace {

// Kept apart from CaretState so that Reset can put every field back to its default in one
// assignment, without touching the StatePart base.
struct CaretFields {
    HWND owner = 0;
    int width = 0;
    int height = 0;
    POINT at{};
    int hideCount = 0;
    bool drawn = false;        // the pixels are inverted now
    bool paintHidden = false;  // the owner is painting
    UINT_PTR timer = 0;
};

struct CaretState : lc::win::StatePart, CaretFields {
    static constexpr lc::win::PartId kPart = lc::win::PartId::Caret;
    void Reset() override { static_cast<CaretFields&>(*this) = CaretFields{}; }
};

CaretState& Caret()
{
    return lc::win::State().Part<CaretState>();
}

// Inverts the caret's pixels (drawing it or taking it off).
void Flip(CaretState& caret)
{
    if (!IsWindow(caret.owner))
        return;
    const HDC dc = GetDC(caret.owner);
    if (!dc)
        return;
    const RECT box{caret.at.x, caret.at.y, caret.at.x + caret.width, caret.at.y + caret.height};
    InvertRect(dc, &box);
    ReleaseDC(caret.owner, dc);
    caret.drawn = !caret.drawn;
}

void TakeOff(CaretState& caret)
{
    if (caret.drawn)
        Flip(caret);
}

bool MayDraw(const CaretState& caret)
{
    return caret.owner != 0 && caret.hideCount == 0 && !caret.paintHidden;
}

void Blink(HWND, UINT, UINT_PTR, DWORD)
{
    CaretState& caret = Caret();
    // A drawn caret may always be flipped off; one that is off comes on only if drawing is
    // allowed.
    if (caret.drawn || MayDraw(caret))
        Flip(caret);
}

void StopBlinking(CaretState& caret)
{
    if (caret.timer != 0)
        static_cast<void>(KillTimer(0, caret.timer));
    caret.timer = 0;
}

// Drawn at once and blinking from now, as after each move.
void Restart(CaretState& caret)
{
    StopBlinking(caret);
    if (!MayDraw(caret))
        return;
    if (!caret.drawn)
        Flip(caret);
    caret.timer = SetTimer(0, 0, GetCaretBlinkTime(), Blink);
}

bool Owns(const CaretState& caret, HWND hwnd)
{
    // A window handle of 0 stands for whichever window owns the caret.
    return caret.owner != 0 && (hwnd == 0 || hwnd == caret.owner);
}

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height)
{
    if (!IsWindow(hwnd) || bitmap > 1) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    static_cast<void>(DestroyCaret());
    CaretState& caret = Caret();
    caret.owner = hwnd;
    caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    caret.at = POINT{};
    caret.hideCount = 1;
    return TRUE;
}

BOOL DestroyCaret()
{
    CaretState& caret = Caret();
    if (caret.owner == 0)
        return FALSE;
    StopBlinking(caret);
    TakeOff(caret);
    caret.Reset();
    return TRUE;
}

BOOL ShowCaret(HWND hwnd)
{
    CaretState& caret = Caret();
    if (!Owns(caret, hwnd) || caret.hideCount == 0)
        return FALSE;
    // Only the step from 1 to 0 draws. After two calls to HideCaret on a shown caret, the first
    // ShowCaret just lowers the count to 1.
    if (--caret.hideCount == 0)
        Restart(caret);
    return TRUE;
}

BOOL HideCaret(HWND hwnd)
{
    CaretState& caret = Caret();
    if (!Owns(caret, hwnd))
        return FALSE;
    if (caret.hideCount++ == 0) {
        StopBlinking(caret);
        TakeOff(caret);
    }
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    CaretState& caret = Caret();
    if (caret.owner == 0)
        return FALSE;
    if (caret.at.x == x && caret.at.y == y)
        return TRUE;
    // The order matters: Flip inverts at the stored position, so changing it first would leave the
    // old caret on the screen and invert the wrong pixels.
    TakeOff(caret);
    caret.at = POINT{x, y};
    Restart(caret);
    return TRUE;
}

BOOL GetCaretPos(POINT* point)
{
    const CaretState& caret = Caret();
    if (caret.owner == 0 || !point)
        return FALSE;
    *point = caret.at;
    return TRUE;
}

namespace lc::win {

// Uses its own flag and leaves the hide count alone, so ShowCaret and HideCaret still count
// correctly during a paint. A ShowCaret in that time draws nothing until ShowCaretAfterPaint
// clears the flag and restarts the caret.
void HideCaretForPaint(HWND hwnd)
{
    CaretState& caret = Caret();
    if (caret.owner == 0 || caret.owner != hwnd || caret.paintHidden)
        return;
    StopBlinking(caret);
    TakeOff(caret);
    caret.paintHidden = true;
}

void ShowCaretAfterPaint(HWND hwnd)
{
    CaretState& caret = Caret();
    if (caret.owner == 0 || caret.owner != hwnd || !caret.paintHidden)
        return;
    caret.paintHidden = false;
    Restart(caret);
}

bool CaretDrawn()
{
    return Caret().drawn;
}

}  // namespace lc::win
