// The hand-over between the layout view and the story editor: which story and which range a
// story window opens on when the user edits a story, and where a story window's text position
// lands when the user goes back to the layout.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

struct SEGMENT;
struct SEGPOS;

inline constexpr lc::ErrCode kErrStoryHasNoBlocks = 5503;
inline constexpr lc::ErrCode kErrNoTextBlockForPos = 5505;

// Tool states of the layout view this code reads and sets.
inline constexpr std::int16_t kToolStateNoSelection = 2;
inline constexpr std::int16_t kToolStateTextCaret = 3;
inline constexpr std::int16_t kToolStateTextRange = 5;
inline constexpr std::int16_t kToolStatePointerObjects = 7;
inline constexpr std::int16_t kToolStateHoldsStory = 30;    // these two keep a story to open
inline constexpr std::int16_t kToolStateHoldsStory2 = 31;

// With this many open publications the story editor is not entered.
inline constexpr std::int16_t kMaxPubsForStoryEditor = 75;
// Story editor windows opened at once from a selection of text blocks.
inline constexpr std::int32_t kMaxStoriesOpenedAtOnce = 40;

// When `storyId` is the story of the layout text selection: its range in *start and *length,
// the caret or highlight taken off the screen, the selection's story closed and set to none,
// and the tool state 2. -1 (outputs 0) when there is no text insertion point or range in the
// layout view; 0 otherwise (outputs 0 when the selection is in another story).
std::int16_t LeaveLayoutTextSelection(std::int32_t storyId, std::int32_t* start,
                                      std::int32_t* length);

// In *offset the offset in story `storyId` (of the current publication) of the first
// character of the text block whose block entry is `blockKey`: the characters of the entries
// before it. -1 when no entry matches; 0 with the store's code when the story cannot be read.
[[nodiscard]] lc::ErrCode TextBlockStartOffset(std::int32_t storyId, std::int32_t blockKey,
                                               std::int32_t* offset);

// Invalidates the screen area of every text block of the story on the current page and its
// master.
void InvalStoryTextBlocks(std::int32_t storyId);

// After an edit of story `storyId` of the current publication: an open Story's buffer gives
// its storage back; a story marked for composition is recomposed from its first block marked
// changed, any other has its text blocks invalidated. A story left with no text and at most
// one run loses its one empty text block together with the block entry (never one without
// the other) and its placed flag; then, unless a story window shows it (its buffer is marked
// unplaced instead), it is deleted when `deleteIfEmpty`. The first failure's code.
[[nodiscard]] lc::ErrCode TidyStoryAfterEdit(std::int32_t storyId, bool deleteIfEmpty);

class StoryRef;
// For a placed story (kStoryPlaced) of the current publication: when it is marked for
// composition or `force`, TidyStoryAfterEdit inside the window drawing context; then its text
// blocks are invalidated. kNoErr for a story that is not placed.
[[nodiscard]] lc::ErrCode RecomposeRefStory(const StoryRef* ref, bool force);
// Brings the story's text blocks up to date: recomposed (RecomposeRefStory) when `recompose`
// and the story is marked for composition, else (or when that fails) invalidated.
void RefreshStoryBlocks(const StoryRef* ref, bool recompose);

// A story editor window on the story of the text block `block` with the caret at the block's
// first character: the story's front window when one shows it, else a new one.
[[nodiscard]] lc::ErrCode OpenStoryAtObject(const SEGMENT* block);

// A story editor window on the story whose inline-object list `inlineListId` anchors the object
// of run `runIndex`, with the object's character selected. kErrRefused when no story has that
// list or the run is not there.
[[nodiscard]] lc::ErrCode OpenStoryAtInlineObject(std::int16_t inlineListId,
                                                  std::int32_t runIndex);

// The Edit story command in the layout view, by tool state: the story of the text selection
// with its range (3, 5; a story without block entries tidied first); in 7 the object at the
// command's `objectPos` when it names one (a text block, or an inline object; any other object
// opens nothing), else the stories of the selected text blocks and text frames (each at its
// start when there are several, up to kMaxStoriesOpenedAtOnce; one opens at its first selected
// block); the kept story in 30 and 31; else a new story. The hyper-content manager is told.
void EditStoryCommand(std::int16_t toolState, const SEGPOS* objectPos = nullptr);

// From a story window back to the layout: turns to the page showing `start` of the story and
// selects [start, start + length) there. Nothing happens when the text is not placed;
// kErrStoryHasNoBlocks for a story without text blocks. A position inside an inline graphic
// selects the text block of the story's last block instead.
[[nodiscard]] lc::ErrCode GoToStoryPosInLayout(std::int32_t storyId, std::int32_t start,
                                               std::int32_t length);
// Selects the text block of block entry `blockKey` on the current page or its master, with
// the pointer tool; kErrNoTextBlockForPos when there is none.
[[nodiscard]] lc::ErrCode SelectTextBlockOfStory(std::int32_t blockKey);
// The layout text selection over [start, start + length) of the story, with the typing
// attributes of its start: a highlight (tool state 5), or the caret (3) for an empty range.
// kErrNoTextBlockForPos when no block holds the start; after a failure the selection is
// closed and the tool state is 2.
[[nodiscard]] lc::ErrCode SelectLayoutRange(std::int32_t storyId, std::int32_t start,
                                            std::int32_t length);
