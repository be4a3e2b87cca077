// Small helpers the store's tests share for the packed records they read and build.
#pragma once

#include "foundation/Geometry.h"

#include <cstdint>

// A copy of a field of a packed record: gtest binds its arguments to references, which a
// packed field must never have.
template <typename T>
T V(T value)
{
    return value;
}

// The four values as given: the ShortRect constructors order their arguments.
inline ShortRect MakeRect(std::int16_t left, std::int16_t top, std::int16_t right,
                          std::int16_t bottom)
{
    ShortRect r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
}
