// The target-printer pop-up of the document setup dialog: filled from the installed printers,
// and read back as the printer the publication is to be laid out for.
//
//   DOCSETUP setup;   // the dialog's record, from GetDocSetup
//   if (!FillTargetPrinterPopup(dialog, &setup, &current)) ... the pop-up stays empty ...
//   ...
//   PRINTERDEV chosen = current;
//   if (GetChosenTargetPrinter(dialog, &setup, &chosen)) ... chosen is the pick ...
//   ReleaseTargetPrinterList(&setup);   // when the dialog ends
//
// The printer list is a movable block (platform/memory) of PRINTERDEV entries ended by an
// empty one (first byte 0), made by the print table's getPrinterList; the setup record keeps
// its handle at byte 832 (32 bits, little-endian; 0: none) while the dialog runs. The pop-up
// is dialog item 11, worked through the dialogs table. Dialog handles are the window
// manager's 32-bit ids.
#pragma once

#include "store/DocSetup.h"
#include "store/services/DialogsServices.h"
#include "store/services/PrintServices.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::int16_t kTargetPrinterPopupItem = 11;
inline constexpr std::size_t kSetupPrinterListAt = 832;

// Builds the printer list and its display strings (getPrinterList, buildPrinterMenuList),
// inserts the strings into pop-up 11 of `dialog` at positions 1, 2, ... and selects the entry
// of `current` (its device name; null, or not listed: the first). The display strings are
// freed here; the list replaces the one the setup record held (that one is freed) and stays
// until ReleaseTargetPrinterList. False, with the record as it was and nothing inserted, when
// a table is missing, either block cannot be built, or the strings cannot be locked; every
// block made on the way is freed. False for a null setup.
[[nodiscard]] bool FillTargetPrinterPopup(std::uint32_t dialog, DOCSETUP* setup,
                                          const PRINTERDEV* current);

// The printer chosen in pop-up 11: item n is entry n - 1 of the setup record's printer list,
// copied whole into *out. *out stays as it was when nothing is chosen (n = 0), when n names
// the list's end entry or a place past it, and when that entry is empty. False when the list
// cannot be locked (none kept, or a stale block), the dialogs table is missing, or `setup` or
// `out` is null; true otherwise.
[[nodiscard]] bool GetChosenTargetPrinter(std::uint32_t dialog, const DOCSETUP* setup,
                                          PRINTERDEV* out);

// Frees the printer list FillTargetPrinterPopup kept in the setup record and sets its handle
// to 0. Nothing for a record without one or a null setup.
void ReleaseTargetPrinterList(DOCSETUP* setup);
