/*
 * Implements the engine's sessions, its growing paths and the iterators that read them back. A
 * session made by NewSession hands out paths; AddSegment and CloseContour fill a path's outline,
 * and an iterator reads it contour by contour, NextContour first and then NextSegment until it
 * answers 0. NewPointIterator skips the path and builds a finished outline of lines for the same
 * iterator. The session also records reported errors, latches an abort and passes its procedures
 * on to drawing objects through the link.
 */
#include "platform/gengine/EngineInternal.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

// Sessions, paths and iterators. A path's outline lives in one shared block: the path and
// each iterator over it hold a reference, so an iterator outlives the path that made it and
// a path can grow while it is being walked (the iterator checks every index it uses).
// Nothing here throws across the library's edge: allocations are guarded and a failed one
// becomes kErrNoMemory with the object unchanged. A session reaches its drawing objects'
// ports through a SessionLink (EngineInternal.h), which it detaches when it is released.
namespace lc::gengine {
namespace {

// Contours are index ranges over one flat list. With 5 segments and contourEnds {3}, contour 0 is
// segments 0 to 2 and contour 1, still in progress, is 3 and 4. The ends rise strictly, because an
// empty contour is never recorded.
struct Outline {
    std::vector<GSegment> segments;
    // Where each closed contour ends in `segments`; the segments after the last end form
    // the contour in progress.
    std::vector<std::size_t> contourEnds;

    // Where the contour in progress starts.
    [[nodiscard]] std::size_t ClosedEnd() const
    {
        return contourEnds.empty() ? 0 : contourEnds.back();
    }
    // The contour in progress counts once it has a segment, so closing it leaves the count as it
    // was: 5 segments with ends {3} give 2, and so do ends {3, 5}.
    [[nodiscard]] std::size_t ContourCount() const
    {
        return contourEnds.size() + (segments.size() > ClosedEnd() ? 1 : 0);
    }
    [[nodiscard]] std::size_t ContourStart(std::size_t contour) const
    {
        return contour == 0 ? 0 : contourEnds[contour - 1];
    }
    // For the contour in progress this is the current size of the list, so the answer moves as
    // segments are added.
    [[nodiscard]] std::size_t ContourEnd(std::size_t contour) const
    {
        return contour < contourEnds.size() ? contourEnds[contour] : segments.size();
    }
};

// Runs `grow` (which may throw std::bad_alloc) unless the fault injector fails it first.
template <typename Fn>
ErrCode Grow(Fn&& grow)
{
    if (AllocationFaults().ShouldFail())
        return Fail(kErrNoMemory);
    try {
        // `grow` must leave its target unchanged when it throws, as push_back does here; nothing
        // is rolled back afterwards.
        grow();
    } catch (const std::bad_alloc&) {
        return Fail(kErrNoMemory);
    }
    return kNoErr;
}

// Keeps indices instead of pointers into the outline, since a push_back on the path may move the
// segments to new storage.
class EngineIterator final : public GContourIterator {
public:
    explicit EngineIterator(std::shared_ptr<const Outline> outline)
        : m_outline(std::move(outline))
    {
    }

    void Release() override { delete this; }

    std::int32_t NextContour() override
    {
        if (m_finished)
            return 0;
        // Moves on by contour number, so a caller may leave a contour before reading all its
        // segments.
        const std::size_t next = m_started ? m_contour + 1 : 0;
        m_started = true;
        if (next >= m_outline->ContourCount()) {
            // The end is final: a contour added to the path after this answer is not seen by this
            // iterator.
            m_finished = true;
            return 0;
        }
        m_contour = next;
        m_position = m_outline->ContourStart(next);
        return 1;
    }

    std::int32_t NextSegment(GSegment* segment) override
    {
        // Contours are only ever added, so the current one still exists.
        if (!segment || !m_started || m_finished)
            return 0;
        // Unlike the end of the contours, this 0 is not remembered. If the current contour is
        // still in progress and gains a segment, the next call returns it.
        if (m_position >= m_outline->ContourEnd(m_contour))
            return 0;
        *segment = m_outline->segments[m_position++];
        return 1;
    }

private:
    std::shared_ptr<const Outline> m_outline;
    bool m_started = false;
    bool m_finished = false;
    std::size_t m_contour = 0;
    std::size_t m_position = 0;
};

class EnginePath final : public GPath {
public:
    explicit EnginePath(std::shared_ptr<Outline> outline) : m_outline(std::move(outline)) {}

    void Release() override { delete this; }

    ErrCode NewIterator(GContourIterator** iterator) override
    {
        if (!iterator)
            return Fail(kErrRefused);
        *iterator = nullptr;
        if (AllocationFaults().ShouldFail())
            return Fail(kErrNoMemory);
        auto* made = new (std::nothrow) EngineIterator(m_outline);
        if (!made)
            return Fail(kErrNoMemory);
        *iterator = made;
        return kNoErr;
    }

    ErrCode AddSegment(const GSegment& segment) override
    {
        // Refused before anything is stored, so an iterator over a path meets just these three
        // kinds.
        if (segment.kind != kGSegUnclassified && segment.kind != kGSegLine &&
            segment.kind != kGSegCurve)
            return Fail(kErrRefused);
        return Grow([&] { m_outline->segments.push_back(segment); });
    }

    ErrCode CloseContour() override
    {
        // Closing with nothing new since the last close succeeds and records nothing; a second end
        // of the same value would make an empty contour.
        if (m_outline->segments.size() == m_outline->ClosedEnd())
            return kNoErr;
        return Grow([&] { m_outline->contourEnds.push_back(m_outline->segments.size()); });
    }

private:
    std::shared_ptr<Outline> m_outline;
};

class EngineSession final : public GSession {
public:
    EngineSession() = default;
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;
    // Detach comes before Unref because contexts may hold references of their own: the link can
    // survive this call and must no longer point at the session.
    ~EngineSession()
    {
        if (m_link) {
            m_link->Detach();
            m_link->Unref();
        }
    }

    void Release() override { delete this; }

    void ReportError(std::uint32_t errClass, std::uint32_t code) override
    {
        if (m_errorCount == 0)
            m_firstError = {errClass, code};
        // The count stops at its maximum. Wrapping to 0 would make the next error look like the
        // first and overwrite m_firstError.
        if (m_errorCount != UINT32_MAX)
            ++m_errorCount;
    }

    std::uint32_t GetErrors(GErrorReport* first) override
    {
        // With no errors *first is left untouched, so the caller has to go by the returned count.
        if (first && m_errorCount != 0)
            *first = m_firstError;
        return m_errorCount;
    }

    void ClearErrors() override
    {
        m_errorCount = 0;
        m_firstError = {};
    }

    std::int32_t GetState() override
    {
        // Once the procedure has answered nonzero the abort stays pending and the procedure is not
        // called again until ClearAbort; the next GetState after that asks it anew.
        if (!m_abortPending && m_interrupt && m_interrupt(m_interruptContext) != 0)
            m_abortPending = true;
        return m_abortPending ? kGStateAbortPending : kGStateReady;
    }

    void SetInterruptProc(GInterruptProc proc, void* context) override
    {
        m_interrupt = proc;
        m_interruptContext = proc ? context : nullptr;
    }

    void ClearAbort() override { m_abortPending = false; }

    ErrCode NewPath(GPath** path) override
    {
        if (!path)
            return Fail(kErrRefused);
        *path = nullptr;
        // Not make_shared: its type tag is a process-unique symbol, which would keep the
        // library from ever being unloaded.
        std::shared_ptr<Outline> outline;
        // If the shared block cannot be allocated, reset deletes the new Outline before it throws,
        // so nothing leaks.
        if (ErrCode err = Grow([&] { outline.reset(new Outline); }); err != kNoErr)
            return err;
        auto* made = new (std::nothrow) EnginePath(std::move(outline));
        if (!made)
            return Fail(kErrNoMemory);
        *path = made;
        return kNoErr;
    }

    void SetErrorProc(GErrorProc proc, void* context) override
    {
        m_errorProc = proc;
        m_errorContext = proc ? context : nullptr;
        // The link has its own copy of the procedure, so a later change must be passed on for
        // existing contexts to see it. Before there is a link, the session's fields keep it for
        // NewDrawContext.
        if (m_link)
            m_link->SetErrorProc(m_errorProc, m_errorContext);
    }

    ErrCode NewDrawContext(GDrawContext** context) override
    {
        if (!context)
            return Fail(kErrRefused);
        *context = nullptr;
        // The link is made with the first context, so a session that never draws needs none.
        if (!m_link) {
            m_link = SessionLink::New(this);
            if (!m_link)
                return Fail(kErrNoMemory);
            m_link->SetErrorProc(m_errorProc, m_errorContext);
        }
        // Qualified because the plain name would find this member function first.
        return gengine::NewDrawContext(m_link, context);
    }

private:
    std::uint32_t m_errorCount = 0;
    GErrorReport m_firstError{};
    GInterruptProc m_interrupt = nullptr;
    void* m_interruptContext = nullptr;
    bool m_abortPending = false;
    GErrorProc m_errorProc = nullptr;
    void* m_errorContext = nullptr;
    // Holds one reference of the session's own, dropped in the destructor; null until the first
    // drawing context is asked for.
    SessionLink* m_link = nullptr;
};

}  // namespace

SessionLink* SessionLink::New(GSession* session)
{
    if (AllocationFaults().ShouldFail())
        return nullptr;
    return new (std::nothrow) SessionLink(session);
}

// The count is a plain int, so references to one link must not be taken or dropped from several
// threads at once.
void SessionLink::Unref()
{
    if (--m_refs == 0)
        delete this;
}

// Leaves the reference count alone: the remaining holders keep a valid link, for which
// AbortPending is false and TellError does nothing.
void SessionLink::Detach()
{
    m_session = nullptr;
    m_errorProc = nullptr;
    m_errorContext = nullptr;
}

void SessionLink::SetErrorProc(GErrorProc proc, void* context)
{
    m_errorProc = proc;
    m_errorContext = context;
}

// Goes through GetState, so asking may run the interrupt procedure and leave the abort latched in
// the session.
bool SessionLink::AbortPending()
{
    return m_session && m_session->GetState() == kGStateAbortPending;
}

void SessionLink::TellError(std::int32_t code)
{
    if (m_errorProc)
        m_errorProc(code, m_errorContext);
}

ErrCode NewPointIterator(const std::vector<PointContour>& contours, GContourIterator** iterator)
{
    if (!iterator)
        return Fail(kErrRefused);
    *iterator = nullptr;
    std::shared_ptr<Outline> outline;
    const ErrCode err = Grow([&] {
        outline.reset(new Outline);
        for (const PointContour& contour : contours) {
            const std::vector<GPoint>& p = contour.points;
            // Fewer than two points give no line, and skipping them keeps an empty contour out of
            // contourEnds.
            if (p.size() < 2)
                continue;
            // Four points give 3 lines when open and 4 when closed. The modulo below matters just
            // for that extra one, which runs from p[3] to p[(3 + 1) % 4], that is p[0].
            const std::size_t ends = p.size() - 1 + (contour.closed ? 1 : 0);
            for (std::size_t i = 0; i < ends; ++i) {
                const GPoint a = p[i];
                const GPoint b = p[(i + 1) % p.size()];
                // The sum is taken in 64 bits before it is halved, so large coordinates do not
                // overflow on the way to a midpoint that fits.
                const GPoint mid{static_cast<GReal>((static_cast<std::int64_t>(a.x) + b.x) / 2),
                                 static_cast<GReal>((static_cast<std::int64_t>(a.y) + b.y) / 2)};
                outline->segments.push_back(GSegment{kGSegLine, a, mid, b, 0, 0});
            }
            outline->contourEnds.push_back(outline->segments.size());
        }
    });
    if (err != kNoErr)
        return err;
    // A second question to the injector, apart from the one in Grow, so a test can fail the
    // iterator after the outline has been built.
    if (AllocationFaults().ShouldFail())
        return Fail(kErrNoMemory);
    auto* made = new (std::nothrow) EngineIterator(std::move(outline));
    if (!made)
        return Fail(kErrNoMemory);
    *iterator = made;
    return kNoErr;
}

GSession* NewSession(ErrCode* error)
{
    if (error)
        *error = kNoErr;
    GSession* session =
        AllocationFaults().ShouldFail() ? nullptr : new (std::nothrow) EngineSession;
    if (!session) {
        // Fail runs even when the caller passed no error pointer; the null result then is the sole
        // sign of failure.
        const ErrCode err = Fail(kErrNoMemory);
        if (error)
            *error = err;
    }
    return session;
}

FaultInjector& AllocationFaults()
{
    // Built on first use and shared by all callers, so a fault set here reaches whichever
    // allocation asks next.
    static FaultInjector faults;
    return faults;
}

}  // namespace lc::gengine
