/*
 * Keeps the process-wide width tables and icon font of the story display, and draws the marker
 * characters. Text is scanned with FindMarker, a code found is turned into an index by
 * MarkerIndex, and the index decides between an icon glyph and a substitute character. Slots and
 * icon font are made on first use and kept in globals until their destroy functions run, after
 * which pointers handed out earlier are dead. The glyph drawing uses the global icon font but does
 * not make it, so EnsureStoryIconFont has to succeed first.
 */
#include "storyeditor/StoryDisplayFont.h"

#include "foundation/CharClasses.h"
#include "foundation/ResourceStrings.h"
#include "palettes/PaletteManager.h"
#include "platform/win/Gdi.h"
#include "platform/win/GlobalMemory.h"
#include "store/services/ComposeServices.h"

#include <cstring>

namespace {

constexpr std::size_t kTableEntries = 256;
// One table for each value of the two table bits: 4 * 256 entries of 4 bytes, 4096 bytes in all.
constexpr std::size_t kBlockBytes = 4 * kTableEntries * sizeof(std::uint32_t);

DisplayFontSlot* g_slots[kDisplaySlotCount] = {};
StoryIconFont* g_iconFont = nullptr;

// The marker codes by index; index 6 holds 0 and is never matched.
constexpr std::uint8_t kMarkerCodes[18] = {9,  13, 14, 18, 24, 17, 0,   15, 16,
                                           25, 26, 27, 160, 6, 5,  10, 11, 4};
// What each index from 7 on is drawn as.
constexpr std::uint8_t kMarkerSubstitutes[18] = {0,  0,  0,  0,  0,   0,   0,   '/', '-',
                                                 32, 32, 32, 32, 151, 150, 147, 148, 149};

}  // namespace

const char* DisplayFaceName(std::int16_t slot)
{
    return slot == kSlotRoman ? "Times New Roman" : "";
}

// GHND zeroes the block, so widths read 0 until they are measured. The block stays locked for the
// slot's whole life, which keeps m_tables valid. If locking fails the block is freed at once, so
// m_block and m_tables are either both set or both null.
DisplayFontSlot::DisplayFontSlot()
{
    m_block = GlobalAlloc(GHND, kBlockBytes);
    if (m_block != 0)
        m_tables = static_cast<std::uint32_t*>(GlobalLock(m_block));
    if (m_tables == nullptr && m_block != 0) {
        GlobalFree(m_block);
        m_block = 0;
    }
}

DisplayFontSlot::~DisplayFontSlot()
{
    if (m_block != 0) {
        GlobalUnlock(m_block);
        GlobalFree(m_block);
    }
}

const std::uint32_t* DisplayFontSlot::Table(std::uint16_t style) const
{
    if (m_tables == nullptr || (style & kStyleNoTableBits) != 0)
        return nullptr;
    // Bold italic (3) starts at entry 768. Bits outside the two masks do not affect the choice,
    // while 0x0203 has a raised or lowered bit and gets null above.
    return m_tables + (style & kStyleTableBits) * kTableEntries;
}

std::uint32_t* DisplayFontSlot::WritableTable(std::uint16_t style)
{
    // Null in the same cases as Table. The cast is sound because the block itself is not const.
    return const_cast<std::uint32_t*>(Table(style));
}

bool DisplayFontSlot::SlotMatches(const char* face, std::int16_t size) const
{
    // Compares only the 63 characters SetSlotFace can store, so a longer name still matches its
    // own cut copy. A slot without tables does not match.
    return m_hasFace && m_tables != nullptr && size == m_size &&
           std::strncmp(face, m_face, sizeof m_face - 1) == 0;
}

// Records what the tables were measured for but does not touch them; the caller fills them for
// this face and size.
void DisplayFontSlot::SetSlotFace(const char* face, std::int16_t size)
{
    std::strncpy(m_face, face, sizeof m_face - 1);
    // strncpy writes no NUL when the name fills the space.
    m_face[sizeof m_face - 1] = '\0';
    m_size = size;
    m_hasFace = true;
    ++m_measured;
}

DisplayFontSlot* GetDisplayFontSlot(std::int16_t slot)
{
    if (slot < 0 || slot >= kDisplaySlotCount)
        return nullptr;
    if (g_slots[slot] == nullptr) {
        auto* made = new DisplayFontSlot;
        // A slot that failed is not stored, so the next call tries again.
        if (!lc::toolbox::IsObjectConstructed(made)) {
            delete made;
            return nullptr;
        }
        g_slots[slot] = made;
    }
    return g_slots[slot];
}

void DestroyDisplayFontSlots()
{
    for (DisplayFontSlot*& slot : g_slots) {
        delete slot;
        slot = nullptr;
    }
}

// Code 20 shares the entry of 17 and gives index 5. Code 0 is turned away before the search, since
// it would otherwise match the filler at index 6.
std::int16_t MarkerIndex(std::uint8_t code)
{
    if (code == 20)
        code = 17;
    if (code == 0)
        return kMarkerNone;
    for (std::int16_t i = 0; i < 18; ++i)
        if (kMarkerCodes[i] == code)
            return i;
    return kMarkerNone;
}

// Index 7 (code 15) gives '/', and index 13 (code 6) gives 151. The upper bound also keeps
// kMarkerNone, 19, out of the table.
std::uint8_t MarkerSubstitute(std::int16_t index)
{
    return index > kMarkerLastGlyph && index < 18 ? kMarkerSubstitutes[index] : 0;
}

// The result is an offset into `text`, not a distance from `start`: with start 10 and count 5,
// finding nothing gives 15. Without the compose services the text counts as free of markers.
std::uint32_t FindMarker(const char* text, std::uint32_t start, std::uint32_t count)
{
    const ComposeServices* compose = nullptr;
    if (GetServices(&compose) != lc::kNoErr || compose == nullptr)
        return start + count;
    for (std::uint32_t i = start; i < start + count; ++i) {
        // Plain char may be signed, so a code such as 160 has to be made unsigned before the class
        // lookup.
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if ((compose->charClassFlags(byte) & kCharClassSpecial) != 0)
            return i;
    }
    return start + count;
}

StoryIconFont::StoryIconFont(lc::toolbox::Port* port, std::int16_t tabWidthTwips,
                             std::int16_t height)
    : glyphHeight(height)
{
    font.SetFont(kIconFontFace, kIconFontSize, 0, SYMBOL_CHARSET);
    // GetCharWidthA measures the font selected in the DC, so the icon font has to be selected
    // first. Nothing here selects the port's earlier font again.
    if (!lc::toolbox::SelectPortFont(port, &font)) {
        FailConstruction(kErrIconFontNotMade);
        return;
    }
    int widths[6] = {};
    if (GetCharWidthA(port->dc, kFirstMarkerGlyph, kFirstMarkerGlyph + 5, widths) == 0) {
        FailConstruction(kErrIconFontNotMade);
        return;
    }
    for (int i = 0; i < 6; ++i)
        glyphWidths[i] = static_cast<std::int16_t>(widths[i]);
    // Stops every 2^s pixels, 2^s the largest power of two not above the tab width.
    const std::int32_t tab = lc::toolbox::TwipsToPixels(tabWidthTwips, port->pixelsPerInchX);
    // A tab of 1440 twips at 96 pixels per inch is 96 pixels, which gives shift 6 and stops every
    // 64 pixels. Widths under 2 pixels leave the shift at 0.
    tabShift = 0;
    while (tabShift < 14 && (1 << (tabShift + 1)) <= tab)
        ++tabShift;
    // Room for the tab glyph and 3 pixels. With a 10-pixel glyph the offset is 13: at shift 6,
    // TabStop takes x 50 to 64, but x 51 to 128.
    tabOffset = static_cast<std::int16_t>(glyphWidths[kMarkerTab] + 3);
}

std::int16_t IconGlyphHeightFor(const char* paletteFace)
{
    struct Rule {
        std::uint32_t string;
        std::int16_t height;
    };
    static constexpr Rule kRules[] = {{10056, 7}, {10057, 11}, {10101, 13}};
    if (!paletteFace || paletteFace[0] == '\0')
        return kDefaultIconGlyphHeight;
    for (const Rule& rule : kRules) {
        char face[kPaletteFaceNameSize] = {};
        // The match is exact, case included. A resource string that cannot be read is skipped, and
        // with no match the default height is used.
        if (lc::GetResString(0, rule.string, face, sizeof face) > 0 && std::strcmp(face, paletteFace) == 0)
            return rule.height;
    }
    return kDefaultIconGlyphHeight;
}

namespace {

// Text at the pen, which moves past it.
void TextAtPen(HDC dc, const char* text, int count)
{
    const UINT align = GetTextAlign(dc);
    // With TA_UPDATECP, TextOutA ignores its coordinates, draws at the current position and
    // advances it. The old alignment is put back afterwards so that drawing by coordinates still
    // works.
    SetTextAlign(dc, (align == GDI_ERROR_ALIGN ? 0 : align) | TA_UPDATECP);
    TextOutA(dc, 0, 0, text, count);
    SetTextAlign(dc, align == GDI_ERROR_ALIGN ? 0 : align);
}

void DrawIconGlyph(lc::toolbox::Port* port, std::uint8_t glyph, bool penBack)
{
    if (!g_iconFont)
        return;
    lc::toolbox::FontObject* font = port->font;
    POINT start{};
    // MoveToEx reports the old position only while setting a new one, so the pen is moved to the
    // origin and straight back.
    MoveToEx(port->dc, 0, 0, &start);
    MoveToEx(port->dc, start.x, start.y, nullptr);
    const int mode = SetBkMode(port->dc, TRANSPARENT);
    if (lc::toolbox::SelectPortFont(port, &g_iconFont->font)) {
        const char c = static_cast<char>(glyph);
        TextAtPen(port->dc, &c, 1);
    }
    SetBkMode(port->dc, mode);
    // The earlier font is selected again even when selecting the icon font failed.
    if (font)
        static_cast<void>(lc::toolbox::SelectPortFont(port, font));
    if (penBack)
        MoveToEx(port->dc, start.x, start.y, nullptr);
}

}  // namespace

// Indexes 6 and 18 pass the range check but have no substitute, so they draw nothing. Index 2
// draws glyph 146. `alternate` affects only the icon glyphs, and a tab's pen goes back with either
// glyph.
void DrawMarkerGlyph(lc::toolbox::Port* port, std::int16_t index, bool alternate)
{
    if (!port || port->dc == 0 || index < 0 || index >= kMarkerNone)
        return;
    if (index > kMarkerLastGlyph) {
        const auto c = static_cast<char>(MarkerSubstitute(index));
        if (c != 0)
            TextAtPen(port->dc, &c, 1);
        return;
    }
    DrawIconGlyph(port, alternate ? kAlternateMarkerGlyph : static_cast<std::uint8_t>(kFirstMarkerGlyph + index),
                  index == kMarkerTab);
}

void DrawStoryEndMark(lc::toolbox::Port* port)
{
    if (port && port->dc != 0)
        DrawIconGlyph(port, kStoryEndGlyph, false);
}

// The port and tab width count only in the call that makes the font; later calls return the same
// object whatever they pass. To measure anew, call DestroyStoryIconFont first.
StoryIconFont* EnsureStoryIconFont(lc::toolbox::Port* port, std::int16_t tabWidthTwips)
{
    if (g_iconFont == nullptr) {
        char palette[kPaletteFaceNameSize] = {};
        GetPaletteFontSpec(palette, nullptr, nullptr);
        auto* made = new StoryIconFont(port, tabWidthTwips, IconGlyphHeightFor(palette));
        // A failed font is not kept, so the next call tries again.
        if (!lc::toolbox::IsObjectConstructed(made)) {
            delete made;
            return nullptr;
        }
        g_iconFont = made;
    }
    return g_iconFont;
}

void DestroyStoryIconFont()
{
    delete g_iconFont;
    // DrawIconGlyph tests this pointer, so markers drawn after this leave out their glyphs until
    // the font is made again.
    g_iconFont = nullptr;
}
