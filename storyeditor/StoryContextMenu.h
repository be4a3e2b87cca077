// The context menu of a story window: the first pop-up of menu 18176 for a right-click in the
// text (or Shift+F10 and the context-menu key), with Cut, Copy and Clear only for a selection
// and Paste only while the clipboard holds story text; the command chosen goes to the window.
//
//   ShowStoryContextMenu(window, POINT{x, y}, false);   // a right-click at a client point
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

class StoryEditorWindow;

inline constexpr std::uint16_t kStoryContextMenu = 0x4700;
inline constexpr std::uint16_t kCtxCut = 18177;
inline constexpr std::uint16_t kCtxCopy = 18178;
inline constexpr std::uint16_t kCtxPaste = 18179;
inline constexpr std::uint16_t kCtxClear = 18180;
inline constexpr std::uint16_t kCtxTypeSpecs = 18185;
inline constexpr std::uint16_t kCtxParagraph = 18186;
inline constexpr std::uint16_t kCtxStyleColumn = 18214;

// Whether a client point lies on the highlighted part of the window's selection.
[[nodiscard]] bool IsPointInSelection(StoryEditorWindow* window, POINT at);
// The pop-up set up for the window's selection (the caller destroys `menu`, its first
// pop-up being the one set up); 0 when the menu resource cannot be loaded.
[[nodiscard]] HMENU LoadStoryContextMenu(StoryEditorWindow* window, HMENU* popup);
// Shows the menu at a client point (fromKeyboard: below the selection start's line) and
// carries out the command chosen. A click outside the selection moves the caret there first.
void ShowStoryContextMenu(StoryEditorWindow* window, POINT at, bool fromKeyboard);
