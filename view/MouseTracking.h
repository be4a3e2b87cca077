// The pieces every modal drag loop of the layout view shares: polling the mouse and the
// modifier keys while holding the mouse capture, telling a click from a drag or a
// press-and-hold, snapping the drag point and keeping the screen cursor on it, and ending the
// capture cleanly.
//
//   PressRecord press{x, y, GetMessageTime()};       // from the button-down message
//   if (!TrackClick(press)) return;                  // a click: nothing to drag
//   ShortPoint at{};
//   while (GetDragState(window, &at) != 0) {
//       ... move the feedback to `at` ...
//   }                                                // the button came up: capture given back
//
// While polling, messages of other kinds are dispatched so that windows keep repainting; the
// current drawing DC is saved and restored around each dispatch so that nested painting does
// not disturb the caller's drawing. Key messages of Shift, Ctrl and the space bar update the
// drag state and the space-bar flag (the temporary hand tool) instead.
//
// A loop that finds the queue empty asks the idle driver for more (Clock.h; on a display it
// waits for the next event). When nothing more can come, the loops end as if the button had
// come up, so a headless caller never hangs.
#pragma once

#include "foundation/Geometry.h"

#include "platform/base/PlatformTypes.h"

#include <cstdint>

// Buttons of the drag state, in the mouse messages' key-flag layout.
inline constexpr std::uint16_t kDragLeft = 0x0001;
inline constexpr std::uint16_t kDragRight = 0x0002;
inline constexpr std::uint16_t kDragShift = 0x0004;
inline constexpr std::uint16_t kDragCtrl = 0x0008;
inline constexpr std::uint16_t kDragMiddle = 0x0010;
inline constexpr std::uint16_t kDragButtonMask = kDragLeft | kDragRight | kDragMiddle;

// Move distance (|dx| + |dy|, device pixels) from the press that makes a press a drag.
inline constexpr int kDragThreshold = 7;
// Milliseconds a press must be held to be a press-and-hold.
inline constexpr std::uint32_t kPressHoldMs = 300;
// WaitHoldStill: the time it waits and the distance the cursor may wander meanwhile.
inline constexpr std::uint32_t kHoldStillMs = 500;
inline constexpr int kHoldStillSlack = 6;

// Snap flags: the x axis (either bit) and the y axis (either bit) were snapped.
inline constexpr std::uint16_t kSnapX = 0x0005;
inline constexpr std::uint16_t kSnapY = 0x000A;

// View options (the publication state's options word) that make a drag point snap: to the
// ruler guides, to the ruler ticks.
inline constexpr std::uint16_t kViewSnapToGuides = 0x0020;
inline constexpr std::uint16_t kViewSnapToRulers = 0x0040;

// The drag in progress, program-wide (not per publication).
struct DragState {
    std::uint16_t buttons = 0;   // 0: no drag in progress
    // The distance between the snapped drag point and the raw mouse point not yet applied to
    // the screen cursor.
    std::int32_t pendingX = 0;
    std::int32_t pendingY = 0;
    HWND savedCapture = 0;       // the capture before the drag (0: none)
};

// A press: its point (device coordinates of the publication window) and its time (ms).
struct PressRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint32_t time = 0;
};

// The drag state as it stands, for reading, and the whole state reset (tests, start-up).
[[nodiscard]] const DragState& CurrentDragState();
void ResetDragState();

// The space-bar flag: 1 while the space bar is up, 0 while it is down (starts at 1).
[[nodiscard]] std::int16_t SpaceBarUp();

// Polls one round of a drag. Without a drag in progress the buttons are read from the key
// state; none: the drag ends (EndDragCapture) and 0 is answered. Otherwise the window takes
// the capture and the queue is looked at: key messages of Shift, Ctrl and space are taken
// and counted; other messages except WM_PAINT are dispatched; a mouse move gives its point
// (client coordinates of `window`) to *point (when not null); a mouse message carrying a
// button is taken and its key flags become the buttons; a button-up ends the drag (answer
// 0; the message stays queued). WM_PAINT or an empty queue answers the buttons at once.
std::uint16_t GetDragState(HWND window, ShortPoint* point);
// The same, but takes every queued mouse and key message until the queue is empty or a
// WM_PAINT waits, so the caller sees the latest position once per round (the hand tool).
std::uint16_t GetDragStateNoDispatch(HWND window, ShortPoint* point);
// Waits for the next mouse message, dispatching others meanwhile, holding the capture only
// for its own duration: the previous capture is restored (or the capture released) before
// it answers. A message carrying a button is taken and its key flags become the buttons;
// anything else answers 0.
std::uint16_t PollMouseDrag(HWND window, ShortPoint* point);
// Ends the drag: buttons 0, the capture back to the window that had it before (when it still
// exists), else released.
void EndDragCapture();

// One step of telling a click from a drag. Answers 1 to go on reading, 0 to stop with *code:
// 1 the button came up (or a double click), 2 the mouse moved kDragThreshold or more from
// the press, 0 another button went down.
std::int16_t ReadClickMessage(const PressRecord& press, std::int16_t* code);
// True when the mouse moved kDragThreshold pixels or more before the button came up.
bool TrackClick(const PressRecord& press);
// True once more than 299 ms have passed since the press with the button still down, or
// when it became a drag; false when the button came up first.
bool IsPressAndHold(const PressRecord& press);
// 1 when the cursor stayed within kHoldStillSlack of the press for kHoldStillMs since the
// press time without a further button message; 0 otherwise.
std::int16_t WaitHoldStill(const PressRecord& press);
// While snapping is on (the current publication's snap-to-guides or snap-to-rulers option),
// snaps the raw point plus the pending offsets by the rulers' SnapPointMode (mode as it takes
// it: kSnapModeAll, view/Rulers.h) and keeps the screen cursor on the snapped position: *point takes the snapped
// coordinate on snapped axes, the raw one on the others. Answers the snap flags (0 when
// snapping is off). The first argument is not used.
std::uint16_t FollowScrollWithCursor(std::int16_t unused, ShortPoint* point, std::int16_t mode);
// Moves the screen cursor onto `point` (client coordinates of the publication window) on the
// axes of `flags`; with nearOnly, only when the cursor is within 4 pixels of where it was
// when the current message was posted. Clears the pending offsets.
void PlaceCursorOnSnap(ShortPoint point, std::uint16_t flags, std::int16_t nearOnly);
// When the left button is down, takes the next message off the queue and answers 1; else 0.
std::int16_t TakeMessageIfButtonDown();
