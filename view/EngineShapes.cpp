/*
 * Turns stored page objects (lines, boxes, ellipses, polygons) into engine shapes, paints and
 * pens, then draws them or hands their outlines back as points. The drawing procedures check the
 * object's kind and whether its colours are on the output, build paint, pen and shape, and draw
 * through the session's port. Shapes of closed objects are made in the object's own untransformed
 * space; its matrix is applied later, on the port when drawing or point by point when an outline
 * is read. Engine objects sit in holders that release them on each way out, and makers report
 * "nothing to paint" as success with a null result. A session must be running, and for drawing the
 * port must already be bound, before the procedures are of use.
 */
#include "view/EngineShapes.h"

#include "view/EngineSession.h"
#include "view/LineStyles.h"

#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/SegXformStore.h"
#include "store/services/ColorServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

namespace {

// The one of 16.16 fixed point, in which stroke parts, dash lengths and the dash phase are given
// to the pen.
constexpr double kFix = 65536.0;
constexpr double kMatrixOne = 1048576.0;  // 20 fraction bits
// Bit of the object's flags2 that makes MakeStrokePen give the pen a gap paint in the background
// colour.
constexpr std::uint16_t kGapPaintOption = 0x0002;
// The colour that stands for a pair: its ink and its background.
constexpr std::uint16_t kPairedColor = 65300;
constexpr std::uint16_t kPairedInk = 65301;
constexpr std::uint16_t kPairedBackground = 65302;
// Background of each colour except the paired one, and the colour between the marks of fill
// patterns.
constexpr std::uint16_t kPaperColor = 2;
constexpr std::uint16_t kNoColor = 0;
// Backgrounds are looked up at this tint; the object's own tint goes to the ink alone.
constexpr std::int16_t kFullTint = 100;
// The size has no effect on the drawn polygon, since FittedRegularPolygon stretches the vertices
// to the target rectangle; it only has to be above zero.
constexpr double kRegularRadius = 1000.0;
// The step of the sampled arcs of outlines, and where sampling starts.
constexpr std::int32_t kArcStep = 60;
// An arc of radius 15 or less gets no samples between its two ends.
constexpr std::int32_t kArcStart = 15;
// The most points read from a polygon's point list.
constexpr std::uint32_t kMaxPolygonPoints = 32767;

// An engine object released when it goes out of scope.
template <typename T>
class Held {
public:
    Held() = default;
    // Takes over the caller's reference: the holder releases it once, so the caller must not.
    explicit Held(T* p) : m_p(p) {}
    ~Held() { Reset(); }
    // A copy would release the same object twice.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Gives a maker function the place to write its result. What was held is released first, so a
    // holder can be used again without losing an object.
    T** Out()
    {
        Reset();
        return &m_p;
    }
    T* Get() const { return m_p; }
    // Hands the reference to the caller and leaves the holder empty, so the destructor no longer
    // releases it. Used where a finished object is returned.
    T* Take() { return std::exchange(m_p, nullptr); }
    void Reset()
    {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// A path of our own: contours of segments kept in memory, walked by its iterators. Shapes made
// from it (NewPathShape) copy the contours, so it may go as soon as the shape is made. Its
// iterators read the path's own contours: each is released before the path changes or goes
// (NewPathShape releases its own before it returns).
class PointPath final : public GPathSource, public GPathTarget {
public:
    // The iterator is made with new and belongs to the caller, who ends it with Release.
    lc::ErrCode NewIterator(GContourIterator** iterator) override
    {
        if (!iterator)
            return lc::Fail(lc::kErrRefused);
        *iterator = new Iterator(m_closed, m_open);
        return lc::kNoErr;
    }
    lc::ErrCode AddSegment(const GSegment& segment) override
    {
        // Other segment kinds are refused here, so readers of the path meet only these three.
        if (segment.kind != kGSegUnclassified && segment.kind != kGSegLine &&
            segment.kind != kGSegCurve)
            return lc::Fail(lc::kErrRefused);
        m_open.push_back(segment);
        return lc::kNoErr;
    }
    // Closing with no open segments adds no empty contour and is still a success.
    lc::ErrCode CloseContour() override
    {
        if (!m_open.empty())
            m_closed.push_back(std::move(m_open));
        // A vector that was moved from has unspecified contents; clearing it makes sure the next
        // contour starts empty.
        m_open.clear();
        return lc::kNoErr;
    }

private:
    // The closed contours, then the open one when it has segments.
    class Iterator final : public GContourIterator {
    public:
        Iterator(const std::vector<std::vector<GSegment>>& closed,
                 const std::vector<GSegment>& open)
            : m_closed(closed), m_open(open)
        {
        }
        // The iterator deletes itself, so it must come from new. The private destructor keeps
        // others from deleting it or placing it on the stack.
        void Release() override { delete this; }
        // Must be called before the first NextSegment, because the position starts at -1. With two
        // closed contours and no open one, the calls step to 0 and 1, then park at 2 and answer 0.
        std::int32_t NextContour() override
        {
            if (m_contour + 1 >= Count()) {
                m_contour = Count();
                return 0;
            }
            ++m_contour;
            m_segment = 0;
            return 1;
        }
        // Answers 0 before the first contour, past the last one and at the end of the current one.
        // The index just after the closed contours means the open one.
        std::int32_t NextSegment(GSegment* segment) override
        {
            if (!segment || m_contour < 0 || m_contour >= Count())
                return 0;
            const std::vector<GSegment>& c =
                m_contour < static_cast<std::int64_t>(m_closed.size())
                    ? m_closed[static_cast<std::size_t>(m_contour)]
                    : m_open;
            if (m_segment >= c.size())
                return 0;
            *segment = c[m_segment++];
            return 1;
        }

    private:
        ~Iterator() = default;
        std::int64_t Count() const
        {
            return static_cast<std::int64_t>(m_closed.size()) + (m_open.empty() ? 0 : 1);
        }
        const std::vector<std::vector<GSegment>>& m_closed;
        const std::vector<GSegment>& m_open;
        std::int64_t m_contour = -1;
        std::size_t m_segment = 0;
    };

    std::vector<std::vector<GSegment>> m_closed;
    std::vector<GSegment> m_open;
};

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and holds the result within 32 bits.
// Clamping comes before the cast because converting a double outside the integer's range is
// undefined; NaN, which no clamp would catch, becomes 0.
GReal ClampToReal(double v)
{
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    if (!(v == v))
        return 0;
    return static_cast<GReal>(std::clamp(std::round(v), kMin, kMax));
}

// A plain 32-bit product without a clamp, so the page value must be small enough for it.
// MakeSegmentShape therefore limits a corner radius to 32767 before it comes here.
std::int32_t ToEngine(std::int32_t pageValue)
{
    return pageValue * kEngineUnitsPerPageUnit;
}

// Puts the edges in order first, so a rectangle stored with left 300 and right 100 still gives a
// left edge below its right edge.
GRect EngineRect(const ShortRect& r)
{
    const std::int32_t l = std::min(r.left, r.right);
    const std::int32_t rr = std::max(r.left, r.right);
    const std::int32_t t = std::min(r.top, r.bottom);
    const std::int32_t b = std::max(r.top, r.bottom);
    return GRect{ToEngine(l), ToEngine(t), ToEngine(rr), ToEngine(b)};
}

// A line also gets a middle control point, halfway between its ends. The sum is taken in 64 bits,
// since two large 32-bit coordinates could overflow before the halving.
GSegment LineSegment(GPoint from, GPoint to)
{
    GSegment s{};
    s.kind = kGSegLine;
    s.p0 = from;
    s.p2 = to;
    s.p1 = GPoint{static_cast<GReal>((static_cast<std::int64_t>(from.x) + to.x) / 2),
                  static_cast<GReal>((static_cast<std::int64_t>(from.y) + to.y) / 2)};
    return s;
}

// Adds the points as one contour of line segments, closed back to the first point.
lc::ErrCode AddClosedContour(GPathTarget* path, const std::vector<GPoint>& points)
{
    // Too few points leave the path as it was and count as success, so a polygon without usable
    // points ends as an empty path and not as an error.
    if (points.size() < 2)
        return lc::kNoErr;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const GPoint& from = points[i];
        // The index wraps, so the last segment runs back to the first point: three points give the
        // segments 0-1, 1-2 and 2-0.
        const GPoint& to = points[(i + 1) % points.size()];
        if (lc::ErrCode err = path->AddSegment(LineSegment(from, to)); err != lc::kNoErr)
            return err;
    }
    return path->CloseContour();
}

// Accepts null, which lets the public functions turn away a missing object and a wrong kind with
// one test.
std::uint8_t KindOf(const SEGMENT* seg)
{
    return seg ? GetSegKind(*seg) : kSegKindNone;
}

// The kinds that have an inside to fill and may carry a transform. The outline functions accept
// only these.
bool IsClosedShapeKind(std::uint8_t kind)
{
    return kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon;
}

bool IsStrokedKind(std::uint8_t kind)
{
    return kind == kSegKindLine || IsClosedShapeKind(kind);
}

// The stroke fields, which lines, boxes, ellipses and polygons keep at the same places.
std::uint8_t StyleOf(const SEGMENT& seg)
{
    return seg.box.stroke32;
}
// The weight counts 64ths of a page unit, as BuildOutlinePoints divides it: 640 is 10 page units.
// Zero means no stroke.
std::uint32_t WeightOf(const SEGMENT& seg)
{
    return seg.box.strokeWeight;
}
// DrawClosedShape calls this on its own copy, to switch the stroke off without changing the stored
// object.
void SetWeight(SEGMENT* seg, std::uint32_t weight)
{
    seg->box.strokeWeight = weight;
}
std::uint8_t FillOf(const SEGMENT& seg)
{
    return seg.box.fill;
}

// A line's colour is its object colour; the others keep a line colour of their own.
std::uint16_t LineColorOf(const SEGMENT& seg)
{
    return GetSegKind(seg) == kSegKindLine ? seg.attr4 : seg.box.attr40;
}
// The tint follows the same split as the colour in LineColorOf; the two must be read from the same
// side or a line would get the wrong shade.
std::int16_t LineTintOf(const SEGMENT& seg)
{
    return static_cast<std::int16_t>(GetSegKind(seg) == kSegKindLine ? seg.attr224
                                                                       : seg.box.attr44);
}

// Two colour numbers, not RGB values. ColorRgb turns each into RGB when a paint is made.
struct ColorPair {
    std::uint16_t ink;
    std::uint16_t background;
};

// Colour 65300 gives ink 65301 and background 65302; another colour, say 7, gives ink 7 on
// background 2.
ColorPair PairOf(std::uint16_t color)
{
    if (color == kPairedColor)
        return ColorPair{kPairedInk, kPairedBackground};
    return ColorPair{color, kPaperColor};
}

// Colour numbers above 32767 reach the service as negative 16-bit values: 65301 is passed as -235.
// The result in rgb is to be used only when 0 is returned.
lc::ErrCode ColorRgb(std::uint16_t color, std::int16_t tint, std::uint32_t* rgb)
{
    const ColorServices* colors = nullptr;
    if (lc::ErrCode err = GetServices(&colors); err != lc::kNoErr)
        return err;
    return colors->getColorRGB(static_cast<std::int16_t>(color), tint, rgb);
}

// Multiplies in 64 bits and stops at the largest 32-bit value, so that a huge weight gives a very
// wide pen and not a negative width.
std::int32_t PenWidthOf(std::uint32_t weight)
{
    const std::int64_t width = static_cast<std::int64_t>(weight) * kPenWidthPerWeight;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(width, std::numeric_limits<std::int32_t>::max()));
}

// The base rectangle of a closed shape: its transform's base rectangle when it has one, else
// its bounds.
ShortRect BaseRectOf(const SEGMENT& seg, bool* transformed)
{
    *transformed = false;
    // A transform that cannot be read counts as none and no error is passed on. GetSegDMatrix
    // falls back in the same way, so the bounds are not combined with a matrix meant for the base
    // rectangle.
    if (SegHasXform(seg)) {
        SEGXFORM x{};
        if (GetSegXform(GetCurrentSegXformContext(), &x, &seg) == lc::kNoErr) {
            *transformed = true;
            return x.baseRect;
        }
    }
    return seg.bounds;
}

// Answers false and leaves m alone for a line, for an object without a transform and for a
// transform that cannot be read. Line ends are used as stored, so no matrix may be added to them.
bool GetSegDMatrix(const SEGMENT& seg, DMATRIX* m)
{
    if (GetSegKind(seg) == kSegKindLine || !SegHasXform(seg))
        return false;
    SEGXFORM x{};
    if (GetSegXform(GetCurrentSegXformContext(), &x, &seg) != lc::kNoErr)
        return false;
    BuildSegDMatrix(x, *m);
    return true;
}

// Reads the stored points of an irregular polygon.
lc::ErrCode ReadPolygonPoints(const SEGMENT& seg, std::vector<ShortPoint>* out)
{
    const std::int16_t id = seg.polygon.pointListId;
    const HSTORE store = CurrentPub().store;
    // Ids 0 and -1 name no list, and without an open publication store there is nothing to read
    // from.
    if (id == -1 || id == 0 || store == 0)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, id, 0, &list); err != lc::kNoErr)
        return err;
    const std::uint32_t count = std::min(FSGetListElementCount(list), kMaxPolygonPoints);
    out->resize(count);
    lc::ErrCode err = lc::kNoErr;
    if (count > 0)
        err = FSReadBytes(list, 0, count, out->data());
    // The list is closed even when reading failed. The read error is reported ahead of a closing
    // error, because it is the first cause.
    const lc::ErrCode closeErr = FSCloseList(list);
    if (err != lc::kNoErr)
        return err;
    return closeErr;
}

GPoint EnginePoint(const ShortPoint& p)
{
    return GPoint{ToEngine(p.h), ToEngine(p.v)};
}

// The vertices of a regular polygon of kRegularRadius, worked out once for each number of
// sides and inset: a page of polygons asks for the same few again and again.
const std::vector<PolygonVertex>& UnitRegularPolygon(std::int32_t sides, double inset)
{
    struct Kept {
        std::int32_t sides;
        double inset;
        std::vector<PolygonVertex> vertices;
    };
    constexpr std::size_t kKept = 32;
    // Each thread has its own list, so no lock is needed. The returned reference holds only until
    // the next call on the same thread, which may move the list's elements or overwrite the entry;
    // FittedRegularPolygon is done with it before that.
    thread_local std::vector<Kept> kept;
    thread_local std::size_t next = 0;
    // Comparing the inset exactly works because it comes from StarInset, where the same percentage
    // gives the same double.
    for (const Kept& k : kept)
        if (k.sides == sides && k.inset == inset)
            return k.vertices;
    Kept made{sides, inset, RegularPolygonVertices(sides, kRegularRadius, inset)};
    if (kept.size() < kKept) {
        kept.push_back(std::move(made));
        return kept.back().vertices;
    }
    // Once 32 entries are kept they are replaced in turn: the 33rd polygon overwrites entry 0, the
    // 34th entry 1.
    Kept& slot = kept[next];
    next = (next + 1) % kKept;
    slot = std::move(made);
    return slot.vertices;
}

// A regular polygon's vertices fitted into rect (engine coordinates).
std::vector<GPoint> FittedRegularPolygon(std::int32_t sides, double inset, const GRect& rect)
{
    // Fewer than three sides give no vertices here, and so an empty result.
    const std::vector<PolygonVertex>& v = UnitRegularPolygon(sides, inset);
    std::vector<GPoint> out;
    if (v.empty())
        return out;
    // The extent is that of the vertices, not of the circle around them, so the polygon touches
    // all four sides of rect. A square has vertices at about +-707; in a rectangle 2000 wide the
    // scale is 2000 / 1414.2 and the corners fall on its left and right edges.
    double minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (const PolygonVertex& p : v) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // With no extent on an axis the scale is 0 and the points fall on the rectangle's left or top
    // edge, instead of dividing by zero.
    const double sx = maxX > minX ? (static_cast<double>(rect.right) - rect.left) / (maxX - minX)
                                  : 0.0;
    const double sy = maxY > minY ? (static_cast<double>(rect.bottom) - rect.top) / (maxY - minY)
                                  : 0.0;
    out.reserve(v.size());
    for (const PolygonVertex& p : v)
        out.push_back(GPoint{ClampToReal(rect.left + (p.x - minX) * sx),
                             ClampToReal(rect.top + (p.y - minY) * sy)});
    return out;
}

// Only 1 to 99 percent makes a star: 40 gives 0.4. With 0, or with 100 and more, the result is 0,
// which RegularPolygonVertices takes as a plain polygon.
double StarInset(const SEGMENT& seg)
{
    const std::uint8_t percent = seg.polygon.outline65;
    return percent > 0 && percent < 100 ? percent / 100.0 : 0.0;
}

// The polygon's shape in its own space.
lc::ErrCode MakePolygonShape(GDrawContext* context, const SEGMENT& seg, GShape** shape)
{
    // No points are passed, so BuildPolygonPath chooses between the stored list and the regular
    // polygon. The path lives only for this call.
    PointPath path;
    if (lc::ErrCode err = BuildPolygonPath(&seg, &path, nullptr, 0); err != lc::kNoErr)
        return err;
    return context->NewPathShape(&path, 1, shape);
}

// Draws shape with paint and pen through the object's transform.
lc::ErrCode DrawThroughTransform(GPort* port, const SEGMENT& seg, GShape* shape,
                                 GPaintObject* paint, GPenObject* pen)
{
    GMatrix own{};
    const bool transformed = GetSegEngineMatrix(&seg, &own);
    GMatrix saved{};
    // The object's matrix is joined to the view matrix already on the port, and the saved one is
    // put back even after a failed draw. Otherwise the next object would be drawn through this
    // one's transform.
    if (transformed) {
        port->GetMatrix(&saved);
        port->ConcatMatrix(own);
    }
    const lc::ErrCode err = port->DrawShape(shape, paint, pen);
    if (transformed)
        port->SetMatrix(saved);
    return err;
}

// Draws a box, ellipse or polygon: the parts whose colour is on the output.
std::uint16_t DrawClosedShape(const SEGMENT& original, std::int32_t penCode)
{
    const ColorServices* colors = nullptr;
    if (GetServices(&colors) != lc::kNoErr)
        return kShapeNotDrawn;
    // The second argument picks the part asked about: 1 the stroke, 0 the fill. On a separation,
    // for instance, only one of them may belong to the plate.
    const bool strokeOn = colors->isColorOnOutput(&original, 1) != 0;
    const bool fillOn = colors->isColorOnOutput(&original, 0) != 0;
    // Nothing to draw on this output is a success (0); kShapeNotDrawn is kept for wrong kinds and
    // failures.
    if (!strokeOn && !fillOn)
        return 0;
    // The parts are switched off in a copy, since the object belongs to the publication.
    // MakeStrokePen answers a zero weight, and MakeFillPaint kFillNone, with a null object.
    SEGMENT seg = original;
    if (!strokeOn)
        SetWeight(&seg, 0);
    if (!fillOn)
        seg.box.fill = kFillNone;

    GPort* port = EnginePort();
    GDrawContext* context = EngineContext();
    if (!port || !context)
        return kShapeNotDrawn;
    Held<GPaintObject> paint;
    Held<GPenObject> pen;
    Held<GShape> shape;
    if (MakeFillPaint(context, &seg, paint.Out()) != lc::kNoErr ||
        MakeStrokePen(context, &seg, penCode, pen.Out()) != lc::kNoErr)
        return kShapeNotDrawn;
    // Reached with both null when the object has neither a fill nor a visible stroke; the shape
    // need not be built then.
    if (!paint && !pen)
        return 0;
    if (MakeSegmentShape(context, &seg, shape.Out()) != lc::kNoErr)
        return kShapeNotDrawn;
    return DrawThroughTransform(port, seg, shape.Get(), paint.Get(), pen.Get()) == lc::kNoErr
               ? 0
               : kShapeNotDrawn;
}

// The line's end points in drawing order: left to right, a vertical line from the larger y.
std::pair<ShortPoint, ShortPoint> OrderedEnds(const SEGMENT& seg)
{
    // A line from (300, 50) to (100, 80) is drawn from (100, 80). A vertical one from y 50 to y
    // 200 is drawn from 200 to 50. LineOrientation counts on this order: it asks for mirrored
    // parts when the stored direction is the opposite one.
    ShortPoint a = seg.line.start;
    ShortPoint b = seg.line.end;
    if (a.h > b.h || (a.h == b.h && a.v < b.v))
        std::swap(a, b);
    return {a, b};
}

// Makes the pen of MakeStrokePen without a stroke style: a plain pen of the width.
lc::ErrCode PlainPen(GDrawContext* context, std::int32_t width, std::uint32_t rgb,
                     GPenObject** out)
{
    // The pen stays in its holder until its paint is set, so a failed paint releases the pen too
    // and leaves *out untouched.
    Held<GPenObject> pen;
    if (lc::ErrCode err = context->NewPen(pen.Out()); err != lc::kNoErr)
        return err;
    Held<GPaintObject> paint;
    if (lc::ErrCode err = context->NewSolidPaint(rgb, paint.Out()); err != lc::kNoErr)
        return err;
    pen.Get()->SetWidth(width);
    pen.Get()->SetPaint(paint.Get());
    *out = pen.Take();
    return lc::kNoErr;
}

// The flattened contours of a shape, engine coordinates.
std::vector<std::vector<GPoint>> FlattenedContours(GShape* shape, std::int32_t tolerance)
{
    std::vector<std::vector<GPoint>> out;
    // The tolerance is set on the caller's shape and stays there after the return.
    shape->SetFlatness(tolerance);
    GContourIterator* raw = nullptr;
    // A failure here shows only as an empty list, so callers must allow for no contours.
    if (shape->NewIterator(&raw) != lc::kNoErr || !raw)
        return out;
    Held<GContourIterator> it(raw);
    while (it.Get()->NextContour()) {
        std::vector<GPoint> contour;
        GSegment s{};
        while (it.Get()->NextSegment(&s)) {
            // The first segment gives both its ends, each later one only its far end, because
            // segments share their joints. Control points are dropped.
            if (contour.empty())
                contour.push_back(s.p0);
            contour.push_back(s.p2);
        }
        // A closed contour comes back to its start: a square arrives as five points. The repeated
        // one is removed, since the users of the list treat it as closed anyway.
        if (contour.size() > 1 && contour.front().x == contour.back().x &&
            contour.front().y == contour.back().y)
            contour.pop_back();
        if (!contour.empty())
            out.push_back(std::move(contour));
    }
    return out;
}

// Half the sum of the cross products of neighbouring points. The sign tells the direction: (0,0),
// (10,0), (10,10), (0,10) gives +100, the same points backwards -100. The products are taken in
// double because 32-bit coordinates would overflow.
double SignedArea(const std::vector<GPoint>& c)
{
    double sum = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const GPoint& p = c[i];
        const GPoint& q = c[(i + 1) % c.size()];
        sum += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return sum / 2;
}

ShortPoint PagePoint(double x, double y, const DMATRIX* m)
{
    ShortPoint p{static_cast<std::int16_t>(std::clamp(std::round(x), -32767.0, 32767.0)),
                 static_cast<std::int16_t>(std::clamp(std::round(y), -32767.0, 32767.0))};
    // The matrix works on the unrounded x and y, so rounding happens once. With x 10.4 and a shift
    // of 0.4 the result is 11; shifting the already rounded 10 would give 10.
    if (m) {
        const double mx = m->a * x + m->c * y + m->tx;
        const double my = m->b * x + m->d * y + m->ty;
        p.h = static_cast<std::int16_t>(std::clamp(std::round(mx), -32767.0, 32767.0));
        p.v = static_cast<std::int16_t>(std::clamp(std::round(my), -32767.0, 32767.0));
    }
    return p;
}

// Keeps at most kMaxOutlinePoints of the points, evenly spread.
void CapPoints(std::vector<ShortPoint>* points)
{
    // Point i is taken from index i * n / limit, so the first point stays and no index repeats.
    // Keeping 4 of 10 would take 0, 2, 5 and 7.
    const std::size_t n = points->size();
    if (n <= static_cast<std::size_t>(kMaxOutlinePoints))
        return;
    std::vector<ShortPoint> kept;
    kept.reserve(kMaxOutlinePoints);
    for (std::int32_t i = 0; i < kMaxOutlinePoints; ++i)
        kept.push_back((*points)[static_cast<std::size_t>(i) * n / kMaxOutlinePoints]);
    *points = std::move(kept);
}

// The sample offsets of a quarter arc of radius r along x: 15, 75, 135 ... below r, with the
// step widened so that `arcs` quarter arcs stay within `budget` points.
std::vector<double> ArcSamples(double r, int arcs, std::int32_t budget)
{
    std::vector<double> xs;
    if (r <= kArcStart)
        return xs;
    double step = kArcStep;
    // The budget is shared evenly between the arcs. RoundedOutline passes the point limit less 8,
    // because it adds the two ends of each of its four arcs itself.
    const double perArc = std::floor(static_cast<double>(budget) / arcs);
    if (perArc < 1)
        return xs;
    // With r 1000 and 10 points for each arc, the usual step would need 17, so it becomes 985 / 9,
    // about 109.4. The small addition pushes the last sample just past r, where the arc's own end
    // point already stands. The max avoids dividing by zero when there is one point for each arc.
    if ((r - kArcStart) / step + 1 > perArc)
        step = (r - kArcStart) / std::max(1.0, perArc - 1) + 1e-9;
    for (double x = kArcStart; x < r && static_cast<double>(xs.size()) < perArc; x += step)
        xs.push_back(x);
    return xs;
}

// The outline of a rectangle with elliptic corners of radii (rx, ry) (0: square corners) or,
// with `ellipse`, of the ellipse in it, clockwise from the top left.
std::vector<ShortPoint> RoundedOutline(double l, double t, double r, double b, double rx,
                                       double ry, bool ellipse, const DMATRIX* m)
{
    std::vector<ShortPoint> out;
    // With radii of half the sides the straight edges shrink to nothing, and the four corner arcs
    // alone form the ellipse.
    if (ellipse) {
        rx = (r - l) / 2;
        ry = (b - t) / 2;
    }
    // Radii above half a side would make opposite corners overlap. The clamp needs l <= r and t <=
    // b, which BuildOutlinePoints ensures before calling.
    rx = std::clamp(rx, 0.0, (r - l) / 2);
    ry = std::clamp(ry, 0.0, (b - t) / 2);
    // Without a radius on one of the axes there is no arc, and yOf would divide by zero. A flat
    // ellipse therefore also comes out as its four rectangle corners.
    if (rx <= 0 || ry <= 0) {
        out.push_back(PagePoint(l, t, m));
        out.push_back(PagePoint(r, t, m));
        out.push_back(PagePoint(r, b, m));
        out.push_back(PagePoint(l, b, m));
        return out;
    }
    // Each quarter arc: its centre, and the sample x offsets from it.
    const std::vector<double> xs = ArcSamples(rx, 4, kMaxOutlinePoints - 8);
    // The ellipse's height at offset x from the arc's centre: with rx 100, ry 50 and x 60 it is 50
    // * 0.8 = 40. The max stops a rounding error near x = rx from giving the root a negative
    // number.
    const auto yOf = [&](double x) {
        return ry * std::sqrt(std::max(0.0, 1 - (x / rx) * (x / rx)));
    };
    // The centres of the arcs: left and right in x, top and bottom in y.
    const double cxl = l + rx, cxr = r - rx, cyt = t + ry, cyb = b - ry;
    // top right: from the top (x rising) to the right
    out.push_back(PagePoint(cxr, t, m));
    for (double x : xs)
        out.push_back(PagePoint(cxr + x, cyt - yOf(x), m));
    out.push_back(PagePoint(r, cyt, m));
    // bottom right
    out.push_back(PagePoint(r, cyb, m));
    // Here the walk goes from the right edge back to the middle, so the samples are read in
    // falling order; in rising order the outline would cross itself.
    for (auto it = xs.rbegin(); it != xs.rend(); ++it)
        out.push_back(PagePoint(cxr + *it, cyb + yOf(*it), m));
    out.push_back(PagePoint(cxr, b, m));
    // bottom left
    out.push_back(PagePoint(cxl, b, m));
    for (double x : xs)
        out.push_back(PagePoint(cxl - x, cyb + yOf(x), m));
    out.push_back(PagePoint(l, cyb, m));
    // top left
    out.push_back(PagePoint(l, cyt, m));
    for (auto it = xs.rbegin(); it != xs.rend(); ++it)
        out.push_back(PagePoint(cxl - *it, cyt - yOf(*it), m));
    out.push_back(PagePoint(cxl, t, m));
    // Neighbours that coincide (a corner's arc meeting the next) are kept once.
    std::vector<ShortPoint> unique;
    // The comparison is made after rounding to whole page units, so samples that lie very close
    // together also merge.
    for (const ShortPoint& p : out)
        if (unique.empty() || unique.back().h != p.h || unique.back().v != p.v)
            unique.push_back(p);
    // The outline closes by itself, so a last point equal to the first is dropped as well. For an
    // ellipse the start and the end are both the top middle.
    while (unique.size() > 1 && unique.front().h == unique.back().h &&
           unique.front().v == unique.back().v)
        unique.pop_back();
    return unique;
}

}  // namespace

// ---- paths --------------------------------------------------------------------------------

std::vector<PolygonVertex> RegularPolygonVertices(std::int32_t sides, double radius, double inset)
{
    std::vector<PolygonVertex> out;
    // No polygon has fewer than three sides, and zero would be divided by below.
    if (sides < 3)
        return out;
    const bool star = inset > 0 && inset < 1;
    const double pi = std::numbers::pi;
    const double n = sides;
    // The inner points start from the middle of a side, at radius * cos(pi / n), and move inwards
    // by the inset. Five sides, radius 1000 and inset 0.4 give 809 * 0.6, about 485.
    const double inner = radius * std::cos(pi / n) * (1 - inset);
    out.reserve(static_cast<std::size_t>(star ? 2 * sides : sides));
    for (std::int32_t i = 0; i < sides; ++i) {
        // The half step pi / n puts the first vertex beside the +y direction, so with y growing
        // downwards the polygon stands on a flat side. A triangle gets 150, 270 and 30 degrees:
        // two corners below and the tip on top.
        const double a = 2 * pi * i / n + pi / n + pi / 2;
        out.push_back(PolygonVertex{radius * std::cos(a), radius * std::sin(a)});
        if (star) {
            // Halfway between this vertex and the next. With five sides the outer points at 126
            // and 198 degrees get the inner one at 162, so outer and inner points alternate along
            // the outline.
            const double b = 2 * pi * (i + 1) / n + pi / 2;
            out.push_back(PolygonVertex{inner * std::cos(b), inner * std::sin(b)});
        }
    }
    return out;
}

// The polygon is centred on the origin, with the radius in the path's own units and the vertices
// rounded to whole numbers. Fewer than three sides add nothing and still return 0.
lc::ErrCode BuildRegularPolygon(GPathTarget* path, std::int32_t sides, double radius,
                                double inset)
{
    if (!path)
        return lc::Fail(lc::kErrRefused);
    std::vector<GPoint> points;
    for (const PolygonVertex& v : RegularPolygonVertices(sides, radius, inset))
        points.push_back(GPoint{ClampToReal(v.x), ClampToReal(v.y)});
    return AddClosedContour(path, points);
}

// Takes the outline from the first source that applies: the caller's points, the object's stored
// list, or a regular polygon or star worked out from its fields. The result is in the object's own
// space, without its transform.
lc::ErrCode BuildPolygonPath(const SEGMENT* seg, GPathTarget* path, const ShortPoint* points,
                             std::int32_t count)
{
    if (!seg || !path || KindOf(seg) != kSegKindPolygon || (count > 0 && !points))
        return lc::Fail(lc::kErrRefused);
    std::vector<GPoint> engine;
    // A given pointer decides, not the count: points with a count of 0 add nothing and do not fall
    // back to the stored outline.
    if (points) {
        for (std::int32_t i = 0; i < count; ++i)
            engine.push_back(EnginePoint(points[i]));
        return AddClosedContour(path, engine);
    }
    // A selector other than 0 means an irregular polygon with stored points; with 0, outline64
    // holds the number of sides and outline65 the star's inset in percent.
    if (seg->polygon.outlineSelector != 0) {
        std::vector<ShortPoint> stored;
        if (lc::ErrCode err = ReadPolygonPoints(*seg, &stored); err != lc::kNoErr)
            return err;
        for (const ShortPoint& p : stored)
            engine.push_back(EnginePoint(p));
        return AddClosedContour(path, engine);
    }
    bool transformed = false;
    const ShortRect base = BaseRectOf(*seg, &transformed);
    return AddClosedContour(
        path, FittedRegularPolygon(seg->polygon.outline64, StarInset(*seg), EngineRect(base)));
}

// ---- engine objects -----------------------------------------------------------------------

lc::ErrCode MakeSegmentShape(GDrawContext* context, const SEGMENT* seg, GShape** shape)
{
    if (!context || !seg || !shape)
        return lc::Fail(lc::kErrRefused);
    *shape = nullptr;
    bool transformed = false;
    switch (KindOf(seg)) {
    case kSegKindLine: {
        // The ends are put in drawing order, so the stroke parts chosen by LineOrientation lie on
        // the right side.
        const auto [a, b] = OrderedEnds(*seg);
        return context->NewLineShape(EnginePoint(a), EnginePoint(b), shape);
    }
    case kSegKindBox: {
        // The untransformed rectangle is used, because the caller applies the matrix from
        // GetSegEngineMatrix on top. Using the bounds of a rotated box would turn it twice.
        const ShortRect base = BaseRectOf(*seg, &transformed);
        // The radius depends on the weight as well as on the corner setting; 0 or less means
        // square corners.
        const std::int32_t radius = CornerRadius(seg->box.corner, WeightOf(*seg));
        if (radius > 0) {
            const std::int32_t r = ToEngine(std::min<std::int32_t>(radius, 32767));
            return context->NewRoundRectShape(EngineRect(base), r, r, shape);
        }
        return context->NewRectShape(EngineRect(base), shape);
    }
    case kSegKindEllipse:
        return context->NewEllipseShape(EngineRect(BaseRectOf(*seg, &transformed)), shape);
    case kSegKindPolygon:
        return MakePolygonShape(context, *seg, shape);
    default:
        return lc::Fail(lc::kErrRefused);
    }
}

bool GetSegEngineMatrix(const SEGMENT* seg, GMatrix* m)
{
    DMATRIX d{};
    if (!seg || !m || !GetSegDMatrix(*seg, &d))
        return false;
    GMatrix out{};
    out.kind = 0;
    out.a = ClampToReal(d.a * kMatrixOne);
    out.b = ClampToReal(d.b * kMatrixOne);
    out.c = ClampToReal(d.c * kMatrixOne);
    out.d = ClampToReal(d.d * kMatrixOne);
    out.tx = ClampToReal(d.tx * kEngineUnitsPerPageUnit);
    out.ty = ClampToReal(d.ty * kEngineUnitsPerPageUnit);
    *m = out;
    return true;
}

// A success with a null paint means the object has no fill, so callers test the pointer as well as
// the error.
lc::ErrCode MakeFillPaint(GDrawContext* context, const SEGMENT* seg, GPaintObject** paint)
{
    if (!context || !seg || !paint)
        return lc::Fail(lc::kErrRefused);
    *paint = nullptr;
    const std::uint8_t fill = FillOf(*seg);
    if (fill == kFillNone)
        return lc::kNoErr;
    const ColorPair pair = PairOf(seg->attr4);
    const std::int16_t tint = static_cast<std::int16_t>(seg->attr224);
    std::uint32_t rgb = 0;
    // The paper fill takes the pair's background at full tint and ignores the object's own tint.
    if (fill == kFillPaper) {
        if (lc::ErrCode err = ColorRgb(pair.background, kFullTint, &rgb); err != lc::kNoErr)
            return err;
        return context->NewSolidPaint(rgb, paint);
    }
    if (lc::ErrCode err = ColorRgb(pair.ink, tint, &rgb); err != lc::kNoErr)
        return err;
    std::uint8_t rows[8] = {};
    // A fill code without a pattern is painted solid in the ink, so an unknown code still shows
    // the object.
    if (fill == kFillSolid || !FillPatternRows(fill, rows))
        return context->NewSolidPaint(rgb, paint);
    std::uint32_t paper = 0;
    if (lc::ErrCode err = ColorRgb(kPaperColor, kFullTint, &paper); err != lc::kNoErr)
        return err;
    return context->NewPatternPaint(rows, rgb, paper, paint);
}

// Chooses how the parts of a compound stroke lie across the line, from its stored direction and
// its two flip marks. Sloped lines and lines without length keep the order of the style table.
std::int32_t LineOrientation(const SEGMENT* seg)
{
    if (!seg)
        return kPenPartsAsListed;
    const ShortPoint a = seg->line.start;
    const ShortPoint b = seg->line.end;
    const bool flipH = seg->line.reserved38[0] != 0;
    const bool flipV = seg->line.reserved38[1] != 0;
    if (a.v == b.v && a.h != b.h) {
        const bool leftward = a.h > b.h;
        // The direction and the flip cancel each other. A line stored from h 300 to h 100 is
        // mirrored when not flipped and normal when flipped; one from 100 to 300 is the reverse.
        return leftward != flipH ? kPenPartsMirrored : kPenPartsBox;
    }
    if (a.h == b.h && a.v != b.v) {
        // Vertical lines are drawn upwards; one drawn downwards runs the other way.
        const bool downward = a.v < b.v;
        return downward != flipV ? kPenPartsMirrored : kPenPartsBox;
    }
    return kPenPartsAsListed;
}

// Builds the pen for the object's weight, colour and line style. As with MakeFillPaint, success
// with a null pen means there is nothing to stroke.
lc::ErrCode MakeStrokePen(GDrawContext* context, const SEGMENT* seg, std::int32_t orientation,
                          GPenObject** pen)
{
    if (!context || !seg || !pen)
        return lc::Fail(lc::kErrRefused);
    *pen = nullptr;
    const std::uint32_t weight = WeightOf(*seg);
    const std::uint16_t color = LineColorOf(*seg);
    if (weight == 0 || color == kNoColor)
        return lc::kNoErr;
    const ColorPair pair = PairOf(color);
    std::uint32_t rgb = 0;
    if (lc::ErrCode err = ColorRgb(pair.ink, LineTintOf(*seg), &rgb); err != lc::kNoErr)
        return err;
    // The pen is given to the caller only at the end; an error on the way releases it and leaves
    // *pen null.
    Held<GPenObject> made;
    if (lc::ErrCode err = PlainPen(context, PenWidthOf(weight), rgb, made.Out());
        err != lc::kNoErr)
        return err;
    GPenObject* p = made.Get();
    // The gap colour comes from the pair: the background of a paired colour, else the paper
    // colour.
    if ((seg->flags2 & kGapPaintOption) != 0) {
        std::uint32_t gapRgb = 0;
        if (lc::ErrCode err = ColorRgb(pair.background, kFullTint, &gapRgb); err != lc::kNoErr)
            return err;
        Held<GPaintObject> gap;
        if (lc::ErrCode err = context->NewSolidPaint(gapRgb, gap.Out()); err != lc::kNoErr)
            return err;
        p->SetGapPaint(gap.Get());
    }
    // The mirrored code has two meanings, told apart by this flag. For a line it turns the stroke
    // parts over; for a closed shape it is how the callers mark an ellipse, and it selects round
    // joins.
    const bool line = KindOf(seg) == kSegKindLine;
    const LineStyleRow& row = GetLineStyle(StyleOf(*seg));
    // Lines take the style's end style; outlines are closed and join round on ellipses.
    const std::int32_t join = !line && orientation == kPenPartsMirrored ? kGJoinRound
                                                                         : kGJoinMiter;
    p->SetCapsAndJoin(row.cap, join);
    // Several strokes win over dashes: a style with more than one stroke is not dashed, whatever
    // its dash field holds.
    if (row.strokeCount > 1) {
        GStrokePart parts[3] = {};
        const int n = std::min<int>(row.strokeCount, 3);
        // A divisor of 0 counts as 1, so an incomplete row cannot cause a division by zero.
        const double divisor = row.divisor == 0 ? 1.0 : row.divisor;
        const bool mirrored = line && orientation == kPenPartsMirrored;
        for (int i = 0; i < n; ++i) {
            // An offset of 1 with divisor 4 is 0.25, stored as 16384, or as -16384 when mirrored.
            // Only the offset changes sign; the width stays.
            const double offset = row.strokes[i].offset / divisor;
            parts[i].offset = ClampToReal((mirrored ? -offset : offset) * kFix);
            parts[i].width = ClampToReal(row.strokes[i].width / divisor * kFix);
        }
        if (lc::ErrCode err = p->SetCompound(parts, n); err != lc::kNoErr)
            return err;
    } else if (IsDashedStyle(row)) {
        // The row number is in the high byte of the dash field: 0x0300 picks row 3.
        const DashRow& dash = GetDashRow(static_cast<std::uint8_t>(row.dash >> 8));
        GReal lengths[kGMaxDashes] = {};
        // The count is limited to the size of the lengths array, so a longer table row is cut
        // short.
        const int n = std::min<int>(dash.count, kGMaxDashes);
        for (int i = 0; i < n; ++i)
            lengths[i] = ClampToReal(dash.lengths[i] * kFix / kDashUnitsPerWidth);
        if (lc::ErrCode err =
                p->SetDash(lengths, n, ClampToReal(dash.phase * kFix / kDashUnitsPerWidth));
            err != lc::kNoErr)
            return err;
    }
    *pen = made.Take();
    return lc::kNoErr;
}

// Measures how far the stroke reaches beyond a polygon and expresses it as a weight, which it also
// stores in the object. When it cannot measure, it returns 1 and leaves the stored value alone.
std::int32_t GetEngineStrokeWidth(SEGMENT* seg)
{
    GDrawContext* context = EngineContext();
    if (!seg || !context || KindOf(seg) != kSegKindPolygon)
        return 1;
    Held<GShape> shape;
    Held<GPenObject> pen;
    Held<GShape> outline;
    if (MakeSegmentShape(context, seg, shape.Out()) != lc::kNoErr ||
        MakeStrokePen(context, seg, kPenPartsBox, pen.Out()) != lc::kNoErr)
        return 1;
    std::int32_t width = 1;
    if (pen) {
        if (context->NewStrokedShape(shape.Get(), pen.Get(), 0, outline.Out()) != lc::kNoErr)
            return 1;
        GRect inner{};
        GRect outer{};
        shape.Get()->GetBounds(&inner);
        outline.Get()->GetBounds(&outer);
        // The largest growth of the four sides. If the left edge moves from 1000 to 880 and the
        // others move less, this is 120; the closing 0 keeps it from being negative.
        const std::int64_t grow = std::max(
            {static_cast<std::int64_t>(inner.left) - outer.left,
             static_cast<std::int64_t>(inner.top) - outer.top,
             static_cast<std::int64_t>(outer.right) - inner.right,
             static_cast<std::int64_t>(outer.bottom) - inner.bottom, std::int64_t{0}});
        // A pen reaches half its width beyond the outline, hence the doubling. Sharp miter corners
        // reach farther, so the result can be larger than the object's own weight.
        width = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(2 * grow / kPenWidthPerWeight, 1, INT32_MAX));
    }
    seg->polygon.reserved60 = width;
    return width;
}

// ---- drawing procedures -------------------------------------------------------------------

std::uint16_t DrawLineSegment(SEGMENT* seg, const ShortRect*)
{
    if (KindOf(seg) != kSegKindLine)
        return kShapeNotDrawn;
    const ColorServices* colors = nullptr;
    if (GetServices(&colors) != lc::kNoErr)
        return kShapeNotDrawn;
    // A line that is off this output or has no weight counts as drawn.
    if (colors->isColorOnOutput(seg, 1) == 0 || WeightOf(*seg) == 0)
        return 0;
    GPort* port = EnginePort();
    GDrawContext* context = EngineContext();
    if (!port || !context)
        return kShapeNotDrawn;
    Held<GPenObject> pen;
    if (MakeStrokePen(context, seg, LineOrientation(seg), pen.Out()) != lc::kNoErr)
        return kShapeNotDrawn;
    if (!pen)
        return 0;
    Held<GShape> shape;
    if (MakeSegmentShape(context, seg, shape.Out()) != lc::kNoErr)
        return kShapeNotDrawn;
    // No matrix is added, as lines have no transform here, and no paint, as they have no inside.
    return port->DrawShape(shape.Get(), nullptr, pen.Get()) == lc::kNoErr ? 0 : kShapeNotDrawn;
}

std::uint16_t DrawBoxOrEllipse(SEGMENT* seg, const ShortRect*)
{
    const std::uint8_t kind = KindOf(seg);
    if (kind != kSegKindBox && kind != kSegKindEllipse)
        return kShapeNotDrawn;
    // The mirrored code asks MakeStrokePen for round joins on an ellipse; a box keeps its mitered
    // corners.
    return DrawClosedShape(*seg, kind == kSegKindBox ? kPenPartsBox : kPenPartsMirrored);
}

std::uint16_t DrawPolygonSegment(SEGMENT* seg, const ShortRect*)
{
    if (KindOf(seg) != kSegKindPolygon)
        return kShapeNotDrawn;
    return DrawClosedShape(*seg, kPenPartsBox);
}

// ---- outlines -----------------------------------------------------------------------------

bool StarOutlineFlag(std::int32_t sides, std::int32_t insetPercent, std::int32_t weight,
                     std::int32_t size)
{
    // Many sides with a deep inset make sharp points at any size: 5 sides at 81 percent give 405
    // and pass, 20 sides at 20 percent give exactly 400 and do not.
    if (static_cast<std::int64_t>(sides) * insetPercent > 400)
        return true;
    // One row of limits: a for the weight in page units, b for the size, then the sides and the
    // inset percentage. The size may equal its limit; the other three must exceed theirs.
    struct Step {
        std::int32_t a, b, sides, inset;
    };
    constexpr Step kSteps[] = {{5760, 1800, 5, 39}, {4320, 1440, 7, 29}, {2880, 1080, 9, 19},
                               {1920, 720, 19, 9},  {1440, 360, 29, 4}};
    const std::int32_t a = weight / 64;
    // One matching row is enough. With a thin stroke, 10 sides, inset 30 and size 1500, the second
    // row matches (1500 >= 1440, 10 > 7, 30 > 29); at size 1000 no row does.
    for (const Step& s : kSteps)
        if ((a > s.a || size >= s.b) && sides > s.sides && insetPercent > s.inset)
            return true;
    return false;
}

// Writes the outline of a closed object in page units, with its transform applied, on the stroke's
// inner side if inset is set. The points buffer must have room for kMaxOutlinePoints. A success
// can still give a count of 0.
lc::ErrCode BuildOutlinePoints(const SEGMENT* seg, bool inset, std::int32_t size,
                               ShortPoint* points, std::int32_t* count)
{
    if (!seg || !points || !count || !IsClosedShapeKind(KindOf(seg)))
        return lc::Fail(lc::kErrRefused);
    *count = 0;
    const std::uint32_t weight = WeightOf(*seg);
    // Whole page units only: weight 640 insets by 10, weight 100 by 1, and a weight below 64 not
    // at all.
    const double by = inset ? std::floor(weight / 64.0) : 0.0;
    DMATRIX m{};
    // The matrix is handed to PagePoint at the end, so the inset is measured in the object's own
    // space and is scaled and turned along with it.
    const bool transformed = GetSegDMatrix(*seg, &m);
    const DMATRIX* mp = transformed ? &m : nullptr;
    std::vector<ShortPoint> out;

    if (KindOf(seg) == kSegKindPolygon) {
        GDrawContext* context = EngineContext();
        if (!context)
            return lc::Fail(lc::kErrRefused);
        Held<GShape> shape;
        if (lc::ErrCode err = MakeSegmentShape(context, seg, shape.Out()); err != lc::kNoErr)
            return err;
        std::vector<GPoint> contour;
        if (by > 0) {
            // The inset outline is the inner edge of a stroke twice the inset wide: the
            // largest contour running against the outline.
            const bool star = seg->polygon.outlineSelector == 0 &&
                              StarOutlineFlag(seg->polygon.outline64, seg->polygon.outline65,
                                              static_cast<std::int32_t>(
                                                  std::min<std::uint32_t>(weight, INT32_MAX)),
                                              size);
            // Half of a stroke falls on each side of the outline, so an inset of 10 page units
            // needs a pen 20 wide.
            Held<GPenObject> pen;
            if (lc::ErrCode err = PlainPen(context, ClampToReal(2 * by * kEngineUnitsPerPageUnit),
                                           0, pen.Out());
                err != lc::kNoErr)
                return err;
            // Sharp stars keep rounded inner corners rather than long miter spikes.
            pen.Get()->SetCapsAndJoin(kGCapButt, star ? kGJoinRound : kGJoinMiter);
            Held<GShape> stroked;
            if (lc::ErrCode err =
                    context->NewStrokedShape(shape.Get(), pen.Get(), 0, stroked.Out());
                err != lc::kNoErr)
                return err;
            const auto outer = FlattenedContours(shape.Get(), 0);
            // The direction of the plain outline is the reference; the inner edge of the stroke is
            // looked for among the contours whose area has the other sign.
            const double sense = outer.empty() ? 1.0 : SignedArea(outer.front());
            // When the stroke fills the whole polygon there may be no such contour; the outline
            // then stays empty and the count is 0.
            double best = 0;
            for (auto& c : FlattenedContours(stroked.Get(), 0)) {
                const double area = SignedArea(c);
                if ((area > 0) != (sense > 0) && std::fabs(area) > best) {
                    best = std::fabs(area);
                    contour = std::move(c);
                }
            }
        } else {
            auto all = FlattenedContours(shape.Get(), 0);
            if (!all.empty())
                contour = std::move(all.front());
        }
        for (const GPoint& p : contour)
            out.push_back(PagePoint(static_cast<double>(p.x) / kEngineUnitsPerPageUnit,
                                    static_cast<double>(p.y) / kEngineUnitsPerPageUnit, mp));
    } else {
        bool hasBase = false;
        const ShortRect base = BaseRectOf(*seg, &hasBase);
        double l = std::min(base.left, base.right) + by;
        double t = std::min(base.top, base.bottom) + by;
        double r = std::max(base.left, base.right) - by;
        double b = std::max(base.top, base.bottom) - by;
        // An inset larger than half the width would swap the edges, so both move to the middle:
        // 110 and 90 become 100.
        if (r < l)
            l = r = (l + r) / 2;
        if (b < t)
            t = b = (t + b) / 2;
        if (KindOf(seg) == kSegKindEllipse) {
            out = RoundedOutline(l, t, r, b, 0, 0, true, mp);
        } else {
            // The corner shrinks by the same inset so that the inner curve stays parallel to the
            // outer one, down to a square corner.
            const double radius =
                std::max(0.0, CornerRadius(seg->box.corner, weight) - by);
            out = RoundedOutline(l, t, r, b, radius, radius, false, mp);
        }
    }
    // Must come before the copy, since it is what keeps the copy within the caller's buffer.
    CapPoints(&out);
    std::copy(out.begin(), out.end(), points);
    *count = static_cast<std::int32_t>(out.size());
    return lc::kNoErr;
}

// Makes the outline of the stroke itself as a shape, in the object's own space without its
// transform. Unlike the drawing procedures it refuses an object without a stroke, as there is no
// outline to return.
lc::ErrCode BuildStrokedShape(GDrawContext* context, const SEGMENT* seg, GShape** outline)
{
    if (!context || !seg || !outline || !IsStrokedKind(KindOf(seg)))
        return lc::Fail(lc::kErrRefused);
    *outline = nullptr;
    const std::uint8_t kind = KindOf(seg);
    const std::int32_t code = kind == kSegKindLine      ? LineOrientation(seg)
                              : kind == kSegKindEllipse ? kPenPartsMirrored
                                                        : kPenPartsBox;
    Held<GPenObject> pen;
    if (lc::ErrCode err = MakeStrokePen(context, seg, code, pen.Out()); err != lc::kNoErr)
        return err;
    if (!pen)
        return lc::Fail(lc::kErrRefused);
    Held<GShape> shape;
    // A line is built as a path of one segment that is left open; the path's iterator also hands
    // out a contour that was not closed.
    if (kind == kSegKindLine) {
        const auto [a, b] = OrderedEnds(*seg);
        PointPath path;
        if (lc::ErrCode err = path.AddSegment(LineSegment(EnginePoint(a), EnginePoint(b)));
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = context->NewPathShape(&path, 0, shape.Out()); err != lc::kNoErr)
            return err;
    } else if (lc::ErrCode err = MakeSegmentShape(context, seg, shape.Out()); err != lc::kNoErr) {
        return err;
    }
    return context->NewStrokedShape(shape.Get(), pen.Get(), 0, outline);
}

namespace {

struct MappedPoint {
    std::int32_t x;
    std::int32_t y;
};

MappedPoint MapThrough(const GMatrix* m, GPoint p)
{
    if (!m)
        return {p.x, p.y};
    const GMatrix k = *m;   // packed: copy the fields out
    const double x = p.x, y = p.y;
    const double one = kMatrixOne;
    // Only the four coefficients carry fraction bits; the translation is added as it is. With a =
    // 524288, c = 0 and tx = 200, x 1000 becomes 500 + 200 = 700.
    return {static_cast<std::int32_t>(std::lround(k.a / one * x + k.c / one * y + k.tx)),
            static_cast<std::int32_t>(std::lround(k.b / one * x + k.d / one * y + k.ty))};
}

GPoint Between(GPoint from, GPoint to, double share)
{
    return GPoint{static_cast<GReal>(std::lround(from.x + (to.x - from.x) * share)),
                  static_cast<GReal>(std::lround(from.y + (to.y - from.y) * share))};
}

}  // namespace

// Reports the outline to proc as moves, points and curve controls in engine units, transform
// included. A triangle ABC gives start A, points B, C and A, the closing call with A, then the
// final call. A result other than 0 from proc stops the walk, skips the final call and is
// returned.
lc::ErrCode EnumSegmentPath(const SEGMENT* seg, SegPathPointProc proc, void* context)
{
    if (!seg || !proc || !IsClosedShapeKind(KindOf(seg)))
        return lc::Fail(lc::kErrRefused);
    GDrawContext* engine = EngineContext();
    if (!engine)
        return lc::Fail(lc::kErrRefused);
    GShape* shape = nullptr;
    if (lc::ErrCode err = MakeSegmentShape(engine, seg, &shape); err != lc::kNoErr)
        return err;
    GMatrix matrix{};
    const GMatrix* m = GetSegEngineMatrix(seg, &matrix) ? &matrix : nullptr;
    GContourIterator* it = nullptr;
    lc::ErrCode err = shape->NewIterator(&it);
    auto send = [&](GPoint p, std::uint16_t flags) {
        const MappedPoint q = MapThrough(m, p);
        return proc(context, q.x, q.y, flags);
    };
    while (err == lc::kNoErr && it->NextContour()) {
        GSegment s{};
        bool first = true;
        GPoint start{};
        while (err == lc::kNoErr && it->NextSegment(&s)) {
            // The start is sent with the first segment, not with the contour, so a contour without
            // segments produces no calls at all.
            if (first) {
                start = s.p0;
                err = send(s.p0, kSegPathStart);
                first = false;
            }
            // A curve sends two controls with flags 0 before its end point. With p0 at 0, p1 at
            // 300 and p2 at 600 they are 200 and 400.
            if (err == lc::kNoErr && s.kind == kGSegCurve) {
                // The cubic with the same course: its controls two thirds of the way from
                // each end to the quadratic's control point.
                err = send(Between(s.p0, s.p1, 2.0 / 3.0), 0);
                if (err == lc::kNoErr)
                    err = send(Between(s.p2, s.p1, 2.0 / 3.0), 0);
            }
            if (err == lc::kNoErr)
                err = send(s.p2, kSegPathPoint);
        }
        // The start point is sent once more to close the contour, even though the last segment may
        // already have ended there.
        if (err == lc::kNoErr && !first)
            err = send(start, kSegPathEnd | kSegPathClosed);
    }
    if (err == lc::kNoErr)
        err = proc(context, 0, 0, kSegPathDone);
    // The shape and the iterator are plain pointers here, so errors leave the loops and fall
    // through to these releases; a return added above would leak both. The iterator is null when
    // it could not be made.
    if (it)
        it->Release();
    shape->Release();
    return err;
}
