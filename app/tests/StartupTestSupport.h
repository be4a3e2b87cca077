// Test support of the start-up tests: a settings file of the test's own that chooses the
// Korean resource library, and that library loaded the way start-up loads it; the
// single-instance channel in the test's own folder, so that programs started side by side
// by other tests never take each other's start over.
//
//   StartupSettings settings;               // a fresh settings file, the language "ko"
//   ASSERT_TRUE(LoadResourceLibrary());     // the build's lang/ko/LC65K.RSL
//   SetProgramFileFolder((settings.Install("prog", "ko") / "bin").string());
//   ASSERT_TRUE(LoadResourceLibrary());     // a program folder of the test's own
#pragma once

#include "app/ResourceLibrary.h"
#include "app/SingleInstance.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

class StartupSettings {
public:
    explicit StartupSettings(const char* language = "ko")
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("lc-startup-" + std::to_string(getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        lc::win::SetSettingsPath((m_folder / "settings").string());
        std::filesystem::create_directories(m_folder / "channel");
        std::filesystem::permissions(m_folder / "channel", std::filesystem::perms::owner_all);
        SetSingleInstanceFolder((m_folder / "channel").string());
        lc::win::ResetModalResponders();
        if (language)
            SetValue(kLanguageValueName, language);
    }
    ~StartupSettings()
    {
        FreeResourceLibrary();
        EndSingleInstance();
        SetSingleInstanceFolder({});
        SetProgramFileFolder({});
        lc::win::SetSettingsPath({});
        lc::win::ResetModalResponders();
        std::filesystem::remove_all(m_folder);
    }
    StartupSettings(const StartupSettings&) = delete;
    StartupSettings& operator=(const StartupSettings&) = delete;

    // Sets a string value of the settings key (below `subKey` of it when given).
    static void SetValue(const char* name, const std::string& text, const char* subKey = nullptr)
    {
        std::string path = kSettingsKeyPath;
        if (subKey)
            path += std::string("\\") + subKey;
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }

    const std::filesystem::path& Folder() const { return m_folder; }

    // An installation of the test's own below the folder: <root>/lang/<language>/LC65K.RSL
    // (the build's Korean library, or `bytes` when given) and the program in <root>/bin.
    // Answers <root>.
    std::filesystem::path Install(const char* root, const char* language,
                                  const char* bytes = nullptr) const
    {
        const std::filesystem::path base = m_folder / root;
        const std::filesystem::path dir = base / kResourceFolderName / language;
        std::filesystem::create_directories(dir);
        std::filesystem::create_directories(base / "bin");
        if (bytes)
            std::ofstream(dir / kResourceLibraryName) << bytes;
        else
            std::filesystem::copy_file(lc::testpaths::KoResourceLibrary(),
                                       dir / kResourceLibraryName);
        return base;
    }

private:
    std::filesystem::path m_folder;
};
