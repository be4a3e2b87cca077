// A polygon's hit by its outline band against cairo: cairo's fill (non-zero winding) says
// inside, cairo_in_stroke at twice a reach says within that reach of the outline. Points that
// lie within a unit of a band's edge are left out, where rounding may go either way.
#include "tools/PolygonHit.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Holds one closed path for its whole lifetime. Nothing is painted: cairo's in_fill and in_stroke
// queries leave the path in place and ignore the surface's size, so a 1 by 1 surface is enough.
class CairoOutline {
public:
    explicit CairoOutline(const std::vector<ShortPoint>& points)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)), m_cr(cairo_create(m_surface))
    {
        // Bounds the error of flattened round joins well below the one-unit margin that Within
        // leaves.
        cairo_set_tolerance(m_cr, 0.01);
        // With no current point yet, the first cairo_line_to acts as a move, so the path starts at
        // the first vertex.
        for (const ShortPoint& p : points)
            cairo_line_to(m_cr, p.h, p.v);
        cairo_close_path(m_cr);
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        // Round joins make the stroke exactly the points within half its width of the outline;
        // mitred corners would stick out further.
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
    }
    ~CairoOutline()
    {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    // A copy would destroy the same cairo handles twice.
    CairoOutline(const CairoOutline&) = delete;
    CairoOutline& operator=(const CairoOutline&) = delete;

    bool Inside(double x, double y) { return cairo_in_fill(m_cr, x, y) != 0; }
    // Within `reach` of the outline: 1 surely, 0 surely not, -1 too close to tell.
    int Within(double reach, double x, double y)
    {
        // A reach of zero is a definite miss, not a doubtful one; the wider stroke below would
        // otherwise give -1 near the outline.
        if (reach <= 0)
            return 0;
        // Strokes one unit narrower and wider must agree. For reach 8 the widths are 14 and 18: a
        // point 6 away gives 1, 7.5 away gives -1, 10 away gives 0.
        const bool lo = OnStroke(2 * (reach - 1), x, y), hi = OnStroke(2 * (reach + 1), x, y);
        return lo == hi ? (lo ? 1 : 0) : -1;
    }

private:
    bool OnStroke(double width, double x, double y)
    {
        if (width <= 0)
            return false;
        cairo_set_line_width(m_cr, width);
        return cairo_in_stroke(m_cr, x, y) != 0;
    }
    // Must stay declared before m_cr, since members are initialised in this order and cairo_create
    // needs the surface.
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

struct Shape {
    const char* what;
    std::vector<ShortPoint> points;
};

TEST(PolygonHit, BandsAgreeWithCairoStrokes)
{
    const Shape shapes[] = {
        {"triangle", {{100, 100}, {400, 120}, {220, 380}}},
        {"star", {{250, 40}, {290, 190}, {450, 190}, {320, 280}, {370, 440},
                  {250, 340}, {130, 440}, {180, 280}, {50, 190}, {210, 190}}},
        {"thin sliver", {{100, 100}, {500, 110}, {100, 116}}},
    };
    struct Rule {
        bool regular, inside;
        double weight, outer, pixel;
    };
    const Rule rules[] = {
        {true, false, 6, 40, 4},    // regular: grown by d + h
        {true, false, 40, 12, 4},   // regular: grown only to its limit
        {true, false, 0, 0, 10},    // regular, not yet measured: the inner band only
        {true, true, 6, 40, 4},
        {false, false, 16, 16, 3},
        {false, true, 16, 16, 3},
    };
    std::mt19937 random(52);
    // Reaches past the shapes' largest coordinate, 500, so points beyond the outline are drawn
    // too.
    std::uniform_int_distribution<int> coordinate(0, 520);
    for (const Shape& shape : shapes) {
        CairoOutline cairo(shape.points);
        for (const Rule& r : rules) {
            SCOPED_TRACE(testing::Message() << shape.what << " regular " << r.regular << " inside "
                                            << r.inside << " d " << r.weight << " h " << r.pixel);
            PolygonHitRule rule;
            rule.regular = r.regular;
            rule.inside = r.inside;
            rule.weight = r.weight;
            rule.outer = r.outer;
            rule.pixel = r.pixel;
            const double h = r.pixel, d = r.weight;
            // The outward reach, capped by outer. The first three rules give min(max(8, 10), 40) =
            // 10, min(max(8, 44), 12) = 12 and 0.
            const double grow = std::min(std::max(2 * h, d + h), r.outer);
            int band = 0, checked = 0;
            for (int i = 0; i < 6000; ++i) {
                const auto x = static_cast<std::int16_t>(coordinate(random));
                const auto y = static_cast<std::int16_t>(coordinate(random));
                const bool in = cairo.Inside(x, y);
                const int nearInside = cairo.Within(2 * h, x, y);
                int expected = -1;
                if (r.regular && r.inside) {
                    // Filled and regular means the body without its inner band: with h = 4, a
                    // point 5 inside the outline is a miss.
                    expected = nearInside < 0 ? -1 : (in && nearInside == 0);
                } else if (r.regular) {
                    // The band is lopsided: 2h deep inside the outline, grow deep outside it.
                    const int reach = in ? nearInside : cairo.Within(grow, x, y);
                    expected = reach;
                } else {
                    // On the stroke s; filled, also inside the grown shape t.
                    const int s = cairo.Within(d / 4 + d / 2 + 4 * h, x, y);
                    const int t = in ? 1 : cairo.Within(grow, x, y);
                    // One sure hit settles it even if the other test is in doubt; doubt counts
                    // only when neither is sure. For d = 16, h = 3, s reaches 4 + 8 + 12 = 24 and
                    // t 16, so filling matters only deeper than 24 inside.
                    expected = (s == 1 || (r.inside && t == 1)) ? 1
                               : (s < 0 || (r.inside && t < 0)) ? -1 : 0;
                }
                if (expected < 0)
                    continue;
                ++checked;
                const bool hit = HitTestPolygon(shape.points.data(), shape.points.size(), x, y, rule);
                band += hit ? 1 : 0;
                EXPECT_EQ(hit, expected == 1) << "(" << x << ", " << y << ") inside " << in;
            }
            // Keeps the skipped points from hollowing out the comparison.
            EXPECT_GT(checked, 5000);
            // Filled rules are exempt: the sliver is at most 16 wide, so with h = 4 no point in it
            // lies more than 8 from the outline.
            if (r.regular && !r.inside) {
                EXPECT_GT(band, 0) << "the outline band of a regular polygon is hit";
            }
        }
    }
}

TEST(PolygonHit, RegularBodyIsNotHitOutsideItsBand)
{
    // Here 2h = 10 and d + h = 15, below the limit of 100, so the band runs from 10 inside to 15
    // outside.
    const std::vector<ShortPoint> square = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    PolygonHitRule rule;
    rule.regular = true;
    rule.weight = 10;
    rule.outer = 100;
    rule.pixel = 5;
    EXPECT_TRUE(HitTestPolygon(square.data(), square.size(), 0, 500, rule)) << "on the outline";
    EXPECT_TRUE(HitTestPolygon(square.data(), square.size(), 8, 500, rule)) << "2h inside";
    EXPECT_TRUE(HitTestPolygon(square.data(), square.size(), -14, 500, rule)) << "d + h outside";
    EXPECT_FALSE(HitTestPolygon(square.data(), square.size(), 500, 500, rule)) << "the body";
    EXPECT_FALSE(HitTestPolygon(square.data(), square.size(), -30, 500, rule)) << "beyond";
    // Filling swaps the answers: the centre now hits, while a point just outside, which the
    // unfilled band would take, misses.
    rule.inside = true;
    EXPECT_TRUE(HitTestPolygon(square.data(), square.size(), 500, 500, rule)) << "filled body";
    EXPECT_FALSE(HitTestPolygon(square.data(), square.size(), -1, 500, rule));
    EXPECT_FALSE(HitTestPolygon(square.data(), 2, 0, 0, rule)) << "fewer than three points";
    EXPECT_FALSE(HitTestPolygon(nullptr, 0, 0, 0, rule));
}

}  // namespace
