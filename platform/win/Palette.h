// Stands in for the logical-palette calls of the graphics layer: CreatePalette, SelectPalette,
// RealizePalette, the entry calls, GetNearestPaletteIndex, GetNearestColor and UpdateColors.
//
// Our screen is true colour (GetDeviceCaps answers no RC_PALETTE), so a realized palette maps
// nothing into the hardware: RealizePalette answers 0 entries, GetNearestColor answers the
// colour's own RGB and UpdateColors does nothing. The calls still keep their books exactly:
// palettes hold their entries, a DC remembers the palette selected into it, and stale handles
// are refused, so that code written for a palette display runs unchanged here.
//
// HPALETTE is an id into a table of its own; DeleteObject deletes a palette like any other
// drawing object (it need not be deselected first; a DC that still names it falls back to
// no palette).
//
// All calls are made from the window-manager thread.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Gdi.h"

#include <cstddef>
#include <cstdint>

using HPALETTE = std::uint32_t;

struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
using PALETTEENTRY = tagPALETTEENTRY;
static_assert(sizeof(PALETTEENTRY) == 4);

// A version word (0x300), the entry count, then the entries.
struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
using LOGPALETTE = tagLOGPALETTE;
static_assert(offsetof(LOGPALETTE, palNumEntries) == 2);
static_assert(offsetof(LOGPALETTE, palPalEntry) == 4);

inline constexpr WORD kLogPaletteVersion = 0x300;
inline constexpr BYTE PC_RESERVED = 0x01;
inline constexpr BYTE PC_EXPLICIT = 0x02;
inline constexpr BYTE PC_NOCOLLAPSE = 0x04;

inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr UINT WM_PALETTECHANGED = 0x0311;

// A palette of palNumEntries (1..1024) entries copied from `palette`; 0 for a null record, a
// version other than 0x300 or a count out of range.
[[nodiscard]] HPALETTE CreatePalette(const LOGPALETTE* palette);

// Selects `palette` into `dc` and answers the palette selected before (0 when none was);
// palette 0 returns the DC to no palette. 0 for a bad DC or a stale palette, and nothing
// changes. `forceBackground` changes nothing on our screen.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);

// Maps the DC's palette into the system palette: the number of entries that changed, which on
// our true-colour screen is always 0. GDI_ERROR (as UINT) for a bad DC.
UINT RealizePalette(HDC dc);

// Entries [start, start + count) of the palette, clipped to its size; answers how many were
// set or read, 0 for a stale palette, a null buffer or a start beyond the end.
// GetPaletteEntries with a null buffer answers the palette's entry count.
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// The screen's system palette, 256 entries: the 20 static colours at 0-9 and 246-255 and
// black between (nothing is ever realized into it). Answers the entries copied, 0 for a bad
// DC; a null buffer answers 256.
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);

// The index of the entry nearest `color` (least squared distance over red, green and blue;
// the lowest index among equals). CLR_INVALID for a stale palette.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);

// The colour the device shows for `color`: on our screen its RGB (a palette-relative colour
// loses its flag). CLR_INVALID for a bad DC, and for a palette-index colour (0x01 in the high
// byte), which this platform does not support.
COLORREF GetNearestColor(HDC dc, COLORREF color);

// Redraws the DC's pixels for a changed system palette: nothing to do on our screen. FALSE
// for a bad DC.
BOOL UpdateColors(HDC dc);

namespace lc::win {

// How many palettes are alive: for leak tests.
[[nodiscard]] int CountPalettes();

}  // namespace lc::win
