#include "postscript/PostScriptServices.h"

#include "postscript/ProcessInks.h"

#include "store/services/PostScriptServices.h"

lc::ErrCode RegisterPostScriptServices()
{
    PostScriptServices table{};
    table.getProcessInkDefaults = &GetProcessInkDefaults;
    return RegisterServices(table);
}
