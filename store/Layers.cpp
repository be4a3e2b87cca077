// Layers and the stacking order of page objects.
//
// Invariant: in every object list the objects of one layer stand together, and the runs
// follow the layer list from its last record (the bottom layer, drawn first) to its first.
// Every change keeps it:
//   1. New objects and moved objects are inserted at LayerInsertIndex of their layer.
//   2. Objects move in marked batches: their layer key becomes -2, FSMoveByPredicate with
//      MoveSegment moves them in their order to one index computed before the marking (the
//      store counts that index as the list stood before the move), and the mark is replaced.
//      A failed move changes no place, and the marks go back to the layers they replaced, so
//      no object is ever left carrying -2.
//   3. A change of the layer order re-sorts the current page at once (the layer commands) and
//      every other page lazily: MarkPagesForRestack sets the re-sort bit of every page record
//      and RestackPageIfMarked sorts a page when it becomes current.
// Proxies (frame flag bit 1) stand in the list for objects kept elsewhere; they do not count
// in the stacking order but are marked and moved with their layer.
#include "store/Layers.h"

#include "store/DefaultsRecord.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/services/ColorServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "platform/win/Gdi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A layer record stores both an index into this table and the RGB found there, so reordering the
// entries makes GetLayerColor disagree with records already written. Append rather than insert.
constexpr LayerRGB kLayerColors[kLayerColorCount] = {
    {0, 0, 0},       {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},
    {255, 0, 255},   {0, 255, 255},   {128, 128, 128}, {166, 202, 240}, {255, 129, 45},
    {0, 128, 0},     {0, 191, 191},   {191, 128, 64},  {128, 0, 0},     {128, 0, 255},
    {255, 128, 0},   {0, 0, 128},     {255, 0, 128},   {255, 128, 192}, {153, 0, 0},
    {128, 128, 0},   {255, 128, 128}, {153, 0, 51},    {128, 255, 128}, {230, 155, 0},
    {128, 0, 128},   {192, 192, 192},
};

// The runs of one object list that LayerInsertIndex answers from: each a layer's objects
// standing together, proxies left out (they end no run). Kept while the list's records stay
// as they were (its stamp), and brought along by an insert the store reports
// (FSListInsertedSince) or the caller tells (NoteLayerInsert), so that filling a page object
// by object, its layers in any order, walks the page once.
struct LayerRun {
    // Objects caught in a move carry kMovingLayerKey here for that time, and LayerOrderOf knows
    // that value.
    std::int32_t key;
    std::int32_t first;   // the index of the run's first object
    std::int32_t end;     // past its last object
};
// The list handle is not kept. The stamp alone decides whether the runs belong to a list, so the
// memo serves one list at a time and a list with another stamp replaces it.
struct InsertIndexMemo {
    std::uint64_t listStamp = 0;   // 0: nothing kept
    std::vector<LayerRun> runs;
};

// What the layer code caches about the current publication.
struct LayerCache {
    // -1 means not counted yet. CountLayers fills it, and adding or deleting a record of the
    // current publication adjusts it only once it is known.
    std::int32_t layerCount = -1;
    // The layer whose colour index was answered last, -1 for none. It is cleared apart from the
    // brush, which depends on the colour alone and can outlive it.
    std::int32_t brushKey = -1;
    std::int16_t brushColorIndex = -1;
    // Tells "no brush yet" from "a black brush": brushColor starts as black, so without this flag
    // a first layer coloured {0, 0, 0} would compare equal and get no brush.
    bool brushBuilt = false;
    LayerRGB brushColor{0, 0, 0};
    HBRUSH brush = 0;
    LayerRGB popupColor{0, 0, 0};
    InsertIndexMemo insertIndex;
};

// One cache for the whole process. Nothing in it says which publication it describes, so
// InvalidateLayerCache has to run when the counted layers or the cached runs stop being the
// current ones.
LayerCache& Cache()
{
    static LayerCache cache;
    return cache;
}

bool SameColor(const LayerRGB& a, const LayerRGB& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

LayerRGB ColorOf(const LAYERREC& rec)
{
    return LayerRGB{rec.rgb[0], rec.rgb[1], rec.rgb[2]};
}

// Packs to 0x00BBGGRR, with red in the low byte: {166, 202, 240} gives 0x00F0CAA6.
std::uint32_t ColorRefOf(const LayerRGB& c)
{
    return (static_cast<std::uint32_t>(c.blue & 0xFF) << 16) |
           (static_cast<std::uint32_t>(c.green & 0xFF) << 8) | (c.red & 0xFFu);
}

bool PublicationOpen(const ToolsServices& tools)
{
    return tools.toolState() != 1;
}

bool OnMasterPage()
{
    return (CurrentPub().settings.options916 & kDefaultsOnMasterPage) != 0;
}

// The layer list of the current publication, opened read-only.
lc::ErrCode OpenCurrentLayerList(HSTORELIST* list)
{
    const DocumentState& g = CurrentPub();
    return FSOpenList(g.store, g.settings.layerListId, 0, list);
}

// Turns an index outside the list into kErrRefused before the store is asked. The test for
// negative values stands first, so the cast to unsigned sees values from 0 up.
lc::ErrCode LockLayer(HSTORELIST list, std::int32_t index, std::uint8_t** element)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= FSGetListElementCount(list))
        return lc::Fail(lc::kErrRefused);
    return FSReadElement(list, index, element, nullptr);
}

// One open of the layer list `listId` of `store`.
lc::ErrCode ReadLayerOf(HSTORE store, std::int16_t listId, std::int32_t key, LAYERREC* out,
                        std::int32_t* index)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const std::int32_t at = FSIndexOfId(list, key);
    if (at < 0)
        return lc::Fail(lc::kErrRefused);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = LockLayer(list, at, &element); err != lc::kNoErr)
        return err;
    // Copied out, because the list closes on return and the element pointer belongs to the open
    // list.
    std::memcpy(out, element, sizeof *out);
    if (index)
        *index = at;
    return lc::kNoErr;
}

// One open of the layer list: drawing asks the shown state of every object's layer.
lc::ErrCode ReadLayerByKey(std::int32_t key, LAYERREC* out, std::int32_t* index)
{
    const DocumentState& g = CurrentPub();
    return ReadLayerOf(g.store, g.settings.layerListId, key, out, index);
}

// The object at `index` of `list`, locked; null past the end or on a store error.
SEGMENT* SegAt(HSTORELIST list, std::int32_t index)
{
    std::uint8_t* element = nullptr;
    if (FSReadElement(list, index, &element, nullptr) != lc::kNoErr)
        return nullptr;
    return reinterpret_cast<SEGMENT*>(element);
}

// Signed, so that counts compare properly with indexes that run down to -1 and with the special
// answers -1 and -2.
std::int32_t CountOf(HSTORELIST list)
{
    return static_cast<std::int32_t>(FSGetListElementCount(list));
}

// The position of layer `key` in the layer order: -2 for the moving mark, -1 when unknown.
std::int32_t LayerOrderOf(HSTORELIST layers, std::int32_t key)
{
    if (key == kMovingLayerKey)
        return kMovingLayerKey;
    return FSIndexOfId(layers, key);
}

// Remembers an object by its key and not by its index, since a move shifts indexes. FSIndexOfId
// finds the object again wherever it ends up.
struct SavedLayer {
    std::int32_t objectKey;
    std::int32_t layerKey;
};

// SetSegLayer's walk; `saved` (may be null) gets the key and old layer of every object changed.
lc::ErrCode RelayerObjects(HSTORELIST list, std::int32_t from, std::int32_t to, bool all,
                           bool selectedOnly, std::vector<SavedLayer>* saved)
{
    if (!FSGetListFields(list))
        return lc::Fail(lc::kErrBadHandle);
    const std::int32_t count = CountOf(list);
    bool inRun = false;
    for (std::int32_t i = 0; i < count; ++i) {
        SEGMENT* seg = SegAt(list, i);
        // SegAt drops the error code, so the list is asked for it here.
        if (!seg)
            return FSIterStatus(list);
        const std::int32_t layer = seg->layerKey;
        if (selectedOnly) {
            if (!IsSegmentSelected(*seg))
                continue;
            if (!all && layer != from) {
                // The objects of a layer stand together, so the first selected object of another
                // layer after a match ends the search. With selected objects of layers 5, 5, 7 and
                // from = 5, two are changed and the walk stops at the 7. Unselected objects in
                // between are skipped above and do not end it.
                if (inRun)
                    break;
                continue;
            }
            inRun = true;
        } else if (!all && layer != from) {
            continue;
        }
        // Noted before the record changes, so that an object whose dirty marking then fails is in
        // the list too and RestoreLayers can put it back.
        if (saved)
            saved->push_back(SavedLayer{seg->key, layer});
        seg->layerKey = to;
        if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// Undoes a marking as far as it can: an object no longer in the list or not readable is passed
// over, and the rest still get their old layer. It reports nothing, because its callers already
// return the error that led here.
void RestoreLayers(HSTORELIST list, const std::vector<SavedLayer>& saved)
{
    for (const SavedLayer& s : saved) {
        const std::int32_t index = FSIndexOfId(list, s.objectKey);
        if (index < 0)
            continue;
        if (SEGMENT* seg = SegAt(list, index)) {
            seg->layerKey = s.layerKey;
            lc::IgnoreCode(MarkListDirty(list), "the record is in memory either way");
        }
    }
    lc::IgnoreCode(FSReleaseElement(list), "nothing else holds it");
}

// Called before and after a move, so that the blocks the objects affected at the old place and
// those they affect at the new one are both marked. The recomputing is left to the caller.
void MarkWrapOf(const ToolsServices& tools, HSTORELIST list, const std::vector<SavedLayer>& saved)
{
    for (const SavedLayer& s : saved) {
        const std::int32_t index = FSIndexOfId(list, s.objectKey);
        if (index >= 0)
            if (const SEGMENT* seg = SegAt(list, index))
                tools.markWrapAffectedBlocks(seg);
    }
}

// Moves the objects marked -2 to `at`, then gives them `key`. On failure the marks go back
// to `saved` (when given) or to `key`.
lc::ErrCode MoveMarked(HSTORELIST list, std::int32_t at, std::int32_t key,
                       const std::vector<SavedLayer>* saved)
{
    // An index at or past the end becomes -2, the store's way of saying "at the end". In a list of
    // 10 objects an `at` of 10 turns into -2, and an `at` that is already -2 passes unchanged.
    if (at >= CountOf(list))
        at = -2;
    lc::ErrCode moved = FSMoveByPredicate(list, &MoveSegmentPredicate, list, at, nullptr);
    // The marked objects may come from several layers, as when MoveObjectsToLayer takes all of
    // them, so one key could not undo the marking. The saved pairs can.
    if (moved != lc::kNoErr && saved) {
        RestoreLayers(list, *saved);
        return moved;
    }
    // Replaces the mark after a successful move. It is also the undo after a failed one without
    // `saved`: those callers marked the objects of `key` itself, so `key` is the layer they had
    // before. A failed move keeps its own error code.
    if (lc::ErrCode err = RelayerObjects(list, kMovingLayerKey, key, false, false, nullptr);
        err != lc::kNoErr && moved == lc::kNoErr)
        moved = err;
    lc::IgnoreCode(FSReleaseElement(list), "nothing else holds it");
    return moved;
}

// The page and master lists of the publication may be 0, in which case there is nothing to redraw.
void InvalLayer(const ToolsServices& tools, HSTORELIST list, std::int32_t key)
{
    if (list)
        tools.invalLayerSegs(list, key);
}

// Draws handles and does not erase them. Proxies are left out, since the object they stand for is
// kept elsewhere.
void DrawLayerHandles(const ToolsServices& tools, HSTORELIST list, std::int32_t key)
{
    if (!list)
        return;
    const std::int32_t count = CountOf(list);
    for (std::int32_t i = 0; i < count; ++i) {
        const SEGMENT* seg = SegAt(list, i);
        if (!seg)
            break;
        if (seg->layerKey == key && !IsLayerProxy(*seg) && IsSegmentSelected(*seg))
            tools.drawSegHandles(seg, 1);
    }
    lc::IgnoreCode(FSReleaseElement(list), "read only");
}

lc::ErrCode ReopenMasterList(HSTORELIST* slot, std::int16_t writable)
{
    if (!slot)
        return lc::Fail(lc::kErrRefused);
    const DocumentState& g = CurrentPub();
    // While the slot shares its handle with the current page, closing it would take the list away
    // from the page, so the slot just lets go of it. In both cases it is zeroed before the open
    // and does not keep the old handle.
    if (*slot && *slot != g.pageObjects)
        lc::IgnoreCode(FSCloseList(*slot), "reopened below");
    *slot = 0;
    return FSOpenList(g.store, g.master.page.objectListId, writable, slot);
}

}   // namespace

// ---- Current layer and caches ----------------------------------------------------------------

std::int32_t GetCurLayer()
{
    // Without an open store the settings describe no publication, so the answer is kNoLayerKey and
    // not a leftover key.
    const DocumentState& g = CurrentPub();
    return g.store ? g.settings.currentLayerKey : kNoLayerKey;
}

// Walks no records: the store's element count is fetched once and kept. When the list cannot be
// opened the answer is 0, but the cache stays at -1, so the next call tries again.
std::int32_t CountLayers()
{
    LayerCache& cache = Cache();
    if (cache.layerCount >= 0)
        return cache.layerCount;
    HSTORELIST list = 0;
    if (OpenCurrentLayerList(&list) != lc::kNoErr)
        return 0;
    cache.layerCount = CountOf(list);
    lc::IgnoreCode(FSCloseList(list), "read-only");
    return cache.layerCount;
}

// Forgets what was derived from the layer records and object lists. The brush, its colour and the
// popup colour stay: GetLayerBrushColor compares colours before it reuses the brush, and
// DeleteLayerBrush is what releases it.
void InvalidateLayerCache()
{
    LayerCache& cache = Cache();
    cache.layerCount = -1;
    cache.brushKey = -1;
    cache.brushColorIndex = -1;
    cache.insertIndex = InsertIndexMemo{};
}

// ---- Lookups ---------------------------------------------------------------------------------

lc::ErrCode FindLayerIndex(HSTORE store, std::int16_t listId, std::int32_t key,
                           std::int32_t* index)
{
    if (!index)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const std::int32_t at = FSIndexOfId(list, key);
    // An unknown key leaves `*index` as it was, so the caller has to look at the code before the
    // index.
    if (at < 0)
        return lc::Fail(lc::kErrRefused);
    *index = at;
    return lc::kNoErr;
}

// Checks no range itself. An index outside the list comes back as the refusal of LockLayer, by way
// of ReadLayerRecord, and `*key` is then left alone.
lc::ErrCode GetLayerKeyAtIndex(HSTORE store, std::int16_t listId, std::int32_t index,
                               std::int32_t* key)
{
    LAYERREC rec;
    if (!key)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = ReadLayerRecord(store, listId, index, &rec); err != lc::kNoErr)
        return err;
    *key = rec.key;
    return lc::kNoErr;
}

// The walk starts at the top layer, so of two layers with the same name the upper one is found.
// Upper and lower case differ.
lc::ErrCode FindLayerIndexByName(HSTORE store, std::int16_t listId, const char* name,
                                 std::int32_t* index)
{
    if (!name || !index)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const std::int32_t count = CountOf(list);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = LockLayer(list, i, &element); err != lc::kNoErr)
            return err;
        LAYERREC rec;
        // Works on a copy, because the terminator set next must not reach the stored record.
        std::memcpy(&rec, element, sizeof rec);
        rec.name[sizeof rec.name - 1] = '\0';   // a damaged record is not read past its name
        // Compares at most as many characters as a stored name can hold, so a longer `name`
        // matches a layer that agrees with it up to that length.
        if (std::strncmp(rec.name, name, sizeof rec.name - 1) == 0) {
            *index = i;
            return lc::kNoErr;
        }
    }
    return lc::Fail(lc::kErrRefused);
}

// Opens the list twice, once to find the index and once to read the key there, so the list must
// not change between the two steps.
lc::ErrCode FindLayerKeyByName(HSTORE store, std::int16_t listId, const char* name,
                               std::int32_t* key)
{
    std::int32_t index = -1;
    if (!key)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = FindLayerIndexByName(store, listId, name, &index); err != lc::kNoErr)
        return err;
    return GetLayerKeyAtIndex(store, listId, index, key);
}

// ---- Records -----------------------------------------------------------------------------

lc::ErrCode ReadLayerRecord(HSTORE store, std::int16_t listId, std::int32_t index, LAYERREC* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = LockLayer(list, index, &element); err != lc::kNoErr)
        return err;
    std::memcpy(out, element, sizeof *out);
    return lc::kNoErr;
}

// Overwrites one record and does what the change asks for on screen. Services come first, so that
// a missing one fails before anything is written; deselecting and invalidating run while the
// record still has its old flags; handles and the palette row follow the write.
lc::ErrCode WriteLayerRecord(HSTORE store, std::int16_t listId, std::int32_t index,
                             const LAYERREC& record)
{
    const DocumentState& g = CurrentPub();
    // A record of another store is simply written: no redraw, no deselection and no palette row.
    const bool isCurrent = store == g.store;
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    const EditServices* edit = nullptr;
    bool effects = false;
    if (isCurrent) {
        if (lc::ErrCode err = GetServices(&tools, &palettes); err != lc::kNoErr)
            return err;
        effects = PublicationOpen(*tools);
        // The editing services are needed for deselecting alone, so with no publication open their
        // absence does not stop the write.
        if (effects)
            if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
                return err;
    }

    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = LockLayer(list, index, &element); err != lc::kNoErr)
        return err;
    // Kept as a copy, because the element is overwritten below while the old key is still needed
    // afterwards.
    LAYERREC old;
    std::memcpy(&old, element, sizeof old);

    const bool colorChanged = old.colorIndex != record.colorIndex ||
                              !SameColor(ColorOf(old), ColorOf(record));
    // The exclusive or leaves a bit set where the old and new flags differ, so this is true for
    // showing as well as for hiding.
    const bool shownChanged = ((old.flags ^ record.flags) & kLayerShown) != 0;
    const bool nowShown = (record.flags & kLayerShown) != 0;
    if (effects) {
        const bool hides = shownChanged && !nowShown;
        const bool locks = (old.flags & kLayerLocked) == 0 && (record.flags & kLayerLocked) != 0;
        // Objects on a hidden or locked layer may not stay selected. The old key is used, since
        // the key in `record` may be another one and is not what gets stored.
        if (hides || locks)
            edit->deselectLayerObjects(old.key);
        if (shownChanged) {
            InvalLayer(*tools, g.pageObjects, old.key);
            // While a master page is being edited the page list alone is invalidated. On an
            // ordinary page the master's objects show as well and are invalidated with it.
            if (!OnMasterPage())
                InvalLayer(*tools, g.masterObjects, old.key);
        }
    }
    // Makes the next GetLayerBrushColor read the record again. The brush itself is kept until that
    // call finds that the colour differs.
    if (colorChanged) {
        LayerCache& cache = Cache();
        cache.brushKey = -1;
        cache.brushColorIndex = -1;
    }

    // The stored key is the record's id: a record written over another keeps the target's.
    LAYERREC written = record;
    written.key = old.key;
    std::memcpy(element, &written, sizeof written);
    FSSetListChanged(list);
    if (lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list)); err != lc::kNoErr)
        return err;

    // Comes after the write, so that a brush asked for during the drawing is built from the new
    // colour. A hidden layer has no handles to redraw.
    if (effects && colorChanged && nowShown)
        DrawLayerHandles(*tools, g.pageObjects, old.key);
    if (isCurrent)
        palettes->layerRowChanged(index);
    return lc::kNoErr;
}

// Inserts a record and lets the store choose its key. The caller's `record` gets that key back,
// whatever key it came with.
lc::ErrCode AddLayerRecord(HSTORE store, std::int16_t listId, std::int32_t index,
                           LAYERREC* record, std::int16_t makeCurrent)
{
    if (!record)
        return lc::Fail(lc::kErrRefused);
    const bool isCurrent = store == CurrentPub().store;
    const PaletteServices* palettes = nullptr;
    if (isCurrent)
        if (lc::ErrCode err = GetServices(&palettes); err != lc::kNoErr)
            return err;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSInsertElements(list, index, 1, 1, &element); err != lc::kNoErr)
        return err;
    // The new element carries the id the store gave it. It has to be read before the copy below
    // overwrites it, or the record would lose the id that lookups go by.
    const auto key = static_cast<std::int32_t>(lc::LoadLE32(element + offsetof(LAYERREC, key)));
    record->key = key;
    std::memcpy(element, record, sizeof *record);
    FSSetListChanged(list);
    if (lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list)); err != lc::kNoErr)
        return err;
    // Asked of the list and not taken from `index`, so that the palette hears the row where the
    // record really stands.
    const std::int32_t at = FSCurrentIndex(list);

    if (isCurrent) {
        LayerCache& cache = Cache();
        // An unknown count stays at -1. Raising it would give 0, which CountLayers would take for
        // a real count.
        if (cache.layerCount >= 0)
            ++cache.layerCount;
        palettes->layerRowInserted(at);
        if (makeCurrent)
            CurrentPubChange()->settings.currentLayerKey = key;
    }
    return lc::kNoErr;
}

// Removes the record alone. Its objects have to be moved or deleted first, with RemoveLayerObjects
// or ApplyToAllPages: an object left with a key missing from the layer list can make
// LayerInsertIndex refuse with -1.
lc::ErrCode DeleteLayerRecord(HSTORE store, std::int16_t listId, std::int32_t index)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = LockLayer(list, index, &element); err != lc::kNoErr)
        return err;
    const auto key = static_cast<std::int32_t>(lc::LoadLE32(element + offsetof(LAYERREC, key)));
    // The default layer cannot be deleted, so a publication that has it keeps at least one layer.
    if (key == kDefaultLayerKey)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = FSChangeElements(list, 1, index, 1, 0, 0); err != lc::kNoErr)
        return err;
    if (store == CurrentPub().store) {
        LayerCache& cache = Cache();
        // The test covers both an unknown count of -1 and a count of 0, neither of which may go
        // down.
        if (cache.layerCount > 0)
            --cache.layerCount;
        if (cache.brushKey == key) {
            cache.brushKey = -1;
            cache.brushColorIndex = -1;
        }
    }
    return lc::kNoErr;
}

// `to` is the index the record has after the move. Only the layer list changes here; the objects
// are brought into the new order by MoveLayerObjects for one list, or by MarkPagesForRestack for
// the pages.
lc::ErrCode MoveLayerRecord(HSTORE store, std::int16_t listId, std::int32_t from, std::int32_t to)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const std::int32_t count = CountOf(list);
    if (from < 0 || from >= count || to < 0 || to >= count)
        return lc::Fail(lc::kErrRefused);
    if (from == to)
        return lc::kNoErr;
    // The store counts the target index as the list stands before the move.
    const std::int32_t before = to > from ? to + 1 : to;
    // In a list of 5, moving 1 to 3 asks for index 4, since the record still counts at its old
    // place; moving 1 to 4 would ask for 5, which is the end and is sent as -2. Moving 3 to 1 asks
    // for 1.
    return FSChangeElements(list, 3, from, 1, 0, before == count ? -2 : before);
}

void TakeNextLayerColor(LAYERREC* record)
{
    if (!record)
        return;
    CurrentPubChange change;
    DEFAULTSREC& settings = change->settings;
    // The remainder is taken on reading as well as on storing, so a stored value beyond the table
    // still picks an entry. With nextLayerColor at 3 the record gets {0, 0, 255}, and 4 is stored
    // for the next layer.
    const std::uint8_t index = settings.nextLayerColor % kLayerColorCount;
    const LayerRGB& c = kLayerColors[index];
    record->colorIndex = index;
    record->rgb[0] = c.red;
    record->rgb[1] = c.green;
    record->rgb[2] = c.blue;
    settings.nextLayerColor = static_cast<std::uint8_t>((index + 1) % kLayerColorCount);
}

// ---- Shown and locked ------------------------------------------------------------------------

std::int16_t IsLayerShown(std::int32_t key)
{
    LAYERREC rec;
    // A layer that cannot be read counts as shown, so objects with an unknown key do not vanish
    // from view.
    if (ReadLayerByKey(key, &rec, nullptr) != lc::kNoErr)
        return 1;
    return (rec.flags & kLayerShown) != 0 ? 1 : 0;
}

std::int16_t IsLayerLocked(std::int32_t key)
{
    LAYERREC rec;
    // A layer that cannot be read counts as locked here, whereas IsLayerEditableOf calls the same
    // layer editable. Neither answer can be derived from the other for an unknown key.
    if (ReadLayerByKey(key, &rec, nullptr) != lc::kNoErr)
        return 1;
    return (rec.flags & kLayerLocked) != 0 ? 1 : 0;
}

// Takes the publication as an argument, so it also works for one that is not current. Without a
// store or a readable record it answers 1; otherwise the layer must be both shown and unlocked.
std::int16_t IsLayerEditableOf(const DocumentState& pub, std::int32_t key)
{
    LAYERREC rec;
    if (!pub.store || ReadLayerOf(pub.store, pub.settings.layerListId, key, &rec, nullptr) != lc::kNoErr)
        return 1;
    return (rec.flags & kLayerShown) != 0 && (rec.flags & kLayerLocked) == 0 ? 1 : 0;
}

std::int16_t IsLayerEditable(std::int32_t key)
{
    return IsLayerEditableOf(CurrentPub(), key);
}

namespace {

// Common path of showing and locking. It goes through WriteLayerRecord, so that deselecting,
// redrawing and the palette row follow from the flag change.
lc::ErrCode SetLayerFlag(std::int32_t key, std::uint16_t bit, std::int16_t on)
{
    LAYERREC rec;
    std::int32_t index = -1;
    if (lc::ErrCode err = ReadLayerByKey(key, &rec, &index); err != lc::kNoErr)
        return err;
    const std::uint16_t flags =
        on ? static_cast<std::uint16_t>(rec.flags | bit) : static_cast<std::uint16_t>(rec.flags & ~bit);
    // Setting a flag to the value it has ends here, which spares the write and the palette update.
    if (flags == rec.flags)
        return lc::kNoErr;
    rec.flags = flags;
    const DocumentState& g = CurrentPub();
    return WriteLayerRecord(g.store, g.settings.layerListId, index, rec);
}

}   // namespace

lc::ErrCode SetLayerShown(std::int32_t key, std::int16_t shown)
{
    return SetLayerFlag(key, kLayerShown, shown);
}

lc::ErrCode SetLayerLocked(std::int32_t key, std::int16_t locked)
{
    return SetLayerFlag(key, kLayerLocked, locked);
}

// ---- Colours and the brush -------------------------------------------------------------------

void GetLayerColor(std::int16_t index, LayerRGB* out)
{
    if (!out)
        return;
    // Table indexes give the fixed colour, kLayerCustomColor gives what SetPopupColor stored last,
    // and other values give black. The RGB in a layer record is not consulted.
    if (index >= 0 && index < static_cast<std::int16_t>(kLayerColorCount))
        *out = kLayerColors[index];
    else if (index == static_cast<std::int16_t>(kLayerCustomColor))
        *out = Cache().popupColor;
    else
        *out = LayerRGB{0, 0, 0};
}

std::uint32_t GetLayerColorRef(std::int16_t index)
{
    LayerRGB c;
    GetLayerColor(index, &c);
    return ColorRefOf(c);
}

// Answers the layer's colour index and, along the way, makes the cached brush match that layer.
// Callers that draw ask this first and then take the brush from GetLayerBrush.
std::int16_t GetLayerBrushColor(std::int32_t key)
{
    LayerCache& cache = Cache();
    // The second test is needed because a cleared cache holds key -1: asking for layer -1 would
    // otherwise count as a hit.
    if (key == cache.brushKey && cache.brushColorIndex >= 0)
        return cache.brushColorIndex;
    LAYERREC rec;
    if (ReadLayerByKey(key, &rec, nullptr) != lc::kNoErr)
        return -1;
    cache.brushKey = key;
    cache.brushColorIndex = static_cast<std::int16_t>(rec.colorIndex);
    const LayerRGB color = ColorOf(rec);
    // The brush goes by colour and not by layer, so going from one layer to another of the same
    // colour reuses it.
    if (!cache.brushBuilt || !SameColor(color, cache.brushColor)) {
        // From here on the old handle is dead, so a brush taken from GetLayerBrush must not be
        // kept across a call for a layer of another colour.
        if (cache.brush)
            DeleteObject(cache.brush);
        cache.brush = CreateSolidBrush(ColorRefOf(color));
        cache.brushColor = color;
        cache.brushBuilt = true;
    }
    return cache.brushColorIndex;
}

// The brush stays the property of the cache, and callers must not delete it. It is 0 before the
// first GetLayerBrushColor and after DeleteLayerBrush.
HBRUSH GetLayerBrush()
{
    return Cache().brush;
}

void GetLayerBrushRGB(LayerRGB* out)
{
    if (out)
        *out = Cache().brushColor;
}

void DeleteLayerBrush()
{
    LayerCache& cache = Cache();
    if (cache.brush)
        DeleteObject(cache.brush);
    cache.brush = 0;
    cache.brushBuilt = false;
    // The key goes together with the brush. If it stayed, GetLayerBrushColor would find a hit,
    // return early and leave the brush at 0.
    cache.brushKey = -1;
    cache.brushColorIndex = -1;
}

void SetPopupColor(const LayerRGB& rgb)
{
    Cache().popupColor = rgb;
}

// ---- Objects and layers ------------------------------------------------------------------------

extern "C" int MoveSegment(SEGMENT* seg)
{
    return seg && seg->layerKey == kMovingLayerKey ? 1 : 0;
}

// Gives MoveSegment the untyped signature that the store's move and filter calls take.
int MoveSegmentPredicate(void* record)
{
    return MoveSegment(static_cast<SEGMENT*>(record));
}

bool IsLayerProxy(const SEGMENT& seg)
{
    return (seg.frameFlags & kFrameIsContent) != 0;
}

// Finds the layer of a story through the first text object that shows the block. kNoLayerKey means
// that no such object was found in this list.
std::int32_t GetStoryLayer(HSTORELIST list, std::int32_t blockEntryId)
{
    const std::int32_t count = CountOf(list);
    for (std::int32_t i = 0; i < count; ++i) {
        const SEGMENT* seg = SegAt(list, i);
        if (!seg)
            break;
        if (GetSegKind(*seg) != kSegKindText || seg->text.blockEntryId != blockEntryId)
            continue;
        std::int32_t layer = seg->layerKey;
        // A proxy answers with the layer of the frame that holds it. If that frame is not in the
        // list, the proxy's own layer stands.
        if (IsLayerProxy(*seg)) {
            const std::int32_t frame = FSIndexOfId(list, seg->frameKey);
            if (frame >= 0)
                if (const SEGMENT* f = SegAt(list, frame))
                    layer = f->layerKey;
        }
        lc::IgnoreCode(FSReleaseElement(list), "read only");
        return layer;
    }
    lc::IgnoreCode(FSReleaseElement(list), "read only");
    return kNoLayerKey;
}

bool SameLayer(std::int32_t a, std::int32_t b)
{
    const HSTORELIST list = CurrentPub().pageObjects;
    const SEGMENT* first = SegAt(list, a);
    if (!first)
        return false;
    // Copied before the second read, which may take the place of the first locked element.
    const std::int32_t layer = first->layerKey;
    const SEGMENT* second = SegAt(list, b);
    const bool same = second && second->layerKey == layer;
    lc::IgnoreCode(FSReleaseElement(list), "read only");
    return same;
}

// Changes layer keys and leaves the objects where they stand, so keeping each layer's objects
// together is up to the caller. A nonzero `all` makes `from` meaningless, and a nonzero
// `clipboard` replaces `list`.
lc::ErrCode SetSegLayer(HSTORELIST list, std::int32_t from, std::int32_t to, std::int16_t all,
                        std::int16_t selectedOnly, std::int16_t clipboard)
{
    if (clipboard) {
        const EditServices* edit = nullptr;
        if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
            return err;
        list = edit->clipboardObjectList();
    }
    const lc::ErrCode err = RelayerObjects(list, from, to, all != 0, selectedOnly != 0, nullptr);
    lc::IgnoreCode(FSReleaseElement(list), "nothing else holds it");
    return err;
}

namespace {

// The runs of the list by one walk; false when an element cannot be read.
bool BuildRuns(HSTORELIST list, std::vector<LayerRun>* runs)
{
    runs->clear();
    const std::int32_t count = CountOf(list);
    for (std::int32_t i = 0; i < count; ++i) {
        const SEGMENT* seg = SegAt(list, i);
        if (!seg)
            return false;
        if (IsLayerProxy(*seg))
            continue;
        // Objects of layers 7, 7, proxy, 7, 3 give the runs {7, 0, 4} and {3, 4, 5}: the proxy
        // makes no run of its own but lies within the first one.
        if (!runs->empty() && runs->back().key == seg->layerKey)
            runs->back().end = i + 1;
        else
            runs->push_back(LayerRun{seg->layerKey, i, i + 1});
    }
    return true;
}

// Brings the runs along after `seg` went in at `at`; false when they cannot follow (an object
// inside another layer's run splits it: the runs are walked again then).
bool FollowInsert(std::vector<LayerRun>& runs, std::int32_t at, const SEGMENT& seg)
{
    // With the runs {7, 0, 3} and {3, 3, 5}, an object of layer 7 put in at 3 gives {7, 0, 4} and
    // {3, 4, 6}. One of layer 3 at the same place gives {7, 0, 3} and {3, 3, 6}, and one of layer
    // 5 gets a new run {5, 3, 4} between them.
    const bool proxy = IsLayerProxy(seg);
    const std::int32_t key = seg.layerKey;
    std::size_t next = runs.size();   // the first run from `at` on
    bool inside = false;              // within a run of its own layer
    for (std::size_t i = 0; i < runs.size(); ++i) {
        LayerRun& r = runs[i];
        // Strictly inside: an insert right at a run's first object or right after its last one
        // splits nothing. A proxy may go in anywhere, since it does not end a run.
        if (!proxy && r.first < at && r.end > at) {
            if (r.key != key)
                return false;
            inside = true;
        }
        // A run that starts at or after the insert moves up by one as a whole. One that merely
        // spans it grows at its end below.
        if (r.first >= at) {
            next = std::min(next, i);
            ++r.first;
        }
        if (r.end > at)
            ++r.end;
    }
    // A proxy shifts the runs and belongs to none, and an object inside its own run was counted
    // when that run's end moved.
    if (proxy || inside)
        return true;
    // The end is set from `at` and not raised by one, because proxies may stand between the run
    // and the new object. A run ending at 3 with a proxy at 3 and the object put in at 4 now ends
    // at 5.
    if (next > 0 && runs[next - 1].key == key)
        runs[next - 1].end = at + 1;
    else if (next < runs.size() && runs[next].key == key)
        runs[next].first = at;
    else
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(next), LayerRun{key, at, at + 1});
    return true;
}

// The most inserted records brought along one by one; more are walked again.
constexpr std::int32_t kMostFollowed = 64;

// The kept runs made to describe the list as it is now; false when its elements cannot be
// read.
bool CurrentRuns(HSTORELIST list)
{
    InsertIndexMemo& m = Cache().insertIndex;
    const std::uint64_t now = FSListStamp(list);
    if (m.listStamp != 0 && m.listStamp == now)
        return true;
    std::int32_t at = 0;
    std::int32_t count = 0;
    // The store answers whether the change since the kept stamp was an insert, and where. Other
    // changes, and inserts above the limit, lead to the full walk below.
    if (m.listStamp != 0 && FSListInsertedSince(list, m.listStamp, &at, &count) &&
        count <= kMostFollowed) {
        bool followed = true;
        // The records are taken in list order, so each sees the runs as if those before it had
        // just gone in: three records inserted at 10 are followed at 10, 11 and 12.
        for (std::int32_t i = 0; i < count && followed; ++i) {
            const SEGMENT* seg = SegAt(list, at + i);
            followed = seg && FollowInsert(m.runs, at + i, *seg);
        }
        if (followed) {
            m.listStamp = now;
            return true;
        }
    }
    // The runs may be half shifted at this point. The stamp is cleared before the walk and set
    // after it, so a failed walk leaves nothing that looks valid.
    m.listStamp = 0;
    if (!BuildRuns(list, &m.runs)) {
        m.runs.clear();
        return false;
    }
    m.listStamp = now;
    return true;
}

// The end of the layer's run, else the place the layer order gives it.
std::int32_t InsertIndexFromRuns(HSTORELIST list, const std::vector<LayerRun>& runs,
                                 std::int32_t key)
{
    // A layer that already has objects takes the new one at the end of its run, in front of its
    // other objects, and the layer list is not opened at all.
    for (const LayerRun& r : runs)
        if (r.key == key)
            return r.end;
    // The layer order is read afresh and is not part of the memo, so adding, deleting or moving a
    // layer record does not make the kept runs wrong.
    HSTORELIST layers = 0;
    if (OpenCurrentLayerList(&layers) != lc::kNoErr)
        return -1;
    ListCloser closer(layers);
    const std::int32_t order = FSIndexOfId(layers, key);
    if (order < 0)
        return -1;
    // The runs go from the bottom layer up, so the first run with a smaller index in the layer
    // list is the nearest layer above. With the layers A, B, C and runs of C and A, an object of B
    // has order 1: C has 2 and is passed, A has 0, and the answer is A's first index.
    for (const LayerRun& r : runs) {
        const std::int32_t other = LayerOrderOf(layers, r.key);
        // A run whose layer is unknown has no place in the order, so the search refuses instead of
        // guessing.
        if (other == -1)
            return -1;
        if (other < order)
            return r.first;
    }
    return CountOf(list);
}

}  // namespace

// Works out where a new object of the layer belongs. -1 means that there is no answer: an unusable
// list, an unknown layer or an object that could not be read. Callers must test for it before
// using the index.
std::int32_t LayerInsertIndex(HSTORELIST list, std::int32_t key)
{
    if (!FSGetListFields(list))
        return -1;
    const std::int32_t answer =
        CurrentRuns(list) ? InsertIndexFromRuns(list, Cache().insertIndex.runs, key) : -1;
    lc::IgnoreCode(FSReleaseElement(list), "read only");
    if (answer == -1)
        return -1;
    // An index equal to the count is returned as it is and means the end of the list, so callers
    // have to accept both that and -2.
    return answer > CountOf(list) ? -2 : answer;
}

void NoteLayerInsert(HSTORELIST list, std::int32_t at, const SEGMENT& inserted,
                     std::uint64_t stampBefore)
{
    InsertIndexMemo& m = Cache().insertIndex;
    // The runs can be brought along only if they described this list just before the insert, which
    // the caller's earlier stamp proves. If they did not, they are dropped and the next
    // LayerInsertIndex walks the list.
    if (m.listStamp == 0 || m.listStamp != stampBefore || !FollowInsert(m.runs, at, inserted)) {
        m.listStamp = 0;
        return;
    }
    // The new stamp vouches for everything done to the list so far, so this has to be called
    // straight after the insert. A further change in between would go unnoticed.
    m.listStamp = FSListStamp(list);
}

// Goes back from the insert index to the last object of another layer. Proxies do not stop it: for
// layers 3, 3, proxy, 7, 7 and key 7 the answer is 2, the proxy's place. With no other layer
// below, the answer stays 0.
std::int32_t LayerFirstIndex(HSTORELIST list, std::int32_t key)
{
    std::int32_t at = LayerInsertIndex(list, key);
    if (at == -1)
        return -1;
    if (at == -2)
        at = CountOf(list);
    std::int32_t answer = 0;
    for (std::int32_t i = at - 1; i >= 0; --i) {
        const SEGMENT* seg = SegAt(list, i);
        if (!seg)
            return -1;
        if (!IsLayerProxy(*seg) && seg->layerKey != key) {
            answer = i + 1;
            break;
        }
    }
    lc::IgnoreCode(FSReleaseElement(list), "read only");
    return answer;
}

// Steps through the layers that have selected objects, bottom first: start with kNoLayerKey and
// pass each answer back until kNoLayerKey returns. It counts on each layer's objects standing
// together, and a key without objects in the list ends the search.
std::int32_t NextSelectedLayer(HSTORELIST list, std::int32_t afterKey)
{
    const std::int32_t count = CountOf(list);
    bool passed = afterKey == kNoLayerKey;
    std::int32_t answer = kNoLayerKey;
    for (std::int32_t i = 0; i < count; ++i) {
        const SEGMENT* seg = SegAt(list, i);
        if (!seg)
            break;
        if (IsLayerProxy(*seg))
            continue;
        if (seg->layerKey == afterKey) {
            passed = true;
            continue;
        }
        if (passed && IsSegmentSelected(*seg)) {
            answer = seg->layerKey;
            break;
        }
    }
    lc::IgnoreCode(FSReleaseElement(list), "read only");
    return answer;
}

lc::ErrCode MoveObjectsToLayer(HSTORELIST list, std::int32_t from, std::int32_t to,
                               std::int16_t selectedOnly)
{
    // The mark itself is refused as a target, since the objects would then keep -2 for good.
    if (!FSGetListFields(list) || to == kMovingLayerKey)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    // Taken before the marking, because the marking can reach objects of the target layer too.
    // Their run would then be gone and the index would be another one.
    const std::int32_t at = LayerInsertIndex(list, to);
    if (at == -1)
        return lc::Fail(lc::kErrRefused);
    std::vector<SavedLayer> saved;
    if (lc::ErrCode err = RelayerObjects(list, from, kMovingLayerKey, from == kNoLayerKey,
                                         selectedOnly != 0, &saved);
        err != lc::kNoErr) {
        RestoreLayers(list, saved);
        return err;
    }
    // Nothing matched, so there is no move and the text wrap needs no recomputing.
    if (saved.empty())
        return lc::kNoErr;
    MarkWrapOf(*tools, list, saved);
    const lc::ErrCode err = MoveMarked(list, at, to, &saved);
    // Done even when the move failed. The recomputing then runs once for both markings.
    MarkWrapOf(*tools, list, saved);
    lc::IgnoreCode(FSReleaseElement(list), "nothing else holds it");
    tools->recomputePageTextWrap();
    return err;
}

// Puts the layer's objects directly above those of `belowKey`, or at the very bottom for
// kNoLayerKey. With `master` set the passed `list` is ignored and the publication's master list is
// used, writable for the duration.
lc::ErrCode MoveLayerObjects(HSTORELIST list, std::int32_t key, std::int32_t belowKey,
                             std::int16_t master)
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    CurrentPubChange change;
    if (master) {
        if (lc::ErrCode err = OpenMasterListWritable(&change->masterObjects); err != lc::kNoErr)
            return err;
        // Reopening changes the handle in the slot, so the list is taken from there and not from
        // an earlier copy.
        list = change->masterObjects;
    }
    lc::ErrCode result = lc::kNoErr;
    // For layers C, C, B, A in the list, moving C above B gives index 3, the end of B's run. The
    // store counts it with the two C objects still in place, and the result is B, C, C, A.
    const std::int32_t at = belowKey == kNoLayerKey ? 0 : LayerInsertIndex(list, belowKey);
    if (at == -1) {
        // Does not return at once, because a master list opened for writing still has to be
        // reopened read-only below.
        result = lc::Fail(lc::kErrRefused);
    } else if (lc::ErrCode err = RelayerObjects(list, key, kMovingLayerKey, false, false, nullptr);
               err != lc::kNoErr) {
        lc::IgnoreCode(RelayerObjects(list, kMovingLayerKey, key, false, false, nullptr),
                       "puts back what the failed marking changed");
        result = err;
    } else {
        // No saved layers are needed: all the marked objects came from `key` and go back to it
        // whether or not the move succeeds.
        result = MoveMarked(list, at, key, nullptr);
        if (result != lc::kNoErr)
            shell->errorAlert(kAlertLayerMoveFailed);
        InvalLayer(*tools, list, key);
    }
    // Runs after failures too. Its own error is reported only if nothing went wrong before.
    if (master)
        if (lc::ErrCode err = OpenMasterListReadOnly(&change->masterObjects);
            err != lc::kNoErr && result == lc::kNoErr)
            result = err;
    return result;
}

// Sorts the list by moving one layer at a time behind those already placed. For layers A, B, C and
// objects A, C, B, A the steps give C, A, B, A and then C, B, A, A. Objects of one layer keep
// their order among themselves.
lc::ErrCode ReorderObjectsByLayer(HSTORELIST list)
{
    if (!FSGetListFields(list))
        return lc::Fail(lc::kErrBadHandle);
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    const DocumentState& g = CurrentPub();
    HSTORELIST layers = 0;
    if (lc::ErrCode err = FSOpenList(g.store, g.settings.layerListId, 0, &layers);
        err != lc::kNoErr)
        return err;
    // The keys are collected from the last record to the first, bottom layer first, and the layer
    // list is closed again before any object moves.
    std::vector<std::int32_t> keys;
    for (std::int32_t i = CountOf(layers) - 1; i >= 0; --i)
        keys.push_back(FSIdAtIndex(layers, i));
    lc::IgnoreCode(FSCloseList(layers), "read-only");

    lc::ErrCode first = lc::kNoErr;
    std::int32_t at = 0;
    for (const std::int32_t key : keys) {
        if (lc::ErrCode err = RelayerObjects(list, key, kMovingLayerKey, false, false, nullptr);
            err != lc::kNoErr) {
            lc::IgnoreCode(RelayerObjects(list, kMovingLayerKey, key, false, false, nullptr),
                           "puts back what the failed marking changed");
            return err;
        }
        if (lc::ErrCode err = MoveMarked(list, at, key, nullptr); err != lc::kNoErr) {
            // A layer that cannot be moved does not stop the others. The user is alerted, the loop
            // goes on, and the first error is what the caller gets.
            shell->errorAlert(kAlertLayerMoveFailed);
            if (first == lc::kNoErr)
                first = err;
        }
        // The next layer starts where this one ends. A layer without objects gives the place
        // before the first layer above it, which is again right behind the part already sorted.
        at = LayerInsertIndex(list, key);
        if (at == -1)
            return first != lc::kNoErr ? first : lc::Fail(lc::kErrRefused);
        if (at == -2)
            at = CountOf(list);
    }
    return first;
}

namespace {

// The folders whose work deleting a layer's objects asks for.
struct DeletionServices {
    const ToolsServices* tools = nullptr;
    const HyperlinkServices* hyperlinks = nullptr;
    const ColorServices* color = nullptr;
};

// Filled completely before a deletion starts, so that a missing service cannot stop it with some
// objects already emptied.
lc::ErrCode GetDeletionServices(DeletionServices* out)
{
    if (lc::ErrCode err = GetServices(&out->tools, &out->hyperlinks); err != lc::kNoErr)
        return err;
    return GetServices(&out->color);
}

lc::ErrCode DeleteLayerObjects(const DeletionServices& services, HSTORELIST list,
                               std::int32_t key)
{
    // Works in two passes: the first empties the layer's objects one by one while the list keeps
    // its length, and the second marks them and takes the records out together. Indexes therefore
    // stay valid throughout the first pass.
    if (!FSGetListFields(list))
        return lc::Fail(lc::kErrBadHandle);
    const HSTORELIST contents = CurrentPub().frameContents;
    const std::int32_t count = CountOf(list);
    for (std::int32_t i = 0; i < count; ++i) {
        SEGMENT* seg = SegAt(list, i);
        if (!seg)
            return FSIterStatus(list);
        // Proxies have no contents of their own to free here. Their records go all the same,
        // because the marking after the loop does not leave them out.
        if (seg->layerKey != key || IsLayerProxy(*seg))
            continue;
        services.hyperlinks->deleteObjectHyperlink(seg);
        seg->flags = static_cast<std::uint16_t>(seg->flags | kSegDeleted);
        const std::uint8_t kind = GetSegKind(*seg);
        const bool shape = kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon;
        if (shape && (seg->flags & kSegNoFraming) == 0 && contents) {
            // Contents clipped by this shape lose their mask.
            const std::int32_t shapeKey = seg->key;
            const std::int32_t n = CountOf(contents);
            for (std::int32_t c = 0; c < n; ++c) {
                SEGMENT* content = SegAt(contents, c);
                if (content && content->maskKey == shapeKey) {
                    content->maskKey = 0;
                    lc::IgnoreCode(MarkListDirty(contents), "the record is changed in memory");
                }
            }
            lc::IgnoreCode(FSReleaseElement(contents), "nothing else holds it");
            // Walking the other list may have displaced the record `seg` pointed to, so it is read
            // again by its index.
            seg = SegAt(list, i);
            if (!seg)
                return FSIterStatus(list);
        }
        // Has to come before the contents are freed, while the graphic's data still names its
        // colours.
        if (KindNamesColors(kind))
            services.color->releaseGraphicColors(seg);
        if (lc::ErrCode err = FreeSegmentContents(nullptr, seg, true, true); err != lc::kNoErr)
            return err;
        // Freeing a text content reaches its counterpart in this list.
        seg = SegAt(list, i);
        if (!seg)
            return FSIterStatus(list);
        // The wrap marks and the redraw need the record, so both come before the filter removes
        // it. The recomputing is left to the caller; ApplyToAllPages does it once at its end.
        if (kind != kSegKindText && seg->wrapMode != 1)
            services.tools->markWrapAffectedBlocks(seg);
        if (IsSegmentSelected(*seg))
            services.tools->invalSegment(seg);
        if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr)
            return err;
    }
    // The mark serves here to pick records for removal: the filter below uses the same predicate
    // as the moves.
    if (lc::ErrCode err = RelayerObjects(list, key, kMovingLayerKey, false, false, nullptr);
        err != lc::kNoErr)
        return err;
    lc::IgnoreCode(FSReleaseElement(list), "the filter walks the list itself");
    return FSFilterList(list, nullptr, &MoveSegmentPredicate, nullptr);
}

}  // namespace

// A target layer means that the objects are moved there. With kNoLayerKey they are deleted,
// contents included.
lc::ErrCode RemoveLayerObjects(HSTORELIST list, std::int32_t key, std::int32_t target)
{
    if (target != kNoLayerKey)
        return MoveObjectsToLayer(list, key, target, 0);
    DeletionServices services;
    if (lc::ErrCode err = GetDeletionServices(&services); err != lc::kNoErr)
        return err;
    return DeleteLayerObjects(services, list, key);
}

lc::ErrCode CollectObjectListIds(std::vector<std::int16_t>* out)
{
    const DocumentState& g = CurrentPub();
    // A master record holds its page record at an offset, so the same field lies at a different
    // place in the two lists. One walk serves both with the offset as data.
    struct Source {
        std::int16_t listId;
        std::size_t listIdOffset;
    };
    const Source sources[] = {
        {g.settings.pageListId, offsetof(PageRecord, objectListId)},
        {g.settings.masterListId,
         offsetof(MasterPageRecord, page) + offsetof(PageRecord, objectListId)},
    };
    for (const Source& source : sources) {
        if (source.listId <= 0)
            continue;
        HSTORELIST records = 0;
        if (lc::ErrCode err = FSOpenList(g.store, source.listId, 0, &records); err != lc::kNoErr)
            return err;
        ListCloser closer(records);
        const std::int32_t count = CountOf(records);
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint8_t* element = nullptr;
            if (lc::ErrCode err = FSReadElement(records, i, &element, nullptr); err != lc::kNoErr)
                return err;
            // Read from the raw bytes as little-endian, because the two record types share no
            // common type here.
            const auto id = static_cast<std::int16_t>(lc::LoadLE16(element + source.listIdOffset));
            if (id > 0)   // list ids start at 1; -1 is "no list"
                out->push_back(id);
        }
    }
    return lc::kNoErr;
}

lc::ErrCode ApplyToAllPages(std::int32_t key, std::int32_t target)
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    // With no publication open there is nothing to change, and that counts as success.
    if (!PublicationOpen(*tools))
        return lc::kNoErr;
    // Deleting needs more folders than moving; ask for them before any list is touched.
    DeletionServices deletion;
    if (target == kNoLayerKey)
        if (lc::ErrCode err = GetDeletionServices(&deletion); err != lc::kNoErr)
            return err;
    const DocumentState& g = CurrentPub();
    // The ids are gathered first, so the page and master lists are closed again before the object
    // lists are opened for writing.
    std::vector<std::int16_t> objectLists;
    if (lc::ErrCode err = CollectObjectListIds(&objectLists); err != lc::kNoErr)
        return err;

    const HSTORELIST currentPage = g.pageObjects;
    lc::ErrCode first = lc::kNoErr;
    for (const std::int16_t id : objectLists) {
        HSTORELIST list = 0;
        lc::ErrCode err = FSOpenList(g.store, id, 1, &list);
        if (err == lc::kNoErr) {
            // Each list takes the place of the current page while it is worked on, so that code
            // reading CurrentPub().pageObjects meanwhile sees the list being changed. There is no
            // return before the old handle is put back, even after a failure.
            CurrentPubChange()->pageObjects = list;
            err = target == kNoLayerKey ? DeleteLayerObjects(deletion, list, key)
                                        : MoveObjectsToLayer(list, key, target, 0);
            CurrentPubChange()->pageObjects = currentPage;
            // The list is closed in every case. The code of the close counts only if the work
            // itself succeeded.
            if (lc::ErrCode closed = FSCloseList(list); err == lc::kNoErr)
                err = closed;
        }
        // A failing list does not hold up the rest, and the first error is returned at the end.
        if (err != lc::kNoErr && first == lc::kNoErr)
            first = err;
    }

    if (g.settings.pendingWrapKind != 0) {
        HSTORELIST pages = 0;
        std::int32_t pageCount = 0;
        if (FSOpenList(g.store, g.settings.pageListId, 0, &pages) == lc::kNoErr) {
            pageCount = CountOf(pages);
            lc::IgnoreCode(FSCloseList(pages), "read-only");
        }
        // A copy, so that the rectangle given to the hook does not depend on the settings, which
        // are cleared just below.
        const ShortRect rect = g.settings.pendingWrapRect;
        // The range includes both ends: 3 pages give 0 to 2.
        if (pageCount > 0)
            tools->applyMasterWraps(0, pageCount - 1, g.settings.pendingWrapKind, &rect);
        CurrentPubChange change;
        change->settings.pendingWrapKind = 0;
        change->settings.pendingWrapRect = ShortRect{};
    }
    // Deleted objects are gone from the lists and cannot be found by layer any more, so the whole
    // view is redrawn. Moved ones can be invalidated through their new layer.
    if (target == kNoLayerKey)
        tools->invalPubView();
    else
        InvalLayer(*tools, g.pageObjects, target);
    tools->recomputePageTextWrap();
    return first;
}

// Sets the bit in the ordinary page records only. Master pages need no mark, because
// RestackPageIfMarked sorts them whenever it is asked to.
lc::ErrCode MarkPagesForRestack()
{
    const DocumentState& g = CurrentPub();
    HSTORELIST pages = 0;
    if (lc::ErrCode err = FSOpenList(g.store, g.settings.pageListId, 1, &pages);
        err != lc::kNoErr)
        return err;
    ListCloser closer(pages);
    const std::int32_t count = CountOf(pages);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(pages, i, &element, nullptr); err != lc::kNoErr)
            return err;
        // The flags are the first 16 bits of a page record. The other bits are kept.
        const auto flags = static_cast<std::uint16_t>(lc::LoadLE16(element) | kPageResortByLayer);
        lc::StoreLE16(element, flags);
        if (lc::ErrCode err = MarkListDirty(pages); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode RestackPageIfMarked(HSTORELIST list, std::uint16_t* pageFlags, bool masterPage)
{
    if (!pageFlags)
        return lc::Fail(lc::kErrRefused);
    if (!masterPage && (*pageFlags & kPageResortByLayer) == 0)
        return lc::kNoErr;
    // The bit is cleared only after a successful sort, so a page that could not be sorted stays
    // marked and is tried again.
    if (lc::ErrCode err = ReorderObjectsByLayer(list); err != lc::kNoErr)
        return err;
    *pageFlags = static_cast<std::uint16_t>(*pageFlags & ~kPageResortByLayer);
    return lc::kNoErr;
}

lc::ErrCode RedrawLayerHandles(HSTORELIST list, std::int32_t key)
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    DrawLayerHandles(*tools, list, key);
    return lc::kNoErr;
}

lc::ErrCode SelectLayerObjects(std::int32_t key, std::int16_t add)
{
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    edit->selectLayerObjects(key, add);
    return lc::kNoErr;
}

// Changes the one bit in the settings of the current publication and leaves the other options of
// that word as they are.
void SetPasteRemembersLayers(std::int16_t flag)
{
    CurrentPubChange change;
    DEFAULTSREC& s = change->settings;
    s.options1422 = flag ? static_cast<std::uint16_t>(s.options1422 | kDefaultsPasteKeepsLayers)
                         : static_cast<std::uint16_t>(s.options1422 & ~kDefaultsPasteKeepsLayers);
}

std::int16_t PasteRemembersLayers()
{
    return (CurrentPub().settings.options1422 & kDefaultsPasteKeepsLayers) != 0 ? 1 : 0;
}

// Swaps the slot to a writable open of the master's object list. Pair it with
// OpenMasterListReadOnly as MoveLayerObjects does, and drop copies of the old handle, which may
// have been closed.
lc::ErrCode OpenMasterListWritable(HSTORELIST* slot)
{
    return ReopenMasterList(slot, 1);
}

lc::ErrCode OpenMasterListReadOnly(HSTORELIST* slot)
{
    return ReopenMasterList(slot, 0);
}
