/*
 * Takes composite fonts from definition text to the component chosen for a character, then checks
 * the type specs made from range records, the word splitter and the rasteriser calls when none is
 * running. The parser tests work on strings alone. The composite lookups need an order: write the
 * definition files, call InitCompositeFonts, then RegisterCompositeFonts, and only then ask. The
 * definition folder is a global setting, so TearDown resets it.
 */
#include "compose/CompositeFonts.h"

#include "compose/FontList.h"
#include "compose/Rasteriser.h"
#include "compose/tests/FontFixture.h"

#include "platform/base/ByteOrder.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<CompositeDefinition> Parse(const std::string& text)
{
    std::vector<CompositeDefinition> out;
    ParseCompositeDefinitions(text.data(), text.size(), &out);
    return out;
}

TEST(CompositeDefinitions, ComponentsTakeTheirRangesSizesAndBaselines)
{
    // The lines mix tabs, blanks and CRLF: blanks around a name are dropped, the one inside DejaVu
    // Serif is kept.
    const std::vector<CompositeDefinition> defs = Parse(
        "\t Mixed = NanumMyeongjo, DejaVu Serif:R(80,-5), NanumGothic:B0A1-C8FE,"
        "NanumBarunGothic:a1a2\r\n"
        "Second=NanumGothic\r\n");
    ASSERT_EQ(defs.size(), 2u);
    const CompositeDefinition& d = defs[0];
    EXPECT_STREQ(d.name, "Mixed");
    ASSERT_EQ(d.componentCount, 4);
    EXPECT_STREQ(d.components[0].faceName, "NanumMyeongjo");
    EXPECT_EQ(d.components[0].rangeStart, 0);
    EXPECT_EQ(d.components[0].rangeEnd, 0) << "no range: every double-byte code";
    EXPECT_STREQ(d.components[1].faceName, "DejaVu Serif");
    // The component given as R(80,-5) ends its range at 127, within the single-byte codes, and
    // takes 80 as size and -5 as baseline.
    EXPECT_EQ(d.components[1].rangeEnd, 127);
    EXPECT_EQ(d.components[1].size, 80);
    EXPECT_EQ(d.components[1].baseline, -5);
    EXPECT_EQ(d.components[2].rangeStart, 0xB0A1);
    EXPECT_EQ(d.components[2].rangeEnd, 0xC8FE);
    EXPECT_EQ(d.components[3].rangeStart, 0xA1A2);
    EXPECT_EQ(d.components[3].rangeEnd, 0xA1A2) << "a single code, hex in either case";
    EXPECT_EQ(defs[1].componentCount, 1);
}

TEST(CompositeDefinitions, TheRomanSizeAndBaselineAreKeptInRange)
{
    struct Case {
        const char* line;
        std::int16_t size;
        std::int16_t baseline;
    };
    // Sizes are held to 50 to 200 and baselines to -100 to 100, so 30 becomes 50 and -150 becomes
    // -100. Values that are not numbers give 0 for both, and that 0 is not raised to 50.
    for (const Case& c : {Case{"A=Main,Roman(30,10)", 50, 10}, Case{"A=Main,Roman(300,+20)", 200, 20},
                          Case{"A=Main,Roman(100,-150)", 100, -100},
                          Case{"A=Main,Roman(x,y)", 0, 0}}) {
        SCOPED_TRACE(c.line);
        const std::vector<CompositeDefinition> defs = Parse(c.line);
        ASSERT_EQ(defs.size(), 1u);
        EXPECT_EQ(defs[0].components[1].size, c.size);
        EXPECT_EQ(defs[0].components[1].baseline, c.baseline);
    }
}

TEST(CompositeDefinitions, LinesThatDoNotParseAreSkipped)
{
    const std::string tooLongName(40, 'N');
    // Each line before the two Kept ones breaks a rule: no equals sign, no name, eight components,
    // an unclosed parenthesis, a range that is not hex, a name of 40 characters. A bad line costs
    // only itself, as the parser still reaches Kept.
    const std::vector<CompositeDefinition> defs = Parse(
        "no equals sign\n"
        "=Nameless\n"
        "Eight=a,b,c,d,e,f,g,h\n"
        "Open=Main,Roman(80,2\n"
        "Bad range=Main:ZZ-\n" +
        tooLongName + "=Main\n"
        "Kept=Main\n"
        "Kept=Other\n");
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_STREQ(defs[0].name, "Kept");
    EXPECT_STREQ(defs[0].components[0].faceName, "Main") << "a name defined already is skipped";
}

class CompositeFontsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(f.Build(), lc::kNoErr);
        // The process id keeps test processes running side by side out of each other's folder.
        m_folder = std::filesystem::temp_directory_path() /
                   ("lc-composite-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        SetCompositeFontFolder(m_folder.c_str());
    }
    void TearDown() override
    {
        // Reset while m_folder is still alive, since the setting was made from its character
        // pointer.
        SetCompositeFontFolder(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    void WriteDefinitions(const char* file, const std::string& text)
    {
        // The stream is a temporary, so it is closed by the end of the statement and the text is
        // in the file before it is read.
        std::ofstream(m_folder + "/" + file) << text;
    }

    FontFixture f;
    std::string m_folder;
};

TEST_F(CompositeFontsTest, CompositesJoinTheFontListAndPickTheirComponents)
{
    const std::int16_t main = f.AddFont("NanumMyeongjo", 129);
    const std::int16_t roman = f.AddFont("DejaVu Serif");
    const std::int16_t hanja = f.AddFont("NanumGothic", 129);
    WriteDefinitions("composite.txt", "Mixed=NanumMyeongjo,DejaVu Serif:R(80,-10),"
                                      "NanumGothic:CAA1-FDFE\n");
    WriteDefinitions("composite-user.txt", "Mine=NanumGothic,DejaVu Serif\n");
    InitCompositeFonts(1);
    ASSERT_EQ(RegisterCompositeFonts(f.FontList()), lc::kNoErr);
    ASSERT_EQ(GetCompositeTable().size(), 2u);
    EXPECT_STREQ(GetCompositeTable()[0].name, "Mine") << "the user's file is read first";
    EXPECT_TRUE(IsDefinedCompositeFont("Mixed"));

    const std::int16_t mixed = FindFontIndex(f.FontList(), "Mixed", 1, 0);
    ASSERT_GE(mixed, 0);
    EXPECT_EQ(FindFontIndex(f.FontList(), "@Mixed", 1, 0), -1)
        << "the vertical twin is the same record";
    EXPECT_EQ(IsCompositeFont(mixed), 1);
    EXPECT_EQ(IsCompositeFont(main), 0);
    std::int16_t mainComponent = -1;
    // Mixed is number 1 because Mine, from the user's file, took place 0.
    EXPECT_EQ(GetCompositeNumber(mixed, &mainComponent), 1);
    EXPECT_EQ(mainComponent, main);
    EXPECT_EQ(GetMainComponent(mixed), main);
    EXPECT_EQ(GetRomanComponent(mixed), roman);
    EXPECT_EQ(GetRomanComponent(roman), roman) << "not composite: the font itself";
    lc::TypeSpec spec = FontFixture::Spec(mixed, 100);
    // 80 % of 100 tenths of a point is 80. The baseline of -10 % is one point down and comes back
    // in twips, as -20.
    EXPECT_EQ(GetRomanSize(spec), 80);
    EXPECT_EQ(GetRomanBaseline(mixed, 100), -20);
    EXPECT_EQ(GetRomanBaseline(roman, 100), 0);

    const std::uint8_t hangul[] = {0xB0, 0xA1};
    const std::uint8_t hanjaCode[] = {0xCA, 0xA1};
    const std::uint8_t latin[] = {'A', 0};
    const std::uint8_t zero[] = {0, 0};
    // B0A1 lies below the CAA1-FDFE range and falls to the main font; CAA1 is the range's first
    // code and belongs to it. A single-byte code takes the roman font, yet a zero code takes the
    // main one.
    EXPECT_EQ(GetComponentFont(mixed, hangul), main);
    EXPECT_EQ(GetComponentFont(mixed, hanjaCode), hanja);
    EXPECT_EQ(GetComponentFont(mixed, latin), roman);
    EXPECT_EQ(GetComponentFont(mixed, zero), main);
    EXPECT_EQ(GetComponentFont(roman, hangul), roman);

    // The publication's face for a run in the composite: its main component.
    char face[kFontNameSize];
    std::uint8_t charSet = 0;
    std::uint8_t pitch = 0;
    ASSERT_TRUE(GetSpecFontFace(spec, face, &charSet, &pitch));
    EXPECT_STREQ(face, "NanumMyeongjo");

    // Registering again overwrites the records in place, keeping their use.
    const std::int32_t records = CountFontRecords();
    ASSERT_EQ(RegisterCompositeFonts(f.FontList()), lc::kNoErr);
    EXPECT_EQ(CountFontRecords(), records);
}

TEST_F(CompositeFontsTest, WithoutDefinitionsThereIsNoTable)
{
    InitCompositeFonts(1);
    EXPECT_EQ(RegisterCompositeFonts(f.FontList()), -1);
    EXPECT_FALSE(IsTempFontResourceAdded()) << "the temporary font file is not there";
}

TEST_F(CompositeFontsTest, RangeRecordsSetTheTypeOfTheirText)
{
    // The order matters: the double-byte face has to be the second font added, as the spec for
    // kind 3 is expected to name font 1.
    const std::int16_t serif = f.AddFont("DejaVu Serif");
    f.AddFont("\xB9\xD9\xC5\xC1", 129);   // 바탕 in code page 949
    lc::TypeSpec base = FontFixture::Spec(serif, 200);
    base.styleBits = 0x0F1F;
    base.flags = 0x11;
    // Builds a little-endian range record, zero wherever nothing is stored. The byte at 50 says
    // which of the stored values replace those worked out from the base spec.
    auto range = [](std::uint16_t kind, std::uint8_t flags) {
        std::vector<std::uint8_t> r(kRangeRecordSize, 0);
        lc::StoreLE16(r.data() + 2, kind);
        r[50] = flags;
        lc::StoreLE16(r.data() + 52, 0);     // font 0
        lc::StoreLE16(r.data() + 54, 5);     // word 4
        lc::StoreLE16(r.data() + 56, 90);    // size
        lc::StoreLE16(r.data() + 58, 800);   // set width
        lc::StoreLE16(r.data() + 60, 0x0003);
        return r;
    };
    lc::TypeSpec out{};
    // With no flags the kind alone decides: size 200 is halved to 100, and the style 0x0F1F loses
    // 0x0F04.
    RangeRecordSpec(base, range(1, 0).data(), &out);
    EXPECT_EQ(out.size, 100) << "half the base size";
    EXPECT_EQ(out.font, serif);
    EXPECT_EQ(out.styleBits, 0x001B);
    EXPECT_EQ(out.flags, 0x10) << "only the vertical bit is kept";

    // With 0x1F the record's own five values win, even over the halved size.
    RangeRecordSpec(base, range(1, 0x1F).data(), &out);
    EXPECT_EQ(out.size, 90);
    EXPECT_EQ(out.font, 0);
    EXPECT_EQ(out.color, 5);
    EXPECT_EQ(out.setWidth, 800);
    EXPECT_EQ(out.styleBits, 0x0003);

    RangeRecordSpec(base, range(3, 0).data(), &out);
    EXPECT_EQ(out.font, 1) << "the default double-byte face";

    // A horizontal run in vertical text with a set width of 80 %: the size narrows instead.
    lc::TypeSpec vertical = base;
    vertical.setWidth = 800;
    RangeRecordSpec(vertical, range(2, 0).data(), &out);
    // 80 % of 200 is 160, and 1000 / 0.8 gives 1250, so the width is still that of size 200.
    EXPECT_EQ(out.size, 160);
    EXPECT_EQ(out.setWidth, 1250);
    EXPECT_EQ(out.flags & 0x10, 0);

    // 0x08 alone lets only the set width through; the size is still half the base.
    RangeRecordSpec(base, range(4, 0x08).data(), &out);
    EXPECT_EQ(out.size, 100);
    EXPECT_EQ(out.setWidth, 800);

    // IsLastWord speaks of the word just returned. Leading and doubled blanks give no empty words.
    RangeTextWords words("  one two  three", 16);
    std::string word;
    ASSERT_TRUE(words.Next(&word));
    EXPECT_EQ(word, "one");
    EXPECT_FALSE(words.IsLastWord());
    ASSERT_TRUE(words.Next(&word));
    ASSERT_TRUE(words.Next(&word));
    EXPECT_EQ(word, "three");
    EXPECT_TRUE(words.IsLastWord());
    EXPECT_FALSE(words.Next(&word));
}

TEST(Rasteriser, NoRasteriserRunsAndEveryCallSaysSo)
{
    EXPECT_EQ(FrxIsActive(), 0);
    HFONT previous = 0;
    EXPECT_EQ(FrxSelectFont(0, 0, &previous), kFrxInactive);
    EXPECT_EQ(FrxFontSelected(0), kFrxInactive);
    lc::fontraster::FontInfo info{};
    EXPECT_EQ(FrxFontAvailable("Nimbus Sans", 400, 0, 0, 0, &info), kFrxInactive);
    char name[64];
    EXPECT_EQ(FrxGetPostScriptName("Nimbus Sans", name, sizeof name), kFrxInactive);
    EXPECT_EQ(FrxGetVersion(), kFrxInactive);
    EXPECT_EQ(FrxUnbind(), kFrxInactive) << "the failed binding was undone";
}

}  // namespace
