// Recomposition: composition is lazy. Edits, style changes, resizes and a change of target
// device mark what went stale (the story's kStoryNeedsCompose, a block's kBlockRecompose, a
// line's kLineBRecompose); the operations here decide which stories are composed again, from
// which block and how far, and call ComposeStory once per pass. They also remove text blocks
// that a pass left empty and flow a placed story page after page.
//
//   // Every page turn: the flagged stories of the spread on show.
//   if (lc::ErrCode err = RecomposeStories(0); err != lc::kNoErr) return err;
//   // After one keystroke in an open story:
//   err = RecomposeAtPos(storage, position, 0, 0, 0);
//
// Everything works on the current publication (GetPubContext). Store codes pass through;
// every storage opened here is closed again and every progress level opened is closed.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "text/Story.h"

#include <cstddef>
#include <cstdint>

struct ComposeState;

#pragma pack(push, 1)

// A text block named through its story: the id of the story's block list, then the index of
// the block in it.
struct TextBlockRef {
    std::int16_t blockListId;
    std::int32_t blockIndex;
};

#pragma pack(pop)

static_assert(sizeof(TextBlockRef) == 6);
static_assert(offsetof(TextBlockRef, blockIndex) == 2);

// The progress texts of a recomposition: one story, and story %1 of %2.
inline constexpr std::uint16_t kRecomposeOneStoryString = 10777;
inline constexpr std::uint16_t kRecomposeStoryOfString = 10778;
// The undo text of placing a story.
inline constexpr std::uint16_t kUndoPlaceStoryString = 10247;
// GetTextBlockEndPos: the block index lies beyond the block list. FindStoryByBlockList: no
// story names the block list.
inline constexpr lc::ErrCode kErrNoSuchTextBlock = 5504;
inline constexpr lc::ErrCode kErrNoStoryForBlocks = 6681;

// The whole page range (every block counts as in range).
inline constexpr std::int32_t kAllPages = -1;

// Recomposes every story flagged kStoryNeedsCompose. `whole` 1: all of the publication; 0:
// only the blocks of the current spread (with the pasteboard's and the master pages'); a story
// whose flagged blocks all lie elsewhere stays flagged. No flagged story: 0 at once, no
// progress shown; otherwise one progress level ("one story", or "story i of n").
[[nodiscard]] lc::ErrCode RecomposeStories(std::int16_t whole);

// The number of flagged stories that may be composed now: a story held open by a story-editor
// window (kStoryKeptForEditor with its storage open) is skipped. 0 when the stories list
// cannot be read.
[[nodiscard]] std::int32_t CountStoriesToRecompose(const PUBCONTEXT* ctx);
// The next such story at or after *index in the stories list: *storyId, or -1 when none is
// left; *index is moved past every record looked at.
[[nodiscard]] lc::ErrCode FindNextStoryToRecompose(const PUBCONTEXT* ctx, std::int32_t* index,
                                                   std::int32_t* storyId);

// What a pass over the page range (left, right; kAllPages twice for all) has to do: the first
// flagged block, the block the pass must reach, the last block in range and the characters
// and lines before the first flagged block. *work false when nothing is to be composed (the
// start then -1). A story without a flagged block loses kStoryNeedsCompose (written back when
// the storage closes). An empty frame threaded after the story's last frame on the current
// page makes the pass run through to the end.
[[nodiscard]] lc::ErrCode FindRecomposeRange(StoryStorage* storage, std::int32_t left,
                                             std::int32_t right, std::int32_t* start,
                                             std::int32_t* mustReach, std::int32_t* limit,
                                             std::int32_t* charsBefore,
                                             std::int32_t* linesBefore, bool* work);
// The index of the first block flagged kBlockRecompose (*index -1 when none), with the sums of
// the character and line counts of the blocks before it.
[[nodiscard]] lc::ErrCode FindFirstDirtyBlock(StoryStorage* storage, std::int32_t* index,
                                              std::int32_t* charsBefore,
                                              std::int32_t* linesBefore);
// Walking back from block `start` (-2: the last) to block `lowest`: *last the first block met
// that lies in the page range (its page is one of the two, the pasteboard, or it is a master
// page's), *mustReach the first flagged block met from there on (the last in range instead
// when that block asks to be composed through, kBlockRecomposeToEnd). -1 when not found.
inline constexpr std::int32_t kFromLastBlock = -2;
[[nodiscard]] lc::ErrCode FindBlocksInPageRange(StoryStorage* storage, std::int32_t left,
                                                std::int32_t right, std::int32_t lowest,
                                                std::int32_t start, std::int32_t* mustReach,
                                                std::int32_t* last);

// Composes the story from its first flagged block until `position` is passed. `storage` may be
// null or another story's: the story is then opened and closed here. Nothing is composed when
// no block is flagged or the position lies before the first flagged block.
[[nodiscard]] lc::ErrCode RecomposeStoryToPos(StoryStorage* storage, std::int32_t position,
                                              std::int32_t storyId);
// Recomposes the story from block `block`. With `rect` a new text block is made there first
// and the text composed into it; so is one when the publication flows the story into the
// frames of a thread (its compose-into-frames state), with the pending template's bounds.
// Otherwise the existing blocks are composed again from `block`.
[[nodiscard]] lc::ErrCode RecomposeStoryFrom(std::int32_t storyId, std::int32_t block,
                                             const ShortRect* rect);
// The compose table's form: the block holding text position `position` (while the
// publication flows into a thread's frames: the pending block of that flow).
[[nodiscard]] lc::ErrCode RecomposeStoryFromPos(std::int32_t storyId, std::int32_t position);

// Recomposes after the geometry of the text block at `segIndex` of the current page's objects
// changed. `linesChanged` marks the block's lines stale first. With `fit`, a block whose width
// did not change grows to hold what its last line needs (never inside a frame, never beyond
// the layout area or a nonzero depth limit).
[[nodiscard]] lc::ErrCode RecomposeTextBlock(std::int32_t segIndex, std::int16_t fit,
                                             std::int16_t linesChanged);
// Moves the bottom of a text block down by `delta`: its bounds, or for a transformed block
// the base rectangle of its transform (bounds computed again from it).
[[nodiscard]] lc::ErrCode GrowTextBlockBottom(SEGMENT* seg, const PUBCONTEXT* ctx,
                                              std::int16_t delta);

// Marks the last character of the block stale and recomposes the spread on show.
[[nodiscard]] lc::ErrCode RecomposeAfterResize(const TextBlockRef& ref, PUBCONTEXT* ctx);
// Deletes the last character of the block's range from its story (a text block is being
// deleted). A story left without characters is handed to the editing code to go with its
// text block (not available yet: it is left empty).
[[nodiscard]] lc::ErrCode RemoveTextBlockEnd(const TextBlockRef& ref, PUBCONTEXT* ctx);
// Recomposes the story from the line holding `position` (text edits). The mode is `add` (0:
// kComposeFitLast) without the `remove` bits.
[[nodiscard]] lc::ErrCode RecomposeAtPos(StoryStorage* storage, std::int32_t position,
                                         std::int16_t ignored, std::uint16_t add,
                                         std::uint16_t remove);
// Marks all text of every story stale and recomposes the spread on show (a new target device).
// The walk goes on after an error; the first one is answered.
[[nodiscard]] lc::ErrCode MarkStoriesForRecompose(std::int16_t toolState);

// Removes the blocks first..last (last -1: to the end) that hold neither characters nor lines,
// with their text blocks in `list` (and a framed block's frame content). A block whose text
// block is not in `list` stays.
[[nodiscard]] lc::ErrCode RemoveEmptyTextBlocks(StoryStorage* storage, HSTORELIST list,
                                                std::int32_t first, std::int32_t last);

// The driver's block maker (ComposeDriver.cpp): inserts a block record at `index` (held to
// 0..the block count) for the rectangle, in page coordinates of the current page (width and
// height swapped for vertical text), and its text block object on the page; the record is
// removed again when the object cannot be made. Autoflow makes the next block of a pass with
// it.
[[nodiscard]] lc::ErrCode CreateAutoflowBlock(ComposeState* state, std::int32_t index,
                                              const ShortRect& rect, bool vertical);

// While a hold lives, RecomposeTextBlock answers kNoErr and composes nothing: a text block
// that a composition pass is making (put into a frame as it is made, which asks for the
// block's recomposition) is composed by that pass, not by a second pass started under it.
class TextBlockRecomposeHold {
public:
    TextBlockRecomposeHold();
    ~TextBlockRecomposeHold();
    TextBlockRecomposeHold(const TextBlockRecomposeHold&) = delete;
    TextBlockRecomposeHold& operator=(const TextBlockRecomposeHold&) = delete;
};

// Places a story with autoflow: the first block at `rect` on the current page, then column
// after column and page after page until all its text is placed or no column is left.
// `placed` 1: the story is already flagged placed.
[[nodiscard]] lc::ErrCode FlowPlacedStory(std::int32_t storyId, std::int16_t placed,
                                          const ShortRect* rect, void* undoRecord);
// The undo of a placed story: the publication reopened from its last commit; a story that
// had no blocks before is deleted.
[[nodiscard]] lc::ErrCode UndoPlacedStory(std::int16_t command);

// The distance one nudge moves a text block (n < 1 up, else down n lines); *distance -1 when
// a block that already has depth and ends its thread cannot move down.
[[nodiscard]] lc::ErrCode TextBlockNudgeStep(const SEGMENT* seg, std::int16_t* distance,
                                             std::int16_t n);

// The story of the block and the position of its last character (the characters of all
// blocks up to and including it, less one). kErrNoSuchTextBlock past the block list.
[[nodiscard]] lc::ErrCode GetTextBlockEndPos(const TextBlockRef& ref, const PUBCONTEXT* ctx,
                                             std::int32_t* position, std::int32_t* storyId);
// The story whose record names block list `blockListId`; kErrNoStoryForBlocks when none does.
[[nodiscard]] lc::ErrCode FindStoryByBlockList(const PUBCONTEXT* ctx, std::int16_t blockListId,
                                               std::int32_t* storyId);

// Marks `count` line records from `first` kLineBRecompose.
[[nodiscard]] lc::ErrCode MarkBlockLinesDirty(StoryStorage* storage, std::int32_t first,
                                              std::int32_t count);
// Sets kStoryPlaced on the story record when it is clear.
[[nodiscard]] lc::ErrCode MarkStoryPlaced(std::int32_t storyId);
// Decimal digits of `value`, no sign, NUL-terminated; `buffer` holds at least 11 bytes.
void FormatUnsigned(std::uint32_t value, char* buffer);
// The record that goes with an inserted special character: its word at byte 6 becomes -1.
void ResetInsertRecord(std::uint8_t* record);
// *count held to 0..the rectangle's height (when that is under 32767); answers the
// rectangle's top when the count was not negative, else 0.
std::int16_t ClampCountToRange(std::int32_t* count, const ShortRect& rect);

// Sets the recomposition entries of the compose table (recomposeTextBlock,
// recomposeStoryFrom, recomposeStories) on the registered table (or the neutral one) and
// registers it.
[[nodiscard]] lc::ErrCode RegisterRecomposeServices();
