/*
 * Runs the modal dialog that edits a book list, the smaller dialog that asks where a missing book
 * file is, and the alerts about book files. DlgBook edits the caller's BookDialogRecord in place:
 * insert, remove and move commands change the record, then FillBookList rebuilds the list box from
 * it and UpdateButtons brings the buttons into line. The record and the listed folder are shared
 * through State() from WM_INITDIALOG until WM_DESTROY. LocateProc keeps its own record and answers
 * through EndDialog. InstallBookDialogs must run before the shell can reach these through its
 * function pointers.
 */
#include "text/BookDialog.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "platform/memory/FileSpec.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/Controls.h"
#include "platform/win/DirList.h"
#include "platform/win/Files.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "store/PubDocument.h"
#include "store/PushPop.h"
#include "store/services/ShellServices.h"
#include "text/BookList.h"

#include <cstring>
#include <string>

namespace {

// The numbering choice of each radio button, from kBookItemKeepNumbers on.
constexpr std::uint16_t kNumberingChoices[] = {0x01, 0x02, 0x04, 0x08};

// What the running dialog 33 keeps besides its record; one runs at a time (it is modal).
struct BookDialogState {
    // Borrowed from whoever runs the dialog; null before WM_INITDIALOG and again after WM_DESTROY.
    BookDialogRecord* record = nullptr;
    std::string folder;   // the folder listed in kBookItemFiles
};
// One instance for the whole process, so the helpers need no state argument. They read record
// without a null check and may be called only while the dialog is up.
BookDialogState& State()
{
    static BookDialogState state;
    return state;
}

// Shows the wait cursor for the life of a scope and puts the previous cursor back on every way
// out. Copying is deleted because a second destructor would restore the cursor twice.
class DialogWaitCursor {
public:
    DialogWaitCursor() : m_old(SetCursor(LoadCursorA(0, MAKEINTRESOURCEA(IDC_WAIT)))) {}
    ~DialogWaitCursor() { SetCursor(m_old); }
    DialogWaitCursor(const DialogWaitCursor&) = delete;
    DialogWaitCursor& operator=(const DialogWaitCursor&) = delete;

private:
    HCURSOR m_old;
};

// Joins with exactly one slash, given a folder with no trailing slash unless it is the root:
// "/books" and "a" give "/books/a", while "/" and "a" give "/a" rather than "//a".
std::string JoinPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

LRESULT ListMessage(HWND dialog, int item, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendDlgItemMessageA(dialog, item, message, wParam, lParam);
}

// Fills `listItem` with the folders of `folder` and every file in it whose file-type code is a
// publication's or a template's, and shows the folder in `pathItem`. 0xFFFF when the folder
// cannot be listed (the list as it was), else the number of rows.
std::uint16_t AddMatchingFiles(HWND dialog, const std::string& folder, int listItem, int pathItem)
{
    // DlgDirListA takes a writable buffer and may alter it, so it gets a copy and the caller's
    // folder stays intact.
    char spec[MAX_PATH] = {};
    // Leaves room for the terminator: with MAX_PATH at 260, the longest folder accepted has 258
    // characters.
    if (folder.size() + 1 >= sizeof spec)
        return 0xFFFF;
    std::memcpy(spec, folder.c_str(), folder.size() + 1);
    // DDL_EXCLUSIVE keeps ordinary files out, so this call lists only folders and drives. It also
    // clears the old rows; the loop below then appends the files that pass the type check.
    if (!DlgDirListA(dialog, spec, listItem, pathItem, DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE))
        return 0xFFFF;
    WIN32_FIND_DATAA found{};
    const HANDLE find = FindFirstFileA(JoinPath(folder, "*.*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Folders are already in the list from DlgDirListA; names starting with a dot are left
            // out too.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
                found.cFileName[0] == '.')
                continue;
            _FILESPEC file{};
            if (MakeBookFileSpec(JoinPath(folder, found.cFileName).c_str(), &file) ==
                    lc::kNoErr &&
                IsOfferedBookFileType(FileTypeOfSpec(file)))
                ListMessage(dialog, listItem, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(found.cFileName));
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    return static_cast<std::uint16_t>(ListMessage(dialog, listItem, LB_GETCOUNT));
}

// The current publication's window title: an untitled entry is shown by it.
std::string UntitledName()
{
    // Stays empty when there is no current publication or it has no window, so the result is then
    // an empty string.
    char title[256] = {};
    if (PubDocument* pub = CurrentPubDocument(); pub != nullptr && pub->Window() != 0)
        GetWindowTextA(pub->Window(), title, sizeof title);
    return title;
}

// Rebuilds the list box so that row i stands for entry i, which SelectedEntry relies on. Inserting
// at -1 appends without sorting, keeping the book's order. An unreadable entry ends the filling
// there.
void FillBookList(HWND dialog, std::int32_t selected)
{
    BookDialogRecord* record = State().record;
    ListMessage(dialog, kBookItemBook, LB_RESETCONTENT);
    const std::int32_t count = BookEntryCount(record->list);
    for (std::int32_t i = 0; i < count; ++i) {
        BookEntry entry;
        if (ReadBookEntry(record->list, i, &entry) != lc::kNoErr)
            break;
        const std::string name =
            (entry.spec.flags & kSpecNoOwnFile) != 0 ? UntitledName() : BookEntryName(entry);
        ListMessage(dialog, kBookItemBook, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                    reinterpret_cast<LPARAM>(name.c_str()));
    }
    // A row out of range falls back to the last one: asking for row 2 of a two-entry list selects
    // row 1.
    if (count > 0)
        ListMessage(dialog, kBookItemBook, LB_SETCURSEL,
                    static_cast<WPARAM>(selected >= 0 && selected < count ? selected : count - 1));
}

// Shows a folder and remembers it only if it could be listed, because InsertChosenFile and the
// double-click code join row names to State().folder. Selecting a row by message sends no
// notification, so callers must run UpdateButtons afterwards.
bool ListFolder(HWND dialog, const std::string& folder)
{
    DialogWaitCursor wait;
    const HWND files = GetDlgItem(dialog, kBookItemFiles);
    // Drawing is off while rows are added, to avoid flicker. It has to come back on even when
    // listing fails, and the list is then invalidated because nothing was painted meanwhile.
    SendMessageA(files, WM_SETREDRAW, FALSE, 0);
    const bool listed = AddMatchingFiles(dialog, folder, kBookItemFiles, kBookItemFolder) != 0xFFFF;
    SendMessageA(files, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(files, nullptr, TRUE);
    if (listed) {
        State().folder = folder;
        if (ListMessage(dialog, kBookItemFiles, LB_GETCOUNT) > 0)
            ListMessage(dialog, kBookItemFiles, LB_SETCURSEL, 0);
    }
    return listed;
}

// The index of the selected entry, or -1 (LB_ERR) when no row is selected.
std::int32_t SelectedEntry(HWND dialog)
{
    return static_cast<std::int32_t>(ListMessage(dialog, kBookItemBook, LB_GETCURSEL));
}

// Derives every button's state from the record and the two selections, so it must follow each
// change to either. With three entries and row 2 selected, Up is enabled and Down is not; with an
// empty list both are off, as is Remove.
void UpdateButtons(HWND dialog)
{
    const BookDialogRecord* record = State().record;
    const std::int32_t count = BookEntryCount(record->list);
    std::int32_t selected = SelectedEntry(dialog);
    // A list with entries is never left without a selection, so Remove and the move buttons have a
    // row to act on.
    if (selected < 0 && count > 0) {
        selected = count - 1;
        ListMessage(dialog, kBookItemBook, LB_SETCURSEL, static_cast<WPARAM>(selected));
    }
    char name[MAX_PATH];
    // DlgDirSelectExA returns nonzero for a folder or drive. It returns zero for no selection as
    // well as for a file, hence the separate LB_GETCURSEL test first.
    const bool fileChosen = ListMessage(dialog, kBookItemFiles, LB_GETCURSEL) >= 0 &&
                            !DlgDirSelectExA(dialog, name, sizeof name, kBookItemFiles);
    EnableWindow(GetDlgItem(dialog, kBookItemOk), record->changed ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, kBookItemInsert), fileChosen ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, kBookItemRemove), count > 0 ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, kBookItemUp), selected > 0 ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, kBookItemDown),
                 count >= 2 && selected >= 0 && selected < count - 1 ? TRUE : FALSE);
}

// Adds the selected file to the book; a folder row is ignored. The type is checked again because
// the file on disk may have changed since the list was filled. The list box is rebuilt only if the
// insert succeeds, with the row left in selected.
void InsertChosenFile(HWND dialog)
{
    char name[MAX_PATH];
    if (DlgDirSelectExA(dialog, name, sizeof name, kBookItemFiles) || name[0] == '\0')
        return;
    _FILESPEC spec{};
    if (MakeBookFileSpec(JoinPath(State().folder, name).c_str(), &spec) != lc::kNoErr ||
        !IsOfferedBookFileType(FileTypeOfSpec(spec)))
        return;
    std::int32_t selected = SelectedEntry(dialog);
    if (BookDialogInsert(State().record, &spec, &selected) == lc::kNoErr)
        FillBookList(dialog, selected);
}

// Closes the dialog with 1 for OK or 0 for cancel. Cancelling clears changed, so the record no
// longer reports edits, though the edits already made to its list are not undone here.
void EndBookDialog(HWND dialog, INT_PTR result)
{
    if (result != 1)
        State().record->changed = 0;
    ListMessage(dialog, kBookItemFiles, LB_RESETCONTENT);
    ListMessage(dialog, kBookItemBook, LB_RESETCONTENT);
    EndDialog(dialog, result);
}

// ---- The locate dialog ------------------------------------------------------------------------

struct LocateRecord {
    // Both pointers belong to the caller of RunBookLocateDialog. chosen is written only when the
    // dialog ends with kLocateChosen.
    const _FILESPEC* missing;
    _FILESPEC* chosen;
};

// The file chooser over publications and templates, opened in the missing file's folder.
bool ChooseBookFile(HWND owner, const _FILESPEC& missing, _FILESPEC* chosen)
{
    // strnlen bounds the read in case the path fills its field without a terminator.
    const std::string missingPath(missing.path, strnlen(missing.path, kFileSpecPathSize));
    const std::size_t slash = missingPath.rfind('/');
    // Keeps the trailing slash: "/books/a.g65" gives "/books/", and a bare "a.g65" gives ".".
    const std::string folder = slash == std::string::npos ? "." : missingPath.substr(0, slash + 1);
    const std::string title = lc::ResText(kLocateChooserTitle);
    std::string filter = lc::ResText(kLocateChooserFilter);
    // The filter is a label and a pattern list, each ended by a zero byte, with one more zero
    // ending the whole. The zeros are pushed singly because appending a C string would drop them.
    filter.push_back('\0');
    filter += "*.g65;*.t65";
    filter.push_back('\0');
    filter.push_back('\0');
    // Must start empty, since the chooser takes the buffer's contents as the initial file name.
    char path[MAX_PATH] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&ofn))
        return false;
    _FILESPEC spec{};
    // The filter only limits what is shown and a typed name can be anything, so the file's type
    // code decides. After the alert the answer is false, and the locate dialog stays open for
    // another try.
    if (MakeBookFileSpec(path, &spec) != lc::kNoErr ||
        !IsOfferedBookFileType(FileTypeOfSpec(spec))) {
        ErrorAlert(owner, kBookFileDamagedText, kBookUnreadableReason, {path});
        return false;
    }
    *chosen = spec;
    return true;
}

// Returns its answer through EndDialog. The static record is set in WM_INITDIALOG, and messages
// arriving before that fall to the default case, which does not touch it.
INT_PTR LocateProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static LocateRecord* record = nullptr;
    switch (message) {
    case WM_INITDIALOG: {
        record = reinterpret_cast<LocateRecord*>(lParam);
        BookEntry entry{};
        // BookEntryName takes an entry, so the bare file spec is wrapped in an otherwise zeroed
        // one.
        entry.spec = *record->missing;
        char text[kAlertTextSize] = {};
        const std::string format = lc::ResText(kLocateQuestionText);
        const AlertArg args[] = {AlertArg(BookEntryName(entry))};
        FormatAlertText(format.c_str(), args, text, sizeof text);
        SetDlgItemTextA(dialog, kLocateItemText, text);
        CenterDialog(dialog, false);
        return TRUE;
    }
    case WM_COMMAND: {
        const int item = LOWORD(wParam);
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        // Closes only once a suitable file was picked; cancelling the chooser returns to this
        // dialog.
        if (item == kLocateRetry) {
            if (ChooseBookFile(dialog, *record->missing, record->chosen))
                EndDialog(dialog, kLocateChosen);
            return TRUE;
        }
        // These button ids double as the dialog's results.
        if (item == kLocateSkip || item == kLocateSkipAll || item == kLocateCancel) {
            EndDialog(dialog, item);
            return TRUE;
        }
        // Esc and the close box send IDCANCEL, with a zero high word that passes as BN_CLICKED.
        if (item == IDCANCEL) {
            EndDialog(dialog, kLocateCancel);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

INT_PTR DlgBook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    BookDialogState& state = State();
    switch (message) {
    case WM_INITDIALOG: {
        state.record = reinterpret_cast<BookDialogRecord*>(lParam);
        if (!state.record) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        CenterDialog(dialog, false);
        char folder[MAX_PATH] = {};
        // On a buffer that is too small the call returns the size needed, so a length at or above
        // the buffer size is a failure like 0. The root is listed instead.
        const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
        if (length == 0 || length >= sizeof folder || !ListFolder(dialog, folder))
            ListFolder(dialog, "/");
        FillBookList(dialog, 0);
        // Options that match no table value leave all radio buttons unchecked. A choice of 0x04 is
        // found at i = 2 and checks the third button.
        const std::uint16_t choice = state.record->options & kBookNumberingMask;
        for (std::size_t i = 0; i < std::size(kNumberingChoices); ++i)
            if (kNumberingChoices[i] == choice)
                CheckRadioButton(dialog, kBookItemKeepNumbers, kBookItemNextEven,
                                 kBookItemKeepNumbers + static_cast<int>(i));
        UpdateButtons(dialog);
        return TRUE;
    }
    case WM_COMMAND: {
        // Controls can send notifications outside the span between WM_INITDIALOG and WM_DESTROY,
        // when there is no record to work on.
        if (!state.record)
            return FALSE;
        const int item = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        if (item == kBookItemFiles) {
            if (code == LBN_DBLCLK) {
                char name[MAX_PATH];
                if (DlgDirSelectExA(dialog, name, sizeof name, kBookItemFiles)) {
                    char full[MAX_PATH];
                    const std::string target = JoinPath(state.folder, name);
                    // Resolves a parent entry: ".." chosen in "/books/old" becomes "/books". As
                    // above, a length not below the buffer size means the path did not fit.
                    const DWORD length =
                        GetFullPathNameA(target.c_str(), sizeof full, full, nullptr);
                    if (length > 0 && length < sizeof full) {
                        std::string folder = full;
                        // Restores the form JoinPath expects, with no trailing slash except for
                        // the root itself.
                        while (folder.size() > 1 && folder.back() == '/')
                            folder.pop_back();
                        ListFolder(dialog, folder);
                    }
                } else {
                    InsertChosenFile(dialog);
                }
            }
            UpdateButtons(dialog);
            return TRUE;
        }
        if (item == kBookItemBook) {
            UpdateButtons(dialog);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        std::int32_t selected = SelectedEntry(dialog);
        switch (item) {
        case kBookItemInsert:
            InsertChosenFile(dialog);
            break;
        case kBookItemRemove:
            if (BookDialogRemove(state.record, &selected) == lc::kNoErr)
                FillBookList(dialog, selected);
            break;
        case kBookItemUp:
        case kBookItemDown:
            if (BookDialogMove(state.record, item == kBookItemUp ? -1 : 1, &selected) ==
                lc::kNoErr)
                FillBookList(dialog, selected);
            break;
        // The closing cases return at once instead of reaching UpdateButtons, because
        // EndBookDialog has emptied both lists.
        case kBookItemOk:
        case IDOK:
            EndBookDialog(dialog, 1);
            return TRUE;
        case kBookItemCancel:
        case IDCANCEL:
            EndBookDialog(dialog, 0);
            return TRUE;
        default:
            // The id's distance from the first radio button indexes the table, so
            // kNumberingChoices needs one value for each id in this range, in the same order.
            if (item >= kBookItemKeepNumbers && item <= kBookItemNextEven) {
                BookDialogSetNumbering(state.record,
                                       kNumberingChoices[item - kBookItemKeepNumbers]);
                break;
            }
            return FALSE;
        }
        UpdateButtons(dialog);
        return TRUE;
    }
    // Drops the borrowed record pointer and the folder, so a late message finds no record and the
    // next run starts fresh.
    case WM_DESTROY:
        state = BookDialogState{};
        return FALSE;
    default:
        return FALSE;
    }
}

// Gives 1 for OK, 0 for any other ending and -1 for a null record. The untyped pointer must be a
// BookDialogRecord, since DlgBook casts it back without a check.
std::int16_t RunBookDialog(void* record)
{
    if (!record)
        return -1;
    return RunWinDialog(record, kBookDialog) == 1 ? 1 : 0;
}

// The record can live on this stack frame because DialogBoxParamA returns only after the dialog
// has closed. A result outside the known ones becomes -1, the same answer as for a null argument.
std::int16_t RunBookLocateDialog(const _FILESPEC* missing, _FILESPEC* chosen)
{
    if (!missing || !chosen)
        return -1;
    LocateRecord record{missing, chosen};
    const INT_PTR ended = DialogBoxParamA(lc::GetResourceLibrary(), kLocateDialog,
                                          GetDialogOwnerWindow(), LocateProc,
                                          reinterpret_cast<LPARAM>(&record));
    if (ended == IDCANCEL)
        return kLocateCancel;
    if (ended == kLocateChosen || ended == kLocateCancel || ended == kLocateSkip ||
        ended == kLocateSkipAll || ended == kLocateRetry)
        return static_cast<std::int16_t>(ended);
    return -1;
}

// Reports a failed command, except that cancelling and adding a file already listed end without an
// alert here.
void BookMenuCommand(std::uint16_t flags, std::int16_t toolState)
{
    const lc::ErrCode err = BookCommand(flags, 1, 0, 0, nullptr, toolState);
    if (err != lc::kNoErr && err != kErrBookCancelled && err != kErrBookAlreadyListed)
        ErrorAlert(0, kBookCommandText, err);
}

// Builds a zeroed entry around the path so that the alert shows the name BookEntryName gives.
// Copying at most one byte less than the field keeps the last zero as terminator. An unknown value
// of what gets the general alert, with no reason code.
void ShowBookFileAlert(std::int16_t what, const char* path)
{
    BookEntry entry{};
    if (path)
        std::strncpy(entry.spec.path, path, kFileSpecPathSize - 1);
    const char* name = BookEntryName(entry);
    switch (what) {
    case kBookFileMissing:
        ErrorAlert(0, kBookFileMissingText, kErrPushFileUnreachable, {name});
        break;
    case kBookFileDamaged:
        ErrorAlert(0, kBookFileDamagedText, kBookUnreadableReason, {name});
        break;
    default:
        ErrorAlert(0, kBookNoLocateText, 0, {name});
        break;
    }
}

// Only the book dialog needs its procedure registered, because RunWinDialog is given just the
// dialog id; RunBookLocateDialog passes LocateProc directly.
void InstallBookDialogs(ShellServices& shell)
{
    SetWinDialogProc(kBookDialog, &DlgBook);
    shell.runBookDialog = &RunBookDialog;
    shell.runBookLocateDialog = &RunBookLocateDialog;
    shell.bookFileAlert = &ShowBookFileAlert;
}
