/*
 * Reads, clears and sets the range attributes of a story, which are kept as a list of runs lying
 * over its text. Setting and clearing split the runs at both ends of the range, find the span of
 * runs between, change those and then merge around the range. GatherRangeAttrs fills a
 * RangeAttrSpec that ApplyRangeAttrs can take back, and its distinct count decides how it is
 * applied. The run lengths have to keep matching the text, so a rewritten run keeps its length or
 * gets that of the runs it replaces. The list is created only when attributes are first applied or
 * EnsureRangeAttrList is called.
 */
#include "text/RangeAttrs.h"

#include "text/RunLists.h"
#include "text/Story.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Kind 0 for the kind 1 and 3 runs from `first` to `last`.
lc::ErrCode ClearAnnotationRuns(HSTORELIST list, std::int32_t first, std::int32_t last)
{
    // Both ends are inclusive, and each element is released before the next one is locked.
    for (std::int32_t i = first; i <= last; ++i) {
        std::uint8_t* run = FSLockElement(list, i, 0);
        // A null element with no error in the list's status would look like success to the caller,
        // so it is answered as kErrStoreDamaged.
        if (!run) {
            const lc::ErrCode err = FSIterStatus(list);
            return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
        }
        std::int16_t kind = 0;
        std::memcpy(&kind, run + kRangeFeatureAt, sizeof kind);
        lc::ErrCode err = lc::kNoErr;
        if (kind == kRangeAttrOverText || kind == kRangeAttrMark) {
            // Only the bytes from the kind onwards are zeroed. The run length lies before them and
            // stays, so the run still covers the same characters.
            std::memset(run + kRangeFeatureAt, 0, kRangeAttrRunSize - kRangeFeatureAt);
            FSSetListChanged(list);
            err = FSMarkModified(FSGetListCurrentBlock(list));
        }
        // The release comes before the test of err, so a failure does not leave the element
        // locked.
        lc::IgnoreCode(FSReleaseElement(list), "written");
        if (err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

}  // namespace

// The stored length may be larger than the text field; the cap keeps whoever uses it inside the
// field.
std::uint16_t RangeAttrTextLength(const RangeAttrRun& run)
{
    const std::uint16_t stored = run.textLength;
    return std::min<std::uint16_t>(stored, static_cast<std::uint16_t>(kRangeAttrTextSize));
}

// ClearAnnotationRuns passes over these kinds, so markers stay when the annotations around them
// are cleared.
bool IsRangeAttrMarker(const RangeAttrRun& run)
{
    const std::int16_t kind = run.kind;
    return kind == kRangeAttrMarker || kind == kRangeAttrMarker4;
}

lc::ErrCode ReadRangeAttrRun(StoryStorage* storage, std::int32_t position, RangeAttrRun* out)
{
    // A story without the list is refused here, whereas GatherRangeAttrs answers it with an empty
    // run.
    if (!storage || !out || !storage->lists[kSlotRangeAttrs])
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = storage->lists[kSlotRangeAttrs];
    // The copy below takes sizeof(RangeAttrRun) bytes, so a shorter element must be turned away
    // first.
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

// Nothing is split here, so a run that lies only partly in the deleted range loses its annotation
// as a whole: a mark over 10 to 19 is cleared even if only 15 to 17 go. The clearing comes before
// the shrinking because the span's indexes may no longer fit once runs have shrunk.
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
    // The length is 0 because the deleted range has collapsed to the single position where its two
    // sides now meet.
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
    // The splits confine the clearing to the range: for 15 up to 18 inside a run of 10 up to 20,
    // the pieces are 10 to 15, 15 to 18 and 18 to 20, and only the middle one is cleared.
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

namespace {

constexpr std::size_t kRunBodyAt = kRangeFeatureAt;   // kind and everything after it

// The story's record: listIds[kSlotRangeAttrs] becomes `id`.
lc::ErrCode RecordRangeAttrList(StoryStorage* storage, std::int16_t id)
{
    HSTORELIST stories = 0;
    if (lc::ErrCode err = FSOpenList(storage->context.store, storage->context.storyListId, 1,
                                     &stories);
        err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    const std::int32_t at = FSIndexOfId(stories, storage->storyId);
    // Size and type are checked before the element is locked, so the copies below cannot run over
    // an element of another layout.
    if (FSGetListElementSize(stories) != sizeof(StoryRecord) ||
        FSGetListType(stories) != kStoryRecordType) {
        err = lc::Fail(kErrStoreDamaged);
    } else if (at < 0) {
        err = lc::Fail(FSIterStatus(stories) != lc::kNoErr ? FSIterStatus(stories) : kErrStoreNoId);
    } else if (std::uint8_t* element = FSLockElement(stories, at, 0); !element) {
        err = lc::Fail(FSIterStatus(stories));
    } else {
        StoryRecord record{};
        // The record is copied out, changed and copied back, which leaves its other list ids as
        // stored.
        std::memcpy(&record, element, sizeof record);
        record.listIds[kSlotRangeAttrs] = id;
        std::memcpy(element, &record, sizeof record);
        FSSetListChanged(stories);
        err = FSMarkModified(FSGetListCurrentBlock(stories));
        lc::IgnoreCode(FSReleaseElement(stories), "written");
    }
    // The list is closed on success and failure alike, and an earlier error takes precedence over
    // one from closing.
    const lc::ErrCode closed = FSCloseList(stories);
    return err != lc::kNoErr ? err : closed;
}

// Reads run `index` of the list into *run.
lc::ErrCode CopyRun(HSTORELIST list, std::int32_t index, RangeAttrRun* run)
{
    // The element must hold at least sizeof(RangeAttrRun) bytes; the element size is checked by
    // the callers' path, not here. Working on a copy lets the lock end here, so the caller is free
    // to lock another element.
    const std::uint8_t* bytes = FSLockElement(list, index, 0);
    if (!bytes) {
        const lc::ErrCode err = FSIterStatus(list);
        return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
    }
    std::memcpy(run, bytes, sizeof *run);
    lc::IgnoreCode(FSReleaseElement(list), "copied");
    return lc::kNoErr;
}

lc::ErrCode WriteRun(HSTORELIST list, std::int32_t index, const RangeAttrRun& run)
{
    std::uint8_t* bytes = FSLockElement(list, index, 0);
    if (!bytes) {
        const lc::ErrCode err = FSIterStatus(list);
        return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
    }
    // The whole run is replaced, its length included, so the caller has to supply the right one.
    std::memcpy(bytes, &run, sizeof run);
    FSSetListChanged(list);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    lc::IgnoreCode(FSReleaseElement(list), "written");
    return err;
}

// The list split at both ends of [start, end) and the runs between: the span.
lc::ErrCode SplitSpan(StoryStorage* storage, std::int32_t start, std::int32_t end, RunSpan* span)
{
    const HSTORELIST list = storage->lists[kSlotRangeAttrs];
    RunCache* cache = CacheOfSlot(storage, kSlotRangeAttrs);
    if (lc::ErrCode err = SplitRunAtPos(list, cache, start); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = SplitRunAtPos(list, cache, end); err != lc::kNoErr)
        return err;
    // The span is looked up last, since each split can add a run and shift the indexes after it.
    return FindRunSpan(list, cache, start, end - start, span);
}

bool CheckedRange(const StoryStorage* storage, std::int32_t start, std::int32_t end)
{
    // The signs are settled before the cast, so a negative end cannot turn into a large unsigned
    // number. An empty range fails too.
    return start >= 0 && end > start && static_cast<std::uint32_t>(end) <= StoryCharCount(storage);
}

}  // namespace

lc::ErrCode EnsureRangeAttrList(StoryStorage* storage)
{
    if (!storage || !storage->writable)
        return lc::Fail(lc::kErrRefused);
    if (storage->lists[kSlotRangeAttrs])
        return FSGetListElementSize(storage->lists[kSlotRangeAttrs]) == kRangeAttrRunSize
                   ? lc::kNoErr
                   : lc::Fail(kErrStoreDamaged);
    const HSTORE store = storage->context.store;
    std::int16_t id = -1;
    if (lc::ErrCode err = FSNewList(store, kRangeAttrRunType, &id); err != lc::kNoErr)
        return err;
    HSTORELIST list = 0;
    lc::ErrCode err = FSOpenList(store, id, 1, &list);
    // The new list is filled for the whole text before the story's record names it, so the record
    // does not point to an empty list.
    if (err == lc::kNoErr)
        err = FillNewRunList(list, StoryCharCount(storage));
    if (err == lc::kNoErr)
        err = RecordRangeAttrList(storage, id);
    if (err != lc::kNoErr) {
        // An opened list is closed before it is deleted.
        if (list)
            lc::IgnoreCode(FSCloseList(list), "failed: deleted next");
        lc::IgnoreCode(FSDeleteList(store, id), "the story never named it");
        return err;
    }
    // The storage gets the list only after every step has succeeded; after a failure the slot is
    // still empty and a later call can try again.
    storage->lists[kSlotRangeAttrs] = list;
    *CacheOfSlot(storage, kSlotRangeAttrs) = RunCache{};
    return lc::kNoErr;
}

// Runs A, B, A in the range give distinct 2 and the first A as the run. That run carries its own
// length, not the range's. A story without the list gives an empty run and distinct 1.
lc::ErrCode GatherRangeAttrs(StoryStorage* storage, std::int32_t start, std::int32_t end,
                             RangeAttrSpec* spec)
{
    if (!storage || !spec || start < 0 || end < start ||
        static_cast<std::uint32_t>(end) > StoryCharCount(storage))
        return lc::Fail(lc::kErrRefused);
    spec->run = RangeAttrRun{};
    spec->distinct = 1;
    spec->start = start;
    spec->end = end;
    const HSTORELIST list = storage->lists[kSlotRangeAttrs];
    if (!list)
        return lc::kNoErr;
    if (FSGetListElementSize(list) != kRangeAttrRunSize)
        return lc::Fail(kErrStoreDamaged);
    RunSpan span{};
    // An empty range still asks about one character, so a bare position reports the run it is in.
    if (lc::ErrCode err = FindRunSpan(list, CacheOfSlot(storage, kSlotRangeAttrs), start,
                                      std::max(end - start, 1), &span);
        err != lc::kNoErr)
        return err;
    std::vector<RangeAttrRun> seen;
    for (std::int32_t i = span.first; i <= span.last; ++i) {
        RangeAttrRun run{};
        if (lc::ErrCode err = CopyRun(list, i, &run); err != lc::kNoErr)
            return err;
        // A run of length 0 covers no text and must not add to the count, unless it is the only
        // run found.
        if (run.runLength == 0 && span.first != span.last)
            continue;
        // The comparison starts at the kind, so runs that differ only in length count as the same.
        const auto* body = reinterpret_cast<const std::uint8_t*>(&run) + kRunBodyAt;
        const bool known = std::any_of(seen.begin(), seen.end(), [&](const RangeAttrRun& other) {
            return std::memcmp(body, reinterpret_cast<const std::uint8_t*>(&other) + kRunBodyAt,
                               sizeof run - kRunBodyAt) == 0;
        });
        if (!known)
            seen.push_back(run);
    }
    if (!seen.empty())
        spec->run = seen.front();
    spec->distinct = static_cast<std::int16_t>(std::max<std::size_t>(seen.size(), 1));
    return lc::kNoErr;
}

// With distinct at most 1 the range becomes one run holding the spec's values. With more, only the
// runs of the spec's kind change, and each keeps its length and text.
lc::ErrCode ApplyRangeAttrs(StoryStorage* storage, const RangeAttrSpec& spec)
{
    const std::int32_t start = spec.start;
    const std::int32_t end = spec.end;
    if (!storage || !CheckedRange(storage, start, end))
        return lc::Fail(lc::kErrRefused);
    RangeAttrRun value = spec.run;
    const std::int16_t kind = value.kind;
    if (kind < kRangeAttrOverText || kind > kRangeAttrMarker4)
        return lc::Fail(lc::kErrRefused);
    value.textLength = RangeAttrTextLength(value);
    const bool mixed = spec.distinct > 1;
    // Over text with no characters amounts to removing it, so this goes to the clearing, which
    // needs no list to exist.
    if (kind == kRangeAttrOverText && value.textLength == 0 && !mixed)
        return ClearRangeAnnotations(storage, start, end);
    // A uniform range ends up in one run, whose length must fit its 16-bit field. The mixed case
    // keeps the existing lengths and has no such limit. The test comes before the list is created
    // or changed.
    if (!mixed && static_cast<std::uint32_t>(end - start) > kMaxRunLength)
        return lc::Fail(kErrStoreBadArgument);
    if (lc::ErrCode err = EnsureRangeAttrList(storage); err != lc::kNoErr)
        return err;
    if (!mixed && kind != kRangeAttrOverText)
        if (lc::ErrCode err = ClearRangeAnnotations(storage, start, end); err != lc::kNoErr)
            return err;
    const HSTORELIST list = storage->lists[kSlotRangeAttrs];
    RunCache* cache = CacheOfSlot(storage, kSlotRangeAttrs);
    RunSpan span{};
    if (lc::ErrCode err = SplitSpan(storage, start, end, &span); err != lc::kNoErr)
        return err;
    for (std::int32_t i = span.first; i <= span.last; ++i) {
        RangeAttrRun run{};
        if (lc::ErrCode err = CopyRun(list, i, &run); err != lc::kNoErr)
            return err;
        // Runs of another kind are left as they are, so a mixed range does not become uniform.
        if (mixed) {
            if (run.kind != kind)
                continue;
            // Its own text stays; every field after it is the record's.
            RangeAttrRun kept = value;
            kept.runLength = run.runLength;
            kept.textLength = run.textLength;
            std::memcpy(kept.text, run.text, sizeof kept.text);
            run = kept;
        } else {
            // The first run of the range takes it whole; the others go after the loop.
            run = value;
            run.runLength = static_cast<std::uint16_t>(end - start);
        }
        if (lc::ErrCode err = WriteRun(list, i, run); err != lc::kNoErr)
            return err;
        if (!mixed)
            break;
    }
    // The first run now has the length of the whole span, so the rest must go or the text would be
    // counted twice. For a span of 4 to 7, run 4 was written and the three runs from 5 on are
    // removed.
    if (!mixed && span.last > span.first) {
        if (lc::ErrCode err = FSChangeElements(list, 1, span.first + 1,
                                               static_cast<std::uint32_t>(span.last - span.first),
                                               0, 0);
            err != lc::kNoErr)
            return err;
    }
    *cache = RunCache{};
    // The cache was emptied first, because what it remembered may refer to a run that has been
    // removed or rewritten.
    return MergeListRunsAround(list, cache, start, end - start);
}
