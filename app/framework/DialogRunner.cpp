/*
 * Runs numbered modal dialogs from one table that records, for each number, which kind of
 * procedure may serve it. A framework dialog goes through RunDialog, which pushes a DialogContext
 * on a small stack, while dlgDispatch takes the top context and translates window messages into
 * calls of that dialog's procedure. Its answer to the initialisation or to a command decides
 * whether the dialog ends. Ordinary procedures and file hooks go through RunWinDialog, which
 * publishes its data in globals instead of a context. The field last entered, the command to
 * repeat and the help owner are single values shared by all nested dialogs, so the order in which
 * they are set and cleared matters. Owners have to install a procedure before its dialog can run.
 */
#include "app/framework/DialogRunner.h"

#include "app/framework/Alerts.h"
#include "app/framework/PopupLists.h"
#include "foundation/ResourceStrings.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Templates.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/services/ShellServices.h"

#include <cstring>
#include <strings.h>
#include <utility>

namespace {

using Kind = DialogKind;
using Owner = DialogOwner;

constexpr DialogTableEntry kNone{2, Kind::None, Owner::None};
constexpr DialogTableEntry FileHook{0, Kind::CommonFile, Owner::Typography};
constexpr DialogTableEntry Win(Owner owner)
{
    return {2, Kind::Windows, owner};
}
constexpr DialogTableEntry Frame(Owner owner)
{
    return {2, Kind::Framework, owner};
}

// Numbers in none of the lists, such as 0, 4 and 124, keep kNone and are refused by the installers
// and both runners. A later loop would overwrite an earlier one, so a number belongs in one list,
// and it must stay below kDialogCount because the index is not checked.
constexpr std::array<DialogTableEntry, kDialogCount> BuildTable()
{
    std::array<DialogTableEntry, kDialogCount> t{};
    for (auto& e : t)
        e = kNone;
    for (int id : {1, 2, 3, 17, 20, 31, 44, 48, 56, 75, 77, 86})
        t[id] = FileHook;
    for (int id : {10, 12, 19, 32})
        t[id] = Win(Owner::Shell);
    t[15] = t[117] = Win(Owner::Typography);
    t[71] = t[72] = Frame(Owner::Shell);  // multiple paste
    t[33] = Win(Owner::Book);
    for (int id : {5,  8,  9,  21, 23, 26, 27,  29,  30,  41,  42,  50,  51,  53,  54,  55,
                   57, 58, 59, 64, 65, 66, 68,  76,  80,  83,  84,  95,  96,  97,
                   98, 106, 109, 115, 116, 118, 119, 120, 121, 122, 123})
        t[id] = Frame(Owner::Typography);
    for (int id : {24, 25, 79, 81, 82, 87, 88, 89, 90, 91, 92, 93})
        t[id] = Frame(Owner::Colour);
    for (int id : {34, 43, 46, 47, 49, 63, 52, 60, 61, 62, 78, 85, 99, 100, 101, 107, 108})
        t[id] = Frame(Owner::Exchange);
    for (int id : {110, 111, 112, 113, 114})
        t[id] = Frame(Owner::Online);
    for (int id : {102, 103, 104, 105})
        t[id] = Frame(Owner::Layers);
    for (int id : {22, 35, 36, 37, 38, 39, 70})
        t[id] = Frame(Owner::Book);
    for (int id : {6, 7, 14})
        t[id] = Frame(Owner::Pages);
    return t;
}

// The procedures, installed by the owners of the dialogs.
union AnyProc {
    DialogProc framework;
    DLGPROC windows;
    CommonDialogHook hook;
};
std::array<AnyProc, kDialogCount> g_procs = [] {
    std::array<AnyProc, kDialogCount> procs{};
    for (auto& p : procs)
        p.framework = nullptr;
    // Entry 10 is also of the Windows kind but starts without a procedure, so RunWinDialog answers
    // 0 for it until SetWinDialogProc is called.
    procs[12].windows = procs[19].windows = procs[32].windows = DlgGeneric;
    return procs;
}();

DialogHooks g_hooks;
std::array<DialogContext*, kDialogStackSize> g_stack{};
int g_stackCount = 0;
// Item id of the edit field that was entered and not yet reported as left, or -1.
int g_lastEditedField = -1;
// IDOK or IDCANCEL pressed with Shift, waiting to be posted to the next dialog that becomes
// active; 0 when there is none.
std::uint16_t g_repeatCommand = 0;
// The dialog window from which help was last opened; its destruction closes the help.
HWND g_helpOwner = 0;

// A dialog's context help is the shell's (nothing without a shell).
void ShowShellHelp(std::int16_t topic)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->showHelp(static_cast<std::uint32_t>(topic));
}

void CloseShellHelp()
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->closeHelp();
}
HWND g_ownerWindow = 0;
bool g_appActive = false;

// These three describe one RunWinDialog call. They are not stacked: on return they go back to
// false, null and 0, not to the values of an earlier run.
bool g_winDialogActive = false;
void* g_winDialogData = nullptr;
int g_winDialogId = 0;

bool InTable(int id)
{
    return id >= 0 && id < kDialogCount;
}

bool ClassIs(HWND window, const char* name)
{
    char cls[64] = {};
    return GetClassNameA(window, cls, sizeof cls) > 0 && strcasecmp(cls, name) == 0;
}

void RestorePub()
{
    g_hooks.restoreRememberedPubWindow();
}
void PopPub()
{
    g_hooks.popCurrentPubWindow();
}

// The remembered publication window is restored on both sides of the call: before it, so that the
// procedure starts from that window, and after it, because the procedure may have made another one
// current.
std::int16_t CallProc(DialogContext* context, std::uintptr_t event)
{
    RestorePub();
    const std::int16_t answer = context->procedure(context, context->data, event);
    RestorePub();
    return answer;
}

// The template of `id`: the resource library's, or the program's own when the library has
// none. False when the one found cannot be loaded, locked or read.
bool FindDialogTemplate(int id, lc::DialogTemplate* out)
{
    HMODULE module = lc::GetResourceLibrary();
    HRSRC found = module != 0 ? FindResourceA(module, id, RT_DIALOG) : 0;
    if (found == 0) {
        // The module changes together with the resource handle, because LoadResource and
        // SizeofResource below need the module in which the resource was found. The fallback
        // applies when the library lacks the number, not when its copy fails to load or parse.
        module = lc::GetProgramModule();
        found = module != 0 ? FindResourceA(module, id, RT_DIALOG) : 0;
    }
    if (found == 0)
        return false;
    const HGLOBAL loaded = LoadResource(module, found);
    if (loaded == 0)
        return false;
    const void* bytes = LockResource(loaded);
    const bool ok = bytes != nullptr &&
                    lc::ParseDialogTemplate(bytes, SizeofResource(module, found), out) == lc::kNoErr;
    FreeResource(loaded);
    return ok;
}

// The dialog's end code, or -1 when it cannot be created.
INT_PTR CreateFromTemplate(int id, HWND owner, DLGPROC procedure, LPARAM param)
{
    lc::DialogTemplate dialog;
    if (!FindDialogTemplate(id, &dialog))
        return -1;
    return DialogBoxIndirectParamA(lc::GetResourceLibrary(), &dialog, owner, procedure, param);
}

// EndDialog takes effect once the dialog procedure has returned, so the context is still valid
// here. PopPub balances the push made in OnInitDialog.
void EndWith(DialogContext* context, std::int16_t answer)
{
    EndDialog(context->window, answer == kDlgEndOk ? 1 : 0);
    PopPub();
}

// When a field was left for another item, its procedure hears of it first.
void DeliverLeftField(DialogContext* context)
{
    if (g_lastEditedField < 0)
        return;
    const int field = g_lastEditedField;
    context->editState = kEditLeft;
    CallProc(context, static_cast<std::uintptr_t>(static_cast<std::uint16_t>(field)));
    context->editState = kEditNone;
    g_lastEditedField = -1;
}

// True when the command is swallowed.
bool DlgKeyNavigate(DialogContext* context, HWND window, WPARAM wParam, LPARAM lParam)
{
    // The context is that of the innermost dialog, so a command arriving for an outer dialog's
    // window would reach the wrong procedure; it is swallowed instead.
    if (window != context->window)
        return true;
    context->keyFlags &= static_cast<std::uint16_t>(~kKeyDoubleClick);
    const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    // The modifiers are read afresh for each command, so the flags describe the keys at this
    // command and not at an earlier one. OnCommand relies on kKeyShift from here.
    context->keyFlags = static_cast<std::uint16_t>(
        (context->keyFlags & ~(kKeyShift | kKeyCtrl | kKeyAlt)) | (down(VK_SHIFT) ? kKeyShift : 0) |
        (down(VK_CONTROL) ? kKeyCtrl : 0) | (down(VK_MENU) ? kKeyAlt : 0));
    context->escapeDown = down(VK_ESCAPE) ? 1 : 0;

    const int item = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    HWND control = GetDlgItem(window, item);
    // A command may carry an id with no matching item; the handle in lParam is then used. If that
    // is 0 too, the command goes to the procedure without a sub-event and without a left-field
    // call.
    if (control == 0)
        control = static_cast<HWND>(lParam);
    char cls[64] = {};
    if (control == 0 || GetClassNameA(control, cls, sizeof cls) <= 0)
        return false;

    if (strcasecmp(cls, "edit") == 0) {
        switch (code) {
        case EN_CHANGE:
            // A text set by the program is announced by kEditSetTextNotification first. Keeping
            // that state through the EN_CHANGE that follows lets the procedure tell it from
            // typing.
            if (context->editState != kEditSetByProgram)
                context->editState = kEditChanged;
            return false;
        case EN_SETFOCUS:
            context->editState = kEditEntered;
            g_lastEditedField = item;
            return false;
        case EN_KILLFOCUS:
            context->editState = kEditLeft;
            g_lastEditedField = -1;
            return false;
        case kEditSetTextNotification:
            context->editState = kEditSetByProgram;
            return true;
        default:
            return true;
        }
    }
    // Edit controls have returned above, so the command comes from another item and a field still
    // recorded has to be reported before it.
    DeliverLeftField(context);
    if (strcasecmp(cls, "listbox") == 0 || std::strcmp(cls, "OrrinMultiColumn") == 0) {
        if (code == LBN_DBLCLK) {
            context->keyFlags |= kKeyDoubleClick;
            context->subEvent = kSubListDoubleClick;
        } else {
            context->subEvent = kSubListNotify;
        }
        return false;
    }
    if (strcasecmp(cls, "button") == 0) {
        // This tests one bit, not the whole button type. BS_OWNERDRAW (0x0B) contains
        // BS_USERBUTTON (0x08) and passes, while a plain push button (0x00 or 0x01) returns here
        // and its procedure sees subEvent 0.
        if ((static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & BS_USERBUTTON) == 0)
            return false;
        switch (code) {
        case 0: context->subEvent = kSubButtonClick; return false;
        case 1: context->subEvent = kSubButtonPaint; return false;
        case 2: case 3: case 4: return true;
        case 5:
            context->keyFlags |= kKeyDoubleClick;
            context->subEvent = kSubButtonDoubleClick;
            return false;
        default: return false;
        }
    }
    if (strcasecmp(cls, "ComboBox") == 0)
        return PopupNotify(window, WM_COMMAND, wParam, control, context) == 1;
    return false;
}

INT_PTR OnInitDialog(DialogContext* context, HWND window)
{
    if (!g_hooks.pushCurrentPubWindow())
        return -1;
    // The record is shared by all dialogs, so a field of the outer dialog must not be reported to
    // this one under the same item id.
    g_lastEditedField = -1;
    // While this bit is set, OnCommand and OnScroll do not call the procedure, so filling fields
    // during initialisation does not come back to it as user input.
    context->state = static_cast<std::uint16_t>((context->state | kDlgStateInitialising) &
                                                ~kDlgStateEnding);
    CenterDialog(window, false);
    context->window = window;
    const std::int16_t answer = CallProc(context, 0);
    // An answer of 0 means cancel even here, so a procedure that wants its dialog to open must
    // answer kDlgHandled, kDlgNotHandled or kDlgFocusSet.
    if (answer == kDlgEndOk || answer == kDlgEndCancel || answer == -1)
        EndWith(context, answer);
    context->state &= static_cast<std::uint16_t>(~kDlgStateInitialising);
    // FALSE tells Windows to leave the focus where the procedure put it; TRUE lets it focus the
    // default item.
    return answer == kDlgFocusSet ? FALSE : TRUE;
}

INT_PTR OnCommand(DialogContext* context, HWND window, WPARAM wParam, LPARAM lParam)
{
    // Closing a dialog can itself cause notifications, such as a field losing the focus. The
    // ending bit keeps them from reaching a procedure that has already given its final answer.
    if ((context->state & (kDlgStateInitialising | kDlgStateEnding)) != 0)
        return TRUE;
    if (DlgKeyNavigate(context, window, wParam, lParam))
        return TRUE;
    const std::int16_t answer = CallProc(context, wParam);
    const int item = LOWORD(wParam);
    // Recorded after the procedure has run, because a dialog opened inside it resets the value in
    // RunDialog, and before EndWith, because ending this dialog can activate its owner, whose
    // WM_ACTIVATE reads it.
    if ((item == IDOK || item == IDCANCEL) && (context->keyFlags & kKeyShift) != 0)
        g_repeatCommand = static_cast<std::uint16_t>(item);
    if (answer == kDlgEndOk || answer == kDlgEndCancel) {
        context->state |= kDlgStateEnding;
        EndWith(context, answer);
    }
    return answer == kDlgNotHandled ? FALSE : TRUE;
}

// Unlike a command, a scroll event cannot end the dialog: answers 0 and 1 merely count as handled.
INT_PTR OnScroll(DialogContext* context, WPARAM wParam, LPARAM lParam)
{
    if ((context->state & kDlgStateInitialising) != 0)
        return FALSE;
    const HWND bar = static_cast<HWND>(lParam);
    if (bar == 0 || GetFocus() != bar)
        return TRUE;
    // A field with a rejected value is about to get the focus back, so scrolling is not passed on
    // until that message has been handled.
    if (IsRefocusPending())
        return FALSE;
    switch (static_cast<int>(LOWORD(wParam))) {
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // A scroll bar control does not keep the dragged position by itself. The position comes as
        // 16 bits and is taken as signed, so 0xFFFB becomes -5.
        SetScrollPos(bar, SB_CTL, static_cast<std::int16_t>(HIWORD(wParam)), TRUE);
        context->subEvent = kSubScrollThumb;
        break;
    case SB_LINEUP: context->subEvent = kSubScrollLineUp; break;
    case SB_LINEDOWN: context->subEvent = kSubScrollLineDown; break;
    case SB_PAGEUP: context->subEvent = kSubScrollPageUp; break;
    case SB_PAGEDOWN: context->subEvent = kSubScrollPageDown; break;
    default: break;
    }
    const int item = GetDlgCtrlID(bar);
    const std::int16_t answer =
        CallProc(context, static_cast<std::uintptr_t>(static_cast<std::uint16_t>(item)));
    return answer == kDlgNotHandled ? FALSE : TRUE;
}

}  // namespace

const std::array<DialogTableEntry, kDialogCount> DialogTable = BuildTable();

// The three functions are called without a test, so each must hold a target; calling an empty
// std::function throws std::bad_function_call.
void SetDialogHooks(DialogHooks hooks)
{
    g_hooks = std::move(hooks);
}

// The topic is narrowed to 16 bits on the way, so it has to fit in that range: 70000 would arrive
// as 4464.
void ShowDialogHelp(int topic)
{
    ShowShellHelp(static_cast<std::int16_t>(topic));
}

void CloseDialogHelp()
{
    CloseShellHelp();
}

bool KeepPubWindow()
{
    return true;
}
void NoPubWindowChange() {}
// The kind check is what keeps the union valid: a procedure stored under the wrong kind would
// later be called with the wrong signature.
bool SetDialogProc(int id, DialogProc procedure)
{
    if (!InTable(id) || DialogTable[id].kind != Kind::Framework)
        return false;
    g_procs[id].framework = procedure;
    return true;
}

bool SetWinDialogProc(int id, DLGPROC procedure)
{
    if (!InTable(id) || DialogTable[id].kind != Kind::Windows)
        return false;
    g_procs[id].windows = procedure;
    return true;
}

bool SetCommonDialogHook(int id, CommonDialogHook hook)
{
    if (!InTable(id) || DialogTable[id].kind != Kind::CommonFile)
        return false;
    g_procs[id].hook = hook;
    return true;
}

bool HasDialogProc(int id)
{
    if (!InTable(id))
        return false;
    switch (DialogTable[id].kind) {
    case Kind::Framework: return g_procs[id].framework != nullptr;
    case Kind::Windows: return g_procs[id].windows != nullptr;
    case Kind::CommonFile: return g_procs[id].hook != nullptr;
    case Kind::None: break;
    }
    return false;
}

std::int16_t RunDialog(void* data, int id)
{
    // A framework dialog needs its template and a procedure of the framework kind.
    if (!InTable(id) || DialogTable[id].kind != Kind::Framework || g_stackCount >= kDialogStackSize)
        return 0;
    DialogContext context{};
    context.data = data;
    context.dialogId = static_cast<std::int16_t>(id);
    // Pushed before the window exists, because dlgDispatch finds its context on the stack and not
    // through the creation parameter. The context is a local of this function, which is sound
    // because the modal call returns before the matching pop.
    PushDialogContext(&context);
    std::int16_t result = 0;
    if (HasDialogProc(id)) {
        // A command left over from an earlier dialog would otherwise be posted to the new one as
        // soon as it is activated.
        g_repeatCommand = 0;
        context.procedure = g_procs[id].framework;
        const HWND focus = GetFocus();
        const INT_PTR ended = CreateFromTemplate(id, GetNewDialogOwner(), dlgDispatch, 0);
        // A failed creation gives -1, which is reported as 0 just like a cancel.
        result = ended == 1 ? 1 : 0;
        if (focus != 0 && IsWindow(focus))
            SetFocus(focus);
    }
    PopDialogContext();
    return result;
}

std::int16_t RunWinDialog(void* data, int id)
{
    if (!InTable(id) || !HasDialogProc(id))
        return 0;
    const DialogTableEntry& entry = DialogTable[id];
    if (entry.kind != Kind::Windows && entry.kind != Kind::CommonFile)
        return 0;
    g_winDialogActive = true;
    g_winDialogData = data;
    g_winDialogId = id;
    INT_PTR ended = 0;
    if (entry.kind == Kind::CommonFile) {
        // Without the dialogs' table the file dialog is not run: cancelled.
        const DialogsServices* dialogs = nullptr;
        if (GetServices(&dialogs) == lc::kNoErr)
            ended = dialogs->runCommonFileDialog(lc::GetResourceLibrary(), GetDialogOwnerWindow(),
                                                 g_procs[id].hook, id, data);
    } else {
        ended = RunTemplateDialog(id, g_procs[id].windows, data);
    }
    g_winDialogActive = false;
    g_winDialogData = nullptr;
    g_winDialogId = 0;
    return ended == 1 ? 1 : 0;
}

// No context is pushed here, so the owner is the innermost framework dialog itself, and
// dlgDispatch is not a suitable procedure.
INT_PTR RunTemplateDialog(int id, DLGPROC procedure, void* data)
{
    const HWND focus = GetFocus();
    const INT_PTR ended =
        CreateFromTemplate(id, GetDialogOwnerWindow(), procedure, reinterpret_cast<LPARAM>(data));
    if (focus != 0 && IsWindow(focus))
        SetFocus(focus);
    return ended;
}

bool WinDialogActive()
{
    return g_winDialogActive;
}
void* WinDialogData()
{
    return g_winDialogData;
}
int WinDialogId()
{
    return g_winDialogId;
}

INT_PTR dlgDispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogContext* context = TopDialogContext();
    if (context == nullptr || context->procedure == nullptr)
        return FALSE;
    // Reset for each message, so that a detail code from the previous one is not taken for a new
    // event.
    context->subEvent = 0;
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(context, window);
    case WM_COMMAND:
        return OnCommand(context, window, wParam, lParam);
    case WM_HSCROLL:
    case WM_VSCROLL:
        return OnScroll(context, wParam, lParam);
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item == nullptr)
            return TRUE;
        if (item->CtlType == ODT_COMBOBOX)
            return PopupDrawItem(window, message, wParam, item, context);
        if (item->CtlType == ODT_BUTTON) {
            context->subEvent = kSubButtonPaint;
            CallProc(context, item->CtlID);
        }
        return TRUE;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item != nullptr && item->CtlType == ODT_COMBOBOX)
            return PopupMeasureItem(window, message, wParam, item, context);
        return TRUE;
    }
    case WM_RBUTTONUP:
        // The comparison is exact: with Ctrl held as well, wParam has another bit set and no help
        // is shown.
        if (wParam == MK_SHIFT) {
            if (g_helpOwner != 0)
                CloseShellHelp();
            g_helpOwner = window;
            ShowShellHelp(context->dialogId);
        }
        return TRUE;
    case WM_DESTROY:
        if (window == g_helpOwner) {
            CloseShellHelp();
            g_helpOwner = 0;
        }
        return TRUE;
    case WM_ACTIVATE:
        // This carries Shift+OK outwards. The inner dialog stored 1, its owner becomes active and
        // posts itself command 1, and if Shift is still down OnCommand stores 1 again for the next
        // owner. WA_ACTIVE excludes activation by a mouse click.
        if (LOWORD(wParam) == WA_ACTIVE && g_repeatCommand != 0) {
            const HWND item = GetDlgItem(window, g_repeatCommand);
            if (item != 0 && IsWindowEnabled(item))
                PostMessageA(window, WM_COMMAND, g_repeatCommand, 0);
            else
                g_repeatCommand = 0;
        }
        return FALSE;
    case kRefocusMessage: {
        const HWND item = static_cast<HWND>(lParam);
        // The message was queued, so the item may have been destroyed before it arrives.
        if (IsWindow(item)) {
            SetFocus(item);
            SendMessageA(item, EM_SETSEL, 0, 32767);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Closes on the standard button ids: OK (1) and Yes (6) give 1, Cancel (2) and No (7) give 0.
// Other commands count as handled and leave the dialog open.
INT_PTR DlgGeneric(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        CenterDialog(window, false);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case 1: case 6: EndDialog(window, 1); break;
    case 2: case 7: EndDialog(window, 0); break;
    default: break;
    }
    return TRUE;
}

// Stores the pointer without taking ownership: the context must outlive its place on the stack.
// Null is refused, so entries below g_stackCount can be used without a null test.
DialogContext* PushDialogContext(DialogContext* context)
{
    if (context == nullptr || g_stackCount >= kDialogStackSize)
        return nullptr;
    g_stack[static_cast<std::size_t>(g_stackCount++)] = context;
    return context;
}

DialogContext* PopDialogContext()
{
    if (g_stackCount == 0)
        return nullptr;
    DialogContext* top = g_stack[static_cast<std::size_t>(--g_stackCount)];
    g_stack[static_cast<std::size_t>(g_stackCount)] = nullptr;
    return top;
}

DialogContext* TopDialogContext()
{
    return g_stackCount == 0 ? nullptr : g_stack[static_cast<std::size_t>(g_stackCount - 1)];
}

// Forgets the contexts without ending their dialogs; a dialog still open would find no context and
// leave its messages unhandled.
void ResetDialogStack()
{
    g_stack.fill(nullptr);
    g_stackCount = 0;
    g_lastEditedField = -1;
    g_repeatCommand = 0;
    g_helpOwner = 0;
}

// A context has no window until its WM_INITDIALOG; until then the main window stands in as owner.
HWND GetDialogOwnerWindow()
{
    const DialogContext* top = TopDialogContext();
    return top != nullptr && top->window != 0 ? top->window : g_ownerWindow;
}

HWND GetNewDialogOwner()
{
    // RunDialog has already pushed the new dialog's context, whose window is still 0, so the owner
    // is one below the top. With one dialog open and a second starting, the count is 2 and the
    // owner is entry 0.
    if (g_stackCount >= 2) {
        const DialogContext* below = g_stack[static_cast<std::size_t>(g_stackCount - 2)];
        if (below->window != 0)
            return below->window;
    }
    return g_ownerWindow;
}

bool ShowNestedDialogs(int count, bool show)
{
    if (count < 0 || count > g_stackCount)
        return false;
    for (int i = 0; i < count; ++i) {
        // Hiding goes innermost first, showing outermost first.
        const int index = show ? g_stackCount - count + i : g_stackCount - 1 - i;
        const HWND window = g_stack[static_cast<std::size_t>(index)]->window;
        if (window != 0)
            ShowWindow(window, show ? SW_SHOWNA : SW_HIDE);
    }
    return true;
}

void EndFrameworkDialog(DialogContext* context, int code)
{
    // Any code but 1 becomes 0, matching RunDialog, which reports OK for an end code of 1.
    if (context != nullptr && context->window != 0)
        EndDialog(context->window, code == 1 ? 1 : 0);
}

std::uint16_t PendingRepeatCommand()
{
    return g_repeatCommand;
}
void ClearRepeatCommand()
{
    g_repeatCommand = 0;
}
int LastEditedField()
{
    return g_lastEditedField;
}

void RefocusDlgField(DialogContext* context, int item)
{
    if (context == nullptr || context->window == 0)
        return;
    const HWND control = GetDlgItem(context->window, item);
    // Posted so that the focus change or command now being handled finishes before the focus moves
    // back. Items of other classes are ignored.
    if (control != 0 && (ClassIs(control, "edit") || ClassIs(control, "combobox")))
        PostMessageA(context->window, kRefocusMessage, static_cast<WPARAM>(item),
                     static_cast<LPARAM>(control));
}

bool IsRefocusPending()
{
    MSG msg{};
    // PM_NOREMOVE leaves the message in the queue for dlgDispatch. Window 0 covers every window of
    // this thread, so a refocus pending in another dialog counts too.
    return PeekMessageA(&msg, 0, kRefocusMessage, kRefocusMessage, PM_NOREMOVE) != FALSE;
}

void DlgFieldAlert(DialogContext* context, int item, std::int16_t contextMessage,
                   std::int16_t reasonMessage)
{
    // Cleared before the alert, because closing the alert activates the dialog again, and a stored
    // OK would then be posted while the field is still to be corrected. The refocus comes after
    // it, so that the alert does not take the focus away again.
    g_repeatCommand = 0;
    ErrorAlert(context != nullptr ? context->window : 0, contextMessage, reasonMessage);
    RefocusDlgField(context, item);
}

std::int32_t g_platformKind = 1;

void SetDialogOwnerWindow(HWND window)
{
    g_ownerWindow = window;
}
HWND DialogMainWindow()
{
    return g_ownerWindow;
}
void SetAppActive(bool active)
{
    g_appActive = active;
}
bool IsAppActive()
{
    return g_appActive;
}
