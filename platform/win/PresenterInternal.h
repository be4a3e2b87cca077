// The hooks between the window manager and the X11 presenter (Presenter.h). Internal to
// platform/win. Headless every hook is a test of one flag.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Presenter.h"

#include <pixman.h>

#include <cstdint>
#include <string>

namespace lc::win {

// Set while a display is connected (and not lost).
extern bool g_presenting;

// Pixels of `window`'s top-level surface changed within `surfaceRegion` (surface
// coordinates): they go to the display at the next flush.
void NoteDamageInternal(HWND window, const pixman_region32_t* surfaceRegion);
inline void NoteSurfaceDamage(HWND window, const pixman_region32_t* surfaceRegion)
{
    if (g_presenting)
        NoteDamageInternal(window, surfaceRegion);
}

// The texts that `window`'s top-level window shows (its own, its visible children's) may have
// changed: they are published again at the next flush (_LC_TEXT, Presenter.h).
void NoteTextsChangedInternal(HWND window);
inline void NoteTextsChanged(HWND window)
{
    if (g_presenting)
        NoteTextsChangedInternal(window);
}

// Moves the clock to real time (it never goes back).
void FollowRealTimeInternal();
inline void FollowRealTime()
{
    if (g_presenting)
        FollowRealTimeInternal();
}

// A loop has nothing to do: flushes, then blocks until a display event arrives or the next
// timer is due, and handles the events. False when not presenting (the headless rules apply).
bool PresenterWait();
// Handles the events already there, without blocking (PeekMessageA's turn).
void PresenterPoll();
// Sleep while presenting: real time passes.
void PresenterSleep(DWORD milliseconds);

// The standard cursor id of a cursor handle (IDC_*), 0 for a module's cursor or a stale one.
std::uintptr_t StandardCursorId(HCURSOR cursor);

// The input method's spot for top-level window `top` (client coordinates): sent to the
// display's input method when it composes over the spot. False when not sent (headless, no
// such input method, the window not shown yet).
bool SetPresenterImeSpot(HWND top, POINT spot);

// For measurements: whether images go through shared memory when the display has it.
void SetPresenterSharedMemory(bool allowed);
bool PresenterUsesSharedMemory();
// Waits until the display has handled everything sent so far.
void PresenterSync();

}  // namespace lc::win
