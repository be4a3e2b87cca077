// Two publication-wide refreshes of the current publication: every story character that shows
// the page number is marked for recomposition after the page numbering changed, and the
// current type and paragraph formats, the style list's selection and its "+" mark
// follow the text selection after it or the tool changed.
//
//   // after pages were renumbered, inserted or removed:
//   if (lc::ErrCode err = RefreshPageNumberMarkers(); err != lc::kNoErr) return err;
//   // after the selection or the tool changed:
//   lc::IgnoreCode(RefreshCurrentSpecs(), "the style list shows what it can");
//
// Both reach the folders above store/ through their tables of services (store/Services.h):
// story storage and the text selection (StoryServices), the story editor
// (StoryEditorServices), text editing (EditServices), the layout view (ViewServices), the
// style list and the palettes (PaletteServices), composition (ComposeServices) and the tools
// (ToolsServices).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

// The character that stands for the current page number in story text.
inline constexpr std::uint8_t kPageNumberChar = 24;

// Story records (type 26): the list id of the story's character stream, 16 bits (-1: none).
inline constexpr std::size_t kStoryCharListAt = 4;
// The character stream's record type: one byte of text an element.
inline constexpr std::uint8_t kStoryCharRecordType = 13;

// ---- Page-number markers ---------------------------------------------------------------------

// Marks every page-number character of every story of the current publication for
// recomposition, then recomposes what was marked.
//   1. A story open as the current story (StoryServices::currentStoryId) is closed first;
//      while a story editor is active (StoryEditorServices::isStoryEditorActive) the open
//      publications' files are flushed (FlushOpenPubFiles).
//   2. The stories list is walked and each story's character stream with it, read-only. At
//      each page-number character both lists are closed, the character is marked
//      (EditServices::invalStoryRange, one character), and the walk goes on after it: the
//      story is found again by its id, so a story that went away ends the walk.
//   3. When anything was marked the marked stories are recomposed (ComposeServices::
//      recomposeStories, flag 0); the story closed in step 1 is opened again.
// The first error ends the walk and is answered; step 3's reopening is done all the same.
// kErrRefused when no publication is current; kErrServiceMissing, nothing done, while the
// compose or the edit table is not registered. Without story storage no story can be open:
// while the story table is not registered none is closed or opened again; without the story
// editor's table no story editor is active. kErrStoreWrongType for a story whose character
// stream is not a list of one-byte records (a damaged file). A story without a character
// stream is passed over. Marks already made stay when a later one fails.
[[nodiscard]] lc::ErrCode RefreshPageNumberMarkers();

// ---- Current formats -----------------------------------------------------------------------

// The styles-palette selection cache's and the marked style's "none".
inline constexpr std::int32_t kNoMarkedStyle = -6;
// The name-list entry flag that shows a style with "+": the selection differs from it.
inline constexpr std::uint16_t kStyleModifiedFlag = 0x0004;
// ParaSpec byte 6: the paragraph's style key (32 bits; -1 no style).
inline constexpr std::size_t kParaSpecStyleKeyAt = 6;

// The style marked with "+" now (kNoMarkedStyle: none), and forgetting it when the style list
// is bound anew (its entries, and their marks, are then those of another list).
std::int32_t MarkedStyleKey();
void ForgetMarkedStyle();

// Brings the style list and the formats palette in line with the current selection.
// Specs and masks are kTypeSpecSize and kParaSpecSize bytes (TextSpecSizes.h); a mask field
// is all ones where the field is the same over the whole selection.
//   1. The selection's TypeSpec and ParaSpec with their masks: the layout view's for the tool
//      state when it is in front (ViewServices::isLayoutViewFront, ToolsServices::toolState,
//      StoryServices::getLayoutTypeSpec and getLayoutParaSpec), else the story editor's
//      selection in its story's storage (getStoryEdSelection, getCurrentStoryStorage,
//      getRangeTypeSpec, getRangeParaSpec).
//   2. A style key the same over the whole selection is selected in the style list
//      (PaletteServices::selectNameInList, unless selectedStyleKey has it already); a mixed
//      one selects none (selectNoneInNameList).
//   3. The "+" mark: a uniform key other than -1 whose style the selection's formatting differs
//      from (StoryServices::selectionDiffersFromStyle) carries it (PaletteServices::
//      setNameListFlags, kStyleModifiedFlag); the style marked before loses it when it is
//      another or no longer differs. When a mark changed, step 2's selection is made again
//      (the renamed row may have lost it).
//   4. The formats palette is refreshed (PaletteServices::refreshSpecPalette).
// A failure in step 1 ends the refresh with its code, nothing changed; kErrServiceMissing,
// nothing asked, while the tools, view, story or palettes table is not registered. Steps 2 to
// 4 run to the end; the first failure among them is answered.
[[nodiscard]] lc::ErrCode RefreshCurrentSpecs();
