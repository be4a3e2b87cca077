#include "tools/Autoflow.h"

#include "store/Services.h"

void SetAutoflowEntries(ToolsServices*) {}
