// What the display tests ask the X server itself: the pop-ups it shows, and a click with
// xdotool at a screen point. Header-only: the tests that use it link Xlib.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/win/tests/XvfbSession.h"

#include <string>

#include <X11/Xlib.h>

namespace lc::win::testing {

inline constexpr const char* kXdotoolPath = "/usr/bin/xdotool";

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
