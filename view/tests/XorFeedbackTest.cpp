/*
 * Checks the outlines that are drawn by inverting pixels, so that drawing the same one again
 * removes it. Each test draws into a 100 x 80 memory DC made current by the fixture and then reads
 * the pixels back. On a white page the drawn pixels turn black and can be counted and bounded,
 * while a noisy page shows whether the second drawing restores arbitrary colours. The vertex
 * display mode, the deferring flag and the dotted bounds threshold are shared settings that decide
 * what is drawn, so the fixture sets them back after each test.
 */
#include "view/XorFeedback.h"

#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/Handles.h"
#include "view/ViewTransform.h"

#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/tests/PubFixture.h"

#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using lc::win::testing::FillNoise;
using lc::win::testing::MemoryDc;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class XorFeedbackTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetHandleMetrics(6, 3);
        SetVertexDisplayMode(0);
        // The DC that was current before is kept so that TearDown can put it back before the
        // memory DC goes away.
        m_old = SetCurrentDrawDC(m_mem.dc());
        m_mem.Fill(kWhite);
        // Box coordinates are in twips and the expected values in pixels, so 400 twips are 20
        // pixels throughout.
        SetPlainViewTransform(1, 20, 0, 0);   // 20 twips a pixel
    }
    void TearDown() override
    {
        SetCurrentDrawDC(m_old);
        SetRedrawFlags(kRedrawDeferring, false);
        SetVertexDisplayMode(0);
        SetDottedBoundsThreshold(512);
        FreeDrawObjects();
        *CurrentPubChange() = DocumentState{};
    }
    // Draws twice on a noisy page: the first drawing changes it, the second puts it back, and
    // the DC keeps its pen and raster operation.
    void ExpectGoneWhenDrawnTwice(const std::function<void()>& draw, const char* what)
    {
        // On a page of one colour, a drawing that painted a fixed colour might pass for an
        // inversion. Noise has to come back pixel by pixel.
        FillNoise(m_mem.dc(), 100, 80, 3);
        const std::vector<COLORREF> page = m_mem.Pixels();
        // A pen of our own is selected: the one selected after the drawing must be it.
        const HGDIOBJ pen = GetStockObject(WHITE_PEN);
        const HGDIOBJ old = SelectObject(m_mem.dc(), pen);
        const int rop = GetROP2(m_mem.dc());
        draw();
        EXPECT_NE(m_mem.Pixels(), page) << what << ": drawn";
        // SelectObject returns the pen it replaces, so this line both checks that ours was still
        // selected and takes it out of the DC.
        EXPECT_EQ(SelectObject(m_mem.dc(), old), pen) << what << ": the pen is put back";
        EXPECT_EQ(GetROP2(m_mem.dc()), rop) << what;
        draw();
        EXPECT_EQ(m_mem.Pixels(), page) << what << ": drawn twice";
    }

    MemoryDc m_mem{100, 80};
    HDC m_old = 0;
};

Quad MakeQuad(std::initializer_list<ShortPoint> points)
{
    Quad q{};
    int i = 0;
    for (const ShortPoint& p : points)
        q.points[i++] = p;
    return q;
}

TEST_F(XorFeedbackTest, OutlinesDrawnTwiceLeaveTheDcAsItWas)
{
    // Slanted edges matter here: the second drawing has to step through exactly the same pixels as
    // the first to cancel them.
    const Quad turned = MakeQuad({{30, 10}, {10, 40}, {60, 70}, {80, 30}});
    const POINT points[] = {{10, 10}, {60, 15}, {70, 60}, {20, 50}, {40, 30}};
    for (const std::int16_t mode : {0, 1, 2}) {
        SetVertexDisplayMode(mode);
        ExpectGoneWhenDrawnTwice([&] { XorQuadOutline(turned, true, PS_SOLID); }, "quad");
        ExpectGoneWhenDrawnTwice([&] { XorQuadOutline(turned, false, PS_DOT); }, "dotted quad");
        ExpectGoneWhenDrawnTwice([&] { XorPointList(points, 5, true); }, "closed list");
        ExpectGoneWhenDrawnTwice([&] { XorPointList(points, 5, false); }, "open list");
        for (const bool closed : {false, true})
            for (const int index : {0, 2, 3, 4})
                for (const bool withNext : {false, true}) {
                    // In a closed list the vertex after the last is the first again, so index 4
                    // with withNext is left out only for the open line.
                    if (withNext && index == 4 && !closed)
                        continue;   // no vertex after the last of a line
                    ExpectGoneWhenDrawnTwice(
                        [&] { XorVertexEdges(points, 5, index, withNext, closed, PS_SOLID); },
                        "vertex edges");
                }
    }
}

TEST_F(XorFeedbackTest, QuadOutlineInvertsItsEdgesOnly)
{
    XorQuadOutline(MakeQuad({{10, 10}, {10, 40}, {50, 40}, {50, 10}}), false, PS_SOLID);
    const RECT box = m_mem.BoundsOf(kBlack);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 51);
    // BoundsOf gives right and bottom one past the last pixel, so edges at 50 and 40 read as 51
    // and 41.
    EXPECT_EQ(box.bottom, 41);
    // Each edge inverts its start but not its end pixel: 40 for a horizontal one and 30 for a
    // vertical one. Were both ends drawn, each corner would be inverted twice and turn white
    // again.
    EXPECT_EQ(m_mem.CountOf(kBlack), 2 * 40 + 2 * 30) << "every edge pixel once";
    EXPECT_EQ(GetPixel(m_mem.dc(), 30, 25), kWhite);
}

TEST_F(XorFeedbackTest, VertexDisplayModeChoosesEdgesAndMarkers)
{
    const POINT line[] = {{10, 40}, {50, 40}, {90, 40}};
    const struct {
        std::int16_t mode;
        bool edges;
        bool markers;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
    for (const auto& c : cases) {
        // Without a fresh page, pixels of the previous mode would cancel or add to those of this
        // one.
        m_mem.Fill(kWhite);
        SetVertexDisplayMode(c.mode);
        XorVertexEdges(line, 3, 1, false, false, PS_SOLID);
        // Vertex 1 is at x = 50, so the probes at 30 and 70 lie in the middle of the edges on
        // either side of it.
        EXPECT_EQ(GetPixel(m_mem.dc(), 30, 40) == kBlack, c.edges) << c.mode;
        EXPECT_EQ(GetPixel(m_mem.dc(), 70, 40) == kBlack, c.edges) << c.mode;
        // The marker's diamond: its top point 2 rows above the vertex with handle size 6.
        EXPECT_EQ(GetPixel(m_mem.dc(), 48, 38) == kBlack, c.markers) << c.mode;
        EXPECT_EQ(GetPixel(m_mem.dc(), 8, 38), kWhite) << "the neighbours have no markers";
    }
}

SEGMENT Box(std::uint8_t wrapMode)
{
    SEGMENT seg{};
    SetSegKind(&seg, kSegKindBox);
    seg.bounds = ShortRect(400, 400, 1200, 1000);   // (20, 20) - (60, 50)
    seg.transformRef = kNoTransform;
    seg.wrapMode = wrapMode;
    // With -1 there is no boundary list, so only a mode that needs no list can produce an outline
    // from this segment.
    seg.wrapListId = -1;
    for (std::int16_t& standoff : seg.wrapStandoffs)
        standoff = 200;   // 10 pixels
    return seg;
}

TEST_F(XorFeedbackTest, WrapOutlineByWrapMode)
{
    const SEGMENT rectangular = Box(2);
    ASSERT_EQ(DrawSegmentOutline(&rectangular), lc::kNoErr);
    const RECT box = m_mem.BoundsOf(kBlack);
    // The 10-pixel standoff widens (20, 20) - (60, 50) to (10, 10) - (70, 60). BoundsOf adds one
    // at the right and bottom.
    EXPECT_EQ(box.left, 10) << "the standoff rectangle";
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 71);
    EXPECT_EQ(box.bottom, 61);
    ASSERT_EQ(DrawSegmentOutline(&rectangular), lc::kNoErr);
    EXPECT_EQ(m_mem.CountOf(kBlack), 0);

    SEGMENT text = Box(2);
    SetSegKind(&text, kSegKindText);
    SEGMENT marked = Box(2);
    marked.flags |= 0x4000;
    const SEGMENT noWrap = Box(1);
    const SEGMENT irregularWithoutBoundary = Box(8);
    // These four succeed without drawing: a text block, a box with flag 0x4000 set, a box of wrap
    // mode 1, and one of mode 8 with no boundary list.
    for (const SEGMENT* seg :
         std::initializer_list<const SEGMENT*>{&text, &marked, &noWrap, &irregularWithoutBoundary}) {
        ASSERT_EQ(DrawSegmentOutline(seg), lc::kNoErr);
        EXPECT_EQ(m_mem.CountOf(kBlack), 0);
    }

    // While the flag is set, the call still answers kNoErr, so a caller cannot tell from the
    // result whether an outline is on the screen.
    SetRedrawFlags(kRedrawDeferring, true);
    ASSERT_EQ(DrawSegmentOutline(&rectangular), lc::kNoErr);
    EXPECT_EQ(m_mem.CountOf(kBlack), 0) << "nothing while drawing is deferred";
    SetRedrawFlags(kRedrawDeferring, false);
    ASSERT_EQ(DrawSegmentOutline(&rectangular), lc::kNoErr);
    EXPECT_NE(m_mem.CountOf(kBlack), 0);
    EXPECT_EQ(DrawSegmentOutline(nullptr), lc::kErrRefused);
}

TEST_F(XorFeedbackTest, IrregularWrapBoundaryFollowsTheObject)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    // Set again after the build, so the pixel values below hold whatever transform the new
    // publication came with.
    SetPlainViewTransform(1, 20, 0, 0);
    std::int16_t id = -1;
    HSTORELIST list = 0;
    ASSERT_EQ(NewPointList(pub.Store(), 1, &id, &list), lc::kNoErr);
    // Relative to the object's left and top: a triangle from (0, 0) to (400, 0) to (0, 400).
    const ShortPoint triangle[] = {{0, 0}, {400, 0}, {0, 400}};
    ASSERT_EQ(FSInsertBytes(list, -2, 3, 0, triangle), lc::kNoErr);
    // The list is closed before drawing; the outline has to find it through the id stored in the
    // segment.
    ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);

    SEGMENT seg = Box(4);
    seg.wrapListId = id;
    // Markers at the three vertices would reach beyond the triangle and change the bounds checked
    // below.
    SetVertexDisplayMode(1);   // edges only
    ASSERT_EQ(DrawSegmentOutline(&seg), lc::kNoErr);
    const RECT box = m_mem.BoundsOf(kBlack);
    // The points are added to the object's corner at (400, 400), so the triangle runs from 400 to
    // 800 twips, pixels 20 to 40. Taken as page positions, they would start at 0.
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 41);
    EXPECT_EQ(box.bottom, 41);
    ASSERT_EQ(DrawSegmentOutline(&seg), lc::kNoErr);
    EXPECT_EQ(m_mem.CountOf(kBlack), 0);

    SEGMENT notPolygon = Box(1);
    // A box segment is not a polygon, so asking for its own points is refused.
    EXPECT_EQ(XorPolygonOutline(&notPolygon, PolygonPoints::Own), lc::kErrRefused);
}

TEST_F(XorFeedbackTest, DottedBoundsBothWaysVanishWhenDrawnTwice)
{
    const SEGMENT seg = Box(1);
    // Both thresholds have to meet the same conditions, so the checks hold for either way of
    // drawing the dots.
    for (const int threshold : {512, 10}) {
        SetDottedBoundsThreshold(threshold);
        ExpectGoneWhenDrawnTwice([&] { DrawDottedBounds(&seg); }, "dotted bounds");
        m_mem.Fill(kWhite);
        DrawDottedBounds(&seg);
        const RECT box = m_mem.BoundsOf(kBlack);
        // The limits are loose because a dotted line need not have a dot at its corner. The count
        // only asks for more than 40 pixels, against the 140 of a solid outline of this size.
        EXPECT_GE(box.left, 20) << threshold;
        EXPECT_LE(box.right, 62) << threshold;
        EXPECT_GT(m_mem.CountOf(kBlack), 40) << threshold;
        EXPECT_EQ(GetPixel(m_mem.dc(), 40, 35), kWhite) << threshold;
        // The outline is drawn a second time to take it off the page again.
        DrawDottedBounds(&seg);
    }
}

}  // namespace
