#include "edit/TextCaret.h"

#include "edit/TextSelection.h"
#include "platform/win/Gdi.h"
#include "view/DrawPipeline.h"
#include "view/ViewTransform.h"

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

}  // namespace

CaretState& Caret()
{
    static CaretState caret;
    return caret;
}

RECT CaretRectAtAnchor()
{
    const TextSelEnd& anchor = TextEdit().anchor;
    RECT r{};
    r.left = PageToDeviceX(anchor.x);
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
    caret.active = true;
    caret.rect = CaretRectAtAnchor();
    EDBlinkCaret(PubWindow(), WM_TIMER, kCaretTimerId, 0);
    if (const HWND window = PubWindow(); window != 0)
        SetTimer(window, kCaretTimerId, period, &EDBlinkCaret);
}

void StopCaret()
{
    if (RedrawDeferred())
        return;
    CaretState& caret = Caret();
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
}

void ResumeCaret()
{
    if (RedrawDeferred())
        return;
    CaretState& caret = Caret();
    caret.hold = false;
    if (caret.visible)
        StartCaret();
}

void CaretAroundPaint(bool after)
{
    static bool hidden = false;
    CaretState& caret = Caret();
    if (!after) {
        hidden = caret.active && caret.visible;
        if (hidden)
            InvertBar();
    } else if (hidden) {
        hidden = false;
        if (caret.active && !caret.visible)
            InvertBar();
    }
}
