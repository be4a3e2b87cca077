// The modal loop of the dialog manager, shared by the modal calls that show a dialog of their
// own (the message box, the colour chooser). Internal to platform/win.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/resources/Templates.h"
#include "platform/win/Dialog.h"
#include "platform/win/ModalResponder.h"

namespace lc::win {

// How a modal dialog's loop ended.
enum class ModalEnd {
    Ended,           // EndDialog: the result is its value
    DriverAnswered,  // the driver's loop ran dry first: the result is the driver's answer
    Quit,            // a WM_QUIT came (a lost display); posted again; the result is IDCANCEL
    GaveUp,          // nobody can answer any more (the display went away); IDCANCEL
    NotCreated,      // the dialog could not be made; -1
};

struct ModalOutcome {
    ModalEnd how = ModalEnd::NotCreated;
    INT_PTR result = -1;
};

// Disables `owner` (0: none), creates the dialog and shows it, and runs its loop: each message
// goes through the WH_MSGFILTER hooks (MSGF_DIALOGBOX) and IsDialogMessageA before it is
// dispatched, until EndDialog. EndDialog enables the owner again before it hides the dialog,
// so that the activation goes back to the owner; however the loop ends, the owner is enabled
// before the dialog is destroyed, and the focus goes back to the window that had it.
//
// With a driver (a ModalKind::Dialog responder) the loop first calls it (ModalCall::owner is
// the dialog window) and gives up when the queue and the idle driver run dry. Without one the
// dialog is the user's on the display: an empty queue waits on the display (RunIdleDriver),
// and only EndDialog, a WM_QUIT or the display going away end the loop.
ModalOutcome RunModalDialog(HINSTANCE instance, const lc::DialogTemplate& dialog, HWND owner,
                            DLGPROC proc, LPARAM param, const ModalResponder* driver);

// A modal call that a responder answers without a loop of RunModalDialog counts, while this
// lives, as a running modal loop (IsModalLoopRunning).
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// The keyboard focus as a modal call begins (disabling the owner takes it away), given back
// when the call ends: to the window that had it, if that window is still there, shown and
// enabled and its top-level window is the active one, so that the keys typed next reach the
// window they reached before the call.
class FocusKeeper {
public:
    FocusKeeper();
    void Restore() const;

private:
    HWND m_focus = 0;
};

// Carries out mnemonic character `ch` among the items of `dialog` as IsDialogMessageA does;
// false when no item has it.
bool RunDialogMnemonic(HWND dialog, WPARAM ch);

// The RT_DIALOG resource `name` of `module`, decoded; false when it is missing or damaged.
bool LoadDialogResource(HMODULE module, ResName name, lc::DialogTemplate* dialog);

// Moves the top-level `window` (already sized) to the middle of `owner` (the screen when 0,
// hidden or minimised), kept inside the screen.
void CentreOverOwner(HWND window, HWND owner);

}  // namespace lc::win
