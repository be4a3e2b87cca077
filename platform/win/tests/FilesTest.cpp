/*
 * Checks the Win32-style file and folder calls against real files on disk, comparing return
 * values, sizes, names and last-error codes. The fixture gives a FilesTest case an empty scratch
 * folder and makes it the current one, so files can be named absolutely through Path or by bare
 * name. Touch lays out the files a case needs, and GetLastError is read straight after the failing
 * call, before another call can replace the code. Larger sets of inputs sit in tables walked by a
 * loop, where SCOPED_TRACE names the failing row.
 */
#include "platform/win/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace lc::win {
namespace {

// Each test works in its own scratch folder, which is also the current folder.
class FilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Must be read before the switch below, because TearDown returns here.
        m_oldFolder = std::filesystem::current_path();
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("lc-files-test-" + std::to_string(getpid()));
        // A run that ended early may have left a folder of the same name; the tests count on
        // starting empty.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
    }

    void TearDown() override
    {
        // Leave the folder before deleting it. Otherwise the next SetUp in this process would ask
        // for a current folder that no longer exists, and current_path() throws then.
        std::filesystem::current_path(m_oldFolder);
        std::filesystem::remove_all(m_folder);
    }

    // Creates the file, or empties an existing one, and writes text. Folders inside name must
    // exist already, since the stream does not create them. Binary mode keeps the size on disk
    // equal to text.size().
    void Touch(const std::string& name, std::string_view text = "")
    {
        std::ofstream out(m_folder / name, std::ios::binary);
        out << text;
    }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    std::filesystem::path m_oldFolder;
    std::filesystem::path m_folder;
};

struct FullPathCase {
    const char* in;
    const char* out;   // a leading "." stands for the current folder
    // Null when the result ends in a slash and so has no last name to point at.
    const char* filePart;
    const char* what;
};

constexpr FullPathCase kFullPathCases[] = {
    {"name.lcp", "./name.lcp", "name.lcp", "a bare name"},
    {"a/./b/../c", "./a/c", "c", "dots removed"},
    {"/x//y/", "/x/y/", nullptr, "repeated slashes, folder form kept"},
    {"/../..", "/", nullptr, "no climbing above the root"},
    {"/x/a\\b", "/x/a\\b", "a\\b", "a backslash is part of a name"},
};

TEST_F(FilesTest, FullPathsAreAbsoluteAndTidy)
{
    const std::string here = m_folder.string();
    for (const FullPathCase& c : kFullPathCases) {
        SCOPED_TRACE(c.what);
        std::string expected = c.out;
        // Only the dot is replaced: "./a/c" becomes the scratch folder followed by "/a/c". Rows
        // that start with a slash are compared as they stand.
        if (expected[0] == '.')
            expected = here + expected.substr(1);
        char buffer[MAX_PATH];
        char* filePart = nullptr;
        const DWORD length = GetFullPathNameA(c.in, sizeof buffer, buffer, &filePart);
        EXPECT_EQ(std::string(buffer), expected);
        // On success the length leaves out the terminating NUL; the too-small case further down
        // counts it.
        EXPECT_EQ(length, expected.size());
        if (c.filePart) {
            ASSERT_NE(filePart, nullptr);
            EXPECT_STREQ(filePart, c.filePart);
        } else {
            EXPECT_EQ(filePart, nullptr);
        }
    }
    // The result for ".." carries no trailing slash, so its last component is reported as the file
    // part although it is a folder.
    char parent[MAX_PATH];
    char* parentPart = nullptr;
    EXPECT_EQ(GetFullPathNameA("..", sizeof parent, parent, &parentPart),
              m_folder.parent_path().string().size());
    EXPECT_EQ(std::string(parent), m_folder.parent_path().string());
    ASSERT_NE(parentPart, nullptr);
    EXPECT_EQ(std::string(parentPart), m_folder.parent_path().filename().string());

    // "/abcd" is 5 characters and needs 6 bytes with its NUL. The 4-byte buffer cannot hold that,
    // and its old content must survive the refusal.
    char small[4] = "xyz";
    EXPECT_EQ(GetFullPathNameA("/abcd", sizeof small, small, nullptr), 6u)
        << "the size needed, with its NUL";
    EXPECT_STREQ(small, "xyz");
    // The boundary case: the 4 characters of "/abc" would fill the buffer exactly, but the NUL
    // makes it 5.
    EXPECT_EQ(GetFullPathNameA("/abc", sizeof small, small, nullptr), 5u);
    EXPECT_EQ(GetFullPathNameA("", sizeof small, small, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST_F(FilesTest, ModuleFileNameIsTheRunningProgram)
{
    char buffer[4096];
    const DWORD length = GetModuleFileNameA(kNullHandle, buffer, sizeof buffer);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::strlen(buffer), length);
    EXPECT_EQ(buffer[0], '/');
    // Compares which file the two names lead to, not their spelling, so links in the path do not
    // matter.
    EXPECT_TRUE(std::filesystem::equivalent(buffer, "/proc/self/exe"));

    // Room for 4 characters and a NUL. Unlike GetFullPathNameA, a short buffer here receives the
    // truncated start of the path, and the return value is the buffer size, 5, rather than the
    // size needed.
    char small[5];
    EXPECT_EQ(GetModuleFileNameA(kNullHandle, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(buffer, 4));
    EXPECT_EQ(GetModuleFileNameA(0x1234, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// One search: the pattern, the names it must give in exactly this order, and a label for failure
// messages.
struct PatternCase {
    const char* pattern;
    std::vector<std::string> names;   // empty: nothing found
    const char* what;
};

TEST_F(FilesTest, FindMatchesStarAndQuestionMarkInNameOrder)
{
    // Created out of order so that the sorting shows. "a.dll" and "A.DLL" must be two files, which
    // takes a case-sensitive file system. The 5 bytes of text are the size checked near the end.
    for (const char* name : {"b.dll", "a.dll", "ab.dll.bak", "c.txt", "noext", ".hidden",
                             "A.DLL"})
        Touch(name, "12345");
    std::filesystem::create_directory(m_folder / "sub");
    // The expected order is by byte value: '.' comes before capitals and capitals before small
    // letters, and "a.dll" precedes "ab.dll.bak" because '.' is less than 'b'. "*.*" also matches
    // "noext", which has no dot, while "*.dll" must reach the end of the name and so passes over
    // "ab.dll.bak". The entries "." and ".." are not listed.
    const std::vector<PatternCase> cases = {
        {"*.dll", {"a.dll", "b.dll"}, "suffix; case counts"},
        {"*.*", {".hidden", "A.DLL", "a.dll", "ab.dll.bak", "b.dll", "c.txt", "noext", "sub"},
         "every name, dot or not"},
        {"*", {".hidden", "A.DLL", "a.dll", "ab.dll.bak", "b.dll", "c.txt", "noext", "sub"},
         "every name"},
        {"?.dll", {"a.dll", "b.dll"}, "one byte"},
        {"a*", {"a.dll", "ab.dll.bak"}, "prefix"},
        {"*t", {"c.txt", "noext"}, "ends with"},
        {"c.txt", {"c.txt"}, "an exact name"},
        {"*.lcp", {}, "no match"},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The same pattern is tried with the absolute folder in front and then alone, relative to
        // the current folder. Both must give the same bare names, without the folder.
        for (const std::string& folder : {m_folder.string() + "/", std::string()}) {
            WIN32_FIND_DATAA found;
            const HANDLE find = FindFirstFileA((folder + c.pattern).c_str(), &found);
            // A search that finds nothing hands out no handle, so there is nothing to step through
            // or close.
            if (c.names.empty()) {
                EXPECT_EQ(find, INVALID_HANDLE_VALUE);
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
                continue;
            }
            ASSERT_NE(find, INVALID_HANDLE_VALUE);
            std::vector<std::string> names;
            // FindFirstFileA has already filled in the first match, so it is stored before asking
            // for the next.
            do
                names.emplace_back(found.cFileName);
            while (FindNextFileA(find, &found));
            // Tells a normal end of the list from a search that broke off.
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
            EXPECT_EQ(names, c.names);
            EXPECT_EQ(FindClose(find), 1);
            // A closed handle must be refused by both calls, not taken for a search still open.
            EXPECT_EQ(FindNextFileA(find, &found), 0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
            EXPECT_EQ(FindClose(find), 0);
        }
    }
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(Path("c.txt").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(found.nFileSizeLow, 5u);
    EXPECT_EQ(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The time counts 100 ns steps from 1601, so one unit of the high half is about 429.5 seconds;
    // 0x01D00000 units are roughly 414 years, which lands close to the start of 2015.
    EXPECT_GT(found.ftLastWriteTime.dwHighDateTime, 0x01D00000u) << "a time after 2015";
    EXPECT_EQ(FindClose(find), 1);
    // Without a pattern or trailing slash the search finds the folder itself, not what is in it.
    find = FindFirstFileA(Path("sub").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_NE(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(FindClose(find), 1);
    // A missing folder has its own error, different from an existing folder in which nothing
    // matches.
    EXPECT_EQ(FindFirstFileA(Path("missing/*.*").c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesTest, TemporaryFileNamesAreUniqueAndCreatedEmpty)
{
    // One list for each thread, so the threads need no lock; they share only the constant folder
    // name.
    std::vector<std::string> names[4];
    std::vector<std::thread> threads;
    const std::string folder = m_folder.string();
    for (auto& list : names)
        threads.emplace_back([&list, &folder] {
            for (int i = 0; i < 100; ++i) {
                char buffer[MAX_PATH];
                const UINT number = GetTempFileNameA(folder.c_str(), "LCClip", 0, buffer);
                // A failed call ends the thread early, and the main thread sees it as a list
                // shorter than 100.
                if (number == 0)
                    return;
                list.emplace_back(buffer);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Four threads with 100 names each must leave 400 entries in the set; a name given out twice
    // would make it smaller.
    std::set<std::string> unique;
    for (const auto& list : names) {
        ASSERT_EQ(list.size(), 100u);
        for (const std::string& name : list) {
            unique.insert(name);
            // Only the first three letters of the prefix are used, so "LCClip" gives "LCC".
            // Searching backwards from position 0 makes this a test of how the name starts.
            EXPECT_EQ(name.rfind(folder + "/LCC", 0), 0u) << name;
            // A slash, three prefix letters, four digits and ".tmp".
            EXPECT_EQ(name.size(), folder.size() + 1 + 3 + 4 + 4) << name;
            struct stat info {};
            ASSERT_EQ(stat(name.c_str(), &info), 0) << name;
            EXPECT_EQ(info.st_size, 0);
            // Only the owner may read or write the new file.
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
    }
    EXPECT_EQ(unique.size(), 400u);

    char buffer[MAX_PATH];
    // The name takes the low 16 bits in hexadecimal, 0x1ABCD giving "ABCD", while the return value
    // is the whole number. A one-letter prefix is not padded.
    EXPECT_EQ(GetTempFileNameA(folder.c_str(), "x", 0x1ABCD, buffer), 0x1ABCDu);
    EXPECT_EQ(std::string(buffer), folder + "/xABCD.tmp");
    EXPECT_FALSE(std::filesystem::exists(buffer)) << "a given number only names the file";
    EXPECT_EQ(GetTempFileNameA((folder + "/missing").c_str(), "x", 0, buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesTest, TempPathComesFromTmpdirWhenItIsAFolder)
{
    const char* old = std::getenv("TMPDIR");
    // A copy is needed, because setenv may invalidate the text getenv returned. Afterwards the old
    // pointer serves only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    struct EnvCase {
        std::string value;
        std::string expected;
        const char* what;
    };
    const EnvCase cases[] = {
        {m_folder.string(), m_folder.string() + "/", "a folder"},
        {"relative/dir", "/tmp/", "not absolute"},
        {(m_folder / "missing").string(), "/tmp/", "no such folder"},
    };
    for (const EnvCase& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("TMPDIR", c.value.c_str(), 1);
        char buffer[MAX_PATH];
        EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), c.expected.size());
        EXPECT_EQ(std::string(buffer), c.expected);
        // Two bytes are too few for any row, so the answer is the size needed with the NUL.
        EXPECT_EQ(GetTempPathA(2, buffer), c.expected.size() + 1);
    }
    // The loop uses only EXPECT, which does not leave the test, so this is reached after a
    // mismatch too. SetUp finds its temporary folder through the same variable, so a leftover
    // value would move later tests.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(FilesTest, DeleteAttributesAndFoldersAnswerTheCustomaryErrors)
{
    Touch("file.txt");
    Touch(".dotfile");
    EXPECT_EQ(GetFileAttributesA(Path("file.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
    // A leading dot is what makes a file hidden.
    EXPECT_EQ(GetFileAttributesA(Path(".dotfile").c_str()), FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributesA(m_folder.string().c_str()), FILE_ATTRIBUTE_DIRECTORY);
    if (geteuid() != 0) {   // root may write anything
        Touch("locked.txt");
        std::filesystem::permissions(m_folder / "locked.txt",
                                     std::filesystem::perms::owner_read);
        EXPECT_EQ(GetFileAttributesA(Path("locked.txt").c_str()), FILE_ATTRIBUTE_READONLY);
    }
    // The two errors differ by what is absent: the file in an existing folder, or the folder on
    // the way to it.
    EXPECT_EQ(GetFileAttributesA(Path("missing.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA(Path("nofolder/missing.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    EXPECT_EQ(DeleteFileA(Path("file.txt").c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "file.txt"));
    EXPECT_EQ(DeleteFileA(Path("file.txt").c_str()), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(DeleteFileA(Path("nofolder/file.txt").c_str()), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    EXPECT_EQ(CreateDirectoryA(Path("made").c_str(), nullptr), 1);
    EXPECT_EQ(CreateDirectoryA(Path("made").c_str(), nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(CreateDirectoryA(Path("nofolder/made").c_str(), nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(DeleteFileA(Path("made").c_str()), 0) << "a folder is not a file";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A folder with something in it must survive RemoveDirectoryA; it goes only once the file
    // inside is deleted.
    Touch("made/inside");
    EXPECT_EQ(RemoveDirectoryA(Path("made").c_str()), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_EQ(DeleteFileA(Path("made/inside").c_str()), 1);
    EXPECT_EQ(RemoveDirectoryA(Path("made").c_str()), 1);
}

TEST_F(FilesTest, CurrentFolderShortPathAndUserNameReportTheSizeNeeded)
{
    char buffer[MAX_PATH];
    const std::string here = m_folder.string();
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), here.size());
    EXPECT_EQ(std::string(buffer), here);
    // Three bytes cannot hold the path, so the size needed is returned with its NUL, one more than
    // the successful call gave.
    EXPECT_EQ(GetCurrentDirectoryA(3, buffer), here.size() + 1);

    // The space and the length would call for a shortened form, but the path comes back unchanged.
    // The file must exist, as the "gone.txt" call shows.
    Touch("long name.txt");
    EXPECT_EQ(GetShortPathNameA(Path("long name.txt").c_str(), buffer, sizeof buffer),
              Path("long name.txt").size());
    EXPECT_EQ(std::string(buffer), Path("long name.txt"));
    EXPECT_EQ(GetShortPathNameA(Path("gone.txt").c_str(), buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // One byte has room only for the NUL. The refused call writes the size needed into the
    // variable, and a buffer of exactly that size must then do; both counts include the NUL.
    DWORD size = 1;
    EXPECT_EQ(GetUserNameA(buffer, &size), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GT(size, 1u);
    std::vector<char> name(size);
    DWORD exact = size;
    ASSERT_EQ(GetUserNameA(name.data(), &exact), 1);
    EXPECT_EQ(exact, size);
    EXPECT_EQ(std::strlen(name.data()) + 1, size);
}

TEST_F(FilesTest, OpenFileTestsAndDeletesOnly)
{
    Touch("font.for");
    OFSTRUCT info;
    // With OF_EXIST the result 1 means only that the file is there. The bare name is reported back
    // as an absolute path.
    EXPECT_EQ(OpenFile("font.for", &info, OF_EXIST), 1);
    EXPECT_EQ(info.cBytes, sizeof info);
    EXPECT_EQ(std::string(info.szPathName), Path("font.for"));
    EXPECT_EQ(OpenFile("font.for", &info, 0), HFILE_ERROR) << "opening is the file layer's";
    EXPECT_EQ(info.nErrCode, ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "font.for"));
    EXPECT_EQ(OpenFile("font.for", &info, OF_DELETE), 1);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "font.for"));
    EXPECT_EQ(OpenFile("font.for", &info, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, ERROR_FILE_NOT_FOUND);
    // The failure is reported through the last error as well as through nErrCode.
    EXPECT_EQ(OpenFile("font.for", &info, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FilesTest, VolumesAreLocalCaseSensitiveAndNeverCompressed)
{
    EXPECT_EQ(GetDriveTypeA(m_folder.string().c_str()), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA(Path("missing").c_str()), DRIVE_NO_ROOT_DIR);
    DWORD flags = 0, serial = 0, maxName = 0;
    // Starts as "x" so that the empty label checked below must have been written by the call.
    char name[32] = "x";
    ASSERT_EQ(GetVolumeInformationA(m_folder.string().c_str(), name, sizeof name, &serial,
                                    &maxName, &flags, nullptr, 0),
              1);
    EXPECT_EQ(flags & FILE_VOLUME_IS_COMPRESSED, 0u);
    EXPECT_NE(flags & FILE_CASE_SENSITIVE_SEARCH, 0u);
    EXPECT_GE(maxName, 255u);
    EXPECT_STREQ(name, "");
    // Outputs the caller does not want may be null; the zero here comes from the missing path.
    EXPECT_EQ(GetVolumeInformationA(Path("missing").c_str(), nullptr, 0, nullptr, nullptr,
                                    &flags, nullptr, 0),
              0);
    // Each call returns the mode it replaces, so the second one both proves the first took effect
    // and restores the old mode.
    const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
    EXPECT_EQ(SetErrorMode(old), SEM_FAILCRITICALERRORS);
}

TEST(LastError, IsKeptPerThread)
{
    SetLastError(ERROR_MORE_DATA);
    // Starts at 1 so that the 0 expected later must come from the new thread, whose last error
    // begins clear although this thread has set one. The join makes reading it afterwards well
    // ordered.
    DWORD other = 1;
    std::thread([&other] {
        other = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
}

}  // namespace
}  // namespace lc::win
