// The screen run drawer and the screen text context.
//
// A run is first laid out: for every character from the first slot drawn to the run's end,
// its bytes, the x where it starts (from the first drawn character), where its glyph goes
// (a double-byte character's glyph moves by the spacing kept in its first slot) and its
// advance, justification included (RunExtraStepper, walked from the run's first character so
// that the units fall where line justification put them). The layout then goes out:
//
//   no transform           one ExtTextOutA with the advances (an ANSI font outside the
//                          Japanese script one character at a time, so that high bytes are
//                          never paired into double-byte characters)
//   vertical, no transform the line turned a quarter clockwise about its first character,
//                          drawn as a turned block's run
//   a turned block         the method ChooseScreenRunMethod picks:
//     1 a copy of the font with the rotation as escapement, one ExtTextOutA
//     2 each glyph's bitmap rendered through the block's matrix, blitted as a stencil of the
//       text colour
//     3 the run drawn unturned into a monochrome bitmap, which is drawn through the matrix
//       (each device pixel of its bounds takes the bitmap pixel its centre maps back to)
//       and blitted as a stencil
//     4 method 3 one character at a time (vertical text, whose turned double-byte glyphs
//       are drawn upright that way)
//
// Underline and strike-through are rectangles of the run's width in the text colour, drawn
// after the glyphs (through the matrix on a turned block), so a justified run is underlined
// in one piece; the glyphs are drawn with a copy of the font without them.
//
// Fonts made here (turned, escapement and plain copies of the display fonts) are kept in a
// small table keyed by the display font and its description, and freed by
// ResetScreenRunFonts.
#include "view/ScreenText.h"

#include "view/AppPalette.h"
#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/ScreenServices.h"
#include "view/ViewTransform.h"

#include "compose/FontCache.h"
#include "compose/FontObjects.h"
#include "compose/Rasteriser.h"
#include "compose/TextDrawCallbacks.h"
#include "foundation/ItemTransform.h"
#include "foundation/Scripts.h"
#include "store/SegXformStore.h"

#include "platform/win/FontMetrics.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// An outline font taller than this has its glyphs rendered through the matrix one by one;
// smaller ones look better drawn whole and resampled.
constexpr std::int32_t kGlyphBitmapMinHeight = 24;
// A run bitmap larger than this is not made (the run is skipped).
constexpr std::int64_t kMaxRunBitmapPixels = 16 * 1024 * 1024;
constexpr std::int32_t kQuarterTurnClockwise = 270000;

// ---- the current drawer ----

ScreenTextDrawer*& CurrentDrawer()
{
    static ScreenTextDrawer* drawer = nullptr;
    return drawer;
}

void SetUpDrawer(ScreenTextDrawer* drawer, HDC dc)
{
    drawer->dc = dc;
    drawer->savedState = SaveDC(dc);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    if (IsPaletteDisplay() && GetAppPalette() != 0)
        SelectPalette(dc, GetAppPalette(), FALSE);
    SetBkColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    std::int16_t color = 0;
    std::int16_t tint = 0;
    GetLastScreenTextColor(&color, &tint);
    if (color != kNoScreenTextColor || tint != kNoScreenTextTint)
        lc::IgnoreCode(SetScreenTextColor(dc, color, tint), "black when it cannot be read");
    // The window layer has no character extra or justification of its own: every advance
    // goes out in the advance array.
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
}

void FinishDrawer(ScreenTextDrawer* drawer)
{
    if (drawer->savedState != 0)
        RestoreDC(drawer->dc, drawer->savedState);
    if (drawer->font != nullptr)
        drawer->font->ReleaseUse();
    *drawer = ScreenTextDrawer{};
}

// The type spec with the fields that do not change the font cleared.
lc::TypeSpec FontKeyOf(const lc::TypeSpec& spec)
{
    lc::TypeSpec key = spec;
    key.runLength = 0;
    key.color = 0;
    key.tint = 0;
    return key;
}

// ---- fonts made from the display fonts ----

struct DerivedFont {
    HFONT base = 0;
    LOGFONTA source{};
    LONG escapement = 0;
    bool turned = false;
    bool plain = false;
    HFONT made = 0;
};

struct DerivedFonts {
    std::array<DerivedFont, 8> slots{};
    std::size_t next = 0;
};

DerivedFonts& Derived()
{
    static DerivedFonts fonts;
    return fonts;
}

// A copy of `base` turned by `escapement` (tenths of a degree), its vertical variant when
// `turned`, without underline and strike-out when `plain`; `base` itself when nothing
// changes. 0 when it cannot be made.
HFONT DerivedRunFont(HFONT base, LONG escapement, bool turned, bool plain)
{
    LOGFONTA lf{};
    if (GetObjectA(base, static_cast<int>(sizeof lf), &lf) < static_cast<int>(sizeof lf))
        return 0;
    const bool needsPlain = plain && (lf.lfUnderline != 0 || lf.lfStrikeOut != 0);
    if (escapement == lf.lfEscapement && !needsPlain && (!turned || lf.lfFaceName[0] == '@'))
        return base;
    DerivedFonts& fonts = Derived();
    for (const DerivedFont& f : fonts.slots) {
        if (f.made != 0 && f.base == base && f.escapement == escapement && f.turned == turned &&
            f.plain == plain && std::memcmp(&f.source, &lf, sizeof lf) == 0)
            return f.made;
    }
    LOGFONTA copy = lf;
    copy.lfEscapement = escapement;
    copy.lfOrientation = escapement;
    if (plain) {
        copy.lfUnderline = 0;
        copy.lfStrikeOut = 0;
    }
    if (turned && copy.lfFaceName[0] != '@') {
        // "@" and the name, cut to fit the field with its NUL.
        char name[LF_FACESIZE] = {'@'};
        for (int i = 0; i < LF_FACESIZE - 2 && lf.lfFaceName[i] != '\0'; ++i)
            name[i + 1] = lf.lfFaceName[i];
        std::memcpy(copy.lfFaceName, name, LF_FACESIZE);
    }
    const HFONT made = CreateFontIndirectA(&copy);
    if (made == 0)
        return 0;
    DerivedFont& slot = fonts.slots[fonts.next];
    fonts.next = (fonts.next + 1) % fonts.slots.size();
    if (slot.made != 0)
        DeleteObject(slot.made);
    slot = DerivedFont{base, lf, escapement, turned, plain, made};
    return made;
}

// ---- layout ----

struct Unit {
    std::int32_t firstByte;   // index into the run's text
    std::int32_t byteCount;   // 1, or 2 for a double-byte character
    std::int32_t start;       // x of the character from the first one drawn
    std::int32_t glyph;       // x of its glyph origin from the first one drawn
    std::int32_t advance;
};

struct RunLayout {
    std::vector<char> text;
    std::vector<int> dx;
    std::vector<Unit> units;
    std::int32_t slotsCovered = 0;
    std::int32_t width = 0;
    bool highBytes = false;
    std::int32_t firstGlyph = 0;   // units.front().glyph, read without the units
    // A kept layout keeps the ink of its plain drawing (made at its second: a line drawn once,
    // as at a zoom, costs no more than its text), drawn again while the DC draws its text the
    // same way.
    bool kept = false;
    bool drawnOnce = false;
    std::shared_ptr<const lc::win::TextInk> ink;
};

RunLayout& Scratch()
{
    static RunLayout layout;
    return layout;
}

bool LayoutRun(const LineImageHeader* h, std::int32_t run, std::int32_t firstSlot,
               RunLayout* out);

// The layouts of the runs of kept line images (whose arrays never change), by the image's
// serial, the run and the first slot: a kept line is laid out once. A table of fixed size in
// which each key has one place: a layout is found with one look, and one whose place another
// takes is laid out again when next drawn.
struct LayoutKey {
    std::uint32_t serial = 0;   // 0: the place is empty
    std::int32_t run = 0;
    std::int32_t firstSlot = 0;
    bool operator==(const LayoutKey&) const = default;
};
constexpr std::size_t kKeptLayouts = 16384;   // a power of two

std::size_t PlaceOf(const LayoutKey& k)
{
    std::uint64_t h = (std::uint64_t{k.serial} << 32) ^
                      (std::uint64_t{static_cast<std::uint32_t>(k.run)} << 20) ^
                      static_cast<std::uint32_t>(k.firstSlot);
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & (kKeptLayouts - 1);
}

struct KeptLayout {
    LayoutKey key;
    RunLayout layout;
};

// The layout of run `run` from `firstSlot` (LayoutRun), kept when the image is a kept copy;
// null when the run cannot be laid out.
RunLayout* LaidOutRun(const LineImageHeader* h, std::int32_t run, std::int32_t firstSlot)
{
    if (h == nullptr || h->keptSerial == 0) {
        RunLayout& layout = Scratch();
        return LayoutRun(h, run, firstSlot, &layout) ? &layout : nullptr;
    }
    static std::vector<KeptLayout> kept(kKeptLayouts);
    const LayoutKey key{h->keptSerial, run, firstSlot};
    KeptLayout& place = kept[PlaceOf(key)];
    if (place.key == key)
        return &place.layout;
    place.key = LayoutKey{};
    if (!LayoutRun(h, run, firstSlot, &place.layout))
        return nullptr;
    place.layout.kept = true;
    place.key = key;
    return &place.layout;
}

// Lays out run `run` from `firstSlot`; false for a run index or slot range the image does not
// hold. A run whose first slot lies before firstSlot is walked from its start.
bool LayoutRun(const LineImageHeader* h, std::int32_t run, std::int32_t firstSlot,
               RunLayout* out)
{
    out->text.clear();
    out->dx.clear();
    out->units.clear();
    out->slotsCovered = 0;
    out->width = 0;
    out->highBytes = false;
    out->firstGlyph = 0;
    out->kept = false;
    out->drawnOnce = false;
    out->ink.reset();
    if (h == nullptr || run < 0 || run >= h->runCount || h->slotCounts == nullptr)
        return false;
    std::int32_t runStart = 0;
    for (std::int32_t i = 0; i < run; ++i)
        runStart += h->runs[i].spec.runLength;
    const LineImageRun& r = h->runs[run];
    const std::int32_t runEnd = std::min(runStart + r.spec.runLength, h->slotCount);
    const std::int32_t from = std::max(firstSlot, runStart);
    if (from >= runEnd) {
        out->slotsCovered = 0;
        return from == runEnd;
    }
    // Characters before the run.
    std::int32_t c = 0;
    std::int32_t s = 0;
    while (s < runStart) {
        const std::uint8_t k = h->slotCounts[c];
        if (k == kSlotCountEnd || k == 0)
            return false;
        s += k;
        ++c;
    }
    if (s != runStart)
        return false;   // a run boundary inside a character: a damaged image
    RunExtraStepper step{};
    StartRunExtras(r, &step);
    const bool doubleByteRun = (r.flags & kRunDoubleByte) != 0;
    std::int32_t pos = 0;
    bool drawing = false;
    while (s < runEnd) {
        std::int32_t k = h->slotCounts[c];
        if (k == kSlotCountEnd || k == 0)
            break;
        k = std::min(k, runEnd - s);
        const std::int32_t extra = NextCharExtra(&step, h->bytes + s, h->advances + s, k);
        std::int32_t advance = extra;
        std::int32_t before = 0;
        if (doubleByteRun && k == 2) {
            before = h->advances[s];
            advance += r.spaceWidth + h->advances[s] + h->advances[s + 1];
        } else {
            for (std::int32_t j = 0; j < k; ++j)
                advance += h->advances[s + j];
        }
        if (s >= from) {
            if (!drawing) {
                drawing = true;
                pos = 0;
            }
            Unit u{static_cast<std::int32_t>(out->text.size()), k, pos, pos + before, advance};
            for (std::int32_t j = 0; j < k; ++j) {
                const std::uint8_t byte = h->bytes[s + j];
                out->text.push_back(static_cast<char>(byte));
                if (byte >= 0x80)
                    out->highBytes = true;
            }
            out->units.push_back(u);
            pos += advance;
        }
        s += k;
        ++c;
    }
    out->width = pos;
    out->firstGlyph = out->units.empty() ? 0 : out->units.front().glyph;
    out->slotsCovered = runEnd - from;
    // The advance array: from each glyph origin to the next; the trail byte of a double-byte
    // character moves nothing.
    out->dx.assign(out->text.size(), 0);
    for (std::size_t i = 0; i < out->units.size(); ++i) {
        const Unit& u = out->units[i];
        const std::int32_t next =
            i + 1 < out->units.size() ? out->units[i + 1].glyph : u.start + u.advance;
        out->dx[static_cast<std::size_t>(u.firstByte)] = next - u.glyph;
    }
    return true;
}

// ---- geometry ----

struct PointD {
    double x;
    double y;
};

PointD Map(const ScreenRunTransform& m, double x, double y)
{
    return PointD{m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
}

int RoundToInt(double v) { return static_cast<int>(std::lround(v)); }

bool Invert(const ScreenRunTransform& m, ScreenRunTransform* out)
{
    const double det = m.a * m.d - m.b * m.c;
    if (std::fabs(det) < 1e-9)
        return false;
    ScreenRunTransform inv;
    inv.a = m.d / det;
    inv.b = -m.b / det;
    inv.c = -m.c / det;
    inv.d = m.a / det;
    inv.tx = -(inv.a * m.tx + inv.c * m.ty);
    inv.ty = -(inv.b * m.tx + inv.d * m.ty);
    *out = inv;
    return true;
}

// The rotation about (x, y) by `thousandths` of a degree, anticlockwise on the screen.
ScreenRunTransform RotationAbout(std::int32_t thousandths, double x, double y)
{
    const double angle = thousandths * 0.001 * 3.14159265358979323846 / 180.0;
    ScreenRunTransform m;
    m.a = std::cos(angle);
    m.b = -std::sin(angle);
    m.c = std::sin(angle);
    m.d = std::cos(angle);
    m.tx = x - (m.a * x + m.c * y);
    m.ty = y - (m.b * x + m.d * y);
    m.rotation = thousandths;
    return m;
}

// ---- stencils ----

// Rows of a monochrome bitmap as CreateBitmap takes them: 16-bit aligned, leftmost pixel in
// the high bit; 1 (white) marks ink.
struct InkMask {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    std::vector<std::uint8_t> bits;

    void Reset(std::int32_t w, std::int32_t h)
    {
        width = w;
        height = h;
        stride = ((w + 15) / 16) * 2;
        bits.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h), 0);
    }
    void Set(std::int32_t x, std::int32_t y)
    {
        bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
             static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
};

// Paints the mask's ink at (left, top) of `dc` in its text colour, leaving the rest.
bool BlitInkMask(HDC dc, std::int32_t left, std::int32_t top, const InkMask& mask)
{
    if (mask.width <= 0 || mask.height <= 0)
        return true;
    const HBITMAP bitmap = CreateBitmap(mask.width, mask.height, 1, 1, mask.bits.data());
    const HDC memory = bitmap != 0 ? CreateCompatibleDC(dc) : 0;
    const HBRUSH brush = memory != 0 ? CreateSolidBrush(GetTextColor(dc)) : 0;
    bool done = false;
    if (brush != 0) {
        const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        const HGDIOBJ oldBrush = SelectObject(dc, brush);
        // A monochrome source takes the text colour for black and the background colour for
        // white: black on white keeps its bits, so the stencil passes the brush where it is
        // white (ink) and the destination elsewhere.
        const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
        const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
        done = BitBlt(dc, left, top, mask.width, mask.height, memory, 0, 0, ROP_DSPDxax) != 0;
        SetBkColor(dc, oldBack);
        SetTextColor(dc, oldText);
        SelectObject(dc, oldBrush);
        SelectObject(memory, oldBitmap);
    }
    if (brush != 0)
        DeleteObject(brush);
    if (memory != 0)
        DeleteDC(memory);
    if (bitmap != 0)
        DeleteObject(bitmap);
    return done;
}

// ---- the methods ----

struct RunContext {
    HDC dc = 0;
    HFONT font = 0;          // the plain display font selected for the run
    TEXTMETRICA metrics{};
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool vertical = false;
    bool doubleByte = false;
};

void DrawPlain(const RunContext& rc, RunLayout& layout)
{
    if (layout.units.empty())
        return;
    const std::int32_t x0 = rc.x + layout.firstGlyph;
    const bool oneByOne = layout.highBytes && rc.metrics.tmCharSet == ANSI_CHARSET &&
                          lc::CurrentScript() != lc::kScriptJapanese;
    if (!oneByOne) {
        // A kept run puts its ink down again; ink made for another font or DC state is made
        // anew, and text the ink cannot stand for goes out as text.
        if (layout.ink && lc::win::DrawTextInk(rc.dc, x0, rc.y, *layout.ink) == lc::kNoErr)
            return;
        layout.ink.reset();
        const bool again = layout.drawnOnce;
        layout.drawnOnce = true;
        if (layout.kept && again &&
            lc::win::MakeTextInk(rc.dc, layout.text.data(), static_cast<UINT>(layout.text.size()),
                                 layout.dx.data(), &layout.ink) == lc::kNoErr &&
            lc::win::DrawTextInk(rc.dc, x0, rc.y, *layout.ink) == lc::kNoErr)
            return;
        ExtTextOutA(rc.dc, x0, rc.y, 0, nullptr, layout.text.data(),
                    static_cast<UINT>(layout.text.size()), layout.dx.data());
        return;
    }
    for (const Unit& u : layout.units)
        ExtTextOutA(rc.dc, rc.x + u.glyph, rc.y, 0, nullptr,
                    layout.text.data() + u.firstByte, static_cast<UINT>(u.byteCount), nullptr);
}

bool DrawRotatedFont(const RunContext& rc, const RunLayout& layout,
                     const ScreenRunTransform& m)
{
    if (layout.units.empty())
        return true;
    // Escapement in tenths of a degree, 0-3599.
    LONG escapement = static_cast<LONG>(std::lround(m.rotation / 100.0)) % 3600;
    if (escapement < 0)
        escapement += 3600;
    const HFONT turned = DerivedRunFont(rc.font, escapement, rc.vertical && rc.doubleByte, true);
    if (turned == 0)
        return false;
    const HGDIOBJ old = SelectObject(rc.dc, turned);
    const PointD p = Map(m, rc.x + layout.units.front().glyph, rc.y);
    ExtTextOutA(rc.dc, RoundToInt(p.x), RoundToInt(p.y), 0, nullptr, layout.text.data(),
                static_cast<UINT>(layout.text.size()), layout.dx.data());
    SelectObject(rc.dc, old);
    return true;
}

FIXED ToFixed(double v)
{
    const auto whole = static_cast<std::int32_t>(std::lround(v * 65536.0));
    FIXED f;
    f.value = static_cast<SHORT>(whole >> 16);
    f.fract = static_cast<WORD>(whole & 0xFFFF);
    return f;
}

bool DrawGlyphBitmaps(const RunContext& rc, const RunLayout& layout,
                      const ScreenRunTransform& m)
{
    // The glyph matrix has y upwards.
    MAT2 matrix{ToFixed(m.a), ToFixed(-m.b), ToFixed(-m.c), ToFixed(m.d)};
    std::vector<std::uint8_t> glyph;
    InkMask mask;
    for (const Unit& u : layout.units) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(layout.text.data() + u.firstByte);
        const UINT code =
            u.byteCount == 2 ? (static_cast<UINT>(bytes[0]) << 8) | bytes[1] : bytes[0];
        GLYPHMETRICS gm{};
        const DWORD size = GetGlyphOutlineA(rc.dc, code, GGO_BITMAP, &gm, 0, nullptr, &matrix);
        if (size == GDI_ERROR_GLYPH)
            return false;
        if (size == 0)
            continue;   // a blank glyph
        glyph.assign(size, 0);
        if (GetGlyphOutlineA(rc.dc, code, GGO_BITMAP, &gm, size, glyph.data(), &matrix) ==
            GDI_ERROR_GLYPH)
            return false;
        const auto w = static_cast<std::int32_t>(gm.gmBlackBoxX);
        const auto h = static_cast<std::int32_t>(gm.gmBlackBoxY);
        const std::int32_t sourceStride = ((w + 31) / 32) * 4;
        if (static_cast<std::int64_t>(sourceStride) * h > static_cast<std::int64_t>(size))
            return false;
        mask.Reset(w, h);
        for (std::int32_t row = 0; row < h; ++row)
            std::memcpy(mask.bits.data() + static_cast<std::size_t>(row) * mask.stride,
                        glyph.data() + static_cast<std::size_t>(row) * sourceStride,
                        static_cast<std::size_t>(std::min(mask.stride, sourceStride)));
        const PointD origin = Map(m, rc.x + u.glyph, rc.y);
        if (!BlitInkMask(rc.dc, RoundToInt(origin.x) + gm.gmptGlyphOrigin.x,
                         RoundToInt(origin.y) - gm.gmptGlyphOrigin.y, mask))
            return false;
    }
    return true;
}

// Draws units [first, last) unturned into a monochrome bitmap and that bitmap through `m`.
bool DrawRunBitmap(const RunContext& rc, const RunLayout& layout, std::size_t first,
                   std::size_t last, const ScreenRunTransform& m)
{
    if (first >= last)
        return true;
    const Unit& u0 = layout.units[first];
    const Unit& un = layout.units[last - 1];
    const std::int32_t pad = std::max<std::int32_t>(rc.metrics.tmHeight / 2, 2);
    const std::int32_t runWidth = std::max(un.start + un.advance - u0.start, un.glyph - u0.start);
    const std::int32_t width = runWidth + 2 * pad;
    const std::int32_t ascent = rc.metrics.tmAscent + 1;
    const std::int32_t height = rc.metrics.tmHeight + 2;
    if (width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(width) * height > kMaxRunBitmapPixels)
        return false;

    // The unturned run, black on white.
    const HDC memory = CreateCompatibleDC(rc.dc);
    const HBITMAP bitmap = memory != 0 ? CreateBitmap(width, height, 1, 1, nullptr) : 0;
    const HGDIOBJ oldBitmap = bitmap != 0 ? SelectObject(memory, bitmap) : 0;
    if (oldBitmap == 0) {
        if (bitmap != 0)
            DeleteObject(bitmap);
        if (memory != 0)
            DeleteDC(memory);
        return false;
    }
    PatBlt(memory, 0, 0, width, height, WHITENESS);
    const HFONT font = DerivedRunFont(rc.font, 0, rc.vertical && rc.doubleByte, true);
    const HGDIOBJ oldFont = font != 0 ? SelectObject(memory, font) : 0;
    SetTextColor(memory, RGB(0, 0, 0));
    SetBkMode(memory, TRANSPARENT);
    SetTextAlign(memory, TA_BASELINE | TA_LEFT);
    const std::int32_t firstByte = u0.firstByte;
    const std::int32_t endByte = un.firstByte + un.byteCount;
    std::vector<int> dx(layout.dx.begin() + firstByte, layout.dx.begin() + endByte);
    if (!dx.empty())
        dx[static_cast<std::size_t>(un.firstByte - firstByte)] = un.advance;
    ExtTextOutA(memory, pad + (u0.glyph - u0.start), ascent, 0, nullptr,
                layout.text.data() + firstByte, static_cast<UINT>(endByte - firstByte),
                dx.data());
    if (oldFont != 0)
        SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);

    // Its pixels, bottom-up rows of 1 bit, black (ink) 0.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    const std::int32_t stride = ((width + 31) / 32) * 4;
    std::vector<std::uint8_t> source(static_cast<std::size_t>(stride) * height, 0xFF);
    const int rows = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), source.data(),
                               reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    if (rows != height)
        return false;

    // The bitmap's place in unturned space and its bounds on the device, within the clip.
    const double left = rc.x + u0.start - pad;
    const double top = rc.y - ascent;
    const PointD corners[4] = {Map(m, left, top), Map(m, left + width, top),
                               Map(m, left, top + height), Map(m, left + width, top + height)};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const PointD& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    RECT box{static_cast<LONG>(std::floor(minX)), static_cast<LONG>(std::floor(minY)),
             static_cast<LONG>(std::ceil(maxX)), static_cast<LONG>(std::ceil(maxY))};
    RECT clip{};
    if (GetClipBox(rc.dc, &clip) != 0) {
        box.left = std::max(box.left, clip.left);
        box.top = std::max(box.top, clip.top);
        box.right = std::min(box.right, clip.right);
        box.bottom = std::min(box.bottom, clip.bottom);
    }
    if (box.right <= box.left || box.bottom <= box.top)
        return true;
    if (static_cast<std::int64_t>(box.right - box.left) * (box.bottom - box.top) >
        kMaxRunBitmapPixels)
        return false;
    ScreenRunTransform inverse;
    if (!Invert(m, &inverse))
        return false;
    InkMask mask;
    mask.Reset(box.right - box.left, box.bottom - box.top);
    for (std::int32_t dy = 0; dy < mask.height; ++dy) {
        for (std::int32_t dxp = 0; dxp < mask.width; ++dxp) {
            const PointD back = Map(inverse, box.left + dxp + 0.5, box.top + dy + 0.5);
            const auto sx = static_cast<std::int32_t>(std::floor(back.x - left));
            const auto sy = static_cast<std::int32_t>(std::floor(back.y - top));
            if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                continue;
            const std::uint8_t byte =
                source[static_cast<std::size_t>(height - 1 - sy) * stride +
                       static_cast<std::size_t>(sx / 8)];
            if ((byte & (0x80 >> (sx & 7))) == 0)
                mask.Set(dxp, dy);
        }
    }
    return BlitInkMask(rc.dc, box.left, box.top, mask);
}

// Underline and strike-through of the run: rectangles of its width in the text colour.
void DrawRunRules(const RunContext& rc, const RunLayout& layout, std::uint16_t style,
                  const ScreenRunTransform* m)
{
    if ((style & (kFontStyleUnderline | kFontStyleStrikeout)) == 0 || layout.width <= 0)
        return;
    OUTLINETEXTMETRICA otm{};
    const bool haveOutline =
        GetOutlineTextMetricsA(rc.dc, sizeof otm, &otm) >= static_cast<UINT>(sizeof otm);
    // No rule is taller than the font's descent (its own limit below the baseline).
    const std::int32_t limit = std::max<std::int32_t>(rc.metrics.tmDescent, 1);
    struct Rule {
        std::int32_t top;
        std::int32_t height;
    };
    Rule rules[2];
    int count = 0;
    // Without outline metrics: rules a fourteenth of the cell thick, the underline half the
    // descent below the baseline, the strike a third of the ascent above it.
    const std::int32_t thin = std::max<std::int32_t>(rc.metrics.tmHeight / 14, 1);
    if ((style & kFontStyleUnderline) != 0) {
        const std::int32_t size = haveOutline ? std::max(otm.otmsUnderscoreSize, 1) : thin;
        const std::int32_t below = haveOutline
                                       ? -otm.otmsUnderscorePosition
                                       : std::max<std::int32_t>(rc.metrics.tmDescent / 2, 1);
        rules[count++] = Rule{rc.y + below - size / 2, std::min(size, limit)};
    }
    if ((style & kFontStyleStrikeout) != 0) {
        const std::int32_t size =
            haveOutline ? std::max(static_cast<std::int32_t>(otm.otmsStrikeoutSize), 1) : thin;
        const std::int32_t above =
            haveOutline ? otm.otmsStrikeoutPosition : rc.metrics.tmAscent / 3;
        rules[count++] = Rule{rc.y - above - size / 2, std::min(size, limit)};
    }
    const HBRUSH brush = CreateSolidBrush(GetTextColor(rc.dc));
    if (brush == 0)
        return;
    const HGDIOBJ oldBrush = SelectObject(rc.dc, brush);
    const HGDIOBJ oldPen = SelectObject(rc.dc, GetStockObject(NULL_PEN));
    const std::int32_t left = rc.x + layout.units.front().start;
    for (int i = 0; i < count; ++i) {
        const Rule& r = rules[i];
        if (m == nullptr) {
            const RECT area{left, r.top, left + layout.width, r.top + r.height};
            FillFrameInterior(nullptr, rc.dc, &area);
            continue;
        }
        const PointD q[4] = {Map(*m, left, r.top), Map(*m, left + layout.width, r.top),
                             Map(*m, left + layout.width, r.top + r.height),
                             Map(*m, left, r.top + r.height)};
        POINT points[4];
        for (int k = 0; k < 4; ++k)
            points[k] = POINT{RoundToInt(q[k].x), RoundToInt(q[k].y)};
        Polygon(rc.dc, points, 4);
    }
    SelectObject(rc.dc, oldPen);
    SelectObject(rc.dc, oldBrush);
    DeleteObject(brush);
}

bool RasteriserTakesDC(HDC dc)
{
    return FrxIsActive() != 0 && FrxGetVersion() > 1024 && FrxFontSelected(dc) > 0;
}

bool DrawWithRasteriser(const RunContext& rc, const RunLayout& layout,
                        const ScreenRunTransform& m)
{
    const PointD p = Map(m, rc.x + layout.units.front().glyph, rc.y);
    return FrxXYShowText(rc.dc, RoundToInt(p.x), RoundToInt(p.y), layout.text.data(),
                         static_cast<int>(layout.text.size()), layout.dx.data()) >= 0;
}

}  // namespace

// ---- the screen text context ----

ScreenTextDrawer* BeginScreenText(HDC dc)
{
    if (dc == 0)
        return nullptr;
    EndScreenText();
    auto* drawer = new ScreenTextDrawer{};
    SetUpDrawer(drawer, dc);
    CurrentDrawer() = drawer;
    return drawer;
}

void EndScreenText()
{
    ScreenTextDrawer*& drawer = CurrentDrawer();
    if (drawer == nullptr)
        return;
    FinishDrawer(drawer);
    delete drawer;
    drawer = nullptr;
}

ScreenTextDrawer* GetScreenTextDrawer() { return CurrentDrawer(); }

lc::ErrCode SelectScreenRunFont(ScreenTextDrawer* drawer, const LineImageRun& run)
{
    if (drawer == nullptr || drawer->dc == 0)
        return lc::Fail(lc::kErrRefused);
    const lc::TypeSpec key = FontKeyOf(run.spec);
    if (!drawer->hasSpec || drawer->font == nullptr ||
        std::memcmp(&key, &drawer->spec, sizeof key) != 0) {
        FontObject* font = GetDisplayFont(run.spec);
        if (font == nullptr || font->Font() == 0) {
            if (font != nullptr)
                font->ReleaseUse();
            return lc::Fail(lc::kErrNoMemory);
        }
        SelectObject(drawer->dc, font->Font());
        if (drawer->font != nullptr)
            drawer->font->ReleaseUse();
        drawer->font = font;
        drawer->spec = key;
        drawer->hasSpec = true;
    }
    lc::IgnoreCode(EnsureScreenTextColor(drawer->dc, run.spec.color, run.spec.tint),
                   "a colour that cannot be read draws black");
    return lc::kNoErr;
}

// ---- methods ----

ScreenRunMethod ChooseScreenRunMethod(const ScreenRunTransform& transform,
                                      const ScreenRunFontTraits& font, bool vertical,
                                      bool printing, bool rasteriserTakesDC)
{
    ScreenRunMethod method = ScreenRunMethod::RunBitmap;
    if (rasteriserTakesDC)
        method = ScreenRunMethod::Rasteriser;
    else if (!font.outline)
        method = printing ? ScreenRunMethod::UnitBitmaps : ScreenRunMethod::RunBitmap;
    else if (transform.skew != 0 && transform.rotation != 0)
        method = ScreenRunMethod::RunBitmap;
    else if (transform.skew == 0 && !transform.flip)
        method = ScreenRunMethod::RotatedFont;
    else if (font.underlineOrStrike)
        method = ScreenRunMethod::RunBitmap;
    else if (font.pixelHeight > kGlyphBitmapMinHeight)
        method = ScreenRunMethod::GlyphBitmaps;
    if (vertical && (method == ScreenRunMethod::Rasteriser ||
                     method == ScreenRunMethod::GlyphBitmaps ||
                     method == ScreenRunMethod::RunBitmap))
        method = ScreenRunMethod::UnitBitmaps;
    return method;
}

bool GetScreenRunTransform(const SEGMENT* textBlock, ScreenRunTransform* out)
{
    if (textBlock == nullptr || out == nullptr || !SegHasXform(*textBlock))
        return false;
    const SegXformContext ctx = GetCurrentSegXformContext();
    SEGXFORM x{};
    if (GetSegXform(ctx, &x, textBlock) != lc::kNoErr)
        return false;
    const PageDeviceView view{
        [](void*, const ShortPoint& page, ShortPoint& device) {
            PagePointToDevice(&page, &device);
        },
        nullptr};
    FIXMATRIX m{};
    if (GetSegDeviceMatrix(ctx, textBlock, &m, view, DeviceAspect{}) != lc::kNoErr)
        return false;
    ScreenRunTransform t;
    t.a = m.a / 65536.0;
    t.b = m.b / 65536.0;
    t.c = m.c / 65536.0;
    t.d = m.d / 65536.0;
    t.tx = m.tx / 65536.0;
    t.ty = m.ty / 65536.0;
    t.rotation = x.rotation;
    t.skew = x.skew;
    t.flip = x.flip != 0;
    *out = t;
    return true;
}

// ---- the run drawer ----

std::int32_t DrawScreenRunWith(LineImageHeader* image, std::int32_t run, std::int32_t firstSlot,
                               std::int32_t x, std::int32_t y,
                               const ScreenRunTransform* transform, ScreenRunMethod* method)
{
    if (method != nullptr)
        *method = ScreenRunMethod::Plain;
    RunLayout* laidOut = LaidOutRun(image, run, firstSlot);
    if (laidOut == nullptr)
        return 0;
    RunLayout& layout = *laidOut;
    const std::int32_t covered = layout.slotsCovered;
    const LineImageRun& r = image->runs[run];
    const HDC dc = CurrentDrawDC();
    if (dc == 0 || layout.units.empty() || (r.flags & kRunFixedSpace) != 0)
        return covered;

    // The drawer of this DC, or one for this run alone.
    ScreenTextDrawer local;
    ScreenTextDrawer* drawer = GetScreenTextDrawer();
    const bool own = drawer == nullptr || drawer->dc != dc;
    if (own) {
        SetUpDrawer(&local, dc);
        drawer = &local;
    }
    if (SelectScreenRunFont(drawer, r) != lc::kNoErr) {
        if (own)
            FinishDrawer(&local);
        return covered;   // no font: the run is skipped
    }
    RunContext rc;
    rc.dc = dc;
    rc.font = drawer->font->Font();
    rc.x = x;
    rc.y = y;
    rc.vertical = (image->flags & kLineImageVertical) != 0;
    rc.doubleByte = (r.flags & kRunDoubleByte) != 0;

    ScreenRunTransform turned;
    const ScreenRunTransform* m = transform;
    if (m == nullptr && rc.vertical) {
        // A vertical line of a block without a transform of its own runs down from its first
        // character.
        turned = RotationAbout(kQuarterTurnClockwise, x + layout.units.front().glyph, y);
        m = &turned;
    }

    const std::uint16_t style = r.spec.styleBits;
    const bool rules = (style & (kFontStyleUnderline | kFontStyleStrikeout)) != 0;
    // The metrics of the run's font, where they are read: a plain run of single-byte text
    // needs none.
    if (m != nullptr || rules || layout.highBytes)
        GetTextMetricsA(dc, &rc.metrics);
    // The glyphs go out without the font's own rules: the rules are drawn across the run.
    const HFONT plain = rules ? DerivedRunFont(rc.font, 0, false, true) : rc.font;
    if (plain == 0) {
        if (own)
            FinishDrawer(&local);
        return covered;
    }
    const HGDIOBJ previous = plain != rc.font ? SelectObject(dc, plain) : 0;
    rc.font = plain;

    ScreenRunMethod used = ScreenRunMethod::Plain;
    if (m == nullptr) {
        DrawPlain(rc, layout);
    } else {
        ScreenRunFontTraits traits;
        traits.underlineOrStrike = rules;
        traits.pixelHeight = rc.metrics.tmHeight;
        // Every face of the window layer is an outline face.
        traits.outline = true;
        used = ChooseScreenRunMethod(*m, traits, rc.vertical, IsOutputPrinting(),
                                     RasteriserTakesDC(dc));
        bool drawn = false;
        if (used == ScreenRunMethod::Rasteriser)
            drawn = DrawWithRasteriser(rc, layout, *m);
        if (used == ScreenRunMethod::Rasteriser && !drawn)
            used = m->skew == 0 && !m->flip ? ScreenRunMethod::RotatedFont
                                            : ScreenRunMethod::RunBitmap;
        switch (used) {
        case ScreenRunMethod::RotatedFont:
            drawn = DrawRotatedFont(rc, layout, *m);
            break;
        case ScreenRunMethod::GlyphBitmaps:
            drawn = DrawGlyphBitmaps(rc, layout, *m);
            break;
        case ScreenRunMethod::RunBitmap:
            drawn = DrawRunBitmap(rc, layout, 0, layout.units.size(), *m);
            break;
        case ScreenRunMethod::UnitBitmaps:
            drawn = true;
            for (std::size_t i = 0; i < layout.units.size() && drawn; ++i)
                drawn = DrawRunBitmap(rc, layout, i, i + 1, *m);
            break;
        default:
            break;
        }
        static_cast<void>(drawn);   // a run whose bitmap cannot be made is skipped
    }
    DrawRunRules(rc, layout, style, m);
    if (previous != 0)
        SelectObject(dc, previous);
    if (own)
        FinishDrawer(&local);
    if (method != nullptr)
        *method = used;
    return covered;
}

std::int32_t DrawScreenRun(LineImageHeader* image, std::int32_t run, std::int32_t firstSlot,
                           std::int32_t x, std::int32_t y, const SEGMENT* textBlock)
{
    ScreenRunTransform transform;
    const bool turned = GetScreenRunTransform(textBlock, &transform);
    return DrawScreenRunWith(image, run, firstSlot, x, y, turned ? &transform : nullptr,
                             nullptr);
}

lc::ErrCode DrawScreenAnchoredObject(SEGMENT* object)
{
    if (object == nullptr)
        return lc::Fail(lc::kErrRefused);
    const ShortRect area = object->bounds;
    const std::uint16_t result = DrawSegmentWithoutFallback(object, &area);
    // The object may have left another font selected: the next run selects its own again.
    if (ScreenTextDrawer* drawer = GetScreenTextDrawer())
        drawer->hasSpec = false;
    return result == 0 ? lc::kNoErr : lc::Fail(lc::kErrRefused);
}

void ResetScreenRunFonts()
{
    DerivedFonts& fonts = Derived();
    for (DerivedFont& f : fonts.slots) {
        if (f.made != 0)
            DeleteObject(f.made);
        f = DerivedFont{};
    }
    fonts.next = 0;
}
