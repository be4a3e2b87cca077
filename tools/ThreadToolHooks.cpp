/*
 * Turns a press on a frame's port into thread operations of the store and translates between the
 * tool's flags and the store's. CheckThreadTarget decides whether the press may go on, and
 * ClickThreadPort then cuts, completes or starts a link according to the keys and the tool state.
 * Both find the frame from the press position. The loaded thread is shared through
 * flow.threadLinkSource of the current publication, which the source functions read, change and
 * clear.
 */
#include "tools/ThreadToolHooks.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/Threads.h"
#include "store/services/ShellServices.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"

namespace {

// The store numbers a frame's sides the other way round from the ports: its handle 1 is the
// frame's next side.
std::int16_t SideOfPort(std::uint16_t part)
{
    return part == kThreadPortBottom ? kThreadHandleNext : kThreadHandlePrev;
}

SEGREF RefOfPress(const LayoutEvent& event)
{
    SEGREF ref{event.pos, -1};
    ref.key = GetSegKeyAtPos(&ref);
    return ref;
}

bool UnlinkPress(const LayoutEvent& event)
{
    return (event.flags & kLayoutFlagShift) != 0 && (event.flags & kLayoutFlagCtrl) != 0;
}

// The links of the frame at *ref; false when it is no frame (or is gone).
bool ReadFrameLinks(SEGREF* ref, bool* prev, bool* next)
{
    if (ref->key == -1)
        return false;
    // EndSegIter runs whether or not a segment was found, and the links are read before it, while
    // the iterator is still open. On false, *prev and *next are left as the caller set them.
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    const SEGMENT* seg = SegmentAtRef(&it, &ctx, ref);
    if (seg) {
        *prev = HasPrevLink(seg);
        *next = HasNextLink(seg);
    }
    EndSegIter(&it);
    return seg != nullptr;
}

// Puts the tool back to the plain thread state and answers the 1 that CheckThreadTarget passes on.
// With kNoErr as the reason it stays silent, as for a press that hit no frame.
std::int16_t Refuse(std::int16_t* state, lc::ErrCode reason)
{
    if (reason != lc::kNoErr)
        if (const ShellServices* shell = nullptr; GetServices(&shell) == lc::kNoErr)
            shell->errorAlertWithReason(kAlertThreadRefused, static_cast<std::int16_t>(reason));
    *state = kToolStateThread;
    return 1;
}

}  // namespace

std::int16_t CheckThreadTarget(LayoutEvent* event, std::int16_t* state)
{
    if (!event || !state)
        return 1;
    SEGREF ref = RefOfPress(*event);
    bool prev = false, next = false;
    if (!ReadFrameLinks(&ref, &prev, &next))
        return Refuse(state, lc::kNoErr);
    // Has to come before the linked-port test, since a port to be unlinked is normally one that is
    // linked.
    if (UnlinkPress(*event))
        return 0;
    const bool nextSide = SideOfPort(event->part) == kThreadHandleNext;
    if (nextSide ? next : prev)
        return Refuse(state, kThreadReasonLinked);
    if (*state == kToolThreadLoaded) {
        // A copy, so that dropping the side bit for the comparison leaves the stored source as it
        // was.
        SEGREF source = CurrentPub().flow.threadLinkSource;
        source.pos.state = static_cast<std::uint16_t>(source.pos.state & ~kThreadLinkFromNext);
        // On the bottom port the frame goes before the loaded thread, on the top one after it.
        SEGREF* later = nextSide ? &source : &ref;
        SEGREF* earlier = nextSide ? &ref : &source;
        // Answered without Refuse, so no second alert is raised from here.
        if (CanThreadFrames(later, earlier, true, false) != lc::kNoErr) {
            *state = kToolStateThread;
            return 1;
        }
    }
    return 0;
}

void ClickThreadPort(LayoutEvent* event, std::int16_t* state)
{
    if (!event || !state)
        return;
    SEGREF ref = RefOfPress(*event);
    const std::int16_t side = SideOfPort(event->part);
    // Tested before the loaded state, so Shift+Ctrl cuts at the port even while a thread is
    // loaded.
    if (UnlinkPress(*event)) {
        *state = kToolStateThread;
        lc::IgnoreCode(CutThreadAtFrame(&ref, side == kThreadHandleNext),
                       "the store reports its failure after the press");
    } else if (*state == kToolThreadLoaded) {
        lc::IgnoreCode(CompleteThreadLink(&ref, side, state), "a refusal has shown its alert");
    } else {
        lc::IgnoreCode(StartThreadLink(&ref, side, state), "a refusal has shown its alert");
    }
}

// The store's bit has the opposite sense to the tool's flag: a clear kThreadLinkFromNext gives
// 0x0800. A source taken at the bottom gives 0, the same as no source, so 0 does not tell the two
// apart.
std::uint16_t ThreadSourceFlags()
{
    const SEGREF& source = CurrentPub().flow.threadLinkSource;
    if (source.key == -1)
        return 0;
    return (source.pos.state & kThreadLinkFromNext) != 0 ? 0 : kThreadTakenAtTop;
}

// The inverse of ThreadSourceFlags: 0x0800 clears the store's bit and 0 sets it. Other bits of
// flags are ignored, and the rest of the state word is kept.
void SetThreadSourceFlags(std::uint16_t flags)
{
    CurrentPubChange g;
    SEGREF& source = g->flow.threadLinkSource;
    if (source.key == -1)
        return;
    source.pos.state = static_cast<std::uint16_t>((flags & kThreadTakenAtTop) != 0
                                                      ? source.pos.state & ~kThreadLinkFromNext
                                                      : source.pos.state | kThreadLinkFromNext);
}

void DropThreadSource()
{
    CurrentPubChange()->flow.threadLinkSource = kClearedSegRef;
}

// Fills just these five entries of the loop table; a repeated call stores the same pointers again.
void InstallThreadToolHooks()
{
    ToolLoopHooks& loop = TheToolLoopHooks();
    loop.checkThreadTarget = &CheckThreadTarget;
    loop.clickThreadPort = &ClickThreadPort;
    loop.threadSourceFlags = &ThreadSourceFlags;
    loop.setThreadSourceFlags = &SetThreadSourceFlags;
    loop.dropThreadSource = &DropThreadSource;
}
