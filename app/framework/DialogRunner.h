// The dialog runner: every modal dialog of the program has a number (0-124) and one entry in
// DialogTable. Framework dialogs run through RunDialog, whose dialog procedure is always
// dlgDispatch: it turns window messages into calls of the per-dialog procedure with a
// DialogContext (detail codes, edit states of fields, a left-the-field event, the Shift+OK
// chain that closes nested dialogs together, Shift + right-click help). RunWinDialog runs an
// entry whose procedure is an ordinary dialog procedure or the hook of a file dialog.
//
// Templates come from the resource library; when it has none of that number, from the
// program's own resources.
//
// The procedures of most entries belong to the subsystems that own those dialogs; each owner
// installs its procedures with SetDialogProc when it starts. Until then the entry has none and
// both runners answer 0 for it.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Dialog.h"
#include "platform/win/ListControls.h"
#include "store/services/DialogsServices.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

struct DialogContext;
// A framework dialog's procedure: (context, data, event) -> answer. Event 0 is the
// initialisation; for a command it is the command's wParam (low word the item, high word the
// notification); for a scroll bar or an owner-drawn button, the item id.
using DialogProc = std::int16_t (*)(DialogContext* context, void* data, std::uintptr_t event);

inline constexpr int kDialogCount = 125;
inline constexpr int kDialogStackSize = 5;
inline constexpr UINT kRefocusMessage = 1636;  // wParam the item id, lParam the item window

// Answers of a framework procedure.
inline constexpr std::int16_t kDlgEndOk = 1;
inline constexpr std::int16_t kDlgEndCancel = 0;
inline constexpr std::int16_t kDlgHandled = 2;
inline constexpr std::int16_t kDlgNotHandled = 3;
inline constexpr std::int16_t kDlgFocusSet = 4;  // at initialisation: the focus is set

// Edit states.
inline constexpr std::int16_t kEditNone = 0;
inline constexpr std::int16_t kEditChanged = 1;
inline constexpr std::int16_t kEditLeft = 3;
inline constexpr std::int16_t kEditEntered = 4;
inline constexpr std::int16_t kEditSetByProgram = 5;
inline constexpr WORD kEditSetTextNotification = 5;  // sent before the program sets a text

// Sub-event codes.
inline constexpr std::int16_t kSubPopupSelection = 1;
inline constexpr std::int16_t kSubListNotify = 5;
inline constexpr std::int16_t kSubListDoubleClick = 6;
inline constexpr std::int16_t kSubButtonPaint = 10;
inline constexpr std::int16_t kSubButtonClick = 11;
inline constexpr std::int16_t kSubButtonDoubleClick = 12;
inline constexpr std::int16_t kSubScrollLineUp = 20;
inline constexpr std::int16_t kSubScrollLineDown = 21;
inline constexpr std::int16_t kSubScrollPageUp = 22;
inline constexpr std::int16_t kSubScrollPageDown = 23;
inline constexpr std::int16_t kSubScrollThumb = 129;

// Key flags.
inline constexpr std::uint16_t kKeyDoubleClick = 2;
inline constexpr std::uint16_t kKeyShift = 4;
inline constexpr std::uint16_t kKeyCtrl = 8;
inline constexpr std::uint16_t kKeyAlt = 16;

// State bits.
inline constexpr std::uint16_t kDlgStateEnding = 1;
inline constexpr std::uint16_t kDlgStateInitialising = 2;

struct DialogContext {
    void* data = nullptr;
    std::int16_t dialogId = 0;
    std::int16_t subEvent = 0;
    std::int16_t editState = 0;
    std::uint16_t keyFlags = 0;
    std::int32_t escapeDown = 0;
    std::uint16_t state = 0;
    DialogProc procedure = nullptr;
    HWND window = 0;
};

// How an entry runs, and who supplies its procedure.
enum class DialogKind : std::uint8_t {
    None,        // no dialog of this number
    CommonFile,  // type 0: the hook of a file dialog
    Windows,     // type 2, an ordinary dialog procedure (RunWinDialog)
    Framework,   // type 2, a per-dialog procedure (RunDialog)
};
enum class DialogOwner : std::uint8_t {
    None,
    Shell,          // this file's, installed here, and the about box, installed by the shell
    Typography,     // type and paragraph formats, preferences, rules, fills, frames, tabs, file hooks
    Colour,         // colours, inks, master pages
    Exchange,       // import and export options, links
    Online,         // online preferences
    Layers,         // layer options
    Book,           // book list, styles and index
    Pages,          // insert, remove and go to page
};
struct DialogTableEntry {
    std::uint8_t type;  // 0: file-dialog hook, 2: template of the same number
    DialogKind kind;
    DialogOwner owner;
};
extern const std::array<DialogTableEntry, kDialogCount> DialogTable;

// The neutral entries of DialogHooks: the publication window calls succeed.
bool KeepPubWindow();
void NoPubWindowChange();

// What the runner asks of the shell above it. Each entry starts as its neutral function above;
// the program fills them with the palettes' remembered publication window
// (palettes/DocumentSwitch).
struct DialogHooks {
    // The current publication window remembered as the dialog opens, made current again after
    // each call of the dialog's procedure, and forgotten as it closes.
    std::function<bool()> pushCurrentPubWindow = &KeepPubWindow;
    std::function<void()> restoreRememberedPubWindow = &NoPubWindowChange;
    std::function<void()> popCurrentPubWindow = &NoPubWindowChange;
};
void SetDialogHooks(DialogHooks hooks);
// The shell's help on `topic` and its closing (for the file dialogs' hooks).
void ShowDialogHelp(int topic);
void CloseDialogHelp();

// Installs (or with null removes) the procedure of entry `id`; false for an id outside the
// table or of another kind.
bool SetDialogProc(int id, DialogProc procedure);
bool SetWinDialogProc(int id, DLGPROC procedure);
bool SetCommonDialogHook(int id, CommonDialogHook hook);
bool HasDialogProc(int id);

// 1 when the dialog ended with OK; 0 when cancelled, for an id without procedure or outside
// the table, a dialog that cannot be created, or when kDialogStackSize framework dialogs run
// already.
std::int16_t RunDialog(void* data, int id);
// 1 when the dialog ended with result 1, else 0.
std::int16_t RunWinDialog(void* data, int id);
// Runs template `id` (the library's, else the program's own) as a modal dialog with an
// ordinary dialog procedure and `data` as its WM_INITDIALOG parameter, outside the table:
// the dialog's end code, or -1 when the template cannot be had or the dialog made.
INT_PTR RunTemplateDialog(int id, DLGPROC procedure, void* data);
// What RunWinDialog's procedures read while it runs.
bool WinDialogActive();
void* WinDialogData();
int WinDialogId();

INT_PTR dlgDispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR DlgGeneric(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The stack of running framework dialogs, innermost last.
DialogContext* PushDialogContext(DialogContext* context);
DialogContext* PopDialogContext();
DialogContext* TopDialogContext();
void ResetDialogStack();
HWND GetDialogOwnerWindow();
HWND GetNewDialogOwner();
bool ShowNestedDialogs(int count, bool show);

void EndFrameworkDialog(DialogContext* context, int code);
// The item pressed with Shift (1 or 2) that is repeated in the owner dialog, 0 none.
std::uint16_t PendingRepeatCommand();
void ClearRepeatCommand();
// The edit item that has the focus, -1 none.
int LastEditedField();

// Posts the refocus message for an edit or combo-box item.
void RefocusDlgField(DialogContext* context, int item);
bool IsRefocusPending();
void DlgFieldAlert(DialogContext* context, int item, std::int16_t contextMessage,
                   std::int16_t reasonMessage);

// ---- What the shell tells the framework ----------------------------------------------------
// The main window that dialogs, alerts and the progress indicator are owned by and placed
// over (0: none, until the shell's main window opens and again once it is gone).
void SetDialogOwnerWindow(HWND window);
[[nodiscard]] HWND DialogMainWindow();
// Whether the application owns the active window, as the main window's activation keeps it
// (false until the first activation).
void SetAppActive(bool active);
[[nodiscard]] bool IsAppActive();
// The memory library's platform kind: 1, the 32-bit platform with a registry (settings).
extern std::int32_t g_platformKind;
// The platform kind of a double-byte system (measurement fields show degrees without the sign).
inline constexpr std::int32_t kPlatformDoubleByte = 3;
