// Building the line image of one composed line piece from the story text (LineImage.h holds
// the block itself): the output bytes with the special codes replaced, case changed and a
// hyphen added, split into runs of one character spec, with the device advance of every slot,
// run widths, baseline shifts, fixed spaces, inline graphics, page numbers and CJK annotation
// spans; the line's leftover width then goes to line justification.
//
//   HGLOBAL image = BuildLineImage(storage, line, firstPos, rect, block);
//   if (!image) return;                          // no memory or a store error: skip the line
//   LineImageHeader* h = LockLineImage(image);
//   const std::int32_t x = h->leftX + ImageXOfChar(h, 3);
//   UnlockLineImage(image);
//   // the shared image stays with the builder; a private one (storage flag
//   // kStoryPrivateLineImages) is the caller's: FreeLineImage(image).
//
// The image is in the current output's units (the screen at the view's zoom, the printer while
// printing); page units are converted with the current publication's view transform. Each
// character stands where composition measured it: the builder keeps the line's running x in
// the measuring font's widths at the target (word spaces at the paragraph's desired width,
// letter spacing and track, pair kerning, the rule set's double-byte spacing), converts it to
// device x and rounds it there, and a slot's advance is the rounded x after its character less
// the one before, so the rounding never builds up along a line. The display fonts give the
// glyphs, the metrics and what composition does not measure as shown (page numbers, inline
// graphics, fixed spaces, the hyphen of a break). The line's leftover (its rectangle's device
// width less the run widths and less what composition measured after the imaged characters)
// goes to line justification, so a line comes out as wide as its piece.
#pragma once

#include "compose/ComposedRecords.h"
#include "compose/LineImage.h"

#include "foundation/Geometry.h"
#include "platform/base/PlatformTypes.h"
#include "text/TextSpecs.h"

#include <cstdint>

struct StoryStorage;
class FontObject;
struct LineImageBuilder;

// The story storage's flags bit that asks for an image block of the line's own instead of the
// shared one that is reused from build to build.
inline constexpr std::int16_t kStoryPrivateLineImages = 0x0200;

// Pair kerning is applied on the screen only to lines at least this many device pixels high;
// when printing always.
inline constexpr std::int32_t kScreenKernMinHeight = 12;

// The master-page markers FormatPageNumberOf answers for a block on a master.
inline constexpr std::int32_t kLeftMasterMarker = 0x7FF0;
inline constexpr std::int32_t kRightMasterMarker = 0x7FF1;

// ---- building ----

// The image of one line piece: `line` is its record, `firstPos` the story position of its
// first character, `rect` its rectangle in page units (left = block left + line.x, top =
// block top + the row's y, right = left + line.width, bottom = top + the row height), `block`
// the record of the text block it lies in. Answers the image unlocked, justified, or 0 when
// memory runs out or the story cannot be read (a shared block that fails to resize is freed).
[[nodiscard]] HGLOBAL BuildLineImage(StoryStorage* storage, const LineRecord& line,
                                     std::int32_t firstPos, const ShortRect& rect,
                                     const StoryBlockRecord& block);

// The shared image block (0 when none), and freeing it (shutdown, tests).
[[nodiscard]] HGLOBAL SharedLineImage();
void FreeSharedLineImage();

// ---- reading an image ----

// Device x of character `charIndex` from the line's left edge, run x shifts and justification
// included (the units of RunExtraStepper, exactly as the runs are drawn); an index at or past
// the line's end gives the line's end.
[[nodiscard]] std::int32_t ImageXOfChar(const LineImageHeader* image, std::int32_t charIndex);
// ImageXOfChar on an unlocked image: locks, asks, unlocks (0 for a handle that is not an image).
[[nodiscard]] std::int32_t LineImageOffsetAt(HGLOBAL image, std::int32_t charIndex);

// The advances of the characters of run `run` in slots [firstSlot, firstSlot + count) (slots
// are image-wide indexes; in a double-byte run a pair takes two), justification included as
// RunExtraStepper hands it out. A pair adds its two slot values and the full width.
[[nodiscard]] std::int32_t SumAdvances(const LineImageHeader* image, std::int32_t run,
                                       std::int32_t firstSlot, std::int32_t count);
// The advance of the character holding image slot `slot` of run `run`, justification included
// (a double-byte character: its full width and two slot values). 0 outside the run.
[[nodiscard]] std::int32_t AdvanceAt(const LineImageHeader* image, std::int32_t run,
                                     std::int32_t slot);
// The slot value at `slot` in a double-byte run (the CJK spacing kept there), else 0.
[[nodiscard]] std::int32_t RunExtraAt(const LineImageHeader* image, std::int32_t run,
                                      std::int32_t slot);
// The first slot of run `run` (the slot counts of the runs before it).
[[nodiscard]] std::int32_t RunFirstSlot(const LineImageHeader* image, std::int32_t run);

// ---- tab leaders and annotations ----

// A one-run image of the leader of `stop` (its leader index into the publication's leader
// table) in the font of `spec`: the pattern is repeated on multiples of its width counted
// from `leftX` between the start and `rightLimit` less one point. *startX (device) comes in as
// the end of the text before the tab and goes out as the x of the first pattern (also the
// image's leftX); the leader starts at `leftX`, or one point after the text when the text
// comes closer to it than that. 0 when there is nothing to draw (no pattern, an all-space
// pattern, no room) or memory fails.
[[nodiscard]] HGLOBAL BuildLeaderImage(const lc::TabStop& stop, const lc::TypeSpec& spec,
                                       std::int32_t leftX, std::int32_t* startX,
                                       std::int32_t rightLimit);

// A separate image of annotation `annotation` of the locked image `base` over its base text
// from slot `firstSlot` of run `baseRun` (kinds 1 text above, 2 beside, 3 emphasis marks,
// 4 two lines); its first-glyph x is relative to the base text's left. 0 when memory fails
// or the record asks for nothing.
[[nodiscard]] HGLOBAL BuildAnnotationImage(const LineImageHeader* base, std::int32_t baseRun,
                                           const LineAnnotation& annotation,
                                           std::int32_t firstSlot);
// The device width of the base text under an annotation (kind 2: the base run's ascent, or
// its height in a vertical line).
[[nodiscard]] std::int32_t AnnotationBaseWidth(const LineImageHeader* base, std::int32_t run,
                                               const LineAnnotation& annotation,
                                               std::int32_t firstSlot);

// ---- small operations ----

// The output byte of special code `code` in a font of `codePage` without appending: codes 4,
// 5, 6, 10, 11, 15, 16 mapped, 223 itself; every other code a space.
[[nodiscard]] std::uint8_t SpecialCharGlyph(std::uint8_t code, std::int16_t codePage);
// A shared 2-byte buffer holding `code`: one byte for codes below 256, else the high byte then
// the low byte; *length (may be null) gets 1 or 2. Good until the next call.
[[nodiscard]] const std::uint8_t* CharCodeBytes(std::uint16_t code, std::int32_t* length);
// 1 when the character class marks `byte` as a lower-case letter and either `codePage` is 0
// or the byte is below 128.
[[nodiscard]] int IsLowerCaseLetter(std::uint8_t byte, std::int16_t codePage);
// 1 when the classes differ and one of them is 40 (the bracket class).
[[nodiscard]] int IsParenPair(std::int16_t classA, std::int16_t classB);

// ---- the builder's steps (BuildLineImage runs them; exposed for the CJK and leader code) ----

// Replaces, appends or images special code `code` (class bit 0x40).
[[nodiscard]] lc::ErrCode ImageSpecialChar(LineImageBuilder* b, std::uint8_t code);
// Appends the page number (or master marker) of the block, aligning right or centred pieces.
[[nodiscard]] lc::ErrCode ImagePageNumber(LineImageBuilder* b);
// Images the double-byte characters from the builder's position on while they last (at most
// `limit` bytes); *used the bytes taken.
[[nodiscard]] lc::ErrCode ImageDoubleByteChars(LineImageBuilder* b, const std::uint8_t* text,
                                               std::int32_t limit, std::int32_t* used);
// Opens an annotation span at the current slot for range-attribute record `range` (64 bytes),
// closing the open one first.
[[nodiscard]] lc::ErrCode AddAnnotation(LineImageBuilder* b, const std::uint8_t* range);
// Sets the open span's length to the base bytes written since it opened.
void CloseAnnotationSpan(LineImageBuilder* b);
// Case and baseline shift of the current run: upper-cased for all caps or a small-caps part,
// superscript / subscript / baseline shift in device y.
void ApplyCaseAndShift(LineImageBuilder* b);
// 1 when the font of the current character of a CJK font pair differs from the last one.
[[nodiscard]] int FontPairChanged(const LineImageBuilder* b);
// Stores a double-byte character: two bytes, the two slot advances, slot count 2.
[[nodiscard]] lc::ErrCode AppendCharPair(LineImageBuilder* b, std::uint8_t lead,
                                         std::uint8_t trail, std::int32_t before,
                                         std::int32_t after);
