// Layers: the LAYERREC records of a publication, the current layer, the shown and locked
// states, lookups, the layer colours and their brush, and the stacking order of page objects
// by layer.
//
// A publication keeps its layers in one list of LAYERREC records (id in the state record,
// DEFAULTSREC byte 2444); the list order is the layer order, index 0 the top layer. Every
// object list (page, master page) is kept sorted by layer: the objects of one layer stand
// together, and the runs follow the layer order from the bottom of the stacking order (index
// 0 of an object list is drawn first). Every insertion and move goes through
// LayerInsertIndex. Objects about to move carry the layer key -2 and move with
// FSMoveByPredicate and MoveSegment, which keeps their order.
//
//   std::int32_t at = LayerInsertIndex(pageList, GetCurLayer());   // where a new object goes
//   if (at == -1) return lc::Fail(lc::kErrRefused);
//   lc::ErrCode err = MoveObjectsToLayer(pageList, -1, targetKey, 1);   // selection to a layer
//
// Operations with a store and a list id work on any publication. The others work on the
// current publication (CurrentPub(): its store, state record, page and master lists) and keep
// their caches (layer count, brush) in this module; the page code invalidates them with
// InvalidateLayerCache when another publication becomes current.
//
// What the folders above do on a change -- redraw (tools), select and deselect (edit), the
// layers palette (palettes), alerts (app), hyperlinks, graphic colours -- goes through their
// tables in store/Services.h. Each operation below names the tables it asks for; it asks
// before it changes anything and answers kErrServiceMissing while one is not registered.
#pragma once

#include "store/Segment.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct DocumentState;

#pragma pack(push, 1)

// A stored record of 46 bytes (record type 49), little-endian:
//   offset  size  meaning
//   0       32    name, zero-terminated (at most 31 characters)
//   32      2     flags: 0x0001 shown, 0x0002 locked
//   34      2     colour index: 0-26 into the layer colour table, 27 a custom colour
//   36      6     colour: red, green, blue, each 0-255, one 16-bit word each
//   42      4     layer key: the record id the store gives the record
struct LAYERREC {
    char name[32];
    std::uint16_t flags;
    std::uint16_t colorIndex;
    std::uint16_t rgb[3];
    std::int32_t key;
};

#pragma pack(pop)

static_assert(sizeof(LAYERREC) == 46);
static_assert(offsetof(LAYERREC, flags) == 32);
static_assert(offsetof(LAYERREC, colorIndex) == 34);
static_assert(offsetof(LAYERREC, rgb) == 36);
static_assert(offsetof(LAYERREC, key) == 42);

inline constexpr std::uint8_t kLayerRecordType = 49;
inline constexpr std::uint16_t kLayerShown = 0x0001;
inline constexpr std::uint16_t kLayerLocked = 0x0002;
inline constexpr std::uint16_t kLayerColorCount = 27;
inline constexpr std::uint16_t kLayerCustomColor = 27;
// The default layer of every publication; it cannot be deleted.
inline constexpr std::int32_t kDefaultLayerKey = 1;
inline constexpr std::int32_t kNoLayerKey = -1;
// The name of the default layer of a new publication (resource string).
inline constexpr std::uint16_t kDefaultLayerNameString = 11351;
// The alert shown when objects could not be moved in the stacking order.
inline constexpr std::int16_t kAlertLayerMoveFailed = 7374;

struct LayerRGB {
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
};

// ---- Current layer and caches ----------------------------------------------------------------

// The key of the current layer of the current publication (state record byte 2454), where
// new objects go; -1 without a publication.
[[nodiscard]] std::int32_t GetCurLayer();
// The number of layers of the current publication, cached until InvalidateLayerCache; 0 when
// the list cannot be opened.
[[nodiscard]] std::int32_t CountLayers();
// Forgets the cached layer count, the cached brush colour (not the brush itself) and the kept
// insertion index.
void InvalidateLayerCache();

// ---- Lookups ------------------------------------------------------------------------------
// kErrRefused (0xFFFF) when a key, index or name is missing; the store's code when the list
// cannot be opened. Outputs are unchanged on failure.

[[nodiscard]] lc::ErrCode FindLayerIndex(HSTORE store, std::int16_t listId, std::int32_t key,
                                         std::int32_t* index);
[[nodiscard]] lc::ErrCode GetLayerKeyAtIndex(HSTORE store, std::int16_t listId,
                                             std::int32_t index, std::int32_t* key);
// Case-sensitive byte comparison of the NUL-terminated names (at most 31 bytes compared).
[[nodiscard]] lc::ErrCode FindLayerIndexByName(HSTORE store, std::int16_t listId,
                                               const char* name, std::int32_t* index);
[[nodiscard]] lc::ErrCode FindLayerKeyByName(HSTORE store, std::int16_t listId, const char* name,
                                             std::int32_t* key);

// ---- Records ---------------------------------------------------------------------------

[[nodiscard]] lc::ErrCode ReadLayerRecord(HSTORE store, std::int16_t listId, std::int32_t index,
                                          LAYERREC* out);
// Writes `record` over the record at `index`, keeping the stored key. When a publication is
// open (tool state not 1): a layer that becomes hidden or locked has its objects deselected;
// a change of the shown bit redraws the layer's objects in the page list and, unless the
// current page is a master page, in the master list; a change of colour invalidates the brush
// cache and, for a shown layer, redraws the handles of its selected objects after the write.
// The layers palette is told about the changed row. For the current publication: the tools
// and palettes tables, and edit while a publication is open.
[[nodiscard]] lc::ErrCode WriteLayerRecord(HSTORE store, std::int16_t listId, std::int32_t index,
                                           const LAYERREC& record);
// Inserts `record` before `index` (-2 at the end); its key (given by the store) is written
// back into *record. For the current publication (the palettes table): counts the new layer,
// tells the layers palette, and makes it the current layer when `makeCurrent` is nonzero.
[[nodiscard]] lc::ErrCode AddLayerRecord(HSTORE store, std::int16_t listId, std::int32_t index,
                                         LAYERREC* record, std::int16_t makeCurrent);
// Deletes the record at `index`. The default layer (key 1) is refused with kErrRefused.
[[nodiscard]] lc::ErrCode DeleteLayerRecord(HSTORE store, std::int16_t listId, std::int32_t index);
// Moves the record at `from` so that it ends at index `to`. Object lists are not re-sorted:
// call MarkPagesForRestack after a change of the layer order.
[[nodiscard]] lc::ErrCode MoveLayerRecord(HSTORE store, std::int16_t listId, std::int32_t from,
                                          std::int32_t to);

// A new layer's colour: the table colour the state record's next-colour byte (929) names,
// which then advances by one modulo 27. Nothing but the colour fields of *record changes.
void TakeNextLayerColor(LAYERREC* record);

// ---- Shown and locked ----------------------------------------------------------------------
// Of a layer of the current publication. A layer whose record cannot be read counts as
// shown, as locked and as editable (each answers 1).

[[nodiscard]] std::int16_t IsLayerShown(std::int32_t key);
[[nodiscard]] std::int16_t IsLayerLocked(std::int32_t key);
[[nodiscard]] std::int16_t IsLayerEditable(std::int32_t key);
// The same of a layer of the open publication `pub`, current or not.
[[nodiscard]] std::int16_t IsLayerEditableOf(const DocumentState& pub, std::int32_t key);
// Write the bit through WriteLayerRecord when it changes; kErrRefused for an unknown key.
[[nodiscard]] lc::ErrCode SetLayerShown(std::int32_t key, std::int16_t shown);
[[nodiscard]] lc::ErrCode SetLayerLocked(std::int32_t key, std::int16_t locked);

// ---- Colours and the brush ---------------------------------------------------------------

// The table colour `index` (0-26); 27 gives the pop-up's custom colour (SetPopupColor), any
// other index black.
void GetLayerColor(std::int16_t index, LayerRGB* out);
// The same colour as 0x00BBGGRR.
[[nodiscard]] std::uint32_t GetLayerColorRef(std::int16_t index);
// The colour index of the layer `key`, with the brush (a solid GDI brush, platform/win) rebuilt
// for the layer's colour when it differs from the cached one, the old brush deleted; -1 when
// the record cannot be read.
[[nodiscard]] std::int16_t GetLayerBrushColor(std::int32_t key);
// The cached brush (0 when none was built) and its colour.
[[nodiscard]] HBRUSH GetLayerBrush();
void GetLayerBrushRGB(LayerRGB* out);
void DeleteLayerBrush();
// The custom colour that the layer colour pop-up shows.
void SetPopupColor(const LayerRGB& rgb);

// ---- Objects and layers ----------------------------------------------------------------------

// MoveSegment accepts an object marked to move (layer key -2); the adapter is its form as a
// store predicate.
extern "C" int MoveSegment(SEGMENT* seg);
int MoveSegmentPredicate(void* record);

// Whether a proxy (frame flag bit 1) stands in the list for another object; proxies follow
// their frame and do not count in the stacking order.
[[nodiscard]] bool IsLayerProxy(const SEGMENT& seg);

// The layer of the first text block of `list` whose block entry id (bytes 36-39) is
// `blockEntryId`; a proxy answers its frame's layer. -1 when none.
[[nodiscard]] std::int32_t GetStoryLayer(HSTORELIST list, std::int32_t blockEntryId);
// Whether the objects at indexes a and b of the current page list have the same layer key.
[[nodiscard]] bool SameLayer(std::int32_t a, std::int32_t b);
// Gives objects of `list` (or of the clipboard slot's list, with `clipboard`) the layer `to`:
// every object of layer `from`, or every object with `all`; with `selectedOnly` only selected
// objects and members of selected groups, and without `all` only those of layer `from`, the
// walk stopping at the first selected object of another layer after a run of matches. The
// clipboard's list comes from the edit table.
[[nodiscard]] lc::ErrCode SetSegLayer(HSTORELIST list, std::int32_t from, std::int32_t to,
                                      std::int16_t all, std::int16_t selectedOnly,
                                      std::int16_t clipboard);

// Where an object of layer `key` goes in `list`: just after the last object of the layer, or,
// when the layer has none, just below the first object of a higher layer (after the last
// object when there is none; 0 for an empty list). -1 when the layer, or the layer of an
// object met, is not in the layer list; -2 for an index past the end.
// The list's runs of layers are kept while its records stay as they were (FSListStamp) and
// brought along by inserts of copied records (FSListInsertedSince), so that asking again, and
// asking after each object added, costs time in proportion to the runs, not the objects.
[[nodiscard]] std::int32_t LayerInsertIndex(HSTORELIST list, std::int32_t key);
// Tells the kept runs that one object, `inserted`, went in at `at` and nothing else changed
// since the list's stamp was `stampBefore` (an insert of a zeroed record filled through its
// pointer, which the store does not report). Anything else has the runs walked again.
void NoteLayerInsert(HSTORELIST list, std::int32_t at, const SEGMENT& inserted,
                     std::uint64_t stampBefore);
// The index of the first object of the run of layer `key`.
[[nodiscard]] std::int32_t LayerFirstIndex(HSTORELIST list, std::int32_t key);
// The layer of the first selected object that follows the objects of layer `afterKey` (the
// first selected object at all for -1), of a layer other than afterKey; -1 when none.
[[nodiscard]] std::int32_t NextSelectedLayer(HSTORELIST list, std::int32_t afterKey);

// Moves the objects of layer `from` (every object for -1; only selected ones with
// `selectedOnly`) to layer `to`, keeping their order, to LayerInsertIndex(list, to), and redoes
// the text wrap they affect (the tools table). On a failed move every object keeps its layer
// and place.
[[nodiscard]] lc::ErrCode MoveObjectsToLayer(HSTORELIST list, std::int32_t from, std::int32_t to,
                                             std::int16_t selectedOnly);
// Moves the run of layer `key` to just above the objects of layer `belowKey` (to the bottom
// for -1). With `master` the current master list is reopened writable around the move and
// used instead of `list`. A failed move shows alert 7374; the objects keep their layer. The
// tools and app tables.
[[nodiscard]] lc::ErrCode MoveLayerObjects(HSTORELIST list, std::int32_t key,
                                           std::int32_t belowKey, std::int16_t master);
// Sorts the objects of `list` by the current layer order, bottom layer first, keeping the
// order within each layer. A failed move shows alert 7374 and the sort goes on; the first
// failure is answered. The app table.
[[nodiscard]] lc::ErrCode ReorderObjectsByLayer(HSTORELIST list);
// Deletes the objects of layer `key` (target -1: their hyperlinks dropped, a placed graphic's
// colours released, their contents freed, the wrap they affect marked, the selected ones
// redrawn; the tools, hyperlinks and color tables), or moves them to layer `target`
// (MoveObjectsToLayer).
[[nodiscard]] lc::ErrCode RemoveLayerObjects(HSTORELIST list, std::int32_t key,
                                             std::int32_t target);
// The object list ids of every page record, then of every master record, of the current
// publication, appended to *out; kNoErr or the code of the list that could not be read.
[[nodiscard]] lc::ErrCode CollectObjectListIds(std::vector<std::int16_t>* out);
// RemoveLayerObjects over the object list of every page and every master page of the current
// publication (not while nothing is open, tool state 1). The lists are opened writable in
// turn and stand in as the current page's list while they are worked on; the current page
// stays current. A pending re-application of master-page text wrap (state record bytes
// 2424-2432) is applied to all pages and cleared; then the view is redrawn (all of it when
// objects were deleted, else the target layer's objects) and text wrap recomputed. The first
// failure is answered; the remaining lists are still worked on. The tables of
// RemoveLayerObjects are asked for before the first list is opened.
[[nodiscard]] lc::ErrCode ApplyToAllPages(std::int32_t key, std::int32_t target);
// Sets the re-sort bit (0x0100 of word 0) of every page record of the current publication, so
// that each page is re-sorted by layer when it is next entered.
[[nodiscard]] lc::ErrCode MarkPagesForRestack();
// Re-sorts `list` when the re-sort bit of *pageFlags (the flag word of the page record being
// entered) is set, or always for a master page, and clears the bit.
[[nodiscard]] lc::ErrCode RestackPageIfMarked(HSTORELIST list, std::uint16_t* pageFlags,
                                              bool masterPage);
// Draws the handles of the selected objects of layer `key` again (after a colour change; the
// tools table). A null list draws nothing.
[[nodiscard]] lc::ErrCode RedrawLayerHandles(HSTORELIST list, std::int32_t key);
// Selects the objects of layer `key` on the current page, adding to the selection when `add`
// is nonzero (the edit table).
[[nodiscard]] lc::ErrCode SelectLayerObjects(std::int32_t key, std::int16_t add);
void SetPasteRemembersLayers(std::int16_t flag);
[[nodiscard]] std::int16_t PasteRemembersLayers();
// Reopen the current master page's object list (list id at byte 38 of the current master
// record) into *slot, closing what it held, for writing or for reading.
[[nodiscard]] lc::ErrCode OpenMasterListWritable(HSTORELIST* slot);
[[nodiscard]] lc::ErrCode OpenMasterListReadOnly(HSTORELIST* slot);
