// Areas for trapping: closed contours in 1/4096 of an output unit, with the region operations
// the trapping pass asks for (what of one area lies outside another, the union of two) and
// the outline of an area stroked at a width. Computed with Clipper; areas fill by the
// non-zero rule, results hold outer contours and holes as Clipper orients them.
//
//   TrapArea visible = TrapAreaMinus(lower, coverage);
//   TrapAreaAdd(&coverage, lower);
#pragma once

#include <cstdint>
#include <vector>

struct TrapPoint {
    std::int64_t x = 0, y = 0;
};
using TrapContour = std::vector<TrapPoint>;
using TrapArea = std::vector<TrapContour>;

// The part of `a` outside `b`.
[[nodiscard]] TrapArea TrapAreaMinus(const TrapArea& a, const TrapArea& b);
// What `a` and `b` both cover.
[[nodiscard]] TrapArea TrapAreaCommon(const TrapArea& a, const TrapArea& b);
// `b` joined into *into.
void TrapAreaAdd(TrapArea* into, const TrapArea& b);
// The band of `width` centred on the area's contours (mitred joins up to `miterLimit` times
// half the width, else bevelled; `round` joins when asked).
[[nodiscard]] TrapArea TrapAreaOutline(const TrapArea& a, double width, bool round,
                                       double miterLimit);
// The area grown (delta > 0) or shrunk (delta < 0) by `delta` on every side, mitred joins.
[[nodiscard]] TrapArea TrapAreaOffset(const TrapArea& a, double delta);
// Whether the area covers nothing.
[[nodiscard]] bool TrapAreaEmpty(const TrapArea& a);
