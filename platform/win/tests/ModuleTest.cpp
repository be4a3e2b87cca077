/*
 * Checks how Windows module names map to Linux shared libraries, and the life of a loaded module
 * from folder search through entry lookup and use counting to unloading. The loading tests use one
 * real module from the lib folder under LC_BUILD_DIR and call its exports through GetProcAddress.
 * The folder list and the last failure are shared state: TearDown brings the default folders back,
 * and LastFailure is read right after the call it describes.
 */
#include "platform/win/Module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace lc {
namespace {

using AnswerProc = std::int32_t (*)();

// The name as LoadLibraryA takes it; the file on disk is libWinTestModule.so.
constexpr const char kTestModule[] = "WinTestModule.dll";

// An unset LC_BUILD_DIR gives an empty string, on which SetUp stops the test.
std::string BuildLibFolder()
{
    const char* build = std::getenv("LC_BUILD_DIR");
    return build ? std::string(build) + "/lib" : std::string();
}

// A failed lookup gives -1, which differs from the values the tests expect (4711, 1 and 2), so it
// shows as a wrong number and not as a call through null.
std::int32_t Call(HMODULE module, const char* entry)
{
    auto proc = reinterpret_cast<AnswerProc>(GetProcAddress(module, entry));
    return proc ? proc() : -1;
}

// Each test gets its own scratch folder and leaves the default folders in effect.
class ModuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(BuildLibFolder().empty()) << "LC_BUILD_DIR is not set";
        // The process id keeps test processes that run side by side out of each other's folder.
        // Tests within one process share the name, hence the clearing before use.
        m_scratch = std::filesystem::temp_directory_path() /
                    ("lc-module-test-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_scratch);
        std::filesystem::create_directories(m_scratch);
    }

    void TearDown() override
    {
        // An empty list means the default folders, so the next test does not search the scratch
        // folder deleted here.
        SetModuleFolders({});
        std::filesystem::remove_all(m_scratch);
    }

    void WriteScratchFile(const std::string& name, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next load looks at it.
        std::ofstream(m_scratch / name, std::ios::binary) << bytes;
    }

    std::filesystem::path m_scratch;
};

TEST(ModuleNames, MapsDllNamesToLibraryFiles)
{
    // A null file means that the call must fail and leave the output string as it was.
    struct Case {
        const char* name;
        ErrCode err;
        const char* file;
        const char* what;
    };
    // The rule is "lib", the stem and ".so". The suffix matches in either case, while the stem is
    // kept as given. Taking ".dll" off "..dll" leaves ".", which is refused, whereas the dot
    // inside "a.b" is allowed.
    const Case cases[] = {
        {"Tresvik32.dll", kNoErr, "libTresvik32.so", "the engine's name"},
        {"Tresvik32.DLL", kNoErr, "libTresvik32.so", "suffix in capitals, stem kept as given"},
        {"a.b.dll", kNoErr, "liba.b.so", "dots inside the stem"},
        {"x.dll", kNoErr, "libx.so", "one-letter stem"},
        {".dll", kErrModuleName, nullptr, "no stem"},
        {"Tresvik32", kErrModuleName, nullptr, "no suffix"},
        {"libTresvik32.so", kErrModuleName, nullptr, "a Linux file name"},
        {"Tresvik32.dl", kErrModuleName, nullptr, "short suffix"},
        {"lib/Tresvik32.dll", kErrModuleName, nullptr, "a folder"},
        {"../Tresvik32.dll", kErrModuleName, nullptr, "a parent folder"},
        {"/usr/lib/x.dll", kErrModuleName, nullptr, "an absolute path"},
        {"C:\\engine\\Tresvik32.dll", kErrModuleName, nullptr, "a drive path"},
        {"..dll", kErrModuleName, nullptr, "the stem ."},
        {"...dll", kErrModuleName, nullptr, "the stem .."},
        {"", kErrModuleName, nullptr, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = "untouched";
        EXPECT_EQ(MapModuleName(c.name, &file), c.err);
        EXPECT_EQ(file, c.file ? c.file : "untouched");
    }
    std::string file = "untouched";
    EXPECT_EQ(MapModuleName(nullptr, &file), kErrModuleName);
    EXPECT_EQ(file, "untouched");
}

TEST_F(ModuleTest, SearchesTheExecutablesLibFolderByDefault)
{
    const std::vector<std::string> folders = GetModuleFolders();
    ASSERT_EQ(folders.size(), 1u);
    // Both sides are made canonical so that links or ".." in either path do not matter.
    EXPECT_EQ(std::filesystem::weakly_canonical(folders[0]),
              std::filesystem::weakly_canonical(BuildLibFolder()));

    // A given list replaces the default folder instead of adding to it, and comes back in the same
    // order.
    SetModuleFolders({m_scratch.string(), "/elsewhere"});
    EXPECT_EQ(GetModuleFolders(), (std::vector<std::string>{m_scratch.string(), "/elsewhere"}));
    SetModuleFolders({});
    EXPECT_EQ(GetModuleFolders(), folders);
}

TEST_F(ModuleTest, LoadsAModuleAndFindsOnlyItsExportedEntries)
{
    const HMODULE module = LoadLibraryA(kTestModule);
    ASSERT_NE(module, kNullHandle);
    EXPECT_EQ(Call(module, "LcTestModuleAnswer"), 4711);

    EXPECT_EQ(GetProcAddress(module, "LcTestModuleHidden"), nullptr);
    EXPECT_EQ(LastFailure().code, kErrModuleNoEntry);
    EXPECT_EQ(GetProcAddress(module, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
    // Win32 callers may pass an ordinal as a small integer in the name pointer. The value 7 must
    // be refused without being read as a string.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<const char*>(std::uintptr_t{7})), nullptr)
        << "an ordinal";
    EXPECT_EQ(FreeLibrary(module), 1);
}

TEST_F(ModuleTest, RefusesNamesAndFilesItCannotLoad)
{
    WriteScratchFile("libNotALibrary.so", "plain text, not a shared object\n");
    SetModuleFolders({m_scratch.string(), BuildLibFolder()});
    struct Case {
        const char* name;
        ErrCode err;
        const char* what;
    };
    // The name is checked before any folder is searched, so a path fails with kErrModuleName even
    // if it leads to a real module. "WINTESTMODULE.dll" is a valid name, but it maps to
    // libWINTESTMODULE.so, which no folder holds.
    const Case cases[] = {
        {nullptr, kErrModuleName, "null name"},
        {"../lib/WinTestModule.dll", kErrModuleName, "a path that reaches a real module"},
        {"libWinTestModule.so", kErrModuleName, "the file name itself"},
        {"NoSuchModule.dll", kErrModuleNotFound, "no folder holds it"},
        {"WINTESTMODULE.dll", kErrModuleNotFound, "file names are case-sensitive"},
        {"NotALibrary.dll", kErrModuleLoad, "a file the dynamic loader refuses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadLibraryA(c.name), kNullHandle);
        EXPECT_EQ(LastFailure().code, c.err);
    }
}

TEST_F(ModuleTest, SearchesTheFoldersInOrderAndTheFirstHoldingTheFileDecides)
{
    // The scratch folder is still empty, so this also shows that the default folder is not
    // searched once a list is set.
    SetModuleFolders({m_scratch.string()});
    EXPECT_EQ(LoadLibraryA(kTestModule), kNullHandle);
    EXPECT_EQ(LastFailure().code, kErrModuleNotFound);

    // Neither an empty folder name nor a folder without the file ends the search.
    SetModuleFolders({"", m_scratch.string(), BuildLibFolder()});
    HMODULE module = LoadLibraryA(kTestModule);
    EXPECT_NE(module, kNullHandle) << "found in the last folder";
    EXPECT_EQ(FreeLibrary(module), 1);

    // A damaged copy in an earlier folder is not passed over for the good one.
    WriteScratchFile("libWinTestModule.so", "damaged");
    EXPECT_EQ(LoadLibraryA(kTestModule), kNullHandle);
    EXPECT_EQ(LastFailure().code, kErrModuleLoad);
}

TEST_F(ModuleTest, CountsUsesOfOneFileAndRefusesItsHandleAfterTheLastFree)
{
    // Two loads of one file give the same handle with two uses, so it takes two calls of
    // FreeLibrary to retire it.
    const HMODULE first = LoadLibraryA(kTestModule);
    const HMODULE again = LoadLibraryA(kTestModule);
    ASSERT_NE(first, kNullHandle);
    EXPECT_EQ(again, first);

    EXPECT_EQ(FreeLibrary(first), 1);
    EXPECT_EQ(Call(first, "LcTestModuleAnswer"), 4711) << "one use is left";
    EXPECT_EQ(FreeLibrary(first), 1);

    // Once retired, the handle is refused for lookups with kErrBadHandle, and a further free
    // returns 0.
    EXPECT_EQ(GetProcAddress(first, "LcTestModuleAnswer"), nullptr);
    EXPECT_EQ(LastFailure().code, kErrBadHandle);
    EXPECT_EQ(FreeLibrary(first), 0);

    const HMODULE reloaded = LoadLibraryA(kTestModule);
    EXPECT_NE(reloaded, kNullHandle);
    EXPECT_NE(reloaded, first) << "a retired id is not issued again for the new load";
    EXPECT_EQ(FreeLibrary(reloaded), 1);
}

TEST_F(ModuleTest, TheLastFreeUnloadsTheFile)
{
    HMODULE module = LoadLibraryA(kTestModule);
    ASSERT_NE(module, kNullHandle);
    EXPECT_EQ(Call(module, "LcTestModuleCount"), 1);
    EXPECT_EQ(Call(module, "LcTestModuleCount"), 2);
    EXPECT_EQ(FreeLibrary(module), 1);

    module = LoadLibraryA(kTestModule);
    ASSERT_NE(module, kNullHandle);
    // The count ran 1, 2 before the free. A copy still in memory would answer 3 here, so 1 proves
    // that the file was really unloaded.
    EXPECT_EQ(Call(module, "LcTestModuleCount"), 1) << "the module's state starts over";
    EXPECT_EQ(FreeLibrary(module), 1);
}

TEST_F(ModuleTest, RefusesHandlesItNeverIssued)
{
    // Nothing is loaded in this test, so none of these values can match a live handle.
    for (const HMODULE bogus : {HMODULE{0}, HMODULE{1}, HMODULE{0x12345}, HMODULE{0xFFFFFFFF}}) {
        SCOPED_TRACE(bogus);
        EXPECT_EQ(GetProcAddress(bogus, "LcTestModuleAnswer"), nullptr);
        EXPECT_EQ(FreeLibrary(bogus), 0);
    }
}

}  // namespace
}  // namespace lc
