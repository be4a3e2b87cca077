#include "platform/gengine/EngineRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Pixel (x, y) is inside a polygon when its centre (x + 0.5, y + 0.5) is: each row is
// sampled at its centre, and a span of crossings [a, b) covers the pixels
// ceil(a - 0.5) .. ceil(b - 0.5) - 1. Every loop is bounded by the clip's rectangle, which
// lies within the surface, whatever the coordinates of the polygons.
namespace lc::gengine {
namespace {

using Crossing = ScanCrossing;

// ceil(edge - 0.5) held to [lo, hi]. (Not std::ceil: without SSE4.1 it is a library call,
// and this runs twice for every span.)
std::int32_t PixelAt(double edge, std::int32_t lo, std::int32_t hi)
{
    const double v = edge - 0.5;
    if (!(v > lo))
        return lo;
    if (!(v < hi))
        return hi;
    // Truncation is toward 0: the ceiling itself below 0, the floor from 0 on.
    const auto whole = static_cast<std::int32_t>(v);
    return whole + (static_cast<double>(whole) < v ? 1 : 0);
}

// The first row whose centre lies at or below y (y <= row + 0.5), held to [-2^30, 2^30]: a row
// centre r + 0.5 lies in [a, b) exactly when RowAt(a) <= r < RowAt(b).
std::int32_t RowAt(double y)
{
    constexpr double kFar = 1 << 30;
    const double v = y - 0.5;
    if (!(v > -kFar))
        return -(1 << 30);
    if (!(v < kFar))
        return 1 << 30;
    const auto whole = static_cast<std::int32_t>(v);  // truncation: toward 0
    return whole + (static_cast<double>(whole) < v ? 1 : 0);
}

// Calls emit(y, x0, x1) for the enclosed spans of rows [top, bottom) within [left, right).
template <typename Emit>
void Scan(EdgeList& list, std::int32_t left, std::int32_t top, std::int32_t right,
          std::int32_t bottom, Emit&& emit)
{
    if (list.Edges().empty() || left >= right)
        return;
    const std::int32_t first = std::max(top, PixelAt(list.minY, top, bottom));
    const std::int32_t last = std::min(bottom, PixelAt(list.maxY, top, bottom));
    if (first >= last)
        return;
    // The edges by first row (a counting sort: the rows are few, the edges short), those that
    // begin at or above the first row together first, those below the last row at the end.
    const auto rows = static_cast<std::size_t>(last - first);
    auto bucketOf = [&](const Edge& e) {
        return static_cast<std::size_t>(std::clamp(e.row0, first, last) - first);
    };
    std::vector<std::int32_t>& starts = list.rowStarts;
    starts.assign(rows + 2, 0);
    for (const Edge& e : list.Edges())
        ++starts[bucketOf(e) + 1];
    for (std::size_t r = 1; r < starts.size(); ++r)
        starts[r] += starts[r - 1];
    std::vector<const Edge*>& edges = list.byRow;
    edges.resize(list.Edges().size());
    for (const Edge& e : list.Edges())
        edges[static_cast<std::size_t>(starts[bucketOf(e)]++)] = &e;
    // The edges that reach this row, kept in the order of the last row's crossings (which this
    // row's mostly keep), the edges that begin here after them.
    std::vector<Crossing>& crossings = list.crossings;
    crossings.clear();
    std::size_t next = 0;
    // Edges ending above the first row never come into play.
    while (next < edges.size() && edges[next]->row0 <= first) {
        if (edges[next]->row1 > first)
            crossings.push_back({0, edges[next]});
        ++next;
    }
    for (std::int32_t y = first; y < last; ++y) {
        const double centre = y + 0.5;
        while (next < edges.size() && edges[next]->row0 <= y) {
            crossings.push_back({0, edges[next]});
            ++next;
        }
        // The edges that go on, with this row's x.
        const std::size_t count = crossings.size();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Without a branch: short edges end on any row.
            const Edge* e = crossings[i].edge;
            crossings[kept] = Crossing{e->x0 + (centre - e->y0) * e->slope, e};
            kept += e->row1 > y ? 1 : 0;
        }
        crossings.resize(kept);
        if (kept == 0) {
            if (next >= edges.size())
                break;
            // Nothing until the next edge begins.
            y = std::max(y, std::min(last, edges[next]->row0) - 1);
            continue;
        }
        // Crossings at one x may come in any order: the pixels are the same.
        auto byX = [](const Crossing& a, const Crossing& b) { return a.x < b.x; };
        if (kept > 16) {
            if (!std::is_sorted(crossings.begin(), crossings.end(), byX))
                std::sort(crossings.begin(), crossings.end(), byX);
        } else {
            for (std::size_t i = 1; i < kept; ++i) {
                const Crossing c = crossings[i];
                std::size_t at = i;
                while (at > 0 && crossings[at - 1].x > c.x) {
                    crossings[at] = crossings[at - 1];
                    --at;
                }
                crossings[at] = c;
            }
        }
        std::int32_t winding = 0;
        double start = 0;
        for (std::size_t i = 0; i < kept; ++i) {
            const Crossing& c = crossings[i];
            const std::int32_t before = winding;
            winding += c.edge->dir;
            if (before == 0 && winding != 0) {
                start = c.x;
            } else if (before != 0 && winding == 0) {
                const std::int32_t x0 = PixelAt(start, left, right);
                const std::int32_t x1 = PixelAt(c.x, left, right);
                if (x0 < x1)
                    emit(y, x0, x1);
            }
        }
    }
}

// a ∩ b, both sorted and disjoint, into out.
void IntersectSpans(const std::vector<Span>& a, const std::vector<Span>& b,
                    std::vector<Span>* out)
{
    out->clear();
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const std::int32_t x0 = std::max(a[i].x0, b[j].x0);
        const std::int32_t x1 = std::min(a[i].x1, b[j].x1);
        if (x0 < x1)
            out->push_back({x0, x1});
        if (a[i].x1 < b[j].x1)
            ++i;
        else
            ++j;
    }
}

void PaintSpan(const RasterTarget& target, const RasterSource& source, std::int32_t y,
               std::int32_t x0, std::int32_t x1)
{
    std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.stride;
    if (source.solid) {
        std::fill(row + x0, row + x1, source.pixel);
        return;
    }
    const std::uint32_t* tileRow = source.tile + ((y - target.originY) & 7) * 8;
    for (std::int32_t x = x0; x < x1; ++x)
        row[x] = tileRow[(x - target.originX) & 7];
}

}  // namespace

void EdgeList::AddEdge(double ax, double ay, double bx, double by, std::int32_t dir)
{
    // x - x is 0 exactly for finite x, NaN for infinities and NaN.
    if ((ax - ax) + (ay - ay) + (bx - bx) + (by - by) != 0)
        return;
    // Without branches on the data: the edges of a stroke's dots and dashes turn every way,
    // and many cross no row's centre (a level edge among them).
    const bool up = ay > by;
    const double x0 = up ? bx : ax, y0 = up ? by : ay;
    const double x1 = up ? ax : bx, y1 = up ? ay : by;
    const std::int32_t row0 = RowAt(y0);
    const std::int32_t row1 = RowAt(y1);
    minY = std::min(minY, y0);
    maxY = std::max(maxY, y1);
    if (m_count == m_edges.size())
        m_edges.resize(std::max<std::size_t>(64, 2 * m_edges.size()));
    // Written always, kept only when it crosses a row's centre (then y1 > y0).
    m_edges[m_count] = Edge{x0, y0, (x1 - x0) / (y1 - y0), row0, row1, up ? -dir : dir};
    m_count += row0 < row1 ? 1 : 0;
}

void EdgeList::AddPolygon(const std::vector<DPoint>& points, const cairo_matrix_t& m,
                          bool reversed)
{
    const std::int32_t dir = reversed ? -1 : 1;
    const std::size_t n = points.size();
    if (n < 2)
        return;
    // Room for every edge up front: each is written before it is known to be kept.
    if (m_edges.size() < m_count + n)
        m_edges.resize(std::max({std::size_t{64}, 2 * m_edges.size(), m_count + n}));
    // Each point mapped and given its row once. Most edges of a stroke's small dots and
    // round ends cross no row's centre (both ends in one row): they cost a comparison.
    struct Mapped {
        double x, y;
        std::int32_t row;
        bool finite;
    };
    auto map = [&](const DPoint& p) {
        const double x = m.xx * p.x + m.xy * p.y + m.x0;
        const double y = m.yx * p.x + m.yy * p.y + m.y0;
        // x - x is 0 exactly for finite x, NaN for infinities and NaN.
        const bool finite = (x - x) + (y - y) == 0;
        if (finite) {
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        return Mapped{x, y, RowAt(y), finite};
    };
    Mapped previous = map(points[n - 1]);
    for (std::size_t i = 0; i < n; ++i) {
        const Mapped current = map(points[i]);
        if (previous.row != current.row && previous.finite && current.finite) {
            const bool up = previous.y > current.y;
            const Mapped& a = up ? current : previous;
            const Mapped& b = up ? previous : current;
            m_edges[m_count++] =
                Edge{a.x, a.y, (b.x - a.x) / (b.y - a.y), a.row, b.row, up ? -dir : dir};
        }
        previous = current;
    }
}

void EdgeList::AddDevicePolygon(const std::vector<DPoint>& points, double sx, double sy,
                                double dx, double dy)
{
    const std::size_t n = points.size();
    if (n < 2)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        const DPoint a = points[(i + n - 1) % n], b = points[i];
        AddEdge(sx * a.x + dx, sy * a.y + dy, sx * b.x + dx, sy * b.y + dy, 1);
    }
}

void EdgeList::Clear()
{
    m_count = 0;
    minY = HUGE_VAL;
    maxY = -HUGE_VAL;
}

void RasterClip::ClearRows(std::vector<std::vector<Span>>& rows, std::size_t count)
{
    if (rows.size() < count)
        rows.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        rows[i].clear();
}

void RasterClip::MakeEmpty()
{
    m_left = m_top = m_right = m_bottom = 0;
    m_first = 0;
}

void RasterClip::SetRects(const GRect* rects, std::int32_t count, std::int32_t width,
                          std::int32_t height, const GRect& within)
{
    m_byRow = false;
    MakeEmpty();
    std::vector<GRect>& kept = m_kept;
    kept.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        GRect r = rects[i];
        r.left = std::max({r.left, within.left, 0});
        r.top = std::max({r.top, within.top, 0});
        r.right = std::min({r.right, within.right, width});
        r.bottom = std::min({r.bottom, within.bottom, height});
        if (r.left < r.right && r.top < r.bottom)
            kept.push_back(r);
    }
    if (kept.empty())
        return;
    m_left = kept[0].left;
    m_top = kept[0].top;
    m_right = kept[0].right;
    m_bottom = kept[0].bottom;
    for (const GRect& r : kept) {
        m_left = std::min(m_left, r.left);
        m_top = std::min(m_top, r.top);
        m_right = std::max(m_right, r.right);
        m_bottom = std::max(m_bottom, r.bottom);
    }
    if (kept.size() == 1)
        return;
    m_byRow = true;
    ClearRows(m_rows, static_cast<std::size_t>(m_bottom - m_top));
    for (std::int32_t y = m_top; y < m_bottom; ++y) {
        std::vector<Span>& row = MutableRow(y);
        for (const GRect& r : kept)
            if (y >= r.top && y < r.bottom)
                row.push_back({r.left, r.right});
        std::sort(row.begin(), row.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
        std::size_t out = 0;
        for (const Span& s : row) {
            if (out > 0 && s.x0 <= row[out - 1].x1)
                row[out - 1].x1 = std::max(row[out - 1].x1, s.x1);
            else
                row[out++] = s;
        }
        row.resize(out);
    }
}

void RasterClip::IntersectRect(double l, double t, double r, double b)
{
    const std::int32_t left = PixelAt(l, m_left, m_right);
    const std::int32_t right = PixelAt(r, m_left, m_right);
    const std::int32_t top = PixelAt(t, m_top, m_bottom);
    const std::int32_t bottom = PixelAt(b, m_top, m_bottom);
    if (m_byRow) {
        for (std::int32_t y = std::max(top, m_top); y < std::min(bottom, m_bottom); ++y) {
            std::vector<Span>& row = MutableRow(y);
            std::size_t out = 0;
            for (const Span& s : row) {
                const Span cut{std::max(s.x0, left), std::min(s.x1, right)};
                if (cut.x0 < cut.x1)
                    row[out++] = cut;
            }
            row.resize(out);
        }
        if (top > m_top)
            m_first += static_cast<std::size_t>(top - m_top);
    }
    m_left = std::max(m_left, left);
    m_right = std::min(m_right, right);
    m_top = std::max(m_top, top);
    m_bottom = std::min(m_bottom, bottom);
    if (Empty())
        MakeEmpty();
}

void RasterClip::ToRows()
{
    if (m_byRow)
        return;
    m_first = 0;
    ClearRows(m_rows, static_cast<std::size_t>(m_bottom - m_top));
    for (std::int32_t y = m_top; y < m_bottom; ++y)
        MutableRow(y).push_back(Span{m_left, m_right});
    m_byRow = true;
}

void RasterClip::IntersectPolygons(EdgeList& polygons)
{
    if (Empty())
        return;
    const auto count = static_cast<std::size_t>(m_bottom - m_top);
    ClearRows(m_inside, count);
    std::vector<std::vector<Span>>& inside = m_inside;
    Scan(polygons, m_left, m_top, m_right, m_bottom, [&](std::int32_t y, std::int32_t x0,
                                                         std::int32_t x1) {
        inside[static_cast<std::size_t>(y - m_top)].push_back({x0, x1});
    });
    ToRows();
    std::vector<Span>& cut = m_cut;
    std::int32_t top = m_bottom, bottom = m_top, left = m_right, right = m_left;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t y = m_top + static_cast<std::int32_t>(i);
        std::vector<Span>& row = MutableRow(y);
        IntersectSpans(row, inside[i], &cut);
        row.swap(cut);
        if (!row.empty()) {
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
            left = std::min(left, row.front().x0);
            right = std::max(right, row.back().x1);
        }
    }
    if (top >= bottom) {
        MakeEmpty();
        return;
    }
    m_first += static_cast<std::size_t>(top - m_top);
    m_left = left;
    m_right = right;
    m_top = top;
    m_bottom = bottom;
}

void PaintEdges(const RasterTarget& target, const RasterClip& clip, EdgeList& polygons,
                const RasterSource& source, GRect* drawn)
{
    if (clip.Empty() || polygons.Empty())
        return;
    std::int32_t top = std::numeric_limits<std::int32_t>::max(), bottom = 0;
    std::int32_t left = std::numeric_limits<std::int32_t>::max(), right = 0;
    auto note = [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
        PaintSpan(target, source, y, x0, x1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
        left = std::min(left, x0);
        right = std::max(right, x1);
    };
    if (!clip.m_byRow) {
        Scan(polygons, clip.m_left, clip.m_top, clip.m_right, clip.m_bottom, note);
    } else {
        Scan(polygons, clip.m_left, clip.m_top, clip.m_right, clip.m_bottom,
             [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
                 for (const Span& s : clip.Row(y)) {
                     if (s.x0 >= x1)
                         break;
                     const std::int32_t a = std::max(s.x0, x0), b = std::min(s.x1, x1);
                     if (a < b)
                         note(y, a, b);
                 }
             });
    }
    if (top >= bottom)
        return;
    if (drawn->right <= drawn->left || drawn->bottom <= drawn->top) {
        *drawn = GRect{left, top, right, bottom};
    } else {
        drawn->left = std::min(drawn->left, left);
        drawn->top = std::min(drawn->top, top);
        drawn->right = std::max(drawn->right, right);
        drawn->bottom = std::max(drawn->bottom, bottom);
    }
}

}  // namespace lc::gengine
