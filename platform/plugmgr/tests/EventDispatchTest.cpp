#include "platform/plugmgr/EventDispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Call = std::pair<int, std::int32_t>;   // {probe tag, event}

// A listener that logs each call, runs the test's action and answers a fixed value.
struct Probe {
    int tag = 0;
    std::int32_t answer = 0;
    std::vector<Call>* log = nullptr;
    std::function<void(std::int32_t event, void* data)> during;
    std::uint32_t id = 0;
    void* lastData = nullptr;
};

std::int32_t ProbeListener(std::int32_t event, void* data, void* context)
{
    Probe* probe = static_cast<Probe*>(context);
    probe->log->push_back({probe->tag, event});
    probe->lastData = data;
    if (probe->during)
        probe->during(event, data);
    return probe->answer;
}

// Registers probes in the order asked (also from inside a listener) and ends every
// registration still live when it goes.
class Probes {
public:
    ~Probes()
    {
        for (const Probe& probe : m_probes)
            lc::IgnoreCode(LCRemoveEventListener(probe.id), "the test may have removed it");
    }

    Probe& Add(int tag, std::int32_t answer = 0) { return Register(tag, answer, nullptr); }

    Probe& AddFor(std::int32_t event, int tag, std::int32_t answer = 0)
    {
        return Register(tag, answer, &event);
    }

    std::vector<int> Tags() const
    {
        std::vector<int> tags;
        for (const Call& call : log)
            tags.push_back(call.first);
        return tags;
    }

    std::vector<Call> log;

private:
    Probe& Register(int tag, std::int32_t answer, const std::int32_t* onlyEvent)
    {
        Probe& probe = m_probes.emplace_back();   // a deque keeps earlier probes in place
        probe.tag = tag;
        probe.answer = answer;
        probe.log = &log;
        const lc::ErrCode err =
            onlyEvent ? LCAddEventListenerFor(*onlyEvent, &ProbeListener, &probe, &probe.id)
                      : LCAddEventListener(&ProbeListener, &probe, &probe.id);
        EXPECT_EQ(err, lc::kNoErr);
        EXPECT_NE(probe.id, 0u);
        return probe;
    }

    std::deque<Probe> m_probes;
};

constexpr std::int32_t kEvent = 40;

struct OrderCase {
    std::vector<std::int32_t> answers;   // one probe per answer, tags 1, 2, ...
    std::int32_t result;
    std::vector<int> called;
    const char* what;
};

TEST(EventDispatch, DeliversInRegistrationOrderUntilTheFirstAnswer)
{
    const OrderCase cases[] = {
        {{}, 0, {}, "nobody listens"},
        {{0, 0, 0}, 0, {1, 2, 3}, "everyone lets it pass"},
        {{3, 0}, 3, {1}, "the first answers"},
        {{0, 7, 9}, 7, {1, 2}, "the second answers, the third is not asked"},
        {{-1, 5}, -1, {1}, "all ones"},
        {{0x10001, 4}, 0x10001, {1}, "the whole answer comes back, high bits too"},
        {{0x10000, 4}, 4, {1, 2}, "high bits alone are no answer"},
        {{INT32_MIN, 0}, 0, {1, 2}, "the sign bit alone is no answer"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        Probes probes;
        for (std::size_t i = 0; i < c.answers.size(); ++i)
            probes.Add(static_cast<int>(i + 1), c.answers[i]);
        EXPECT_EQ(LCSetupAndDispatchEvent(kEvent, nullptr), c.result);
        EXPECT_EQ(probes.Tags(), c.called);
        for (const Call& call : probes.log)
            EXPECT_EQ(call.second, kEvent);
    }
}

TEST(EventDispatch, ListenersShareTheSendersBlock)
{
    Probes probes;
    Probe& first = probes.Add(1);
    Probe& filler = probes.Add(2, 1);
    filler.during = [](std::int32_t, void* data) { *static_cast<std::int16_t*>(data) = 77; };

    std::int16_t block = 5;
    EXPECT_EQ(LCSetupAndDispatchEvent(119, &block), 1);
    EXPECT_EQ(first.lastData, &block);
    EXPECT_EQ(block, 77) << "a listener that fills the block is seen by the sender";

    filler.during = nullptr;
    EXPECT_EQ(LCSetupAndDispatchEvent(74, nullptr), 1);
    EXPECT_EQ(first.lastData, nullptr) << "an event without data arrives with a null block";
}

TEST(EventDispatch, ListenerForOneEventHearsOnlyThatEvent)
{
    Probes probes;
    probes.AddFor(7, 1, 3);
    probes.Add(2);
    EXPECT_EQ(LCSetupAndDispatchEvent(8, nullptr), 0);
    EXPECT_EQ(LCSetupAndDispatchEvent(7, nullptr), 3);
    EXPECT_EQ(LCSetupAndDispatchEvent(-7, nullptr), 0);
    EXPECT_THAT(probes.log, ElementsAre(Call{2, 8}, Call{1, 7}, Call{2, -7}));
}

TEST(EventDispatch, NestedEventIsDeliveredInFullBeforeTheOuterGoesOn)
{
    Probes probes;
    Probe& sender = probes.AddFor(10, 1);
    probes.Add(2);
    probes.AddFor(20, 3, 9);
    std::int32_t nestedAnswer = 0;
    sender.during = [&](std::int32_t, void*) {
        nestedAnswer = LCSetupAndDispatchEvent(20, nullptr);
    };

    EXPECT_EQ(LCSetupAndDispatchEvent(10, nullptr), 0);
    EXPECT_EQ(nestedAnswer, 9);
    EXPECT_THAT(probes.log, ElementsAre(Call{1, 10}, Call{2, 20}, Call{3, 20}, Call{2, 10}));
}

TEST(EventDispatch, ListenerThatRemovesItselfIsNotCalledAgain)
{
    Probes probes;
    Probe& leaver = probes.Add(1);
    probes.Add(2);
    leaver.during = [&](std::int32_t, void*) {
        EXPECT_EQ(LCRemoveEventListener(leaver.id), lc::kNoErr);
    };

    LCSetupAndDispatchEvent(kEvent, nullptr);
    LCSetupAndDispatchEvent(kEvent, nullptr);
    EXPECT_THAT(probes.Tags(), ElementsAre(1, 2, 2));
    EXPECT_EQ(LCRemoveEventListener(leaver.id), lc::kErrBadHandle);
}

TEST(EventDispatch, ListenerRemovedBeforeItsTurnIsSkipped)
{
    Probes probes;
    Probe& remover = probes.Add(1);
    probes.Add(2);
    Probe& victim = probes.Add(3, 5);
    remover.during = [&](std::int32_t, void*) {
        if (victim.id != 0) {
            EXPECT_EQ(LCRemoveEventListener(std::exchange(victim.id, 0)), lc::kNoErr);
        }
    };

    EXPECT_EQ(LCSetupAndDispatchEvent(kEvent, nullptr), 0) << "the removed one would answer 5";
    EXPECT_EQ(LCSetupAndDispatchEvent(kEvent, nullptr), 0);
    EXPECT_THAT(probes.Tags(), ElementsAre(1, 2, 1, 2));
}

TEST(EventDispatch, ListenerRemovedAfterItsTurnMissesOnlyLaterEvents)
{
    Probes probes;
    Probe& early = probes.Add(1);
    Probe& remover = probes.Add(2);
    probes.Add(3);
    remover.during = [&](std::int32_t, void*) {
        if (early.id != 0) {
            EXPECT_EQ(LCRemoveEventListener(std::exchange(early.id, 0)), lc::kNoErr);
        }
    };

    LCSetupAndDispatchEvent(kEvent, nullptr);
    LCSetupAndDispatchEvent(kEvent, nullptr);
    EXPECT_THAT(probes.Tags(), ElementsAre(1, 2, 3, 2, 3));
}

TEST(EventDispatch, ListenerAddedDuringDeliveryStartsWithTheNextEvent)
{
    Probes probes;
    Probe& adder = probes.Add(1);
    probes.Add(2);
    bool acted = false;   // once only; the action must not destroy itself while running
    adder.during = [&](std::int32_t, void*) {
        if (std::exchange(acted, true))
            return;
        probes.Add(4, 6);
    };

    EXPECT_EQ(LCSetupAndDispatchEvent(kEvent, nullptr), 0);
    EXPECT_THAT(probes.Tags(), ElementsAre(1, 2));
    EXPECT_EQ(LCSetupAndDispatchEvent(kEvent, nullptr), 6);
    EXPECT_THAT(probes.Tags(), ElementsAre(1, 2, 1, 2, 4));
}

TEST(EventDispatch, ListenerAddedInsideNestedEventsHearsOnlyLaterOnes)
{
    Probes probes;
    Probe& sender = probes.AddFor(10, 1);
    probes.Add(2);
    bool acted = false;   // once only; the action must not destroy itself while running
    sender.during = [&](std::int32_t, void*) {
        if (std::exchange(acted, true))
            return;
        LCSetupAndDispatchEvent(20, nullptr);
        probes.Add(3);
        LCSetupAndDispatchEvent(21, nullptr);
    };

    LCSetupAndDispatchEvent(10, nullptr);
    EXPECT_THAT(probes.log,
                ElementsAre(Call{1, 10}, Call{2, 20}, Call{2, 21}, Call{3, 21}, Call{2, 10}));
}

TEST(EventDispatch, RemovalInsideNestedEventHoldsForTheOuterDelivery)
{
    Probes probes;
    Probe& sender = probes.AddFor(10, 1);
    probes.Add(2);
    Probe& victim = probes.Add(3);
    sender.during = [&](std::int32_t, void*) {
        LCSetupAndDispatchEvent(20, nullptr);   // the victim still hears this one
        EXPECT_EQ(LCRemoveEventListener(victim.id), lc::kNoErr);
        LCSetupAndDispatchEvent(21, nullptr);
    };

    LCSetupAndDispatchEvent(10, nullptr);
    EXPECT_THAT(probes.log,
                ElementsAre(Call{1, 10}, Call{2, 20}, Call{3, 20}, Call{2, 21}, Call{2, 10}));
}

TEST(EventDispatch, ReusedSlotDoesNotBringANewcomerIntoTheDeliveryInProgress)
{
    Probes probes;
    Probe& swapper = probes.Add(1);
    Probe& old = probes.Add(2, 8);
    bool acted = false;   // once only; the action must not destroy itself while running
    swapper.during = [&](std::int32_t, void*) {
        if (std::exchange(acted, true))
            return;
        EXPECT_EQ(LCRemoveEventListener(old.id), lc::kNoErr);
        probes.Add(3, 9);   // may take the slot the old one left
    };

    EXPECT_EQ(LCSetupAndDispatchEvent(kEvent, nullptr), 0);
    EXPECT_EQ(LCSetupAndDispatchEvent(kEvent, nullptr), 9);
    EXPECT_THAT(probes.Tags(), ElementsAre(1, 1, 3));
    EXPECT_EQ(LCRemoveEventListener(old.id), lc::kErrBadHandle);
}

TEST(EventDispatch, IdComingRoundAgainDoesNotBringANewcomerIntoTheDeliveryInProgress)
{
    Probe newcomer;
    Probes probes;
    newcomer.tag = 3;
    newcomer.log = &probes.log;
    Probe& churner = probes.Add(1);
    Probe& victim = probes.Add(2);
    bool acted = false;
    bool cameRound = false;
    churner.during = [&](std::int32_t, void*) {
        if (std::exchange(acted, true))
            return;
        // Each removal retires the slot's generation and the next addition takes the same
        // slot, for longer than the generations last: the victim's id must never come round.
        const std::uint32_t victimId = victim.id;
        std::uint32_t id = victimId;
        for (int i = 0; i < 0x2000 && !cameRound; ++i) {
            EXPECT_EQ(LCRemoveEventListener(id), lc::kNoErr);
            EXPECT_EQ(LCAddEventListener(&ProbeListener, &newcomer, &id), lc::kNoErr);
            cameRound = id == victimId;
        }
        victim.id = id;   // so that the probes end the newcomer's registration
    };

    LCSetupAndDispatchEvent(kEvent, nullptr);
    EXPECT_FALSE(cameRound);
    EXPECT_THAT(probes.Tags(), ElementsAre(1)) << "the victim's old place is not the newcomer's";
    LCSetupAndDispatchEvent(kEvent, nullptr);
    EXPECT_THAT(probes.Tags(), ElementsAre(1, 1, 3));
}

TEST(EventDispatch, ListenerThatRemovesEveryoneEndsTheDelivery)
{
    Probes probes;
    Probe& first = probes.Add(1);
    Probe& second = probes.Add(2, 4);
    Probe& third = probes.Add(3, 4);
    first.during = [&](std::int32_t, void*) {
        for (Probe* probe : {&first, &second, &third})
            EXPECT_EQ(LCRemoveEventListener(probe->id), lc::kNoErr);
    };

    EXPECT_EQ(LCSetupAndDispatchEvent(kEvent, nullptr), 0);
    EXPECT_EQ(LCSetupAndDispatchEvent(kEvent, nullptr), 0);
    EXPECT_THAT(probes.Tags(), ElementsAre(1));

    probes.Add(5, 2);
    EXPECT_EQ(LCSetupAndDispatchEvent(kEvent, nullptr), 2) << "the registry works on afterwards";
    EXPECT_THAT(probes.Tags(), ElementsAre(1, 5));
}

TEST(EventDispatch, RegistrationRefusesMissingListenerOrIdSlot)
{
    std::vector<Call> log;
    Probe probe;
    probe.log = &log;

    std::uint32_t id = 12345;
    EXPECT_EQ(LCAddEventListener(nullptr, &probe, &id), lc::kErrRefused);
    EXPECT_EQ(id, 0u);
    id = 12345;
    EXPECT_EQ(LCAddEventListenerFor(3, nullptr, &probe, &id), lc::kErrRefused);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(LCAddEventListener(&ProbeListener, &probe, nullptr), lc::kErrRefused);
    EXPECT_EQ(LCAddEventListenerFor(3, &ProbeListener, &probe, nullptr), lc::kErrRefused);

    LCSetupAndDispatchEvent(3, nullptr);
    EXPECT_THAT(log, IsEmpty()) << "a refused registration registers nothing";
}

TEST(EventDispatch, RefusesStaleAndMadeUpIds)
{
    Probes probes;
    Probe& live = probes.Add(1, 1);
    std::uint32_t removed = 0;
    ASSERT_EQ(LCAddEventListener(&ProbeListener, &live, &removed), lc::kNoErr);
    ASSERT_EQ(LCRemoveEventListener(removed), lc::kNoErr);

    const struct {
        std::uint32_t id;
        const char* what;
    } cases[] = {
        {0, "the null id"},
        {removed, "an id already removed"},
        {live.id ^ 0x00100000u, "the live slot under another generation"},
        {live.id + 1000, "a slot never used"},
        {0xFFFFFFFFu, "all ones"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LCRemoveEventListener(c.id), lc::kErrBadHandle);
    }
    EXPECT_EQ(LCSetupAndDispatchEvent(kEvent, nullptr), 1) << "the live listener is untouched";
    EXPECT_THAT(probes.Tags(), ElementsAre(1));
}

TEST(EventDispatch, VetoTestReadsTheLowSixteenBits)
{
    const struct {
        std::int32_t answer;
        bool vetoed;
        const char* what;
    } cases[] = {
        {0, false, "no answer"},
        {1, true, "one"},
        {0xFFFF, true, "all low bits"},
        {-1, true, "all bits"},
        {0x10000, false, "lowest high bit only"},
        {INT32_MIN, false, "sign bit only"},
        {0x7FFF0001, true, "low bit under high bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LCEventVetoed(c.answer), c.vetoed);
    }
}

}  // namespace
