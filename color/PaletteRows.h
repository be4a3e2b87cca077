// The rows of the list palettes that the palettes table's row entries fill, one palette per
// row kind (the colours palette kind 2, the styles palette kind 1): the entries insert,
// delete, rename, clear and select the palette's rows, answer its selection and turn its
// drawing off and on; the rows of the other kinds go on to the entries that were registered
// before.
//
//   PaletteServices table = PaletteRowsTable(kPaletteKindStyles, binding);
//   return RegisterServices(table);
#pragma once

#include "store/services/PaletteServices.h"

#include <cstdint>
#include <string>
#include <vector>

// A palette's rows and what to tell after a change. `changed` is told after a change while
// drawing is on, and after clearing or selecting even while it is off with `alwaysOnSelect`.
struct PaletteRowsBinding {
    std::vector<std::string>* rows = nullptr;
    std::int32_t* selected = nullptr;
    bool* redraw = nullptr;
    void (*changed)() = nullptr;
    bool alwaysOnSelect = false;
};

// The registered palettes table (the neutral one without) with the row entries serving kind
// `kind` from `binding`. On a table that does not hold these entries yet (a first start-up, or
// a table registered since) the kinds bound before are forgotten and the table's own entries
// serve the other kinds; on one that does, `kind` joins the kinds bound.
[[nodiscard]] PaletteServices PaletteRowsTable(std::int16_t kind,
                                               const PaletteRowsBinding& binding);
