// The rotating tool: a drag turns the selection about the press point (with Ctrl, about the
// centre of the selection's bounds) by the angle of the lever from it to the mouse, shown as
// the turning outlines; the release turns every selected
// object (RotateSelectedSegs) and records the rotation for undo (strings 10255 / 10256). And
// the flip of one object, left-right or top-bottom, about a page point.
//
//   const std::int32_t angle = DragAngle(pivot, mouse, shift, dpiX, dpiY);   // device units
//   if (RotateSelectedSegs(angle, pagePivot) == lc::kNoErr)
//       RecordRotationUndo(toolState, angle, pagePivot);
//
// Angles are thousandths of a degree, counter-clockwise on the screen; stored rotations stay
// within -359999..359999.
#pragma once

#include "foundation/Geometry.h"
#include "foundation/ItemTransform.h"
#include "platform/base/ErrCode.h"
#include "store/LayoutEvent.h"
#include "store/Segment.h"

#include <cstdint>

inline constexpr std::uint16_t kUndoStringRotate = 10255;
inline constexpr std::uint16_t kRedoStringRotate = 10256;
// The cursor of the rotating tool while it drags.
inline constexpr std::int16_t kCursorRotating = 20;

// The lever's angle from `pivot` to `point` (device pixels): 0 within a quarter inch of the
// pivot on both axes (dpi the screen's pixels per inch); with `constrain` one of the eight
// multiples of 45 degrees, else the vector's own angle.
[[nodiscard]] std::int32_t DragAngle(ShortPoint pivot, ShortPoint point, bool constrain,
                                     std::int16_t dpiX, std::int16_t dpiY);

// rotation + angle brought back into -359999..359999.
[[nodiscard]] std::int32_t AddRotation(std::int32_t rotation, std::int32_t angle);

// The geometry of one object turned by `angle` about `pivot` (page units), on copies: a line's
// end points, another object's transform (rotation increased, matrix turned about the pivot)
// with its reference point and bounds. kXformOutOfRange (11) when a point would leave the page
// space or the pasteboard; *record and *xform are then unchanged.
[[nodiscard]] lc::ErrCode RotateSegGeometry(SEGMENT* record, SEGXFORM* xform, std::int32_t angle,
                                            ShortPoint pivot);

// Turns every selected object of the current page that is not locked (nor on a locked layer)
// by `angle` about `pivot`. Every new geometry is worked out first: when one of them does not
// fit, nothing is turned and its code is answered. A store error while writing turns back the
// objects already written and is answered. Then the text wrap and the group bounds follow.
// When no page object is selected, a selected in-line graphic turns alone, `pivot` in its
// host text block's frame (its own transform's frame; the rotating tool turns it about its
// centre), written through its host story (WriteInlineSegGeometry), which is recomposed.
[[nodiscard]] lc::ErrCode RotateSelectedSegs(std::int32_t angle, ShortPoint pivot);

// Turns the one selected object (not a line) by `angle` about its own centre, keeping the
// centre where it is (RotateSegmentAtRefPoint with the centre handle): the rotating tool's
// press with Ctrl on a selection of one. *pivot gets the centre on the page (the undo's
// pivot). kErrRefused when the selection is not one such object; the geometry codes of
// RotateSegmentAtRefPoint (nothing changed); store errors pass up.
[[nodiscard]] lc::ErrCode RotateSelectedSegAtCentre(std::int32_t angle, ShortPoint* pivot);

// The rotation as the one-level undo: hook UndoRotation, string 10255; the previous operation
// is made final first.
void RecordRotationUndo(std::int16_t toolState, std::int32_t angle, ShortPoint pivot);
// Undo (10255: the selection turned back) and redo (10256); nothing when the tool state given
// differs from the one recorded, or for other strings.
void UndoRotation(std::int16_t* toolState);

// The drag of the rotating tool. Held still half a second after the press, the drag shows
// the selection's picture turning instead of its outlines (the outlines when no picture can
// be made). A selected in-line graphic turns about its centre by the lever's angle from
// there, its picture taken from the window as its line shows it.
void TrackRotationDrag(LayoutEvent* event, std::int16_t* state);

// A flip request: left-right, top-bottom.
inline constexpr std::int16_t kFlipLeftRight = 1;
inline constexpr std::int16_t kFlipTopBottom = 2;
// The transform of an object mirrored on the page about a vertical (left-right) or horizontal
// (top-bottom) line: rotation and skew negated, a left-right mirror also turned by 180
// degrees, the flip flag toggled. Mirroring twice gives back the first transform.
[[nodiscard]] SEGXFORM FlippedXform(const SEGXFORM& x, std::int16_t flip);
// Mirrors one object (copies, as RotateSegGeometry) about the page point `centre`: a line's
// end points, another object's transform and bounds. kXformOutOfRange when it would leave the
// page space or the pasteboard (copies unchanged).
[[nodiscard]] lc::ErrCode FlipSegGeometry(SEGMENT* record, SEGXFORM* xform, std::int16_t flip,
                                          ShortPoint centre);
