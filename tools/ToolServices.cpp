#include "tools/ToolServices.h"

#include "store/NeutralServices.h"
#include "store/Services.h"
#include "tools/Autoflow.h"
#include "tools/TextWrap.h"

void SetToolsEntries(ToolsServices* table)
{
    SetTextWrapEntries(table);
    SetAutoflowEntries(table);
}

lc::ErrCode RegisterToolsServices()
{
    const ToolsServices* current = nullptr;
    ToolsServices table = GetServices(&current) == lc::kNoErr ? *current : NeutralTools();
    SetToolsEntries(&table);
    return RegisterServices(table);
}
