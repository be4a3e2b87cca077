/*
 * Checks the store inspector against real compound files as well as record bytes built by hand.
 * The fixture registers the storage callbacks, creates a small store through the store library and
 * copies it to a file in a folder of its own. Tests then read that file back through the
 * inspector's functions or through the lcstore program. The list ids and the open store handle
 * live in the fixture, so a test calls WriteSample before it uses them. The store must be closed
 * again before anything else reads the file.
 */
#include "devtools/lcstore/StoreInspector.h"

#include "devtools/lcstore/tests/RunCommand.h"

#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"

#include "platform/base/tests/TestPaths.h"
#include "platform/memory/FileSpecOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A path that cannot be opened gives an empty vector, not a test failure.
std::vector<char> FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The arguments go onto the command line as one string, so the caller puts the spaces between
// them.
RunResult RunLcStore(const std::string& arguments)
{
    return RunCommand(lc::testpaths::Program("lcstore") + " " + arguments);
}

// A publication-like store written to a real compound file: the root list (one type-24
// record), three page objects (type 25) and a character stream "Hello, store".
class StoreInspectorTest : public testing::Test {
protected:
    // The process id and the test name together keep tests that run at the same time out of each
    // other's folder.
    void SetUp() override
    {
        ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
        m_folder = fs::temp_directory_path() /
                   ("lcstore-test-" + std::to_string(::getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that was cut short may have left a folder of this name.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_path = (m_folder / "sample.g65").string();
    }

    void TearDown() override
    {
        // The handle is nonzero here only when a test stopped before CloseStore succeeded. The
        // store is closed before its folder is removed, because it still holds the file.
        if (m_store != 0) {
            EXPECT_EQ(FSCloseStore(m_store, 1), lc::kNoErr);
        }
        fs::remove_all(m_folder);
    }

    // Builds the store in memory, lets `change` alter it, and writes it to m_path. The store
    // stays open on that file with keepOpen (and holds it: nothing else may read it then).
    template <typename Change>
    void WriteSample(Change change, bool keepOpen = false)
    {
        // An ASSERT that fails in this helper leaves only the helper; the calling test records the
        // failure and goes on.
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        desc.copy = nullptr;
        ASSERT_EQ(FSCreateStore(&desc, &m_store), lc::kNoErr);
        FreeStoreDesc(&desc);

        ASSERT_EQ(FSNewList(m_store, 24, &m_rootList), lc::kNoErr);
        AppendRecords(m_rootList, 1);
        ASSERT_EQ(FSNewList(m_store, 25, &m_objectList), lc::kNoErr);
        AppendRecords(m_objectList, 3);
        ASSERT_EQ(FSNewList(m_store, 13, &m_textList), lc::kNoErr);
        HSTORELIST text = 0;
        ASSERT_EQ(FSOpenList(m_store, m_textList, 1, &text), lc::kNoErr);
        // 12 counts the characters without the terminating NUL. The list holds one-byte records,
        // so each character is a record: index 0 is 'H' and index 11 the last 'e'.
        ASSERT_EQ(FSInsertBytes(text, -2, 12, 0, "Hello, store"), lc::kNoErr);
        ASSERT_EQ(FSCloseList(text), lc::kNoErr);
        // Runs once the three list ids are known and before the copy, so whatever it alters
        // reaches the file.
        change();

        _FILESPEC target;
        // MakeFileSpec answers 1 for success, unlike the store calls around it, which answer
        // kNoErr.
        ASSERT_EQ(MakeFileSpec(&target, m_path.c_str(), VMMakeFileType("G65")), 1);
        ASSERT_EQ(FSCopyStoreTo(m_store, nullptr, &target, "sample"), lc::kNoErr);
        if (!keepOpen)
            CloseStore();
    }
    void WriteSample()
    {
        WriteSample([] {});
    }

    void CloseStore()
    {
        ASSERT_EQ(FSCloseStore(m_store, 1), lc::kNoErr);
        // Zero tells TearDown that nothing is left to close. If the close fails, the assertion
        // returns first and TearDown tries once more.
        m_store = 0;
    }

    void AppendRecords(std::int16_t listId, std::uint32_t count)
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(m_store, listId, 1, &list), lc::kNoErr);
        ASSERT_EQ(FSInsertElements(list, -2, count, 0, nullptr), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }

    // Uses EXPECT throughout, since ASSERT returns without a value and does not compile in a
    // function that answers one. It needs m_store open, so it is called from inside the `change`
    // callback.
    std::int32_t IdAt(std::int16_t listId, std::int32_t index)
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_store, listId, 0, &list), lc::kNoErr);
        const std::int32_t id = FSIdAtIndex(list, index);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return id;
    }

    // A failure here is recorded but does not stop the test, so a test that relies on the handle
    // checks it itself. The caller releases the result with CloseInspectedStore.
    InspectedStore Open(StoreRoot root)
    {
        std::vector<std::uint8_t> image;
        EXPECT_EQ(ReadStoreStream(m_path.c_str(), &image), lc::kNoErr);
        InspectedStore store;
        EXPECT_EQ(OpenInspectedStore(image, m_path.c_str(), root, &store), lc::kNoErr);
        return store;
    }

    fs::path m_folder;
    std::string m_path;
    // Zero means no store is open.
    HSTORE m_store = 0;
    std::int16_t m_rootList = -1;
    std::int16_t m_objectList = -1;
    std::int16_t m_textList = -1;
};

TEST_F(StoreInspectorTest, ListsEveryListWithItsTypeSizeAndCount)
{
    WriteSample();
    InspectedStore store = Open(StoreRoot::LastSave);
    ASSERT_NE(store.store, 0u);
    EXPECT_FALSE(store.hasCheckpoint);

    const std::vector<ListSummary> lists = GetListSummaries(store);
    // The loop below indexes `want` by position, so a wrong number of lists has to stop the test
    // here.
    ASSERT_EQ(lists.size(), 3u);
    struct Want {
        std::int16_t id;
        std::uint8_t type;
        std::uint16_t size;
        std::uint32_t count;
    };
    // Rows stand in the order WriteSample creates the lists. The count is in records, so the text
    // list shows 12 records of size 1, not one string.
    const Want want[] = {{m_rootList, 24, 2474, 1}, {m_objectList, 25, 258, 3},
                         {m_textList, 13, 1, 12}};
    for (std::size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lists[i].id, want[i].id);
        EXPECT_EQ(lists[i].type, want[i].type);
        EXPECT_EQ(lists[i].recordSize, want[i].size);
        EXPECT_EQ(lists[i].count, want[i].count);
    }
    std::ostringstream text;
    PrintLists(store, text);
    EXPECT_NE(text.str().find("format word 0x8632"), std::string::npos) << text.str();
    CloseInspectedStore(&store);
}

TEST_F(StoreInspectorTest, DumpsARecordInHex)
{
    std::int32_t id = 0;
    // The id is read inside the callback because WriteSample closes the store before it returns.
    WriteSample([&] { id = IdAt(m_objectList, 2); });
    InspectedStore store = Open(StoreRoot::LastSave);

    std::ostringstream text;
    ASSERT_EQ(PrintRecord(store, m_textList, 4, text), lc::kNoErr);
    EXPECT_NE(text.str().find("0000  6F"), std::string::npos) << text.str();   // 'o'

    // A page object's id sits in its last four bytes, 254-257: the end of line 0x00F0 and
    // the start of line 0x0100.
    std::ostringstream object;
    ASSERT_EQ(PrintRecord(store, m_objectList, 2, object), lc::kNoErr);
    ASSERT_GT(id, 0);
    ASSERT_LT(id, 0x10000);
    char idBytes[64];
    std::snprintf(idBytes, sizeof idBytes, "%02X %02X  ................\n0100  00 00",
                  unsigned(id & 0xFF), unsigned(id >> 8));
    EXPECT_NE(object.str().find(idBytes), std::string::npos) << object.str();

    std::ostringstream none;
    // Index 3 is one past the last of the three page objects, and 999 is no list of the sample.
    // Both calls share one stream, which must stay empty: a refused dump prints nothing.
    EXPECT_EQ(PrintRecord(store, m_objectList, 3, none), kErrStoreNoElement);
    EXPECT_EQ(PrintRecord(store, 999, 0, none), kErrStoreNoList);
    EXPECT_TRUE(none.str().empty());
    CloseInspectedStore(&store);
}

TEST_F(StoreInspectorTest, SoundFileHasNoProblems)
{
    WriteSample();
    std::ostringstream report;
    EXPECT_EQ(CheckStoreFile(m_path.c_str(), report), 0) << report.str();
    EXPECT_NE(report.str().find("no problems found"), std::string::npos) << report.str();
}

// The library gives a record whose id was overwritten through a pointer a fresh one, so a
// file with such ids is made only by damage the checksums miss; the records are built here.
TEST(FindIdProblemsTest, SharedAndUnissuedIds)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> ids;
        std::vector<std::string> problems;
    };
    // A repeated id is reported against the first record that holds it, so three holders of 17
    // give two lines, both naming record 0. The accepted -16 and the refused -15 pin the edge of
    // the negative range.
    const Case cases[] = {
        {"distinct", {17, 18, -16, 0x7FFFFFFF}, {}},
        {"shared", {17, 18, 17, 17},
         {"list 2 (type 25): records 0 and 2 share id 17",
          "list 2 (type 25): records 0 and 3 share id 17"}},
        {"unissued", {0, -15, -1, 5},
         {"list 2 (type 25): record 0 has id 0, which the store never issues",
          "list 2 (type 25): record 1 has id -15, which the store never issues",
          "list 2 (type 25): record 2 has id -1, which the store never issues"}},
    };
    constexpr std::uint16_t kSize = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler shows up a read from the wrong place: taking the first four bytes of each
        // record would make all of them share one id.
        std::vector<std::uint8_t> records(c.ids.size() * kSize, 0xEE);
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            // Converted to unsigned so that the shifts below give the two's complement bytes of
            // negative ids: -16 becomes F0 FF FF FF in bytes 4 to 7, the last four of the record.
            const auto id = static_cast<std::uint32_t>(c.ids[i]);
            for (int b = 0; b < 4; ++b)
                records[i * kSize + 4 + b] = static_cast<std::uint8_t>(id >> (8 * b));
        }
        const ListSummary list{2, 25, kSize, static_cast<std::uint32_t>(c.ids.size())};
        EXPECT_EQ(FindIdProblems(list, records.data()), c.problems);
    }
    // Records too short to hold an id have none to check.
    const std::uint8_t bytes[3] = {0, 0, 0};
    // Read as ids, these zero bytes would be both shared and unissued, so an empty answer shows
    // that the record size is looked at first.
    EXPECT_TRUE(FindIdProblems(ListSummary{3, 13, 1, 3}, bytes).empty());
}

TEST_F(StoreInspectorTest, DamagedBlockIsReported)
{
    WriteSample();

    // Change one character of the stored text behind the library's back.
    std::vector<std::uint8_t> image;
    // The image serves only to find where the text lies in the stream; the change itself goes to
    // the file.
    ASSERT_EQ(ReadStoreStream(m_path.c_str(), &image), lc::kNoErr);
    const std::string text = "Hello, store";
    const auto at = std::search(image.begin(), image.end(), text.begin(), text.end());
    ASSERT_NE(at, image.end());
    const auto offset = static_cast<std::uint32_t>(at - image.begin());
    _FILESPEC spec;
    ASSERT_EQ(MakeFileSpec(&spec, m_path.c_str(), VMMakeFileType("G65")), 1);
    ASSERT_EQ(smCDOpen(&spec, 1), lc::kNoErr);
    // One byte replaces another, 'H' by 'J', so no length or offset changes and only a checksum
    // can give the damage away.
    ASSERT_EQ(smCDWrite(&spec, offset, 1, "J"), lc::kNoErr);
    // The byte has to be in the file, and the file closed, before CheckStoreFile opens it by path.
    ASSERT_EQ(smCDFlush(&spec), lc::kNoErr);
    ASSERT_EQ(smCDClose(&spec), lc::kNoErr);

    std::ostringstream report;
    EXPECT_EQ(CheckStoreFile(m_path.c_str(), report), 1);
    EXPECT_NE(report.str().find("damaged"), std::string::npos) << report.str();
}

TEST_F(StoreInspectorTest, ReadsBothStatesOfAFileWithAnIntermediateCommit)
{
    // The store stays open on the file, so the list added next belongs to a later state than the
    // one already saved there.
    WriteSample([] {}, true);
    std::int16_t extra = -1;
    ASSERT_EQ(FSNewList(m_store, 49, &extra), lc::kNoErr);
    AppendRecords(extra, 2);
    // Commits the fourth list without replacing the last save: below, LastSave still finds three
    // lists while Newest finds four.
    ASSERT_EQ(FSSaveStore(m_store, 0, 0), lc::kNoErr);
    CloseStore();

    InspectedStore saved = Open(StoreRoot::LastSave);
    EXPECT_TRUE(saved.hasCheckpoint);
    EXPECT_EQ(GetListSummaries(saved).size(), 3u);
    CloseInspectedStore(&saved);

    InspectedStore newest = Open(StoreRoot::Newest);
    const std::vector<ListSummary> lists = GetListSummaries(newest);
    // Stops here on a wrong count, because back() on an empty vector is undefined.
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists.back().type, 49);
    EXPECT_EQ(lists.back().count, 2u);
    CloseInspectedStore(&newest);

    std::ostringstream report;
    EXPECT_EQ(CheckStoreFile(m_path.c_str(), report), 0) << report.str();
    EXPECT_NE(report.str().find("intermediate commit: structure and checksums ok, 4 lists"),
              std::string::npos)
        << report.str();
}

TEST_F(StoreInspectorTest, FilesThatHoldNoStoreAreRefused)
{
    const fs::path text = m_folder / "notes.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(text) << "not a compound file\n";
    std::vector<std::uint8_t> image;
    EXPECT_EQ(ReadStoreStream(text.c_str(), &image), kErrNotCompoundFile);
    EXPECT_TRUE(image.empty());

    std::ostringstream report;
    EXPECT_EQ(CheckStoreFile(text.c_str(), report), 1);

    // Bytes that are no store at all.
    InspectedStore store;
    // Hands the bytes over directly, so the refusal comes from the store format and not from the
    // compound file around it.
    EXPECT_EQ(OpenInspectedStore(std::vector<std::uint8_t>(2048, 0x5A), "x.g65",
                                 StoreRoot::LastSave, &store),
              kErrStoreNotStore);
    // A refused open leaves the handle at zero, so there is nothing to close.
    EXPECT_EQ(store.store, 0u);
}

TEST_F(StoreInspectorTest, InspectionRestoresTheRegisteredCallbacks)
{
    WriteSample();
    const StorageCallbacks* before = VMGetStorageCallbacks();
    ASSERT_NE(before, nullptr);
    // Keeps the procedure itself, so the comparison does not depend on the table staying at one
    // address or unchanged.
    const SMOpenProc open = before->open;
    InspectedStore store = Open(StoreRoot::LastSave);
    CloseInspectedStore(&store);
    ASSERT_NE(VMGetStorageCallbacks(), nullptr);
    EXPECT_EQ(VMGetStorageCallbacks()->open, open);
}

TEST_F(StoreInspectorTest, ProgramNeverChangesTheFile)
{
    WriteSample();
    const std::vector<char> before = FileBytes(m_path);
    // Writing the same bytes back would pass the content comparison but move this time.
    const auto stamp = fs::last_write_time(m_path);

    struct Case {
        std::string arguments;
        int status;
        const char* output;
    };
    const std::string text = std::to_string(m_textList);
    // Status 0 is success, 1 a file or record that cannot be read, 2 a wrong command line. Index
    // 12 is one past the text and gives 1, while list id 0 and the word "x" are refused as
    // arguments and give 2.
    const Case cases[] = {
        {"lists " + m_path, 0, "3 lists"},
        {"lists --newest " + m_path, 0, "3 lists"},
        {"dump " + m_path + " " + text + " 0", 0, "0000  48"},
        {"dump " + m_path + " " + text + " 12", 1, "no record at that index"},
        {"check " + m_path, 0, "no problems found"},
        {"dump " + m_path + " " + text + " x", 2, "usage"},
        {"dump " + m_path + " 0 0", 2, "usage"},
        {"lists --bogus " + m_path, 2, "usage"},
        {"remove " + m_path, 2, "usage"},
        {"lists " + (m_folder / "missing.g65").string(), 1, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult run = RunLcStore(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    }
    // Compared after the whole table has run, so the refused commands, "remove" among them, are
    // covered too.
    EXPECT_EQ(FileBytes(m_path), before);
    EXPECT_EQ(fs::last_write_time(m_path), stamp);
}

}  // namespace
