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
