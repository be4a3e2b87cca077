// The record-array operations the colour, ink, layer, master-page and dialog code calls, under
// the names that code uses, bound straight to the store library's calls (platform/store):
// each name is the store call itself, not a layer over it, and passes and answers exactly
// what the store call does (see platform/store/Store.h).
//
//   name                 store call         passes
//   StoreOpenList        FSOpenList         store, list id, mode (0 read-only, 1 writable), out
//   StoreCloseList       FSCloseList        handle
//   StoreNewList         FSNewList          store, record type, out list id
//   StoreDeleteList      FSDeleteList       store, list id
//   StoreLockRecord      FSReadElement      handle, index, out record, 0 (no block end wanted)
//   StoreRecordAt        FSLockElement      handle, index, 0
//   StoreUnlockRecord    FSReleaseElement   handle
//   StoreEndWalk         FSReleaseElement   handle
//   StoreMarkChanged     FSMarkModified     the handle's block (FSGetListCurrentBlock)
//   StoreFirstRecord     FSFirstElement     handle, start index (0, or -2 for the last)
//   StoreNextBlock       FSNextElement      handle
//   StorePrevBlock       FSPrevElement      handle
//   StoreWalkIndex       FSCurrentIndex     handle
//   StoreIndexOfId       FSIndexOfId        handle, record id
//   StoreIdAtIndex       FSIdAtIndex        handle, index
//   StoreInsertRecords   FSInsertElements   handle, position (-2 after the last), count, 1, out
//   StoreEditRecords     FSChangeElements   handle, 1 (delete), index, count, 0, 0
//   StoreClose           FSCloseStore       store, 0
//   StoreFileSpec        FSGetFileSpec      store
//   StoreFileKind        FSReadFileType     file record (_FILESPEC), out kind
//
// Copying records from another list (StoreEditRecords' operation 2, "copy count records of the
// source in at index") is FSChangeElements called on the source: op 2 copies the source's
// records before an index of the list named second:
//   FSChangeElements(source, 2, sourceIndex, count, target, targetIndex)
//
// A walk: StoreFirstRecord at 0; after each record the caller steps the handle's current
// pointer (FSGetListFields) by the record size and, at the block's end, calls StoreNextBlock;
// null ends the walk, StoreEndWalk closes it. A change under a lock or walk sets kListChanged
// (FSSetListChanged) and is followed by StoreMarkChanged of the handle's block. Emptying a
// list is StoreEditRecords with operation 1 from index 0 over the record count.
#pragma once

#include "platform/store/Store.h"

inline constexpr auto& StoreOpenList = FSOpenList;
inline constexpr auto& StoreCloseList = FSCloseList;
inline constexpr auto& StoreNewList = FSNewList;
inline constexpr auto& StoreDeleteList = FSDeleteList;
inline constexpr auto& StoreLockRecord = FSReadElement;
inline constexpr auto& StoreRecordAt = FSLockElement;
inline constexpr auto& StoreUnlockRecord = FSReleaseElement;
inline constexpr auto& StoreEndWalk = FSReleaseElement;
inline constexpr auto& StoreMarkChanged = FSMarkModified;
inline constexpr auto& StoreFirstRecord = FSFirstElement;
inline constexpr auto& StoreNextBlock = FSNextElement;
inline constexpr auto& StorePrevBlock = FSPrevElement;
inline constexpr auto& StoreWalkIndex = FSCurrentIndex;
inline constexpr auto& StoreIndexOfId = FSIndexOfId;
inline constexpr auto& StoreIdAtIndex = FSIdAtIndex;
inline constexpr auto& StoreInsertRecords = FSInsertElements;
inline constexpr auto& StoreEditRecords = FSChangeElements;
inline constexpr auto& StoreClose = FSCloseStore;
inline constexpr auto& StoreFileSpec = FSGetFileSpec;
inline constexpr auto& StoreFileKind = FSReadFileType;
