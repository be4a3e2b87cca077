// The program-wide settings that live outside any publication, read once at start-up into one
// record that the rest of the program reads (TheAppSettings), and the folders handed to the
// filter manager.
//
// Every name a setting is kept under is a resource string, asked for by number: the values are
// read from the key OpenSettingsValuesKey opens (DefaultsFile.h), the settings of the private
// INI file from the section named by string 10028 of the INI file named by string 10106 (which
// platform/win/Settings.h keeps inside the settings file). A missing name string, a missing
// value or a value of the wrong type leaves that setting at its default; a damaged settings
// file reads as empty, so every setting keeps its default. Reading never fails visibly.
//
//   SetAppSettingsReader(&ReadAppSettings);        // before LoadResourceLibrary
//   if (TheAppSettings().colourDisplay) ... TheAppSettings().colours[0] ...
//
// The 16-bit-hosted platform kept these settings in WIN.INI and a private INI file instead of
// the registry; that is not this platform, so only the registry branch is built.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/filtermgr/FilterManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr std::size_t kDisplayColourCount = 9;
inline constexpr std::size_t kSettingsListSize = 1301;   // 1300 bytes and a NUL
inline constexpr std::int32_t kMaxDisplayCount = 120;
inline constexpr std::uint32_t kSettingsBufferSize = 524288;
inline constexpr std::uint32_t kSmallDisplayBufferSize = 262144;   // on a 720 x 348 one-bit display
inline constexpr std::uint16_t kStartupOptionSetting = 10045;

struct AppSettings {
    // The first character of WIN.INI [intl] sDecimal ('.' when unset).
    char decimalSeparator = '.';
    std::uint32_t oemFonts = 0;           // 10090: font enumeration option
    char list[kSettingsListSize] = {};    // 10043: a list kept for its parser
    std::uint32_t displayCount = 2;       // 10030: 1..120; 0 or above 120 read as 2
    std::uint32_t startupOption = 1;      // 10045
    std::uint32_t rightButtonZoom = 0;    // 10202
    bool colourDisplay = true;            // 10046, only while the display shows colour
    // 10058-10063, 10187-10189: the display brush colours, 0x00BBGGRR.
    COLORREF colours[kDisplayColourCount] = {0xFF80FF, 0xFFFF00, 0xFF8080, 0x80FFFF, 0x0000FF,
                                             0xFF00FF, 0xC0C0C0, 0xFFFF00, 0xC0C000};
    std::uint32_t option10610 = 1;        // 10610
    std::uint32_t selectionExport = 0;    // 10611: read by the selection-image export
    std::uint32_t mode = 3;               // 10159: 1 stores 2, 2 stores 1, anything else 3
    bool printOption = true;              // 10198: nonzero is on
    bool fontMismatchAlert = true;        // 11203
    std::uint32_t iniOptions[4] = {};     // 11718-11721, from the private INI file
    // Fixed at start-up, not stored.
    std::uint16_t startupWord = 0xEC00;
    std::uint32_t bufferSizes[2] = {kSettingsBufferSize, kSettingsBufferSize};
    std::uint32_t firstCount = 1000;
    std::uint32_t secondCount = 4;
};

// What the settings ask of the screen: whether it shows colour (more than three colours, or a
// true-colour device), its planes, bits per pixel and size in pixels.
struct SettingsDisplay {
    bool colour = true;
    int planes = 1;
    int bitsPerPixel = 24;
    int width = 0;
    int height = 0;
};
[[nodiscard]] SettingsDisplay ScreenForSettings();

// The settings read by the last ReadAppSettings (the defaults before).
[[nodiscard]] const AppSettings& TheAppSettings();

// Reads every setting into the record, each from its default: the decimal separator, the
// fixed values (colour display as `display` shows it), then the values of the settings key
// (ReadAppSettingsFromRegistry), then the four of the private INI file. A 720 x 348 display
// of one plane and one bit per pixel has both buffers capped at kSmallDisplayBufferSize.
void ReadAppSettingsFor(const SettingsDisplay& display);
// ReadAppSettingsFor the screen: the program's settings reader (app/ResourceLibrary.h).
void ReadAppSettings();

// Shutdown steps. The display's: `releaseShellDisplay` (the shell's start-up GDI objects,
// cursors, icon font and window classes; may be null), then the application palette. The
// settings': the record goes back to its defaults, its list block emptied (the memory library
// keeps no caches to release).
void ReleaseDisplayServices(void (*releaseShellDisplay)());
void ReleaseSettingsMemory();
// The values of the settings key into `settings`; with no key every setting keeps its value.
void ReadAppSettingsFromRegistry(AppSettings* settings);

// The REG_DWORD value named by string `stringId` of `key`; `fallback` when the string is
// missing or the value is missing or not a REG_DWORD of four bytes.
[[nodiscard]] DWORD ReadRegDword(HKEY key, std::uint32_t stringId, DWORD fallback);
// The REG_SZ value named by string `stringId` of `key` holding " %lu %lu %lu", red, green and
// blue, as a COLORREF (red in the low byte); `fallback` as for ReadRegDword, and when the text
// does not hold exactly three numbers of 0-255.
[[nodiscard]] COLORREF ReadRegColour(HKEY key, std::uint32_t stringId, COLORREF fallback);

// The folders and files handed to the filter manager. There is no filter manager yet: what
// SetFilterManagerPaths hands it is recorded here instead, for it to take over.
struct FilterManagerPaths {
    std::string registrationFile;     // opened with openFlags
    std::uint32_t openFlags = 0;
    std::vector<std::pair<std::uint32_t, std::string>> files;   // identifier, path
    std::vector<std::string> folders;                            // filter folders, in order
};
inline constexpr std::uint32_t kFilterRegistrationFlags = 0x02020004;
inline constexpr std::uint32_t kFilterSettingsFileId = 4132;
inline constexpr std::uint32_t kFilterListFileId = 4133;
inline constexpr lc::ErrCode kErrNoSharedFolderName = 5347;

// What the last SetFilterManagerPaths handed over (empty before).
[[nodiscard]] const FilterManagerPaths& RecordedFilterManagerPaths();

// The shared folder kept in WIN.INI, section named by string `stringId`, key by string 10044,
// into path[0..size) ("" when none is kept): kNoErr, kErrNoSharedFolderName when a string is
// missing, kErrRefused for a null or empty buffer.
[[nodiscard]] lc::ErrCode GetSharedFolderPath(std::uint32_t stringId, char* path,
                                              std::size_t size);
// GetSharedFolderPath, "/" and string 10105 (kErrNoSharedFolderName when it is missing);
// kErrRefused when the result does not fit.
[[nodiscard]] lc::ErrCode GetSharedSubfolderPath(std::uint32_t stringId, char* path,
                                                 std::size_t size);
// The folder of the colour-picker Additions named in the settings: the shared folder of
// section string 10103, else that of section string 10107 ("" when neither is kept). The codes
// of GetSharedFolderPath.
[[nodiscard]] lc::ErrCode GetPickerFolder(char* path, std::size_t size);

// Hands the filter manager its files and folders, `programFolder` the program's folder: the
// registration file (string 10121) from the program folder when it is there, else from the
// shared folder of string 10107 when it is there, else the program folder's all the same; the
// files of strings 10106 and 10124 in the program folder; the filter folder (the shared
// subfolder of string 10103) and, when it is an existing folder, the network folder (that of
// string 10107). Nothing is handed over on failure: the code of the shared-folder lookup, or
// -1 when a file name string is missing.
[[nodiscard]] lc::ErrCode SetFilterManagerPaths(const char* programFolder);
// Opens the filter manager (the program's OpenFilterManager) with what SetFilterManagerPaths
// finds: the registration file as its settings file, the two files as text options under
// their identifiers, the filter folders in order. *fm the handle; nothing is left open on
// failure.
[[nodiscard]] lc::ErrCode OpenFilterManager(const char* programFolder,
                                            lc::filtermgr::InfoProc info,
                                            lc::filtermgr::HFILTERMGR* fm);
