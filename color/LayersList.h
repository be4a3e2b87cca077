// The layers palette's list: one row per layer of the current publication, top layer first,
// with its shown and locked states, the mark of the layers that hold selected objects, the
// current layer's row and the rows the user selected. The rows mirror the publication's
// LAYERREC records (store/Layers.h); every change to a layer goes through the store's layer
// operations, which tell the rows again through the palettes table (RegisterLayersList).
//
//   ReloadLayerRows(0, -1);                      // the current publication's layers
//   SetLayerRowsState(0, 2, kLayerEye, true);    // an eye drag over the top three rows
//   lc::ErrCode err = ApplyRowFlagsToLayers(kLayerEye);   // rows reloaded when a write fails
//
// The pane (color/LayersPane) draws these rows and sends the user's clicks here.
#pragma once

#include "store/Segment.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <string>
#include <vector>

struct LayerRow {
    std::int32_t hidden = 0;           // the layer's shown bit is clear
    std::int32_t locked = 0;           // its locked bit is set
    std::int32_t holdsSelection = 0;   // a selected object lies on it
    std::uint32_t colour = 0;          // 0x00BBGGRR, from the record's three components
    std::int32_t key = 0;
    std::string name;
    bool selected = false;             // highlighted: the rows the menu commands act on
};

struct LayersListState {
    std::vector<LayerRow> rows;
    std::int32_t current = -1;           // row of the current layer
    std::int32_t copyFilterLayer = -1;   // while set the copy engine copies only that layer
    std::int32_t followSelection = 1;
};

// The list (one per program: the layers pane shows it).
[[nodiscard]] LayersListState& LayersList();
// Tells the pane that rows changed (null: nobody listens).
void SetLayersListListener(void (*listener)());

// Column of the two state columns.
enum LayerColumn : std::int16_t { kLayerEye = 1, kLayerLock = 2 };

// Rebuilds every row from the layer list `listId` of `store` (0 and -1: the current
// publication's); the current layer's row becomes current (row 0 when it is not met). The
// store's code when the list cannot be opened; the rows are then empty.
[[nodiscard]] lc::ErrCode ReloadLayerRows(HSTORE store, std::int16_t listId);
// Rebuilds row `index` from its stored record; with `insert` a row is inserted there.
void RefreshLayerRow(std::int32_t index, bool insert);
// Removes row `index` (-1: every row).
void RemoveLayerRows(std::int32_t index);

[[nodiscard]] std::int32_t CountSelectedLayerRows();
// The keys of the selected rows into keys[0..count], ended by 0: the current layer first,
// then the selected rows above it upward, then those below it downward. Empty (count 0)
// when the current layer's row is not selected.
std::int32_t GetSelectedLayerKeys(std::int32_t* keys);
// The keys as a 0-ended vector (what the layer commands take).
[[nodiscard]] std::vector<std::int32_t> SelectedLayerKeys();
// No row selected, or only the default layer's.
[[nodiscard]] bool NoDeletableLayerSelected();
[[nodiscard]] bool AllLayerRowsShown();
[[nodiscard]] bool AllLayerRowsUnlocked();

// Selects row `row` alone (the list box's click) and makes it current.
void ClickLayerRow(std::int32_t row, bool extend);
// Makes row `row` the current layer's; kErrRefused for a row out of range.
[[nodiscard]] lc::ErrCode SetCurrentLayerRow(std::int32_t row);
// Makes the row of layer `key` current: FindLayerIndex's code when it is not there.
[[nodiscard]] lc::ErrCode SelectLayerRow(std::int32_t key);

// An eye or lock drag: rows from..to (either order, clamped to the rows) take the state
// `on` (eye: shown; lock: locked). Rows already in that state are left alone; answers how
// many changed.
std::int32_t SetLayerRowsState(std::int32_t from, std::int32_t to, LayerColumn column, bool on);
// Writes every row's state of the column into its layer record, top row first, stopping at
// the first failing write. On a failure the rows are reloaded from the store, so that they
// show what is stored, and the write's code is answered.
[[nodiscard]] lc::ErrCode ApplyRowFlagsToLayers(LayerColumn column);
// A click in the eye or lock column of `row`: the row toggled, dragged over to `dragTo`
// (-1: no drag), written and the layers told.
[[nodiscard]] lc::ErrCode ToggleLayerColumn(std::int32_t row, LayerColumn column,
                                            std::int32_t dragTo);

// The selection mark of `source` dropped on `target`: the selected objects moved (or copied)
// from one layer to the other. Nothing for the same row, a row out of range, or a target
// whose layer is both hidden and locked.
[[nodiscard]] lc::ErrCode MoveOrCopySelectionToLayer(std::int32_t source, std::int32_t target,
                                                     bool copy);
// The selected rows dropped at row `position` (at or past the end: the end), their layers
// moved there in their present order. On a failure every row is reloaded.
[[nodiscard]] lc::ErrCode DropLayerRows(std::int32_t position);

// Marks the rows whose layers hold selected objects and lets the current layer follow a
// selection on one other layer (not while text is edited, tool states 3-5).
void UpdateLayersPalette();
[[nodiscard]] int ToolBlockedByLayers(std::int16_t toolState);
void SetCopyFilterLayer(std::int32_t key);
[[nodiscard]] bool IsSegOnCopyFilterLayer(const SEGMENT& seg);

// Fills the palettes table's layer rows entries. Called once at start-up.
[[nodiscard]] lc::ErrCode RegisterLayersList();
