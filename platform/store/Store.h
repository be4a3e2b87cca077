// platform/store/Store.h
// Stands in for the store library: stores of numbered lists of fixed-size records kept in one
// stream of a compound file. Only the operations the program calls, under the names it calls
// them by. Files are reached only through the storage callbacks registered with the memory
// library; knows nothing of publications.
//
//   HSTORE store = 0;
//   if (lc::ErrCode err = FSCreateStore(&desc, &store); err != lc::kNoErr) return err;
//   std::int16_t id = -1;
//   lc::ErrCode err = FSNewList(store, 25, &id);
//   HSTORELIST list = 0;
//   err = FSOpenList(store, id, 1, &list);
//   std::uint8_t* record = nullptr;
//   err = FSInsertElements(list, -2, 1, 1, &record);   // appended, zeroed, a fresh id at its end
//   ... fill the record ...; FSSetListChanged(list); err = FSMarkModified(FSGetListCurrentBlock(list));
//   err = FSReleaseElement(list); err = FSCloseList(list);
//
// Every store, list handle and block is a 32-bit id; a stale or unknown id is refused
// (kErrBadHandle, or the neutral answer of a query) and nothing changes. Element pointers
// stay valid until the next change of their list through any handle. Single-threaded: the
// program calls the library from its user-interface thread.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/FaultInjector.h"
#include "platform/base/PlatformTypes.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/StoreDesc.h"

#include <cstdint>

// An open list: a 32-bit id into the library's table, 0 = none.
using HSTORELIST = std::uint32_t;

// A predicate handed to the filter, move and copy operations: gets one record in place (it
// may change it) and answers nonzero to accept it.
using StorePredicate = int (*)(void* record);

// ---- Codes -------------------------------------------------------------------------------
// The library's own codes lie in 20500-20551. Codes of the storage callbacks (164xx, 99, -1)
// and of the description's callbacks (20487 ...) pass up unchanged.
inline constexpr lc::ErrCode kErrStoreBadArgument = 20500;   // an argument out of its range
inline constexpr lc::ErrCode kErrStoreNoCallbacks = 20501;   // no storage callbacks registered
inline constexpr lc::ErrCode kErrStoreNotStore = 20502;      // the stream holds no store
inline constexpr lc::ErrCode kErrStoreDamaged = 20503;       // the file fails its checks
inline constexpr lc::ErrCode kErrStoreBadDescription = 20504;  // unusable description or type table
inline constexpr lc::ErrCode kErrStoreReadOnly = 20505;      // a change through a read-only handle,
                                                             // or saving a read-only store in place
inline constexpr lc::ErrCode kErrStoreBusy = 20506;          // the list is open or being walked
inline constexpr lc::ErrCode kErrStoreTooLarge = 20507;      // a count, size or id space is used up
inline constexpr lc::ErrCode kErrStoreForeignOrder = 20508;  // other byte order, no translate callback
// The three answers after which an opener retries (retry mode 0 only; see FSOpenStore).
inline constexpr lc::ErrCode kErrStoreCheckpointPending = 20509;
inline constexpr lc::ErrCode kErrStoreFileReadOnly = 20510;
inline constexpr lc::ErrCode kErrStoreFileInUse = 20511;
inline constexpr lc::ErrCode kErrStoreNotWritable = 20512;   // retry mode 1: still not writable
inline constexpr lc::ErrCode kErrStoreNoFile = 20513;        // the store has no file of its own
inline constexpr lc::ErrCode kErrStoreNoList = 20514;        // no list of that id
inline constexpr lc::ErrCode kErrStoreNoElement = 20515;     // no element at that index
inline constexpr lc::ErrCode kErrStoreNoId = 20516;          // no element with that id
inline constexpr lc::ErrCode kErrStoreWrongType = 20517;     // type not in the table, or lists differ
inline constexpr lc::ErrCode kErrStoreNewerLayout = 20518;   // written by a newer layout of the format
inline constexpr lc::ErrCode kErrStoreFailed = 20551;        // the store failed its state check

// ---- Fault injection for tests -----------------------------------------------------------
// Arm(n, ...) makes the nth asking call from now fail as if its file could not be read or
// written: it answers kErrSeekFailed (16401), an I/O failure, never a refusal.
//
//   FSFaults().Arm(3, lc::FaultRepeat::Once);   // the third asking call fails
//   ... run the operation under test ...
//   int injected = FSFaults().Disarm();         // 0: it made fewer than three asking calls
//
// Each asking operation asks exactly once per call, first thing (after setting its
// out-parameters to their failure values), and no operation asks on behalf of another, so
// a fixed sequence of calls meets the same asks every run. Calls made from inside a callback
// (a predicate, the convert or copy callback) are calls of their own and ask.
// These ask:
//   stores    FSCreateStore, FSOpenStore, FSCloseStore, FSSaveStore, FSCopyStoreTo, FSCommit
//   lists     FSNewList, FSDeleteList, FSOpenList, FSCloseList, FSFlushList
//   elements  FSLockElement, FSReadElement, FSFirstElement, FSNextElement, FSPrevElement,
//             FSInsertElements, FSInsertBytes, FSChangeElements, FSMarkModified,
//             FSFilterList, FSMoveByPredicate, FSCopyByPredicate
// An injected failure changes nothing in the store or its file. The element operations
// leave it in the handle's status (FSIterStatus) and the handle keeps the element it held.
// The two closes close all the same, as they do when their own write fails: FSCloseStore
// leaves the file as it was, FSCloseList leaves the list's pointer writes for its next
// flush or save. Nothing else asks: the queries (FSHasChanges, FSRootListId, FSIterStatus,
// the counts and fields ...), FSAfterSave (it reports the save that ran), FSReleaseElement
// (it fails only for a stale handle), the reads FSReadBytes and FSReadRangeToHandle, and
// FSNewObjectKey.
lc::FaultInjector& FSFaults();

// ---- Stores ------------------------------------------------------------------------------

// A new store in memory, without a file of its own, from the description (its format word,
// kind, record-type table, callbacks and file spec are copied; the caller may free the
// description at once). kErrStoreBadDescription for a signature other than 0x4C43 or an
// unusable type table. On failure *store is 0.
[[nodiscard]] lc::ErrCode FSCreateStore(const STOREDESC* desc, HSTORE* store);

// Opens the store held by the file `spec` names and reads it whole.
// retryMode 0: for reading and writing, as of the file's last real save. Answers
//   20509 when the file also holds an intermediate commit newer than that save (left by a
//   store closed with 1, or by a session that ended without closing), 20510 when the file can
//   be read but not written, 20511 when it is in use elsewhere.
// retryMode 1: for reading and writing, as of the last real save; a file that still cannot
//   be written gives 20512.
// retryMode 2: as of the newest commit in the file (the intermediate commit when there is
//   one), for reading and writing when the file allows it, else read-only.
// Modes 1 and 2 never answer 20509-20511, so an opener's retry loop ends after one retry.
// asCopy 1: the store is read whole and the file closed again; the store then has no file of
//   its own (FSHasFile 0) and its spec gets flag 0x04 (a save must ask for a name).
// When the file's format word differs from the description's and the description has a
//   convert callback, a target store is created from the description and the callback fills
//   it from the file's store; the target is the store opened (without a file of its own). With
//   a null convert callback the file's store is taken as it is, with its own type table.
// Records of a file of the other byte order go through the description's translate callback
//   a block at a time before anything reads them (kErrStoreForeignOrder without one); while
//   the callback runs, FSTranslateRunStart tells where in its list the block starts.
// *formatWord (may be null) gets the format word found in the file. A damaged or truncated
// file answers kErrStoreDamaged (kErrStoreNotStore when no header is there) and nothing is
// written to it. On failure *store is 0 and the file is closed.
[[nodiscard]] lc::ErrCode FSOpenStore(const _FILESPEC* spec, std::int16_t retryMode,
                                      std::int16_t asCopy, const STOREDESC* desc, HSTORE* store,
                                      std::uint16_t* formatWord);

// While the translate callback runs at an open: the index, within its list, of the first
// record of the run it was handed (0 for a list's first block). 0 at any other time, so a
// callback called on a run of its own sees a whole list. A type whose fields lie only at the
// start of its list (a byte stream with a leading header) converts just the part of them that
// falls inside the run. Asks nothing.
std::uint32_t FSTranslateRunStart();

// Closes the store, its open lists and its file. Unsaved changes are dropped either way.
// dropChanges 1 leaves the file exactly as it is, intermediate commit included, so that an
// open in retry mode 2 returns to it; 0 also returns the file to its last real save (the
// intermediate commit is discarded) when the file can be written. Closes even when that
// write fails, and answers its code.
[[nodiscard]] lc::ErrCode FSCloseStore(HSTORE store, std::int16_t dropChanges);

// mode 1: a real save in place; afterwards FSHasChanges and FSHasCheckpoint are 0.
// mode 0: an intermediate commit: the file keeps its last real save and gets the present
//   state beside it (FSHasChanges stays as it was, FSHasCheckpoint becomes 1). A store
//   without a file, or read-only, keeps nothing: mode 0 then only counts as written.
// saveAs 1 marks the save of a save-as; the file is written the same way.
// kErrStoreNoFile / kErrStoreReadOnly for mode 1 without a writable file, kErrStoreFailed
// for a store that fails its state check. A failed write leaves the file as it was before
// the save, and the store as it was before the call.
[[nodiscard]] lc::ErrCode FSSaveStore(HSTORE store, std::int16_t mode, std::int16_t saveAs);

// Ends a save: answers the store's pending failure (0, or kErrStoreFailed).
[[nodiscard]] lc::ErrCode FSAfterSave(HSTORE store);

// Writes the whole store into the file `target` names (created; a target naming the store's
// own file is a real save in place) and makes that file the store's own: the store leaves
// its previous file, returning it to its last real save. The callback (may be null) gets
// progress messages with a null source: kind 0 with the number of blocks to write, kind 1
// with each batch written, kind 2 with the final count, each with `text`; a nonzero answer
// stops the copy with that code. Then it gets (store's spec, target's spec) to carry what the
// program keeps beside the store from the old file into the new one, while the new file is
// open; its failure fails the copy. kErrStoreFailed (the store must be discarded) only for a
// store that fails its state check; any other failure leaves the store on its old file,
// unchanged. The target spec is not changed; FSGetFileSpec names the new file afterwards.
[[nodiscard]] lc::ErrCode FSCopyStoreTo(HSTORE store, STORECOPYPROC callback,
                                        const _FILESPEC* target, const char* text);

// Takes the present state as the one that counts as unchanged: FSHasChanges becomes 0.
// Writes nothing.
[[nodiscard]] lc::ErrCode FSCommit(HSTORE store);

// 1 or 0; 0 for a bad handle.
// FSHasChanges: changed since the last real save or FSCommit (an intermediate commit leaves it).
// FSHasCheckpoint: the store's file holds an intermediate commit of this store's state since
//   the last real save.
// FSIsReadOnly: the store's file cannot be written (opened read-only).
// FSIsSaved: nothing changed since the last write of any kind (save, commit, copy, open).
// FSIsDamaged: the store failed its state check; every change and save is refused.
// FSHasFile: the store has a file of its own.
std::int16_t FSHasChanges(HSTORE store);
std::int16_t FSHasCheckpoint(HSTORE store);
std::int16_t FSIsReadOnly(HSTORE store);
std::int16_t FSIsSaved(HSTORE store);
std::int16_t FSIsDamaged(HSTORE store);
std::int16_t FSHasFile(HSTORE store);

// The store's state as bits, 0 when nothing is pending (and for a bad handle).
inline constexpr std::uint16_t kStoreStateChanged = 0x0001;     // FSHasChanges
inline constexpr std::uint16_t kStoreStateCheckpoint = 0x0002;  // FSHasCheckpoint
inline constexpr std::uint16_t kStoreStateReadOnly = 0x0004;    // FSIsReadOnly
inline constexpr std::uint16_t kStoreStateDamaged = 0x0008;     // FSIsDamaged
std::uint16_t FSQueryState(HSTORE store);

// The store's file spec, kept by the store (the program may set its flag bits); null for a
// bad handle. Its storage and stream fields are those of the store's open file.
_FILESPEC* FSGetFileSpec(HSTORE store);
// The id of the root list (the first list made in the store), -1 when none or a bad handle.
std::int16_t FSRootListId(HSTORE store);
// The file-type code kept in the header of the store file `spec` names (VMMakeFileType
// letters), read without opening the store: the header slot that wins at an open decides.
// The file is opened read-only through the storage callbacks and closed again; the caller's
// spec is not changed. The callbacks' code for a file that cannot be opened (16404 missing,
// 16406 no compound file); kErrStoreNotStore when its stream holds no store header,
// kErrStoreDamaged when no header slot passes its checks, kErrStoreNewerLayout for a newer
// layout; kErrRefused for null arguments. *fileType is 0 on failure. Asks nothing.
[[nodiscard]] lc::ErrCode FSReadFileType(const _FILESPEC* spec, std::uint32_t* fileType);
// The store's format word (major in the high byte with bit 15 the extended-layout flag, minor
// in the low byte); 0 for a bad handle.
std::uint16_t FSFileVersion(HSTORE store);
// A new key unique in the store, from the same counter as the record ids (never -15..0); 0
// for a bad handle, a type not in the table, or a used-up counter (FSIterStatus tells).
std::int32_t FSNewObjectKey(HSTORE store, std::uint8_t recordType);

// ---- Lists -------------------------------------------------------------------------------

// A new empty list of the record type; its id (1..32767) in *id, -1 on failure.
// kErrStoreWrongType for a type the store's table does not describe.
[[nodiscard]] lc::ErrCode FSNewList(HSTORE store, std::uint8_t recordType, std::int16_t* id);
// Deletes the list and its records. kErrStoreNoList for an unknown id, kErrStoreBusy while a
// handle has it open.
[[nodiscard]] lc::ErrCode FSDeleteList(HSTORE store, std::int16_t id);
// Opens the list; writable 1 allows changes through the handle, 0 refuses them. Several
// handles may have one list open. On failure *list is 0.
[[nodiscard]] lc::ErrCode FSOpenList(HSTORE store, std::int16_t id, std::int16_t writable,
                                     HSTORELIST* list);
// Releases the handle's element and the handle. Records written through its pointers without
// FSMarkModified are found here (and by FSFlushList and the saves) and count as changes. While
// another writable handle keeps the list open, ids written so into blocks changed since the
// last save are indexed by FSFlushList, the saves and the close of the last writable handle,
// not by this close (FSIndexOfId finds written ids at once once their block is marked).
[[nodiscard]] lc::ErrCode FSCloseList(HSTORELIST list);
// Brings the list's ids and change marks up to date with what was written through pointers.
[[nodiscard]] lc::ErrCode FSFlushList(HSTORELIST list);
// 1 when the list changed through this handle since it was opened (or the caller set the
// changed bit); 0 otherwise and for a bad handle.
std::int16_t FSListChanged(HSTORELIST list);
// A number naming the list's records in their present state: it changes with every insert,
// delete, move, block marked modified and pointer write found, and no other list or state
// has it. Writes through pointers count once found (FSMarkModified, FSFlushList). 0 for a
// bad handle.
std::uint64_t FSListStamp(HSTORELIST list);
// True when the list's records came from the state `since` names (an FSListStamp answer) by
// one insert of records copied in (FSInsertBytes, a copy or move from a list) and no other
// change: *at and *count (either may be null) are where the new records went and how many.
// False otherwise (zeroed records inserted for the caller to fill count as another change) and
// for a bad handle.
[[nodiscard]] bool FSListInsertedSince(HSTORELIST list, std::uint64_t since, std::int32_t* at,
                                       std::int32_t* count);

// ---- Elements ----------------------------------------------------------------------------
// Indexes are element numbers from 0; -2 names the end where noted. Each element operation
// leaves its code in the handle's status (FSIterStatus), 0 on success and at a normal end.

// Locks element `index` (releasing the one the handle held) and answers it; null for a bad
// index (status kErrStoreNoElement) or handle. `reserved` is ignored.
std::uint8_t* FSLockElement(HSTORELIST list, std::int32_t index, std::int16_t reserved);
// As FSLockElement with a code; *element and *blockEnd (either may be null) get the element
// and the end of its block, or null on failure.
[[nodiscard]] lc::ErrCode FSReadElement(HSTORELIST list, std::int32_t index,
                                        std::uint8_t** element, std::uint8_t** blockEnd);
// Releases the handle's locked element; nothing when none is locked.
[[nodiscard]] lc::ErrCode FSReleaseElement(HSTORELIST list);
// Locks the first element (where 0) or the last (where -2); null for an empty list.
std::uint8_t* FSFirstElement(HSTORELIST list, std::int32_t where);
// Locks the first element of the block after the handle's current block (the last element of
// the block before it); null at the end of the list, with status 0.
std::uint8_t* FSNextElement(HSTORELIST list);
std::uint8_t* FSPrevElement(HSTORELIST list);
// The index of the handle's current element, counting a walk's own steps through the current
// element field inside the block; -1 when there is none.
std::int32_t FSCurrentIndex(HSTORELIST list);
// The code that ended the last element operation of a list handle (0 = normal end), or the
// pending failure of a store; kErrBadHandle for an unknown handle.
[[nodiscard]] lc::ErrCode FSIterStatus(std::uint32_t listOrStore);
// The index of the element whose id is `id`, -1 when none (status kErrStoreNoId); constant
// time on average. Ids written into records are found once their block is marked modified.
std::int32_t FSIndexOfId(HSTORELIST list, std::int32_t id);
// The id of element `index`; 0 for a list without ids, a bad index or handle.
std::int32_t FSIdAtIndex(HSTORELIST list, std::int32_t index);
// Copies `count` elements from `index` into buffer.
[[nodiscard]] lc::ErrCode FSReadBytes(HSTORELIST list, std::int32_t index, std::uint32_t count,
                                      void* buffer);
// A new movable block (memory library) holding `length` elements from `offset`; the caller
// disposes of it. On failure *block is 0.
[[nodiscard]] lc::ErrCode FSReadRangeToHandle(HSTORELIST list, std::int32_t offset,
                                              std::uint32_t length, HGLOBAL* block);
// Inserts `count` zeroed elements before `index` (-2 appends); records of id-carrying types
// get a fresh id in their last four bytes. lock 1 locks the first new element and answers it
// in *first (may be null); lock 0 leaves nothing locked and *first null.
[[nodiscard]] lc::ErrCode FSInsertElements(HSTORELIST list, std::int32_t index,
                                           std::uint32_t count, std::int16_t lock,
                                           std::uint8_t** first);
// Inserts `count` elements before `index` (-2 appends) copied from data. A record of an
// id-carrying type keeps its id unless the list already has it or it is no issued id (-15..0);
// then it gets a fresh one. `reserved` is ignored.
[[nodiscard]] lc::ErrCode FSInsertBytes(HSTORELIST list, std::int32_t index, std::uint32_t count,
                                        std::int16_t reserved, const void* data);
// op 1: deletes `count` elements from `index` (other and otherIndex ignored).
// op 2: copies them before element otherIndex (-2 = the end) of `other`.
// op 3: moves them there; other may be 0 or another handle of the same list for a move
//   inside the list, where otherIndex counts the elements as they were before the move.
// The records move byte for byte, so their ids travel; a copy whose id the target list
// already has gets a fresh id. Both lists must have the same record type
// (kErrStoreWrongType). Nothing changes on failure.
[[nodiscard]] lc::ErrCode FSChangeElements(HSTORELIST list, std::int16_t op, std::int32_t index,
                                           std::uint32_t count, HSTORELIST other,
                                           std::int32_t otherIndex);
// Marks the block (a list handle's current block field) as changed: it is written at the
// next save and its ids are indexed again; the store counts as changed. A store handle marks
// the store and the block it used last; a list handle, its current block.
[[nodiscard]] lc::ErrCode FSMarkModified(std::uint32_t block);
// Removes every element the predicate accepts. While the predicate runs the list refuses
// changes (kErrStoreBusy); it may change other lists. `context` and `instance` are not used.
[[nodiscard]] lc::ErrCode FSFilterList(HSTORELIST list, void* context, StorePredicate predicate,
                                       void* instance);
// Moves (copies) every element of `source` the predicate accepts, in order, before element
// `index` (-2 = the end) of `target`; the target may be the source list. `instance` is not used.
[[nodiscard]] lc::ErrCode FSMoveByPredicate(HSTORELIST source, StorePredicate predicate,
                                            HSTORELIST target, std::int32_t index, void* instance);
[[nodiscard]] lc::ErrCode FSCopyByPredicate(HSTORELIST source, StorePredicate predicate,
                                            HSTORELIST target, std::int32_t index, void* instance);

// ---- The list handle's fields ------------------------------------------------------------
// What a walk reads without a call. A walk steps `current` by the element size up to
// `blockEnd` (and back to `blockStart`) and calls FSNextElement / FSPrevElement at the ends.
// After a write into an element the caller sets kListChanged and marks `currentBlock`.
struct StoreListFields {
    std::uint8_t flags;           // kListLocked, kListChanged
    std::uint32_t currentBlock;   // block id for FSMarkModified, 0 when none
    std::int16_t listId;
    std::uint8_t type;
    std::uint16_t elementSize;
    std::uint32_t elementCount;
    std::uint8_t* current;        // the current element, null when none
    std::uint8_t* blockEnd;       // one past the last element of the current block
    std::uint8_t* blockStart;     // the first element of the current block
};
inline constexpr std::uint8_t kListLocked = 0x01;
inline constexpr std::uint8_t kListChanged = 0x02;

// The fields of an open list, valid until it is closed; null for a bad handle.
StoreListFields* FSGetListFields(HSTORELIST list);

inline std::uint8_t FSGetListFlags(HSTORELIST list)
{
    const StoreListFields* f = FSGetListFields(list);
    return f ? f->flags : 0;
}
inline void FSSetListChanged(HSTORELIST list)
{
    if (StoreListFields* f = FSGetListFields(list))
        f->flags |= kListChanged;
}
inline std::uint32_t FSGetListCurrentBlock(HSTORELIST list)
{
    const StoreListFields* f = FSGetListFields(list);
    return f ? f->currentBlock : 0;
}
inline std::int16_t FSGetListId(HSTORELIST list)
{
    const StoreListFields* f = FSGetListFields(list);
    return f ? f->listId : -1;
}
inline std::uint8_t FSGetListType(HSTORELIST list)
{
    const StoreListFields* f = FSGetListFields(list);
    return f ? f->type : 0;
}
inline std::uint16_t FSGetListElementSize(HSTORELIST list)
{
    const StoreListFields* f = FSGetListFields(list);
    return f ? f->elementSize : 0;
}
inline std::uint32_t FSGetListElementCount(HSTORELIST list)
{
    const StoreListFields* f = FSGetListFields(list);
    return f ? f->elementCount : 0;
}
inline std::uint8_t* FSGetListCurrentElement(HSTORELIST list)
{
    const StoreListFields* f = FSGetListFields(list);
    return f ? f->current : nullptr;
}
// A walk's step: the new current element, inside the current block.
inline void FSSetListCurrentElement(HSTORELIST list, std::uint8_t* element)
{
    if (StoreListFields* f = FSGetListFields(list))
        f->current = element;
}
inline std::uint8_t* FSGetListBlockEnd(HSTORELIST list)
{
    const StoreListFields* f = FSGetListFields(list);
    return f ? f->blockEnd : nullptr;
}
inline std::uint8_t* FSGetListBlockStart(HSTORELIST list)
{
    const StoreListFields* f = FSGetListFields(list);
    return f ? f->blockStart : nullptr;
}
