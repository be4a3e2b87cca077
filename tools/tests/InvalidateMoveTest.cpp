/*
 * Checks how objects on a page are invalidated, moved, marked with handles and printed as crossed
 * boxes. The window tests share a fixture that makes a real window the current publication's, with
 * a 1:1 view, so expected pixels can be read straight from object bounds. The crossed-box test
 * draws into a memory context at printer scale instead, and the last test moves objects held in a
 * store list. Much of the state is global (current publication, view transform, current draw
 * context), so each test sets what it relies on before calling the code under test.
 */
#include "tools/Invalidate.h"
#include "tools/MoveSegments.h"

#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/tests/PubFixture.h"
#include "view/DrawDC.h"
#include "view/Handles.h"
#include "view/ViewTransform.h"

#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/Window.h"
#include "platform/win/tests/GdiTestSupport.h"

#include "store/tests/TestRecords.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

ShortRect R(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    return MakeRect(l, t, r, b);
}

// The shown flag is added to whatever NewSegment set, and it matters: DrawSegHandles draws nothing
// for an object without it.
SEGMENT Object(std::uint8_t kind, ShortRect bounds)
{
    SEGMENT seg = NewSegment(kind);
    seg.flags = static_cast<std::uint16_t>(seg.flags | kSegShown);
    seg.bounds = bounds;
    seg.wrapMode = 1;
    return seg;
}

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A window of 400 x 200 pixels as the current publication's, the view 1:1 (a page unit is a
// pixel) with no handle margins, a pasteboard of -1000..1000 on both axes.
class RedrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test registers the same class name, and RegisterClassA answers 0 for a name already
        // taken, so the window manager is reset first.
        lc::win::ResetWindowManager();
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "InvalidateTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        m_window = CreateWindowExA(0, "InvalidateTestWindow", "pub", WS_POPUP | WS_VISIBLE, 0, 0,
                                   400, 200, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0u);
        // A new visible window starts with an area to paint. Clearing it here means a later
        // invalid point comes from the test's own calls.
        ValidateRect(m_window, nullptr);
        SetPlainViewTransform(1, 1, 0, 0);
        CurrentPubChange change;
        change->windowParts.window = m_window;
        change->settings.pasteboardLimit = R(-1000, -1000, 1000, 1000);
        ResetInvalBatch(&*change);
    }
    void TearDown() override
    {
        *CurrentPubChange() = DocumentState{};
        // The publication was emptied first, so it no longer holds the handle of a window that
        // this reset removes.
        lc::win::ResetWindowManager();
    }

    // Tells whether a client point is waiting to be painted. GetUpdateRgn copies into an existing
    // region, hence the empty one created first, and FALSE keeps it from erasing the background.
    // The update area itself is left as it was, so a test can probe many points in turn.
    bool Invalid(int x, int y)
    {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(m_window, region, FALSE);
        const bool in = PtInRegion(region, x, y) != FALSE;
        DeleteObject(region);
        return in;
    }

    HWND m_window = 0;
};

TEST_F(RedrawTest, SixObjectsInvalidateTheirOwnAreasTheSeventhTheUnionOfAll)
{
    // Seven 20 x 20 boxes in a row, 50 pixels apart: the gaps between them stay valid while
    // the areas are separate.
    for (int i = 0; i < 6; ++i) {
        // Left edges run 10, 60, ... 260, so box i is centred on x = 20 + 50 * i and its right
        // edge is 30 + 50 * i.
        const auto x = static_cast<std::int16_t>(10 + 50 * i);
        SEGMENT box = Object(kSegKindBox, R(x, 10, static_cast<std::int16_t>(x + 20), 30));
        InvalSegment(&box);
    }
    EXPECT_EQ(CurrentPub().invalCount, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(Invalid(20 + 50 * i, 20)) << "box " << i;
        // A rectangle's right and bottom edges lie outside it in GDI, so (30, 30) is invalid only
        // if the area was grown past the box's bounds.
        EXPECT_TRUE(Invalid(30 + 50 * i, 30)) << "the area reaches one pixel past right, bottom";
        EXPECT_FALSE(Invalid(45 + 50 * i, 20)) << "gap after box " << i;
    }
    EXPECT_FALSE(Invalid(20, 60));

    SEGMENT seventh = Object(kSegKindBox, R(310, 50, 330, 70));
    InvalSegment(&seventh);
    EXPECT_EQ(CurrentPub().invalCount, 7);
    // The union spans 10 to 330 across and 10 to 70 down. That takes in the gaps at x = 45 to 295
    // and the point (20, 60), which no single box covers, while y = 80 and x = 340 stay outside.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Invalid(45 + 50 * i, 20)) << "gap after box " << i << " is in the union";
    EXPECT_TRUE(Invalid(20, 60)) << "the union covers the rectangle spanning all seven";
    EXPECT_FALSE(Invalid(20, 80));
    EXPECT_FALSE(Invalid(340, 20));

    // A paint resets the batch: the next object invalidates its own area again.
    ResetInvalBatch(&*CurrentPubChange());
    // Resetting the batch does not stand in for the paint: the old union must also be validated,
    // or (20, 20) would still be invalid below.
    ValidateRect(m_window, nullptr);
    SEGMENT again = Object(kSegKindBox, R(10, 100, 30, 120));
    InvalSegment(&again);
    EXPECT_TRUE(Invalid(20, 110));
    EXPECT_FALSE(Invalid(60, 110));
    EXPECT_FALSE(Invalid(20, 20));
}

TEST_F(RedrawTest, RedrawBoundsAllowForStrokesTabsAndFrames)
{
    const ShortRect base = R(100, 100, 200, 200);
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint32_t weight;
        std::uint8_t freeForm;
        ShortRect expect;
    };
    // Weights count 64 to a page unit: 2560 gives 40, and 20000 gives 312.5, rounded to 313. Ten
    // times that is 3130, so the cap of 1440 applies and 100 becomes -1340. A polygon grows only
    // when free-form, by 10 even without a stroke; a text block grows by 120 on each side.
    const Case cases[] = {
        // weight 2560: a 40-unit stroke, more than the handle margin.
        {"2-point line", kSegKindLine, 2560, 0, R(60, 60, 240, 240)},
        {"hairline", kSegKindLine, 0, 0, R(100, 100, 200, 200)},
        // a rounded stroke of 313 units x 10, capped at one inch.
        {"thick free-form polygon", kSegKindPolygon, 20000, 1, R(-1340, -1340, 1640, 1640)},
        {"unstroked free-form polygon", kSegKindPolygon, 0, 1, R(90, 90, 210, 210)},
        {"regular polygon", kSegKindPolygon, 20000, 0, R(100, 100, 200, 200)},
        {"text block", kSegKindText, 0, 0, R(-20, -20, 320, 320)},
        {"box", kSegKindBox, 20000, 0, R(100, 100, 200, 200)},
    };
    for (const Case& c : cases) {
        SEGMENT seg = Object(c.kind, base);
        if (c.kind == kSegKindLine)
            seg.line.strokeWeight = c.weight;
        if (c.kind == kSegKindPolygon) {
            seg.polygon.strokeWeight = c.weight;
            seg.polygon.outlineSelector = c.freeForm;
        }
        ShortRect out{};
        GetSegRedrawBounds(&seg, &out, true, false);
        EXPECT_EQ(out.left, c.expect.left) << c.what;
        EXPECT_EQ(out.top, c.expect.top) << c.what;
        EXPECT_EQ(out.right, c.expect.right) << c.what;
        EXPECT_EQ(out.bottom, c.expect.bottom) << c.what;
    }

    // Growth stops short of the 16-bit limits.
    SEGMENT edge = Object(kSegKindText, R(-32700, -32700, 32700, 32700));
    ShortRect out{};
    // Growing by 120 would give -32820 and 32820, which would wrap to the opposite sign in 16
    // bits. The results are held at -32767 and 32767.
    GetSegRedrawBounds(&edge, &out, true, false);
    EXPECT_EQ(out.left, -32767);
    EXPECT_EQ(out.bottom, 32767);
}

TEST_F(RedrawTest, AMoveIsPinnedToThePasteboardOnBothAxes)
{
    struct Case {
        const char* what;
        ShortRect bounds;
        std::int32_t dx, dy;
        std::int32_t expectX, expectY;
    };
    // An object that fits may move until an edge meets the limit: right edge 100 leaves 1000 - 100
    // = 900. One as wide as the pasteboard or wider ignores the requested distance on that axis:
    // -200 brings a right edge of 1200 to 1000, and 100 brings a left edge of -1100 to -1000. The
    // axes are settled independently.
    const Case cases[] = {
        {"inside, small move", R(0, 0, 100, 100), 50, -50, 50, -50},
        {"cut at the right limit", R(0, 0, 100, 100), 5000, 0, 900, 0},
        {"cut at the top limit", R(0, 0, 100, 100), 0, -5000, 0, -1000},
        // Wider than the pasteboard: x only comes back inside, and y is still limited, so
        // that its bounds cannot run past 32767.
        {"spanning x, large dy", R(-1200, 0, 1200, 100), 300, 40000, -200, 900},
        {"spanning x exactly", R(-1000, 0, 1000, 100), 300, -5000, 0, -1000},
        {"spanning y, large dx", R(0, -1000, 100, 1000), -40000, 30, -1000, 0},
        {"spanning both", R(-1100, -1100, 1000, 1000), 7, 7, 100, 100},
    };
    for (const Case& c : cases) {
        SEGMENT seg = Object(kSegKindBox, c.bounds);
        // The offset is both input and result, so each case starts with a fresh copy.
        std::int32_t offset[2] = {c.dx, c.dy};
        PinOffsetToPasteboard(&seg, offset);
        EXPECT_EQ(offset[0], c.expectX) << c.what;
        EXPECT_EQ(offset[1], c.expectY) << c.what;
    }

    // Text blocks keep room for their tabs: (4 + 1) units at 1:1.
    SEGMENT block = Object(kSegKindText, R(0, 0, 100, 100));
    // The 5 units are kept on both sides: 1000 - 5 - 100 = 895 to the right, and -1000 + 5 = -995
    // upwards.
    std::int32_t offset[2] = {5000, -5000};
    PinOffsetToPasteboard(&block, offset);
    EXPECT_EQ(offset[0], 895);
    EXPECT_EQ(offset[1], -995);

    // Each coordinate is cut by itself: h stops at the limit while v, already inside, is
    // unchanged.
    const ShortPoint p = PinPagePointToPasteboard(-30000, 400);
    EXPECT_EQ(p.h, -1000);
    EXPECT_EQ(p.v, 400);
}

TEST_F(RedrawTest, SelectionHandlesDrawAndEraseInThePublicationWindow)
{
    SetHandleMetrics(6, 3);
    const HDC dc = GetDC(m_window);
    const RECT all{0, 0, 400, 200};
    // A known white background lets any drawn pixel show, and lets the erase be checked by white
    // coming back.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const COLORREF white = RGB(255, 255, 255);
    SEGMENT box = Object(kSegKindBox, R(100, 50, 200, 150));
    DrawSegHandles(&box, 1);
    EXPECT_NE(GetPixel(dc, 100, 50), white) << "top-left corner handle";
    EXPECT_NE(GetPixel(dc, 150, 50), white) << "top middle handle";
    EXPECT_EQ(GetPixel(dc, 150, 100), white) << "nothing in the middle";
    DrawSegHandles(&box, 0);
    EXPECT_EQ(GetPixel(dc, 100, 50), white) << "drawn twice: gone";
    EXPECT_EQ(GetPixel(dc, 150, 50), white);

    SEGMENT line = Object(kSegKindLine, R(20, 20, 60, 80));
    // The line rises from bottom left to top right, so the bounds' top-left corner (20, 20) is not
    // an end point and must stay white.
    line.line.start = ShortPoint(20, 80);
    line.line.end = ShortPoint(60, 20);
    DrawSegHandles(&line, 1);
    EXPECT_NE(GetPixel(dc, 20, 80), white) << "a line's handles sit on its end points";
    EXPECT_NE(GetPixel(dc, 60, 20), white);
    EXPECT_EQ(GetPixel(dc, 20, 20), white);
    DrawSegHandles(&line, 0);

    // Not shown: nothing drawn.
    box.flags = static_cast<std::uint16_t>(box.flags & ~kSegShown);
    // The box's handles were erased earlier, so a white pixel here shows that this call drew
    // nothing.
    DrawSegHandles(&box, 1);
    EXPECT_EQ(GetPixel(dc, 100, 50), white);
    ReleaseDC(m_window, dc);
}

TEST(CrossedBoxTest, PrintsTheOutlineAndDiagonalsAndALineTwentyUnitsThick)
{
    // A printer at 600 dots per inch: 20 page units are 8 dots.
    SetPlainViewTransform(5, 12, 0, 0);
    // 20 * 5 / 12 is 8.33, cut to 8. The dot positions below rest on this scale.
    ASSERT_EQ(PageToDeviceDistX(20), 8);
    lc::win::testing::MemoryDc mem(600, 300);
    mem.Fill(RGB(255, 255, 255));
    const HDC previous = SetCurrentDrawDC(mem.dc());
    const COLORREF black = RGB(0, 0, 0);

    // A zero-height object 1200 units (500 dots) wide: one line 8 dots thick, not 500.
    SEGMENT flat = Object(kSegKindImage, R(120, 240, 1320, 240));
    // The object starts at dot (50, 100) and is 500 dots wide. Black at y = 102 shows a thick
    // line, and white at 90 and 110 shows that its thickness does not come from the width.
    EXPECT_EQ(DrawSegAsCrossedBox(&flat, nullptr), 0);
    EXPECT_EQ(GetPixel(mem.dc(), 300, 100), black);
    EXPECT_EQ(GetPixel(mem.dc(), 300, 102), black);
    EXPECT_EQ(GetPixel(mem.dc(), 300, 110), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem.dc(), 300, 90), RGB(255, 255, 255));
    const RECT line = mem.BoundsOf(black);
    EXPECT_LE(line.bottom - line.top, 10);

    // A box: a one-pixel outline and both diagonals, nothing else inside.
    mem.Fill(RGB(255, 255, 255));
    SEGMENT box = Object(kSegKindImage, R(240, 240, 1200, 600));   // dots 100,100 - 500,250
    EXPECT_EQ(DrawSegAsCrossedBox(&box, nullptr), 0);
    EXPECT_EQ(GetPixel(mem.dc(), 300, 100), black);
    EXPECT_EQ(GetPixel(mem.dc(), 100, 200), black);
    EXPECT_EQ(GetPixel(mem.dc(), 300, 101), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem.dc(), 300, 175), black) << "the crossing of the diagonals";
    // At y = 140 the diagonals pass near x = 207 and x = 393, so the point between them must be
    // white.
    EXPECT_EQ(GetPixel(mem.dc(), 300, 140), RGB(255, 255, 255));

    // Inverted bounds print nothing.
    mem.Fill(RGB(255, 255, 255));
    SEGMENT inverted = Object(kSegKindImage, R(240, 240, 1200, 600));
    // Left is now 1300, beyond the right edge of 1200. The call still answers 0, so this is not
    // treated as an error.
    inverted.bounds.left = 1300;
    EXPECT_EQ(DrawSegAsCrossedBox(&inverted, nullptr), 0);
    EXPECT_EQ(mem.CountOf(black), 0);
    // The memory context ends with this test, so the previous draw context is put back while it
    // still exists.
    SetCurrentDrawDC(previous);
}

}  // namespace

namespace {

// One object of each kind the move treats apart, on a page of the store's fixture.
TEST(OffsetSegmentTest, MovesBoundsAndEndPointsButNeverACounterpart)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    CurrentPubChange()->settings.pasteboardLimit = MakeRect(-30000, -20000, 30000, 20000);
    const HSTORELIST list = pub.PageObjects();
    const std::int32_t line = pub.AddObject(list, kSegKindLine, [](SEGMENT* seg) {
        seg->bounds = MakeRect(100, 100, 300, 200);
        seg->line.start = ShortPoint(100, 100);
        seg->line.end = ShortPoint(300, 200);
    });
    const std::int32_t counterpart = pub.AddObject(list, kSegKindText, [](SEGMENT* seg) {
        seg->bounds = MakeRect(0, 0, 100, 100);
        seg->frameFlags = kFrameIsContent;
    });
    const std::int32_t far = pub.AddObject(list, kSegKindBox, [](SEGMENT* seg) {
        seg->bounds = MakeRect(29000, 0, 29500, 100);
    });

    // Moves one stored object by its id and returns the result. The id is turned into an index on
    // each call, and the element stays locked while OffsetSegment works on it. The copy is taken
    // before the release, because the pointer should not be used after it.
    const auto move = [&](std::int32_t key, std::int32_t dx, std::int32_t dy) {
        SEGMENT* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
        EXPECT_NE(seg, nullptr);
        const std::int32_t offset[2] = {dx, dy};
        EXPECT_EQ(OffsetSegment(&seg, offset, false, true, nullptr), 0);
        SEGMENT copy = *seg;
        lc::IgnoreCode(FSReleaseElement(list), "read into a copy");
        return copy;
    };
    const SEGMENT movedLine = move(line, 40, -30);
    // Both the bounds and the end points shift by (40, -30): 100 becomes 140 across and 70 down,
    // and the end's 200 becomes 170.
    EXPECT_EQ(V(movedLine.bounds.left), 140);
    EXPECT_EQ(V(movedLine.bounds.top), 70);
    EXPECT_EQ(V(movedLine.line.start.h), 140);
    EXPECT_EQ(V(movedLine.line.end.v), 170);

    // The call answers 0 for a counterpart too, so staying put is not reported as a failure.
    const SEGMENT unmoved = move(counterpart, 40, -30);
    EXPECT_EQ(V(unmoved.bounds.left), 0) << "a counterpart moves only with its frame";

    // Pinned: the box stops with its right edge on the pasteboard's inner limit.
    const SEGMENT pinned = move(far, 5000, 0);
    // Unpinned, the right edge would reach 29500 + 5000 = 34500, past both the pasteboard and the
    // 16-bit range. It stops short of 30000 by the current horizontal redraw margin.
    EXPECT_EQ(V(pinned.bounds.right), 30000 - CurrentRedrawMargins().hx);
}

}  // namespace
