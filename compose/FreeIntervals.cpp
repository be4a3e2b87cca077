/*
 * Works out which horizontal stretches of a line band are free by sampling single rows and
 * intersecting what they leave open. GetBandIntervals settles the cases that need no wrap list and
 * otherwise passes a list, the caller's or one it opens itself, to BandFreeIntervals. That
 * intersects the first and last rows, then narrows the result row by row when a step is given.
 * Callers look up a position in the finished set with FindInterval.
 */
#include "compose/FreeIntervals.h"

#include "compose/WrapContours.h"

#include <algorithm>
#include <cstring>

// The end counts as inside, and x may lie in the gap before the interval found. With 0-500 and
// 900-1500, x = 500 gives index 0, 501 gives index 1, and 1501 gives -1 with index 1.
std::int16_t FindInterval(const FreeIntervals& set, std::int16_t x, std::int16_t* index)
{
    const std::int16_t count = std::clamp<std::int16_t>(set.count, 0, kMaxFreeIntervals);
    for (std::int16_t i = 0; i < count; ++i) {
        if (set.ends[i] >= x) {
            if (index)
                *index = i;
            return 0;
        }
    }
    if (index)
        *index = count > 0 ? static_cast<std::int16_t>(count - 1) : 0;
    return -1;
}

std::int16_t NextFreePart(std::int16_t count, const std::int16_t* intervals, std::int16_t x,
                          std::int16_t* start, std::int16_t* end)
{
    if (!intervals)
        return 0;
    for (std::int16_t i = 0; i < count; ++i) {
        const std::int16_t s = intervals[2 * i];
        const std::int16_t e = intervals[2 * i + 1];
        // Strictly greater, so a caller that passes the last end as the new x moves on to the next
        // interval.
        if (e > x) {
            if (start)
                *start = std::max(s, x);
            if (end)
                *end = e;
            return 1;
        }
    }
    return 0;
}

// Takes the next part of each list after x, keeps their overlap and moves x to the nearer end.
// {0-1000, 1400-3000} with {200-2000} gives 200-1000, then 1400-2000. The output is cleared before
// the inputs are read, so it must not share their memory.
void IntersectIntervals(std::int16_t countA, const std::int16_t* a, std::int16_t countB,
                        const std::int16_t* b, std::int16_t limit, FreeIntervals* out)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof *out);
    std::int16_t x = 0;
    // A full set still goes round, because a touching part can extend the eighth interval without
    // needing a new slot.
    while (out->count <= kMaxFreeIntervals) {
        std::int16_t sa = 0, ea = 0, sb = 0, eb = 0;
        if (!NextFreePart(countA, a, x, &sa, &ea) || !NextFreePart(countB, b, x, &sb, &eb))
            break;
        const std::int16_t s = std::max(sa, sb);
        const std::int16_t e = std::min(ea, eb);
        x = e;
        // Also drops parts that do not overlap, where e - s is zero or negative. Wide inputs can
        // still share too little: 0-600 and 500-1200 have only 100 in common.
        if (e - s < kMinFreeStretch)
            continue;
        if (out->count > 0 && out->ends[out->count - 1] == s) {
            out->ends[out->count - 1] = e;
            continue;
        }
        if (out->count == kMaxFreeIntervals)
            break;   // a ninth part is not added
        out->starts[out->count] = s;
        out->ends[out->count] = e;
        ++out->count;
    }
    out->bandLimit = limit;
}

namespace {

// The stretches at row y as an interval list.
lc::ErrCode StretchesAt(const PUBCONTEXT* ctx, HSTORELIST list, std::int16_t y,
                        std::int16_t* count, std::int16_t* stretches)
{
    return BandFreeStretches(ctx, list, y, kMinFreeStretch, count, stretches);
}

}  // namespace

lc::ErrCode BandFreeIntervals(const PUBCONTEXT* ctx, HSTORELIST list, std::int16_t top,
                              std::int16_t bottom, std::int16_t step, std::int16_t limit,
                              FreeIntervals* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    // Here the set is left exactly as it came, bandLimit included.
    if (limit < top || out->count > 0)
        return lc::kNoErr;
    std::memset(out, 0, sizeof *out);
    // The band's rows are top .. bottom - 1; an empty band is one row.
    const std::int16_t last = bottom > top ? static_cast<std::int16_t>(bottom - 1) : top;

    std::int16_t topCount = 0;
    std::int16_t topStretches[2 * kMaxWrapStretches];
    if (lc::ErrCode err = StretchesAt(ctx, list, top, &topCount, topStretches); err != lc::kNoErr)
        return err;
    std::int16_t bottomCount = 0;
    std::int16_t bottomStretches[2 * kMaxWrapStretches];
    if (lc::ErrCode err = StretchesAt(ctx, list, last, &bottomCount, bottomStretches);
        err != lc::kNoErr)
        return err;
    FreeIntervals set{};
    // A fully blocked edge row leaves the set empty, and the loop below then reads no further
    // rows.
    if (topCount > 0 && bottomCount > 0)
        IntersectIntervals(topCount, topStretches, bottomCount, bottomStretches, limit, &set);

    // Rows between, every `step`, for outlines that reach into the band between its edges.
    if (step > 0) {
        // With top 100, bottom 400 and step 120 this adds rows 220 and 340 to the edge rows 100
        // and 399. The 32-bit y cannot wrap when a step passes the 16-bit range.
        for (std::int32_t y = top + step; y < last && set.count > 0; y += step) {
            std::int16_t midCount = 0;
            std::int16_t mid[2 * kMaxWrapStretches];
            if (lc::ErrCode err = StretchesAt(ctx, list, static_cast<std::int16_t>(y), &midCount,
                                              mid);
                err != lc::kNoErr) {
                std::memset(out, 0, sizeof *out);
                return err;
            }
            // The set keeps starts and ends in separate arrays, while the intersection wants
            // {start, end} pairs.
            std::int16_t current[2 * kMaxFreeIntervals];
            for (std::int16_t i = 0; i < set.count; ++i) {
                current[2 * i] = set.starts[i];
                current[2 * i + 1] = set.ends[i];
            }
            FreeIntervals next{};
            IntersectIntervals(set.count, current, midCount, mid, limit, &next);
            set = next;
        }
    }
    set.bandLimit = limit;
    *out = set;
    return lc::kNoErr;
}

lc::ErrCode GetBandIntervals(const PUBCONTEXT* ctx, std::int16_t top, std::int16_t bottom,
                             std::int16_t step, const StoryBlockRecord& block,
                             HSTORELIST wrapList, FreeIntervals* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    std::memset(out, 0, sizeof *out);
    const std::int16_t height = block.height;
    const std::int16_t width = block.width;
    if (top >= bottom || bottom > height) {
        out->bandLimit = height;
        return lc::kNoErr;
    }
    const std::int16_t listId = block.blockListId;
    // Both values mean that the block has no wrap list, so nothing cuts into its width.
    if (listId == -1 || listId == 0) {
        if (width > 0) {
            out->count = 1;
            out->starts[0] = 0;
            out->ends[0] = width;
        }
        out->bandLimit = top;
        return lc::kNoErr;
    }
    if (wrapList != 0)
        return BandFreeIntervals(ctx, wrapList, top, bottom, step, height, out);
    if (!ctx)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(ctx->store, listId, 0, &list); err != lc::kNoErr)
        return err;
    lc::ErrCode err = BandFreeIntervals(ctx, list, top, bottom, step, height, out);
    // The list opened here is closed even after a failed walk, and the walk's error takes
    // precedence over the one from closing.
    if (lc::ErrCode closed = FSCloseList(list); err == lc::kNoErr)
        err = closed;
    return err;
}
