// Pages, master pages and page objects of a 5.x store.
#include "convert/Convert5x.h"
#include "convert/Convert60.h"
#include "convert/ConvRecords.h"

#include "store/services/ShellServices.h"

#include "foundation/ResourceStrings.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A master record opens with this many bytes before its page fields: a 32-byte name, the word 32
// and the word 34. From there on it is laid out like a page record.
constexpr std::uint16_t kMasterHead = 36;
// Stored in word 122, where the other kinds of object carry a percentage such as 100.
constexpr std::uint16_t kPlacedGraphicTint = 0xEEEE;

using convrec::Word;
using convrec::Id;
using convrec::SetId;

// Both the byte at 32 and the 32-bit value at 34 must be zero; one of them alone still counts as a
// stroke.
bool NoStroke(const std::uint8_t* old)
{
    return old[32] == 0 && lc::LoadLE32(old + 34) == 0;
}

// The part of an object its kind decides; kErrObjectKindUnknown for a kind without one.
lc::ErrCode ObjectKindPart5x(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    // The record arrives with its common part filled in: word 4 holds the old fill plus one and
    // word 122 holds 100. The cases below overwrite those two where the kind needs something else.
    const std::uint8_t kind = old[0];
    switch (kind) {
    case 1: {
        std::memcpy(rec + 32, old + 32, 12);
        SetId(rec + 46, -1);
        std::memcpy(rec + 48, old + 48, 6);
        // Drops the fill number that ConvertObject5x has already stored, so an object of kind 1
        // never carries one.
        lc::StoreLE16(rec + 4, 0);
        return conv60::CopyNamedList(ctx, old, rec, 44, 44, 17, 17);
    }
    case 3:
        std::memcpy(rec + 32, old + 32, 16);
        if (NoStroke(old))
            lc::StoreLE16(rec + 4, 0);
        return lc::kNoErr;
    case 4:
    case 5: {
        std::memcpy(rec + 32, old + 32, 12);
        // This must follow the copy above, which has just put the old word into rec + 40. The
        // number moves up by one so that 0 can mean none: 2 becomes 3, and 0xFFFF wraps to 0.
        lc::StoreLE16(rec + 40, NoStroke(old) ? 0 : static_cast<std::uint16_t>(Word(old + 40) + 1));
        lc::StoreLE16(rec + 44, 100);
        // One old code may stand for a code and a tint together: 5 becomes code 2 with tint 30,
        // and that tint replaces the default 100 in word 122.
        const FillCode5x fill = MapFillCode5x(old[38]);
        rec[38] = fill.code;
        lc::StoreLE16(rec + 122, fill.tint);
        if (old[38] == 0)
            lc::StoreLE16(rec + 4, 0);
        return lc::kNoErr;
    }
    case 2:
    case 6:
    case 9:
    // These four kinds share one layout. Old byte 51 is doubled into bytes 60 and 61, so old bytes
    // 60 to 65 move up by two, to 62 to 67.
    case 10: {
        std::memcpy(rec + 32, old + 32, 16);
        rec[50] = old[50];
        rec[60] = old[51];
        rec[61] = old[51];
        std::memcpy(rec + 52, old + 52, 4);
        rec[62] = old[60];
        rec[63] = old[61];
        std::memcpy(rec + 64, old + 62, 4);
        lc::StoreLE32(rec + 76, 0xFFFFFFFFu);
        lc::StoreLE16(rec + 122, kPlacedGraphicTint);
        if (kind == 6)
            lc::StoreLE16(rec + 82, 0);
        // The same type is used to read the old list and to make the new one: 14 for kind 6, 15
        // for kinds 2, 9 and 10.
        const std::uint8_t type = kind == 6 ? 14 : 15;
        return conv60::CopyNamedList(ctx, old, rec, 48, 48, type, type);
    }
    case 11: {
        std::memcpy(rec + 32, old + 32, 16);
        rec[50] = old[50];
        std::memcpy(rec + 52, old + 52, 4);
        lc::StoreLE32(rec + 76, 0xFFFFFFFFu);
        // Word 4 is 0 here when the old fill word was -1. An object with a fill keeps the 100 that
        // was stored before.
        if (Word(rec + 4) == 0)
            lc::StoreLE16(rec + 122, kPlacedGraphicTint);
        const std::uint8_t type = old[50] == 9 || old[50] == 10 ? 15 : 14;
        lc::ErrCode err = conv60::CopyNamedList(ctx, old, rec, 48, 48, type, type);
        std::uint8_t ownType = 0;
        SetId(rec + 60, -1);
        // The second list may be of different types, so its type is looked up first. If the lookup
        // fails, err stays kNoErr and word 60 keeps -1: the object then converts without that
        // list.
        if (err == lc::kNoErr && GetConvListType(ctx, Id(old + 60), &ownType) == lc::kNoErr)
            err = conv60::CopyNamedList(ctx, old, rec, 60, 60, ownType, ownType);
        // The two lists stand or fall together. If either copy fails, whatever was made is deleted
        // from the target and both ids go back to -1, so the record names no list that is gone.
        if (err != lc::kNoErr) {
            for (std::size_t at : {48, 60}) {
                if (Id(rec + at) != -1)
                    lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + at)),
                                   "the object keeps no data");
                SetId(rec + at, -1);
            }
            rec[50] = 0;
        }
        return err;
    }
    default:
        // The kind in the low byte survives, bits 8 to 11 are cleared and bit 12 is set: 0x0F63
        // becomes 0x1063.
        lc::StoreLE16(rec, static_cast<std::uint16_t>((Word(old) & ~0x0F00u) | 0x1000u));
        return kErrObjectKindUnknown;
    }
}

// Fits ConvertObject5x to the callback signature of the list walk; the extra argument is not used.
lc::ErrCode ObjectConverter(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    return ConvertObject5x(ctx, old, rec);
}

// The number of the converted document record's word at `at`.
std::uint16_t TargetDocWord(ConvContext* ctx, std::size_t at)
{
    HSTORELIST doc = 0;
    std::vector<std::uint8_t> rec(kOld60DocSizeVariant);
    std::uint16_t value = 0;
    // If the list does not open, has another element size or cannot be read, the answer is 0, and
    // callers cannot tell that from a stored 0. The size test also guards the read, since the
    // buffer holds exactly one record of that size.
    if (FSOpenList(ctx->target, FSRootListId(ctx->target), 0, &doc) == lc::kNoErr &&
        FSGetListElementSize(doc) == kOld60DocSizeVariant &&
        FSReadBytes(doc, 0, 1, rec.data()) == lc::kNoErr)
        value = Word(rec.data() + at);
    conv60::CloseQuietly(doc, "the document record was only read");
    return value;
}

// A new object list for the page, filled from the old page's list; -1 when none is made.
std::int16_t PageObjects5x(ConvContext* ctx, std::int16_t oldId)
{
    std::int16_t id = -1;
    // The list is made even when the old page had none, so such a page gets an empty list and not
    // -1.
    if (conv60::NewTargetList(ctx, 25, &id) != lc::kNoErr)
        return -1;
    if (oldId != -1)
        lc::IgnoreCode(ConvertObjectList5x(ctx, oldId, id), "reported; the page keeps its list");
    return id;
}

}  // namespace

lc::ErrCode ConvertObject5x(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    // After a cancel the remaining objects return here at once, with rec left as it was passed in.
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    // Fields that no later step writes must read as zero, whatever the caller's buffer held.
    std::memset(rec, 0, kOld60ObjectSize);
    std::memcpy(rec, old, 2);
    lc::StoreLE16(rec + 2, Word(old + 2) & 0x001F);
    const std::int16_t fill = Id(old + 4);
    // Fill numbers move up by one to free 0 for no fill: -1 becomes 0, 0 becomes 1, 5 becomes 6.
    lc::StoreLE16(rec + 4, fill == -1 ? 0 : static_cast<std::uint16_t>(fill + 1));
    std::memcpy(rec + 6, old + 6, 20);
    // The default has to be stored before ObjectKindPart5x runs, because several kinds replace it.
    lc::StoreLE16(rec + 122, 100);
    // The key is drawn from the target store for each object and not taken from the old record.
    lc::StoreLE32(rec + 132, static_cast<std::uint32_t>(FSNewObjectKey(ctx->target, 25)));
    SetId(rec + 26, -1);
    lc::ErrCode err = lc::kNoErr;
    // A kind of 0 or an old id of -1 leaves word 26 at the -1 just stored.
    if (old[0] != 0 && Id(old + 26) != -1)
        err = conv60::CopyNamedList(ctx, old, rec, 26, 26, 17, 17);
    std::memcpy(rec + 28, old + 28, 4);
    // The kind's part is converted even if the list above failed, so the record is as full as it
    // can be; the earlier of the two errors is the one returned.
    const lc::ErrCode kindErr = ObjectKindPart5x(ctx, old, rec);
    if (err == lc::kNoErr)
        err = kindErr;
    lc::IgnoreCode(ConvAbort(ctx, err), "the list goes on with its next object");
    return err;
}

lc::ErrCode ConvertPageFields5x(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec,
                                bool master, std::uint16_t pageNumber)
{
    // The low seven bits are kept and bit 7 marks a master: old 0x01C1 gives 0x0041 for a page and
    // 0x00C1 for a master. Word 2 is not written here; ConvertPages5x puts the object list's id
    // there.
    lc::StoreLE16(rec, static_cast<std::uint16_t>((Word(old) & 0x007F) | (master ? 0x0080 : 0)));
    std::memcpy(rec + 4, old + 4, 196);
    // Two guide arrays share the area: the first from its start, the second up to its end.
    std::size_t first = Word(old + 20);
    // Both counts are in words and come from the file, so their sum is checked before it is used
    // as a copy length.
    std::size_t second = Word(old + 22);
    lc::ErrCode err = lc::kNoErr;
    if (first + second > kGuideArea5xWords) {
        err = kErrConvListMismatch;
        // The first array has precedence and the second gets what is left. In an area of N words,
        // counts of N-3 and 10 become N-3 and 3. The record gets the cut counts, and the page is
        // still converted although an error is returned.
        first = std::min(first, kGuideArea5xWords);
        second = std::min(second, kGuideArea5xWords - first);
        lc::StoreLE16(rec + 20, static_cast<std::uint16_t>(first));
        lc::StoreLE16(rec + 22, static_cast<std::uint16_t>(second));
    }
    constexpr std::size_t kOldEnd = kGuideArea5xOffset + 2 * kGuideArea5xWords;
    constexpr std::size_t kNewEnd = kGuideAreaOffset + 2 * kGuideAreaWords;
    std::memcpy(rec + kGuideAreaOffset, old + kGuideArea5xOffset, 2 * first);
    // The second array is aligned to the end of its area: with a count of 3, the last six bytes of
    // the old area become the last six of the new one. The space between the arrays stays as the
    // caller cleared it.
    std::memcpy(rec + kNewEnd - 2 * second, old + kOldEnd - 2 * second, 2 * second);
    std::int32_t master444 = 0;
    // Masters get 0. In a double-sided document page 4 gets 1 and page 5 gets 2; in a single-sided
    // one each page gets 2.
    if (!master)
        master444 = !ctx->doubleSided ? 2 : (pageNumber % 2 == 0 ? 1 : 2);
    lc::StoreLE32(rec + 444, static_cast<std::uint32_t>(master444));
    // These values and doubleSided are set by ConvertDocFields5x, so the document record has to be
    // converted before any page.
    for (std::size_t i = 0; i < 4; ++i)
        lc::StoreLE32(rec + 448 + 4 * i, static_cast<std::uint32_t>(ctx->oldDocValues[i]));
    std::memcpy(rec + 468, old + 286, 4);
    return err;
}

// Fills a list that already exists; the caller makes newId first, as PageObjects5x does for a
// page.
lc::ErrCode ConvertObjectList5x(ConvContext* ctx, std::int16_t oldId, std::int16_t newId)
{
    return conv60::ConvertObjects(ctx, oldId, newId, kObjectSize5x, kOld60ObjectSize,
                                  &ObjectConverter);
}

lc::ErrCode ConvertPasteboard5x(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    return ConvertObjectList5x(ctx, ctx->sourceListIds[conv5x::kSrcPasteboard],
                               ctx->targetListIds[conv5x::kDstPasteboard]);
}

// The old list holds the masters and the pages together: records 0 and 1 are the masters, the rest
// are pages in order. Both kinds are collected in memory and inserted into their own target lists
// after the loop, so a cancel or a read error inserts neither.
lc::ErrCode ConvertPages5x(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    HSTORELIST oldList = 0;
    HSTORELIST pages = 0;
    HSTORELIST masters = 0;
    lc::ErrCode err = OpenConvList(ctx->source, ctx->sourceListIds[conv5x::kSrcPages], 0,
                                   &oldList, 5, kPageSize5x);
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, ctx->targetListIds[conv5x::kDstPages], 1, &pages);
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, ctx->targetListIds[conv5x::kDstMasters], 1, &masters);
    // The records are built below with these two sizes and inserted as raw bytes, so lists with
    // another element size would take them in at the wrong boundaries.
    if (err == lc::kNoErr && (FSGetListElementSize(pages) != kPageRecordSize60 ||
                              FSGetListElementSize(masters) != kMasterRecordSize60))
        err = kErrConvListMismatch;
    std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(oldList) : 0;
    lc::ErrCode reported = lc::kNoErr;
    // Word 50 is the page count, to which the two masters are added: 10 pages allow 12 records. If
    // the document record cannot be read, the bound is 2 and just the masters are converted.
    const std::uint32_t bound = TargetDocWord(ctx, 50) + 2u;
    if (count > bound) {
        count = bound;
        // Kept apart from err, which would stop the loop; it becomes the result at the end if
        // nothing worse happens.
        reported = kErrConvListMismatch;
    }
    const ShellServices* shell = nullptr;
    // Later progress calls depend on this flag, so steps and endProgress are made only for a level
    // that was really begun.
    const bool levelOpen = err == lc::kNoErr && GetServices(&shell) == lc::kNoErr &&
                           shell->beginProgress(0, 0, static_cast<std::int32_t>(count)) ==
                               lc::kNoErr;
    const std::uint16_t pageCount = TargetDocWord(ctx, 50);
    std::uint16_t pageNumber = TargetDocWord(ctx, 52);
    char countText[16] = {};
    std::snprintf(countText, sizeof countText, "%lu", static_cast<unsigned long>(pageCount));
    char masterName[32] = {};
    lc::IgnoreCode(lc::GetResString(0, kMasterNameString5x, masterName, sizeof masterName),
                   "an unnamed master page without the string");
    std::vector<std::uint8_t> old(kPageSize5x);
    std::vector<std::uint8_t> rec(kMasterRecordSize60);
    // The converted records go in at once, the masters' and the pages'.
    std::vector<std::uint8_t> masterRecords;
    std::vector<std::uint8_t> pageRecords;
    pageRecords.reserve(static_cast<std::size_t>(count) * kPageRecordSize60);
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        if (ConvAbort(ctx, lc::kNoErr) == kErrUserCancelled) {
            err = kErrUserCancelled;
            break;
        }
        if (levelOpen) {
            char number[16] = {};
            // The masters show 1; after them, record 2 shows 1 and record 3 shows 2.
            std::snprintf(number, sizeof number, "%lu",
                          static_cast<unsigned long>(i < 2 ? 1 : i - 1));
            lc::IgnoreCode(shell->setProgressLine2(kConvertingPageString, number, countText),
                           "a cancel is found by the next poll");
        }
        err = FSReadBytes(oldList, static_cast<std::int32_t>(i), 1, old.data());
        if (err != lc::kNoErr)
            break;
        // The buffer is reused, and without this the gap between the guide arrays would keep bytes
        // of the record before.
        std::fill(rec.begin(), rec.end(), 0);
        const bool master = i < 2;
        // The first page, record 2, takes the number from word 52 unchanged. With a start of 5,
        // record 4 is page 7.
        if (i > 2)
            ++pageNumber;
        std::uint8_t* page = master ? rec.data() + kMasterHead : rec.data();
        if (master) {
            CopyFieldText(rec.data(), reinterpret_cast<const std::uint8_t*>(masterName), 32);
            lc::StoreLE16(rec.data() + 32, static_cast<std::uint16_t>(ctx->docValue));
            // The two masters are numbered 2 and 3.
            lc::StoreLE16(rec.data() + 34, static_cast<std::uint16_t>(2 + i));
        }
        const lc::ErrCode own = ConvertPageFields5x(ctx, old.data(), page, master, pageNumber);
        if (own != lc::kNoErr && reported == lc::kNoErr)
            reported = own;
        // A page whose objects fail still goes in, with the list as far as it was filled, or -1 if
        // no list could be made.
        SetId(page + 2, PageObjects5x(ctx, Id(old.data() + 2)));
        std::vector<std::uint8_t>& into = master ? masterRecords : pageRecords;
        into.insert(into.end(), rec.begin(),
                    rec.begin() + (master ? kMasterRecordSize60 : kPageRecordSize60));
        if (levelOpen)
            lc::IgnoreCode(shell->stepProgress(static_cast<std::int32_t>(i + 1)),
                           "a cancel is found by the next poll");
    }
    if (err == lc::kNoErr && !masterRecords.empty())
        err = FSInsertBytes(masters, -2,
                            static_cast<std::uint32_t>(masterRecords.size() / kMasterRecordSize60),
                            0, masterRecords.data());
    if (err == lc::kNoErr && !pageRecords.empty())
        err = FSInsertBytes(pages, -2,
                            static_cast<std::uint32_t>(pageRecords.size() / kPageRecordSize60), 0,
                            pageRecords.data());
    if (pages)
        FSSetListChanged(pages);
    if (masters)
        FSSetListChanged(masters);
    // A false answer from endProgress counts as a cancel but does not replace an earlier error.
    // The level is ended on the error paths too, because the call is made before err is tested.
    if (levelOpen && !shell->endProgress() && err == lc::kNoErr)
        err = kErrUserCancelled;
    conv60::CloseQuietly(masters, "the master pages are written");
    conv60::CloseQuietly(pages, "the pages are written");
    conv60::CloseQuietly(oldList, "the source was only read");
    if (err == lc::kNoErr)
        err = reported;
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}
