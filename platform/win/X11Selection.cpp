#include "platform/win/X11Selection.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <poll.h>

namespace lc::win {

bool ReadX11Selection(Display* display, ::Window requestor, Atom selection, Atom target,
                      Atom property, Time time, int waitMs, const bool* lost,
                      std::string* bytes, std::vector<long>* longs)
{
    XDeleteProperty(display, requestor, property);
    XConvertSelection(display, selection, target, property, requestor, time);
    XFlush(display);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    XEvent event{};
    bool answered = false;
    while (!(lost && *lost)) {
        if (XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event)) {
            answered = true;
            break;
        }
        const std::int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      until - std::chrono::steady_clock::now())
                                      .count();
        if (left <= 0)
            break;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<std::int64_t>(left, 50)));
        XEventsQueued(display, QueuedAfterReading);
    }
    if (!answered || event.xselection.property == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, requestor, property, 0, 0x7FFFFFF, True, AnyPropertyType,
                           &type, &format, &count, &after, &data) != Success)
        return false;
    bool ok = data != nullptr && after == 0 && type != XInternAtom(display, "INCR", False);
    if (ok && format == 8 && bytes)
        bytes->assign(reinterpret_cast<const char*>(data), count);
    else if (ok && format == 32 && longs)
        longs->assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
    else
        ok = false;
    if (data)
        XFree(data);
    return ok;
}

}  // namespace lc::win
