// The application palette: its block, its entries and the palette messages. See AppPalette.h.
#include "view/AppPalette.h"

#include "view/DeviceContexts.h"
#include "view/DrawPipeline.h"

#include "platform/base/ErrCode.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Paint.h"
#include "store/services/ColorServices.h"
#include "store/services/PaletteServices.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr WPARAM kNoWindow = 0;
// LOGPALETTE already declares one entry, so the size is taken from the offset of the entry array
// plus 256 full entries: 4 + 4 * 256 = 1028 bytes.
constexpr std::size_t kBlockBytes =
    offsetof(LOGPALETTE, palPalEntry) + sizeof(PALETTEENTRY) * kAppPaletteSize;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Owns both handles but has no destructor: they are released only through FreePalette, so
// overwriting a state that still holds them would leak them.
struct PaletteState {
    HGLOBAL block = 0;
    HPALETTE palette = 0;
    bool suspended = false;
    // Another application changed the system palette since we last realized ours.
    bool foreignChange = false;
    AppPaletteHooks hooks;
};

PaletteState& State()
{
    static PaletteState state;
    return state;
}

// The entries being built: the palette record in the locked block.
class EntryBuilder {
public:
    // `entries` must point at all 256 entries of the locked block, static ones included, and the
    // builder must not be used once the block is unlocked.
    explicit EntryBuilder(PALETTEENTRY* entries) : m_entries(entries) {}

    [[nodiscard]] int Count() const { return m_count; }
    [[nodiscard]] int Free() const { return kAppPaletteEntryCount - m_count; }
    [[nodiscard]] bool Full() const { return m_count >= kAppPaletteEntryCount; }

    // True when the colour is one of the 20 static colours, palette indices 0-9 and 246-255.
    [[nodiscard]] bool IsStatic(int r, int g, int b) const
    {
        for (int i = 0; i < kAppPaletteSize; ++i) {
            // Jumps from index 10 to 246. The application entries are skipped because they may
            // still hold the colours of an earlier build, which must not count as static.
            if (i == kAppPaletteFirstIndex)
                i = kAppPaletteFirstIndex + kAppPaletteEntryCount;
            const PALETTEENTRY& e = m_entries[i];
            if (e.peRed == r && e.peGreen == g && e.peBlue == b)
                return true;
        }
        return false;
    }
    // Does no bounds check: the caller makes sure an entry is free, otherwise the write would run
    // into the static colours from index 246 on.
    void Add(int r, int g, int b)
    {
        m_entries[kAppPaletteFirstIndex + m_count] =
            PALETTEENTRY{static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b), 0};
        ++m_count;
    }
    void AddUnlessStatic(int r, int g, int b)
    {
        if (!Full() && !IsStatic(r, g, b))
            Add(r, g, b);
    }
    [[nodiscard]] const PALETTEENTRY& Entry(int i) const
    {
        return m_entries[kAppPaletteFirstIndex + i];
    }

private:
    PALETTEENTRY* m_entries;
    int m_count = 0;
};

// The step between the levels of a cube axis of `count` levels, going down from 255.
int CubeStep(int count)
{
    // The added 1 makes the last level reach or pass 0 despite the integer division. Six levels
    // give 256 / 5 + 1 = 52, hence 255, 203, 151, 99, 47 and -5, which CubeLevel raises to 0. A
    // single level has no step and stays at 255.
    return count > 1 ? 256 / (count - 1) + 1 : 0;
}

int CubeLevel(int count, int j)
{
    const int level = 255 - j * CubeStep(count);
    return level < 0 ? 0 : level;
}

// The current publication's colour records in list order, each at full strength, up to the
// first that cannot be read (past the last); none while the colour table is not registered.
void AddPublicationColors(EntryBuilder& build)
{
    const ColorServices* colors = nullptr;
    if (GetServices(&colors) != lc::kNoErr || !colors->getColorRGB)
        return;
    constexpr std::int16_t kFullStrength = 100;
    std::uint32_t rgb = 0;
    // The index moves on for static colours too, although they take no entry. The INT16_MAX bound
    // keeps it from overflowing if the table never reports an end.
    for (std::int16_t i = 0; !build.Full() && i < INT16_MAX &&
                             colors->getColorRGB(i, kFullStrength, &rgb) == lc::kNoErr;
         ++i)
        build.AddUnlessStatic(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// The publication window's page drawn again.
void InvalidatePageView()
{
    if (const HWND window = PubWindow())
        InvalidateRect(window, nullptr, FALSE);
}

void FillEntries(EntryBuilder& build)
{
    // Two near-black entries that no publication colour is likely to take.
    build.Add(0, 0, 1);
    build.Add(0, 0, 2);

    AddPublicationColors(build);

    // Greys evenly spaced below white.
    const int greys = build.Free() < 16 ? build.Free() : 16;
    // Dividing by greys + 2 keeps the levels clear of both white and black. With 16 greys the step
    // is 256 / 18 + 1 = 15, giving 240, 225 and so on down to 15, exactly 16 levels.
    const int greyStep = 256 / (greys + 2) + 1;
    for (int level = 255 - greyStep; level > 0 && !build.Full(); level -= greyStep)
        build.AddUnlessStatic(level, level, level);

    // A colour cube just large enough for the entries left: red l levels, green m, blue k.
    const int free = build.Free();
    if (free > 0) {
        // Finds the smallest cube that holds the free entries, then drops one blue and one green
        // level if the rest still suffices. For 218 free entries l becomes 7 (6 * 6 * 6 = 216 is
        // too few), k becomes 6 (7 * 7 * 6 = 294) and m becomes 6 (7 * 6 * 6 = 252).
        int l = 1;
        while (l * l * l < free)
            ++l;
        int k = l;
        int m = l;
        if (l * l * (l - 1) >= free)
            k = l - 1;
        if (l * (l - 1) * k >= free)
            m = l - 1;
        // The cube may have more cells than there are free entries. Red is the outermost loop and
        // goes downwards, so the cells dropped when the entries run out are those with the least
        // red.
        for (int ri = 0; ri < l && !build.Full(); ++ri)
            for (int gi = 0; gi < m && !build.Full(); ++gi)
                for (int bi = 0; bi < k && !build.Full(); ++bi)
                    build.AddUnlessStatic(CubeLevel(l, ri), CubeLevel(m, gi), CubeLevel(k, bi));
    }

    // Whatever the cube could not fill (its static colours): complements, walking backwards.
    const int filled = build.Count();
    // Uses Add without the static test so that every pass fills one entry and the loop ends.
    // `filled` is at least 2 because of the two fixed entries, so the remainder is always defined.
    // With 230 filled, the six missing entries complement entries 229 down to 224.
    for (int j = 0; !build.Full(); ++j) {
        const PALETTEENTRY& source = build.Entry(filled - 1 - j % filled);
        build.Add(255 - source.peRed, 255 - source.peGreen, 255 - source.peBlue);
    }
}

// Clears each handle after releasing it, so a second call does nothing. The hooks and both flags
// are kept.
void FreePalette(PaletteState& state)
{
    if (state.palette) {
        lc::IgnoreCode(DeleteObject(state.palette) ? lc::kNoErr : lc::kErrRefused,
                   "the palette goes whatever the answer");
        state.palette = 0;
    }
    if (state.block) {
        GlobalFree(state.block);
        state.block = 0;
    }
}

bool IsPaletteDevice(HDC dc)
{
    return (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
}

// The colours palette shows the colours of the new palette.
void RedrawColorsPalette()
{
    if (const PaletteServices* palettes = nullptr; GetServices(&palettes) == lc::kNoErr)
        palettes->redrawColorsPalette();
}

void RefreshImageTables(const AppPaletteHooks& hooks, HDC dc)
{
    if (hooks.refreshImageTables && dc)
        hooks.refreshImageTables(dc);
}

// Whether a realize changed entries: a count of entries, not GDI_ERROR, and not none.
bool EntriesChanged(UINT realized)
{
    return realized != 0 && realized < static_cast<UINT>(kAppPaletteSize);
}

}  // namespace

void SetAppPaletteHooks(const AppPaletteHooks& hooks)
{
    State().hooks = hooks;
}

bool IsPaletteDisplay()
{
    const HDC display = GetDisplayIC();
    if (!display || !IsPaletteDevice(display))
        return false;
    const int size = GetDeviceCaps(display, SIZEPALETTE);
    return size >= kAppPaletteEntryCount && size <= kAppPaletteSize;
}

HPALETTE GetAppPalette()
{
    return State().palette;
}

void FreeAppPalette()
{
    FreePalette(State());
}

// Only stores the flag: clearing it realizes nothing by itself, so the screen waits for the next
// RebuildAppPalette or palette message.
int SetPaletteSuspended(int mode)
{
    PaletteState& state = State();
    const int previous = state.suspended ? 1 : 0;
    if (mode == 1)
        state.suspended = true;
    else if (mode == 2)
        state.suspended = false;
    else if (mode == 4)
        state.suspended = !state.suspended;
    return previous;
}

COLORREF ToPaletteColor(COLORREF color, HDC dc)
{
    // The flag sits above the three colour bytes, so the RGB value survives: RGB(255, 0, 0),
    // 0x000000FF, becomes 0x020000FF.
    if (State().palette && (dc == 0 || IsPaletteDevice(dc)))
        return color | kPaletteRelativeFlag;
    return color;
}

// Writes both the block and the GDI palette so that the two agree. The change reaches the screen
// only when the palette is next realized, and the next build overwrites it, since FillEntries
// rewrites all 236 entries.
COLORREF SetAppPaletteEntry(int entry, int red, int green, int blue)
{
    PaletteState& state = State();
    if (entry < 0 || entry >= kAppPaletteEntryCount || !state.palette || !state.block) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "no palette or an entry out of range");
        return CLR_INVALID;
    }
    const PALETTEENTRY value{static_cast<BYTE>(red), static_cast<BYTE>(green),
                             static_cast<BYTE>(blue), 0};
    auto* record = static_cast<LOGPALETTE*>(GlobalLock(state.block));
    if (!record)
        return CLR_INVALID;
    record->palPalEntry[kAppPaletteFirstIndex + entry] = value;
    GlobalUnlock(state.block);
    if (SetPaletteEntries(state.palette, static_cast<UINT>(kAppPaletteFirstIndex + entry), 1,
                          &value) != 1)
        return CLR_INVALID;
    return PALETTERGB(red, green, blue);
}

UINT RealizeAppPalette(HDC dc)
{
    const HPALETTE palette = State().palette;
    if (!palette) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "no application palette");
        return static_cast<UINT>(GDI_ERROR);
    }
    // A DC that had no palette answers 0 here, which is no failure.
    SelectPalette(dc, palette, FALSE);
    return RealizePalette(dc);
}

int BuildAppPalette(HWND /*window*/, int build)
{
    PaletteState& state = State();
    if (build == 0) {
        FreePalette(state);
        return 0;
    }
    // The block's existence marks the first build. Later builds reuse its header and the static
    // colours read then, and replace just the application entries.
    const bool first = state.block == 0;
    if (first) {
        state.block = GlobalAlloc(GHND, kBlockBytes);
        if (!state.block)
            return -1;
    }
    auto* record = static_cast<LOGPALETTE*>(GlobalLock(state.block));
    if (!record) {
        if (first)
            FreePalette(state);
        return -1;
    }
    if (first) {
        record->palVersion = kLogPaletteVersion;
        record->palNumEntries = kAppPaletteSize;
        // Reads all 256 system entries, mainly for the static ones that IsStatic compares against;
        // FillEntries then overwrites indices 10 to 245.
        const HDC display = GetDisplayIC();
        if (!display || GetSystemPaletteEntries(display, 0, kAppPaletteSize,
                                                record->palPalEntry) != kAppPaletteSize) {
            GlobalUnlock(state.block);
            FreePalette(state);
            return -1;
        }
    }
    EntryBuilder builder(record->palPalEntry);
    FillEntries(builder);

    int result = 0;
    // An existing palette is updated in place, so a handle obtained earlier from GetAppPalette
    // stays valid across rebuilds.
    if (!state.palette) {
        state.palette = CreatePalette(record);
        if (!state.palette)
            result = -1;
    } else if (SetPaletteEntries(state.palette, 0, kAppPaletteSize, record->palPalEntry) !=
               static_cast<UINT>(kAppPaletteSize)) {
        result = -1;
    }
    GlobalUnlock(state.block);
    // Only a failed first build is undone; when a later update fails, the existing palette and
    // block stay in place.
    if (result != 0 && first)
        FreePalette(state);
    return result;
}

void RebuildAppPalette(HWND window)
{
    if (BuildAppPalette(window, 1) != 0)
        return;
    const PaletteState& state = State();
    // The palette is realized before anything is redrawn, so that the drawing maps to the new
    // entries.
    if (!state.suspended && IsPaletteDisplay()) {
        if (const HDC dc = GetDC(window)) {
            RealizeAppPalette(dc);
            ReleaseDC(window, dc);
        }
        RedrawColorsPalette();
        InvalidatePageView();
    }
    RefreshImageTables(state.hooks, GetDisplayIC());
}

LRESULT OnPaletteMessage(HWND window, UINT message, WPARAM wParam)
{
    PaletteState& state = State();
    const HWND main = RegisteredMainWindow();

    if (message == WM_PALETTECHANGED) {
        // Realizing our palette can itself raise this message; answering our own change with
        // another realize could go round endlessly.
        if (wParam == static_cast<WPARAM>(window) || wParam == kNoWindow)
            return 0;
        if (state.palette && main) {
            if (const HDC dc = GetDC(main)) {
                // UpdateColors remaps the pixels already in the window to the new system palette,
                // without a repaint.
                if (EntriesChanged(RealizeAppPalette(dc)))
                    UpdateColors(dc);
                ReleaseDC(main, dc);
            }
        }
        state.foreignChange = true;
        return 0;
    }

    // The null test matters while no main window is registered: a null `window` would otherwise
    // equal `main`.
    if ((message != WM_QUERYNEWPALETTE && !state.foreignChange) || window == 0 || window != main)
        return 0;
    // On failure the foreign change stays noted, so the next message to the main window tries
    // again.
    if (BuildAppPalette(window, 1) != 0)
        return 0;
    LRESULT answer = 0;
    if (const HDC dc = GetDC(window)) {
        const UINT realized = RealizeAppPalette(dc);
        answer = realized != static_cast<UINT>(GDI_ERROR) ? TRUE : 0;
        if (EntriesChanged(realized) || state.foreignChange) {
            RedrawColorsPalette();
            InvalidatePageView();
        }
        RefreshImageTables(state.hooks, dc);
        ReleaseDC(window, dc);
    }
    // Cleared only now because the redraw test above still reads it.
    state.foreignChange = false;
    return message == WM_QUERYNEWPALETTE ? answer : 0;
}

COLORREF DarkenUntilVisible(COLORREF color, const std::function<COLORREF(COLORREF)>& shownAs)
{
    COLORREF shown = shownAs(color);
    // The top byte is carried along so that a palette-relative colour is still looked up as one
    // after darkening.
    const COLORREF flags = color & 0xFF000000u;
    int channel[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    while ((shown & 0x00FFFFFFu) == kWhite &&
           (channel[0] > 0 || channel[1] > 0 || channel[2] > 0)) {
        for (int& c : channel) {
            // The distance from 255 doubles with each pass: 255, 250, 245, 235, 215, 175, 95, 0. A
            // channel at 255 has distance 0 and would never move, hence the fixed 5. Every channel
            // above 0 falls on each pass, so the loop ends at black at the latest.
            c -= c == 255 ? 5 : 255 - c;
            if (c < 0)
                c = 0;
        }
        shown = shownAs(flags | RGB(channel[0], channel[1], channel[2]));
    }
    return shown;
}

COLORREF NearestVisibleColor(HDC dc, COLORREF color)
{
    if (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASDISPLAY || (color & 0x00FFFFFFu) == kWhite)
        return color;
    const COLORREF shown = GetNearestColor(dc, color);
    // A colour that is already visible comes back as given, flags included, and not as the
    // device's nearest match.
    if (shown != kWhite)
        return color;
    return DarkenUntilVisible(color, [dc](COLORREF c) { return GetNearestColor(dc, c); });
}

void ResetAppPalette()
{
    PaletteState& state = State();
    // Must come before the assignment, which would otherwise drop the handles without releasing
    // them.
    FreePalette(state);
    state = PaletteState{};
}
