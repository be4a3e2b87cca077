#include "tools/ToolState.h"

std::int16_t& CurrentToolState()
{
    static std::int16_t state = 1;
    return state;
}
