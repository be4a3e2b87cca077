// The drawing-procedure table of an output: which procedure draws each object kind on the
// screen, on a printer, or for no output.
//
//   SegDrawProcTable table{};
//   InitSegDrawProcs(&table, kSegDrawScreen);
//   std::uint16_t result = table.slot[0] ? table.slot[0](seg, &area) : 0xFFFF;
//
// The page display owns the procedures of lines, shapes, placeholders and metafiles and
// answers them through the view table's segDrawProc (store/Services.h); this folder owns the
// placed-graphic entries (slots 3, 5, 6, 8 and 16). No placed graphic is drawn from its
// linked file yet, so an entry the display does not answer for gets the fallback placeholder
// (slot 15).
#pragma once

#include "store/services/ViewServices.h"

#include <cstdint>

// The placed-graphic entries of the table: objects of kinds 6, 9, 10 and 15, 11, and 2.
inline constexpr int kPlacedGraphicSlots[] = {3, 5, 6, 8, 16};
// The slot of kinds 10 and 15, and the display's player of a stored screen copy that fills it.
inline constexpr int kPlacedPictureSlot = 6;
// The slot of kind 11 (a placed EPS): it plays the screen preview kept as its stored copy.
inline constexpr int kPlacedEpsSlot = 8;
inline constexpr int kSegDrawStoredCopy = 12;

// The slot of embedded and linked objects (kind 2), and the procedure that draws them on the
// screen and for other non-PostScript outputs once the object code has set it (null: the
// fallback placeholder). Tables filled afterwards take it.
inline constexpr int kEmbeddedObjectSlot = 16;
void SetEmbeddedObjectDrawProc(SegDrawProc proc);

// Fills all 18 slots for `outputKind` (kSegDrawScreen, kSegDrawPostScript, or another kind
// for no output): each slot the display's procedure for it, a placed-graphic entry without
// one the display's fallback procedure, every other slot null; the slot of placed pictures
// takes the display's stored-copy player (slot 12) when it gives one. Without a registered view
// table every slot is null. Null table: nothing.
void InitSegDrawProcs(SegDrawProcTable* table, std::int16_t outputKind);
