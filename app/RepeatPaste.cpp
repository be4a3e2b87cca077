/*
 * Pastes a number of copies, each shifted further than the one before. The values come from the
 * caller, the last run or a dialog; a handler of the event sent beforehand can still veto them.
 * They are then remembered for the next run, and the pasted copies are committed in one go. One
 * dialog procedure serves both dialogs, so InstallRepeatPasteDialogs has to run before the command
 * can ask.
 */
#include "app/RepeatPaste.h"

#include "app/framework/DialogItems.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/services/EditServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ToolsServices.h"
#include "tools/ToolState.h"

namespace {

constexpr std::int16_t kToolStateNoPub = 1;

// An Esc press waiting in the queue is taken out; true when there was one.
bool TakeWaitingEscape()
{
    MSG msg{};
    // Looks without removing, so that a key press other than Esc stays queued for the message
    // loop.
    if (PeekMessageA(&msg, 0, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) == FALSE ||
        msg.wParam != static_cast<WPARAM>(VK_ESCAPE))
        return false;
    PeekMessageA(&msg, 0, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
    return true;
}

// Pastes `values.count` copies on the current page; the first failure's code.
lc::ErrCode PasteCopies(const EditServices& edit, const RepeatPasteValues& values, bool script)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    if (lc::ErrCode err = OpenPageLists(s.currentPage, 0, 0, IsOnMasterPage(s) ? 1 : 0, 0);
        err != lc::kNoErr)
        return err;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    for (std::int16_t i = 0; i < values.count; ++i) {
        // Esc ends the run without an error: the copies made so far stay and are committed. A run
        // with values given by the caller does not look for Esc.
        if (!script && TakeWaitingEscape())
            break;
        // The offset grows before the paste, so even the first copy is shifted: a horizontal value
        // of 100 and a count of 3 paste at 100, 200 and 300.
        dx += values.horizontal;
        dy += values.vertical;
        if (lc::ErrCode err = edit.pasteIntoPub(dx, dy); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

}  // namespace

RepeatPasteValues& LastRepeatPasteValues()
{
    static RepeatPasteValues values{1, 0, 0, 0};
    return values;
}

lc::ErrCode RepeatPasteCommand(std::uint16_t commandFlags, const RepeatPasteValues* given)
{
    const ToolsServices* tools = nullptr;
    const EditServices* edit = nullptr;
    const PluginServices* plugins = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &edit, &plugins); err != lc::kNoErr)
        return err;
    std::int16_t toolState = tools->toolState();

    // Works on a copy, so a cancelled dialog or a veto leaves the remembered values as they were.
    RepeatPasteValues values = given != nullptr ? *given : LastRepeatPasteValues();
    values.reserved = 0;
    // Shift repeats the last values without asking, but not in the no-publication state, where the
    // dialog still appears.
    const bool ask =
        given == nullptr && !((commandFlags & kCommandShiftHeld) != 0 && toolState != kToolStateNoPub);
    if (ask) {
        const int dialog = IsTextToolState(toolState) ? kRepeatPasteTextDialog : kRepeatPasteDialog;
        if (RunDialog(&values, dialog) != kDlgEndOk)
            return lc::kNoErr;
    }
    // The handler gets the address of the working values, so what it leaves there is what is
    // remembered and pasted.
    if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforeRepeatPaste, &values)))
        return lc::kNoErr;

    LastRepeatPasteValues() = values;
    // No return may come between this and resumeScriptRecording, or recording would stay
    // suspended.
    plugins->suspendScriptRecording();
    lc::ErrCode err = lc::kNoErr;
    // The dialog accepts no count below 1, but a caller's record can hold one; nothing is pasted
    // then, though the values are remembered.
    const bool skipped = toolState == kToolStateNoPub || values.count <= 0;
    if (!skipped) {
        err = PasteCopies(*edit, values, given != nullptr);
        // Commits even after a failed paste, since earlier copies may already be in place; the
        // paste's error takes precedence over the commit's.
        const lc::ErrCode committed = CommitPub(&toolState);
        if (err == lc::kNoErr)
            err = committed;
    }
    plugins->resumeScriptRecording();
    if (!skipped && err == lc::kNoErr)
        LCSetupAndDispatchEvent(kEventAfterRepeatPaste, nullptr);
    return err;
}

std::int16_t RepeatPasteDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* values = static_cast<RepeatPasteValues*>(data);
    if (values == nullptr)
        return kDlgNotHandled;
    // Event 0 fills the items from the record before the user can act.
    if (event == 0) {
        SetDlgInt16(context, kRepeatPasteCountItem, values->count);
        SetDlgMeasureH(context, kRepeatPasteHorizontalItem, values->horizontal);
        SetDlgMeasureV(context, kRepeatPasteVerticalItem, values->vertical);
        SetDlgUnitNameParen(context, kRepeatPasteHorizontalUnitItem);
        SetDlgUnitNameParen(context, kRepeatPasteVerticalUnitItem);
        SelectDlgText(context, kRepeatPasteCountItem, 0, -1);
        return kDlgFocusSet;
    }
    switch (LOWORD(event)) {
    case IDOK: {
        std::int32_t count = 0;
        std::int32_t horizontal = 0;
        std::int32_t vertical = 0;
        // Checks stop at the first item that fails, and the dialog stays open. The results go into
        // locals, so the record changes only once all three have passed.
        if (GetDlgValueChecked(context, kRepeatPasteCountItem, &count, kDlgValueInteger, 1,
                               kRepeatPasteMaxCount, kIntRangeAlert, kReasonOutOfRange) != 0 ||
            GetDlgValueChecked(context, kRepeatPasteHorizontalItem, &horizontal,
                               kDlgValueLength, -kRepeatPasteMaxOffset, kRepeatPasteMaxOffset,
                               kIntRangeAlert, kReasonOutOfRange) != 0 ||
            GetDlgVMeasureChecked(context, kRepeatPasteVerticalItem, -kRepeatPasteMaxOffset,
                                  kRepeatPasteMaxOffset, kDlgValueVLength, kIntRangeAlert,
                                  kReasonOutOfRange, &vertical) != 0)
            return kDlgHandled;
        values->count = static_cast<std::int16_t>(count);
        values->horizontal = horizontal;
        values->vertical = vertical;
        return kDlgEndOk;
    }
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

bool InstallRepeatPasteDialogs()
{
    // Two separate calls, so the second dialog gets its procedure even when the first call fails.
    const bool first = SetDialogProc(kRepeatPasteDialog, &RepeatPasteDialogProc);
    const bool second = SetDialogProc(kRepeatPasteTextDialog, &RepeatPasteDialogProc);
    return first && second;
}
