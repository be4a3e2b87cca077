// Stores in files: save and reopen, the states of real saves and intermediate commits, the
// retry modes, damaged files, torn writes, failing calls, and the description's callbacks.
#include "platform/store/Store.h"

#include "platform/memory/Memory.h"
#include "platform/store/StoreFileInternal.h"
#include "platform/store/StoreInternal.h"
#include "platform/store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace storetest;
using lc::store::BlockImage;
using lc::store::ByteOrder;
using lc::store::Checksum64;
using lc::store::DirectoryImage;
using lc::store::DirectoryListOut;
using lc::store::EncodeBlock;
using lc::store::EncodeDirectory;
using lc::store::EncodeHeader;
using lc::store::HeaderInfo;
using lc::store::ParseStoreImage;
using lc::store::StoreImage;

namespace {

const std::string kPath = "/pubs/brochure.g65";
const std::string kOtherPath = "/pubs/copy.g65";

// Fixture for the tests on files. MakeStore fills m_ids three to a type, in the order 0, 3 and 40
// records, so an index tells both type and length: m_ids[1] has 3 records and m_ids[2] has 40,
// both of the first type; m_ids[4] and m_ids[5] are the 3 and 40 of the second; m_ids[8] is the 40
// of the third. Tests rely on these positions, so a change to the type order or the counts moves
// them all.
class StoreFileTest : public StoreTest {
protected:
    // A store with a list of every type, some spanning several blocks, one empty.
    HSTORE MakeStore(const TestDesc& desc)
    {
        // The helpers that return a value use EXPECT rather than ASSERT, because a fatal gtest
        // assertion can only stand in a function returning void. After a failure here the helper
        // therefore runs on with whatever it got.
        HSTORE store = 0;
        EXPECT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
        // Starts the ids afresh, so that Content compares the lists of the store made last and no
        // leftovers of an earlier one.
        m_ids.clear();
        int fill = 1;
        for (std::uint8_t type : kTestTypes) {
            for (int n : {0, 3, 40}) {
                std::int16_t id = -1;
                EXPECT_EQ(FSNewList(store, type, &id), lc::kNoErr);
                // The counter moves on for the empty list as well, so the fills run 0x10, 0x20,
                // 0x30 for the first type and 0x40, 0x50, 0x60 for the second. The cast keeps the
                // low eight bits, so a sixteenth list would get 0.
                AppendRecords(store, id, n, static_cast<std::uint8_t>(fill++ * 16));
                m_ids.push_back(id);
            }
        }
        return store;
    }

    // Goes through FSCopyStoreTo, so after success the store belongs to `path` and later in-place
    // saves go there. The path is handed over twice, inside the spec and as the last argument.
    // `type` is the file type that ends up in the new file's header.
    lc::ErrCode SaveTo(HSTORE store, const std::string& path, STORECOPYPROC callback = nullptr,
                       const char* type = "G65")
    {
        const _FILESPEC spec = MakeSpec(path, type);
        return FSCopyStoreTo(store, callback, &spec, path.c_str());
    }

    // Opens with the fixture's own description unless a test passes another. `mode` is the retry
    // mode 0 to 2, and asCopy 1 asks for a store without a file of its own. The version found in
    // the file is not asked for here; tests that need it call FSOpenStore themselves.
    lc::ErrCode Open(const std::string& path, std::int16_t mode, HSTORE* store,
                     const STOREDESC* desc = nullptr, std::int16_t asCopy = 0)
    {
        const _FILESPEC spec = MakeSpec(path);
        return FSOpenStore(&spec, mode, asCopy, desc ? desc : &m_desc, store, nullptr);
    }

    // Reads by the ids in m_ids, so two results compare equal only if each list kept both its id
    // and its records. It works on a reopened store without further setup because a saved file
    // keeps the ids.
    std::vector<ListContent> Content(HSTORE store) { return ReadStore(store, m_ids); }

    // The file's roots as its header names them.
    StoreImage Image(const std::string& path)
    {
        // Parses the bytes the storage holds right now, so it can be used while the store is still
        // open. roots[0] is the last real save and roots[1] the intermediate commit, if one is
        // present.
        const std::vector<std::uint8_t> bytes = Storage().FileBytes(path);
        StoreImage image;
        EXPECT_EQ(ParseStoreImage(bytes.data(), bytes.size(), &image), lc::kNoErr);
        return image;
    }

    // A file holding the store made by MakeStore, and its content.
    std::vector<ListContent> MakeFile(const std::string& path)
    {
        // The store is closed again before this returns, but m_ids stays filled; that is what lets
        // a test reopen the file and address its lists.
        HSTORE store = MakeStore(m_desc);
        EXPECT_EQ(SaveTo(store, path), lc::kNoErr);
        std::vector<ListContent> content = Content(store);
        EXPECT_EQ(FSCloseStore(store, 0), lc::kNoErr);
        return content;
    }

    // Changes a few lists of an open store: records added, deleted and rewritten.
    void Change(HSTORE store, std::uint8_t fill)
    {
        // Returns void so that the ASSERT lines are allowed; a failing one ends this helper only,
        // not the test that called it. Each call makes this list two records longer: 3, then 5,
        // then 7.
        AppendRecords(store, m_ids[1], 2, fill);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(store, m_ids[5], 1, &list), lc::kNoErr);
        // Takes ten records away starting at index 3, so the list shrinks from 40 to 30, 20 and 10
        // over successive calls. A store from MakeStore can take three calls; a fourth would ask
        // for indexes 3 to 12 of only ten records.
        ASSERT_EQ(FSChangeElements(list, 1, 3, 10, 0, 0), lc::kNoErr);
        std::uint8_t* p = FSLockElement(list, 0, 0);
        ASSERT_NE(p, nullptr);
        p[0] = fill;
        // The write through the pointer is announced explicitly here, for the list and for its
        // current block, before the handle closes. Writes that are not announced have tests of
        // their own further down.
        FSSetListChanged(list);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }

    TestDesc m_desc;
    // Filled by MakeStore and read by Content, Change and most tests; it outlives the store it was
    // filled from.
    std::vector<std::int16_t> m_ids;
};

// The three answers a store gives about itself, kept together so that one comparison checks them
// all and a failure shows the whole combination.
struct Flags {
    int changed, checkpoint, saved;
    bool operator==(const Flags&) const = default;
};

// Typical combinations: {0, 0, 1} is a store equal to its last real save, {1, 0, 0} has changes
// the file lacks, and {1, 1, 1} has its changes in an intermediate commit, so it is saved and yet
// differs from the last real save.
Flags FlagsOf(HSTORE store)
{
    return Flags{FSHasChanges(store), FSHasCheckpoint(store), FSIsSaved(store)};
}

// gtest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Flags. Without it a failed comparison would print raw bytes.
void PrintTo(const Flags& f, std::ostream* os)
{
    *os << "{changed " << f.changed << ", checkpoint " << f.checkpoint << ", saved " << f.saved
        << "}";
}

// ---- Save and reopen -------------------------------------------------------------------------

TEST_F(StoreFileTest, ASavedStoreReopensByteIdenticalPerListWithTheSameIds)
{
    HSTORE store = MakeStore(m_desc);
    const std::int16_t root = FSRootListId(store);
    // Drawn before the save, so the advanced counter is part of what the file records. A counter
    // that started over on reopening would hand out keys already in use, which the comparison
    // after reopening would catch.
    std::int32_t lastKey = FSNewObjectKey(store, kSegments);
    ASSERT_EQ(SaveTo(store, kPath), lc::kNoErr);
    const std::vector<ListContent> saved = Content(store);
    EXPECT_EQ(FSHasFile(store), 1);
    EXPECT_STREQ(FSGetFileSpec(store)->path, kPath.c_str());
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    EXPECT_EQ(Storage().OpenCount(), 0) << "the file is closed";

    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    EXPECT_EQ(Content(store), saved);
    EXPECT_EQ(FSRootListId(store), root);
    EXPECT_EQ(FSFileVersion(store), kTestFormat);
    EXPECT_GT(FSNewObjectKey(store, kSegments), lastKey) << "the counter survives";
    EXPECT_EQ((Flags{0, 0, 1}), FlagsOf(store));

    // An in-place save of changes, and again.
    Change(store, 0x77);
    const std::vector<ListContent> changed = Content(store);
    // The second argument picks the kind of save: 1 is a real save, which becomes the file's new
    // baseline, and 0 is an intermediate commit kept beside that baseline.
    ASSERT_EQ(FSSaveStore(store, 1, 0), lc::kNoErr);
    ASSERT_EQ(FSAfterSave(store), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    EXPECT_EQ(Content(store), changed);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

TEST_F(StoreFileTest, ASaveWritesOnlyTheBlocksThatChanged)
{
    MakeFile(kPath);
    HSTORE store = 0;
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    const std::size_t before = Storage().FileBytes(kPath).size();
    AppendRecords(store, m_ids[2], 1, 9);   // one record into one block
    // BytesWritten is a running total, so the cost of the save is the difference of two readings.
    // The first reading comes after the append, which leaves only the save's own writes between
    // them.
    const std::uint64_t written = Storage().BytesWritten();
    ASSERT_EQ(FSSaveStore(store, 1, 0), lc::kNoErr);
    const std::uint64_t bytes = Storage().BytesWritten() - written;
    // One block, the directory and a header slot: far less than the file.
    EXPECT_LT(bytes, before / 4);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

// A write through a pointer into a record as the file holds it counts as a change when the
// handle that gave the pointer closes, also while another writable handle keeps the list open,
// and the save writes it.
TEST_F(StoreFileTest, APointerWriteIntoASavedBlockCountsAtItsHandlesClose)
{
    MakeFile(kPath);
    HSTORE store = 0;
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    // This handle stays open across the whole write, so the change has to be noticed when the
    // other handle closes and not merely when the last one does.
    HSTORELIST page = 0;
    ASSERT_EQ(FSOpenList(store, m_ids[5], 1, &page), lc::kNoErr);
    // Opening a list for writing must not count as a change by itself; otherwise the check after
    // the walker closes would prove nothing.
    ASSERT_EQ(FSQueryState(store) & kStoreStateChanged, 0);
    HSTORELIST walker = 0;
    ASSERT_EQ(FSOpenList(store, m_ids[5], 1, &walker), lc::kNoErr);
    std::uint8_t* p = FSLockElement(walker, 3, 0);
    ASSERT_NE(p, nullptr);
    // Adding one gives a byte that differs from the stored one whatever its value, since 255 wraps
    // to 0. There is thus a real difference to detect.
    const std::uint8_t written = static_cast<std::uint8_t>(p[0] + 1);
    p[0] = written;
    ASSERT_EQ(FSCloseList(walker), lc::kNoErr);
    // Checked while `page` is still open, which is the point of the test; after the next close the
    // answer could no longer be credited to the walker.
    EXPECT_NE(FSQueryState(store) & kStoreStateChanged, 0);
    ASSERT_EQ(FSCloseList(page), lc::kNoErr);
    ASSERT_EQ(FSSaveStore(store, 1, 0), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);

    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    ASSERT_EQ(FSOpenList(store, m_ids[5], 0, &page), lc::kNoErr);
    // Sized from the list itself, because FSReadBytes copies one whole record into it.
    std::vector<std::uint8_t> record(FSGetListElementSize(page));
    ASSERT_EQ(FSReadBytes(page, 3, 1, record.data()), lc::kNoErr);
    EXPECT_EQ(record[0], written);
    ASSERT_EQ(FSCloseList(page), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

TEST_F(StoreFileTest, StatesFollowRealSavesAndIntermediateCommits)
{
    HSTORE store = MakeStore(m_desc);
    // One step of a single running history: the action, the flags expected right after it, and
    // whether the file then holds an intermediate commit.
    struct Step {
        const char* what;
        std::function<lc::ErrCode()> run;
        Flags flags;
        bool fileHasCheckpoint;
    };
    // The steps share one store and build on each other, so none can be moved or run alone. For
    // example {1, 1, 0} after "changed again" needs the earlier commit: the file still has it, but
    // it no longer matches memory. The lambdas refer to the local `store`, which must outlive the
    // loop.
    const Step steps[] = {
        {"copied into its file", [&] { return SaveTo(store, kPath); }, {0, 0, 1}, false},
        {"changed", [&] { Change(store, 1); return lc::kNoErr; }, {1, 0, 0}, false},
        {"intermediate commit", [&] { return FSSaveStore(store, 0, 0); }, {1, 1, 1}, true},
        {"changed again", [&] { Change(store, 2); return lc::kNoErr; }, {1, 1, 0}, true},
        {"second commit", [&] { return FSSaveStore(store, 0, 0); }, {1, 1, 1}, true},
        {"commit with nothing new", [&] { return FSSaveStore(store, 0, 0); }, {1, 1, 1}, true},
        {"re-baselined", [&] { return FSCommit(store); }, {0, 1, 1}, true},
        {"changed after that", [&] { Change(store, 3); return lc::kNoErr; }, {1, 1, 0}, true},
        {"real save", [&] { return FSSaveStore(store, 1, 0); }, {0, 0, 1}, false},
        {"real save of nothing", [&] { return FSSaveStore(store, 1, 0); }, {0, 0, 1}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(step.run(), lc::kNoErr);
        EXPECT_EQ(FlagsOf(store), step.flags);
        // Read from the file's bytes and not asked of the store, so the store's flag and the file
        // cannot agree by mistake. After "re-baselined" both still show the commit although
        // nothing counts as changed any more.
        EXPECT_EQ(Image(kPath).header.roots[1].present, step.fileHasCheckpoint);
        // The masked value is compared directly with the 0 or 1 in `changed`, which relies on
        // kStoreStateChanged being the lowest bit.
        EXPECT_EQ(FSQueryState(store) & kStoreStateChanged, step.flags.changed);
    }
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

TEST_F(StoreFileTest, RevertReturnsToTheLastSaveAndReopenToTheLastCommit)
{
    HSTORE store = MakeStore(m_desc);
    ASSERT_EQ(SaveTo(store, kPath), lc::kNoErr);
    const std::vector<ListContent> lastSave = Content(store);
    Change(store, 0x31);
    ASSERT_EQ(FSSaveStore(store, 0, 0), lc::kNoErr);
    ASSERT_EQ(FSAfterSave(store), lc::kNoErr);
    const std::vector<ListContent> lastCommit = Content(store);
    Change(store, 0x32);   // never committed
    // Closing with 1 keeps the intermediate commit in the file. The change made after that commit
    // goes with the memory, so the file now holds two states, lastSave and lastCommit.
    ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);

    // Revert: retry mode 0 tells of the commit, mode 1 opens the last save.
    EXPECT_EQ(Open(kPath, 0, &store), kErrStoreCheckpointPending);
    // The variable still held the handle of the store just closed, so a zero here shows that a
    // refused open clears its result.
    EXPECT_EQ(store, 0u);
    EXPECT_EQ(Storage().OpenCount(), 0);
    ASSERT_EQ(Open(kPath, 1, &store), lc::kNoErr);
    EXPECT_EQ(Content(store), lastSave);
    EXPECT_EQ((Flags{0, 0, 1}), FlagsOf(store));
    // Closed with 1 again, so the commit is still in the file for the open with mode 2 below.
    ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);

    // Reopen: retry mode 2 opens the last intermediate commit, which counts as changed.
    ASSERT_EQ(Open(kPath, 2, &store), lc::kNoErr);
    EXPECT_EQ(Content(store), lastCommit);
    EXPECT_EQ((Flags{1, 1, 1}), FlagsOf(store));
    EXPECT_EQ(FSIsReadOnly(store), 0);
    // Closing with 0 returns the file to its last real save.
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    // With the commit gone from the header, mode 0 has nothing left to report, and the plain open
    // that follows succeeds.
    EXPECT_FALSE(Image(kPath).header.roots[1].present);
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    EXPECT_EQ(Content(store), lastSave);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

TEST_F(StoreFileTest, RetryModesAnswerEachFileStateAndNeverLoop)
{
    MakeFile(kPath);
    // One state of the file with the code expected from each retry mode. `arrange` runs on a file
    // that has just been put back in good order.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        lc::ErrCode mode0, mode1, mode2;
        bool readOnlyInMode2;
    };
    const Case cases[] = {
        {"an ordinary file", [] {}, lc::kNoErr, lc::kNoErr, lc::kNoErr, false},
        {"a read-only file", [&] { Storage().SetReadOnly(kPath, true); }, kErrStoreFileReadOnly,
         kErrStoreNotWritable, lc::kNoErr, true},
        {"a file another program holds", [&] { Storage().SetBusy(kPath, true); },
         kErrStoreFileInUse, kErrStoreNotWritable, 16418, false},
        {"a missing file", [&] { Storage().RemoveFile(kPath); }, 16404, 16404, 16404, false},
        {"not a compound file", [&] { Storage().SetNotCompound(kPath, true); }, 16406, 16406,
         16406, false},
    };
    // Taken before any case touches the storage; every case is rebuilt from these bytes and
    // measured against them at the end.
    const std::vector<std::uint8_t> good = Storage().FileBytes(kPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts over from a reset storage and the good file, so that a mark or a
        // removal from the case before has no influence.
        Storage().Reset();
        Storage().PutFile(kPath, good);
        c.arrange();
        const lc::ErrCode expected[3] = {c.mode0, c.mode1, c.mode2};
        for (std::int16_t mode = 0; mode < 3; ++mode) {
            HSTORE store = 0;
            EXPECT_EQ(Open(kPath, mode, &store), expected[mode]) << "mode " << mode;
            if (store) {
                // The conditional applies to the whole `&&`: 1 is expected only in mode 2 on the
                // read-only file, and 0 for every other open that succeeds.
                EXPECT_EQ(FSIsReadOnly(store), mode == 2 && c.readOnlyInMode2 ? 1 : 0);
                EXPECT_EQ(FSCloseStore(store, 0), lc::kNoErr);
            }
            // Holds on both paths: a refused open left no file open behind it, and a successful
            // one has just been closed.
            EXPECT_EQ(Storage().OpenCount(), 0);
        }
        // The openers' loop: 20509 retries with mode 1, 20510 and 20511 with mode 2 (or 1
        // when the user declines); it ends after one retry whatever the answers.
        for (std::int16_t declined = 0; declined < 2; ++declined) {
            int calls = 0;
            HSTORE store = 0;
            lc::ErrCode err = Open(kPath, 0, &store);
            // `calls` counts the opens, the first included. For the read-only file mode 0 is
            // refused, mode 2 succeeds and the loop ends with 2. For the file held elsewhere, mode
            // 2 answers 16418, which is not one of the three codes that retry, so it ends with 2
            // as well.
            for (++calls; err == kErrStoreCheckpointPending || err == kErrStoreFileReadOnly ||
                          err == kErrStoreFileInUse;
                 ++calls) {
                // Turns a loop that would never end into a failure; the real limit of two opens is
                // checked after the loop.
                ASSERT_LT(calls, 10);
                const std::int16_t mode = err == kErrStoreCheckpointPending || declined ? 1 : 2;
                err = Open(kPath, mode, &store);
            }
            EXPECT_LE(calls, 2);
            if (store) {
                EXPECT_EQ(FSCloseStore(store, 0), lc::kNoErr);
            }
        }
        // Opening and closing alone must not alter a byte. The missing file is the one case where
        // an empty result is the right answer.
        EXPECT_EQ(Storage().FileBytes(kPath), Storage().HasFile(kPath) ? good : std::vector<std::uint8_t>{});
    }
}

TEST_F(StoreFileTest, AReadOnlyStoreChangesInMemoryAndSavesOnlyUnderAnotherName)
{
    const std::vector<ListContent> original = MakeFile(kPath);
    Storage().SetReadOnly(kPath, true);
    const std::vector<std::uint8_t> bytes = Storage().FileBytes(kPath);
    HSTORE store = 0;
    ASSERT_EQ(Open(kPath, 2, &store), lc::kNoErr);
    EXPECT_EQ(FSIsReadOnly(store), 1);
    // Compared as a whole and not masked, so no other state bit may be set on a freshly opened
    // read-only store.
    EXPECT_EQ(FSQueryState(store), kStoreStateReadOnly);
    Change(store, 5);
    EXPECT_EQ(FSSaveStore(store, 1, 0), kErrStoreReadOnly);
    // An intermediate commit on a read-only store reports success without writing, so a program
    // that commits regularly is not stopped by it. The checks below pin this down: no commit
    // recorded, the store counted as saved, the file's bytes the same.
    EXPECT_EQ(FSSaveStore(store, 0, 0), lc::kNoErr);
    EXPECT_EQ(FSHasCheckpoint(store), 0) << "a read-only file keeps no commit";
    EXPECT_EQ(FSIsSaved(store), 1);
    EXPECT_EQ(Storage().FileBytes(kPath), bytes);
    const std::vector<ListContent> changed = Content(store);
    ASSERT_EQ(SaveTo(store, kOtherPath), lc::kNoErr);
    // The copy moves the store to the new, writable file, and the read-only state ends with the
    // old one.
    EXPECT_EQ(FSIsReadOnly(store), 0);
    EXPECT_STREQ(FSGetFileSpec(store)->path, kOtherPath.c_str());
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    EXPECT_EQ(Storage().FileBytes(kPath), bytes);
    ASSERT_EQ(Open(kOtherPath, 0, &store), lc::kNoErr);
    EXPECT_EQ(Content(store), changed);
    // Guards the comparison above: if Change had done nothing, the reopened copy would match for
    // the wrong reason.
    EXPECT_NE(changed, original);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

TEST_F(StoreFileTest, AFileOpenInThisProcessIsInUse)
{
    MakeFile(kPath);
    HSTORE first = 0, second = 0;
    ASSERT_EQ(Open(kPath, 0, &first), lc::kNoErr);
    // Mode 0 gives the code that invites a retry, while mode 2 and an open as a copy give 16418,
    // which ends the openers' loop. The refusal lasts only as long as `first` is open, as the last
    // open shows.
    EXPECT_EQ(Open(kPath, 0, &second), kErrStoreFileInUse);
    EXPECT_EQ(Open(kPath, 2, &second), 16418);
    EXPECT_EQ(Open(kPath, 0, &second, nullptr, 1), 16418) << "not even as a copy";
    ASSERT_EQ(FSCloseStore(first, 0), lc::kNoErr);
    ASSERT_EQ(Open(kPath, 0, &second), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(second, 0), lc::kNoErr);
}

TEST_F(StoreFileTest, AStoreOpenedAsACopyHasNoFileOfItsOwn)
{
    const std::vector<ListContent> original = MakeFile(kPath);
    HSTORE store = 0;
    ASSERT_EQ(Open(kPath, 0, &store, nullptr, 1), lc::kNoErr);
    // The file is let go as soon as the open returns; the content read below no longer depends on
    // it.
    EXPECT_EQ(Storage().OpenCount(), 0);
    EXPECT_EQ(FSHasFile(store), 0);
    EXPECT_EQ(FSGetFileSpec(store)->flags & kSpecNoOwnFile, kSpecNoOwnFile);
    EXPECT_EQ(Content(store), original);
    // A real save needs a file and says so, whereas an intermediate commit reports success with
    // nowhere to write, as it does on a read-only store.
    EXPECT_EQ(FSSaveStore(store, 1, 0), kErrStoreNoFile);
    EXPECT_EQ(FSSaveStore(store, 0, 0), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

// ---- Copying into another file ---------------------------------------------------------------

struct CopyLog {
    // What the copy callback saw and what it should answer. Tests assign a new CopyLog before each
    // copy they observe, since counts and messages otherwise add up across tests.
    std::vector<StoreCopyMessage> messages;
    std::vector<std::string> texts;
    int poolCalls = 0;
    std::uint8_t sourceFlags = 0;
    bool targetOpen = false;
    std::string sourcePath, targetPath;
    std::int16_t answerAtKind1 = 0;
};
// Global because the callback is a plain function whose two parameters leave no room for a context
// of the test's own.
CopyLog g_copy;

std::int16_t LogCopy(_FILESPEC* source, void* other)
{
    // The callback is called in two forms, told apart by the first argument. With no source,
    // `other` is a progress message; with a source, `other` is the spec of the target file.
    // Casting without this test would read one structure as the other.
    if (!source) {
        const auto* m = static_cast<const StoreCopyMessage*>(other);
        g_copy.messages.push_back(*m);
        // The text is kept as a string of its own, so the later checks do not depend on how long
        // the message's pointer stays valid. A null text is stored as an empty string and so fails
        // the comparison with the path.
        g_copy.texts.emplace_back(m->text ? m->text : "");
        // Only a progress step of kind 1 gets the prepared answer; the opening and closing
        // messages get 0. A nonzero answer stops the copy and becomes its result.
        return m->kind == 1 ? g_copy.answerAtKind1 : 0;
    }
    auto* target = static_cast<_FILESPEC*>(other);
    ++g_copy.poolCalls;
    g_copy.sourceFlags = source->flags;
    g_copy.sourcePath = source->path;
    g_copy.targetPath = target->path;
    // Both handles must be set during the call, so that a callback can write its own data into the
    // new file while the copy is under way.
    g_copy.targetOpen = target->storage != 0 && target->stream != 0;
    return 0;
}

TEST_F(StoreFileTest, CopyReportsProgressKindsAndCarriesWhatLiesBesideTheStore)
{
    MakeFile(kPath);
    HSTORE store = 0;
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    Change(store, 3);
    ASSERT_EQ(FSSaveStore(store, 0, 0), lc::kNoErr);   // the old file gets a commit
    g_copy = CopyLog{};
    ASSERT_EQ(SaveTo(store, kOtherPath, &LogCopy, "T65"), lc::kNoErr);

    // One message to begin, at least one step and one to end, so front, middle and back are three
    // separate things in the checks below.
    ASSERT_GE(g_copy.messages.size(), 3u);
    EXPECT_EQ(g_copy.messages.front().kind, 0);
    EXPECT_EQ(g_copy.messages.back().kind, 2);
    // The first message announces the total, each kind 1 message reports an amount added since the
    // one before, and the last repeats the total. With steps of 40, 40 and 20, for instance, both
    // ends would have to say 100.
    const std::int32_t total = g_copy.messages.front().value;
    EXPECT_GT(total, 0);
    std::int32_t added = 0;
    // Leaves out the first and last message: with five messages it visits indexes 1, 2 and 3.
    for (std::size_t i = 1; i + 1 < g_copy.messages.size(); ++i) {
        EXPECT_EQ(g_copy.messages[i].kind, 1);
        added += g_copy.messages[i].value;
    }
    EXPECT_EQ(added, total);
    EXPECT_EQ(g_copy.messages.back().value, total);
    for (const std::string& t : g_copy.texts)
        EXPECT_EQ(t, kOtherPath);
    EXPECT_EQ(g_copy.poolCalls, 1);
    EXPECT_EQ(g_copy.sourcePath, kPath);
    EXPECT_EQ(g_copy.sourceFlags & kSpecAlreadyOpen, kSpecAlreadyOpen) << "the source is open";
    EXPECT_EQ(g_copy.targetPath, kOtherPath);
    EXPECT_TRUE(g_copy.targetOpen);

    // The new file is the store's own; the old one is back at its last real save.
    EXPECT_STREQ(FSGetFileSpec(store)->path, kOtherPath.c_str());
    EXPECT_EQ((Flags{0, 0, 1}), FlagsOf(store));
    // Meaningful because of the commit made above: leaving a file for another one removes the
    // intermediate commit from the file left behind.
    EXPECT_FALSE(Image(kPath).header.roots[1].present);
    // Compares four bytes, so the terminating zero of "T65" is checked along with its letters.
    EXPECT_EQ(std::memcmp(Image(kOtherPath).header.fileType, "T65", 4), 0);
    // One more change and an in-place save show that the store can write to its new file after the
    // copy and was not merely renamed to it.
    AppendRecords(store, m_ids[4], 1, 1);
    ASSERT_EQ(FSSaveStore(store, 1, 0), lc::kNoErr);
    const std::vector<ListContent> last = Content(store);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    ASSERT_EQ(Open(kOtherPath, 0, &store), lc::kNoErr);
    EXPECT_EQ(Content(store), last);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

TEST_F(StoreFileTest, ACopyTheCallbackStopsLeavesTheStoreOnItsFile)
{
    MakeFile(kPath);
    HSTORE store = 0;
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    Change(store, 4);
    const std::vector<ListContent> changed = Content(store);
    g_copy = CopyLog{};
    // Returned at the first kind 1 message, when the copy is already under way, so giving up has
    // something to undo.
    g_copy.answerAtKind1 = 6506;
    EXPECT_EQ(SaveTo(store, kOtherPath, &LogCopy), 6506);
    EXPECT_EQ(FSIsDamaged(store), 0);
    EXPECT_STREQ(FSGetFileSpec(store)->path, kPath.c_str());
    EXPECT_EQ(FSHasChanges(store), 1);
    EXPECT_EQ(Content(store), changed);
    // The refused copy must leave the store fully usable: the same changes are now saved into the
    // old file, and the reopen below finds them there.
    ASSERT_EQ(FSSaveStore(store, 1, 0), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    EXPECT_EQ(Content(store), changed);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

TEST_F(StoreFileTest, SaveAsOverItsOwnFileIsARealSave)
{
    MakeFile(kPath);
    HSTORE store = 0;
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    Change(store, 6);
    // Needed for the count of zero below, since g_copy still holds what an earlier test in the
    // same process logged.
    g_copy = CopyLog{};
    ASSERT_EQ(SaveTo(store, kPath, &LogCopy), lc::kNoErr);
    EXPECT_EQ(g_copy.poolCalls, 0) << "nothing to carry within one file";
    EXPECT_EQ(g_copy.messages.front().kind, 0);
    EXPECT_EQ(g_copy.messages.back().kind, 2);
    EXPECT_EQ((Flags{0, 0, 1}), FlagsOf(store));
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

// ---- Damaged files -------------------------------------------------------------------------

// Rewrites a file's saved root through `edit` with every checksum made right again, so that
// the structural checks, not only the checksums, must find the damage.
struct Rebuild {
    // The saved root's directory in decoded form. Edits made here are encoded afresh, so they
    // reach the file as a well-formed directory with wrong content.
    DirectoryImage dir;
    // The whole file, for edits that go into the records themselves. Checksums are worked out
    // after the edit, so such changes are covered too.
    std::vector<std::uint8_t> bytes;
    HeaderInfo header;
    // Any value but 1 is patched into the finished header, because it is not taken from
    // HeaderInfo.
    std::uint16_t layout = 1;
};
std::vector<std::uint8_t> Reencode(const std::vector<std::uint8_t>& file,
                                   const std::function<void(Rebuild&)>& edit)
{
    StoreImage image;
    EXPECT_EQ(ParseStoreImage(file.data(), file.size(), &image), lc::kNoErr);
    Rebuild r{image.roots[0], file, image.header};
    // Must come before the loop: record sizes, counts and checksums below are all taken from the
    // edited state.
    edit(r);
    std::vector<DirectoryListOut> lists;
    for (const auto& li : r.dir.lists) {
        DirectoryListOut out{li.id, li.type, li.elementCount, {}};
        // The type table starts at type 4, so type 4 is entry 0. A type the table lacks, such as
        // 60, gets a size of 1 instead of an index past the end, which lets that damage be encoded
        // at all.
        const std::size_t size =
            li.type >= 4 && li.type - 4u < r.dir.types.size() ? r.dir.types[li.type - 4].recordSize : 1;
        for (const BlockImage& b : li.blocks) {
            std::uint64_t sum = b.checksum;
            // The records begin 16 bytes into the block. An edit may send a block past the end of
            // the file, and then there is nothing to sum: with an offset of 0x7FFFFFF0 the records
            // would start at 0x80000000. The old checksum is kept in that case.
            if (b.offset + 16 + b.count * size <= r.bytes.size())
                sum = Checksum64(r.bytes.data() + b.offset + 16, b.count * size);
            out.blocks.push_back({b.offset, b.count, sum});
        }
        lists.push_back(out);
    }
    const std::vector<std::uint8_t> dir = EncodeDirectory(
        r.dir.formatWord, r.dir.kind, r.dir.types, r.dir.rootListId, r.dir.nextListId, lists, {});
    // The new directory goes at the end of the file, so its offset is the size before the insert
    // below and these lines cannot change places. The old directory stays where it was, with no
    // root naming it.
    r.header.roots[0].directoryOffset = static_cast<std::uint32_t>(r.bytes.size());
    r.header.roots[0].directoryLength = static_cast<std::uint32_t>(dir.size());
    r.header.roots[0].directoryChecksum = Checksum64(dir.data(), dir.size());
    r.bytes.insert(r.bytes.end(), dir.begin(), dir.end());
    EncodeHeader(r.bytes.data(), r.header, {});
    // The header sums its first 96 bytes and keeps the result right behind them. Changing the
    // layout without a new sum would only be reported as damage, and the check for a newer layout
    // would go untested.
    if (r.layout != 1) {
        r.bytes[6] = static_cast<std::uint8_t>(r.layout);
        const std::uint64_t sum = Checksum64(r.bytes.data(), 96);
        std::memcpy(r.bytes.data() + 96, &sum, 8);
    }
    return r.bytes;
}

// The first list of the directory with records of `type`, and its first block's records.
lc::store::ListImage& FirstOfType(Rebuild& r, std::uint8_t type)
{
    // Lists without blocks are passed over because MakeStore gives each type an empty list first,
    // and the callers go straight to blocks[0].
    for (auto& l : r.dir.lists)
        if (l.type == type && !l.blocks.empty())
            return l;
    return r.dir.lists.front();
}

TEST_F(StoreFileTest, DamagedFilesOpenNothingAndStayAsTheyWere)
{
    MakeFile(kPath);
    const std::vector<std::uint8_t> good = Storage().FileBytes(kPath);
    StoreImage image;
    ASSERT_EQ(ParseStoreImage(good.data(), good.size(), &image), lc::kNoErr);
    const std::uint32_t dirAt = image.header.roots[0].directoryOffset;
    // The second list, since the first is the empty one of the first type and has no block to
    // point at.
    const std::uint32_t blockAt = image.roots[0].lists[1].blocks[0].offset;
    // Flips one byte in a fresh copy of the good file. The mask is not zero, so the byte changes
    // whatever it was.
    auto flip = [&](std::size_t at) {
        std::vector<std::uint8_t> b = good;
        b[at] ^= 0x5A;
        return b;
    };
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        lc::ErrCode expected;
    };
    // The cases run from raw damage to damage that only the structure betrays. Cutting at 60
    // leaves no complete header and the stream is not taken for a store; cutting at 512 keeps the
    // header but loses the directory it names, so the store is recognised and called damaged.
    const Case cases[] = {
        {"an empty stream", {}, kErrStoreNotStore},
        {"zeros", std::vector<std::uint8_t>(4096, 0), kErrStoreNotStore},
        {"cut inside the header", cut(60), kErrStoreNotStore},
        {"cut after the header", cut(512), kErrStoreDamaged},
        {"cut in the middle", cut(good.size() / 2), kErrStoreDamaged},
        {"cut one byte short", cut(dirAt + image.header.roots[0].directoryLength - 1), kErrStoreDamaged},
        {"a header byte changed", flip(20), kErrStoreDamaged},
        {"a directory byte changed", flip(dirAt + 30), kErrStoreDamaged},
        {"a record byte changed", flip(blockAt + 20), kErrStoreDamaged},
        {"a block header changed", flip(blockAt + 2), kErrStoreDamaged},
        {"a newer layout", Reencode(good, [](Rebuild& r) { r.layout = 2; }), kErrStoreNewerLayout},
        {"element count disagrees with the blocks",
         Reencode(good, [](Rebuild& r) { r.dir.lists[1].elementCount += 1; }), kErrStoreDamaged},
        {"more records in a block than the type allows",
         Reencode(good, [](Rebuild& r) { r.dir.types[kPlain - 4].recordsPerBlock = 1; }),
         kErrStoreDamaged},
        {"a type table of zero-sized records",
         Reencode(good, [](Rebuild& r) { r.dir.types[0].recordSize = 0; }), kErrStoreDamaged},
        {"a list of a type the table lacks",
         Reencode(good, [](Rebuild& r) { r.dir.lists[0].type = 60; }), kErrStoreDamaged},
        {"two lists of one id",
         Reencode(good, [](Rebuild& r) { r.dir.lists[1].id = r.dir.lists[0].id; }), kErrStoreDamaged},
        {"a block named twice",
         Reencode(good,
                  [](Rebuild& r) {
                      auto& l = r.dir.lists[2];   // 40 small records: 10 blocks
                      // Both entries now name the same block. The counts still add up to 40, so
                      // the check of the element count passes and only the overlap can give it
                      // away.
                      l.blocks[1] = l.blocks[0];
                  }),
         kErrStoreDamaged},
        {"a block beyond the stream",
         Reencode(good, [](Rebuild& r) { r.dir.lists[1].blocks[0].offset = 0x7FFFFFF0; }),
         kErrStoreDamaged},
        {"a block inside the header slots",
         Reencode(good, [](Rebuild& r) { r.dir.lists[1].blocks[0].offset = 100; }), kErrStoreDamaged},
        {"a root list that does not exist",
         Reencode(good, [](Rebuild& r) { r.dir.rootListId = 3000; }), kErrStoreDamaged},
        {"duplicate record ids",
         Reencode(good,
                  [](Rebuild& r) {
                      auto& l = FirstOfType(r, kSmallIds);
                      // Skips the block's 16 byte header to reach record 0.
                      std::uint8_t* rec = r.bytes.data() + l.blocks[0].offset + 16;
                      // These records are 8 bytes long with the id in the last 4, so record 0
                      // keeps its id at bytes 4 to 7 and record 1 at bytes 12 to 15.
                      std::memcpy(rec + 8 + 4, rec + 4, 4);   // record 1 takes record 0's id
                  }),
         kErrStoreDamaged},
        {"a record id of 0",
         Reencode(good,
                  [](Rebuild& r) {
                      auto& l = FirstOfType(r, kSegments);
                      // In these records the id starts after 254 bytes of other data; clearing
                      // four bytes there gives the first record an id of 0.
                      std::memset(r.bytes.data() + l.blocks[0].offset + 16 + 254, 0, 4);
                  }),
         kErrStoreDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Mode 2 is tried as well, because it is the more forgiving one about read-only files and
        // commits and must not become forgiving about damage.
        for (std::int16_t mode : {0, 2}) {
            // Put back for each mode, so that the second open does not depend on what the first
            // left behind.
            Storage().PutFile(kPath, c.bytes);
            HSTORE store = 0;
            EXPECT_EQ(Open(kPath, mode, &store), c.expected);
            EXPECT_EQ(store, 0u);
            EXPECT_EQ(Storage().OpenCount(), 0);
            EXPECT_EQ(Storage().FileBytes(kPath), c.bytes) << "nothing is written";
        }
    }
}

TEST_F(StoreFileTest, AHeaderWhoseRootFailsGivesWayToTheOtherSlot)
{
    MakeFile(kPath);
    HSTORE store = 0;
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    const std::vector<ListContent> first = Content(store);
    Change(store, 8);
    ASSERT_EQ(FSSaveStore(store, 1, 0), lc::kNoErr);   // into header slot 1
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    // Damage a block only the newer root names: the older header is the file's state.
    std::vector<std::uint8_t> bytes = Storage().FileBytes(kPath);
    StoreImage image;
    ASSERT_EQ(ParseStoreImage(bytes.data(), bytes.size(), &image), lc::kNoErr);
    // The next line damages whatever root this header names. If the second save had not landed in
    // slot 1, the test would be spoiling the only good state.
    ASSERT_EQ(image.header.slot, 1);
    // The byte lies inside the newer root's directory, so that directory no longer matches its
    // checksum. The older header in slot 0 names another directory, which is untouched, and the
    // open falls back to it.
    bytes[image.header.roots[0].directoryOffset + 40] ^= 1;
    Storage().PutFile(kPath, bytes);
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    EXPECT_EQ(Content(store), first);
    ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);
}

TEST_F(StoreFileTest, AStoreThatFailsItsStateCheckIsNeverWritten)
{
    MakeFile(kPath);
    const std::vector<std::uint8_t> bytes = Storage().FileBytes(kPath);
    HSTORE store = 0;
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    Change(store, 9);
    // Break the store in memory as only a fault of the library itself could.
    lc::store::Store* inside = lc::store::TheRegistry().stores.Lookup(store);
    ASSERT_NE(inside, nullptr);
    // The list now claims one record more than its blocks hold, which is the kind of disagreement
    // the check before a save looks for.
    inside->FindList(m_ids[2])->count += 1;
    // The check runs before the first write, and its failure sticks: from here on saving,
    // committing, copying, creating a list and inserting all return the same code.
    EXPECT_EQ(FSSaveStore(store, 1, 0), kErrStoreFailed);
    EXPECT_EQ(FSIsDamaged(store), 1);
    EXPECT_EQ(FSQueryState(store) & kStoreStateDamaged, kStoreStateDamaged);
    EXPECT_EQ(FSIterStatus(store), kErrStoreFailed);
    EXPECT_EQ(FSSaveStore(store, 0, 0), kErrStoreFailed);
    EXPECT_EQ(SaveTo(store, kOtherPath), kErrStoreFailed);
    // The refused copy must not even create its target.
    EXPECT_FALSE(Storage().HasFile(kOtherPath));
    EXPECT_EQ(FSAfterSave(store), kErrStoreFailed);
    std::int16_t id = -1;
    EXPECT_EQ(FSNewList(store, kPlain, &id), kErrStoreFailed);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(store, m_ids[1], 1, &list), lc::kNoErr) << "reading goes on";
    EXPECT_EQ(FSInsertElements(list, 0, 1, 0, nullptr), kErrStoreFailed);
    inside->FindList(m_ids[2])->count -= 1;   // so that closing frees what it holds
    // `list` is still open at this point; closing the store takes its open list handles with it.
    // The bytes compared afterwards show that closing wrote nothing either.
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    EXPECT_EQ(Storage().FileBytes(kPath), bytes);
}

// ---- Torn writes and failing calls ---------------------------------------------------------

TEST_F(StoreFileTest, ASaveTornAtAnySyncLeavesTheOldStateOrTheNew)
{
    const std::vector<ListContent> original = MakeFile(kPath);
    const std::vector<std::uint8_t> oldFile = Storage().FileBytes(kPath);
    // The three moments at which a file is rewritten in place: a real save, an intermediate
    // commit, and a close that removes a commit.
    enum class How { RealSave, Commit, CloseDroppingCommit };
    for (How how : {How::RealSave, How::Commit, How::CloseDroppingCommit}) {
        int oldSeen = 0, newSeen = 0;
        // The seed varies what the storage keeps of the unfinished writes and also serves as the
        // fill byte of the change.
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            // Moves the crash one flush later each round: k = 1 stops at the first flush, k = 2 at
            // the second, until a round finishes without a crash. The number of flushes is thus
            // found out and not written down, so the test follows a save that gains or loses one.
            for (int k = 1;; ++k) {
                SCOPED_TRACE(testing::Message() << "how " << int(how) << " seed " << seed << " k " << k);
                Storage().Reset();
                Storage().PutFile(kPath, oldFile);
                HSTORE store = 0;
                ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
                Change(store, static_cast<std::uint8_t>(seed));
                if (how == How::CloseDroppingCommit) {
                    // Made before the crash is armed, so that only the writes of the close can be
                    // torn.
                    ASSERT_EQ(FSSaveStore(store, 0, 0), lc::kNoErr);
                }
                // Taken from memory before the crash is armed; this is the new state that a
                // finished save or commit must produce.
                const std::vector<ListContent> fresh = Content(store);
                Storage().ArmCrash(k, seed);
                lc::ErrCode err = lc::kNoErr;
                if (how == How::RealSave)
                    err = FSSaveStore(store, 1, 0);
                else if (how == How::Commit)
                    err = FSSaveStore(store, 0, 0);
                // Asked right after the save, before closing can reach another flush. A save
                // reports an error exactly when the crash struck inside it. When only the close is
                // under test, nothing has run yet and both sides are false.
                const bool crashedInSave = Storage().Crashed();
                EXPECT_EQ(err != lc::kNoErr, crashedInSave);
                // Only the third case closes with 0, which drops the commit. The others close with
                // 1 so that the close leaves in the file what the save achieved.
                const lc::ErrCode closed = FSCloseStore(store, how == How::CloseDroppingCommit ? 0 : 1);
                const bool crashed = Storage().Crashed();
                if (how == How::CloseDroppingCommit) {
                    EXPECT_EQ(closed != lc::kNoErr, crashed);
                }
                // Brings the storage back as after a restart, with whatever the crash let through.
                Storage().Recover();

                // The next process: the file opens intact with one state or the other.
                ASSERT_EQ(Open(kPath, 2, &store), lc::kNoErr);
                EXPECT_TRUE(IsIntact(store));
                const std::vector<ListContent> now = Content(store);
                // Lists are compared in full, so a mixture of old and new blocks matches neither
                // state and fails.
                const bool isOld = now == original;
                const bool isNew = now == fresh;
                EXPECT_TRUE(isOld || isNew);
                oldSeen += isOld;
                newSeen += isNew;
                if (how == How::CloseDroppingCommit && !crashed) {
                    EXPECT_TRUE(isOld) << "the commit was dropped: mode 2 finds the last save";
                }
                ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);
                if (!crashed)
                    break;   // the whole save ran without reaching flush k
            }
        }
        // A run of this length must have met both outcomes; if the old state never turned up, the
        // crashes came too late to test anything. The third case is left out because a dropped
        // commit need not show itself after a crash.
        if (how != How::CloseDroppingCommit) {
            EXPECT_GT(oldSeen, 0);
            EXPECT_GT(newSeen, 0);
        }
    }
}

TEST_F(StoreFileTest, AFailingCallAtAnyPointLeavesTheFileIntactAndTheStoreSaveable)
{
    const std::vector<ListContent> original = MakeFile(kPath);
    const std::vector<std::uint8_t> oldFile = Storage().FileBytes(kPath);
    // One kind of failing call, with the member function that gives its fault injector. Writes
    // appear twice in the table: the same injector fails them outright or lets them stop short.
    struct Kind {
        const char* what;
        lc::FaultInjector& (MemoryStorage::*faults)();
        bool shortWrites;
    };
    const Kind kinds[] = {
        {"writes", &MemoryStorage::WriteFaults, false},
        {"short writes", &MemoryStorage::WriteFaults, true},
        {"flushes", &MemoryStorage::FlushFaults, false},
        {"sizes", &MemoryStorage::SizeFaults, false},
    };
    for (const Kind& kind : kinds) {
        // Lets the n-th call fail, with n rising until a save makes fewer than n such calls and no
        // fault is injected. That last round also checks the undisturbed save.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << kind.what << " n " << n);
            Storage().Reset();
            Storage().PutFile(kPath, oldFile);
            HSTORE store = 0;
            ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
            Change(store, 0x55);
            AppendRecords(store, m_ids[8], 300, 1);   // enough blocks for several write calls
            const std::vector<ListContent> fresh = Content(store);
            Storage().SetShortWrites(kind.shortWrites);
            (Storage().*kind.faults)().Arm(n, lc::FaultRepeat::Once);
            const lc::ErrCode err = FSSaveStore(store, 1, 0);
            // Returns how many faults were really injected and ends the arming, so the later save
            // and the checks run undisturbed.
            const int injected = (Storage().*kind.faults)().Disarm();
            EXPECT_EQ(err != lc::kNoErr, injected > 0);
            // A failed save must not cost the changes in memory: they are still there and still
            // count as unsaved.
            EXPECT_EQ(Content(store), fresh);
            if (err != lc::kNoErr) {
                // The whole file is compared, its length included, so a failed save must leave no
                // trailing remains of what it wrote.
                EXPECT_EQ(Storage().FileBytes(kPath), oldFile) << "nothing was committed";
                EXPECT_EQ(FSHasChanges(store), 1);
                ASSERT_EQ(FSSaveStore(store, 1, 0), lc::kNoErr) << "a later save succeeds";
            }
            EXPECT_TRUE(IsIntact(store));
            ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
            ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
            EXPECT_TRUE(IsIntact(store));
            EXPECT_EQ(Content(store), fresh);
            ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
            if (injected == 0)
                break;
        }
    }
    // Reads failing while a file opens: nothing opens, nothing changes.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        Storage().Reset();
        Storage().PutFile(kPath, oldFile);
        // Armed before the open, so the rounds work through each read that opening makes.
        Storage().ReadFaults().Arm(n, lc::FaultRepeat::Once);
        HSTORE store = 0;
        const lc::ErrCode err = Open(kPath, 0, &store);
        const int injected = Storage().ReadFaults().Disarm();
        EXPECT_EQ(err != lc::kNoErr, injected > 0);
        // The file is open exactly if a store was returned; a failed read must not leave it held.
        EXPECT_EQ(Storage().OpenCount(), store ? 1 : 0);
        if (store) {
            EXPECT_EQ(Content(store), original);
            ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
        }
        EXPECT_EQ(Storage().FileBytes(kPath), oldFile);
        if (injected == 0)
            break;
    }
}

TEST_F(StoreFileTest, MemoryRunningOutAnywhereGivesACodeAndLosesNothing)
{
    const std::vector<ListContent> original = MakeFile(kPath);
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // A single arming covers the open and the insert. Small values of n hit allocations made
        // while opening, larger ones those of the insert, and the loop ends when both run through.
        VMAllocationFaults().Arm(n, lc::FaultRepeat::Once);
        HSTORE store = 0;
        const lc::ErrCode opened = Open(kPath, 0, &store);
        lc::ErrCode inserted = lc::kNoErr;
        if (opened == lc::kNoErr) {
            HSTORELIST list = 0;
            ASSERT_EQ(FSOpenList(store, m_ids[4], 1, &list), lc::kNoErr);
            const std::uint32_t before = FSGetListElementCount(list);
            // The list has 3 records, so it must end with 73 or stay at 3. An insert that ran out
            // of memory halfway must take back what it had added.
            inserted = FSInsertElements(list, 1, 70, 0, nullptr);
            EXPECT_EQ(FSGetListElementCount(list), inserted == lc::kNoErr ? before + 70 : before);
            ASSERT_EQ(FSCloseList(list), lc::kNoErr);
        }
        // Disarmed before the store is checked and closed, so that neither meets the fault meant
        // for the calls above.
        const int injected = VMAllocationFaults().Disarm();
        if (store) {
            EXPECT_TRUE(IsIntact(store));
        }
        EXPECT_TRUE(opened == lc::kNoErr || opened == lc::kErrNoMemory) << opened;
        EXPECT_TRUE(inserted == lc::kNoErr || inserted == lc::kErrNoMemory) << inserted;
        if (store) {
            ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);
        }
        EXPECT_EQ(Storage().OpenCount(), 0);
        if (injected == 0)
            break;
    }
    // Every round inserted in memory only and closed without saving, so the file must still hold
    // the original.
    HSTORE store = 0;
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    EXPECT_EQ(Content(store), original);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

TEST_F(StoreFileTest, WritesThroughPointersWithoutAMarkReachTheFile)
{
    MakeFile(kPath);
    HSTORE store = 0;
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(store, m_ids[2], 1, &list), lc::kNoErr);
    // Obtains a pointer for writing but writes nothing. Handing out the pointer must not count as
    // a change, or merely displaying a record would make a document look modified.
    ASSERT_NE(FSLockElement(list, 0, 0), nullptr);
    EXPECT_EQ(FSHasChanges(store), 0) << "looking changes nothing";
    std::uint8_t* p = FSLockElement(list, 17, 0);
    ASSERT_NE(p, nullptr);
    p[1] = 0xAB;   // no FSMarkModified
    // Closing the handle is what finds the unannounced write, so the changed flag is checked only
    // after it.
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    EXPECT_EQ(FSHasChanges(store), 1);
    ASSERT_EQ(FSSaveStore(store, 1, 0), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    ASSERT_EQ(FSOpenList(store, m_ids[2], 0, &list), lc::kNoErr);
    // Read back through a list opened for reading. The handle is left to FSCloseStore, which
    // closes it together with the store.
    EXPECT_EQ(FSLockElement(list, 17, 0)[1], 0xAB);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

// ---- The description's callbacks ---------------------------------------------------------------

struct ConvertLog {
    // Carries orders to the convert callback (`answer`, `sourceLists`) and its findings back. As
    // with g_copy, a global is used because the callback gets nothing but the two stores.
    int calls = 0;
    std::uint16_t sourceVersion = 0, targetVersion = 0;
    std::int16_t answer = 0;
    std::vector<std::int16_t> sourceLists;
};
ConvertLog g_convert;

// Copies every list of the source into the target, as a converter would.
std::int16_t CopyEveryList(HSTORE source, HSTORE target)
{
    ++g_convert.calls;
    g_convert.sourceVersion = FSFileVersion(source);
    g_convert.targetVersion = FSFileVersion(target);
    // A nonzero answer returns before anything is copied, so the target is still empty when the
    // open has to give it up.
    if (g_convert.answer != 0)
        return g_convert.answer;
    for (std::int16_t id : g_convert.sourceLists) {
        HSTORELIST from = 0, to = 0;
        if (FSOpenList(source, id, 0, &from) != lc::kNoErr)
            return -1;
        std::int16_t newId = -1;
        // The lists are created in the order in which MakeStore created them, so the empty target
        // gives out the same ids. The test depends on this when it reads the converted store
        // through m_ids.
        lc::ErrCode err = FSNewList(target, FSGetListType(from), &newId);
        if (err == lc::kNoErr)
            err = FSOpenList(target, newId, 1, &to);
        // Each step runs only if the one before succeeded, and the first error is kept to be
        // returned after both lists are closed.
        if (err == lc::kNoErr)
            err = FSChangeElements(from, 2, 0, FSGetListElementCount(from), to, -2);
        lc::IgnoreCode(FSCloseList(from), "read-only");
        // `to` is still 0 if creating or opening the list failed, so the code of this close says
        // nothing and must not replace `err`.
        lc::IgnoreCode(FSCloseList(to), "closed whatever happened");
        if (err != lc::kNoErr)
            return err;
    }
    return 0;
}

TEST_F(StoreFileTest, AnotherVersionGoesThroughTheConvertCallback)
{
    TestDesc older(0x0632);
    HSTORE store = MakeStore(older);
    ASSERT_EQ(SaveTo(store, kPath), lc::kNoErr);
    const std::vector<ListContent> original = Content(store);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);

    TestDesc current;
    current.Get().convert = &CopyEveryList;
    g_convert = ConvertLog{};
    // Set after the reset above, which would otherwise empty it again, and before the open,
    // because the callback runs inside it.
    g_convert.sourceLists = m_ids;
    std::uint16_t found = 0;
    const _FILESPEC spec = MakeSpec(kPath);
    ASSERT_EQ(FSOpenStore(&spec, 0, 0, &current, &store, &found), lc::kNoErr);
    EXPECT_EQ(g_convert.calls, 1);
    EXPECT_EQ(g_convert.sourceVersion, 0x0632);
    EXPECT_EQ(g_convert.targetVersion, 0x8632);
    // `found` reports the version in the file even though the store handed back already has the
    // new one, which lets a program tell its user about the conversion.
    EXPECT_EQ(found, 0x0632);
    EXPECT_EQ(FSFileVersion(store), 0x8632);
    EXPECT_EQ(FSHasFile(store), 0) << "the old file is not the converted store's";
    EXPECT_EQ(Storage().OpenCount(), 0);
    EXPECT_EQ(Content(store), original);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);

    // The inert callback's answer fails the open; nothing stays open.
    g_convert.answer = 20487;
    // The callback's own code comes out of the open unchanged. No result for the version is asked
    // for, so a null pointer is accepted there.
    EXPECT_EQ(FSOpenStore(&spec, 0, 0, &current, &store, nullptr), 20487);
    EXPECT_EQ(store, 0u);
    EXPECT_EQ(Storage().OpenCount(), 0);
    // Without a convert callback the file's store is taken as it is.
    current.Get().convert = nullptr;
    ASSERT_EQ(FSOpenStore(&spec, 0, 0, &current, &store, nullptr), lc::kNoErr);
    EXPECT_EQ(FSFileVersion(store), 0x0632);
    EXPECT_EQ(Content(store), original);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    // The same version never calls it.
    current.Get().convert = &CopyEveryList;
    g_convert.calls = 0;
    ASSERT_EQ(FSOpenStore(&spec, 0, 0, &older, &store, nullptr), lc::kNoErr);
    EXPECT_EQ(g_convert.calls, 0);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

// A file of the other byte order: every structure of the format is written the other way
// round, and so is each record's id (the test's stand-in for a record's fields).
std::vector<std::uint8_t> ToForeign(const std::vector<std::uint8_t>& native)
{
    StoreImage image;
    EXPECT_EQ(ParseStoreImage(native.data(), native.size(), &image), lc::kNoErr);
    const DirectoryImage& dir = image.roots[0];
    // Makes the encoders write every number in the opposite byte order. Record contents are not
    // their concern and are turned by hand below.
    const ByteOrder swap{true};
    // Keeps the first 512 bytes free for the header slots; the header is written last, when the
    // place and sum of the directory are known.
    std::vector<std::uint8_t> out(512, 0);
    std::vector<DirectoryListOut> lists;
    for (const auto& li : dir.lists) {
        const STORETYPEENTRY& type = dir.types[li.type - 4];
        DirectoryListOut l{li.id, li.type, li.elementCount, {}};
        for (const BlockImage& b : li.blocks) {
            std::vector<std::uint8_t> records(lc::store::BlockRecords(native.data(), b),
                                              lc::store::BlockRecords(native.data(), b) +
                                                  b.count * type.recordSize);
            // The id is the last four bytes of a record, so with 8 byte records the pass for i = 0
            // turns bytes 4 to 7 and the one for i = 1 turns bytes 12 to 15. Types without ids go
            // over as they are.
            if (type.flags & kTypeHasRecordId)
                for (std::uint32_t i = 0; i < b.count; ++i)
                    std::reverse(records.begin() + (i + 1) * type.recordSize - 4,
                                 records.begin() + (i + 1) * type.recordSize);
            // The offset is noted before the buffer grows, and the pointer passed to EncodeBlock
            // is taken after it, because growing may move the buffer.
            const std::uint32_t at = static_cast<std::uint32_t>(out.size());
            out.resize(out.size() + 16 + records.size());
            EncodeBlock(out.data() + at, li.id, li.type, b.count, records.data(), records.size(), swap);
            // Summed after the ids are turned, so the checksum fits the bytes in this file.
            // Opening can therefore verify a block before anything is translated.
            l.blocks.push_back({at, b.count, Checksum64(records.data(), records.size())});
        }
        lists.push_back(l);
    }
    const std::vector<std::uint8_t> d =
        EncodeDirectory(dir.formatWord, dir.kind, dir.types, dir.rootListId, dir.nextListId, lists, swap);
    HeaderInfo header = image.header;
    header.slot = 0;
    header.roots[0].directoryOffset = static_cast<std::uint32_t>(out.size());
    header.roots[0].directoryLength = static_cast<std::uint32_t>(d.size());
    header.roots[0].directoryChecksum = Checksum64(d.data(), d.size());
    // The foreign file holds only a real save, so opening it with mode 0 finds no commit to
    // report.
    header.roots[1] = {};
    out.insert(out.end(), d.begin(), d.end());
    EncodeHeader(out.data(), header, swap);
    return out;
}

struct TranslateLog {
    // Collected over one open and reset before each; `answer` makes the callback refuse at its
    // first block.
    int calls = 0;
    std::uint32_t records = 0;
    std::int16_t answer = 0;
    // Each call's FSTranslateRunStart and count, in call order.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> runs;
};
TranslateLog g_translate;

std::int16_t SwapIds(std::uint8_t type, void* records, std::uint16_t count)
{
    ++g_translate.calls;
    g_translate.records += count;
    // The run start must be read inside the callback, since it goes back to 0 once the callback
    // has returned.
    g_translate.runs.emplace_back(FSTranslateRunStart(), count);
    if (g_translate.answer != 0)
        return g_translate.answer;
    // The size comes from the test's own type table and not from the file. If the file's records
    // had another size, the steps below would land in the wrong places, which is why such a file
    // must be refused before this is called.
    const std::uint16_t size = TestTypes()[type - 4].recordSize;
    if (TestTypes()[type - 4].flags & kTypeHasRecordId) {
        auto* p = static_cast<std::uint8_t*>(records);
        // Undoes exactly what ToForeign did to the ids, so the translated records equal the
        // originals.
        for (std::uint16_t i = 0; i < count; ++i)
            std::reverse(p + (i + 1) * size - 4, p + (i + 1) * size);
    }
    return 0;
}

TEST_F(StoreFileTest, RecordsOfTheOtherByteOrderGoThroughTheTranslateCallback)
{
    const std::vector<ListContent> original = MakeFile(kPath);
    const std::vector<std::uint8_t> foreign = ToForeign(Storage().FileBytes(kPath));
    Storage().PutFile(kPath, foreign);
    std::uint32_t total = 0;
    for (const ListContent& l : original)
        total += static_cast<std::uint32_t>(l.records.size());

    TestDesc desc;
    HSTORE store = 0;
    const _FILESPEC spec = MakeSpec(kPath);
    // Without a translate callback the store cannot make sense of the records, so the open is
    // refused even though the format's own structures could be read.
    EXPECT_EQ(FSOpenStore(&spec, 0, 0, &desc, &store, nullptr), kErrStoreForeignOrder);
    desc.Get().translate = &SwapIds;
    g_translate = TranslateLog{};
    g_translate.answer = 20487;
    EXPECT_EQ(FSOpenStore(&spec, 0, 0, &desc, &store, nullptr), 20487);
    EXPECT_EQ(Storage().OpenCount(), 0);

    g_translate = TranslateLog{};
    ASSERT_EQ(FSOpenStore(&spec, 0, 0, &desc, &store, nullptr), lc::kNoErr);
    EXPECT_GT(g_translate.calls, 1) << "a call per block";
    EXPECT_EQ(g_translate.records, total);
    // A list's blocks come in order: each call starts a list or continues the run before it.
    std::size_t listsStarted = 0;
    std::uint32_t runEnd = 0;
    // A list of 40 records in blocks of 4 gives (0, 4), (4, 4) and so on up to (36, 4). Every
    // start but the first must equal the end of the run before it, and the next 0 marks a new
    // list.
    for (const auto& [start, count] : g_translate.runs) {
        if (start == 0)
            ++listsStarted;
        else
            EXPECT_EQ(start, runEnd);
        runEnd = start + count;
    }
    // Empty lists have no blocks and cause no call, so they are left out of the expected number.
    EXPECT_EQ(listsStarted, static_cast<std::size_t>(std::count_if(
                                original.begin(), original.end(),
                                [](const ListContent& l) { return !l.records.empty(); })));
    EXPECT_LT(listsStarted, g_translate.runs.size()) << "the lists span several blocks";
    EXPECT_EQ(FSTranslateRunStart(), 0u) << "only while the callback runs";
    EXPECT_EQ(Content(store), original);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(store, m_ids[2], 0, &list), lc::kNoErr);
    // Takes a record's id and looks it up again. Finding index 33 shows that the lookup works with
    // translated ids and not with the bytes as they stood in the file.
    EXPECT_EQ(FSIndexOfId(list, FSIdAtIndex(list, 33)), 33);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    // No commit goes into a foreign file; a real save writes it in this order.
    EXPECT_EQ(FSSaveStore(store, 0, 0), lc::kNoErr);
    EXPECT_EQ(Storage().FileBytes(kPath), foreign);
    Change(store, 1);
    const std::vector<ListContent> changed = Content(store);
    ASSERT_EQ(FSSaveStore(store, 1, 0), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    // With the callback taken away, a file still in the other order would be refused as above.
    // That it opens shows that the real save rewrote all of it.
    desc.Get().translate = nullptr;
    ASSERT_EQ(FSOpenStore(&spec, 0, 0, &desc, &store, nullptr), lc::kNoErr);
    EXPECT_EQ(Content(store), changed);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

// The translate callback knows the record sizes of its own description: a file of the other
// byte order whose records have other sizes (an older layout) is refused rather than
// translated past the ends of its records, and the file is left as it was.
TEST_F(StoreFileTest, OtherByteOrderWithOtherRecordSizesIsRefused)
{
    MakeFile(kPath);
    const std::vector<std::uint8_t> foreign = ToForeign(Storage().FileBytes(kPath));
    Storage().PutFile(kPath, foreign);
    // Described sizes are 8 bytes larger than those in the file. Translating by them would step
    // past the end of each block.
    std::vector<STORETYPEENTRY> larger = TestTypes();
    for (STORETYPEENTRY& entry : larger)
        entry.recordSize = static_cast<std::uint16_t>(entry.recordSize + 8);
    // A description without any types is refused too, since there is then nothing to compare the
    // file's sizes with.
    for (const auto& types : {larger, std::vector<STORETYPEENTRY>{}}) {
        SCOPED_TRACE(types.empty() ? "no types described" : "larger records described");
        TestDesc desc(kTestFormat, types);
        desc.Get().translate = &SwapIds;
        g_translate = TranslateLog{};
        // Starts from a value other than 0 so that the check below shows the failed open clearing
        // it.
        HSTORE store = 5;
        const _FILESPEC spec = MakeSpec(kPath);
        EXPECT_EQ(FSOpenStore(&spec, 0, 0, &desc, &store, nullptr), kErrStoreForeignOrder);
        EXPECT_EQ(store, 0u);
        // The refusal has to come before the first call; a check after even one block would be too
        // late.
        EXPECT_EQ(g_translate.calls, 0);
        EXPECT_EQ(Storage().OpenCount(), 0);
        EXPECT_EQ(Storage().FileBytes(kPath), foreign);
    }
}

TEST_F(StoreFileTest, ArgumentsOutOfRangeAreRefused)
{
    MakeFile(kPath);
    HSTORE store = 0;
    _FILESPEC spec = MakeSpec(kPath);
    EXPECT_EQ(FSOpenStore(&spec, 3, 0, &m_desc, &store, nullptr), kErrStoreBadArgument);
    EXPECT_EQ(FSOpenStore(&spec, 0, 2, &m_desc, &store, nullptr), kErrStoreBadArgument);
    EXPECT_EQ(FSOpenStore(nullptr, 0, 0, &m_desc, &store, nullptr), kErrStoreBadArgument);
    // Fills the whole array, so the path has no end inside it. The open must notice this within
    // the array's bounds and not read on in search of a zero.
    std::memset(spec.path, 'x', sizeof spec.path);   // no terminating NUL
    EXPECT_EQ(FSOpenStore(&spec, 0, 0, &m_desc, &store, nullptr), kErrStoreBadArgument);
    EXPECT_EQ(store, 0u);
    // The remaining checks need a valid handle, so that the arguments are at fault and not the
    // store.
    ASSERT_EQ(Open(kPath, 0, &store), lc::kNoErr);
    EXPECT_EQ(FSSaveStore(store, 2, 0), kErrStoreBadArgument);
    EXPECT_EQ(FSCopyStoreTo(store, nullptr, nullptr, ""), kErrStoreBadArgument);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    Storage().Uninstall();
    EXPECT_EQ(Open(kPath, 0, &store), kErrStoreNoCallbacks);
    // Put back because the storage is shared: the fixture and the tests that follow expect it to
    // be installed.
    Storage().Install();
}

}  // namespace
