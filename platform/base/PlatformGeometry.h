// The point and rectangle records of the platform calls: the window system's POINT and RECT
// and SIZE (32-bit values) and the toolbox's 16-bit Rect, under their customary names.
#pragma once

#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>

struct tagPOINT {
    LONG x;
    LONG y;
};
using POINT = tagPOINT;
static_assert(sizeof(POINT) == 8);

struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using RECT = tagRECT;
static_assert(sizeof(RECT) == 16);

struct tagSIZE {
    LONG cx;
    LONG cy;
};
using SIZE = tagSIZE;
static_assert(sizeof(SIZE) == 8);

// The toolbox keeps its rectangle's values in the order top, left, bottom, right.
struct Rect {
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};
static_assert(sizeof(Rect) == 8);
static_assert(offsetof(Rect, left) == 2 && offsetof(Rect, right) == 6);
