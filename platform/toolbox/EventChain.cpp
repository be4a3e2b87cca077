// The event chain.
//
// An offer walks the chain by position. It keeps a frame on its stack with the position it
// visits next and the end it stops at (the count when it began); Remove moves both down
// when it takes out an object before them, so every object still chained that was there
// when the offer began gets exactly one turn, and objects added meanwhile get none. The
// chain's destructor marks the frames, and an offer whose chain is gone returns without
// touching it again.
#include "platform/toolbox/EventChain.h"

#include "platform/win/Input.h"

namespace lc::toolbox {

ChainEvent MakeEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     std::uint16_t code, std::uint16_t flags)
{
    const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    std::uint16_t modifiers = flags;
    if (down(VK_SHIFT))
        modifiers |= kEventShift;
    if (down(VK_CONTROL))
        modifiers |= kEventControl;
    if (down(VK_MENU))
        modifiers |= kEventAlt;
    return ChainEvent{code, modifiers, window, message, wParam, lParam};
}

struct EventChain::OfferFrame {
    OfferFrame* outer;
    std::int32_t next;
    std::int32_t end;
    bool chainGone;
};

EventChainObject::~EventChainObject()
{
    if (m_chain)
        m_chain->Remove(this);
}

bool EventChainObject::HandleEvent(const ChainEvent& /*event*/)
{
    return false;
}

bool EventChainObject::HandleCommand(std::uint16_t /*commandId*/)
{
    return false;
}

void EventChainObject::RemoveChildWindow(Object* /*window*/) {}

// Room for the six sub-objects the application chains at start-up, and a few more.
EventChain::EventChain() : m_objects(8)
{
    if (!m_objects.IsConstructed())
        FailConstruction(m_objects.ConstructionError());
}

EventChain::~EventChain()
{
    for (OfferFrame* frame = m_offers; frame; frame = frame->outer)
        frame->chainGone = true;
    for (std::int32_t i = 0; i < m_objects.Count(); ++i)
        static_cast<EventChainObject*>(m_objects.At(i))->m_chain = nullptr;
}

ErrCode EventChain::Add(EventChainObject* object)
{
    if (!IsObjectConstructed(object) || object->m_chain)
        return Fail(kErrRefused);
    if (const ErrCode err = m_objects.Append(object); err != kNoErr)
        return err;
    object->m_chain = this;
    return kNoErr;
}

bool EventChain::Remove(EventChainObject* object)
{
    if (!object || object->m_chain != this)
        return false;
    const std::int32_t index = m_objects.IndexOf(object);
    if (!m_objects.Remove(object))
        return false;
    object->m_chain = nullptr;
    for (OfferFrame* frame = m_offers; frame; frame = frame->outer) {
        if (index < frame->next)
            --frame->next;
        if (index < frame->end)
            --frame->end;
    }
    return true;
}

EventChainObject* EventChain::At(std::int32_t index) const
{
    return static_cast<EventChainObject*>(m_objects.At(index));
}

template <typename Offer>
bool EventChain::OfferAlong(Offer&& offer)
{
    OfferFrame frame{m_offers, 0, m_objects.Count(), false};
    m_offers = &frame;
    bool taken = false;
    while (!taken && frame.next < frame.end) {
        EventChainObject* object = At(frame.next++);
        taken = offer(*object);
        if (frame.chainGone)
            return taken;
    }
    m_offers = frame.outer;
    return taken;
}

bool EventChain::OfferEvent(const ChainEvent& event)
{
    return OfferAlong([&event](EventChainObject& object) { return object.HandleEvent(event); });
}

bool EventChain::OfferCommand(std::uint16_t commandId)
{
    return OfferAlong(
        [commandId](EventChainObject& object) { return object.HandleCommand(commandId); });
}

}  // namespace lc::toolbox
