/*
 * Checks the font objects that composition measures with: their width tables, sorted kerning pairs
 * and caps variants, and the GDI fonts made from descriptors. Expected values come from a face's
 * AFM file, from FreeType's own advances, or from a plain font at the matching size. A typical
 * test registers a face, asks GetMeasuringFont for an object, reads its tables between Lock and
 * Unlock, and gives it back with ReleaseUse. Getting a measuring font also fills the slot that
 * FindMeasuringKern reads. Code pages and the language code are shared state, so they have to be
 * put back after use.
 */
#include "compose/FontObjects.h"

#include "compose/CodePages.h"
#include "compose/FontCache.h"
#include "compose/tests/FontFixture.h"
#include "compose/tests/FreeTypeReference.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/tests/FontTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr char kNimbusAfm[] = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm";

class FontObjectsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(f.Build(), lc::kNoErr); }
    void TearDown() override
    {
        // Both settings live outside the fixture, so without these calls the class tables or the
        // German language code of one test would carry over into the next.
        ResetCodePageTables();
        SetFontLanguageCode(0xFFFF);
    }

    // Copies the 256 entries while the table is locked, so a test can index the result in one
    // expression and leave no lock behind. The Korean test relies on that balance when it checks
    // LockCount.
    static std::vector<std::int32_t> WidthsOf(FontObject* font)
    {
        const std::int32_t* w = font->Widths()->Lock();
        std::vector<std::int32_t> widths(w, w + 256);
        font->Widths()->Unlock();
        return widths;
    }

    // Keys each amount by its (first, second) codes. A font without a kerning table gives an empty
    // map, and of two entries with the same codes the later one wins.
    static std::map<std::pair<int, int>, int> PairsOf(FontObject* font)
    {
        std::map<std::pair<int, int>, int> pairs;
        KernTable* table = font->GetKernTable();
        if (!table)
            return pairs;
        const KernEntry* e = table->Lock();
        for (std::int16_t i = 0; i < table->Count(); ++i)
            pairs[{e[i].first, e[i].second}] = e[i].amount;
        table->Unlock();
        return pairs;
    }

    // Marks the lower-case ASCII letters with the class flag that keeps a pair out of caps
    // kerning, as the program's code-page tables do.
    static void LoadLowerCaseClasses()
    {
        std::vector<std::uint8_t> tables(2 + 2 * kCodePageTableSize);
        lc::StoreLE16(tables.data(), 2);
        // Entries are four bytes wide after a leading 16-bit word, and the class flags are the
        // second word of an entry: for 'a' (97) they go to byte 2 + 97 * 4 + 2 = 392. Codes not
        // set here keep zero flags.
        for (int c = 'a'; c <= 'z'; ++c)
            lc::StoreLE16(tables.data() + 2 + c * 4 + 2, kCharClassLower | kCharClassLetter);
        ASSERT_EQ(SelectCodePageTables(tables.data(), tables.size()), lc::kNoErr);
    }

    FontFixture f;
};

TEST_F(FontObjectsTest, NimbusSansMeasuresAsItsAfmAtTwips)
{
    lc::win::testing::AfmMetrics afm;
    if (!lc::win::testing::ReadAfm(kNimbusAfm, &afm))
        GTEST_SKIP() << kNimbusAfm << " is missing: scripts/setup installs fonts-urw-base35";
    std::map<std::string, int>& wx = afm.widths;
    f.UseTwipsTarget();
    // 50 points at 1440 units per inch: an em of 1000 twips, so twips are AFM units.
    lc::TypeSpec spec = FontFixture::Spec(f.AddFont("Nimbus Sans"), 500);
    FontObject* font = GetMeasuringFont(spec);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->EmPixels(), 1000);
    const std::vector<std::int32_t> widths = WidthsOf(font);
    // Maps glyph names back to codes. It also serves as the filter for the AFM's kerning pairs
    // below, which are named by glyph.
    std::map<std::string, int> codeOf;
    for (int c = 32; c <= 126; ++c) {
        SCOPED_TRACE(c);
        codeOf[AsciiGlyphName(c)] = c;
        // The map's operator[] would insert a width of 0 for an unknown name, so its presence is
        // checked before it is read.
        ASSERT_TRUE(wx.count(AsciiGlyphName(c)));
        EXPECT_NEAR(widths[c], wx[AsciiGlyphName(c)], 1);
    }
    // The special codes of the text take the widths of the characters they stand for.
    EXPECT_EQ(widths[15], widths['/']);
    EXPECT_EQ(widths[16], widths['-']);
    // The fixed spaces are an em, half an em and a quarter of an em: 1000, 500 and 250 at this
    // size.
    EXPECT_EQ(widths[25], 1000) << "an em";
    EXPECT_EQ(widths[26], 500);
    EXPECT_EQ(widths[27], 250);

    std::map<std::pair<int, int>, int> kpx;
    // Keeps just the pairs whose two glyphs both belong to codes 32 to 126; the AFM names others
    // that have no entry in codeOf.
    for (const auto& [names, amount] : afm.kerning)
        if (codeOf.count(names.first) && codeOf.count(names.second))
            kpx[{codeOf[names.first], codeOf[names.second]}] = amount;
    KernTable* table = font->GetKernTable();
    ASSERT_NE(table, nullptr);
    const KernEntry* e = table->Lock();
    std::map<std::pair<int, int>, int> got;
    for (std::int16_t i = 0; i < table->Count(); ++i) {
        if (i > 0) {
            // The comparison is strict, so a repeated pair fails as well as a misplaced one. The
            // second character weighs most: ('V', 'A') has key 65 * 256 + 86 = 16726 and comes
            // before ('A', 'V') with 86 * 256 + 65 = 22081.
            EXPECT_LT(KernKey(e[i - 1].first, e[i - 1].second), KernKey(e[i].first, e[i].second))
                << "sorted by second * 256 + first";
        }
        got[{e[i].first, e[i].second}] = e[i].amount;
    }
    table->Unlock();
    // Equal sizes, together with the lookup of each expected pair below, show that the two sets
    // are the same. A pair in the font's table that the filtered AFM lacks would fail here.
    ASSERT_EQ(got.size(), kpx.size());
    for (const auto& [pair, amount] : kpx) {
        SCOPED_TRACE(std::string(1, char(pair.first)) + char(pair.second));
        ASSERT_TRUE(got.count(pair));
        EXPECT_NEAR(got[pair], amount, 1);
    }
    // The measuring kerns are the font's: composition finds its pairs by halving.
    std::int32_t amount = 0;
    ASSERT_EQ(FindMeasuringKern('A', 'V', &amount), 1);
    EXPECT_EQ(amount, (got[{'A', 'V'}]));
    EXPECT_EQ(FindMeasuringKern('Q', 'Q', &amount), 0);
    // The use is held until the kerning lookups are done, because a flush destroys a font that
    // nobody uses, along with its pairs.
    font->ReleaseUse();
}

TEST_F(FontObjectsTest, AFlushedFontTakesItsPairsOutOfTheMeasuringSlot)
{
    f.UseTwipsTarget();
    FontObject* font = GetMeasuringFont(FontFixture::Spec(f.AddFont("Nimbus Sans"), 120));
    ASSERT_NE(font, nullptr);
    std::int32_t amount = 0;
    ASSERT_EQ(FindMeasuringKern('A', 'V', &amount), 1);
    font->ReleaseUse();
    // Nobody uses the font: the flush destroys it and its kerning pairs with it.
    FlushFontCaches();
    // The count reaches 0 only when no use of a cached font is left, so a forgotten ReleaseUse
    // above would also show up here.
    EXPECT_EQ(GetFontObjectCache()->Count(), 0);
    EXPECT_EQ(FindMeasuringKern('A', 'V', &amount), 0) << "the slot does not outlive its table";
}

TEST_F(FontObjectsTest, CapsRewriteWidthsAndPairsFromThePlainFonts)
{
    // The class flags decide which pairs a caps font drops, so they are loaded before such a font
    // is requested.
    LoadLowerCaseClasses();
    f.UseTwipsTarget();
    const std::int16_t nimbus = f.AddFont("Nimbus Sans");
    FontObject* plain = GetMeasuringFont(FontFixture::Spec(nimbus, 500));
    ASSERT_NE(plain, nullptr);
    const std::vector<std::int32_t> plainWidths = WidthsOf(plain);
    const std::map<std::pair<int, int>, int> plainPairs = PairsOf(plain);
    ASSERT_TRUE(plainPairs.count({'A', 'V'}));
    // Makes sure the plain font kerns some lower-case letters itself; otherwise the caps font
    // would have no lower-case pairs to replace and the checks below would show less.
    ASSERT_TRUE(plainPairs.count({'a', 'v'}) || plainPairs.count({'r', 'a'}));

    lc::TypeSpec caps = FontFixture::Spec(nimbus, 500);
    caps.styleBits = kFontStyleAllCaps;
    FontObject* allCaps = GetMeasuringFont(caps);
    ASSERT_NE(allCaps, nullptr);
    const std::vector<std::int32_t> capsWidths = WidthsOf(allCaps);
    EXPECT_EQ(capsWidths['a'], plainWidths['A']);
    EXPECT_EQ(capsWidths['z'], plainWidths['Z']);
    EXPECT_EQ(capsWidths['A'], plainWidths['A']);
    EXPECT_EQ(capsWidths['1'], plainWidths['1']);
    const std::map<std::pair<int, int>, int> capsPairs = PairsOf(allCaps);
    EXPECT_EQ(capsPairs.at({'A', 'V'}), plainPairs.at({'A', 'V'}));
    EXPECT_EQ(capsPairs.at({'a', 'v'}), plainPairs.at({'A', 'V'})) << "shown as capitals";
    // Looks at pairs with a lower-case first and an upper-case second letter. Pairs of two
    // lower-case letters such as ('a', 'v') do exist in the caps font, with the amount of their
    // capitals.
    for (const auto& [pair, amount] : plainPairs)
        if (pair.first >= 'a' && pair.first <= 'z' && pair.second >= 'A' && pair.second <= 'Z') {
            EXPECT_FALSE(capsPairs.count(pair)) << "a pair with a lower-case letter is dropped";
        }

    lc::TypeSpec small = FontFixture::Spec(nimbus, 500);
    small.styleBits = kFontStyleSmallCaps;
    // In thousandths of the full size: 500 * 700 / 1000 = 350, which is the size asked for in the
    // reduced font below.
    small.smallCapsSize = 700;
    FontObject* smallCaps = GetMeasuringFont(small);
    ASSERT_NE(smallCaps, nullptr);
    FontObject* reduced = GetMeasuringFont(FontFixture::Spec(nimbus, 350));
    ASSERT_NE(reduced, nullptr);
    const std::vector<std::int32_t> smallWidths = WidthsOf(smallCaps);
    const std::vector<std::int32_t> reducedWidths = WidthsOf(reduced);
    EXPECT_EQ(smallWidths['a'], reducedWidths['A']) << "a small capital";
    EXPECT_EQ(smallWidths['A'], plainWidths['A']) << "a capital at full size";
    const std::map<std::pair<int, int>, int> smallPairs = PairsOf(smallCaps);
    EXPECT_EQ(smallPairs.at({'A', 'V'}), plainPairs.at({'A', 'V'}));
    // Two small capitals kern by the reduced font's pair, while two real capitals keep the amount
    // of the full-size font.
    EXPECT_EQ(smallPairs.at({'a', 'v'}), PairsOf(reduced).at({'A', 'V'}));
    // Each GetMeasuringFont call took one use, so each of the four objects is released once.
    for (FontObject* font : {plain, allCaps, smallCaps, reduced})
        font->ReleaseUse();
}

TEST_F(FontObjectsTest, GermanCapsWidenTheSharpS)
{
    // Code 223 is the sharp s of the Latin code page.
    lc::SetSystemCodePage(1252);
    // Set before the fonts are requested: with this language a caps font gives the sharp s the
    // width of two capital S. TearDown sets the code back.
    SetFontLanguageCode(4);
    f.UseTwipsTarget();
    const std::int16_t nimbus = f.AddFont("Nimbus Sans");
    FontObject* plain = GetMeasuringFont(FontFixture::Spec(nimbus, 500));
    lc::TypeSpec caps = FontFixture::Spec(nimbus, 500);
    caps.styleBits = kFontStyleAllCaps;
    FontObject* allCaps = GetMeasuringFont(caps);
    lc::TypeSpec small = caps;
    // The small caps size stays as Spec sets it. The comparison with the 350 font needs it to
    // reduce 500 to 350, as the explicit 700 does in the caps test.
    small.styleBits = kFontStyleSmallCaps;
    FontObject* smallCaps = GetMeasuringFont(small);
    FontObject* reduced = GetMeasuringFont(FontFixture::Spec(nimbus, 350));
    ASSERT_TRUE(plain && allCaps && smallCaps && reduced);
    EXPECT_EQ(WidthsOf(allCaps)[223], 2 * WidthsOf(plain)['S']);
    EXPECT_EQ(WidthsOf(smallCaps)[223], 2 * WidthsOf(reduced)['S']) << "two small capitals";
    for (FontObject* font : {plain, allCaps, smallCaps, reduced})
        font->ReleaseUse();
    // TearDown resets the class tables and the language code but not the system code page, so the
    // test restores that itself.
    lc::SetSystemCodePage(lc::kDefaultCodePage);
}

TEST_F(FontObjectsTest, CapsOfADoubleByteFaceRemapOnlyTheLowerHalf)
{
    lc::SetSystemCodePage(1252);
    f.UseTwipsTarget();
    // The same face listed under a double-byte set: codes from 127 up keep their own widths.
    const std::int16_t latin = f.AddFont("Nimbus Sans", ANSI_CHARSET);
    const std::int16_t wide = f.AddFont("Nimbus Sans", HANGUL_CHARSET);
    for (const std::int16_t font : {latin, wide}) {
        lc::TypeSpec caps = FontFixture::Spec(font, 500);
        caps.styleBits = kFontStyleAllCaps;
        FontObject* plain = GetMeasuringFont(FontFixture::Spec(font, 500));
        FontObject* allCaps = GetMeasuringFont(caps);
        ASSERT_TRUE(plain && allCaps);
        // 'e' lies below 127, so it takes the width of 'E' under both character sets.
        EXPECT_EQ(WidthsOf(allCaps)['e'], WidthsOf(plain)['E']);
        // Equality must hold for the Latin listing and fail for the Hangul one. This can tell them
        // apart only because the face gives the two letters different widths.
        const bool remapped = WidthsOf(allCaps)[0xE9] == WidthsOf(plain)[0xC9];   // é -> É
        EXPECT_EQ(remapped, font == latin);
        plain->ReleaseUse();
        allCaps->ReleaseUse();
    }
    lc::SetSystemCodePage(lc::kDefaultCodePage);
}

TEST_F(FontObjectsTest, ATenthOfAPointIsStillAFont)
{
    // 0.1 point on the display: an em of 0 pixels, made 1 unit high rather than 0 (default).
    const std::int16_t nimbus = f.AddFont("Nimbus Sans");
    FontDescriptor tiny("Nimbus Sans", kFixedOne / 10, kFixedOne / 10, 0, ANSI_CHARSET, 0x22,
                        f.Display(), f.Display());
    ASSERT_TRUE(tiny.IsConstructed());
    // The em of 0 depends on this resolution: 0.1 point * 96 / 72 is about 0.13 pixel, which
    // rounds to 0.
    ASSERT_EQ(f.Display()->DpiY(), 96);
    // Starts at -1 so that the 0 expected below can only have been written by MakeFont.
    std::int16_t em = -1;
    const HFONT font = MakeFont(tiny, &em);
    ASSERT_NE(font, 0u);
    LOGFONTA lf{};
    ASSERT_GT(GetObjectA(font, sizeof lf, &lf), 0);
    EXPECT_EQ(em, 0);
    EXPECT_EQ(lf.lfHeight, 1);
    DeleteObject(font);
    static_cast<void>(nimbus);
}

TEST_F(FontObjectsTest, AVerticalFaceIsNeverUnderlinedAndKeepsItsFullAscent)
{
    const std::int16_t nanum = f.AddFont("NanumGothic", HANGUL_CHARSET);
    static_cast<void>(nanum);
    // In GDI a leading '@' names the variant of a face meant for vertical writing. Both
    // descriptors ask for an underline, and only the upright one may get it.
    for (const char* face : {"NanumGothic", "@NanumGothic"}) {
        SCOPED_TRACE(face);
        FontDescriptor d(face, 40 * kFixedOne, 40 * kFixedOne, kFontStyleUnderline,
                         HANGUL_CHARSET, 0x22, f.Display(), f.Display());
        const bool vertical = face[0] == '@';
        const HFONT font = MakeFont(d, nullptr);
        ASSERT_NE(font, 0u);
        LOGFONTA lf{};
        ASSERT_GT(GetObjectA(font, sizeof lf, &lf), 0);
        EXPECT_EQ(lf.lfUnderline != 0, !vertical);
        const HDC dc = f.Display()->Dc();
        const HGDIOBJ previous = SelectObject(dc, font);
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(dc, &tm));
        // The internal leading comes off the ascent of an upright face but off the descent of a
        // vertical one, so the sum is the same. With an ascent of 36, a descent of 10 and a
        // leading of 6, upright gives 30 + 10 and vertical 36 + 4.
        EXPECT_EQ(GetAscent(dc), vertical ? tm.tmAscent : tm.tmAscent - tm.tmInternalLeading);
        EXPECT_EQ(GetDescent(dc), vertical ? tm.tmDescent - tm.tmInternalLeading : tm.tmDescent);
        // GDI does not allow a font to be deleted while it is selected into a device context, so
        // the previous one goes back first.
        SelectObject(dc, previous);
        DeleteObject(font);
    }
}

TEST_F(FontObjectsTest, KoreanTextMeasuresAsTheFaceAdvances)
{
    f.UseTwipsTarget();
    const lc::TypeSpec spec = FontFixture::Spec(f.AddFont("NanumGothic", HANGUL_CHARSET), 500);
    FontObject* font = GetMeasuringFont(spec);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->CharSet(), HANGUL_CHARSET);
    ASSERT_GT(font->DbcsWidth(), 0);
    EXPECT_EQ(WidthsOf(font)[kDbcsWidthEntry], font->DbcsWidth());
    std::string family;
    std::string file;
    // Finds the file behind the font GDI matched, so that FreeType reads the advances of that very
    // face.
    ASSERT_EQ(lc::win::GetFontMatch(font->Font(), &family, &file), lc::kNoErr);

    // "한국어 조판" in code page 949 and the same text in UTF-8 for the face's own advances.
    const char cp949[] = "\xC7\xD1\xB1\xB9\xBE\xEE \xC1\xB6\xC6\xC7";
    const char utf8[] = "한국어 조판";
    std::int32_t reference = 0;
    ASSERT_TRUE(SumFaceAdvances(file, utf8, 1000, &reference)) << file;
    // The size less one leaves out the terminating zero. The text is 11 bytes: five characters of
    // two bytes and one space.
    const std::int32_t width = TextWidth(cp949, sizeof cp949 - 1, spec, FontUse::Measuring);
    EXPECT_NEAR(width, reference, 1);
    EXPECT_EQ(width, 5 * font->DbcsWidth() + WidthsOf(font)[' '])
        << "each double-byte character counts entry 20 once";
    // The font in use holds one lock on its widths. TextWidth and WidthsOf must both have undone
    // their own locks by now, and ReleaseUse drops the last one.
    EXPECT_EQ(font->Widths()->LockCount(), 1) << "as the cache's use left it";
    font->ReleaseUse();
    EXPECT_EQ(font->Widths()->LockCount(), 0);
}

TEST_F(FontObjectsTest, PairsComeBackSortedWithEqualKeysInTheirOrder)
{
    KernEntry entries[] = {{'V', 'A', -3}, {'A', 'V', -7}, {'T', 'o', 1}, {'A', 'V', -9},
                           {'a', 'A', 2}};
    SortKernEntries(entries, 5);
    // In ascending key order: 16726, 16737, 22081 twice, then 28500. The amounts -7 and -9 tell
    // the two equal keys apart and show that the sort is stable.
    const std::uint16_t keys[] = {KernKey('V', 'A'), KernKey('a', 'A'), KernKey('A', 'V'),
                                  KernKey('A', 'V'), KernKey('T', 'o')};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(KernKey(entries[i].first, entries[i].second), keys[i]) << i;
    EXPECT_EQ(std::int32_t{entries[2].amount}, -7) << "equal keys keep the device's order";
    EXPECT_EQ(std::int32_t{entries[3].amount}, -9);
    std::int32_t amount = 0;
    EXPECT_EQ(FindKern(entries, 5, 'T', 'o', &amount), 1);
    EXPECT_EQ(amount, 1);
    EXPECT_EQ(FindKern(entries, 5, 'o', 'T', &amount), 0);
    // An empty table may come with a null pointer; the lookup must report no pair without reading
    // it.
    EXPECT_EQ(FindKern(nullptr, 0, 'T', 'o', &amount), 0);
}

TEST_F(FontObjectsTest, DescriptorsCompareByValue)
{
    FontDescriptor a("Nimbus Sans", 12 * kFixedOne, 12 * kFixedOne, 0, 0, 0x22, f.Display(),
                     f.Twips());
    FontDescriptor b(a);
    EXPECT_EQ(a.Compare(&b), 0);
    EXPECT_EQ(a.Checksum(), b.Checksum());
    // Compare tells only equal (0) from different (1) and gives no order; a null argument counts
    // as different.
    EXPECT_EQ(a.Compare(nullptr), 1);
    FontDescriptor face("Nimbus Roman", 12 * kFixedOne, 12 * kFixedOne, 0, 0, 0x22, f.Display(),
                        f.Twips());
    FontDescriptor size("Nimbus Sans", 13 * kFixedOne, 12 * kFixedOne, 0, 0, 0x22, f.Display(),
                        f.Twips());
    // Each variant differs from the first descriptor in one property; here it is the last device,
    // the display in place of the twips target.
    FontDescriptor reference("Nimbus Sans", 12 * kFixedOne, 12 * kFixedOne, 0, 0, 0x22,
                             f.Display(), f.Display());
    FontDescriptor style("Nimbus Sans", 12 * kFixedOne, 12 * kFixedOne, kFontStyleBold, 0, 0x22,
                         f.Display(), f.Twips());
    for (const FontDescriptor* other : {&face, &size, &reference, &style})
        EXPECT_EQ(a.Compare(other), 1);
    // The devices are counted while a descriptor holds them.
    const std::int32_t before = f.Twips()->References();
    {
        FontDescriptor held(a);
        EXPECT_EQ(f.Twips()->References(), before + 1);
    }
    EXPECT_EQ(f.Twips()->References(), before);

    // Small caps are equal only with the same reduced descriptor.
    auto smallOf = [&](Fixed reducedSize) {
        // The returned temporary is built directly in the caller's variable, so the raw pointer to
        // the reduced descriptor is not shared with a second object by a copy.
        return SmallCapsFontDescriptor(
            "Nimbus Sans", 10 * kFixedOne, 10 * kFixedOne, kFontStyleSmallCaps, 0, 0x22,
            f.Display(), f.Twips(),
            new FontDescriptor("Nimbus Sans", reducedSize, reducedSize, 0, 0, 0x22, f.Display(),
                               f.Twips()));
    };
    SmallCapsFontDescriptor seven = smallOf(7 * kFixedOne);
    SmallCapsFontDescriptor sevenToo = smallOf(7 * kFixedOne);
    SmallCapsFontDescriptor eight = smallOf(8 * kFixedOne);
    EXPECT_EQ(seven.Compare(&sevenToo), 0);
    EXPECT_EQ(seven.Compare(&eight), 1);
    FontDescriptor plainTen("Nimbus Sans", 10 * kFixedOne, 10 * kFixedOne, kFontStyleSmallCaps,
                            0, 0x22, f.Display(), f.Twips());
    EXPECT_EQ(seven.Compare(&plainTen), 1) << "a plain descriptor has no reduced one";
}

TEST_F(FontObjectsTest, CaseTablesFollowTheSystemCodePage)
{
    // The tables follow the code page in force when they are made, so it is set first. In 1252,
    // 0xE9 and 0xC9 are the small and the capital e acute.
    lc::SetSystemCodePage(1252);
    std::uint8_t* upper = NewUpperCaseTable();
    std::uint8_t* lower = NewLowerCaseTable();
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(upper['a'], 'A');
    EXPECT_EQ(upper['A'], 'A');
    EXPECT_EQ(upper[0xE9], 0xC9);
    EXPECT_EQ(lower['Q'], 'q');
    EXPECT_EQ(upper['1'], '1');
    FreeCaseTable(upper);
    FreeCaseTable(lower);
    lc::SetSystemCodePage(lc::kDefaultCodePage);
}

}  // namespace
