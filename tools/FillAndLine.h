// The Element menu's Fill and Line command: dialog 54 on the selection's common fill and line
// (store/FillAndLineRecord.h), and what the dialog changed applied through the attribute
// setters (tools/SelectionAttributes.h), to the selected objects or, with nothing that carries
// an attribute selected, to the defaults.
#pragma once

#include "store/FillAndLineRecord.h"

#include <cstdint>

struct LayoutEvent;
struct SelectionSummary;

// The record of the selection as the dialog starts: a field is -1 where the summary marks it
// mixed (a tint above 100, "none", reads mixed too; a custom line reads entry 0).
[[nodiscard]] FillAndLineRecord FillAndLineFromSummary(const SelectionSummary& summary);
// Applies every field of `chosen` that differs from `before` (and is not -1); a line entry of
// 0 keeps the line as it is.
void ApplyFillAndLine(std::int16_t toolState, const FillAndLineRecord& before,
                      const FillAndLineRecord& chosen);

// The dialog, replaceable by tests (null puts dialog 54 back): true for OK, *record then holds
// the answer.
using FillAndLineDialogFn = bool (*)(FillAndLineRecord* record);
void SetFillAndLineDialog(FillAndLineDialogFn fn);
// Runs the dialog (or what replaces it) on *record: true for OK, *record then holds the answer.
[[nodiscard]] bool AskFillAndLine(FillAndLineRecord* record);

// Command 1539 (and the context menu's): the summary, the dialog, the changes applied.
// Nothing happens for Cancel, a null tool state, or tool state 1 (no publication).
void FillAndLineCommand(const LayoutEvent* record, std::int16_t* toolState);
