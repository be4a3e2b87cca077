// Toolbox dependents: a list of listeners that a broadcast calls in the order they were
// added, each through its own handler.
//
//   class LineLayout : public Dependent { ... };
//   void OnStoryChange(Dependent& listener, const DependentMessage& message);
//   if (ErrCode err = story.listeners.Add(&layout, &OnStoryChange); err != kNoErr) return err;
//   story.listeners.Broadcast({kInserted, count, position});
//
// A listener derives from Dependent, which takes it off every list when it is destroyed,
// so a list never calls a listener that has died. Plain callbacks with a context pointer
// can be added too; their owner removes them before the context goes away.
//
// During a broadcast, handlers may add and remove listeners (themselves included),
// destroy listeners, broadcast again, or destroy the list itself:
// - a listener removed or destroyed before its turn is not called;
// - a listener added is not called by the broadcast in progress, only by later ones;
// - a nested broadcast is delivered in full before the outer one goes on;
// - when the list is destroyed, the broadcast in progress ends at once.
#pragma once

#include "platform/toolbox/Object.h"

#include "platform/base/ErrCode.h"

#include <cstdint>

namespace lc::toolbox {

// Three 32-bit words whose meaning belongs to the sender; nothing here reads them.
struct DependentMessage {
    std::uint32_t kind;
    std::uint32_t count;
    std::uint32_t detail;
};

class Dependent;
class Dependents;
struct DependentLink;

using DependentHandler = void (*)(Dependent& listener, const DependentMessage& message);
using DependentCallback = void (*)(void* context, const DependentMessage& message);

// The base of listeners. Copies of a listener are not listed anywhere.
class Dependent {
public:
    Dependent() = default;
    // Leaves every list it is on.
    virtual ~Dependent();
    Dependent(const Dependent&) = delete;
    Dependent& operator=(const Dependent&) = delete;

private:
    friend class Dependents;
    DependentLink* m_links = nullptr;   // this listener's entries, one per list
};

class Dependents : public Object {
public:
    // An empty list; nothing is allocated until the first Add.
    Dependents();
    // Takes its entries off their listeners; a broadcast in progress ends.
    ~Dependents() override;

    // Lists `listener` with `handler`, after the listeners already listed. A listener that
    // is already listed keeps its place and gets the new handler. kErrRefused for a null
    // listener or handler; kErrNoMemory, with nothing listed, when memory is short.
    [[nodiscard]] ErrCode Add(Dependent* listener, DependentHandler handler);
    // Takes `listener` off the list; one that is not listed is ignored.
    void Remove(Dependent* listener);

    // The same for a callback with its context. The pair (context, callback) is the entry:
    // adding it again changes nothing.
    [[nodiscard]] ErrCode AddCallback(void* context, DependentCallback callback);
    void RemoveCallback(void* context, DependentCallback callback);

    // Calls every listed handler and callback with `message`, in list order.
    void Broadcast(const DependentMessage& message);

    // Listeners and callbacks listed now (entries removed during a broadcast not counted).
    [[nodiscard]] std::int32_t Count() const { return m_count; }

private:
    friend class Dependent;
    struct BroadcastFrame;

    [[nodiscard]] ErrCode AddLink(Dependent* listener, DependentHandler handler, void* context,
                                  DependentCallback callback);
    // Takes a link out of service: off its listener now; out of the list now, or once no
    // broadcast is walking it.
    void Retire(DependentLink* link);
    void FreeRetired();
    static void UnlinkFromListener(DependentLink* link);

    DependentLink* m_head = nullptr;
    DependentLink* m_tail = nullptr;
    BroadcastFrame* m_frames = nullptr;   // the broadcasts in progress, innermost first
    std::int32_t m_count = 0;
    bool m_hasRetired = false;
};

}  // namespace lc::toolbox
