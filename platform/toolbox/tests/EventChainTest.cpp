/*
 * Drives an EventChain with handlers that log their name at every offer, so the order and reach of
 * an offer can be read as a string. The fixture chains A, B and C before each test, owns them in
 * slots by letter, and clears the shared log before each offer it makes. Handlers can also run an
 * action in the middle of an offer, which lets the tests change, re-enter or destroy the chain
 * while it is being walked.
 */
#include "platform/toolbox/EventChain.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lc::toolbox {
namespace {

// Writes its name into a log for every offer; takes the commands and event codes it is
// told to; runs its scripted action on the first offer.
class Handler : public EventChainObject {
public:
    Handler(char name, std::string& log, std::uint16_t takes = 0)
        : m_name(name), m_log(log), m_takes(takes)
    {
    }
    std::function<void()> action;

    bool HandleCommand(std::uint16_t commandId) override { return Offered(commandId); }
    bool HandleEvent(const ChainEvent& event) override { return Offered(event.code); }

private:
    bool Offered(std::uint16_t what)
    {
        m_log += m_name;
        // Zero in m_takes means nothing is taken, so even command 0 passes every plain handler.
        // The answer is settled before the action runs; afterwards only this local is read,
        // whatever the action did.
        const bool taken = m_takes != 0 && what == m_takes;
        if (action) {
            // The action is moved out and cleared before it runs, so an offer made from inside it
            // can reach this handler again without starting it a second time.
            const std::function<void()> run = std::move(action);
            action = nullptr;
            run();
        }
        return taken;
    }

    char m_name;
    std::string& m_log;
    std::uint16_t m_takes;
};

// Public: the scripted actions reach into the fixture.
class EventChainTest : public testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_chain.IsConstructed());
        for (char name : {'A', 'B', 'C'})
            ASSERT_EQ(m_chain.Add(&Make(name)), kNoErr);
    }

    Handler& Make(char name, std::uint16_t takes = 0)
    {
        // Letters A to D map to slots 0 to 3. Filling a used slot destroys the handler that was
        // there.
        m_handlers[name - 'A'] = std::make_unique<Handler>(name, m_log, takes);
        return *m_handlers[name - 'A'];
    }
    Handler& Get(char name) { return *m_handlers[name - 'A']; }

    std::string Offer(std::uint16_t command, bool* taken = nullptr)
    {
        m_log.clear();
        const bool took = m_chain.OfferCommand(command);
        if (taken)
            *taken = took;
        return m_log;
    }

    std::string m_log;
    std::unique_ptr<Handler> m_handlers[4];
    // Declared last and so destroyed first, while the handlers and the log still exist.
    EventChain m_chain;
};

TEST_F(EventChainTest, OffersGoInOrderUntilOneTakesIt)
{
    // B takes command 535 and event code 4116; nobody takes the rest.
    ASSERT_TRUE(m_chain.Remove(&Get('B')));
    ASSERT_EQ(m_chain.Add(&Make('D', 535)), kNoErr);   // chained last
    bool taken = false;
    // Only D has a code to take, so 535 passes A and C and stops at D; 536 walks the same way and
    // ends untaken.
    EXPECT_EQ(Offer(535, &taken), "ACD");
    EXPECT_TRUE(taken);
    EXPECT_EQ(Offer(536, &taken), "ACD");
    EXPECT_FALSE(taken);

    Handler events('E', m_log, kEventActivated);
    EventChain chain;
    ASSERT_EQ(chain.Add(&events), kNoErr);
    EXPECT_TRUE(chain.OfferEvent({kEventActivated, 0, 1, 6, 1, 0}));
    EXPECT_FALSE(chain.OfferEvent({kEventDeactivated, 0, 1, 6, 0, 0}));
    EXPECT_FALSE(EventChain().OfferCommand(535));
}

TEST_F(EventChainTest, AddRefusesWhatCannotBeChained)
{
    EXPECT_EQ(m_chain.Add(nullptr), kErrRefused);
    EXPECT_EQ(m_chain.Add(&Get('A')), kErrRefused);   // already chained here
    EventChain other;
    EXPECT_EQ(other.Add(&Get('A')), kErrRefused);     // chained elsewhere
    EXPECT_EQ(Get('A').Chain(), &m_chain);

    class Broken : public EventChainObject {
    public:
        Broken() { FailConstruction(10302); }
    } broken;
    EXPECT_EQ(m_chain.Add(&broken), kErrRefused);
    // The refused Add left no trace in the other chain, so there is nothing for it to remove.
    EXPECT_FALSE(other.Remove(&Get('A')));
    EXPECT_EQ(Offer(0), "ABC");
}

TEST_F(EventChainTest, ChangesDuringAnOffer)
{
    struct Case {
        const char* what;
        std::function<void(EventChainTest&)> actionOfB;
        // The log of the offer in which B acts, then the log of the next one, when the action is
        // spent.
        const char* first;
        const char* second;
    };
    // For "B offers again" the outer offer logs AB, the nested one ABC, and the outer one then
    // goes on to C: ABABCC. A handler chained during an offer is first reached by the next offer.
    const Case cases[] = {
        {"B unchains itself", [](EventChainTest& t) { t.m_chain.Remove(&t.Get('B')); }, "ABC",
         "AC"},
        {"B unchains the next", [](EventChainTest& t) { t.m_chain.Remove(&t.Get('C')); }, "AB",
         "AB"},
        {"B unchains the one before", [](EventChainTest& t) { t.m_chain.Remove(&t.Get('A')); },
         "ABC", "BC"},
        {"B destroys the next", [](EventChainTest& t) { t.m_handlers[2].reset(); }, "AB", "AB"},
        {"B chains one", [](EventChainTest& t) { ASSERT_EQ(t.m_chain.Add(&t.Make('D')), kNoErr); },
         "ABC", "ABCD"},
        {"B offers again", [](EventChainTest& t) { t.m_chain.OfferCommand(1); }, "ABABCC", "ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp replaces A, B and C but not D, so a D chained by one case would show up in the
        // next. A slot may be empty after a case that destroyed its handler.
        for (char name : {'A', 'B', 'C', 'D'})
            if (m_handlers[name - 'A'])
                m_chain.Remove(m_handlers[name - 'A'].get());
        SetUp();
        Get('B').action = [this, &c] { c.actionOfB(*this); };
        EXPECT_EQ(Offer(0), c.first);
        EXPECT_EQ(Offer(0), c.second);
    }
}

TEST_F(EventChainTest, AChainDestroyedDuringAnOfferEndsIt)
{
    auto chain = std::make_unique<EventChain>();
    for (char name : {'A', 'B', 'C'}) {
        // A handler can be in one chain at a time, so it has to leave the fixture's chain first.
        m_chain.Remove(&Get(name));
        ASSERT_EQ(chain->Add(&Get(name)), kNoErr);
    }
    // The chain goes away while its own OfferCommand is still running; C must not be reached after
    // that.
    Get('B').action = [&chain] { chain.reset(); };
    m_log.clear();
    EXPECT_FALSE(chain->OfferCommand(0));   // B, which destroys the chain, takes nothing
    EXPECT_EQ(m_log, "AB");
    EXPECT_EQ(Get('C').Chain(), nullptr);
}

TEST_F(EventChainTest, AnObjectLeavesItsChainWhenDestroyed)
{
    m_handlers[1].reset();
    EXPECT_EQ(m_chain.Count(), 2);
    EXPECT_EQ(Offer(0), "AC");
    {
        EventChain shortLived;
        ASSERT_TRUE(m_chain.Remove(&Get('A')));
        ASSERT_EQ(shortLived.Add(&Get('A')), kNoErr);
    }
    EXPECT_EQ(Get('A').Chain(), nullptr);   // the chain let go of it
    EXPECT_EQ(m_chain.Add(&Get('A')), kNoErr);
    // Adding A again puts it at the end, behind C.
    EXPECT_EQ(Offer(0), "CA");
}

}  // namespace
}  // namespace lc::toolbox
