/*
 * Tests the smCD storage callbacks, which keep one stream inside a compound file and reach it
 * through a _FILESPEC, on real files and on files in memory. A create needs a marked spec; an open
 * or create fills in the spec's storage and stream, reads and writes move at most 65,535 bytes a
 * call, a flush puts the changes into the file, and a close clears both handles. Two outside
 * tools, the Python module olefile and the gsf command, check that the files can be exchanged with
 * other readers. The fault tests put a file system in memory under the compound-file layer and
 * fail its I/O operations one after another. The last test covers the registration of the callback
 * table.
 */
#include "store/StorageCallbacks.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/ole/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kG65 = VMMakeFileType("G65");

// The same size and seed always give the same bytes, so a test can build the expected contents
// again instead of keeping them. A shorter pattern is the beginning of a longer one with the same
// seed.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& b : bytes) {
        // A linear congruential step in unsigned arithmetic, where overflow wraps by definition.
        // The byte is taken from bit 16 up, because the lowest bits of such a generator repeat
        // after a few steps.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

// Makes one shell word of any text. Inside single quotes only the quote itself is special; it is
// written as a closing quote, an escaped quote and an opening one, so a'b becomes 'a'\''b'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command; its standard output, and its exit status in *status.
std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    // Error output is joined to the standard output, so a failing tool's message appears in the
    // test report. In a chain such as "cd ... && gsf ..." the redirection applies to the last
    // command only.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        *status = -1;
        return output;
    }
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    // pclose returns a wait status, not an exit code. A command ended by a signal has no exit code
    // and is reported as -1, the same as a pipe that could not be opened.
    const int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike here.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces an existing file. The stream is a temporary that closes at the end of the statement, so
// the bytes are in the file before a command is started on it.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test an empty folder of its own, so the number of entries in it shows exactly what
// the callbacks left behind.
class StorageCallbacksTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // m_dir takes the name only after the call.
        std::string pattern = (fs::temp_directory_path() / "lc-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }

    void TearDown() override
    {
        // This form of remove_all reports through the error code instead of throwing, so a failed
        // clean-up does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // The spec starts out zeroed, with no handles and no mark, which is enough for opening a file.
    // An empty path is accepted at this stage; it is the open or create that turns it down.
    static _FILESPEC Spec(const std::string& path)
    {
        _FILESPEC spec{};
        EXPECT_EQ(VMMakeFileSpec(&spec, path.c_str(), kG65), lc::kNoErr);
        return spec;
    }

    // smCDOpenCreate refuses a spec without this mark, while smCDOpen does not ask for it.
    static _FILESPEC Marked(const std::string& path)
    {
        _FILESPEC spec = Spec(path);
        spec.mark = kFileSpecMark;
        return spec;
    }

    // Writes `bytes` to the stream in calls of at most 65,535 bytes, as the store does.
    static void WriteStream(_FILESPEC* spec, const std::vector<std::uint8_t>& bytes)
    {
        // 200,000 bytes go out as three calls of 65,535 and one of 3,395. An empty vector makes no
        // call at all, so the stream stays as the create left it.
        for (std::size_t at = 0; at < bytes.size(); at += 0xFFFF) {
            const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(0xFFFF, bytes.size() - at));
            ASSERT_EQ(smCDWrite(spec, static_cast<std::uint32_t>(at), count, bytes.data() + at),
                      lc::kNoErr);
        }
    }

    // The length comes from the stream, not from the caller, so comparing the result with a
    // pattern checks the size and the bytes together.
    static std::vector<std::uint8_t> ReadStream(_FILESPEC* spec)
    {
        std::uint32_t length = 0;
        EXPECT_EQ(smCDGetEOF(spec, &length), lc::kNoErr);
        std::vector<std::uint8_t> bytes(length);
        for (std::uint32_t at = 0; at < length; at += 0xFFFF) {
            const std::uint32_t count = std::min<std::uint32_t>(0xFFFF, length - at);
            EXPECT_EQ(smCDRead(spec, at, count, bytes.data() + at), lc::kNoErr);
        }
        return bytes;
    }

    // A closed store file at `path` whose stream holds `bytes`.
    static void MakeStoreFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        _FILESPEC spec = Marked(path);
        ASSERT_EQ(smCDOpenCreate(&spec), lc::kNoErr);
        WriteStream(&spec, bytes);
        // The flush is what makes the file appear; closing without it would drop the new contents.
        ASSERT_EQ(smCDFlush(&spec), lc::kNoErr);
        ASSERT_EQ(smCDClose(&spec), lc::kNoErr);
    }

    // Counts files and folders directly inside the test's folder, without going down into
    // subfolders.
    std::size_t EntryCount() const
    {
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir))
            ++entries;
        return entries;
    }

    // Has no slash at its end; Path adds one.
    std::string m_dir;
};

// ---- Files other programs can read ------------------------------------------------------

TEST_F(StorageCallbacksTest, WrittenFilesReadBackInOtherCompoundFileReaders)
{
    struct Case {
        std::size_t size;
        const char* what;
    };
    // The format keeps streams below 4096 bytes in a shared area of small sectors and larger ones
    // in sectors of their own, so 4095 and 4096 are stored in different ways.
    const Case cases[] = {
        {0, "empty stream"},
        {11, "a few bytes, in the small-stream area"},
        {4095, "largest small stream"},
        {4096, "smallest ordinary stream"},
        {200000, "several full-size calls and a short one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("pub" + std::to_string(c.size) + ".g65");
        const std::vector<std::uint8_t> bytes = Pattern(c.size, static_cast<std::uint32_t>(c.size));
        MakeStoreFile(path, bytes);
        const std::string expected(bytes.begin(), bytes.end());
        // The expected bytes are put next to the store file, so the script can do the comparison
        // and print one word instead of the contents.
        WriteAll(path + ".expected", expected);

        int status = 0;
        // By default olefile puts up with many structural defects. With raise_defects lowered to
        // DEFECT_INCORRECT it raises an exception for them, and that reaches the test as a
        // non-zero exit status.
        const std::string olefile = RunCommand(
            "/usr/bin/python3 -c \"import sys, olefile\n"
            "f = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
            "print(f.listdir())\n"
            "print(f.get_size('Leafcraft'))\n"
            "same = f.openstream('Leafcraft').read() == open(sys.argv[2], 'rb').read()\n"
            "print('same' if same else 'different')\" " +
                Quote(path) + " " + Quote(path + ".expected"),
            &status);
        EXPECT_EQ(status, 0) << olefile;
        // The listing has to show this one stream and nothing else, followed by its size and the
        // result of the comparison.
        EXPECT_EQ(olefile, "[['Leafcraft']]\n" + std::to_string(c.size) + "\nsame\n");

        const std::string list = RunCommand("gsf list " + Quote(path), &status);
        EXPECT_EQ(status, 0) << list;
        // The space in front keeps a longer number from matching: " 11 " is not found in "411 ".
        EXPECT_NE(list.find(" " + std::to_string(c.size) + " Leafcraft\n"), std::string::npos)
            << list;
        const std::string cat = RunCommand("gsf cat " + Quote(path) + " Leafcraft", &status);
        EXPECT_EQ(status, 0);
        // Compared as a bool, so a mismatch reports a byte count instead of printing up to 200,000
        // bytes of binary data.
        EXPECT_TRUE(cat == expected) << "gsf cat gave " << cat.size() << " bytes";
    }
}

TEST_F(StorageCallbacksTest, ReadsAStoreFileAnotherProgramWrote)
{
    // More than 65,535 bytes, so reading the stream back takes two calls.
    const std::vector<std::uint8_t> bytes = Pattern(70000, 9);
    fs::create_directory(Path("made"));
    WriteAll(Path("made/Leafcraft"), std::string(bytes.begin(), bytes.end()));
    int status = 0;
    // The file name given to gsf becomes the stream name, so the command runs inside the folder
    // and passes the bare name.
    const std::string output =
        RunCommand("cd " + Quote(Path("made")) + " && gsf createole ../other.g65 Leafcraft", &status);
    ASSERT_EQ(status, 0) << output;

    _FILESPEC spec{};
    // MakeFileSpec opens the file once on trial and answers 1 when it can be used, so the foreign
    // file has to pass that check before the real open.
    ASSERT_EQ(MakeFileSpec(&spec, Path("other.g65").c_str(), kG65), 1);
    ASSERT_EQ(smCDOpen(&spec, 0), lc::kNoErr);
    EXPECT_EQ(ReadStream(&spec), bytes);
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
}

// ---- Sizes ------------------------------------------------------------------------------

TEST_F(StorageCallbacksTest, SetEOFRoundsUpToTheNextKilobyte)
{
    struct Case {
        std::uint32_t length;
        std::uint32_t size;
    };
    // The result is the next multiple of 1024 above the length, even when the length is a multiple
    // already: 1024 / 1024 + 1 = 2, which gives 2048. For 100000 the division gives 97, and 98 *
    // 1024 is 100352.
    const Case cases[] = {
        {0, 1024}, {1, 1024}, {1023, 1024}, {1024, 2048}, {2048, 3072}, {3000, 3072}, {100000, 100352},
    };
    const std::string path = Path("eof.g65");
    _FILESPEC spec = Marked(path);
    ASSERT_EQ(smCDOpenCreate(&spec), lc::kNoErr);
    // The stream starts at 5000 bytes, so the first case cuts it shorter while the last one makes
    // it longer.
    WriteStream(&spec, Pattern(5000, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ASSERT_EQ(smCDSetEOF(&spec, c.length), lc::kNoErr);
        std::uint32_t length = 0;
        EXPECT_EQ(smCDGetEOF(&spec, &length), lc::kNoErr);
        EXPECT_EQ(length, c.size);
    }
    // 2048 becomes 3072 once more, this time flushed and closed so that an outside reader can
    // confirm the size stored in the file.
    ASSERT_EQ(smCDSetEOF(&spec, 2048), lc::kNoErr);
    ASSERT_EQ(smCDFlush(&spec), lc::kNoErr);
    ASSERT_EQ(smCDClose(&spec), lc::kNoErr);

    int status = 0;
    const std::string size = RunCommand("/usr/bin/python3 -c \"import sys, olefile\n"
                                 "print(olefile.OleFileIO(sys.argv[1]).get_size('Leafcraft'))\" " +
                                     Quote(path),
                                 &status);
    EXPECT_EQ(size, "3072\n");
}

TEST_F(StorageCallbacksTest, SetEOFNearFourGigabytesNeverWrapsToAShortStream)
{
    _FILESPEC spec = Marked(Path("huge.g65"));
    ASSERT_EQ(smCDOpenCreate(&spec), lc::kNoErr);
    WriteStream(&spec, Pattern(3000, 2));
    // The rounded size is 2^32, which a 32-bit length field cannot hold: refused, never cut to 0.
    EXPECT_EQ(smCDSetEOF(&spec, 0xFFFFFFFFu), kErrDiskFull);
    // Still 3000, which is no multiple of 1024, so the refused call did not resize the stream at
    // all.
    std::uint32_t length = 0;
    EXPECT_EQ(smCDGetEOF(&spec, &length), lc::kNoErr);
    EXPECT_EQ(length, 3000u);
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
}

TEST_F(StorageCallbacksTest, GetEOFTellsFailureFromAnEmptyStream)
{
    _FILESPEC spec = Marked(Path("empty.g65"));
    // The length is written as 0 on failure and is also 0 for an empty stream, so only the
    // returned code tells the two apart. Starting from 77 shows that the call really stores it.
    std::uint32_t length = 77;
    EXPECT_EQ(smCDGetEOF(&spec, &length), lc::kErrRefused) << "no stream yet";
    EXPECT_EQ(length, 0u);
    ASSERT_EQ(smCDOpenCreate(&spec), lc::kNoErr);
    length = 77;
    EXPECT_EQ(smCDGetEOF(&spec, &length), lc::kNoErr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(smCDGetEOF(&spec, nullptr), lc::kErrRefused);
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
    // Closing cleared the stream handle, so resizing is refused just as it would be before the
    // first open.
    EXPECT_EQ(smCDSetEOF(&spec, 10), lc::kErrRefused);
}

// ---- Reads and writes -------------------------------------------------------------------

TEST_F(StorageCallbacksTest, ReadsAndWritesMoveAllTheBytesOrFail)
{
    const std::string path = Path("rw.g65");
    MakeStoreFile(path, Pattern(10000, 3));
    _FILESPEC spec = Spec(path);
    ASSERT_EQ(smCDOpen(&spec, 0), lc::kNoErr);

    // Larger than the 65,536 bytes asked for in the last case, so the refusal has to come from the
    // limit for one call and not from a lack of room.
    std::vector<std::uint8_t> buffer(70000, 0xEE);
    struct Case {
        std::uint32_t offset, count;
        lc::ErrCode expected;
        const char* what;
    };
    // A read is never cut short: 9000 + 1001 ends at 10001, one past the stream, and the whole
    // call is refused. A count of 0 at the very end is in order.
    const Case cases[] = {
        {0, 10000, lc::kNoErr, "the whole stream"},
        {9999, 1, lc::kNoErr, "the last byte"},
        {10000, 0, lc::kNoErr, "nothing, at the end"},
        {9000, 1001, lc::kErrRefused, "one byte past the end"},
        {10000, 1, lc::kErrRefused, "wholly past the end"},
        {0, 65536, lc::kErrRefused, "more than one call may move"},
    };
    const std::vector<std::uint8_t> expected = Pattern(10000, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(smCDRead(&spec, c.offset, c.count, buffer.data()), c.expected);
        if (c.expected == lc::kNoErr) {
            EXPECT_EQ(std::memcmp(buffer.data(), expected.data() + c.offset, c.count), 0);
        }
    }
    EXPECT_EQ(smCDRead(&spec, 0, 10, nullptr), lc::kErrRefused);
    EXPECT_EQ(smCDWrite(&spec, 0, 10, buffer.data()), lc::kErrRefused) << "opened read-only";
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
    EXPECT_EQ(smCDRead(&spec, 0, 10, buffer.data()), lc::kErrRefused) << "closed";
    EXPECT_EQ(smCDWrite(&spec, 0, 10, buffer.data()), lc::kErrRefused) << "closed";
    EXPECT_EQ(smCDFlush(&spec), lc::kErrRefused) << "closed";

    // The same spec can be opened again after its close, now for writing.
    ASSERT_EQ(smCDOpen(&spec, 1), lc::kNoErr);
    EXPECT_EQ(smCDWrite(&spec, 0, 65536, buffer.data()), lc::kErrRefused);
    EXPECT_EQ(smCDWrite(&spec, 0, 1, nullptr), lc::kErrRefused);
    std::uint32_t length = 0;
    EXPECT_EQ(smCDGetEOF(&spec, &length), lc::kNoErr);
    EXPECT_EQ(length, 10000u) << "refused writes changed nothing";
    // A write may begin beyond the end, unlike a read: 12000 + 5 makes the stream 12005 bytes
    // long. What lies in the gap from 10000 to 12000 is not checked.
    EXPECT_EQ(smCDWrite(&spec, 12000, 5, buffer.data()), lc::kNoErr) << "writing past the end grows";
    EXPECT_EQ(smCDGetEOF(&spec, &length), lc::kNoErr);
    EXPECT_EQ(length, 12005u);
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
}

// A read-write open works like a transaction: writes stay pending until a flush commits them, and
// a close without a flush drops them. Both patterns have 3000 bytes, so only the contents show
// which version is in the file.
TEST_F(StorageCallbacksTest, ReadWriteOpensChangeTheFileOnlyWhenFlushed)
{
    const std::string path = Path("tx.g65");
    const std::vector<std::uint8_t> before = Pattern(3000, 4);
    const std::vector<std::uint8_t> after = Pattern(3000, 5);
    MakeStoreFile(path, before);

    _FILESPEC spec = Spec(path);
    ASSERT_EQ(smCDOpen(&spec, 1), lc::kNoErr);
    WriteStream(&spec, after);
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
    ASSERT_EQ(smCDOpen(&spec, 0), lc::kNoErr);
    EXPECT_EQ(ReadStream(&spec), before) << "closed without a flush";
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);

    ASSERT_EQ(smCDOpen(&spec, 1), lc::kNoErr);
    WriteStream(&spec, after);
    EXPECT_EQ(smCDFlush(&spec), lc::kNoErr);
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
    ASSERT_EQ(smCDOpen(&spec, 0), lc::kNoErr);
    EXPECT_EQ(ReadStream(&spec), after);
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
}

// ---- Opening ----------------------------------------------------------------------------

TEST_F(StorageCallbacksTest, OpenFailuresMapToTheirCodes)
{
    // One proper store file and several that fail in different ways: text, nothing at all, and a
    // real compound file whose only stream has another name.
    MakeStoreFile(Path("good.g65"), Pattern(100, 6));
    WriteAll(Path("plain.txt"), "just some text, not a compound file\n");
    WriteAll(Path("empty.txt"), "");
    fs::create_directory(Path("made"));
    WriteAll(Path("made/Other"), "a stream of another name");
    int status = 0;
    const std::string made =
        RunCommand("cd " + Quote(Path("made")) + " && gsf createole ../nostream.g65 Other", &status);
    ASSERT_EQ(status, 0) << made;

    struct Case {
        std::string path;
        std::int16_t mode;
        lc::ErrCode expected;
        const char* what;
    };
    const Case cases[] = {
        {Path("good.g65"), 0, lc::kNoErr, "store file, read-only"},
        {Path("good.g65"), 1, lc::kNoErr, "store file, read-write"},
        {Path("good.g65"), 2, kErrBadOpenMode, "mode 2"},
        {Path("good.g65"), -1, kErrBadOpenMode, "mode -1"},
        {Path("missing.g65"), 0, kErrNotOpened, "missing file"},
        {Path("missing.g65"), 1, kErrNotOpened, "missing file, read-write"},
        {Path("plain.txt"), 0, kErrNotCompoundFile, "plain text file"},
        {Path("plain.txt"), 1, kErrNotCompoundFile, "plain text file, read-write"},
        {Path("empty.txt"), 0, kErrNotCompoundFile, "empty file"},
        {Path("nostream.g65"), 0, kErrNotCompoundFile, "compound file without the stream"},
        {Path("nostream.g65"), 1, kErrNotCompoundFile, "the same, read-write"},
        {m_dir, 0, kErrNotOpened, "a folder"},
        {"", 0, kErrNotOpened, "empty path"},
        {"/proc/no-folder-here/x.g65", 1, kErrNotOpened, "folder where no file can be made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _FILESPEC spec = Spec(c.path);
        // A pool number set before the open has to survive success, failure and close, because the
        // callbacks own only the two handles.
        spec.pool = 42;
        EXPECT_EQ(smCDOpen(&spec, c.mode), c.expected);
        if (c.expected == lc::kNoErr) {
            EXPECT_NE(spec.storage, 0u);
            EXPECT_NE(spec.stream, 0u);
            // A second open through the same spec would overwrite live handles and lose them. It
            // is refused, and the close that follows shows that the first pair still works.
            EXPECT_EQ(smCDOpen(&spec, c.mode), lc::kErrRefused) << "already open";
            EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
        }
        EXPECT_EQ(spec.storage, 0u);
        EXPECT_EQ(spec.stream, 0u);
        EXPECT_EQ(spec.pool, 42u) << "the pool stays with the file spec";
        // The failed open released what it had: the file opens again at once.
        if (c.expected == kErrNotCompoundFile && c.path.ends_with(".g65")) {
            EXPECT_EQ(smCDOpen(&spec, c.mode), kErrNotCompoundFile);
        }
    }

    _FILESPEC unterminated = Spec(Path("good.g65"));
    // Fills the path to its last byte and leaves no terminator. The open has to notice this within
    // the array and not read on in search of a zero.
    std::memset(unterminated.path, 'a', kFileSpecPathSize);
    EXPECT_EQ(smCDOpen(&unterminated, 0), kErrNotOpened);
    EXPECT_EQ(smCDOpen(nullptr, 0), lc::kErrRefused);
}

// A file held open shuts out every other spec, even when both want only to read. The code depends
// on the mode: kErrFileInUse for read-only and the general kErrNotOpened for read-write.
TEST_F(StorageCallbacksTest, ASecondOpenOfAFileInUseIsRefused)
{
    const std::string path = Path("busy.g65");
    MakeStoreFile(path, Pattern(100, 7));
    _FILESPEC holder = Spec(path);
    ASSERT_EQ(smCDOpen(&holder, 0), lc::kNoErr);

    _FILESPEC second = Spec(path);
    EXPECT_EQ(smCDOpen(&second, 0), kErrFileInUse);
    EXPECT_EQ(smCDOpen(&second, 1), kErrNotOpened) << "read-write opens report a busy file as 16404";
    EXPECT_EQ(second.storage, 0u);
    // Marked first, since otherwise the create would be refused for the missing mark and would say
    // nothing about the busy file.
    second.mark = kFileSpecMark;
    EXPECT_EQ(smCDOpenCreate(&second), kErrCreateFailed) << "a busy file is not replaced";
    EXPECT_EQ(IsStoreSpecUsable(&second), 1) << "busy is not unusable";

    // The refused attempts must not disturb the holder, whose handles still read the whole stream.
    EXPECT_EQ(ReadStream(&holder), Pattern(100, 7));
    EXPECT_EQ(smCDClose(&holder), lc::kNoErr);
    EXPECT_EQ(smCDOpen(&second, 1), lc::kNoErr) << "free again";
    EXPECT_EQ(smCDClose(&second), lc::kNoErr);
}

TEST_F(StorageCallbacksTest, ReadWriteOpenNeedsAWritableFolder)
{
    // For the superuser the folder would stay writable after the chmod, and the refusal expected
    // below would not come.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const std::string path = Path("ro/pub.g65");
    fs::create_directory(Path("ro"));
    MakeStoreFile(path, Pattern(100, 8));
    // Takes away the right to make entries in the folder but leaves the file itself writable. The
    // read-write open fails all the same, while a read-only open needs nothing from the folder.
    ASSERT_EQ(chmod(Path("ro").c_str(), 0555), 0);
    _FILESPEC spec = Spec(path);
    EXPECT_NE(IsFolderReadOnly(&spec), 0);
    EXPECT_EQ(smCDOpen(&spec, 1), kErrNotOpened);
    EXPECT_EQ(smCDOpen(&spec, 0), lc::kNoErr);
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
    // Given back so that TearDown can delete the file inside.
    ASSERT_EQ(chmod(Path("ro").c_str(), 0755), 0);
}

// ---- Creating ---------------------------------------------------------------------------

TEST_F(StorageCallbacksTest, CreateRefusalsLeaveNoFileBehind)
{
    fs::create_directory(Path("folder"));
    struct Case {
        std::string path;
        bool marked;
        std::uint8_t flags;
        lc::ErrCode expected;
        const char* what;
    };
    // kSpecPrepareBeforeCreate changes the code reported for the same obstacle, from
    // kErrCreateFailed to kErrPreparedCreateFailed.
    const Case cases[] = {
        {Path("a.g65"), false, 0, kErrSpecNotMarked, "not marked"},
        {Path("missing/a.g65"), true, 0, kErrCreateFailed, "folder missing"},
        {Path("missing/a.g65"), true, kSpecPrepareBeforeCreate, kErrPreparedCreateFailed,
         "folder missing, prepared"},
        {Path("folder"), true, 0, kErrCreateFailed, "a folder of that name"},
        {Path("folder"), true, kSpecPrepareBeforeCreate, kErrPreparedCreateFailed,
         "a folder of that name, prepared"},
        {"", true, 0, kErrCreateFailed, "empty path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _FILESPEC spec = c.marked ? Marked(c.path) : Spec(c.path);
        spec.flags = c.flags;
        EXPECT_EQ(smCDOpenCreate(&spec), c.expected);
        EXPECT_EQ(spec.storage, 0u);
        EXPECT_EQ(spec.stream, 0u);
        // The one entry is the folder made at the top, so neither the target nor a temporary file
        // may be left.
        EXPECT_EQ(EntryCount(), 1u) << "only the folder is there";
        EXPECT_TRUE(fs::is_directory(Path("folder")));
    }

    // The same flag with nothing in the way: the create succeeds, and the spec then counts as
    // open, so a second create through it is refused.
    _FILESPEC spec = Marked(Path("a.g65"));
    spec.flags = kSpecPrepareBeforeCreate;
    ASSERT_EQ(smCDOpenCreate(&spec), lc::kNoErr) << "prepared in an existing folder";
    EXPECT_EQ(smCDOpenCreate(&spec), lc::kErrRefused) << "already open";
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
    EXPECT_EQ(EntryCount(), 1u) << "a create closed before its first flush leaves no file";
}

TEST_F(StorageCallbacksTest, CreateReplacesAnOldFileAndKeepsItsPermissions)
{
    const std::string path = Path("old.g65");
    // The old file is not a compound file, which shows that a create does not care what it
    // replaces.
    WriteAll(path, "old plain contents");
    // A new file under the common umask of 022 would get 0644, so finding 0640 afterwards means
    // the bits were taken over from the old file.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    _FILESPEC spec = Marked(path);
    ASSERT_EQ(smCDOpenCreate(&spec), lc::kNoErr);
    WriteStream(&spec, Pattern(50, 9));
    ASSERT_EQ(smCDFlush(&spec), lc::kNoErr);
    ASSERT_EQ(smCDClose(&spec), lc::kNoErr);

    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ASSERT_EQ(smCDOpen(&spec, 0), lc::kNoErr);
    EXPECT_EQ(ReadStream(&spec), Pattern(50, 9));
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
    // One entry means the replacement left neither a temporary file nor a backup.
    EXPECT_EQ(EntryCount(), 1u);
}

// ---- Spec bookkeeping -------------------------------------------------------------------

TEST_F(StorageCallbacksTest, ClearingACopyLeavesTheOriginalOpen)
{
    const std::string path = Path("copy.g65");
    MakeStoreFile(path, Pattern(300, 11));
    _FILESPEC original = Spec(path);
    ASSERT_EQ(smCDOpen(&original, 0), lc::kNoErr);
    SetSpecPool(&original, 5);

    _FILESPEC copy = original;
    EXPECT_EQ(GetSpecStorage(&copy), original.storage);
    EXPECT_EQ(GetSpecPool(&copy), 5u);
    // Copying a spec duplicates the handle values but not what they stand for. Clearing only
    // forgets them: it zeroes storage, stream and pool without a release, so the original goes on
    // reading.
    ClearSpecStorage(&copy);
    EXPECT_EQ(GetSpecStorage(&copy), 0u);
    EXPECT_EQ(copy.stream, 0u);
    EXPECT_EQ(GetSpecPool(&copy), 0u);
    EXPECT_EQ(ReadStream(&original), Pattern(300, 11)) << "nothing was released";

    // This copy keeps handles that the original's close has released. Closing it is refused but
    // empties its fields, and that is why the second close finds nothing to do and succeeds.
    // Unlike ClearSpecStorage, a close leaves the pool number alone.
    _FILESPEC stale = original;
    EXPECT_EQ(smCDClose(&original), lc::kNoErr);
    EXPECT_EQ(GetSpecPool(&original), 5u);
    EXPECT_EQ(smCDClose(&stale), lc::kErrRefused) << "handles already released";
    EXPECT_EQ(stale.storage, 0u);
    EXPECT_EQ(smCDClose(&stale), lc::kNoErr) << "closing a closed spec";
    EXPECT_EQ(smCDCreateSpec(nullptr, 0), lc::kErrRefused);
}

TEST_F(StorageCallbacksTest, DeleteAndSameFileIgnoreTheMark)
{
    const std::string path = Path("del.g65");
    MakeStoreFile(path, Pattern(10, 12));
    _FILESPEC marked = Marked(path);
    // The same file spelled with "./" in its path, and without the mark; neither difference may
    // affect the comparison.
    _FILESPEC plain = Spec(Path("./del.g65"));
    _FILESPEC other = Marked(Path("other.g65"));
    EXPECT_EQ(smCDSameFile(&marked, &plain), 1);
    EXPECT_EQ(smCDSameFile(&marked, &other), 0);
    EXPECT_EQ(smCDSameFile(&marked, nullptr), 0);
    EXPECT_EQ(marked.mark, kFileSpecMark) << "compared on copies";

    // The delete works through a marked spec and leaves the mark in place. With the file gone, a
    // second delete reports kErrSpecNoFile rather than success.
    EXPECT_EQ(smCDDelete(&marked), lc::kNoErr);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(marked.mark, kFileSpecMark);
    EXPECT_EQ(smCDDelete(&marked), kErrSpecNoFile);
}

TEST_F(StorageCallbacksTest, FolderProbeNeverTouchesTheUsersFiles)
{
    // The name the probe of old used; a user's file of that name must survive.
    WriteAll(Path("lc#$%^.tmp"), "mine");
    const _FILESPEC spec = Spec(Path("pub.g65"));
    EXPECT_EQ(IsFolderReadOnly(&spec), 0);
    EXPECT_EQ(ReadAll(Path("lc#$%^.tmp")), "mine");
    EXPECT_EQ(EntryCount(), 1u) << "the probe file is gone";

    // Whatever keeps the probe from making a file counts as read-only: a missing folder, a place
    // that takes no files, a path without a terminator, or no spec at all.
    const _FILESPEC missing = Spec(Path("missing/pub.g65"));
    EXPECT_NE(IsFolderReadOnly(&missing), 0);
    const _FILESPEC proc = Spec("/proc/pub.g65");
    EXPECT_NE(IsFolderReadOnly(&proc), 0);
    _FILESPEC unterminated = spec;
    std::memset(unterminated.path, 'a', kFileSpecPathSize);
    EXPECT_NE(IsFolderReadOnly(&unterminated), 0);
    EXPECT_NE(IsFolderReadOnly(nullptr), 0);
}

TEST_F(StorageCallbacksTest, MakeFileSpecMarksOnlyUsableSpecs)
{
    MakeStoreFile(Path("store.g65"), Pattern(10, 13));
    WriteAll(Path("plain.txt"), "plain text");
    struct Case {
        std::string path;
        std::int16_t usable;
        const char* what;
    };
    const Case cases[] = {
        {Path("store.g65"), 1, "store file"},
        {Path("missing.g65"), 1, "missing file: may be created"},
        {Path("plain.txt"), 0, "plain file"},
        {std::string(260, 'p'), 0, "path too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _FILESPEC spec;
        std::memset(&spec, 0, sizeof spec);
        // Starts with a value that is neither the mark nor 0, so both outcomes must be written by
        // the call: the mark for a usable spec and 0 for the others.
        spec.mark = 5;
        EXPECT_EQ(MakeFileSpec(&spec, c.path.c_str(), kG65), c.usable);
        EXPECT_EQ(spec.mark, c.usable ? kFileSpecMark : 0);
        EXPECT_EQ(spec.storage, 0u) << "the trial open was closed";
        // An unusable file still leaves its path in the spec. Only the path of 260 characters,
        // which does not fit, leaves it empty.
        EXPECT_EQ(std::string(spec.path), c.usable || c.path.size() < 260 ? c.path : "");
    }
    EXPECT_EQ(MakeFileSpec(nullptr, "x", kG65), 0);

    // A spec flagged as naming an open file answers by its mark alone.
    _FILESPEC spec = Spec(Path("plain.txt"));
    spec.flags = kSpecAlreadyOpen;
    EXPECT_EQ(IsStoreSpecUsable(&spec), 0);
    spec.mark = kFileSpecMark;
    EXPECT_EQ(IsStoreSpecUsable(&spec), 1);
}

// ---- Injected I/O failures --------------------------------------------------------------

// Puts files in memory behind the compound-file layer for one test.
class InMemoryFiles {
public:
    // Members are initialised in the order of their declaration, so m_files exists before its
    // address is handed over; m_files has to stay declared ahead of m_before.
    InMemoryFiles() : m_before(lc::ole::SetOleFileSystem(&m_files)) {}
    // Puts the former file system back while m_files is still alive, so the compound-file layer
    // never points at a destroyed object.
    ~InMemoryFiles() { lc::ole::SetOleFileSystem(m_before); }
    // A copy would restore the former file system a second time, possibly while another object is
    // still in use.
    InMemoryFiles(const InMemoryFiles&) = delete;
    InMemoryFiles& operator=(const InMemoryFiles&) = delete;
    lc::ole::MemoryFileSystem& operator*() { return m_files; }
    lc::ole::MemoryFileSystem* operator->() { return &m_files; }

private:
    lc::ole::MemoryFileSystem m_files;
    // The file system that was in place before; it is only remembered here, not owned.
    lc::ole::OleFileSystem* m_before;
};

// Does the work of the fixture's Marked for the plain tests below, which have no folder of their
// own.
_FILESPEC MarkedSpec(const std::string& path)
{
    _FILESPEC spec{};
    EXPECT_EQ(VMMakeFileSpec(&spec, path.c_str(), kG65), lc::kNoErr);
    spec.mark = kFileSpecMark;
    return spec;
}

TEST(StorageCallbacksFaultTest, AFailedCreateLeavesTheOldFileAndNothingElse)
{
    InMemoryFiles files;
    const std::string path = "/mem/pub.g65";
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    int failures = 0;
    // Fails the first I/O operation of the create, then the second, and so on. The loop ends when
    // n is larger than the number of operations, so each step of a create has failed once by then.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        files->Clear();
        files->PutFile(path, old);
        _FILESPEC spec = MarkedSpec(path);
        files->IoFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = smCDOpenCreate(&spec);
        // Disarmed before the checks, so that their own I/O cannot be hit. The returned number
        // tells whether the fault was reached at all.
        const int injected = files->IoFaults().Disarm();
        if (err == lc::kNoErr) {
            std::uint32_t length = 99;
            EXPECT_EQ(smCDGetEOF(&spec, &length), lc::kNoErr);
            EXPECT_EQ(length, 0u);
            // Closed before any flush: the create never reached the path.
            EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
        } else {
            ++failures;
            EXPECT_EQ(err, kErrCreateFailed);
            EXPECT_EQ(spec.storage, 0u);
            EXPECT_EQ(spec.stream, 0u);
        }
        // A folder probe whose clean-up the fault hit may leave its own scratch file; nothing
        // else may be there.
        std::vector<std::string> names = files->ListFiles();
        std::erase_if(names, [](const std::string& name) { return name.starts_with("/mem/lc.tmp"); });
        EXPECT_EQ(names, std::vector<std::string>{path}) << "no temporary left";
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(files->GetFile(path, &bytes));
        EXPECT_EQ(bytes, old);
        // Ends on the injected count and not on success, because a create may succeed although one
        // of its operations failed.
        if (injected == 0)
            break;
    }
    // Guards against a loop that passes without testing anything: at least one fault must have
    // made the create fail.
    EXPECT_GE(failures, 1);
}

TEST(StorageCallbacksFaultTest, ACreateReplacesTheOldFileOnlyAtItsFlush)
{
    InMemoryFiles files;
    const std::string path = "/mem/pub.g65";
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    files->PutFile(path, old);
    _FILESPEC spec = MarkedSpec(path);
    ASSERT_EQ(smCDOpenCreate(&spec), lc::kNoErr);
    const std::vector<std::uint8_t> fresh = Pattern(5000, 3);
    // 5000 bytes fit in one call. Until the flush they are held apart from the path, which still
    // gives the three old bytes.
    ASSERT_EQ(smCDWrite(&spec, 0, static_cast<std::uint32_t>(fresh.size()), fresh.data()), lc::kNoErr);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(files->GetFile(path, &bytes));
    EXPECT_EQ(bytes, old) << "written but not flushed";
    ASSERT_EQ(smCDFlush(&spec), lc::kNoErr);
    ASSERT_TRUE(files->GetFile(path, &bytes));
    EXPECT_NE(bytes, old) << "the flush put the new file in place";
    ASSERT_EQ(smCDClose(&spec), lc::kNoErr);
    ASSERT_EQ(smCDOpen(&spec, 0), lc::kNoErr);
    std::vector<std::uint8_t> back(fresh.size());
    ASSERT_EQ(smCDRead(&spec, 0, static_cast<std::uint32_t>(back.size()), back.data()), lc::kNoErr);
    EXPECT_EQ(back, fresh);
    EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
}

TEST(StorageCallbacksFaultTest, FailedFlushesAndReadsReportAndRecover)
{
    InMemoryFiles files;
    const std::string path = "/mem/io.g65";
    // Long enough for three calls: two of 65,535 bytes and one of 18,930.
    const std::vector<std::uint8_t> bytes = Pattern(150000, 14);
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        files->Clear();
        _FILESPEC spec = MarkedSpec(path);
        ASSERT_EQ(smCDOpenCreate(&spec), lc::kNoErr);
        for (std::uint32_t at = 0; at < bytes.size(); at += 0xFFFF) {
            const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(0xFFFF, bytes.size() - at));
            ASSERT_EQ(smCDWrite(&spec, at, count, bytes.data() + at), lc::kNoErr);
        }
        // Armed only after the writes, so the fault falls into the flush.
        files->IoFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode flushed = smCDFlush(&spec);
        int injected = files->IoFaults().Disarm();
        EXPECT_TRUE(flushed == lc::kNoErr || flushed == kErrDiskFull) << flushed;
        if (flushed != lc::kNoErr) {
            // The fault strikes once, so a second flush through the same spec has to succeed. That
            // requires a failed one to keep the pending bytes.
            EXPECT_EQ(smCDFlush(&spec), lc::kNoErr) << "a failed commit can be retried";
        }
        ASSERT_EQ(smCDClose(&spec), lc::kNoErr);

        ASSERT_EQ(smCDOpen(&spec, 0), lc::kNoErr);
        std::vector<std::uint8_t> back(bytes.size(), 0);
        // The same n is used again for the reads. Both counts are added up, and the loop stops at
        // the first round in which neither the flush nor the reads met a fault.
        files->IoFaults().Arm(n, lc::FaultRepeat::Once);
        bool readOk = true;
        for (std::uint32_t at = 0; at < back.size(); at += 0xFFFF) {
            const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(0xFFFF, back.size() - at));
            const lc::ErrCode err = smCDRead(&spec, at, count, back.data() + at);
            EXPECT_TRUE(err == lc::kNoErr || err == lc::kErrRefused) << err;
            readOk = readOk && err == lc::kNoErr;
        }
        injected += files->IoFaults().Disarm();
        // A refused read may leave its part of the buffer unfinished, so the bytes are compared
        // only when all calls succeeded. A failure that was swallowed would show up here as wrong
        // contents.
        if (readOk) {
            EXPECT_EQ(back, bytes) << "a read that reports success has the right bytes";
        }
        EXPECT_EQ(smCDClose(&spec), lc::kNoErr);
        if (injected == 0)
            break;
    }
}

// ---- Registration -----------------------------------------------------------------------

TEST(StorageRegistrationTest, RegistersTheElevenCallbacksOnce)
{
    ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
    const StorageCallbacks* table = VMGetStorageCallbacks();
    ASSERT_NE(table, nullptr);
    // The slots are compared by address, because callbacks with the same signature could change
    // places without the compiler noticing.
    EXPECT_EQ(table->createSpec, &smCDCreateSpec);
    EXPECT_EQ(table->openCreate, &smCDOpenCreate);
    EXPECT_EQ(table->open, &smCDOpen);
    EXPECT_EQ(table->deleteFile, &smCDDelete);
    EXPECT_EQ(table->close, &smCDClose);
    EXPECT_EQ(table->read, &smCDRead);
    EXPECT_EQ(table->write, &smCDWrite);
    EXPECT_EQ(table->flush, &smCDFlush);
    EXPECT_EQ(table->setEOF, &smCDSetEOF);
    EXPECT_EQ(table->getEOF, &smCDGetEOF);
    EXPECT_EQ(table->sameFile, &smCDSameFile);

    // Taken away behind our back: a second registration must not reach the memory library.
    ASSERT_EQ(VMUnregisterStorageCallbacks(kStorageCallbacksVersion), lc::kNoErr);
    // The module goes by its own record of having registered, so this call succeeds without doing
    // anything and the library still has no table.
    EXPECT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
    EXPECT_EQ(VMGetStorageCallbacks(), nullptr);

    // The library has no table to take away and refuses, but the module's own record is cleared
    // all the same. The next call therefore succeeds, and a new registration reaches the library
    // again.
    EXPECT_EQ(UnregisterStorageCallbacks(), lc::kErrRefused) << "the library's answer passes up";
    EXPECT_EQ(UnregisterStorageCallbacks(), lc::kNoErr) << "nothing left to unregister";
    ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
    EXPECT_NE(VMGetStorageCallbacks(), nullptr);
    // Leaves the library without a table, so the registration does not carry over into other tests
    // in the same process.
    EXPECT_EQ(UnregisterStorageCallbacks(), lc::kNoErr);
    EXPECT_EQ(VMGetStorageCallbacks(), nullptr);
}

}  // namespace
