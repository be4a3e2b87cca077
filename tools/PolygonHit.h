// A polygon's hit test by the band around its outline, as a press judges a polygon: the
// outline is that of its engine path in its own space (the stored points, or a regular
// polygon fitted into its base rectangle), in page units.
//
//   PolygonHitRule rule = PolygonHitRuleOf(seg, filled);
//   if (HitTestPolygon(outline, count, x, y, rule)) ...
//
// With h the size of a device pixel in page units and d the stroke weight:
//   o  inside the outline inset by 2h;
//   t  inside the outline grown by min(max(2h, d + h), outer), outer d for a polygon with
//      its own points and the engine's stroke width (byte 60) for a regular one;
//   s  on the outline stroked d / 2 wide, taken with a tolerance of d / 2 + 4h.
// A regular polygon is hit on the band t and not o, or (inside) by o; a polygon with its own
// points on s, or (inside) by s, o or t.
#pragma once

#include "foundation/Geometry.h"
#include "store/Segment.h"

#include <cstddef>

struct PolygonHitRule {
    bool regular = false;   // no point list of its own
    bool inside = false;    // the filled test: a filled polygon or a frame
    double weight = 0;      // d, page units
    double outer = 0;       // the grown shape's limit, page units
    double pixel = 1;       // h, page units, at least 1/64
};

// The rule of polygon `seg` at the view's current scale.
[[nodiscard]] PolygonHitRule PolygonHitRuleOf(const SEGMENT& seg, bool inside);

// Whether (x, y) hits the closed outline through `outline` by `rule`. Fewer than 3 points
// never hit.
[[nodiscard]] bool HitTestPolygon(const ShortPoint* outline, std::size_t count, std::int16_t x,
                                  std::int16_t y, const PolygonHitRule& rule);
