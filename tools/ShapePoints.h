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
