// Autoflow: the next text block of an autoflowing story, and text flowing into threaded frames.
#pragma once

struct ToolsServices;

// Sets the autoflow entries of the tools table.
void SetAutoflowEntries(ToolsServices* table);
