/*
 * Connects the font and text-rule modules to the program's own data at start-up and releases their
 * caches at shutdown. Small private functions answer questions about the language folder, a font's
 * face name, the target device and a font's index. Two of the start-up functions pass these as
 * function pointers, always before the call that discards or loads, so the composition code can
 * ask for the values itself.
 */
#include "app/FontStartup.h"

#include "app/ResourceLibrary.h"
#include "app/StartupHooks.h"
#include "compose/CompositeFonts.h"
#include "compose/FontCache.h"
#include "compose/FontList.h"
#include "compose/RuleSets.h"
#include "compose/TrackTable.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "view/DeviceContexts.h"
#include "view/TargetDevice.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The files that come with the program (rule sets, composite-font definitions) live in its
// language folder.
std::string DataFolder()
{
    return GetLanguageDir();
}

std::string FaceNameOfFont(std::int16_t fontIndex)
{
    // A negative index or an unreadable record gives an empty name.
    FontRecord record{};
    if (fontIndex < 0 || !ReadFontRecord(fontIndex, &record))
        return {};
    return std::string(record.faceName, strnlen(record.faceName, sizeof record.faceName));
}

std::string TargetDeviceName()
{
    // The length is bounded by the field, so a name that fills it without a NUL is still read
    // correctly.
    const DEFAULTSREC& settings = CurrentPub().settings;
    return std::string(settings.targetDevice,
                       strnlen(settings.targetDevice, sizeof settings.targetDevice));
}

std::int16_t FindFontIndexByName(const char* name)
{
    HSTORELIST list = 0;
    // Without a font list the answer is -1.
    if (OpenFontList(&list) != lc::kNoErr)
        return -1;
    return FindFontIndex(list, name, 1, 0);
}

std::vector<std::string> TrackFileFolders()
{
    std::vector<std::string> folders;
    if (const std::string language = GetLanguageDir(); !language.empty())
        folders.push_back(language);
    return folders;
}

}  // namespace

void MarkTrackTableUnloaded()
{
    SetTrackTableSources({&TargetDeviceName, &FindFontIndexByName, &TrackFileFolders});
    DiscardTrackTable();
}

void FreeProgramFontCaches()
{
    DestroyFontCaches();
    ForgetTargetICs();
    DestroyDeviceICCache();
}

lc::ErrCode LoadProgramRuleSets()
{
    SetRuleSetSources({&DataFolder, &FaceNameOfFont});
    return LoadRuleSets();
}

lc::ErrCode InitProgramCompositeFonts()
{
    const std::string folder = DataFolder();
    SetCompositeFontFolder(folder.c_str());
    InitCompositeFonts(0);
    return lc::kNoErr;
}
