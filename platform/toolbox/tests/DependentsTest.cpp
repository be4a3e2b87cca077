/*
 * Tests the list of dependents, above all what happens when a listener changes the list or
 * destroys objects in the middle of a broadcast. Each Listener appends its one-letter name to a
 * shared log, so a string such as "ABC" shows who was called and in what order. A listener's
 * action runs once, from inside its handler, and makes the change under test. The fixture lists A,
 * B and C, and keeps D unlisted as a spare for additions.
 */
#include "platform/toolbox/Dependents.h"

#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lc::toolbox {
namespace {

// A listener that writes its name into a shared log and, on its first call, runs its
// scripted action.
class Listener : public Dependent {
public:
    Listener(char name, std::string& log) : m_name(name), m_log(log) {}
    std::function<void()> action;

    // The name is logged before the action runs, so a listener that destroys itself still appears
    // in the log.
    static void Handle(Dependent& dependent, const DependentMessage& /*message*/)
    {
        auto& listener = static_cast<Listener&>(dependent);
        listener.m_log += listener.m_name;
        if (listener.action) {
            // The action is moved into a local because it may destroy the listener, and with it
            // the member that holds the function. Clearing the member also makes the action run
            // once: a nested broadcast finds it empty and does not recurse.
            const std::function<void()> action = std::move(listener.action);
            listener.action = nullptr;
            action();   // may destroy this listener: nothing of it is touched afterwards
        }
    }

private:
    char m_name;
    std::string& m_log;
};

// Public: the scripted actions reach into the fixture.
class DependentsTest : public testing::Test {
public:
    // Also called directly between the cases of one test, so it replaces the list and all four
    // listeners instead of relying on fresh members.
    void SetUp() override
    {
        m_list = std::make_unique<Dependents>();
        for (char name : {'A', 'B', 'C', 'D'})
            m_listeners[name - 'A'] = std::make_unique<Listener>(name, m_log);
        for (char name : {'A', 'B', 'C'})
            ASSERT_EQ(m_list->Add(&Get(name), &Listener::Handle), kNoErr);
    }

    Listener& Get(char name) { return *m_listeners[name - 'A']; }
    // Leaves a null slot, so Get must not be called for this name until SetUp has run again.
    void Destroy(char name) { m_listeners[name - 'A'].reset(); }

    // The names called by one broadcast.
    std::string Broadcast()
    {
        m_log.clear();
        // The list is null after a case in which a listener destroyed it; the broadcast then
        // counts as calling nobody.
        if (m_list)
            m_list->Broadcast({1, 2, 3});
        return m_log;
    }

    // Declared first so that it is destroyed last: the listeners hold a reference to it. At the
    // end of the fixture the listeners go before the list.
    std::string m_log;
    std::unique_ptr<Dependents> m_list;
    std::unique_ptr<Listener> m_listeners[4];
};

TEST_F(DependentsTest, BroadcastCallsEveryListenerInOrderWithTheMessage)
{
    struct Seen {
        Dependent* listener;
        DependentMessage message;
    };
    // Static so that the handler below can be a lambda without captures, which converts to a plain
    // function pointer.
    static std::vector<Seen> seen;
    seen.clear();
    const DependentHandler record = [](Dependent& listener, const DependentMessage& message) {
        seen.push_back({&listener, message});
    };
    // Added in the order C, A, B on purpose: the calls must still come as A, B, C, which shows
    // that a second Add swaps the handler and moves nothing.
    ASSERT_EQ(m_list->Add(&Get('C'), record), kNoErr);   // listed already: new handler
    ASSERT_EQ(m_list->Add(&Get('A'), record), kNoErr);
    ASSERT_EQ(m_list->Add(&Get('B'), record), kNoErr);
    EXPECT_EQ(m_list->Count(), 3);
    m_list->Broadcast({0x10000005u, 0xFFFFFFFFu, 7});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].listener, &Get('A'));   // places kept from the first Add
    EXPECT_EQ(seen[1].listener, &Get('B'));
    EXPECT_EQ(seen[2].listener, &Get('C'));
    EXPECT_EQ(seen[2].message.kind, 0x10000005u);
    EXPECT_EQ(seen[2].message.count, 0xFFFFFFFFu);
    EXPECT_EQ(seen[2].message.detail, 7u);
}

// B acts during the first broadcast, and the second shows the lasting effect. A listener removed
// before its turn is not called, while one added during a broadcast waits for the next. Removing C
// and adding it again therefore gives "AB", then "ABC". With a nested broadcast the outer one
// calls A and B, the inner one A, B and C, and the outer one then goes on to C: "ABABCC".
// Destroying the list ends the broadcast after B.
TEST_F(DependentsTest, ChangesDuringABroadcast)
{
    struct Case {
        const char* what;
        std::function<void(DependentsTest&)> actionOfB;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"nothing", [](DependentsTest&) {}, "ABC", "ABC"},
        {"B removes itself", [](DependentsTest& t) { t.m_list->Remove(&t.Get('B')); }, "ABC", "AC"},
        {"B removes the next one", [](DependentsTest& t) { t.m_list->Remove(&t.Get('C')); }, "AB",
         "AB"},
        {"B removes the one before", [](DependentsTest& t) { t.m_list->Remove(&t.Get('A')); },
         "ABC", "BC"},
        {"B destroys the next one", [](DependentsTest& t) { t.Destroy('C'); }, "AB", "AB"},
        {"B destroys the one before", [](DependentsTest& t) { t.Destroy('A'); }, "ABC", "BC"},
        {"B destroys itself", [](DependentsTest& t) { t.Destroy('B'); }, "ABC", "AC"},
        {"B adds one",
         [](DependentsTest& t) {
             ASSERT_EQ(t.m_list->Add(&t.Get('D'), &Listener::Handle), kNoErr);
         },
         "ABC", "ABCD"},
        {"B removes the next one and adds it again",
         [](DependentsTest& t) {
             t.m_list->Remove(&t.Get('C'));
             ASSERT_EQ(t.m_list->Add(&t.Get('C'), &Listener::Handle), kNoErr);
         },
         "AB", "ABC"},
        {"B broadcasts", [](DependentsTest& t) { t.m_list->Broadcast({9, 9, 9}); }, "ABABCC",
         "ABC"},
        {"B destroys the list", [](DependentsTest& t) { t.m_list.reset(); }, "AB", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case may have destroyed listeners or the list, so the fixture is rebuilt before the
        // next one.
        TearDown();
        SetUp();
        // Set after SetUp, which creates a new B without an action.
        Get('B').action = [this, &c] { c.actionOfB(*this); };
        EXPECT_EQ(Broadcast(), c.first);
        EXPECT_EQ(Broadcast(), c.second);
    }
}

TEST_F(DependentsTest, ADeadListenerIsNeverCalled)
{
    // Nobody calls Remove here: the destruction of the listener alone must take its entry off the
    // list.
    Destroy('B');
    EXPECT_EQ(m_list->Count(), 2);
    EXPECT_EQ(Broadcast(), "AC");
    // The list may die before its listeners, and they may die afterwards.
    m_list.reset();
    Destroy('A');
    Destroy('C');
}

TEST_F(DependentsTest, RemoveAndRefusals)
{
    m_list->Remove(&Get('D'));   // not listed: ignored
    m_list->Remove(nullptr);
    m_list->Remove(&Get('A'));
    EXPECT_EQ(Broadcast(), "BC");
    EXPECT_EQ(m_list->Add(nullptr, &Listener::Handle), kErrRefused);
    EXPECT_EQ(m_list->Add(&Get('D'), nullptr), kErrRefused);

    // Makes the next allocation fail, which is the one Add needs for its entry. The failed Add
    // must leave the list as it was, with B and C.
    VMAllocationFaults().Arm(1, FaultRepeat::Once);
    EXPECT_EQ(m_list->Add(&Get('D'), &Listener::Handle), kErrNoMemory);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_EQ(m_list->Count(), 2);
    EXPECT_EQ(Broadcast(), "BC");
}

// B sits on both lists, so its destruction must take it off both. The other list then calls D
// alone, and the fixture's list calls A and C.
TEST_F(DependentsTest, ListenersMaySitOnSeveralLists)
{
    Dependents other;
    ASSERT_EQ(other.Add(&Get('B'), &Listener::Handle), kNoErr);
    ASSERT_EQ(other.Add(&Get('D'), &Listener::Handle), kNoErr);
    Destroy('B');
    m_log.clear();
    other.Broadcast({0, 0, 0});
    EXPECT_EQ(m_log, "D");
    EXPECT_EQ(Broadcast(), "AC");
}

std::string g_calls;
// Logs the context's text and the message kind as one digit, so kind must lie between 0 and 9.
void CallbackX(void* context, const DependentMessage& message)
{
    g_calls += static_cast<const char*>(context);
    g_calls += static_cast<char>('0' + message.kind);
}

TEST(DependentsCallbacks, CallbacksWithTheirContext)
{
    g_calls.clear();
    static const char kFirst[] = "f";
    static const char kSecond[] = "s";
    Dependents list;
    ASSERT_EQ(list.AddCallback(const_cast<char*>(kFirst), &CallbackX), kNoErr);
    ASSERT_EQ(list.AddCallback(const_cast<char*>(kSecond), &CallbackX), kNoErr);
    // An entry is known by its function and context together: the same pair again adds nothing,
    // while the same function with another context is an entry of its own.
    ASSERT_EQ(list.AddCallback(const_cast<char*>(kFirst), &CallbackX), kNoErr);   // same entry
    EXPECT_EQ(list.AddCallback(nullptr, nullptr), kErrRefused);
    EXPECT_EQ(list.Count(), 2);
    list.Broadcast({1, 0, 0});
    EXPECT_EQ(g_calls, "f1s1");
    list.RemoveCallback(const_cast<char*>(kFirst), &CallbackX);
    list.Broadcast({2, 0, 0});
    // The log is not cleared between the broadcasts, so the second one adds just "s2" to "f1s1".
    EXPECT_EQ(g_calls, "f1s1s2");
}

TEST(DependentsMemory, EntriesGoBackToTheAllocator)
{
    const std::size_t before = VMGetAllocationCount();
    {
        std::string log;
        Listener a('A', log);
        Listener b('B', log);
        Dependents list;
        ASSERT_EQ(list.Add(&a, &Listener::Handle), kNoErr);
        ASSERT_EQ(list.Add(&b, &Listener::Handle), kNoErr);
        // A has already been called when B removes it, so its entry goes away while the broadcast
        // is still running over the list.
        b.action = [&list, &a] { list.Remove(&a); };
        list.Broadcast({0, 0, 0});   // the removal is freed once the broadcast ends
        // One block above the start: the entry of b is left, and that of a has been given back.
        EXPECT_EQ(VMGetAllocationCount(), before + 1);
    }
    // The list is declared last, so it is destroyed before the two listeners, and its remaining
    // entry must be freed as well.
    EXPECT_EQ(VMGetAllocationCount(), before);
}

}  // namespace
}  // namespace lc::toolbox
