// The 4.x pass: its order of steps, the document record and its lists, and the last step that
// links text blocks to their stories' text-block records.
#include "convert/Convert4x.h"
#include "convert/ConvRecords.h"
#include "convert/Convert5x.h"
#include "convert/Convert60.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/services/ShellServices.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/store/StoreDesc.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

using convrec::Id;
using convrec::SetId;
using convrec::Word;

// Converts a 4.x store into a target store in the 5.0 record layout, with ConvertFrom4x as the way
// in. The document record goes first: its step rewrites the fields, makes or copies the lists and
// fills the context's source and target list ids, by which the later steps find their lists. The
// target then becomes the current publication, the lists are converted one after another, and a
// last walk over the objects of the pages and the pasteboard completes the text-block records.
// Since the steps change the current publication, its state is saved before the first of them and
// loaded again at the end, after a failure too.
constexpr std::uint16_t kDocSize50 = 1376;
constexpr std::size_t kOldDefaults = 328;
// Where the defaults begin in the 4.x and the 5.0 document record. ConvertDocDefaults4 subtracts
// these from record offsets, so both must match the pointers ConvertDocFields4 passes to it.
constexpr std::size_t kNewDefaults = 332;

// 4.x record sizes that differ from the 5.0 table, by record type.
struct SizeOf4x {
    std::uint8_t type;
    std::uint16_t size;
};
// InitStoreDesc4x finds the entry to change by the type code, so the order of the rows does not
// matter.
constexpr SizeOf4x kSizes4x[] = {{5, kPageSize4x},     {11, kParaSpecSize4x}, {19, kFontSize4x},
                                 {20, kStyleSize4x},   {21, kColorSize4x},    {24, kDocSize4x},
                                 {16, kGraphicSize4x}, {18, kInlineGraphicSize4x},
                                 {25, kObjectSize4x},  {26, kStorySize4x},    {28, kTypeSpecSize4x}};

void Copy(std::uint8_t* rec, std::size_t to, const std::uint8_t* old, std::size_t from,
          std::size_t width)
{
    std::memcpy(rec + to, old + from, width);
}

// Moves the defaults piece by piece, because the distance between old and new offsets changes
// along the way: 8 at word 332, 20 from 452 on, 24 from 784 on. The record must be zeroed
// beforehand, since bytes without a 4.x source are left as they are.
void ConvertDocDefaults4(const std::uint8_t* old, std::uint8_t* rec)
{
    // `old` and `rec` point at the sub-records (4.x 328, 5.0 332); offsets are the record's.
    const auto at = [&](std::size_t to, std::size_t from, std::size_t width) {
        // For example at(338, 330, 1) copies byte 2 of the old sub-record to byte 6 of the new
        // one.
        Copy(rec, to - kNewDefaults, old, from - kOldDefaults, width);
    };
    const auto text = [&](std::size_t to, std::size_t from, std::size_t width) {
        CopyFieldText(rec + to - kNewDefaults, old + from - kOldDefaults, width);
    };
    const auto o = [&](std::size_t from) { return old[from - kOldDefaults]; };
    at(332, 328, 1);
    // The old byte 329 holds two things: bit 7 stays a flag in byte 333, and the low seven bits
    // are a line-weight code that becomes a dword at 334. So 0x83 gives 0x80 and 1280.
    rec[333 - kNewDefaults] = static_cast<std::uint8_t>(o(329) & 0x80);
    lc::StoreLE32(rec + 334 - kNewDefaults, LineWeightFromCode4(o(329) & 0x7F));
    at(338, 330, 1);
    // The one 4.x word 332 supplies both 5.0 words, 340 and 342.
    at(340, 332, 2);
    at(342, 332, 2);
    at(344, 334, 4);
    lc::StoreLE16(rec + 348 - kNewDefaults,
                  ConvertTextFlags4(Word(old + 338 - kOldDefaults),
                                    Word(rec + 348 - kNewDefaults), true));
    ConvertTypeSpec4(old + 340 - kOldDefaults, rec + 350 - kNewDefaults);
    ConvertParaSpec4(old + 370 - kOldDefaults, rec + 384 - kNewDefaults);
    at(472, 452, kTabSpecSize);
    at(636, 616, 2);
    at(638, 618, 12);
    text(650, 630, 16);
    at(666, 646, 6);
    text(672, 652, 32);
    text(704, 684, 8);
    at(712, 692, 6);
    text(720, 700, 32);
    at(752, 732, 2);
    for (std::size_t i = 0; i < 6; ++i)
        text(754 + 8 * i, 734 + 8 * i, 8);
    lc::StoreLE16(rec + 802 - kNewDefaults,
                  static_cast<std::uint16_t>(Word(old + 782 - kOldDefaults) & 0x3FFF));
    at(808, 784, 6);
    // Word 806 has no 4.x counterpart and gets a fixed value; the old data goes on at 808, taken
    // from 784.
    lc::StoreLE16(rec + 806 - kNewDefaults, 300);
    at(814, 790, 2);
    at(816, 792, 5);
    at(822, 798, 3 * 124);
    at(1194, 1170, 14);
    at(1208, 1184, 8);
    // The four words from 1216 on are not read from the old record: they follow the locale's
    // measurement switch at the time of conversion.
    const bool metric = GetLocaleSwitches().metric;
    const std::uint16_t units[] = {static_cast<std::uint16_t>(metric ? 57 : 14),
                                   static_cast<std::uint16_t>(metric ? 57 : 14),
                                   static_cast<std::uint16_t>(metric ? 3 : 1),
                                   static_cast<std::uint16_t>(metric ? 3 : 1)};
    for (std::size_t i = 0; i < 4; ++i)
        lc::StoreLE16(rec + 1216 + 2 * i - kNewDefaults, units[i]);
}

// The converted default type and paragraph records become the current publication's.
void LoadDefaults5(const std::uint8_t* rec)
{
    CurrentPubChange change;
    auto* state = reinterpret_cast<std::uint8_t*>(&change->settings);
    // Here `rec` is the whole document record, not the defaults sub-record, so 350, 384 and 472
    // are plain record offsets.
    std::memcpy(state + 960, rec + 350, 26);
    // Must follow the copy above, which also covers these two bytes. Byte 16 of the type record is
    // widened to a word and multiplied by ten, so 12 is stored as 120.
    lc::StoreLE16(state + 960 + 18, static_cast<std::uint16_t>(rec[350 + 16] * 10));
    std::memcpy(state + 998, rec + 384, 76);
    std::memcpy(state + 1090, rec + 472, kTabSpecSize);
    // Word 38 came from word 34 of the 4.x record in ConvertDocFields4, which has to have filled
    // the record by now.
    change->settings.pageCount = static_cast<std::int16_t>(Word(rec + 38));
}

// Gives the new document record its list ids and, once all lists exist, fills the context's id
// tables. On an error those tables are left unchanged and the lists made so far are deleted again.
lc::ErrCode CreateDocLists4(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    for (std::size_t at = 2; at <= 16; at += 2)
        SetId(rec + at, -1);
    // Word 18 names the 5.0 composition sets, which 4.x publications have none of: -1 too,
    // or the 5.x pass would look for a list 0.
    for (std::size_t at : {18, 20, 22, 24, 34, 1358, 1362})
        SetId(rec + at, -1);
    struct Made {
        std::size_t at;
        std::uint8_t type;
    };
    // Each of these words gets a newly made list of the given type: {34, 40} puts the id of a
    // type-40 list into word 34.
    constexpr Made kMade[] = {{2, 5},   {4, 26},  {6, 19},     {8, 16}, {10, 25},
                              {12, 20}, {34, 40}, {1362, 45}, {14, 21}};
    lc::ErrCode err = lc::kNoErr;
    for (const Made& made : kMade) {
        std::int16_t id = -1;
        err = conv60::NewTargetList(ctx, made.type, &id);
        if (err != lc::kNoErr)
            break;
        SetId(rec + made.at, id);
    }
    struct Copied {
        std::size_t from;
        std::size_t to;
        std::uint8_t type;
    };
    // These lists are copied from the source instead. From the second on the target word lies two
    // bytes further, because the 5.0 record has word 18 in between: the list named by old word 18
    // goes to word 20.
    constexpr Copied kCopied[] = {{16, 16, 37}, {18, 20, 30}, {20, 22, 31}, {22, 24, 32}};
    for (const Copied& list : kCopied) {
        if (err != lc::kNoErr)
            break;
        std::int16_t id = -1;
        err = CopyConvList(ctx, Id(old + list.from), &id, list.type);
        // Stored before the error is looked at, so that a list whose copy failed midway is still
        // found and deleted below.
        SetId(rec + list.to, id);
    }
    if (err != lc::kNoErr) {
        // Words 18 and 1358 are absent because no list is put into them. Resetting the others to
        // -1 keeps the record from naming a deleted list.
        for (std::size_t at : {2, 4, 6, 8, 10, 12, 14, 16, 20, 22, 24, 34, 1362}) {
            if (Id(rec + at) != -1)
                lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + at)), "the step failed");
            SetId(rec + at, -1);
        }
        return err;
    }
    // Slot k holds the id from old word 2 + 2k, so slot 10 comes from word 22.
    for (std::size_t k = 0; k < 11; ++k)
        ctx->sourceListIds[k] = Id(old + 2 + 2 * k);
    // The position in this table is the slot number that the conv4x target constants index: word
    // 20 goes to slot 8 and word 1362 to slot 12. Inserting a word in the middle would shift every
    // slot after it.
    constexpr std::size_t kTargetWords[] = {2, 4, 6, 8, 10, 12, 14, 16, 20, 22, 24, 34, 1362};
    for (std::size_t k = 0; k < std::size(kTargetWords); ++k)
        ctx->targetListIds[k] = Id(rec + kTargetWords[k]);
    return lc::kNoErr;
}

lc::ErrCode DocLists4(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    return CreateDocLists4(ctx, old, rec);
}

// The target becomes the current publication: its store, its lists, no page open.
void MakeTargetCurrent4(ConvContext* ctx)
{
    // Needs the target ids that CreateDocLists4 leaves in the context, so it can run only after
    // the document record is converted.
    CurrentPubChange change;
    change->store = ctx->target;
    change->pageObjects = 0;
    change->masterObjects = 0;
    change->frameContents = 0;
    change->page.objectListId = -1;
    change->settings.currentPage = -1;
    change->settings.pageListId = ctx->targetListIds[conv4x::kDstPages];
    change->settings.storyListId = ctx->targetListIds[conv4x::kDstStories];
    change->settings.fontListId = ctx->targetListIds[conv4x::kDstFonts];
    change->settings.linkListId = ctx->targetListIds[conv4x::kDstGraphics];
    change->settings.styleListId = ctx->targetListIds[conv4x::kDstStyles];
    change->settings.colorListId = ctx->targetListIds[conv4x::kDstColors];
}

// Writes the object's word 44 into word 16 of the text-block record it places.
lc::ErrCode LinkTextBlocksOfList4(ConvContext* ctx, std::int16_t objectListId)
{
    // Both values mean that there is no object list, which is not an error.
    if (objectListId == -1 || objectListId == 0)
        return lc::kNoErr;
    HSTORELIST stories = 0;
    HSTORELIST objects = 0;
    lc::ErrCode err = FSOpenList(ctx->target, ctx->targetListIds[conv4x::kDstStories], 0, &stories);
    if (err == lc::kNoErr)
        err = OpenConvList(ctx->target, objectListId, 0, &objects, 25, kObjectSize5x);
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(objects) : 0;
    std::vector<std::uint8_t> object(kObjectSize5x);
    std::array<std::uint8_t, kStorySize5x> story{};
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        err = FSReadBytes(objects, static_cast<std::int32_t>(i), 1, object.data());
        // Only objects whose first byte is 1 are linked. A failed read also comes here, and the
        // loop condition then ends the walk with that error.
        if (err != lc::kNoErr || object[0] != 1)
            continue;
        // Dword 32 of the object is the id of its story, dword 36 the id of the entry in that
        // story's block list, whose own id is the story's word 0. A story, list or entry that
        // cannot be found skips the object and leaves the result as it is.
        const std::int32_t at = FSIndexOfId(stories, static_cast<std::int32_t>(lc::LoadLE32(object.data() + 32)));
        if (at < 0 || FSReadBytes(stories, at, 1, story.data()) != lc::kNoErr)
            continue;
        HSTORELIST blocks = 0;
        if (OpenConvList(ctx->target, Id(story.data()), 1, &blocks, 27, 24) != lc::kNoErr)
            continue;
        const std::int32_t entry =
            FSIndexOfId(blocks, static_cast<std::int32_t>(lc::LoadLE32(object.data() + 36)));
        if (entry >= 0) {
            if (std::uint8_t* block = FSLockElement(blocks, entry, 0)) {
                std::memcpy(block + 16, object.data() + 44, 2);
                FSSetListChanged(blocks);
                err = FSMarkModified(FSGetListCurrentBlock(blocks));
            }
        }
        conv60::CloseQuietly(blocks, "the text-block record is written");
    }
    conv60::CloseQuietly(objects, "the objects were only read");
    conv60::CloseQuietly(stories, "the stories were only read");
    return err;
}

}  // namespace

// Builds on the descriptor InitOldStoreDesc4 sets up, then replaces the format word, the file spec
// and the record sizes that differ in 4.x. If the file spec fails, the descriptor is freed before
// returning, so the caller has nothing to release.
lc::ErrCode InitStoreDesc4x(STOREDESC* desc)
{
    if (lc::ErrCode err = InitOldStoreDesc4(desc, false, true); err != lc::kNoErr)
        return err;
    desc->formatWord = kFormatWord4x;
    if (lc::ErrCode err = VMMakeFileSpec(&desc->spec, "", VMMakeFileType("LC4")); err != lc::kNoErr) {
        FreeStoreDesc(desc);
        return err;
    }
    for (const SizeOf4x& row : kSizes4x) {
        // The descriptor's table starts at type 4, so type 5 is entry 1. Types beyond the table
        // are passed over.
        const std::size_t entry = static_cast<std::size_t>(row.type) - 4;
        if (entry < desc->typeCount)
            desc->types[entry].recordSize = row.size;
    }
    return lc::kNoErr;
}

// The code is an index into the table: 3 gives 1280. Codes from 11 up, which the seven-bit field
// of the caller can hold, give 0.
std::uint32_t LineWeightFromCode4(std::uint8_t code)
{
    constexpr std::uint32_t kWidths[] = {0, 320, 640, 1280, 2560, 3840, 5120, 6400, 7680,
                                         10240, 15360};
    return code < std::size(kWidths) ? kWidths[code] : 0;
}

// Merges the 4.x flags into an existing 5.0 word: old bits 0-1 keep their place, old bits 7-10
// move to 5-8, and `extra` sets bit 2. With `now` 0 and `extra` true, 0x0481 becomes 0x0125.
std::uint16_t ConvertTextFlags4(std::uint16_t old, std::uint16_t now, bool extra)
{
    // The mask clears just the bits set below (0-2 and 5-8); the others keep the value of `now`.
    std::uint16_t out = static_cast<std::uint16_t>(now & ~0x01E7u);
    out |= static_cast<std::uint16_t>(old & 0x0003);
    if (extra)
        out |= 0x0004;
    out |= static_cast<std::uint16_t>(((old >> 7) & 0x000F) << 5);
    return out;
}

// Fills the fields of the 5.0 record apart from its list ids, which CreateDocLists4 writes, and
// passes the converted defaults on to the current publication.
lc::ErrCode ConvertDocFields4(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    if (!old || !rec)
        return kErrNotConvertible;
    // Clears list ids as well, so ids written earlier would be lost. ConvertDocDefaults4 relies on
    // the zeros too: it reads word 348 of the new record before storing it.
    std::memset(rec, 0, kDocSize50);
    Copy(rec, 0, old, 0, 2);
    Copy(rec, 26, old, 24, 8);
    Copy(rec, 36, old, 32, 8);
    Copy(rec, 44, old, 40, 40);
    CopyFieldText(rec + 84, old + 80, 64);
    CopyFieldText(rec + 148, old + 144, 32);
    CopyFieldText(rec + 180, old + 176, 96);
    CopyFieldText(rec + 276, old + 272, 32);
    Copy(rec, 308, old, 304, 4);
    lc::StoreLE16(rec + 312, static_cast<std::uint16_t>(Word(old + 308) & 0x003F));
    Copy(rec, 314, old, 310, 12);
    Copy(rec, 328, old, 324, 4);
    ConvertDocDefaults4(old + kOldDefaults, rec + kNewDefaults);
    // From here the new offsets are lower than the old ones: the 4.x fields resume at 1274, the
    // 5.0 ones at 1256.
    Copy(rec, 1256, old, 1274, 4);
    Copy(rec, 1260, old, 1278, 12);
    Copy(rec, 1272, old, 1290, 64);
    Copy(rec, 1336, old, 1354, 4);
    Copy(rec, 1340, old, 1358, 4);
    Copy(rec, 1344, old, 1362, 2);
    (void)ctx;
    LoadDefaults5(rec);
    return lc::kNoErr;
}

// Supplies the two record sizes and the two callbacks; conv60::ConvertDocList does the work on the
// list itself.
lc::ErrCode ConvertDocRecord4(ConvContext* ctx)
{
    conv60::DocStep step;
    step.oldSize = kDocSize4x;
    step.newSize = kDocSize50;
    step.fields = &ConvertDocFields4;
    step.lists = &DocLists4;
    return conv60::ConvertDocList(ctx, step);
}

// Collects the object list ids (word 2 of each page) first and closes the page list before any
// object list is opened. Three pages give four lists, the pasteboard's being the last.
lc::ErrCode LinkTextBlocks4(ConvContext* ctx)
{
    HSTORELIST pages = 0;
    lc::ErrCode err = OpenConvList(ctx->target, ctx->targetListIds[conv4x::kDstPages], 0, &pages,
                                   5, kPageSize5x);
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(pages) : 0;
    std::vector<std::int16_t> lists;
    std::vector<std::uint8_t> page(kPageSize5x);
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        err = FSReadBytes(pages, static_cast<std::int32_t>(i), 1, page.data());
        lists.push_back(Id(page.data() + 2));
    }
    conv60::CloseQuietly(pages, "the pages were only read");
    lists.push_back(ctx->targetListIds[conv4x::kDstPasteboard]);
    for (std::size_t i = 0; i < lists.size() && err == lc::kNoErr; ++i)
        err = LinkTextBlocksOfList4(ctx, lists[i]);
    return err;
}

lc::ErrCode ConvertFrom4x(HSTORE source, HSTORE target)
{
    ConvContext ctx;
    conv60::PassIndicator indicator(&ctx, source, target);
    FetchDefaultFontName(&ctx);

    // The current publication is the target while the lists are converted; it is given back
    // afterwards, so that no handle of this run's store stays behind in it.
    std::vector<std::uint8_t> kept(kDocumentStateSize);
    // Has to come before ConvertDocRecord4, because LoadDefaults5 already writes into the current
    // settings.
    SaveDocumentState(kept.data());

    lc::ErrCode result = ConvertDocRecord4(&ctx);
    if (result == lc::kNoErr) {
        MakeTargetCurrent4(&ctx);
        indicator.Step(5);
        indicator.Lists();
        using namespace conv4x;
        // A pair of lists whose ids do not pass the check is skipped, and a converter's error does
        // not stop the ones after it.
        const auto run = [&](std::size_t from, std::size_t to, lc::ErrCode (*convert)(ConvContext*)) {
            if (CheckConvListIds(ctx.sourceListIds[from], ctx.targetListIds[to]) == lc::kNoErr)
                lc::IgnoreCode(convert(&ctx), "a list's failure was reported; the pass goes on");
        };
        run(kSrcGraphics, kDstGraphics, &ConvertGraphics4);
        run(kSrcFonts, kDstFonts, &ConvertFonts4);
        lc::IgnoreCode(StoreDefaultFontIndex(&ctx), "reported; the pass goes on");
        run(kSrcStyles, kDstStyles, &ConvertStyles4);
        run(kSrcColors, kDstColors, &ConvertColors4);
        run(kSrcPasteboard, kDstPasteboard, &ConvertPasteboard4);
        indicator.Step(10);
        indicator.Chunk(30);
        run(kSrcPages, kDstPages, &ConvertPages4);
        indicator.Step(40);
        indicator.Chunk(60);
        run(kSrcStories, kDstStories, &ConvertStories4);
        // Runs last because it reads the converted pages, pasteboard objects and stories. Unlike
        // the list converters, its error becomes the result of the pass.
        result = LinkTextBlocks4(&ctx);
        // `run` drops the converters' codes, so a cancellation during a list shows only in the
        // context's first error.
        if (result == lc::kNoErr && ctx.firstError == kErrUserCancelled)
            result = kErrUserCancelled;
        indicator.Step(conv60::kPassUnits);
    }
    LoadDocumentState(kept.data());
    return indicator.End(result);
}
