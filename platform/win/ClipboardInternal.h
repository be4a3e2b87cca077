// Between the clipboard (Clipboard.h) and the X11 presenter. Internal to platform/win.
#pragma once

#include <string>
#include <vector>

namespace lc::win {

// Clipboard → presenter. Makes the display's CLIPBOARD ours (false headless or without a
// shown window); whether one of our windows holds it; reads target `target` of the
// selection another client holds (false when none answered within the wait); the targets it
// offers.
bool PresenterClaimClipboard();
bool PresenterOwnsClipboard();
bool PresenterReadClipboard(const std::string& target, std::string* bytes);
bool PresenterClipboardTargets(std::vector<std::string>* targets);
// Before the program ends: while one of our windows holds the display's clipboard and a
// clipboard manager runs, the manager is asked to keep a copy of every target (SAVE_TARGETS);
// its requests are answered until it says it is done or `waitMs` pass.
void PresenterHandClipboardToManager(int waitMs);

// Presenter → clipboard. The target names of the formats we hold (UTF8_STRING for CF_TEXT);
// the bytes of one (rendered first when promised; CF_TEXT as UTF-8 without its NUL); the
// display's clipboard went to another client.
std::vector<std::string> ClipboardTargetsForDisplay();
bool ClipboardBytesForDisplay(const std::string& target, std::string* bytes);
void ClipboardTakenByDisplay();

// Forgets the owner and every format (the window manager was reset).
void ResetClipboardInternal();

inline constexpr const char* kUtf8Target = "UTF8_STRING";
inline constexpr const char* kBmpTarget = "image/bmp";

}  // namespace lc::win
