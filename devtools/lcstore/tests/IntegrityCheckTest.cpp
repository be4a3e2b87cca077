/*
 * Builds small stores with the store library, writes them to compound files in a temporary folder
 * of the running test, and compares what the store check reports on them with expected text.
 * WritePublication lays out the lists, appends records so that the store gives them their ids,
 * edits those ids into the records that refer to them, and then copies the store to a file. That
 * order is forced, because a record's id is unknown until it is inserted. The file is then judged
 * by CheckStoreFile in this process or by the lcstore program in another. Expected lines quote
 * list ids and record indexes, so they depend on the order in which lists and records are made.
 */
#include "devtools/lcstore/StoreInspector.h"

#include "devtools/lcstore/tests/RunCommand.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"

#include "platform/base/tests/TestPaths.h"
#include "platform/memory/FileSpecOps.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A small publication written to a real compound file: the state record names a page list,
// whose one page names an object list holding a frame F (its content C in the frame-content
// list) and the thread A -> B of two empty frames. `damage` may break it before it is written.
class IntegrityCheckTest : public testing::Test {
protected:
    // ContentKey gives frame F a content key that no record has; OneWayThread leaves out the link
    // from B back to A. One kind of damage can show as several faults: with ContentKey the frame's
    // content is missing and the real content record is left without a frame, which makes two.
    enum class Damage { None, ContentKey, OneWayThread };

    void SetUp() override
    {
        // Comes before any store work, since the check reads the file's stream through these
        // callbacks. A fatal failure here makes the test body be skipped.
        ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        m_folder = fs::temp_directory_path() /
                   ("lcstore-integrity-" + std::to_string(::getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder of the same name, because process ids are
        // reused.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Returns the path of the finished file. The checks here and in the helpers that return a
    // value are EXPECT, because the ASSERT forms need a function that returns void; after a failed
    // step the work therefore goes on, and later failures may only follow from the first.
    std::string WritePublication(const char* name, Damage damage)
    {
        STOREDESC desc;
        EXPECT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        desc.copy = nullptr;
        HSTORE store = 0;
        EXPECT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
        FreeStoreDesc(&desc);

        // The lists get their ids in the order they are made: root 1, pages 2, objects 3, contents
        // 4. The first list serves as the root list. The expected report lines name lists 3 and 4,
        // so a list added or moved here changes them.
        const std::int16_t root = NewList(store, kDefaultsRecordType);
        const std::int16_t pages = NewList(store, kPageRecordType);
        const std::int16_t objects = NewList(store, kSegmentRecordType);
        const std::int16_t contents = NewList(store, kSegmentRecordType);

        DEFAULTSREC state{};
        // A 16-bit word of 0xFF bytes reads as -1. Bytes past the first 64 keep the zeros of the
        // initializer, and zero is not the mark for no list, so the ids that have to be none are
        // also set by name below.
        std::memset(&state, 0xFF, 64);   // every list id of the first words: none
        state.pageListId = pages;
        state.frameContentListId = contents;
        state.transformListId = -1;
        state.pdataListId = -1;
        state.layerListId = -1;
        Append(store, root, &state, sizeof state);
        PageRecord page{};
        page.objectListId = objects;
        page.masterId = kNoMasterPageId;
        Append(store, pages, &page, sizeof page);

        // Content and frame name each other by key, and so do A and B, so the four records go in
        // first and are linked afterwards. In the object list F, A and B become records 0, 1 and
        // 2, the indexes used by the edits and the report.
        const std::int32_t content = Append(store, contents, Object(kSegKindImage));
        const std::int32_t frame = Append(store, objects, Object(kSegKindBox));
        const std::int32_t a = Append(store, objects, Object(kSegKindBox));
        const std::int32_t b = Append(store, objects, Object(kSegKindEllipse));
        Edit(store, contents, 0, [&](SEGMENT* s) { s->frameKey = frame; });
        Edit(store, objects, 0, [&](SEGMENT* s) {
            s->frameFlags = kFrameIsFrame;
            // Keys are handed out by the store, and this one holds a handful of records, so 999999
            // belongs to none of them.
            s->contentKey = damage == Damage::ContentKey ? 999999 : content;
        });
        Edit(store, objects, 1, [&](SEGMENT* s) {
            s->frameFlags = kFrameIsFrame;
            // A link holds both the place of its target (list, record index, iterator kind) and
            // the target's key. Here that is record 2 of the object list with the key of B.
            s->box.nextLink = SEGREF{{objects, 2, kIterObject}, b};
        });
        Edit(store, objects, 2, [&](SEGMENT* s) {
            s->frameFlags = kFrameIsFrame;
            // When this is skipped, B keeps the cleared link that Object gave it. The fault is
            // then reported on record 1, which is A, the frame whose next link is not answered.
            if (damage != Damage::OneWayThread)
                s->box.prevLink = SEGREF{{objects, 1, kIterObject}, a};
        });

        const std::string path = (m_folder / name).string();
        _FILESPEC target;
        EXPECT_EQ(MakeFileSpec(&target, path.c_str(), VMMakeFileType("G65")), 1);
        // Writes the file that the check reads. The store handle stays open across the copy and
        // has to be closed separately.
        EXPECT_EQ(FSCopyStoreTo(store, nullptr, &target, name), lc::kNoErr);
        EXPECT_EQ(FSCloseStore(store, 1), lc::kNoErr);
        return path;
    }

    // Fills in enough of an object for the integrity pass to find no fault in it, so that the
    // faults reported come from the chosen damage. Boxes and ellipses also start with both thread
    // links cleared; other kinds are not given box links.
    static SEGMENT Object(std::uint8_t kind)
    {
        SEGMENT seg = NewSegment(kind);
        seg.flags |= kSegShown | kSegMarqueeSelectable;
        seg.bounds = ShortRect{100, 100, 1000, 1000};
        seg.wrapMode = 1;
        seg.layerKey = -1;
        if (kind == kSegKindBox || kind == kSegKindEllipse) {
            seg.box.prevLink = kClearedSegRef;
            seg.box.nextLink = kClearedSegRef;
        }
        return seg;
    }

    static std::int16_t NewList(HSTORE store, std::uint8_t type)
    {
        std::int16_t id = -1;
        EXPECT_EQ(FSNewList(store, type, &id), lc::kNoErr);
        return id;
    }

    // Appends a copy of `record` (its trailing id replaced by the store's) and answers the id.
    static std::int32_t Append(HSTORE store, std::int16_t id, const void* record,
                               std::size_t size)
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
        // Catches a record structure whose size differs from the store's element size before the
        // copy below could run past the element.
        EXPECT_EQ(FSGetListElementSize(list), size);
        std::uint8_t* element = nullptr;
        EXPECT_EQ(FSInsertElements(list, -2, 1, 1, &element), lc::kNoErr);
        std::int32_t key = 0;
        if (element) {
            // The last four bytes of the element already hold the id the store issued on
            // insertion. Copying four bytes less than the record preserves it, and it is then read
            // out as the key. If the insertion gave no element, the answer is 0, which is no
            // issued id.
            std::memcpy(element, record, size - 4);
            std::memcpy(&key, element + size - 4, 4);
        }
        // The element was written directly in the store's block, so the list and the block both
        // have to be marked as changed. This happens before the close because the block is asked
        // for through the open list.
        FSSetListChanged(list);
        EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return key;
    }
    static std::int32_t Append(HSTORE store, std::int16_t id, const SEGMENT& seg)
    {
        return Append(store, id, &seg, sizeof seg);
    }

    // Lets `change` alter record `index` in place. The record is treated as a SEGMENT, so `id` has
    // to name a list of objects. A failed ASSERT leaves just this function; the caller carries on
    // with the record unedited.
    template <typename Change>
    static void Edit(HSTORE store, std::int16_t id, std::int32_t index, Change change)
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0));
        ASSERT_NE(seg, nullptr);
        change(seg);
        FSSetListChanged(list);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }

    fs::path m_folder;
};

TEST_F(IntegrityCheckTest, SoundPublicationPassesThePass)
{
    const std::string path = WritePublication("sound.g65", Damage::None);
    std::ostringstream report;
    EXPECT_EQ(CheckStoreFile(path.c_str(), report), 0) << report.str();
    // Three objects in the object list and one in the content list make the 4 objects in 2 lists.
    EXPECT_NE(report.str().find("last real save: page objects: 4 objects in 2 lists, no faults"),
              std::string::npos)
        << report.str();
}

TEST_F(IntegrityCheckTest, ProgramReportsEachFaultOnItsOwnLine)
{
    // `status` is the program's exit status: 0 for no problems, 1 once there are some. Each of
    // `lines` is searched for separately, so their order is not tested, and texts stop before a
    // key where its value is up to the store.
    struct Case {
        const char* name;
        Damage damage;
        int status;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"sound.g65", Damage::None, 0,
         {"last real save: page objects: 4 objects in 2 lists, no faults", "no problems found"}},
        {"content.g65", Damage::ContentKey, 1,
         {"last real save: page objects: 4 objects in 2 lists, 2 faults:",
          "  frame-content-missing: list 3, record 0, key ",
          ": its content key 999999 names no record of the frame-content list 4",
          "  content-orphan: list 4, record 0, key ", "2 problems found"}},
        {"thread.g65", Damage::OneWayThread, 1,
         {"1 fault:", "  thread-link-not-back: list 3, record 1, key ",
          "its next link names frame ", "1 problem found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WritePublication(c.name, c.damage);
        const RunResult run = RunCommand(lc::testpaths::Program("lcstore") + " check " + path);
        EXPECT_EQ(run.status, c.status) << run.output;
        for (const std::string& line : c.lines)
            EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
}

TEST_F(IntegrityCheckTest, UnreadableFileIsAProblem)
{
    const RunResult run = RunCommand(lc::testpaths::Program("lcstore") + " check " +
                                     (m_folder / "missing.g65").string());
    // A file that cannot be read counts as one problem, so the status is 1 as for a damaged
    // publication.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("cannot read the store stream"), std::string::npos) << run.output;
}

TEST_F(IntegrityCheckTest, StoreWithoutStateRecordIsNotChecked)
{
    // A root list of another type: no publication to judge, and no problem either.
    STOREDESC desc;
    ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
    desc.copy = nullptr;
    HSTORE store = 0;
    ASSERT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
    FreeStoreDesc(&desc);
    // As the sole list it is also the root list, and its type is not that of state records.
    NewList(store, kSegmentRecordType);
    const std::string path = (m_folder / "objects.g65").string();
    _FILESPEC target;
    ASSERT_EQ(MakeFileSpec(&target, path.c_str(), VMMakeFileType("G65")), 1);
    ASSERT_EQ(FSCopyStoreTo(store, nullptr, &target, "objects"), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);

    std::ostringstream report;
    EXPECT_EQ(CheckStoreFile(path.c_str(), report), 0) << report.str();
    EXPECT_NE(report.str().find("page objects: no publication state record, not checked"),
              std::string::npos)
        << report.str();
}

// A publication of the 6.0 layout is known to the catalogue, and the page-object pass, which
// reads the current records, leaves it alone instead of misreading its shorter records.
TEST_F(IntegrityCheckTest, SixPointZeroStoreIsKnownButNotReadAsCurrent)
{
    // Both forms of the older store description have to be treated alike.
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "variant" : "plain");
        STOREDESC desc;
        ASSERT_EQ(InitOldStoreDesc5(&desc, false, extended), lc::kNoErr);
        desc.copy = nullptr;
        HSTORE store = 0;
        ASSERT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
        FreeStoreDesc(&desc);
        const std::int16_t root = NewList(store, kDefaultsRecordType);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(store, root, 1, &list), lc::kNoErr);
        // Puts one record in a root list of the right type, so the format word is what must hold
        // the pass back. No content is written into the record here.
        ASSERT_EQ(FSInsertElements(list, -2, 1, 0, nullptr), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
        NewList(store, kSegmentRecordType);
        const std::string path = (m_folder / "old.lc6").string();
        _FILESPEC target;
        ASSERT_EQ(MakeFileSpec(&target, path.c_str(), VMMakeFileType("LC6")), 1);
        ASSERT_EQ(FSCopyStoreTo(store, nullptr, &target, "old"), lc::kNoErr);
        ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);

        std::ostringstream report;
        EXPECT_EQ(CheckStoreFile(path.c_str(), report), 0) << report.str();
        // Neither complaint may appear: one would mean that record sizes disagree with the
        // catalogue, the other that the format word is unknown.
        EXPECT_EQ(report.str().find("catalogue"), std::string::npos) << report.str();
        EXPECT_EQ(report.str().find("none of ours"), std::string::npos) << report.str();
        EXPECT_NE(report.str().find("not checked"), std::string::npos) << report.str();
        // Both rounds use the same file name, so the second starts without the first one's file.
        fs::remove(path);
    }
}

}  // namespace
