/*
 * Registers the PostScript services, a table holding the process ink defaults, after giving
 * printing the table of the job's writers.
 */
#include "postscript/PostScriptServices.h"

#include "postscript/PSJob.h"
#include "postscript/ProcessInks.h"

#include "print/PostScriptJob.h"

#include "store/services/PostScriptServices.h"

lc::ErrCode RegisterPostScriptServices()
{
    PostScriptServices table{};
    table.getProcessInkDefaults = &GetProcessInkDefaults;
    // Printing reaches the job's writers through their table.
    RegisterPostScriptWriters(&FilePrinterWriters());
    return RegisterServices(table);
}
