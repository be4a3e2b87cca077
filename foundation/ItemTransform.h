// Item transforms: the SEGXFORM record of a rotated, skewed or flipped page item, the page and
// device matrices built from it, their decomposition back into it, and the angle and
// reference-point helpers of the transform tools.
//
// Everything here is record-free maths: it reads only the transform record itself and what
// the caller hands in (the view's page-to-device conversion, the output device's aspect).
// Reading and writing transform records in a publication's transform list, and the mapping
// of a page object's geometry, live with the page-object model (store/SegXformStore.h).
//
//   SEGXFORM x{};                      // rotation 30 degrees of a 100 x 40 item at (500, 800)
//   x.rotation = 30000;
//   x.baseRect = ShortRect(-50, -20, 50, 20);
//   x.refPoint = ShortPoint(500, 800);
//   DMATRIX m;
//   BuildSegDMatrix(x, m);             // base rectangle space -> page space
//
// Angles are thousandths of a degree (360000 a full turn); with y pointing down a positive
// angle turns counter-clockwise on the page.
#pragma once

#include "foundation/Geometry.h"
#include "foundation/Matrix.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// A stored record of 26 bytes (record type 40 of a publication store), little-endian:
//   offset  size  meaning
//   0       4     rotation, thousandths of a degree
//   4       4     skew, thousandths of a degree
//   8       2     flip: nonzero = mirrored vertically (the decomposition sets bit 0)
//   10      8     base rectangle: the item untransformed; centred on the origin whenever it is
//                 written to the transform list
//   18      4     reference point: where the base rectangle's (left, top) corner lands on the
//                 page
//   22      4     record id in the transform list; -2 in a record built from an implicit
//                 transform
// Packed because the rectangle and the id sit off their natural alignment: copy fields out,
// never bind a reference to them.
struct SEGXFORM {
    std::int32_t rotation;
    std::int32_t skew;
    std::int16_t flip;
    ShortRect baseRect;
    ShortPoint refPoint;
    std::int32_t id;
};

#pragma pack(pop)

static_assert(sizeof(SEGXFORM) == 26);
static_assert(offsetof(SEGXFORM, skew) == 4);
static_assert(offsetof(SEGXFORM, flip) == 8);
static_assert(offsetof(SEGXFORM, baseRect) == 10);
static_assert(offsetof(SEGXFORM, refPoint) == 18);
static_assert(offsetof(SEGXFORM, id) == 22);

inline constexpr std::uint8_t kSegXformRecordType = 40;
inline constexpr std::int16_t kXformFlipBit = 0x0001;
// The one transform a turned text block keeps inside its own record.
inline constexpr std::int32_t kImplicitXformRotation = 270000;
// The record id of a transform built from an implicit one.
inline constexpr std::int32_t kImplicitXformId = -2;

// Whether x is rotation 270000, skew 0, flip 0: the form a turned text block keeps implicit.
[[nodiscard]] bool IsImplicitXformForm(const SEGXFORM& x);
// Whether x has no rotation, skew or flip.
[[nodiscard]] bool IsIdentityXform(const SEGXFORM& x);

// The output device's aspect values (horizontal and vertical pixels per unit of length).
// Equal values, the default, mean square pixels and no correction; a value of 0 or below
// counts as equal values.
struct DeviceAspect {
    std::int32_t aspectX = 1;
    std::int32_t aspectY = 1;
};

// ---- Matrices ---------------------------------------------------------------------------

// m followed by, in this order, the flip (scale 1, -1) when flip is nonzero, the skew when
// nonzero and the rotation when nonzero.
void ApplyXformAngles(const SEGXFORM& x, FIXMATRIX& m);
// As ApplyXformAngles; when the device's aspect values differ, the rotation is wrapped in a
// scale by (1, aspectY / aspectX) before it and (1, aspectX / aspectY) after it, so that a
// turned item keeps its shape on a device with non-square pixels.
void ApplyXformAnglesForDevice(const SEGXFORM& x, FIXMATRIX& m, const DeviceAspect& aspect);
// ApplyXformAngles in doubles (angles * 0.001 * pi / 180).
void ApplyXformAnglesD(const SEGXFORM& x, DMATRIX& m);

// Base rectangle space to page space: the angles, then the translation that puts the mapped
// (left, top) of the base rectangle on the reference point. 16.16 and double forms.
void BuildSegMatrix(const SEGXFORM& x, FIXMATRIX& out);
void BuildSegDMatrix(const SEGXFORM& x, DMATRIX& out);
// The angles, then the translation that maps the point `from` onto the point `to`.
void BuildSegDMatrixAt(const SEGXFORM& x, const ShortPoint& from, const ShortPoint& to,
                       DMATRIX& out);
// Base rectangle space in device units to device space: the angles (with the aspect
// correction), then the translation by the device reference point minus the mapped device
// (left, top) of the base rectangle; each point goes to the device through `view`.
void BuildSegDeviceMatrix(const SEGXFORM& x, FIXMATRIX& out, const PageDeviceView& view,
                          const DeviceAspect& aspect);
// The matrix that takes device space back into an item's unturned text space: translation by
// minus the device (left, top) of the base rectangle, horizontal scale hScale / 1000 (1000 =
// 100 %), the flip, minus the skew, minus the rotation, then translation by the device
// reference point.
void BuildSegDeviceTextMatrix(const SEGXFORM& x, FIXMATRIX& out, std::int32_t hScale,
                              const PageDeviceView& view);

// Writes the rotation, skew and flip that m holds into x, and resizes x's base rectangle by
// the scale left over (its left and top stay; its reference point is not touched). The
// rotation and skew come out truncated toward zero in thousandths; 1 and -1 count as 0.
// A base rectangle with zero width or height gets skew 0.
void DecomposeSegMatrix(SEGXFORM& x, const DMATRIX& m);
void DecomposeSegMatrix(SEGXFORM& x, const FIXMATRIX& m);

// ---- Angles and reference points -----------------------------------------------------------

// The angle of the vector (x, y) with y pointing down, in thousandths of a degree: 0 for the
// zero vector, 90000 straight up, -90000 straight down, 180000 to the left; otherwise
// truncated toward zero, in -180000..180000.
[[nodiscard]] std::int32_t GetVectorAngle(std::int32_t x, std::int32_t y);
// GetVectorAngle folded into -90000..90000: a line has no direction.
[[nodiscard]] std::int32_t GetLineAngle(std::int32_t x, std::int32_t y);

// Reference-point codes: 16 * row + 2 * column, rows 0 top, 1 middle, 2 bottom and columns
// 0 left, 1 centre, 2 right.
[[nodiscard]] constexpr std::int16_t RefPointCode(int row, int column)
{
    return static_cast<std::int16_t>(16 * row + 2 * column);
}

// Where the page point (*x, *y) lands in x's base rectangle space, constrained to the line
// through x's base rectangle that the reference point `code` moves along: the diagonals for
// the corners (only with `constrain` nonzero), the vertical centre line for the top and bottom
// middles, the horizontal one for the left and right middles. With `constrain` nonzero, `axis`
// 1 or 2 also keeps a corner's diagonal on the horizontal or vertical reading. The centre (18)
// and codes outside the table answer -1. On success (0) *x and *y hold the point in base
// space; on -1 (unknown code, a value outside -32767..32767, a point that leaves the page
// space) they are unchanged.
[[nodiscard]] std::int16_t GetXformRefPointPos(const SEGXFORM& x, std::int16_t code,
                                               std::int16_t* px, std::int16_t* py,
                                               std::int16_t axis, std::int16_t constrain);

// ---- Base rectangles ---------------------------------------------------------------------

// The centre of rect, cx = (left + right) / 2 and cy = (top + bottom) / 2 truncated toward
// zero, and rect moved by minus it: {10, 20, 30, 60} becomes {-10, -20, 10, 20}.
[[nodiscard]] ShortPoint CenterRectOnOrigin(ShortRect& rect);
// The base rectangle of a text block turned by 270 degrees, from its bounds: turned by 90
// degrees and centred, with w = right - left and h = bottom - top: {-(h/2), -(w/2), h - h/2,
// w - w/2} (divisions truncating toward zero).
[[nodiscard]] ShortRect TurnedBaseRect(const ShortRect& bounds);
