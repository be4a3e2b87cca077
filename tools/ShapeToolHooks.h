// The drawing tools, the polygon tool, the vertex commands and the wrap-boundary drags handed
// to the tool dispatch's loop entries (tools/ToolDispatch.h). The program calls
// InstallShapeToolHooks once at start-up with the toolbox's answer to whether a frame variant
// (buttons 8, 10, 12) of the drawing tools is chosen.
#pragma once

void InstallShapeToolHooks(bool (*frameToolChosen)());
