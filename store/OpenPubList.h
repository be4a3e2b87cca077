// The application's list of open publications (the store entry of each, keyed by its store
// handle) and publication references, through which code reads the state record of an open
// publication without making it current.
//
//   PUBREF ref{};
//   if (lc::ErrCode err = OpenPubRef(&ref, FindOpenPub(store), nullptr); err != lc::kNoErr)
//       return err;
//   const std::uint16_t stories = GetPubRefStoryListId(&ref);   // 0xffff: no state record
//   PUBCONTEXT ctx{};
//   lc::ErrCode err = GetPubRefContext(&ref, &ctx);
//   ClosePubRef(&ref);
//
// There is one list per process, made on first use or by CreateOpenPubList at start-up; it
// owns the entries added to it and deletes each as it is closed. Indexes are 16-bit; a
// missing answer is null, or 0xffff for an index. Closing an entry and replacing its store
// reach the open story list through the story table (StoryServices::dropPubStories and
// rebindPubStories).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "platform/toolbox/EventChain.h"
#include "platform/toolbox/List.h"

#include <cstdint>

class PubStoreFile;
struct DEFAULTSREC;
struct PUBCONTEXT;

inline constexpr lc::ErrCode kErrOpenPubListNotMade = 10302;    // the list could not be made
inline constexpr lc::ErrCode kErrOpenPubListFull = 10305;       // no memory to add an entry
inline constexpr lc::ErrCode kErrOpenPubNoFlushEntry = 10308;   // no entry with the store to flush
inline constexpr lc::ErrCode kErrOpenPubNoCloseEntry = 10312;   // no entry to close
inline constexpr lc::ErrCode kErrOpenPubNoReplaceEntry = 10313; // no entry whose store to replace
inline constexpr lc::ErrCode kErrPubRefNoRoot = 10407;          // no state record to be had

inline constexpr std::uint16_t kNoOpenPubIndex = 0xffff;

// The list itself: an event-chain object, which the application chains in at start-up
// (TheOpenPubList). Its entries live in one toolbox list of entry pointers, locked while
// they are read. The operations below work on the application's list.
class OpenPubList : public lc::toolbox::EventChainObject {
public:
    // Construction fails with kErrOpenPubListNotMade when the toolbox list cannot be made.
    OpenPubList();
    // Removes and deletes every entry, always the one at index 0, as ClosePubEntry does;
    // while the story table is not registered (shutdown, tests between cases) no stories are
    // dropped, and the entries go all the same.
    ~OpenPubList() override;

    lc::toolbox::List& Entries() { return m_entries; }
    [[nodiscard]] std::int16_t Count() const { return m_entries.Count(); }
    [[nodiscard]] std::int16_t CurrentIndex() const { return m_currentIndex; }
    void SetCurrentIndex(std::int16_t index) { m_currentIndex = index; }
    [[nodiscard]] std::uint32_t Busy() const { return m_busy; }
    void SetBusy(std::uint32_t busy) { m_busy = busy; }
    [[nodiscard]] std::uint32_t ReloadSuppressed() const { return m_reloadSuppressed; }
    void SetReloadSuppressed(std::uint32_t on) { m_reloadSuppressed = on; }
    [[nodiscard]] std::uint32_t AlertsSuppressed() const { return m_alertsSuppressed; }
    void SetAlertsSuppressed(std::uint32_t on) { m_alertsSuppressed = on; }

private:
    lc::toolbox::List m_entries;
    std::int16_t m_currentIndex = -1;
    std::uint32_t m_busy = 0;
    std::uint32_t m_reloadSuppressed = 0;
    std::uint32_t m_alertsSuppressed = 0;
};

// ---- The application's list ------------------------------------------------------------

// Makes the list when there is none (start-up). kNoErr, or kErrOpenPubListNotMade.
[[nodiscard]] lc::ErrCode CreateOpenPubList();
// The list, or null while none has been made. For chaining it into the application.
[[nodiscard]] OpenPubList* TheOpenPubList();
// Deletes the list and every entry in it (the application's destruction; tests between
// cases). The flags go with it.
void DestroyOpenPubList();

// Appends `entry` (a constructed PubStoreFile; the list owns it from now on) unless it is
// listed already, and with makeCurrent makes it current. kNoErr; an entry already listed
// changes nothing (not even with makeCurrent). kErrRefused for a null or invalid entry,
// kErrOpenPubListFull when the list cannot grow, kErrOpenPubListNotMade when there is no
// list and none can be made; after a failure the caller still owns the entry.
[[nodiscard]] lc::ErrCode AddOpenPub(PubStoreFile* entry, bool makeCurrent);

// The entry of a new publication window's store: null when an entry for `store` exists
// already or the entry cannot be made or added (nothing is left behind); else the new entry,
// listed.
[[nodiscard]] PubStoreFile* OpenPubEntryForStore(HSTORE store, bool makeCurrent);

// Removes the entry of `store`: it tells its dependents and forgets its store (when it has
// one and no error), the story list drops what belongs to it, the entry is deleted and its
// element removed; the current index becomes -1 when it was current and moves down by one
// when it lay before. kErrOpenPubNoCloseEntry for no entry; kErrServiceMissing, nothing
// changed, while the story table is not registered. Otherwise the entry is gone; a nonzero
// answer then is the story list's code. The store stays open.
[[nodiscard]] lc::ErrCode ClosePubEntry(HSTORE store);

// Puts `newStore` into the entry of `oldStore` and lets the story list rebind its stories,
// with the busy flag set meanwhile; answers the story list's code.
// kErrOpenPubNoReplaceEntry for no entry; kErrRefused, nothing changed, for a new store of 0
// or one another entry holds; kErrServiceMissing, nothing changed, while the story table is
// not registered.
[[nodiscard]] lc::ErrCode ReplacePubEntryStore(HSTORE oldStore, HSTORE newStore);

// FlushPubStoreFile on every entry (store 0) or on the entries of `store`.
// kErrOpenPubNoFlushEntry when a store was given and no entry has it; with 0, kNoErr even
// when nothing is open.
[[nodiscard]] lc::ErrCode FlushOpenPubEntries(HSTORE store);
// FlushOpenPubEntries(0): before saves, reverts, reopens and commits.
[[nodiscard]] lc::ErrCode FlushOpenPubFiles();

// Lookups in list order. A store of 0 names no entry.
[[nodiscard]] PubStoreFile* FindOpenPub(HSTORE store);
[[nodiscard]] std::uint16_t FindOpenPubIndex(HSTORE store);
[[nodiscard]] std::uint16_t IndexOfOpenPub(const PubStoreFile* entry);
[[nodiscard]] PubStoreFile* FirstOpenPub();
// The entry after `entry`; null after the last one and for an entry not listed.
[[nodiscard]] PubStoreFile* NextOpenPub(const PubStoreFile* entry);
[[nodiscard]] PubStoreFile* CurrentOpenPub();
// The number of entries listed.
[[nodiscard]] std::int16_t CountOpenPubs();

// While the list is busy (an entry's store being replaced) and while page reloads are
// suppressed, ReloadCurPage does nothing. Both are false while there is no list.
[[nodiscard]] bool IsOpenPubListBusy();
[[nodiscard]] bool IsPageReloadSuppressed();
// Sets the reload-suppressed flag and answers the one before, for the plug-in command code
// that clears it around a page re-entry and puts it back. Makes the list when there is none;
// without one nothing is kept and 0 answered.
std::uint32_t SetPageReloadSuppressed(std::uint32_t on);
// While alerts are suppressed (a plug-in or script runs the work) the spelling window's user
// dictionary alerts are not shown. The same shape as the reload flag: false while there is
// no list; the setter answers the flag before.
[[nodiscard]] bool AreAlertsSuppressed();
std::uint32_t SetAlertsSuppressed(std::uint32_t on);

// ---- Publication references ------------------------------------------------------------

// A reference to an open publication, held by its user (in memory only):
//   root      the state record, given by the opener when it has it at hand (the current
//             publication's); else null and read from the store's root list
//   entry     the id of the entry (PubStoreFile::Id), 0 when none: a reference that outlives
//             its entry finds nothing and answers as without a state record
//   rootList  the open root list, 0 while it is not open
struct PUBREF {
    const DEFAULTSREC* root;
    std::uint32_t entry;
    HSTORELIST rootList;
};

// Fills the reference and raises the entry's use count. kErrRefused, the reference cleared,
// for a null reference or entry, an entry not on the application's list, or a use count at
// its limit.
[[nodiscard]] lc::ErrCode OpenPubRef(PUBREF* ref, PubStoreFile* entry, const DEFAULTSREC* root);
// Lowers the entry's use count (when the entry is still listed), releases the root list and
// clears the reference, so that a second close does nothing.
void ClosePubRef(PUBREF* ref);

// The state record: the given one; else element 0 of the entry's root list, opened
// read-only once and kept open until ReleasePubRefRoot. Null, with nothing left open, when
// the list cannot be opened, is empty, holds records too small to be state records, or the
// walk's status is nonzero; null for a reference without a listed entry. The record is
// valid until the root is released or the store changes.
[[nodiscard]] const DEFAULTSREC* LockPubRefRoot(PUBREF* ref);
// Closes the root list when it is open.
void ReleasePubRefRoot(PUBREF* ref);

// Each query below reads the state record as LockPubRefRoot does and releases the root list
// before it answers.
// The story list id (byte 6) and the word at byte 8; 0xffff without a state record.
[[nodiscard]] std::uint16_t GetPubRefStoryListId(PUBREF* ref);
[[nodiscard]] std::uint16_t GetPubRefWord8(PUBREF* ref);
// *count the number of records of the list the state record names at byte 6 (opened
// read-only, counted, closed). The list's open code, or kErrPubRefNoRoot without a state
// record; *count 0 on failure.
[[nodiscard]] lc::ErrCode CountPubRefRootList(PUBREF* ref, std::int32_t* count);
// From the state record: the default font number (byte 2220), the default type size (byte
// 2222) in points, rounded, bits 9 and 8 of the word at 1420, bit 4 of the word at 1422 (each
// 0 or 1). Null outputs are skipped; nothing is written without a state record.
void GetPubRefDocFlags(PUBREF* ref, std::int32_t* fontNumber, std::int32_t* typeSize,
                       std::int32_t* bit9Of1420, std::int32_t* bit8Of1420,
                       std::int32_t* bit4Of1422);
// Fills a context for the referenced publication: flag bits 0-2 cleared, its store, no page
// list (-1), its list ids from the state record, no open handle and no defaults store (the
// word beside it -1), the current publication's colour profile; the fields no publication
// state names (the type-7, rule-set and private-data list ids, the rule-set handle and the
// three unfilled words) keep what the caller put there. kErrPubRefNoRoot without a state
// record (the context unchanged), kErrRefused for a null context.
[[nodiscard]] lc::ErrCode GetPubRefContext(PUBREF* ref, PUBCONTEXT* ctx);
