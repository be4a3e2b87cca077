/*
 * Turns mouse movement into the geometry of one working record. BeginShapeTrack gathers the
 * limits, stroke unit and aspect into a ShapeTrack, and TrackShapeDrag then polls the mouse and
 * passes each new point through ConstrainTrackPoint, which rewrites the record. DrawShapeFeedback
 * draws from that record, so the same call made before the record changes again erases what it
 * drew. Points and bounds are kept in page units; device units serve only for mouse input,
 * snapping and drawing. The publication must be current before a track begins, because limits and
 * window are read from it.
 */
#include "tools/ShapeDrag.h"

#include "tools/ShapePoints.h"
#include "tools/ToolPolygonPoints.h"
#include "tools/ToolTransform.h"

#include "store/ObjectRecords.h"
#include "store/FrameFitting.h"
#include "store/FrameOptions.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "view/DrawDC.h"
#include "view/MouseTracking.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"
#include "view/XorFeedback.h"

#include "platform/win/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The range is symmetric, so -32768 is never produced: 40000 gives 32767 and -40000 gives -32767.
std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32767, 32767));
}

bool MovesX(std::int16_t mode) { return (mode & kTrackMoveX) != 0; }
bool MovesY(std::int16_t mode) { return (mode & kTrackMoveY) != 0; }
// Zero counts as negative, so an axis without movement grows left or up when a minimum size is
// forced on it.
int Sign(std::int32_t d) { return d < 1 ? -1 : 1; }

// A coordinate kept within `span` of the anchor's (the memory library's coordinate sum
// saturates, as Clamp16 does here).
std::int16_t LimitFrom(std::int16_t anchor, std::int16_t v, std::int32_t span)
{
    // The difference is taken in 32 bits, since two 16-bit coordinates can lie up to 65535 apart.
    const std::int32_t d = v - anchor;
    if (d > span)
        return Clamp16(anchor + span);
    if (d < -span)
        return Clamp16(anchor - span);
    return v;
}

// Builds a line from the anchor to the tracked point. The direction bytes come from the raw
// differences, before the end point is straightened, so a nearly vertical line still records which
// way the drag leaned.
void ConstrainLine(ShapeTrack* t)
{
    SEGMENT& rec = *t->rec;
    const ShortPoint a = t->anchor;
    ShortPoint p = t->point;
    std::int32_t dx = p.h - a.h;
    std::int32_t dy = p.v - a.v;
    rec.kindBytes[kLineDirXAt - kSegKindPartOffset] = dx < 0 ? 1 : 0;
    rec.kindBytes[kLineDirYAt - kSegKindPartOffset] = dy < 0 ? 1 : 0;
    const std::int32_t f = t->unit;
    // An axis shorter than the stroke unit is flattened: with f = 4, dx = 3 and dy = 10 the line
    // becomes exactly vertical.
    if (std::abs(dx) < f) {
        p.h = a.h;
        if (std::abs(dy) < f)
            p.v = Clamp16(a.v + (dy > 0 ? f - 1 : -(f - 1)));   // never a point: up by f - 1
    } else if (std::abs(dy) < f) {
        p.v = a.v;
    }
    // Accepts the Shift bit 0x20 and also bit 0x40 of kTrackConstrainedLine. The drag loop sets
    // and clears only 0x20, so the constrained-line tool stays constrained with no key held.
    if ((t->mode & 0x60) != 0)
        p = ConstrainTo45(a, p);
    t->point = p;
    rec.line.start = a;
    rec.line.end = p;
    // The bounds are derived from the end points, so both must be stored first.
    SetLineSegBounds(&rec);
    t->tracked = rec.bounds;
}

// Step 5: both axes under the constraint: the smaller extent wins (a polygon keeps its aspect).
void ConstrainBoth(ShapeTrack* t, bool polygon)
{
    const ShortPoint a = t->anchor;
    ShortPoint& p = t->point;
    const std::int32_t dx = p.h - a.h, dy = p.v - a.v;
    const std::int32_t ax = std::abs(dx), ay = std::abs(dy);
    const double r = polygon ? t->ratio : 1.0;
    const auto limitX = [&](std::int32_t x) {
        return std::clamp<std::int32_t>(x, t->limits.left, t->limits.right);
    };
    const auto limitY = [&](std::int32_t y) {
        return std::clamp<std::int32_t>(y, t->limits.top, t->limits.bottom);
    };
    // The height that the dragged width asks for decides which axis gives way. With r = 2, dx =
    // 100 and dy = -80 it is 50, which fits in 80, so the width stays and the point goes to 50
    // above the anchor. With r = 1, dx = 100 and dy = 30 it is 100, so the width is cut to 30
    // instead.
    const std::int32_t heightFromWidth = static_cast<std::int32_t>(ax / r);
    if (heightFromWidth <= ay) {
        const std::int32_t y = a.v + Sign(dy) * heightFromWidth;
        const std::int32_t held = limitY(y);
        p.v = static_cast<std::int16_t>(held);
        // When the limit cut the height, the width is worked out again from what was left,
        // otherwise the aspect would be lost at the edge.
        if (held != y)
            p.h = static_cast<std::int16_t>(
                limitX(a.h + Sign(dx) * static_cast<std::int32_t>(std::abs(held - a.v) * r)));
    } else {
        const std::int32_t x = a.h + Sign(dx) * static_cast<std::int32_t>(ay * r);
        const std::int32_t held = limitX(x);
        p.h = static_cast<std::int16_t>(held);
        if (held != x)
            p.v = static_cast<std::int16_t>(
                limitY(a.v + Sign(dy) * static_cast<std::int32_t>(std::abs(held - a.h) / r)));
    }
}

// The pasteboard clamp: a tracked rectangle partly off the pasteboard is pulled back onto it.
void ClampToPasteboard(ShapeTrack* t)
{
    ShortRect& r = t->tracked;
    const ShortRect& pb = t->pasteboard;
    const ShortRect& lim = t->limits;
    const std::int32_t two = 2 * t->unit;
    // The test is against the pasteboard but the correction goes to the limits, so a rectangle
    // that is past a limit yet still on the pasteboard is left alone. The outer edge moves to the
    // limit and the opposite edge stays unless fewer than two stroke units remain: with limit 0
    // and unit 2, -50..3 becomes 0..4.
    if (r.left < pb.left || r.right > pb.right) {
        if (r.left < lim.left && r.right < lim.right) {
            r.left = lim.left;
            r.right = Clamp16(std::max<std::int32_t>(r.right, lim.left + two));
        } else if (r.left > lim.left && r.right > lim.right) {
            r.right = lim.right;
            r.left = Clamp16(std::min<std::int32_t>(r.left, lim.right - two));
        }
    }
    if (r.top < pb.top || r.bottom > pb.bottom) {
        if (r.top < lim.top && r.bottom < lim.bottom) {
            r.top = lim.top;
            r.bottom = Clamp16(std::max<std::int32_t>(r.bottom, lim.top + two));
        } else if (r.top > lim.top && r.bottom > lim.bottom) {
            r.bottom = lim.bottom;
            r.top = Clamp16(std::min<std::int32_t>(r.top, lim.bottom - two));
        }
    }
}

// The device outline of the record as it stands (polygon points scaled from `unitPoints`, the
// generated points centred on the origin, into the tracked rectangle).
std::vector<ShortPoint> FeedbackPoints(const ShapeTrack& t, const std::vector<ShortPoint>& unit,
                                       const ShortRect& unitBounds)
{
    std::vector<ShortPoint> out;
    if (unit.empty())
        return out;
    const ShortRect& r = t.tracked;
    // At least 1, so that an outline with no width or height does not divide by zero.
    const double w0 = std::max(1, unitBounds.right - unitBounds.left);
    const double h0 = std::max(1, unitBounds.bottom - unitBounds.top);
    out.reserve(unit.size());
    for (const ShortPoint& p : unit) {
        // Maps the outline's bounds onto the tracked rectangle: for an outline from -50 to 50 and
        // a rectangle from 200 to 400, the point 0 lands on 300.
        const double x = r.left + (p.h - unitBounds.left) * (r.right - r.left) / w0;
        const double y = r.top + (p.v - unitBounds.top) * (r.bottom - r.top) / h0;
        out.emplace_back(PageToDeviceX(Clamp16(static_cast<std::int32_t>(x))),
                         PageToDeviceY(Clamp16(static_cast<std::int32_t>(y))));
    }
    return out;
}

// The outline a polygon drag scales: a regular polygon's generated points, a polygon's own
// points; *bounds their bounds.
std::vector<ShortPoint> PolygonOutline(const SEGMENT& rec, ShortRect* bounds)
{
    if (!HasOwnPoints(rec))
        return RegularPolygonPoints(rec, bounds);
    std::vector<ShortPoint> points;
    lc::IgnoreCode(ReadStoredPoints(rec.polygon.pointListId, &points),
                   "no outline: no polygon feedback");
    // With no points *bounds is left untouched; FeedbackPoints returns before reading it in that
    // case.
    if (!points.empty())
        lc::IgnoreCode(PointArrayBounds(points.data(), static_cast<std::int32_t>(points.size()),
                                        bounds),
                       "points are there");
    return points;
}

ShortPoint DeviceOf(ShortPoint page) { return {PageToDeviceX(page.h), PageToDeviceY(page.v)}; }

// The snapped device point as a page point.
ShortPoint PageOfDevice(ShortPoint device)
{
    // Starts as the unsnapped point, which makes it a usable value even where snapping changes
    // nothing.
    ShortPoint snapped = device;
    static_cast<void>(SnapDevicePoint(&device, &snapped, kSnapModeAll));
    return {DeviceToPageX(snapped.h), DeviceToPageY(snapped.v)};
}

ShortPoint HeldInside(ShortPoint device, const ShortRect& pageLimits)
{
    // The limits are converted to device units so that the mouse position can be held before it is
    // snapped. The clamp relies on left <= right and top <= bottom after the conversion.
    const ShortRect d(PageToDeviceX(pageLimits.left), PageToDeviceY(pageLimits.top),
                      PageToDeviceX(pageLimits.right), PageToDeviceY(pageLimits.bottom));
    return {std::clamp(device.h, d.left, d.right), std::clamp(device.v, d.top, d.bottom)};
}

}  // namespace

std::int16_t ShapeStrokeUnit(const SEGMENT& rec)
{
    std::uint32_t weight = 0;
    switch (GetSegKind(rec)) {
    case kSegKindLine: weight = rec.line.strokeWeight; break;
    case kSegKindBox: case kSegKindEllipse: weight = rec.box.strokeWeight; break;
    case kSegKindPolygon: weight = rec.polygon.strokeWeight; break;
    default: break;
    }
    // Rounds to the nearest unit of 64: weight 100 gives 132 >> 6 = 2, and weight 0 gives 0,
    // raised to 1 below. Capping the weight first keeps the addition of 32 from wrapping.
    const std::uint32_t units = (std::min<std::uint32_t>(weight, 0x7FFFFFu) + 32) >> 6;
    return static_cast<std::int16_t>(std::clamp<std::uint32_t>(units, 1, 32767));
}

ShapeTrack BeginShapeTrack(SEGMENT* rec, ShortPoint point, ShortPoint anchor, std::int16_t mode)
{
    ShapeTrack t;
    t.rec = rec;
    t.point = point;
    t.anchor = anchor;
    t.mode = mode;
    t.limits = PasteboardLessMargins();
    t.pasteboard = CurrentPub().settings.pasteboardLimit;
    // Without a record the track keeps its default unit, ratio and size limit, and
    // ConstrainTrackPoint and TrackShapeDrag then do nothing with it.
    if (rec) {
        t.unit = ShapeStrokeUnit(*rec);
        const bool frameWithText = IsFrame(rec) && rec->contentKey != -1;
        t.sizeLimit = frameWithText || (rec->flags & kSegNoFraming) != 0;
        // A zero divisor leaves the ratio at 1.0.
        if (GetSegKind(*rec) == kSegKindPolygon && rec->polygon.reserved52 != 0)
            t.ratio = static_cast<double>(rec->polygon.reserved48) / rec->polygon.reserved52;
        t.tracked = rec->bounds;
    }
    return t;
}

ShortPoint ConstrainTo45(ShortPoint a, ShortPoint p)
{
    const std::int32_t dx = std::abs(p.h - a.h);
    const std::int32_t dy = std::abs(p.v - a.v);
    const int sx = p.h < a.h ? -1 : 1;
    const int sy = p.v < a.v ? -1 : 1;
    // Every branch shortens one axis or drops it, so the result never reaches further than the
    // input. From (0,0), the point (30,50) becomes (30,30) and (50,20) becomes (50,0). The
    // changeover lies at a slope of 1:2, about 27 degrees, not halfway between the directions.
    if (2 * dx < dy)
        p.h = a.h;
    else if (dx < dy)
        p.v = Clamp16(a.v + sy * dx);
    else if (dx < 2 * dy)
        p.h = Clamp16(a.h + sx * dy);
    else
        p.v = a.v;
    return p;
}

bool EnforceMinTrackSize(ShortPoint a, ShortPoint* p, std::int16_t mode, std::int16_t minimum,
                         const ShortRect& limits)
{
    // Works on a copy, so a failure on the vertical axis also discards a change already made to
    // the horizontal one.
    ShortPoint q = *p;
    if (MovesX(mode) && std::abs(q.h - a.h) < minimum) {
        // With minimum 4 and both coordinates at 100 the result is 96; if the left limit were 98
        // the call would fail and not try the other side.
        const std::int32_t x = a.h + Sign(q.h - a.h) * minimum;
        if (x < limits.left || x > limits.right)
            return false;
        q.h = static_cast<std::int16_t>(x);
    }
    if (MovesY(mode) && std::abs(q.v - a.v) < minimum) {
        const std::int32_t y = a.v + Sign(q.v - a.v) * minimum;
        if (y < limits.top || y > limits.bottom)
            return false;
        q.v = static_cast<std::int16_t>(y);
    }
    *p = q;
    return true;
}

void ConstrainTrackPoint(ShapeTrack* t)
{
    if (!t || !t->rec)
        return;
    // The length limit comes before the other rules, so that they work on a point already within
    // reach of the anchor.
    if (t->sizeLimit) {
        t->point.h = LimitFrom(t->anchor.h, t->point.h, kTrackSizeLimit);
        t->point.v = LimitFrom(t->anchor.v, t->point.v, kTrackSizeLimit);
    }
    const std::uint8_t kind = GetSegKind(*t->rec);
    if (kind == kSegKindLine) {
        ConstrainLine(t);
        return;
    }
    // Twice the unit can reach 65534, which does not fit in 16 bits.
    const std::int16_t minimum = Clamp16(2 * t->unit);
    static_cast<void>(EnforceMinTrackSize(t->anchor, &t->point, t->mode, minimum, t->limits));
    if ((t->mode & kTrackConstrain) != 0 && MovesX(t->mode) && MovesY(t->mode)) {
        ConstrainBoth(t, kind == kSegKindPolygon);
        // Applied again because keeping the aspect can shrink an axis below the minimum: a width
        // of 4 at ratio 2 gives a height of 2. Here the minimum takes precedence over the exact
        // aspect.
        static_cast<void>(EnforceMinTrackSize(t->anchor, &t->point, t->mode, minimum, t->limits));
    }
    // Starting from the record's bounds keeps the axis that a side handle does not move; during a
    // drag that is the extent the previous step left.
    ShortRect r = t->rec->bounds;
    if (MovesX(t->mode)) {
        r.left = std::min(t->point.h, t->anchor.h);
        r.right = std::max(t->point.h, t->anchor.h);
    }
    if (MovesY(t->mode)) {
        r.top = std::min(t->point.v, t->anchor.v);
        r.bottom = std::max(t->point.v, t->anchor.v);
    }
    // A side handle with the constraint: the other axis takes the same extent about the
    // anchor's coordinate there (the object's centre on that axis).
    if ((t->mode & kTrackConstrain) != 0 && MovesX(t->mode) != MovesY(t->mode)) {
        const bool x = MovesX(t->mode);
        const std::int32_t extent = x ? r.right - r.left : r.bottom - r.top;
        // The ratio is width over height, so a moved width is divided by it to give the height,
        // and a moved height is multiplied by it to give the width.
        const double scale = kind == kSegKindPolygon ? (x ? 1.0 / t->ratio : t->ratio) : 1.0;
        std::int32_t half = static_cast<std::int32_t>(extent * scale * 0.5);
        const std::int32_t centre = x ? (r.top + r.bottom) / 2 : (r.left + r.right) / 2;
        const std::int32_t lo = x ? t->limits.top : t->limits.left;
        const std::int32_t hi = x ? t->limits.bottom : t->limits.right;
        // The nearer limit bounds both halves, which keeps the shape centred: extent 100 about
        // centre 200 gives 150..250, but with a limit at 170 it gives 170..230. If the result
        // falls below the minimum, the other axis is left as it was.
        half = std::min({half, centre - lo, hi - centre});
        if (half * 2 >= minimum) {
            if (x) {
                r.top = Clamp16(centre - half);
                r.bottom = Clamp16(centre + half);
            } else {
                r.left = Clamp16(centre - half);
                r.right = Clamp16(centre + half);
            }
        }
    }
    t->tracked = r;
    // The clamp alters only t->tracked, so the record's bounds must be copied after it. t->point
    // keeps its value from before the clamp.
    ClampToPasteboard(t);
    t->rec->bounds = t->tracked;
}

void DrawShapeFeedback(const SEGMENT& rec, const ShortPoint* points, int count)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    const std::uint8_t kind = GetSegKind(rec);
    if (kind == kSegKindLine) {
        const POINT ends[2] = {{PageToDeviceX(rec.line.start.h), PageToDeviceY(rec.line.start.v)},
                               {PageToDeviceX(rec.line.end.h), PageToDeviceY(rec.line.end.v)}};
        XorPointList(ends, 2, false);
        return;
    }
    // A polygon with fewer than two points falls through and is shown as the rectangle of its
    // bounds.
    if (kind == kSegKindPolygon && points && count > 1) {
        std::vector<POINT> device(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            device[static_cast<std::size_t>(i)] = POINT{points[i].h, points[i].v};
        XorPointList(device.data(), count, true);
        return;
    }
    const ShortRect& b = rec.bounds;
    const int l = PageToDeviceX(b.left), t = PageToDeviceY(b.top);
    const int r = PageToDeviceX(b.right), btm = PageToDeviceY(b.bottom);
    if (kind == kSegKindEllipse) {
        // With a black pen this mode inverts the pixels under the outline, so a second identical
        // call restores them. The null brush keeps the interior untouched.
        const int oldRop = SetROP2(dc, R2_NOTXORPEN);
        const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        // GDI leaves out the right and bottom edges of the rectangle it is given, hence the extra
        // pixel on each.
        Ellipse(dc, l, t, r + 1, btm + 1);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        SetROP2(dc, oldRop);
        return;
    }
    Quad q;
    q.points[0] = ShortPoint(static_cast<std::int16_t>(l), static_cast<std::int16_t>(t));
    q.points[1] = ShortPoint(static_cast<std::int16_t>(r), static_cast<std::int16_t>(t));
    q.points[2] = ShortPoint(static_cast<std::int16_t>(r), static_cast<std::int16_t>(btm));
    q.points[3] = ShortPoint(static_cast<std::int16_t>(l), static_cast<std::int16_t>(btm));
    XorQuadOutline(q, false, PS_SOLID);
}

void TrackShapeDrag(ShapeTrack* t)
{
    if (!t || !t->rec)
        return;
    const HWND window = CurrentPub().windowParts.window;
    // Without a window or device context the geometry is still worked out and only the drawing is
    // skipped. The flag also ensures that PopWindowDC runs only after a successful push.
    const bool drawing = window != 0 && PushWindowDC(window) != 0;
    // A regular polygon's generated points, centred on the origin, scaled into each step.
    std::vector<ShortPoint> unitPoints;
    ShortRect unitBounds{};
    // Taken once, before any step changes the bounds, so each step scales from the original
    // outline and rounding does not build up.
    if (GetSegKind(*t->rec) == kSegKindPolygon)
        unitPoints = PolygonOutline(*t->rec, &unitBounds);
    // Holds the points last drawn, since erasing needs exactly the same ones.
    std::vector<ShortPoint> shown;
    const auto draw = [&] {
        if (drawing)
            DrawShapeFeedback(*t->rec, shown.data(), static_cast<int>(shown.size()));
    };
    const auto step = [&](std::uint16_t buttons) {
        // Read anew at each step, so pressing or releasing Shift in mid-drag takes effect at once.
        // A kTrackConstrain bit passed in by the caller does not survive a step without the key or
        // button.
        if ((buttons & (kDragShift | kDragMiddle)) != 0)
            t->mode = static_cast<std::int16_t>(t->mode | kTrackConstrain);
        else
            t->mode = static_cast<std::int16_t>(t->mode & ~kTrackConstrain);
        ConstrainTrackPoint(t);
        shown = FeedbackPoints(*t, unitPoints, unitBounds);
        draw();
        if (drawing)
            MoveRulerMarkers(DeviceOf(t->point));
    };

    const ShortPoint press = DeviceOf(t->point);
    ShortPoint device = press;
    std::uint16_t buttons = window != 0 ? GetDragState(window, &device) : 0;
    // Small jitter leaves the starting point exactly as passed in, unsnapped: 2 pixels across and
    // 1 down add up to 3 and do not count.
    if (buttons != 0 && std::abs(device.h - press.h) + std::abs(device.v - press.v) >
                            kShapePressSlack)
        t->point = PageOfDevice(HeldInside(device, t->limits));
    // Runs even if the buttons are already up, so the record always gets one constrained result
    // and the feedback is drawn once, ready for the first erase.
    step(buttons);
    ShortPoint last = device;
    std::uint16_t lastButtons = buttons;
    while (buttons != 0) {
        buttons = GetDragState(window, &device);
        // The position read at release is not used; the shape stays as the last step left it.
        if (buttons == 0)
            break;
        // Movement along an axis that the handle does not move is ignored, which avoids needless
        // redrawing. A change of buttons or Shift alone still causes a step.
        const bool moved = (MovesX(t->mode) && device.h != last.h) ||
                           (MovesY(t->mode) && device.v != last.v);
        if (!moved && buttons == lastButtons)
            continue;
        last = device;
        lastButtons = buttons;
        // Must come before step, which changes both the record and the points that this drawing
        // depends on; in the other order the old outline would stay on the screen.
        draw();   // the old feedback away
        t->point = PageOfDevice(HeldInside(device, t->limits));
        step(buttons);
    }
    // Erases the outline of the last step, whose geometry is still in the record.
    draw();
    if (drawing)
        PopWindowDC(window);
}
