// Used only inside platform/gengine and by its tests: the engine's own constructors behind
// the library's entries, the link from drawing objects back to their session, and the fault
// injector of its allocations.
#pragma once

#include "platform/gengine/GEngine.h"

#include "platform/base/FaultInjector.h"

#include <cstdint>
#include <vector>

namespace lc::gengine {

// A new session, or null with kErrNoMemory in *error (error may be null).
[[nodiscard]] GSession* NewSession(ErrCode* error);

// What the drawing objects of a session need from it: its interrupt procedure and its error
// procedure. Contexts and ports outlive the session that made them, so they hold this small
// counted block instead of the session: the session detaches it when it is released, and from
// then on nothing is interrupted and errors go nowhere.
class SessionLink {
public:
    // A new link to `session` with one reference, or null when memory is short.
    [[nodiscard]] static SessionLink* New(GSession* session);
    void AddRef() { ++m_refs; }
    void Unref();

    // Called by the session as it goes.
    void Detach();
    void SetErrorProc(GErrorProc proc, void* context);

    // Asks the session's interrupt procedure: true when an abort is pending.
    [[nodiscard]] bool AbortPending();
    // Tells the session's error procedure of a drawing error (1-512).
    void TellError(std::int32_t code);

private:
    explicit SessionLink(GSession* session) : m_session(session) {}

    GSession* m_session;
    GErrorProc m_errorProc = nullptr;
    void* m_errorContext = nullptr;
    int m_refs = 1;
};

// A new drawing context in *context; kErrRefused for a null context, kErrNoMemory. Its ports
// ask `link` (which may be null: no session) for interrupts and tell it of errors.
[[nodiscard]] ErrCode NewDrawContext(GDrawContext** context);
[[nodiscard]] ErrCode NewDrawContext(SessionLink* link, GDrawContext** context);

// A new iterator over line contours given as points: each contour's points joined in order,
// and with closed set, its last point back to its first. kErrRefused for a null iterator,
// kErrNoMemory; *iterator is null on failure.
struct PointContour {
    std::vector<GPoint> points;
    bool closed = false;
};
[[nodiscard]] ErrCode NewPointIterator(const std::vector<PointContour>& contours,
                                       GContourIterator** iterator);

// Every allocation of the engine (sessions, paths, iterators, a path's growth, drawing
// contexts, ports, saved port states, shapes, pens, paints, clips and the working space of
// stroked outlines) asks it.
[[nodiscard]] FaultInjector& AllocationFaults();

}  // namespace lc::gengine
