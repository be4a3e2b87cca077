/*
 * Answers plug-ins' questions about the objects of the page shown: walks over them, their keys,
 * style, geometry, parent frame and link data. A walk is collected whole by FirstObject and then
 * handed out one reference at a time by NextObject, which ends it if the page has changed. The
 * record queries find the object again by key and work on a copy of its segment, so they need no
 * walk in progress. Link data comes from a source function shared by all the interface objects, is
 * checked and brought into one byte order by LinkDataPayload, and is copied into a buffer the
 * interface object owns.
 */
#include "plugins/interfaces/ObjectInfoInterface.h"

#include "plugins/commands/HandlerFrame.h"

#include "color/ColorList.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "tools/SelectionSummary.h"
#include "tools/ToolState.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// The kind's bytes of an object by their offset in the record (from 32).
std::uint8_t ByteAt(const SEGMENT& seg, std::size_t at) { return seg.kindBytes[at - 32]; }
// Copied byte by byte because the offset need not suit the alignment of a 16-bit value. As in
// ByteAt, `at` counts from the start of the record and must be at least 32, or the subtraction
// wraps.
std::uint16_t WordAt(const SEGMENT& seg, std::size_t at)
{
    std::uint16_t v = 0;
    std::memcpy(&v, seg.kindBytes + (at - 32), sizeof v);
    return v;
}

// A stored tint times ten; 0xEEEE (none) gives -2.
std::int16_t TintTenths(std::uint16_t tint)
{
    return tint == 0xEEEE ? std::int16_t{-2} : static_cast<std::int16_t>(tint * 10);
}

// The line menu's entry of a style and weight, else one derived from the style alone.
std::int32_t LineStyleIndex(std::uint8_t style, std::uint32_t weight)
{
    // The menu lookup counts from 1 and the answer from 0, hence the minus one; zero or less means
    // the menu has no such entry.
    if (const int entry = FindLineMenuIndex(style, weight); entry > 0)
        return entry - 1;
    // Style 0 gives 31, styles 1 to 4 give 9 to 12, 5 gives 13, and from 6 on ten is added, so 6
    // gives 16.
    return style == 0 ? 31 : style <= 4 ? style + 8 : style == 5 ? 13 : style + 10;
}

// Fills all 32 bytes of a record's name field. A colour whose name cannot be found gives an empty
// string, and the last byte is forced to zero so that a long name still ends.
void ColorNameInto(std::uint16_t key, char (&out)[32])
{
    char name[32] = {};
    if (!GetColorName(key, name))
        name[0] = '\0';
    std::memcpy(out, name, sizeof out);
    out[31] = '\0';
}

// Fills the style record by kind: lines have no fill, shapes have both fill and line, and other
// kinds have no line. A number that does not apply to the kind is set to -2.
ObjStyleRec StyleOf(const SEGMENT& seg)
{
    ObjStyleRec rec{};
    const std::uint8_t kind = GetSegKind(seg);
    const bool line = kind == kSegKindLine;
    const bool shape = kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon;
    // This one key is the line's colour for a line and the fill colour for everything else; a
    // shape's border has its own key at byte 40.
    const std::uint16_t colorKey = seg.attr4;
    const int overprint = (seg.flags2 & 0x0001) != 0 ? 1 : 0;
    if (shape) {
        const std::uint8_t fill = ByteAt(seg, 38);
        // Fills 0 to 2 keep their number and the rest move up by six, so a stored 3 is reported as
        // 9.
        rec.fillStyle = fill <= 2 ? fill : fill + 6;
    } else {
        rec.fillStyle = -2;
    }
    if (!line)
        ColorNameInto(colorKey, rec.fillColor);
    // An object that is neither line nor shape has an overprint setting to report only if it has a
    // colour key other than 0; the tint below follows the same rule.
    rec.fillOverprint = line ? -2 : shape || colorKey != 0 ? overprint : -2;
    if (line || shape) {
        std::uint32_t weight = 0;
        std::memcpy(&weight, seg.kindBytes + (34 - 32), sizeof weight);
        const auto signedWeight = static_cast<std::int32_t>(weight);
        rec.lineStyle = LineStyleIndex(ByteAt(seg, 32), weight);
        rec.lineOption = ByteAt(seg, 33);
        // Divides by 128 and rounds to the nearest whole number: 192 gives 192 / 64 = 3, then (3 +
        // 1) / 2 = 2, while 128 gives (2 + 1) / 2 = 1.
        rec.lineWeight = static_cast<std::int16_t>((signedWeight / 64 + 1) / 2);
        rec.lineFlag = (seg.flags2 & 0x0002) != 0 ? 1 : 0;
        // A line takes colour, overprint and tint from the fields of the whole object, whereas a
        // shape's border takes them from its own words at 40, 42 and 44.
        ColorNameInto(line ? colorKey : WordAt(seg, 40), rec.lineColor);
        rec.lineOverprint = line ? overprint : static_cast<std::int16_t>(WordAt(seg, 42));
        rec.lineTint = TintTenths(line ? seg.attr224 : WordAt(seg, 44));
    } else {
        rec.lineStyle = rec.lineOption = rec.lineFlag = rec.lineOverprint = -2;
        rec.lineWeight = rec.lineTint = -2;
    }
    rec.fillTint = line ? std::int16_t{-2}
                   : shape || colorKey != 0 ? TintTenths(seg.attr224)
                                            : std::int16_t{-2};
    return rec;
}

// Shared by all interface objects and null until SetLinkDataSource is called; until then
// GetLinkData succeeds with no data for an object that has a link.
LinkDataSource g_linkData = nullptr;

// The layout word stands at byte 6 of a block. The short layout has its length at byte 8; the
// other two have the payload's offset at 12 and its length at 14, which is why a header of 16
// bytes is needed.
constexpr std::uint16_t kLayoutShort = 0x0100;
constexpr std::uint16_t kLayoutPlaced = 0x0101;
constexpr std::uint16_t kLayoutOffset = 0x0102;
constexpr std::size_t kLinkDataHeader = 16;

// Puts the word together low byte first, so the result depends neither on the machine's byte order
// nor on alignment.
std::uint16_t WordAt(const std::uint8_t* block, std::size_t at)
{
    return static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8));
}

void PutWord(std::uint8_t* block, std::size_t at, std::uint16_t value)
{
    block[at] = static_cast<std::uint8_t>(value & 0xFF);
    block[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Turns a word written high byte first into the order WordAt reads: bytes 01 02 read as 0x0201
// before the swap and as 0x0102 after it.
void SwapWord(std::uint8_t* block, std::size_t at)
{
    const std::uint16_t w = WordAt(block, at);
    PutWord(block, at, static_cast<std::uint16_t>((w << 8) | (w >> 8)));
}

// Kinds whose record keeps a link (the i32 at byte 52).
bool KindKeepsLink(std::uint8_t kind)
{
    return kind == 2 || kind == 6 || kind == 9 || kind == 10 || kind == 11 || kind == 15;
}

// True only when all the given bits are set, not just one of them.
constexpr bool IsTrue(std::uint16_t word, std::uint16_t bits) { return (word & bits) == bits; }

// Whether a walk with flags F keeps the object.
bool AcceptObject(const SEGMENT& seg, std::uint32_t f, std::int32_t currentLayer)
{
    const std::uint8_t kind = GetSegKind(seg);
    if (seg.flags & kSegDeleted)
        return false;
    if (!(f & kObjWalkPasteboard) && IsSegOnPasteboard(&seg))
        return false;
    // A selection walk has three forms. With the groups flag it keeps selected objects but drops
    // members that are not groups themselves; with the all-selected flag it keeps whatever is
    // selected; with neither it drops groups and keeps selected objects as well as members marked
    // as selected inside their group.
    const bool selected = (seg.flags & kSegSelected) != 0;
    const bool member = (seg.flags2 & kSeg2GroupMember) != 0;
    const bool group = kind == kSegKindGroup;
    if (f & kObjWalkSelection) {
        if (f & kObjWalkGroups) {
            if (!selected || (!group && member))
                return false;
        } else if (f & kObjWalkAllSelected) {
            if (!selected)
                return false;
        } else if (group ||
                   !(selected || IsTrue(seg.flags2, kSeg2GroupMember | kSeg2GroupSelected))) {
            return false;
        }
    } else if ((f & kObjWalkGroups) && member && !group) {
        // Without the selection flag, a walk by groups passes over plain members, as their group
        // stands for them; a group nested in another is still kept.
        return false;
    }
    if ((f & kObjWalkCurrentLayer) && seg.layerKey != currentLayer)
        return false;
    return true;
}

class ObjectInfo final : public ObjectInfoIface {
public:
    // Only bit 0 of the flags destroys the object, and the link data copy goes with it; Release(0)
    // leaves it alive.
    void Release(std::int32_t flags) override
    {
        if (flags & 1)
            delete this;
    }

    // Looks at the key alone: 1 does not mean that the object still exists or is on the page
    // shown.
    std::int32_t IsValidRef(const SEGREF* ref) override { return ref && ref->key != -1 ? 1 : 0; }

    // FIXME(object walks): pages other than the one shown and the masters' phases (flag 2)
    // need the walk to make each page current; only the page shown is walked.
    lc::ErrCode FirstObject(std::uint32_t flags, SEGREF* out, std::int16_t page,
                            const char*) override
    {
        if (CurrentToolState() == kToolNoPub)
            return kErrNotAvailable;
        // Any earlier walk is dropped, and the new one counts as over until the list is complete.
        // If a check or the page walk below fails, NextObject therefore answers that the walk is
        // over and hands out nothing from a partial list.
        m_found.clear();
        m_next = 0;
        m_over = true;
        if (out)
            *out = SEGREF{};
        const DEFAULTSREC& s = CurrentPub().settings;
        const std::int16_t shown = s.currentPage;
        // Page -1 stands for the page shown; any other page must be the one shown.
        if (page != -1 && page != shown)
            return kErrBadWalkPage;
        const std::int32_t layer = s.currentLayerKey;
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        SEGITER it{};
        // Collects every accepted object at once, so no page iterator stays open while the plug-in
        // works between calls. Objects added later do not appear in the walk, and deleted ones are
        // still handed out.
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups | kWalkReadOnly, 0, 1);
             seg; seg = NextSegment(&it, 1)) {
            if (!AcceptObject(*seg, flags & ~kObjWalkMasters, layer))
                continue;
            SEGPOS pos{};
            GetSegIterPos(&it, &pos);
            m_found.push_back(SEGREF{pos, seg->key});
        }
        if (it.error != lc::kNoErr)
            return kErrCmdFailed;
        m_page = shown;
        m_over = false;
        // Hands out the first object through the usual step, so a page with no accepted object
        // answers kErrWalkOver at once.
        return NextObject(out);
    }

    lc::ErrCode NextObject(SEGREF* out) override
    {
        if (CurrentToolState() == kToolNoPub)
            return kErrNotAvailable;
        if (out)
            *out = SEGREF{};
        if (m_over)
            return kErrWalkOver;
        // The collected positions belong to the page the walk began on. The change is reported
        // once; later calls answer kErrWalkOver, even if the plug-in turns back to that page.
        if (CurrentPub().settings.currentPage != m_page) {
            m_over = true;
            return kErrPageChanged;
        }
        if (m_next >= m_found.size()) {
            m_over = true;
            return kErrWalkOver;
        }
        // A null `out` is allowed and skips one object.
        if (out)
            *out = m_found[m_next];
        ++m_next;
        return lc::kNoErr;
    }

    lc::ErrCode EndObjectWalk() override
    {
        m_found.clear();
        m_over = true;
        return lc::kNoErr;
    }

    lc::ErrCode FindObjectByKey(std::int32_t key, SEGREF* out) override
    {
        if (CurrentToolState() == kToolNoPub)
            return kErrNotAvailable;
        if (!out)
            return kErrBadValue;
        *out = SEGREF{};
        SEGMENT found{};
        if (!Find(key, out, &found))
            return kErrNoObjectOfKey;
        return lc::kNoErr;
    }

    // Copies the key out of the reference without looking for the object, so it succeeds for a key
    // that no longer exists.
    lc::ErrCode GetObjectKey(const SEGREF* ref, std::int32_t* out) override
    {
        if (CurrentToolState() == kToolNoPub)
            return kErrNotAvailable;
        if (!ref || !out)
            return kErrBadValue;
        *out = ref->key;
        return lc::kNoErr;
    }

    // The object a record is asked for: no publication 7215, a null ref or record 7209, no
    // object of the ref's key 7261.
    static lc::ErrCode ObjectForRecord(const SEGREF* ref, const void* out, SEGMENT* seg)
    {
        if (CurrentToolState() == kToolNoPub)
            return kErrNotAvailable;
        if (!ref || !out)
            return kErrBadValue;
        // Find writes the position it found into its reference; a local copy takes that, because
        // the caller's is const.
        SEGREF at = *ref;
        return Find(ref->key, &at, seg) ? lc::kNoErr : kErrNoObjectOfKey;
    }

    // FIXME(object information): the information, link-information and anchor records are not
    // filled yet.
    lc::ErrCode GetObjectInfo(const SEGREF*, void*) override { return kErrNotSupported; }

    lc::ErrCode GetObjectStyle(const SEGREF* ref, void* out) override
    {
        SEGMENT seg{};
        if (lc::ErrCode err = ObjectForRecord(ref, out, &seg); err != lc::kNoErr)
            return err;
        const ObjStyleRec rec = StyleOf(seg);
        // The caller's buffer is untyped and must have room for the whole record; it is written
        // only when everything has succeeded.
        std::memcpy(out, &rec, sizeof rec);
        return lc::kNoErr;
    }

    lc::ErrCode GetObjectGeometry(const SEGREF* ref, void* out) override
    {
        SEGMENT seg{};
        if (lc::ErrCode err = ObjectForRecord(ref, out, &seg); err != lc::kNoErr)
            return err;
        SEGXFORM x{};
        if (BuildSegXform(GetCurrentSegXformContext(), &seg, &x) != lc::kNoErr)
            return kErrCmdFailed;
        const std::uint8_t kind = GetSegKind(seg);
        // By default the corners come from the untransformed base rectangle and go through the
        // object's matrix. Lines and groups replace the rectangle below and switch the mapping
        // off, as their coordinates are used as they stand.
        ShortRect base = x.baseRect;
        ShortPoint refPoint = x.refPoint;
        FIXMATRIX m{};
        BuildSegMatrix(x, m);
        bool mapped = true;
        if (kind == kSegKindLine) {
            // Start and end are not sorted, so width and height can be negative: a line from (100,
            // 50) to (40, 80) has width -60 and height 30, and its "top right" is (40, 50).
            const ShortPoint start = seg.line.start;
            const ShortPoint end = seg.line.end;
            base.left = start.h;
            base.top = start.v;
            base.right = end.h;
            base.bottom = end.v;
            refPoint = start;
            mapped = false;
        } else if (kind == kSegKindGroup) {
            base = seg.bounds;
            refPoint = ShortPoint(base.left, base.top);
            mapped = false;
        }
        // Top right, bottom right and bottom left, in the order of the table of record fields
        // below. The top left corner is not reported; the record has the reference point as its
        // fourth point.
        ShortPoint corners[3] = {ShortPoint(base.right, base.top), ShortPoint(base.right, base.bottom),
                                 ShortPoint(base.left, base.bottom)};
        if (mapped)
            for (ShortPoint& p : corners)
                XformShortPoint(p, m);
        // All points are reported relative to the script zero point; width and height are
        // differences and need no shift.
        const ShortPoint zero = ScriptZeroPoint();
        ObjGeomRec rec{};
        rec.rotation = x.rotation;
        rec.skew = x.skew;
        rec.flip = (x.flip & kXformFlipBit) != 0 ? 1 : 0;
        rec.width = base.right - base.left;
        rec.height = base.bottom - base.top;
        rec.refX = refPoint.h - zero.h;
        rec.refY = refPoint.v - zero.v;
        std::int32_t* const points[3][2] = {{&rec.topRightX, &rec.topRightY},
                                            {&rec.bottomRightX, &rec.bottomRightY},
                                            {&rec.bottomLeftX, &rec.bottomLeftY}};
        for (int i = 0; i < 3; ++i) {
            *points[i][0] = corners[i].h - zero.h;
            *points[i][1] = corners[i].v - zero.v;
        }
        std::memcpy(out, &rec, sizeof rec);
        return lc::kNoErr;
    }
    lc::ErrCode GetLinkInfo(const SEGREF*, void*) override { return kErrNotSupported; }
    lc::ErrCode GetInlineAnchor(const SEGREF*, void*) override { return kErrNotSupported; }
    lc::ErrCode GetLinkInfoRaw(const SEGREF*, void*) override { return kErrNotSupported; }

    lc::ErrCode GetLinkData(const SEGREF* ref, const void** data, std::uint32_t* length) override
    {
        // Cleared before any check, so a caller that ignores the error does not see an old pointer
        // or length.
        if (data)
            *data = nullptr;
        if (length)
            *length = 0;
        if (CurrentToolState() == kToolNoPub)
            return kErrNotAvailable;
        if (!ref || !data || !length)
            return kErrBadValue;
        SEGREF at = *ref;
        SEGMENT seg{};
        if (!Find(ref->key, &at, &seg))
            return kErrNoObjectOfKey;
        // Stays -1 for kinds that keep no link, so they get the same kErrNoLink as an object whose
        // link field is -1.
        std::int32_t linkId = -1;
        if (KindKeepsLink(GetSegKind(seg)))
            std::memcpy(&linkId, seg.kindBytes + (52 - 32), sizeof linkId);
        if (linkId == -1)
            return kErrNoLink;
        std::uint8_t* block = nullptr;
        std::size_t size = 0;
        if (!g_linkData || !g_linkData(linkId, &block, &size) || !block)
            return lc::kNoErr;   // the link keeps no data
        std::size_t offset = 0, bytes = 0;
        // May rewrite the source's own block in place, which is why the source hands out a pointer
        // that can be written through.
        if (lc::ErrCode err = LinkDataPayload(block, size, &offset, &bytes); err != lc::kNoErr)
            return err;
        // There is one copy per interface object, and the old one is freed before the new one is
        // allocated. A pointer from an earlier call is therefore dead from here on, even if the
        // allocation fails; otherwise it lasts until FreeLinkData or the object's destruction.
        m_copy.reset();
        m_copy.reset(new (std::nothrow) std::uint8_t[bytes]);
        if (!m_copy)
            return kErrCmdNoMemory;
        std::memcpy(m_copy.get(), block + offset, bytes);
        *data = m_copy.get();
        *length = static_cast<std::uint32_t>(bytes);
        return lc::kNoErr;
    }

    // Fails when no copy is held, so a second call in a row answers kErrCmdFailed.
    lc::ErrCode FreeLinkData() override
    {
        if (!m_copy)
            return kErrCmdFailed;
        m_copy.reset();
        return lc::kNoErr;
    }

    // FIXME(graphic renderer): no object offers the graphic renderer yet, so no interface id
    // is known here.
    lc::ErrCode GetObjectInterface(const SEGREF* ref, const std::uint8_t*, void** out) override
    {
        if (out)
            *out = nullptr;
        if (CurrentToolState() == kToolNoPub)
            return kErrNotAvailable;
        SEGREF at = ref ? *ref : SEGREF{};
        SEGMENT seg{};
        if (!ref || !Find(ref->key, &at, &seg))
            return kErrNoObjectOfKey;
        return lc::kErrRefused;
    }

    // The output is set to -1 first. A null reference or output answers kErrNoObjectOfKey, the
    // same as a missing object, not kErrBadValue as in most of the other queries.
    lc::ErrCode GetParentFrameKey(const SEGREF* ref, std::int32_t* out) override
    {
        if (out)
            *out = -1;
        if (CurrentToolState() == kToolNoPub)
            return kErrNotAvailable;
        SEGREF at = ref ? *ref : SEGREF{};
        SEGMENT seg{};
        if (!ref || !out || !Find(ref->key, &at, &seg))
            return kErrNoObjectOfKey;
        *out = seg.frameKey;
        return lc::kNoErr;
    }

private:
    // The object of `key` among the objects of the page shown and the frames' contents: *ref
    // then names it and *seg is a copy of its record.
    static bool Find(std::int32_t key, SEGREF* ref, SEGMENT* seg)
    {
        // -1 marks a reference to nothing, so it must not match a record that happens to hold that
        // key.
        if (key == -1)
            return false;
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        SEGITER it{};
        // Takes in the frames' contents, which the walk in FirstObject leaves out, so an object
        // inside a frame can be asked for by key although the walk does not list it.
        constexpr std::uint16_t kWalk = kWalkObjects | kWalkGroups | kWalkFrameContent | kWalkReadOnly;
        for (SEGMENT* at = FirstSegment(&it, &ctx, kWalk, 0, 1); at; at = NextSegment(&it, 1)) {
            if (at->key != key)
                continue;
            SEGPOS pos{};
            GetSegIterPos(&it, &pos);
            *ref = SEGREF{pos, key};
            // The record is copied before the iterator is closed, so callers never hold a pointer
            // into the walk.
            std::memcpy(seg, at, sizeof *seg);
            EndSegIter(&it);
            return true;
        }
        return false;
    }

    // State of the walk: the collected references, the next one to hand out, the page they belong
    // to and whether the walk has ended. A new object starts with the walk ended.
    std::vector<SEGREF> m_found;
    std::size_t m_next = 0;
    std::int16_t m_page = -1;
    bool m_over = true;
    // The payload last handed out by GetLinkData; the plug-in only borrows it.
    std::unique_ptr<std::uint8_t[]> m_copy;
};

}  // namespace

ObjectInfoIface* MakeObjectInfoInterface() { return new (std::nothrow) ObjectInfo; }

void SetLinkDataSource(LinkDataSource source) { g_linkData = source; }

// Finds the payload inside a link data block and converts a block from the other platform on the
// way. Offset and length stay 0 unless the block passes every check.
lc::ErrCode LinkDataPayload(std::uint8_t* block, std::size_t size, std::size_t* offset,
                            std::size_t* length)
{
    *offset = 0;
    *length = 0;
    if (!block || size < kLinkDataHeader)
        return kErrCmdFailed;
    // The comparison takes in the closing zero byte. The tag is rewritten along with the words, so
    // a second call on the same block finds "PC" and does not swap them back.
    if (std::memcmp(block + 2, "MAC", 4) == 0) {
        std::memcpy(block + 2, "PC\0", 4);
        SwapWord(block, 6);
        // The layout can be read only after its own word has been swapped, and it decides which
        // further words hold numbers to swap.
        const std::uint16_t layout = WordAt(block, 6);
        if (layout == kLayoutOffset) {
            SwapWord(block, 12);
            SwapWord(block, 14);
        } else if (layout == kLayoutPlaced) {
            SwapWord(block, 14);
            PutWord(block, 8, 20);
            // The place of the payload follows the length word as the other platform wrote it.
            SwapWord(block, 10);
            // The payload starts 20 bytes plus the word at 10 into the block, rounded up to an
            // even offset: a word of 7 gives 27, stored as 28.
            std::uint32_t at = WordAt(block, 10) + 20u;
            at += at & 1u;
            PutWord(block, 12, static_cast<std::uint16_t>(at));
        } else if (layout == kLayoutShort) {
            SwapWord(block, 8);
        }
    }
    // Read again here because a block already in this platform's order skips the conversion above.
    const std::uint16_t layout = WordAt(block, 6);
    std::size_t from = 0, bytes = 0;
    if (layout == kLayoutOffset || layout == kLayoutPlaced) {
        from = WordAt(block, 12);
        bytes = WordAt(block, 14);
    } else if (layout == kLayoutShort) {
        from = 4;
        bytes = WordAt(block, 8);
    } else {
        return kErrCmdFailed;
    }
    // The offset is checked against the size first, so the subtraction cannot wrap. In a block of
    // 100 bytes with offset 28, a length of 72 passes and 73 is refused; an empty payload is
    // refused too.
    if (bytes == 0 || from > size || bytes > size - from)
        return kErrCmdFailed;
    *offset = from;
    *length = bytes;
    return lc::kNoErr;
}
