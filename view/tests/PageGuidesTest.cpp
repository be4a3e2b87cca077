#include "view/PageGuides.h"

#include "view/DrawDC.h"
#include "view/ViewTransform.h"

#include "store/PageRecords.h"
#include "store/services/ColorServices.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"
#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using lc::win::testing::MemoryDc;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kPaper = RGB(250, 240, 200);
constexpr COLORREF kBoard = RGB(100, 110, 120);
constexpr COLORREF kGuide = RGB(0, 0, 255);
constexpr COLORREF kMargin = RGB(255, 0, 255);
constexpr COLORREF kColumn = RGB(0, 200, 0);

ShortRect Rect(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    ShortRect out;
    out.left = l;
    out.top = t;
    out.right = r;
    out.bottom = b;
    return out;
}

void StoreRect(std::uint8_t* at, const ShortRect& r)
{
    lc::StoreLE16(at, static_cast<std::uint16_t>(r.left));
    lc::StoreLE16(at + 2, static_cast<std::uint16_t>(r.top));
    lc::StoreLE16(at + 4, static_cast<std::uint16_t>(r.right));
    lc::StoreLE16(at + 6, static_cast<std::uint16_t>(r.bottom));
}

// A facing spread at 20 twips a pixel with the spine at device x = 100 and page y = 0 at
// device y = 60: the left page from (40, 20) to (100, 100), the right one from (100, 20) to
// (160, 100), the pasteboard from (10, 5) to (190, 115), in a 200 x 120 view.
class PageGuidesTest : public testing::Test {
protected:
    void SetUp() override
    {
        servicetest::RegisterQuietServices();
        ColorServices color = servicetest::QuietColor();
        color.getColorRGB = [](std::int16_t index, std::int16_t, std::uint32_t* out) {
            *out = index == 2 ? kPaper : kBlack;
            return lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(color), lc::kNoErr);
        m_brushes.guide = CreateSolidBrush(kGuide);
        m_brushes.margin = CreateSolidBrush(kMargin);
        m_brushes.column = CreateSolidBrush(kColumn);
        m_brushes.pasteboard[0] = CreateSolidBrush(kBoard);
        SetPageDrawBrushes(m_brushes);

        {
            CurrentPubChange change;
            DocumentState& g = *change;
            g.settings.leftPage = Rect(-1200, -800, 0, 800);
            g.settings.rightPage = Rect(0, -800, 1200, 800);
            g.settings.pasteboardLimit = Rect(-1800, -1100, 1800, 1100);
            g.leftPageAbsent = 0;
            g.rightPagePresent = 1;
        }
        SetPlainViewTransform(1, 20, 100, 60);
        m_old = SetCurrentDrawDC(m_mem.dc());
        m_mem.Fill(kWhite);
    }
    void TearDown() override
    {
        SetCurrentDrawDC(m_old);
        FreePageDrawBrushes();
        SetPasteboardStyle(0);
        for (HBRUSH brush : {m_brushes.guide, m_brushes.margin, m_brushes.column,
                             m_brushes.pasteboard[0]})
            DeleteObject(brush);
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
    }
    COLORREF At(int x, int y) const { return GetPixel(m_mem.dc(), x, y); }
    // Ruler guides at x = -600 and 400 (device x 70 and 120) and y = 200 (device y 70); two
    // columns on the right page, the boundary's edges at x = 500 and 700 (device x 125 and 135);
    // margins: left page (50, 30) - (90, 90), right page (110, 30) - (150, 90) in device pixels.
    static void SetUpGuides()
    {
        CurrentPubChange change;
        PageRecord& page = change->page;
        SetPageGuideCount(&page, GuideAxis::Vertical, 2);
        SetPageGuide(&page, GuideAxis::Vertical, 0, -600);
        SetPageGuide(&page, GuideAxis::Vertical, 1, 400);
        SetPageGuideCount(&page, GuideAxis::Horizontal, 1);
        SetPageGuide(&page, GuideAxis::Horizontal, 0, 200);
        std::uint8_t* bytes = PageBytes(&page);
        lc::StoreLE16(bytes + 18, 2);
        std::uint8_t* edges = bytes + 32 + 84;
        for (const std::int16_t v : {200, 500, 700, 1000}) {
            lc::StoreLE16(edges, static_cast<std::uint16_t>(v));
            edges += 2;
        }
        std::uint8_t* master = PageBytes(&change->master.page);
        StoreRect(master + 448, Rect(-1000, -600, -200, 600));
        StoreRect(master + 456, Rect(200, -600, 1000, 600));
    }

    MemoryDc m_mem{200, 120};
    HDC m_old = 0;
    PageDrawBrushes m_brushes;
};

TEST_F(PageGuidesTest, PasteboardWithPagesInPaperColourAndTheirShadows)
{
    DrawPasteboard(RECT{0, 0, 200, 120});
    EXPECT_EQ(At(2, 2), kBoard) << "outside the pasteboard";
    EXPECT_EQ(At(195, 118), kBoard);
    EXPECT_EQ(At(10, 5), kBlack) << "the pasteboard's frame";
    EXPECT_EQ(At(190, 115), kBlack) << "grown by one pixel right and bottom";
    EXPECT_EQ(At(20, 50), kWhite) << "inside the pasteboard, off the pages: left as it was";

    EXPECT_EQ(At(70, 60), kPaper) << "left page";
    EXPECT_EQ(At(130, 60), kPaper) << "right page";
    EXPECT_EQ(At(40, 20), kBlack) << "page frame";
    EXPECT_EQ(At(160, 100), kBlack);
    // Shadows: right of the right page, left of the left page, and below both.
    EXPECT_EQ(At(161, 60), kBlack);
    EXPECT_EQ(At(162, 60), kBlack);
    EXPECT_EQ(At(163, 60), kWhite);
    EXPECT_EQ(At(161, 21), kWhite) << "the side shadow starts 2 pixels down";
    EXPECT_EQ(At(38, 60), kBlack);
    EXPECT_EQ(At(39, 60), kBlack);
    EXPECT_EQ(At(37, 60), kWhite);
    EXPECT_EQ(At(130, 101), kBlack);
    EXPECT_EQ(At(130, 102), kBlack);
    EXPECT_EQ(At(130, 103), kWhite);
    EXPECT_EQ(At(70, 102), kBlack);

    // One page on show: only the right page; the second style has 1-pixel shadows.
    m_mem.Fill(kWhite);
    CurrentPubChange()->leftPageAbsent = 1;
    SetPasteboardStyle(1);
    DrawPasteboard(RECT{0, 0, 200, 120});
    EXPECT_EQ(At(70, 60), kWhite);
    EXPECT_EQ(At(130, 60), kPaper);
    EXPECT_EQ(At(130, 101), kBlack);
    EXPECT_EQ(At(130, 102), kWhite);
    EXPECT_EQ(At(2, 2), kWhite) << "the default second pasteboard brush is white";
}

TEST_F(PageGuidesTest, GuidesAtTheTransformsPositions)
{
    SetUpGuides();
    DrawGuides();
    EXPECT_EQ(At(70, 25), kGuide) << "vertical guide across the pages";
    EXPECT_EQ(At(70, 99), kGuide);
    EXPECT_EQ(At(70, 19), kWhite) << "not above the pages";
    EXPECT_EQ(At(120, 25), kGuide);
    EXPECT_EQ(At(45, 70), kGuide) << "horizontal guide";
    EXPECT_EQ(At(155, 70), kGuide);
    EXPECT_EQ(At(39, 70), kWhite);

    EXPECT_EQ(At(50, 40), kMargin) << "left margin frame";
    EXPECT_EQ(At(89, 40), kMargin);
    EXPECT_EQ(At(60, 30), kMargin);
    EXPECT_EQ(At(60, 89), kMargin);
    EXPECT_EQ(At(110, 40), kMargin) << "right margin frame";
    EXPECT_EQ(At(149, 80), kMargin);
    EXPECT_EQ(At(125, 50), kColumn) << "both lines of the column boundary";
    EXPECT_EQ(At(135, 50), kColumn);
    EXPECT_EQ(At(130, 50), kWhite);
    EXPECT_EQ(At(125, 29), kWhite) << "columns run inside the margins";
    EXPECT_EQ(At(70, 50), kGuide) << "the left page has no columns";

    // Damaged counts draw only what the 120 slots hold.
    {
        CurrentPubChange change;
        SetPageGuideCount(&change->page, GuideAxis::Vertical, 32000);
        SetPageGuideCount(&change->page, GuideAxis::Horizontal, -5);
    }
    DrawGuides();
}

// The layout view's white goes only where the paper does not cover it: the picture must be the
// one of the whole area filled white first, for any area and any pages on show.
TEST_F(PageGuidesTest, OverWhiteDrawsWhatAWhiteFillAndThePasteboardDraw)
{
    constexpr COLORREF kStale = RGB(9, 99, 199);   // what the area held before
    struct Case {
        const char* what;
        RECT paint;
        std::uint16_t leftPageAbsent;
        std::uint16_t rightPagePresent;
    };
    const Case cases[] = {
        {"the whole view", {0, 0, 200, 120}, 0, 1},
        {"inside the left page", {50, 30, 90, 90}, 0, 1},
        {"across the spine and the page tops", {60, 0, 140, 50}, 0, 1},
        {"off the pages, inside the pasteboard", {12, 8, 38, 110}, 0, 1},
        {"across the pasteboard's edge", {0, 40, 60, 120}, 0, 1},
        {"the right page alone on show", {0, 0, 200, 120}, 1, 1},
        {"the left page alone on show", {30, 10, 170, 110}, 0, 0},
    };
    MemoryDc expected{200, 120};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentPubChange()->leftPageAbsent = c.leftPageAbsent;
        CurrentPubChange()->rightPagePresent = c.rightPagePresent;
        expected.Fill(kStale);
        SetCurrentDrawDC(expected.dc());
        FillRect(expected.dc(), &c.paint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawPasteboard(c.paint);
        m_mem.Fill(kStale);
        SetCurrentDrawDC(m_mem.dc());
        DrawPasteboardOverWhite(c.paint);
        int differing = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                if (GetPixel(expected.dc(), x, y) != At(x, y) && differing++ == 0)
                    ADD_FAILURE() << "first difference at " << x << ", " << y;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(PageGuidesTest, PressesNearGuidesReportTheGuideAndItsPart)
{
    SetUpGuides();
    struct Case {
        std::int16_t x, y;
        std::int16_t hit, code;
        std::uint16_t part;
    };
    const Case cases[] = {
        {-590, 0, 1, 5, 1},       // the first vertical guide, 10 units off
        {395, -700, 1, 5, 2},     // the second, near the top of the pages
        {395, -900, 0, 0, 0},     // above the pages: no guide there
        {-1100, 215, 1, 5, 120},  // the horizontal guide: slot 119
        {-500, 300, 0, 0, 0},     // between guides
        {503, 0, 1, 6, 0x101},    // the boundary's first line (right page, boundary 1)
        {697, 0, 1, 6, 0x301},    // its second line: the next column's first edge
        {600, 0, 0, 0, 0},        // between the two lines
        {500, -700, 0, 0, 0},     // outside the margins
    };
    for (const Case& c : cases) {
        std::uint16_t part = 0;
        std::int16_t code = 0;
        EXPECT_EQ(HitTestGuides(c.x, c.y, &part, &code, 15), c.hit) << c.x << ", " << c.y;
        EXPECT_EQ(code, c.code) << c.x << ", " << c.y;
        EXPECT_EQ(part, c.part) << c.x << ", " << c.y;
    }
    // The nearest of two guides within the tolerance wins.
    {
        CurrentPubChange change;
        SetPageGuide(&change->page, GuideAxis::Vertical, 1, -580);
    }
    std::uint16_t part = 0;
    std::int16_t code = 0;
    EXPECT_EQ(HitTestGuides(-583, 0, &part, &code, 15), 1);
    EXPECT_EQ(part, 2);
    EXPECT_EQ(HitTestGuides(0, 0, nullptr, &code, 15), 0);
}

}  // namespace
