// The drags that move, resize, rotate and crop selected objects handed to the tool dispatch's
// loop entries (tools/ToolDispatch.h). The program calls InstallMovingToolHooks once at
// start-up.
#pragma once

void InstallMovingToolHooks();
