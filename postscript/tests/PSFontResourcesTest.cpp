/*
 * Checks how a job names, sends and forgets its fonts, from the bookkeeping up to whole printed
 * jobs. The plain tests cover the font list, the memory estimates, the short names and the
 * rewriting of composite font names. The job tests compile a small printer description, queue runs
 * of text, print, and look in the PostScript for resource comments, short-name definitions and
 * save levels. Font tables and save levels are shared state: levels are set up before the tables
 * and torn down after them. Checks that need a certain font, tool or interpreter are left out
 * where it is missing.
 */
#include "postscript/PSFontResources.h"

#include "postscript/PSChannel.h"
#include "postscript/PSFontTables.h"
#include "postscript/PSFontText.h"
#include "postscript/PageDispatch.h"
#include "postscript/SaveLevels.h"
#include "postscript/tests/PSJobFixture.h"
#include "print/tests/CompiledPPD.h"

#include "compose/LineOutput.h"
#include "text/TextSpecs.h"
#include "platform/win/OutlineFonts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Has no *Font line, so with this head alone the printer offers no resident font. Tests append the
// lines they need.
constexpr const char* kPPDHead =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*ModelName: \"Font Test\"\n"
    "*LanguageLevel: \"2\"\n*DefaultFont: Courier\n"
    "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n"
    "*PageSize Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n";

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // Moves on by one character after a hit, so overlapping matches count too.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// What a command writes to its standard output; empty when it cannot run.
std::string CommandOutput(const std::string& command, int* status)
{
    std::string out;
    *status = -1;
    // The status stays -1 if the pipe cannot be opened. A command the shell cannot find yields a
    // status other than zero, so callers test the status as well as the text.
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        *status = ::pclose(pipe);
    }
    return out;
}

// The hex digits of a font's encrypted part, upper case, without line ends.
std::string EexecHex(const std::string& font)
{
    // Reduces a font to bare digits so that two writings of the same data compare equal even if
    // their line lengths or letter case differ. Without an eexec line the result is empty, which
    // is why the caller also checks that it is not.
    std::size_t at = font.find("currentfile eexec");
    if (at == std::string::npos)
        return {};
    at = font.find_first_of("\r\n", at);
    std::string hex;
    for (; at < font.size(); ++at) {
        const char c = font[at];
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (c != '\r' && c != '\n' && c != ' ')
            break;
    }
    // The zeros of the trailer are not the font's.
    while (!hex.empty() && hex.back() == '0')
        hex.pop_back();
    return hex;
}

// The trailer's part from "%%Trailer".
std::string Trailer(const std::string& ps)
{
    // Searches from the end, so an earlier occurrence in the job's body is not mistaken for the
    // real trailer.
    const std::size_t at = ps.rfind("%%Trailer");
    return at == std::string::npos ? std::string{} : ps.substr(at);
}

class FontJobTest : public pstest::JobTest {
protected:
    void SetUp() override
    {
        pstest::JobTest::SetUp();
        ResetPSWarnings();
        job.pageCount = 1;
        SetRecordText(record.paperName, "Letter");
    }
    void TearDown() override
    {
        ResetPSWarnings();
        pstest::JobTest::TearDown();
    }
    // One page of runs: each face with its text, a line apart.
    void PrintRuns(std::vector<std::pair<std::string, std::string>> runs)
    {
        // The runs are moved into the fixture because the page is drawn later, inside Print(), and
        // each run points straight into these strings. Keeping them also lets a test print the
        // same page twice.
        m_runs = std::move(runs);
        pageContent = [this] {
            lc::ErrCode err = BeginPSPageText(caps.paperHeight);
            std::int32_t y = 2880;
            for (const auto& [face, words] : m_runs) {
                PSTextRun run{};
                run.size = run.horizontalSize = 360;
                run.x = 1440;
                run.y = y;
                y += 720;
                // Cuts a name that is too long for the field and still ends it with a null.
                std::snprintf(run.faceName, sizeof run.faceName, "%s", face.c_str());
                run.byteCount = static_cast<std::int32_t>(words.size());
                run.bytes = reinterpret_cast<const std::uint8_t*>(words.data());
                // After the first failure the remaining runs are skipped, and that error is
                // returned without ending the page text.
                if (err == lc::kNoErr)
                    err = CurrentPSTextOutput().writeText(run);
            }
            return err == lc::kNoErr ? EndPSPageText() : err;
        };
    }
    std::vector<std::pair<std::string, std::string>> m_runs;
};

TEST(FontList, KeepsEachNameOnceWithItsFirstFlagAndGrowsInSteps)
{
    ASSERT_EQ(CreateFontList(), lc::kNoErr);
    // The list begins with ten characters: the count in four, the free bytes in five and a blank.
    // Of the 800 bytes 790 are therefore free.
    EXPECT_EQ(FontListBytes().substr(0, 10), "   0  790 ");
    EXPECT_EQ(FontListBytes().size(), 800u);
    ASSERT_EQ(AddFontToList("Times-Roman", 1), lc::kNoErr);
    // The second entry of the same name changes nothing: the count stays 1 and the flag stays 1,
    // although 0 is passed here.
    ASSERT_EQ(AddFontToList("Times-Roman", 0), lc::kNoErr);
    // One entry takes the name, a null, the flag and another null: 11 + 3 = 14 bytes, and 790 - 14
    // = 776.
    EXPECT_EQ(FontListBytes().substr(0, 10), "   1  776 ");
    EXPECT_EQ(FontListBytes().substr(10, 14), std::string("Times-Roman\0\1\0", 14));
    // Past 800 bytes the list grows, its numbers still right-aligned in 4 and 5 characters.
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(AddFontToList("Font-Number" + std::to_string(i), i % 2), lc::kNoErr);
    const std::string& list = FontListBytes();
    EXPECT_EQ(list.size() % 800, 0u);
    EXPECT_GT(list.size(), 800u);
    int count = 0;
    int free = 0;
    ASSERT_EQ(std::sscanf(list.c_str(), "%4d%5d", &count, &free), 2);
    // The sixty new names and Times-Roman.
    EXPECT_EQ(count, 61);
    EXPECT_EQ(list.substr(0, 4), "  61");
    EXPECT_GE(free, 80);
    EXPECT_EQ(list[9], ' ');
    // The list outlives the test unless it is freed here.
    FreeFontList();
}

TEST(FontMemory, EstimatesFollowTheSizeRowsAndTheResolution)
{
    // 300 dpi without a job.
    EXPECT_EQ(EstimateFontVM(24), 65000u / 500 * 300 + 24 * 200);
    EXPECT_EQ(EstimateFontVM(120), 65000u / 500 * 300 + 120 * 200);
    // One above 120 the next row applies: 51,000 + 24,200 = 75,200, against 63,000 for 120.
    EXPECT_EQ(EstimateFontVM(121), 85000u / 500 * 300 + 121 * 200);
    EXPECT_EQ(EstimateFontVM(2000), 180000u / 500 * 300 + 2000 * 200);
}

TEST(ShortNames, RunFromAAToZZAndOnToSmallLetters)
{
    // The name counter belongs to the font tables, which are set up on top of the save levels. The
    // end of the test takes both down in reverse order.
    InitSaveLevels(4000000, kSaveDepthJob, false);
    ASSERT_EQ(InitFontTables(false), lc::kNoErr);
    std::vector<std::string> names;
    // Two more than the 676 pairs of capitals, to see what follows ZZ.
    for (int i = 0; i < 26 * 26 + 2; ++i)
        names.push_back(NextShortName());
    EXPECT_EQ(names[0], "AA");
    EXPECT_EQ(names[25], "AZ");
    // The second letter runs fastest, so the first changes after 26 names.
    EXPECT_EQ(names[26], "BA");
    EXPECT_EQ(names[26 * 26 - 1], "ZZ");
    EXPECT_EQ(names[26 * 26], "aA");
    EXPECT_EQ(names[26 * 26 + 1], "aB");
    FreeFontTables();
    UnwindSaveLevels();
}

// Covers the edits made to the middle and last parts of a composite font name. In
// GothicBBB-Medium-83pv-RKSJ-H the vertical form drops 83pv and turns H into V, while the extended
// form also puts Ext in its place.
TEST(CompositeNames, VerticalExtendedAndCharacterSetForms)
{
    const struct {
        const char* in;
        int op;   // 0 vertical, 1 vertical extended, 2 choice 1, 3 choice 0, 4 Ext part
        bool vertical;
        bool ok;
        const char* out;
    } cases[] = {
        {"GothicBBB-Medium-83pv-RKSJ-H", 0, true, true, "GothicBBB-Medium-RKSJ-V"},
        {"GothicBBB-Medium-83pv-RKSJ-H", 1, true, true, "GothicBBB-Medium-Ext-RKSJ-V"},
        {"GothicBBB-Medium-RKSJ-H", 0, true, false, "GothicBBB-Medium-RKSJ-H"},
        {"GothicBBB-Medium-RKSJ-H", 2, false, true, "GothicBBB-Medium-Add-RKSJ-H"},
        {"GothicBBB-Medium-83pv-RKSJ-H", 3, false, true, "GothicBBB-Medium-Ext-RKSJ-H"},
        {"GothicBBB-Medium-Ext-RKSJ-H", 3, true, true, "GothicBBB-Medium-Ext-RKSJ-V"},
        {"Ryumin-Light-RKSJ-V", 4, true, true, "Ryumin-Light-Ext-RKSJ-V"},
        {"Ryumin-Light-90ms-RKSJ-V", 4, true, false, "Ryumin-Light-90ms-RKSJ-V"},
        {"Courier", 3, false, false, "Courier"},
    };
    for (const auto& c : cases) {
        // The functions edit the name in place, so each case works on its own copy. In the cases
        // that report false the name has to come back unchanged.
        std::string name = c.in;
        bool ok = false;
        switch (c.op) {
        case 0: ok = MakeVerticalCMapName(&name, false); break;
        case 1: ok = MakeVerticalCMapName(&name, true); break;
        case 2: ok = ApplyCharacterSetCMap(&name, 1, c.vertical); break;
        case 3: ok = ApplyCharacterSetCMap(&name, 0, c.vertical); break;
        default: ok = AddExtCMapPart(&name); break;
        }
        EXPECT_EQ(ok, c.ok) << c.in << " op " << c.op;
        EXPECT_EQ(name, c.out) << c.in << " op " << c.op;
    }
    std::string name = "GothicBBB-Medium-RKSJ-H";
    // Choice 3 is refused. Choice 2 is accepted but leaves the name as it is, so the H remains
    // even though vertical is asked for.
    EXPECT_FALSE(ApplyCharacterSetCMap(&name, 3, false));
    EXPECT_TRUE(ApplyCharacterSetCMap(&name, 2, true));
    EXPECT_EQ(name, "GothicBBB-Medium-RKSJ-H");
}

TEST_F(FontJobTest, PrinterFontsAreNeededByNameAndNothingIsSupplied)
{
    Compiled ppd{std::string(kPPDHead) +
                 "*Font Times-Roman: Standard \"(001.007S)\" Standard ROM\n"
                 "*Font Helvetica: Standard \"(001.006S)\" Standard ROM\n"
                 "*Font Palatino-Roman: Standard \"(001.005)\" Standard Disk\n"};
    ASSERT_EQ(ppd.err, lc::kNoErr);
    job.ppd = ppd.view;
    record.outputFlags |= 0x1000;   // Type 1 faces may be sent
    // Times-Roman is used twice but may be asked for only once. Sending is allowed in this job, so
    // the lack of a sent font shows that the printer's own fonts are preferred.
    PrintRuns({{"Times-Roman", "Serif words"}, {"Helvetica", "Sans words"},
               {"Times-Roman", "again"}});
    const std::string ps = Print();
    EXPECT_EQ(Count(ps, "%%IncludeResource: font Times-Roman\n"), 1u) << ps;
    EXPECT_EQ(Count(ps, "%%IncludeResource: font Helvetica\n"), 1u);
    EXPECT_EQ(ps.find("%%BeginResource: font"), std::string::npos);
    const std::string trailer = Trailer(ps);
    // The first name follows the keyword and later ones go on lines starting with %%+, in order of
    // first use.
    EXPECT_NE(trailer.find("%%DocumentNeededResources: font Times-Roman\n%%+ font Helvetica\n"),
              std::string::npos)
        << trailer;
    // The supplied list stands before the needed one. If the first continuation line after its
    // keyword is already Helvetica's, no font is listed as supplied.
    EXPECT_EQ(trailer.find("%%+ font", trailer.find("%%DocumentSuppliedResources:")),
              trailer.find("%%+ font Helvetica")) << "no supplied font: " << trailer;
    EXPECT_EQ(PendingPSWarning(), 0u);

    // The kinds the description gives: ROM, disk, absent.
    ASSERT_EQ(BeginJobFonts(job), lc::kNoErr);
    // Starts at a value that none of the checks expects, so a result has to be written for them to
    // pass.
    std::uint8_t kind = 9;
    EXPECT_EQ(GetPrinterFontKind("Times-Roman", &kind), lc::kNoErr);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(GetPrinterFontKind("Palatino-Roman", &kind), lc::kNoErr);
    EXPECT_EQ(kind, 2);
    // A font the printer does not have is no error: the call succeeds and gives kind 0.
    EXPECT_EQ(GetPrinterFontKind("Optima", &kind), lc::kNoErr);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(GetPrinterLanguageLevel(), 2);
    EndJobFonts();

    // A shipped description keeps its 35 *Font lines through the compiler.
    const std::filesystem::path shipped = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
    // Returns instead of skipping, because the checks above have already run and should count as
    // passed.
    if (!std::filesystem::exists(shipped))
        return;
    Compiled real{File{shipped}};
    ASSERT_EQ(real.err, lc::kNoErr);
    // The view belongs to the local description, which has to live as long as the job's fonts are
    // in use.
    job.ppd = real.view;
    ASSERT_EQ(BeginJobFonts(job), lc::kNoErr);
    for (const char* name : {"AvantGarde-Book", "Times-Roman", "ZapfDingbats", "Courier-Bold"}) {
        EXPECT_EQ(GetPrinterFontKind(name, &kind), lc::kNoErr);
        EXPECT_EQ(kind, 1) << name;
    }
    EndJobFonts();
}

TEST_F(FontJobTest, AType1FaceOfTheMachineIsSentAndItsTextComesBackExactly)
{
    lc::OutlineFont urw;
    if (!lc::FindOutlineFont("Nimbus Sans", false, false, &urw) || !urw.type1)
        GTEST_SKIP() << "no URW base-35 Type 1 face on this machine";
    // Courier is the printer's only font, so Nimbus Sans cannot be taken as resident and has to be
    // sent.
    Compiled ppd{std::string(kPPDHead) + "*Font Courier: Standard \"(002.004S)\" Standard ROM\n"};
    ASSERT_EQ(ppd.err, lc::kNoErr);
    job.ppd = ppd.view;
    record.outputFlags |= 0x1000;
    const std::string words = "Sent (and) back\\slashed";
    PrintRuns({{"Nimbus Sans", words}, {"Nimbus Sans", "twice"}});
    // Sent once a page: the page's font level goes at its end, with its text space.
    job.pageCount = 2;
    const std::string ps = Print();
    // Two pages with two runs each give two resources, not four: the second run on a page finds
    // the font already there.
    EXPECT_EQ(Count(ps, "%%BeginResource: font NimbusSans-Regular\n"), 2u);
    // As many level 0 saves are opened as are restored, so none is left open at the end of the
    // job.
    EXPECT_EQ(Count(ps, "/$0 bmt^65\n"), Count(ps, "$0 tsi^65\n"));
    EXPECT_NE(ps.find("/AA (NimbusSans-Regular) cvn lcRE\n"), std::string::npos);
    const std::string trailer = Trailer(ps);
    // The font closes the supplied list, and the needed list right after it is empty: a sent font
    // must not also be asked for.
    EXPECT_NE(trailer.find("%%+ font NimbusSans-Regular\n%%DocumentNeededResources:\n"),
              std::string::npos)
        << trailer;
    EXPECT_EQ(PendingPSWarning(), 0u);
    // The font as sent reads as the font file does in the Type 1 tools' own hex form.
    const std::size_t begin = ps.find("%%BeginResource: font NimbusSans-Regular\n");
    const std::size_t end = ps.find("%%EndResource\n", begin);
    ASSERT_NE(end, std::string::npos);
    const std::string sent = ps.substr(begin, end - begin);
    int status = 0;
    // Errors are thrown away here. If the tool is missing, the status or the empty text skips this
    // block and the test goes on.
    const std::string ascii = CommandOutput("t1ascii '" + urw.path + "' 2>/dev/null", &status);
    if (status == 0 && !ascii.empty()) {
        EXPECT_FALSE(EexecHex(sent).empty());
        EXPECT_EQ(EexecHex(sent), EexecHex(ascii));
        const std::string file = ::testing::TempDir() + "/lc-sent-font.pfa";
        // The first line is the resource comment, not part of the font, so it is cut off before
        // the tool reads the file.
        std::ofstream(file, std::ios::binary) << sent.substr(sent.find('\n') + 1);
        // The tool's messages are joined to its output so that a failure can show them. Its
        // reading decrypts the font, which is why /CharStrings can be looked for as plain text.
        const std::string disasm = CommandOutput("t1disasm '" + file + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << disasm.substr(0, 400);
        EXPECT_NE(disasm.find("/FontName /NimbusSans-Regular"), std::string::npos);
        EXPECT_NE(disasm.find("/CharStrings"), std::string::npos);
        std::remove(file.c_str());
    }
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::string text;
    ASSERT_EQ(pstest::RunInterpreter(ps, "txtwrite -sOutputFile=-", &text), 0) << text;
    EXPECT_NE(text.find(words), std::string::npos) << text;
    // Looks again past the first hit: the words must also appear on the second page, where the
    // font had to be sent anew.
    EXPECT_NE(text.find(words, text.find(words) + 1), std::string::npos) << "page 2: " << text;

    // Not allowed to send: needed by name, and the printer lacks it.
    ResetPSWarnings();
    // Clears just the permission bit. The cast is needed because the complement is computed as an
    // int.
    record.outputFlags &= static_cast<std::uint16_t>(~0x1000);
    // Prints the same stored runs again, so the permission is the only setting that differs from
    // the first job.
    const std::string named = Print();
    EXPECT_EQ(named.find("%%BeginResource: font"), std::string::npos);
    EXPECT_NE(named.find("%%IncludeResource: font NimbusSans-Regular\n"), std::string::npos);
    EXPECT_NE(Trailer(named).find("%%DocumentNeededResources: font NimbusSans-Regular\n"),
              std::string::npos);
    EXPECT_EQ(PendingPSWarning(), kWarnFontSubstituted);
}

TEST_F(FontJobTest, AnSfntFaceIsNamedNotConverted)
{
    lc::OutlineFont sfnt;
    // The lookup must give a font that is not Type 1, otherwise this test would take the path of
    // the one above.
    if (!lc::FindOutlineFont("DejaVu Sans", false, false, &sfnt) || sfnt.type1)
        GTEST_SKIP() << "no DejaVu Sans on this machine";
    Compiled ppd{std::string(kPPDHead)};
    ASSERT_EQ(ppd.err, lc::kNoErr);
    job.ppd = ppd.view;
    record.outputFlags |= 0x1000;
    PrintRuns({{"DejaVu Sans", "words"}});
    const std::string ps = Print();
    EXPECT_EQ(ps.find("%%BeginResource: font"), std::string::npos);
    // The job asks for the font by its PostScript name from the file, not by the face name used in
    // the run.
    EXPECT_NE(ps.find("%%IncludeResource: font " + sfnt.postScriptName + "\n"), std::string::npos);
    // Sending is allowed here, yet the printer still has to do without the font, so the warning is
    // due.
    EXPECT_EQ(PendingPSWarning(), kWarnFontSubstituted);
}

TEST_F(FontJobTest, AtTheBudgetFloorFontLevelsAreRestoredAndFontsReturnUnderTheirNames)
{
    // The budget at its floor, 75,000 bytes: about one font a level.
    Compiled ppd{std::string(kPPDHead) + "*FreeVM: \"100000\"\n"
                 "*Font Courier: Standard \"(002.004S)\" Standard ROM\n"};
    ASSERT_EQ(ppd.err, lc::kNoErr);
    job.ppd = ppd.view;
    std::vector<std::pair<std::string, std::string>> runs;
    // Face-One and Face-Two come back after other faces have pushed them out, so they have to be
    // defined again. None of these faces is in the description.
    for (const char* face : {"Face-One", "Face-Two", "Face-Three", "Face-One", "Face-Four",
                             "Face-Two"})
        runs.push_back({face, std::string("text of ") + face});
    PrintRuns(runs);
    const std::string ps = Print();
    EXPECT_EQ(GetFreeVM(), 75000u) << "the job's end gave everything back";
    // Each font level restored for the next font's memory.
    EXPECT_GE(Count(ps, " tsi^65\n"), 3u) << ps;
    // The short-name counter goes back with the restored level: the fonts come back as AA.
    EXPECT_GE(Count(ps, "/AA (Face-One) cvn lcRE\n"), 2u) << ps;
    // Had both fonts fitted in one level, Face-Two would have been the second name, AB. Its being
    // AA shows that the level of Face-One was restored first.
    EXPECT_EQ(ps.find("/AB (Face-Two)"), std::string::npos) << ps;
    EXPECT_NE(ps.find("/AA (Face-Two) cvn lcRE\n"), std::string::npos) << ps;
    // Every name is still listed once for the trailer.
    EXPECT_EQ(Count(Trailer(ps), "font Face-One\n"), 1u);
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::string text;
    EXPECT_EQ(pstest::RunInterpreter(ps, "txtwrite -sOutputFile=-", &text), 0) << text;
    EXPECT_NE(text.find("text of Face-Four"), std::string::npos) << text;
}

TEST_F(FontJobTest, AnItalicOfAFaceWithoutOneIsItsUprightFontSlantedOnce)
{
    lc::OutlineFont upright;
    lc::OutlineFont italic;
    // The request for an italic must come back with an upright font, as only then does the slant
    // have to be made by the job.
    if (!lc::FindOutlineFont("D050000L", false, false, &upright) ||
        !lc::FindOutlineFont("D050000L", false, true, &italic) || italic.italic)
        GTEST_SKIP() << "no single-style D050000L face on this machine";
    record.outputFlags |= 0x1000;
    const std::string words = "abc";
    pageContent = [&] {
        lc::ErrCode err = BeginPSPageText(caps.paperHeight);
        // Slanted, upright, slanted: the third run must reuse the slanted font made for the first,
        // and the second must still get the plain one.
        for (const std::uint16_t style : {lc::kStyleItalic, std::uint16_t{0}, lc::kStyleItalic}) {
            PSTextRun run{};
            run.size = run.horizontalSize = 360;
            run.x = 1440;
            run.y = 2880;
            run.styleFlags = style;
            run.plainEncoding = true;
            std::strcpy(run.faceName, "D050000L");
            run.byteCount = 3;
            run.bytes = reinterpret_cast<const std::uint8_t*>(words.data());
            if (err == lc::kNoErr)
                err = CurrentPSTextOutput().writeText(run);
        }
        return err == lc::kNoErr ? EndPSPageText() : err;
    };
    const std::string ps = Print();
    // Both styles share one sent font, so three runs need one resource.
    EXPECT_EQ(Count(ps, "%%BeginResource: font " + upright.postScriptName + "\n"), 1u);
    EXPECT_EQ(Count(ps, "/AA-I /AA lcSlant\n"), 1u) << ps;
    // The slanted font is selected twice and the plain one once, although the slant itself is
    // defined a single time.
    EXPECT_EQ(Count(ps, "/AA-I findfont"), 2u);
    EXPECT_EQ(Count(ps, "/AA findfont"), 1u);
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::string text;
    // Only the exit status matters here: the job has to run without an error.
    EXPECT_EQ(pstest::RunInterpreter(ps, "bbox", &text), 0) << text;
}

TEST_F(FontJobTest, MakingRoomGivesUpLevelsAboveThePageAndOpensAnObjectLevelAgain)
{
    // No job is printed here, so the channel is opened by hand and the levels are built up
    // directly.
    ASSERT_EQ(OpenPSChannel(), lc::kNoErr);
    std::uint32_t id = 0;
    // Too few free levels: the innermost of the two above the page's goes.
    InitSaveLevels(4000000, kSaveDepthJob, false);
    ASSERT_EQ(OpenSaveLevel(&id, kSaveKindPage), lc::kNoErr);
    // The page holds level $0 and the objects $1 to $5, six levels in all, which leaves one free.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(OpenSaveLevel(&id, kSaveKindObjects), lc::kNoErr);
    ASSERT_EQ(LevelsLeft(), 1);
    // Sends the text of the setup on its way before the string is cleared, so that only the output
    // of the call under test is compared.
    ASSERT_EQ(FlushPSBuffer(), lc::kNoErr);
    out.text.clear();
    ASSERT_EQ(MakeRoomInPrinterMemory(), lc::kNoErr);
    ASSERT_EQ(FlushPSBuffer(), lc::kNoErr);
    // Restoring $4 takes $5 inside it along, and one object level is opened again under the number
    // 4. Six levels become five, which gains one.
    EXPECT_EQ(out.text, "$4 tsi^65\n/$4 bmt^65\n");
    EXPECT_EQ(GetSaveDepth(), 5);

    // Short of memory: levels above the page's go until 256,000 bytes would be freed; a font
    // level among them forgets its fonts.
    InitSaveLevels(125000 + 300000, kSaveDepthJob, false);
    ASSERT_EQ(InitFontTables(false), lc::kNoErr);
    ASSERT_EQ(OpenSaveLevel(&id, kSaveKindPage), lc::kNoErr);
    ASSERT_EQ(OpenSaveLevel(&id, kSaveKindFont), lc::kNoErr);
    // Ties the level to the font tables, so that restoring it also removes the fonts added since.
    ASSERT_EQ(LogFontSave(id), lc::kNoErr);
    ASSERT_GE(AddFont("Face-One", NextShortName(), true), 0);
    ChargeVM(200000);
    ASSERT_EQ(OpenSaveLevel(&id, kSaveKindObjects), lc::kNoErr);
    // The object level alone would return 60,000 bytes, short of 256,000. With the 200,000 of the
    // font level below it the sum is 260,000, so both levels go.
    ChargeVM(60000);
    ASSERT_EQ(FlushPSBuffer(), lc::kNoErr);
    out.text.clear();
    ASSERT_EQ(MakeRoomInPrinterMemory(), lc::kNoErr);
    ASSERT_EQ(FlushPSBuffer(), lc::kNoErr);
    // One restore of $1 ends the font level and the object level inside it; the level opened in
    // its place is for objects.
    EXPECT_EQ(out.text, "$1 tsi^65\n/$1 bmt^65\n");
    EXPECT_EQ(GetFreeVM(), 300000u);
    EXPECT_FALSE(IsFontDefined("Face-One"));
    // AA was given to Face-One above. It is handed out again because the counter returned to its
    // state before the font level.
    EXPECT_EQ(NextShortName(), "AA") << "the name comes back with the level";

    // Plenty of both: nothing to give up.
    ASSERT_EQ(FlushPSBuffer(), lc::kNoErr);
    out.text.clear();
    // After the call above few levels are open and the memory is all free, so a repeated call must
    // write nothing.
    ASSERT_EQ(MakeRoomInPrinterMemory(), lc::kNoErr);
    ASSERT_EQ(FlushPSBuffer(), lc::kNoErr);
    EXPECT_EQ(out.text, "");
    FreeFontTables();
    UnwindSaveLevels();
}

}  // namespace
