/*
 * Loads the application settings into one shared AppSettings and works out the paths with which
 * the filter manager is opened. ReadAppSettings measures the screen and hands the result to
 * ReadAppSettingsFor, which starts from defaults, lays registry values and profile-file options
 * over them and then replaces the shared copy. The names of keys, sections and files come from
 * string resources, so a missing string leads to a fallback or an error code. On the filter side,
 * SetFilterManagerPaths records a complete set of paths in a second shared object, and
 * OpenFilterManager calls it before using that set.
 */
#include "dialogs/SettingsStorage.h"

#include "dialogs/DefaultsFile.h"

#include "app/framework/MeasureField.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/Files.h"
#include "platform/win/Gdi.h"
#include "platform/win/Settings.h"
#include "view/AppPalette.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr std::uint32_t kSettingsNameString = 10028;
// Used for two paths: by itself as the profile file in ReadIniOptions, and under the program
// folder in SetFilterManagerPaths. Changing the string affects both.
constexpr std::uint32_t kIniFileString = 10106;

constexpr std::uint32_t kOemFontsString = 10090;
constexpr std::uint32_t kListString = 10043;
constexpr std::uint32_t kDisplayCountString = 10030;
constexpr std::uint32_t kStartupOptionString = kStartupOptionSetting;
constexpr std::uint32_t kRightButtonZoomString = 10202;
constexpr std::uint32_t kColourDisplayString = 10046;
// Entry i names the registry value for colours[i], so the order matters; the numbers are not
// consecutive and can't be computed from the index.
constexpr std::uint32_t kColourStrings[kDisplayColourCount] = {10058, 10059, 10060, 10061, 10062,
                                                               10063, 10187, 10188, 10189};
constexpr std::uint32_t kOption10610String = 10610;
constexpr std::uint32_t kSelectionExportString = 10611;
constexpr std::uint32_t kModeString = 10159;
constexpr std::uint32_t kPrintOptionString = 10198;
constexpr std::uint32_t kFontMismatchString = 11203;
constexpr std::uint32_t kIniOptionStrings[4] = {11718, 11719, 11720, 11721};

constexpr std::uint32_t kSharedKeyString = 10044;
constexpr std::uint32_t kSharedSubfolderString = 10105;
constexpr std::uint32_t kFilterFolderString = 10103;
constexpr std::uint32_t kNetworkFolderString = 10107;
constexpr std::uint32_t kRegistrationFileString = 10121;
constexpr std::uint32_t kFilterListFileString = 10124;
constexpr lc::ErrCode kErrNoFileName = -1;
constexpr std::size_t kPathSize = 260;

// Room for a setting's name, as the settings keep them.
constexpr std::size_t kNameSize = 80;

// The only store of the settings. Until ReadAppSettingsFor has run, it holds the defaults of
// AppSettings.
AppSettings& Settings()
{
    static AppSettings settings;
    return settings;
}

bool LoadName(std::uint32_t stringId, char (&name)[kNameSize])
{
    return lc::GetResString(0, stringId, name, sizeof name) != 0;
}

// Setting 10159 keeps its mode swapped: 1 stores 2, 2 stores 1, anything else 3.
std::uint32_t StoredMode(DWORD value)
{
    return value == 1 ? 2 : value == 2 ? 1 : 3;
}

void ReadIniOptions(AppSettings* settings)
{
    char section[kNameSize] = {};
    char file[kNameSize] = {};
    // Without the section or file name no option is touched. A single missing key name skips just
    // that option.
    if (!LoadName(kSettingsNameString, section) || !LoadName(kIniFileString, file))
        return;
    for (std::size_t i = 0; i < std::size(kIniOptionStrings); ++i) {
        char key[kNameSize] = {};
        // A key absent from the file gives 0, not the earlier value. A file name without a path is
        // looked for in the Windows directory.
        if (LoadName(kIniOptionStrings[i], key))
            settings->iniOptions[i] = GetPrivateProfileIntA(section, key, 0, file);
    }
}

FilterManagerPaths& Recorded()
{
    static FilterManagerPaths paths;
    return paths;
}

bool Exists(const std::string& path, bool folder)
{
    // A path counts only if it is of the kind asked for: a file where a folder is wanted answers
    // false, as does a path that can't be queried.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

// `folder`, "/" and the name string `stringId` gives; false when the string is missing.
bool InFolder(const std::string& folder, std::uint32_t stringId, std::string* path)
{
    char name[kNameSize] = {};
    if (!LoadName(stringId, name))
        return false;
    *path = folder + "/" + name;
    return true;
}

}  // namespace

const AppSettings& TheAppSettings()
{
    return Settings();
}

DWORD ReadRegDword(HKEY key, std::uint32_t stringId, DWORD fallback)
{
    char name[kNameSize] = {};
    if (!LoadName(stringId, name))
        return fallback;
    DWORD value = 0;
    DWORD type = REG_NONE;
    // In and out: the room available before the call, the bytes stored after it.
    DWORD size = sizeof value;
    // Type and size are both checked, so a value stored as text, or with a length other than four
    // bytes, gives the fallback and not a half-filled number.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return fallback;
    return value;
}

COLORREF ReadRegColour(HKEY key, std::uint32_t stringId, COLORREF fallback)
{
    char name[kNameSize] = {};
    char text[kNameSize] = {};
    if (!LoadName(stringId, name) || !ReadSettingsString(key, name, text, sizeof text))
        return fallback;
    unsigned long rgb[3] = {};
    char more = 0;
    // The fourth conversion catches trailing characters: "255 128 0" converts three items and is
    // accepted, "255 128 0 7" converts four and is refused. Spaces at the end do no harm.
    if (std::sscanf(text, " %lu %lu %lu %c", &rgb[0], &rgb[1], &rgb[2], &more) != 3)
        return fallback;
    // A minus sign is accepted by %lu and wraps to a huge number, so this check turns away
    // negative components too.
    for (const unsigned long component : rgb)
        if (component > 255)
            return fallback;
    return RGB(static_cast<int>(rgb[0]), static_cast<int>(rgb[1]), static_cast<int>(rgb[2]));
}

void ReadAppSettingsFromRegistry(AppSettings* settings)
{
    HKEY key = 0;
    // If the key can't be opened, the settings keep what the caller put in them.
    if (!settings || !OpenSettingsValuesKey(&key))
        return;
    AppSettings& s = *settings;
    // The current value is passed as the fallback, here and below, so a value missing from the
    // registry leaves the default standing.
    s.oemFonts = ReadRegDword(key, kOemFontsString, s.oemFonts);
    char name[kNameSize] = {};
    if (!LoadName(kListString, name) || !ReadSettingsString(key, name, s.list, sizeof s.list))
        s.list[0] = '\0';
    const DWORD count = ReadRegDword(key, kDisplayCountString, s.displayCount);
    // A count of 0 or above kMaxDisplayCount becomes 2; it is not cut to the nearest limit.
    s.displayCount = count == 0 || count > kMaxDisplayCount ? 2 : count;
    s.startupOption = ReadRegDword(key, kStartupOptionString, s.startupOption);
    s.rightButtonZoom = ReadRegDword(key, kRightButtonZoomString, s.rightButtonZoom);
    // The colours count only while colour display stays on; otherwise they keep their
    // defaults.
    if (s.colourDisplay && ReadRegDword(key, kColourDisplayString, 1) != 0) {
        for (std::size_t i = 0; i < kDisplayColourCount; ++i)
            s.colours[i] = ReadRegColour(key, kColourStrings[i], s.colours[i]);
    } else {
        s.colourDisplay = false;
    }
    s.option10610 = ReadRegDword(key, kOption10610String, s.option10610);
    s.selectionExport = ReadRegDword(key, kSelectionExportString, s.selectionExport);
    // A missing value reads as 0 and so becomes mode 3.
    s.mode = StoredMode(ReadRegDword(key, kModeString, 0));
    s.printOption = ReadRegDword(key, kPrintOptionString, s.printOption ? 1 : 0) != 0;
    s.fontMismatchAlert =
        ReadRegDword(key, kFontMismatchString, s.fontMismatchAlert ? 1 : 0) != 0;
    static_cast<void>(RegCloseKey(key));
}

SettingsDisplay ScreenForSettings()
{
    SettingsDisplay display;
    const HDC screen = GetDC(0);
    const int colours = GetDeviceCaps(screen, NUMCOLORS);
    // GetDeviceCaps answers -1 for NUMCOLORS on devices with more than 8 bits per pixel, so a
    // negative count means many colours. A two-colour screen gives 2 and counts as monochrome.
    display.colour = colours > 3 || colours < 0;
    display.planes = GetDeviceCaps(screen, PLANES);
    display.bitsPerPixel = GetDeviceCaps(screen, BITSPIXEL);
    display.width = GetDeviceCaps(screen, HORZRES);
    display.height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(0, screen);
    return display;
}

void ReadAppSettingsFor(const SettingsDisplay& display)
{
    // Built in a local object and assigned at the end, so a second reading carries nothing over
    // from the first.
    AppSettings settings;
    settings.decimalSeparator = lc::LocaleDecimalSeparator();
    // Must be set before the registry is read, because that step tests it to decide whether the
    // colours are read at all.
    settings.colourDisplay = display.colour;
    ReadAppSettingsFromRegistry(&settings);
    // All four values must match: a one-bit screen of 720 by 348 gets the small buffers, while one
    // of 720 by 480 keeps the default sizes.
    if (display.planes == 1 && display.bitsPerPixel == 1 && display.width == 720 &&
        display.height == 348)
        for (std::uint32_t& size : settings.bufferSizes)
            size = kSmallDisplayBufferSize;
    ReadIniOptions(&settings);
    Settings() = settings;
}

void ReadAppSettings()
{
    ReadAppSettingsFor(ScreenForSettings());
}

void ReleaseDisplayServices(void (*releaseShellDisplay)())
{
    // The callback is optional and runs while the application palette still exists.
    if (releaseShellDisplay)
        releaseShellDisplay();
    FreeAppPalette();
}

void ReleaseSettingsMemory()
{
    // Puts defaults back in place, so references obtained from TheAppSettings stay valid and now
    // show default values.
    Settings() = AppSettings{};
}

const FilterManagerPaths& RecordedFilterManagerPaths()
{
    return Recorded();
}

lc::ErrCode GetSharedFolderPath(std::uint32_t stringId, char* path, std::size_t size)
{
    if (!path || size == 0)
        return lc::Fail(lc::kErrRefused);
    // Emptied before anything can fail, so the caller finds a terminated string after the later
    // errors as well.
    path[0] = '\0';
    char section[kNameSize] = {};
    char key[kNameSize] = {};
    if (!LoadName(stringId, section) || !LoadName(kSharedKeyString, key))
        return lc::Fail(kErrNoSharedFolderName);
    // The string chosen by stringId is the section and the key is the same for all folders. An
    // entry that doesn't exist gives an empty path with kNoErr, so callers have to test path[0]
    // too.
    static_cast<void>(GetProfileStringA(section, key, "", path,
                                        static_cast<DWORD>(std::min(size, kPathSize))));
    return lc::kNoErr;
}

lc::ErrCode GetSharedSubfolderPath(std::uint32_t stringId, char* path, std::size_t size)
{
    if (lc::ErrCode err = GetSharedFolderPath(stringId, path, size); err != lc::kNoErr)
        return err;
    char name[kNameSize] = {};
    if (!LoadName(kSharedSubfolderString, name)) {
        path[0] = '\0';
        return lc::Fail(kErrNoSharedFolderName);
    }
    const std::size_t length = std::strlen(path);
    // Counts the separator, and the >= keeps a byte for the NUL: a folder of 6 characters and a
    // name of 7 make 14, so size must be at least 15. If it doesn't fit, the path is emptied and
    // not cut short.
    if (length + 1 + std::strlen(name) >= size) {
        path[0] = '\0';
        return lc::Fail(lc::kErrRefused);
    }
    path[length] = '/';
    std::memcpy(path + length + 1, name, std::strlen(name) + 1);
    return lc::kNoErr;
}

lc::ErrCode GetPickerFolder(char* path, std::size_t size)
{
    // An error returns at once; only a successful but empty answer goes on to the network folder.
    if (lc::ErrCode err = GetSharedFolderPath(kFilterFolderString, path, size);
        err != lc::kNoErr || path[0] != '\0')
        return err;
    return GetSharedFolderPath(kNetworkFolderString, path, size);
}

lc::ErrCode SetFilterManagerPaths(const char* programFolder)
{
    if (!programFolder)
        return lc::Fail(lc::kErrRefused);
    const std::string program = programFolder;
    // Filled step by step and moved into the shared record at the very end, so a failure on the
    // way leaves the previously recorded paths intact.
    FilterManagerPaths paths;
    char network[kPathSize] = {};
    if (lc::ErrCode err = GetSharedSubfolderPath(kNetworkFolderString, network, sizeof network);
        err != lc::kNoErr)
        return err;
    const bool haveNetwork = network[0] != '\0' && Exists(network, true);

    std::string registration;
    if (!InFolder(program, kRegistrationFileString, &registration))
        return lc::Fail(kErrNoFileName);
    // The program folder has priority. The shared folder is consulted only if the file isn't
    // there, and its path is taken only if the file exists in it; otherwise the program folder's
    // path is kept, even though the file is absent.
    if (!Exists(registration, false)) {
        char shared[kPathSize] = {};
        if (lc::ErrCode err = GetSharedFolderPath(kNetworkFolderString, shared, sizeof shared);
            err != lc::kNoErr)
            return err;
        std::string inShared;
        if (shared[0] != '\0' && InFolder(shared, kRegistrationFileString, &inShared) &&
            Exists(inShared, false))
            registration = inShared;
    }
    paths.registrationFile = registration;
    paths.openFlags = kFilterRegistrationFlags;

    std::string settingsFile;
    std::string listFile;
    if (!InFolder(program, kIniFileString, &settingsFile) ||
        !InFolder(program, kFilterListFileString, &listFile))
        return lc::Fail(kErrNoFileName);
    paths.files = {{kFilterSettingsFileId, settingsFile}, {kFilterListFileId, listFile}};

    char filters[kPathSize] = {};
    if (lc::ErrCode err = GetSharedSubfolderPath(kFilterFolderString, filters, sizeof filters);
        err != lc::kNoErr)
        return err;
    // Order counts: the filter folder comes before the network folder, and OpenFilterManager adds
    // them in this sequence.
    paths.folders.emplace_back(filters);
    if (haveNetwork)
        paths.folders.emplace_back(network);
    Recorded() = std::move(paths);
    return lc::kNoErr;
}

lc::ErrCode OpenFilterManager(const char* programFolder, lc::filtermgr::InfoProc info,
                             lc::filtermgr::HFILTERMGR* fm)
{
    using namespace lc::filtermgr;
    if (!fm)
        return lc::Fail(lc::kErrRefused);
    *fm = 0;
    // Recomputes the paths on each call, so the reference taken below belongs to this program
    // folder.
    if (lc::ErrCode err = SetFilterManagerPaths(programFolder); err != lc::kNoErr)
        return err;
    const FilterManagerPaths& paths = RecordedFilterManagerPaths();
    HFILTERMGR opened = 0;
    if (lc::ErrCode err = FmOpen(paths.openFlags, 0, 1, paths.registrationFile.c_str(), info,
                                 &opened);
        err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    // The first error stops further calls: the remaining rounds of both loops do nothing and err
    // keeps that first code.
    for (const auto& [id, path] : paths.files)
        if (err == lc::kNoErr)
            err = FmSetOption(opened, static_cast<std::uint16_t>(id), 0, path.c_str());
    for (const std::string& folder : paths.folders)
        if (err == lc::kNoErr && !folder.empty())
            err = FmAddFilterFolder(opened, folder.c_str());
    if (err != lc::kNoErr) {
        // The caller's handle is still 0 at this point, so the opened manager has to be closed
        // here or nobody could close it. The result of the close must not replace the error that
        // led here.
        lc::IgnoreCode(FmClose(opened), "the first error is answered");
        return err;
    }
    *fm = opened;
    return lc::kNoErr;
}
