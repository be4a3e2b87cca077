// The blinking insertion-point caret of text editing in the layout view: a one-pixel bar at
// the anchor of the text selection, inverted on the publication window by timer kCaretTimerId
// every caret blink period. Nothing starts, stops or blinks while redraw is deferred.
//
//   StartCaret();       // shown at once, then blinking
//   ...
//   StopCaret();        // erased, timer killed
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Fonts.h"
#include "platform/win/Messages.h"

#include <cstdint>

struct TextSelEnd;

inline constexpr UINT_PTR kCaretTimerId = 1949;

struct CaretState {
    bool active = false;    // the timer runs
    bool hold = false;      // held shown, not blinking
    bool visible = false;   // drawn (inverted) now
    RECT rect{};            // the bar, device units of the publication window
};

[[nodiscard]] CaretState& Caret();

// The bar at the anchor (device units): its x moved one pixel inward at a block edge (edge
// class 0 right, 2 left), one pixel wide, from the line's top to its bottom.
[[nodiscard]] RECT CaretRectAtAnchor();

// The bar of `end` as CaretRectAtAnchor makes the anchor's.
[[nodiscard]] RECT CaretRectAt(const TextSelEnd& end);

// Places the input method's conversion window: with `atCaret`, after the caret of the later
// end of the selection (below it in vertical text) when that caret lies inside the visible
// view, clipped to it; otherwise, unless the input method is composing, at its own place.
void PlaceImeWindowAtCaret(bool atCaret);
// The face name of a font set vertically: `face` after the mark 0x40, cut so that it ends with
// its zero within the LF_FACESIZE bytes of `out`.
void VerticalFaceName(const char* face, char (&out)[LF_FACESIZE]);

// Stops a running caret, then, when the anchor lies in a text block, shows the bar and sets
// timer kCaretTimerId on the publication window.
void StartCaret();
// Erases a shown caret and kills the timer.
void StopCaret();
// One blink step (the timer procedure): inverts the bar on the publication window and toggles
// visible; nothing while stopped, held shown, or redraw is deferred.
void EDBlinkCaret(HWND window, UINT message, UINT_PTR id, DWORD time);
// Holds the caret shown while the window code needs it steady; ResumeCaret lets it blink.
void HoldCaret();
void ResumeCaret();
// Around a paint or a scroll of the publication window: a shown caret is erased before it
// (after false) and drawn again after it (after true), at the anchor as the view shows it then
// (a zoom or a scroll moves it on the screen).
void CaretAroundPaint(bool after);
