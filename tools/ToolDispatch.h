// The tool dispatch of the layout view: every mouse press in a publication window, every key
// the view does not take itself and every toolbox choice ends here. The tool state word (the
// handlers may change it) says which tool acts; the press is handed to the tool's handler
// (tools/ToolHandlers.h), which tracks the mouse in a loop of its own.
//
//   LayoutEvent press = ...;                       // built and hit-tested by the view
//   DispatchToolMouseDown(&press, &CurrentToolState());
//   if (!DispatchToolKey(&key, &CurrentToolState())) ... the caller treats the key ...
//
// The dispatch and the handlers call the view, the undo record, the hit test and the
// registered service tables (the selection through EditServices, the toolbox through
// PaletteServices, the program cursors through ShellServices) directly. The tracking loops
// and modes of the subsystems not built yet come through ToolLoopHooks; an entry left null
// does nothing and answers the neutral value its comment gives.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/LayoutEvent.h"
#include "store/Segment.h"
#include "tools/ToolCursor.h"
#include "view/MouseTracking.h"

#include <cstdint>

// Layer key meaning every layer.
inline constexpr std::int32_t kAllLayers = -1;

// Plug-in events sent here.
inline constexpr std::int32_t kEventDoubleClickSelected = 91;   // {SEGPOS, key}: an answer takes it
inline constexpr std::int32_t kEventDoubleClickGraphic = 124;   // DoubleClickGraphicEvent
inline constexpr std::int32_t kEventZoomed = 37;
inline constexpr std::int32_t kEventHandlePressBegin = 77;
inline constexpr std::int32_t kEventHandlePressEnd = 78;
// Menu commands offered to the plug-ins (event 2): the about button, a triple click on a text
// block.
inline constexpr std::uint16_t kCommandAboutButton = 257;
inline constexpr std::uint16_t kCommandEditStory = 787;

// The text-tool cursor shown over a layer that takes no new objects; the refusal cursor.
inline constexpr std::int16_t kCursorLayerRefused = 28;

// Event 124's block: a double click on a selected graphic of kind 6, 8, 9 or 10, with the
// object record's 32-bit words at offsets 120 and 116. A listener takes the click by its
// answer or by a nonzero `taken`.
struct DoubleClickGraphicEvent {
    SEGPOS pos;
    std::int32_t key;
    std::uint32_t word120;
    std::uint32_t word116;
    std::int32_t taken;
};

struct ToolLoopHooks {
    // The press point handed to the control palette.
    void (*controlPaletteTrackPoint)(ShortPoint point);
    // The offset of a drag of the selection since its press, at every move.
    void (*controlPaletteTrackDelta)(std::int16_t dx, std::int16_t dy);
    // The angle a drag of the rotating tool has turned the selection by since its press
    // (thousandths of a degree), at every move.
    void (*controlPaletteTrackRotation)(std::int32_t angle);
    // Bit 0 when the publication sets vertical text (the toolbox shows its vertical tools).
    std::int16_t (*verticalTextWord)();
    // The store files of the open publications flushed before a tool's mode ends: kNoErr or
    // its error; the linked source file of the object under a double click opened for editing.
    lc::ErrCode (*flushOpenPubFiles)();
    void (*editLinkedSourceAtClick)(LayoutEvent* event, std::int16_t* state);
    // The tracking loops of moving, rotating and the guides (tools/MovingToolHooks and the
    // program's wiring); tools/ShapeToolHooks fills the drawing, polygon, vertex and
    // wrap-boundary ones. FIXME(object tracking): the drag of a selected in-line graphic.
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
    // polygon from the device point `start`; the crop drag.
    void (*clampPressToPasteboard)(LayoutEvent* event);
    void (*drawNewShape)(LayoutEvent* event, std::int16_t* state, std::int16_t flag);
    void (*trackPolygon)(LayoutEvent* event, std::int16_t* state, ShortPoint start);
    void (*trackSegDrag)(std::int16_t* state, LayoutEvent* event);

    // The thread tool (tools/ThreadToolHooks): 0 when the thread operation may go on; the port
    // clicked; the loaded thread source's flag word (0x800 taken from the top), set; dropped.
    std::int16_t (*checkThreadTarget)(LayoutEvent* event, std::int16_t* state);
    void (*clickThreadPort)(LayoutEvent* event, std::int16_t* state);
    std::uint16_t (*threadSourceFlags)();
    void (*setThreadSourceFlags)(std::uint16_t flags);
    void (*dropThreadSource)();

    // The story of a selected text block opened in the story editor.
    void (*editStoryCommand)(LayoutEvent* event, std::int16_t* state);

    // Presses, keys and style keys in the text tool states, filled by the text editing of
    // edit/ (SetTextToolHooks); the style keys by the program's wiring (the styles palette's
    // rows).
    bool (*isPointInTextSelection)(const LayoutEvent* event);
    void (*trackTextClick)(LayoutEvent* event, std::int16_t* state, std::int16_t device);
    void (*enterTextEdit)(LayoutEvent* event, std::int16_t* state, std::int16_t noLeading,
                          std::int16_t leaveFirst);
    void (*typeTextKey)(LayoutEvent* event, std::int16_t* state);
    void (*textCursorKey)(LayoutEvent* event, std::int16_t* state);
    void (*applyStyleCommand)(LayoutEvent* event, std::int16_t* state);
    // After a style key: the style display forgets its style, the current specs refreshed.
    void (*styleKeyApplied)();

    // Nonzero when the current layer cannot be made to take new objects (the user refused);
    // the loaded text or graphic placed; the loaded item given up. FIXME(placing): the loaded
    // graphic cursor (tool states 32-35): a graphic is placed at once and nothing loads one.
    std::int16_t (*mergeCurrentLayer)();
    void (*placeLoadedText)(LayoutEvent* event, std::int16_t* state);
    void (*placeLoadedGraphic)(LayoutEvent* event, std::int16_t* state);
    void (*freeUnplacedStory)();
    void (*clearPendingPlace)();

    // The hyperlink under the press followed and the page's links read again; whether the
    // page shows hyperlink source frames, and their redraw (away, once the hand is left)
    // (app/HyperlinkWiring).
    bool (*hitTestHyperlink)(const LayoutEvent* event);
    void (*followHitHyperlink)();
    bool (*isHyperlinkViewShowing)();
    void (*refreshHyperlinkState)();
    void (*redrawLinkFrames)();
    // The hyperlink under page point `point` of the current publication, for the hand's cursor.
    LinkUnderPoint (*linkUnderPoint)(ShortPoint point);
    // The state of the open publication whose window `window` is, when that is not the
    // current one (its tool state word, layer and vertical mode); null for any other window.
    DocumentState* (*pubOfWindow)(HWND window);
    // Whether the current text selection is in vertical mode.
    bool (*textSelectionVertical)();
};

[[nodiscard]] ToolLoopHooks& TheToolLoopHooks();
void ResetToolLoopHooks();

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
// The press record of the view's press tracking (view/MouseTracking.h) for a press event; the
// mouse polled until the button is up.
[[nodiscard]] PressRecord PressOfEvent(const LayoutEvent& event);
void WaitForButtonRelease();
// The undo record made final before a press or key acts (null: a text press or cursor key);
// every object of the selection deselected (text editing ended in the text states).
void CommitPressUndo(const LayoutEvent* event);
void ClearToolSelection(std::int16_t* state);
// The program cursor `index` shown.
void ShowToolCursor(std::int16_t index);
// The cursor of the tool at the mouse (ChooseToolCursor, tools/ToolCursor.h): the tool state
// of the publication whose window lies under the mouse (the current one's, or the open one's
// through toolStateOfWindow), the keys, the layer and the vertical-text mode decide; in the
// current window the hand's state follows a hyperlink under the point. Nothing when the mouse
// is over no publication window's client area, nor while the temporary zoom runs.
void UpdateToolCursor();
// The temporary pointer: given toolbox button 1, the button to choose (the remembered one when
// the pointer is current, else the pointer, remembering the current button).
[[nodiscard]] std::int16_t TogglePointerButton(std::int16_t button);
