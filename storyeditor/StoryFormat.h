// Formatting in the story editor: type and paragraph commands applied to a window's selection,
// and its typing attributes -- the TypeSpec the next typed characters take when character
// formatting is given with an empty selection.
//
//   StoryTypeStyleCommand(window, kCmdTypeStyleBold);   // caret: the next characters bold
//   StoryAlignCommand(window, kCmdAlignCenter);         // the paragraphs of the selection
//   lc::TypeSpec* typing = StoryTypingSpec(window->Handle());   // null when none
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "text/TextSpecs.h"

#include <cstdint>

class StoryEditorWindow;

// The typing attributes could not be read from the story.
inline constexpr lc::ErrCode kErrTypingSpecInit = 12611;

// A window's typing attributes (null when it holds none), and dropping them.
[[nodiscard]] lc::TypeSpec* StoryTypingSpec(HWND window);
void DropStoryTypingSpec(HWND window);
// The words of `spec` where `mask` is set (all of it without a mask) merged into the typing
// attributes, made from the TypeSpec at the caret when the window has none. At the end of a
// story that is empty or ends with a paragraph mark they become the story's end format and
// are dropped.
[[nodiscard]] lc::ErrCode SetStoryTypingSpec(StoryEditorWindow* window, const lc::TypeSpec& spec,
                                             const lc::TypeSpec* mask);

// The TypeSpec and mask of the selection (a caret: the typing attributes over the TypeSpec of
// the caret, every word uniform).
[[nodiscard]] lc::ErrCode StorySelectionTypeSpec(StoryEditorWindow* window, lc::TypeSpec* spec,
                                                 lc::TypeSpec* mask);
// The masked words of `spec` over the selection, or into the typing attributes for a caret
// in a story with text.
[[nodiscard]] lc::ErrCode ApplyStoryTypeSpec(StoryEditorWindow* window, const lc::TypeSpec& spec,
                                             const lc::TypeSpec& mask);

// Type style commands (6145-6151, 6202, 6203, 6302, 6303) and alignment (6913-6917).
[[nodiscard]] lc::ErrCode StoryTypeStyleCommand(StoryEditorWindow* window, std::uint16_t command);
[[nodiscard]] lc::ErrCode StoryAlignCommand(StoryEditorWindow* window, std::uint16_t command);
// The Type dialog (1289; leading and track only over frozen runs) on the
// selection or the typing attributes, and the paragraph dialog (1290) on the selection's
// paragraphs; Cancel changes nothing.
[[nodiscard]] lc::ErrCode StoryTypeSpecsDialog(StoryEditorWindow* window);
[[nodiscard]] lc::ErrCode StoryParaSpecsDialog(StoryEditorWindow* window);
// Whether `command` is a font, size, leading, set width or track command the story editor
// formats its selection with; and that command applied (kErrRefused: its dialog cancelled).
[[nodiscard]] bool IsStoryTypeMenuCommand(std::uint16_t command);
[[nodiscard]] lc::ErrCode StoryTypeMenuCommand(StoryEditorWindow* window, std::uint16_t command);
// The colour (TypeSpec word 8) and tint (word 28) of the selection; *changed whether the tint
// differed from the first run's or was not the same throughout.
[[nodiscard]] lc::ErrCode SetSelectionTypeWord8(StoryEditorWindow* window, std::int16_t value);
[[nodiscard]] lc::ErrCode SetSelectionTypeWord28(StoryEditorWindow* window, std::int16_t value,
                                                 bool* changed);
