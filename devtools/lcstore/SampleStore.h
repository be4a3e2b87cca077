// The sample publication file lcstore writes for developers and the demo: a store of the
// program's extended publication layout with the built-in defaults in its root list and a few
// page objects of different kinds, written through the real storage callbacks.
//
//   SampleStore made;
//   if (lc::ErrCode err = WriteSampleStore("/tmp/x/sample.g65", &made); err != lc::kNoErr) ...;
//   // made.objectListId names the list of page objects; made.objectKinds their kinds
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <vector>

// The target already exists (a file, a folder, a link, even a dangling one): nothing was
// written. The inspector's own code, outside the store library's range.
inline constexpr lc::ErrCode kErrSampleExists = 20600;

// What the sample holds.
struct SampleStore {
    std::int16_t rootListId = -1;     // type 24: one built-in DEFAULTSREC
    std::int16_t objectListId = -1;   // type 25: the page objects, in stacking order
    std::vector<std::uint8_t> objectKinds;   // the kind of each page object, in list order
};

// Writes the sample into a new compound file at `path`. An existing path is never replaced:
// kErrSampleExists, also when the name appears while the sample is being written (the file
// is built under a private name in the same folder and given its name only if that name is
// still free). The storage callbacks are registered when they are not (and stay registered);
// the services of the built-in defaults and of a store copy must be (RegisterServiceProviders,
// StartUp.h), or the store's kErrServiceMissing passes up.
// kErrRefused for a null path or out; otherwise the storage callbacks' and the store
// library's codes pass up (16404: the folder cannot be written). After any failure nothing
// is left under `path` or beside it, and *made is empty.
[[nodiscard]] lc::ErrCode WriteSampleStore(const char* path, SampleStore* made);
