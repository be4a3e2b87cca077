// The editing side of a story window: its Edit and formatting menu commands, its keyboard and
// input-method messages, and the editing entries of StoryEditorServices.
//
//   if (StoryEditMenuCommand(window, command, shift)) return true;      // from HandleMenuCommand
//   if (StoryEditMessage(window, message, wParam, lParam, &result)) return result;   // WndProc
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

class StoryEditorWindow;
struct StoryEditorServices;

inline constexpr std::uint16_t kCmdStoryUndo = 769;
inline constexpr std::uint16_t kCmdStoryCut = 771;
inline constexpr std::uint16_t kCmdStoryCopy = 772;
inline constexpr std::uint16_t kCmdStoryPaste = 773;
inline constexpr std::uint16_t kCmdStoryClear = 774;
inline constexpr std::uint16_t kCmdStoryPasteSpecial = 799;
// The range-attribute commands of the story editor: annotations of the selection removed, and
// its markers expanded into their text.
inline constexpr std::uint16_t kCmdAnnotateRange = 23297;   // dialog 118, kind 1
inline constexpr std::uint16_t kCmdInsertMarker = 23298;    // dialog 119, kind 2
inline constexpr std::uint16_t kCmdMarkRange = 23299;       // dialog 121, kind 3
inline constexpr std::uint16_t kCmdInsertMarker4 = 23300;   // dialog 120, kind 4
inline constexpr std::uint16_t kCmdRangeAttrNone = 23301;
inline constexpr std::uint16_t kCmdRemoveAnnotations = 23302;
inline constexpr std::uint16_t kCmdExpandMarkers = 23303;
inline constexpr std::uint16_t kCmdStoryTypeSpecs = 1289;
inline constexpr std::uint16_t kCmdStoryParaSpecs = 1290;

// Undo (Redo), Cut, Copy, Paste and Clear at the window's selection: the command submitted
// to the Edit command set and the active end shown. The command's code.
lc::ErrCode StoryUndoLastEdit(StoryEditorWindow* window);
lc::ErrCode StoryCutSelection(StoryEditorWindow* window);
lc::ErrCode StoryCopySelection(StoryEditorWindow* window);
lc::ErrCode StoryPasteAtSelection(StoryEditorWindow* window);
lc::ErrCode StoryClearSelection(StoryEditorWindow* window);
// Commands 23302 and 23303 over the window's selection, each one step for Undo; the selection
// covers the expanded text afterwards.
lc::ErrCode StoryRemoveAnnotations(StoryEditorWindow* window);
lc::ErrCode StoryExpandMarkers(StoryEditorWindow* window);
// Commands 23297-23300: the selection's range attributes gathered, the command's dialog run
// and, after OK, the record written over the selected text (23297, 23299) or a marker
// character inserted at the caret with it (23298, 23300; a marker under the caret is edited
// instead), one step for Undo. The story gets its range-attribute list when it has none. The
// values written are the next annotation of that kind's defaults. Failures are shown in the
// command's error alert (8117-8119) and change nothing. kErrRefused for a selection of the
// wrong shape (23297 and 23299 need text selected, 23298 and 23300 a caret).
lc::ErrCode StoryRangeAttrCommand(StoryEditorWindow* window, std::uint16_t command);

// The window's editing and formatting commands; false for a command that is not one.
bool StoryEditMenuCommand(StoryEditorWindow* window, std::uint16_t command, bool shift);
// WM_CHAR, WM_KEYDOWN and the input method's messages of the window; false for any other
// (and for a key passed on). *result the message's answer.
bool StoryEditMessage(StoryEditorWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT* result);
// The key translation's tool key (bit 8: Shift down; Ctrl as held) and tool character for
// the current story window, when `window` is it or one of its children: the key moves the
// caret or deletes, the character is typed, as WM_KEYDOWN and WM_CHAR of the window would.
// False when `window` is none of these or the key was not taken.
[[nodiscard]] bool IsCurrentStoryWindowPart(HWND window);
bool StoryToolKey(HWND window, WPARAM key);
bool StoryToolChar(HWND window, WPARAM character);
// The editing entries of the table: typing, clearing, colour and tint, copy, cut, paste, the
// typing attributes and forgetting the undo.
void SetStoryEditEntries(StoryEditorServices* table);
