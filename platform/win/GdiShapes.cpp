// Rounded rectangles, arcs, pies, chords, several polygons filled as one, and hatched brushes.
// The curved figures become polygons of their outline and go through Polygon and Polyline, so
// that they fill and outline exactly as a polygon of the same points does.
#include "platform/win/Gdi.h"

#include "platform/win/GdiInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace lc::win {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Points along the ellipse of the logical rectangle from angle a0 to a1 (radians,
// counterclockwise as seen with y downwards), enough for a smooth outline at the DC's device
// size.
void AppendEllipseArc(HDC dc, double cx, double cy, double rx, double ry, double a0, double a1,
                      std::vector<POINT>* out)
{
    POINT probe[2] = {{0, 0}, {static_cast<LONG>(std::lround(rx)), static_cast<LONG>(std::lround(ry))}};
    double deviceRadius = std::max(std::abs(rx), std::abs(ry));
    if (LPtoDP(dc, probe, 2))
        deviceRadius = std::max(std::abs(probe[1].x - probe[0].x), std::abs(probe[1].y - probe[0].y));
    const double sweep = a1 - a0;
    int steps = static_cast<int>(std::ceil(std::abs(sweep) * std::max(deviceRadius, 1.0) / 2.0));
    steps = std::clamp(steps, 4, 1024);
    for (int i = 0; i <= steps; ++i) {
        const double a = a0 + sweep * i / steps;
        out->push_back({static_cast<LONG>(std::lround(cx + rx * std::cos(a))),
                        static_cast<LONG>(std::lround(cy - ry * std::sin(a)))});
    }
}

struct ArcGeometry {
    double cx, cy, rx, ry, a0, a1;
};

ArcGeometry ArcOf(int left, int top, int right, int bottom, int sx, int sy, int ex, int ey)
{
    ArcGeometry g{};
    g.cx = (left + right) / 2.0;
    g.cy = (top + bottom) / 2.0;
    g.rx = std::abs(right - left) / 2.0;
    g.ry = std::abs(bottom - top) / 2.0;
    g.a0 = std::atan2(-(sy - g.cy), sx - g.cx);
    g.a1 = std::atan2(-(ey - g.cy), ex - g.cx);
    while (g.a1 <= g.a0)
        g.a1 += 2 * kPi;
    return g;
}

// Draws `points` as a polygon with the DC's brush and pen (through PolyPolygon, which cuts
// a figure far larger than the surface down first), or as an outline only.
BOOL DrawOutline(HDC dc, const std::vector<POINT>& points, bool fill)
{
    const int count = static_cast<int>(points.size());
    if (fill)
        return PolyPolygon(dc, points.data(), &count, 1);
    return Polyline(dc, points.data(), count);
}

enum class ArcKind { Open, Pie, Chord };

BOOL DrawArcFigure(HDC dc, int left, int top, int right, int bottom, int sx, int sy, int ex,
                   int ey, ArcKind kind)
{
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != kNoErr)
        return FALSE;
    const ArcGeometry g = ArcOf(left, top, right, bottom, sx, sy, ex, ey);
    std::vector<POINT> points;
    if (kind == ArcKind::Pie)
        points.push_back({static_cast<LONG>(std::lround(g.cx)), static_cast<LONG>(std::lround(g.cy))});
    AppendEllipseArc(dc, g.cx, g.cy, g.rx, g.ry, g.a0, g.a1, &points);
    return DrawOutline(dc, points, kind != ArcKind::Open);
}


// A polygon of surface points cut to `box` (Sutherland-Hodgman). The filled pixels inside the
// box stay the same under either fill rule; the edges the cut adds run along the box, which
// callers keep outside everything visible. Scan conversion then covers the box's rows, not
// the rows of a figure far larger than the surface.
std::vector<POINT> ClipRing(const std::vector<POINT>& ring, const RECT& box)
{
    struct P {
        double x, y;
    };
    std::vector<P> poly;
    for (const POINT& q : ring)
        poly.push_back({static_cast<double>(q.x), static_cast<double>(q.y)});
    auto cut = [&](auto inside, auto cross) {
        std::vector<P> out;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const P a = poly[i];
            const P b = poly[(i + 1) % poly.size()];
            const bool ina = inside(a), inb = inside(b);
            if (ina)
                out.push_back(a);
            if (ina != inb)
                out.push_back(cross(a, b));
        }
        poly.swap(out);
    };
    const double l = box.left, t = box.top, r = box.right, b = box.bottom;
    auto atX = [](P a, P c, double x) { return P{x, a.y + (c.y - a.y) * (x - a.x) / (c.x - a.x)}; };
    auto atY = [](P a, P c, double y) { return P{a.x + (c.x - a.x) * (y - a.y) / (c.y - a.y), y}; };
    cut([&](P p) { return p.x >= l; }, [&](P a, P c) { return atX(a, c, l); });
    cut([&](P p) { return p.x <= r; }, [&](P a, P c) { return atX(a, c, r); });
    cut([&](P p) { return p.y >= t; }, [&](P a, P c) { return atY(a, c, t); });
    cut([&](P p) { return p.y <= b; }, [&](P a, P c) { return atY(a, c, b); });
    std::vector<POINT> out;
    for (const P& q : poly)
        out.push_back({static_cast<LONG>(std::lround(q.x)), static_cast<LONG>(std::lround(q.y))});
    return out;
}

// Whether a ring reaches well outside `box`, so that cutting it saves work.
bool Outside(const std::vector<POINT>& ring, const RECT& box)
{
    for (const POINT& q : ring)
        if (q.x < box.left || q.x > box.right || q.y < box.top || q.y > box.bottom)
            return true;
    return false;
}

}  // namespace
}  // namespace lc::win

using namespace lc;
using namespace lc::win;

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth,
               int cornerHeight)
{
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != kNoErr)
        return FALSE;
    const int l = std::min(left, right), r = std::max(left, right);
    const int t = std::min(top, bottom), b = std::max(top, bottom);
    const double rx = std::min(std::abs(cornerWidth), r - l) / 2.0;
    const double ry = std::min(std::abs(cornerHeight), b - t) / 2.0;
    if (rx < 0.5 || ry < 0.5)
        return Rectangle(dc, l, t, r, b);
    // Like Rectangle, the figure covers [left, right) x [top, bottom).
    const double x0 = l + rx, x1 = r - 1 - rx, y0 = t + ry, y1 = b - 1 - ry;
    std::vector<POINT> points;
    AppendEllipseArc(dc, x1, y0, rx, ry, 0, kPi / 2, &points);
    AppendEllipseArc(dc, x0, y0, rx, ry, kPi / 2, kPi, &points);
    AppendEllipseArc(dc, x0, y1, rx, ry, kPi, 3 * kPi / 2, &points);
    AppendEllipseArc(dc, x1, y1, rx, ry, 3 * kPi / 2, 2 * kPi, &points);
    return DrawOutline(dc, points, true);
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int startX, int startY, int endX,
         int endY)
{
    return DrawArcFigure(dc, left, top, right, bottom, startX, startY, endX, endY, ArcKind::Open);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int startX, int startY, int endX,
         int endY)
{
    return DrawArcFigure(dc, left, top, right, bottom, startX, startY, endX, endY, ArcKind::Pie);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int startX, int startY, int endX,
           int endY)
{
    return DrawArcFigure(dc, left, top, right, bottom, startX, startY, endX, endY,
                         ArcKind::Chord);
}

BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygonCount)
{
    if (!points || !counts || polygonCount < 1) {
        IgnoreCode(Fail(kErrRefused), "no polygons");
        return FALSE;
    }
    for (int i = 0; i < polygonCount; ++i)
        if (counts[i] < 2) {
            IgnoreCode(Fail(kErrRefused), "a polygon needs two points");
            return FALSE;
        }
    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin == Begin::Refused)
        return FALSE;
    if (begin == Begin::Nothing)
        return TRUE;
    const DcState& s = c.dc->state;
    const bool winding = s.polyFillMode == WINDING;
    // The rings in surface points, cut to the visible box grown past the widest pen, so that
    // the cut edges never show.
    Pen* pen = nullptr;
    const bool penFound = FindObject(s.pen, ObjectKind::Pen, &pen) == kNoErr;
    const int penWidth = penFound ? ToDeviceWidth(s, std::max(pen->width, 1)) : 1;
    // Under a pen the fill is what lies inside the outlines, as Polygon fills.
    const bool outlined = penFound && pen->style != PS_NULL;
    RECT box = c.target.clip.Box();
    const int margin = penWidth + 4;
    box = {box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
    struct Ring {
        std::vector<POINT> surface;
        const POINT* logical = nullptr;  // the caller's points, while the ring is not cut
        int count = 0;
    };
    std::vector<Ring> rings;
    const POINT* p = points;
    for (int i = 0; i < polygonCount; ++i) {
        Ring ring;
        for (int k = 0; k < counts[i]; ++k) {
            const POINT d = ToDevice(s, p[k]);
            ring.surface.push_back({d.x + c.target.originX, d.y + c.target.originY});
        }
        if (Outside(ring.surface, box)) {
            ring.surface = ClipRing(ring.surface, box);
        } else {
            ring.logical = p;
            ring.count = counts[i];
        }
        p += counts[i];
        if (ring.surface.size() >= 2)
            rings.push_back(std::move(ring));
    }
    PatternSource fill;
    if (GetPatternOf(*c.dc, c.target, s.brush, &fill)) {
        // Even-odd parity adds up polygon by polygon: the symmetric difference of the regions.
        PixRegion area;
        for (const Ring& ring : rings) {
            PixRegion one = PolygonRegion(ring.surface.data(), static_cast<int>(ring.surface.size()),
                                          winding, outlined);
            if (winding) {
                area.Unite(one);
            } else {
                PixRegion both = area;
                both.Intersect(one);
                area.Unite(one);
                area.Subtract(both);
            }
        }
        area.Intersect(c.target.clip);
        FillArea(c.target, area, Rop3OfRop2(s.rop2), fill);
    }
    // The outlines, each closed, through Polyline (the pen's own drawing) in logical units: the
    // caller's points, or the cut ring's surface points mapped back.
    for (const Ring& ring : rings) {
        std::vector<POINT> logical;
        if (ring.logical) {
            logical.assign(ring.logical, ring.logical + ring.count);
        } else {
            for (const POINT& q : ring.surface)
                logical.push_back(ToLogical(s, {q.x - c.target.originX, q.y - c.target.originY}));
        }
        logical.push_back(logical.front());
        IgnoreCode(Polyline(dc, logical.data(), static_cast<int>(logical.size())) ? kNoErr
                                                                                  : kErrRefused,
                   "the DC was found above; an outline failing leaves the fill");
    }
    return TRUE;
}

HBRUSH CreateHatchBrush(int style, COLORREF color)
{
    if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) {
        IgnoreCode(Fail(kErrRefused), "no such hatch style");
        return kNullHandle;
    }
    auto brush = std::make_unique<Brush>();
    brush->style = Brush::Style::Pattern;
    brush->monoPattern = false;
    // Pattern pixels are surface pixels, 0x00RRGGBB.
    const std::uint32_t ink = (std::uint32_t{GetRValue(color)} << 16) |
                              (std::uint32_t{GetGValue(color)} << 8) | GetBValue(color);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (style) {
            case HS_HORIZONTAL: on = y == 7; break;
            case HS_VERTICAL: on = x == 7; break;
            case HS_FDIAGONAL: on = x == y; break;
            case HS_BDIAGONAL: on = x + y == 7; break;
            case HS_CROSS: on = x == 7 || y == 7; break;
            default: on = x == y || x + y == 7; break;
            }
            brush->pattern[static_cast<std::size_t>(y * 8 + x)] = on ? ink : 0x00FFFFFFu;
        }
    const HGDIOBJ handle = Gdi().objects.Add(std::move(brush));
    if (handle == kNullHandle)
        IgnoreCode(Fail(kErrNoMemory), "the object table is full");
    return handle;
}
