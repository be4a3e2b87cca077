// The fill-and-line dialog (54) of the Element menu on a FillAndLineRecord: the fill pattern
// and the line (the line menu's entries) as pop-ups, the two tints as percentages, the two
// overprints, the reverse line and the transparent background as three-state check boxes.
#pragma once

#include "app/framework/DialogRunner.h"
#include "store/FillAndLineRecord.h"

#include <cstdint>

// Items of dialog 54.
inline constexpr int kFillLineItemPattern = 3;
inline constexpr int kFillLineItemFillTint = 4;
inline constexpr int kFillLineItemFillOverprint = 5;
inline constexpr int kFillLineItemLine = 6;
inline constexpr int kFillLineItemLineTint = 7;
inline constexpr int kFillLineItemLineOverprint = 8;
inline constexpr int kFillLineItemReverse = 9;
inline constexpr int kFillLineItemTransparent = 10;
// The fill and line colours: the names of the publication's colour list, in list order.
inline constexpr int kFillLineItemFillColour = 11;
inline constexpr int kFillLineItemLineColour = 12;

// Pop-up names: the fill patterns from string 13100, the line entries from 13111.
inline constexpr std::uint16_t kFillPatternNames = 13100;
inline constexpr std::uint16_t kLineEntryNames = 13111;
// A tint outside 0-100: alert 8505 with reason 13130; the field keeps the focus.
inline constexpr std::int16_t kReasonTintRange = 13130;

// The procedure: OK reads the pop-ups (no choice keeps -1), the tints (an empty field keeps
// -1; a value outside 0-100 is refused with the alert and the dialog stays) and the check
// boxes (grey keeps -1) into the record. Cancel leaves the record as it was.
std::int16_t FillAndLineDialogProc(DialogContext* context, void* data, std::uintptr_t event);
// Installs the procedure of dialog 54 (once, at start-up); false when it is not taken.
bool InstallFillAndLineDialog();
