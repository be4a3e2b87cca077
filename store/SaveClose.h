// Saving, closing, reverting and reopening the current publication: what the File menu's
// Save, Save as, Close and Revert call, the shutdown's walk over every open publication, and
// the recovery after a failed store operation.
//
//   std::int16_t cancelled = 0;
//   lc::ErrCode err = SaveAsPub(&toolState, 0, 1, askName, 1, nullptr, 0, 0, &cancelled);
//   // err: the failed step's code (its alert shown); cancelled: the dialog or a plug-in said no
//
// A save of a publication whose store has a file of its own and needs no full save is written
// in place (FSSaveStore). A save as, and a save that needs a full write, copy the store into
// the target file (FSCopyStoreTo): the new file is built beside the target and takes its name
// only once it is complete, so a failed save leaves the previous target as it was, and the
// publication open on its old file with its changes.
//
// Every operation asks for the tables of services it uses before it changes anything; store
// errors pass up unchanged.
#pragma once

#include "store/NewOpen.h"

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"

#include <cstdint>

// Plug-in events. 7 before a close (no data; nonzero: nothing is done), 8 after it; 9 before
// a save under a chosen name and 138 before a save under the present one (data: a pointer to
// the pointer to the target's file spec; a nonzero answer to 9 cancels); 10 after a save; 11
// before a revert (nonzero vetoes), 12 after it; 13 before a revert to the checkpoint
// (nonzero vetoes), 14 after it.
inline constexpr std::int32_t kEventBeforeClose = 7;
inline constexpr std::int32_t kEventAfterClose = 8;
inline constexpr std::int32_t kEventBeforeSaveAs = 9;
inline constexpr std::int32_t kEventAfterSave = 10;
inline constexpr std::int32_t kEventBeforeRevert = 11;
inline constexpr std::int32_t kEventAfterRevert = 12;
inline constexpr std::int32_t kEventBeforeCheckpointRevert = 13;
inline constexpr std::int32_t kEventAfterCheckpointRevert = 14;
inline constexpr std::int32_t kEventBeforeSave = 138;

// Alerts of these operations, beside those of store/NewOpen.h (8003 the page could not be
// entered again, 8009 the file could not be opened again, 8026 the publication could not be
// rebuilt after a revert or reopen, and the hyper-content error).
inline constexpr std::int16_t kAlertRecordsNotWritten = 8008;    // page or state record
inline constexpr std::int16_t kAlertCopyFailed = 8013;           // the copy into the target
inline constexpr std::int16_t kAlertInPlaceSaveFailed = 8014;    // colour settings, save in place
inline constexpr std::int16_t kAlertStoreFailedCopy = 8018;      // the copy met a failed store

// Questions of the shell's queryAlert and its answers.
inline constexpr std::int16_t kQuestionRevert = 0;
inline constexpr std::int16_t kQuestionSaveChanges = 1;
inline constexpr std::int16_t kQuestionRevertToCheckpoint = 8;
inline constexpr std::int16_t kAnswerYes = 6;
inline constexpr std::int16_t kAnswerNo = 7;
inline constexpr std::int16_t kAnswerCancel = 2;

// The links manager's events of these operations (LinkServices::notifyLinksManager).
inline constexpr std::int16_t kLinksEventClosing = 2;
inline constexpr std::int16_t kLinksEventCopying = 4;
inline constexpr std::int16_t kLinksEventReopened = 9;
inline constexpr std::int16_t kLinksEventReverting = 10;
inline constexpr std::int16_t kLinksEventReverted = 13;
inline constexpr std::int16_t kLinksEventSaving = 64;
inline constexpr std::int16_t kLinksEventReopening = 74;

// Bit 15 of the state record's options word (bit 7 of its second byte): the next save must
// write the whole store into its file.
inline constexpr std::uint16_t kDefaultsFullSaveNeeded = 0x8000;
// Bits of the options word that RefreshViewOptions applies: the rulers, the second view option.
inline constexpr std::uint16_t kDefaultsShowRulers = 0x0008;
inline constexpr std::uint16_t kDefaultsSecondViewOption = 0x1000;

// The save-as dialog's record: the file spec (in: the current one, its storage fields cleared;
// out: the one chosen) and the file types offered, of which the dialog names the one chosen.
inline constexpr int kSaveAsTypeCount = 3;
inline constexpr std::int16_t kSaveAsTypePublication = 0;   // "G65"
inline constexpr std::int16_t kSaveAsTypeTemplate = 1;      // "T65"
inline constexpr std::int16_t kSaveAsTypePrevious = 2;      // "LC6", the previous version
struct SaveAsDialogRecord {
    _FILESPEC spec;
    std::int16_t typeCount;
    char types[kSaveAsTypeCount][4];
    std::int16_t chosenType;
    // The dialog's further answers: the link-copy mode (0 none, 2 for remote printing, 1 all
    // linked files) and the option word's type bits (dialogs/FileDialogFamily.h).
    std::int32_t copyMode;
    std::uint16_t option;
};

// The common routine of save, save as and close (nine steps, store/SaveClose.cpp):
//   close      after the save (or without one) the window, the entry and the store are closed
//   save       write the publication
//   askName    a new name is chosen: with withDialog through the save-as dialog, else `target`
//   target, value, kind   the caller's target spec (without a dialog; its storage fields are
//              not used), a value for the caller, the links' processing kind (1 or 2)
// *cancelled (required) is 1 when the dialog was cancelled or event 9 vetoed; the answer is
// then kNoErr and nothing changed. A failed step shows its alert and answers its code; the
// publication is then open, on its page, on its old file, with its changes. A request bit of
// an older form hands the save to the conversion's writer (ConvertServices::saveAsOlderForm),
// whose code is answered; the publication keeps its file, name and changed state, and a
// cancel of the writer counts as *cancelled.
[[nodiscard]] lc::ErrCode SaveAsPub(std::int16_t* toolState, std::int16_t close, std::int16_t save,
                                    std::int16_t askName, std::int16_t withDialog,
                                    const _FILESPEC* target, std::int32_t value, std::int16_t kind,
                                    std::int16_t* cancelled);

// Save: nothing with tool state 1; a name is asked when the store has no file of its own (its
// spec's flag kSpecNoOwnFile). Event 10 follows unless cancelled. *cancelled may be null.
[[nodiscard]] lc::ErrCode SavePub(std::int16_t* toolState, std::int16_t* cancelled = nullptr);
// Save as: always asks for a name. Event 10 follows unless cancelled.
[[nodiscard]] lc::ErrCode SaveAsPubCommand(std::int16_t* toolState,
                                           std::int16_t* cancelled = nullptr);

// Close with the question: 1 when the publication was closed (or none was open), 0 when it
// stays open (Cancel, a veto of event 7, a cancelled or failed save).
std::int16_t ClosePubWithPrompt(std::int16_t* toolState);
// Asks whether to save changes (when there are any): Yes saves without closing, No does
// nothing. 1 when the walk must stop (Cancel, a cancelled or failed save), else 0.
std::int16_t AskSaveChanges(std::int16_t* toolState);
// Every open publication in turn (those of tool state 1 skipped): mode 0 saves each, mode 1
// asks about each. The first nonzero answer stops the walk and is answered; the publication
// that was current is current again.
std::int32_t SaveOrAskAll(std::int16_t mode);

// After a failed store operation: a damaged store is discarded, any other publication closed
// without saving. Nothing with tool state 1.
void CloseOrDiscardPub(std::int16_t* toolState);
// Closes the current publication's window and store without saving.
void DiscardPub(std::int16_t* toolState);

// Revert: the publication's saved state is read again from its file (an untitled one is closed
// and a new one made with the setup dialog). kNoErr and nothing done with tool state 1, without
// changes, or when the question or event 11 says no.
[[nodiscard]] lc::ErrCode RevertPub(std::int16_t* toolState, std::int16_t ask);
// Back to the intermediate commit, only when the store holds one and has changes.
[[nodiscard]] lc::ErrCode RevertToCheckpoint(std::int16_t* toolState, std::int16_t ask);
// Closes the store (its file keeps its intermediate commit; what changed since is dropped) and
// opens it again at the newest commit in the file, keeping the publication's window, entry and
// stories. The reopened publication counts as changed.
[[nodiscard]] lc::ErrCode ReopenPubStore(std::int16_t* toolState);

// The current publication's colour-management settings (the colour table's
// flattenColorSettings) written into its settings list (record type 46, a byte a record):
// *listId names the list (DEFAULTSREC word 20; -1 or 0 none yet) and *size its length in bytes
// (the 32 bits at word 22). Settings equal to what the list holds write nothing. Otherwise a
// new list is made and filled, the old one deleted, and *listId and *size name the new one;
// the old list stays whole until the new one is. On failure both are unchanged and nothing
// of the attempt is left in the store. kErrRefused for a null pointer.
[[nodiscard]] lc::ErrCode WriteCmsSettingsList(HSTORE store, std::int16_t* listId,
                                               std::uint32_t* size);

// Closes the handles of the current publication's three temporary lists (DocumentState
// tempListHandles, PageRecords.h) and deletes the lists from the defaults store; their
// handles become 0 and their ids -1.
void ReleaseTempPubLists();
// Closes the list handles of the page the current publication is on and deletes its scratch
// master list from the defaults store, which outlasts the publication, without writing the
// page record: for a publication that goes without saving. Between pages nothing is done.
void ReleasePageLists();
// When no publication is open any more: the tool state becomes 1 and the state record is read
// again from the application defaults.
void ResetIfNoPubs(std::int16_t* toolState);
// The view tools reset and the rulers and the second view option applied from the state
// record's options word.
void RefreshViewOptions();

// Copies kPubStateSliceSize bytes from (Get) or into (Set) the current publication object's
// state copy at kPubStateSliceAt. 1, or 0 when there is no current publication object or copy
// (or a null buffer).
std::int16_t GetPubStateSlice(std::uint8_t* out);
std::int16_t SetPubStateSlice(const std::uint8_t* in);
