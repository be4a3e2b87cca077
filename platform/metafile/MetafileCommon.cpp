// The object table, pens and brushes made from stored records, DIB records and the text
// conversion shared by the two players.
#include "platform/metafile/MetafileInternal.h"

#include "platform/win/Fonts.h"

#include <algorithm>

namespace lc::metafile {

// Drops polygons of fewer than two points. The outputs are cleared first, so they must not be the
// input vectors.
void KeepDrawablePolygons(const std::vector<POINT>& points, const std::vector<int>& counts,
                          std::vector<POINT>* kept, std::vector<int>* keptCounts)
{
    kept->clear();
    keptCounts->clear();
    std::size_t at = 0;
    for (int c : counts) {
        if (c >= 2) {
            kept->insert(kept->end(), points.begin() + static_cast<std::ptrdiff_t>(at),
                         points.begin() + static_cast<std::ptrdiff_t>(at + c));
            keptCounts->push_back(c);
        }
        // Advances past dropped polygons too, or the later ones would start at the wrong point.
        // Counts 3, 1, 4 keep points 0 to 2 and 4 to 7.
        at += static_cast<std::size_t>(c);
    }
}

// Puts the object in the lowest free slot. The table owns it even when this returns false: with no
// slot left it waits in m_deferred for DeleteAll. A null object still takes a slot, so the
// numbering of later ones holds.
bool ObjectTable::Add(HGDIOBJ object)
{
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (!m_used[i]) {
            m_slots[i] = object;
            m_used[i] = true;
            return true;
        }
    if (object)
        m_deferred.push_back(object);
    return false;
}

// Like Add, takes ownership in either case, but the caller names the slot. An object already there
// is released first, since overwriting its handle would leak it.
bool ObjectTable::Put(std::size_t slot, HGDIOBJ object)
{
    if (!InRange(slot)) {
        if (object)
            m_deferred.push_back(object);
        return false;
    }
    if (m_used[slot])
        Delete(slot);
    m_slots[slot] = object;
    m_used[slot] = true;
    return true;
}

void ObjectTable::Delete(std::size_t slot)
{
    if (!Used(slot))
        return;
    // An object still selected into the DC cannot go yet: it goes at the end of playback.
    if (m_slots[slot] && !DeleteObject(m_slots[slot]))
        m_deferred.push_back(m_slots[slot]);
    // The slot is free at once, even if the object itself had to be deferred, so the picture can
    // fill it again.
    m_slots[slot] = 0;
    m_used[slot] = false;
}

// Meant for the end of playback, when the DC no longer holds the picture's objects. Slots are
// moved to the deferred list so that one loop deletes both kinds. The table keeps its size and can
// be filled again.
void ObjectTable::DeleteAll()
{
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (m_used[i] && m_slots[i])
            m_deferred.push_back(m_slots[i]);
    std::fill(m_slots.begin(), m_slots.end(), 0);
    std::fill(m_used.begin(), m_used.end(), false);
    for (HGDIOBJ object : m_deferred)
        IgnoreCode(DeleteObject(object) ? kNoErr : kErrRefused,
                   "a stock object or one the caller selected again stays");
    m_deferred.clear();
}

// Only the low four bits of the style choose the pen: 0x0102 counts as 2 and gives a dotted one.
// Kinds 0 and 6 upwards are drawn solid, and a negative width becomes 0.
HPEN MakePen(std::uint32_t style, int width, COLORREF color)
{
    const std::uint32_t kind = style & 0x0F;
    int platformStyle = PS_SOLID;
    if (kind == 5)
        platformStyle = PS_NULL;
    else if (kind >= 1 && kind <= 4)
        platformStyle = PS_DOT;  // dash, dot, dash-dot, dash-dot-dot
    return CreatePen(platformStyle, std::clamp(width, 0, 32767), color & 0x00FFFFFFu);
}

// A hatch number above 5 falls back to a solid brush of the same colour. Unknown styles fill
// nothing; they get the stock null brush, which is shared and not made for the caller.
HBRUSH MakeBrush(std::uint32_t style, COLORREF color, std::uint32_t hatch)
{
    switch (style) {
    case 0:
        return CreateSolidBrush(color & 0x00FFFFFFu);
    case 2:
        return hatch <= 5 ? CreateHatchBrush(static_cast<int>(hatch), color & 0x00FFFFFFu)
                          : CreateSolidBrush(color & 0x00FFFFFFu);
    case 1:
    default:
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
}

namespace {

// Copies the bytes because a field inside a record need not be aligned for a 32-bit read.
std::uint32_t ReadU32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

struct DibLayout {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: top-down
    std::uint16_t bitCount = 0;
    std::uint32_t colours = 0;
    std::size_t colourOffset = 0;
    std::size_t bitsOffset = 0;
    std::size_t stride = 0;
};

// Checks an uncompressed DIB and works out where its parts lie. *out is written only on success,
// and then the colours and all rows are known to fit in size.
bool ReadDibLayout(const std::uint8_t* dib, std::size_t size, DibLayout* out)
{
    if (!dib || size < 40)
        return false;
    DibLayout d;
    d.headerSize = ReadU32(dib);
    if (d.headerSize < 40 || d.headerSize > size)
        return false;
    d.width = static_cast<std::int32_t>(ReadU32(dib + 4));
    d.height = static_cast<std::int32_t>(ReadU32(dib + 8));
    d.bitCount = static_cast<std::uint16_t>(dib[14] | (dib[15] << 8));
    const std::uint32_t compression = ReadU32(dib + 16);
    std::uint32_t used = ReadU32(dib + 32);
    // The limits on width and height also keep the negation of a top-down height and the stride
    // sum below from overflowing.
    if (compression != 0 || d.width < 1 || d.width > 32767 || d.height == 0 ||
        d.height < -32767 || d.height > 32767)
        return false;
    if (d.bitCount != 1 && d.bitCount != 4 && d.bitCount != 8 && d.bitCount != 24 &&
        d.bitCount != 32)
        return false;
    if (d.bitCount <= 8) {
        const std::uint32_t most = 1u << d.bitCount;
        if (used == 0 || used > most)
            used = most;
    } else {
        used = 0;
    }
    d.colours = used;
    d.colourOffset = d.headerSize;
    d.bitsOffset = d.colourOffset + static_cast<std::size_t>(used) * 4;
    // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, so (72 + 31) / 32 =
    // 3 units, or 12 bytes.
    d.stride = ((static_cast<std::size_t>(d.width) * d.bitCount + 31) / 32) * 4;
    const std::size_t rows = static_cast<std::size_t>(d.height < 0 ? -d.height : d.height);
    // The first test keeps the subtraction from wrapping. Dividing by the stride, which is at
    // least 4 here, avoids a product of rows and stride.
    if (d.bitsOffset > size || (size - d.bitsOffset) / d.stride < rows)
        return false;
    *out = d;
    return true;
}

// The DIB as the platform's StretchDIBits takes it: a 40-byte header with its colours, and 4-bit
// rows widened to 8 bits.
struct PlatformDib {
    std::vector<std::uint8_t> info;
    std::vector<std::uint8_t> widened;
    // Points into the caller's DIB or into widened, so the DIB must outlive this struct, and a
    // copy of the struct would still point at the first one's buffer.
    const void* bits = nullptr;
};

bool ToPlatformDib(const std::uint8_t* dib, std::size_t size, PlatformDib* out)
{
    DibLayout d;
    if (!ReadDibLayout(dib, size, &d))
        return false;
    // The 4 spare bytes make room for the one colour entry that BITMAPINFO declares, even when the
    // DIB has no colours.
    out->info.assign(40 + static_cast<std::size_t>(d.colours) * 4 + 4, 0);
    std::memcpy(out->info.data(), dib, 40);
    // A longer header is cut to its first 40 bytes, so its size field must say 40 for the colours
    // to be found right behind it.
    const std::uint32_t forty = 40;
    std::memcpy(out->info.data(), &forty, 4);
    std::memcpy(out->info.data() + 40, dib + d.colourOffset, static_cast<std::size_t>(d.colours) * 4);
    out->bits = dib + d.bitsOffset;
    if (d.bitCount == 4) {
        const std::size_t rows = static_cast<std::size_t>(d.height < 0 ? -d.height : d.height);
        // One byte per pixel, rounded up to a multiple of 4: a width of 5 gives 8.
        const std::size_t stride8 = (static_cast<std::size_t>(d.width) + 3) & ~std::size_t{3};
        out->widened.assign(stride8 * rows, 0);
        for (std::size_t y = 0; y < rows; ++y) {
            const std::uint8_t* src = dib + d.bitsOffset + y * d.stride;
            // The high half of a byte is the left pixel: 0xA3 becomes 10 and then 3.
            for (std::size_t x = 0; x < static_cast<std::size_t>(d.width); ++x)
                out->widened[y * stride8 + x] =
                    static_cast<std::uint8_t>((x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4));
        }
        const std::uint16_t eight = 8;
        std::memcpy(out->info.data() + 14, &eight, 2);
        out->bits = out->widened.data();
    }
    return true;
}

}  // namespace

bool CheckDib(const std::uint8_t* dib, std::size_t size, std::size_t* bitsOffset)
{
    DibLayout d;
    if (!ReadDibLayout(dib, size, &d))
        return false;
    if (bitsOffset)
        *bitsOffset = d.bitsOffset;
    return true;
}

// False means either that the DIB was refused or that StretchDIBits drew no rows.
bool DrawDib(HDC dc, const std::uint8_t* dib, std::size_t size, int x, int y, int w, int h,
             int sx, int sy, int sw, int sh, DWORD rop)
{
    PlatformDib p;
    if (!ToPlatformDib(dib, size, &p))
        return false;
    return StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, p.bits,
                         reinterpret_cast<const BITMAPINFO*>(p.info.data()), DIB_RGB_COLORS,
                         rop) != 0;
}

// Makes a brush from the top left corner of the DIB, at most 8 by 8 pixels and unscaled. Returns 0
// if a step fails; otherwise the brush belongs to the caller.
HBRUSH MakeDibPatternBrush(HDC dc, const std::uint8_t* dib, std::size_t size)
{
    PlatformDib p;
    if (!ToPlatformDib(dib, size, &p))
        return 0;
    BITMAPINFOHEADER header{};
    std::memcpy(&header, p.info.data(), sizeof header);
    const int w = std::min<int>(header.biWidth, 8);
    const int rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const int h = std::min(rows, 8);
    HBRUSH brush = 0;
    HDC memory = CreateCompatibleDC(dc);
    // Made to match dc and not memory: a new memory DC holds a monochrome bitmap, and a bitmap
    // matched to it would lose the colours.
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, 8, 8) : 0;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The top rows of a bottom-up DIB are its last ones.
        const int sy = header.biHeight > 0 ? rows - h : 0;
        if (StretchDIBits(memory, 0, 0, w, h, 0, sy, w, h, p.bits,
                          reinterpret_cast<const BITMAPINFO*>(p.info.data()), DIB_RGB_COLORS,
                          SRCCOPY) != 0)
            brush = CreatePatternBrush(bitmap);
        // The bitmap has to leave the DC before it can be deleted. The brush does not need it any
        // more.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    if (memory)
        DeleteDC(memory);
    return brush;
}

// Gives one char per 16-bit unit, so the result has exactly count entries and no terminator. Units
// above 0xFF become a question mark, a surrogate pair therefore two. The caller must supply 2 *
// count bytes.
std::vector<char> NarrowText(const std::uint8_t* utf16, std::size_t count)
{
    std::vector<char> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned code = utf16[2 * i] | (utf16[2 * i + 1] << 8);
        out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
    }
    return out;
}

}  // namespace lc::metafile
