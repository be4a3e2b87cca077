// The colour list and the colour name index (ColorList.h).
#include "color/ColorList.h"

#include "color/ColorComponents.h"
#include "color/ColorConvert.h"

#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "text/NameList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps a publication's colour records and their name index in step while colours are added,
// edited, released and removed. Changes to one record go through ReadStored and WriteStored;
// changes that can reach other colours load the list into a ColorTable, alter a copy and hand both
// tables to StoreColorTable. The functions for CMYK, RGB and ink mix colours build a record and
// pass it to AddNamedColor, which looks the name up and then adds, counts or replaces. Name-clash
// answers sit in one shared state that outlasts a call.
constexpr std::size_t kStoredNameLength = sizeof(ColorRecord::name) - 1;

// The two flags are independent and both can be set through the setters; replaceAll then wins,
// because AskClash tests it first.
struct ClashState {
    ColorClashQuestion question = nullptr;
    bool replaceAll = false;
    bool keepAll = false;
};

// One state, made on first use and shared by the setters and AskClash. An "all" answer given for
// one colour therefore governs later additions to other lists too, until a setter turns it off.
ClashState& Clash()
{
    static ClashState state;
    return state;
}

// Reads the i-th 16-bit value out of the record's byte array; copying the bytes avoids a
// misaligned or wrongly typed read. In an ink mix, value 0 is the ink count.
std::uint16_t Component(const ColorRecord& r, int i)
{
    std::uint16_t v = 0;
    std::memcpy(&v, r.components + 2 * i, sizeof v);
    return v;
}

// Nearness does not carry over: 0 and 64 match, 64 and 128 match, but 0 and 128 do not. Two
// definitions that both match a stored colour may still differ from each other.
bool Near(std::uint16_t a, std::uint16_t b)
{
    return std::abs(static_cast<int>(a) - static_cast<int>(b)) <= kColorComponentTolerance;
}

// The element size is checked as well as the index, because one whole element is copied into a
// ColorRecord; a list with larger elements would write past it.
lc::ErrCode ReadStored(HSTORELIST colors, std::int32_t index, ColorRecord* out)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= FSGetListElementCount(colors) ||
        FSGetListElementSize(colors) != sizeof(ColorRecord))
        return lc::Fail(lc::kErrRefused);
    return FSReadBytes(colors, index, 1, out);
}

// Checks no index itself: callers pass one they have already read through ReadStored.
lc::ErrCode WriteStored(HSTORELIST colors, std::int32_t index, const ColorRecord& record)
{
    std::uint8_t* at = FSLockElement(colors, index, 0);
    if (!at)
        return FSIterStatus(colors);
    std::memcpy(at, &record, sizeof record);
    FSSetListChanged(colors);
    // The code is kept while the lock is released, so a failed mark still leaves the element
    // unlocked and is still reported.
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(colors));
    lc::IgnoreCode(FSReleaseElement(colors), "the lock taken above");
    return err;
}

// Clearing the whole field first means "Cyan" written over "Magenta" leaves no "nta" behind. For
// the same reason `name` must not point into the record's own name field.
void SetName(ColorRecord* record, const char* name)
{
    std::memset(record->name, 0, sizeof record->name);
    std::memcpy(record->name, name, strnlen(name, kStoredNameLength));
}

// The record with its name cut to 31 characters and the rest of the field cleared.
ColorRecord WithStoredName(const ColorRecord& record)
{
    ColorRecord r = record;
    // The name takes a detour through a local buffer because SetName clears the field before
    // copying into it. Only 31 bytes are taken, so a field without a terminator is handled too.
    char name[sizeof r.name];
    std::memcpy(name, record.name, kStoredNameLength);
    name[kStoredNameLength] = '\0';
    SetName(&r, name);
    return r;
}

// The index of the colour of that name: through the name index, or, without one, by a walk
// over the live colours.
lc::ErrCode FindColorByName(HSTORELIST colors, const NameList* names, const char* name,
                            bool* found, std::int32_t* index)
{
    *found = false;
    if (names && names->list)
        return FindNameValue(names->list, name, found, index);
    const std::uint32_t count = FSGetListElementCount(colors);
    for (std::uint32_t k = 0; k < count; ++k) {
        ColorRecord r;
        if (lc::ErrCode err = ReadStored(colors, static_cast<std::int32_t>(k), &r);
            err != lc::kNoErr)
            return err;
        // Free and removed records stay in the list and can still carry their old name. Skipping
        // them lets the name of a removed colour be added again as a new one.
        if ((r.flags & (kColorFreeSlot | kColorRemoved)) == 0 && CompareNames(r.name, name) == 0) {
            *found = true;
            *index = static_cast<std::int32_t>(k);
            return lc::kNoErr;
        }
    }
    return lc::kNoErr;
}

// A new colour: into the first free slot from index 2 on, else at the end of the list, and
// its name into the index. Nothing is left changed on failure.
lc::ErrCode AddNewColor(HSTORELIST colors, NameList* names, const ColorRecord& r,
                        std::int32_t* at = nullptr)
{
    // Taken before any insertion, so it is also the index an appended record gets, and it later
    // tells an appended record from a reused slot.
    const std::uint32_t count = FSGetListElementCount(colors);
    std::int32_t slot = -1;
    ColorRecord old{};
    for (std::uint32_t k = kFirstReusedSlot; k < count; ++k) {
        if (lc::ErrCode err = ReadStored(colors, static_cast<std::int32_t>(k), &old);
            err != lc::kNoErr)
            return err;
        // Only the free-slot flag is tested, so a colour that is merely marked removed is passed
        // over and keeps its index. After the break `old` holds the slot's former record, which
        // the undo below needs.
        if (old.flags & kColorFreeSlot) {
            slot = static_cast<std::int32_t>(k);
            break;
        }
    }
    if (slot < 0) {
        if (lc::ErrCode err = FSInsertBytes(colors, -2, 1, 0, &r); err != lc::kNoErr)
            return err;
        FSSetListChanged(colors);
        slot = static_cast<std::int32_t>(count);
    } else if (lc::ErrCode err = WriteStored(colors, slot, r); err != lc::kNoErr) {
        return err;
    }
    if (at)
        *at = slot;
    if (!names)
        return lc::kNoErr;
    // The name goes in last because its entry needs the slot number. If that fails, the record is
    // undone: with 10 records and no free slot, slot 10 equals the count and is deleted again; a
    // reused slot 6 gets its former record back.
    const lc::ErrCode err = AddNameListItem(names, r.name, slot, 0);
    if (err != lc::kNoErr) {
        if (at)
            *at = -1;
        if (static_cast<std::uint32_t>(slot) == count)
            lc::IgnoreCode(FSChangeElements(colors, 1, slot, 1, 0, 0), "the name's code answers");
        else
            lc::IgnoreCode(WriteStored(colors, slot, old), "the name's code answers");
    }
    return err;
}

// Reduces the four possible answers to Replace or Keep, remembering the "all" ones. A remembered
// replaceAll works even with no question installed, and an unexpected answer counts as Keep, which
// leaves the stored definition alone.
ColorClashAnswer AskClash(const char* name)
{
    ClashState& s = Clash();
    if (s.replaceAll)
        return ColorClashAnswer::Replace;
    if (s.keepAll || !s.question)
        return ColorClashAnswer::Keep;
    const ColorClashAnswer answer = s.question(name);
    switch (answer) {
    case ColorClashAnswer::ReplaceAll:
        s.replaceAll = true;
        return ColorClashAnswer::Replace;
    case ColorClashAnswer::KeepAll:
        s.keepAll = true;
        return ColorClashAnswer::Keep;
    case ColorClashAnswer::Replace:
        return ColorClashAnswer::Replace;
    default:
        return ColorClashAnswer::Keep;
    }
}

// One use more of a stored colour that a placed graphic names.
void CountUse(ColorRecord* stored, std::uint16_t flag)
{
    stored->flags |= flag;
    // The count stops at 65535. Wrapping to 0 would make RemoveColor take a colour in use for an
    // unused one.
    if (stored->useCount < 0xFFFF)
        ++stored->useCount;
}

// A zeroed record of a placed graphic's named colour, one use counted.
ColorRecord GraphicColor(const char* name, std::uint16_t kind, std::uint16_t origin,
                         std::uint16_t model)
{
    ColorRecord r{};
    SetName(&r, name);
    r.useCount = 1;
    // The kind is written twice, in bits 8-9 and again in bits 10-11. A process colour (1) gets
    // 0x0008 + 0x0100 + 0x0400 = 0x0508; a spot colour (0) gets 0x0008 plus its plate bit, 0x1008.
    r.flags = static_cast<std::uint16_t>(WithColorKind(kColorFromGraphic, kind) |
                                         ((kind << kColorKindCopyShift) & kColorKindCopyMask));
    r.flags2 = static_cast<std::uint16_t>((origin << kColorOriginShift) & kColorOriginMask);
    r.model = model;
    return r;
}

}  // namespace

lc::ErrCode LockColorRecord(std::int32_t index, ColorRecord** out)
{
    const HSTORELIST colors = CurrentPub().colors;
    if (!out || colors == 0 || index < 0 ||
        static_cast<std::uint32_t>(index) >= FSGetListElementCount(colors) ||
        FSGetListElementSize(colors) != sizeof(ColorRecord))
        return lc::Fail(lc::kErrRefused);
    // The pointer leads into the list's own element, not to a copy. The refusals above return
    // before anything is read, so they leave the caller nothing to release.
    std::uint8_t* at = nullptr;
    if (lc::ErrCode err = FSReadElement(colors, index, &at, nullptr); err != lc::kNoErr)
        return err;
    *out = reinterpret_cast<ColorRecord*>(at);
    return lc::kNoErr;
}

char* GetColorName(std::int32_t index, char* buffer)
{
    if (!buffer)
        return nullptr;
    buffer[0] = '\0';
    ColorRecord r;
    if (ReadStored(CurrentPub().colors, index, &r) != lc::kNoErr)
        return nullptr;
    // The name is copied out of a local record, so the buffer stays valid when the list changes
    // later.
    std::memcpy(buffer, r.name, kStoredNameLength);
    buffer[kStoredNameLength] = '\0';
    return buffer;
}

// Names, use counts and the remaining flags do not take part, so a stored colour with many uses
// can equal a freshly built definition.
std::int16_t ColorsEqual(const ColorRecord& a, const ColorRecord& b)
{
    constexpr std::uint16_t kKindBits = kColorKindMask | kColorIsTint;
    if (a.model != b.model || (a.flags & kKindBits) != (b.flags & kKindBits))
        return 0;
    switch (a.model) {
    case kColorModelCmyk:
        for (int i = 0; i < 4; ++i)
            if (!Near(Component(a, i), Component(b, i)))
                return 0;
        return 1;
    case kColorModelRgb:
        return std::memcmp(a.components, b.components, 4) == 0 ? 1 : 0;
    case kColorModelLab:
        return std::memcmp(a.components, b.components, 3) == 0 ? 1 : 0;
    case kColorModelInkMix: {
        // The count is checked before the loop because it bounds the reads from the component
        // bytes.
        const std::uint16_t count = Component(a, 0);
        if (count != Component(b, 0) || count > kMaxColorInks)
            return 0;
        for (std::uint16_t i = 0; i < count; ++i) {
            // Entries follow the two-byte count, six bytes each, so entry 1 starts at byte 8: four
            // bytes of ink id, which must be identical, then two of amount. They are compared
            // position by position, so the same inks in another order are not equal.
            const std::uint8_t* ea = a.components + 2 + 6 * i;
            const std::uint8_t* eb = b.components + 2 + 6 * i;
            std::uint16_t amountA = 0;
            std::uint16_t amountB = 0;
            std::memcpy(&amountA, ea + 4, 2);
            std::memcpy(&amountB, eb + 4, 2);
            if (std::memcmp(ea, eb, 4) != 0 || !Near(amountA, amountB))
                return 0;
        }
        return 1;
    }
    // A model without a comparison counts as different, so AddNamedColor treats even an identical
    // definition of that kind as a clash.
    default:
        return 0;
    }
}

void Rgb8To16Bit(std::uint16_t* out, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    if (!out)
        return;
    // The result is exactly v x 257, since the added 128 is lost in the division: 128 gives
    // 8388608 / 255 = 32896, and 255 gives 65535. The largest intermediate value fits easily in 32
    // bits.
    const auto widen = [](std::uint8_t v) {
        return static_cast<std::uint16_t>((v * 65535u + 128) / 255);
    };
    out[0] = widen(red);
    out[1] = widen(green);
    out[2] = widen(blue);
    out[3] = 0;
}

void ClearFaintComponents(std::uint16_t* components)
{
    if (!components)
        return;
    // The limit itself survives: 654 becomes 0, 655 stays.
    for (int i = 0; i < 4; ++i)
        if (components[i] < 655)
            components[i] = 0;
}

// Leaves the remembered answers as they are, so an earlier "keep all" still silences a newly
// installed question.
void SetColorClashQuestion(ColorClashQuestion question)
{
    Clash().question = question;
}

void SetReplaceAllAnswer(bool on)
{
    Clash().replaceAll = on;
}

void SetKeepAllAnswer(bool on)
{
    Clash().keepAll = on;
}

lc::ErrCode AddNamedColor(HSTORELIST colors, HSTORELIST inks, NameList* names,
                          const ColorRecord& record, bool countUse, bool mayAsk)
{
    (void)inks;   // the ink entries of a definition name ink records already in the list
    if (FSGetListElementSize(colors) != sizeof(ColorRecord))
        return lc::Fail(lc::kErrRefused);
    // The name is cut before the lookup. A 40-character name would otherwise be compared in a form
    // the list never holds, miss its own 31-character record and be added a second time.
    ColorRecord r = WithStoredName(record);
    const char* name = r.name;
    bool found = false;
    std::int32_t k = -1;
    if (lc::ErrCode err = FindColorByName(colors, names, name, &found, &k); err != lc::kNoErr)
        return err;
    if (!found) {
        if (!countUse)
            r.flags2 |= kColorUncounted;
        return AddNewColor(colors, names, r);
    }
    ColorRecord stored;
    if (lc::ErrCode err = ReadStored(colors, k, &stored); err != lc::kNoErr)
        return err;
    // These fixed entries leave before any comparison, so a graphic's differing definition neither
    // replaces them nor raises the question. No use is counted, and a record already marked is not
    // written again.
    if (k >= kRegistrationColor && k <= kBlackColor) {
        if (stored.flags & kColorReferenced)
            return lc::kNoErr;
        stored.flags |= kColorReferenced;
        return WriteStored(colors, k, stored);
    }
    if (ColorsEqual(stored, r)) {
        if (!countUse)
            return lc::kNoErr;
        CountUse(&stored, kColorFromGraphic);
        return WriteStored(colors, k, stored);
    }
    // With no use to count and no leave to ask, the stored definition stays, even if a "replace
    // all" answer is remembered.
    if (!countUse && !mayAsk)
        return lc::kNoErr;
    if (AskClash(name) == ColorClashAnswer::Keep) {
        if (!countUse)
            return lc::kNoErr;
        // A kept colour still gains the use, because the graphic now relies on the stored
        // definition under that name.
        CountUse(&stored, kColorReferenced);
        return WriteStored(colors, k, stored);
    }
    // Replaced: the whole list is worked on a copy, so that a damaged chain changes nothing.
    ColorTable before;
    if (lc::ErrCode err = LoadColorTable(colors, &before); err != lc::kNoErr)
        return err;
    ColorTable table = before;
    if (countUse) {
        // The stored count replaces the 1 a graphic's record arrives with, and this use is then
        // added: a stored count of 2 becomes 3. Without this, earlier uses would be lost and the
        // colour could be removed too soon.
        r.useCount = stored.useCount;
        if (stored.useCount != 0)
            r.flags |= kColorReferenced;
        CountUse(&r, 0);
    } else {
        r.flags2 |= kColorUncounted;
    }
    table[k] = r;
    // Runs on the copy, after the new record is in place, because the replacement may itself alter
    // a chain of tints. A failure returns before the store is written.
    if (lc::ErrCode err = FlattenTintChainsIn(&table); err != lc::kNoErr)
        return err;
    return StoreColorTable(colors, before, table);
}

lc::ErrCode AddCmykNamedColor(HSTORELIST colors, HSTORELIST inks, NameList* names,
                              const char* name, std::uint16_t kind, const std::uint16_t* cmyk)
{
    if (!name || !cmyk)
        return lc::Fail(lc::kErrRefused);
    if (name[0] == '\0')
        return lc::kNoErr;
    ColorRecord r = GraphicColor(name, kind, kColorOriginCmyk, kColorModelCmyk);
    std::memcpy(r.components, cmyk, 4 * sizeof *cmyk);
    std::memcpy(r.definitionCmyk, cmyk, sizeof r.definitionCmyk);
    // The model and components must be filled in by now, since the derived values are worked out
    // from them.
    if (lc::ErrCode err = ConvertNewColor(&r, inks); err != lc::kNoErr)
        return err;
    return AddNamedColor(colors, inks, names, r, true);
}

lc::ErrCode AddRgbNamedColor(HSTORELIST colors, HSTORELIST inks, NameList* names,
                             const char* name, std::uint16_t kind, const std::uint16_t* rgb)
{
    if (!name || !rgb)
        return lc::Fail(lc::kErrRefused);
    if (name[0] == '\0')
        return lc::kNoErr;
    ColorRecord r = GraphicColor(name, kind, kColorOriginRgb, kColorModelRgb);
    RgbTo8Bit(r.components, rgb[0], rgb[1], rgb[2]);
    if (lc::ErrCode err = ConvertNewColor(&r, inks); err != lc::kNoErr)
        return err;
    return AddNamedColor(colors, inks, names, r, true);
}

lc::ErrCode AddInkMixNamedColor(HSTORELIST colors, HSTORELIST inks, NameList* names,
                                const char* name, std::uint16_t kind, std::uint16_t count,
                                const std::uint8_t* entries, const std::uint16_t* rgb)
{
    if (!name || !entries || !rgb || count < 2 || count > kMaxColorInks)
        return lc::Fail(lc::kErrRefused);
    if (name[0] == '\0')
        return lc::kNoErr;
    ColorRecord r = GraphicColor(name, kind, kColorOriginInkMix, kColorModelInkMix);
    std::memcpy(r.components, &count, sizeof count);
    // The layout ColorsEqual reads: the count in the first two bytes, then the entries. Eight
    // entries, the most allowed, end at byte 50.
    std::memcpy(r.components + 2, entries, 6u * count);
    r.inkCount = count;
    std::memcpy(r.inkEntries, entries, 6u * count);
    for (int i = 0; i < 3; ++i) {
        // The fraction is dropped, not rounded: 65535 gives 255, 32768 gives 127. An ink mix takes
        // its screen and output colours from the caller's RGB and does not pass through
        // ConvertNewColor.
        const auto byte = static_cast<std::uint8_t>(rgb[i] / 65535.0 * 255.0);
        r.screenRgb[i] = byte;
        r.outputRgb[i] = byte;
    }
    return AddNamedColor(colors, inks, names, r, true);
}

lc::ErrCode ReleaseNamedColorUse(HSTORELIST colors, NameList* names, const char* name)
{
    if (!name)
        return lc::Fail(lc::kErrRefused);
    // Stays 0 unless this call opens a list itself, so the close at the end never touches a list
    // the caller or the publication holds open.
    HSTORELIST opened = 0;
    if (colors == 0) {
        colors = CurrentPub().colors;
        if (colors == 0) {
            const DocumentState& state = CurrentPub();
            if (lc::ErrCode err = OpenStoreList(state.store, state.settings.colorListId, 1,
                                                &opened);
                err != lc::kNoErr)
                return err;
            colors = opened;
        }
    }
    bool found = false;
    std::int32_t k = -1;
    lc::ErrCode err = FindColorByName(colors, names, name, &found, &k);
    ColorRecord stored;
    if (err == lc::kNoErr && found)
        err = ReadStored(colors, k, &stored);
    if (err == lc::kNoErr && found) {
        // A count already at 0 stays there instead of wrapping to 65535, which would block
        // removal.
        if (stored.useCount != 0)
            --stored.useCount;
        if (stored.useCount == 0)
            stored.flags &= static_cast<std::uint16_t>(~(kColorFromGraphic | kColorReferenced));
        err = WriteStored(colors, k, stored);
    }
    // Reached on failure as well, so a list opened here is closed either way; the earlier error
    // takes precedence over the one from closing.
    const lc::ErrCode closed = CloseStoreList(&opened);
    return err != lc::kNoErr ? err : closed;
}

lc::ErrCode HasTintsBasedOn(HSTORELIST colors, std::int32_t index, bool* any)
{
    if (!any)
        return lc::Fail(lc::kErrRefused);
    *any = false;
    ColorTable table;
    if (lc::ErrCode err = LoadColorTable(colors, &table); err != lc::kNoErr)
        return err;
    // Looks one level deep: with B a tint of A and C a tint of B, asking about A finds B, not C.
    for (const ColorRecord& r : table)
        if ((r.flags & kColorIsTint) && (r.flags & (kColorFreeSlot | kColorRemoved)) == 0 &&
            r.tintBase == index)
            *any = true;
    return lc::kNoErr;
}

lc::ErrCode StoreEditedColor(HSTORELIST colors, NameList* names, std::int32_t index,
                             const ColorRecord& record, std::int32_t* at)
{
    if (at)
        *at = -1;
    if (FSGetListElementSize(colors) != sizeof(ColorRecord))
        return lc::Fail(lc::kErrRefused);
    ColorRecord r = WithStoredName(record);
    if (index < 0)
        return AddNewColor(colors, names, r, at);
    ColorTable before;
    if (lc::ErrCode err = LoadColorTable(colors, &before); err != lc::kNoErr)
        return err;
    if (static_cast<std::size_t>(index) >= before.size() ||
        (before[index].flags & (kColorFreeSlot | kColorRemoved)))
        return lc::Fail(lc::kErrRefused);
    // The edit is tried on a copy, so a damaged tint chain is reported before the name index or
    // the store is touched.
    ColorTable table = before;
    // What the record counts of its uses is the list's, not the edit's.
    r.useCount = before[index].useCount;
    table[index] = r;
    if (lc::ErrCode err = RecomputeTintsIn(&table); err != lc::kNoErr)
        return err;
    // Compares the whole field, not just the text, which is why the new name's unused bytes were
    // cleared beforehand.
    const bool renamed = std::memcmp(before[index].name, r.name, sizeof r.name) != 0;
    if (renamed && names && names->list) {
        // A colour with no entry in the index is no obstacle; its new name is simply added.
        if (lc::ErrCode err = DeleteNameListItem(names, index);
            err != lc::kNoErr && err != kErrNameValueMissing)
            return err;
        if (lc::ErrCode err = AddNameListItem(names, r.name, index, 0); err != lc::kNoErr) {
            // The old entry is already gone at this point, so it is put back to keep the colour
            // listed under its former name.
            lc::IgnoreCode(AddNameListItem(names, before[index].name, index, 0),
                           "the new name's code answers");
            return err;
        }
        FSSetListChanged(names->list);
    }
    if (lc::ErrCode err = StoreColorTable(colors, before, table); err != lc::kNoErr)
        return err;
    if (at)
        *at = index;
    return lc::kNoErr;
}

lc::ErrCode RemoveColor(HSTORELIST colors, NameList* names, std::int32_t index)
{
    // Fixed entries leave first, before the list is loaded, so asking to remove one succeeds
    // without effect even when the list could not be read.
    if (index >= 0 && index < kFirstAddedColor)
        return lc::kNoErr;
    ColorTable before;
    if (lc::ErrCode err = LoadColorTable(colors, &before); err != lc::kNoErr)
        return err;
    if (index < 0 || static_cast<std::size_t>(index) >= before.size())
        return lc::Fail(lc::kErrRefused);
    if (before[index].flags & (kColorFreeSlot | kColorRemoved))
        return lc::kNoErr;
    if (before[index].useCount != 0)
        return lc::Fail(kErrColorInUse);
    ColorTable table = before;
    // The record keeps its place and name and is only marked, so the indexes of the other colours
    // do not shift.
    table[index].flags |= kColorRemoved;
    table[index].replacedBy = static_cast<std::uint16_t>(kBlackColor);
    // Tints must move to their new base before the recomputation, which then derives their values
    // from colour 3. Only direct tints need the change; a tint of such a tint keeps its own base.
    for (ColorRecord& r : table)
        if ((r.flags & kColorIsTint) && r.tintBase == index)
            r.tintBase = static_cast<std::uint16_t>(kBlackColor);
    if (lc::ErrCode err = RecomputeTintsIn(&table); err != lc::kNoErr)
        return err;
    // The records first, then the name: a name that cannot leave the index puts the records
    // back, so a failure leaves the colour listed and whole.
    if (lc::ErrCode err = StoreColorTable(colors, before, table); err != lc::kNoErr)
        return err;
    if (names && names->list) {
        if (lc::ErrCode err = DeleteNameListItem(names, index);
            err != lc::kNoErr && err != kErrNameValueMissing) {
            // The tables are swapped: `table` is what the list holds now and `before` is what it
            // should hold again.
            lc::IgnoreCode(StoreColorTable(colors, table, before), "the first failure is answered");
            return err;
        }
        FSSetListChanged(names->list);
    }
    return lc::kNoErr;
}

lc::ErrCode DuplicateColorArray(HSTORE store, std::int16_t colorListId, std::int16_t* indexId)
{
    if (!indexId)
        return lc::Fail(lc::kErrRefused);
    *indexId = -1;
    HSTORELIST colors = 0;
    if (lc::ErrCode err = OpenStoreList(store, colorListId, 0, &colors); err != lc::kNoErr)
        return err;
    ColorTable table;
    lc::ErrCode err = LoadColorTable(colors, &table);
    // The table is a copy in memory, so the source list can be closed before the new one is made.
    lc::IgnoreCode(CloseStoreList(&colors), "read only");
    std::int16_t id = -1;
    if (err == lc::kNoErr)
        err = NewStoreList(store, kNameEntryType, &id);
    HSTORELIST index = 0;
    if (err == lc::kNoErr)
        err = OpenStoreList(store, id, 1, &index);
    // The entry's value is the colour's position in the list, which is what FindNameValue later
    // gives back as the colour index.
    const auto insert = [&](std::size_t k, std::uint16_t flags) {
        char name[sizeof(ColorRecord::name)];
        std::memcpy(name, table[k].name, kStoredNameLength);
        name[kStoredNameLength] = '\0';
        return InsertNameEntry(index, name, static_cast<std::int32_t>(k), flags, nullptr);
    };
    // Each fixed entry goes in front of those before it: the index begins 0, 2, 3, 1.
    for (std::size_t k : {1u, 3u, 2u, 0u})
        if (err == lc::kNoErr && k < table.size())
            err = insert(k, kNameEntryFixed);
    // Stops at the first failure, and passes over free and removed records so that their old names
    // cannot be found through the index.
    for (std::size_t k = kFirstAddedColor; k < table.size() && err == lc::kNoErr; ++k)
        if ((table[k].flags & (kColorFreeSlot | kColorRemoved)) == 0)
            err = insert(k, 0);
    const lc::ErrCode closed = CloseStoreList(&index);
    if (err == lc::kNoErr)
        err = closed;
    // A half-filled index is deleted, not handed out; the caller's id still holds the -1 set at
    // the start.
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoreList(store, &id), "the first failure is answered");
        return err;
    }
    *indexId = id;
    return lc::kNoErr;
}
