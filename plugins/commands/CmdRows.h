// The handler of each row of the command table, fixed by the row's position. A row whose
// handler belongs to a part of the program not built yet has none, and answers 7206.
#pragma once

#include "plugins/commands/CmdTable.h"

#include <cstdint>

[[nodiscard]] CmdHandler HandlerOfRow(std::int16_t row);
