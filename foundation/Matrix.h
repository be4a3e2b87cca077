// The three 2x3 affine matrix forms and the mapping of points, rectangles and quadrilaterals
// through them:
//   FIXMATRIX     16.16, the transforms of page items in page and device space
//   DMATRIX       doubles, where a result must be checked against the 16-bit page space
//   EngineMatrix  20 fraction bits with a kind byte, handed to the graphics engine
// A point maps as x' = a x + c y + tx, y' = b x + d y + ty. Every "m followed by n" applies m
// first, then n, so building a transform step by step reads in the order the steps happen:
//
//   FIXMATRIX m;
//   InitFixMatrix(m);
//   TranslateFixMatrix(-centre.x, -centre.y, m);
//   RotateFixMatrix(DegreesToRadiansFix(angleThousandths, 1000), m);
//   TranslateFixMatrix(centre.x, centre.y, m);
//
// The 16.16 path never detects overflow. Callers that must stay inside the 16-bit page space
// use the checked path (XformPointD and the functions built on it), which clamps to
// -32767..32767 and answers false when it had to.
#pragma once

#include "foundation/FixPoint.h"
#include "foundation/FixedPoint.h"
#include "foundation/Geometry.h"

#include <cstddef>
#include <cstdint>

struct FIXMATRIX {
    Real a;
    Real b;
    Real c;
    Real d;
    Real tx;
    Real ty;
};
static_assert(sizeof(FIXMATRIX) == 24);
static_assert(offsetof(FIXMATRIX, tx) == 16);

struct DMATRIX {
    double a;
    double b;
    double c;
    double d;
    double tx;
    double ty;
};
static_assert(sizeof(DMATRIX) == 48);

// The four corners of a mapped rectangle, in the order (left, top), (left, bottom),
// (right, bottom), (right, top).
struct Quad {
    ShortPoint points[4];
};
static_assert(sizeof(Quad) == 16);

// The area an item may occupy: the pasteboard rectangle of the publication state, which an
// item must stay inside by at least the selection-handle size on each side, so that its
// handles stay on the pasteboard too.
struct PasteboardLimits {
    ShortRect pasteboard;
    std::int16_t handleH;   // horizontal handle size, kept from left and right
    std::int16_t handleV;   // vertical handle size, kept from top and bottom
};

// The front view's page-to-device conversion of one point, given by the publication window.
// A view with no converter maps page points unchanged.
struct PageDeviceView {
    void (*pagePointToDevice)(void* context, const ShortPoint& page, ShortPoint& device);
    void* context;
};

// FIXMATRIX -- products and quotients go through the image library's 16.16 helpers. ---------

void InitFixMatrix(FIXMATRIX& m);
void CopyFixMatrix(const FIXMATRIX& src, FIXMATRIX& dst);
// out = m followed by n; out may be m or n.
void ConcatFixMatrix(const FIXMATRIX& m, const FIXMATRIX& n, FIXMATRIX& out);
void TranslateFixMatrix(Real tx, Real ty, FIXMATRIX& m);
void ScaleFixMatrix(Real sx, Real sy, FIXMATRIX& m);
// With y pointing down, a positive angle (Real radians) turns counter-clockwise on the page.
void RotateFixMatrix(Real angle, FIXMATRIX& m);
// m followed by the skew that moves x by -tan(angle) per unit of y.
void SkewFixMatrix(Real angle, FIXMATRIX& m);
// value / divisor degrees as Real radians; the program's angles are thousandths of a degree,
// so their divisor is 1000. A zero divisor is the caller's to avoid: the degrees then
// saturate to the largest 16.16 value of value's sign (0 for value 0).
[[nodiscard]] Real DegreesToRadiansFix(std::int32_t value, std::int32_t divisor);
// Inverts m in place; a singular m (determinant 0 in 16.16) is left unchanged.
void InvertFixMatrix(FIXMATRIX& m);

void XformFixPoint(FixPoint& p, const FIXMATRIX& m);
// Maps p in place, rounding halves away from zero; the 16-bit result wraps, unclamped.
void XformShortPoint(ShortPoint& p, const FIXMATRIX& m);
// The bounds of the four mapped corners.
void XformRectBounds(const FIXMATRIX& m, const ShortRect& rect, ShortRect& out);
void XformRectToQuad(const ShortRect& rect, Quad& out, const FIXMATRIX& m);
// m in doubles, inverted with InvertDMatrix.
void FixToDMatrixInverse(const FIXMATRIX& m, DMATRIX& out);

// The checked forms of the above: the matrix in doubles, then XformPointD,
// XformRectBoundsCheckedD and XformRectToQuadD. XformRectToDeviceQuad also maps the corners
// of a quad that fitted from page to device points; on false its `out` is not written.
[[nodiscard]] bool XformPointChecked(ShortPoint& p, const FIXMATRIX& m);
[[nodiscard]] bool XformRectBoundsChecked(const FIXMATRIX& m, const ShortRect& rect,
                                          ShortRect& out, const PasteboardLimits& limits);
[[nodiscard]] bool XformRectToQuadChecked(const ShortRect& rect, Quad& out, const FIXMATRIX& m);
[[nodiscard]] bool XformRectToDeviceQuad(const ShortRect& rect, Quad& out, const FIXMATRIX& m,
                                         const PageDeviceView& view);

// DMATRIX -----------------------------------------------------------------------------------

void InitDMatrix(DMATRIX& m);
void CopyDMatrix(const DMATRIX& src, DMATRIX& dst);
// out = m followed by n; out may be m or n.
void ConcatDMatrix(const DMATRIX& m, const DMATRIX& n, DMATRIX& out);
void TranslateDMatrix(double tx, double ty, DMATRIX& m);
void ScaleDMatrix(double sx, double sy, DMATRIX& m);
// Angles in radians. Unrotate and Unskew undo Rotate and Skew by the same angle.
void RotateDMatrix(double angle, DMATRIX& m);
void UnrotateDMatrix(double angle, DMATRIX& m);
void SkewDMatrix(double angle, DMATRIX& m);
void UnskewDMatrix(double angle, DMATRIX& m);
// m followed by a rotation by thousandths of a degree about `centre`.
void RotateDMatrixAbout(std::int32_t angleThousandths, const ShortPoint& centre, DMATRIX& m);
// Inverts m in place; a determinant of exactly 0 leaves m unchanged.
void InvertDMatrix(DMATRIX& m);

// Maps p in place, rounding halves away from zero and clamping each value to -32767..32767;
// p is always written. True when neither value needed clamping. A value that is not a number
// (a matrix holding NaN) counts as clamped and becomes 0.
[[nodiscard]] bool XformPointD(ShortPoint& p, const DMATRIX& m);
// The four corners through XformPointD; false as soon as one is clamped, and `out` is then
// not written.
[[nodiscard]] bool XformRectToQuadD(const ShortRect& rect, Quad& out, const DMATRIX& m);
// The four corners through XformPointD (false as soon as one is clamped, `out` not written);
// then the bounds are written and the answer is FitsPasteboard of them.
[[nodiscard]] bool XformRectBoundsCheckedD(const DMATRIX& m, const ShortRect& rect,
                                           ShortRect& out, const PasteboardLimits& limits);
// The bounds of the four points, written; then FitsPasteboard of them.
[[nodiscard]] bool GetQuadBounds(const Quad& quad, ShortRect& out, const PasteboardLimits& limits);
// The bounds of the four points.
void QuadToBounds(const Quad& quad, ShortRect& out);
// Whether rect keeps at least the handle sizes inside the pasteboard on every side.
[[nodiscard]] bool FitsPasteboard(const ShortRect& rect, const PasteboardLimits& limits);
// Each point from page to device through the view.
void MapQuadToDevice(const Quad& quad, Quad& out, const PageDeviceView& view);

// EngineMatrix ------------------------------------------------------------------------------

// Handed to the graphics engine as 25 packed bytes:
//   offset  size  meaning
//   0       1     kind: 0 not yet determined, 1 general, 2 scale and translation,
//                 3 translation only, 4 identity
//   1       4     a   \   20 fraction bits (1.0 = 0x100000)
//   5       4     b    |
//   9       4     c    |
//   13      4     d   /
//   17      4     tx  \   in the caller's fixed units, passed through unchanged
//   21      4     ty  /
// The fields are unaligned: copy them out, never take their address.
inline constexpr std::uint8_t kEngineKindUnknown = 0;
inline constexpr std::uint8_t kEngineKindGeneral = 1;
inline constexpr std::uint8_t kEngineKindScale = 2;
inline constexpr std::uint8_t kEngineKindTranslate = 3;
inline constexpr std::uint8_t kEngineKindIdentity = 4;

struct [[gnu::packed]] EngineMatrix {
    std::uint8_t kind;
    std::int32_t a;
    std::int32_t b;
    std::int32_t c;
    std::int32_t d;
    std::int32_t tx;
    std::int32_t ty;

    // The kind, determined and stored when it is 0. Values within 6 of 0 or 1.0 count as
    // those: b or c away from 0 gives general; a and d at 1.0 give identity when tx and ty
    // are at 0, else translation; else scale when a and d are both nonzero, else general.
    [[nodiscard]] std::uint8_t Kind();
    // Maps p in place with the work its kind needs.
    void MapPoint(FixPoint& p);
    // Maps r in place: the rectangle spanned by the mapped corners; an empty r stays empty.
    void MapRect(LongRect& r);
};
static_assert(sizeof(EngineMatrix) == 25);
static_assert(offsetof(EngineMatrix, a) == 1 && offsetof(EngineMatrix, d) == 13 &&
              offsetof(EngineMatrix, tx) == 17 && offsetof(EngineMatrix, ty) == 21);

// Kind 4, a = d = 1.0, the rest 0.
void InitEngineMatrixIdentity(EngineMatrix& m);
// Kind 0 with a..d given as Real (moved to 20 fraction bits) and tx, ty as given; the
// four-value form has no translation.
void InitEngineMatrix(EngineMatrix& m, Real a, Real b, Real c, Real d, std::int32_t tx,
                      std::int32_t ty);
void InitEngineMatrix(EngineMatrix& m, Real a, Real b, Real c, Real d);
void InitEngineScaleMatrix(EngineMatrix& m, Real sx, Real sy);
void InitEngineTranslateMatrix(EngineMatrix& m, FixPoint offset);
// Kind 0 with all six stored as given (a..d already with 20 fraction bits).
void InitEngineMatrixRaw(EngineMatrix& m, std::int32_t a, std::int32_t b, std::int32_t c,
                         std::int32_t d, std::int32_t tx, std::int32_t ty);
// The rotation by a Real angle, from the fixed-point cosine and sine.
void InitEngineRotateMatrix(EngineMatrix& m, Real angle);
// out = m followed by n; out may be m or n.
void ConcatEngineMatrix(EngineMatrix& out, const EngineMatrix& m, const EngineMatrix& n);
// The matrix that maps `from` onto `to`, keeping left and bottom edges together. Extents
// below 8192 count as 8192, so small rectangles map at scale 1.0.
void InitEngineRectMapping(EngineMatrix& out, const LongRect& from, const LongRect& to);
