// The store of an open publication as an object: its handle, the count of publication
// references that hold it, and the notifier that tells the objects depending on the store
// (open stories, story windows) when it is flushed or goes away.
//
//   auto* entry = new PubStoreFile(store);          // null when memory is short
//   if (!lc::toolbox::IsObjectConstructed(entry)) { // 10101 for a store of 0
//       const lc::ErrCode err = entry ? entry->ErrorWord() : lc::kErrNoMemory;
//       delete entry;
//       return err;
//   }
//   ... entry->AddStoreDependent(&story, &OnStoreMessage) ...
//   entry->FlushPubStoreFile();                     // before the store is saved
//   entry->ClosePubStoreFile();                     // the store goes away
//
// The object never closes its store: whoever opened it closes it (FSCloseStore) after
// ClosePubStoreFile. The open-publication list (OpenPubList.h) owns the entries it holds.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"
#include "platform/store/StoreDesc.h"
#include "platform/toolbox/Dependents.h"
#include "platform/toolbox/Object.h"

#include <cstdint>

// Construction failures kept in the error word.
inline constexpr lc::ErrCode kErrPubStoreNoHandle = 10101;   // no store handle was given
inline constexpr lc::ErrCode kErrPubStoreNotifier = 10102;   // the notifier could not be made

// The generic store description a PubStoreFile opens a file with: all zero but the signature
// and this format word, no record types and no callbacks, so the file's store is taken as it
// stands, with its own record-type table.
inline constexpr std::uint16_t kGenericStoreFormatWord = 0x0400;
void InitGenericStoreDesc(STOREDESC* desc);

// How many times a PubStoreFile opens its file at most: the first open and the retries that
// the store's answers 20509 (again in retry mode 1) and 20510 / 20511 (again in retry mode 2)
// ask for. A store keeps to one retry; the bound keeps a store that answered every retry with
// another retry code from holding the program in the loop. The last answer then becomes the
// error word.
inline constexpr int kPubStoreOpenAttempts = 4;

// What a PubStoreFile's broadcasts carry: an empty message, when the store is flushed and
// when it goes away. A dependent tells the two apart by the entry's store (0 once it is gone).
inline constexpr lc::toolbox::DependentMessage kPubStoreMessage{0, 0, 0};

class PubStoreFile : public lc::toolbox::Object {
public:
    // The entry of an open store. The error word is 10101 for a store of 0, 10102 when the
    // notifier is not valid; either fails construction. The use count starts at 0.
    explicit PubStoreFile(HSTORE store);
    // Opens the store of the file `spec` names with the generic description, as a copy when
    // `modeFlag` is nonzero (its only caller passes 0), starting in retry mode 0 and retrying
    // as kPubStoreOpenAttempts says. Any failure becomes the error word and fails
    // construction; then no store is open. The caller's file spec is not changed.
    PubStoreFile(const _FILESPEC& spec, std::int16_t modeFlag);
    // Destroys the notifier (its dependents are let go), then the base. The store stays open.
    ~PubStoreFile() override;

    // kNoErr, or the code that made construction or AddStoreCallback fail.
    [[nodiscard]] lc::ErrCode ErrorWord() const { return m_errorWord; }
    // The open store; 0 when there is none (construction failed, or ClosePubStoreFile ran).
    [[nodiscard]] HSTORE Store() const { return m_store; }
    // The store is replaced after a revert or a reopen (ReplacePubEntryStore).
    void SetStore(HSTORE store) { m_store = store; }
    // An id of this entry, never 0 and never given to another entry in this process: what a
    // publication reference holds, so that a reference outliving its entry finds nothing.
    [[nodiscard]] std::uint32_t Id() const { return m_id; }

    // The publication references open on this entry (OpenPubRef, ClosePubRef).
    [[nodiscard]] std::int16_t UseCount() const { return m_useCount; }
    // Raise answers false, changing nothing, when the count is at INT16_MAX; Lower does
    // nothing at 0.
    [[nodiscard]] bool RaiseUseCount();
    void LowerUseCount();

    // Tells every dependent that the store is flushed: an empty message, when the error word
    // is 0 and there is a store; nothing otherwise.
    void FlushPubStoreFile();
    // Tells the dependents that the store goes away and forgets it (store 0). An entry with a
    // nonzero error word or without a store neither broadcasts nor forgets. Dependents must
    // not destroy the entry from their handlers.
    void ClosePubStoreFile();
    // 1 when the error word is 0, there is a store and the store has changes (FSHasChanges);
    // else 0.
    [[nodiscard]] std::int16_t IsPubStoreModified() const;

    // Lists `procedure` with its context on the notifier, when the error word is 0; a failed
    // listing becomes the error word. Answers the error word (unchanged and nothing listed
    // when it was nonzero; kErrRefused, kept, for a null procedure).
    [[nodiscard]] lc::ErrCode AddStoreCallback(void* context,
                                               lc::toolbox::DependentCallback procedure);
    // Lists a dependent object with its handler on the notifier. kNoErr; kErrRefused for a
    // null object or handler, kErrNoMemory when the notifier cannot grow (nothing listed).
    [[nodiscard]] lc::ErrCode AddStoreDependent(lc::toolbox::Dependent* object,
                                                lc::toolbox::DependentHandler handler);
    // The dependents listed now.
    [[nodiscard]] std::int32_t DependentCount() const { return m_notifier.Count(); }

private:
    // Keeps the first failure in the error word and clears the valid bit.
    void FailWith(lc::ErrCode code);

    lc::ErrCode m_errorWord = lc::kNoErr;
    HSTORE m_store = 0;
    std::int16_t m_useCount = 0;
    lc::toolbox::Dependents m_notifier;
    std::uint32_t m_id;
};

// The store library's open as a PubStoreFile calls it (FSOpenStore's signature). Tests set
// another to script the answers; null puts FSOpenStore back. Answers the one set before.
using PubStoreOpenProc = lc::ErrCode (*)(const _FILESPEC* spec, std::int16_t retryMode,
                                         std::int16_t asCopy, const STOREDESC* desc,
                                         HSTORE* store, std::uint16_t* formatWord);
PubStoreOpenProc SetPubStoreOpenProc(PubStoreOpenProc open);
