// Revert and reopen under store and memory failures: whichever step fails, the publication
// ends either as it was, rebuilt on a new store, or gone with its entry, window and store,
// never half closed.
#include "store/SaveClose.h"

#include "store/NewOpen.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/tests/SaveCloseFixture.h"

#include "platform/memory/Memory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// One publication on a file with a change on its page, made anew for every failure tried.
class Session : public savetest::SaveCloseFixture {
public:
    void TestBody() override {}

    void Begin()
    {
        SetUp();
        Change();
    }

    void End()
    {
        CloseReopenedStore();
        CurrentPubChange()->store = m_pub.Store();
        TearDown();
    }

    using SaveCloseFixture::ExpectOpenOnPage;
    HSTORE Store() const { return m_pub.Store(); }
    const std::string& Path() const { return m_path; }
    std::int16_t* ToolState() { return &m_toolState; }
};

struct RebuildCase {
    const char* what;
    lc::ErrCode (*run)(std::int16_t* toolState);
};
const RebuildCase kRebuilds[] = {
    {"revert", [](std::int16_t* toolState) { return RevertPub(toolState, 0); }},
    {"reopen", [](std::int16_t* toolState) { return ReopenPubStore(toolState); }},
};

// The file gone from under the publication: once the old store is closed it cannot be opened
// again, and the publication goes whole, its entry with it.
TEST(SaveRevertFaultTest, AFileThatCannotBeOpenedAgainClosesThePublication)
{
    for (const RebuildCase& c : kRebuilds) {
        SCOPED_TRACE(c.what);
        Session s;
        s.Begin();
        if (testing::Test::HasFatalFailure())
            return;
        const HSTORE old = s.Store();
        ASSERT_TRUE(std::filesystem::remove(s.Path()));

        EXPECT_NE(c.run(s.ToolState()), lc::kNoErr);
        EXPECT_THAT(savetest::Log().alerts, testing::ElementsAre(kAlertOpenStore));
        EXPECT_EQ(savetest::Log().windowsClosed, 1);
        EXPECT_EQ(CountOpenPubs(), 0);
        EXPECT_EQ(FindOpenPub(old), nullptr);
        EXPECT_NE(CurrentPub().store, old);   // no closed store left current
        EXPECT_EQ(*s.ToolState(), 1);
        s.End();
    }
}

TEST(SaveRevertFaultTest, AFailedStepLeavesThePublicationWholeOrGone)
{
    for (const RebuildCase& c : kRebuilds) {
        for (lc::FaultInjector* faults : {&FSFaults(), &VMAllocationFaults()}) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(testing::Message()
                             << c.what << (faults == &FSFaults() ? ", store" : ", memory")
                             << " call " << n);
                Session s;
                s.Begin();
                if (testing::Test::HasFatalFailure())
                    return;
                const HSTORE old = s.Store();
                faults->Arm(n, lc::FaultRepeat::Once);
                const lc::ErrCode err = c.run(s.ToolState());
                const int injected = faults->Disarm();

                // With no publication left the state holds the application defaults again,
                // on the defaults store.
                const HSTORE now = CurrentPub().store;
                const bool gone = now == 0 || now == CurrentPub().defaultsStore;
                if (now == old) {
                    // Failed before the store was let go: open as it was, on its page.
                    EXPECT_NE(err, lc::kNoErr);
                    s.ExpectOpenOnPage();
                } else if (!gone) {
                    // Rebuilt on the new store, in the same entry.
                    EXPECT_EQ(err, lc::kNoErr);
                    EXPECT_NE(FindOpenPub(now), nullptr);
                    EXPECT_EQ(FindOpenPub(old), nullptr);
                    EXPECT_EQ(CountOpenPubs(), 1);
                    EXPECT_NE(CurrentPub().pageObjects, 0u);
                    EXPECT_EQ(*s.ToolState(), 6);
                } else {
                    // Gone: no entry left behind, the window closed, the tools reset.
                    EXPECT_NE(err, lc::kNoErr);
                    EXPECT_EQ(CountOpenPubs(), 0);
                    EXPECT_EQ(FSGetFileSpec(old), nullptr);
                    EXPECT_EQ(savetest::Log().windowsClosed, 1);
                    EXPECT_FALSE(savetest::Log().alerts.empty());
                    EXPECT_EQ(*s.ToolState(), 1);
                }
                s.End();
                if (injected == 0)
                    break;
            }
        }
    }
}

}  // namespace
