/*
 * Moves an effect through its run one output row at a time by rewriting the rectangles in the
 * host's record, until empty rectangles say that nothing more is wanted. The helpers for the start
 * and end of a run surround the effect's own work and leave errors in the shell's result. The
 * window and delay structs join a ring of rows to an input and an output counter, both of which
 * start at the top of the working rectangle, so that rectangle must be set before Allocate and
 * stay put while rows are fed.
 */
#include "filters/shell/EffectFrame.h"

#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/Scripting.h"

#include <cstring>

namespace lc::shell {

lc::filter::FilterRect RowOf(const lc::filter::FilterRect& area, int32_t row)
{
    // The bottom is exclusive: row 7 becomes top 7, bottom 8.
    lc::filter::FilterRect r = area;
    r.top = static_cast<int16_t>(row);
    r.bottom = static_cast<int16_t>(row + 1);
    return r;
}

void StopRequests(lc::filter::FilterRecord* record)
{
    if (!record)
        return;
    record->inRect = lc::filter::FilterRect{};
    record->outRect = lc::filter::FilterRect{};
}

bool AdvanceOutputRow(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area)
{
    // The position is read back from the record, so outRect must still name the row just written.
    // For an area of rows 10 to 12 exclusive, top 10 asks for row 11 and top 11 ends the run.
    // inRect is left to the caller while rows remain.
    const int32_t next = record->outRect.top + 1;
    if (next < area.bottom) {
        record->outRect = RowOf(area, next);
        return true;
    }
    StopRequests(record);
    return false;
}

bool FinishOutputRow(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area)
{
    // The last row is counted too. The answer has the opposite sense to AdvanceOutputRow: true
    // means the area is done, and outRect then still names its last row.
    AdvanceRowProgress();
    const int32_t next = record->outRect.top + 1;
    if (next < area.bottom) {
        record->outRect = RowOf(area, next);
        return false;
    }
    return true;
}

void ApplyLevelsToParkedRow(uint8_t* row, uint8_t* scratch, int32_t width, int32_t planes,
                            const uint8_t* table)
{
    if (planes != 3) {
        ApplyTable(row, width, table);
        return;
    }
    // The value channel must pass through the table before the conversion, since afterwards the
    // row no longer holds HSV.
    ExtractChannel(row, scratch, width, 2);
    ApplyTable(scratch, width, table);
    PutChannelInRgbRow(scratch, row, width, 2);
    HsvToRgbRow(row, width);
}

void ContinueValuePass(lc::filter::FilterRecord* record, uint8_t* scratch, int32_t width)
{
    // An empty output rectangle is what StopRequests leaves behind, so a call after the end does
    // no work.
    if (record->outRect.bottom <= record->outRect.top || !record->outData || !record->inData) {
        StopRequests(record);
        return;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::memcpy(scratch, record->inData, rowBytes);
    RgbToHsvRow(scratch, width);
    // The parked grey, one byte a pixel, has to be read here, before the finished colours
    // overwrite the same output row.
    PutChannelInRgbRow(static_cast<const uint8_t*>(record->outData), scratch, width, 2);
    HsvToRgbRow(scratch, width);
    std::memcpy(record->outData, scratch, rowBytes);
    AdvanceRowProgress();
    if (AdvanceOutputRow(record, GetWorkingRect()))
        record->inRect = record->outRect;
}

bool BeginPrepare(int32_t rows, int32_t passes)
{
    int32_t done = 0;
    int32_t total = 0;
    ComputeProgressTotal(static_cast<int16_t>(rows), static_cast<int16_t>(passes), &done, &total);
    ResetProgress(total);
    // A preview run keeps the current values. Otherwise scripting is read after the stored values,
    // so that played-back ones win.
    if (!IsPreviewMode()) {
        LoadParameters();
        if (const int16_t err = ReadEffectScripting(); err != 0) {
            SetResult(err);
            return false;
        }
    }
    // The settings are derived from the current values, so clamping has to come first.
    ClampCurrentParameters();
    ComputeFilterSettings();
    return true;
}

void EndFinish()
{
    if (IsPreviewMode())
        return;
    if (const int16_t err = WriteEffectScripting(); err != 0)
        SetResult(err);
}

void FailStart()
{
    // Cleanup goes first because FinishFilter may set a result of its own through EndFinish; the
    // memory error must be the one that stays.
    FinishFilter();
    SetResult(lc::filter::kFilterErrMemory);
}

void RefuseContinueWithoutStart(lc::filter::FilterRecord* record)
{
    StopRequests(record);
    SetResult(lc::filter::kFilterErrMemory);
}

bool EndContinue(lc::filter::FilterRecord* record)
{
    if (ReportProgress() == 0)
        return true;
    SetResult(lc::filter::kFilterResultReported);
    StopRequests(record);
    return false;
}

bool RowWindow::Allocate(int32_t ringDepth, int32_t ringPad, int32_t width, int32_t ringPlanes)
{
    depth = ringDepth;
    pad = ringPad;
    planes = ringPlanes;
    Reset(GetWorkingRect().top);
    // Refused before allocation, as a larger ring would run past the rows array.
    if (ringDepth < 1 || ringDepth > kMaxRingRows)
        return false;
    return AllocRows(rows, ringDepth, ringPad, width, ringPlanes) == 0;
}

void RowWindow::Free()
{
    // Passes the whole array, whatever depth is, so a partly allocated ring is covered as well;
    // slots not yet used are null.
    FreeRows(kMaxRingRows, rows);
}

bool RowWindow::Feed(int32_t width, const uint8_t* row, bool haveRow)
{
    // Half the depth is the reach of the window: a depth of 5 gives 2. The call moves both
    // counters.
    return FeedRowCache(depth / 2, pad, depth, width, GetWorkingRect(), &in, &out, planes, row,
                        rows, haveRow ? 1 : 0) != 0;
}

uint8_t* RowWindow::Row(int32_t row) const
{
    return rows[RingSlot(row, GetWorkingRect().top, depth)];
}

bool RowDelay::Allocate(int32_t rowsDelayed, int32_t rowBytes)
{
    delay = rowsDelayed;
    Reset(GetWorkingRect().top);
    // Zero is a valid delay here, while a window needs at least one row.
    if (rowsDelayed < 0 || rowsDelayed > kMaxRingRows)
        return false;
    // A delay of 0 passes rows straight through and needs no ring.
    return rowsDelayed == 0 || AllocRows(rows, rowsDelayed, 0, rowBytes, 1) == 0;
}

void RowDelay::Free()
{
    FreeRows(kMaxRingRows, rows);
}

bool RowDelay::Pass(int32_t rowBytes, const uint8_t* row, uint8_t* dest, bool haveRow)
{
    return DelayRows(delay, rowBytes, GetWorkingRect(), &in, &out, row, dest, rows,
                     haveRow ? 1 : 0) != 0;
}

}  // namespace lc::shell
