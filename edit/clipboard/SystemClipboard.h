// The internal clipboard on the system clipboard: after a copy the program owns the system
// clipboard and promises its private format, the transfer block of the current slot
// (TransferBlock.h), which it renders only when another program (or another instance) asks.
// A paste while another owner holds a block of that format reads it into the next slot first.
//
//   SetClipboardOwnerWindow(mainWindow);        // at start-up, once the main window is there
//   ... Copy: CopySelectionToClipboard() announces the slot itself ...
//   ... the main window's WM_RENDERFORMAT: RenderClipboardFormat(format) ...
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// The name of the private format (the display's target of the same name).
inline constexpr const char* kObjectFormatName = "LC65K Objects";

// The window that owns the system clipboard for the program; 0 (the default): the internal
// clipboard stays internal.
// A copy that holds text blocks also offers CF_TEXT (the display's UTF8_STRING) once a text
// renderer is set: it writes the plain text of a slot's text blocks (system code page, lines
// ended by CR LF), rendered only when asked for.
struct PUBCONTEXT;
using ClipboardTextRenderer = lc::ErrCode (*)(const PUBCONTEXT& slot, std::string* text);
void SetClipboardTextRenderer(ClipboardTextRenderer renderer);
// A copy of a placed picture also offers the picture in the formats a picture renderer names
// for the slot (CF_DIB, the display's image/bmp, and image/png), rendered only when asked for.
struct ClipboardPictureRenderer {
    // The formats the slot's objects can be rendered in; none when they are no picture.
    std::vector<UINT> (*formats)(const PUBCONTEXT& slot) = nullptr;
    // The bytes of the slot's picture in `format`.
    lc::ErrCode (*render)(const PUBCONTEXT& slot, UINT format, std::vector<std::uint8_t>* bytes) =
        nullptr;
};
void SetClipboardPictureRenderer(const ClipboardPictureRenderer& renderer);
void SetClipboardOwnerWindow(HWND owner);
[[nodiscard]] UINT ObjectClipboardFormat();

// After a copy into the current slot: the system clipboard emptied and the private format
// promised (and CF_TEXT for text blocks, see above). kErrEditOpRefused when the clipboard cannot be opened.
[[nodiscard]] lc::ErrCode AnnounceClipboardSlot();
// WM_RENDERFORMAT, WM_RENDERALLFORMATS and WM_DESTROYCLIPBOARD of the owner window.
void RenderClipboardFormat(UINT format);
void RenderAllClipboardFormats();
void ClipboardDestroyed();
// Before a paste: when another owner holds the private format, its block read into the next
// slot (which becomes current). *fetched whether it did. Nothing when we own the clipboard.
[[nodiscard]] lc::ErrCode FetchForeignClipboard(bool* fetched);
// Whether a paste has something: the current slot, or another owner's block or text.
[[nodiscard]] bool ClipboardCanPaste();
