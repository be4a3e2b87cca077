#include "view/Rulers.h"

#include "view/MouseTracking.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"
#include "view/tests/SnapPageSupport.h"

#include "store/PageRecords.h"
#include "store/services/PaletteServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(w, m, wp, lp);
}

// 96 pixels to the inch at `zoom` (256 = 100 %), page point (0, 0) at device (ox, oy).
void SetView(std::int16_t zoom, std::int16_t ox, std::int16_t oy)
{
    ASSERT_EQ(SetViewTransform(ViewRecord{96, 96, 1440, 1440, zoom, ox, oy}), 1);
}

void SetOptions(std::uint16_t options)
{
    CurrentPubChange change;
    change->settings.options = options;
}

void SetZero(std::int32_t x, std::int32_t y)
{
    RulerState s = GetRulerState();
    s.zeroX = x;
    s.zeroY = y;
    s.zeroPlaced = 1;
    PutRulerState(s);
}

class RulersTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        *CurrentPubChange() = DocumentState{};
        SetPubWindowMetrics(PubWindowMetrics{16, 18, 0, 24});
        SetView(256, 0, 0);
        SetRulerUnits(1, 1);
    }
    void TearDown() override
    {
        SetRulerDragPoll(nullptr);
        SetRulerHooks(RulerHooks{});
        FreeRulerBrushes();
        *CurrentPubChange() = DocumentState{};
        lc::win::ResetWindowManager();
    }
    // A publication window with the three ruler windows placed as the layout places them.
    void MakeWindows()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "RulerTestPub";
        ASSERT_NE(RegisterClassA(&wc), 0);
        ASSERT_EQ(RegisterRulerClass(), 1);
        m_pub = CreateWindowExA(0, "RulerTestPub", "pub", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0,
                                0, 0, nullptr);
        ASSERT_NE(m_pub, 0u);
        {
            CurrentPubChange change;
            change->windowParts.window = m_pub;
            change->viewGeometry.viewRect = ShortRect{18, 16, 300, 200};
            change->settings.options = static_cast<std::uint16_t>(
                change->settings.options | kViewOptionRulers | kViewOptionGuidesShown);
        }
        ASSERT_EQ(CreateRulerWindows(m_pub), 1);
        const PubWindowParts parts = CurrentPub().windowParts;
        MoveWindow(parts.hRuler, 18, 0, 282, 16, FALSE);
        MoveWindow(parts.vRuler, 0, 16, 18, 184, FALSE);
        MoveWindow(parts.zeroBox, 0, 0, 18, 16, FALSE);
        for (HWND w : {parts.hRuler, parts.vRuler, parts.zeroBox})
            ShowWindow(w, SW_SHOWNA);
    }
    static bool Black(HWND w, int x, int y)
    {
        const HDC dc = GetDC(w);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        return c == kBlack;
    }

    HWND m_pub = 0;
};

TEST_F(RulersTest, TickLevelKeepsTicksTwoPixelsApart)
{
    struct Case {
        std::uint16_t unit;
        std::int16_t zoom;
        std::int16_t level;
        std::int16_t ticks;
    };
    // Inches at 100 %: 2 pixels are 30 twips; 32 ticks are 45 twips apart and pass, 64 are
    // 22 and fail. At 50 % (60 twips) 16 ticks (90) pass and 32 (45) fail; at 400 % 64 would
    // pass but the row has no tick length for that level.
    const Case cases[] = {
        {1, 256, 5, 32}, {1, 512, 4, 16}, {1, 64, 5, 32},
        {0, 256, 3, 24},   // picas: 1440 / 24 = 60, 1440 / 72 = 20
        {6, 256, 2, 15},   // custom, no step: 5 x 240 / 15 = 80; the fourth level has no tick
    };
    for (const Case& c : cases) {
        SetView(c.zoom, 0, 0);
        SetRulerUnits(1, c.unit);
        const RulerAxis v = GetRulerState().v;
        const std::int32_t spacing = DeviceToPageDistY(2);
        EXPECT_EQ(v.level, ChooseTickLevel(RulerUnit(c.unit), v.unitLength, spacing));
        if (c.unit == 6) {
            EXPECT_EQ(v.unitLength, 240) << "the custom unit with no step set";
        }
        EXPECT_EQ(v.level, c.level) << "unit " << c.unit << " zoom " << c.zoom;
        EXPECT_EQ(v.ticks, c.ticks) << "unit " << c.unit << " zoom " << c.zoom;
    }
}

TEST_F(RulersTest, CustomUnitTakesThePublicationStep)
{
    {
        CurrentPubChange change;
        change->settings.verticalRulerStep = 360;
    }
    SetRulerUnits(1, kRulerCustomUnit);
    EXPECT_EQ(GetRulerState().v.unitLength, 360);
    {
        CurrentPubChange change;
        change->settings.verticalRulerStep = 0;
    }
    SetRulerUnits(1, kRulerCustomUnit);
    EXPECT_EQ(GetRulerState().v.unitLength, 240);
}

TEST_F(RulersTest, HeightsOfCoarserLevelsOverwriteFinerOnes)
{
    // 32 ticks to the inch on a ruler 16 pixels thick: (length x 16 + 16) / 16 for the
    // lengths 16, 9, 7, 5, 3, 1.
    const RulerAxis h = GetRulerState().h;
    ASSERT_EQ(h.ticks, 32);
    const struct {
        int index;
        int height;
    } expected[] = {{0, 17}, {16, 10}, {8, 8}, {24, 8}, {4, 6}, {12, 6}, {2, 4}, {30, 4},
                    {1, 2},  {3, 2},   {31, 2}};
    for (const auto& e : expected)
        EXPECT_EQ(h.heights[e.index], e.height) << "index " << e.index;
    for (int i = 32; i < kRulerHeightSlots; ++i)
        EXPECT_EQ(h.heights[i], 0);
}

TEST_F(RulersTest, HorizontalRulerShowsThirtyTwoTicksToTheInch)
{
    MakeWindows();
    // Page x = 0 at the ruler's left end.
    SetView(256, 18, 16);
    SetRulerUnits(1, 1);
    const HWND ruler = CurrentPub().windowParts.hRuler;
    InvalidateRect(ruler, nullptr, TRUE);
    UpdateWindow(ruler);
    // Row 14 is above the frame line: every tick reaches it, 3 pixels apart at 96 dpi.
    for (int x = 0; x < 250; ++x)
        EXPECT_EQ(Black(ruler, x, 14), x % 3 == 0) << "x " << x;
    // The half-inch tick is 10 pixels high, the quarter-inch one 8.
    EXPECT_TRUE(Black(ruler, 48, 6));
    EXPECT_FALSE(Black(ruler, 48, 5));
    EXPECT_TRUE(Black(ruler, 24, 8));
    EXPECT_FALSE(Black(ruler, 24, 7));
    // The frame shows at the bottom and right only.
    EXPECT_TRUE(Black(ruler, 1, 15));
    EXPECT_TRUE(Black(ruler, 281, 3));
    EXPECT_FALSE(Black(ruler, 50, 0));
}

TEST_F(RulersTest, VerticalRulerTicksFollowTheZeroPoint)
{
    MakeWindows();
    SetView(256, 18, 16);
    SetRulerUnits(1, 1);
    SetZero(0, 30);   // 2 pixels down
    const HWND ruler = CurrentPub().windowParts.vRuler;
    InvalidateRect(ruler, nullptr, TRUE);
    UpdateWindow(ruler);
    for (int y = 0; y < 150; ++y)
        EXPECT_EQ(Black(ruler, 16, y), (y - 2) % 3 == 0 && y >= 2) << "y " << y;
}

TEST_F(RulersTest, LabelsShowTheMagnitudeEitherSideOfTheZero)
{
    // Zero 1.5 inches in: the labels one inch either side both read "1", right-aligned on
    // their ticks at 48 and 240.
    lc::win::testing::MemoryDc mem(300, 16);
    mem.Fill(RGB(255, 255, 255));
    SetZero(2160, 0);
    DrawHRulerTicks(mem.dc(), 300, 0);
    const std::vector<COLORREF> pixels = mem.Pixels();
    // Only the labels reach the top rows between inch ticks.
    const auto ink = [&](int tick) {
        int n = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = tick - 12; x < tick; ++x)
                n += pixels[static_cast<std::size_t>(y * 300 + x)] == kBlack ? 1 : 0;
        return n;
    };
    EXPECT_GT(ink(48), 0);
    EXPECT_EQ(ink(48), ink(240));
    EXPECT_NE(ink(144), 0) << "the zero is labelled too";
}

TEST_F(RulersTest, RulerSnapping)
{
    struct Case {
        bool snapToRulers;
        std::int32_t zero;
        std::int16_t device;
        std::int32_t expected;   // -99999: any value that maps back to the same pixel
    };
    const Case cases[] = {
        // On: the nearest 32nd of an inch (45 twips) from the zero point, halves away from 0.
        {true, 0, 10, 135},     // 150 twips
        {true, 0, -10, -135},
        {true, 100, 10, 145},   // 50 from the zero point: one tick
        {true, 0, 48, 720},
        // Off: the coarsest value at the same pixel.
        {false, 0, 48, 720},
        {false, 0, 96, 1440},
        {false, 0, 10, -99999},
        {false, 7, 33, -99999},
    };
    for (const Case& c : cases) {
        SetOptions(c.snapToRulers ? kViewSnapToRulers : 0);
        SetZero(c.zero, c.zero);
        const std::int32_t x = SnapToRulerX(c.device);
        const std::int32_t y = SnapToRulerY(c.device);
        EXPECT_EQ(x, y);
        if (c.expected != -99999) {
            EXPECT_EQ(x, c.expected) << "device " << c.device << " zero " << c.zero;
        }
        if (!c.snapToRulers) {
            EXPECT_EQ(LongPageToDeviceX(x), c.device) << "device " << c.device;
        }
    }
    // Off, every pixel reads back as itself.
    SetOptions(0);
    SetZero(0, 0);
    for (std::int16_t d = -50; d < 200; ++d)
        ASSERT_EQ(LongPageToDeviceX(SnapToRulerX(d)), d) << d;
}

TEST_F(RulersTest, MinorTickSnapCountsWholeTicksFromTheZero)
{
    SetOptions(kViewSnapToRulers);
    SetZero(100, 0);
    std::int32_t offset = 0;
    // 150 twips rounds to 145 (one tick past the zero); plus half a tick, one whole tick.
    const std::int16_t d = SnapToMinorTick(10, &offset, false);
    EXPECT_EQ(offset, 45);
    EXPECT_EQ(d, LongPageToDeviceX(145));
}

TEST_F(RulersTest, ZeroPointDragChangesTheAxesReleasedInsideTheView)
{
    MakeWindows();
    SetView(256, 0, 0);
    SetRulerUnits(1, 1);
    struct Case {
        ShortPoint release;
        std::int32_t zeroX;
        std::int32_t zeroY;
    };
    // The view is (18, 16)-(300, 200).
    const Case cases[] = {
        {ShortPoint(96, 48), 1440, 720},
        {ShortPoint(5, 48), 300, 720},      // left of the view: x keeps its zero
        {ShortPoint(96, 250), 1440, 400},   // below it: y keeps its zero
        {ShortPoint(-40, -40), 300, 400},
    };
    static std::vector<ShortPoint> script;
    static std::size_t at;
    SetRulerDragPoll([](HWND, ShortPoint* p) -> std::uint16_t {
        if (at >= script.size())
            return 0;
        *p = script[at++];
        return at < script.size() ? kDragLeft : 0;
    });
    int moved = 0;
    static int* movedCount;
    movedCount = &moved;
    PaletteServices palettes = servicetest::QuietPalettes();
    palettes.refreshControlPalette = [] { ++*movedCount; };
    ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
    for (const Case& c : cases) {
        SetZero(300, 400);
        script = {ShortPoint(30, 30), ShortPoint(60, 40), c.release};
        at = 0;
        TrackZeroPointDrag();
        const RulerState s = GetRulerState();
        EXPECT_EQ(s.zeroX, c.zeroX) << c.release.h << "," << c.release.v;
        EXPECT_EQ(s.zeroY, c.zeroY) << c.release.h << "," << c.release.v;
    }
    EXPECT_EQ(moved, 4);
}

// The zero point is the publication's: dragging it marks the publication changed.
TEST_F(RulersTest, AZeroPointDragMarksThePublicationChanged)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    MakeWindows();
    SetView(256, 0, 0);
    SetRulerUnits(1, 1);
    ASSERT_EQ(FSCommit(CurrentPub().store), lc::kNoErr);
    ASSERT_EQ(FSHasChanges(CurrentPub().store), 0);
    static std::vector<ShortPoint> script;
    static std::size_t at;
    script = {ShortPoint(30, 30), ShortPoint(96, 48)};
    at = 0;
    SetRulerDragPoll([](HWND, ShortPoint* p) -> std::uint16_t {
        if (at >= script.size())
            return 0;
        *p = script[at++];
        return at < script.size() ? kDragLeft : 0;
    });
    TrackZeroPointDrag();
    EXPECT_EQ(GetRulerState().zeroX, 1440);
    EXPECT_NE(FSHasChanges(CurrentPub().store), 0);
}

TEST_F(RulersTest, ResetZeroPoint)
{
    {
        CurrentPubChange change;
        change->settings.leftPage = ShortRect{-12240, 0, 0, 15840};
        change->settings.rightPage = ShortRect{0, 0, 12240, 15840};
        change->leftPageAbsent = 0;
        change->rightPagePresent = 1;
    }
    static int refreshed = 0;
    refreshed = 0;
    PaletteServices palettes = servicetest::QuietPalettes();
    palettes.refreshControlPalette = [] { ++refreshed; };
    ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
    SetZero(500, 500);
    ResetZeroPoint();
    EXPECT_EQ(GetRulerState().zeroX, -12240);
    EXPECT_EQ(GetRulerState().zeroY, 0);
    EXPECT_EQ(refreshed, 1) << "the control palette's origin follows";
    {
        CurrentPubChange change;
        change->settings.pageSideBits = kPageSideRightToLeft;
    }
    ResetZeroPoint();
    EXPECT_EQ(GetRulerState().zeroX, 12240) << "right-to-left: the right edge";
    SetZero(500, 500);
    SetOptions(kViewOptionZeroLocked);
    ResetZeroPoint();
    EXPECT_EQ(GetRulerState().zeroX, 500) << "locked";
    EXPECT_EQ(refreshed, 2) << "a locked zero point stays, and so does the palette";
}

// A publication whose zero point was never placed gets it at the corner of the page on show
// when its rulers first paint (the first page of facing pages stands alone on the right), and
// keeps it from then on.
TEST_F(RulersTest, FirstPaintPlacesTheZeroPointAtThePageCorner)
{
    MakeWindows();
    {
        CurrentPubChange change;
        change->settings.leftPage = ShortRect{-12240, -7920, 0, 7920};
        change->settings.rightPage = ShortRect{0, -7920, 12240, 7920};
        change->leftPageAbsent = 1;
        change->rightPagePresent = 1;
    }
    EXPECT_EQ(GetRulerState().zeroPlaced, 0);
    const HWND ruler = CurrentPub().windowParts.hRuler;
    InvalidateRect(ruler, nullptr, TRUE);
    UpdateWindow(ruler);
    EXPECT_EQ(GetRulerState().zeroX, 0);
    EXPECT_EQ(GetRulerState().zeroY, -7920);
    SetZero(700, 700);
    InvalidateRect(ruler, nullptr, TRUE);
    UpdateWindow(ruler);
    EXPECT_EQ(GetRulerState().zeroX, 700) << "placed once";
}

TEST_F(RulersTest, PointSnapping)
{
    SetUpSnapPage(1000, 3000);
    SetSnapDistance(4);   // 60 twips at 100 %
    struct Case {
        std::uint16_t options;
        ShortPoint in;
        ShortPoint out;
        std::uint16_t flags;
    };
    const std::uint16_t guides = kViewSnapToGuides;
    const std::uint16_t rulers = kViewSnapToRulers;
    const Case cases[] = {
        {guides, ShortPoint(1040, 3050), ShortPoint(1000, 3000), kSnapX | kSnapY},
        {guides, ShortPoint(1100, 2900), ShortPoint(1100, 2900), 0},   // beyond the distance
        {guides, ShortPoint(20, 5000), ShortPoint(0, 5000), kSnapX},   // page edge
        {0, ShortPoint(1040, 3050), ShortPoint(1040, 3050), 0},
        // Rulers: 45-twip ticks; the ruler value wins when at least as close as the guide.
        {rulers, ShortPoint(1040, 3050), ShortPoint(1035, 3060), kSnapX | kSnapY},
        {guides | rulers, ShortPoint(1003, 3050), ShortPoint(1000, 3060), kSnapX | kSnapY},
        {guides | rulers, ShortPoint(1040, 3002), ShortPoint(1035, 3000), kSnapX | kSnapY},
        // Outside the pasteboard on x: left alone; y is limited to the pasteboard.
        {guides | rulers, ShortPoint(21000, 3000), ShortPoint(21000, 3000), 0},
        {0, ShortPoint(5, -9000), ShortPoint(5, -5000), 0},
    };
    for (const Case& c : cases) {
        SetOptions(c.options);
        ShortPoint out{};
        const std::uint16_t flags = SnapPagePoint(&c.in, &out, kSnapModeAll);
        EXPECT_EQ(out.h, c.out.h) << c.in.h << "," << c.in.v << " options " << c.options;
        EXPECT_EQ(out.v, c.out.v) << c.in.h << "," << c.in.v << " options " << c.options;
        EXPECT_EQ(flags, c.flags) << c.in.h << "," << c.in.v << " options " << c.options;
    }
}

TEST_F(RulersTest, MarkersFollowTheMouseAndSurviveARepaint)
{
    MakeWindows();
    const HWND ruler = CurrentPub().windowParts.hRuler;
    InvalidateRect(ruler, nullptr, TRUE);
    UpdateWindow(ruler);
    const auto column = [&](int x) {
        std::vector<bool> c;
        for (int y = 0; y < 16; ++y)
            c.push_back(Black(ruler, x, y));
        return c;
    };
    const std::vector<bool> before = column(40);
    MoveRulerMarkers(ShortPoint(57, 60));   // x 57 - 18 + 1 = 40 in the ruler
    const std::vector<bool> marked = column(40);
    EXPECT_NE(marked, before);
    // A repaint takes the marker off and puts it back.
    InvalidateRect(ruler, nullptr, TRUE);
    UpdateWindow(ruler);
    EXPECT_EQ(column(40), marked);
    MoveRulerMarkers(ShortPoint(100, 60));
    EXPECT_EQ(column(40), before);
    EXPECT_NE(column(83), column(84));
}

}  // namespace
