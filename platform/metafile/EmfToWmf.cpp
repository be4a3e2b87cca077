// The 16-bit form of an enhanced metafile: each record that has a 16-bit counterpart written
// again as that function, objects renumbered into the lowest free slots.
#include "platform/metafile/MetafileHandles.h"

#include "platform/base/ByteOrder.h"
#include "platform/metafile/MetafileInternal.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

namespace {

namespace emr = lc::metafile::emr;
namespace wmf = lc::metafile::wmf;
using lc::metafile::Params;

// An object index with this bit names a stock object, not one the picture made: 0x80000005 is
// stock object 5, the null brush. Make refuses such an index and Select strips the bit.
constexpr std::uint32_t kStockFlag = 0x80000000u;
// Stock numbers 0 to 4 are the brushes from white to black, 5 the null brush, then the white,
// black and null pens. Select relies on this order to tell brushes from pens and to index its grey
// tables.
constexpr std::uint32_t kStockNullBrush = 5;
constexpr std::uint32_t kStockWhitePen = 6;
constexpr std::uint32_t kStockNullPen = 8;
// Style numbers for the created object's record, a different numbering from the stock numbers
// above, where 5 is a brush.
constexpr std::uint16_t kPenNull = 5;
constexpr std::uint16_t kBrushNull = 1;
// The file header stores the object count in one 16-bit word, so the table must not grow past
// this.
constexpr std::uint32_t kMaxSlots = 65535;
constexpr std::uint32_t kIsotropic = 7;   // MM_ISOTROPIC

// Pins a coordinate at the edge of the 16-bit range: 40000 becomes 32767, where cutting it to 16
// bits would give -25536. The 64-bit parameter lets callers pass differences of 32-bit values.
std::int32_t Clamp16(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// Collects the record bytes and mirrors the object table the player will build while reading them.
// Slot numbers stay right only while a successful TakeSlot goes with a create record and FreeSlot
// with a delete record, in the same order.
class WmfBuilder {
public:
    // Words are written in the order given, so the caller supplies the 16-bit format's order,
    // where coordinates run y before x. Only the low 16 bits of a value survive, so coordinates
    // must be clamped first.
    void Record(std::uint16_t function, std::initializer_list<std::int32_t> words)
    {
        // Sizes count 16-bit words, including two for the size itself and one for the function:
        // two parameters give 5, which is ten bytes.
        const auto size = static_cast<std::uint32_t>(3 + words.size());
        Put32(size);
        Put16(function);
        for (const std::int32_t w : words)
            Put16(static_cast<std::uint16_t>(w));
        m_largest = std::max(m_largest, size);
    }
    // A polygon or polyline of `count` points read by `point`.
    template <typename PointAt>
    void Poly(std::uint16_t function, std::uint32_t count, PointAt point)
    {
        // Three words of head, one for the count, two per point: a triangle takes 10. The caller
        // keeps count within 0xFFFF, so it fits its word and this sum cannot overflow.
        const std::uint32_t size = 3 + 1 + 2 * count;
        Put32(size);
        Put16(function);
        Put16(static_cast<std::uint16_t>(count));
        for (std::uint32_t i = 0; i < count; ++i) {
            std::int64_t x = 0, y = 0;
            point(i, &x, &y);
            Put16(static_cast<std::uint16_t>(Clamp16(x)));
            Put16(static_cast<std::uint16_t>(Clamp16(y)));
        }
        m_largest = std::max(m_largest, size);
    }
    // The lowest free slot, as a 16-bit player numbers the objects it makes; -1 when full.
    int TakeSlot()
    {
        // With slots 0 to 2 taken and 1 freed, the next object gets 1 and the one after it 3.
        const auto free = std::find(m_used.begin(), m_used.end(), false);
        if (free != m_used.end()) {
            *free = true;
            return static_cast<int>(free - m_used.begin());
        }
        if (m_used.size() >= kMaxSlots)
            return -1;
        m_used.push_back(true);
        return static_cast<int>(m_used.size() - 1);
    }
    // The vector never shrinks, so its length stays the highest number of slots in use at once,
    // which Finish writes as the object count.
    void FreeSlot(int slot)
    {
        if (slot >= 0 && static_cast<std::size_t>(slot) < m_used.size())
            m_used[static_cast<std::size_t>(slot)] = false;
    }
    std::vector<std::uint8_t> Finish()
    {
        // The end record goes in before the size is taken, because the size includes it. A second
        // call would append another one.
        Record(wmf::kEof, {});
        std::vector<std::uint8_t> out(18);
        // Exact, since Put16 adds bytes in pairs. With nothing but the end record this is (18 + 6)
        // / 2 = 12.
        const std::uint64_t words = (18 + m_records.size()) / 2;
        lc::StoreLE16(out.data(), 1);
        lc::StoreLE16(out.data() + 2, 9);
        lc::StoreLE16(out.data() + 4, 0x0300);
        lc::StoreLE32(out.data() + 6, static_cast<std::uint32_t>(words));
        lc::StoreLE16(out.data() + 10, static_cast<std::uint16_t>(m_used.size()));
        lc::StoreLE32(out.data() + 12, m_largest);
        lc::StoreLE16(out.data() + 16, 0);
        out.insert(out.end(), m_records.begin(), m_records.end());
        return out;
    }

private:
    void Put16(std::uint16_t v)
    {
        m_records.push_back(static_cast<std::uint8_t>(v));
        m_records.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void Put32(std::uint32_t v)
    {
        Put16(static_cast<std::uint16_t>(v));
        Put16(static_cast<std::uint16_t>(v >> 16));
    }
    std::vector<std::uint8_t> m_records;
    std::vector<bool> m_used;
    // Starts at the size of a record without parameters, the smallest there is.
    std::uint32_t m_largest = 3;
};

// Converts one picture in a single pass. The object maps and the output carry over from record to
// record and are not reset, so an instance serves for one Run.
class Converter {
public:
    explicit Converter(std::int32_t mapMode) : m_mapMode(mapMode) {}

    std::vector<std::uint8_t> Run(const std::uint8_t* data, std::size_t size)
    {
        // Offsets into this view count from the start of the header record, type and size
        // included, while those in Convert start after these 8 bytes.
        const Params header(data, size);
        // The picture's bounds in the reference device's pixels: the units its records draw in
        // until a record of its own sets a window.
        const std::int32_t left = header.S32(8), top = header.S32(12);
        const std::int32_t right = header.S32(16), bottom = header.S32(20);
        // The mapping mode goes first because a DC ignores a window extent set while a fixed mode
        // is in force.
        m_out.Record(wmf::kSetMapMode, {m_mapMode});
        m_out.Record(wmf::kSetWindowOrg, {Clamp16(top), Clamp16(left)});
        // The bounds include their last pixel, so 0 to 99 gives an extent of 100. The subtraction
        // is done in 64 bits because two 32-bit bounds can lie further apart than 32 bits hold.
        m_out.Record(wmf::kSetWindowExt,
                     {Clamp16(std::int64_t{bottom} - top + 1), Clamp16(std::int64_t{right} - left + 1)});
        std::size_t at = 0;
        while (size - at >= 8) {
            const std::uint32_t type = lc::LoadLE32(data + at);
            const std::uint32_t n = lc::LoadLE32(data + at + 4);
            // A size of 0 would never advance the loop, and one below 8 would wrap n - 8 below.
            // Checking against the remainder also keeps at from passing size. A bad record ends
            // the walk, and what came before it is still finished as a metafile.
            if (n < 8 || n > size - at)
                break;
            // Not passed on: Finish writes the end record for both ways out of the loop.
            if (type == emr::kEof)
                break;
            Convert(type, Params(data + at + 8, n - 8));
            at += n;
        }
        return m_out.Finish();
    }

private:
    static std::int32_t Word(std::int64_t v) { return Clamp16(v); }

    // The 16-bit function of a record that sets one mode.
    static std::uint16_t ModeFunction(std::uint32_t type)
    {
        switch (type) {
        case emr::kSetBkMode: return wmf::kSetBkMode;
        case emr::kSetPolyFillMode: return wmf::kSetPolyFillMode;
        case emr::kSetRop2: return wmf::kSetRop2;
        default: return wmf::kSetTextAlign;
        }
    }

    void Convert(std::uint32_t type, const Params& p)
    {
        switch (type) {
        case emr::kSetMapMode:
            // The picture keeps the mapping given; its own window counts only when it scales.
            m_ownWindow = p.U32(0) == MM_ANISOTROPIC || p.U32(0) == kIsotropic;
            break;
        case emr::kSetWindowExtEx:
        case emr::kSetWindowOrgEx:
            // Under the other mapping modes the window written by Run stays in force.
            if (m_ownWindow && p.Has(0, 8))
                m_out.Record(type == emr::kSetWindowExtEx ? wmf::kSetWindowExt : wmf::kSetWindowOrg,
                             {Word(p.S32(4)), Word(p.S32(0))});
            break;
        case emr::kSetBkMode:
        case emr::kSetPolyFillMode:
        case emr::kSetRop2:
        case emr::kSetTextAlign:
            m_out.Record(ModeFunction(type), {static_cast<std::int32_t>(p.U32(0) & 0xFFFF)});
            break;
        case emr::kSetTextColor:
        case emr::kSetBkColor: {
            const std::uint32_t colour = p.U32(0);
            // The colour is split with its low word first: 0x00112233 goes out as 0x2233 and then
            // 0x0011.
            m_out.Record(type == emr::kSetTextColor ? wmf::kSetTextColor : wmf::kSetBkColor,
                         {static_cast<std::int32_t>(colour & 0xFFFF), static_cast<std::int32_t>(colour >> 16)});
            break;
        }
        case emr::kMoveToEx:
        case emr::kLineTo:
            if (p.Has(0, 8))
                m_out.Record(type == emr::kMoveToEx ? wmf::kMoveTo : wmf::kLineTo,
                             {Word(p.S32(4)), Word(p.S32(0))});
            break;
        case emr::kRectangle:
        case emr::kEllipse:
            // The stored order is left, top, right, bottom; the 16-bit record wants it backwards,
            // bottom first.
            if (p.Has(0, 16))
                m_out.Record(type == emr::kRectangle ? wmf::kRectangle : wmf::kEllipse,
                             {Word(p.S32(12)), Word(p.S32(8)), Word(p.S32(4)), Word(p.S32(0))});
            break;
        case emr::kRoundRect:
            if (p.Has(0, 24))
                m_out.Record(wmf::kRoundRect, {Word(p.S32(20)), Word(p.S32(16)), Word(p.S32(12)),
                                               Word(p.S32(8)), Word(p.S32(4)), Word(p.S32(0))});
            break;
        case emr::kSaveDC:
            m_out.Record(wmf::kSaveDC, {});
            break;
        case emr::kRestoreDC:
            // A relative level such as -1 goes out as 0xFFFF. Save records are carried over one
            // for one, so the levels still match.
            m_out.Record(wmf::kRestoreDC, {Word(p.S32(0))});
            break;
        case emr::kPolygon:
        case emr::kPolyline:
        case emr::kPolygon16:
        case emr::kPolyline16:
            Poly(type, p);
            break;
        case emr::kCreatePen:
            // ihPen, then the pen: style, width (x of a point), colour.
            if (p.Has(0, 20))
                Make(p.U32(0), wmf::kCreatePenIndirect,
                     {static_cast<std::int32_t>(p.U32(4) & 0xFFFF), Word(p.S32(8)), 0,
                      static_cast<std::int32_t>(p.U32(16) & 0xFFFF), static_cast<std::int32_t>(p.U32(16) >> 16)});
            break;
        case emr::kCreateBrushIndirect:
            // ihBrush, then style, colour, hatch.
            if (p.Has(0, 16))
                Make(p.U32(0), wmf::kCreateBrushIndirect,
                     {static_cast<std::int32_t>(p.U32(4) & 0xFFFF),
                      static_cast<std::int32_t>(p.U32(8) & 0xFFFF), static_cast<std::int32_t>(p.U32(8) >> 16),
                      static_cast<std::int32_t>(p.U32(12) & 0xFFFF)});
            break;
        case emr::kSelectObject:
            Select(p.U32(0));
            break;
        case emr::kDeleteObject:
            // The entry must go along with the slot: otherwise a later select of this index would
            // reach whatever object took the slot next. An index without an entry writes nothing.
            if (const auto it = m_slots.find(p.U32(0)); it != m_slots.end()) {
                m_out.Record(wmf::kDeleteObject, {it->second});
                m_out.FreeSlot(it->second);
                m_slots.erase(it);
            }
            break;
        // An object whose create record is left out here gets no entry in m_slots, so its selects
        // and deletes drop out as well.
        default:
            break;   // no 16-bit counterpart in this form: left out
        }
    }

    void Poly(std::uint32_t type, const Params& p)
    {
        // Bounds (16 bytes), the count, the points: 32-bit pairs, or 16-bit for the "16" forms.
        const bool small = type == emr::kPolygon16 || type == emr::kPolyline16;
        const std::uint32_t count = p.U32(16);
        const std::size_t each = small ? 4 : 8;
        // The count has to fit one 16-bit word, and all its points must lie inside the record;
        // otherwise the whole shape is dropped, not shortened.
        if (count == 0 || count > 0xFFFF || !p.Has(20, std::size_t{count} * each))
            return;
        const bool polygon = type == emr::kPolygon || type == emr::kPolygon16;
        m_out.Poly(polygon ? wmf::kPolygon : wmf::kPolyline, count,
                   [&](std::uint32_t i, std::int64_t* x, std::int64_t* y) {
                       // Point 2 lies at byte 28 in the 16-bit forms and at 36 in the 32-bit ones.
                       const std::size_t at = 20 + i * each;
                       *x = small ? p.S16(at) : p.S32(at);
                       *y = small ? p.S16(at + 2) : p.S32(at + 4);
                   });
    }

    void Make(std::uint32_t index, std::uint16_t function, std::initializer_list<std::int32_t> words)
    {
        if ((index & kStockFlag) != 0)
            return;
        // A slot named again replaces its object, as the enhanced player does.
        if (const auto it = m_slots.find(index); it != m_slots.end()) {
            // The delete is written before the new slot is taken, so the player has the old slot
            // free by the time it reads the create record.
            m_out.Record(wmf::kDeleteObject, {it->second});
            m_out.FreeSlot(it->second);
            m_slots.erase(it);
        }
        const int slot = m_out.TakeSlot();
        // With the table full no record is written and the index stays unmapped, so later selects
        // of it are passed over.
        if (slot < 0)
            return;
        m_out.Record(function, words);
        m_slots[index] = slot;
    }

    void Select(std::uint32_t index)
    {
        if ((index & kStockFlag) == 0) {
            // An unknown index writes nothing, which leaves the previous selection in place.
            if (const auto it = m_slots.find(index); it != m_slots.end())
                m_out.Record(wmf::kSelectObject, {it->second});
            return;
        }
        // A 16-bit metafile has no stock objects: each one used becomes an object of its own.
        const std::uint32_t stock = index & ~kStockFlag;
        // A stock object is made at its first use and reused afterwards. Delete records look only
        // in m_slots, so its slot stays valid to the end of the picture.
        auto it = m_stock.find(stock);
        if (it == m_stock.end()) {
            static constexpr std::uint8_t kBrushGreys[] = {255, 192, 128, 64, 0};
            static constexpr std::uint8_t kPenGreys[] = {255, 0, 0};
            // Stock numbers above the null pen, such as the fonts, take no slot and write no
            // record.
            const int slot = stock <= kStockNullPen ? m_out.TakeSlot() : -1;
            if (slot < 0)
                return;
            if (stock < kStockWhitePen) {
                // The null brush is number 5, one past the end of the table, so it must not be
                // looked up.
                const std::int32_t grey = stock == kStockNullBrush ? 0 : kBrushGreys[stock];
                // Equal red, green and blue: 192 gives the words 0xC0C0 and 0x00C0.
                m_out.Record(wmf::kCreateBrushIndirect,
                             {stock == kStockNullBrush ? kBrushNull : 0, grey | grey << 8, grey, 0});
            } else {
                const std::int32_t grey = kPenGreys[stock - kStockWhitePen];
                m_out.Record(wmf::kCreatePenIndirect,
                             {stock == kStockNullPen ? kPenNull : 0, 0, 0, grey | grey << 8, grey});
            }
            it = m_stock.emplace(stock, slot).first;
        }
        m_out.Record(wmf::kSelectObject, {it->second});
    }

    std::int32_t m_mapMode;
    bool m_ownWindow = false;
    WmfBuilder m_out;
    std::map<std::uint32_t, int> m_slots;   // the enhanced metafile's object index -> slot
    // Kept apart from m_slots because a stock number without its flag can equal an ordinary object
    // index.
    std::map<std::uint32_t, int> m_stock;   // stock object -> the slot made for it
};

}  // namespace

// Returns the number of bytes, or 0 on failure. A null buffer asks for the size needed, which
// costs a full conversion; a buffer that is too small gets nothing written to it.
std::uint32_t GetWinMetaFileBits(HENHMETAFILE emf, std::uint32_t size, std::uint8_t* buffer,
                                 std::int32_t mapMode)
{
    const std::uint32_t n = GetEnhMetaFileBits(emf, 0, nullptr);
    if (n == 0)
        return 0;
    std::vector<std::uint8_t> bits(n);
    if (GetEnhMetaFileBits(emf, n, bits.data()) != n)
        return 0;
    const std::vector<std::uint8_t> out = Converter(mapMode).Run(bits.data(), bits.size());
    if (out.size() > 0xFFFFFFFFu)
        return 0;
    if (!buffer)
        return static_cast<std::uint32_t>(out.size());
    if (size < out.size())
        return 0;
    std::memcpy(buffer, out.data(), out.size());
    return static_cast<std::uint32_t>(out.size());
}
