// Device-independent bitmaps: reading a bitmap's pixels out as 1-, 8-, 24- or 32-bit rows,
// writing such rows into a bitmap, and drawing them on a DC. Headers come from callers and from
// files, so every size is checked before any row is touched.
#include "platform/win/Gdi.h"

#include "platform/win/GdiInternal.h"

#include "platform/base/ByteOrder.h"

#include <cstring>
#include <vector>

namespace lc::win {
namespace {

// Three GDI calls move pixels between a caller's packed rows and a Bitmap or a drawing target.
// Each resolves its handles first, then has ReadLayout turn the header into a DibLayout; the row
// and pixel helpers work from that struct and do no checks of their own. GetDIBits writes through
// WriteDibPixel and finishes with a grey colour table, while SetDIBits and StretchDIBits read
// through ReadDibPixel, which looks indexes up in the caller's table. BitmapRow maps stored rows
// to bitmap rows for the first two; StretchDIBits decodes the whole picture into a temporary
// upright image and blits that.
struct DibLayout {
    int width = 0;
    int height = 0;     // rows, positive
    bool bottomUp = true;
    int bits = 0;
    int rowBytes = 0;
    int colors = 0;     // colour-table entries
};

// Checks a header; false (with a code recorded) for anything we cannot read safely.
bool ReadLayout(const BITMAPINFO* info, DibLayout* out)
{
    if (!info) {
        IgnoreCode(Fail(kErrRefused), "no header");
        return false;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bits = h.biBitCount;
    // The 32767 limits keep later arithmetic in range: a 32-bit row is at most 131068 bytes, which
    // fits an int, and 32767 such rows come to 4294705156 bytes, which still fits the DWORD
    // biSizeImage. The lower bound on the height also makes its negation below harmless.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > 32767 ||
        h.biHeight == 0 || h.biHeight < -32767 || h.biHeight > 32767 || h.biPlanes != 1 ||
        h.biCompression != BI_RGB || (bits != 1 && bits != 8 && bits != 24 && bits != 32)) {
        IgnoreCode(Fail(kErrRefused), "unsupported device-independent bitmap");
        return false;
    }
    out->width = h.biWidth;
    out->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    out->bottomUp = h.biHeight > 0;
    out->bits = bits;
    // Rows are padded to whole DWORDs. Five pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
    // DWORDs, so 16 bytes for 15 bytes of colour.
    out->rowBytes = ((bits * h.biWidth + 31) / 32) * 4;
    out->colors = 0;
    if (bits <= 8) {
        const int full = 1 << bits;
        // A count of zero means the full table for the depth, 2 or 256 entries. A smaller count is
        // kept as it is, so with 16 colours at 8 bits an index of 200 is valid data and
        // ReadDibPixel answers black for it.
        if (h.biClrUsed > static_cast<DWORD>(full)) {
            IgnoreCode(Fail(kErrRefused), "colour table larger than the depth allows");
            return false;
        }
        out->colors = h.biClrUsed == 0 ? full : static_cast<int>(h.biClrUsed);
    }
    return true;
}

// Integer grey value from 0 to 255. The weights add up to 100 and the 50 rounds to nearest, so
// white gives exactly 255; pure red gives 77, green 150 and blue 28.
std::uint32_t Luminance(std::uint32_t pixel)
{
    const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return (r * 30 + g * 59 + b * 11 + 50) / 100;
}

// One pixel of a DIB row, as 0x00RRGGBB.
std::uint32_t ReadDibPixel(const DibLayout& l, const BITMAPINFO* info, const std::uint8_t* row,
                           int x)
{
    auto table = [&](int index) -> std::uint32_t {
        if (index >= l.colors)
            return 0;  // an index past the table reads as black
        const RGBQUAD& q = info->bmiColors[index];
        return (std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
    };
    switch (l.bits) {
    // The leftmost pixel is the high bit of its byte: x = 10 reads byte 1 shifted right by 5.
    case 1: return table((row[x / 8] >> (7 - x % 8)) & 1);
    case 8: return table(row[x]);
    case 24: {
        const std::uint8_t* p = row + x * 3;
        return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    default:  // a little-endian DWORD, 0x00RRGGBB
        return lc::LoadLE32(row + x * 4) & 0x00FFFFFFu;
    }
}

// At 1 and 8 bits the value stored is a grey level, not a search for the nearest colour, so the
// rows mean the right thing only with the table FillGreyTable writes. At 1 bit the threshold of
// 128 turns pure green white and pure red or blue black.
void WriteDibPixel(const DibLayout& l, std::uint8_t* row, int x, std::uint32_t pixel)
{
    switch (l.bits) {
    case 1: {
        // Only this pixel's bit changes, since the other seven belong to its neighbours: x = 10
        // gives mask 0x20 in byte 1.
        const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
        if (Luminance(pixel) >= 128)
            row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | bit);
        else
            row[x / 8] = static_cast<std::uint8_t>(row[x / 8] & ~bit);
        break;
    }
    case 8: row[x] = static_cast<std::uint8_t>(Luminance(pixel)); break;
    case 24:
        row[x * 3] = static_cast<std::uint8_t>(pixel);
        row[x * 3 + 1] = static_cast<std::uint8_t>(pixel >> 8);
        row[x * 3 + 2] = static_cast<std::uint8_t>(pixel >> 16);
        break;
    default:
        lc::StoreLE32(row + x * 4, pixel & 0x00FFFFFFu);
        break;
    }
}

// Entry i is grey level i, which makes the luminance stored by WriteDibPixel its own index. The
// caller's BITMAPINFO must have room for 2 entries at 1 bit or 256 at 8 bits, whatever biClrUsed
// says; at 24 and 32 bits nothing is written.
void FillGreyTable(const DibLayout& l, BITMAPINFO* info)
{
    if (l.bits == 1) {
        info->bmiColors[0] = {0, 0, 0, 0};
        info->bmiColors[1] = {255, 255, 255, 0};
    } else if (l.bits == 8) {
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<BYTE>(i);
            info->bmiColors[i] = {v, v, v, 0};
        }
    }
}

// The bitmap row that DIB row r (counted from the buffer's first row) lands on.
int BitmapRow(const DibLayout& l, int height, UINT start, int r)
{
    // For a bitmap 10 rows high and start = 2, buffer row 0 lands on bitmap row 7 when the DIB is
    // bottom up and on row 2 when it is top down.
    const int dibRow = static_cast<int>(start) + r;  // counted from the DIB's first stored row
    return l.bottomUp ? height - 1 - dibRow : dibRow;
}

}  // namespace

}  // namespace lc::win

using namespace lc;
using namespace lc::win;

// Answers the number of rows copied, or 0 on failure. The DC must be valid here, unlike in
// SetDIBits. When rows are copied, the header's width must equal the bitmap's, but its height only
// has to pass ReadLayout: the sign picks the row order and the bitmap's own height sets the
// bounds.
int GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage)
{
    DeviceContext* context = nullptr;
    Bitmap* bitmap = nullptr;
    if (FindDc(dc, &context) != kNoErr || FindObject(handle, ObjectKind::Bitmap, &bitmap) != kNoErr)
        return 0;
    if (!info || usage != DIB_RGB_COLORS) {
        IgnoreCode(Fail(kErrRefused), "bad header or usage");
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    // Without a buffer this is a query that fills in the header. A depth of 0 asks for the
    // bitmap's own, 1 or 32 bits; another depth is kept and decides biSizeImage. The caller must
    // still set biSize, because ReadLayout checks it, and the positive height describes a
    // bottom-up DIB.
    if (!bits) {
        if (h.biBitCount == 0)
            h.biBitCount = static_cast<WORD>(bitmap->mono ? 1 : 32);
        h.biWidth = bitmap->width;
        h.biHeight = bitmap->height;
        h.biPlanes = 1;
        h.biCompression = BI_RGB;
        DibLayout l;
        if (!ReadLayout(info, &l))
            return 0;
        h.biSizeImage = static_cast<DWORD>(l.rowBytes) * static_cast<DWORD>(l.height);
        h.biClrUsed = 0;
        return bitmap->height;
    }
    DibLayout l;
    if (!ReadLayout(info, &l))
        return 0;
    if (l.width != bitmap->width) {
        IgnoreCode(Fail(kErrRefused), "width differs from the bitmap's");
        return 0;
    }
    // This has to come before the subtraction below, which is unsigned and would wrap for a start
    // past the end. With 10 rows, start = 8 and lines = 5, count is 2.
    if (start >= static_cast<UINT>(bitmap->height))
        return 0;
    const int count = static_cast<int>(std::min<UINT>(lines, bitmap->height - start));
    // Cairo needs a flush before the surface's memory is accessed directly, so that pending
    // drawing has reached the pixels.
    cairo_surface_flush(bitmap->surface);
    const std::uint32_t* pixels = bitmap->Pixels();
    const int stride = bitmap->StrideWords();
    auto* out = static_cast<std::uint8_t*>(bits);
    for (int r = 0; r < count; ++r) {
        std::uint8_t* row = out + static_cast<std::ptrdiff_t>(r) * l.rowBytes;
        // Clears the padding at the end of the row too, which WriteDibPixel does not reach.
        std::memset(row, 0, static_cast<std::size_t>(l.rowBytes));
        const std::uint32_t* src =
            pixels + static_cast<std::ptrdiff_t>(BitmapRow(l, bitmap->height, start, r)) * stride;
        for (int x = 0; x < l.width; ++x)
            WriteDibPixel(l, row, x, src[x] & 0x00FFFFFFu);
    }
    FillGreyTable(l, info);
    return count;
}

// A null DC is accepted, and a DC that is given is only looked up. Both dimensions must match the
// bitmap's, even when `lines` covers just a part; `bits` points at row `start`, not at the DIB's
// first row.
int SetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage)
{
    DeviceContext* context = nullptr;
    Bitmap* bitmap = nullptr;
    if ((dc != kNullHandle && FindDc(dc, &context) != kNoErr) ||
        FindObject(handle, ObjectKind::Bitmap, &bitmap) != kNoErr)
        return 0;
    DibLayout l;
    if (!bits || usage != DIB_RGB_COLORS || !ReadLayout(info, &l))
        return 0;
    if (l.width != bitmap->width || l.height != bitmap->height) {
        IgnoreCode(Fail(kErrRefused), "size differs from the bitmap's");
        return 0;
    }
    if (start >= static_cast<UINT>(l.height))
        return 0;
    const int count = static_cast<int>(std::min<UINT>(lines, l.height - start));
    cairo_surface_flush(bitmap->surface);
    std::uint32_t* pixels = bitmap->Pixels();
    const int stride = bitmap->StrideWords();
    const auto* in = static_cast<const std::uint8_t*>(bits);
    for (int r = 0; r < count; ++r) {
        const std::uint8_t* row = in + static_cast<std::ptrdiff_t>(r) * l.rowBytes;
        std::uint32_t* dst =
            pixels + static_cast<std::ptrdiff_t>(BitmapRow(l, bitmap->height, start, r)) * stride;
        for (int x = 0; x < l.width; ++x)
            dst[x] = PixelOf(ColorOf(ReadDibPixel(l, info, row, x)), bitmap->mono);
    }
    // Tells cairo that the pixels changed behind its back; without it cairo may go on using stale
    // cached content.
    cairo_surface_mark_dirty(bitmap->surface);
    return count;
}

// The DIB's size need not match the target, as BlitImage receives separate source and destination
// rectangles. `bits` must hold every row of the header's height, since all are decoded even when a
// small part is drawn. For a bottom-up DIB of 100 rows, sourceY = 10 and sourceHeight = 20 select
// upright rows 70 to 89.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop)
{
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != kNoErr)
        return 0;
    DibLayout l;
    if (!bits || usage != DIB_RGB_COLORS || !ReadLayout(info, &l))
        return 0;
    Target target;
    // An information DC has nothing to draw on, yet the call reports success with the full row
    // count.
    if (!GetTarget(*context, &target))
        return context->kind == DcKind::Information ? sourceHeight : 0;
    // Decoded upright, in the target's depth, so that no further conversion applies.
    std::vector<std::uint32_t> image(static_cast<std::size_t>(l.width) * l.height);
    const auto* in = static_cast<const std::uint8_t*>(bits);
    for (int r = 0; r < l.height; ++r) {
        const std::uint8_t* row = in + static_cast<std::ptrdiff_t>(r) * l.rowBytes;
        // In a bottom-up DIB of 4 rows, stored row 0 becomes image row 3.
        const int upright = l.bottomUp ? l.height - 1 - r : r;
        std::uint32_t* dst = image.data() + static_cast<std::ptrdiff_t>(upright) * l.width;
        for (int c = 0; c < l.width; ++c)
            dst[c] = PixelOf(ColorOf(ReadDibPixel(l, info, row, c)), target.mono);
    }
    SourceImage source;
    // Borrowed from the local vector, so `image` must outlive the blit.
    source.pixels = image.data();
    source.stride = l.width;
    source.width = l.width;
    source.height = l.height;
    source.mono = target.mono;
    // A bottom-up DIB counts its source rows from the bottom.
    const int top = l.bottomUp ? l.height - sourceY - sourceHeight : sourceY;
    const SignedRect to = SurfaceCorners(context->state, target, x, y, width, height);
    // The ternary raster operation is in bits 16 to 23 of `rop`: SRCCOPY, 0x00CC0020, passes 0xCC.
    BlitImage(*context, target, to, &source, {sourceX, top, sourceWidth, sourceHeight},
              static_cast<std::uint8_t>((rop >> 16) & 0xFF));
    const RECT covered = Covered(to);
    NoteDrawn(*context, target, &covered);
    return sourceHeight;
}
