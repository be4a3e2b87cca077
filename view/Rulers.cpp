/*
 * Draws the horizontal and vertical rulers and the zero box of a publication window, moves their
 * markers, lets the user drag the zero point, and snaps points to ticks, guides, margins, columns
 * and page edges. The scale of both axes lives in the current publication as one RulerState:
 * SetRulerUnits builds it from the unit table, painting and snapping work on a copy from
 * GetRulerState, and changes go back through PutRulerState. Device positions are pixels of the
 * publication window, so drawing in a ruler first subtracts where that ruler starts. Markers and
 * drag lines are XORed onto the screen, so the shown flags in the state must match the pixels.
 * CreateRulerWindows, which also makes the brushes, has to succeed before ShowRulers can show
 * anything.
 */
#include "view/Rulers.h"

#include "view/DrawPipeline.h"
#include "view/MouseTracking.h"
#include "view/PubWindow.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// clang-format off
constexpr RulerUnitRow kUnitTable[kRulerUnitRows] = {
    {6, 240, 1, {1, 6, 12, 24, 72, 144, 360, 720, 1440, 1440}, {16, 6, 4, 2, 1}},
    {1, 1440, 1, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512}, {16, 9, 7, 5, 3, 1}},
    {1, 1440, 1, {1, 2, 10, 20, 100, 500, 1000, 0, 0, 1000}, {16, 9, 7, 5, 3, 1}},
    {2, 72000, 127, {1, 2, 4, 20, 40, 200, 400, 1000, 0, 1000}, {16, 9, 5, 3, 2, 1}},
    {6, 6394, 25, {1, 6, 12, 24, 72, 144, 360, 720, 1440, 1440}, {16, 6, 4, 2, 1}},
    {10, 36000, 254, {1, 2, 4, 20, 40, 200, 400, 1000, 0, 1000}, {16, 9, 5, 3, 2, 1}},
    {5, 0, 1, {1, 5, 15, 30, 60, 120, 240, 480, 960, 1920}, {16, 4, 2}},
};
// clang-format on

constexpr std::int32_t kTickLimit = 70000;
// Subtracted from the kind RulerKindAt returns before the event goes to the dragGuide hook; the
// ruler menu gets the kind unreduced.
constexpr std::int16_t kGuideEventBase = 1536;

// Set by SetRulerFont and not owned here. While it is 0, LabelFont makes g_ownFont instead, which
// FreeRulerBrushes deletes.
HFONT g_labelFont = 0;
HFONT g_ownFont = 0;
HBRUSH g_hLineBrush = 0;   // horizontal marker lines: dotted rows
HBRUSH g_vLineBrush = 0;   // vertical marker lines: alternate rows set
HBITMAP g_hLineBits = 0;
HBITMAP g_vLineBits = 0;
// Null selects GetDragStateNoDispatch in TrackZeroPointDrag.
RulerDragPoll g_dragPoll = nullptr;
// In device pixels; SnapPagePoint converts it to page units on each call, so the reach on screen
// stays the same at any zoom.
std::int16_t g_snapDistance = 4;

// Division rounded towards minus infinity, where C++ truncates towards zero: -7 / 2 gives -4 here,
// not -3. Ticks on the negative side of the zero point need this to keep the same spacing as those
// on the positive side.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
// a / b rounded half away from zero (b > 0).
std::int64_t RoundDiv(std::int64_t a, std::int64_t b)
{
    // The sign is taken off before half the divisor is added, so both sides of zero round alike: 7
    // / 2 gives 4 and -7 / 2 gives -4.
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

std::uint16_t ViewOptions()
{
    return CurrentPub().settings.options;
}

// An index past the table falls back to row 1, inches, so a bad unit number from the settings
// cannot read outside the table.
const RulerUnitRow& RowOf(std::uint16_t index)
{
    return kUnitTable[index < kRulerUnitRows ? index : 1];
}

// The custom unit takes its length from the publication's settings instead of the table. A step of
// 0 is replaced by the default, because AxisUsable rejects an axis whose unit length is 0.
std::int32_t UnitLengthOf(std::uint16_t index)
{
    if (index != kRulerCustomUnit)
        return RowOf(index).unitLength;
    const std::uint16_t step = CurrentPub().settings.verticalRulerStep;
    return step == 0 ? kDefaultCustomRulerStep : step;
}

// The axis state of a row at level 0, heights not filled.
RulerAxis AxisFromRow(std::uint16_t index)
{
    const RulerUnitRow& row = RowOf(index);
    RulerAxis axis;
    axis.labelStep = row.labelStep;
    axis.unitLength = UnitLengthOf(index);
    axis.divisor = row.divisor;
    std::copy(std::begin(row.subdivisions), std::end(row.subdivisions), axis.subdivisions);
    axis.level = 0;
    axis.ticks = row.subdivisions[0];
    return axis;
}

// The conditions the arithmetic below relies on: divisor and ticks are divided by, the step length
// must be above zero, and level indexes the subdivision array. GetRulerState replaces an axis that
// fails with the inch row.
bool AxisUsable(const RulerAxis& axis)
{
    return axis.divisor > 0 && axis.unitLength > 0 && axis.labelStep != 0 && axis.ticks > 0 &&
           axis.level >= 0 && axis.level < kRulerLevels;
}

// Distance between two labels, still multiplied by the axis divisor so that metric units stay
// exact. The row with label step 2, unit length 72000 and divisor 127 gives 144000, which stands
// for 144000 / 127, about 1133.9 page units. Divide by the divisor last, after all multiplying.
std::int64_t StepLength(const RulerAxis& axis)
{
    return static_cast<std::int64_t>(axis.labelStep) * axis.unitLength;
}

// p rounded to the nearest tick of `level`, measured from `zero`.
std::int32_t RoundToTick(std::int32_t p, std::int32_t zero, const RulerAxis& axis, int level)
{
    // The nearest tick number is found first and its position computed from that number, so
    // fractional tick lengths do not add up to a drift. With inches at 8 ticks a label and zero at
    // 0, p = 1000 gives n = 8000 / 1440 rounded, which is 6, and the result is 6 * 1440 / 8 =
    // 1080.
    const std::int64_t s = axis.subdivisions[level] > 0 ? axis.subdivisions[level] : 1;
    const std::int64_t den = s * axis.divisor;
    const std::int64_t step = StepLength(axis);
    if (step <= 0)
        return p;
    const std::int64_t n = RoundDiv((static_cast<std::int64_t>(p) - zero) * den, step);
    return static_cast<std::int32_t>(zero + RoundDiv(n * step, den));
}

// Turns a window pixel into a page position on a ruler tick. With snapping to rulers on, the
// answer is the nearest tick of the level being drawn. With it off, finer levels are tried so that
// the result stays under the pointer.
std::int32_t SnapToRuler(std::int16_t device, bool vertical)
{
    const RulerState state = GetRulerState();
    const RulerAxis& axis = vertical ? state.v : state.h;
    const std::int32_t zero = vertical ? state.zeroY : state.zeroX;
    const std::int32_t p = vertical ? DeviceToPageYLong(device) : DeviceToPageXLong(device);
    int level = axis.level;
    std::int32_t r = RoundToTick(p, zero, axis, level);
    if ((ViewOptions() & kViewSnapToRulers) != 0)
        return r;
    auto toDevice = [vertical](std::int32_t v) {
        return vertical ? LongPageToDeviceY(v) : LongPageToDeviceX(v);
    };
    // Stops at the first level whose nearest tick maps back to the same pixel. A subdivision of 0
    // ends the row's list of levels; if none fits, the finest one tried is returned.
    while (toDevice(r) != device && level + 1 < kRulerLevels && axis.subdivisions[level + 1] != 0) {
        ++level;
        r = RoundToTick(p, zero, axis, level);
    }
    return r;
}

// The font handed in by SetRulerFont wins; otherwise one is made on first use and kept until
// FreeRulerBrushes. The negative height asks for a character height rather than a cell height,
// half the ruler's thickness but at least 8.
HFONT LabelFont()
{
    if (g_labelFont != 0)
        return g_labelFont;
    if (g_ownFont == 0)
        g_ownFont = CreateFontA(-std::max<int>(8, RulerThickness() / 2), 0, 0, 0, FW_NORMAL, 0, 0,
                                0, 0, 0, 0, 0, VARIABLE_PITCH, "Sans");
    return g_ownFont;
}
// The top of a label's text cell relative to the ruler's top (horizontal) or to its tick
// (vertical): the icon font's digits sit low in their cell.
int HLabelTop()
{
    return g_labelFont != 0 ? -5 : 0;
}
int VLabelTop()
{
    return g_labelFont != 0 ? -10 : -2 - std::max<int>(8, RulerThickness() / 2);
}

// Writes the number without its sign, so labels count upwards on both sides of the zero point: -3
// and 3 both read 3. Right-aligned text ends at x, otherwise it starts there. The measured text
// size is handed back through size.
void WriteLabel(HDC dc, std::int64_t value, int x, int y, bool rightAligned, SIZE* size)
{
    char text[16];
    const short shown = static_cast<short>(std::llabs(value));
    const int n = std::snprintf(text, sizeof text, "%hd", shown);
    GetTextExtentPoint32A(dc, text, n, size);
    TextOutA(dc, rightAligned ? x - size->cx : x, y, text, n);
}

// Where the client area of `child` starts in the client area of its parent.
POINT ChildOffset(HWND child)
{
    POINT p{0, 0};
    const HWND parent = GetParent(child);
    if (parent != 0)
        MapWindowPoints(child, parent, &p, 1);
    return p;
}

// Both the view option and the two ruler windows are needed. The marker functions test this first,
// because XORing a marker into one ruler but not the other would leave the shown flags describing
// only half of the screen.
bool RulersShown()
{
    const PubWindowParts& parts = CurrentPub().windowParts;
    return (ViewOptions() & kViewOptionRulers) != 0 && parts.hRuler != 0 && parts.vRuler != 0;
}

// PATINVERT undoes itself: the same call a second time restores the pixels. Markers are therefore
// erased by drawing them again at the same place with the same brush, and an unpaired call leaves
// a stray line or removes a wanted one.
void InvertInRuler(HWND ruler, HBRUSH brush, int x, int y, int w, int h)
{
    if (ruler == 0 || brush == 0)
        return;
    const HDC dc = GetDC(ruler);
    if (dc == 0)
        return;
    const HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, x, y, w, h, PATINVERT);
    SelectObject(dc, old);
    ReleaseDC(ruler, dc);
}
// A marker line across the horizontal ruler at publication-window x, and across the
// vertical one at y.
void XorHMarker(std::int16_t x)
{
    // Converts a publication-window x to the horizontal ruler's own client area, whose pixel 0 is
    // taken to lie at RulerWidth() - 1. With a width of 20, x = 100 becomes 81. XorVMarker does
    // the same with the thickness for y.
    InvertInRuler(CurrentPub().windowParts.hRuler, g_vLineBrush, x - RulerWidth() + 1, 0, 1,
                  RulerThickness());
}
void XorVMarker(std::int16_t y)
{
    InvertInRuler(CurrentPub().windowParts.vRuler, g_hLineBrush, 0, y - RulerThickness() + 1,
                  RulerWidth(), 1);
}
void XorMouseMarkers(const RulerState& s)
{
    XorHMarker(s.markerX);
    XorVMarker(s.markerY);
}
void XorExtentMarkers(const RulerState& s)
{
    XorHMarker(s.extent.left);
    // An extent without width has both edges on one pixel column; drawing it twice would cancel
    // the marker out.
    if (s.extent.right != s.extent.left)
        XorHMarker(s.extent.right);
    XorVMarker(s.extent.top);
    if (s.extent.bottom != s.extent.top)
        XorVMarker(s.extent.bottom);
}

// The dotted lines of the zero-point drag across the view, through the marker brushes.
void XorDragLines(HWND window, ShortPoint at)
{
    // Draws or erases, depending on whether the same point was passed before. TrackZeroPointDrag
    // keeps the last point drawn so that it can take the lines off again.
    const ShortRect view = CurrentPub().viewGeometry.viewRect;
    const HDC dc = GetDC(window);
    if (dc == 0)
        return;
    HGDIOBJ old = SelectObject(dc, g_hLineBrush);
    PatBlt(dc, view.left, at.v, view.right - view.left, 1, PATINVERT);
    SelectObject(dc, g_vLineBrush);
    PatBlt(dc, at.h, view.top, 1, view.bottom - view.top, PATINVERT);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
}

void DottedHLine(HDC dc, int x0, int x1, int y)
{
    for (int x = x0; x < x1; x += 2)
        SetPixel(dc, x, y, RGB(0, 0, 0));
}
void DottedVLine(HDC dc, int x, int y0, int y1)
{
    for (int y = y0; y < y1; y += 2)
        SetPixel(dc, x, y, RGB(0, 0, 0));
}

// Distance-limited nearest candidate: *best moves to c when closer than *bestDist.
void Consider(std::int32_t p, std::int32_t c, std::int32_t* best, std::int32_t* bestDist)
{
    // The strict comparison keeps the earlier candidate on a tie. SnapPagePoint starts bestDist at
    // the snap distance plus one, so a candidate exactly at the snap distance is still accepted.
    const std::int32_t d = std::abs(c - p);
    if (d < *bestDist) {
        *bestDist = d;
        *best = c;
    }
}

}  // namespace

const RulerUnitRow& RulerUnit(std::uint16_t index)
{
    return RowOf(index);
}

// Returns a repaired copy of the current publication's state. An unusable axis is replaced and
// missing horizontal step values are worked out again, but nothing is written back; a caller that
// changes the copy must pass it to PutRulerState.
RulerState GetRulerState()
{
    RulerState state;
    std::memcpy(&state, CurrentPub().rulerState, sizeof state);
    // A state never set (all zero): inches at level 0 with no heights.
    if (!AxisUsable(state.h))
        state.h = AxisFromRow(1);
    if (!AxisUsable(state.v))
        state.v = AxisFromRow(1);
    // These two fields repeat values that follow from the horizontal axis, so they are recomputed
    // when unset. For the inch row at level 0 they become 1440 and 1 * 1 = 1.
    if (state.hTicksDivisor <= 0) {
        state.hStepLength = static_cast<std::int32_t>(StepLength(state.h));
        state.hTicksDivisor = state.h.ticks * state.h.divisor;
    }
    return state;
}

void PutRulerState(const RulerState& state)
{
    CurrentPubChange change;
    std::memcpy(change->rulerState, &state, sizeof state);
}

// Picks the finest level whose ticks stay at least minSpacing page units apart. For inches with
// minSpacing 100, 8 ticks a label lie 180 apart and pass, 16 lie 90 apart and fail, so level 3 is
// chosen. A level with no tick length or more than 100 ticks also ends the search. Level 0 is the
// answer even when its own ticks are too close.
std::int16_t ChooseTickLevel(const RulerUnitRow& row, std::int32_t unitLength,
                             std::int32_t minSpacing)
{
    std::int16_t chosen = 0;
    for (int i = 0; i < kRulerLevels; ++i) {
        const std::int32_t s = row.subdivisions[i];
        if (s < 1 || s > 100 || row.tickLengths[i] == 0)
            break;
        const std::int64_t spacing = static_cast<std::int64_t>(unitLength) * row.labelStep /
                                     (static_cast<std::int64_t>(row.divisor) * s);
        if (spacing < minSpacing)
            break;
        chosen = static_cast<std::int16_t>(i);
    }
    return chosen;
}

// Fills one height for each tick between two labels, from the level already set in the axis;
// choose the level before calling.
void FillTickHeights(const RulerUnitRow& row, std::int16_t thickness, RulerAxis* axis)
{
    std::fill(std::begin(axis->heights), std::end(axis->heights), std::uint8_t{0});
    const int n = row.subdivisions[axis->level];
    axis->ticks = static_cast<std::int16_t>(std::max(n, 1));
    // Runs from the finest level to the coarsest, so a longer coarse tick overwrites the finer one
    // at the same place. Inches at level 2 with thickness 16 have 4 ticks: level 2 sets all to 8,
    // level 1 sets ticks 0 and 2 to 10, and level 0 sets tick 0 to 17, leaving 17, 8, 10, 8.
    for (int i = axis->level; i >= 0; --i) {
        const int s = row.subdivisions[i];
        if (s == 0)
            continue;
        const int height = std::clamp((row.tickLengths[i] * thickness + 16) / 16, 0, 255);
        const int every = std::max(n / s, 1);
        for (int index = 0; index < n && index < kRulerHeightSlots; index += every)
            axis->heights[index] = static_cast<std::uint8_t>(height);
    }
}

// Rebuilds both axes for the given units and the present scale. The zero point and the markers are
// kept, because the rest of the state comes from the stored copy. The tick level depends on the
// zoom through DeviceToPageDistY, so a new scale needs another call even when the units stay the
// same.
void SetRulerUnits(std::uint16_t horizontal, std::uint16_t vertical)
{
    RulerState state = GetRulerState();
    state.hUnit = horizontal < kRulerUnitRows ? horizontal : 1;
    state.vUnit = vertical < kRulerUnitRows ? vertical : 1;
    // The finest level drawn keeps its ticks 2 pixels apart (the vertical scale).
    const std::int32_t minSpacing = std::max<std::int32_t>(DeviceToPageDistY(2), 1);
    const std::uint16_t units[2] = {state.hUnit, state.vUnit};
    RulerAxis* axes[2] = {&state.h, &state.v};
    const std::int16_t thickness[2] = {RulerThickness(), RulerWidth()};
    for (int a = 0; a < 2; ++a) {
        *axes[a] = AxisFromRow(units[a]);
        const RulerUnitRow& row = RowOf(units[a]);
        // The level must be set before FillTickHeights, which reads it to know how many ticks and
        // heights to fill.
        axes[a]->level = ChooseTickLevel(row, axes[a]->unitLength, minSpacing);
        FillTickHeights(row, thickness[a], axes[a]);
    }
    state.hStepLength = static_cast<std::int32_t>(StepLength(state.h));
    state.hTicksDivisor = state.h.ticks * state.h.divisor;
    PutRulerState(state);
}

std::int16_t RulerThickness()
{
    // At least 1, so tick heights and label sizes are not computed from a zero or negative
    // thickness; RulerWidth keeps the same floor.
    return std::max<std::int16_t>(GetPubWindowMetrics().rulerThickness, 1);
}
std::int16_t RulerWidth()
{
    return std::max<std::int16_t>(GetPubWindowMetrics().rulerWidth, 1);
}
// The caller keeps ownership of the font and must keep it alive while the rulers can paint.
// Passing 0 returns to the font made here.
void SetRulerFont(HFONT font)
{
    g_labelFont = font;
}

// ---- drawing ----

namespace {

// Both axes: ticks from the ruler's start; `horizontal` picks the axis.
void DrawRulerTicks(HDC dc, std::int16_t length, std::int16_t offset, bool horizontal)
{
    // Walks the label steps k from the ruler's start and, within each, the minor ticks i. A tick's
    // page position is zero plus (k * n + i) * step / den. For inches with 4 ticks a label and
    // zero at 0, k = 1 and i = 1 gives 5 * 1440 / 4 = 1800, a quarter past the first inch.
    const RulerState state = GetRulerState();
    const RulerAxis& axis = horizontal ? state.h : state.v;
    const std::int64_t zero = horizontal ? state.zeroX : state.zeroY;
    const std::int16_t thickness = horizontal ? RulerThickness() : RulerWidth();
    const std::int64_t step = StepLength(axis);
    const std::int64_t n = axis.ticks;
    const std::int64_t den = axis.divisor * n;
    if (step <= 0 || den <= 0)
        return;

    const HGDIOBJ oldFont = SelectObject(dc, LabelFont());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, RGB(0, 0, 0));

    // The offset is where the ruler starts in the publication window, which is what the page
    // conversion expects. Rounding the first step down makes it begin at or before the ruler's
    // start: 100 units left of zero on an inch scale gives k = -1, so the ticks of that partly
    // visible step are drawn too.
    const std::int64_t p0 = horizontal ? DeviceToPageXLong(offset) : DeviceToPageYLong(offset);
    const std::int64_t first = FloorDiv((p0 - zero) * axis.divisor, step);
    bool done = false;
    for (std::int64_t k = first; !done; ++k) {
        for (std::int64_t i = 0; i < n; ++i) {
            // Each position is computed from the zero point instead of being added to the one
            // before, so rounding cannot build up along the ruler. Adding den / 2 before the floor
            // rounds to the nearest page unit.
            const std::int64_t pos = zero + FloorDiv((k * n + i) * step + den / 2, den);
            // Past the upper limit the drawing ends, which also bounds the loop when the scale
            // never reaches the ruler's far end. Below the lower limit a tick is merely skipped,
            // since later ones climb back into range.
            if (pos > kTickLimit) {
                done = true;
                break;
            }
            if (pos < -kTickLimit)
                continue;
            const int d = (horizontal ? LongPageToDeviceX(static_cast<std::int32_t>(pos))
                                      : LongPageToDeviceY(static_cast<std::int32_t>(pos))) -
                          offset;
            // Labels stand at the first tick of a step. The first step's own tick lies at or
            // before the ruler's start, so its label is left out.
            if (i == 0 && k != first) {
                SIZE size{};
                if (horizontal) {
                    char probe[16];
                    const short shown = static_cast<short>(std::llabs(axis.labelStep * k));
                    const int len = std::snprintf(probe, sizeof probe, "%hd", shown);
                    GetTextExtentPoint32A(dc, probe, len, &size);
                    // A horizontal label ends at its tick and can reach into the ruler although
                    // the tick lies beyond the far end. Drawing therefore stops when the text
                    // itself starts past the end, and labels are handled before the range test
                    // that drops ticks outside the ruler.
                    if (d - size.cx > length) {
                        done = true;
                        break;
                    }
                    WriteLabel(dc, axis.labelStep * k, d, HLabelTop(), true, &size);
                } else {
                    if (d + VLabelTop() > length) {
                        done = true;
                        break;
                    }
                    WriteLabel(dc, axis.labelStep * k, 1, d + VLabelTop(), false, &size);
                }
            }
            if (d < 0 || d >= length)
                continue;
            // A tick index beyond the height slots uses the height of slot 0. Ticks grow inward
            // from the bottom edge of the horizontal ruler and from the right edge of the vertical
            // one.
            const int h = axis.heights[i < kRulerHeightSlots ? i : 0];
            if (h <= 0)
                continue;
            if (horizontal)
                PatBlt(dc, d, thickness - h, 1, h, BLACKNESS);
            else
                PatBlt(dc, thickness - h, d, h, 1, BLACKNESS);
        }
        // Past the far end with no label left to reach it.
        const auto next = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            zero + FloorDiv((k + 1) * n * step + den / 2, den), -kTickLimit, kTickLimit));
        const int dn =
            (horizontal ? LongPageToDeviceX(next) : LongPageToDeviceY(next)) - offset;
        if (dn > length + 4 * thickness + 64)
            done = true;
    }

    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

}  // namespace

void DrawHRulerTicks(HDC dc, std::int16_t length, std::int16_t offset)
{
    DrawRulerTicks(dc, length, offset, true);
}
void DrawVRulerTicks(HDC dc, std::int16_t length, std::int16_t offset)
{
    DrawRulerTicks(dc, length, offset, false);
}

void PaintRuler(HWND window)
{
    // While redraws are deferred the window is only validated; without that, Windows would go on
    // sending WM_PAINT for the same area.
    if ((RedrawFlags() & kRedrawDeferring) != 0) {
        ValidateRect(window, nullptr);
        return;
    }
    // The zero point must be placed before ticks are measured from it. The markers must come off
    // before painting: if the background were filled over them, the next XOR meant to erase them
    // would draw them instead. ShowRulerMarkers puts them back after EndPaint.
    PlaceZeroPoint();
    HideRulerMarkers();
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(window, &ps);
    if (dc != 0) {
        RECT client{};
        GetClientRect(window, &client);
        const int w = client.right;
        const int h = client.bottom;
        if ((ViewOptions() & kViewOptionRulers) != 0) {
            const HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            PatBlt(dc, 0, h - 1, w, 1, BLACKNESS);
            PatBlt(dc, w - 1, 0, 1, h, BLACKNESS);
        }
        const PubWindowParts& parts = CurrentPub().windowParts;
        const POINT at = ChildOffset(window);
        if (window == parts.zeroBox) {
            // The dotted cross, about two thirds across and down, appears only while the zero
            // point can be moved. A box 20 pixels wide has its vertical line at (40 - 4) / 3 = 12.
            if ((ViewOptions() & kViewOptionZeroLocked) == 0) {
                DottedHLine(dc, 0, w, (h * 2 - 4) / 3);
                DottedVLine(dc, (w * 2 - 4) / 3, 0, h);
            }
        } else if (window == parts.hRuler) {
            DrawHRulerTicks(dc, static_cast<std::int16_t>(w), static_cast<std::int16_t>(at.x));
        } else if (window == parts.vRuler) {
            DrawVRulerTicks(dc, static_cast<std::int16_t>(h), static_cast<std::int16_t>(at.y));
        }
        EndPaint(window, &ps);
    }
    ShowRulerMarkers();
}

// ---- windows ----

namespace {
RulerHooks g_hooks;

// The control palette's origin follows the ruler zero point.
void ControlPaletteFollowsZeroPoint()
{
    if (const PaletteServices* palettes = nullptr; GetServices(&palettes) == lc::kNoErr)
        palettes->refreshControlPalette();
}
}

// The hooks are copied, and each may be null: the callers test a hook before they use it.
void SetRulerHooks(const RulerHooks& hooks)
{
    g_hooks = hooks;
}

std::int16_t RegisterRulerClass()
{
    WNDCLASSA wc{};
    // Without CS_DBLCLKS Windows sends no double-click messages, and double-clicking the zero box
    // could not reset the zero point.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RulerWndProc;
    wc.hCursor = LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW));
    wc.lpszClassName = kRulerClassName;
    return RegisterClassA(&wc) != 0 ? 1 : 0;
}

// All three windows or none: if one cannot be made, those already made are destroyed, 0 is
// returned and the publication's handles stay untouched. The windows start hidden at 1 by 1
// pixels; ShowRulers makes them visible.
std::int16_t CreateRulerWindows(HWND parent)
{
    HWND made[3] = {0, 0, 0};
    for (HWND& w : made) {
        w = CreateWindowExA(0, kRulerClassName, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 1, 1, parent,
                            0, 0, nullptr);
        if (w == 0) {
            for (HWND d : made)
                if (d != 0)
                    DestroyWindow(d);
            return 0;
        }
    }
    {
        CurrentPubChange change;
        change->windowParts.hRuler = made[0];
        change->windowParts.vRuler = made[1];
        change->windowParts.zeroBox = made[2];
    }
    InitRulerBrushes();
    return 1;
}

LRESULT RulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const PubWindowParts& parts = CurrentPub().windowParts;
    // Maps a mouse position from the ruler's client area to its parent's, the coordinates that the
    // markers, the hooks and the page conversion work in.
    const auto pointOf = [window](LPARAM l) {
        POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
        const HWND parent = GetParent(window);
        if (parent != 0)
            MapWindowPoints(window, parent, &p, 1);
        return ShortPoint{static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y)};
    };
    switch (message) {
    case WM_PAINT: {
        // The rulers of a window whose publication is not current draw that publication's
        // scale and zero point, not blank strips.
        const PubView* view = FindPubView(GetParent(window));
        std::optional<PubView::CurrentScope> own;
        // The scope object lives until the case returns, so PaintRuler and all it calls read the
        // state of the publication that owns this window. Without a view for the parent, the
        // current publication is used.
        if (view)
            own.emplace(*view);
        PaintRuler(window);
        return 0;
    }
    case WM_SETCURSOR:
        if (ShowHelpCursorInHelpMode())
            return TRUE;
        break;
    case WM_CONTEXTMENU: {
        // In help mode the click only leaves that mode; no menu opens. The left button below
        // behaves the same way.
        if (LeaveHelpModeOnClick())
            return 0;
        const std::int16_t kind = RulerKindAt(window);
        const ShellServices* shell = nullptr;
        if (kind != 0 && GetServices(&shell) == lc::kNoErr) {
            LayoutEvent event{};
            event.kind = kind;
            // WM_CONTEXTMENU carries screen coordinates, which go to the menu as they are, unlike
            // the mouse messages that pass through pointOf.
            event.x = static_cast<std::int16_t>(LOWORD(lParam));
            event.y = static_cast<std::int16_t>(HIWORD(lParam));
            shell->showRulerMenu(&event);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (const ShellServices* shell = nullptr;
            GetServices(&shell) == lc::kNoErr && !shell->layoutMenusShown())
            return 0;
        const ShortPoint at = pointOf(lParam);
        if ((ViewOptions() & kViewOptionRulers) != 0)
            MoveRulerMarkers(at);
        if (g_hooks.showPosition != nullptr)
            g_hooks.showPosition(at);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (LeaveHelpModeOnClick())
            return 0;
        // For the zero box this call runs the whole zero-point drag before it returns 0, so no
        // guide drag follows it.
        const std::int16_t kind = RulerKindAt(window);
        if (kind != 0 && g_hooks.dragGuide != nullptr) {
            const ShortPoint at = pointOf(lParam);
            LayoutEvent event{};
            event.kind = static_cast<std::int16_t>(kind - kGuideEventBase);
            event.flags = kLayoutFlagMouse;
            event.x = at.h;
            event.y = at.v;
            g_hooks.dragGuide(event);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        if (window == parts.zeroBox)
            ResetZeroPoint();
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Switches the rulers of the current publication on or off and refits the view around them.
// Showing does nothing at all unless the three windows and both marker brushes exist.
void ShowRulers(bool show)
{
    const PubWindowParts parts = CurrentPub().windowParts;
    if (show) {
        if (parts.vRuler == 0 || parts.zeroBox == 0 || parts.hRuler == 0 || g_hLineBrush == 0 ||
            g_vLineBrush == 0)
            return;
        {
            CurrentPubChange change;
            change->settings.options = static_cast<std::uint16_t>(change->settings.options |
                                                                  kViewOptionRulers);
        }
        ShowWindow(parts.hRuler, SW_SHOWNA);
        ShowWindow(parts.vRuler, SW_SHOWNA);
        ShowWindow(parts.zeroBox, SW_SHOWNA);
    } else {
        {
            CurrentPubChange change;
            change->settings.options = static_cast<std::uint16_t>(change->settings.options &
                                                                  ~kViewOptionRulers);
        }
        for (HWND w : {parts.hRuler, parts.vRuler, parts.zeroBox})
            if (w != 0)
                ShowWindow(w, SW_HIDE);
    }
    // The view takes or gives up the rulers' strips: its geometry follows, the scroll position
    // is kept inside the new limits, and the view is drawn again when that moved it.
    const ShortPoint before = PageScrollPos();
    // The order matters: SetRulerUnits reads the ruler sizes and the page scale, so the geometry
    // is brought up to date first, and the scroll position is compared only after SetPubScrollBars
    // has had its chance to move it.
    RecalcPubViewGeometry();
    const RulerState state = GetRulerState();
    SetRulerUnits(state.hUnit, state.vUnit);
    SetPubScrollBars();
    const ShortPoint after = PageScrollPos();
    if (parts.window != 0 && (after.h != before.h || after.v != before.v))
        InvalidateRect(parts.window, nullptr, FALSE);
}

void InvalRulers()
{
    const PubWindowParts& parts = CurrentPub().windowParts;
    if ((ViewOptions() & kViewOptionRulers) == 0 || parts.hRuler == 0 || parts.vRuler == 0 ||
        parts.zeroBox == 0)
        return;
    // No background erase is requested, because PaintRuler fills the whole client area itself
    // while the rulers are on.
    InvalidateRect(parts.hRuler, nullptr, FALSE);
    InvalidateRect(parts.vRuler, nullptr, FALSE);
    InvalidateRect(parts.zeroBox, nullptr, FALSE);
}

// ---- markers ----

void InitRulerBrushes()
{
    // Brushes that exist already are kept, so a further call makes no second set. Screens above
    // 120 dots per inch get single alternating pixels, others get pairs.
    if (g_hLineBrush == 0) {
        HDC screen = GetDC(0);
        const bool highRes = screen != 0 && GetDeviceCaps(screen, LOGPIXELSY) > 120;
        if (screen != 0)
            ReleaseDC(0, screen);
        std::uint16_t rows[8];
        const std::uint16_t row = highRes ? 0xAAAA : 0xCCCC;
        std::fill(std::begin(rows), std::end(rows), row);
        g_hLineBits = CreateBitmap(16, 8, 1, 1, rows);
        g_hLineBrush = g_hLineBits != 0 ? CreatePatternBrush(g_hLineBits) : 0;
    }
    if (g_vLineBrush == 0) {
        std::uint16_t rows[8];
        for (int i = 0; i < 8; ++i)
            rows[i] = (i % 2) == 0 ? 0xFFFF : 0x0000;
        g_vLineBits = CreateBitmap(16, 8, 1, 1, rows);
        g_vLineBrush = g_vLineBits != 0 ? CreatePatternBrush(g_vLineBits) : 0;
    }
    // Marks both kinds of marker as not drawn. A flag left set would make the next move XOR out a
    // line that is not on the screen, and so draw it.
    RulerState state = GetRulerState();
    state.markerShown = 0;
    state.extentShown = 0;
    PutRulerState(state);
}

// Deletes the brushes before the bitmaps they were made from, since deleting a pattern brush does
// not delete its bitmap. The handles are set to 0, so a second call does nothing and
// InitRulerBrushes can build them again. A font given to SetRulerFont is left alone.
void FreeRulerBrushes()
{
    for (HBRUSH* b : {&g_hLineBrush, &g_vLineBrush})
        if (*b != 0) {
            DeleteObject(*b);
            *b = 0;
        }
    for (HBITMAP* b : {&g_hLineBits, &g_vLineBits})
        if (*b != 0) {
            DeleteObject(*b);
            *b = 0;
        }
    if (g_ownFont != 0) {
        DeleteObject(g_ownFont);
        g_ownFont = 0;
    }
}

// Takes the old markers off at their stored position before that position is overwritten, then
// draws the new ones and stores where they are. Drawing without PutRulerState would lose the place
// needed to erase them next time. The point is in publication-window pixels.
void MoveRulerMarkers(ShortPoint point)
{
    if (!RulersShown())
        return;
    RulerState state = GetRulerState();
    if (state.markerShown != 0)
        XorMouseMarkers(state);
    state.markerX = point.h;
    state.markerY = point.v;
    state.markerShown = 1;
    XorMouseMarkers(state);
    PutRulerState(state);
}

// Replaces the extent markers with those of a new rectangle; null only removes the ones shown. The
// rectangle is in publication-window pixels, like the mouse markers.
void XorRulerMarkers(const ShortRect* extent)
{
    if (!RulersShown())
        return;
    RulerState state = GetRulerState();
    if (state.extentShown != 0)
        XorExtentMarkers(state);
    state.extentShown = 0;
    if (extent != nullptr) {
        state.extent = *extent;
        state.extentShown = 1;
        XorExtentMarkers(state);
    }
    PutRulerState(state);
}

namespace {
// Markers taken off for a paint and not yet put back.
bool g_markersHidden = false;
}

// Takes the markers off the screen but leaves their shown flags set, so ShowRulerMarkers knows
// what to restore. A second call before that does nothing, since a second XOR would bring the
// markers back.
void HideRulerMarkers()
{
    if (g_markersHidden || !RulersShown())
        return;
    const RulerState state = GetRulerState();
    if (state.markerShown != 0)
        XorMouseMarkers(state);
    if (state.extentShown != 0)
        XorExtentMarkers(state);
    g_markersHidden = true;
}

void ShowRulerMarkers()
{
    if (!g_markersHidden)
        return;
    // Cleared before the test below, so that rulers switched off in the meantime do not leave the
    // markers counted as hidden for good.
    g_markersHidden = false;
    if (!RulersShown())
        return;
    const RulerState state = GetRulerState();
    if (state.markerShown != 0)
        XorMouseMarkers(state);
    if (state.extentShown != 0)
        XorExtentMarkers(state);
}

// ---- zero point ----

std::int16_t RulerKindAt(HWND window)
{
    // While guides are not shown, the answer is 0 for any window, and the zero box starts no drag
    // either.
    if ((ViewOptions() & kViewOptionGuidesShown) == 0)
        return 0;
    const PubWindowParts& parts = CurrentPub().windowParts;
    if (window == parts.hRuler)
        return kRulerKindH;
    if (window == parts.vRuler)
        return kRulerKindV;
    // Asking about an unlocked zero box is itself the start of the drag: the call returns after
    // the button is released. Call this function only in answer to a click.
    if (window == parts.zeroBox && (ViewOptions() & kViewOptionZeroLocked) == 0)
        TrackZeroPointDrag();
    return 0;
}

void InvertZeroBox()
{
    const HWND box = CurrentPub().windowParts.zeroBox;
    if (box == 0)
        return;
    RECT client{};
    GetClientRect(box, &client);
    const HDC dc = GetDC(box);
    if (dc == 0)
        return;
    // Leaves out the last column and row, where PaintRuler draws the border. A second call
    // restores the box, so the calls must come in pairs.
    PatBlt(dc, 0, 0, client.right - 1, client.bottom - 1, DSTINVERT);
    ReleaseDC(box, dc);
}

void SetRulerDragPoll(RulerDragPoll poll)
{
    g_dragPoll = poll;
}

// Runs its own loop until the poll returns 0, showing the snapped position with XORed lines, and
// then stores the new zero point. The cursor and the box's inversion are switched before the loop
// and back after it, so a new early exit between them must undo both.
void TrackZeroPointDrag()
{
    const HWND window = CurrentPub().windowParts.window;
    if (window == 0)
        return;
    const RulerDragPoll poll = g_dragPoll != nullptr ? g_dragPoll : GetDragStateNoDispatch;
    ShowCursor(FALSE);
    InvertZeroBox();
    // Where the pointer is: the poll reports only where it moves to.
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(window, &cursor);
    ShortPoint raw(static_cast<std::int16_t>(cursor.x), static_cast<std::int16_t>(cursor.y));
    ShortPoint shown{};
    bool drawn = false;
    while (poll(window, &raw) != 0) {
        ShortPoint snapped = raw;
        SnapPointMode(&snapped, kSnapModeAll);
        // Nothing is redrawn while the snapped point stays the same, which avoids flicker.
        // Otherwise the old lines come off before the new ones go on, and the last pair is removed
        // after the loop.
        if (drawn && snapped.h == shown.h && snapped.v == shown.v)
            continue;
        if (drawn)
            XorDragLines(window, shown);
        XorDragLines(window, snapped);
        shown = snapped;
        drawn = true;
        MoveRulerMarkers(snapped);
        if (g_hooks.showPosition != nullptr)
            g_hooks.showPosition(snapped);
    }
    if (drawn)
        XorDragLines(window, shown);
    InvertZeroBox();
    ShowCursor(TRUE);

    // Read after the loop, because MoveRulerMarkers has stored new marker positions during the
    // drag and an earlier copy would overwrite them.
    RulerState state = GetRulerState();
    const std::int32_t oldX = state.zeroX;
    const std::int32_t oldY = state.zeroY;
    // SnapToRulerX and SnapToRulerY measure from the stored zero point. With ruler snapping off it
    // is set to 0 and stored first, so the new position is measured from the page origin; with
    // snapping on it stays on a tick of the old scale.
    if ((ViewOptions() & kViewSnapToRulers) == 0) {
        state.zeroX = 0;
        state.zeroY = 0;
        PutRulerState(state);
    }
    ShortPoint snapped = raw;
    SnapPointMode(&snapped, kSnapModeAll);
    const std::int32_t newX = SnapToRulerX(snapped.h);
    const std::int32_t newY = SnapToRulerY(snapped.v);
    const ShortRect view = CurrentPub().viewGeometry.viewRect;
    const PubWindowParts parts = CurrentPub().windowParts;
    state = GetRulerState();
    // Each axis is decided separately by where the button was released. Letting go above the view
    // but within its width moves the horizontal zero and puts the old vertical one back, which may
    // have been set to 0 above.
    if (raw.h >= view.left && raw.h < view.right) {
        state.zeroX = newX;
        if (parts.hRuler != 0)
            InvalidateRect(parts.hRuler, nullptr, FALSE);
    } else {
        state.zeroX = oldX;
    }
    if (raw.v >= view.top && raw.v < view.bottom) {
        state.zeroY = newY;
        if (parts.vRuler != 0)
            InvalidateRect(parts.vRuler, nullptr, FALSE);
    } else {
        state.zeroY = oldY;
    }
    state.zeroPlaced = 1;
    PutRulerState(state);
    ControlPaletteFollowsZeroPoint();
    // The publication keeps its zero point: it counts as changed.
    if (const HSTORE store = CurrentPub().store; store != 0)
        lc::IgnoreCode(FSMarkModified(store), "a store that cannot be marked has nothing to lose");
}

// The top corner where reading starts: the left edge of the first page shown, or the right edge of
// the last one for right-to-left publications. With both pages present and left-to-right order,
// that is the left page's top left corner.
ShortPoint ZeroPointHome()
{
    const DocumentState& pub = CurrentPub();
    const ShortRect pages[2] = {pub.settings.leftPage, pub.settings.rightPage};
    const ShortRect first = pages[pub.leftPageAbsent != 0 ? 1 : 0];
    const ShortRect last = pages[pub.rightPagePresent != 0 ? 1 : 0];
    const bool rightToLeft = (pub.settings.pageSideBits & kPageSideRightToLeft) != 0;
    return ShortPoint{rightToLeft ? last.right : first.left, first.top};
}

// Acts once for a publication: when zeroPlaced is set, a position chosen by dragging is not
// replaced at the next paint.
void PlaceZeroPoint()
{
    RulerState state = GetRulerState();
    if (state.zeroPlaced != 0)
        return;
    const ShortPoint home = ZeroPointHome();
    state.zeroX = home.h;
    state.zeroY = home.v;
    state.zeroPlaced = 1;
    PutRulerState(state);
}

void ResetZeroPoint()
{
    if ((ViewOptions() & kViewOptionZeroLocked) != 0)
        return;
    const ShortPoint home = ZeroPointHome();
    RulerState state = GetRulerState();
    state.zeroX = home.h;
    state.zeroY = home.v;
    state.zeroPlaced = 1;
    PutRulerState(state);
    InvalRulers();
    ControlPaletteFollowsZeroPoint();
}

// ---- snapping ----

std::int32_t SnapToRulerX(std::int16_t x)
{
    return SnapToRuler(x, false);
}
std::int32_t SnapToRulerY(std::int16_t y)
{
    return SnapToRuler(y, true);
}

void DevicePointToRulerPage(const ShortPoint* in, ShortPoint* out)
{
    // The input is copied first, so in and out may be the same point. Ruler positions are 32 bits
    // wide and are limited here to fit the 16-bit fields.
    const ShortPoint p = *in;
    out->h = static_cast<std::int16_t>(std::clamp<std::int32_t>(SnapToRulerX(p.h), -32767, 32767));
    out->v = static_cast<std::int16_t>(std::clamp<std::int32_t>(SnapToRulerY(p.v), -32767, 32767));
}

std::int16_t SnapToMinorTick(std::int16_t device, std::int32_t* offset, bool vertical)
{
    const RulerState state = GetRulerState();
    const RulerAxis& axis = vertical ? state.v : state.h;
    const std::int64_t zero = vertical ? state.zeroY : state.zeroX;
    // With ruler snapping off this can be a tick finer than those drawn, so the steps below count
    // in ticks of the drawn level. The distance from the zero point goes to offset, which may be
    // null, and the return value is the device position.
    const std::int64_t r = SnapToRuler(device, vertical);
    const std::int64_t den = static_cast<std::int64_t>(axis.ticks) * axis.divisor;
    const std::int64_t step = StepLength(axis);
    std::int64_t off = 0;
    if (den > 0 && step > 0) {
        // Whole minor ticks from the zero point, after adding half a tick.
        const std::int64_t n = ((r - zero) * den + step / 2) / step;
        off = n * step / den;
    }
    if (offset != nullptr)
        *offset = static_cast<std::int32_t>(off);
    const std::int32_t page = static_cast<std::int32_t>(zero + off);
    return vertical ? LongPageToDeviceY(page) : LongPageToDeviceX(page);
}

void SetSnapDistance(std::int16_t pixels)
{
    g_snapDistance = std::max<std::int16_t>(pixels, 0);
}

// Snaps a page point and returns which axes were caught. In mode, bits 1 and 2 allow guides,
// margins, columns and page edges for x and y, and bits 4 and 8 allow ruler ticks for x and y; the
// publication's own snap options must be on as well.
std::uint16_t SnapPagePoint(const ShortPoint* in, ShortPoint* out, std::int16_t mode)
{
    const DocumentState& pub = CurrentPub();
    ShortPoint p = *in;
    *out = p;
    const ShortRect board = pub.settings.pasteboardLimit;
    // A point left or right of the pasteboard is handed back unchanged with no flags, while one
    // above or below is moved to the nearest edge and goes on.
    if (p.h < board.left || p.h > board.right)
        return 0;
    p.v = std::clamp<std::int16_t>(p.v, board.top, board.bottom);
    *out = p;
    std::uint16_t flags = 0;
    const std::uint16_t options = pub.settings.options;

    std::int32_t gx = p.h;
    std::int32_t gy = p.v;
    bool caughtX = false;
    bool caughtY = false;
    if ((options & kViewSnapToGuides) != 0 && (mode & 3) != 0) {
        const std::int32_t distX = std::abs(DeviceToPageDistX(g_snapDistance));
        const std::int32_t distY = std::abs(DeviceToPageDistY(g_snapDistance));
        std::int32_t bestX = p.h;
        std::int32_t bestY = p.v;
        // One more than the limit, so that a candidate at exactly the snap distance still counts
        // as closer than nothing.
        std::int32_t dX = distX + 1;
        std::int32_t dY = distY + 1;
        // Ruler guides of the page, as far as the slots go.
        const PageRecord& page = pub.page;
        const int vCount = std::clamp<int>(GetPageGuideCount(page, GuideAxis::Vertical), 0,
                                           static_cast<int>(kPageGuideSlots));
        // Both directions share one set of slots, so the horizontal guides can use only what the
        // vertical ones leave. This keeps a damaged count from leading past the last slot.
        const int hCount = std::clamp<int>(GetPageGuideCount(page, GuideAxis::Horizontal), 0,
                                           static_cast<int>(kPageGuideSlots) - vCount);
        for (int i = 0; i < vCount; ++i)
            Consider(p.h, GetPageGuide(page, GuideAxis::Vertical, static_cast<std::size_t>(i)),
                     &bestX, &dX);
        for (int i = 0; i < hCount; ++i)
            Consider(p.v, GetPageGuide(page, GuideAxis::Horizontal, static_cast<std::size_t>(i)),
                     &bestY, &dY);
        // Margins (the master's side values) and the edges of the pages on show.
        const ShortRect pages[2] = {pub.settings.leftPage, pub.settings.rightPage};
        const int firstSide = pub.leftPageAbsent == 1 ? 1 : 0;
        const int lastSide = pub.rightPagePresent == 1 ? 1 : 0;
        for (int side = firstSide; side <= lastSide; ++side) {
            // The margins come from the master page's record, while the column edges below come
            // from the page itself.
            const std::uint8_t* values = PageBytes(pub.master.page) + kPageSideValuesAt +
                                         kPageSideValuesSize * static_cast<std::size_t>(side);
            ShortRect margin{};
            margin.left = static_cast<std::int16_t>(lc::LoadLE16(values));
            margin.top = static_cast<std::int16_t>(lc::LoadLE16(values + 2));
            margin.right = static_cast<std::int16_t>(lc::LoadLE16(values + 4));
            margin.bottom = static_cast<std::int16_t>(lc::LoadLE16(values + 6));
            for (std::int32_t c : {margin.left, margin.right})
                Consider(p.h, c, &bestX, &dX);
            for (std::int32_t c : {margin.top, margin.bottom})
                Consider(p.v, c, &bestY, &dY);
            // Column edges of the side: count in the low 15 bits (at most 21), bit 15 columns
            // running horizontally; pairs of edges at 32 + 84 x side.
            const std::uint16_t word = lc::LoadLE16(
                PageBytes(page) + kPageLayoutWord1At + 2 * static_cast<std::size_t>(side));
            const int columns = std::min<int>(word & 0x7FFF, 21);
            const bool acrossY = (word & 0x8000) != 0;
            const std::uint8_t* edges = PageBytes(page) + kPageLayoutBodyAt +
                                        kPageLayoutBodySize * static_cast<std::size_t>(side);
            for (int c = 0; c < columns && columns > 1; ++c) {
                for (int e = 0; e < 2; ++e) {
                    // Two 16-bit edges for each column: the second edge of column 2 lies at byte 4
                    // * 2 + 2 = 10. A single column adds no edges, as the loop condition shows.
                    const auto v = static_cast<std::int16_t>(lc::LoadLE16(edges + 4 * c + 2 * e));
                    if (acrossY)
                        Consider(p.v, v, &bestY, &dY);
                    else
                        Consider(p.h, v, &bestX, &dX);
                }
            }
            const ShortRect edge = pages[side];
            for (std::int32_t c : {edge.left, edge.right})
                Consider(p.h, c, &bestX, &dX);
            for (std::int32_t c : {edge.top, edge.bottom})
                Consider(p.v, c, &bestY, &dY);
        }
        // A point already exactly on its nearest line is not reported as caught, since it has
        // nowhere to move.
        if ((mode & 1) != 0 && dX <= distX && bestX != p.h) {
            gx = bestX;
            caughtX = true;
        }
        if ((mode & 2) != 0 && dY <= distY && bestY != p.v) {
            gy = bestY;
            caughtY = true;
        }
    }
    if ((options & kViewSnapToRulers) != 0 && (mode & 12) != 0) {
        const RulerState state = GetRulerState();
        if ((mode & 4) != 0) {
            const std::int32_t rx = RoundToTick(p.h, state.zeroX, state.h, state.h.level);
            // Ruler ticks have no distance limit, so an axis that no guide caught goes to the
            // nearest tick however far. Otherwise the closer one wins and a tie goes to the tick:
            // from 1000, a guide at 1030 is kept against a tick at 1080.
            if (!caughtX || std::abs(rx - p.h) <= std::abs(gx - p.h)) {
                gx = rx;
                caughtX = true;
            }
        }
        if ((mode & 8) != 0) {
            const std::int32_t ry = RoundToTick(p.v, state.zeroY, state.v, state.v.level);
            if (!caughtY || std::abs(ry - p.v) <= std::abs(gy - p.v)) {
                gy = ry;
                caughtY = true;
            }
        }
    }
    if (caughtX) {
        out->h = static_cast<std::int16_t>(std::clamp<std::int32_t>(gx, -32767, 32767));
        flags |= kSnapX;
    }
    if (caughtY) {
        out->v = static_cast<std::int16_t>(std::clamp<std::int32_t>(gy, -32767, 32767));
        flags |= kSnapY;
    }
    return flags;
}

std::uint16_t SnapDevicePoint(const ShortPoint* in, ShortPoint* out, std::int16_t mode)
{
    const ShortPoint device = *in;
    ShortPoint page{};
    DevicePointToPage(&device, &page);
    ShortPoint snapped{};
    const std::uint16_t flags = SnapPagePoint(&page, &snapped, mode);
    ShortPoint result = device;
    // Only a caught axis is converted back from page units. The other keeps its original pixel,
    // which a trip through page units and back could shift by rounding.
    if ((flags & kSnapX) != 0)
        result.h = PageToDeviceX(snapped.h);
    if ((flags & kSnapY) != 0)
        result.v = PageToDeviceY(snapped.v);
    *out = result;
    return flags;
}

std::uint16_t SnapPointMode(ShortPoint* point, std::int16_t mode)
{
    // Works in place, which relies on SnapDevicePoint copying its input before it writes the
    // output.
    return SnapDevicePoint(point, point, mode);
}
