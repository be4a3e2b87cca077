/*
 * Lets the user pick one corner style by radio button and writes it back through the byte the
 * caller passes as the dialog's data. The byte is read only at event 0, to check a button and set
 * up OK. After that the choice lives in the radio buttons alone, and CheckedCorner reads it from
 * there when OK arrives.
 */
#include "dialogs/BoxCornerDialog.h"

#include "app/framework/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"

namespace {

// The corner whose radio button is checked; kBoxCornerMixed when none is.
std::uint8_t CheckedCorner(DialogContext* context)
{
    // Subtracting the first item turns an id into a style: items 3-8 give 0-5, so a checked item 5
    // answers 2.
    for (int item = kBoxCornerFirstItem; item <= kBoxCornerLastItem; ++item)
        if (IsDlgBoxChecked(context, item))
            return static_cast<std::uint8_t>(item - kBoxCornerFirstItem);
    return kBoxCornerMixed;
}

}  // namespace

std::int16_t BoxCornerDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* corner = static_cast<std::uint8_t*>(data);
    if (!corner)
        return kDlgNotHandled;
    if (event == 0) {
        const bool known = *corner < kBoxCornerStyles;
        CheckDlgRadio(context, kBoxCornerFirstItem, kBoxCornerLastItem,
                      known ? kBoxCornerFirstItem + *corner : 0);
        if (!known)
            SetDlgItemState(context, IDOK, kItemDisable);
        return kDlgNotHandled;
    }
    const int item = LOWORD(event);
    if (item >= kBoxCornerFirstItem && item <= kBoxCornerLastItem) {
        SetDlgItemState(context, IDOK, kItemEnable);
        return kDlgNotHandled;
    }
    switch (item) {
    case IDOK: {
        const std::uint8_t chosen = CheckedCorner(context);
        // OK with nothing checked is swallowed and the dialog stays open, so the mixed mark is not
        // written back as a choice.
        if (chosen == kBoxCornerMixed)
            return kDlgHandled;
        *corner = chosen;
        return kDlgEndOk;
    }
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

bool InstallBoxCornerDialog()
{
    return SetDialogProc(kBoxCornerDialog, &BoxCornerDialogProc);
}

bool RunBoxCornerDialog(std::uint8_t* corner)
{
    return corner && RunDialog(corner, kBoxCornerDialog) == 1;
}
