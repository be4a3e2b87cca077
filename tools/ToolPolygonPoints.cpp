/*
 * Builds the vertices of regular polygons and stars, fits polygon points into a rectangle, and
 * snaps the size of a resized image to the printer's resolution. RegeneratePolygonPoints drives
 * the polygon side: it drops the old generated list, has MakeRegularPolygonPoints leave
 * origin-centred points in the store, has ScalePointList put a scaled copy in a temporary list,
 * and copies that back. Centring must come before scaling, because the scale record then needs
 * only the rectangle's centre as its offset. FitRectToPrinterResolution stands apart and works on
 * rectangles alone.
 */
#include "tools/ToolPolygonPoints.h"

#include "tools/Invalidate.h"
#include "tools/ToolTransformCodes.h"

#include "foundation/ScaledMath.h"
#include "store/FrameFitting.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/SegXformStore.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The range is symmetric, so a clamped coordinate can be negated and still fit in 16 bits.
constexpr std::int32_t kPageMax = 32767;

// Both -1 and 0 in a record mean that it names no list.
bool HasList(std::int16_t id) { return id != -1 && id != 0; }

std::int16_t Clamp16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -kPageMax, kPageMax));
}

// The type is checked before the read, so a record that names some other kind of list fails with
// kErrStoreWrongType instead of having its bytes taken for points.
lc::ErrCode ReadPoints(HSTORELIST list, std::vector<ShortPoint>* out)
{
    if (FSGetListType(list) != kPointRecordType)
        return lc::Fail(kErrStoreWrongType);
    return ReadPointList(list, out);
}

ShortRect BoundsOf(const std::vector<ShortPoint>& points)
{
    ShortRect r{0, 0, 0, 0};
    lc::IgnoreCode(PointArrayBounds(points.data(), static_cast<std::int32_t>(points.size()), &r),
                   "no points: empty bounds");
    return r;
}

// The points moved so that their bounds are centred on the origin; *bounds the bounds then.
void CentreOnOrigin(std::vector<ShortPoint>* points, ShortRect* bounds)
{
    *bounds = ShortRect{0, 0, 0, 0};
    if (points->empty())
        return;
    const ShortRect b = BoundsOf(*points);
    // Halving the size rounds down, so an odd size leaves one unit more on the right or bottom. A
    // pentagon spans -15000 to 12135 in y: cy is -15000 + 13567 = -1433, and the moved bounds are
    // -13567 to 13568.
    const std::int16_t cx = static_cast<std::int16_t>(b.left + (b.right - b.left) / 2);
    const std::int16_t cy = static_cast<std::int16_t>(b.top + (b.bottom - b.top) / 2);
    for (ShortPoint& p : *points)
        p = ShortPoint(Clamp16(p.h - cx), Clamp16(p.v - cy));
    *bounds = BoundsOf(*points);
}

// The generated points of a regular polygon or star, on the circle about the origin.
std::vector<ShortPoint> CirclePoints(const SEGMENT& polygon)
{
    // The record's bytes are brought into range here, so the divisions by sides below cannot meet
    // a zero.
    const int sides = std::clamp<int>(polygon.polygon.outline64, 3, 100);
    const int inset = std::min<int>(polygon.polygon.outline65, 100);
    const double pi = std::numbers::pi;
    double step = 2.0 * pi / sides;
    int count = sides;
    double inner = kRegularPolygonRadius;
    // A star has twice the points, at half the angle, with every second one on the inner radius.
    // That radius starts from the distance to the middle of a plain polygon's edge, so a small
    // inset barely dents the edges and 100 puts the inner points at the centre. Five sides with
    // inset 50 give 0.809 x 0.5 x 15000, about 6068.
    if (inset > 0) {
        step /= 2.0;
        count *= 2;
        inner = std::cos(pi / sides) * (1.0 - inset * 0.01) * kRegularPolygonRadius;
    }
    std::vector<ShortPoint> points;
    points.reserve(static_cast<std::size_t>(count));
    // Starting half a step past 90 degrees gives the shape a level bottom edge, as y grows
    // downward. A pentagon starts at 126 degrees with (-8817, 12135) and has its tip at 270
    // degrees, (0, -15000).
    double a = pi / sides + pi / 2.0;
    for (int i = 0; i < count; ++i, a += step) {
        const double r = (inset > 0 && (i & 1) != 0) ? inner : kRegularPolygonRadius;
        points.emplace_back(Clamp16(std::llround(std::cos(a) * r)),
                            Clamp16(std::llround(std::sin(a) * r)));
    }
    return points;
}

// Scales the distance from the fixed point, then adds the offset. With v 100, fixed 20, offset 5
// and sizes 200 to 300, the distance 80 becomes 120 and the answer is 145. An old size of 0 skips
// the division and only moves the point.
std::int32_t ScaleAxis(std::int32_t v, std::int32_t fixed, std::int32_t offset,
                       std::int32_t oldSize, std::int32_t newSize)
{
    std::int32_t d = v - fixed;
    if (oldSize != newSize && oldSize != 0)
        d = lc::ScaleMulDivAdd(d, newSize, oldSize, 0);
    return Clamp16(static_cast<std::int64_t>(fixed) + offset + d);
}

// The target rectangle brought to the aspect of the generated points (width unit : height
// unit), kept inside the pasteboard less the handle half-size.
ShortRect FitRectToAspect(ShortRect r, std::int32_t widthUnit, std::int32_t heightUnit)
{
    // The caller passes units of at least 1, so the ratio is above zero and can be divided by
    // below.
    const double ratio = heightUnit == 0 ? 1.0 : static_cast<double>(widthUnit) / heightUnit;
    const ShortRect inner = PasteboardLessMargins();
    const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
    // The shorter side is kept and the other follows from it, with the top left corner fixed. At
    // 28532 : 27135 a rectangle 1000 wide and 1500 high becomes 951 high.
    if (h >= w) {
        std::int32_t bottom = r.top + static_cast<std::int32_t>(w / ratio);
        std::int32_t right = r.right;
        // The derived side can be longer than the one it replaces, for instance when the ratio is
        // below 1. If it passes the margin it is pinned there, and the kept side is recomputed
        // from the room left so that the aspect holds.
        if (bottom > inner.bottom) {
            bottom = inner.bottom;
            right = r.left + static_cast<std::int32_t>((inner.bottom - r.top) * ratio);
        }
        r.bottom = Clamp16(bottom);
        r.right = Clamp16(right);
    } else {
        std::int32_t right = r.left + static_cast<std::int32_t>(h * ratio);
        std::int32_t bottom = r.bottom;
        if (right > inner.right) {
            right = inner.right;
            bottom = r.top + static_cast<std::int32_t>((inner.right - r.left) / ratio);
        }
        r.right = Clamp16(right);
        r.bottom = Clamp16(bottom);
    }
    return r;
}

}  // namespace

std::vector<ShortPoint> RegularPolygonPoints(const SEGMENT& polygon, ShortRect* bounds)
{
    std::vector<ShortPoint> points = CirclePoints(polygon);
    ShortRect b{0, 0, 0, 0};
    CentreOnOrigin(&points, &b);
    if (bounds)
        *bounds = b;
    return points;
}

lc::ErrCode MakeRegularPolygonPoints(SEGMENT* polygon, HSTORE store, ShortRect* bounds)
{
    if (!polygon || !bounds || GetSegKind(*polygon) != kSegKindPolygon)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    std::vector<ShortPoint> points;
    // Both branches end with the list open and its points in memory, so the centring and writing
    // below serve both. The generated branch does not delete a list the record already names;
    // RegeneratePolygonPoints does that before calling.
    if (!HasOwnPoints(*polygon)) {
        std::int16_t id = -1;
        if (lc::ErrCode err = NewPointList(store, 1, &id, &list); err != lc::kNoErr)
            return err;
        points = CirclePoints(*polygon);
        lc::ErrCode err = FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()), 0,
                                        points.data());
        if (err != lc::kNoErr) {
            // The handle is closed before the list is deleted, and the record is set to -1 so that
            // it does not name a deleted list.
            lc::IgnoreCode(CloseListHandle(&list), "the insert's failure is answered");
            lc::IgnoreCode(DeleteListById(store, &id), "a half-built list goes");
            polygon->polygon.pointListId = -1;
            return err;
        }
        polygon->polygon.pointListId = id;
    } else {
        if (!HasList(polygon->polygon.pointListId))
            return lc::Fail(lc::kErrRefused);
        if (lc::ErrCode err = FSOpenList(store, polygon->polygon.pointListId, 1, &list);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = ReadPoints(list, &points); err != lc::kNoErr) {
            lc::IgnoreCode(CloseListHandle(&list), "the read's failure is answered");
            return err;
        }
    }
    lc::ErrCode err = lc::kNoErr;
    ShortRect b{0, 0, 0, 0};
    if (!points.empty()) {
        // For a polygon with its own points this rewrites the stored list itself, so its page
        // position is lost unless the caller places it again.
        CentreOnOrigin(&points, &b);
        err = WritePointList(list, points);
    }
    // The list is closed even after a failed write. The first error is the one answered, and
    // *bounds is set only on success.
    if (lc::ErrCode closed = CloseListHandle(&list); err == lc::kNoErr)
        err = closed;
    if (err == lc::kNoErr)
        *bounds = b;
    return err;
}

// The caller owns the result: it must close *out and delete *id when they are set. A point off the
// pasteboard is not an error; the answer is then kNoErr with *ok false, so both must be tested.
lc::ErrCode ScalePointList(const ScaleRecord* scale, const DMATRIX* matrix, HSTORELIST* out,
                           std::int16_t* id, bool* ok)
{
    if (!scale || !out || !id || !ok || scale->list == 0)
        return lc::Fail(lc::kErrRefused);
    *ok = false;
    *id = -1;
    *out = 0;
    std::vector<ShortPoint> points;
    if (lc::ErrCode err = ReadPoints(scale->list, &points); err != lc::kNoErr)
        return err;
    const ShortRect inner = PasteboardLessMargins();
    bool fits = true;
    for (ShortPoint& p : points) {
        p = ShortPoint(
            static_cast<std::int16_t>(ScaleAxis(p.h, scale->fixedX, scale->dx, scale->oldWidth,
                                                scale->newWidth)),
            static_cast<std::int16_t>(ScaleAxis(p.v, scale->fixedY, scale->dy, scale->oldHeight,
                                                scale->newHeight)));
        // Without a matrix there is no pasteboard test, and only the 16-bit clamp limits the
        // points. With one, points exactly on the margin still pass.
        if (matrix && (!XformPointD(p, *matrix) || p.h < inner.left || p.h > inner.right ||
                       p.v < inner.top || p.v > inner.bottom)) {
            fits = false;
            break;
        }
    }
    if (!fits)
        return lc::kNoErr;
    // The list is made only after all points have passed, so a rejected drag leaves nothing to
    // undo. It goes into the current publication's store, which is the store its id must be
    // deleted from.
    const HSTORE store = CurrentPub().store;
    std::int16_t made = -1;
    HSTORELIST list = 0;
    if (lc::ErrCode err = NewPointList(store, 1, &made, &list); err != lc::kNoErr)
        return err;
    if (!points.empty()) {
        if (lc::ErrCode err = FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()),
                                            0, points.data());
            err != lc::kNoErr) {
            lc::IgnoreCode(CloseListHandle(&list), "the insert's failure is answered");
            lc::IgnoreCode(DeleteListById(store, &made), "nothing names the new list");
            return err;
        }
    }
    *out = list;
    *id = made;
    *ok = true;
    return lc::kNoErr;
}

lc::ErrCode RegeneratePolygonPoints(HSTORE store, SEGMENT* polygon, const ShortRect& rect,
                                    bool fitAspect)
{
    if (!polygon || GetSegKind(*polygon) != kSegKindPolygon)
        return lc::Fail(lc::kErrRefused);
    if (!HasOwnPoints(*polygon) && HasList(polygon->polygon.pointListId)) {
        std::int16_t old = polygon->polygon.pointListId;
        // The id is passed as a copy, so the record keeps naming the list if the delete fails.
        if (lc::ErrCode err = DeleteListById(store, &old); err != lc::kNoErr)
            return err;
        polygon->polygon.pointListId = -1;
    }
    ShortRect generated{};
    if (lc::ErrCode err = MakeRegularPolygonPoints(polygon, store, &generated); err != lc::kNoErr)
        return err;
    // A minimum of 1 keeps flat shapes from giving a zero divisor in the aspect or the scale.
    const std::int32_t widthUnit = std::max(1, generated.right - generated.left);
    const std::int32_t heightUnit = std::max(1, generated.bottom - generated.top);
    polygon->polygon.reserved48 = widthUnit;
    polygon->polygon.reserved52 = heightUnit;
    ShortRect target = rect;
    if (fitAspect && !SegHasXform(*polygon))
        target = FitRectToAspect(target, widthUnit, heightUnit);

    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, polygon->polygon.pointListId, 1, &list);
        err != lc::kNoErr)
        return err;
    // The fixed point stays at 0, the centre of the generated bounds, and dx and dy carry it to
    // the rectangle's centre. For a pentagon 28532 wide and a target from 1000 to 2000, the
    // leftmost point -14266 becomes -500, and 1500 - 500 gives 1000.
    ScaleRecord scale{};
    scale.list = list;
    scale.dx = target.left + (target.right - target.left) / 2;
    scale.dy = target.top + (target.bottom - target.top) / 2;
    scale.oldWidth = widthUnit;
    scale.oldHeight = heightUnit;
    scale.newWidth = target.right - target.left;
    scale.newHeight = target.bottom - target.top;
    HSTORELIST temp = 0;
    std::int16_t tempId = -1;
    bool ok = false;
    lc::ErrCode err = ScalePointList(&scale, nullptr, &temp, &tempId, &ok);
    if (err == lc::kNoErr && ok) {
        std::vector<ShortPoint> points;
        err = ReadPoints(temp, &points);
        // The scaled points go back into the record's own list, so its id stays valid and the
        // temporary list can go.
        if (err == lc::kNoErr)
            err = WritePointList(list, points);
    }
    // temp and tempId start as "none", so this clean-up also holds when the scaling made no list.
    if (temp != 0)
        lc::IgnoreCode(CloseListHandle(&temp), "the temporary list goes");
    if (HasList(tempId))
        lc::IgnoreCode(DeleteListById(store, &tempId), "the temporary list goes");
    if (lc::ErrCode closed = CloseListHandle(&list); err == lc::kNoErr)
        err = closed;
    return err;
}

std::int16_t FitRectToPrinterResolution(const ShortRect& oldRect, ShortRect* newRect,
                                        std::int16_t handle, std::int32_t cropWidth,
                                        std::int32_t cropHeight, std::int32_t resolutionX,
                                        std::int32_t resolutionY, bool proportional,
                                        std::int16_t axis, ShortPoint* out)
{
    if (!newRect)
        return 0;
    if (resolutionX <= 0)
        resolutionX = 300;
    if (resolutionY <= 0)
        resolutionY = 300;
    ShortRect n = *newRect;
    // The width of the image at one printer dot per pixel; sizes are counted in multiples of it.
    // 200 pixels at 300 dpi give 960, so a dragged width of 2000 rounds to 2 multiples, 1920.
    const std::int32_t unitW =
        std::max(1, lc::ScaleMulDivAdd(std::max(cropWidth, 1), 1440, resolutionX, 0));
    const std::int32_t unitH =
        std::max(1, lc::ScaleMulDivAdd(std::max(cropHeight, 1), 1440, resolutionY, 0));
    const std::int32_t oldW = oldRect.right - oldRect.left, oldH = oldRect.bottom - oldRect.top;
    std::int32_t nx = ((n.right - n.left) + unitW / 2) / unitW;
    std::int32_t ny = ((n.bottom - n.top) + unitH / 2) / unitH;
    // The size is computed from the pixels, not as count x unit, so the unit's rounding does not
    // add up. One pixel at 300 dpi is 4.8, rounded to 5; ten multiples give 48 here, not 50.
    const auto sizeOf = [](std::int32_t crop, std::int32_t count, std::int32_t res) {
        return static_cast<std::int32_t>(
            (static_cast<std::int64_t>(crop) * 1440 * count + res / 2) / res);
    };
    // With the size unchanged, rounding could widen the image while lowering it, or the reverse.
    // The y count then moves one step to follow x.
    if (n.right - n.left == oldW && n.bottom - n.top == oldH) {
        const std::int32_t w = sizeOf(cropWidth, nx, resolutionX);
        const std::int32_t h = sizeOf(cropHeight, ny, resolutionY);
        if (w > oldW && h < oldH)
            ++ny;
        else if (w < oldW && h > oldH)
            --ny;
    }
    // The room on the side the handle moves, in whole units.
    const ShortRect inner = PasteboardLessMargins();
    const bool centre = handle == kHandleCentre;
    std::int32_t roomW = 0, roomH = 0;
    if (centre) {
        // A resize about the centre grows both ways, so the nearer margin decides: with 1000 free
        // on one side and 600 on the other, the room is 1200.
        roomW = 2 * std::min(oldRect.left + oldW / 2 - inner.left, inner.right - oldRect.left - oldW / 2);
        roomH = 2 * std::min(oldRect.top + oldH / 2 - inner.top, inner.bottom - oldRect.top - oldH / 2);
    } else {
        roomW = HandleMovesLeft(handle) ? n.right - inner.left : inner.right - n.left;
        roomH = HandleMovesTop(handle) ? n.bottom - inner.top : inner.bottom - n.top;
    }
    // At least one multiple is allowed even where the room is smaller; this also keeps the clamp
    // bounds in order, and pin cuts the edges to the margin later.
    const std::int32_t maxX = std::max(1, roomW / unitW), maxY = std::max(1, roomH / unitH);
    nx = std::clamp(nx, 1, maxX);
    ny = std::clamp(ny, 1, maxY);
    const bool corner = centre || handle == kHandleTopLeft || handle == kHandleTopRight ||
                        handle == kHandleBottomLeft || handle == kHandleBottomRight;
    if (proportional) {
        if (corner) {
            // axis picks the leading count: 0 the smaller, 2 the y count, otherwise the x count.
            // With nx 5, ny 3 and axis 1 the value is 5, cut to 4 if maxY is 4.
            std::int32_t v = axis == 0 ? std::min(nx, ny) : axis == 2 ? ny : nx;
            v = std::min({v, maxX, maxY});
            nx = ny = v;
        } else if (handle == kHandleTop || handle == kHandleBottom) {
            // A top or bottom handle drags only y, so x takes its count from y; the side handles
            // do the reverse.
            nx = std::min(ny, maxX);
        } else {
            ny = std::min(nx, maxY);
        }
    }
    const std::int32_t w = sizeOf(cropWidth, nx, resolutionX);
    const std::int32_t h = sizeOf(cropHeight, ny, resolutionY);
    const bool sideX = handle == kHandleTop || handle == kHandleBottom;
    const bool sideY = handle == kHandleLeft || handle == kHandleRight;
    const auto pin = [](std::int32_t v, std::int32_t lo, std::int32_t hi) {
        return static_cast<std::int16_t>(std::clamp(v, lo, std::max(lo, hi)));
    };
    // An axis the handle does not drag but the proportion changes grows evenly about the old
    // centre. Otherwise the edge opposite the handle stays where it is.
    if (centre || (proportional && sideX)) {
        const std::int32_t cx = oldRect.left + oldW / 2;
        n.left = pin(cx - w / 2, inner.left, inner.right);
        n.right = pin(n.left + w, inner.left, inner.right);
    } else if (HandleMovesLeft(handle)) {
        n.left = pin(n.right - w, inner.left, inner.right);
    } else if (HandleMovesRight(handle)) {
        n.right = pin(n.left + w, inner.left, inner.right);
    }
    if (centre || (proportional && sideY)) {
        const std::int32_t cy = oldRect.top + oldH / 2;
        n.top = pin(cy - h / 2, inner.top, inner.bottom);
        n.bottom = pin(n.top + h, inner.top, inner.bottom);
    } else if (HandleMovesTop(handle)) {
        n.top = pin(n.bottom - h, inner.top, inner.bottom);
    } else if (HandleMovesBottom(handle)) {
        n.bottom = pin(n.top + h, inner.top, inner.bottom);
    }
    *newRect = n;
    if (out) {
        const std::int16_t x = HandleMovesLeft(handle) ? n.left : HandleMovesRight(handle) ? n.right
                                                                                          : static_cast<std::int16_t>(n.left + (n.right - n.left) / 2);
        const std::int16_t y = HandleMovesTop(handle) ? n.top : HandleMovesBottom(handle) ? n.bottom
                                                                                          : static_cast<std::int16_t>(n.top + (n.bottom - n.top) / 2);
        *out = ShortPoint(x, y);
    }
    // Only the size counts: a rectangle that moved but kept its width and height answers 0.
    return (n.right - n.left != oldW || n.bottom - n.top != oldH) ? 1 : 0;
}
