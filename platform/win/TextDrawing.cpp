// Text output: TextOutA, ExtTextOutA and DrawTextA. Characters are laid out in device pixels
// with the advances of the face (or the caller's), their glyphs rasterised by cairo without
// antialiasing into a coverage mask and put down in the text colour by the copy kernel of the
// raster operations, so text honours the clip like every other drawing and lands on
// monochrome bitmaps too. Text ignores the ROP2 mode, as customary.
#include "platform/win/Fonts.h"

#include "platform/win/GdiInternal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace lc::win {
namespace {

constexpr std::uint8_t kCopyRop = 0xF0;  // the pattern (here a solid colour) replaces the pixel
constexpr int kNoGlyph = -1;             // TextChar::font of a character that shows nothing

// Coordinates from callers are bounded far outside any surface, so that the arithmetic of
// placing text never overflows.
constexpr std::int64_t kFarCoordinate = std::int64_t{1} << 29;
LONG Bounded(std::int64_t v)
{
    return static_cast<LONG>(std::clamp(v, -kFarCoordinate, kFarCoordinate));
}

POINT DeviceOf(const DcState& s, std::int64_t x, std::int64_t y)
{
    const POINT d = ToDevice(s, {Bounded(x), Bounded(y)});
    return {Bounded(d.x), Bounded(d.y)};
}

POINT ToSurface(const Canvas& c, POINT logical)
{
    const POINT d = DeviceOf(c.dc->state, logical.x, logical.y);
    return {d.x + c.target.originX, d.y + c.target.originY};
}

RECT ToSurfaceRect(const Canvas& c, const RECT& r)
{
    const POINT a = ToSurface(c, {r.left, r.top});
    const POINT b = ToSurface(c, {r.right, r.bottom});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void FillClipped(Canvas& c, const RECT& r, const PixRegion& clip, COLORREF color)
{
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    PixRegion area(r);
    area.Intersect(clip);
    PatternSource solid;
    solid.color = PixelOf(color, c.target.mono);
    FillArea(c.target, area, kCopyRop, solid);
}

// A line of laid-out characters: x is each character's offset from the line's start.
struct Line {
    std::vector<TextChar> chars;
    std::vector<int> x;
    std::vector<bool> prefixed;  // DrawTextA's '&' marks
    int width = 0;
};

bool IsInvisibleBreak(const std::string_view text, const TextChar& c)
{
    const char byte = text[static_cast<std::size_t>(c.firstByte)];
    return c.byteCount == 1 && (byte == '\r' || byte == '\n');
}

// Puts the covered pixels of a coverage mask (one byte a pixel, `stride` bytes a row, its
// first byte at the box's top left) down in `color`, within `area` (whose box the mask covers).
void ApplyMaskBits(Canvas& c, const PixRegion& area, const RECT& box, const std::uint8_t* bits,
                   int maskStride, COLORREF color)
{
    PatternSource solid;
    solid.color = PixelOf(color, c.target.mono);
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(area.Raw(), &count);
    for (int b = 0; b < count; ++b)
        for (int y = boxes[b].y1; y < boxes[b].y2; ++y) {
            std::uint32_t* row = c.target.pixels + static_cast<std::ptrdiff_t>(y) * c.target.stride;
            const std::uint8_t* maskRow =
                bits + static_cast<std::ptrdiff_t>(y - box.top) * maskStride;
            ApplyRopRowMasked(kCopyRop, row + boxes[b].x1, solid,
                              maskRow + (boxes[b].x1 - box.left), boxes[b].x1, y,
                              boxes[b].x2 - boxes[b].x1);
        }
}

// The same for a cairo A8 mask surface.
void ApplyMask(Canvas& c, const PixRegion& area, const RECT& box, cairo_surface_t* mask,
               COLORREF color)
{
    cairo_surface_flush(mask);
    ApplyMaskBits(c, area, box, cairo_image_surface_get_data(mask),
                  cairo_image_surface_get_stride(mask), color);
}

// ---- glyph images ----

// Glyph images are kept up to this many pixels (padding included) and this many a face;
// larger glyphs, and those of a face that has met more, are drawn by cairo each time.
constexpr int kMaxGlyphImagePixels = 96 * 96;
constexpr std::size_t kMaxGlyphImages = 8192;
// Empty pixels around the ink extents that cairo reports: a hinted bitmap may reach a pixel
// beyond them. An image whose ink touches the padding's edge is not kept.
constexpr int kGlyphImagePad = 2;

// Takes the image of glyph `index` of `scaled`: the glyph drawn alone, as DrawLine draws the
// glyphs of a line (no antialiasing, an integer origin), into a cleared A8 surface, then cut
// to its ink. Without antialiasing a glyph's pixels do not depend on where its integer origin
// lies, so the image put down at any origin gives the pixels cairo would give.
void TakeGlyphImage(cairo_scaled_font_t* scaled, unsigned long index, FontFace::GlyphImage* out)
{
    cairo_glyph_t glyph{index, 0, 0};
    cairo_text_extents_t ink{};
    cairo_scaled_font_glyph_extents(scaled, &glyph, 1, &ink);
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS)
        return;
    const double left = std::floor(ink.x_bearing);
    const double top = std::floor(ink.y_bearing);
    const double right = std::ceil(ink.x_bearing + ink.width);
    const double bottom = std::ceil(ink.y_bearing + ink.height);
    constexpr double kFar = 4096;
    if (!(left > -kFar && top > -kFar && right < kFar && bottom < kFar && right >= left &&
          bottom >= top))
        return;
    const int x0 = static_cast<int>(left) - kGlyphImagePad;
    const int y0 = static_cast<int>(top) - kGlyphImagePad;
    const int w = static_cast<int>(right - left) + 2 * kGlyphImagePad;
    const int h = static_cast<int>(bottom - top) + 2 * kGlyphImagePad;
    if (w * h > kMaxGlyphImagePixels)
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_scaled_font(cr, scaled);
    glyph.x = -x0;
    glyph.y = -y0;
    cairo_show_glyphs(cr, &glyph, 1);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const std::uint8_t* bits = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int inkLeft = w, inkTop = h, inkRight = 0, inkBottom = 0;
    for (int y = 0; drawn && y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (bits[static_cast<std::ptrdiff_t>(y) * stride + x] != 0) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x + 1);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y + 1);
            }
    const bool empty = inkRight <= inkLeft;
    const bool cut = !empty && (inkLeft == 0 || inkTop == 0 || inkRight == w || inkBottom == h);
    if (drawn && !cut) {
        out->kept = true;
        out->binary = true;
        if (!empty) {
            out->left = x0 + inkLeft;
            out->top = y0 + inkTop;
            out->width = inkRight - inkLeft;
            out->height = inkBottom - inkTop;
            out->coverage.resize(static_cast<std::size_t>(out->width) *
                                 static_cast<std::size_t>(out->height));
            for (int y = 0; y < out->height; ++y)
                std::memcpy(out->coverage.data() + static_cast<std::size_t>(y) * out->width,
                            bits + static_cast<std::ptrdiff_t>(inkTop + y) * stride + inkLeft,
                            static_cast<std::size_t>(out->width));
            out->binary = std::all_of(out->coverage.begin(), out->coverage.end(),
                                      [](std::uint8_t v) { return v == 0 || v == 255; });
        }
    }
    cairo_surface_destroy(surface);
}

// The kept image of glyph `index` of the face's lending face `font` (taken on first use), or
// null when the glyph is drawn by cairo.
const FontFace::GlyphImage* GlyphImageOf(FontFace& face, int font, unsigned long index)
{
    if (index > 0xFFFFFFFFul || font < 0)
        return nullptr;
    // The face's own glyphs of low index are found without hashing.
    constexpr unsigned long kDirect = 4096;
    const bool direct = font == 0 && index < kDirect;
    if (direct && index < face.ownGlyphImages.size() && face.ownGlyphImages[index]) {
        const FontFace::GlyphImage* image = face.ownGlyphImages[index];
        return image->kept ? image : nullptr;
    }
    const std::uint64_t key = (std::uint64_t{static_cast<std::uint32_t>(font)} << 32) | index;
    auto found = face.glyphImages.find(key);
    if (found == face.glyphImages.end()) {
        if (face.glyphImages.size() >= kMaxGlyphImages)
            return nullptr;
        found = face.glyphImages.emplace(key, FontFace::GlyphImage{}).first;
        TakeGlyphImage(face.ScaledFont(font), index, &found->second);
    }
    // Entries of an unordered map stay where they are as it grows.
    if (direct) {
        if (face.ownGlyphImages.size() <= index)
            face.ownGlyphImages.resize(index + 1, nullptr);
        face.ownGlyphImages[index] = &found->second;
    }
    return found->second.kept ? &found->second : nullptr;
}

// Puts a glyph image into a coverage mask as cairo composites a glyph over it: coverage m over
// d gives m + d x (255 - m) / 255, which for the 0 and 255 of an unantialiased glyph is d | m.
// Widens *ink (mask coordinates) by the pixels the image reaches.
void PutGlyphImage(const FontFace::GlyphImage& image, int x, int y, std::uint8_t* mask, int w,
                   int h, RECT* ink)
{
    const int x0 = std::max(x + image.left, 0);
    const int y0 = std::max(y + image.top, 0);
    const int x1 = std::min(x + image.left + image.width, w);
    const int y1 = std::min(y + image.top + image.height, h);
    if (x0 >= x1 || y0 >= y1)
        return;
    ink->left = std::min<LONG>(ink->left, x0);
    ink->top = std::min<LONG>(ink->top, y0);
    ink->right = std::max<LONG>(ink->right, x1);
    ink->bottom = std::max<LONG>(ink->bottom, y1);
    for (int my = y0; my < y1; ++my) {
        const std::uint8_t* from = image.coverage.data() +
                                   static_cast<std::size_t>(my - y - image.top) * image.width +
                                   (x0 - x - image.left);
        std::uint8_t* to = mask + static_cast<std::ptrdiff_t>(my) * w + x0;
        const int n = x1 - x0;
        if (image.binary) {
            for (int i = 0; i < n; ++i)
                to[i] = static_cast<std::uint8_t>(to[i] | from[i]);
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const unsigned m = from[i];
            const unsigned t = to[i] * (255u - m) + 0x80u;
            to[i] = static_cast<std::uint8_t>(std::min(255u, m + (((t >> 8) + t) >> 8)));
        }
    }
}

// The coverage of the glyphs of `line` (left end at surface x `startX`, baseline at
// `baseline`) over `box`: `mask` (w x h bytes, one a pixel, all 0 on entry) gets what the
// glyphs put down and *ink (mask coordinates, starting empty) the pixels they reach. Glyphs
// whose images the face keeps are put in from there; a line with any other glyph is drawn by
// cairo. False when there is no memory for cairo's mask (nothing put in).
bool MaskLineGlyphs(FontFace& face, const Line& line, int startX, int baseline, const RECT& box,
                    std::uint8_t* mask, RECT* ink)
{
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    // The kept images of the glyphs, by the face that lends them (the font's own first, then
    // its fallbacks), each face's glyphs in line order.
    struct Placed {
        const FontFace::GlyphImage* image;
        int x;
    };
    static std::vector<Placed> placed;
    placed.clear();
    bool anyGlyph = false;
    bool allKept = true;
    const std::size_t faces = face.fallbacks.size() + 1;
    for (std::size_t font = 0; font < faces && allKept; ++font)
        for (std::size_t i = 0; i < line.chars.size(); ++i) {
            if (line.chars[i].font != static_cast<int>(font))
                continue;
            anyGlyph = true;
            const FontFace::GlyphImage* image =
                GlyphImageOf(face, static_cast<int>(font), line.chars[i].glyph);
            if (!image) {
                allKept = false;
                break;
            }
            placed.push_back(Placed{image, startX + line.x[i]});
        }
    if (!anyGlyph || w <= 0 || h <= 0)
        return true;
    if (allKept) {
        for (const Placed& p : placed)
            PutGlyphImage(*p.image, p.x - box.left, baseline - box.top, mask, w, h, ink);
        return true;
    }
    std::vector<std::vector<cairo_glyph_t>> glyphs(faces);
    for (std::size_t i = 0; i < line.chars.size(); ++i) {
        const int font = line.chars[i].font;
        if (font < 0 || static_cast<std::size_t>(font) >= glyphs.size())
            continue;
        glyphs[static_cast<std::size_t>(font)].push_back(
            cairo_glyph_t{line.chars[i].glyph, static_cast<double>(startX + line.x[i]),
                          static_cast<double>(baseline)});
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -box.left, -box.top);
    for (std::size_t font = 0; font < glyphs.size(); ++font) {
        if (glyphs[font].empty())
            continue;
        cairo_set_scaled_font(cr, face.ScaledFont(static_cast<int>(font)));
        cairo_show_glyphs(cr, glyphs[font].data(), static_cast<int>(glyphs[font].size()));
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const std::uint8_t* bits = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t v = bits[static_cast<std::ptrdiff_t>(y) * stride + x];
            if (v == 0)
                continue;
            mask[static_cast<std::ptrdiff_t>(y) * w + x] = v;
            ink->left = std::min<LONG>(ink->left, x);
            ink->top = std::min<LONG>(ink->top, y);
            ink->right = std::max<LONG>(ink->right, x + 1);
            ink->bottom = std::max<LONG>(ink->bottom, y + 1);
        }
    cairo_surface_destroy(surface);
    return true;
}

// The box around a line's cell within which its glyphs are put down: glyphs may reach beyond
// their cell (italics, accents, wide bearings), so it has a margin of an em on every side.
RECT GlyphBoxOf(const FontFace& face, const Line& line, int startX, int baseline)
{
    return RECT{startX - face.em, baseline - face.ascent - face.em,
                startX + line.width + face.em, baseline + face.descent + face.em};
}

// The font's underline and strike-out across a line (empty rectangles when it has none).
void GetLineRules(const FontFace& face, const LOGFONTA& lf, const Line& line, int startX,
                  int baseline, RECT* underline, RECT* strikeOut)
{
    const int underlineTop = baseline + face.underlineOffset;
    const int thickness = face.underlineThickness;
    *underline = lf.lfUnderline ? RECT{startX, underlineTop, startX + line.width,
                                       underlineTop + thickness}
                                : RECT{};
    *strikeOut = lf.lfStrikeOut ? RECT{startX, baseline - face.strikeOffset, startX + line.width,
                                       baseline - face.strikeOffset + thickness}
                                : RECT{};
}

// Puts the glyphs of `line` down with their left end at surface x `startX` and their baseline
// at `baseline`, in the text colour, with the font's underline and strike-out and the prefix
// marks. The opaque background, when asked, fills the text cell first.
void DrawLine(Canvas& c, FontFace& face, const LOGFONTA& lf, const Line& line, int startX,
              int baseline, const PixRegion& clip, bool opaque)
{
    const DcState& s = c.dc->state;
    const int top = baseline - face.ascent;
    const int bottom = baseline + face.descent;
    if (opaque)
        FillClipped(c, RECT{startX, top, startX + line.width, bottom}, clip, s.bkColor);

    PixRegion area(GlyphBoxOf(face, line, startX, baseline));
    area.Intersect(clip);
    if (!area.IsEmpty() && !line.chars.empty()) {
        const RECT box = area.Box();
        const int w = box.right - box.left;
        const int h = box.bottom - box.top;
        // The mask is kept all 0 between lines: each line clears what its glyphs put in, so
        // that a line pays for its ink and not for its whole area with the margins.
        static std::vector<std::uint8_t> mask;
        const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        if (mask.size() < size)
            mask.resize(size, 0);
        RECT ink{w, h, 0, 0};
        if (!MaskLineGlyphs(face, line, startX, baseline, box, mask.data(), &ink))
            IgnoreCode(Fail(kErrNoMemory), "no glyph mask; the text is not drawn");
        // Only the part of the area that the glyphs reach goes out.
        if (ink.left < ink.right) {
            PixRegion inked(RECT{box.left + ink.left, box.top + ink.top, box.left + ink.right,
                                 box.top + ink.bottom});
            inked.Intersect(area);
            ApplyMaskBits(c, inked, box, mask.data(), w, s.textColor);
            for (LONG y = ink.top; y < ink.bottom; ++y)
                std::memset(mask.data() + static_cast<std::size_t>(y) * w + ink.left, 0,
                            static_cast<std::size_t>(ink.right - ink.left));
        }
    }

    RECT underline{};
    RECT strikeOut{};
    GetLineRules(face, lf, line, startX, baseline, &underline, &strikeOut);
    FillClipped(c, underline, clip, s.textColor);
    FillClipped(c, strikeOut, clip, s.textColor);
    const int underlineTop = baseline + face.underlineOffset;
    const int thickness = face.underlineThickness;
    for (std::size_t i = 0; i < line.prefixed.size(); ++i)
        if (line.prefixed[i])
            FillClipped(c,
                        RECT{startX + line.x[i], underlineTop,
                             startX + line.x[i] + line.chars[i].advance, underlineTop + thickness},
                        clip, s.textColor);
}

constexpr double kQuarter = 1.57079632679489661923;

// The cosine and sine of a turn, exact at quarter turns so that text turned by them keeps
// axis-aligned, hinted glyphs.
void GetTurn(double angle, double* cosine, double* sine)
{
    const double quarters = std::round(angle / kQuarter);
    if (std::abs(angle - quarters * kQuarter) < 1e-9) {
        constexpr double kCos[] = {1, 0, -1, 0};
        constexpr double kSin[] = {0, 1, 0, -1};
        const auto k = static_cast<std::size_t>(((static_cast<long long>(quarters) % 4) + 4) % 4);
        *cosine = kCos[k];
        *sine = kSin[k];
        return;
    }
    *cosine = std::cos(angle);
    *sine = std::sin(angle);
}

// The line drawn along a baseline turned `angle` radians anticlockwise from the x axis, from
// the surface point (ox, oy). Text space has x along the baseline and y down from it; cell,
// glyphs, underline and strike-out are all turned with it.
void DrawTurnedLine(Canvas& c, const FontFace& face, const LOGFONTA& lf, const Line& line,
                    double ox, double oy, double angle, bool vertical, const PixRegion& clip,
                    bool opaque)
{
    const DcState& s = c.dc->state;
    double cs = 1;
    double sn = 0;
    GetTurn(angle, &cs, &sn);
    auto toSurface = [&](double x, double y) {
        return std::pair<double, double>{ox + x * cs + y * sn, oy - x * sn + y * cs};
    };
    // A rectangle of text space as a path.
    auto addRect = [&](cairo_t* cr, double x0, double y0, double x1, double y1) {
        const auto a = toSurface(x0, y0);
        const auto b = toSurface(x1, y0);
        const auto d = toSurface(x1, y1);
        const auto e = toSurface(x0, y1);
        cairo_move_to(cr, a.first, a.second);
        cairo_line_to(cr, b.first, b.second);
        cairo_line_to(cr, d.first, d.second);
        cairo_line_to(cr, e.first, e.second);
        cairo_close_path(cr);
    };
    const double margin = face.em;
    double left = ox, right = ox, top = oy, bottom = oy;
    for (const auto& p : {toSurface(-margin, -face.ascent - margin),
                          toSurface(line.width + margin, -face.ascent - margin),
                          toSurface(line.width + margin, face.descent + margin),
                          toSurface(-margin, face.descent + margin)}) {
        left = std::min(left, p.first);
        right = std::max(right, p.first);
        top = std::min(top, p.second);
        bottom = std::max(bottom, p.second);
    }
    constexpr double kFar = 1 << 29;
    PixRegion area(RECT{static_cast<LONG>(std::clamp(std::floor(left), -kFar, kFar)),
                        static_cast<LONG>(std::clamp(std::floor(top), -kFar, kFar)),
                        static_cast<LONG>(std::clamp(std::ceil(right), -kFar, kFar)),
                        static_cast<LONG>(std::clamp(std::ceil(bottom), -kFar, kFar))});
    area.Intersect(clip);
    if (area.IsEmpty())
        return;
    const RECT box = area.Box();
    cairo_surface_t* mask =
        cairo_image_surface_create(CAIRO_FORMAT_A8, box.right - box.left, box.bottom - box.top);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        IgnoreCode(Fail(kErrNoMemory), "no glyph mask; the text is not drawn");
        return;
    }
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -box.left, -box.top);
    if (opaque) {
        addRect(cr, 0, -face.ascent, line.width, face.descent);
        cairo_fill(cr);
        ApplyMask(c, area, box, mask, s.bkColor);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // Each lending face turned by the angle; cairo keeps such fonts in its own cache. A
    // vertical variant stands its double-byte characters up: each is turned a further quarter
    // anticlockwise about the centre of its cell, so that a line running down shows them
    // upright.
    auto show = [&](int font, const std::vector<cairo_glyph_t>& glyphs, double turnBy) {
        if (glyphs.empty())
            return;
        cairo_scaled_font_t* upright = face.ScaledFont(font);
        cairo_matrix_t fontMatrix;
        cairo_matrix_t turn;
        cairo_matrix_t ctm;
        cairo_scaled_font_get_font_matrix(upright, &fontMatrix);
        double turnCos = 1;
        double turnSin = 0;
        GetTurn(turnBy, &turnCos, &turnSin);
        // Anticlockwise on a surface whose y runs down.
        cairo_matrix_init(&turn, turnCos, -turnSin, turnSin, turnCos, 0, 0);
        cairo_matrix_multiply(&fontMatrix, &fontMatrix, &turn);
        cairo_matrix_init_identity(&ctm);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_scaled_font_get_font_options(upright, options);
        cairo_scaled_font_t* turned = cairo_scaled_font_create(
            cairo_scaled_font_get_font_face(upright), &fontMatrix, &ctm, options);
        cairo_font_options_destroy(options);
        cairo_set_scaled_font(cr, turned);
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        cairo_scaled_font_destroy(turned);
    };
    const double middle = (face.descent - face.ascent) / 2.0;
    for (std::size_t font = 0; font <= face.fallbacks.size(); ++font) {
        std::vector<cairo_glyph_t> along;
        std::vector<cairo_glyph_t> standing;
        for (std::size_t i = 0; i < line.chars.size(); ++i) {
            const TextChar& ch = line.chars[i];
            if (ch.font != static_cast<int>(font))
                continue;
            if (vertical && ch.byteCount == 2) {
                // The origin that puts the turned glyph's cell centre on this cell's centre.
                const double half = ch.advance / 2.0;
                const auto at = toSurface(line.x[i] + half - middle, middle + half);
                standing.push_back(cairo_glyph_t{ch.glyph, at.first, at.second});
            } else {
                const auto at = toSurface(line.x[i], 0);
                along.push_back(cairo_glyph_t{ch.glyph, at.first, at.second});
            }
        }
        show(static_cast<int>(font), along, angle);
        show(static_cast<int>(font), standing, angle + kQuarter);
    }
    const double thickness = face.underlineThickness;
    if (lf.lfUnderline)
        addRect(cr, 0, face.underlineOffset, line.width, face.underlineOffset + thickness);
    if (lf.lfStrikeOut)
        addRect(cr, 0, -face.strikeOffset, line.width, -face.strikeOffset + thickness);
    cairo_fill(cr);
    cairo_destroy(cr);
    ApplyMask(c, area, box, mask, s.textColor);
    cairo_surface_destroy(mask);
}

// The reference point's horizontal and vertical placement of text of `width` pixels.
void PlaceByAlignment(UINT align, const FontFace& face, POINT ref, int width, int* startX,
                      int* baseline)
{
    if ((align & TA_CENTER) == TA_CENTER)
        *startX = ref.x - width / 2;
    else if (align & TA_RIGHT)
        *startX = ref.x - width;
    else
        *startX = ref.x;
    if ((align & TA_BASELINE) == TA_BASELINE)
        *baseline = ref.y;
    else if (align & TA_BOTTOM)
        *baseline = ref.y - face.descent;
    else
        *baseline = ref.y + face.ascent;
}

// Lays `bytes` out as one line from the logical reference point `ref`, as text output places
// it: the characters, their device offsets from the first and the device width; the width in
// logical units to *logicalWidth.
void LayOutLine(FontFace& face, const DcState& s, POINT ref, std::string_view bytes,
                const int* dx, Line* line, std::int64_t* logicalWidth)
{
    line->chars.clear();
    line->x.clear();
    line->prefixed.clear();
    line->width = 0;
    LayoutText(face, bytes, &line->chars);
    // Advances: the face's in device pixels, or the caller's per byte in logical units (each
    // character's position mapped from its logical offset, so rounding never accumulates).
    *logicalWidth = 0;
    const POINT deviceRef = DeviceOf(s, ref.x, ref.y);
    // Where x has the same extents on both sides the mapping is only the two origins.
    const bool unscaledX = s.viewportExt.cx == s.windowExt.cx;
    auto deviceX = [&](std::int64_t logicalX) {
        if (!unscaledX)
            return DeviceOf(s, logicalX, ref.y).x;
        return Bounded(static_cast<LONG>(Bounded(logicalX) - std::int64_t{s.windowOrg.x}) +
                       s.viewportOrg.x);
    };
    for (const TextChar& ch : line->chars) {
        if (dx) {
            line->x.push_back(deviceX(ref.x + *logicalWidth) - deviceRef.x);
            for (int b = 0; b < ch.byteCount; ++b)
                *logicalWidth = Bounded(*logicalWidth + dx[ch.firstByte + b]);
        } else {
            line->x.push_back(line->width);
            line->width = Bounded(std::int64_t{line->width} + ch.advance);
        }
    }
    if (dx)
        line->width = std::abs(DeviceOf(s, ref.x + *logicalWidth, ref.y).x - deviceRef.x);
    else
        *logicalWidth = LogicalLengthX(s, line->width);
}

BOOL OutputText(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, int count,
                const int* dx)
{
    if (count < 0 || (count > 0 && !text)) {
        IgnoreCode(Fail(kErrRefused), "bad text");
        return FALSE;
    }
    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin == Begin::Refused)
        return FALSE;
    Font* font = nullptr;
    if (FindDcFont(*c.dc, &font) != kNoErr)
        return FALSE;
    std::shared_ptr<FontFace> face;
    if (RealizeFont(*font, &c.dc->state, &face) != kNoErr)
        return FALSE;
    DcState& s = c.dc->state;
    const std::string_view bytes(text ? text : "", static_cast<std::size_t>(count));

    // The line is laid out in storage kept from call to call: text goes out run after run.
    static Line line;
    const bool updateCp = (s.textAlign & TA_UPDATECP) != 0;
    const POINT logicalRef = updateCp ? s.position : POINT{x, y};
    std::int64_t logicalWidth = 0;
    LayOutLine(*face, s, logicalRef, bytes, dx, &line, &logicalWidth);

    // The escapement turns the baseline anticlockwise, in tenths of a degree.
    const LONG escapement = font->logFont.lfEscapement % 3600;
    const double angle = escapement * 3.14159265358979323846 / 1800.0;
    if (updateCp) {
        // The current position moves along the baseline, except for centred text.
        const int sign = (s.textAlign & TA_CENTER) == TA_CENTER ? 0
                         : (s.textAlign & TA_RIGHT)             ? -1
                                                                : 1;
        const double moved = static_cast<double>(sign * logicalWidth);
        s.position.x = Bounded(s.position.x + std::llround(moved * std::cos(angle)));
        s.position.y = Bounded(s.position.y - std::llround(moved * std::sin(angle)));
    }
    if (begin == Begin::Nothing)
        return TRUE;

    const POINT ref = ToSurface(c, logicalRef);
    int startX = 0;
    int baseline = 0;
    PlaceByAlignment(s.textAlign, *face, ref, line.width, &startX, &baseline);
    PixRegion clip = c.target.clip;
    if (rect && (options & ETO_OPAQUE)) {
        FillClipped(c, ToSurfaceRect(c, *rect), clip, s.bkColor);
    }
    if (rect && (options & ETO_CLIPPED))
        clip.Intersect(PixRegion(ToSurfaceRect(c, *rect)));
    const bool vertical = font->logFont.lfFaceName[0] == '@';
    if (escapement == 0 && !vertical) {
        DrawLine(c, *face, font->logFont, line, startX, baseline, clip, s.bkMode == OPAQUE);
        return TRUE;
    }
    // Turned text: the offsets of the alignment are along the turned axes.
    const double along = startX - ref.x;
    const double down = baseline - ref.y;
    double cs = 1;
    double sn = 0;
    GetTurn(angle, &cs, &sn);
    const double ox = ref.x + along * cs + down * sn;
    const double oy = ref.y - along * sn + down * cs;
    DrawTurnedLine(c, *face, font->logFont, line, ox, oy, angle, vertical, clip,
                   s.bkMode == OPAQUE);
    return TRUE;
}

// DrawTextA's text after its '&' marks are taken out: the bytes shown, and for each byte
// whether it starts a prefixed character.
struct ShownText {
    std::string bytes;
    std::vector<bool> prefixAt;
};

ShownText TakePrefixes(std::string_view text, bool noPrefix)
{
    ShownText shown;
    bool markNext = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length =
            IsLeadByteOfSystemCodePage(byte) && i + 1 < text.size() ? 2 : 1;
        if (!noPrefix && byte == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                shown.bytes += '&';
                shown.prefixAt.push_back(markNext);
                markNext = false;
                i += 2;
                continue;
            }
            markNext = true;
            ++i;
            continue;
        }
        for (std::size_t b = 0; b < length; ++b) {
            shown.bytes += text[i + b];
            shown.prefixAt.push_back(b == 0 && markNext);
        }
        markNext = false;
        i += length;
    }
    return shown;
}

// Breaks the characters into lines and measures them (device pixels).
std::vector<Line> BreakLines(const FontFace& face, const std::string& bytes,
                             const std::vector<TextChar>& chars,
                             const std::vector<bool>& prefixAt, UINT format, int width)
{
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool wordBreak = !single && (format & DT_WORDBREAK) != 0;
    const int tabStop = std::max(1, 8 * face.aveCharWidth);
    auto isSpace = [&](const TextChar& c) {
        return c.byteCount == 1 && bytes[static_cast<std::size_t>(c.firstByte)] == ' ';
    };
    auto isTab = [&](const TextChar& c) {
        return (format & DT_EXPANDTABS) && c.byteCount == 1 &&
               bytes[static_cast<std::size_t>(c.firstByte)] == '\t';
    };

    std::vector<Line> lines;
    Line current;
    auto push = [&](const TextChar& c, bool prefixed) {
        TextChar placed = c;
        if (isTab(c)) {
            placed.advance = (current.width / tabStop + 1) * tabStop - current.width;
            placed.font = kNoGlyph;
        }
        if (IsInvisibleBreak(bytes, c)) {
            placed.advance = 0;
            placed.font = kNoGlyph;
        }
        const int advance = placed.advance;
        current.x.push_back(current.width);
        current.chars.push_back(placed);
        current.prefixed.push_back(prefixed);
        current.width = Bounded(std::int64_t{current.width} + advance);
    };
    // Ends the line; trailing spaces do not count towards its width.
    auto finish = [&]() {
        while (!current.chars.empty() && isSpace(current.chars.back())) {
            current.width -= current.chars.back().advance;
            current.chars.pop_back();
            current.x.pop_back();
            current.prefixed.pop_back();
        }
        lines.push_back(std::move(current));
        current = Line{};
    };

    bool softBreak = false;
    std::size_t i = 0;
    while (i < chars.size()) {
        const TextChar& c = chars[i];
        const char byte = bytes[static_cast<std::size_t>(c.firstByte)];
        const bool prefixed = prefixAt[static_cast<std::size_t>(c.firstByte)];
        if (!single && c.byteCount == 1 && (byte == '\r' || byte == '\n')) {
            const bool crlf = byte == '\r' && i + 1 < chars.size() && chars[i + 1].byteCount == 1 &&
                              bytes[static_cast<std::size_t>(chars[i + 1].firstByte)] == '\n';
            i += crlf ? 2 : 1;
            finish();
            softBreak = false;
            continue;
        }
        if (wordBreak && !current.chars.empty() && !isSpace(c)) {
            // The next breakable unit: a word up to a space, or one double-byte character.
            std::size_t end = i;
            int unit = 0;
            while (end < chars.size()) {
                const TextChar& u = chars[end];
                const char ub = bytes[static_cast<std::size_t>(u.firstByte)];
                if (isSpace(u) || (u.byteCount == 1 && (ub == '\r' || ub == '\n')))
                    break;
                if (u.byteCount == 2 && end > i)
                    break;
                unit += u.advance;
                ++end;
                if (u.byteCount == 2)
                    break;
            }
            const bool onlySpaces =
                std::all_of(current.chars.begin(), current.chars.end(), isSpace);
            if (current.width + unit > width && !onlySpaces) {
                finish();
                softBreak = true;
                continue;  // the unit starts the next line
            }
        }
        if (softBreak && isSpace(c)) {
            ++i;  // spaces at a break are swallowed
            continue;
        }
        softBreak = false;
        push(c, prefixed);
        ++i;
    }
    if (!current.chars.empty())
        finish();
    return lines;
}

// Cuts a line that is wider than `width` and ends it with "...".
void AddEllipsis(FontFace& face, Line* line, int width)
{
    if (line->width <= width)
        return;
    std::vector<TextChar> dots;
    LayoutText(face, "...", &dots);
    int dotsWidth = 0;
    for (const TextChar& d : dots)
        dotsWidth += d.advance;
    while (!line->chars.empty() && line->width + dotsWidth > width) {
        line->width -= line->chars.back().advance;
        line->chars.pop_back();
        line->x.pop_back();
        line->prefixed.pop_back();
    }
    for (const TextChar& d : dots) {
        line->x.push_back(line->width);
        line->chars.push_back(d);
        line->prefixed.push_back(false);
        line->width += d.advance;
    }
}

// Whether text drawn in this state is ink that moves with its reference point: unturned,
// upright, placed at the given point, on a transparent background, through a mapping that
// only moves.
bool DrawsMovableInk(const DcState& s, const LOGFONTA& lf)
{
    return lf.lfEscapement % 3600 == 0 && lf.lfFaceName[0] != '@' &&
           (s.textAlign & TA_UPDATECP) == 0 && s.bkMode != OPAQUE &&
           s.viewportExt.cx == s.windowExt.cx && s.viewportExt.cy == s.windowExt.cy;
}

// Ink is kept for lines whose glyph box is at most this many pixels, and drawn at logical
// points this near the origin (where laying out never meets the bounds of Bounded).
constexpr std::int64_t kMaxInkBoxPixels = std::int64_t{1} << 22;
constexpr LONG kInkReach = LONG{1} << 26;

}  // namespace

// The pixels of a laid-out line, one bit each, from its placed left end and baseline.
struct TextInk {
    std::shared_ptr<FontFace> face;   // as the DC's font realized it
    UINT align = 0;
    int width = 0;   // of the line, device pixels: its place by the alignment
    int left = 0;    // of the bits' first column from the line's left end
    int top = 0;     // of their first row from the baseline
    int columns = 0;
    int rows = 0;
    int words = 0;   // 64-bit words a row; bit i of word k: column 64 k + i
    std::vector<std::uint64_t> bits;
};

namespace {

// The line's pixels that its glyphs and rules cover, as bits (the line placed with its
// reference point at device (0, 0)).
ErrCode TakeInk(FontFace& face, const LOGFONTA& lf, const Line& line, int startX, int baseline,
                TextInk* ink)
{
    const RECT box = GlyphBoxOf(face, line, startX, baseline);
    const std::int64_t w = box.right - box.left;
    const std::int64_t h = box.bottom - box.top;
    if (w <= 0 || h <= 0 || w * h > kMaxInkBoxPixels)
        return kErrRefused;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w * h), 0);
    RECT glyphs{static_cast<LONG>(w), static_cast<LONG>(h), 0, 0};
    if (!line.chars.empty() &&
        !MaskLineGlyphs(face, line, startX, baseline, box, mask.data(), &glyphs))
        return Fail(kErrNoMemory);
    RECT rules[2]{};
    GetLineRules(face, lf, line, startX, baseline, &rules[0], &rules[1]);
    // The bounds of everything covered, relative to the placed line.
    RECT bounds{0, 0, 0, 0};
    auto add = [&](const RECT& r) {
        if (r.left >= r.right || r.top >= r.bottom)
            return;
        if (bounds.left >= bounds.right) {
            bounds = r;
            return;
        }
        bounds = RECT{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                      std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
    };
    add(RECT{box.left + glyphs.left, box.top + glyphs.top, box.left + glyphs.right,
             box.top + glyphs.bottom});
    add(rules[0]);
    add(rules[1]);
    ink->width = line.width;
    ink->left = bounds.left - startX;
    ink->top = bounds.top - baseline;
    ink->columns = bounds.right - bounds.left;
    ink->rows = bounds.bottom - bounds.top;
    if (static_cast<std::int64_t>(ink->columns) * ink->rows > kMaxInkBoxPixels)
        return kErrRefused;
    ink->words = (ink->columns + 63) / 64;
    ink->bits.assign(static_cast<std::size_t>(ink->words) * static_cast<std::size_t>(ink->rows),
                     0);
    auto set = [&](LONG x, LONG y) {
        const LONG cx = x - bounds.left;
        const LONG cy = y - bounds.top;
        ink->bits[static_cast<std::size_t>(cy) * static_cast<std::size_t>(ink->words) +
                  static_cast<std::size_t>(cx / 64)] |= std::uint64_t{1} << (cx % 64);
    };
    for (LONG y = glyphs.top; y < glyphs.bottom; ++y)
        for (LONG x = glyphs.left; x < glyphs.right; ++x)
            if (mask[static_cast<std::size_t>(y * w + x)] != 0)
                set(box.left + x, box.top + y);
    for (const RECT& r : rules)
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                set(x, y);
    return kNoErr;
}

// Puts the ink's set bits down as `pixel`, its first bit at surface (x, y), within `clip`.
void PutInk(Target& target, const TextInk& ink, std::int64_t x, std::int64_t y,
            const PixRegion& clip, std::uint32_t pixel)
{
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(clip.Raw(), &count);
    for (int b = 0; b < count; ++b) {
        const std::int64_t x0 = std::max<std::int64_t>(boxes[b].x1, x);
        const std::int64_t x1 = std::min<std::int64_t>(boxes[b].x2, x + ink.columns);
        const std::int64_t y0 = std::max<std::int64_t>(boxes[b].y1, y);
        const std::int64_t y1 = std::min<std::int64_t>(boxes[b].y2, y + ink.rows);
        if (x0 >= x1 || y0 >= y1)
            continue;
        // Columns [a, e) of the ink's rows.
        const auto a = static_cast<int>(x0 - x);
        const auto e = static_cast<int>(x1 - x);
        const int firstWord = a / 64;
        const int lastWord = (e - 1) / 64;
        const std::uint64_t firstMask = ~std::uint64_t{0} << (a % 64);
        const std::uint64_t lastMask = ~std::uint64_t{0} >> (63 - (e - 1) % 64);
        for (std::int64_t py = y0; py < y1; ++py) {
            std::uint32_t* row = target.pixels + py * target.stride;
            const std::uint64_t* bits =
                ink.bits.data() + static_cast<std::size_t>(py - y) * ink.words;
            for (int k = firstWord; k <= lastWord; ++k) {
                std::uint64_t word = bits[k];
                if (k == firstWord)
                    word &= firstMask;
                if (k == lastWord)
                    word &= lastMask;
                const std::int64_t at = x + std::int64_t{k} * 64;
                while (word != 0) {
                    row[at + std::countr_zero(word)] = pixel;
                    word &= word - 1;
                }
            }
        }
    }
}

}  // namespace
}  // namespace lc::win

using namespace lc;
using namespace lc::win;

UINT SetTextAlign(HDC dc, UINT align)
{
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != kNoErr)
        return GDI_ERROR_ALIGN;
    const UINT previous = context->state.textAlign;
    context->state.textAlign = align & (TA_UPDATECP | TA_CENTER | TA_BASELINE);
    return previous;
}

UINT GetTextAlign(HDC dc)
{
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != kNoErr)
        return GDI_ERROR_ALIGN;
    return context->state.textAlign;
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int count)
{
    return OutputText(dc, x, y, 0, nullptr, text, count, nullptr);
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                 UINT count, const int* dx)
{
    if (count > 0x7FFFFFFFu) {
        IgnoreCode(Fail(kErrRefused), "text too long");
        return FALSE;
    }
    return OutputText(dc, x, y, options, rect, text, static_cast<int>(count), dx);
}

int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format)
{
    if (!rect || count < -1 || (!text && count != 0)) {
        IgnoreCode(Fail(kErrRefused), "bad text or rectangle");
        return 0;
    }
    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin == Begin::Refused)
        return 0;
    Font* font = nullptr;
    if (FindDcFont(*c.dc, &font) != kNoErr)
        return 0;
    std::shared_ptr<FontFace> face;
    if (RealizeFont(*font, &c.dc->state, &face) != kNoErr)
        return 0;
    const DcState& s = c.dc->state;
    const std::size_t length = count == -1 ? std::strlen(text) : static_cast<std::size_t>(count);
    const ShownText shown =
        TakePrefixes(std::string_view(text ? text : "", length), (format & DT_NOPREFIX) != 0);
    std::vector<TextChar> chars;
    LayoutText(*face, shown.bytes, &chars);

    const POINT a = DeviceOf(s, rect->left, rect->top);
    const POINT b = DeviceOf(s, rect->right, rect->bottom);
    const RECT device{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                      std::max(a.y, b.y)};
    const int width = device.right - device.left;
    std::vector<Line> lines = BreakLines(*face, shown.bytes, chars, shown.prefixAt, format, width);
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE) && !(format & DT_CALCRECT))
        for (Line& line : lines)
            AddEllipsis(*face, &line, width);

    const int lineHeight = face->Height();
    const int total = Bounded(std::int64_t{lineHeight} * static_cast<std::int64_t>(lines.size()));
    int top = device.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = device.top + (device.bottom - device.top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = device.bottom - lineHeight;
    }

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, line.width);
        const POINT corner = ToLogical(s, {a.x + widest, a.y + total});
        rect->right = corner.x;
        rect->bottom = corner.y;
        return LogicalLengthY(s, total);
    }
    const int answer = LogicalLengthY(s, top - device.top + total);
    if (begin == Begin::Nothing)
        return answer;

    PixRegion clip = c.target.clip;
    const int ox = c.target.originX;
    const int oy = c.target.originY;
    if (!(format & DT_NOCLIP))
        clip.Intersect(PixRegion(
            RECT{device.left + ox, device.top + oy, device.right + ox, device.bottom + oy}));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        int left = device.left;
        if (format & DT_CENTER)
            left = device.left + (width - line.width) / 2;
        else if (format & DT_RIGHT)
            left = device.right - line.width;
        const int baseline = top + static_cast<int>(i) * lineHeight + face->ascent;
        DrawLine(c, *face, font->logFont, line, left + ox, baseline + oy, clip, s.bkMode == OPAQUE);
    }
    return answer;
}

ErrCode lc::win::MakeTextInk(HDC dc, const char* text, UINT count, const int* dx,
                             std::shared_ptr<const TextInk>* out)
{
    if (!out || count > 0x7FFFFFFFu || (count > 0 && !text))
        return Fail(kErrRefused);
    DeviceContext* context = nullptr;
    if (const ErrCode err = FindDc(dc, &context); err != kNoErr)
        return err;
    Font* font = nullptr;
    if (const ErrCode err = FindDcFont(*context, &font); err != kNoErr)
        return err;
    const DcState& s = context->state;
    if (!DrawsMovableInk(s, font->logFont))
        return kErrRefused;
    auto ink = std::make_shared<TextInk>();
    if (const ErrCode err = RealizeFont(*font, &s, &ink->face); err != kNoErr)
        return err;
    ink->align = s.textAlign;
    // Laid out from the logical origin: a mapping that only moves places the characters the
    // same from any reference point.
    Line line;
    std::int64_t logicalWidth = 0;
    LayOutLine(*ink->face, s, POINT{0, 0},
               std::string_view(text ? text : "", static_cast<std::size_t>(count)), dx, &line,
               &logicalWidth);
    if (logicalWidth > kInkReach || logicalWidth < -kInkReach)
        return kErrRefused;
    int startX = 0;
    int baseline = 0;
    PlaceByAlignment(s.textAlign, *ink->face, POINT{0, 0}, line.width, &startX, &baseline);
    if (const ErrCode err = TakeInk(*ink->face, font->logFont, line, startX, baseline, ink.get());
        err != kNoErr)
        return err;
    *out = std::move(ink);
    return kNoErr;
}

ErrCode lc::win::DrawTextInk(HDC dc, int x, int y, const TextInk& ink)
{
    Canvas c;
    const Begin begin = BeginDrawing(dc, &c);
    if (begin == Begin::Refused)
        return kErrBadHandle;
    Font* font = nullptr;
    if (const ErrCode err = FindDcFont(*c.dc, &font); err != kNoErr)
        return err;
    const DcState& s = c.dc->state;
    std::shared_ptr<FontFace> face;
    if (const ErrCode err = RealizeFont(*font, &s, &face); err != kNoErr)
        return err;
    if (face != ink.face || s.textAlign != ink.align || !DrawsMovableInk(s, font->logFont) ||
        x > kInkReach || x < -kInkReach || y > kInkReach || y < -kInkReach)
        return kErrRefused;
    if (begin == Begin::Nothing)
        return kNoErr;
    const POINT ref = ToSurface(c, POINT{x, y});
    int startX = 0;
    int baseline = 0;
    PlaceByAlignment(s.textAlign, *face, ref, ink.width, &startX, &baseline);
    PutInk(c.target, ink, std::int64_t{startX} + ink.left, std::int64_t{baseline} + ink.top,
           c.target.clip, PixelOf(s.textColor, c.target.mono));
    return kNoErr;
}
