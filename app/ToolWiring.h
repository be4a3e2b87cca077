// The program's wiring of the layout tools: the view's and the frame's entries for presses,
// keys, toolbox choices, the temporary zoom and the tool cursor pointed at the tools, and the
// program cursors the shell table shows for them.
//
//   InstallToolWiring();   // at start-up, after the frame's hooks have their defaults
#pragma once

#include <cstdint>

void InstallToolWiring();
// The program cursor `index` (the tools' cursor numbers) shown; nothing for an index outside
// the program's cursors or one not loaded.
void ShowProgramCursor(std::int16_t index);
