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

// The name of the private format (the display's target of the same name).
inline constexpr const char* kObjectFormatName = "LC65K Objects";

// The window that owns the system clipboard for the program; 0 (the default): the internal
// clipboard stays internal.
void SetClipboardOwnerWindow(HWND owner);
[[nodiscard]] UINT ObjectClipboardFormat();

// After a copy into the current slot: the system clipboard emptied and the private format
// promised. kErrEditOpRefused when the clipboard cannot be opened.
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
