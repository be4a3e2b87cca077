#include "platform/win/X11Selection.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <poll.h>

namespace lc::win {

namespace {

// Waits until an event of `type` for `window` that `wanted` accepts is queued (taking it into
// *event, and dropping the others of that type for the window), at most `waitMs`, or until
// *lost turns true. Events of other types or windows stay queued.
template <typename Wanted>
bool WaitForWindowEvent(Display* display, ::Window window, int type, int waitMs,
                        const bool* lost, XEvent* event, Wanted wanted)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!(lost && *lost)) {
        while (XCheckTypedWindowEvent(display, window, type, event))
            if (wanted(*event))
                return true;
        const std::int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      until - std::chrono::steady_clock::now())
                                      .count();
        if (left <= 0)
            break;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<std::int64_t>(left, 50)));
        XEventsQueued(display, QueuedAfterReading);
    }
    return false;
}

// One value of `property` on `window`, deleted when `remove`. False when it cannot be read or
// came short.
struct PropertyValue {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned char* data = nullptr;
    ~PropertyValue()
    {
        if (data)
            XFree(data);
    }
};

bool GetProperty(Display* display, ::Window window, Atom property, bool remove, PropertyValue* value)
{
    unsigned long after = 0;
    if (XGetWindowProperty(display, window, property, 0, 0x7FFFFFF, remove ? True : False,
                           AnyPropertyType, &value->type, &value->format, &value->count, &after,
                           &value->data) != Success)
        return false;
    return after == 0;
}

// Appends the 8-bit or 32-bit items of `value` to whichever the caller asked for; false for
// another format or one the caller did not ask for.
bool Append(const PropertyValue& value, std::string* bytes, std::vector<long>* longs)
{
    if (value.count == 0)
        return true;
    if (!value.data)
        return false;
    if (value.format == 8 && bytes) {
        bytes->append(reinterpret_cast<const char*>(value.data), value.count);
        return true;
    }
    if (value.format == 32 && longs) {
        const auto* items = reinterpret_cast<const long*>(value.data);
        longs->insert(longs->end(), items, items + value.count);
        return true;
    }
    return false;
}

// The pieces of an INCR answer: each new value of the property read and deleted, up to the
// empty one that ends it. Each piece waited for at most `waitMs`.
bool ReadIncremental(Display* display, ::Window requestor, Atom property, int waitMs,
                     const bool* lost, std::string* bytes, std::vector<long>* longs)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, requestor, &attributes))
        return false;
    const long mask = attributes.your_event_mask;
    if (!(mask & PropertyChangeMask))
        XSelectInput(display, requestor, mask | PropertyChangeMask);
    // The changes queued so far came before the answer (the INCR property written): only
    // those after the deletion that asks for the first piece are pieces.
    XSync(display, False);
    XEvent stale{};
    while (XCheckTypedWindowEvent(display, requestor, PropertyNotify, &stale)) {
    }
    XDeleteProperty(display, requestor, property);
    XFlush(display);
    bool ok = false;
    for (;;) {
        XEvent event{};
        const bool arrived = WaitForWindowEvent(
            display, requestor, PropertyNotify, waitMs, lost, &event, [property](const XEvent& e) {
                return e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
            });
        if (!arrived)
            break;
        PropertyValue piece;
        if (!GetProperty(display, requestor, property, true, &piece))
            break;
        if (piece.type == None)
            continue;   // deleted again before we read it: not a piece
        if (!Append(piece, bytes, longs))
            break;
        XFlush(display);
        if (piece.count == 0) {
            ok = true;
            break;
        }
    }
    if (!(mask & PropertyChangeMask))
        XSelectInput(display, requestor, mask);
    return ok;
}

}  // namespace

bool ReadX11Selection(Display* display, ::Window requestor, Atom selection, Atom target,
                      Atom property, Time time, int waitMs, const bool* lost,
                      std::string* bytes, std::vector<long>* longs)
{
    XDeleteProperty(display, requestor, property);
    XConvertSelection(display, selection, target, property, requestor, time);
    XFlush(display);
    XEvent event{};
    if (!WaitForWindowEvent(display, requestor, SelectionNotify, waitMs, lost, &event,
                            [](const XEvent&) { return true; }) ||
        event.xselection.property == None)
        return false;
    if (bytes)
        bytes->clear();
    if (longs)
        longs->clear();
    PropertyValue value;
    if (!GetProperty(display, requestor, property, false, &value))
        return false;
    if (value.type == XInternAtom(display, "INCR", False))
        return ReadIncremental(display, requestor, property, waitMs, lost, bytes, longs);
    XDeleteProperty(display, requestor, property);
    return value.data != nullptr && (value.format == 8 || value.format == 32) &&
           Append(value, bytes, longs);
}

}  // namespace lc::win
