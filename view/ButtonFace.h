// Labelled buttons drawn by hand: a bevelled face, or a flat one while the flat button style is
// set, with a black border and the label centred.
//
//   DrawButtonFace(dc, kButtonFacePressed, rect, "OK", font);
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

// Flag bits of DrawButtonFace.
inline constexpr std::uint16_t kButtonFaceWhite = 0x0001;     // a white face
inline constexpr std::uint16_t kButtonFaceNoBevel = 0x0002;   // no bevel
inline constexpr std::uint16_t kButtonFacePressed = 0x0004;   // the pressed style

// The flat-style word: while it is set DrawButtonFace draws DrawFlatButtonFace.
void SetFlatButtonStyle(std::uint16_t flat);
[[nodiscard]] std::uint16_t FlatButtonStyle();

// The bevel width of a button: a tenth of its smaller side, 2 where that would be 1.
[[nodiscard]] int ButtonBevelWidth(const RECT& rect);

// A labelled button in `dc`: unless flags bit 1, a bevel in the button-face colour with the
// button-shadow colour along its right and bottom sides (along its left and top sides in the
// pressed style, bit 2); then the face inside it (white with bit 0, else the button-face
// colour); a black one-pixel border round `rect`; `text` centred in the face (shifted one pixel
// right and down when pressed) in `font` (0: the DC's font), black on a transparent
// background. The DC's font, colours and background mode are put back. Nothing for a null dc
// or an empty rectangle; a null text draws no label.
void DrawButtonFace(HDC dc, std::uint16_t flags, const RECT& rect, const char* text, HFONT font);
// The same without the bevel.
void DrawFlatButtonFace(HDC dc, std::uint16_t flags, const RECT& rect, const char* text,
                        HFONT font);
