// Stands in for the system tick count and Sleep, over one virtual clock that only moves when
// told: tests advance it, Sleep advances it, and a waiting GetMessageA moves it to the next
// due timer. Also the idle driver: the hook that GetMessageA and every modal loop call when
// they would wait for input.
#pragma once

#include "platform/base/PlatformTypes.h"

#include <functional>

// Milliseconds of virtual time since the window manager started (wraps at 2^32).
DWORD GetTickCount();
// Advances the virtual clock by dwMilliseconds; never blocks.
void Sleep(DWORD dwMilliseconds);

namespace lc::win {

void AdvanceClock(DWORD milliseconds);

// Called when a loop would wait for input. It may inject events, post messages or advance the
// clock, and answers true when it did something; false means "nothing more will come", and the
// waiting loop then gives up as its own contract says (GetMessageA: see Messages.h).
using IdleDriver = std::function<bool()>;
// Installs the driver (an empty function removes it) and answers nothing; one driver at a time.
void SetIdleDriver(IdleDriver driver);
// For modal loops: runs the driver once; false when there is none or it did nothing.
bool RunIdleDriver();

}  // namespace lc::win
