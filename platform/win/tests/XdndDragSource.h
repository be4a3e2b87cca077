// A drag source for tests: another client of the test's X server that drags a text/uri-list
// onto a window by XDND and serves the list when the target drops it. Header-only test
// support.
#pragma once

#include "platform/win/tests/XPeerClient.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <X11/Xlib.h>

namespace lc::win::testing {

// A drag source on its own connection: enters our window, moves to a point, drops and serves
// its URI list; what our window answered is kept.
class DragSource : public XPeerClient {
public:
    using XPeerClient::XPeerClient;

    void Drag(::Window target, int rootX, int rootY, const std::string& list)
    {
        const Atom uriList = Intern("text/uri-list");
        XSetSelectionOwner(m_display, Intern("XdndSelection"), m_window, CurrentTime);
        Send(target, "XdndEnter", 5L << 24, static_cast<long>(uriList), 0);
        Send(target, "XdndPosition", 0, (static_cast<long>(rootX) << 16) | rootY,
             static_cast<long>(Intern("XdndActionCopy")));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool dropped = false;
        while (std::chrono::steady_clock::now() < end && !finished) {
            XEvent event{};
            if (!XPending(m_display)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            XNextEvent(m_display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == Intern("XdndStatus")) {
                accepted = (event.xclient.data.l[1] & 1) != 0;
                if (!dropped) {
                    dropped = true;
                    Send(target, "XdndDrop", 0, CurrentTime, 0);
                }
            } else if (event.type == ClientMessage &&
                       event.xclient.message_type == Intern("XdndFinished")) {
                finishedAccepted = (event.xclient.data.l[1] & 1) != 0;
                finished = true;
            } else if (event.type == SelectionRequest) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                if (request.target == uriList)
                    WriteBytes(request, uriList, list);
                Answer(request, request.target != uriList);
            }
        }
    }

    std::atomic<bool> finished{false};
    bool accepted = false;
    bool finishedAccepted = false;

private:
    void Send(::Window target, const char* type, long l1, long l2, long l4)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = Intern(type);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(m_window);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = 0;
        event.xclient.data.l[4] = l4;
        XSendEvent(m_display, target, False, NoEventMask, &event);
        XFlush(m_display);
    }
};

}  // namespace lc::win::testing
