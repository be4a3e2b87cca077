// Hand-drawn labelled buttons (ButtonFace.h).
#include "view/ButtonFace.h"

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds the one style word that SetFlatButtonStyle writes and DrawButtonFace reads afresh on each
// call, so a change shows only in buttons drawn after it. Any nonzero value means flat; the word
// starts at 0, the bevelled look.
std::uint16_t& FlatWord()
{
    static std::uint16_t flat = 0;
    return flat;
}

void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    // Empty and inverted rectangles end here, which lets DrawButtonFace pass zero-width bevel
    // strips without checking them.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const HBRUSH brush = CreateSolidBrush(colour);
    if (brush == 0)
        return;
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The face, the border and the label; `face` is the part inside the bevel.
void DrawFaceAndLabel(HDC dc, std::uint16_t flags, const RECT& rect, RECT face, const char* text,
                      HFONT font)
{
    const bool pressed = (flags & kButtonFacePressed) != 0;
    Fill(dc, face, (flags & kButtonFaceWhite) != 0 ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE));
    const HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    if (black != 0) {
        // The border goes on after the face fill: in the flat style `face` equals `rect`, so the
        // fill would otherwise cover it.
        FrameRect(dc, &rect, black);
        DeleteObject(black);
    }
    if (text == nullptr)
        return;
    const int length = static_cast<int>(std::strlen(text));
    // The font must be in the DC before the text is measured, or the label would be centred by
    // another font's extent.
    const HGDIOBJ oldFont = font != 0 ? SelectObject(dc, font) : 0;
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, length, &extent);
    // With a face from 0 to 80 and a label 31 wide, x is (0 + 80 - 31) / 2 = 24, or 25 when
    // pressed. A label wider than the face starts left of it.
    const int x = static_cast<int>((static_cast<long>(face.left) + face.right - extent.cx) / 2) +
                  (pressed ? 1 : 0);
    const int y = static_cast<int>((static_cast<long>(face.top) + face.bottom - extent.cy) / 2) +
                  (pressed ? 1 : 0);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOutA(dc, x, y, text, length);
    if (oldAlign != GDI_ERROR_ALIGN)
        SetTextAlign(dc, oldAlign);
    SetTextColor(dc, oldText);
    SetBkMode(dc, oldMode);
    if (oldFont != 0)
        SelectObject(dc, oldFont);
}

}  // namespace

void SetFlatButtonStyle(std::uint16_t flat)
{
    FlatWord() = flat;
}

std::uint16_t FlatButtonStyle()
{
    return FlatWord();
}

// A smaller side of 40 gives 4, sides of 10 to 19 get 2 instead of 1, and a side below 10 gives 0,
// so no bevel shows.
int ButtonBevelWidth(const RECT& rect)
{
    const long side = std::min<long>(static_cast<long>(rect.right) - rect.left,
                                     static_cast<long>(rect.bottom) - rect.top);
    const int bevel = static_cast<int>(std::max<long>(side / 10, 0));
    return bevel == 1 ? 2 : bevel;
}

void DrawButtonFace(HDC dc, std::uint16_t flags, const RECT& rect, const char* text, HFONT font)
{
    if (FlatWord() != 0) {
        DrawFlatButtonFace(dc, flags, rect, text, font);
        return;
    }
    if (dc == 0 || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    RECT face = rect;
    if ((flags & kButtonFaceNoBevel) == 0) {
        const int b = ButtonBevelWidth(rect);
        Fill(dc, rect, GetSysColor(COLOR_BTNFACE));
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        if ((flags & kButtonFacePressed) != 0) {
            Fill(dc, RECT{rect.left, rect.top, rect.right, rect.top + b}, shadow);
            Fill(dc, RECT{rect.left, rect.top, rect.left + b, rect.bottom}, shadow);
        } else {
            Fill(dc, RECT{rect.left, rect.bottom - b, rect.right, rect.bottom}, shadow);
            Fill(dc, RECT{rect.right - b, rect.top, rect.right, rect.bottom}, shadow);
        }
        // A 100 by 40 rectangle at (0, 0) has b = 4, so the face runs from (4, 4) to (96, 36).
        face = RECT{rect.left + b, rect.top + b, rect.right - b, rect.bottom - b};
    }
    DrawFaceAndLabel(dc, flags, rect, face, text, font);
}

void DrawFlatButtonFace(HDC dc, std::uint16_t flags, const RECT& rect, const char* text,
                        HFONT font)
{
    if (dc == 0 || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    DrawFaceAndLabel(dc, flags, rect, rect, text, font);
}
