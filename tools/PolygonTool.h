// The polygon tool: a free-form polygon drawn vertex by vertex in a loop of its own that owns
// the mouse and the keyboard until the polygon is finished. Clicks place vertices (a click on
// the first vertex closes the polygon once there are three), a rubber-band edge follows the
// mouse, Shift holds an edge to 0, 45 or 90 degrees, Backspace or Delete takes the last vertex
// back, Escape or a double click ends it open, Enter (any other key) ends it closed. The
// vertices are kept in device pixels and shown with inverting lines; at the end they become a
// stored polygon (kind 12) with its own point list.
//
//   ShortPoint at{event->x, event->y};
//   TrackPolygon(CurrentPub().windowParts.window, &at);   // at: the last cursor position
//
// Also here: the polygon flag byte (SEGMENT byte 56) and the bounds of a polygon recomputed
// from its points.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "store/Segment.h"

#include <cstdint>
#include <vector>

// The polygon flag byte: own point list, closed, vertex reshaping under way, converted from a
// regular polygon for reshaping, a vertex changed while reshaping.
inline constexpr std::uint8_t kPolyIrregular = 0x01;
inline constexpr std::uint8_t kPolyClosed = 0x02;
inline constexpr std::uint8_t kPolyReshaping = 0x08;
inline constexpr std::uint8_t kPolyConverted = 0x10;
inline constexpr std::uint8_t kPolyReshaped = 0x20;

[[nodiscard]] inline bool PolyFlag(const SEGMENT& s, std::uint8_t bit)
{
    return (s.polygon.outlineSelector & bit) != 0;
}
inline void SetPolyFlag(SEGMENT* s, std::uint8_t bit, bool on)
{
    s->polygon.outlineSelector =
        static_cast<std::uint8_t>(on ? s->polygon.outlineSelector | bit
                                     : s->polygon.outlineSelector & ~bit);
}
// The reshaped mark is kept only on objects that are neither locked nor in-line graphics.
void MarkPolyReshaped(SEGMENT* s);

// A close marker: the 10 x 10 pixel inverted square about a device point.
struct CloseMarker {
    ShortPoint at{};
    bool shown = false;
    [[nodiscard]] bool IsNear(ShortPoint p) const;
    void Show();
    void Hide();
};

// The record a new free-form polygon starts from (the defaults, as the drawing tools take
// them).
void InitPolygonRecord(SEGMENT* out);

// A polygon's bounds from its stored points (untransformed polygons; a transformed one keeps
// its bounds). The store's codes; kErrRefused for another kind or no list.
[[nodiscard]] lc::ErrCode UpdatePolygonGeometry(SEGMENT* polygon);

// How the loop ended.
enum class PolygonEnd { Open, Closed };

// The page points of a finished polygon from its device vertices: snapped, pinned to the
// pasteboard less the handle half-size; a closed one rotated to start at its leftmost vertex
// (the first of equals), its cyclic order kept.
[[nodiscard]] std::vector<ShortPoint> PolygonPagePoints(const std::vector<ShortPoint>& device,
                                                        bool closed);

// Stores the polygon of `device` vertices (3 or more) as a new selected object; `frame`
// makes it an empty frame. kErrRefused for fewer than three vertices; the store's codes, with
// nothing left behind.
[[nodiscard]] lc::ErrCode StoreNewPolygon(const std::vector<ShortPoint>& device, bool closed,
                                          bool frame);

// The tool's loop from device point *at in `window`; *at the last cursor position on return.
// With three or more vertices the polygon is stored; otherwise the inverting lines drawn are
// invalidated away. Answers how it ended and, in *vertices (may be null), the vertices placed.
PolygonEnd TrackPolygon(HWND window, ShortPoint* at, std::vector<ShortPoint>* vertices = nullptr);

// Whether the polygon tool makes frames (the toolbox's frame button); null: never.
void SetPolygonFrameQuery(bool (*query)());
