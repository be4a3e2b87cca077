// lcpub's stand-in for the publication windows of the application shell: one window a
// publication, each with its publication object (PubDocument) and its entry in the
// open-publication list, and the order in which they were last active.
//
// The current publication's state lives in CurrentPub(); every other window's in its
// publication object's state copy. Activating a window moves the state as the shell does:
// the current one saved into its copy, the other loaded from its copy (the palettes' document
// switch). The store's New and Open keep the state of the publication they leave themselves
// (they copy it into the publication object that was current).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <vector>

class PubDocument;
struct DocumentState;
struct _FILESPEC;

struct PubWindow {
    std::uint32_t id;       // never 0
    PubDocument* document;  // owned by the window
};

// A window for the current publication (CurrentPub().store): its publication object made and
// made current, its entry added to the open-publication list and made current. The object's
// construction code, or kErrNoMemory when the entry cannot be added; nothing is left made.
[[nodiscard]] lc::ErrCode OpenPubWindow();

// Closes the window of the current publication object: the object deleted and the window
// active before it made the current object, without loading its state, which the caller
// brings back (a failed New or open loads the state it saved; a close calls
// ActivatePreviousPubWindow). Nothing without a current object.
void CloseCurrentPubWindow();

// After CloseCurrentPubWindow: the state of the window active before is loaded into
// CurrentPub() (the closed publication's state is dropped, not saved). Nothing when no window
// is left.
void ActivatePreviousPubWindow();

// Makes the window of `store` the active one, its state current: true, or false when no
// window shows that store.
bool ActivatePubWindowOf(HSTORE store);

[[nodiscard]] std::int16_t CountPubWindows();

// The window (its id in *pub) whose store has the file `spec` names; false: none.
bool FindPubWindowByFileSpec(const _FILESPEC* spec, std::uint32_t* pub);

// The state copy of window `pub`, kDocumentStateSize bytes; null for an unknown id or a window
// whose copy could not be made.
[[nodiscard]] std::uint8_t* PubWindowStateBlock(std::uint32_t pub);

// The windows in the order they were opened.
[[nodiscard]] const std::vector<PubWindow>& ThePubWindows();

// The state of a window's publication: CurrentPub() for the current one, else its copy (null
// when it has none).
[[nodiscard]] const DocumentState* PubWindowState(const PubWindow& window);
// The store the window shows, as its state names it (a revert gives the publication a new
// store handle); 0 without a state.
[[nodiscard]] HSTORE PubWindowStore(const PubWindow& window);
