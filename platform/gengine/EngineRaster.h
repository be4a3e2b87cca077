// Used only inside platform/gengine: the aliased scan converter that fills the port's shapes
// and strokes straight into the pixels of the bound DC, through the drawing's clip.
//
// A drawing turns its fill and each stroke pass into polygons in surface pixels (EdgeList),
// builds the clip of the drawing once (RasterClip: the DC's rectangles, the port's clip
// rectangle and its shape clips, as spans per row) and paints the pixels whose centres the
// polygons enclose under the non-zero rule (PaintEdges). It is cairo's aliased rule, without
// cairo's cost per call, which dominates a page of many small shapes.
#pragma once

#include "platform/gengine/EngineObjects.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace lc::gengine {

struct Edge {
    double x0, y0;  // the upper end (y0 < y1)
    double slope;   // dx / dy
    // The rows whose centres the edge crosses: [row0, row1), never empty.
    std::int32_t row0, row1;
    std::int32_t dir;
};

struct ScanCrossing {
    double x;
    const Edge* edge;
};

// Polygons in surface pixels, as edges. Clear keeps the memory, so one list serves every
// drawing of a port without allocating.
class EdgeList {
public:
    // Adds the closed polygon, each point mapped by m (user to surface), turned the other way
    // with `reversed`. Edges that cross no row's centre are left out: they enclose no pixel.
    // Throws bad_alloc.
    void AddPolygon(const std::vector<DPoint>& points, const cairo_matrix_t& m,
                    bool reversed = false);
    // Adds a polygon in device units, each point p placed at (sx * p.x + dx, sy * p.y + dy).
    void AddDevicePolygon(const std::vector<DPoint>& points, double sx, double sy, double dx,
                          double dy);
    [[nodiscard]] bool Empty() const { return m_count == 0; }
    void Clear();

    [[nodiscard]] std::span<const Edge> Edges() const { return {m_edges.data(), m_count}; }
    // The rows the edges (and the level edges left out) span.
    double minY = HUGE_VAL, maxY = -HUGE_VAL;
    // Working space of the scan.
    std::vector<ScanCrossing> crossings;
    std::vector<const Edge*> byRow;     // the edges in the order of their first rows
    std::vector<std::int32_t> rowStarts;

private:
    void AddEdge(double ax, double ay, double bx, double by, std::int32_t dir);
    std::vector<Edge> m_edges;   // the first m_count are the edges, the rest room
    std::size_t m_count = 0;
};

struct Span {
    std::int32_t x0;  // first pixel
    std::int32_t x1;  // past the last
};

// Where one drawing may paint, surface pixels: a rectangle, or spans per row within it.
class RasterClip {
public:
    // The union of the rectangles (left/top inside, right/bottom outside), within `within`
    // and the surface. Throws bad_alloc.
    void SetRects(const GRect* rects, std::int32_t count, std::int32_t width,
                  std::int32_t height, const GRect& within);
    // Keeps only the pixels whose centres lie inside [l, r) x [t, b).
    void IntersectRect(double l, double t, double r, double b);
    // Keeps only the pixels the polygons enclose (non-zero). Throws bad_alloc.
    void IntersectPolygons(EdgeList& polygons);
    [[nodiscard]] bool Empty() const { return m_left >= m_right || m_top >= m_bottom; }
    // The spans of row y (m_top <= y < m_bottom) when the clip is kept by row.
    [[nodiscard]] const std::vector<Span>& Row(std::int32_t y) const
    {
        return m_rows[m_first + static_cast<std::size_t>(y - m_top)];
    }

    std::int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    bool m_byRow = false;  // else the rectangle itself

private:
    void ToRows();
    // Makes rows[0 .. count) empty, the room of earlier drawings kept.
    void ClearRows(std::vector<std::vector<Span>>& rows, std::size_t count);
    void MakeEmpty();
    std::vector<Span>& MutableRow(std::int32_t y)
    {
        return m_rows[m_first + static_cast<std::size_t>(y - m_top)];
    }
    // Rows m_top .. m_bottom - 1 are m_rows[m_first ...]; the rest is room. One clip serves
    // every drawing of a port, so its rows keep their memory from one to the next.
    std::vector<std::vector<Span>> m_rows;
    std::size_t m_first = 0;
    std::vector<std::vector<Span>> m_inside;
    std::vector<Span> m_cut;
    std::vector<GRect> m_kept;
};

// The pixels of a cairo image surface (RGB24 or ARGB32), flushed for direct access.
struct RasterTarget {
    std::uint32_t* pixels = nullptr;
    std::int32_t stride = 0;  // in pixels
    std::int32_t originX = 0;
    std::int32_t originY = 0;
};

// What the pixels become: one value, or an 8 x 8 tile repeated from device (0, 0) (the
// paint's own, row by row).
struct RasterSource {
    bool solid = true;
    std::uint32_t pixel = 0;
    const std::uint32_t* tile = nullptr;
};

// Paints the pixels the polygons enclose (non-zero) inside the clip; grows *drawn (surface
// pixels, empty when right <= left) by what was painted. Throws bad_alloc.
void PaintEdges(const RasterTarget& target, const RasterClip& clip, EdgeList& polygons,
                const RasterSource& source, GRect* drawn);

}  // namespace lc::gengine
