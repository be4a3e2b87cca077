/*
 * Judges a press against a polygon by its distance from the outline: a segment becomes a rule of
 * widths in page units, and the point is tested against bands built from it. The pixel size is
 * read from the current view, so a rule holds only for the scale it was made at.
 */
#include "tools/PolygonHit.h"

#include "tools/HitTest.h"

#include "view/EngineShapes.h"
#include "view/ViewTransform.h"

#include <algorithm>
#include <cmath>

namespace {

// Within `reach` page units of the outline (a reach below 0 is never met).
bool Near(const ShortPoint* p, std::size_t n, std::int16_t x, std::int16_t y, double reach)
{
    if (reach < 0)
        return false;
    const auto r = static_cast<std::int32_t>(std::min(std::lround(reach), 1L << 20));
    return PolygonHitsPoint(p, n, x, y, r, 0, false) != 0;
}

}  // namespace

PolygonHitRule PolygonHitRuleOf(const SEGMENT& seg, bool inside)
{
    PolygonHitRule rule;
    rule.regular = seg.polygon.pointListId == -1;
    rule.inside = inside;
    const std::uint32_t weight = seg.polygon.strokeWeight;
    rule.weight = static_cast<double>(weight) / kPenWidthPerWeight;
    const std::int32_t limit = seg.polygon.reserved60;
    // A negative limit counts as 0, and a regular polygon's outline is then not grown at all.
    rule.outer = rule.regular ? static_cast<double>(std::max(limit, 0)) / kPenWidthPerWeight
                              : rule.weight;
    rule.pixel = std::max({1.0 / kPenWidthPerWeight, static_cast<double>(DeviceToPageDistX(1)),
                           static_cast<double>(DeviceToPageDistY(1))});
    return rule;
}

bool HitTestPolygon(const ShortPoint* outline, std::size_t count, std::int16_t x, std::int16_t y,
                    const PolygonHitRule& rule)
{
    if (!outline || count < 3)
        return false;
    const double h = rule.pixel;
    const double d = rule.weight;
    // Inside or on the outline itself (the non-zero winding of the engine's fill).
    const bool within = PolygonHitsPoint(outline, count, x, y, 0, 0, true) != 0;
    const bool o = within && !Near(outline, count, x, y, 2 * h);
    if (rule.regular && rule.inside)
        return o;
    // With d 4, h 1 and outer 4 the growth is min(max(2, 5), 4) = 4.
    const double grow = std::min(std::max(2 * h, d + h), rule.outer);
    const bool t = within || Near(outline, count, x, y, grow);
    if (rule.regular)
        return t && !o;
    // Half of a d / 2 stroke lies on each side, hence d / 4: with d 4 and h 1 the reach is 1 + 2 +
    // 4 = 7.
    const bool s = Near(outline, count, x, y, d / 4 + d / 2 + 4 * h);
    return s || (rule.inside && t);
}
