// What the index files share inside text/: one way to change an element of a store list in
// place.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

// Writes `size` bytes (at most 64) at `offset` of element `index` of `list` and marks its
// block. When the mark fails the element gets its old bytes back, so that a failure changes
// nothing; the element is released either way.
[[nodiscard]] lc::ErrCode RewriteElementBytes(HSTORELIST list, std::int32_t index,
                                              std::size_t offset, const void* bytes,
                                              std::size_t size);
