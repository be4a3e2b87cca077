// The shape hit tests against cairo's geometry: for random points around each shape, a point
// cairo puts clearly inside (the shape one unit smaller) must hit, and a point that hits must
// lie in the shape one unit larger, so the two agree everywhere but on the boundary itself.
#include "tools/HitTest.h"

#include <cairo.h>
#include "store/tests/TestRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

ShortRect R(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    return MakeRect(l, t, r, b);
}

// A cairo context on a tiny surface: only its path tests are used, in page units.
class CairoPaths {
public:
    CairoPaths()
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)),
          m_cr(cairo_create(m_surface))
    {
        cairo_set_tolerance(m_cr, 0.01);
    }
    ~CairoPaths()
    {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    CairoPaths(const CairoPaths&) = delete;
    CairoPaths& operator=(const CairoPaths&) = delete;

    // Inside the ellipse of centre (cx, cy) and semi-axes (a, b); nothing for a <= 0 or b <= 0.
    bool InEllipse(double cx, double cy, double a, double b, double x, double y)
    {
        if (a <= 0 || b <= 0)
            return false;
        cairo_new_path(m_cr);
        cairo_save(m_cr);
        cairo_translate(m_cr, cx, cy);
        cairo_scale(m_cr, a, b);
        cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(m_cr);
        return cairo_in_fill(m_cr, x, y) != 0;
    }
    bool InRect(double l, double t, double r, double b, double x, double y)
    {
        if (r <= l || b <= t)
            return false;
        cairo_new_path(m_cr);
        cairo_rectangle(m_cr, l, t, r - l, b - t);
        return cairo_in_fill(m_cr, x, y) != 0;
    }
    // On the straight stroke of `width` from (x1, y1) to (x2, y2), butt ends.
    bool OnLine(double x1, double y1, double x2, double y2, double width, double x, double y)
    {
        cairo_new_path(m_cr);
        cairo_set_line_width(m_cr, width);
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
        cairo_move_to(m_cr, x1, y1);
        cairo_line_to(m_cr, x2, y2);
        return cairo_in_stroke(m_cr, x, y) != 0;
    }

    // The closed polygon through `points`: inside its fill (non-zero winding) with `fill`,
    // and on its outline stroked `width` wide with round joins.
    bool OnPolygon(const std::vector<ShortPoint>& points, bool fill, double width, double x,
                   double y)
    {
        cairo_new_path(m_cr);
        for (const ShortPoint& p : points)
            cairo_line_to(m_cr, p.h, p.v);
        cairo_close_path(m_cr);
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(m_cr, width);
        return (fill && cairo_in_fill(m_cr, x, y)) || (width > 0 && cairo_in_stroke(m_cr, x, y));
    }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

TEST(HitTestShapes, EllipsesAgreeWithCairoFills)
{
    struct Case {
        ShortRect bounds;
        std::int32_t tolerance, stroke;
        bool filled;
    };
    const Case cases[] = {
        {R(1000, 2000, 5000, 3000), 45, 0, true},
        {R(1000, 2000, 5000, 3000), 45, 40, false},
        {R(-300, -300, 301, 301), 75, 200, false},
        {R(0, 0, 8000, 200), 105, 20, false},   // the ring closes up along the flat sides
        {R(-20000, -15000, 20000, 15000), 45, 1000, false},
    };
    CairoPaths cairo;
    std::mt19937 random(20270102);
    for (const Case& c : cases) {
        const double cx = (c.bounds.left + c.bounds.right) / 2.0;
        const double cy = (c.bounds.top + c.bounds.bottom) / 2.0;
        const double a = (c.bounds.right - c.bounds.left) / 2.0;
        const double b = (c.bounds.bottom - c.bounds.top) / 2.0;
        const double grow = c.tolerance;
        const double shrink = c.tolerance + c.stroke;
        std::uniform_int_distribution<int> xs(static_cast<int>(cx - a - 2 * grow - 20),
                                              static_cast<int>(cx + a + 2 * grow + 20));
        std::uniform_int_distribution<int> ys(static_cast<int>(cy - b - 2 * grow - 20),
                                              static_cast<int>(cy + b + 2 * grow + 20));
        int hits = 0;
        for (int i = 0; i < 4000; ++i) {
            const int x = xs(random);
            const int y = ys(random);
            const bool hit = EllipseHitsPoint(c.bounds, static_cast<std::int16_t>(x),
                                              static_cast<std::int16_t>(y), c.tolerance,
                                              c.stroke, c.filled) != 0;
            hits += hit ? 1 : 0;
            const bool surelyIn =
                cairo.InEllipse(cx, cy, a + grow - 1, b + grow - 1, x, y) &&
                (c.filled || !cairo.InEllipse(cx, cy, a - shrink + 1, b - shrink + 1, x, y));
            const bool maybeIn =
                cairo.InEllipse(cx, cy, a + grow + 1, b + grow + 1, x, y) &&
                (c.filled || !cairo.InEllipse(cx, cy, a - shrink - 1, b - shrink - 1, x, y));
            EXPECT_TRUE(!surelyIn || hit) << "(" << x << ", " << y << ") in " << c.bounds.left;
            EXPECT_TRUE(!hit || maybeIn) << "(" << x << ", " << y << ") in " << c.bounds.left;
        }
        EXPECT_GT(hits, 100) << "the sample reaches the shape " << c.bounds.left;
    }
}

TEST(HitTestShapes, ThickLinesAgreeWithCairoStrokes)
{
    struct Case {
        ShortPoint start, end;
        std::int32_t stroke, tolerance;
    };
    const Case cases[] = {
        {ShortPoint(100, 100), ShortPoint(3000, 1700), 40, 45},
        {ShortPoint(-5000, 2000), ShortPoint(4000, -3000), 0, 75},
        {ShortPoint(0, 0), ShortPoint(60, 4000), 400, 105},     // steep
        {ShortPoint(-30000, -30000), ShortPoint(30000, 29000), 1440, 45},
    };
    CairoPaths cairo;
    std::mt19937 random(7);
    for (const Case& c : cases) {
        const double width = c.tolerance + c.stroke;   // the band the point may lie in
        const double ex = c.end.h - c.start.h;
        const double ey = c.end.v - c.start.v;
        const double len = std::hypot(ex, ey);
        std::uniform_real_distribution<double> along(-0.05, 1.05);
        std::uniform_real_distribution<double> across(-width, width);
        int hits = 0;
        for (int i = 0; i < 4000; ++i) {
            const double t = along(random);
            const double n = across(random);
            const int x = static_cast<int>(std::lround(c.start.h + t * ex - n * ey / len));
            const int y = static_cast<int>(std::lround(c.start.v + t * ey + n * ex / len));
            // Points within a unit of the end cuts are left to the boundary.
            const double proj = ((x - c.start.h) * ex + (y - c.start.v) * ey) / len;
            if (std::abs(proj) < 1.5 || std::abs(proj - len) < 1.5)
                continue;
            const bool hit = LineHitsPoint(c.start, c.end, static_cast<std::int16_t>(x),
                                           static_cast<std::int16_t>(y), c.stroke, c.tolerance,
                                           nullptr) != 0;
            hits += hit ? 1 : 0;
            const bool surelyOn =
                cairo.OnLine(c.start.h, c.start.v, c.end.h, c.end.v, width - 2, x, y);
            const bool maybeOn =
                cairo.OnLine(c.start.h, c.start.v, c.end.h, c.end.v, width + 2, x, y);
            EXPECT_TRUE(!surelyOn || hit) << "(" << x << ", " << y << ")";
            EXPECT_TRUE(!hit || maybeOn) << "(" << x << ", " << y << ")";
        }
        EXPECT_GT(hits, 500);
    }
}

TEST(HitTestShapes, PolygonsAgreeWithCairoFillsAndStrokes)
{
    struct Case {
        const char* what;
        std::vector<ShortPoint> points;
        std::int32_t tolerance, stroke;
        bool filled;
    };
    const Case cases[] = {
        {"a concave L, filled", {{0, 0}, {3000, 0}, {3000, 1000}, {1000, 1000}, {1000, 3000}, {0, 3000}},
         45, 0, true},
        {"the L hollow", {{0, 0}, {3000, 0}, {3000, 1000}, {1000, 1000}, {1000, 3000}, {0, 3000}},
         45, 120, false},
        // A five-pointed star drawn in one stroke: its centre winds twice, and is filled.
        {"a self-crossing star", {{0, -2000}, {1176, 1618}, {-1902, -618}, {1902, -618}, {-1176, 1618}},
         75, 40, true},
        {"the star hollow", {{0, -2000}, {1176, 1618}, {-1902, -618}, {1902, -618}, {-1176, 1618}},
         105, 400, false},
        {"a thin sliver", {{-20000, 0}, {20000, 30}, {20000, 60}}, 45, 0, false},
    };
    CairoPaths cairo;
    std::mt19937 random(4242);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int l = 32767, t = 32767, r = -32767, b = -32767;
        for (const ShortPoint& p : c.points) {
            l = std::min<int>(l, p.h), r = std::max<int>(r, p.h);
            t = std::min<int>(t, p.v), b = std::max<int>(b, p.v);
        }
        const int margin = c.tolerance + c.stroke + 50;
        std::uniform_int_distribution<int> xs(l - margin, r + margin), ys(t - margin, b + margin);
        const double width = 2.0 * c.tolerance + c.stroke;   // the band around the outline
        int hits = 0;
        for (int i = 0; i < 6000; ++i) {
            // Half the points fall near a vertex, where the joins differ most.
            int x = xs(random), y = ys(random);
            if (i % 2 == 0) {
                const ShortPoint& v = c.points[static_cast<std::size_t>(i / 2) % c.points.size()];
                std::uniform_int_distribution<int> near(-margin, margin);
                x = v.h + near(random);
                y = v.v + near(random);
            }
            const bool hit = PolygonHitsPoint(c.points.data(), c.points.size(),
                                              static_cast<std::int16_t>(x),
                                              static_cast<std::int16_t>(y), c.tolerance, c.stroke,
                                              c.filled) != 0;
            hits += hit ? 1 : 0;
            const bool surelyOn = cairo.OnPolygon(c.points, c.filled, width - 2, x, y);
            const bool maybeOn = cairo.OnPolygon(c.points, c.filled, width + 2, x, y);
            EXPECT_TRUE(!surelyOn || hit) << "(" << x << ", " << y << ")";
            EXPECT_TRUE(!hit || maybeOn) << "(" << x << ", " << y << ")";
        }
        EXPECT_GT(hits, 300);
    }
    // Too few points to make an outline hit nothing.
    const ShortPoint one[1] = {{10, 10}};
    EXPECT_EQ(PolygonHitsPoint(one, 1, 10, 10, 45, 0, true), 0);
    EXPECT_EQ(PolygonHitsPoint(nullptr, 0, 10, 10, 45, 0, true), 0);
}

TEST(HitTestShapes, WrapBoundaryVerticesComeBeforeEdges)
{
    // A square boundary: vertex 0 top-left, edge i from vertex i - 1 to vertex i.
    const ShortPoint square[4] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    struct Case {
        std::int16_t x, y;
        bool hit, onVertex;
        std::uint16_t index;
    } cases[] = {
        {3, -4, true, true, 0},       // a vertex, within the tolerance on both axes
        {1004, 998, true, true, 2},
        {-5, 500, true, false, 0},    // the left edge (vertex 3 to 0)
        {500, -2, true, false, 1},    // the top edge
        {1005, 300, true, false, 2},  // the right edge
        {300, 1001, true, false, 3},  // the bottom edge
        {500, 500, false, false, 0},  // inside
        {500, -6, false, false, 0},   // just beyond the tolerance
    };
    for (const Case& c : cases) {
        std::uint16_t index = 99;
        bool onVertex = false;
        EXPECT_EQ(HitTestBoundaryOutline(square, 4, c.x, c.y, 5, &index, &onVertex), c.hit)
            << c.x << ", " << c.y;
        if (c.hit) {
            EXPECT_EQ(onVertex, c.onVertex) << c.x << ", " << c.y;
            EXPECT_EQ(index, c.index) << c.x << ", " << c.y;
        }
    }
    std::uint16_t index = 0;
    bool onVertex = false;
    EXPECT_FALSE(HitTestBoundaryOutline(square, 1, 0, 0, 5, &index, &onVertex));
    EXPECT_FALSE(HitTestBoundaryOutline(square, 4, 0, 0, 5, nullptr, &onVertex));
}

TEST(HitTestShapes, UnfilledBoxesAreHitOnTheirOutlineOnly)
{
    CairoPaths cairo;
    std::mt19937 random(11);
    const ShortRect box = R(1000, 1000, 3000, 2000);
    const std::int32_t tolerance = 45, stroke = 60;
    std::uniform_int_distribution<int> xs(800, 3200), ys(800, 2200);
    for (int i = 0; i < 4000; ++i) {
        const int x = xs(random), y = ys(random);
        const auto sx = static_cast<std::int16_t>(x), sy = static_cast<std::int16_t>(y);
        const double g = tolerance, s = tolerance + stroke;
        const bool outer = cairo.InRect(1000 - g - 0.5, 1000 - g - 0.5, 3000 + g + 0.5,
                                        2000 + g + 0.5, x, y);
        const bool inner = cairo.InRect(1000 + s - 0.5, 1000 + s - 0.5, 3000 - s + 0.5,
                                        2000 - s + 0.5, x, y);
        EXPECT_EQ(BoxHitsPoint(box, sx, sy, tolerance, stroke, false) != 0, outer && !inner)
            << x << ", " << y;
        EXPECT_EQ(BoxHitsPoint(box, sx, sy, tolerance, stroke, true) != 0, outer) << x << ", " << y;
    }
}

TEST(HitTestShapes, EdgeCasesOfRectanglesAndLines)
{
    // The grown rectangle saturates at the 16-bit limits instead of wrapping.
    EXPECT_EQ(RectHitsPoint(R(32000, 0, 32760, 10), 32767, 5, 100), 1);
    EXPECT_EQ(RectHitsPoint(R(-32760, 0, -32000, 10), -32768, 5, 100), 1);
    EXPECT_EQ(RectHitsPoint(R(0, 0, 100, 100), 50, 50, -60), 0) << "shrunk past itself";
    EXPECT_EQ(RectHitsPoint(R(0, 0, 100, 100), 105, 50, 5), 1);
    EXPECT_EQ(RectHitsPoint(R(0, 0, 100, 100), 106, 50, 5), 0);

    // Horizontal and vertical lines are hit on one side, as their side flags say.
    const std::uint8_t none[2] = {0, 0};
    const std::uint8_t above[2] = {1, 1};
    const ShortPoint a(0, 100), b(1000, 100);
    EXPECT_EQ(LineHitsPoint(a, b, 500, 130, 20, 10, none), 1);
    EXPECT_EQ(LineHitsPoint(a, b, 500, 131, 20, 10, none), 0);
    EXPECT_EQ(LineHitsPoint(a, b, 500, 90, 20, 10, none), 0);
    EXPECT_EQ(LineHitsPoint(a, b, 500, 70, 20, 10, above), 1);
    EXPECT_EQ(LineHitsPoint(a, b, 500, 110, 20, 10, above), 0);
    EXPECT_EQ(LineHitsPoint(a, b, 1001, 100, 20, 10, none), 0) << "past the end";
    const ShortPoint c(100, 0), d(100, 1000);
    EXPECT_EQ(LineHitsPoint(c, d, 125, 500, 20, 10, none), 1);
    EXPECT_EQ(LineHitsPoint(c, d, 75, 500, 20, 10, none), 0);
    EXPECT_EQ(LineHitsPoint(c, d, 75, 500, 20, 10, above), 1);
    // The far ends of the 16-bit range do not overflow the distance test.
    EXPECT_EQ(LineHitsPoint(ShortPoint(-32767, -32767), ShortPoint(32767, 32766), 0, 0, 0, 10,
                            none),
              1);
}

TEST(HitTestShapes, HandleNumbersConvertBetweenTheirTwoForms)
{
    // column + 8 x row  <->  row x 16 + column x 2, for the nine reference points.
    const int hit[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    const int code[9] = {0, 2, 4, 16, 18, 20, 32, 34, 36};
    for (int i = 0; i < 9; ++i) {
        const HitHandle h = MakeHitHandle(i % 3, i / 3);
        EXPECT_EQ(static_cast<int>(h), hit[i]);
        EXPECT_EQ(static_cast<int>(ToHandleCode(h)), code[i]);
        EXPECT_EQ(ToHitHandle(ToHandleCode(h)), h);
    }
}

TEST(HitTestShapes, TheNearestHandleWithinTheToleranceIsFound)
{
    const ShortRect r = R(1000, 2000, 3000, 2600);
    struct Case {
        std::int16_t x, y;
        bool portsOnly;
        bool hit;
        int handle;
    };
    const Case cases[] = {
        {1010, 1990, false, true, 0},     // top-left
        {2000, 2300, false, false, 0},    // the centre shows no handle: a press there is on the body
        {2000, 2270, false, false, 0},
        {2000, 2000, false, true, 1},     // the top middle
        {3040, 2595, false, true, 18},    // bottom-right, at the tolerance
        {3046, 2600, false, false, 0},    // just beyond it
        {2000, 2000, true, true, 1},      // a frame's top port
        {2005, 2602, true, true, 17},     // its bottom port
        {1000, 2000, true, false, 0},     // a frame's corners are no ports
    };
    for (const Case& c : cases) {
        HitHandle h{};
        EXPECT_EQ(HitTestRectHandles(r, c.x, c.y, 45, c.portsOnly, &h), c.hit) << c.x << ", " << c.y;
        if (c.hit) {
            EXPECT_EQ(static_cast<int>(h), c.handle) << c.x << ", " << c.y;
        }
    }
    // Handles of a small rectangle overlap: the nearest one wins.
    HitHandle h{};
    ASSERT_TRUE(HitTestRectHandles(R(0, 0, 40, 40), 30, 10, 45, false, &h));
    EXPECT_EQ(static_cast<int>(h), 1);

    ASSERT_TRUE(HitTestLineHandles(ShortPoint(0, 0), ShortPoint(1000, 500), 990, 505, 45, &h));
    EXPECT_EQ(static_cast<int>(h), 2);
    ASSERT_TRUE(HitTestLineHandles(ShortPoint(0, 0), ShortPoint(1000, 500), 500, 240, 45, &h));
    EXPECT_EQ(static_cast<int>(h), 1);
    EXPECT_FALSE(HitTestLineHandles(ShortPoint(0, 0), ShortPoint(1000, 500), 250, 125, 45, &h));
}

}  // namespace
