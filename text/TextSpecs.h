// The three formatting records of text -- TypeSpec (characters), ParaSpec (paragraphs) and
// TabSpec (tab stops) -- the SpecTriple that holds all three, the mask convention for
// selections of mixed formatting, and the program's default formatting.
//
//   TypeSpec type;
//   ParaSpec para;
//   TabSpec tabs;
//   lc::InitDefaultTypeSpec(type);
//   lc::InitDefaultParaSpec(para, language, lc::MeasureSystem::Metric);
//   lc::ClearTabSpec(tabs);
//
// The records are stored in publication files (as run-list elements, inside style records,
// in the defaults record) and addressed by byte offset, so their layouts are fixed:
// little-endian, no padding, every field at the offset given beside it. Fields listed as one
// byte are never byte-swapped on a byte-order change; wider fields are swapped with exactly
// their widths.
//
// Word 0 of every record is the run length in characters when the record is an element of a
// run list; in a free-standing copy (defaults, typing attributes, style records, dialog
// records) it is 0. Comparisons of two records always start at byte 2.
//
// Lengths are in twips (1/1440 inch) unless a field says otherwise.
#pragma once

#include "foundation/ScaledMath.h"
#include "platform/base/ErrCode.h"
#include "store/TextSpecSizes.h"

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>

namespace lc {

static_assert(std::endian::native == std::endian::little,
              "the formatting records are little-endian in memory");

// ---- TypeSpec ------------------------------------------------------------------------------

// The character formatting of a run of characters: 38 bytes, 30 in stores of the plain
// record set (which lack bytes 30-37).
struct TypeSpec {
    std::uint16_t runLength;           //  0  characters of the run, 0 outside run lists
    std::int16_t font;                 //  2  index in the publication's font list, -1 none
    std::uint16_t size;                //  4  tenths of a point (120 = 12 pt)
    std::uint16_t leading;             //  6  tenths of a point; kLeadingAuto
    std::int16_t color;                //  8  index in the colour list; kColorPaper is reverse
    std::uint16_t styleBits;           // 10  kStyle... bits
    std::uint16_t setWidth;            // 12  horizontal scale in tenths of a percent;
                                       //     kSetWidthNormal
    std::int8_t track;                 // 14  kTrack... values
    std::uint8_t flags;                // 15  kTypeFlag... bits
    std::int16_t kerning;              // 16  manual kerning, kKerningMin..kKerningMax
    std::uint16_t smallCapsSize;       // 18  tenths of a percent of the type size
    std::uint16_t scriptSize;          // 20  superscript and subscript size, tenths of a
                                       //     percent of the type size
    std::uint16_t subscriptPosition;   // 22  downwards, tenths of a percent of the size
    std::uint16_t superscriptPosition; // 24  upwards, tenths of a percent of the size
    std::int16_t baselineShift;        // 26  twentieths of a point, positive = up
    std::int16_t tint;                 // 28  percent of the colour
    // Extended record set only from here.
    std::int16_t ruleSet;              // 30  index in the list of CJK line-breaking rule sets
    std::int8_t adjustments[5];        // 32  five percentage adjustments, -100..100
    std::uint8_t optionFlags;          // 37  check boxes of the type dialogs, 0x01-0x80
};

static_assert(sizeof(TypeSpec) == kTypeSpecSize && alignof(TypeSpec) == 2);
static_assert(offsetof(TypeSpec, font) == 2 && offsetof(TypeSpec, size) == 4 &&
              offsetof(TypeSpec, leading) == 6 && offsetof(TypeSpec, color) == 8 &&
              offsetof(TypeSpec, styleBits) == 10 && offsetof(TypeSpec, setWidth) == 12 &&
              offsetof(TypeSpec, track) == 14 && offsetof(TypeSpec, flags) == 15 &&
              offsetof(TypeSpec, kerning) == 16 && offsetof(TypeSpec, smallCapsSize) == 18 &&
              offsetof(TypeSpec, scriptSize) == 20 &&
              offsetof(TypeSpec, subscriptPosition) == 22 &&
              offsetof(TypeSpec, superscriptPosition) == 24 &&
              offsetof(TypeSpec, baselineShift) == 26 && offsetof(TypeSpec, tint) == 28 &&
              offsetof(TypeSpec, ruleSet) == 30 && offsetof(TypeSpec, adjustments) == 32 &&
              offsetof(TypeSpec, optionFlags) == 37);
static_assert(offsetof(TypeSpec, ruleSet) == kPlainTypeSpecSize,
              "the plain record set keeps exactly the fields before the CJK rule set");

inline constexpr std::int16_t kFontNone = -1;
// Leading and set width use their all-ones value for "automatic" and "normal (100 %)": these
// are not large numbers.
inline constexpr std::uint16_t kLeadingAuto = 0xFFFF;
inline constexpr std::uint16_t kSetWidthNormal = 0xFFFF;
// Colour 2 is the paper colour: reverse type is type in colour 2, with no bit of its own.
inline constexpr std::int16_t kColorPaper = 2;
inline constexpr std::int16_t kColorBlack = 3;

// Track values; kTrackNone means no track at all, not a looser one.
inline constexpr std::int8_t kTrackVeryTight = -2;
inline constexpr std::int8_t kTrackTight = -1;
inline constexpr std::int8_t kTrackNormal = 0;
inline constexpr std::int8_t kTrackLoose = 1;
inline constexpr std::int8_t kTrackVeryLoose = 2;
inline constexpr std::int8_t kTrackNone = 127;

// Byte 15. A run with kTypeFlagNoMerge is never extended or merged with a neighbour; style
// definitions and the end format of a story clear it in their copies. kTypeFlagCarriedOver is
// given to text inserted into the run.
inline constexpr std::uint8_t kTypeFlagNoMerge = 0x01;
inline constexpr std::uint8_t kTypeFlagNoBreak = 0x08;   // the characters stay on one line
inline constexpr std::uint8_t kTypeFlagCarriedOver = 0x10;

// Word 10. Superscript and subscript exclude each other, and so do all capitals and small
// capitals. kStyleNormalGroup is what the Normal command clears; its bits 0x0020 and 0x0040
// have no other meaning here.
inline constexpr std::uint16_t kStyleBold = 0x0001;
inline constexpr std::uint16_t kStyleItalic = 0x0002;
inline constexpr std::uint16_t kStyleUnderline = 0x0004;
inline constexpr std::uint16_t kStyleShadow = 0x0008;
inline constexpr std::uint16_t kStyleOutline = 0x0010;
inline constexpr std::uint16_t kStyleStrikethru = 0x0100;
inline constexpr std::uint16_t kStyleSuperscript = 0x0200;
inline constexpr std::uint16_t kStyleSubscript = 0x0400;
inline constexpr std::uint16_t kStyleAllCaps = 0x0800;
inline constexpr std::uint16_t kStyleSmallCaps = 0x1000;
inline constexpr std::uint16_t kStyleNormalGroup = 0x017F;

// Editable ranges.
inline constexpr std::int16_t kKerningMin = -1000;
inline constexpr std::int16_t kKerningMax = 1000;
inline constexpr std::uint16_t kRelativeSizeMin = 10;       // small capitals, super/subscript
inline constexpr std::uint16_t kRelativeSizeMax = 2000;
inline constexpr std::uint16_t kScriptPositionMax = 5000;   // from 0
inline constexpr std::int8_t kAdjustmentMin = -100;
inline constexpr std::int8_t kAdjustmentMax = 100;
inline constexpr std::int32_t kBaselineShiftTenthsMax = 16000;   // entered, from 0

// ---- ParaSpec ------------------------------------------------------------------------------

// The records below hold 32-bit fields at offsets that are not multiples of four, and a
// ParaSpec sits at offsets 2 mod 4 inside style and defaults records, so they are packed to
// two bytes. Copy their 32-bit fields out; never take their address.
#pragma pack(push, 2)

// A rule above or below a paragraph: 18 bytes.
struct ParaRule {
    std::uint16_t flags;       //  0  kRule... bits
    std::uint8_t lineKind;     //  2  with lineCode, an entry of the line-style list
    std::uint8_t byte3;        //  3  used by custom lines
    std::int32_t lineCode;     //  4  kind 0 with code 0 is no line
    std::int16_t color;        //  8  a rule of colour 0 has no line
    std::uint16_t tint;        // 10  percent, 0..100
    std::int16_t distance12;   // 12  -32767..32767
    std::int16_t distance14;   // 14  -32767..32767
    std::int16_t distance16;   // 16  kRuleDistanceAuto
};

// Three spacing percentages: lc::SpacingTriple (foundation/ScaledMath.h), whose layout the
// paragraph record relies on (checked below).

// The formatting of a paragraph: 92 bytes, 80 in stores of the plain record set (which lack
// bytes 80-91).
struct ParaSpec {
    std::uint16_t runLength;          //  0  characters of the run, 0 outside run lists
    std::uint8_t flags;               //  2  kParaFlag... bits
    std::uint8_t alignment;           //  3  kAlign... values
    std::uint8_t byte4;               //  4
    std::uint8_t language;            //  5  index in the language list of the paragraph dialog
    std::int32_t styleKey;            //  6  key of the paragraph's style, kStyleKeyNone
    std::int16_t leftIndent;          // 10
    std::int16_t firstIndent;         // 12  relative to the left indent; negative hangs
    std::int16_t rightIndent;         // 14
    std::int16_t spaceBefore;         // 16
    std::int16_t spaceAfter;          // 18
    std::int16_t sizeThreshold;       // 20  tenths of a point, with kParaFlagSizeThreshold
    std::uint16_t spacingPercent;     // 22  percent, spacing dialog
    SpacingTriple wordSpacing;        // 24  percent, 0..500
    SpacingTriple letterSpacing;      // 30  percent, -200..200
    std::int16_t tabInterval;         // 36  default tab-stop interval
    std::uint8_t byte38;              // 38  0
    std::uint8_t modeBits;            // 39  three-valued mode in bits 0-1, see SetParaModeBits
    std::uint16_t optionBits;         // 40  on/off options and two-bit counts
    std::int16_t gridSize;            // 42  tenths of a point, 0..13000, with kRuleAlignToGrid
    ParaRule ruleAbove;               // 44
    ParaRule ruleBelow;               // 62
    // Extended record set only from here.
    SpacingTriple doubleByteSpacing;  // 80  percent, -200..200, between double-byte characters
    std::uint16_t breakOptions;       // 86  paragraph break options
    std::int16_t optionCount88;       // 88  0 = off
    std::int16_t optionCount90;       // 90  0 = off
};

#pragma pack(pop)

inline constexpr std::size_t kParaRuleSize = 18;
static_assert(sizeof(ParaRule) == kParaRuleSize && alignof(ParaRule) == 2);
static_assert(offsetof(ParaRule, lineKind) == 2 && offsetof(ParaRule, byte3) == 3 &&
              offsetof(ParaRule, lineCode) == 4 && offsetof(ParaRule, color) == 8 &&
              offsetof(ParaRule, tint) == 10 && offsetof(ParaRule, distance12) == 12 &&
              offsetof(ParaRule, distance14) == 14 && offsetof(ParaRule, distance16) == 16);
static_assert(sizeof(SpacingTriple) == 6 && alignof(SpacingTriple) == 2 &&
              offsetof(SpacingTriple, maximum) == 2 && offsetof(SpacingTriple, desired) == 4);
static_assert(sizeof(ParaSpec) == kParaSpecSize && alignof(ParaSpec) == 2);
static_assert(offsetof(ParaSpec, flags) == 2 && offsetof(ParaSpec, alignment) == 3 &&
              offsetof(ParaSpec, byte4) == 4 && offsetof(ParaSpec, language) == 5 &&
              offsetof(ParaSpec, styleKey) == 6 && offsetof(ParaSpec, leftIndent) == 10 &&
              offsetof(ParaSpec, firstIndent) == 12 && offsetof(ParaSpec, rightIndent) == 14 &&
              offsetof(ParaSpec, spaceBefore) == 16 && offsetof(ParaSpec, spaceAfter) == 18 &&
              offsetof(ParaSpec, sizeThreshold) == 20 &&
              offsetof(ParaSpec, spacingPercent) == 22 &&
              offsetof(ParaSpec, wordSpacing) == 24 && offsetof(ParaSpec, letterSpacing) == 30 &&
              offsetof(ParaSpec, tabInterval) == 36 && offsetof(ParaSpec, byte38) == 38 &&
              offsetof(ParaSpec, modeBits) == 39 && offsetof(ParaSpec, optionBits) == 40 &&
              offsetof(ParaSpec, gridSize) == 42 && offsetof(ParaSpec, ruleAbove) == 44 &&
              offsetof(ParaSpec, ruleBelow) == 62 &&
              offsetof(ParaSpec, doubleByteSpacing) == 80 &&
              offsetof(ParaSpec, breakOptions) == 86 && offsetof(ParaSpec, optionCount88) == 88 &&
              offsetof(ParaSpec, optionCount90) == 90);
static_assert(offsetof(ParaSpec, doubleByteSpacing) == kPlainParaSpecSize,
              "the plain record set keeps exactly the fields before the third spacing triple");

// Byte 2. kParaFlagsMarkerSetting is a two-bit setting: when a style change alters it (or the
// language), the special marker characters of those paragraphs are removed.
inline constexpr std::uint8_t kParaFlagSizeThreshold = 0x01;
inline constexpr std::uint8_t kParaFlagsMarkerSetting = 0x30;

// Byte 3.
inline constexpr std::uint8_t kAlignLeft = 0;
inline constexpr std::uint8_t kAlignRight = 1;
inline constexpr std::uint8_t kAlignCenter = 2;
inline constexpr std::uint8_t kAlignJustify = 3;
inline constexpr std::uint8_t kAlignForceJustify = 4;

inline constexpr std::int32_t kStyleKeyNone = -1;

// Byte 39, bits 0-1: bit 0 set is mode 2, else bit 1 set is mode 0, else mode 1.
inline constexpr std::uint8_t kParaModeBit2 = 0x01;
inline constexpr std::uint8_t kParaModeBit0 = 0x02;

// Rule flags. kRuleAlignToGrid is always set or cleared in both rules of a paragraph.
inline constexpr std::uint16_t kRuleOn = 0x0001;
inline constexpr std::uint16_t kRuleChoice = 0x0002;   // a two-way choice of the rules dialog
inline constexpr std::uint16_t kRuleAlignToGrid = 0x0004;
inline constexpr std::int16_t kRuleDistanceAuto = -1;

// ---- TabSpec -------------------------------------------------------------------------------

// One tab stop: 4 bytes.
struct TabStop {
    std::int16_t position;   // 0  twips
    std::uint8_t kind;       // 2
    std::uint8_t leader;     // 3  index in the publication's table of kMaxLeaders leaders
};

inline constexpr std::size_t kMaxTabStops = 40;

// The tab stops of a paragraph: 164 bytes in both record sets. The stops are sorted by
// position; entries from `count` on mean nothing.
struct TabSpec {
    std::uint16_t runLength;        // 0  characters of the run, 0 outside run lists
    std::uint8_t byte2;             // 2
    std::uint8_t count;             // 3  stops in use, at most kMaxTabStops
    TabStop stops[kMaxTabStops];    // 4
};

static_assert(sizeof(TabStop) == 4 && offsetof(TabStop, kind) == 2 &&
              offsetof(TabStop, leader) == 3);
static_assert(sizeof(TabSpec) == kTabSpecSize && alignof(TabSpec) == 2);
static_assert(offsetof(TabSpec, byte2) == 2 && offsetof(TabSpec, count) == 3 &&
              offsetof(TabSpec, stops) == 4);

// Leaders: two characters each, 0-3 fixed, the others taken by custom leaders as typed. A tab
// ruler refuses a 41st stop with kErrTooManyTabStops, and a 33rd leader with alert
// kAlertTooManyLeaders and kErrTooManyLeaders.
inline constexpr std::size_t kMaxLeaders = 32;
inline constexpr std::size_t kFixedLeaders = 4;
inline constexpr ErrCode kErrTooManyTabStops = 8526;
inline constexpr ErrCode kErrTooManyLeaders = 5252;
inline constexpr std::int16_t kAlertTooManyLeaders = 8525;

// The stops in use. A count byte above kMaxTabStops (a damaged record) gives the 40 stops
// the record holds, never more.
[[nodiscard]] std::span<const TabStop> GetTabStops(const TabSpec& spec);

// ---- SpecTriple ----------------------------------------------------------------------------

// The three records back to back, as a style record holds them from its byte 2.
struct SpecTriple {
    TabSpec tab;     //   0
    ParaSpec para;   // 164
    TypeSpec type;   // 256
};

inline constexpr std::size_t kSpecTripleSize = 294;
// The same three in the plain record set: TabSpec 0, ParaSpec 164, TypeSpec 244.
inline constexpr std::size_t kPlainSpecTripleSize =
    kPlainTabSpecSize + kPlainParaSpecSize + kPlainTypeSpecSize;
static_assert(sizeof(SpecTriple) == kSpecTripleSize && alignof(SpecTriple) == 2);
static_assert(offsetof(SpecTriple, para) == 164 && offsetof(SpecTriple, type) == 256);
static_assert(kPlainSpecTripleSize == 274);

// ---- Comparison ----------------------------------------------------------------------------

// Whether the two records of `size` bytes are equal from byte 2 on: the run length never
// takes part. Records of fewer than 3 bytes are always equal.
[[nodiscard]] bool SameSpecBody(const void* a, const void* b, std::size_t size);
[[nodiscard]] bool SameSpecBody(const TypeSpec& a, const TypeSpec& b);
[[nodiscard]] bool SameSpecBody(const ParaSpec& a, const ParaSpec& b);
[[nodiscard]] bool SameSpecBody(const TabSpec& a, const TabSpec& b);

// ---- Masks ---------------------------------------------------------------------------------
//
// A mask is a record of the same type as the record it describes. In a read, a field whose mask
// is all ones (-1 for words, 0xFF for bytes, the bit set for flag bits) has one value over the
// whole selection; any other mask value means the field varies. In a write, the fields whose
// mask is all ones are applied. Word 0 of a mask means nothing.
//
//   TypeSpec spec, mask;
//   ... a range reader fills both ...
//   if (lc::IsUniform(mask.size)) ShowSize(spec.size);        // else show the field empty
//   if (lc::AreBitsUniform(mask.styleBits, kStyleBold)) ...

// Fills every byte with 0xFF: every field uniform (or applied).
void SetUniformMask(TypeSpec& mask);
void SetUniformMask(ParaSpec& mask);
void SetUniformMask(TabSpec& mask);
void SetUniformMask(SpecTriple& mask);

// Whether a mask field says "uniform": all of its bits are set.
template <std::integral T>
[[nodiscard]] constexpr bool IsUniform(T maskField)
{
    using Unsigned = std::make_unsigned_t<T>;
    return static_cast<Unsigned>(maskField) == std::numeric_limits<Unsigned>::max();
}

// Whether every bit of `bits` is set in the mask field `maskField`.
[[nodiscard]] constexpr bool AreBitsUniform(std::uint32_t maskField, std::uint32_t bits)
{
    return (maskField & bits) == bits;
}

// Whether every byte of the mask from byte 2 on is 0xFF (in a SpecTriple, every byte but the
// word 0 of each of its records).
[[nodiscard]] bool IsMaskFullyUniform(const TypeSpec& mask);
[[nodiscard]] bool IsMaskFullyUniform(const ParaSpec& mask);
[[nodiscard]] bool IsMaskFullyUniform(const TabSpec& mask);
[[nodiscard]] bool IsMaskFullyUniform(const SpecTriple& mask);

// ---- Field helpers -------------------------------------------------------------------------

// Sets the three-valued paragraph mode (0, 1 or 2) in bits 0-1 of byte 39; the other bits
// of the byte are kept. Another mode is refused with kErrRefused and the record is unchanged.
[[nodiscard]] ErrCode SetParaModeBits(ParaSpec& spec, std::int16_t mode);
// The mode in bits 0-1 of byte 39: bit 0 gives 2 (whatever bit 1 holds), else bit 1 gives
// 0, else 1.
[[nodiscard]] std::int16_t GetParaModeBits(const ParaSpec& spec);

// The baseline shift as entered: a distance of 0..kBaselineShiftTenthsMax tenths of a point
// upwards or downwards, stored as twice the tenths, negative for down (1.5 pt down is -30).
enum class ShiftDirection { Up, Down };
// Stores the entered shift in spec.baselineShift. A distance outside the range is refused
// with kErrRefused and the record is unchanged.
[[nodiscard]] ErrCode SetBaselineShift(TypeSpec& spec, std::int32_t tenths,
                                       ShiftDirection direction);
struct EnteredShift {
    std::int32_t tenths;
    ShiftDirection direction;
};
// The entered form of spec.baselineShift: the distance in tenths of a point (an odd stored
// value, which entering cannot give, is rounded half up) and its direction (Up for 0).
[[nodiscard]] EnteredShift GetBaselineShift(const TypeSpec& spec);

// Sizes derived from the type size, in tenths of a point, each product taken to the nearest
// integer: small capitals are size x smallCapsSize / 1000, superscript and subscript
// characters size x scriptSize / 1000.
[[nodiscard]] std::int32_t GetSmallCapsSize(const TypeSpec& spec);
[[nodiscard]] std::int32_t GetScriptSize(const TypeSpec& spec);
// Where the baseline of the characters lies, in twentieths of a point above the line's
// baseline: superscript raises it by 2 x size x superscriptPosition / 1000, subscript lowers it
// by 2 x size x subscriptPosition / 1000 (each to the nearest integer), and the baseline shift
// is added on top. A damaged record with both script bits set is taken as superscript.
[[nodiscard]] std::int32_t GetBaselineOffset(const TypeSpec& spec);

// ---- Defaults ------------------------------------------------------------------------------

// The program's default character formatting: all 38 bytes cleared, then font kFontNone, size
// 120, leading kLeadingAuto, colour kColorBlack, set width kSetWidthNormal, track kTrackNone,
// tint 100, small capitals 700, super/subscript size 583, both positions 333, and CJK rule set
// 1 -- or 0 when the current script is Korean (3). Answers the current script: the script of
// the system code page (lc::GetSystemCodePage): 932 Japanese 1, 950 Traditional Chinese 2,
// 949 Korean 3, 936 Simplified Chinese 25, any other 0.
std::int16_t InitDefaultTypeSpec(TypeSpec& out);

// Whether the program measures in metric units (the program's metric flag).
enum class MeasureSystem { Inch, Metric };

// The program's default paragraph formatting: all 92 bytes cleared, then flags 0x1D, mode 1,
// justified, byte 4 = 2, the language `language` (the program's language setting; 0x24-0x27
// become 1), no style, size threshold 40, spacing percent 150, spacing triples {75, 150, 100},
// {-5, 10, 0} and {-10, 10, 0}, tab interval 720 (680 metric), grid 60, and both rules off
// with line code 1280, colour 3, tint 100 and automatic distance 16. When the resource data
// 301/121 loads and holds nine 16-bit words, they replace the nine spacing words in the
// order of the three triples (minimum, maximum, desired each); a missing or shorter resource
// leaves the built-in words.
void InitDefaultParaSpec(ParaSpec& out, std::uint8_t language, MeasureSystem measures);

// Clears all 164 bytes: no tab stops.
void ClearTabSpec(TabSpec& out);

}  // namespace lc
