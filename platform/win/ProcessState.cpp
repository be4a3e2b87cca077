/*
 * Builds state parts on demand, one per index, then resets and destroys them from the highest
 * index down. m_parts owns them; m_found publishes their pointers to lock-free readers such as
 * Reset.
 */
#include "platform/win/ProcessStateInternal.h"

#include "platform/win/Input.h"

namespace lc::win {

ProcessState::~ProcessState()
{
    for (std::size_t i = kPartCount; i-- > 0;) {
        std::unique_ptr<StatePart> part;
        {
            std::lock_guard lock(m_making);
            m_found[i].store(nullptr, std::memory_order_release);
            part = std::move(m_parts[i]);
        }
        // Runs after the lock is released, so the part's destructor never executes under m_making;
        // lower-index parts are still in place.
        part.reset();
    }
}

StatePart* ProcessState::Make(std::size_t index, Factory make)
{
    std::lock_guard lock(m_making);
    // A thread that waited while another built this part returns that one.
    if (StatePart* made = m_found[index].load(std::memory_order_acquire))
        return made;
    std::unique_ptr<StatePart> part = make();
    StatePart* raw = part.get();
    m_parts[index] = std::move(part);
    // Stored last, with release order, so an acquiring reader sees a fully built part.
    m_found[index].store(raw, std::memory_order_release);
    return raw;
}

void ProcessState::Reset()
{
    // Parts not yet made are skipped, not created.
    for (std::size_t i = kPartCount; i-- > 0;)
        if (StatePart* part = m_found[i].load(std::memory_order_acquire))
            part->Reset();
}

ProcessState& State()
{
    static ProcessState state;
    return state;
}

void ResetWindowManager()
{
    State().Reset();
}

}  // namespace lc::win
