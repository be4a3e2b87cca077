// Paragraph settings for composition: loading a new paragraph, tab or range-attribute run into
// the composition state and deriving what the line maker needs from it -- the row's leading and
// baseline distance, the spacing allowances as exact fractions, the break-after classes of the
// hyphenation marks and dashes, and the paragraph's keep and break options.
//
//   LoadParaSpecForLine(state, run);   // after copying the new run's ParaSpec into run
//   SetLineLeading(state, state->format.type.leading, para.spacingPercent,
//                  lc::GetParaModeBits(para));
//   const std::int16_t twips = LeadingTwips(-1, 120, 120);   // 288: 12 pt at 120 %
//
// Everything here writes only the composition state and (SetBreakClasses) the program-wide
// character-class table.
#pragma once

#include "platform/store/Store.h"
#include "text/TextSpecs.h"

#include <cstddef>

#include <cstdint>

struct ComposeState;

// Copies `spec` into the state as the paragraph in force, sets the spacing fractions, the
// leading and the break classes of the hyphenation marks from it. 1.
std::int16_t LoadParaSpecForLine(ComposeState* state, const lc::ParaSpec& spec);
// Copies the tab spec into the state. 1.
std::int16_t LoadTabSpecForLine(ComposeState* state, const lc::TabSpec& spec);
// Reads a range-attribute record (64 bytes; null: no attribute) into the state's annotation
// settings and recomputes the leading. 1, or 0 when `record` is shorter than 64 bytes (nothing
// changes then).
std::int16_t LoadRangeAttrForLine(ComposeState* state, const std::uint8_t* record,
                                  std::size_t size);

// The row's leading and baseline distance (state->format.leading and .baseline) from the type
// leading (tenths of a point, 0xFFFF or -1 automatic), the automatic percentage and the
// paragraph's leading method (0, 1 proportional, 2 baseline).
void SetLineLeading(ComposeState* state, std::int32_t leading, std::int32_t percent,
                    std::int16_t method);

// The leading of the format in force: an inline graphic at the current character sets it by
// its own metrics, else SetLineLeading with the type leading, the paragraph's automatic
// percentage and its leading method.
void UpdateFormatLeading(ComposeState* state);

// A leading in twips: automatic (-1 or 0xFFFF) is size x percent / 100 (tenths of a point),
// otherwise the leading itself, each times 2; every division to the nearest integer, halves up.
[[nodiscard]] std::int16_t LeadingTwips(std::int32_t leading, std::int32_t size,
                                        std::int32_t percent);

// The word-, letter- and double-byte spacing allowances of the paragraph against the current
// font's space and em widths.
void SetSpacingFractions(ComposeState* state);

// Which hyphenation marks a line may break after: level 1 codes 21, 22, 23 and 31, level 2
// 22, 23 and 31, level 3 23 and 31, level 4 31, any other none. The dashes 45, 5, 6, 150 and
// 151 lose the break-after bit when `noDashBreaks` is nonzero and get it otherwise.
void SetBreakClasses(std::int32_t level, std::int32_t noDashBreaks);

// The paragraph's break-before, keep and first-option values and its leading method into the
// state. With `lookBack` and index > 0 record index - 1 of `list` (the story's ParaSpec runs;
// 0 none) gives the previous paragraph's keep-with-next count; otherwise, or when that record
// cannot be read, it is 0.
void SetParaBreakOptions(ComposeState* state, const lc::ParaSpec& spec, bool lookBack,
                         HSTORELIST list, std::int32_t index);

// a x b / c to the nearest integer, halves up (towards +infinity); 0 for c = 0.
[[nodiscard]] std::int32_t MulDivHalfUp(std::int64_t a, std::int64_t b, std::int64_t c);
