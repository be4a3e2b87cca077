/*
 * Holds one process-wide pointer to the caller's table, which must outlive its registration.
 */
#include "platform/plugmgr/HyperContentInterface.h"

namespace {
const LCHyperContentManager* g_manager = nullptr;
}  // namespace

void LCSetHyperContentManager(const LCHyperContentManager* manager)
{
    g_manager = manager;
}

const LCHyperContentManager* LCGetHyperContentManager()
{
    return g_manager;
}
