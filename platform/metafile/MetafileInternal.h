// What the two players share: little-endian reads within a record, the table of objects a
// picture makes, and the DIB records' drawing. Internal to platform/metafile.
#pragma once

#include "platform/metafile/Metafile.h"
#include "platform/win/Gdi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lc::metafile {

// The record types of enhanced metafiles.
namespace emr {
enum : std::uint32_t {
    kHeader = 1,
    kPolygon = 3,
    kPolyline = 4,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kEof = 14,
    kSetPixelV = 15,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetRop2 = 20,
    kSetStretchBltMode = 21,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kMoveToEx = 27,
    kExcludeClipRect = 29,
    kIntersectClipRect = 30,
    kSaveDC = 33,
    kRestoreDC = 34,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kArc = 45,
    kChord = 46,
    kPie = 47,
    kLineTo = 54,
    kStretchDIBits = 81,
    kExtCreateFontIndirectW = 82,
    kExtTextOutW = 84,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kCreateDibPatternBrushPt = 94,
    kExtCreatePen = 95,
};
}  // namespace emr

// The function numbers of 16-bit metafiles.
namespace wmf {
enum : std::uint16_t {
    kEof = 0x0000,
    kSaveDC = 0x001E,
    kRealizePalette = 0x0035,
    kCreatePalette = 0x00F7,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetRop2 = 0x0104,
    kSetPolyFillMode = 0x0106,
    kSetStretchBltMode = 0x0107,
    kSetTextCharExtra = 0x0108,
    kRestoreDC = 0x0127,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kCreatePatternBrush = 0x01F9,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kSetViewportOrg = 0x020D,
    kSetViewportExt = 0x020E,
    kOffsetWindowOrg = 0x020F,
    kOffsetViewportOrg = 0x0211,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kSelectPalette = 0x0234,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kScaleWindowExt = 0x0410,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kPatBlt = 0x061D,
    kRoundRect = 0x061C,
    kCreateRegion = 0x06FF,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kDibBitBlt = 0x0940,
    kExtTextOut = 0x0A32,
    kDibStretchBlt = 0x0B41,
    kStretchDib = 0x0F43,
};
}  // namespace wmf

// The parameters of one record: every read is checked against its end.
class Params {
public:
    Params(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    [[nodiscard]] std::size_t Size() const { return m_size; }
    [[nodiscard]] const std::uint8_t* Data() const { return m_data; }
    [[nodiscard]] bool Has(std::size_t offset, std::size_t count) const
    {
        return offset <= m_size && count <= m_size - offset;
    }
    // 0 past the end; callers check Has first where a short record must be refused.
    [[nodiscard]] std::uint16_t U16(std::size_t offset) const
    {
        if (!Has(offset, 2))
            return 0;
        return static_cast<std::uint16_t>(m_data[offset] | (m_data[offset + 1] << 8));
    }
    [[nodiscard]] std::int16_t S16(std::size_t offset) const
    {
        return static_cast<std::int16_t>(U16(offset));
    }
    [[nodiscard]] std::uint32_t U32(std::size_t offset) const
    {
        if (!Has(offset, 4))
            return 0;
        std::uint32_t v = 0;
        std::memcpy(&v, m_data + offset, 4);
        return v;
    }
    [[nodiscard]] std::int32_t S32(std::size_t offset) const
    {
        return static_cast<std::int32_t>(U32(offset));
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// The polygons of `points` (consecutive runs of `counts` points) that have two points or
// more, into `kept` and `keptCounts`: shorter ones add nothing to a figure.
void KeepDrawablePolygons(const std::vector<POINT>& points, const std::vector<int>& counts,
                          std::vector<POINT>* kept, std::vector<int>* keptCounts);

// The objects a picture made, by slot. A slot may hold a handle the platform could not make
// (0): selecting it changes nothing. Deleted objects still selected are deleted at the end.
class ObjectTable {
public:
    explicit ObjectTable(std::size_t slots) : m_slots(slots, 0), m_used(slots, false) {}
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;
    ~ObjectTable() { DeleteAll(); }

    // The lowest free slot gets the object; false when every slot is taken.
    [[nodiscard]] bool Add(HGDIOBJ object);
    // Into a given slot (format 15 names its slots); false outside the table.
    [[nodiscard]] bool Put(std::size_t slot, HGDIOBJ object);
    [[nodiscard]] bool InRange(std::size_t slot) const { return slot < m_slots.size(); }
    [[nodiscard]] bool Used(std::size_t slot) const { return InRange(slot) && m_used[slot]; }
    [[nodiscard]] HGDIOBJ Get(std::size_t slot) const { return m_slots[slot]; }
    void Delete(std::size_t slot);
    // After the DC has been restored: every object still alive.
    void DeleteAll();

private:
    std::vector<HGDIOBJ> m_slots;
    std::vector<bool> m_used;
    std::vector<HGDIOBJ> m_deferred;
};

// A pen of the customary style, width and colour, made with what the platform has: dashed
// styles become the dotted pen, the inside-frame style the solid pen.
[[nodiscard]] HPEN MakePen(std::uint32_t style, int width, COLORREF color);
// A brush of the customary LOGBRUSH style (0 solid, 1 null, 2 hatched, 3 pattern: a null
// brush here), colour and hatch.
[[nodiscard]] HBRUSH MakeBrush(std::uint32_t style, COLORREF color, std::uint32_t hatch);
// Checks a packed DIB (BITMAPINFOHEADER, colour table, bits) of `size` bytes: a header of 40
// or more bytes, 1, 4, 8, 24 or 32 bits uncompressed, a width and height of 1-32767, the
// colour table and every row within `size`. *bitsOffset: where the bits start.
[[nodiscard]] bool CheckDib(const std::uint8_t* dib, std::size_t size, std::size_t* bitsOffset);
// Draws the source rectangle of a packed DIB onto the logical destination through `rop`;
// nothing for a DIB CheckDib refuses (false).
bool DrawDib(HDC dc, const std::uint8_t* dib, std::size_t size, int x, int y, int w, int h,
             int sx, int sy, int sw, int sh, DWORD rop);
// A pattern brush of the top-left 8x8 pixels of a packed DIB, made compatible with `dc`; 0
// for a DIB CheckDib refuses.
[[nodiscard]] HBRUSH MakeDibPatternBrush(HDC dc, const std::uint8_t* dib, std::size_t size);

// The ANSI bytes of UTF-16 text: code points above 255 become '?'.
[[nodiscard]] std::vector<char> NarrowText(const std::uint8_t* utf16, std::size_t count);

// Calls the interrupt callback every kMetafileInterruptRecords records.
class InterruptClock {
public:
    InterruptClock(MetafileInterruptProc proc, std::int32_t data) : m_proc(proc), m_data(data) {}
    // True when the callback asks to stop.
    [[nodiscard]] bool Tick()
    {
        if (!m_proc || ++m_count % kMetafileInterruptRecords != 0)
            return false;
        return m_proc(kMetafileEventProgress, m_data) == kMetafileStop;
    }

private:
    MetafileInterruptProc m_proc;
    std::int32_t m_data;
    std::uint32_t m_count = 0;
};

}  // namespace lc::metafile
