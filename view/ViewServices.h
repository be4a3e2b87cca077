// What the page display hands the folders below it: its entries of the view table.
#pragma once

#include "platform/base/ErrCode.h"

// Copies the registered view table (the neutral one when none is registered), sets the entries
// of this folder (getDeviceIC, releaseDeviceIC, openDisplayDevice, closeTargetDevice, the
// drawing entries isPrinting, drawSegment, drawLine, pushClipRect, popClip, pushWindowDC,
// popWindowDC, updatePubWindow, and segDrawProc) and registers it; also installs the redraw
// check of the engine and of metafile playback. The table's other entries are left as they
// were.
[[nodiscard]] lc::ErrCode RegisterViewServices();
