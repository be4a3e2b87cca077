// The formatting in force while a story is composed: the TypeSpec, ParaSpec and TabSpec runs
// and the range attributes at the composition's position, and what composition derives from the
// paragraph (leading and baseline, spacing allowances, break classes, keep and break options).
//
//   if (lc::ErrCode err = LoadComposeFormat(state, position); err != lc::kNoErr) ...
//   ... state->format.para, state->format.leading, state->format.keep ...
//   // the measurer steps on: when a run is used up, load the next one
//   if (state->format.runs.left[kRunTypeSpec] == 0) err = AdvanceFormatRun(state, kRunTypeSpec);
#pragma once

#include "compose/FontCache.h"
#include "compose/PerMilleSplit.h"
#include "platform/base/ErrCode.h"
#include "text/TextSpecs.h"

#include <cstdint>

struct ComposeState;

// The four kinds of formatting run, in the order AdvanceFormatRun reloads them.
enum FormatRunKind : int {
    kRunRangeAttrs = 0,
    kRunTypeSpec = 1,
    kRunParaSpec = 2,
    kRunTabSpec = 3,
    kFormatRunKinds = 4
};

// Where composition stands in each run list: the run's index and the characters left in it.
// A plain value: copying it saves a position, copying it back returns there.
struct FormatRunPos {
    std::int32_t index[kFormatRunKinds];
    std::int32_t left[kFormatRunKinds];
};

// The range-attribute record (store type 50, 64 bytes) as composition reads it:
//   offset  size  meaning
//   2       2     kind: 1 and 3 annotate the text from above; kind 1 also keeps the range
//                 on one line
//   46      2     annotation spacing, tenths of a point
//   50      2     flags: 0x0080 flag one; 0x0100 set with 0x0020 clear flag two; 0x0004 the
//                 size word is given
//   56      2     annotation size, tenths of a point
inline constexpr std::size_t kRangeAttrKindAt = 2;
inline constexpr std::size_t kRangeAttrSpacingAt = 46;
inline constexpr std::size_t kRangeAttrFlagsAt = 50;
inline constexpr std::size_t kRangeAttrSizeAt = 56;
inline constexpr std::int16_t kRangeKindAboveKeep = 1;
inline constexpr std::int16_t kRangeKindAbove = 3;

// The annotation settings of the range attribute in force.
struct RangeAnnotation {
    std::int16_t kind = 0;
    bool flagOne = false;
    bool flagTwo = false;
    std::int16_t size = -1;      // tenths of a point; -1 half the current type size
    std::int16_t spacing = 0;    // tenths of a point
};

// The measuring state of the current font as composition reads it (set from the run font,
// or by hand in tests): the width table in target-device units and the font's metrics.
struct MeasureFont {
    const std::int32_t* widths = nullptr;   // 256 entries; slot 20 the em of double-byte text
    std::int16_t resolution = 1440;         // target units per inch
    std::int32_t ascent = 0;                // twips
    std::int32_t lineHeight = 0;            // ascent + descent, twips
    std::uint16_t size = 120;               // type size for leading, tenths of a point
    std::int16_t script = 0;                // script of the font's code page, 0 single-byte
    std::int16_t fontId = -1;
    bool kerns = false;                     // pair kerning applies to the run
};

struct ComposeFormat {
    FormatRunPos runs{};
    lc::TypeSpec type{};
    lc::ParaSpec para{};
    lc::TabSpec tabs{};
    RangeAnnotation range{};

    // Derived from the paragraph and the current font (twips).
    std::int16_t leading = 0;        // the row's line height
    std::int16_t baseline = 0;       // row top to baseline

    // Spacing allowances (device units of the target).
    std::int32_t wordDesired = 0;
    std::int32_t wordMinDelta = 0;
    std::int32_t wordMaxDelta = 0;
    PerMilleSplit letterDesired{}, letterMinDelta{}, letterMaxDelta{};
    PerMilleSplit cjkDesired{}, cjkMinDelta{}, cjkMaxDelta{};
    // The run's tracking (track amount and manual kerning) as a per-character amount.
    PerMilleSplit tracking{};

    // The paragraph's options for rows (SetParaBreakOptions).
    std::uint8_t prevKeep = 0;       // the previous paragraph's keep-with-next count 0-3
    std::uint8_t breakBefore = 0;    // 1 column, 2 page (two-bit value)
    std::uint8_t keep = 0;           // two-bit keep value
    std::uint8_t firstOption = 0;    // bit 0 of option byte 40 (keep together)
    std::uint8_t modeBits = 0;       // the leading method (GetParaModeBits)

    // The current font and the composition's options that measuring reads.
    MeasureFont font{};
    bool vertical = false;           // the story is set vertically
    bool inlineGraphicHere = false;  // the current character is an inline graphic
    std::int16_t inlineHeight = 0;   // its metrics (twips), when inlineGraphicHere
    std::int16_t inlineBaseline = 0;
    std::int16_t inlineDepth = 0;
    bool breaksAllowed = true;       // the run does not keep its characters on one line

    // The run font's context (FontCache.h), kept here so that the run-font step can call back
    // into the composition's line set-up.
    RunFontContext runFont{};
};

// Loads the runs in force at `position` and everything derived from them into state->format.
// A position at or past the story's end takes the last runs. Store codes pass through; a story
// without runs is damaged (kErrStoreDamaged).
[[nodiscard]] lc::ErrCode LoadComposeFormat(ComposeState* state, std::int32_t position);

// Steps run kind `kind` on to its next run that holds characters and applies it: the
// paragraph, tab and range runs through the paragraph settings, the character run through the
// run font. A run list that ends gives a run with 0 characters left. Store codes pass through.
[[nodiscard]] lc::ErrCode AdvanceFormatRun(ComposeState* state, int kind);

// Reloads every run that is used up (kinds in order 0-3). Store codes pass through.
[[nodiscard]] lc::ErrCode AdvanceExhaustedRuns(ComposeState* state);

// Takes the run's font from the font caches into state->format.font (SetRunFont); false when
// the run has no font (the width table then stays as it was).
bool ApplyRunFont(ComposeState* state);

// A saved amount in units of `oldResolution` in units of `newResolution`, rounded.
[[nodiscard]] std::int32_t RescaleSpacing(std::int32_t value, std::int32_t oldResolution,
                                          std::int32_t newResolution);
