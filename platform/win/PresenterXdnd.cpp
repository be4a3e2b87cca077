// The target side of XDND. One drag is followed at a time: XdndEnter names the source and its
// types, each XdndPosition is answered with XdndStatus (accepted only over a window that takes
// files and only when text/uri-list is offered), XdndDrop converts the XdndSelection into
// text/uri-list on our window (waiting at most a second), posts the files and answers
// XdndFinished. A source that never answers, or answers with anything but a list of local
// files, gets XdndFinished with the drop refused; nothing is posted.
#include "platform/win/XdndInternal.h"

#include "platform/win/DropFiles.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "platform/win/X11Selection.h"

#include <X11/Xatom.h>

#include <string>
#include <vector>

namespace lc::win {

namespace {

constexpr long kXdndVersion = 5;
constexpr int kDropWaitMs = 1000;

struct DragState {
    ::Window source = 0;
    bool offersUris = false;
    POINT root{};
    HWND target = 0;   // the window that takes the files, 0 while refused
};

DragState& Drag()
{
    static DragState state;
    return state;
}

Atom AtomOf(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

void Send(Display* display, ::Window to, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, to, False, NoEventMask, &event);
    XFlush(display);
}

// The window that takes what is dropped at the root point: the one under it that accepted
// files, or its nearest ancestor that did.
HWND AcceptorAt(HWND top, POINT root)
{
    const HWND window = WindowFromPoint(root);
    return DropTargetOf(window != 0 ? window : top);
}

bool SourceOffersUris(Display* display, const XClientMessageEvent& enter)
{
    const Atom uriList = AtomOf(display, "text/uri-list");
    if ((enter.data.l[1] & 1) == 0) {
        for (int i = 2; i <= 4; ++i)
            if (static_cast<Atom>(enter.data.l[i]) == uriList)
                return true;
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, static_cast<::Window>(enter.data.l[0]),
                           AtomOf(display, "XdndTypeList"), 0, 1024, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = atoms[i] == uriList;
    }
    if (data)
        XFree(data);
    return found;
}

// The source's text/uri-list, converted onto `xwindow`; false when none came in time.
bool ReadUriList(Display* display, ::Window xwindow, Time time, std::string* list)
{
    return ReadX11Selection(display, xwindow, AtomOf(display, "XdndSelection"),
                            AtomOf(display, "text/uri-list"), AtomOf(display, "LC_XDND_DROP"),
                            time, kDropWaitMs, nullptr, list, nullptr);
}

}  // namespace

void XdndMakeAware(Display* display, ::Window window)
{
    const long version = kXdndVersion;
    XChangeProperty(display, window, AtomOf(display, "XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
}

bool XdndClientMessage(Display* display, ::Window xwindow, HWND top, const XClientMessageEvent& event)
{
    DragState& drag = Drag();
    const Atom type = event.message_type;
    const auto source = static_cast<::Window>(event.data.l[0]);
    if (type == AtomOf(display, "XdndEnter")) {
        drag = DragState{};
        drag.source = source;
        drag.offersUris = SourceOffersUris(display, event);
        return true;
    }
    if (type == AtomOf(display, "XdndLeave")) {
        drag = DragState{};
        return true;
    }
    if (type == AtomOf(display, "XdndPosition")) {
        if (source != drag.source)
            return true;
        drag.root = POINT{static_cast<LONG>((event.data.l[2] >> 16) & 0xFFFF),
                          static_cast<LONG>(event.data.l[2] & 0xFFFF)};
        drag.target = drag.offersUris ? AcceptorAt(top, drag.root) : 0;
        const bool accept = drag.target != 0;
        Send(display, source, AtomOf(display, "XdndStatus"), static_cast<long>(xwindow),
             accept ? 1 : 0, 0, 0, accept ? static_cast<long>(AtomOf(display, "XdndActionCopy")) : 0);
        return true;
    }
    if (type == AtomOf(display, "XdndDrop")) {
        bool posted = false;
        if (source == drag.source && drag.target != 0 && IsWindow(drag.target)) {
            std::string list;
            std::vector<std::string> paths;
            if (ReadUriList(display, xwindow, static_cast<Time>(event.data.l[2]), &list) &&
                FilesOfUriList(list, &paths) == kNoErr) {
                POINT client = drag.root;
                ScreenToClient(drag.target, &client);
                const HDROP drop = MakeDropHandle(paths, client);
                if (drop && PostMessageA(drag.target, WM_DROPFILES, static_cast<WPARAM>(drop), 0))
                    posted = true;
                else if (drop)
                    DragFinish(drop);
            }
        }
        Send(display, source, AtomOf(display, "XdndFinished"), static_cast<long>(xwindow),
             posted ? 1 : 0, posted ? static_cast<long>(AtomOf(display, "XdndActionCopy")) : 0, 0, 0);
        drag = DragState{};
        return true;
    }
    return false;
}

void XdndReset()
{
    Drag() = DragState{};
}

}  // namespace lc::win
