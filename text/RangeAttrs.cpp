#include "text/RangeAttrs.h"

#include "text/RunLists.h"
#include "text/Story.h"

#include <algorithm>
#include <cstring>

namespace {

// Kind 0 for the kind 1 and 3 runs from `first` to `last`.
lc::ErrCode ClearAnnotationRuns(HSTORELIST list, std::int32_t first, std::int32_t last)
{
    for (std::int32_t i = first; i <= last; ++i) {
        std::uint8_t* run = FSLockElement(list, i, 0);
        if (!run) {
            const lc::ErrCode err = FSIterStatus(list);
            return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
        }
        std::int16_t kind = 0;
        std::memcpy(&kind, run + kRangeFeatureAt, sizeof kind);
        lc::ErrCode err = lc::kNoErr;
        if (kind == kRangeAttrOverText || kind == kRangeAttrMark) {
            std::memset(run + kRangeFeatureAt, 0, kRangeAttrRunSize - kRangeFeatureAt);
            FSSetListChanged(list);
            err = FSMarkModified(FSGetListCurrentBlock(list));
        }
        lc::IgnoreCode(FSReleaseElement(list), "written");
        if (err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

}  // namespace

std::uint16_t RangeAttrTextLength(const RangeAttrRun& run)
{
    const std::uint16_t stored = run.textLength;
    return std::min<std::uint16_t>(stored, static_cast<std::uint16_t>(kRangeAttrTextSize));
}

bool IsRangeAttrMarker(const RangeAttrRun& run)
{
    const std::int16_t kind = run.kind;
    return kind == kRangeAttrMarker || kind == kRangeAttrMarker4;
}

lc::ErrCode ReadRangeAttrRun(StoryStorage* storage, std::int32_t position, RangeAttrRun* out)
{
    if (!storage || !out || !storage->lists[kSlotRangeAttrs])
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = storage->lists[kSlotRangeAttrs];
    if (FSGetListElementSize(list) < sizeof(RangeAttrRun))
        return lc::Fail(kErrStoreDamaged);
    std::int32_t index = 0;
    std::int32_t offset = 0;
    std::uint8_t* run = nullptr;
    if (lc::ErrCode err = FindRunAt(list, CacheOfSlot(storage, kSlotRangeAttrs), position, &index,
                                    &offset, &run);
        err != lc::kNoErr)
        return err;
    std::memcpy(out, run, sizeof *out);
    return FSReleaseElement(list);
}

lc::ErrCode DeleteRangeAttrRuns(StoryStorage* storage, std::int32_t position, std::uint32_t count)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = storage->lists[kSlotRangeAttrs];
    if (!list || count == 0)
        return lc::kNoErr;
    RunCache* cache = CacheOfSlot(storage, kSlotRangeAttrs);
    RunSpan span{};
    if (lc::ErrCode err = FindRunSpan(list, cache, position, static_cast<std::int32_t>(count), &span);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ClearAnnotationRuns(list, span.first, span.last); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ShrinkListRuns(storage, list, cache, position, count); err != lc::kNoErr)
        return err;
    return MergeListRunsAround(list, cache, position, 0);
}

lc::ErrCode ClearRangeAnnotations(StoryStorage* storage, std::int32_t start, std::int32_t end)
{
    if (!storage || end < start || start < 0)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = storage->lists[kSlotRangeAttrs];
    if (!list || end == start)
        return lc::kNoErr;
    RunCache* cache = CacheOfSlot(storage, kSlotRangeAttrs);
    if (lc::ErrCode err = SplitRunAtPos(list, cache, start); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = SplitRunAtPos(list, cache, end); err != lc::kNoErr)
        return err;
    RunSpan span{};
    if (lc::ErrCode err = FindRunSpan(list, cache, start, end - start, &span); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ClearAnnotationRuns(list, span.first, span.last); err != lc::kNoErr)
        return err;
    return MergeListRunsAround(list, cache, start, end - start);
}
