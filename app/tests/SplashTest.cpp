// The start-up splash: when it shows, its status steps and their log, the picture change on
// the virtual clock and the close.
#include "app/Splash.h"

#include "platform/base/CodePage.h"

#include "app/AboutBox.h"
#include "app/StartupResources.h"
#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "platform/win/Clock.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each test starts with a fresh window manager, the resource library loaded, a visible main window
// to own the splash, and a log sink that collects the lines in m_log.
class SplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        // The sink captures this fixture, so TearDown has to remove it before the fixture goes
        // away.
        SetStartupLogSink([this](std::string_view line) { m_log.emplace_back(line); });
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "SplashTestMain";
        ASSERT_NE(RegisterClassA(&wc), 0);
        m_main = CreateWindowExA(0, "SplashTestMain", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 0, 0, 800, 600, 0, 0, 0, nullptr);
        ASSERT_NE(m_main, 0u);
    }
    void TearDown() override
    {
        // The splash closes first, while the sink and the library are still there: closing writes
        // a log line of its own.
        CloseSplash();
        SetStartupLogSink({});
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
    }
    // Dispatches what is queued and returns once the queue is empty. It never waits, so in these
    // tests time passes only through AdvanceClock.
    static void Pump()
    {
        MSG msg{};
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    static std::string String(std::uint16_t id)
    {
        char text[257] = {};
        lc::GetResString(0, id, text, sizeof text);
        return text;
    }
    static std::string ItemText(HWND dialog, int id)
    {
        char text[300] = {};
        GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
        return text;
    }
    // Reads the control's own WS_VISIBLE bit. IsWindowVisible would also depend on the parent
    // windows being visible.
    static bool Shown(HWND dialog, int id)
    {
        return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) &
                static_cast<LONG>(WS_VISIBLE)) != 0;
    }

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
    HWND m_main = 0;
    std::vector<std::string> m_log;
};

TEST_F(SplashTest, StatusWithoutASplashShowsNothingButIsLogged)
{
    EXPECT_EQ(SplashWindow(), 0u);
    EXPECT_EQ(SetSplashStatus(15, nullptr), 0);
    // The string's number is the step plus 119: step 15 reads string 134, step 25 reads 144. The
    // sink receives the string's bytes as the library holds them.
    EXPECT_EQ(m_log, (std::vector<std::string>{"splash step 15: " + String(134)}));
    // A step without a string is neither shown nor logged.
    m_log.clear();
    EXPECT_EQ(SetSplashStatus(23, nullptr), 0);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(SplashTest, SplashShowsOverTheMainWindowOnceAndShowsItsSteps)
{
    ShowSplash(m_main);
    const HWND splash = SplashWindow();
    ASSERT_NE(splash, 0u);
    EXPECT_TRUE(IsWindowVisible(splash));
    EXPECT_EQ(GetWindow(splash, GW_OWNER), m_main);
    // Showing the splash must leave the main window active, because the picture change starts only
    // with a picture drawn while it is.
    EXPECT_EQ(GetActiveWindow(), m_main);
    EXPECT_FALSE(Shown(splash, 1));           // its OK button is hidden
    EXPECT_TRUE(Shown(splash, 21));
    EXPECT_FALSE(Shown(splash, 24));
    EXPECT_FALSE(Shown(splash, 15));          // no credits in the splash

    // The result 1 means that the splash took the text, where 0 came back without one. The suffix
    // is appended as it stands, so it brings its own leading space.
    EXPECT_EQ(SetSplashStatus(16, " (1/2)"), 1);
    EXPECT_EQ(ItemText(splash, kSplashStatusItem), String(135) + " (1/2)");
    // A suffix that would not fit in 256 bytes is left off.
    EXPECT_EQ(SetSplashStatus(17, std::string(300, 'x').c_str()), 1);
    // The long suffix is dropped whole rather than cut to the room that is left.
    EXPECT_EQ(ItemText(splash, kSplashStatusItem), String(136));

    ShowSplash(m_main);
    // A second call keeps the window that is already up.
    EXPECT_EQ(SplashWindow(), splash);
    CloseSplash();
    EXPECT_EQ(SplashWindow(), 0u);
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_EQ(SetSplashStatus(15, nullptr), 0);
}

TEST_F(SplashTest, NoMainWindowOrNoTemplateShowsNothing)
{
    ShowSplash(0);
    EXPECT_EQ(SplashWindow(), 0u);
    // The main window is valid here, but with both modules cleared there is no dialog template to
    // load.
    lc::SetResourceModules(0, 0);
    ShowSplash(m_main);
    EXPECT_EQ(SplashWindow(), 0u);
}

TEST_F(SplashTest, PicturesChangeAfterFourSecondsAndThenTheSplashCloses)
{
    ShowSplash(m_main);
    const HWND splash = SplashWindow();
    ASSERT_NE(splash, 0u);
    // The first picture drawn while the main window is active starts the change.
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_BUTTON;
    draw.CtlID = 21;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hwndItem = GetDlgItem(splash, 21);
    SendMessageA(splash, WM_DRAWITEM, 21, reinterpret_cast<LPARAM>(&draw));
    Pump();
    // One step short of the limit: at 3990 ms the first picture still shows, and the next 10 ms
    // make the 4000 that swap item 21 for item 24.
    lc::win::AdvanceClock(3990);
    Pump();
    EXPECT_TRUE(Shown(splash, 21));
    lc::win::AdvanceClock(10);
    Pump();
    EXPECT_FALSE(Shown(splash, 21));
    EXPECT_TRUE(Shown(splash, 24));
    EXPECT_EQ(SplashWindow(), splash);
    lc::win::AdvanceClock(4000);
    Pump();
    EXPECT_EQ(SplashWindow(), 0u);
    EXPECT_EQ(m_log.back(), "splash closed");
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "splash step 25: " + String(144)), m_log.end());
}

TEST_F(SplashTest, AClickOnTheSplashClosesIt)
{
    ShowSplash(m_main);
    const HWND splash = SplashWindow();
    ASSERT_NE(splash, 0u);
    // The message is sent, not posted, so the splash is already gone when the call returns and no
    // Pump is needed.
    SendMessageA(splash, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 100));
    EXPECT_EQ(SplashWindow(), 0u);
    EXPECT_FALSE(IsWindow(splash));
}

TEST_F(SplashTest, TracingWritesTheStepsToStandardError)
{
    // With no sink set, the trace alone has to carry the step.
    SetStartupLogSink({});
    SetStartupTrace(true);
    ::testing::internal::CaptureStderr();
    SetSplashStatus(18, nullptr);
    const std::string traced = ::testing::internal::GetCapturedStderr();
    SetStartupTrace(false);
    ::testing::internal::CaptureStderr();
    SetSplashStatus(18, nullptr);
    const std::string quiet = ::testing::internal::GetCapturedStderr();
    std::string step;
    // The library's text is in the system code page while the trace is UTF-8, so the expected step
    // is converted before the comparison.
    ASSERT_EQ(lc::CodePageToUtf8(String(137), lc::GetSystemCodePage(), &step), lc::kNoErr);
    EXPECT_EQ(traced, "lc65k: splash step 18: " + step + "\n");
    EXPECT_EQ(quiet, "");
}

}  // namespace
