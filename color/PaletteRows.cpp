/*
 * Serves the row entries of the palettes table for several list palettes at once. The entries are
 * plain functions without a context, so each looks up its kind among the file's bindings and
 * changes the rows, selection and drawing flag the binding points to. A kind without a binding
 * goes to the table saved from before. The binding's owner must keep the pointed-to data alive as
 * long as the entries are in use.
 */
#include "color/PaletteRows.h"

#include "store/NeutralServices.h"

#include <utility>

namespace {

std::vector<std::pair<std::int16_t, PaletteRowsBinding>> g_bound;
PaletteServices g_before{};

// The pointer leads into the vector and is good only until another kind is added to it.
PaletteRowsBinding* Bound(std::int16_t kind)
{
    for (auto& [k, binding] : g_bound)
        if (k == kind)
            return &binding;
    return nullptr;
}

bool InRange(const PaletteRowsBinding& b, std::int32_t row)
{
    return row >= 0 && row < static_cast<std::int32_t>(b.rows->size());
}

// `changed` may be null, but the redraw pointer is read without a test and must be set whenever
// `changed` is.
void Changed(const PaletteRowsBinding& b, bool select)
{
    if (b.changed && (*b.redraw || (select && b.alwaysOnSelect)))
        b.changed();
}

void InsertRow(std::int16_t kind, std::int32_t row, const char* text)
{
    PaletteRowsBinding* b = Bound(kind);
    if (!b) {
        g_before.insertPaletteRow(kind, row, text);
        return;
    }
    auto& rows = *b->rows;
    // A negative row or one past the end appends: with 3 rows, both -2 and 7 insert at 3.
    const auto at = row < 0 || row > static_cast<std::int32_t>(rows.size())
                        ? rows.size()
                        : static_cast<std::size_t>(row);
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), text ? text : "");
    // Keeps the same row selected: with row 1 selected, an insert at 1 moves the selection to 2.
    // No selection (-1) stays as it is.
    if (*b->selected >= static_cast<std::int32_t>(at))
        ++*b->selected;
    Changed(*b, false);
}

void DeleteRow(std::int16_t kind, std::int32_t row)
{
    PaletteRowsBinding* b = Bound(kind);
    if (!b) {
        g_before.deletePaletteRow(kind, row);
        return;
    }
    if (!InRange(*b, row))
        return;
    b->rows->erase(b->rows->begin() + row);
    // Deleting the selected row leaves none selected; deleting row 0 while row 2 is selected moves
    // the selection to 1.
    if (*b->selected == row)
        *b->selected = -1;
    else if (*b->selected > row)
        --*b->selected;
    Changed(*b, false);
}

void RenameRow(std::int16_t kind, std::int32_t row, const char* text)
{
    PaletteRowsBinding* b = Bound(kind);
    if (!b) {
        g_before.renamePaletteRow(kind, row, text);
        return;
    }
    if (InRange(*b, row))
        (*b->rows)[static_cast<std::size_t>(row)] = text ? text : "";
    Changed(*b, false);
}

void ClearRows(std::int16_t kind)
{
    PaletteRowsBinding* b = Bound(kind);
    if (!b) {
        g_before.clearPaletteRows(kind);
        return;
    }
    b->rows->clear();
    *b->selected = -1;
    Changed(*b, true);
}

// A row outside the list clears the selection instead of being refused.
void SelectRow(std::int16_t kind, std::int32_t row)
{
    PaletteRowsBinding* b = Bound(kind);
    if (!b) {
        g_before.selectPaletteRow(kind, row);
        return;
    }
    *b->selected = InRange(*b, row) ? row : -1;
    Changed(*b, true);
}

std::int32_t RowSelection(std::int16_t kind)
{
    const PaletteRowsBinding* b = Bound(kind);
    return b ? *b->selected : g_before.getPaletteSelection(kind);
}

void SetRedraw(std::int16_t kind, bool on)
{
    PaletteRowsBinding* b = Bound(kind);
    if (!b) {
        g_before.setPaletteRedraw(kind, on);
        return;
    }
    *b->redraw = on;
    // Turning drawing on reports once, which covers the changes made while it was off; turning it
    // off reports nothing.
    Changed(*b, false);
}

}  // namespace

PaletteServices PaletteRowsTable(std::int16_t kind, const PaletteRowsBinding& binding)
{
    const PaletteServices* current = nullptr;
    PaletteServices table = GetServices(&current) == lc::kNoErr ? *current : NeutralPalettes();
    // The insert entry tells whether the table already holds these functions. Saving such a table
    // as the earlier one would make an unbound kind call itself without end.
    if (table.insertPaletteRow != &InsertRow) {
        g_before = table;
        g_bound.clear();
    }
    // Binding a kind again replaces its binding. The table returned must be registered before
    // another kind is bound, or the next call finds the old entries and drops this binding.
    if (PaletteRowsBinding* b = Bound(kind))
        *b = binding;
    else
        g_bound.emplace_back(kind, binding);
    table.insertPaletteRow = &InsertRow;
    table.deletePaletteRow = &DeleteRow;
    table.renamePaletteRow = &RenameRow;
    table.clearPaletteRows = &ClearRows;
    table.selectPaletteRow = &SelectRow;
    table.getPaletteSelection = &RowSelection;
    table.setPaletteRedraw = &SetRedraw;
    return table;
}
