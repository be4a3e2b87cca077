// The program's icon font, as lc_iconfont writes it at build time and as the program draws
// with it: the face it names, and which character draws which glyph. The face is a symbol
// face: byte b of a text drawn in it is its character b.
//
//   CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 3, CLIP_DEFAULT_PRECIS, 2,
//               VARIABLE_PITCH, kIconFontFace);
//   const char c = IconFontCharOfIcon(901);                      // the globe
//   const std::uint8_t g = PalettePictureGlyph(600 + 'A');       // the pointer's picture
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr const char* kIconFontFace = "Orrin Icon Font";

// The page icons: 33-36 the masters (left, right; outlined, then solid), 37-40 the pages in
// the same order, 41 and 42 the scroll arrows; '0'-'9' the labels' digits.
inline constexpr std::uint8_t kIconGlyphFirstSheet = 33;
inline constexpr std::uint8_t kIconGlyphScrollBack = 41;
inline constexpr std::uint8_t kIconGlyphScrollOn = 42;

// The story editor's visible characters: 144-149 the markers of its table (tab, paragraph,
// line break, hyperlink, characters 24 and 17), 150 the story's end, 155 the tab's
// alternate form.
inline constexpr std::uint8_t kIconGlyphFirstMarker = 144;
inline constexpr std::uint8_t kIconGlyphStoryEnd = 150;
inline constexpr std::uint8_t kIconGlyphAlternateTab = 155;

// The row icons: 800-806 of the colours palette from 160, 900 and 901 of the hyperlinks
// palette from 167.
inline constexpr std::uint8_t kIconGlyphFirstColourIcon = 160;
inline constexpr std::uint8_t kIconGlyphFirstLinkIcon = 167;

// The character of row icon `id` (800-806, 900, 901); 0 for any other.
[[nodiscard]] constexpr char IconFontCharOfIcon(int id)
{
    if (id >= 800 && id <= 806)
        return static_cast<char>(kIconGlyphFirstColourIcon + id - 800);
    if (id >= 900 && id <= 901)
        return static_cast<char>(kIconGlyphFirstLinkIcon + id - 900);
    return 0;
}

// The palettes' pictures 600 + c: the characters c that have one, each drawn by the glyph
// kIconGlyphFirstPalettePicture + its place here. In order: the control palette's apply
// button (the mode, tool or object kind it shows), its toggles (proportional on and off,
// printer resolution on and off), the type style strip (normal, bold, italic, underline,
// reverse, strikethrough, small caps, all caps, superscript, subscript), the alignment strip
// (left, right, centred, justified, force-justified), the grid strip (off, on), the resize
// and crop strip, the two flips (horizontal, vertical) and the character and paragraph views.
inline constexpr std::string_view kPalettePictureChars =
    "AQmJB:D>E?/@|L=IFHGMNOPT}C;<"
    "UVop"
    "nbiurskc^_"
    "12345"
    "-#"
    "zy"
    "hv"
    "tq";
inline constexpr std::uint8_t kIconGlyphFirstPalettePicture = 169;
static_assert(kIconGlyphFirstPalettePicture + kPalettePictureChars.size() <= 256);

// The glyph of picture `picture` (600 + a character taken as a signed byte); 0 when the font
// has none.
[[nodiscard]] constexpr std::uint8_t PalettePictureGlyph(int picture)
{
    const int c = picture - 600;
    if (c <= 0 || c > 127)
        return 0;
    const std::size_t at = kPalettePictureChars.find(static_cast<char>(c));
    return at == std::string_view::npos
               ? 0
               : static_cast<std::uint8_t>(kIconGlyphFirstPalettePicture + at);
}
