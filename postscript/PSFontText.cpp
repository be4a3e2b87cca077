#include "postscript/PSFontText.h"

#include "postscript/PSChannel.h"
#include "postscript/PSColorState.h"
#include "postscript/PSFontResources.h"
#include "postscript/PSFontTables.h"
#include "postscript/SaveLevels.h"
#include "postscript/PSText.h"

#include "compose/LineOutput.h"
#include "foundation/Scripts.h"
#include "text/TextSpecs.h"

#include "platform/win/OutlineFonts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct PageFont {
    std::string face;            // as the run names it
    std::uint16_t style = 0;
    bool doubleByte = false;
    bool vertical = false;
    bool extended = false;       // a Shift-JIS run of the extension row (lead byte 0x87)
    JobFontRequest request;      // the job's font it prints in
    bool reencode = false;
    bool slanted = false;        // italic asked for, the face has none: a slanted copy
};

struct PageText {
    std::vector<PageFont> fonts;   // what each face and style resolved to on this page
    bool procsWritten = false;
    std::uint32_t procsLevel = 0;  // the save level the procedures were defined in
    std::int16_t textDepth = 0;    // the save depth the page's text began at
    std::int16_t codePage = lc::kScriptRoman;
};

PageText& State()
{
    static PageText state;
    return state;
}

// The system code page's upper half over the Latin-1 names (0x80-0x9F differ).
constexpr const char* kEncodingProcs =
    "/lcEnc ISOLatin1Encoding 256 array copy def\n"
    "lcEnc 128 [/Euro/.notdef/quotesinglbase/florin/quotedblbase/ellipsis/dagger/daggerdbl\n"
    "/circumflex/perthousand/Scaron/guilsinglleft/OE/.notdef/Zcaron/.notdef/.notdef/quoteleft\n"
    "/quoteright/quotedblleft/quotedblright/bullet/endash/emdash/tilde/trademark/scaron\n"
    "/guilsinglright/oe/.notdef/zcaron/Ydieresis] putinterval\n"
    "lcEnc 39 /quotesingle put lcEnc 96 /grave put lcEnc 45 /hyphen put\n"
    "/lcRE { findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse }"
    " forall /Encoding lcEnc def currentdict end definefont pop } bind def\n"
    // "x0 offset thickness lcRule": a rule from x0 to the current point, offset below the
    // baseline (y down), after a run's glyphs.
    "/lcRule { gsave setlinewidth /lco exch def /lcx0 exch def currentpoint lco add /lcy exch def"
    " /lcx1 exch def newpath lcx0 lcy moveto lcx1 lcy lineto 0 setlinecap stroke grestore }"
    " bind def\n"
    // "/name /base lcSlant": name a copy of base slanted as an italic would be.
    "/lcSlant { findfont [1 0 0.2126 1 0 0] makefont definefont pop } bind def\n";

std::uint16_t FaceStyle(std::uint16_t styleFlags)
{
    return static_cast<std::uint16_t>(styleFlags & (lc::kStyleBold | lc::kStyleItalic));
}

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// The job's font of a face and style: the PostScript name of the machine's outline of the face
// when it has one, else the name made from the face.
JobFontRequest RequestFor(const PSTextRun& run, const std::string& face, std::uint16_t style,
                          bool extended, std::int16_t codePage)
{
    JobFontRequest r;
    r.face = face[0] == '@' ? face.substr(1) : face;
    r.bold = (style & lc::kStyleBold) != 0;
    r.italic = (style & lc::kStyleItalic) != 0;
    r.size = static_cast<std::uint32_t>(std::max<std::int32_t>(run.size / 10, 0));
    r.doubleByte = run.doubleByte;
    const lc::OutlineFont* outline = run.doubleByte ? nullptr : JobOutlineFont(r.face, r.bold, r.italic);
    std::uint8_t printerKind = 0;
    if (outline && outline->bold == r.bold && outline->italic == r.italic)
        r.name = outline->postScriptName;
    else if (outline && r.italic && !outline->italic && outline->bold == r.bold) {
        // The face has no italic of its own: the upright font, slanted (r.italic stays to say so).
        r.name = outline->postScriptName;
    } else if (style == 0 && GetPrinterFontKind(r.face, &printerKind) == lc::kNoErr && printerKind != 0)
        r.name = r.face;   // the printer's own font of that name
    else
        r.name = PostScriptFontName(face, style);
    const std::string cmap =
        run.doubleByte ? DoubleByteCMapName(codePage, run.vertical) : std::string{};
    if (!cmap.empty()) {
        r.name = r.face + "-" + cmap;
        // A printer's composite font named by the face itself: its vertical and extension forms.
        std::string composite = r.face;
        if (run.vertical && MakeVerticalCMapName(&composite, extended))
            r.name = composite;
        else if (extended && AddExtCMapPart(&composite))
            r.name = composite;
    }
    return r;
}

// Finds the run's font, loading it into the job the first time and defining its short name;
// *shortName the name it is shown in.
lc::ErrCode SelectFont(const PSTextRun& run, std::string* shortName)
{
    PageText& s = State();
    const std::string face = run.faceName;
    const std::uint16_t style = FaceStyle(run.styleFlags);
    const bool extended = run.doubleByte && run.byteCount > 0 && run.bytes[0] == 0x87 &&
                          s.codePage == lc::kScriptJapanese;
    const PageFont* font = nullptr;
    for (const PageFont& f : s.fonts)
        if (f.face == face && f.style == style && f.doubleByte == run.doubleByte &&
            f.vertical == run.vertical && f.extended == extended) {
            font = &f;
            break;
        }
    if (!font) {
        PageFont f{face, style, run.doubleByte, run.vertical, extended,
                   RequestFor(run, face, style, extended, s.codePage), false, false};
        if (const lc::OutlineFont* o = f.request.italic && !run.doubleByte
                                           ? JobOutlineFont(f.request.face, f.request.bold, true)
                                           : nullptr)
            f.slanted = !o->italic && o->postScriptName == f.request.name;
        f.reencode = !run.doubleByte && !run.plainEncoding && face != "Symbol";
        // The plain and the re-encoded copy of one font are two fonts of the job.
        f.request.key = f.reencode ? f.request.name : f.request.name + " plain";
        s.fonts.push_back(std::move(f));
        font = &s.fonts.back();
    }
    lc::ErrCode err = lc::kNoErr;
    // The procedures go again when the level they were defined in was restored.
    if (s.procsWritten && s.procsLevel != 0 && !SaveLevelExists(s.procsLevel))
        s.procsWritten = false;
    if (!s.procsWritten) {
        err = WritePSText(kEncodingProcs);
        s.procsWritten = err == lc::kNoErr;
        s.procsLevel = SaveLevelIdAt(static_cast<std::int16_t>(GetSaveDepth() - 1));
    }
    bool define = false;
    if (err == lc::kNoErr)
        err = LoadJobFont(font->request, shortName, &define);
    if (err == lc::kNoErr && define) {
        std::string quoted;
        AppendPSStringText(font->request.name, &quoted);
        err = PSPrintf(font->reencode ? "/%s (%s) cvn lcRE\n"
                                      : "/%s (%s) cvn findfont definefont pop\n",
                       shortName->c_str(), quoted.c_str());
    }
    if (err != lc::kNoErr || !font->slanted)
        return err;
    // The slanted variant, defined once while its font stays loaded.
    const std::string& key = font->request.key;
    std::string variant;
    if (FindFont(key, kFontTypeItalic, &variant) >= 0) {
        *shortName = variant;
        return lc::kNoErr;
    }
    const int index = FindFont(key, kFontTypeBase, nullptr);
    variant = *shortName + "-I";
    err = PSPrintf("/%s /%s lcSlant\n", variant.c_str(), shortName->c_str());
    if (err == lc::kNoErr) {
        SetFontVariantBit(index, kFontTypeItalic, true);
        *shortName = variant;
    }
    return err;
}

}  // namespace

std::string PostScriptFontName(std::string_view face, std::uint16_t styleFlags)
{
    if (!face.empty() && face.front() == '@')
        face.remove_prefix(1);
    std::string name;
    for (const char c : face)
        if (IsNameChar(c))
            name += c;
    if (name.empty())
        name = "Courier";
    const std::uint16_t style = FaceStyle(styleFlags);
    const char* suffix = style == (lc::kStyleBold | lc::kStyleItalic) ? "BoldItalic"
                         : style == lc::kStyleBold                    ? "Bold"
                         : style == lc::kStyleItalic                  ? "Italic"
                                                                      : nullptr;
    if (name.find('-') != std::string::npos)
        return name;
    return name + "-" + (suffix ? suffix : "Regular");
}

std::string DoubleByteCMapName(std::int16_t codePage, bool vertical)
{
    const char* base = nullptr;
    switch (codePage) {
    case lc::kScriptJapanese: base = "90ms-RKSJ-"; break;
    case lc::kScriptTraditionalChinese: base = "ETen-B5-"; break;
    case lc::kScriptKorean: base = "KSCms-UHC-"; break;
    case lc::kScriptSimplifiedChinese: base = "GBK-EUC-"; break;
    default: return {};
    }
    return std::string(base) + (vertical ? "V" : "H");
}

void SetPSTextCodePage(std::int16_t codePage)
{
    State().codePage = codePage;
}

void ResetPSPageText()
{
    PageText& s = State();
    s.fonts.clear();
    s.procsWritten = false;
    s.textDepth = GetSaveDepth();
}

lc::ErrCode ClosePSPageFontLevels()
{
    // A grestore cannot reach past a save: the font levels the page's text opened close
    // before its text space does.
    const std::int16_t depth = State().textDepth;
    return GetSaveDepth() > depth ? CloseSaveLevel(SaveLevelIdAt(depth)) : lc::kNoErr;
}

lc::ErrCode BeginPSPageText(std::int32_t pageHeightTwips)
{
    ResetPSPageText();
    // The text's colour set inside is gone at the grestore.
    ResetPSColorState();
    return PSPrintf("gsave 0 %d translate 0.05 -0.05 scale\n",
                    static_cast<std::uint32_t>(pageHeightTwips) / 20);
}

lc::ErrCode EndPSPageText()
{
    const lc::ErrCode err = ClosePSPageFontLevels();
    return err == lc::kNoErr ? PSPrintf("grestore\n") : err;
}

lc::ErrCode WritePSTextRun(const PSTextRun& run)
{
    if (run.byteCount <= 0 || !run.bytes)
        return lc::kNoErr;
    std::string font;
    lc::ErrCode err = SelectFont(run, &font);
    if (err == lc::kNoErr)
        err = SetTextColorPS(static_cast<std::uint16_t>(run.color), run.tint, run.size, false);
    if (err != lc::kNoErr)
        return err;
    // Overprinting text leaves a plate it has no ink on as it is, underline and strike too.
    if (IsPSTextInkless())
        return lc::kNoErr;
    std::string text;
    AppendPSStringText(std::string_view(reinterpret_cast<const char*>(run.bytes),
                                        static_cast<std::size_t>(run.byteCount)),
                       &text);
    // The justification extras come as 16.16 fractions of a unit.
    const double advance = run.track + run.charExtra / 65536.0;
    // The space extra goes on the word space of single-byte text only.
    const double space = run.doubleByte ? 0 : run.spaceExtra / 65536.0;
    const bool vertical = run.vertical;
    err = PSPrintf("/%s findfont [%ld 0 0 %ld 0 0] makefont setfont %ld %ld moveto\n",
                   font.c_str(), run.horizontalSize, -run.size, run.x, run.y);
    if (err == lc::kNoErr)
        err = PSPrintf("%g %g 32 %g %g (%s) awidthshow\n", vertical ? 0.0 : space,
                       vertical ? space : 0.0, vertical ? 0.0 : advance, vertical ? advance : 0.0,
                       text.c_str());
    // Underline and strike-through in the text's colour, the run's whole width (its justified
    // width too): a fourteenth of the size thick, the underline a tenth of the size below the
    // baseline, the strike four fifteenths above it.
    const std::int32_t thickness = std::max<std::int32_t>(run.size / 14, 1);
    if (err == lc::kNoErr && !vertical && (run.styleFlags & lc::kStyleUnderline) != 0)
        err = PSPrintf("%ld %ld %ld lcRule\n", run.x, run.size / 10, thickness);
    if (err == lc::kNoErr && !vertical && (run.styleFlags & lc::kStyleStrikethru) != 0)
        err = PSPrintf("%ld %ld %ld lcRule\n", run.x, -(run.size * 4 / 15), thickness);
    return err;
}

void InstallPSTextWriter()
{
    CurrentPSTextOutput().writeText = &WritePSTextRun;
}

namespace {

constexpr std::size_t kMaxNameParts = 15;

// The name's parts, each with its "-" but the last.
std::vector<std::string> SplitParts(const std::string& name)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= name.size()) {
        const std::size_t dash = name.find('-', at);
        if (dash == std::string::npos) {
            parts.push_back(name.substr(at));
            break;
        }
        parts.push_back(name.substr(at, dash - at + 1));
        at = dash + 1;
    }
    return parts;
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += p;
    return out;
}

bool IsCMapForm(const std::vector<std::string>& parts)
{
    const std::size_t n = parts.size();
    return n >= 3 && n <= kMaxNameParts && (parts[n - 1] == "H" || parts[n - 1] == "V") &&
           parts[n - 2] == "RKSJ-";
}

}  // namespace

bool CMapInsertPart(std::string* name, std::string_view part, bool vertical)
{
    std::vector<std::string> parts = SplitParts(*name);
    if (!IsCMapForm(parts))
        return false;
    const std::size_t n = parts.size();
    const std::string& before = parts[n - 3];
    if (before == "Ext-" && part == "Ext-") {
        // only the direction
    } else if (n > 3 && (before == "83pv-" || before == "90pv-" || before == "90ms-")) {
        parts[n - 3] = std::string(part);
    } else {
        if (n + 1 > kMaxNameParts)
            return false;
        parts.insert(parts.end() - 2, std::string(part));
    }
    parts.back() = vertical ? "V" : "H";
    *name = Joined(parts);
    return true;
}

bool ApplyCharacterSetCMap(std::string* name, std::uint8_t choice, bool vertical)
{
    switch (choice) {
    case 0: return CMapInsertPart(name, "Ext-", vertical);
    case 1: return CMapInsertPart(name, "Add-", vertical);
    case 2: return true;
    default: return false;
    }
}

bool MakeVerticalCMapName(std::string* name, bool extended)
{
    const std::size_t at = name->find("-83pv-");
    if (at == std::string::npos || name->size() < 2 || name->compare(name->size() - 2, 2, "-H") != 0)
        return false;
    *name = name->substr(0, at) + (extended ? "-Ext" : "") + "-RKSJ-V";
    return true;
}

bool AddExtCMapPart(std::string* name)
{
    std::vector<std::string> parts = SplitParts(*name);
    if (name->size() < 8 || parts.size() < 4 || !IsCMapForm(parts))
        return false;
    const std::string& before = parts[parts.size() - 3];
    for (const char* own : {"Ext-", "Add-", "NWP-", "83pv-", "90pv-", "90ms-"})
        if (before == own)
            return false;
    if (parts.size() + 1 > kMaxNameParts)
        return false;
    parts.insert(parts.end() - 2, "Ext-");
    *name = Joined(parts);
    return true;
}
