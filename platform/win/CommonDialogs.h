// The system's file-open dialog as the program calls it. Headless, the choice comes from a
// FileChooser responder (ModalResponder.h): it answers the address of the chosen path, the
// caller's code-page bytes NUL-terminated (PushChosenFile queues one that keeps its own copy),
// or 0 for a cancelled dialog. Without a responder the call fails at once like a cancel and says
// so in the modal log.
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

// The extended error of the last file dialog call on this thread.
DWORD CommDlgExtendedError();

namespace lc::win {

// Queues a FileChooser responder that chooses `path`.
void PushChosenFile(std::string path);

}  // namespace lc::win
