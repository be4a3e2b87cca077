// The client of the outline font rasteriser: its entries bound by name, and the small set of
// calls the rest of the program makes, each with a defined failure value.
//
//   HFONT previous = 0;
//   if (FrxIsActive())
//       FrxSelectFont(dc, font, &previous);   // the rasteriser's own selection
//   else
//       previous = static_cast<HFONT>(SelectObject(dc, font));
//
// The rasteriser on this system (platform/fontraster) is not running: FrxIsActive answers 0 and
// every caller takes its plain path (SelectObject, the plain enumeration of faces). The binding
// is still made and undone as a running one would be, so the wrappers' answers are those a
// client must handle: kFrxInactive when the rasteriser is not active, kFrxMissing when it is
// active but lacks the entry.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/fontraster/FontRaster.h"

#include <cstdint>

inline constexpr int kFrxInactive = lc::fontraster::kFrxInactive;
inline constexpr int kFrxMissing = lc::fontraster::kFrxMissing;

// Binds the entries when not bound and asks FRXIsUp: 1 (and the rasteriser counts as active)
// when it answers nonzero; otherwise the binding is undone and 0.
int FrxIsActive();
// FRXSelectObject with option 6: *previous the font selected before.
int FrxSelectFont(HDC dc, HFONT font, HFONT* previous);
// Nonzero when the DC's current font is one of the rasteriser's.
int FrxFontSelected(HDC dc);
// Whether the rasteriser has the face; *out its information (kind 1: a multiple-master
// instance).
int FrxFontAvailable(const char* face, int weight, int italic, int reserved1, int reserved2,
                     lc::fontraster::FontInfo* out);
int FrxEnumMMFonts(lc::fontraster::EnumProc proc, LPARAM data);
int FrxGetPostScriptName(const char* face, char* out, int size);
int FrxGetFontPaths(const char* face, char* outlinePath, int outlineSize, char* metricsPath,
                    int metricsSize);
int FrxGetVersion();
int FrxXYShowText(HDC dc, int x, int y, const char* text, int count, const int* dx);
int FrxBBoxBaseXYShowText(HDC dc, int x, int y, const char* text, int count, const int* dx,
                          RECT* bounds);
// Clears the table and the active flag; kFrxInactive when nothing was bound, else 0.
int FrxUnbind();
