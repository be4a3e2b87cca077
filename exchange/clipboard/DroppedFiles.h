// Files dropped on a publication window placed one after another at the drop point, as if each
// had been chosen with File > Place and clicked in with the loaded place cursor; HTML files
// after all the others.
//
//   ... the frame's WM_DROPFILES(drop): DropFilesOnPub(window, drop, shiftHeld);
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <string>
#include <vector>

// The alert of a failed drop.
inline constexpr std::int16_t kAlertDropFailed = 8921;

// The order the files are placed in: every file that is not HTML in drop order, then the HTML
// files in drop order.
[[nodiscard]] std::vector<std::string> DropPlaceOrder(const std::vector<std::string>& files);

// Places the files of `drop` (released in every case) dropped on `window` (a frame or
// publication window; the point is in its client coordinates), with the place options shown
// when Shift is held. The first failure ends the drop and is shown as alert 8921 unless quiet
// (5319, 6603, 29770); the files placed before it stay. Without a publication nothing is
// placed (kErrRefused).
[[nodiscard]] lc::ErrCode DropFilesOnPub(HWND window, HANDLE drop, bool shiftHeld);
