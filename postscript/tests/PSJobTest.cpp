/*
 * Prints whole jobs through the File printer's writers into memory and checks the text they leave.
 * A test changes the fixture's record or job and then calls Print, which takes the writers through
 * job begin, pages and job end and checks the resulting code. The text goes to LintDSC for its
 * structure, to LineOf and Count for single lines, and to RenderedPages when an interpreter was
 * found. Settings must be in place before Print, and each call starts with empty text. The last
 * tests add a listener that hears the job's sections and can answer one with an error.
 */
#include "postscript/PSJob.h"

#include "postscript/tests/PSJobFixture.h"

#include "postscript/PSChannel.h"
#include "postscript/Procsets.h"
#include "postscript/SaveLevels.h"
#include "print/tests/CompiledPPD.h"

#include "platform/plugmgr/EventDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using pstest::JobTest;
using pstest::LintDSC;

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // The search resumes one character after the start of a match, so matches may share
    // characters: "\n%%EOF\n%%EOF\n" holds "\n%%EOF\n" twice, with the middle line end in both.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The line that starts with `prefix`; empty when none.
std::string LineOf(const std::string& text, const std::string& prefix)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // Compared only where a line starts, so the same words inside a line do not match. The
        // first such line wins: "%%Pages:" gives the header's "(atend)", not the trailer's count.
        if (text.compare(at, prefix.size(), prefix) == 0)
            return text.substr(at, end - at);
        at = end + 1;
    }
    return {};
}

// Pages the interpreter's bbox device counted, -1 when it failed or is missing.
int RenderedPages(const std::string& job)
{
    std::string output;
    // The bbox device prints one "%%BoundingBox:" line a page on the error stream, which
    // RunInterpreter collects with the normal output. The "%%HiResBoundingBox:" lines beside them
    // do not contain the counted text.
    if (pstest::RunInterpreter(job, "bbox", &output) != 0) {
        ADD_FAILURE() << output;
        return -1;
    }
    EXPECT_EQ(output.find("Error"), std::string::npos) << output;
    return static_cast<int>(Count(output, "%%BoundingBox:"));
}

TEST_F(JobTest, AnEmptyJobOfThreePagesKeepsTheConventionsAndRendersThreePages)
{
    const std::string text = Print();
    EXPECT_EQ(LintDSC(text), "");
    EXPECT_EQ(LineOf(text, "%%Title:"), "%%Title: Untitled-1");
    EXPECT_EQ(LineOf(text, "%%Creator:"), "%%Creator: Leafcraft 6.5K");
    EXPECT_EQ(LineOf(text, "%%For:"), "%%For: tester");
    // The fixture's frame is in twentieths of a point: 12240 / 20 = 612 and 15840 / 20 = 792.
    EXPECT_EQ(LineOf(text, "%%BoundingBox:"), "%%BoundingBox: 0 0 612 792");
    EXPECT_EQ(LineOf(text, "%%Pages: ") , "%%Pages: (atend)");
    EXPECT_NE(text.find("%%Trailer\nend\nend\n%%Pages: 3\n"), std::string::npos);
    EXPECT_NE(text.find("%%DocumentSuppliedResources: procset G65PS_PS 1.0 1\n"
                        "%%+ procset G65SHAPE_PS 1.0 1\n%%+ procset G65IMAGE_PS 1.0 1\n"),
              std::string::npos);
    EXPECT_EQ(Count(text, "showpage\n"), 3u);
    // The fixture sets no job flags, so there is no job save here; the wrapped job below has one.
    EXPECT_EQ(text.find("LCpub`"), std::string::npos);
    // GTEST_SKIP leaves the test at once, so the checks of the text have to stand above it.
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter (gs) on this machine";
    std::string output;
    EXPECT_EQ(pstest::RunInterpreter(text, "nullpage", &output), 0) << output;
    // The interpreter runs with -q, so a job without errors leaves its log empty.
    EXPECT_EQ(output, "");
    EXPECT_EQ(RenderedPages(text), 3);
}

TEST_F(JobTest, CraftedNamesNeverEndTheirLineOrString)
{
    // A title that would end the job name's string and run PostScript of its own, and a file
    // name with line ends that would start lines of their own.
    const std::string longName = "/tmp/" + std::string(300, 'n') + ".lcp";
    const struct {
        const char* title;
        // Owned by the array, so the pointer given to job.file stays valid while Print runs.
        std::string file;
    } cases[] = {
        {"a)b(c\\d", "/home/u/a)b(c\\d.lcp"},
        {"x) quit (", "/tmp/x\n%%EOF\nquit\n(.lcp"},
        {"Untitled-2", longName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        job.title = c.title;
        job.file = c.file.c_str();
        const std::string text = Print();
        EXPECT_EQ(LintDSC(text), "");
        // A line end copied as it is from the second case's name would put "quit" at the start of
        // a line, and its "%%EOF" would raise the count below to 2.
        EXPECT_EQ(text.find("\nquit"), std::string::npos);
        const std::string title = LineOf(text, "%%Title:");
        EXPECT_LE(title.size(), kDSCLineLimit);
        EXPECT_LE(LineOf(text, "%ORROriginalFile:").size(), kDSCLineLimit);
        EXPECT_EQ(Count(text, "\n%%EOF\n"), 1u);
        // Goes on instead of skipping, so that the other cases and the checks after the loop run
        // without an interpreter too.
        if (pstest::Interpreter().empty())
            continue;
        EXPECT_EQ(RenderedPages(text), 3);
    }
    job.file = "/home/u/a)b(c\\d.lcp";
    const std::string text = Print();
    // job.title is still "Untitled-2" from the last case: once the job has a file, the title line
    // carries the file's path. Parentheses and backslashes are escaped, so a)b(c\d becomes
    // a\)b\(c\\d.
    EXPECT_EQ(LineOf(text, "%%Title:"), "%%Title: (/home/u/a\\)b\\(c\\\\d.lcp)");
    EXPECT_NE(text.find("(tester; document: /home/u/a\\)b\\(c\\\\d.lcp)\nstatusdict"),
              std::string::npos);
    job.file = longName.c_str();
    // The path has 5 + 300 + 4 = 309 characters, so the line is cut, and to exactly the limit.
    EXPECT_EQ(LineOf(Print(), "%%Title:").size(), kDSCLineLimit);
}

TEST_F(JobTest, AnEpsFileHasNoPageCommentsJobSaveOrFeatures)
{
    record.fileFlags = kFileToFile | 0x0002;   // file mode 2
    record.jobFlags = kJobBookList;            // a job save, which EPS leaves out
    job.pageCount = 1;
    job.frame[2] = 7200;
    job.frame[3] = 2880;
    const std::string text = Print();
    // For EPS the checker wants the longer header line and leaves out the "%%Pages:" count. It
    // still asks for every section, a "%%Page:" line included.
    EXPECT_EQ(LintDSC(text, true), "");
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    // 7200 / 20 = 360 and 2880 / 20 = 144.
    EXPECT_EQ(LineOf(text, "%%BoundingBox:"), "%%BoundingBox: 0 0 360 144");
    for (const char* absent : {"%%Pages:", "%%PageOrder:", "\nPPDSetup{\n", "LCpub`", "jobname"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    if (!pstest::Interpreter().empty()) {
        EXPECT_EQ(RenderedPages(text), 1);
    }
}

TEST_F(JobTest, AWrappedJobOfIndependentPagesRestoresEverySave)
{
    record.jobFlags = kJobBookList;
    record.colorFlags = kColorOption10;
    const std::string text = Print();
    EXPECT_EQ(LintDSC(text), "");
    EXPECT_NE(text.find("userdict /LCpub` save put\n"), std::string::npos);
    // The restore is the last thing before "%%EOF", after the trailer's other lines, so it covers
    // the whole job.
    EXPECT_NE(text.find("LCpub` restore\n%%EOF"), std::string::npos);
    // All three pages use the same name $0, because each one's level is closed right after its
    // showpage and before the next page opens its own.
    EXPECT_EQ(Count(text, "/$0 bmt^65\n"), 3u);
    EXPECT_EQ(Count(text, "showpage\n$0 seni^65\n"), 3u);
    EXPECT_EQ(LineOf(text, "%%PageOrder:"), "%%PageOrder: Descend");
    if (!pstest::Interpreter().empty()) {
        EXPECT_EQ(RenderedPages(text), 3);
    }
}

TEST_F(JobTest, ExhaustedSaveLevelsAreReportedAndTheJobStaysWhole)
{
    const PostScriptWriters& w = FilePrinterWriters();
    bool mustEnd = false;
    job.pageCount = 1;
    ASSERT_EQ(w.beginJob(job, &mustEnd), lc::kNoErr);
    ASSERT_EQ(w.beginPage(job, 1), lc::kNoErr);
    std::uint32_t outer = 0, id = 0;
    ASSERT_EQ(OpenSaveLevel(&outer, kSaveKindObjects), lc::kNoErr);
    lc::ErrCode err = lc::kNoErr;
    // Starts at 1 for the outer level, so that the total compared below covers every level this
    // test opened.
    int opened = 1;
    while ((err = OpenSaveLevel(&id, kSaveKindFont)) == lc::kNoErr)
        ++opened;
    EXPECT_EQ(err, kErrSaveLevel);
    EXPECT_EQ(opened, kSaveDepthJob - 1);
    // The font levels are never closed one by one: closing the outer level takes those inside it
    // along, and the depth falls to 0.
    EXPECT_EQ(CloseSaveLevel(outer), lc::kNoErr);
    EXPECT_EQ(GetSaveDepth(), 0);
    ASSERT_EQ(w.endPage(job), lc::kNoErr);
    ASSERT_EQ(w.endJob(job, lc::kNoErr), lc::kNoErr);
    // Print is not used here, so the text is read from the collector, which is new for each test.
    EXPECT_EQ(LintDSC(out.text), "");
    if (!pstest::Interpreter().empty()) {
        EXPECT_EQ(RenderedPages(out.text), 1);
    }
}

TEST_F(JobTest, AFileInTheLibraryFolderReplacesItsProcset)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lc-procsets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before Print reads it. It holds only a comment and defines no operators, so this job is not
    // rendered.
    std::ofstream(folder / "G65PS.ps") << "%% the site's own main procset\n";
    std::ofstream(folder / "G65After.ps") << "%% after the main procset\n";
    job.prologFolder = folder.c_str();
    const std::string text = Print();
    // The text is already in memory, so the folder can go before the checks.
    std::filesystem::remove_all(folder);
    EXPECT_NE(text.find("%% the site's own main procset\n%% after the main procset\n\n"
                        "%%BeginResource: procset G65IMAGE_PS"),
              std::string::npos);
    EXPECT_EQ(text.find("/PPDSetup"), std::string::npos);   // the built-in one is not read
}

TEST_F(JobTest, TheErrorHandlerAndTheSeparationProcsetsComeFromTheirResources)
{
    record.colorFlags = kColorOption08;
    record.outputFlags = kOutputComposite | kOutputCompositeOption;
    const std::string text = Print();
    EXPECT_EQ(LintDSC(text), "");
    EXPECT_NE(text.find("%%BeginResource: procset G65ERROR_PS 1.0 1"), std::string::npos);
    EXPECT_NE(text.find("/G65SEP 100 dict def"), std::string::npos);
    // Four dictionaries: the separation one of the prolog, the image and main ones of the setup.
    EXPECT_NE(text.find("%%Trailer\nend\nend\nend\n%%Pages:"), std::string::npos);
    EXPECT_NE(text.find("%%DocumentSuppliedResources: procset G65ERROR_PS 1.0 1\n"
                        "%%+ procset G65SEP_PS 1.0 1\n%%+ procset G65PS_PS 1.0 1\n"),
              std::string::npos);
    if (!pstest::Interpreter().empty()) {
        EXPECT_EQ(RenderedPages(text), 3);
    }
}

TEST_F(JobTest, ADeviceFailureEndsTheJobWithItsCode)
{
    struct Full {
        static lc::ErrCode Send(void*, const std::uint8_t*, std::uint16_t, std::uint16_t* taken)
        {
            *taken = 0;
            // Nothing is taken and an error is returned, so the first data sent fails the job.
            return 5216;
        }
    };
    SetPSSink({&Full::Send, nullptr});
    job.pageCount = 40;
    // Print stops at the first error and still calls endJob if beginJob asked for it; endJob's own
    // code counts only when nothing failed before.
    Print(5216);
    EXPECT_FALSE(IsPSChannelOpen());
    EXPECT_EQ(GetSaveDepth(), 0);
}

TEST_F(JobTest, WithoutTheProcsetsTheJobDoesNotStart)
{
    // SetUp loaded the library, so it has to be released before Print looks for the procsets.
    ASSERT_EQ(m_resources.Release(), lc::kNoErr);
    Print(kErrMainProcset);
    EXPECT_FALSE(IsPSChannelOpen());
}

}  // namespace

namespace {

TEST_F(JobTest, TheJobControlOfThePrinterDescriptionFramesTheJob)
{
    // The <1B> and <0A> in the quoted values are hexadecimal bytes, which reach the job as escape
    // and line feed.
    Compiled jcl{"*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n"
                 "*JCLBegin: \"<1B>%-12345X@PJL JOB<0A>\"\n"
                 "*JCLToPSInterpreter: \"@PJL ENTER LANGUAGE = POSTSCRIPT<0A>\"\n"
                 "*JCLEnd: \"<1B>%-12345X@PJL EOJ<0A><1B>%-12345X\"\n"
                 "*JCLOpenUI *JCLEconomode/Economode: PickOne\n"
                 "*OrderDependency: 10 JCLSetup *JCLEconomode\n"
                 "*DefaultJCLEconomode: Off\n"
                 "*JCLEconomode On/On: \"@PJL SET ECONOMODE=ON<0A>\"\n"
                 "*JCLEconomode Off/Off: \"@PJL SET ECONOMODE=OFF<0A>\"\n"
                 "*JCLCloseUI: *JCLEconomode\n"
                 "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
                 "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                 "*CloseUI: *PageSize\n"};
    ASSERT_EQ(jcl.err, lc::kNoErr);
    FEATURESEL economode{};
    SetRecordText(economode.keyword, "JCLEconomode");
    // Differs from the description's default, Off, so the expected ON line shows that the job's
    // selection was used.
    SetRecordText(economode.choice, "On");
    job.ppd = jcl.view;
    job.features = {&economode, 1};
    SetRecordText(record.paperName, "A4");
    const std::string text = Print();
    EXPECT_EQ(text.rfind("\x1b%-12345X@PJL JOB\n@PJL SET ECONOMODE=ON\n"
                         "@PJL ENTER LANGUAGE = POSTSCRIPT\n%!PS-Adobe-3.0\n",
                         0),
              0u)
        << text.substr(0, 120);
    EXPECT_NE(text.find("%%EOF\n\x1b%-12345X@PJL EOJ\n\x1b%-12345X"), std::string::npos);
    // Without job control the job starts with its header: the end-of-job byte of a printer's
    // port does not go into a file.
    job.ppd = {};
    // job.features still holds the selection: without a description it writes nothing.
    EXPECT_EQ(Print().rfind("%!PS-Adobe-3.0\n", 0), 0u);
}

}  // namespace

namespace {

// What a listener of the section events heard, and the event it answers (with 4321).
struct SectionLog {
    std::vector<std::int32_t> events;
    // 0 answers no event, since HearSection looks only at 103 to 118.
    std::int32_t answer = 0;
};
std::int32_t HearSection(std::int32_t event, void*, void* context)
{
    auto* log = static_cast<SectionLog*>(context);
    // Other events may reach the listener too; 0 lets them pass without a trace in the log.
    if (event < 103 || event > 118)
        return 0;
    log->events.push_back(event);
    return event == log->answer ? 4321 : 0;
}

class JobSections : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        // The listener keeps the address of log, so a test may assign a new value to log but the
        // member must outlive the registration. TearDown therefore removes the listener first.
        ASSERT_EQ(LCAddEventListener(&HearSection, &log, &m_listener), lc::kNoErr);
    }
    void TearDown() override
    {
        lc::IgnoreCode(LCRemoveEventListener(m_listener), "added by SetUp");
        JobTest::TearDown();
    }
    SectionLog log;
    std::uint32_t m_listener = 0;
};

// The sections come in the job's order, each page's between its page comment and the trailer.
TEST_F(JobSections, EverySectionIsSentInTheOrderOfTheJob)
{
    job.pageCount = 2;
    const std::string text = Print();
    // 111, 112, 115 and 116 lie in the recorded range but do not occur in this job; the exact
    // comparison fails if one is sent.
    const std::vector<std::int32_t> page = {108, 109, 110, 113, 114};
    std::vector<std::int32_t> want = {103, 104, 105, 106, 107};
    want.insert(want.end(), page.begin(), page.end());
    want.insert(want.end(), page.begin(), page.end());
    want.insert(want.end(), {117, 118});
    EXPECT_EQ(log.events, want);
    EXPECT_EQ(LintDSC(text), "");
}

// An answer to a section of the job's frame ends the job with it where the section stands;
// the page set-up's sections cannot stop the job, and the page trailer's answer ends it.
TEST_F(JobSections, AnAnswerEndsTheJobOnlyWhereItsSectionMay)
{
    struct Case {
        std::int32_t event;
        lc::ErrCode result;
        const char* absent;   // the line the answer keeps out of the job, or null
    };
    const Case cases[] = {
        {103, 4321, "%%EndComments"}, {104, 4321, "%%EndProlog"}, {105, 4321, "%%EndProlog"},
        {106, 4321, "%%EndSetup"},    {107, 4321, "%%EndSetup"},  {108, lc::kNoErr, nullptr},
        {109, lc::kNoErr, nullptr},   {110, lc::kNoErr, nullptr},  {113, lc::kNoErr, nullptr},
        {114, 4321, "%%Page: 2 2"},   {117, 4321, "%%EOF"},       {118, 4321, "%%EOF"},
    };
    // Two pages, so that an answer to 114 on the first has a second page to keep out.
    job.pageCount = 2;
    for (const Case& c : cases) {
        // Clears the events and the answer of the case before, in the object the listener already
        // points to.
        log = SectionLog{};
        log.answer = c.event;
        const std::string text = Print(c.result);
        // Without such a line the job must run to its end although the listener answered 4321.
        if (c.absent)
            EXPECT_EQ(text.find(c.absent), std::string::npos) << c.event;
        else
            EXPECT_NE(text.find("%%EOF"), std::string::npos) << c.event;
    }
}

}  // namespace
