// What the display tests of the window manager share: a fixture that presents on an X server
// of its own, and what they ask the server itself (the pop-ups it shows, a click with xdotool
// at a screen point). Header-only: the tests that use it link Xlib.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/win/Clock.h"
#include "platform/win/Presenter.h"
#include "platform/win/tests/WmTestSupport.h"
#include "platform/win/tests/XvfbSession.h"

#include <string>

#include <unistd.h>

#include <X11/Xlib.h>

namespace lc::win::testing {

inline constexpr const char* kXdotoolPath = "/usr/bin/xdotool";

// A fresh window manager presenting on an Xvfb of the test's own, and a connection of the
// test's own to that server (m_display); skipped where Xvfb or xdotool is missing. A test's
// SetUp calls this one first and returns when it skipped or failed.
class OnXServerTest : public WmTest {
protected:
    void SetUp() override
    {
        LC_SKIP_WITHOUT_XVFB();
        if (access(kXdotoolPath, X_OK) != 0)
            GTEST_SKIP() << "no xdotool";
        WmTest::SetUp();
        std::string why;
        ASSERT_TRUE(m_x.Start(&why)) << why;
        m_display = XOpenDisplay(m_x.Display().c_str());
        ASSERT_NE(m_display, nullptr);
        ASSERT_TRUE(StartPresenter(m_x.Display().c_str()));
    }
    void TearDown() override
    {
        SetIdleDriver({});
        StopPresenter();
        if (m_display)
            XCloseDisplay(m_display);
        m_display = nullptr;
        m_x.Stop();
        WmTest::TearDown();
    }
    bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }

    XvfbSession m_x;
    Display* m_display = nullptr;
};

// Mapped override-redirect windows among the root window's children; -1 when the tree cannot
// be read.
inline int CountShownPopups(Display* display)
{
    XSync(display, False);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return -1;
    int popups = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, children[i], &a) && a.override_redirect &&
            a.map_state == IsViewable)
            ++popups;
    }
    if (children)
        XFree(children);
    return popups;
}

// A left click at screen point `p`.
inline bool ClickAtScreen(const XvfbSession& x, POINT p)
{
    return x.Run({kXdotoolPath, "mousemove", std::to_string(p.x), std::to_string(p.y), "click",
                  "1"})
               .exitCode == 0;
}

}  // namespace lc::win::testing
