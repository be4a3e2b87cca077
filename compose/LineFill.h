// Making one line piece: measuring characters into a free interval of a row, choosing the
// break, placing the piece by its alignment or tab stop, and writing its LineRecord.
//
//   BeginRowPieces(state);                        // after the row's intervals are set
//   LineRecord piece{};
//   std::int16_t end = FillLinePiece(state, &piece, retry);   // -1: no piece (story's end)
//   // the row goes on while end is kEndContinues or kEndTab; state->fill.x is where the next
//   // piece starts (the next interval, or the tab stop)
#pragma once

#include "compose/ComposedRecords.h"
#include "compose/MeasureChars.h"
#include "platform/base/ErrCode.h"
#include "text/TextSpecs.h"

#include <cstdint>

struct ComposeState;

// No font can be had for a run of the text (its face is missing and has no substitute, or the
// publication has no target device): the run cannot be measured.
inline constexpr lc::ErrCode kErrNoRunFont = 5514;
struct FreeIntervals;

// The tab state of the row.
struct RowTabState {
    std::int16_t pendingStop = 0;   // number of the stop of the pending tab (1 on), 0 none
    std::int16_t startX = 0;        // the stop's position
    std::int16_t minNextX = 0;      // the next piece may not start left of this
    std::int16_t pendingKind = 0;   // kTabLeft ... kTabDecimal
};

// The line filler's working state, kept in the composition state.
struct LineFillState {
    RowTabState tab{};
    std::int16_t x = 0;             // current x in the row
    LineLayout layout{};
    std::int16_t defaultTab = 720;  // the publication's default tab distance (twips)
    bool hyphenated = false;        // hyphenation was asked for in this piece
    // What the last piece was set into (twips), for the row maker and tests.
    std::int16_t usableLeft = 0;
    std::int16_t usableWidth = 0;
};

// Tab kinds (TabStop kind byte; anything else is a left stop) and FindTabStop's "no stop".
inline constexpr std::int16_t kTabLeft = 0;
inline constexpr std::int16_t kTabRight = 1;
inline constexpr std::int16_t kTabCentre = 2;
inline constexpr std::int16_t kTabDecimal = 3;
inline constexpr std::int16_t kTabNone = 10;

// Resets the row's tab state and x to the row's left limit.
void BeginRowPieces(ComposeState* state);

// Makes one piece at the state's position and x; the record (not yet stored) in *out. Answers
// the piece's end kind (kEnd...), or -1 when there is no piece (at or past the story's end).
// A store failure sets state->error and answers -1.
std::int16_t FillLinePiece(ComposeState* state, LineRecord* out, bool retryAllowed);

// The alignment of a piece in interval `index` of `count` intervals: a row of one interval
// keeps the paragraph's; otherwise the outer edges keep it and the inner ones are justified.
std::int16_t IntervalAlignment(std::int16_t alignment, std::int16_t index, std::int16_t count);

// The usable part of interval `index` (its left edge, or `tabX` when not 0, to its right edge,
// both kept inside the row's limits) into *left and *width: true. When nothing is left, false
// with the last 240 twips before the interval's right edge.
bool SetupInterval(const ComposeState* state, std::int16_t index, std::int16_t tabX,
                   std::int16_t* left, std::int16_t* width);

// The first stop of `tabs` not left of x, else the next multiple of `defaultTab` after x:
// its kind (kTabLeft..kTabDecimal), position in *stopX and number in *stopNumber (the stop's
// index + 1, or the count + 1 for a default stop). kTabNone when the stop lies beyond
// `rightLimit` (or `defaultTab` is not positive and no stop is left).
std::int16_t FindTabStop(const lc::TabSpec& tabs, std::int32_t x, std::int32_t rightLimit,
                         std::int32_t defaultTab, std::int16_t* stopX,
                         std::int16_t* stopNumber);

// After a piece that ends at `right` with end kind `end` (in interval `index`): where the next
// piece starts and, after a tab, which stop places it; the search moves on through the row's
// intervals until a stop fits. No stop in the row sends the next piece to the next interval.
void AdvanceTabState(ComposeState* state, std::int16_t right, std::int16_t end,
                     std::int16_t index);

// Whether a justified line may keep an overflow of `overflow` by shrinking its word spaces
// rather than go back to candidate 1, which leaves `room` free: true when the candidate's
// measure `candidate` is below 1, or when `tolerance` > 0 and room x tolerance is at least
// overflow x candidate / 3.
bool TolerateJustifiedOverflow(std::int32_t overflow, std::int32_t room, std::int32_t tolerance,
                               std::int32_t candidate);
