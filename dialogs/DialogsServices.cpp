/*
 * Fills one table of function pointers and hands it to RegisterServices, whose code goes straight
 * back to the caller.
 */
#include "dialogs/DialogsServices.h"

#include "dialogs/AddWordDialog.h"
#include "dialogs/DefaultsFile.h"
#include "app/framework/PopupLists.h"
#include "dialogs/OldFileDialogs.h"
#include "dialogs/PrintFields.h"
#include "dialogs/TargetDevices.h"

#include "store/services/DialogsServices.h"

lc::ErrCode RegisterDialogsServices()
{
    // The braces value-initialise the table, so an entry with no assignment below does not hold an
    // indeterminate pointer.
    DialogsServices table{};
    table.convertPrintFields = &ConvertPrintFields;
    table.getTargetDeviceNames = &InitPrinterTriple;
    table.insertPopupItem = &InsertPopupItem;
    table.setPopupSel = &SetPopupSel;
    table.getPopupSel = &GetPopupSel;
    table.openDefaultsFile = &OpenDefaultsFileForRead;
    table.createDefaultsFile = &CreateDefaultsFileForWrite;
    table.runCommonFileDialog = &RunCommonFileDialog;
    table.runAddWordDialog = &RunAddWordWithChoices;
    return RegisterServices(table);
}
