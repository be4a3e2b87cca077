// The application palette: on a 256-colour palette display the program draws with its own
// logical palette of 256 entries, rebuilt from the current publication's colours whenever they
// change, so that page colours show without dithering. Application entries 0-235 sit at
// palette indices 10-245, between the 20 static colours the system keeps for itself. On any
// other display (ours is true colour) the palette is still built and kept, but realizing it
// changes nothing visible and colours are made palette-relative only where no DC is given.
//
//   RebuildAppPalette(pubWindow);                 // after the publication's colours change
//   SetTextColor(dc, ToPaletteColor(color, dc));
//
// The palette and its block are process-wide state of the window-manager thread.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Palette.h"

#include <functional>

inline constexpr int kAppPaletteEntryCount = 236;
inline constexpr int kAppPaletteFirstIndex = 10;
inline constexpr int kAppPaletteSize = 256;
// The flag that makes a colour palette-relative.
inline constexpr COLORREF kPaletteRelativeFlag = 0x02000000u;

// The palette's own calls: palette messages rebuild the palette only for the program's main
// window (RegisteredMainWindow, view/DrawPipeline.h); the publication's colours are the
// colour records of the current publication in list order, read through the colour table
// (store/services/ColorServices.h; none while it is not registered); the page view
// invalidated is the publication window the pipeline paints (PubWindow).
//
// The colours palette shows the new colours through the palettes' table
// (redrawColorsPalette). What waits for a subsystem not built yet; a null entry is left out
// where it is used.
struct AppPaletteHooks {
    // FIXME(image library session): when colour management applies to the display, the image
    // library's port kind and inverse colour table refreshed for `dc`.
    void (*refreshImageTables)(HDC dc) = nullptr;
};
void SetAppPaletteHooks(const AppPaletteHooks& hooks);

// True when the screen is a palette device (RC_PALETTE) with 236..256 palette entries.
[[nodiscard]] bool IsPaletteDisplay();

// The application palette, 0 while there is none.
[[nodiscard]] HPALETTE GetAppPalette();
// Deletes the palette and its block (at shutdown); the next rebuild makes them again.
void FreeAppPalette();

// mode 1 sets the suspend flag, 2 clears it, 4 toggles it, any other value only reads it;
// answers the previous value (0 or 1). While suspended a rebuild does not realize the palette.
int SetPaletteSuspended(int mode);

// `color` made palette-relative when the application palette exists and `dc` (the DC being
// drawn into; 0 for none) is null or a palette device; otherwise unchanged.
[[nodiscard]] COLORREF ToPaletteColor(COLORREF color, HDC dc);

// Sets application entry `entry` (0..235, palette index entry + 10) and answers the
// palette-relative RGB. CLR_INVALID (nothing changed) for an entry out of range or when there
// is no palette.
COLORREF SetAppPaletteEntry(int entry, int red, int green, int blue);

// Selects the application palette into `dc` (foreground) and realizes it: the entries that
// changed, GDI_ERROR (as UINT) for a bad DC or when there is no palette.
UINT RealizeAppPalette(HDC dc);

// build 0 frees the palette and its block (answers 0). Otherwise fills the 236 application
// entries (creating the palette, from the system palette, on first use):
//   1. entries 0 and 1 are RGB(0, 0, 1) and RGB(0, 0, 2);
//   2. the publication's colours in list order, each one that is not a static colour;
//   3. up to 16 greys stepping down from 255, static ones left out;
//   4. a colour cube over the entries still free, static ones left out;
//   5. any entries still free: the complements of the entries before them, taken backwards.
// Answers 0, or -1 when the palette or its block cannot be made (nothing is left made).
int BuildAppPalette(HWND window, int build);

// BuildAppPalette(window, 1); when not suspended and the display is a palette device, realizes
// the palette in a DC of `window`, refreshes the colours palette and invalidates the page
// view; then refreshes the image tables for the display information context.
void RebuildAppPalette(HWND window);

// The palette messages of `window`: WM_PALETTECHANGED from another window (`wParam`) realizes
// the palette in the main window's DC (UpdateColors when entries changed) and notes that the
// system palette changed. WM_QUERYNEWPALETTE, or any message while such a change is noted, to
// the main window rebuilds the palette, realizes it in the window's DC, refreshes the colours
// palette and the page view when entries changed (or after a foreign change), refreshes the
// image tables for that DC and clears the note. Answers TRUE when the palette was realized for
// WM_QUERYNEWPALETTE, else 0.
LRESULT OnPaletteMessage(HWND window, UINT message, WPARAM wParam);

// On a raster display, a colour other than white that `dc` shows as white is darkened channel
// by channel (each channel lowered by its distance from 255, or by 5 when it is 255, never
// below 0) until it no longer shows as white; answers the colour the device shows for the
// result. Any other device or colour is answered unchanged.
[[nodiscard]] COLORREF NearestVisibleColor(HDC dc, COLORREF color);

// The darkening loop of NearestVisibleColor over any "colour shown for" mapping: stops at
// black whatever the mapping answers.
[[nodiscard]] COLORREF DarkenUntilVisible(COLORREF color,
                                          const std::function<COLORREF(COLORREF)>& shownAs);

// Frees the palette and forgets the hooks and flags: for tests and shutdown.
void ResetAppPalette();
