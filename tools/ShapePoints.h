// The stored records and point lists the shape tools read and edit (a polygon's points, an object's
// text-wrap boundary), opened only when their records are points: a list of another type or
// record size named by a damaged record is refused, since its records cannot be taken as
// vertices (reading n of them would not fit n points).
//
//   std::vector<ShortPoint> points;
//   if (lc::ErrCode err = ReadStoredPoints(seg.polygon.pointListId, &points)) return err;
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/Segment.h"

#include <cstdint>
#include <functional>
#include <vector>

// Opens point list `id` of the current publication's store (writable 1 for changes) into
// *list. kErrStoreWrongType, nothing left open, for a list whose records are not points; the
// store's codes.
[[nodiscard]] lc::ErrCode OpenStoredPoints(std::int16_t id, std::int16_t writable,
                                           HSTORELIST* list);

// Every point of point list `id`, read-only; *out empty on failure. OpenStoredPoints' codes.
[[nodiscard]] lc::ErrCode ReadStoredPoints(std::int16_t id, std::vector<ShortPoint>* out);

// A copy of the object at `pos` of the current publication's page; false when it is gone.
[[nodiscard]] bool FindShapeRecord(const SEGPOS& pos, SEGMENT* out);

// A device point of the current publication window as the page point a shape edit takes:
// snapped, and kept on the pasteboard less the handle margins.
[[nodiscard]] ShortPoint SnappedPagePoint(ShortPoint device);

// The modal drag of one point from device point `press` in the current publication window:
// `redraw(page)` shows the feedback for a page point and, called again with it, takes it away
// (it is called only while the window's DC is pushed). Answers the last page point when the
// buttons are up; the feedback is gone then.
ShortPoint TrackPagePoint(ShortPoint press, const std::function<void(ShortPoint)>& redraw);
