// The explorer-style file dialogs: one small class tree over GetOpenFileNameA /
// GetSaveFileNameA with a hook procedure and a child template of the resource library.
//
//   HookDialogBase   a modal dialog object with eight virtual operations
//   FileDialogBase   the OPENFILENAMEA record, the hook, the subclassed frame and the
//                    dispatch of the CDN_ notifications to virtual operations
//   SpecFileDialog   bound to a caller's _FILESPEC: title, initial name, default extension and
//                    filters from resource strings; the chosen file written back into that record
//
//   class MyDialog : public SpecFileDialog { ... INT_PTR OnFileOK(OFNOTIFYA*) override; };
//   MyDialog dialog(GetDialogOwnerWindow(), ...);
//   if (dialog.Run()) ... the caller's spec names the chosen file ...
//
// One file dialog runs at a time: the hook and the frame procedure reach the running object
// through the current file dialog (CurrentFileDialog()), set by Run and cleared by the
// destructor. Run refuses (answers 0) while another one runs.
#pragma once

#include "platform/memory/FileSpec.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/Dialog.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The size the program gives its OPENFILENAMEA: the record without the three trailing fields.
inline constexpr DWORD kFileDialogRecordSize = kOpenFileNameShortSize;
static_assert(kFileDialogRecordSize == 76);
static_assert(sizeof(_FILESPEC) == 292);

inline constexpr int kFileDialogPathSize = 260;
// The message the hook dialog posts itself from OnInitDialog; its handler is OnPostInit.
inline constexpr UINT kFileDialogPostInit = WM_USER + 1;
// The flags every file dialog has, and those SpecFileDialog adds.
inline constexpr DWORD kFileDialogBaseFlags =
    OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_EXPLORER | OFN_LONGNAMES;
static_assert(kFileDialogBaseFlags == 0x280060);
inline constexpr DWORD kSpecDialogFlags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

class HookDialogBase {
public:
    explicit HookDialogBase(HWND owner);
    virtual ~HookDialogBase();
    HookDialogBase(const HookDialogBase&) = delete;
    HookDialogBase& operator=(const HookDialogBase&) = delete;

    // Nonzero when the user chose a file.
    virtual BOOL Run() = 0;
    // Posts kFileDialogPostInit to the hook dialog; 1.
    virtual INT_PTR OnInitDialog();
    virtual INT_PTR OnPostInit();
    virtual INT_PTR OnOK();
    virtual INT_PTR OnCancel();
    virtual INT_PTR OnCommand(WORD code, WPARAM wParam, LPARAM lParam);
    virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND HookDialog() const { return m_hookDialog; }
    HWND Owner() const { return m_owner; }
    // The system's frame around the hook dialog (0 before WM_INITDIALOG).
    HWND Frame() const { return m_hookDialog != 0 ? GetParent(m_hookDialog) : 0; }

protected:
    HWND m_hookDialog = 0;
    HWND m_owner = 0;
    DLGPROC m_hookProc = nullptr;
    WNDPROC m_frameProc = nullptr;
    WNDPROC m_previousFrameProc = nullptr;

    friend INT_PTR FileDialogHookProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT FileDialogFrameProc(HWND, UINT, WPARAM, LPARAM);
};

class FileDialogBase : public HookDialogBase {
public:
    FileDialogBase(HWND owner, bool open, int templateId);
    ~FileDialogBase() override;

    // Makes this the current file dialog and runs the system dialog.
    BOOL Run() override;

    virtual INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual INT_PTR HandleCommand(WPARAM wParam, LPARAM lParam);
    // Moves hook-dialog item `item` below the standard items in line with OK, `row` rows of
    // buttons down, sized as OK.
    virtual void PlaceExtraButton(int item, int row);
    // The notifications; notify is null when the call comes from a typed change of the name.
    // A nonzero answer of OnFileOK refuses the name.
    virtual INT_PTR OnInitDone(OFNOTIFYA* notify);
    virtual INT_PTR OnSelChange(OFNOTIFYA* notify);
    virtual INT_PTR OnFolderChange(OFNOTIFYA* notify);
    virtual INT_PTR OnShareViolation(OFNOTIFYA* notify);
    virtual INT_PTR OnHelp(OFNOTIFYA* notify);
    virtual INT_PTR OnFileOK(OFNOTIFYA* notify);
    virtual INT_PTR OnTypeChange(OFNOTIFYA* notify);

    const OPENFILENAMEA& Record() const { return m_ofn; }
    bool IsOpenDialog() const { return m_open != 0; }
    // The text of the frame's name field as of the last notification.
    const char* NameText() const { return m_name; }

    // Caption of the frame: string `stringId` (group 0), a format applied to `text` when that
    // is non-empty.
    void SetTitle(std::uint16_t stringId, const char* text);
    // The extension of the index-th filter (0-based), upper-cased, into `out`; null when the
    // index is out of range.
    const char* FilterExtension(int index, std::string* out) const;
    // Sets the frame's type box to the first filter of that extension (a leading '.' skipped,
    // any case) unless the current one has it; nFilterIndex follows.
    void SelectTypeForExtension(const char* extension);

protected:
    // The notification dispatch of WM_NOTIFY.
    INT_PTR DispatchNotify(OFNOTIFYA* notify);
    // The text the frame answers to a CDM_ text question.
    std::string AskFrame(UINT message, int size) const;

    OPENFILENAMEA m_ofn{};
    std::int32_t m_open = 0;
    char m_name[kFileDialogPathSize] = {};
    char m_file[kFileDialogPathSize] = {};
    char m_defExt[kFileDialogPathSize] = {};
    std::string m_filter;  // the pairs, NUL-separated, ended by an empty text
    std::string m_title;
};

class SpecFileDialog : public FileDialogBase {
public:
    // All ids are strings of group 0; 0 = none. `spec` is the caller's spec: its flags and
    // path are read, and OnFileOK rewrites it.
    SpecFileDialog(HWND owner, bool open, int templateId, std::uint16_t titleId,
                   std::uint16_t initialNameId, std::uint16_t defExtId, std::uint16_t filterId,
                   _FILESPEC* spec);
    ~SpecFileDialog() override;

    // Typed changes of the name in a save dialog select the type of the typed extension.
    INT_PTR OnSelChange(OFNOTIFYA* notify) override;
    // Fills the caller's _FILESPEC from the chosen name and its extension's code; refuses a
    // name the record cannot hold.
    INT_PTR OnFileOK(OFNOTIFYA* notify) override;

    _FILESPEC* Spec() const { return m_spec; }

protected:
    // Replaces the filter text (pairs separated by '|').
    void SetFilterText(const char* text);
    // Fills `spec` from `path` with its extension's code; false when the path is refused.
    static bool FillSpec(_FILESPEC* spec, const char* path);

    _FILESPEC* m_spec = nullptr;
    std::int32_t m_filterLength = 0;
};

// The dialog running now, or null.
FileDialogBase* CurrentFileDialog();

// The file-type code of a name's extension: its first three characters upper-cased as a
// little-endian code (VMMakeFileType order); 0 without an extension.
std::uint32_t ExtensionTypeCode(const char* path);
// The extension of `path` (after the last '.' of its last component) upper-cased; empty
// without one.
std::string UpperExtension(const char* path);

// Where the dialogs ask the program for the current publication's title (the window title:
// the file name, or the untitled name). The program sets it at start-up; without it the
// title is empty.
void SetCurrentPubTitleSource(std::string (*source)());
std::string CurrentPubTitle();

// The hook and frame procedures (exposed for the tests of the notification dispatch).
INT_PTR FileDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT FileDialogFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
