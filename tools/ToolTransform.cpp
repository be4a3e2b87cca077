/*
 * Stretches, crops and scales one layout object by a moved handle, together with the wrap and
 * polygon point lists its record names. TransformSegment is the centre: it works on local copies
 * of the record and the transform, moves the handle in the object's unrotated base frame, tests
 * the moved points in page space, and then rebuilds bounds, crop and points. Lists are scaled in
 * two phases that share a ScaleRecord: a copy step makes a new list and notes the old extents, and
 * after the new rectangle is settled ApplyPointScale writes and closes that list. When a later
 * step fails, CopiedLists deletes the new lists and puts the old ids back in the record.
 * ResizeSegmentByRatio turns a size ratio into a handle movement and goes through the same path,
 * while ResizePolygonBase maps a polygon's own list in place.
 */
#include "tools/ToolTransform.h"

#include "tools/Invalidate.h"
#include "tools/ShapePoints.h"
#include "tools/TextWrap.h"
#include "tools/TextWrapBoundary.h"
#include "tools/ToolCrop.h"
#include "tools/ToolPolygonPoints.h"
#include "tools/ToolTransformCodes.h"

#include "foundation/ScaledMath.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/SegXformStore.h"
#include "view/Rulers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The range is symmetric and leaves out -32768, so a coordinate in range still fits 16 bits after
// its sign is changed.
constexpr std::int32_t kPageMax = 32767;

// Both -1 and 0 stand for no list in a record, so an id is tested here before it is opened, copied
// or deleted.
bool HasList(std::int16_t id) { return id != -1 && id != 0; }

bool IsGraphicKind(std::uint8_t kind)
{
    return kind == 2 || (kind >= 6 && kind <= 11) || kind == 15;
}

bool InPageRange(std::int32_t v) { return v >= -kPageMax && v <= kPageMax; }

// Saturates instead of wrapping: 40000 becomes 32767 and -32768 becomes -32767. The 64-bit
// parameter lets a caller pass a sum that would not fit 32 bits.
std::int16_t Clamp16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -kPageMax, kPageMax));
}


// All four edges count as inside, so a point exactly on the limit is accepted. A rectangle whose
// left exceeds its right holds no point at all.
bool Inside(const ShortRect& r, std::int32_t x, std::int32_t y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// The signed extents of a scale record, measured from the fixed point toward the handle.
void ScaleExtents(std::int16_t ref, const ShortRect& r, std::int32_t* w, std::int32_t* h)
{
    // A left handle gives a negative width because the fixed edge is the right one: for 100 to 300
    // it is -200, for a right handle 200. The centre handle uses half the width, since its fixed
    // point is the middle. A top or bottom handle takes the whole width, which serves because the
    // scaling uses just the ratio of new to old. An edge dragged past the fixed one changes the
    // sign of the new extent, and the points are then mirrored.
    if (HandleMovesLeft(ref))
        *w = r.left - r.right;
    else if (HandleMovesRight(ref))
        *w = r.right - r.left;
    else
        *w = ref == kHandleCentre ? (r.right - r.left) / 2 : r.right - r.left;
    if (HandleMovesTop(ref))
        *h = r.top - r.bottom;
    else if (HandleMovesBottom(ref))
        *h = r.bottom - r.top;
    else
        *h = ref == kHandleCentre ? (r.bottom - r.top) / 2 : r.bottom - r.top;
}

}  // namespace

// Makes a list in the current publication's store and hands it back still open: the caller owns
// both the handle and the id and must close the one and store or delete the other.
lc::ErrCode NewListOf(const std::vector<ShortPoint>& points, std::int16_t* id, HSTORELIST* list)
{
    const HSTORE store = CurrentPub().store;
    if (lc::ErrCode err = NewPointList(store, 1, id, list); err != lc::kNoErr)
        return err;
    // An empty vector skips the insert and succeeds with an empty list, so the caller gets a
    // handle to close in that case too.
    lc::ErrCode err = points.empty() ? lc::kNoErr
                                     : FSInsertBytes(*list, -2,
                                                     static_cast<std::uint32_t>(points.size()), 0,
                                                     points.data());
    // The new list is closed and then deleted, so a failed insert leaves nothing behind in the
    // store. The insert's error is the one returned, whatever the cleanup answers.
    if (err != lc::kNoErr) {
        lc::IgnoreCode(CloseListHandle(list), "the insert's failure is answered");
        lc::IgnoreCode(DeleteListById(store, id), "the insert's failure is answered");
    }
    return err;
}

namespace {

// Works in either phase of a copy, with the list still open or already closed by ApplyPointScale,
// because the handle and the id are tested separately.
void DeleteCopy(HSTORELIST* list, std::int16_t* id)
{
    if (*list != 0)
        lc::IgnoreCode(CloseListHandle(list), "an abandoned copy goes in any case");
    if (HasList(*id))
        lc::IgnoreCode(DeleteListById(CurrentPub().store, id), "nothing names the copy");
    *id = -1;
}

// The size limits of a kind, width and height.
struct SizeLimits {
    // The default maximum cannot be reached: two page coordinates differ by at most 32767 + 32767
    // = 65534.
    std::int32_t minW = 0, minH = 0, maxW = 65535, maxH = 65535;
    // When set, the minimum is compared with the length of the diagonal and not with each side, so
    // a level or upright line with one side of 0 can pass.
    bool asLength = false;
};

SizeLimits LimitsOf(const SEGMENT& rec, std::uint8_t kind)
{
    SizeLimits s;
    const bool inlineGraphic = (rec.flags & kSegNoFraming) != 0;
    // This comes before the choice by kind, so a text object's own maximum below replaces it.
    if (inlineGraphic)
        s.maxW = s.maxH = kMaxMappedExtent;
    if (IsGraphicKind(kind) || kind == kSegKindGroup) {
        s.minW = s.minH = 64;
    } else if (kind == kSegKindText) {
        s.minW = 240;
        // A text object may be 0 high, and TransformSegment accordingly accepts top equal to
        // bottom for this kind alone.
        s.minH = 0;
        s.maxW = 30240;
        s.maxH = 32767;
    } else {
        // The shift drops the low six bits, so a strokeWeight of 320 gives w = 5. A line must then
        // be at least as long as the diagonal of a 4 by 4 square, and a stroked shape at least 2 *
        // 5 - 1 = 9 on each side. With w = 0 a shape still needs 1.
        const std::int32_t w = static_cast<std::int32_t>(rec.line.strokeWeight >> 6);
        if (kind == kSegKindLine) {
            s.minW = s.minH = std::max(0, w - 1);
            s.asLength = true;
        } else {
            s.minW = s.minH = 2 * std::max(1, w) - 1;
        }
    }
    return s;
}

}  // namespace

lc::ErrCode ReadPointList(HSTORELIST list, std::vector<ShortPoint>* out)
{
    // The output is emptied before the check, so a refused list leaves no stale points. After a
    // failed read the vector already has its full size, and its contents must not be used.
    out->clear();
    // A damaged object may name a list of other records: read only lists of points.
    if (FSGetListElementSize(list) != kPointRecordSize)
        return lc::Fail(lc::kErrRefused);
    const std::uint32_t n = FSGetListElementCount(list);
    out->resize(n);
    return n == 0 ? lc::kNoErr : FSReadBytes(list, 0, n, out->data());
}

// Overwrites elements that already exist and neither adds nor removes any, so the list must hold
// at least as many elements as the vector. Elements written before an error keep their new values.
lc::ErrCode WritePointList(HSTORELIST list, const std::vector<ShortPoint>& points)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(list, static_cast<std::int32_t>(i), &element, nullptr);
            err != lc::kNoErr)
            return err;
        std::memcpy(element, &points[i], sizeof(ShortPoint));
        // The block is marked while the element is still held. The release then happens even if
        // the marking failed, so no element stays locked, and the first of the two errors is kept.
        lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
        if (lc::ErrCode released = FSReleaseElement(list); err == lc::kNoErr)
            err = released;
        if (err != lc::kNoErr)
            return err;
    }
    FSSetListChanged(list);
    return lc::kNoErr;
}


// The area in which an object's points may lie: the pasteboard drawn in by the redraw margins on
// each side. Margins wider than half the board give an inverted rectangle, in which Inside accepts
// nothing.
ShortRect PasteboardLessMargins()
{
    const ShortRect b = CurrentPub().settings.pasteboardLimit;
    const RedrawMargins m = CurrentRedrawMargins();
    ShortRect r;
    r.left = Clamp16(b.left + m.hx);
    r.top = Clamp16(b.top + m.hy);
    r.right = Clamp16(b.right - m.hx);
    r.bottom = Clamp16(b.bottom - m.hy);
    return r;
}

// Computes a * b / c + d and moves the limit only if that makes it stricter, so calls can be made
// in any order and the tightest result stays. A divisor of 0 means there is no limit to derive.
void TightenLimit(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, bool upper,
                  std::int16_t* limit)
{
    if (!limit || c == 0)
        return;
    const std::int16_t v = Clamp16(lc::ScaleMulDivAdd(a, b, c, d));
    *limit = upper ? std::min(*limit, v) : std::max(*limit, v);
}

// Narrows a limit the caller has already filled: it is the range in which the handle may move
// while the text wrap boundary, which scales with the object, stays on the pasteboard.
lc::ErrCode ApplyWrapLimits(std::int16_t ref, const SEGMENT* seg, ShortRect* limit)
{
    if (!seg || !limit)
        return lc::Fail(lc::kErrRefused);
    const ShortRect o = seg->bounds;
    // The standoffs are stored in the order left, right, top, bottom. They keep their size when
    // the object is stretched, so each positive one comes straight off its side: a left limit of
    // -1000 with a standoff of 24 becomes -976.
    if (seg->wrapMode == kWrapModeRect) {
        const std::int16_t* s = seg->wrapStandoffs;
        if (s[0] > 0) limit->left = Clamp16(limit->left + s[0]);
        if (s[2] > 0) limit->top = Clamp16(limit->top + s[2]);
        if (s[1] > 0) limit->right = Clamp16(limit->right - s[1]);
        if (s[3] > 0) limit->bottom = Clamp16(limit->bottom - s[3]);
        return lc::kNoErr;
    }
    if (seg->wrapMode != kWrapModePolygon)
        return lc::kNoErr;
    ShortRect b;
    if (lc::ErrCode err = GetWrapBoundaryBounds(seg, true, 0, &b); err != lc::kNoErr)
        return err;
    const ShortRect board = CurrentPub().settings.pasteboardLimit;
    // One axis: the moving edge's old coordinate e0 with the opposite edge f fixed; each
    // boundary extreme beyond the object's edge on its side keeps within the pasteboard.
    const auto axis = [](std::int32_t f, std::int32_t e0, std::int32_t lowExtreme,
                         bool lowBeyond, std::int32_t highExtreme, bool highBeyond,
                         std::int32_t pLow, std::int32_t pHigh, std::int16_t* lower,
                         std::int16_t* upper) {
        // Example with the right edge moving: fixed edge 100, old edge 300, boundary at 340, board
        // edge at 1000. The limit is 200 * 900 / 240 + 100 = 850, and at that width the boundary
        // lies at 100 + 240 * 750 / 200 = 1000, just on the board.
        for (auto [ext, beyond] : {std::pair{lowExtreme, lowBeyond}, {highExtreme, highBeyond}}) {
            // An extreme on the fixed edge stays put however far the handle goes and would also be
            // a divisor of 0. An object of no extent on this axis gives no ratio to work with.
            if (!beyond || ext == f || e0 == f)
                continue;
            const bool sameSide = (ext - f > 0) == (e0 - f > 0);
            for (auto [p, high] : {std::pair{pLow, false}, {pHigh, true}, {-kPageMax, false},
                                   {kPageMax, true}}) {
                // An extreme on the far side of the fixed edge travels against the handle. There
                // the low board edge caps the handle from above and the high one from below, so
                // the two roles are exchanged.
                const bool isUpper = sameSide == high;
                TightenLimit(e0 - f, p - f, ext - f, f, isUpper, isUpper ? upper : lower);
            }
        }
    };
    // A boundary within the object's own edges adds no limit, because the object's corners are
    // held on the board by the caller's starting limit.
    const bool lowX = b.left < o.left, highX = b.right > o.right;
    const bool lowY = b.top < o.top, highY = b.bottom > o.bottom;
    if (HandleMovesLeft(ref))
        axis(o.right, o.left, b.left, lowX, b.right, highX, board.left, board.right, &limit->left,
             &limit->right);
    else if (HandleMovesRight(ref))
        axis(o.left, o.right, b.left, lowX, b.right, highX, board.left, board.right, &limit->left,
             &limit->right);
    if (HandleMovesTop(ref))
        axis(o.bottom, o.top, b.top, lowY, b.bottom, highY, board.top, board.bottom, &limit->top,
             &limit->bottom);
    else if (HandleMovesBottom(ref))
        axis(o.top, o.bottom, b.top, lowY, b.bottom, highY, board.top, board.bottom, &limit->top,
             &limit->bottom);
    return lc::kNoErr;
}

// Copies the wrap polygon into a new list in the object's base frame, where plain scaling is right
// even for a turned object, and puts the new id in the record. It reads the record's bounds as the
// origin of the stored points, so it must run before the bounds change.
lc::ErrCode CopyWrapPointsForScale(std::int16_t ref, ShortPoint fixed, SEGMENT* record,
                                   ScaleRecord* out, const ShortRect& rect, bool transformed,
                                   const DMATRIX& inverse)
{
    if (!record || !out)
        return lc::Fail(lc::kErrRefused);
    *out = ScaleRecord{};
    out->fixedX = fixed.h;
    out->fixedY = fixed.v;
    const std::int16_t source = record->wrapListId;
    // With no polygon wrap this succeeds without copying, and the caller tells the two cases apart
    // by out->list.
    if (record->wrapMode != kWrapModePolygon || !HasList(source))
        return lc::kNoErr;
    std::vector<ShortPoint> points;
    if (lc::ErrCode err = ReadStoredPoints(source, &points); err != lc::kNoErr)
        return err;
    for (ShortPoint& p : points) {
        // The sums are made in 32 bits and tested before they are narrowed: a bounds corner at
        // 20000 with a point at 20000 gives 40000 and fails here instead of wrapping to a negative
        // coordinate.
        const std::int32_t x = p.h + record->bounds.left, y = p.v + record->bounds.top;
        if (!InPageRange(x) || !InPageRange(y))
            return kXformRebuildFailed;
        p = ShortPoint(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
        if (transformed && !XformPointD(p, inverse))
            return kXformRebuildFailed;
    }
    // The list is created after all points are converted, so a point that fails leaves nothing to
    // delete and the record's id as it was.
    std::int16_t id = -1;
    if (lc::ErrCode made = NewListOf(points, &id, &out->list); made != lc::kNoErr)
        return made;
    record->wrapListId = id;
    ScaleExtents(ref, rect, &out->oldWidth, &out->oldHeight);
    // New extents start equal to the old ones, which ApplyPointScale takes as no scaling on that
    // axis until SetScaleTarget fills in the final size.
    out->newWidth = out->oldWidth;
    out->newHeight = out->oldHeight;
    return lc::kNoErr;
}

lc::ErrCode CopyPolygonPointsForScale(std::int16_t ref, ShortPoint fixed, SEGMENT* record,
                                      ScaleRecord* out, const ShortRect& rect)
{
    if (!record || !out)
        return lc::Fail(lc::kErrRefused);
    *out = ScaleRecord{};
    out->fixedX = fixed.h;
    out->fixedY = fixed.v;
    const std::int16_t source = record->polygon.pointListId;
    if (GetSegKind(*record) != kSegKindPolygon || !HasList(source))
        return lc::kNoErr;
    // Polygon vertices already lie in the base frame in absolute coordinates, so unlike the wrap
    // points they are copied without adding the bounds corner or undoing the transform.
    std::vector<ShortPoint> points;
    if (lc::ErrCode err = ReadStoredPoints(source, &points); err != lc::kNoErr)
        return err;
    std::int16_t id = -1;
    if (lc::ErrCode made = NewListOf(points, &id, &out->list); made != lc::kNoErr)
        return made;
    record->polygon.pointListId = id;
    ScaleExtents(ref, rect, &out->oldWidth, &out->oldHeight);
    out->newWidth = out->oldWidth;
    out->newHeight = out->oldHeight;
    return lc::kNoErr;
}

// Finishes a copy: each point is scaled about the fixed point, shifted, optionally taken through
// the matrix to the page, and optionally made relative to the record's bounds. Once the arguments
// are accepted, the list is closed whether the work succeeds or not.
lc::ErrCode ApplyPointScale(const SEGMENT* record, ScaleRecord* scale, const DMATRIX* matrix,
                            bool relative)
{
    if (!record || !scale || scale->list == 0)
        return lc::Fail(lc::kErrRefused);
    std::vector<ShortPoint> points;
    lc::ErrCode err = ReadPointList(scale->list, &points);
    const ShortRect inner = PasteboardLessMargins();
    const auto axis = [](std::int32_t v, std::int32_t f, std::int32_t oldSize,
                         std::int32_t newSize, std::int32_t offset) {
        // A point at 340 with the fixed point at 100 and a width going from 200 to 300 lands at
        // 100 + 240 * 300 / 200 = 460. An unchanged size skips the arithmetic and an old size of 0
        // cannot divide, so both leave the distance alone.
        std::int64_t d = v - f;
        if (oldSize != newSize && oldSize != 0)
            d = lc::ScaleMulDivAdd(static_cast<std::int32_t>(d), newSize, oldSize, 0);
        return Clamp16(f + d + offset);
    };
    for (std::size_t i = 0; err == lc::kNoErr && i < points.size(); ++i) {
        ShortPoint p(axis(points[i].h, scale->fixedX, scale->oldWidth, scale->newWidth, scale->dx),
                     axis(points[i].v, scale->fixedY, scale->oldHeight, scale->newHeight,
                          scale->dy));
        // With a matrix, one point off the board fails the whole call, as the boundary would lose
        // its shape. Without one, stray points are pulled to the edge.
        if (matrix) {
            if (!XformPointD(p, *matrix) || !Inside(inner, p.h, p.v))
                err = kXformRebuildFailed;
        } else {
            // The inner rectangle can be inverted by wide margins, and std::clamp requires its low
            // bound not to exceed the high one, hence the max.
            p.h = std::clamp(p.h, inner.left, std::max(inner.left, inner.right));
            p.v = std::clamp(p.v, inner.top, std::max(inner.top, inner.bottom));
        }
        // The corner subtracted is the record's present one, so the caller must have stored the
        // new bounds by now.
        if (relative) {
            p.h = Clamp16(p.h - record->bounds.left);
            p.v = Clamp16(p.v - record->bounds.top);
        }
        points[i] = p;
    }
    // Writing waits until all points have passed, so a point that fails leaves the list's contents
    // untouched.
    if (err == lc::kNoErr)
        err = WritePointList(scale->list, points);
    if (lc::ErrCode closed = CloseListHandle(&scale->list); err == lc::kNoErr)
        err = closed;
    return err;
}

lc::ErrCode MapPointListBetweenRects(HSTORELIST list, const ShortRect& from, const ShortRect& to,
                                     bool relative)
{
    if (list == 0)
        return lc::Fail(lc::kErrRefused);
    std::vector<ShortPoint> points;
    if (lc::ErrCode err = ReadPointList(list, &points); err != lc::kNoErr)
        return err;
    const auto axis = [relative](std::int32_t v, std::int32_t f0, std::int32_t f1, std::int32_t t0,
                                 std::int32_t t1) {
        const std::int32_t d = relative ? v : v - f0;
        // A source rectangle with no extent on this axis gives no ratio, so the distance from its
        // edge is kept.
        const std::int32_t scaled = f1 != f0 ? lc::ScaleMulDivAdd(d, t1 - t0, f1 - f0, 0) : d;
        return Clamp16(static_cast<std::int64_t>(scaled) + (relative ? 0 : t0));
    };
    for (ShortPoint& p : points)
        p = ShortPoint(axis(p.h, from.left, from.right, to.left, to.right),
                       axis(p.v, from.top, from.bottom, to.top, to.bottom));
    return WritePointList(list, points);
}

// Gives a polygon a new base rectangle and changes its stored points to match. The rectangle is in
// the unrotated frame, and the page bounds of a turned polygon are derived from it at the end.
lc::ErrCode ResizePolygonBase(SEGMENT* polygon, const ShortRect* rect)
{
    if (!polygon || !rect || GetSegKind(*polygon) != kSegKindPolygon)
        return lc::Fail(lc::kErrRefused);
    const SegXformContext xctx = GetCurrentSegXformContext();
    const bool turned = SegHasXform(*polygon);
    ShortRect base = polygon->bounds;
    if (turned)
        if (lc::ErrCode err = GetSegBaseBounds(xctx, polygon, &base); err != lc::kNoErr)
            return err;
    // The points are mapped before the rectangle is replaced, because the mapping needs the old
    // base as its source.
    if (HasList(polygon->polygon.pointListId)) {
        HSTORELIST list = 0;
        if (lc::ErrCode err = FSOpenList(CurrentPub().store, polygon->polygon.pointListId, 1, &list);
            err != lc::kNoErr)
            return err;
        lc::ErrCode err = MapPointListBetweenRects(list, base, *rect, false);
        if (lc::ErrCode closed = CloseListHandle(&list); err == lc::kNoErr)
            err = closed;
        if (err != lc::kNoErr)
            return err;
    }
    if (!turned) {
        polygon->bounds = *rect;
        return lc::kNoErr;
    }
    if (lc::ErrCode err = SetSegXformBaseRect(xctx, polygon, *rect); err != lc::kNoErr)
        return err;
    // The transform is read back after the store has taken the new base rectangle, so the matrix
    // and the page bounds below are built from what is actually stored.
    SEGXFORM x;
    if (lc::ErrCode err = GetSegXform(xctx, &x, polygon); err != lc::kNoErr)
        return err;
    FIXMATRIX m;
    BuildSegMatrix(x, m);
    XformRectBounds(m, x.baseRect, polygon->bounds);
    return lc::kNoErr;
}

// Changes the rectangle so that width to height is as a / c * d to b, holding the edge or corner
// opposite the handle. Returns 0 on success. If the result would leave the board it returns
// kCropDegenerate and the caller's rectangle is untouched.
std::uint16_t ConstrainRectAspect(std::uint8_t kind, ShortRect* rect, std::int16_t handle,
                                  double a, double b, double c, double d, std::int16_t axis,
                                  ShortPoint* out)
{
    if (!rect)
        return kCropDegenerate;
    if (kind == kSegKindBuiltInGraphic || kind == kSegKindGroup) {
        // Equal values cancel in a / c * d, so these kinds keep the plain ratio of a to b whatever
        // correction the caller passed.
        c = 16.0;
        d = 16.0;
    } else if (!(c > 0.0)) {
        // Images too: a correction of 0 would divide by zero below.
        c = 16.0;
    }
    double r = a / c * d;
    // A zero or non-finite ratio would spread into the divisions below, so 1 takes its place, and
    // likewise for b.
    if (r == 0.0 || !std::isfinite(r))
        r = 1.0;
    if (b == 0.0)
        b = 1.0;
    ShortRect n = *rect;
    const std::int32_t width = n.right - n.left, height = n.bottom - n.top;
    bool widthDrives;
    // A side handle sets the one dimension it drags, and the other follows. A corner or the centre
    // goes by the axis hint, and without a hint by the comparison below.
    if (handle == kHandleTop || handle == kHandleBottom)
        widthDrives = false;
    else if (handle == kHandleLeft || handle == kHandleRight)
        widthDrives = true;
    else if (axis == 1)
        widthDrives = true;
    else if (axis == 2)
        widthDrives = false;
    else {
        // The smaller of the two possible rectangles wins. With a = 200, b = 100, c equal to d and
        // a dragged size of 300 by 200, the products are 40000 and 30000, so the width leads and
        // the height becomes 150, which stays within what was dragged.
        const std::int64_t lhs = static_cast<std::int64_t>(a) * height;
        const std::int64_t rhs = static_cast<std::int64_t>(b) * width;
        // The proportions already hold, so the rectangle stays as it is. The output point is not
        // written on this path.
        if (lhs == rhs)
            return 0;
        widthDrives = lhs > rhs;
    }
    std::int32_t w = width, h = height;
    if (widthDrives)
        h = static_cast<std::int32_t>(std::trunc(width / r * b + 0.5));
    else
        w = static_cast<std::int32_t>(std::trunc(height / b * r + 0.5));
    std::int32_t left = n.left, top = n.top, right = n.right, bottom = n.bottom;
    // The middle comes from the rectangle as dragged. A side handle spreads the derived dimension
    // about it, so the object grows evenly to both sides of the drag.
    const std::int32_t cx = n.left + width / 2, cy = n.top + height / 2;
    switch (handle) {
    case kHandleTopLeft: left = right - w; top = bottom - h; break;
    case kHandleTopRight: right = left + w; top = bottom - h; break;
    case kHandleBottomLeft: left = right - w; bottom = top + h; break;
    case kHandleBottomRight: right = left + w; bottom = top + h; break;
    // The far edge is computed as left + w and not as the middle plus half, so an odd width does
    // not lose a unit.
    case kHandleTop: top = bottom - h; left = cx - w / 2; right = left + w; break;
    case kHandleBottom: bottom = top + h; left = cx - w / 2; right = left + w; break;
    case kHandleLeft: left = right - w; top = cy - h / 2; bottom = top + h; break;
    case kHandleRight: right = left + w; top = cy - h / 2; bottom = top + h; break;
    default:
        left = cx - w / 2;
        right = left + w;
        top = cy - h / 2;
        bottom = top + h;
        break;
    }
    const ShortRect inner = PasteboardLessMargins();
    // The edges are still 32-bit here, and this test must come before the narrowing casts. Testing
    // two opposite corners covers the whole upright rectangle.
    if (!Inside(inner, left, top) || !Inside(inner, right, bottom))
        return kCropDegenerate;
    n.left = static_cast<std::int16_t>(left);
    n.top = static_cast<std::int16_t>(top);
    n.right = static_cast<std::int16_t>(right);
    n.bottom = static_cast<std::int16_t>(bottom);
    *rect = n;
    if (out) {
        const std::int16_t x = HandleMovesLeft(handle) ? n.left
                             : HandleMovesRight(handle) ? n.right
                                                        : static_cast<std::int16_t>(cx);
        const std::int16_t y = HandleMovesTop(handle) ? n.top
                             : HandleMovesBottom(handle) ? n.bottom
                                                         : static_cast<std::int16_t>(cy);
        *out = ShortPoint(x, y);
    }
    return 0;
}

namespace {

// The moved corner H, the second corner K (centre handle) and the fixed point of a handle.
struct HandleMove {
    std::int32_t hx, hy, kx, ky;
    ShortPoint fixed;
};

// Works in the base frame with 32-bit results, so that the caller can test the range before
// narrowing. For a side or corner handle dx and dy are the handle's displacement, while for the
// centre handle they are the total change in width and height.
HandleMove MoveHandle(std::int16_t ref, const ShortRect& r, std::int32_t dx, std::int32_t dy)
{
    HandleMove m{};
    const std::int32_t cx = r.left + (r.right - r.left) / 2;
    const std::int32_t cy = r.top + (r.bottom - r.top) / 2;
    if (ref == kHandleCentre) {
        // Both corners move, keeping left + width / 2 where it was.
        const auto split = [](std::int32_t d, std::int32_t extent) {
            // Gives the left or top edge its share of an odd change. For 0..10 growing by 3 the
            // share is 1, giving -1..12, whose middle is -1 + 13 / 2 = 5 as before. For 0..11 it
            // is 2, giving -2..12, with the middle again at 5.
            std::int32_t l = d / 2;
            if (d % 2 != 0) {
                if (d > 0 && extent % 2 != 0)
                    ++l;
                else if (d < 0 && extent % 2 == 0)
                    --l;
            }
            return l;
        };
        const std::int32_t lx = split(dx, r.right - r.left), ly = split(dy, r.bottom - r.top);
        // The right edge takes what the left one did not, so the width changes by exactly dx
        // whatever the rounding of the share.
        m.hx = r.left - lx;
        m.kx = r.right + dx - lx;
        m.hy = r.top - ly;
        m.ky = r.bottom + dy - ly;
        m.fixed = ShortPoint(static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy));
        return m;
    }
    // On an axis the handle does not move, both the handle and the fixed point sit at the middle.
    // If the proportions later change that dimension, the points are scaled about the middle just
    // as ConstrainRectAspect spreads the edges.
    const std::int32_t x = HandleMovesLeft(ref) ? r.left : HandleMovesRight(ref) ? r.right : cx;
    const std::int32_t y = HandleMovesTop(ref) ? r.top : HandleMovesBottom(ref) ? r.bottom : cy;
    const std::int32_t fx = HandleMovesLeft(ref) ? r.right : HandleMovesRight(ref) ? r.left : cx;
    const std::int32_t fy = HandleMovesTop(ref) ? r.bottom : HandleMovesBottom(ref) ? r.top : cy;
    const bool movesX = HandleMovesLeft(ref) || HandleMovesRight(ref);
    const bool movesY = HandleMovesTop(ref) || HandleMovesBottom(ref);
    m.hx = x + (movesX ? dx : 0);
    m.hy = y + (movesY ? dy : 0);
    // With a single moving handle K repeats H, so the later range checks can test both corners
    // without asking which handle it is.
    m.kx = m.hx;
    m.ky = m.hy;
    m.fixed = ShortPoint(static_cast<std::int16_t>(fx), static_cast<std::int16_t>(fy));
    return m;
}

// The coordinates are narrowed without a check, so they must already be in page range. The output
// is written only if the mapping succeeds.
bool MapChecked(const FIXMATRIX& m, std::int32_t x, std::int32_t y, ShortPoint* out)
{
    ShortPoint p(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    if (!XformPointChecked(p, m))
        return false;
    *out = p;
    return true;
}

// The lists a transform copied, deleted again when it fails.
struct CopiedLists {
    ScaleRecord wrap{};
    ScaleRecord polygon{};
    // Must be taken from the record before any copy is made, because copying replaces the ids in
    // the record.
    std::int16_t oldWrapId = -1;
    std::int16_t oldPolygonId = -1;
    bool wrapCopied = false;
    bool polygonCopied = false;

    // Finds the copies through the ids the record now holds. The flags are cleared as it goes, so
    // a second call does nothing.
    void Abandon(SEGMENT* rec)
    {
        if (wrapCopied) {
            // A local id is passed because DeleteCopy resets it to -1, while the record must get
            // its former id back.
            std::int16_t id = rec->wrapListId;
            DeleteCopy(&wrap.list, &id);
            rec->wrapListId = oldWrapId;
            wrapCopied = false;
        }
        if (polygonCopied) {
            std::int16_t id = rec->polygon.pointListId;
            DeleteCopy(&polygon.list, &id);
            rec->polygon.pointListId = oldPolygonId;
            polygonCopied = false;
        }
    }
};

// The handle code must be the one the copy was made with. Signs and the halving for the centre
// handle then agree between old and new extents, and the ratio comes out right.
void SetScaleTarget(std::int16_t ref, const ShortRect& r, ScaleRecord* s)
{
    ScaleExtents(ref, r, &s->newWidth, &s->newHeight);
}

// An in-line polygon's base rectangle is the bounds of its vertices. With a transform record,
// when the transform turns it or `recentre` asks, the vertices and the base rectangle are first
// moved so that the rectangle is centred on (0, 0), and the reference point becomes the new
// base corner through the transform's angles plus its translation (the integer part of the
// 16.16 result). kXformOutOfRange when the reference point leaves the page space (nothing
// moved); kXformRebuildFailed when the vertices cannot be read or written.
lc::ErrCode FitInlinePolygonBase(const SEGMENT& rec, SEGXFORM* x, bool recentre)
{
    const std::int16_t id = rec.polygon.pointListId;
    if (GetSegKind(rec) != kSegKindPolygon || (rec.flags & kSegNoFraming) == 0 || !HasList(id))
        return lc::kNoErr;
    ShortRect bounds{};
    if (GetPointListBounds(&rec, id, true, 0, &bounds, false) != lc::kNoErr)
        return kXformRebuildFailed;
    const bool turned = x->rotation != 0 || x->skew != 0 || x->flip != 0;
    const bool hasRecord = rec.transformRef != -1 && rec.transformRef != 0;
    // Without a transform record, or with one that turns nothing when no recentring was asked for,
    // the rectangle follows the vertices and no point moves.
    if (!hasRecord || !(recentre || turned)) {
        x->baseRect = bounds;
        return lc::kNoErr;
    }
    FIXMATRIX m;
    BuildSegMatrix(*x, m);
    // The translation is taken out so that the corner goes through the angles alone. It is added
    // back in 64 bits, where the sum cannot overflow before the range test.
    const std::int64_t tx = m.tx, ty = m.ty;
    m.tx = m.ty = 0;
    // Division drops the fraction: bounds of 10..31 give a centre of 20 and a base of -10..11, so
    // an odd extent is centred to within one unit.
    const auto cx = static_cast<std::int16_t>((bounds.left + bounds.right) / 2);
    const auto cy = static_cast<std::int16_t>((bounds.top + bounds.bottom) / 2);
    const ShortRect base(static_cast<std::int16_t>(bounds.left - cx),
                         static_cast<std::int16_t>(bounds.top - cy),
                         static_cast<std::int16_t>(bounds.right - cx),
                         static_cast<std::int16_t>(bounds.bottom - cy));
    FixPoint corner{static_cast<Real>(base.left * 65536), static_cast<Real>(base.top * 65536)};
    XformFixPoint(corner, m);
    // The integer part, toward zero.
    const std::int64_t rx = (corner.x + tx) / 65536, ry = (corner.y + ty) / 65536;
    // This test stands before the list is opened, so a refusal leaves vertices and rectangle in
    // agreement.
    if (rx < -kPageMax || rx > kPageMax || ry < -kPageMax || ry > kPageMax)
        return kXformOutOfRange;
    // Vertices already centred need no write, and just the base rectangle and the reference point
    // are set.
    if (cx != 0 || cy != 0) {
        HSTORELIST list = 0;
        if (OpenStoredPoints(id, 1, &list) != lc::kNoErr)
            return kXformRebuildFailed;
        std::vector<ShortPoint> points;
        lc::ErrCode err = ReadPointList(list, &points);
        for (ShortPoint& p : points)
            p = ShortPoint(static_cast<std::int16_t>(p.h - cx), static_cast<std::int16_t>(p.v - cy));
        if (err == lc::kNoErr)
            err = WritePointList(list, points);
        if (err == lc::kNoErr)
            FSSetListChanged(list);
        if (lc::ErrCode closed = CloseListHandle(&list); err == lc::kNoErr)
            err = closed;
        if (err != lc::kNoErr)
            return kXformRebuildFailed;
    }
    x->baseRect = base;
    x->refPoint = ShortPoint(static_cast<std::int16_t>(rx), static_cast<std::int16_t>(ry));
    return lc::kNoErr;
}

}  // namespace

// Applies one handle movement to an object, given in its base frame. The new transform reaches the
// caller only on full success. A return of kNoErr can also mean that nothing was to be done, as
// for a held object or a printer fit that gives the same size. After success the record names new
// lists, and the lists it named before are not deleted here.
lc::ErrCode TransformSegment(std::int16_t ref, std::int32_t dx, std::int32_t dy, SEGMENT* record,
                             SEGXFORM* xform, const ShortRect* startRect,
                             const TransformOptions& options)
{
    if (!record || !xform)
        return lc::Fail(lc::kErrRefused);
    if (!IsHandleCode(ref))
        return kXformUnknownHandle;
    SEGMENT rec = *record;
    SEGXFORM x = *xform;
    const std::uint8_t kind = GetSegKind(rec);
    if (lc::ErrCode err = FitInlinePolygonBase(rec, &x, options.recentre); err != lc::kNoErr)
        return err;
    // An object held in place is never stretched.
    if ((rec.flags & kSegCounterpart) != 0)
        return lc::kNoErr;

    const bool line = kind == kSegKindLine;
    // A line is worked on through its bounds and carries no turn, so the transform is reset and
    // the later steps take the untransformed path.
    ShortRect rect = line ? rec.bounds : x.baseRect;
    if (line)
        x = SEGXFORM{};
    // A movement along one axis decides which dimension leads when proportions are kept. The
    // caller's hint counts for diagonal movements, and when both distances are 0.
    std::int16_t axis = options.axis;
    if (dx == 0 && dy != 0)
        axis = 2;
    else if (dy == 0 && dx != 0)
        axis = 1;
    // For other kinds the crop option is ignored and the movement stretches the object.
    const bool crop = options.crop && (IsGraphicKind(kind) || kind == kSegKindGroup);
    const bool transformed =
        kind != kSegKindGroup && (x.rotation != 0 || x.skew != 0 || x.flip != 0);
    FIXMATRIX m;
    // The matrices start as identity, so the wrap scaling at the end can apply dm whether or not
    // the object is turned.
    InitFixMatrix(m);
    DMATRIX dm{}, inverse{};
    InitDMatrix(dm);
    InitDMatrix(inverse);
    if (transformed) {
        BuildSegMatrix(x, m);
        BuildSegDMatrix(x, dm);
        FixToDMatrixInverse(m, inverse);
    }

    const HandleMove hm = MoveHandle(ref, rect, dx, dy);
    const bool centre = ref == kHandleCentre;
    // Must come before the casts to 16 bits below, which would wrap a far drag back onto the page.
    if (!InPageRange(hm.hx) || !InPageRange(hm.hy) || !InPageRange(hm.kx) || !InPageRange(hm.ky))
        return kXformOutOfRange;
    ShortPoint pageH(static_cast<std::int16_t>(hm.hx), static_cast<std::int16_t>(hm.hy));
    ShortPoint pageK(static_cast<std::int16_t>(hm.kx), static_cast<std::int16_t>(hm.ky));
    if (transformed && (!MapChecked(m, hm.hx, hm.hy, &pageH) || !MapChecked(m, hm.kx, hm.ky, &pageK)))
        return kXformOutOfRange;

    const bool wraps = kind != kSegKindText && rec.wrapMode != kWrapModeNone;
    ShortRect limit = PasteboardLessMargins();
    ShortRect limitK = limit;
    // The centre handle moves two corners, so each gets its own limits: H as a top left handle,
    // code 0, and K as a bottom right one. Cropping skips these limits.
    if (wraps && !crop) {
        if (ApplyWrapLimits(centre ? 0 : ref, &rec, &limit) != lc::kNoErr)
            return kXformOutOfRange;
        if (centre) {
            limitK = CurrentPub().settings.pasteboardLimit;
            if (ApplyWrapLimits(kHandleBottomRight, &rec, &limitK) != lc::kNoErr)
                return kXformOutOfRange;
        }
    }

    CopiedLists copies;
    copies.oldWrapId = rec.wrapListId;
    copies.oldPolygonId = rec.polygon.pointListId;
    // Exit for failures once lists may have been copied. A plain return from here on would leave
    // the new lists in the store with nothing to clean them up.
    const auto fail = [&](lc::ErrCode code) {
        copies.Abandon(&rec);
        *record = rec;
        return code;
    };
    if (wraps) {
        // The copy uses the old bounds and the old transform to bring the points into the base
        // frame, so it has to precede all changes to either.
        const lc::ErrCode err =
            CopyWrapPointsForScale(ref, hm.fixed, &rec, &copies.wrap, rect, transformed, inverse);
        if (err != lc::kNoErr)
            return fail(kXformListCopyFailed);
        copies.wrapCopied = copies.wrap.list != 0;
    }
    if (kind == kSegKindPolygon) {
        if (CopyPolygonPointsForScale(ref, hm.fixed, &rec, &copies.polygon, rect) != lc::kNoErr)
            return fail(kXformListCopyFailed);
        copies.polygonCopied = copies.polygon.list != 0;
    }

    SizeLimits size = LimitsOf(rec, kind);
    if (crop) {
        // Four bytes of the graphic record are read as the fractional parts of the crop rectangle
        // rect32. They travel with it and must be updated whenever it is.
        const std::uint8_t(&frac)[4] =
            *reinterpret_cast<const std::uint8_t(*)[4]>(&rec.graphic.reserved56[0]);
        std::int32_t minW = 0, minH = 0;
        if (SizeRatioTimesTen(rec.graphic.rect32, rect, &minW, &minH) != lc::kNoErr)
            return fail(kXformTooSmall);
        size.minW = minW;
        size.minH = minH;
        ShortRect whole;
        const std::uint8_t none[4] = {0, 0, 0, 0};
        if (FullImageRect(rec.graphic.rect40, none, &whole, rec.graphic.rect32, frac, rect) != 0)
            return fail(kXformTooSmall);
        size.maxW = whole.right - whole.left;
        size.maxH = whole.bottom - whole.top;
    }

    // The moved corners in the base frame; snapping works on their page points.
    std::int32_t hx = hm.hx, hy = hm.hy, kx = hm.kx, ky = hm.ky;
    // Guides and grids belong to the page, so snapping is done on page points and the result is
    // taken back through the inverse to the base frame, where the edges are set.
    if (options.snap) {
        ShortPoint snapped;
        lc::IgnoreCode(static_cast<lc::ErrCode>(SnapPagePoint(&pageH, &snapped, kSnapModeAll)),
                       "the answer names the axes caught; the point is what counts");
        pageH = snapped;
        if (centre) {
            lc::IgnoreCode(static_cast<lc::ErrCode>(SnapPagePoint(&pageK, &snapped, kSnapModeAll)),
                           "the answer names the axes caught");
            pageK = snapped;
        }
        ShortPoint baseH = pageH, baseK = pageK;
        if (transformed && (!XformPointD(baseH, inverse) || !XformPointD(baseK, inverse)))
            return fail(kXformOutOfRange);
        hx = baseH.h;
        hy = baseH.v;
        if (centre) {
            kx = baseK.h;
            ky = baseK.v;
        }
    }
    // Tested after snapping, which may itself have carried a point past the limit.
    if (!Inside(limit, pageH.h, pageH.v) || (centre && !Inside(limitK, pageK.h, pageK.v)))
        return fail(kXformOutOfRange);

    // Edges the handle does not move keep their old values, which holds the opposite side in
    // place.
    ShortRect n = rect;
    if (HandleMovesLeft(ref) || centre)
        n.left = static_cast<std::int16_t>(hx);
    if (HandleMovesRight(ref))
        n.right = static_cast<std::int16_t>(hx);
    if (HandleMovesTop(ref) || centre)
        n.top = static_cast<std::int16_t>(hy);
    if (HandleMovesBottom(ref))
        n.bottom = static_cast<std::int16_t>(hy);
    if (centre) {
        n.right = static_cast<std::int16_t>(kx);
        n.bottom = static_cast<std::int16_t>(ky);
    }
    const PasteboardLimits pbl{CurrentPub().settings.pasteboardLimit, CurrentRedrawMargins().hx,
                               CurrentRedrawMargins().hy};

    if (crop) {
        // The size is tested before the crop is mapped, so MapCropToFrame is not given an empty or
        // inverted frame.
        if (n.right - n.left < size.minW || n.bottom - n.top < size.minH ||
            n.right <= n.left || n.bottom <= n.top)
            return fail(kXformTooSmall);
        std::uint8_t(&frac)[4] = *reinterpret_cast<std::uint8_t(*)[4]>(&rec.graphic.reserved56[0]);
        // The old fractions are copied out because frac refers to the bytes inside the record, and
        // the mapping needs the old values as input.
        const std::uint8_t oldFrac[4] = {frac[0], frac[1], frac[2], frac[3]};
        ShortRect newCrop;
        std::uint8_t newFrac[4];
        const LongRect frame{n.left, n.top, n.right, n.bottom};
        const std::uint16_t mapped = MapCropToFrame(frame, &newCrop, newFrac, rect,
                                                    rec.graphic.rect32, oldFrac,
                                                    rec.graphic.rect40, true);
        if (mapped == 1)
            return fail(kXformTooLarge);
        if (mapped != 0)
            return fail(kXformOutOfRange);
        // The new base rectangle is put in x first because TransformSegGeometry is handed x to
        // work from. It answers 0 when it refuses.
        x.baseRect = n;
        if (!transformed) {
            rec.bounds = n;
            x.refPoint = ShortPoint(n.left, n.top);
        } else if (TransformSegGeometry(&rec, &x, m, nullptr, nullptr, 0, pbl) == 0) {
            return fail(kXformOutOfRange);
        }
        // The crop and its fractions are stored together and last, after the geometry has been
        // accepted.
        rec.graphic.rect32 = newCrop;
        std::memcpy(frac, newFrac, 4);
    } else {
        if (!line) {
            // A turned text object dragged past its own top is held at zero height instead of
            // being refused.
            if (transformed && kind == kSegKindText && n.bottom < n.top)
                n.bottom = n.top;
            if (n.left >= n.right || (kind == kSegKindText ? n.top > n.bottom : n.top >= n.bottom))
                return fail(kXformTooSmall);
        }
        if (options.printerFit && (kind == kSegKindImage || kind == kSegKindImage + 1)) {
            // Whole printer dots per image pixel; the same size as before changes nothing.
            const ShortRect crop = rec.graphic.rect32;
            FitRectToPrinterResolution(rect, &n, ref, crop.right - crop.left,
                                       crop.bottom - crop.top, 0, 0, options.keepProportions,
                                       axis, nullptr);
            // Nothing changes, but the copied lists must still go, so this success leaves through
            // fail with kNoErr.
            if (n.right - n.left == rect.right - rect.left &&
                n.bottom - n.top == rect.bottom - rect.top)
                return fail(lc::kNoErr);
            // The fit counted whole pixels of the crop rectangle, so its fractions are cleared to
            // match.
            std::memset(rec.graphic.reserved56, 0, 4);
        } else if (options.keepProportions && !line) {
            // The proportions a to b come from the graphic's stored size if both words are
            // positive, else from its crop rectangle with fractions, and for other kinds from the
            // start rectangle. With none of these they stay 1 to 1 and the object becomes square.
            double a = 1.0, b = 1.0, c = 1.0, d = 1.0;
            if (IsGraphicKind(kind)) {
                const std::int16_t nw = static_cast<std::int16_t>(rec.graphic.word64);
                const std::int16_t nh = static_cast<std::int16_t>(rec.graphic.word66);
                if (nw > 0 && nh > 0) {
                    a = nw;
                    b = nh;
                } else {
                    DRect cr{};
                    const std::uint8_t(&frac)[4] =
                        *reinterpret_cast<const std::uint8_t(*)[4]>(&rec.graphic.reserved56[0]);
                    AddRectFractions(rec.graphic.rect32, frac, cr);
                    a = cr.right - cr.left;
                    b = cr.bottom - cr.top;
                }
            } else if (startRect) {
                a = startRect->right - startRect->left;
                b = startRect->bottom - startRect->top;
            }
            if (ConstrainRectAspect(kind, &n, ref, a, b, c, d, axis, nullptr) != 0)
                return fail(kXformOutOfRange);
        }
        // Sizes are tested after the printer fit and the proportions, since either may have
        // changed the dragged rectangle.
        std::int64_t w = n.right - n.left, h = n.bottom - n.top;
        if (size.asLength) {
            // With a minimum of 4 by 4 the shortest length is about 5.66, so a level line of 5 is
            // refused and one of 6 passes.
            const double length = std::hypot(double(w), double(h));
            if (length < std::hypot(double(size.minW), double(size.minH)))
                return fail(kXformTooSmall);
            // A line's edges may be crossed, giving negative sides, so the maximum is compared
            // with their absolute values.
            w = std::llabs(w);
            h = std::llabs(h);
        } else if (w < size.minW || h < size.minH) {
            return fail(kXformTooSmall);
        }
        if (w > size.maxW || h > size.maxH)
            return fail(kXformTooLarge);
        if (line) {
            rec.bounds = n;
            // The left and top edges stand for the start and the others for the end even when
            // crossed, so the line keeps its direction.
            rec.line.start = ShortPoint(n.left, n.top);
            rec.line.end = ShortPoint(n.right, n.bottom);
            x.baseRect = n;
        } else if (transformed) {
            x.baseRect = n;
            if (TransformSegGeometry(&rec, &x, m, nullptr, nullptr, 0, pbl) == 0)
                return fail(kXformOutOfRange);
        } else {
            // The earlier limit test covered the handle alone. Keeping proportions or fitting to
            // the printer may have moved other edges since, so both corners are tested again.
            if (!Inside(limit, n.left, n.top) || !Inside(centre ? limitK : limit, n.right, n.bottom))
                return fail(kXformOutOfRange);
            x.baseRect = n;
            rec.bounds = n;
            x.refPoint = ShortPoint(n.left, n.top);
        }
        if (kind == kSegKindPolygon && !HasOwnPoints(rec)) {
            // A regular polygon is generated again for its new rectangle, never scaled.
            if (copies.polygon.list != 0)
                lc::IgnoreCode(CloseListHandle(&copies.polygon.list), "the copy is replaced");
            // Set even if no copy was made, because the record may now name a newly generated
            // list. On a failure Abandon then deletes that one and restores the old id.
            copies.polygonCopied = true;
            if (RegeneratePolygonPoints(CurrentPub().store, &rec, n, false) != lc::kNoErr)
                return fail(kXformRebuildFailed);
        } else if (copies.polygonCopied) {
            // Vertices stay in the base frame, so they are scaled without a matrix and stay
            // absolute.
            SetScaleTarget(ref, n, &copies.polygon);
            if (ApplyPointScale(&rec, &copies.polygon, nullptr, false) != lc::kNoErr)
                return fail(kXformRebuildFailed);
        }
    }

    if (copies.wrapCopied) {
        // Comes after the bounds are final, because the points are stored relative to them. The
        // matrix dm is still the one of the old transform, which is the frame in which n was
        // measured.
        SetScaleTarget(ref, n, &copies.wrap);
        if (ApplyPointScale(&rec, &copies.wrap, &dm, true) != lc::kNoErr)
            return fail(kXformOutOfRange);
    }
    if (wraps && (rec.wrapMode == kWrapModeRect || copies.wrapCopied)) {
        lc::IgnoreCode(ClampWrapBoundaryToPasteboard(&rec, CurrentPub().store),
                       "a boundary that cannot be read keeps its points");
    }
    if (copies.polygon.list != 0)
        lc::IgnoreCode(CloseListHandle(&copies.polygon.list), "the scaled copy is written");
    *record = rec;
    *xform = x;
    return lc::kNoErr;
}

// Turns a change from the old size to the new into a handle movement. An object 200 wide with a
// ratio of 100 to 150 grows by 200 * 150 / 100 - 200 = 100.
lc::ErrCode ResizeSegmentByRatio(std::int16_t ref, SEGMENT* record, SEGXFORM* xform,
                                 std::int32_t oldWidth, std::int32_t oldHeight,
                                 std::int32_t newWidth, std::int32_t newHeight)
{
    if (!record || !xform)
        return lc::Fail(lc::kErrRefused);
    const bool line = GetSegKind(*record) == kSegKindLine;
    ShortRect r = record->bounds;
    std::int32_t x1 = r.left, y1 = r.top, x2 = r.right, y2 = r.bottom;
    // The bounds of a line are made again from its ends, with the start as left and top, so they
    // are crossed when the line runs left or up. TransformSegment relies on this pairing.
    if (line) {
        x1 = record->line.start.h;
        y1 = record->line.start.v;
        x2 = record->line.end.h;
        y2 = record->line.end.v;
        r.left = static_cast<std::int16_t>(x1);
        r.top = static_cast<std::int16_t>(y1);
        r.right = static_cast<std::int16_t>(x2);
        r.bottom = static_cast<std::int16_t>(y2);
        record->bounds = r;
    }
    const std::int32_t w = std::abs(x2 - x1), h = std::abs(y2 - y1);
    // A zero in the old size or in the object's own extent leaves that axis unchanged and keeps
    // the division from meeting 0.
    std::int32_t dx = (oldWidth == 0 || w == 0) ? 0 : lc::ScaleMulDivAdd(w, newWidth, oldWidth, -w);
    std::int32_t dy =
        (oldHeight == 0 || h == 0) ? 0 : lc::ScaleMulDivAdd(h, newHeight, oldHeight, -h);
    // For a line that runs from right to left, the left edge holds the end on the right of the
    // page, so left and right corner codes are exchanged to move the end that was meant.
    if (line && x2 < x1) {
        static constexpr std::pair<std::int16_t, std::int16_t> kMirror[] = {
            {0, 4}, {4, 0}, {32, 36}, {36, 32}};
        for (auto [from, to] : kMirror)
            if (ref == from) {
                ref = to;
                break;
            }
    }
    // Applied after the exchange above, so a line that runs both left and up turns code 0 into 4
    // and then 36, the opposite corner.
    if (line && y2 < y1) {
        static constexpr std::pair<std::int16_t, std::int16_t> kMirror[] = {
            {0, 32}, {32, 0}, {4, 36}, {36, 4}};
        for (auto [from, to] : kMirror)
            if (ref == from) {
                ref = to;
                break;
            }
    }
    const bool leftHandle = ref == 0 || ref == 32, rightHandle = ref == 4 || ref == 36;
    const bool topHandle = ref == 0 || ref == 4, bottomHandle = ref == 32 || ref == 36;
    // The growth becomes a direction here. A left handle on 100..300 that grows by 100 must move
    // by -100, to 0. On a crossed line the right edge has the smaller coordinate, so there it is
    // the right handle that goes negative.
    if ((leftHandle && x1 < x2) || (rightHandle && x1 >= x2))
        dx = -dx;
    if ((topHandle && y1 < y2) || (bottomHandle && y1 >= y2))
        dy = -dy;
    // TransformSegment stretches from the base rectangle, which for an object without a transform
    // is simply its bounds, so the two are brought into line first.
    if (!line && !SegHasXform(*record))
        xform->baseRect = record->bounds;
    TransformOptions options;
    options.recentre = true;
    return TransformSegment(ref, dx, dy, record, xform, &r, options);
}
