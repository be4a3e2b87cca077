#include "platform/gengine/EngineInternal.h"
#include "platform/gengine/EngineObjects.h"
#include "platform/gengine/EngineRaster.h"

#include "platform/base/Checksum.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

// The drawing context and the port. The port keeps a matrix, a clip (a rectangle and a chain
// of shape clips) and a stack of saved states; each drawing asks the program for the bound
// DC's pixels (GDeviceAccess), makes a cairo context on them clipped to the DC's clip and the
// port's, draws the shape in engine coordinates through the matrix, and gives the pixels back.
// Drawing is aliased, as every other drawing into the program's DCs is.
//
// Shapes (DrawShape) are painted by the engine's own scan converter straight into the
// surface's pixels (EngineRaster.h); the plain drawings go through cairo.
//
// A shape clip keeps the shape's outline as polygons in device pixels, mapped through the
// matrix in force when it was made; the clips form a chain shared by the saved states, so
// saving a state copies no geometry and a clip lives until the last state that holds it is
// gone.
namespace lc::gengine {
namespace {

constexpr double kMatrixOne = 1048576.0;  // 20 fraction bits
constexpr double kEngineUnit = 4096.0;    // device pixels x 4096
constexpr double kFix = 65536.0;          // 16.16

GMatrix IdentityMatrix()
{
    GMatrix m{};
    m.kind = 4;
    m.a = kGMatrixOne;
    m.d = kGMatrixOne;
    return m;
}

std::int32_t ClampToInt32(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::llround(v), static_cast<long long>(INT32_MIN),
                                                static_cast<long long>(INT32_MAX)));
}

// One shape clip: drawing is kept inside its polygons (device pixels, non-zero), and inside
// every clip before it.
struct ClipNode {
    std::shared_ptr<const ClipNode> parent;
    std::vector<std::vector<DPoint>> polygons;
    bool empty = false;  // nothing is inside (a matrix that flattened the shape, a line)
};

// The device polygons of the shape clips a port has made, kept for the same clip asked for
// again: a page painted again clips its masked objects by the same masks through the same
// matrix, and widening a mask by its stroke is most of a clip's cost. An entry is found by
// everything the polygons are made from, written out as bytes (the shape's geometry, its
// flatness, the port's matrix, the widening pen's outline fields).
class ClipCache {
public:
    struct Entry {
        std::vector<std::uint8_t> key;
        std::vector<std::vector<DPoint>> polygons;
    };

    static std::vector<std::uint8_t> KeyOf(const ShapeGeometry& g, double tolerance,
                                           const GMatrix& matrix, const PenSpec* widen)
    {
        std::vector<std::uint8_t> key;
        auto put = [&key](const auto& value) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
            key.insert(key.end(), bytes, bytes + sizeof value);
        };
        put(g.kind);
        put(g.rect);
        put(g.rx);
        put(g.ry);
        put(g.from);
        put(g.to);
        put(g.closed);
        put(g.path.size());
        for (const std::vector<GSegment>& contour : g.path) {
            put(contour.size());
            for (const GSegment& s : contour) {
                put(s.kind);
                put(s.p0);
                put(s.p1);
                put(s.p2);
            }
        }
        put(g.outline.size());
        for (const std::vector<GPoint>& contour : g.outline) {
            put(contour.size());
            for (const GPoint& p : contour)
                put(p);
        }
        put(tolerance);
        put(matrix.kind);
        put(matrix.a);
        put(matrix.b);
        put(matrix.c);
        put(matrix.d);
        put(matrix.tx);
        put(matrix.ty);
        const bool widened = widen != nullptr;
        put(widened);
        if (widen) {
            put(widen->width);
            put(widen->cap);
            put(widen->join);
            put(widen->miterLimit);
            put(widen->dashCount);
            for (std::int32_t i = 0; i < widen->dashCount; ++i)
                put(widen->dashes[i]);
            put(widen->dashPhase);
            put(widen->partCount);
            for (std::int32_t i = 0; i < widen->partCount; ++i) {
                put(widen->parts[i].offset);
                put(widen->parts[i].width);
            }
        }
        return key;
    }

    const Entry* Find(const std::vector<std::uint8_t>& key) const
    {
        const auto found = m_entries.find(Checksum64(key.data(), key.size()));
        return found != m_entries.end() && found->second.key == key ? &found->second : nullptr;
    }

    // Keeps the polygons for the key, the oldest entry going when the cache is full. Throws
    // bad_alloc.
    void Keep(std::vector<std::uint8_t> key, const std::vector<std::vector<DPoint>>& polygons)
    {
        const std::uint64_t hash = Checksum64(key.data(), key.size());
        auto [at, added] = m_entries.try_emplace(hash);
        at->second.key = std::move(key);
        at->second.polygons = polygons;
        if (!added)
            return;
        m_order.push_back(hash);
        if (m_order.size() > kCapacity) {
            m_entries.erase(m_order.front());
            m_order.pop_front();
        }
    }

private:
    static constexpr std::size_t kCapacity = 512;
    std::unordered_map<std::uint64_t, Entry> m_entries;
    std::deque<std::uint64_t> m_order;
};

struct PortState {
    GMatrix matrix = IdentityMatrix();
    bool hasClip = false;
    GRect clip{};  // 16.16 device
    std::shared_ptr<const ClipNode> shapeClips;
};

// Engine coordinates to device pixels through a port matrix; false when the matrix maps
// everything onto a line or a point.
bool DeviceMatrix(const GMatrix& m, cairo_matrix_t* out)
{
    const double scale = kMatrixOne * kEngineUnit;
    const double a = m.a, b = m.b, c = m.c, d = m.d, tx = m.tx, ty = m.ty;
    cairo_matrix_init(out, a / scale, b / scale, c / scale, d / scale, tx / kEngineUnit,
                      ty / kEngineUnit);
    cairo_matrix_t inverse = *out;
    return cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
}

// Whether the segment a-b meets the rectangle (Liang-Barsky).
bool SegmentMeetsRect(double ax, double ay, double bx, double by, double l, double t, double r,
                      double b)
{
    double lo = 0, hi = 1;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - l, r - ax, ay - t, b - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double k = q[i] / p[i];
        if (p[i] < 0)
            lo = std::max(lo, k);
        else
            hi = std::min(hi, k);
        if (lo > hi)
            return false;
    }
    return true;
}

// The drawing error the session's error procedure hears of for a failure.
std::int32_t DrawingError(ErrCode err)
{
    if (err == kErrNoMemory)
        return kGErrNoWorkspace;
    return err;
}

GRect Normalised(const GRect& r)
{
    return GRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

void SetSourceColor(cairo_t* cr, std::uint32_t color)
{
    cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                         ((color >> 16) & 0xFF) / 255.0);
}

class EnginePort final : public GPort {
public:
    explicit EnginePort(SessionLink* link) : m_link(link)
    {
        if (m_link)
            m_link->AddRef();
    }
    EnginePort(const EnginePort&) = delete;
    EnginePort& operator=(const EnginePort&) = delete;
    ~EnginePort()
    {
        if (m_link)
            m_link->Unref();
    }

    void Release() override { delete this; }

    void SetMatrix(const GMatrix& matrix) override { m_state.matrix = matrix; }
    void GetMatrix(GMatrix* matrix) override
    {
        if (matrix)
            *matrix = m_state.matrix;
    }
    void ConcatMatrix(const GMatrix& first) override
    {
        // The point goes through `first`, then through the current matrix.
        const GMatrix then = m_state.matrix;
        const double fa = first.a, fb = first.b, fc = first.c, fd = first.d;
        const double ta = then.a, tb = then.b, tc = then.c, td = then.d;
        GMatrix out{};
        out.kind = 0;
        out.a = ClampToInt32((fa * ta + fb * tc) / kMatrixOne);
        out.b = ClampToInt32((fa * tb + fb * td) / kMatrixOne);
        out.c = ClampToInt32((fc * ta + fd * tc) / kMatrixOne);
        out.d = ClampToInt32((fc * tb + fd * td) / kMatrixOne);
        const double fx = first.tx, fy = first.ty;
        out.tx = ClampToInt32((ta * fx + tc * fy) / kMatrixOne + then.tx);
        out.ty = ClampToInt32((tb * fx + td * fy) / kMatrixOne + then.ty);
        m_state.matrix = out;
    }

    ErrCode BindDC(std::uint32_t dc, std::int32_t mode, GDeviceAccess* access) override
    {
        if (dc == 0 && mode == 0) {
            m_dc = 0;
            m_access = nullptr;
            return kNoErr;
        }
        if (dc == 0 || !access ||
            (mode != kGBindScreen && mode != kGBindOutput && mode != kGBindPostScriptOutput))
            return Fail(kErrRefused);
        m_dc = dc;
        m_mode = mode;
        m_access = access;
        return kNoErr;
    }

    std::uint32_t BoundDC() override { return m_dc; }

    void SetClipRect(const GRect& clip) override
    {
        m_state.hasClip = true;
        m_state.clip = Normalised(clip);
    }

    ErrCode SaveState() override
    {
        if (AllocationFaults().ShouldFail())
            return Fail(kErrNoMemory);
        try {
            m_saved.push_back(m_state);
        } catch (const std::bad_alloc&) {
            return Fail(kErrNoMemory);
        }
        return kNoErr;
    }

    ErrCode RestoreState() override
    {
        if (m_saved.empty())
            return Fail(kErrRefused);
        m_state = std::move(m_saved.back());
        m_saved.pop_back();
        return kNoErr;
    }

    ErrCode DrawShape(GShape* shape, GPaintObject* paint, GPenObject* pen) override
    {
        if (!shape)
            return Fail(kErrRefused);
        EngineShape* s = AsEngineShape(shape);
        const ShapeGeometry& geometry = *s->Geometry();
        const EnginePaint* fill = paint && IsFillable(geometry) ? AsEnginePaint(paint) : nullptr;
        const PenSpec* stroke = pen ? &AsEnginePen(pen)->Spec() : nullptr;
        if (stroke && !stroke->paint)
            stroke = nullptr;
        if ((!fill && !stroke) || m_dc == 0 || !m_access)
            return kNoErr;
        // A long paint is stopped between shapes: the user's input wins.
        if (m_link && m_link->AbortPending())
            return kNoErr;
        const ErrCode err = PaintFrame(geometry, fill, stroke);
        if (err != kNoErr)
            Tell(err);
        return err;
    }

    ErrCode ClipToShape(GShape* shape, GPenObject* widen) override
    {
        if (!shape)
            return Fail(kErrRefused);
        EngineShape* s = AsEngineShape(shape);
        std::shared_ptr<const ShapeGeometry> geometry = s->Geometry();
        std::vector<std::uint8_t> key;
        try {
            key = ClipCache::KeyOf(*geometry, s->Tolerance(), m_state.matrix,
                                   widen ? &AsEnginePen(widen)->Spec() : nullptr);
        } catch (const std::bad_alloc&) {
            Tell(kErrNoMemory);
            return Fail(kErrNoMemory);
        }
        if (const ClipCache::Entry* kept = m_clipCache.Find(key))
            return ClipToPolygons(kept->polygons);
        cairo_matrix_t toDevice;
        const bool invertible = DeviceMatrix(m_state.matrix, &toDevice);
        if (widen) {
            // The shape with the area its stroke covers, as one outline. A clip is only ever
            // met in device pixels, so the outline need be no finer than drawing flattens.
            const double stretch = invertible ? GetStretch(toDevice) : 0;
            const double tolerance = stretch > 0 ? std::max<double>(s->Tolerance(),
                                                                    kDeviceFlatness / stretch)
                                                 : s->Tolerance();
            std::shared_ptr<ShapeGeometry> widened;
            ErrCode err = EngineShape::NewGeometry(&widened);
            if (err == kNoErr) {
                widened->kind = kGShapeOutline;
                err = MakeStrokedOutline(*geometry, tolerance, AsEnginePen(widen)->Spec(), true,
                                         &widened->outline);
            }
            if (err != kNoErr) {
                Tell(err);
                return err;
            }
            geometry = std::move(widened);
        }
        std::vector<FlatContour> flat;
        ErrCode err = invertible && IsFillable(*geometry)
                          ? FlattenToDevice(*geometry, s->Tolerance(), toDevice, &flat)
                          : kNoErr;
        std::vector<std::vector<DPoint>> polygons;
        if (err == kNoErr) {
            try {
                for (FlatContour& c : flat)
                    if (c.points.size() > 2)
                        polygons.push_back(std::move(c.points));
                m_clipCache.Keep(std::move(key), polygons);
            } catch (const std::bad_alloc&) {
                err = Fail(kErrNoMemory);
            }
        }
        if (err != kNoErr) {
            Tell(err);
            return err;
        }
        return ClipToPolygons(polygons);
    }

    void ResetClip() override
    {
        m_state.hasClip = false;
        m_state.clip = GRect{};
        m_state.shapeClips.reset();
    }

    void SetClipComplexityLimit(std::int32_t edges) override
    {
        m_complexityLimit = edges > 0 ? edges : 0;
    }

    ErrCode DrawLine(const GPoint& from, const GPoint& to, const GPen* pen) override
    {
        if (!pen)
            return kNoErr;
        return Draw(nullptr, pen, [&](cairo_t* cr) {
            cairo_move_to(cr, from.x, from.y);
            cairo_line_to(cr, to.x, to.y);
        });
    }

    ErrCode DrawRect(const GRect* rect, const GPaint* paint, const GPen* pen) override
    {
        if (!rect)
            return Fail(kErrRefused);
        const GRect r = Normalised(*rect);
        if (r.left == r.right || r.top == r.bottom)
            return kNoErr;
        return Draw(paint, pen, [&](cairo_t* cr) {
            cairo_rectangle(cr, r.left, r.top, static_cast<double>(r.right) - r.left,
                            static_cast<double>(r.bottom) - r.top);
        });
    }

    ErrCode DrawEllipse(const GRect* rect, const GPaint* paint, const GPen* pen) override
    {
        if (!rect)
            return Fail(kErrRefused);
        const GRect r = Normalised(*rect);
        if (r.left == r.right || r.top == r.bottom)
            return kNoErr;
        return Draw(paint, pen, [&](cairo_t* cr) {
            const double rx = (static_cast<double>(r.right) - r.left) / 2;
            const double ry = (static_cast<double>(r.bottom) - r.top) / 2;
            AddEllipseArc(cr, r.left + rx, r.top + ry, rx, ry, 0, 2 * M_PI);
            cairo_close_path(cr);
        });
    }

    ErrCode DrawRoundRect(const GRect* rect, std::int32_t rx, std::int32_t ry,
                          const GPaint* paint, const GPen* pen) override
    {
        if (!rect)
            return Fail(kErrRefused);
        const GRect r = Normalised(*rect);
        if (r.left == r.right || r.top == r.bottom)
            return kNoErr;
        const double w = static_cast<double>(r.right) - r.left;
        const double h = static_cast<double>(r.bottom) - r.top;
        const double cx = std::clamp(static_cast<double>(rx), 0.0, w / 2);
        const double cy = std::clamp(static_cast<double>(ry), 0.0, h / 2);
        if (cx == 0 || cy == 0)
            return DrawRect(&r, paint, pen);
        return Draw(paint, pen, [&](cairo_t* cr) {
            const double l = r.left, t = r.top, rr = r.right, b = r.bottom;
            AddEllipseArc(cr, rr - cx, t + cy, cx, cy, -M_PI / 2, 0);
            AddEllipseArc(cr, rr - cx, b - cy, cx, cy, 0, M_PI / 2);
            AddEllipseArc(cr, l + cx, b - cy, cx, cy, M_PI / 2, M_PI);
            AddEllipseArc(cr, l + cx, t + cy, cx, cy, M_PI, 3 * M_PI / 2);
            cairo_close_path(cr);
        });
    }

private:
    static void AddEllipseArc(cairo_t* cr, double cx, double cy, double rx, double ry,
                              double from, double to)
    {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, from, to);
        cairo_restore(cr);
    }

    // Adds a shape clip of the polygons (device pixels) to the state, unless they meet the
    // port's clip rectangle in more edges than the complexity limit allows.
    ErrCode ClipToPolygons(const std::vector<std::vector<DPoint>>& polygons)
    {
        if (m_complexityLimit > 0 && CountCrossingEdges(polygons) > m_complexityLimit) {
            Tell(kGErrClipTooComplex);
            return Fail(kGErrClipTooComplex);
        }
        ErrCode err = AllocationFaults().ShouldFail() ? Fail(kErrNoMemory) : kNoErr;
        std::shared_ptr<ClipNode> node;
        if (err == kNoErr) {
            try {
                node.reset(new ClipNode);
                node->polygons = polygons;
            } catch (const std::bad_alloc&) {
                err = Fail(kErrNoMemory);
            }
        }
        if (err != kNoErr) {
            Tell(err);
            return err;
        }
        node->parent = m_state.shapeClips;
        node->empty = node->polygons.empty();
        m_state.shapeClips = std::move(node);
        return kNoErr;
    }

    void Tell(ErrCode err)
    {
        if (m_link)
            m_link->TellError(DrawingError(err));
    }

    // How many edges of the flattened clip contours (device pixels) meet the port's clip
    // rectangle (all of them without one).
    std::int64_t CountCrossingEdges(const std::vector<std::vector<DPoint>>& polygons) const
    {
        const GRect& c = m_state.clip;
        const double l = c.left / kFix, t = c.top / kFix, r = c.right / kFix, b = c.bottom / kFix;
        std::int64_t count = 0;
        for (const std::vector<DPoint>& points : polygons) {
            const std::size_t n = points.size();
            for (std::size_t i = 0; i < n; ++i) {
                const DPoint p = points[i], q = points[(i + 1) % n];
                if (!m_state.hasClip || SegmentMeetsRect(p.x, p.y, q.x, q.y, l, t, r, b))
                    ++count;
            }
        }
        return count;
    }

    // One drawing of a shape by the engine's scan converter: the DC's pixels, the drawing's
    // clip, the fill and the stroke. A surface other than an RGB24 or ARGB32 image is skipped.
    ErrCode PaintFrame(const ShapeGeometry& geometry, const EnginePaint* fill,
                       const PenSpec* stroke)
    {
        GDeviceView view{};
        if (m_access->BeginDrawing(m_dc, &view) == 0)
            return kNoErr;
        ErrCode err = kNoErr;
        GRect drawn{0, 0, 0, 0};
        auto* surface = static_cast<cairo_surface_t*>(view.surface);
        cairo_matrix_t matrix;
        if (surface && view.clipCount > 0 && view.clipRects &&
            cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
            (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 ||
             cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) &&
            SurfaceMatrix(view, &matrix)) {
            cairo_surface_flush(surface);
            RasterTarget target;
            target.pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
            target.stride = cairo_image_surface_get_stride(surface) / 4;
            target.originX = view.originX;
            target.originY = view.originY;
            RasterClip& clip = m_clip;
            try {
                BuildClip(view, cairo_image_surface_get_width(surface),
                          cairo_image_surface_get_height(surface),
                          ReachInSurface(geometry, stroke, matrix), &clip);
            } catch (const std::bad_alloc&) {
                err = Fail(kErrNoMemory);
            }
            if (err == kNoErr && target.pixels && !clip.Empty())
                err = PaintShape(target, clip, geometry, matrix, fill, stroke, m_edges, &drawn);
            if (drawn.right > drawn.left)
                cairo_surface_mark_dirty_rectangle(surface, drawn.left, drawn.top,
                                                   drawn.right - drawn.left,
                                                   drawn.bottom - drawn.top);
        }
        m_access->EndDrawing(m_dc, view, drawn);
        return err;
    }

    // How far the drawing of the shape may reach, surface pixels: its bounds through the
    // matrix, grown by what the stroke adds (the farthest compound part, mitres and ends).
    static GRect ReachInSurface(const ShapeGeometry& geometry, const PenSpec* stroke,
                                const cairo_matrix_t& toSurface)
    {
        const GRect b = GetGeometryBounds(geometry);
        double xs[4] = {static_cast<double>(b.left), static_cast<double>(b.right),
                        static_cast<double>(b.left), static_cast<double>(b.right)};
        double ys[4] = {static_cast<double>(b.top), static_cast<double>(b.top),
                        static_cast<double>(b.bottom), static_cast<double>(b.bottom)};
        double l = HUGE_VAL, t = HUGE_VAL, r = -HUGE_VAL, bottom = -HUGE_VAL;
        for (int i = 0; i < 4; ++i) {
            cairo_matrix_transform_point(&toSurface, &xs[i], &ys[i]);
            l = std::min(l, xs[i]);
            r = std::max(r, xs[i]);
            t = std::min(t, ys[i]);
            bottom = std::max(bottom, ys[i]);
        }
        double margin = 2;
        if (stroke && stroke->width > 0) {
            double reach = 0.5;
            if (stroke->partCount > 1) {
                for (std::int32_t i = 0; i < stroke->partCount; ++i)
                    reach = std::max(reach, std::fabs(stroke->parts[i].offset / kFix) +
                                                stroke->parts[i].width / kFix / 2);
            }
            margin += reach * stroke->width * GetStretch(toSurface) *
                      std::max(stroke->miterLimit, 1.5);
        }
        auto clamp = [](double v) {
            return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9));
        };
        return GRect{clamp(std::floor(l - margin)), clamp(std::floor(t - margin)),
                     clamp(std::ceil(r + margin)), clamp(std::ceil(bottom + margin))};
    }

    // The clip of one drawing that reaches no farther than `reach`: the DC's rectangles, the
    // port's clip rectangle, the shape clips. Throws bad_alloc.
    void BuildClip(const GDeviceView& view, std::int32_t width, std::int32_t height,
                   const GRect& reach, RasterClip* clip)
    {
        clip->SetRects(view.clipRects, view.clipCount, width, height, reach);
        if (m_state.hasClip) {
            const SurfaceBox box = ClipInSurface(view);
            clip->IntersectRect(box.l, box.t, box.r, box.b);
        }
        EdgeList& edges = m_edges;
        for (const ClipNode* node = m_state.shapeClips.get(); node && !clip->Empty();
             node = node->parent.get()) {
            if (node->empty) {
                clip->IntersectRect(0, 0, 0, 0);
                break;
            }
            edges.Clear();
            for (const std::vector<DPoint>& polygon : node->polygons)
                edges.AddDevicePolygon(polygon, view.scaleX, view.scaleY, view.originX,
                                       view.originY);
            clip->IntersectPolygons(edges);
        }
    }

    // The cairo matrix from engine coordinates to surface pixels; false when it maps
    // everything onto a line or a point (nothing can be drawn then).
    bool SurfaceMatrix(const GDeviceView& view, cairo_matrix_t* out) const
    {
        if (!DeviceMatrix(m_state.matrix, out))
            return false;
        if (!(view.scaleX != 0) || !(view.scaleY != 0) || !std::isfinite(view.scaleX) ||
            !std::isfinite(view.scaleY))
            return false;
        cairo_matrix_t toSurface;
        cairo_matrix_init(&toSurface, view.scaleX, 0, 0, view.scaleY, view.originX,
                          view.originY);
        cairo_matrix_multiply(out, out, &toSurface);
        return true;
    }

    // The port's clip rectangle in surface pixels, left <= right and top <= bottom.
    struct SurfaceBox {
        double l, t, r, b;
    };
    SurfaceBox ClipInSurface(const GDeviceView& view) const
    {
        const GRect& c = m_state.clip;
        const double x0 = view.scaleX * (c.left / kFix) + view.originX;
        const double x1 = view.scaleX * (c.right / kFix) + view.originX;
        const double y0 = view.scaleY * (c.top / kFix) + view.originY;
        const double y1 = view.scaleY * (c.bottom / kFix) + view.originY;
        return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    }

    // Clips cr to the DC's clip rectangles, the port's clip rectangle and its shape clips;
    // false when nothing is left to draw in. *drawn: the clip's extents, surface pixels.
    bool ClipTo(cairo_t* cr, const GDeviceView& view, GRect* drawn) const
    {
        for (std::int32_t i = 0; i < view.clipCount; ++i) {
            const GRect& c = view.clipRects[i];
            if (c.right > c.left && c.bottom > c.top)
                cairo_rectangle(cr, c.left, c.top, c.right - c.left, c.bottom - c.top);
        }
        cairo_clip(cr);
        if (m_state.hasClip) {
            const SurfaceBox box = ClipInSurface(view);
            cairo_rectangle(cr, box.l, box.t, box.r - box.l, box.b - box.t);
            cairo_clip(cr);
        }
        for (const ClipNode* node = m_state.shapeClips.get(); node; node = node->parent.get()) {
            if (node->empty)
                return false;
            for (const std::vector<DPoint>& polygon : node->polygons) {
                auto at = [&](const DPoint& p) {
                    return DPoint{view.scaleX * p.x + view.originX,
                                  view.scaleY * p.y + view.originY};
                };
                const DPoint first = at(polygon[0]);
                cairo_move_to(cr, first.x, first.y);
                for (std::size_t i = 1; i < polygon.size(); ++i) {
                    const DPoint p = at(polygon[i]);
                    cairo_line_to(cr, p.x, p.y);
                }
                cairo_close_path(cr);
            }
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cr);
        }
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        if (x2 <= x1 || y2 <= y1)
            return false;
        *drawn = GRect{static_cast<std::int32_t>(std::floor(x1)),
                       static_cast<std::int32_t>(std::floor(y1)),
                       static_cast<std::int32_t>(std::ceil(x2)),
                       static_cast<std::int32_t>(std::ceil(y2))};
        return true;
    }

    // One drawing: asks for the DC's pixels, makes a clipped cairo context on them, runs
    // paint(cr, view, engine-to-surface matrix) and gives the pixels back. kErrNoMemory or
    // kGErrBadGeometry when cairo failed, else paint's answer.
    template <typename Paint>
    ErrCode Frame(Paint&& paint)
    {
        if (m_dc == 0 || !m_access)
            return kNoErr;
        GDeviceView view{};
        if (m_access->BeginDrawing(m_dc, &view) == 0)
            return kNoErr;
        ErrCode err = kNoErr;
        GRect drawn{0, 0, 0, 0};
        cairo_surface_t* surface = static_cast<cairo_surface_t*>(view.surface);
        cairo_matrix_t matrix;
        if (surface && view.clipCount > 0 && view.clipRects && SurfaceMatrix(view, &matrix)) {
            cairo_t* cr = cairo_create(surface);
            if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
                cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                if (ClipTo(cr, view, &drawn)) {
                    err = paint(cr, view, matrix);
                    cairo_new_path(cr);
                } else {
                    drawn = GRect{0, 0, 0, 0};
                }
            }
            const cairo_status_t status = cairo_status(cr);
            if (err == kNoErr && status != CAIRO_STATUS_SUCCESS)
                err = Fail(status == CAIRO_STATUS_NO_MEMORY ? kErrNoMemory : kGErrBadGeometry);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
        }
        m_access->EndDrawing(m_dc, view, drawn);
        return err;
    }

    template <typename BuildPath>
    ErrCode Draw(const GPaint* paint, const GPen* pen, BuildPath&& build)
    {
        if (!paint && !pen)
            return kNoErr;
        return Frame([&](cairo_t* cr, const GDeviceView&, const cairo_matrix_t& matrix) {
            if (paint) {
                cairo_set_matrix(cr, &matrix);
                build(cr);
                SetSourceColor(cr, paint->color);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                cairo_fill(cr);
            }
            if (pen) {
                cairo_matrix_t strokeMatrix = matrix;
                if (pen->width <= 0) {
                    // One device pixel whatever the matrix, on the pixels right of and below
                    // the outline, as a one-pixel pen of the DC draws.
                    strokeMatrix.x0 += 0.5;
                    strokeMatrix.y0 += 0.5;
                }
                cairo_set_matrix(cr, &strokeMatrix);
                build(cr);
                SetSourceColor(cr, pen->color);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
                if (pen->width > 0) {
                    cairo_set_line_width(cr, pen->width);
                } else {
                    cairo_identity_matrix(cr);
                    cairo_set_line_width(cr, 1.0);
                }
                cairo_stroke(cr);
            }
            return kNoErr;
        });
    }

    PortState m_state;
    std::vector<PortState> m_saved;
    std::uint32_t m_dc = 0;
    std::int32_t m_mode = 0;
    GDeviceAccess* m_access = nullptr;
    std::int32_t m_complexityLimit = 0;
    SessionLink* m_link;
    // Working space of the shape drawings, kept from one to the next.
    EdgeList m_edges;
    RasterClip m_clip;
    ClipCache m_clipCache;
};

// Runs `fill` (which may throw std::bad_alloc) unless the fault injector fails it first.
template <typename Fn>
ErrCode Guard(Fn&& fill)
{
    if (AllocationFaults().ShouldFail())
        return Fail(kErrNoMemory);
    try {
        fill();
    } catch (const std::bad_alloc&) {
        return Fail(kErrNoMemory);
    }
    return kNoErr;
}

class EngineDrawContext final : public GDrawContext {
public:
    explicit EngineDrawContext(SessionLink* link) : m_link(link)
    {
        if (m_link)
            m_link->AddRef();
    }
    EngineDrawContext(const EngineDrawContext&) = delete;
    EngineDrawContext& operator=(const EngineDrawContext&) = delete;
    ~EngineDrawContext()
    {
        if (m_link)
            m_link->Unref();
    }

    void Release() override { delete this; }

    ErrCode NewRectShape(const GRect& rect, GShape** shape) override
    {
        return MakeShape(shape, [&](ShapeGeometry& g) {
            g.kind = kGShapeRect;
            g.rect = Normalised(rect);
        });
    }

    ErrCode NewRoundRectShape(const GRect& rect, std::int32_t rx, std::int32_t ry,
                              GShape** shape) override
    {
        return MakeShape(shape, [&](ShapeGeometry& g) {
            g.kind = kGShapeRoundRect;
            g.rect = Normalised(rect);
            const double w = static_cast<double>(g.rect.right) - g.rect.left;
            const double h = static_cast<double>(g.rect.bottom) - g.rect.top;
            g.rx = std::clamp(static_cast<double>(rx), 0.0, w / 2);
            g.ry = std::clamp(static_cast<double>(ry), 0.0, h / 2);
        });
    }

    ErrCode NewEllipseShape(const GRect& rect, GShape** shape) override
    {
        return MakeShape(shape, [&](ShapeGeometry& g) {
            g.kind = kGShapeEllipse;
            g.rect = Normalised(rect);
        });
    }

    ErrCode NewLineShape(const GPoint& from, const GPoint& to, GShape** shape) override
    {
        return MakeShape(shape, [&](ShapeGeometry& g) {
            g.kind = kGShapeLine;
            g.from = from;
            g.to = to;
        });
    }

    ErrCode NewPathShape(GPathSource* path, std::int32_t closed, GShape** shape) override
    {
        if (!shape)
            return Fail(kErrRefused);
        *shape = nullptr;
        if (!path)
            return Fail(kErrRefused);
        std::shared_ptr<ShapeGeometry> g;
        if (ErrCode err = EngineShape::NewGeometry(&g); err != kNoErr)
            return err;
        g->kind = kGShapePath;
        g->closed = closed != 0;
        GContourIterator* it = nullptr;
        if (ErrCode err = path->NewIterator(&it); err != kNoErr)
            return err;
        if (!it)
            return Fail(kErrNoMemory);
        const ErrCode err = Guard([&] {
            // Each contour gathered in working space kept from one shape to the next, then
            // copied at its size.
            thread_local std::vector<GSegment> contour;
            while (it->NextContour()) {
                contour.clear();
                GSegment segment{};
                while (it->NextSegment(&segment))
                    contour.push_back(segment);
                if (!contour.empty())
                    g->path.emplace_back(contour.begin(), contour.end());
            }
        });
        it->Release();
        if (err != kNoErr)
            return err;
        return EngineShape::New(std::move(g), shape);
    }

    ErrCode NewStrokedShape(GShape* shape, GPenObject* pen, std::int32_t fill,
                            GShape** outline) override
    {
        if (!outline)
            return Fail(kErrRefused);
        *outline = nullptr;
        if (!shape || !pen)
            return Fail(kErrRefused);
        EngineShape* s = AsEngineShape(shape);
        std::shared_ptr<ShapeGeometry> g;
        if (ErrCode err = EngineShape::NewGeometry(&g); err != kNoErr)
            return err;
        g->kind = kGShapeOutline;
        if (ErrCode err = MakeStrokedOutline(*s->Geometry(), s->Tolerance(),
                                             AsEnginePen(pen)->Spec(), fill != 0, &g->outline);
            err != kNoErr)
            return err;
        return EngineShape::New(std::move(g), outline);
    }

    ErrCode NewPen(GPenObject** pen) override
    {
        if (!pen)
            return Fail(kErrRefused);
        return EnginePen::New(pen);
    }

    ErrCode NewSolidPaint(std::uint32_t color, GPaintObject** paint) override
    {
        if (!paint)
            return Fail(kErrRefused);
        return EnginePaint::New(color, nullptr, 0, paint);
    }

    ErrCode NewPatternPaint(const std::uint8_t* rows, std::uint32_t foreground,
                            std::uint32_t background, GPaintObject** paint) override
    {
        if (!paint)
            return Fail(kErrRefused);
        *paint = nullptr;
        if (!rows)
            return Fail(kErrRefused);
        return EnginePaint::New(foreground, rows, background, paint);
    }

    ErrCode NewPort(std::int32_t interfaceId, GPort** port) override
    {
        if (!port)
            return Fail(kErrRefused);
        *port = nullptr;
        if (interfaceId != kGPortInterface)
            return Fail(kErrRefused);
        GPort* made =
            AllocationFaults().ShouldFail() ? nullptr : new (std::nothrow) EnginePort(m_link);
        if (!made)
            return Fail(kErrNoMemory);
        *port = made;
        return kNoErr;
    }

private:
    template <typename Describe>
    static ErrCode MakeShape(GShape** shape, Describe&& describe)
    {
        if (!shape)
            return Fail(kErrRefused);
        *shape = nullptr;
        std::shared_ptr<ShapeGeometry> g;
        if (ErrCode err = EngineShape::NewGeometry(&g); err != kNoErr)
            return err;
        describe(*g);
        return EngineShape::New(std::move(g), shape);
    }

    SessionLink* m_link;
};

}  // namespace

ErrCode NewDrawContext(GDrawContext** context) { return NewDrawContext(nullptr, context); }

ErrCode NewDrawContext(SessionLink* link, GDrawContext** context)
{
    if (!context)
        return Fail(kErrRefused);
    *context = nullptr;
    GDrawContext* made =
        AllocationFaults().ShouldFail() ? nullptr : new (std::nothrow) EngineDrawContext(link);
    if (!made)
        return Fail(kErrNoMemory);
    *context = made;
    return kNoErr;
}

}  // namespace lc::gengine
