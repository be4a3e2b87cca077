// The rasteriser's entries, every one answering that it is not running.
#include "platform/fontraster/FontRaster.h"

#include <cstring>

namespace lc::fontraster {
namespace {

// Answers 0 where most entries answer kFrxInactive, because a client tests this result against 0:
// -6 is nonzero and would read as a running rasteriser.
int IsUp() { return 0; }
int AddFont(const char*) { return kFrxInactive; }
int BBoxBaseXYShowText(HDC, int, int, const char*, int, const int*, RECT*) { return kFrxInactive; }
int BeginFontChange() { return kFrxInactive; }
int ForceFontChange() { return kFrxInactive; }
int EndFontChange() { return kFrxInactive; }
int EnumFonts(EnumProc, LPARAM) { return kFrxInactive; }
int EnumMMFonts(EnumProc, LPARAM) { return kFrxInactive; }
// The FontInfo stays as the caller set it, so a client must look at the result before it reads any
// field.
int FontAvailable(const char*, int, int, int, int, FontInfo*) { return kFrxInactive; }
int FontSelected(HDC) { return kFrxInactive; }
int GetFontBBox(HDC, RECT*) { return kFrxInactive; }
int GetFontPaths(const char*, char*, int, char*, int) { return kFrxInactive; }
int GetMenuName(const char*, char*, int) { return kFrxInactive; }
int GetOutline(HDC, UINT, void*, int) { return kFrxInactive; }
int GetPostScriptName(const char*, char*, int) { return kFrxInactive; }
int GetVersion() { return 0; }
int RemoveFont(const char*) { return kFrxInactive; }
int SelectObject(HDC, HFONT, int, HFONT*) { return kFrxInactive; }
int XYShowText(HDC, int, int, const char*, int, const int*) { return kFrxInactive; }

// In the order of kEntryNames.
void* const kEntries[kEntryCount] = {
    reinterpret_cast<void*>(&IsUp),
    reinterpret_cast<void*>(&AddFont),
    reinterpret_cast<void*>(&BBoxBaseXYShowText),
    reinterpret_cast<void*>(&BeginFontChange),
    reinterpret_cast<void*>(&ForceFontChange),
    reinterpret_cast<void*>(&EndFontChange),
    reinterpret_cast<void*>(&EnumFonts),
    reinterpret_cast<void*>(&EnumMMFonts),
    reinterpret_cast<void*>(&FontAvailable),
    reinterpret_cast<void*>(&FontSelected),
    reinterpret_cast<void*>(&GetFontBBox),
    reinterpret_cast<void*>(&GetFontPaths),
    reinterpret_cast<void*>(&GetMenuName),
    reinterpret_cast<void*>(&GetOutline),
    reinterpret_cast<void*>(&GetPostScriptName),
    reinterpret_cast<void*>(&GetVersion),
    reinterpret_cast<void*>(&RemoveFont),
    reinterpret_cast<void*>(&SelectObject),
    reinterpret_cast<void*>(&XYShowText),
};

}  // namespace

// Turns a name into an entry by position: the index that matches in kEntryNames is used unchanged
// in kEntries. "FRXGetVersion" matches at index 15, and kEntries[15] is GetVersion. A row moved in
// one table alone would hand out a function of another signature, which the caller's cast cannot
// detect.
void* FindEntry(const char* name)
{
    // Checked first because strcmp has no defined behaviour for a null pointer.
    if (!name)
        return nullptr;
    // Both tables are declared with kEntryCount, so this bound fits both; a list with too few rows
    // would still compile and leave null at its tail.
    for (std::size_t i = 0; i < kEntryCount; ++i)
        if (std::strcmp(kEntryNames[i], name) == 0)
            return kEntries[i];
    return nullptr;
}

}  // namespace lc::fontraster
