// The palettes' icon buttons and button strips: a bevelled push or toggle button whose one-
// character label is drawn as text, or, in the palette font, as the picture numbered 600 + the
// character (taken as a signed byte): the icon font's glyph of that picture, at most 32 pixels
// high (nothing is drawn for a missing picture); and a row or column of such buttons of which
// one is selected.
//
//   PaletteButtonStrip strip("UV", 2, false);
//   strip.Layout(RECT{340, 4, 388, 22});                 // two buttons of 24
//   DrawIconButton(dc, strip.ButtonRect(0), strip.Label(0).c_str(), look);
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// The face whose labels are drawn as pictures.
inline constexpr const char* kPaletteFontFace = "Orrin Palette Font";
inline constexpr LONG kPalettePictureSize = 32;

// 600 + the label character taken as a signed byte (a Hangul lead byte gives less than 600).
[[nodiscard]] int IconPictureNumber(char label);

// Picture `id` (a bitmap resource: DIB header, colour table, rows; 1 or 4 bits, size x size)
// of `library` drawn centred in `cell`; false, nothing drawn, when it is missing or malformed.
bool DrawPalettePicture(HDC dc, HMODULE library, int id, LONG size, const RECT& cell);

struct IconButtonLook {
    bool paletteFont = false;   // the label's font is kPaletteFontFace
    bool on = false;            // a toggle that is on, or the strip's selected button
    bool mixed = false;         // a toggle in its third state
    bool enabled = true;
    bool rightAligned = false;
};
// The label is the button's text (a double-byte character takes two bytes); its first byte
// chooses the picture.
void DrawIconButton(HDC dc, const RECT& r, const char* label, const IconButtonLook& look);

class PaletteButtonStrip {
public:
    // `labels` holds every button's characters, each button taking an equal run.
    PaletteButtonStrip(std::string labels, int count, bool vertical);
    // The buttons placed in `area`; false (no buttons) for a count of 0, a size below 1, or
    // labels shorter than the count.
    bool Layout(const RECT& area);
    [[nodiscard]] int Count() const { return static_cast<int>(m_buttons.size()); }
    [[nodiscard]] RECT ButtonRect(int index) const;
    [[nodiscard]] std::string Label(int index) const;
    // The button under a point, -1 for none.
    [[nodiscard]] int ButtonAt(POINT at) const;
    // False for an index not below the count.
    bool SelectStripButton(int index);
    [[nodiscard]] int Selected() const { return m_selected; }
    [[nodiscard]] int PreviouslySelected() const { return m_previous; }

private:
    std::string m_labels;
    int m_count;
    bool m_vertical;
    int m_selected = 0;
    int m_previous = 0;
    std::vector<RECT> m_buttons;
};

// The button extent of a strip without a given size: the strip's extent / count, one more
// when the remainder is exactly 1; false for a count below 1 or an extent below 1.
bool GetStripButtonExtent(LONG extent, int count, LONG* out);
