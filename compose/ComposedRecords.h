// The stored result of composition: a story's block list (one StoryBlockRecord per text block,
// in thread order) and its line list (one LineRecord per line piece, in text order across all
// blocks). Composition writes them; line imaging, hit testing and the caret read them.
//
//   StoryBlockRecord block{};
//   if (lc::ErrCode err = ReadBlockRecord(storage, index, &block); err != lc::kNoErr) ...
//   LineRecord line{};
//   err = ReadLineRecord(storage, lineIndex, &line);       // obsolete records swept first
//
// The same bytes are the text model's BlockEntry and LineRun (text/Story.h, text/TextCursor.h),
// which name only the fields the text model keeps in step; these records name them all.
// A block's lines are its share of the line list: its first LineRecord is the sum of the line
// counts of the blocks before it, its first character the sum of their character counts.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "text/Story.h"
#include "text/TextCursor.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Store record type 27, 24 bytes, little-endian.
struct StoryBlockRecord {
    std::uint16_t charCount;     //  0  characters of the story composed into this block
    std::uint16_t reserved2;     //  2  zero
    std::uint16_t lineCount;     //  4  LineRecords of this block
    std::int32_t pageId;         //  6  page of the text block (a master's with kBlockOnMaster);
                                 //     kPasteboardPageId and the other special placements
    std::int16_t width;          // 10  width of the text area (height for vertical text)
    std::int16_t height;         // 12  height of the text area (width for vertical text); the
                                 //     depth composition was allowed to fill
    std::int16_t usedDepth;      // 14  depth used by the composed lines
    std::int16_t blockListId;    // 16  the block's wrap list (per-block list), -1 none
    std::uint16_t flags;         // 18  kBlock... bits
    std::int32_t key;            // 20  the record id, given when the record is inserted
};

// Store record type 9, 16 bytes.
struct LineRecord {
    std::uint16_t charCount;     //  0  characters of the piece; 0 for a space record
    std::uint16_t flagsA;        //  2  kLineA... fields
    std::uint16_t flagsB;        //  4  kLineB... fields
    std::int16_t height;         //  6  row height (first piece of a row, 0 in the others); a
                                 //     space record's vertical space
    std::int16_t baseline;       //  8  row top to baseline, the same in every piece of a row
    std::int16_t x;              // 10  left edge inside the text area (alignment and tab applied)
    std::int16_t width;          // 12  width of the text; justified: up to the interval's right
    std::int16_t intervalWidth;  // 14  width of the wrap interval the piece was composed into
};

#pragma pack(pop)

static_assert(sizeof(StoryBlockRecord) == 24);
static_assert(offsetof(StoryBlockRecord, lineCount) == 4 &&
              offsetof(StoryBlockRecord, pageId) == 6 && offsetof(StoryBlockRecord, width) == 10 &&
              offsetof(StoryBlockRecord, height) == 12 &&
              offsetof(StoryBlockRecord, usedDepth) == 14 &&
              offsetof(StoryBlockRecord, blockListId) == 16 &&
              offsetof(StoryBlockRecord, flags) == 18 && offsetof(StoryBlockRecord, key) == 20);
static_assert(sizeof(StoryBlockRecord) == sizeof(BlockEntry));
static_assert(offsetof(StoryBlockRecord, flags) == offsetof(BlockEntry, flags) &&
              offsetof(StoryBlockRecord, key) == offsetof(BlockEntry, id));
static_assert(sizeof(LineRecord) == 16);
static_assert(offsetof(LineRecord, flagsA) == 2 && offsetof(LineRecord, flagsB) == 4 &&
              offsetof(LineRecord, height) == 6 && offsetof(LineRecord, baseline) == 8 &&
              offsetof(LineRecord, x) == 10 && offsetof(LineRecord, width) == 12 &&
              offsetof(LineRecord, intervalWidth) == 14);
static_assert(sizeof(LineRecord) == sizeof(LineRun));

// StoryBlockRecord flags (byte 18).
inline constexpr std::uint16_t kBlockRecompose = 0x0004;     // = kBlockEntryRecompose
inline constexpr std::uint16_t kBlockRecomposeToEnd = 0x0010;
inline constexpr std::uint16_t kBlockRefreshPage = 0x0020;
inline constexpr std::uint16_t kBlockOnMaster = 0x0040;      // = kBlockEntryOnMaster
static_assert(kBlockRecompose == kBlockEntryRecompose && kBlockOnMaster == kBlockEntryOnMaster);

// LineRecord flags A (byte 2).
inline constexpr std::uint16_t kLineAAlignMask = 0x0007;     // 0 left 1 right 2 centre 3 justify
                                                             // 4 force justify
inline constexpr std::uint16_t kLineAHyphen = 0x0008;        // ends at a hyphenation point
inline constexpr std::uint16_t kLineAKerned = 0x0010;
inline constexpr std::uint16_t kLineAEndMask = 0x00E0;       // end kind, bits 5-7
inline constexpr int kLineAEndShift = 5;
inline constexpr std::uint16_t kLineAShrink = 0x0100;        // overflow taken out by shrinking
inline constexpr std::uint16_t kLineAGermanCk = 0x0200;
inline constexpr std::uint16_t kLineABreakClass = 0x0400;    // class bit 0x4000 of the break
inline constexpr std::uint16_t kLineATabMask = 0xF800;       // tab stop number, bits 11-15
inline constexpr int kLineATabShift = 11;

// End kinds (flags A bits 5-7).
inline constexpr std::uint16_t kEndContinues = 0;    // the row goes on in the next interval
inline constexpr std::uint16_t kEndFull = 1;         // broken because it is full
inline constexpr std::uint16_t kEndParagraph = 2;    // character 13 or the story's end
inline constexpr std::uint16_t kEndTab = 3;          // at a tab; the row goes on
inline constexpr std::uint16_t kEndForced = 4;       // a forced line end other than 13

// LineRecord flags B (byte 4).
inline constexpr std::uint16_t kLineBObsolete = 0x0001;
inline constexpr std::uint16_t kLineBRecompose = 0x0002;     // = kLineRunChanged
inline constexpr std::uint16_t kLineBCut = 0x0004;           // cut at 3,840; force-justified end
inline constexpr std::uint16_t kLineBRedraw = 0x0008;
inline constexpr std::uint16_t kLineBInlineGraphic = 0x0010;
inline constexpr std::uint16_t kLineBKindMask = 0x00E0;      // record kind, bits 5-7
inline constexpr int kLineBKindShift = 5;
inline constexpr std::uint16_t kLineBSpacesMask = 0xFF00;    // trailing spaces, bits 8-15
inline constexpr int kLineBSpacesShift = 8;
static_assert(kLineBObsolete == kLineRunEmpty && kLineBRecompose == kLineRunChanged);

// Record kinds (flags B bits 5-7).
inline constexpr std::uint16_t kRecordText = 0;
inline constexpr std::uint16_t kRecordEmpty = 1;          // interval too narrow; height 1
inline constexpr std::uint16_t kRecordParaSpace = 2;      // space before/after, baseline grid
inline constexpr std::uint16_t kRecordBreakBefore = 3;    // skipped for a column or page break
inline constexpr std::uint16_t kRecordKeepSpace = 4;      // left when lines moved on together
inline constexpr std::uint16_t kRecordBottomSpace = 5;    // the next line did not fit

inline constexpr std::uint16_t kMaxPieceChars = 3840;

// Thread state of a text block (SEGMENT byte 41).
inline constexpr std::uint8_t kThreadEndsHere = 2;
inline constexpr std::uint8_t kThreadContinues = 3;
inline constexpr std::uint8_t kThreadOverset = 4;

// Field accessors.
[[nodiscard]] constexpr std::uint16_t LineEndKind(const LineRecord& r)
{
    return static_cast<std::uint16_t>((r.flagsA & kLineAEndMask) >> kLineAEndShift);
}
[[nodiscard]] constexpr std::uint16_t LineRecordKind(const LineRecord& r)
{
    return static_cast<std::uint16_t>((r.flagsB & kLineBKindMask) >> kLineBKindShift);
}
[[nodiscard]] constexpr std::uint16_t LineAlignment(const LineRecord& r)
{
    return static_cast<std::uint16_t>(r.flagsA & kLineAAlignMask);
}
[[nodiscard]] constexpr std::uint16_t LineTrailingSpaces(const LineRecord& r)
{
    return static_cast<std::uint16_t>((r.flagsB & kLineBSpacesMask) >> kLineBSpacesShift);
}
// Every piece of a row but the last ends with kind 0 or 3.
[[nodiscard]] constexpr bool LineContinuesRow(const LineRecord& r)
{
    return LineEndKind(r) == kEndContinues || LineEndKind(r) == kEndTab;
}

// ---- operations on the two lists ------------------------------------------------------------
// Store codes pass through unchanged.

// Reads block record `index` of the story's block list; kErrCursorBadBlock for an index outside
// the list (-1 included).
[[nodiscard]] lc::ErrCode ReadBlockRecord(StoryStorage* storage, std::int32_t index,
                                          StoryBlockRecord* out);
[[nodiscard]] lc::ErrCode WriteBlockRecord(StoryStorage* storage, std::int32_t index,
                                           const StoryBlockRecord& record);
// Reads line record `index`. A record flagged kLineBObsolete sweeps first: every following
// obsolete record without characters is removed and the flag cleared on those with characters.
[[nodiscard]] lc::ErrCode ReadLineRecord(StoryStorage* storage, std::int32_t index,
                                         LineRecord* out);
[[nodiscard]] lc::ErrCode WriteLineRecord(StoryStorage* storage, std::int32_t index,
                                          const LineRecord& record);
// Number of records of the block list and of the line list (0 for a plain story).
[[nodiscard]] std::int32_t BlockRecordCount(const StoryStorage* storage);
[[nodiscard]] std::int32_t LineRecordCount(const StoryStorage* storage);

// A space record: no characters, `height` of vertical space, the end kind, alignment bits, x,
// the interval width and the record kind. A height of 0 makes no record (false).
[[nodiscard]] bool MakeSpaceRecord(std::int16_t height, std::uint16_t endKind,
                                   std::uint16_t alignment, std::int16_t x,
                                   std::int16_t intervalWidth, std::uint16_t kind,
                                   LineRecord* out);

// Passes a change of `difference` characters (or, with `lines`, line records) of block
// `firstBlock - 1` on to the blocks from `firstBlock`: each block takes what it can without
// going below 0 or above 0xFFFF, the rest passes to the next; every block touched gets
// kBlockRecompose and the story kStoryNeedsCompose.
[[nodiscard]] lc::ErrCode ShiftBlockCounts(StoryStorage* storage, std::int32_t firstBlock,
                                           std::int32_t difference, bool lines);

// Inserts `record` before line record `index` (-1 or the count: at the end) and counts it in
// the pass's inserted-lines counter (ComposeInsertedLines).
[[nodiscard]] lc::ErrCode InsertLineRecord(StoryStorage* storage, std::int32_t index,
                                           const LineRecord& record);
// Removes `count` line records from `index` and takes them off the inserted-lines counter.
[[nodiscard]] lc::ErrCode RemoveLineRecords(StoryStorage* storage, std::int32_t index,
                                            std::int32_t count);

