// Another client of a test's X server (Xvfb), on a connection and with a small window of its
// own, for the tests that exchange selections and drags with our presenter. Header-only test
// support.
#pragma once

#include <string>

#include <X11/Xlib.h>

namespace lc::win::testing {

class XPeerClient {
public:
    explicit XPeerClient(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        if (m_display)
            m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1,
                                           0, 0, 0);
    }
    ~XPeerClient()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XPeerClient(const XPeerClient&) = delete;
    XPeerClient& operator=(const XPeerClient&) = delete;

    bool Ok() const { return m_display != nullptr; }
    Atom Intern(const char* name) { return XInternAtom(m_display, name, False); }

protected:
    // Answers a selection request: the property is the one asked for (the caller has written
    // it), or None when `refused`.
    void Answer(const XSelectionRequestEvent& request, bool refused)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = refused ? None : request.property;
        XEvent out{};
        out.xselection = reply;
        XSendEvent(m_display, request.requestor, False, 0, &out);
        XFlush(m_display);
    }
    // Writes `bytes` as 8-bit items of type `type` into the property a request names.
    void WriteBytes(const XSelectionRequestEvent& request, Atom type, const std::string& bytes)
    {
        XChangeProperty(m_display, request.requestor, request.property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
    }

    Display* m_display = nullptr;
    ::Window m_window = 0;
};

}  // namespace lc::win::testing
