/*
 * Places an EPS file as a graphic in the publication and answers later questions about its
 * colours. LCEPSImportDH reads the file, stores a data block and a screen preview as lists, fills
 * a segment that refers to both, then links it, adds its colours and puts it in place, removing
 * the lists and the link if a late step fails. The data block keeps the colours as the same
 * comments an EPS has, so ReadEPSData can pass them through ParseEps again. EpsColorSource relies
 * on that to serve colours from the store without the file.
 */
#include "exchange/filters/EpsImport.h"

#include "color/GraphicColors.h"
#include "exchange/filters/ImageImport.h"
#include "exchange/filters/PlaceInfo.h"
#include "exchange/filters/PlacedFiles.h"
#include "exchange/filters/TextImport.h"
#include "exchange/images/ImageObjects.h"
#include "exchange/links/LinkRecords.h"
#include "platform/base/ByteOrder.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

constexpr std::uint8_t kByteListType = 14;
constexpr std::uint8_t kPreviewFormat = 10;   // the 16-bit metafile of a stored screen copy
constexpr std::uint16_t kEpsDataVersion = 1;
// The path field runs from byte 44 up to byte 256. A stored path has at most 211 bytes, so a zero
// always follows it.
constexpr std::size_t kEpsDataPathSize = 212;

// Low half first, the order LoadLE64 expects in ReadEPSData.
void Put64(std::uint8_t* p, std::uint64_t v)
{
    lc::StoreLE32(p, static_cast<std::uint32_t>(v));
    lc::StoreLE32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
// 595.276 points become 595276. The clamp keeps the cast within 32 bits, which limits stored
// coordinates to two million points either way.
std::int32_t Thousandths(double points)
{
    return static_cast<std::int32_t>(std::clamp(std::round(points * 1000.0), -2.0e9, 2.0e9));
}

// Escapes what SplitValues treats specially, so a name such as a(b, stored as (a\(b), reads back
// unchanged.
std::string Quoted(const std::string& name)
{
    std::string out = "(";
    for (const char c : name) {
        if (c == '(' || c == ')' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + ")";
}

// Meant for colour components, which ReadDefinitions has clamped to 0-1, so the buffer is ample.
// Four decimals are what survives storing: a third comes back as 0.3333.
std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// The colours as the comments they were read from.
std::string ColorText(const EpsInfo& eps)
{
    // Each colour gets its own name line, even one without a definition, because ReadComments
    // drops definitions of unlisted names. Writing them in order keeps each colour's index the
    // same after reading back.
    std::string text;
    for (const EpsColor& c : eps.colors) {
        text += "%%DocumentCustomColors: " + Quoted(c.name) + "\n";
        if (c.hasCmyk)
            text += "%%CMYKCustomColor: " + Number(c.cmyk[0]) + " " + Number(c.cmyk[1]) + " " +
                    Number(c.cmyk[2]) + " " + Number(c.cmyk[3]) + " " + Quoted(c.name) + "\n";
        if (c.hasRgb)
            text += "%%RGBCustomColor: " + Number(c.rgb[0]) + " " + Number(c.rgb[1]) + " " +
                    Number(c.rgb[2]) + " " + Quoted(c.name) + "\n";
    }
    return text;
}

// ---- the colour source ----

struct EpsColors {
    EpsInfo eps;
};

// The single colour list behind the interfaces EpsColorSource hands out. Its next successful call
// replaces the contents, so an interface obtained earlier then answers for the newer graphic.
EpsColors& Current()
{
    static EpsColors colors;
    return colors;
}

// The caller's buffer must hold kGraphicNameSize bytes. A longer name is cut to leave room for the
// terminator.
void CopyName(const std::string& name, char* out)
{
    const std::size_t n = std::min<std::size_t>(name.size(), kGraphicNameSize - 1);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

// Maps 0-1 to the full 16-bit range: 0.5 gives 32767.5, which rounds to 32768.
std::uint16_t Component(double v)
{
    return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}

// Returns false, with the interface and the current colours untouched, for another kind of
// segment, for a data list that cannot be read and for an EPS that names no colours.
bool EpsColorSource(const SEGMENT* seg, GraphicColorInterface* out)
{
    if (!seg || GetSegKind(*seg) != kSegKindBuiltInGraphic)
        return false;
    EpsInfo eps;
    std::string path;
    if (ReadEPSData(CurrentPub().store, seg->builtIn.dataListId, &eps, &path) != lc::kNoErr ||
        eps.colors.empty())
        return false;
    Current().eps = std::move(eps);
    out->graphic = &Current();
    // The callbacks find the colours through their first argument, which must be the graphic
    // pointer set above. Indexes start at 0, and 1 is the answer for an index outside the list.
    out->colorName = [](void* g, int item, char* name, bool* spot) -> std::int16_t {
        const auto& colors = static_cast<EpsColors*>(g)->eps.colors;
        if (item < 0 || static_cast<std::size_t>(item) >= colors.size())
            return 1;
        CopyName(colors[static_cast<std::size_t>(item)].name, name);
        *spot = true;
        return 0;
    };
    // A colour defined only in CMYK answers 1 here; no conversion between the models is attempted.
    // The name is written only when there is a definition.
    out->rgbDefinition = [](void* g, int color, char* name, std::uint16_t* rgb) -> std::int16_t {
        const auto& colors = static_cast<EpsColors*>(g)->eps.colors;
        if (color < 0 || static_cast<std::size_t>(color) >= colors.size())
            return 1;
        const EpsColor& c = colors[static_cast<std::size_t>(color)];
        if (!c.hasRgb)
            return 1;
        CopyName(c.name, name);
        for (int i = 0; i < 3; ++i)
            rgb[i] = Component(c.rgb[i]);
        return 0;
    };
    // The counterpart for CMYK, with four components. A colour may have both definitions, one or
    // neither.
    out->cmykDefinition = [](void* g, int color, char* name, std::uint16_t* cmyk) -> std::int16_t {
        const auto& colors = static_cast<EpsColors*>(g)->eps.colors;
        if (color < 0 || static_cast<std::size_t>(color) >= colors.size())
            return 1;
        const EpsColor& c = colors[static_cast<std::size_t>(color)];
        if (!c.hasCmyk)
            return 1;
        CopyName(c.name, name);
        for (int i = 0; i < 4; ++i)
            cmyk[i] = Component(c.cmyk[i]);
        return 0;
    };
    // The comments read from an EPS carry no ink data, so the answer is the same for every index.
    out->inkDefinition = [](void*, int, int, char*, double*) -> std::int16_t { return 1; };
    return true;
}

}  // namespace

namespace {

// The kept EPS data of a read EPS: its head (the file's path when it fits) and its colours.
std::vector<std::uint8_t> EpsDataBlock(const EpsInfo& eps, const char* path)
{
    // Layout, little endian: signature at 0, version at 4, binary header flag at 6, box at 8,
    // section offset at 24 and length at 32, colour text size at 40, path at 44, and the text at
    // kEpsDataHeadSize. ReadEPSData uses the same offsets, so the two must change together.
    const std::string colors = ColorText(eps);
    std::vector<std::uint8_t> block(kEpsDataHeadSize + colors.size(), 0);
    std::memcpy(block.data(), "EPSD", 4);
    lc::StoreLE16(block.data() + 4, kEpsDataVersion);
    lc::StoreLE16(block.data() + 6, eps.binaryHeader ? 1 : 0);
    const double box[4] = {eps.x1, eps.y1, eps.x2, eps.y2};
    // Negative coordinates are stored as their two's complement bits; the reader casts them back
    // to signed.
    for (int i = 0; i < 4; ++i)
        lc::StoreLE32(block.data() + 8 + 4 * i, static_cast<std::uint32_t>(Thousandths(box[i])));
    Put64(block.data() + 24, eps.psOffset);
    Put64(block.data() + 32, eps.psLength);
    lc::StoreLE32(block.data() + 40, static_cast<std::uint32_t>(colors.size()));
    const std::size_t pathLength = std::strlen(path);
    // A path that does not fit is left out whole, not cut, since a shortened path would name
    // another file. The block starts zeroed, so the field then reads back as an empty string.
    if (pathLength < kEpsDataPathSize)
        std::memcpy(block.data() + 44, path, pathLength);
    std::memcpy(block.data() + kEpsDataHeadSize, colors.data(), colors.size());
    return block;
}

}  // namespace

lc::ErrCode BuildEPSData(HSTORE store, const char* path, std::int16_t* listId)
{
    if (!store || !path || !listId)
        return lc::Fail(lc::kErrRefused);
    EpsInfo eps;
    // The file is read before anything is written, so a damaged one leaves no list behind.
    if (lc::ErrCode err = ReadEpsFile(path, &eps); err != lc::kNoErr)
        return err;
    return WriteByteList(store, kEpsDataListType, EpsDataBlock(eps, path), listId);
}

// The same block from an EPS held in memory. Its path field is empty as there is no file to name,
// and the section offset counts from the start of the data given.
lc::ErrCode EpsDataFromText(const std::uint8_t* data, std::uint32_t size,
                            std::vector<std::uint8_t>* out)
{
    EpsInfo eps;
    if (lc::ErrCode err = ParseEps(data, size, &eps); err != lc::kNoErr)
        return err;
    // ParseEps accepts an EPS without a box, but ReadEPSData reports a box for each block it
    // reads, so one must exist before a block is made.
    if (!eps.hasBoundingBox)
        return lc::Fail(kErrEpsDamaged);
    *out = EpsDataBlock(eps, "");
    return lc::kNoErr;
}

// Rebuilds an EpsInfo in two steps: the colours by parsing the stored comments, the rest from the
// fixed fields. The preview offsets are not stored and stay 0, and path may be null when the
// caller does not need it.
lc::ErrCode ReadEPSData(HSTORE store, std::int16_t listId, EpsInfo* out, std::string* path)
{
    if (!store || listId == -1 || !out)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 0, &list); err != lc::kNoErr)
        return err;
    const std::uint32_t size = FSGetListElementCount(list);
    std::vector<std::uint8_t> block(size);
    // A list shorter than the head is refused without reading. The error is kept until after the
    // close, so the list is closed on either outcome.
    lc::ErrCode err = size < kEpsDataHeadSize ? lc::Fail(lc::kErrRefused)
                                              : FSReadBytes(list, 0, size, block.data());
    lc::IgnoreCode(FSCloseList(list), "opened for reading");
    if (err != lc::kNoErr)
        return err;
    // The subtraction cannot wrap because the size was found to be at least kEpsDataHeadSize. The
    // test keeps the colour text inside the block.
    if (std::memcmp(block.data(), "EPSD", 4) != 0 ||
        lc::LoadLE32(block.data() + 40) > size - kEpsDataHeadSize)
        return lc::Fail(lc::kErrRefused);
    // ParseEps accepts only data with a known signature, so one is put before the stored comments,
    // which then read as header lines.
    const std::string text = "%!PS\n" + std::string(reinterpret_cast<const char*>(block.data()) +
                                                        kEpsDataHeadSize,
                                                    lc::LoadLE32(block.data() + 40));
    EpsInfo eps;
    if (lc::ErrCode e = ParseEps(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &eps);
        e != lc::kNoErr)
        return e;
    // From here on the fields must be set after ParseEps, which has described the small text
    // above: its section offset is 0 and its length is that of the text.
    eps.binaryHeader = (block[6] & 1) != 0;
    eps.hasBoundingBox = true;
    // The signed cast restores negative coordinates: a stored -9000 becomes -9 points.
    eps.x1 = static_cast<std::int32_t>(lc::LoadLE32(block.data() + 8)) / 1000.0;
    eps.y1 = static_cast<std::int32_t>(lc::LoadLE32(block.data() + 12)) / 1000.0;
    eps.x2 = static_cast<std::int32_t>(lc::LoadLE32(block.data() + 16)) / 1000.0;
    eps.y2 = static_cast<std::int32_t>(lc::LoadLE32(block.data() + 20)) / 1000.0;
    eps.psOffset = lc::LoadLE64(block.data() + 24);
    eps.psLength = lc::LoadLE64(block.data() + 32);
    if (path) {
        // The length is bounded by the field, so a path without a terminator does not run on into
        // the colour text.
        const char* p = reinterpret_cast<const char*>(block.data() + 44);
        *path = std::string(p, strnlen(p, kEpsDataPathSize));
    }
    *out = std::move(eps);
    return lc::kNoErr;
}

namespace {

// The largest TIFF preview section read into memory.
constexpr std::uint64_t kMaxTiffPreviewBytes = std::uint64_t{64} << 20;

// One row of a preview image as Rgb: 1, 2, 4 or 8 bits of grey (either polarity) or of a
// palette, or 8-bit RGB with or without extra samples. False for other layouts.
bool RowToRgb(const lc::image::TiffFacts& facts, const std::uint16_t* const map[3],
              const std::uint8_t* row, std::uint8_t* rgb)
{
    const unsigned bits = facts.bitsPerSample;
    for (std::uint32_t x = 0; x < facts.width; ++x) {
        std::uint8_t* out = rgb + std::size_t{x} * 3;
        // Photometric 2 is RGB. Stepping by samplesPerPixel passes over extra samples such as
        // alpha.
        if (facts.photometric == 2) {
            if (bits != 8 || facts.samplesPerPixel < 3)
                return false;
            std::memcpy(out, row + std::size_t{x} * facts.samplesPerPixel, 3);
            continue;
        }
        if (facts.samplesPerPixel != 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8))
            return false;
        // Pixels are packed from the high bit down. For 2 bits and x = 5, bit is 10: byte 1,
        // shifted right by 4, masked with 3.
        const std::size_t bit = std::size_t{x} * bits;
        const unsigned value = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // Photometric 3 is a palette whose entries have 16 bits; the high byte is kept. At most 8
        // bits per sample reach this point, so the index stays within 256 entries.
        if (facts.photometric == 3) {
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>(map[c][value] >> 8);
        } else if (facts.photometric <= 1) {
            // Scales to 0-255: a 4-bit 5 gives 85, or 170 with photometric 0, where zero is white.
            unsigned grey = value * 255 / ((1u << bits) - 1);
            if (facts.photometric == 0)
                grey = 255 - grey;
            out[0] = out[1] = out[2] = static_cast<std::uint8_t>(grey);
        } else {
            return false;
        }
    }
    return true;
}

// The TIFF preview the binary header of the EPS at `path` names, as Rgb. False when there is
// none or it cannot be read (the interpreter paints the preview then).
bool ReadTiffPreview(const char* path, const EpsInfo& eps, lc::image::Image* out)
{
    // The limit comes before the allocation and also keeps the size within the 32-bit field set
    // below.
    if (eps.tiffLength == 0 || eps.tiffLength > kMaxTiffPreviewBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(eps.tiffLength));
    // A short read counts as no preview, so a partial section is never decoded.
    if (!in.seekg(static_cast<std::streamoff>(eps.tiffOffset)) ||
        !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return false;
    IMAGEOPENREC open{};
    // The TIFF object is opened over the bytes in memory, which stay alive until after it is
    // closed.
    open.io.kind = kImageIoMemory;
    open.io.memory = bytes.data();
    open.io.memorySize = static_cast<std::uint32_t>(bytes.size());
    lc::image::TiffObject* tiff = nullptr;
    if (OpenImageFileObject(kImageOpenRead, &open, &tiff, false, nullptr) != lc::kNoErr)
        return false;
    lc::image::TiffFacts facts;
    // The sides are compared only once the facts have been read. Limiting them also bounds the
    // pixel buffer allocated below.
    bool ok = lc::image::ReadTiffFacts(tiff, &facts) == lc::kNoErr &&
              facts.width <= static_cast<std::uint32_t>(kEpsPreviewMaxSide) &&
              facts.height <= static_cast<std::uint32_t>(kEpsPreviewMaxSide);
    std::uint16_t palette[3][256] = {};
    const std::uint16_t* map[3] = {palette[0], palette[1], palette[2]};
    // The depth is checked before the map is read, since each palette has room for 256 entries.
    if (ok && facts.photometric == 3)
        ok = facts.bitsPerSample <= 8 &&
             lc::image::ReadTiffColorMap(tiff, palette[0], palette[1], palette[2]) == lc::kNoErr;
    lc::image::Image image;
    if (ok) {
        image.width = static_cast<std::int32_t>(facts.width);
        image.height = static_cast<std::int32_t>(facts.height);
        image.planes = 3;
        image.mode = lc::image::PixelMode::Rgb;
        image.pixels.resize(std::size_t{facts.width} * facts.height * 3);
    }
    // Left empty after a failure, when the facts may not have been filled in.
    std::vector<std::uint8_t> row(ok ? static_cast<std::size_t>(lc::image::TiffRowBytes(facts)) : 0);
    // Stops at the first row that cannot be read or has an unsupported layout; the whole preview
    // is then given up.
    for (std::uint32_t y = 0; ok && y < facts.height; ++y)
        ok = lc::image::ReadTiffRow(tiff, y, row.data(), row.size()) == lc::kNoErr &&
             RowToRgb(facts, map, row.data(), image.pixels.data() + std::size_t{y} * facts.width * 3);
    // Failures after the open only clear ok and do not return, so that each of them passes through
    // this close.
    lc::IgnoreCode(CloseImageFileObject(kImageOpenRead, tiff, nullptr, false), "read only");
    if (!ok)
        return false;
    *out = std::move(image);
    return true;
}

}  // namespace

// Writes the preview as a metafile list and reports 0 or a 16-bit code, which is a preview code,
// the interpreter's own or a narrowed ErrCode. The pixel rectangle, resolution and depth matter
// only when the interpreter paints; extent sets the metafile's size in both cases.
std::uint16_t MakeEpsPreview(PUBCONTEXT* ctx, const ShortRect* rect, std::uint16_t resolution,
                             std::uint16_t depth, const char* path, const ShortRect* extent,
                             std::int16_t* listId)
{
    if (depth != 8 && depth != 32)
        return kEpsPreviewBadDepth;
    if (!ctx || !ctx->store || !rect || !path || !extent || !listId)
        return kEpsPreviewNullArgument;
    EpsInfo eps;
    // Each reason for not reading the file gives the same code here. The box is required because
    // the interpreter is given its corners.
    if (ReadEpsFile(path, &eps) != lc::kNoErr || !eps.hasBoundingBox)
        return kEpsPreviewOpenFailed;
    // The file's own TIFF preview when it has one it can be read from; else the interpreter's.
    lc::image::Image own;
    // The file's own preview keeps its pixel size. A failure after it has been read is returned
    // and does not fall back to the interpreter.
    if (ReadTiffPreview(path, eps, &own)) {
        std::vector<std::uint8_t> metafile;
        if (lc::ErrCode err = MakeImageMetafile(own, extent->right - extent->left,
                                                extent->bottom - extent->top, &metafile);
            err != lc::kNoErr)
            return static_cast<std::uint16_t>(err);
        return static_cast<std::uint16_t>(WriteByteList(ctx->store, kByteListType, metafile, listId));
    }
    // The interpreter gets the section's offset and length, so that it can pass over a binary
    // header and the previews.
    EpsSource source;
    source.path = path;
    source.psOffset = eps.psOffset;
    source.psLength = eps.psLength;
    source.x1 = eps.x1, source.y1 = eps.y1, source.x2 = eps.x2, source.y2 = eps.y2;
    EpsPreviewBitmap bitmap;
    // A code from the interpreter goes to the caller unchanged.
    if (std::uint16_t code = PaintEpsPreview(source, *rect, resolution, depth, &bitmap); code != 0)
        return code;
    std::vector<std::uint8_t> metafile;
    if (lc::ErrCode err = MakeImageMetafile(EpsPreviewImage(bitmap), extent->right - extent->left,
                                            extent->bottom - extent->top, &metafile);
        err != lc::kNoErr)
        return static_cast<std::uint16_t>(err);
    return static_cast<std::uint16_t>(WriteByteList(ctx->store, kByteListType, metafile, listId));
}

// EpsColorSource is local to this unit, and this call is what makes it reachable for colour
// queries.
void InstallEpsColorSource()
{
    SetGraphicColorSource(&EpsColorSource);
}

lc::ErrCode LCEPSImportDH(lc::filtermgr::HTRANSFER, const char* path, std::uint32_t registration,
                          void* client)
{
    PLACEINFO* info = nullptr;
    if (lc::ErrCode err = BeginGraphicImport(path, registration, client, &info); err != lc::kNoErr)
        return err;
    const HSTORE store = info->context->store;

    EpsInfo eps;
    if (lc::ErrCode err = ReadEpsFile(path, &eps); err != lc::kNoErr)
        return err;
    ShortRect twips{};
    // Refuses a missing or empty box, so both sides computed below are positive. No list has been
    // created yet, and the returns up to here have nothing to undo.
    if (lc::ErrCode err = EpsExtentTwips(eps, &twips); err != lc::kNoErr)
        return err;

    // The picture's own units: its size in points, within the 16-bit range.
    std::int16_t unitsW = 0, unitsH = 0;
    const double pointsW = eps.x2 - eps.x1, pointsH = eps.y2 - eps.y1;
    {
        const double larger = std::max(pointsW, pointsH);
        // One factor for both sides keeps the proportions: 65534 x 100 points give k = 0.5 and
        // 32767 x 50 units. The clamp raises a side that rounds to 0 to 1.
        const double k = larger > 32767.0 ? 32767.0 / larger : 1.0;
        unitsW = static_cast<std::int16_t>(std::clamp(std::lround(pointsW * k), 1L, 32767L));
        unitsH = static_cast<std::int16_t>(std::clamp(std::lround(pointsH * k), 1L, 32767L));
    }
    const ShortRect extent(0, 0, unitsW, unitsH);

    // Where it goes down: the top left of the first column.
    const ShortRect bounds = PlacedBoundsAtFirstColumn(twips.right - twips.left, twips.bottom - twips.top);

    // An id of -1 stands for a list not created yet.
    std::int16_t dataList = -1, previewList = -1, copyList = -1;
    // Captures by reference, so it sees the ids as they are when it runs, not as they are here.
    auto undo = [&] {
        DeleteListIfAny(store, previewList);
        DeleteListIfAny(store, dataList);
        DeleteListIfAny(store, copyList);
    };
    if (lc::ErrCode err = BuildEPSData(store, path, &dataList); err != lc::kNoErr)
        return err;
    // The screen preview at 72 per inch, its longest side at most kEpsPreviewSide.
    {
        const double larger = std::max(pointsW, pointsH);
        // At 72 per inch a pixel is a point, so a small graphic keeps its size and only a larger
        // one is reduced. Each side is at least one pixel.
        const double k = larger > kEpsPreviewSide ? kEpsPreviewSide / larger : 1.0;
        const ShortRect pixels(0, 0,
                               static_cast<std::int16_t>(std::max(1L, std::lround(pointsW * k))),
                               static_cast<std::int16_t>(std::max(1L, std::lround(pointsH * k))));
        const std::uint16_t code =
            MakeEpsPreview(info->context, &pixels, 72, 32, path, &extent, &previewList);
        if (code != 0) {
            undo();
            // MakeEpsPreview narrows its errors to 16 bits, and they are widened again here.
            return static_cast<lc::ErrCode>(code);
        }
    }

    SEGMENT seg;
    InitPlacedSegment(kSegKindBuiltInGraphic, bounds, &seg);
    seg.builtIn.rect32 = extent;
    seg.builtIn.rect40 = extent;
    // The screen preview, played as a placed picture's stored copy is.
    seg.builtIn.word48 = previewList;
    seg.builtIn.byte50 = kPreviewFormat;
    // No link yet; the failure path below tests for this value.
    seg.builtIn.word52 = -1;
    seg.builtIn.dataListId = dataList;

    std::int32_t linkId = -1;
    lc::ErrCode err = LinkPlacedGraphic(info, path, "EPS", kLinkFormatEps, kSegKindBuiltInGraphic,
                                        kEpsDataListType, &copyList, &linkId);
    // Stored before err is looked at, so that the failure path can remove a link even if the call
    // both set an id and failed.
    seg.builtIn.word52 = linkId;
    // Each step runs only if the one before it succeeded, so err keeps the first failure.
    if (err == lc::kNoErr)
        err = AddSegmentColors(&seg);
    if (err == lc::kNoErr)
        err = PutPlacedGraphic(info, &seg);
    if (err != lc::kNoErr) {
        // The link goes before the lists. The result of the removal is dropped so that the caller
        // gets the error that stopped the place.
        if (seg.builtIn.word52 != -1)
            lc::IgnoreCode(DeleteLink(info->context, seg.builtIn.word52), "undoing the place");
        undo();
        return err;
    }
    // Set only after success, so the caller's record does not receive a segment whose lists have
    // been deleted.
    info->graphic = seg;
    return lc::kNoErr;
}
