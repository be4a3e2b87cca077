// Progress and abort reporting of a run. Every output row counts one step; the host hears of
// them only in real runs, never in preview runs.
#include "filters/shell/RowCache.h"

#include "filters/shell/ShellInternal.h"

#include <cmath>

namespace lc::shell {

void ComputeProgressTotal(int16_t rows, int16_t passes, int32_t* done, int32_t* total)
{
    if (done)
        *done = 0;
    // The product is kept in 32 bits: 30000 rows in 3 passes give 90000, past the 16-bit range of
    // either factor.
    if (total)
        *total = static_cast<int32_t>(rows) * passes;
}

void ResetProgress(int32_t total)
{
    State().progressDone = 0;
    State().progressTotal = total;
}

void AdvanceRowProgress()
{
    ++State().progressDone;
}

int16_t ReportProgress()
{
    ShellState& state = State();
    // A preview run answers 0 before the host is reached, so neither abortProc nor progressProc
    // runs. The line flag flips whenever the count is a multiple of 100, 0 included.
    if (state.previewMode) {
        if (state.progressDone % 100 == 0)
            state.previewProgressLine = !state.previewProgressLine;
        return 0;
    }
    // The abort test comes first, so an aborted call sends no progress.
    if (TestAbort())
        return 1;
    UpdateProgress(state.progressDone, state.progressTotal);
    return 0;
}

int16_t TestAbort()
{
    const lc::filter::FilterRecord* record = State().record;
    if (!record || !record->abortProc)
        return 0;
    // Only the low byte counts: 0x0100 reads as no abort.
    return (record->abortProc() & 0xFFu) != 0 ? 1 : 0;
}

void UpdateProgress(int32_t done, int32_t total)
{
    const lc::filter::FilterRecord* record = State().record;
    if (record && record->progressProc)
        record->progressProc(done, total);
}

void BeginProgressSteps(int32_t steps, int32_t rows)
{
    ShellState& state = State();
    state.stepsPlanned = steps;
    state.stepsDone = 0;
    state.stepRowsTotal = rows;
    state.stepRowsReported = 0;
}

void AdvanceProgressSteps()
{
    ShellState& state = State();
    if (state.stepsPlanned <= 0)
        return;
    const double perStep =
        static_cast<double>(state.stepRowsTotal) / static_cast<double>(state.stepsPlanned);
    // Computed from the step number, not summed, so rounding does not build up: 10 rows over 4
    // steps give targets 2, 5, 7 and 10.
    const auto target = static_cast<int32_t>(std::trunc(perStep * (state.stepsDone + 1)));
    ++state.stepsDone;
    // With more steps than rows some steps add nothing: 2 rows over 4 steps give targets 0, 1, 1
    // and 2.
    if (target > state.stepRowsReported) {
        for (int32_t i = state.stepRowsReported; i < target; ++i)
            AdvanceRowProgress();
        state.stepRowsReported = target;
    }
}

int32_t GetProgressDone() { return State().progressDone; }
int32_t GetProgressTotal() { return State().progressTotal; }

}  // namespace lc::shell
