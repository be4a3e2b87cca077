// Outline metrics and glyph bitmaps of the DC's face, and the printer escapes. Both read the
// face through freetype at the size cairo set for it (cairo_ft_scaled_font_lock_face), so they
// describe the glyphs the text calls draw: the same size, the same width scale, the same
// emboldening and slant of a style the face lacks.
#include "platform/win/FontMetrics.h"

#include "platform/win/FontsInternal.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace lc::win {
namespace {

// Glyph bitmaps larger than this on either side are refused (a damaged transform).
constexpr long kMaxGlyphPixels = 4096;
// The slant of a synthesised italic, as the synthesis draws it (tan of about 11.3 degrees).
constexpr double kSyntheticSlant = 0.2;

// The face of a scaled font, locked for freetype calls for the length of a scope; no cairo
// call may be made on that font meanwhile.
class LockedFace {
public:
    // A null font, or a lock that fails, leaves a null face, so callers must test get() before
    // using it. The lock takes no reference on the font, so whoever owns it has to outlive this
    // object.
    explicit LockedFace(cairo_scaled_font_t* scaled)
        : m_scaled(scaled), m_face(scaled ? cairo_ft_scaled_font_lock_face(scaled) : nullptr)
    {
    }
    ~LockedFace()
    {
        // Unlocks only what was locked; a refused lock has nothing to give back.
        if (m_face)
            cairo_ft_scaled_font_unlock_face(m_scaled);
    }
    // A copy would unlock the same font a second time.
    LockedFace(const LockedFace&) = delete;
    LockedFace& operator=(const LockedFace&) = delete;
    [[nodiscard]] FT_Face get() const { return m_face; }

private:
    cairo_scaled_font_t* m_scaled;
    FT_Face m_face;
};

// Design units of the face to logical units of the DC, keeping the sign.
class DesignScale {
public:
    // A face that reports no em size is taken as 1000 units, which also keeps the divisions below
    // from dividing by zero. The face and the DC state are held by reference, so the scale must
    // not outlive either.
    DesignScale(const FontFace& face, FT_Face ft, const DcState& s)
        : m_face(face), m_units(ft->units_per_EM > 0 ? ft->units_per_EM : 1000), m_state(s)
    {
    }
    [[nodiscard]] int Y(long units) const
    {
        // Rounds to whole device pixels first, then converts the magnitude and puts the sign back.
        // With an em of 16 pixels and 2048 units, a descender of -434 gives -3.39, so -3 device
        // pixels, and LogicalLengthY is handed 3.
        const long device = std::lround(static_cast<double>(units) * m_face.em / m_units);
        const int logical = LogicalLengthY(m_state, static_cast<int>(std::abs(device)));
        return device < 0 ? -logical : logical;
    }
    [[nodiscard]] int X(long units) const
    {
        // Unlike Y, this includes the face's width scale, so horizontal sizes follow a font that
        // is stretched or condensed.
        const long device =
            std::lround(static_cast<double>(units) * m_face.em * m_face.xScale / m_units);
        const int logical = LogicalLengthX(m_state, static_cast<int>(std::abs(device)));
        return device < 0 ? -logical : logical;
    }
    [[nodiscard]] UINT UnitsPerEm() const { return static_cast<UINT>(m_units); }

private:
    const FontFace& m_face;
    long m_units;
    const DcState& m_state;
};

// A name that cannot be converted becomes empty rather than failing the call: it still takes one
// byte, its NUL, among the names written after the structure.
std::string InCodePage(const std::string& utf8)
{
    std::string bytes;
    if (Utf8ToCodePage(utf8, GetSystemCodePage(), &bytes) != kNoErr)
        bytes.clear();
    return bytes;
}

// The height of a character's glyph above the baseline in design units, for faces whose
// tables do not give the cap and x heights; 0 when the face lacks it.
long GlyphTop(FT_Face ft, FT_ULong character)
{
    const FT_UInt glyph = FT_Get_Char_Index(ft, character);
    // FT_LOAD_NO_SCALE makes freetype report the metrics in design units, which is what
    // DesignScale expects. Loading replaces whatever the face's glyph slot held.
    if (glyph == 0 || FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
        return 0;
    return ft->glyph->metrics.horiBearingY;
}

// Expects a zeroed structure: fields whose table is absent (panose, subscript and superscript
// boxes, italic angle) are not written here and keep their 0. Each table pointer may be null, and
// the general fields of the freetype face stand in where there is a substitute.
void FillFromTables(const FontFace& face, FT_Face ft, const DesignScale& scale,
                    OUTLINETEXTMETRICA* otm)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HEAD));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
    // Freetype marks an OS/2 table the face does not have with version 0xFFFF; treating it as null
    // lets one test cover both cases.
    if (os2 && os2->version == 0xFFFF)
        os2 = nullptr;

    otm->otmEMSquare = scale.UnitsPerEm();
    // Drops the italic, bold and regular bits of the table and rebuilds them from the face
    // actually drawn, keeping the others. A table value of 0xC0 with a weight of 700 becomes 0x80,
    // then 0xA0: bold, and no longer regular.
    otm->otmfsSelection = os2 ? os2->fsSelection & ~0x61u : 0;
    if ((ft->style_flags & FT_STYLE_FLAG_ITALIC) || face.syntheticItalic)
        otm->otmfsSelection |= 0x01;
    if (face.weight >= FW_SEMIBOLD)
        otm->otmfsSelection |= 0x20;
    if (!(otm->otmfsSelection & 0x21))
        otm->otmfsSelection |= 0x40;  // regular
    otm->otmfsType = os2 ? os2->fsType : 0;
    if (os2)
        std::memcpy(&otm->otmPanoseNumber, os2->panose, sizeof otm->otmPanoseNumber);

    const long ascender = os2 ? os2->sTypoAscender : ft->ascender;
    const long descender = os2 ? os2->sTypoDescender : ft->descender;
    otm->otmAscent = scale.Y(ascender);
    otm->otmDescent = scale.Y(descender);
    // The field is unsigned, so a negative gap is clamped to 0 before the cast; it would otherwise
    // turn into a huge number.
    otm->otmLineGap = static_cast<UINT>(std::max(0, scale.Y(os2 ? os2->sTypoLineGap : 0)));
    // The two heights exist in the table only from version 2 on. If either is missing or 0, both
    // are measured from the glyphs of H and x instead.
    const bool heights = os2 && os2->version >= 2 && os2->sCapHeight > 0 && os2->sxHeight > 0;
    otm->otmsCapEmHeight =
        static_cast<UINT>(std::max(0, scale.Y(heights ? os2->sCapHeight : GlyphTop(ft, 'H'))));
    otm->otmsXHeight =
        static_cast<UINT>(std::max(0, scale.Y(heights ? os2->sxHeight : GlyphTop(ft, 'x'))));
    // With y up, the top member takes yMax and is normally larger than the bottom, the reverse of
    // a rectangle in window coordinates.
    otm->otmrcFontBox = RECT{scale.X(ft->bbox.xMin), scale.Y(ft->bbox.yMax),
                             scale.X(ft->bbox.xMax), scale.Y(ft->bbox.yMin)};
    otm->otmMacAscent = scale.Y(hhea ? hhea->Ascender : ft->ascender);
    otm->otmMacDescent = scale.Y(hhea ? hhea->Descender : ft->descender);
    otm->otmMacLineGap = static_cast<UINT>(std::max(0, scale.Y(hhea ? hhea->Line_Gap : 0)));
    otm->otmusMinimumPPEM = head ? head->Lowest_Rec_PPEM : 0;
    if (os2) {
        otm->otmptSubscriptSize = POINT{scale.X(os2->ySubscriptXSize), scale.Y(os2->ySubscriptYSize)};
        otm->otmptSubscriptOffset =
            POINT{scale.X(os2->ySubscriptXOffset), scale.Y(os2->ySubscriptYOffset)};
        otm->otmptSuperscriptSize =
            POINT{scale.X(os2->ySuperscriptXSize), scale.Y(os2->ySuperscriptYSize)};
        otm->otmptSuperscriptOffset =
            POINT{scale.X(os2->ySuperscriptXOffset), scale.Y(os2->ySuperscriptYOffset)};
        // At least 1, so that a thin stroke at a small size does not round away to nothing.
        otm->otmsStrikeoutSize = static_cast<UINT>(std::max(1, scale.Y(os2->yStrikeoutSize)));
        otm->otmsStrikeoutPosition = scale.Y(os2->yStrikeoutPosition);
    } else {
        otm->otmsStrikeoutSize = static_cast<UINT>(std::max(1, scale.Y(ft->underline_thickness)));
        // Without an OS/2 table the line is put at three tenths of the ascender: 270 units up for
        // an ascender of 900.
        otm->otmsStrikeoutPosition = scale.Y(ft->ascender * 3 / 10);
    }
    otm->otmsUnderscoreSize = std::max(1, scale.Y(ft->underline_thickness));
    otm->otmsUnderscorePosition = scale.Y(ft->underline_position);

    // The caret's slope and the italic angle: the face's own, or those of the slant given.
    otm->otmsCharSlopeRise = 1;
    otm->otmsCharSlopeRun = 0;
    if (face.syntheticItalic) {
        // A slant of 0.2 gives a rise of 1000 to a run of 200, and an angle of -113 tenths of a
        // degree.
        otm->otmsCharSlopeRise = 1000;
        otm->otmsCharSlopeRun = static_cast<int>(std::lround(1000 * kSyntheticSlant));
        otm->otmItalicAngle =
            -static_cast<int>(std::lround(std::atan(kSyntheticSlant) * 1800 / 3.14159265358979));
    } else {
        // A rise of 0 is ignored, which leaves the upright 1 and 0 set above.
        if (hhea && hhea->caret_Slope_Rise != 0) {
            otm->otmsCharSlopeRise = hhea->caret_Slope_Rise;
            otm->otmsCharSlopeRun = hhea->caret_Slope_Run;
        }
        // The table holds degrees in 16.16 form: -12 degrees is stored as -786432 and comes out as
        // -120 tenths.
        if (post)
            otm->otmItalicAngle = static_cast<int>(std::lround(post->italicAngle * 10.0 / 65536.0));
    }
}

// The 2x2 matrix in freetype's 16.16 form; false when it is singular.
bool ToFreetype(const MAT2& m, FT_Matrix* out)
{
    // The signed whole part goes in the high 16 bits and the fraction, always counted upwards, in
    // the low ones: value -1 with fract 0x8000 gives 0xFFFF8000, which is -0.5. The shift is done
    // unsigned so that no negative number is shifted.
    auto fixed = [](FIXED f) {
        return static_cast<FT_Fixed>(static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<std::uint16_t>(f.value)) << 16 | f.fract));
    };
    out->xx = fixed(m.eM11);
    // The off-diagonal names cross over: eM21 weighs y in the new x, which freetype calls xy.
    out->xy = fixed(m.eM21);
    out->yx = fixed(m.eM12);
    out->yy = fixed(m.eM22);
    // Computed in double because the products of two 16.16 numbers can exceed a 32-bit FT_Fixed.
    // Only the comparison with zero matters, so the scale is not taken back out.
    const double det = static_cast<double>(out->xx) * static_cast<double>(out->yy) -
                       static_cast<double>(out->xy) * static_cast<double>(out->yx);
    return det != 0.0;
}

bool IsIdentity(const FT_Matrix& m)
{
    return m.xx == 0x10000 && m.yy == 0x10000 && m.xy == 0 && m.yx == 0;
}

// Rows of a glyph bitmap in a format, padded to 32 bits.
std::size_t RowBytes(UINT format, unsigned width)
{
    // A row 9 pixels wide takes 2 bytes at one bit a pixel and is padded to 4; at one byte a pixel
    // it takes 9 and is padded to 12.
    const std::size_t bytes = format == GGO_BITMAP ? (width + 7) / 8 : width;
    return (bytes + 3) & ~std::size_t{3};
}

// The result is the highest level, not the number of levels. 0 means the format is not a gray one,
// which GetGlyphOutlineA also uses to refuse unknown formats.
int GrayLevels(UINT format)
{
    switch (format) {
    case GGO_GRAY2_BITMAP: return 4;
    case GGO_GRAY4_BITMAP: return 16;
    case GGO_GRAY8_BITMAP: return 64;
    default: return 0;
    }
}

// Copies the rendered glyph (top row first) into the caller's layout.
void CopyBitmap(const FT_Bitmap& from, UINT format, std::uint8_t* to)
{
    const std::size_t row = RowBytes(format, from.width);
    // Clears the padding too, since the loop writes only the pixels of each row. The destination
    // must hold RowBytes times the row count.
    std::memset(to, 0, row * from.rows);
    const int levels = GrayLevels(format);
    for (unsigned y = 0; y < from.rows; ++y) {
        // Source rows are packed at the bitmap's own pitch and destination rows at the padded one,
        // so the two advance separately.
        const unsigned char* src = from.buffer + static_cast<std::size_t>(from.pitch) * y;
        std::uint8_t* dst = to + row * y;
        if (format == GGO_BITMAP) {
            std::memcpy(dst, src, (from.width + 7) / 8);
        } else {
            // Scales 0..255 to 0..levels with rounding. For 64 levels, 255 gives 64 and 128 gives
            // (8192 + 127) / 255 = 32.
            for (unsigned x = 0; x < from.width; ++x)
                dst[x] = static_cast<std::uint8_t>((src[x] * levels + 127) / 255);
        }
    }
}

}  // namespace
}  // namespace lc::win

using namespace lc;
using namespace lc::win;

UINT GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA* out)
{
    DeviceContext* context = nullptr;
    const std::shared_ptr<FontFace> face = DcFace(dc, &context);
    if (!face)
        return 0;
    OUTLINETEXTMETRICA otm{};
    // Called before the face is locked, because cairo must not be used on the font inside the
    // scope below.
    if (!GetTextMetricsA(dc, &otm.otmTextMetrics))
        return 0;
    std::string family;
    std::string style;
    {
        const LockedFace ft(face->scaled);
        if (!ft.get()) {
            IgnoreCode(Fail(kErrRefused), "the face cannot be read");
            return 0;
        }
        FillFromTables(*face, ft.get(), DesignScale(*face, ft.get(), context->state), &otm);
        family = InCodePage(face->family);
        style = InCodePage(ft.get()->style_name ? ft.get()->style_name : "Regular");
    }
    // The style name in the file describes the face before emboldening or slanting, so a
    // synthesised style replaces it with the one drawn.
    if (face->syntheticBold || face->syntheticItalic) {
        style = face->syntheticBold && face->syntheticItalic ? "Bold Italic"
                : face->syntheticBold                        ? "Bold"
                                                             : "Italic";
    }
    const std::string faceName = style == "Regular" ? family : family + " " + style;
    const std::string names[] = {family, faceName, style, faceName};
    // Each name counts its NUL. A family "Demo" in style "Bold" adds 5 + 10 + 5 + 10 = 30 bytes to
    // the structure.
    std::size_t total = sizeof(OUTLINETEXTMETRICA);
    for (const std::string& n : names)
        total += n.size() + 1;
    if (!out)
        return static_cast<UINT>(total);
    if (size < sizeof(OUTLINETEXTMETRICA)) {
        IgnoreCode(Fail(kErrRefused), "no room for the metrics");
        return 0;
    }
    std::size_t written = sizeof(OUTLINETEXTMETRICA);
    // The names go in all together or not at all; when they do not fit, the offsets stay 0 and
    // otmSize covers the structure alone. The offsets array must keep the order of names.
    if (size >= total) {
        auto* bytes = reinterpret_cast<char*>(out);
        UINT* offsets[] = {&otm.otmpFamilyName, &otm.otmpFaceName, &otm.otmpStyleName,
                           &otm.otmpFullName};
        for (std::size_t i = 0; i < std::size(names); ++i) {
            *offsets[i] = static_cast<UINT>(written);
            std::memcpy(bytes + written, names[i].c_str(), names[i].size() + 1);
            written += names[i].size() + 1;
        }
    }
    otm.otmSize = static_cast<UINT>(written);
    // Copied last, once the offsets and the size have been filled in.
    std::memcpy(out, &otm, sizeof otm);
    return otm.otmSize;
}

DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics,
                       DWORD bufferSize, void* buffer, const MAT2* matrix)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return GDI_ERROR_GLYPH;
    const bool byIndex = (format & GGO_GLYPH_INDEX) != 0;
    const UINT kind = format & ~GGO_GLYPH_INDEX;
    FT_Matrix transform{};
    // The order of the tests matters: the matrix is checked for null before ToFreetype reads it,
    // and that call also fills the transform used below.
    if (!metrics || !matrix ||
        (kind != GGO_METRICS && kind != GGO_BITMAP && GrayLevels(kind) == 0) ||
        !ToFreetype(*matrix, &transform) || (!byIndex && character > 0xFFFF)) {
        IgnoreCode(Fail(kErrRefused), "bad glyph request");
        return GDI_ERROR_GLYPH;
    }
    const std::shared_ptr<FontFace> face = DcFace(*context);
    if (!face)
        return GDI_ERROR_GLYPH;
    // The glyph and the face lending it, as the text calls find them.
    unsigned long glyph = character;
    int font = 0;
    // A character code may be drawn by a face other than the DC's main one, so the font number
    // goes with the glyph number. A glyph index given by the caller refers to font 0.
    if (!byIndex) {
        std::vector<TextChar> chars;
        LayoutCode(*face, character, &chars);
        if (chars.empty()) {
            IgnoreCode(Fail(kErrRefused), "no character");
            return GDI_ERROR_GLYPH;
        }
        glyph = chars[0].glyph;
        font = chars[0].font;
    }
    const LockedFace ft(face->ScaledFont(font));
    if (!ft.get()) {
        IgnoreCode(Fail(kErrRefused), "the face cannot be read");
        return GDI_ERROR_GLYPH;
    }
    // Any transform set on the face is left out, so the caller's matrix is applied once, below.
    // Hinting fits an outline to the upright pixel grid, which no longer holds after another
    // matrix, so it is turned off then.
    FT_Int32 load = FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM;
    if (!IsIdentity(transform))
        load |= FT_LOAD_NO_HINTING;
    // The index is compared at full width before it is narrowed for freetype. Glyphs that are not
    // outlines are refused because all the steps below work on the outline.
    if (glyph >= static_cast<unsigned long>(ft.get()->num_glyphs) ||
        FT_Load_Glyph(ft.get(), static_cast<FT_UInt>(glyph), load) != 0 ||
        ft.get()->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        IgnoreCode(Fail(kErrRefused), "the face has no outline for the glyph");
        return GDI_ERROR_GLYPH;
    }
    FT_GlyphSlot slot = ft.get()->glyph;
    // The style is synthesised before the caller's matrix, so that a rotated glyph has its slant
    // rotated with it. Emboldening can also widen the advance, which is why that is read
    // afterwards.
    if (face->syntheticBold)
        FT_GlyphSlot_Embolden(slot);
    if (face->syntheticItalic)
        FT_GlyphSlot_Oblique(slot);
    FT_Outline_Transform(&slot->outline, &transform);
    // The advance turns with the glyph: with a quarter turn anticlockwise, 640 (10 pixels in 26.6
    // units) along x becomes 10 in gmCellIncY and 0 in gmCellIncX.
    FT_Vector advance{slot->advance.x, 0};
    FT_Vector_Transform(&advance, &transform);

    FT_BBox box{};
    FT_Outline_Get_CBox(&slot->outline, &box);
    // Rounds the box outwards from 1/64 pixels to whole ones, so that no edge is cut: xMin -10
    // gives -1 and xMax 70 gives 2, a width of 3. The control box covers the curve's control
    // points and may exceed the ink.
    const long left = box.xMin >> 6;
    const long bottom = box.yMin >> 6;
    const long right = (box.xMax + 63) >> 6;
    const long top = (box.yMax + 63) >> 6;
    // Checked before the metrics are written, and for GGO_METRICS as well. It also bounds the
    // sizes and casts that follow: at one byte a pixel the largest bitmap is 4096 x 4096 bytes.
    if (right - left > kMaxGlyphPixels || top - bottom > kMaxGlyphPixels) {
        IgnoreCode(Fail(kErrRefused), "a glyph bitmap beyond any page");
        return GDI_ERROR_GLYPH;
    }
    const bool blank = slot->outline.n_points == 0 || right <= left || top <= bottom;
    metrics->gmBlackBoxX = blank ? 1u : static_cast<UINT>(right - left);
    metrics->gmBlackBoxY = blank ? 1u : static_cast<UINT>(top - bottom);
    metrics->gmptGlyphOrigin = POINT{blank ? 0 : static_cast<LONG>(left),
                                     blank ? 0 : static_cast<LONG>(top)};
    metrics->gmCellIncX = static_cast<SHORT>(std::clamp<long>((advance.x + 32) >> 6, -32768, 32767));
    metrics->gmCellIncY = static_cast<SHORT>(std::clamp<long>((advance.y + 32) >> 6, -32768, 32767));
    if (kind == GGO_METRICS || blank)
        return 0;

    const std::size_t needed = RowBytes(kind, static_cast<unsigned>(right - left)) *
                               static_cast<std::size_t>(top - bottom);
    // The metrics are already filled here, so asking for the size gives both, and a buffer that is
    // too small still leaves them valid.
    if (!buffer || bufferSize == 0)
        return static_cast<DWORD>(needed);
    if (bufferSize < needed) {
        IgnoreCode(Fail(kErrRefused), "the buffer is too small for the bitmap");
        return GDI_ERROR_GLYPH;
    }
    // Rendered into a bitmap of the box found above, the outline moved to its corner.
    FT_Bitmap target{};
    target.width = static_cast<unsigned>(right - left);
    target.rows = static_cast<unsigned>(top - bottom);
    target.pixel_mode = kind == GGO_BITMAP ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
    target.num_grays = 256;
    // A positive pitch makes freetype store the top row first, as CopyBitmap expects. Rows are
    // unpadded here and get their padding in the copy.
    target.pitch = static_cast<int>(kind == GGO_BITMAP ? (target.width + 7) / 8 : target.width);
    // The vector starts zeroed, which is needed because freetype draws into the bitmap without
    // clearing it.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(target.pitch) * target.rows);
    target.buffer = pixels.data();
    // Moves the box's lower left corner to the origin, in 1/64 pixels; whole pixels only, so the
    // outline keeps its position within the pixel grid.
    FT_Outline_Translate(&slot->outline, -left * 64, -bottom * 64);
    if (FT_Outline_Get_Bitmap(slot->library, &slot->outline, &target) != 0) {
        IgnoreCode(Fail(kErrRefused), "the glyph could not be rendered");
        return GDI_ERROR_GLYPH;
    }
    CopyBitmap(target, kind, static_cast<std::uint8_t*>(buffer));
    return static_cast<DWORD>(needed);
}

// The escape code is not looked at: only the DC decides the answer.
int Escape(HDC dc, int, int, const char*, void*)
{
    return DcOrNull(dc) ? 0 : -1;
}

int ExtEscape(HDC dc, int, int, const char*, int, char*)
{
    return DcOrNull(dc) ? 0 : -1;
}
