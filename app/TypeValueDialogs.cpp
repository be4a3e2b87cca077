/*
 * Lets the user type a size, a leading or a set width in one shared dialog procedure. The three
 * Run functions choose the dialog, the field and the range; RunFieldDialog carries the value
 * through a TypeValue and writes spec and mask only after OK. InstallTypeValueDialogs has to run
 * first, as it ties the procedure to the three dialog ids.
 */
#include "app/TypeValueDialogs.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "dialogs/TypeSpecsDialog.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"

namespace {

// What one dialog edits: the value in tenths (of a point or a percent) and whether it was
// uniform, and its range.
struct TypeValue {
    // Held in tenths, as in the TypeSpec fields: 12.5 points is 125.
    std::int32_t value = 0;
    bool known = false;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
};

std::int16_t TypeValueDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* v = static_cast<TypeValue*>(data);
    if (!v)
        return kDlgNotHandled;
    if (event == 0) {
        // For a mixed or special value nothing is put into the item, so no misleading number
        // shows.
        if (v->known)
            SetDlgPointSize(context, kTypeValueItem, v->value);
        SelectDlgText(context, kTypeValueItem, 0, -1);
        return kDlgFocusSet;
    }
    switch (LOWORD(event)) {
    case IDOK: {
        std::int32_t value = 0;
        // A refused entry leaves the value as it was and keeps the dialog open.
        if (GetDlgValueChecked(context, kTypeValueItem, &value, kDlgValueTenths, v->minimum,
                               v->maximum, kIntRangeAlert, kReasonOutOfRange) != 0)
            return kDlgHandled;
        v->value = value;
        return kDlgEndOk;
    }
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

// Runs dialog `id` on the field at `field` of spec and mask (a 16-bit word).
lc::ErrCode RunFieldDialog(int id, std::uint16_t lc::TypeSpec::*field, lc::TypeSpec* spec,
                           lc::TypeSpec* mask, std::int32_t minimum, std::int32_t maximum,
                           std::uint16_t special)
{
    if (!spec || !mask)
        return lc::Fail(lc::kErrRefused);
    TypeValue v;
    // A mask of 0xFFFF marks the field as uniform. The special value stands for no plain number,
    // as kLeadingAuto does for leading, and is treated like a mixed one.
    v.known = mask->*field == 0xFFFF && spec->*field != special;
    v.value = v.known ? spec->*field : 0;
    v.minimum = minimum;
    v.maximum = maximum;
    if (RunDialog(&v, id) != kDlgEndOk)
        return lc::kErrRefused;
    // The cast loses nothing, since the largest limit, 1300 points, is 13000 in tenths.
    spec->*field = static_cast<std::uint16_t>(v.value);
    mask->*field = 0xFFFF;
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode RunTypeSizeDialog(lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    return RunFieldDialog(kTypeSizeDialog, &lc::TypeSpec::size, spec, mask, kTypeSizeMin,
                          kTypeSizeMax, 0);
}

lc::ErrCode RunLeadingDialog(lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    return RunFieldDialog(kLeadingDialog, &lc::TypeSpec::leading, spec, mask, 1, kLeadingMax,
                          lc::kLeadingAuto);
}

lc::ErrCode RunSetWidthDialog(lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    if (!spec || !mask)
        return lc::Fail(lc::kErrRefused);
    // The dialog works on copies because kSetWidthNormal has to be shown as the number
    // kSetWidthPlain; the caller's records must not keep that swap after a cancel.
    lc::TypeSpec shown = *spec;
    if (shown.setWidth == lc::kSetWidthNormal)
        shown.setWidth = static_cast<std::uint16_t>(kSetWidthPlain);
    lc::TypeSpec shownMask = *mask;
    const lc::ErrCode err = RunFieldDialog(kSetWidthDialog, &lc::TypeSpec::setWidth, &shown,
                                           &shownMask, kSetWidthMin, kSetWidthMax, 0);
    if (err != lc::kNoErr)
        return err;
    // Turns the swap back, so typing the plain width also stores kSetWidthNormal.
    spec->setWidth = shown.setWidth == kSetWidthPlain ? lc::kSetWidthNormal : shown.setWidth;
    mask->setWidth = 0xFFFF;
    return lc::kNoErr;
}

bool InstallTypeValueDialogs()
{
    // Each result is kept before they are combined, so one failure does not stop the other
    // installations.
    const bool size = SetDialogProc(kTypeSizeDialog, &TypeValueDialogProc);
    const bool leading = SetDialogProc(kLeadingDialog, &TypeValueDialogProc);
    const bool width = SetDialogProc(kSetWidthDialog, &TypeValueDialogProc);
    return size && leading && width;
}
