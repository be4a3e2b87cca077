#include "dialogs/DialogsServices.h"

#include "dialogs/PrintFields.h"
#include "dialogs/TargetDevices.h"

#include "store/Services.h"

lc::ErrCode RegisterDialogsServices()
{
    DialogsServices table{};
    table.convertPrintFields = &ConvertPrintFields;
    table.getTargetDeviceNames = &GetTargetDeviceNames;
    return RegisterServices(table);
}
