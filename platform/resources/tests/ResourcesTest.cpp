/*
 * Exercises the handle-based resource calls on a module loaded from an image built in memory. The
 * fixture loads that module before each of its tests, and the tests go from module to found
 * resource to loaded resource to locked bytes, checking that stale, foreign or mismatched handles
 * are refused. The system code page, the handle counts and the injected faults outlive a single
 * call, so the fixture resets the code page and compares the counts, while the fault test disarms
 * its own faults. The file tests write temporary files and a pipe to check loading from a path.
 */
#include "platform/resources/Resources.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/resources/ResourceFormat.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// "가나다라" in UTF-8; in code page 949 each syllable is two bytes.
const char* const kKorean = "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4\xEB\x9D\xBC";
// Eight bytes against twelve in UTF-8, so a length taken before conversion would be wrong for the
// caller's buffer.
const char* const kKorean949 = "\xB0\xA1\xB3\xAA\xB4\xD9\xB6\xF3";

// The expected lengths, sizes and texts in the tests below are those of these entries. Id 0xFFFF
// is the highest that fits in 16 bits, and id 0 is an ordinary integer id when the name is empty.
std::vector<std::uint8_t> TestImage()
{
    lc::ResContent content;
    content.strings = {
        {0, 1, "Hello"},
        {0, 2, kKorean},
        {0, 3, std::string("A") + kKorean},  // one byte, then double-byte characters
        {7, 1, "group seven"},
        {0, 0xFFFF, "last id"},
        {0, 4, ""},
    };
    // The ten bytes under id 3 are five little-endian words, 1 to 5, which the locking test reads
    // in place.
    content.data = {
        {RT_RCDATA, 3, "", {1, 0, 2, 0, 3, 0, 4, 0, 5, 0}},
        {RT_RCDATA, 0, "", {0xAA}},
        {301, 104, "", {'a', 'b', 'c'}},
        {302, 0, "Prolog", {'%', '!', 'P', 'S'}},
        {302, 0, "Empty", {}},
    };
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(lc::BuildResImage(content, &bytes), lc::kNoErr);
    return bytes;
}

// Each test starts with one loaded module and must give back whatever else it opens. The
// comparison in TearDown turns a forgotten module or resource handle into a failure of the test
// that left it.
class ResourcesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The counts are taken before the load, so that freeing m_module in TearDown brings them
        // back to these values. Taking them as a baseline also keeps one test's leak from failing
        // the next.
        m_modulesBefore = ResGetModuleCount();
        m_loadedBefore = ResGetLoadedResourceCount();
        lc::SetSystemCodePage(949);
        const std::vector<std::uint8_t> bytes = TestImage();
        ASSERT_EQ(ResLoadModuleMemory(bytes.data(), bytes.size(), &m_module), lc::kNoErr);
        ASSERT_NE(m_module, kNullHandle);
    }

    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no module to free. The module
        // has to go before the counts are compared, as it is itself counted.
        if (m_module != kNullHandle) {
            EXPECT_EQ(ResFreeModule(m_module), lc::kNoErr);
        }
        // One test switches to UTF-8, and without this the setting would carry over into later
        // tests.
        lc::SetSystemCodePage(949);
        EXPECT_EQ(ResGetModuleCount(), m_modulesBefore) << "a module leaked";
        EXPECT_EQ(ResGetLoadedResourceCount(), m_loadedBefore) << "a resource handle leaked";
    }

    std::string TempPath(const char* name) const
    {
        // The process id keeps test runs going on at the same time from overwriting each other's
        // files.
        return (std::filesystem::temp_directory_path() /
                ("lc-res-" + std::to_string(getpid()) + "-" + name))
            .string();
    }

    HMODULE m_module = kNullHandle;
    std::size_t m_modulesBefore = 0;
    std::size_t m_loadedBefore = 0;
};

TEST_F(ResourcesTest, LoadsStringsInTheSystemCodePage)
{
    struct Case {
        std::uint16_t group;
        std::uint32_t id;
        std::int32_t maxLength;
        std::int32_t length;
        std::string text;
        const char* what;
    };
    // maxLength counts the terminating NUL. With 8 there is room for 7 bytes, which hold three
    // double-byte characters, so the result is 6. With 5, "A" and one character take 3 of the 4
    // bytes, and the last stays unused rather than holding half a character. Id 0x10001 cut to 16
    // bits would be 1 and wrongly find "Hello".
    const Case cases[] = {
        {0, 1, 64, 5, "Hello", "plain"},
        {0, 2, 64, 8, kKorean949, "converted to 949"},
        {7, 1, 64, 11, "group seven", "other group"},
        {0, 0xFFFF, 64, 7, "last id", "highest id"},
        {0, 1, 6, 5, "Hello", "exactly fits"},
        {0, 1, 5, 4, "Hell", "truncated by one"},
        {0, 1, 1, 0, "", "room for the NUL only"},
        {0, 2, 8, 6, std::string(kKorean949, 6), "odd room keeps whole characters"},
        {0, 2, 9, 8, kKorean949, "even room"},
        {0, 2, 2, 0, "", "no room for one double-byte character"},
        {0, 3, 4, 3, std::string("A") + std::string(kKorean949, 2), "single then double"},
        {0, 3, 5, 3, std::string("A") + std::string(kKorean949, 2), "trail byte not taken alone"},
        {0, 4, 64, 0, "", "empty string"},
        {0, 5, 64, 0, "", "missing id"},
        {1, 1, 64, 0, "", "missing group"},
        {0, 0x10001, 64, 0, "", "id past 16 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[64];
        // The filler makes the NUL written by the loader the one that ends the text. On a zeroed
        // buffer a missing terminator would go unnoticed.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(ResLoadString(m_module, c.group, c.id, buffer, c.maxLength), c.length);
        EXPECT_EQ(std::string(buffer), c.text);
    }
}

TEST_F(ResourcesTest, TruncatesUtf8WithoutSplittingASequence)
{
    lc::SetSystemCodePage(lc::kCodePageUtf8);
    char buffer[8];
    // Each syllable is three bytes in UTF-8: 7 bytes of room hold two of them.
    EXPECT_EQ(ResLoadString(m_module, 0, 2, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer), std::string(kKorean, 6));
}

TEST_F(ResourcesTest, RefusesBadStringArguments)
{
    // Two kinds of failure differ here. Without a buffer or a positive size nothing may be
    // written, but with room available a failed load still stores an empty string, so the caller
    // never reads old contents.
    char buffer[16] = "untouched";
    EXPECT_EQ(ResLoadString(m_module, 0, 1, nullptr, 16), 0);
    EXPECT_EQ(ResLoadString(m_module, 0, 1, buffer, 0), 0);
    EXPECT_EQ(ResLoadString(m_module, 0, 1, buffer, -5), 0);
    EXPECT_STREQ(buffer, "untouched") << "no room means nothing written";
    EXPECT_EQ(ResLoadString(kNullHandle, 0, 1, buffer, 16), 0);
    EXPECT_STREQ(buffer, "") << "a failed load leaves an empty string";
    EXPECT_EQ(ResLoadString(m_module + 1, 0, 1, buffer, 16), 0) << "unknown module";
}

TEST_F(ResourcesTest, FindsDataByIdAndByName)
{
    // ResName takes integers and strings alike, so one table covers both kinds of lookup. The
    // literal 0 matters because it could also convert to a null pointer, yet it must mean id 0.
    struct Case { ResName name; ResName type; DWORD size; const char* what; };
    const Case found[] = {
        {3, RT_RCDATA, 10, "integer id"},
        {0, RT_RCDATA, 1, "a literal 0 is id 0"},
        {std::uint16_t{104}, 301, 3, "custom type"},
        {"Prolog", 302, 4, "name"},
        {"Empty", 302, 0, "empty resource"},
    };
    for (const Case& c : found) {
        SCOPED_TRACE(c.what);
        const HRSRC resource = FindResourceA(m_module, c.name, c.type);
        // The handle tells an empty resource from a missing one. Size 0 alone cannot, since
        // "Empty" is found and also has size 0.
        ASSERT_NE(resource, kNullHandle);
        EXPECT_EQ(FindResourceA(m_module, c.name, c.type), resource) << "stable handle";
        EXPECT_EQ(SizeofResource(m_module, resource), c.size);
    }
    // The size column is not used here. The type "302" is a string and must not be read as the
    // number 302. Id 70000 must not be reduced to 16 bits, where it would become 4464.
    const Case missing[] = {
        {4, RT_RCDATA, 0, "missing id"},
        {104, RT_RCDATA, 0, "id of another type"},
        {"prolog", 302, 0, "names are case-sensitive"},
        {"Prolog", 301, 0, "name of another type"},
        {"Prolog", "302", 0, "a named type"},
        {70000, RT_RCDATA, 0, "id past 16 bits"},
        {-1, RT_RCDATA, 0, "negative id"},
        {static_cast<const char*>(nullptr), 302, 0, "null name"},
        {3, -1, 0, "negative type"},
    };
    for (const Case& c : missing) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindResourceA(m_module, c.name, c.type), kNullHandle);
    }
    EXPECT_EQ(FindResourceA(kNullHandle, 3, RT_RCDATA), kNullHandle) << "no module";
}

TEST_F(ResourcesTest, LoadsLocksAndFreesData)
{
    const HRSRC found = FindResourceA(m_module, 3, RT_RCDATA);
    const HGLOBAL loaded = LoadResource(m_module, found);
    ASSERT_NE(loaded, kNullHandle);
    const void* data = LockResource(loaded);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 2, 0u) << "words can be read in place";
    EXPECT_EQ(lc::LoadLE16(data), 1);
    // Byte 8 is where the fifth word starts, so this reads the last of the ten bytes too.
    EXPECT_EQ(lc::LoadLE16(static_cast<const std::uint8_t*>(data) + 8), 5);
    EXPECT_EQ(LockResource(loaded), data) << "locking again gives the same bytes";

    const HGLOBAL second = LoadResource(m_module, found);
    ASSERT_NE(second, kNullHandle);
    EXPECT_NE(second, loaded) << "each load is its own handle";
    // In this interface 1 means the handle was freed and 0 that it was refused. The first handle
    // must survive the freeing of the second, and the next line relies on that.
    EXPECT_EQ(FreeResource(second), 1);

    EXPECT_EQ(FreeResource(loaded), 1);
    EXPECT_EQ(LockResource(loaded), nullptr) << "freed handle";
    EXPECT_EQ(FreeResource(loaded), 0) << "freed twice";
    EXPECT_EQ(FreeResource(kNullHandle), 0);
}

TEST_F(ResourcesTest, RefusesHandlesOfTheWrongKindOrModule)
{
    const std::vector<std::uint8_t> bytes = TestImage();
    HMODULE other = kNullHandle;
    // Both modules hold the same bytes, so only the handles can tell their resources apart.
    ASSERT_EQ(ResLoadModuleMemory(bytes.data(), bytes.size(), &other), lc::kNoErr);
    const HRSRC foundHere = FindResourceA(m_module, 3, RT_RCDATA);
    const HRSRC foundThere = FindResourceA(other, 3, RT_RCDATA);
    ASSERT_NE(foundHere, foundThere);

    EXPECT_EQ(LoadResource(other, foundHere), kNullHandle) << "found in another module";
    EXPECT_EQ(SizeofResource(other, foundHere), 0u);
    EXPECT_EQ(LoadResource(m_module, kNullHandle), kNullHandle);
    // The handle types convert into one another, so the compiler accepts a module where a found
    // resource belongs. The kind has to be checked at run time.
    EXPECT_EQ(LoadResource(m_module, m_module), kNullHandle) << "a module is no found resource";
    EXPECT_EQ(LockResource(foundHere), nullptr) << "a found resource is no loaded one";
    EXPECT_EQ(FreeResource(foundHere), 0);

    // Freeing a module retires what was found and loaded in it.
    const HGLOBAL loadedThere = LoadResource(other, foundThere);
    ASSERT_NE(loadedThere, kNullHandle);
    ASSERT_EQ(ResFreeModule(other), lc::kNoErr);
    EXPECT_EQ(SizeofResource(other, foundThere), 0u);
    EXPECT_EQ(LoadResource(other, foundThere), kNullHandle);
    EXPECT_EQ(LockResource(loadedThere), nullptr);
    EXPECT_EQ(FreeResource(loadedThere), 0);
    EXPECT_EQ(ResFreeModule(other), lc::kErrBadHandle) << "freed twice";
    char buffer[8];
    EXPECT_EQ(ResLoadString(other, 0, 1, buffer, sizeof buffer), 0);

    // A new module in the freed slot does not revive the old handles.
    HMODULE again = kNullHandle;
    ASSERT_EQ(ResLoadModuleMemory(bytes.data(), bytes.size(), &again), lc::kNoErr);
    // A reused handle value would let code that still holds the old module reach the new one
    // unnoticed.
    EXPECT_NE(again, other);
    EXPECT_EQ(SizeofResource(again, foundThere), 0u);
    EXPECT_EQ(ResFreeModule(again), lc::kNoErr);
}

TEST_F(ResourcesTest, InjectedFaultsFailOneLoadOrLock)
{
    const HRSRC found = FindResourceA(m_module, "Prolog", 302);
    ASSERT_NE(found, kNullHandle);

    // Calls are counted from 1 once armed. The first load passes, the second fails, and the third
    // passes again because the fault fires once.
    ResLoadFaults().Arm(2, lc::FaultRepeat::Once);
    const HGLOBAL first = LoadResource(m_module, found);
    EXPECT_NE(first, kNullHandle);
    EXPECT_EQ(LoadResource(m_module, found), kNullHandle) << "the second load fails";
    const HGLOBAL third = LoadResource(m_module, found);
    EXPECT_NE(third, kNullHandle);
    // Disarm returns how many times the fault fired, which proves that the failure above came from
    // the injection and not from another cause.
    EXPECT_EQ(ResLoadFaults().Disarm(), 1);

    // From the first call on, each lock fails until Disarm, hence the count of 2. The loaded
    // handles themselves stay valid, as the lock after disarming shows.
    ResLockFaults().Arm(1, lc::FaultRepeat::FromThenOn);
    EXPECT_EQ(LockResource(first), nullptr);
    EXPECT_EQ(LockResource(third), nullptr);
    EXPECT_EQ(ResLockFaults().Disarm(), 2);
    EXPECT_NE(LockResource(first), nullptr) << "disarmed";

    EXPECT_EQ(FreeResource(first), 1);
    EXPECT_EQ(FreeResource(third), 1);
}

TEST_F(ResourcesTest, MemoryModulesAreCopies)
{
    std::vector<std::uint8_t> bytes = TestImage();
    HMODULE copy = kNullHandle;
    ASSERT_EQ(ResLoadModuleMemory(bytes.data(), bytes.size(), &copy), lc::kNoErr);
    // If the module still pointed into the caller's vector, the load below would find only zeros.
    std::fill(bytes.begin(), bytes.end(), 0);
    char buffer[16];
    EXPECT_EQ(ResLoadString(copy, 0, 1, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Hello");
    EXPECT_EQ(ResFreeModule(copy), lc::kNoErr);
}

TEST_F(ResourcesTest, LoadsFilesAndRefusesWhatIsNotOne)
{
    const std::vector<std::uint8_t> bytes = TestImage();
    const std::string good = TempPath("good.rsl");
    const std::string junk = TempPath("junk.rsl");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    std::ofstream(junk, std::ios::binary) << "this is no resource file at all, only text\n";

    // The value 123 stands for leftover contents. A failed load must overwrite it with
    // kNullHandle, so it is set again before each such call.
    HMODULE module = 123;
    ASSERT_EQ(ResLoadModuleFile(good.c_str(), &module), lc::kNoErr);
    char buffer[16];
    EXPECT_EQ(ResLoadString(module, 7, 1, buffer, sizeof buffer), 11);
    EXPECT_EQ(ResFreeModule(module), lc::kNoErr);

    struct Case { const char* path; lc::ErrCode code; const char* what; };
    // These strings are named because the cases keep only pointers from c_str(), which would
    // dangle if taken from temporaries.
    const std::string missing = TempPath("missing.rsl");
    const std::string directory = std::filesystem::temp_directory_path().string();
    const Case cases[] = {
        {missing.c_str(), lc::kErrResNoFile, "missing file"},
        {directory.c_str(), lc::kErrResNoFile, "a directory"},
        {junk.c_str(), lc::kErrResDamaged, "not a resource file"},
        {"/dev/zero", lc::kErrResDamaged, "endless bytes that are not one: refused at once"},
        {nullptr, lc::kErrRefused, "null path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        module = 123;
        EXPECT_EQ(ResLoadModuleFile(c.path, &module), c.code);
        EXPECT_EQ(module, kNullHandle);
    }
    EXPECT_EQ(ResLoadModuleFile(good.c_str(), nullptr), lc::kErrRefused);
    module = 123;
    EXPECT_EQ(ResLoadModuleMemory(nullptr, 10, &module), lc::kErrRefused);
    EXPECT_EQ(module, kNullHandle);
    // Ten bytes are fewer than the 40 of the header, so the size must be checked before any field
    // beyond them is read.
    EXPECT_EQ(ResLoadModuleMemory(bytes.data(), 10, &module), lc::kErrResDamaged) << "truncated";
    std::filesystem::remove(good);
    std::filesystem::remove(junk);
}

// A file is read no further than the size its header names: a writer that never stops is
// cut off after that, not read to the end of memory.
TEST_F(ResourcesTest, ReadsAFileNoFurtherThanItsHeaderSays)
{
    const std::string fifo = TempPath("endless.rsl");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::uint8_t> header = TestImage();
    // Only the header is kept, and it still names the size of the complete image. The reader
    // therefore expects a few more bytes and then has to stop.
    header.resize(sizeof(lc::ResFileHeader));
    // This is a cap of 64 MiB, or 1024 full chunks. A reader that does not stop lets the writer
    // reach it, so the test fails on cutOff instead of running forever.
    constexpr std::size_t kMostWritten = std::size_t{64} << 20;
    std::size_t written = 0;
    bool cutOff = false;
    // Writing to a pipe whose reader has closed it raises SIGPIPE, which by default ends the
    // process. Ignored, it lets write fail with EPIPE, which the writer records. This must be in
    // place before the thread starts.
    void (*const oldPipeHandler)(int) = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        // Opening a FIFO for writing blocks until a reader opens it, so the writer waits here for
        // the load on the main thread.
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        std::vector<std::uint8_t> chunk(65536, 0);
        std::copy(header.begin(), header.end(), chunk.begin());
        while (written < kMostWritten) {
            const ssize_t put = write(fd, chunk.data(), chunk.size());
            if (put < 0) {
                cutOff = errno == EPIPE;
                break;
            }
            written += static_cast<std::size_t>(put);
            // The header goes out once, at the front of the first chunk. What follows is zeros,
            // which do not match the tables the header describes.
            std::fill(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(header.size()), 0);
        }
        close(fd);
    });
    HMODULE module = 123;
    EXPECT_EQ(ResLoadModuleFile(fifo.c_str(), &module), lc::kErrResDamaged);
    EXPECT_EQ(module, kNullHandle);
    // The join makes it valid to read cutOff and written, which the thread changes without a lock.
    // It also has to come before the old signal handler is restored, while writes could still
    // fail.
    writer.join();
    std::signal(SIGPIPE, oldPipeHandler);
    EXPECT_TRUE(cutOff) << "the reader stopped after " << written << " bytes had been written";
    std::filesystem::remove(fifo);
}

// The checks run at compile time, so a regression stops the build. A number outside 0 to 0xFFFF is
// neither integer nor name and so matches nothing, rather than being cut down to another id:
// 0x10000 would become 0, and -1 would become 0xFFFF.
TEST(ResName, SpellsIdsAndNamesWithoutAmbiguity)
{
    static_assert(ResName(0).IsInteger() && ResName(0).Id() == 0);
    static_assert(ResName(0xFFFF).IsInteger() && ResName(0xFFFF).Id() == 0xFFFF);
    static_assert(ResName(std::uint16_t{301}).Id() == 301);
    static_assert(ResName(0L).IsInteger());
    static_assert(ResName(std::uint8_t{0}).IsInteger());
    static_assert(!ResName(0x10000).IsInteger() && !ResName(0x10000).IsNamed());
    static_assert(!ResName(-1).IsInteger() && !ResName(-1).IsNamed());
    static_assert(ResName("Prolog").IsNamed() && !ResName("Prolog").IsInteger());
    static_assert(!ResName(static_cast<const char*>(nullptr)).IsNamed());
    SUCCEED();
}

}  // namespace
