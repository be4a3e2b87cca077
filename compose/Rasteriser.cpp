// The rasteriser client (Rasteriser.h). The entries are bound by name from the rasteriser's
// side of the binding; a binding whose FRXIsUp answers 0 is undone at once, so that a later
// FrxIsActive tries again and every wrapper in between answers kFrxInactive.
#include "compose/Rasteriser.h"

#include <array>
#include <cstddef>

namespace fr = lc::fontraster;

namespace {

// The order must match fr::kEntryNames, because Bind puts the entry found for name i into slot i
// and the wrappers index the slots with these values.
enum Entry : std::size_t {
    kIsUp,
    kAddFont,
    kBBoxBaseXYShowText,
    kBeginFontChange,
    kForceFontChange,
    kEndFontChange,
    kEnumFonts,
    kEnumMMFonts,
    kFontAvailable,
    kFontSelected,
    kGetFontBBox,
    kGetFontPaths,
    kGetMenuName,
    kGetOutline,
    kGetPostScriptName,
    kGetVersion,
    kRemoveFont,
    kSelectObject,
    kXYShowText,
};
// Catches an entry added or dropped on one side only; two entries swapped would still compile.
static_assert(kXYShowText + 1 == fr::kEntryCount);

// `bound` says the names have been looked up, `active` that the rasteriser has also reported
// itself up. FrxIsActive either sets `active` or unbinds, so between calls the two flags agree.
struct Binding {
    std::array<void*, fr::kEntryCount> entries{};
    bool bound = false;
    bool active = false;
};

Binding& TheBinding()
{
    static Binding binding;
    return binding;
}

void Bind()
{
    Binding& b = TheBinding();
    // A name that yields null does not stop the binding; EntryOf reports it as kFrxMissing when
    // that entry is wanted.
    for (std::size_t i = 0; i < fr::kEntryCount; ++i)
        b.entries[i] = fr::FindEntry(fr::kEntryNames[i]);
    b.bound = true;
}

void Unbind()
{
    Binding& b = TheBinding();
    b.entries.fill(nullptr);
    b.bound = false;
    b.active = false;
}

// The entry when the rasteriser is active, else null with *failure the wrapper's answer.
template <typename Proc>
Proc EntryOf(Entry entry, int* failure)
{
    const Binding& b = TheBinding();
    // Activity is tested first, since unbinding empties the slots and an inactive rasteriser would
    // otherwise look like one with missing entries.
    if (!b.active) {
        *failure = kFrxInactive;
        return nullptr;
    }
    if (!b.entries[entry]) {
        *failure = kFrxMissing;
        return nullptr;
    }
    // The cast is unchecked: Proc has to be the signature belonging to `entry`, so change the two
    // together in a wrapper.
    return reinterpret_cast<Proc>(b.entries[entry]);
}

}  // namespace

// Must succeed before the other wrappers can reach the rasteriser, as none of them binds by
// itself. Once active, it answers 1 without asking again until FrxUnbind.
int FrxIsActive()
{
    Binding& b = TheBinding();
    if (b.active)
        return 1;
    if (!b.bound)
        Bind();
    // Read straight from the slot because EntryOf refuses every entry until `active` is set, which
    // depends on this very call.
    const auto isUp = reinterpret_cast<fr::IsUpProc>(b.entries[kIsUp]);
    if (isUp && isUp() != 0) {
        b.active = true;
        return 1;
    }
    Unbind();
    return 0;
}

int FrxSelectFont(HDC dc, HFONT font, HFONT* previous)
{
    // The 0 is never returned: EntryOf sets `failure` whenever it answers null. Otherwise the
    // caller gets the rasteriser's own answer; the wrappers below work the same way.
    int failure = 0;
    if (auto proc = EntryOf<fr::SelectObjectProc>(kSelectObject, &failure))
        return proc(dc, font, 6, previous);
    return failure;
}

int FrxFontSelected(HDC dc)
{
    int failure = 0;
    if (auto proc = EntryOf<fr::FontSelectedProc>(kFontSelected, &failure))
        return proc(dc);
    return failure;
}

int FrxFontAvailable(const char* face, int weight, int italic, int reserved1, int reserved2,
                     fr::FontInfo* out)
{
    int failure = 0;
    if (auto proc = EntryOf<fr::FontAvailableProc>(kFontAvailable, &failure))
        return proc(face, weight, italic, reserved1, reserved2, out);
    return failure;
}

int FrxEnumMMFonts(fr::EnumProc proc, LPARAM data)
{
    int failure = 0;
    if (auto entry = EntryOf<fr::EnumMMFontsProc>(kEnumMMFonts, &failure))
        return entry(proc, data);
    return failure;
}

int FrxGetPostScriptName(const char* face, char* out, int size)
{
    int failure = 0;
    if (auto proc = EntryOf<fr::GetPostScriptNameProc>(kGetPostScriptName, &failure))
        return proc(face, out, size);
    return failure;
}

// Neither path buffer is written when the entry cannot be reached, so test the answer before
// reading them.
int FrxGetFontPaths(const char* face, char* outlinePath, int outlineSize, char* metricsPath,
                    int metricsSize)
{
    int failure = 0;
    if (auto proc = EntryOf<fr::GetFontPathsProc>(kGetFontPaths, &failure))
        return proc(face, outlinePath, outlineSize, metricsPath, metricsSize);
    return failure;
}

int FrxGetVersion()
{
    int failure = 0;
    if (auto proc = EntryOf<fr::GetVersionProc>(kGetVersion, &failure))
        return proc();
    return failure;
}

int FrxXYShowText(HDC dc, int x, int y, const char* text, int count, const int* dx)
{
    int failure = 0;
    if (auto proc = EntryOf<fr::XYShowTextProc>(kXYShowText, &failure))
        return proc(dc, x, y, text, count, dx);
    return failure;
}

// `bounds` likewise keeps its old contents on kFrxInactive or kFrxMissing.
int FrxBBoxBaseXYShowText(HDC dc, int x, int y, const char* text, int count, const int* dx,
                          RECT* bounds)
{
    int failure = 0;
    if (auto proc = EntryOf<fr::BBoxBaseXYShowTextProc>(kBBoxBaseXYShowText, &failure))
        return proc(dc, x, y, text, count, dx, bounds);
    return failure;
}

// Drops the entries, so the next FrxIsActive looks up the names afresh. A second call in a row
// answers kFrxInactive.
int FrxUnbind()
{
    if (!TheBinding().bound)
        return kFrxInactive;
    Unbind();
    return 0;
}
