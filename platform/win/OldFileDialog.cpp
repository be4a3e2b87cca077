// The old-style file dialog (OldFileDialog.h): one dialog from the caller's template with the
// hook in front of its own procedure, run on the dialog manager's modal loop; the folder
// listing and the filter pairs are those of the explorer-style dialog (FileDialogInternal.h).
#include "platform/win/OldFileDialog.h"

#include "platform/win/CommonDialogs.h"
#include "platform/win/Dialog.h"
#include "platform/win/DialogInternal.h"
#include "platform/win/FileDialogInternal.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Presenter.h"
#include "platform/win/Window.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace lc::win;

// State of one dialog run. It lives on RunOldFileDialog's stack and is reached through Runs()
// while the modal loop runs; ofn stays the caller's record and is written to during the run, not
// just at its end.
struct OldRun {
    OPENFILENAMEA* ofn = nullptr;
    bool save = false;
    DLGPROC hook = nullptr;
    HWND dialog = 0;
    std::string folder;
    std::string initialName;
    std::vector<FileFilter> filters;
    int filter = 0;
    // What ListFolder filters by now. A typed wildcard replaces it without touching filter, so it
    // can differ from the patterns of the selected type until ApplyType sets it again.
    std::vector<std::string> patterns;
    std::string defExt;
    bool done = false;
    bool chosen = false;
    std::string chosenPath;
    // Why the last OK did not go through; cleared on success and handed to EndFileCall.
    std::string refusal;
};

std::vector<OldRun*>& Runs() { return RunningDialogs<OldRun>(); }
// Finds the run by its dialog field, which is 0 until WM_INITDIALOG stores the window, so earlier
// messages find no run.
OldRun* RunOf(HWND dialog) { return RunningDialogOf<OldRun, &OldRun::dialog>(dialog); }

const char* Caption(const OldRun& run)
{
    return FileDialogCaption(*run.ofn, run.save);
}

void Tell(OldRun& run, const std::string& text)
{
    MessageBoxA(run.dialog, text.c_str(), Caption(run), MB_OK | MB_ICONEXCLAMATION);
}

// Refills the folder text and both lists from run.folder and run.patterns; callers set those two
// first.
void ListFolder(OldRun& run)
{
    SetDlgItemTextA(run.dialog, kOldFolderText, run.folder.c_str());
    std::vector<std::string> folders;
    std::vector<std::string> files;
    const bool readable = ReadFolderEntries(run.folder, run.patterns, &folders, &files);
    if (const HWND list = GetDlgItem(run.dialog, kOldFolderList)) {
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        auto add = [&](const std::string& text) {
            // Inserting at -1 appends without sorting, so the rows keep the order
            // ReadFolderEntries gave them.
            SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(text.c_str()));
        };
        if (run.folder != "/")
            add("[..]");
        for (const std::string& name : folders)
            add("[" + name + "]");
    }
    // The file list last: a subclass that hears its reset sees the folder list filled.
    if (const HWND list = GetDlgItem(run.dialog, kOldFileList)) {
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        for (const std::string& name : files)
            SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(name.c_str()));
        InvalidateRect(list, nullptr, TRUE);
    }
    // Told last, because the message box runs a loop of its own and both lists should already show
    // the new folder by then.
    if (!readable)
        Tell(run, run.folder + "\nThis folder cannot be read.");
}

void EnterFolder(OldRun& run, const std::string& folder)
{
    run.folder = FullPath(folder);
    // Trailing slashes go but a lone "/" stays: "/srv/data/" becomes "/srv/data". ListFolder
    // compares with "/" to decide on the "[..]" row.
    while (run.folder.size() > 1 && run.folder.back() == '/')
        run.folder.pop_back();
    ListFolder(run);
}

// The text of the list's selected row, or an empty string when the template lacks the list or no
// row is selected.
std::string SelectedText(HWND dialog, int listId)
{
    const HWND list = GetDlgItem(dialog, listId);
    const LRESULT row = list != 0 ? SendMessageA(list, LB_GETCURSEL, 0, 0) : -1;
    if (row < 0)
        return "";
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    // The length leaves out the terminator, hence one byte more; a negative (error) length still
    // gives a valid one-byte buffer. The resize below drops the terminator again.
    std::string text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// "[name]" of the folder list as the folder's path.
void EnterListedFolder(OldRun& run, const std::string& row)
{
    // Three characters is the shortest real row, "[x]". This also turns away the empty text
    // SelectedText gives when nothing is selected.
    if (row.size() < 3 || row.front() != '[' || row.back() != ']')
        return;
    // "[src]" has 5 characters, so 3 are taken from index 1: "src". "[..]" gives "..", which goes
    // to the parent folder.
    const std::string name = row.substr(1, row.size() - 2);
    EnterFolder(run, name == ".." ? ParentOf(run.folder) : Join(run.folder, name));
}

void ApplyType(OldRun& run)
{
    const LRESULT index = SendDlgItemMessageA(run.dialog, kOldTypeBox, CB_GETCURSEL, 0, 0);
    if (index < 0 || index >= static_cast<LRESULT>(run.filters.size()))
        return;
    run.filter = static_cast<int>(index);
    // The record counts filters from 1, so row 0 is stored as 1. It is written at once and stays
    // changed even if the dialog is cancelled later.
    run.ofn->nFilterIndex = static_cast<DWORD>(index + 1);
    run.patterns = run.filters[run.filter].patterns;
    ListFolder(run);
}

// Ends the dialog once: the first call decides the result and later ones do nothing.
void Finish(OldRun& run, bool chosen)
{
    if (run.done)
        return;
    // Set before EndDialog, so code reached while the dialog is ending already sees the run as
    // over.
    run.done = true;
    run.chosen = chosen;
    EndDialog(run.dialog, chosen ? IDOK : IDCANCEL);
}

// Carries out an OK. A pattern or a folder only relists and keeps the dialog open; a file name
// ends it once it is confirmed and fits the caller's buffer. With neither a typed name nor a
// selected file nothing happens.
void PressOk(OldRun& run)
{
    std::string typed = Trimmed(ItemText(run.dialog, kOldNameField));
    if (typed.empty())
        typed = SelectedText(run.dialog, kOldFileList);
    if (typed.empty())
        return;
    std::string path;
    const TypedName typedKind = ResolveTypedName(run.folder, typed, run.defExt, &path);
    if (typedKind == TypedName::Pattern) {
        // Set before either branch, since both end in ListFolder, which reads the patterns. Only
        // the name part of the typed text is a pattern; a folder part arrives in path.
        run.patterns = SplitPatterns(NameOf(typed));
        if (!path.empty())
            EnterFolder(run, path);
        else
            ListFolder(run);
        SetDlgItemTextA(run.dialog, kOldNameField, "");
        return;
    }
    if (typedKind == TypedName::Folder) {
        // Emptied so that the next OK does not resolve the same folder name again from inside that
        // folder.
        SetDlgItemTextA(run.dialog, kOldNameField, "");
        EnterFolder(run, path);
        return;
    }
    // A refusal leaves the dialog open for another name, with the reason kept in run.refusal.
    if (!ConfirmChosenPath(run.dialog, *run.ofn, run.save, path, &run.refusal))
        return;
    // Confirming can put a question to the user, and the dialog may have ended during it.
    if (!IsWindow(run.dialog) || run.done)
        return;
    // A path that does not fit ends the dialog as cancelled, not as a retry.
    if (!FillRecord(*run.ofn, path)) {
        run.refusal = "\"" + LogText(path.c_str()) + "\" does not fit the buffer";
        Finish(run, false);
        return;
    }
    // An earlier refused OK may have left its reason here.
    run.refusal.clear();
    run.chosenPath = path;
    Finish(run, true);
}

// Sent to the dialog itself, so it passes through OldProc to the hook; without a hook it has no
// effect.
void SelectionChanged(OldRun& run)
{
    SendMessageA(run.dialog, kOldSelChanged, 0, 0);
}

void OnCommand(OldRun& run, int id, WORD code)
{
    switch (id) {
    case IDOK:
        PressOk(run);
        break;
    case IDCANCEL:
        Finish(run, false);
        break;
    case kOldTypeBox:
        if (code == CBN_SELCHANGE || code == CBN_SELENDOK)
            ApplyType(run);
        break;
    case kOldFileList:
        if (code == LBN_SELCHANGE) {
            // The name field is filled before the hook is told, so a hook that reads the field
            // finds the new name.
            const std::string name = SelectedText(run.dialog, kOldFileList);
            if (!name.empty())
                SetDlgItemTextA(run.dialog, kOldNameField, name.c_str());
            SelectionChanged(run);
        } else if (code == LBN_DBLCLK) {
            PressOk(run);
        }
        break;
    case kOldFolderList:
        if (code == LBN_DBLCLK)
            EnterListedFolder(run, SelectedText(run.dialog, kOldFolderList));
        break;
    case kOldNameField:
        if (code == EN_CHANGE)
            SelectionChanged(run);
        break;
    default:
        break;
    }
}

// The dialog procedure. After WM_INITDIALOG each message goes to the hook first, and reaches the
// handling below only if the hook answers 0 and the run is still alive.
INT_PTR OldProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* run = reinterpret_cast<OldRun*>(lParam);
        // Stored before any control is filled: RunOf works from here on, so notifications the
        // controls send meanwhile already reach the hook, ahead of its own WM_INITDIALOG.
        run->dialog = dialog;
        SetWindowTextA(dialog, Caption(*run));
        for (const FileFilter& filter : run->filters)
            SendDlgItemMessageA(dialog, kOldTypeBox, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(filter.description.c_str()));
        // Selecting a row by message sends no selection notification, so the files are listed
        // explicitly below.
        SendDlgItemMessageA(dialog, kOldTypeBox, CB_SETCURSEL, static_cast<WPARAM>(run->filter), 0);
        SetDlgItemTextA(dialog, kOldNameField, run->initialName.c_str());
        ListFolder(*run);
        CentreOverOwner(dialog, GetWindow(dialog, GW_OWNER));
        INT_PTR answer = TRUE;
        // The hook gets the caller's record here, while lParam itself carries the OldRun. Its
        // answer replaces TRUE and so decides whether the dialog manager sets the default focus.
        if (run->hook)
            answer = run->hook(dialog, message, wParam, reinterpret_cast<LPARAM>(run->ofn));
        return answer;
    }
    OldRun* run = RunOf(dialog);
    if (run == nullptr)
        return FALSE;
    if (run->hook) {
        const INT_PTR answer = run->hook(dialog, message, wParam, lParam);
        if (answer != 0)
            return answer;
        run = RunOf(dialog);  // the hook may have ended the dialog
        if (run == nullptr || run->done)
            return FALSE;
    }
    switch (message) {
    case WM_COMMAND:
        OnCommand(*run, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        Finish(*run, false);
        return TRUE;
    default:
        if (message == kOldOkAgain) {
            // Runs the OK directly instead of sending IDOK, so the hook is not asked about the
            // same OK a second time.
            PressOk(*run);
            return TRUE;
        }
        return FALSE;
    }
}

// Builds the default layout in dialog units. Each label comes right before its control, because a
// label's mnemonic moves the focus to the next control that can take it.
lc::DialogTemplate BuiltInTemplate(const OldRun& run)
{
    lc::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    dialog.pointSize = 9;
    dialog.cx = 264;
    dialog.cy = 150;
    dialog.caption = Caption(run);
    auto add = [&](DWORD style, int id, const char* cls, int x, int y, int cx, int cy,
                   const char* text) {
        // The labels' id of -1 becomes 65535 in the 16-bit field.
        dialog.items.push_back({WS_VISIBLE | style, static_cast<std::uint16_t>(id), cls,
                                static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy),
                                text});
    };
    add(SS_LEFT, -1, "STATIC", 6, 6, 90, 10, "File &name:");
    add(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kOldNameField, "EDIT", 6, 17, 90, 12, "");
    add(WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, kOldFileList, "LISTBOX", 6, 32, 90, 80, "");
    add(SS_LEFT, -1, "STATIC", 104, 6, 90, 10, "&Folders:");
    add(SS_LEFT | SS_NOPREFIX, kOldFolderText, "STATIC", 104, 17, 96, 10, "");
    add(WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, kOldFolderList, "LISTBOX", 104, 32, 96, 80, "");
    add(SS_LEFT, -1, "STATIC", 6, 116, 90, 10, run.save ? "Save file as &type:" : "List files of &type:");
    // The height of 60 includes the dropped-down list, not just the closed box.
    add(WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kOldTypeBox, "COMBOBOX", 6, 127, 90, 60, "");
    add(WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, "BUTTON", 208, 6, 50, 14, "OK");
    add(WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, "BUTTON", 208, 24, 50, 14, "Cancel");
    return dialog;
}

}  // namespace

namespace lc::win {

// Checks the record, prepares an OldRun, runs the modal loop and lets EndFileCall turn the outcome
// into the answer. Failures before the loop return FALSE directly.
BOOL RunOldFileDialog(OPENFILENAMEA* ofn, bool save)
{
    // Also resets the error left by an earlier call, as a good record gives 0.
    CommonDialogError() = CheckFileRecord(ofn);
    if (CommonDialogError() != 0)
        return FALSE;
    const std::string described = std::string(save ? "GetSaveFileName" : "GetOpenFileName") +
                                  " (old style) \"" + LogText(ofn->lpstrTitle) + "\" filter \"" +
                                  LogText(ofn->lpstrFilter) + "\"";
    OldRun run;
    run.ofn = ofn;
    run.save = save;
    run.hook = (ofn->Flags & OFN_ENABLEHOOK) ? reinterpret_cast<DLGPROC>(ofn->lpfnHook) : nullptr;
    // RecordFilters also sets run.filter, which the next line uses as an index, so it must name an
    // existing filter.
    run.filters = RecordFilters(*ofn, &run.filter);
    run.patterns = run.filters[run.filter].patterns;
    run.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    lc::DialogTemplate dialog;
    if (ofn->Flags & OFN_ENABLETEMPLATE) {
        if (!LoadRecordTemplate(*ofn, &dialog)) {
            AppendModalLog(described + ": the template cannot be loaded");
            CommonDialogError() = CDERR_FINDRESFAILURE;
            return FALSE;
        }
        // A template made as a child for embedding has to run as a window of its own here.
        dialog.style &= ~WS_CHILD;
        dialog.style |= WS_POPUP;
    } else {
        dialog = BuiltInTemplate(run);
    }
    StartPlace(*ofn, "", &run.folder, &run.initialName);

    ModalResponder responder;
    const bool driven = TakeModalResponder(ModalKind::FileChooser, &responder);
    // With neither a responder nor a display nobody could end the modal loop, so the call is
    // cancelled before it starts.
    if (!driven && !IsPresenting()) {
        AppendModalLog(described + ": no responder and no display; cancelled");
        return FALSE;
    }
    ModalResponder driver;
    if (driven) {
        driver = [&](const ModalCall& call) -> LRESULT {
            // A nonzero answer is read as a pointer to the path's text; 0 leaves the dialog as it
            // is.
            const LRESULT answer = responder(ModalCall{ModalKind::FileChooser, call.owner,
                                                       ofn->lpstrFilter, ofn->lpstrTitle,
                                                       ofn->Flags, 0, POINT{}});
            // The responder may have ended the dialog itself, for example by sending it commands.
            if (answer == 0 || run.done || !IsWindow(call.owner))
                return 0;
            SetDlgItemTextA(call.owner, kOldNameField, reinterpret_cast<const char*>(answer));
            // Sent as an ordinary IDOK command, so the hook can still refuse it.
            SendMessageA(call.owner, WM_COMMAND, IDOK, 0);
            return 0;
        };
    }
    // Registered before the dialog exists, so that RunOf can find the run as soon as WM_INITDIALOG
    // stores the window.
    Runs().push_back(&run);
    const ModalOutcome outcome = RunModalDialog(ofn->hInstance, dialog, ofn->hwndOwner, OldProc,
                                                reinterpret_cast<LPARAM>(&run),
                                                driven ? &driver : nullptr);
    // The list holds a pointer to this stack object, so it must go before the function returns. It
    // is removed by value, not as the last entry.
    Runs().erase(std::remove(Runs().begin(), Runs().end(), &run), Runs().end());
    return EndFileCall(*ofn, described, outcome.how, driven, run.chosen, run.refusal,
                       run.chosenPath);
}

}  // namespace lc::win
