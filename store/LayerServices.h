// Hooks through which the layer code reaches the subsystems above the store: redrawing and
// text wrap (tools), deselection and selection (layout editing), the layers palette, alerts,
// the clipboard's object list, and the solid brush of the layer colour (drawing). store/ may
// not link those subsystems, so each registers its operations here when it starts.
//
// Every entry may be null, and with no table registered every entry counts as null: the layer
// records and the object lists are still changed exactly as with the hooks, only nothing is
// redrawn, selected, wrapped, shown or alerted, and no brush is built (GetLayerBrush answers
// 0). The tool state then counts as "a publication is open" (not 1).
//
//   LayerServiceHooks hooks{};
//   hooks.invalLayerSegs = &InvalLayerSegs;
//   RegisterLayerServiceHooks(&hooks);      // copied
//   ...
//   RegisterLayerServiceHooks(nullptr);     // inert again
//
// Registration is process-wide and meant for start-up, shutdown and tests.
#pragma once

#include "platform/store/Store.h"
#include "store/Segment.h"

#include <cstdint>

struct LayerServiceHooks {
    // The tool state of the application; 1 means no publication is open.
    std::int16_t (*toolState)();
    // Invalidates every non-proxy object of the layer `key` in `list`.
    void (*invalLayerSegs)(HSTORELIST list, std::int32_t key);
    // Invalidates one object (a deleted selected object is redrawn away).
    void (*invalSegment)(const SEGMENT* seg);
    // Draws (show 1) or erases the selection handles of a selected object.
    void (*drawSegHandles)(const SEGMENT* seg, std::int16_t show);
    // Deselects the objects of the layer `key` on the current page.
    void (*deselectLayerObjects)(std::int32_t key);
    // Selects the objects of the current page of the layer `key`, adding to the selection
    // when `add` is nonzero.
    void (*selectLayerObjects)(std::int32_t key, std::int16_t add);
    // Marks the text blocks whose wrap the object affects; recomputes the marked ones.
    void (*markWrapAffectedBlocks)(const SEGMENT* seg);
    void (*recomputePageTextWrap)();
    // The layers palette: a row changed, a row was inserted.
    void (*layerRowChanged)(std::int32_t index);
    void (*layerRowInserted)(std::int32_t index);
    // Shows the alert with that message number.
    void (*errorAlert)(std::int16_t message);
    // The object list of the current internal clipboard slot; 0 when none.
    HSTORELIST (*clipboardList)();
    // The solid brush of a colour 0x00BBGGRR, and its release.
    std::uint32_t (*createSolidBrush)(std::uint32_t colorRef);
    void (*deleteBrush)(std::uint32_t brush);
    // What deleting a layer's objects asks of the subsystems that own their contents: drop the
    // object's hyperlink, release the colours a placed graphic names, free the object's
    // contents (a frame's content, a text block's text, a graphic's data).
    void (*removeHyperlink)(SEGMENT* seg);
    void (*releaseGraphicColors)(SEGMENT* seg);
    void (*freeSegmentContents)(SEGMENT* seg);
    // Invalidates the whole publication view.
    void (*invalPubView)();
    // Re-applies master-page text wrap to the pages first..last (indexes in the page list).
    void (*applyMasterWraps)(std::int32_t first, std::int32_t last, std::uint16_t kind,
                             const ShortRect* rect);
};

// Copies the table; null goes back to the inert behaviour above.
void RegisterLayerServiceHooks(const LayerServiceHooks* hooks);
// The registered table; never null (all entries null while none is registered).
const LayerServiceHooks& GetLayerServiceHooks();
