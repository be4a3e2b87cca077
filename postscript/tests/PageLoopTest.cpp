// The page loop over the File printer's writers: the job Ghostscript reads has the sheets the
// settings ask for, and keeps the conventions.
#include "postscript/tests/PSJobFixture.h"

#include "print/PrintDevice.h"
#include "print/PrintJob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using PageLoopTest = pstest::JobTest;

// Each case rewrites the job settings it depends on in the fixture's shared state, runs the whole
// job, and compares the expected count with both the report and the pages Ghostscript really
// shows.
TEST_F(PageLoopTest, GhostscriptCountsTheSheetsOfEachPageMode)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter (gs) on this machine";
    // The first case keeps pages 3, 5 and 7 of 2-7. Two-sided printing evens these three sides to
    // four and two copies make 8, so a blank back counts as a sheet. Twenty pages at 16 a sheet
    // need 2, and each of the two tiled pages takes 4.
    struct Case {
        const char* what;
        std::uint16_t jobFlags;
        const char* ranges;
        std::int16_t copies, thumbnails, pageCount;
        bool marks;
        int sheets;
    } cases[] = {
        {"odd pages 2-7 two-sided, two copies", kJobOddPages | kJobDuplex | kJobProgramCopies,
         "2-7", 2, 0, 8, false, 8},
        {"every page, reversed ranges", 0, "5,1-2", 1, 0, 8, false, 3},
        {"16 thumbnails a sheet", kJobAllPages | kJobThumbnails, "", 1, 16, 20, false, 2},
        {"tiles with marks", kJobAllPages | kJobTiling, "", 1, 0, 2, true, 8},
    };
    RegisterPostScriptWriters(&FilePrinterWriters());
    const std::string path =
        (std::filesystem::temp_directory_path() / ("lc-pageloop-" + std::to_string(::getpid())))
            .string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record.jobFlags = c.jobFlags;
        SetRecordText(record.pageRanges, c.ranges);
        record.copies = c.copies;
        record.thumbnailsPerSheet = c.thumbnails;
        record.tileOverlap = 0;
        record.outputFlags = static_cast<std::uint16_t>(kOutputComposite |
                                                        (c.marks ? kOutputPrinterMarks : 0));
        caps.capFlags = kCapCopies | kCapNormalOrder;
        job.pageCount = c.pageCount;
        // The text must start empty for each case, or the interpreter would count the pages of
        // earlier cases too.
        out.text.clear();
        PrintJobReport report;
        ASSERT_EQ(RunPrintJob(job, FilePrinter(), path.c_str(), &report), lc::kNoErr);
        EXPECT_EQ(report.sheets, static_cast<std::uint32_t>(c.sheets));
        EXPECT_EQ(pstest::LintDSC(out.text), "");
        std::string output;
        ASSERT_EQ(pstest::RunInterpreter(out.text, "bbox", &output), 0) << output;
        EXPECT_EQ(output.find("Error"), std::string::npos) << output;
        int pages = 0;
        // The bbox device reports one such line for each page shown. Its %%HiResBoundingBox lines
        // do not contain this string, so no page is counted twice.
        for (std::size_t at = output.find("%%BoundingBox:"); at != std::string::npos;
             at = output.find("%%BoundingBox:", at + 1))
            ++pages;
        EXPECT_EQ(pages, c.sheets);
    }
    std::filesystem::remove(path);
    RegisterPostScriptWriters(nullptr);
}

}  // namespace
