// The find, change and spelling windows: modeless windows from dialog resources 500, 502 and
// 504, floating over the main window; at most one of the three is open. They drive the
// application's FindChangeController (FindChangeController.h) and SpellingSession
// (SpellSession.h), whose settings outlive the windows.
//
//   if (lc::ErrCode err = OpenFindWindow(FindWindowKind::Change, mainWindow); err != kNoErr) ...
//
// The menu commands Find (1795), Find next (1796), Change (1797) and Spelling (1798) come here
// through RunFindMenuCommand.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "storyeditor/FindChangeController.h"

class StoryEditorWindow;

// The menu group the commands are offered to the plug-ins with.
inline constexpr std::uint16_t kFindCommandGroup = 0x700;

// The dialog resources of the three windows.
inline constexpr std::uint16_t kFindWindowDialog = 500;
inline constexpr std::uint16_t kChangeWindowDialog = 502;
inline constexpr std::uint16_t kSpellingWindowDialog = 504;

// The attribute dialogs of the find window (the find pattern) and of the change window (both
// patterns): font, size and type style, each "any" when left so.
inline constexpr std::uint16_t kFindAttrDialog = 57;
inline constexpr std::uint16_t kChangeAttrDialog = 58;
inline constexpr int kAttrItemFindFont = 101;
inline constexpr int kAttrItemFindSize = 102;
inline constexpr int kAttrItemFindStyle = 103;
inline constexpr int kAttrItemChangeFont = 111;
inline constexpr int kAttrItemChangeSize = 112;
inline constexpr int kAttrItemChangeStyle = 113;
// The entries of the style lists, in order: any, normal, bold, italic, bold italic, underline.
inline constexpr int kAttrStyleChoices = 6;
// The paragraph attribute dialogs of the find window (83: the find pattern) and of the change
// window (84: both patterns): paragraph style ("any", no style, then the publication's styles
// in list order), alignment ("any", left, centre, right, justified, forced) and leading method
// ("any", then methods 0-2).
inline constexpr std::uint16_t kFindParaAttrDialog = 83;
inline constexpr std::uint16_t kChangeParaAttrDialog = 84;
inline constexpr int kParaItemFindStyle = 201;
inline constexpr int kParaItemFindAlignment = 202;
inline constexpr int kParaItemFindLeading = 203;
inline constexpr int kParaItemChangeStyle = 211;
inline constexpr int kParaItemChangeAlignment = 212;
inline constexpr int kParaItemChangeLeading = 213;

// Alerts of the find and change windows: Change All changed nothing, the wrap-around
// question, nothing found.
inline constexpr std::uint32_t kAlertChangedNothing = 300;
inline constexpr std::uint32_t kAlertFindWrap = 301;
inline constexpr std::uint32_t kAlertNotFound = 302;

// Items of the find and change windows.
inline constexpr int kFindItemMatchCase = 1;
inline constexpr int kFindItemWholeWord = 2;
inline constexpr int kFindItemFindText = 10;
inline constexpr int kFindItemChangeText = 11;
inline constexpr int kFindItemScopeSelection = 20;
inline constexpr int kFindItemScopeAllStories = 22;
// The publication radios: the current one, all open ones.
inline constexpr int kFindItemWhereCurrent = 23;
inline constexpr int kFindItemWhereAll = 24;
inline constexpr int kFindItemFind = 30;
inline constexpr int kFindItemChange = 31;
inline constexpr int kFindItemChangeFind = 32;
inline constexpr int kFindItemChangeAll = 33;
inline constexpr int kFindItemStatus = 40;
// The attribute buttons: the type attribute dialog (57, 58) and the paragraph attribute dialog
// (83, 84). Alt+click sets the button's attributes to "any" instead (Alt+Shift+click both
// kinds): those of the find pattern in the find window, of both patterns in the change window.
inline constexpr int kFindItemAttributes = 9;
inline constexpr int kFindItemParaAttributes = 8;
inline constexpr int kFindItemClose = 2000;
// Items of the spelling window.
inline constexpr int kSpellItemStart = 1;
inline constexpr int kSpellItemReplace = 3;
inline constexpr int kSpellItemChangeTo = 4;
inline constexpr int kSpellItemSuggestions = 5;
inline constexpr int kSpellItemShowSuggestions = 6;
inline constexpr int kSpellItemRepeated = 7;
inline constexpr int kSpellItemStatus = 14;
inline constexpr int kSpellItemAdd = 16;   // the add-word dialog (dialogs/AddWordDialog.h)
// The publication radios (current, all open) and the story radios (selected text, current
// story, all stories).
inline constexpr int kSpellItemWhereCurrent = 8;
inline constexpr int kSpellItemWhereAll = 9;
inline constexpr int kSpellItemScopeSelection = 10;
inline constexpr int kSpellItemScopeAllStories = 12;
// Titles of the first button: Start, Ignore (a word is flagged), Continue (after Add).
inline constexpr std::uint32_t kSpellTitleStart = 603;
inline constexpr std::uint32_t kSpellTitleIgnore = 604;
inline constexpr std::uint32_t kSpellTitleContinue = 605;

// A caret code of the change text asked for an index entry of text that no current story
// window has selected (the change was made; the entry was not).
inline constexpr lc::ErrCode kErrIndexNotInWindow = 7241;

// Opens the window (closing the other two first); kNoErr when it is open afterwards,
// kErrScriptWindowNotShown when another window did not close or the window could not be made.
[[nodiscard]] lc::ErrCode OpenFindWindow(FindWindowKind kind, HWND owner);
// Closes the window when it is open.
void CloseFindWindow(FindWindowKind kind);
[[nodiscard]] bool IsFindWindowOpen(FindWindowKind kind);
[[nodiscard]] HWND FindWindowHandle(FindWindowKind kind);
// The story window a search or the spelling walk opened for its matches is no longer kept for
// the next match (it is closing).
void ForgetFoundTextWindow(const StoryEditorWindow* window);
// Points the controller and the spelling session at the story editor and the current
// publication, and gives the controller its window operations (the show script commands).
void ConnectFindWindows(HWND owner);
// Menu commands 1795-1798, each offered to the plug-ins first: true when the command was one
// of them and no plug-in took it (Find next without a find or change window does nothing).
bool RunFindMenuCommand(std::uint16_t command, HWND owner);
