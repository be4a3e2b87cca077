// Line output: puts the image of one line piece (LineImage.h, built by LineImageBuild.h) on
// the current output. The runs go through the run drawer of the current text drawing device
// (TextDrawCallbacks.h: the screen's, or the PostScript run writer below); CJK annotations are imaged apart and drawn above or
// beside their base text; tab leaders, paragraph rules and range boxes become temporary line
// and box page objects drawn through the ordinary object-drawing path (or the PostScript
// object writer); inline graphics are moved into the line and drawn with the object drawer.
// It also reports every colour a text block's text uses.
//
//   LineWalk walk{};                         // TextBlockDraw.h walks the block's lines
//   ... image = BuildLineImage(...); h = LockLineImage(image);
//   DrawTabLeader(&walk.leader, storage, h, line, rect, position, block);
//   DrawRangeBoxes(storage, h, line, position, rect, block);
//   DrawAnnotations(h, clip, storage, block, 0, screen, matrix, kAllAboveAnnotations);
//   DrawImageRuns(h, clip, storage, block, 0, screen, matrix);
//
// Device values are those of the image (pixels of the output); page values are twips.
#pragma once

#include "compose/ComposedRecords.h"
#include "compose/LineImage.h"
#include "compose/TextDrawCallbacks.h"

#include "foundation/Geometry.h"
#include "foundation/Matrix.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "text/TextSpecs.h"

#include <cstddef>
#include <cstdint>

struct SEGMENT;
struct StoryStorage;

// ---- the leader state a walk carries from piece to piece ----

struct LeaderState {
    std::int32_t pending;      // nonzero while a leader waits for the next piece
    std::int32_t startX;       // device x where the leader starts
    std::int16_t height;       // device height of the line it belongs to
    std::int16_t tabNumber;    // the tab stop (1-based, flags A bits 11-15)
    lc::TypeSpec spec;         // the type of the character before the tab
};

// ---- the range box record (the story's character-feature runs, 34 bytes) ----
//   0   2  run length
//   6   1  fill byte          -> box fill
//   8   1  fill byte          -> box stroke style
//   10  2  fill colour        -> box object colour (word 4)
//   12  2  line colour        -> box line colour (word 40)
//   14  2  fill tint          -> box object tint (word 224)
//   16  2  line tint          -> box line tint (word 44)
//   20  8  insets left, top, right, bottom (twips)
//   28  4  the box's line weight
// A run has a box when either fill byte or the 32-bit value is nonzero.
inline constexpr std::size_t kBoxFillAt = 6;
inline constexpr std::size_t kBoxStrokeAt = 8;
inline constexpr std::size_t kBoxFillColorAt = 10;
inline constexpr std::size_t kBoxLineColorAt = 12;
inline constexpr std::size_t kBoxFillTintAt = 14;
inline constexpr std::size_t kBoxLineTintAt = 16;
inline constexpr std::size_t kBoxInsetsAt = 20;
inline constexpr std::size_t kBoxWeightAt = 28;

// The box is 110 % of the type size high, five sixths of it above the baseline.
inline constexpr std::int32_t kBoxHeightPercent = 110;

// DrawAnnotations `which`: every annotation drawn above its base (kinds 1 and 3).
inline constexpr std::int32_t kAllAboveAnnotations = -1;

// Lead byte of the NEC extension characters of Shift-JIS fonts, written as runs of their own.
inline constexpr std::uint8_t kNecExtensionLead = 135;

// ---- runs ----

// Draws every run of the locked image: x from the image's left edge and first-glyph offset,
// each run at its x shift and baseline shift; inline-graphic runs draw their anchored object,
// fixed-space runs their annotations. `screen` is nonzero on the screen; `matrix` the text
// block's transform (null: none); `ignored` is not read. Answers the last run's character
// count.
std::int32_t DrawImageRuns(LineImageHeader* image, const ShortRect& clip, StoryStorage* storage,
                           SEGMENT* textBlock, std::int16_t ignored, std::int16_t screen,
                           const FIXMATRIX* matrix);

// Device y adjustment of run `run` in a vertical line or on a paragraph grid (annotation kind
// `kind`, 0 for base text).
std::int32_t VerticalRunOffset(const LineImageHeader* image, std::int32_t run,
                               std::int16_t kind);

// Draws annotations of the image: `which` kAllAboveAnnotations draws those of kinds 1 and 3,
// a run index those of kinds 2 and 4 anchored on that run.
void DrawAnnotations(LineImageHeader* image, const ShortRect& clip, StoryStorage* storage,
                     SEGMENT* textBlock, std::int16_t ignored, std::int16_t screen,
                     const FIXMATRIX* matrix, std::int32_t which);

// Device x (from the image's text start) of the annotation's first base character.
std::int32_t AnnotationBaseX(const LineImageHeader* image, std::int32_t run,
                             std::int32_t firstBaseByte);

// ---- tab leaders ----

// Per piece, before its runs: draws a pending leader up to this piece and makes this piece's
// own leader pending when it ends at a tab stop. `lineRect` is the piece's page rectangle,
// `position` the story position of its first character.
void DrawTabLeader(LeaderState* leader, StoryStorage* storage, LineImageHeader* image,
                   const LineRecord& line, const ShortRect& lineRect, std::int32_t position,
                   const SEGMENT* textBlock);
// Draws the leader of tab stop `tabNumber` of the paragraph at `position` from device x
// `startX` to `rightX` in the type `spec`, on the baseline of `image`; `leftX` is the block's
// left edge on the device (the leader pattern is aligned on it).
void DrawLeader(std::int32_t leftX, LineImageHeader* image, std::int32_t startX,
                std::int32_t tabNumber, std::int32_t rightX, const lc::TypeSpec& spec,
                StoryStorage* storage, std::int32_t position, const SEGMENT* textBlock);
// The type of the character before the tab that ends the piece: at the piece's start when it
// has fewer than 2 characters, else at start + length - 2.
[[nodiscard]] lc::ErrCode SpecBeforeTab(StoryStorage* storage, const LineRecord& line,
                                        std::int32_t position, lc::TypeSpec* out);

// ---- paragraph rules ----

// Rule-flag bits: the line carries the rule above / below of its paragraph.
inline constexpr std::uint16_t kRuleFlagAbove = 0x0001;
inline constexpr std::uint16_t kRuleFlagBelow = 0x0002;

// The per-block wrap list RuleInterval opens (kept open for the rest of the block).
struct BlockListHolder {
    HSTORELIST list = 0;
    std::int16_t listId = -1;
};
// Closes the list the holder opened.
void ReleaseBlockList(BlockListHolder* holder);

// Draws the rules of line `lineIndex`: `ruleFlags` are those its paragraph has
// (ParaRuleFlags), `baseline` the page y of its baseline, `base` the block's base bounds.
[[nodiscard]] lc::ErrCode DrawParagraphRules(StoryStorage* storage, const StoryBlockRecord& block,
                                             BlockListHolder* holder, std::int32_t lineIndex,
                                             const ShortRect& clip, const ShortRect& lineRect,
                                             const ShortRect& base, std::int16_t baseline,
                                             std::uint16_t ruleFlags, const lc::ParaSpec& para,
                                             const SEGMENT* textBlock);
// Bit 0 when line `lineIndex` is the first of its paragraph, bit 1 when it is the last; the
// rectangle's right edge is moved to the end of its row's last piece. *out 0 on a store error.
[[nodiscard]] lc::ErrCode RuleLineFlags(StoryStorage* storage, std::int32_t lineIndex,
                                        ShortRect* rect, std::uint16_t* out);
// The wrap interval (page x extent, from the block's left edge added in) holding page x `x`
// over the line's band; top and bottom are the line rectangle's.
[[nodiscard]] lc::ErrCode RuleInterval(StoryStorage* storage, const StoryBlockRecord& block,
                                       BlockListHolder* holder, const ShortRect& lineRect,
                                       const ShortRect& base, ShortRect* out, std::int16_t x);
// Draws one rule over `interval` (or the column `base` when the record asks for it): nothing
// when the extent is narrower than its two indents. `lineHeight` moves an automatic rule
// below down from the interval's top.
[[nodiscard]] lc::ErrCode DrawRule(const lc::ParaRule& rule, const ShortRect& clip,
                                   const ShortRect& lineRect, const ShortRect& interval,
                                   const ShortRect& base, bool above, std::int16_t baseline,
                                   const SEGMENT* textBlock);
// Moves the rectangle so that its top left corner is at (x, y), keeping its size.
void MoveRectTo(ShortRect* rect, std::int16_t x, std::int16_t y);

// ---- range boxes and inline graphics ----

// Draws the boxes of the character-feature runs over the piece's characters.
[[nodiscard]] lc::ErrCode DrawRangeBoxes(StoryStorage* storage, const LineImageHeader* image,
                                         const LineRecord& line, std::int32_t position,
                                         const ShortRect& lineRect, const SEGMENT* textBlock);
// Draws the anchored object `anchorKey` of the story's inline-object list with its left edge
// at page x and its baseline at page y.
[[nodiscard]] lc::ErrCode DrawInlineGraphic(StoryStorage* storage, std::int32_t anchorKey,
                                            std::int32_t storyId, std::int16_t x,
                                            std::int16_t y, const ShortRect& clip,
                                            SEGMENT* textBlock, const FIXMATRIX* matrix);

// ---- PostScript text ----

// One run as the PostScript text writer receives it.
struct PSTextRun {
    std::int32_t size;              // twips (super/subscript and small caps applied)
    std::int32_t horizontalSize;    // twips: the size, or the set width applied
    std::int32_t x;                 // PostScript units
    std::int32_t y;
    std::int32_t track;             // track advance per character, PostScript units
    std::int32_t charExtra;         // justification extras scaled by the PostScript factor
    std::int32_t spaceExtra;
    std::int32_t width;             // the run's width, device units
    char faceName[66];              // "@" before a vertical double-byte face
    std::int16_t color;
    std::int16_t tint;
    std::uint16_t styleFlags;       // the low 9 bits of the run type's style word
    bool vertical;                  // a vertical double-byte run (size and width swapped)
    bool doubleByte;
    bool plainEncoding;             // "Symbol", or no extra to add
    std::int32_t groupCount;        // runs of the same font that open a group with this one
                                    // (0: no group opened here)
    std::int32_t byteCount;
    const std::uint8_t* bytes;
};

// The PostScript output the run writer and the object writer reach, installed by the print
// job; until then runs and objects go nowhere, coordinates stay as they are, the scale is 1.
struct PSTextOutput {
    lc::ErrCode (*writeText)(const PSTextRun& run);        // the CJK-aware text writer
    lc::ErrCode (*writeObject)(SEGMENT* object);           // one object, bracketed
    std::int32_t (*scaleCoord)(std::int32_t deviceValue);  // device to PostScript units
    Real (*scale)();                                       // the PostScript factor (16.16)
    std::int16_t (*colorMode)();                           // 1: composite colour
};
[[nodiscard]] PSTextOutput& CurrentPSTextOutput();
void ResetPSTextOutput();

// The PostScript run callback: a double-byte run in a Shift-JIS font (unless the run type's byte
// 37 has bit 0x20) is split between its NEC extension pairs and the others; each part, and any
// other run whole, goes to WriteRunPS.
std::int32_t WriteRunPSSplit(LineImageHeader* image, std::int32_t run, std::int32_t firstSlot,
                             std::int32_t x, std::int32_t y, const SEGMENT* textBlock);
// Writes `count` bytes of run `run` from slot `firstSlot` (-1: to the run's end) as one
// PostScript text record of device width `width` (-1: the run's).
std::int32_t WriteRunPS(LineImageHeader* image, std::int32_t run, std::int32_t firstSlot,
                        std::int32_t x, std::int32_t y, const SEGMENT* textBlock,
                        std::int32_t count = -1, std::int32_t width = -1);
// The runs from `firstRun` on with the font, style word and double-byte state of `firstRun`:
// *count their number, *start the first slot, *length their bytes.
void CountSameFontRuns(const LineImageHeader* image, std::int32_t firstRun, std::int32_t* count,
                       std::int32_t* start, std::int32_t* length);
// The PostScript object writer of DrawTextBlockPS (PostScriptTextDevice).
lc::ErrCode WriteObjectPS(SEGMENT* object);

// Whether output goes to PostScript now (DrawTextBlockPS raises it for one block).
[[nodiscard]] bool IsPSTextOutput();
void SetPSTextOutput(bool on);

// ---- colours ----

// Where the colour walks report: `forPrint` nonzero for the page being printed (colour and
// tint), else for the publication's colour list (the colour alone). Until one is installed
// nothing is recorded. A nonzero answer stops the walk and is answered.
using TextColourSink = lc::ErrCode (*)(std::int16_t color, std::int16_t tint,
                                       std::int16_t forPrint);
[[nodiscard]] TextColourSink& CurrentTextColourSink();

// Reports every colour the text of the block uses (type, range boxes, rules).
[[nodiscard]] lc::ErrCode ForEachTextBlockColour(SEGMENT* textBlock, std::int16_t forPrint);
[[nodiscard]] lc::ErrCode ForEachLineColour(StoryStorage* storage, const LineRecord& line,
                                            std::int32_t position, std::int16_t forPrint);
[[nodiscard]] lc::ErrCode ForEachRuleColour(StoryStorage* storage, std::int32_t lineIndex,
                                            const ShortRect& rect, std::uint16_t ruleFlags,
                                            const lc::ParaSpec& para, std::int16_t forPrint);
[[nodiscard]] lc::ErrCode NoteRuleColour(const lc::ParaRule& rule, std::int16_t forPrint);

// Whether a colour has a share in the current output: always on the screen; while printing
// every colour prints (separations choose their inks in the PostScript writer).
[[nodiscard]] bool ColourPrintsHere(std::int16_t color);
