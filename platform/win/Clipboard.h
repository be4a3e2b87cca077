// The clipboard calls: one clipboard per process, shared with the other programs of the X
// display while presenting (its CLIPBOARD selection).
//
//   if (OpenClipboard(owner)) {
//       EmptyClipboard();                        // owner becomes the clipboard's owner
//       SetClipboardData(format, 0);             // promised: rendered on demand
//       CloseClipboard();
//   }
//   ... the owner's window procedure on WM_RENDERFORMAT(format):
//       SetClipboardData(format, block);         // a GlobalAlloc block; the clipboard owns it
//
// A format promised with a null handle is rendered when someone asks for it: the owner gets
// WM_RENDERFORMAT and answers with SetClipboardData (without opening the clipboard). Before
// a program that owns promised formats ends it gets WM_RENDERALLFORMATS; a new owner's
// EmptyClipboard (or another program taking the display's clipboard) sends the old owner
// WM_DESTROYCLIPBOARD.
//
// Formats: CF_TEXT (bytes of the system code page, NUL-terminated, lines ended by CR LF), the
// other standard formats below and the formats RegisterClipboardFormatA gives (0xC000 on).
// While presenting, the display sees a registered format as the target of its name, CF_TEXT as
// UTF8_STRING (lines ended by LF) and CF_DIB as image/bmp (behind a BMP file header); TARGETS
// lists them. Reading a format that another client of the display holds converts the selection
// (waiting at most a second); CF_TEXT arrives from UTF8_STRING (text that is not UTF-8 gives
// no block), CF_DIB from image/bmp (checked, DibBlock.h). The other standard formats stay
// inside the process. Headless the clipboard is the process's own.
#pragma once

#include "platform/base/PlatformTypes.h"

#include <cstdint>

namespace lc::win {

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_METAFILEPICT = 3;
inline constexpr UINT CF_TIFF = 6;
inline constexpr UINT CF_DIB = 8;              // the display's image/bmp (DibBlock.h)
inline constexpr UINT CF_PALETTE = 9;
inline constexpr UINT CF_ENHMETAFILE = 14;
inline constexpr UINT kFirstRegisteredFormat = 0xC000;

// The format of `name` (case-insensitive), registered at its first use; 0 for an empty name.
UINT RegisterClipboardFormatA(const char* name);
// The name of a registered format into buffer (size bytes, NUL-terminated); its length, 0 for
// a format that is not registered.
int GetClipboardFormatNameA(UINT format, char* buffer, int size);

// Opens the clipboard for `owner` (may be 0); FALSE while it is open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees every format and makes the opener the owner. FALSE unless open.
BOOL EmptyClipboard();
// Puts `data` (a GlobalAlloc block, which the clipboard owns from then on) under `format`, or
// promises the format (data 0). Allowed to the owner while open or while it renders. Answers
// data, or 0 on failure (the block then stays the caller's).
HGLOBAL SetClipboardData(UINT format, HGLOBAL data);
// The block of `format` (rendered first when promised); 0 when there is none. The clipboard
// keeps it: the caller locks it and reads it, and must not free it. Only while open.
HGLOBAL GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The window that owns the clipboard, 0 when another program or nobody does.
HWND GetClipboardOwner();
// The clipboard's owner is about to end: WM_RENDERALLFORMATS when it promised formats; while
// presenting, the display's clipboard manager (when one runs) then takes a copy of every
// format the display sees, so that the clipboard outlives the program.
void RenderClipboardBeforeExit(HWND owner);

}  // namespace lc::win
