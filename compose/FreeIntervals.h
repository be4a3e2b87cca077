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

// 1 with the first of `count` intervals ({start, end} pairs in `intervals`) that ends after x,
// its start raised to x; 0 when none does.
std::int16_t NextFreePart(std::int16_t count, const std::int16_t* intervals, std::int16_t x,
                          std::int16_t* start, std::int16_t* end);

// The common parts of two interval lists ({start, end} pairs), walked from x = 0: parts
// narrower than kMinFreeStretch are dropped, a part that begins where the last kept one ends
// extends it, and at most kMaxFreeIntervals are kept (a ninth is not added). bandLimit = limit.
void IntersectIntervals(std::int16_t countA, const std::int16_t* a, std::int16_t countB,
                        const std::int16_t* b, std::int16_t limit, FreeIntervals* out);

// The free intervals of the band [top, bottom] of the wrap area in `list` (compose/
// WrapContours.h): the free stretches (BandFreeStretches, at least kMinFreeStretch wide) of
// the band's first twip row and of its last (bottom - 1) intersected, and with a positive step
// those of every row top + k * step between them as well. Nothing is asked when `limit` lies
// above the top or the set already holds intervals. On success bandLimit = limit; a failure
// ends the walk and is answered, the set then empty.
[[nodiscard]] lc::ErrCode BandFreeIntervals(const PUBCONTEXT* ctx, HSTORELIST list,
                                            std::int16_t top, std::int16_t bottom,
                                            std::int16_t step, std::int16_t limit,
                                            FreeIntervals* out);

// 0 and the index of the first interval whose end is at or after x; -1 when x lies beyond every
// interval, with the last index (0 for an empty set).
std::int16_t FindInterval(const FreeIntervals& set, std::int16_t x, std::int16_t* index);

// The free intervals of the band [top, bottom] of a text block (its block record and wrap
// list): an empty set, limit the block's height, when the band is empty or reaches below the
// block's height; from the wrap list (BandFreeIntervals, limit the block's height) when the
// record names one; else the block's whole width, limit top. `wrapList` is the record's list
// opened by the caller; 0 has it opened read-only from ctx's store for the call. kErrRefused
// for a null ctx (with a list to read) or out.
[[nodiscard]] lc::ErrCode GetBandIntervals(const PUBCONTEXT* ctx, std::int16_t top,
                                           std::int16_t bottom, std::int16_t step,
                                           const StoryBlockRecord& block, HSTORELIST wrapList,
                                           FreeIntervals* out);
