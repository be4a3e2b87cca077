// The registered hooks live in one function-local record: registration copies a table in,
// and every caller reads the copy, so a subsystem's table may be a temporary.
#include "store/StoreServices.h"

namespace {

// A null `convert` or `translate` already means none is registered. The two tables have a flag
// each, which alone decides whether their getter hands them out.
struct RegisteredHooks {
    STORECONVERTPROC convert = nullptr;
    STORETRANSLATEPROC translate = nullptr;
    bool hasProgress = false;
    StoreProgressHooks progress{};
    bool hasPool = false;
    StoreObjectPoolHooks pool{};
};

RegisteredHooks& Hooks()
{
    // Constructed on the first call, so a hook registered from another file's static initializer
    // still finds a finished record.
    static RegisteredHooks hooks;
    return hooks;
}

}  // namespace

void RegisterConvertFileHook(STORECONVERTPROC convert)
{
    Hooks().convert = convert;
}

void RegisterTranslateRecordHook(STORETRANSLATEPROC translate)
{
    Hooks().translate = translate;
}

std::int16_t ForwardConvertFile(HSTORE source, HSTORE target)
{
    if (STORECONVERTPROC convert = Hooks().convert)
        return convert(source, target);
    // 20487 is below 32767, so the code survives the 16-bit return type unchanged.
    return lc::Fail(kErrCallbackInert);
}

std::int16_t ForwardTranslateRecord(std::uint8_t recordType, void* records, std::uint16_t count)
{
    if (STORETRANSLATEPROC translate = Hooks().translate)
        return translate(recordType, records, count);
    return lc::Fail(kErrCallbackInert);
}

lc::ErrCode RegisterStoreProgressHooks(const StoreProgressHooks* hooks)
{
    RegisteredHooks& registered = Hooks();
    if (!hooks) {
        registered.hasProgress = false;
        registered.progress = {};
        return lc::kNoErr;
    }
    // Checked before anything is written, so a refused table leaves the earlier one whole, and
    // users of a registered table need no null test per entry.
    if (!hooks->openLevel || !hooks->stepTo || !hooks->setFirstLine || !hooks->closeLevel)
        return lc::Fail(lc::kErrRefused);
    registered.progress = *hooks;
    registered.hasProgress = true;
    return lc::kNoErr;
}

const StoreProgressHooks* GetStoreProgressHooks()
{
    const RegisteredHooks& registered = Hooks();
    // Points into the live record, not at a snapshot: a later registration changes what a kept
    // pointer sees, and clearing turns its entries null. Fetch it anew for each use.
    return registered.hasProgress ? &registered.progress : nullptr;
}

lc::ErrCode RegisterStoreObjectPoolHooks(const StoreObjectPoolHooks* hooks)
{
    RegisteredHooks& registered = Hooks();
    if (!hooks) {
        registered.hasPool = false;
        // Empties the entries a pointer from GetStoreObjectPoolHooks may still refer to; progress
        // hooks stay registered.
        registered.pool = {};
        return lc::kNoErr;
    }
    if (!hooks->copyPool || !hooks->closePool || !hooks->finishCopy)
        return lc::Fail(lc::kErrRefused);
    registered.pool = *hooks;
    registered.hasPool = true;
    return lc::kNoErr;
}

const StoreObjectPoolHooks* GetStoreObjectPoolHooks()
{
    const RegisteredHooks& registered = Hooks();
    return registered.hasPool ? &registered.pool : nullptr;
}
