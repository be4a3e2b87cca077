// Logical palettes on a true-colour screen: a table of palettes and the palette each DC has
// selected. See Palette.h.
#include "platform/win/Palette.h"

#include "platform/win/PaletteInternal.h"

#include "platform/base/ErrCode.h"
#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace lc::win {
namespace {

// palNumEntries is a 16-bit word, so a record could claim up to 65535 entries; CreatePalette
// refuses counts above this limit before it reads any of them.
constexpr UINT kMaxPaletteEntries = 1024;
constexpr UINT kSystemPaletteSize = 256;

struct LogicalPalette {
    std::vector<PALETTEENTRY> entries;
};

// The two members must agree: `selected` holds handles, not pointers, so a palette leaving
// `palettes` needs its selections dropped too, as DeletePaletteObject does. The calls below reach
// both through State().
struct PaletteState {
    HandleTable<LogicalPalette> palettes{lc::kPaletteSeed};
    // The palette selected into each DC that has one. An entry goes when the DC selects
    // palette 0 again or its palette is deleted; DC ids are never reused, so an entry left by
    // a deleted DC names nothing live.
    std::unordered_map<HDC, HPALETTE> selected;
};

PaletteState& State()
{
    // Built on the first call, so static initializers elsewhere may use palettes without depending
    // on initialization order.
    static PaletteState state;
    return state;
}

bool IsDc(HDC dc)
{
    const DWORD type = GetObjectType(dc);
    return type == OBJ_DC || type == OBJ_MEMDC;
}

// Null for a handle the table doesn't know; the error is left to the caller, which picks the code.
// The table keeps ownership, so the pointer must not be held past the palette's deletion.
LogicalPalette* FindPalette(HPALETTE palette)
{
    LogicalPalette* found = nullptr;
    if (State().palettes.Find(palette, &found) != kNoErr)
        return nullptr;
    return found;
}

// The 20 colours the system keeps for itself: 0-9 at the start, 246-255 at the end.
constexpr std::array<PALETTEENTRY, 20> kStaticColors = {{
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};

PALETTEENTRY SystemEntry(UINT index)
{
    if (index < 10)
        return kStaticColors[index];
    // The last ten indices map to the second half of the table: 246 - 236 = 10 and 255 - 236 = 19.
    if (index >= kSystemPaletteSize - 10)
        return kStaticColors[index - (kSystemPaletteSize - 20)];
    return PALETTEENTRY{0, 0, 0, 0};
}

}  // namespace

bool DeletePaletteObject(std::uint32_t handle)
{
    PaletteState& state = State();
    if (!state.palettes.Lookup(handle))
        return false;
    // Several DCs may have the same palette selected, so the whole map is walked. erase() answers
    // the next iterator, which is why only the other branch advances. Without this pass
    // SelectPalette could answer a deleted handle as the previous palette.
    for (auto it = state.selected.begin(); it != state.selected.end();) {
        if (it->second == handle)
            it = state.selected.erase(it);
        else
            ++it;
    }
    IgnoreCode(state.palettes.Remove(handle), "found just before");
    return true;
}

int CountPalettes()
{
    return static_cast<int>(State().palettes.Count());
}

}  // namespace lc::win

using namespace lc;
using namespace lc::win;

HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palVersion != kLogPaletteVersion || palette->palNumEntries == 0 ||
        palette->palNumEntries > kMaxPaletteEntries) {
        IgnoreCode(Fail(kErrRefused), "not a version 0x300 palette of 1..1024 entries");
        return 0;
    }
    auto made = std::make_unique<LogicalPalette>();
    // palPalEntry is declared with one element but the entries run on past the struct, so the
    // caller's block must really hold palNumEntries of them. They are copied, and the record may
    // be freed afterwards.
    made->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    const HPALETTE handle = State().palettes.Add(std::move(made));
    if (!handle)
        IgnoreCode(Fail(kErrNoMemory), "palette table full");
    return handle;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL /*forceBackground*/)
{
    if (!IsDc(dc))
        return 0;
    // Palette 0 skips the lookup because it means deselect, not a stale handle.
    if (palette != 0 && !FindPalette(palette)) {
        IgnoreCode(Fail(kErrBadHandle), "stale palette");
        return 0;
    }
    PaletteState& state = State();
    // Read before the map changes, since the erase or assignment below overwrites it. Selecting A,
    // then B, then 0 answers 0, A and B.
    HPALETTE previous = 0;
    if (auto it = state.selected.find(dc); it != state.selected.end())
        previous = it->second;
    if (palette == 0)
        state.selected.erase(dc);
    else
        state.selected[dc] = palette;
    return previous;
}

UINT RealizePalette(HDC dc)
{
    if (!IsDc(dc))
        return static_cast<UINT>(GDI_ERROR);
    return 0;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    LogicalPalette* target = FindPalette(palette);
    // Refusing start >= size also keeps the unsigned `size - start` below from wrapping.
    if (!target || !entries || start >= target->entries.size()) {
        IgnoreCode(Fail(kErrRefused), "stale palette, no entries or start beyond the end");
        return 0;
    }
    const UINT size = static_cast<UINT>(target->entries.size());
    // Compares count with the room left instead of computing start + count, which could overflow:
    // size 16, start 10 and count 0xFFFFFFFF give 6.
    const UINT n = count < size - start ? count : size - start;
    for (UINT i = 0; i < n; ++i)
        target->entries[start + i] = entries[i];
    return n;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    LogicalPalette* source = FindPalette(palette);
    if (!source) {
        IgnoreCode(Fail(kErrBadHandle), "stale palette");
        return 0;
    }
    const UINT size = static_cast<UINT>(source->entries.size());
    // Tested before `start`, so a size query succeeds whatever start is.
    if (!entries)
        return size;
    if (start >= size) {
        IgnoreCode(Fail(kErrRefused), "start beyond the end");
        return 0;
    }
    const UINT n = count < size - start ? count : size - start;
    for (UINT i = 0; i < n; ++i)
        entries[i] = source->entries[start + i];
    return n;
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries)
{
    if (!IsDc(dc))
        return 0;
    if (!entries)
        return kSystemPaletteSize;
    if (start >= kSystemPaletteSize) {
        IgnoreCode(Fail(kErrRefused), "start beyond the end");
        return 0;
    }
    const UINT n = count < kSystemPaletteSize - start ? count : kSystemPaletteSize - start;
    for (UINT i = 0; i < n; ++i)
        entries[i] = SystemEntry(start + i);
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color)
{
    LogicalPalette* source = FindPalette(palette);
    if (!source) {
        IgnoreCode(Fail(kErrBadHandle), "stale palette");
        return CLR_INVALID;
    }
    const int r = GetRValue(color);
    const int g = GetGValue(color);
    const int b = GetBValue(color);
    UINT best = 0;
    // Negative means no candidate yet; real distances are never below 0. CreatePalette refuses
    // empty palettes, so the loop always replaces it.
    long bestDistance = -1;
    for (UINT i = 0; i < source->entries.size(); ++i) {
        const PALETTEENTRY& e = source->entries[i];
        const long dr = e.peRed - r;
        const long dg = e.peGreen - g;
        const long db = e.peBlue - b;
        const long distance = dr * dr + dg * dg + db * db;
        // Strictly less keeps the earliest of equal entries. For RGB(100, 100, 100) against black
        // and white the distances are 30000 and 72075, so black wins.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

COLORREF GetNearestColor(HDC dc, COLORREF color)
{
    if (!IsDc(dc))
        return CLR_INVALID;
    // Compares the whole high byte, so 0x02FF0000 passes and comes back as 0x00FF0000.
    if ((color >> 24) == 0x01) {
        IgnoreCode(Fail(kErrRefused), "palette-index colours are not supported");
        return CLR_INVALID;
    }
    return color & 0x00FFFFFFu;
}

BOOL UpdateColors(HDC dc)
{
    return IsDc(dc) ? TRUE : FALSE;
}
