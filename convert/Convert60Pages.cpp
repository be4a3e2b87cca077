// Pages, page objects, styles, link records and the print record of a 6.0 store, and the
// final step that ties text blocks to their stories' link records.
#include "convert/Convert60.h"
#include "convert/ConvRecords.h"

#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/SegXformStore.h"
#include "store/services/ShellServices.h"

#include "foundation/ResourceStrings.h"
#include "text/TextSpecs.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using convrec::Word;
using convrec::Id;
using convrec::SetId;
using convrec::SetLong;

// Neither offset nor width is checked, so callers must keep both ranges inside their records, and
// the two records must not overlap.
void Copy(std::uint8_t* rec, const std::uint8_t* old, std::size_t from, std::size_t width,
          std::size_t to)
{
    std::memcpy(rec + to, old + from, width);
}

void CopySame(std::uint8_t* rec, const std::uint8_t* old, std::size_t at, std::size_t width)
{
    Copy(rec, old, at, width, at);
}

using conv60::CopyNamedList;

// ConvertObject60 swaps this marker for kErrObjectKindUnknown before it returns, so the value
// stays between these two functions.
constexpr lc::ErrCode kNoKindPart = static_cast<lc::ErrCode>(0xFFFF);

// Fills the part of an object record, from byte 32 up, that depends on the kind in byte 0.
// ConvertObject60 has zeroed the record and copied the shared head first, so bytes a case does not
// name stay zero. In the cases that go on copying after a list copy fails, the plain fields still
// arrive and the error is returned at the end.
lc::ErrCode ObjectKindPart(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    const std::uint8_t kind = old[0];
    lc::ErrCode err = lc::kNoErr;
    switch (kind) {
    case 1:
        CopySame(rec, old, 32, 12);
        // The id stored at 44 is a list of the target, and it is the word that LinkObjectList
        // later puts into the story's link record. It therefore has to be the new id, or -1 when
        // the block has no such list.
        if (Id(old + 44) != -1)
            err = CopyNamedList(ctx, old, rec, 44, 44, 17, 17);
        else
            SetId(rec + 44, -1);
        SetId(rec + 46, -1);
        CopySame(rec, old, 48, 6);
        SetId(rec + 66, -1);
        SetLong(rec + 68, -1);
        // StoreImplicitXform tests the value at 28, which ConvertObject60 copies before it calls
        // this function.
        if (IsVariantSource(ctx) && (ctx->targetVersion & 0x8000) != 0)
            conv60::StoreImplicitXform(rec);
        break;
    case 2:
    case 6:
    case 9:
    case 10:
    case 15:
        CopySame(rec, old, 32, 16);
        // Kind 6 names a list of type 14 at this place, and the other kinds of this case one of
        // type 15.
        err = CopyNamedList(ctx, old, rec, 48, 48, kind == 6 ? 14 : 15, kind == 6 ? 14 : 15);
        CopySame(rec, old, 50, 1);
        CopySame(rec, old, 52, 64);
        break;
    case 3:
        CopySame(rec, old, 32, 16);
        break;
    case 4:
    case 5:
        CopySame(rec, old, 32, 14);
        // These reference fields are not taken from the old record and start out as -1. Kind 12
        // has the same pattern 20 bytes further on: 162 becomes 182, and the words 166 and 178
        // become 186 and 198.
        for (std::size_t at : {162, 168, 174, 180, 186})
            SetLong(rec + at, -1);
        SetId(rec + 166, -1);
        SetId(rec + 178, -1);
        break;
    case 11: {
        CopySame(rec, old, 32, 16);
        CopySame(rec, old, 50, 1);
        CopySame(rec, old, 52, 8);
        SetLong(rec + 76, -1);
        // Byte 50 decides which type the list at 48 must have: 9 or 10 asks for type 15, any other
        // value for type 14.
        const bool shape = old[50] == 9 || old[50] == 10;
        err = CopyNamedList(ctx, old, rec, 48, 48, shape ? 15 : 14, shape ? 15 : 14);
        if (err == lc::kNoErr)
            err = CopyNamedList(ctx, old, rec, 60, 60, 29, 29);
        // The two lists stand or fall together. When either copy fails, both ids end as -1 and
        // byte 50 as 0, so the record does not name a deleted list or a choice that depends on
        // one. The error is still returned.
        if (err != lc::kNoErr) {
            for (std::size_t at : {48, 60}) {
                if (Id(rec + at) != -1)
                    lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + at)),
                                   "the object keeps neither list");
                SetId(rec + at, -1);
            }
            rec[50] = 0;
        }
        break;
    }
    case 12:
        CopySame(rec, old, 32, 14);
        if (Id(old + 46) != -1)
            err = CopyNamedList(ctx, old, rec, 46, 46, 17, 17);
        else
            SetId(rec + 46, -1);
        CopySame(rec, old, 48, 18);
        for (std::size_t at : {182, 188, 194, 200, 206})
            SetLong(rec + at, -1);
        SetId(rec + 186, -1);
        SetId(rec + 198, -1);
        break;
    case 14:
        CopySame(rec, old, 32, 14);
        break;
    // Nothing from byte 32 up is written for an unlisted kind; the caller marks the record and
    // still fills the fields that all kinds share.
    default:
        return kNoKindPart;
    }
    return err;
}

// Page records: the guide area holds word 20's count of words from its start and word 22's
// count from its end. Counts that together pass the area are cut to it in the new record
// (kErrConvListMismatch); *first and *second get the counts that fit.
lc::ErrCode FitGuideCounts(const std::uint8_t* old, std::uint8_t* rec, std::size_t* first,
                           std::size_t* second)
{
    *first = Word(old + 20);
    *second = Word(old + 22);
    lc::ErrCode err = lc::kNoErr;
    // The first count is cut before the second is looked at, because the unsigned subtraction
    // below would wrap if it were larger than the area.
    if (*first > kGuideAreaWords) {
        *first = kGuideAreaWords;
        err = kErrConvListMismatch;
    }
    // The first count has precedence. If the area were 10 words, counts of 7 and 5 would become 7
    // and 3, and counts of 12 and 5 would become 10 and 0.
    if (*second > kGuideAreaWords - *first) {
        *second = kGuideAreaWords - *first;
        err = kErrConvListMismatch;
    }
    // The fitted counts replace whatever was copied into words 20 and 22, so this has to run after
    // the copy of those words.
    lc::StoreLE16(rec + 20, static_cast<std::uint16_t>(*first));
    lc::StoreLE16(rec + 22, static_cast<std::uint16_t>(*second));
    return err;
}

// Copies exactly the guide words the counts name.
lc::ErrCode CopyGuides(const std::uint8_t* old, std::uint8_t* rec)
{
    std::size_t first = 0;
    std::size_t second = 0;
    // The lengths of both copies below come from the fitted counts. Their sum is at most the area,
    // so the run from the front and the run from the back neither overlap nor leave it. The words
    // between them stay zero because PageFields cleared the record.
    const lc::ErrCode err = FitGuideCounts(old, rec, &first, &second);
    const std::size_t end = kGuideAreaOffset + 2 * kGuideAreaWords;
    std::memcpy(rec + kGuideAreaOffset, old + kGuideAreaOffset, 2 * first);
    std::memcpy(rec + end - 2 * second, old + end - 2 * second, 2 * second);
    return err;
}

// The page record without its object list: the variant layout field by field, the plain one
// whole.
lc::ErrCode PageFields(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec,
                       bool whole)
{
    (void)ctx;
    // The plain layout is copied with the source's object list id still in word 2, which
    // PageRecord then replaces. Guide words outside the counts are copied too; only the counts are
    // corrected.
    if (whole) {
        std::memcpy(rec, old, kPageRecordSize60);
        std::size_t first = 0;
        std::size_t second = 0;
        return FitGuideCounts(old, rec, &first, &second);
    }
    // Bytes not copied below, such as byte 1, the words 2 and the bytes 464-467, come out as zero.
    std::memset(rec, 0, kPageRecordSize60);
    rec[0] = old[0];
    CopySame(rec, old, 4, 28);     // words 4 and 6, values 8 and 12, words 16-30
    CopySame(rec, old, 32, 168);   // the 84 words 32-199
    // Must follow the copy of bytes 4-31, which brings over the uncorrected counts in words 20 and
    // 22.
    const lc::ErrCode err = CopyGuides(old, rec);
    CopySame(rec, old, 444, 20);   // 444-463
    CopySame(rec, old, 468, 4);
    return err;
}

// Makes a new object list in the target for each page and converts the old page's objects into it.
// A guide mismatch does not hold back the objects, and it is the error returned when both steps
// fail. If no list can be made, word 2 becomes -1 and LinkTextBlocks60 passes the page by.
lc::ErrCode PageRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, bool whole)
{
    lc::ErrCode err = PageFields(ctx, old, rec, whole);
    std::int16_t objects = -1;
    lc::ErrCode made = conv60::NewTargetList(ctx, 25, &objects);
    SetId(rec + 2, objects);
    if (made == lc::kNoErr)
        made = ConvertObjectList60(ctx, Id(old + 2), objects);
    return err != lc::kNoErr ? err : made;
}

// A plain source takes the whole-record copy, a variant source the field-by-field one.
lc::ErrCode PageConverter(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    return PageRecord(ctx, old, rec, !IsVariantSource(ctx));
}

// A master record is a page record behind a 36-byte head. The page part is converted field by
// field for both kinds of source, unlike an ordinary page.
lc::ErrCode MasterConverter(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 36);   // name, words 32 and 34
    return PageRecord(ctx, old + 36, rec + 36, false);
}

lc::ErrCode ObjectConverter(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    return ConvertObject60(ctx, old, rec);
}

lc::ErrCode LinkConverter(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    return ConvertLinkRecord60(ctx, old, rec);
}

// Carried through one walk over the styles by way of ListWalk::arg, so that made-up names get
// consecutive numbers.
struct StyleState {
    std::uint32_t rebuilt = 0;
};

// Writes the variant layout whichever layout the source has. A style is kept when it has a name
// and the key inside its ParaSpec, at 172, equals the key at its end; otherwise it is rebuilt
// under the same end key. The function does not clear the record itself and relies on the zeroed
// slot from WalkList.
lc::ErrCode StyleConverter(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec,
                           void* arg)
{
    auto* state = static_cast<StyleState*>(arg);
    const bool variant = IsVariantSource(ctx);
    // From the name on, plain fields lie 20 bytes lower: the name at 276 instead of 296, the key
    // at 330 instead of 350. The TypeSpec in front of them lies only 12 lower, at 246 instead of
    // 258, so it gets its own offsets below.
    const std::size_t shift = variant ? 0 : 20;   // plain fields behind the ParaSpec
    const std::uint32_t key = lc::LoadLE32(old + 350 - shift);
    const bool named = old[296 - (variant ? 0 : 20)] != 0;
    if (named && lc::LoadLE32(old + 172) == key) {
        // Only the low byte of the first word is kept: 0x1234 would become 0x0034.
        lc::StoreLE16(rec, Word(old) & 0x00FF);
        CopySame(rec, old, 2, kTabSpecSize);
        if (variant) {
            CopySame(rec, old, 166, kParaSpecSize);
            CopySame(rec, old, 258, kTypeSpecSize);
        } else {
            // The plain ParaSpec is shorter than the one written here. Laying it over a default
            // one leaves default values, not zeros, in the tail it lacks.
            lc::ParaSpec para{};
            lc::InitDefaultParaSpec(para, 0, lc::MeasureSystem::Inch);
            std::memcpy(rec + 166, &para, kParaSpecSize);
            Copy(rec, old, 166, kPlainParaSpecSize, 166);
            Copy(rec, old, 246, kPlainTypeSpecSize, 258);
        }
        // 58 bytes from 296 reach up to 353, which takes in the four-byte key at 350.
        Copy(rec, old, 296 - shift, 58, 296);   // name to the key
        return lc::kNoErr;
    }
    // Rebuilt from the converted defaults under a made-up name.
    return conv60::RebuildStyle(rec, key, &state->rebuilt);
}

// After the whole copy, one flag bit is cleared in each of the words 0, 4 and 492. The word at 514
// still holds a list id of the source at that point, and the last step replaces it with the id of
// the copy in the target.
lc::ErrCode PrintConverter(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, kPrintRecordSize60);
    lc::StoreLE16(rec, Word(rec) & ~0x0040u);
    lc::StoreLE16(rec + 4, Word(rec + 4) & ~0x0800u);
    lc::StoreLE16(rec + 492, Word(rec + 492) & ~0x0200u);
    return CopyNamedList(ctx, old, rec, 514, 514, 4, 4);
}

// The objects of one object list whose kind is 1 (text blocks) are tied to their story's
// link record: the record keyed by the object's value at 36 in the link list of the story
// keyed by its value at 32 gets the object's word 44. The blocks noted while the list was
// converted stand for its records while the list is as it was then.
lc::ErrCode LinkObjectList(HSTORE target, HSTORELIST stories, std::int16_t objectsId,
                           const conv60::TextBlockNotes* notes)
{
    // Objects are opened for reading only; the writes go to the link lists. A block whose story,
    // link list or link record cannot be found is skipped without an error, so one loose block
    // does not stop the rest.
    HSTORELIST objects = 0;
    lc::ErrCode err = FSOpenList(target, objectsId, 0, &objects);
    if (err != lc::kNoErr)
        return err;
    // The blocks of one story follow each other: its link list stays open from one to the
    // next, and its story record is looked up once.
    std::uint32_t storyKey = 0;
    // Zero may be a real story key, so the start value of storyKey cannot tell that no story was
    // looked up yet; this flag does.
    bool haveStory = false;
    std::int16_t linksId = -1;   // the link list of storyKey; -1 when it has none
    HSTORELIST links = 0;
    const auto linkBlock = [&](std::uint32_t key, std::uint32_t linkKey,
                               const std::uint8_t* word) {
        // Blocks with the story keys 5, 5, 8 cause two lookups. A failed lookup is remembered as
        // well, by linksId at -1, and is not repeated for the next block of that story.
        if (!haveStory || key != storyKey) {
            storyKey = key;
            haveStory = true;
            const std::int16_t before = linksId;
            linksId = -1;
            const std::int32_t storyAt = FSIndexOfId(stories, static_cast<std::int32_t>(key));
            std::uint8_t story[kStorySizeVariant] = {};
            if (storyAt >= 0 && FSReadBytes(stories, storyAt, 1, story) == lc::kNoErr)
                linksId = Id(story);
            // The open list is closed only when the new story names another one, so two stories
            // that share a link list go on with the same handle. Clearing the handle lets the next
            // test open the new list.
            if (links && linksId != before) {
                conv60::CloseQuietly(links, "the link records are written");
                links = 0;
            }
            if (!links && linksId != -1 && FSOpenList(target, linksId, 1, &links) != lc::kNoErr)
                links = 0;
        }
        if (!links)
            return lc::kNoErr;
        const std::int32_t linkAt = FSIndexOfId(links, static_cast<std::int32_t>(linkKey));
        if (linkAt < 0)
            return lc::kNoErr;
        std::uint8_t* link = FSLockElement(links, linkAt, 0);
        if (!link)
            return lc::kNoErr;
        // Both sides hold the word in store byte order, so the two bytes are moved without
        // conversion. The write goes straight into the store's block, and for that reason the list
        // and its current block are marked changed right after it.
        std::memcpy(link + 16, word, 2);
        FSSetListChanged(links);
        return FSMarkModified(FSGetListCurrentBlock(links));
    };
    const conv60::NotedObjectList* noted = nullptr;
    // Notes are looked up by the target's list id, and the stamp must match as well: a list
    // changed since then is read again from its records. Without notes the result is the same,
    // only reached by reading.
    if (notes) {
        const auto it = notes->lists.find(objectsId);
        if (it != notes->lists.end() && it->second.stamp == FSListStamp(objects))
            noted = &it->second;
    }
    if (noted) {
        for (std::size_t i = 0; i < noted->blocks.size() && err == lc::kNoErr; ++i) {
            const conv60::TextBlockNote& note = noted->blocks[i];
            err = linkBlock(note.story, note.link, note.word);
        }
    } else {
        const std::uint32_t count = FSGetListElementCount(objects);
        const std::uint16_t size = FSGetListElementSize(objects);
        // Read in place, a block at a time: the objects list does not change while the links
        // are written.
        std::uint8_t* seg = nullptr;
        std::uint8_t* blockEnd = nullptr;
        for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i, seg += size) {
            // Both pointers start as null, so the first round fetches a block. After that seg
            // advances by one element until it meets the end of the block, and the next index is
            // fetched anew.
            if (seg == blockEnd) {
                err = FSReadElement(objects, static_cast<std::int32_t>(i), &seg, &blockEnd);
                if (err != lc::kNoErr)
                    break;
            }
            if (seg[0] == 1)
                err = linkBlock(lc::LoadLE32(seg + 32), lc::LoadLE32(seg + 36), seg + 44);
        }
    }
    // Reached after errors too, so both handles are closed on every path once the objects list is
    // open.
    conv60::CloseQuietly(links, "the link records are written");
    conv60::CloseQuietly(objects, "the objects were only read");
    return err;
}

}  // namespace

namespace conv60 {

// Accepts a handle of 0, which lets callers close lists they may never have opened. The result of
// closing is dropped, with `why` as the stated reason.
void CloseQuietly(HSTORELIST list, const char* why)
{
    if (list)
        lc::IgnoreCode(FSCloseList(list), why);
}

// On failure *id is -1 whatever the store left there, so a caller can put it into a record without
// looking at the error first.
lc::ErrCode NewTargetList(ConvContext* ctx, std::uint8_t type, std::int16_t* id)
{
    *id = -1;
    const lc::ErrCode err = FSNewList(ctx->target, type, id);
    if (err != lc::kNoErr)
        *id = -1;
    return err;
}

// The ids 0 and -1 both stand for no list and give a count of 0 without an error.
lc::ErrCode SourceCount(ConvContext* ctx, std::int16_t id, std::uint32_t* count)
{
    *count = 0;
    if (id == 0 || id == -1)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(ctx->source, id, 0, &list); err != lc::kNoErr)
        return err;
    *count = FSGetListElementCount(list);
    return FSCloseList(list);
}

namespace {

// Notes the text blocks of the object list `id` when `records` (count of them) are all it
// holds; a list it cannot note is left without notes, and so read by the linking.
void NoteTextBlocks(TextBlockNotes* notes, HSTORELIST list, std::int16_t id,
                    const std::uint8_t* records, std::uint32_t count, std::uint16_t size)
{
    // Notes only spare the linking a second read, so running out of memory here is not an error of
    // the conversion. Old notes under the same id go first, so no path leaves outdated ones
    // behind.
    try {
        notes->lists.erase(id);
        // If the list already held records before this walk, the converted ones are not all of it,
        // and notes would miss blocks.
        if (FSGetListElementCount(list) != count)
            return;
        NotedObjectList noted;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* rec = records + static_cast<std::size_t>(i) * size;
            if (rec[0] != 1)
                continue;
            TextBlockNote note;
            // The offsets 32, 36 and 44 must stay the same as those LinkObjectList uses when it
            // reads the records itself.
            note.story = lc::LoadLE32(rec + 32);
            note.link = lc::LoadLE32(rec + 36);
            std::memcpy(note.word, rec + 44, 2);
            noted.blocks.push_back(note);
        }
        // Taken after the records are inserted and the list is marked changed, since
        // LinkObjectList compares it with the stamp of the finished list.
        noted.stamp = FSListStamp(list);
        notes->lists[id] = std::move(noted);
    } catch (const std::bad_alloc&) {
        notes->lists.erase(id);
    }
}

}  // namespace

// The common loop behind the list conversions. `err` holds what ends the walk (opening, reading, a
// cancel, inserting), while `first` holds the first failure of a single record, after which the
// walk goes on. Nothing is inserted when the walk is ended early, so the target list gets the
// complete batch or none of it. Converters may start walks of their own, as a page does for its
// objects.
lc::ErrCode WalkList(ConvContext* ctx, const ListWalk& walk)
{
    // A cancel stays in force: once it is the pass's first error, later walks return before they
    // open anything.
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    HSTORELIST oldList = 0;
    HSTORELIST newList = 0;
    lc::ErrCode err =
        OpenConvList(ctx->source, walk.oldId, 0, &oldList, walk.oldType, walk.oldSize);
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, walk.newId, 1, &newList);
    // The loop steps through the source by oldSize and lays out the new records by newSize. If
    // either differed from the real element size, records would be read or inserted at shifted
    // positions.
    if (err == lc::kNoErr && (FSGetListElementSize(newList) != walk.newSize ||
                              FSGetListElementSize(oldList) != walk.oldSize))
        err = kErrConvListMismatch;
    // With an error this is 0, which makes the buffer empty and skips the loop.
    const std::uint32_t count =
        err == lc::kNoErr ? std::min(FSGetListElementCount(oldList), walk.limit) : 0;
    // The old records are read where they are, a block at a time: the source only is read.
    std::uint8_t* from = nullptr;
    std::uint8_t* blockEnd = nullptr;
    // Each record is converted in place, into its zeroed slot of the records that go in at
    // once; a dropped record's slot takes the next one.
    std::vector<std::uint8_t> converted(static_cast<std::size_t>(count) * walk.newSize);
    std::uint32_t kept = 0;
    lc::ErrCode first = lc::kNoErr;
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        if (walk.pollCancel && ConvAbort(ctx, lc::kNoErr) == kErrUserCancelled) {
            err = kErrUserCancelled;
            break;
        }
        if (from == blockEnd) {
            err = FSReadElement(oldList, static_cast<std::int32_t>(i), &from, &blockEnd);
            if (err != lc::kNoErr)
                break;
        }
        // The slot follows `kept`, not `i`. With three records of which the second is dropped, the
        // first goes to slot 0 and the third to slot 1, and two are inserted.
        std::uint8_t* rec = converted.data() + static_cast<std::size_t>(kept) * walk.newSize;
        const lc::ErrCode own = walk.convert(ctx, from, rec, walk.arg);
        if (own != lc::kNoErr && first == lc::kNoErr)
            first = own;
        // A cancel is the one record result that ends the walk; setting err also prevents the
        // insert.
        if (own == kErrUserCancelled) {
            err = own;
            break;
        }
        // A failed record still counts unless the walk asks to drop it. The slot of a dropped one
        // is cleared because the converter may have filled part of it, and the next converter
        // expects zeros.
        if (own == lc::kNoErr || !walk.dropFailed)
            ++kept;
        else
            std::fill_n(rec, walk.newSize, std::uint8_t{0});
        from += walk.oldSize;
    }
    // The converted records go in at once.
    if (err == lc::kNoErr && kept > 0)
        err = FSInsertBytes(newList, -2, kept, 0, converted.data());
    if (newList)
        FSSetListChanged(newList);
    // Needs the list still open, for its count and stamp, and the buffer still filled.
    if (err == lc::kNoErr && walk.objects && ctx->textBlockNotes)
        NoteTextBlocks(ctx->textBlockNotes, newList, walk.newId, converted.data(), kept,
                       walk.newSize);
    CloseQuietly(newList, "the converted records are written");
    CloseQuietly(oldList, "the source was only read");
    // An error that ended the walk outranks that of a single record.
    return err != lc::kNoErr ? err : first;
}

}  // namespace conv60

// Copies the list named at `at` in the old record to the target and writes the new id at `to`. The
// field is written on failure too, so an id of the source, which means nothing in the target, does
// not remain there.
lc::ErrCode conv60::CopyNamedList(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec,
                                  std::size_t at, std::size_t to, std::uint8_t checkType,
                                  std::uint8_t newType)
{
    std::int16_t id = -1;
    const lc::ErrCode err = CopyConvListAs(ctx, Id(old + at), &id, checkType, newType);
    SetId(rec + to, id);
    return err;
}

// Builds a style from the specs in the current publication's settings, which must be in place by
// then. The record is complete and usable, yet the result is kErrStyleRebuilt each time, so that
// the loss gets reported. Word 0 is not written and keeps what the caller put there.
lc::ErrCode conv60::RebuildStyle(std::uint8_t* rec, std::uint32_t key, std::uint32_t* rebuilt)
{
    const DEFAULTSREC& defaults = CurrentPub().settings;
    const auto* settings = reinterpret_cast<const std::uint8_t*>(&defaults);
    std::memcpy(rec + 2, settings + 1090, kTabSpecSize);
    std::memcpy(rec + 166, settings + 998, kParaSpecSize);
    std::memcpy(rec + 258, settings + 960, kTypeSpecSize);
    // Together with the word at 336 these fill 328-349 without a gap, from the end of the 32-byte
    // name to the key at 350.
    for (std::size_t at : {328, 332, 338, 342, 346})
        SetLong(rec + at, -1);
    SetId(rec + 336, -1);
    // This and the next two stores change bytes inside the specs copied above (172 and 178 in the
    // ParaSpec, 262 in the TypeSpec), so they must come after those copies. Writing the key at
    // both 172 and 350 restores the match that StyleConverter tests.
    lc::StoreLE32(rec + 172, key);
    lc::StoreLE16(rec + 262, 120);
    lc::StoreLE16(rec + 178, 480);
    lc::StoreLE32(rec + 350, key);
    conv60::NameRebuiltStyle(rec + 296, rebuilt);
    return kErrStyleRebuilt;
}

// Acts only on records whose value at 28 is -2 and leaves others as they are. The record is a bare
// byte buffer, so it is copied into a real SEGMENT and back; it must hold at least sizeof(SEGMENT)
// bytes.
void conv60::StoreImplicitXform(std::uint8_t* rec)
{
    if (static_cast<std::int32_t>(lc::LoadLE32(rec + 28)) != -2)
        return;
    SEGMENT seg;
    std::memcpy(&seg, rec, sizeof seg);
    SetSegImplicitXform(&seg);
    std::memcpy(rec, &seg, sizeof seg);
}

// The counter is raised before use, so the first rebuilt style gets number 1. With a base of
// "Style " the names would run "Style 1", "Style 2"; with no string found they are just "1", "2".
void conv60::NameRebuiltStyle(std::uint8_t* field, std::uint32_t* rebuilt)
{
    char base[33] = {};
    lc::IgnoreCode(lc::GetResString(0, kRebuiltStyleNameString, base, sizeof base),
                   "the number alone names the style without the string");
    char name[64] = {};
    std::snprintf(name, sizeof name, "%s%u", base, ++*rebuilt);
    CopyFieldText(field, reinterpret_cast<const std::uint8_t*>(name), 32);
}

// Converts one object: the shared head, its point list, the part for its kind, then the shared
// tail at new offsets. `rec` must have room for kNewObjectSize bytes and is cleared here, so old
// content does not matter.
lc::ErrCode ConvertObject60(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    std::memset(rec, 0, kNewObjectSize);
    CopySame(rec, old, 0, 26);
    std::int16_t points = -1;
    const std::int16_t oldPoints = Id(old + 26);
    lc::ErrCode err = lc::kNoErr;
    // Records of kind 0 do not get their list copied. For them, and for the ids 0 and -1, the new
    // record says -1.
    if (old[0] != 0 && oldPoints != 0 && oldPoints != -1)
        err = CopyConvList(ctx, oldPoints, &points, 17);
    SetId(rec + 26, points);
    if (err != lc::kNoErr)
        return err;
    CopySame(rec, old, 28, 4);
    err = ObjectKindPart(ctx, old, rec);
    if (err == kNoKindPart) {
        // The low byte with the kind survives, bits 8-11 are cleared and bit 12 is set: a first
        // word of 0x0307 becomes 0x1007.
        lc::StoreLE16(rec, static_cast<std::uint16_t>((Word(old) & ~0x0F00u) | 0x1000u));
        err = kErrObjectKindUnknown;
    }
    // The key of the containing group: a 6.0 record without a group holds -1, or 0 where it
    // was a frame's content; the current record names no group with -1.
    const std::int32_t group = convrec::Long(old + 118);
    // The tail is read from 118 up and written from 220 up for every kind. The copies by kind stay
    // below both: kind 2 reads up to 115, kind 12 writes up to 209.
    SetLong(rec + 220, group == 0 ? -1 : group);
    Copy(rec, old, 122, 2, 224);
    Copy(rec, old, 124, 4, 226);
    rec[230] = 1;
    SetLong(rec + 246, -1);
    SetLong(rec + 250, -1);
    Copy(rec, old, 132, 4, 254);
    // A cancel is polled by the walk over the objects; a loss is reported here.
    if (err != lc::kNoErr)
        lc::IgnoreCode(ConvAbort(ctx, err), "the list goes on with its next object");
    return err;
}

// Word 2 is no valid list id afterwards: it is the source's own id for a plain source and 0 for a
// variant one. The caller has to set it.
lc::ErrCode ConvertPageRecord60(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    return PageFields(ctx, old, rec, !IsVariantSource(ctx));
}

lc::ErrCode ConvertLinkRecord60(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    std::memset(rec, 0, kLinkRecordSize60);
    // Word 16 comes over with its old value here; LinkTextBlocks60 overwrites it in each record
    // that a text block points to.
    CopySame(rec, old, 0, 306);   // 0-291, the values 292-303 and the word 304
    const std::uint16_t kind = Word(old + 306);
    // Kinds 0-6 keep their number, 7 becomes 0, and from 8 on 493 is added, so 8 becomes 501.
    lc::StoreLE16(rec + 306,
                  static_cast<std::uint16_t>(kind <= 6 ? kind : kind == 7 ? 0 : kind + 493));
    // The ranges copied from here leave out the words 312, 314, 316 and 326, which hold list ids
    // and are filled with ids of the target below.
    CopySame(rec, old, 308, 4);
    CopySame(rec, old, 318, 4);
    CopySame(rec, old, 322, 4);
    CopySame(rec, old, 328, 4);
    std::uint8_t ownType = 0;
    lc::ErrCode err = lc::kNoErr;
    // This list has no fixed type, so the source is asked for it and the copy keeps it. If the
    // type cannot be found, the field stays -1 and no error is returned.
    SetId(rec + 312, -1);
    if (GetConvListType(ctx, Id(old + 312), &ownType) == lc::kNoErr)
        err = CopyNamedList(ctx, old, rec, 312, 312, ownType, ownType);
    const struct {
        std::size_t at;
        std::uint8_t type;
    } kLists[] = {{314, 14}, {316, 36}, {326, 41}};
    // Each list is tried even after another has failed, so one loss does not cost the others; the
    // first error is the one returned.
    for (const auto& list : kLists) {
        const lc::ErrCode own = CopyNamedList(ctx, old, rec, list.at, list.at, list.type,
                                              list.type);
        if (err == lc::kNoErr)
            err = own;
    }
    return err;
}

lc::ErrCode conv60::ConvertObjects(ConvContext* ctx, std::int16_t oldId, std::int16_t newId,
                                   std::uint16_t oldSize, std::uint16_t newSize,
                                   RecordConverter convert)
{
    // A missing list on either side is reported as an error here, not taken as an empty list.
    if (oldId == -1 || newId == -1) {
        lc::IgnoreCode(ConvAbort(ctx, kErrNotConvertible), "the pass goes on");
        return kErrNotConvertible;
    }
    conv60::ListWalk walk;
    walk.oldId = oldId;
    walk.oldType = 25;
    walk.oldSize = oldSize;
    walk.newId = newId;
    walk.newSize = newSize;
    walk.pollCancel = true;
    walk.convert = convert;
    // Makes WalkList note the text blocks of this list for the linking step.
    walk.objects = true;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

lc::ErrCode ConvertObjectList60(ConvContext* ctx, std::int16_t oldId, std::int16_t newId)
{
    return conv60::ConvertObjects(ctx, oldId, newId, kOld60ObjectSize, kNewObjectSize,
                                  &ObjectConverter);
}

lc::ErrCode ConvertLinkRecords60(ConvContext* ctx)
{
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[4];
    walk.oldType = 16;
    walk.oldSize = kLinkRecordSize60;
    walk.newId = ctx->targetListIds[4];
    walk.newSize = kLinkRecordSize60;
    walk.convert = &LinkConverter;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

lc::ErrCode ConvertStyles60(ConvContext* ctx)
{
    // Lives for the whole walk, which holds a pointer to it; the numbering starts again with each
    // call.
    StyleState state;
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[6];
    walk.oldType = 20;
    // The old size depends on the source, the new one does not: plain styles are widened to the
    // variant layout.
    walk.oldSize = IsVariantSource(ctx) ? kStyleSizeVariant : kStyleSizePlain;
    walk.newId = ctx->targetListIds[6];
    walk.newSize = kStyleSizeVariant;
    walk.convert = &StyleConverter;
    walk.arg = &state;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

lc::ErrCode ConvertPasteboard60(ConvContext* ctx)
{
    // The pasteboard is a bare object list with no page record around it, which is why
    // LinkTextBlocks60 visits it separately.
    return ConvertObjectList60(ctx, ctx->sourceListIds[5], ctx->targetListIds[5]);
}

lc::ErrCode ConvertMasterPages60(ConvContext* ctx)
{
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[1];
    walk.oldType = 47;
    walk.oldSize = kMasterRecordSize60;
    walk.newId = ctx->targetListIds[1];
    walk.newSize = kMasterRecordSize60;
    walk.pollCancel = true;
    walk.convert = &MasterConverter;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

lc::ErrCode ConvertPages60(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    std::uint32_t count = 0;
    // The smaller of the list's count and the settings' page count wins, so the settings must be
    // converted first. With 12 records and 10 pages the mismatch is reported and 10 are converted;
    // with 8 records and 10 pages all 8 are, without a report.
    lc::ErrCode err = conv60::SourceCount(ctx, ctx->sourceListIds[0], &count);
    const std::uint32_t pages = lc::LoadLE16(reinterpret_cast<const std::uint8_t*>(
                                                 &CurrentPub().settings) + 50);
    if (err == lc::kNoErr && count > pages)
        lc::IgnoreCode(ConvAbort(ctx, kErrConvListMismatch), "the extra pages are dropped");
    const ShellServices* shell = nullptr;
    const bool haveShell = GetServices(&shell) == lc::kNoErr;
    const std::uint32_t total = std::min(count, pages);
    // Remembers whether a progress level was really begun, so that it is ended exactly then.
    // Without shell services the pages are converted with no progress shown.
    bool levelOpen = false;
    if (err == lc::kNoErr && haveShell)
        levelOpen = shell->beginProgress(0, 0, static_cast<std::int32_t>(total)) == lc::kNoErr;
    if (err == lc::kNoErr) {
        conv60::ListWalk walk;
        walk.oldId = ctx->sourceListIds[0];
        walk.oldType = 5;
        walk.oldSize = kPageRecordSize60;
        walk.newId = ctx->targetListIds[0];
        walk.newSize = kPageRecordSize60;
        walk.limit = total;
        walk.pollCancel = true;
        walk.convert = &PageConverter;
        err = conv60::WalkList(ctx, walk);
    }
    // The order of the tests matters: levelOpen guards a shell pointer that may be null, and
    // endProgress is called before err is looked at, so the level is closed after a failure too. A
    // false result counts as a cancel but does not replace an earlier error.
    if (levelOpen && !shell->endProgress() && err == lc::kNoErr)
        err = kErrUserCancelled;
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

lc::ErrCode ConvertPrintRecord60(ConvContext* ctx)
{
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[13];
    walk.oldType = 45;
    walk.oldSize = kPrintRecordSize60;
    // The print record sits at index 13 in the source and at 16 in the target. Only the first
    // record is taken over.
    walk.newId = ctx->targetListIds[16];
    walk.newSize = kPrintRecordSize60;
    walk.limit = 1;
    walk.convert = &PrintConverter;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

// Works on the target alone and must run after pages, pasteboard, stories and link records are
// converted, since it follows the new ids from one to the next. The first error ends it; links
// written by then remain.
lc::ErrCode LinkTextBlocks60(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    HSTORELIST pages = 0;
    HSTORELIST stories = 0;
    lc::ErrCode err = FSOpenList(ctx->target, ctx->targetListIds[0], 0, &pages);
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, ctx->targetListIds[2], 0, &stories);
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(pages) : 0;
    std::vector<std::uint8_t> page(kPageRecordSize60);
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        err = FSReadBytes(pages, static_cast<std::int32_t>(i), 1, page.data());
        // Word 2 is the page's object list, and -1 marks a page for which none could be made.
        if (err == lc::kNoErr && Id(page.data() + 2) != -1)
            err = LinkObjectList(ctx->target, stories, Id(page.data() + 2), ctx->textBlockNotes);
    }
    if (err == lc::kNoErr && ctx->targetListIds[5] != -1)
        err = LinkObjectList(ctx->target, stories, ctx->targetListIds[5], ctx->textBlockNotes);
    // The stories list is shared by all the calls above, so it is closed only here. A list that
    // failed to open still has the handle 0, which CloseQuietly ignores.
    conv60::CloseQuietly(stories, "the stories were only read");
    conv60::CloseQuietly(pages, "the pages were only read");
    lc::IgnoreCode(ConvAbort(ctx, err), "the last step's code is the pass's");
    return err;
}
