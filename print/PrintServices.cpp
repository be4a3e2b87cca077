#include "print/PrintServices.h"

#include "print/PrinterList.h"

#include "store/services/PrintServices.h"

lc::ErrCode RegisterPrintServices()
{
    PrintServices table{};
    table.getPrinterList = &GetPrinterList;
    table.buildPrinterMenuList = &BuildPrinterMenuList;
    return RegisterServices(table);
}
