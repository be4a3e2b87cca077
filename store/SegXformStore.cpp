// Transforms of page objects in the publication's transform list. A record is only ever
// written with its base rectangle centred on the origin, so that turning an object about its
// centre is a pure rotation of its stored rectangle; the reference point pins the rectangle's
// (left, top) corner to the page, which is why re-centring never moves the object.
#include "store/SegXformStore.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"

#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/ErrCode.h"
#include "platform/image/ImageLib.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Only a segment that passes this test can go from no transform or a stored record to the implicit
// form. CreateSegXformRecord and SetSegXform both pair it with IsImplicitXformForm, so an ordinary
// text block turned by the same angle still gets a record.
bool IsVerticalTextBlock(const SEGMENT& seg)
{
    return GetSegKind(seg) == kSegKindText && (seg.flags2 & kSeg2VerticalText) != 0;
}

// Both 0 and -1 mean no transform. The negative references -2 and -3 do count as transforms, so a
// plain sign test would not do here.
bool HasNoXform(std::int32_t ref)
{
    return ref == 0 || ref == kNoTransform;
}

// FSIndexOfId answers a negative index both for an id that is absent and for a list that could not
// be read. The list's own status separates the two: an error there wins, and `fallback` is
// answered only when the status is clean.
lc::ErrCode CodeOf(HSTORELIST list, lc::ErrCode fallback)
{
    const lc::ErrCode status = FSIterStatus(list);
    return lc::Fail(status != lc::kNoErr ? status : fallback);
}

// Locks the record `id` of the open transform list in *element.
lc::ErrCode LockXformRecord(HSTORELIST list, std::int32_t id, std::uint8_t** element)
{
    const std::int32_t index = FSIndexOfId(list, id);
    if (index < 0)
        return CodeOf(list, kErrStoreNoId);
    return FSReadElement(list, index, element, nullptr);
}

// The block marked is the list's current one, so call this straight after the read or insert that
// produced the element, before another element of the list is touched.
lc::ErrCode MarkElementChanged(HSTORELIST list)
{
    FSSetListChanged(list);
    return FSMarkModified(FSGetListCurrentBlock(list));
}

// Moves every point of a polygon's point list by (dh, dv).
lc::ErrCode MovePolygonPoints(const SegXformContext& ctx, const SEGMENT& seg, std::int32_t dh,
                              std::int32_t dv)
{
    // A polygon whose point list id is -1 has nothing to move, which counts as success.
    const std::int16_t listId = seg.polygon.pointListId;
    if (listId == -1)
        return lc::kNoErr;
    HSTORELIST list = 0;
    // The third argument is 1 wherever the list is about to be changed; GetSegXform, which only
    // reads, passes 0.
    if (lc::ErrCode err = FSOpenList(ctx.store, listId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const std::uint32_t count = FSGetListElementCount(list);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(list, static_cast<std::int32_t>(i), &element, nullptr);
            err != lc::kNoErr)
            return err;
        ShortPoint p;
        std::memcpy(&p, element, sizeof p);
        p.h = static_cast<std::int16_t>(p.h + dh);
        p.v = static_cast<std::int16_t>(p.v + dv);
        std::memcpy(element, &p, sizeof p);
        // Marked inside the loop, because the current block follows the element just read and a
        // long list need not lie in one block.
        if (lc::ErrCode err = MarkElementChanged(list); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// Stores the only two parts of an implicit transform that vary. The angles and flip are fixed by
// the form and are put back by BuildImplicitSegXform; setting the reference to -2 is left to the
// caller.
void SetImplicitFields(SEGMENT* seg, const SEGXFORM& x)
{
    seg->text.implicitRect = x.baseRect;
    seg->text.implicitPoint = x.refPoint;
}

}   // namespace

SegXformContext SegXformContextOf(const PUBCONTEXT& ctx)
{
    return SegXformContext{ctx.store, ctx.transformListId};
}

// The store and list id are copied at the time of the call, so a context taken earlier keeps
// naming the same publication after another becomes current.
SegXformContext GetCurrentSegXformContext()
{
    const DocumentState& g = CurrentPub();
    return SegXformContext{g.store, g.settings.transformListId};
}

bool SegHasXform(const SEGMENT& seg)
{
    return !HasNoXform(seg.transformRef);
}

// Does not check that the reference is -2; the caller does. On any other segment the text fields
// read here would not hold a transform.
void BuildImplicitSegXform(SEGXFORM* out, const SEGMENT* seg)
{
    if (!out || !seg)
        return;
    out->rotation = kImplicitXformRotation;
    out->skew = 0;
    out->flip = 0;
    out->baseRect = seg->text.implicitRect;
    out->refPoint = seg->text.implicitPoint;
    out->id = seg->transformRef;
}

namespace {
// Innermost live HeldSegXform, or null when there is none. The guards form a chain through
// m_outer, so they must end in the reverse order of their creation.
const SEGXFORM* g_heldXform = nullptr;
}  // namespace

// Keeps its own copy of x, so the caller's may change or go away meanwhile. m_outer has to take
// the old pointer before the body replaces it.
HeldSegXform::HeldSegXform(const SEGXFORM& x) : m_xform(x), m_outer(g_heldXform)
{
    // Points into this very object, which is why the guard cannot be copied.
    g_heldXform = &m_xform;
}

HeldSegXform::~HeldSegXform() { g_heldXform = m_outer; }

lc::ErrCode GetSegXform(const SegXformContext& ctx, SEGXFORM* out, const SEGMENT* seg)
{
    if (!out || !seg || !SegHasXform(*seg))
        return lc::Fail(lc::kErrRefused);
    const std::int32_t ref = seg->transformRef;
    if (ref == kImplicitTransform) {
        BuildImplicitSegXform(out, seg);
        return lc::kNoErr;
    }
    // Answered before any list is opened: -3 is not a record id, and looking it up would be
    // pointless.
    if (ref == kHeldTransform) {
        if (!g_heldXform)
            return lc::Fail(kErrStoreNoId);
        *out = *g_heldXform;
        return lc::kNoErr;
    }
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(ctx.store, ctx.xformListId, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = LockXformRecord(list, ref, &element); err != lc::kNoErr)
        return err;
    // The element belongs to the open list, so it is copied out before `closer` closes the list.
    // This is also the first write to *out on this path, which keeps it unchanged on every earlier
    // failure.
    std::memcpy(out, element, sizeof(SEGXFORM));
    return lc::kNoErr;
}

lc::ErrCode BuildSegXform(const SegXformContext& ctx, const SEGMENT* seg, SEGXFORM* out)
{
    if (!seg || !out)
        return lc::Fail(lc::kErrRefused);
    if (SegHasXform(*seg))
        return GetSegXform(ctx, out, seg);
    // Clears the id as well, so a result with id 0 belongs to no record.
    std::memset(out, 0, sizeof *out);
    // A line keeps a zero base rectangle and reference point, as its position lives in its end
    // points.
    if (GetSegKind(*seg) == kSegKindLine) {
        const ShortPoint a = seg->line.start;
        const ShortPoint b = seg->line.end;
        out->rotation = GetLineAngle(b.h - a.h, b.v - a.v);
        return lc::kNoErr;
    }
    const ShortRect bounds = seg->bounds;
    out->baseRect = bounds;
    out->refPoint = ShortPoint(bounds.left, bounds.top);
    return lc::kNoErr;
}

// Works on the caller's rectangle only and writes no transform. Example: (100, 200)-(300, 260) has
// its centre at (200, 230), becomes (-100, -30)-(100, 30), and a polygon's points move by (-200,
// -230). A rectangle already centred gives (0, 0), so repeating the call does not shift the points
// again. A null seg is allowed and just skips the points.
lc::ErrCode CenterSegBaseRect(const SegXformContext& ctx, ShortRect* rect, const SEGMENT* seg)
{
    if (!rect)
        return lc::Fail(lc::kErrRefused);
    const ShortPoint centre = CenterRectOnOrigin(*rect);
    if ((centre.h != 0 || centre.v != 0) && seg && GetSegKind(*seg) == kSegKindPolygon)
        return MovePolygonPoints(ctx, *seg, -centre.h, -centre.v);
    return lc::kNoErr;
}

lc::ErrCode CreateSegXformRecord(const SegXformContext& ctx, SEGXFORM* x, SEGMENT* seg)
{
    if (!x || !seg)
        return lc::Fail(lc::kErrRefused);
    if (IsVerticalTextBlock(*seg) && IsImplicitXformForm(*x)) {
        SetImplicitFields(seg, *x);
        seg->transformRef = kImplicitTransform;
        return lc::kNoErr;
    }
    // Cleared before anything can fail, so each early return below leaves the object without a
    // transform instead of with a half-made one.
    seg->transformRef = kNoTransform;
    // Centred in a local copy, so x->baseRect keeps its value if moving the points fails.
    ShortRect base = x->baseRect;
    if (lc::ErrCode err = CenterSegBaseRect(ctx, &base, seg); err != lc::kNoErr)
        return err;
    x->baseRect = base;

    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(ctx.store, ctx.xformListId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSInsertElements(list, -2, 1, 1, &element); err != lc::kNoErr)
        return err;
    // The new element already carries the id given by the store. It must be read before the copy
    // below overwrites the whole record, or the record could no longer be found by it.
    x->id = static_cast<std::int32_t>(lc::LoadLE32(element + offsetof(SEGXFORM, id)));
    std::memcpy(element, x, sizeof(SEGXFORM));
    if (lc::ErrCode err = MarkElementChanged(list); err != lc::kNoErr) {
        // The record stays in the list but nothing names it; the object keeps no transform.
        return err;
    }
    // Set last, once the record is written and marked.
    seg->transformRef = x->id;
    return lc::kNoErr;
}

lc::ErrCode RemoveSegXform(const SegXformContext& ctx, SEGMENT* seg, std::int16_t correctPoints)
{
    if (!seg || !SegHasXform(*seg))
        return lc::Fail(lc::kErrRefused);
    const std::int32_t ref = seg->transformRef;
    // No record exists to delete. The rectangle and point stay in the text fields but mean nothing
    // once the reference is -1.
    if (ref == kImplicitTransform) {
        seg->transformRef = kNoTransform;
        return lc::kNoErr;
    }
    // While the polygon had a record its points were kept relative to the origin; adding the
    // centre of its bounds puts them back on the page.
    if (correctPoints != 0 && GetSegKind(*seg) == kSegKindPolygon) {
        const ShortRect b = seg->bounds;
        // Halving the width rounds toward the left on both sides of zero. Left -10 and right 5
        // give -10 + 7 = -3, where (-10 + 5) / 2 would give -2.
        const std::int32_t cx = b.left + (b.right - b.left) / 2;
        const std::int32_t cy = b.top + (b.bottom - b.top) / 2;
        if (lc::ErrCode err = MovePolygonPoints(ctx, *seg, cx, cy); err != lc::kNoErr)
            return err;
    }
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(ctx.store, ctx.xformListId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const std::int32_t index = FSIndexOfId(list, ref);
    if (index < 0)
        return CodeOf(list, kErrStoreNoId);
    if (lc::ErrCode err = FSChangeElements(list, 1, index, 1, 0, 0); err != lc::kNoErr)
        return err;
    // Cleared only after the deletion succeeded; until then the segment still names its record.
    seg->transformRef = kNoTransform;
    FSSetListChanged(list);
    // Unlike after a read or insert, the list may have no current block once the element is gone,
    // so 0 is skipped and not marked.
    if (const std::uint32_t block = FSGetListCurrentBlock(list); block != 0)
        return FSMarkModified(block);
    return lc::kNoErr;
}

lc::ErrCode SetSegXform(const SegXformContext& ctx, SEGXFORM* x, SEGMENT* seg)
{
    if (!x || !seg)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t ref = seg->transformRef;
    // Success without a change: this method never creates a first transform, UpdateSegXform does.
    if (HasNoXform(ref))
        return lc::kNoErr;
    if (ref == kImplicitTransform) {
        if (IsImplicitXformForm(*x)) {
            SetImplicitFields(seg, *x);
            return lc::kNoErr;
        }
        // *x is not the implicit form here, so CreateSegXformRecord is bound to take its record
        // branch.
        seg->transformRef = kNoTransform;
        return CreateSegXformRecord(ctx, x, seg);
    }
    // Going from a record to the implicit form takes two steps: the record is deleted, then
    // CreateSegXformRecord stores the fields in the segment and adds nothing to the list. No point
    // correction is needed, as a text block has no polygon points.
    if (IsVerticalTextBlock(*seg) && IsImplicitXformForm(*x)) {
        if (lc::ErrCode err = RemoveSegXform(ctx, seg, 0); err != lc::kNoErr)
            return err;
        return CreateSegXformRecord(ctx, x, seg);
    }
    ShortRect base = x->baseRect;
    if (lc::ErrCode err = CenterSegBaseRect(ctx, &base, seg); err != lc::kNoErr)
        return err;
    x->baseRect = base;
    // The whole record is overwritten below, id included. Without this, an id left in *x from
    // elsewhere would replace the one the segment refers to.
    x->id = ref;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(ctx.store, ctx.xformListId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = LockXformRecord(list, ref, &element); err != lc::kNoErr)
        return err;
    std::memcpy(element, x, sizeof(SEGXFORM));
    return MarkElementChanged(list);
}

// The order of the tests matters: RemoveSegXform refuses a segment without a transform, so that
// case is handled before the identity test.
lc::ErrCode UpdateSegXform(const SegXformContext& ctx, SEGMENT* seg, SEGXFORM* x,
                           std::int16_t correctPoints)
{
    if (!seg || !x)
        return lc::Fail(lc::kErrRefused);
    if (!SegHasXform(*seg))
        return CreateSegXformRecord(ctx, x, seg);
    if (IsIdentityXform(*x))
        return RemoveSegXform(ctx, seg, correctPoints);
    return SetSegXform(ctx, x, seg);
}

// Writes the text fields without checking the kind, so pass text blocks only. The old reference is
// simply overwritten; a stored record has to be removed first with RemoveSegXform if it is not to
// stay in the list.
void SetSegImplicitXform(SEGMENT* seg)
{
    if (!seg)
        return;
    const ShortRect bounds = seg->bounds;
    seg->transformRef = kImplicitTransform;
    seg->text.implicitRect = TurnedBaseRect(bounds);
    // Bounds (10, 20)-(60, 220) give the reference point (60, 20).
    seg->text.implicitPoint = ShortPoint(bounds.right, bounds.top);
}

// Stores rect exactly as given, with no centring and no move of polygon points. For a stored
// record the caller must therefore pass a rectangle already centred on the origin.
lc::ErrCode SetSegXformBaseRect(const SegXformContext& ctx, SEGMENT* seg, const ShortRect& rect)
{
    if (!seg)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t ref = seg->transformRef;
    if (HasNoXform(ref))
        return lc::kNoErr;
    if (ref == kImplicitTransform) {
        seg->text.implicitRect = rect;
        return lc::kNoErr;
    }
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(ctx.store, ctx.xformListId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = LockXformRecord(list, ref, &element); err != lc::kNoErr)
        return err;
    std::memcpy(element + offsetof(SEGXFORM, baseRect), &rect, sizeof rect);
    return MarkElementChanged(list);
}

// The form is chosen anew for the target: an implicit source becomes a record unless the target is
// a vertical text block, and a held transform becomes a real record. The source list is closed
// before the target's is opened, so both contexts may name the same list.
lc::ErrCode CopySegXform(const SegXformContext& source, const SegXformContext& target,
                         const SEGMENT* sourceSeg, SEGMENT* targetSeg)
{
    if (!targetSeg)
        return lc::Fail(lc::kErrRefused);
    SEGXFORM x;
    lc::ErrCode err = GetSegXform(source, &x, sourceSeg);
    if (err == lc::kNoErr)
        err = CreateSegXformRecord(target, &x, targetSeg);
    // Also reached when the source has no transform: GetSegXform refuses, and the target ends with
    // -1 and kErrRefused.
    if (err != lc::kNoErr)
        targetSeg->transformRef = kNoTransform;
    return err;
}

lc::ErrCode GetSegBaseBounds(const SegXformContext& ctx, const SEGMENT* seg, ShortRect* out)
{
    if (!seg || !out)
        return lc::Fail(lc::kErrRefused);
    if (!SegHasXform(*seg)) {
        *out = seg->bounds;
        return lc::kNoErr;
    }
    SEGXFORM x;
    if (lc::ErrCode err = GetSegXform(ctx, &x, seg); err != lc::kNoErr)
        return err;
    *out = x.baseRect;
    return lc::kNoErr;
}

lc::ErrCode GetSegPlacedBaseBounds(const SegXformContext& ctx, const SEGMENT* seg, ShortRect* out)
{
    if (!seg || !out)
        return lc::Fail(lc::kErrRefused);
    if (!SegHasXform(*seg)) {
        *out = seg->bounds;
        return lc::kNoErr;
    }
    SEGXFORM x;
    if (lc::ErrCode err = GetSegXform(ctx, &x, seg); err != lc::kNoErr)
        return err;
    ShortRect r = x.baseRect;
    const ShortPoint ref = x.refPoint;
    // Example: base (-100, -30)-(100, 30) with reference point (50, 80) is shifted by (150, 110)
    // to (50, 80)-(250, 140).
    r.Offset(static_cast<std::int16_t>(ref.h - r.left), static_cast<std::int16_t>(ref.v - r.top));
    *out = r;
    return lc::kNoErr;
}

lc::ErrCode CopySegWithBaseBounds(const SegXformContext& ctx, const SEGMENT* seg, SEGMENT* out)
{
    if (!seg || !out)
        return lc::Fail(lc::kErrRefused);
    ShortRect base;
    if (lc::ErrCode err = GetSegBaseBounds(ctx, seg, &base); err != lc::kNoErr)
        return err;
    // The copy keeps the transform reference too, so both segments name one record. Use it for
    // reading; removing the transform through it would delete the original's record.
    std::memcpy(out, seg, sizeof(SEGMENT));
    out->bounds = base;
    return lc::kNoErr;
}

std::int16_t SetSegBoundsFromXform(SEGMENT* seg, const SEGXFORM& x, const PasteboardLimits& limits)
{
    if (!seg)
        return 0;
    FIXMATRIX m;
    BuildSegMatrix(x, m);
    ShortRect out;
    // The result goes to a local first, so the segment's bounds survive a failed check.
    if (!XformRectBoundsChecked(m, x.baseRect, out, limits))
        return 0;
    seg->bounds = out;
    return 1;
}

// Refuses a segment without a transform, through GetSegXform, where BuildSegLinearMatrix builds
// one from the segment's geometry.
lc::ErrCode GetSegMatrix(const SegXformContext& ctx, const SEGMENT* seg, FIXMATRIX* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    SEGXFORM x;
    if (lc::ErrCode err = GetSegXform(ctx, &x, seg); err != lc::kNoErr)
        return err;
    BuildSegMatrix(x, *out);
    return lc::kNoErr;
}

lc::ErrCode GetSegDeviceMatrix(const SegXformContext& ctx, const SEGMENT* seg, FIXMATRIX* out,
                               const PageDeviceView& view, const DeviceAspect& aspect)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    SEGXFORM x;
    if (lc::ErrCode err = GetSegXform(ctx, &x, seg); err != lc::kNoErr)
        return err;
    BuildSegDeviceMatrix(x, *out, view, aspect);
    return lc::kNoErr;
}

lc::ErrCode BuildSegLinearMatrix(const SegXformContext& ctx, const SEGMENT* seg, Real sx, Real sy,
                                 FIXMATRIX* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    SEGXFORM x;
    if (lc::ErrCode err = BuildSegXform(ctx, seg, &x); err != lc::kNoErr)
        return err;
    InitFixMatrix(*out);
    // Scaling comes before the angles, so sx and sy act along the object's own unturned axes. With
    // sx different from sy the other order would skew a turned object.
    ScaleFixMatrix(sx, sy, *out);
    ApplyXformAngles(x, *out);
    return lc::kNoErr;
}

// Works in two phases: everything is mapped and checked in locals, then written in one go, which
// is what leaves seg, x and the quads alone on 0. Angles in x are not changed and no list is
// touched; the caller sets the angles and stores x, for instance with SetSegXform.
std::int16_t TransformSegGeometry(SEGMENT* seg, SEGXFORM* x, const DMATRIX& m, Quad* quad,
                                  Quad* standoffQuad, std::int16_t withStandoff,
                                  const PasteboardLimits& limits)
{
    if (!seg || !x)
        return 0;
    const bool isLine = GetSegKind(*seg) == kSegKindLine;
    Quad mapped{};
    ShortRect bounds;
    ShortPoint start = seg->line.start;
    ShortPoint end = seg->line.end;
    if (isLine) {
        if (!XformPointD(start, m) || !XformPointD(end, m))
            return 0;
        bounds = ShortRect(start, end);
        if (!FitsPasteboard(bounds, limits))
            return 0;
        // Each end point is doubled, giving a quad of zero width whose corners 0 and 2 are the two
        // ends.
        mapped.points[0] = start;
        mapped.points[1] = start;
        mapped.points[2] = end;
        mapped.points[3] = end;
    } else {
        if (!XformRectToQuadD(x->baseRect, mapped, m) || !GetQuadBounds(mapped, bounds, limits))
            return 0;
    }
    // An extent of exactly 30240 passes; 30241 is refused.
    if ((seg->flags & kSegNoFraming) != 0 &&
        (bounds.right - bounds.left > kMaxMappedExtent ||
         bounds.bottom - bounds.top > kMaxMappedExtent))
        return 0;

    Quad standoff{};
    const bool mapStandoff =
        withStandoff != 0 && GetSegKind(*seg) != kSegKindText && seg->wrapMode == 2;
    if (mapStandoff) {
        DMATRIX identity;
        InitDMatrix(identity);
        // A line's bounds were mapped above, so its standoff rectangle is already in page space
        // and goes through the identity; using m would map it twice. Other objects start from the
        // unmapped base rectangle and need m.
        ShortRect r = isLine ? bounds : x->baseRect;
        // The standoffs are ordered left, right, top, bottom. With 10, 20, 5, 5 the rectangle
        // (-100, -30)-(100, 30) grows to (-110, -35)-(120, 35).
        r.left = static_cast<std::int16_t>(r.left - seg->wrapStandoffs[0]);
        r.right = static_cast<std::int16_t>(r.right + seg->wrapStandoffs[1]);
        r.top = static_cast<std::int16_t>(r.top - seg->wrapStandoffs[2]);
        r.bottom = static_cast<std::int16_t>(r.bottom + seg->wrapStandoffs[3]);
        ShortRect standoffBounds;
        if (!XformRectToQuadD(r, standoff, isLine ? identity : m) ||
            !GetQuadBounds(standoff, standoffBounds, limits))
            return 0;
    }

    if (isLine) {
        seg->line.start = start;
        seg->line.end = end;
    } else {
        // Corner 0 is the mapped (left, top), the corner a reference point pins to the page. The
        // base rectangle itself stays as it was.
        x->refPoint = mapped.points[0];
    }
    seg->bounds = bounds;
    if (quad)
        *quad = mapped;
    // When no standoff was mapped, *standoffQuad keeps its old content, so a caller should not
    // read it as a result.
    if (standoffQuad && mapStandoff)
        *standoffQuad = standoff;
    return 1;
}

std::int16_t TransformSegGeometry(SEGMENT* seg, SEGXFORM* x, const FIXMATRIX& m, Quad* quad,
                                  Quad* standoffQuad, std::int16_t withStandoff,
                                  const PasteboardLimits& limits)
{
    // Only converts the fixed-point entries to Real and hands over, so both overloads share the
    // same checks and results.
    const DMATRIX d{MyFix2X(m.a), MyFix2X(m.b), MyFix2X(m.c),
                    MyFix2X(m.d), MyFix2X(m.tx), MyFix2X(m.ty)};
    return TransformSegGeometry(seg, x, d, quad, standoffQuad, withStandoff, limits);
}

lc::ErrCode InverseXformSegPoint(const SegXformContext& ctx, const SEGMENT* seg, std::int16_t* px,
                                 std::int16_t* py)
{
    if (!seg || !px || !py)
        return lc::Fail(lc::kErrRefused);
    if (!SegHasXform(*seg))
        return lc::kNoErr;
    SEGXFORM x;
    if (lc::ErrCode err = GetSegXform(ctx, &x, seg); err != lc::kNoErr)
        return err;
    FIXMATRIX m;
    BuildSegMatrix(x, m);
    DMATRIX inverse;
    FixToDMatrixInverse(m, inverse);
    // Mapped in a local point, so *px and *py change only together and only on success. With zero
    // angles, base (-100, -30)-(100, 30) and reference point (50, 80), the page point (150, 110)
    // becomes (0, 0), the centre.
    ShortPoint p(*px, *py);
    if (!XformPointD(p, inverse))
        return lc::Fail(lc::kErrRefused);
    *px = p.h;
    *py = p.v;
    return lc::kNoErr;
}
