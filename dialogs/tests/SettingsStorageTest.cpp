/*
 * Checks how the application settings are read from the registry, the profile and a private INI
 * file, and how the filter manager's paths are derived. The fixture points the settings store at a
 * file in a folder of its own and loads the setting names as string resources, because the code
 * under test finds a name by its string id. A test stores values under the literal names, calls a
 * read or path function, then compares what TheAppSettings or RecordedFilterManagerPaths returns.
 * The settings outlive a test, so TearDown reads the defaults back in.
 */
#include "dialogs/SettingsStorage.h"

#include "dialogs/tests/SettingsKeys.h"

#include "foundation/ResourceStrings.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using settingstest::kValuesKey;

struct Name {
    std::uint16_t id;
    const char* text;
};
// The texts must match the literals the tests store under: string 10030 is "DisplayCount", so
// SetDword("DisplayCount", 50) writes the value that the reader looks up through 10030.
constexpr Name kNames[] = {
    {10028, "Preferences"}, {10030, "DisplayCount"}, {10043, "ParserList"},
    {10046, "ColorDisplay"}, {10058, "Color1"},      {10189, "Color9"},
    {10159, "Mode"},         {10198, "PrintOption"}, {11203, "FontMismatchAlert"},
    {10106, "lc65k.ini"},    {11718, "IniOption1"},
    {10044, "LC65DBCSLangDir"}, {10103, "SharedFilters"}, {10105, "Filters"},
    {10107, "NetworkShared"}, {10121, "filters.reg"}, {10124, "filters.lst"},
};

class SettingsStorageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Named after the running test, so that two tests do not share a settings file.
        m_folder = fs::temp_directory_path() /
                   ("lc-settings-" +
                    std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An aborted run may have left the folder behind; its stored values would otherwise be
        // read here.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        lc::win::SetSettingsPath((m_folder / "settings").string());
        // No entry of kNames has id 0, so nothing is left out.
        LoadStrings(0);
    }

    void TearDown() override
    {
        // The names go first, so the read below has no key name to look under and falls back to
        // the defaults.
        FreeStrings();
        lc::win::SetSettingsPath("");
        ReadAppSettings();   // the defaults again for the tests that follow
        // The error_code overload keeps a failed delete from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    void FreeStrings()
    {
        // Unregistered before it is freed, so that no string lookup can reach a freed module.
        lc::SetResourceModules(0, 0);
        if (m_module) {
            // EXPECT rather than ASSERT: on a failure the function still goes on to clear
            // m_module.
            EXPECT_EQ(ResFreeModule(m_module), lc::kNoErr);
        }
        m_module = 0;
    }

    // The names above, but for string `without`.
    void LoadStrings(std::uint16_t without)
    {
        // Lets a test call this again halfway through to swap the set of names.
        FreeStrings();
        lc::ResContent content;
        for (const Name& name : kNames)
            if (name.id != without)
                content.strings.push_back({0, name.id, name.text});
        std::vector<std::uint8_t> image;
        // A failed ASSERT returns from this helper only; the calling test is marked failed but
        // carries on.
        ASSERT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
        ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_module), lc::kNoErr);
        lc::SetResourceModules(m_module, 0);
    }

    static void MakeKeys() { settingstest::MakeKeys(HKEY_CURRENT_USER); }

    // Stores a number under the values key. The key is opened, not created, so MakeKeys must have
    // run first.
    static void SetDword(const char* name, DWORD value)
    {
        HKEY key = 0;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kValuesKey, 0, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof value),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }

    // Stores a text under the values key, with the same need for MakeKeys as SetDword.
    static void SetText(const char* name, const std::string& text)
    {
        HKEY key = 0;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kValuesKey, 0, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        // The stored size of a REG_SZ value includes the terminating null, hence size + 1.
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }

    fs::path m_folder;
    // Zero while no module is loaded, which FreeStrings tests before freeing.
    HMODULE m_module = 0;
};

TEST_F(SettingsStorageTest, StoredValuesReadWithTheirRules)
{
    struct Case {
        // Chooses the stored type: true writes `number` as a DWORD, false writes `text`. A value
        // of the wrong type for its name is expected to leave the default.
        bool dword;
        const char* name;
        DWORD number;
        const char* text;
        std::uint32_t count;     // the display count read
        COLORREF colour;         // the first colour read
        const char* what;
    };
    const COLORREF first = AppSettings{}.colours[0];
    // The count is taken from 1 to 120 and is otherwise the default 2. A colour needs exactly
    // three numbers up to 255, the first going into the low byte: 10 20 30 is 0x0A, 0x14, 0x1E and
    // so 0x1E140A.
    const Case cases[] = {
        {true, "DisplayCount", 0, "", 2, first, "count 0"},
        {true, "DisplayCount", 121, "", 2, first, "count 121"},
        {true, "DisplayCount", 120, "", 120, first, "count 120"},
        {true, "DisplayCount", 1, "", 1, first, "count 1"},
        {false, "DisplayCount", 0, "7", 2, first, "a count that is text"},
        {false, "Color1", 0, " 10 20 30", 2, 0x1E140A, "three numbers"},
        {false, "Color1", 0, "10 20", 2, first, "two numbers"},
        {false, "Color1", 0, "1 2 3 4", 2, first, "four numbers"},
        {false, "Color1", 0, "256 0 0", 2, first, "a number above 255"},
        {false, "Color1", 0, "", 2, first, "empty"},
        {true, "Color1", 0x1E140A, "", 2, first, "a colour that is a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows must not see each other's values: the file holds them on disk and the cache in
        // memory, so both go before the keys are made anew.
        fs::remove(m_folder / "settings");
        lc::win::DropSettingsCache();
        MakeKeys();
        if (c.dword)
            SetDword(c.name, c.number);
        else
            SetText(c.name, c.text);
        ReadAppSettings();
        EXPECT_EQ(TheAppSettings().displayCount, c.count);
        EXPECT_EQ(TheAppSettings().colours[0], c.colour);
    }
}

TEST_F(SettingsStorageTest, ModeIsStoredSwapped)
{
    MakeKeys();
    // Pairs of stored value and mode read: 1 and 2 change places, and the other values tried, 0
    // included, give 3.
    const std::pair<DWORD, std::uint32_t> cases[] = {{1, 2}, {2, 1}, {0, 3}, {3, 3}, {99, 3}};
    for (const auto& [stored, mode] : cases) {
        SCOPED_TRACE(stored);
        SetDword("Mode", stored);
        ReadAppSettings();
        EXPECT_EQ(TheAppSettings().mode, mode);
    }
}

TEST_F(SettingsStorageTest, ColoursAreReadOnlyWhileColourDisplayStaysOn)
{
    MakeKeys();
    SetText("Color1", "1 2 3");
    SetText("Color9", "4 5 6");
    ReadAppSettings();
    EXPECT_TRUE(TheAppSettings().colourDisplay);
    EXPECT_EQ(TheAppSettings().colours[0], 0x030201u);
    EXPECT_EQ(TheAppSettings().colours[8], 0x060504u);
    // The stored colours stay in place, yet the next read must bring the defaults back, not keep
    // the colours of the read before.
    SetDword("ColorDisplay", 0);
    ReadAppSettings();
    EXPECT_FALSE(TheAppSettings().colourDisplay);
    EXPECT_EQ(TheAppSettings().colours[0], AppSettings{}.colours[0]);
    EXPECT_EQ(TheAppSettings().colours[8], AppSettings{}.colours[8]);
}

TEST_F(SettingsStorageTest, AMissingNameStringLeavesTheDefault)
{
    MakeKeys();
    SetDword("DisplayCount", 50);
    SetDword("FontMismatchAlert", 0);
    // 10030 names DisplayCount, so the stored 50 cannot be found and the default 2 stands.
    LoadStrings(10030);
    ReadAppSettings();
    EXPECT_EQ(TheAppSettings().displayCount, 2u);
    EXPECT_FALSE(TheAppSettings().fontMismatchAlert) << "the others are read";
    // 10028 names the key itself. The stored 0 for the alert is still there, but the value reads
    // as its default, true.
    LoadStrings(10028);
    ReadAppSettings();
    EXPECT_TRUE(TheAppSettings().fontMismatchAlert) << "no settings key name: nothing is read";
}

TEST_F(SettingsStorageTest, TheLocaleAndThePrivateIniAreRead)
{
    ASSERT_TRUE(WriteProfileStringA("intl", "sDecimal", ","));
    // Section, entry and file name are the texts of strings 10028, 11718 and 10106, which the
    // reader has to put together in the same way.
    ASSERT_TRUE(WritePrivateProfileStringA("Preferences", "IniOption1", "7", "lc65k.ini"));
    ReadAppSettings();   // no settings key: the INI options are read all the same
    EXPECT_EQ(TheAppSettings().decimalSeparator, ',');
    EXPECT_EQ(TheAppSettings().iniOptions[0], 7u);
    EXPECT_EQ(TheAppSettings().iniOptions[1], 0u);
}

TEST_F(SettingsStorageTest, ADamagedSettingsFileGivesTheDefaults)
{
    MakeKeys();
    SetDword("DisplayCount", 50);
    SetText("ParserList", "a,b");
    ReadAppSettings();
    // Proves that the stored values had arrived, so the defaults seen later come from the damage
    // and not from a failed write.
    ASSERT_EQ(TheAppSettings().displayCount, 50u);
    ASSERT_STREQ(TheAppSettings().list, "a,b");
    {
        // The inner block closes the stream, so the bytes are in the file before it is read again.
        std::ofstream damaged(m_folder / "settings", std::ios::trunc);
        damaged << "not settings\n\x01\x02";
    }
    // Without this the read could be answered from memory and miss the damaged file.
    lc::win::DropSettingsCache();
    ReadAppSettings();
    const AppSettings defaults;
    EXPECT_EQ(TheAppSettings().displayCount, defaults.displayCount);
    EXPECT_STREQ(TheAppSettings().list, "");
    EXPECT_EQ(TheAppSettings().decimalSeparator, '.');
    EXPECT_EQ(TheAppSettings().colours[0], defaults.colours[0]);
    EXPECT_TRUE(fs::exists(m_folder / "settings")) << "the damaged file is kept";
}

// The fixed start-up values, colour display as the screen gives it, and the two buffers capped
// only on a 720 x 348 display of one plane and one bit per pixel.
TEST_F(SettingsStorageTest, FixedValuesAndTheSmallDisplayCap)
{
    struct Case {
        SettingsDisplay display;
        std::uint32_t buffer;
        const char* what;
    };
    // The display fields are colour, planes, bits per pixel, width and height. Rows two to four
    // each differ from the first in a single field, so each condition of the cap is tested alone.
    const Case cases[] = {
        {{false, 1, 1, 720, 348}, kSmallDisplayBufferSize, "720 x 348, one bit"},
        {{false, 1, 1, 720, 350}, kSettingsBufferSize, "another height"},
        {{false, 1, 1, 640, 348}, kSettingsBufferSize, "another width"},
        {{false, 4, 1, 720, 348}, kSettingsBufferSize, "four planes"},
        {{true, 1, 8, 720, 348}, kSettingsBufferSize, "eight bits"},
        {{true, 1, 24, 1920, 1080}, kSettingsBufferSize, "true colour"},
    };
    MakeKeys();
    SetText("Color1", "1 2 3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the display from the row instead of the real screen, which makes the result
        // independent of the machine.
        ReadAppSettingsFor(c.display);
        const AppSettings& s = TheAppSettings();
        EXPECT_EQ(s.bufferSizes[0], c.buffer);
        EXPECT_EQ(s.bufferSizes[1], c.buffer);
        EXPECT_EQ(s.startupWord, 0xEC00);
        EXPECT_EQ(s.firstCount, 1000u);
        EXPECT_EQ(s.secondCount, 4u);
        EXPECT_EQ(s.displayCount, 2u);
        // A display without colour keeps the default colours whatever is stored.
        EXPECT_EQ(s.colourDisplay, c.display.colour);
        EXPECT_EQ(s.colours[0], c.display.colour ? 0x030201u : AppSettings{}.colours[0]);
    }
}

// A stored text longer than its room is refused whole, never cut into something else: the
// list (1300 bytes) and a colour keep their defaults; a list that fits is read as it is.
TEST_F(SettingsStorageTest, AnOverLongValueIsRefused)
{
    MakeKeys();
    // The room includes the terminating null, so the longest list that fits is one character
    // shorter than kSettingsListSize.
    const std::string fits(kSettingsListSize - 1, 'a');
    SetText("ParserList", fits);
    // Leading spaces are allowed and the three numbers are good, so only the length can be the
    // reason for refusal.
    SetText("Color1", std::string(100, ' ') + "1 2 3");
    ReadAppSettings();
    EXPECT_EQ(std::string(TheAppSettings().list), fits);
    EXPECT_EQ(TheAppSettings().colours[0], AppSettings{}.colours[0]);

    // One character too many. The list must come out empty, neither cut to fit nor left at the
    // value read before.
    SetText("ParserList", fits + "b");
    ReadAppSettings();
    EXPECT_STREQ(TheAppSettings().list, "");
}

// At shutdown the settings go back to their defaults.
TEST_F(SettingsStorageTest, ReleasingTheSettingsGivesTheDefaults)
{
    MakeKeys();
    SetDword("DisplayCount", 50);
    SetText("ParserList", "a,b");
    ReadAppSettings();
    // The settings must differ from the defaults first, or the release would have nothing to undo.
    ASSERT_EQ(TheAppSettings().displayCount, 50u);
    ReleaseSettingsMemory();
    EXPECT_EQ(TheAppSettings().displayCount, 2u);
    EXPECT_STREQ(TheAppSettings().list, "");
}

// The registration file is the program folder's when it is there, else the shared folder's
// when it is there, else the program folder's all the same.
TEST_F(SettingsStorageTest, FilterManagerPathsFindTheRegistrationFile)
{
    const fs::path program = m_folder / "program";
    const fs::path shared = m_folder / "shared";
    fs::create_directories(program);
    fs::create_directories(shared / "Filters");
    // This section gives the network folder. "/opt/filters", set next, is the other shared folder,
    // to which the code adds "Filters", the text of string 10105.
    ASSERT_TRUE(WriteProfileStringA("NetworkShared", "LC65DBCSLangDir", shared.c_str()));
    ASSERT_TRUE(WriteProfileStringA("SharedFilters", "LC65DBCSLangDir", "/opt/filters"));
    struct Case {
        bool inProgram, inShared;
        fs::path expected;
    };
    const Case cases[] = {{true, true, program / "filters.reg"},
                          {false, true, shared / "filters.reg"},
                          {false, false, program / "filters.reg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.string());
        // Both files may be left from the row before, so each row starts with neither.
        fs::remove(program / "filters.reg");
        fs::remove(shared / "filters.reg");
        if (c.inProgram)
            std::ofstream(program / "filters.reg") << "x";
        if (c.inShared)
            std::ofstream(shared / "filters.reg") << "x";
        ASSERT_EQ(SetFilterManagerPaths(program.c_str()), lc::kNoErr);
        const FilterManagerPaths& paths = RecordedFilterManagerPaths();
        EXPECT_EQ(paths.registrationFile, c.expected.string());
        EXPECT_EQ(paths.openFlags, kFilterRegistrationFlags);
        // These two files are expected in the program folder in each row; only the registration
        // file can move to the shared one.
        EXPECT_EQ(paths.files, (std::vector<std::pair<std::uint32_t, std::string>>{
                                   {kFilterSettingsFileId, (program / "lc65k.ini").string()},
                                   {kFilterListFileId, (program / "filters.lst").string()}}));
        EXPECT_EQ(paths.folders, (std::vector<std::string>{"/opt/filters/Filters",
                                                           (shared / "Filters").string()}))
            << "the network folder counts: it exists";
    }
    // Only the network folder depends on being there: once deleted it drops out of the list, while
    // "/opt/filters/Filters", which this test never creates, stays.
    fs::remove_all(shared / "Filters");
    ASSERT_EQ(SetFilterManagerPaths(program.c_str()), lc::kNoErr);
    EXPECT_EQ(RecordedFilterManagerPaths().folders,
              (std::vector<std::string>{"/opt/filters/Filters"}));
}

// The picker folder: the shared filter section's folder, else the network section's, else none.
TEST_F(SettingsStorageTest, ThePickerFolderIsTheOneTheSettingsName)
{
    // Filled beforehand, so that an empty result proves the function cleared the buffer.
    char path[260] = "left over";
    ASSERT_EQ(GetPickerFolder(path, sizeof path), lc::kNoErr);
    EXPECT_STREQ(path, "") << "none kept";
    ASSERT_TRUE(WriteProfileStringA("NetworkShared", "LC65DBCSLangDir", "/net/shared"));
    ASSERT_EQ(GetPickerFolder(path, sizeof path), lc::kNoErr);
    EXPECT_STREQ(path, "/net/shared");
    // The network section is still set, so this shows that the shared filter section wins.
    ASSERT_TRUE(WriteProfileStringA("SharedFilters", "LC65DBCSLangDir", "/opt/my pickers"));
    ASSERT_EQ(GetPickerFolder(path, sizeof path), lc::kNoErr);
    EXPECT_STREQ(path, "/opt/my pickers");
    // 10044 is the entry name used in both sections. Without it the call fails with an error,
    // unlike a missing folder, which gives an empty path and no error.
    LoadStrings(10044);
    EXPECT_EQ(GetPickerFolder(path, sizeof path), kErrNoSharedFolderName);
    LoadStrings(0);
    EXPECT_EQ(GetPickerFolder(nullptr, 0), lc::kErrRefused);
}

TEST_F(SettingsStorageTest, AMissingFilterNameHandsNothingOver)
{
    const fs::path program = m_folder / "program";
    fs::create_directories(program);
    // A good call first leaves a record, against which the failed calls below are compared.
    ASSERT_EQ(SetFilterManagerPaths(program.c_str()), lc::kNoErr);
    const std::string before = RecordedFilterManagerPaths().registrationFile;
    // The code tells what was missing: a string needed for the shared folders gives
    // kErrNoSharedFolderName, a file name gives -1.
    const std::pair<std::uint16_t, lc::ErrCode> cases[] = {
        {10105, kErrNoSharedFolderName}, {10044, kErrNoSharedFolderName},
        {10103, kErrNoSharedFolderName}, {10121, -1}, {10124, -1}};
    for (const auto& [without, code] : cases) {
        SCOPED_TRACE(without);
        LoadStrings(without);
        EXPECT_EQ(SetFilterManagerPaths(program.c_str()), code);
        // The earlier record must survive, so the names have to be looked up before anything is
        // handed over.
        EXPECT_EQ(RecordedFilterManagerPaths().registrationFile, before);
    }
    // Eight bytes hold seven characters and the null, too few for the 14 characters of
    // "/a/long/folder" alone.
    char path[8];
    LoadStrings(0);
    ASSERT_TRUE(WriteProfileStringA("SharedFilters", "LC65DBCSLangDir", "/a/long/folder"));
    EXPECT_EQ(GetSharedSubfolderPath(10103, path, sizeof path), lc::kErrRefused);
    EXPECT_STREQ(path, "") << "does not fit";
}

}  // namespace
