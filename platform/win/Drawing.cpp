// Lines, shapes, rectangle fills and blits. Everything ends in the raster-operation kernels:
// rectangles and regions go straight to them, curved and wide shapes are first rasterised by
// cairo (antialiasing off) into a coverage mask. One-pixel lines are stepped here rather than
// stroked, so that their end points are exact (a line leaves out its last point) and drawing
// the same line twice with an XOR mode touches exactly the same pixels.
#include "platform/win/Gdi.h"

#include "platform/win/GdiInternal.h"
#include "platform/win/ListControls.h"
#include "platform/win/WindowSurfaceInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lc::win {

// Sorts a call into three cases: Draw fills in both the DC and its target, Nothing means a valid
// DC with no surface to paint on, Refused means an unusable handle. In the Nothing case canvas->dc
// is set already, and LineTo relies on that to move the position.
Begin BeginDrawing(HDC dc, Canvas* canvas)
{
    if (FindDc(dc, &canvas->dc) != kNoErr)
        return Begin::Refused;
    if (!GetTarget(*canvas->dc, &canvas->target)) {
        if (canvas->dc->kind == DcKind::Information)
            return Begin::Nothing;
        IgnoreCode(Fail(kErrBadHandle), "the window or bitmap behind the DC is gone");
        return Begin::Refused;
    }
    return Begin::Draw;
}

namespace {

// Two steps lead from a caller's point to a pixel: the DC's mapping gives device coordinates, and
// the target's origin then shifts them to their place in the surface. Clip regions and pixel rows
// are addressed in these surface coordinates, so unshifted points must not reach the helpers
// below.
POINT ToSurface(const Canvas& c, POINT logical)
{
    const POINT d = ToDevice(c.dc->state, logical);
    return {d.x + c.target.originX, d.y + c.target.originY};
}

RECT ToSurfaceRect(const Canvas& c, int left, int top, int right, int bottom)
{
    RECT r = ToDeviceRect(c.dc->state, left, top, right, bottom);
    r.left += c.target.originX;
    r.right += c.target.originX;
    r.top += c.target.originY;
    r.bottom += c.target.originY;
    return r;
}

PatternSource SolidPattern(std::uint32_t pixel)
{
    PatternSource p;
    p.color = pixel;
    return p;
}

// `area` is taken by value, so the intersection changes a copy and the caller's region stays
// whole.
void FillRegionClipped(Canvas& c, PixRegion area, std::uint8_t rop3, const PatternSource& p)
{
    area.Intersect(c.target.clip);
    FillArea(c.target, area, rop3, p);
}

void PlotPixel(Canvas& c, int x, int y, std::uint8_t rop3, const PatternSource& p)
{
    // The bounds test comes before the clip test and before the address is formed, so a line may
    // run far outside the surface and still write only to pixels that exist.
    if (x < 0 || y < 0 || x >= c.target.width || y >= c.target.height ||
        !pixman_region32_contains_point(c.target.clip.Raw(), x, y, nullptr))
        return;
    std::uint32_t* pixel = c.target.pixels + static_cast<std::ptrdiff_t>(y) * c.target.stride + x;
    // A row of length one goes through the same kernel as the fills, so a line obeys the raster
    // operation in the same way. The null pointer stands where a source row would go.
    ApplyRopRow(rop3, pixel, nullptr, p, x, y, 1);
}

// Applies the operation through a cairo-rasterised coverage mask. `build` adds the path in
// surface coordinates and fills or strokes it; `bounds` must hold every covered pixel.
template <typename Build>
void DrawCoverage(Canvas& c, RECT bounds, std::uint8_t rop3, const PatternSource& p,
                  Build&& build)
{
    // Only the part of the bounds that survives the clip gets a mask, so a huge shape that is
    // mostly hidden costs no more memory than its visible box.
    PixRegion area(bounds);
    area.Intersect(c.target.clip);
    if (area.IsEmpty())
        return;
    const RECT box = area.Box();
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        IgnoreCode(Fail(kErrNoMemory), "no coverage mask; the shape is not drawn");
        return;
    }
    cairo_t* cr = cairo_create(mask);
    // Without antialiasing a pixel is either covered or not, so the raster operation is applied in
    // full or not at all.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Shifts surface coordinates into the mask: with box.left at 100, a path point at x = 103
    // lands in mask column 3. `build` can therefore ignore where the mask lies.
    cairo_translate(cr, -box.left, -box.top);
    build(cr);
    cairo_destroy(cr);
    // Cairo must finish its pending drawing before the mask bytes are read directly.
    cairo_surface_flush(mask);
    const std::uint8_t* bits = cairo_image_surface_get_data(mask);
    const int maskStride = cairo_image_surface_get_stride(mask);
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(area.Raw(), &count);
    // The mask covers the bounding box, but the clipped area may consist of several rectangles;
    // going through them one by one leaves the pixels between them alone.
    for (int b = 0; b < count; ++b)
        for (int y = boxes[b].y1; y < boxes[b].y2; ++y) {
            std::uint32_t* row = c.target.pixels + static_cast<std::ptrdiff_t>(y) * c.target.stride;
            const std::uint8_t* maskRow = bits + static_cast<std::ptrdiff_t>(y - box.top) * maskStride;
            // Both pointers start at the same pixel: x1 counts from the surface's left edge in
            // `row` and from the box's left edge in `maskRow`.
            ApplyRopRowMasked(rop3, row + boxes[b].x1, p, maskRow + (boxes[b].x1 - box.left),
                              boxes[b].x1, y, boxes[b].x2 - boxes[b].x1);
        }
    cairo_surface_destroy(mask);
}

// A pen worked out once per call, with colours already turned into pixels of the target. The
// defaults describe a pen that draws nothing, so PenOf can return them unchanged for a null pen or
// a bad handle.
struct PenInfo {
    bool visible = false;
    bool dotted = false;
    int width = 1;
    PatternSource ink;
    PatternSource gap;  // dotted pens in opaque mode
    bool paintGaps = false;
    std::uint8_t rop3 = 0xF0;
};

PenInfo PenOf(const Canvas& c)
{
    PenInfo info;
    Pen* pen = nullptr;
    if (FindObject(c.dc->state.pen, ObjectKind::Pen, &pen) != kNoErr || pen->style == PS_NULL)
        return info;
    info.visible = true;
    info.dotted = pen->style == PS_DOT;
    // Widths of 0 and 1 stay one pixel whatever the mapping is; only wider pens are scaled to the
    // device.
    info.width = pen->width <= 1 ? 1 : ToDeviceWidth(c.dc->state, pen->width);
    info.ink = SolidPattern(PixelOf(pen->color, c.target.mono));
    info.gap = SolidPattern(PixelOf(c.dc->state.bkColor, c.target.mono));
    info.paintGaps = info.dotted && c.dc->state.bkMode == OPAQUE;
    info.rop3 = Rop3OfRop2(c.dc->state.rop2);
    return info;
}

// Steps a one-pixel line from a to b, leaving out b. `phase` carries a dotted pen's position
// along a figure: three pixels on, three off.
void StepLine(Canvas& c, POINT a, POINT b, const PenInfo& pen, int& phase)
{
    // Bresenham's method: dx is kept positive and dy negative, and `err` holds the balance between
    // the two axes. From (0,0) to (3,1), dx = 3, dy = -1 and err starts at 2; the pixels drawn are
    // (0,0), (1,0) and (2,1).
    const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    int x = a.x, y = a.y;
    // The end is tested before plotting, which leaves out b, and a line whose two ends are equal
    // draws nothing.
    while (x != b.x || y != b.y) {
        // Phases 0 to 2 are ink and 3 to 5 are gap. A gap is painted in the background colour in
        // opaque mode and otherwise left untouched.
        const bool on = !pen.dotted || (phase % 6) < 3;
        if (on)
            PlotPixel(c, x, y, pen.rop3, pen.ink);
        else if (pen.paintGaps)
            PlotPixel(c, x, y, pen.rop3, pen.gap);
        ++phase;
        // Both tests use the value of `err` from before this step, so one turn can move in x and y
        // together and make a diagonal step.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Strokes a wide pen along surface points (round caps and joins).
void StrokeWide(Canvas& c, const std::vector<POINT>& points, bool closed, const PenInfo& pen)
{
    // The bounds start from the first point, so `points` must not be empty; StrokeFigure passes
    // two or more.
    LONG left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (const POINT& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Round caps and joins reach no further than half the pen width from the points, so this
    // margin holds all the ink with room for rounding. For a width of 5 it is 4 pixels. Mitred
    // joins could stick out beyond it and be cut off.
    const int half = pen.width / 2 + 2;
    DrawCoverage(c, RECT{left - half, top - half, right + half + 1, bottom + half + 1}, pen.rop3,
                 pen.ink, [&](cairo_t* cr) {
                     // The half moves each point from the corner of its pixel to the centre, so
                     // the stroke lies evenly around it.
                     cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
                     for (std::size_t i = 1; i < points.size(); ++i)
                         cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
                     if (closed)
                         cairo_close_path(cr);
                     cairo_set_line_width(cr, pen.width);
                     cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                     cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                     // The whole path is stroked in one call, so pixels where segments meet are
                     // covered once and an XOR mode does not undo itself at the joins.
                     cairo_stroke(cr);
                 });
}

// Outlines a figure of surface points with the pen.
void StrokeFigure(Canvas& c, const std::vector<POINT>& points, bool closed, const PenInfo& pen)
{
    if (!pen.visible || points.size() < 2)
        return;
    // Wide pens are stroked solid here: the dot pattern exists only in StepLine.
    if (pen.width > 1) {
        StrokeWide(c, points, closed, pen);
        return;
    }
    int phase = 0;
    // Each segment leaves out its last point and the next one starts there, so a corner is drawn
    // once. The shared phase lets the dots run on around it.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        StepLine(c, points[i], points[i + 1], pen, phase);
    // If the caller already repeated the first point at the end, the figure is closed and no
    // further segment is needed.
    if (closed && (points.back().x != points.front().x || points.back().y != points.front().y))
        StepLine(c, points.back(), points.front(), pen, phase);
}

bool BrushPattern(const Canvas& c, PatternSource* out)
{
    return GetPatternOf(*c.dc, c.target, c.dc->state.brush, out);
}

// Turns a BeginDrawing result other than Draw into a return value: a DC with nothing to paint on
// counts as success, a refused one as failure.
BOOL Answer(Begin begin)
{
    return begin == Begin::Nothing ? TRUE : FALSE;
}

}  // namespace

void FillBackgroundInternal(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!rect)
        return;
    Canvas c;
    if (BeginDrawing(dc, &c) != Begin::Draw)
        return;
    // A live brush wins over a colour index: an id can take a small value once its slot's
    // generation wraps.
    PatternSource fill;
    if (!GetPatternOf(*c.dc, c.target, brush, &fill)) {
        // A small value is a system colour index plus one, so 6 means GetSysColor(5). Values
        // outside 1 to 31 that are no live brush paint nothing.
        if (brush < 1 || brush > 31)
            return;
        fill = SolidPattern(PixelOf(GetSysColor(static_cast<int>(brush) - 1), c.target.mono));
    }
    FillRegionClipped(c, PixRegion(ToSurfaceRect(c, rect->left, rect->top, rect->right,
                                                 rect->bottom)),
                      0xF0, fill);
}

}  // namespace lc::win

using namespace lc;
using namespace lc::win;

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != kNoErr)
        return FALSE;
    if (previous)
        *previous = context->state.position;
    // The position is kept in logical units and converted only when LineTo uses it, so a mapping
    // changed in between applies to the start point as well.
    context->state.position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin == Begin::Refused)
        return FALSE;
    if (begin == Begin::Draw) {
        // The line starts at the stored position, so both points are converted before the position
        // is overwritten at the end.
        const std::vector<POINT> points{ToSurface(c, c.dc->state.position), ToSurface(c, {x, y})};
        PenInfo pen = PenOf(c);
        if (pen.width > 1) {
            StrokeFigure(c, points, false, pen);
        } else if (pen.visible) {
            int phase = 0;
            StepLine(c, points[0], points[1], pen, phase);
        }
    }
    // The position also moves when there was nothing to draw on or the pen is invisible, so a
    // chain of LineTo calls keeps its path; only a refused DC leaves it unchanged.
    c.dc->state.position = {x, y};
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
    if (!points || count < 2) {
        IgnoreCode(Fail(kErrRefused), "a polyline needs two points");
        return FALSE;
    }
    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin != Begin::Draw)
        return Answer(begin);
    std::vector<POINT> surface;
    for (int i = 0; i < count; ++i)
        surface.push_back(ToSurface(c, points[i]));
    // The segments go out as one figure and not as separate LineTo calls, so dots continue across
    // the points and wide joins are rounded.
    StrokeFigure(c, surface, false, PenOf(c));
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count)
{
    if (!points || count < 2) {
        IgnoreCode(Fail(kErrRefused), "a polygon needs two points");
        return FALSE;
    }
    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin != Begin::Draw)
        return Answer(begin);
    std::vector<POINT> surface;
    for (int i = 0; i < count; ++i)
        surface.push_back(ToSurface(c, points[i]));
    // Without a pen the interior is scan converted like CreatePolygonRgn, so that a polygon
    // and the region of the same points cover the same pixels; under a pen it is what lies
    // inside the outline.
    const PenInfo pen = PenOf(c);
    // The interior is painted first and the outline after it, so the pen ends up on top where the
    // two meet.
    PatternSource fill;
    if (BrushPattern(c, &fill))
        FillRegionClipped(c,
                          PolygonRegion(surface.data(), count,
                                        c.dc->state.polyFillMode == WINDING, pen.visible),
                          Rop3OfRop2(c.dc->state.rop2), fill);
    StrokeFigure(c, surface, true, pen);
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin != Begin::Draw)
        return Answer(begin);
    const RECT r = ToSurfaceRect(c, left, top, right, bottom);
    const PenInfo pen = PenOf(c);
    const std::uint8_t rop3 = Rop3OfRop2(c.dc->state.rop2);
    PatternSource fill;
    const bool filled = BrushPattern(c, &fill);
    // With r from 10 to 20 across, the fill without a pen covers columns 10 to 18.
    if (!pen.visible) {
        // Without a pen the fill leaves out the right and bottom edges, where the pen would be.
        if (filled)
            FillRegionClipped(c, PixRegion(RECT{r.left, r.top, r.right - 1, r.bottom - 1}), rop3,
                              fill);
        return TRUE;
    }
    // A dotted pen has to be stepped pixel by pixel. The corners use right - 1 and bottom - 1
    // because the rectangle's far edges are exclusive while line points are real pixels; the fill
    // keeps one pixel inside them.
    if (pen.dotted) {
        if (filled)
            FillRegionClipped(c, PixRegion(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}),
                              rop3, fill);
        StrokeFigure(c, {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                         {r.left, r.bottom - 1}},
                     true, pen);
        return TRUE;
    }
    // A solid pen of width w frames the rectangle inside [left - (w-1)/2, right + w/2).
    const int w = pen.width;
    // For r from 10 to 20 and w = 3, outer runs from 9 to 21 and inner from 12 to 18, which leaves
    // a frame three pixels wide on each side. With w = 1, outer is r itself.
    const RECT outer{r.left - (w - 1) / 2, r.top - (w - 1) / 2, r.right + w / 2,
                     r.bottom + w / 2};
    const RECT inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
    if (filled)
        FillRegionClipped(c, PixRegion(inner), rop3, fill);
    // The frame is outer less inner, so it shares no pixel with the fill above, and a mode such as
    // XOR changes each pixel once.
    PixRegion frame(outer);
    frame.Subtract(PixRegion(inner));
    FillRegionClipped(c, frame, pen.rop3, pen.ink);
    return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin != Begin::Draw)
        return Answer(begin);
    const RECT r = ToSurfaceRect(c, left, top, right, bottom);
    if (r.right - r.left < 1 || r.bottom - r.top < 1)
        return TRUE;
    const PenInfo pen = PenOf(c);
    // Without a pen the width is 0, so the interior below is not shrunk and fills the whole
    // ellipse.
    const int w = pen.visible ? pen.width : 0;
    // A pen of width w is centred on the outline, as Rectangle centres it: the figure grows by
    // (w - 1) / 2 on the left and top and by w / 2 on the right and bottom.
    const RECT outer = w > 1 ? RECT{r.left - (w - 1) / 2, r.top - (w - 1) / 2, r.right + w / 2,
                                    r.bottom + w / 2}
                             : r;
    // Centre and radii are halves in floating point, so odd sizes stay symmetric. A box from (0,0)
    // to (10,6) has its centre at (5,3) and radii 5 and 3; with a one-pixel pen the interior has
    // radii 4 and 2.
    const double cx = (outer.left + outer.right) / 2.0, cy = (outer.top + outer.bottom) / 2.0;
    const double rx = (outer.right - outer.left) / 2.0, ry = (outer.bottom - outer.top) / 2.0;
    auto ellipse = [&](cairo_t* cr, double shrink) {
        const double ex = rx - shrink, ey = ry - shrink;
        // When the pen is as wide as a radius or wider, no inner path is added: the interior fill
        // paints nothing and the outline fills the whole ellipse.
        if (ex <= 0 || ey <= 0)
            return;
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, ex, ey);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    };
    // The outline is the whole ellipse less the inner one, the interior the inner one: the two
    // never overlap, so an XOR mode changes each pixel once.
    PatternSource fill;
    if (BrushPattern(c, &fill))
        DrawCoverage(c, outer, Rop3OfRop2(c.dc->state.rop2), fill, [&](cairo_t* cr) {
            ellipse(cr, w);
            cairo_fill(cr);
        });
    if (pen.visible)
        DrawCoverage(c, outer, pen.rop3, pen.ink, [&](cairo_t* cr) {
            ellipse(cr, 0);
            ellipse(cr, w);
            // Both ellipses run in the same direction, so the default winding rule would fill the
            // middle too. Even-odd counts it as crossed twice and leaves a ring.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        });
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    Brush* b = nullptr;
    // The brush must be a live object here; unlike FillBackgroundInternal, this call takes no
    // system colour index.
    if (!rect || FindObject(brush, ObjectKind::Brush, &b) != kNoErr)
        return 0;
    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin != Begin::Draw)
        return Answer(begin);
    PatternSource fill;
    if (GetPatternOf(*c.dc, c.target, brush, &fill))
        FillRegionClipped(c, PixRegion(ToSurfaceRect(c, rect->left, rect->top, rect->right,
                                                     rect->bottom)),
                          0xF0, fill);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    Brush* b = nullptr;
    if (!rect || FindObject(brush, ObjectKind::Brush, &b) != kNoErr)
        return 0;
    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin != Begin::Draw)
        return Answer(begin);
    const RECT r = ToSurfaceRect(c, rect->left, rect->top, rect->right, rect->bottom);
    PixRegion frame(r);
    // The inner rectangle is taken in surface pixels, after the mapping, so the frame is one pixel
    // thick at any scale.
    frame.Subtract(PixRegion(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}));
    PatternSource fill;
    if (GetPatternOf(*c.dc, c.target, brush, &fill))
        FillRegionClipped(c, frame, 0xF0, fill);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect)
{
    if (!rect)
        return FALSE;
    // DSTINVERT uses neither source nor brush, so the selected brush does not matter, and
    // inverting the same rectangle twice restores it.
    return PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                  DSTINVERT);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    // The operation's index sits in bits 16 to 23 of the code: PATCOPY, 0x00F00021, gives 0xF0.
    const auto rop3 = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
    if (UsesSource(rop3)) {
        IgnoreCode(Fail(kErrRefused), "PatBlt has no source");
        return FALSE;
    }
    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin != Begin::Draw)
        return Answer(begin);
    PatternSource pattern;
    // The brush is looked up only if the operation uses one; otherwise the default pattern is
    // passed on and a null brush does not stop the call.
    if (UsesPattern(rop3) && !BrushPattern(c, &pattern))
        return TRUE;  // a null brush paints nothing
    FillRegionClipped(c, PixRegion(ToSurfaceRect(c, x, y, x + width, y + height)), rop3,
                      pattern);
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    Canvas c;
    if (BeginDrawing(dc, &c) != Begin::Draw)
        return CLR_INVALID;
    const POINT p = ToSurface(c, {x, y});
    // CLR_INVALID covers a clipped point as well as a DC without a surface, so a caller cannot
    // tell the two apart.
    if (!pixman_region32_contains_point(c.target.clip.Raw(), p.x, p.y, nullptr))
        return CLR_INVALID;
    c.target.surface = nullptr;  // nothing drawn
    return ColorOf(c.target.pixels[static_cast<std::ptrdiff_t>(p.y) * c.target.stride + p.x]);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    Canvas c;
    if (BeginDrawing(dc, &c) != Begin::Draw)
        return CLR_INVALID;
    const POINT p = ToSurface(c, {x, y});
    if (!pixman_region32_contains_point(c.target.clip.Raw(), p.x, p.y, nullptr))
        return CLR_INVALID;
    // The top byte of the colour is dropped before the conversion. The pixel is then stored
    // directly, so the DC's raster mode has no effect here.
    const std::uint32_t pixel = PixelOf(color & 0x00FFFFFFu, c.target.mono);
    c.target.pixels[static_cast<std::ptrdiff_t>(p.y) * c.target.stride + p.x] = pixel;
    // Answers the colour of the pixel as stored, which can differ from the one asked for on a
    // monochrome target.
    return ColorOf(pixel);
}
