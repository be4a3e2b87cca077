// Making another publication current for a while, and the current one again afterwards.
//
// The book index, book page numbering, hyperlink and export code walk the publications of a
// book this way:
//
//   PopCurrentPub(1, 0, 0, 0, nullptr, 0);                // release the current publication
//   for each publication of the book:
//       HGLOBAL saved = 0;
//       PushCurrentPub(0, 0, 0, &spec, toolState, 1, &saved, 0);
//       HSTORE store = CurrentPub().store;
//       ... work on it as the current publication ...
//       PopCurrentPub(0, store, workSucceeded, 0, &saved, 0);
//   PushCurrentPub(1, 1, startStore, nullptr, 0, 0, nullptr, 0);  // back to the start
//
// A publication found open in a window keeps its store open: its saved state is swapped in
// and out (the saved block's word 0 names it). A publication that push opens from its file is
// closed by pop, saved first when asked and changed. Either way the saved block (kPushBlockSize
// bytes: the publication's 32-bit id, 0 for one opened by push, then the whole state that was
// current) goes back into the current state when the pop ends, so the state that was current
// before the push is the current state again, byte for byte. A push that fails undoes what it
// did: nothing stays open or locked and the state that was current is current again.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"

#include <cstdint>

inline constexpr std::uint32_t kPushBlockSize = 5708;

// The pushed file cannot be reached; the callers skip that publication.
inline constexpr lc::ErrCode kErrPushFileUnreachable = 6602;
// The hyper-content manager refused the publication pushed or popped.
inline constexpr lc::ErrCode kErrPushHyperContent = -1;

// Bit 0x0001 of the publication's book options word (state record byte 2232): the view of a
// publication made current again is left as it is.
inline constexpr std::uint16_t kBookKeepView = 0x0001;

// Makes a publication current. byStore 1: `store` (a store already open) becomes current,
// read from its state record. byStore 0: the publication of the file `spec` names; when it is
// open in a window its saved state is loaded, otherwise the file is opened (the tool state
// `openArg` is handed to the open); its store is then CurrentPub().store. *saved gets the
// saved block for PopCurrentPub (by file only; required then). `paintSuppression` is set for
// the publication window (1: it does not paint while the walk runs). With refresh the page icon
// bar is placed and the view size applied again. 16385 / 16386 when the saved block cannot be
// had, kErrPushFileUnreachable, kErrPushHyperContent, or the store's code.
[[nodiscard]] lc::ErrCode PushCurrentPub(std::int16_t byStore, std::int16_t refresh, HSTORE store,
                                         _FILESPEC* spec, std::int16_t openArg,
                                         std::int32_t paintSuppression, HGLOBAL* saved,
                                         std::int16_t unused);

// Ends what a push began. byStore 1: the current publication is released into its store (its
// page and state records written) and no publication is current. byStore 0 with the saved
// block of the push: a publication found in a window gets its state back into its window's
// copy; a publication opened by push (`store`) is released, saved when `saveChanges` and
// changed, and closed; then the state saved by the push is current again and the block freed
// (*saved 0). When saving fails the store is closed unsaved and the save's code answered; when
// an earlier step fails the store is closed unsaved too (its file as it was) and that step's
// code answered.
[[nodiscard]] lc::ErrCode PopCurrentPub(std::int16_t byStore, HSTORE store,
                                        std::int16_t saveChanges, std::int16_t unused1,
                                        HGLOBAL* saved, std::int16_t unused2);

// `store` becomes the current store: its state record read, the font list checked, the
// display opened as its device, with refresh the page icon bar placed, and its current page
// entered. The code of the failed step.
[[nodiscard]] lc::ErrCode MakeStoreCurrent(HSTORE store, std::int16_t refresh);

// The current publication is released into its store: the tool's mode ended, the page left
// (its record written), the state record written (on failure the page is entered again and the
// code answered), the target device closed; no store is current afterwards.
[[nodiscard]] lc::ErrCode ReleaseCurrentStore();
