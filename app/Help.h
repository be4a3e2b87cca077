// The program's help: pages of ours, one HTML page a topic, in the help folder beside the
// resource library ("<language folder>/help/<topic>.html"), opened in the desktop's viewer
// (xdg-open, the page's path its one argument). Three ways lead there: the Help menu
// (contents 264, the finder 258), a topic asked for by a dialog or palette, and context-help
// mode (Help menu command 356), in which the next click or menu command is explained instead
// of carried out.
//
//   ShowHelp(window, kHelpContext, 2049, &toolState);   // the Window menu's page
//   EnterHelpMode(&toolState);                          // tool state 38, input swallowed
//   const std::uint16_t topic = HelpTopicOfCommand(commandId);   // in help mode
//
// A topic without a page of its own shows the contents page. The selection is ended by the
// tools' ClearSelection, the control palette hidden and shown by the palette manager, the
// open publications are the application frame's, and the help folder is looked up in the
// resource library's language folder.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "view/ViewSize.h"   // kToolStateNoPub

#include <cstdint>
#include <string>

inline constexpr std::int16_t kToolStateHelp = 38;
inline constexpr std::int16_t kToolStatePointer = 6;

// ShowHelp kinds.
inline constexpr std::int32_t kHelpContext = 1;
inline constexpr std::int32_t kHelpFinder = 2;
inline constexpr std::int32_t kHelpContents = 3;

// Help menu commands and the contents topic.
inline constexpr std::uint16_t kCmdHelpContents = 264;
inline constexpr std::uint16_t kCmdHelpFinder = 258;
inline constexpr std::uint16_t kCmdContextHelp = 356;
inline constexpr std::uint16_t kHelpContentsTopic = 264;

// The help folder's name, the settings section and value naming a shared installation.
inline constexpr std::uint32_t kStringHelpName = 10036;
inline constexpr std::uint32_t kStringSharedSection = 10107;
inline constexpr std::uint32_t kStringSharedValue = 10044;

// The program cursor of help mode and the control palette's number.
inline constexpr std::int16_t kHelpToolCursor = 19;
inline constexpr std::int16_t kControlPalette = 2;

inline constexpr std::size_t kHelpPathSize = 260;

// The help path emptied and help mode's sink gone (tests).
void ResetHelp();

// Help mode on (command 356): the selection ended and the control palette hidden when a
// publication is open, tool state 38, the sink installed, the help cursor shown. Nothing when
// help mode is on already.
void EnterHelpMode(std::int16_t* toolState);
// Help mode off: the pointer tool (6), its toolbox button and the control palette when a
// publication is open, else tool state 1; the tool's cursor back and the sink removed. 0.
std::int32_t LeaveHelpMode(std::int16_t* toolState);
// The help cursor: cursor 19 of the program's set, the one of the screen's size class
// (cursor 119, 219 or 319 of the resources).
void SetHelpCursor();
// The shell's context-help entries (ShellServices), on the program's tool state
// (tools/ToolState.h): in help mode the help cursor set; help mode left. Each answers true when
// help mode was on, and does nothing otherwise.
bool SetHelpCursorInHelpMode();
bool LeaveHelpModeIfOn();
void InstallHelpSink(std::int16_t* toolState);
void RemoveHelpSink();
[[nodiscard]] bool HelpSinkInstalled();

// The topic a menu command chosen in help mode asks for: the command itself up to 5376
// outside the Window menu (8) and menu 11, else the first item of its menu.
[[nodiscard]] std::uint16_t HelpTopicOfCommand(std::uint16_t commandId);

// Kind 1: the page of `contextId` (then help mode ends when it is on, and that answer is
// returned); kind 2: the finder; kind 3: the contents, whatever `contextId` is. Answers 1 when
// a page was opened, 0 when none was (no help folder, or the viewer would not start); other
// kinds do nothing.
std::int32_t ShowHelp(HWND window, std::int32_t kind, std::uint32_t contextId,
                      std::int16_t* toolState);
// The help path forgotten: the next request builds it again. Answers 1.
std::int32_t CloseHelp(HWND window);
// The help folder: string 10036 in the resource library's folder when it exists there, else
// in the folder the settings name (value 10044 of section 10107). 0 with `buffer` (260 bytes)
// set, 0xFFFF when a string or the settings value cannot be read (buffer emptied).
std::uint16_t BuildHelpPath(char* buffer);
// The path built (empty before the first request and after CloseHelp).
[[nodiscard]] const char* HelpPath();
// The page a request opens, in the help folder `folder`.
[[nodiscard]] std::string HelpPageFor(const std::string& folder, std::int32_t kind,
                                      std::uint32_t contextId);
