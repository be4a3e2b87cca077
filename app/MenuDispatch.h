// Menu command dispatch: every command of the menu bar, its sub-menus, the context menus and
// the accelerators reaches the program as one 16-bit command id (the menu number in the high
// byte, the item from 1 in the low byte), carried in a layout-view event record, and goes
// through DispatchMenuCommand:
//
//   LayoutEvent record = MakeCommandRecord(kExitCommand, shiftRecorded ? kLayoutFlagShift : 0,
//                                          toolState == kToolStateHelpMode);
//   DispatchMenuCommand(&record, &toolState);
//
// In this order: plug-in event 2 with {command id, menu group} (a plug-in that answers takes
// the command: nothing else happens), the last operation made final for undo (except where the
// group table says no), the handler of the command's menu, the line and fill sample bitmaps
// taken out of the menus again, and the common after-command housekeeping (not for the View,
// view-size and Window menus).
//
// The handlers call the operations of the tree where they exist (the File menu's new, open,
// close, save, save as and revert, the clipboard, the tools' element, line, fill and guide
// commands, groups, layers, pages, frames and threads); the operations of subsystems not
// built yet are entries of the command hooks (app/CommandHooks.h).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PluginEvents.h"   // kEventMenuCommand, MenuCommandEventData
#include "store/LayoutEvent.h"
#include "store/PageSwitching.h"

#include <cstddef>
#include <cstdint>

// ---- The command record ---------------------------------------------------------------------

// A recorded Shift is the record's Shift flag.
static_assert(kCommandShiftHeld == kLayoutFlagShift);
// The kind of a command chosen while context help is on.
inline constexpr std::uint16_t kCommandKindHelp = 40;

// A command record (store/LayoutEvent.h): kind the menu group (kCommandKindHelp with
// helpMode), the flags, the full command id in the part word.
[[nodiscard]] LayoutEvent MakeCommandRecord(std::uint16_t commandId, std::uint16_t flags,
                                            bool helpMode);

// ---- Menu groups ------------------------------------------------------------------------------

inline constexpr std::uint16_t kGroupHelp = 0x0100;
inline constexpr std::uint16_t kGroupFile = 0x0200;
inline constexpr std::uint16_t kGroupEdit = 0x0300;
inline constexpr std::uint16_t kGroupLayout = 0x0400;
inline constexpr std::uint16_t kGroupType = 0x0500;
inline constexpr std::uint16_t kGroupElement = 0x0600;
inline constexpr std::uint16_t kGroupUtilities = 0x0700;
inline constexpr std::uint16_t kGroupWindow = 0x0800;
inline constexpr std::uint16_t kGroupView = 0x0900;
inline constexpr std::uint16_t kGroupTypeSize = 0x1600;
// The font-name menu's entries (app/FontMenu.h kFirstFontCommand ..).
inline constexpr std::uint16_t kGroupFontMenu = 0xEC00;
inline constexpr std::uint16_t kGroupLeading = 0x1700;
inline constexpr std::uint16_t kGroupTypeStyle = 0x1800;
inline constexpr std::uint16_t kGroupAlignment = 0x1B00;
inline constexpr std::uint16_t kGroupStyles = 0x1C00;
// Styles past the 255th take the items of three more groups (app/StyleMenu.h).
inline constexpr std::uint16_t kGroupStylesMore1 = 0x1D00;
inline constexpr std::uint16_t kGroupStylesMore2 = 0x1900;
inline constexpr std::uint16_t kGroupStylesMore3 = 0x1A00;
inline constexpr std::uint16_t kGroupSetWidth = 0x1E00;
inline constexpr std::uint16_t kGroupTrack = 0x1F00;
inline constexpr std::uint16_t kGroupLine = 0x2000;
inline constexpr std::uint16_t kGroupFill = 0x2100;
inline constexpr std::uint16_t kGroupAdditions = 0x3C00;
inline constexpr std::uint16_t kGroupViewSize = 0x3F00;
inline constexpr std::uint16_t kGroupLayers = 0x4000;
inline constexpr std::uint16_t kGroupPrinterStyles = 0x4300;
inline constexpr std::uint16_t kGroupMenu69 = 0x4500;
inline constexpr std::uint16_t kGroupImage = 0x4600;
inline constexpr std::uint16_t kGroupContext = 0x4700;
inline constexpr std::uint16_t kGroupPluginPalettes = 0x5200;
inline constexpr std::uint16_t kGroupMenu83 = 0x5300;
inline constexpr std::uint16_t kGroupSettings = 0x5400;
inline constexpr std::uint16_t kGroupFrames = 0x5500;
inline constexpr std::uint16_t kGroupTextFeature = 0x5B00;

// ---- Commands and events named here -------------------------------------------------------

inline constexpr std::uint16_t kCmdAbout = 257;
inline constexpr std::uint16_t kCmdNew = 513;
inline constexpr std::uint16_t kCmdOpen = 514;
inline constexpr std::uint16_t kCmdClose = 517;
inline constexpr std::uint16_t kCmdSave = 518;
inline constexpr std::uint16_t kCmdSaveAs = 519;
inline constexpr std::uint16_t kCmdRevert = 520;
inline constexpr std::uint16_t kCmdPlace = 522;
inline constexpr std::uint16_t kCmdLinks = 527;
inline constexpr std::uint16_t kCmdDocumentSetup = 529;
inline constexpr std::uint16_t kCmdPrint = 531;
inline constexpr std::uint16_t kCmdExit = 535;
inline constexpr std::uint16_t kCmdUndo = 769;
inline constexpr std::uint16_t kCmdDuplicate = 778;
inline constexpr std::uint16_t kCmdToggleTypeStyleState = 6152;
inline constexpr std::uint16_t kCmdTrackAddition = 7937;

// The alert of an Addition that cannot be run.
inline constexpr std::int16_t kAlertAdditionFailed = 9010;
// Strings naming the Additions of Addition palette 3 (shown, hidden).
inline constexpr std::uint16_t kStringAdditionPalette3Show = 11610;
inline constexpr std::uint16_t kStringAdditionPalette3Hide = 11611;
// Room for an Addition's name read from the resource library.
inline constexpr int kAdditionNameTextSize = 64;

// ---- The dispatch -----------------------------------------------------------------------------

// 1 when a handler ran (or the handler's own result for the Layout, Type, Utilities and View
// menus), 0 when a plug-in took the command, no group matched or the Type menu refused it.
// Null arguments answer 0 with nothing done.
std::int32_t DispatchMenuCommand(LayoutEvent* record, std::int16_t* toolState);

// The current publication's store marked modified, when one is open (tool state not 1): what
// a command that changes the publication's state does after the change.
void MarkPubStore(const std::int16_t* toolState);
// The operation a cut of text recorded is named "Undo clear" (tools/Undo.h, kUndoStringClear)
// and the Undo item published.
void NameUndoClear();
// The Edit commands the menus and the context menus share: Copy (the selected text in tool
// state 5, else the selected page objects; whether it worked), Cut (the selection deleted
// only once it is on the clipboard) and Paste (nudged, or in place with Alt); a failure has
// shown its alert.
bool CopySelectionCommand();
void CutSelectionCommand(std::int16_t* toolState);
void PasteObjectsCommand(std::int16_t alt);
// Clear in a text state: the command record handed to the typing as its key.
void TypeCommandKey(const LayoutEvent& record, std::int16_t* toolState);

// Bit 0x01 while the line menu shows sample bitmaps, 0x02 while the fill menu does; the menu
// services set and clear it.
inline constexpr std::uint16_t kBitmapMenuLine = 0x01;
inline constexpr std::uint16_t kBitmapMenuFill = 0x02;
[[nodiscard]] std::uint16_t& BitmapMenuFlags();

// Set while command 21249 runs its Addition from the menu.
[[nodiscard]] bool AdditionRunningFromMenu();

// Runs the Addition named by string `stringId` (at most 63 bytes); 0 when it ran, else 1, and
// with `report` alert 9010 is shown.
std::int16_t RunAdditionByName(std::uint16_t stringId, std::int16_t report);
// Addition palette 3 shown (in the layout view of an open publication) or, elsewhere, hidden
// and recorded as shown, so that it comes back with the next layout view; hidden.
void ShowAdditionPalette3(std::int16_t report);
void HideAdditionPalette3(std::int16_t report);

// The about box (dialog 10) under the wait cursor: the credits with Shift, else the system
// information with Ctrl.
void RunAboutBox(const LayoutEvent* record);

// ---- The handlers of the menus ----------------------------------------------------------------

std::int32_t DoHelpMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoFileMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoEditMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoLayoutMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoTypeMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoElementMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoUtilitiesMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoWindowMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoViewMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoTrackMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoAdditionsMenuItem(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoViewSizeMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoLayerMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoPrinterStyleMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoMenu69(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoImageMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoPluginPaletteItem(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoMenu83(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoSettingsMenu(LayoutEvent* record, std::int16_t* toolState);
std::int32_t DoFrameMenu(LayoutEvent* record, std::int16_t* toolState);
