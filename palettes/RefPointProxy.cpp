/*
 * Keeps a small picture of nine reference points in step with an object's rotation, flip and
 * shape, and turns clicks and keys into a choice of point. The stored point is logical: drawing
 * sends it through the display table to a cell, and for an upright box a click searches the same
 * table backwards. Clicks, digits and step codes all end in SetPoint, which limits the point to
 * those the current shape shows. Shape, mask and point must agree, so a change of shape sets the
 * mask before it normalises the point.
 */
#include "palettes/RefPointProxy.h"

#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Row quadrant x 2 + flip; entry i: the cell logical point i is drawn in.
constexpr std::int8_t kDisplay[8][9] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, 0, 5, 4, 3, 8, 7, 6},
    {2, 5, 8, 1, 4, 7, 0, 3, 6}, {8, 5, 2, 7, 4, 1, 6, 3, 0},
    {8, 7, 6, 5, 4, 3, 2, 1, 0}, {6, 7, 8, 3, 4, 5, 0, 1, 2},
    {6, 3, 0, 7, 4, 1, 8, 5, 2}, {0, 3, 6, 1, 4, 7, 2, 5, 8},
};
// A diamond's clicked cell: the cell before the display table.
constexpr std::int8_t kDiamond[9] = {3, 0, 1, 6, 4, 2, 7, 8, 5};
// The numeric keypad's digits 1-9: the points they choose.
constexpr std::int8_t kKeypad[9] = {2, 5, 8, 1, 4, 7, 0, 3, 6};

std::uint16_t MaskOfShape(std::int16_t shape)
{
    switch (shape) {
    case RefPointProxy::Horizontal: return 146;   // 1, 4, 7
    case RefPointProxy::Vertical: return 56;      // 3, 4, 5
    case RefPointProxy::Rising: return 84;        // 2, 4, 6
    case RefPointProxy::Falling: return 273;      // 0, 4, 8
    default: return 511;
    }
}

// Multiplying instead of dividing keeps the thirds exact: with w = 20, x = 6 is in column 0 (18 <
// 20), x = 7 in column 1 and x = 14 in column 2.
int CellAt(int x, int y, int w, int h)
{
    const int column = (3 * x >= 2 * w) ? 2 : (3 * x >= w ? 1 : 0);
    const int row = (3 * y >= 2 * h) ? 2 : (3 * y >= h ? 1 : 0);
    return column * 3 + row;
}

}  // namespace

int RefPointProxy::DisplayCell(int quadrant, bool flip, int point)
{
    if (quadrant < 0 || quadrant > 3 || point < 0 || point > 8)
        return point;
    return kDisplay[quadrant * 2 + (flip ? 1 : 0)][point];
}

int RefPointProxy::Quadrant() const
{
    // Angles of 360 and more can be stored (-360 becomes 360), but the display table has rows for
    // four quadrants, hence the fallback to 0.
    const int q = m_rotation / 90;
    return q < 4 ? q : 0;
}

// False means either a point outside 0-8 or one that normalises to the point already chosen.
bool RefPointProxy::SetPoint(std::int16_t point)
{
    if (point < 0 || point > 8)
        return false;
    if (m_shape == Vertical) {
        if (point < 3)
            point = static_cast<std::int16_t>(point + 3);
        else if (point > 5)
            point = static_cast<std::int16_t>(point - 3);
    } else if (m_shape == Horizontal || m_shape == Rising || m_shape == Falling) {
        // A rising line has mask 84 (points 2, 4, 6): point 0 finds 1 hidden and 2 shown, so it
        // becomes 2; point 8 finds 7 and 8 hidden and becomes 6.
        const int column = point / 3;
        const int middle = column * 3 + 1, bottom = column * 3 + 2;
        if ((m_mask >> middle) & 1)
            point = static_cast<std::int16_t>(middle);
        else if ((m_mask >> bottom) & 1)
            point = static_cast<std::int16_t>(bottom);
        else
            point = static_cast<std::int16_t>(column * 3);
    }
    if (point == m_point)
        return false;
    m_point = point;
    return true;
}

// Discards any line shape and shows all nine points again. The chosen point can stay, since a box
// allows every one.
void RefPointProxy::ApplyShapeOfRotation()
{
    m_mask = 511;
    m_shape = (m_rotation % 90) != 0 ? Diamond : Upright;
}

bool RefPointProxy::SetShape(std::int16_t shape)
{
    const std::int16_t before = m_shape;
    if (shape >= Horizontal && shape <= Falling) {
        m_shape = shape;
        m_mask = MaskOfShape(shape);
        // Reads the shape and mask just set. Its result can be dropped: the point moves here only
        // if the shape changed, which the return value reports.
        SetPoint(m_point);
    } else {
        ApplyShapeOfRotation();
    }
    return m_shape != before;
}

bool RefPointProxy::SetRotation(float degrees)
{
    char text[64];
    // Two printed decimals decide whether the angle counts as whole: 89.999 prints as 90.00, and
    // adding 0.005 below takes it to 90 as well.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(degrees));
    const char* dot = std::strchr(text, '.');
    const bool fraction = dot && std::strncmp(dot + 1, "00", 2) != 0;
    double v = 0;
    if (degrees >= 0) {
        v = static_cast<double>(degrees) + 0.005;
        // A fraction just past a right angle would truncate to that angle and look upright, so it
        // goes one degree further; 45.5 needs no such step and shows 45.
        if (fraction && static_cast<long>(std::trunc(v)) % 90 == 0)
            v += 1;
    } else {
        v = static_cast<double>(degrees) - 0.005;
        if (fraction && static_cast<long>(std::trunc(v)) % 90 == 0)
            v -= 1;
        // Brings a negative angle into 1-360: -0.5 becomes -0.505, then -1.505, truncates to -1
        // and ends as 359.
        v = static_cast<double>(static_cast<long>(std::trunc(v)) % 360 + 360);
    }
    const auto shown = static_cast<std::uint16_t>(static_cast<long>(std::trunc(v)));
    if (shown == m_rotation)
        return false;
    const int quadrant = Quadrant();
    m_rotation = shown;
    bool changed = false;
    // A line keeps its shape and mask when turned; only the two box shapes follow the angle.
    if (m_shape == Upright || m_shape == Diamond) {
        const std::int16_t before = m_shape;
        ApplyShapeOfRotation();
        changed = m_shape != before;
    }
    // Going from 10 to 20 degrees stores the new angle but answers false, as both are a diamond in
    // quadrant 0.
    return changed || Quadrant() != quadrant;
}

bool RefPointProxy::SetFlip(bool flip)
{
    if (flip == m_flip)
        return false;
    m_flip = flip;
    return true;
}

bool RefPointProxy::SetMovingPoint(bool moving)
{
    if (moving == m_moving)
        return false;
    if (!m_enabled)
        return false;
    m_moving = moving;
    return true;
}

// Keeps the rule that the moving point is set only while enabled. Enabling again does not bring it
// back.
bool RefPointProxy::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return false;
    m_enabled = enabled;
    if (!enabled)
        m_moving = false;
    return true;
}

bool RefPointProxy::MovePoint(int code)
{
    int p = m_point;
    switch (code) {
    // Column steps run on into the next row, so repeating code 1 in a box visits all nine points:
    // 0, 3, 6, 1, 4, 7, 2, 5, 8 and back to 0. Code 2 runs the other way.
    case 1: p = p == 8 ? 0 : (p < 6 ? p + 3 : p - 5); break;
    case 2: p = p == 0 ? 8 : (p > 2 ? p - 3 : p + 5); break;
    case 3: p = p == 0 ? 8 : p - 1; break;
    case 4: p = p == 8 ? 0 : p + 1; break;
    default: return false;
    }
    // True means the code was known, even if the point stays: on a vertical line, code 1 takes 4
    // to 7 and SetPoint brings it back to 4.
    SetPoint(static_cast<std::int16_t>(p));
    return true;
}

bool RefPointProxy::TakeKey(char key)
{
    // Starting from the current point makes the final SetPoint do nothing for the keys that only
    // affect the moving point.
    std::int16_t point = m_point;
    if (key == ' ')
        SetMovingPoint(!m_moving);
    else if (key >= '1' && key <= '9')
        point = kKeypad[key - '1'];
    else if (key == 'M' || key == 'm')
        SetMovingPoint(false);
    else if (key == 'S' || key == 's')
        SetMovingPoint(true);
    else
        return false;
    SetPoint(point);
    return true;
}

bool RefPointProxy::ClickAt(int x, int y, int w, int h)
{
    if (x < 0 || y < 0 || x >= w || y >= h || w <= 0 || h <= 0)
        return false;
    int cell = CellAt(x, y, w, h);
    int point = cell;
    if (m_shape == Upright || (m_shape == Diamond && (m_rotation != 0 || m_flip))) {
        if (m_shape == Diamond)
            cell = kDiamond[cell];
        // 9 means no match, and SetPoint would refuse it. At 90 degrees unflipped, an upright box
        // clicked in cell 0 gives point 6, the entry holding 0.
        point = 9;
        const std::int8_t* row = kDisplay[Quadrant() * 2 + (m_flip ? 1 : 0)];
        for (int i = 0; i < 9; ++i)
            if (row[i] == cell) {
                point = i;
                break;
            }
    }
    SetPoint(static_cast<std::int16_t>(point));
    return true;
}

void RefPointProxy::Press(int x, int y, int w, int h)
{
    // Must be saved before ClickAt moves the point; saved afterwards, a first click on a new point
    // would toggle the moving point on release.
    m_pressPoint = m_point;
    ClickAt(x, y, w, h);
}

void RefPointProxy::Release(int x, int y, int w, int h)
{
    // Toggles only when the release leaves the point that was chosen before the press; a release
    // outside does nothing.
    if (ClickAt(x, y, w, h) && m_point == m_pressPoint)
        SetMovingPoint(!m_moving);
}

int RefPointProxy::DrawnCell() const
{
    // Lines are drawn as they lie, without the display table, so their cell is the point itself.
    if (m_shape == Upright || (m_shape == Diamond && (m_rotation != 0 || m_flip)))
        return DisplayCell(Quadrant(), m_flip, m_point);
    return m_point;
}

void RefPointProxy::Draw(HDC dc, const RECT& r) const
{
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    HBRUSH mark = CreateSolidBrush(m_enabled ? RGB(0, 0, 0) : RGB(128, 128, 128));
    FillRect(dc, &r, face);
    FrameRect(dc, &r, black);
    const RECT inner{r.left + 4, r.top + 4, r.right - 5, r.bottom - 5};
    const int hw = (r.right - r.left - 8) / 2, hh = (r.bottom - r.top - 8) / 2;
    const int mx = r.left + 4 + hw, my = r.top + 4 + hh;
    const auto line = [dc](int x1, int y1, int x2, int y2) {
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y2);
    };
    switch (m_shape) {
    case Upright: FrameRect(dc, &inner, black); break;
    case Diamond:
        // LineTo leaves out its end pixel; each side starts where the last one ended, which closes
        // the corners.
        line(mx, inner.top, inner.right, my);
        line(inner.right, my, mx, inner.bottom);
        line(mx, inner.bottom, inner.left, my);
        line(inner.left, my, mx, inner.top);
        break;
    case Horizontal: line(r.left + 3, my - 1, r.right - 4, my - 1); break;
    case Vertical: line(mx - 1, r.top + 3, mx - 1, r.bottom - 4); break;
    case Rising: line(r.left + 3, r.bottom - 4, r.right - 4, r.top + 3); break;
    default: line(r.right - 4, r.bottom - 4, r.left + 3, r.top + 3); break;
    }
    const int chosen = DrawnCell();
    for (int cell = 0; cell < 9; ++cell) {
        // Relies on the line shapes following Diamond in the enum.
        if (m_shape > Diamond && ((m_mask >> cell) & 1) == 0)
            continue;
        const int column = cell / 3, row = cell % 3;
        int x = r.left + 4 + column * hw, y = r.top + 4 + row * hh;
        if (m_shape == Diamond) {
            // The diamond's corners and edge midpoints.
            x = r.left + 4 + hw + (row - column) * hw / 2;
            y = r.top + 4 + (row + column) * hh / 2;
        }
        // FillRect leaves out the right and bottom edges, so the + 1 gives squares of 3 pixels, or
        // 5 for the chosen cell.
        const int half = cell == chosen ? 2 : 1;
        const RECT m{x - half, y - half, x + half + 1, y + half + 1};
        FillRect(dc, &m, mark);
        if (cell == chosen && m_moving) {
            // The moving point: an arrow out of the mark, toward the centre.
            const int dx = x < mx ? 1 : (x > mx ? -1 : 0), dy = y < my ? 1 : (y > my ? -1 : 0);
            // At the centre there is no direction to take, so the arrow points 6 pixels right
            // instead of vanishing.
            line(x, y, x + dx * 6 + (dx == 0 && dy == 0 ? 6 : 0), y + dy * 6);
        }
    }
    // The brushes were only passed as arguments and never selected into the dc, so they can be
    // deleted here.
    DeleteObject(face);
    DeleteObject(black);
    DeleteObject(mark);
}
