#include "postscript/PostScriptServices.h"

#include "postscript/ProcessInks.h"

#include "store/Services.h"

lc::ErrCode RegisterPostScriptServices()
{
    PostScriptServices table{};
    table.getProcessInkDefaults = &GetProcessInkDefaults;
    return RegisterServices(table);
}
