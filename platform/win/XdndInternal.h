// The display's drag and drop (XDND, version 5) on the target side, between the X11 presenter
// and the dropped files (DropFiles.h). Internal to platform/win.
//
// Our top-level windows are XdndAware. A drag of text/uri-list over a window that takes
// dropped files (DragAcceptFiles on it or an ancestor, which then gets the files) is accepted as a copy; the drop reads
// the list from the XdndSelection, keeps its local files (FilesOfUriList) and posts
// WM_DROPFILES with a drop handle at the point to that window. Every other drag is refused.
#pragma once

#include "platform/base/PlatformTypes.h"

#include <X11/Xlib.h>

namespace lc::win {

// Marks a top-level window as a drop target.
void XdndMakeAware(Display* display, ::Window window);
// An XDND client message to our window `xwindow` (showing `top`): answered and, for a drop,
// the files posted. False when the message is not one of XDND's.
bool XdndClientMessage(Display* display, ::Window xwindow, HWND top, const XClientMessageEvent& event);
// Forgets a drag in progress (the presenter stopped).
void XdndReset();

}  // namespace lc::win
