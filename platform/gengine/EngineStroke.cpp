#include "platform/gengine/EngineObjects.h"
#include "platform/gengine/EngineRaster.h"

#include <algorithm>
#include <cmath>
#include <new>

// Paints, pens, and filling and stroking with them. A stroke is drawn as the polygons it
// covers: each contour of the flattened outline is offset to both sides of the stroke's
// centre line (the outline itself, or for a compound part the outline moved by the part's
// offset); a closed contour gives a ring of the two, an open one (a line, an open path, a
// dash) one polygon closed by its end caps. Every polygon is turned the same way, so the
// non-zero rule paints their union. A dashed stroke with a gap paint lays the whole stroke
// in the gap paint first, so its gaps show it.
namespace lc::gengine {
namespace {

constexpr double kFix = 65536.0;

// 0x00BBGGRR as an opaque pixel of a cairo RGB24 or ARGB32 surface.
std::uint32_t Pixel(std::uint32_t color)
{
    return 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

double SignedArea(const std::vector<DPoint>& p)
{
    double twice = 0;
    const std::size_t n = p.size();
    if (n == 0)
        return 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        twice += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    twice += p[n - 1].x * p[0].y - p[0].x * p[n - 1].y;
    return twice / 2;
}

struct StrokeStyle {
    double half = 0;    // half the width
    double offset = 0;  // of the centre line, to the right of the outline
    std::int32_t cap = kGCapButt;
    std::int32_t join = kGJoinMiter;
    double miterLimit = 10;
    double tolerance = 1;
};

constexpr int kMaxHalfCircleSteps = 256;

// cos and sin of pi k / steps for k in [1, steps), worked out once for each number of steps:
// the dots and round ends of a dashed stroke ask for the same few again and again.
const std::vector<DPoint>& HalfCircleTurns(int steps)
{
    static std::vector<DPoint> turns[kMaxHalfCircleSteps + 1];
    std::vector<DPoint>& t = turns[steps];
    if (t.empty()) {
        t.reserve(static_cast<std::size_t>(steps - 1));
        for (int k = 1; k < steps; ++k) {
            const double a = M_PI * k / steps;
            t.push_back({std::cos(a), std::sin(a)});
        }
    }
    return t;
}

// Points of a half circle around c from c + r v (excluded) to c - r v (excluded), through
// c + r w.
void AddHalfCircle(std::vector<DPoint>& out, DPoint c, double r, DPoint v, DPoint w,
                   double tolerance)
{
    // The dots and ends of one stroke share their radius and tolerance.
    thread_local double lastR = -1, lastTolerance = -1;
    thread_local int lastSteps = 2;
    if (r != lastR || tolerance != lastTolerance) {
        const double step = r > tolerance ? 2 * std::acos(1 - tolerance / r) : M_PI / 2;
        const double wanted = std::ceil(M_PI / step);   // NaN takes the fewest
        lastSteps = wanted > kMaxHalfCircleSteps ? kMaxHalfCircleSteps
                    : wanted >= 2                ? static_cast<int>(wanted)
                                                 : 2;
        lastR = r;
        lastTolerance = tolerance;
    }
    const int steps = lastSteps;
    for (const DPoint& turn : HalfCircleTurns(steps))
        out.push_back({c.x + r * (v.x * turn.x + w.x * turn.y),
                       c.y + r * (v.y * turn.x + w.y * turn.y)});
}

// Working space of the stroker, kept across the contours of one drawing.
struct StrokeScratch {
    std::vector<DPoint> directions;
    std::vector<DPoint> right;
    std::vector<DPoint> left;
    std::vector<DPoint> outline;
    FlatContour open;
};

// The stroke of one part along one contour whose edge directions are in scratch.directions;
// `inradius` (closed contours) is how deep an offset inwards may go before the offset curve
// turns inside out, about twice the area over the perimeter, signed: positive when the right
// of the direction is inwards.
void StrokePart(const FlatContour& line, const StrokeStyle& s, double inradius,
                const cairo_matrix_t& m, StrokeScratch& scratch, EdgeList* edges)
{
    const std::size_t n = line.points.size();
    std::vector<DPoint>& right = scratch.right;
    std::vector<DPoint>& left = scratch.left;
    std::vector<DPoint>& outline = scratch.outline;
    OffsetContour(line, scratch.directions, s.offset + s.half, s.join, s.miterLimit, s.tolerance,
                  &right);
    OffsetContour(line, scratch.directions, s.offset - s.half, s.join, s.miterLimit, s.tolerance,
                  &left);
    if (line.closed) {
        // A ring: the two sides turned opposite ways, the larger one positively.
        const double rightArea = SignedArea(right);
        const double leftArea = SignedArea(left);
        const bool rightOuter = std::fabs(rightArea) >= std::fabs(leftArea);
        const bool flipRight = rightOuter ? rightArea < 0 : leftArea > 0;
        // An inner side offset past the middle of the shape is the outline turned through its
        // centre, not a hole: the stroke covers the whole inside then.
        const double innerDepth =
            (rightOuter ? s.offset - s.half : s.offset + s.half) * (inradius < 0 ? -1 : 1);
        const bool covered = inradius != 0 && innerDepth >= std::fabs(inradius);
        if (rightOuter || !covered)
            edges->AddPolygon(right, m, flipRight);
        if (!rightOuter || !covered)
            edges->AddPolygon(left, m, !flipRight);
        return;
    }
    const DPoint u0 = scratch.directions[0];
    const DPoint u1 = scratch.directions[n - 2];
    if (s.cap == kGCapSquare) {
        for (std::vector<DPoint>* side : {&right, &left}) {
            side->front().x -= u0.x * s.half;
            side->front().y -= u0.y * s.half;
            side->back().x += u1.x * s.half;
            side->back().y += u1.y * s.half;
        }
    }
    outline.clear();
    outline.insert(outline.end(), right.begin(), right.end());
    const std::vector<DPoint>& p = line.points;
    if (s.cap == kGCapRound) {
        const DPoint end{p[n - 1].x - u1.y * s.offset, p[n - 1].y + u1.x * s.offset};
        AddHalfCircle(outline, end, s.half, {-u1.y, u1.x}, u1, s.tolerance);
    }
    outline.insert(outline.end(), left.rbegin(), left.rend());
    if (s.cap == kGCapRound) {
        const DPoint start{p[0].x - u0.y * s.offset, p[0].y + u0.x * s.offset};
        AddHalfCircle(outline, start, s.half, {u0.y, -u0.x}, {-u0.x, -u0.y}, s.tolerance);
    }
    edges->AddPolygon(outline, m, SignedArea(outline) < 0);
}

// Adds the polygons the strokes of the parts along one flattened contour cover to the edges
// (through m), all turned the same way.
void StrokeContour(const FlatContour& c, const StrokeStyle* parts, std::int32_t partCount,
                   const cairo_matrix_t& m, StrokeScratch& scratch, EdgeList* edges)
{
    const std::size_t n = c.points.size();
    if (n == 0)
        return;
    if (n == 1) {
        // A dot: only round and square ends show it.
        const DPoint p = c.points[0];
        const StrokeStyle& s = parts[0];
        std::vector<DPoint>& dot = scratch.outline;
        dot.clear();
        if (s.cap == kGCapSquare) {
            dot = {{p.x - s.half, p.y - s.half}, {p.x + s.half, p.y - s.half},
                   {p.x + s.half, p.y + s.half}, {p.x - s.half, p.y + s.half}};
        } else if (s.cap == kGCapRound) {
            dot.push_back({p.x + s.half, p.y});
            AddHalfCircle(dot, p, s.half, {1, 0}, {0, 1}, s.tolerance);
            dot.push_back({p.x - s.half, p.y});
            AddHalfCircle(dot, p, s.half, {-1, 0}, {0, -1}, s.tolerance);
        }
        edges->AddPolygon(dot, m, SignedArea(dot) < 0);
        return;
    }
    const FlatContour* line = &c;
    if (c.closed && n < 3) {
        scratch.open.closed = false;
        scratch.open.points = c.points;
        line = &scratch.open;
    }
    double perimeter = 0;
    GetDirections(*line, &scratch.directions, &perimeter);
    const double inradius =
        line->closed && perimeter > 0 ? 2 * SignedArea(line->points) / perimeter : 0;
    for (std::int32_t i = 0; i < partCount; ++i)
        if (parts[i].half > 0)
            StrokePart(*line, parts[i], inradius, m, scratch, edges);
}

// Adds the polygons of one pass of the pen over the contours (dashed or whole, every part) to
// the edges; `single` strokes a compound pen as one stroke of the whole width. False when
// there are more dashes than can be cut.
bool StrokeEdges(const std::vector<FlatContour>& contours, const PenSpec& pen, double width,
                 bool single, bool dashed, double tolerance, const cairo_matrix_t& m,
                 EdgeList* edges)
{
    static constexpr GStrokePart kSingle{0, 0x10000};
    const bool compound = pen.partCount > 1 && pen.width > 0 && !single;
    const GStrokePart* parts = compound ? pen.parts : &kSingle;
    const std::int32_t partCount = compound ? pen.partCount : 1;
    StrokeStyle styles[kGMaxStrokeParts];
    for (std::int32_t p = 0; p < partCount; ++p) {
        StrokeStyle& style = styles[p];
        style.cap = pen.cap;
        style.join = pen.join;
        style.miterLimit = pen.miterLimit;
        style.tolerance = tolerance;
        style.half = parts[p].width / kFix * width / 2;
        style.offset = parts[p].offset / kFix * width;
    }
    struct Pass {
        const StrokeStyle* styles = nullptr;
        std::int32_t partCount = 0;
        const cairo_matrix_t* m = nullptr;
        StrokeScratch scratch;
        EdgeList* edges = nullptr;
    };
    // The working space stays from one stroke to the next: a page strokes thousands.
    thread_local Pass pass;
    pass.styles = styles;
    pass.partCount = partCount;
    pass.m = &m;
    pass.edges = edges;
    if (!dashed) {
        for (const FlatContour& c : contours)
            StrokeContour(c, styles, partCount, m, pass.scratch, edges);
        return true;
    }
    double lengths[kGMaxDashes];
    for (std::int32_t i = 0; i < pen.dashCount; ++i)
        lengths[i] = pen.dashes[i] * width;
    thread_local DashCutter cutter;
    cutter.pieces = 0;
    cutter.context = &pass;
    cutter.sink = [](const FlatContour& piece, void* context) {
        auto* p = static_cast<Pass*>(context);
        StrokeContour(piece, p->styles, p->partCount, *p->m, p->scratch, p->edges);
    };
    for (const FlatContour& c : contours)
        if (!CutDashes(c, lengths, pen.dashCount, pen.dashPhase * width, cutter))
            return false;
    return true;
}

}  // namespace

// ---- paints ---------------------------------------------------------------------------------

ErrCode EnginePaint::New(std::uint32_t foreground, const std::uint8_t* rows,
                         std::uint32_t background, GPaintObject** paint)
{
    *paint = nullptr;
    if (AllocationFaults().ShouldFail())
        return Fail(kErrNoMemory);
    auto* made = new (std::nothrow) EnginePaint;
    if (!made)
        return Fail(kErrNoMemory);
    made->m_color = foreground;
    if (rows) {
        made->m_pattern = true;
        const std::uint32_t ink = Pixel(foreground);
        const std::uint32_t paper = Pixel(background);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                made->m_tile[y * 8 + x] = (rows[y] & (0x80 >> x)) ? ink : paper;
    }
    *paint = made;
    return kNoErr;
}

void EnginePaint::Unref()
{
    if (--m_refs == 0)
        delete this;
}

void EnginePaint::GetSource(RasterSource* source) const
{
    source->solid = !m_pattern;
    source->pixel = Pixel(m_color);
    source->tile = m_pattern ? m_tile : nullptr;
}

// ---- pens -----------------------------------------------------------------------------------

ErrCode EnginePen::New(GPenObject** pen)
{
    *pen = nullptr;
    if (AllocationFaults().ShouldFail())
        return Fail(kErrNoMemory);
    auto* made = new (std::nothrow) EnginePen;
    if (!made)
        return Fail(kErrNoMemory);
    *pen = made;
    return kNoErr;
}

EnginePen::~EnginePen()
{
    Hold(&m_spec.paint, nullptr);
    Hold(&m_spec.gapPaint, nullptr);
}

void EnginePen::Hold(EnginePaint** slot, GPaintObject* paint)
{
    EnginePaint* next = paint ? AsEnginePaint(paint) : nullptr;
    if (next)
        next->AddRef();
    if (*slot)
        (*slot)->Unref();
    *slot = next;
}

void EnginePen::SetCapsAndJoin(std::int32_t cap, std::int32_t join)
{
    m_spec.cap = (cap == kGCapRound || cap == kGCapSquare) ? cap : kGCapButt;
    m_spec.join = (join == kGJoinRound || join == kGJoinBevel) ? join : kGJoinMiter;
}

void EnginePen::SetMiterLimit(GReal limit) { m_spec.miterLimit = std::max(limit / kFix, 1.0); }

ErrCode EnginePen::SetDash(const GReal* lengths, std::int32_t count, GReal phase)
{
    if (count == 0) {
        m_spec.dashCount = 0;
        return kNoErr;
    }
    if (!lengths || count < 2 || count > kGMaxDashes || count % 2 != 0)
        return Fail(kErrRefused);
    for (std::int32_t i = 0; i < count; ++i)
        if (lengths[i] <= 0)
            return Fail(kErrRefused);
    for (std::int32_t i = 0; i < count; ++i)
        m_spec.dashes[i] = lengths[i] / kFix;
    m_spec.dashCount = count;
    m_spec.dashPhase = phase / kFix;
    return kNoErr;
}

ErrCode EnginePen::SetCompound(const GStrokePart* parts, std::int32_t count)
{
    if (count == 0 || count == 1) {
        m_spec.partCount = 0;
        return kNoErr;
    }
    if (!parts || count < 0 || count > kGMaxStrokeParts)
        return Fail(kErrRefused);
    for (std::int32_t i = 0; i < count; ++i)
        if (parts[i].width <= 0)
            return Fail(kErrRefused);
    std::copy(parts, parts + count, m_spec.parts);
    m_spec.partCount = count;
    return kNoErr;
}

// ---- filling and stroking ---------------------------------------------------------------

double GetStretch(const cairo_matrix_t& m)
{
    return std::sqrt(std::max(m.xx * m.xx + m.yx * m.yx, m.xy * m.xy + m.yy * m.yy));
}

ErrCode FlattenToDevice(const ShapeGeometry& g, double tolerance, const cairo_matrix_t& toDevice,
                        std::vector<FlatContour>* out)
{
    const double stretch = GetStretch(toDevice);
    double fine = stretch > 0 ? kDeviceFlatness / stretch : tolerance;
    if (tolerance > 0)
        fine = std::min(fine, tolerance);
    if (ErrCode err = Flatten(g, fine, out); err != kNoErr)
        return err;
    for (FlatContour& c : *out)
        for (DPoint& p : c.points)
            cairo_matrix_transform_point(&toDevice, &p.x, &p.y);
    return kNoErr;
}

ErrCode PaintShape(const RasterTarget& target, const RasterClip& clip, const ShapeGeometry& g,
                   const cairo_matrix_t& toSurface, const EnginePaint* fill, const PenSpec* pen,
                   EdgeList& edges, GRect* drawn)
{
    if (AllocationFaults().ShouldFail())
        return Fail(kErrNoMemory);
    try {
        const double stretch = GetStretch(toSurface);
        if (!(stretch > 0))
            return kNoErr;
        const double tolerance = kDeviceFlatness / stretch;
        thread_local std::vector<FlatContour> contours;
        if (ErrCode err = Flatten(g, tolerance, &contours); err != kNoErr)
            return err;
        edges.Clear();
        RasterSource source;
        if (fill && IsFillable(g)) {
            for (const FlatContour& c : contours)
                if (c.points.size() > 2)
                    edges.AddPolygon(c.points, toSurface);
            fill->GetSource(&source);
            PaintEdges(target, clip, edges, source, drawn);
        }
        if (!pen || !pen->paint)
            return kNoErr;
        // A pen of width 0 draws one device pixel whatever the matrix, on the pixels right of
        // and below the outline, as a one-pixel pen of the DC draws: it is stroked in device
        // space, its dashes in pixels.
        const bool hairline = pen->width <= 0;
        cairo_matrix_t polygonMatrix = toSurface;
        double width = pen->width;
        double strokeTolerance = tolerance;
        if (hairline) {
            for (FlatContour& c : contours) {
                for (DPoint& p : c.points) {
                    cairo_matrix_transform_point(&toSurface, &p.x, &p.y);
                    p.x += 0.5;
                    p.y += 0.5;
                }
            }
            cairo_matrix_init_identity(&polygonMatrix);
            width = 1;
            strokeTolerance = kDeviceFlatness;
        }
        bool widened = false;
        if (!hairline) {
            // A pen thinner than one device pixel still draws one pixel wide: an outline never
            // vanishes at a small scale. Its parallel strokes cannot be told apart then, and
            // each a fraction of that pixel would miss the pixels of a slanted outline: it
            // draws as one stroke.
            const double least = std::sqrt(std::min(toSurface.xx * toSurface.xx + toSurface.yx * toSurface.yx,
                                                    toSurface.xy * toSurface.xy + toSurface.yy * toSurface.yy));
            if (least > 0 && width * least < 1.0) {
                width = 1.0 / least;
                widened = true;
            }
        }
        const bool dashed = pen->dashCount > 0;
        for (int pass = (dashed && pen->gapPaint) ? 0 : 1; pass < 2; ++pass) {
            edges.Clear();
            if (!StrokeEdges(contours, *pen, width, widened, dashed && pass == 1, strokeTolerance,
                             polygonMatrix, &edges))
                return Fail(kGErrBadGeometry);
            (pass == 0 ? pen->gapPaint : pen->paint)->GetSource(&source);
            PaintEdges(target, clip, edges, source, drawn);
        }
    } catch (const std::bad_alloc&) {
        return Fail(kErrNoMemory);
    }
    return kNoErr;
}

}  // namespace lc::gengine
