/*
 * Keeps one copy of a storage callback table for the whole process. Registering checks and copies
 * the caller's table, the getter hands out a pointer into that copy, and unregistering resets it.
 */
#include "platform/memory/FileSpec.h"

namespace {

struct Registration {
    StorageCallbacks table{};
    bool registered = false;
};

Registration& TheRegistration()
{
    static Registration registration;
    return registration;
}

bool IsComplete(const StorageCallbacks& t)
{
    return t.createSpec && t.openCreate && t.open && t.deleteFile && t.close && t.read &&
           t.write && t.flush && t.setEOF && t.getEOF && t.sameFile;
}

}  // namespace

lc::ErrCode VMRegisterStorageCallbacks(const StorageCallbacks* table, std::int16_t* version)
{
    if (!table || !version)
        return lc::Fail(lc::kErrRefused);
    // A mismatch writes the supported version back before refusing, so the caller can learn it
    // from the failed call.
    if (*version != kStorageCallbacksVersion) {
        *version = kStorageCallbacksVersion;
        return lc::Fail(lc::kErrRefused);
    }
    if (!IsComplete(*table))
        return lc::Fail(lc::kErrRefused);
    // A second registration overwrites the first in place, while a refused one returns earlier and
    // leaves the current table in force.
    Registration& registration = TheRegistration();
    registration.table = *table;
    registration.registered = true;
    return lc::kNoErr;
}

lc::ErrCode VMUnregisterStorageCallbacks(std::int16_t version)
{
    Registration& registration = TheRegistration();
    if (version != kStorageCallbacksVersion || !registration.registered)
        return lc::Fail(lc::kErrRefused);
    registration = Registration{};
    return lc::kNoErr;
}

const StorageCallbacks* VMGetStorageCallbacks()
{
    const Registration& registration = TheRegistration();
    return registration.registered ? &registration.table : nullptr;
}
