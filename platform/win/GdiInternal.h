// The drawing side's own types: drawing objects, device contexts and the raster-operation
// kernels. Internal to platform/win.
//
// Who owns what. One table owns every drawing object (pens, brushes, bitmaps, regions, fonts),
// another every DC. A DC's state holds handles, never pointers, so a DC never dangles; an
// object named by any DC state (current or saved) refuses DeleteObject. Pixels live in cairo
// image surfaces (RGB24): a bitmap owns its surface, a window DC borrows its top-level
// window's surface from the window manager at each call, so a resized window is followed.
#pragma once

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/PresenterInternal.h"
#include "platform/win/ProcessStateInternal.h"
#include "platform/win/Region.h"

#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <cairo.h>
#include <pixman.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lc::win {

// A pixman region with value semantics.
class PixRegion {
public:
    PixRegion() { pixman_region32_init(&m_region); }
    explicit PixRegion(const RECT& r);
    PixRegion(const PixRegion& other);
    PixRegion& operator=(const PixRegion& other);
    ~PixRegion() { pixman_region32_fini(&m_region); }

    pixman_region32_t* Raw() { return &m_region; }
    const pixman_region32_t* Raw() const { return &m_region; }
    [[nodiscard]] bool IsEmpty() const;
    [[nodiscard]] RECT Box() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    [[nodiscard]] int Kind() const;
    void Intersect(const PixRegion& other);
    void Subtract(const PixRegion& other);
    void Unite(const PixRegion& other);
    void Translate(int dx, int dy);

private:
    pixman_region32_t m_region;
};

enum class ObjectKind { Pen, Brush, Bitmap, Region, Font };

struct GdiObject {
    explicit GdiObject(ObjectKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    ObjectKind kind;
    bool stock = false;
};

struct Pen : GdiObject {
    Pen() : GdiObject(ObjectKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Brush : GdiObject {
    Brush() : GdiObject(ObjectKind::Brush) {}
    enum class Style { Solid, Null, Pattern } style = Style::Solid;
    COLORREF color = 0;
    // Pattern pixels, 0x00RRGGBB, row-major 8x8.
    std::array<std::uint32_t, 64> pattern{};
    bool monoPattern = false;
};

struct Bitmap : GdiObject {
    Bitmap() : GdiObject(ObjectKind::Bitmap) {}
    ~Bitmap() override;
    cairo_surface_t* surface = nullptr;  // owned, RGB24
    int width = 0;
    int height = 0;
    bool mono = false;
    HDC selectedInto = kNullHandle;  // not kept for the shared default bitmap
    std::uint32_t* Pixels() const;
    int StrideWords() const;
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(ObjectKind::Region) {}
    PixRegion region;
};

// A face as matched and sized for drawing (Fonts.cpp), shared by every font object and DC
// that asks for the same face at the same device size. Sizes are device pixels.
struct FontFace {
    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();
    cairo_scaled_font_t* scaled = nullptr;  // owned reference
    std::string family;                     // UTF-8, as fontconfig names it
    std::string file;
    int em = 0;
    int ascent = 0;
    int descent = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = FW_NORMAL;
    bool fixedPitch = false;
    // Made for SYMBOL_CHARSET: each byte is the character of that number, in no code page.
    bool symbol = false;
    int underlineOffset = 1;  // below the baseline
    int underlineThickness = 1;
    int strikeOffset = 1;  // above the baseline
    // Faces that lend the glyphs this one lacks (owned references, files beside them), in the
    // order first needed, and what they were asked for.
    std::vector<cairo_scaled_font_t*> fallbacks;
    std::vector<std::string> fallbackFiles;
    std::string lang;
    LONG requestWeight = FW_NORMAL;
    bool requestItalic = false;
    // Styles the face lacks, made by emboldening and slanting its glyphs (fontconfig's choice).
    bool syntheticBold = false;
    bool syntheticItalic = false;
    double xScale = 1.0;
    // Glyph, lending face and advance of each character met so far, by (code page << 16 |
    // character code).
    struct Glyph {
        unsigned long index = 0;
        int font = 0;  // 0: this face, n: fallbacks[n - 1]
        int advance = 0;
    };
    std::unordered_map<std::uint64_t, Glyph> glyphs;
    // The single-byte characters of `glyphs` again, for the code page they were found in.
    std::array<Glyph, 256> byteGlyphs{};
    std::array<bool, 256> byteGlyphKnown{};
    std::uint32_t byteGlyphCodePage = 0;
    // The face's kerning of single-byte codes (device pixels), read on first request.
    struct Kerning {
        WORD first = 0;
        WORD second = 0;
        int amount = 0;
    };
    std::vector<Kerning> kerning;
    bool kerningRead = false;
    // The images of the glyphs drawn so far (TextDrawing.cpp), by (lending face << 32 | glyph
    // index): the glyph's ink as a line of text puts it down without antialiasing, placed from
    // its origin. A glyph whose image is not kept (too large, or not taken) has kept false and
    // is drawn by cairo each time.
    struct GlyphImage {
        bool kept = false;
        bool binary = false;  // every coverage value 0 or 255
        int left = 0;  // of the ink from the glyph's origin, device pixels
        int top = 0;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> coverage;  // width x height, row after row
    };
    std::unordered_map<std::uint64_t, GlyphImage> glyphImages;
    // The entries of glyphImages for the face's own glyphs of low index, by index (null: not
    // looked for yet).
    std::vector<const GlyphImage*> ownGlyphImages;
    [[nodiscard]] int Height() const { return ascent + descent; }
    [[nodiscard]] cairo_scaled_font_t* ScaledFont(int font) const
    {
        return font > 0 && static_cast<std::size_t>(font) <= fallbacks.size()
                   ? fallbacks[static_cast<std::size_t>(font) - 1]
                   : scaled;
    }
};

struct Font : GdiObject {
    Font() : GdiObject(ObjectKind::Font) {}
    LOGFONTA logFont{};
    // The face the font was last realized as (Fonts.cpp RealizeFont), for the device size and
    // system code page it was realized at while the face cache's generation stays the same:
    // text drawn run after run in one font realizes it once.
    struct Realized {
        std::uint64_t generation = 0;
        LONG height = 0;
        LONG width = 0;
        std::uint32_t codePage = 0;
        std::shared_ptr<FontFace> face;
    };
    mutable Realized realized;
};

enum class DcKind { Memory, Window, Information };

struct DcState {
    HPEN pen = kNullHandle;
    HBRUSH brush = kNullHandle;
    HBITMAP bitmap = kNullHandle;  // memory DCs only
    HFONT font = kNullHandle;      // 0: the stock SYSTEM_FONT
    UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int stretchMode = 1;
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    POINT brushOrg{0, 0};
    POINT position{0, 0};
    bool hasClip = false;
    PixRegion clip;  // device coordinates, when hasClip
};

struct DeviceContext {
    DcKind kind = DcKind::Memory;
    HWND window = kNullHandle;
    bool wholeWindow = false;  // GetWindowDC
    bool fixedClip = false;    // a paint DC's clip given at creation
    PixRegion baseClip;        // surface coordinates, when fixedClip
    const PrinterPage* printer = nullptr;  // an information context of this printer
    DcState state;
    std::vector<DcState> saved;
};

// Where and through what a DC draws at this moment, in surface coordinates.
struct Target {
    std::uint32_t* pixels = nullptr;
    int stride = 0;  // in 32-bit words
    int width = 0;
    int height = 0;
    int originX = 0;  // device (0,0) in the surface
    int originY = 0;
    bool mono = false;
    PixRegion clip;  // surface coordinates: visible part, DC clip, surface bounds
    cairo_surface_t* surface = nullptr;
};

// Kept by the reset: libraries and callers hold drawing objects across tests (a class brush,
// a stock object, a font made at load).
struct GdiState : StatePart {
    static constexpr PartId kPart = PartId::Gdi;
    HandleTable<GdiObject> objects{lc::kGdiObjectSeed};
    HandleTable<DeviceContext> dcs{lc::kDeviceContextSeed};
    std::array<HGDIOBJ, DEFAULT_GUI_FONT + 1> stock{};
    // The 1x1 monochrome bitmap of every new memory DC; shared, as it is never drawn on in
    // earnest, so it is exempt from the one-DC rule.
    HBITMAP defaultBitmap = kNullHandle;
    ScreenConfig screen;
};
GdiState& Gdi();

// Lookups that refuse stale and wrong-kind handles through Fail.
[[nodiscard]] ErrCode FindDc(HDC dc, DeviceContext** out);
template <typename T>
[[nodiscard]] ErrCode FindObject(HGDIOBJ handle, ObjectKind kind, T** out)
{
    GdiObject* object = Gdi().objects.Lookup(handle);
    if (!object || object->kind != kind) {
        *out = nullptr;
        return Fail(kErrBadHandle);
    }
    *out = static_cast<T*>(object);
    return kNoErr;
}

// The shared default bitmap, made on first use (0 when memory runs out).
[[nodiscard]] HBITMAP DefaultBitmap();

// Makes a bitmap object (not yet in the table); null when the size is refused or memory
// runs out. Pixels start black.
[[nodiscard]] std::unique_ptr<Bitmap> MakeBitmap(int width, int height, bool mono);

// The drawing target of a DC; false for information contexts and windows that are gone.
[[nodiscard]] bool GetTarget(const DeviceContext& dc, Target* out);

// Drawing on `target` through `dc` is done: the surface is marked dirty and, for a window,
// the pixels within the target's clip (and `bounds`, surface coordinates, when given) are
// noted for the display. Every drawing call ends with it, in or out of a paint.
inline void NoteDrawn(const DeviceContext& dc, const Target& target, const RECT* bounds = nullptr)
{
    if (!target.surface)
        return;
    cairo_surface_mark_dirty(target.surface);
    if (dc.kind != DcKind::Window)
        return;
    if (!bounds) {
        NoteSurfaceDamage(dc.window, target.clip.Raw());
        return;
    }
    PixRegion drawn(*bounds);
    drawn.Intersect(target.clip);
    NoteSurfaceDamage(dc.window, drawn.Raw());
}

// A DC ready to draw on; the drawing is noted (NoteDrawn) when it is done.
struct Canvas {
    DeviceContext* dc = nullptr;
    Target target;
    Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas()
    {
        if (dc)
            NoteDrawn(*dc, target);
        else if (target.surface)
            cairo_surface_mark_dirty(target.surface);
    }
};

enum class Begin { Draw, Nothing, Refused };

// Information contexts have nothing to draw on: drawing on them succeeds and does nothing.
// Refused (with the failure recorded) for a stale DC or one whose window or bitmap is gone.
Begin BeginDrawing(HDC dc, Canvas* canvas);

// Mapping between logical and device units.
[[nodiscard]] POINT ToDevice(const DcState& s, POINT p);
[[nodiscard]] POINT ToLogical(const DcState& s, POINT p);
// A logical rectangle mapped and normalised to device pixels.
[[nodiscard]] RECT ToDeviceRect(const DcState& s, int left, int top, int right, int bottom);
// The device length of a logical horizontal length (pen widths), at least 1.
[[nodiscard]] int ToDeviceWidth(const DcState& s, int width);

// Colour conversions between COLORREF and surface pixels.
[[nodiscard]] std::uint32_t PixelOf(COLORREF color, bool mono);
[[nodiscard]] COLORREF ColorOf(std::uint32_t pixel);

// ---- raster operations (RasterOps.cpp) ----
// The pattern seen by a raster operation: one colour, or an 8x8 tile anchored at the brush
// origin (surface coordinates).
struct PatternSource {
    bool tiled = false;
    std::uint32_t color = 0;
    std::array<std::uint32_t, 64> tile{};
    int originX = 0;
    int originY = 0;
};
// The pattern a DC's brush gives (null brush: false).
[[nodiscard]] bool GetPatternOf(const DeviceContext& dc, const Target& target, HBRUSH brush,
                                PatternSource* out);

// Applies the ternary operation `rop3` (the truth-table byte) to row `n` pixels at dst, with
// src (may be null when the operation does not read it) and the pattern starting at surface
// column x, row y.
void ApplyRopRow(std::uint8_t rop3, std::uint32_t* dst, const std::uint32_t* src,
                 const PatternSource& pattern, int x, int y, int n);
// The same through a coverage mask (one byte a pixel, 0 = leave the pixel).
void ApplyRopRowMasked(std::uint8_t rop3, std::uint32_t* dst, const PatternSource& pattern,
                       const std::uint8_t* mask, int x, int y, int n);
// The ternary byte of a ROP2 mode (pen as pattern), and whether an operation reads the
// source or the pattern.
[[nodiscard]] std::uint8_t Rop3OfRop2(int rop2);
[[nodiscard]] inline bool UsesSource(std::uint8_t rop3)
{
    return ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
}
[[nodiscard]] inline bool UsesPattern(std::uint8_t rop3)
{
    return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
}
// Fills the rectangles of `area` (surface coordinates, already clipped) with the operation.
void FillArea(Target& target, const PixRegion& area, std::uint8_t rop3,
              const PatternSource& pattern);

// ---- blits (Blit.cpp) ----
// Pixels to copy from: a DC's surface or a decoded DIB.
struct SourceImage {
    const std::uint32_t* pixels = nullptr;
    int stride = 0;  // in 32-bit words
    int width = 0;
    int height = 0;
    bool mono = false;
    std::uint32_t bkPixel = 0;  // the source DC's background colour (colour to monochrome)
};
// A rectangle with signed extents: a negative extent runs left or up from its corner.
struct SignedRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};
// Draws `source` (may be null when rop3 does not read it) stretched from `from` (source
// pixels) onto `to` (surface coordinates) through rop3 and the DC's brush; extents of opposite
// signs mirror. Destination pixels whose sample falls outside the source are left alone.
void BlitImage(const DeviceContext& dc, Target& target, SignedRect to, const SourceImage* source,
               SignedRect from, std::uint8_t rop3);
// The pixels a signed rectangle covers, whichever way its extents run.
[[nodiscard]] inline RECT Covered(const SignedRect& r)
{
    return RECT{r.w < 0 ? r.x + r.w : r.x, r.h < 0 ? r.y + r.h : r.y, r.w < 0 ? r.x : r.x + r.w,
                r.h < 0 ? r.y : r.y + r.h};
}
// The surface corners of a logical rectangle, extents signed as mapped.
[[nodiscard]] SignedRect SurfaceCorners(const DcState& s, const Target& target, int x, int y,
                                        int w, int h);

// ---- regions (Regions.cpp) ----
// The pixels whose centres lie inside the polygon (device coordinates). With insideOutline,
// the pixels inside the outline a pen draws through the points: those whose centre lies
// inside the polygon through the centres of the points' pixels, so that a fill under the
// outline neither leaves a gap inside it nor shows beyond it.
[[nodiscard]] PixRegion PolygonRegion(const POINT* points, int count, bool winding,
                                      bool insideOutline = false);
// A region in a DC's logical units, mapped to surface coordinates.
[[nodiscard]] PixRegion MapRegionToSurface(const DcState& s, const PixRegion& region,
                                           const Target& target);

// ---- fonts (Fonts.cpp) ----
// The font a DC draws with: its selected font, or the stock SYSTEM_FONT. kErrBadHandle when
// the selected font is gone.
[[nodiscard]] ErrCode FindDcFont(const DeviceContext& dc, Font** out);
// The face of `font` at the device size the DC's map mode gives it (the DC may be null: the
// screen's MM_TEXT). kErrRefused when no face could be made; *out stays null.
[[nodiscard]] ErrCode RealizeFont(const Font& font, const DcState* state,
                                  std::shared_ptr<FontFace>* out);
// One character of a string as laid out: the bytes it came from, its glyph and advance.
struct TextChar {
    int firstByte = 0;
    int byteCount = 1;
    unsigned long glyph = 0;
    int font = 0;     // FontFace::ScaledFont
    int advance = 0;  // device pixels
};
// Splits code-page text into characters (double-byte aware, in the system code page) and
// finds their glyphs. Appends to *out.
void LayoutText(FontFace& face, std::string_view text, std::vector<TextChar>* out);
// Whether `byte` starts a double-byte character in the system code page.
[[nodiscard]] bool IsLeadByteOfSystemCodePage(unsigned char byte);
// Lengths between logical and device units along each axis (magnitudes).
[[nodiscard]] int DeviceLengthX(const DcState& s, int logical);
[[nodiscard]] int DeviceLengthY(const DcState& s, int logical);
[[nodiscard]] int LogicalLengthX(const DcState& s, int device);
[[nodiscard]] int LogicalLengthY(const DcState& s, int device);

}  // namespace lc::win
