// The system's file and colour dialogs as the program calls them.
//
// The file dialogs (GetOpenFileNameA, GetSaveFileNameA) are one frame dialog of our own: the
// "look in" folder (item kFileFolderText), the folder's entries in a list (kFileList, of
// class "SysListView32": "..", the folders as "name/", then the files that match the
// current type's patterns, each kind in byte order; names that start with a dot, are not
// valid UTF-8 or hold a control character are left out), the file-name field (kFileNameField),
// the type box (kFileTypeBox, the pairs of lpstrFilter, nFilterIndex 1-based), a read-only
// check box (kFileReadOnly, unless OFN_HIDEREADONLY or a save), OK (IDOK) and Cancel
// (IDCANCEL). Enter or a double-click on a folder enters it; a typed folder is entered and a
// typed pattern lists by it; a typed name is taken relative to the folder, gets lpstrDefExt
// when it has no extension, and is checked (OFN_PATHMUSTEXIST, OFN_FILEMUSTEXIST,
// OFN_OVERWRITEPROMPT ask or tell in a message box and keep the dialog open).
// With OFN_ENABLEHOOK and/or OFN_ENABLETEMPLATE a child dialog (the template hInstance /
// lpTemplateName, or an empty one) is made inside the frame with lpfnHook (a DLGPROC) as its
// procedure; WM_INITDIALOG brings it the OPENFILENAMEA*. Its item kFilePlaceholder marks
// where the standard items sit (it is hidden and sized to them): items right of it move right
// and items below it move down by what the standard items need beyond it; without one the
// standard items go above the template's. The hook gets the CDN_ notifications as WM_NOTIFY
// with an OFNOTIFYA (hdr.hwndFrom the frame), and refuses CDN_FILEOK by setting
// DWL_MSGRESULT of its dialog nonzero. It asks the frame with the CDM_ messages.
// Tab, the arrows and the mnemonics go through the frame's items and the hook dialog's as one
// dialog: Tab in the frame's order with the hook dialog's items in its place, the arrows
// within a group of the hook dialog, a mnemonic the frame's items first.
// lpstrCustomFilter (nMaxCustFilter at least 40 bytes: a description and a pattern, each
// NUL-ended): with nFilterIndex 0 and a pattern there, the list starts by that pattern, and
// a pattern the user types is written back into it.
// The chosen folder is remembered for the next call, and becomes the process's current
// folder unless OFN_NOCHANGEDIR.
//
// A FileChooser responder (ModalResponder.h) comes first: it is called with ModalCall::owner
// the frame (text: lpstrFilter, caption: lpstrTitle) and may work the
// dialog itself (PushTypedFile: the field and OK); its answer is then 0, or the address of a
// path (the caller's code-page bytes NUL-terminated; PushChosenFile) that is put in the field
// and OKed once the must-exist flags passed, as before the dialog had a window. A dialog not
// ended by then is cancelled. Without a responder the dialog is the user's on a display and
// fails at once like a cancel headless, saying so in the modal log.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Messages.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The dialog's record, 64-bit layout: natural alignment, real pointers.
struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const char* lpstrFilter;  // pairs of NUL-terminated texts, ended by an empty text
    char* lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based pair of lpstrFilter
    char* lpstrFile;     // in: the initial name; out: the chosen path
    DWORD nMaxFile;      // bytes of lpstrFile, the NUL included
    char* lpstrFileTitle;
    DWORD nMaxFileTitle;
    const char* lpstrInitialDir;
    const char* lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;     // out: where the name starts in lpstrFile
    WORD nFileExtension;  // out: where the extension starts (0 without one)
    const char* lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    const char* lpTemplateName;
};
static_assert(sizeof(OPENFILENAMEA) == 128);
static_assert(offsetof(OPENFILENAMEA, hwndOwner) == 4);
static_assert(offsetof(OPENFILENAMEA, lpstrFilter) == 16);
static_assert(offsetof(OPENFILENAMEA, lpstrFile) == 40);
static_assert(offsetof(OPENFILENAMEA, nMaxFile) == 48);
static_assert(offsetof(OPENFILENAMEA, Flags) == 88);
static_assert(offsetof(OPENFILENAMEA, nFileOffset) == 92);
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) == 120);

// The size the program's callers give: the record without its three trailing fields (which
// this layout never had).
inline constexpr DWORD kOpenFileNameShortSize = 76;

inline constexpr DWORD OFN_READONLY = 0x00000001;         // in and out: the check box
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;  // save: an existing file asks Yes/No
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_SHOWHELP = 0x00000010;      // a Help button (kFileHelp): CDN_HELP
inline constexpr DWORD OFN_SHAREAWARE = 0x00004000;    // a file in use is chosen as any other
inline constexpr DWORD OFN_EXPLORER = 0x00080000;   // always so here
inline constexpr DWORD OFN_LONGNAMES = 0x00200000;  // always so here

// The notifications to the hook (NMHDR::code), as WM_NOTIFY with an OFNOTIFYA.
inline constexpr UINT CDN_INITDONE = static_cast<UINT>(-601);
inline constexpr UINT CDN_SELCHANGE = static_cast<UINT>(-602);
inline constexpr UINT CDN_FOLDERCHANGE = static_cast<UINT>(-603);
inline constexpr UINT CDN_SHAREVIOLATION = static_cast<UINT>(-604);
inline constexpr UINT CDN_HELP = static_cast<UINT>(-605);
inline constexpr UINT CDN_FILEOK = static_cast<UINT>(-606);
inline constexpr UINT CDN_TYPECHANGE = static_cast<UINT>(-607);

// A file is in use when a writer holds it open (its exclusive lock). Without OFN_SHAREAWARE
// choosing one sends CDN_SHAREVIOLATION (pszFile the path) and the hook's DWL_MSGRESULT says:
// OFN_SHAREWARN the user is told and the name refused, OFN_SHARENOWARN refused without a
// word, OFN_SHAREFALLTHROUGH chosen after all.
inline constexpr LONG OFN_SHAREWARN = 0;
inline constexpr LONG OFN_SHARENOWARN = 1;
inline constexpr LONG OFN_SHAREFALLTHROUGH = 2;

struct OFNOTIFYA {
    NMHDR hdr;
    OPENFILENAMEA* lpOFN;
    char* pszFile;  // null, except for a share violation
};
static_assert(sizeof(OFNOTIFYA) == 40);
static_assert(offsetof(OFNOTIFYA, lpOFN) == 24);

// What the hook asks the frame. The text answers (wParam = the buffer's size, lParam = the
// buffer) copy as much as fits with a NUL and answer the bytes the whole text needs with its
// NUL; CDM_GETSPEC (the file-name field) answers 0 while the field is empty, CDM_GETFILEPATH
// the field's text as a full path (the folder with a final "/" while empty), and
// CDM_GETFOLDERPATH the folder, CDM_GETFOLDERIDLIST the folder's item id list (here the
// folder's path with its NUL: the bytes it needs answered, copied when they fit, else
// nothing). CDM_SETCONTROLTEXT (wParam = the item id, lParam = the text),
// CDM_HIDECONTROL (wParam = the item id) and CDM_SETDEFEXT (lParam = the extension without
// its dot) answer TRUE, or FALSE for an unknown item. Anything else answers -1.
inline constexpr UINT CDM_GETSPEC = WM_USER + 100;
inline constexpr UINT CDM_GETFILEPATH = WM_USER + 101;
inline constexpr UINT CDM_GETFOLDERPATH = WM_USER + 102;
inline constexpr UINT CDM_GETFOLDERIDLIST = WM_USER + 103;
inline constexpr UINT CDM_SETCONTROLTEXT = WM_USER + 104;
inline constexpr UINT CDM_HIDECONTROL = WM_USER + 105;
inline constexpr UINT CDM_SETDEFEXT = WM_USER + 106;

// Extended error codes of CommDlgExtendedError (0: none, the dialog was cancelled).
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE with the chosen path in lpstrFile (nFileOffset: where its name starts, nFileExtension:
// where its extension starts or 0; the name in lpstrFileTitle when given); FALSE for a cancel
// or a failure, told apart by CommDlgExtendedError. A record of another size than
// sizeof(OPENFILENAMEA) or kOpenFileNameShortSize, or without a file buffer, fails without
// asking anybody; so does a template that cannot be loaded (CDERR_FINDRESFAILURE). A path
// that does not fit nMaxFile fails with FNERR_BUFFERTOOSMALL and the bytes it needs in the
// first two bytes of lpstrFile.
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);

// The extended error of the last file or colour dialog call on this thread.
DWORD CommDlgExtendedError();

// The colour dialog: red, green and blue fields (0-255), the 16 custom colours as swatches
// (a click takes that colour into the fields), a sample of the colour, OK and Cancel.
// Headless, a ColourChooser responder (ModalResponder.h) is its user: it is called with
// ModalCall::owner the dialog window (style: the record's Flags) and answers the colour
// (0x00BBGGRR) to enter before OK, or kColourCancelled for Cancel. It may instead work the
// dialog itself (Input.h, or the items below by id) and end it there; its answer is then
// ignored. Without a responder, on a display, the user works it (Dialog.h); headless the call
// fails at once like a cancel and says so in the log. It opens over its owner.
struct CHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;      // in (with CC_RGBINIT): the starting colour; out: the chosen one
    COLORREF* lpCustColors;  // 16 colours, shown as the swatches
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;
    const char* lpTemplateName;
};
static_assert(sizeof(CHOOSECOLORA) == 56);
static_assert(offsetof(CHOOSECOLORA, rgbResult) == 12);
static_assert(offsetof(CHOOSECOLORA, lpCustColors) == 16);
static_assert(offsetof(CHOOSECOLORA, Flags) == 24);
static_assert(offsetof(CHOOSECOLORA, lpTemplateName) == 48);

inline constexpr DWORD CC_RGBINIT = 0x00000001;  // start from rgbResult, not black
inline constexpr DWORD CC_FULLOPEN = 0x00000002; // always so here: the fields are always shown

// TRUE with the colour in rgbResult for OK; FALSE for a cancel or a failure, told apart by
// CommDlgExtendedError. A record of the wrong size fails with CDERR_STRUCTSIZE, one without
// custom colours with CDERR_INITIALIZATION, without asking anybody. A field left empty counts
// as 0 and one above 255 as 255.
BOOL ChooseColorA(CHOOSECOLORA* cc);

namespace lc::win {

// The file dialog's items.
inline constexpr int kFileFolderText = 1088;  // the folder shown, a label
inline constexpr int kFileReadOnly = 1040;
inline constexpr int kFileList = 1120;
inline constexpr int kFileTypeBox = 1136;     // a drop-down list combo box
inline constexpr int kFileNameField = 1152;
inline constexpr int kFilePlaceholder = 1119; // the hook template's place of the standard items
inline constexpr int kFileHelp = 1038;        // the Help button of OFN_SHOWHELP

// Queues a FileChooser responder that answers `path` (the checks before the dialog had a
// window: a path that must exist and does not is a cancel).
void PushChosenFile(std::string path);
// Queues a FileChooser responder that types `path` into the file-name field and presses OK,
// as a person would: a refused name leaves the dialog open, and so cancelled.
void PushTypedFile(std::string path);

// For the dialog calls themselves: the error CommDlgExtendedError answers on this thread.
DWORD& CommonDialogError();

// The colour dialog's items, for a responder that works it.
inline constexpr int kColourFirstSwatch = 100;  // to 115, the custom colours in order
inline constexpr int kColourSample = 120;
inline constexpr int kColourRed = 201;
inline constexpr int kColourGreen = 202;
inline constexpr int kColourBlue = 203;
// A ColourChooser answer: the dialog is cancelled.
inline constexpr LRESULT kColourCancelled = -1;
// Queues a ColourChooser responder that chooses `colour`.
void PushChosenColour(COLORREF colour);

}  // namespace lc::win
