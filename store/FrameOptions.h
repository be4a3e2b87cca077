// The frame options of boxes, ellipses and polygons: the per-option accessors of a SEGMENT,
// the FRAMEOPTS block the options dialog and the commands exchange, and the record-level
// frame operations that need no selection, list or view.
//
// Boxes and ellipses (kinds 4, 5) and polygons (kind 12) keep the same options at different
// offsets; every other kind reads 0 (the option words read 1) and is never written. A byte
// option of 255 means "mixed" when read from several frames and "leave as it is" when given
// to a setter, except option byte 58 and the two option words, which are always written.
//
//   FRAMEOPTS opts;
//   InitFrameOptsFromDefaults(defaults, &opts);
//   opts.hAlign = 1;                                   // centre the content
//   lc::IgnoreCode(ApplyFrameOpts(&opts, frame), "frame checked just above");
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"

#include <cstdint>

struct DEFAULTSREC;
struct SEGMENT;

// A value of 255 in a byte, word or inset field: mixed when read, unchanged when applied.
inline constexpr std::uint8_t kFrameOptMixed = 255;

// The options of one frame, or of several merged. In memory only; fields follow the record
// fields they mirror (the SEGMENT offsets are those of boxes and ellipses).
struct FRAMEOPTS {
    std::uint8_t stroke32;         // SEGMENT byte 32
    std::uint8_t stroke33;         // byte 33
    std::uint32_t strokeWeight;    // bytes 34-37
    std::uint8_t fill;             // byte 38
    std::uint8_t corner;           // byte 39 (boxes only)
    std::uint16_t attr40;          // bytes 40, 42, 44
    std::uint16_t attr42;
    std::uint16_t attr44;
    std::int16_t insets[4];        // left, top, right, bottom, twips
    std::uint8_t option58;         // written as given, never merged
    std::uint8_t hAlign;           // 0 left, 1 centre, 2 right, 3 keep the stored offset
    std::uint8_t vAlign;           // 0 top, 1 centre, 2 bottom, 3 keep the stored offset
    std::uint8_t fitting;          // 0 none, 1 frame to content, 2 content to frame
    std::uint16_t optionWord1;     // written as given, never merged
    std::uint16_t optionWord2;     // written as given, never merged
    std::uint8_t proportional;     // 1 keep a graphic's proportions
};

// Fills *opts from the defaults record: stroke, weight, fill and the first and third
// attribute words from the new-object defaults, the option words from the column count and
// gutter, alignment and fitting 0, proportional scaling 1; every other field 0. Nothing for
// a null argument.
void InitFrameOptsFromDefaults(const DEFAULTSREC* defaults, FRAMEOPTS* opts);

// ---- Per-option accessors ---------------------------------------------------------------------
// Null records read as another kind and are not written.

std::uint8_t GetFrameProportional(const SEGMENT* seg);
void SetFrameProportional(SEGMENT* seg, std::uint8_t value);   // polygons keep it as one bit
std::uint8_t GetFrameHAlign(const SEGMENT* seg);
void SetFrameHAlign(SEGMENT* seg, std::uint8_t value);
std::uint8_t GetFrameVAlign(const SEGMENT* seg);
// A changed value on a box or ellipse also sets the frame's refit bit.
void SetFrameVAlign(SEGMENT* seg, std::uint8_t value);
std::uint8_t GetFrameFit(const SEGMENT* seg);
void SetFrameFit(SEGMENT* seg, std::uint8_t value);
std::uint8_t GetFrameOptByte58(const SEGMENT* seg);
void SetFrameOptByte58(SEGMENT* seg, std::uint8_t value);      // 255 is written too
// out[4] is left, top, right, bottom; all 0 for other kinds.
void GetFrameInsets(const SEGMENT* seg, std::int16_t out[4]);
// Boxes and ellipses: each inset that is not 255 is written. Polygons use only the top inset,
// so all four are written when the top one is not 255 and differs from the stored top inset.
// Any change sets the refit bit. A null `insets` changes nothing.
void SetFrameInsets(SEGMENT* seg, const std::int16_t insets[4]);
std::uint16_t GetFrameOptWord1(const SEGMENT* seg);            // 1 for other kinds
void SetFrameOptWord1(SEGMENT* seg, std::uint16_t value);
std::uint16_t GetFrameOptWord2(const SEGMENT* seg);            // 1 for other kinds
void SetFrameOptWord2(SEGMENT* seg, std::uint16_t value);

// ---- Frame operations -------------------------------------------------------------------------

// A box, ellipse or polygon with the frame bit set.
bool IsFrame(const SEGMENT* seg);

// Writes *opts into a frame: the fields that are not 255 (the weight unless 255, the insets by
// the rules of SetFrameInsets), option byte 58 and the two words as given. A box's corner byte
// is written; polygons have none. kErrRefused, with nothing written, for a null argument or a
// record that is not a frame.
[[nodiscard]] lc::ErrCode ApplyFrameOpts(const FRAMEOPTS* opts, SEGMENT* seg);

// Folds `other` into *merged: every field that differs becomes 255 (each inset on its own);
// option byte 58 and the two option words keep merged's values. Nothing for a null argument.
void MergeFrameOpts(FRAMEOPTS* merged, const FRAMEOPTS* other);

// Turns a plain box, ellipse or polygon into an empty frame with the default insets,
// alignment, fitting and proportional scaling (255 defaults leave the record's value), no
// content, no containing frame and no thread links. kErrRefused, with nothing written, for a
// null argument or another kind.
[[nodiscard]] lc::ErrCode MakeEmptyFrame(SEGMENT* seg, const DEFAULTSREC* defaults);

// The interior of an empty frame: its rectangle less the insets (a square-cornered box: each
// inset on its side; other shapes: the top inset on every side). False, with *out unchanged,
// for a null argument, a record that is not an empty frame, or a transformed frame, whose
// bounds are not its base rectangle.
bool GetEmptyFrameInterior(const SEGMENT* seg, ShortRect* out);

// Alert numbers of the refusals of CanBeFrameContent.
inline constexpr std::int16_t kAlertContentDeleted = 7409;
inline constexpr std::int16_t kAlertContentCounterpart = 7410;
inline constexpr std::int16_t kAlertContentNoFraming = 7411;
inline constexpr std::int16_t kAlertContentGroupMember = 7412;
inline constexpr std::int16_t kAlertContentIsShape = 7413;
inline constexpr std::int16_t kAlertContentMasked = 7414;
inline constexpr std::int16_t kAlertContentSharedStory = 7415;
inline constexpr std::int16_t kAlertContentMissing = 7482;

// 0 when the object may go into a frame, else the alert that says why not (the first rule
// that refuses it, in the order of the constants above with a missing object first). A text
// block is refused last when its story holds more than one block (StoryHasManyBlocks).
std::int16_t CanBeFrameContent(const SEGMENT* seg);
// Whether the story of a text block holds more than one block, from the story code
// (StoryServices::storyBlockCount, on the current publication's store). Without the story
// table the failure is recorded (lc::Fail, kErrServiceMissing) and the answer is true: a
// block that may be one of several is not split off into a frame. False for a null record and
// other kinds.
bool StoryHasManyBlocks(const SEGMENT* text);

// Fills *opts with the options of one frame (a polygon reads 0 as its corner byte). False,
// with *opts unchanged, for a null argument or a record that is not a frame.
bool ReadFrameOpts(const SEGMENT* seg, FRAMEOPTS* opts);
