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
inline constexpr std::uint16_t kCtxStyleMenu = 18187;   // holds the style menu while shown
inline constexpr std::uint16_t kCtxStyleColumn = 18214;
// Where the style sub-menu stands in the pop-up.
inline constexpr int kCtxStyleMenuPosition = 7;

// Whether a client point lies on the highlighted part of the window's selection.
[[nodiscard]] bool IsPointInSelection(StoryEditorWindow* window, POINT at);
// The pop-up set up for the window's selection (its first pop-up being the one set up, with
// the application's style menu as its style item's sub-menu; without a style menu the item
// goes); 0 when the menu resource cannot be loaded. ReleaseStoryContextMenu takes the style
// menu out again, so that it outlives the pop-up, and destroys the menu.
[[nodiscard]] HMENU LoadStoryContextMenu(StoryEditorWindow* window, HMENU* popup);
void ReleaseStoryContextMenu(HMENU menu, HMENU popup);
// Shows the menu at a client point (fromKeyboard: below the selection start's line) and
// carries out the command chosen. A click outside the selection moves the caret there first.
void ShowStoryContextMenu(StoryEditorWindow* window, POINT at, bool fromKeyboard);
