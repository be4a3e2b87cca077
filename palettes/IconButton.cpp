/*
 * Draws single palette buttons with GDI and works out the places of a row or column of them.
 * DrawIconButton paints the face, then the label, then the frame and bevel, so the edges lie over
 * any label that spills. In a strip, Layout turns an area into button rectangles, which ButtonRect
 * and ButtonAt read, while Label and SelectStripButton work from the constructor's count and need
 * no layout. The strip paints nothing itself: its owner draws each button and repaints after a
 * selection.
 */
#include "palettes/IconButton.h"

#include "foundation/IconFontGlyphs.h"

#include "platform/resources/Resources.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"

#include <algorithm>

namespace {

constexpr WORD kPictureType = 2;
constexpr int kBevel = 1;

}  // namespace

int IconPictureNumber(char label)
{
    // 'A' (65) gives 665; the byte 0xB0 is -80 as a signed char and gives 520.
    return 600 + static_cast<signed char>(label);
}

bool DrawPalettePicture(HDC dc, HMODULE library, int id, LONG side, const RECT& cell)
{
    if (!library || id < 0 || id > 0xFFFF)
        return false;
    const HRSRC found =
        FindResourceA(library, ResName(static_cast<WORD>(id)), ResName(kPictureType));
    if (!found)
        return false;
    const DWORD size = SizeofResource(library, found);
    const void* data = LockResource(LoadResource(library, found));
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return false;
    const auto* info = static_cast<const BITMAPINFO*>(data);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biWidth != side || h.biHeight != side ||
        h.biPlanes != 1 || (h.biBitCount != 1 && h.biBitCount != 4))
        return false;
    // A colour count of 0 means the full table: 2 entries at 1 bit, 16 at 4 bits.
    const DWORD colours = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
    // DIB rows are padded to whole 32-bit words: a side of 20 at 1 bit takes 4 bytes a row, a side
    // of 32 at 4 bits takes 16.
    const DWORD stride = ((static_cast<DWORD>(side) * h.biBitCount + 31) / 32) * 4;
    const DWORD bitsAt = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
    // The table limit is tested first, so the size test only counts with a bounded table. For 32 x
    // 32 at 4 bits the resource needs 40 + 64 + 16 * 32 = 616 bytes.
    if (colours > (1u << h.biBitCount) || size < bitsAt + stride * static_cast<DWORD>(side))
        return false;
    const auto* bits = static_cast<const std::uint8_t*>(data) + bitsAt;
    const LONG x = cell.left + (cell.right - cell.left - side) / 2;
    const LONG y = cell.top + (cell.bottom - cell.top - side) / 2;
    return StretchDIBits(dc, x, y, side, side, 0, 0, side, side, bits, info, DIB_RGB_COLORS,
                         SRCCOPY) != 0;
}

void DrawIconButton(HDC dc, const RECT& r, const char* label, const IconButtonLook& look)
{
    if (!label)
        label = "";
    HBRUSH face = CreateSolidBrush(GetSysColor(look.on ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    FillRect(dc, &r, face);
    DeleteObject(face);
    // Pressed, the label moves right and down by the bevel.
    RECT area = r;
    // Only the left and top edges move, by 2, so a centred label shifts by half of that, 1 pixel
    // each way.
    if (look.on)
        area = RECT{r.left + 2 * kBevel, r.top + 2 * kBevel, r.right, r.bottom};
    SetBkMode(dc, TRANSPARENT);
    UINT align = (look.rightAligned ? DT_RIGHT : DT_CENTER) | DT_VCENTER | DT_SINGLELINE;
    HFONT picture = 0;
    HGDIOBJ oldFont = 0;
    char glyph[2] = {};
    if (look.paletteFont) {
        // The picture is the icon font's glyph, its line as high as the button leaves room.
        glyph[0] = static_cast<char>(PalettePictureGlyph(IconPictureNumber(label[0])));
        // A 24 x 18 button gives 18 and a font height of -16; pressed, its area is 22 x 16 and the
        // font height -14. The negative sign asks for character height, and the test for more than
        // 2 keeps out 0, which GDI takes as a default size.
        const LONG height = std::min<LONG>(kPalettePictureSize, std::min(area.right - area.left,
                                                                        area.bottom - area.top));
        if (glyph[0] != '\0' && height > 2)
            picture = CreateFontA(-(height - 2), 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 3,
                                  CLIP_DEFAULT_PRECIS, 2, VARIABLE_PITCH, kIconFontFace);
        if (look.rightAligned) {
            // Measured from the button's own edge, not the shifted area, so a right-aligned
            // picture moves down but not sideways when pressed.
            area.left = r.right - 27;
            align = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
        }
        label = glyph;
        if (picture)
            oldFont = SelectObject(dc, picture);
    }
    // Without the icon font the glyph's code would come out as a letter in whatever font the DC
    // holds, so nothing is drawn. A plain text label uses the caller's selected font.
    if (!look.paletteFont || picture) {
        if (!look.enabled || look.mixed) {
            // Embossed: once a pixel to the right in the highlight, then in the shadow.
            RECT lit{area.left + 1, area.top, area.right + 1, area.bottom};
            SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
            DrawTextA(dc, label, -1, &lit, align);
            SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
        } else {
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        }
        DrawTextA(dc, label, -1, &area, align);
    }
    if (picture) {
        // A font must be out of the DC before it is deleted.
        SelectObject(dc, oldFont);
        DeleteObject(picture);
    }
    // The frame and the bevel lines.
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(look.on ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
    HGDIOBJ old = SelectObject(dc, light);
    MoveToEx(dc, r.left + 1, r.bottom - 2, nullptr);
    LineTo(dc, r.left + 1, r.top + 1);
    LineTo(dc, r.right - 1, r.top + 1);
    if (!look.on) {
        // LineTo leaves out its end point, so the dark line covers the light one at the bottom
        // left and stops just below the top frame line.
        HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        SelectObject(dc, dark);
        MoveToEx(dc, r.left + 1, r.bottom - 2, nullptr);
        LineTo(dc, r.right - 2, r.bottom - 2);
        LineTo(dc, r.right - 2, r.top);
        SelectObject(dc, light);
        DeleteObject(dark);
    }
    SelectObject(dc, old);
    DeleteObject(light);
}

bool GetStripButtonExtent(LONG extent, int count, LONG* out)
{
    // 48 pixels for 2 buttons give 24, 49 give 25, and 50 for 3 give 16 with the 2 left over for
    // Layout to spread.
    if (count < 1 || extent < 1)
        return false;
    *out = extent / count + (extent % count == 1 ? 1 : 0);
    return true;
}

PaletteButtonStrip::PaletteButtonStrip(std::string labels, int count, bool vertical)
    : m_labels(std::move(labels)), m_count(count), m_vertical(vertical)
{
}

bool PaletteButtonStrip::Layout(const RECT& area)
{
    // Cleared first, so a failed layout leaves no buttons from an earlier one.
    m_buttons.clear();
    const LONG along = m_vertical ? area.bottom - area.top : area.right - area.left;
    LONG button = 0;
    if (!GetStripButtonExtent(along, m_count, &button) ||
        static_cast<int>(m_labels.size()) < m_count)
        return false;
    const LONG slack = along - m_count * button;
    LONG gap = m_count > 1 ? slack / (m_count - 1) : 0;
    if (slack < 0 && gap == 0)
        gap = -1;
    // What the gaps can't take is split between the ends: 4 buttons in 50 are 12 wide with no gap
    // and start at 1. In 49, 3 buttons of 17 overlap by 1 and start at 0, 16 and 32, ending
    // exactly at 49.
    LONG at = (slack - gap * (m_count - 1)) / 2;
    for (int i = 0; i < m_count; ++i) {
        RECT r = area;
        if (m_vertical) {
            r.top = area.top + at;
            r.bottom = r.top + button;
        } else {
            r.left = area.left + at;
            r.right = r.left + button;
        }
        m_buttons.push_back(r);
        at += button + gap;
    }
    return true;
}

RECT PaletteButtonStrip::ButtonRect(int index) const
{
    return index >= 0 && index < Count() ? m_buttons[static_cast<std::size_t>(index)] : RECT{};
}

std::string PaletteButtonStrip::Label(int index) const
{
    if (index < 0 || index >= m_count || m_count == 0)
        return {};
    // Characters beyond the last full run are ignored: "ABCDE" for 2 buttons gives "AB" and "CD".
    const std::size_t run = m_labels.size() / static_cast<std::size_t>(m_count);
    return m_labels.substr(static_cast<std::size_t>(index) * run, run);
}

int PaletteButtonStrip::ButtonAt(POINT at) const
{
    // Right and bottom edges are outside. Where neighbours overlap by a pixel, the lower index
    // wins.
    for (int i = 0; i < Count(); ++i) {
        const RECT& r = m_buttons[static_cast<std::size_t>(i)];
        if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom)
            return i;
    }
    return -1;
}

bool PaletteButtonStrip::SelectStripButton(int index)
{
    if (index < 0 || index >= m_count)
        return false;
    // Selecting the selected button again makes both values equal; a refused index changes
    // neither.
    m_previous = m_selected;
    m_selected = index;
    return true;
}
