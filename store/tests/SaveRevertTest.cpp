// Revert and revert to the checkpoint of a publication on a file: the saved state read again
// into the same entry on a new store, an untitled publication closed and made anew through
// the setup dialog, and the questions and plug-in events around both.
#include "store/SaveClose.h"

#include "store/DocSetup.h"
#include "store/Groups.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/StoreDescription.h"
#include "store/tests/SaveCloseFixture.h"

#include "platform/memory/Memory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using ::testing::ElementsAre;
using savetest::Log;

namespace {

// After a revert, m_pub.Store() still gives the handle of the store the fixture opened, while
// CurrentPub().store gives the one now in use. The tests tell a reopened publication from an
// untouched one by comparing the two.
class SaveRevertTest : public savetest::SaveCloseFixture {
protected:
    // Takes the list handle from the current state at each call, so the count follows the
    // publication onto a new store. The page lists must be open, which is why tests check
    // pageObjects for non-zero after a revert before they count.
    std::uint32_t PageObjectCount() const
    {
        return FSGetListElementCount(CurrentPub().pageObjects);
    }
};

// The saved state of the page's publication: its state record, page and master records.
std::vector<std::uint8_t> SavedParts()
{
    const DocumentState& g = CurrentPub();
    // The three records are laid end to end, so a single vector comparison covers them all. It
    // compares raw bytes, so any field that a reopen sets differently makes the comparison fail.
    std::vector<std::uint8_t> bytes(sizeof g.settings + sizeof g.page + sizeof g.master);
    std::memcpy(bytes.data(), &g.settings, sizeof g.settings);
    std::memcpy(bytes.data() + sizeof g.settings, &g.page, sizeof g.page);
    std::memcpy(bytes.data() + sizeof g.settings + sizeof g.page, &g.master, sizeof g.master);
    return bytes;
}

// The change adds one object, so the count goes from objects to objects + 1 and must be back at
// objects after the revert.
TEST_F(SaveRevertTest, RevertReloadsTheSavedStateIntoTheSameEntry)
{
    // Both are taken before the change, while the open publication still matches what is in the
    // file.
    const std::vector<std::uint8_t> saved = SavedParts();
    const std::uint32_t objects = PageObjectCount();
    PubStoreFile* entry = FindOpenPub(m_pub.Store());
    Change();
    ASSERT_EQ(PageObjectCount(), objects + 1);

    // With 0 as the second argument the revert goes ahead without a question and without plug-in
    // events, although there are changes to lose.
    ASSERT_EQ(RevertPub(&m_toolState, 0), lc::kNoErr);
    const HSTORE fresh = CurrentPub().store;
    EXPECT_NE(fresh, m_pub.Store());
    // The address is compared, not the contents: the revert must reuse the entry, not remove it
    // and add another.
    EXPECT_EQ(FindOpenPub(fresh), entry);   // the same entry, on the new store
    EXPECT_EQ(FindOpenPub(m_pub.Store()), nullptr);
    EXPECT_EQ(FSHasChanges(fresh), 0);
    EXPECT_EQ(FSHasCheckpoint(fresh), 0);
    ASSERT_NE(CurrentPub().pageObjects, 0u);
    EXPECT_EQ(PageObjectCount(), objects);
    EXPECT_EQ(SavedParts(), saved);
    EXPECT_EQ(m_toolState, 6);
    EXPECT_TRUE(Log().questions.empty());
    EXPECT_TRUE(m_events->EventNumbers().empty());   // events 11 and 12 only when asked
}

// What the commit kept marked is selected again on the reopened store; what changed since,
// a selection with the rest, is gone; the tool goes to its acting state.
TEST_F(SaveRevertTest, ReopeningKeepsTheSelectionTheLastCommitMarked)
{
    // The service tables take plain function pointers, so the lambdas put in them cannot capture.
    // Static variables are how they reach the test's state.
    static std::int16_t tool = 6;
    static int fitted = 0;
    // Set again here because a static initializer runs only once, and the test may be repeated in
    // the same process.
    tool = 6;
    fitted = 0;
    ToolsServices tools = servicetest::QuietTools();
    tools.toolState = [] { return tool; };
    tools.setToolState = [](std::int16_t state) { tool = state; };
    ViewServices view = servicetest::QuietView();
    view.setViewSize = [](std::int16_t kind, std::int16_t, std::int16_t) {
        EXPECT_EQ(kind, 7);
        ++fitted;
    };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    // The mark is set before the commit, so it belongs to the committed state. The second object
    // is committed as well, but without a mark.
    const std::int32_t kept = m_pub.AddObject(CurrentPub().pageObjects, kSegKindBox, [](SEGMENT* s) {
        s->flags2 |= kSeg2RememberedSelection;
    });
    const std::int32_t later = m_pub.AddObject(CurrentPub().pageObjects, kSegKindBox);
    ASSERT_EQ(CommitPub(&m_toolState), lc::kNoErr);
    // The edits below go through CurrentPub().pageObjects, so the page lists have to be opened
    // again after the commit.
    ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    // Finds the object by id on whatever list is current, so the same lambda works before and
    // after the reopen. It returns void, so a failed ASSERT leaves only the lambda and the test
    // itself runs on.
    const auto edit = [](std::int32_t key, auto change) {
        const HSTORELIST list = CurrentPub().pageObjects;
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
        ASSERT_NE(seg, nullptr);
        change(seg);
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        lc::IgnoreCode(FSReleaseElement(list), "a test's edit");
    };
    // Turns the committed state round without committing: the marked object loses its mark and the
    // unmarked one is selected. If the reopen kept these edits, the checks below would find the
    // wrong object selected.
    edit(kept, [](SEGMENT* s) { s->flags2 = static_cast<std::uint16_t>(s->flags2 & ~kSeg2RememberedSelection); });
    edit(later, [](SEGMENT* s) { s->flags |= kSegSelected | kSegHandlesShown; });

    ASSERT_EQ(ReopenKeepingSelection(), lc::kNoErr);
    ASSERT_NE(CurrentPub().pageObjects, 0u);
    SEGMENT a{};
    SEGMENT b{};
    // The records are copied out under the lock and checked after the release.
    edit(kept, [&a](SEGMENT* s) { a = *s; });
    edit(later, [&b](SEGMENT* s) { b = *s; });
    // The mark is used up by the reopen: it becomes a real selection and is cleared, so it does
    // not linger in the record.
    EXPECT_NE(a.flags & kSegSelected, 0);
    EXPECT_EQ(a.flags2 & kSeg2RememberedSelection, 0);
    EXPECT_EQ(b.flags & kSegSelected, 0);
    EXPECT_NE(CurrentPub().page.flags & kPageHasSelection, 0);
    // The tool was at 6 when the reopen began, so the 7 was set by the reopen itself.
    EXPECT_EQ(tool, 7);
    // The view kind is read from the page record as a 16-bit little-endian value. The view is
    // sized once if the page was left fitted to the spread, and otherwise not at all.
    const bool fits = lc::LoadLE16(PageBytes(CurrentPub().page) + kPageViewKindAt) == kPageViewFitSpread;
    EXPECT_EQ(fitted, fits ? 1 : 0);

    UnregisterAllServices();
    // Without its services the reopen reports the missing service as an error code.
    EXPECT_EQ(ReopenKeepingSelection(), kErrServiceMissing);
}

// A checkpoint of the selection: the page comes back with it after the commit, and reverting
// to the checkpoint runs its own revert, which reopens the store with that selection, not the
// one of the changes made since. A plain commit forgets the revert.
TEST_F(SaveRevertTest, RevertingToASelectionCheckpointBringsItsSelectionBack)
{
    static std::int16_t tool = 7;
    static int redrawn = 0;
    tool = 7;
    redrawn = 0;
    ToolsServices tools = servicetest::QuietTools();
    tools.toolState = [] { return tool; };
    tools.setToolState = [](std::int16_t state) { tool = state; };
    tools.invalPubView = [] { ++redrawn; };
    EditServices edit = servicetest::QuietEdit();
    // Leaving the page deselects, as the program's does.
    edit.deselectSegments = [](std::int16_t* state, std::int16_t, std::int32_t) {
        // Clears the flags on each object of the page and puts the tool at 6. Once this has run, a
        // selection found on the page must have been put back by the code under test.
        const HSTORELIST page = CurrentPub().pageObjects;
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(page));
        for (std::int32_t i = 0; i < count; ++i) {
            auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(page, i, 0));
            if (!seg)
                continue;
            seg->flags = static_cast<std::uint16_t>(seg->flags & ~(kSegSelected | kSegHandlesShown));
            lc::IgnoreCode(MarkListDirty(page), "a double's deselection");
            lc::IgnoreCode(FSReleaseElement(page), "a double's deselection");
        }
        *state = 6;
    };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    // Returns a copy's flag after the release. If the object cannot be locked the failure is
    // recorded with its id, and the zeroed record reads as not selected.
    const auto selected = [](std::int32_t key) {
        const HSTORELIST list = CurrentPub().pageObjects;
        const std::uint8_t* p = FSLockElement(list, FSIndexOfId(list, key), 0);
        EXPECT_NE(p, nullptr) << key;
        SEGMENT seg{};
        if (p)
            std::memcpy(&seg, p, sizeof seg);
        lc::IgnoreCode(FSReleaseElement(list), "a test's read");
        return (seg.flags & kSegSelected) != 0;
    };
    // The selected flag and the handles flag are set and cleared together, as the deselection
    // above does.
    const auto select = [](std::int32_t key, bool on) {
        const HSTORELIST list = CurrentPub().pageObjects;
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
        ASSERT_NE(seg, nullptr);
        seg->flags = static_cast<std::uint16_t>(on ? seg->flags | kSegSelected | kSegHandlesShown
                                                   : seg->flags & ~(kSegSelected | kSegHandlesShown));
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        lc::IgnoreCode(FSReleaseElement(list), "a test's edit");
    };
    const std::int32_t kept = m_pub.AddObject(CurrentPub().pageObjects, kSegKindBox);
    const std::int32_t other = m_pub.AddObject(CurrentPub().pageObjects, kSegKindBox);
    select(kept, true);

    // Taken while only the first object is selected. The page must look unchanged afterwards, with
    // that selection and the tool still at 7.
    ASSERT_EQ(CheckpointSelection(), lc::kNoErr);
    EXPECT_TRUE(selected(kept));
    EXPECT_FALSE(selected(other));
    EXPECT_EQ(tool, 7);
    // The checkpoint leaves its own revert function in the document state. RevertToCheckpoint()
    // goes through it, and the plain commit at the end of the test sets it back to null.
    EXPECT_EQ(CurrentPub().checkpointRevert, &RestoreSelectionCheckpoint);
    ASSERT_EQ(ClearCheckpointMarks(), lc::kNoErr);

    // What the operation changed after the checkpoint.
    select(kept, false);
    select(other, true);
    Change();
    // Counted after the change, so the object it added is included and the revert must end at
    // objects - 1.
    const std::uint32_t objects = PageObjectCount();
    m_toolState = 7;
    ASSERT_EQ(RevertToCheckpoint(&m_toolState, 0), lc::kNoErr);
    ASSERT_NE(CurrentPub().pageObjects, 0u);
    EXPECT_EQ(PageObjectCount(), objects - 1);
    EXPECT_TRUE(selected(kept));
    EXPECT_FALSE(selected(other));
    EXPECT_EQ(m_toolState, 7);
    EXPECT_EQ(tool, 7);
    // The counter has run since the start of the test, so making the checkpoint and reverting to
    // it together redraw the view once.
    EXPECT_EQ(redrawn, 1);

    ASSERT_EQ(CommitPub(&m_toolState), lc::kNoErr);
    EXPECT_EQ(CurrentPub().checkpointRevert, nullptr);
}

// Changes committed into the file as an intermediate commit (as turning pages does) are gone
// with the revert: the next open finds no work to recover.
TEST_F(SaveRevertTest, RevertDropsAnIntermediateCommitOfTheChanges)
{
    // Counted before the change and its commit. The revert has to go back past the commit to the
    // last save, not just to the commit.
    const std::uint32_t objects = PageObjectCount();
    Change();
    ASSERT_EQ(CommitPub(&m_toolState), lc::kNoErr);
    ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    // Confirms that the commit really left an intermediate state in the file. Without one the rest
    // of the test would prove nothing.
    ASSERT_EQ(FSHasCheckpoint(m_pub.Store()), 1);

    ASSERT_EQ(RevertPub(&m_toolState, 0), lc::kNoErr);
    EXPECT_EQ(PageObjectCount(), objects);

    // The session ends without a close: the file must hold nothing newer than its last save.
    const HSTORE fresh = CurrentPub().store;
    // The entry goes first and the store after it, so the list of open publications does not keep
    // an entry for a closed store.
    ASSERT_EQ(ClosePubEntry(fresh), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(fresh, 1), lc::kNoErr);
    // The reopened store is closed now, so the current state gets back the handle the fixture
    // started with.
    CurrentPubChange()->store = m_pub.Store();
    STOREDESC desc{};
    ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
    _FILESPEC spec{};
    ASSERT_EQ(MakeFileSpec(&spec, m_path.c_str(), VMMakeFileType("G65")), 1);
    HSTORE reread = 0;
    // The plain success code is the point of the test: an open that found work to recover would
    // not answer with it.
    EXPECT_EQ(FSOpenStore(&spec, 0, 1, &desc, &reread, nullptr), lc::kNoErr);
    FreeStoreDesc(&desc);
    lc::IgnoreCode(FSCloseStore(reread, 1), "read as a copy");
}

// The question comes first, then one event on each side of the revert. Plug-ins and links keep
// separate logs, so each order is checked on its own.
TEST_F(SaveRevertTest, AskedRevertSendsItsEventsAroundIt)
{
    Change();
    Log().answer = kAnswerYes;
    ASSERT_EQ(RevertPub(&m_toolState, 1), lc::kNoErr);
    EXPECT_THAT(Log().questions, ElementsAre(kQuestionRevert));
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventBeforeRevert, kEventAfterRevert));
    EXPECT_THAT(Log().linkEvents, ElementsAre(kLinksEventReverting, kLinksEventReverted));
    EXPECT_EQ(FSHasChanges(CurrentPub().store), 0);
}

// Two ways to stop a revert, tried in turn. Both return kNoErr, since declining is not a failure.
// The single event in the log belongs to the second call, so a No ends the first one before
// plug-ins hear of it.
TEST_F(SaveRevertTest, NoToTheQuestionOrAVetoChangesNothing)
{
    Change();
    const std::uint32_t objects = PageObjectCount();
    Log().answer = kAnswerNo;
    ASSERT_EQ(RevertPub(&m_toolState, 1), lc::kNoErr);
    Log().answer = kAnswerYes;
    m_events->AnswerOnce(kEventBeforeRevert, 1);
    ASSERT_EQ(RevertPub(&m_toolState, 1), lc::kNoErr);
    EXPECT_EQ(CurrentPub().store, m_pub.Store());
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 1);
    EXPECT_EQ(PageObjectCount(), objects);
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventBeforeRevert));
}

// The question is asked for with 1, but with nothing to lose it is not put and the store stays
// open.
TEST_F(SaveRevertTest, RevertWithoutChangesDoesNothing)
{
    ASSERT_EQ(RevertPub(&m_toolState, 1), lc::kNoErr);
    EXPECT_EQ(CurrentPub().store, m_pub.Store());
    EXPECT_TRUE(Log().questions.empty());
}

TEST_F(SaveRevertTest, RevertOfAnUntitledPublicationClosesItAndRunsNewWithTheSetupDialog)
{
    MakeUntitled();
    Change();
    int setupDialogs = 0;
    // The callback cannot capture, so a static pointer leads it to this run's local counter.
    static int* counter = nullptr;
    counter = &setupDialogs;
    // The registered table is copied and one function replaced, so the other shell calls still
    // reach the fixture's log, which the windowsClosed check needs.
    const ShellServices* watched = nullptr;
    ASSERT_EQ(GetServices(&watched), lc::kNoErr);
    ShellServices shell = *watched;
    shell.runDocSetupDialog = [](DOCSETUP*) {
        ++*counter;
        return false;   // the setup dialog is cancelled: no new publication
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    Log().answer = kAnswerYes;

    // The old publication is gone before the dialog appears, so cancelling the dialog does not
    // bring it back. The revert still returns kNoErr.
    EXPECT_EQ(RevertPub(&m_toolState, 1), lc::kNoErr);
    EXPECT_THAT(Log().questions, ElementsAre(kQuestionRevert));
    EXPECT_EQ(FindOpenPub(m_pub.Store()), nullptr);
    EXPECT_EQ(FSGetFileSpec(m_pub.Store()), nullptr);
    EXPECT_EQ(Log().windowsClosed, 1);
    EXPECT_EQ(setupDialogs, 1);
}

// There are changes, and the question is asked for, but no intermediate commit exists. That is
// found out before the question, so neither a question nor an event is logged.
TEST_F(SaveRevertTest, RevertToCheckpointDoesNothingWithoutAnIntermediateCommit)
{
    Change();
    ASSERT_EQ(FSHasCheckpoint(m_pub.Store()), 0);
    const std::uint32_t objects = PageObjectCount();
    Log().answer = kAnswerYes;
    ASSERT_EQ(RevertToCheckpoint(&m_toolState, 1), lc::kNoErr);
    EXPECT_EQ(CurrentPub().store, m_pub.Store());
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 1);
    EXPECT_EQ(PageObjectCount(), objects);
    EXPECT_TRUE(Log().questions.empty());
    EXPECT_TRUE(m_events->EventNumbers().empty());
}

// Two changes with a commit between them: the first is inside the count taken as committed, the
// second raises it by one, and the revert takes away only the second.
TEST_F(SaveRevertTest, RevertToCheckpointReturnsToTheIntermediateCommit)
{
    Change();
    ASSERT_EQ(CommitPub(&m_toolState), lc::kNoErr);
    ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    const std::uint32_t committed = PageObjectCount();
    Change();
    ASSERT_EQ(PageObjectCount(), committed + 1);
    Log().answer = kAnswerYes;

    ASSERT_EQ(RevertToCheckpoint(&m_toolState, 1), lc::kNoErr);
    const HSTORE fresh = CurrentPub().store;
    EXPECT_NE(fresh, m_pub.Store());
    EXPECT_NE(FindOpenPub(fresh), nullptr);
    ASSERT_NE(CurrentPub().pageObjects, 0u);
    EXPECT_EQ(PageObjectCount(), committed);   // the change after the commit is gone
    EXPECT_EQ(FSHasChanges(fresh), 1);         // the commit is still no real save
    EXPECT_EQ(m_toolState, 6);
    EXPECT_THAT(Log().questions, ElementsAre(kQuestionRevertToCheckpoint));
    EXPECT_THAT(m_events->EventNumbers(),
                ElementsAre(kEventBeforeCheckpointRevert, kEventAfterCheckpointRevert));
}

// The flattened settings arrive in a memory handle that belongs to this function and is disposed
// of here. Any failure gives an empty vector, which cannot equal the non-empty values the test
// expects, so it still shows up as a mismatch.
std::vector<std::uint8_t> CurrentSettings()
{
    const ColorServices* color = nullptr;
    if (GetServices(&color) != lc::kNoErr)
        return {};
    HGLOBAL flat = 0;
    if (color->flattenColorSettings(&flat) != lc::kNoErr)
        return {};
    std::vector<std::uint8_t> bytes(VMGetHandleSize(flat));
    void* data = nullptr;
    // An empty block is not locked or copied; the handle is disposed of either way.
    if (!bytes.empty() && VMLockHandle(flat, &data) == lc::kNoErr) {
        std::memcpy(bytes.data(), data, bytes.size());
        lc::IgnoreCode(VMUnlockHandle(flat), "locked above");
    }
    lc::IgnoreCode(VMDisposeHandle(flat), "ours");
    return bytes;
}

void InstallSettings(const std::vector<std::uint8_t>& settings)
{
    const ColorServices* color = nullptr;
    ASSERT_EQ(GetServices(&color), lc::kNoErr);
    ASSERT_EQ(color->installColorSettings(settings.data(),
                                          static_cast<std::uint32_t>(settings.size())),
              lc::kNoErr);
}

// The colour settings come back with the state they were saved or committed with: a revert
// reads those of the last save, a revert to the checkpoint those of the intermediate commit.
TEST_F(SaveRevertTest, RevertAndReopenReadTheColourSettingsOfTheirState)
{
    // Short words stand in for colour settings, since the test needs only bytes it can tell apart.
    // They differ in length too, five bytes against three, so a stale size would also show.
    const std::vector<std::uint8_t> saved = {'s', 'a', 'v', 'e', 'd'};
    InstallSettings(saved);
    Change();
    // Puts "saved" into the file with the publication. "later" is installed afterwards and not
    // saved, so the revert has to replace it.
    ASSERT_EQ(SavePub(&m_toolState), lc::kNoErr);
    InstallSettings({'l', 'a', 't', 'e', 'r'});
    Change();
    ASSERT_EQ(RevertPub(&m_toolState, 0), lc::kNoErr);
    EXPECT_EQ(CurrentSettings(), saved);

    // On the reverted store from here on.
    auto change = [&] { m_pub.AddObject(CurrentPub().pageObjects, kSegKindBox); };
    const std::vector<std::uint8_t> committed = {'c', 'o', 'm'};
    InstallSettings(committed);
    change();
    ASSERT_EQ(CommitPub(&m_toolState), lc::kNoErr);
    ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    InstallSettings({'g', 'o', 'n', 'e'});
    change();
    Log().answer = kAnswerYes;
    // Three settings could come back here: "saved" from the last save, "com" from the commit and
    // "gone" from after it. Only the middle one belongs to the checkpoint.
    ASSERT_EQ(RevertToCheckpoint(&m_toolState, 0), lc::kNoErr);
    EXPECT_EQ(CurrentSettings(), committed);
    EXPECT_TRUE(Log().alerts.empty());
}

}  // namespace
