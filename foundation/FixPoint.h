// A point or vector of two Real values, the coordinate pair of the curve code, the 32-bit
// rectangles and the matrices.
#pragma once

#include "foundation/FixedPoint.h"

#include <algorithm>
#include <cstdint>

struct FixPoint {
    Real x;
    Real y;

    // A fast estimate of the length, abs(x) + abs(y) - min(abs(x), abs(y)) / 2, used for all
    // length thresholds; (3, 4) gives 6. Computed in 64 bits, so the most negative values
    // do not overflow; an estimate beyond the Real range keeps its low 32 bits.
    [[nodiscard]] static constexpr Real OctNorm(FixPoint v)
    {
        const std::int64_t ax = v.x < 0 ? -std::int64_t{v.x} : std::int64_t{v.x};
        const std::int64_t ay = v.y < 0 ? -std::int64_t{v.y} : std::int64_t{v.y};
        const std::int64_t norm = ax + ay - (std::min(ax, ay) >> 1);
        return static_cast<Real>(static_cast<std::uint32_t>(norm));
    }

    friend constexpr bool operator==(FixPoint, FixPoint) = default;
};
static_assert(sizeof(FixPoint) == 8);
