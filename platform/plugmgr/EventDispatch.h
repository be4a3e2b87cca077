// The plug-in manager's event dispatch: numbered events, each with an optional data block,
// delivered to the listeners registered in this process; the first answer wins.
//
// Stands in for the plug-in manager's event entry point under the name the program calls it
// by. Sits on platform/base only; knows nothing of publications. Each data block's layout
// belongs to the code that sends the event and to the listeners that read it.
//
//   std::uint32_t id = 0;
//   if (lc::ErrCode err = LCAddEventListener(&OnEvent, this, &id); err != lc::kNoErr) return err;
//   ...
//   if (LCEventVetoed(LCSetupAndDispatchEvent(kBeforeSomething, &block))) return;
//
// Listeners are called on the sender's thread with no lock held, so a listener may send
// events and add or remove listeners (itself included) while it is being called; see
// LCSetupAndDispatchEvent for what each of those does to the delivery in progress.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

// A listener answers 0 to let the event pass on to the next listener. An answer whose low
// 16 bits are nonzero takes the event (or vetoes it, for the first event of a before/after
// pair) and ends the delivery. `data` is the sender's block, or null for an event sent
// without one; a listener may write into it where the event's sender expects an answer
// there. `context` is the pointer given at registration.
using LCEventListener = std::int32_t (*)(std::int32_t event, void* data, void* context);

// Sends `event` with `data` (null for none) to the listeners registered for it, in the order
// they were registered, and answers the first answer whose low 16 bits are nonzero, as that
// listener gave it. Answers 0 when nobody listens or every listener answered 0.
//
// An answer whose low 16 bits are all zero counts as 0: the delivery goes on and such an
// answer is never returned. Senders read the answer as a 16-bit value, or test its low 16
// bits, or test the whole 32 bits for nonzero; this way all three readings agree.
//
// While the event is being delivered:
// - a listener removed before its turn is not called, for this event or any later one;
// - a listener added is first called for the next event sent after the addition (a nested
//   event sent by a listener counts), never for this one;
// - an event sent by a listener is delivered in full before the outer delivery goes on.
std::int32_t LCSetupAndDispatchEvent(std::int32_t event, void* data);

// Registers `fn` with `context` for every event, after the listeners already registered.
// On success *outId names the registration for LCRemoveEventListener. A null `fn` or `outId`
// is refused (kErrRefused) and nothing is registered; a full table gives kErrNoMemory. On
// failure *outId (when not null) is 0, which is never a valid id.
[[nodiscard]] lc::ErrCode LCAddEventListener(LCEventListener fn, void* context,
                                             std::uint32_t* outId);

// As LCAddEventListener, but `fn` hears only events numbered `event`. A listener that wants a
// few events registers once for each.
[[nodiscard]] lc::ErrCode LCAddEventListenerFor(std::int32_t event, LCEventListener fn,
                                                void* context, std::uint32_t* outId);

// Ends a registration: the listener is not called again, even when it is being called right
// now or an event is on its way to it. Ids that were never issued or were already removed
// are refused with kErrBadHandle and change nothing. Removal does not wait for a call that
// is in progress on another thread.
[[nodiscard]] lc::ErrCode LCRemoveEventListener(std::uint32_t id);

// True when a dispatch answer acts: the first event of a before/after pair was vetoed (the
// operation must not run and the "after" event must not be sent), event 2 was taken as a
// command by a listener, the drawing of an object was to be skipped, a listener filled in
// the block it was given. Only the low 16 bits count, the same test the dispatch applies.
constexpr bool LCEventVetoed(std::int32_t answer)
{
    return (static_cast<std::uint32_t>(answer) & 0xFFFFu) != 0;
}
