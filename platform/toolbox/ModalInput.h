// Input the toolbox's views read outside the message handlers: the next character waiting in
// the keyboard queue (a typing burst takes every character already typed at once), and modal
// mouse tracking from a button press to its release.
//
//   std::uint8_t c = 0;
//   while (TakeNextChar(window, &c)) burst.push_back(c);
//
//   POINT end = TrackMouse(window, [](void* self, POINT at, bool released) { ...; return true; },
//                          this);
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

namespace lc::toolbox {

// The character of the next WM_CHAR queued for `window` (0: any window), left in the queue;
// false when the next input waiting is none.
[[nodiscard]] bool PeekNextChar(HWND window, std::uint8_t* character);
// The same, taken off the queue.
[[nodiscard]] bool TakeNextChar(HWND window, std::uint8_t* character);

// Called for each mouse move while tracking and once for the release; `at` in the window's
// client coordinates. Answers false to stop tracking before the release.
using TrackMouseProc = bool (*)(void* context, POINT at, bool released);

// Tracks the mouse with the capture on `window` (0: no capture) until the left button is
// released, the procedure stops it or the queue runs dry (a WM_QUIT met is posted again);
// messages other than the mouse's are dispatched meanwhile (timers, paint). Answers the last
// point seen.
POINT TrackMouse(HWND window, TrackMouseProc proc, void* context);

}  // namespace lc::toolbox
