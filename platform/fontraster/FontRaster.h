// The font rasteriser's side of its binding: the entries a client binds by name. This system
// has no such rasteriser (its outline faces, Type 1 included, are drawn by the font layer of
// platform/win), so every entry answers that the rasteriser is not running: FRXIsUp answers
// 0, FRXGetVersion 0, every other entry kFrxInactive and writes nothing.
//
//   auto isUp = reinterpret_cast<lc::fontraster::IsUpProc>(lc::fontraster::FindEntry("FRXIsUp"));
//   if (!isUp || isUp() == 0) ... the plain path
//
// The entries' arguments are those a client passes; none is read.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>

namespace lc::fontraster {

// What a client's wrappers answer: the rasteriser is not running / lacks the entry.
inline constexpr int kFrxInactive = -6;
inline constexpr int kFrxMissing = -5;

// The entry names, in the order a client's table binds them.
inline constexpr std::size_t kEntryCount = 19;
inline constexpr const char* kEntryNames[kEntryCount] = {
    "FRXIsUp",          "FRXAddFont",         "FRXBBoxBaseXYShowText", "FRXBeginFontChange",
    "FRXForceFontChange", "FRXEndFontChange", "FRXEnumFonts",          "FRXEnumMMFonts",
    "FRXFontAvailable", "FRXFontSelected",    "FRXGetFontBBox",        "FRXGetFontPaths",
    "FRXGetMenuName",   "FRXGetOutline",      "FRXGetPostScriptName",  "FRXGetVersion",
    "FRXRemoveFont",    "FRXSelectObject",    "FRXXYShowText",
};

// What FRXFontAvailable fills: kind 1 for a multiple-master instance.
struct FontInfo {
    std::int16_t kind = 0;
    std::int16_t flags = 0;
    char fullName[64] = {};
};

// Callback of FRXEnumFonts / FRXEnumMMFonts: nonzero to go on.
using EnumProc = int (*)(const char* faceName, const char* fullName, LPARAM data);

// The entries' types.
using IsUpProc = int (*)();
using AddFontProc = int (*)(const char* path);
using BBoxBaseXYShowTextProc = int (*)(HDC dc, int x, int y, const char* text, int count,
                                      const int* dx, RECT* bounds);
using BeginFontChangeProc = int (*)();
using ForceFontChangeProc = int (*)();
using EndFontChangeProc = int (*)();
using EnumFontsProc = int (*)(EnumProc proc, LPARAM data);
using EnumMMFontsProc = int (*)(EnumProc proc, LPARAM data);
using FontAvailableProc = int (*)(const char* face, int weight, int italic, int reserved1,
                                  int reserved2, FontInfo* out);
using FontSelectedProc = int (*)(HDC dc);
using GetFontBBoxProc = int (*)(HDC dc, RECT* out);
using GetFontPathsProc = int (*)(const char* face, char* outlinePath, int outlineSize,
                                 char* metricsPath, int metricsSize);
using GetMenuNameProc = int (*)(const char* face, char* out, int size);
using GetOutlineProc = int (*)(HDC dc, UINT character, void* out, int size);
using GetPostScriptNameProc = int (*)(const char* face, char* out, int size);
using GetVersionProc = int (*)();
using RemoveFontProc = int (*)(const char* path);
using SelectObjectProc = int (*)(HDC dc, HFONT font, int option, HFONT* previous);
using XYShowTextProc = int (*)(HDC dc, int x, int y, const char* text, int count,
                              const int* dx);

// The entry of that name (cast to its type above), or null for a name not in kEntryNames
// (and for a null name).
[[nodiscard]] void* FindEntry(const char* name);

}  // namespace lc::fontraster
