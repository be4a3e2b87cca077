#include "tools/ToolServices.h"

#include "store/NeutralServices.h"
#include "store/services/ToolsServices.h"
#include "tools/Autoflow.h"
#include "tools/TempZoom.h"
#include "tools/ToolDispatch.h"
#include "tools/TextWrap.h"
#include "tools/ToolState.h"

void SetToolsEntries(ToolsServices* table)
{
    table->toolState = [] { return CurrentToolState(); };
    table->setToolState = [](std::int16_t state) { CurrentToolState() = state; };
    table->exitToolMode = [](std::int16_t) {
        lc::IgnoreCode(ExitToolMode(&CurrentToolState()), "a failed flush leaves the tool as it was");
    };
    table->computeMaxViewScale = [] { ComputeMaxViewScale(); };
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
