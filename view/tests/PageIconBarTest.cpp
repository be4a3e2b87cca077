#include "view/PageIconBar.h"

#include "view/MouseTracking.h"
#include "view/WindowChildren.h"

#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/tests/PubFixture.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/tests/TestPaths.h"
#include "platform/win/Clock.h"
#include "platform/win/FontMetrics.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kIcon = 24;

LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(w, m, wp, lp);
}

class PageIconBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        *CurrentPubChange() = DocumentState{};
        SetPubWindowMetrics(PubWindowMetrics{16, 18, 10, kIcon});
        SetPageIconBarHooks(PageIconBarHooks{});
    }
    void TearDown() override
    {
        UnregisterAllServices();
        SetPageIconBarPoll(nullptr);
        *CurrentPubChange() = DocumentState{};
        lc::win::ResetWindowManager();
    }
    // A publication of `count` pages from `first`, current page `current`, and a bar
    // `width` pixels wide.
    void MakeBar(int width, std::int16_t count, std::int16_t first, std::int16_t current,
                 std::uint16_t options)
    {
        MakeWindows(width);
        CurrentPubChange change;
        change->settings.pageCount = count;
        change->settings.firstPageNumber = first;
        change->settings.currentPage = current;
        change->settings.options = options;
        change->page.masterId = kNoMasterPageId;
    }
    // A double-sided publication of four pages on page 2, the page switching's services quiet,
    // and a bar 400 pixels wide: a click turns its page.
    void MakePagedBar()
    {
        servicetest::RegisterQuietServices();
        ASSERT_EQ(m_paged.BuildPaged({.options = kDefaultsDoubleSided, .pages = 4}), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(2, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_EQ(CurrentPub().settings.currentPage, 2);
        MakeWindows(400);
    }
    void MakeWindows(int width)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "IconBarTestPub";
        ASSERT_NE(RegisterClassA(&wc), 0);
        ASSERT_EQ(RegisterPageIconBarClass(), 1);
        m_pub = CreateWindowExA(0, "IconBarTestPub", "pub", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                0, 0, 0, nullptr);
        m_bar = CreateWindowExA(0, kPageIconBarClassName, "", WS_CHILD | WS_VISIBLE, 0, 270, width,
                                30, m_pub, 0, 0, nullptr);
        ASSERT_NE(m_bar, 0u);
        CurrentPubChange change;
        change->windowParts.window = m_pub;
        change->windowParts.iconBar = m_bar;
    }
    void Paint()
    {
        InvalidateRect(m_bar, nullptr, TRUE);
        UpdateWindow(m_bar);
    }
    COLORREF Pixel(int x, int y)
    {
        const HDC dc = GetDC(m_bar);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(m_bar, dc);
        return c;
    }
    // The number of black pixels in icon cell x .. x + kIcon.
    int BlackIn(int x)
    {
        int n = 0;
        for (int i = x; i < x + kIcon; ++i)
            for (int y = 0; y < 20; ++y)
                n += Pixel(i, y) == kBlack ? 1 : 0;
        return n;
    }
    LRESULT Click(int x, int y, UINT message = WM_LBUTTONDOWN)
    {
        return SendMessageA(m_bar, message, 0, MAKELPARAM(x, y));
    }

    PubFixture m_paged;
    HWND m_pub = 0;
    HWND m_bar = 0;
};

TEST_F(PageIconBarTest, LabelsKeepTheLastThreeDigits)
{
    const struct {
        std::int32_t number;
        const char* label;
    } cases[] = {{7, "7"}, {42, "42"}, {999, "999"}, {1234, "234"}, {9001, "001"}};
    for (const auto& c : cases) {
        char label[8];
        PageIconLabel(c.number, label);
        EXPECT_STREQ(label, c.label) << c.number;
    }
}

TEST_F(PageIconBarTest, InsertCommandsOfThePageMenu)
{
    const struct {
        std::int16_t count;
        std::int16_t first;
        bool facing;
        bool keep;
        std::int16_t add;
    } cases[] = {
        {998, 1, false, true, 1},    // 999 in all
        {998, 1, true, true, 1},     // facing, but two would make 1000: one page
        {997, 1, true, true, 2},
        {999, 1, true, false, 1},
        {10, 9990, false, false, 1}, // ... and the numbers stop at 9999
        {10, 9989, false, true, 1},
    };
    for (const auto& c : cases) {
        std::int16_t add = 0;
        EXPECT_EQ(PageMenuInsertAllowed(c.count, c.first, c.facing, &add), c.keep)
            << c.count << " from " << c.first << (c.facing ? " facing" : "");
        EXPECT_EQ(add, c.add) << c.count << " from " << c.first;
    }
}

TEST_F(PageIconBarTest, RangeThatDoesNotFitGetsArrowsAndOneIconLess)
{
    // Single-sided: the icons start at (3 x 24 + 1) / 2 = 36; room for 5 icons.
    MakeBar(36 + 5 * kIcon, 7, 1, 1, 0);
    Paint();
    PageIconBarState s = GetPageIconBarState();
    EXPECT_EQ(s.arrowsShown, 1);
    EXPECT_EQ(s.endShown - s.firstShown, 4);
    EXPECT_EQ(s.firstShown, 1);
    EXPECT_EQ(s.iconsX, 36 + kIcon / 2);
    EXPECT_EQ(s.roomWidth, 4 * kIcon);
    // Centred on page 6: the range ends at the last page.
    const HDC dc = GetDC(m_bar);
    DrawPageIconRange(dc, 6);
    ReleaseDC(m_bar, dc);
    s = GetPageIconBarState();
    EXPECT_EQ(s.firstShown, 4);
    EXPECT_EQ(s.endShown, 8);
    EXPECT_EQ(s.savedFirst, 6);
}

TEST_F(PageIconBarTest, PaintsIconsAndTurnsPagesOnAClick)
{
    // Double-sided: two masters, page icons from (5 x 24 + 1) / 2 = 60; everything fits.
    MakePagedBar();
    Paint();
    const PageIconBarState s = GetPageIconBarState();
    ASSERT_EQ(s.arrowsShown, 0);
    ASSERT_EQ(s.iconsX, 60);
    EXPECT_EQ(s.highlighted, 2);
    // Icons are drawn in each cell; the current page's is filled.
    const int plain = BlackIn(s.iconsX);   // page 1
    EXPECT_GT(plain, 20);
    EXPECT_GT(BlackIn(0), 20);             // left master
    EXPECT_GT(BlackIn(kIcon), 20);         // right master
    EXPECT_GT(BlackIn(s.iconsX + kIcon), plain * 2) << "page 2 highlighted";
    // Past the last icon the bar is white above its bottom band.
    EXPECT_EQ(Pixel(s.iconsX + 4 * kIcon + 10, 5), kWhite);

    Click(s.iconsX + 2 * kIcon + 5, 10);   // page 3
    EXPECT_EQ(CurrentPub().settings.currentPage, 3);
    const std::int32_t entered = CurrentPub().page.id;
    ASSERT_EQ(m_paged.PageIds().size(), 4u);
    EXPECT_EQ(entered, m_paged.PageIds()[2]) << "page 3's record entered";
    Click(s.iconsX + 4 * kIcon + 5, 10);   // no page there
    EXPECT_EQ(CurrentPub().settings.currentPage, 3);
}

// Before the page turns, the text wrap that waits is recomputed and the pending undo made
// final (the tools' table); in help mode a click only leaves help mode (the shell's table).
TEST_F(PageIconBarTest, AClickRecomputesTheWaitingWrapBeforeTheTurnUnlessItLeavesHelpMode)
{
    static std::vector<std::string> order;
    static bool helpMode = false;
    order.clear();
    helpMode = false;
    MakePagedBar();
    ToolsServices tools = servicetest::QuietTools();
    tools.recomputePendingTextWrap = [] {
        order.push_back("wrap on page " + std::to_string(CurrentPub().settings.currentPage));
    };
    tools.commitUndo = [] {
        order.push_back("commit on page " + std::to_string(CurrentPub().settings.currentPage));
    };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    ShellServices shell = servicetest::QuietShell();
    shell.leaveHelpMode = [] {
        order.push_back("leave help");
        return std::exchange(helpMode, false);
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    Paint();
    const PageIconBarState s = GetPageIconBarState();

    helpMode = true;
    Click(s.iconsX + 2 * kIcon + 5, 10);
    EXPECT_EQ(order, std::vector<std::string>{"leave help"});
    EXPECT_EQ(CurrentPub().settings.currentPage, 2);
    order.clear();
    Click(s.iconsX + 2 * kIcon + 5, 10);
    EXPECT_EQ(order,
              (std::vector<std::string>{"leave help", "wrap on page 2", "commit on page 2"}));
    EXPECT_EQ(CurrentPub().settings.currentPage, 3);
}

TEST_F(PageIconBarTest, MasterIconsAreFoundByIndex)
{
    MakeBar(400, 4, 1, 1, 0x0001);
    Paint();
    std::int16_t master = 0;
    EXPECT_EQ(PageIconBarClick(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5), &master), kLeftMasterId);
    EXPECT_EQ(master, 1);
    EXPECT_EQ(PageIconBarClick(WM_LBUTTONDOWN, 0, MAKELPARAM(kIcon + 5, 5), &master),
              kRightMasterId);
    EXPECT_EQ(master, 1);
    {
        CurrentPubChange change;
        change->settings.options = 0;   // single-sided
    }
    Paint();
    EXPECT_EQ(PageIconBarClick(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5), &master), kRightMasterId);
    EXPECT_EQ(master, 1);
    // A pick of a master with none applied to the page beeps and turns nowhere.
    lc::win::ClearBeeps();
    Click(5, 5);
    EXPECT_EQ(CurrentPub().settings.currentPage, 1) << "no page turned";
    EXPECT_EQ(lc::win::Beeps().size(), 1u);
}

TEST_F(PageIconBarTest, RefreshMovesTheHighlightOrTheRange)
{
    MakeBar(36 + 5 * kIcon, 20, 1, 1, 0);
    Paint();
    ASSERT_EQ(GetPageIconBarState().firstShown, 1);
    {
        CurrentPubChange change;
        change->settings.currentPage = 3;
    }
    RefreshPageIconBar(3);
    PageIconBarState s = GetPageIconBarState();
    EXPECT_EQ(s.highlighted, 3);
    EXPECT_EQ(s.firstShown, 1) << "in range: only the highlight moves";
    {
        CurrentPubChange change;
        change->settings.currentPage = 15;
    }
    RefreshPageIconBar(15);
    s = GetPageIconBarState();
    EXPECT_EQ(s.highlighted, 15);
    EXPECT_LE(s.firstShown, 15);
    EXPECT_GT(s.endShown, 15);
}

TEST_F(PageIconBarTest, HeldArrowScrollsEvery350MsByGrowingSteps)
{
    // 40 pages, room for 9 icons: 8 shown.
    MakeBar(36 + 9 * kIcon, 40, 1, 1, 0);
    Paint();
    PageIconBarState s = GetPageIconBarState();
    ASSERT_EQ(s.endShown - s.firstShown, 8);
    ASSERT_EQ(s.firstShown, 1);
    static std::vector<std::pair<DWORD, std::int16_t>> seen;
    static int polls;
    seen.clear();
    polls = 0;
    static ShortPoint arrow;
    // The towards-end arrow sits just past the page room.
    arrow = ShortPoint(static_cast<std::int16_t>(s.iconsX + s.roomWidth + 2), 25);
    SetPageIconBarPoll([](HWND, ShortPoint* p) -> std::uint16_t {
        *p = arrow;
        const PageIconBarState now = GetPageIconBarState();
        if (seen.empty() || seen.back().second != now.firstShown)
            seen.emplace_back(GetTickCount(), now.firstShown);
        return ++polls < 40 ? kDragLeft : 0;
    });
    std::int16_t master = 0;
    EXPECT_EQ(PageIconBarClick(WM_LBUTTONDOWN, 0, MAKELPARAM(arrow.h, arrow.v), &master), 0);
    ASSERT_GE(seen.size(), 4u);
    // First a step of one, then half the shown range (4) at every repeat, 350 ms apart.
    EXPECT_EQ(seen[0].second, 2);
    EXPECT_EQ(seen[1].second, 6);
    EXPECT_EQ(seen[2].second, 10);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].first - seen[i - 1].first, kIconArrowRepeatMs);
    EXPECT_EQ(GetPageIconBarState().endShown, 41) << "stops at the last page";
}

// The font our tool writes: the face is found by name and its glyphs have ink where the icon
// set says (a highlighted icon solid, a plain one an outline; digits).
TEST_F(PageIconBarTest, IconFontFileDrawsTheIconGlyphs)
{
    ASSERT_GT(AddFontResourceA(lc::testpaths::IconFontFile().c_str()), 0);
    const HFONT font = CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH,
                                   "Orrin Icon Font");
    ASSERT_NE(font, 0u);
    lc::win::testing::MemoryDc mem(40, 40);
    const HGDIOBJ old = SelectObject(mem.dc(), font);
    char face[64] = {};
    GetTextFaceA(mem.dc(), sizeof face, face);
    EXPECT_STREQ(face, "Orrin Icon Font");
    const auto ink = [&](char code) {
        mem.Fill(kWhite);
        TextOutA(mem.dc(), 2, 2, &code, 1);
        int n = 0;
        for (COLORREF c : mem.Pixels())
            n += c == kBlack ? 1 : 0;
        return n;
    };
    const int plainPage = ink(37);
    EXPECT_GT(plainPage, 40);
    EXPECT_GT(ink(39), plainPage * 2) << "highlighted page";
    EXPECT_GT(ink(33), plainPage) << "a master shows a second sheet";
    EXPECT_GT(ink(41), 20);
    EXPECT_GT(ink(42), 20);
    EXPECT_GT(ink('8'), ink('1'));
    EXPECT_GT(ink('1'), 0);
    SelectObject(mem.dc(), old);

    // The bar draws with it.
    SetPageIconFont(font);
    MakeBar(400, 4, 1, 2, 0x0001);
    Paint();
    const PageIconBarState s = GetPageIconBarState();
    const int plain = BlackIn(s.iconsX);
    EXPECT_GT(plain, 20);
    EXPECT_GT(BlackIn(s.iconsX + kIcon), plain * 2) << "page 2 highlighted";
    SetPageIconFont(0);
    DeleteObject(font);
    RemoveFontResourceA(lc::testpaths::IconFontFile().c_str());
}

}  // namespace
