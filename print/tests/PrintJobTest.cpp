/*
 * Tests printing in two layers. The first is arithmetic on settings: tile counts, thumbnail grids,
 * scales, and the list of sheets that a record and a layout lead to. The second runs whole jobs
 * through RunPrintJob with writers that send one short line a step, to a fake printer or to files.
 * Results are compared through the writers' log, the fake device's log and the report, all of
 * which hold state between jobs. The fixture resets the shared logs and switches and registers the
 * writers and the device source before each job test.
 */
#include "print/PrintJob.h"

#include "print/PrintDevice.h"
#include "print/PrintStatus.h"
#include "print/tests/FakePrintDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Starts from the default record so that a test states only the settings it is about. The ranges
// text goes with flags that leave out kJobAllPages, as in Record(0, "4").
PRINTREC Record(std::uint16_t jobFlags, const char* ranges = "")
{
    PRINTREC record;
    DefaultPrintRecord({}, &record);
    record.jobFlags = jobFlags;
    record.copies = 1;
    SetRecordText(record.pageRanges, ranges);
    return record;
}

// A page of 12240 by 15840 units, 8.5 by 11 inches at 1440 to the inch. The printable area equals
// the page, so one tile is enough until a test makes the area smaller.
PrintLayout Letter(std::int16_t first, std::int16_t count)
{
    PrintLayout layout;
    layout.firstPage = first;
    layout.pageCount = count;
    layout.pageWidth = layout.printableWidth = 12240;
    layout.pageHeight = layout.printableHeight = 15840;
    return layout;
}

// The pages of the sheets, 0 for a blank one.
std::string Pages(const std::vector<PrintSheet>& sheets)
{
    std::string text;
    for (const PrintSheet& s : sheets) {
        text += text.empty() ? "" : " ";
        text += std::to_string(s.page);
        // A sheet with several pages is written as first-last, so 16 thumbnails show as "1-16".
        if (s.lastPage != s.page)
            text += "-" + std::to_string(s.lastPage);
    }
    return text;
}

// A page wider than the printable area takes (page - overlap - 1) / (printable - overlap) + 1
// tiles in whole numbers. With no overlap, 24480 on 12240 gives 24479 / 12240 + 1 = 2, and one
// unit more gives 3. The divisor is the step from tile to tile, so an overlap as large as the
// printable area has to be refused before dividing.
TEST(TileCountTest, TilesAcrossOrARefusalForAnOverlapThatNeverMovesOn)
{
    struct Case {
        std::int32_t printable, page, overlap;
        bool marks, cjk;
        lc::ErrCode err;
        std::int16_t count;
    } cases[] = {
        {12240, 12240, 0, false, false, 0, 1},        // fits
        {12240, 12000, 0, true, false, 0, 1},         // 12000 + 540 > 12240: ...
        {12240, 24480, 0, false, false, 0, 2},
        {12240, 24481, 0, false, false, 0, 3},
        {12240, 24480, 720, false, false, 0, 3},      // (24480 - 721) / 11520 + 1
        {10000, 30000, 5000, false, false, 0, 5},      // 24999 / 5000 + 1
        {12240, 24480, 12240, false, false, kErrBadPrintSettings, -1},   // no step at all
        {12240, 24480, 20000, false, false, kErrBadPrintSettings, -1},   // a negative step
        {12240, 24480, 0x7FFF, false, false, kErrBadPrintSettings, -1},
        {12240, 24480, -1, false, false, kErrBadPrintSettings, -1},
        {0, 24480, 0, false, false, kErrBadPrintSettings, -1},
        {2, 60000, 1, false, false, kErrBadPrintSettings, -1},           // beyond 32767 tiles
        {12240, 12240, 12240, false, false, 0, 1},    // one tile needs no overlap check
    };
    // Marks widen the page to 12000 + 540 = 12540, more than 12240, so this row needs a second
    // tile.
    cases[1].count = 2;
    for (const Case& c : cases) {
        // Rows that are refused expect -1, which shows that the count is left as it was.
        std::int16_t count = -1;
        EXPECT_EQ(TileCount(c.printable, c.page, c.overlap, c.marks, c.cjk, &count), c.err)
            << c.printable << " " << c.page << " " << c.overlap;
        EXPECT_EQ(count, c.count) << c.printable << " " << c.page << " " << c.overlap;
    }
    std::int16_t count = 0;
    ASSERT_EQ(TileCount(12240, 12000, 0, true, true, &count), lc::kNoErr);   // + 736
    EXPECT_EQ(count, 2);
}

TEST(ThumbnailGridTest, GridsOfTheCountAndRefusalsOfNoCells)
{
    ThumbnailGrid grid;
    // Sixteen pages form a 4 x 4 grid. Four pages across limit the scale to 1/4, and the sheet's
    // height, shorter by 600, brings it a little lower: 15240 / 4 / 15840 is about 0.24.
    ASSERT_EQ(ComputeThumbnailGrid(16, 12240, 15840, 12240, 15840 - 600, false, &grid), 0);
    EXPECT_EQ(grid.columns, 4);
    EXPECT_EQ(grid.rows, 4);
    EXPECT_GT(grid.scale, 0.0);
    EXPECT_LE(grid.scale, 0.25);
    ASSERT_EQ(ComputeThumbnailGrid(1, 12240, 15840, 12240, 15840, false, &grid), 0);
    EXPECT_EQ(grid.columns, 1);
    EXPECT_EQ(grid.rows, 1);
    // The flag alone turns one column into two, even for a single page.
    ASSERT_EQ(ComputeThumbnailGrid(1, 12240, 15840, 12240, 15840, true, &grid), 0);
    EXPECT_EQ(grid.columns, 2);
    EXPECT_EQ(grid.rows, 1);
    // Square pages on a square sheet, two: 2 x 1 or 1 x 2 tie; the row goes.
    ASSERT_EQ(ComputeThumbnailGrid(2, 100, 100, 100, 100, false, &grid), 0);
    EXPECT_EQ(grid.columns, 2);
    EXPECT_EQ(grid.rows, 1);
    for (std::int16_t bad : {0, -1, -32768}) {
        // The sevens are markers: a refused call must not write to the grid.
        ThumbnailGrid untouched{7, 7, 7.0};
        EXPECT_EQ(ComputeThumbnailGrid(bad, 12240, 15840, 12240, 15840, false, &untouched),
                  kErrBadPrintSettings) << bad;
        EXPECT_EQ(untouched.columns, 7);
    }
    ThumbnailGrid untouched{7, 7, 7.0};
    // A page without width or a sheet without height is refused with the same code as a bad count.
    EXPECT_EQ(ComputeThumbnailGrid(4, 0, 15840, 12240, 15840, false, &untouched),
              kErrBadPrintSettings);
    EXPECT_EQ(ComputeThumbnailGrid(4, 12240, 15840, 12240, 0, false, &untouched),
              kErrBadPrintSettings);
}

TEST(FitPageScaleTest, ThousandthsLessTheMarks)
{
    EXPECT_EQ(FitPageScale(12240, 12240, false, false), 1000);
    // The marks take 1440 from the sheet's width; 10800 / 12240 is 0.882, given in thousandths.
    EXPECT_EQ(FitPageScale(12240, 12240, true, false), 882);    // 10800 / 12240
    EXPECT_EQ(FitPageScale(12240, 24480, false, false), 500);
    // Without marks 2000 / 12240 would give 163 thousandths; with both flags on nothing is left,
    // and the answer is 0 rather than a negative scale.
    EXPECT_EQ(FitPageScale(2000, 12240, true, true), 0);
}

// Two-sided plans come out with an even number of sides, blanks included: 2-4 gives "0 2 3 4",
// because page 2 is a back and needs a blank front, and 1-3 ends with a blank back. Spreads pair
// an even page with the odd one after it, so 2-4 grows to 2-3 and 4-5, while pages 1 and 10 of a
// ten-page publication stand alone.
TEST(PlanPageRangeTest, SheetsOfEachPageMode)
{
    constexpr std::uint16_t kOdd2Sided = kJobOddPages | kJobDuplex;
    struct Case {
        std::uint16_t jobFlags;
        std::uint16_t fileFlags;
        std::int16_t first, last;
        bool ascending;
        const char* sheets;
    } cases[] = {
        {0, 0, 2, 7, true, "2 3 4 5 6 7"},
        {0, 0, 2, 7, false, "7 6 5 4 3 2"},
        {kOdd2Sided, 0, 2, 7, true, "0 3 5 7"},         // page 2's side stays blank
        {kJobOddPages, 0, 2, 7, true, "3 5 7"},
        {kJobEvenPages | kJobDuplex, 0, 2, 7, true, "2 4 6 0"},
        {kJobDuplex, 0, 2, 4, true, "0 2 3 4"},          // 2 is a back
        {kJobDuplex, 0, 1, 3, true, "1 2 3 0"},          // ends on a whole sheet
        {kJobOddPages | kJobEvenPages, 0, 1, 3, true, "1 2 3"},   // both: every page
        {0, kFileSpreads, 2, 4, true, "2-3 4-5"},        // widened to whole spreads
        {0, kFileSpreads, 1, 10, true, "1 2-3 4-5 6-7 8-9 10"},
        {0, 0, 0, 3, true, "1 2 3"},                     // clamped to the publication
        {0, 0, 11, 20, true, ""},                        // wholly outside: nothing
        {0, 0, -5, 0, true, ""},
    };
    for (const Case& c : cases) {
        PRINTREC record = Record(c.jobFlags);
        record.fileFlags = c.fileFlags;
        std::vector<PrintSheet> sheets;
        ASSERT_EQ(PlanPageRange(record, Letter(1, 10), c.first, c.last, c.ascending, &sheets), 0);
        EXPECT_EQ(Pages(sheets), c.sheets) << c.jobFlags << " " << c.first << "-" << c.last;
    }
}

TEST(PlanPageRangeTest, TilesAndThumbnailsAndTheirRefusals)
{
    PrintLayout layout = Letter(1, 20);
    layout.printableWidth = 6120;    // half a letter page across and down: 2 x 2 tiles
    layout.printableHeight = 7920;
    PRINTREC tiled = Record(kJobTiling);
    tiled.tileOverlap = 0;
    std::vector<PrintSheet> sheets;
    ASSERT_EQ(PlanPageRange(tiled, layout, 1, 2, true, &sheets), 0);
    // Two pages of 2 x 2 tiles make 8 sheets. All tiles of a page come before the next page, so
    // index 3 is the last tile of page 1 and index 4 begins page 2.
    ASSERT_EQ(sheets.size(), 8u);
    EXPECT_EQ(sheets[3].tile, 3);
    EXPECT_EQ(sheets[4].page, 2);
    EXPECT_EQ(sheets[4].tilesAcross, 2);
    tiled.tileOverlap = 0x7FFF;   // a stored overlap past the printable area
    sheets.clear();
    EXPECT_EQ(PlanPageRange(tiled, layout, 1, 2, true, &sheets), kErrBadPrintSettings);
    EXPECT_TRUE(sheets.empty());
    tiled.jobFlags |= kJobManualTiling;   // the user's tile: the page path, no count
    EXPECT_EQ(PlanPageRange(tiled, layout, 1, 2, true, &sheets), 0);
    EXPECT_EQ(Pages(sheets), "1 2");

    PRINTREC thumbs = Record(kJobThumbnails);
    thumbs.thumbnailsPerSheet = 16;
    sheets.clear();
    ASSERT_EQ(PlanPageRange(thumbs, Letter(1, 20), 1, 20, true, &sheets), 0);
    // The second sheet holds the 4 pages left over from 20.
    EXPECT_EQ(Pages(sheets), "1-16 17-20");
    EXPECT_EQ(sheets[0].tilesAcross, 4);
    EXPECT_EQ(sheets[0].tilesDown, 4);
    thumbs.thumbnailsPerSheet = 0;
    sheets.clear();
    // No thumbnails on a sheet means no grid, and the plan passes on that refusal without adding a
    // sheet.
    EXPECT_EQ(PlanPageRange(thumbs, Letter(1, 20), 1, 20, true, &sheets), kErrBadPrintSettings);
    EXPECT_TRUE(sheets.empty());
}

// A two-sided sheet starts on an odd page, so pages 1-2 or 3-4 share one sheet, while 2-3 or 4-5
// need two. On one side a single page is the limit. The two numbers are the first page and the
// page count.
TEST(SingleSheetTest, OnePageOrAPairFromAnOddPage)
{
    EXPECT_TRUE(IsSingleSheetJob(Record(kJobAllPages), 1, 1));
    EXPECT_FALSE(IsSingleSheetJob(Record(kJobAllPages), 1, 2));
    EXPECT_TRUE(IsSingleSheetJob(Record(kJobAllPages | kJobDuplex), 1, 2));
    EXPECT_FALSE(IsSingleSheetJob(Record(kJobAllPages | kJobDuplex), 2, 2));
    EXPECT_TRUE(IsSingleSheetJob(Record(0, "4"), 1, 10));
    EXPECT_TRUE(IsSingleSheetJob(Record(kJobDuplex, "3-4"), 1, 10));
    EXPECT_FALSE(IsSingleSheetJob(Record(kJobDuplex, "4-5"), 1, 10));
    EXPECT_FALSE(IsSingleSheetJob(Record(0, "4,6"), 1, 10));
}

// Writers that send one line per step through the open device.
std::string& Log()
{
    static std::string log;
    return log;
}

// Each call sends one block to the device; the tests of device failures depend on this when they
// pick the block that fails. The size is narrowed to 16 bits, which the short lines here fit.
lc::ErrCode Send(const std::string& text)
{
    std::uint16_t taken = 0;
    return SendPassthrough(reinterpret_cast<const std::uint8_t*>(text.data()),
                           static_cast<std::uint16_t>(text.size()), &taken);
}

// Writers controlled by static switches, since the writer table holds plain functions and the test
// has no object to reach them through. A switch stays set until changed, so SetUp puts them back.
struct Lines {
    static inline std::uint16_t warning = 0;
    static inline bool nested = false;   // a job started inside a job's page
    static inline lc::ErrCode nestedAnswer = 0;
    static inline std::int16_t cancelAtPage = -1;  // the person cancels while this page prints
    static lc::ErrCode Begin(const PostScriptJob&, bool* mustEnd)
    {
        *mustEnd = true;
        return Send("%!PS\n");
    }
    static lc::ErrCode Page(const PostScriptJob& job, std::int16_t label)
    {
        // Composite output logs the label alone, a separation logs label/plate, so "2/3;" is page
        // 2 on plate 3.
        Log() += std::to_string(label) + (job.plate == kCompositePlate ? "" : "/" + std::to_string(job.plate)) + ";";
        if (label == cancelAtPage)
            RequestPrintCancel();
        // The switch stays on during the inner call. The inner job must be refused before it
        // reaches a page, or this function would call itself without end.
        if (nested) {
            PrintJobReport report;
            nestedAnswer = RunPrintJob(job, FakePrinter(), "", &report);
        }
        return Send("%%Page: " + std::to_string(label) + "\n");
    }
    static lc::ErrCode EndPage(const PostScriptJob&) { return Send("showpage\n"); }
    static lc::ErrCode End(const PostScriptJob&, lc::ErrCode result)
    {
        Log() += "end " + std::to_string(result) + ";";
        // The closing line is sent after success only; a failed job sends nothing more to a device
        // that may have refused its last block.
        return result == 0 ? Send("%%EOF\n") : lc::kNoErr;
    }
    // Logged so that a test can tell a job refused on its settings, with an empty log, from one
    // that got as far as the writers.
    static void Reset() { Log() += "reset;"; }
    static std::uint16_t Pending() { return warning; }
};

// The fifth entry is null, so these tests also show that a job runs without it.
const PostScriptWriters kLines{&Lines::Begin, &Lines::Page, &Lines::EndPage, &Lines::End,
                               nullptr,       &Lines::Reset, &Lines::Pending};

// Sets up an eight-page job on the fake printer that succeeds as it stands; a test changes only
// the settings it is about.
class PrintJobRun : public testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        FakeLog() = {};
        FakeScript() = {};
        Lines::warning = 0;
        Lines::nested = false;
        Lines::cancelAtPage = -1;
        AddPrintDeviceSource(&OpenFakeDevice);
        RegisterPostScriptWriters(&kLines);
        dir = std::filesystem::temp_directory_path() / ("lc-printjob-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        record = Record(kJobAllPages);
        caps.capFlags = kCapCopies | kCapNormalOrder;
        // The job points at the fixture's record and caps, so a test can change or replace either
        // one in place and the next run uses the new values.
        job.record = &record;
        job.caps = &caps;
        job.title = "Brochure";
        job.pageCount = 8;
        job.firstPage = 1;
        job.frame[2] = 12240;
        job.frame[3] = 15840;
    }
    void TearDown() override
    {
        RegisterPostScriptWriters(nullptr);
        // The source and the writers are registered globally and would otherwise still be there
        // for the next test.
        RemovePrintDeviceSource(&OpenFakeDevice);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    PRINTREC record{};
    PRINTERCAPS caps{};
    PostScriptJob job;
    PrintJobReport report;
};

TEST_F(PrintJobRun, TheDeviceGetsTheSheetsOfEveryCopyInOneDocument)
{
    SetRecordText(record.pageRanges, "2-7");
    record.jobFlags = kJobOddPages | kJobDuplex | kJobProgramCopies;
    record.copies = 2;
    ASSERT_EQ(RunPrintJob(job, FakePrinter(), nullptr, &report), lc::kNoErr);
    // Odd pages of 2-7 on two sides give 0, 3, 5 and 7, with 0 for the blank side. The program
    // makes the copies itself, so the list runs twice between one beginning and one end, and the
    // blanks count towards the 8 sheets.
    EXPECT_EQ(Log(), "reset;0;3;5;7;0;3;5;7;end 0;");
    EXPECT_EQ(FakeLog().document, "start Brochure;end 0;");
    EXPECT_EQ(report.sheets, 8u);
    EXPECT_EQ(report.passes, 2u);
    EXPECT_EQ(record.copies, 2);   // the caller's record is left alone
    EXPECT_EQ(CurrentPrintDevice(), nullptr);
    EXPECT_EQ(CurrentPrintStatus(), nullptr);
}

// The record's two-sided choice reaches the printing system as the document's sides (the
// job asked for none before, so a queue printed two-sided jobs on one side).
TEST_F(PrintJobRun, TheDocumentStartsWithTheRecordsSides)
{
    const struct {
        std::uint16_t flags;
        const char* sides;
    } cases[] = {{0, "one-sided"},
                 {kJobDuplex, "two-sided-long-edge"},
                 {kJobDuplex | kJobTumble, "two-sided-short-edge"},
                 {kJobTumble, "one-sided"}};
    for (const auto& c : cases) {
        FakeLog() = {};
        record.jobFlags = static_cast<std::uint16_t>(kJobAllPages | c.flags);
        ASSERT_EQ(RunPrintJob(job, FakePrinter(), nullptr, &report), lc::kNoErr);
        EXPECT_EQ(FakeLog().sides, c.sides) << c.flags;
        EXPECT_EQ(FakeLog().document, "start Brochure;end 0;");
    }
}

TEST_F(PrintJobRun, ACancelAtPageTwoEndsTheJobWith5222AndNoWarning)
{
    FakeScript().cancelAfterPages = 2;
    Lines::warning = kWarnFontSubstituted;
    EXPECT_EQ(RunPrintJob(job, FakePrinter(), nullptr, &report), kErrPrintCancelled);
    // The cancel is noticed after page 2, so page 3 is not begun, yet the writers' end still runs
    // and hears 5222.
    EXPECT_EQ(Log(), "reset;1;2;end 5222;");
    EXPECT_EQ(FakeLog().document, "start Brochure;end 5222;");
    // A warning was pending, but a cancelled job does not report it.
    EXPECT_EQ(report.warning, 0);
    EXPECT_EQ(report.sheets, 2u);
    // The status's own cancel stops a job the same way.
    FakeScript() = {};
    Log().clear();
    CreatePrintStatus(1);
    RequestPrintCancel();
    EndPrintStatus();   // a cancel of a job that ended is forgotten
    EXPECT_EQ(RunPrintJob(job, FakePrinter(), nullptr, &report), lc::kNoErr);
    EXPECT_EQ(report.warning, kWarnFontSubstituted);   // a substituted font is reported
}

// Blocks count from 0, one for each Send: the beginning is 0, page 1 is 1 and its end 2, page 2 is
// 3 and its end 4. The rows therefore fail in the beginning, in a page and at a page's end. The
// last row has no code at all: a block taken only in part must still count as a general spooler
// error.
TEST_F(PrintJobRun, DeviceFailuresEndTheJobWithTheirCode)
{
    struct Case {
        int failAt, shortAt;
        lc::ErrCode code, expected;
    } cases[] = {
        {2, -1, kErrSpoolerDisk, kErrSpoolerDisk},
        {3, -1, kErrSpoolerMemory, kErrSpoolerMemory},
        {0, -1, kErrSpoolerGeneral, kErrSpoolerGeneral},
        {-1, 4, 0, kErrSpoolerGeneral},   // took half and said nothing
    };
    for (const Case& c : cases) {
        FakeLog() = {};
        FakeScript() = {};
        FakeScript().failAtBlock = c.failAt;
        FakeScript().failCode = c.code;
        FakeScript().shortAtBlock = c.shortAt;
        EXPECT_EQ(RunPrintJob(job, FakePrinter(), nullptr, &report), c.expected) << c.failAt;
        // Even after a failure the document is ended, with the code of that failure, and the
        // device is closed.
        EXPECT_EQ(FakeLog().document, "start Brochure;end " + std::to_string(c.expected) + ";");
        EXPECT_EQ(CurrentPrintDevice(), nullptr);
    }
    FakeScript() = {};
    FakeScript().startCode = kErrSpoolerGeneral;
    Log().clear();
    EXPECT_EQ(RunPrintJob(job, FakePrinter(), nullptr, &report), kErrSpoolerGeneral);
    EXPECT_EQ(Log(), "reset;");   // nothing was begun
}

TEST_F(PrintJobRun, SettingsThatCannotPrintWriteNothing)
{
    const std::string path = (dir / "out.ps").string();
    record.jobFlags = 0;
    SetRecordText(record.pageRanges, "5-12");   // past the last page
    EXPECT_EQ(RunPrintJob(job, FilePrinter(), path.c_str(), &report), kErrBadPrintSettings);
    record.jobFlags = kJobAllPages | kJobTiling;
    // An overlap of 32767 is far beyond the 6120 width set below, so the tiles could not advance.
    record.tileOverlap = 0x7FFF;
    caps.paperWidth = 6120;
    caps.paperHeight = 7920;
    EXPECT_EQ(RunPrintJob(job, FilePrinter(), path.c_str(), &report), kErrBadPrintSettings);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Both refusals come before the writers are reset and before a file is created.
    EXPECT_EQ(Log(), "");
    // Drops the tiling settings; otherwise they would be refused first and hide the errors tested
    // next.
    record = Record(kJobAllPages);
    PRINTERDEV gone = FakePrinter();
    std::strcpy(gone.device, "Gone");
    EXPECT_EQ(RunPrintJob(job, gone, path.c_str(), &report), kErrUnknownPrinter);
    FakeScript().drawingOnly = true;   // no PostScript for a device that would print it as text
    EXPECT_EQ(RunPrintJob(job, FakePrinter(), nullptr, &report), kErrNoPostScriptDevice);
    EXPECT_EQ(FakeLog().bytes, "");
    EXPECT_EQ(CurrentPrintDevice(), nullptr);
    FakeScript() = {};
    // A second job while one prints is refused and changes nothing.
    job.pageCount = 1;
    Lines::nested = true;
    ASSERT_EQ(RunPrintJob(job, FakePrinter(), nullptr, &report), lc::kNoErr);
    EXPECT_EQ(Lines::nestedAnswer, kErrJobRunning);
    // One start and one end: the refused inner job did not open or end a document of its own.
    EXPECT_EQ(FakeLog().document, "start Brochure;end 0;");
}

// The names come from the publication's file, not from the path passed in: "Brochure" is cut to
// "Broch", followed by the page in two digits. Twelve pages cover both a padded number and one
// with two digits.
TEST_F(PrintJobRun, FileModeTwoWritesOneFilePerPageNamedAfterThePublication)
{
    const std::string pub = (dir / "Brochure.lcp").string();
    job.file = pub.c_str();
    job.pageCount = 12;
    record.fileFlags = kFileToFile | 2;
    const std::string path = (dir / "ignored.ps").string();
    ASSERT_EQ(RunPrintJob(job, FilePrinter(), path.c_str(), &report), lc::kNoErr);
    EXPECT_EQ(report.files, 12u);
    EXPECT_FALSE(std::filesystem::exists(path));
    std::ifstream in(dir / "Broch_01.eps");
    ASSERT_TRUE(in) << "the first page's file";
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // Each file is a complete document with its own beginning and end, since it holds a single
    // page.
    EXPECT_EQ(text, "%!PS\n%%Page: 1\nshowpage\n%%EOF\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "Broch_12.eps"));
}

// A job to a file that already exists writes beside it: a cancelled or refused job leaves the
// earlier file byte for byte and nothing else; only a job that ends well replaces it.
TEST_F(PrintJobRun, AnEarlierFileStaysWholeUntilTheJobToItsNameEndsWell)
{
    const std::filesystem::path path = dir / "Brochure.ps";
    const std::string earlier = "%!PS earlier\n";
    std::ofstream(path, std::ios::binary) << earlier;
    const auto contents = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto entries = [this] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
            ++n;
        return n;
    };
    record.fileFlags = kFileToFile;
    // Page 3 of 8, so that part of the new job has already been written when it stops.
    Lines::cancelAtPage = 3;
    EXPECT_EQ(RunPrintJob(job, FilePrinter(), path.c_str(), &report), kErrPrintCancelled);
    EXPECT_EQ(contents(path), earlier);
    // Only the earlier file may remain; a temporary file left beside it would make the count 2.
    EXPECT_EQ(entries(), 1u) << "the half-written job is gone";
    EXPECT_EQ(report.files, 0u);

    Lines::cancelAtPage = -1;
    const std::filesystem::path locked = dir / "locked";
    std::filesystem::create_directories(locked);
    std::ofstream(locked / "Brochure.ps", std::ios::binary) << earlier;
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    // A privileged user can write here in spite of the permissions, so the check asks what this
    // process may do and skips the step if it can write.
    if (::access(locked.c_str(), W_OK) != 0) {   // the folder cannot be written
        EXPECT_EQ(RunPrintJob(job, FilePrinter(), (locked / "Brochure.ps").c_str(), &report),
                  kErrFileNotStarted);
        EXPECT_EQ(contents(locked / "Brochure.ps"), earlier);
    }
    // Write permission comes back so that TearDown can remove the folder with its contents.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    // A folder that is a file cannot take the job either, whoever runs it.
    EXPECT_EQ(RunPrintJob(job, FilePrinter(), (path / "x.ps").c_str(), &report),
              kErrFileNotStarted);
    EXPECT_EQ(contents(path), earlier);

    ASSERT_EQ(RunPrintJob(job, FilePrinter(), path.c_str(), &report), lc::kNoErr);
    EXPECT_EQ(report.files, 1u);
    const std::string text = contents(path);
    EXPECT_EQ(text.rfind("%!PS\n%%Page: 1\n", 0), 0u);
    EXPECT_NE(text.find("%%Page: 8\n"), std::string::npos);
    // The two entries are the replaced Brochure.ps and the folder "locked".
    EXPECT_EQ(entries(), 2u);
}

}  // namespace

// Host separations print every sheet once for each process plate turned on, in ink order; the
// printer's own separations and composite output print it once.
TEST_F(PrintJobRun, SeparationsPrintEachSheetOnceAPlateTurnedOn)
{
    struct Case {
        std::uint16_t plates;      // outputFlags bits 0x0F00
        bool composite, inPrinter;
        lc::ErrCode err;
        const char* log;
        std::uint32_t sheets;
    } cases[] = {
        {0x0900, false, false, lc::kNoErr, "reset;2/0;2/3;3/0;3/3;end 0;", 4},   // cyan, black
        {0x0F00, false, false, lc::kNoErr, "reset;2/0;2/1;2/2;2/3;3/0;3/1;3/2;3/3;end 0;", 8},
        {0x0400, false, false, lc::kNoErr, "reset;2/2;3/2;end 0;", 2},
        {0x0000, false, false, kErrBadPrintSettings, "", 0},   // no plate: nothing to print
        {0x0000, false, true, lc::kNoErr, "reset;2;3;end 0;", 2},
        {0x0900, true, false, lc::kNoErr, "reset;2;3;end 0;", 2},
    };
    for (const Case& c : cases) {
        Log().clear();
        record = Record(0, "2-3");
        // Clears the four plate bits and 0x0010 from the default record first, so that what the
        // defaults turn on cannot mix with the row's choice.
        record.outputFlags = static_cast<std::uint16_t>((record.outputFlags & ~0x0F10) | c.plates |
                                                        (c.composite ? kOutputComposite : 0));
        record.colorFlags = c.inPrinter ? kColorOption200 : 0;
        EXPECT_EQ(RunPrintJob(job, FakePrinter(), nullptr, &report), c.err) << c.log;
        EXPECT_EQ(Log(), c.log);
        // The same report serves all rows. The refused row expects 0 after a row that printed 2,
        // so a run must clear the earlier figures even when it prints nothing.
        EXPECT_EQ(report.sheets, c.sheets) << c.log;
    }
}

TEST_F(PrintJobRun, FileModeTwoKeepsThePlatesOfAPageInItsOneFile)
{
    const std::string pub = (dir / "Brochure.lcp").string();
    job.file = pub.c_str();
    job.pageCount = 12;
    record = Record(0, "1-2");
    record.fileFlags = kFileToFile | 2;
    // 0x0300 turns on plates 0 and 1, so pages 1-2 give 4 sheets but only 2 files.
    record.outputFlags = static_cast<std::uint16_t>((record.outputFlags & ~0x0F10) | 0x0300);
    const std::string path = (dir / "ignored.ps").string();
    ASSERT_EQ(RunPrintJob(job, FilePrinter(), path.c_str(), &report), lc::kNoErr);
    EXPECT_EQ(report.files, 2u);
    EXPECT_EQ(report.sheets, 4u);
    std::ifstream in(dir / "Broch_02.eps");
    ASSERT_TRUE(in);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // Page 2 appears twice, once for each plate, between a single beginning and end.
    EXPECT_EQ(text, "%!PS\n%%Page: 2\nshowpage\n%%Page: 2\nshowpage\n%%EOF\n");
}
