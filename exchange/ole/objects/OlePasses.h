// What happens to the embedded and linked objects when their publication is saved, closed,
// reverted or reopened, and to the private files made on its behalf.
//
// A deleted object's page object goes first; its link record goes when the deletion can no
// longer be undone, and its sub-storage waits on the publication's deferred list until the
// next save, which destroys it in the pool the save then writes. A revert or a close without
// a save drops the list: the file keeps the records that still name those sub-storages.
//
// The passes run with the links manager's steps (the event numbers of store/SaveClose.h are
// the pass flags): RegisterOleObjectPasses chains them after the registered links manager,
// and chains the release of an object's data into the removal of its link record. A
// publication closed without a save (which tells the links manager nothing) is caught by its
// close events: the pool of a publication that never had a file and the copies of packaged
// files handed to a viewer go with it.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "platform/ole/Storage.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"

#include <cstdint>
#include <vector>

// Pass flags: the record's item detached; closing (2, or 4 while copying into another file);
// the deferred list cleared; the finishing step; saving.
inline constexpr std::uint16_t kOlePassDetach = 0x01;
inline constexpr std::uint16_t kOlePassClose = 0x02;
inline constexpr std::uint16_t kOlePassCloseCopy = 0x04;
inline constexpr std::uint16_t kOlePassClearList = 0x10;
inline constexpr std::uint16_t kOlePassFinish = 0x20;
inline constexpr std::uint16_t kOlePassSave = 0x40;

// The data of the object of link record `linkId` given up (its record is being removed): the
// id goes on the deferred list of ctx's publication and the pool-changed flag is set. 0, or
// -1 for a record that is not an OLE object's (nothing noted).
[[nodiscard]] lc::ErrCode ReleaseOleObjectData(const PUBCONTEXT* ctx, std::int32_t linkId);

// The deferred list of a publication, oldest first (it has no limit).
[[nodiscard]] std::vector<std::int32_t> DeferredOleObjects(HSTORE store);

// Takes `linkId` off `store`'s deferred list and destroys its sub-storage at once (a new
// object's record took the id of a deleted one). Always 0: a sub-storage not there is gone.
lc::ErrCode TakeDeferredOleObject(HSTORE store, std::int32_t linkId);

// One pass over the objects of the current publication (`store`), `flags` as above. Saving
// destroys the sub-storage of every deferred object whose id no OLE link record names any
// more, in the pool of the store's own file (or of its private pool before the first save),
// and commits the pool: the first failure is answered and what was not destroyed stays on
// the list. Closing without saving drops the list; closing closes the pool.
[[nodiscard]] lc::ErrCode ProcessOleObjectsForPub(HSTORE store, std::uint16_t flags);

// The pool-changed flag: with keep false it is cleared first (the answer is then false).
[[nodiscard]] bool TakePoolChanged(bool keep);

// The close of publication `store` seen through: its private pool (no file yet) is
// discarded, the viewer copies made for it are removed and its deferred list is dropped.
void ForgetOleObjectsOfPub(HSTORE store, HSTORAGE pool);

// Chains the passes after the links manager's notification and the data release into the
// link removal, and listens for the close events. Once; always 0.
lc::ErrCode RegisterOleObjectPasses();
