// The system's file-open and colour dialogs as the program calls them. Headless, the file
// choice comes from a FileChooser responder (ModalResponder.h): it answers the address of the
// chosen path, the caller's code-page bytes NUL-terminated (PushChosenFile queues one that
// keeps its own copy), or 0 for a cancelled dialog. Without a responder the call fails at once
// like a cancel and says so in the modal log.
#pragma once

#include "platform/base/PlatformTypes.h"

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

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// Extended error codes of CommDlgExtendedError (0: none, the dialog was cancelled).
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE with the chosen path in lpstrFile (and its name in lpstrFileTitle when given); FALSE for
// a cancel or a failure, told apart by CommDlgExtendedError. A record of the wrong size, or
// without a file buffer, fails without asking anybody. With OFN_FILEMUSTEXIST or
// OFN_PATHMUSTEXIST a choice that does not exist is taken as a cancel (the user could not have
// closed the dialog with it); a path that does not fit nMaxFile fails with FNERR_BUFFERTOOSMALL
// and the bytes it needs in the first two bytes of lpstrFile.
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);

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

// Queues a FileChooser responder that chooses `path`.
void PushChosenFile(std::string path);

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
