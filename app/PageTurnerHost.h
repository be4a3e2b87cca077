// The main window's side of automatic page turning (store/AutoPageTurner.h): while the turner
// is attached, a timer of the main window runs its idle check a few times a second, and the
// user's input -- key presses, button presses and double-clicks -- is handed to
// the turner (which stops it) and goes no further, so that the click that stops a page show
// does nothing else.
//
//   shell.attachPageTurner = &AttachPageTurner;     // the shell's service entries
//   shell.detachPageTurner = &DetachPageTurner;
//   if (OfferInputToPageTurner(message)) return 1;  // first in the pre-translate hook
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Messages.h"

#include <cstdint>

// The main window's timer that runs the idle check, and its period in milliseconds.
inline constexpr UINT_PTR kPageTurnerTimer = 0x4C54;
inline constexpr UINT kPageTurnerTick = 100;

// Attaches the turner's idle check and input handler to the main window (g_mainWindowHandle);
// false, nothing attached, without a main window or a timer. Attaching again replaces them.
bool AttachPageTurner(void (*idle)(), std::int32_t (*input)());
// Ends both; nothing happens when nothing is attached. Safe from within the idle check.
void DetachPageTurner();
[[nodiscard]] bool IsPageTurnerAttached();

// The pre-translate hook's first question: true when `message` is input that the attached
// turner took; the message is then made WM_NULL (the loop dispatches nothing of it).
bool OfferInputToPageTurner(MSG* message);
