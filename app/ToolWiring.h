// The program's wiring of the layout tools: the tool dispatch's hooks filled from the view,
// the palettes, the frame and the command hooks, and the view's and the frame's entries for
// presses, keys, toolbox choices, the temporary zoom and the tool cursor pointed at the tools.
//
//   InstallToolWiring();   // at start-up, after the frame's hooks have their defaults
#pragma once

void InstallToolWiring();
// The current tool's cursor shown (left alone while the temporary zoom runs).
void UpdateToolCursor();
