// The main window as the program starts it headless: with the Korean resource library, its
// menu bar, its placement kept in the settings between two starts, its activation and a
// screenshot of it.
#include "app/MainWindow.h"

#include "app/Application.h"
#include "app/KeyRouting.h"
#include "app/PageTurnerHost.h"
#include "app/ResourceLibrary.h"
#include "app/StartupHooks.h"
#include "app/tests/StartupTestSupport.h"
#include "app/framework/DialogRunner.h"
#include "dialogs/SettingsStorage.h"

#include "platform/plugmgr/AdditionSet.h"
#include "platform/base/CodePage.h"
#include "platform/plugmgr/EventRecorder.h"
#include "platform/toolbox/Application.h"
#include "platform/toolbox/Menus.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Clock.h"
#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Settings.h"
#include "platform/win/Window.h"
#include "platform/win/tests/PngReader.h"
#include "store/AutoPageTurner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

// The language key of the settings: the language value ("ko") and the settings name
// (string 10028) below the settings key.
constexpr const char* kLanguageKeyPath = "software\\velmo\\Leafcraft65\\ko\\Preferences";

std::function<void(HWND)>& InLoop()
{
    static std::function<void(HWND)> inLoop;
    return inLoop;
}

// Runs the test's step while the program is up, then the exit command and the toolbox loop.
std::int32_t StepThenQuit(lc::toolbox::Application& app)
{
    if (InLoop())
        InLoop()(app.MainWindowHandle());
    PostMessageA(app.MainWindowHandle(), WM_COMMAND, kExitCommand, 0);
    return lc::toolbox::RunMessageLoop(app);
}

// An item's text as UTF-8 (the library keeps code page 949).
std::string ItemText(HMENU menu, UINT item, UINT by)
{
    char bytes[256] = {};
    const int length = GetMenuStringA(menu, item, bytes, sizeof bytes, by);
    std::string utf8;
    EXPECT_EQ(lc::CodePageToUtf8(std::string_view(bytes, length > 0 ? length : 0), 949, &utf8),
              lc::kNoErr);
    return utf8;
}

std::string SettingText(const char* keyPath, const char* name)
{
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "(no key)";
    char text[256] = {};
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const LONG err =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    return err == ERROR_SUCCESS ? std::string(text) : "(no value)";
}

bool KeyExists(const char* keyPath)
{
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    return true;
}

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        UnregisterAllServices();
        ResetStartupHooks();
        lc::toolbox::SetMessageLoop(&StepThenQuit);
    }
    void TearDown() override
    {
        InLoop() = nullptr;
        lc::toolbox::SetMessageLoop(nullptr);
        ResetStartupHooks();
        UnregisterAllServices();
        EXPECT_EQ(lc::toolbox::GetApplication(), nullptr);
    }

    // Starts the program with `showState`, runs `step` on its main window, quits.
    static void RunWith(std::function<void(HWND)> step, std::int32_t showState = SW_SHOWNORMAL)
    {
        InLoop() = std::move(step);
        EXPECT_EQ(RunProgram(0, 0, "", showState), 0);
        InLoop() = nullptr;
    }

    static void MakeLanguageKey()
    {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kLanguageKeyPath, 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }

    StartupSettings m_settings;
};

TEST_F(MainWindowTest, TheMenuBarHoldsTheLayoutViewsMenusByTheirNumbers)
{
    RunWith([](HWND main) {
        char title[64] = {};
        GetWindowTextA(main, title, sizeof title);
        EXPECT_STREQ(title, "Leafcraft 6.5");

        const HMENU bar = GetMenu(main);
        ASSERT_NE(bar, 0u);
        EXPECT_EQ(lc::toolbox::MainMenuBar(), bar);
        // File, Edit, Utilities, Layout, Type, Element, Window, Help.
        const std::uint16_t numbers[] = {2, 3, 7, 4, 5, 6, 8, 1};
        ASSERT_EQ(GetMenuItemCount(bar), 8);
        for (int position = 0; position < 8; ++position) {
            int found = -1;
            EXPECT_NE(lc::toolbox::FindMenu(bar, numbers[position], &found), 0u)
                << "menu " << numbers[position];
            EXPECT_EQ(found, position) << "menu " << numbers[position];
        }
        EXPECT_EQ(ItemText(bar, 0, MF_BYPOSITION), "파일(&F)");

        // The File menu's own items, in order (0: a separator, -1: a pop-up).
        const HMENU file = lc::toolbox::FindMenu(bar, 2);
        std::vector<int> ids;
        for (int i = 0; i < GetMenuItemCount(file); ++i)
            ids.push_back(GetSubMenu(file, i) ? -1 : static_cast<int>(GetMenuItemID(file, i)));
        EXPECT_THAT(ids, ElementsAre(513, 514, 517, 518, 519, 520, 0, 522, 527, -1, -1, 0, 529,
                                     531, -1, 537, -1, -1, 0, 535));
        EXPECT_EQ(ItemText(bar, 513, MF_BYCOMMAND), "새로 만들기(&N)...\tCtrl+N");
        EXPECT_EQ(ItemText(bar, 519, MF_BYCOMMAND), "다른 이름으로 저장(&A)...");
        EXPECT_EQ(ItemText(bar, 535, MF_BYCOMMAND), "끝내기(&X)\tCtrl+Q");

        // Every command sits in the pop-up of its high byte, once, and every pop-up the
        // program fills itself is there.
        std::set<UINT> seen;
        std::set<std::uint16_t> popups;
        int empty = 0;
        std::function<void(HMENU)> walk = [&](HMENU menu) {
            const std::uint16_t number = lc::toolbox::MenuNumberOf(menu);
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                if (const HMENU sub = GetSubMenu(menu, i)) {
                    popups.insert(lc::toolbox::MenuNumberOf(sub));
                    empty += GetMenuItemCount(sub) == 0 ? 1 : 0;
                    walk(sub);
                    continue;
                }
                const UINT id = GetMenuItemID(menu, i);
                if (id == 0)
                    continue;
                EXPECT_EQ(id >> 8, number) << "command " << id;
                EXPECT_TRUE(seen.insert(id).second) << "command " << id << " twice";
            }
        };
        for (int i = 0; i < GetMenuItemCount(bar); ++i)
            walk(GetSubMenu(bar, i));
        for (std::uint16_t sub : {9, 22, 23, 24, 27, 30, 31, 32, 33, 63, 64, 67, 69, 70, 83, 84,
                                  85, 91})
            EXPECT_TRUE(popups.count(sub)) << "pop-up " << sub;
        // The Additions' pop-up holds the items of the Additions start-up loaded (the build's
        // sample among them).
        EXPECT_EQ(empty, LCAdditionCount() > 0 ? 4 : 5)
            << "fonts, styles, plug-in palettes, the recent publications (none saved) and the "
               "Additions when none loaded";
        EXPECT_GT(seen.size(), 200u);
    });
}

TEST_F(MainWindowTest, ThePlacementAtCloseComesBackAtTheNextStart)
{
    struct Case {
        const char* what;
        UINT savedShow;
        std::int32_t showState;   // of the second start
        bool iconic;
        bool zoomed;
    };
    const Case cases[] = {
        {"a normal window", SW_SHOWNORMAL, SW_SHOWNORMAL, false, false},
        {"a minimised placement opens normal", SW_SHOWMINIMIZED, SW_SHOWNORMAL, false, false},
        {"a maximised one opens maximised", SW_SHOWMAXIMIZED, SW_SHOWNORMAL, false, true},
        {"show state 7 skips the placement", SW_SHOWNORMAL, SW_SHOWMINNOACTIVE, true, false},
    };
    const RECT normal{30, 40, 630, 480};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartupSettings settings;
        MakeLanguageKey();
        RunWith([&](HWND main) {
            WINDOWPLACEMENT placement{};
            placement.length = sizeof placement;
            placement.showCmd = c.savedShow;
            placement.rcNormalPosition = normal;
            EXPECT_TRUE(SetWindowPlacement(main, &placement));
        });
        EXPECT_EQ(SettingText(kLanguageKeyPath, "WindowPlacement"),
                  "0 " + std::to_string(c.savedShow) + " -1 -1 -1 -1 30 40 630 480");

        bool iconic = false, zoomed = false;
        RECT seen{};
        RunWith(
            [&](HWND main) {
                iconic = IsIconic(main);
                zoomed = IsZoomed(main);
                WINDOWPLACEMENT placement{};
                placement.length = sizeof placement;
                EXPECT_TRUE(GetWindowPlacement(main, &placement));
                seen = placement.rcNormalPosition;
            },
            c.showState);
        EXPECT_EQ(iconic, c.iconic);
        EXPECT_EQ(zoomed, c.zoomed);
        if (c.showState != SW_SHOWMINNOACTIVE) {
            EXPECT_EQ(seen.left, normal.left);
            EXPECT_EQ(seen.top, normal.top);
            EXPECT_EQ(seen.right, normal.right);
            EXPECT_EQ(seen.bottom, normal.bottom);
        }
    }
}

TEST_F(MainWindowTest, ASavedPlacementIsReadOnlyWhenAllTenNumbersAre)
{
    struct Case {
        const char* text;
        bool read;
    };
    const Case cases[] = {
        {"0 1 -1 -1 -1 -1 30 40 630 480", true},
        {"  0x2 3 -1 -1 -1 -1 010 40 630 480 and more", true},   // as "%i" reads it
        {"0 1 -1 -1 -1 -1 30 40 630", false},                   // nine
        {"0 1 -1 -1 -1 -1 30 40 630 wide", false},
        {"0 1 -1 -1 -1 -1 30 40 630 4294967296", false},        // past 32 bits
        {"0 1 -1 -1 -1 -1 30 40 630 2147483648", false},        // past a signed edge
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WINDOWPLACEMENT placement{};
        placement.showCmd = 99;
        EXPECT_EQ(ParseWindowPlacement(c.text, &placement), c.read);
        if (c.read) {
            EXPECT_EQ(placement.length, sizeof placement);
            char text[kPlacementTextSize] = {};
            FormatWindowPlacement(placement, text, sizeof text);
            WINDOWPLACEMENT again{};
            EXPECT_TRUE(ParseWindowPlacement(text, &again));
            EXPECT_EQ(std::memcmp(&again, &placement, sizeof again), 0) << text;
        } else {
            EXPECT_EQ(placement.showCmd, 99u) << "left untouched";
        }
    }
    EXPECT_FALSE(ParseWindowPlacement("0 1 -1 -1 -1 -1 30 40 630 480", nullptr));
}

// The saved placement (a minimised one opens normal) unless the show state is 7; without one
// the settings' maximised start, else the show state.
TEST_F(MainWindowTest, TheMainWindowOpensAsTheSavedPlacementOrTheShowStateSays)
{
    struct Case {
        const char* what;
        const char* placement;   // null: none saved
        DWORD maximized;
        std::int32_t showState;
        bool iconic;
        bool zoomed;
    };
    const Case cases[] = {
        {"a minimised placement opens normal", "0 2 -1 -1 -1 -1 10 20 410 320", 1, SW_SHOWNORMAL,
         false, false},
        {"show state 7 skips the placement", "0 1 -1 -1 -1 -1 10 20 410 320", 1,
         SW_SHOWMINNOACTIVE, true, false},
        {"no placement: maximised by the setting", nullptr, 1, SW_SHOWNORMAL, false, true},
        {"no placement, setting off: the show state", nullptr, 0, SW_SHOWNORMAL, false, false},
    };
    SetAppSettingsReader(&ReadAppSettings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lc::win::ResetWindowManager();
        UnregisterAllServices();
        MakeLanguageKey();
        HKEY key = 0;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kLanguageKeyPath, 0, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        if (c.placement)
            ASSERT_EQ(RegSetValueExA(key, "WindowPlacement", 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(c.placement),
                                     static_cast<DWORD>(std::strlen(c.placement) + 1)),
                      ERROR_SUCCESS);
        else
            static_cast<void>(RegDeleteValueA(key, "WindowPlacement"));   // the run before saved one
        ASSERT_EQ(RegSetValueExA(key, "StartMaximized", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&c.maximized), sizeof c.maximized),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        bool iconic = false, zoomed = false;
        RECT frame{};
        RunWith(
            [&](HWND main) {
                iconic = IsIconic(main);
                zoomed = IsZoomed(main);
                GetWindowRect(main, &frame);
            },
            c.showState);
        EXPECT_EQ(iconic, c.iconic);
        EXPECT_EQ(zoomed, c.zoomed);
        if (c.placement && !c.iconic) {
            EXPECT_EQ(frame.left, 10);
            EXPECT_EQ(frame.bottom, 320);
        }
    }
    SetAppSettingsReader(nullptr);
    ReleaseSettingsMemory();
}

TEST_F(MainWindowTest, ADamagedOrMissingPlacementOpensAsTheShowStateSays)
{
    // Nine numbers: ignored, and the window opens maximised as the default setting says;
    // closing writes a sound placement over them.
    MakeLanguageKey();
    StartupSettings::SetValue("WindowPlacement", "0 1 -1 -1 -1 -1 30 40 630",
                              "ko\\Preferences");
    bool zoomed = false;
    RunWith([&](HWND main) { zoomed = IsZoomed(main); });
    EXPECT_TRUE(zoomed);
    EXPECT_THAT(SettingText(kLanguageKeyPath, "WindowPlacement"), testing::StartsWith("0 3 "));

}

TEST_F(MainWindowTest, OnAFreshSettingsFileThePlacementIsKeptFromTheFirstClose)
{
    // No language key yet: the first start opens maximised as the default setting says, and
    // closing makes the key with the placement in it.
    StartupSettings fresh;
    ASSERT_FALSE(KeyExists(kLanguageKeyPath));
    const RECT normal{30, 40, 630, 480};
    bool zoomed = false;
    RunWith([&](HWND main) {
        zoomed = IsZoomed(main);
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        placement.showCmd = SW_SHOWNORMAL;
        placement.rcNormalPosition = normal;
        EXPECT_TRUE(SetWindowPlacement(main, &placement));
    });
    EXPECT_TRUE(zoomed);
    ASSERT_TRUE(KeyExists(kLanguageKeyPath));
    EXPECT_EQ(SettingText(kLanguageKeyPath, "WindowPlacement"), "0 1 -1 -1 -1 -1 30 40 630 480");

    // The second start takes it.
    RECT seen{};
    RunWith([&](HWND main) {
        zoomed = IsZoomed(main);
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        EXPECT_TRUE(GetWindowPlacement(main, &placement));
        seen = placement.rcNormalPosition;
    });
    EXPECT_FALSE(zoomed);
    EXPECT_EQ(seen.left, normal.left);
    EXPECT_EQ(seen.top, normal.top);
    EXPECT_EQ(seen.right, normal.right);
    EXPECT_EQ(seen.bottom, normal.bottom);
}

TEST_F(MainWindowTest, ActivationKeepsTheActiveFlagAndTellsThePlugins)
{
    std::unique_ptr<lc::EventRecorder> recorder;
    ASSERT_EQ(lc::EventRecorder::Create(&recorder), lc::kNoErr);
    std::vector<std::int32_t> events;
    bool activeAfterDeactivate = true, activeAfterActivate = false, afterActivatePosted = false;
    RunWith([&](HWND main) {
        const std::size_t before = recorder->Events().size();
        SendMessageA(main, WM_ACTIVATE, WA_INACTIVE, 0);
        activeAfterDeactivate = IsAppActive();
        MSG message{};
        while (PeekMessageA(&message, main, kMsgAfterActivate, kMsgAfterActivate, PM_REMOVE)) {
        }
        SendMessageA(main, WM_ACTIVATE, WA_ACTIVE, 0);
        activeAfterActivate = IsAppActive();
        afterActivatePosted =
            PeekMessageA(&message, main, kMsgAfterActivate, kMsgAfterActivate, PM_REMOVE) != 0;
        // Already active: no second message.
        SendMessageA(main, WM_ACTIVATE, WA_ACTIVE, 0);
        EXPECT_FALSE(PeekMessageA(&message, main, kMsgAfterActivate, kMsgAfterActivate,
                                  PM_REMOVE));
        SendMessageA(main, WM_MOVE, 0, MAKELPARAM(5, 5));
        const std::vector<std::int32_t> all = recorder->EventNumbers();
        events.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // The message posted after the activation gives the main window the focus.
        SetFocus(0);
        EXPECT_EQ(SendMessageA(main, kMsgAfterActivate, 0, 0), 1);
        EXPECT_EQ(GetFocus(), main);
    });
    EXPECT_FALSE(activeAfterDeactivate);
    EXPECT_TRUE(activeAfterActivate);
    EXPECT_TRUE(afterActivatePosted);
    EXPECT_THAT(events, ElementsAre(kEventMainWindowDeactivated, kEventMainWindowActivated,
                                    kEventMainWindowActivated, kEventMainWindowMoved));
}

TEST_F(MainWindowTest, AScreenshotOfTheMainWindowShowsItsMenuBar)
{
    RunWith([](HWND main) {
        const HMENU bar = GetMenu(main);
        DrawMenuBar(main);
        UpdateWindow(main);
        RECT window{};
        ASSERT_TRUE(GetWindowRect(main, &window));
        const lc::win::testing::PngImage png = lc::win::testing::ShotOf(main, "main-window");
        ASSERT_EQ(png.width, window.right - window.left);
        ASSERT_EQ(png.height, window.bottom - window.top);

        // Each title has text on the menu colour; past the last title the band is plain.
        const std::uint32_t menu = lc::win::testing::AsRgb(GetSysColor(COLOR_MENU));
        RECT title{};
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(GetMenuItemRect(main, bar, i, &title));
            title = RECT{title.left - window.left, title.top - window.top,
                         title.right - window.left, title.bottom - window.top};
            int ink = 0, background = 0;
            for (int y = title.top; y < title.bottom; ++y)
                for (int x = title.left; x < title.right; ++x)
                    (png.Rgb(x, y) == menu ? background : ink) += 1;
            EXPECT_GT(ink, 10);
            EXPECT_GT(background, ink);
        }
        const int y = (title.top + title.bottom) / 2;
        for (int x = title.right + 2; x < title.right + 40 && x < png.width - 8; ++x)
            EXPECT_EQ(png.Rgb(x, y), menu) << x;
    });
}

int g_pageTurns = 0;

// Every queued message through the program's loop steps (the pre-translate hook first).
void PumpMessages()
{
    lc::toolbox::Application* app = lc::toolbox::GetApplication();
    ASSERT_NE(app, nullptr);
    MSG msg{};
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
        lc::toolbox::PreTranslateAndDispatch(*app, &msg);
}

// A page show in the running program: the main window's timer turns the pages on the
// program's clock, a key or button press stops the show (and goes no further), and moving the
// pointer or letting a key go does not.
TEST_F(MainWindowTest, APageShowTurnsOnTheMainWindowsTimerUntilAKeyOrClick)
{
    struct Case {
        UINT message;
        const char* what;
    };
    const Case stops[] = {{WM_KEYDOWN, "a key press"}, {WM_LBUTTONDOWN, "a click"},
                          {WM_RBUTTONDBLCLK, "a right double-click"}};
    for (const Case& c : stops) {
        SCOPED_TRACE(c.what);
        StartupSettings settings;
        g_pageTurns = 0;
        bool attached = false, stillActive = true, stillAttached = true;
        int turnsBefore = 0, turnsAfter = 0;
        RunWith([&](HWND main) {
            SetAutoPageTurnClock(&GetTickCount);
            SetAutoPageTurnCommand([] { ++g_pageTurns; });
            ASSERT_TRUE(StartAutoPageTurn());
            attached = IsPageTurnerAttached();
            lc::win::AdvanceClock(2100);
            PumpMessages();
            // Neither moving the pointer nor letting go of a key stops it.
            PostMessageA(main, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
            PostMessageA(main, WM_KEYUP, 'A', 0);
            PumpMessages();
            lc::win::AdvanceClock(2100);
            PumpMessages();
            turnsBefore = g_pageTurns;
            PostMessageA(main, c.message, 'A', MAKELPARAM(10, 10));
            PumpMessages();
            stillActive = IsAutoPageTurnActive();
            stillAttached = IsPageTurnerAttached();
            lc::win::AdvanceClock(5000);
            PumpMessages();
            turnsAfter = g_pageTurns;
        });
        SetAutoPageTurnCommand(nullptr);
        SetAutoPageTurnClock(nullptr);
        EXPECT_TRUE(attached);
        EXPECT_EQ(turnsBefore, 2);
        EXPECT_FALSE(stillActive);
        EXPECT_FALSE(stillAttached) << "the timer goes with the show";
        EXPECT_EQ(turnsAfter, 2);
    }
}

// The show ends with the main window: nothing stays attached to a closed window.
TEST_F(MainWindowTest, ClosingTheMainWindowEndsAPageShow)
{
    StartupSettings settings;
    RunWith([&](HWND) {
        SetAutoPageTurnCommand([] {});
        ASSERT_TRUE(StartAutoPageTurn());
    });
    SetAutoPageTurnCommand(nullptr);
    EXPECT_FALSE(IsAutoPageTurnActive());
    EXPECT_FALSE(IsPageTurnerAttached());
}

}  // namespace
