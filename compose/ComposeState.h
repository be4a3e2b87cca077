// Composing a story into its text blocks: ComposeStory, the one entry into composition, and
// ComposeState, the working record of one pass (built by ComposeStory, zeroed first, and handed
// to the row maker, the line filler and the measurer).
//
//   ComposeStart start{.block = firstDirty};
//   std::int32_t stoppedAt = -1;
//   lc::ErrCode err = ComposeStory(storage, kComposeFitLast, mustReach, limit, -1,
//                                  kReasonCompose, nullptr, start, &stoppedAt, 0);
//
// Everything runs on the user-interface thread against the current publication. Between passes
// the only state is in the stored records (ComposedRecords.h), the story's recomposition flag,
// ComposeFlags and the two pass counters below.
#pragma once

#include "compose/ComposeFormat.h"
#include "compose/ComposedRecords.h"
#include "compose/FreeIntervals.h"
#include "compose/LineFill.h"
#include "platform/base/ErrCode.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "text/Story.h"
#include "text/TextCursor.h"

#include <cstdint>

// Mode bits (ComposeStory's second argument).
inline constexpr std::uint16_t kComposeInteractive = 0x0001;
inline constexpr std::uint16_t kComposeAutoflow = 0x0002;
inline constexpr std::uint16_t kComposeTypeAhead = 0x0004;
inline constexpr std::uint16_t kComposeFitLast = 0x0008;
inline constexpr std::uint16_t kComposeStepPerBlock = 0x0010;
inline constexpr std::uint16_t kComposeProgressFlagClear = 0x0020;
inline constexpr std::uint16_t kComposeProgressChars = 0x0040;
inline constexpr std::uint16_t kComposeOwnProgress = 0x0080;
inline constexpr std::uint16_t kComposeKeepProgressTexts = 0x0100;
inline constexpr std::uint16_t kComposeStartExactly = 0x0400;
inline constexpr std::uint16_t kComposeDrawNothing = 0x0800;
inline constexpr std::uint16_t kComposeHandKeyToEdit = 0x1000;

// The second progress line of a pass with a progress level of its own (the first is
// kRecomposeOneStoryString).
inline constexpr std::uint16_t kComposeProgressLine2 = 10752;

// Reasons (sixth argument).
inline constexpr std::int16_t kReasonCompose = 1;
inline constexpr std::int16_t kReasonRecomposeBlock = 2;
inline constexpr std::int16_t kReasonPlaceText = 5;   // a new text block is made first

// ComposeFlags bits.
inline constexpr std::uint16_t kComposeFlagSuspended = 0x0001;
inline constexpr std::uint16_t kComposeFlagBlocksLeft = 0x0002;
inline constexpr std::uint16_t kComposeFlagNoSelectionSync = 0x0004;

// The program-wide word that lives across passes, and the pass counters: line records inserted
// and characters moved during the pass (cleared at a pass's start unless it resumes).
[[nodiscard]] std::uint16_t& ComposeFlags();
[[nodiscard]] std::int32_t& ComposeInsertedLines();
[[nodiscard]] std::int32_t& ComposeMovedChars();

// Where a pass starts: a block index, and (when not null) a text cursor of the story inside it.
struct ComposeStart {
    std::int32_t block = 0;
    const TextCursor* cursor = nullptr;
};

// What a pass did, kept for tests and benchmarks (cleared at each pass's start).
struct ComposeCounters {
    std::int32_t linesWritten = 0;    // line records inserted or overwritten
    std::int32_t linesReused = 0;     // rows taken as stored (line-making mode 2)
    std::int32_t blocksComposed = 0;
};
[[nodiscard]] const ComposeCounters& LastComposeCounters();
// The same, for the pass that writes them.
[[nodiscard]] ComposeCounters& PassComposeCounters();

// Where composition stands at the start of a row: enough to undo the row, or the rows of a
// paragraph that must stay together, and make them again elsewhere.
struct ComposeRowState {
    std::int32_t position = 0;
    std::int32_t lineIndex = 0;
    std::int32_t blockChars = 0;
    std::int32_t blockLines = 0;
    std::int16_t blockDepth = 0;
    std::int16_t paraRows = 0;
    bool paraStart = false;
    bool formatStale = false;
    std::int16_t lineMode = 1;
    std::uint16_t paraOptions = 0;
    std::int16_t paraSpaceAfter = 0;
    std::uint8_t paraPrevKeep = 0;
    bool afterSpacePending = false;
    std::int32_t blockTextRows = 0;
    ComposeFormat format{};
    LineFillState fill{};
};

struct ComposeState {
    // The publication context and what the pass copies of it.
    PUBCONTEXT ctx{};
    std::int32_t currentPageId = 0;
    std::int16_t currentPageOnMaster = 0;
    std::int16_t defaultLineHeight = 0;

    // The story.
    StoryStorage* storage = nullptr;
    std::int32_t storyId = -1;
    std::int32_t storyLength = 0;

    // The current block (index -1 = none).
    std::int32_t blockIndex = -1;
    StoryBlockRecord block{};
    std::int32_t blockPageId = 0;
    std::int16_t blockOnMaster = 0;
    HSTORELIST blockObjects = 0;       // the page-object list holding the text block
    std::int32_t blockSegIndex = -1;   // the text block's index in that list
    ShortRect bounds{};                // the text block's bounds
    std::int16_t allowedDepth = 0;
    std::int16_t width = 0;
    HSTORELIST wrapList = 0;           // the block's wrap list, 0 none
    std::int16_t depthLimit = 0;       // the depth limit word of the block, rounded
    std::int16_t growLimit = 0;        // how deep a growing block may become

    // Counts of the block being composed, and the same at the start of the current row.
    std::int32_t blockChars = 0;
    std::int32_t blockLines = 0;
    std::int16_t blockDepth = 0;
    std::int32_t rowStartChars = 0;
    std::int32_t rowStartLines = 0;
    std::int16_t rowStartDepth = 0;

    // Position in the story (-1 = everything placed) and the current line record.
    std::int32_t position = 0;
    std::int32_t lineIndex = 0;
    LineRecord line{};

    // Formatting in force and the line filler's state.
    ComposeFormat format{};
    LineFillState fill{};

    // The free intervals of the current row and its left and right limits (paragraph indents).
    FreeIntervals intervals{};
    std::int16_t rowLeft = 0;
    std::int16_t rowRight = 0;

    // Line-making mode: 1 makes new pieces, 2 takes the stored records while they stay valid.
    std::int16_t lineMode = 1;

    // The mode word unpacked, and the pass's arguments.
    std::uint16_t mode = 0;
    bool interactive = false;
    bool autoflow = false;
    bool typeAhead = false;
    bool handKeysToEdit = false;
    bool fitLast = false;
    bool drawNothing = false;
    std::int16_t reason = kReasonCompose;
    std::int32_t mustReach = -1;
    std::int32_t limit = -1;
    std::int32_t stopPosition = -1;
    std::int32_t composedBefore = 0;

    // Rows of the block being composed.
    std::int32_t blockFirstLine = 0;   // index of the block's first line record
    std::int32_t blockRows = 0;        // rows made in this block (text and space)
    std::int32_t blockTextRows = 0;    // text rows in this block
    std::int32_t blockNetLines = 0;    // ComposeInsertedLines() when the block was opened
    std::int32_t blockMovedChars = 0;  // ComposeMovedChars() when the block was opened
    std::int16_t oldDepth = 0;         // the block's used depth before the pass
    bool blockFull = false;
    bool blockChanged = false;         // a line record of the block was written
    bool forceRow = false;             // make the next row anew (first row of a block)
    bool pageHasChars = false;         // an earlier block of the story on this page has text

    // The paragraph in force: a row start that begins a paragraph, the paragraph's rows in
    // this block, its options word and space after; the format stands for another position
    // after rows were taken as stored (reloaded before it is read).
    bool paraStart = true;
    std::int16_t paraRows = 0;
    std::uint16_t paraOptions = 0;
    std::int16_t paraSpaceAfter = 0;
    std::uint8_t paraPrevKeep = 0;     // the previous paragraph's keep-with-next rows
    bool afterSpacePending = false;    // the paragraph that just ended has its space after due
    bool formatStale = false;

    // Keeping lines together: the start of the rows after which no break is allowed.
    bool keepChainOpen = false;
    ComposeRowState keepChainStart{};
    std::int16_t lastKeepStatus = 0;

    // The page-object lists the pass opened (closed at its end).
    HSTORELIST openedLists[8] = {};
    std::int16_t openedListIds[8] = {};
    std::int32_t openedCount = 0;

    // The selection's far end when the pass must bring the selection up to date, else -1.
    std::int32_t selectionEnd = -1;

    // Progress: the block the pass started in and the blocks finished since.
    std::int32_t startBlock = 0;
    std::int32_t blocksDone = 0;

    // The run index of the last anchored marker a row was found to hold (-1 none).
    std::int32_t lastMarkerRun = -1;

    bool suspended = false;     // stopped for waiting input
    bool interrupted = false;   // cancelled through the progress indicator
    lc::ErrCode error = lc::kNoErr;   // the first store failure of the pass
};

// Composes the story's text into its text blocks (see the top of this file). Answers 0 or the
// first store code; *stopOut the character index where the pass stopped (-1 when all text is
// placed, the story length when the pass was cancelled).
[[nodiscard]] lc::ErrCode ComposeStory(StoryStorage* storage, std::uint16_t mode,
                                       std::int32_t mustReach, std::int32_t limit,
                                       std::int32_t stopPosition, std::int16_t reason,
                                       const ShortRect* rect, const ComposeStart& start,
                                       std::int32_t* stopOut, std::int32_t composedBefore);
