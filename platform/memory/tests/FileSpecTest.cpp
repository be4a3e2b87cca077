/*
 * Exercises the file-spec operations against the real file system: building a spec, comparing,
 * deleting and preparing files, and asking about folders, free space and volume flags. Tests that
 * need files work in a temporary folder that the fixture makes before each test and removes
 * afterwards. Refusals are checked by their code and, in several tests, by what they leave in the
 * caller's output.
 */
#include "platform/memory/FileSpecOps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/statvfs.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A separate folder for each test lets them reuse fixed names such as a.g65 without meeting each
// other's files.
class FileSpecTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so it needs this writable string, which
        // afterwards holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "lc-filespec-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }

    void TearDown() override
    {
        // The error_code overload does not throw on a file system error, so a failed cleanup does
        // not fail the test. Symbolic links are removed, not followed, which matters for the link
        // that points back at this folder.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string MakeFile(const std::string& name, const std::string& content = "x")
    {
        const std::string path = m_dir + "/" + name;
        // The temporary stream closes at the end of the statement, so the content is written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; a path that
    // does not fit is reported and the test goes on.
    static _FILESPEC Spec(const std::string& path)
    {
        _FILESPEC spec{};
        EXPECT_EQ(VMMakeFileSpec(&spec, path.c_str(), VMMakeFileType("G65")), lc::kNoErr);
        return spec;
    }

    std::string m_dir;
};

TEST_F(FileSpecTest, MakesAFreshSpecFromThePathAndType)
{
    _FILESPEC spec;
    // The nonzero fill makes the zero checks below meaningful: each of those bytes must have been
    // written by the call.
    std::memset(&spec, 0xA5, sizeof spec);   // a spec reused with open handles and a mark
    const std::string path = m_dir + "/pub.g65";
    ASSERT_EQ(VMMakeFileSpec(&spec, path.c_str(), VMMakeFileType("T65")), lc::kNoErr);

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&spec);
    EXPECT_EQ(spec.mark, 0);
    EXPECT_EQ(spec.flags, 0);
    EXPECT_EQ(std::memcmp(bytes + 8, "T65", 4), 0) << "type code at offset 8, letters in order";
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 16), path.c_str());
    EXPECT_EQ(spec.storage, 0u);
    EXPECT_EQ(spec.stream, 0u);
    EXPECT_EQ(spec.pool, 0u);
    // Runs from the path's NUL through the rest of the path field and the reserved bytes 276-279,
    // so nothing of an earlier, longer path may remain.
    for (std::size_t i = 16 + path.size(); i < 280; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST_F(FileSpecTest, PathsOfUpTo259BytesAreKeptWholeAndLongerOnesRefused)
{
    struct Case {
        std::size_t length;
        lc::ErrCode expected;
        const char* what;
    };
    // The path field has 260 bytes, one of them for the NUL, so 259 is accepted and 260 is
    // refused.
    const Case cases[] = {
        {0, lc::kNoErr, "empty: a store without a file yet"},
        {1, lc::kNoErr, "one byte"},
        {259, lc::kNoErr, "longest that fits with its NUL"},
        {260, kErrSpecBadPath, "one byte too long"},
        {4000, kErrSpecBadPath, "far too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path(c.length, 'p');
        _FILESPEC spec{};
        spec.mark = 7;   // shows whether a refusal left the file spec alone
        EXPECT_EQ(VMMakeFileSpec(&spec, path.c_str(), 0), c.expected);
        if (c.expected == lc::kNoErr) {
            EXPECT_EQ(std::string(spec.path), path);
            EXPECT_EQ(spec.mark, 0);
        } else {
            EXPECT_EQ(spec.mark, 7);
            EXPECT_EQ(spec.path[0], '\0');
        }
    }
    _FILESPEC spec{};
    EXPECT_EQ(VMMakeFileSpec(&spec, nullptr, 0), kErrSpecBadPath);
    EXPECT_EQ(VMMakeFileSpec(nullptr, "a", 0), lc::kErrRefused);
    // A multi-byte UTF-8 name is kept byte for byte.
    ASSERT_EQ(VMMakeFileSpec(&spec, "/tmp/\xEC\xB6\x9C\xED\x8C\x90.g65", 0), lc::kNoErr);
    EXPECT_STREQ(spec.path, "/tmp/\xEC\xB6\x9C\xED\x8C\x90.g65");
}

TEST_F(FileSpecTest, SameFileComparesFilesNotSpellings)
{
    const std::string file = MakeFile("a.g65");
    const std::string other = MakeFile("b.g65");
    // The folder must exist for "sub/.." to name a real place on disk.
    fs::create_directory(m_dir + "/sub");
    fs::create_hard_link(file, m_dir + "/hard.g65");
    fs::create_symlink(file, m_dir + "/soft.g65");
    fs::create_directory_symlink(m_dir, m_dir + "/loop");
    const std::string relative = fs::relative(file, fs::current_path()).string();

    struct Case {
        std::string a, b;
        std::int16_t same;
        const char* what;
    };
    // Names that do not exist can still match when they lead to the same place. The "case differs"
    // row needs a case-sensitive file system, because A.g65 is never created.
    const Case cases[] = {
        {file, file, 1, "identical paths"},
        {file, m_dir + "/./sub/../a.g65", 1, "dot and dot-dot"},
        {file, m_dir + "//a.g65", 1, "doubled slash"},
        {file, relative, 1, "relative to the working folder"},
        {file, m_dir + "/hard.g65", 1, "hard link"},
        {file, m_dir + "/soft.g65", 1, "symbolic link"},
        {file, m_dir + "/loop/a.g65", 1, "through a linked folder"},
        {file, other, 0, "two files"},
        {file, m_dir + "/A.g65", 0, "case differs"},
        {file, m_dir + "/missing.g65", 0, "one missing"},
        {m_dir + "/new.g65", m_dir + "/sub/../new.g65", 1, "both missing, same place"},
        {m_dir + "/new.g65", m_dir + "/new2.g65", 0, "both missing, different names"},
        {"", "", 0, "empty paths name no file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const _FILESPEC a = Spec(c.a);
        const _FILESPEC b = Spec(c.b);
        EXPECT_EQ(VMSameFile(&a, &b), c.same);
        // The answer must not depend on the order of the arguments.
        EXPECT_EQ(VMSameFile(&b, &a), c.same);
    }

    _FILESPEC unterminated = Spec(file);
    // Fills the whole field and leaves no NUL. Such a spec names no file, so it does not even
    // match itself.
    std::memset(unterminated.path, 'a', kFileSpecPathSize);
    const _FILESPEC good = Spec(file);
    EXPECT_EQ(VMSameFile(&unterminated, &unterminated), 0);
    EXPECT_EQ(VMSameFile(&good, nullptr), 0);
}

TEST_F(FileSpecTest, DeleteRemovesOnlyAFile)
{
    const std::string file = MakeFile("a.g65");
    fs::create_directory(m_dir + "/folder");

    _FILESPEC spec = Spec(file);
    EXPECT_EQ(VMDeleteFile(&spec), lc::kNoErr);
    EXPECT_FALSE(fs::exists(file));
    // The spec still holds the path after the deletion, so the second call reaches the file system
    // and finds nothing.
    EXPECT_EQ(VMDeleteFile(&spec), kErrSpecNoFile) << "already gone";

    spec = Spec(m_dir + "/folder");
    EXPECT_EQ(VMDeleteFile(&spec), kErrSpecRefused);
    EXPECT_TRUE(fs::is_directory(m_dir + "/folder"));

    // A missing folder gives the same code as a missing file.
    spec = Spec(m_dir + "/nowhere/a.g65");
    EXPECT_EQ(VMDeleteFile(&spec), kErrSpecNoFile);
    spec = Spec("");
    EXPECT_EQ(VMDeleteFile(&spec), kErrSpecBadPath);
    std::memset(spec.path, 'a', kFileSpecPathSize);
    EXPECT_EQ(VMDeleteFile(&spec), kErrSpecBadPath);
    EXPECT_EQ(VMDeleteFile(nullptr), lc::kErrRefused);
}

TEST(FileSpecFolderTest, FolderOfAPath)
{
    struct Case {
        const char* path;
        const char* folder;
    };
    // A trailing slash does not count as an empty last name: "/a/b/" gives "/a". Doubled slashes
    // before the last name are dropped with it, the root is its own folder, and a path without a
    // slash gives ".".
    const Case cases[] = {
        {"/a/b/c.g65", "/a/b"},
        {"/a/b/", "/a"},
        {"/a//b.g65", "/a"},
        {"/c.g65", "/"},
        {"/", "/"},
        {"//c", "/"},
        {"c.g65", "."},
        {"", "."},
        {"a/c.g65", "a"},
        {"../c.g65", ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char folder[kFileSpecPathSize] = "junk";
        EXPECT_EQ(VMGetPathFolder(c.path, folder, sizeof folder), lc::kNoErr);
        EXPECT_STREQ(folder, c.folder);
    }

    // Five bytes hold "/abc" and its NUL exactly; "/abcd" needs six, and the refusal leaves an
    // empty string, not a cut-off folder.
    char small[5] = "junk";
    EXPECT_EQ(VMGetPathFolder("/abcd/e", small, sizeof small), lc::kErrRefused);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(VMGetPathFolder("/abc/e", small, sizeof small), lc::kNoErr);
    EXPECT_STREQ(small, "/abc");
    // The folder of this path would be ".", which fits in the buffer, so the refusal comes from
    // the length of the path alone.
    const std::string tooLong(260, 'x');
    EXPECT_EQ(VMGetPathFolder(tooLong.c_str(), small, sizeof small), kErrSpecBadPath);
    EXPECT_EQ(VMGetPathFolder(nullptr, small, sizeof small), kErrSpecBadPath);
    EXPECT_EQ(VMGetPathFolder("/a/b", nullptr, 10), lc::kErrRefused);
}

TEST_F(FileSpecTest, PrepareChecksTheFolderAndMakesNothing)
{
    // Serves both as a file that may be replaced and as a parent that is not a folder.
    const std::string plain = MakeFile("plain");
    fs::create_directory(m_dir + "/folder");
    struct Case {
        std::string path;
        lc::ErrCode expected;
        const char* what;
    };
    const Case cases[] = {
        {m_dir + "/new.g65", lc::kNoErr, "new file in an existing folder"},
        {plain, lc::kNoErr, "existing file, to be replaced"},
        {m_dir + "/missing/new.g65", kErrSpecNoFile, "folder missing"},
        {plain + "/new.g65", kErrSpecNoFile, "folder is a plain file"},
        {m_dir + "/folder", kErrSpecRefused, "path is a folder"},
        {m_dir + "/other/", kErrSpecRefused, "path ends like a folder"},
        {"", kErrSpecBadPath, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const _FILESPEC spec = Spec(c.path);
        EXPECT_EQ(VMPrepareFileSpec(&spec), c.expected);
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir))
        ++entries;
    // The two entries are the file and the folder this test made itself.
    EXPECT_EQ(entries, 2u) << "nothing was created";
    EXPECT_EQ(VMPrepareFileSpec(nullptr), lc::kErrRefused);
}

TEST_F(FileSpecTest, DiskSpaceAgreesWithTheFileSystem)
{
    DiskSpace space{};
    ASSERT_EQ(VMGetDiskFreeSpace(m_dir.c_str(), &space), lc::kNoErr);
    // Widening the first factor makes the whole product 64-bit; large disks exceed 32 bits.
    const std::uint64_t bytes = std::uint64_t{space.sectorsPerCluster} * space.bytesPerSector *
                                space.freeClusters;
    const std::uint64_t expected = fs::space(m_dir).available;
    // Other programs write meanwhile; they do not move the figure by 1 GB in a moment.
    const std::uint64_t slack = std::uint64_t{1} << 30;
    // The slack is added on either side, never subtracted, because an unsigned difference would
    // wrap with less than 1 GB free.
    EXPECT_LE(bytes, expected + slack);
    EXPECT_GE(bytes + slack, expected);
    EXPECT_GT(space.bytesPerSector, 0u);

    // A nonzero start shows that the failed call clears the result.
    space.freeClusters = 5;
    EXPECT_EQ(VMGetDiskFreeSpace((m_dir + "/missing").c_str(), &space), kErrSpecNoFile);
    EXPECT_EQ(space.freeClusters, 0u);
    EXPECT_EQ(VMGetDiskFreeSpace(nullptr, &space), lc::kErrRefused);
}

TEST_F(FileSpecTest, LocalVolumesAreNeitherRemoteNorCompressed)
{
    const std::string file = MakeFile("a.g65");
    for (const std::string& path : {m_dir, file, std::string("/dev/shm"), std::string("/")}) {
        SCOPED_TRACE(path);
        // All bits start set, so a zero result proves the call wrote the flags. The test expects
        // each listed path to exist on a local, uncompressed volume of the machine that runs it.
        std::uint32_t flags = 0xFFFFFFFF;
        ASSERT_EQ(VMGetVolumeFlags(path.c_str(), &flags), lc::kNoErr);
        EXPECT_EQ(flags, 0u);
    }
    std::uint32_t flags = 1;
    EXPECT_EQ(VMGetVolumeFlags((m_dir + "/missing").c_str(), &flags), kErrSpecNoFile);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(VMGetVolumeFlags(m_dir.c_str(), nullptr), lc::kErrRefused);
}

}  // namespace
