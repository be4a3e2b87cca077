/*
 * Points each entry of a local table at a print function and passes the table to RegisterServices,
 * whose code the caller gets back.
 */
#include "print/PrintServices.h"

#include "print/OutputContext.h"
#include "print/PrintDevice.h"
#include "print/PrinterList.h"

#include "store/services/PrintServices.h"

lc::ErrCode RegisterPrintServices()
{
    PrintServices table{};
    table.getPrinterList = &GetPrinterList;
    table.buildPrinterMenuList = &BuildPrinterMenuList;
    table.isPrinting = &IsPrintingNow;
    table.chooseDefaultPrinter = &ChooseDefaultPrinter;
    return RegisterServices(table);
}
