// Text wrap: which text blocks an object's wrap touches, and the wrap area of a text block.
#pragma once

struct ToolsServices;

// Sets the text-wrap entries of the tools table.
void SetTextWrapEntries(ToolsServices* table);
