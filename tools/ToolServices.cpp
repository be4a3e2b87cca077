#include "tools/ToolServices.h"

#include "store/NeutralServices.h"
#include "store/services/ToolsServices.h"
#include "tools/Autoflow.h"
#include "tools/Invalidate.h"
#include "tools/MoveSegments.h"
#include "tools/TextWrap.h"
#include "tools/ToolState.h"

void SetToolsEntries(ToolsServices* table)
{
    table->toolState = [] { return CurrentToolState(); };
    table->setToolState = [](std::int16_t state) { CurrentToolState() = state; };
    table->invalSegment = &InvalSegment;
    table->invalLayerSegs = &InvalLayerSegments;
    table->invalPubView = &InvalPubView;
    table->drawSegHandles = &DrawSegHandles;
    table->limitMoveToPasteboard = &PinOffsetToPasteboard;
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
