// The graphics engine's interface: the two entries of its library, its sessions and its path
// objects. The engine is a library the program loads by name at run time ("Tresvik32.dll",
// the file libTresvik32.so); the program reaches it only through the entries below, found by
// name, and through the objects they answer. Sits on platform/base.
//
//   lc::ErrCode err = lc::kNoErr;
//   GSession* session = newSession(&err);            // the GNewSession entry
//   GPath* path = nullptr;
//   if (session && session->NewPath(&path) == lc::kNoErr) {
//       err = path->AddSegment(segment);             // a target takes segments ...
//       GContourIterator* it = nullptr;              // ... a source yields them again
//       if (err == lc::kNoErr && path->NewIterator(&it) == lc::kNoErr) { ...; it->Release(); }
//       path->Release();
//   }
//   if (session) session->Release();
//
// The objects are abstract classes shared by our own libraries only: every value has a fixed
// width, and the order of the operations in each class is part of the interface (new
// operations go at the end). Objects are made and destroyed inside the engine: a caller
// ends each one it was given with Release, never with delete, and releases all of them
// before the engine's library is unloaded, since their code lives there. The drawing port,
// shapes, pens and paints are not offered yet.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>

// A coordinate: 16.16 fixed point, 1.0 = 0x10000.
using GReal = std::int32_t;

struct GPoint {
    GReal x;
    GReal y;
};
static_assert(sizeof(GPoint) == 8);

// One segment of an outline: a straight line or a quadratic curve with one control point.
//   offset  size  meaning
//   0       4     kind: 0 not yet classified, 1 line, 2 curve
//   4       8     p0, the start
//   12      8     p1, the control point (a line's is the midpoint of its ends)
//   20      8     p2, the end
//   28      4     extraLong  } values that travel with the segment; the engine keeps them
//   32      2     extraWord  } and hands them back unchanged, but never reads them
//   34      2     padding
struct GSegment {
    std::int32_t kind;
    GPoint p0;
    GPoint p1;
    GPoint p2;
    std::int32_t extraLong;
    std::int16_t extraWord;
};
static_assert(sizeof(GSegment) == 36);
static_assert(offsetof(GSegment, p0) == 4);
static_assert(offsetof(GSegment, p1) == 12);
static_assert(offsetof(GSegment, p2) == 20);
static_assert(offsetof(GSegment, extraLong) == 28);
static_assert(offsetof(GSegment, extraWord) == 32);

inline constexpr std::int32_t kGSegUnclassified = 0;
inline constexpr std::int32_t kGSegLine = 1;
inline constexpr std::int32_t kGSegCurve = 2;

// Walks the contours of a source path once, in order, and the segments of each contour.
//
//   while (it->NextContour())
//       while (it->NextSegment(&segment)) ...
//   it->Release();
class GContourIterator {
public:
    virtual void Release() = 0;
    // Moves to the next contour (the first one on the first call): 1, or 0 after the last
    // and on every call from then on.
    [[nodiscard]] virtual std::int32_t NextContour() = 0;
    // The next segment of the current contour into *segment: 1, or 0 at the contour's end,
    // before the first NextContour, or for a null segment (nothing is written then).
    [[nodiscard]] virtual std::int32_t NextSegment(GSegment* segment) = 0;

protected:
    ~GContourIterator() = default;
};

// A path that offers its outline: closed contours of segments.
class GPathSource {
public:
    // A new iterator over the path's contours, in *iterator; on failure (kErrRefused for a
    // null iterator, kErrNoMemory) *iterator is null. The iterator stays usable after the
    // path is released; segments added to the path meanwhile are met when the walk gets
    // there.
    [[nodiscard]] virtual lc::ErrCode NewIterator(GContourIterator** iterator) = 0;

protected:
    ~GPathSource() = default;
};

// A path that takes an outline segment by segment.
class GPathTarget {
public:
    // Appends the segment to the contour in progress (starting one when none is open). A
    // kind other than 0, 1 and 2 gives kErrRefused; kErrNoMemory when the path cannot grow.
    // The path is unchanged after a failure.
    [[nodiscard]] virtual lc::ErrCode AddSegment(const GSegment& segment) = 0;
    // Ends the contour in progress. Ending a contour without segments does nothing. The
    // segments are kept as given: joining the end to the start is the caller's business.
    [[nodiscard]] virtual lc::ErrCode CloseContour() = 0;

protected:
    ~GPathTarget() = default;
};

// The engine's path object: a target that collects contours and a source that yields them.
// Its iterators see the closed contours, then the contour in progress when it has segments.
class GPath : public GPathSource, public GPathTarget {
public:
    virtual void Release() = 0;

protected:
    ~GPath() = default;
};

// The classes of the session's error report.
inline constexpr std::uint32_t kGErrClassWorkspace = 262;   // working space is exhausted
inline constexpr std::uint32_t kGErrClassGeometry = 263;    // an outline could not be processed

struct GErrorReport {
    std::uint32_t errClass;
    std::uint32_t code;
};

// The session's states.
inline constexpr std::int32_t kGStateReady = 0;
inline constexpr std::int32_t kGStateAbortPending = 5;

// Asked by the session whether the user wants the work in progress stopped: nonzero for yes.
using GInterruptProc = std::int32_t (*)(void* context);

// One client's session with the engine.
class GSession {
public:
    // Ends the session. Paths made by it stay valid until they are released.
    virtual void Release() = 0;

    // Records a problem met by the engine's clients while they work on its objects. The
    // work goes on; the report keeps the first problem since the last ClearErrors.
    virtual void ReportError(std::uint32_t errClass, std::uint32_t code) = 0;
    // How many problems were reported since the last ClearErrors; the first of them into
    // *first when there was one and first is not null (else *first is untouched).
    [[nodiscard]] virtual std::uint32_t GetErrors(GErrorReport* first) = 0;
    virtual void ClearErrors() = 0;

    // kGStateAbortPending once the interrupt procedure has asked for an abort (it is asked
    // on every call while no abort is pending), until ClearAbort; else kGStateReady.
    [[nodiscard]] virtual std::int32_t GetState() = 0;
    // Installs the interrupt procedure and the context it is called with; null removes it.
    virtual void SetInterruptProc(GInterruptProc proc, void* context) = 0;
    virtual void ClearAbort() = 0;

    // A new empty path in *path; on failure (kErrRefused for a null path, kErrNoMemory)
    // *path is null.
    [[nodiscard]] virtual lc::ErrCode NewPath(GPath** path) = 0;

protected:
    ~GSession() = default;
};

// The entries of the engine's library, found by these names with C linkage.
//   GGetEngineVersion: *version = the engine's version, *oldest = the oldest version whose
//     clients it still serves; answers 0, or kErrRefused for a null pointer.
//   GNewSession: a new session, or null with the reason in *error (0 otherwise; error may
//     be null).
inline constexpr const char kGGetEngineVersionEntry[] = "GGetEngineVersion";
inline constexpr const char kGNewSessionEntry[] = "GNewSession";
using GGetEngineVersionProc = std::int16_t (*)(std::uint32_t* version, std::uint32_t* oldest);
using GNewSessionProc = GSession* (*)(std::int16_t* error);
