// The font calls beyond the basic metrics: widths and kerning against a face's published
// metrics file, outline metrics, glyph bitmaps through a matrix, styles the face lacks, the
// vertical variants listed by enumeration and the escapes no device of ours supports.
#include "platform/win/FontMetrics.h"

#include "platform/win/Gdi.h"
#include "platform/win/tests/FontTestSupport.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace lc::win::testing;

// ---- widths and kerning against the metrics file published with the face ----

// The glyph names of code page 1252 that the check looks at: printable ASCII and some of the
// upper half.
std::map<std::string, BYTE> CodesOfNames()
{
    // Maps glyph names, as the metrics file spells them, to their byte codes, so that widths and
    // kerning listed by name can be compared with calls that work by code.
    std::map<std::string, BYTE> codes;
    // The order matters: the names follow the codes from 0x20 upwards without a gap, so "space" is
    // 0x20 and "slash", the sixteenth, is 0x2F.
    const char* punctuation[] = {
        "space",      "exclam",  "quotedbl",    "numbersign", "dollar",      "percent",
        "ampersand",  "quotesingle", "parenleft", "parenright", "asterisk", "plus",
        "comma",      "hyphen",  "period",      "slash"};
    for (int i = 0; i < 16; ++i)
        codes[punctuation[i]] = static_cast<BYTE>(0x20 + i);
    const char* digits[] = {"zero", "one", "two",   "three", "four",
                            "five", "six", "seven", "eight", "nine"};
    for (int i = 0; i < 10; ++i)
        codes[digits[i]] = static_cast<BYTE>('0' + i);
    // These codes do not form one run, so each is given with its name. Those from 0x91 up have
    // these meanings only in code page 1252.
    const std::pair<const char*, BYTE> more[] = {
        {"colon", ':'}, {"semicolon", ';'}, {"less", '<'}, {"equal", '='}, {"greater", '>'},
        {"question", '?'}, {"at", '@'}, {"bracketleft", '['}, {"backslash", '\\'},
        {"bracketright", ']'}, {"asciicircum", '^'}, {"underscore", '_'}, {"grave", '`'},
        {"braceleft", '{'}, {"bar", '|'}, {"braceright", '}'}, {"asciitilde", '~'},
        {"quoteleft", 0x91}, {"quoteright", 0x92}, {"quotedblleft", 0x93},
        {"quotedblright", 0x94}, {"endash", 0x96}, {"emdash", 0x97}, {"Adieresis", 0xC4},
        {"Aring", 0xC5}, {"Ccedilla", 0xC7}, {"Eacute", 0xC9}, {"Odieresis", 0xD6},
        {"germandbls", 0xDF}, {"eacute", 0xE9}, {"odieresis", 0xF6}, {"udieresis", 0xFC},
        {"Yacute", 0xDD}, {"ydieresis", 0xFF}};
    for (const auto& [name, code] : more)
        codes[name] = code;
    // A letter is its own glyph name, and the small letter lies 32 above the capital: 'A' is 65
    // and 'a' is 97.
    for (char c = 'A'; c <= 'Z'; ++c) {
        codes[std::string(1, c)] = static_cast<BYTE>(c);
        codes[std::string(1, static_cast<char>(c + 32))] = static_cast<BYTE>(c + 32);
    }
    return codes;
}

TEST(FontMetrics, NimbusSansWidthsAndKerningEqualItsMetricsFile)
{
    constexpr char kAfm[] = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm";
    AfmMetrics afm;
    // A machine without the file skips the test instead of failing it, since there is nothing to
    // compare with.
    if (!ReadAfm(kAfm, &afm))
        GTEST_SKIP() << kAfm << " is missing: scripts/setup installs fonts-urw-base35";
    // The codes above 0x7F stand for the named glyphs only while this code page is in force.
    CodePageScope latin(1252);
    MemoryDc target(8, 8);
    // Twelve points at 1,440 units to the inch: an em of 240 units.
    constexpr double kEm = 240;
    // A negative height asks for the size of the em itself rather than of the whole line cell,
    // which is what the scaling by kEm below relies on.
    SelectedFont font(target.dc(), Describe("Nimbus Sans", -static_cast<LONG>(kEm), ANSI_CHARSET));
    const std::map<std::string, BYTE> codes = CodesOfNames();

    int widths[256] = {};
    ASSERT_TRUE(GetCharWidthA(target.dc(), 0, 255, widths));
    int checked = 0;
    for (const auto& [name, code] : codes) {
        const auto it = afm.widths.find(name);
        ASSERT_NE(it, afm.widths.end()) << name;
        // The file gives widths in thousandths of the em. A width of 556 would scale to 556 * 240
        // / 1000 = 133.44, so 133 passes with an error of 0.44; half a unit is the most that
        // rounding can cause.
        EXPECT_LE(std::abs(widths[code] - it->second * kEm / 1000), 0.5) << name;
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(codes.size()));

    // The first call, without a buffer, only counts the pairs; the second must fill exactly that
    // many.
    const DWORD count = GetKerningPairsA(target.dc(), 0, nullptr);
    ASSERT_GT(count, 0u) << "the face kerns through its glyph-positioning table";
    std::vector<KERNINGPAIR> pairs(count);
    ASSERT_EQ(GetKerningPairsA(target.dc(), count, pairs.data()), count);
    // Keyed by the two codes so that a pair from the file can be looked up directly, whatever
    // order the call returns them in.
    std::map<std::pair<int, int>, int> got;
    for (const KERNINGPAIR& p : pairs)
        got[{p.wFirst, p.wSecond}] = p.iKernAmount;
    int expected = 0;
    for (const auto& [names, amount] : afm.kerning) {
        const auto a = codes.find(names.first);
        const auto b = codes.find(names.second);
        // The file also kerns glyphs that have no code in the table; those pairs cannot be looked
        // up.
        if (a == codes.end() || b == codes.end())
            continue;
        const double scaled = amount * kEm / 1000;
        const auto it = got.find({a->second, b->second});
        SCOPED_TRACE(names.first + " " + names.second);
        // At this size a small amount vanishes: 2 thousandths scale to 0.48, which rounds to 0.
        // Such pairs are not counted as expected.
        if (std::lround(scaled) == 0) {
            EXPECT_TRUE(it == got.end() || std::abs(it->second) <= 1);
            continue;
        }
        ++expected;
        ASSERT_NE(it, got.end());
        EXPECT_LE(std::abs(it->second - scaled), 0.5);
        // Matched pairs are taken out, so that the check after the loop can look at what the file
        // did not account for.
        got.erase(it);
    }
    // Keeps the test from passing on a nearly empty list, where the loop would have compared
    // little.
    EXPECT_GT(expected, 500);
    // What is left are pairs of codes the check does not name.
    std::vector<bool> named(256, false);
    for (const auto& [name, code] : codes)
        named[code] = true;
    // A leftover pair is an error only if both its codes are in the table; with one code outside
    // it, the loop above had no means of finding the pair.
    for (const auto& [pair, amount] : got)
        EXPECT_FALSE(named[pair.first] && named[pair.second])
            << pair.first << " " << pair.second << " " << amount << ": not in the file";
}

// ---- outline metrics ----

TEST(FontMetrics, OutlineMetricsDescribeTheFaceAtItsSize)
{
    MemoryDc target(8, 8);
    SelectedFont font(target.dc(), Describe("DejaVu Sans", -100, ANSI_CHARSET));
    // Without a buffer the call returns the full size: the structure and, behind it, the names.
    // That is why it must exceed the structure alone.
    const UINT size = GetOutlineTextMetricsA(target.dc(), 0, nullptr);
    ASSERT_GT(size, sizeof(OUTLINETEXTMETRICA));
    std::vector<std::uint8_t> buffer(size);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data());
    ASSERT_EQ(GetOutlineTextMetricsA(target.dc(), size, otm), size);
    EXPECT_EQ(otm->otmSize, size);
    // The em in the face's own design units, which does not change with the size selected; the
    // twips part below finds the same value.
    EXPECT_EQ(otm->otmEMSquare, 2048u);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(target.dc(), &tm));
    // The embedded text metrics must match, byte for byte, what GetTextMetricsA gives for the same
    // font.
    EXPECT_EQ(std::memcmp(&otm->otmTextMetrics, &tm, sizeof tm), 0);
    EXPECT_GT(otm->otmAscent, 60);
    // Heights are measured upwards from the baseline, so what lies below it is negative.
    EXPECT_LT(otm->otmDescent, 0);
    EXPECT_LT(otm->otmsUnderscorePosition, 0) << "below the baseline";
    EXPECT_GE(otm->otmsUnderscoreSize, 1);
    EXPECT_GT(otm->otmsStrikeoutPosition, 0);
    EXPECT_GT(otm->otmsXHeight, 40u);
    EXPECT_LT(otm->otmsXHeight, otm->otmsCapEmHeight);
    EXPECT_EQ(otm->otmItalicAngle, 0);
    EXPECT_EQ(otm->otmsCharSlopeRun, 0);
    EXPECT_LT(otm->otmrcFontBox.bottom, 0);
    // The box around all glyphs must reach at least as high as the ascent.
    EXPECT_GT(otm->otmrcFontBox.top, otm->otmAscent - 1);
    EXPECT_EQ(otm->otmPanoseNumber.bFamilyType, 2) << "a text face";
    EXPECT_TRUE(otm->otmfsSelection & 0x40) << "regular";
    // The name fields hold byte offsets from the start of the structure, not real pointers, so a
    // name is read by adding its offset to the start of the buffer.
    const auto name = [&](UINT offset) {
        return std::string(reinterpret_cast<const char*>(buffer.data()) + offset);
    };
    EXPECT_EQ(name(otm->otmpFamilyName), "DejaVu Sans");
    EXPECT_EQ(name(otm->otmpStyleName), "Book");

    // In twips the height asked for is in twips too (100 twips, about 7 pixels): the
    // proportions stay, within a pixel (15 twips).
    SetMapMode(target.dc(), MM_TWIPS);
    OUTLINETEXTMETRICA twips{};
    // A buffer of just the structure is accepted. The numbers are filled in, and the name offset
    // is zero because no text follows.
    ASSERT_EQ(GetOutlineTextMetricsA(target.dc(), sizeof twips, &twips), sizeof twips);
    EXPECT_EQ(twips.otmpFamilyName, 0u) << "no room for the names";
    EXPECT_EQ(twips.otmEMSquare, 2048u);
    EXPECT_NEAR(twips.otmAscent, otm->otmAscent, 15);
    EXPECT_NEAR(twips.otmsUnderscorePosition, otm->otmsUnderscorePosition, 15);

    // One byte less than the structure is refused outright rather than partly filled.
    EXPECT_EQ(GetOutlineTextMetricsA(target.dc(), sizeof twips - 1, &twips), 0u);
    EXPECT_EQ(GetOutlineTextMetricsA(0, 0, nullptr), 0u);
}

// A face without bold or italic is emboldened or slanted, and says so.
TEST(FontMetrics, StylesTheFaceLacksAreMadeAndReported)
{
    MemoryDc target(8, 8);
    struct Case {
        const char* face;
        LONG weight;
        bool italic;
    };
    // Each row asks for one style only, so the bold and italic checks below also prove that the
    // other style is not reported.
    const Case cases[] = {{"DejaVu Math TeX Gyre", FW_BOLD, false},
                          {"NanumGothic", FW_NORMAL, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        // The block ends the plain font's selection before the styled one is made, so the two do
        // not overlap here.
        int plainWidth = 0;
        {
            SelectedFont plain(target.dc(), Describe(c.face, -40, ANSI_CHARSET));
            ASSERT_TRUE(GetCharWidthA(target.dc(), 'H', 'H', &plainWidth));
        }
        SelectedFont styled(target.dc(), Describe(c.face, -40, ANSI_CHARSET, c.weight, c.italic));
        OUTLINETEXTMETRICA otm{};
        ASSERT_EQ(GetOutlineTextMetricsA(target.dc(), sizeof otm, &otm), sizeof otm);
        // The weight reported is the one asked for, although the face itself has no such style.
        EXPECT_EQ(otm.otmTextMetrics.tmWeight, c.weight);
        // In the selection flags 0x20 marks bold and 0x01 italic.
        EXPECT_EQ((otm.otmfsSelection & 0x20) != 0, c.weight >= FW_BOLD);
        EXPECT_EQ((otm.otmfsSelection & 0x01) != 0, c.italic);
        // A lean to the right is a negative angle, as angles count anticlockwise from the
        // vertical; the slope run is positive for the same lean.
        EXPECT_EQ(otm.otmItalicAngle < 0, c.italic);
        EXPECT_EQ(otm.otmsCharSlopeRun > 0, c.italic);

        // Each entry is a fixed-point number written as fraction, then whole part, so {0, 1} is
        // 1.0 and the matrix leaves the glyph as it is.
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        GLYPHMETRICS styledGlyph{};
        ASSERT_NE(GetGlyphOutlineA(target.dc(), 'l', GGO_METRICS, &styledGlyph, 0, nullptr,
                                   &identity),
                  GDI_ERROR_GLYPH);
        // Selected on top of the styled font while that object still lives. Locals are destroyed
        // in reverse order, so this one is undone first.
        SelectedFont plain(target.dc(), Describe(c.face, -40, ANSI_CHARSET));
        GLYPHMETRICS plainGlyph{};
        ASSERT_NE(GetGlyphOutlineA(target.dc(), 'l', GGO_METRICS, &plainGlyph, 0, nullptr,
                                   &identity),
                  GDI_ERROR_GLYPH);
        // The letter 'l' is little more than one upright stroke, so either thickening or slanting
        // it must widen its box.
        EXPECT_GT(styledGlyph.gmBlackBoxX, plainGlyph.gmBlackBoxX)
            << "thicker or leaning strokes";
        EXPECT_GT(plainWidth, 0);
    }
}

// ---- glyph bitmaps ----

// The pixels set in a glyph bitmap of the format.
int InkOf(const std::vector<std::uint8_t>& bits, UINT format, const GLYPHMETRICS& gm)
{
    // Rows are padded to whole 4-byte units. One-bit rows 33 pixels wide take (33 + 31) / 32 = 2
    // units, or 8 bytes; with a byte to each pixel they take 36. The caller must pass a buffer
    // holding gmBlackBoxY such rows.
    const std::size_t row = format == GGO_BITMAP ? ((gm.gmBlackBoxX + 31) / 32) * 4
                                                 : (gm.gmBlackBoxX + 3) & ~3u;
    int ink = 0;
    // In the one-bit format the leftmost pixel is the highest bit of its byte: x = 10 lies in byte
    // 1 and is shifted down by 5. In the gray formats any level above 0 counts as ink.
    for (UINT y = 0; y < gm.gmBlackBoxY; ++y)
        for (UINT x = 0; x < gm.gmBlackBoxX; ++x)
            ink += format == GGO_BITMAP ? (bits[y * row + x / 8] >> (7 - x % 8)) & 1
                                        : bits[y * row + x] != 0;
    return ink;
}

TEST(FontMetrics, GlyphBitmapsFollowTheMatrix)
{
    MemoryDc target(8, 8);
    SelectedFont font(target.dc(), Describe("DejaVu Sans", -60, ANSI_CHARSET));
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const MAT2 quarter{{0, 0}, {0, 1}, {0, -1}, {0, 0}};  // a quarter turn anticlockwise

    GLYPHMETRICS upright{};
    // A null buffer asks for the size only but still fills in the metrics, from which the expected
    // size is worked out next.
    const DWORD size = GetGlyphOutlineA(target.dc(), 'L', GGO_BITMAP, &upright, 0, nullptr, &identity);
    ASSERT_NE(size, GDI_ERROR_GLYPH);
    ASSERT_EQ(size, ((upright.gmBlackBoxX + 31) / 32) * 4 * upright.gmBlackBoxY);
    std::vector<std::uint8_t> bits(size);
    ASSERT_EQ(GetGlyphOutlineA(target.dc(), 'L', GGO_BITMAP, &upright, size, bits.data(), &identity),
              size);
    const int ink = InkOf(bits, GGO_BITMAP, upright);
    // One-pixel strokes along the stem and the foot would give at most width plus height, so more
    // ink means strokes with real thickness.
    EXPECT_GT(ink, static_cast<int>(upright.gmBlackBoxX + upright.gmBlackBoxY));
    // The L stands on the baseline: its box reaches from about the cap height down to 0.
    EXPECT_NEAR(upright.gmptGlyphOrigin.y, 44, 2);
    // The origin's y is the top of the box above the baseline. A box exactly that tall therefore
    // ends at the baseline.
    EXPECT_EQ(static_cast<int>(upright.gmBlackBoxY), upright.gmptGlyphOrigin.y);
    int advance = 0;
    ASSERT_TRUE(GetCharWidthA(target.dc(), 'L', 'L', &advance));
    EXPECT_NEAR(upright.gmCellIncX, advance, 1);
    EXPECT_EQ(upright.gmCellIncY, 0);
    // The bottom row of an L is solid across the box.
    const std::size_t row = ((upright.gmBlackBoxX + 31) / 32) * 4;
    // Rows run from the top down, so the foot of the letter is in the last one.
    int bottomRow = 0;
    for (UINT x = 0; x < upright.gmBlackBoxX; ++x)
        bottomRow += (bits[(upright.gmBlackBoxY - 1) * row + x / 8] >> (7 - x % 8)) & 1;
    // At least three quarters of the row must be set, written with products to stay in whole
    // numbers: a box 28 wide needs 21 pixels.
    EXPECT_GE(bottomRow * 4, static_cast<int>(upright.gmBlackBoxX) * 3);

    GLYPHMETRICS turned{};
    const DWORD turnedSize =
        GetGlyphOutlineA(target.dc(), 'L', GGO_GRAY8_BITMAP, &turned, 0, nullptr, &quarter);
    ASSERT_NE(turnedSize, GDI_ERROR_GLYPH);
    // A quarter turn swaps width and height; one pixel is allowed because the turned outline may
    // round differently.
    EXPECT_NEAR(turned.gmBlackBoxX, upright.gmBlackBoxY, 1);
    EXPECT_NEAR(turned.gmBlackBoxY, upright.gmBlackBoxX, 1);
    EXPECT_EQ(turned.gmCellIncX, 0);
    EXPECT_NEAR(turned.gmCellIncY, advance, 1) << "the advance turns with the glyph";
    std::vector<std::uint8_t> gray(turnedSize);
    ASSERT_EQ(GetGlyphOutlineA(target.dc(), 'L', GGO_GRAY8_BITMAP, &turned, turnedSize,
                               gray.data(), &quarter),
              turnedSize);
    // The strokes are thick enough to cover some pixels completely, so the top level must occur,
    // and nothing may exceed it.
    EXPECT_EQ(*std::max_element(gray.begin(), gray.end()), 64) << "levels 0..64";

    // The coarser formats count from 0 to 4 and from 0 to 16, again with the top value for full
    // coverage.
    for (UINT format : {GGO_GRAY2_BITMAP, GGO_GRAY4_BITMAP}) {
        GLYPHMETRICS gm{};
        const DWORD n = GetGlyphOutlineA(target.dc(), 'L', format, &gm, 0, nullptr, &identity);
        ASSERT_NE(n, GDI_ERROR_GLYPH);
        std::vector<std::uint8_t> levels(n);
        ASSERT_EQ(GetGlyphOutlineA(target.dc(), 'L', format, &gm, n, levels.data(), &identity), n);
        EXPECT_EQ(*std::max_element(levels.begin(), levels.end()),
                  format == GGO_GRAY2_BITMAP ? 4 : 16);
    }

    // A blank glyph has a box of one pixel and no bitmap.
    GLYPHMETRICS space{};
    // Zero is a valid answer here and must stay distinct from GDI_ERROR_GLYPH; the space still has
    // an advance.
    EXPECT_EQ(GetGlyphOutlineA(target.dc(), ' ', GGO_BITMAP, &space, 0, nullptr, &identity), 0u);
    EXPECT_EQ(space.gmBlackBoxX, 1u);
    EXPECT_GT(space.gmCellIncX, 0);

    // Refusals.
    const MAT2 singular{{0, 1}, {0, 1}, {0, 1}, {0, 1}};
    GLYPHMETRICS gm{};
    // The letter is about 44 rows tall with at least 4 bytes to a row, far more than this holds.
    std::uint8_t small[4];
    EXPECT_EQ(GetGlyphOutlineA(target.dc(), 'L', GGO_BITMAP, &gm, 0, nullptr, &singular),
              GDI_ERROR_GLYPH);
    EXPECT_EQ(GetGlyphOutlineA(target.dc(), 'L', GGO_BITMAP, nullptr, 0, nullptr, &identity),
              GDI_ERROR_GLYPH);
    EXPECT_EQ(GetGlyphOutlineA(target.dc(), 'L', GGO_BITMAP, &gm, 0, nullptr, nullptr),
              GDI_ERROR_GLYPH);
    EXPECT_EQ(GetGlyphOutlineA(target.dc(), 'L', 3, &gm, 0, nullptr, &identity), GDI_ERROR_GLYPH);
    EXPECT_EQ(GetGlyphOutlineA(target.dc(), 'L', GGO_BITMAP, &gm, sizeof small, small, &identity),
              GDI_ERROR_GLYPH)
        << "a buffer too small";
    // Scales by 30,000, which would turn a 60-pixel em into one of 1.8 million pixels.
    const MAT2 huge{{0, 30000}, {0, 0}, {0, 0}, {0, 30000}};
    EXPECT_EQ(GetGlyphOutlineA(target.dc(), 'L', GGO_BITMAP, &gm, 0, nullptr, &huge),
              GDI_ERROR_GLYPH);
    EXPECT_EQ(GetGlyphOutlineA(0, 'L', GGO_BITMAP, &gm, 0, nullptr, &identity), GDI_ERROR_GLYPH);
}

TEST(FontMetrics, DoubleByteGlyphsComeFromTheFaceThatDrawsThem)
{
    // Must be in force before the text is converted and measured, as it decides which two bytes
    // stand for the syllable.
    CodePageScope korean(949);
    MemoryDc target(8, 8);
    SelectedFont font(target.dc(), Describe("굴림", -32, HANGUL_CHARSET));
    const std::string han = InCodePage("한");
    ASSERT_EQ(han.size(), 2u);
    // The lead byte goes in the high half: the bytes 0xC7 and 0xD1 make 0xC7D1. The casts to BYTE
    // stop a signed char from spreading its sign bit over the upper bits.
    const UINT code = static_cast<BYTE>(han[0]) << 8 | static_cast<BYTE>(han[1]);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    const DWORD size = GetGlyphOutlineA(target.dc(), code, GGO_BITMAP, &gm, 0, nullptr, &identity);
    ASSERT_NE(size, GDI_ERROR_GLYPH);
    EXPECT_GT(size, 0u);
    int advance = 0;
    ASSERT_TRUE(GetCharWidthA(target.dc(), code, code, &advance));
    EXPECT_NEAR(gm.gmCellIncX, advance, 1);
    // More than 20 pixels of a 32-pixel em means a full-width syllable was drawn, not a narrow
    // single-byte character.
    EXPECT_GT(gm.gmBlackBoxX, 20u);
}

// ---- enumeration of vertical variants ----

struct Listed {
    std::string face;
    BYTE charSet;
};

// Enumeration callback: data carries the address of the caller's vector, which must outlive the
// enumeration. The name is copied into a string, and the nonzero return value asks for the next
// font.
int Collect(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM data)
{
    reinterpret_cast<std::vector<Listed>*>(data)->push_back(Listed{lf->lfFaceName, lf->lfCharSet});
    return 1;
}

// Face and character set must match in the same entry, because one face can be listed under
// several sets.
bool Has(const std::vector<Listed>& faces, const std::string& face, BYTE charSet)
{
    return std::any_of(faces.begin(), faces.end(), [&](const Listed& l) {
        return l.face == face && l.charSet == charSet;
    });
}

TEST(FontMetrics, DoubleByteFacesAreListedWithTheirVerticalVariants)
{
    CodePageScope korean(949);
    MemoryDc target(8, 8);
    std::vector<Listed> all;
    // With no face name the call lists the families there are, rather than the entries of one.
    EnumFontFamiliesA(target.dc(), nullptr, &Collect, reinterpret_cast<LPARAM>(&all));
    EXPECT_TRUE(Has(all, "NanumGothic", HANGUL_CHARSET));
    EXPECT_TRUE(Has(all, "@NanumGothic", HANGUL_CHARSET));
    EXPECT_TRUE(Has(all, InCodePage("@굴림"), HANGUL_CHARSET)) << "stand-ins too";
    EXPECT_FALSE(Has(all, "@NanumGothic", ANSI_CHARSET)) << "only double-byte sets";
    EXPECT_FALSE(Has(all, "@DejaVu Sans", ANSI_CHARSET));

    std::vector<Listed> one;
    const std::string vertical = InCodePage("@굴림");
    EnumFontFamiliesA(target.dc(), vertical.c_str(), &Collect, reinterpret_cast<LPARAM>(&one));
    // Without this an empty list would pass the loop below unexamined.
    ASSERT_FALSE(one.empty());
    for (const Listed& l : one) {
        EXPECT_EQ(l.face, vertical);
        EXPECT_EQ(l.charSet, HANGUL_CHARSET);
    }
}

TEST(FontMetrics, NoEscapeIsSupported)
{
    MemoryDc target(8, 8);
    const WORD size = 52;
    char out[64] = {};
    int query = GETEXTENDEDTEXTMETRICS;
    // Zero means the escape is not supported, which differs from the negative error answer
    // expected without a device context at the end.
    for (int escape : {GETEXTENDEDTEXTMETRICS, GETPAIRKERNTABLE}) {
        EXPECT_EQ(Escape(target.dc(), escape, sizeof size, reinterpret_cast<const char*>(&size), out),
                  0);
        EXPECT_EQ(ExtEscape(target.dc(), escape, 0, nullptr, sizeof out, out), 0);
    }
    // This escape takes the number of another escape as its input and answers whether that one is
    // supported.
    EXPECT_EQ(Escape(target.dc(), QUERYESCSUPPORT, sizeof query,
                     reinterpret_cast<const char*>(&query), nullptr),
              0);
    EXPECT_LT(Escape(0, GETEXTENDEDTEXTMETRICS, 0, nullptr, out), 0);
    EXPECT_LT(ExtEscape(0, GETPAIRKERNTABLE, 0, nullptr, sizeof out, out), 0);
}

}  // namespace
