// The publication on a file that the save, close and revert tests work on, and the services
// they watch: the questions asked and their answers, the save-as dialog, the alerts, the
// windows closed, the files noted, the object pool's answer and the links manager's events.
#pragma once

#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/SaveClose.h"
#include "store/Segment.h"
#include "store/StorageCallbacks.h"
#include "store/services/ColorServices.h"
#include "store/services/EditServices.h"
#include "store/services/ExchangeServices.h"
#include "store/services/LinkServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/plugmgr/EventRecorder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace savetest {

inline constexpr std::uint16_t kDoubleSided = 0x0001;
inline constexpr std::uint16_t kFacing = 0x0002;

struct Seen {
    std::vector<std::int16_t> questions;
    std::int16_t answer = kAnswerCancel;
    int dialogs = 0;
    std::string dialogPath;            // empty: the dialog is cancelled
    std::int16_t dialogType = kSaveAsTypePublication;
    std::uint16_t dialogOption = 0;
    std::vector<std::int16_t> alerts;
    int windowsClosed = 0;
    std::vector<std::string> noted;
    lc::ErrCode poolAnswer = lc::kNoErr;
    std::vector<std::int16_t> linkEvents;
    std::int32_t dialogCopyMode = 0;   // the dialog's link-copy answer
    std::int16_t prepareAnswer = 1;    // the links code's answer before a save as
    std::vector<std::string> linkCopies;   // "prepare <mode> <path>", "finish <saved>"
};
inline Seen& Log()
{
    static Seen seen;
    return seen;
}

inline std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            (std::string(name) + "_" + std::to_string(::getpid()) + ".pub"))
        .string();
}

inline std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void RegisterWatchingServices()
{
    ShellServices shell = servicetest::QuietShell();
    shell.errorAlert = [](std::int16_t message) { Log().alerts.push_back(message); };
    shell.errorAlertWithReason = [](std::int16_t message, std::int16_t) {
        Log().alerts.push_back(message);
    };
    shell.countOpenPubs = [] { return CountOpenPubs(); };
    shell.queryAlert = [](std::int16_t question, const char*) {
        Log().questions.push_back(question);
        return Log().answer;
    };
    shell.runSaveAsDialog = [](SaveAsDialogRecord* record) {
        ++Log().dialogs;
        EXPECT_EQ(record->typeCount, kSaveAsTypeCount);
        EXPECT_STREQ(record->types[0], "G65");
        EXPECT_STREQ(record->types[2], "LC6");
        EXPECT_EQ(record->spec.storage, 0u);
        if (Log().dialogPath.empty())
            return false;
        EXPECT_EQ(MakeFileSpec(&record->spec, Log().dialogPath.c_str(), VMMakeFileType("G65")),
                  1);
        record->chosenType = Log().dialogType;
        record->option = Log().dialogOption;
        record->copyMode = Log().dialogCopyMode;
        return true;
    };
    shell.closePubWindow = [] { ++Log().windowsClosed; };
    shell.noteOpenedFile = [](const _FILESPEC* spec) { Log().noted.emplace_back(spec->path); };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);

    ExchangeServices exchange = servicetest::QuietExchange();
    exchange.copyObjectPool = [](_FILESPEC*, _FILESPEC*) { return Log().poolAnswer; };
    ASSERT_EQ(RegisterServices(exchange), lc::kNoErr);

    LinkServices links = servicetest::QuietLinks();
    links.notifyLinksManager = [](std::int16_t event, const _FILESPEC*) {
        Log().linkEvents.push_back(event);
        return lc::kNoErr;
    };
    links.prepareSaveAsLinks = [](const _FILESPEC* target, std::int16_t mode) {
        Log().linkCopies.push_back("prepare " + std::to_string(mode) + " " + target->path);
        return Log().prepareAnswer;
    };
    links.finishSaveAsLinks = [](std::int16_t saved) {
        Log().linkCopies.push_back("finish " + std::to_string(saved));
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
}

class SaveCloseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log() = Seen{};
        m_path = TempPath("saveclose");
        m_other = TempPath("saveclose_other");
        std::filesystem::remove(m_path);
        std::filesystem::remove(m_other);
        ASSERT_EQ(m_pub.BuildPaged({.options = kDoubleSided | kFacing, .pages = 2, .path = m_path}),
                  lc::kNoErr);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_EQ(m_pub.SaveToFile(), lc::kNoErr);
        ASSERT_EQ(FSCommit(m_pub.Store()), lc::kNoErr);
        RegisterWatchingServices();
        ASSERT_NE(OpenPubEntryForStore(m_pub.Store(), true), nullptr);
        ASSERT_EQ(lc::EventRecorder::Create(&m_events), lc::kNoErr);
    }

    void TearDown() override
    {
        CloseReopenedStore();
        m_events.reset();
        DestroyOpenPubList();
        ReleaseTempPubLists();
        std::filesystem::remove(m_path);
        std::filesystem::remove(m_other);
    }

    // A revert, a rebuild or an undo by reopening leaves the publication on a store of its
    // own, which the fixture does not know: it goes first (else it keeps the file, and the
    // next test's reopen of the same path finds it in use), and the fixture finds only stale
    // handles.
    void CloseReopenedStore()
    {
        const HSTORE now = CurrentPub().store;
        if (now != 0 && now != m_pub.Store() && now != CurrentPub().defaultsStore) {
            lc::IgnoreCode(ClosePubEntry(now), "teardown");
            lc::IgnoreCode(FSCloseStore(now, 1), "teardown");
            CurrentPubChange()->store = m_pub.Store();
        }
    }

    // One change of the current page: a box appended to its objects.
    void Change()
    {
        m_pub.AddObject(CurrentPub().pageObjects, kSegKindBox);
        ASSERT_EQ(FSHasChanges(m_pub.Store()), 1);
    }

    void MakeUntitled()
    {
        _FILESPEC* spec = FSGetFileSpec(m_pub.Store());
        spec->flags = static_cast<std::uint8_t>(spec->flags | kSpecNoOwnFile);
    }

    // The publication is open, current, listed and on its page.
    void ExpectOpenOnPage()
    {
        EXPECT_EQ(CurrentPub().store, m_pub.Store());
        EXPECT_NE(FindOpenPub(m_pub.Store()), nullptr);
        EXPECT_NE(FSGetFileSpec(m_pub.Store()), nullptr);
        EXPECT_NE(CurrentPub().pageObjects, 0u);
    }

    void ExpectClosed()
    {
        EXPECT_EQ(FindOpenPub(m_pub.Store()), nullptr);
        EXPECT_EQ(FSGetFileSpec(m_pub.Store()), nullptr);
        EXPECT_EQ(Log().windowsClosed, 1);
    }

    std::string CurrentPath() const { return FSGetFileSpec(m_pub.Store())->path; }

    PubFixture m_pub;
    std::string m_path;
    std::string m_other;
    std::unique_ptr<lc::EventRecorder> m_events;
    std::int16_t m_toolState = 6;
};

}  // namespace savetest
