// The transforms of page objects as the publication keeps them: SEGXFORM records in the
// publication's transform list (record type 40), or, for a text block turned by exactly 270
// degrees, the implicit form inside the SEGMENT itself; and the mapping of an object's
// geometry through its transform.
//
// A SEGMENT's transform reference (bytes 28-31) says where its transform is: -1 or 0 none,
// -2 implicit (base rectangle at bytes 54-61, reference point at 62-65 of a text block),
// anything else the record id of its SEGXFORM in the transform list.
//
//   const SegXformContext ctx = GetCurrentSegXformContext();
//   SEGXFORM x;
//   if (lc::ErrCode err = BuildSegXform(ctx, seg, &x); err != lc::kNoErr) return err;
//   x.rotation = 45000;
//   if (lc::ErrCode err = UpdateSegXform(ctx, seg, &x, 1); err != lc::kNoErr) return err;
//
// Every operation takes the store and the list id of its transform list through a
// SegXformContext (a publication context carries both). The caller owns the SEGMENT (locked
// in its list) and marks its block changed after an operation that changed it.
#pragma once

#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/Segment.h"

#include <cstdint>

// Where a publication keeps its transforms.
struct SegXformContext {
    HSTORE store = 0;
    std::int16_t xformListId = -1;
};

struct PUBCONTEXT;
// The transform list a publication context names.
[[nodiscard]] SegXformContext SegXformContextOf(const PUBCONTEXT& ctx);
// The transform list of the current publication (its store and state record); a store of 0
// while none is current, which every operation refuses.
[[nodiscard]] SegXformContext GetCurrentSegXformContext();

// An object carrying kSegNoFraming: its mapped extent may not pass kMaxMappedExtent.
inline constexpr std::int32_t kMaxMappedExtent = 30240;

// Whether seg has a transform of either kind.
[[nodiscard]] bool SegHasXform(const SEGMENT& seg);

// ---- Reading --------------------------------------------------------------------------------

// The implicit form of a text block: rotation 270000, skew 0, flip 0, its base rectangle and
// reference point, and the id field set from its transform reference (-2).
void BuildImplicitSegXform(SEGXFORM* out, const SEGMENT* seg);
// seg's transform in *out: the implicit form, or the stored record found by id. kErrRefused
// for a null argument or a segment without a transform, the store's code when the list
// cannot be read (kErrStoreNoId for a dangling reference); *out is unchanged on failure.
[[nodiscard]] lc::ErrCode GetSegXform(const SegXformContext& ctx, SEGXFORM* out,
                                      const SEGMENT* seg);
// The transform of any segment: its own when it has one; else zero angles with, for a line,
// the rotation GetLineAngle of its direction and nothing else, and for other kinds the
// bounds as base rectangle and their (left, top) as reference point.
[[nodiscard]] lc::ErrCode BuildSegXform(const SegXformContext& ctx, const SEGMENT* seg,
                                        SEGXFORM* out);

// ---- A transform kept outside the list --------------------------------------------------------

// The reference of an object drawn with a transform that the transform list does not hold (an
// in-line graphic keeps its own in its text run). While a HeldSegXform lives, GetSegXform and
// BuildSegXform answer its transform for a segment with this reference; without one they fail
// as for a dangling reference. Scopes nest: the innermost answers.
inline constexpr std::int32_t kHeldTransform = -3;
class HeldSegXform {
public:
    explicit HeldSegXform(const SEGXFORM& x);
    ~HeldSegXform();
    HeldSegXform(const HeldSegXform&) = delete;
    HeldSegXform& operator=(const HeldSegXform&) = delete;

private:
    SEGXFORM m_xform;
    const SEGXFORM* m_outer;
};

// ---- Writing --------------------------------------------------------------------------------

// Gives seg the transform *x. A text block with the vertical-text flag (byte 2 bit 0x08)
// given exactly the implicit form keeps it in the segment (reference -2, no record).
// Otherwise the base rectangle is centred (CenterSegBaseRect), a record appended to the
// transform list, and its id written to seg's reference and to bytes 22-25 of both the record
// and *x. On failure the reference is -1 and the store's code is answered.
[[nodiscard]] lc::ErrCode CreateSegXformRecord(const SegXformContext& ctx, SEGXFORM* x,
                                               SEGMENT* seg);
// Replaces seg's transform by *x, keeping its kind where it can: reference -1 does nothing;
// an implicit transform stays implicit for the implicit form and becomes a stored record
// otherwise; a stored one is written over (re-centred), except that a vertical text block
// given the implicit form drops its record and becomes implicit.
[[nodiscard]] lc::ErrCode SetSegXform(const SegXformContext& ctx, SEGXFORM* x, SEGMENT* seg);
// What the transform tools call: no transform yet creates one; an identity transform
// removes it (RemoveSegXform with `correctPoints`); anything else replaces it.
[[nodiscard]] lc::ErrCode UpdateSegXform(const SegXformContext& ctx, SEGMENT* seg, SEGXFORM* x,
                                         std::int16_t correctPoints);
// Removes seg's transform: an implicit one by setting the reference to -1; a stored one by
// deleting its record, after moving a polygon's points back by the centre of its bounds when
// `correctPoints` is set. kErrRefused for a null segment or one without a transform.
[[nodiscard]] lc::ErrCode RemoveSegXform(const SegXformContext& ctx, SEGMENT* seg,
                                         std::int16_t correctPoints);
// Makes seg's transform implicit from its bounds: reference -2, base rectangle
// TurnedBaseRect(bounds), reference point (right, top) of the bounds. Null: nothing.
void SetSegImplicitXform(SEGMENT* seg);
// Sets the base rectangle of seg's transform, wherever it is kept; nothing without one.
[[nodiscard]] lc::ErrCode SetSegXformBaseRect(const SegXformContext& ctx, SEGMENT* seg,
                                              const ShortRect& rect);
// Centres *rect on the origin (CenterRectOnOrigin); when it moved and seg is a polygon, every
// point of the polygon's point list moves with it. The store's code of the point list.
[[nodiscard]] lc::ErrCode CenterSegBaseRect(const SegXformContext& ctx, ShortRect* rect,
                                            const SEGMENT* seg);
// Gives `target` (in target's publication) a copy of source's transform; on any failure the
// target's reference is -1.
[[nodiscard]] lc::ErrCode CopySegXform(const SegXformContext& source,
                                       const SegXformContext& target, const SEGMENT* sourceSeg,
                                       SEGMENT* targetSeg);

// ---- Bounds and matrices ------------------------------------------------------------------

// The base rectangle of seg's transform, else its bounds.
[[nodiscard]] lc::ErrCode GetSegBaseBounds(const SegXformContext& ctx, const SEGMENT* seg,
                                           ShortRect* out);
// The base rectangle placed with its (left, top) corner on the reference point; the bounds
// without a transform. kErrRefused (0xFFFF) for a null out.
[[nodiscard]] lc::ErrCode GetSegPlacedBaseBounds(const SegXformContext& ctx, const SEGMENT* seg,
                                                 ShortRect* out);
// A copy of the whole record whose bounds are the base rectangle of its transform.
[[nodiscard]] lc::ErrCode CopySegWithBaseBounds(const SegXformContext& ctx, const SEGMENT* seg,
                                                SEGMENT* out);
// seg's bounds from the base rectangle under BuildSegMatrix(x): 1, or 0 (bounds unchanged)
// when a corner leaves the page space or the result leaves the pasteboard.
[[nodiscard]] std::int16_t SetSegBoundsFromXform(SEGMENT* seg, const SEGXFORM& x,
                                                 const PasteboardLimits& limits);
[[nodiscard]] lc::ErrCode GetSegMatrix(const SegXformContext& ctx, const SEGMENT* seg,
                                       FIXMATRIX* out);
[[nodiscard]] lc::ErrCode GetSegDeviceMatrix(const SegXformContext& ctx, const SEGMENT* seg,
                                             FIXMATRIX* out, const PageDeviceView& view,
                                             const DeviceAspect& aspect);
// The linear part only: scale (sx, sy) followed by the angles of BuildSegXform.
[[nodiscard]] lc::ErrCode BuildSegLinearMatrix(const SegXformContext& ctx, const SEGMENT* seg,
                                               Real sx, Real sy, FIXMATRIX* out);

// ---- Geometry -----------------------------------------------------------------------------

// Maps seg's geometry through m: a line's end points, any other object's base rectangle
// (x->baseRect). With `withStandoff` set, an object other than a text block whose wrap mode
// is 2 also has its standoff rectangle mapped into *standoffQuad. On success (1) a line gets
// its mapped end points, any other object the mapped (left, top) as x's reference point, the
// segment the mapped bounds, and both quads are written (a line's quad holds its end points as
// its first and third points). 0 when a point leaves the page space, the bounds leave the
// pasteboard, or an extent-limited object (kSegNoFraming) grows past 30240; seg, x and
// the quads are then unchanged. Null quads are not written.
[[nodiscard]] std::int16_t TransformSegGeometry(SEGMENT* seg, SEGXFORM* x, const DMATRIX& m,
                                                Quad* quad, Quad* standoffQuad,
                                                std::int16_t withStandoff,
                                                const PasteboardLimits& limits);
[[nodiscard]] std::int16_t TransformSegGeometry(SEGMENT* seg, SEGXFORM* x, const FIXMATRIX& m,
                                                Quad* quad, Quad* standoffQuad,
                                                std::int16_t withStandoff,
                                                const PasteboardLimits& limits);
// The page point (*px, *py) in seg's base rectangle space. No transform: unchanged, 0. A
// point that leaves the page space: unchanged, kErrRefused (0xFFFF). A store error is
// answered unchanged.
[[nodiscard]] lc::ErrCode InverseXformSegPoint(const SegXformContext& ctx, const SEGMENT* seg,
                                               std::int16_t* px, std::int16_t* py);
