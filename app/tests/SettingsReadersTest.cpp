// The shell's readers of program settings read what start-up read into TheAppSettings: the
// right-button preference (10202) and the maximised start (10045), stored in the settings
// values key of the language the settings choose.
#include "app/MainWindow.h"
#include "app/ProgramHooks.h"
#include "app/ResourceLibrary.h"
#include "app/StartupHooks.h"
#include "app/tests/StartupTestSupport.h"
#include "dialogs/SettingsStorage.h"

#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

void SetNumber(const char* name, DWORD value)
{
    const std::string path = std::string(kSettingsKeyPath) + "\\ko\\Preferences";
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

class SettingsReadersTest : public testing::Test {
protected:
    void TearDown() override
    {
        SetAppSettingsReader(nullptr);
        ReleaseSettingsMemory();
    }

    // The library loaded as start-up loads it, the settings read with it.
    void Load()
    {
        SetAppSettingsReader(&ReadAppSettings);
        ASSERT_TRUE(LoadResourceLibrary());
    }

    StartupSettings m_settings;
};

TEST_F(SettingsReadersTest, TheRightButtonPreferenceIsTheSettingsValue)
{
    Load();
    EXPECT_EQ(ReadRightButtonPreference(), 0);   // nothing stored
    FreeResourceLibrary();
    SetNumber("RightButtonZoom", 7);
    Load();
    EXPECT_EQ(TheAppSettings().rightButtonZoom, 7u);
    EXPECT_EQ(ReadRightButtonPreference(), 1);
}

// The maximised start (10045) that the program's start-up reads (MainWindowTest opens the
// window by it): on unless the settings say otherwise.
TEST_F(SettingsReadersTest, TheMaximisedStartIsTheSettingsValue)
{
    Load();
    EXPECT_EQ(TheAppSettings().startupOption, 1u);
    FreeResourceLibrary();
    SetNumber("StartMaximized", 0);
    Load();
    EXPECT_EQ(TheAppSettings().startupOption, 0u);
}

}  // namespace
