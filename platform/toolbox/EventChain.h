// The toolbox event chain: objects that are offered events and commands, in the order they
// were chained, until one of them takes it.
//
//   class OpenPubList : public EventChainObject { bool HandleCommand(std::uint16_t) override; };
//   if (ErrCode err = app.GetEventChain().Add(pubList); err != kNoErr) return err;
//   if (!app.GetEventChain().OfferCommand(commandId)) ...   // nobody took it
//
// The chain does not own its objects; an object leaves its chain when it is destroyed.
// While an offer is under way, an object may remove itself or others, and may add objects:
// a removed object that has not had its turn is skipped, an added one waits for the next
// offer, and when the chain itself is destroyed the offer ends.
#pragma once

#include "platform/toolbox/ObjList.h"
#include "platform/toolbox/Object.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

namespace lc::toolbox {

// Event codes of the toolbox.
inline constexpr std::uint16_t kEventCommand = 4100;
inline constexpr std::uint16_t kEventActivated = 4116;
inline constexpr std::uint16_t kEventDeactivated = 4120;

// Modifier bits of an event's flags: the keys held down when it was made.
inline constexpr std::uint16_t kEventShift = 0x0001;
inline constexpr std::uint16_t kEventControl = 0x0002;
inline constexpr std::uint16_t kEventAlt = 0x0004;

// An event as the toolbox offers it: its code and flags, and the window message it came from
// (parameters pointer-wide, as the window system's).
struct ChainEvent {
    std::uint16_t code;
    std::uint16_t flags;
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;

    [[nodiscard]] bool IsShiftDown() const { return (flags & kEventShift) != 0; }
    [[nodiscard]] bool IsControlDown() const { return (flags & kEventControl) != 0; }
    [[nodiscard]] bool IsAltDown() const { return (flags & kEventAlt) != 0; }
    // The command id of a command event (menu number * 256 + item): the low word of
    // wParam; 0 for any other event.
    [[nodiscard]] std::uint16_t CommandId() const
    {
        return code == kEventCommand ? static_cast<std::uint16_t>(wParam & 0xFFFFu) : 0;
    }
};

// An event of `code` for the message; the modifier bits are `flags` together with the
// Shift, Control and Alt keys as the window system's key state has them now.
[[nodiscard]] ChainEvent MakeEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   std::uint16_t code, std::uint16_t flags);

class EventChain;

// The base of objects that sit on an event chain.
class EventChainObject : public Object {
public:
    // Leaves the chain it is on.
    ~EventChainObject() override;

    // Answer true to take the event or command; it is then offered to nobody else. The
    // base takes nothing.
    virtual bool HandleEvent(const ChainEvent& event);
    virtual bool HandleCommand(std::uint16_t commandId);
    // Told when a child window of the object goes away. The base does nothing.
    virtual void RemoveChildWindow(Object* window);

    [[nodiscard]] EventChain* Chain() const { return m_chain; }

protected:
    EventChainObject() = default;

private:
    friend class EventChain;
    EventChain* m_chain = nullptr;
};

class EventChain : public Object {
public:
    // Construction fails with kErrNoMemory when there is no room for the first objects.
    EventChain();
    // Lets go of every chained object; the objects themselves live on.
    ~EventChain() override;

    // Chains `object` after the objects already chained. kErrRefused for null, an object
    // that failed construction, or one already on a chain (this one or another);
    // kErrNoMemory when the chain cannot grow. Nothing changes on failure.
    [[nodiscard]] ErrCode Add(EventChainObject* object);
    // Unchains `object`; answers whether it was on this chain.
    bool Remove(EventChainObject* object);

    // Offers to each chained object in turn; answers whether one took it.
    bool OfferEvent(const ChainEvent& event);
    bool OfferCommand(std::uint16_t commandId);

    [[nodiscard]] std::int32_t Count() const { return m_objects.Count(); }
    [[nodiscard]] EventChainObject* At(std::int32_t index) const;

private:
    struct OfferFrame;
    template <typename Offer>
    bool OfferAlong(Offer&& offer);

    ObjList m_objects;
    OfferFrame* m_offers = nullptr;   // offers in progress, innermost first
};

}  // namespace lc::toolbox
