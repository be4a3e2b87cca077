/*
 * Computes new geometry for one object: turned, skewed or mirrored about a reference point, or
 * scaled about a new centre. Both operations work on local copies and assign the caller's record
 * and transform only after the last check, so a failure leaves them as they were. Rotation first
 * finds the page-to-page change, maps the record through it, then derives the exact geometry from
 * the new transform. The object itself is not written back here; RotateSelectedSegAtCentre, for
 * one, passes the results to WriteSegGeometry.
 */
#include "tools/RefPointTransform.h"

#include "tools/Invalidate.h"
#include "tools/RotationDrag.h"
#include "tools/ToolTransform.h"
#include "tools/ToolTransformCodes.h"
#include "tools/TransformUndo.h"

#include "foundation/Matrix.h"
#include "store/Groups.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"

namespace {

// Both -1 and 0 stand for no list, so neither may reach a delete.
bool HasList(std::int16_t id) { return id != -1 && id != 0; }

PasteboardLimits CurrentLimits()
{
    const RedrawMargins m = CurrentRedrawMargins();
    return PasteboardLimits{CurrentPub().settings.pasteboardLimit, m.hx, m.hy};
}

// Deletes a list made during a failed attempt. The comparison protects the stored list, which the
// caller's unchanged record still names.
void DropCopy(std::int16_t made, std::int16_t stored)
{
    if (HasList(made) && made != stored)
        lc::IgnoreCode(DeleteListById(CurrentPub().store, &made), "a copy nothing names");
}

}  // namespace

bool HandlePointOnRect(const ShortRect& rect, std::int16_t ref, ShortPoint* out)
{
    if (!out || !IsHandleCode(ref))
        return false;
    // Half the extent is added to the near edge, so the truncation does not depend on the sign of
    // the coordinates: edges -5 and 0 give -5 + 2 = -3, where halving their sum would give -2.
    const std::int16_t cx = static_cast<std::int16_t>(rect.left + (rect.right - rect.left) / 2);
    const std::int16_t cy = static_cast<std::int16_t>(rect.top + (rect.bottom - rect.top) / 2);
    *out = ShortPoint(HandleMovesLeft(ref)    ? rect.left
                      : HandleMovesRight(ref) ? rect.right
                                              : cx,
                      HandleMovesTop(ref)      ? rect.top
                      : HandleMovesBottom(ref) ? rect.bottom
                                               : cy);
    return true;
}

lc::ErrCode RotateSegmentAtRefPoint(SEGMENT* record, SEGXFORM* xform, std::int16_t ref,
                                    ShortPoint refPagePoint, std::int32_t rotation,
                                    std::int32_t skew, std::int16_t flip, bool preview)
{
    if (!record || !xform)
        return lc::Fail(lc::kErrRefused);
    if (rotation == xform->rotation && skew == xform->skew && flip == 0)
        return lc::kNoErr;
    const bool inlineGraphic = (record->flags & kSegNoFraming) != 0;
    const lc::ErrCode outOfRange = inlineGraphic ? kXformTooLarge : kXformOutOfRange;
    const std::uint8_t kind = GetSegKind(*record);
    const bool line = kind == kSegKindLine;
    // Lines and in-line graphics skip this check because neither path below uses the reference
    // code.
    if (!inlineGraphic && !line && !IsHandleCode(ref))
        return -1;
    SEGMENT s = *record;
    SEGXFORM x = *xform;
    // Remembered before any copying, so that fail can tell a working copy of the vertices from the
    // stored list.
    const std::int16_t storedPoints = record->polygon.pointListId;
    const auto fail = [&](lc::ErrCode err) {
        if (kind == kSegKindPolygon)
            DropCopy(s.polygon.pointListId, storedPoints);
        return err;
    };
    // Lines stay out of this step because they have no base rectangle to centre.
    if (!line && IsIdentityXform(x) && !SegHasXform(s)) {
        // The object turns for the first time: its transform's base rectangle is centred on the
        // origin, a polygon's vertices (a working copy) with it.
        x.refPoint = ShortPoint(x.baseRect.left, x.baseRect.top);
        if (!preview) {
            if (kind == kSegKindPolygon) {
                ScaleRecord copy{};
                if (lc::ErrCode err = CopyPolygonPointsForScale(kHandleBottomRight,
                                                                ShortPoint(0, 0), &s, &copy,
                                                                s.bounds);
                    err != lc::kNoErr)
                    return fail(err);
                if (copy.list != 0)
                    lc::IgnoreCode(CloseListHandle(&copy.list), "the copy is named by the record");
            }
            // The reference point was taken from the corner above, before centring moves the
            // rectangle away from its page position.
            ShortRect base = x.baseRect;
            if (lc::ErrCode err = CenterSegBaseRect(GetCurrentSegXformContext(), &base, &s);
                err != lc::kNoErr)
                return fail(err);
            x.baseRect = base;
        }
    }
    const PasteboardLimits limits = CurrentLimits();
    // The page-to-page change, and for objects other than lines the exact new transform.
    DMATRIX change;
    SEGXFORM next = x;
    DMATRIX placed;
    if (line) {
        // A line has no transform of its own: its end points turn or mirror about the point.
        const ShortPoint centre = inlineGraphic
                                      ? ShortPoint(static_cast<std::int16_t>(
                                                       (s.bounds.left + s.bounds.right) / 2),
                                                   static_cast<std::int16_t>(
                                                       (s.bounds.top + s.bounds.bottom) / 2))
                                      : refPagePoint;
        InitDMatrix(change);
        if (flip != 0) {
            // The point goes to the origin, is mirrored there and goes back: with the centre at h
            // 100, a left-right flip takes h 130 to 30, then -30, then 70.
            TranslateDMatrix(-centre.h, -centre.v, change);
            ScaleDMatrix(flip == kFlipLeftRight ? -1.0 : 1.0, flip == kFlipLeftRight ? 1.0 : -1.0,
                         change);
            TranslateDMatrix(centre.h, centre.v, change);
        } else {
            // A line's end points already contain its present angle, so only the difference is
            // applied: from 30000 to 45000 turns it by 15000.
            RotateDMatrixAbout(rotation - x.rotation, centre, change);
        }
    } else {
        ShortPoint basePoint{}, pagePoint = refPagePoint;
        DMATRIX own;
        BuildSegDMatrix(x, own);
        if (inlineGraphic || ref == kHandleCentre) {
            static_cast<void>(HandlePointOnRect(x.baseRect, kHandleCentre, &basePoint));
            if (inlineGraphic) {
                // The base centre is mapped through the present transform and then used as the
                // fixed point, which is what keeps an in-line graphic's centre in place.
                pagePoint = basePoint;
                if (!XformPointD(pagePoint, own))
                    return fail(outOfRange);
            }
        } else if (!HandlePointOnRect(x.baseRect, ref, &basePoint)) {
            return fail(-1);
        }
        next.skew = skew;
        next.rotation = rotation;
        // The mirror acts on the rotation and skew just requested, so with a flip the resulting
        // angles differ from the arguments.
        if (flip != 0)
            next = FlippedXform(next, flip);
        BuildSegDMatrixAt(next, basePoint, pagePoint, placed);
        // Undoing the old transform takes page points back to base space, and the new one places
        // them again. Their product maps old page positions straight to new ones, as the wrap
        // boundary needs.
        DMATRIX undo = own;
        InvertDMatrix(undo);
        ConcatDMatrix(undo, placed, change);
    }
    // The record through the change (end points, an irregular wrap boundary copied and
    // mapped), then the exact transform's geometry.
    SEGMENT out{};
    SEGXFORM outX{};
    SEGMENT in = s;
    if (preview && in.wrapMode == kWrapModePolygon)
        in.wrapMode = 0;  // the outline needs no boundary copy
    if (ApplyMatrixToSegment(change, in, x, &out, &outX) != lc::kNoErr)
        return fail(outOfRange);
    // Puts back the wrap mode that a preview masked, so the result does not lose its wrap setting.
    out.wrapMode = s.wrapMode;
    const auto failMapped = [&](lc::ErrCode err) {
        // From here on the mapped record may name a new boundary list, which has to go along with
        // the vertex copy.
        DropCopy(out.wrapListId, record->wrapListId);
        return fail(err);
    };
    if (line) {
        // A line returns before the transform step, so its bounds are checked here, and *xform is
        // left alone.
        if (!FitsPasteboard(out.bounds, limits))
            return failMapped(outOfRange);
        *record = out;
        return lc::kNoErr;
    }
    if (TransformSegGeometry(&out, &next, placed, nullptr, nullptr, 0, limits) == 0)
        return failMapped(outOfRange);
    // With no transform left, the base rectangle is the page bounds again and the reference point
    // its top left corner, the same form the first-turn step above starts from.
    if (IsIdentityXform(next)) {
        next.baseRect = out.bounds;
        next.refPoint = ShortPoint(out.bounds.left, out.bounds.top);
    }
    *record = out;
    *xform = next;
    return lc::kNoErr;
}

lc::ErrCode ScaleSegXformAbout(SEGMENT* record, SEGXFORM* xform, ShortPoint centre, double sx,
                               double sy)
{
    if (!record || !xform)
        return lc::Fail(lc::kErrRefused);
    SEGXFORM x = *xform;
    DMATRIX m;
    BuildSegDMatrix(x, m);
    // The old translation is kept because the reference point below is still measured from it.
    const double tx = m.tx, ty = m.ty;
    m.tx = 0.0;
    m.ty = 0.0;
    ScaleDMatrix(sx, sy, m);
    TranslateDMatrix(centre.h, centre.v, m);
    DecomposeSegMatrix(x, m);
    DMATRIX about;
    InitDMatrix(about);
    // Each coordinate becomes (p - t) * s + centre: with t 100, scale 2 and centre 300, a
    // reference point at 80 goes to -20, -40 and then 260.
    TranslateDMatrix(-tx, -ty, about);
    ScaleDMatrix(sx, sy, about);
    TranslateDMatrix(centre.h, centre.v, about);
    ShortPoint ref = xform->refPoint;
    if (!XformPointD(ref, about))
        return -1;
    x.refPoint = ref;
    // The matrix is rebuilt from the re-derived fields, so the bounds agree with the transform
    // handed back and not with the matrix before it was decomposed.
    BuildSegDMatrix(x, m);
    Quad q{};
    // A base rectangle with reversed edges is refused, while one of zero width or height passes
    // this test.
    if (x.baseRect.right < x.baseRect.left || x.baseRect.bottom < x.baseRect.top ||
        !XformRectToQuadD(x.baseRect, q, m))
        return -1;
    ShortRect bounds{};
    QuadToBounds(q, bounds);
    record->bounds = bounds;
    *xform = x;
    return lc::kNoErr;
}
