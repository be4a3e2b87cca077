#include "platform/plugmgr/EventDispatch.h"

#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// The listener registry.
//
// Two structures hold the listeners:
//   m_listeners  the handle table; owns each registration and answers for its id.
//   m_order      every registration's {id, serial} in registration order; serials grow by one
//                with each registration and are never reused.
//
// Invariants:
//   1. A registration is live exactly while its id is in m_listeners. Removal takes it out
//      of m_listeners at once, whatever is being delivered.
//   2. Every live registration appears once in m_order, and m_order is sorted by serial.
//   3. m_order entries are erased only while no delivery is running (m_depth == 0), so the
//      position a delivery has reached stays valid across a nested event, an addition or a
//      removal. Entries of removed registrations are left in place meanwhile and swept when
//      the outermost delivery ends (m_sweepPending says there is something to sweep).
//   4. A delivery calls only the entries that were in m_order when it began (it stops at
//      the size m_order had then), and only those still live with the same serial (the
//      serial guards against a slot's id coming round again while entries wait for a sweep).
//
// The mutex guards the registry only; it is never held while a listener runs, so that a
// listener may call back in.
namespace {

// Far beyond any legitimate chain of events that send events; past it a listener is
// re-sending the event that called it without end.
constexpr int kMaxNesting = 256;

enum class Hears { AllEvents, OneEvent };

struct Registration {
    LCEventListener fn;
    void* context;
    Hears hears;
    std::int32_t event;
    std::uint64_t serial;
};

struct OrderEntry {
    std::uint32_t id;
    std::uint64_t serial;
};

class Registry {
public:
    lc::ErrCode Add(Hears hears, std::int32_t event, LCEventListener fn, void* context,
                    std::uint32_t* outId)
    {
        if (outId)
            *outId = 0;
        if (!fn || !outId)
            return lc::Fail(lc::kErrRefused);
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uint64_t serial = m_nextSerial++;
        const std::uint32_t id = m_listeners.Add(
            std::make_unique<Registration>(Registration{fn, context, hears, event, serial}));
        if (id == 0)
            return lc::Fail(lc::kErrNoMemory);
        m_order.push_back(OrderEntry{id, serial});
        *outId = id;
        return lc::kNoErr;
    }

    lc::ErrCode Remove(std::uint32_t id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (lc::ErrCode err = m_listeners.Remove(id); err != lc::kNoErr)
            return err;
        if (m_depth > 0) {
            m_sweepPending = true;
        } else {
            std::erase_if(m_order, [id](const OrderEntry& entry) { return entry.id == id; });
        }
        return lc::kNoErr;
    }

    std::int32_t Dispatch(std::int32_t event, void* data)
    {
        std::size_t end = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_order.empty())
                return 0;
            assert(m_depth < kMaxNesting && "a listener keeps re-sending events without end");
            ++m_depth;
            end = m_order.size();
        }
        std::int32_t answer = 0;
        for (std::size_t i = 0; i < end; ++i) {
            LCEventListener fn = nullptr;
            void* context = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const OrderEntry entry = m_order[i];
                const Registration* reg = m_listeners.Lookup(entry.id);
                if (!reg || reg->serial != entry.serial)
                    continue;
                if (reg->hears == Hears::OneEvent && reg->event != event)
                    continue;
                // Copied out: the registration may be removed while its listener runs.
                fn = reg->fn;
                context = reg->context;
            }
            const std::int32_t reply = fn(event, data, context);
            if (LCEventVetoed(reply)) {
                answer = reply;
                break;
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_depth == 0 && m_sweepPending) {
            std::erase_if(m_order, [this](const OrderEntry& entry) {
                const Registration* reg = m_listeners.Lookup(entry.id);
                return !reg || reg->serial != entry.serial;
            });
            m_sweepPending = false;
        }
        return answer;
    }

private:
    std::mutex m_mutex;
    lc::HandleTable<Registration> m_listeners{lc::kEventListenerSeed};
    std::vector<OrderEntry> m_order;
    std::uint64_t m_nextSerial = 1;
    int m_depth = 0;
    bool m_sweepPending = false;
};

// Never destroyed: a library's static destructor may still remove its listener while the
// process exits, after this file's statics would have gone.
Registry& TheRegistry()
{
    static Registry* const registry = new Registry();
    return *registry;
}

}  // namespace

std::int32_t LCSetupAndDispatchEvent(std::int32_t event, void* data)
{
    return TheRegistry().Dispatch(event, data);
}

lc::ErrCode LCAddEventListener(LCEventListener fn, void* context, std::uint32_t* outId)
{
    return TheRegistry().Add(Hears::AllEvents, 0, fn, context, outId);
}

lc::ErrCode LCAddEventListenerFor(std::int32_t event, LCEventListener fn, void* context,
                                  std::uint32_t* outId)
{
    return TheRegistry().Add(Hears::OneEvent, event, fn, context, outId);
}

lc::ErrCode LCRemoveEventListener(std::uint32_t id)
{
    return TheRegistry().Remove(id);
}
