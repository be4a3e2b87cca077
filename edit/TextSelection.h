// The text selection of the layout view: the three selection ends, the story they lie in with
// its open storage, the typing attributes, and what every text operation does with them --
// reading the selection as a range, keeping the ends in step with edits made elsewhere,
// loading the typing attributes at a position, and ending text editing (a story that was
// started and left empty goes with its text block).
//
//   std::uint32_t start = 0, length = 0;
//   GetTextSelRange(&start, &length, nullptr);
//   if (lc::ErrCode err = OpenSelectionStory(); err != lc::kNoErr) return err;
//   ... TextEdit().selStory ...
//   LeaveTextEdit(&CurrentToolState());     // caret off, story closed, tool state 2
//
// Like the tool state word, the selection belongs to the publication being edited; it is one
// process-wide record, and text editing is left before another publication becomes current.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstddef>
#include <cstdint>

struct EditServices;
struct PUBCONTEXT;
struct StoryStorage;

#pragma pack(push, 1)
// One end of the text selection, 22 bytes, copied whole from one end to another:
//   0   index of the end's text block in its story's block list
//   4   id of that block entry (a text block's blockEntryId); -1 when the end lies in no text
//       block of the current page
//   8   story position (unsigned)
//   12  caret x, top and bottom of the end's line (page units)
//   18  edge class: 0 the caret x at or left of the block's left edge, 1 inside, 2 at or right
//       of its right edge
struct TextSelEnd {
    std::uint32_t blockIndex;
    std::int32_t blockId;
    std::uint32_t position;
    std::int16_t x;
    std::int16_t top;
    std::int16_t bottom;
    std::int32_t edge;
};
#pragma pack(pop)
static_assert(sizeof(TextSelEnd) == 22);
static_assert(offsetof(TextSelEnd, blockId) == 4 && offsetof(TextSelEnd, position) == 8 &&
              offsetof(TextSelEnd, x) == 12 && offsetof(TextSelEnd, top) == 14 &&
              offsetof(TextSelEnd, bottom) == 16 && offsetof(TextSelEnd, edge) == 18);

inline constexpr std::uint32_t kNoTypedPos = 0xFFFFFFFFu;
inline constexpr std::size_t kTypingTypeSpecSize = 38;
inline constexpr std::size_t kTypingParaSpecSize = 92;
inline constexpr std::size_t kTypingTabSpecSize = 164;

// The text-edit state of the current publication.
struct TextEditState {
    std::int32_t selStoryId = -1;       // the story of the selection, -1 none
    TextSelEnd anchor{};                // the fixed end
    TextSelEnd active{};                // the moving end
    TextSelEnd extAnchor{};             // the anchor kept for extension by words or paragraphs
    std::int32_t selUnit = 0;           // 0 characters, 1 words, 3 paragraphs
    std::int16_t goalX = 0;             // the active end's x from its block's left edge
    StoryStorage* selStory = nullptr;   // the selection's story, open writable; null closed
    // The typing undo: the scratch story holding text that typing removed, and the range of
    // the selection's story typed under the current undo record (kNoTypedPos none).
    StoryStorage* undoStory = nullptr;
    std::uint32_t undoTypedStart = kNoTypedPos;
    std::uint32_t undoTypedEnd = kNoTypedPos;
    // The attributes typed text receives (stored run records, word 0 the run length).
    std::uint8_t typingTypeSpec[kTypingTypeSpecSize]{};
    std::uint8_t typingParaSpec[kTypingParaSpecSize]{};
    std::uint8_t typingTabSpec[kTypingTabSpecSize]{};
    // The text block being edited, or the one typing will create at a click (tool state 4).
    ShortRect editedBlockRect{};
    std::int32_t editedRectFlag = 0;
    std::int16_t editedDepth = 0;       // the depth of its first line below the rectangle's top
    bool verticalText = false;
};

// The one record; Reset puts it back to no selection (nothing is closed).
[[nodiscard]] TextEditState& TextEdit();
void ResetTextEdit();

// The selection as a range: start = the lower of the anchor's and the active end's
// positions, length their difference; *blockId (when not null) the block id of the end that
// gave the start, the anchor's when both are equal.
void GetTextSelRange(std::uint32_t* start, std::uint32_t* length, std::int32_t* blockId);

// After `count` characters went in at an insertion point of the selection's story: all three
// ends move on by count. Nothing for another story or a range.
void AdvanceCaret(StoryStorage* storage, std::int32_t count);
// After text of the selection's story changed at `position` by `delta` characters: every end
// beyond the position moves by delta, and so does the typed range of the typing undo (when
// set). An end exactly at the position stays. Nothing for another story.
void AdjustSelectionForEdit(StoryStorage* storage, std::int32_t position,
                            std::int32_t delta);

// Opens the selection's story writable into TextEdit().selStory (nothing when it is open) and
// marks it edited in the layout (the double-byte cache is forgotten). kErrRefused without a
// selection story; the store's code.
[[nodiscard]] lc::ErrCode OpenSelectionStory();
// Closes TextEdit().selStory (nothing when closed), the typing undo's story first: the
// edited-in-layout mark goes. The first failure's code; a storage whose mark could not be
// written stays open.
[[nodiscard]] lc::ErrCode CloseSelectionStory();

// The typing attributes at `position` of the open selection story: with a length the runs at
// the position; at an insertion point those of the character before it (the position's own at
// 0, and at a word start after a single-byte character). The inline-graphic mark of the
// TypeSpec is cleared. kErrRefused without an open story; the run search's code.
[[nodiscard]] lc::ErrCode LoadTypeSpecsAt(std::uint32_t position, std::uint32_t length);

// Ends text editing: by *state, the caret stopped (3, 4; in 3 a story left empty goes), the
// story closed, *state 2, no selection story.
void LeaveTextEdit(std::int16_t* state);
// With an insertion point in a story that has no characters left: the story is closed and
// removed with its text block (0 when removed); 1 when the story is kept (it has text, or
// closing it failed); the code of opening or removing it.
[[nodiscard]] lc::ErrCode CloseEditedStoryIfEmpty();

// The selection set from story positions: the anchor at `start` in block entry `startBlock`,
// the active end at `end` in `endBlock` (where they show is for LocateTextSelection), the
// story opened. kErrRefused for positions outside the story or out of order.
[[nodiscard]] lc::ErrCode SetTextSelEnds(std::int32_t storyId, std::int32_t startBlock,
                                         std::int32_t start, std::int32_t endBlock,
                                         std::int32_t end);

// Story `storyId` of `ctx`, left without characters by a deletion outside text editing: its
// text blocks go from their pages (a frame's text with the frame's content record), then the
// story; one a story window shows is marked unplaced and kept. kErrRefused, nothing changed,
// while the story has characters; the store's codes.
[[nodiscard]] lc::ErrCode DeleteEmptiedStory(PUBCONTEXT* ctx, std::int32_t storyId);

// Sets the EditServices entries of the text selection in `table`.
void SetTextSelectionEntries(EditServices* table);
