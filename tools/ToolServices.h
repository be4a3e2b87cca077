// What the tools hand the rest of the program through ToolsServices.
//
//   if (lc::ErrCode err = RegisterToolsServices(); err != lc::kNoErr) ... start-up ends ...
#pragma once

#include "platform/base/ErrCode.h"

struct ToolsServices;

// Copies the registered tools table (or the neutral one when none is registered), sets the
// entries the tools provide (the tool state, object redraws, the pasteboard limits of a move, text
// wrap, autoflow) and registers it; the other entries stay.
[[nodiscard]] lc::ErrCode RegisterToolsServices();
// Sets those entries in `table`.
void SetToolsEntries(ToolsServices* table);
