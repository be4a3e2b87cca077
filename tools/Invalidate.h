// Redraw bookkeeping of page objects: the page area an object, its handles, tabs, frame ports
// and wrap boundary can cover, and the invalidation of that area in the publication window.
// Every change of an object invalidates it before and after the change:
//
//   InvalSegment(seg);
//   ... change seg ...
//   InvalSegment(seg);
//
// Invalidation is batched between two paints: the first six objects invalidate their own
// device areas; from the seventh on the union of all of them is invalidated instead, so that a
// command over hundreds of objects leaves one update region. The page painter resets the batch
// (ResetInvalBatch, store/PageRecords.h). Nothing here erases the background.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"
#include "store/Segment.h"

#include <cstdint>

// Options word bit of the state record: text-wrap boundaries are shown (and can be edited).
inline constexpr std::uint16_t kShowWrapBoundaries = 0x2000;

// The page-unit margins the redraw area allows for, under the current view: half a selection
// handle plus one (hx, hy) and half a text-block tab (8 x 9 pixels) plus one (tx, ty).
struct RedrawMargins {
    std::int16_t hx = 0;
    std::int16_t hy = 0;
    std::int16_t tx = 0;
    std::int16_t ty = 0;
};
[[nodiscard]] RedrawMargins CurrentRedrawMargins();

// How many objects a batch invalidates one by one before it invalidates their union.
inline constexpr std::int16_t kInvalSeparateAreas = 6;

// The page area to repaint for `seg`. strokeAllowance grows a free-form polygon for its
// stroke: by the estimate (GrowForPolygonStroke), or with exactStroke by the bounds of the
// stroked outline as the engine draws it. Growth never passes hx - 32767 (left, top) or
// 32767 - hx (right, bottom). Null arguments: nothing.
void GetSegRedrawBounds(const SEGMENT* seg, ShortRect* out, bool strokeAllowance,
                        bool exactStroke);
// The stroke estimate of a free-form polygon (byte 56 nonzero): every side out by ten times
// its rounded stroke width, at most 1440 units. Other objects: nothing.
void GrowForPolygonStroke(const SEGMENT* polygon, ShortRect* rect);

// Invalidates the device area of `seg` in the current publication's window, batched (above).
void InvalSegment(const SEGMENT* seg);
// InvalidateRect of `window` without erase over the page-independent device rectangle, the
// whole client area for a null rectangle; nothing for window 0.
void InvalWindowRect(HWND window, const ShortRect* deviceRect);
// The page view of the current publication's window (its client area less rulers and scroll
// bars).
void InvalPubView();
// Invalidates the objects of `list` on layer `layerKey`, skipping counterparts. The objects
// of a layer lie together: the walk ends at the first object of another layer after a match.
void InvalLayerSegments(HSTORELIST list, std::int32_t layerKey);
// Invalidates every object of `list` that is not deleted and is masked by `maskKey`.
void InvalMaskedSegments(HSTORELIST list, std::int32_t maskKey);

// Draws (show 1) or erases (show 0) the selection feedback of `seg` in the publication window;
// callers pair the two calls. Nothing while the redraw is deferred, the object is not shown or
// the selection feedback is hidden until the next paint. Within a paint of the window it draws
// into the paint's DC.
// A line shows its end points, a transformed object the handles of its turned outline, an
// object inside a frame the side handles of its frame (style 3), any other the handles of its
// bounds (with the side handles for a frame).
void DrawSegHandles(const SEGMENT* seg, std::int16_t show);

// The drawing procedure that prints a placed graphic or image as the outline of its bounds
// crossed by both diagonals (the print option that leaves images out), into the current
// drawing DC under the current view (the printer's view while printing): a one-pixel black
// outline and diagonals; bounds without width or height as one line from their top-left to
// their bottom-right corner, 20 page units thick in device pixels. Inverted bounds draw nothing.
// `area` is not used. Always 0.
std::uint16_t DrawSegAsCrossedBox(SEGMENT* seg, const ShortRect* area);
