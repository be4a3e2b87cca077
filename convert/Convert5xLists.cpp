// Link records, colours, print settings and type-37 records of a 5.x store.
#include "convert/Convert5x.h"
#include "convert/Convert60.h"
#include "convert/ConvRecords.h"

#include "foundation/ResourceStrings.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpec.h"
#include "platform/memory/FileSpecOps.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kVariantMajor5 = 0x8500;
constexpr std::uint16_t kVariantMajor6 = 0x8600;
constexpr std::uint16_t kColorNameEmpty = 0x0004;
constexpr std::uint16_t kColorModelSpot = 3;   // the model code whose value is one dword

using convrec::Word;
using convrec::Id;
using convrec::SetId;

// Compares the high byte only, so 0x8512 counts as major 0x8500.
bool IsVariantMajor(std::uint16_t version, std::uint16_t major)
{
    return (version & 0xFF00) == major;
}

// The old file reference as a _FILESPEC: its name (the last part of what it holds, cut to
// its field) in the folder of the publication being opened; an empty _FILESPEC when the path does
// not fit.
void ConvertOldFileSpec(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    // The size is the rest of the old reference after the name's offset, 142 - 14 = 128 bytes.
    char name[kOldSpecSize - kOldSpecNameAt] = {};
    CopyFieldText(reinterpret_cast<std::uint8_t*>(name), old + kOldSpecNameAt, sizeof name);
    std::string leaf = name;
    // Both separators count: "art\logo.tif" and "art/logo.tif" each leave "logo.tif".
    if (const std::size_t cut = leaf.find_last_of("/\\"); cut != std::string::npos)
        leaf.erase(0, cut + 1);
    // The bare name remains the path when the source has no file or its folder cannot be had.
    std::string path = leaf;
    if (!leaf.empty() && FSHasFile(ctx->source)) {
        const _FILESPEC* own = FSGetFileSpec(ctx->source);
        char folder[sizeof own->path] = {};
        // One byte longer than the path field, which leaves room for a terminator after a path
        // that fills it.
        char field[sizeof own->path + 1] = {};
        if (own) {
            CopyFieldText(reinterpret_cast<std::uint8_t*>(field),
                          reinterpret_cast<const std::uint8_t*>(own->path), sizeof own->path);
            if (VMGetPathFolder(field, folder, sizeof folder) == lc::kNoErr)
                path = std::string(folder) + "/" + leaf;
        }
    }
    _FILESPEC spec{};
    std::uint32_t type = lc::LoadLE32(old);
    // With an empty name no spec is built and the record gets the zeroed one, without the file
    // type.
    if (!leaf.empty() && VMMakeFileSpec(&spec, path.c_str(), type) != lc::kNoErr)
        spec = _FILESPEC{};
    std::memcpy(rec, &spec, sizeof spec);
}

// Spreads all 64 old bytes over the new record in three pieces (32 + 26 + 6); the last ends
// exactly at 562, the new record size.
lc::ErrCode Type37Record(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    std::memcpy(rec, old, 32);
    std::memcpy(rec + 288, old + 32, 26);
    std::memcpy(rec + 556, old + 58, 6);
    return lc::kNoErr;
}

lc::ErrCode LinkRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    return ConvertLinkRecord5x(ctx, old, rec);
}

lc::ErrCode PrintRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    ConvertPrintRecord5x(ctx, old, rec);
    return lc::kNoErr;
}

struct ColorWalk {
    std::uint32_t index = 0;
};

lc::ErrCode ColorRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void* arg)
{
    // The index counts the old records from 0 and goes up with each call, so the inserted "no
    // colour" does not count.
    ConvertColorRecord5x(ctx, old, rec, static_cast<ColorWalk*>(arg)->index++);
    return lc::kNoErr;
}

// The colour in front of the converted ones: "no colour", as a new publication has it.
lc::ErrCode AddNoColor(ConvContext* ctx)
{
    HSTORELIST list = 0;
    lc::ErrCode err = FSOpenList(ctx->target, ctx->targetListIds[conv5x::kDstColors], 1, &list);
    // The record inserted below is 210 bytes long, so a list with another element size is refused
    // first.
    if (err == lc::kNoErr && FSGetListElementSize(list) != kColorSize60)
        err = kErrConvListMismatch;
    if (err == lc::kNoErr) {
        std::uint8_t rec[kColorSize60] = {};
        lc::IgnoreCode(lc::GetResString(0, kNoColorNameString, reinterpret_cast<char*>(rec), 32),
                       "an unnamed colour without the string");
        rec[31] = 0;
        lc::StoreLE16(rec + 32, 0x0008);
        for (std::size_t at : {38, 40, 42})
            lc::StoreLE16(rec + at, 0xFFFF);
        err = FSInsertBytes(list, 0, 1, 0, rec);
        if (err == lc::kNoErr)
            FSSetListChanged(list);
    }
    conv60::CloseQuietly(list, "the colour is written");
    return err;
}

// `limit` caps the number of records and is practically unbounded by default. After a cancellation
// nothing more is started. An error goes to ConvAbort and is returned as well.
lc::ErrCode WalkInto(ConvContext* ctx, std::size_t from, std::size_t to, std::uint8_t type,
                     std::uint16_t oldSize, std::uint16_t newSize,
                     conv60::RecordConverter convert, void* arg = nullptr,
                     std::uint32_t limit = 0xFFFFFFFFu)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[from];
    walk.oldType = type;
    walk.oldSize = oldSize;
    walk.newId = ctx->targetListIds[to];
    walk.newSize = newSize;
    walk.limit = limit;
    walk.convert = convert;
    walk.arg = arg;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

}  // namespace

// Builds the 6.0 record from nothing and copies the four lists the old one names into the target.
// Only the last copy, of the list in word 174, decides the returned code.
lc::ErrCode ConvertLinkRecord5x(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    std::memset(rec, 0, kLinkRecordSize60);
    ConvertOldFileSpec(ctx, old, rec);
    std::memcpy(rec + 292, old + 142, 14);   // three dwords and the flag word
    // Codes 0 to 5 stay, 6 becomes 0, and those above move up by one, so 7 becomes 8.
    const std::uint16_t code = Word(old + 156);
    lc::StoreLE16(rec + 306,
                  static_cast<std::uint16_t>(code <= 5 ? code : code == 6 ? 0 : code + 1));
    std::memcpy(rec + 308, old + 158, 2);
    rec[318] = old[166];
    rec[319] = old[167];
    std::memcpy(rec + 320, old + 168, 6);    // the flag word and a dword
    std::memcpy(rec + 328, old + 176, 4);
    // A zero left by the memset would read as a list id; with -1 set first, word 312 still names
    // no list when the type lookup below fails.
    for (std::size_t at : {312, 314, 316, 326})
        SetId(rec + at, -1);
    // Each copy runs whatever the one before gave; the last one's code is the record's.
    std::uint8_t ownType = 0;
    // The type of this list varies, so it is looked up in the source and used for both sides of
    // the copy.
    if (GetConvListType(ctx, Id(old + 160), &ownType) == lc::kNoErr)
        lc::IgnoreCode(conv60::CopyNamedList(ctx, old, rec, 160, 312, ownType, ownType),
                       "reported; the record's code is its last copy's");
    lc::IgnoreCode(conv60::CopyNamedList(ctx, old, rec, 162, 314, 14, 14),
                   "reported; the record's code is its last copy's");
    lc::IgnoreCode(conv60::CopyNamedList(ctx, old, rec, 164, 316, 36, 36),
                   "reported; the record's code is its last copy's");
    return conv60::CopyNamedList(ctx, old, rec, 174, 326, 41, 41);
}

// The colour model comes from the document word in the context, not from the record, so it is the
// same for all colours of a publication. It decides which old bytes supply the colour value.
void ConvertColorRecord5x(const ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec,
                          std::uint32_t index)
{
    std::memset(rec, 0, kColorSize60);
    CopyFieldText(rec, old, 32);
    // The top two bits of the old flags are dropped.
    std::uint16_t flags = Word(old + 32) & 0x3FFF;
    if (old[0] == 0)
        flags |= kColorNameEmpty;
    const std::uint16_t model = static_cast<std::uint16_t>(ctx->docWord) & 0x0007;
    // The model takes bits 3-5 of the word: model 3 is stored as 0x0018.
    lc::StoreLE16(rec + 34, static_cast<std::uint16_t>(model << 3));
    lc::StoreLE16(rec + 36, model == kColorModelSpot ? 2 : 0);
    if (model == kColorModelSpot) {
        std::memcpy(rec + 38, old + 46, 4);
    } else if (index == 2) {
        // The third old colour takes fixed components.
        lc::StoreLE16(rec + 44, 0xFFFF);
        // Replaces bits 8-11 by 5, so 0x0A01 becomes 0x0501. Words 38 to 42 keep the zeros of the
        // memset.
        flags = static_cast<std::uint16_t>((flags & ~0x0F00u) | 0x0500u);
    } else {
        std::memcpy(rec + 38, old + 34, 8);
    }
    lc::StoreLE16(rec + 32, flags);
    std::memcpy(rec + 176, old + 42, 2);
    // This word and the one from old 80 go up by one, as do the positions of the old colours
    // behind the record AddNoColor inserts. 0xFFFF wraps to 0.
    lc::StoreLE16(rec + 178, static_cast<std::uint16_t>(Word(old + 44) + 1));
    std::memcpy(rec + 180, old + 78, 2);
    lc::StoreLE16(rec + 182, static_cast<std::uint16_t>(Word(old + 80) + 1));
    std::memcpy(rec + 184, old + 58, 10);
    std::memcpy(rec + 194, old + 68, 10);
    std::memcpy(rec + 206, old + 82, 4);
}

// Keeps the whole old record in front and then adjusts its flag word; the copy has to come first,
// as the flags are read back from the new record.
void ConvertPrintRecord5x(const ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    std::memcpy(rec, old, kPrintSize5x);
    SetId(rec + 514, -1);
    std::uint16_t flags = Word(rec + 4);
    const std::uint16_t oldFlags = Word(old + 4);
    // Between these two majors old bit 0x0200 moves to 0x0800, and an old 0x0800 is dropped.
    if (IsVariantMajor(ctx->sourceVersion, kVariantMajor5) &&
        IsVariantMajor(ctx->targetVersion, kVariantMajor6))
        flags = static_cast<std::uint16_t>((flags & ~0x0A00u) | ((oldFlags & 0x0200u) << 2));
    // Sets the top three bits to 001 whatever they were, so 0xE000 becomes 0x2000.
    if (IsVariantMajor(ctx->targetVersion, kVariantMajor6) && (old[3] & 0x10) != 0)
        flags = static_cast<std::uint16_t>((flags & 0x1FFFu) | 0x2000u);
    lc::StoreLE16(rec + 4, flags & ~0x0040u);
}

lc::ErrCode ConvertType37List5x(ConvContext* ctx)
{
    return WalkInto(ctx, conv5x::kSrcType37, conv5x::kDstType37, 37, kType37Size5x,
                    kType37Size60, &Type37Record);
}

lc::ErrCode ConvertLinks5x(ConvContext* ctx)
{
    return WalkInto(ctx, conv5x::kSrcLinks, conv5x::kDstLinks, 16, kLinkSize5x,
                    kLinkRecordSize60, &LinkRecord);
}

lc::ErrCode ConvertPrintSettings5x(ConvContext* ctx)
{
    // The limit of 1 lets at most one print record through.
    return WalkInto(ctx, conv5x::kSrcPrint, conv5x::kDstPrint, 45, kPrintSize5x,
                    kPrintRecordSize60, &PrintRecord, nullptr, 1);
}

lc::ErrCode ConvertColors5x(ConvContext* ctx)
{
    // WalkInto makes the same check, but AddNoColor would have written to the target by then.
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    std::uint32_t count = 0;
    lc::ErrCode err = conv60::SourceCount(ctx, ctx->sourceListIds[conv5x::kSrcColors], &count);
    // An empty source list leaves the target list without the "no colour" record too.
    if (err == lc::kNoErr && count == 0)
        return lc::kNoErr;
    if (err == lc::kNoErr)
        err = AddNoColor(ctx);
    // This error arises outside WalkInto, so it has to be handed to ConvAbort here.
    if (err != lc::kNoErr) {
        lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
        return err;
    }
    // A fresh counter for each run, since ConvertColorRecord5x treats index 2 specially.
    ColorWalk walk;
    return WalkInto(ctx, conv5x::kSrcColors, conv5x::kDstColors, 21, kColorSize5x, kColorSize60,
                    &ColorRecord, &walk);
}
