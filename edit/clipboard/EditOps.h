// Which clipboard operation may run now, and the three internal clipboard slots.
//
//   if (lc::ErrCode err = CheckEditOp(kEditOpCopy); err != lc::kNoErr)
//       return err;                            // refused (alert shown where the table says)
//   PUBCONTEXT* slot = GetClipboardSlot();     // the slot to fill next
//   lc::ErrCode err = ... copy into *slot ...;
//   if (err != lc::kNoErr || nothing copied)
//       GetClipboardSlot();                    // back to the slot that held the last copy
//   FinishEditOp(kEditOpCopy, err);            // the next state, or the alert
//
// The machine is one per program, not per publication. States: 0 not started, 1 ready with
// an empty system clipboard, 2 we own the system clipboard, 3 every format rendered (the
// program is ending). Slots 0 and 1 take turns holding the last copy; slot 2 belongs to drags
// and master items (SaveClipboardSlot / RestoreClipboardSlot). Single-threaded.
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"

#include <cstdint>

// The operations; their numbers are also the contexts of their alerts.
inline constexpr std::int16_t kEditOpStartup = 8701;
inline constexpr std::int16_t kEditOpShutdown = 8702;
inline constexpr std::int16_t kEditOpPaste = 8703;      // also a drop of a dragged selection
inline constexpr std::int16_t kEditOpCopy = 8704;       // copy and cut
inline constexpr std::int16_t kEditOpLost = 8705;       // the system clipboard went to another
inline constexpr std::int16_t kEditOpRenderOne = 8706;
inline constexpr std::int16_t kEditOpRenderAll = 8707;

inline constexpr std::int16_t kEditStateOff = 0;
inline constexpr std::int16_t kEditStateReady = 1;
inline constexpr std::int16_t kEditStateOwner = 2;
inline constexpr std::int16_t kEditStateRendered = 3;

// A refused operation.
inline constexpr lc::ErrCode kErrEditOpRefused = 6023;
// What FinishEditOp reports for an unusable temporary folder at start-up.
inline constexpr lc::ErrCode kErrTempFolderUnusable = 16411;

// Slot flags (the slot context's flag word): what the last copy into it held.
inline constexpr std::uint16_t kSlotHasTextBlocks = 0x0001;
inline constexpr std::uint16_t kSlotHasObjects = 0x0002;
inline constexpr std::uint16_t kSlotHasSelectedText = 0x0004;
inline constexpr std::uint16_t kSlotHasTransformedBlock = 0x0010;
inline constexpr std::uint16_t kSlotHasGroup = 0x0020;
// The bits that travel with the slot's content (transfer block, slot emptying).
inline constexpr std::uint16_t kSlotContentFlags =
    kSlotHasTextBlocks | kSlotHasObjects | kSlotHasSelectedText | kSlotHasGroup;

inline constexpr int kClipboardSlotCount = 3;
inline constexpr std::int16_t kDragSlot = 2;

// 0 when the table allows `op` in the current state, else kErrEditOpRefused (with an alert,
// context `op`, where the table asks for one). The state does not change. An unknown op is
// refused silently.
[[nodiscard]] lc::ErrCode CheckEditOp(std::int16_t op);
// With err 0 the state moves to the table's entry for `op`; with any other code the alert
// (context `op`, reason err) is shown and the state stays.
void FinishEditOp(std::int16_t op, lc::ErrCode err);

// How many operations were refused or finished so far: a caller that sees the count unchanged
// after a failed step knows that nothing below it answered for the operation yet.
[[nodiscard]] std::uint32_t EditOpsAnswered();

[[nodiscard]] std::int16_t GetEditOpState();
// The drag code pastes in state 1 and puts its saved state back afterwards; start-up and the
// tests set it too.
void SetEditOpState(std::int16_t state);

// The slot to fill next: index 0 becomes 1, 1 becomes 0, 2 stays; the offered and rendered
// format words are cleared. Asked again after a failed or empty copy it switches back.
[[nodiscard]] PUBCONTEXT* GetClipboardSlot();
// The current slot (the one that holds the last copy), and slot `index` (null outside 0-2).
[[nodiscard]] PUBCONTEXT* CurrentClipboardSlot();
[[nodiscard]] PUBCONTEXT* ClipboardSlotAt(std::int16_t index);
[[nodiscard]] std::int16_t ClipboardSlotIndex();

struct SavedClipboardSlot {
    std::int16_t index = 0;
    std::uint16_t offered = 0;
    std::uint16_t rendered = 0;
};
// Saves the three words, switches to slot 2 with both format words cleared, and answers it.
[[nodiscard]] PUBCONTEXT* SaveClipboardSlot(SavedClipboardSlot* saved);
// Empties the current slot (ClearClipboardSlot) and puts the saved words back; the emptying's
// code.
[[nodiscard]] lc::ErrCode RestoreClipboardSlot(const SavedClipboardSlot& saved);

// The formats announced for, and already rendered from, the current slot.
[[nodiscard]] std::uint16_t OfferedClipboardFormats();
[[nodiscard]] std::uint16_t RenderedClipboardFormats();
void SetOfferedClipboardFormats(std::uint16_t formats);
void SetRenderedClipboardFormats(std::uint16_t formats);

// Empties a slot: its stories (a text slot) or its objects with their owned records and the
// frame contents, then its copied publication lists. Nothing to do while none of the flags of
// kSlotContentFlags but kSlotHasSelectedText is set. The first failure's code; the flags are
// cleared in any case.
[[nodiscard]] lc::ErrCode ClearClipboardSlot(PUBCONTEXT* slot);

// Copies the publication-wide lists of `source` (fonts, colours, inks, styles, line-breaking
// rule sets and, unless skipLayers, layers) over those of `dest`, each destination list
// holding exactly the source's records afterwards. A colour marked as replacing same-named
// colours loses that mark in both. The first failure's code.
[[nodiscard]] lc::ErrCode CopyPubListsTo(const PUBCONTEXT& source, PUBCONTEXT* dest,
                                         bool skipLayers);

// Forgets the state and the slot words (tests and shutdown); the slot contexts are zeroed.
void ResetEditOps();
