// lcdrive's run: the program started in this process as its entry starts it, the script's
// lines run one an idle turn of the program's message loop, what each did told on `out`.
#pragma once

#include "devtools/lcdrive/Script.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace lcdrive {

// Exit status of a bad script line (one that does not parse, or one that cannot be carried
// out: no main window, a window not found, a screenshot not written, an await timed out).
inline constexpr int kExitBadLine = 2;
// The program's loop ran out of input with its main window still open.
inline constexpr int kExitStillOpen = 3;

struct DriveOptions {
    // The start-up log on `out` ("lc65k: ..." lines) in place of the program's own.
    bool trace = false;
};

// Installs the program's hooks with `arguments` (the program's command line after its name),
// then the driver's idle turn, runs the program and answers its exit code; kExitBadLine when a
// line could not be carried out (the program is then asked to close and the rest not run).
// Once a process: the program runs once.
int Drive(const std::vector<Line>& script, const std::vector<std::string>& arguments,
          const DriveOptions& options, std::ostream& out, std::ostream& err);

}  // namespace lcdrive
