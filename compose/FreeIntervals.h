// The free intervals of a line band: the horizontal stretches of a text block's text area that
// stay free of wrapping objects over the whole height of a line, in twips from the block's
// left edge, ascending and not overlapping.
//
//   FreeIntervals set{};
//   if (lc::ErrCode err = GetBandIntervals(&ctx, top, bottom, 0, block, wrapList, &set); ...)
//   std::int16_t index = 0;
//   if (FindInterval(set, x, &index) == 0) ... set.starts[index], set.ends[index] ...
#pragma once

#include "compose/ComposedRecords.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"

#include <cstdint>

inline constexpr int kMaxFreeIntervals = 8;
inline constexpr std::int16_t kMinFreeStretch = 240;   // 1/6 inch

struct FreeIntervals {
    std::int16_t count;                        // at most kMaxFreeIntervals
    std::int16_t starts[kMaxFreeIntervals];
    std::int16_t ends[kMaxFreeIntervals];
    std::int16_t bandLimit;                    // the band position the set was made for
};
static_assert(sizeof(FreeIntervals) == 36);

// 0 and the index of the first interval whose end is at or after x; -1 when x lies beyond every
// interval, with the last index (0 for an empty set).
std::int16_t FindInterval(const FreeIntervals& set, std::int16_t x, std::int16_t* index);

// The free intervals of the band [top, bottom] of a text block (its block record and wrap
// list): an empty set, limit the block's height, when the band is empty or reaches below the
// block's height; from the wrap list (BandFreeIntervals) when the record names one; else the
// block's whole width.
[[nodiscard]] lc::ErrCode GetBandIntervals(const PUBCONTEXT* ctx, std::int16_t top,
                                           std::int16_t bottom, std::int16_t step,
                                           const StoryBlockRecord& block, HSTORELIST wrapList,
                                           FreeIntervals* out);
