/*
 * Holds the layer rows in one file-wide state and turns clicks, drags and drops on them into calls
 * on the store's layer operations. Changes come back the other way through the callbacks that
 * RegisterLayersList puts in the palettes table, which refresh, insert or remove single rows. A
 * row's index is also its record's index in the layer list, so the two orders must stay the same.
 * The highlights and selection marks exist here and not in the records, so a reload drops them and
 * callers that want them kept restore them by layer key. Changed passes word of new row contents
 * to the one listener.
 */
#include "color/LayersList.h"

#include "color/ColoursPalette.h"

#include "store/LayerCommands.h"
#include "store/NeutralServices.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/services/PaletteServices.h"
#include "store/services/ToolsServices.h"

#include <algorithm>
#include <cstring>

namespace {

LayersListState g_list;
void (*g_listener)() = nullptr;

void Changed()
{
    if (g_listener)
        g_listener();
}

// False for -1 as well, the value `current` has when no row is current, so callers can test and
// index without a separate check.
bool InRange(std::int32_t row)
{
    return row >= 0 && row < static_cast<std::int32_t>(g_list.rows.size());
}

std::uint32_t ColourOf(const LAYERREC& rec)
{
    // The components are 0-255 in one 16-bit word each.
    const std::uint32_t r = rec.rgb[0] & 0xFFu;
    const std::uint32_t g = rec.rgb[1] & 0xFFu;
    const std::uint32_t b = rec.rgb[2] & 0xFFu;
    // Red takes the low byte, as in a GDI COLORREF, so the pane can pass the value straight to its
    // drawing calls: components 255, 128, 0 give 0x000080FF.
    return r | (g << 8) | (b << 16);
}

// `selected` and `holdsSelection` keep their defaults because the record has neither; code that
// replaces a row has to carry them over, as RefreshLayerRow does.
LayerRow RowOf(const LAYERREC& rec)
{
    LayerRow row;
    row.hidden = (rec.flags & kLayerShown) == 0 ? 1 : 0;
    row.locked = (rec.flags & kLayerLocked) != 0 ? 1 : 0;
    row.colour = ColourOf(rec);
    row.key = rec.key;
    // The name is bounded by its 32-byte field whether or not it is terminated.
    row.name.assign(rec.name, strnlen(rec.name, sizeof rec.name));
    return row;
}

HSTORE PubStore() { return CurrentPub().store; }
std::int16_t PubLayers() { return CurrentPub().settings.layerListId; }

void CommitPending()
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) == lc::kNoErr && tools->commitUndo)
        tools->commitUndo();
}

}  // namespace

LayersListState& LayersList() { return g_list; }

void SetLayersListListener(void (*listener)()) { g_listener = listener; }

lc::ErrCode ReloadLayerRows(HSTORE store, std::int16_t listId)
{
    if (!store)
        store = PubStore();
    if (listId == -1 || listId == 0)
        listId = PubLayers();
    // Emptied before anything can fail, so the early returns leave no rows of a list shown before.
    g_list.rows.clear();
    g_list.current = -1;
    // No store or no layer list is an ordinary empty state and not an error. A publication whose
    // own list id is 0 or negative ends here too.
    if (!store || listId <= 0) {
        Changed();
        return lc::kNoErr;
    }
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 0, &list); err != lc::kNoErr) {
        Changed();
        return err;
    }
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    const std::int32_t currentKey = GetCurLayer();
    lc::ErrCode err = lc::kNoErr;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* element = nullptr;
        if (err = FSReadElement(list, i, &element, nullptr); err != lc::kNoErr)
            break;
        LAYERREC rec;
        // The record is copied out first, so that nothing reads the element's memory after its
        // release.
        std::memcpy(&rec, element, sizeof rec);
        lc::IgnoreCode(FSReleaseElement(list), "read only");
        g_list.rows.push_back(RowOf(rec));
        if (rec.key == currentKey)
            g_list.current = i;
    }
    lc::IgnoreCode(FSCloseList(list), "read only");
    // A read that fails part way discards the rows gathered so far: a partial list would look like
    // a publication with fewer layers.
    if (err != lc::kNoErr) {
        g_list.rows.clear();
        g_list.current = -1;
    } else if (g_list.current < 0 && !g_list.rows.empty()) {
        // Just the row falls back to 0; the publication's stored current layer key is left as it
        // is.
        g_list.current = 0;
    }
    if (InRange(g_list.current))
        g_list.rows[static_cast<std::size_t>(g_list.current)].selected = true;
    Changed();
    return err;
}

void RefreshLayerRow(std::int32_t index, bool insert)
{
    LAYERREC rec;
    // An index whose record cannot be read means that rows and records may no longer match, so
    // everything is rebuilt instead of one row.
    if (ReadLayerRecord(PubStore(), PubLayers(), index, &rec) != lc::kNoErr) {
        lc::IgnoreCode(ReloadLayerRows(0, -1), "the rows show what could be read");
        return;
    }
    LayerRow row = RowOf(rec);
    if (insert) {
        // An index past the end appends: 9 with four rows becomes 4.
        const auto at = std::clamp<std::int32_t>(index, 0,
                                                 static_cast<std::int32_t>(g_list.rows.size()));
        // A row of the same name counts as this layer's own, so a repeated insertion adds nothing
        // and the listener is not called.
        for (const LayerRow& r : g_list.rows)
            if (r.name == row.name)
                return;
        g_list.rows.insert(g_list.rows.begin() + at, row);
        // Keeps `current` on the same layer: with row 2 current, an insertion at 2 pushes that
        // layer down to row 3.
        if (g_list.current >= at)
            ++g_list.current;
    } else if (InRange(index)) {
        LayerRow& old = g_list.rows[static_cast<std::size_t>(index)];
        row.selected = old.selected;
        // A layer that is now hidden or locked loses its mark at once; otherwise the old mark
        // stands until UpdateLayersPalette counts again.
        row.holdsSelection = row.hidden || row.locked ? 0 : old.holdsSelection;
        old = row;
    }
    Changed();
}

void RemoveLayerRows(std::int32_t index)
{
    if (index == -1) {
        g_list.rows.clear();
        g_list.current = -1;
    } else if (InRange(index)) {
        g_list.rows.erase(g_list.rows.begin() + index);
        // Removing the current row leaves no current row until one is set. Removing a row above it
        // moves it up: with row 3 current, taking out row 1 makes it 2.
        if (g_list.current == index)
            g_list.current = -1;
        else if (g_list.current > index)
            --g_list.current;
    }
    Changed();
}

std::int32_t CountSelectedLayerRows()
{
    return static_cast<std::int32_t>(
        std::count_if(g_list.rows.begin(), g_list.rows.end(),
                      [](const LayerRow& r) { return r.selected; }));
}

// The buffer needs room for one key more than there are selected rows, since the ending 0 is
// written even when no key is. With row 2 current and rows 0, 1, 2 and 4 selected, the keys come
// from rows 2, 1, 0, 4.
std::int32_t GetSelectedLayerKeys(std::int32_t* keys)
{
    std::int32_t n = 0;
    const std::int32_t cur = g_list.current;
    if (InRange(cur) && g_list.rows[static_cast<std::size_t>(cur)].selected) {
        keys[n++] = g_list.rows[static_cast<std::size_t>(cur)].key;
        for (std::int32_t r = cur - 1; r >= 0; --r)
            if (g_list.rows[static_cast<std::size_t>(r)].selected)
                keys[n++] = g_list.rows[static_cast<std::size_t>(r)].key;
        for (std::int32_t r = cur + 1; r < static_cast<std::int32_t>(g_list.rows.size()); ++r)
            if (g_list.rows[static_cast<std::size_t>(r)].selected)
                keys[n++] = g_list.rows[static_cast<std::size_t>(r)].key;
    }
    keys[n] = 0;
    return n;
}

std::vector<std::int32_t> SelectedLayerKeys()
{
    std::vector<std::int32_t> keys(static_cast<std::size_t>(CountSelectedLayerRows()) + 1, 0);
    // Cut to what was really written. When the current row is not selected that is the 0 alone,
    // however many other rows are, so size() - 1 is the count of usable keys; DoLayersCommand
    // relies on this.
    keys.resize(static_cast<std::size_t>(GetSelectedLayerKeys(keys.data())) + 1);
    return keys;
}

bool NoDeletableLayerSelected()
{
    const std::int32_t n = CountSelectedLayerRows();
    if (n == 0)
        return true;
    // Several selected rows count as deletable even with the default layer among them.
    if (n > 1)
        return false;
    for (const LayerRow& r : g_list.rows)
        if (r.selected)
            return r.key == kDefaultLayerKey;
    return true;
}

// True for an empty list too, since none_of finds no hidden row in it; the same goes for
// AllLayerRowsUnlocked.
bool AllLayerRowsShown()
{
    return std::none_of(g_list.rows.begin(), g_list.rows.end(),
                        [](const LayerRow& r) { return r.hidden != 0; });
}

bool AllLayerRowsUnlocked()
{
    return std::none_of(g_list.rows.begin(), g_list.rows.end(),
                        [](const LayerRow& r) { return r.locked != 0; });
}

void ClickLayerRow(std::int32_t row, bool extend)
{
    if (!InRange(row))
        return;
    // Extending flips this one highlight and leaves the current layer alone. The current row can
    // thus end up unselected, and SelectedLayerKeys then gives no keys.
    if (extend) {
        LayerRow& r = g_list.rows[static_cast<std::size_t>(row)];
        r.selected = !r.selected;
        Changed();
        return;
    }
    // The old highlights are cleared here because SetCurrentLayerRow adds its row's highlight
    // without touching the others.
    for (LayerRow& r : g_list.rows)
        r.selected = false;
    lc::IgnoreCode(SetCurrentLayerRow(row), "a row in range");
}

lc::ErrCode SetCurrentLayerRow(std::int32_t row)
{
    if (!InRange(row))
        return lc::Fail(lc::kErrRefused);
    // The key is read from the stored record before anything is changed, so a row without a record
    // leaves both the publication and the rows as they were.
    std::int32_t key = 0;
    if (lc::ErrCode err = GetLayerKeyAtIndex(PubStore(), PubLayers(), row, &key);
        err != lc::kNoErr)
        return err;
    if (PubStore())
        CurrentPubChange()->settings.currentLayerKey = key;
    g_list.current = row;
    g_list.rows[static_cast<std::size_t>(row)].selected = true;
    Changed();
    return lc::kNoErr;
}

lc::ErrCode SelectLayerRow(std::int32_t key)
{
    std::int32_t index = -1;
    if (lc::ErrCode err = FindLayerIndex(PubStore(), PubLayers(), key, &index); err != lc::kNoErr)
        return err;
    return SetCurrentLayerRow(index);
}

// Changes the rows and not the layers, so a drag can pass over many rows before
// ApplyRowFlagsToLayers writes the result. With four rows, from 5 and to 1 cover rows 1 to 3.
std::int32_t SetLayerRowsState(std::int32_t from, std::int32_t to, LayerColumn column, bool on)
{
    // Without this return `last` would be -1 and the clamps below would have an upper bound under
    // their lower one.
    if (g_list.rows.empty())
        return 0;
    const auto last = static_cast<std::int32_t>(g_list.rows.size()) - 1;
    std::int32_t lo = std::clamp(std::min(from, to), 0, last);
    const std::int32_t hi = std::clamp(std::max(from, to), 0, last);
    std::int32_t changed = 0;
    for (; lo <= hi; ++lo) {
        LayerRow& r = g_list.rows[static_cast<std::size_t>(lo)];
        std::int32_t& word = column == kLayerEye ? r.hidden : r.locked;
        // `on` means shown in the eye column while the row stores hidden, so the wanted word is
        // the opposite there; for the lock both agree.
        const std::int32_t want = column == kLayerEye ? !on : on;
        if ((word != 0) == (want != 0))
            continue;
        word = want;
        ++changed;
    }
    if (changed)
        Changed();
    return changed;
}

lc::ErrCode ApplyRowFlagsToLayers(LayerColumn column)
{
    // The rows are copied first: each write tells the rows again.
    const std::vector<LayerRow> rows = g_list.rows;
    for (const LayerRow& r : rows) {
        const lc::ErrCode err =
            column == kLayerEye ? SetLayerShown(r.key, r.hidden ? 0 : 1)
                                : SetLayerLocked(r.key, r.locked ? 1 : 0);
        if (err != lc::kNoErr) {
            // Some layers took the new state and the others did not: show what is stored.
            std::vector<std::int32_t> selected;
            // The highlights are noted by key because the reload makes new rows and selects just
            // the current one.
            for (const LayerRow& s : g_list.rows)
                if (s.selected)
                    selected.push_back(s.key);
            lc::IgnoreCode(ReloadLayerRows(0, -1), "the write's code is the one answered");
            for (LayerRow& s : g_list.rows)
                s.selected = std::find(selected.begin(), selected.end(), s.key) != selected.end();
            Changed();
            return err;
        }
    }
    return lc::kNoErr;
}

lc::ErrCode ToggleLayerColumn(std::int32_t row, LayerColumn column, std::int32_t dragTo)
{
    if (!InRange(row))
        return lc::Fail(lc::kErrRefused);
    CommitPending();
    const LayerRow& r = g_list.rows[static_cast<std::size_t>(row)];
    // The state the click gives: the eye shows a hidden layer, the lock locks an unlocked one.
    const bool on = column == kLayerEye ? r.hidden != 0 : r.locked == 0;
    // The rows are set first because ApplyRowFlagsToLayers takes the states to write from them.
    // `r` is not used after this, as the writes can replace the rows it refers to.
    SetLayerRowsState(row, dragTo < 0 ? row : dragTo, column, on);
    const lc::ErrCode err = ApplyRowFlagsToLayers(column);
    NotifyLayersChanged();
    return err;
}

lc::ErrCode MoveOrCopySelectionToLayer(std::int32_t source, std::int32_t target, bool copy)
{
    if (!InRange(source) || !InRange(target) || source == target)
        return lc::kNoErr;
    const LayerRow& to = g_list.rows[static_cast<std::size_t>(target)];
    // A target that is just hidden, or just locked, is still accepted.
    if (to.hidden && to.locked)
        return lc::kNoErr;
    // Both keys are copied before the store is called, because its callbacks can insert or remove
    // rows and leave `to` pointing at nothing valid.
    const std::int32_t fromKey = g_list.rows[static_cast<std::size_t>(source)].key;
    const std::int32_t toKey = to.key;
    lc::ErrCode err = lc::kNoErr;
    if (fromKey != toKey) {
        if (copy) {
            // Set for the length of the copy, so that IsSegOnCopyFilterLayer accepts just the
            // objects of the source layer; -1 afterwards lets objects of any layer through again.
            g_list.copyFilterLayer = fromKey;
            err = CopySelectionToLayer(fromKey, toKey);
            g_list.copyFilterLayer = -1;
        } else {
            err = MoveSelectionToLayer(fromKey, toKey);
        }
        // The range is tested again because the operation may have changed the number of rows.
        if (err == lc::kNoErr && InRange(source) && InRange(target)) {
            g_list.rows[static_cast<std::size_t>(target)].holdsSelection = 1;
            g_list.rows[static_cast<std::size_t>(source)].holdsSelection = 0;
            g_list.rows[static_cast<std::size_t>(source)].selected = false;
        }
    }
    NotifyLayersChanged();
    Changed();
    return err;
}

lc::ErrCode DropLayerRows(std::int32_t position)
{
    std::vector<std::int32_t> keys;
    for (const LayerRow& r : g_list.rows)
        if (r.selected)
            keys.push_back(r.key);
    const auto count = static_cast<std::int32_t>(g_list.rows.size());
    if (keys.empty() || count == 0)
        return lc::kNoErr;
    const std::int32_t current = GetCurLayer();
    std::int32_t at = std::clamp(position, 0, count);
    lc::ErrCode err = lc::kNoErr;
    // Each layer's index is looked up anew, since the move before it may have shifted the records.
    // Dropping A and C of A B C D at 3 moves A to 2 (B C A D), then C from 1 to 2 (B A C D), so
    // the dragged layers keep their order.
    for (const std::int32_t key : keys) {
        std::int32_t index = -1;
        if (err = FindLayerIndex(PubStore(), PubLayers(), key, &index); err != lc::kNoErr)
            break;
        // Taken out above the drop position, the positions below it move up by one.
        std::int32_t target = at >= count ? count - 1 : (index < at ? at - 1 : at);
        target = std::clamp(target, 0, count - 1);
        if (err = MoveLayerInOrder(index, target); err != lc::kNoErr)
            break;
        at = target + 1;
    }
    // Done after a failed move too, because earlier moves may have gone through. The move's own
    // code takes precedence over the reload's.
    const lc::ErrCode reload = ReloadLayerRows(0, -1);
    for (LayerRow& r : g_list.rows)
        r.selected = std::find(keys.begin(), keys.end(), r.key) != keys.end();
    if (err == lc::kNoErr)
        err = reload;
    // The current layer is found by the key taken before the moves. This comes after the
    // highlights are restored, so its row ends up highlighted even when it was not one of the
    // dragged ones.
    lc::IgnoreCode(SelectLayerRow(current), "the current layer is still there");
    NotifyLayersChanged();
    return err;
}

void UpdateLayersPalette()
{
    const std::int16_t state = ToolStateOfTools();
    if (state >= 3 && state <= 5)
        return;
    // Remembers the one marked row from before the recount, or -1 for none or several, so that a
    // selection that has gone to another layer can be told from one that stayed.
    std::int32_t markedBefore = -1;
    std::int32_t marked = 0;
    for (std::size_t i = 0; i < g_list.rows.size(); ++i)
        if (g_list.rows[i].holdsSelection) {
            ++marked;
            markedBefore = static_cast<std::int32_t>(i);
        }
    if (marked != 1)
        markedBefore = -1;
    for (LayerRow& r : g_list.rows)
        r.holdsSelection = 0;
    std::int32_t lastKey = kNoLayerKey;
    const DocumentState& g = CurrentPub();
    // In the other tool states, or with no page objects, no row is marked again and the marks just
    // cleared stay off.
    if (state >= 6 && state <= 29 && g.pageObjects) {
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(g.pageObjects));
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint8_t* element = nullptr;
            // A failed read ends the scan, and the marks found up to there are kept.
            if (FSReadElement(g.pageObjects, i, &element, nullptr) != lc::kNoErr)
                break;
            SEGMENT seg;
            std::memcpy(&seg, element, sizeof seg);
            lc::IgnoreCode(FSReleaseElement(g.pageObjects), "read only");
            if (!IsSegmentSelected(seg))
                continue;
            for (LayerRow& r : g_list.rows)
                if (r.key == seg.layerKey)
                    r.holdsSelection = 1;
            lastKey = seg.layerKey;
        }
    }
    std::int32_t markedNow = -1;
    marked = 0;
    for (std::size_t i = 0; i < g_list.rows.size(); ++i)
        if (g_list.rows[i].holdsSelection) {
            ++marked;
            markedNow = static_cast<std::int32_t>(i);
        }
    // The current layer follows when the single marked row has changed, say from row 2 to row 4.
    // If the user makes another layer current while the same objects stay selected, both values
    // are equal and the choice is not overruled.
    if (g_list.followSelection == 1 && marked == 1 && markedNow != markedBefore &&
        lastKey != kNoLayerKey && lastKey != GetCurLayer()) {
        if (InRange(g_list.current))
            g_list.rows[static_cast<std::size_t>(g_list.current)].selected = false;
        lc::IgnoreCode(SelectLayerRow(lastKey), "a layer of the selection");
    }
    Changed();
}

// Answers 1 for a blocked tool state. A current layer that is shown and unlocked blocks nothing,
// nor does having no current row.
int ToolBlockedByLayers(std::int16_t toolState)
{
    if (InRange(g_list.current)) {
        const LayerRow& r = g_list.rows[static_cast<std::size_t>(g_list.current)];
        if (!r.hidden && !r.locked)
            return 0;
    } else {
        return 0;
    }
    // These four states are blocked when all rows are locked or all are hidden; the ranges 8-11
    // and 14-19 are blocked by the current layer's state alone.
    switch (toolState) {
    case 2: case 6: case 12: case 26: {
        const bool anyUnlocked = std::any_of(g_list.rows.begin(), g_list.rows.end(),
                                             [](const LayerRow& r) { return r.locked == 0; });
        const bool anyShown = std::any_of(g_list.rows.begin(), g_list.rows.end(),
                                          [](const LayerRow& r) { return r.hidden == 0; });
        return !anyUnlocked || !anyShown ? 1 : 0;
    }
    default:
        return (toolState >= 8 && toolState <= 11) || (toolState >= 14 && toolState <= 19) ? 1
                                                                                           : 0;
    }
}

void SetCopyFilterLayer(std::int32_t key) { g_list.copyFilterLayer = key; }

bool IsSegOnCopyFilterLayer(const SEGMENT& seg)
{
    // With no filter set, or no rows loaded, an object on any layer passes.
    return g_list.copyFilterLayer == -1 || g_list.rows.empty() ||
           seg.layerKey == g_list.copyFilterLayer;
}

lc::ErrCode RegisterLayersList()
{
    const PaletteServices* current = nullptr;
    // Starts from the table already registered, so entries filled in by others survive; just the
    // four layer row entries are replaced.
    PaletteServices table = GetServices(&current) == lc::kNoErr ? *current : NeutralPalettes();
    table.layerRowChanged = [](std::int32_t index) { RefreshLayerRow(index, false); };
    table.layerRowInserted = [](std::int32_t index) { RefreshLayerRow(index, true); };
    table.layerRowRemoved = [](std::int32_t index) { RemoveLayerRows(index); };
    table.selectLayerRow = [](std::int32_t index) {
        for (LayerRow& r : g_list.rows)
            r.selected = false;
        lc::IgnoreCode(SetCurrentLayerRow(index), "a row the store names");
    };
    return RegisterServices(table);
}
