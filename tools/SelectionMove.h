// Moving the selection with the mouse: the bounds and limits of what is selected, the edges
// that snap to the guides, the Shift axis lock, and the drag itself, which ends by moving
// every selected object by the same offset and recording the move for undo.
//
//   SelectionBounds sel = GetMovingSelectionBounds(press);
//   if (sel.count == 0) return;                    // nothing movable
//   std::int32_t delta[2] = {dx, dy};
//   SnapMoveDelta(true, PressSnapEdges(sel.bounds, press), delta, sel.bounds);
//   MoveSelectionBy(delta);
//
// A release over the window of another open publication hands the selection to the drop hook
// (SetSelectionDropHook), which copies it there; without one such a release changes nothing.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/PlatformTypes.h"
#include "store/LayoutEvent.h"

#include <cstdint>

// Snap edges of the moved bounds: 1 left, 2 top, 4 right, 8 bottom.
inline constexpr std::int16_t kSnapEdgeLeft = 1;
inline constexpr std::int16_t kSnapEdgeTop = 2;
inline constexpr std::int16_t kSnapEdgeRight = 4;
inline constexpr std::int16_t kSnapEdgeBottom = 8;
inline constexpr std::int16_t kSnapEdgesHorizontal = 5;
inline constexpr std::int16_t kSnapEdgesVertical = 10;
inline constexpr std::int16_t kSnapEdgesAll = 15;

// With Shift, the movement (device pixels on either axis) at or below which nothing moves.
inline constexpr int kAxisLockSlack = 5;
// The move cursor; the cursors of a move locked to one axis.
inline constexpr std::int16_t kCursorMove = 13;
inline constexpr std::int16_t kCursorMoveHorizontal = 8;
inline constexpr std::int16_t kCursorMoveVertical = 9;
// The refusal cursor of an object that may not be dragged.
inline constexpr std::int16_t kCursorRefused = 10;

// The empty accumulator of a bounds union: {32767, 32767, -32767, -32767}, so that the first
// union sets it.
[[nodiscard]] inline ShortRect EmptyBounds()
{
    ShortRect r;
    r.left = r.top = 32767;
    r.right = r.bottom = -32767;
    return r;
}

struct SelectionBounds {
    std::int16_t count = 0;       // selected objects counted (groups once, not their members)
    bool movable = false;         // at least one of them may move
    ShortRect bounds = EmptyBounds();
    // The rectangle the press point may move in while the selection stays on the pasteboard
    // less the handle margins.
    ShortRect limits{};
};

// The selected objects of the current page (group members with their group, frame contents
// with their frame): their union and the limits of a drag pressed at `press` (page units).
[[nodiscard]] SelectionBounds GetMovingSelectionBounds(ShortPoint press);

// The snap edges of a press in `bounds`: bottom when the press is at least as far from the
// top as from the bottom, else top; right when it is not farther from the right than from the
// left, else left.
[[nodiscard]] std::int16_t PressSnapEdges(const ShortRect& bounds, ShortPoint press);

// The edges the move keeps, given the movement since the press (device pixels): all of them
// without `constrain`; with it 0 (nothing moves) while neither axis passed kAxisLockSlack,
// then only the edges of the axis that moved farther (horizontal on a tie). *cursor (may be
// null) takes the cursor to show.
[[nodiscard]] std::int16_t LockMoveAxis(std::int32_t sumX, std::int32_t sumY, bool constrain,
                                        std::int16_t* cursor);

// Snaps `rect` (page units) to the guides, margins, page edges and ruler ticks as the view's
// options ask: among the allowed edges that snapped, the nearest moves onto its guide, on each
// axis, and the rectangle keeps its size. Answers the edges that snapped.
std::int16_t SnapMoveRect(ShortRect* rect, std::int16_t edges);
// The delta of a move of `bounds` after snapping the moved bounds (when `snapOn`).
void SnapMoveDelta(bool snapOn, std::int16_t edges, std::int32_t delta[2], const ShortRect& bounds);

// Moves every selected object of the current page by `delta` (page units): invalidated before
// and after, a text block reassigned to the page it lands on, the text wrap and the group
// bounds brought up to date. The mover of the move's undo.
void MoveSelectionBy(const std::int32_t delta[2]);

// Takes the selection off the current page without drawing (the page is about to take a
// pasted selection, say): every selected object or group loses its selected and
// handles-shown bits, a selected group member its group-selected bit, a selected frame releases its content's mark
// (UnmarkFrameContent), and each changed record is marked changed. The store's codes.
[[nodiscard]] lc::ErrCode ClearSelectedMarks();

// A drop of the selection on the window of another open publication: `press` the press point
// in the origin's page units (as it was pressed: the view may have scrolled since), `target`
// the window, `screen` the release point in screen coordinates. Answers true when it copied
// the selection.
using SelectionDropHook = bool (*)(const LayoutEvent* event, ShortPoint press, HWND target,
                                   POINT screen);
void SetSelectionDropHook(SelectionDropHook hook);
// Tells the window of another open publication from other windows (null: none is known, so
// a release outside the current publication's window changes nothing).
using PubWindowTest = bool (*)(HWND window);
void SetPubWindowTest(PubWindowTest test);

// The drag of the selection from a held press on a selected object; with the mouse at the
// view's edge the view scrolls along (AutoScrollPubWindow), the feedback over the same page.
void TrackSelectionMove(LayoutEvent* event, std::int16_t* state);

// Shows the refusal cursor until the buttons are released.
void RefuseDragUntilRelease();
