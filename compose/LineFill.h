// Making one line piece: measuring characters into a free interval of a row, choosing the
// break, placing the piece by its alignment or tab stop, and writing its LineRecord.
//
//   BeginRowPieces(state);                        // after the row's intervals are set
//   LineRecord piece{};
//   std::int16_t end = FillLinePiece(state, &piece, retry);   // -1: no piece (story's end)
#pragma once

#include "compose/ComposedRecords.h"

#include <cstdint>

struct ComposeState;

// The tab state of the row.
struct RowTabState {
    std::int16_t pendingStop = 0;   // stop index of the pending tab, 0 none
    std::int16_t startX = 0;        // x where the next piece must start
    std::int16_t minNextX = 0;      // the next piece may not start left of this
    std::int16_t pendingKind = 0;
};

// The line filler's working state, kept in the composition state.
struct LineFillState {
    RowTabState tab{};
    std::int16_t x = 0;             // current x in the row
};

// Resets the row's tab state and x to the row's left limit.
void BeginRowPieces(ComposeState* state);

// Makes one piece at the state's position and x; the record (not yet stored) in *out. Answers
// the piece's end kind (kEnd...), or -1 when there is no piece (at or past the story's end).
// A store failure sets state->error and answers -1.
std::int16_t FillLinePiece(ComposeState* state, LineRecord* out, bool retryAllowed);
