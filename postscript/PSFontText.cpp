#include "postscript/PSFontText.h"

#include "postscript/PSChannel.h"
#include "postscript/PSColorState.h"
#include "postscript/PSText.h"

#include "compose/LineOutput.h"
#include "foundation/Scripts.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct PageFont {
    std::string face;            // as the run names it
    std::uint16_t style = 0;
    bool doubleByte = false;
    bool vertical = false;
};

struct PageText {
    std::vector<PageFont> fonts;   // index = the short name's number
    bool procsWritten = false;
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
    " bind def\n";

std::uint16_t FaceStyle(std::uint16_t styleFlags)
{
    return static_cast<std::uint16_t>(styleFlags & (lc::kStyleBold | lc::kStyleItalic));
}

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// Finds the run's font on the page, writing its definition the first time; *index its number.
lc::ErrCode SelectFont(const PSTextRun& run, std::size_t* index)
{
    PageText& s = State();
    const std::string face = run.faceName;
    const std::uint16_t style = FaceStyle(run.styleFlags);
    for (std::size_t i = 0; i < s.fonts.size(); ++i) {
        const PageFont& f = s.fonts[i];
        if (f.face == face && f.style == style && f.doubleByte == run.doubleByte &&
            f.vertical == run.vertical) {
            *index = i;
            return lc::kNoErr;
        }
    }
    lc::ErrCode err = lc::kNoErr;
    if (!s.procsWritten) {
        err = WritePSText(kEncodingProcs);
        s.procsWritten = err == lc::kNoErr;
    }
    std::string name = PostScriptFontName(face, style);
    const std::string cmap =
        run.doubleByte ? DoubleByteCMapName(s.codePage, run.vertical) : std::string{};
    if (!cmap.empty())
        name = (face[0] == '@' ? face.substr(1) : face) + "-" + cmap;
    std::string quoted;
    AppendPSStringText(name, &quoted);
    const std::size_t n = s.fonts.size();
    const bool reencode = !run.doubleByte && !run.plainEncoding && face != "Symbol";
    if (err == lc::kNoErr)
        err = PSPrintf(reencode ? "/F%u (%s) cvn lcRE\n" : "/F%u (%s) cvn findfont definefont pop\n",
                       static_cast<std::uint32_t>(n), quoted.c_str());
    if (err == lc::kNoErr) {
        s.fonts.push_back({face, style, run.doubleByte, run.vertical});
        *index = n;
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
    return PSPrintf("grestore\n");
}

lc::ErrCode WritePSTextRun(const PSTextRun& run)
{
    if (run.byteCount <= 0 || !run.bytes)
        return lc::kNoErr;
    std::size_t font = 0;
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
    err = PSPrintf("/F%u findfont [%ld 0 0 %ld 0 0] makefont setfont %ld %ld moveto\n",
                   static_cast<std::uint32_t>(font), run.horizontalSize, -run.size, run.x, run.y);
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
