// The tool dispatch of the layout view: every mouse press in a publication window, every key
// the view does not take itself and every toolbox choice ends here. The tool state word (the
// handlers may change it) says which tool acts; the press is handed to the tool's handler
// (tools/ToolHandlers.h), which tracks the mouse in a loop of its own.
//
//   LayoutEvent press = ...;                       // built and hit-tested by the view
//   DispatchToolMouseDown(&press, &CurrentToolState());
//   if (!DispatchToolKey(&key, &CurrentToolState())) ... the caller treats the key ...
//
// What the dispatch and the handlers need of the rest of the program (the view's press
// tracking, the cursor and toolbox, undo, the selection, and the tracking loops of moving,
// resizing, rotating, cropping, drawing, guides, text editing and placing) comes through
// ToolDispatchHooks, which the program fills at start-up and tests fill with their own. An
// entry left null does nothing and answers the neutral value its comment gives.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/LayoutEvent.h"

#include <cstdint>

// Layer key meaning every layer.
inline constexpr std::int32_t kAllLayers = -1;

// Plug-in events sent here.
inline constexpr std::int32_t kEventDoubleClickSelected = 91;   // {SEGPOS, key}: an answer takes it
inline constexpr std::int32_t kEventZoomed = 37;
inline constexpr std::int32_t kEventHandlePressBegin = 77;
inline constexpr std::int32_t kEventHandlePressEnd = 78;
// Menu commands offered to the plug-ins (event 2): the about button, a triple click on a text
// block.
inline constexpr std::uint16_t kCommandAboutButton = 257;
inline constexpr std::uint16_t kCommandEditStory = 787;

// The text-tool cursor shown over a layer that takes no new objects; the refusal cursor.
inline constexpr std::int16_t kCursorLayerRefused = 28;

struct ToolDispatchHooks {
    // ---- The press (the view) --------------------------------------------------------------
    // True when the press became a drag; true once it is held or dragged; true when the mouse
    // stayed still for the hold time. Null: a click, not held, not still.
    bool (*trackClick)(const LayoutEvent* event);
    bool (*isPressAndHold)(const LayoutEvent* event);
    bool (*waitHoldStill)(const LayoutEvent* event);
    // Polls the mouse until the button is up.
    void (*waitForRelease)();
    // The grabber hand scrolling the view while the button is held.
    void (*trackHandScroll)(LayoutEvent* event, std::int16_t* state);

    // ---- Cursor, toolbox, palettes ----------------------------------------------------------
    // Shows the program cursor `index`; the current tool's cursor brought up to date.
    void (*showCursor)(std::int16_t index);
    void (*updateToolCursor)();
    // Highlights toolbox button `button`; the horizontal (0) or vertical (1) button pictures.
    void (*setToolboxButton)(std::int16_t button);
    void (*setToolboxVariant)(std::int16_t vertical);
    void (*refreshPalettes)();
    // True while palette `type` is shown (2: the control palette); the point given to it.
    bool (*isPaletteShown)(std::int16_t type);
    void (*controlPaletteTrackPoint)(ShortPoint point);
    // Script recording suspended (true) or resumed.
    void (*suspendScriptRecording)(bool suspend);
    void (*runAboutBox)(LayoutEvent* event);
    // Offers menu command `command` of menu group `group` to the plug-ins (event 2): true when
    // one took it.
    bool (*offerCommandToPlugins)(std::uint16_t command, std::uint16_t group);
    // Bit 0: the publication sets vertical text.
    std::int16_t (*verticalTextWord)();

    // ---- Undo and the end of a command ------------------------------------------------------
    // The undo record made final before a new operation (null event: a text press).
    void (*commitUndo)(const LayoutEvent* event);
    void (*afterCommand)();
    void (*clearUndo)();
    // Sets the undo string of the record to be filled (0 before a delete).
    void (*setUndoString)(std::int16_t id);
    // The store files of the open publications flushed (ExitToolMode): kNoErr or its error.
    lc::ErrCode (*flushOpenPubFiles)();

    // ---- Selecting --------------------------------------------------------------------------
    // Selects the object under the press (nonzero when it is selected afterwards).
    std::int16_t (*selectByClick)(LayoutEvent* event, std::int16_t* state);
    void (*deselectByClick)(LayoutEvent* event, std::int16_t* state);
    void (*selectByMarquee)(LayoutEvent* event, std::int16_t* state);
    // Tracks a marquee from the device point `start`; *rect the device rectangle. False when
    // none was drawn.
    bool (*trackMarquee)(ShortPoint start, ShortRect* rect);
    // Every object of `layer` (kAllLayers) deselected, the state made even.
    void (*clearSelection)(std::int16_t* state, std::int32_t layer);
    // DeselectSegments(state, redraw, layer).
    void (*deselectSegments)(std::int16_t* state, std::int16_t redraw, std::int32_t layer);
    void (*clearInlineGraphicSelection)();
    // True when exactly one object is selected and it is neither a text block, a line nor a
    // box, ellipse or polygon (the cropping tool keeps such a selection).
    bool (*singleCroppableSelected)();
    void (*deleteSelectedSegments)(std::int16_t* state);

    // ---- Objects ----------------------------------------------------------------------------
    // The kind of the object at `pos` (0 none), looking into frames when asked; *key its key
    // (-1 none) when not null.
    std::int16_t (*segKindAtPos)(const SEGPOS* pos, bool intoFrames, std::int32_t* key);
    // True when the object at `pos` is a frame with content that is not a counterpart.
    bool (*isFrameWithContent)(const SEGPOS* pos);

    // ---- The tracking loops of the other tools ----------------------------------------------
    void (*startSelectionDrag)(LayoutEvent* event, std::int16_t* state);
    void (*dragInlineGraphic)(LayoutEvent* event, std::int16_t* state);
    void (*refuseDragUntilRelease)();
    void (*dragExistingGuide)(LayoutEvent* event);
    void (*dragColumnGuide)(LayoutEvent* event, std::int16_t interactive, std::int16_t flag);
    void (*dragWrapEdge)(LayoutEvent* event, std::int16_t* state);
    void (*insertWrapVertex)(LayoutEvent* event, std::int16_t* state);
    void (*dragWrapVertex)(LayoutEvent* event, std::int16_t* state);
    void (*trackRotationDrag)(LayoutEvent* event, std::int16_t* state);
    // Handles: a text block's resize and windowshade, a graphic's handle drag, a shape's
    // resize, a group's resize; polygon vertices.
    void (*startTextBlockResize)(LayoutEvent* event, std::int16_t* state);
    void (*loadTextPlaceCursor)(LayoutEvent* event, std::int16_t* state);
    void (*trackHandleDrag)(LayoutEvent* event, std::int16_t* state);
    void (*resizeShapeByHandle)(LayoutEvent* event, std::int16_t* state);
    void (*trackGroupResize)(LayoutEvent* event, std::int16_t* state);
    bool (*isPolyVertexHit)();
    void (*deletePolyVertex)(LayoutEvent* event, std::int16_t* state);
    void (*insertPolyVertexAtClick)(LayoutEvent* event, std::int16_t* state);
    // Drawing: the press kept on the pasteboard; a new shape by drag; the click-by-click
    // polygon from the device point `start`.
    void (*clampPressToPasteboard)(LayoutEvent* event);
    void (*drawNewShape)(LayoutEvent* event, std::int16_t* state, std::int16_t flag);
    void (*trackPolygon)(LayoutEvent* event, std::int16_t* state, ShortPoint start);
    void (*trackSegDrag)(std::int16_t* state, LayoutEvent* event);
    // Threads: 0 when the thread operation may go on; the port clicked.
    std::int16_t (*checkThreadTarget)(LayoutEvent* event, std::int16_t* state);
    void (*clickThreadPort)(LayoutEvent* event, std::int16_t* state);
    // The loaded thread source: its flag word (0x800 taken from the top), set; dropped.
    std::uint16_t (*threadSourceFlags)();
    void (*setThreadSourceFlags)(std::uint16_t flags);
    void (*dropThreadSource)();
    // The story of a selected text block opened in the story editor.
    void (*editStoryCommand)(LayoutEvent* event, std::int16_t* state);
    // The linked source file of the object under a double click opened for editing.
    void (*editLinkedSourceAtClick)(LayoutEvent* event, std::int16_t* state);

    // ---- Text editing -----------------------------------------------------------------------
    bool (*isPointInTextSelection)(const LayoutEvent* event);
    void (*trackTextClick)(LayoutEvent* event, std::int16_t* state, std::int16_t device);
    void (*enterTextEdit)(LayoutEvent* event, std::int16_t* state, std::int16_t noLeading,
                          std::int16_t leaveFirst);
    void (*leaveTextEdit)();
    void (*typeTextKey)(LayoutEvent* event, std::int16_t* state);
    void (*textCursorKey)(LayoutEvent* event, std::int16_t* state);
    void (*applyStyleCommand)(LayoutEvent* event, std::int16_t* state);
    // After a style key: the style display forgets its style, the current specs refreshed.
    void (*styleKeyApplied)();

    // ---- Placing and hyperlinks -------------------------------------------------------------
    // Nonzero when the current layer cannot be made to take new objects (the user refused).
    std::int16_t (*mergeCurrentLayer)();
    void (*placeLoadedText)(LayoutEvent* event, std::int16_t* state);
    void (*placeLoadedGraphic)(LayoutEvent* event, std::int16_t* state);
    void (*freeUnplacedStory)();
    void (*clearPendingPlace)();
    bool (*hitTestHyperlink)(const LayoutEvent* event);
    void (*followHitHyperlink)();
    bool (*isHyperlinkViewShowing)();
    void (*refreshHyperlinkState)();
    void (*redrawLinkFrames)();

    // ---- The view ---------------------------------------------------------------------------
    // The current page's view kind and custom reduction; the view applied (SetViewSize); the
    // view centred on a page point; a device point in page units.
    void (*getViewKind)(std::int16_t* kind, std::int16_t* percent);
    void (*setViewSize)(std::int16_t kind, std::int16_t percent, std::int16_t keepCenter);
    void (*centerViewOnPagePoint)(std::int16_t x, std::int16_t y);
    void (*deviceToPagePoint)(const ShortPoint* device, ShortPoint* page);
    // The reduction a view kind shows at (a fit's or a custom view's own).
    std::int16_t (*viewScaleOfKind)(std::int16_t kind, std::int16_t percent);
    // The reduction that shows a page-unit rectangle in the window.
    std::int16_t (*viewScaleForRect)(const ShortRect* rect);
    // The largest magnification's reduction, as the view keeps it, and set.
    std::int16_t (*minViewScale)();
    void (*setMinViewScale)(std::int16_t scale);
    // The display's pixels per inch.
    void (*displayDpi)(std::int16_t* x, std::int16_t* y);
    // The rulers (when shown) and the page view painted now.
    void (*repaintPubView)();
    // The temporary pointer: given toolbox button 1, answers the button to choose (the
    // remembered one when the pointer is current, else the pointer, remembering the current).
    std::int16_t (*togglePointerTool)(std::int16_t button);
};

[[nodiscard]] ToolDispatchHooks& TheToolDispatchHooks();
void ResetToolDispatchHooks();

// Calls hook `f` when it is set; Ask answers `neutral` when it is not.
template <class F, class... A>
void CallToolHook(F f, A... args)
{
    if (f)
        f(args...);
}
template <class R, class F, class... A>
R AskToolHook(R neutral, F f, A... args)
{
    return f ? static_cast<R>(f(args...)) : neutral;
}

// A mouse press (kind the hit code, 0 drops it).
void DispatchToolMouseDown(LayoutEvent* event, std::int16_t* state);
// A key event (kinds 27, 29, 34, 35): 1 when handled, 0 when the caller treats it.
std::int16_t DispatchToolKey(LayoutEvent* event, std::int16_t* state);
// A toolbox button (the part word's low byte) chosen.
void SelectToolboxTool(LayoutEvent* event, std::int16_t* state);
// Highlights the toolbox button of `state` and picks the toolbox's pictures.
void ShowToolInToolbox(std::int16_t state);
// Leaves the current tool for the pointer: the flush's error leaves everything as it was.
[[nodiscard]] lc::ErrCode ExitToolMode(std::int16_t* state);
