#include "app/CommandLineFiles.h"

#include "app/StartupChecks.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"
#include "store/NewOpen.h"
#include "store/PageRecords.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"

#include <strings.h>

#include <cstring>
#include <string>

namespace {

bool HasTemplateExtension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    return dot && (!slash || dot > slash) && strcasecmp(dot + 1, "T65") == 0;
}

// Whether the store library reads the file: opened whole as a copy and let go at once, so
// nothing is ever written to it.
bool StoreReadsFile(const _FILESPEC& spec)
{
    STOREDESC desc;
    if (InitStoreDesc(&desc, false, true) != lc::kNoErr)
        return false;
    _FILESPEC probe = spec;
    HSTORE store = 0;
    const lc::ErrCode err = FSOpenStore(&probe, 2, 1, &desc, &store, nullptr);
    FreeStoreDesc(&desc);
    if (err != lc::kNoErr)
        return false;
    lc::IgnoreCode(FSCloseStore(store, 1), "read only");
    return true;
}

}  // namespace

void OpenCommandLineFiles(std::int16_t* toolState, const char* path)
{
    if (!toolState || !path)
        return;
    std::string whole;
    if (MakeCommandLinePath(path, &whole) != lc::kNoErr)
        return;
    OpenDialogRecord record;
    InitOpenDialogRecord(&record);
    // A file the store cannot use still gets a spec with its name: OpenPub reports it.
    static_cast<void>(MakeFileSpec(&record.spec, whole.c_str(), VMMakeFileType("G65")));
    if (record.spec.path[0] == '\0')
        return;
    const std::int16_t isTemplate =
        StoreReadsFile(record.spec) && HasTemplateExtension(record.spec.path) ? 1 : 0;
    _FILESPEC* spec = &record.spec;
    OpenEventData data{&spec, isTemplate};
    if (LCEventVetoed(DispatchStoreGuarded(kEventBeforeOpen, &data)))
        return;
    if (OpenPub(toolState, &record, isTemplate) != lc::kNoErr)
        return;
    DispatchStoreGuarded(kEventAfterOpen, nullptr);
}
