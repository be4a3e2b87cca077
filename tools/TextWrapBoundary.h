// The vertices of an object's text-wrap boundary, whatever its form: the standoff rectangle
// around its base rectangle (wrap mode 2: four vertices 0 top-left, 1 top-right,
// 2 bottom-right, 3 bottom-left, in the untransformed frame) or a polygon in a point list
// (SEGMENT bytes 26-27, points relative to the bounds' (left, top)). Its bounds are
// GetWrapBoundaryBounds of tools/TextWrap.h.
//
//   HSTORELIST list = 0;
//   std::int32_t last = 0;
//   if (lc::ErrCode err = OpenWrapBoundaryPoints(&seg, store, true, &list, &last); err) return err;
//   for (std::int32_t i = 0; i <= last; ++i) { ... GetWrapBoundaryPoint / SetWrapBoundaryPoint }
//   lc::IgnoreCode(CloseListHandle(&list), ...);     // a rectangle gives no list
//
// Coordinate sums go through the memory library's coordinate sum (VMCoordSum), which
// saturates at the 16-bit limits. Every write marks the list's block changed.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/Segment.h"

#include <cstdint>

// Steps of GetWrapBoundaryPoint.
inline constexpr std::int16_t kWrapStepBack = 1;
inline constexpr std::int16_t kWrapStepForward = 2;
// Fewer vertices than this make no area.
inline constexpr std::int32_t kMinWrapBoundaryPoints = 3;

// A rectangular boundary: no list and last index 3. A polygon boundary: its list opened
// (writable as asked) and its element count less one. kErrRefused (0xFFFF) for a list id of
// -1 or 0, for a null argument, and for a list that is not a point list or holds fewer than
// three points (it is closed again); a store code from the open.
[[nodiscard]] lc::ErrCode OpenWrapBoundaryPoints(const SEGMENT* seg, HSTORE store, bool writable,
                                                 HSTORELIST* list, std::int32_t* last);

// Vertex *index (lowered to `last` when above it; then stepped: forward from `last` to 0,
// back from 0 to `last`) in page coordinates less (dx, dy). A missing record: the store's
// code.
[[nodiscard]] lc::ErrCode GetWrapBoundaryPoint(HSTORE store, const SEGMENT* seg, HSTORELIST list,
                                               std::int32_t last, std::int16_t dx,
                                               std::int16_t dy, std::int16_t step,
                                               std::int32_t* index, ShortPoint* out);
// Writes vertex `index` at page point *p. A rectangle's vertex sets one standoff only: 0 the
// left from x, 1 the top from y, 2 the right from x, 3 the bottom from y; other indexes
// change nothing. A polygon's point is stored relative to the bounds.
[[nodiscard]] lc::ErrCode SetWrapBoundaryPoint(HSTORE store, SEGMENT* seg, HSTORELIST list,
                                               std::int32_t index, const ShortPoint* p);
// Inserts a vertex at page point (x, y) before `index` (-2 appends) of a polygon's list.
[[nodiscard]] lc::ErrCode InsertWrapBoundaryPoint(const SEGMENT* seg, HSTORELIST list,
                                                  std::int32_t index, std::int16_t x,
                                                  std::int16_t y);
// Turns a rectangular boundary into a polygon: a new point list of its four vertices (through
// the object's transform when it has one), wrap mode 8, bytes 26-27 the new id, the list left
// open in *out. kErrRefused when a vertex leaves the 16-bit page space; on any failure the
// list is deleted and *seg is unchanged.
[[nodiscard]] lc::ErrCode MakeWrapBoundaryPolygon(SEGMENT* seg, HSTORE store, HSTORELIST* out);
// Pulls every vertex that lies beyond the pasteboard limits back inside by the handle
// half-size; a rectangle whose edges crossed gets them exchanged. The first error, or 0.
[[nodiscard]] lc::ErrCode ClampWrapBoundaryToPasteboard(SEGMENT* seg, HSTORE store);
// Fits a polygon boundary to the object's new bounds: its points, kept relative to the bounds'
// (left, top), are scaled from the old bounds (seg's) to `newBounds` so that the boundary keeps
// its place around the object. Nothing for other wrap modes or a boundary without a list;
// kErrRefused for a null argument; the store's codes.
[[nodiscard]] lc::ErrCode FitWrapBoundaryToBounds(const SEGMENT* seg, const ShortRect* newBounds);
