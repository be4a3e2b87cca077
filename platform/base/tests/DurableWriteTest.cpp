/*
 * Runs the byte-order helpers, the durable writer and the setting aside of damaged files against
 * real files, each file test in a scratch folder of its own. The file tests look at contents and,
 * in most, at the folder listing too, so a temporary file left behind fails a test even when the
 * target is right. Failures are provoked by a fault injector, by missing folders and by two
 * processes writing at once.
 */
#include "platform/base/ByteOrder.h"
#include "platform/base/DurableWrite.h"
#include "platform/base/FaultInjector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace lc {
namespace {

namespace fs = std::filesystem;

// A scratch folder for one running test, made empty on construction and deleted on destruction. It
// takes its name from the current test, so it can only be built inside a test body.
struct Folder {
    fs::path path;
    Folder()
    {
        // The process id keeps parallel runs apart and the test name keeps tests of one process
        // apart. Two Folder objects alive in one test would share a path, and the second would
        // empty the first.
        path = fs::temp_directory_path() /
               ("durable-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder under the same process id, so it is cleared
        // first.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    std::string File(const char* name) const { return (path / name).string(); }
    // The order is whatever the directory gives, so a caller that expects more than one name has
    // to sort first.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file exists.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ByteOrder, ReadsAndWritesBothOrdersUnaligned)
{
    // 0xEE stays outside the loads at index 1, so one that starts a byte early shows up in the
    // value. The last two bytes are zero.
    std::uint8_t bytes[11] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(LoadLE16(bytes + 1), 0x0201);
    EXPECT_EQ(LoadLE32(bytes + 1), 0x04030201u);
    EXPECT_EQ(LoadLE64(bytes + 1), 0x0807060504030201ull);
    EXPECT_EQ(LoadBE16(bytes + 1), 0x0102);
    EXPECT_EQ(LoadBE32(bytes + 1), 0x01020304u);
    EXPECT_EQ(ByteSwap32(LoadLE32(bytes + 1)), LoadBE32(bytes + 1));

    std::uint8_t out[9] = {};
    StoreLE64(out + 1, 0x0807060504030201ull);
    EXPECT_EQ(std::vector<std::uint8_t>(out + 1, out + 9),
              std::vector<std::uint8_t>(bytes + 1, bytes + 9));
    StoreBE32(out + 1, 0xA1B2C3D4u);
    // The big-endian store leaves A1 B2 C3 D4 in memory, which a little-endian load reads back
    // from the other end.
    EXPECT_EQ(LoadLE32(out + 1), 0xD4C3B2A1u);
    StoreLE16(out, 0xBEEF);
    EXPECT_EQ(LoadBE16(out), 0xEFBE);

    // The limit counts as the length of the data: offset 1 plus 4 bytes ends exactly at 5 and is
    // still read, while offset 2 would end at 6 and gives the fallback 7.
    EXPECT_EQ(LoadLE32At(bytes, 5, 1), 0x04030201u);
    EXPECT_EQ(LoadLE32At(bytes, 5, 2, 7), 7u) << "runs past the end";
    EXPECT_EQ(LoadLE16At(bytes, 5, 6, 9), 9u) << "starts past the end";
}

TEST(DurableWrite, ReplacesWholeAndKeepsPermissions)
{
    Folder folder;
    const std::string target = folder.File("settings");
    ASSERT_EQ(WriteFileDurably(target, "old", 3, 0600), kNoErr);
    ::chmod(target.c_str(), 0640);
    // No mode is passed here, so the 0640 found below can only come from the file being replaced.
    ASSERT_EQ(WriteFileDurably(target, "new text", 8), kNoErr);
    EXPECT_EQ(Contents(target), "new text");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"settings"}) << "no temporary left";
}

TEST(DurableWrite, EveryFailedStepLeavesTheOldFile)
{
    Folder folder;
    const std::string target = folder.File("a.png");
    ASSERT_EQ(WriteFileDurably(target, "old", 3), kNoErr);
    // Indexed by step - 1: the first fault hits the creation, the second and third both report a
    // write error, the fourth hits the rename.
    const ErrCode expected[] = {kErrDurableCreate, kErrDurableWrite, kErrDurableWrite,
                                kErrDurableRename};
    for (int step = 1; step <= 4; ++step) {
        // A new injector for each step starts counting from zero, so Arm(step) picks the step
        // within this one write.
        FaultInjector faults;
        faults.Arm(step, FaultRepeat::Once);
        EXPECT_EQ(WriteFileDurably(target, "replacement", 11, 0666, &faults), expected[step - 1])
            << "step " << step;
        EXPECT_EQ(Contents(target), "old") << "step " << step;
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.png"}) << "step " << step;
    }

    // Giving up half way through has to remove the temporary file as well as leave the target
    // alone.
    DurableFile abandoned;
    ASSERT_EQ(abandoned.Open(target), kNoErr);
    ASSERT_EQ(abandoned.Write("half", 4), kNoErr);
    abandoned.Abandon();
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.png"});

    EXPECT_EQ(WriteFileDurably(folder.File("missing/x"), "x", 1), kErrDurableCreate);
    DurableFile noFolder;
    EXPECT_EQ(noFolder.Open(folder.File("missing/x")), kErrDurableCreate);
    EXPECT_EQ(noFolder.SystemError(), ENOENT);
}

TEST(DurableWrite, ReplacesALinkInsteadOfFollowingIt)
{
    Folder folder;
    const std::string elsewhere = folder.File("elsewhere");
    ASSERT_EQ(WriteFileDurably(elsewhere, "keep", 4), kNoErr);
    const std::string target = folder.File("link");
    ASSERT_EQ(::symlink(elsewhere.c_str(), target.c_str()), 0);
    ASSERT_EQ(WriteFileDurably(target, "new", 3), kNoErr);
    // Reading the target follows a link, so "new" there would not tell the two outcomes apart; the
    // untouched file and the link check do.
    EXPECT_EQ(Contents(elsewhere), "keep");
    EXPECT_EQ(Contents(target), "new");
    EXPECT_FALSE(fs::is_symlink(target));
}

// Two processes saving one file at once: whichever rename comes last wins, and the file
// under the name is always one writer's whole text.
TEST(DurableWrite, TwoProcessesSavingAtOnceEachPublishAWholeFile)
{
    Folder folder;
    const std::string target = folder.File("shared");
    // The texts differ in letter and in length, so a cut-off file or a mixture of both equals
    // neither.
    const std::string a(200000, 'a');
    const std::string b(300000, 'b');
    // The file has to exist before the reader starts, since a missing one would read as empty and
    // fail the comparison.
    ASSERT_EQ(WriteFileDurably(target, a.data(), a.size()), kNoErr);
    std::vector<pid_t> children;
    for (const std::string* text : {&a, &b}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, which skips destructors; a normal return would delete
        // the folder that the parent and the other child still use.
        if (child == 0) {
            for (int i = 0; i < 40; ++i)
                if (WriteFileDurably(target, text->data(), text->size()) != kNoErr)
                    ::_exit(1);
            ::_exit(0);
        }
        children.push_back(child);
    }
    int reads = 0;
    std::size_t finished = 0;
    std::vector<bool> done(children.size(), false);
    while (finished < children.size()) {
        const std::string seen = Contents(target);
        EXPECT_TRUE(seen == a || seen == b) << "a mixed or partial file of " << seen.size();
        ++reads;
        for (std::size_t i = 0; i < children.size(); ++i) {
            int status = 0;
            // With WNOHANG waitpid answers 0 while the child runs. A child already reaped is
            // skipped, as its id can no longer be waited for.
            if (done[i] || ::waitpid(children[i], &status, WNOHANG) != children[i])
                continue;
            done[i] = true;
            ++finished;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"shared"});
}

// A damaged file set aside under its new name, replacing an older one; with KeepName its
// own name still holds it. Nothing at the name, or a name it cannot take, leaves every file
// as it was.
TEST(DamagedFileAside, KeepsTheFileUnderItsNewName)
{
    struct Case {
        const char* what;
        AsideMode mode;
        bool damagedThere;
        const char* keptAs;
        ErrCode code;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"moved", AsideMode::Move, true, "file.bad", kNoErr, {"file.bad"}},
        {"kept under both names", AsideMode::KeepName, true, "file.bad", kNoErr,
         {"file", "file.bad"}},
        {"moved: nothing there", AsideMode::Move, false, "file.bad", kErrAsideNoFile,
         {"file.bad"}},
        {"kept: nothing there", AsideMode::KeepName, false, "file.bad", kErrAsideNoFile,
         {"file.bad"}},
        {"moved into a missing folder", AsideMode::Move, true, "missing/file.bad",
         kErrAsideRename, {"file", "file.bad"}},
        {"kept into a missing folder", AsideMode::KeepName, true, "missing/file.bad",
         kErrAsideRename, {"file", "file.bad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const std::string path = folder.File("file");
        if (c.damagedThere) {
            ASSERT_EQ(WriteFileDurably(path, "damaged", 7), kNoErr);
        }
        // The older file is there in every case, so success has to replace "older" with "damaged"
        // and failure has to leave "older" readable.
        ASSERT_EQ(WriteFileDurably(folder.File("file.bad"), "older", 5), kNoErr);
        EXPECT_EQ(SetDamagedFileAside(path, folder.File(c.keptAs), c.mode), c.code);
        std::vector<std::string> names = folder.Names();
        // The expected lists are written in sorted order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
        if (c.code == kNoErr) {
            EXPECT_EQ(Contents(folder.File(c.keptAs)), "damaged");
            if (c.mode == AsideMode::KeepName) {
                EXPECT_EQ(Contents(path), "damaged");
            }
        } else {
            EXPECT_EQ(Contents(folder.File("file.bad")), "older");
            if (c.damagedThere) {
                EXPECT_EQ(Contents(path), "damaged");
            }
        }
    }
}

}  // namespace
}  // namespace lc
