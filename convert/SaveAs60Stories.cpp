// The stories of a 6.0 file written by Save As: story records, their text and formatting
// lists, in-line graphics and marker runs.
#include "convert/SaveAs60.h"
#include "convert/ConvRecords.h"

#include "store/TextSpecSizes.h"
#include "store/services/ShellServices.h"

#include "platform/base/ByteOrder.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint16_t kCurrentStorySize = 40;
constexpr std::uint16_t kBlockSize = 24;
constexpr std::uint16_t kRunSize = 16;
constexpr std::uint16_t kMarkerSize = 28;
// A story record begins with two-byte list ids, slot n at byte 2 * n. The variant has two more
// slots, 8 and 9, and its later fields lie four bytes further on.
constexpr std::size_t kVariantSlots = 10;
constexpr std::size_t kPlainSlots = 8;

using convrec::Id;
using convrec::SetId;

// Both 0 and -1 stand for "no list" in a source record.
bool Named(std::int16_t id)
{
    return id != 0 && id != -1;
}

// Fills all 24 bytes of the target. The id at 16 is not carried over but reset to -1. Of the flags
// only the bits in 0x005B survive, and 0x0024 is forced on: 0xFFFF becomes 0x007F, and 0x0180
// becomes 0x0024.
lc::ErrCode BlockConverter(ConvContext*, const std::uint8_t* from, std::uint8_t* to, void*)
{
    std::memcpy(to, from, 16);
    SetId(to + 16, -1);
    const std::uint16_t flags = lc::LoadLE16(from + 18);
    lc::StoreLE16(to + 18, static_cast<std::uint16_t>((flags & 0x005B) | 0x0024));
    std::memcpy(to + 20, from + 20, 4);
    return lc::kNoErr;
}

lc::ErrCode RunConverter(ConvContext*, const std::uint8_t* from, std::uint8_t* to, void*)
{
    std::memcpy(to, from, kRunSize);
    to[4] = static_cast<std::uint8_t>(to[4] | 0x02);
    return lc::kNoErr;
}

// Byte 3 picks how much of the record is meaningful. Kind 1 is copied up to byte 15 but without
// byte 7, kinds 2, 3, 5 and 6 up to byte 11, kinds 4 and 7 in full. An unlisted kind is also
// copied whole, so nothing of it is lost.
lc::ErrCode MarkerConverter(ConvContext*, const std::uint8_t* from, std::uint8_t* to, void*)
{
    std::memcpy(to, from, 4);
    switch (from[3]) {
    case 1:
        std::memcpy(to + 4, from + 4, 3);
        std::memcpy(to + 8, from + 8, 8);
        break;
    case 2:
    case 3:
    case 5:
    case 6:
        std::memcpy(to + 4, from + 4, 8);
        break;
    case 4:
    case 7:
        std::memcpy(to + 4, from + 4, 24);
        break;
    default:
        std::memcpy(to, from, kMarkerSize);
        break;
    }
    return lc::kNoErr;
}

// The object is converted only for kinds 2 to 13 in byte 4; for another kind just the head and the
// tail are carried over.
lc::ErrCode InlineConverter(ConvContext* ctx, const std::uint8_t* from, std::uint8_t* to, void*)
{
    std::memcpy(to, from, 3);
    lc::ErrCode err = lc::kNoErr;
    if (from[4] >= 2 && from[4] <= 13) {
        err = SaveAsObject60(ctx, from + 4, to + 4);
        // The key is drawn from the target store, since the object now lives there.
        lc::StoreLE32(to + 136, static_cast<std::uint32_t>(FSNewObjectKey(ctx->target, 25)));
    }
    // The tail moves down by 122 bytes as one piece: source bytes 262 to 293 land at 140 to 171.
    std::memcpy(to + 140, from + 262, 4);
    std::memcpy(to + 144, from + 266, 2);
    std::memcpy(to + 146, from + 268, 26);
    // Only a cancel ends the walk over the list. If an object fails in another way, its record is
    // kept and the next one follows.
    return err == kErrUserCancelled ? err : lc::kNoErr;
}

// A list of the story copied record by record into a new target list of `type`.
lc::ErrCode ConvertStoryList(ConvContext* ctx, std::int16_t sourceId, std::uint8_t type,
                             std::uint16_t sourceSize, std::uint16_t targetSize,
                             conv60::RecordConverter convert, std::uint32_t limit,
                             std::int16_t* made)
{
    *made = -1;
    // A story without this list is no failure: the caller gets success and an id of -1.
    if (!Named(sourceId))
        return lc::kNoErr;
    // *made receives the new id before the records are copied. If the walk then fails, the caller
    // still has the id to store in its slot, and DeleteLists can remove the half-filled list.
    lc::ErrCode err = conv60::NewTargetList(ctx, type, made);
    if (err != lc::kNoErr)
        return err;
    conv60::ListWalk walk;
    walk.oldId = sourceId;
    walk.oldType = type;
    walk.oldSize = sourceSize;
    walk.newId = *made;
    walk.newSize = targetSize;
    walk.limit = limit;
    walk.convert = convert;
    return conv60::WalkList(ctx, walk);
}

// A formatting-run list: the first `bytes` of each run, the runs fitted to the story's text.
lc::ErrCode ConvertAttrRuns60(ConvContext* ctx, std::int16_t charsId, std::int16_t sourceId,
                              std::uint8_t sourceType, std::uint8_t targetType,
                              std::uint16_t bytes, std::int16_t* made)
{
    *made = -1;
    if (sourceId == -1)
        return lc::kNoErr;
    HSTORELIST source = 0;
    HSTORELIST target = 0;
    HSTORELIST chars = 0;
    lc::ErrCode err = OpenConvList(ctx->source, sourceId, 0, &source, sourceType);
    // Source records may be longer than bytes, and the excess at their end is dropped. Shorter
    // ones can't fill a target record and are refused.
    if (err == lc::kNoErr && FSGetListElementSize(source) < bytes)
        err = kErrConvListMismatch;
    if (err == lc::kNoErr)
        err = conv60::NewTargetList(ctx, targetType, made);
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, *made, 1, &target);
    if (err == lc::kNoErr && FSGetListElementSize(target) != bytes)
        err = kErrConvListMismatch;
    // The text is opened in the target store, for it may be cut below. The target's text list must
    // therefore exist before the first run list is converted.
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, charsId, 1, &chars);
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(source) : 0;
    const std::uint32_t length = err == lc::kNoErr ? FSGetListElementCount(chars) : 0;
    // Text without a single run is an error; an empty text with no runs is fine.
    if (err == lc::kNoErr && count == 0 && length != 0)
        err = kErrStoryListMissing;
    std::vector<std::uint8_t> runs(static_cast<std::size_t>(count) * bytes);
    // Holds one full source record, as FSReadBytes delivers it, while runs packs only the first
    // bytes of each.
    std::vector<std::uint8_t> run(FSGetListElementSize(source) + 0u);
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        err = FSReadBytes(source, static_cast<std::int32_t>(i), 1, run.data());
        std::memcpy(runs.data() + static_cast<std::size_t>(i) * bytes, run.data(), bytes);
        // The first two bytes of a run are the number of characters it covers, so the sum should
        // equal the length of the text.
        sum += lc::LoadLE16(run.data());
    }
    if (err == lc::kNoErr && count > 0)
        err = FSInsertBytes(target, -2, count, 0, runs.data());
    // With runs covering 90 of 100 characters, a yes removes the 10 characters from index 90 on,
    // and a no fits the run list to 100. Runs covering 110 are fitted to 100 without asking, as no
    // text is at stake.
    if (err == lc::kNoErr && count > 0 && sum != length) {
        bool cut = false;
        if (sum < length) {
            // Asked at most once in a pass; the answer, 1 for yes and 2 for no, holds for the
            // later lists and stories. If the question can't be put, the answer is no and the text
            // is kept.
            if (ctx->lengthAnswer == 0) {
                const ShellServices* shell = nullptr;
                const bool yes = GetServices(&shell) == lc::kNoErr &&
                                 shell->queryAlert(kQueryCutShortText, nullptr) == kAnswerYes;
                ctx->lengthAnswer = yes ? 1 : 2;
            }
            cut = ctx->lengthAnswer == 1;
        }
        if (cut)
            err = FSChangeElements(chars, 1, static_cast<std::int32_t>(sum), length - sum, 0, 0);
        else
            err = SetRunListLength(target, length);
        FSSetListChanged(cut ? chars : target);
    }
    if (target && count > 0)
        FSSetListChanged(target);
    conv60::CloseQuietly(chars, "the text is written");
    conv60::CloseQuietly(target, "the runs are written");
    conv60::CloseQuietly(source, "the source was only read");
    return err;
}

// Relies on unused slots holding -1; a slot left at 0 would be passed to FSDeleteList as an id.
// Each slot is reset, so the record no longer names a deleted list.
void DeleteLists(ConvContext* ctx, std::uint8_t* story, std::size_t slots)
{
    for (std::size_t i = 0; i < slots; ++i) {
        if (Id(story + 2 * i) != -1)
            lc::IgnoreCode(FSDeleteList(ctx->target, Id(story + 2 * i)),
                           "the story's failure is the answer");
        SetId(story + 2 * i, -1);
    }
}

// Builds the lists of one story in the target and puts their ids into the target record. A failure
// in a required list deletes what was made and gives up this story, while in-line graphics and
// markers may fail without costing the text.
lc::ErrCode ConvertStoryStreams60(ConvContext* ctx, const std::uint8_t* source,
                                  std::uint8_t* target)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    // The top bit of the target version tells the variant layout from the plain one.
    const bool variant = (ctx->targetVersion & 0x8000) != 0;
    const std::size_t slots = variant ? kVariantSlots : kPlainSlots;
    // Must come before anything can fail: the caller hands over a zeroed record, and DeleteLists
    // treats only -1 as empty.
    for (std::size_t i = 0; i < slots; ++i)
        SetId(target + 2 * i, -1);
    std::uint32_t chars = 0;
    std::uint32_t blocks = 0;
    std::uint32_t runs = 0;
    lc::ErrCode err = conv60::SourceCount(ctx, Id(source + 4), &chars);
    if (err == lc::kNoErr)
        err = conv60::SourceCount(ctx, Id(source), &blocks);
    if (err == lc::kNoErr)
        err = conv60::SourceCount(ctx, Id(source + 2), &runs);
    std::uint8_t* flags = target + (variant ? 24 : 20);
    // Blocks and runs count only together. If either list is empty, both limits become 0 and bit
    // 0x20 is cleared in the target flags.
    if (blocks == 0 || runs == 0) {
        flags[0] = static_cast<std::uint8_t>(flags[0] & ~0x20);
        blocks = 0;
        runs = 0;
    }
    // Slots 0 to 5 are required, and 8 and 9 too in the variant. Slots 6 and 7 are left out
    // because a story may lack them.
    for (std::size_t slot : {0, 1, 2, 3, 4, 5, 8, 9})
        if (err == lc::kNoErr && (slot < 8 || variant) && !Named(Id(source + 2 * slot)))
            err = kErrStoryListMissing;
    std::int16_t made = -1;
    const auto put = [&](std::size_t slot) { SetId(target + 2 * slot, made); };
    if (err == lc::kNoErr) {
        err = ConvertStoryList(ctx, Id(source), 27, kBlockSize, kBlockSize, &BlockConverter,
                               blocks, &made);
        // Stored even when the conversion failed, so that the cleanup below finds the list.
        put(0);
    }
    if (err == lc::kNoErr) {
        err = ConvertStoryList(ctx, Id(source + 2), 9, kRunSize, kRunSize, &RunConverter, runs,
                               &made);
        put(1);
    }
    if (err == lc::kNoErr) {
        // Has to precede the loop over attrs, which opens this copied text through slot 2 to
        // compare lengths.
        err = CopyConvList(ctx, Id(source + 4), &made, 13);
        put(2);
    }
    struct Attr {
        std::size_t slot;
        std::uint8_t from;
        std::uint8_t to;
        std::uint16_t bytes;
    };
    // Type and paragraph specs are shorter in the plain layout. Slots 8 and 9 change their list
    // type on the way, 50 to 49 and 52 to 51, and exist only in the variant.
    const Attr attrs[] = {
        {3, 28, 28, static_cast<std::uint16_t>(variant ? kTypeSpecSize : kPlainTypeSpecSize)},
        {4, 11, 11, static_cast<std::uint16_t>(variant ? kParaSpecSize : kPlainParaSpecSize)},
        {5, 12, 12, static_cast<std::uint16_t>(kTabSpecSize)},
        {8, 50, 49, 64},
        {9, 52, 51, 34},
    };
    for (const Attr& attr : attrs) {
        if (err != lc::kNoErr || (attr.slot >= 8 && !variant))
            continue;
        err = ConvertAttrRuns60(ctx, Id(target + 4), Id(source + 2 * attr.slot), attr.from,
                                attr.to, attr.bytes, &made);
        put(attr.slot);
    }
    if (err != lc::kNoErr) {
        DeleteLists(ctx, target, slots);
        // A cancel keeps its own code. Other failures are reduced to two damage answers, depending
        // on whether the story had any characters.
        err = err == kErrUserCancelled ? err
              : chars == 0             ? kErrEmptyStoryListMissing
                                       : kErrStoryListMissing;
    } else {
        if (Named(Id(source + 12))) {
            // Source and target sizes differ here, as InlineConverter packs each record into the
            // smaller old form.
            lc::IgnoreCode(ConvertStoryList(ctx, Id(source + 12), 18, kNewInlineGraphicSize,
                                            kOldInlineGraphicSize, &InlineConverter, 0xFFFFFFFFu,
                                            &made),
                           "the story keeps its text without its in-line graphics");
            put(6);
        }
        if (Named(Id(source + 14))) {
            lc::IgnoreCode(ConvertStoryList(ctx, Id(source + 14), 33, kMarkerSize, kMarkerSize,
                                            &MarkerConverter, 0xFFFFFFFFu, &made),
                           "the story keeps its text without its markers");
            put(7);
        }
    }
    lc::IgnoreCode(ConvAbort(ctx, err), "the next story follows");
    return err;
}

}  // namespace

// Finished records are gathered in memory and inserted together at the end, so a cancel or a read
// error midway adds no story record to the target list. A story that fails by itself is left out:
// with three stories and a failed second one, two records are written.
lc::ErrCode ConvertStoryList60(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    const bool variant = (ctx->targetVersion & 0x8000) != 0;
    const std::uint16_t size = variant ? kStorySizeVariant : kStorySizePlain;
    HSTORELIST source = 0;
    lc::ErrCode err =
        OpenConvList(ctx->source, ctx->sourceListIds[2], 0, &source, 26, kCurrentStorySize);
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(source) : 0;
    const ShellServices* shell = nullptr;
    // This level counts stories, nested in the chunk that RunConverters has set aside for the
    // list.
    const bool level = GetServices(&shell) == lc::kNoErr &&
                       shell->beginProgress(0, 0, static_cast<std::int32_t>(count)) == lc::kNoErr;
    char total[16];
    std::snprintf(total, sizeof total, "%lu", static_cast<unsigned long>(count));
    std::vector<std::uint8_t> story(kCurrentStorySize);
    std::vector<std::uint8_t> written;
    std::vector<std::uint8_t> rec(size);
    lc::ErrCode last = lc::kNoErr;
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        char at[16];
        std::snprintf(at, sizeof at, "%lu", static_cast<unsigned long>(i + 1));
        if (level && (!shell->setProgressLine2(kConvertingStoryString, at, total) ||
                      !shell->stepProgress(static_cast<std::int32_t>(i + 1))))
            lc::IgnoreCode(ConvAbort(ctx, kErrUserCancelled), "every later step stops");
        // Passing kNoErr only asks for the state of the pass, which also catches a cancel recorded
        // elsewhere.
        if (ConvAbort(ctx, lc::kNoErr) == kErrUserCancelled) {
            err = kErrUserCancelled;
            break;
        }
        err = FSReadBytes(source, static_cast<std::int32_t>(i), 1, story.data());
        if (err != lc::kNoErr)
            break;
        // The buffer is reused, so the previous story's ids and flags must be cleared.
        std::fill(rec.begin(), rec.end(), 0);
        const std::size_t flagsAt = variant ? 24 : 20;
        // The flags go in before ConvertStoryStreams60 runs, because it may clear bit 0x20 in this
        // same byte; copied later, they would bring the bit back.
        std::memcpy(rec.data() + flagsAt, story.data() + 24, 2);
        rec[flagsAt] = static_cast<std::uint8_t>(rec[flagsAt] | 0x04);
        std::memcpy(rec.data() + (variant ? 26 : 22), story.data() + 26, 4);
        std::memcpy(rec.data() + (variant ? 36 : 32), story.data() + 36, 4);
        last = ConvertStoryStreams60(ctx, story.data(), rec.data());
        if (last == kErrUserCancelled) {
            err = last;
            break;
        }
        // Only a story whose lists were all made is added; the others had their lists deleted.
        if (last == lc::kNoErr) {
            SetId(rec.data() + (variant ? 30 : 26), -1);
            written.insert(written.end(), rec.begin(), rec.end());
        }
    }
    if (level && !shell->endProgress())
        lc::IgnoreCode(ConvAbort(ctx, kErrUserCancelled), "every later step stops");
    HSTORELIST target = 0;
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, ctx->targetListIds[2], 1, &target);
    if (err == lc::kNoErr && FSGetListElementSize(target) != size)
        err = kErrConvListMismatch;
    if (err == lc::kNoErr && !written.empty()) {
        // written holds whole records of size bytes, so the division gives the exact number of
        // stories.
        err = FSInsertBytes(target, -2, static_cast<std::uint32_t>(written.size() / size), 0,
                            written.data());
        FSSetListChanged(target);
    }
    if (err == lc::kNoErr)
        err = FSFlushList(target);
    conv60::CloseQuietly(target, "the stories are written");
    conv60::CloseQuietly(source, "the source was only read");
    // A failure of the list itself comes before a story's. last holds the code of the story
    // converted last; ConvertStoryStreams60 has already passed each story's own code to ConvAbort.
    if (err == lc::kNoErr)
        err = last;
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on");
    return err;
}
