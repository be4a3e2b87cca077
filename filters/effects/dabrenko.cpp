// Inked contours: the image is hatched along both diagonals by rank filters of the stroke
// length; the edges of the image (its local brightness range, softened and level-stretched)
// choose between the two hatchings and darken the result, which is sharpened; a last levels
// pass cuts the darkest and lightest pixels by the dark and light intensities.
//
//   pass 1: grey -> 3 x 3 range -> 3 x 3 mean -> histogram 1 -> edge levels L1 (40 %, 10 %)
//   pass 2: grey --delay Dg--> range -> mean -> L1 = edge mask m --------------------+
//           source --delay Dc--> falling strokes (L x 2) -> scaled by m -> over the --+
//                            \-> rising strokes (L x 2) ---------------------------- by m
//           -> sharpen -> [RGB: HSV] -> output row and histogram 2 -> final levels L2
//   pass 3: every output row (its value channel for RGB) through L2 [RGB: back from HSV]
//
// The delays bring the edge path (two 3-row windows) and the colour path (the stroke window)
// to the same latency. Between the drawing and the levels pass the host's output rows of an
// RGB image hold HSV values.
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "filters/shell/WindowFilters.h"
#include "platform/filterhost/FilterInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kDabrenko.table;
const BuildKind kBuildKind = lc::effects::kDabrenko.build;
const ParameterSlots kParameterSlots = lc::effects::kDabrenko.slots;

namespace {

constexpr int32_t kWorkRows = 7;
constexpr int32_t kCrossDepth = 3;
constexpr int32_t kCrossPad = 1;
constexpr int32_t kStrokeColumns = 2;
constexpr int32_t kPasses = 3;

enum class Pass { Edges = 1, Drawing = 2, Levels = 3 };

struct DabrenkoState {
    // Working values.
    int32_t length;       // L
    int32_t edgeDelay;    // Dg
    int32_t colourDelay;  // Dc
    double darkPercent;
    double lightPercent;
    // The run.
    Pass pass;
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // R0..R6
    RowWindow range;           // one plane, 3 rows, pad 1
    RowWindow mean;            // one plane, 3 rows, pad 1
    RowWindow falling;         // all planes, L rows, pad L / 2 + 1
    RowWindow rising;
    RowWindow sharpen;         // all planes, 3 rows, pad 1
    RowDelay edgeLine;         // Dg rows, one plane
    RowDelay colourLine;       // Dc rows, all planes
    // Tables.
    uint32_t edgeHistogram[256];
    uint32_t finalHistogram[256];
    uint8_t edgeLevels[256];
    uint8_t finalLevels[256];
    uint16_t sharpen1024[kTable1024];
};

DabrenkoState& State()
{
    static DabrenkoState state;
    return state;
}

void FreeBuffers()
{
    DabrenkoState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w : {&s.range, &s.mean, &s.falling, &s.rising, &s.sharpen})
        w->Free();
    s.edgeLine.Free();
    s.colourLine.Free();
}

bool HaveBuffers(const DabrenkoState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (const RowWindow* w : {&s.range, &s.mean, &s.falling, &s.rising, &s.sharpen})
        if (!w->rows[0])
            return false;
    return (s.edgeLine.delay == 0 || s.edgeLine.rows[0]) &&
           (s.colourLine.delay == 0 || s.colourLine.rows[0]);
}

void ResetCounters(DabrenkoState& s, int32_t top)
{
    for (RowWindow* w : {&s.range, &s.mean, &s.falling, &s.rising, &s.sharpen})
        w->Reset(top);
    s.edgeLine.Reset(top);
    s.colourLine.Reset(top);
}

// Takes the next source row when one is left; false when the source is exhausted.
bool FetchRow(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area, uint8_t* row,
              int32_t rowBytes)
{
    if (record->inRect.top >= area.bottom || record->inRect.bottom <= record->inRect.top ||
        !record->inData)
        return false;
    std::memcpy(row, record->inData, static_cast<size_t>(rowBytes));
    const int32_t next = record->inRect.top + 1;
    record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    return true;
}

// The edge measure of one grey row: its 3 x 3 range, then the 3 x 3 mean of that. True when
// `row` holds a finished row.
bool MeasureEdges(DabrenkoState& s, uint8_t* row, bool have)
{
    if (s.range.Feed(s.width, row, have)) {
        RangeFilterRow(kCrossDepth, kCrossDepth, s.width, kCrossPad, row, s.range.rows);
        have = true;
    } else {
        have = false;
    }
    if (!s.mean.Feed(s.width, row, have))
        return false;
    BoxMeanRow(kCrossDepth, kCrossDepth, s.width, kCrossPad, row, s.mean.rows);
    return true;
}

void ToGrey(const DabrenkoState& s, const uint8_t* source, uint8_t* grey)
{
    if (s.planes == 3)
        RgbToGreyRow(source, grey, s.width);
    else
        std::memcpy(grey, source, static_cast<size_t>(s.width));
}

void ContinueEdges(DabrenkoState& s, lc::filter::FilterRecord* record,
                   const lc::filter::FilterRect& area)
{
    uint8_t* const* r = s.work;
    const bool fetched = FetchRow(record, area, r[6], s.rowBytes);
    if (fetched)
        ToGrey(s, r[6], r[0]);
    if (!MeasureEdges(s, r[0], fetched))
        return;
    AddRowToHistogram(s.edgeHistogram, r[0], s.width);
    if (!FinishOutputRow(record, area))
        return;
    BuildAutoLevelsTable(static_cast<double>(40.0f), static_cast<double>(10.0f), s.width,
                         s.height, s.edgeHistogram, s.edgeLevels);
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    ResetCounters(s, area.top);
    s.pass = Pass::Drawing;
}

void ContinueDrawing(DabrenkoState& s, lc::filter::FilterRecord* record,
                     const lc::filter::FilterRect& area)
{
    uint8_t* const* r = s.work;
    const bool rgb = s.planes == 3;
    const bool fetched = FetchRow(record, area, r[6], s.rowBytes);
    if (fetched)
        ToGrey(s, r[6], r[0]);

    const bool delayedEdge = s.edgeLine.Pass(s.width, r[0], r[1], fetched);
    const bool edge = MeasureEdges(s, r[1], delayedEdge);

    const bool delayedColour = s.colourLine.Pass(s.rowBytes, r[6], r[2], fetched);
    const int32_t pad = s.length / 2 + 1;
    const bool falling = s.falling.Feed(s.width, r[2], delayedColour);
    const bool rising = s.rising.Feed(s.width, r[2], delayedColour);
    if (falling) {
        if (rgb)
            DiagonalRankFilterRgbRow(s.length, kStrokeColumns, kDiagonalFalling, s.length,
                                     s.width, pad, area.top, s.falling.out, r[3], s.falling.rows);
        else
            DiagonalRankFilterRow(s.length, kStrokeColumns, kDiagonalFalling, s.length, s.width,
                                  pad, area.top, s.falling.out, r[3], s.falling.rows);
    }
    if (rising) {
        if (rgb)
            DiagonalRankFilterRgbRow(s.length, kStrokeColumns, kDiagonalRising, s.length,
                                     s.width, pad, area.top, s.rising.out, r[4], s.rising.rows);
        else
            DiagonalRankFilterRow(s.length, kStrokeColumns, kDiagonalRising, s.length, s.width,
                                  pad, area.top, s.rising.out, r[4], s.rising.rows);
    }

    const bool blended = edge && falling && rising;
    if (blended) {
        ApplyTable(r[1], s.width, s.edgeLevels);
        FillRow(r[5], s.rowBytes, 0);
        if (rgb) {
            BlendRgbRowByMask(r[3], r[1], r[5], s.width);
            BlendRgbRowByMask(r[5], r[1], r[4], s.width);
        } else {
            BlendGreyRowByMask(r[3], r[1], r[5], s.width);
            BlendGreyRowByMask(r[5], r[1], r[4], s.width);
        }
    }
    if (!s.sharpen.Feed(s.width, r[4], blended))
        return;
    SharpenRow(s.sharpen1024, s.width, s.planes, area, s.sharpen.out, r[5], s.sharpen.rows);
    if (rgb) {
        RgbToHsvRow(r[5], s.width);
        ExtractChannel(r[5], r[0], s.width, 2);
        AddRowToHistogram(s.finalHistogram, r[0], s.width);
    } else {
        AddRowToHistogram(s.finalHistogram, r[5], s.width);
    }
    if (record->outData)
        std::memcpy(record->outData, r[5], static_cast<size_t>(s.rowBytes));
    if (!FinishOutputRow(record, area))
        return;
    BuildAutoLevelsTable(s.darkPercent, s.lightPercent, s.width, s.height, s.finalHistogram,
                         s.finalLevels);
    record->inRect = lc::filter::FilterRect{};
    record->outRect = RowOf(area, area.top);
    s.pass = Pass::Levels;
}

void ContinueLevels(DabrenkoState& s, lc::filter::FilterRecord* record,
                    const lc::filter::FilterRect& area)
{
    if (uint8_t* out = static_cast<uint8_t*>(record->outData))
        ApplyLevelsToParkedRow(out, s.work[0], s.width, s.planes, s.finalLevels);
    if (FinishOutputRow(record, area))
        StopRequests(record);
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
}

void PrepareFilter()
{
    DabrenkoState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.pass = Pass::Edges;
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, kPasses))
        return;
    const int32_t l = s.length;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 2 * l * (2 * s.planes * (l / 2 + 1) + s.rowBytes) +
                              6 * (s.width + 3) + (s.colourDelay + 10) * s.rowBytes +
                              s.edgeDelay * s.width + 6 * s.planes;
}

void ComputeFilterSettings()
{
    DabrenkoState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because the length sizes windows.
    s.length = std::clamp<int32_t>(values.parameter[0], 1, 50);
    const int32_t half = s.length / 2;
    s.edgeDelay = half > 1 ? half - 2 : 0;
    s.colourDelay = half > 1 ? 0 : 2 - half;
    s.darkPercent = std::clamp<int32_t>(values.parameter[1], 0, 50);
    s.lightPercent = std::clamp<int32_t>(values.parameter[2], 0, 50);
}

void StartFilter()
{
    DabrenkoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t pad = s.length / 2 + 1;
    const bool allocated = AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
                           s.range.Allocate(kCrossDepth, kCrossPad, s.width, 1) &&
                           s.mean.Allocate(kCrossDepth, kCrossPad, s.width, 1) &&
                           s.falling.Allocate(s.length, pad, s.width, s.planes) &&
                           s.rising.Allocate(s.length, pad, s.width, s.planes) &&
                           s.sharpen.Allocate(kCrossDepth, kCrossPad, s.width, s.planes) &&
                           s.edgeLine.Allocate(s.edgeDelay, s.width) &&
                           s.colourLine.Allocate(s.colourDelay, s.rowBytes);
    if (!allocated) {
        FailStart();
        return;
    }
    ClearHistogram(s.edgeHistogram);
    ClearHistogram(s.finalHistogram);
    BuildScaleTable1024(1.0, s.sharpen1024);
    const lc::filter::FilterRect& area = GetWorkingRect();
    ResetCounters(s, area.top);
    s.pass = Pass::Edges;
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    DabrenkoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    switch (s.pass) {
    case Pass::Edges:
        ContinueEdges(s, record, area);
        break;
    case Pass::Drawing:
        ContinueDrawing(s, record, area);
        break;
    case Pass::Levels:
        ContinueLevels(s, record, area);
        break;
    }
    EndContinue(record);
}

void FinishFilter()
{
    FreeBuffers();
    EndFinish();
}

bool ReadDescriptorKeys(ScriptReader& reader)
{
    return ReadStandardKeys(reader, kSliderKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kSliderKeyMap);
}

}  // namespace lc::shell
