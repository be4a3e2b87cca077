/*
 * Tests the life of an application object: registration as the one application, the order of the
 * steps in Run, frame messages and failed allocations. TestApp and Chained write their calls to
 * g_log, and the tests compare that text to check both which steps ran and in what order. The
 * message loop and the default frame procedure are process-wide settings, so the fixture resets
 * them after each test. A test must also have destroyed its applications by then.
 */
#include "platform/toolbox/Application.h"

#include "platform/toolbox/ObjList.h"

#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <string>

namespace lc::toolbox {
namespace {

std::string g_log;

// Takes command 535 and refuses others, but logs each one offered, so the log shows that a command
// arrived whatever the answer was.
class Chained : public EventChainObject {
public:
    bool HandleCommand(std::uint16_t commandId) override
    {
        g_log += "command " + std::to_string(commandId) + ";";
        return commandId == 535;
    }
};

// A small program application: its own members, reached through the getter.
class TestApp : public Application {
public:
    explicit TestApp(BOOL initializeAnswer = 1)
        : Application(30 * 30, 48, 8192), m_initializeAnswer(initializeAnswer), openPubs(30)
    {
    }

    // With an answer of 0 the condition stops early and the chain stays untouched. A failed Add
    // also turns a nonzero answer into a failed start.
    BOOL Initialize() override
    {
        g_log += "Initialize(show " + std::to_string(ShowState()) + ");";
        if (m_initializeAnswer && GetEventChain().Add(&chained) != kNoErr)
            return 0;
        return m_initializeAnswer;
    }
    void Terminate() override { g_log += "Terminate;"; }

    // Declared before openPubs to match the order of the constructor's initializer list, since
    // members are initialized in declaration order.
    BOOL m_initializeAnswer;
    ObjList openPubs;
    Chained chained;
};

// Stands in for the message loop: the 7 it returns must come out of Run, and command 535 must
// reach the object that Initialize put on the chain.
std::int32_t LoopOfferingQuit(Application& app)
{
    g_log += "loop;";
    app.GetEventChain().OfferCommand(535);
    return 7;
}

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    // Locals of the test body are destroyed before this runs, so the last check proves that
    // destroying an application also unregisters it.
    void TearDown() override
    {
        SetMessageLoop(nullptr);
        SetDefaultFrameProc(nullptr);
        EXPECT_EQ(GetApplication(), nullptr);
    }
};

TEST_F(ApplicationTest, RunCallsInitializeTheLoopAndTerminateInOrder)
{
    struct Case {
        MessageLoopProc loop;
        BOOL initializeAnswer;
        std::int32_t exitCode;
        const char* log;
        const char* what;
    };
    const Case cases[] = {
        {&LoopOfferingQuit, 1, 7, "Initialize(show 5);loop;command 535;Terminate;",
         "an installed loop's exit code"},
        {nullptr, 1, 0, "Initialize(show 5);Terminate;", "the built-in loop returns at once"},
        {&LoopOfferingQuit, 0, kExitStartFailed, "Initialize(show 5);",
         "a failed Initialize ends the run at once"},
        {&LoopOfferingQuit, 2, 7, "Initialize(show 5);loop;command 535;Terminate;",
         "any nonzero answer is success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        SetMessageLoop(c.loop);
        // Built anew in each pass and destroyed at its end; a second application alive at the same
        // time would fail its construction.
        TestApp app(c.initializeAnswer);
        ASSERT_TRUE(app.IsConstructed());
        EXPECT_EQ(app.Run(5), c.exitCode);
        EXPECT_EQ(g_log, c.log);
    }
}

TEST_F(ApplicationTest, TheGetterAnswersTheDerivedApplication)
{
    EXPECT_EQ(GetApplication(), nullptr);
    auto* app = new TestApp;
    ASSERT_TRUE(IsObjectConstructed(app));
    auto* reached = dynamic_cast<TestApp*>(GetApplication());
    ASSERT_EQ(reached, app);
    EXPECT_TRUE(reached->openPubs.IsConstructed());
    // 30 * 30 from the TestApp constructor gives 900; index 3 lies past the three sizes and
    // answers 0.
    EXPECT_EQ(reached->Sizing(0), 900);
    EXPECT_EQ(reached->Sizing(1), 48);
    EXPECT_EQ(reached->Sizing(2), 8192);
    EXPECT_EQ(reached->Sizing(3), 0);

    reached->SetInstances(11, 0);
    reached->SetCommandLine("file.lc6");
    EXPECT_EQ(app->Instance(), 11u);
    EXPECT_STREQ(app->CommandLine(), "file.lc6");
    delete app;
    EXPECT_EQ(GetApplication(), nullptr);
}

// The second object exists but reports a failed construction, and it must not displace the first
// one in the getter. Its Run answers the failure code without calling Initialize, which is why the
// log stays empty.
TEST_F(ApplicationTest, ThereIsOnlyOneApplication)
{
    TestApp first;
    TestApp second;
    EXPECT_TRUE(first.IsConstructed());
    EXPECT_FALSE(second.IsConstructed());
    EXPECT_EQ(second.ConstructionError(), kErrRefused);
    EXPECT_EQ(GetApplication(), &first);
    EXPECT_EQ(second.Run(1), kExitStartFailed);
    EXPECT_EQ(g_log, "");   // the second never started
}

TEST_F(ApplicationTest, ARunningApplicationIsNotStartedAgain)
{
    // Static because a lambda without captures is needed to convert to a plain function pointer;
    // such a lambda can still reach a static local.
    static std::int32_t nested = 0;
    SetMessageLoop([](Application& app) {
        nested = app.Run(1);
        return 3;
    });
    TestApp app;
    EXPECT_EQ(app.Run(1), 3);
    EXPECT_EQ(nested, kExitStartFailed);
    // One Initialize and one Terminate: the refused inner Run added neither, and did not end the
    // outer run.
    EXPECT_EQ(g_log, "Initialize(show 1);Terminate;");
}

TEST_F(ApplicationTest, FrameMessagesGoToTheDefaultHandling)
{
    TestApp app;
    EXPECT_EQ(app.HandleMessage(1, 0x0010, 0, 0), 0);   // no such window
    SetDefaultFrameProc([](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return static_cast<LRESULT>(window + message + wParam) + lParam;
    });
    // The sum is -883, so a parameter that was dropped or swapped with the message would change
    // the result.
    EXPECT_EQ(app.HandleMessage(1, 0x0010, 100, -1000), 1 + 16 + 100 - 1000);
    // Message parameters are pointer-wide all the way through.
    const WPARAM wide = static_cast<WPARAM>(1) << 40;
    // Cut to 32 bits, 1 << 40 would become 0.
    EXPECT_EQ(app.HandleMessage(0, 0, wide, 0), static_cast<LRESULT>(wide));
}

TEST_F(ApplicationTest, AllocationAndConstructionFailures)
{
    // Every allocation the application makes, failed in turn: new answers null or the
    // object reports a failed construction, and nothing is left registered or leaked.
    const std::size_t blocks = VMGetAllocationCount();
    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE(n);
        // Fails the n-th allocation from here, once. Disarm answers how many failures were
        // injected, so 0 means that construction needed fewer than n allocations and the loop has
        // covered them all.
        VMAllocationFaults().Arm(n, FaultRepeat::Once);
        auto* app = new TestApp;
        const int injected = VMAllocationFaults().Disarm();
        if (injected == 0) {
            ASSERT_TRUE(IsObjectConstructed(app));
            delete app;
            break;
        }
        if (app) {
            // The event chain is the base's; the derived list only reports its own failure.
            EXPECT_TRUE(!app->IsConstructed() || !app->openPubs.IsConstructed());
            // When only the derived list failed, the base is complete and still registered, so the
            // getter is checked for null after the delete instead.
            if (!app->IsConstructed()) {
                EXPECT_EQ(GetApplication(), nullptr);
            }
        }
        // The application may be null here, when its own allocation failed; delete accepts that.
        delete app;
        EXPECT_EQ(GetApplication(), nullptr);
        EXPECT_EQ(VMGetAllocationCount(), blocks);
    }
    EXPECT_EQ(n, 4);   // the application, its event chain, the derived list, then success
}

}  // namespace
}  // namespace lc::toolbox
