// Placed graphics of a 4.x store: the placed-graphic records with their stored copies, and the
// page objects that place them.
#include "convert/Convert4x.h"
#include "convert/ConvRecords.h"
#include "convert/Convert5x.h"
#include "convert/Convert60.h"

#include "platform/base/ByteOrder.h"
#include "platform/filtermgr/FilterManager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using convrec::Id;
using convrec::Long;
using convrec::SetId;
using convrec::SetLong;
using convrec::Word;

constexpr std::uint8_t kGraphicDataType = 36;
// A placed PostScript graphic's text, and the kept EPS data made from it.
constexpr std::uint8_t kEpsTextType4 = 29;
// The import filter's name in a type-37 record (at 32, up to the fields at 58).
constexpr std::size_t kType37FilterNameSize = 26;
// The windows the bounding-box search reads.
constexpr std::size_t kEpsWindow4 = 258;
// The 4.x record's file reference ends where its flags begin.
constexpr std::size_t kGraphicSpec4xEnd = 154;

// The 4.x record carries a stored copy when bits 9-11 of its flags are 1.
bool CarriesData(const std::uint8_t* old)
{
    return ((Word(old + 154) >> 9) & 0x0007) == 1;
}

bool NameIs(std::string_view name, std::initializer_list<std::string_view> any)
{
    for (std::string_view one : any) {
        if (name.size() != one.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < one.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(name[i])) == one[i];
        if (same)
            return true;
    }
    return false;
}

// The file type code (4 characters, blanks and NULs at the end not counted).
std::string_view TypeCode(const std::uint8_t* old)
{
    std::size_t n = 0;
    while (n < 4 && old[8 + n] != 0 && old[8 + n] != ' ')
        ++n;
    return {reinterpret_cast<const char*>(old + 8), n};
}

// The extension of the file name at 16 (within its 138 bytes), without the dot.
std::string_view NameExtension(const std::uint8_t* old)
{
    const char* name = reinterpret_cast<const char*>(old + 16);
    const std::size_t n = strnlen(name, 138);
    std::size_t dot = n;
    for (std::size_t i = n; i > 0; --i) {
        if (name[i - 1] == '.') {
            dot = i - 1;
            break;
        }
        if (name[i - 1] == '/' || name[i - 1] == '\\' || name[i - 1] == ':')
            break;
    }
    return dot == n ? std::string_view{} : std::string_view{name + dot + 1, n - dot - 1};
}

Graphic4Format BitmapFormat(std::string_view code)
{
    if (NameIs(code, {"TIFF", "TIF"}))
        return Graphic4Format::kTiff;
    if (NameIs(code, {"PNTG", "PNT"}))
        return Graphic4Format::kPntg;
    if (NameIs(code, {"PCX", "PCC"}))
        return Graphic4Format::kPcx;
    if (NameIs(code, {"BMP"}))
        return Graphic4Format::kBmp;
    return Graphic4Format::kNone;
}

// The whole type-36 list of the 4.x record: its header words 0 and 4 and its data (none when
// the record carries none). A block shorter than its header or than the length it gives is
// damaged (kErrConvListMismatch).
struct GraphicData4 {
    std::uint16_t word0 = 0;
    std::uint16_t word4 = 0;
    std::vector<std::uint8_t> data;
};

// The bytes of source list `id`, a list of byte records of `type`, whole.
lc::ErrCode ReadByteList4(ConvContext* ctx, std::int16_t id, std::uint8_t type,
                          std::vector<std::uint8_t>* out)
{
    HSTORELIST list = 0;
    lc::ErrCode err = OpenConvList(ctx->source, id, 0, &list, type, 1);
    const std::uint32_t count = err == lc::kNoErr ? FSGetListElementCount(list) : 0;
    out->assign(count, 0);
    if (err == lc::kNoErr && count != 0)
        err = FSReadBytes(list, 0, static_cast<std::int32_t>(count), out->data());
    conv60::CloseQuietly(list, "the list was only read");
    return err;
}

// `bytes` as a new target list of byte records of `type` (*id -1 when nothing is left).
lc::ErrCode WriteByteList5(ConvContext* ctx, std::uint8_t type, const std::uint8_t* bytes,
                           std::size_t size, std::int16_t* id)
{
    *id = -1;
    lc::ErrCode err = size > 0x7FFFFFFF ? kErrConvListMismatch : conv60::NewTargetList(ctx, type, id);
    HSTORELIST list = 0;
    if (err == lc::kNoErr)
        err = FSOpenList(ctx->target, *id, 1, &list);
    if (err == lc::kNoErr && size != 0)
        err = FSInsertBytes(list, -2, static_cast<std::int32_t>(size), 0, bytes);
    if (list)
        FSSetListChanged(list);
    conv60::CloseQuietly(list, "the list is written");
    if (err != lc::kNoErr && *id != -1) {
        lc::IgnoreCode(FSDeleteList(ctx->target, *id), "nothing is left of a failed list");
        *id = -1;
    }
    return err;
}

lc::ErrCode ReadGraphicData4(ConvContext* ctx, const std::uint8_t* old, GraphicData4* out)
{
    std::vector<std::uint8_t> block;
    lc::ErrCode err = ReadByteList4(ctx, Id(old + 164), kGraphicDataType, &block);
    const std::uint32_t count = static_cast<std::uint32_t>(block.size());
    if (err == lc::kNoErr && count < 10)
        err = kErrConvListMismatch;
    if (err != lc::kNoErr)
        return err;
    out->word0 = Word(block.data());
    out->word4 = Word(block.data() + 4);
    const std::uint16_t n = Word(block.data() + 6);
    if (n > count - 10)
        return kErrConvListMismatch;
    if (CarriesData(old) && n != 0)
        out->data.assign(block.begin() + 10, block.begin() + 10 + n);
    return lc::kNoErr;
}

// One record of the target's placed-graphic list, found by its id, read or written whole.
// Both clear bits 2, 3 and 5 and the high byte of word 6; the writer keeps the id in dword 176.
void CleanGraphicRecord5(std::uint8_t* rec)
{
    lc::StoreLE16(rec + 6, static_cast<std::uint16_t>(Word(rec + 6) & 0x00D3));
}

lc::ErrCode UpdateGraphicRecord5(ConvContext* ctx, std::int32_t id,
                                 void (*change)(std::uint8_t* rec, const void* arg),
                                 const void* arg)
{
    HSTORELIST list = 0;
    lc::ErrCode err = OpenConvList(ctx->target, ctx->targetListIds[conv4x::kDstGraphics], 1,
                                   &list, 16, kGraphicSize5x);
    const std::int32_t at = err == lc::kNoErr ? FSIndexOfId(list, id) : -1;
    if (err == lc::kNoErr && at < 0)
        err = kErrConvListMismatch;
    std::uint8_t* rec = err == lc::kNoErr ? FSLockElement(list, at, 0) : nullptr;
    if (err == lc::kNoErr && !rec)
        err = kErrConvListMismatch;
    if (rec) {
        CleanGraphicRecord5(rec);
        change(rec, arg);
        CleanGraphicRecord5(rec);
        SetLong(rec + 176, id);
        FSSetListChanged(list);
        err = FSMarkModified(FSGetListCurrentBlock(list));
    }
    conv60::CloseQuietly(list, "the placed-graphic record is written");
    return err;
}

// The 4.x file reference (the type code at 8, the name within bytes 16-153) in the 5.0
// record's form, which the 5.x pass turns into the link's file reference: the type code at
// 0 and the name, cut to its field and terminated, at kOldSpecNameAt.
void ConvertFileReference4(const std::uint8_t* old, std::uint8_t* rec)
{
    std::memset(rec, 0, kGraphicSpec4xEnd);
    std::memcpy(rec, old + 8, 4);
    CopyFieldText(rec + kOldSpecNameAt, old + 16, kOldSpecSize - kOldSpecNameAt);
}

lc::ErrCode GraphicRecord(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec, void*)
{
    ConvertFileReference4(old, rec);
    std::memcpy(rec + kGraphicSpec4xEnd, old + kGraphicSpec4xEnd,
                160 - kGraphicSpec4xEnd);   // the flags, the kind, word 158
    // The list at 160 may be of any type: it is copied as the type it holds.
    SetId(rec + 160, -1);
    lc::ErrCode err = lc::kNoErr;
    if (Id(old + 160) == 0) {
        err = kErrConvListMismatch;
    } else if (Id(old + 160) != -1) {
        std::uint8_t ownType = 0;
        err = GetConvListType(ctx, Id(old + 160), &ownType);
        if (err == lc::kNoErr)
            err = conv60::CopyNamedList(ctx, old, rec, 160, 160, ownType, ownType);
    }
    lc::ErrCode next = conv60::CopyNamedList(ctx, old, rec, 162, 162, 14, 14);
    if (err == lc::kNoErr)
        err = next;
    std::int16_t data = -1;
    next = ConvertGraphicData4(ctx, old, &data);
    SetId(rec + 164, data);
    if (err == lc::kNoErr)
        err = next;
    std::memcpy(rec + 168, old + 168, 2);
    std::memcpy(rec + 176, old + 170, 4);
    SetId(rec + 174, -1);
    return err;
}

struct KindMark {
    std::uint8_t kind;
    std::uint8_t* objectByte61;
};

void MarkKind(std::uint8_t* rec, const void* arg)
{
    const auto* mark = static_cast<const KindMark*>(arg);
    if (mark->kind == 9 && (rec[158] & 0x80) != 0 && (rec[159] & 0x01) == 0 &&
        Id(rec + 164) != -1)
        *mark->objectByte61 = 9;
    rec[170] = mark->kind;
}

// A placed PostScript graphic's record: it holds the PostScript text (its list at 160 when it
// had none) and takes the object's kind.
struct EpsMark {
    std::uint8_t kind;
    std::int16_t textList;
    bool* textTaken;
};

void MarkEps(std::uint8_t* rec, const void* arg)
{
    const auto* mark = static_cast<const EpsMark*>(arg);
    rec[158] |= 0x80;
    rec[159] &= 0xFE;
    rec[170] = mark->kind;
    if (Id(rec + 160) == -1) {
        SetId(rec + 160, mark->textList);
        *mark->textTaken = true;
    }
}

// The filter manager's code of a 4.x stored copy's file type.
const char* FileTypeCode4(Graphic4Format format)
{
    switch (format) {
    case Graphic4Format::kPict: return "PICT";
    case Graphic4Format::kMetafile: return ".WMF";
    case Graphic4Format::kEps: return "EPSF";
    case Graphic4Format::kPntg: return "PNTG";
    case Graphic4Format::kPcx: return ".PCX";
    case Graphic4Format::kBmp: return ".BMP";
    default: return "TIFF";
    }
}

// Stored data through the open filter manager's converter of its kind: without a filter
// manager, or a converter of that kind, the data cannot be carried (kErrGraphicDataLost).
lc::ErrCode ConvertStoredData4(std::uint16_t mode, const void* key,
                               const std::vector<std::uint8_t>& data,
                               std::vector<std::uint8_t>* out)
{
    const lc::filtermgr::HFILTERMGR fm = lc::filtermgr::FmOpenedManager();
    if (fm == 0)
        return kErrGraphicDataLost;
    return lc::filtermgr::FmConvertData(fm, mode, key, data.data(),
                                        static_cast<std::uint32_t>(data.size()), out);
}

// The import filter a graphic kind of 500 or more names: the name at 32 of the 4.x type-37
// record with id kind - 6.
lc::ErrCode ImportFilterName4(ConvContext* ctx, std::uint16_t kind, std::string* name)
{
    HSTORELIST list = 0;
    lc::ErrCode err = OpenConvList(ctx->source, ctx->sourceListIds[conv4x::kSrcType37], 0, &list,
                                   37, kType37Size5x);
    const std::int32_t at = err == lc::kNoErr ? FSIndexOfId(list, kind - 6) : -1;
    if (err == lc::kNoErr && at < 0)
        err = kErrConvListMismatch;
    std::uint8_t rec[kType37Size5x] = {};
    if (err == lc::kNoErr)
        err = FSReadBytes(list, at, 1, rec);
    conv60::CloseQuietly(list, "the filter record was only read");
    if (err != lc::kNoErr)
        return err;
    char field[kType37FilterNameSize + 1] = {};
    CopyFieldText(reinterpret_cast<std::uint8_t*>(field), rec + 32, sizeof field);
    *name = field;
    return name->empty() ? kErrConvListMismatch : lc::kNoErr;
}

bool IsLineEnd(std::uint8_t c)
{
    return c == '\r' || c == '\n';
}

}  // namespace

lc::ErrCode FindEpsBoundingBox4(const std::uint8_t* text, std::size_t size, std::size_t* offset,
                                std::size_t* length)
{
    *offset = 0;
    *length = 0;
    if (!text && size != 0)
        return kErrConvListMismatch;
    constexpr std::string_view kComment = "%%BoundingBox";
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t window = std::min<std::size_t>(kEpsWindow4, size - pos);
        while (window > 0 && !IsLineEnd(text[pos + window - 1]))
            --window;
        if (window == 0)
            return lc::kNoErr;   // a window without a line end ends the search
        const std::string_view seen(reinterpret_cast<const char*>(text + pos), window);
        if (const std::size_t at = seen.find(kComment); at != std::string_view::npos) {
            const std::size_t comment = pos + at;
            std::size_t end = comment;
            while (end > 0 && IsLineEnd(text[end - 1]))
                --end;
            std::size_t start = end;
            while (start > 0 && !IsLineEnd(text[start - 1]))
                --start;
            const std::string_view line(reinterpret_cast<const char*>(text + start), end - start);
            if (!line.empty() && line[0] != '%' && line.find("translate") != std::string_view::npos) {
                *offset = start;
                *length = comment - start;
            }
            return lc::kNoErr;
        }
        pos += window;
    }
    return lc::kNoErr;
}

lc::ErrCode StripEpsTranslate4(std::vector<std::uint8_t>* text)
{
    std::size_t offset = 0, length = 0;
    const lc::ErrCode err = FindEpsBoundingBox4(text->data(), text->size(), &offset, &length);
    if (err == lc::kNoErr && length != 0)
        text->erase(text->begin() + static_cast<std::ptrdiff_t>(offset),
                    text->begin() + static_cast<std::ptrdiff_t>(offset + length));
    return err;
}

lc::ErrCode ConvertEpsObject4(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    SetId(rec + 48, -1);
    SetId(rec + 60, -1);
    std::memcpy(rec + 32, old + 26, 16);
    rec[50] = old[44];
    rec[51] = old[45];
    std::memcpy(rec + 52, old + 46, 4);
    const std::uint8_t type = old[44] == 9 || old[44] == 10 ? 15 : 14;
    lc::ErrCode err = conv60::CopyNamedList(ctx, old, rec, 42, 48, type, type);
    std::int16_t textList = -1;
    bool textTaken = false;
    if (err == lc::kNoErr && Id(old + 50) != -1) {
        // The PostScript text, without a translation ahead of its bounding box: worked on in
        // memory, the file being opened is only read.
        std::vector<std::uint8_t> text;
        err = Id(old + 50) == 0 ? kErrConvListMismatch
                                : ReadByteList4(ctx, Id(old + 50), kEpsTextType4, &text);
        if (err == lc::kNoErr)
            err = StripEpsTranslate4(&text);
        // The kept EPS data, from the program's PostScript import through the filter manager.
        std::vector<std::uint8_t> kept;
        if (err == lc::kNoErr) {
            lc::filtermgr::FileTypeCode eps;
            std::memcpy(eps.code, FileTypeCode4(Graphic4Format::kEps), 4);
            err = ConvertStoredData4(lc::filtermgr::kImportByFileType, &eps, text, &kept);
        }
        std::int16_t keptList = -1;
        if (err == lc::kNoErr)
            err = WriteByteList5(ctx, kEpsTextType4, kept.data(), kept.size(), &keptList);
        SetId(rec + 60, keptList);
        if (err == lc::kNoErr)
            err = WriteByteList5(ctx, kEpsTextType4, text.data(), text.size(), &textList);
        if (err == lc::kNoErr) {
            const EpsMark mark{old[0], textList, &textTaken};
            err = UpdateGraphicRecord5(ctx, Long(rec + 52), &MarkEps, &mark);
        }
    }
    if (err != lc::kNoErr) {
        for (std::size_t at : {48, 60}) {
            if (Id(rec + at) != -1)
                lc::IgnoreCode(FSDeleteList(ctx->target, Id(rec + at)), "the object keeps no data");
            SetId(rec + at, -1);
        }
        rec[50] = 0;
    }
    if ((err != lc::kNoErr || !textTaken) && textList != -1)
        lc::IgnoreCode(FSDeleteList(ctx->target, textList), "the record keeps its own copy");
    return err;
}

Graphic4Format GraphicFormat4(const std::uint8_t* old)
{
    switch (Word(old + 156)) {
    case 2: return Graphic4Format::kPict;
    case 3: return Graphic4Format::kMetafile;
    case 5: return Graphic4Format::kEps;
    case 4: {
        Graphic4Format format = BitmapFormat(TypeCode(old));
        if (format == Graphic4Format::kNone)
            format = BitmapFormat(NameExtension(old));
        return format == Graphic4Format::kNone ? Graphic4Format::kTiff : format;
    }
    default:
        return Word(old + 156) >= 500 ? Graphic4Format::kImportFilter : Graphic4Format::kNone;
    }
}

lc::ErrCode ConvertGraphicData4(ConvContext* ctx, const std::uint8_t* old, std::int16_t* newId)
{
    *newId = -1;
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    if (Id(old + 164) == -1)
        return lc::kNoErr;
    GraphicData4 data;
    lc::ErrCode err = ReadGraphicData4(ctx, old, &data);
    // The stored copies of pictures, metafiles, bitmaps, PostScript graphics and the kinds of
    // import filters are turned into the 5.0 form by the filter manager's data conversion; one
    // it cannot convert leaves the record without a stored copy (its link stays), reported.
    // Other kinds carry no data in the 5.0 layout: their block holds the header alone.
    std::vector<std::uint8_t> converted;
    const Graphic4Format format = GraphicFormat4(old);
    if (err == lc::kNoErr && format != Graphic4Format::kNone && !data.data.empty()) {
        if (format == Graphic4Format::kImportFilter) {
            std::string name;
            err = ImportFilterName4(ctx, Word(old + 156), &name);
            if (err == lc::kNoErr)
                err = ConvertStoredData4(lc::filtermgr::kConvertByFilter, name.c_str(), data.data,
                                         &converted);
        } else {
            lc::filtermgr::FileTypeCode type;
            std::memcpy(type.code, FileTypeCode4(format), 4);
            err = ConvertStoredData4(lc::filtermgr::kConvertByFileType, &type, data.data,
                                     &converted);
        }
        if (err == lc::kNoErr && converted.size() > 0xFFFF)
            err = kErrGraphicDataLost;   // more than the block's length word counts
    }
    if (err != lc::kNoErr) {
        lc::IgnoreCode(ConvAbort(ctx, err), "the record keeps no stored copy");
        return err;
    }
    std::vector<std::uint8_t> block(11 + converted.size(), 0);
    lc::StoreLE16(block.data(), data.word0);
    lc::StoreLE16(block.data() + 4, data.word4);
    lc::StoreLE16(block.data() + 6, static_cast<std::uint16_t>(converted.size()));
    std::copy(converted.begin(), converted.end(), block.begin() + 10);
    std::int16_t id = -1;
    err = WriteByteList5(ctx, kGraphicDataType, block.data(), block.size(), &id);
    *newId = id;
    lc::IgnoreCode(ConvAbort(ctx, err), "the record keeps no stored copy");
    return err;
}

lc::ErrCode ConvertGraphics4(ConvContext* ctx)
{
    if (ctx->firstError == kErrUserCancelled)
        return kErrUserCancelled;
    conv60::ListWalk walk;
    walk.oldId = ctx->sourceListIds[conv4x::kSrcGraphics];
    walk.oldType = 16;
    walk.oldSize = kGraphicSize4x;
    walk.newId = ctx->targetListIds[conv4x::kDstGraphics];
    walk.newSize = kGraphicSize5x;
    walk.convert = &GraphicRecord;
    const lc::ErrCode err = conv60::WalkList(ctx, walk);
    lc::IgnoreCode(ConvAbort(ctx, err), "the pass goes on with its next list");
    return err;
}

lc::ErrCode ConvertGraphicObject4(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec)
{
    const std::uint8_t kind = old[0];
    std::memcpy(rec + 32, old + 26, 16);
    const std::uint8_t type = kind == 6 ? 14 : 15;
    lc::ErrCode err = conv60::CopyNamedList(ctx, old, rec, 42, 48, type, type);
    rec[50] = old[44];
    rec[51] = old[45];
    std::memcpy(rec + 52, old + 46, 4);
    rec[60] = old[50];
    rec[61] = old[51];
    std::memcpy(rec + 62, old + 52, 4);
    const KindMark mark{kind, rec + 61};
    const lc::ErrCode marked = UpdateGraphicRecord5(ctx, Long(rec + 52), &MarkKind, &mark);
    return err != lc::kNoErr ? err : marked;
}
