// Menus on a real X server: a window with a menu bar is shown on an Xvfb of the test's own,
// xdotool clicks a title, and the menu that opens is worked with the pointer and the keys as a
// user would. Skipped where Xvfb or xdotool is missing.
#include "platform/win/Menu.h"
#include "platform/win/Presenter.h"
#include "platform/win/tests/WmTestSupport.h"
#include "platform/win/tests/XServerProbe.h"
#include "platform/win/tests/XvfbSession.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <X11/Xlib.h>

namespace lc::win::testing {
namespace {

constexpr UINT kNew = 101;
constexpr UINT kOpen = 102;
constexpr UINT kClose = 103;
constexpr UINT kRecentOne = 111;
constexpr UINT kCut = 201;

// What the user does while the menu is open. Items are named by menu (0 File, 1 Edit, 2 the
// Recent sub-menu of File) and position.
struct Action {
    enum Kind { Click, Hover, Key, ClickOutside, ExpectOpen } kind;
    int menu = 0;
    int item = 0;
    const char* key = nullptr;
};

struct Case {
    const char* name;
    int title;  // the bar title clicked to open the menu; -1: F10 opens the first one
    std::vector<Action> actions;
    UINT command;  // the WM_COMMAND expected, 0 for none
};

class PresenterMenuTest : public OnXServerTest {
protected:
    void SetUp() override
    {
        OnXServerTest::SetUp();
        if (!Ready())
            return;
        m_menus[0] = CreatePopupMenu();
        m_menus[1] = CreatePopupMenu();
        m_menus[2] = CreatePopupMenu();
        ASSERT_TRUE(AppendMenuA(m_menus[0], MF_STRING, kNew, "&New\tCtrl+N"));
        ASSERT_TRUE(AppendMenuA(m_menus[0], MF_STRING | MF_CHECKED, kOpen, "&Open..."));
        ASSERT_TRUE(AppendMenuA(m_menus[0], MF_STRING | MF_GRAYED, kClose, "&Close"));
        ASSERT_TRUE(AppendMenuA(m_menus[0], MF_SEPARATOR, 0, nullptr));
        ASSERT_TRUE(AppendMenuA(m_menus[2], MF_STRING, kRecentOne, "&1 First"));
        ASSERT_TRUE(AppendMenuA(m_menus[0], MF_POPUP, m_menus[2], "&Recent"));
        ASSERT_TRUE(AppendMenuA(m_menus[1], MF_STRING, kCut, "Cu&t"));
        m_bar = CreateMenu();
        ASSERT_TRUE(AppendMenuA(m_bar, MF_POPUP, m_menus[0], "&File"));
        ASSERT_TRUE(AppendMenuA(m_bar, MF_POPUP, m_menus[1], "&Edit"));

        m_top = CreateWindowExA(0, kClass, "menus", WS_OVERLAPPEDWINDOW, 100, 80, 400, 300, 0, 0,
                                0, nullptr);
        ASSERT_TRUE(SetMenu(m_top, m_bar));
        ShowWindow(m_top, SW_SHOW);
        UpdateWindow(m_top);
        SetActiveWindow(m_top);
        SetFocus(m_top);
        Pump();
        PresenterFlush();
        // A timer keeps the menu's loop turning, so the script below runs even when the
        // display has nothing to say.
        SetTimer(m_top, 1, 20, nullptr);
    }

    // Mapped override-redirect windows on the server.
    int ShownPopups() { return CountShownPopups(m_display); }

    bool ClickAt(POINT p) { return ClickAtScreen(m_x, p); }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // Carries out one action from inside the menu's loop; false while it cannot be done yet
    // (the item's level is not open).
    bool Perform(const Action& a)
    {
        RECT item{};
        switch (a.kind) {
        case Action::Click:
        case Action::Hover:
            if (!GetMenuItemRect(m_top, m_menus[a.menu], static_cast<UINT>(a.item), &item))
                return false;
            if (a.kind == Action::Click)
                return ClickAt(Centre(item));
            return m_x.Run({kXdotoolPath, "mousemove", std::to_string(Centre(item).x),
                            std::to_string(Centre(item).y)})
                       .exitCode == 0;
        case Action::Key:
            return m_x.Run({kXdotoolPath, "key", "--window", std::to_string(PresenterWindowId(m_top)),
                            a.key})
                       .exitCode == 0;
        case Action::ClickOutside: {
            POINT inClient{300, 200};
            ClientToScreen(m_top, &inClient);
            return ClickAt(inClient);
        }
        case Action::ExpectOpen:
            EXPECT_EQ(ShownPopups(), 1);
            EXPECT_TRUE(GetMenuItemRect(m_top, m_menus[a.menu], 0, &item));
            return true;
        }
        return true;
    }

    HWND m_top = 0;
    HMENU m_bar = 0;
    HMENU m_menus[3] = {};
};

TEST_F(PresenterMenuTest, ClicksAndKeysWorkTheMenus)
{
    const Case cases[] = {
        {"the second item is chosen", 0, {{Action::Click, 0, 1}}, kOpen},
        {"Escape closes", 0, {{Action::Key, 0, 0, "Escape"}}, 0},
        {"a greyed item does nothing",
         0,
         {{Action::Click, 0, 2}, {Action::ExpectOpen, 0}, {Action::Key, 0, 0, "Escape"}},
         0},
        {"arrows move and Return chooses",
         0,
         {{Action::Key, 0, 0, "Down"}, {Action::Key, 0, 0, "Down"}, {Action::Key, 0, 0, "Return"}},
         kOpen},
        {"a sub-menu opens to the right", 0, {{Action::Hover, 0, 4}, {Action::Click, 2, 0}},
         kRecentOne},
        {"a press outside closes", 0, {{Action::ClickOutside}}, 0},
        {"the second title opens its own menu", 1, {{Action::Click, 1, 0}}, kCut},
        {"F10 opens the first menu with its first item ready", -1, {{Action::Key, 0, 0, "Return"}},
         kNew},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().seen.clear();
        std::size_t step = 0;
        bool sawPopup = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        SetIdleDriver([&] {
            if (std::chrono::steady_clock::now() > deadline) {
                InjectKey(VK_ESCAPE, true);  // a stuck case ends rather than hangs
                return true;
            }
            if (ShownPopups() < 1 || step >= c.actions.size()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return false;
            }
            sawPopup = true;
            if (Perform(c.actions[step]))
                ++step;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        });
        const int opened = c.title < 0 ? 0 : c.title;
        if (c.title < 0) {
            ASSERT_TRUE(Perform(Action{Action::Key, 0, 0, "F10"}));
        } else {
            RECT title{};
            ASSERT_TRUE(GetMenuItemRect(m_top, m_bar, static_cast<UINT>(c.title), &title));
            ASSERT_TRUE(ClickAt(Centre(title)));
        }
        const auto ended = [&] {
            RECT r{};
            return step == c.actions.size() && !GetMenuItemRect(m_top, m_menus[opened], 0, &r);
        };
        while (!ended() && std::chrono::steady_clock::now() < deadline) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        SetIdleDriver({});
        Pump();
        EXPECT_TRUE(sawPopup);
        EXPECT_EQ(step, c.actions.size());

        bool initialised = false;
        std::vector<UINT> commands;
        for (const Seen& s : Log().seen) {
            initialised = initialised || (s.message == WM_INITMENUPOPUP &&
                                          static_cast<HMENU>(s.wParam) == m_menus[opened]);
            if (s.message == WM_COMMAND)
                commands.push_back(LOWORD(s.wParam));
        }
        EXPECT_TRUE(initialised);
        EXPECT_EQ(commands, c.command ? std::vector<UINT>{c.command} : std::vector<UINT>{});
        PresenterFlush();
        EXPECT_EQ(ShownPopups(), 0);
    }
}

}  // namespace
}  // namespace lc::win::testing
