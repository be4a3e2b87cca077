/*
 * Exercises loading, querying and freeing a graphics engine library, all of which act on state
 * shared by the whole process: the loaded library, the remembered session, the module folders and
 * the trigonometry mode. A test loads the default engine or one of the special libraries, compares
 * the returned code, and then looks at the state left behind through the engine's version, the
 * process's memory map or a new session. The fixture resets that state before and after each test,
 * because an engine left loaded would be kept and checked by the next load in place of the one it
 * names.
 */
#include "foundation/EngineLoader.h"

#include "foundation/FixedPoint.h"

#include "platform/win/Module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace lc {
namespace {

// The engines built beside the program's own for these tests (platform/gengine):
constexpr const char kRange3To5[] = "GEngineRange3To5.dll";       // version 5, oldest 3
constexpr const char kVersionFails[] = "GEngineVersionFails.dll"; // version entry answers 7
constexpr const char kNoVersion[] = "GEngineNoVersion.dll";       // lacks GGetEngineVersion
constexpr const char kNoSession[] = "GEngineNoSession.dll";       // lacks GNewSession
// The newest version the default engine serves; its range runs from 0x1000000 to this value, both
// included.
constexpr std::uint32_t kProgramVersion = 0x1001A00;

// Whether the library file of a module name is mapped into this process.
bool IsMapped(const char* moduleName)
{
    std::string fileName;
    // A name that MapModuleName rejects counts as not mapped, so the check also works for cases
    // whose load must fail.
    if (MapModuleName(moduleName, &fileName) != kNoErr)
        return false;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    // A mapped file's path stands at the end of its line. The slash in front makes the whole file
    // name match, so a library whose name merely ends in the same letters does not count.
    while (std::getline(maps, line))
        if (line.ends_with("/" + fileName))
            return true;
    return false;
}

// Every test starts and ends with no engine loaded, the default library folders and the
// table trigonometry.
class EngineLoaderTest : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    // Freeing must answer 0 with nothing loaded too, since SetUp normally runs in that state. The
    // mode is put back because loading an engine switches it to 1.
    static void Reset()
    {
        EXPECT_EQ(FreeGraphicsEngine(), kNoErr);
        SetModuleFolders({});
        _FPTrigInit(0);
    }

    // 0 and the versions of the loaded engine, or kErrEngineNotLoaded.
    static ErrCode LoadedVersion(std::uint32_t* version = nullptr, std::uint32_t* oldest = nullptr)
    {
        // Locals take the answers because GGetEngineVersion refuses a null pointer, while callers
        // of this helper may leave out either one.
        std::uint32_t v = 0;
        std::uint32_t o = 0;
        const ErrCode err = GGetEngineVersion(&v, &o);
        if (version)
            *version = v;
        if (oldest)
            *oldest = o;
        return err;
    }
};

TEST_F(EngineLoaderTest, AcceptsTheVersionsTheEngineServesAndUnloadsOnRefusal)
{
    struct Case {
        // Null asks for kDefaultEngineLibrary.
        const char* library;
        std::uint32_t required;
        ErrCode result;
        bool loaded;
        const char* what;
    };
    // Both ends of an engine's range are accepted: with versions 3 to 5, requiring 3 or 5 passes,
    // while 2 and 6 fail. Requiring 0 skips the check, which is why kVersionFails loads with 0 but
    // hands on its 7 when 1 is required.
    const Case cases[] = {
        {kRange3To5, 0, kNoErr, true, "0: loaded without asking"},
        {kRange3To5, 2, kErrEngineVersion, false, "below the oldest"},
        {kRange3To5, 3, kNoErr, true, "the oldest"},
        {kRange3To5, 4, kNoErr, true, "inside"},
        {kRange3To5, 5, kNoErr, true, "the newest"},
        {kRange3To5, 6, kErrEngineVersion, false, "above the newest"},
        {kRange3To5, 0xFFFFFFFF, kErrEngineVersion, false, "largest version"},
        {nullptr, kProgramVersion, kNoErr, true, "the default engine, the program's version"},
        {nullptr, 0x1000000, kNoErr, true, "the default engine's oldest"},
        {nullptr, 0xFFFFFF, kErrEngineVersion, false, "older than the default engine serves"},
        {nullptr, 0x1001A01, kErrEngineVersion, false, "newer than the default engine"},
        {kDefaultEngineLibrary, kProgramVersion, kNoErr, true, "the default engine by name"},
        {kVersionFails, 1, 7, false, "the version entry's answer is the result"},
        {kVersionFails, 0, kNoErr, true, "not asked"},
        {kNoVersion, 1, kErrEngineVersion, false, "no version entry: serves no version"},
        {kNoVersion, 0, kNoErr, true, "no version entry, none asked"},
        {kNoSession, kProgramVersion, kNoErr, true, "lacking GNewSession does not matter here"},
        {"NoSuchEngine.dll", 0, kErrEngineLoad, false, "no such library"},
        {"../lib/libTresvik32.so", 0, kErrEngineLoad, false, "a path, not a module name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadGraphicsEngine(c.library, c.required), c.result);
        // Compares with kErrEngineNotLoaded and not with 0, because a loaded engine's version
        // entry may itself answer an error, as that of kVersionFails does.
        EXPECT_EQ(LoadedVersion() != kErrEngineNotLoaded, c.loaded);
        const char* moduleName = c.library ? c.library : kDefaultEngineLibrary;
        EXPECT_EQ(IsMapped(moduleName), c.loaded) << "a refused library is unloaded";
        // Needed between cases: a library still loaded would be checked in place of the next one.
        // It must also answer 0 after a refused load.
        EXPECT_EQ(FreeGraphicsEngine(), kNoErr);
        EXPECT_FALSE(IsMapped(moduleName));
    }
}

TEST_F(EngineLoaderTest, SwitchesToFloatingPointTrigonometryWhateverTheResult)
{
    struct Case {
        const char* library;
        std::uint32_t required;
    };
    const Case cases[] = {
        {kRange3To5, 4}, {kRange3To5, 6}, {"NoSuchEngine.dll", 0}, {kVersionFails, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // Back to table mode in each round, so that the 1 seen below comes from this load and not
        // from the previous case.
        _FPTrigInit(0);
        IgnoreCode(LoadGraphicsEngine(c.library, c.required), "the result is the table's above");
        EXPECT_EQ(TrigMode(), 1);
        IgnoreCode(FreeGraphicsEngine(), "always 0");
    }
}

TEST_F(EngineLoaderTest, KeepsAnEngineLoadedEarlierAndChecksIt)
{
    ASSERT_EQ(LoadGraphicsEngine(kRange3To5, 0), kNoErr);
    // The default library is not loaded in its place, so the program's version is refused...
    EXPECT_EQ(LoadGraphicsEngine(nullptr, kProgramVersion), kErrEngineVersion);
    // ... but the engine stays: sessions made from it may still be in use.
    std::uint32_t version = 0;
    std::uint32_t oldest = 0;
    EXPECT_EQ(LoadedVersion(&version, &oldest), kNoErr);
    EXPECT_EQ(version, 5u);
    EXPECT_EQ(oldest, 3u);
    // The missing library is never needed, because the loaded engine is checked instead and 4 lies
    // within 3 to 5.
    EXPECT_EQ(LoadGraphicsEngine("NoSuchEngine.dll", 4), kNoErr) << "the loaded one serves 4";
}

TEST_F(EngineLoaderTest, AsksTheLoadedEngineForItsVersion)
{
    std::uint32_t version = 99;
    std::uint32_t oldest = 98;
    EXPECT_EQ(GGetEngineVersion(&version, &oldest), kErrEngineNotLoaded);
    EXPECT_EQ(version, 0u);
    // The null pointer is refused even though no engine is loaded, so that check takes precedence
    // over kErrEngineNotLoaded.
    EXPECT_EQ(GGetEngineVersion(nullptr, &oldest), kErrRefused);

    ASSERT_EQ(LoadGraphicsEngine(nullptr, 0), kNoErr);
    EXPECT_EQ(GGetEngineVersion(&version, &oldest), kNoErr);
    EXPECT_EQ(version, kProgramVersion);
    EXPECT_EQ(oldest, 0x1000000u);
    EXPECT_EQ(GGetEngineVersion(&version, nullptr), kErrRefused) << "the engine's answer";
    ASSERT_EQ(FreeGraphicsEngine(), kNoErr);

    ASSERT_EQ(LoadGraphicsEngine(kNoVersion, 0), kNoErr);
    // Marker values show which outputs are written: without a version entry the version becomes 0,
    // while the oldest keeps its 98 and tells the caller nothing.
    version = 99;
    oldest = 98;
    EXPECT_EQ(GGetEngineVersion(&version, &oldest), kNoErr) << "no entry answers 0";
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(oldest, 98u);
}

TEST_F(EngineLoaderTest, NewSessionReachesTheLoadedEngineAndIsRemembered)
{
    ASSERT_EQ(LoadGraphicsEngine(kRange3To5, 5), kNoErr);
    ErrCode err = kErrRefused;
    GSession* session = GNewSession(&err);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(err, kNoErr);
    EXPECT_EQ(GetEngineSession(), session);

    // A session of the engine's making: it keeps what it is told.
    session->ReportError(kGErrClassGeometry, 0x801F0356);
    GErrorReport first{};
    // Reads the error back through the remembered pointer, after it was reported through the
    // returned one.
    EXPECT_EQ(GetEngineSession()->GetErrors(&first), 1u);
    EXPECT_EQ(first.code, 0x801F0356u);
    GPath* path = nullptr;
    EXPECT_EQ(session->NewPath(&path), kNoErr);
    ASSERT_NE(path, nullptr);
    path->Release();

    // The path and the session are released before the library that made them is freed.
    session->Release();
    EXPECT_EQ(FreeGraphicsEngine(), kNoErr);
    EXPECT_EQ(GetEngineSession(), nullptr) << "forgotten with the library";
}

TEST_F(EngineLoaderTest, NewSessionLoadsTheDefaultEngineFirst)
{
    ErrCode err = kErrRefused;
    // Nothing was loaded beforehand, so this call has to load the default library itself, with the
    // same switch to mode 1 as an explicit load.
    GSession* session = GNewSession(&err);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(err, kNoErr);
    std::uint32_t version = 0;
    EXPECT_EQ(LoadedVersion(&version), kNoErr);
    EXPECT_EQ(version, kProgramVersion);
    EXPECT_EQ(TrigMode(), 1);
    session->Release();
}

TEST_F(EngineLoaderTest, NewSessionWithoutALoadableEngineAnswersTheLoadFailure)
{
    // The process id keeps runs at the same time apart. With this empty folder as the only module
    // folder, the default library cannot be found.
    const std::filesystem::path empty = std::filesystem::temp_directory_path() /
                                        ("lc-engine-loader-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    SetModuleFolders({empty.string()});
    ErrCode err = kNoErr;
    EXPECT_EQ(GNewSession(&err), nullptr);
    EXPECT_EQ(err, kErrEngineLoad);
    EXPECT_EQ(GetEngineSession(), nullptr);
    EXPECT_EQ(LoadedVersion(), kErrEngineNotLoaded);
    EXPECT_EQ(GNewSession(nullptr), nullptr) << "without an error pointer";
    std::filesystem::remove_all(empty);
}

TEST_F(EngineLoaderTest, AnEngineWithoutTheSessionEntryGivesNoSession)
{
    ASSERT_EQ(LoadGraphicsEngine(nullptr, 0), kNoErr);
    // Makes the loader remember a session once. If freeing the engine did not forget it, the last
    // check of this test would find this old pointer.
    GSession* earlier = GNewSession(nullptr);
    ASSERT_NE(earlier, nullptr);
    earlier->Release();
    ASSERT_EQ(FreeGraphicsEngine(), kNoErr);

    // The program's own GNewSession is not the engine's: this call does not come back to it.
    ASSERT_EQ(LoadGraphicsEngine(kNoSession, 0), kNoErr);
    ErrCode err = kNoErr;
    EXPECT_EQ(GNewSession(&err), nullptr);
    EXPECT_EQ(err, kErrEngineNoSession);
    EXPECT_EQ(GetEngineSession(), nullptr);
}

TEST_F(EngineLoaderTest, FreeingWithoutAnEngineDoesNothing)
{
    // SetUp has already freed any engine, so even the first call finds none.
    EXPECT_EQ(FreeGraphicsEngine(), kNoErr);
    EXPECT_EQ(FreeGraphicsEngine(), kNoErr);
    EXPECT_EQ(LoadedVersion(), kErrEngineNotLoaded);
}

}  // namespace
}  // namespace lc
