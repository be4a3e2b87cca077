/*
 * Shows a palette of fourteen tool buttons under a title strip and reports clicks to the host
 * through callbacks. Painting, hit testing and redrawing all take their rectangles from
 * ButtonRect, so picture and click areas agree. The selection changes first on the window's side,
 * then the host is told; a selection made by a mode change is not reported.
 */
#include "palettes/ToolboxWindow.h"

#include "palettes/IconButton.h"
#include "palettes/PaletteManager.h"

#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

namespace {

constexpr int kButtonCount = 15;
constexpr int kLastTool = 14;
constexpr LONG kPictureSize = 16;

struct Cell {
    LONG x;
    LONG y;
};
// Buttons 1-14 in two columns; button 15 is the title strip.
constexpr Cell kCells[kLastTool] = {{2, 29},  {27, 29},  {2, 54},  {27, 54},  {2, 79},
                                    {27, 79}, {2, 100},  {27, 100}, {2, 121}, {27, 121},
                                    {2, 142}, {27, 142}, {2, 167},  {27, 167}};

}  // namespace

ToolboxWindow::ToolboxWindow(PaletteManager* manager)
    : FloatingPaletteWindow(manager, 1, 1830)
{
}

ToolboxWindow::~ToolboxWindow()
{
    // The manager drops its pointer only if it still refers to this window, so another toolbox
    // registered there is left alone.
    if (m_manager && m_manager->Toolbox() == this)
        m_manager->ForgetToolbox();
}

RECT ToolboxWindow::ButtonRect(int index)
{
    if (index == kButtonCount)
        return RECT{1, 3, kToolboxWidth - 2, 24};
    if (index < 1 || index > kLastTool)
        return RECT{};
    const Cell& c = kCells[index - 1];
    // Button 1 covers x 3 to 28 and button 2 starts at 28, so the two columns touch.
    return RECT{c.x + 1, c.y + 1, c.x + 1 + 25, c.y + 1 + 21};
}

int ToolboxWindow::ButtonAt(POINT at)
{
    for (int i = 1; i <= kButtonCount; ++i) {
        const RECT r = ButtonRect(i);
        // Right and bottom edges are excluded, so x = 28 belongs to button 2 alone. Gaps between
        // buttons give 0.
        if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom)
            return i;
    }
    return 0;
}

void ToolboxWindow::SelectButtonState(int index)
{
    if (index < 1 || index > kLastTool)
        return;
    m_selected = index;
}

void ToolboxWindow::SelectButtonAndRedraw(int index)
{
    if (index == m_selected || index < 1 || index > kLastTool)
        return;
    const int previous = m_selected;
    SelectButtonState(index);
    if (Handle() && IsVisible()) {
        // Both the old and the new button must be repainted, as each changes fill and picture. No
        // erasing is asked for, since OnPaint fills the rectangles.
        const RECT now = ButtonRect(index);
        InvalidateRect(Handle(), &now, FALSE);
        if (previous) {
            const RECT before = ButtonRect(previous);
            InvalidateRect(Handle(), &before, FALSE);
        }
    }
}

void ToolboxWindow::SetPictureVariant(int variant)
{
    // Reduced to 0 or 1 so that two different nonzero values do not count as a change.
    variant = variant ? 1 : 0;
    if (variant == m_variant)
        return;
    m_variant = variant;
    if (Handle() && IsVisible()) {
        const RECT r = ButtonRect(2);
        InvalidateRect(Handle(), &r, FALSE);
    }
}

int ToolboxWindow::PictureOf(int index) const
{
    if (index < 1 || index > kLastTool)
        return 0;
    const bool on = index == m_selected;
    if (index == 2 && m_variant == 1)
        return on ? 884 : 864;
    // Buttons 1-14 use pictures 850-863, or 870-883 when selected; the variant of button 2 takes
    // the next number after each run, 864 or 884.
    return on ? 869 + index : 849 + index;
}

void ToolboxWindow::OnMode(int mode)
{
    // Without a manager or a callback the tool counts as 0, so mode 0 then selects button 1.
    const std::int16_t tool =
        m_manager && m_manager->Host().toolState ? m_manager->Host().toolState() : 0;
    if (mode == kModeNoPub || (mode == 0 && tool < 2))
        SelectButtonAndRedraw(1);
    FloatingPaletteWindow::OnMode(mode);
}

void ToolboxWindow::OnPaint(HDC dc, const RECT& client)
{
    // The base paints first, so the buttons end up on top of it.
    PaletteWindow::OnPaint(dc, client);
    const HMODULE library = m_manager ? m_manager->Host().resources : 0;
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    HBRUSH on = CreateSolidBrush(RGB(0, 0, 0));
    HBRUSH off = CreateSolidBrush(RGB(255, 255, 255));
    const RECT title = ButtonRect(kButtonCount);
    FrameRect(dc, &title, frame);
    for (int i = 1; i <= kLastTool; ++i) {
        const RECT r = ButtonRect(i);
        // Fill, frame and picture go in this order, each over the one before.
        FillRect(dc, &r, i == m_selected ? on : off);
        FrameRect(dc, &r, frame);
        DrawPalettePicture(dc, library, PictureOf(i), kPictureSize, r);
    }
    DeleteObject(frame);
    DeleteObject(on);
    DeleteObject(off);
}

void ToolboxWindow::OnClick(POINT at)
{
    if (!IsEnabled())
        return;
    const int button = ButtonAt(at);
    if (button == 0)
        return;
    // The title strip, button 15, leaves the selection alone but is still reported to the host, as
    // is a click on the button already selected.
    SelectButtonAndRedraw(button);
    if (m_manager && m_manager->Host().toolboxClick)
        m_manager->Host().toolboxClick(static_cast<std::int16_t>(button));
}
