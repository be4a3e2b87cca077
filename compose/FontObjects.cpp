// Font descriptors, font objects and their tables (FontObjects.h).
//
// A font object is made once per descriptor (the font-object cache keeps it) and holds what
// composition reads while it measures: the 256 widths in a locked block, ascent and descent,
// the width every double-byte character takes (entry 20 of the widths), and the kerning pairs,
// read from the reference device on first demand. Display fonts are made on the view device
// to match the target font's height and average width, so that what is drawn lines up with
// what was composed.
#include "compose/FontObjects.h"

#include "compose/CodePages.h"
#include "compose/FontCache.h"

#include "foundation/DoubleByte.h"
#include "platform/image/ImageLib.h"
#include "platform/memory/Memory.h"
#include "platform/resources/Resources.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/CharCase.h"
#include "platform/win/FontMetrics.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "store/services/ShellServices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The bytes of a face name a descriptor keeps, not counting the NUL; a longer name is cut here.
constexpr std::size_t kMaxFaceName = 63;
// A table holds at most this many pairs: its count is 16-bit.
constexpr std::int64_t kMaxKernPairs = 32767;

// The 52-byte extended text metrics record of escape 256: the pair count at byte 48.
constexpr int kExtendedMetricsSize = 52;
constexpr int kExtendedMetricsPairCountAt = 48;

// The address stands for the device in the checksum, so checksums can be compared only within one
// run of the program.
std::uintptr_t Identity(const OutputDevice* device)
{
    return reinterpret_cast<std::uintptr_t>(device);
}

// The average character width of `lf` on `dc`: the font is made, selected with the DC saved
// around it, and deleted again. 0 when it cannot be made.
std::int32_t AverageWidthOn(HDC dc, const LOGFONTA& lf)
{
    const HFONT font = CreateFontIndirectA(&lf);
    if (font == 0)
        return 0;
    // RestoreDC brings the earlier font back, so the new one is no longer selected when
    // DeleteObject gets it.
    const int saved = SaveDC(dc);
    std::int32_t width = 0;
    if (SelectFontInto(dc, font) != 0) {
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm))
            width = tm.tmAveCharWidth;
    }
    if (saved != 0)
        RestoreDC(dc, saved);
    DeleteObject(font);
    return width;
}

// A LOGFONTA holds 31 characters and the NUL, while a descriptor may hold 63, so a long name is
// cut a second time here.
void CopyFace(LOGFONTA* lf, const char* face)
{
    const std::size_t length = strnlen(face, LF_FACESIZE - 1);
    std::memcpy(lf->lfFaceName, face, length);
    lf->lfFaceName[length] = '\0';
}

// Vertical faces of the Japanese and Korean sets are never made underlined (the underline
// would run through the turned glyphs).
void FinishLogFont(LOGFONTA* lf)
{
    if (lf->lfFaceName[0] == '@' &&
        (lf->lfCharSet == SHIFTJIS_CHARSET || lf->lfCharSet == HANGUL_CHARSET))
        lf->lfUnderline = 0;
}

// Sizes the font from the descriptor alone, in pixels of its own device. At 96 DPI perPoint is 96
// / 72, so a size of 12 points gives an em of 16 and lfHeight -16; the negative sign asks GDI for
// that em height instead of a cell height. The caller passes a zeroed record, which the width step
// relies on.
void MakeSameDeviceLogFont(const FontDescriptor& d, LOGFONTA* lf, std::int32_t* em)
{
    const OutputDevice* device = d.Device();
    CopyFace(lf, d.FaceName());
    lf->lfCharSet = d.CharSet();
    lf->lfPitchAndFamily = d.PitchAndFamily();
    const Fixed perPoint = SlowFixDiv(std::int32_t{device->DpiY()} * kFixedOne, 72 * kFixedOne);
    *em = FixRound(SlowFixMult(perPoint, d.Size()));
    // A height of 0 would make GDI choose its default size, so an em that rounds to nothing
    // becomes 1.
    lf->lfHeight = *em == 0 ? 1 : -*em;
    lf->lfWeight = (d.Style() & kFontStyleBold) ? FW_BOLD : FW_NORMAL;
    lf->lfItalic = (d.Style() & kFontStyleItalic) ? 1 : 0;
    lf->lfUnderline = (d.Style() & kFontStyleUnderline) ? 1 : 0;
    lf->lfStrikeOut = (d.Style() & kFontStyleStrikeout) ? 1 : 0;
    lf->lfQuality = 0;
    // Width and size differ when the characters are to be stretched or narrowed. lfWidth is still
    // 0 here, so the average measured is the natural one, and it is scaled by width over size: an
    // average of 8 with size 12 and width 18 gives 12. A size of 0 is left out because it is the
    // divisor.
    if (d.Width() != d.Size() && d.Size() != 0) {
        const std::int32_t average = AverageWidthOn(device->Dc(), *lf);
        lf->lfWidth = FixRound(
            SlowFixMult(average * kFixedOne, SlowFixDiv(d.Width(), d.Size())));
    }
}

// The reference font of a display descriptor: the cache's when it holds one, else made here
// (*made then owns it).
HFONT ReferenceFont(const FontDescriptor& onReference, FontObject** cached, HFONT* made)
{
    *cached = nullptr;
    *made = 0;
    if (HasFontObject(onReference)) {
        *cached = FindFontObject(onReference);
        // The cached object keeps ownership of its font: the caller gives the use back with
        // ReleaseUse and must not delete the handle.
        if (*cached)
            return (*cached)->Font();
    }
    *made = MakeFont(onReference, nullptr);
    return *made;
}

// Builds the display font from what the reference device really selected, not from what the
// descriptor asked for. The reference font's metrics are read back and its em, the height less the
// internal leading, is rescaled by the two resolutions: an em of 50 at 300 DPI becomes 16 at 96
// DPI. If the clone cannot be made, the record and the em stay as the caller set them.
void MakeMatchedLogFont(const FontDescriptor& d, LOGFONTA* lf, std::int32_t* em)
{
    OutputDevice* device = d.Device();
    OutputDevice* reference = d.ReferenceDevice();
    FontDescriptor* onReference = d.CloneOnDevice(reference);
    if (!onReference)
        return;
    FontObject* cached = nullptr;
    HFONT made = 0;
    const HFONT refFont = ReferenceFont(*onReference, &cached, &made);
    const HDC refDc = reference->Dc();
    const HFONT previous = refFont != 0 ? SelectFontInto(refDc, refFont) : 0;
    TEXTMETRICA tm{};
    char face[LF_FACESIZE] = {};
    if (previous != 0 && GetTextMetricsA(refDc, &tm)) {
        // GDI may have put another face in place of the one asked for; the name read back is the
        // face in use, so the display follows the same substitution.
        GetTextFaceA(refDc, LF_FACESIZE, face);
        CopyFace(lf, face);
        *em = MulDivRound(tm.tmHeight - tm.tmInternalLeading, device->DpiY(), reference->DpiY());
        lf->lfHeight = *em == 0 ? 1 : -*em;
        lf->lfWeight = tm.tmWeight;
        lf->lfItalic = tm.tmItalic;
        lf->lfUnderline = tm.tmUnderlined;
        lf->lfStrikeOut = tm.tmStruckOut;
        lf->lfCharSet = tm.tmCharSet;
        lf->lfWidth = 0;
        lf->lfQuality = 2;
        // The pitch bit has opposite senses in the two records: TMPF_FIXED_PITCH set in the
        // metrics means a variable pitch. So a set bit gives 2 (VARIABLE_PITCH) and a clear one
        // gives 1 (FIXED_PITCH), while the family in the high four bits is carried over: 0x27
        // becomes 0x22.
        lf->lfPitchAndFamily = static_cast<BYTE>(
            (tm.tmPitchAndFamily & 0xF0) + ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? 2 : 1));
        if (d.Width() != d.Size()) {
            // The reference font at its natural width, for the average width the set width
            // is measured against.
            LOGFONTA natural{};
            TEXTMETRICA m2{};
            if (GetObjectA(refFont, sizeof natural, &natural) > 0) {
                natural.lfWidth = 0;
                if (const HFONT plain = CreateFontIndirectA(&natural)) {
                    const HFONT before = SelectFontInto(refDc, plain);
                    GetTextMetricsA(refDc, &m2);
                    SelectFontInto(refDc, before);
                    DeleteObject(plain);
                }
            }
            // Measured while lfWidth is still 0, so this is the display font's natural average. It
            // is stretched as much as the reference font was: with reference averages of 60 as set
            // and 50 natural, a display average of 10 becomes 12. A result of 0 is raised to 1,
            // since 0 would ask GDI for the natural width again.
            const std::int32_t t = AverageWidthOn(device->Dc(), *lf);
            const std::int32_t width = MulDivRound(tm.tmAveCharWidth, t, m2.tmAveCharWidth);
            lf->lfWidth = width == 0 ? 1 : width;
        }
    } else {
        // Nothing could be read of the reference: the font is sized for the device itself.
        MakeSameDeviceLogFont(d, lf, em);
    }
    // The reference DC gets its earlier font back before the cached object is released or the made
    // font deleted, because a font must not be deleted while a DC has it selected.
    if (previous != 0)
        SelectFontInto(refDc, previous);
    if (cached)
        cached->ReleaseUse();
    if (made != 0)
        DeleteObject(made);
    delete onReference;
}

// Entry 20 and the special codes of the text's low characters.
void WriteSpecialCodes(std::int32_t* w, std::int32_t em)
{
    // These entries are copies of other entries, so the measured widths must already be in the
    // table when this runs.
    w[4] = w[149];
    w[5] = w[150];
    w[6] = w[151];
    w[10] = w[147];
    w[11] = w[148];
    w[14] = w[13];
    w[15] = w[47];
    for (int c : {16, 21, 22, 23, 31})
        w[c] = w[45];
    // Fractions of the em, rounded to the nearest pixel by adding half the divisor first: an em of
    // 15 gives 15 for entries 20 and 25, 8 for entry 26 and 4 for entry 27.
    w[20] = em;
    w[25] = em;
    w[26] = (em + 1) / 2;
    w[27] = (em + 2) / 4;
}

// A kern table held ready for lookups. The entries pointer leads into the table's block and is
// good only while the slot's lock on it lasts, so the three members are set and cleared together.
struct KernSlot {
    KernTable* table = nullptr;
    const KernEntry* entries = nullptr;
    std::int32_t count = 0;
};
KernSlot& Slot(int which)
{
    static KernSlot slots[2];
    return slots[which];
}

// Gives back the lock on the old table, then empties the slot before trying the new one. A null or
// empty table, or one that cannot be locked, therefore leaves an empty slot, in which lookups find
// nothing.
void SetKernSlot(int which, KernTable* table)
{
    KernSlot& slot = Slot(which);
    if (slot.table)
        slot.table->Unlock();
    slot = KernSlot{};
    if (!table || table->Count() < 1)
        return;
    if (const KernEntry* entries = table->Lock()) {
        slot.table = table;
        slot.entries = entries;
        slot.count = table->Count();
    }
}

// A table about to go: no slot keeps pointing into it.
void ForgetKernSlotsOf(const KernTable* table)
{
    // One table can sit in both slots, each with a lock of its own, so the search does not stop at
    // the first hit.
    for (int which = 0; which < 2; ++which) {
        KernSlot& slot = Slot(which);
        if (slot.table == table) {
            slot.table->Unlock();
            slot = KernSlot{};
        }
    }
}

std::uint16_t& LanguageCodeSlot()
{
    static std::uint16_t code = 0xFFFF;   // not read yet
    return code;
}

// Runs the system's case conversion over the identity table as one string of 256 bytes, so that
// entry c ends up holding c in the wanted case: entry 97 ('a') becomes 65 ('A') in the upper-case
// table. Null when memory fails; otherwise the caller frees it with FreeCaseTable.
std::uint8_t* NewCaseTable(bool upper)
{
    std::uint8_t* table = lc::NewIdentityTable();
    if (!table)
        return nullptr;
    if (upper)
        CharUpperBuffA(reinterpret_cast<char*>(table), 256);
    else
        CharLowerBuffA(reinterpret_cast<char*>(table), 256);
    return table;
}

// Caps fonts show lower-case codes as capitals, so the font's own pairs for lower-case shapes do
// not apply. Both caps builders drop them and derive pairs for those codes from the capitals.
bool LeftOutOfCapsKerning(std::uint8_t c)
{
    return (CharClassWord(c) & kCharClassLower) != 0;
}

// A kern table holding entries (null when there are none or memory fails).
KernTable* KernTableOf(KernTable* table, const std::vector<KernEntry>& entries)
{
    // The table is taken over: it is either returned filled or deleted here, so callers can pass a
    // new one directly without testing it.
    if (!lc::toolbox::IsObjectConstructed(table) || entries.empty() ||
        !table->Assign(entries.data(), static_cast<std::int32_t>(entries.size()))) {
        delete table;
        return nullptr;
    }
    return table;
}

}  // namespace

// ---- descriptors -----------------------------------------------------------------------

FontDescriptor::FontDescriptor(const char* faceName, Fixed size, Fixed width,
                               std::uint16_t style, std::uint8_t charSet,
                               std::uint8_t pitchAndFamily, OutputDevice* device,
                               OutputDevice* referenceDevice)
    : m_referenceDevice(referenceDevice ? referenceDevice : device),
      m_charSet(charSet),
      m_pitchAndFamily(pitchAndFamily),
      m_device(device),
      m_width(width),
      m_size(size),
      m_style(style)
{
    if (!m_device) {
        // No reference has been counted yet, and the destructor releases whatever the two members
        // hold, so the reference device must be cleared before leaving.
        m_referenceDevice = nullptr;
        FailConstruction(lc::kErrRefused);
        return;
    }
    // One reference is counted for each member, even when both are the same device, because the
    // destructor releases each of them.
    m_device->AddReference();
    m_referenceDevice->AddReference();
    char name[kMaxFaceName + 1] = {};
    if (faceName)
        std::memcpy(name, faceName, strnlen(faceName, kMaxFaceName));
    if (!m_faceName.IsConstructed() || m_faceName.Assign(name) != lc::kNoErr)
        FailConstruction(lc::kErrNoMemory);
    ComputeChecksum();
}

FontDescriptor::FontDescriptor(const FontDescriptor& other)
    : Object(),
      m_referenceDevice(other.m_referenceDevice),
      m_charSet(other.m_charSet),
      m_pitchAndFamily(other.m_pitchAndFamily),
      m_device(other.m_device),
      m_width(other.m_width),
      m_size(other.m_size),
      m_style(other.m_style),
      m_checksum(other.m_checksum)
{
    if (m_device)
        m_device->AddReference();
    if (m_referenceDevice)
        m_referenceDevice->AddReference();
    // A copy of a failed descriptor counts as failed too, so testing the clone is enough to catch
    // either case.
    if (!other.IsConstructed())
        FailConstruction(other.ConstructionError());
    if (!m_faceName.IsConstructed() || m_faceName.Assign(other.FaceName()) != lc::kNoErr)
        FailConstruction(lc::kErrNoMemory);
}

FontDescriptor::~FontDescriptor()
{
    ReleaseShared(m_device);
    ReleaseShared(m_referenceDevice);
}

// The face name is not part of the sum, and different descriptors can share one: size 12 with
// width 14 adds up like size 14 with width 12. It can therefore only rule out equality, and
// Compare goes on to the fields. Code that changes a summed field must call this again, or equal
// descriptors stop matching.
void FontDescriptor::ComputeChecksum()
{
    const std::uintptr_t sum = std::uintptr_t{m_style} + static_cast<std::uint32_t>(m_width) +
                               static_cast<std::uint32_t>(m_size) + m_charSet +
                               m_pitchAndFamily + Identity(m_device) +
                               Identity(m_referenceDevice);
    m_checksum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
}

void FontDescriptor::MoveToDevice(OutputDevice* device)
{
    if (!device || device == m_device)
        return;
    // The new device is referenced before the old one is released. The reference device stays as
    // it was, which is how a descriptor comes to have two different devices and MakeFont to take
    // the matching path.
    device->AddReference();
    ReleaseShared(m_device);
    m_device = device;
    ComputeChecksum();
}

// Answers only equal (0) or different (1), with no order between descriptors. The checksum comes
// first because it settles most mismatches without touching the name. Names are compared byte for
// byte, so the same face written in another case counts as a different font.
int FontDescriptor::Compare(const FontDescriptor* other) const
{
    if (!other)
        return 1;
    const bool equal = m_checksum == other->m_checksum && m_device == other->m_device &&
                       m_width == other->m_width && m_size == other->m_size &&
                       m_style == other->m_style &&
                       std::strcmp(FaceName(), other->FaceName()) == 0 &&
                       m_pitchAndFamily == other->m_pitchAndFamily &&
                       m_charSet == other->m_charSet &&
                       m_referenceDevice == other->m_referenceDevice;
    return equal ? 0 : 1;
}

// The caller owns the copy and must test it with IsObjectConstructed before use. Each derived
// descriptor has its own version, so that a copy keeps its caps behaviour and its own
// CreateFontObject.
FontDescriptor* FontDescriptor::Clone() const
{
    return new FontDescriptor(*this);
}

FontDescriptor* FontDescriptor::CloneOnDevice(OutputDevice* device) const
{
    FontDescriptor* clone = Clone();
    if (!lc::toolbox::IsObjectConstructed(clone)) {
        delete clone;
        return nullptr;
    }
    // The move goes through the clone's own class, so a small-caps clone takes its reduced
    // descriptor to the device as well.
    clone->MoveToDevice(device);
    return clone;
}

// Built as a base FontDescriptor whatever the class of this one, so its CreateFontObject makes an
// ordinary measured font instead of another caps font. The caps builders use it to reach the font
// they derive theirs from.
FontDescriptor* FontDescriptor::PlainCopy(std::uint16_t style) const
{
    auto* copy = new FontDescriptor(FaceName(), m_size, m_width, style, m_charSet,
                                    m_pitchAndFamily, m_device, m_referenceDevice);
    if (!lc::toolbox::IsObjectConstructed(copy)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

FontObject* FontDescriptor::CreateFontObject() const
{
    return new FontObject(*this);
}

FontDescriptor* AllCapsFontDescriptor::Clone() const
{
    return new AllCapsFontDescriptor(*this);
}

// Takes the font object of the same descriptor without the all-caps bit and derives the new one
// from it. Widths and pairs are copied before they are altered, because the plain object is shared
// through the cache.
FontObject* AllCapsFontDescriptor::CreateFontObject() const
{
    FontDescriptor* plain = PlainCopy(Style() & ~kFontStyleAllCaps);
    if (!plain)
        return nullptr;
    FontObject* p = FindFontObject(*plain);
    if (!p) {
        delete plain;
        return nullptr;
    }
    auto* widths = new AllCapsWidthTable(*p->Widths());
    if (lc::toolbox::IsObjectConstructed(widths))
        if (std::int32_t* w = widths->Lock()) {
            if (std::uint8_t* upper = NewUpperCaseTable()) {
                // Sets numbered from 128 (SHIFTJIS_CHARSET) up have only codes 0 to 126 changed,
                // the others all 256. Entry 97 ('a') takes the width in entry 65 ('A'); a capital
                // maps to itself and is left alone, so the loop can work in place.
                const int limit = CharSet() >= 128 ? 127 : 256;
                for (int i = 0; i < limit; ++i)
                    if (upper[i] != i)
                        w[i] = w[upper[i]];
                FreeCaseTable(upper);
            }
            // For these two language codes entry 223 is set as wide as two capitals S: an S of 9
            // gives 18. It follows the loop so that this value is the one that stands.
            if (GetFontLanguageCode() == 4 || GetFontLanguageCode() == 5)
                w[223] = 2 * w['S'];
            widths->Unlock();
        }
    KernTable* kerns = nullptr;
    if (KernTable* source = p->GetKernTable()) {
        std::vector<KernEntry> out;
        std::uint8_t* lower = NewLowerCaseTable();
        const KernEntry* in = source->Lock();
        if (lower && in) {
            out.reserve(2 * static_cast<std::size_t>(source->Count()));
            // A pair free of lower-case characters is kept and, when lower-casing changes either
            // code, entered again in lower case, because the text keeps its lower-case codes. A
            // pair A V of -2 also gives a v of -2; a pair of two punctuation marks is entered
            // once. That makes at most two entries for each source pair, as reserved above.
            for (std::int32_t i = 0; i < source->Count(); ++i) {
                const KernEntry e = in[i];
                if (LeftOutOfCapsKerning(e.first) || LeftOutOfCapsKerning(e.second))
                    continue;
                out.push_back(e);
                const std::uint8_t f = lower[e.first];
                const std::uint8_t s = lower[e.second];
                if (f != e.first || s != e.second)
                    out.push_back(KernEntry{f, s, e.amount});
            }
        }
        if (in)
            source->Unlock();
        FreeCaseTable(lower);
        kerns = KernTableOf(new AllCapsKernTable, out);
    }
    // Everything needed has been copied by now, so the plain font's use can go back. The new
    // object takes over the widths and the kern table and deletes them itself.
    p->ReleaseUse();
    delete plain;
    return new FontObject(*this, widths, kerns);
}

SmallCapsFontDescriptor::SmallCapsFontDescriptor(const char* faceName, Fixed size, Fixed width,
                                                 std::uint16_t style, std::uint8_t charSet,
                                                 std::uint8_t pitchAndFamily,
                                                 OutputDevice* device,
                                                 OutputDevice* referenceDevice,
                                                 FontDescriptor* reduced)
    : FontDescriptor(faceName, size, width, style, charSet, pitchAndFamily, device,
                     referenceDevice),
      m_reduced(reduced)
{
    // The reduced descriptor belongs to this object from here on and is deleted with it. A null
    // one is reported as a memory failure, so a caller may pass the result of a clone without
    // testing it.
    if (!lc::toolbox::IsObjectConstructed(m_reduced))
        FailConstruction(m_reduced ? m_reduced->ConstructionError() : lc::kErrNoMemory);
}

// The reduced descriptor is cloned, not shared, because each small-caps descriptor deletes its
// own.
SmallCapsFontDescriptor::SmallCapsFontDescriptor(const SmallCapsFontDescriptor& other)
    : FontDescriptor(other), m_reduced(other.m_reduced ? other.m_reduced->Clone() : nullptr)
{
    if (!lc::toolbox::IsObjectConstructed(m_reduced))
        FailConstruction(lc::kErrNoMemory);
}

SmallCapsFontDescriptor::~SmallCapsFontDescriptor()
{
    delete m_reduced;
}

// Both parts have to match, the full-size fields and the reduced descriptor, so two small-caps
// fonts that differ only in the size of their small capitals get separate font objects. The style
// test turns away other kinds before the cast is tried.
int SmallCapsFontDescriptor::Compare(const FontDescriptor* other) const
{
    if (!other || (other->Style() & kFontStyleSmallCaps) == 0)
        return 1;
    if (FontDescriptor::Compare(other) != 0)
        return 1;
    const auto* caps = dynamic_cast<const SmallCapsFontDescriptor*>(other);
    if (!caps || !m_reduced)
        return 1;
    return m_reduced->Compare(caps->m_reduced);
}

FontDescriptor* SmallCapsFontDescriptor::Clone() const
{
    return new SmallCapsFontDescriptor(*this);
}

// Both parts move together; otherwise the small capitals would be measured on a different device
// from the capitals.
void SmallCapsFontDescriptor::MoveToDevice(OutputDevice* device)
{
    FontDescriptor::MoveToDevice(device);
    if (m_reduced)
        m_reduced->MoveToDevice(device);
}

// Merges two font objects into one set of tables: the full-size font gives the widths and pairs
// for capitals and other characters, the reduced font those for lower-case codes. Both are held in
// use until the merged object is made.
FontObject* SmallCapsFontDescriptor::CreateFontObject() const
{
    if (!m_reduced)
        return nullptr;
    FontDescriptor* full = PlainCopy(Style() & ~kFontStyleSmallCaps);
    if (!full)
        return nullptr;
    FontObject* f = FindFontObject(*full);
    FontObject* s = f ? FindFontObject(*m_reduced) : nullptr;
    // The reduced font is asked for only when the full one was found, so the full one's use is the
    // only one that can need giving back here.
    if (!f || !s) {
        if (f)
            f->ReleaseUse();
        delete full;
        return nullptr;
    }
    std::uint8_t* upper = NewUpperCaseTable();
    std::uint8_t* lower = NewLowerCaseTable();
    auto* widths = new SmallCapsWidthTable(*f->Widths());
    if (lc::toolbox::IsObjectConstructed(widths))
        if (std::int32_t* w = widths->Lock()) {
            if (const std::int32_t* small = s->Widths()->Lock()) {
                if (upper) {
                    const int limit = full->CharSet() >= 128 ? 127 : 256;
                    // Lower-case codes take the reduced font's capital: with an A of 12 at full
                    // size and 9 reduced, entry 97 ('a') becomes 9 and entry 65 ('A') stays 12.
                    for (int i = 0; i < limit; ++i)
                        if (upper[i] != i)
                            w[i] = small[upper[i]];
                }
                s->Widths()->Unlock();
            }
            // Placed after the loop because entry 's' then holds the width of the small capital,
            // and two of those are wanted here.
            if (GetFontLanguageCode() == 4 || GetFontLanguageCode() == 5)
                w[223] = 2 * w['s'];
            widths->Unlock();
        }
    KernTable* kerns = nullptr;
    KernTable* fullKerns = f->GetKernTable();
    KernTable* smallKerns = s->GetKernTable();
    // Kerning is merged only when both fonts have pairs and the lower-case table could be made;
    // otherwise the new object is marked as having none.
    if (fullKerns && smallKerns && lower) {
        std::vector<KernEntry> out;
        out.reserve(static_cast<std::size_t>(fullKerns->Count()) + smallKerns->Count());
        if (const KernEntry* in = fullKerns->Lock()) {
            for (std::int32_t i = 0; i < fullKerns->Count(); ++i)
                if (!LeftOutOfCapsKerning(in[i].first) && !LeftOutOfCapsKerning(in[i].second))
                    out.push_back(in[i]);
            fullKerns->Unlock();
        }
        // The reduced font's capital pairs are filed under lower-case codes, with the amounts of
        // the reduced size: its pair A V is stored as a v. The full-size pairs above keep their
        // codes.
        if (const KernEntry* in = smallKerns->Lock()) {
            for (std::int32_t i = 0; i < smallKerns->Count(); ++i)
                if (!LeftOutOfCapsKerning(in[i].first) && !LeftOutOfCapsKerning(in[i].second))
                    out.push_back(KernEntry{lower[in[i].first], lower[in[i].second],
                                            in[i].amount});
            smallKerns->Unlock();
        }
        kerns = KernTableOf(new SmallCapsKernTable, out);
    }
    FreeCaseTable(upper);
    FreeCaseTable(lower);
    FontObject* result = new FontObject(*this, widths, kerns);
    f->ReleaseUse();
    s->ReleaseUse();
    delete full;
    return result;
}

// ---- MakeFont --------------------------------------------------------------------------

HFONT MakeFont(const FontDescriptor& d, std::int16_t* em)
{
    if (!d.Device() || !d.ReferenceDevice())
        return 0;
    LOGFONTA lf{};
    std::int32_t emUnits = 0;
    // With one device the size is computed from points; with two, the font is matched to what the
    // reference device gives. The caller owns the returned font, and 0 means it could not be made.
    if (d.Device() == d.ReferenceDevice())
        MakeSameDeviceLogFont(d, &lf, &emUnits);
    else
        MakeMatchedLogFont(d, &lf, &emUnits);
    FinishLogFont(&lf);
    // The em is in pixels of the descriptor's device and is clamped because the caller's field has
    // 16 bits.
    if (em)
        *em = static_cast<std::int16_t>(std::clamp<std::int32_t>(emUnits, -32768, 32767));
    return CreateFontIndirectA(&lf);
}

// ---- blocks and tables -------------------------------------------------------------------

bool CountedBlock::Allocate(std::uint32_t size)
{
    // The old block goes first, so its contents are lost even when the new allocation fails.
    Free();
    return VMNewHandle(size, &m_block) == lc::kNoErr;
}

void CountedBlock::Free()
{
    if (m_block == 0)
        return;
    // Drops locks still held, after which pointers obtained from Lock are no longer valid. Whoever
    // keeps such a pointer must let go of it first, as KernTable does by emptying the slots.
    while (m_lockCount > 0)
        Unlock();
    lc::IgnoreCode(VMDisposeHandle(m_block), "unlocked above");
    m_block = 0;
}

void* CountedBlock::Lock()
{
    if (m_block == 0)
        return nullptr;
    // Only the first Lock reaches the memory manager; nested ones answer the same pointer and
    // raise the count. A failed Lock is not counted, so Unlock must be called only for those that
    // gave a pointer.
    if (m_lockCount == 0 && VMLockHandle(m_block, &m_data) != lc::kNoErr)
        return nullptr;
    ++m_lockCount;
    return m_data;
}

void CountedBlock::Unlock()
{
    // A surplus Unlock is ignored, which keeps the count from going below zero and the handle from
    // being unlocked twice.
    if (m_lockCount <= 0)
        return;
    if (--m_lockCount == 0) {
        lc::IgnoreCode(VMUnlockHandle(m_block), "locked by Lock");
        m_data = nullptr;
    }
}

WidthTable::WidthTable()
{
    // An absent block reads as missing widths.
    static_cast<void>(m_block.Allocate(256 * sizeof(std::int32_t)));
}

// The source cannot be const, since locking it changes its lock count. Each lock is given back
// only if it was obtained.
WidthTable::WidthTable(WidthTable& source) : WidthTable()
{
    std::int32_t* to = Lock();
    const std::int32_t* from = source.Lock();
    if (to && from)
        std::memcpy(to, from, 256 * sizeof(std::int32_t));
    if (from)
        source.Unlock();
    if (to)
        Unlock();
    if (!from)
        m_block.Free();   // the source has no widths: neither has the copy
}

bool WidthTable::MeasureFrom(HDC dc, std::int32_t em)
{
    std::int32_t* w = Lock();
    if (!w)
        return false;
    MeasureWidths(dc, w);
    WriteSpecialCodes(w, em);
    Unlock();
    return true;
}

KernTable::~KernTable()
{
    ForgetKernSlotsOf(this);
}

void KernTable::Free()
{
    m_block.Free();
    m_count = 0;
}

bool KernTable::Assign(const KernEntry* entries, std::int32_t count)
{
    // The slots go first because their pointers lead into the block Free is about to release. A
    // table that was in use for lookups has to be set in its slot again afterwards.
    ForgetKernSlotsOf(this);
    Free();
    // No entries is a success that leaves an empty table, which is why ReadFrom also tests the
    // count after calling this.
    if (count <= 0 || !entries)
        return true;
    count = static_cast<std::int32_t>(std::min<std::int64_t>(count, kMaxKernPairs));
    if (!m_block.Allocate(static_cast<std::uint32_t>(count) * sizeof(KernEntry)))
        return false;
    auto* to = static_cast<KernEntry*>(m_block.Lock());
    if (!to) {
        Free();
        return false;
    }
    std::memcpy(to, entries, static_cast<std::size_t>(count) * sizeof(KernEntry));
    // FindKern searches by halving and needs this order. The count is set last, so a table whose
    // block could not be had or locked reads as empty.
    SortKernEntries(to, count);
    m_block.Unlock();
    m_count = static_cast<std::int16_t>(count);
    return true;
}

// The font must already be selected in the DC. GetKerningPairsA is tried first, and the printer
// escapes only when it gave no pairs; amounts from either are then multiplied by the scale. True
// means that at least one pair is stored.
bool KernTable::ReadFrom(HDC dc, Fixed scale)
{
    std::vector<KernEntry> entries;
    bool failed = false;
    const std::int64_t asked = std::min<std::int64_t>(GetKerningPairsA(dc, 0, nullptr),
                                                      kMaxKernPairs);
    if (asked >= 1) {
        std::vector<KERNINGPAIR> pairs(static_cast<std::size_t>(asked));
        const std::int64_t got =
            GetKerningPairsA(dc, static_cast<DWORD>(asked), pairs.data());
        if (got > asked) {
            // The device wrote more than it was given room for.
            if (const ShellServices* shell = nullptr; GetServices(&shell) == lc::kNoErr)
                shell->errorAlertWithReason(kAlertKerningPairs, kReasonTooManyPairs);
            // Marks the read as over, so the escapes below are not tried after an overrun and the
            // table ends up empty.
            failed = true;
        } else if (got > 0) {
            for (std::int64_t i = 0; i < got; ++i)
                entries.push_back(KernEntry{static_cast<std::uint8_t>(pairs[i].wFirst & 0xFF),
                                            static_cast<std::uint8_t>(pairs[i].wSecond & 0xFF),
                                            pairs[i].iKernAmount});
        }
    }
    if (!failed && entries.empty()) {
        // The printer escapes: the pair count of the extended metrics, then the pair table.
        char metrics[kExtendedMetricsSize] = {};
        std::int64_t n = 0;
        const std::int16_t sizeWord = kExtendedMetricsSize;
        char in[2];
        std::memcpy(in, &sizeWord, 2);
        auto countOf = [&] {
            std::int16_t count = 0;
            std::memcpy(&count, metrics + kExtendedMetricsPairCountAt, 2);
            return std::int64_t{count};
        };
        // The older Escape call is tried first and ExtEscape only when it gives no usable count. A
        // zero or negative count means no pairs.
        if (Escape(dc, GETEXTENDEDTEXTMETRICS, 2, in, metrics) > 0 && sizeWord == 52 &&
            countOf() > 0)
            n = countOf();
        else if (ExtEscape(dc, GETEXTENDEDTEXTMETRICS, 0, nullptr, kExtendedMetricsSize,
                           metrics) > 0 &&
                 countOf() > 0)
            n = countOf();
        if (n > 0) {
            // Each pair takes four bytes: the two character codes, then a 16-bit amount. For 3
            // pairs the buffer has 12 bytes and the last amount starts at byte 10. The escape's
            // answer is read as the number of pairs.
            std::vector<char> records(static_cast<std::size_t>(n) * 4);
            const std::int64_t result = ExtEscape(dc, GETPAIRKERNTABLE, 0, nullptr,
                                                  static_cast<int>(records.size()),
                                                  records.data());
            if (result > n) {
                if (const ShellServices* shell = nullptr; GetServices(&shell) == lc::kNoErr)
                    shell->errorAlertWithReason(kAlertKerningPairs, kReasonTooManyPairs);
                failed = true;
            } else if (result >= 1) {
                for (std::int64_t i = 0; i < result; ++i) {
                    const char* r = records.data() + 4 * i;
                    std::int16_t amount = 0;
                    std::memcpy(&amount, r + 2, 2);
                    entries.push_back(KernEntry{static_cast<std::uint8_t>(r[0]),
                                                static_cast<std::uint8_t>(r[1]), amount});
                }
            }
        }
    }
    // A read that fails or finds nothing also clears pairs the table held before, so amounts from
    // an earlier font cannot remain.
    if (failed || entries.empty()) {
        ForgetKernSlotsOf(this);
        Free();
        return false;
    }
    if (scale != kFixedOne)
        for (KernEntry& e : entries) {
            // A Fixed scale times a whole amount is already a Fixed value. It is formed in 64 bits
            // and clamped before rounding, so a large scale cannot overflow: a scale of one half
            // turns -40 into -20.
            const std::int32_t amount = e.amount;
            e.amount = FixRound(static_cast<Fixed>(std::clamp<std::int64_t>(
                static_cast<std::int64_t>(scale) * amount, INT32_MIN, INT32_MAX)));
        }
    return Assign(entries.data(), static_cast<std::int32_t>(entries.size())) && m_count > 0;
}

void SortKernEntries(KernEntry* entries, std::int32_t count)
{
    // Stable, by key: equal keys keep the order the device gave.
    std::stable_sort(entries, entries + count, [](const KernEntry& a, const KernEntry& b) {
        return KernKey(a.first, a.second) < KernKey(b.first, b.second);
    });
}

// Halves the range each time, so the entries must be in KernKey order, as Assign leaves them. With
// five entries it looks at index 2, then at 0 or 3. When the pair is absent, *amount is left
// untouched, so a caller must go by the answer.
int FindKern(const KernEntry* entries, std::int32_t count, std::uint8_t first,
             std::uint8_t second, std::int32_t* amount)
{
    if (!entries || count <= 0)
        return 0;
    const std::uint16_t key = KernKey(first, second);
    std::int32_t low = 0;
    std::int32_t high = count - 1;
    while (low <= high) {
        const std::int32_t mid = low + (high - low) / 2;
        const std::uint16_t at = KernKey(entries[mid].first, entries[mid].second);
        if (at == key) {
            if (amount)
                *amount = entries[mid].amount;
            return 1;
        }
        if (at < key)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return 0;
}

// Slot 0 serves measuring and slot 1 display. The table stays locked until its slot is set again
// or cleared, or the table is refilled or deleted; null empties the slot.
void SetMeasuringKerns(KernTable* table)
{
    SetKernSlot(0, table);
}

void SetDisplayKerns(KernTable* table)
{
    SetKernSlot(1, table);
}

int FindMeasuringKern(std::uint8_t first, std::uint8_t second, std::int32_t* amount)
{
    const KernSlot& slot = Slot(0);
    return FindKern(slot.entries, slot.count, first, second, amount);
}

int FindDisplayKern(std::uint8_t first, std::uint8_t second, std::int32_t* amount)
{
    const KernSlot& slot = Slot(1);
    return FindKern(slot.entries, slot.count, first, second, amount);
}

void ClearKernSlots()
{
    SetKernSlot(0, nullptr);
    SetKernSlot(1, nullptr);
}

// ---- cache entries and font objects ------------------------------------------------------

int FontCacheEntry::Matches(const void*) const
{
    return 1;
}

void FontCacheEntry::AddUse()
{
    // Only the step from 0 to 1 runs OnFirstUse, and only the step back to 0 runs OnLastRelease.
    // For a font object these lock and unlock the widths, so uses and releases must balance.
    if (m_useCount++ == 0)
        OnFirstUse();
}

void FontCacheEntry::ReleaseUse()
{
    if (m_useCount <= 0)
        return;
    if (--m_useCount == 0)
        OnLastRelease();
}

FontObject::FontObject(const FontDescriptor& d) : m_descriptor(d.Clone())
{
    HDC dc = 0;
    HFONT previous = 0;
    if (!MakeAndSelect(d, &dc, &previous))
        return;
    m_widths = new WidthTable;
    if (!lc::toolbox::IsObjectConstructed(m_widths)) {
        // The font is taken out of the DC on this path too, because the destructor will delete it.
        SelectFontInto(dc, previous);
        FailConstruction(lc::kErrNoMemory);
        return;
    }
    m_widths->MeasureFrom(dc, m_emPixels);
    MeasureMetrics(dc);
    // MeasureMetrics has just set this width. It replaces the em that measuring put in the entry;
    // a font without double-byte characters keeps the em there.
    if (m_dbcsWidth != 0)
        if (std::int32_t* w = m_widths->Lock()) {
            w[kDbcsWidthEntry] = m_dbcsWidth;
            m_widths->Unlock();
        }
    if (previous != 0)
        SelectFontInto(dc, previous);
}

FontObject::FontObject(const FontDescriptor& d, WidthTable* widths, KernTable* kerns)
    : m_widths(widths), m_descriptor(d.Clone()), m_kerns(kerns)
{
    // These tables were prepared by the caps builders and now belong to this object. Without a
    // kern table, marking the pairs as absent keeps GetKernTable from reading the device's own
    // pairs, which have not been adapted to caps.
    m_noKernPairs = kerns ? 0 : 1;
    if (!lc::toolbox::IsObjectConstructed(m_widths)) {
        FailConstruction(lc::kErrNoMemory);
        return;
    }
    HDC dc = 0;
    HFONT previous = 0;
    if (!MakeAndSelect(d, &dc, &previous))
        return;
    MeasureMetrics(dc);
    if (previous != 0)
        SelectFontInto(dc, previous);
}

// On success the new font is selected in the device's DC, and the caller must select *previous
// back when done measuring. On failure the object is marked as failed and the DC is untouched.
bool FontObject::MakeAndSelect(const FontDescriptor& d, HDC* dc, HFONT* previous)
{
    if (!lc::toolbox::IsObjectConstructed(m_descriptor)) {
        FailConstruction(lc::kErrNoMemory);
        return false;
    }
    m_hFont = MakeFont(d, &m_emPixels);
    if (m_hFont == 0) {
        FailConstruction(lc::kErrRefused);
        return false;
    }
    *dc = d.Device()->Dc();
    *previous = SelectFontInto(*dc, m_hFont);
    return true;
}

void FontObject::MeasureMetrics(HDC dc)
{
    m_ascent = GetAscent(dc);
    m_descent = GetDescent(dc);
    m_charSet = m_descriptor->CharSet();
    m_dbcsWidth = lc::GetDBCSEmWidth(m_charSet, dc);
    // A value of 2 in the low two pitch bits is VARIABLE_PITCH; it counts only for fonts that have
    // a double-byte width.
    m_proportionalDbcs = (m_dbcsWidth != 0 && (m_descriptor->PitchAndFamily() & 3) == 2) ? 1 : 0;
}

FontObject::~FontObject()
{
    // Deleting the kern table also empties a lookup slot that still points into it.
    delete m_kerns;
    delete m_widths;
    delete m_descriptor;
    if (m_hFont != 0)
        DeleteObject(m_hFont);
}

int FontObject::Matches(const void* key) const
{
    // The key must point to a FontDescriptor. The comparison runs through this object's own
    // descriptor, so a small-caps object also compares the reduced part.
    return m_descriptor && m_descriptor->Compare(static_cast<const FontDescriptor*>(key)) == 0;
}

void FontObject::OnFirstUse()
{
    // The widths stay locked while the object has a user, so the Lock calls made during measuring
    // only raise the count.
    if (m_widths)
        static_cast<void>(m_widths->Lock());
}

void FontObject::OnLastRelease()
{
    if (m_widths)
        m_widths->Unlock();
}

KernTable* FontObject::GetKernTable()
{
    // The outcome is kept either way, as a table or as the mark that there are no pairs, so the
    // device is read once at most. The object owns the table and callers must not delete it.
    if (m_kerns || m_noKernPairs || !m_descriptor || m_hFont == 0)
        return m_kerns;
    OutputDevice* reference = m_descriptor->ReferenceDevice();
    const HDC dc = reference->Dc();
    auto* table = new KernTable;
    bool read = false;
    if (lc::toolbox::IsObjectConstructed(table)) {
        // Pairs are read in MM_TEXT: the font's logical height then counts in pixels, and
        // the amounts come out in the units the font was made in.
        const int oldMode = SetMapMode(dc, MM_TEXT);
        HFONT previous = SelectFontInto(dc, m_hFont);
        const auto count = static_cast<std::int16_t>(GetKerningPairsA(dc, 0, nullptr));
        if (count >= 1) {
            read = table->ReadFrom(dc, kFixedOne);
            SelectFontInto(dc, previous);
            if (oldMode != 0)
                SetMapMode(dc, oldMode);
        } else {
            // No pairs in MM_TEXT: the DC's own mapping mode is put back and the reading tried
            // again in it, since the modes below depend on what the DC normally uses.
            SelectFontInto(dc, previous);
            if (oldMode != 0)
                SetMapMode(dc, oldMode);
            if (GetMapMode(dc) == MM_TWIPS) {
                LOGFONTA lf{};
                GetObjectA(m_hFont, sizeof lf, &lf);
                // In MM_TWIPS a logical unit is 1/1440 inch, so the pixel sizes are converted to
                // keep the font the same physical size: a height of -50 at 300 DPI becomes -240.
                const std::int32_t h = lf.lfHeight * 1440 / reference->DpiY();
                const std::int32_t w = lf.lfWidth * 1440 / reference->DpiX();
                if (std::abs(h) < 32767 && std::abs(w) < 32767) {
                    lf.lfHeight = h;
                    lf.lfWidth = w;
                    if (const HFONT twips = CreateFontIndirectA(&lf)) {
                        previous = SelectFontInto(dc, twips);
                        read = table->ReadFrom(dc, kFixedOne);
                        SelectFontInto(dc, previous);
                        DeleteObject(twips);
                    }
                } else {
                    // The size in twips would not fit 16 bits, for example 7000 pixels at 300 DPI,
                    // which is 33600. The font is used at its pixel size instead and the amounts
                    // are scaled by 1440 over the resolution, here 4.8.
                    previous = SelectFontInto(dc, m_hFont);
                    read = table->ReadFrom(
                        dc, SlowFixDiv(1440 * kFixedOne, std::int32_t{reference->DpiX()} *
                                                             kFixedOne));
                    SelectFontInto(dc, previous);
                }
            } else {
                previous = SelectFontInto(dc, m_hFont);
                read = table->ReadFrom(dc, kFixedOne);
                SelectFontInto(dc, previous);
            }
        }
    }
    if (!read || table->Count() < 1) {
        delete table;
        m_noKernPairs = 1;
        return nullptr;
    }
    m_kerns = table;
    return m_kerns;
}

// ---- measuring text ----------------------------------------------------------------------

std::int32_t TextWidth(const char* text, std::int32_t length, const lc::TypeSpec& spec,
                       FontUse use)
{
    // The font arrives with a use that is given back at the end. The sum covers character widths
    // only, without kerning, and is 0 when there is no font or its widths cannot be locked.
    FontObject* font = use == FontUse::Measuring ? GetMeasuringFont(spec) : GetDisplayFont(spec);
    if (!font)
        return 0;
    std::int32_t total = 0;
    if (const std::int32_t* w = font->Widths()->Lock()) {
        const std::int16_t script = lc::GetFontCodePage(spec.font);
        for (std::int32_t i = 0; text && i < length; ++i) {
            const auto byte = static_cast<std::uint8_t>(text[i]);
            // A double-byte character adds one width for its two bytes: 'A' followed by a lead and
            // a trail byte gives the width of A plus the double-byte width. A lead byte at the
            // very end still adds the full width, and the loop then stops without reading past the
            // length.
            if (lc::IsLeadByteOfScript(script, byte)) {
                total += w[kDbcsWidthEntry];
                ++i;   // the trail byte is counted with its lead
            } else {
                total += w[byte];
            }
        }
        font->Widths()->Unlock();
    }
    font->ReleaseUse();
    return total;
}

// ---- case tables and the language ----------------------------------------------------------

std::uint8_t* NewUpperCaseTable()
{
    return NewCaseTable(true);
}

std::uint8_t* NewLowerCaseTable()
{
    return NewCaseTable(false);
}

void FreeCaseTable(std::uint8_t* table)
{
    if (table)
        VMFree(table);
}

// Passing 0xFFFF brings back the unread state, so the next GetFontLanguageCode loads the resource
// again.
void SetFontLanguageCode(std::uint16_t code)
{
    LanguageCodeSlot() = code;
}

std::uint16_t GetFontLanguageCode()
{
    std::uint16_t& code = LanguageCodeSlot();
    // The code becomes 0 before the load is tried, so a record that cannot be loaded gives 0 from
    // then on and is not looked for at every call.
    if (code == 0xFFFF) {
        // The first word of the locale record (RCDATA 3) of the resource library.
        code = 0;
        std::uint32_t handle = 0;
        const void* data = nullptr;
        if (lc::LoadResData(RT_RCDATA, 3, &handle, &data) == lc::kNoErr && data) {
            std::memcpy(&code, data, sizeof code);
            lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
        }
    }
    return code;
}
