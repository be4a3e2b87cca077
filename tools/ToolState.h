// The tool state: which tool of the layout view is at work and in what state (1: no
// publication open, 6: the pointer with nothing selected, ...). One word for the whole program,
// kept here. The folders above the tools read and write it directly; the folders below reach it
// through ToolsServices::toolState and setToolState, which RegisterToolsServices points here.
//
//   CurrentToolState() = 6;
#pragma once

#include <cstdint>

// The program's tool state (1 until a publication opens).
[[nodiscard]] std::int16_t& CurrentToolState();
