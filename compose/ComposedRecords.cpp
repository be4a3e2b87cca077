// The block list and the line list of a composed story: reading and writing their records,
// space records, passing count changes on along the block list, and finding a block's object.
#include "compose/ComposedRecords.h"

#include "compose/ComposeState.h"

#include <algorithm>
#include <cstring>

namespace {

// Overwrites element `index` of `list` with `size` bytes and marks its block changed.
lc::ErrCode WriteElement(HSTORELIST list, std::int32_t index, const void* data,
                         std::size_t size)
{
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSReadElement(list, index, &element, nullptr); err != lc::kNoErr)
        return err;
    // A read can succeed and still hand back no element pointer; that counts as a damaged store,
    // since the copy below would write through null.
    if (!element)
        return lc::Fail(kErrStoreDamaged);
    std::memcpy(element, data, size);
    // Marking goes by the list's current block, so it runs right after the read and before the
    // element is released. Its code is what the caller gets; the code of the release is dropped.
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    lc::IgnoreCode(FSReleaseElement(list), "written");
    return err;
}

// Refuses a zero list handle before the count is asked for, so the read and write methods can pass
// on a list handle they have not tested.
bool ValidIndex(HSTORELIST list, std::int32_t index)
{
    return list != 0 && index >= 0 &&
           static_cast<std::uint32_t>(index) < FSGetListElementCount(list);
}

}  // namespace

std::int32_t BlockRecordCount(const StoryStorage* storage)
{
    if (!storage || storage->lists[kSlotBlocks] == 0)
        return 0;
    return static_cast<std::int32_t>(FSGetListElementCount(storage->lists[kSlotBlocks]));
}

std::int32_t LineRecordCount(const StoryStorage* storage)
{
    if (!storage || storage->lists[kSlotLineRuns] == 0)
        return 0;
    return static_cast<std::int32_t>(FSGetListElementCount(storage->lists[kSlotLineRuns]));
}

lc::ErrCode ReadBlockRecord(StoryStorage* storage, std::int32_t index, StoryBlockRecord* out)
{
    if (!storage || !out)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = storage->lists[kSlotBlocks];
    if (!ValidIndex(list, index))
        return lc::Fail(kErrCursorBadBlock);
    return FSReadBytes(list, index, 1, out);
}

lc::ErrCode WriteBlockRecord(StoryStorage* storage, std::int32_t index,
                             const StoryBlockRecord& record)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = storage->lists[kSlotBlocks];
    if (!ValidIndex(list, index))
        return lc::Fail(kErrCursorBadBlock);
    // The key is the record's store id: it never changes through a write.
    StoryBlockRecord copy = record;
    copy.key = FSIdAtIndex(list, index);
    return WriteElement(list, index, &copy, sizeof copy);
}

// A read can change the list: the sweep takes records out and the later ones move down. Higher
// line indexes and a count taken from LineRecordCount before the call may be stale after it.
lc::ErrCode ReadLineRecord(StoryStorage* storage, std::int32_t index, LineRecord* out)
{
    if (!storage || !out)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = storage->lists[kSlotLineRuns];
    if (!ValidIndex(list, index))
        return lc::Fail(kErrStoreNoElement);
    if (lc::ErrCode err = FSReadBytes(list, index, 1, out); err != lc::kNoErr)
        return err;
    if ((out->flagsB & kLineBObsolete) == 0)
        return lc::kNoErr;
    // Sweep the obsolete records from here on: those without characters go, those with
    // characters lose the flag.
    std::int32_t at = index;
    // With obsolete records of 0, 12 and 0 characters at 5, 6 and 7 and a normal one at 8, a read
    // of 5 removes the first, clears the flag of the second (now at 5), removes the third (now at
    // 6) and stops at the normal record, which has moved to 6.
    while (ValidIndex(list, at)) {
        LineRecord r{};
        if (lc::ErrCode err = FSReadBytes(list, at, 1, &r); err != lc::kNoErr)
            return err;
        if ((r.flagsB & kLineBObsolete) == 0)
            break;
        if (r.charCount == 0) {
            if (lc::ErrCode err = RemoveLineRecords(storage, at, 1); err != lc::kNoErr)
                return err;
            // The index stays, because the removal has moved the next record down to it.
            continue;
        }
        r.flagsB = static_cast<std::uint16_t>(r.flagsB & ~kLineBObsolete);
        if (lc::ErrCode err = WriteElement(list, at, &r, sizeof r); err != lc::kNoErr)
            return err;
        ++at;
    }
    // When the sweep took out everything from index to the end of the list, there is no record
    // left to return.
    if (!ValidIndex(list, index))
        return lc::Fail(kErrStoreNoElement);
    return FSReadBytes(list, index, 1, out);
}

lc::ErrCode WriteLineRecord(StoryStorage* storage, std::int32_t index, const LineRecord& record)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = storage->lists[kSlotLineRuns];
    if (!ValidIndex(list, index))
        return lc::Fail(kErrStoreNoElement);
    return WriteElement(list, index, &record, sizeof record);
}

// The lineCount of the block that owns the new line is not changed here. The caller has to keep it
// in step, or the first lines of the later blocks, which are sums of these counts, come out wrong.
lc::ErrCode InsertLineRecord(StoryStorage* storage, std::int32_t index, const LineRecord& record)
{
    if (!storage || storage->lists[kSlotLineRuns] == 0)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = storage->lists[kSlotLineRuns];
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    if (index < -1 || index > count)
        return lc::Fail(kErrStoreBadArgument);
    // Both ways of saying "at the end" become the -2 passed to the store: in a list of 10, -1 and
    // 10 give -2, while 3 stays 3.
    const std::int32_t at = (index == -1 || index == count) ? -2 : index;
    if (lc::ErrCode err = FSInsertBytes(list, at, 1, 0, &record); err != lc::kNoErr)
        return err;
    ++ComposeInsertedLines();
    return lc::kNoErr;
}

lc::ErrCode RemoveLineRecords(StoryStorage* storage, std::int32_t index, std::int32_t count)
{
    if (!storage || storage->lists[kSlotLineRuns] == 0)
        return lc::Fail(lc::kErrRefused);
    if (count <= 0)
        return lc::kNoErr;
    const HSTORELIST list = storage->lists[kSlotLineRuns];
    // Both ends are checked before anything is removed: in a list of 10, index 8 with count 3
    // would end at 10 and is refused whole.
    if (!ValidIndex(list, index) || !ValidIndex(list, index + count - 1))
        return lc::Fail(kErrStoreBadArgument);
    if (lc::ErrCode err = FSChangeElements(list, 1, index, static_cast<std::uint32_t>(count), 0, 0);
        err != lc::kNoErr)
        return err;
    // Records swept by ReadLineRecord come through here too, so the counter can go down as the
    // result of a mere read.
    ComposeInsertedLines() -= count;
    return lc::kNoErr;
}

bool MakeSpaceRecord(std::int16_t height, std::uint16_t endKind, std::uint16_t alignment,
                     std::int16_t x, std::int16_t intervalWidth, std::uint16_t kind,
                     LineRecord* out)
{
    if (height == 0 || !out)
        return false;
    *out = LineRecord{};
    // Alignment 3 with end kind 2 gives 0x0043, as 2 shifted by 5 is 0x40. The masks keep an
    // oversized value from spilling into the neighbouring fields.
    out->flagsA = static_cast<std::uint16_t>((alignment & kLineAAlignMask) |
                                             ((endKind << kLineAEndShift) & kLineAEndMask));
    out->flagsB = static_cast<std::uint16_t>((kind << kLineBKindShift) & kLineBKindMask);
    out->height = height;
    out->x = x;
    out->intervalWidth = intervalWidth;
    return true;
}

lc::ErrCode ShiftBlockCounts(StoryStorage* storage, std::int32_t firstBlock,
                             std::int32_t difference, bool lines)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    if (difference == 0)
        return lc::kNoErr;
    const std::int32_t blocks = BlockRecordCount(storage);
    // A positive difference: the block before took more, the following ones give it back.
    std::int32_t left = difference;
    // Passing 30 characters on to blocks holding 10 and 50 takes the first to 0 (left is then 20)
    // and the second to 30 (left is 0), which ends the loop. A difference of -5 raises a block of
    // 50 to 55.
    for (std::int32_t b = std::max(firstBlock, 0); b < blocks && left != 0; ++b) {
        StoryBlockRecord record{};
        if (lc::ErrCode err = ReadBlockRecord(storage, b, &record); err != lc::kNoErr)
            return err;
        const std::int32_t have = lines ? record.lineCount : record.charCount;
        // The counts are 16-bit fields, so the clamp also keeps the casts below from wrapping.
        const std::int32_t now = std::clamp(have - left, 0, 0xFFFF);
        left -= have - now;
        // A block with nothing to give or take that is already flagged stays as it is: its
        // record need not be written again (composing from scratch passes the whole story's
        // difference over every empty block after the current one).
        if (now == have && (record.flags & kBlockRecompose) != 0)
            continue;
        if (lines)
            record.lineCount = static_cast<std::uint16_t>(now);
        else
            record.charCount = static_cast<std::uint16_t>(now);
        record.flags |= kBlockRecompose;
        if (lc::ErrCode err = WriteBlockRecord(storage, b, record); err != lc::kNoErr)
            return err;
        storage->flags = static_cast<std::int16_t>(storage->flags | kStoryNeedsCompose);
    }
    return lc::kNoErr;
}
