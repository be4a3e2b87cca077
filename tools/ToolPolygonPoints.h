// The points of polygons and the sizes of resized images: a regular polygon or star has no
// vertices of its own; they are generated from its number of sides (SEGMENT byte 64, 3..100)
// and its star inset (byte 65, percent; 0 a plain polygon) on a circle about the origin and
// scaled into its rectangle. A polygon with its own points (byte 56 bit 0) keeps its list.
//
//   // A regular polygon given a new rectangle:
//   if (lc::ErrCode err = RegeneratePolygonPoints(store, &seg, rect, false)) return err;
//   // seg.polygon.pointListId names the regenerated list, its points in page coordinates
#pragma once

#include "foundation/Geometry.h"
#include "foundation/Matrix.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/Segment.h"
#include "tools/ToolTransform.h"

#include <cstdint>
#include <vector>

// The radius of the circle regular polygons are generated on.
inline constexpr std::int32_t kRegularPolygonRadius = 15000;
// Byte 56 bit 0 of a polygon: its point list is its shape.
inline constexpr std::uint8_t kPolygonOwnPoints = 0x01;

[[nodiscard]] constexpr bool HasOwnPoints(const SEGMENT& polygon)
{
    return (polygon.polygon.outlineSelector & kPolygonOwnPoints) != 0;
}

// The generated points of a regular polygon or star (whatever byte 56 says), their bounds
// centred on the origin; *bounds (may be null) the bounds. Nothing is stored: the drag's
// feedback draws from these.
[[nodiscard]] std::vector<ShortPoint> RegularPolygonPoints(const SEGMENT& polygon,
                                                           ShortRect* bounds);

// A regular polygon: a new point list of its generated points, which the record then names
// (a half-built list is deleted and the record names none). A polygon with its own points:
// its list. Either way the points are moved so that their bounds are centred on the origin
// and the bounds (after the move) go to *bounds. kErrRefused for a null argument or another
// kind; the store's codes.
[[nodiscard]] lc::ErrCode MakeRegularPolygonPoints(SEGMENT* polygon, HSTORE store,
                                                   ShortRect* bounds);

// Gives a regular polygon the points of `rect`: its old list (the record's) is deleted, new
// points are generated and scaled into the rectangle (with fitAspect and no transform, the
// rectangle is first brought to the generated aspect), and the record names the new list; the
// width and height units (bytes 48 and 52) take the generated size. A polygon with its own
// points has its list scaled into the rectangle instead. kErrRefused for a null argument or
// another kind; the store's codes.
[[nodiscard]] lc::ErrCode RegeneratePolygonPoints(HSTORE store, SEGMENT* polygon,
                                                  const ShortRect& rect, bool fitAspect);

// Copies the scale record's list into a new point list, each point
// fixed + offset + (p - fixed) x new / old (per axis, rounded; unscaled where the sizes are
// equal or the old one is 0), clamped to -32767..32767; with `matrix` each is then mapped to
// the page and must stay on the pasteboard less the handle half-size. *ok 0 when a point did
// not: the new list is deleted and *id is -1. The new list is left open in *out. The source
// list stays open.
[[nodiscard]] lc::ErrCode ScalePointList(const ScaleRecord* scale, const DMATRIX* matrix,
                                         HSTORELIST* out, std::int16_t* id, bool* ok);

// The printer-resolution fit of an image being resized by `handle`: *newRect brought to whole
// multiples of the printer dot per image pixel (crop width x 1440 / resolution), within the
// pasteboard less the handle half-size. With proportional (Shift) the two counts are made equal.
// *out (may be null) takes the handle's point. 1 when the new rectangle's size differs from
// *oldRect's. Resolutions of 0 count as 300 dpi.
std::int16_t FitRectToPrinterResolution(const ShortRect& oldRect, ShortRect* newRect,
                                        std::int16_t handle, std::int32_t cropWidth,
                                        std::int32_t cropHeight, std::int32_t resolutionX,
                                        std::int32_t resolutionY, bool proportional,
                                        std::int16_t axis, ShortPoint* out);
