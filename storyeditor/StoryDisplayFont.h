// The story editor's display fonts: the two process-wide width-table slots (roman and the
// system's double-byte face), the icon font that draws paragraph marks, tabs and the other
// special characters, and the table of those marker characters.
//
//   DisplayFontSlot* roman = GetDisplayFontSlot(0);
//   if (!roman->SlotMatches(face, size)) { ... measure, then roman->SetSlotFace(face, size); }
//   const std::uint32_t* widths = roman->Table(style);   // null: measured by the system
//
//   StoryIconFont* icons = EnsureStoryIconFont(&port, tabWidthTwips);
//   x = icons->TabStop(x);
//
// The measuring itself belongs to the layout (StoryTextLayout.h), which holds the port, the
// selected slot and style and the formatting run they were chosen for.
#pragma once

#include "foundation/IconFontGlyphs.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/toolbox/FontObject.h"
#include "platform/toolbox/Object.h"

#include <cstdint>

inline constexpr lc::ErrCode kErrIconFontNotMade = 12902;

// Slots of the display font.
inline constexpr std::int16_t kSlotRoman = 0;
inline constexpr std::int16_t kSlotDoubleByte = 1;        // the system code page's script
inline constexpr std::int16_t kSlotOtherDoubleByte = 2;   // another script: slot 1's tables
inline constexpr int kDisplaySlotCount = 2;

// Style bits that change a glyph's look (TypeSpec word 10): bold 0x001, italic 0x002 choose
// the table; a style with any of these bits has none and is measured by the system.
inline constexpr std::uint16_t kStyleTableBits = 0x0003;
inline constexpr std::uint16_t kStyleNoTableBits = 0x0008 | 0x0010 | 0x0200 | 0x0400;
// Raised and lowered text: shown 2 points smaller.
inline constexpr std::uint16_t kStyleSmallerBits = 0x0200 | 0x0400;

// Slot 1's table entry holding the width of one double-byte character.
inline constexpr int kDbcsCellEntry = 20;

// The story editor's display sizes in points.
inline constexpr std::int16_t kMinDisplaySize = 6;
inline constexpr std::int16_t kMaxDisplaySize = 72;

// The default faces of the slots: "Times New Roman" and the system's double-byte face.
[[nodiscard]] const char* DisplayFaceName(std::int16_t slot);

class DisplayFontSlot : public lc::toolbox::Object {
public:
    // Four 256-entry tables in a locked movable block; without the block (memory short) the
    // slot has no tables and every style is measured by the system.
    DisplayFontSlot();
    ~DisplayFontSlot() override;

    // The table of `style` (plain, bold, italic, bold italic), or null for a style with a bit
    // of kStyleNoTableBits or a slot without tables.
    [[nodiscard]] const std::uint32_t* Table(std::uint16_t style) const;
    [[nodiscard]] std::uint32_t* WritableTable(std::uint16_t style);
    [[nodiscard]] bool SlotMatches(const char* face, std::int16_t size) const;
    void SetSlotFace(const char* face, std::int16_t size);
    // How often the tables were measured, for the checks that slots are shared.
    [[nodiscard]] std::int32_t MeasureCount() const { return m_measured; }

private:
    HGLOBAL m_block = 0;
    std::uint32_t* m_tables = nullptr;
    char m_face[64] = {};
    std::int16_t m_size = 0;
    bool m_hasFace = false;
    std::int32_t m_measured = 0;
};

// The global slots (0 roman, 1 double-byte), made on first use; null for another number or
// when memory is short.
DisplayFontSlot* GetDisplayFontSlot(std::int16_t slot);
// Destroys both slots (at exit; the next use makes them again).
void DestroyDisplayFontSlots();

// Marker characters: the story codes drawn as icon glyphs or substitutes.
inline constexpr std::int16_t kMarkerTab = 0;
inline constexpr std::int16_t kMarkerParagraph = 1;
inline constexpr std::int16_t kMarkerLineBreak = 2;
inline constexpr std::int16_t kMarkerHyperlink = 3;
inline constexpr std::int16_t kMarkerLastGlyph = 5;   // indexes 0-5 are icon glyphs 144-149
inline constexpr std::int16_t kMarkerNone = 19;
inline constexpr std::uint8_t kFirstMarkerGlyph = kIconGlyphFirstMarker;
inline constexpr std::uint8_t kStoryEndGlyph = kIconGlyphStoryEnd;
inline constexpr std::uint8_t kAlternateMarkerGlyph = kIconGlyphAlternateTab;

// The index of a marker code in the table of 18 (code 20 looked up as 17); kMarkerNone when
// it is none.
[[nodiscard]] std::int16_t MarkerIndex(std::uint8_t code);
// The character a substitute marker (index above 5) is drawn and measured as; 0 for the
// icon glyphs and kMarkerNone.
[[nodiscard]] std::uint8_t MarkerSubstitute(std::int16_t index);
// The first byte at or after `start` within `count` bytes of `text` that is a special code of
// the character-class table (kCharClassSpecial); start + count when none.
[[nodiscard]] std::uint32_t FindMarker(const char* text, std::uint32_t start,
                                       std::uint32_t count);

// The icon font object: its face (kIconFontFace) at 16 points, the widths of glyphs 144 to
// 149, and the tab stops every 2^tabShift pixels with tabOffset pixels kept before a stop.
class StoryIconFont : public lc::toolbox::Object {
public:
    // Measured on `port`; `tabWidthTwips` the story editor defaults' tab width; `glyphHeight`
    // the room the glyphs need above the baseline. Fails with kErrIconFontNotMade when the
    // font cannot be realised.
    StoryIconFont(lc::toolbox::Port* port, std::int16_t tabWidthTwips, std::int16_t glyphHeight);
    ~StoryIconFont() override = default;

    // The tab stop after x (from the text column's left edge).
    [[nodiscard]] std::int32_t TabStop(std::int32_t x) const
    {
        return ((x + tabOffset + (1 << tabShift)) >> tabShift) << tabShift;
    }

    lc::toolbox::FontObject font;
    std::int16_t glyphWidths[6] = {};
    std::int16_t tabShift = 0;
    std::int16_t tabOffset = 0;
    std::int16_t glyphHeight = 11;
    std::int16_t glyphDepth = 0;
};

inline constexpr std::int16_t kIconFontSize = 16;
inline constexpr std::int16_t kDefaultIconGlyphHeight = 11;

// The room the icon glyphs need above the baseline for the palette font `paletteFace`: 7 when
// it is the face of resource string 10056, 11 for 10057, 13 for 10101, 11 otherwise.
[[nodiscard]] std::int16_t IconGlyphHeightFor(const char* paletteFace);

// Draw the marker of `index` (MarkerIndex) at the port's pen, which moves past it: a
// substitute as text in the port's font; an icon glyph (155 instead when `alternate`) on a
// transparent background in the icon font, the port's font selected again after. A tab's pen
// goes back to where its glyph started. Nothing without the icon font for the glyphs.
void DrawMarkerGlyph(lc::toolbox::Port* port, std::int16_t index, bool alternate);
// The end-of-story mark, icon glyph 150, the same way.
void DrawStoryEndMark(lc::toolbox::Port* port);

// The global icon font object, made on first use on `port` with the tab width given (1440
// twips when none was ever given) and the glyph height of the palette font chosen at start-up;
// null when it cannot be made.
StoryIconFont* EnsureStoryIconFont(lc::toolbox::Port* port, std::int16_t tabWidthTwips = 1440);
void DestroyStoryIconFont();
