/*
 * Runs OpenCommandLineFiles on names as a command line would give them, in a folder holding one
 * publication and a template copied from it. Each test then looks at the open publications and at
 * the events sent on the way. A listener writes those events into a log shared with the tests, and
 * the same log holds the answer it gives to the before-open event. Services, storage callbacks,
 * defaults and the open list are set up before any file is opened, and the teardown closes what is
 * still open before it removes them.
 */
#include "app/CommandLineFiles.h"

#include "app/ResourceLibrary.h"
#include "app/tests/StartupTestSupport.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"
#include "store/AppDefaults.h"
#include "store/NewOpen.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PubStoreFile.h"
#include "store/StorageCallbacks.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Heard {
    std::int32_t event;
    std::string path;
    // Stays -1 unless a before-open event arrives with data, so it can't be mistaken for a real 0
    // or 1.
    std::int16_t asCopy;
};
struct Seen {
    std::vector<Heard> events;
    // The listener's answer to the before-open event; a nonzero value stops the open.
    std::int32_t vetoOpen = 0;
};
Seen& Log()
{
    static Seen seen;
    return seen;
}

// Copies the path out of the event data, so the log does not depend on that data after the call.
// Only the before-open event can return the veto; the others return 0.
std::int32_t Record(std::int32_t event, void* data, void*)
{
    Heard heard{event, {}, -1};
    if (event == kEventBeforeOpen && data) {
        const auto* open = static_cast<const OpenEventData*>(data);
        heard.path = (*open->spec)->path;
        heard.asCopy = open->asCopy;
    }
    Log().events.push_back(heard);
    return event == kEventBeforeOpen ? Log().vetoOpen : 0;
}

class CommandLineFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The log is a static that outlives each test, so events and a veto from the previous one
        // are dropped here.
        Log() = Seen{};
        ASSERT_TRUE(LoadResourceLibrary());
        // Resolved to an absolute path because the tests compare it as text with the store's and
        // the event's path.
        m_folder = fs::canonical(m_settings.Folder());
        m_path = (m_folder / "brochure.G65").string();
        {
            PubFixture pub;
            ASSERT_EQ(pub.BuildOnFile(m_path), lc::kNoErr);
            ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
        }
        // Same contents under another extension, so the template test differs from the publication
        // only in the file's name.
        fs::copy_file(m_path, m_folder / "letter.T65");
        servicetest::RegisterQuietServices();
        ShellServices shell = servicetest::QuietShell();
        // The count comes from the real open list, while opening a window is reduced to reporting
        // success.
        shell.countOpenPubs = [] { return CountOpenPubs(); };
        shell.openPubWindow = [] { return lc::kNoErr; };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
        ASSERT_EQ(CreateDefaultsStore(&m_defaults), lc::kNoErr);
        *CurrentPubChange() = DocumentState{};
        CurrentPubChange()->defaultsStore = m_defaults;
        DefaultsLoadReport report;
        ASSERT_EQ(LoadAppDefaults(&CurrentPubChange()->settings, &report), lc::kNoErr);
        ASSERT_EQ(CreateOpenPubList(), lc::kNoErr);
        for (std::int32_t event : {kEventBeforeOpen, kEventAfterOpen}) {
            std::uint32_t id = 0;
            ASSERT_EQ(LCAddEventListenerFor(event, &Record, nullptr, &id), lc::kNoErr);
            m_listeners.push_back(id);
        }
        m_before = fs::current_path();
        // Makes relative names such as "letter.T65" resolve to the files built above.
        fs::current_path(m_folder);
    }

    void TearDown() override
    {
        // Leaves the folder first, since Windows does not delete a folder that is a process's
        // current one.
        fs::current_path(m_before);
        while (PubStoreFile* entry = FirstOpenPub()) {
            // The handle is taken before the entry is closed, as it is needed again to close the
            // store. The loop relies on ClosePubEntry taking the entry off the list.
            const HSTORE store = entry->Store();
            lc::IgnoreCode(ClosePubEntry(store), "test teardown");
            lc::IgnoreCode(FSCloseStore(store, 1), "test teardown");
        }
        DiscardAppDefaults();
        DestroyOpenPubList();
        // Still 0 when SetUp stopped before the defaults store was created.
        if (m_defaults)
            lc::IgnoreCode(FSCloseStore(m_defaults, 1), "test teardown");
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
        lc::IgnoreCode(UnregisterStorageCallbacks(), "test teardown");
        for (std::uint32_t id : m_listeners)
            lc::IgnoreCode(LCRemoveEventListener(id), "test teardown");
    }

    StartupSettings m_settings;
    fs::path m_folder;
    fs::path m_before;
    std::string m_path;
    HSTORE m_defaults = 0;
    std::vector<std::uint32_t> m_listeners;
};

// The three blanks are skipped and the extension is supplied: "   brochure" opens brochure.G65 in
// the current folder.
TEST_F(CommandLineFilesTest, ANameWithLeadingBlanksAndNoExtensionOpensTheFile)
{
    std::int16_t toolState = 1;
    OpenCommandLineFiles(&toolState, "   brochure");
    ASSERT_EQ(CountOpenPubs(), 1);
    EXPECT_EQ(std::string(FSGetFileSpec(CurrentPub().store)->path), m_path);
    EXPECT_EQ(FSHasFile(CurrentPub().store), 1);
    EXPECT_EQ(toolState, kToolStatePubOpen);
    ASSERT_EQ(Log().events.size(), 2u);
    EXPECT_EQ(Log().events[0].event, kEventBeforeOpen);
    EXPECT_EQ(Log().events[0].path, m_path);
    EXPECT_EQ(Log().events[0].asCopy, 0);
    EXPECT_EQ(Log().events[1].event, kEventAfterOpen);
}

TEST_F(CommandLineFilesTest, AReadableTemplateOpensAsAnUntitledCopy)
{
    std::int16_t toolState = 1;
    OpenCommandLineFiles(&toolState, "letter.T65");
    ASSERT_EQ(CountOpenPubs(), 1);
    EXPECT_EQ(FSHasFile(CurrentPub().store), 0) << "a copy has no file of its own";
    ASSERT_FALSE(Log().events.empty());
    EXPECT_EQ(Log().events[0].asCopy, 1) << "the plug-ins hear the template flag";
}

TEST_F(CommandLineFilesTest, AVetoOfEventFiveOpensNothingAndSendsNoEventSix)
{
    // Set after SetUp, which resets the log. The single before-open event checked below shows that
    // the open got as far as asking the listeners.
    Log().vetoOpen = 1;
    std::int16_t toolState = 1;
    OpenCommandLineFiles(&toolState, m_path.c_str());
    EXPECT_EQ(CountOpenPubs(), 0);
    ASSERT_EQ(Log().events.size(), 1u);
    EXPECT_EQ(Log().events[0].event, kEventBeforeOpen);
}

TEST_F(CommandLineFilesTest, NothingToOpenSendsNothingAfter)
{
    std::int16_t toolState = 1;
    for (const char* path : {"missing", "", "   "})
        OpenCommandLineFiles(&toolState, path);
    // A null tool state opens nothing even though the path is good, and so does a null path.
    OpenCommandLineFiles(nullptr, m_path.c_str());
    OpenCommandLineFiles(&toolState, nullptr);
    EXPECT_EQ(CountOpenPubs(), 0);
    for (const Heard& heard : Log().events)
        EXPECT_NE(heard.event, kEventAfterOpen) << "a failed open sends no event 6";
}

}  // namespace
