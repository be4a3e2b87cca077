// The document record of a 6.0 file written by Save As, and the lists it names.
#include "convert/SaveAs60.h"
#include "convert/ConvRecords.h"

#include "store/DefaultsRecord.h"
#include "store/TextSpecSizes.h"
#include "store/services/PaletteServices.h"

#include "platform/base/ByteOrder.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Where the defaults block starts in the document record of the source, the variant and the plain
// form. The kBlockRows offsets count from here: source offset 326 is byte 1268 of the record.
constexpr std::size_t kSourceDefaultsBlock = 942;
constexpr std::size_t kVariantDefaultsBlock = 938;
constexpr std::size_t kPlainDefaultsBlock = 936;

using convrec::Id;
using convrec::SetId;

// A field of the current record and where each 6.0 form has it; texts are copied within
// their field and terminated.
struct DownRow {
    std::uint16_t source;
    std::uint16_t width;
    std::uint16_t variant;
    std::uint16_t plain;
    bool text;
};

// Target bytes in no row are written separately by SaveAsDocFields60 and CreateDocLists60 or stay
// zero. Plain offsets trail the variant ones by 2 from byte 48 and by 24 behind the defaults
// block: source 2308 lands at 2280 or 2256.
constexpr DownRow kDocRows[] = {
    {22, 4, 22, 22, false},       {48, 8, 48, 46, false},       {56, 24, 56, 54, false},
    {80, 256, 80, 78, true},      {336, 256, 336, 334, true},   {592, 256, 592, 590, true},
    {848, 32, 848, 846, true},    {880, 32, 880, 878, true},    {912, 4, 912, 910, false},
    {918, 10, 918, 916, false},   {928, 1, 928, 926, false},    {930, 8, 930, 928, false},
    {2308, 8, 2280, 2256, false}, {2316, 18, 2288, 2264, false}, {2346, 4, 2310, 2286, false},
    {2350, 10, 2314, 2290, false}, {2360, 64, 2324, 2300, false}, {2424, 8, 2388, 2364, false},
    {2432, 2, 2396, 2372, false}, {2434, 8, 2398, 2374, false}, {2448, 2, 2412, 2388, false},
};

// The defaults block, offsets within the block (the source's are the variant's).
constexpr DownRow kBlockRows[] = {
    {0, 16, 0, 0, false},        {16, 2, 16, 16, false},       {148, 164, 148, 128, false},
    {312, 14, 312, 292, false},  {326, 16, 326, 306, true},    {342, 6, 342, 322, false},
    {348, 32, 348, 328, true},   {380, 8, 380, 360, true},     {388, 6, 388, 368, false},
    {396, 32, 396, 374, true},   {428, 2, 428, 406, false},    {430, 8, 430, 408, true},
    {438, 8, 438, 416, true},    {446, 8, 446, 424, true},     {454, 8, 454, 432, true},
    {462, 8, 462, 440, true},    {470, 8, 470, 448, true},     {478, 2, 478, 456, false},
    {482, 15, 482, 460, false},  {498, 780, 498, 476, false},  {1278, 54, 1278, 1256, false},
};

// `from` and `to` must be separate buffers, since rows are copied one by one with memcpy. In a
// plain save the row {848, 32, 848, 846} takes 32 bytes from 848 to 846.
void CopyDown(const DownRow* rows, std::size_t count, const std::uint8_t* from, std::uint8_t* to,
              bool variant)
{
    for (std::size_t i = 0; i < count; ++i) {
        const DownRow& row = rows[i];
        std::uint8_t* at = to + (variant ? row.variant : row.plain);
        if (row.text)
            CopyFieldText(at, from + row.source, row.width);
        else
            std::memcpy(at, from + row.source, row.width);
    }
}

// Without the palette service a palette counts as hidden, so its bit is saved clear.
bool Shown(const PaletteServices* palettes, std::int16_t type)
{
    return palettes && palettes->isPaletteShown(type);
}

// The list-id slots of the 6.0 record: the source word and the target offsets, with the
// record type of the list made there and how it is made.
enum class Made : std::uint8_t { Empty, Copy, CopyFlush, SubLists };
struct ListRow {
    std::uint16_t source;
    std::uint16_t variant;
    std::uint16_t plain;   // 0: the plain form has no such slot
    std::uint8_t type;
    Made how;
};

// In the order the lists are made.
constexpr ListRow kListRows[] = {
    {2, 2, 2, 5, Made::Empty},          {4, 4, 4, 47, Made::Empty},
    {6, 6, 6, 26, Made::Empty},         {10, 10, 10, 16, Made::Empty},
    {12, 12, 12, 25, Made::Empty},      {14, 14, 14, 20, Made::Empty},
    {2450, 2414, 2390, 45, Made::Empty}, {0, 28, 0, 50, Made::Empty},
    {8, 8, 8, 19, Made::Copy},          {32, 32, 30, 31, Made::CopyFlush},
    {34, 34, 32, 32, Made::CopyFlush},  {44, 44, 42, 40, Made::CopyFlush},
    {46, 46, 44, 7, Made::CopyFlush},   {26, 26, 26, 37, Made::CopyFlush},
    {30, 30, 28, 30, Made::Copy},       {16, 16, 16, 21, Made::Copy},
    {18, 18, 18, 48, Made::CopyFlush},  {20, 20, 20, 46, Made::Copy},
    {2442, 2406, 2382, 6, Made::SubLists},
};

// Flushes one list of the target store. An id of -1 names no list and is answered as success.
lc::ErrCode FlushConvList(ConvContext* ctx, std::int16_t id)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    if (id == -1)
        return lc::kNoErr;
    HSTORELIST list = 0;
    lc::ErrCode err = FSOpenList(ctx->target, id, 1, &list);
    if (err == lc::kNoErr)
        err = FSFlushList(list);
    // The close runs in the if's initialiser, so it happens after a failed flush too; its code
    // counts only when nothing failed before.
    if (list)
        if (lc::ErrCode closed = FSCloseList(list); err == lc::kNoErr)
            err = closed;
    lc::IgnoreCode(ConvAbort(ctx, err), "the document step answers the code");
    return err;
}

// Makes the lists the 6.0 record names, in table order, and stores their ids in `target`; then
// fills the context's slots, from which the later converters take their lists. It has to run
// before them, and after SaveAsDocFields60, whose memset would wipe the ids.
lc::ErrCode CreateDocLists60(ConvContext* ctx, const std::uint8_t* source, std::uint8_t* target)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    const bool variant = (ctx->targetVersion & 0x8000) != 0;
    // Null means this form has no such slot: the type 50 list sits at 28 in the variant record and
    // is skipped in a plain one.
    const auto slot = [&](const ListRow& row) -> std::uint8_t* {
        const std::uint16_t at = variant ? row.variant : row.plain;
        return at == 0 ? nullptr : target + at;
    };
    for (const ListRow& row : kListRows)
        if (std::uint8_t* at = slot(row))
            SetId(at, -1);
    SetId(target + (variant ? 2408 : 2384), -1);
    std::memcpy(target + 36, source + 36, 8);
    // The eight bytes sit two lower in the plain record. Bytes 34 to 41 overlap 36 to 43, hence
    // memmove.
    if (!variant)
        std::memmove(target + 34, target + 36, 8);

    lc::ErrCode err = lc::kNoErr;
    for (const ListRow& row : kListRows) {
        std::uint8_t* at = slot(row);
        if (!at)
            continue;
        std::int16_t id = -1;
        switch (row.how) {
        case Made::Empty:
            // Without a print record list in the source none is made, and the slot keeps -1.
            if (row.type == 45 && Id(source + row.source) == -1)
                continue;
            err = conv60::NewTargetList(ctx, row.type, &id);
            break;
        case Made::Copy:
        case Made::CopyFlush:
            err = CopyConvList(ctx, Id(source + row.source), &id, row.type);
            break;
        case Made::SubLists:
            // Both forms carry the text lists the records name: a record naming a list the
            // file lacks would leave its readers a dangling id.
            err = CopyListWithSubLists60(ctx, Id(source + row.source), &id);
            break;
        }
        // Stored before the code is checked, so the failure branch below also sees a list whose
        // flush failed.
        SetId(at, id);
        if (err == lc::kNoErr && (row.how == Made::CopyFlush || row.how == Made::SubLists))
            err = FlushConvList(ctx, id);
        if (err != lc::kNoErr)
            break;
    }
    if (err != lc::kNoErr) {
        for (const ListRow& row : kListRows) {
            std::uint8_t* at = slot(row);
            if (at && Id(at) != -1)
                lc::IgnoreCode(FSDeleteList(ctx->target, Id(at)),
                               "the list step's failure is the answer");
            if (at)
                SetId(at, -1);
        }
        lc::IgnoreCode(ConvAbort(ctx, err), "the document step's code ends the pass");
        return err;
    }
    // Slots 0 to 6 are the words at 2, 4 and so on to 14, at the same offsets in both records;
    // slot 2, the stories, is the word at 6.
    for (std::size_t i = 0; i < 7; ++i) {
        ctx->sourceListIds[i] = Id(source + 2 + 2 * i);
        ctx->targetListIds[i] = Id(target + 2 + 2 * i);
    }
    ctx->sourceListIds[7] = Id(source + 2450);
    ctx->targetListIds[7] = Id(target + (variant ? 2414 : 2390));
    // Index 8 is not a pair: the target side is the type 46 list copied from word 20, the source
    // side the frame contents, which SaveAsObjectList60 looks up.
    ctx->targetListIds[8] = Id(target + 20);
    ctx->sourceListIds[8] = Id(source + 2458);   // the frame contents
    // Only variant records have the type 50 list, so a plain source or a plain target leaves -1 on
    // its side.
    ctx->extraSourceListId = (ctx->sourceVersion & 0x8000) ? Id(source + 28) : -1;
    ctx->extraTargetListId = variant ? Id(target + 28) : -1;
    return lc::kNoErr;
}

}  // namespace

void SaveAsDocDefaults60(const std::uint8_t* source, std::uint8_t* target, bool variant)
{
    CopyDown(kBlockRows, std::size(kBlockRows), source, target, variant);
    // Done after CopyDown, because its row for offset 16 writes this byte and would drop the bit.
    target[16] = static_cast<std::uint8_t>(target[16] | 0x04);
    std::memcpy(target + 18, source + 18, variant ? kTypeSpecSize : kPlainTypeSpecSize);
    // The type spec before it fills 18 to 56 in the variant and 18 to 48 in the plain form, so the
    // paragraph spec starts lower there. A plain save takes the leading bytes of each spec.
    std::memcpy(target + (variant ? 56 : 48), source + 56,
                variant ? kParaSpecSize : kPlainParaSpecSize);
    // This word has no row in kBlockRows, as only its low six bits are carried: 0x01C5 becomes
    // 0x0005.
    std::uint8_t* flags = target + (variant ? 480 : 458);
    lc::StoreLE16(flags, static_cast<std::uint16_t>(lc::LoadLE16(source + 480) & 0x003F));
}

// Fills the whole record except its list ids, which CreateDocLists60 adds. `target` needs room for
// a record of the chosen form.
lc::ErrCode SaveAsDocFields60(const std::uint8_t* source, std::uint8_t* target, bool variant)
{
    if (!source || !target)
        return kErrNotConvertible;
    std::memset(target, 0, variant ? kOld60DocSizeVariant : kOld60DocSizePlain);
    CopyDown(kDocRows, std::size(kDocRows), source, target, variant);

    // The palette bits follow the screen at the time of the save.
    const PaletteServices* palettes = nullptr;
    if (GetServices(&palettes) != lc::kNoErr)
        palettes = nullptr;
    // The mask clears the three palette bits before they are set anew, so old ones do not survive:
    // 0x0E01 with only palette 1 shown becomes 0x0201.
    std::uint16_t flags = lc::LoadLE16(source) & 0xF1FF;
    flags |= Shown(palettes, 1) ? 0x0200 : 0;
    flags |= Shown(palettes, -2) ? 0x0400 : 0;
    flags |= Shown(palettes, -1) ? 0x0800 : 0;
    lc::StoreLE16(target, flags);
    // Clears the four palette bits set below and also the top four bits, which are not set again:
    // 0xFFFF with no palette shown gives 0x059F.
    std::uint16_t view = lc::LoadLE16(source + 916) & 0x059F;
    view |= Shown(palettes, 2) ? 0x0020 : 0;
    view |= Shown(palettes, 3) ? 0x0040 : 0;
    view |= Shown(palettes, -3) ? 0x0200 : 0;
    view |= Shown(palettes, 4) ? 0x0800 : 0;
    lc::StoreLE16(target + (variant ? 916 : 914), view);

    SaveAsDocDefaults60(source + kSourceDefaultsBlock,
                        target + (variant ? kVariantDefaultsBlock : kPlainDefaultsBlock), variant);
    lc::StoreLE16(target + (variant ? 2278 : 2254),
                  static_cast<std::uint16_t>(lc::LoadLE16(source + 2306) & 0x001F));
    // The variant keeps four bits, the plain form three: 0x000F is stored as 0x0007 there.
    lc::StoreLE16(target + (variant ? 2416 : 2392),
                  static_cast<std::uint16_t>(lc::LoadLE16(source + 2452) & (variant ? 0x0F : 0x07)));
    return lc::kNoErr;
}

// Reads the one record of the source's root list, converts its fields, makes the lists and only
// then inserts the record, since the new ids have to be in it. The other converters depend on the
// context slots filled on the way.
lc::ErrCode WriteDocRecord60(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    const bool variant = (ctx->targetVersion & 0x8000) != 0;
    std::int16_t newId = -1;
    lc::ErrCode err = FSNewList(ctx->target, kDefaultsRecordType, &newId);
    HSTORELIST sourceList = 0;
    if (err == lc::kNoErr) {
        err = OpenConvList(ctx->source, FSRootListId(ctx->source), 0, &sourceList,
                           kDefaultsRecordType, kDefaultsRecordSize);
        // A root list of another shape, or none, means the source cannot be read as a current
        // document, so both codes become kErrNotConvertible.
        if (err == kErrConvListMismatch || err == kErrStoreNoList)
            err = kErrNotConvertible;
    }
    std::vector<std::uint8_t> source(kDefaultsRecordSize);
    if (err == lc::kNoErr && (FSGetListElementCount(sourceList) != 1 ||
                              FSReadBytes(sourceList, 0, 1, source.data()) != lc::kNoErr))
        err = kErrNotConvertible;
    conv60::CloseQuietly(sourceList, "the source was only read");
    std::vector<std::uint8_t> target(kOld60DocSizeVariant);
    if (err == lc::kNoErr)
        err = SaveAsDocFields60(source.data(), target.data(), variant);
    if (err == lc::kNoErr)
        err = CreateDocLists60(ctx, source.data(), target.data());
    if (err == lc::kNoErr) {
        HSTORELIST list = 0;
        err = FSOpenList(ctx->target, newId, 1, &list);
        // FSInsertBytes is given no length, so the list's element size must equal the form's
        // record size before the buffer is handed over.
        if (err == lc::kNoErr && FSGetListElementSize(list) !=
                                     (variant ? kOld60DocSizeVariant : kOld60DocSizePlain))
            err = kErrConvListMismatch;
        if (err == lc::kNoErr)
            err = FSInsertBytes(list, -2, 1, 0, target.data());
        if (err == lc::kNoErr)
            FSSetListChanged(list);
        conv60::CloseQuietly(list, "the record is written");
    }
    lc::IgnoreCode(ConvAbort(ctx, err), "the document step's code ends the pass");
    return err;
}
