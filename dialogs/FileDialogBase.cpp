/*
 * Runs the system's open and save dialogs and turns their messages into virtual calls. Run
 * publishes the object in g_current, since the system hands the hook and frame procedures a window
 * but no object. FileDialogHookProc records the hook dialog, subclasses the frame around it and
 * passes messages to HandleMessage, which splits them into notifications, commands and the posted
 * init message. FileDialogFrameProc copies Cancel and typed name changes down to the hook dialog
 * before the frame's former procedure gets them. SpecFileDialog loads its texts and initial name
 * in its constructor, before Run, and writes the chosen path into the caller's spec when the OK
 * notification arrives.
 */
#include "dialogs/FileDialogBase.h"

#include "app/framework/Alerts.h"
#include "foundation/ResourceStrings.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "store/StorageCallbacks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

using lc::win::kFileNameField;
using lc::win::kFileTypeBox;
using lc::win::kFilePlaceholder;

// Non-null only while Run is inside the system call; with null the hook and frame procedures
// answer 0 and touch nothing.
FileDialogBase* g_current = nullptr;
std::string (*g_titleSource)() = nullptr;

// Format and caption in SetTitle share this size, which lets SetTitle copy one over the other
// whole.
constexpr std::size_t kTitleSize = 256;

// Id 0 stands for no string and gives an empty text without a lookup.
std::string LoadString0(std::uint16_t id)
{
    if (id == 0)
        return {};
    char text[kFileDialogPathSize * 4] = {};
    lc::GetResString(0, id, text, sizeof text);
    return text;
}

char Upper(char c)
{
    // toupper is defined for unsigned char values and EOF, so a negative char must be cast first.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string Uppered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), Upper);
    return text;
}

RECT ScreenRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

}  // namespace

// ---- HookDialogBase -----------------------------------------------------------------------

HookDialogBase::HookDialogBase(HWND owner)
    : m_owner(owner), m_hookProc(&FileDialogHookProc), m_frameProc(&FileDialogFrameProc)
{
}

HookDialogBase::~HookDialogBase() = default;

INT_PTR HookDialogBase::OnInitDialog()
{
    // Posted rather than called, so that OnPostInit runs after WM_INITDIALOG has been answered;
    // subclasses place their extra buttons there by measuring the frame's OK and Cancel.
    PostMessageA(m_hookDialog, kFileDialogPostInit, 0, 0);
    return 1;
}

INT_PTR HookDialogBase::OnPostInit()
{
    return 1;
}

// 0 reports the message as not handled, so the normal handling goes on; the other empty handlers
// below follow the same rule.
INT_PTR HookDialogBase::OnOK()
{
    return 0;
}

INT_PTR HookDialogBase::OnCancel()
{
    return 0;
}

INT_PTR HookDialogBase::OnCommand(WORD, WPARAM, LPARAM)
{
    return 0;
}

INT_PTR HookDialogBase::OnMessage(UINT, WPARAM, LPARAM)
{
    return 0;
}

// ---- FileDialogBase -----------------------------------------------------------------------

FileDialogBase* CurrentFileDialog()
{
    return g_current;
}

// The record points into this object's own buffers, m_file and m_defExt, so both must live as long
// as the system call; the base class forbids copying, which would leave the pointers on the old
// object.
FileDialogBase::FileDialogBase(HWND owner, bool open, int templateId) : HookDialogBase(owner)
{
    m_open = open ? 1 : 0;
    m_ofn.lStructSize = kFileDialogRecordSize;
    m_ofn.hwndOwner = owner;
    m_ofn.hInstance = lc::GetResourceLibrary();
    m_ofn.lpstrFile = m_file;
    m_ofn.nMaxFile = sizeof m_file;
    m_ofn.Flags = kFileDialogBaseFlags;
    m_ofn.lpstrDefExt = m_defExt;
    m_ofn.lpfnHook = reinterpret_cast<void*>(m_hookProc);
    // The template is named by number and is looked up in the module set as hInstance, the
    // resource library.
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(static_cast<WORD>(templateId));
}

FileDialogBase::~FileDialogBase()
{
    // An object whose Run was refused may be destroyed while another dialog is running, so just
    // its own entry is cleared.
    if (g_current == this)
        g_current = nullptr;
}

BOOL FileDialogBase::Run()
{
    if (g_current != nullptr && g_current != this)
        return FALSE;  // file dialogs do not nest
    // Must be set before the system call, because WM_INITDIALOG reaches the hook from inside it.
    // FALSE from the call covers both a cancelled and a failed dialog.
    g_current = this;
    const BOOL chosen = m_open ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    g_current = nullptr;
    return chosen;
}

INT_PTR FileDialogBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NOTIFY:
        return DispatchNotify(reinterpret_cast<OFNOTIFYA*>(lParam));
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        return HandleCommand(wParam, lParam);
    case kFileDialogPostInit:
        return OnPostInit();
    default:
        return OnMessage(message, wParam, lParam);
    }
}

INT_PTR FileDialogBase::DispatchNotify(OFNOTIFYA* notify)
{
    if (notify == nullptr)
        return 0;
    // Refreshed before any handler is called, so NameText() is current inside it; emptied first,
    // so that a missing frame leaves no stale name.
    m_name[0] = '\0';
    if (const HWND frame = Frame(); frame != 0)
        GetDlgItemTextA(frame, kFileNameField, m_name, sizeof m_name);
    switch (notify->hdr.code) {
    case CDN_INITDONE:
        return OnInitDone(notify);
    case CDN_SELCHANGE:
        return OnSelChange(notify);
    case CDN_FOLDERCHANGE:
        return OnFolderChange(notify);
    case CDN_SHAREVIOLATION:
        return OnShareViolation(notify);
    case CDN_HELP:
        return OnHelp(notify);
    case CDN_FILEOK:
        // Exactly 1 refuses the name. A dialog procedure passes its result for WM_NOTIFY through
        // DWL_MSGRESULT, so that must be set as well as returning nonzero, or the frame would
        // close.
        if (OnFileOK(notify) == 1) {
            SetWindowLongA(m_hookDialog, DWL_MSGRESULT, 1);
            return 1;
        }
        return 0;
    case CDN_TYPECHANGE:
        return OnTypeChange(notify);
    default:
        return 0;
    }
}

INT_PTR FileDialogBase::HandleCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // The frame procedure forwards typed edits here; the null argument lets OnSelChange tell them
    // from a selection in the file list.
    if (id == kFileNameField && code == EN_CHANGE)
        return OnSelChange(nullptr);
    if (id == IDCANCEL)
        return OnCancel();
    if (id == IDOK)
        return OnOK();
    return OnCommand(code, wParam, lParam);
}

// Does nothing unless the button, OK, Cancel and the placeholder all exist. The distance from OK
// to Cancel serves as the row height.
void FileDialogBase::PlaceExtraButton(int item, int row)
{
    const HWND frame = Frame();
    const HWND control = GetDlgItem(m_hookDialog, item);
    const HWND ok = GetDlgItem(frame, IDOK);
    const HWND cancel = GetDlgItem(frame, IDCANCEL);
    const HWND placeholder = GetDlgItem(m_hookDialog, kFilePlaceholder);
    if (control == 0 || ok == 0 || cancel == 0 || placeholder == 0)
        return;
    const RECT hook = ScreenRect(m_hookDialog);
    const RECT okRect = ScreenRect(ok);
    const RECT cancelRect = ScreenRect(cancel);
    const RECT place = ScreenRect(placeholder);
    // Screen positions become positions in the hook dialog, the button's parent. With OK's top at
    // 300, Cancel's at 330, the placeholder's bottom at 360 and the hook's top at 100, row 0 gives
    // y = 261 and row 1 gives 291.
    const LONG x = okRect.left - hook.left;
    const LONG y = row * (cancelRect.top - okRect.top) + place.bottom - hook.top + 1;
    SetWindowPos(control, 0, x, y, okRect.right - okRect.left, okRect.bottom - okRect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(control, nullptr, TRUE);
}

INT_PTR FileDialogBase::OnInitDone(OFNOTIFYA*)
{
    return 0;
}
INT_PTR FileDialogBase::OnSelChange(OFNOTIFYA*)
{
    return 0;
}
INT_PTR FileDialogBase::OnFolderChange(OFNOTIFYA*)
{
    return 0;
}
INT_PTR FileDialogBase::OnShareViolation(OFNOTIFYA*)
{
    return 0;
}
INT_PTR FileDialogBase::OnHelp(OFNOTIFYA*)
{
    return 0;
}
INT_PTR FileDialogBase::OnFileOK(OFNOTIFYA*)
{
    return 0;
}
INT_PTR FileDialogBase::OnTypeChange(OFNOTIFYA*)
{
    return 0;
}

void FileDialogBase::SetTitle(std::uint16_t stringId, const char* text)
{
    char format[kTitleSize] = {};
    lc::GetResString(0, stringId, format, sizeof format);
    char caption[kTitleSize] = {};
    // Without a text the format string itself becomes the caption.
    if (text != nullptr && text[0] != '\0') {
        const AlertArg args[] = {AlertArg(text)};
        FormatAlertText(format, args, caption, sizeof caption);
    } else {
        std::memcpy(caption, format, sizeof caption);
    }
    if (const HWND frame = Frame(); frame != 0)
        SetWindowTextA(frame, caption);
}

// Walks description and pattern pairs up to the empty description that ends them. For "Text",
// "*.txt;*.asc" at index 0 the answer is "TXT": the part after the first dot, up to a semicolon. A
// pattern without a dot gives an empty text, not null.
const char* FileDialogBase::FilterExtension(int index, std::string* out) const
{
    if (index < 0 || m_ofn.lpstrFilter == nullptr)
        return nullptr;
    const char* pair = m_ofn.lpstrFilter;
    for (int i = 0; *pair != '\0'; ++i) {
        const char* pattern = pair + std::strlen(pair) + 1;
        if (i == index) {
            const char* dot = std::strchr(pattern, '.');
            std::string extension;
            if (dot != nullptr)
                extension.assign(dot + 1, std::strcspn(dot + 1, ";"));
            *out = Uppered(extension);
            return out->c_str();
        }
        if (*pattern == '\0')
            break;
        pair = pattern + std::strlen(pattern) + 1;
    }
    return nullptr;
}

void FileDialogBase::SelectTypeForExtension(const char* extension)
{
    const HWND frame = Frame();
    const HWND box = GetDlgItem(frame, kFileTypeBox);
    if (box == 0 || extension == nullptr)
        return;
    const auto count = static_cast<int>(SendMessageA(box, CB_GETCOUNT, 0, 0));
    const auto current = static_cast<int>(SendMessageA(box, CB_GETCURSEL, 0, 0));
    if (count < 1)
        return;
    if (*extension == '.')
        ++extension;
    if (*extension == '\0')
        return;
    const std::string wanted = Uppered(extension);
    std::string have;
    // When several filters share the extension, the one already selected stays.
    if (FilterExtension(current, &have) != nullptr && have == wanted)
        return;
    for (int index = 0; index < count; ++index) {
        if (FilterExtension(index, &have) == nullptr || have != wanted)
            continue;
        if (index != current) {
            // CB_SETCURSEL sends no notification, so the frame is posted the command a user's
            // choice would cause and applies the type itself.
            SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
            PostMessageA(frame, WM_COMMAND, MAKEWPARAM(kFileTypeBox, CBN_SELENDOK),
                         static_cast<LPARAM>(box));
            // The record counts filters from 1, the combo box from 0.
            m_ofn.nFilterIndex = static_cast<DWORD>(index + 1);
        }
        return;
    }
}

std::string FileDialogBase::AskFrame(UINT message, int size) const
{
    // One byte beyond the size told to the frame stays zero, so the strlen below ends inside the
    // buffer. No frame, or an answer of 0 or less, gives an empty text.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    const HWND frame = Frame();
    if (frame == 0 ||
        SendMessageA(frame, message, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text.data())) <= 0)
        return {};
    text.resize(std::strlen(text.c_str()));
    return text;
}

// ---- The hook and the frame ---------------------------------------------------------------

INT_PTR FileDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    FileDialogBase* current = g_current;
    if (current == nullptr)
        return 0;
    if (message == WM_INITDIALOG) {
        // Stored before HandleMessage is called below, because Frame() and the OnInitDialog
        // overrides need it.
        current->m_hookDialog = dialog;
        if (const HWND frame = GetParent(dialog); frame != 0) {
            // The replaced procedure is kept, since FileDialogFrameProc must pass messages on to
            // it.
            current->m_previousFrameProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(current->m_frameProc)));
        }
    } else if (message == WM_PAINT) {
        const HWND frame = GetParent(dialog);
        // Looks at the frame's direct children and stops at the first list view; setting the style
        // bit again on a later paint changes nothing.
        for (HWND child = GetWindow(frame, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
            char name[33] = {};
            GetClassNameA(child, name, 32);
            if (std::strcmp(name, "SysListView32") == 0) {
                SetWindowLongA(child, GWL_STYLE, GetWindowLongA(child, GWL_STYLE) | 0x8);
                break;
            }
        }
    }
    return current->HandleMessage(message, wParam, lParam);
}

LRESULT FileDialogFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    FileDialogBase* current = g_current;
    if (current == nullptr || current->m_previousFrameProc == nullptr)
        return 0;
    if (message == WM_COMMAND && current->m_hookDialog != 0) {
        // Cancel is sent, so OnCancel has finished before the frame starts to close. A typed
        // change is posted, so its handler runs after the frame has dealt with the edit.
        if (LOWORD(wParam) == IDCANCEL)
            SendMessageA(current->m_hookDialog, message, wParam, lParam);
        else if (LOWORD(wParam) == kFileNameField && HIWORD(wParam) == EN_CHANGE)
            PostMessageA(current->m_hookDialog, message, wParam, lParam);
    }
    return CallWindowProcA(current->m_previousFrameProc, frame, message, wParam, lParam);
}

// ---- SpecFileDialog -----------------------------------------------------------------------

SpecFileDialog::SpecFileDialog(HWND owner, bool open, int templateId, std::uint16_t titleId,
                               std::uint16_t initialNameId, std::uint16_t defExtId,
                               std::uint16_t filterId, _FILESPEC* spec)
    : FileDialogBase(owner, open, templateId), m_spec(spec)
{
    // An open dialog demands an existing file; a save dialog asks before overwriting one.
    m_ofn.Flags |= kSpecDialogFlags | (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    m_ofn.lCustData = reinterpret_cast<LPARAM>(spec);
    if (filterId != 0)
        SetFilterText(LoadString0(filterId).c_str());
    // Kept in a member because the record stores just the pointer; a null title leaves the
    // system's own caption.
    m_title = LoadString0(titleId);
    m_ofn.lpstrTitle = m_title.empty() ? nullptr : m_title.c_str();
    const std::string defExt = LoadString0(defExtId);
    std::snprintf(m_defExt, sizeof m_defExt, "%s", defExt.c_str());
    std::string initial = LoadString0(initialNameId);
    // The spec's name wins over the resource's initial name unless it is empty. With
    // kSpecNoOwnFile set, the publication's title takes the place of the path.
    if (spec != nullptr) {
        std::string own;
        if (spec->flags & kSpecNoOwnFile)
            own = CurrentPubTitle();
        else
            own.assign(spec->path, strnlen(spec->path, sizeof spec->path));
        if (!own.empty())
            initial = own;
    }
    std::snprintf(m_file, sizeof m_file, "%s", initial.c_str());
}

SpecFileDialog::~SpecFileDialog() = default;

void SpecFileDialog::SetFilterText(const char* text)
{
    m_filter = text != nullptr ? text : "";
    // Counts the text before the terminators: "Text|*.txt|" gives 11.
    m_filterLength = static_cast<std::int32_t>(m_filter.size());
    std::replace(m_filter.begin(), m_filter.end(), '|', '\0');
    // Two NULs end the pairs whether or not the text ended with a '|'.
    m_filter.push_back('\0');
    m_filter.push_back('\0');
    // Points into m_filter, so a later change of that string must set this pointer again.
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
}

INT_PTR SpecFileDialog::OnSelChange(OFNOTIFYA* notify)
{
    // Reacts to typing in a save dialog; a selection in the list leaves the type alone.
    if (notify != nullptr || m_open)
        return 0;
    const std::string path = AskFrame(CDM_GETFILEPATH, kFileDialogPathSize - 1);
    const std::string extension = UpperExtension(path.c_str());
    if (!extension.empty())
        SelectTypeForExtension(extension.c_str());
    return 0;
}

bool SpecFileDialog::FillSpec(_FILESPEC* spec, const char* path)
{
    if (spec == nullptr)
        return false;
    lc::IgnoreCode(static_cast<lc::ErrCode>(MakeFileSpec(spec, path, ExtensionTypeCode(path))),
                   "a spec that is not marked usable still names the file");
    // The path alone decides success; the code from MakeFileSpec is ignored.
    return spec->path[0] != '\0';
}

// Writes straight into the caller's record, so subclasses with further checks on the name may fill
// a spec of their own first.
INT_PTR SpecFileDialog::OnFileOK(OFNOTIFYA*)
{
    // A name the caller's _FILESPEC cannot hold is refused rather than handed back as chosen.
    return FillSpec(m_spec, m_ofn.lpstrFile) ? 0 : 1;
}

// ---- Helpers ------------------------------------------------------------------------------

std::string UpperExtension(const char* path)
{
    if (path == nullptr)
        return {};
    // Dots in folder names do not count: "/a.b/report" has no extension, "/a.b/report.g65" gives
    // "G65", and "report." gives none.
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || dot[1] == '\0')
        return {};
    return Uppered(dot + 1);
}

std::uint32_t ExtensionTypeCode(const char* path)
{
    const std::string extension = UpperExtension(path);
    std::uint32_t code = 0;
    // The first character goes into the lowest byte: "G65" becomes 0x353647. Longer extensions are
    // cut, so "jpeg" counts as "JPE".
    for (std::size_t i = 0; i < 3 && i < extension.size(); ++i)
        code |= static_cast<std::uint32_t>(static_cast<unsigned char>(extension[i])) << (8 * i);
    return code;
}

void SetCurrentPubTitleSource(std::string (*source)())
{
    g_titleSource = source;
}

std::string CurrentPubTitle()
{
    // An empty title makes SpecFileDialog keep the initial name from the resources.
    return g_titleSource != nullptr ? g_titleSource() : std::string();
}
