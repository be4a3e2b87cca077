// Text block drawing: a text block (page object of kind 1) holds no text of its own; drawing
// it walks its share of the story's line records, images each visible line piece
// (LineImageBuild.h) and hands the image to the line output (LineOutput.h). The walk decides
// which pieces meet the clip, where each lies, when a piece is greeked (a grey bar) instead of
// imaged, and how a redraw interrupted by user input leaves the rest of the block invalidated.
// As a side effect it brings the block's windowshade bytes (first block, thread state) and
// its inline-graphic word up to date.
//
//   // the screen's drawing-procedure slot of text blocks, with the screen's device
//   lc::ErrCode err = DrawTextBlock(seg, &area, ScreenTextDevice());
//   // PostScript page output: the same walk with the PostScript run and object writers
//   err = DrawTextBlockPS(seg, &area);
//
// What it puts on the output goes through the drawing device its caller hands
// (TextDrawCallbacks.h); what it needs of the page display (the interruption poll,
// invalidation, page <-> device conversion) it reaches through ViewServices.
#pragma once

#include "compose/ComposedRecords.h"
#include "compose/LineOutput.h"
#include "compose/TextDrawCallbacks.h"

#include "foundation/Geometry.h"
#include "foundation/Matrix.h"
#include "platform/base/ErrCode.h"
#include "text/TextSpecs.h"

#include <cstdint>

struct SEGMENT;
struct StoryStorage;
struct PUBCONTEXT;
struct SEGPOS;

// The text block's first flag word bit that asks for a private line image, and the story
// storage flag it is copied into (kStoryPrivateLineImages, LineImageBuild.h).
inline constexpr std::uint16_t kSegPrivateLineImages = 0x4000;
// The storage flag of a story composed vertically (set for a block in a frame from the
// block's vertical-text bit).
inline constexpr std::int16_t kStoryDrawVertical = 0x0002;

// Publication state options: highlight cut lines (flags B bit 2) and redraw-marked lines (bit
// 3) of greeked text.
inline constexpr std::uint16_t kPrefHighlightCut = 0x0010;
inline constexpr std::uint16_t kPrefHighlightMarked = 0x0020;

// The height carried along a row: its first piece gives its height to the pieces after it.
struct RowCarry {
    bool open = false;
    std::int16_t height = 0;
};

// The state of one walk over a text block's lines.
struct LineWalk {
    StoryBlockRecord block{};        // the block's record
    std::int32_t blockIndex = -1;    // its index; -1 before the first NextDrawLine
    std::int32_t linesDone = 0;      // pieces of the block stepped past
    std::int32_t position = 0;       // story position of the current piece's first character
    std::int32_t lineIndex = 0;      // line record of the current piece
    bool haveLine = false;           // a current piece has been read
    std::uint16_t ruleFlags = 0;     // kRuleFlag... bits the current paragraph has
    lc::ParaSpec para{};             // the current paragraph's spec
    RowCarry row{};
    bool forced = false;             // every piece touches the clip
    lc::ErrCode error = lc::kNoErr;  // a store error that ended the walk
    LeaderState leader{};
    BlockListHolder blockList{};     // the block's wrap list, opened by the rules
};

// A text block drawn on `device`. `clip` is in page units.
[[nodiscard]] lc::ErrCode DrawTextBlock(SEGMENT* textBlock, const ShortRect* clip,
                                        const TextDrawDevice& device);
// The device of PostScript output: the run and object writers (LineOutput.h); nothing is
// greeked, highlighted or shown as a placeholder.
[[nodiscard]] TextDrawDevice PostScriptTextDevice();
// DrawTextBlock on the PostScript device, with PostScript output raised for the block.
[[nodiscard]] lc::ErrCode DrawTextBlockPS(SEGMENT* textBlock, const ShortRect* clip);
// The walk over an open story on `device`. `forced` draws every piece as text: no greeking,
// no interruption.
[[nodiscard]] lc::ErrCode DrawTextBlockLines(SEGMENT* textBlock, const ShortRect* clip,
                                             StoryStorage* storage, std::int16_t forced,
                                             const TextDrawDevice& device);

// The band of a text block's text from depth `top` to `bottom` (twips below the top of its
// base bounds), across the block's width and through its transform, is painted again; the
// paint draws it from the kept line images. Nothing for a block whose geometry cannot be read
// or an empty band.
void InvalidateTextBlockBand(const SEGMENT* textBlock, std::int16_t top, std::int16_t bottom);
// What composition hands over to draw one line while composing interactively.
struct ComposedLineDraw {
    StoryStorage* storage;
    LineRecord line;
    StoryBlockRecord block;
    std::int32_t position;      // story position of the piece's first character
    std::int32_t lineIndex;     // its line record
    ShortRect clip;             // the window's pending update area, page units
    ShortRect lineRect;         // the piece's page rectangle
    LineWalk* walk;             // leader, rule and row state carried between pieces
    SEGMENT* textBlock;
    const TextDrawDevice* device;   // the output's device (null: nothing is drawn)
};
void DrawComposedLine(ComposedLineDraw* draw);

// Steps the walk to the next piece that touches the clip: 1 with *line and *lineRect set,
// 0 at the block's end (walk->error says whether a store error ended it). `base` is the
// block's base bounds, `matrix` its transform (null: none).
int NextDrawLine(SEGMENT* textBlock, LineWalk* walk, StoryStorage* storage, LineRecord* line,
                 ShortRect* lineRect, const ShortRect& clip, const ShortRect& base,
                 const FIXMATRIX* matrix);
// Moves from the current piece to the next one (row height, characters, paragraph rules) and
// builds its rectangle; 0 at the block's end or on a store error.
int StepDrawLine(LineWalk* walk, StoryStorage* storage, LineRecord* line, ShortRect* lineRect,
                 const ShortRect& base);
// The height of a piece's rectangle, carrying a row's first height to its other pieces.
std::int16_t RowHeightOf(const LineRecord& line, RowCarry* carry);
// 1 when the piece must be drawn for the clip.
int LineTouchesClip(const ShortRect& lineRect, const ShortRect& clip, bool forced,
                    const LineRecord& line, std::uint16_t ruleFlags, const SEGMENT* textBlock,
                    const FIXMATRIX* matrix);
// The paragraph spec at `position` and its rule flags (kRuleFlagAbove, kRuleFlagBelow).
[[nodiscard]] lc::ErrCode ParaRuleFlags(StoryStorage* storage, std::int32_t position,
                                        lc::ParaSpec* out, std::uint16_t* flags);

// Whether the piece is imaged (else greeked) at this output: printing, a view of 100 % or
// larger (zoom 256 or below), a size reaching the threshold on the device, forced, or a piece
// holding an inline graphic. `deviceSize` is the piece's size as a device y length.
[[nodiscard]] bool LineIsImaged(const LineRecord& line, std::int32_t deviceSize,
                                std::int16_t zoom, std::uint16_t greekThreshold, bool printing,
                                bool forced);
// The size the greeking test measures: the larger of the row height and the baseline
// distance, each x 100 / the paragraph's automatic-leading percent (truncating).
[[nodiscard]] std::int32_t GreekTestSize(const LineRecord& line, std::int16_t rowHeight,
                                         const lc::ParaSpec& para);

// First-block byte and thread state of the block for a walk whose block ends at story
// position `endPosition` (the thread state kept in tool states 30 and 31); the block is
// written back when a byte changed.
[[nodiscard]] lc::ErrCode UpdateWindowshade(SEGMENT* textBlock, StoryStorage* storage,
                                            std::int32_t endPosition);
// The block notes the story's inline-graphic list (written back when it changed).
[[nodiscard]] lc::ErrCode NoteInlineGraphics(StoryStorage* storage, SEGMENT* textBlock);
// After the inline graphic `anchor` moved: every line of the text block whose inline-graphic
// word names the list `position` lies in is invalidated; the anchored object is marked, its
// old and new areas invalidated, and it is drawn with the object drawer of `device`. `old` is
// its record before the move (null: none).
[[nodiscard]] lc::ErrCode InvalidateInlineAnchors(SEGMENT* anchor, const SEGPOS* position,
                                                  PUBCONTEXT* ctx, const SEGMENT* old,
                                                  const TextDrawDevice& device);

// The program-wide vertical-text mode of the block being drawn.
[[nodiscard]] bool IsDrawingVerticalText();
// The line pieces the walks have drawn (imaged or greeked) since the program started: what a
// paint cost in lines (tests and benchmarks).
[[nodiscard]] std::uint64_t TextPiecesDrawn();
// The program-wide output suppression (hit testing images lines without drawing them).
[[nodiscard]] bool IsTextOutputSuppressed();
void SetTextOutputSuppressed(bool on);
