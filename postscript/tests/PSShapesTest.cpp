/*
 * Checks how shapes become PostScript at three depths: the arithmetic of dashes, strokes, corners
 * and fills, the text a job writes, and the pixels an interpreter makes of that text. The fixture
 * registers test services for colours and outlines before a test and puts neutral ones back
 * afterwards, since registered services outlive the test. Objects are zeroed SEGMENT records in
 * twips, 20 to the point, and PrintObjects takes them through the writers in a fixed order, from
 * beginJob to endJob. The last test drives the same writers over a built publication and watches
 * its current page.
 */
#include "postscript/PSShapes.h"

#include "postscript/tests/PSJobFixture.h"
#include "postscript/tests/PSRender.h"

#include "print/PrintJob.h"

#include "store/NeutralServices.h"
#include "store/PageSwitching.h"
#include "store/services/ColorServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

TEST(PSShapeGeometry, DashesAreFittedSoThatTheLineEndsWithADash)
{
    struct Case {
        std::int32_t length, dash, gap, wantDash, wantGap;
    };
    // The dash keeps its length and the gap takes up the slack. For 500 with dash 200 and gap 60,
    // two dashes leave 100 for the one gap between them. At 400 two dashes and the smallest gap
    // would need 460, so the line becomes a single dash of 400 with gap 0.
    const Case cases[] = {
        {460, 200, 60, 200, 60},    // two dashes, one gap
        {500, 200, 60, 200, 100},   // the rest widens the gap
        {150, 200, 60, 150, 0},     // shorter than a dash: solid
        {400, 200, 60, 400, 0},     // no room for a second dash: one dash
        {1000, 80, 80, 80, 104},    // n = 5, the rest of 120 shared out: 24 each
    };
    for (const Case& c : cases) {
        const PSDashFit fit = FitDashPattern(c.length, c.dash, c.gap);
        EXPECT_EQ(fit.dash, c.wantDash) << c.length;
        EXPECT_EQ(fit.gap, c.wantGap) << c.length;
    }
    // The minimums of the dashed styles follow the weight.
    EXPECT_EQ(StyleDashPattern(5, 20).dash, 200);
    // Above the minimum the dash is as long as the line is heavy, and the gap is a share of the
    // weight: 150 of 300 for style 5, 100 of 400 for style 7.
    EXPECT_EQ(StyleDashPattern(5, 300).dash, 300);
    EXPECT_EQ(StyleDashPattern(5, 300).gap, 150);
    EXPECT_EQ(StyleDashPattern(7, 400).gap, 100);
}

TEST(PSShapeGeometry, MultiLineStrokesSitAtTheirOffsets)
{
    struct Case {
        std::uint8_t style;
        std::int32_t weight;
        int count;
        PSStrokePart parts[3];
    };
    // Offsets run from the line's axis to the middle of each stroke, so the outer edges span
    // exactly the weight. Style 2 at 100 gives -26 with width 48, which covers -50 to -2, and 45
    // with width 10, which covers 40 to 50. Style 3 is its mirror image.
    const Case cases[] = {
        {1, 80, 2, {{-35, 10}, {35, 10}, {}}},
        {2, 100, 2, {{-26, 48}, {45, 10}, {}}},
        {3, 100, 2, {{-45, 10}, {26, 48}, {}}},
        {4, 120, 3, {{-54, 12}, {0, 40}, {54, 12}}},
        {2, 200, 2, {{-52, 96}, {90, 20}, {}}},
        {0, 30, 1, {{0, 30}, {}, {}}},
        {6, 30, 1, {{0, 30}, {}, {}}},
    };
    for (const Case& c : cases) {
        PSStrokePart parts[3] = {};
        // A wrong count ends the test here, before parts that were not filled in are compared.
        ASSERT_EQ(MultiLineParts(c.style, c.weight, parts), c.count) << int(c.style);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(parts[i].offset, c.parts[i].offset) << int(c.style) << " part " << i;
            EXPECT_EQ(parts[i].width, c.parts[i].width) << int(c.style) << " part " << i;
        }
    }
    PSStrokePart parts[3];
    // A style without a stroke layout is reported as -1 rather than as a count, so a caller has to
    // test the result before looping over the parts.
    EXPECT_EQ(MultiLineParts(8, 100, parts), -1);
}

TEST(PSShapeGeometry, CornersFillsAndWeights)
{
    EXPECT_EQ(PSCornerRadius(3, 100), 270);
    EXPECT_EQ(PSCornerRadius(5, 240), 450);
    EXPECT_EQ(PSCornerRadius(0, 100), 0);
    EXPECT_EQ(PSCornerRadius(2, 400), 5 * 200 / 2);
    struct Fill {
        std::uint8_t kind;
        std::int32_t mode, value;
    };
    for (const Fill& f : {Fill{0, 0, 0}, Fill{1, 1, 0}, Fill{2, 1, 1000}, Fill{3, 2, 1},
                          Fill{10, 2, 8}}) {
        // Both results start at -5, a value no case expects, so a fill kind that returns success
        // without setting them is caught.
        std::int32_t mode = -5, value = -5;
        ASSERT_EQ(ShapeFillPS(f.kind, &mode, &value), lc::kNoErr);
        EXPECT_EQ(mode, f.mode) << int(f.kind);
        EXPECT_EQ(value, f.value) << int(f.kind);
    }
    std::int32_t mode = 0, value = 0;
    // Kind 10 is the last one accepted here; 11 gives an error, and the shape test below relies on
    // that for its bad fill.
    EXPECT_EQ(ShapeFillPS(11, &mode, &value), kErrBadShapeStyle);
    EXPECT_EQ(PSLineWeight(0), 0);
    EXPECT_EQ(PSLineWeight(1), 1) << "a stored weight shows at least one unit";
    // Stored weights count 64ths of a unit, so 64 * 20 comes back as 20. A stored 1 would be lost
    // in a plain division, yet it has to stay visible.
    EXPECT_EQ(PSLineWeight(64 * 20), 20);
}

// Takes twips as they are, unlike pstest::FilledBox, which multiplies points by 20. Zeroing the
// record leaves fill, stroke weight and colours at 0, so a test sets only the fields it is about.
SEGMENT Object(std::uint8_t kind, int l, int t, int r, int b)
{
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    seg.flags = kind;
    seg.bounds = ShortRect(static_cast<std::int16_t>(l), static_cast<std::int16_t>(t),
                           static_cast<std::int16_t>(r), static_cast<std::int16_t>(b));
    return seg;
}

SEGMENT LineObject(int x0, int y0, int x1, int y1, std::uint32_t weight, std::uint8_t style,
                   std::uint16_t color)
{
    // The bounds are put in order with min and max, while start and end below keep the direction
    // the caller gave.
    SEGMENT seg = Object(kSegKindLine, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1),
                         std::max(y0, y1));
    seg.line.start = ShortPoint(static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0));
    seg.line.end = ShortPoint(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1));
    // Stored in 64ths, so a weight of 40 twips becomes 2560, which PSLineWeight turns back into
    // 40, or 2 points.
    seg.line.strokeWeight = weight * 64;
    seg.line.stroke32 = style;
    seg.attr4 = color;
    seg.attr224 = 100;
    return seg;
}

class PSShapesTest : public pstest::JobTest {
protected:
    // Only the two services that matter here are replaced, on top of the quiet defaults:
    // getColorRGB gives fixed colours by index, and enumSegmentPath gives any closed shape its
    // bounds as outline. The default job has one page; a test that prints more must raise
    // pageCount itself.
    void SetUp() override
    {
        JobTest::SetUp();
        ColorServices colors = servicetest::QuietColor();
        colors.getColorRGB = &pstest::TestColorRGB;
        ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
        ViewServices view = NeutralView();
        view.enumSegmentPath = &pstest::RectanglePath;
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        job.pageCount = 1;
    }
    // Puts the neutral services back, also after a test that registered its own view, so that
    // nothing of it reaches the next test.
    void TearDown() override
    {
        EXPECT_EQ(RegisterServices(servicetest::QuietColor()), lc::kNoErr);
        EXPECT_EQ(RegisterServices(NeutralView()), lc::kNoErr);
        JobTest::TearDown();
    }
    // One page holding `objects`, its top left corner at the top left of the letter paper.
    std::string PrintObjects(const std::vector<SEGMENT>& objects)
    {
        // Text of an earlier job is dropped, so the result holds this job alone.
        out.text.clear();
        const PostScriptWriters& w = FilePrinterWriters();
        bool mustEnd = false;
        // From here each step runs only while err is still clear, so the first failure is the one
        // that gets reported.
        lc::ErrCode err = w.beginJob(job, &mustEnd);
        if (err == lc::kNoErr)
            err = w.beginPage(job, 1);
        if (err == lc::kNoErr)
            err = PSPrintf("0 792 0 0 pf`65\n");
        for (const SEGMENT& seg : objects)
            if (err == lc::kNoErr)
                err = WriteSegmentPS(seg);
        if (err == lc::kNoErr)
            err = PSPrintf("pe`65\n");
        if (err == lc::kNoErr)
            err = w.endPage(job);
        // Ending the job hangs on mustEnd and not on err: a job that was begun is closed even
        // after a failed page. endJob is told the earlier error, and its own result counts only if
        // there was none.
        if (mustEnd) {
            const lc::ErrCode ended = w.endJob(job, err);
            if (err == lc::kNoErr)
                err = ended;
        }
        EXPECT_EQ(err, lc::kNoErr);
        return out.text;
    }
    // The job rendered at 72 dpi (one pixel a point).
    bool Render(const std::string& text, pstest::Raster* raster)
    {
        std::string log;
        const bool read = pstest::RenderLetter(text, raster, &log);
        EXPECT_TRUE(read) << log;
        return read;
    }
};

TEST_F(PSShapesTest, ShapesLandWhereThePageHasThem)
{
    // The whole test is skipped without an interpreter, including the checks that read only the
    // text.
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::vector<SEGMENT> objects;
    // A red box (72,72)-(144,144) points with a 2-point blue stroke.
    SEGMENT box = Object(kSegKindBox, 1440, 1440, 2880, 2880);
    box.box.fill = 2;
    box.attr4 = 4;
    box.attr224 = 100;
    // 40 twips is a 2-point stroke centred on the edge, so it covers 71 to 73 points at the left
    // side, where pixel 72 is read later.
    box.box.strokeWeight = 40 * 64;
    box.box.attr40 = 5;
    box.box.attr44 = 100;
    objects.push_back(box);
    // A polygon without a stroke, filled with paper over the box's right half.
    SEGMENT paper = Object(kSegKindPolygon, 2400, 1440, 2880, 2880);
    // Later objects paint over earlier ones, so the polygon has to follow the box. It starts at
    // 2400 twips, 120 points, which puts the pixel at x = 135 on it.
    paper.box.fill = 1;
    objects.push_back(paper);
    // A solid 2-point line at y = 216 points, a dashed one at 252, a thick-thin one at 288.
    objects.push_back(LineObject(1440, 4320, 7200, 4320, 40, 0, 3));
    objects.push_back(LineObject(1440, 5040, 1440 + 500, 5040, 40, 5, 3));
    objects.push_back(LineObject(1440, 5760, 7200, 5760, 400, 2, 3));
    // A vertical thin-thick line at x = 432 points, 400 twips heavy.
    objects.push_back(LineObject(8640, 1440, 8640, 7200, 400, 3, 3));
    // A bad style is refused and nothing of it is written.
    SEGMENT bad = LineObject(1440, 6480, 7200, 6480, 40, 8, 3);
    const std::size_t before = out.text.size();
    EXPECT_EQ(WriteSegmentPS(bad), kErrBadShapeStyle);
    EXPECT_EQ(out.text.size(), before);
    // HasShapeStylePS answers the same question without writing, for a bad stroke style as well as
    // for a bad fill.
    EXPECT_FALSE(HasShapeStylePS(bad));
    SEGMENT badFill = box;
    badFill.box.fill = 11;
    EXPECT_FALSE(HasShapeStylePS(badFill));
    EXPECT_TRUE(HasShapeStylePS(box));

    const std::string text = PrintObjects(objects);
    EXPECT_EQ(pstest::LintDSC(text), "");
    EXPECT_NE(text.find("lpd^65"), std::string::npos);
    EXPECT_NE(text.find(" 90 "), std::string::npos) << "the vertical line turns by 90 degrees";
    pstest::Raster r;
    ASSERT_TRUE(Render(text, &r));
    // Raster::At does not check its range, so the size is settled before a pixel is read.
    ASSERT_EQ(r.width, 612);
    ASSERT_EQ(r.height, 792);
    // TestColorRGB keeps red in the low byte (0x0000FF for index 4), while At returns 0xRRGGBB, so
    // the same red reads as 0xFF0000.
    EXPECT_EQ(r.At(100, 108), 0xFF0000u) << "the box's fill";
    EXPECT_EQ(r.At(72, 108), 0x0000FFu) << "the box's stroke on its left edge";
    EXPECT_EQ(r.At(108, 72), 0x0000FFu) << "the box's stroke on its top edge";
    EXPECT_EQ(r.At(135, 108), 0xFFFFFFu) << "the paper polygon over the fill";
    EXPECT_EQ(r.At(60, 108), 0xFFFFFFu) << "outside the box";
    EXPECT_EQ(r.At(200, 216), 0x000000u) << "the solid line";
    EXPECT_EQ(r.At(200, 212), 0xFFFFFFu) << "above the solid line";
    // 500 twips of style 5: dash 200, gap 100, dash 200 (72..82, 82..87, 87..97 points).
    EXPECT_EQ(r.At(77, 252), 0x000000u) << "the first dash";
    EXPECT_EQ(r.At(84, 252), 0xFFFFFFu) << "the widened gap";
    EXPECT_EQ(r.At(92, 252), 0x000000u) << "the second dash";
    // Thick-thin at 400 twips: -200..-8 and +160..+200 twips about y = 288 points.
    EXPECT_EQ(r.At(200, 281), 0x000000u) << "the thick stroke";
    EXPECT_EQ(r.At(200, 292), 0xFFFFFFu) << "the gap between the strokes";
    EXPECT_EQ(r.At(200, 297), 0x000000u) << "the thin stroke";
    // Thin-thick turned by 90 degrees: its strokes lie left and right of x = 432 points.
    EXPECT_EQ(r.At(432, 200), 0xFFFFFFu) << "the gap of the vertical line";
    EXPECT_EQ(r.At(440, 200) == 0 || r.At(424, 200) == 0, true) << "its thick stroke";
}

}  // namespace

namespace {

TEST_F(PSShapesTest, AnOutlineThatCannotBeMadeLeavesNoHalfShapeBehind)
{
    // Replaces the outline service of SetUp with one that fails at once, without handing over a
    // single point.
    ViewServices view = NeutralView();
    view.enumSegmentPath = [](const SEGMENT*, SegPathPointProc, void*) {
        return lc::ErrCode{0x4000};
    };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    ASSERT_EQ(OpenPSChannel(), lc::kNoErr);
    SEGMENT box = Object(kSegKindEllipse, 100, 100, 900, 900);
    box.box.fill = 2;
    box.attr4 = 4;
    // The service's error comes back unchanged.
    EXPECT_EQ(WriteSegmentPS(box), 0x4000);
    // The flush pushes out anything still buffered; without it the empty text would prove nothing.
    ASSERT_EQ(FlushPSBuffer(), lc::kNoErr);
    EXPECT_EQ(out.text, "") << "no colour, no open shape";
    ClosePSChannel();
}

}  // namespace

namespace {

// A job over the pages of a publication turns to each page it prints and, at its end, back
// to the page the publication was on.
TEST_F(PSShapesTest, TheJobTurnsToEachPageAndBackToWhereThePublicationWas)
{
    PubFixture pub;
    ASSERT_EQ(pub.BuildPaged({.options = 0, .pages = 3}), lc::kNoErr);
    // Page 2 is neither the first nor the last page printed, so staying on page 3 or falling back
    // to page 1 would both show at the end.
    ASSERT_EQ(OpenPageLists(2, 0, 0, 0, 0), lc::kNoErr);
    ASSERT_EQ(CurrentPub().settings.currentPage, 2);
    job.pageCount = 3;
    const PostScriptWriters& w = FilePrinterWriters();
    bool mustEnd = false;
    lc::ErrCode err = w.beginJob(job, &mustEnd);
    std::vector<std::int16_t> turnedTo;
    for (std::int16_t page = 1; err == lc::kNoErr && page <= 3; ++page) {
        err = w.beginPage(job, page);
        PrintSheet sheet;
        sheet.page = page;
        sheet.lastPage = page;
        if (err == lc::kNoErr)
            err = w.writeSheet(job, sheet);
        // Noted after the sheet is written and before endPage, while the page being printed should
        // be the current one.
        turnedTo.push_back(CurrentPub().settings.currentPage);
        if (err == lc::kNoErr)
            err = w.endPage(job);
    }
    ASSERT_TRUE(mustEnd);
    EXPECT_EQ(w.endJob(job, err), lc::kNoErr);
    EXPECT_EQ(err, lc::kNoErr);
    EXPECT_EQ(turnedTo, (std::vector<std::int16_t>{1, 2, 3}));
    EXPECT_EQ(CurrentPub().settings.currentPage, 2) << "back on the page it was on";
    std::size_t frames = 0;
    // Stepping on by one from each match is enough to find the next frame, as the pattern cannot
    // overlap itself.
    for (std::size_t at = 0; (at = out.text.find(" pf`65\n", at)) != std::string::npos; ++at)
        ++frames;
    EXPECT_EQ(frames, 3u) << "a page frame a page";
}

}  // namespace
