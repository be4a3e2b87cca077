// Page objects, pages, master pages, link records, styles and the print record of a 6.0 file
// written by Save As, and the final step that tells each text block's block record its page.
#include "convert/SaveAs60.h"
#include "convert/ConvRecords.h"

#include "store/TextSpecSizes.h"
#include "store/services/ShellServices.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Element sizes of the source lists, given to OpenConvList and WalkList as the expected ones. A
// master record is 36 bytes of its own followed by a whole page record: 36 + 472 = 508.
constexpr std::uint16_t kSegmentSize = 258;
constexpr std::uint16_t kCurrentPageSize = 472;
constexpr std::uint16_t kCurrentMasterSize = 508;
constexpr std::uint16_t kCurrentLinkSize = 332;
constexpr std::uint16_t kCurrentStyleSize = 354;
constexpr std::uint16_t kCurrentPrintSize = 524;

using convrec::Word;
using convrec::Id;
using convrec::Long;
using convrec::SetId;

void Same(std::uint8_t* to, const std::uint8_t* from, std::size_t at, std::size_t width)
{
    std::memcpy(to + at, from + at, width);
}

// The list the source word `at` names, copied as `type` into the target word `at`; -1 when
// the source has none or the copy failed.
lc::ErrCode CopyListAt(ConvContext* ctx, const std::uint8_t* from, std::uint8_t* to,
                       std::size_t at, std::uint8_t type)
{
    std::int16_t id = -1;
    const lc::ErrCode err = CopyConvListAs(ctx, Id(from + at), &id, type, type);
    SetId(to + at, id);
    return err;
}

// Ids 0 and -1 both mean no list in the source; the target gets -1 for either, and no copy is
// tried.
lc::ErrCode CopyPointList(ConvContext* ctx, const std::uint8_t* from, std::uint8_t* to,
                          std::size_t at)
{
    const std::int16_t id = Id(from + at);
    if (id == 0 || id == -1) {
        SetId(to + at, -1);
        return lc::kNoErr;
    }
    return CopyListAt(ctx, from, to, at, 17);
}

// Fills the part of the record that depends on the kind in byte 0. SaveAsObject60 has already
// zeroed the record and written the common front, so bytes not copied here stay zero.
lc::ErrCode ObjectBody(ConvContext* ctx, const std::uint8_t* seg, std::uint8_t* obj)
{
    const bool variant = (ctx->targetVersion & 0x8000) != 0;
    const std::uint8_t kind = seg[0];
    switch (kind) {
    case 1: {
        Same(obj, seg, 32, 12);
        Same(obj, seg, 48, 6);
        if (variant)
            Same(obj, seg, 54, 12);
        SetId(obj + 46, -1);
        return CopyPointList(ctx, seg, obj, 44);
    }
    case 2:
    case 6:
    case 9:
    case 10:
    case 15:
        Same(obj, seg, 32, 16);
        obj[50] = seg[50];
        Same(obj, seg, 52, 64);
        // Kind 6, or a 6 in byte 50, makes the list type 14: kind 2 with byte 50 at 6 gives 14,
        // kind 9 with byte 50 at 3 gives 15.
        return CopyListAt(ctx, seg, obj, 48, kind == 6 || seg[50] == 6 ? 14 : 15);
    case 3:
        Same(obj, seg, 32, 16);
        return lc::kNoErr;
    case 4:
    case 5:
    case 14:
        Same(obj, seg, 32, 14);
        return lc::kNoErr;
    case 11: {
        Same(obj, seg, 32, 16);
        obj[50] = seg[50];
        Same(obj, seg, 52, 8);
        lc::StoreLE32(obj + 76, 0xFFFFFFFFu);
        // For this kind, byte 50 at 9 or 10 gives type 15 and other values give 14. The second
        // list is tried only after the first was copied.
        lc::ErrCode err = CopyListAt(ctx, seg, obj, 48, seg[50] == 9 || seg[50] == 10 ? 15 : 14);
        if (err == lc::kNoErr)
            err = CopyListAt(ctx, seg, obj, 60, 29);
        if (err != lc::kNoErr) {
            // Neither list without the other.
            for (std::size_t at : {48, 60})
                if (Id(obj + at) != -1)
                    lc::IgnoreCode(FSDeleteList(ctx->target, Id(obj + at)),
                                   "the copy's failure is the answer");
            SetId(obj + 48, -1);
            SetId(obj + 60, -1);
            obj[50] = 0;
        }
        return err;
    }
    case 12:
        Same(obj, seg, 32, 14);
        Same(obj, seg, 48, 9);
        Same(obj, seg, 58, 8);
        return CopyPointList(ctx, seg, obj, 46);
    default:
        // The kind in the low byte is kept, the low four bits of the high byte are cleared and
        // 0x1000 is set: 0x0308 becomes 0x1008.
        lc::StoreLE16(obj, static_cast<std::uint16_t>((Word(seg) & ~0x0F00u) | 0x1000u));
        return kErrObjectKindUnknown;
    }
}

// Kind 14 records bracket a group; SaveAsObjectList60 takes the word at 40 as 2 for the start and
// 1 for the end.
bool IsGroupRecord(const std::uint8_t* seg, std::uint16_t which)
{
    return seg[0] == 14 && Word(seg + 40) == which;
}

// The frame's content object, converted in its place.
lc::ErrCode FramedContent(ConvContext* ctx, HSTORELIST contents, const std::uint8_t* frame,
                          std::uint8_t* obj)
{
    // The frame names its content by the id at 246. Without a contents list, or when the id is not
    // found, the answer is kErrConvListMismatch and the caller drops the frame.
    const std::int32_t at = contents ? FSIndexOfId(contents, Long(frame + 246)) : -1;
    std::vector<std::uint8_t> content(kSegmentSize);
    if (at < 0 || FSReadBytes(contents, at, 1, content.data()) != lc::kNoErr)
        return kErrConvListMismatch;
    // In a text block, word 44 is a list id that SaveAsObject60 would copy; -1 in this local copy
    // stops that.
    SetId(content.data() + 44, -1);
    const lc::ErrCode err = SaveAsObject60(ctx, content.data(), obj);
    // The frame's byte 1 and the low seven bits of its word at 2 replace the content's: content
    // 0x0185 with frame 0x0042 gives 0x01C2.
    obj[1] = frame[1];
    lc::StoreLE16(obj + 2, static_cast<std::uint16_t>((Word(obj + 2) & ~0x007Fu) |
                                                      (Word(frame + 2) & 0x007Fu)));
    // Cleared after the conversion, which filled it from the content's bytes at 220.
    lc::StoreLE32(obj + 118, 0);
    return err;
}

// For lists that were written, where a failed close is a failure of the step. The close runs after
// an earlier error too, but that error is kept.
void CloseChecked(HSTORELIST list, lc::ErrCode* err)
{
    if (!list)
        return;
    if (lc::ErrCode closed = FSCloseList(list); *err == lc::kNoErr)
        *err = closed;
}

// The guide arrays of a page record: `first` words from 200 up, `second` from 438 down, each
// kept inside the shared area.
void CopyGuides(const std::uint8_t* from, std::uint8_t* to)
{
    const std::size_t first = std::min<std::size_t>(Word(from + 20), kGuideAreaWords);
    const std::size_t second = std::min<std::size_t>(Word(from + 22), kGuideAreaWords);
    std::memcpy(to + kGuideAreaOffset, from + kGuideAreaOffset, 2 * first);
    // The second array grows down from 438, so it is copied from its lowest word up: a count of 3
    // covers bytes 434 to 439.
    const std::size_t low = kGuideAreaOffset + 2 * (kGuideAreaWords - second);
    std::memcpy(to + low, from + low, 2 * second);
}

// Converts one page and, through SaveAsObjectList60, the objects on it. `pages` is null or points
// to two counters, pages done and pages in all; with null no progress is shown, as for master
// pages.
lc::ErrCode PageRecordConverter(ConvContext* ctx, const std::uint8_t* page, std::uint8_t* rec,
                                void* pages)
{
    if (pages) {
        auto* done = static_cast<std::uint32_t*>(pages);
        ++*done;
        const ShellServices* shell = nullptr;
        if (GetServices(&shell) == lc::kNoErr) {
            char i[16];
            char n[16];
            std::snprintf(i, sizeof i, "%lu", static_cast<unsigned long>(*done));
            std::snprintf(n, sizeof n, "%lu", static_cast<unsigned long>(done[1]));
            // A false answer from either call is taken as a cancel.
            if (!shell->setProgressLine2(kConvertingPageString, i, n) ||
                !shell->stepProgress(static_cast<std::int32_t>(*done)))
                lc::IgnoreCode(ConvAbort(ctx, kErrUserCancelled), "every later step stops");
        }
    }
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    std::memset(rec, 0, kPageRecordSize60);
    rec[0] = page[0];
    Same(rec, page, 4, 196);
    CopyGuides(page, rec);
    Same(rec, page, 444, 20);
    // This long is the page's key: LinkTextBlocksToPages60 reads it back from the finished record.
    Same(rec, page, 468, 4);
    std::int16_t id = -1;
    lc::ErrCode err = conv60::NewTargetList(ctx, 25, &id);
    SetId(rec + 2, id);
    if (err == lc::kNoErr)
        err = SaveAsObjectList60(ctx, Id(page + 2), id);
    lc::IgnoreCode(ConvAbort(ctx, err), "the page list goes on");
    // Only a cancel is answered as an error; after other failures the page is kept and the walk
    // can go on.
    return err == kErrUserCancelled ? err : lc::kNoErr;
}

lc::ErrCode MasterRecordConverter(ConvContext* ctx, const std::uint8_t* master, std::uint8_t* rec,
                                  void*)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    // The page part begins at 36, so both pointers move there and the page converter's offsets
    // hold unchanged.
    Same(rec, master, 0, 36);
    return PageRecordConverter(ctx, master + 36, rec + 36, nullptr);
}

lc::ErrCode LinkConverter(ConvContext* ctx, const std::uint8_t* link, std::uint8_t* rec, void*)
{
    Same(rec, link, 0, 306);
    const std::uint16_t kind = Word(link + 306);
    // Kinds below 500 stay, 500 becomes 0 and those above drop by 493: 501 becomes 8, 510 becomes
    // 17.
    lc::StoreLE16(rec + 306, static_cast<std::uint16_t>(kind < 500 ? kind : kind == 500 ? 0
                                                                                   : kind - 493));
    Same(rec, link, 308, 4);
    Same(rec, link, 318, 8);
    Same(rec, link, 328, 4);
    for (std::size_t at : {312, 314, 316, 326})
        SetId(rec + at, -1);
    std::uint8_t ownType = 0;
    // This list's type is read from the source, while the other three are fixed; when it cannot be
    // read, the word keeps -1.
    if (GetConvListType(ctx, Id(link + 312), &ownType) == lc::kNoErr)
        lc::IgnoreCode(CopyListAt(ctx, link, rec, 312, ownType), "reported by the copy");
    lc::IgnoreCode(CopyListAt(ctx, link, rec, 314, 14), "reported by the copy");
    lc::IgnoreCode(CopyListAt(ctx, link, rec, 316, 36), "reported by the copy");
    lc::IgnoreCode(CopyListAt(ctx, link, rec, 326, 41), "reported by the copy");
    return lc::kNoErr;
}

lc::ErrCode StyleConverter(ConvContext* ctx, const std::uint8_t* style, std::uint8_t* rec, void*)
{
    const bool variant = (ctx->targetVersion & 0x8000) != 0;
    rec[0] = style[0];
    Same(rec, style, 2, 164);
    // The plain specs are shorter, which moves what follows them: the type spec from 258 to 246
    // and the 58-byte tail from 296 to 276. The tail ends the source record, as 296 + 58 = 354.
    std::memcpy(rec + 166, style + 166, variant ? kParaSpecSize : kPlainParaSpecSize);
    std::memcpy(rec + (variant ? 258 : 246), style + 258,
                variant ? kTypeSpecSize : kPlainTypeSpecSize);
    std::memcpy(rec + (variant ? 296 : 276), style + 296, 58);
    return lc::kNoErr;
}

lc::ErrCode PrintConverter(ConvContext* ctx, const std::uint8_t* print, std::uint8_t* rec, void*)
{
    std::memcpy(rec, print, kPrintRecordSize60);
    lc::StoreLE16(rec + 4, static_cast<std::uint16_t>(Word(rec + 4) & ~0x0800u));
    // The id copied at 514 belongs to the source store; it is replaced by that of the new list, or
    // by -1.
    return CopyListAt(ctx, print, rec, 514, 4);
}

// Runs `convert` over the lists that one slot names on both sides of the context. The code is
// handed to ConvAbort and also returned.
lc::ErrCode Walk(ConvContext* ctx, std::size_t slot, std::uint8_t type, std::uint16_t sourceSize,
                 std::uint16_t targetSize, conv60::RecordConverter convert,
                 std::uint32_t limit = 0xFFFFFFFFu, void* arg = nullptr)
{
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[slot];
    walk.oldType = type;
    walk.oldSize = sourceSize;
    walk.newId = ctx->targetListIds[slot];
    walk.newSize = targetSize;
    walk.limit = limit;
    walk.pollCancel = true;
    walk.convert = convert;
    walk.arg = arg;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

// Block records of one target object list's text blocks told their page.
lc::ErrCode LinkTextBlocksOfList60(ConvContext* ctx, std::int16_t objectsId, std::int32_t pageKey)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    HSTORELIST stories = 0;
    HSTORELIST objects = 0;
    lc::ErrCode err = FSOpenList(ctx->target, ctx->targetListIds[2], 0, &stories);
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, objectsId, 0, &objects);
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(objects) : 0;
    std::vector<std::uint8_t> obj(kOld60ObjectSize);
    std::vector<std::uint8_t> story(FSGetListElementSize(stories) + 0u);
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        err = FSReadBytes(objects, static_cast<std::int32_t>(i), 1, obj.data());
        if (err != lc::kNoErr || obj[0] != 1)
            continue;
        // An object names its story by the id at 32, the story's first word names its block list,
        // and the id at 36 picks the block there. An object whose story or block is not found is
        // skipped without an error.
        const std::int32_t at = FSIndexOfId(stories, Long(obj.data() + 32));
        if (at < 0 || FSReadBytes(stories, at, 1, story.data()) != lc::kNoErr)
            continue;
        HSTORELIST blocks = 0;
        if (FSOpenList(ctx->target, Id(story.data()), 1, &blocks) != lc::kNoErr)
            continue;
        const std::int32_t blockAt = FSIndexOfId(blocks, Long(obj.data() + 36));
        if (std::uint8_t* block = blockAt >= 0 ? FSLockElement(blocks, blockAt, 0) : nullptr) {
            // Word 44 of the object is its point list. The block record is changed in place, not
            // inserted, hence the marks on both list and block.
            std::memcpy(block + 16, obj.data() + 44, 2);
            lc::StoreLE32(block + 6, static_cast<std::uint32_t>(pageKey));
            FSSetListChanged(blocks);
            err = FSMarkModified(FSGetListCurrentBlock(blocks));
        }
        CloseChecked(blocks, &err);
    }
    conv60::CloseQuietly(objects, "the objects were only read");
    conv60::CloseQuietly(stories, "the stories were only read");
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on");
    return err;
}

}  // namespace

// Writes the parts the kinds share and leaves the middle to ObjectBody. `obj` must hold 136 bytes.
// An error of the body does not stop the common tail, so the list can still use the record.
lc::ErrCode SaveAsObject60(ConvContext* ctx, const std::uint8_t* seg, std::uint8_t* obj)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    std::memset(obj, 0, kOld60ObjectSize);
    Same(obj, seg, 0, 26);
    SetId(obj + 26, -1);
    if (seg[0] != 0)
        lc::IgnoreCode(CopyPointList(ctx, seg, obj, 26), "reported by the copy");
    Same(obj, seg, 28, 4);
    const lc::ErrCode err = ObjectBody(ctx, seg, obj);
    // The tail moves forward: 220 goes to 118, 224 to 122, 226 to 124 and 254 to 132, which ends
    // the 136-byte record. Bytes 128 to 131 stay zero.
    std::memcpy(obj + 118, seg + 220, 4);
    std::memcpy(obj + 122, seg + 224, 2);
    std::memcpy(obj + 124, seg + 226, 4);
    std::memcpy(obj + 132, seg + 254, 4);
    lc::IgnoreCode(ConvAbort(ctx, err), "the list goes on with its next object");
    return err;
}

// Collects the converted records in `written` and inserts them in one call at the end, so a read
// error or a cancel midway inserts none of them.
lc::ErrCode SaveAsObjectList60(ConvContext* ctx, std::int16_t sourceId, std::int16_t targetId)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    if (sourceId == -1 || sourceId == 0 || targetId == -1) {
        lc::IgnoreCode(ConvAbort(ctx, kErrNotConvertible), "the pass goes on");
        return kErrNotConvertible;
    }
    HSTORELIST source = 0;
    HSTORELIST target = 0;
    HSTORELIST contents = 0;
    lc::ErrCode err = OpenConvList(ctx->source, sourceId, 0, &source, 25, kSegmentSize);
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, targetId, 1, &target);
    if (err == lc::kNoErr && FSGetListElementSize(target) != kOld60ObjectSize)
        err = kErrConvListMismatch;
    const std::int16_t contentId = ctx->sourceListIds[8];
    // When this list cannot be opened, `contents` is not required to go on: objects outside frames
    // are still converted.
    if (err == lc::kNoErr && contentId != -1 && contentId != 0)
        lc::IgnoreCode(OpenConvList(ctx->source, contentId, 0, &contents, 25, kSegmentSize),
                       "frames whose content is not found are left out and reported");
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(source) : 0;
    std::vector<std::uint8_t> seg(kSegmentSize);
    std::vector<std::uint8_t> obj(kOld60ObjectSize);
    std::vector<std::uint8_t> written;
    std::uint32_t groupCount = 0;
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        if (ConvAbort(ctx, lc::kNoErr) == kErrUserCancelled) {
            err = kErrUserCancelled;
            break;
        }
        err = FSReadBytes(source, static_cast<std::int32_t>(i), 1, seg.data());
        if (err != lc::kNoErr)
            break;
        // groupCount counts records written since the last group start, the start included. If the
        // end finds 1, no member was kept: the start is cut from `written` and the end is skipped.
        // With one member kept the count is 2 and the end is written.
        if (IsGroupRecord(seg.data(), 2))
            groupCount = 0;
        else if (IsGroupRecord(seg.data(), 1) && groupCount == 1) {
            // A group that kept no member goes with its start record.
            written.resize(written.size() - kOld60ObjectSize);
            continue;
        }
        lc::ErrCode own = lc::kNoErr;
        // Bit 0x01 of byte 218 marks a frame, bit 0x02 an object to leave out. The frame bit is
        // tested first, so it wins when both are set.
        if (seg[218] & 0x01) {
            if (Long(seg.data() + 246) == -1)
                continue;   // an empty frame
            own = FramedContent(ctx, contents, seg.data(), obj.data());
            if (own == kErrConvListMismatch) {
                lc::IgnoreCode(ConvAbort(ctx, own), "the frame is left out");
                continue;
            }
        } else if (seg[218] & 0x02) {
            continue;
        } else {
            own = SaveAsObject60(ctx, seg.data(), obj.data());
        }
        if (own == kErrUserCancelled) {
            err = own;
            break;
        }
        // Reached after object errors other than a cancel too, so an object of unknown kind is
        // still written.
        written.insert(written.end(), obj.begin(), obj.end());
        ++groupCount;
    }
    // Only the records converted go in, so no blank record reaches the file.
    if (err == lc::kNoErr && !written.empty()) {
        err = FSInsertBytes(target, -2, static_cast<std::uint32_t>(written.size() / kOld60ObjectSize),
                            0, written.data());
        FSSetListChanged(target);
    }
    if (err == lc::kNoErr && target)
        err = FSFlushList(target);
    CloseChecked(target, &err);
    conv60::CloseQuietly(contents, "the contents were only read");
    conv60::CloseQuietly(source, "the source was only read");
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

lc::ErrCode SaveAsPasteboard60(ConvContext* ctx)
{
    // The target id in slot 5 comes from CreateDocLists60, so the document record has to be
    // written first.
    return SaveAsObjectList60(ctx, ctx->sourceListIds[5], ctx->targetListIds[5]);
}

lc::ErrCode ConvertMasterList60(ConvContext* ctx)
{
    return Walk(ctx, 1, 47, kCurrentMasterSize, kMasterRecordSize60, &MasterRecordConverter);
}

lc::ErrCode ConvertPageList60(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    std::uint32_t count = 0;
    lc::ErrCode err = conv60::SourceCount(ctx, ctx->sourceListIds[0], &count);
    const std::uint32_t pages = static_cast<std::uint16_t>(ctx->docWord);
    // No more than docWord pages are converted: a list of 12 with a count of 10 loses its last
    // two, and the mismatch is reported. A shorter list is converted whole.
    if (err == lc::kNoErr && count > pages) {
        lc::IgnoreCode(ConvAbort(ctx, kErrConvListMismatch), "the pages behind the count go");
        count = pages;
    }
    const ShellServices* shell = nullptr;
    const bool level = GetServices(&shell) == lc::kNoErr &&
                       shell->beginProgress(0, 0, static_cast<std::int32_t>(count)) == lc::kNoErr;
    std::uint32_t progress[2] = {0, count};
    if (err == lc::kNoErr)
        err = Walk(ctx, 0, 5, kCurrentPageSize, kPageRecordSize60, &PageRecordConverter, count,
                   level ? progress : nullptr);
    // Called only when beginProgress worked. A false answer is a cancel, given to ConvAbort, while
    // the walk's own code is returned.
    if (level && !shell->endProgress())
        lc::IgnoreCode(ConvAbort(ctx, kErrUserCancelled), "every later step stops");
    return err;
}

lc::ErrCode ConvertLinkList60(ConvContext* ctx)
{
    lc::ErrCode err = Walk(ctx, 4, 16, kCurrentLinkSize, kLinkRecordSize60, &LinkConverter);
    if (err == lc::kNoErr) {
        HSTORELIST list = 0;
        err = FSOpenList(ctx->target, ctx->targetListIds[4], 1, &list);
        if (err == lc::kNoErr)
            err = FSFlushList(list);
        CloseChecked(list, &err);
        lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    }
    return err;
}

lc::ErrCode ConvertStyleList60(ConvContext* ctx)
{
    const bool variant = (ctx->targetVersion & 0x8000) != 0;
    // The target record size must follow the same choice of form that StyleConverter makes for its
    // offsets.
    return Walk(ctx, 6, 20, kCurrentStyleSize, variant ? kStyleSizeVariant : kStyleSizePlain,
                &StyleConverter);
}

lc::ErrCode SaveAsPrintRecord60(ConvContext* ctx)
{
    // The limit of 1 converts the first print record and leaves out any others.
    return Walk(ctx, 7, 45, kCurrentPrintSize, kPrintRecordSize60, &PrintConverter, 1);
}

// Reads and changes the target store alone, so its pages, pasteboard objects and stories must have
// been converted before.
lc::ErrCode LinkTextBlocksToPages60(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    HSTORELIST pages = 0;
    lc::ErrCode err = FSOpenList(ctx->target, ctx->targetListIds[0], 0, &pages);
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(pages) : 0;
    std::vector<std::uint8_t> page(kPageRecordSize60);
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        err = FSReadBytes(pages, static_cast<std::int32_t>(i), 1, page.data());
        // Word 2 is the page's object list, long 468 its key. A page whose blocks fail does not
        // stop the rest; a failed read of the page list does.
        if (err == lc::kNoErr)
            lc::IgnoreCode(LinkTextBlocksOfList60(ctx, Id(page.data() + 2), Long(page.data() + 468)),
                           "reported; the next page follows");
    }
    conv60::CloseQuietly(pages, "the pages were only read");
    if (err != lc::kNoErr) {
        lc::IgnoreCode(ConvAbort(ctx, err), "the step's code is answered");
        return err;
    }
    if (ctx->targetListIds[5] == -1)
        return lc::kNoErr;
    // Pasteboard objects lie on no page, so their blocks get -2 in place of a page key.
    return LinkTextBlocksOfList60(ctx, ctx->targetListIds[5], -2);
}
