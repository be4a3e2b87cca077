// The application's frame-level message handling (Application::HandleMessage): session end,
// printer and font changes, clipboard rendering, dropped files, the hand-over of files from a
// second start, the browser request, and the program's private key messages that the key
// routing (KeyRouting.h) makes of the layout view's keys.
//
// The tools' key dispatcher, the palettes, the story editor and the clipboard are called
// directly. Whether a modal loop runs (lc::win::IsModalLoopRunning) and the current
// publication's window (its document state) are asked directly.
#pragma once

#include "store/LayoutEvent.h"

#include "platform/base/PlatformTypes.h"
#include "platform/toolbox/ToolMessages.h"
#include "platform/win/Messages.h"
#include "platform/win/Palette.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- Private window messages ---------------------------------------------------------------
// wParam and lParam: movable blocks with the texts of a program and of its argument. Only the
// browser of the settings is started (with the argument as its one argument); the program the
// message names is never run.
inline constexpr UINT kMsgStartBrowser = 1027;
// 1563, a typed character for the current tool, and 1565, a key for the current tool or the
// control palette: kMsgToolChar and kMsgToolKey of platform/toolbox/ToolMessages.h.
// A toolbox button: 17 the temporary pointer tool, 18 the temporary hand tool, else the button.
inline constexpr UINT kMsgToolButton = 1564;
// Temporary zoom; wParam the zoom mode.
inline constexpr UINT kMsgTempZoom = 1566;
// 1567 and 1568, the hand-over of a second start: SingleInstance.h.
inline constexpr UINT kMsgAfterActivate = 1572;
inline constexpr UINT kMsgRestoredFromIcon = 1573;
inline constexpr UINT kMsgTogglePalettes = 1574;

// Messages of the window system this handler takes, beyond those of platform/win.
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_QUERYOPEN = 0x0013;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_WININICHANGE = 0x001A;
inline constexpr UINT WM_FONTCHANGE = 0x001D;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_RENDERFORMAT = 0x0305;
inline constexpr UINT WM_RENDERALLFORMATS = 0x0306;
inline constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_DROPFILES = 0x0233;

// The session end refused while a modal dialog runs: alert 6401 with reason 6402.
inline constexpr std::int16_t kAlertSessionEnd = 6401;
inline constexpr std::int16_t kReasonModalDialogOpen = 6402;

// The tool state of help mode and of a running program with nothing special going on.
inline constexpr std::int16_t kToolStateHelpMode = 38;
inline constexpr std::int16_t kToolStateIdle = 1;

// The browser path in the application settings record: 260 bytes at this offset, NUL-ended.
// While the record has none, the settings value kBrowserPathValueName of the settings key.
inline constexpr std::size_t kSettingsBrowserPathAt = 2994;
inline constexpr std::size_t kSettingsBrowserPathSize = 260;
inline constexpr char kBrowserPathValueName[] = "BrowserPath";

// What goes to the tool key dispatcher for a key message: a layout event record
// (store/LayoutEvent.h) with the kind, the Shift flag 0x20 when bit 8 of wParam was set, the
// character, key or button in the part word and lParam in the value.
inline constexpr std::uint16_t kToolEventButton = kLayoutEventToolbox;        // 16
inline constexpr std::uint16_t kToolEventKey = kLayoutEventKey;               // 27
inline constexpr std::uint16_t kToolEventChar = kLayoutEventCursorKey;        // 29
inline constexpr std::uint16_t kToolEventCharRenumbered = kLayoutEventStyleKey;  // 21-25 as 1-5
inline constexpr std::uint16_t kToolEventCharSpecial = kLayoutEventNoAction;  // 26 and 27

// The browser the settings name: the application settings record's path when it holds one,
// else the settings value; "" when neither names one.
[[nodiscard]] std::string ConfiguredBrowserPath();

// Starts `browser` (an absolute path of an executable file) with `argument` as its one
// argument, without a shell and without waiting for it. False when the path is not absolute
// or not executable, or the program cannot be started.
bool StartBrowser(const std::string& browser, const std::string& argument);

// Closes every open publication with its question, one after the other; true when all were
// closed, false at the first that stays open.
bool CloseAllPubsForSessionEnd();
