// The records of the plain and extended layouts of the current version: the document record
// with its defaults block, the styles and the page objects.
#include "convert/Convert650.h"
#include "convert/ConvRecords.h"

#include "store/DefaultsRecord.h"

#include "text/TextSpecs.h"

#include <cstring>

namespace {

using convrec::Id;
using convrec::SetId;
using convrec::Word;

// Moves the fixed-size records between their plain and extended layouts: the document record with
// its defaults block, the styles, and the page objects. Tables of offset pairs drive the fields
// that merely shift, read in either direction by one function, while flag words and the type and
// paragraph records that change size are handled by hand. The target is zeroed first, so fields
// without a source read as zero unless set afterwards. Document and style functions only fill the
// record; the object function also copies the lists the object names, and can fail.
enum class How : std::uint8_t { Copy, Text };

// One row serves both directions. With {34, 36, 8}, going up copies bytes 34 to 41 to 36 to 43,
// and going down does the reverse.
struct Row {
    std::uint16_t plain;
    std::uint16_t extended;
    std::uint16_t width;
    How how;
};

// The document record's fields that move unchanged (texts within their fields); the list ids,
// the flag words with dropped bits and the defaults block are set apart.
constexpr Row kDocRows[] = {
    {0, 0, 2, How::Copy},          {22, 22, 4, How::Copy},        {34, 36, 8, How::Copy},
    {46, 48, 8, How::Copy},        {54, 56, 24, How::Copy},       {78, 80, 256, How::Text},
    {334, 336, 256, How::Text},    {590, 592, 256, How::Text},    {846, 848, 32, How::Text},
    {878, 880, 32, How::Text},     {910, 912, 6, How::Copy},      {916, 918, 10, How::Copy},
    {926, 928, 1, How::Copy},      {928, 930, 8, How::Copy},      {2284, 2308, 8, How::Copy},
    {2292, 2316, 18, How::Copy},   {2322, 2346, 4, How::Copy},    {2326, 2350, 10, How::Copy},
    {2336, 2360, 64, How::Copy},   {2400, 2424, 8, How::Copy},    {2408, 2432, 2, How::Copy},
    {2410, 2434, 8, How::Copy},    {2424, 2448, 2, How::Copy},
};

// The defaults block's parts that move whole; the type and paragraph records between them
// change size.
constexpr Row kBlockRows[] = {
    {0, 0, 18, How::Copy},
    {128, 148, 246, How::Copy},
    {374, 396, 968, How::Copy},
};
// The type record starts at 18 in both layouts. It has 30 bytes up to the plain paragraph record
// at 48 and 38 up to the extended one at 56.
constexpr std::size_t kBlockTypeSpec = 18;
constexpr std::size_t kPlainBlockParaSpec = 48;
constexpr std::size_t kExtendedBlockParaSpec = 56;

// Source and target must be separate buffers, as rows are copied one after another to shifted
// offsets.
void Move(const Row* rows, std::size_t count, const std::uint8_t* from, std::uint8_t* to,
          bool up)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Row& row = rows[i];
        const std::uint8_t* src = from + (up ? row.plain : row.extended);
        std::uint8_t* dst = to + (up ? row.extended : row.plain);
        if (row.how == How::Text)
            CopyFieldText(dst, src, row.width);
        else
            std::memcpy(dst, src, row.width);
    }
}

// Bits outside the mask are dropped: 0x0027 with mask 0x001F is stored as 0x0007.
void StoreMasked(std::uint8_t* to, const std::uint8_t* from, std::uint16_t mask)
{
    lc::StoreLE16(to, static_cast<std::uint16_t>(Word(from) & mask));
}

constexpr std::uint16_t kStyleTail = 26;   // the dwords and the word behind the name

// Word 218 of a SEGMENT: bit 14 of the plain layout is bit 15 of the extended one.
std::uint16_t ObjectFlags(std::uint16_t flags, bool up)
{
    // Bits 0 to 13 are common to both. Plain 0x4003 becomes 0x8003 going up, and 0x8003 becomes
    // 0x4003 going down; the other high bit of the source is dropped.
    const std::uint16_t low = flags & 0x3FFF;
    if (up)
        return static_cast<std::uint16_t>(low | ((flags & 0x4000) << 1));
    return static_cast<std::uint16_t>(low | ((flags & 0x8000) >> 1));
}

// Copies the list the source word `at` names (when it names one) as `type`; -1 otherwise.
lc::ErrCode CopyObjectList(ConvContext* ctx, const std::uint8_t* source, std::uint8_t* target,
                           std::size_t at, std::uint8_t type)
{
    // Set first, so that an object without this list does not end up with 0 from the cleared
    // record.
    SetId(target + at, -1);
    const std::int16_t id = Id(source + at);
    if (id == -1 || id == 0)
        return lc::kNoErr;
    return conv60::CopyNamedList(ctx, source, target, at, at, type, type);
}

}  // namespace

// The direction is bit 15 of the target version, so that version must be set in the context before
// a converter runs.
bool ConvertsUp(const ConvContext* ctx)
{
    return (ctx->targetVersion & 0x8000) != 0;
}

void PlainDefaultsUp(const std::uint8_t* plainBlock, std::uint8_t* extendedBlock)
{
    std::memset(extendedBlock, 0, kExtendedDefaultsBlockSize);
    Move(kBlockRows, std::size(kBlockRows), plainBlock, extendedBlock, true);
    std::memcpy(extendedBlock + kBlockTypeSpec, plainBlock + kBlockTypeSpec, kPlainTypeSpecSize);
    // The plain paragraph record is shorter than the extended one. A complete default goes in
    // first and the plain values over its front, so the fields behind them get defaults; the other
    // order would wipe out the plain values.
    lc::ParaSpec para{};
    lc::InitDefaultParaSpec(para, 0, lc::MeasureSystem::Inch);
    std::memcpy(extendedBlock + kExtendedBlockParaSpec, &para, kParaSpecSize);
    std::memcpy(extendedBlock + kExtendedBlockParaSpec, plainBlock + kPlainBlockParaSpec,
                kPlainParaSpecSize);
}

void PlainDefaultsDown(const std::uint8_t* extendedBlock, std::uint8_t* plainBlock)
{
    std::memset(plainBlock, 0, kPlainDefaultsBlockSize);
    Move(kBlockRows, std::size(kBlockRows), extendedBlock, plainBlock, false);
    // The front parts of the type and paragraph records are kept; what the extended layout holds
    // behind them is lost.
    std::memcpy(plainBlock + kBlockTypeSpec, extendedBlock + kBlockTypeSpec, kPlainTypeSpecSize);
    std::memcpy(plainBlock + kPlainBlockParaSpec, extendedBlock + kExtendedBlockParaSpec,
                kPlainParaSpecSize);
}

// The list id words stay zero here and are filled by the document step's list callback.
void PlainDocFieldsUp(const std::uint8_t* plain, std::uint8_t* extended)
{
    std::memset(extended, 0, kDefaultsRecordSize);
    Move(kDocRows, std::size(kDocRows), plain, extended, true);
    PlainDefaultsUp(plain + kPlainDefaultsBlockAt, extended + kExtendedDefaultsBlockAt);
    StoreMasked(extended + 2306, plain + 2282, 0x001F);
    StoreMasked(extended + 2452, plain + 2428, 0x0007);
    // The value 5 in plain word 2332, moved to 2356 by its table row, is stored as 6 in the
    // extended layout.
    if (Word(extended + 2356) == 5)
        lc::StoreLE16(extended + 2356, 6);
}

void PlainDocFieldsDown(const std::uint8_t* extended, std::uint8_t* plain)
{
    std::memset(plain, 0, kPlainDocSize);
    Move(kDocRows, std::size(kDocRows), extended, plain, false);
    PlainDefaultsDown(extended + kExtendedDefaultsBlockAt, plain + kPlainDefaultsBlockAt);
    StoreMasked(plain + 2282, extended + 2306, 0x001F);
    StoreMasked(plain + 2428, extended + 2452, 0x0007);
}

// The paragraph record starts at 166 in both, with 80 bytes of room in the plain style and 92 in
// the extended one, so the type record moves from 246 to 258. With 8 more bytes for the type
// record, the name moves from 276 to 296.
void PlainStyleUp(const std::uint8_t* plain, std::uint8_t* extended)
{
    std::memset(extended, 0, kStyleSizeVariant);
    StoreMasked(extended, plain, 0x00FF);
    std::memcpy(extended + 2, plain + 2, kTabSpecSize);
    std::memcpy(extended + 166, plain + 166, kPlainParaSpecSize);
    std::memcpy(extended + 258, plain + 246, kPlainTypeSpecSize);
    CopyFieldText(extended + 296, plain + 276, 32);
    std::memcpy(extended + 328, plain + 308, kStyleTail);
}

// The same offsets read the other way; the first word again keeps its low byte alone.
void PlainStyleDown(const std::uint8_t* extended, std::uint8_t* plain)
{
    std::memset(plain, 0, kStyleSizePlain);
    StoreMasked(plain, extended, 0x00FF);
    std::memcpy(plain + 2, extended + 2, kTabSpecSize);
    std::memcpy(plain + 166, extended + 166, kPlainParaSpecSize);
    std::memcpy(plain + 246, extended + 258, kPlainTypeSpecSize);
    CopyFieldText(plain + 276, extended + 296, 32);
    std::memcpy(plain + 308, extended + 328, kStyleTail);
}

// Used for objects in lists and for those embedded in inline graphics. The target is cleared
// before the source is read, so the two must not overlap.
lc::ErrCode RelayoutSegment(ConvContext* ctx, const std::uint8_t* source, std::uint8_t* target)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    const bool up = ConvertsUp(ctx);
    std::memset(target, 0, kNewObjectSize);
    // The common part.
    std::memcpy(target, source, 26);
    std::memcpy(target + 28, source + 28, 4);
    lc::StoreLE16(target + 218, ObjectFlags(Word(source + 218), up));
    std::memcpy(target + 220, source + 220, kNewObjectSize - 220);
    const std::uint8_t kind = source[0];
    lc::ErrCode err = lc::kNoErr;
    // Word 26 is a list id and is left out of the common copy. Kind 0 keeps -1 here and then ends
    // in the default branch.
    SetId(target + 26, -1);
    if (kind != 0)
        err = CopyObjectList(ctx, source, target, 26, 17);
    if (err != lc::kNoErr)
        return err;

    switch (kind) {
    case 1: {   // text block
        std::memcpy(target + 32, source + 32, 12);
        err = CopyObjectList(ctx, source, target, 44, 17);
        // This word is not carried over from the source.
        SetId(target + 46, -1);
        std::memcpy(target + 48, source + 48, 6);
        const std::size_t from = up ? 54 : 66;
        const std::size_t to = up ? 66 : 54;
        std::memcpy(target + to, source + from, 6);   // content link and key
        if (up)
            conv60::StoreImplicitXform(target);
        break;
    }
    case 3:
        std::memcpy(target + 32, source + 32, 16);
        break;
    case 4:
    case 5:
        std::memcpy(target + 32, source + 32, 166);
        break;
    case 12:
        // The block copy includes the source's id at 46, so the list copy has to come after it to
        // replace that id.
        std::memcpy(target + 32, source + 32, 186);
        err = CopyObjectList(ctx, source, target, 46, 17);
        break;
    case 14:
        std::memcpy(target + 32, source + 32, 14);
        break;
    case 2:
    case 6:
    case 9:
    case 10:
    case 15:
        std::memcpy(target + 32, source + 32, 16);
        // Byte 51 is skipped and stays zero, and the id at 48 is left to the list copy. Its type
        // is 14 for kind 6 and 15 for the other kinds here.
        target[50] = source[50];
        std::memcpy(target + 52, source + 52, 116 - 52);
        err = CopyObjectList(ctx, source, target, 48, kind == 6 ? 14 : 15);
        break;
    case 11: {
        std::memcpy(target + 32, source + 32, 16);
        target[50] = source[50];
        std::memcpy(target + 52, source + 52, 8);
        convrec::SetLong(target + 76, -1);
        const std::uint8_t format = source[50];
        // The format byte decides the type of the list at 48: 15 for formats 9 and 10, otherwise
        // 14.
        err = CopyObjectList(ctx, source, target, 48, format == 9 || format == 10 ? 15 : 14);
        if (err == lc::kNoErr)
            err = CopyObjectList(ctx, source, target, 60, 29);
        // The two lists belong together: if either copy fails, both are removed and the format is
        // set to 0, and the error is still returned.
        if (err != lc::kNoErr) {
            for (std::size_t at : {48, 60}) {
                if (Id(target + at) != -1)
                    lc::IgnoreCode(FSDeleteList(ctx->target, Id(target + at)),
                                   "the object keeps no data");
                SetId(target + at, -1);
            }
            target[50] = 0;
        }
        break;
    }
    default:
        // The common part stays in the target and the kind byte is kept, but bits 8 to 11 are
        // cleared and bit 12 is set: 0x0114 becomes 0x1014.
        lc::StoreLE16(target, static_cast<std::uint16_t>((Word(source) & 0xF0FF) | 0x1000));
        return kErrObjectKindUnknown;
    }
    return err;
}
