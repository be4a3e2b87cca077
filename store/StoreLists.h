// Thin wrappers over the store library's list operations that leave list ids and list
// handles in a known state: -1 for an id that names no list, 0 for a handle that is closed.
//
//   std::int16_t id = -1;
//   HSTORELIST list = 0;
//   if (lc::ErrCode err = NewStoreList(store, type, &id); err != lc::kNoErr) return err;
//   if (lc::ErrCode err = OpenStoreList(store, id, 1, &list); err != lc::kNoErr) ...
//   ...
//   lc::IgnoreCode(CloseStoreList(&list), "...");   // list is 0 afterwards
//   lc::IgnoreCode(DeleteStoreList(store, &id), "...");   // id is -1 afterwards
//
// The point-list code's DeleteListById and CloseListHandle (store/PointLists.h) are the same
// operations; these call them, so the rules are written once.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

// A new empty list of `recordType` in `store`; its id in *id, -1 on failure. The store's code
// (a null id is refused by the store library and stays unwritten).
[[nodiscard]] lc::ErrCode NewStoreList(HSTORE store, std::uint8_t recordType, std::int16_t* id);

// Deletes the list *id names and sets *id to -1. Ids -1 and 0 name no list (the store gives
// out 1..32767): nothing happens and kNoErr. On a failure (kErrStoreBusy while a handle has the
// list open, kErrStoreNoList for an id the store does not have) *id stays as it was.
// kErrRefused for a null id pointer.
[[nodiscard]] lc::ErrCode DeleteStoreList(HSTORE store, std::int16_t* id);

// Opens list `id` of `store`: mode 1 writable, 0 read-only (another mode is refused by the
// store library). *list is 0 first, and stays 0 on a failure. kErrRefused for a null handle
// pointer.
[[nodiscard]] lc::ErrCode OpenStoreList(HSTORE store, std::int16_t id, std::int16_t mode,
                                        HSTORELIST* list);

// Releases the element the handle has locked, when it has one, closes the handle and sets
// *list to 0, also when the close fails (a stale handle: the close's code). A null handle (0)
// is left alone: kNoErr. kErrRefused for a null pointer.
[[nodiscard]] lc::ErrCode CloseStoreList(HSTORELIST* list);
