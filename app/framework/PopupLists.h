// The pop-up lists of dialogs: a drop-down list control (a "COMBOBOX" item whose field shows
// the selected entry) addressed by its dialog and item id, with entries counted from 1 and 0
// meaning none.
//
//   InsertPopupItem(dialog, 11, 1, "first");
//   InsertPopupItem(dialog, 11, 2, "second");
//   SetPopupSel(dialog, 11, 2, 1);
//   const std::int16_t chosen = GetPopupSel(dialog, 11);   // 2
//
// Dialog handles are the window manager's 32-bit ids. A stale dialog, an item the dialog does
// not have, or an item that is no list control changes nothing and reads as no selection.
#pragma once

#include <cstdint>

// Inserts `text` as entry `position` (1 = first); the entries from there move down by one.
// Nothing for a null text or a position below 1 or beyond the entry after the last.
void InsertPopupItem(std::uint32_t dialog, std::int16_t item, std::int16_t position,
                     const char* text);

// Selects entry `index` (0: no entry); with `force` 0 an entry already selected is left as it
// is, with any other value it is selected again. An index beyond the last entry changes
// nothing.
void SetPopupSel(std::uint32_t dialog, std::int16_t item, std::int16_t index,
                 std::int16_t force);

// The selected entry, counted from 1; 0 when none is selected.
std::int16_t GetPopupSel(std::uint32_t dialog, std::int16_t item);
