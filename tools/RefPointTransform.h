// Giving one object a rotation, a skew or a mirror about one of its nine reference points
// (the handle codes of tools/ToolTransformCodes.h), as the control palette's angle fields and
// the rotating tool's Ctrl pivot ask; and scaling an object's transform about a new centre,
// as the layout adjustment and a group's recentred members need.
//
//   SEGMENT next = stored;  SEGXFORM nx{};  BuildSegXform(xc, &next, &nx);
//   ShortPoint centre = ...;   // where the object's centre is on the page
//   if (RotateSegmentAtRefPoint(&next, &nx, kHandleCentre, centre, 45000, nx.skew, 0, false) == 0)
//       SetSegmentsTransform(next, nx, false, nx, toolState);
#pragma once

#include "foundation/Geometry.h"
#include "foundation/ItemTransform.h"
#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstdint>

// The point of handle code `ref` on `rect` (corners, side middles, the centre for
// kHandleCentre; halves truncated). False for a code outside the nine.
[[nodiscard]] bool HandlePointOnRect(const ShortRect& rect, std::int16_t ref, ShortPoint* out);

// Gives the copies *record and *xform (BuildSegXform's form) the rotation and skew given and,
// for flip kFlipLeftRight / kFlipTopBottom (tools/RotationDrag.h), the mirror, keeping the
// object's reference point `ref` on the page point refPagePoint. A line turns about
// refPagePoint by the difference to its own angle (a flip replaces the turn) and mirrors there.
// Nothing to do (rotation and skew those of *xform, no flip) answers 0 and changes nothing.
// An untransformed object other than a line gets its base rectangle centred on the origin; a
// polygon then a working copy of its vertices moved with it (the record names the copy), so
// that the stored vertices stay for the undo. An irregular wrap boundary is copied and mapped
// through the change. `preview` makes no list copies (the outline of a drag).
// An in-line graphic (kSegNoFraming) turns about its own centre whatever the reference point.
// -1 for a reference code outside the nine; kXformOutOfRange (11), or kXformTooLarge (13) for
// an in-line graphic, when a point would leave the page space or the pasteboard less margins:
// the copies made here are deleted and *record, *xform are unchanged.
// When the result has no rotation, skew or flip a polygon's vertices go back to page points
// when it is written (WriteSegGeometry with restorePoints).
[[nodiscard]] lc::ErrCode RotateSegmentAtRefPoint(SEGMENT* record, SEGXFORM* xform,
                                                  std::int16_t ref, ShortPoint refPagePoint,
                                                  std::int32_t rotation, std::int32_t skew,
                                                  std::int16_t flip, bool preview);

// Scales the object of *xform by (sx, sy) in page axes and puts its centre (the origin of the
// centred base rectangle) on `centre`: the matrix's translation is taken away, the scale
// applied, the translation to `centre` added and the angles, flip and base size re-derived
// (an uneven scale of a turned object changes its angles);
// the reference point follows the same scale about the old translation; *record's bounds
// become those of the base rectangle under the new transform. -1 when a point or the bounds
// leave the page space (*record and *xform unchanged).
[[nodiscard]] lc::ErrCode ScaleSegXformAbout(SEGMENT* record, SEGXFORM* xform, ShortPoint centre,
                                             double sx, double sy);
