/*
 * Checks which warning is reported when several are pending, and where the crop marks of a sheet
 * fall. The output is caught by a sink that adds to one string shared through Sent(), so it must
 * be cleared before each run and the channel flushed before it is read.
 */
#include "postscript/PageDispatch.h"

#include "postscript/PSChannel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string& Sent()
{
    static std::string sent;
    return sent;
}

// Reports every byte as taken, so the channel has nothing to send again.
lc::ErrCode Keep(void*, const std::uint8_t* data, std::uint16_t count, std::uint16_t* taken)
{
    Sent().append(reinterpret_cast<const char*>(data), count);
    *taken = count;
    return lc::kNoErr;
}

TEST(PSWarningsTest, TheRenderersFirstThenItsSecondThenASubstitutedFont)
{
    // Pending warnings are kept between calls, so one left from earlier would spoil the check for
    // 0.
    ResetPSWarnings();
    EXPECT_EQ(PendingPSWarning(), 0);
    RaisePSWarning(PSWarning::FontSubstituted);
    EXPECT_EQ(PendingPSWarning(), kWarnFontSubstituted);
    RaisePSWarning(PSWarning::RendererSecond);
    EXPECT_EQ(PendingPSWarning(), kWarnRendererSecond);
    RaisePSWarning(PSWarning::RendererFirst);
    EXPECT_EQ(PendingPSWarning(), kWarnRendererFirst);
    ResetPSWarnings();
    EXPECT_EQ(PendingPSWarning(), 0);
}

// The crop marks of a letter page centred on a tabloid sheet: every stroke lies outside the
// trim, at the four corners.
TEST(SheetPSTest, CropMarksStayOutsideTheTrim)
{
    PRINTREC record{};
    record.outputFlags = kOutputPrinterMarks;
    PRINTERCAPS caps;
    // In twips: a sheet of 792 by 1224 points around a page of 612 by 792.
    caps.paperWidth = 15840;
    caps.paperHeight = 24480;
    PostScriptJob job;
    job.record = &record;
    job.caps = &caps;
    job.frame[2] = 12240;
    job.frame[3] = 15840;
    SetPSSink({&Keep, nullptr});
    ASSERT_EQ(OpenPSChannel(), lc::kNoErr);
    Sent().clear();
    PrintSheet sheet;
    sheet.page = sheet.lastPage = 1;
    ASSERT_EQ(WriteSheetPS(job, sheet), lc::kNoErr);
    PrintSheet blank;
    ASSERT_EQ(WriteSheetPS(job, blank), lc::kNoErr);   // a blank side has no marks
    ASSERT_EQ(FlushPSBuffer(), lc::kNoErr);
    ClosePSChannel();
    SetPSSink({});
    // Half of what is left over on each side: (792 - 612) / 2 = 90 and (1224 - 792) / 2 = 216.
    // Adding the page size gives 702 and 1008.
    const double left = 90, bottom = 216, right = 702, top = 1008;   // points
    int strokes = 0;
    for (std::size_t at = Sent().find("moveto"); at != std::string::npos;
         at = Sent().find("moveto", at + 1)) {
        // On the first line rfind finds no break and returns npos, and adding 1 wraps that to 0,
        // the start of the text.
        const std::size_t line = Sent().rfind('\n', at) + 1;
        double x0, y0, x1, y1;
        ASSERT_EQ(std::sscanf(Sent().c_str() + line, "%lf %lf moveto %lf %lf lineto", &x0, &y0,
                              &x1, &y1), 4);
        for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y1}}) {
            // The comparisons are strict, so an end lying exactly on the trim counts as outside.
            const bool inside = x > left && x < right && y > bottom && y < top;
            EXPECT_FALSE(inside) << x << " " << y;
            const bool nearCorner = (std::abs(x - left) < 30 || std::abs(x - right) < 30) &&
                                    (std::abs(y - bottom) < 30 || std::abs(y - top) < 30);
            EXPECT_TRUE(nearCorner) << x << " " << y;
        }
        ++strokes;
    }
    // Two strokes at each of four corners; marks from the blank sheet would raise the count.
    EXPECT_EQ(strokes, 8);
    // The job holds a pointer to the record, so clearing the flag here changes what the next
    // WriteSheetPS sees.
    record.outputFlags = 0;
    Sent().clear();
    SetPSSink({&Keep, nullptr});
    ASSERT_EQ(OpenPSChannel(), lc::kNoErr);
    ASSERT_EQ(WriteSheetPS(job, sheet), lc::kNoErr);
    ASSERT_EQ(FlushPSBuffer(), lc::kNoErr);
    ClosePSChannel();
    SetPSSink({});
    EXPECT_EQ(Sent(), "");
}

}  // namespace
