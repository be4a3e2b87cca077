// The hyperlinks palette on a private X server (Xvfb), clicked with xdotool: its new-anchor
// button greyed until objects are selected under an object tool, then making them anchors; a
// click on a URL destination's icon making the selected box a hyperlink to it, once the name
// dialog is answered; the destinations' kind icons drawn in their rows; the delete button
// asking its question (dialog 113) and the download notice (dialog 114) switching itself off.
// Skipped where Xvfb or xdotool is missing.
#include "hyperlinks/HyperContentManager.h"
#include "hyperlinks/HyperlinkController.h"
#include "hyperlinks/tests/ItemHelpers.h"
#include "hyperlinks/ui/HyperlinksPane.h"
#include "hyperlinks/ui/QuestionDialogs.h"

#include "app/framework/DialogRunner.h"
#include "color/ListPane.h"
#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "palettes/PaletteManager.h"
#include "palettes/PaletteRefresh.h"
#include "store/PageSwitching.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/tests/TestPaths.h"
#include "platform/win/FontMetrics.h"
#include "platform/win/Gdi.h"
#include "platform/win/tests/XServerProbe.h"

#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

namespace lc::win::testing {
namespace {

std::int16_t& ToolStateNow()
{
    static std::int16_t state = 6;
    return state;
}

class HyperlinksDisplay : public OnXServerTest {
protected:
    void SetUp() override
    {
        OnXServerTest::SetUp();
        if (!Ready())
            return;
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_GT(AddFontResourceA(lc::testpaths::IconFontFile().c_str()), 0);
        m_iconFont = true;
        ASSERT_EQ(m_pub.BuildPaged({}), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietShell()), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        tools.toolState = [] { return ToolStateNow(); };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        ASSERT_EQ(RegisterHyperlinkServices(), lc::kNoErr);
        ToolStateNow() = 1;
        HSTORELIST page = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), m_pub.PageObjectListIds().front(), 1, &page),
                  lc::kNoErr);
        m_page = page;
        const auto selected = [](SEGMENT* s) { s->flags |= kSegSelected; };
        m_box = m_pub.AddObject(page, kSegKindBox, selected);
        m_ellipse = m_pub.AddObject(page, kSegKindEllipse, selected);
        m_plain = m_pub.AddObject(page, kSegKindBox);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        m_context = ContextOf(m_pub.Store(), true);
        ASSERT_NE(m_context, nullptr);

        m_main = MakeTop(40, 40, 900, 700, WS_OVERLAPPEDWINDOW);
        ASSERT_NE(m_main, 0u);
        ShowWindow(m_main, SW_SHOW);
        SetDialogOwnerWindow(m_main);
        ASSERT_EQ(RegisterHyperlinksPane(), lc::kNoErr);
        PaletteHost host;
        host.mainWindow = m_main;
        PaletteManager* m = CreatePaletteManager(host);
        m->Settings() = PaletteSettings{};
        ASSERT_EQ(m->CreatePalettes(), 0);
        m->ShowPalettesAfterStartup();
        NotifyPalettesOfMode(kModePubCurrent);
        if (!IsPaletteVisible(kHyperlinksPane))
            TogglePaneByCommand(2062);
        Pump(200);
        ASSERT_TRUE(IsPaletteVisible(kHyperlinksPane));
        m_pane = dynamic_cast<ListPane*>(m->FindPalettePane(kHyperlinksPane));
        ASSERT_NE(m_pane, nullptr);
    }
    void TearDown() override
    {
        if (ThePaletteManager())
            DestroyPaletteManager();
        if (m_context)
            ForgetContext(m_pub.Store());
        if (m_page)
            lc::IgnoreCode(FSCloseList(m_page), "test teardown");
        if (m_iconFont)
            RemoveFontResourceA(lc::testpaths::IconFontFile().c_str());
        OnXServerTest::TearDown();
    }
    static void Pump(int ms)
    {
        WaitUntil(ms, [] {
            MSG msg{};
            while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            PresenterFlush();
            return false;
        });
    }
    // A point of the pane's client area on the screen.
    POINT OnScreen(POINT at) const
    {
        ClientToScreen(m_pane->Handle(), &at);
        return at;
    }
    // The new-anchor button's top left corner: 4 pixels and two buttons (18 wide, 2 apart)
    // from the right of the bar along the pane's bottom (20 high), 2 below its top.
    POINT NewAnchorCorner() const
    {
        RECT client{};
        GetClientRect(m_pane->Handle(), &client);
        return OnScreen(POINT{client.right - 4 - 20 - 18, client.bottom - 20 + 2});
    }
    unsigned long ScreenPixel(POINT at) const
    {
        XSync(m_display, False);
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), at.x, at.y, 1, 1,
                                  AllPlanes, ZPixmap);
        if (!image)
            return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }
    // Which pixels of list row `row` are drawn (not the list's white background), `width`
    // from `left`, inside the row's top and bottom lines.
    std::vector<bool> RowInk(int row, int left, int width) const
    {
        const int height = m_pane->RowHeight() - 2;
        const POINT from = OnScreen({left, ListPane::HeaderHeight() + row * (height + 2) + 1});
        XSync(m_display, False);
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), from.x, from.y,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        std::vector<bool> ink;
        if (!image)
            return ink;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ink.push_back((XGetPixel(image, x, y) & 0xFFFFFF) != 0xFFFFFF);
        XDestroyImage(image);
        return ink;
    }
    // Whether anything is drawn in the name area of list row `row` (other than the list's
    // white background).
    bool RowHasInk(int row) const
    {
        const int height = m_pane->RowHeight();
        const POINT from = OnScreen({20, ListPane::HeaderHeight() + row * height + 1});
        XSync(m_display, False);
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), from.x, from.y, 100,
                                  static_cast<unsigned>(height - 2), AllPlanes, ZPixmap);
        if (!image)
            return false;
        bool ink = false;
        for (int y = 0; !ink && y < height - 2; ++y)
            for (int x = 0; !ink && x < 100; ++x)
                ink = (XGetPixel(image, x, y) & 0xFFFFFF) != 0xFFFFFF;
        XDestroyImage(image);
        return ink;
    }
    // Sends `keys` to the dialog titled `title` (a pattern) once it shows, from another
    // thread, until *done; answers how many times they were sent.
    std::thread Answer(const char* title, std::vector<std::string> keys, std::atomic<bool>* done,
                       std::atomic<int>* answered) const
    {
        return std::thread([this, title, keys, done, answered] {
            WaitUntil(8000, [&] {
                std::istringstream ids(
                    m_x.Run({kXdotoolPath, "search", "--onlyvisible", "--name", title}).output);
                unsigned long id = 0;
                if (!(ids >> id))
                    return done->load() || *answered > 0;
                m_x.Run({kXdotoolPath, "mousemove", "--window", std::to_string(id), "20", "20"});
                if (m_x.Keys(keys))
                    ++*answered;
                return false;
            });
        });
    }
    bool ClickAt(POINT at) const
    {
        return m_x.Run({kXdotoolPath, "mousemove", std::to_string(at.x), std::to_string(at.y),
                        "click", "1"})
                   .exitCode == 0;
    }
    // The pixel at `at` on the server, once it is `colour` (false when it never becomes so).
    bool WaitForPixel(POINT at, unsigned long colour) const
    {
        return WaitUntil(3000, [&] {
            Pump(20);
            return ScreenPixel(at) == colour;
        });
    }
    std::uint32_t ItemOn(std::int32_t key, std::uint8_t kind, int slot) const
    {
        std::uint32_t ids[3] = {};
        lc::IgnoreCode(m_context->ClassifySource({kind, key, -1}, &ids[0], &ids[1], &ids[2]),
                       "none: zeros");
        return ids[slot];
    }

    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    HSTORELIST m_page = 0;
    HcmContext* m_context = nullptr;
    std::int32_t m_box = -1, m_ellipse = -1, m_plain = -1;
    HWND m_main = 0;
    ListPane* m_pane = nullptr;
    bool m_iconFont = false;
};

TEST_F(HyperlinksDisplay, TheNewAnchorButtonMakesTheSelectedObjectsAnchors)
{
    if (!Ready())
        return;
    const POINT corner = NewAnchorCorner();
    // No object tool: the button is drawn greyed and a click on it makes nothing.
    ASSERT_TRUE(WaitForPixel(corner, 0xA0A0A0)) << std::hex << ScreenPixel(corner);
    ASSERT_TRUE(ClickAt(OnScreen({corner.x + 0, corner.y})));
    Pump(200);
    EXPECT_EQ(m_context->Count(), 0u);

    // The pointer tool with two objects selected: the button is enabled, and its click makes
    // each of them an anchor, the unselected box none.
    ToolStateNow() = 6;
    RefreshPalettes();
    ASSERT_TRUE(WaitForPixel(corner, 0x000000)) << std::hex << ScreenPixel(corner);
    ASSERT_TRUE(ClickAt(POINT{corner.x + 9, corner.y + 8}));
    ASSERT_TRUE(WaitUntil(3000, [&] {
        Pump(20);
        return m_context->Count() == 2;
    })) << m_context->Count() << " items";
    EXPECT_NE(ItemOn(m_box, kSegKindBox, 0), 0u);
    EXPECT_NE(ItemOn(m_ellipse, kSegKindEllipse, 0), 0u);
    EXPECT_EQ(ItemOn(m_plain, kSegKindBox, 0), 0u);
    // Both rows listed: the second row's name is drawn, the third row stays empty.
    EXPECT_TRUE(WaitUntil(2000, [&] {
        Pump(20);
        return RowHasInk(1);
    })) << "the second anchor's row shows no name";
    EXPECT_FALSE(RowHasInk(2));
}

TEST_F(HyperlinksDisplay, AClickOnAUrlIconMakesTheSelectionAHyperlinkToIt)
{
    if (!Ready())
        return;
    HcmItem* url = hcmtest::Add(*m_context, kHcmKindUrl, {-1, -1, -1}, "http://example.org/");
    ToolStateNow() = 6;
    RefreshPalettes();
    Pump(200);
    // The new hyperlink's name is asked for (dialog 112, "새 하이퍼링크 "): OK takes the name
    // offered. Return is pressed while the dialog shows, until it goes.
    std::atomic<int> answered{0};
    std::atomic<bool> done{false};
    std::thread answer([&] {
        WaitUntil(8000, [&] {
            std::istringstream ids(m_x.Run({kXdotoolPath, "search", "--onlyvisible", "--name",
                                            "^새 하이퍼링크"})
                                       .output);
            unsigned long id = 0;
            if (!(ids >> id))
                return done.load() || answered > 0;
            m_x.Run({kXdotoolPath, "mousemove", "--window", std::to_string(id), "20", "20"});
            if (m_x.Keys({"Return"}))
                ++answered;
            return false;
        });
    });
    const int row = m_pane->RowHeight();
    ASSERT_TRUE(ClickAt(OnScreen({8, ListPane::HeaderHeight() + row / 2})));
    const bool linked = WaitUntil(10000, [&] {
        Pump(20);
        return ItemOn(m_box, kSegKindBox, 1) != 0 && ItemOn(m_ellipse, kSegKindEllipse, 1) != 0;
    });
    done = true;
    answer.join();
    ASSERT_TRUE(linked) << "the selection was not linked; Return pressed " << answered
                        << " times";
    HcmItem* link = nullptr;
    ASSERT_EQ(m_context->FindById(ItemOn(m_box, kSegKindBox, 1), &link), lc::kNoErr);
    ASSERT_EQ(link->Refs().size(), 1u);
    EXPECT_EQ(link->Refs().front(), url);
    EXPECT_EQ(ItemOn(m_plain, kSegKindBox, 1), 0u);
}

// Each destination row shows its kind's icon in the 16 pixels from 2 left of its name: a
// URL destination's differs from a publication anchor's, and a hyperlink's row, indented
// under its destination, has none.
TEST_F(HyperlinksDisplay, DestinationRowsShowTheirKindIcons)
{
    if (!Ready())
        return;
    HcmItem* anchor = hcmtest::Add(*m_context, kHcmKindAnchor, {kSegKindBox, m_box, -1}, "box");
    HcmItem* url = hcmtest::Add(*m_context, kHcmKindUrl, {-1, -1, -1}, "http://example.org/");
    HcmItem* link = hcmtest::Add(*m_context, kHcmKindHyperlink, {kSegKindEllipse, m_ellipse, -1},
                                 "to box");
    ASSERT_EQ(link->LinkTo(anchor), lc::kNoErr);
    static_cast<void>(url);
    RefreshPalettes();
    const auto inked = [](const std::vector<bool>& pixels) {
        return std::count(pixels.begin(), pixels.end(), true);
    };
    // Rows: the anchor, its hyperlink, the URL.
    ASSERT_TRUE(WaitUntil(3000, [&] {
        Pump(20);
        return inked(RowInk(0, 2, 16)) > 12 && inked(RowInk(2, 2, 16)) > 12;
    })) << inked(RowInk(0, 2, 16)) << " and " << inked(RowInk(2, 2, 16)) << " icon pixels";
    EXPECT_NE(RowInk(0, 2, 16), RowInk(2, 2, 16)) << "the two kinds draw alike";
    EXPECT_EQ(inked(RowInk(1, 2, 16)), 0) << "a hyperlink's row shows an icon";
}

// The delete button asks first (dialog 113, "하이퍼링크"): Escape keeps the selected item,
// Return deletes it.
TEST_F(HyperlinksDisplay, TheDeleteButtonAsksBeforeTheItemGoes)
{
    if (!Ready())
        return;
    hcmtest::Add(*m_context, kHcmKindAnchor, {kSegKindBox, m_box, -1}, "box");
    RefreshPalettes();
    Pump(200);
    const int row = m_pane->RowHeight();
    ASSERT_TRUE(ClickAt(OnScreen({40, ListPane::HeaderHeight() + row / 2})));
    Pump(200);
    RECT client{};
    GetClientRect(m_pane->Handle(), &client);
    const POINT deleteButton = OnScreen({client.right - 4 - 9, client.bottom - 20 + 10});
    for (const char* key : {"Escape", "Return"}) {
        std::atomic<int> answered{0};
        std::atomic<bool> done{false};
        std::thread answer = Answer("^하이퍼링크$", {key}, &done, &answered);
        ASSERT_TRUE(ClickAt(deleteButton));
        WaitUntil(5000, [&] {
            Pump(20);
            return answered > 0;
        });
        Pump(300);
        done = true;
        answer.join();
        ASSERT_GT(answered.load(), 0) << "no question was asked";
        EXPECT_EQ(m_context->Count(), std::string(key) == "Escape" ? 1u : 0u) << key;
    }
}

// The download notice shows its text and keeps itself on until its check box is pressed.
TEST_F(HyperlinksDisplay, TheDownloadNoticeSwitchesItselfOff)
{
    if (!Ready())
        return;
    const std::string notice = DownloadNoticeText();
    ASSERT_FALSE(lc::ResText(13048).empty());
    EXPECT_TRUE(notice.starts_with(lc::ResText(13048))) << notice;
    EXPECT_TRUE(notice.ends_with(lc::ResText(13053))) << notice;
    for (const bool press : {false, true}) {
        bool skip = false;
        std::atomic<int> answered{0};
        std::atomic<bool> done{false};
        std::vector<std::string> keys;
        if (press)
            keys.push_back("alt+d");
        keys.push_back("Return");
        std::thread answer = Answer("^다운로드$", keys, &done, &answered);
        RunDownloadNotice(&skip);
        done = true;
        answer.join();
        EXPECT_GT(answered.load(), 0);
        EXPECT_EQ(skip, press);
    }
}

}  // namespace
}  // namespace lc::win::testing
