/*
 * Finds the language folder, loads its resource library and keeps the result in one shared record
 * that the getters read. LoadResourceLibrary drives the start-up: it settles on a folder, loads
 * the module, puts it first in the resource lookups, then turns to the settings and at last copies
 * the locale record. The folder helpers only build or test paths and report failure to their
 * caller; the messages are shown from LoadResourceLibrary. Settings are read through
 * OpenSettingsKey, and the keys below a language take their names from strings of the loaded
 * library.
 */
#include "app/ResourceLibrary.h"

#include "app/AppServices.h"
#include "app/StartupChecks.h"

#include "foundation/ResourceStrings.h"
#include "platform/resources/Resources.h"
#include "platform/win/Files.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Settings.h"
#include "platform/win/StringResources.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

struct LibraryState {
    HMODULE library = kNullHandle;
    std::string languageDir;
    // FreeResourceLibrary leaves this alone, so the last record copied stays readable after the
    // library is gone.
    LocaleRecord locale{};
    AppSettingsReader readSettings = nullptr;
    // While not empty, this replaces the real folder of the program file in each lookup that
    // starts from ProgramFileFolder.
    std::string programFolderOverride;
};

// The record is built at the first call, so its use does not depend on the order in which static
// objects are initialised.
LibraryState& State()
{
    static LibraryState state;
    return state;
}

// INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would take a missing path
// for a folder. IsFile is not the opposite of this: for a missing path both answer false.
bool IsDirectory(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A non-empty string value of `key`.
bool ReadStringValue(HKEY key, const char* name, std::string* out)
{
    char buffer[kLanguageDirSize] = {};
    DWORD type = 0;
    // One byte is held back for a terminator, because registry data may be stored without one. A
    // value longer than 259 bytes makes the query fail and so counts as absent.
    DWORD size = sizeof buffer - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    // "ko" stored with its terminator comes back with size 3, and the zero goes to index 3; stored
    // without it, the size is 2 and this line ends the string.
    buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
    if (buffer[0] == '\0')
        return false;
    *out = buffer;
    return true;
}

// Only the first settings key that opens is asked: a value missing there is not looked for below
// the other root.
bool ReadSettingsValue(const char* name, std::string* out)
{
    HKEY key = kNullHandle;
    if (!OpenSettingsKey(&key))
        return false;
    const bool found = ReadStringValue(key, name, out);
    lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(key)), "read only");
    return found;
}

// The settings choose a folder name below lang/; anything that could reach another folder
// is refused.
bool IsPlainFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string Language(const char* valueName)
{
    std::string language;
    if (!valueName || !ReadSettingsValue(valueName, &language))
        language = kDefaultLanguage;
    return language;
}

// "/opt/lc/bin" gives "/opt/lc", "/opt" gives "/", and "bin" or an empty string gives an empty
// one. LastBackslash answers 0 both for a slash at the start and for none, hence the look at the
// first character.
std::string Parent(const std::string& folder)
{
    const std::size_t slash = LastBackslash(folder.c_str());
    if (slash == 0)
        return folder.empty() || folder[0] != '/' ? std::string() : std::string("/");
    return folder.substr(0, slash);
}

std::string ProgramFileFolder()
{
    if (!State().programFolderOverride.empty())
        return State().programFolderOverride;
    char path[4096] = {};
    // A length of 0 is a failure, and one that fills the buffer means a cut path, whose parent
    // could be a different folder.
    const DWORD length = GetModuleFileNameA(0, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return {};
    return Parent(path);
}

// The language folder of an installation whose program folder the settings value `name`
// gives: "<folder>/lang/<language>". Only absolute folders count.
bool LookupInstallLanguageDir(const char* name, const std::string& language, std::string* out)
{
    std::string folder;
    // The first character can be read because ReadSettingsValue succeeds only with a non-empty
    // string. Whether the folder exists is left to the caller.
    if (!ReadSettingsValue(name, &folder) || folder[0] != '/' || !IsPlainFolderName(language))
        return false;
    std::string dir = folder + "/" + kResourceFolderName + "/" + language;
    if (dir.size() + 1 > kLanguageDirSize)
        return false;
    *out = std::move(dir);
    return true;
}

// Without an installation folder in the settings, the program's own installation: the folder
// of the program file, or its parent when that one has the resource folder. The language
// folder there need not exist: the caller tells a missing folder from a missing library.
bool OwnInstallLanguageDir(const std::string& language, std::string* out)
{
    std::string folder = ProgramFileFolder();
    if (folder.empty() || !IsPlainFolderName(language))
        return false;
    // For /opt/lc/bin/lc65k the first folder is /opt/lc/bin; without lang/ in it, /opt/lc is taken
    // if it has one. When neither has, the first folder stays and the path built from it is still
    // answered.
    if (!IsProgramDir(folder.c_str())) {
        const std::string parent = Parent(folder);
        if (!parent.empty() && IsProgramDir(parent.c_str()))
            folder = parent;
    }
    std::string dir = folder + "/" + kResourceFolderName + "/" + language;
    if (dir.size() + 1 > kLanguageDirSize)
        return false;
    *out = std::move(dir);
    return true;
}

// A folder the program may take its resources from: one it can list and read.
bool AcceptsDirectory(const std::string& dir)
{
    // On a folder, read permission allows listing its names and execute permission allows reaching
    // the files in it, so both are asked for.
    return IsDirectory(dir) && access(dir.c_str(), R_OK | X_OK) == 0;
}

// Loads the library at `path`; 0 when it cannot be read or is not a sound resource file.
HMODULE LoadLibraryFile(const std::string& path)
{
    HMODULE module = kNullHandle;
    if (ResLoadModuleFile(path.c_str(), &module) != lc::kNoErr)
        return kNullHandle;
    return module;
}

bool CopyLocaleRecord(HMODULE library, LocaleRecord* out)
{
    const HRSRC found = FindResourceA(library, kLocaleRecordId, RT_RCDATA);
    // A longer resource is accepted and only its first 10 bytes are copied; a shorter one is
    // refused, since the copy would read past its end.
    if (found == kNullHandle || SizeofResource(library, found) < sizeof(LocaleRecord))
        return false;
    const HGLOBAL loaded = LoadResource(library, found);
    if (loaded == kNullHandle)
        return false;
    const void* bytes = LockResource(loaded);
    if (bytes)
        std::memcpy(out, bytes, sizeof(LocaleRecord));
    FreeResource(loaded);
    return bytes != nullptr;
}

// The missing-settings question: Yes goes on.
bool AskGoOnWithoutSettings()
{
    char text[256] = {};
    if (lc::GetResString(0, kStringNoSettingsQuestion, text, sizeof text) == 0)
        std::strcpy(text, "Leafcraft Registry key not found. Continue ?");
    char caption[64] = {};
    if (lc::GetResString(0, kStringWarningCaption, caption, sizeof caption) == 0)
        std::strcpy(caption, "Warning");
    // The second button is the default, so pressing Enter without reading answers No and ends the
    // start-up.
    return MessageBoxA(kNullHandle, text, caption,
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// A settings file that does not exist at all is a new installation, not lost settings: the
// program writes what an installer writes (the settings key, naming the language folder of
// the library just loaded) and goes on. False, and nothing more is tried, when the file is
// there (damaged or without the key: the user is asked) or the key cannot be written.
bool SetUpNewInstallation(const std::string& languageDir)
{
    const std::string settingsFile = lc::win::GetSettingsPath();
    if (settingsFile.empty() || GetFileAttributesA(settingsFile.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    // For "/opt/lc/lang/ko" the last slash is at index 12, so the text from 13 on, "ko", becomes
    // the value.
    const std::string language = languageDir.substr(LastBackslash(languageDir.c_str()) + 1);
    if (!IsPlainFolderName(language))
        return false;
    HKEY key = kNullHandle;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        kSettingsKeyAccess, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The size of a REG_SZ value includes the terminator: "ko" is written as 3 bytes.
    const LONG written =
        RegSetValueExA(key, kLanguageValueName, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(language.c_str()),
                       static_cast<DWORD>(language.size() + 1));
    lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(key)), "the value is written through");
    return written == ERROR_SUCCESS;
}

}  // namespace

bool IsProgramDir(const char* directory)
{
    if (!directory)
        return false;
    const std::string joined = std::string(directory) + "/" + kResourceFolderName;
    return joined.size() <= kLanguageDirSize - 1 && IsDirectory(joined);
}

// An answer of 0 is ambiguous, as a slash may also stand at index 0; a caller that must tell the
// two apart looks at the first character.
std::size_t LastBackslash(const char* path)
{
    if (!path)
        return 0;
    const char* slash = std::strrchr(path, '/');
    return slash ? static_cast<std::size_t>(slash - path) : 0;
}

std::string ProgramDataFile(const char* relative)
{
    std::string folder = ProgramFileFolder();
    if (folder.empty() || !relative)
        return {};
    if (!IsProgramDir(folder.c_str())) {
        const std::string parent = Parent(folder);
        if (!parent.empty() && IsProgramDir(parent.c_str()))
            folder = parent;
    }
    std::string path = folder + "/" + relative;
    return IsFile(path) ? path : std::string();
}

int FindResourceLibDir(const char* valueName, char* directory, std::size_t size)
{
    if (!directory || size == 0)
        return 1;
    // Cleared before the first lookup, so each later failure leaves the caller an empty string.
    directory[0] = '\0';
    std::string folder = ProgramFileFolder();
    if (folder.empty())
        return 1;
    // Unlike OwnInstallLanguageDir, this gives up when neither folder holds lang/, which lets
    // LoadResourceLibrary go on to the installation named in the settings.
    if (!IsProgramDir(folder.c_str())) {
        folder = Parent(folder);
        if (folder.empty() || !IsProgramDir(folder.c_str()))
            return 1;
    }
    const std::string language = Language(valueName);
    if (!IsPlainFolderName(language))
        return 1;
    const std::string dir = folder + "/" + kResourceFolderName + "/" + language;
    // The limit is tested against the longer library path, so the folder copied below fits too.
    // "/opt/lc/lang/ko/LC65K.RSL" has 25 characters and needs a limit of at least 27, while its
    // folder takes 16 bytes with the terminator.
    const std::size_t limit = size < kLanguageDirSize ? size : kLanguageDirSize;
    const std::string library = dir + "/" + kResourceLibraryName;
    if (limit < library.size() + 2)
        return 1;
    if (!IsFile(library))
        return 1;
    std::memcpy(directory, dir.c_str(), dir.size() + 1);
    return 0;
}

BOOL LoadResourceLibrary()
{
    LibraryState& state = State();
    std::string dir;
    char found[kLanguageDirSize] = {};
    const std::string language = Language(kLanguageValueName);
    // The order matters: an installation with a library of this language wins, then the one named
    // in the settings, and the program's own folder comes last, only to give the checks below a
    // path to report on.
    if (FindResourceLibDir(kLanguageValueName, found, sizeof found) == 0)
        dir = found;
    else if (!LookupInstallLanguageDir(kInstallDirValueName, language, &dir) &&
             !OwnInstallLanguageDir(language, &dir)) {
        ShowStartupError(3);
        return 0;
    }
    // The two fallback lookups build a path without testing it, so a missing folder shows up here,
    // under its own message.
    if (!IsDirectory(dir)) {
        ShowStartupError(2);
        return 0;
    }
    // Looked up even when the local library exists, because the access check further down accepts
    // this folder in place of the local one.
    std::string netDir;
    const bool haveNet = LookupInstallLanguageDir(kNetInstallDirValueName, language, &netDir);

    HMODULE library = kNullHandle;
    // The network copy is tried only when the local file is absent. A local file that is there but
    // fails to load ends in error 1.
    if (const std::string local = dir + "/" + kResourceLibraryName; IsFile(local)) {
        library = LoadLibraryFile(local);
    } else if (haveNet && IsDirectory(netDir)) {
        if (const std::string remote = netDir + "/" + kResourceLibraryName; IsFile(remote))
            library = LoadLibraryFile(remote);
    }
    if (library == kNullHandle) {
        ShowStartupError(1);
        return 0;
    }
    // The old library goes only once the new one is loaded, so a failure up to here leaves the
    // earlier state in use. This call also clears the language folder, which is why that is set
    // afterwards.
    FreeResourceLibrary();
    state.library = library;
    lc::SetResourceModules(library, lc::GetProgramModule());

    if (!AcceptsDirectory(dir) && (!haveNet || !AcceptsDirectory(netDir))) {
        ShowStartupAlert(kAlertResourceLibrary, kReasonLanguageDirRefused);
        return 0;
    }
    // The local folder is recorded even when the library itself came from the network folder.
    state.languageDir = dir;

    // Without a settings key, a new installation is set up first, and the user is asked only if
    // that did not succeed. The library must already be in the lookups, as the question takes its
    // texts from there.
    HKEY key = kNullHandle;
    if (OpenSettingsKey(&key))
        lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(key)), "only its presence counts");
    else if (!SetUpNewInstallation(dir) && !AskGoOnWithoutSettings())
        return 0;
    if (state.readSettings)
        state.readSettings();

    // Filled in a local record first, so a failed copy leaves the earlier locale as it was.
    LocaleRecord locale{};
    if (!CopyLocaleRecord(library, &locale))
        return 0;
    state.locale = locale;
    return 1;
}

void FreeResourceLibrary()
{
    LibraryState& state = State();
    if (state.library != kNullHandle) {
        // The lookups let go of the module before it is freed, or they would hold a dead handle.
        // They are left alone when another library has been set since.
        if (lc::GetResourceLibrary() == state.library)
            lc::SetResourceModules(kNullHandle, lc::GetProgramModule());
        lc::IgnoreCode(ResFreeModule(state.library), "the handle is ours and live");
    }
    state.library = kNullHandle;
    state.languageDir.clear();
}

BOOL OpenSettingsKey(HKEY* key)
{
    if (!key)
        return 0;
    *key = kNullHandle;
    // The user's own key comes first; the machine-wide one is used only when that cannot be
    // opened.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY opened = kNullHandle;
        if (RegOpenKeyExA(root, kSettingsKeyPath, 0, kSettingsKeyAccess, &opened) ==
            ERROR_SUCCESS) {
            *key = opened;
            return 1;
        }
    }
    return 0;
}

namespace {

// Opens (or, with `create`, makes when missing) "<language name>\<settings name>" below the
// settings key.
BOOL LanguageKeyBelow(HKEY settingsKey, bool create, HKEY* key)
{
    if (!key)
        return 0;
    *key = kNullHandle;
    char settingsName[20] = {};
    char valueName[50] = {};
    // Either string missing ends the call before the registry is touched, with the caller's key
    // already null.
    if (LoadStringA(State().library, kStringSettingsName, settingsName, sizeof settingsName) == 0 ||
        LoadStringA(State().library, kStringLanguageValueName, valueName, sizeof valueName) == 0)
        return 0;
    std::string language;
    // The fallback is the name of the value itself, used as a key name, and not the default
    // language "ko".
    if (!ReadStringValue(settingsKey, valueName, &language))
        language = kLanguageValueName;
    const std::string path = language + "\\" + settingsName;
    HKEY opened = kNullHandle;
    // RegCreateKeyExA makes the language level as well when it is missing, and opens a key that
    // already exists without changing its values.
    const LONG answer =
        create ? RegCreateKeyExA(settingsKey, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 kSettingsKeyAccess, nullptr, &opened, nullptr)
               : RegOpenKeyExA(settingsKey, path.c_str(), 0, kSettingsKeyAccess, &opened);
    if (answer != ERROR_SUCCESS)
        return 0;
    *key = opened;
    return 1;
}

}  // namespace

BOOL OpenLanguageKey(HKEY settingsKey, HKEY* key)
{
    return LanguageKeyBelow(settingsKey, false, key);
}

BOOL CreateLanguageKey(HKEY settingsKey, HKEY* key)
{
    return LanguageKeyBelow(settingsKey, true, key);
}

bool HasPrivateIni(char* path)
{
    if (path)
        path[0] = '\0';
    return false;
}

HMODULE GetResourceLibraryInstance()
{
    return State().library;
}

// The pointer leads into the shared record and is good only until the next load or free changes
// the folder.
const char* GetLanguageDir()
{
    return State().languageDir.c_str();
}

const LocaleRecord& GetLocaleRecord()
{
    return State().locale;
}

// The reader is called during a later LoadResourceLibrary, not here; null turns the reading off.
AppSettingsReader SetAppSettingsReader(AppSettingsReader reader)
{
    const AppSettingsReader before = State().readSettings;
    State().readSettings = reader;
    return before;
}

// Takes effect at the next lookup, since the folder is worked out anew each time; a library
// already loaded stays.
void SetProgramFileFolder(std::string folder)
{
    State().programFolderOverride = std::move(folder);
}
