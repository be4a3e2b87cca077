// Hooks through which store/ reaches the subsystems above it: publication conversion, the
// byte-order translation of stored records, the progress indicator and the embedded-object
// pool of a publication file. store/ may not link those subsystems, so each registers its
// operations here when it starts; until it does, the inert behaviour stands: conversion and
// translation are refused with kErrCallbackInert, no progress is shown, and a store copy has
// no object pool to carry over.
//
//   StoreProgressHooks hooks{&OpenLevel, &StepTo, &SetFirstLine, &CloseLevel};
//   lc::IgnoreCode(RegisterStoreProgressHooks(&hooks), "no null entry");  // copied
//   ...
//   lc::IgnoreCode(RegisterStoreProgressHooks(nullptr), "always succeeds");  // inert again
//
// Registration is process-wide and meant for start-up and shutdown (and tests), not for
// concurrent use.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/StoreDesc.h"

#include <cstdint>

// The answer of a conversion or byte-order callback that does nothing (the description was
// built without callbacks, or no subsystem has registered the operation).
inline constexpr lc::ErrCode kErrCallbackInert = 20487;

// ---- Conversion and byte-order translation ------------------------------------------------

// The conversion of an older store into the current record layout (the publication converter's
// ConvertFile) and the byte-order translation of records read from a store of the other
// platform (TranslateRecord). Null clears the hook.
void RegisterConvertFileHook(STORECONVERTPROC convert);
void RegisterTranslateRecordHook(STORETRANSLATEPROC translate);

// What a description built with callbacks carries: each calls the registered hook and passes
// its answer up, or answers kErrCallbackInert while none is registered. Resolved at call time,
// so a description made before the hook was registered reaches it all the same.
[[nodiscard]] std::int16_t ForwardConvertFile(HSTORE source, HSTORE target);
[[nodiscard]] std::int16_t ForwardTranslateRecord(std::uint8_t recordType, void* records,
                                                  std::uint16_t count);

// ---- Progress indicator ------------------------------------------------------------------

// One level of the progress indicator, as a store copy drives it.
struct StoreProgressHooks {
    // Opens one level divided into `steps` steps that stand for `total` units in all.
    void (*openLevel)(std::int16_t steps, std::int32_t total);
    // Moves the level's bar to `done` units.
    void (*stepTo)(std::int32_t done);
    // Sets the first text line of the indicator (system code page, NUL-terminated).
    void (*setFirstLine)(const char* text);
    // Closes the level opened last.
    void (*closeLevel)();
};

// Copies the table; null goes back to showing no progress. A table with a null entry is
// refused with kErrRefused and the registration stays as it was.
[[nodiscard]] lc::ErrCode RegisterStoreProgressHooks(const StoreProgressHooks* hooks);
// The registered table, or null while none is registered.
const StoreProgressHooks* GetStoreProgressHooks();

// ---- Embedded-object pool ----------------------------------------------------------------

// The publication file's embedded-object pool, kept in other storages of the same compound
// file, while a store is copied into another file. Both specs are open when these are called.
struct StoreObjectPoolHooks {
    // Copies the pool of `source`'s file into `target`'s file; 0 or the failure's code.
    lc::ErrCode (*copyPool)(_FILESPEC* source, _FILESPEC* target);
    // Closes the pool that the copy opened in the target file.
    lc::ErrCode (*closePool)(_FILESPEC* target);
    // The finishing step of a copy that succeeded, for the two files.
    lc::ErrCode (*finishCopy)(_FILESPEC* source, _FILESPEC* target);
};

// Copies the table; null goes back to "nothing to copy". A table with a null entry is
// refused with kErrRefused and the registration stays as it was.
[[nodiscard]] lc::ErrCode RegisterStoreObjectPoolHooks(const StoreObjectPoolHooks* hooks);
// The registered table, or null while none is registered.
const StoreObjectPoolHooks* GetStoreObjectPoolHooks();
