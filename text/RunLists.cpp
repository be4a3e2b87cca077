/*
 * Maps text positions to formatting runs and edits those runs as the text grows and shrinks. An
 * element begins with a 16-bit little-endian length, its body follows, and a position is found by
 * adding up lengths from the list's start or from a RunCache, which holds one run's index and
 * start. The finders return an index and offset; the split, merge, insert and shrink routines then
 * work by index, so a cache lying behind the edited place has to be reset. A usable list holds at
 * least one run, even for empty text. In the marker lists an object belongs to the last character
 * of its run, which decides how those runs split, merge and shrink.
 */
#include "text/RunLists.h"

#include "text/Story.h"

#include "store/ObjectRecords.h"
#include "store/Segment.h"
#include "store/services/ColorServices.h"
#include "store/services/PaletteServices.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Single runs are reached by index (FSLockElement: the store finds an element's block from a
// table of block starts). FindRunAt, which may walk thousands of runs, steps through the
// records of a block by the element size and asks the store only for the next or previous
// block. One element is locked at a time. Every writer marks the list changed and the
// element's block modified.

namespace {

using Byte = std::uint8_t;

constexpr std::size_t kInlineObjectRunSize = 294;
constexpr std::size_t kInlineSegmentAt = 4;
constexpr std::size_t kInlineObjectKeyAt = 258;

std::int32_t CountOf(HSTORELIST list)
{
    return static_cast<std::int32_t>(FSGetListElementCount(list));
}

// The run at `index`, locked; null with the list's status when it cannot be read.
Byte* RunAt(HSTORELIST list, std::int32_t index)
{
    return FSLockElement(list, index, 0);
}

// The list's own status wins over the fallback, so a null element reports the real store error
// when one was recorded. InsertMarkerRun also passes the store's handle here.
lc::ErrCode StatusOr(HSTORELIST list, lc::ErrCode fallback)
{
    const lc::ErrCode err = FSIterStatus(list);
    return lc::Fail(err != lc::kNoErr ? err : fallback);
}

std::uint16_t LengthOf(const Byte* run) { return lc::LoadLE16(run); }

// After a write into the locked run.
lc::ErrCode MarkRun(HSTORELIST list)
{
    FSSetListChanged(list);
    return FSMarkModified(FSGetListCurrentBlock(list));
}

// The length is cut to 16 bits, so callers check the sum against kMaxRunLength first. The run's
// body stays as it is, except that a marker run set to length 0 loses its present flag: no
// character is left to anchor the object. Whoever empties such a run must therefore release its
// object beforehand.
lc::ErrCode SetLength(HSTORELIST list, std::int32_t index, std::uint32_t length)
{
    Byte* run = RunAt(list, index);
    if (!run)
        return StatusOr(list, kErrStoreNoElement);
    lc::StoreLE16(run, static_cast<std::uint16_t>(length));
    if (IsMarkerRunType(FSGetListType(list)) && length == 0)
        run[kMarkerPresentAt] = 0;
    lc::ErrCode err = MarkRun(list);
    lc::IgnoreCode(FSReleaseElement(list), "only the element locked here");
    return err;
}

// The bytes of a run a copy takes: a link marker's key stays with its element.
std::size_t CopyableSize(HSTORELIST list)
{
    const std::size_t size = FSGetListElementSize(list);
    return FSGetListType(list) == kLinkMarkerRunType && size > 4 ? size - 4 : size;
}

// The size test comes before the flag is read, so an element too short to have the flag counts as
// having no marker.
bool IsPresent(HSTORELIST list, const Byte* run)
{
    return IsMarkerRunType(FSGetListType(list)) && FSGetListElementSize(list) > kMarkerPresentAt &&
           run[kMarkerPresentAt] == 1;
}

// A list without elements counts as damaged, which is why FillNewRunList writes a run even for no
// text and why merging removes just one run of a pair. Two bytes is the least that holds the
// length.
lc::ErrCode CheckList(HSTORELIST list)
{
    if (!FSGetListFields(list))
        return lc::Fail(lc::kErrBadHandle);
    if (CountOf(list) == 0 || FSGetListElementSize(list) < 2)
        return lc::Fail(kErrStoreDamaged);
    return lc::kNoErr;
}

// A walk that stopped on a failure keeps nothing locked.
lc::ErrCode WalkFailed(HSTORELIST list, lc::ErrCode err)
{
    lc::IgnoreCode(FSReleaseElement(list), "the walk failed");
    return err;
}

// An empty cache makes the next FindRunAt start at run 0, so a reset costs time but cannot give a
// wrong result.
void ResetCache(RunCache* cache)
{
    if (cache)
        *cache = RunCache{};
}

// Inserts one element before `index` (-2: the end) holding `bytes` (the element size).
lc::ErrCode InsertRun(HSTORELIST list, std::int32_t index, const Byte* bytes)
{
    return FSInsertBytes(list, index, 1, 0, bytes);
}

lc::ErrCode RemoveRun(HSTORELIST list, std::int32_t index)
{
    return FSChangeElements(list, 1, index, 1, 0, 0);
}

// Frees the inline object anchored in run `index` of `list` and clears its flag; a placed
// graphic's colours lose their use first.
// FIXME: plug-in event 88 belongs to the plug-in table, which gives no entry for it yet.
lc::ErrCode ReleaseAnchored(StoryStorage* storage, HSTORELIST list, std::int32_t index)
{
    lc::ErrCode err = lc::kNoErr;
    if (FSGetListType(list) == kInlineObjectRunType &&
        FSGetListElementSize(list) >= kInlineObjectRunSize) {
        // The record is copied out: the free may use the store, and the element is packed.
        SEGMENT seg;
        // The copy runs from byte 4 through the four-byte key at 258, so 258 + 4 - 4 = 258 bytes.
        // The assertion stops the build if SEGMENT's size drifts from the layout in the record.
        static_assert(sizeof(SEGMENT) == kInlineObjectKeyAt + 4 - kInlineSegmentAt);
        const Byte* run = RunAt(list, index);
        if (!run)
            return StatusOr(list, kErrStoreNoElement);
        std::memcpy(&seg, run + kInlineSegmentAt, sizeof seg);
        lc::IgnoreCode(FSReleaseElement(list), "copied");
        ReleaseInlineGraphicColors(&seg);
        err = FreeSegmentContents(storage ? &storage->context : nullptr, &seg, true, true);
        // The element is locked anew because the free may have used the store, so the earlier
        // pointer no longer counts.
        Byte* again = RunAt(list, index);
        if (!again)
            return StatusOr(list, kErrStoreNoElement);
        std::memcpy(again + kInlineSegmentAt, &seg, sizeof seg);
    }
    Byte* run = RunAt(list, index);
    if (!run)
        return StatusOr(list, kErrStoreNoElement);
    run[kMarkerPresentAt] = 0;
    const lc::ErrCode marked = MarkRun(list);
    lc::IgnoreCode(FSReleaseElement(list), "written");
    return err != lc::kNoErr ? err : marked;
}

}  // namespace

// Does nothing for a null segment's kind or for segments that are neither built-in graphics nor
// embedded. Each service is asked for separately, and one that is unavailable is skipped without
// an error.
void ReleaseInlineGraphicColors(SEGMENT* seg)
{
    const std::uint8_t kind = seg ? GetSegKind(*seg) : 0;
    if (kind != kSegKindBuiltInGraphic && kind != kSegKindEmbedded)
        return;
    const ColorServices* color = nullptr;
    const PaletteServices* palettes = nullptr;
    if (GetServices(&color) == lc::kNoErr)
        color->releaseGraphicColors(seg);
    if (GetServices(&palettes) == lc::kNoErr)
        palettes->redrawColorsPalette();
}

bool IsMarkerRunType(std::uint8_t recordType)
{
    return recordType == kInlineObjectRunType || recordType == kLinkMarkerRunType;
}

// Compares everything after the two length bytes, so runs of different length can still match.
// Elements of two bytes or fewer have no body and count as equal.
std::int16_t SameSpecBody(const std::uint8_t* a, const std::uint8_t* b, std::size_t size)
{
    if (size <= 2)
        return 1;
    return std::memcmp(a + 2, b + 2, size - 2) == 0 ? 1 : 0;
}

// Finds the run that holds the character at `position`, passing over empty runs. With lengths 10
// and 5, position 10 gives index 1, offset 0. A position at or past the end gives the last run,
// with an offset equal to or above its length, so callers check the offset. When `run` is given,
// the element comes back locked and the caller releases it.
lc::ErrCode FindRunAt(HSTORELIST list, RunCache* cache, std::int32_t position,
                      std::int32_t* index, std::int32_t* offset, std::uint8_t** run)
{
    if (run)
        *run = nullptr;
    if (lc::ErrCode err = CheckList(list); err != lc::kNoErr)
        return err;
    position = std::max(position, 0);
    StoreListFields* fields = FSGetListFields(list);
    const std::size_t size = fields->elementSize;
    const std::int32_t count = CountOf(list);
    RunCache from = cache ? *cache : RunCache{};
    // This catches an index or start out of range, but not a start that has gone stale after an
    // edit. Code that changes lengths or counts before the cached run has to reset the cache
    // itself.
    if (from.index < 0 || from.index >= count || from.start < 0)
        from = RunCache{};

    // The walk steps through the records of the current block and asks the store only at a
    // block's edge; the handle's current element is set to the run found.
    std::int32_t at = 0;
    std::int32_t start = 0;   // the position of run `at`
    Byte* element = nullptr;
    const std::int32_t back = from.start - position;
    // Walks back only when the position is nearer to the cached start than to the story's start.
    // With a cached start of 100, position 80 is 20 back and 80 from the front, so it goes
    // backward; position 30 is 70 back, so the walk starts at run 0.
    if (position < from.start && position > back) {
        // Backward from the run before the cached one.
        at = from.index - 1;
        // There is no run before index 0, so a cache claiming a start above 0 for it does not fit
        // the list.
        if (at < 0) {
            lc::IgnoreCode(FSReleaseElement(list), "nothing kept");
            return lc::Fail(lc::kErrRefused);
        }
        if (lc::ErrCode err = FSReadElement(list, at, &element, nullptr); err != lc::kNoErr)
            return WalkFailed(list, err);
        // The distance is how far the position lies before the end of the run being looked at. It
        // stays above 0 throughout, so an empty run can never satisfy the test below and is passed
        // over, just as in the forward walk.
        std::int32_t distance = back;
        for (;;) {
            const std::int32_t length = LengthOf(element);
            if (length >= distance) {
                // With a cached start of 100, position 80 and a run of 30 before the cached one,
                // the distance is 20, so the run starts at 80 - (30 - 20) = 70 and the offset is
                // 10.
                start = position - (length - distance);
                break;
            }
            distance -= length;
            if (--at < 0) {
                lc::IgnoreCode(FSReleaseElement(list), "nothing kept");
                return lc::Fail(lc::kErrRefused);
            }
            if (element > fields->blockStart) {
                element -= size;
                continue;
            }
            element = FSPrevElement(list);
            // The element given by the store must lie wholly inside the current block, because the
            // walk goes on by plain pointer steps from there.
            if (!element || element < fields->blockStart || element + size > fields->blockEnd)
                return WalkFailed(list, StatusOr(list, kErrStoreDamaged));
        }
    } else {
        // Otherwise the walk begins at run 0 with start 0, as set above.
        if (position >= from.start) {
            at = from.index;
            start = from.start;
        }
        if (lc::ErrCode err = FSReadElement(list, at, &element, nullptr); err != lc::kNoErr)
            return WalkFailed(list, err);
        for (;;) {
            const std::int32_t length = LengthOf(element);
            // The last run is accepted whatever its length, which is how the end of the text gets
            // an answer.
            if (position - start < length || at + 1 >= count)
                break;
            start += length;
            ++at;
            element += size;
            // Into the next block that holds a record.
            while (element + size > fields->blockEnd) {
                element = FSNextElement(list);
                if (!element)   // fewer records than counted
                    return WalkFailed(list, StatusOr(list, kErrStoreDamaged));
            }
        }
    }
    fields->current = element;
    // Stored only after a successful walk; a failed one leaves the caller's cache as it was.
    if (cache)
        *cache = RunCache{at, start};
    if (index)
        *index = at;
    if (offset)
        *offset = position - start;
    if (run)
        *run = element;
    else
        lc::IgnoreCode(FSReleaseElement(list), "the caller asked for no run");
    return lc::kNoErr;
}

// Finds the run of the character before `position`, with the offset counted just after that
// character. With lengths 10 and 5, position 10 gives index 0, offset 10, where FindRunAt gives
// index 1, offset 0. Position 0 has no character before it and gives run 0, offset 0, without
// touching the cache.
lc::ErrCode FindRunBefore(HSTORELIST list, RunCache* cache, std::int32_t position,
                          std::int32_t* index, std::int32_t* offset, std::uint8_t** run)
{
    if (position > 0) {
        std::int32_t at = 0;
        std::int32_t off = 0;
        Byte* element = nullptr;
        if (lc::ErrCode err = FindRunAt(list, cache, position - 1, &at, &off, &element);
            err != lc::kNoErr)
            return err;
        // Turns the offset of the character before into the offset of the position. An offset
        // already at or past the run's length, from a position beyond the text, is left alone.
        if (off < LengthOf(element))
            ++off;
        if (index)
            *index = at;
        if (offset)
            *offset = off;
        if (run)
            *run = element;
        else
            lc::IgnoreCode(FSReleaseElement(list), "the caller asked for no run");
        return lc::kNoErr;
    }
    if (run)
        *run = nullptr;
    if (lc::ErrCode err = CheckList(list); err != lc::kNoErr)
        return err;
    if (index)
        *index = 0;
    if (offset)
        *offset = 0;
    if (run) {
        *run = RunAt(list, 0);
        if (!*run)
            return StatusOr(list, kErrStoreNoElement);
    }
    return lc::kNoErr;
}

// The start leans to the run after it and the end to the run before it, so neighbours that merely
// touch the range stay out. With lengths 10, 5 and 8, start 4 and length 11 give run 0 from offset
// 4 to run 1 at offset 5. The cache may end up on the last run, which matters to callers that then
// change the first.
lc::ErrCode FindRunSpan(HSTORELIST list, RunCache* cache, std::int32_t start,
                        std::int32_t length, RunSpan* span)
{
    RunSpan out;
    Byte* element = nullptr;
    if (lc::ErrCode err = FindRunAt(list, cache, start, &out.first, &out.startOffset, &element);
        err != lc::kNoErr)
        return err;
    const std::int32_t firstLength = LengthOf(element);
    lc::IgnoreCode(FSReleaseElement(list), "length read");
    if (firstLength < out.startOffset + length) {
        if (lc::ErrCode err =
                FindRunBefore(list, cache, start + length, &out.last, &out.endOffset, nullptr);
            err != lc::kNoErr)
            return err;
    } else {
        // The range ends inside the first run or exactly at its end, so a second walk is not
        // needed.
        out.last = out.first;
        out.endOffset = out.startOffset + length;
    }
    if (span)
        *span = out;
    return lc::kNoErr;
}

// The front part becomes a new element at `index` and the old element, with the rest, moves to
// `index` + 1: a run of 12 split at 5 becomes 5 and 7. Offset 0 or the full length is allowed and
// leaves an empty run on that side, which MakeRunAt uses to get a slot.
lc::ErrCode SplitRun(HSTORELIST list, std::int32_t index, std::int32_t offset)
{
    if (lc::ErrCode err = CheckList(list); err != lc::kNoErr)
        return err;
    Byte* run = RunAt(list, index);
    if (!run)
        return StatusOr(list, kErrStoreNoElement);
    const std::int32_t length = LengthOf(run);
    if (offset < 0 || offset > length) {
        lc::IgnoreCode(FSReleaseElement(list), "nothing changed");
        return lc::Fail(kErrStoreBadArgument);
    }
    const std::size_t size = FSGetListElementSize(list);
    const bool marker = IsMarkerRunType(FSGetListType(list)) && size > kMarkerPresentAt;
    std::vector<Byte> kept(run, run + size);
    std::vector<Byte> copy(size, 0);
    std::memcpy(copy.data(), run, CopyableSize(list));
    lc::StoreLE16(copy.data(), static_cast<std::uint16_t>(offset));
    // A marker belongs to the last character, which is in the back part, so the new front part
    // starts without one.
    if (marker)
        copy[kMarkerPresentAt] = 0;
    // The run is shortened before the copy goes in, so that the insertion is the one step
    // that may fail: when it does, the run gets its bytes back through the pointer still held
    // (a failed insertion moves nothing), and the list is as it was. A write through a
    // pointer is found at the next flush or save without a mark.
    lc::StoreLE16(run, static_cast<std::uint16_t>(length - offset));
    if (marker && length == offset)
        run[kMarkerPresentAt] = 0;
    if (lc::ErrCode err = InsertRun(list, index, copy.data()); err != lc::kNoErr) {
        std::memcpy(run, kept.data(), size);
        lc::IgnoreCode(FSReleaseElement(list), "restored");
        return err;
    }
    FSSetListChanged(list);
    lc::IgnoreCode(FSReleaseElement(list), "split");
    return lc::kNoErr;
}

// At a run's edge there is nothing to split and the list stays as it is. After a split the cache
// set by FindRunAt still holds, because the front part keeps the old index and start.
lc::ErrCode SplitRunAtPos(HSTORELIST list, RunCache* cache, std::int32_t position)
{
    std::int32_t index = 0;
    std::int32_t offset = 0;
    Byte* run = nullptr;
    if (lc::ErrCode err = FindRunAt(list, cache, position, &index, &offset, &run);
        err != lc::kNoErr)
        return err;
    const std::int32_t length = LengthOf(run);
    lc::IgnoreCode(FSReleaseElement(list), "length read");
    if (offset > 0 && offset < length)
        return SplitRun(list, index, offset);
    return lc::kNoErr;
}

// Joins run `index` and the one after it, returning 1 when it did and 0 when the pair must stay
// apart or a step failed; callers tell these apart with FSIterStatus. An empty neighbour goes
// whatever its body, while two runs with text need equal bodies.
std::int16_t MergeRunWithNext(HSTORELIST list, std::int32_t index)
{
    if (CheckList(list) != lc::kNoErr || index < 0 || index + 1 >= CountOf(list))
        return 0;
    const std::size_t size = FSGetListElementSize(list);
    const std::uint8_t type = FSGetListType(list);
    std::vector<Byte> a(size);
    std::vector<Byte> b(size);
    const Byte* run = RunAt(list, index);
    if (!run)
        return 0;
    std::memcpy(a.data(), run, size);
    // One element is locked at a time, so the first run had to be copied out before the second is
    // locked.
    run = RunAt(list, index + 1);
    if (!run)
        return 0;
    std::memcpy(b.data(), run, size);
    lc::IgnoreCode(FSReleaseElement(list), "copied");
    const std::uint32_t lengthA = LengthOf(a.data());
    const std::uint32_t lengthB = LengthOf(b.data());
    // The sum is formed in 32 bits, so two long runs cannot wrap around to a small length.
    if (lengthA + lengthB > kMaxRunLength)
        return 0;

    std::int32_t removed = -1;   // the element that goes; the other keeps the sum
    // Text without a marker may be taken into the run after it, whose object stays on the last
    // character. A first run with an object cannot take in following text, since the object would
    // then no longer be on its last character.
    if (IsMarkerRunType(type)) {
        if (lengthB == 0)
            removed = index + 1;
        else if (lengthA == 0 || a[kMarkerPresentAt] == 0)
            removed = index;
    } else if (lengthB == 0) {
        removed = index + 1;
    } else if (lengthA == 0) {
        removed = index;
    } else {
        bool allowed = SameSpecBody(a.data(), b.data(), size) == 1;
        // A frozen run on either side keeps the two apart, even when their bodies are equal.
        if (type == kTypeSpecRunType && size > kTypeRunFlagsAt)
            allowed = allowed && !((a[kTypeRunFlagsAt] | b[kTypeRunFlagsAt]) & kTypeRunFrozen);
        // Equal range attributes join only when the feature word of each is 0 or 3; with other
        // values two adjoining runs remain two.
        if (type == kRangeAttrRunType && size >= kRangeFeatureAt + 2) {
            const auto feature = [](const std::vector<Byte>& r) {
                const std::uint16_t f = lc::LoadLE16(r.data() + kRangeFeatureAt);
                return f == 0 || f == 3;
            };
            allowed = allowed && feature(a) && feature(b);
        }
        if (allowed)
            removed = index;
    }
    if (removed < 0)
        return 0;
    if (RemoveRun(list, removed) != lc::kNoErr)
        return 0;
    // The survivor is at `index` in both cases: when the first run is removed, the second moves
    // down into its place.
    if (SetLength(list, index, lengthA + lengthB) != lc::kNoErr)
        return 0;
    return 1;
}

// Joins neighbours from `from` to `to`, taking in equal runs as well as empty ones. After a join
// `i` stays, so the grown run is tried against its new neighbour. With A3, A4, B5 and the bounds 0
// and 2, the first step gives A7, B5 and lowers `to` to 1; A7 and B5 do not join, and the loop
// ends.
lc::ErrCode RemoveEmptyRuns(HSTORELIST list, RunCache* cache, std::int32_t from, std::int32_t to)
{
    std::int32_t i = std::max(from, 0);
    while (i < to) {
        if (MergeRunWithNext(list, i) == 1) {
            // A join at the cached index leaves that run's start unchanged; a join before it
            // shifts the index.
            if (cache && i < cache->index)
                ResetCache(cache);
            --to;
        } else {
            ++i;
        }
        // A refused join and a failed one both return 0, so the list's status decides whether to
        // go on.
        if (lc::ErrCode err = FSIterStatus(list); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// The span is widened by one run on either side, because an edit can make its outer runs equal to
// their neighbours. A null list is a kind of run the story does not have and counts as done.
lc::ErrCode MergeListRunsAround(HSTORELIST list, RunCache* cache, std::int32_t position,
                                std::int32_t length)
{
    if (!list)
        return lc::kNoErr;
    RunSpan span;
    if (lc::ErrCode err = FindRunSpan(list, cache, position, length, &span); err != lc::kNoErr)
        return err;
    const std::int32_t first = std::max(span.first - 1, 0);
    const std::int32_t last = std::min(span.last + 1, CountOf(list) - 1);
    if (last > first)
        return RemoveEmptyRuns(list, cache, first, last);
    return lc::kNoErr;
}

// Stops at the first list that fails; the lists before it in the order keep their joins.
lc::ErrCode MergeRunsAroundRange(StoryStorage* storage, std::int32_t position,
                                 std::int32_t length)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    constexpr int kOrder[] = {kSlotTypeSpecs, kSlotParaSpecs,     kSlotTabSpecs,
                              kSlotRangeAttrs, kSlotInlineObjects, kSlotLinkMarkers};
    for (int slot : kOrder) {
        if (lc::ErrCode err = MergeListRunsAround(storage->lists[slot], CacheOfSlot(storage, slot),
                                                  position, length);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

namespace {

// Makes a run of `count` characters with `spec` at the insertion point: run `index` at
// `offset`, or past the last run (index = count of runs).
lc::ErrCode MakeRunAt(HSTORELIST list, RunCache* cache, std::int32_t index, std::int32_t offset,
                      const Byte* spec, std::uint32_t count)
{
    std::vector<Byte> record(spec, spec + FSGetListElementSize(list));
    lc::StoreLE16(record.data(), static_cast<std::uint16_t>(count));
    // The steps below insert elements and would leave a cached index pointing at another run.
    ResetCache(cache);
    if (index >= CountOf(list))
        return InsertRun(list, -2, record.data());
    const Byte* run = RunAt(list, index);
    if (!run)
        return StatusOr(list, kErrStoreNoElement);
    const std::int32_t length = LengthOf(run);
    lc::IgnoreCode(FSReleaseElement(list), "length read");
    std::int32_t target = index;
    // An empty run is overwritten in place. Otherwise the splits make an empty slot: a run of 12
    // at offset 5 first becomes 5 and 7, then 5, 0 and 7, and the middle one takes the new record.
    // At offset 0 one split is enough, as the empty front part is the slot.
    if (length > 0) {
        if (lc::ErrCode err = SplitRun(list, index, offset); err != lc::kNoErr)
            return err;
        if (offset != 0) {
            if (lc::ErrCode err = SplitRun(list, index + 1, 0); err != lc::kNoErr)
                return err;
            target = index + 1;
        }
    }
    Byte* empty = RunAt(list, target);
    if (!empty)
        return StatusOr(list, kErrStoreNoElement);
    std::memcpy(empty, record.data(), CopyableSize(list));
    lc::ErrCode err = MarkRun(list);
    lc::IgnoreCode(FSReleaseElement(list), "written");
    return err;
}

// A frozen type run never grows here, whatever the spec. The sum must also fit in one run.
bool MayExtend(HSTORELIST list, const Byte* run, const Byte* spec, std::uint32_t count)
{
    const std::size_t size = FSGetListElementSize(list);
    if (FSGetListType(list) == kTypeSpecRunType && size > kTypeRunFlagsAt &&
        (run[kTypeRunFlagsAt] & kTypeRunFrozen))
        return false;
    return SameSpecBody(run, spec, size) == 1 && LengthOf(run) + count <= kMaxRunLength;
}

}  // namespace

// Accounts for `count` inserted characters, preferring to lengthen a run over making a new one.
// The run before the position is tried first, then, at its end, the one after it. With A10 and B5,
// three characters of B at 10 give A10 and B8, while three of C make a run between them. A null
// `spec` continues the body of the run before.
lc::ErrCode ExtendRunForInsert(HSTORELIST list, RunCache* cache, std::int32_t position,
                               const std::uint8_t* spec, std::uint32_t count)
{
    if (count == 0)
        return lc::kNoErr;
    if (count > kMaxRunLength)
        return lc::Fail(kErrStoreBadArgument);
    std::int32_t k = 0;
    std::int32_t o = 0;
    Byte* run = nullptr;
    if (lc::ErrCode err = FindRunBefore(list, cache, position, &k, &o, &run); err != lc::kNoErr)
        return err;
    const std::size_t size = FSGetListElementSize(list);
    std::vector<Byte> body(size);
    std::memcpy(body.data(), spec ? spec : run, size);
    // The carried flag passes from the run at the insertion point to the new text before the
    // bodies are compared, so that flag alone does not prevent a match when the spec lacks it.
    if (FSGetListType(list) == kTypeSpecRunType && size > kTypeRunFlagsAt &&
        (run[kTypeRunFlagsAt] & kTypeRunCarried))
        body[kTypeRunFlagsAt] |= kTypeRunCarried;
    const std::int32_t length = LengthOf(run);

    std::int32_t target = -1;
    if (MayExtend(list, run, body.data(), count)) {
        target = k;
    } else if (o == length && length > 0 && k + 1 < CountOf(list)) {
        const Byte* next = RunAt(list, k + 1);
        if (!next)
            return StatusOr(list, kErrStoreNoElement);
        if (MayExtend(list, next, body.data(), count))
            target = k + 1;
        else {
            // Neither neighbour can grow, so the new run goes in front of the next one, and a
            // split at offset 0 leaves both whole.
            k += 1;   // the point is the next run's start
            o = 0;
        }
    } else if (o == length && length > 0) {
        k = CountOf(list);   // past the last run: appended
        o = 0;
    }
    lc::IgnoreCode(FSReleaseElement(list), "read");
    if (target >= 0) {
        const Byte* grown = RunAt(list, target);
        if (!grown)
            return StatusOr(list, kErrStoreNoElement);
        return SetLength(list, target, LengthOf(grown) + count);
    }
    return MakeRunAt(list, cache, k, o, body.data(), count);
}

// Text inserted strictly inside a run with a feature clears that run's whole body, on both sides
// of the point. At the run's edge the feature survives and the new text gets its own run. A null
// `record` means a body of zeros, and a story without this list needs nothing.
lc::ErrCode InsertRangeAttrRun(StoryStorage* storage, std::int32_t position,
                               const std::uint8_t* record, std::uint32_t count)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = storage->lists[kSlotRangeAttrs];
    RunCache* cache = CacheOfSlot(storage, kSlotRangeAttrs);
    if (count == 0 || !list)
        return lc::kNoErr;
    if (count > kMaxRunLength)
        return lc::Fail(kErrStoreBadArgument);
    if (FSGetListElementSize(list) != kRangeAttrRunSize)
        return lc::Fail(kErrStoreDamaged);
    Byte zero[kRangeAttrRunSize] = {};
    const Byte* body = record ? record : zero;
    const bool newHasFeature = lc::LoadLE16(body + kRangeFeatureAt) != 0;

    std::int32_t k = 0;
    std::int32_t o = 0;
    Byte* run = nullptr;
    if (lc::ErrCode err = FindRunBefore(list, cache, position, &k, &o, &run); err != lc::kNoErr)
        return err;
    const std::int32_t length = LengthOf(run);
    const bool fits = length + count <= kMaxRunLength;
    bool extend = false;
    if (lc::LoadLE16(run + kRangeFeatureAt) != 0) {
        if (o > 0 && o < length) {
            // The insertion breaks the feature.
            std::memset(run + 2, 0, kRangeAttrRunSize - 2);
            if (lc::ErrCode err = MarkRun(list); err != lc::kNoErr) {
                lc::IgnoreCode(FSReleaseElement(list), "failed");
                return err;
            }
            extend = !newHasFeature && fits;
        }
    } else {
        extend = !newHasFeature && fits;
    }
    lc::IgnoreCode(FSReleaseElement(list), "read");
    if (extend) {
        if (lc::ErrCode err = SetLength(list, k, static_cast<std::uint32_t>(length) + count);
            err != lc::kNoErr)
            return err;
        // Clearing or growing the run may have made it equal to a neighbour, so the pairs on both
        // sides are tried.
        const std::int32_t from = std::max(k - 1, 0);
        const std::int32_t to = std::min(k + 1, CountOf(list) - 1);
        return RemoveEmptyRuns(list, cache, from, to);
    }
    // At position 0 the index stays, so an empty first run gets overwritten and a filled one gets
    // the new run in front of it.
    if (position != 0 && o == length) {
        k += 1;   // after the run
        o = 0;
    }
    return MakeRunAt(list, cache, k, o, body, count);
}

// Adds characters that carry no marker of their own. In a marker list the run holding the
// character at the position grows, which keeps its object on its last character; other lists grow
// the run before the position.
lc::ErrCode ExtendMarkerRun(HSTORELIST list, RunCache* cache, std::int32_t position,
                            std::uint32_t count)
{
    if (count == 0)
        return lc::kNoErr;
    if (count > kMaxRunLength)
        return lc::Fail(kErrStoreBadArgument);
    std::int32_t k = 0;
    std::int32_t o = 0;
    Byte* run = nullptr;
    const bool marker = IsMarkerRunType(FSGetListType(list));
    lc::ErrCode err = marker ? FindRunAt(list, cache, position, &k, &o, &run)
                             : FindRunBefore(list, cache, position, &k, &o, &run);
    if (err != lc::kNoErr)
        return err;
    std::int32_t length = LengthOf(run);
    // FindRunAt reaches a run's end only at the end of the text. Growing a last run that has an
    // object would move the object onto the new text, so an empty run is added behind it.
    const bool anchoredAtEnd = marker && o == length && length != 0 && IsPresent(list, run);
    lc::IgnoreCode(FSReleaseElement(list), "read");
    if (anchoredAtEnd) {
        std::vector<Byte> fresh(FSGetListElementSize(list), 0);
        if (err = InsertRun(list, k + 1, fresh.data()); err != lc::kNoErr)
            return err;
        ResetCache(cache);
        k += 1;
        length = 0;
    }
    if (static_cast<std::uint32_t>(length) + count > kMaxRunLength) {
        // Splits so that the two parts come out about even: 60000 characters plus 10000 split at
        // 30000 + 5000 = 35000, and the back part becomes 25000 + 10000 = 35000. The upper bound
        // keeps the split inside the run when `count` is larger than the run.
        const std::int32_t at = std::min<std::int32_t>(length, length / 2 + static_cast<std::int32_t>(count / 2));
        if (err = SplitRun(list, k, at); err != lc::kNoErr)
            return err;
        ResetCache(cache);
        k += 1;
        length -= at;
    }
    return SetLength(list, k, static_cast<std::uint32_t>(length) + count);
}

// Puts an object at `position` as `count` characters and makes the list if the story has none. The
// text before the position in its run joins the new run, since the object sits at the run's end: a
// run of 20 at offset 8 with count 1 becomes 9 with the object and 12 with whatever marker the run
// had.
lc::ErrCode InsertMarkerRun(StoryStorage* storage, RunCache* cache, std::int32_t position,
                            const std::uint8_t* record, std::uint8_t recordType,
                            std::uint32_t count)
{
    if (!storage || !record || !IsMarkerRunType(recordType))
        return lc::Fail(lc::kErrRefused);
    if (count == 0 || count > kMaxRunLength)
        return lc::Fail(kErrStoreBadArgument);
    const int slot = recordType == kInlineObjectRunType ? kSlotInlineObjects : kSlotLinkMarkers;
    HSTORELIST list = storage->lists[slot];
    if (!list) {
        std::int16_t id = -1;
        if (lc::ErrCode err = FSNewList(storage->context.store, recordType, &id); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = FSOpenList(storage->context.store, id, 1, &list); err != lc::kNoErr) {
            lc::IgnoreCode(FSDeleteList(storage->context.store, id), "the open failed");
            return err;
        }
        const std::uint32_t chars = StoryCharCount(storage);
        // The story's count is taken to include the new characters already. With 100 characters
        // and a count of 1 the list is filled with 99, and the marker's run below brings the sum
        // to 100. The comparison keeps the unsigned difference from wrapping.
        if (lc::ErrCode err = FillNewRunList(list, chars >= count ? chars - count : 0);
            err != lc::kNoErr) {
            lc::IgnoreCode(FSCloseList(list), "failed");
            lc::IgnoreCode(FSDeleteList(storage->context.store, id), "failed");
            return err;
        }
        // The story gets the list only once it is filled; until then a failure closes and deletes
        // it.
        storage->lists[slot] = list;
        ResetCache(cache);
    }
    const std::size_t size = FSGetListElementSize(list);
    const std::size_t copy =
        recordType == kInlineObjectRunType ? std::min(size, kInlineObjectRunSize) : CopyableSize(list);

    std::int32_t k = 0;
    std::int32_t o = 0;
    Byte* run = nullptr;
    if (lc::ErrCode err = FindRunAt(list, cache, position, &k, &o, &run); err != lc::kNoErr)
        return err;
    std::int32_t length = LengthOf(run);
    lc::IgnoreCode(FSReleaseElement(list), "read");
    ResetCache(cache);
    if (length > 0) {
        if (o < length) {
            if (lc::ErrCode err = SplitRun(list, k, o); err != lc::kNoErr)
                return err;
            length = o;
        } else {
            // The position is at the end of the last run, whose own object must keep its last
            // character, so the new one gets a fresh run behind it.
            std::vector<Byte> fresh(size, 0);
            if (lc::ErrCode err = InsertRun(list, k + 1, fresh.data()); err != lc::kNoErr)
                return err;
            k += 1;
            length = 0;
        }
    }
    Byte* target = RunAt(list, k);
    if (!target)
        return StatusOr(list, kErrStoreNoElement);
    std::memcpy(target, record, copy);
    lc::StoreLE16(target, static_cast<std::uint16_t>(std::min<std::uint32_t>(length + count, kMaxRunLength)));
    // Set by hand because neither the split front part nor a fresh run has the flag, and the
    // caller's record need not have it.
    target[kMarkerPresentAt] = 1;
    if (recordType == kInlineObjectRunType && size >= kInlineObjectRunSize) {
        const std::int32_t key = FSNewObjectKey(storage->context.store, kSegmentRecordType);
        if (key == 0) {
            lc::IgnoreCode(FSReleaseElement(list), "failed");
            return StatusOr(storage->context.store, kErrStoreTooLarge);
        }
        lc::StoreLE32(target + kInlineObjectKeyAt, static_cast<std::uint32_t>(key));
    }
    // FIXME: the exchange code's registration of a new inline object and plug-in event 87
    // have no entries in the exchange and plug-in tables yet.
    lc::ErrCode err = MarkRun(list);
    lc::IgnoreCode(FSReleaseElement(list), "written");
    if (err != lc::kNoErr)
        return err;
    // A run without a marker in front is taken into the new one, the object still being last. The
    // result says only whether they joined, so the status returned below reports a failure.
    if (k > 0)
        MergeRunWithNext(list, k - 1);
    return FSIterStatus(list);
}

// Takes `count` characters from `position` out of one list and releases objects whose anchoring
// character goes. Inside one run the length just drops; across runs the ends are split off, the
// runs between are emptied, and the empties are then joined away.
lc::ErrCode ShrinkListRuns(StoryStorage* storage, HSTORELIST list, RunCache* cache,
                           std::int32_t position, std::uint32_t count)
{
    if (!list || count == 0)
        return lc::kNoErr;
    const auto n = static_cast<std::int32_t>(count);
    RunSpan span;
    if (lc::ErrCode err = FindRunSpan(list, cache, position, n, &span); err != lc::kNoErr)
        return err;
    // FindRunSpan may have left the cache on the last run of the range, whose start moves when
    // text before it goes.
    if (cache && position < cache->start)
        ResetCache(cache);
    bool tidy = false;
    if (span.first == span.last) {
        Byte* run = RunAt(list, span.first);
        if (!run)
            return StatusOr(list, kErrStoreNoElement);
        const std::int32_t length = LengthOf(run);
        if (span.startOffset + n > length) {
            lc::IgnoreCode(FSReleaseElement(list), "read");
            return lc::Fail(kErrStoreDamaged);   // fewer characters than the range
        }
        // Only a deletion reaching the run's end takes the object's character. In a run of 10,
        // removing 3 at offset 7 releases the object, while removing 3 at offset 2 leaves it on
        // the last character of the 7 that remain.
        const bool release = IsPresent(list, run) && span.startOffset + n >= length;
        lc::IgnoreCode(FSReleaseElement(list), "read");
        if (release) {
            if (lc::ErrCode err = ReleaseAnchored(storage, list, span.first); err != lc::kNoErr)
                return err;
            tidy = true;
        }
        if (lc::ErrCode err = SetLength(list, span.first, static_cast<std::uint32_t>(length - n));
            err != lc::kNoErr)
            return err;
        tidy = tidy || length == n;
    } else {
        // With lengths 10, 5 and 8, removing 12 from 6 splits at 18 and at 6, giving 6, 4, 5, 3
        // and 5. Splitting changes no position, so both cuts can be made by position. Runs 1 to 3
        // are then emptied, and the tidying leaves 6 and 5, or 11 if their bodies allow a join.
        if (lc::ErrCode err = SplitRunAtPos(list, cache, position + n); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = SplitRunAtPos(list, cache, position); err != lc::kNoErr)
            return err;
        ResetCache(cache);
        if (lc::ErrCode err = FindRunSpan(list, cache, position, n, &span); err != lc::kNoErr)
            return err;
        // After the splits the span's runs lie wholly inside the range, but for empty runs
        // met on its edges, which lose nothing.
        for (std::int32_t i = span.first; i <= span.last; ++i) {
            Byte* run = RunAt(list, i);
            if (!run)
                return StatusOr(list, kErrStoreNoElement);
            const bool release = IsPresent(list, run);
            lc::IgnoreCode(FSReleaseElement(list), "read");
            // The object has to go before the length is set to 0, because SetLength clears the
            // flag by which it is found.
            if (release) {
                if (lc::ErrCode err = ReleaseAnchored(storage, list, i); err != lc::kNoErr)
                    return err;
            }
            if (lc::ErrCode err = SetLength(list, i, 0); err != lc::kNoErr)
                return err;
        }
        ResetCache(cache);
        tidy = true;
    }
    if (tidy) {
        const std::int32_t first = std::max(span.first - 1, 0);
        const std::int32_t last = std::min(span.last + 1, CountOf(list) - 1);
        return RemoveEmptyRuns(list, cache, first, last);
    }
    return lc::kNoErr;
}

// Appends runs with zeroed bodies that together cover `total` characters, each at most
// kMaxRunLength long. The body of the loop runs once even for a total of 0, since the finders
// reject a list without elements.
lc::ErrCode FillNewRunList(HSTORELIST list, std::uint32_t total)
{
    if (!FSGetListFields(list))
        return lc::Fail(lc::kErrBadHandle);
    std::vector<Byte> run(FSGetListElementSize(list), 0);
    if (run.size() < 2)
        return lc::Fail(kErrStoreDamaged);
    do {
        const std::uint32_t length = std::min(total, kMaxRunLength);
        lc::StoreLE16(run.data(), static_cast<std::uint16_t>(length));
        if (lc::ErrCode err = InsertRun(list, -2, run.data()); err != lc::kNoErr)
            return err;
        total -= length;
    } while (total > 0);
    return lc::kNoErr;
}

// Adds up the lengths of the whole list, which should match the characters it covers. The total is
// set to 0 first and written again only at the end, so a failure never leaves a partial sum.
lc::ErrCode SumRunLengths(HSTORELIST list, std::uint32_t* total)
{
    if (total)
        *total = 0;
    if (lc::ErrCode err = CheckList(list); err != lc::kNoErr)
        return err;
    std::uint32_t sum = 0;
    const std::int32_t count = CountOf(list);
    const std::size_t size = FSGetListElementSize(list);
    // Block by block: the elements of one block lie one after another.
    std::int32_t index = 0;
    while (index < count) {
        std::uint8_t* block = nullptr;
        std::uint8_t* end = nullptr;
        if (lc::ErrCode err = FSReadElement(list, index, &block, &end); err != lc::kNoErr)
            return err;
        // A block must hold at least one whole element from here on; otherwise the loop below
        // would not advance `index` and the outer loop would not end.
        if (!block || block + size > end) {
            lc::IgnoreCode(FSReleaseElement(list), "failed");
            return lc::Fail(kErrStoreDamaged);
        }
        for (const Byte* at = block; at + size <= end && index < count; at += size, ++index)
            sum += LengthOf(at);
    }
    lc::IgnoreCode(FSReleaseElement(list), "read");
    if (total)
        *total = sum;
    return lc::kNoErr;
}
