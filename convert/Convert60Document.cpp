// The document record of a 6.0 store and the lists it names.
#include "convert/Convert60.h"
#include "convert/ConvRecords.h"

#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/services/ShellServices.h"

#include "text/TextSpecs.h"

#include "foundation/ResourceStrings.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Offsets that follow count in the variant record or block, even for plain sources, and are mapped
// before use. Here the old block runs from 938 up to 2270, 1332 bytes; in a plain record it runs
// from 936 up to 2246, 1310 bytes. The new block keeps the variant's length, so it ends at 942 +
// 1332 = 2274, where the new frame defaults begin.
constexpr std::size_t kOldDefaultsBlock = 938;   // variant offset of the defaults block
constexpr std::size_t kNewDefaultsBlock = 942;
constexpr std::size_t kOldDefaultsEnd = 2270;    // variant offset just behind it
constexpr std::size_t kTypeSpecAt = 18;          // in the defaults block
constexpr std::size_t kParaSpecAt = 56;
constexpr std::size_t kTabSpecAt = 148;
// 960 is the new block's start plus the type spec's place in it, 942 + 18; the font word sits two
// bytes into the spec.
constexpr std::size_t kDefaultTypeSpecFont = 960 + 2;  // font word of the default TypeSpec

std::size_t OldDocOffset(bool variant, std::size_t v)
{
    return Old60DocOffset(variant, v);
}

}  // namespace

std::size_t Old60DocOffset(bool variant, std::size_t v)
{
    // Below 28 the two layouts agree. A plain record has nothing at 28, and asking for it yields
    // 26, the word of another list, so callers must test the variant flag before they read that
    // field.
    if (variant || v < 28)
        return v;
    if (v < kOldDefaultsBlock)
        return v - 2;
    // Behind the block both gaps count: 2 bytes for the missing word at 28 and 22 inside the
    // block. Variant offset 2416 is thus plain offset 2392.
    if (v >= kOldDefaultsEnd)
        return v - 24;
    const std::size_t r = v - kOldDefaultsBlock;
    std::size_t plain = r;
    // The shortfall adds up through the block, so the thresholds are tested from the highest down:
    // 8 bytes from the paragraph spec on, 20 from the tab spec on, 22 from 396 on. Variant offset
    // 1418 is 480 into the block, becomes 458 there, and comes out as 936 + 458 = 1394.
    if (r >= 396)
        plain = r - 22;
    else if (r >= kTabSpecAt)
        plain = r - 20;
    else if (r >= kParaSpecAt)
        plain = r - 8;
    return kOldDefaultsBlock - 2 + plain;
}

namespace {

// The offset in the old defaults block of the field a variant block has at `r`.
std::size_t OldBlockOffset(bool variant, std::size_t r)
{
    // Subtracting the mapped start of the block makes the result relative to a block pointer,
    // which is what ConvertDocDefaults60 is given; with a variant source it is simply r.
    return OldDocOffset(variant, kOldDefaultsBlock + r) - OldDocOffset(variant, kOldDefaultsBlock);
}

// Copy takes the bytes as they are; Text goes through CopyFieldText, so the new field ends in a
// zero even when the old one was full.
enum class Field : std::uint8_t { Copy, Text };

// One row serves both layouts because only its start is mapped. Its bytes must therefore be
// contiguous in the plain record too: a row may not run across a point where Old60DocOffset
// changes its shift, such as 394 to 396 in the block.
struct FieldRow {
    std::uint16_t old;    // variant offset
    std::uint16_t width;
    std::uint16_t to;
    Field how;
};

// The record's fields that are copied or copied as texts; the list ids, the flag words with
// changed bits and the new fields are set by the converter itself.
constexpr FieldRow kDocFields[] = {
    {0, 2, 0, Field::Copy},       {22, 4, 22, Field::Copy},     {36, 4, 36, Field::Copy},
    {40, 4, 40, Field::Copy},     {48, 32, 48, Field::Copy},    {80, 256, 80, Field::Text},
    {336, 256, 336, Field::Text}, {592, 256, 592, Field::Text}, {848, 32, 848, Field::Text},
    {880, 32, 880, Field::Text},  {912, 4, 912, Field::Copy},   {918, 11, 918, Field::Copy},
    {930, 8, 930, Field::Copy},   {2280, 26, 2308, Field::Copy}, {2310, 96, 2346, Field::Copy},
    {2412, 2, 2448, Field::Copy},
};

// The defaults block's fields (variant offsets; the same offsets in the new block).
constexpr FieldRow kBlockFields[] = {
    {0, 18, 0, Field::Copy},      {148, 164, 148, Field::Copy}, {312, 14, 312, Field::Copy},
    {326, 16, 326, Field::Text},  {342, 6, 342, Field::Copy},   {348, 32, 348, Field::Text},
    {380, 8, 380, Field::Text},   {388, 6, 388, Field::Copy},   {396, 32, 396, Field::Text},
    {428, 2, 428, Field::Copy},   {430, 8, 430, Field::Text},   {438, 8, 438, Field::Text},
    {446, 8, 446, Field::Text},   {454, 8, 454, Field::Text},   {462, 8, 462, Field::Text},
    {470, 8, 470, Field::Text},   {478, 2, 478, Field::Copy},   {482, 15, 482, Field::Copy},
    {498, 834, 498, Field::Copy},
};

// `old` and `oldAt` must share a base: the whole record with OldDocOffset, the block with
// OldBlockOffset. The row {2280, 26, 2308} reads from 2280 in a variant record and from 2256 in a
// plain one, and writes to 2308 for both.
void CopyRows(const FieldRow* rows, std::size_t count, const std::uint8_t* old,
              std::uint8_t* rec, std::size_t (*oldAt)(bool, std::size_t), bool variant)
{
    for (std::size_t i = 0; i < count; ++i) {
        const FieldRow& row = rows[i];
        const std::uint8_t* from = old + oldAt(variant, row.old);
        if (row.how == Field::Text)
            CopyFieldText(rec + row.to, from, row.width);
        else
            std::memcpy(rec + row.to, from, row.width);
    }
}

using convrec::Word;
using convrec::Id;
using convrec::SetId;

// The new record's list-id words, each -1 until its list is made.
constexpr std::uint16_t kNewListWords[] = {2,  4,  6,  8,  10, 12,   14,   16,   18,   20,  26,
                                           28, 30, 32, 34, 44, 46, 2442, 2444, 2450, 2458, 2460};

}  // namespace

// Works in two stages: the type-6 list is copied whole, then both lists are walked in step so that
// record i of the copy gets the id of the sub-list made for record i of the source. On a failure
// in the walk *newId still names the copy, and the caller has to dispose of it.
lc::ErrCode CopyListWithSubLists60(ConvContext* ctx, std::int16_t oldId, std::int16_t* newId)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    lc::ErrCode err = CopyConvList(ctx, oldId, newId, 6);
    // An id of -1 without an error means that no list was made, so there are no records to relink.
    if (err != lc::kNoErr || *newId == -1)
        return err;
    HSTORELIST oldList = 0;
    HSTORELIST newList = 0;
    err = OpenConvList(ctx->source, oldId, 0, &oldList, 6);
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, *newId, 1, &newList);
    // After a failed open the count is 0, so the loop is skipped and control still reaches the
    // closing calls and ConvAbort.
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(oldList) : 0;
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        const std::uint8_t* old = FSLockElement(oldList, static_cast<std::int32_t>(i), 0);
        if (!old) {
            err = FSIterStatus(oldList);
            break;
        }
        // The id is taken out before the sub-list is copied, so the locked source pointer is not
        // needed across that call.
        const std::int16_t subId = Id(old + 14);
        std::int16_t made = -1;
        err = CopyConvList(ctx, subId, &made, 8);
        if (err != lc::kNoErr)
            break;
        std::uint8_t* rec = FSLockElement(newList, static_cast<std::int32_t>(i), 0);
        if (!rec) {
            err = FSIterStatus(newList);
            break;
        }
        SetId(rec + 14, made);
        FSSetListChanged(newList);
        err = FSMarkModified(FSGetListCurrentBlock(newList));
    }
    conv60::CloseQuietly(newList, "the sub-lists are written");
    conv60::CloseQuietly(oldList, "the source was only read");
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

namespace {

// A layer list of one layer, shown and unlocked, under the default layer's name and key (the
// key every converted object names).
lc::ErrCode AddDefaultLayer(HSTORE store, std::int16_t listId)
{
    LAYERREC layer{};
    lc::IgnoreCode(lc::GetResString(0, kDefaultLayerNameString, layer.name, sizeof layer.name),
                   "an unnamed layer without the string");
    layer.flags = kLayerShown;
    TakeNextLayerColor(&layer);
    layer.key = kDefaultLayerKey;
    HSTORELIST list = 0;
    lc::ErrCode err = FSOpenList(store, listId, 1, &list);
    if (err == lc::kNoErr)
        err = FSInsertBytes(list, -2, 1, 0, &layer);
    if (err == lc::kNoErr)
        FSSetListChanged(list);
    conv60::CloseQuietly(list, "the layer is written");
    return err;
}

// Runs after ConvertDocFields60, which zeroes the whole record and would wipe the ids stored here.
// It makes the empty lists, copies the others, and either leaves every id in place or, on failure,
// deletes the lists named in the record.
lc::ErrCode ConvertDocLists60(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    if (!old || !rec)
        return kErrNotConvertible;
    const bool variant = IsVariantSource(ctx);
    const auto at = [&](std::size_t v) { return old + OldDocOffset(variant, v); };
    // The record arrives zeroed, so the words are set to -1 first; the failure path deletes
    // whatever is not -1 and would otherwise try to delete list 0.
    for (std::uint16_t word : kNewListWords)
        SetId(rec + word, -1);
    // Word 2462 is not in kNewListWords, so the failure path leaves it alone.
    SetId(rec + 2462, -1);
    std::memcpy(rec + 36, at(36), 8);

    lc::ErrCode err = lc::kNoErr;
    struct NewList {
        std::uint8_t type;
        std::uint16_t word;
    };
    constexpr NewList kMade[] = {{5, 2},      {47, 4},     {26, 6},     {16, 10},
                                 {25, 12},    {20, 14},    {45, 2450},  {49, 2444},
                                 {25, 2458},  {42, 2460},  {51, 28}};
    // An id is stored as soon as its list exists, so a failure part way through leaves the record
    // naming just the lists to be deleted.
    for (const NewList& made : kMade) {
        std::int16_t id = -1;
        err = conv60::NewTargetList(ctx, made.type, &id);
        if (err != lc::kNoErr)
            break;
        SetId(rec + made.word, id);
    }
    struct Copied {
        std::uint16_t oldWord;   // variant offset
        std::uint16_t newWord;
        std::uint8_t type;
    };
    constexpr Copied kIndexLists[] = {{32, 32, 31}, {34, 34, 32}};
    constexpr Copied kOtherLists[] = {{8, 8, 19}, {44, 44, 40}, {46, 46, 7}, {26, 26, 37},
                                      {30, 30, 30}};
    constexpr Copied kColourLists[] = {{16, 16, 21}, {18, 18, 48}, {20, 20, 46}};
    // Sets the record's word even when the copy fails, so an id handed back with an error is still
    // found by the cleanup. The loop stops at the first error, and later words keep their -1.
    const auto copyAll = [&](const Copied* lists, std::size_t count) {
        for (std::size_t i = 0; i < count && err == lc::kNoErr; ++i) {
            std::int16_t id = -1;
            err = CopyConvList(ctx, Id(at(lists[i].oldWord)), &id, lists[i].type);
            SetId(rec + lists[i].newWord, id);
        }
    };
    if (err == lc::kNoErr)
        copyAll(kIndexLists, std::size(kIndexLists));
    if (err == lc::kNoErr) {
        // Slot n stands for word 2 + 2n, so slots 0 to 6 are words 2 to 14. These lie below 28 and
        // have the same place in both old layouts.
        for (std::size_t slot = 0; slot < 7; ++slot) {
            ctx->sourceListIds[slot] = Id(at(2 + 2 * slot));
            ctx->targetListIds[slot] = Id(rec + 2 + 2 * slot);
        }
        ctx->sourceListIds[13] = Id(at(2414));
        ctx->targetListIds[16] = Id(rec + 2450);
        // The raw offset 28 is read for a variant source only; in a plain record those bytes
        // belong to the next field, variant offset 30.
        ctx->extraSourceListId = variant ? Id(old + 28) : -1;
        ctx->extraTargetListId = Id(rec + 28);
        copyAll(kOtherLists, std::size(kOtherLists));
    }
    if (err == lc::kNoErr && variant) {
        // The empty type-51 list gives way to the copy of the old type-50 list.
        std::int16_t id = -1;
        err = CopyConvListAs(ctx, Id(old + 28), &id, 50, 51);
        // With no old list to copy, id stays -1 and the empty type-51 list remains in use.
        // Otherwise the context's id must change along with the record's, since the list it named
        // has just been deleted.
        if (err == lc::kNoErr && id != -1) {
            lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + 28)), "an empty list made above");
            SetId(rec + 28, id);
            ctx->extraTargetListId = id;
        }
    }
    // A list named by the old word 30 (28 in a plain record) only raises an alert. The conversion
    // goes on with err unchanged, and without shell services nothing is shown.
    if (err == lc::kNoErr && Id(at(30)) != -1) {
        const ShellServices* shell = nullptr;
        if (GetServices(&shell) == lc::kNoErr)
            shell->errorAlertWithReason(kBookListAlertContext, kBookListAlertReason);
    }
    if (err == lc::kNoErr)
        copyAll(kColourLists, std::size(kColourLists));
    if (err == lc::kNoErr) {
        std::int16_t id = -1;
        // The old word is at 2406, or 2382 in a plain record. The id is stored before err is
        // examined, so a copy that failed half way is deleted below.
        err = CopyListWithSubLists60(ctx, Id(at(2406)), &id);
        SetId(rec + 2442, id);
    }
    // Fills the type-49 list that was made empty above.
    if (err == lc::kNoErr)
        err = AddDefaultLayer(ctx->target, Id(rec + 2444));
    // Any failure undoes the step: each list the record names is deleted from the target and its
    // word goes back to -1, so the record does not name deleted lists.
    if (err != lc::kNoErr) {
        for (std::uint16_t word : kNewListWords) {
            if (Id(rec + word) != -1)
                lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + word)),
                               "the list step's failure is the answer");
            SetId(rec + word, -1);
        }
    }
    lc::IgnoreCode(ConvAbort(ctx, err), "the document step's code ends the pass");
    return err;
}

}  // namespace

bool IsVariantSource(const ConvContext* ctx)
{
    // The top bit of the version word is the variant flag; the other bits play no part here.
    return (ctx->sourceVersion & 0x8000) != 0;
}

void CopyFieldText(std::uint8_t* to, const std::uint8_t* from, std::size_t width)
{
    // A width of 0 must leave early, because width - 1 would wrap round to a huge count.
    if (width == 0)
        return;
    // The search stops one byte short of the width, which reserves the last byte for the
    // terminator. A 32-byte field without a zero gives 31 bytes and one zero; "Ab" in an 8-byte
    // field gives 2 bytes and six zeros.
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(from, 0, width - 1));
    const std::size_t length = end ? static_cast<std::size_t>(end - from) : width - 1;
    std::memcpy(to, from, length);
    std::memset(to + length, 0, width - length);
}

// The table covers the fields around the type and paragraph specs; those two differ in width
// between the layouts and are handled by hand. The new block must come in zeroed, since gaps
// between the rows are not written.
void ConvertDocDefaults60(ConvContext* ctx, const std::uint8_t* oldBlock, std::uint8_t* newBlock)
{
    const bool variant = IsVariantSource(ctx);
    CopyRows(kBlockFields, std::size(kBlockFields), oldBlock, newBlock, &OldBlockOffset, variant);
    if (variant) {
        std::memcpy(newBlock + kTypeSpecAt, oldBlock + kTypeSpecAt, kTypeSpecSize);
        std::memcpy(newBlock + kParaSpecAt, oldBlock + kParaSpecAt, kParaSpecSize);
    } else {
        // The narrower plain spec fills only the front of the new one. The rest keeps what the
        // buffer held, which is zero when called from ConvertDocFields60.
        std::memcpy(newBlock + kTypeSpecAt, oldBlock + kTypeSpecAt, kPlainTypeSpecSize);
        lc::ParaSpec para{};
        // A plain paragraph spec is laid over a default one, so the bytes it lacks hold defaults
        // instead of zeros. The defaults must go in first or they would overwrite the converted
        // values. The old spec starts at 48 in the plain block, 56 less 8.
        lc::InitDefaultParaSpec(para, 0, lc::MeasureSystem::Inch);
        std::memcpy(newBlock + kParaSpecAt, &para, kParaSpecSize);
        std::memcpy(newBlock + kParaSpecAt, oldBlock + OldBlockOffset(false, kParaSpecAt),
                    kPlainParaSpecSize);
    }
    // Bits 0-5 kept, 6 cleared, 7 and 8 set.
    const std::uint16_t flags = Word(oldBlock + OldBlockOffset(variant, 480));
    // Bits 9 to 15 are dropped as well: 0x0247 becomes 0x0187.
    lc::StoreLE16(newBlock + 480, static_cast<std::uint16_t>((flags & 0x003F) | 0x0180));
}

// Besides filling the record this changes the current publication's defaults, including its
// default font word. FetchDefaultFontName must therefore have run before, or it would look up the
// converted index in the old publication's font list.
lc::ErrCode ConvertDocFields60(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    if (!old || !rec)
        return kErrNotConvertible;
    const bool variant = IsVariantSource(ctx);
    const auto at = [&](std::size_t v) { return old + OldDocOffset(variant, v); };
    // Whatever no row or later line sets stays zero, including the tail of a plain type spec.
    std::memset(rec, 0, kDefaultsRecordSize);
    CopyRows(kDocFields, std::size(kDocFields), old, rec, &OldDocOffset, variant);
    // The low 12 bits are kept and the top four replaced by 0001, so 0xA123 becomes 0x1123.
    lc::StoreLE16(rec + 916, static_cast<std::uint16_t>((Word(at(916)) & 0x0FFF) | 0x1000));
    // Byte 929 is the gap between the copied rows 918 to 928 and 930 to 937.
    rec[929] = 1;
    ConvertDocDefaults60(ctx, at(kOldDefaultsBlock), rec + kNewDefaultsBlock);
    // The new frame defaults.
    for (std::uint16_t word : {2274, 2276, 2278, 2280, 2284, 2292})
        lc::StoreLE16(rec + word, 240);
    rec[2301] = 1;
    lc::StoreLE16(rec + 2306, static_cast<std::uint16_t>(Word(at(2278)) & 0x001F));
    lc::StoreLE16(rec + 2452, static_cast<std::uint16_t>(Word(at(2416)) & 0x0007));
    lc::StoreLE32(rec + 2454, 1);

    // The converted defaults become the current publication's, and two of its words come
    // into the new record.
    CurrentPubChange change;
    // The settings are addressed with the offsets of the new record, so the two layouts must stay
    // in step. 960, 998 and 1090 are the new block's start, 942, plus 18, 56 and 148.
    auto* state = reinterpret_cast<std::uint8_t*>(&change->settings);
    std::memcpy(state + 960, rec + 960, kTypeSpecSize);
    std::memcpy(state + 998, rec + 998, kParaSpecSize);
    std::memcpy(state + 1090, rec + 1090, kTabSpecSize);
    std::memcpy(state + 50, rec + 50, 4);
    // These two words have no source in the old record; they come from the settings in force, the
    // first cut to its low 7 bits.
    lc::StoreLE16(rec + 2338, static_cast<std::uint16_t>(Word(state + 2338) & 0x007F));
    std::memcpy(rec + 2340, state + 2340, 2);
    return lc::kNoErr;
}

// The old record is read completely into memory and the source list closed before conversion
// starts. The new record is inserted last, once both steps have succeeded, so a failed step leaves
// no document record behind.
lc::ErrCode conv60::ConvertDocList(ConvContext* ctx, const DocStep& step)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    std::int16_t newId = -1;
    lc::ErrCode err = FSNewList(ctx->target, kDefaultsRecordType, &newId);
    HSTORELIST oldList = 0;
    if (err == lc::kNoErr) {
        // OpenConvList is given the expected record size, so a list of another size is refused
        // before its record is read into the buffer of step.oldSize bytes. A missing list or a
        // mismatch is reported as not convertible; other errors keep their code.
        err = OpenConvList(ctx->source, FSRootListId(ctx->source), 0, &oldList,
                           kDefaultsRecordType, step.oldSize);
        if (err == kErrConvListMismatch || err == kErrStoreNoList)
            err = kErrNotConvertible;
    }
    std::vector<std::uint8_t> old(step.oldSize);
    if (err == lc::kNoErr) {
        if (FSGetListElementCount(oldList) != 1 || FSReadBytes(oldList, 0, 1, old.data()) != 0)
            err = kErrNotConvertible;
    }
    conv60::CloseQuietly(oldList, "the source was only read");
    std::vector<std::uint8_t> rec(step.newSize);
    if (err == lc::kNoErr)
        err = step.fields(ctx, old.data(), rec.data());
    // The order is fixed: `lists` writes its ids into the record that `fields` has cleared and
    // filled.
    if (err == lc::kNoErr)
        err = step.lists(ctx, old.data(), rec.data());
    if (err == lc::kNoErr) {
        HSTORELIST newList = 0;
        err = FSOpenList(ctx->target, newId, 1, &newList);
        if (err == lc::kNoErr)
            err = FSInsertBytes(newList, -2, 1, 0, rec.data());
        if (err == lc::kNoErr)
            FSSetListChanged(newList);
        conv60::CloseQuietly(newList, "the record is written");
    }
    lc::IgnoreCode(ConvAbort(ctx, err), "the document step's code ends the pass");
    return err;
}

lc::ErrCode ConvertDocRecord60(ConvContext* ctx)
{
    conv60::DocStep step;
    // The flag picks the size the record must have, 2432 or 2408 bytes, so a source whose flag and
    // record size disagree is refused.
    step.oldSize = IsVariantSource(ctx) ? kOld60DocSizeVariant : kOld60DocSizePlain;
    step.newSize = kDefaultsRecordSize;
    step.fields = &ConvertDocFields60;
    step.lists = &ConvertDocLists60;
    return conv60::ConvertDocList(ctx, step);
}

void FetchDefaultFontName(ConvContext* ctx)
{
    // Every early return or failed read leaves the name empty, which StoreDefaultFontIndex takes
    // as nothing to do.
    std::memset(ctx->fontName, 0, sizeof ctx->fontName);
    const DocumentState& pub = CurrentPub();
    if (!pub.store || pub.settings.fontListId == -1 || pub.settings.fontListId == 0)
        return;
    const auto* settings = reinterpret_cast<const std::uint8_t*>(&pub.settings);
    const auto font = static_cast<std::int16_t>(lc::LoadLE16(settings + kDefaultTypeSpecFont));
    HSTORELIST list = 0;
    if (FSOpenList(pub.store, pub.settings.fontListId, 0, &list) != lc::kNoErr)
        return;
    // The index is read as signed, so 0xFFFF is -1 and fails the first test; an index at or past
    // the end of the list fails the second.
    if (font >= 0 && static_cast<std::uint32_t>(font) < FSGetListElementCount(list)) {
        const std::uint16_t size = FSGetListElementSize(list);
        std::vector<std::uint8_t> record(size);
        // The smaller of the two sizes keeps the copy from reading past the record or writing past
        // the name.
        if (FSReadBytes(list, font, 1, record.data()) == lc::kNoErr)
            CopyFieldText(reinterpret_cast<std::uint8_t*>(ctx->fontName), record.data(),
                          std::min<std::size_t>(size, sizeof ctx->fontName));
    }
    conv60::CloseQuietly(list, "the font list was only read");
}

// Needs the document record already in the target, as its word 8 names the font list to search.
// When no font has the name, the record keeps the index it was converted with and the answer is
// still kNoErr.
lc::ErrCode StoreDefaultFontIndex(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    if (ctx->fontName[0] == 0)
        return lc::kNoErr;
    HSTORELIST doc = 0;
    lc::ErrCode err = FSOpenList(ctx->target, FSRootListId(ctx->target), 1, &doc);
    std::uint8_t* rec = err == lc::kNoErr ? FSLockElement(doc, 0, 0) : nullptr;
    if (err == lc::kNoErr && !rec)
        err = FSIterStatus(doc);
    HSTORELIST fonts = 0;
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, Id(rec + 8), 0, &fonts);
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(fonts) : 0;
    const std::uint16_t size = err == lc::kNoErr ? FSGetListElementSize(fonts) : 0;
    std::vector<std::uint8_t> record(size);
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        err = FSReadBytes(fonts, static_cast<std::int32_t>(i), 1, record.data());
        char name[kConvFontNameSize] = {};
        CopyFieldText(reinterpret_cast<std::uint8_t*>(name), record.data(),
                      std::min<std::size_t>(size, sizeof name));
        // The match is exact, case included, and the first one wins. A failed read is excluded
        // here because the buffer then holds no valid record.
        if (err == lc::kNoErr && std::strcmp(name, ctx->fontName) == 0) {
            // The record is locked again rather than reached through the pointer taken before the
            // font list was opened and read.
            rec = FSLockElement(doc, 0, 0);
            if (!rec) {
                err = FSIterStatus(doc);
                break;
            }
            lc::StoreLE16(rec + kDefaultTypeSpecFont, static_cast<std::uint16_t>(i));
            FSSetListChanged(doc);
            err = FSMarkModified(FSGetListCurrentBlock(doc));
            break;
        }
    }
    conv60::CloseQuietly(fonts, "the font list was only read");
    conv60::CloseQuietly(doc, "the document record is written");
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}
