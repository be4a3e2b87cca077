// The line image: one composed line rebuilt for drawing, printing and hit testing -- the bytes
// to output, the device advance of every slot, the runs of one character spec and the CJK
// annotation spans -- in one movable, zero-filled block of the memory library.
//
//   HGLOBAL image = AllocLineImage(0, LineImageSlotCapacity(chars, trailing), kLineImageRuns, 1);
//   if (!image) return;                                  // no memory: the line is skipped
//   LineImageHeader* h = LockLineImage(image);           // array places set for this lock
//   ... h->slotCounts[i], h->advances[s], h->bytes[s], h->runs[r] ...
//   UnlockLineImage(image);                              // the arrays may move from here on
//   if (GrowLineImage(image, LineImageGrowth::Runs) != lc::kNoErr) ...  // unlocked only
//   FreeLineImage(image);
//
// The block holds the header, then five arrays, each starting on an 8-byte boundary:
//   1. slot counts  one byte per output character: the slots it takes (1, or 2 for a
//                   double-byte character); 255 after the last character
//   2. advances     one signed 32-bit device advance per slot
//   3. bytes        one output byte per slot (a double-byte character has its two bytes)
//   4. annotations  one LineAnnotation per CJK annotation span
//   5. runs         one LineImageRun per run
// Growing the block moves the arrays, so their places live in the header and are recomputed
// by every lock; a pointer into the block is good only until its unlock. The block never
// leaves the process, so its records are plain structs in their fields' order.
#pragma once

#include "foundation/ScaledMath.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "text/TextSpecs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Capacities at allocation and growth steps.
inline constexpr std::int32_t kLineImageRuns = 50;          // runs at allocation, and per step
inline constexpr std::int32_t kLineImageSpareSlots = 10;    // spare slots, and per step
inline constexpr std::int32_t kLineImageAnnotationStep = 5;
inline constexpr std::int32_t kLeaderImageSlots = 128;      // a tab-leader image: 1 run, no
                                                            // annotation
inline constexpr std::uint8_t kSlotCountEnd = 255;          // ends the slot-count array

// Header flags word.
inline constexpr std::uint16_t kLineImageVertical = 0x0001;     // the story is set vertically
inline constexpr std::uint16_t kLineImageAnnotation = 0x0002;   // an annotation's own image
inline constexpr std::uint16_t kLineImageAnnotationKind2 = 0x0004;
inline constexpr std::uint16_t kLineImagePageNumber = 0x0008;   // holds a page number

// Run flags word.
inline constexpr std::uint16_t kRunDoubleByte = 0x0001;
inline constexpr std::uint16_t kRunAnnotationText = 0x0002;   // runs of annotation images
inline constexpr std::uint16_t kRunFixedSpace = 0x0004;       // drawn blank
inline constexpr std::uint16_t kRunBracketRule = 0x0010;
inline constexpr std::uint16_t kRunFontDoubleByte = 0x0020;
inline constexpr std::uint16_t kRunInlineGraphic = 0x0040;    // one inline graphic (byte 17)

// The paragraph's values that drawing and justification read, copied by GetParaDrawInfo.
struct LineParaDrawInfo {
    // ParaSpec words 24-35: word spacing minimum, maximum, desired (percent of the natural
    // space), then letter spacing minimum, maximum, desired (percent of the space width).
    std::int16_t spacing[6];
    // ParaSpec words 80-87: double-byte spacing minimum, maximum, desired (percent of the full
    // width), then the paragraph break options; bit 0 of its low byte turns on the builder's
    // extra-spacing mode, bit 5 leaves the annotation height out of vertical placement.
    std::int16_t cjk[4];
    std::int16_t word88Twips;   // ParaSpec word 88, doubled (tenths of a point to twips)
    std::int16_t gridTwips;     // ParaSpec word 90, doubled: the grid height
    std::uint8_t modeBits;      // GetParaModeBits
};

// Indexes into LineParaDrawInfo::spacing and ::cjk.
inline constexpr int kWordSpacingMin = 0, kWordSpacingMax = 1, kWordSpacingDesired = 2;
inline constexpr int kLetterSpacingMin = 3, kLetterSpacingMax = 4, kLetterSpacingDesired = 5;
inline constexpr int kCjkSpacingMin = 0, kCjkSpacingMax = 1, kCjkSpacingDesired = 2;
inline constexpr int kCjkBreakOptions = 3;

// One run of one character spec.
struct LineImageRun {
    lc::TypeSpec spec;               // copied from the type run; spec.runLength holds the
                                     // run's number of slots
    std::int32_t xShift;             // device x moved before the run (page-number alignment)
    std::int32_t reserved;           // 0
    std::int32_t letterSpacing;      // 1 when the drawing code may letter-space the run
    std::int16_t baselineShift;      // device y, signed
    std::int32_t width;              // sum of the run's advances, justification included
    std::int32_t spaceWidth;         // a space, or the full width of a double-byte character
                                     // in a double-byte run
    std::int16_t spaceCount;         // spaces in the run
    std::int16_t lineSpaceCount;     // spaces in the line (first run only)

    // Justification, 16.16 increments truncated toward zero whose integer parts are handed
    // out with the steppers' remainders one unit at a time, so that the units add up exactly
    // to the run's share (RunExtraStepper below walks them):
    //   - single-byte run: every slot with a nonzero advance, up to charStep.divisor of them,
    //     takes charExtra; such a slot holding a space, up to spaceStep.divisor of them, also
    //     takes spaceExtra;
    //   - double-byte run: every character, up to spaceStep.divisor of them, takes
    //     spaceExtra (the per-gap increment); charExtra is 0.
    // The counts leave out the line's last character; a fixed-space run takes nothing.
    std::int32_t charExtra;
    std::int32_t spaceExtra;
    lc::SpreadStep charStep;
    lc::SpreadStep spaceStep;

    std::int16_t lineCharCount;      // characters of the line (first run only)
    std::int32_t trackAdvance;       // device units per character
    std::int32_t trackWidth;         // what tracking and kerning added to the width
    std::int32_t trackRemainder;     // thousandths
    // Font values for the drawing code.
    std::int16_t fontMetric[2];      // two words of the text metrics
    std::int16_t fontAscent;
    std::int16_t fontHeight;         // ascent + descent
    std::int16_t charHeight;
    std::int16_t lastCjkClass;       // of the last double-byte character, -1 before any
    std::int16_t cjkExtra;
    std::uint16_t flags;             // kRun... masks
    // An inline-graphic run (kRunInlineGraphic): the key of its anchored object, -1 when none
    // was found; its fontHeight and fontAscent hold the object's device height and that less
    // a third.
    std::int32_t anchorKey;
};

// One CJK annotation span.
struct LineAnnotation {
    std::int32_t firstByte;          // offset of the span's first base byte in the byte array
    std::int32_t runIndex;           // run where the span starts
    std::uint8_t range[64];          // copy of the range-attribute record (type 50)
};
static_assert(sizeof(LineAnnotation) == 72);

struct LineImageHeader {
    HDC dc;                          // the output device context the image was measured for
    std::int32_t baselineY;          // device y (a 16-bit value)
    std::int16_t ascent;             // the line's baseline distance as a device length
    std::int16_t reserved;           // 0
    std::int16_t height;             // device height of the line
    std::int32_t leftX;              // device x of the line rectangle's left edge
    std::int32_t slotCount;          // slots used
    std::int32_t slotCapacity;
    std::int16_t spaceWidthPage;     // the last run's space width in page units
    std::int32_t spareSlots;
    LineParaDrawInfo para;
    std::int32_t firstGlyphX;        // annotation images centre with it
    std::int16_t annotationHeight;   // tallest annotation, device
    std::int32_t annotationCapacity;
    std::int32_t annotationCount;
    std::uint16_t flags;             // kLineImage... masks
    std::int32_t runCount;
    std::int32_t runCapacity;
    // Nonzero for a kept copy (KeptLineImage): names its arrays, which never change, for as
    // long as the program runs; 0 for an image that is built into again.
    std::uint32_t keptSerial;

    // Places of the arrays, set by every LockLineImage and good until its unlock.
    std::uint8_t* slotCounts;
    std::int32_t* advances;
    std::uint8_t* bytes;
    LineAnnotation* annotations;
    LineImageRun* runs;
};

// The slot capacity of a piece's image: its characters less the trailing spaces that are not
// imaged, plus 1, made even, plus the spare slots. Negative counts count as 0.
[[nodiscard]] std::int32_t LineImageSlotCapacity(std::int32_t charCount, std::int32_t trailing);

// A zero-filled line image with the capacities given, or 0 when memory runs out or a capacity
// is negative or too large for the block. With `reuse` (an unlocked image) that block is
// resized and cleared instead and `reuse` is answered; when it cannot be, `reuse` is left as
// it was and 0 is answered.
[[nodiscard]] HGLOBAL AllocLineImage(HGLOBAL reuse, std::int32_t slots, std::int32_t runs,
                                     std::int32_t annotations);

// Locks the image and answers its header with the array places set, or null for a handle
// that is not a line image (nothing locked then).
[[nodiscard]] LineImageHeader* LockLineImage(HGLOBAL image);
void UnlockLineImage(HGLOBAL image);

enum class LineImageGrowth { Slots, Runs, Annotations };

// Grows one array of an unlocked image by its step (10 slots, 50 runs or 5 annotations) and
// moves the arrays after it; every used entry keeps its value, new entries are zero. On
// failure (kErrNoMemory, or kErrLockFailed while locked, kErrBadHandle for a stale handle)
// the image is as it was.
[[nodiscard]] lc::ErrCode GrowLineImage(HGLOBAL image, LineImageGrowth kind);

// Frees an unlocked image; 0 is ignored.
void FreeLineImage(HGLOBAL image);

// A copy of a line image kept outside the memory library's blocks (the line image cache):
// the capacities cut to what the image uses, the arrays in the same layout. Its header's
// array places are set by Header() and stay good while the copy lives unchanged.
class KeptLineImage {
public:
    KeptLineImage() = default;
    // Copies the locked image `h`; an empty copy when `h` is null or its counts are not
    // within its capacities.
    explicit KeptLineImage(const LineImageHeader* h);
    [[nodiscard]] bool Empty() const { return m_words.empty(); }
    [[nodiscard]] LineImageHeader* Header();
    [[nodiscard]] std::size_t Bytes() const { return m_words.size() * sizeof(std::uint64_t); }

private:
    std::vector<std::uint64_t> m_words;
};

// Copies the paragraph's drawing values into `out`.
void GetParaDrawInfo(const lc::ParaSpec& para, LineParaDrawInfo* out);

// Hands out the justification units of one run character by character, in the run's order,
// without changing the run: the drawing code and line justification walk a run with it.
//
//   RunExtraStepper step;
//   StartRunExtras(run, &step);
//   for (each character c of the run, its slots at s)
//       x += advance(c) + NextCharExtra(&step, &bytes[s], &advances[s], slotCount(c));
struct RunExtraStepper {
    lc::SpreadStep space;
    lc::SpreadStep gap;
    std::int32_t spaceWhole;
    std::int32_t gapWhole;
    std::int32_t spacesLeft;
    std::int32_t gapsLeft;
    bool doubleByte;
};
void StartRunExtras(const LineImageRun& run, RunExtraStepper* out);
// The extra device units after the run's next character, given its bytes and slot advances
// (`slots` of each: 1, or 2 for a double-byte character). Characters past the counted ones
// get 0.
[[nodiscard]] std::int32_t NextCharExtra(RunExtraStepper* step, const std::uint8_t* bytes,
                                         const std::int32_t* advances, std::int32_t slots);
