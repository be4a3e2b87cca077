// The stories of a 6.0 store and the lists of each story: text, formatting runs, text-block
// links, inline graphics.
#include "convert/Convert60.h"
#include "convert/ConvRecords.h"

#include "store/services/ShellServices.h"

#include "text/TextSpecs.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Bit 5 of the flag word at byte 24 of the new story record, cleared when the link list or the
// type 9 list is empty.
constexpr std::uint16_t kStoryHasLinks = 0x0020;
constexpr std::size_t kStoryListSlots = 10;   // words 0-18 of the story record

using convrec::Id;
using convrec::SetId;

// Both 0 and -1 in an id word mean that no list is named.
bool Names(std::int16_t id)
{
    return id != 0 && id != -1;
}

}  // namespace

// Creates the target list and walks the source list into it. walk is a copy, so setting newId
// leaves the caller's walk alone. If the walk fails, the partly filled list is deleted and *newId
// becomes -1, so the caller cannot store the id of a deleted list.
lc::ErrCode conv60::ConvertIntoNewList(ConvContext* ctx, ListWalk walk, std::uint8_t newType,
                                       std::int16_t* newId)
{
    lc::ErrCode err = conv60::NewTargetList(ctx, newType, newId);
    if (err != lc::kNoErr)
        return err;
    walk.newId = *newId;
    err = conv60::WalkList(ctx, walk);
    if (err != lc::kNoErr) {
        lc::IgnoreCode(FSDeleteList(ctx->target, *newId), "the list's failure is the answer");
        *newId = -1;
    }
    return err;
}

namespace conv60 {

// arg must point to a uint16 with the number of bytes to copy; ConvertRunList passes the old
// record size. The new record has to be at least that long.
lc::ErrCode CopyRecord(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void* arg)
{
    std::memcpy(rec, old, *static_cast<const std::uint16_t*>(arg));
    return lc::kNoErr;
}

lc::ErrCode WidenTypeRun(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    // The bytes behind kPlainTypeSpecSize are not written here and keep what the walk handed over
    // in rec.
    std::memcpy(rec, old, kPlainTypeSpecSize);
    return lc::kNoErr;
}

lc::ErrCode WidenParaRun(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    lc::ParaSpec para{};
    lc::InitDefaultParaSpec(para, 0, lc::MeasureSystem::Inch);
    // Defaults go in first and the old bytes over them, so the fields a plain record lacks keep
    // their defaults. In the other order the defaults would wipe out the old formatting.
    std::memcpy(rec, &para, kParaSpecSize);
    std::memcpy(rec, old, kPlainParaSpecSize);
    return lc::kNoErr;
}

lc::ErrCode Type9Record(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 16);
    // Bit 1 of byte 4 is forced on; the other bits carry over.
    rec[4] |= 0x02;
    return lc::kNoErr;
}

lc::ErrCode Type33Record(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    // Byte 3 picks how much of the record is carried over. Kind 2, for example, keeps bytes 0 to
    // 11, and kind 1 leaves out byte 7 and stops at 15. The bytes left out stay as they came in
    // rec and do not take over what the old record held there.
    const std::uint8_t kind = old[3];
    switch (kind) {
    case 1:
        std::memcpy(rec, old, 6);
        rec[6] = old[6];
        std::memcpy(rec + 8, old + 8, 8);
        break;
    case 2:
    case 3:
    case 5:
    case 6:
        std::memcpy(rec, old, 12);
        break;
    case 4:
    case 7:
        std::memcpy(rec, old, 24);
        break;
    default:
        std::memcpy(rec, old, 28);
        break;
    }
    std::memcpy(rec, old, 4);
    // Copied for each kind, because the cases 1 to 7 stop at byte 23 or earlier.
    std::memcpy(rec + 24, old + 24, 4);
    return lc::kNoErr;
}

}  // namespace conv60

namespace {

using conv60::ConvertIntoNewList;
using conv60::CopyRecord;
using conv60::Type33Record;
using conv60::Type9Record;
using conv60::WidenParaRun;
using conv60::WidenTypeRun;
using conv60::RunList;

lc::ErrCode TextLinkRecord(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 16);
    SetId(rec + 16, -1);
    const std::uint16_t flags = lc::LoadLE16(old + 18);
    // Bits 0, 1, 3, 4 and 6 carry over, bits 2 and 5 are forced on and the rest are dropped:
    // 0x00FF gives 0x005B | 0x0024 = 0x007F.
    lc::StoreLE16(rec + 18, static_cast<std::uint16_t>((flags & 0x005B) | 0x0024));
    std::memcpy(rec + 20, old + 20, 4);
    return lc::kNoErr;
}

lc::ErrCode InlineGraphicRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec,
                                void*)
{
    std::memcpy(rec, old, 3);
    lc::ErrCode err = lc::kNoErr;
    const std::uint8_t kind = old[4];
    // A kind outside 2 to 13 leaves the object part of rec unwritten and is not an error. A
    // converted object gets a new key from the target store, not the source's.
    if (kind >= 2 && kind <= 13) {
        err = ConvertObject60(ctx, old + 4, rec + 4);
        lc::StoreLE32(rec + 258,
                      static_cast<std::uint32_t>(FSNewObjectKey(ctx->target, 25)));
    }
    // The tail moves up by 122 bytes: 140 goes to 262, 144 to 266 and 146 to 268. It is copied
    // even if the object failed, and that error is returned afterwards.
    std::memcpy(rec + 262, old + 140, 4);
    std::memcpy(rec + 266, old + 144, 2);
    std::memcpy(rec + 268, old + 146, 26);
    return err;
}

// Removes the characters from total to the end. total must be below length, or the unsigned
// difference wraps round to a huge count; ConvertRunList calls it in that case alone.
lc::ErrCode CutText(HSTORELIST text, std::uint32_t total, std::uint32_t length)
{
    return FSChangeElements(text, 1, static_cast<std::int32_t>(total), length - total, 0, 0);
}

}  // namespace

// Converts one run list, then makes its lengths agree with the text. The text must already be in
// the target, and it is opened for writing because it may be cut. An error can come after the list
// was made, so *newId may name a list even then, and the caller needs it for its cleanup.
lc::ErrCode conv60::ConvertRunList(ConvContext* ctx, std::int16_t textId, std::int16_t oldId,
                                   const RunList& runs, std::int16_t* newId)
{
    conv60::ListWalk walk;
    walk.oldId = oldId;
    walk.oldType = runs.oldType;
    walk.oldSize = runs.oldSize;
    walk.newSize = runs.newSize;
    walk.convert = runs.convert;
    std::uint16_t size = runs.oldSize;
    walk.arg = &size;
    lc::ErrCode err = ConvertIntoNewList(ctx, walk, runs.newType, newId);
    HSTORELIST text = 0;
    HSTORELIST list = 0;
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, textId, 1, &text);
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, *newId, 1, &list);
    if (err == lc::kNoErr) {
        const std::uint32_t length = FSGetListElementCount(text);
        const std::uint32_t count = FSGetListElementCount(list);
        std::uint32_t total = 0;
        for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
            std::uint8_t head[2] = {};
            const std::uint8_t* run = FSLockElement(list, static_cast<std::int32_t>(i), 0);
            if (!run) {
                err = FSIterStatus(list);
                break;
            }
            std::memcpy(head, run, 2);
            total += lc::LoadLE16(head);
        }
        lc::IgnoreCode(FSReleaseElement(list), "nothing stays locked");
        // With no run to stretch over the text, the list counts as missing. An empty text without
        // runs passes.
        if (err == lc::kNoErr && count == 0 && length > 0) {
            err = kErrStoryListMissing;
        } else if (err == lc::kNoErr && total > length) {
            err = SetRunListLength(list, length);
        } else if (err == lc::kNoErr && total < length) {
            // Asked once a pass; without services or without a yes the answer is 2 and the runs
            // are stretched. After a yes, a text of 100 with runs for 90 is cut to 90, and a
            // following list with runs for 100 is then brought down to 90 by the branch above.
            if (ctx->lengthAnswer == 0) {
                const ShellServices* shell = nullptr;
                const bool yes = GetServices(&shell) == lc::kNoErr &&
                                 shell->queryAlert(kQueryCutShortText, nullptr) == kAnswerYes;
                ctx->lengthAnswer = yes ? 1 : 2;
            }
            err = ctx->lengthAnswer == 1 ? CutText(text, total, length)
                                         : SetRunListLength(list, length);
        }
    }
    conv60::CloseQuietly(list, "the runs are written");
    conv60::CloseQuietly(text, "the text is written");
    return err;
}

// An all-zero run list for the text: runs of at most 65535 characters, at least one.
lc::ErrCode conv60::NewEmptyRunList60(ConvContext* ctx, std::int16_t textId, std::uint8_t type,
                                      std::int16_t* newId)
{
    lc::ErrCode err = conv60::NewTargetList(ctx, type, newId);
    HSTORELIST text = 0;
    HSTORELIST list = 0;
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, textId, 0, &text);
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, *newId, 1, &list);
    if (err == lc::kNoErr) {
        std::uint32_t rest = FSGetListElementCount(text);
        std::vector<std::uint8_t> run(FSGetListElementSize(list));
        // 70000 characters give runs of 65535 and 4465; an empty text goes through once with a
        // part of 0. Just the length word changes between rounds, so the other bytes stay zero.
        do {
            const std::uint32_t part = rest > 65535 ? 65535 : rest;
            lc::StoreLE16(run.data(), static_cast<std::uint16_t>(part));
            err = FSInsertBytes(list, -2, 1, 0, run.data());
            rest -= part;
        } while (rest > 0 && err == lc::kNoErr);
        FSSetListChanged(list);
    }
    conv60::CloseQuietly(list, "the runs are written");
    conv60::CloseQuietly(text, "the text was only read");
    return err;
}

namespace {

using conv60::NewEmptyRunList60;

// Fills in the list ids of one new story. The text is copied before the run lists, since
// ConvertRunList measures them against the target's text. The lists at 0 to 10, 16 and 18 are
// required: if one fails, those made so far are deleted and the story is dropped. A failure at 12
// or 14 costs that list alone. rec must arrive with its header filled in, as ConvertStoryList does
// before the call.
lc::ErrCode ConvertStoryLists60(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    const bool variant = IsVariantSource(ctx);
    // With -1 in the id words from the start, the cleanup below can tell the lists that were made
    // from those not reached.
    for (std::size_t slot = 0; slot < kStoryListSlots; ++slot)
        SetId(rec + 2 * slot, -1);
    std::uint32_t textCount = 0;
    std::uint32_t linkCount = 0;
    std::uint32_t type9Count = 0;
    lc::ErrCode err = conv60::SourceCount(ctx, Id(old + 4), &textCount);
    if (err == lc::kNoErr)
        err = conv60::SourceCount(ctx, Id(old + 0), &linkCount);
    if (err == lc::kNoErr)
        err = conv60::SourceCount(ctx, Id(old + 2), &type9Count);
    // The link list and the type 9 list are treated as a pair: with 3 links and no type 9 records,
    // the flag is cleared and both walks get a limit of 0.
    if (linkCount == 0 || type9Count == 0) {
        lc::StoreLE16(rec + 24, lc::LoadLE16(rec + 24) & ~kStoryHasLinks);
        linkCount = 0;
        type9Count = 0;
    }
    // These six must be named even when the text is empty. The ids at 16 and 18 are demanded of a
    // variant source alone, because a plain one gets new lists there.
    for (std::size_t at : {0, 2, 4, 6, 8, 10})
        if (err == lc::kNoErr && !Names(Id(old + at)))
            err = kErrConvListMismatch;
    if (variant && err == lc::kNoErr && (!Names(Id(old + 16)) || !Names(Id(old + 18))))
        err = kErrConvListMismatch;

    std::int16_t id = -1;
    if (err == lc::kNoErr) {
        conv60::ListWalk walk;
        walk.oldId = Id(old + 0);
        walk.oldType = 27;
        walk.oldSize = 24;
        walk.newSize = 24;
        walk.limit = linkCount;
        walk.convert = &TextLinkRecord;
        err = ConvertIntoNewList(ctx, walk, 27, &id);
        SetId(rec + 0, id);
    }
    if (err == lc::kNoErr) {
        conv60::ListWalk walk;
        walk.oldId = Id(old + 2);
        walk.oldType = 9;
        walk.oldSize = 16;
        walk.newSize = 16;
        walk.limit = type9Count;
        walk.convert = &Type9Record;
        err = ConvertIntoNewList(ctx, walk, 9, &id);
        SetId(rec + 2, id);
    }
    if (err == lc::kNoErr) {
        err = CopyConvList(ctx, Id(old + 4), &id, 13);
        SetId(rec + 4, id);
    }
    const std::int16_t textId = Id(rec + 4);
    // A row gives old type, old size, new type, new size and converter, and its position matches
    // kRunWords. Variant runs keep their sizes while types 49 and 51 become 50 and 52; plain type
    // 28 runs grow from 30 to 38 bytes and type 11 runs from 80 to 92.
    const RunList kVariantRuns[] = {
        {28, 38, 28, 38, &CopyRecord},
        {11, 92, 11, 92, &CopyRecord},
        {12, 164, 12, 164, &CopyRecord},
        {49, 64, 50, 64, &CopyRecord},
        {51, 34, 52, 34, &CopyRecord},
    };
    const RunList kPlainRuns[] = {
        {28, 30, 28, 38, &WidenTypeRun},
        {11, 80, 11, 92, &WidenParaRun},
        {12, 164, 12, 164, &CopyRecord},
    };
    const RunList* runs = variant ? kVariantRuns : kPlainRuns;
    const std::size_t runCount = variant ? std::size(kVariantRuns) : std::size(kPlainRuns);
    constexpr std::size_t kRunWords[] = {6, 8, 10, 16, 18};
    for (std::size_t i = 0; i < runCount && err == lc::kNoErr; ++i) {
        err = conv60::ConvertRunList(ctx, textId, Id(old + kRunWords[i]), runs[i], &id);
        // Stored before err is tested again: ConvertRunList can fail after making its list, and
        // the cleanup deletes only lists that rec names.
        SetId(rec + kRunWords[i], id);
    }
    if (!variant) {
        if (err == lc::kNoErr) {
            // A plain source brings three run lists, so zeroed runs take the places of types 50
            // and 52. They are made after the loop because ConvertRunList may have cut the text,
            // and they must cover its final length.
            err = NewEmptyRunList60(ctx, textId, 50, &id);
            SetId(rec + 16, id);
        }
        if (err == lc::kNoErr) {
            err = NewEmptyRunList60(ctx, textId, 52, &id);
            SetId(rec + 18, id);
        }
    }
    // A cancel keeps its own code, which ConvertStoryList needs to stop its loop. Another failure
    // is replaced by one of two codes, chosen by whether the source text had characters.
    if (err != lc::kNoErr && err != kErrUserCancelled) {
        for (std::size_t at : {0, 2, 4, 6, 8, 10, 16, 18}) {
            if (Id(rec + at) != -1)
                lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + at)),
                               "the story is dropped");
            SetId(rec + at, -1);
        }
        err = textCount == 0 ? kErrEmptyStoryListMissing : kErrStoryListMissing;
    }
    if (err == lc::kNoErr && Names(Id(old + 12))) {
        conv60::ListWalk walk;
        walk.oldId = Id(old + 12);
        walk.oldType = 18;
        walk.oldSize = kOldInlineGraphicSize;
        walk.newSize = kNewInlineGraphicSize;
        walk.convert = &InlineGraphicRecord;
        // own is kept apart from err: a failed list leaves -1 in its word and is passed to
        // ConvAbort, while the story is still added.
        const lc::ErrCode own = ConvertIntoNewList(ctx, walk, 18, &id);
        SetId(rec + 12, own == lc::kNoErr ? id : -1);
        lc::IgnoreCode(ConvAbort(ctx, own), "the story keeps its text");
    }
    if (err == lc::kNoErr && Names(Id(old + 14))) {
        conv60::ListWalk walk;
        walk.oldId = Id(old + 14);
        walk.oldType = 33;
        walk.oldSize = 28;
        walk.newSize = 28;
        walk.convert = &Type33Record;
        const lc::ErrCode own = ConvertIntoNewList(ctx, walk, 33, &id);
        SetId(rec + 14, own == lc::kNoErr ? id : -1);
        lc::IgnoreCode(ConvAbort(ctx, own), "the story keeps its text");
    }
    lc::IgnoreCode(ConvAbort(ctx, err), "the walk goes on with the next story");
    return err;
}

}  // namespace

// Gathers the counts of a story under the same pairing rule as ConvertStoryLists60. Counting stops
// at the first error, and the counts not reached stay 0. rec must already hold its header, because
// the flag is cleared there.
lc::ErrCode conv60::CountStoryLists(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec,
                                    StoryCounts* counts)
{
    *counts = StoryCounts{};
    lc::ErrCode err = SourceCount(ctx, Id(old + 4), &counts->text);
    if (err == lc::kNoErr)
        err = SourceCount(ctx, Id(old + 0), &counts->blocks);
    if (err == lc::kNoErr)
        err = SourceCount(ctx, Id(old + 2), &counts->lines);
    if (counts->blocks == 0 || counts->lines == 0) {
        lc::StoreLE16(rec + 24, static_cast<std::uint16_t>(lc::LoadLE16(rec + 24) & ~kStoryHasLinks));
        counts->blocks = 0;
        counts->lines = 0;
    }
    return err;
}

void conv60::ConvertStorySubList(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec,
                                 std::size_t at, std::uint8_t type, std::uint16_t size,
                                 std::uint32_t limit, RecordConverter convert, lc::ErrCode* err)
{
    // With an earlier error nothing is done, so a caller can chain several calls on one err and
    // test it once at the end.
    if (*err != lc::kNoErr)
        return;
    ListWalk walk;
    walk.oldId = Id(old + at);
    walk.oldType = type;
    walk.oldSize = size;
    walk.newSize = size;
    walk.limit = limit;
    walk.convert = convert;
    std::int16_t id = -1;
    *err = ConvertIntoNewList(ctx, walk, type, &id);
    SetId(rec + at, id);
}

// Converts the stories one by one in source order. A story whose converter fails is left out and
// the loop goes on; a cancel or a store error ends it. The StoryWalk supplies the record sizes,
// the header offsets and the converter, so the loop itself knows no layout.
lc::ErrCode conv60::ConvertStoryList(ConvContext* ctx, const StoryWalk& walk)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    HSTORELIST oldList = 0;
    HSTORELIST newList = 0;
    lc::ErrCode err = OpenConvList(ctx->source, walk.oldId, 0, &oldList, 26, walk.oldSize);
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, walk.newId, 1, &newList);
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(oldList) : 0;
    const ShellServices* shell = nullptr;
    // Tested from left to right, so shell is used only after GetServices has supplied it. Without
    // a level the stories are converted with no progress shown.
    const bool levelOpen = err == lc::kNoErr && GetServices(&shell) == lc::kNoErr &&
                           shell->beginProgress(0, 0, static_cast<std::int32_t>(count)) ==
                               lc::kNoErr;
    char totalText[16] = {};
    std::snprintf(totalText, sizeof totalText, "%lu", static_cast<unsigned long>(count));
    lc::ErrCode last = lc::kNoErr;
    std::vector<std::uint8_t> old(walk.oldSize);
    std::vector<std::uint8_t> rec(walk.newSize);
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        // Passing kNoErr asks for a cancel already on record. This catches one met in the lists at
        // 12 and 14, which ConvertStoryLists60 does not return.
        if (ConvAbort(ctx, lc::kNoErr) == kErrUserCancelled) {
            err = kErrUserCancelled;
            break;
        }
        if (levelOpen) {
            char number[16] = {};
            std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(i + 1));
            lc::IgnoreCode(shell->setProgressLine2(kConvertingStoryString, number, totalText),
                           "a cancel is found by the next poll");
            lc::IgnoreCode(shell->stepProgress(static_cast<std::int32_t>(i + 1)),
                           "a cancel is found by the next poll");
        }
        err = FSReadBytes(oldList, static_cast<std::int32_t>(i), 1, old.data());
        if (err != lc::kNoErr)
            break;
        // rec is reused, so the previous story's bytes have to go first. The header is copied
        // before the converter runs because the converter may clear a flag in it.
        std::fill(rec.begin(), rec.end(), 0);
        std::memcpy(rec.data() + walk.newHeaderAt, old.data() + walk.headerAt, 6);   // flags and the value after them
        std::memcpy(rec.data() + walk.newHeaderAt + 12, old.data() + walk.keyAt, 4);  // the story key
        last = walk.convert(ctx, old.data(), rec.data());
        if (last == kErrUserCancelled) {
            err = last;
            break;
        }
        // A dropped story leaves no gap, so later stories can have a lower index than in the
        // source, while their keys carry over unchanged.
        if (last == lc::kNoErr) {
            SetId(rec.data() + walk.newHeaderAt + 6, -1);
            err = FSInsertBytes(newList, -2, 1, 0, rec.data());
        }
    }
    if (newList)
        FSSetListChanged(newList);
    // endProgress is called whatever err is, so the level is closed; a cancel found here replaces
    // success alone.
    if (levelOpen && !shell->endProgress() && err == lc::kNoErr)
        err = kErrUserCancelled;
    conv60::CloseQuietly(newList, "the stories are written");
    conv60::CloseQuietly(oldList, "the source was only read");
    if (err == lc::kNoErr)
        err = last;
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

lc::ErrCode ConvertStories60(ConvContext* ctx)
{
    const bool variant = IsVariantSource(ctx);
    conv60::StoryWalk walk;
    walk.oldId = ctx->sourceListIds[2];
    walk.newId = ctx->targetListIds[2];
    walk.oldSize = variant ? kStorySizeVariant : kStorySizePlain;
    // The header starts 4 bytes later in a variant record, which puts the key at 36 there and at
    // 32 in a plain one. The id words 0 to 18 lie before it in both.
    walk.headerAt = variant ? 24 : 20;
    walk.keyAt = walk.headerAt + 12;
    walk.convert = &ConvertStoryLists60;
    return conv60::ConvertStoryList(ctx, walk);
}
