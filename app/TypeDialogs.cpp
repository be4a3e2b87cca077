/*
 * Runs the text attribute dialog on a copy of the caller's bytes and connects the type and
 * paragraph dialogs to the shell's table. One table, kAttrFields, drives both directions of the
 * attribute dialog: FieldValue reads the bytes into the items, and SetFieldValue writes them back
 * after all items have passed their checks. FillFontPopup supplies the font list to the dialogs
 * that ask for one.
 */
#include "app/TypeDialogs.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/PopupLists.h"
#include "app/FontMenu.h"
#include "app/SizeMenus.h"
#include "app/TypeValueDialogs.h"
#include "dialogs/ParaDialogs.h"
#include "dialogs/RangeAttrDialog.h"
#include "dialogs/TabsDialog.h"
#include "dialogs/TypeSpecsDialog.h"
#include "platform/base/ByteOrder.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "text/TypeCommands.h"

#include <cstring>

namespace {

// ---- 123: text attributes ----------------------------------------------------------------------

// The fields of the dialog: {item, offset in the record, width, largest value}.
struct AttrField {
    int item;
    std::size_t at;
    std::size_t width;
    std::uint32_t maximum;
};
// Widths and limits belong together: 255 fits the one-byte values and 32767 the words, which the
// narrowing in SetFieldValue relies on.
constexpr AttrField kAttrFields[] = {
    {kTextAttrItemValue1, 6, 1, 255},    {kTextAttrItemValue2, 8, 1, 255},
    {kTextAttrItemColor1, 10, 2, 32767}, {kTextAttrItemColor2, 12, 2, 32767},
    {kTextAttrItemTint1, 14, 2, 100},    {kTextAttrItemTint2, 16, 2, 100},
};

std::uint32_t FieldValue(const std::uint8_t* attributes, const AttrField& f)
{
    // Offsets count from the start of the record, but the bytes passed in begin at kTextAttrAt, so
    // that much is taken off. The last word, at 16, ends with record byte 17, which kTextAttrSize
    // has to cover.
    const std::uint8_t* at = attributes + (f.at - kTextAttrAt);
    return f.width == 1 ? *at : lc::LoadLE16(at);
}

void SetFieldValue(std::uint8_t* attributes, const AttrField& f, std::uint32_t value)
{
    std::uint8_t* at = attributes + (f.at - kTextAttrAt);
    if (f.width == 1)
        *at = static_cast<std::uint8_t>(value);
    else
        lc::StoreLE16(at, static_cast<std::uint16_t>(value));
}

std::int16_t TextAttrProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* attributes = static_cast<std::uint8_t*>(data);
    // Event 0 is the opening of the dialog; other events carry the item in the low word and its
    // notification in the high word.
    if (event == 0) {
        for (const AttrField& f : kAttrFields)
            SetDlgInt(context, f.item, static_cast<std::int32_t>(FieldValue(attributes, f)),
                      false);
        SelectDlgText(context, kTextAttrItemValue1, 0, 32767);
        return kDlgFocusSet;
    }
    if (LOWORD(event) == IDOK && HIWORD(event) == BN_CLICKED) {
        // Every field is checked before any is taken, so a bad one changes nothing.
        std::uint32_t values[std::size(kAttrFields)] = {};
        // The first item that fails its range ends the attempt with kDlgHandled, which keeps the
        // dialog open.
        for (std::size_t i = 0; i < std::size(kAttrFields); ++i)
            if (!GetDlgIntRange(context, kAttrFields[i].item, 0, kAttrFields[i].maximum,
                                &values[i]))
                return kDlgHandled;
        for (std::size_t i = 0; i < std::size(kAttrFields); ++i)
            SetFieldValue(attributes, kAttrFields[i], values[i]);
        return kDlgEndOk;
    }
    if (LOWORD(event) == IDCANCEL && HIWORD(event) == BN_CLICKED)
        return kDlgEndCancel;
    return kDlgNotHandled;
}

// The font pop-up of a dialog: the entries of the Type menu's font menu, in its order.
std::uint16_t FillFontPopup(HWND dialog, int item)
{
    // The callback below captures nothing, so the dialog, the item and the running count reach it
    // through its data pointer.
    struct Popup {
        HWND dialog;
        std::int16_t item;
        std::int16_t count;
    } popup{dialog, static_cast<std::int16_t>(item), 0};
    // Emptied first, so filling the same pop-up again does not double its entries.
    SendDlgItemMessageA(dialog, item, CB_RESETCONTENT, 0, 0);
    const std::int32_t answer = ForEachFontMenuEntry(
        [](const char* text, std::int32_t, void* data) -> std::int32_t {
            auto* p = static_cast<Popup*>(data);
            // The count is raised before use, so the entries go in at positions 1, 2, 3 and so on.
            InsertPopupItem(static_cast<std::uint32_t>(p->dialog), p->item, ++p->count, text);
            return 0;
        },
        0, &popup);
    // The callback returns 0 each time, so an answer of -1 comes from the walk over the font menu
    // itself.
    return answer == -1 ? 0xFFFF : 0;
}

}  // namespace

std::int16_t RunTextAttrDialog(std::uint8_t* attributes)
{
    if (!attributes)
        return 0;
    // The dialog edits a copy; the caller's bytes change only with OK.
    std::uint8_t copy[kTextAttrSize];
    std::memcpy(copy, attributes, sizeof copy);
    if (RunDialog(copy, kTextAttrDialog) != 1)
        return 0;
    std::memcpy(attributes, copy, sizeof copy);
    return 1;
}

void InstallTypeCommandEntries(ShellServices& shell)
{
    SetDialogProc(kTextAttrDialog, TextAttrProc);
    shell.stepTypeSize = &NextTypeSize;
    shell.translateFontCommand = &TranslateFontMenuCommand;
    shell.translateSizeCommand = &TranslateSizeMenuCommand;
    shell.translateLeadingCommand = &TranslateLeadingMenuCommand;
    // The set width command runs its dialog directly, with no menu translation between. The
    // procedure of that dialog is installed by InstallTypeValueDialogs, not here.
    shell.translateSetWidthOther = &RunSetWidthDialog;
    shell.runTextAttrDialog = &RunTextAttrDialog;
    InstallRangeAttrDialogs(&FillFontPopup);
    shell.runRangeAttrDialog = &RunRangeAttrDialog;
    // The fillers are complete before InstallTypeSpecsDialogs gets them; FillFontPopup also serves
    // the range attribute dialogs above.
    TypeDialogFillers fillers;
    fillers.fillSizePopup = &FillSizeMenu;
    fillers.fillLeadingPopup = &FillLeadingMenu;
    fillers.fillFontPopup = &FillFontPopup;
    InstallTypeSpecsDialogs(fillers);
    InstallParaDialogs();
    InstallTabsDialog();
    shell.runTypeSpecsDialog = &RunTypeSpecsDialog;
    shell.runParaSpecsDialog = &RunParaSpecsDialog;
    shell.runParaRulesDialog = &RunParaRulesDialog;
}
