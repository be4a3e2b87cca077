// Save, save as and close of a publication on a file: the save in place and the full save into
// a target, the old target kept byte for byte when a save fails (and the publication open with
// its changes), the questions of a close, and the plug-in events in their order.
#include "store/SaveClose.h"

#include "store/NeutralServices.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/Progress.h"
#include "store/PubDocument.h"
#include "store/StoreDescription.h"
#include "store/services/ConvertServices.h"
#include "store/tests/SaveCloseFixture.h"

#include "platform/memory/Memory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using savetest::FileBytes;
using savetest::Log;

namespace {

using SaveCloseTest = savetest::SaveCloseFixture;

TEST_F(SaveCloseTest, SaveOfAPublicationWithAFileWritesInPlaceWithoutADialog)
{
    const std::vector<char> before = FileBytes(m_path);
    Change();
    std::int16_t cancelled = 1;
    ASSERT_EQ(SavePub(&m_toolState, &cancelled), lc::kNoErr);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(Log().dialogs, 0);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 0);
    EXPECT_EQ(FSHasCheckpoint(m_pub.Store()), 0);
    EXPECT_NE(FileBytes(m_path), before);
    EXPECT_EQ(CurrentPath(), m_path);
    ExpectOpenOnPage();
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventBeforeSave, kEventAfterSave));
    EXPECT_TRUE(Log().alerts.empty());
}

TEST_F(SaveCloseTest, SaveWithToolStateOneDoesNothing)
{
    Change();
    m_toolState = 1;
    ASSERT_EQ(SavePub(&m_toolState), lc::kNoErr);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 1);
    EXPECT_TRUE(m_events->EventNumbers().empty());
}

TEST_F(SaveCloseTest, SaveOfAnUntitledPublicationAsksForANameAndCancelChangesNothing)
{
    MakeUntitled();
    Change();
    const std::vector<char> before = FileBytes(m_path);
    std::int16_t cancelled = 0;
    ASSERT_EQ(SavePub(&m_toolState, &cancelled), lc::kNoErr);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(Log().dialogs, 1);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 1);
    EXPECT_EQ(FileBytes(m_path), before);
    ExpectOpenOnPage();
    EXPECT_TRUE(m_events->EventNumbers().empty());   // no event 10 after a cancel
}

TEST_F(SaveCloseTest, SaveOfAnUntitledPublicationWritesTheChosenFileAndThenSavesWithoutAsking)
{
    MakeUntitled();
    Change();
    Log().dialogPath = m_other;
    ASSERT_EQ(SavePub(&m_toolState), lc::kNoErr);
    EXPECT_EQ(Log().dialogs, 1);
    EXPECT_EQ(CurrentPath(), m_other);
    EXPECT_EQ(FSGetFileSpec(m_pub.Store())->flags & kSpecNoOwnFile, 0);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 0);
    EXPECT_THAT(Log().noted, ElementsAre(m_other));
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventBeforeSaveAs, kEventAfterSave));
    ExpectOpenOnPage();

    Change();
    ASSERT_EQ(SavePub(&m_toolState), lc::kNoErr);
    EXPECT_EQ(Log().dialogs, 1);   // the second Save asks nothing
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 0);
}

TEST_F(SaveCloseTest, SaveAsWritesTheNewFileAndLeavesTheOldOneUnchanged)
{
    Change();
    const std::vector<char> before = FileBytes(m_path);
    Log().dialogPath = m_other;
    ASSERT_EQ(SaveAsPubCommand(&m_toolState), lc::kNoErr);
    EXPECT_EQ(FileBytes(m_path), before);
    EXPECT_TRUE(std::filesystem::exists(m_other));
    EXPECT_EQ(CurrentPath(), m_other);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 0);
    EXPECT_EQ(FSHasFile(m_pub.Store()), 1);
    ExpectOpenOnPage();
    EXPECT_THAT(Log().linkEvents, ElementsAre(kLinksEventSaving, kLinksEventCopying));

    // The new file is a publication file of its own: it opens as one.
    STOREDESC desc{};
    ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
    HSTORE copy = 0;
    _FILESPEC spec{};
    ASSERT_EQ(MakeFileSpec(&spec, m_other.c_str(), VMMakeFileType("G65")), 1);
    ASSERT_EQ(FSCloseStore(m_pub.Store(), 1), lc::kNoErr);
    EXPECT_EQ(FSOpenStore(&spec, 0, 1, &desc, &copy, nullptr), lc::kNoErr);
    FreeStoreDesc(&desc);
    lc::IgnoreCode(FSCloseStore(copy, 1), "read only");
}

// The linked files go with a save as: the copy mode of the dialog (or the caller's) makes
// them ready before anything is written, a stop there cancels the save, and they are copied
// only after a finished save.
TEST_F(SaveCloseTest, SaveAsHandsItsLinkCopyModeToTheLinksBeforeAndAfter)
{
    Change();
    Log().dialogPath = m_other;
    Log().dialogCopyMode = 2;
    ASSERT_EQ(SaveAsPubCommand(&m_toolState), lc::kNoErr);
    EXPECT_THAT(Log().linkCopies, ElementsAre("prepare 2 " + m_other, "finish 1"));

    // Stopped by the user at a question: nothing written, cancelled, no copies.
    Log().linkCopies.clear();
    std::filesystem::remove(m_path);
    Log().prepareAnswer = 0;
    _FILESPEC spec{};
    ASSERT_EQ(MakeFileSpec(&spec, m_path.c_str(), VMMakeFileType("G65")), 1);
    std::int16_t cancelled = 0;
    EXPECT_EQ(SaveAsPub(&m_toolState, 0, 1, 1, 0, &spec, 1, 1, &cancelled), lc::kNoErr);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(std::filesystem::exists(m_path));
    EXPECT_THAT(Log().linkCopies, ElementsAre("prepare 1 " + m_path));

    // A save that fails copies nothing; a save without a copy mode asks the links nothing.
    Log().linkCopies.clear();
    Log().prepareAnswer = 1;
    const std::string nowhere = m_other + ".missing/pub.g65";
    ASSERT_EQ(MakeFileSpec(&spec, nowhere.c_str(), VMMakeFileType("G65")), 1);
    EXPECT_NE(SaveAsPub(&m_toolState, 0, 1, 1, 0, &spec, 1, 1, &cancelled), lc::kNoErr);
    EXPECT_THAT(Log().linkCopies, ElementsAre("prepare 1 " + nowhere, "finish 0"));
    Log().linkCopies.clear();
    Log().dialogCopyMode = 0;
    ASSERT_EQ(SaveAsPubCommand(&m_toolState), lc::kNoErr);
    EXPECT_TRUE(Log().linkCopies.empty());
}

TEST_F(SaveCloseTest, SaveAsToThePreviousVersionIsRefusedWithNothingChanged)
{
    Change();
    Log().dialogPath = m_other;
    Log().dialogType = kSaveAsTypePrevious;
    EXPECT_EQ(SaveAsPubCommand(&m_toolState), kErrServiceMissing);
    EXPECT_FALSE(std::filesystem::exists(m_other));
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 1);
    ExpectOpenOnPage();
}

// The request bits of the dialog's option word (or a scripted spec of type LC6) hand the save
// to the older forms' writer with the bits it needs; the writer's answer is the save's, and the
// publication keeps its file, name and changes.
TEST_F(SaveCloseTest, OlderFormsGoToTheirWriterWithTheirRequestBits)
{
    struct Writer {
        std::uint16_t bits = 0xFFFF;
        lc::ErrCode answer = lc::kNoErr;
        std::string path;
    };
    static Writer writer;
    ConvertServices convert = NeutralConvert();
    convert.saveAsOlderForm = [](std::uint16_t bits, _FILESPEC* file) -> std::int16_t {
        writer.bits = bits;
        writer.path = file->path;
        return writer.answer;
    };
    ASSERT_EQ(RegisterServices(convert), lc::kNoErr);
    struct Case {
        const char* what;
        std::int16_t type;
        std::uint16_t option;
        lc::ErrCode answer;
        std::uint16_t bits;         // what the writer is handed; 0xFFFF: not called
        lc::ErrCode expected;
        std::int16_t cancelled;
    };
    const Case cases[] = {
        {"third entry", kSaveAsTypePrevious, 0x0010, lc::kNoErr, 0x0010, lc::kNoErr, 0},
        {"fifth entry", kSaveAsTypePrevious, 0x0020, lc::kNoErr, 0x0020, lc::kNoErr, 0},
        {"fourth entry", kSaveAsTypePublication, 0x0040, lc::kNoErr, 0x0040, lc::kNoErr, 0},
        {"old dialog's check box", kSaveAsTypePrevious, 0, lc::kNoErr, 0x0010, lc::kNoErr, 0},
        {"a failed write", kSaveAsTypePrevious, 0x0010, 16401, 0x0010, 16401, 0},
        {"a cancel", kSaveAsTypePrevious, 0x0020, kErrUserCancelled, 0x0020, lc::kNoErr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Change();
        writer = Writer{};
        writer.answer = c.answer;
        Log().dialogPath = m_other;
        Log().dialogType = c.type;
        Log().dialogOption = c.option;
        std::int16_t cancelled = 0;
        EXPECT_EQ(SaveAsPubCommand(&m_toolState, &cancelled), c.expected);
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_EQ(writer.bits, c.bits);
        EXPECT_EQ(writer.path, m_other);
        EXPECT_EQ(FSHasChanges(m_pub.Store()), 1) << "the changed mark stays";
        EXPECT_STRNE(FSGetFileSpec(m_pub.Store())->path, m_other.c_str());
    }
    Log().dialogOption = 0;

    // A script's spec of type LC6 asks for the variant form.
    writer = Writer{};
    _FILESPEC spec{};
    ASSERT_EQ(MakeFileSpec(&spec, m_other.c_str(), VMMakeFileType("LC6")), 1);
    std::int16_t cancelled = 0;
    EXPECT_EQ(SaveAsPub(&m_toolState, 0, 1, 1, 0, &spec, 0, 0, &cancelled), lc::kNoErr);
    EXPECT_EQ(writer.bits, 0x0010);
}

TEST_F(SaveCloseTest, PlugInVetoOfTheChosenNameCancels)
{
    Change();
    Log().dialogPath = m_other;
    m_events->AnswerOnce(kEventBeforeSaveAs, 1);
    std::int16_t cancelled = 0;
    ASSERT_EQ(SaveAsPubCommand(&m_toolState, &cancelled), lc::kNoErr);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(std::filesystem::exists(m_other));
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 1);
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventBeforeSaveAs));
}

// A full save over an existing file whose copy fails at its last step (the object pool): the
// old target stays byte for byte, the publication stays on its own file with its changes.
TEST_F(SaveCloseTest, FailedFullSaveLeavesTheOldTargetAndThePublicationWithItsChanges)
{
    std::filesystem::copy_file(m_path, m_other);   // an older publication under that name
    const std::vector<char> oldTarget = FileBytes(m_other);
    const std::vector<char> own = FileBytes(m_path);
    Change();
    Log().dialogPath = m_other;
    Log().poolAnswer = 99;   // out of disk space
    EXPECT_EQ(SaveAsPubCommand(&m_toolState), 99);
    EXPECT_EQ(FileBytes(m_other), oldTarget);
    EXPECT_EQ(CurrentPath(), m_path);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 1);
    EXPECT_THAT(Log().alerts, ElementsAre(kAlertCopyFailed));
    ExpectOpenOnPage();
    // Nothing was left beside the target.
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(m_other).parent_path()))
        if (entry.path().string().rfind(m_other, 0) == 0)
            ++files;
    EXPECT_EQ(files, 1);

    // The same publication saves afterwards, and the change reaches the file.
    Log().poolAnswer = lc::kNoErr;
    ASSERT_EQ(SavePub(&m_toolState), lc::kNoErr);
    EXPECT_NE(FileBytes(m_path), own);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 0);
}

TEST_F(SaveCloseTest, FailedCloseWithSaveKeepsThePublicationOpen)
{
    MakeUntitled();
    Change();
    Log().answer = kAnswerYes;
    Log().dialogPath = m_other;
    Log().poolAnswer = 99;
    EXPECT_EQ(ClosePubWithPrompt(&m_toolState), 0);
    EXPECT_EQ(Log().windowsClosed, 0);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 1);
    EXPECT_FALSE(std::filesystem::exists(m_other));
    ExpectOpenOnPage();
}

// Every store call of an in-place save failing in turn: the file holds the old save or the new
// one, never anything between, and the publication stays open with its changes until a save
// succeeds.
TEST_F(SaveCloseTest, FaultLoopOverSaveLeavesTheFileOldOrNew)
{
    const std::vector<char> before = FileBytes(m_path);
    Change();
    bool succeeded = false;
    int failures = 0;
    for (int n = 1; n < 200 && !succeeded; ++n) {
        Log().alerts.clear();
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = SavePub(&m_toolState);
        const int injected = FSFaults().Disarm();
        ASSERT_EQ(CurrentPub().store, m_pub.Store()) << n;
        ASSERT_NE(FindOpenPub(m_pub.Store()), nullptr) << n;
        if (err == lc::kNoErr) {
            EXPECT_EQ(FSHasChanges(m_pub.Store()), 0) << n;
            EXPECT_NE(FileBytes(m_path), before) << n;
            succeeded = injected == 0 || FSHasChanges(m_pub.Store()) == 0;
        } else {
            ++failures;
            EXPECT_FALSE(Log().alerts.empty()) << n;
            EXPECT_EQ(FileBytes(m_path), before) << n;
            EXPECT_EQ(FSHasChanges(m_pub.Store()), 1) << n;
            if (CurrentPub().pageObjects == 0) {
                ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr) << n;
            }
        }
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GT(failures, 2);   // the save makes several store calls, each failed once
}

// The same over a full save into an existing target.
TEST_F(SaveCloseTest, FaultLoopOverFullSaveLeavesTheTargetOldOrNew)
{
    std::filesystem::copy_file(m_path, m_other);   // an older publication under that name
    const std::vector<char> oldTarget = FileBytes(m_other);
    Change();
    Log().dialogPath = m_other;
    bool succeeded = false;
    int failures = 0;
    for (int n = 1; n < 200 && !succeeded; ++n) {
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = SaveAsPubCommand(&m_toolState);
        FSFaults().Disarm();
        ASSERT_NE(FindOpenPub(m_pub.Store()), nullptr) << n;
        if (err == lc::kNoErr) {
            EXPECT_EQ(CurrentPath(), m_other) << n;
            EXPECT_NE(FileBytes(m_other), oldTarget) << n;
            succeeded = true;
        } else {
            ++failures;
            EXPECT_EQ(FileBytes(m_other), oldTarget) << n;
            EXPECT_EQ(CurrentPath(), m_path) << n;
            EXPECT_EQ(FSHasChanges(m_pub.Store()), 1) << n;
            if (CurrentPub().pageObjects == 0) {
                ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr) << n;
            }
        }
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GT(failures, 2);   // the save makes several store calls, each failed once
}

TEST_F(SaveCloseTest, CloseWithoutChangesAsksNothing)
{
    ASSERT_EQ(FSHasChanges(m_pub.Store()), 0);
    const std::vector<char> before = FileBytes(m_path);
    EXPECT_EQ(ClosePubWithPrompt(&m_toolState), 1);
    EXPECT_TRUE(Log().questions.empty());
    ExpectClosed();
    EXPECT_EQ(m_toolState, 1);   // no publication open any more
    EXPECT_EQ(FileBytes(m_path), before);
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventBeforeClose, kEventAfterClose));
}

TEST_F(SaveCloseTest, CancelInTheQuestionKeepsThePublicationOpen)
{
    Change();
    Log().answer = kAnswerCancel;
    EXPECT_EQ(ClosePubWithPrompt(&m_toolState), 0);
    EXPECT_THAT(Log().questions, ElementsAre(kQuestionSaveChanges));
    EXPECT_EQ(Log().windowsClosed, 0);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 1);
    ExpectOpenOnPage();
    EXPECT_TRUE(m_events->EventNumbers().empty());
}

TEST_F(SaveCloseTest, NoInTheQuestionClosesWithoutSaving)
{
    const std::vector<char> before = FileBytes(m_path);
    Change();
    Log().answer = kAnswerNo;
    EXPECT_EQ(ClosePubWithPrompt(&m_toolState), 1);
    ExpectClosed();
    EXPECT_EQ(FileBytes(m_path), before);
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventBeforeClose, kEventAfterClose));
}

TEST_F(SaveCloseTest, YesInTheQuestionSavesThenCloses)
{
    const std::vector<char> before = FileBytes(m_path);
    Change();
    Log().answer = kAnswerYes;
    EXPECT_EQ(ClosePubWithPrompt(&m_toolState), 1);
    ExpectClosed();
    EXPECT_NE(FileBytes(m_path), before);
    EXPECT_THAT(m_events->EventNumbers(),
                ElementsAre(kEventBeforeClose, kEventBeforeSave, kEventAfterClose));
    EXPECT_THAT(Log().linkEvents, ElementsAre(kLinksEventSaving, kLinksEventClosing));
}

TEST_F(SaveCloseTest, VetoOfEventSevenKeepsThePublicationOpen)
{
    Change();
    Log().answer = kAnswerNo;
    m_events->AnswerOnce(kEventBeforeClose, 1);
    EXPECT_EQ(ClosePubWithPrompt(&m_toolState), 0);
    EXPECT_EQ(Log().windowsClosed, 0);
    ExpectOpenOnPage();
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventBeforeClose));
}

TEST_F(SaveCloseTest, AskSaveChangesAnswersByTheQuestion)
{
    struct Case {
        std::int16_t answer;
        std::int16_t stop;
        std::int16_t changesAfter;
    };
    for (const Case c :
         {Case{kAnswerNo, 0, 1}, Case{kAnswerCancel, 1, 1}, Case{kAnswerYes, 0, 0}}) {
        if (!FSHasChanges(m_pub.Store()))
            Change();
        Log().answer = c.answer;
        EXPECT_EQ(AskSaveChanges(&m_toolState), c.stop) << c.answer;
        EXPECT_EQ(FSHasChanges(m_pub.Store()), c.changesAfter) << c.answer;
        ExpectOpenOnPage();
    }
    Log().questions.clear();
    EXPECT_EQ(AskSaveChanges(&m_toolState), 0);   // nothing changed: nothing asked
    EXPECT_TRUE(Log().questions.empty());
}

TEST_F(SaveCloseTest, SaveOrAskAllSavesEveryPublication)
{
    Change();
    EXPECT_EQ(SaveOrAskAll(0), 0);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 0);
    Change();
    Log().answer = kAnswerCancel;
    EXPECT_EQ(SaveOrAskAll(1), 1);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 1);
}

TEST_F(SaveCloseTest, CloseOrDiscardClosesWithoutSaving)
{
    const std::vector<char> before = FileBytes(m_path);
    Change();
    CloseOrDiscardPub(&m_toolState);
    ExpectClosed();
    EXPECT_EQ(FileBytes(m_path), before);
}

TEST_F(SaveCloseTest, DiscardClosesTheWindowEntryAndStore)
{
    Change();
    DiscardPub(&m_toolState);
    ExpectClosed();
    EXPECT_EQ(m_toolState, 1);
}

TEST_F(SaveCloseTest, TemporaryListsAreReleasedFromTheDefaultsStore)
{
    const HSTORE defaults = CurrentPub().defaultsStore;
    ASSERT_NE(defaults, 0u);
    for (int i = 0; i < 3; ++i) {
        CurrentPubChange temp;
        ASSERT_EQ(FSNewList(defaults, 25, &temp->tempListIds[i]), lc::kNoErr);
        ASSERT_EQ(FSOpenList(defaults, temp->tempListIds[i], 1, &temp->tempListHandles[i]),
                  lc::kNoErr);
    }
    const std::int16_t first = CurrentPub().tempListIds[0];
    ReleaseTempPubLists();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CurrentPub().tempListIds[i], -1);
        EXPECT_EQ(CurrentPub().tempListHandles[i], 0u);
    }
    HSTORELIST gone = 0;
    EXPECT_EQ(FSOpenList(defaults, first, 0, &gone), kErrStoreNoList);
}

// The lists belong to the publication whose state is current: switching to another
// publication's state puts its lists in their place, and switching back brings these again.
TEST_F(SaveCloseTest, TemporaryListsMoveWithThePublicationsState)
{
    {
        CurrentPubChange temp;
        temp->tempListHandles[1] = 0x1234;
        temp->tempListIds[2] = 77;
    }
    std::vector<std::uint8_t> mine(kDocumentStateSize);
    SaveDocumentState(mine.data());
    EXPECT_EQ(mine[kDocumentTempListsAt + 4], 0x34);
    EXPECT_EQ(mine[kDocumentTempListsAt + 5], 0x12);
    EXPECT_EQ(mine[kDocumentTempListsAt + 12 + 4], 77);
    EXPECT_EQ(mine[kDocumentTempListsAt + 12 + 5], 0);

    std::vector<std::uint8_t> other = mine;
    other[kDocumentTempListsAt + 12 + 4] = 0xFF;   // the other publication has none there
    other[kDocumentTempListsAt + 12 + 5] = 0xFF;
    LoadDocumentState(other.data());
    EXPECT_EQ(CurrentPub().tempListIds[2], -1);
    LoadDocumentState(mine.data());
    EXPECT_EQ(CurrentPub().tempListIds[2], 77);
    EXPECT_EQ(CurrentPub().tempListHandles[1], 0x1234u);
    CurrentPubChange temp;
    temp->tempListHandles[1] = 0;   // nothing of the store's: nothing to close
    temp->tempListIds[2] = -1;
}

TEST_F(SaveCloseTest, CloseOfAnUntitledPublicationAsksForANameBetweenItsEvents)
{
    MakeUntitled();
    Change();
    Log().answer = kAnswerYes;
    Log().dialogPath = m_other;
    EXPECT_EQ(ClosePubWithPrompt(&m_toolState), 1);
    ExpectClosed();
    EXPECT_TRUE(std::filesystem::exists(m_other));
    EXPECT_THAT(m_events->EventNumbers(),
                ElementsAre(kEventBeforeClose, kEventBeforeSaveAs, kEventAfterClose));
    EXPECT_THAT(Log().linkEvents,
                ElementsAre(kLinksEventSaving, kLinksEventCopying, kLinksEventClosing));
}

TEST_F(SaveCloseTest, ViewOptionsFollowTheStateRecord)
{
    static std::vector<std::pair<std::int16_t, std::int16_t>> applied;
    applied.clear();
    ViewServices view = servicetest::QuietView();
    view.applyViewOptions = [](std::int16_t rulers, std::int16_t second) {
        applied.emplace_back(rulers, second);
    };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    for (const std::uint16_t bits :
         {std::uint16_t{0}, kDefaultsShowRulers, kDefaultsSecondViewOption,
          static_cast<std::uint16_t>(kDefaultsShowRulers | kDefaultsSecondViewOption)}) {
        CurrentPubChange()->settings.options = static_cast<std::uint16_t>(
            (CurrentPub().settings.options & ~(kDefaultsShowRulers | kDefaultsSecondViewOption)) |
            bits);
        RefreshViewOptions();
    }
    EXPECT_THAT(applied, ElementsAre(std::pair<std::int16_t, std::int16_t>{0, 0},
                                     std::pair<std::int16_t, std::int16_t>{1, 0},
                                     std::pair<std::int16_t, std::int16_t>{0, 1},
                                     std::pair<std::int16_t, std::int16_t>{1, 1}));
}

// ---- The colour-management settings list ---------------------------------------------------

void InstallSettings(const std::vector<std::uint8_t>& settings)
{
    const ColorServices* color = nullptr;
    ASSERT_EQ(GetServices(&color), lc::kNoErr);
    ASSERT_EQ(color->installColorSettings(settings.data(),
                                          static_cast<std::uint32_t>(settings.size())),
              lc::kNoErr);
}

// The bytes of settings list `id`; empty when it cannot be opened.
std::vector<std::uint8_t> SettingsListBytes(HSTORE store, std::int16_t id)
{
    HSTORELIST list = 0;
    if (FSOpenList(store, id, 0, &list) != lc::kNoErr)
        return {};
    std::vector<std::uint8_t> bytes(FSGetListElementCount(list));
    if (!bytes.empty()) {
        EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data()),
                  lc::kNoErr);
    }
    lc::IgnoreCode(FSCloseList(list), "read only");
    return bytes;
}

bool ListExists(HSTORE store, std::int16_t id)
{
    HSTORELIST list = 0;
    if (FSOpenList(store, id, 0, &list) != lc::kNoErr)
        return false;
    lc::IgnoreCode(FSCloseList(list), "read only");
    return true;
}

TEST_F(SaveCloseTest, TheSettingsListIsRewrittenOnlyWhenTheSettingsChange)
{
    const HSTORE store = m_pub.Store();
    const std::vector<std::uint8_t> first = {'c', 'm', 's', 1};
    InstallSettings(first);
    std::int16_t id = -1;   // a publication without a settings list yet
    std::uint32_t size = 0xFFFFFFFF;
    ASSERT_EQ(WriteCmsSettingsList(store, &id, &size), lc::kNoErr);
    EXPECT_GT(id, 0);
    EXPECT_EQ(size, first.size());
    EXPECT_EQ(SettingsListBytes(store, id), first);

    // The same settings again: nothing written, nothing counts as changed.
    ASSERT_EQ(FSCommit(store), lc::kNoErr);
    const std::int16_t kept = id;
    ASSERT_EQ(WriteCmsSettingsList(store, &id, &size), lc::kNoErr);
    EXPECT_EQ(id, kept);
    EXPECT_EQ(FSHasChanges(store), 0);

    // Other settings: a new list, and the old one gone.
    const std::vector<std::uint8_t> second = {'c', 'm', 's', 2, 2, 2};
    InstallSettings(second);
    ASSERT_EQ(WriteCmsSettingsList(store, &id, &size), lc::kNoErr);
    EXPECT_NE(id, kept);
    EXPECT_FALSE(ListExists(store, kept));
    EXPECT_EQ(size, second.size());
    EXPECT_EQ(SettingsListBytes(store, id), second);
}

// Every store call and allocation of the write failing in turn: the list and its length stay
// as they were, and the attempt leaves no list behind.
TEST_F(SaveCloseTest, AFailedSettingsWriteKeepsTheOldList)
{
    const HSTORE store = m_pub.Store();
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    const std::vector<std::uint8_t> fresh = {'n', 'e', 'w', '!'};
    std::int16_t id = -1;
    std::uint32_t size = 0;
    for (lc::FaultInjector* faults : {&FSFaults(), &VMAllocationFaults()}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            InstallSettings(old);
            ASSERT_EQ(WriteCmsSettingsList(store, &id, &size), lc::kNoErr);
            InstallSettings(fresh);
            std::int16_t probe = -1;
            ASSERT_EQ(FSNewList(store, 46, &probe), lc::kNoErr);
            ASSERT_EQ(FSDeleteList(store, probe), lc::kNoErr);
            std::int16_t tryId = id;
            std::uint32_t trySize = size;
            faults->Arm(n, lc::FaultRepeat::Once);
            const lc::ErrCode err = WriteCmsSettingsList(store, &tryId, &trySize);
            const int injected = faults->Disarm();
            if (err == lc::kNoErr) {
                // Written (a failed close of a list read only is no failure of the write).
                EXPECT_FALSE(ListExists(store, id));
                EXPECT_EQ(SettingsListBytes(store, tryId), fresh);
                EXPECT_EQ(trySize, fresh.size());
                id = tryId;
                size = trySize;
                if (injected == 0)
                    break;
                continue;
            }
            EXPECT_EQ(tryId, id);
            EXPECT_EQ(trySize, size);
            EXPECT_EQ(SettingsListBytes(store, id), old);
            for (std::int16_t made = probe; made < probe + 3; ++made)
                EXPECT_FALSE(ListExists(store, made)) << made;
        }
    }
}

TEST_F(SaveCloseTest, SettingsThatCannotBeFlattenedFailTheSave)
{
    const std::vector<char> before = FileBytes(m_path);
    Change();
    ColorServices color = servicetest::QuietColor();
    color.flattenColorSettings = [](HGLOBAL* block) {
        *block = 0;
        return lc::Fail(lc::kErrNoMemory);
    };
    ASSERT_EQ(RegisterServices(color), lc::kNoErr);
    EXPECT_EQ(SavePub(&m_toolState), lc::kErrNoMemory);
    EXPECT_THAT(Log().alerts, ElementsAre(kAlertInPlaceSaveFailed));
    EXPECT_EQ(FileBytes(m_path), before);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 1);
    ExpectOpenOnPage();
}

// What a save writes is what the state record names: the settings list and its length.
TEST_F(SaveCloseTest, ASaveWritesTheSettingsIntoThePublication)
{
    const std::vector<std::uint8_t> settings = {'p', 'u', 'b', 5};
    InstallSettings(settings);
    Change();
    ASSERT_EQ(SavePub(&m_toolState), lc::kNoErr);
    const DEFAULTSREC s = CurrentPub().settings;
    const std::uint32_t length = s.reserved22;   // a packed field: read by value
    EXPECT_EQ(length, settings.size());
    EXPECT_EQ(SettingsListBytes(m_pub.Store(), s.type46ListId), settings);
}

TEST(PubStateSliceTest, CopiesTheSliceOfTheCurrentPublicationObject)
{
    servicetest::RegisterQuietServices();
    std::vector<std::uint8_t> slice(kPubStateSliceSize, 0);
    SetCurrentPubDocument(nullptr);
    EXPECT_EQ(GetPubStateSlice(slice.data()), 0);
    EXPECT_EQ(SetPubStateSlice(slice.data()), 0);

    auto doc = std::make_unique<PubDocument>();
    ASSERT_NE(doc->StateCopy(), nullptr);
    SetCurrentPubDocument(doc.get());
    for (std::size_t i = 0; i < slice.size(); ++i)
        slice[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ASSERT_EQ(SetPubStateSlice(slice.data()), 1);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(doc->StateCopy());
    EXPECT_EQ(bytes[kPubStateSliceAt - 1], 0);
    EXPECT_EQ(bytes[kPubStateSliceAt], 1);
    EXPECT_EQ(bytes[kPubStateSliceAt + kPubStateSliceSize], 0);
    std::vector<std::uint8_t> back(kPubStateSliceSize, 0);
    ASSERT_EQ(GetPubStateSlice(back.data()), 1);
    EXPECT_EQ(back, slice);
    SetCurrentPubDocument(nullptr);
    doc.reset();
    UnregisterAllServices();
}

}  // namespace
