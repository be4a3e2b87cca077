// The resource library of the interface language, found and loaded at start-up, and the
// program's settings keys.
//
// Where the library lies. An installation, like the build tree, is laid out as
//   <program folder>/bin/lc65k                  the program
//   <program folder>/lang/<language>/LC65K.RSL  the resource library of each language
// and an installation may also keep the program itself in <program folder>, beside lang/.
// The program folder is the one holding lang/ (IsProgramDir): the running program's own
// folder, else its parent. The current folder is never looked at, so starting the program
// from a folder holding planted files loads nothing of theirs, and the library is read as
// data (platform/resources), never loaded as code.
//
// The language is the settings value "LC65DBCSLangDir" of the settings key ("ko", the
// shipped language, when it is missing or empty); a settings file chooses another:
//   k "HKCU\software\velmo\Leafcraft65"
//   v "LC65DBCSLangDir" sz "ko"
// A language that is not one plain folder name ("", ".", "..", or holding "/") is refused.
// When the program folder has no library of that language, the settings value
// "VelmoDirectory" (an absolute path of another installation's program folder) is looked at,
// else the program's own folder again (so that a missing language folder or library is told
// apart by texts 2 and 1),
// and the library is loaded from the network installation of "NetVelmoDirectory" (laid out
// the same way) when the language folder has none.
//
//   if (!LoadResourceLibrary()) return 0;      // early in start-up; shows its own message
//   ...
//   FreeResourceLibrary();                     // by the application's destructor
//
// Everything here runs on the window-manager thread.
#pragma once

#include "store/SettingsKeys.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr const char* kSettingsKeyPath = kProgramSettingsKey;
inline constexpr DWORD kSettingsKeyAccess = 0x2001F;
inline constexpr char kLanguageValueName[] = "LC65DBCSLangDir";
// The language taken when the settings name none: the language this build ships (its
// resource library is the one the build makes), so that a first start without an installer
// finds its texts.
inline constexpr char kDefaultLanguage[] = "ko";
inline constexpr char kResourceLibraryName[] = "LC65K.RSL";
inline constexpr char kResourceFolderName[] = "lang";
inline constexpr char kInstallDirValueName[] = "VelmoDirectory";
inline constexpr char kNetInstallDirValueName[] = "NetVelmoDirectory";
inline constexpr std::size_t kLanguageDirSize = 260;

// Resource strings: the settings name below the language, the name of the language value,
// the missing-settings question and its caption.
inline constexpr std::uint32_t kStringSettingsName = 10028;
inline constexpr std::uint32_t kStringLanguageValueName = 10044;
inline constexpr std::uint32_t kStringWarningCaption = 10114;
inline constexpr std::uint32_t kStringNoSettingsQuestion = 10192;

// The alert of a language folder the directory check refuses.
inline constexpr std::int16_t kAlertResourceLibrary = 8027;
inline constexpr std::int16_t kReasonLanguageDirRefused = 6614;

// The locale record, RCDATA 3 of the resource library, copied at start-up:
//   offset  size  meaning
//   0       2     interface language code
//   2       2     metric measures (nonzero: metric)
//   4       6     further words read by other subsystems (A4 paper, spelling language)
struct LocaleRecord {
    std::uint16_t language;
    std::uint16_t metric;
    std::uint16_t more[3];
};
static_assert(sizeof(LocaleRecord) == 10);
inline constexpr std::uint16_t kLocaleRecordId = 3;

// Finds the program folder and the language folder, loads the library, checks that the
// settings exist (with no settings file at all this is a new installation: the settings key is
// written, naming the language folder found; a file without the key asks whether to go on),
// reads the application settings
// and copies the locale record. 1 on success; 0 when start-up must end, after the message
// that says why (built-in texts before the library is loaded: ShowStartupError). A library
// loaded before a later step failed stays loaded for FreeResourceLibrary. On success the
// library is the first module every resource lookup asks (lc::SetResourceModules), the
// program's own module second.
BOOL LoadResourceLibrary();

// Writes the language folder "<program folder>/lang/<language>" into `directory` and answers
// 0; nonzero when no program folder is found, the language value names no plain folder, the
// result would not fit in min(size, 260) bytes with the library's name, or the language
// folder holds no LC65K.RSL. `valueName` is the settings value naming the language.
int FindResourceLibDir(const char* valueName, char* directory, std::size_t size);

// The path of a file that ships with the program, `relative` to the program folder (the folder
// of the program file, or its parent when that one holds lang/); empty when there is no
// program folder or no such file.
[[nodiscard]] std::string ProgramDataFile(const char* relative);

// True when `directory` holds the resource folder lang/ and the joined path is at most 259
// bytes; false for null.
bool IsProgramDir(const char* directory);

// The index of the last "/" of `path` (the folder separator here), 0 when there is none.
std::size_t LastBackslash(const char* path);

// Frees the library, takes it out of the resource lookups and clears the instance and the
// language folder. Nothing happens when none is loaded.
void FreeResourceLibrary();

// Opens the settings key, read and write, below HKEY_CURRENT_USER, else HKEY_LOCAL_MACHINE:
// 1 and *key open (the caller closes it), or 0 and *key the null handle.
BOOL OpenSettingsKey(HKEY* key);

// Opens "<language name>\<settings name>" below `settingsKey`: the language name is the
// string value named by string 10044 ("LC65DBCSLangDir" when that value is absent, empty or
// not a string), the settings name string 10028. 1 and *key open, or 0 (also when either
// string is missing) and *key the null handle.
BOOL OpenLanguageKey(HKEY settingsKey, HKEY* key);
// The same key, made when it is not there yet (the settings key itself must exist).
BOOL CreateLanguageKey(HKEY settingsKey, HKEY* key);

// The private INI file of the 16-bit-hosted platform: this one never keeps one. Clears
// `path` (when not null) and answers false.
bool HasPrivateIni(char* path);

// The loaded library (0 while none is) and the language folder ("" while none is known).
HMODULE GetResourceLibraryInstance();
const char* GetLanguageDir();
// The locale record copied by the last successful load (all zero before).
const LocaleRecord& GetLocaleRecord();

// The reader of the application settings that LoadResourceLibrary calls once the settings
// are known to exist; until one is set, nothing is read. Answers the one set before.
using AppSettingsReader = void (*)();
AppSettingsReader SetAppSettingsReader(AppSettingsReader reader);

// For tests: the folder taken as the running program's own (empty: the real one).
void SetProgramFileFolder(std::string folder);
