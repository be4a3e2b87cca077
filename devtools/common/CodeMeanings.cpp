/*
 * Turns error codes into the sentences the developer tools print. A constant table pairs codes
 * with texts; the lookup walks it, and the describing functions join the text with the number and,
 * where there is one, a detail. For three failures of the graphics engine's start the detail is
 * worked out afresh: the library's file name is mapped, the module folders are searched for it,
 * and after a load failure the dynamic loader is asked again for its reason. Such a message
 * therefore reflects the folders and files as they stand when it is asked for, not when the start
 * failed.
 */
#include "devtools/common/CodeMeanings.h"

#include "foundation/EngineLoader.h"
#include "platform/base/DurableWrite.h"
#include "platform/fontmap/FontMap.h"
#include "platform/image/ImageFile.h"
#include "platform/memory/FileSpec.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"
#include "platform/win/Module.h"
#include "platform/win/Settings.h"
#include "store/AppDefaults.h"
#include "store/NewOpen.h"
#include "store/OpenPubList.h"
#include "store/Progress.h"
#include "store/PubStoreFile.h"
#include "store/PushPop.h"
#include "store/services/ServiceRegistry.h"
#include "tools/Autoflow.h"
#include "view/EngineSession.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace lc::devtools {

namespace {

using lc::fontmap::kErrFontMapBadName;
using lc::fontmap::kErrFontMapCancelled;
using lc::fontmap::kErrFontMapNoFace;
using lc::fontmap::kErrFontMapNoFontconfig;
using lc::fontmap::kErrFontMapSettings;
using lc::image::kErrImageBadImage;
using lc::image::kErrImageDamaged;
using lc::image::kErrImageFormat;
using lc::image::kErrImageOpen;
using lc::image::kErrImageTooLarge;
using lc::image::kErrImageUnsupported;
using lc::image::kErrImageWrite;
using lc::win::kErrSettingsDamaged;
using lc::win::kErrSettingsWrite;

// Searched from the top, so the first entry with a number wins and a later one with the same
// number would not be reached by the lookup. A new entry needs a number that is not here yet;
// otherwise its meaning has to be joined to the text already held. The texts are fragments without
// a full stop, because DescribeCode sets a bracket straight after them.
constexpr CodeEntry kTable[] = {
    // platform/base
    {kErrRefused, "refused: an argument or a state that does not allow the step"},
    {kErrBadHandle, "a handle that was never issued, was freed, or belongs to another table"},
    {kErrNoMemory, "memory could not be allocated"},
    {kErrLockFailed, "memory could not be locked"},
    {kErrDurableCreate, "no temporary file could be made beside the target"},
    {kErrDurableWrite, "writing or flushing the temporary file failed"},
    {kErrDurableRename, "the written file could not take the target's name"},
    // platform/resources
    {kErrResNoFile, "the resource file could not be opened or read"},
    {kErrResDamaged, "not a resource file, or a damaged one"},
    {kErrResVersion, "a resource file of a format version this build does not read"},
    // platform/memory: file specs and the storage callbacks
    {kErrSpecBadPath, "an empty path, or one longer than 259 bytes"},
    {kErrSpecNoFile, "the file or folder does not exist"},
    {kErrSpecRefused, "the system refused it (permissions, a read-only file system, a busy file)"},
    {kErrSeekFailed, "reading or writing the file failed"},
    {kErrSpecNotMarked, "the file spec is not marked usable"},
    {kErrCreateFailed, "the file could not be created"},
    {kErrNotOpened, "the file could not be opened, or its folder cannot be written"},
    {kErrBadOpenMode, "an open mode other than read and write"},
    {kErrNotCompoundFile, "not a compound file, or no store stream in it"},
    {kErrPreparedCreateFailed, "the file could not be created after its preparation"},
    {kErrFileInUse, "the file is in use"},
    {kErrDiskFull, "out of disk space"},
    // platform/win
    {kErrModuleName, "not a module name of the form <name>.dll"},
    {kErrModuleNotFound, "no library folder holds the module's file"},
    {kErrModuleLoad, "the dynamic loader refused the module's file"},
    {kErrModuleNoEntry, "the module has no entry of that name"},
    {kErrSettingsDamaged, "the settings file cannot be read as settings"},
    {kErrSettingsWrite, "the settings file could not be written"},
    // platform/fontmap
    {kErrFontMapNoFontconfig, "fontconfig could not start"},
    {kErrFontMapCancelled, "the font mapping was cancelled"},
    {kErrFontMapBadName, "an empty or over-long font face name"},
    {kErrFontMapNoFace, "no installed font face of that name"},
    {kErrFontMapSettings, "the font mapping could not be written to the settings file"},
    // platform/image
    {kErrImageOpen, "the image file is missing or cannot be read"},
    {kErrImageFormat, "not a PNG, TIFF or JPEG file, or a name without such an extension"},
    {kErrImageDamaged, "the image file's data is damaged or cut short"},
    {kErrImageUnsupported, "an image layout this reader does not handle"},
    {kErrImageTooLarge, "pixel data above 2 GiB"},
    {kErrImageBadImage, "the image to write is inconsistent"},
    {kErrImageWrite, "writing or renaming the image file failed"},
    // platform/store
    {kErrStoreBadArgument, "an argument out of its range"},
    {kErrStoreNoCallbacks, "no storage callbacks are registered"},
    {kErrStoreNotStore, "the stream holds no store"},
    {kErrStoreDamaged, "damaged: the structure or a checksum fails"},
    {kErrStoreBadDescription, "the file's record-type table is unusable"},
    {kErrStoreReadOnly, "a change through a read-only handle, or saving a read-only store"},
    {kErrStoreBusy, "the list is open or being walked"},
    {kErrStoreTooLarge, "a count or size is beyond what the library takes"},
    {kErrStoreForeignOrder, "written in the other byte order"},
    {kErrStoreCheckpointPending, "the file holds an intermediate commit"},
    {kErrStoreFileReadOnly, "the file is read-only"},
    {kErrStoreFileInUse, "the file is in use"},
    {kErrStoreNotWritable, "the file is still not writable"},
    {kErrStoreNoFile, "the store has no file of its own"},
    {kErrStoreNoList, "no list of that id"},
    {kErrStoreNoElement, "no record at that index"},
    {kErrStoreNoId, "no record with that id"},
    {kErrStoreWrongType,
     "a record type the store's table does not describe, or lists of two record types"},
    {kErrStoreNewerLayout, "written by a newer layout of the format"},
    {kErrStoreFailed, "the store failed its state check and must be discarded"},
    // foundation and view: the graphics engine
    {kErrEngineLoad, "the graphics engine library could not be loaded"},
    {kErrEngineVersion, "the graphics engine does not serve the version the program needs"},
    {kErrEngineNotLoaded, "no graphics engine is loaded"},
    {kErrEngineNoSession, "the graphics engine library has no GNewSession entry"},
    {kErrEngineObjectMissing,
     "the graphics engine made no drawing context or port, or memory for a text range ran out"},
    // store: the services and the publication life cycle
    {kErrServiceMissing, "a table of services that no folder registered"},
    {kErrUserCancelled, "cancelled"},
    {kErrTooManyPubs, "75 publications are open, the most the program takes"},
    {kErrOwnPubFile, "that is the file of the current publication"},
    {kErrPushFileUnreachable, "the publication's file cannot be reached"},
    {kErrDefaultsHeader, "the defaults file has a wrong header, or is shorter than one"},
    {kErrDefaultsDamaged,
     "the defaults file is damaged: a size, checksum or layout does not match"},
    {kErrCmsFellBack, "damaged colour settings: the default settings were taken"},
    {kErrCmsSettingsMemory, "no room for the publication's colour settings"},
    {kErrCmsSettingsEngine, "the colour engine refused the publication's colour settings"},
    {kErrHyperContentOpen, "the hyper-content manager could not open the publication"},
    {kErrPubStoreNoHandle, "no store handle was given for the publication"},
    {kErrPubStoreNotifier, "the publication's notifier could not be made"},
    {kErrOpenPubListNotMade, "the list of open publications could not be made"},
    {kErrOpenPubListFull, "no memory to add to the list of open publications"},
    {kErrOpenPubNoFlushEntry, "no open publication holds the store to flush"},
    {kErrOpenPubNoCloseEntry, "no open publication to close"},
    {kErrOpenPubNoReplaceEntry, "no open publication holds the store to replace"},
    {kErrPubRefNoRoot, "the publication's state record cannot be had"},
    // tools
    {kErrFlowPageNumber, "the next page number lies outside 1 to 9999"},
    {kErrFlowTooManyPages, "the publication already has its 999 pages"},
};

// Puts the separator before a part only when there is text already, so none stands at either end:
// "/a" and "/b" give "/a, /b". An empty list gives an empty string, and empty parts at the front
// leave no trace.
std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// The first library folder holding `fileName`, joined with it; empty when none does.
std::string FoundIn(const std::vector<std::string>& folders, const std::string& fileName)
{
    for (const std::string& folder : folders) {
        // Handing over an error code keeps is_regular_file from throwing. A folder that is missing
        // or cannot be read then counts as not holding the file, and the search goes on.
        std::error_code error;
        const std::filesystem::path path = std::filesystem::path(folder) / fileName;
        // An empty folder name joined with the file name would be a path relative to the current
        // directory, so it is passed over. Links are followed: a link to a library file counts, a
        // directory of that name does not.
        if (!folder.empty() && std::filesystem::is_regular_file(path, error))
            return path.string();
    }
    return {};
}

// Why the dynamic loader refuses `path`, asked again; empty when it loads now.
std::string LoaderReason(const std::string& path)
{
    // Clears a message left by an earlier loader call, so that the one read below belongs to this
    // attempt.
    dlerror();
    // RTLD_NOW resolves the library's functions at once, so an undefined one is reported here and
    // not at a later call; RTLD_LOCAL keeps its names from serving other libraries. This is a real
    // load that runs the library's initialisers, and dlclose gives back the reference it took.
    if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        dlclose(library);
        return {};
    }
    // dlerror may return null, from which no std::string can be built, hence the fallback. The
    // text is copied into the result, since the loader's own buffer may be overwritten by its next
    // call.
    const char* reason = dlerror();
    return reason ? reason : "no reason given";
}

}  // namespace

// The span refers to the constant table, which lives as long as the program, so a caller may keep
// it and the texts.
std::span<const CodeEntry> CodeTable()
{
    return kTable;
}

// The result points to a string literal and is not to be freed. Null stands both for success and
// for an unknown code, so a caller that has to tell them apart must test the code itself.
const char* CodeMeaning(ErrCode code)
{
    for (const CodeEntry& entry : kTable)
        if (entry.code == code && code != kNoErr)
            return entry.meaning;
    return nullptr;
}

// Takes its shape from whether CodeMeaning finds a text. Code 0 finds none and would be described
// as an unnamed error, so this is for failures only.
std::string DescribeCode(ErrCode code, std::string_view detail)
{
    const std::string number = "code " + std::to_string(code);
    const char* meaning = CodeMeaning(code);
    if (!meaning)
        return "error " + number + ", which the tools' table does not name" +
               (detail.empty() ? "" : " (" + std::string(detail) + ")");
    // The explicit std::string at the front makes each + a string concatenation; the number
    // follows the detail after a semicolon, or stands alone in the bracket.
    return std::string(meaning) + " (" +
           (detail.empty() ? number : std::string(detail) + "; " + number) + ")";
}

// Goes from the library's name to its place in the folders to the loader's own words, and stops at
// the first step that settles the message. The result goes through DescribeCode in each case, so
// wording and number stay uniform.
std::string DescribeEngineFailure(ErrCode code)
{
    // Only these three failures concern a library file that can be named. The other engine codes,
    // such as kErrEngineNotLoaded, take the plain form.
    if (code != kErrEngineLoad && code != kErrEngineVersion && code != kErrEngineNoSession)
        return DescribeCode(code);
    std::string fileName;
    // When no file name can be made from the module name, the module name itself serves as the
    // detail.
    if (MapModuleName(kDefaultEngineLibrary, &fileName) != kNoErr)
        return DescribeCode(code, kDefaultEngineLibrary);
    const std::vector<std::string> folders = GetModuleFolders();
    const std::string path = FoundIn(folders, fileName);
    // An empty folder list gets its own wording, as Joined would leave the sentence breaking off
    // after "not found in".
    if (path.empty()) {
        return DescribeCode(code, fileName + " not found in " +
                                      (folders.empty() ? std::string("any library folder: the "
                                                                     "program's folder is unknown")
                                                       : Joined(folders)));
    }
    // For a wrong version or a missing entry the loader has no refusal to explain, so the path of
    // the first match is the whole detail.
    if (code != kErrEngineLoad)
        return DescribeCode(code, path);
    // The loader's text normally names the file itself. The path stands in when the second attempt
    // succeeds and leaves no reason, as when the file was put right after the failure.
    const std::string reason = LoaderReason(path);
    return DescribeCode(code, reason.empty() ? path : reason);
}

}  // namespace lc::devtools
