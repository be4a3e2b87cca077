// Automatic page turning: while it runs, the publication turns to its next page every interval
// (2 seconds unless set), wrapping from the last page to the first; any input that reaches the
// turner stops it.
//
//   idle --StartAutoPageTurn--> running --StopAutoPageTurn--> idle
//
// The turner reads time from a tick source (milliseconds, 32 bits, wrapping) that tests set;
// an interval has passed when now - start, in unsigned 32-bit arithmetic, exceeds it, so the
// tick count's wrap-around changes nothing. The idle check is guarded against re-entry (the
// turn it runs may call it again).
//
// While it runs, the turner is attached to the main window (ShellServices::attachPageTurner):
// the window calls AutoPageTurnIdle when the program is idle and hands the user's input to
// AutoPageTurnInput. Without a main window (the neutral shell) whoever drives the turner
// calls them.
#pragma once

#include <cstdint>

// Milliseconds since some start, wrapping at 2^32.
using AutoPageTickSource = std::uint32_t (*)();
// What the idle check runs when an interval has passed: the main window's handling of command
// 0x401 (by default GoToPageCmd with that command and the tools' tool state).
using AutoPageCommand = void (*)();

// Sets the tick source (null: the process's monotonic clock) and the command hook (null: the
// default). For start-up and tests.
void SetAutoPageTurnClock(AutoPageTickSource ticks);
void SetAutoPageTurnCommand(AutoPageCommand command);
// The interval in whole seconds; 0 or more than 120 reads as 2. Answers the interval kept.
std::int32_t SetAutoPageTurnInterval(std::int32_t seconds);

bool IsAutoPageTurnActive();
// Starts turning: the turner is attached to the main window, its page set one past the last
// page (so the first turn wraps to the first) and the palettes hidden. True when it runs (also
// when it ran already); false, nothing changed, when the main window cannot take it.
bool StartAutoPageTurn();
// Stops turning, detaches the turner from the main window and shows the palettes again; true.
bool StopAutoPageTurn();
void StopAutoPageTurnIfActive();
// The idle check: runs the command hook once an interval has passed since the last turn.
void AutoPageTurnIdle();
// Any input event that reaches the turner: turning stops; 1 (handled).
std::int32_t AutoPageTurnInput();
// The next page to turn to (step 2 for facing pages of a double-sided publication, else 1;
// back to the first page after the last), which becomes the turner's page.
std::int16_t NextAutoPageNumber();
// Switches to the next page (committing first with `hold`); a failure shows alert 8012 and
// answers false; otherwise the window is painted and the interval starts again.
bool TurnToNextAutoPage(std::int16_t hold, std::int16_t* toolState);
