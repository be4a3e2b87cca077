// The formatting in force while a story is composed: the TypeSpec, ParaSpec and TabSpec runs
// and the range attributes at the composition's position, and what composition derives from the
// paragraph (leading and baseline, spacing allowances, break classes, keep and break options).
//
//   if (lc::ErrCode err = LoadComposeFormat(state, position); err != lc::kNoErr) ...
//   ... state->format.para, state->format.leading, state->format.keep ...
#pragma once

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

struct ComposeFormat {
    FormatRunPos runs{};
    lc::TypeSpec type{};
    lc::ParaSpec para{};
    lc::TabSpec tabs{};

    // Derived from the paragraph and the current font (twips).
    std::int16_t leading = 0;        // the row's line height
    std::int16_t baseline = 0;       // row top to baseline

    // Spacing allowances (device units of the target).
    std::int32_t wordDesired = 0;
    std::int32_t wordMinDelta = 0;
    std::int32_t wordMaxDelta = 0;
    PerMilleSplit letterDesired{}, letterMinDelta{}, letterMaxDelta{};
    PerMilleSplit cjkDesired{}, cjkMinDelta{}, cjkMaxDelta{};

    // The paragraph's options for rows (SetParaBreakOptions).
    std::uint8_t prevKeep = 0;       // the previous paragraph's keep-with-next count 0-3
    std::uint8_t breakBefore = 0;    // 1 column, 2 page (two-bit value)
    std::uint8_t keep = 0;           // two-bit keep value
    std::uint8_t firstOption = 0;    // bit 0 of option byte 40 (keep together)
    std::uint8_t modeBits = 0;       // the leading method (GetParaModeBits)
};

// Loads the runs in force at `position` and everything derived from them into state->format.
[[nodiscard]] lc::ErrCode LoadComposeFormat(ComposeState* state, std::int32_t position);
