#include "EngineInternal.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

// The drawing context and the port. The port keeps a matrix, a clip rectangle and a stack of
// saved states; each drawing asks the program for the bound DC's pixels (GDeviceAccess),
// makes a cairo context on them clipped to the DC's clip and the port's, draws the shape in
// engine coordinates through the matrix, and gives the pixels back. Drawing is aliased, as
// every other drawing into the program's DCs is.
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

struct PortState {
    GMatrix matrix = IdentityMatrix();
    bool hasClip = false;
    GRect clip{};  // 16.16 device
};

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
        m_state = m_saved.back();
        m_saved.pop_back();
        return kNoErr;
    }

    // Not offered yet.
    ErrCode DrawShape(GShape*, GPaintObject*, GPenObject*) override { return Fail(kErrRefused); }
    ErrCode ClipToShape(GShape*, GPenObject*) override { return Fail(kErrRefused); }
    void ResetClip() override {}
    void SetClipComplexityLimit(std::int32_t) override {}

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

    // The cairo matrix from engine coordinates to surface pixels; false when it maps
    // everything onto a line or a point (nothing can be drawn then).
    bool SurfaceMatrix(const GDeviceView& view, cairo_matrix_t* out) const
    {
        const GMatrix& m = m_state.matrix;
        const double scale = kMatrixOne * kEngineUnit;
        cairo_matrix_init(out, m.a / scale, m.b / scale, m.c / scale, m.d / scale,
                          m.tx / kEngineUnit + view.originX, m.ty / kEngineUnit + view.originY);
        cairo_matrix_t inverse = *out;
        return cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
    }

    template <typename BuildPath>
    ErrCode Draw(const GPaint* paint, const GPen* pen, BuildPath&& build)
    {
        if (!paint && !pen)
            return kNoErr;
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
            if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
                err = Fail(kErrNoMemory);
            } else {
                err = DrawOn(cr, view, matrix, paint, pen, build, &drawn);
            }
            cairo_destroy(cr);
            cairo_surface_flush(surface);
        }
        m_access->EndDrawing(m_dc, view, drawn);
        return err;
    }

    template <typename BuildPath>
    ErrCode DrawOn(cairo_t* cr, const GDeviceView& view, const cairo_matrix_t& matrix,
                   const GPaint* paint, const GPen* pen, BuildPath& build, GRect* drawn)
    {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        for (std::int32_t i = 0; i < view.clipCount; ++i) {
            const GRect& c = view.clipRects[i];
            if (c.right > c.left && c.bottom > c.top)
                cairo_rectangle(cr, c.left, c.top, c.right - c.left, c.bottom - c.top);
        }
        cairo_clip(cr);
        if (m_state.hasClip) {
            const GRect& c = m_state.clip;
            cairo_rectangle(cr, c.left / kFix + view.originX, c.top / kFix + view.originY,
                            (static_cast<double>(c.right) - c.left) / kFix,
                            (static_cast<double>(c.bottom) - c.top) / kFix);
            cairo_clip(cr);
        }
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        if (x2 <= x1 || y2 <= y1)
            return kNoErr;
        *drawn = GRect{static_cast<std::int32_t>(std::floor(x1)),
                       static_cast<std::int32_t>(std::floor(y1)),
                       static_cast<std::int32_t>(std::ceil(x2)),
                       static_cast<std::int32_t>(std::ceil(y2))};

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
                // One device pixel whatever the matrix, on the pixels right of and below the
                // outline, as a one-pixel pen of the DC draws.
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
        cairo_new_path(cr);
        return cairo_status(cr) == CAIRO_STATUS_SUCCESS ? kNoErr : Fail(kErrNoMemory);
    }

    PortState m_state;
    std::vector<PortState> m_saved;
    std::uint32_t m_dc = 0;
    std::int32_t m_mode = 0;
    GDeviceAccess* m_access = nullptr;
};

class EngineDrawContext final : public GDrawContext {
public:
    void Release() override { delete this; }

    // Not offered yet.
    ErrCode NewRectShape(const GRect&, GShape** shape) override { return Refuse(shape); }
    ErrCode NewRoundRectShape(const GRect&, std::int32_t, std::int32_t, GShape** shape) override
    {
        return Refuse(shape);
    }
    ErrCode NewEllipseShape(const GRect&, GShape** shape) override { return Refuse(shape); }
    ErrCode NewLineShape(const GPoint&, const GPoint&, GShape** shape) override
    {
        return Refuse(shape);
    }
    ErrCode NewPathShape(GPathSource*, std::int32_t, GShape** shape) override
    {
        return Refuse(shape);
    }
    ErrCode NewStrokedShape(GShape*, GPenObject*, std::int32_t, GShape** outline) override
    {
        return Refuse(outline);
    }
    ErrCode NewPen(GPenObject** pen) override { return Refuse(pen); }
    ErrCode NewSolidPaint(std::uint32_t, GPaintObject** paint) override { return Refuse(paint); }
    ErrCode NewPatternPaint(const std::uint8_t*, std::uint32_t, std::uint32_t,
                            GPaintObject** paint) override
    {
        return Refuse(paint);
    }
    template <typename T>
    static ErrCode Refuse(T** out)
    {
        if (out)
            *out = nullptr;
        return Fail(kErrRefused);
    }

    ErrCode NewPort(std::int32_t interfaceId, GPort** port) override
    {
        if (!port)
            return Fail(kErrRefused);
        *port = nullptr;
        if (interfaceId != kGPortInterface)
            return Fail(kErrRefused);
        GPort* made = AllocationFaults().ShouldFail() ? nullptr : new (std::nothrow) EnginePort;
        if (!made)
            return Fail(kErrNoMemory);
        *port = made;
        return kNoErr;
    }
};

}  // namespace

ErrCode NewDrawContext(GDrawContext** context)
{
    if (!context)
        return Fail(kErrRefused);
    *context = nullptr;
    GDrawContext* made =
        AllocationFaults().ShouldFail() ? nullptr : new (std::nothrow) EngineDrawContext;
    if (!made)
        return Fail(kErrNoMemory);
    *context = made;
    return kNoErr;
}

}  // namespace lc::gengine
