// The service table of tools/: tools and object manipulation. How a table is registered and asked
// for is the convention of store/Services.h.
#pragma once

#include "platform/store/Store.h"
#include "store/services/ServiceRegistry.h"

#include <cstdint>

struct DEFAULTSREC;
struct MasterPageRecord;
struct SEGMENT;
struct ShortPoint;
struct ShortRect;
struct ComposeState;

struct ToolsServices {
    // The tool state; 1 means no publication is open.
    std::int16_t (*toolState)();
    // Invalidates one object's screen area (a deleted selected object is redrawn away).
    void (*invalSegment)(const SEGMENT* seg);
    // Invalidates every non-proxy object of the layer `key` in `list`.
    void (*invalLayerSegs)(HSTORELIST list, std::int32_t key);
    // Invalidates the whole publication view.
    void (*invalPubView)();
    // Draws (show 1) or erases the selection handles of a selected object.
    void (*drawSegHandles)(const SEGMENT* seg, std::int16_t show);
    // Marks the text blocks whose wrap the object affects; recomputes the marked ones.
    void (*markWrapAffectedBlocks)(const SEGMENT* seg);
    void (*recomputePageTextWrap)();
    // Recomputes the marked ones only when a mark waits (before the page turns).
    void (*recomputePendingTextWrap)();
    // Re-applies master-page text wrap to the pages first..last (indexes in the page list).
    void (*applyMasterWraps)(std::int32_t first, std::int32_t last, std::uint16_t kind,
                             const ShortRect* rect);
    // The bounds of a page object including rotation and skew: true with *out set, false when
    // they cannot be computed (the callers then use the stored bounds).
    bool (*getSegBounds)(const SEGMENT* seg, ShortRect* out);
    // Sets the base rectangle of a polygon, scaling its points with it (the object
    // transformation of the tools).
    void (*resizePolygonBase)(SEGMENT* polygon, const ShortRect* rect);
    // Reduces a move (delta[0] horizontal, delta[1] vertical) so that the object stays within
    // the pasteboard limits of the publication state.
    void (*limitMoveToPasteboard)(const SEGMENT* seg, std::int32_t delta[2]);
    // The one-level undo of an object command: its kind, its menu string, the hook that undoes
    // it and the finaliser run when the undo record becomes final (either may be null).
    void (*setUndo)(std::int16_t kind, std::int16_t stringId, void (*undo)(),
                    void (*finalise)());
    // Drops the one-level undo; makes it final (its commit hooks run with no context).
    void (*clearUndo)();
    void (*commitUndo)();
    // The context handed to the commit whose hooks are running (the layout event of the press
    // or key that made the record final; the finalisers of setUndo read it); null otherwise.
    void* (*commitContext)();
    // Records the one-level undo of the current page's ruler guides under that menu string.
    void (*setGuidesUndo)(std::int16_t stringId);
    // The interior outline of a frame's shape, inset by its frame insets, as up to `capacity`
    // points; *count the number written. kNoErr or the failure's code.
    lc::ErrCode (*frameInteriorOutline)(const SEGMENT* frame, ShortPoint* points,
                                        std::int32_t capacity, std::int32_t* count);
    // Sets the tool state; ends the current tool's editing mode (the pointer tool becomes
    // current); limits the view scale of the current publication after an open.
    void (*setToolState)(std::int16_t state);
    void (*exitToolMode)(std::int16_t toolState);
    void (*computeMaxViewScale)();
    // The toolbox button (1-14) that shows tool state `state`; 0 for a state no button shows.
    std::int16_t (*toolboxButtonOfState)(std::int16_t state);
    // Fits and spreads the column guides of the left and right default master pages for
    // `columns` columns `gutter` twips apart inside the margins of `settings` (null when the
    // defaults record could not be read; columns 1, gutter 0 then).
    void (*setColumnGuides)(const DEFAULTSREC* settings, std::uint16_t columns,
                            std::uint16_t gutter, MasterPageRecord* left,
                            MasterPageRecord* right);
    // The four character-feature words of the selection summary of the objects selected in
    // `toolState` (the words a text selection's character features show in 10, 12, 14, 16).
    void (*getSelectionFeatureWords)(std::int16_t toolState, std::uint16_t words[4]);
    // Composition's autoflow and threads (compose/ComposeState.h names the state):
    // - autoflowNextBlock makes the next text block of an autoflowing story (next column or
    //   page) and appends its block record; nonzero when a block was made.
    // - flowIntoNextFrame puts the story's remaining text into the empty next frame of the
    //   thread that `frame` (the frame holding the state's current block) continues in.
    // - nextAutoflowColumn moves an autoflow to the next column area and gives its rectangle
    //   (page coordinates): 0 go on, -1 nothing left (not an error), another value an error.
    std::int16_t (*autoflowNextBlock)(ComposeState* state);
    lc::ErrCode (*flowIntoNextFrame)(ComposeState* state, const SEGMENT* frame,
                                     std::int16_t flag);
    std::int16_t (*nextAutoflowColumn)(ShortRect* rect, std::int16_t one, std::int16_t firstPass,
                                       std::int32_t leftPage, std::int32_t rightPage);
    // Computes the wrap area of the text block `block` (a copy of the record at `index` of
    // `list`) against the objects that push its text, and stores it (the block's wrap list);
    // `includeMaster` lets the master items push the text too.
    lc::ErrCode (*wrapTextAroundSeg)(std::int32_t index, SEGMENT* block, HSTORELIST list,
                                     std::int16_t includeMaster);
    // Fits an object's polygon wrap boundary (points relative to its bounds' left and top) from
    // its bounds in *seg to `newBounds`, so that it keeps its place around the object.
    lc::ErrCode (*fitWrapBoundary)(const SEGMENT* seg, const ShortRect* newBounds);
    // A master command's change (`change` with `context`) followed by the adjustment of the
    // layout to it: kind 0 a master spread's settings (master records a and b, then the pages
    // that show them), kind 1 masters applied to page numbers a..b. The first failure's code.
    lc::ErrCode (*adjustLayoutToMaster)(std::int16_t kind, std::int32_t a, std::int32_t b,
                                        lc::ErrCode (*change)(void* context), void* context);
    // The pointer's cursor set for the current tool and what lies under the pointer (the
    // view's cursor while it owns the pointer, and after the zoom tool rests).
    void (*updateToolCursor)();
};

[[nodiscard]] lc::ErrCode RegisterServices(const ToolsServices& table);
[[nodiscard]] lc::ErrCode GetServices(const ToolsServices** table);
