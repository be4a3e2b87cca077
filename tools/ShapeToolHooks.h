// The drawing tools, the polygon tool, the vertex commands and the wrap-boundary drags handed to the tool dispatch
// (tools/ToolDispatch.h): the program calls InstallShapeToolHooks once at start-up, after the
// dispatch's hooks are filled, with the toolbox's answer to whether a frame variant (buttons 8,
// 10, 12) of the drawing tools is chosen.
//
//   InstallShapeToolHooks([] { return IsFrameButton(GetToolboxButton()); });
#pragma once

void InstallShapeToolHooks(bool (*frameToolChosen)());
