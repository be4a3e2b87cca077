// Point lists (store record type 17): the outlines of polygons, of objects' own text-wrap
// boundaries and of non-rectangular text frames, with the list operations every kind of
// object-owned list uses, outline bounds and transformation, and the scan-line test that
// gives the inside spans of an outline on one row.
//
// A point list holds an outline's vertices in order; the outline is closed (the last vertex
// joins the first). Polygon points (SEGMENT bytes 46-47 of kind 12) and frame shapes (bytes
// 44-45 of kind 1) are absolute page coordinates; the points of a text-wrap boundary (bytes
// 26-27) are relative to the object's left and top. List ids are 16 bits; -1 and 0 mean no list.
//
//   std::int16_t spans[32];
//   std::int16_t count = 0;
//   if (lc::ErrCode err = ScanLineCrossings(points, points, row, 1, &count, spans); err != 0)
//       return err;
//   for (int i = 0; i < count; ++i) ... spans[2 * i] .. spans[2 * i + 1] is inside ...
#pragma once

#include "foundation/Geometry.h"
#include "foundation/Matrix.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/Segment.h"

#include <cstddef>
#include <cstdint>

// One point record, 4 bytes, little-endian; a ShortPoint is stored as it stands:
//   offset  size  meaning
//   0       2     x
//   2       2     y
inline constexpr std::uint8_t kPointRecordType = 17;
inline constexpr std::size_t kPointRecordSize = 4;
static_assert(sizeof(ShortPoint) == kPointRecordSize);
static_assert(offsetof(ShortPoint, h) == 0 && offsetof(ShortPoint, v) == 2);

// The most crossings one row keeps, and the most spans it yields.
inline constexpr int kMaxRowCrossings = 32;
inline constexpr int kMaxRowSpans = kMaxRowCrossings / 2;

// ---- Lists ---------------------------------------------------------------------------------

// Sets *id to -1 and *list to 0, makes a new point list in `store` and opens it (writable
// 1 allows changes). When the open fails the new list is deleted again, *id is -1 and the
// open's code is answered. kErrRefused for a null id or list pointer.
[[nodiscard]] lc::ErrCode NewPointList(HSTORE store, std::int16_t writable, std::int16_t* id,
                                       HSTORELIST* list);

// Deletes the list *id names (a list of any record type) and sets *id to -1. Ids -1 and 0
// name no list: nothing happens and the id stays. On a failure the id stays as it was.
// kErrRefused for a null id pointer.
[[nodiscard]] lc::ErrCode DeleteListById(HSTORE store, std::int16_t* id);

// Closes *list and sets it to 0, also when the close fails (a stale handle). A null handle
// is left alone (0). kErrRefused for a null pointer.
[[nodiscard]] lc::ErrCode CloseListHandle(HSTORELIST* list);

// Deletes element `index` of the open list; the store's code.
[[nodiscard]] lc::ErrCode DeleteListElement(HSTORELIST list, std::int32_t index);

// ---- Bounds and transformation -------------------------------------------------------------

// The bounds {min x, min y, max x, max y} of the points of an outline. With openIt the list
// `listId` of the current publication's store (CurrentPub().store) is opened read-only for
// the call and closed again (`list` is ignored); else the open `list` is read (`listId` is
// ignored). With
// `relative` every point is first offset by seg's left and top, in 16-bit arithmetic.
// An empty list answers kErrRefused (0xFFFF) and *out is not touched; so do a null out, a
// null seg with relative, and openIt with no current publication or a list id of -1 or 0.
// A list that is not a point list: kErrStoreWrongType. Store errors pass up, *out untouched.
[[nodiscard]] lc::ErrCode GetPointListBounds(const SEGMENT* seg, std::int16_t listId,
                                             bool openIt, HSTORELIST list, ShortRect* out,
                                             bool relative);

// Maps an object's outline in place: the text-wrap boundary (wrap true, SEGMENT bytes 26-27)
// or a polygon's points (wrap false, bytes 46-47 of kind 12), opened writable in `store` (the
// publication context's store). Every point is offset by *origin (16-bit arithmetic), mapped
// through *matrix (XformPointD: rounded, clamped to -32767..32767) and, for a wrap boundary,
// made relative again by subtracting seg's left and top. Each changed block is marked
// modified; the list is closed. An object without that list (id -1 or 0) changes nothing and
// answers 0. kErrRefused for a null argument and for wrap false on an object that is not a
// polygon; kErrStoreWrongType when the list is not a point list. Store errors pass up; points
// of the blocks before the failure stay mapped.
[[nodiscard]] lc::ErrCode TransformPointList(HSTORE store, const SEGMENT* seg,
                                             const DMATRIX* matrix, const ShortPoint* origin,
                                             bool wrap);

// ---- Scan lines ----------------------------------------------------------------------------

// The inside spans of the outline in `pointList` on row y: the crossings of its edges with
// the row, in ascending order (the 32 smallest of those met, in the order met), taken in
// pairs; a pair at least minWidth wide is a span. spans receives up to 16 pairs {left x,
// right x} (it must hold 32 values) and *count the number of spans. A vertex where the
// outline passes through the row counts once, one where it only touches the row twice (a
// span of width 0, which minWidth 1 drops); horizontal edges add nothing. With no points
// nothing is written. Answers FSIterStatus(statusList) after the walk (statusList may be
// pointList); a walk of pointList that fails answers its code with nothing written, and so do
// kErrRefused for null outputs and kErrStoreWrongType for a list that is not a point list.
[[nodiscard]] lc::ErrCode ScanLineCrossings(HSTORELIST statusList, HSTORELIST pointList,
                                            std::int16_t y, std::int16_t minWidth,
                                            std::int16_t* count, std::int16_t* spans);

// *inside = 1 when pt lies within a span of row pt.y, edges included; else 0, and then, with
// a nearestX, the inside x nearest to pt on that row: a span's left edge plus a quarter of the
// view's half-scale word (half of it; the view table of store/Services.h), or its right edge
// minus that, whichever edge is strictly nearest (the first of equals; edges 32767 or more away
// are not taken). *nearestX is left as it is when the row has no span or pt is inside. Answers
// as ScanLineCrossings; kErrRefused for a null pt or inside, and kErrServiceMissing, nothing
// written, for a nearestX while the view table is not registered.
[[nodiscard]] lc::ErrCode PointInPolygon(HSTORELIST statusList, HSTORELIST pointList,
                                         const ShortPoint* pt, int* inside,
                                         std::int16_t* nearestX);

// Rounds half away from zero: value + 0.5 for positive values, value - 0.5 for zero and
// negative ones, then truncation. Values beyond the int32 range give its nearest end; a
// value that is not a number gives 0.
std::int32_t RoundDouble(double value);
