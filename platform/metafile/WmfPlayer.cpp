// The player of format 10: the 16-bit metafile. Each record is a size in 16-bit words (the
// six header bytes included), a function number, and the parameters, most of them 16-bit
// values stored last-first (SetWindowOrg holds y, then x).
#include "platform/metafile/MetafileInternal.h"

#include "platform/win/Fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace lc::metafile {
namespace {

// Marks the optional 22-byte placeable header in front of the standard one. It carries the
// picture's frame, which GetMetafileFrame reads and ReadHeader steps over.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;

using namespace lc::metafile::wmf;

// The high byte of a COLORREF can turn it into a palette index or a palette-relative colour;
// clearing it leaves plain RGB, so 0x02FF8000 becomes 0x00FF8000. Past the end of the record U32
// gives 0, which is black, so callers check the length first.
COLORREF ColourAt(const Params& p, std::size_t offset)
{
    return p.U32(offset) & 0x00FFFFFFu;
}

// The stored ROP2 codes 1-16 and map modes as the platform takes them.
int Rop2Of(std::uint16_t value)
{
    // A code outside the range, such as 0 or 17, falls back to plain copying instead of reaching
    // SetROP2.
    return value >= 1 && value <= 16 ? value : R2_COPYPEN;
}

// Plays one picture's records onto m_dc, drawing as it reads. It keeps only what must outlive a
// record and is not in the DC: the object slots and the count of saved levels. Whoever uses it
// saves the DC before Play and restores it before the player is destroyed, because the destructor
// of m_objects deletes objects the picture may have left selected.
class WmfPlayer {
public:
    WmfPlayer(HDC dc, std::size_t objects) : m_dc(dc), m_objects(objects) {}

    ErrCode Play(const std::uint8_t* records, std::size_t size, InterruptClock& clock);

private:
    ErrCode Record(std::uint16_t function, const Params& p);
    ErrCode Create(HGDIOBJ object);
    ErrCode Points(const Params& p, std::size_t offset, std::size_t count,
                   std::vector<POINT>* out);

    HDC m_dc;
    ObjectTable m_objects;
    int m_depth = 0;  // the picture's own saved levels
};

// Later records name an object by its slot, and slots are filled lowest free first, so every
// create record has to come through here, even with a 0 handle. After a pen, a palette and a brush
// the slots are 0, 1 and 2; without an entry for the palette the brush would land in 1 and a
// record selecting 2 would miss it.
ErrCode WmfPlayer::Create(HGDIOBJ object)
{
    // A picture that makes more objects than its header declared is damaged.
    if (!m_objects.Add(object))
        return Fail(kErrMetafileBadObject);
    return kNoErr;
}

// Points are stored x first, unlike most parameters, at 4 bytes each. The length is checked before
// the resize, so a false count in a short record costs no memory; on failure `out` is left as it
// was.
ErrCode WmfPlayer::Points(const Params& p, std::size_t offset, std::size_t count,
                          std::vector<POINT>* out)
{
    if (!p.Has(offset, count * 4))
        return Fail(kErrMetafileBadCount);
    out->resize(count);
    for (std::size_t i = 0; i < count; ++i)
        (*out)[i] = {p.S16(offset + 4 * i), p.S16(offset + 4 * i + 2)};
    return kNoErr;
}

// Runs the records in order until the end record, the first error or a stop from the callback.
// What was drawn before an error or a stop stays on the DC.
ErrCode WmfPlayer::Play(const std::uint8_t* records, std::size_t size, InterruptClock& clock)
{
    std::size_t at = 0;
    while (true) {
        // `at` never exceeds `size`, as each step was checked against the rest, so the subtraction
        // cannot wrap. Running out of data here means no end record was met.
        if (size - at < 6)
            return Fail(kErrMetafileNoEnd);
        const Params head(records + at, 6);
        const std::uint32_t words = head.U32(0);
        const std::uint16_t function = head.U16(4);
        // Tested before the size, so an end record ends the picture whatever its size field holds.
        if (function == kEof)
            return kNoErr;
        // Halving the rest instead of doubling `words` avoids an overflow. Three words are the
        // record's own header, so `bytes - 6` below is 0 at the least.
        if (words < 3 || words > (size - at) / 2)
            return Fail(kErrMetafileDamaged);
        const std::size_t bytes = static_cast<std::size_t>(words) * 2;
        if (ErrCode err = Record(function, Params(records + at + 6, bytes - 6)); err != kNoErr)
            return err;
        at += bytes;
        // Asked only after the record has been played, so a stop falls between records.
        if (clock.Tick())
            return kErrMetafileStopped;
    }
}

// Plays one record. Mode, colour, window, move and line records that are too short are passed
// over, while short object, clip, shape, text and bitmap records end the picture with an error.
// The results of the drawing calls are not looked at, so a shape that fails to draw does not stop
// the rest.
ErrCode WmfPlayer::Record(std::uint16_t function, const Params& p)
{
    // Parameters of 16-bit values, counted from the first.
    auto need = [&](std::size_t values) { return p.Has(0, values * 2); };
    // Sign-extended: a stored 0xFFFF is -1. Counts, slots and flags are read with U16 instead,
    // where 0xFFFF must stay 65535.
    auto v = [&](std::size_t i) { return static_cast<int>(p.S16(2 * i)); };
    std::vector<POINT> points;
    switch (function) {
    case kSaveDC:
        if (SaveDC(m_dc) != 0)
            ++m_depth;
        return kNoErr;
    case kRestoreDC: {
        // A picture restores only what it saved itself: the player's own level stays.
        if (!need(1))
            return kNoErr;
        // A negative value is a number of levels to go back; 0 and positive values count as one
        // level. With two levels saved, -2 restores both and brings m_depth to 0, while -3 is
        // ignored, since it would reach the level saved in PlayMetafileBits.
        const int back = v(0) < 0 ? -v(0) : 1;
        if (back <= m_depth && RestoreDC(m_dc, -back))
            m_depth -= back;
        return kNoErr;
    }
    case kSetBkMode:
        if (need(1))
            SetBkMode(m_dc, v(0) == TRANSPARENT ? TRANSPARENT : OPAQUE);
        return kNoErr;
    case kSetMapMode:
        // The caller places the picture through MM_ANISOTROPIC; fixed map modes of the picture
        // would undo that and are left out. The isotropic mode plays as anisotropic.
        return kNoErr;
    case kSetRop2:
        if (need(1))
            SetROP2(m_dc, Rop2Of(p.U16(0)));
        return kNoErr;
    case kSetPolyFillMode:
        if (need(1))
            SetPolyFillMode(m_dc, v(0) == WINDING ? WINDING : ALTERNATE);
        return kNoErr;
    case kSetStretchBltMode:
        if (need(1))
            SetStretchBltMode(m_dc, v(0));
        return kNoErr;
    case kSetTextAlign:
        // Only the alignment bits pass. The masks of TA_CENTER and TA_BASELINE also contain the
        // bits of TA_RIGHT and TA_BOTTOM, so those alignments survive; flags such as right-to-left
        // reading are dropped.
        if (need(1))
            SetTextAlign(m_dc, p.U16(0) & (TA_UPDATECP | TA_CENTER | TA_BASELINE));
        return kNoErr;
    case kSetBkColor:
        if (p.Has(0, 4))
            SetBkColor(m_dc, ColourAt(p, 0));
        return kNoErr;
    case kSetTextColor:
        if (p.Has(0, 4))
            SetTextColor(m_dc, ColourAt(p, 0));
        return kNoErr;
    case kSetWindowOrg:
        if (need(2))
            SetWindowOrgEx(m_dc, v(1), v(0), nullptr);
        return kNoErr;
    case kSetWindowExt:
        // A zero extent gives no usable scale, so the previous window extent stays in force.
        if (need(2) && v(0) != 0 && v(1) != 0)
            SetWindowExtEx(m_dc, v(1), v(0), nullptr);
        return kNoErr;
    case kOffsetWindowOrg:
        // Moves relative to the origin now in the DC, which may come from the caller if the
        // picture has set none.
        if (need(2)) {
            POINT org{};
            GetWindowOrgEx(m_dc, &org);
            SetWindowOrgEx(m_dc, org.x + v(1), org.y + v(0), nullptr);
        }
        return kNoErr;
    case kScaleWindowExt:
        // Stored as y divisor, y factor, x divisor, x factor; a zero divisor makes the record a
        // no-op.
        if (need(4) && v(0) != 0 && v(2) != 0) {
            SIZE ext{};
            GetWindowExtEx(m_dc, &ext);
            // Multiplied before dividing to keep precision: an extent of 1000 scaled by 2/3 gives
            // 666, where 2/3 worked out first would give 0.
            const long x = static_cast<long>(ext.cx) * v(3) / v(2);
            const long y = static_cast<long>(ext.cy) * v(1) / v(0);
            // A small extent can be cut down to 0 by the division, as 1 scaled by 1/2 is; the old
            // extent is then kept on both axes.
            if (x != 0 && y != 0)
                SetWindowExtEx(m_dc, static_cast<int>(x), static_cast<int>(y), nullptr);
        }
        return kNoErr;
    case kSetViewportOrg:
    case kSetViewportExt:
    case kOffsetViewportOrg:
        // The viewport is the caller's placement of the picture.
        return kNoErr;
    case kCreatePenIndirect:
        if (!need(5))
            return Fail(kErrMetafileDamaged);
        // The width is stored as a point: v(1) is its x, and its y in v(2) is not used. The colour
        // therefore starts at byte 6.
        return Create(MakePen(p.U16(0), v(1), ColourAt(p, 6)));
    case kCreateBrushIndirect:
        if (!need(4))
            return Fail(kErrMetafileDamaged);
        return Create(MakeBrush(p.U16(0), ColourAt(p, 2), p.U16(6)));
    case kDibCreatePatternBrush:
        if (!need(2))
            return Fail(kErrMetafileDamaged);
        // The DIB follows two leading words that are not used. A DIB that is refused gives a 0
        // brush, which still takes its slot.
        return Create(MakeDibPatternBrush(m_dc, p.Data() + 4, p.Size() - 4));
    case kCreateFontIndirect: {
        // Nine words are the fixed part: five 16-bit metrics, then eight single-byte fields. The
        // face name from byte 18 on may be short or absent.
        if (!need(9))
            return Fail(kErrMetafileDamaged);
        LOGFONTA font{};
        font.lfHeight = v(0);
        font.lfWidth = v(1);
        font.lfEscapement = v(2);
        font.lfOrientation = v(3);
        font.lfWeight = v(4);
        const std::uint8_t* b = p.Data() + 10;
        const std::size_t rest = p.Size() - 10;
        BYTE* bytes[] = {&font.lfItalic, &font.lfUnderline, &font.lfStrikeOut, &font.lfCharSet,
                         &font.lfOutPrecision, &font.lfClipPrecision, &font.lfQuality,
                         &font.lfPitchAndFamily};
        for (std::size_t i = 0; i < 8 && i < rest; ++i)
            *bytes[i] = b[i];
        // The structure starts zeroed and its last byte is never written, so the name stays
        // terminated even when the record's is not.
        if (rest > 8)
            std::memcpy(font.lfFaceName, b + 8, std::min<std::size_t>(rest - 8, LF_FACESIZE - 1));
        return Create(CreateFontIndirectA(&font));
    }
    case kCreatePalette:
    case kCreatePatternBrush:
    case kCreateRegion:
        // Objects the player does not make still take their slot.
        return Create(0);
    case kSelectObject:
    case kDeleteObject: {
        if (!need(1))
            return Fail(kErrMetafileDamaged);
        const std::size_t slot = p.U16(0);
        // Get indexes the table without a check, so the range is tested first. A slot outside the
        // table is an error, but selecting an empty slot or one holding 0 just leaves the current
        // object selected.
        if (!m_objects.InRange(slot))
            return Fail(kErrMetafileBadObject);
        if (function == kDeleteObject)
            m_objects.Delete(slot);
        else if (m_objects.Used(slot) && m_objects.Get(slot))
            SelectObject(m_dc, m_objects.Get(slot));
        return kNoErr;
    }
    case kSelectPalette:
    case kRealizePalette:
    case kSetTextCharExtra:
        return kNoErr;
    case kMoveTo:
        if (need(2))
            MoveToEx(m_dc, v(1), v(0), nullptr);
        return kNoErr;
    case kLineTo:
        if (need(2))
            LineTo(m_dc, v(1), v(0));
        return kNoErr;
    case kPolygon:
    case kPolyline: {
        if (!need(1))
            return Fail(kErrMetafileDamaged);
        const std::size_t count = p.U16(0);
        if (ErrCode err = Points(p, 2, count, &points); err != kNoErr)
            return err;
        // A count of 0 or 1 is valid and draws nothing.
        if (count >= 2) {
            // Polygons go through PolyPolygon, which cuts one far larger than the surface.
            const int n = static_cast<int>(count);
            if (function == kPolygon)
                PolyPolygon(m_dc, points.data(), &n, 1);
            else
                Polyline(m_dc, points.data(), static_cast<int>(count));
        }
        return kNoErr;
    }
    case kPolyPolygon: {
        if (!need(1))
            return Fail(kErrMetafileDamaged);
        const std::size_t polygons = p.U16(0);
        // The counts all come first, then the points of all polygons in one run. Two polygons of 3
        // and 4 points have their counts at bytes 2 and 4, and 7 points, 28 bytes, from byte 6.
        if (!p.Has(2, polygons * 2))
            return Fail(kErrMetafileBadCount);
        std::vector<int> counts(polygons);
        std::size_t total = 0;
        for (std::size_t i = 0; i < polygons; ++i) {
            counts[i] = p.U16(2 + 2 * i);
            total += static_cast<std::size_t>(counts[i]);
        }
        if (ErrCode err = Points(p, 2 + polygons * 2, total, &points); err != kNoErr)
            return err;
        // Polygons of fewer than two points add nothing.
        std::vector<POINT> kept;
        std::vector<int> keptCounts;
        KeepDrawablePolygons(points, counts, &kept, &keptCounts);
        if (!keptCounts.empty())
            PolyPolygon(m_dc, kept.data(), keptCounts.data(), static_cast<int>(keptCounts.size()));
        return kNoErr;
    }
    case kRectangle:
    case kEllipse:
    case kIntersectClipRect:
    case kExcludeClipRect:
        if (!need(4))
            return Fail(kErrMetafileDamaged);
        // All four records store bottom, right, top, left, so reading from v(3) down gives the
        // order the calls take.
        if (function == kRectangle)
            Rectangle(m_dc, v(3), v(2), v(1), v(0));
        else if (function == kEllipse)
            Ellipse(m_dc, v(3), v(2), v(1), v(0));
        else if (function == kIntersectClipRect)
            IntersectClipRect(m_dc, v(3), v(2), v(1), v(0));
        else
            ExcludeClipRect(m_dc, v(3), v(2), v(1), v(0));
        return kNoErr;
    case kRoundRect:
        if (!need(6))
            return Fail(kErrMetafileDamaged);
        // v(1) and v(0) are the width and height of the corner ellipse; the box is in v(5) down to
        // v(2).
        RoundRect(m_dc, v(5), v(4), v(3), v(2), v(1), v(0));
        return kNoErr;
    case kArc:
    case kPie:
    case kChord:
        if (!need(8))
            return Fail(kErrMetafileDamaged);
        // v(7) down to v(4) are the box, v(3) and v(2) the start point, v(1) and v(0) the end
        // point, each x before y.
        if (function == kArc)
            Arc(m_dc, v(7), v(6), v(5), v(4), v(3), v(2), v(1), v(0));
        else if (function == kPie)
            Pie(m_dc, v(7), v(6), v(5), v(4), v(3), v(2), v(1), v(0));
        else
            Chord(m_dc, v(7), v(6), v(5), v(4), v(3), v(2), v(1), v(0));
        return kNoErr;
    case kSetPixel:
        if (!need(4))
            return Fail(kErrMetafileDamaged);
        // The 32-bit colour fills the first two values, which puts y in v(2) and x in v(3).
        SetPixel(m_dc, v(3), v(2), ColourAt(p, 0));
        return kNoErr;
    case kTextOut: {
        if (!need(1))
            return Fail(kErrMetafileDamaged);
        const std::size_t count = p.U16(0);
        // Text is padded to a whole word and the position comes after it. With 5 characters the
        // text is at bytes 2-6, `padded` is 6, y is at byte 8 and x at byte 10.
        const std::size_t padded = (count + 1) & ~std::size_t{1};
        if (!p.Has(2, padded + 4))
            return Fail(kErrMetafileBadCount);
        const int y = p.S16(2 + padded), x = p.S16(4 + padded);
        TextOutA(m_dc, x, y, reinterpret_cast<const char*>(p.Data() + 2), static_cast<int>(count));
        return kNoErr;
    }
    case kExtTextOut: {
        if (!need(4))
            return Fail(kErrMetafileDamaged);
        const int y = v(0), x = v(1);
        const std::size_t count = p.U16(4);
        const UINT options = p.U16(6);
        // The text starts at byte 8, or at 16 when the flags announce a rectangle in between. That
        // rectangle is stored left, top, right, bottom, not last-first.
        std::size_t at = 8;
        RECT rect{};
        const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        if (hasRect) {
            if (!p.Has(at, 8))
                return Fail(kErrMetafileDamaged);
            rect = {p.S16(at), p.S16(at + 2), p.S16(at + 4), p.S16(at + 6)};
            at += 8;
        }
        const std::size_t padded = (count + 1) & ~std::size_t{1};
        // Only the characters themselves must be there; the pad byte of an odd count may be
        // missing at the end of the record.
        if (!p.Has(at, count))
            return Fail(kErrMetafileBadCount);
        const char* text = reinterpret_cast<const char*>(p.Data() + at);
        std::vector<int> dx;
        // The spacing array is optional and used only when complete. Without it a null pointer is
        // passed and the font's own widths apply. For 5 characters after a rectangle it starts at
        // 16 + 6 = 22.
        if (p.Has(at + padded, count * 2) && count > 0) {
            dx.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                dx[i] = p.S16(at + padded + 2 * i);
        }
        // Other option bits are dropped, since flags such as the glyph-index one would change how
        // the text bytes are read.
        ExtTextOutA(m_dc, x, y, options & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &rect : nullptr,
                    text, static_cast<UINT>(count), dx.empty() ? nullptr : dx.data());
        return kNoErr;
    }
    case kPatBlt:
        if (!need(6))
            return Fail(kErrMetafileDamaged);
        // The raster operation takes v(0) and v(1); height, width, y and x follow in v(2) to v(5).
        PatBlt(m_dc, v(5), v(4), v(3), v(2), p.U32(0));
        return kNoErr;
    case kDibBitBlt:
    case kDibStretchBlt:
    case kStretchDib: {
        // rop (32 bits), then for StretchDIB the usage word, then source and destination.
        const std::size_t base = function == kStretchDib ? 6 : 4;
        // DibBitBlt has one extent for source and destination, the other two have one for each.
        // The bitmap thus starts at byte 16 for DibBitBlt, 20 for DibStretchBlt and 22 for
        // StretchDIB.
        const std::size_t values = function == kDibBitBlt ? 6 : 8;
        if (!p.Has(0, base + values * 2))
            return Fail(kErrMetafileDamaged);
        const DWORD rop = p.U32(0);
        auto w = [&](std::size_t i) { return static_cast<int>(p.S16(base + 2 * i)); };
        const std::size_t dibAt = base + values * 2;
        // 40 bytes is the smallest bitmap header CheckDib accepts, so anything shorter counts as
        // no bitmap. The two stretching records then draw nothing.
        if (!p.Has(dibAt, 40)) {
            // The form without a bitmap is a pattern operation on the destination.
            // (ySrc, xSrc, a reserved word, height, width, yDst, xDst).
            if (function == kDibBitBlt && p.Has(0, 18))
                PatBlt(m_dc, p.S16(16), p.S16(14), p.S16(12), p.S16(10), rop);
            return kNoErr;
        }
        const std::uint8_t* dib = p.Data() + dibAt;
        const std::size_t dibSize = p.Size() - dibAt;
        // Checked here because the result of DrawDib below is ignored: this is what reports a
        // damaged bitmap.
        if (!CheckDib(dib, dibSize, nullptr))
            return Fail(kErrMetafileDamaged);
        // A blit that draws nothing (empty extents, all clipped) is no damage.
        if (function == kDibBitBlt)  // ySrc, xSrc, height, width, yDst, xDst
            DrawDib(m_dc, dib, dibSize, w(5), w(4), w(3), w(2), w(1), w(0), w(3), w(2), rop);
        else  // srcHeight, srcWidth, ySrc, xSrc, destHeight, destWidth, yDst, xDst
            DrawDib(m_dc, dib, dibSize, w(7), w(6), w(5), w(4), w(3), w(2), w(1), w(0), rop);
        return kNoErr;
    }
    default:
        // Records the player does not know are passed over by their size.
        return kNoErr;
    }
}

// Where the records start, the object count; false without a valid header.
bool ReadHeader(const std::uint8_t* data, std::size_t size, std::size_t* recordsAt,
                std::size_t* objects)
{
    if (!data)
        return false;
    std::size_t at = 0;
    // The prefix is optional: with it the standard header is at 22 and the records start at 40,
    // without it at 0 and 18. Data under 4 bytes cannot hold the key and fails the size test
    // below.
    if (size >= 4 && Params(data, size).U32(0) == kPlaceableKey)
        at = kPlaceableSize;
    if (size < at + kHeaderSize)
        return false;
    const Params h(data + at, kHeaderSize);
    const std::uint16_t type = h.U16(0);
    const std::uint16_t headerWords = h.U16(2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return false;
    *objects = h.U16(10);
    *recordsAt = at + kHeaderSize;
    return true;
}

}  // namespace
}  // namespace lc::metafile

using namespace lc;
using namespace lc::metafile;

// Plays a whole 16-bit metafile, with or without the placeable header, and leaves the DC's state
// as it found it. The mapping has to be set up by the caller beforehand, because the picture's own
// viewport and map mode records are ignored.
ErrCode PlayMetafileBits(HDC dc, const std::uint8_t* data, std::size_t size,
                         MetafileInterruptProc interrupt, std::int32_t interruptData)
{
    std::size_t recordsAt = 0, objects = 0;
    if (!ReadHeader(data, size, &recordsAt, &objects))
        return Fail(kErrMetafileNotMetafile);
    // The level is kept by number, so the restore below finds it however many levels the picture
    // adds.
    const int saved = SaveDC(dc);
    if (saved == 0)
        return Fail(kErrBadHandle);
    ErrCode err = kNoErr;
    {
        WmfPlayer player(dc, objects);
        InterruptClock clock(interrupt, interruptData);
        err = player.Play(data + recordsAt, size - recordsAt, clock);
        // Runs after errors and stops too, as `err` is returned only later. Going back to `saved`
        // also drops levels the picture saved and never restored.
        RestoreDC(dc, saved);
        // The player's object table deletes what the picture made, now deselected.
    }
    return err;
}

// Gives the rectangle the picture is meant to fill: for an enhanced metafile in pixels of its
// reference device, for a 16-bit one in the placeable header's own units, unconverted. A 16-bit
// picture without that header has no frame and gives false. The result must be tested before `out`
// is used, as it may already hold a rejected rectangle.
bool GetMetafileFrame(const std::uint8_t* data, std::size_t size, std::uint8_t format, RECT* out)
{
    if (!data || !out)
        return false;
    if (format == kMetafileFormatEmf) {
        // The frame (0.01 mm) through the reference device's size in pixels and millimetres.
        const Params h(data, size);
        if (size < 88 || h.U32(0) != 1 || h.U32(40) != 0x464D4520u)
            return false;
        const std::int32_t devX = h.S32(72), devY = h.S32(76);
        const std::int32_t mmX = h.S32(80), mmY = h.S32(84);
        // Worked in 64 bits; a frame whose edges a LONG cannot hold is no frame.
        std::int64_t edges[4];
        // Without a usable device size the frame cannot be converted, and a zero in millimetres
        // would be a divisor, so the bounds serve instead. Their right and bottom pixels belong to
        // the picture: 0 to 99 becomes 0 to 100, a width of 100.
        if (devX <= 0 || devY <= 0 || mmX <= 0 || mmY <= 0) {
            // the bounds, inclusive pixels
            edges[0] = h.S32(8);
            edges[1] = h.S32(12);
            edges[2] = std::int64_t{h.S32(16)} + 1;
            edges[3] = std::int64_t{h.S32(20)} + 1;
        } else {
            // The factor 100 takes hundredths of a millimetre to millimetres: an edge at 21000 on
            // a device 1024 pixels and 320 mm wide gives 21000 * 1024 / 32000 = 672.
            auto scale = [](std::int32_t v, std::int32_t dev, std::int32_t mm) {
                return std::llround(static_cast<double>(v) * dev / (mm * 100.0));
            };
            edges[0] = scale(h.S32(24), devX, mmX);
            edges[1] = scale(h.S32(28), devY, mmY);
            edges[2] = scale(h.S32(32), devX, mmX);
            edges[3] = scale(h.S32(36), devY, mmY);
        }
        for (std::int64_t e : edges) {
            if (e < std::numeric_limits<LONG>::min() || e > std::numeric_limits<LONG>::max())
                return false;
        }
        *out = {static_cast<LONG>(edges[0]), static_cast<LONG>(edges[1]),
                static_cast<LONG>(edges[2]), static_cast<LONG>(edges[3])};
        // Empty and reversed frames are both refused here.
        return out->right > out->left && out->bottom > out->top;
    }
    if (format != kMetafileFormatWmf || size < kPlaceableSize + kHeaderSize)
        return false;
    const Params h(data, size);
    if (h.U32(0) != kPlaceableKey)
        return false;
    *out = {h.S16(6), h.S16(8), h.S16(10), h.S16(12)};
    // Only an empty box is refused: one with left and right or top and bottom swapped is passed on
    // as stored, so callers must expect negative extents.
    return out->right != out->left && out->bottom != out->top;
}

ErrCode PlayStoredMetafile(HDC dc, std::uint8_t format, const std::uint8_t* data,
                           std::size_t size, MetafileInterruptProc interrupt,
                           std::int32_t interruptData)
{
    // The stored format alone picks the player; any other value is refused before the DC is
    // touched.
    if (format == kMetafileFormatWmf)
        return PlayMetafileBits(dc, data, size, interrupt, interruptData);
    if (format == kMetafileFormatEmf)
        return PlayEnhMetafileBits(dc, data, size, nullptr, interrupt, interruptData);
    return Fail(kErrMetafileBadFormat);
}
