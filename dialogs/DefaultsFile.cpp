#include "dialogs/DefaultsFile.h"

#include "store/AppDefaults.h"
#include "store/SettingsKeys.h"
#include "store/services/ShellServices.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/DurableWrite.h"
#include "platform/win/Files.h"
#include "platform/win/Settings.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr const char* kProgramKey = kProgramSettingsKey;
// The name of the program key's value that names the language key, when string 10044 is
// missing.
constexpr char kLanguageValueName[] = "LC65DBCSLangDir";
// The name of the defaults file beside the settings file, when string 10027 is missing.
constexpr char kDefaultFileName[] = "defaults";

constexpr std::uint32_t kDefaultFileNameString = 10027;
constexpr std::uint32_t kSettingsNameString = 10028;
constexpr std::uint32_t kPathValueString = 10029;
constexpr std::uint32_t kLanguageValueString = 10044;

// Room for the names, as the settings keep them.
constexpr std::size_t kSettingsNameSize = 32;   // at most 31 characters
constexpr std::size_t kValueNameSize = 80;      // at most 79
constexpr std::size_t kLanguageSize = 50;       // at most 49

constexpr lc::ErrCode kErrNoSettingsName = lc::kErrRefused;

void Alert(std::int16_t alert)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->errorAlertWithReason(alert, -1);
}

class KeyCloser {
public:
    KeyCloser() = default;
    ~KeyCloser()
    {
        if (m_key != 0)
            static_cast<void>(RegCloseKey(m_key));
    }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;
    HKEY* Out() { return &m_key; }
    HKEY Key() const { return m_key; }

private:
    HKEY m_key = 0;
};

// Opens the key the path value lives in below `root`: the program key's language key and, in
// it, the key named `settingsName`.
bool OpenSettingsKey(HKEY root, const char* settingsName, KeyCloser* out)
{
    KeyCloser program;
    if (RegOpenKeyExA(root, kProgramKey, 0, KEY_ALL_ACCESS, program.Out()) != ERROR_SUCCESS)
        return false;
    char valueName[kValueNameSize] = {};
    if (lc::GetResString(0, kLanguageValueString, valueName, sizeof valueName) == 0)
        std::memcpy(valueName, kLanguageValueName, sizeof kLanguageValueName);
    char language[kLanguageSize] = {};
    if (!ReadSettingsString(program.Key(), valueName, language, sizeof language))
        return false;
    const std::string subKey = std::string(language) + "\\" + settingsName;
    return RegOpenKeyExA(program.Key(), subKey.c_str(), 0, KEY_ALL_ACCESS, out->Out()) ==
           ERROR_SUCCESS;
}

bool CopyPath(const std::string& from, char* path, std::size_t size)
{
    if (from.empty() || from.size() >= size)
        return false;
    std::memcpy(path, from.c_str(), from.size() + 1);
    return true;
}

// Makes the folder of the default path and its parent when they are missing (the settings
// folder need not exist before the first setting is written).
void MakeDefaultFolder(const char* path)
{
    const std::string folder = lc::FolderOfPath(path);
    const std::string parent = lc::FolderOfPath(folder);
    if (GetFileAttributesA(parent.c_str()) == INVALID_FILE_ATTRIBUTES)
        static_cast<void>(CreateDirectoryA(parent.c_str(), nullptr));
    if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        static_cast<void>(CreateDirectoryA(folder.c_str(), nullptr));
}

enum class Side { Read, Write };

lc::ErrCode FindDefaultsPath(char* path, std::size_t size, Side side)
{
    if (!path || size == 0)
        return lc::Fail(lc::kErrRefused);
    path[0] = '\0';
    const std::int16_t alert = side == Side::Read ? kAlertDefaultsOpen : kAlertDefaultsCreate;
    char settingsName[kSettingsNameSize] = {};
    char valueName[kValueNameSize] = {};
    if (lc::GetResString(0, kSettingsNameString, settingsName, sizeof settingsName) == 0 ||
        lc::GetResString(0, kPathValueString, valueName, sizeof valueName) == 0) {
        Alert(alert);
        return lc::Fail(kErrNoSettingsName);
    }
    KeyCloser key;
    const bool haveKey = OpenSettingsKey(HKEY_CURRENT_USER, settingsName, &key) ||
                         OpenSettingsKey(HKEY_LOCAL_MACHINE, settingsName, &key);
    if (haveKey && ReadSettingsString(key.Key(), valueName, path, size))
        return lc::kNoErr;
    if (!BuildDefaultFilePath(path, size)) {
        path[0] = '\0';
        Alert(alert);
        return lc::Fail(lc::kErrRefused);
    }
    if (side == Side::Write) {
        MakeDefaultFolder(path);
        // Recorded where the settings have their key; without one nothing is written.
        if (haveKey)
            static_cast<void>(RegSetValueExA(key.Key(), valueName, 0, REG_SZ,
                                             reinterpret_cast<const BYTE*>(path),
                                             static_cast<DWORD>(std::strlen(path) + 1)));
    }
    return lc::kNoErr;
}

}  // namespace

bool ReadSettingsString(HKEY key, const char* name, char* buffer, std::size_t size)
{
    DWORD type = REG_NONE;
    DWORD length = static_cast<DWORD>(size);
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length) !=
            ERROR_SUCCESS ||
        type != REG_SZ || length == 0)
        return false;
    // The value is kept as set: it need not end in a NUL, and one that fills the room does
    // not fit with one.
    if (buffer[length - 1] != '\0') {
        if (length >= size)
            return false;
        buffer[length] = '\0';
    }
    return buffer[0] != '\0';
}

bool OpenSettingsValuesKey(HKEY* key)
{
    if (!key)
        return false;
    *key = 0;
    char settingsName[kSettingsNameSize] = {};
    if (lc::GetResString(0, kSettingsNameString, settingsName, sizeof settingsName) == 0)
        return false;
    KeyCloser opened;
    if (!OpenSettingsKey(HKEY_CURRENT_USER, settingsName, &opened) &&
        !OpenSettingsKey(HKEY_LOCAL_MACHINE, settingsName, &opened))
        return false;
    std::swap(*key, *opened.Out());
    return true;
}

bool BuildDefaultFilePath(char* path, std::size_t size)
{
    if (!path || size == 0)
        return false;
    const std::string settings = lc::win::GetSettingsPath();
    if (settings.empty() || settings[0] != '/')
        return false;
    char name[kDefaultsPathSize] = {};
    if (lc::GetResString(0, kDefaultFileNameString, name, sizeof name) == 0)
        std::memcpy(name, kDefaultFileName, sizeof kDefaultFileName);
    std::string folder = lc::FolderOfPath(settings);
    if (folder != "/")
        folder += '/';
    return CopyPath(folder + name, path, size);
}

lc::ErrCode OpenDefaultsFileForRead(char* path, std::size_t size)
{
    return FindDefaultsPath(path, size, Side::Read);
}

lc::ErrCode CreateDefaultsFileForWrite(char* path, std::size_t size)
{
    return FindDefaultsPath(path, size, Side::Write);
}
