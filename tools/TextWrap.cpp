#include "tools/TextWrap.h"

#include "store/Services.h"

void SetTextWrapEntries(ToolsServices*) {}
