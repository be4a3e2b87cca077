// The pieces every effect's hooks are made of: one-row requests, the common start of
// PrepareFilter and end of FinishFilter, and row windows and delay lines that keep their own
// counters. An effect keeps one of each it needs in its run state and lets these do the
// bookkeeping, so that its hooks say only what the effect itself does.
//
//   void PrepareFilter() {
//       ... reset the run state ...
//       if (!BeginPrepare(height, passes)) return;      // progress, scripting, clamp, settings
//       GetFilterRecord()->bufferSpace = ...;
//   }
//   void FinishFilter() { ... free ...; EndFinish(); }
#pragma once

#include "filters/shell/RowCache.h"
#include "filters/shell/Shell.h"

#include <cstdint>

namespace lc::shell {

// The one-row rectangle of row `row` of `area` (same columns).
[[nodiscard]] lc::filter::FilterRect RowOf(const lc::filter::FilterRect& area, int32_t row);

// Asks the host for nothing more: the run is over after this call.
void StopRequests(lc::filter::FilterRecord* record);

// After an output row was written: asks for the next row of `area`, or, after its last row,
// for nothing more. True when there is a next row.
bool AdvanceOutputRow(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area);

// Counts the finished output row and asks for the next row of `area`. True after the area's
// last row, when the requests are the caller's to set (another pass, or StopRequests).
bool FinishOutputRow(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area);

// The final levels of a row parked in the output: a grey row takes `table` per byte; an RGB row
// parked as HSV takes it on its value and goes back to RGB. `scratch` holds width bytes.
void ApplyLevelsToParkedRow(uint8_t* row, uint8_t* scratch, int32_t width, int32_t planes,
                            const uint8_t* table);

// The colour pass of effects that park their grey result in an RGB image's output rows: the
// source row (inData) takes the grey of its own output row (outData) as its HSV value, is
// written back, and the next row of both is asked for, or nothing after the last. `scratch`
// holds width x 3 bytes.
void ContinueValuePass(lc::filter::FilterRecord* record, uint8_t* scratch, int32_t width);

// The part of PrepareFilter every effect shares, after it has reset its run state: sets the
// progress total to rows x passes, and outside preview runs loads the stored values and reads
// the played-back ones (a scripting error becomes the result and the answer is false), then
// clamps the current values to the table's ranges and calls ComputeFilterSettings.
[[nodiscard]] bool BeginPrepare(int32_t rows, int32_t passes);

// The part of FinishFilter every effect shares, after it has freed its buffers: outside
// preview runs writes the values used for the host to record; a failure becomes the result.
void EndFinish();

// StartFilter could not get its buffers: frees what it got (FinishFilter) and reports -108.
void FailStart();

// ContinueFilter called without a successful start: asks for nothing more instead of touching
// rows that do not exist, and reports -108.
void RefuseContinueWithoutStart(lc::filter::FilterRecord* record);

// Ends a ContinueFilter call: reports progress, and when the user aborted sets result 1 and
// stops the requests. True when the run goes on.
bool EndContinue(lc::filter::FilterRecord* record);

// The largest ring a window or delay line holds (the longest delay of the effects is 76 rows).
inline constexpr int32_t kMaxRingRows = 128;

// A window of `depth` padded rows over the working rectangle (FeedRowCache), with its
// counters. Rows are padded by `pad` pixels on each side.
struct RowWindow {
    uint8_t* rows[kMaxRingRows] = {};
    int32_t depth = 0;
    int32_t pad = 0;
    int32_t planes = 1;
    int32_t in = 0;   // next source row
    int32_t out = 0;  // next row whose window is ready

    // Allocates the ring (false when out of memory or depth is beyond kMaxRingRows; what was
    // allocated stays for Free). Counters start at the working rectangle's top.
    [[nodiscard]] bool Allocate(int32_t ringDepth, int32_t ringPad, int32_t width,
                                int32_t ringPlanes);
    void Free();
    void Reset(int32_t top) { in = out = top; }
    // Feeds one source row (or none, to drain at the bottom); true when the window of the row
    // `out - 1` is ready.
    [[nodiscard]] bool Feed(int32_t width, const uint8_t* row, bool haveRow);
    // The ring row holding absolute row `row` (the window routines take `rows` as it is).
    [[nodiscard]] uint8_t* Row(int32_t row) const;
};

// A delay line of `delay` rows of rowBytes (DelayRows), with its counters.
struct RowDelay {
    uint8_t* rows[kMaxRingRows] = {};
    int32_t delay = 0;
    int32_t in = 0;
    int32_t out = 0;

    [[nodiscard]] bool Allocate(int32_t rowsDelayed, int32_t rowBytes);
    void Free();
    void Reset(int32_t top) { in = out = top; }
    // Stores `row` (when haveRow) and emits the row stored `delay` rows earlier into `dest`;
    // true when a row was written.
    [[nodiscard]] bool Pass(int32_t rowBytes, const uint8_t* row, uint8_t* dest, bool haveRow);
};

}  // namespace lc::shell
