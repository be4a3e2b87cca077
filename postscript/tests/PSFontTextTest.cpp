/*
 * Checks the text side of PostScript output: runs of styled bytes go through the writer installed
 * in the text output hook, and the job's PostScript is compared with exact fragments. Where an
 * interpreter is installed, the same job is also run through it, and the text, bounding box or
 * pixels it yields are checked. The fixture drives one-page jobs through a page content callback,
 * which opens the page's text, writes the runs and closes it again. The hook and the text code
 * page outlive a single job, so tests reset the hook before printing and the fixture restores the
 * code page afterwards.
 */
#include "postscript/PSFontText.h"

#include "postscript/tests/PSJobFixture.h"
#include "postscript/tests/PSRender.h"

#include "compose/LineOutput.h"
#include "foundation/Scripts.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The few properties in which the test runs differ; MakeRun fills in the rest. It owns the bytes
// that the finished run points to.
struct RunText {
    const char* face;
    std::uint16_t style;
    std::int32_t x, y;   // twips from the page's top left
    std::string bytes;
    bool doubleByte = false;
};

// The result borrows the bytes of `t`, so `t` must outlive every use of the run. A temporary will
// do only within the full expression that makes it.
PSTextRun MakeRun(const RunText& t)
{
    PSTextRun run{};
    run.size = 240;
    run.horizontalSize = 240;
    run.x = t.x;
    run.y = t.y;
    // Copies at most one byte less than the array holds. The run was zeroed above, so even a cut
    // name keeps its terminator.
    std::strncpy(run.faceName, t.face, sizeof run.faceName - 1);
    run.styleFlags = t.style;
    run.doubleByte = t.doubleByte;
    run.byteCount = static_cast<std::int32_t>(t.bytes.size());
    run.bytes = reinterpret_cast<const std::uint8_t*>(t.bytes.data());
    return run;
}

// The hook's writer when none is installed.
auto ResetHook()
{
    ResetPSTextOutput();
    return CurrentPSTextOutput().writeText;
}

class PSFontTextTest : public pstest::JobTest {
protected:
    // One page of a job whose text is `runs`, through the line output's hook.
    std::string PrintRuns(const std::vector<RunText>& runs)
    {
        job.pageCount = 1;
        ResetPSTextOutput();   // the job puts its text writer in the hook
        // `runs` is captured by reference, which holds because Print() calls this before PrintRuns
        // returns.
        pageContent = [&runs, this] {
            lc::ErrCode err = BeginPSPageText(caps.paperHeight);
            // After the first error the remaining runs are skipped and the page's text is not
            // ended; the callback returns that error.
            for (const RunText& t : runs)
                if (err == lc::kNoErr)
                    err = CurrentPSTextOutput().writeText(MakeRun(t));
            return err == lc::kNoErr ? EndPSPageText() : err;
        };
        const std::string ps = Print();
        // Read before ResetHook() below, which would otherwise overwrite the very state being
        // checked.
        const auto afterJob = CurrentPSTextOutput().writeText;
        EXPECT_EQ(afterJob, ResetHook()) << "the job's end takes its writer out";
        return ps;
    }
    void TearDown() override
    {
        // The Korean test changes this setting for the whole process; without the reset, later
        // tests would encode their text by its code page.
        SetPSTextCodePage(lc::kScriptRoman);
        pstest::JobTest::TearDown();
    }
};

std::size_t Count(const std::string& text, const std::string& what)
{
    // The search resumes one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(PSFontNames, FacesAndStylesGetPostScriptNamesAndCodePagesTheirCMaps)
{
    // Underline adds nothing to a name, a face that already ends in its style does not get it
    // twice, a leading @ is dropped, and an empty face falls back to Courier.
    const struct {
        const char* face;
        std::uint16_t style;
        const char* expected;
    } names[] = {
        {"Nimbus Sans", 0, "NimbusSans-Regular"},
        {"Nimbus Sans", lc::kStyleBold, "NimbusSans-Bold"},
        {"Nimbus Roman", lc::kStyleItalic, "NimbusRoman-Italic"},
        {"Nimbus Roman", lc::kStyleBold | lc::kStyleItalic | lc::kStyleUnderline,
         "NimbusRoman-BoldItalic"},
        {"NimbusMonoPS-Bold", lc::kStyleBold, "NimbusMonoPS-Bold"},
        {"@Batang", 0, "Batang-Regular"},
        {"Evil) show (x", 0, "Evilshowx-Regular"},   // no character that ends a name
        {"", 0, "Courier-Regular"},
    };
    for (const auto& c : names)
        EXPECT_EQ(PostScriptFontName(c.face, c.style), c.expected) << c.face;

    // The second argument picks the writing direction: false gives a name ending in H, true one in
    // V. Roman has no such map, hence the empty name.
    EXPECT_EQ(DoubleByteCMapName(lc::kScriptJapanese, false), "90ms-RKSJ-H");
    EXPECT_EQ(DoubleByteCMapName(lc::kScriptKorean, true), "KSCms-UHC-V");
    EXPECT_EQ(DoubleByteCMapName(lc::kScriptTraditionalChinese, false), "ETen-B5-H");
    EXPECT_EQ(DoubleByteCMapName(lc::kScriptSimplifiedChinese, true), "GBK-EUC-V");
    EXPECT_EQ(DoubleByteCMapName(lc::kScriptRoman, false), "");
}

TEST_F(PSFontTextTest, RunsPrintInTheirReencodedFontsAndComeBackFromTheInterpreter)
{
    const std::string ps = PrintRuns({
        {"Nimbus Sans", 0, 1440, 1440, "Hello (world)"},
        {"Nimbus Sans", lc::kStyleBold, 1440, 2880, "back\\slash ) and ("},
        {"Nimbus Sans", 0, 1440, 4320, "caf\xE9 \x93quoted\x94"},
    });
    // Each face and style is found once on the page, under its short name, re-encoded.
    EXPECT_EQ(Count(ps, "(NimbusSans-Regular) cvn lcRE"), 1u) << ps;
    EXPECT_EQ(Count(ps, "(NimbusSans-Bold) cvn lcRE"), 1u);
    EXPECT_EQ(Count(ps, "/lcRE "), 1u);
    // 240 twips are 12 points and 1440 are 72. The negative fourth entry turns the glyphs back
    // upright, since y grows downwards on this page.
    EXPECT_NE(ps.find("[240 0 0 -240 0 0] makefont setfont 1440 1440 moveto"), std::string::npos)
        << "upright 12-point glyphs in the page's y-down twips";
    EXPECT_NE(ps.find("(Hello \\(world\\)) awidthshow"), std::string::npos);
    EXPECT_NE(ps.find("(back\\\\slash \\) and \\() awidthshow"), std::string::npos);
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::string text;
    ASSERT_EQ(pstest::RunInterpreter(ps, "txtwrite -sOutputFile=-", &text), 0) << text;
    const std::size_t hello = text.find("Hello (world)");
    const std::size_t back = text.find("back\\slash ) and (");
    // The single bytes E9, 93 and 94 come back as UTF-8: an accented e and the two curly quotes.
    const std::size_t cafe = text.find("caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D");
    ASSERT_NE(hello, std::string::npos) << text;
    ASSERT_NE(back, std::string::npos) << text;
    ASSERT_NE(cafe, std::string::npos) << "the code page's upper half: " << text;
    EXPECT_LT(hello, back) << "the lines in their order down the page";
    EXPECT_LT(back, cafe);
}

TEST_F(PSFontTextTest, ParenthesesInKoreanTextStayInsideTheString)
{
    SetPSTextCodePage(lc::kScriptKorean);
    // "가)(나" in the Korean code page: the ASCII parentheses between double-byte characters.
    const std::string korean = "\xB0\xA1)(\xB3\xAA";
    const std::string ps = PrintRuns({{"Batang", 0, 1440, 1440, korean, true}});
    EXPECT_NE(ps.find("(Batang-KSCms-UHC-H) cvn findfont definefont pop"), std::string::npos)
        << ps;
    // Only the two ASCII parentheses gain a backslash; the bytes of the double-byte characters
    // pass through unchanged.
    EXPECT_NE(ps.find("(\xB0\xA1\\)\\(\xB3\xAA) awidthshow"), std::string::npos) << ps;
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::string log;
    EXPECT_EQ(pstest::RunInterpreter(ps, "nullpage", &log), 0) << log;
}

}  // namespace

namespace {

// Justification extras come from the line output as 16.16 fractions of a unit: a justified
// line is as wide as its column, not 65,536 times wider.
TEST_F(PSFontTextTest, JustificationExtrasWidenTheLineByTheirUnits)
{
    // A named variable, because the run keeps a pointer into its bytes until the job has printed.
    const RunText text{"Nimbus Sans", 0, 1440, 1440, "a b c"};
    PSTextRun run = MakeRun(text);
    run.track = 5;
    // 163840 / 65536 = 2.5. Together with the track of 5 this makes the 7.5 expected in the
    // output.
    run.charExtra = 2 * 65536 + 32768;   // 2.5 units after each character
    run.spaceExtra = 600 * 65536;        // 600 units (30 points) more at each space
    job.pageCount = 1;
    ResetPSTextOutput();
    // Calls the run writer directly, since RunText has no fields for the extras and PrintRuns
    // could not pass them.
    pageContent = [&run] {
        lc::ErrCode err = BeginPSPageText(15840);
        if (err == lc::kNoErr)
            err = WritePSTextRun(run);
        return err == lc::kNoErr ? EndPSPageText() : err;
    };
    const std::string ps = Print();
    // awidthshow adds 600 to character code 32, the space, and 7.5 to every character, both
    // horizontally only.
    EXPECT_NE(ps.find("600 0 32 7.5 0 (a b c) awidthshow"), std::string::npos) << ps;
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::string box;
    ASSERT_EQ(pstest::RunInterpreter(ps, "bbox", &box), 0) << box;
    const std::size_t at = box.find("%%BoundingBox:");
    ASSERT_NE(at, std::string::npos) << box;
    int left = 0, bottom = 0, right = 0, top = 0;
    // Each doubled percent sign in the format matches one literal sign, so four here stand for the
    // two that begin the comment.
    ASSERT_EQ(std::sscanf(box.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &left, &bottom, &right,
                          &top),
              4);
    // Three 12-point letters and two spaces widened by 30 points each, from x = 72 points.
    EXPECT_GE(left, 72);
    // The two spaces alone add 2 * 600 = 1200 units, or 60 points. The letters and normal spacing
    // bring the rest, and the upper limit catches extras applied at the wrong scale.
    EXPECT_GT(right - left, 60);
    EXPECT_LT(right - left, 110);
}

}  // namespace

namespace {

// Underline and strike-through are rules across the run, also under and through its spaces.
TEST_F(PSFontTextTest, UnderlineAndStrikeThroughRuleTheRunsWidth)
{
    // Skipped at the outset, as every check here reads rendered pixels.
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    struct Case {
        const char* name;
        std::uint16_t style;
        bool under, strike;
    };
    const Case cases[] = {
        {"plain", 0, false, false},
        {"underlined", lc::kStyleUnderline, true, false},
        {"struck through", lc::kStyleStrikethru, false, true},
        {"both", lc::kStyleUnderline | lc::kStyleStrikethru, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 24-point "a   b" with its baseline at 72 points from the top.
        const RunText text{"Nimbus Sans", c.style, 1440, 1440, "a   b"};
        PSTextRun run = MakeRun(text);
        // 480 twips make the 24-point size on which the pixel rows below depend.
        run.size = run.horizontalSize = 480;
        job.pageCount = 1;
        ResetPSTextOutput();
        pageContent = [&run] {
            lc::ErrCode err = BeginPSPageText(15840);
            if (err == lc::kNoErr)
                err = WritePSTextRun(run);
            return err == lc::kNoErr ? EndPSPageText() : err;
        };
        const std::string ps = Print();
        pstest::Raster r;
        std::string log;
        ASSERT_TRUE(pstest::RenderLetter(ps, &r, &log)) << log;
        // Between the letters: the underline 2.4 points below the baseline (1.7 thick), the
        // strike 6.4 points above it.
        auto dark = [&r](int y) {
            int n = 0;
            // These 12 columns lie in the gap left by the three spaces, so no letter can darken
            // them.
            for (int x = 88; x < 100; ++x)
                n += (r.At(x, y) & 0xFF) < 0x80;
            return n;
        };
        // One fully dark row gives 12, enough to pass 10, so the rule may land on either row when
        // rendered. With the baseline at 72, the underline is centred near 74.4.
        EXPECT_EQ(dark(74) + dark(75) > 10, c.under) << "the underline";
        // The strike lies near 72 - 6.4 = 65.6, hence rows 65 and 66.
        EXPECT_EQ(dark(65) + dark(66) > 10, c.strike) << "the strike";
        EXPECT_EQ(dark(80), 0) << "nothing further below";
    }
}

}  // namespace
