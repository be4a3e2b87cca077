// The text cursor: a walk over a story's composed text, block by block (the block list) and
// run by run inside each block (the line runs), keeping the character position, the run and
// line indexes and the vertical position of the current line inside its block. Composition,
// hit testing, caret movement and redraw walk a story with it; CursorStep.h steps it over
// several runs at once and backwards.
//
//   TextCursor cursor;
//   if (lc::ErrCode err = InitTextCursor(storage, &cursor, 0); err != lc::kNoErr) ...
//   LineRun* run = nullptr;
//   err = SeekTextCursor(&cursor, position, 0, &run);     // the run holding the position
//   while ((err = NextCursorRun(&cursor, &run, 0)) == lc::kNoErr && run != nullptr) ...
//
// A cursor is a plain value: copy it to save a position and copy it back to return there.
// The runs and block entries handed out are the elements left locked in the story's line-run
// and block lists: valid until that list is used again (by the cursor or anyone else), and
// null when there is none. The operations answer 0 or an error; a store's error passes up
// unchanged, and block and run counts that do not fit the lists answer kErrStoreDamaged
// (nothing outside a list is read).
#pragma once

#include "platform/base/ErrCode.h"
#include "text/Story.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One run of composed text inside a block, store record type 9, 16 bytes:
//   offset  size  meaning
//   0       2     length in characters
//   2       2     kind word; the kind in bits 5-7 (kLineRunKindMask)
//   4       2     flags (kLineRunEmpty, kLineRunChanged)
//   6       2     height: the height of the line for the first run of a line
//   8       8     four words kept by composition
// After a run of kind 0 or kind 3 (kLineRunKindJoin) the next run of the same block continues
// the same line; a run of any other kind, and the last run of a block, ends its line.
struct LineRun {
    std::uint16_t length;
    std::uint16_t kind;
    std::uint16_t flags;
    std::int16_t height;
    std::uint16_t words8[4];
};

#pragma pack(pop)

static_assert(sizeof(LineRun) == 16);
static_assert(offsetof(LineRun, kind) == 2 && offsetof(LineRun, flags) == 4 &&
              offsetof(LineRun, height) == 6 && offsetof(LineRun, words8) == 8);
static_assert(sizeof(LineRun) == kStorySlotSizes[kSlotLineRuns]);

inline constexpr std::uint16_t kLineRunKindMask = 0x00E0;
inline constexpr std::uint16_t kLineRunKindJoin = 0x0060;   // kind 3
inline constexpr std::uint16_t kLineRunEmpty = 0x0001;      // its length fell to 0
inline constexpr std::uint16_t kLineRunChanged = 0x0002;    // to be composed again

// 1 when the run after `run` (in the same block) continues its line: kind 0 or kind 3.
inline bool LineRunContinues(const LineRun& run)
{
    const std::uint16_t kind = run.kind & kLineRunKindMask;
    return kind == 0 || kind == kLineRunKindJoin;
}

// The cursor's own codes.
inline constexpr lc::ErrCode kErrCursorBadBlock = 5506;   // no such block
inline constexpr lc::ErrCode kErrCursorNoText = 5507;     // no composed text to walk

// The block index of a cursor past the last block, on the text that no block holds.
inline constexpr std::int32_t kPastLastBlock = -1;

struct TextCursor {
    StoryStorage* storage;
    std::int32_t block;            // block index, kPastLastBlock past the last block
    std::int32_t blockFirstRun;    // index of the block's first line run
    std::int32_t blockFirstReal;   // its first line run after the leading empty runs
    std::int32_t blockStart;       // character position of the block's start
    std::uint16_t blockRuns;       // line runs of the block
    std::uint16_t blockChars;      // characters of the block
    std::int16_t leadingHeight;    // the height of the block's leading empty runs
    std::int32_t lineFirstRun;     // index of the current line's first run
    std::int32_t lineStart;        // character position of the current line's start
    std::int16_t lineHeight;       // height of the current line (from its first run)
    std::int16_t lineY;            // y of the current line inside the block
    std::int32_t run;              // index of the current run, -1 none (after the end)
    std::int32_t runStart;         // character position of the current run's start
    std::int32_t sameLine;         // 1: the next run continues the current run's line
    std::int32_t joinKind;         // 1: the current run has kind 3 and is not the block's last
    std::uint16_t runLength;       // length of the current run
};

// A cursor on block `block` of the story (0 .. blocks - 1), at its first line. kErrCursorNoText
// for a null cursor or storage, or a story without block list or line runs (a plain story);
// kErrCursorBadBlock for a block index outside the block list (kPastLastBlock included).
[[nodiscard]] lc::ErrCode InitTextCursor(StoryStorage* storage, TextCursor* cursor,
                                         std::int32_t block);

// Reads the entry of the cursor's block (given locked in *entry, which may be null): its run
// and character counts, and its leading empty runs -- runs of length 0 not flagged empty
// whose kind word is 32 or more (anchored objects above the first line), when the block has
// other runs too: their summed height is where the first line starts. Without `keep` the
// current line goes back to the block's first line; then the run is loaded (LoadCursorRun).
// On a cursor past the last block: the line goes back to the first run after the blocks.
[[nodiscard]] lc::ErrCode LoadCursorBlock(TextCursor* cursor, BlockEntry** entry,
                                          std::int16_t keep);
// Makes the first run of the current line the current run (given in *run): the line's height
// and start, the run's length and its two flags are read from it. A block without runs, and
// a cursor after the last run, give no run and a current run of length 0.
[[nodiscard]] lc::ErrCode LoadCursorRun(TextCursor* cursor, LineRun** run);

// Moves to the next run: the next run of the block (a new line starting after a run that
// ends its line), else the first run of the next block's first line (NextCursorBlock with
// `pastEnd`). At the last run there is none: *run null, the cursor unchanged, 0 answered.
[[nodiscard]] lc::ErrCode StepCursorRun(TextCursor* cursor, LineRun** run, std::int16_t pastEnd);
// StepCursorRun until a run of nonzero length; when there is none the cursor is put back as it
// was and no run is given.
[[nodiscard]] lc::ErrCode NextCursorRun(TextCursor* cursor, LineRun** run, std::int16_t pastEnd);

// Moves to the next block. With `pastEnd` the cursor may leave the last block for the text no
// block holds (block kPastLastBlock: its run the first line run after the blocks, or -1 when
// there is none; its position the end of the last block's runs); without it, and from there,
// there is no next block: *entry null, the cursor unchanged, 0 answered. `load` 1 loads the
// block (LoadCursorBlock); `load` 0 moves only the block fields and puts the line and run at
// the block's first run, with nothing read from the line runs (for walking blocks by counts).
[[nodiscard]] lc::ErrCode NextCursorBlock(TextCursor* cursor, BlockEntry** entry,
                                          std::int16_t load, std::int16_t pastEnd);
// Moves to the previous block (from kPastLastBlock: the last block); block 0 has none (*entry
// null, unchanged, 0). `load` as for NextCursorBlock.
[[nodiscard]] lc::ErrCode PrevCursorBlock(TextCursor* cursor, BlockEntry** entry,
                                          std::int16_t load);

// Moves the cursor to character position `position`: to the block holding it (a position on
// a block boundary lies at the end of the earlier block), then to the first run of nonzero
// length that ends at or after it. With `atEnd`, a position at the end of that run moves on to
// the start of the run after it (into the next block when it is the block's last). The run
// reached is given in *run.
[[nodiscard]] lc::ErrCode SeekTextCursor(TextCursor* cursor, std::int32_t position,
                                         std::int16_t atEnd, LineRun** run);

// The number of blocks of the cursor's story.
std::int32_t CursorBlockCount(const TextCursor* cursor);
// Locks line run `index` of the cursor's story into *run; kErrStoreDamaged for an index
// outside the line runs.
[[nodiscard]] lc::ErrCode LockCursorLineRun(const TextCursor* cursor, std::int32_t index,
                                            LineRun** run);
