// The palettes on a private X server: the toolbox shows once the palettes are made, a click
// on one of its buttons (xdotool) selects it on the screen and reaches the tools, and a
// palette dragged by its caption with the pointer to within 10 pixels of another one snaps
// edge to edge there, and a tab dragged over another group shows its outline and that
// group highlighted while it moves. Skipped where Xvfb or xdotool is missing.
#include "palettes/PaletteManager.h"
#include "palettes/ToolboxWindow.h"

#include "platform/win/Gdi.h"
#include "platform/win/tests/XServerProbe.h"

#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

namespace lc::win::testing {
namespace {

class PaletteDisplayTest : public OnXServerTest {
protected:
    void SetUp() override
    {
        OnXServerTest::SetUp();
        if (!Ready())
            return;
        m_main = MakeTop(40, 40, 1000, 760, WS_OVERLAPPEDWINDOW);
        ASSERT_NE(m_main, 0u);
        ShowWindow(m_main, SW_SHOW);
        PaletteHost host;
        host.mainWindow = m_main;
        ToolsClicked() = 0;
        host.toolboxClick = [](std::int16_t button) { ToolsClicked() = button; };
        PaletteManager* m = CreatePaletteManager(host);
        m->Settings() = PaletteSettings{};
        ASSERT_EQ(m->CreatePalettes(), 0);
        m->ShowPalettesAfterStartup();
        Pump(200);
    }
    void TearDown() override
    {
        DestroyPaletteManager();
        OnXServerTest::TearDown();
    }
    // Handles what comes for `ms` milliseconds of real time.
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
    // The colour of a screen pixel on the server, as 0x00RRGGBB.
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
    // The caption colour as the window manager drew it.
    static unsigned long CaptionColour(const PaletteWindow* window)
    {
        HDC dc = GetWindowDC(window->Handle());
        const COLORREF c = GetPixel(dc, 10, 5);
        ReleaseDC(window->Handle(), dc);
        return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    // The button the tools were last told of (0: none).
    static std::int16_t& ToolsClicked()
    {
        static std::int16_t button = 0;
        return button;
    }
    HWND m_main = 0;
};

TEST_F(PaletteDisplayTest, AClickOnAToolboxButtonSelectsItOnTheScreenAndReachesTheTools)
{
    if (!Ready())
        return;
    PaletteManager* m = ThePaletteManager();
    ToolboxWindow* toolbox = m->Toolbox();
    // A publication current: the toolbox takes clicks.
    NotifyPalettesOfMode(kModePubCurrent);
    Pump(100);
    constexpr int kButton = 5;
    POINT at{(ToolboxWindow::ButtonRect(kButton).left + ToolboxWindow::ButtonRect(kButton).right) / 2,
             ToolboxWindow::ButtonRect(kButton).top + 2};
    ClientToScreen(toolbox->Handle(), &at);
    const unsigned long before = ScreenPixel(at);
    const CommandResult click = m_x.Run({kXdotoolPath, "mousemove", std::to_string(at.x),
                                         std::to_string(at.y), "click", "1"});
    ASSERT_EQ(click.exitCode, 0) << click.errors;
    ASSERT_TRUE(WaitUntil(5000, [&] {
        Pump(20);
        return ToolsClicked() != 0;
    })) << "the tools heard nothing";
    EXPECT_EQ(ToolsClicked(), kButton);
    EXPECT_EQ(toolbox->SelectedButton(), kButton);
    EXPECT_EQ(GetToolboxButton(), kButton);
    ASSERT_TRUE(WaitUntil(2000, [&] {
        Pump(20);
        return ScreenPixel(at) != before;
    })) << "the button does not show selected on the server";
    EXPECT_EQ(ScreenPixel(at), 0u) << "a selected button is drawn dark";
}

TEST_F(PaletteDisplayTest, TheToolboxShowsAndACaptionDragSnapsBesideIt)
{
    if (!Ready())
        return;
    PaletteManager* m = ThePaletteManager();
    // The toolbox's caption is on the screen where the window manager has it.
    EXPECT_TRUE(m->Toolbox()->IsVisible());
    const RECT box = m->Toolbox()->ScreenFrame();
    EXPECT_EQ(ScreenPixel(POINT{box.left + 10, box.top + 5}), CaptionColour(m->Toolbox()));

    PaletteGroupWindow* group = m->GroupsInUse()[0];
    const RECT t = m->Toolbox()->ScreenFrame();
    const RECT before = group->ScreenFrame();
    POINT client{0, 0};
    ClientToScreen(group->Handle(), &client);
    const POINT from{before.left + 30, (before.top + client.y) / 2};
    // The group's left edge 7 pixels right of the toolbox, its top 6 pixels below the
    // toolbox's top.
    const POINT to{from.x + (t.right + 7 - before.left), from.y + (t.top + 6 - before.top)};
    const CommandResult drag = m_x.Run(
        {kXdotoolPath, "mousemove", std::to_string(from.x), std::to_string(from.y), "mousedown",
         "1", "mousemove", std::to_string((from.x + to.x) / 2), std::to_string(from.y),
         "mousemove", std::to_string(to.x), std::to_string(to.y), "mouseup", "1"});
    ASSERT_EQ(drag.exitCode, 0) << drag.errors;
    ASSERT_TRUE(WaitUntil(5000, [&] {
        Pump(20);
        return group->ScreenFrame().left != before.left;
    })) << "the group did not move";
    Pump(100);
    const RECT after = group->ScreenFrame();
    EXPECT_EQ(after.left, t.right + 1) << "flush beside the toolbox, one pixel apart";
    EXPECT_EQ(after.top, t.top) << "tops aligned";
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(ScreenPixel(POINT{after.left + 40, after.top + 5}), CaptionColour(group))
        << "the server shows its caption there";
    if (const char* keep = std::getenv("LC_PALETTES_SCREENSHOT")) {
        EXPECT_TRUE(m_x.Screenshot(keep));
    }
}

TEST_F(PaletteDisplayTest, ATabDraggedOverAnotherGroupShowsItsOutlineAndHighlightsThatGroup)
{
    if (!Ready())
        return;
    PaletteManager* m = ThePaletteManager();
    ASSERT_EQ(SetPaletteShown(101, 1), 0);
    Pump(200);
    PaletteGroupWindow* from = m->GroupsInUse()[0];
    PaletteGroupWindow* to = m->FindPaletteGroup(101);
    ASSERT_TRUE(to && to->IsVisible());
    PalettePane* dragged = from->Panes()[0];
    const RECT tab = from->TabRect(0);
    POINT start{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    ClientToScreen(from->Handle(), &start);
    const RECT area = to->ScreenPaneArea();
    const POINT end{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    // On the target's pane area: its highlighted edge, and where the top of the dragged tab's
    // outline comes to lie.
    const POINT edge{area.left + 1, end.y};
    const std::vector<POINT> shape = from->TabDragShape(0);
    const POINT tabTop{shape[2].x + 4 + end.x - start.x, shape[2].y + end.y - start.y};
    const unsigned long edgeBefore = ScreenPixel(edge);
    const unsigned long tabTopBefore = ScreenPixel(tabTop);
    // The pointer is held over the target meanwhile; this thread handles the drag.
    std::atomic<bool> done{false};
    unsigned long edgeDuring = 0;
    unsigned long tabTopDuring = 0;
    std::thread user([&] {
        m_x.Run({kXdotoolPath, "mousemove", std::to_string(start.x), std::to_string(start.y),
                 "mousedown", "1", "mousemove", std::to_string(start.x),
                 std::to_string(start.y + 40), "mousemove", std::to_string(end.x),
                 std::to_string(end.y)});
        usleep(700000);
        edgeDuring = ScreenPixel(edge);
        tabTopDuring = ScreenPixel(tabTop);
        m_x.Run({kXdotoolPath, "mouseup", "1"});
        done = true;
    });
    WaitUntil(10000, [&] {
        Pump(20);
        return done.load();
    });
    user.join();
    Pump(200);
    EXPECT_NE(edgeDuring, edgeBefore) << "the target group's pane area shows highlighted";
    EXPECT_NE(tabTopDuring, tabTopBefore) << "the tab's outline shows over it";
    EXPECT_EQ(ScreenPixel(edge), edgeBefore) << "and both are gone after the drop";
    EXPECT_EQ(dragged->owner, to) << "the tab joined the group it was dropped on";
    EXPECT_EQ(to->FrontPane(), dragged);
    if (const char* keep = std::getenv("LC_PALETTES_SCREENSHOT")) {
        EXPECT_TRUE(m_x.Screenshot(keep));
    }
}

}  // namespace
}  // namespace lc::win::testing
