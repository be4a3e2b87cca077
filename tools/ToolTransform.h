// Transforms by handle: TransformSegment moves one of the nine handles of an object by an
// offset measured in its untransformed frame and produces the new object record and
// transform record, checked against the kind's size limits and the pasteboard. It works on
// caller-owned copies: the publication is written only for the point lists it must copy
// (an irregular wrap boundary and a polygon's vertices), which the record then names; the
// previous lists stay for the undo. Result codes are those of tools/ToolTransformCodes.h.
//
//   SEGMENT rec = stored;
//   SEGXFORM x{};
//   if (lc::ErrCode err = BuildSegXform(GetCurrentSegXformContext(), &rec, &x)) return err;
//   const ShortRect start = x.baseRect;
//   const lc::ErrCode r = TransformSegment(kHandleBottomRight, 200, 100, &rec, &x, &start,
//                                          TransformOptions{});
//   // r == 0: write rec (and x when transformed) back, with PrepareRewrap/RewrapAfterChange
#pragma once

#include "foundation/Geometry.h"
#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/Segment.h"

#include <cstdint>
#include <vector>

// The rescale of a point list that follows a handle: each point goes to
// fixed + (p - fixed) x new / old + offset, per axis. Widths and heights are signed, measured
// from the fixed point toward the moved handle.
struct ScaleRecord {
    HSTORELIST list;
    std::int16_t fixedX;
    std::int16_t fixedY;
    std::int32_t dx;
    std::int32_t dy;
    std::int32_t oldWidth;
    std::int32_t oldHeight;
    std::int32_t newWidth;
    std::int32_t newHeight;
};
static_assert(sizeof(ScaleRecord) == 32);

struct TransformOptions {
    bool crop = false;              // a graphic's handle crops instead of scaling
    std::int16_t axis = 0;          // 1 width or 2 height drives a proportional resize
    bool snap = false;              // reserved for the drags: snapping is the view's
    bool keepProportions = false;
    bool printerFit = false;        // images sized in whole printer dots
    bool recentre = false;
};

// The pasteboard rectangle of the publication state inset by the handle margins of the view.
[[nodiscard]] ShortRect PasteboardLessMargins();

[[nodiscard]] lc::ErrCode TransformSegment(std::int16_t ref, std::int32_t dx, std::int32_t dy,
                                           SEGMENT* record, SEGXFORM* xform,
                                           const ShortRect* startRect,
                                           const TransformOptions& options);

// Scales an object about the handle opposite `ref` (a corner) by newWidth / oldWidth and
// newHeight / oldHeight. A line's handle follows the end that lies on that side.
[[nodiscard]] lc::ErrCode ResizeSegmentByRatio(std::int16_t ref, SEGMENT* record, SEGXFORM* xform,
                                               std::int32_t oldWidth, std::int32_t oldHeight,
                                               std::int32_t newWidth, std::int32_t newHeight);

// Narrows *limit for handle `ref` (0 for the centre handle's first corner) so that the wrap
// boundary of `seg` stays on the pasteboard as the object scales. 0 or a store code.
[[nodiscard]] lc::ErrCode ApplyWrapLimits(std::int16_t ref, const SEGMENT* seg, ShortRect* limit);
// v = a x b / c + d (rounded), clamped to -32767..32767; upper: *limit = min(*limit, v), else
// max. c = 0 changes nothing.
void TightenLimit(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, bool upper,
                  std::int16_t* limit);

// Copies an irregular wrap boundary (points made absolute; for a turned object, mapped into
// its base frame through `inverse`) into a new point list that the record then names, and
// fills the scale record for handle `ref` about `fixed` over `rect`. An object without such
// a list gets a scale record naming none. -1 when a point leaves the page space (the copy is
// deleted), or a store code.
[[nodiscard]] lc::ErrCode CopyWrapPointsForScale(std::int16_t ref, ShortPoint fixed,
                                                 SEGMENT* record, ScaleRecord* out,
                                                 const ShortRect& rect, bool transformed,
                                                 const DMATRIX& inverse);
// The same for a polygon's vertex list (bytes 46-47), copied as stored.
[[nodiscard]] lc::ErrCode CopyPolygonPointsForScale(std::int16_t ref, ShortPoint fixed,
                                                    SEGMENT* record, ScaleRecord* out,
                                                    const ShortRect& rect);
// Scales every point of the scale record's list; with `matrix` each is mapped to the page and
// must stay on the pasteboard less margins (-1 otherwise), else it is clamped there. Wrap
// points are stored relative to the record's (left, top) (`relative`). The list is closed.
[[nodiscard]] lc::ErrCode ApplyPointScale(const SEGMENT* record, ScaleRecord* scale,
                                          const DMATRIX* matrix, bool relative);

// Every point of an open point list, and the points written back over its records (as many as
// there are points; the list must hold that many). The store's codes.
[[nodiscard]] lc::ErrCode ReadPointList(HSTORELIST list, std::vector<ShortPoint>* out);
[[nodiscard]] lc::ErrCode WritePointList(HSTORELIST list, const std::vector<ShortPoint>& points);
// A new point list of the current publication holding `points`, left open in *list (its id in
// *id). On failure nothing is left behind.
[[nodiscard]] lc::ErrCode NewListOf(const std::vector<ShortPoint>& points, std::int16_t* id,
                                    HSTORELIST* list);

// Maps every point of the open point list from rectangle `from` onto `to`: each axis scaled by
// to's extent over from's (rounded; an axis without extent in `from` is only moved), clamped to
// -32767..32767. With `relative` the points are kept relative to the rectangles' (left, top)
// (a wrap boundary), else they are page points (a polygon's vertices). The list is marked
// changed; it stays open.
[[nodiscard]] lc::ErrCode MapPointListBetweenRects(HSTORELIST list, const ShortRect& from,
                                                   const ShortRect& to, bool relative);
// Gives a polygon the base rectangle *rect with its vertices mapped from the old one (the
// object's bounds, or its transform's base rectangle, whose bounds then follow). kErrRefused
// for a null argument or another kind; the store's codes.
[[nodiscard]] lc::ErrCode ResizePolygonBase(SEGMENT* polygon, const ShortRect* rect);

// The aspect constraint of a proportional resize: the rectangle brought to the aspect of A : B
// (corrected by C : D) about the handle, driven by `axis` (0: the side that is too long).
// A correction not above 0 becomes 16.0, for images too. 0, or 0xFFFF when the result would
// leave the pasteboard less margins (the rectangle is unchanged).
[[nodiscard]] std::uint16_t ConstrainRectAspect(std::uint8_t kind, ShortRect* rect,
                                                std::int16_t handle, double a, double b,
                                                double c, double d, std::int16_t axis,
                                                ShortPoint* out);
