// The master pages palette (palette id -3): the master list of color/MasterRecords shown as
// rows, the entries of the current spread's masters marked, and the master commands of its
// palette menu, each run through MasterPaletteCommand: a MasterInfo collected, the command's
// dialog (color/MasterDialogs) run, the master operation called, the palettes refreshed.
//
//   ReloadMasterPalette(0, -1);                 // after an open, a revert, a switch
//   MasterPaletteCommand(kMastersMenuApply, -1);   // dialog 89 for the selection
#pragma once

#include "color/MasterRecords.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <vector>

// The palette menu's items (0-based; separators at 3, 5 and 8).
inline constexpr std::int16_t kMastersMenuNew = 0;
inline constexpr std::int16_t kMastersMenuDelete = 1;
inline constexpr std::int16_t kMastersMenuDuplicate = 2;
inline constexpr std::int16_t kMastersMenuOptions = 4;
inline constexpr std::int16_t kMastersMenuApply = 6;
inline constexpr std::int16_t kMastersMenuRename = 7;
inline constexpr std::int16_t kMastersMenuPrompt = 9;
inline constexpr std::int16_t kMastersMenuAdjust = 10;

struct MastersPaletteState {
    std::vector<MasterListEntry> entries;
    std::int32_t selected = -1;      // the selected entry (-1: none)
    std::int32_t leftId = -1;        // the masters of the current spread
    std::int32_t rightId = -1;
    std::int16_t displayMode = 0;    // 0 no page, 1 a page, 2 a master page being edited
    bool prompt = false;             // item 9, kept between runs (ListPaletteOptions.h)
    bool adjustLayout = false;       // item 10, the same
};

[[nodiscard]] MastersPaletteState& MastersPalette();
void SetMastersPaletteListener(void (*listener)());

// Rebuilds the list from master list `listId` of `store` (-1, 0: the current publication's),
// with no entry selected.
[[nodiscard]] lc::ErrCode ReloadMasterPalette(HSTORE store, std::int16_t listId);
// Marks the current spread's masters and sets the display mode.
void SyncMasterPaletteToPage();

// Runs palette command `command` for entry `index` (-1: the selection, else the current
// spread's master). `silent` (Alt): delete without the question, duplicate without the
// dialog. kNoErr also when the user cancelled.
[[nodiscard]] lc::ErrCode MasterPaletteCommand(std::int16_t command, std::int32_t index,
                                               bool silent);
// What the pane's menu, header buttons and page icons end with: a failure shown to the user
// (alert 6072 with its code), the code answered.
lc::ErrCode ShowMasterFailure(lc::ErrCode err);
// Entry `row` dragged onto header button `button` (0 delete, 1 duplicate; `silent` with Alt):
// the entry selected and the command run; a failure is shown to the user (alert 6072 with
// its code) and answered.
[[nodiscard]] lc::ErrCode DropMasterRow(std::int32_t row, int button, bool silent);
// A click on entry `index`'s left (side 0) or right (side 1) page: that master applied to the
// current spread's page of that side.
[[nodiscard]] lc::ErrCode ApplyMasterToCurrentSide(std::int32_t index, int side);

// The page icon bar's master entries, answered from the current publication's master list:
// the left and right record ids of the master record `masterId` belongs to (a one-page
// master's record on both sides; left as given when no master has it); the bar's icon id of a
// master record (the first master page number plus its place in the master list; 0 when no
// master has it) and of a command of the master pop-up (its item ids are the entries' right
// ids, cut to 16 bits; 0 for "None" and an unknown command); the master pop-up itself
// (BuildMasterPopupMenu) tracked at a screen point for `bar`, which hears the command chosen.
void GetMasterSpreadIds(std::int32_t masterId, std::int32_t* left, std::int32_t* right);
[[nodiscard]] std::int16_t MasterIconOf(std::int32_t masterRecordId);
[[nodiscard]] std::int16_t MasterIconOfCommand(std::uint16_t commandId);
void ShowMasterPopupMenu(HWND bar, POINT screen);

// A double click on entry `index` while a master page is being edited: the page turns to
// that master (a pair's left page). An entry that names no master ("None", a master gone)
// beeps and changes nothing; so does a double click while no master page is edited.
[[nodiscard]] lc::ErrCode TurnToMasterEntry(std::int32_t index);

// Fills the palettes table's syncMasterPaletteToPage and the page icon bar's master entries.
// Called once at start-up.
[[nodiscard]] lc::ErrCode RegisterMastersPalette();
