#include "postscript/PSFontTables.h"
#include "postscript/PSImages.h"

#include "postscript/PSChannel.h"
#include "postscript/PSInkUsage.h"
#include "postscript/PSPlates.h"
#include "postscript/PSShapes.h"
#include "postscript/PSText.h"
#include "postscript/SaveLevels.h"

#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/SegXformStore.h"
#include "store/services/ExchangeServices.h"
#include "store/services/LinkServices.h"

#include "platform/base/ByteOrder.h"
#include "platform/image/ImageFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The placed picture with its stored copy, and the copy's format (a 16-bit metafile).
constexpr std::uint8_t kPlacedPictureKind = 10;
constexpr std::uint8_t kMetafileCopyFormat = 10;
constexpr std::uint16_t kStretchDibFunction = 0x0F43;
constexpr std::size_t kMetaHeaderSize = 18;
// StretchDIB's parameters before the DIB: rop (4), usage (2), eight words.
constexpr std::size_t kStretchDibParams = 4 + 2 + 16;
constexpr std::size_t kDibHeaderSize = 40;
// Kept EPS data: its head's size and layout.
constexpr std::size_t kEpsHeadSize = 256;
constexpr std::size_t kEpsPathAt = 44;

int& ImageLevel()
{
    static int level = 2;
    return level;
}

std::uint32_t Get16(std::span<const std::uint8_t> b, std::size_t at)
{
    return b[at] | (std::uint32_t{b[at + 1]} << 8);
}
std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at)
{
    return Get16(b, at) | (Get16(b, at + 2) << 16);
}

lc::ErrCode ReadBytes(HSTORE store, std::int16_t id, std::vector<std::uint8_t>* out)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, id, 0, &list); err != lc::kNoErr)
        return err;
    out->resize(FSGetListElementCount(list));
    const lc::ErrCode err =
        out->empty() ? lc::kNoErr
                     : FSReadBytes(list, 0, static_cast<std::uint32_t>(out->size()), out->data());
    const lc::ErrCode closed = FSCloseList(list);
    return err != lc::kNoErr ? err : closed;
}

// The DIB of a StretchDIB record whose parameters start at `at` and run `size` bytes.
lc::ErrCode ReadDib(std::span<const std::uint8_t> b, std::size_t at, std::size_t size,
                    PSPicture* out)
{
    if (size < kStretchDibParams + kDibHeaderSize)
        return lc::Fail(lc::kErrRefused);
    const std::size_t dib = at + kStretchDibParams;
    const std::uint32_t headerSize = Get32(b, dib);
    const auto width = static_cast<std::int32_t>(Get32(b, dib + 4));
    const auto height = static_cast<std::int32_t>(Get32(b, dib + 8));
    const std::uint32_t bitCount = Get16(b, dib + 14);
    const std::uint32_t compression = Get32(b, dib + 16);
    if (headerSize != kDibHeaderSize || bitCount != 24 || compression != 0 || width <= 0 ||
        width > 32767 || height <= 0 || height > 32767)
        return lc::Fail(lc::kErrRefused);
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t bits = dib + kDibHeaderSize;
    if (stride * static_cast<std::size_t>(height) > at + size - bits)
        return lc::Fail(lc::kErrRefused);
    PSPicture picture;
    picture.width = width;
    picture.height = height;
    picture.planes = 3;
    picture.samples.resize(static_cast<std::size_t>(width) * height * 3);
    // Bottom-up rows of blue, green and red.
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* s = b.data() + bits + stride * static_cast<std::size_t>(height - 1 - y);
        std::uint8_t* d = picture.samples.data() + static_cast<std::size_t>(y) * width * 3;
        for (std::int32_t x = 0; x < width; ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    *out = std::move(picture);
    return lc::kNoErr;
}

lc::ErrCode WritePathClip(double left, double top, double right, double bottom)
{
    return PSPrintf("newpath %g %g moveto %g %g lineto %g %g lineto %g %g lineto closepath "
                    "clip newpath\n",
                    left, top, right, top, right, bottom, left, bottom);
}

// Where a placed picture prints: the rectangle its visible part covers (the bounds, or the
// unturned base rectangle of a turned picture under `matrix`), and the whole picture's
// rectangle in the same space, larger than the area when the picture is cropped (its crop,
// graphic.rect32, is the visible part of its whole extent, graphic.rect40, in the units of
// the picture).
struct PicturePlace {
    ShortRect area;
    PSObjectTurn turn;
    bool cropped = false;
    double whole[4] = {};
};

lc::ErrCode PlaceOfPicture(const SEGMENT& seg, PicturePlace* out)
{
    PicturePlace place;
    if (lc::ErrCode err = GetPSObjectTurn(seg, &place.turn); err != lc::kNoErr)
        return err;
    place.area = place.turn.area;
    const ShortRect& a = place.area;
    const ShortRect crop = seg.graphic.rect32;
    const ShortRect whole = seg.graphic.rect40;
    place.whole[0] = a.left;
    place.whole[1] = a.top;
    place.whole[2] = a.right;
    place.whole[3] = a.bottom;
    const bool sized = crop.right > crop.left && crop.bottom > crop.top &&
                       whole.right > whole.left && whole.bottom > whole.top;
    if (sized && crop != whole) {
        const double sx = double(a.right - a.left) / (crop.right - crop.left);
        const double sy = double(a.bottom - a.top) / (crop.bottom - crop.top);
        place.cropped = true;
        place.whole[0] = a.left - (crop.left - whole.left) * sx;
        place.whole[1] = a.top - (crop.top - whole.top) * sy;
        place.whole[2] = a.left + (whole.right - crop.left) * sx;
        place.whole[3] = a.top + (whole.bottom - crop.top) * sy;
    }
    *out = place;
    return lc::kNoErr;
}

// The pixels of the file the picture's link names, as Grey, RGB or CMYK samples.
lc::ErrCode ReadLinkedPicture(const SEGMENT& seg, PSPicture* out)
{
    const LinkServices* links = nullptr;
    if (lc::ErrCode err = GetServices(&links); err != lc::kNoErr)
        return err;
    char path[260] = {};
    if (lc::ErrCode err = links->linkedFilePath(nullptr, seg.graphic.linkId, path, sizeof path);
        err != lc::kNoErr)
        return err;
    lc::image::Image image;
    if (lc::image::ReadImageFile(path, {}, &image) != lc::kNoErr || image.width <= 0 ||
        image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * image.planes)
        return lc::Fail(lc::kErrRefused);
    PSPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.planes = image.planes;
    picture.samples = std::move(image.pixels);
    *out = std::move(picture);
    return lc::kNoErr;
}

// The picture over the object's place, clipped to `visible`.
lc::ErrCode WritePicturePS(const SEGMENT& seg, const PSPicture& picture, const ShortRect& visible)
{
    PicturePlace place;
    if (lc::ErrCode err = PlaceOfPicture(seg, &place); err != lc::kNoErr)
        return err;
    const bool level2 = ImageLevel() >= 2;
    MarkAllPSProcessPlates();   // a picture's colours are not known plate by plate
    lc::ErrCode err = PSPrintf("%s\n", "cjc^65");
    if (err == lc::kNoErr && level2)
        err = PSPrintf("%d %d %d %d rectclip\n", visible.left, visible.top,
                       visible.right - visible.left, visible.bottom - visible.top);
    else if (err == lc::kNoErr)
        err = WritePathClip(visible.left, visible.top, visible.right, visible.bottom);
    // A turned picture: its unturned rectangle through its transform.
    if (err == lc::kNoErr)
        err = WritePSTurnConcat(place.turn);
    // A cropped one: the whole picture drawn, seen through its crop.
    const ShortRect& a = place.area;
    if (err == lc::kNoErr && place.cropped)
        err = WritePathClip(a.left, a.top, a.right, a.bottom);
    const double* w = place.whole;
    if (err == lc::kNoErr)
        err = PSPrintf("%g %g translate %g %g scale\n", w[0], w[1], w[2] - w[0], w[3] - w[1]);
    // Level 2: an image dictionary reading ASCII85; Level 1: colorimage reading a row of hex
    // at a time into a string of its own.
    const int planes = picture.planes == 1 || picture.planes == 4 ? picture.planes : 3;
    const char* space = planes == 1 ? "/DeviceGray" : planes == 4 ? "/DeviceCMYK" : "/DeviceRGB";
    const char* decode = planes == 1 ? "0 1" : planes == 4 ? "0 1 0 1 0 1 0 1" : "0 1 0 1 0 1";
    const auto row = static_cast<std::size_t>(planes) * static_cast<std::size_t>(picture.width);
    if (err == lc::kNoErr && level2)
        err = PSPrintf("%s setcolorspace\n<< /ImageType 1 /Width %ld /Height %ld "
                       "/BitsPerComponent 8 /Decode [%s] /ImageMatrix [%ld 0 0 %ld 0 0] "
                       "/DataSource currentfile /ASCII85Decode filter >> image\n",
                       space, picture.width, picture.height, decode, picture.width,
                       picture.height);
    else if (err == lc::kNoErr && planes == 1)
        err = PSPrintf("1 dict begin /lcRow %ld string def\n%ld %ld 8 [%ld 0 0 %ld 0 0] "
                       "{ currentfile lcRow readhexstring pop } image\n",
                       static_cast<std::int32_t>(row), picture.width, picture.height,
                       picture.width, picture.height);
    else if (err == lc::kNoErr)
        err = PSPrintf("1 dict begin /lcRow %ld string def\n%ld %ld 8 [%ld 0 0 %ld 0 0] "
                       "{ currentfile lcRow readhexstring pop } false %d colorimage\n",
                       static_cast<std::int32_t>(row), picture.width, picture.height,
                       picture.width, picture.height, planes);
    PSDataLines lines(level2 ? PSDataLines::Kind::Ascii85 : PSDataLines::Kind::Hex);
    std::string text;
    const std::vector<std::uint8_t>& samples = picture.samples;
    for (std::size_t at = 0; at < samples.size() && err == lc::kNoErr; at += row) {
        lines.Append(std::span<const std::uint8_t>(samples).subspan(at, row), &text);
        if (at + row >= samples.size())
            lines.Finish(&text);
        if (text.size() >= 4096 || at + row >= samples.size()) {
            err = WritePSData(text.data(), text.size());
            text.clear();
        }
    }
    if (err == lc::kNoErr && !level2)
        err = PSPrintf("end\n");
    return err == lc::kNoErr ? PSPrintf("%s\n", "dsd^65") : err;
}

}  // namespace

lc::ErrCode ReadStoredPicture(std::span<const std::uint8_t> bytes, PSPicture* out)
{
    if (bytes.size() < kMetaHeaderSize || Get16(bytes, 2) != 9)
        return lc::Fail(lc::kErrRefused);
    for (std::size_t at = kMetaHeaderSize; at + 6 <= bytes.size();) {
        const std::size_t size = static_cast<std::size_t>(Get32(bytes, at)) * 2;
        const std::uint32_t function = Get16(bytes, at + 4);
        if (size < 6 || size > bytes.size() - at)
            break;
        if (function == kStretchDibFunction)
            return ReadDib(bytes, at + 6, size - 6, out);
        if (function == 0)
            break;   // the end record
        at += size;
    }
    return lc::Fail(lc::kErrRefused);
}

bool IsStoredPicturePS(const SEGMENT& seg)
{
    return GetSegKind(seg) == kPlacedPictureKind &&
           seg.graphic.createdKind == kMetafileCopyFormat && seg.graphic.dataListId >= 0;
}

lc::ErrCode WriteStoredPicturePS(const SEGMENT& seg, const ShortRect& visible)
{
    std::vector<std::uint8_t> bytes;
    lc::ErrCode err = ReadBytes(CurrentPub().store, seg.graphic.dataListId, &bytes);
    PSPicture picture;
    if (err == lc::kNoErr)
        err = ReadStoredPicture(bytes, &picture);
    // A copy that is gone, damaged or cut short: the linked file when it reads.
    if (err != lc::kNoErr && ReadLinkedPicture(seg, &picture) != lc::kNoErr)
        return err;
    return WritePicturePS(seg, picture, visible);
}

bool IsLinkedPicturePS(const SEGMENT& seg)
{
    return GetSegKind(seg) == kPlacedPictureKind && seg.graphic.linkId != -1;
}

lc::ErrCode WriteLinkedPicturePS(const SEGMENT& seg, const ShortRect& visible)
{
    PSPicture picture;
    if (lc::ErrCode err = ReadLinkedPicture(seg, &picture); err != lc::kNoErr)
        return err;
    return WritePicturePS(seg, picture, visible);
}

void SetPSImageLevel(int level) { ImageLevel() = level; }

lc::ErrCode ReadEpsDataHead(std::span<const std::uint8_t> bytes, PSEpsData* out)
{
    if (bytes.size() < kEpsHeadSize || std::memcmp(bytes.data(), "EPSD", 4) != 0 ||
        Get16(bytes, 4) != 1)
        return lc::Fail(lc::kErrRefused);
    PSEpsData eps;
    for (int i = 0; i < 4; ++i)
        eps.box[i] = static_cast<std::int32_t>(Get32(bytes, 8 + 4 * static_cast<std::size_t>(i))) / 1000.0;
    eps.offset = Get32(bytes, 24) | (std::uint64_t{Get32(bytes, 28)} << 32);
    eps.length = Get32(bytes, 32) | (std::uint64_t{Get32(bytes, 36)} << 32);
    const auto* path = reinterpret_cast<const char*>(bytes.data() + kEpsPathAt);
    eps.path.assign(path, strnlen(path, kEpsHeadSize - kEpsPathAt));
    if (eps.box[2] <= eps.box[0] || eps.box[3] <= eps.box[1] || eps.path.empty() ||
        eps.path.size() == kEpsHeadSize - kEpsPathAt || eps.length == 0 ||
        eps.offset + eps.length > 0xFFFFFFFFu)
        return lc::Fail(lc::kErrRefused);
    *out = std::move(eps);
    return lc::kNoErr;
}

bool IsPlacedEpsPS(const SEGMENT& seg)
{
    return GetSegKind(seg) == kSegKindBuiltInGraphic && seg.builtIn.dataListId >= 0;
}

lc::ErrCode ReadPlacedEpsPS(const SEGMENT& seg, PSEpsData* out)
{
    std::vector<std::uint8_t> bytes;
    if (lc::ErrCode err = ReadBytes(CurrentPub().store, seg.builtIn.dataListId, &bytes);
        err != lc::kNoErr)
        return err;
    return ReadEpsDataHead(bytes, out);
}

namespace {

// Whether the file at `path` holds a PostScript section at the kept offset and length.
bool HoldsEpsSection(const std::string& path, const PSEpsData& eps)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const auto size = static_cast<std::uint64_t>(in.tellg());
    char start[2] = {};
    in.seekg(static_cast<std::streamoff>(eps.offset));
    return size >= eps.offset + eps.length && in.read(start, 2) && start[0] == '%' &&
           start[1] == '!';
}

// The header comment lines of an EPS section (up to "%%EndComments" or the first line that
// is no comment, within its first 16 KB); false for a section that does not read or does not
// start "%!".
bool ReadEpsHeaderLines(const PSEpsData& eps, std::vector<std::string>* lines)
{
    constexpr std::uint64_t kHeaderMost = 16384;
    std::ifstream in(eps.path, std::ios::binary);
    std::string text(static_cast<std::size_t>(std::min(eps.length, kHeaderMost)), '\0');
    in.seekg(static_cast<std::streamoff>(eps.offset));
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size())) ||
        text.compare(0, 2, "%!") != 0)
        return false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("%%EndComments", 0) == 0 || (line.rfind("%", 0) != 0 && !line.empty()))
            break;
        lines->push_back(std::move(line));
    }
    return true;
}

// The colour names of a DSC comment's text: strings in parentheses (their escapes read) and
// bare words.
void AppendDSCNames(const std::string& text, std::vector<std::string>* names)
{
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
        } else if (text[i] == '(') {
            std::string name;
            int depth = 1;
            for (++i; i < text.size(); ++i) {
                char c = text[i];
                if (c == '\\' && i + 1 < text.size()) {
                    c = text[++i];
                    if (c >= '0' && c <= '7') {
                        int v = 0;
                        for (int n = 0; n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++n)
                            v = v * 8 + (text[i++] - '0');
                        --i;
                        c = static_cast<char>(v);
                    } else if (c == 'n') {
                        c = '\n';
                    }
                } else if (c == '(') {
                    ++depth;
                } else if (c == ')' && --depth == 0) {
                    ++i;
                    break;
                }
                name += c;
            }
            names->push_back(std::move(name));
        } else {
            const std::size_t end = text.find_first_of(" \t", i);
            names->push_back(text.substr(i, end == std::string::npos ? end : end - i));
            i = end == std::string::npos ? text.size() : end;
        }
    }
}

// The PostScript section and bounding box of the EPS file at `path`: the section a binary
// header names, else the whole file, starting "%!"; its box from the "%%BoundingBox:" of its
// header comments. False for a file that is no EPS, or whose box is missing, deferred or empty.
bool ReadEpsFileSection(const std::string& path, PSEpsData* out)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const auto size = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    unsigned char head[12] = {};
    if (!in.read(reinterpret_cast<char*>(head), size < 12 ? static_cast<std::streamsize>(size) : 12))
        in.clear();
    PSEpsData eps;
    eps.path = path;
    eps.length = size;
    if (head[0] == 0xC5 && head[1] == 0xD0 && head[2] == 0xD3 && head[3] == 0xC6) {
        eps.offset = lc::LoadLE32(head + 4);
        eps.length = lc::LoadLE32(head + 8);
    }
    if (eps.length < 2 || eps.offset + eps.length > size)
        return false;
    std::vector<std::string> lines;
    if (!ReadEpsHeaderLines(eps, &lines))
        return false;
    for (const std::string& line : lines) {
        double b[4] = {};
        if (line.rfind("%%BoundingBox:", 0) == 0 &&
            std::sscanf(line.c_str() + 14, "%lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3]) == 4) {
            if (!(b[2] > b[0]) || !(b[3] > b[1]))
                return false;
            std::copy(std::begin(b), std::end(b), eps.box);
            *out = eps;
            return true;
        }
    }
    return false;
}

// The file an EPS graphic prints from: the file its link names, by the EPS section and box it
// holds (the graphic's file moved, or relinked to another file: its drawing over the graphic's
// place); else the one it was placed from.
void PreferLinkedEpsFile(const SEGMENT& seg, PSEpsData* eps)
{
    const LinkServices* links = nullptr;
    if (seg.builtIn.word52 == -1 || GetServices(&links) != lc::kNoErr || !links->linkedFilePath)
        return;
    char path[1024] = {};
    if (links->linkedFilePath(nullptr, seg.builtIn.word52, path, sizeof path) != lc::kNoErr ||
        path[0] == '\0' || path == eps->path)
        return;
    // By the section the file holds, never the kept one: another file may hold a "%!" at the
    // kept offset too, and would be cut at the kept length.
    static_cast<void>(ReadEpsFileSection(path, eps));
}

// The screen preview an EPS graphic keeps (the list at word 48, a stored picture's form),
// printed over its place when no file of it reads; kErrRefused for none that reads.
lc::ErrCode WriteEpsPreviewPS(const SEGMENT& seg, const ShortRect& visible)
{
    if (seg.builtIn.word48 <= 0)
        return lc::kErrRefused;
    std::vector<std::uint8_t> bytes;
    PSPicture picture;
    if (ReadBytes(CurrentPub().store, seg.builtIn.word48, &bytes) != lc::kNoErr ||
        ReadStoredPicture(bytes, &picture) != lc::kNoErr)
        return lc::kErrRefused;
    return WritePicturePS(seg, picture, visible);
}

}  // namespace

lc::ErrCode GetEpsCustomColorsPS(const SEGMENT& seg, std::vector<std::string>* names)
{
    names->clear();
    PSEpsData eps;
    if (lc::ErrCode err = ReadPlacedEpsPS(seg, &eps); err != lc::kNoErr)
        return err;
    PreferLinkedEpsFile(seg, &eps);
    std::vector<std::string> lines;
    if (!ReadEpsHeaderLines(eps, &lines))
        return lc::kNoErr;
    bool listing = false;
    for (const std::string& line : lines) {
        std::vector<std::string> found;
        if (line.rfind("%%DocumentCustomColors:", 0) == 0) {
            AppendDSCNames(line.substr(23), &found);
            listing = true;
        } else if (listing && line.rfind("%%+", 0) == 0) {
            AppendDSCNames(line.substr(3), &found);
        } else {
            listing = false;
            // "%%CMYKCustomColor: c m y k (name)" and its RGB form: the name after the values.
            for (const char* comment : {"%%CMYKCustomColor:", "%%RGBCustomColor:"})
                if (line.rfind(comment, 0) == 0) {
                    std::vector<std::string> words;
                    AppendDSCNames(line.substr(std::strlen(comment)), &words);
                    if (!words.empty() && words.back() != "(atend)")
                        found.push_back(words.back());
                }
        }
        for (std::string& name : found)
            if (!name.empty() && name != "(atend)" &&
                std::find(names->begin(), names->end(), name) == names->end())
                names->push_back(std::move(name));
    }
    return lc::kNoErr;
}

lc::ErrCode ForEachEpsSpotColorPS(const SEGMENT& seg, const EpsSpotColorVisit& visit)
{
    std::vector<std::string> names;
    if (GetEpsCustomColorsPS(seg, &names) != lc::kNoErr)
        return lc::kNoErr;   // no head that reads: the graphic prints as it is
    for (const std::string& name : names) {
        std::uint16_t index = 0;
        OutputColor color{};
        const lc::ErrCode err = FindSpotColorPS(name, &index, &color);
        if (err == lc::kErrRefused)
            continue;
        if (err != lc::kNoErr)
            return err;
        if (lc::ErrCode visited = visit(index, color); visited != lc::kNoErr)
            return visited;
    }
    return lc::kNoErr;
}

namespace {

// The spot colours the graphic names, noted as painted at full strength.
lc::ErrCode NoteEpsCustomColors(const SEGMENT& seg)
{
    return ForEachEpsSpotColorPS(seg, [](std::uint16_t index, const OutputColor& color) {
        MarkPSColorUsed(index, color, 1.0);
        if (!ArePSSpotsConverted())
            NoteSpotColorUsed(index, color);
        return lc::kNoErr;
    });
}

}  // namespace

lc::ErrCode WritePlacedEpsPS(const SEGMENT& seg, const ShortRect& visible)
{
    PSEpsData eps;
    if (lc::ErrCode err = ReadPlacedEpsPS(seg, &eps); err != lc::kNoErr)
        return err;
    PreferLinkedEpsFile(seg, &eps);
    // Neither file holds it: the preview the graphic keeps, when it keeps one.
    if (!HoldsEpsSection(eps.path, eps))
        if (lc::ErrCode err = WriteEpsPreviewPS(seg, visible); err != lc::kErrRefused)
            return err;
    // A turned graphic: its box onto its unturned rectangle, through its transform.
    PSObjectTurn turn;
    if (lc::ErrCode err = GetPSObjectTurn(seg, &turn); err != lc::kNoErr)
        return err;
    // The file may need the printer's memory the job's fonts and objects hold.
    if (lc::ErrCode err = MakeRoomInPrinterMemory(); err != lc::kNoErr)
        return err;
    std::uint32_t level = 0;
    if (lc::ErrCode err = OpenSaveLevel(&level, kSaveKindObjects); err != lc::kNoErr)
        return err;
    const ShortRect b = turn.area;
    // The box (points, y upwards) onto the bounds (page units, y downwards).
    const double sx = (b.right - b.left) / (eps.box[2] - eps.box[0]);
    const double sy = (b.bottom - b.top) / (eps.box[3] - eps.box[1]);
    lc::ErrCode err = PSPrintf("%d %d %d %d rectclip\n", visible.left, visible.top,
                               visible.right - visible.left, visible.bottom - visible.top);
    if (err == lc::kNoErr)
        err = WritePSTurnConcat(turn);
    if (err == lc::kNoErr)
        err = PSPrintf("%d %d translate %g %g scale %g %g translate\n", b.left, b.bottom, sx,
                       -sy, -eps.box[0], -eps.box[1]);
    if (err == lc::kNoErr)
        err = PSPrintf("%s\n", "/showpage {} def 0 setgray 0 setlinecap 1 setlinewidth "
                                "0 setlinejoin 10 setmiterlimit [] 0 setdash newpath "
                                "false setoverprint false setstrokeadjust");
    // The spot colours the graphic names print on their plates: noted for the sheet's plates
    // and the colour comments; on a plate made on the host its custom colours give the plate's
    // grey.
    if (err == lc::kNoErr)
        err = NoteEpsCustomColors(seg);
    const bool plated = IsPSPlateSeparated();
    if (err == lc::kNoErr && plated)
        err = PSPrintf("%s\n", "LCepsbegin");
    std::string name;
    AppendDSCText(eps.path, &name, 200);
    if (err == lc::kNoErr)
        err = PSPrintf("%s %s\n", "%%BeginDocument:", name.c_str());
    if (err == lc::kNoErr)
        err = WritePSFileRange(eps.path.c_str(), static_cast<std::uint32_t>(eps.offset),
                               static_cast<std::uint32_t>(eps.offset + eps.length - 1));
    // The file's last line may lack its newline.
    if (err == lc::kNoErr)
        err = PSPrintf("\n%s\n", "%%EndDocument");
    if (err == lc::kNoErr && plated)
        err = PSPrintf("%s\n", "LCepsend");
    const lc::ErrCode closed = CloseSaveLevel(level);
    return err != lc::kNoErr ? err : closed;
}

lc::ErrCode WriteEmbeddedObjectPS(const SEGMENT& seg, const ShortRect& visible)
{
    const ExchangeServices* exchange = nullptr;
    if (lc::ErrCode err = GetServices(&exchange); err != lc::kNoErr)
        return err;
    PSPicture picture;
    if (exchange->readObjectPicture(&seg, &picture.width, &picture.height, &picture.samples) !=
            lc::kNoErr ||
        picture.width <= 0 || picture.height <= 0 ||
        picture.samples.size() != static_cast<std::size_t>(picture.width) * picture.height * 3)
        return lc::kErrRefused;
    picture.planes = 3;
    return WritePicturePS(seg, picture, visible);
}
