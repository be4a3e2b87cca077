// Font objects, the matching of their faces and the metrics calls.
//
// A font object only keeps its LOGFONTA; the face is found when the font is first measured or
// drawn, at the device size the DC's map mode gives it. Finding it runs in three steps:
//   1. the face name (code-page bytes) becomes UTF-8;
//   2. the substitution table below turns the faces that the resources and publications of the
//      Korean and Chinese editions name into installed families; an empty name, and the names
//      that only mean "the system's dialog face", become the default family of the language;
//   3. fontconfig's best match for that family, the character set's language, weight, slant
//      and pitch is taken, so an unknown face still gives a real font of the right language.
// Matched faces are shared by everyone asking for the same thing and kept in a small cache;
// each face remembers the glyph and advance of the characters met so far, since converting a
// character from the code page costs an iconv descriptor.
#include "platform/win/Fonts.h"

#include "platform/win/CharCase.h"
#include "platform/win/FontsInternal.h"
#include "platform/win/GposKerning.h"

#include "platform/base/AsciiCase.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace lc::win {

FontFace::~FontFace()
{
    if (scaled)
        cairo_scaled_font_destroy(scaled);
    for (cairo_scaled_font_t* fallback : fallbacks)
        cairo_scaled_font_destroy(fallback);
}

namespace {

constexpr LONG kDefaultEm = 12;
constexpr LONG kMaxDevicePixels = 8192;
// Faces kept alive for reuse; beyond this many the cache starts afresh (faces in use stay
// alive with their users).
constexpr std::size_t kMaxCachedFaces = 96;
// Faces one face may borrow glyphs from.
constexpr std::size_t kMaxFallbacks = 6;

// Fontconfig for the life of the process. It is finished at exit so that what loading its
// configuration allocates is given back (leak checks see it otherwise), after the faces of
// the cache and of every drawing object (the process state destroys the drawing objects
// first).
class FontconfigSession {
public:
    FontconfigSession() : m_ok(FcInit() == FcTrue) {}
    ~FontconfigSession()
    {
        if (m_ok)
            FcFini();
    }
    FontconfigSession(const FontconfigSession&) = delete;
    FontconfigSession& operator=(const FontconfigSession&) = delete;
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    bool m_ok;
};

struct FaceCache {
    std::map<std::string, std::shared_ptr<FontFace>> faces;
    // Moves on whenever the installed faces change, so that what a font was realized as
    // before is found again.
    std::uint64_t generation = 1;
};

// Kept by the reset: fontconfig is costly to start again, and the faces are a cache.
struct FontState : StatePart {
    static constexpr PartId kPart = PartId::Fonts;
    const FontconfigSession session;   // first: it goes after the faces
    FaceCache cache;
};

FaceCache& Faces()
{
    return State().Part<FontState>().cache;
}

std::int64_t RoundRatio(std::int64_t a, std::int64_t b)
{
    if (b == 0)
        return 0;
    return static_cast<std::int64_t>(
        std::llround(static_cast<double>(a) / static_cast<double>(b)));
}

// The language fontconfig is asked for: from the character set, or for the default set from
// the system code page. Empty when no language is implied.
const char* LanguageOf(BYTE charSet)
{
    switch (charSet) {
    case ANSI_CHARSET: return "en";
    case HANGUL_CHARSET: return "ko";
    case GB2312_CHARSET: return "zh-cn";
    case CHINESEBIG5_CHARSET: return "zh-tw";
    case SHIFTJIS_CHARSET: return "ja";
    case DEFAULT_CHARSET:
        switch (GetSystemCodePage()) {
        case 949: return "ko";
        case 936: return "zh-cn";
        case 950: return "zh-tw";
        case 932: return "ja";
        default: return "";
        }
    default: return "";
    }
}

BYTE CharSetOfSystemCodePage()
{
    switch (GetSystemCodePage()) {
    case 949: return HANGUL_CHARSET;
    case 936: return GB2312_CHARSET;
    case 950: return CHINESEBIG5_CHARSET;
    case 932: return SHIFTJIS_CHARSET;
    default: return ANSI_CHARSET;
    }
}

// Faces named by the program's resources and by publications made in the Korean and Chinese
// editions, and the installed families that stand in for them. An empty stand-in means the
// default face of the language (the names of the system's dialog face).
struct Substitute {
    const char* face;  // UTF-8; Latin names compare without case
    const char* family;
};
constexpr Substitute kSubstitutes[] = {
    {"굴림", "NanumGothic"},
    {"굴림체", "NanumGothicCoding"},
    {"돋움", "NanumGothic"},
    {"돋움체", "NanumGothicCoding"},
    {"바탕", "NanumMyeongjo"},
    {"바탕체", "NanumMyeongjo"},
    {"Gulim", "NanumGothic"},
    {"GulimChe", "NanumGothicCoding"},
    {"Dotum", "NanumGothic"},
    {"DotumChe", "NanumGothicCoding"},
    {"Batang", "NanumMyeongjo"},
    {"BatangChe", "NanumMyeongjo"},
    {"宋体", "Noto Serif CJK SC"},
    {"新宋体", "Noto Serif CJK SC"},
    {"SimSun", "Noto Serif CJK SC"},
    {"NSimSun", "Noto Serif CJK SC"},
    {"MS Song", "Noto Serif CJK SC"},
    {"黑体", "Noto Sans CJK SC"},
    {"SimHei", "Noto Sans CJK SC"},
    {"System", ""},
    {"Helv", ""},
    {"MS Sans Serif", ""},
};

// The default family of a language and pitch.
const char* DefaultFamily(const char* lang, BYTE pitchAndFamily)
{
    const bool fixed = (pitchAndFamily & 0x03) == FIXED_PITCH;
    const bool roman = (pitchAndFamily & 0xF0) == FF_ROMAN;
    if (std::strcmp(lang, "ko") == 0)
        return fixed ? "NanumGothicCoding" : roman ? "NanumMyeongjo" : "NanumGothic";
    if (std::strcmp(lang, "zh-cn") == 0)
        return fixed ? "Noto Sans Mono CJK SC" : roman ? "Noto Serif CJK SC" : "Noto Sans CJK SC";
    if (std::strcmp(lang, "zh-tw") == 0)
        return fixed ? "Noto Sans Mono CJK TC" : roman ? "Noto Serif CJK TC" : "Noto Sans CJK TC";
    if (std::strcmp(lang, "ja") == 0)
        return fixed ? "Noto Sans Mono CJK JP" : roman ? "Noto Serif CJK JP" : "Noto Sans CJK JP";
    return fixed ? "monospace" : roman ? "serif" : "sans-serif";
}

// The generic family fontconfig falls back on, from the family bits.
const char* GenericFamily(BYTE pitchAndFamily)
{
    if ((pitchAndFamily & 0x03) == FIXED_PITCH)
        return "monospace";
    switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return "serif";
    case FF_MODERN: return "monospace";
    default: return "sans-serif";
    }
}

std::string FaceNameUtf8(const LOGFONTA& lf)
{
    const char* end = static_cast<const char*>(std::memchr(lf.lfFaceName, 0, LF_FACESIZE));
    const std::size_t length =
        end ? static_cast<std::size_t>(end - lf.lfFaceName) : LF_FACESIZE - 1;
    std::string utf8;
    if (CodePageToUtf8(std::string_view(lf.lfFaceName, length), GetSystemCodePage(), &utf8) !=
        kNoErr)
        utf8.clear();
    return utf8;
}

// The face asked for without the at sign that names a face's vertical variant: the variant is
// drawn with its face's glyphs (TextDrawing.cpp stands its double-byte characters up).
std::string WithoutVerticalMark(std::string name)
{
    if (!name.empty() && name[0] == '@')
        name.erase(0, 1);
    return name;
}

// The family fontconfig is asked for.
std::string ChooseFamily(const LOGFONTA& lf, const char* lang)
{
    std::string family = WithoutVerticalMark(FaceNameUtf8(lf));
    for (const Substitute& s : kSubstitutes) {
        if (SameIgnoringAsciiCase(s.face, family)) {
            family = s.family;
            break;
        }
    }
    // The system's default face serves Latin text too, as it does in the edition's dialogs.
    if (family.empty())
        family = DefaultFamily(lf.lfCharSet == ANSI_CHARSET ? LanguageOf(DEFAULT_CHARSET) : lang,
                               lf.lfPitchAndFamily);
    return family;
}

void PrepareForDrawing(FcPattern* match);

// The matched pattern, set up for drawing without antialiasing (results do not depend on the
// machine's rendering preferences). Null when fontconfig finds nothing at all.
FcPattern* MatchPattern(const LOGFONTA& lf, const std::string& family, const char* lang)
{
    if (!InitFontconfig())
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcValue generic;
    generic.type = FcTypeString;
    generic.u.s = reinterpret_cast<const FcChar8*>(GenericFamily(lf.lfPitchAndFamily));
    FcPatternAddWeak(pattern, FC_FAMILY, generic, FcTrue);
    if (*lang)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    const LONG weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<LONG>(lf.lfWeight, 1, 1000);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH)
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match)
        PrepareForDrawing(match);
    return match;
}

void PrepareForDrawing(FcPattern* match)
{
    FcPatternDel(match, FC_ANTIALIAS);
    FcPatternAddBool(match, FC_ANTIALIAS, FcFalse);
    FcPatternDel(match, FC_HINTING);
    FcPatternAddBool(match, FC_HINTING, FcTrue);
    FcPatternDel(match, FC_HINT_STYLE);
    FcPatternAddInteger(match, FC_HINT_STYLE, FC_HINT_FULL);
    FcPatternDel(match, FC_AUTOHINT);
    FcPatternAddBool(match, FC_AUTOHINT, FcFalse);
    FcPatternDel(match, FC_EMBEDDED_BITMAP);
    FcPatternAddBool(match, FC_EMBEDDED_BITMAP, FcFalse);
    FcPatternDel(match, FC_RGBA);
    FcPatternAddInteger(match, FC_RGBA, FC_RGBA_NONE);
}

// A scaled font `em` pixels high and `em` x `xScale` wide.
cairo_scaled_font_t* MakeScaled(cairo_font_face_t* face, double em, double xScale)
{
    cairo_matrix_t fontMatrix;
    cairo_matrix_t ctm;
    cairo_matrix_init_scale(&fontMatrix, em * xScale, em);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &fontMatrix, &ctm, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(scaled);
        return nullptr;
    }
    return scaled;
}

// The face's design metrics, in font units.
struct DesignMetrics {
    int unitsPerEm = 1000;
    int winAscent = 800;
    int winDescent = 200;
    int lineGapExtra = 0;  // typographic line height beyond the cell
    int underlinePosition = -100;
    int underlineThickness = 50;
    int strikePosition = 0;  // 0: three tenths of the ascent
    int maxAdvance = 1000;
    int avgCharWidth = 0;
};

DesignMetrics ReadDesignMetrics(cairo_font_face_t* face)
{
    DesignMetrics m;
    cairo_scaled_font_t* probe = MakeScaled(face, 100.0, 1.0);
    if (!probe)
        return m;
    if (FT_Face ft = cairo_ft_scaled_font_lock_face(probe)) {
        if (ft->units_per_EM > 0)
            m.unitsPerEm = ft->units_per_EM;
        m.winAscent = ft->ascender;
        m.winDescent = -ft->descender;
        m.maxAdvance = ft->max_advance_width;
        m.underlinePosition = ft->underline_position;
        m.underlineThickness = ft->underline_thickness;
        const int hheaHeight = ft->ascender - ft->descender;
        int hheaGap = 0;
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
        if (hhea)
            hheaGap = hhea->Line_Gap;
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF) {
            if (os2->usWinAscent + os2->usWinDescent > 0) {
                m.winAscent = os2->usWinAscent;
                m.winDescent = os2->usWinDescent;
            }
            if (os2->yStrikeoutPosition > 0)
                m.strikePosition = os2->yStrikeoutPosition;
            m.avgCharWidth = os2->xAvgCharWidth;
        }
        m.lineGapExtra = std::max(0, hheaHeight + hheaGap - (m.winAscent + m.winDescent));
        cairo_ft_scaled_font_unlock_face(probe);
    }
    cairo_scaled_font_destroy(probe);
    if (m.winAscent + m.winDescent <= 0) {
        m.winAscent = m.unitsPerEm * 8 / 10;
        m.winDescent = m.unitsPerEm - m.winAscent;
    }
    if (m.strikePosition <= 0)
        m.strikePosition = m.winAscent * 3 / 10;
    return m;
}

// The first character of UTF-8 text (U+FFFD for a damaged start).
char32_t FirstCharacter(std::string_view utf8)
{
    const auto b0 = static_cast<unsigned char>(utf8.empty() ? 0 : utf8[0]);
    int length = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    if (length == 0 || static_cast<std::size_t>(length) > utf8.size())
        return 0xFFFD;
    char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]) & 0x3F);
    return c;
}

// The glyph of the first character of `utf8` in `scaled`, and its advance; index 0 when the
// face lacks it.
FontFace::Glyph GlyphIn(cairo_scaled_font_t* scaled, const std::string& utf8)
{
    FontFace::Glyph glyph;
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(),
                                         static_cast<int>(utf8.size()), &glyphs, &count, nullptr,
                                         nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count > 0) {
        glyph.index = glyphs[0].index;
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(scaled, glyphs, 1, &extents);
        glyph.advance = static_cast<int>(std::lround(extents.x_advance));
    }
    cairo_glyph_free(glyphs);
    return glyph;
}

// A face that has `c`, in the face's language, weight and slant, made at the face's size and
// added to its fallbacks: its number for FontFace::ScaledFont, or 0 when none has it.
int FindFallback(FontFace& face, char32_t c)
{
    if (face.fallbacks.size() >= kMaxFallbacks || !InitFontconfig())
        return 0;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    if (!pattern || !wanted) {
        if (pattern)
            FcPatternDestroy(pattern);
        if (wanted)
            FcCharSetDestroy(wanted);
        return 0;
    }
    FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    if (!face.lang.empty())
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(face.lang.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(face.requestWeight));
    FcPatternAddInteger(pattern, FC_SLANT, face.requestItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return 0;
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    const bool usable =
        FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
        FcCharSetHasChar(has, static_cast<FcChar32>(c)) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        face.file != reinterpret_cast<const char*>(file) &&
        std::find(face.fallbackFiles.begin(), face.fallbackFiles.end(),
                  reinterpret_cast<const char*>(file)) == face.fallbackFiles.end();
    if (!usable) {
        FcPatternDestroy(match);
        return 0;
    }
    const std::string path = reinterpret_cast<const char*>(file);
    PrepareForDrawing(match);
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    cairo_scaled_font_t* scaled = cairo_font_face_status(cairoFace) == CAIRO_STATUS_SUCCESS
                                      ? MakeScaled(cairoFace, face.em, face.xScale)
                                      : nullptr;
    cairo_font_face_destroy(cairoFace);
    if (!scaled)
        return 0;
    face.fallbacks.push_back(scaled);
    face.fallbackFiles.push_back(path);
    return static_cast<int>(face.fallbacks.size());
}

// The code page of a symbol face's bytes: byte b is the character U+00b.
constexpr std::uint32_t kSymbolCodePage = 42;

FontFace::Glyph FindGlyph(FontFace& face, std::string_view bytes, std::uint32_t codePage)
{
    std::uint64_t code = 0;
    for (char c : bytes)
        code = (code << 8) | static_cast<unsigned char>(c);
    const std::uint64_t key = (static_cast<std::uint64_t>(codePage) << 16) | code;
    if (auto it = face.glyphs.find(key); it != face.glyphs.end())
        return it->second;
    std::string utf8;
    if (codePage == kSymbolCodePage && bytes.size() == 1) {
        const auto b = static_cast<unsigned char>(bytes[0]);
        if (b < 0x80)
            utf8.assign(1, static_cast<char>(b));
        else
            utf8 = {static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
    } else if (CodePageToUtf8(bytes, codePage, &utf8) != kNoErr || utf8.empty()) {
        utf8 = "\xEF\xBF\xBD";
    }
    FontFace::Glyph glyph = GlyphIn(face.scaled, utf8);
    // A character the face lacks is borrowed from a face that has it (as a system links
    // fonts), rather than drawn as the missing-glyph box.
    const char32_t c = FirstCharacter(utf8);
    if (glyph.index == 0 && c >= 0x20) {
        int font = 0;
        for (std::size_t i = 0; i < face.fallbacks.size() && font == 0; ++i)
            if (GlyphIn(face.fallbacks[i], utf8).index != 0)
                font = static_cast<int>(i + 1);
        if (font == 0)
            font = FindFallback(face, c);
        if (font > 0) {
            const FontFace::Glyph borrowed = GlyphIn(face.ScaledFont(font), utf8);
            if (borrowed.index != 0) {
                glyph = borrowed;
                glyph.font = font;
            }
        }
    }
    face.glyphs.emplace(key, glyph);
    return glyph;
}

// The size of a face in device pixels: lfHeight's meaning, and the average character width
// asked for (0: the face's own).
struct DeviceSize {
    LONG height = -kDefaultEm;
    LONG width = 0;
};

std::string FaceKey(const LOGFONTA& lf, const std::string& family, const char* lang,
                    DeviceSize size)
{
    std::string key = family;
    key += '\x1F';
    key += lang;
    key += '\x1F' + std::to_string(size.height) + '/' + std::to_string(size.width) + '/' +
           std::to_string(lf.lfWeight) + '/' +
           std::to_string(lf.lfItalic ? 1 : 0) + '/' + std::to_string(lf.lfPitchAndFamily);
    if (lf.lfCharSet == SYMBOL_CHARSET)
        key += "/symbol";
    return key;
}

// The face's own average width: xAvgCharWidth, unless that is the average of a face made
// mostly of full-width ideographs (where it is about an em and says nothing of the Latin
// letters dialogs are laid out in); then the width of "x".
int NaturalAverageWidth(FontFace& face, const DesignMetrics& m)
{
    const int fromTable =
        static_cast<int>(RoundRatio(std::int64_t{m.avgCharWidth} * face.em, m.unitsPerEm));
    if (m.avgCharWidth > 0 && m.avgCharWidth * 4 <= m.unitsPerEm * 3)
        return std::max(1, fromTable);
    const FontFace::Glyph x = FindGlyph(face, "x", kCodePageUtf8);
    if (x.index != 0 && x.advance > 0)
        return x.advance;
    return std::max(1, fromTable > 0 ? fromTable : face.em / 2);
}

ErrCode MakeFace(const LOGFONTA& lf, const std::string& family, const char* lang,
                 DeviceSize size, std::shared_ptr<FontFace>* out,
                 DesignMetrics* design = nullptr)
{
    const LONG height = size.height;
    FcPattern* match = MatchPattern(lf, family, lang);
    if (!match)
        return Fail(kErrRefused);
    auto face = std::make_shared<FontFace>();
    face->symbol = lf.lfCharSet == SYMBOL_CHARSET;
    FcChar8* text = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch)
        face->family = reinterpret_cast<const char*>(text);
    if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch)
        face->file = reinterpret_cast<const char*>(text);
    int value = 0;
    if (FcPatternGetInteger(match, FC_SPACING, 0, &value) == FcResultMatch)
        face->fixedPitch = value >= FC_DUAL;
    if (FcPatternGetInteger(match, FC_WEIGHT, 0, &value) == FcResultMatch)
        face->weight = FcWeightToOpenType(value);
    // A face without the bold or italic style asked for is emboldened or slanted when drawn
    // (cairo follows fontconfig's word); the metrics then describe the style asked for.
    FcBool embolden = FcFalse;
    if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden) {
        face->syntheticBold = true;
        face->weight = std::max<int>(face->weight, lf.lfWeight);
    }
    FcMatrix* slant = nullptr;
    face->syntheticItalic = lf.lfItalic &&
                            FcPatternGetMatrix(match, FC_MATRIX, 0, &slant) == FcResultMatch &&
                            slant && slant->xy != 0;
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace);
        return Fail(kErrNoMemory);
    }
    const DesignMetrics m = ReadDesignMetrics(cairoFace);
    if (design)
        *design = m;
    const int cellUnits = m.winAscent + m.winDescent;
    auto ratio = [](std::int64_t a, std::int64_t b, std::int64_t c) {
        return static_cast<int>(RoundRatio(a * b, c));
    };
    if (height > 0) {
        face->em = std::max(1, ratio(height, m.unitsPerEm, cellUnits));
        face->ascent = ratio(height, m.winAscent, cellUnits);
        face->descent = height - face->ascent;
    } else {
        face->em = static_cast<int>(-height);
        face->ascent = ratio(face->em, m.winAscent, m.unitsPerEm);
        face->descent = ratio(face->em, m.winDescent, m.unitsPerEm);
    }
    auto scale = [&](int units) {
        return static_cast<int>(RoundRatio(std::int64_t{units} * face->em, m.unitsPerEm));
    };
    face->externalLeading = scale(m.lineGapExtra);
    face->maxCharWidth = std::max(1, scale(m.maxAdvance));
    face->underlineOffset = std::max(1, scale(-m.underlinePosition));
    face->underlineThickness = std::max(1, scale(m.underlineThickness));
    face->strikeOffset = std::max(1, scale(m.strikePosition));
    face->lang = lang;
    face->requestWeight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<LONG>(lf.lfWeight, 1, 1000);
    face->requestItalic = lf.lfItalic != 0;
    face->scaled = MakeScaled(cairoFace, face->em, 1.0);
    if (!face->scaled) {
        cairo_font_face_destroy(cairoFace);
        return Fail(kErrNoMemory);
    }
    face->aveCharWidth = NaturalAverageWidth(*face, m);
    // A width asked for stretches or narrows the glyphs so that the average comes out at it.
    if (size.width > 0 && size.width != face->aveCharWidth) {
        const double xScale = static_cast<double>(size.width) / face->aveCharWidth;
        cairo_scaled_font_destroy(face->scaled);
        for (cairo_scaled_font_t* fallback : face->fallbacks)
            cairo_scaled_font_destroy(fallback);
        face->fallbacks.clear();
        face->fallbackFiles.clear();
        face->glyphs.clear();
        face->byteGlyphKnown.fill(false);
        face->glyphImages.clear();
        face->ownGlyphImages.clear();
        face->scaled = MakeScaled(cairoFace, face->em, xScale);
        face->xScale = xScale;
        if (!face->scaled) {
            cairo_font_face_destroy(cairoFace);
            return Fail(kErrNoMemory);
        }
        face->aveCharWidth = static_cast<int>(size.width);
        face->maxCharWidth =
            std::max(1, static_cast<int>(std::lround(face->maxCharWidth * xScale)));
    }
    cairo_font_face_destroy(cairoFace);
    *out = std::move(face);
    return kNoErr;
}

// |length x to / from|, rounded, at most the largest LONG.
LONG ScaleLength(LONG length, LONG to, LONG from)
{
    if (from == 0)
        return length;
    const std::int64_t scaled = std::abs(RoundRatio(std::int64_t{length} * to, from));
    return static_cast<LONG>(std::min<std::int64_t>(scaled, 0x7FFFFFFF));
}

// The face name GetTextFaceA reports: the name asked for when a stand-in serves it, so
// that code checking for its face finds it; otherwise the family found.
std::string ReportedFace(const Font& font, const FontFace& face)
{
    const std::string asked = FaceNameUtf8(font.logFont);
    const std::string plain = WithoutVerticalMark(asked);
    for (const Substitute& s : kSubstitutes)
        if (*s.family && SameIgnoringAsciiCase(s.face, plain))
            return asked;
    return asked.size() > plain.size() ? "@" + face.family : face.family;
}

void FillTextMetrics(const FontFace& face, const LOGFONTA& lf, const DcState& s,
                     TEXTMETRICA* out);

}  // namespace

bool InitFontconfig()
{
    return State().Part<FontState>().session.ok();
}

DeviceContext* DcOrNull(HDC dc)
{
    DeviceContext* context = nullptr;
    IgnoreCode(FindDc(dc, &context), "the caller answers its own failure value");
    return context;
}

std::shared_ptr<FontFace> DcFace(const DeviceContext& dc)
{
    Font* font = nullptr;
    std::shared_ptr<FontFace> face;
    if (FindDcFont(dc, &font) != kNoErr)
        return nullptr;
    IgnoreCode(RealizeFont(*font, &dc.state, &face), "a null face answers the failure");
    return face;
}

std::shared_ptr<FontFace> DcFace(HDC dc, DeviceContext** context)
{
    *context = DcOrNull(dc);
    return *context ? DcFace(**context) : nullptr;
}

int DeviceLengthX(const DcState& s, int logical)
{
    return ScaleLength(logical, s.viewportExt.cx, s.windowExt.cx);
}
int DeviceLengthY(const DcState& s, int logical)
{
    return ScaleLength(logical, s.viewportExt.cy, s.windowExt.cy);
}
int LogicalLengthX(const DcState& s, int device)
{
    return ScaleLength(device, s.windowExt.cx, s.viewportExt.cx);
}
int LogicalLengthY(const DcState& s, int device)
{
    return ScaleLength(device, s.windowExt.cy, s.viewportExt.cy);
}

bool IsLeadByteOfSystemCodePage(unsigned char byte)
{
    return IsDBCSLeadByteEx(0, byte) != FALSE;
}

ErrCode FindDcFont(const DeviceContext& dc, Font** out)
{
    const HFONT handle = dc.state.font != kNullHandle ? dc.state.font : GetStockObject(SYSTEM_FONT);
    return FindObject(handle, ObjectKind::Font, out);
}

ErrCode RealizeFont(const Font& font, const DcState* state, std::shared_ptr<FontFace>* out)
{
    out->reset();
    const LOGFONTA& lf = font.logFont;
    // Sizes come from publications and plug-ins: bounded before any arithmetic.
    constexpr LONG kMaxLogical = 1 << 24;
    LONG height =
        lf.lfHeight == 0 ? -kDefaultEm : std::clamp(lf.lfHeight, -kMaxLogical, kMaxLogical);
    LONG width = std::abs(std::clamp(lf.lfWidth, -kMaxLogical, kMaxLogical));
    if (state) {
        const LONG device = std::max(1, DeviceLengthY(*state, std::abs(height)));
        height = height < 0 ? -device : device;
        if (width > 0)
            width = std::max(1, DeviceLengthX(*state, width));
    }
    height = std::clamp(height, -kMaxDevicePixels, kMaxDevicePixels);
    if (height == 0)
        height = -1;
    const DeviceSize size{height, std::min(width, kMaxDevicePixels)};
    FaceCache& cache = Faces();
    const std::uint32_t codePage = GetSystemCodePage();
    Font::Realized& last = font.realized;
    if (last.face && last.generation == cache.generation && last.height == size.height &&
        last.width == size.width && last.codePage == codePage) {
        *out = last.face;
        return kNoErr;
    }
    const char* lang = LanguageOf(lf.lfCharSet);
    const std::string family = ChooseFamily(lf, lang);
    const std::string key = FaceKey(lf, family, lang, size);
    std::shared_ptr<FontFace> face;
    if (auto it = cache.faces.find(key); it != cache.faces.end()) {
        face = it->second;
    } else {
        if (ErrCode err = MakeFace(lf, family, lang, size, &face); err != kNoErr)
            return err;
        if (cache.faces.size() >= kMaxCachedFaces)
            cache.faces.clear();
        cache.faces.emplace(key, face);
    }
    last = Font::Realized{cache.generation, size.height, size.width, codePage, face};
    *out = std::move(face);
    return kNoErr;
}

void LayoutText(FontFace& face, std::string_view text, std::vector<TextChar>* out)
{
    const std::uint32_t codePage = face.symbol ? kSymbolCodePage : GetSystemCodePage();
    // The lead bytes of the system code page, worked out once for it (on each thread that lays
    // text out).
    thread_local std::uint32_t leadCodePage = 0;
    thread_local bool leadKnown = false;
    thread_local std::array<bool, 256> lead{};
    if (!leadKnown || leadCodePage != codePage) {
        for (int b = 0; b < 256; ++b)
            lead[static_cast<std::size_t>(b)] =
                IsLeadByteOfSystemCodePage(static_cast<unsigned char>(b));
        leadCodePage = codePage;
        leadKnown = true;
    }
    out->reserve(out->size() + text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 1;
        if (!face.symbol && lead[static_cast<unsigned char>(text[i])] && i + 1 < text.size())
            length = 2;
        FontFace::Glyph glyph;
        if (length == 1) {
            if (face.byteGlyphCodePage != codePage) {
                face.byteGlyphKnown.fill(false);
                face.byteGlyphCodePage = codePage;
            }
            const auto byte = static_cast<unsigned char>(text[i]);
            if (!face.byteGlyphKnown[byte]) {
                face.byteGlyphs[byte] = FindGlyph(face, text.substr(i, 1), codePage);
                face.byteGlyphKnown[byte] = true;
            }
            glyph = face.byteGlyphs[byte];
        } else {
            glyph = FindGlyph(face, text.substr(i, length), codePage);
        }
        out->push_back(TextChar{static_cast<int>(i), static_cast<int>(length), glyph.index,
                                glyph.font, glyph.advance});
        i += length;
    }
}

void LayoutCode(FontFace& face, UINT code, std::vector<TextChar>* out)
{
    char bytes[2];
    StoreBE16(bytes, static_cast<std::uint16_t>(code));
    const std::string_view text = code > 0xFF ? std::string_view(bytes, 2)
                                              : std::string_view(bytes + 1, 1);
    LayoutText(face, text, out);
}

ErrCode GetFontBaseUnits(HFONT handle, SIZE* out)
{
    if (!out)
        return Fail(kErrRefused);
    Font* font = nullptr;
    if (ErrCode err = FindObject(handle != kNullHandle ? handle : GetStockObject(SYSTEM_FONT),
                                 ObjectKind::Font, &font);
        err != kNoErr)
        return err;
    std::shared_ptr<FontFace> face;
    if (ErrCode err = RealizeFont(*font, nullptr, &face); err != kNoErr)
        return err;
    std::vector<TextChar> chars;
    LayoutText(*face, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &chars);
    int total = 0;
    for (const TextChar& c : chars)
        total += c.advance;
    out->cx = std::max(1, (total + 26) / 52);
    out->cy = face->Height();
    return kNoErr;
}

ErrCode GetFontMatch(HFONT handle, std::string* familyUtf8, std::string* file)
{
    Font* font = nullptr;
    if (ErrCode err = FindObject(handle != kNullHandle ? handle : GetStockObject(SYSTEM_FONT),
                                 ObjectKind::Font, &font);
        err != kNoErr)
        return err;
    std::shared_ptr<FontFace> face;
    if (ErrCode err = RealizeFont(*font, nullptr, &face); err != kNoErr)
        return err;
    if (familyUtf8)
        *familyUtf8 = face->family;
    if (file)
        *file = face->file;
    return kNoErr;
}

}  // namespace lc::win

lc::FaultInjector& lc::win::FontCreateFaults()
{
    static lc::FaultInjector faults;
    return faults;
}

using namespace lc;
using namespace lc::win;

HFONT CreateFontIndirectA(const LOGFONTA* logFont)
{
    if (!logFont) {
        IgnoreCode(Fail(kErrRefused), "no font description");
        return kNullHandle;
    }
    if (FontCreateFaults().ShouldFail()) {
        IgnoreCode(Fail(kErrNoMemory), "the object table is full");
        return kNullHandle;
    }
    auto font = std::make_unique<Font>();
    font->logFont = *logFont;
    font->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    const HFONT handle = Gdi().objects.Add(std::move(font));
    if (handle == kNullHandle)
        IgnoreCode(Fail(kErrNoMemory), "the object table is full");
    return handle;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                  const char* face)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic ? 1 : 0);
    lf.lfUnderline = static_cast<BYTE>(underline ? 1 : 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut ? 1 : 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face) {
        const std::size_t length = strnlen(face, LF_FACESIZE - 1);
        std::memcpy(lf.lfFaceName, face, length);
    }
    return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return FALSE;
    if (!out) {
        IgnoreCode(Fail(kErrRefused), "no metrics buffer");
        return FALSE;
    }
    Font* font = nullptr;
    if (FindDcFont(*context, &font) != kNoErr)
        return FALSE;
    const std::shared_ptr<FontFace> face = DcFace(*context);
    if (!face)
        return FALSE;
    FillTextMetrics(*face, font->logFont, context->state, out);
    return TRUE;
}

namespace lc::win {
namespace {

void FillTextMetrics(const FontFace& face, const LOGFONTA& lf, const DcState& s,
                     TEXTMETRICA* out)
{
    TEXTMETRICA& tm = *out;
    tm.tmHeight = LogicalLengthY(s, face.Height());
    tm.tmAscent = LogicalLengthY(s, face.ascent);
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - LogicalLengthY(s, face.em));
    tm.tmExternalLeading = LogicalLengthY(s, face.externalLeading);
    tm.tmAveCharWidth = LogicalLengthX(s, face.aveCharWidth);
    tm.tmMaxCharWidth = LogicalLengthX(s, face.maxCharWidth);
    tm.tmWeight = face.weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = Gdi().screen.dpi;
    tm.tmDigitizedAspectY = Gdi().screen.dpi;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic ? 0xFF : 0;
    tm.tmUnderlined = lf.lfUnderline ? 0xFF : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 0xFF : 0;
    // Outline (0x02) and TrueType-like (0x04) faces; bit 0 set means proportional.
    tm.tmPitchAndFamily = static_cast<BYTE>((face.fixedPitch ? 0 : TMPF_FIXED_PITCH) | 0x02 |
                                            0x04 | (lf.lfPitchAndFamily & 0xF0));
    tm.tmCharSet = (lf.lfCharSet == DEFAULT_CHARSET) ? CharSetOfSystemCodePage() : lf.lfCharSet;
}

}  // namespace
}  // namespace lc::win

int GetTextFaceA(HDC dc, int count, char* out)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return 0;
    if (count < 0 || (out && count == 0)) {
        IgnoreCode(Fail(kErrRefused), "no room for the face name");
        return 0;
    }
    Font* font = nullptr;
    if (FindDcFont(*context, &font) != kNoErr)
        return 0;
    const std::shared_ptr<FontFace> face = DcFace(*context);
    if (!face)
        return 0;
    std::string bytes;
    if (Utf8ToCodePage(ReportedFace(*font, *face), GetSystemCodePage(), &bytes) != kNoErr)
        bytes = face->family;
    if (!out)
        return static_cast<int>(bytes.size() + 1);
    std::size_t length = std::min(bytes.size(), static_cast<std::size_t>(count - 1));
    // Never cut a double-byte character in half.
    std::size_t whole = 0;
    while (whole < length) {
        const std::size_t step =
            IsLeadByteOfSystemCodePage(static_cast<unsigned char>(bytes[whole])) ? 2 : 1;
        if (whole + step > length)
            break;
        whole += step;
    }
    length = whole;
    std::memcpy(out, bytes.data(), length);
    out[length] = '\0';
    return static_cast<int>(length);
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* out)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return FALSE;
    if (!out || count < 0 || (count > 0 && !text)) {
        IgnoreCode(Fail(kErrRefused), "bad text or size");
        return FALSE;
    }
    const std::shared_ptr<FontFace> face = DcFace(*context);
    if (!face)
        return FALSE;
    std::vector<TextChar> chars;
    if (count > 0)
        LayoutText(*face, std::string_view(text, static_cast<std::size_t>(count)), &chars);
    int width = 0;
    for (const TextChar& c : chars)
        width += c.advance;
    out->cx = LogicalLengthX(context->state, width);
    out->cy = LogicalLengthY(context->state, face->Height());
    return TRUE;
}

BOOL GetTextExtentPointA(HDC dc, const char* text, int count, SIZE* out)
{
    return GetTextExtentPoint32A(dc, text, count, out);
}

BOOL GetCharWidthA(HDC dc, UINT first, UINT last, int* widths)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return FALSE;
    if (!widths || first > last || last > 0xFFFF) {
        IgnoreCode(Fail(kErrRefused), "bad character range");
        return FALSE;
    }
    const std::shared_ptr<FontFace> face = DcFace(*context);
    if (!face)
        return FALSE;
    for (UINT code = first; code <= last; ++code) {
        std::vector<TextChar> chars;
        LayoutCode(*face, code, &chars);
        int advance = 0;
        for (const TextChar& c : chars)
            advance += c.advance;
        widths[code - first] = LogicalLengthX(context->state, advance);
    }
    return TRUE;
}

namespace lc::win {
namespace {

// The pair adjustments of the face's glyph-positioning table between the codes' glyphs, in
// device pixels, ordered by first then second code.
void ReadLayoutKerning(FT_Face ft, const std::vector<std::pair<WORD, unsigned long>>& codes,
                       std::vector<FontFace::Kerning>* out)
{
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(ft, TTAG_GPOS, 0, nullptr, &length) != 0 || length == 0)
        return;
    std::vector<std::uint8_t> table(length);
    if (FT_Load_Sfnt_Table(ft, TTAG_GPOS, 0, table.data(), &length) != 0)
        return;
    std::vector<std::uint16_t> glyphs;
    for (const auto& [code, glyph] : codes)
        if (glyph <= 0xFFFF)
            glyphs.push_back(static_cast<std::uint16_t>(glyph));
    const std::vector<GlyphPairKerning> pairs = ReadGposPairKerning(table.data(), length, glyphs);
    if (pairs.empty() || !ft->size)
        return;
    std::map<std::pair<unsigned long, unsigned long>, int> amounts;
    for (const GlyphPairKerning& p : pairs)
        amounts.emplace(std::make_pair(p.first, p.second),
                        static_cast<int>(std::lround(
                            FT_MulFix(p.amount, ft->size->metrics.x_scale) / 64.0)));
    for (const auto& [first, a] : codes)
        for (const auto& [second, b] : codes)
            if (const auto it = amounts.find({a, b}); it != amounts.end() && it->second != 0)
                out->push_back(FontFace::Kerning{first, second, it->second});
}

// Reads the face's kerning for the single-byte codes of the system code page: its kerning
// table, or for a face without one the pair adjustments of its glyph-positioning table.
void ReadKerning(FontFace& face)
{
    face.kerningRead = true;
    std::vector<std::pair<WORD, unsigned long>> codes;
    for (unsigned code = 0x20; code <= 0xFF; ++code) {
        if (code == 0x7F || IsLeadByteOfSystemCodePage(static_cast<unsigned char>(code)))
            continue;
        const char byte = static_cast<char>(code);
        std::vector<TextChar> chars;
        LayoutText(face, std::string_view(&byte, 1), &chars);
        if (chars.size() == 1 && chars[0].font == 0 && chars[0].glyph != 0)
            codes.emplace_back(static_cast<WORD>(code), chars[0].glyph);
    }
    // No cairo call on this font while its face is locked.
    FT_Face ft = cairo_ft_scaled_font_lock_face(face.scaled);
    if (!ft)
        return;
    if (FT_HAS_KERNING(ft)) {
        for (const auto& [first, a] : codes)
            for (const auto& [second, b] : codes) {
                FT_Vector delta{};
                if (FT_Get_Kerning(ft, static_cast<FT_UInt>(a), static_cast<FT_UInt>(b),
                                   FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                const int amount = static_cast<int>(std::lround(delta.x / 64.0));
                if (amount != 0)
                    face.kerning.push_back(FontFace::Kerning{first, second, amount});
            }
    } else if (FT_IS_SFNT(ft)) {
        ReadLayoutKerning(ft, codes, &face.kerning);
    }
    cairo_ft_scaled_font_unlock_face(face.scaled);
}

}  // namespace
}  // namespace lc::win

DWORD GetKerningPairsA(HDC dc, DWORD count, KERNINGPAIR* pairs)
{
    DeviceContext* context = nullptr;
    const std::shared_ptr<FontFace> face = DcFace(dc, &context);
    if (!face)
        return 0;
    if (!face->kerningRead)
        ReadKerning(*face);
    if (!pairs)
        return static_cast<DWORD>(face->kerning.size());
    const std::size_t copied = std::min<std::size_t>(count, face->kerning.size());
    for (std::size_t i = 0; i < copied; ++i) {
        const FontFace::Kerning& k = face->kerning[i];
        const int length = LogicalLengthX(context->state, std::abs(k.amount));
        pairs[i] = KERNINGPAIR{k.first, k.second, k.amount < 0 ? -length : length};
    }
    return static_cast<DWORD>(copied);
}

BOOL IsDBCSLeadByte(BYTE byte)
{
    return IsLeadByteOfSystemCodePage(byte) ? TRUE : FALSE;
}

LONG GetDialogBaseUnits()
{
    SIZE units{8, 16};
    IgnoreCode(GetFontBaseUnits(kNullHandle, &units), "the customary 8 x 16 otherwise");
    return static_cast<LONG>((static_cast<std::uint32_t>(units.cy) << 16) |
                             (static_cast<std::uint32_t>(units.cx) & 0xFFFFu));
}

// ---- enumeration ----

namespace lc::win {
namespace {

// The character sets a face is listed under, by the languages it covers.
struct CharSetLanguage {
    BYTE charSet;
    const char* lang;
    bool territory;  // the territory must match too (the two Chinese sets)
};
constexpr CharSetLanguage kEnumeratedSets[] = {
    {ANSI_CHARSET, "en", false},         {HANGUL_CHARSET, "ko", false},
    {GB2312_CHARSET, "zh-cn", true},     {CHINESEBIG5_CHARSET, "zh-tw", true},
    {SHIFTJIS_CHARSET, "ja", false},
};

// The faces of the substitution table that are listed as installed when their stand-in is.
struct ListedStandIn {
    const char* native;
    const char* latin;
    BYTE charSet;
};
constexpr ListedStandIn kListedStandIns[] = {
    {"굴림", "Gulim", HANGUL_CHARSET},     {"굴림체", "GulimChe", HANGUL_CHARSET},
    {"돋움", "Dotum", HANGUL_CHARSET},     {"돋움체", "DotumChe", HANGUL_CHARSET},
    {"바탕", "Batang", HANGUL_CHARSET},    {"바탕체", "BatangChe", HANGUL_CHARSET},
    {"宋体", "SimSun", GB2312_CHARSET},    {"新宋体", "NSimSun", GB2312_CHARSET},
    {"黑体", "SimHei", GB2312_CHARSET},
};

struct InstalledStyle {
    std::string style;
    std::string fullName;
    int weight = FW_NORMAL;
    bool italic = false;
    int width = FC_WIDTH_NORMAL;
};

struct InstalledFamily {
    std::vector<BYTE> charSets;
    bool fixedPitch = false;
    std::vector<InstalledStyle> styles;  // regular first
};

// The first family name fontconfig gives in English, else the first one.
std::string EnglishFamily(FcPattern* pattern)
{
    FcChar8* name = nullptr;
    FcChar8* lang = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (FcPatternGetString(pattern, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0)
            return reinterpret_cast<const char*>(name);
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &name) == FcResultMatch)
        return reinterpret_cast<const char*>(name);
    return {};
}

std::string StringOf(FcPattern* pattern, const char* object)
{
    FcChar8* text = nullptr;
    if (FcPatternGetString(pattern, object, 0, &text) == FcResultMatch)
        return reinterpret_cast<const char*>(text);
    return {};
}

// The installed outline families, by English name.
std::map<std::string, InstalledFamily> ListInstalledFamilies()
{
    std::map<std::string, InstalledFamily> out;
    if (!InitFontconfig())
        return out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_FULLNAME,
                                            FC_LANG, FC_SPACING, FC_WEIGHT, FC_SLANT,
                                            FC_WIDTH, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        const std::string family = EnglishFamily(font);
        if (family.empty())
            continue;
        InstalledFamily& entry = out[family];
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch) {
            for (const CharSetLanguage& c : kEnumeratedSets) {
                const FcLangResult has =
                    FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(c.lang));
                const bool covered =
                    c.territory ? has == FcLangEqual : has != FcLangDifferentLang;
                if (covered && std::find(entry.charSets.begin(), entry.charSets.end(),
                                         c.charSet) == entry.charSets.end())
                    entry.charSets.push_back(c.charSet);
            }
        }
        int value = 0;
        if (FcPatternGetInteger(font, FC_SPACING, 0, &value) == FcResultMatch &&
            value >= FC_DUAL)
            entry.fixedPitch = true;
        InstalledStyle style;
        style.style = StringOf(font, FC_STYLE);
        style.fullName = StringOf(font, FC_FULLNAME);
        if (FcPatternGetInteger(font, FC_WEIGHT, 0, &value) == FcResultMatch)
            style.weight = FcWeightToOpenType(value);
        if (FcPatternGetInteger(font, FC_SLANT, 0, &value) == FcResultMatch)
            style.italic = value != FC_SLANT_ROMAN;
        if (FcPatternGetInteger(font, FC_WIDTH, 0, &value) == FcResultMatch)
            style.width = value;
        entry.styles.push_back(style);
    }
    for (auto& [name, entry] : out) {
        std::sort(entry.charSets.begin(), entry.charSets.end(), [](BYTE a, BYTE b) {
            auto rank = [](BYTE c) {
                for (std::size_t i = 0; i < std::size(kEnumeratedSets); ++i)
                    if (kEnumeratedSets[i].charSet == c)
                        return i;
                return std::size(kEnumeratedSets);
            };
            return rank(a) < rank(b);
        });
        // Nearest to regular first (upright, normal width, normal weight). A description
        // cannot ask for a width, so of styles differing only in width the normal one is
        // listed.
        auto distance = [](const InstalledStyle& st) {
            return std::abs(st.weight - FW_NORMAL) + (st.italic ? 1000 : 0) +
                   10 * std::abs(st.width - FC_WIDTH_NORMAL);
        };
        std::stable_sort(entry.styles.begin(), entry.styles.end(),
                         [&](const InstalledStyle& a, const InstalledStyle& b) {
                             return distance(a) < distance(b);
                         });
        std::vector<InstalledStyle> distinct;
        for (const InstalledStyle& st : entry.styles)
            if (std::none_of(distinct.begin(), distinct.end(), [&](const InstalledStyle& d) {
                    return d.weight == st.weight && d.italic == st.italic;
                }))
                distinct.push_back(st);
        entry.styles = std::move(distinct);
        if (entry.charSets.empty())
            entry.charSets.push_back(ANSI_CHARSET);
    }
    if (set)
        FcFontSetDestroy(set);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return out;
}

// Listed once, when first asked, and again when the program adds or removes its own font
// files (ForgetMatchedFaces): fonts installed on the machine while the program runs are not
// seen. The reset keeps the list.
// What one enumeration callback of a face is handed (its face opened and measured once: the
// enumeration is asked for every rebuild of a font list); `usable` false for a face fontconfig
// listed but that cannot be opened.
struct EnumeratedFace {
    ENUMLOGFONTA elf{};
    NEWTEXTMETRICA ntm{};
    bool usable = false;
};

struct FontFamilies : StatePart {
    static constexpr PartId kPart = PartId::FontFamilies;
    std::map<std::string, InstalledFamily> families = ListInstalledFamilies();
    // By the name bytes, the family, the style's full name and style, and the character set.
    std::map<std::string, EnumeratedFace> enumerated;
};

const std::map<std::string, InstalledFamily>& InstalledFamilies()
{
    return State().Part<FontFamilies>().families;
}

// `utf8` in the system code page when the code page can spell all of it.
bool SpellInCodePage(const std::string& utf8, std::string* bytes)
{
    std::string back;
    return Utf8ToCodePage(utf8, GetSystemCodePage(), bytes) == kNoErr &&
           CodePageToUtf8(*bytes, GetSystemCodePage(), &back) == kNoErr && back == utf8 &&
           bytes->size() < LF_FACESIZE;
}

// The family bits of the description, guessed from the family's name.
BYTE FamilyBitsOf(const std::string& family, bool fixedPitch)
{
    if (fixedPitch || family.find("Mono") != std::string::npos ||
        family.find("Coding") != std::string::npos)
        return FF_MODERN;
    for (const char* serif : {"Serif", "Myeongjo", "Batang", "Song", "Ming"})
        if (family.find(serif) != std::string::npos)
            return FF_ROMAN;
    return FF_SWISS;
}

void CopyName(BYTE* to, std::size_t size, const std::string& utf8)
{
    std::string bytes;
    if (Utf8ToCodePage(utf8, GetSystemCodePage(), &bytes) != kNoErr)
        bytes.clear();
    const std::size_t length = std::min(bytes.size(), size - 1);
    std::memcpy(to, bytes.data(), length);
    to[length] = 0;
}

// One callback. Answers false when the enumeration is to stop; *answer is the callback's.
EnumeratedFace MeasureEnumeratedFace(const std::string& nameBytes, const std::string& family,
                                     const InstalledFamily& installed,
                                     const InstalledStyle& style, BYTE charSet)
{
    EnumeratedFace out;
    ENUMLOGFONTA& elf = out.elf;
    elf.lfHeight = 16;
    elf.lfWeight = style.weight;
    elf.lfItalic = style.italic ? 1 : 0;
    elf.lfCharSet = charSet;
    elf.lfPitchAndFamily = static_cast<BYTE>((installed.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) |
                                             FamilyBitsOf(family, installed.fixedPitch));
    std::memcpy(elf.lfFaceName, nameBytes.data(), nameBytes.size());
    CopyName(elf.elfFullName, sizeof elf.elfFullName, style.fullName);
    CopyName(elf.elfStyle, sizeof elf.elfStyle, style.style);

    std::shared_ptr<FontFace> face;
    DesignMetrics design;
    NEWTEXTMETRICA& ntm = out.ntm;
    if (MakeFace(elf, family, LanguageOf(charSet), DeviceSize{16, 0}, &face, &design) != kNoErr)
        return out;
    FillTextMetrics(*face, elf, DcState{}, &ntm);
    elf.lfWidth = ntm.tmAveCharWidth;
    ntm.ntmFlags = (style.italic ? NTM_ITALIC : 0) | (style.weight >= FW_BOLD ? NTM_BOLD : 0);
    if (!style.italic && style.weight < FW_BOLD)
        ntm.ntmFlags |= NTM_REGULAR;
    ntm.ntmSizeEM = static_cast<UINT>(design.unitsPerEm);
    ntm.ntmCellHeight = static_cast<UINT>(design.winAscent + design.winDescent);
    ntm.ntmAvgWidth = static_cast<UINT>(std::max(0, design.avgCharWidth));
    out.usable = true;
    return out;
}

bool EnumerateOne(const std::string& nameBytes, const std::string& family,
                  const InstalledFamily& installed, const InstalledStyle& style, BYTE charSet,
                  FONTENUMPROCA proc, LPARAM data, int* answer)
{
    std::string key = nameBytes;
    for (const std::string* part : {&family, &style.fullName, &style.style})
        key.append(1, '\0').append(*part);
    key.append(1, '\0').append(1, static_cast<char>(charSet));
    std::map<std::string, EnumeratedFace>& cache = State().Part<FontFamilies>().enumerated;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, MeasureEnumeratedFace(nameBytes, family, installed, style, charSet))
                 .first;
    if (!it->second.usable)
        return true;  // a face fontconfig listed but cannot open is left out
    // The callback gets copies: what it does to them stays out of the next enumeration.
    ENUMLOGFONTA elf = it->second.elf;
    NEWTEXTMETRICA ntm = it->second.ntm;
    *answer = proc(&elf, &ntm, TRUETYPE_FONTTYPE, data);
    return *answer != 0;
}

bool IsDoubleByteCharSet(BYTE charSet)
{
    return charSet == HANGUL_CHARSET || charSet == GB2312_CHARSET ||
           charSet == CHINESEBIG5_CHARSET || charSet == SHIFTJIS_CHARSET;
}

// One callback, and for a double-byte character set a second one for the face's vertical
// variant ("@" and the name) when the name leaves room for the sign.
bool EnumerateWithVertical(const std::string& nameBytes, const std::string& family,
                           const InstalledFamily& installed, const InstalledStyle& style,
                           BYTE charSet, FONTENUMPROCA proc, LPARAM data, int* answer)
{
    if (!EnumerateOne(nameBytes, family, installed, style, charSet, proc, data, answer))
        return false;
    if (!IsDoubleByteCharSet(charSet) || nameBytes.size() + 1 >= LF_FACESIZE)
        return true;
    return EnumerateOne("@" + nameBytes, family, installed, style, charSet, proc, data, answer);
}

int EnumerateFaces(HDC dc, const char* familyBytes, FONTENUMPROCA proc, LPARAM data)
{
    if (!DcOrNull(dc))
        return 0;
    if (!proc) {
        IgnoreCode(Fail(kErrRefused), "no callback");
        return 0;
    }
    const std::map<std::string, InstalledFamily>& families = InstalledFamilies();
    int answer = 1;
    if (!familyBytes || !*familyBytes) {
        for (const auto& [family, installed] : families) {
            std::string bytes;
            if (!SpellInCodePage(family, &bytes))
                continue;
            for (BYTE charSet : installed.charSets)
                if (!EnumerateWithVertical(bytes, family, installed, installed.styles.front(),
                                           charSet, proc, data, &answer))
                    return answer;
        }
        for (const ListedStandIn& s : kListedStandIns) {
            const char* family = nullptr;
            for (const Substitute& sub : kSubstitutes)
                if (std::strcmp(sub.face, s.native) == 0)
                    family = sub.family;
            const auto it = family ? families.find(family) : families.end();
            if (it == families.end())
                continue;
            std::string bytes;
            if (!SpellInCodePage(s.native, &bytes) && !SpellInCodePage(s.latin, &bytes))
                continue;
            if (!EnumerateWithVertical(bytes, it->first, it->second, it->second.styles.front(),
                                       s.charSet, proc, data, &answer))
                return answer;
        }
        return answer;
    }

    // One family: its styles, under the name asked for; a vertical variant's only under the
    // double-byte character sets.
    LOGFONTA asked{};
    const std::size_t length = strnlen(familyBytes, LF_FACESIZE - 1);
    std::memcpy(asked.lfFaceName, familyBytes, length);
    const bool vertical = familyBytes[0] == '@';
    const std::string askedUtf8 = WithoutVerticalMark(FaceNameUtf8(asked));
    std::string family = askedUtf8;
    for (const Substitute& sub : kSubstitutes)
        if (*sub.family && SameIgnoringAsciiCase(sub.face, askedUtf8))
            family = sub.family;
    const auto it = families.find(family);
    if (it == families.end())
        return answer;
    const std::string bytes(familyBytes, length);
    for (const InstalledStyle& style : it->second.styles)
        for (BYTE charSet : it->second.charSets)
            if ((!vertical || IsDoubleByteCharSet(charSet)) &&
                !EnumerateOne(bytes, it->first, it->second, style, charSet, proc, data, &answer))
                return answer;
    return answer;
}

}  // namespace
}  // namespace lc::win

namespace lc::win {

void ForgetMatchedFaces()
{
    Faces().faces.clear();
    ++Faces().generation;
    State().Part<FontFamilies>().families = ListInstalledFamilies();
    State().Part<FontFamilies>().enumerated.clear();
}

}  // namespace lc::win

int EnumFontFamiliesA(HDC dc, const char* family, FONTENUMPROCA proc, LPARAM data)
{
    return EnumerateFaces(dc, family, proc, data);
}

int EnumFontsA(HDC dc, const char* face, FONTENUMPROCA proc, LPARAM data)
{
    return EnumerateFaces(dc, face, proc, data);
}
