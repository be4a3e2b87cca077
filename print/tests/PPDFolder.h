// A folder of printer descriptions named in the program's settings, with the settings file
// (and so the catalogue's cache) in a folder of its own, for as long as the object lives.
#pragma once

#include "print/PPDCatalogue.h"
#include "print/PPDData.h"

#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

class PPDFolder {
public:
    explicit PPDFolder(const std::string& tag)
        : m_root(std::filesystem::temp_directory_path() /
                 ("lc-" + tag + "-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "ppd");
        std::filesystem::create_directories(m_root / "config");
        lc::win::SetSettingsPath((m_root / "config" / "settings").string());
        HKEY key = kNullHandle;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\velmo\\Leafcraft65", 0, nullptr,
                                  0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::string folder = (m_root / "ppd").string();
        EXPECT_EQ(RegSetValueExA(key, "PPDDirectory", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(folder.c_str()),
                                 static_cast<DWORD>(folder.size() + 1)),
                  ERROR_SUCCESS);
        static_cast<void>(RegCloseKey(key));
        FreePPDCatalogue();
    }
    ~PPDFolder()
    {
        FreeCachedPPD();
        FreePPDCatalogue();
        lc::win::SetSettingsPath("");
        std::filesystem::remove_all(m_root);
    }
    PPDFolder(const PPDFolder&) = delete;
    PPDFolder& operator=(const PPDFolder&) = delete;

    // Writes a description file of `text` into the folder.
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_root / "ppd" / name, std::ios::binary) << text;
    }
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};
