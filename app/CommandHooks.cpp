/*
 * Holds one process-wide hook table, created on first use, neutral again after reset.
 */
#include "app/CommandHooks.h"

CommandHooks& AppCommandHooks()
{
    static CommandHooks hooks;
    return hooks;
}

void ResetCommandHooks()
{
    AppCommandHooks() = CommandHooks{};
}
