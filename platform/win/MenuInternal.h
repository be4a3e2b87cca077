// Menus shown on a display (Presenter.h): the pop-up windows of a tracked menu and the modal
// loop that works them with the user's mouse and keys. Internal to platform/win; headless
// the pop-up-menu responders answer instead (Menu.h).
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <string>
#include <vector>

namespace lc::win {

// Shows `menu` for `owner` as a pop-up window with its top-left corner at `at` (the TPM_
// alignment bits of `flags` move it) and runs the loop on the real message queue until the
// user chooses or dismisses: the command chosen, 0 when dismissed. The owner has had
// WM_INITMENUPOPUP for `menu` already; each sub-menu gets its own as it opens (unless
// TPM_NONOTIFY). `keyboard` highlights the first item at once, as a menu opened from the
// keyboard does. Answers 0 at once while another menu is being tracked.
UINT TrackMenuOnDisplay(HMENU menu, HWND owner, UINT flags, POINT at, bool keyboard);

// The screen rectangle of item `position` of `menu` while it is shown; false otherwise.
bool ShownMenuItemRect(HMENU menu, int position, RECT* out);

// The item texts (code-page bytes, as the menu holds them: a shortcut after a tab) of the
// level shown in `window`, separators left out; false for a window that shows no level.
bool ShownMenuTexts(HWND window, std::vector<std::string>* out);

}  // namespace lc::win
