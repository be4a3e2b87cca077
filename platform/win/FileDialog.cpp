// The file dialogs: a frame built here (CommonDialogs.h tells what it holds and does), with
// the hook's child dialog inside it. One loop for everybody: a FileChooser responder drives
// the dialog manager's modal loop (RunModalDialog), and without one the person on the display
// works it on the same loop.
#include "platform/win/CommonDialogs.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/DialogInternal.h"
#include "platform/win/FileDialogInternal.h"
#include "platform/win/Files.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Presenter.h"
#include "platform/win/Window.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace lc::win;

constexpr int kLookInLabel = 1091;
constexpr int kNameLabel = 1090;
constexpr int kTypeLabel = 1089;
// The list rows' item data.
constexpr LPARAM kRowFile = 0;
// A folder's row shows its name with "/" added, and SelectedRow takes that off again. The kind,
// not the text, decides what a row does.
constexpr LPARAM kRowFolder = 1;
constexpr LPARAM kRowUp = 2;

// The state of one dialog call. It is a local of RunFileDialog, which puts its address into Runs()
// while the dialog runs; ofn is the caller's record and hookTemplate points at another local of
// that function, so nothing here may be kept after the call.
struct FileRun {
    OPENFILENAMEA* ofn = nullptr;
    bool save = false;
    HWND frame = 0;
    HWND hook = 0;  // the child dialog, 0 without a hook or template
    WNDPROC frameProc = nullptr;  // the dialog manager's procedure under our CDM_ handling
    const lc::DialogTemplate* hookTemplate = nullptr;
    std::string folder;
    std::string initialName;
    std::vector<FileFilter> filters;
    int filter = 0;                     // 0-based, the type applied to the list
    std::vector<std::string> patterns;  // the list's patterns: the type's, or a typed one
    std::string defExt;
    // Set once by Finish. Code that has called out to the hook or shown a message checks it,
    // because the dialog may have ended meanwhile.
    bool done = false;
    bool chosen = false;
    std::string chosenPath;
    std::string refusal;  // why an OK was refused, for the log
    bool customFilter = false;  // lpstrCustomFilter is there to be read and written
    HHOOK navigation = 0;       // the message filter of the keys across frame and hook dialog
};

// The smallest custom-filter buffer the dialog uses.
constexpr DWORD kMinCustomFilter = 40;

// The running dialogs, innermost last: a hook may open another file dialog while its own is up.
std::vector<FileRun*>& Runs() { return RunningDialogs<FileRun>(); }
FileRun* RunOf(HWND frame) { return RunningDialogOf<FileRun, &FileRun::frame>(frame); }

// The folder the last dialog ended in.
std::string& RememberedFolder()
{
    thread_local std::string folder;
    return folder;
}

// Records the code and returns FALSE, so that a caller can return the call itself. RunFileDialog
// zeroes the code first, which lets an owner tell a cancelled dialog (0) from a failed one.
BOOL Fail(DWORD error)
{
    CommonDialogError() = error;
    return FALSE;
}

std::string Describe(const OPENFILENAMEA& ofn, bool save)
{
    return std::string(save ? "GetSaveFileName" : "GetOpenFileName") + " \"" +
           LogText(ofn.lpstrTitle) + "\" filter \"" + LogText(ofn.lpstrFilter) + "\"";
}

// Copies as much as fits, NUL-ended, but returns the full size needed with the NUL. "/tmp/a" into
// 4 bytes leaves "/tm" and returns 7, so a result above the buffer's size tells the asker that the
// text was cut.
LRESULT AnswerText(const std::string& text, WPARAM size, LPARAM buffer)
{
    auto* out = reinterpret_cast<char*>(buffer);
    if (out != nullptr && size > 0) {
        const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return static_cast<LRESULT>(text.size() + 1);
}

// Sends the hook a notification; its DWL_MSGRESULT answer.
LONG Notify(FileRun& run, UINT code, char* file = nullptr)
{
    if (run.hook == 0 || !IsWindow(run.hook))
        return 0;
    OFNOTIFYA notify{NMHDR{run.frame, 0, code}, run.ofn, file};
    // Cleared first, so that a hook which sets no answer counts as having answered 0 and not with
    // its answer to an earlier notification.
    SetWindowLongA(run.hook, DWL_MSGRESULT, 0);
    SendMessageA(run.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
    // The hook may have destroyed its dialog while handling the message; that also counts as 0.
    return IsWindow(run.hook) ? GetWindowLongA(run.hook, DWL_MSGRESULT) : 0;
}

void Tell(FileRun& run, const std::string& text, UINT type)
{
    const char* caption = run.ofn->lpstrTitle ? run.ofn->lpstrTitle : (run.save ? "Save As" : "Open");
    MessageBoxA(run.frame, text.c_str(), caption, type);
}

// Fills the list with the folder's entries: "..", the folders, the files of the patterns.
void ListFolder(FileRun& run)
{
    const HWND list = GetDlgItem(run.frame, kFileList);
    SetDlgItemTextA(run.frame, kFileFolderText, run.folder.c_str());
    if (list == 0)
        return;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    const bool unreadable = !ReadFolderEntries(run.folder, run.patterns, &folders, &files);
    // Drawing is held back while the rows change, then switched on again and the list repainted
    // once.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    auto add = [&](const std::string& text, LPARAM kind) {
        const LRESULT row = SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text.c_str()));
        if (row >= 0)
            SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(row), kind);
    };
    // The root has no parent to go up to.
    if (run.folder != "/")
        add("..", kRowUp);
    for (const std::string& name : folders)
        add(name + "/", kRowFolder);
    for (const std::string& name : files)
        add(name, kRowFile);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    // Told last, when the list is complete again: the message box runs its own loop, in which the
    // list may have to paint.
    if (unreadable)
        Tell(run, run.folder + "\nThis folder cannot be read.", MB_OK | MB_ICONEXCLAMATION);
}

// Makes the folder the current one, lists it and then tells the hook, which can therefore already
// ask for the new folder. The patterns stay as they are, so a typed pattern outlives a change of
// folder.
void EnterFolder(FileRun& run, const std::string& folder)
{
    run.folder = FullPath(folder);
    // Trailing slashes go, but a lone "/" stays: "/home/" becomes "/home".
    while (run.folder.size() > 1 && run.folder.back() == '/')
        run.folder.pop_back();
    ListFolder(run);
    Notify(run, CDN_FOLDERCHANGE);
}

// The selected row's text without a folder's "/", and its kind; false without a selection.
bool SelectedRow(HWND frame, std::string* name, LPARAM* kind)
{
    const HWND list = GetDlgItem(frame, kFileList);
    const LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (row < 0)
        return false;
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    // One byte more than the length for the NUL that LB_GETTEXT writes; a failed length query
    // counts as an empty text.
    std::string text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    *kind = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    if (*kind == kRowFolder && !text.empty())
        text.pop_back();
    *name = text;
    return true;
}

// Applies the type selected in the box to the list. The type's patterns are set even when the
// selection is the same as before, so picking the current type again replaces a typed pattern.
void ApplyType(FileRun& run, bool notify)
{
    const LRESULT index = SendDlgItemMessageA(run.frame, kFileTypeBox, CB_GETCURSEL, 0, 0);
    if (index < 0 || index >= static_cast<LRESULT>(run.filters.size()))
        return;
    // OnCommand calls this for both CBN_SELENDOK and CBN_SELCHANGE; comparing with the applied
    // type keeps one choice from sending CDN_TYPECHANGE twice.
    const bool changed = static_cast<int>(index) != run.filter;
    run.filter = static_cast<int>(index);
    // The record counts types from 1 and run.filter from 0, so the third type is 2 here and 3 in
    // nFilterIndex.
    run.ofn->nFilterIndex = static_cast<DWORD>(index + 1);
    run.patterns = run.filters[run.filter].patterns;
    ListFolder(run);
    if (notify && changed)
        Notify(run, CDN_TYPECHANGE);
}

// The pattern part of the caller's custom filter (after its description), read within the
// buffer; empty when it has none or it is not NUL-ended.
std::string CustomPattern(const OPENFILENAMEA& ofn)
{
    const char* buffer = ofn.lpstrCustomFilter;
    const std::size_t size = ofn.nMaxCustFilter;
    // The buffer holds a description, a NUL, the pattern and a NUL. For "All" and "*.txt" the
    // description is 3 long, the pattern starts at 4 and its length is 5. strnlen returns the
    // whole size when it meets no NUL, which the two checks below turn into an empty result.
    const std::size_t description = strnlen(buffer, size);
    if (description + 1 >= size)
        return {};
    const std::size_t length = strnlen(buffer + description + 1, size - description - 1);
    if (description + 1 + length >= size)
        return {};
    return std::string(buffer + description + 1, length);
}

// A typed pattern goes into the custom filter after its description, when it fits.
void KeepCustomPattern(FileRun& run, const std::string& pattern)
{
    if (!run.customFilter)
        return;
    char* buffer = run.ofn->lpstrCustomFilter;
    const std::size_t size = run.ofn->nMaxCustFilter;
    std::size_t description = strnlen(buffer, size);
    if (description >= size)
        description = 0;  // not NUL-ended: the description is dropped, not read past
    // Counts the NUL after the description, the one after the pattern and a second one that closes
    // the list: "All" and "*.txt" need 3 + 1 + 5 + 2 = 11 bytes. If that is too much, the buffer
    // is left untouched.
    if (description + 1 + pattern.size() + 2 > size)
        return;
    buffer[description] = '\0';
    std::memcpy(buffer + description + 1, pattern.c_str(), pattern.size() + 1);
    buffer[description + 1 + pattern.size() + 1] = '\0';
}

// A writer holds the file open: its exclusive lock is there.
bool IsInUse(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer. A file that cannot be
    // opened is reported as not in use.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared lock is refused with EWOULDBLOCK while another open of the file holds an exclusive
    // one. flock locks are advisory, so only programs that take one are noticed. errno is read
    // before close, which may change it; a lock gained here goes with the close.
    const bool busy = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

// ---- Keys across the frame and the hook dialog ----

// The frame's items in order, the hook dialog's own in its place.
std::vector<HWND> NavigationItems(const FileRun& run)
{
    std::vector<HWND> items;
    // Goes through the children from the top of the stacking order. MakeHookDialog puts the hook
    // dialog at the bottom, so its items follow the standard ones.
    for (HWND child = GetWindow(run.frame, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child != run.hook) {
            items.push_back(child);
            continue;
        }
        // The items of a hidden hook dialog keep their own WS_VISIBLE bit, so Usable would accept
        // them; they are left out here.
        if (!IsWindowVisible(child))
            continue;
        for (HWND item = GetWindow(child, GW_CHILD); item != 0; item = GetWindow(item, GW_HWNDNEXT))
            items.push_back(item);
    }
    return items;
}

bool Usable(HWND item)
{
    const auto style = static_cast<DWORD>(GetWindowLongA(item, GWL_STYLE));
    return (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0;
}

// The navigation item holding `window`.
HWND NavigationItemOf(const std::vector<HWND>& items, HWND window)
{
    // The focus may be in a window inside an item, such as the field of a combo box, so the search
    // climbs through the parents until it meets a listed item.
    for (HWND at = window; at != 0; at = GetParent(at))
        if (std::find(items.begin(), items.end(), at) != items.end())
            return at;
    return 0;
}

void FocusNavigationItem(const FileRun& run, HWND item)
{
    // TRUE says that wParam is the window to focus; with FALSE it would be read as a direction.
    SendMessageA(run.frame, WM_NEXTDLGCTL, static_cast<WPARAM>(item), TRUE);
}

// Handles a key of the frame's loop that the hook dialog's items take part in; true when done.
bool Navigate(const FileRun& run, const MSG& msg)
{
    const HWND focus = GetFocus();
    // The focused control says which keys it wants for itself; those are left to the usual
    // handling by returning false.
    const LRESULT code = focus != 0 ? SendMessageA(focus, WM_GETDLGCODE, msg.wParam,
                                                   reinterpret_cast<LPARAM>(&msg))
                                    : 0;
    if (code & DLGC_WANTALLKEYS)
        return false;
    const bool inHook = focus != 0 && IsChild(run.hook, focus);
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB) {
        if (code & DLGC_WANTTAB)
            return false;
        std::vector<HWND> items = NavigationItems(run);
        if (GetKeyState(VK_SHIFT) < 0)
            std::reverse(items.begin(), items.end());
        const HWND current = NavigationItemOf(items, focus);
        const auto at = std::find(items.begin(), items.end(), current);
        // Starts after the current item and wraps round. With A, B, C and the focus on B the order
        // tried is C, A, B; Shift reverses the list first, giving A, C, B. Without a known current
        // item the search starts at the first one.
        const std::size_t start = at == items.end() ? 0 : static_cast<std::size_t>(at - items.begin()) + 1;
        for (std::size_t n = 0; n < items.size(); ++n) {
            const HWND item = items[(start + n) % items.size()];
            if (Usable(item) && (GetWindowLongA(item, GWL_STYLE) & WS_TABSTOP)) {
                FocusNavigationItem(run, item);
                return true;
            }
        }
        // Tab is used up even when nothing can take the focus, so that the dialog manager does not
        // move it by its own order.
        return true;
    }
    if (msg.message == WM_KEYDOWN && inHook &&
        (msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT || msg.wParam == VK_UP || msg.wParam == VK_DOWN)) {
        if (code & DLGC_WANTARROWS)
            return false;
        HWND item = focus;
        // GetNextDlgGroupItem works on direct children of the dialog, so a focus deeper inside is
        // raised to the item that holds it.
        while (item != 0 && GetParent(item) != run.hook)
            item = GetParent(item);
        const HWND next = GetNextDlgGroupItem(run.hook, item, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
        if (next != 0 && next != item) {
            FocusNavigationItem(run, next);
            // Arrow keys select among radio buttons as well as move the focus. The window is
            // checked first, because the change of focus runs code that may destroy it.
            if (IsWindow(next) && (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
                SendMessageA(next, BM_CLICK, 0, 0);
        }
        return true;
    }
    // Alt with a letter works from anywhere in the frame. A plain letter counts only when the
    // focus is in the hook dialog, on a control that does not take characters. The frame's own
    // mnemonics are tried before the hook's.
    const bool mnemonic = msg.message == WM_SYSCHAR ||
                          (msg.message == WM_CHAR && inHook && (code & DLGC_WANTCHARS) == 0);
    if (mnemonic && run.hook != 0 && IsWindowVisible(run.hook))
        return RunDialogMnemonic(run.frame, msg.wParam) || RunDialogMnemonic(run.hook, msg.wParam);
    return false;
}

// The innermost run's filter; the runs around it have theirs further down the chain.
LRESULT NavigationFilter(int code, WPARAM wParam, LPARAM lParam)
{
    if (Runs().empty())
        return 0;
    const FileRun& run = *Runs().back();
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    // Acts only on keys of a dialog loop that go to this frame's descendants, and only when there
    // is a hook dialog. Returning 1 marks the message as handled; the rest goes on down the chain.
    if (code == MSGF_DIALOGBOX && msg != nullptr && run.frame != 0 && run.hook != 0 &&
        IsChild(run.frame, msg->hwnd) &&
        (msg->message == WM_KEYDOWN || msg->message == WM_CHAR || msg->message == WM_SYSCHAR) &&
        Navigate(run, *msg))
        return 1;
    return CallNextHookEx(run.navigation, code, wParam, lParam);
}

// The first result stands: later calls return at once, so EndDialog runs once for each run.
void Finish(FileRun& run, bool chosen)
{
    if (run.done)
        return;
    run.done = true;
    run.chosen = chosen;
    EndDialog(run.frame, chosen ? IDOK : IDCANCEL);
}

// OK: a folder is entered, a pattern lists by it, a name is checked and chosen.
void PressOk(FileRun& run)
{
    std::string name;
    LPARAM kind = kRowFile;
    const HWND list = GetDlgItem(run.frame, kFileList);
    // With the focus on a folder row of the list, OK opens that folder and ignores what stands in
    // the name field.
    if (GetFocus() == list && SelectedRow(run.frame, &name, &kind) && kind != kRowFile) {
        EnterFolder(run, kind == kRowUp ? ParentOf(run.folder) : Join(run.folder, name));
        return;
    }
    std::string typed = Trimmed(ItemText(run.frame, kFileNameField));
    if (typed.empty()) {
        if (!SelectedRow(run.frame, &name, &kind))
            return;
        if (kind != kRowFile) {
            EnterFolder(run, kind == kRowUp ? ParentOf(run.folder) : Join(run.folder, name));
            return;
        }
        typed = name;
    }
    std::string path;
    const TypedName typedKind = ResolveTypedName(run.folder, typed, run.defExt, &path);
    if (typedKind == TypedName::Pattern) {
        // The typed pattern replaces the list's patterns while the box keeps its type; typing
        // "*.txt" lists by it until a type is picked. It is set before the listing below, which
        // reads it.
        run.patterns = SplitPatterns(NameOf(typed));
        KeepCustomPattern(run, NameOf(typed));
        if (!path.empty())
            EnterFolder(run, path);
        else
            ListFolder(run);
        SetDlgItemTextA(run.frame, kFileNameField, "");
        return;
    }
    if (typedKind == TypedName::Folder) {
        SetDlgItemTextA(run.frame, kFileNameField, "");
        EnterFolder(run, path);
        return;
    }
    const DWORD flags = run.ofn->Flags;
    // A refusal leaves the dialog open for another try, with the reason kept in run.refusal for
    // the log.
    if (!ConfirmChosenPath(run.frame, *run.ofn, run.save, path, &run.refusal))
        return;
    if (!IsWindow(run.frame) || run.done)
        return;
    const std::string shown = NameOf(path);
    if (!run.save && !(flags & OFN_SHAREAWARE) && IsInUse(path)) {
        // The notification carries a writable char pointer, so the hook gets a copy: what it
        // writes there does not change the path that is checked and chosen.
        std::string file = path;
        const LONG answer = Notify(run, CDN_SHAREVIOLATION, file.data());
        if (!IsWindow(run.frame) || run.done)
            return;
        // Only OFN_SHAREFALLTHROUGH lets the file through. Without a hook dialog Notify answers 0,
        // which is OFN_SHAREWARN, so the person is told that the file is in use.
        if (answer != OFN_SHAREFALLTHROUGH) {
            run.refusal = "\"" + LogText(path.c_str()) + "\" is in use";
            if (answer == OFN_SHAREWARN)
                Tell(run, shown + "\nThis file is in use by another program.", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    // The record is filled before CDN_FILEOK so that the hook can look at the chosen path in it. A
    // buffer that is too small ends the dialog without a choice, since another try could not
    // enlarge it.
    if (!FillRecord(*run.ofn, path)) {
        run.refusal = "\"" + LogText(path.c_str()) + "\" does not fit the buffer";
        Finish(run, false);
        return;
    }
    if (!run.save && !(flags & OFN_HIDEREADONLY)) {
        if (IsDlgButtonChecked(run.frame, kFileReadOnly) == BST_CHECKED)
            run.ofn->Flags |= OFN_READONLY;
        else
            run.ofn->Flags &= ~OFN_READONLY;
    }
    // Any answer other than 0 keeps the dialog open; the record has been filled by then, but
    // `chosen` stays false.
    if (Notify(run, CDN_FILEOK) != 0) {
        run.refusal = "the hook refused \"" + LogText(path.c_str()) + "\"";
        return;
    }
    run.refusal.clear();
    run.chosenPath = path;
    Finish(run, true);
}

void OnCommand(FileRun& run, int id, WORD code)
{
    switch (id) {
    case IDOK:
        PressOk(run);
        break;
    case IDCANCEL:
        Finish(run, false);
        break;
    case kFileHelp:
        if (code == BN_CLICKED)
            Notify(run, CDN_HELP);
        break;
    case kFileTypeBox:
        if (code == CBN_SELENDOK || code == CBN_SELCHANGE)
            ApplyType(run, true);
        break;
    case kFileList: {
        std::string name;
        LPARAM kind = kRowFile;
        // Without a selected row neither a click nor a double click does anything, and the hook is
        // not told.
        if (!SelectedRow(run.frame, &name, &kind))
            break;
        if (code == LBN_SELCHANGE) {
            if (kind == kRowFile)
                SetDlgItemTextA(run.frame, kFileNameField, name.c_str());
            Notify(run, CDN_SELCHANGE);
        } else if (code == LBN_DBLCLK) {
            // A double click on a file works like OK, which reads the name that the preceding
            // selection change put into the field.
            if (kind == kRowFile)
                PressOk(run);
            else
                EnterFolder(run, kind == kRowUp ? ParentOf(run.folder) : Join(run.folder, name));
        }
        break;
    }
    default:
        break;
    }
}

// Builds the frame in dialog units. The order of the items is the order in which Tab visits them,
// and each label stands directly before its control so that the label's mnemonic leads to that
// control.
lc::DialogTemplate FrameTemplate(const FileRun& run)
{
    lc::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    dialog.pointSize = 9;
    const bool readOnlyBox = !run.save && !(run.ofn->Flags & OFN_HIDEREADONLY);
    dialog.cx = 280;
    // The read-only box needs a row of its own: 188 with it, 174 without. The help button adds 18
    // more below, so a dialog with both is 206 high.
    dialog.cy = readOnlyBox ? 188 : 174;
    dialog.caption = run.ofn->lpstrTitle ? run.ofn->lpstrTitle : (run.save ? "Save As" : "Open");
    auto add = [&](DWORD style, int id, const char* cls, int x, int y, int cx, int cy,
                   const char* text) {
        dialog.items.push_back({WS_VISIBLE | style, static_cast<std::uint16_t>(id), cls,
                                static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy),
                                text});
    };
    add(SS_LEFT, kLookInLabel, "STATIC", 6, 8, 40, 10, "Look &in:");
    add(SS_LEFT | SS_NOPREFIX, kFileFolderText, "STATIC", 48, 8, 226, 10, "");
    add(WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP | LBS_NOTIFY, kFileList, "SysListView32",
        6, 22, 268, 110, "");
    add(SS_LEFT, kNameLabel, "STATIC", 6, 140, 52, 10, "File &name:");
    add(WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, kFileNameField, "EDIT", 60, 138,
        156, 12, "");
    add(SS_LEFT, kTypeLabel, "STATIC", 6, 157, 52, 10, run.save ? "Save as &type:" : "Files of &type:");
    // For a combo box the height of 90 includes the dropped list.
    add(WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, kFileTypeBox, "COMBOBOX", 60,
        155, 156, 90, "");
    if (readOnlyBox)
        add(WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, kFileReadOnly, "BUTTON", 60, 172, 120, 10,
            "Open as &read-only");
    add(WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK, "BUTTON", 224, 137, 50, 14,
        run.save ? "&Save" : "&Open");
    add(WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, "BUTTON", 224, 155, 50, 14, "Cancel");
    if (run.ofn->Flags & OFN_SHOWHELP) {
        dialog.cy = static_cast<std::int16_t>(dialog.cy + 18);
        add(WS_TABSTOP | BS_PUSHBUTTON, kFileHelp, "BUTTON", 224, 173, 50, 14, "&Help");
    }
    return dialog;
}

// Stands in when there is a template but no hook procedure; FALSE leaves each message to the
// dialog manager.
INT_PTR DefaultHookProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

RECT ChildRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    // A RECT is laid out as two points, so both corners are turned from screen into parent
    // coordinates in one call.
    MapWindowPoints(0, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Makes the hook's child dialog and lays the frame out around it.
bool MakeHookDialog(FileRun& run)
{
    const DWORD flags = run.ofn->Flags;
    lc::DialogTemplate child = *run.hookTemplate;
    // Whatever the template asks for, the dialog becomes a plain child without a caption. It
    // starts hidden and is shown once everything is in place.
    child.style = (child.style & ~(WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE)) | WS_CHILD;
    const auto proc = (flags & OFN_ENABLEHOOK) && run.ofn->lpfnHook
                          ? reinterpret_cast<DLGPROC>(run.ofn->lpfnHook)
                          : &DefaultHookProc;
    RECT standard{};
    GetClientRect(run.frame, &standard);
    // The hook's WM_INITDIALOG may already ask the frame: it knows its hook dialog from here.
    const HWND hook = CreateDialogIndirectParamA(run.ofn->hInstance, &child, run.frame, proc,
                                                 reinterpret_cast<LPARAM>(run.ofn));
    if (hook == 0 || !IsWindow(run.frame))
        return false;
    run.hook = hook;
    RECT client{};
    GetClientRect(hook, &client);
    const HWND placeholder = GetDlgItem(hook, kFilePlaceholder);
    RECT place{0, 0, 0, 0};
    if (placeholder != 0)
        place = ChildRect(placeholder);
    const LONG width = standard.right;
    const LONG height = standard.bottom;
    // How much the placeholder must grow to hold the standard items. If these need 400 by 250 and
    // the placeholder spans (10,20) to (310,220), dx is 100 and dy is 50; a placeholder that is
    // already large enough gives 0. Without one the hook's items go below the standard ones, by
    // their full height.
    const LONG dx = placeholder != 0 ? std::max<LONG>(0, width - (place.right - place.left)) : 0;
    const LONG dy = placeholder != 0 ? std::max<LONG>(0, height - (place.bottom - place.top))
                                     : height;
    for (HWND item = GetWindow(hook, GW_CHILD); item != 0; item = GetWindow(item, GW_HWNDNEXT)) {
        if (item == placeholder)
            continue;
        RECT r = ChildRect(item);
        // Only items wholly to the right of the placeholder move right, and only those wholly
        // below it move down. In the example these are items with left at least 310 or top at
        // least 220.
        const LONG moveX = placeholder != 0 && r.left >= place.right ? dx : 0;
        const LONG moveY = placeholder == 0 || r.top >= place.bottom ? dy : 0;
        if (moveX != 0 || moveY != 0)
            SetWindowPos(item, 0, r.left + moveX, r.top + moveY, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (placeholder != 0) {
        SetWindowPos(placeholder, 0, place.left, place.top, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(placeholder, SW_HIDE);
    }
    // The standard items move to the placeholder's place.
    for (HWND item = GetWindow(run.frame, GW_CHILD); item != 0; item = GetWindow(item, GW_HWNDNEXT)) {
        // Without a placeholder, or with one at the origin, the standard items already stand where
        // they belong.
        if (item == hook || (place.left == 0 && place.top == 0))
            continue;
        const RECT r = ChildRect(item);
        SetWindowPos(item, 0, r.left + place.left, r.top + place.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The client area must hold both the grown hook dialog and the standard items at their new
    // place. In the example, a hook client 330 wide gives max(330 + 100, 10 + 400) = 430.
    const LONG newWidth = std::max<LONG>(client.right + dx, place.left + width);
    const LONG newHeight = std::max<LONG>(client.bottom + dy, place.top + height);
    // The hook dialog now covers the frame's whole client area, so it goes to the bottom, beneath
    // its siblings, the standard items.
    SetWindowPos(hook, HWND_BOTTOM, 0, 0, newWidth, newHeight, SWP_NOACTIVATE);
    RECT outer{0, 0, newWidth, newHeight};
    // Adds the caption and border to the client size, since SetWindowPos takes the outer size.
    AdjustWindowRect(&outer, static_cast<DWORD>(GetWindowLongA(run.frame, GWL_STYLE)), FALSE);
    SetWindowPos(run.frame, 0, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hook, SW_SHOW);
    return true;
}

// The frame's own procedure, under the dialog manager's: the CDM_ questions answer values.
LRESULT FrameWndProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    FileRun* run = RunOf(frame);
    if (run == nullptr || run->frameProc == nullptr)
        return DefWindowProcA(frame, message, wParam, lParam);
    switch (message) {
    case CDM_GETSPEC: {
        const std::string spec = Trimmed(ItemText(frame, kFileNameField));
        // An empty name field answers 0 and leaves the buffer alone, unlike the path questions,
        // which have the folder to give.
        return spec.empty() ? 0 : AnswerText(spec, wParam, lParam);
    }
    case CDM_GETFILEPATH: {
        const std::string spec = Trimmed(ItemText(frame, kFileNameField));
        // Without a name the answer is the folder with a closing slash, "/home/" for "/home"; the
        // root already ends in one.
        const std::string path = spec.empty() ? (run->folder == "/" ? "/" : run->folder + "/")
                                              : FullPath(Join(run->folder, spec));
        return AnswerText(path, wParam, lParam);
    }
    case CDM_GETFOLDERPATH:
        return AnswerText(run->folder, wParam, lParam);
    case CDM_GETFOLDERIDLIST: {
        // The list is whole or not at all: a cut path would name another folder.
        const std::size_t needed = run->folder.size() + 1;
        if (lParam != 0 && wParam >= needed)
            std::memcpy(reinterpret_cast<char*>(lParam), run->folder.c_str(), needed);
        return static_cast<LRESULT>(needed);
    }
    case CDM_SETCONTROLTEXT:
        return SetDlgItemTextA(frame, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
    case CDM_HIDECONTROL: {
        const HWND item = GetDlgItem(frame, static_cast<int>(wParam));
        if (item == 0)
            return FALSE;
        ShowWindow(item, SW_HIDE);
        return TRUE;
    }
    case CDM_SETDEFEXT: {
        const char* ext = reinterpret_cast<const char*>(lParam);
        run->defExt = ext ? ext : "";
        // The extension is kept without its dot, so ".txt" and "txt" mean the same when PressOk
        // completes a typed name.
        if (!run->defExt.empty() && run->defExt.front() == '.')
            run->defExt.erase(0, 1);
        return TRUE;
    }
    default:
        // Other messages of the CDM_ range are answered with -1 here; everything else goes to the
        // dialog manager's procedure.
        if (message >= CDM_GETSPEC && message <= WM_USER + 199)
            return -1;
        return CallWindowProcA(run->frameProc, frame, message, wParam, lParam);
    }
}

INT_PTR FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* run = reinterpret_cast<FileRun*>(lParam);
        // The frame is noted first: RunOf finds the run by it, and the procedure installed below
        // depends on that lookup. The old procedure is saved before it is replaced, for
        // FrameWndProc to pass messages on to.
        run->frame = frame;
        run->frameProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(frame, GWLP_WNDPROC));
        SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameWndProc));
        for (const FileFilter& filter : run->filters)
            SendDlgItemMessageA(frame, kFileTypeBox, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(filter.description.c_str()));
        SendDlgItemMessageA(frame, kFileTypeBox, CB_SETCURSEL, static_cast<WPARAM>(run->filter), 0);
        if (run->ofn->Flags & OFN_READONLY)
            CheckDlgButton(frame, kFileReadOnly, BST_CHECKED);
        SetDlgItemTextA(frame, kFileNameField, run->initialName.c_str());
        ListFolder(*run);
        // The hook dialog comes after the standard items are filled and before the centring,
        // because it changes the frame's size. The two notifications follow once the layout is
        // final.
        if (run->hookTemplate != nullptr && !MakeHookDialog(*run))
            return FALSE;
        CentreOverOwner(frame, GetWindow(frame, GW_OWNER));
        Notify(*run, CDN_INITDONE);
        Notify(*run, CDN_FOLDERCHANGE);
        if (const HWND field = GetDlgItem(frame, kFileNameField)) {
            SetFocus(field);
            SendMessageA(field, EM_SETSEL, 0, -1);
        }
        // FALSE tells the dialog manager that the focus has been set here; TRUE would let it
        // choose the control.
        return FALSE;
    }
    case WM_COMMAND:
        if (FileRun* run = RunOf(frame))
            OnCommand(*run, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        if (FileRun* run = RunOf(frame))
            Finish(*run, false);
        return TRUE;
    default:
        return FALSE;
    }
}

// A responder's answered path, checked as before the dialog had a window; empty when fine.
std::string CheckAnswer(const std::string& chosen, DWORD flags)
{
    if (chosen.empty())
        return "the responder chose an empty path";
    const std::string parent = ParentOf(chosen);
    // A bare name without "/" is not checked for its parent folder, as it will be taken relative
    // to the dialog's folder. A text returned here stops the driver from pressing OK and goes to
    // EndFileCall in place of run.refusal.
    if (((flags & OFN_FILEMUSTEXIST) && !IsFile(chosen)) ||
        ((flags & OFN_PATHMUSTEXIST) && chosen.find('/') != std::string::npos && !IsFolder(parent)))
        return "\"" + LogText(chosen.c_str()) + "\" does not exist";
    return "";
}

// Prepares the run from the caller's record, shows the frame through RunModalDialog and passes the
// outcome to EndFileCall. A responder's path goes through the same name field and OK as a person's
// input, so PressOk's checks apply to both.
BOOL RunFileDialog(OPENFILENAMEA* ofn, bool save)
{
    CommonDialogError() = 0;
    if (const DWORD error = CheckFileRecord(ofn))
        return Fail(error);
    const std::string described = Describe(*ofn, save);

    FileRun run;
    run.ofn = ofn;
    run.save = save;
    run.filters = RecordFilters(*ofn, &run.filter);
    run.patterns = run.filters[run.filter].patterns;
    run.customFilter = ofn->lpstrCustomFilter != nullptr && ofn->nMaxCustFilter >= kMinCustomFilter;
    // An index of 0 selects the caller's custom filter, whose pattern then takes the place of the
    // listed type's.
    if (run.customFilter && ofn->nFilterIndex == 0) {
        const std::string pattern = CustomPattern(*ofn);
        if (!pattern.empty())
            run.patterns = SplitPatterns(pattern);
    }
    run.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    lc::DialogTemplate hookTemplate;
    if (ofn->Flags & OFN_ENABLETEMPLATE) {
        if (!LoadRecordTemplate(*ofn, &hookTemplate)) {
            AppendModalLog(described + ": the template cannot be loaded");
            return Fail(CDERR_FINDRESFAILURE);
        }
        run.hookTemplate = &hookTemplate;
    } else if (ofn->Flags & OFN_ENABLEHOOK) {
        // A hook without a template gets an empty child dialog, which exists to receive its
        // notifications.
        hookTemplate.style = WS_CHILD;
        run.hookTemplate = &hookTemplate;
    }
    StartPlace(*ofn, RememberedFolder(), &run.folder, &run.initialName);

    ModalResponder responder;
    const bool driven = TakeModalResponder(ModalKind::FileChooser, &responder);
    // With neither a responder nor a display nobody could end the loop, so the call returns as
    // cancelled and the error code stays 0.
    if (!driven && !IsPresenting()) {
        AppendModalLog(described + ": no responder and no display; cancelled");
        return FALSE;
    }
    std::string answerNote;
    ModalResponder driver;
    if (driven) {
        driver = [&](const ModalCall& call) -> LRESULT {
            const HWND frame = call.owner;
            const LRESULT answer =
                responder(ModalCall{ModalKind::FileChooser, frame, ofn->lpstrFilter,
                                    ofn->lpstrTitle, ofn->Flags, 0, POINT{}});
            // The responder may have ended the dialog itself, for example by sending it commands;
            // its answer is then not used.
            if (answer == 0 || run.done || !IsWindow(frame))
                return 0;
            const std::string chosen(reinterpret_cast<const char*>(answer));
            answerNote = CheckAnswer(chosen, ofn->Flags);
            if (!answerNote.empty())
                return 0;
            SetDlgItemTextA(frame, kFileNameField, chosen.c_str());
            SendMessageA(frame, WM_COMMAND, IDOK, 0);
            return 0;
        };
    }
    // Entered before the loop starts, because WM_INITDIALOG already installs FrameWndProc, which
    // looks the run up. It is taken out again before this function returns and the run's storage
    // ends.
    Runs().push_back(&run);
    if (run.hookTemplate != nullptr)
        run.navigation = SetWindowsHookExA(WH_MSGFILTER, &NavigationFilter, 0, GetCurrentThreadId());
    const lc::DialogTemplate frame = FrameTemplate(run);
    const ModalOutcome outcome = RunModalDialog(0, frame, ofn->hwndOwner, FrameProc,
                                                reinterpret_cast<LPARAM>(&run),
                                                driven ? &driver : nullptr);
    // The filter reads the innermost run, so it is removed while this run is still listed.
    if (run.navigation != 0)
        UnhookWindowsHookEx(run.navigation);
    Runs().erase(std::remove(Runs().begin(), Runs().end(), &run), Runs().end());
    const BOOL chosen = EndFileCall(*ofn, described, outcome.how, driven, run.chosen,
                                    !answerNote.empty() ? answerNote : run.refusal, run.chosenPath);
    // A cancelled dialog does not change the folder that the next one may start in.
    if (chosen)
        RememberedFolder() = ParentOf(run.chosenPath);
    return chosen;
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn)
{
    // A hook or template without OFN_EXPLORER belongs to the old dialog style and goes to its own
    // implementation. Without either of them the flag makes no difference to which dialog opens.
    if (ofn && !(ofn->Flags & OFN_EXPLORER) && (ofn->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE)))
        return RunOldFileDialog(ofn, false);
    return RunFileDialog(ofn, false);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* ofn)
{
    if (ofn && !(ofn->Flags & OFN_EXPLORER) && (ofn->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE)))
        return RunOldFileDialog(ofn, true);
    return RunFileDialog(ofn, true);
}
