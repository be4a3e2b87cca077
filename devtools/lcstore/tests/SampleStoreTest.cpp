/*
 * Tests the writer of the sample store by reading back what it wrote, by giving it targets it has
 * to refuse, and by running the lcstore program on the result. The read-back goes from the file's
 * stream to an image in memory, from there to an opened store, and then to copies of its records.
 * Each test has a folder of its own, whose entries and file bytes are compared to show leftovers
 * or a changed target. The fixture registers the service providers first, since the built-in
 * defaults cannot be built without them.
 */
#include "devtools/lcstore/SampleStore.h"

#include "devtools/lcstore/StartUp.h"
#include "devtools/lcstore/StoreInspector.h"
#include "devtools/lcstore/tests/RunCommand.h"

#include "platform/base/tests/TestPaths.h"
#include "store/DefaultsRecord.h"
#include "store/Segment.h"
#include "store/StorageCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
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

// Reads in binary so that bytes compare exactly. A file that cannot be opened gives an empty
// string, the same as an empty file, so callers that need the difference test for a regular file
// first.
std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in the folder, so a test can tell that nothing was left beside the target.
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no particular order; sorting makes two listings
    // comparable. A dangling link is listed too, since its name is read and not its target.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives a test an empty folder and a path in it where no file exists yet, which is what the writer
// requires of its target.
class SampleStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() /
                   ("lcstore-sample-test-" + std::to_string(::getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_path = (m_folder / "sample.g65").string();
        // Without this BuildDefaultsRecord fails with kErrServiceMissing, and the sample's root
        // record is made of those defaults.
        ASSERT_EQ(RegisterServiceProviders(), lc::kNoErr);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
    std::string m_path;
};

TEST_F(SampleStoreTest, WritesAStoreThatPassesItsCheck)
{
    SampleStore made;
    ASSERT_EQ(WriteSampleStore(m_path.c_str(), &made), lc::kNoErr);
    // The target is the sole entry, so no temporary file was left beside it.
    EXPECT_EQ(Entries(m_folder), std::vector<std::string>{"sample.g65"});
    EXPECT_EQ(made.objectKinds,
              (std::vector<std::uint8_t>{kSegKindBox, kSegKindEllipse, kSegKindLine}));

    std::ostringstream report;
    EXPECT_EQ(CheckStoreFile(m_path.c_str(), report), 0) << report.str();
    EXPECT_NE(report.str().find("last real save: structure and checksums ok, 2 lists, records ok"),
              std::string::npos)
        << report.str();

    std::vector<std::uint8_t> image;
    ASSERT_EQ(ReadStoreStream(m_path.c_str(), &image), lc::kNoErr);
    InspectedStore store;
    ASSERT_EQ(OpenInspectedStore(image, m_path.c_str(), StoreRoot::LastSave, &store),
              lc::kNoErr);
    EXPECT_EQ(FSFileVersion(store.store), 0x8632);
    EXPECT_EQ(FSRootListId(store.store), made.rootListId);
    const std::vector<ListSummary> lists = GetListSummaries(store);
    // Fatal, because the lines below index the vector. The summaries come sorted by id, so the
    // root list, made first, is at 0 and the object list at 1.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].id, made.rootListId);
    EXPECT_EQ(lists[0].type, kDefaultsRecordType);
    EXPECT_EQ(lists[0].recordSize, kDefaultsRecordSize);
    EXPECT_EQ(lists[0].count, 1u);
    EXPECT_EQ(lists[1].id, made.objectListId);
    EXPECT_EQ(lists[1].type, kSegmentRecordType);
    EXPECT_EQ(lists[1].recordSize, sizeof(SEGMENT));
    EXPECT_EQ(lists[1].count, 3u);

    // The root list holds the built-in defaults as they are.
    DEFAULTSREC builtIn;
    ASSERT_EQ(BuildDefaultsRecord(&builtIn), lc::kNoErr);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(store.store, made.rootListId, 0, &list), lc::kNoErr);
    DEFAULTSREC stored;
    ASSERT_EQ(FSReadBytes(list, 0, 1, &stored), lc::kNoErr);
    // Compares the whole record byte for byte with one built afresh in this test, so a single
    // changed field is enough to fail.
    EXPECT_EQ(std::memcmp(&stored, &builtIn, sizeof stored), 0);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);

    // Each object is a stored object of its kind with its own key, lying on the right page,
    // and a line's end points lie inside its bounds.
    ASSERT_EQ(FSOpenList(store.store, made.objectListId, 0, &list), lc::kNoErr);
    SEGMENT objects[3];
    ASSERT_EQ(FSReadBytes(list, 0, 3, objects), lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    const ShortRect page = builtIn.rightPage;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SEGMENT& seg = objects[i];
        EXPECT_EQ(GetSegKind(seg), made.objectKinds[i]);
        // Comparing the masked value with the mask demands both flags; a plain test for non-zero
        // would pass with one of them.
        EXPECT_EQ(seg.flags & (kSegShown | kSegMarqueeSelectable),
                  kSegShown | kSegMarqueeSelectable);
        EXPECT_EQ(seg.flags & (kSegSelected | kSegDeleted), 0);
        const ShortRect bounds = seg.bounds;
        EXPECT_LT(bounds.left, bounds.right);
        EXPECT_LT(bounds.top, bounds.bottom);
        EXPECT_TRUE(RectContains16(&page, &bounds));
        EXPECT_FALSE(HasStoredTransform(seg));
        // The EXPECT macros take their arguments by reference, and a reference cannot be bound to
        // a packed field, hence the local copies here and for the bounds and points.
        const std::int32_t contentKey = seg.contentKey;   // copied out of the packed record
        const std::int32_t key = seg.key;
        EXPECT_EQ(contentKey, -1);
        // The store does not issue ids from -15 to 0, so a key of 0 would mean that the record
        // never got its own.
        EXPECT_GT(key, 0);
        if (GetSegKind(seg) == kSegKindLine) {
            const ShortPoint start = seg.line.start;
            const ShortPoint end = seg.line.end;
            // One rectangle spanned by both end points lets a single containment test cover the
            // two of them. The check after it rules out a line without horizontal extent.
            const ShortRect ends(start, end);
            EXPECT_TRUE(RectContains16(&bounds, &ends));
            EXPECT_NE(ends.left, ends.right);
        }
    }
    const std::int32_t keys[3] = {objects[0].key, objects[1].key, objects[2].key};
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(keys[1], keys[2]);
    // The third comparison is needed because inequality does not carry over: keys 5, 6 and 5 would
    // pass the first two.
    EXPECT_NE(keys[0], keys[2]);
    // The lists opened above are closed by now; the store handle goes last.
    CloseInspectedStore(&store);
}

// Whatever already stands at the path, the writer has to answer kErrSampleExists, leave the target
// as it was and add nothing to the folder.
TEST_F(SampleStoreTest, NeverReplacesWhatIsThere)
{
    struct Case {
        const char* what;
        void (*make)(const fs::path& path);
    };
    // The dangling link is the subtle case: an existence test that follows links reports nothing
    // there, although the name is taken. The empty file shows that having no content does not make
    // a target free.
    const Case cases[] = {
        {"a file", [](const fs::path& p) { std::ofstream(p) << "the user's own words\n"; }},
        {"an empty file", [](const fs::path& p) { std::ofstream{p}; }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a dangling link", [](const fs::path& p) { fs::create_symlink("nowhere.g65", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case made, be it a file, a folder or a link; a link is removed
        // itself, not followed.
        fs::remove_all(m_path);
        c.make(m_path);
        // A folder and a dangling link have no text to compare, so for them the folder listing is
        // the evidence.
        const std::string before = fs::is_regular_file(m_path) ? FileText(m_path) : "";
        const std::vector<std::string> entries = Entries(m_folder);

        SampleStore made;
        // Plants a value that a successful or skipped reset could not be confused with: finding -1
        // afterwards proves that the failed call cleared the result.
        made.rootListId = 7;
        EXPECT_EQ(WriteSampleStore(m_path.c_str(), &made), kErrSampleExists);
        EXPECT_EQ(made.rootListId, -1);
        EXPECT_TRUE(made.objectKinds.empty());
        EXPECT_EQ(Entries(m_folder), entries);
        if (fs::is_regular_file(m_path)) {
            EXPECT_EQ(FileText(m_path), before);
        }
    }
}

TEST_F(SampleStoreTest, FailureLeavesNothingBehind)
{
    SampleStore made;
    const fs::path missing = m_folder / "no-such-folder" / "sample.g65";
    // The parent folder does not exist, and the empty listing below shows that the writer did not
    // create it.
    EXPECT_EQ(WriteSampleStore(missing.c_str(), &made), kErrNotOpened);
    EXPECT_TRUE(Entries(m_folder).empty());

    EXPECT_EQ(WriteSampleStore(nullptr, &made), lc::kErrRefused);
    EXPECT_EQ(WriteSampleStore("", &made), lc::kErrRefused);
    EXPECT_EQ(WriteSampleStore(m_path.c_str(), nullptr), lc::kErrRefused);
    // A path ending in a slash names a folder and leaves no file name to write to.
    EXPECT_EQ(WriteSampleStore((m_folder.string() + "/new/").c_str(), &made), lc::kErrRefused);

    // A path the file spec cannot hold.
    const std::string longName = (m_folder / std::string(250, 'x')).string();
    // Common file systems allow names of 255 bytes, so 250 characters would be acceptable to them
    // and the limit met here is the file spec's. The exact code is left open.
    EXPECT_NE(WriteSampleStore(longName.c_str(), &made), lc::kNoErr);
    EXPECT_TRUE(Entries(m_folder).empty());
}

// Runs the commands in sequence on one path: the first call creates the file, lists and check read
// it, and the second sample call has to fail without changing a byte.
TEST_F(SampleStoreTest, ProgramWritesOnlyNewFiles)
{
    const std::string lcstore = lc::testpaths::Program("lcstore");
    RunResult run = RunCommand(lcstore + " sample " + m_path);
    ASSERT_EQ(run.status, 0) << run.output;
    // The root list takes id 1, so the objects are in list 2.
    EXPECT_NE(run.output.find("object list 2 (box, ellipse, line)"), std::string::npos)
        << run.output;
    const std::string written = FileText(m_path);

    run = RunCommand(lcstore + " lists " + m_path);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("root list 1, 2 lists"), std::string::npos) << run.output;
    run = RunCommand(lcstore + " check " + m_path);
    EXPECT_EQ(run.status, 0) << run.output;

    run = RunCommand(lcstore + " sample " + m_path);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("already exists"), std::string::npos) << run.output;
    EXPECT_EQ(FileText(m_path), written);

    // A missing path, an option that sample does not take and a second path are usage errors. They
    // end with status 2, apart from the 1 of a command that was understood but failed.
    for (const char* usage : {" sample", " sample --newest x.g65", " sample a.g65 b.g65"}) {
        SCOPED_TRACE(usage);
        run = RunCommand(lcstore + usage);
        EXPECT_EQ(run.status, 2) << run.output;
    }
    EXPECT_EQ(Entries(m_folder), std::vector<std::string>{"sample.g65"});
}

// A compound-file reader nobody here wrote finds the store stream in the sample.
TEST_F(SampleStoreTest, OutsideReaderFindsTheStoreStream)
{
    // The probe fails alike when the interpreter or the module is absent, and the test is then
    // skipped instead of failed.
    if (RunCommand("/usr/bin/python3 -c 'import olefile'").status != 0)
        GTEST_SKIP() << "python3 with olefile is not installed";
    SampleStore made;
    ASSERT_EQ(WriteSampleStore(m_path.c_str(), &made), lc::kNoErr);
    std::vector<std::uint8_t> image;
    ASSERT_EQ(ReadStoreStream(m_path.c_str(), &image), lc::kNoErr);

    // The script prints one line for each stream, with its name and its size in bytes; the path
    // reaches it as its first argument.
    const RunResult run = RunCommand(
        "/usr/bin/python3 -c 'import olefile, sys\n"
        "f = olefile.OleFileIO(sys.argv[1])\n"
        "for s in f.listdir(): print(\"/\".join(s), f.get_size(\"/\".join(s)))' " +
        m_path);
    ASSERT_EQ(run.status, 0) << run.output;
    // Comparing the entire output also proves that the file holds no other stream, and that the
    // size the outside reader sees equals the number of bytes ReadStoreStream returned.
    EXPECT_EQ(run.output, "Leafcraft " + std::to_string(image.size()) + "\n");
}

}  // namespace
