// Inverting outlines (XorFeedback.h).
#include "view/XorFeedback.h"

#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/Handles.h"
#include "view/ViewTransform.h"

#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/SegXformStore.h"

#include "platform/win/Gdi.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint8_t kWrapRectangular = 2;
constexpr std::uint8_t kWrapIrregular = 4;
// The irregular and custom modes both lead to the stored wrap boundary in DrawSegmentOutline; only
// the rectangular mode is drawn from the standoffs.
constexpr std::uint8_t kWrapCustom = 8;
// The most points an outline takes from a list.
constexpr std::uint32_t kMaxOutlinePoints = 32767;

struct FeedbackState {
    int dottedThreshold = 512;
};

// The function-local static makes one state that lasts for the whole process, so a threshold set
// once holds for every later DrawDottedBounds call.
FeedbackState& Feedback()
{
    static FeedbackState state;
    return state;
}

// Selects a one-pixel black pen of `penStyle` and ROP2 code 10 into the current DC for the
// scope, and puts the previous pen and raster operation back.
class XorPen {
public:
    // A zero m_dc doubles as the failure mark: with no current DC or no pen, the object tests
    // false and the destructor has nothing to put back. Callers test it before they draw.
    explicit XorPen(int penStyle)
    {
        m_dc = CurrentDrawDC();
        if (m_dc == 0)
            return;
        m_pen = CreatePen(penStyle, 1, RGB(0, 0, 0));
        if (m_pen == 0) {
            m_dc = 0;
            return;
        }
        m_oldPen = SelectObject(m_dc, m_pen);
        // This mode computes NOT (destination XOR pen). A black pen is all zero bits, so the
        // result is plain NOT destination, and a second pass restores the pixels. A white pen
        // would change nothing.
        m_oldRop = SetROP2(m_dc, R2_NOTXORPEN);
    }
    ~XorPen()
    {
        if (m_dc == 0)
            return;
        SetROP2(m_dc, m_oldRop);
        if (m_oldPen != 0)
            SelectObject(m_dc, m_oldPen);
        // The pen is deleted only after the old one is selected again, because GDI must not delete
        // a pen that is still selected into a DC.
        DeleteObject(m_pen);
    }
    // A copy would restore the DC and delete the same pen a second time, so copying is ruled out.
    XorPen(const XorPen&) = delete;
    XorPen& operator=(const XorPen&) = delete;

    explicit operator bool() const { return m_dc != 0; }

private:
    HDC m_dc = 0;
    HPEN m_pen = 0;
    HGDIOBJ m_oldPen = 0;
    int m_oldRop = 0;
};

void Marker(POINT p)
{
    DrawVertexMarker(p.x, p.y, HandleSize());
}

bool ShowsEdges()
{
    return (GetVertexDisplayMode() & kShowVertexEdges) != 0;
}

bool ShowsMarkers()
{
    return (GetVertexDisplayMode() & kShowVertexMarkers) != 0;
}

POINT DevicePoint(ShortPoint page)
{
    // The parameter is a by-value copy, so converting it in place leaves the caller's point alone.
    PagePointToDevice(&page, &page);
    return POINT{page.h, page.v};
}

// Every point of the list `listId` of the current publication.
lc::ErrCode ReadPoints(std::int16_t listId, std::vector<ShortPoint>* out)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(CurrentPub().store, listId, 0, &list); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    // The elements are read straight into ShortPoint storage, so a list of another record type is
    // refused before any bytes are copied.
    if (FSGetListType(list) != kPointRecordType) {
        err = lc::Fail(kErrStoreWrongType);
    } else {
        // A longer list is cut to its first 32767 points without an error; an empty list gives an
        // empty vector and kNoErr.
        const std::uint32_t count = std::min(FSGetListElementCount(list), kMaxOutlinePoints);
        out->resize(count);
        if (count != 0)
            err = FSReadBytes(list, 0, count, out->data());
    }
    // The list is closed on the wrong-type and failed-read paths too, and the error from those
    // steps is the one returned.
    lc::IgnoreCode(FSCloseList(list), "opened read-only above");
    return err;
}

}  // namespace

void XorQuadOutline(const Quad& quad, bool withMarkers, int penStyle)
{
    {
        // The inner scope ends the pen's life before the markers are drawn, so they meet the DC
        // with its previous pen and raster operation.
        XorPen pen(penStyle);
        if (!pen)
            return;
        for (int i = 0; i < 4; ++i) {
            const ShortPoint a = quad.points[i];
            // The modulo closes the figure: for i = 3 the next corner is 0.
            const ShortPoint b = quad.points[(i + 1) % 4];
            DrawSegmentLine(POINT{a.h, a.v}, POINT{b.h, b.v});
        }
    }
    if (withMarkers)
        for (const ShortPoint p : quad.points)
            Marker(POINT{p.h, p.v});
}

void XorPointList(const POINT* points, int count, bool closed)
{
    if (points == nullptr || count <= 0)
        return;
    if (ShowsEdges() && count > 1) {
        XorPen pen(PS_SOLID);
        if (!pen)
            return;
        for (int i = 0; i + 1 < count; ++i)
            DrawSegmentLine(points[i], points[i + 1]);
        // With two points the closing edge would retrace the only edge and invert it back to
        // invisible, so closing needs at least three.
        if (closed && count > 2)
            DrawSegmentLine(points[count - 1], points[0]);
    }
    if (ShowsMarkers())
        for (int i = 0; i < count; ++i)
            Marker(points[i]);
}

lc::ErrCode XorSegmentOutline(const SEGMENT* seg, bool standoff)
{
    if (seg == nullptr)
        return lc::Fail(lc::kErrRefused);
    // Without a DC the call succeeds before the transform is looked up, so no store error can come
    // from it.
    if (CurrentDrawDC() == 0)
        return lc::kNoErr;
    if (GetSegKind(*seg) == kSegKindLine) {
        const POINT ends[2] = {DevicePoint(seg->line.start), DevicePoint(seg->line.end)};
        XorPointList(ends, 2, false);
        return lc::kNoErr;
    }
    ShortRect grow{};
    grow.left = grow.top = grow.right = grow.bottom = 0;
    if (standoff) {
        // The record keeps its standoffs left, right, top, bottom.
        grow.left = seg->wrapStandoffs[0];
        grow.right = seg->wrapStandoffs[1];
        grow.top = seg->wrapStandoffs[2];
        grow.bottom = seg->wrapStandoffs[3];
    }
    Quad quad{};
    if (lc::ErrCode err = GetSegDeviceQuad(seg, grow, &quad); err != lc::kNoErr)
        return err;
    XorQuadOutline(quad, false, PS_SOLID);
    return lc::kNoErr;
}

lc::ErrCode XorPolygonOutline(const SEGMENT* seg, PolygonPoints which)
{
    if (seg == nullptr)
        return lc::Fail(lc::kErrRefused);
    const bool own = which == PolygonPoints::Own;
    if (own && GetSegKind(*seg) != kSegKindPolygon)
        return lc::Fail(lc::kErrRefused);
    const std::int16_t listId = own ? seg->polygon.pointListId : seg->wrapListId;
    // Both -1 and 0 count as having no list.
    if (listId == -1 || listId == 0 || CurrentDrawDC() == 0)
        return lc::kNoErr;
    std::vector<ShortPoint> points;
    if (lc::ErrCode err = ReadPoints(listId, &points); err != lc::kNoErr)
        return err;
    DMATRIX m;
    const bool transformed = own && SegHasXform(*seg);
    if (transformed) {
        SEGXFORM x{};
        if (lc::ErrCode err = BuildSegXform(GetCurrentSegXformContext(), seg, &x);
            err != lc::kNoErr)
            return err;
        BuildSegDMatrix(x, m);
    }
    const ShortRect bounds = seg->bounds;
    std::vector<POINT> device;
    device.reserve(points.size());
    for (ShortPoint p : points) {
        // Three cases: own points with a transform go through the matrix, own points without one
        // are already page coordinates, and wrap points are offsets from the bounds. A wrap point
        // at h 20 with bounds.left 100 lands at page h 120.
        if (transformed) {
            lc::IgnoreCode(XformPointD(p, m) ? lc::kNoErr : lc::kErrRefused,
                           "a point off the page space is drawn at the edge it is clamped to");
        } else if (!own) {
            p.h = static_cast<std::int16_t>(p.h + bounds.left);
            p.v = static_cast<std::int16_t>(p.v + bounds.top);
        }
        device.push_back(DevicePoint(p));
    }
    XorPointList(device.data(), static_cast<int>(device.size()), true);
    return lc::kNoErr;
}

void XorVertexEdges(const POINT* points, int count, int index, bool withNext, bool closed,
                    int penStyle)
{
    if (points == nullptr || count <= 0 || index < 0 || index >= count)
        return;
    const bool wrap = closed && count > 2;
    // On an open outline the last vertex has no successor to move with it, so nothing is drawn,
    // not even a marker.
    if (withNext && index + 1 >= count && !wrap)
        return;
    // Indexes wrap in both directions. With 5 points, -1 % 5 is -1 in C++, and adding 5 gives 4;
    // index 5 gives 0.
    const auto at = [&](int i) { return points[((i % count) + count) % count]; };
    const int last = withNext ? index + 1 : index;
    if (ShowsEdges() && count > 1) {
        XorPen pen(penStyle);
        if (!pen)
            return;
        // The edge into the first moved vertex, the one between the moved vertices, and the
        // one out of the last.
        if (index > 0 || wrap)
            DrawSegmentLine(at(index - 1), at(index));
        if (withNext)
            DrawSegmentLine(at(index), at(index + 1));
        // In a closed triangle with two moved vertices the three edges are still distinct, so none
        // is inverted twice. Index 0 draws 2-0, 0-1 and 1-2.
        if (last + 1 < count || wrap)
            DrawSegmentLine(at(last), at(last + 1));
    }
    if (ShowsMarkers()) {
        Marker(at(index));
        if (withNext)
            Marker(at(last));
    }
}

lc::ErrCode DrawSegmentOutline(const SEGMENT* seg)
{
    if (seg == nullptr)
        return lc::Fail(lc::kErrRefused);
    if ((RedrawFlags() & kRedrawDeferring) != 0 || GetSegKind(*seg) == kSegKindText ||
        (seg->flags & kSegNoFraming) != 0)
        return lc::kNoErr;
    lc::ErrCode err = lc::kNoErr;
    const std::uint8_t mode = seg->wrapMode;
    if (mode == kWrapRectangular)
        err = XorSegmentOutline(seg, true);
    else if (mode == kWrapIrregular || mode == kWrapCustom)
        err = XorPolygonOutline(seg, PolygonPoints::WrapBoundary);
    // This runs after a failed outline as well; the early returns above have drawn no marker.
    FreeVertexMarker();
    return err;
}

void SetDottedBoundsThreshold(int pixels)
{
    // A negative value becomes 0, which sends any box with a positive width or height to the pen.
    Feedback().dottedThreshold = std::max(pixels, 0);
}

void DrawDottedBounds(const SEGMENT* seg)
{
    const HDC dc = CurrentDrawDC();
    if (seg == nullptr || dc == 0)
        return;
    ShortRect device = seg->bounds;
    PageRectToDevice(&device, &device);
    const RECT r{device.left, device.top, device.right, device.bottom};
    const int threshold = Feedback().dottedThreshold;
    // Either dimension is enough, and the comparison is strict: at 512 a box of 512 by 512 takes
    // the dotted frame, one of 513 by 10 the pen.
    if (r.right - r.left > threshold || r.bottom - r.top > threshold) {
        XorPen pen(PS_DOT);
        if (!pen)
            return;
        const POINT corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom},
                                  {r.left, r.bottom}};
        for (int i = 0; i < 4; ++i)
            DrawSegmentLine(corners[i], corners[(i + 1) % 4]);
        return;
    }
    const ViewTransform& view = CurrentViewTransform();
    DrawDottedFrame(r, POINT{view.originX, view.originY});
}
