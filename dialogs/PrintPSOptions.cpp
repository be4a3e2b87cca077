/*
 * Edits the PostScript options of a print record and settles the name of the file a job is printed
 * to. Pop-up selections are packed into and out of bit fields of the record's flag words by
 * matching pairs of functions, so a change to one side needs the same change on the other. The
 * file name is either generated from the page range or given by the user, and PSPage remembers
 * which, so that a change of mode knows whether to rebuild it. On OK, CanLeavePSPage asks its
 * questions and resolves the path first, and StorePSValues writes the record only if it agrees.
 */
#include "dialogs/PrintPSOptions.h"

#include "dialogs/PrintDialog.h"

#include "print/PrintPages.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"

#include "platform/base/DurableWrite.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Files.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"

#include <cstdio>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

// The top bit wins over the two below it. Without it, the two-bit field maps to entries out of
// order: 0x4000 gives 0, 0x2000 gives 1, none gives 2 and 0x6000 gives 3.
int PSFontModeOf(std::uint16_t fileFlags)
{
    if ((fileFlags & 0x8000) != 0)
        return 0;
    switch ((fileFlags >> 13) & 3) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 0;
    default: return 3;
    }
}

// Clears all three bits before setting the new ones, since a leftover 0x8000 would make
// PSFontModeOf return 0 whatever else is set. A word holding 0x8000 therefore comes back as 0x4000
// after a load and store, which still reads as entry 0. Index 2, or one out of range, leaves the
// field zero.
std::uint16_t WithPSFontMode(std::uint16_t fileFlags, int index)
{
    auto flags = static_cast<std::uint16_t>(fileFlags & ~0xE000);
    switch (index) {
    case 0: return static_cast<std::uint16_t>(flags | 0x4000);
    case 1: return static_cast<std::uint16_t>(flags | 0x2000);
    case 3: return static_cast<std::uint16_t>(flags | 0x6000);
    default: return flags;
    }
}

// The mode sits one bit up in the word. Values above 2 read as 2, so the result can be added to
// the first mode radio's number.
int PrintFileModeOf(std::uint16_t fileFlags)
{
    const int mode = (fileFlags & kFileModeMask) >> 1;
    return mode > 2 ? 2 : mode;
}

// Clamps before shifting, so a stray mode cannot spill into neighbouring flags: -1 stores 0, and 5
// stores 2, which is 0x0004 in the word.
std::uint16_t WithPrintFileMode(std::uint16_t fileFlags, int mode)
{
    const int bits = mode < 0 ? 0 : mode > 2 ? 2 : mode;
    return static_cast<std::uint16_t>((fileFlags & ~kFileModeMask) | (bits << 1));
}

namespace {

// WithPrintFileExtension cuts the old dot away before appending this, and CheckPrintFileName
// compares it with text that starts at the dot.
std::string ModeExtension(int mode)
{
    char extension[64] = {};
    GetFileKindSuffix(extension, sizeof extension, mode);
    return extension;
}

// Where the extension of the path's last name starts (its dot), or npos.
std::size_t ExtensionAt(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/out.d/job" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

// Folds only the ASCII letters, so the result does not depend on the locale and other bytes must
// match exactly.
bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x | 0x20 : x) != (y >= 'A' && y <= 'Z' ? y | 0x20 : y))
            return false;
    }
    return true;
}

// One error code serves for all the refusals below, whether the name is bad, the target is a
// folder or the file cannot be written.
PrintFileCheck Refused()
{
    PrintFileCheck check;
    check.err = kErrPrintFileName;
    return check;
}

}  // namespace

// Swaps a short extension for the mode's own. In "job.ps" the dot is found and the ending
// replaced; "report.final" has no dot in its last four bytes and comes back unchanged, as does a
// name with no extension. An empty result means the name would be too long, which FileRowChanged
// answers with the default name.
std::string WithPrintFileExtension(const std::string& name, int mode)
{
    // Only the last four bytes are searched, back to a "/" or the first byte.
    std::size_t dot = std::string::npos;
    for (std::size_t i = name.size(), seen = 0; i > 0 && seen < 4; --i, ++seen) {
        if (name[i - 1] == '/')
            break;
        // A dot in the first position does not count, since cutting there would leave nothing of
        // the name.
        if (name[i - 1] == '.' && i - 1 > 0) {
            dot = i - 1;
            break;
        }
    }
    if (dot == std::string::npos)
        return name.size() > kPrintFileNameMax ? std::string() : name;
    const std::string result = name.substr(0, dot) + ModeExtension(mode);
    return result.size() > kPrintFileNameMax ? std::string() : result;
}

// Returns an error, a question to ask, or neither when the path can be used. `replaceConfirmed`
// suppresses only the question; the test that the file can be written is made either way.
PrintFileCheck CheckPrintFileExists(const std::string& path, bool replaceConfirmed)
{
    PrintFileCheck check;
    check.path = path;
    std::error_code error;
    // The overload with an error code is used so that a failed lookup does not throw.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status)) {
        if (std::filesystem::is_directory(status))
            return Refused();
        // Opened for writing without emptying it: the job replaces it only when it ends well.
        std::FILE* file = std::fopen(path.c_str(), "r+b");
        if (!file)
            return Refused();
        std::fclose(file);
        if (!replaceConfirmed)
            check.query = kPrintFileReplaceQuery;
        return check;
    }
    // The folder must take a new file; the one made to find out goes again at once.
    std::string probe;
    // Creating a file is the test itself: a folder that is missing or closed to writing shows up
    // as a failed create.
    const int fd = lc::CreateUniqueFileIn(lc::FolderOfPath(path), ".lc-print", 0600, &probe);
    if (fd < 0)
        return Refused();
    ::close(fd);
    std::filesystem::remove(probe, error);
    return check;
}

// Builds the full path, settles the extension, then looks at the file. An extension question is
// returned before the file has been looked at, so after a yes the caller must still pass the
// returned path to CheckPrintFileExists, as CanLeavePSPage does.
PrintFileCheck CheckPrintFileName(const std::string& folder, const std::string& name, int mode,
                                  bool replaceConfirmed)
{
    if (name.empty() || name.size() > kPrintFileNameMax)
        return Refused();
    std::string path;
    // A name containing "/" brings its own folder, so the chosen folder is not put in front of it.
    if (folder.empty() || name.find('/') != std::string::npos ||
        folder.size() + name.size() >= kPrintFileNameMax + 1) {
        char full[kPrintFileNameMax + 1] = {};
        // The call returns 0 on failure and the size it needs when the buffer is too small; both
        // are refused, so a truncated path is never used.
        const DWORD length = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
        if (length == 0 || length >= sizeof full)
            return Refused();
        path = full;
    } else {
        // No separator is added, so `folder` must end in "/". SavePrintFileAs keeps that slash
        // when it splits the chosen path.
        path = folder + name;
    }
    if (!replaceConfirmed) {
        const std::string extension = ModeExtension(mode);
        const std::size_t at = ExtensionAt(path);
        // A missing extension is added without asking, provided the result still fits. A different
        // one is the user's decision, so the path goes back unchanged with the question.
        if (at == std::string::npos) {
            if (path.size() + extension.size() <= kPrintFileNameMax)
                path += extension;
        } else if (!SameNoCase(path.substr(at), extension)) {
            PrintFileCheck check;
            check.path = path;
            check.query = kPrintFileExtensionQuery;
            return check;
        }
    }
    return CheckPrintFileExists(path, replaceConfirmed);
}

// An empty base is passed on as null, not as an empty string. The buffer starts zeroed, so the
// result is an empty name if nothing is written to it.
std::string DefaultPrintFileName(const std::string& base, int mode, std::int16_t firstPage,
                                 std::int16_t lastPage)
{
    char name[kPrintFileNameMax + 1] = {};
    MakePageFileName(name, sizeof name, base.empty() ? nullptr : base.c_str(), lastPage,
                     firstPage, mode);
    return name;
}

namespace {

// State of one run of the page. `userNamed` means the name shown came from the user and should
// survive a change of mode. `replaceConfirmed` skips the replace question, and entering or editing
// the name field clears it. `leftMode4` is set by a click on the plates radio and makes the next
// move to another mode reset the image-mode pop-up.
struct PSPage {
    PrintPSOptionsData* data = nullptr;
    bool replaceConfirmed = false;
    bool userNamed = false;
    bool leftMode4 = false;
    bool filling = false;   // the page sets its own controls: no user events
};

// The pop-up's entries are strings `ids`, in order. The character-set and double-byte font
// pop-ups show the texts of the style summary.
void FillPopup(HWND dialog, int item, std::initializer_list<std::uint32_t> ids, int selected)
{
    std::vector<std::string> texts;
    for (const std::uint32_t id : ids)
        texts.push_back(lc::ResText(id));
    FillPrintPopup(dialog, item, texts, selected);
}

int CheckedMode(HWND dialog)
{
    return PrintItemChecked(dialog, kPSItemModePages) ? 1 : PrintItemChecked(dialog, kPSItemModePlates) ? 2 : 0;
}

// The buffer has room for one character more than the limit. Text that is too long therefore
// arrives as too long, and is returned as empty, instead of being cut to a valid-looking name.
std::string NameText(HWND dialog)
{
    char text[kPrintFileNameMax + 2] = {};
    GetDlgItemTextA(dialog, kPSItemFileName, text, static_cast<int>(sizeof text));
    const std::string name = text;
    return name.size() > kPrintFileNameMax ? std::string() : name;
}

// Setting the text makes the edit control send EN_CHANGE before the call returns. `filling` has
// the page procedure ignore it; otherwise a generated name would be taken for one the user typed.
void SetName(HWND dialog, PSPage* page, const std::string& name)
{
    page->filling = true;
    SetDlgItemTextA(dialog, kPSItemFileName, name.c_str());
    page->filling = false;
}

std::string DefaultName(const PSPage& page, int mode)
{
    // The range is inclusive: 3 pages from page 5 end at 5 + 3 - 1 = 7.
    const auto last = static_cast<std::int16_t>(page.data->firstPage + page.data->pagesInRange - 1);
    return DefaultPrintFileName(page.data->fileBase, mode, page.data->firstPage, last);
}

void EnableFileItems(HWND dialog)
{
    const bool toFile = PrintItemChecked(dialog, kPSItemToFile);
    for (const int item : {kPSItemFileName, kPSItemSaveAs, kPSItemModeJob, kPSItemModePages,
                           kPSItemModePlates})
        EnableWindow(GetDlgItem(dialog, item), toFile);
}

void ShowPSValues(HWND dialog, PSPage* page)
{
    const PRINTREC& r = page->data->record;
    const std::uint16_t file = r.fileFlags;
    const std::uint16_t out = r.outputFlags;
    // The field's value is used directly as the entry's index, so the order of the strings is part
    // of the record's format.
    FillPopup(dialog, kPSItemImageMode, {10166, 10167, 10168, 10169}, (file & kFileImageModeMask) >> 4);
    // The strings are not in numeric order: a clear bit selects 10171 and a set bit 10170.
    FillPopup(dialog, kPSItemColorChoice, {10171, 10170}, (file & kFileOption40) != 0 ? 1 : 0);
    // This choice is spread over two flag words. Bit 0x1000 of the output flags decides first,
    // then 0x0400 of the file flags; with neither set, the third entry is shown.
    FillPopup(dialog, kPSItemDownload, {10172, 10173, 10174},
              (out & 0x1000) != 0 ? 0 : (file & 0x0400) != 0 ? 1 : 2);
    // The pop-up has three entries, so a stored byte above 2 falls back to the first.
    FillPopup(dialog, kPSItemCharset, {11589, 11590, 11591},
              r.reserved516[4] > 2 ? 0 : r.reserved516[4]);
    FillPopup(dialog, kPSItemFontMode, {11582, 11583, 11584, 11592}, PSFontModeOf(file));
    CheckDlgButton(dialog, kPSItemToFile, (file & kFileToFile) != 0 ? BST_CHECKED : BST_UNCHECKED);
    const int mode = PrintFileModeOf(file);
    CheckRadioButton(dialog, kPSItemModeJob, kPSItemModePlates, kPSItemModeJob + mode);
    SetName(dialog, page, page->data->fileName);
    // Reads the check box, so it has to follow the line that sets it.
    EnableFileItems(dialog);
}

// Items 9, 12, 13 and 14: the file and its mode.
void FileRowChanged(HWND dialog, PSPage* page, int item)
{
    const bool toFile = PrintItemChecked(dialog, kPSItemToFile);
    // With printing to a file off, the mode counts as 0 whatever radio is checked.
    const int mode = toFile ? CheckedMode(dialog) : 0;
    // This test comes before the flag is set further down, so a click on the plates radio only
    // prepares the reset, and a later change to another mode carries it out.
    if (page->leftMode4 && toFile && mode != 2) {
        SendDlgItemMessageA(dialog, kPSItemImageMode, CB_SETCURSEL, 1, 0);
        page->leftMode4 = false;
    }
    EnableFileItems(dialog);
    // Turning the file on starts again from a generated name, dropping one the user gave. Turning
    // it off leaves the text as it is, merely disabled.
    if (item == kPSItemToFile) {
        if (toFile) {
            page->userNamed = false;
            SetName(dialog, page, DefaultName(*page, mode));
        }
        return;
    }
    if (item == kPSItemModePlates)
        page->leftMode4 = true;
    std::string name;
    // One file a page needs generated names once there is more than one page, so there a name from
    // the user is given up. In the other cases it is kept and only its extension follows the mode.
    if (!page->userNamed || (page->data->pagesInRange > 1 && mode == 1)) {
        name = DefaultName(*page, mode);
        page->userNamed = false;
    } else {
        name = WithPrintFileExtension(NameText(dialog), mode);
        if (name.empty())
            name = DefaultName(*page, mode);
    }
    SetName(dialog, page, name);
}

// Selects the whole name so that typing replaces it. Nothing happens while the field is disabled.
void FocusName(HWND dialog)
{
    HWND field = GetDlgItem(dialog, kPSItemFileName);
    if (IsWindowEnabled(field)) {
        SetFocus(field);
        SendMessageA(field, EM_SETSEL, 0, -1);
    }
}

// Save as (item 11): the save dialog on the name shown with the mode's extension. The folder
// chosen is where the name goes from now on; one file a page keeps its generated name (query
// 36 when another was chosen), a pre-separated job of a book list too (query 38); any other
// name chosen there counts as confirmed.
void SavePrintFileAs(HWND dialog, PSPage* page)
{
    const int mode = CheckedMode(dialog);
    char path[kPrintFileNameMax + 1] = {};
    std::snprintf(path, sizeof path, "%s", WithPrintFileExtension(NameText(dialog), mode).c_str());
    const std::string extension = ModeExtension(mode);
    const std::string folder = page->data->folder;
    OPENFILENAMEA ofn{};
    ofn.lStructSize = kOpenFileNameShortSize;
    ofn.hwndOwner = dialog;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    // The save dialog expects the default extension without its dot, so a leading one is skipped.
    // The pointer refers into `extension`, which has to live until the call returns.
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str() + (extension[0] == '.' ? 1 : 0);
    // OFN_NOCHANGEDIR matters because CheckPrintFileName resolves names without a folder against
    // the current directory.
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameA(&ofn))
        return;
    const std::string chosen = path;
    // Splits after the last slash: "/out/a.ps" gives the folder "/out/" and the name "a.ps". The
    // folder goes into the caller's data at once, without waiting for OK.
    const std::size_t slash = chosen.rfind('/');
    page->data->folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    const bool bookList = (page->data->record.jobFlags & kJobBookList) != 0;
    if ((mode == 1 && page->data->pagesInRange >= 2) || (mode == 2 && bookList)) {
        const std::string generated = DefaultName(*page, mode);
        page->replaceConfirmed = generated == name;
        if (!page->replaceConfirmed) {
            if (mode == 1)
                QueryAlert(dialog, kPrintFilePagesQuery, {static_cast<int>(page->data->pagesInRange)});
            else
                QueryAlert(dialog, kPrintFilePlatesQuery);
        }
        // Only one file a page gets its generated name put back in the field; for plates the field
        // keeps the text it had.
        if (mode == 1)
            SetName(dialog, page, generated);
    } else {
        // The comparison must come before SetName, after which the field would always match the
        // chosen name.
        page->userNamed = page->userNamed || name != NameText(dialog);
        SetName(dialog, page, name);
        page->replaceConfirmed = true;
    }
    FocusName(dialog);
}

// Whether Print may go on with the file named: the questions asked, nothing deleted.
bool CanLeavePSPage(HWND dialog, PSPage* page, std::string* path)
{
    // With no file wanted, or with Shift or Control held down, the page closes without any check.
    // `*path` then stays empty, which tells StorePSValues to keep the earlier file name.
    if (!PrintItemChecked(dialog, kPSItemToFile) || lc::win::IsKeyDown(VK_SHIFT) || lc::win::IsKeyDown(VK_CONTROL))
        return true;
    const int mode = CheckedMode(dialog);
    std::string name;
    // A name the user did not give is rebuilt for one file a page, and shown, so that what is
    // checked is what the user sees.
    if (page->userNamed || mode != 1) {
        name = NameText(dialog);
    } else {
        name = DefaultName(*page, 1);
        SetName(dialog, page, name);
    }
    PrintFileCheck check = CheckPrintFileName(page->data->folder, name, mode, page->replaceConfirmed);
    if (check.err == lc::kNoErr && check.query == kPrintFileExtensionQuery) {
        if (QueryAlert(dialog, kPrintFileExtensionQuery) != IDYES)
            return false;
        // The first check stopped at the extension, so the file itself is looked at now, using the
        // path already resolved.
        check = CheckPrintFileExists(check.path, page->replaceConfirmed);
    }
    if (check.err != lc::kNoErr) {
        ErrorAlert(dialog, kPrintFileAlert, static_cast<std::int16_t>(check.err));
        FocusName(dialog);
        return false;
    }
    if (check.query == kPrintFileReplaceQuery) {
        if (QueryAlert(dialog, kPrintFileReplaceQuery) != IDYES) {
            FocusName(dialog);
            return false;
        }
        page->replaceConfirmed = true;
    }
    *path = check.path;
    return true;
}

// Called only after CanLeavePSPage has agreed. It starts from the current flag words and replaces
// just this page's bits, so the other settings in them survive.
void StorePSValues(HWND dialog, PSPage* page, const std::string& path)
{
    PRINTREC& r = page->data->record;
    std::uint16_t file = r.fileFlags;
    std::uint16_t out = r.outputFlags;
    file = static_cast<std::uint16_t>((file & ~kFileImageModeMask) | (PrintPopupSelection(dialog, kPSItemImageMode) << 4));
    file = PrintPopupSelection(dialog, kPSItemColorChoice) == 1 ? static_cast<std::uint16_t>(file | kFileOption40)
                                                  : static_cast<std::uint16_t>(file & ~kFileOption40);
    // The reverse of the decoding in ShowPSValues: entry 0 sets 0x1000, entry 1 sets 0x0400 and
    // entry 2 clears both. The bit that does not apply is always cleared, so the two are never set
    // together.
    const int download = PrintPopupSelection(dialog, kPSItemDownload);
    out = download == 0 ? static_cast<std::uint16_t>(out | 0x1000) : static_cast<std::uint16_t>(out & ~0x1000);
    file = download == 1 ? static_cast<std::uint16_t>(file | 0x0400) : static_cast<std::uint16_t>(file & ~0x0400);
    file = WithPSFontMode(file, PrintPopupSelection(dialog, kPSItemFontMode));
    r.reserved516[4] = static_cast<std::uint8_t>(PrintPopupSelection(dialog, kPSItemCharset));
    const bool toFile = PrintItemChecked(dialog, kPSItemToFile);
    file = toFile ? static_cast<std::uint16_t>(file | kFileToFile) : static_cast<std::uint16_t>(file & ~kFileToFile);
    // Without a file, the stored mode and name are left alone and reappear when the page is next
    // opened. The name is stored as a full path, and its slash later keeps CheckPrintFileName from
    // adding the folder again.
    if (toFile) {
        file = WithPrintFileMode(file, CheckedMode(dialog));
        if (!path.empty())
            page->data->fileName = path;
    }
    r.fileFlags = file;
    r.outputFlags = out;
}

INT_PTR PSOptionsPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* page = reinterpret_cast<PSPage*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        page = reinterpret_cast<PSPage*>(lParam);
        ShowPSValues(dialog, page);
        return TRUE;
    }
    // While the page fills its own name field, notifications are dropped here.
    if (message != WM_COMMAND || !page || page->filling)
        return FALSE;
    const int item = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // Escape arrives as IDCANCEL without a control; item 2 is the image-mode pop-up.
    if (item == kPSItemCancel || (item == IDCANCEL && lParam == 0)) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    switch (item) {
    case kPSItemOK: {
        std::string path;
        // On a refusal nothing is stored and the dialog stays open.
        if (CanLeavePSPage(dialog, page, &path)) {
            StorePSValues(dialog, page, path);
            EndDialog(dialog, 1);
        }
        return TRUE;
    }
    case kPSItemToFile:
    case kPSItemModeJob:
    case kPSItemModePages:
    case kPSItemModePlates:
        if (code == BN_CLICKED)
            FileRowChanged(dialog, page, item);
        return TRUE;
    case kPSItemSaveAs:
        if (code == BN_CLICKED)
            SavePrintFileAs(dialog, page);
        return TRUE;
    case kPSItemFileName:
        // Entering the field already counts as naming the file, before anything is typed. The
        // warnings come at this point because in these two cases the file names are meant to be
        // generated.
        if (code == EN_SETFOCUS) {
            page->replaceConfirmed = false;
            page->userNamed = true;
            if (PrintItemChecked(dialog, kPSItemModePages) && page->data->pagesInRange >= 2)
                QueryAlert(dialog, kPrintFilePagesQuery, {static_cast<int>(page->data->pagesInRange)});
            else if (PrintItemChecked(dialog, kPSItemModePlates) &&
                     (page->data->record.jobFlags & kJobBookList) != 0)
                QueryAlert(dialog, kPrintFilePlatesQuery);   // a book list's file is named for it
        } else if (code == EN_CHANGE) {
            page->userNamed = true;
            page->replaceConfirmed = false;
        }
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

bool RunPrintPSOptionsPage(PrintPSOptionsData* data)
{
    if (!data)
        return false;
    PSPage page;
    page.data = data;
    // A name passed in by the caller is treated as the user's, so a change of mode adjusts its
    // extension where it can instead of replacing it.
    page.userNamed = !data->fileName.empty();
    return RunTemplateDialog(kPSOptionsPage, &PSOptionsPageProc, &page) == 1;
}
