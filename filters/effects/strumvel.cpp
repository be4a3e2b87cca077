// Pencil hatching on paper: how much darker each pixel is than its neighbourhood, scaled by the
// stroke pressure and drawn along a short rising diagonal, decides where the source colours
// show through the paper; the result is hatched along both diagonals, averaged and sharpened.
// Grey images get a grey paper of the paper brightness; RGB images the background colour
// brought to that brightness, its hue and saturation kept.
//
//   grey --delay P--------------------------+
//   grey -> mean (2P+1)^2 -> mean - pixel --+-> pressure -> stroke (9 x 3 rising) = mask
//   source --delay P + 4-----------------------------------------------------------+
//   paper <- source where the mask is set <------------------------------------------+
//     -> 3 x 3 mean -> hatch rising + hatch falling (15 x 2), averaged -> sharpen -> output
//
// The delays keep each path level with the windows of the other: the detail window and the
// grey delay both lag P rows, the colour delay covers the stroke window's 4 rows as well.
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

const ParameterTable kParameterTable = lc::effects::kStrumvel.table;
const BuildKind kBuildKind = lc::effects::kStrumvel.build;
const ParameterSlots kParameterSlots = lc::effects::kStrumvel.slots;

namespace {

constexpr int32_t kWorkRows = 7;
constexpr int32_t kStrokeDepth = 9;
constexpr int32_t kStrokePad = 5;
constexpr int32_t kStrokeColumns = 3;
constexpr int32_t kStrokeRank = 20;
constexpr int32_t kHatchDepth = 15;
constexpr int32_t kHatchPad = 8;
constexpr int32_t kHatchColumns = 2;
constexpr int32_t kHatchRank = 16;
constexpr int32_t kCrossDepth = 3;
constexpr int32_t kCrossPad = 1;
constexpr int32_t kStrokeLatency = kStrokeDepth / 2;

// The pressure factor of each stroke pressure setting 0-15.
constexpr float kPressureFactors[16] = {0.0f,   5.0f,   10.0f,  15.0f,  20.0f,  25.0f,
                                        35.0f,  45.0f,  65.0f,  85.0f,  105.0f, 125.0f,
                                        145.0f, 165.0f, 185.0f, 205.0f};

struct StrumvelState {
    // Working values.
    int32_t pencil;  // P
    double pressure;
    int32_t paperGrey;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // R0..R6; R6 holds the paper
    RowWindow detail;          // one plane, 2P + 1 rows, pad P
    RowWindow stroke;          // one plane, 9 rows, pad 5
    RowWindow smooth;          // all planes, 3 rows, pad 1
    RowWindow hatchRising;     // all planes, 15 rows, pad 8
    RowWindow hatchFalling;
    RowWindow sharpen;         // all planes, 3 rows, pad 1
    RowDelay greyDelay;        // P rows, one plane
    RowDelay colourDelay;      // P + 4 rows, all planes
    // Tables.
    uint8_t pressure8[256];
    uint16_t sharpen1024[kTable1024];
};

StrumvelState& State()
{
    static StrumvelState state;
    return state;
}

void FreeBuffers()
{
    StrumvelState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w :
         {&s.detail, &s.stroke, &s.smooth, &s.hatchRising, &s.hatchFalling, &s.sharpen})
        w->Free();
    s.greyDelay.Free();
    s.colourDelay.Free();
}

bool HaveBuffers(const StrumvelState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (const RowWindow* w :
         {&s.detail, &s.stroke, &s.smooth, &s.hatchRising, &s.hatchFalling, &s.sharpen})
        if (!w->rows[0])
            return false;
    return s.greyDelay.rows[0] && s.colourDelay.rows[0];
}

// The paper: a grey of the paper brightness, or the background colour with its value replaced
// by that grey. `scratch` takes one plane of the width.
void BuildPaperRow(StrumvelState& s, const lc::filter::FilterRgbColor& background,
                   uint8_t* scratch)
{
    uint8_t* paper = s.work[6];
    const uint8_t grey = static_cast<uint8_t>(s.paperGrey);
    if (s.planes != 3) {
        FillRow(paper, s.rowBytes, grey);
        return;
    }
    FillRowWithColor(paper, s.width, background.red, background.green, background.blue);
    RgbToHsvRow(paper, s.width);
    FillRow(scratch, s.width, grey);
    PutChannelInRgbRow(scratch, paper, s.width, 2);
    HsvToRgbRow(paper, s.width);
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
    SetUsesBackground(true);
}

void PrepareFilter()
{
    StrumvelState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    const int32_t p = s.pencil;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 9 * (s.width + 10) + 2 * 15 * (s.rowBytes + 16) +
                              3 * (s.rowBytes + 3) + (2 * p + 1) * (s.width + 2 * p + 1) +
                              (p + 14) * s.rowBytes + 6 * s.planes + p * s.width;
}

void ComputeFilterSettings()
{
    StrumvelState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they size windows and index tables.
    s.pencil = std::clamp<int32_t>(values.parameter[0], 1, 24);
    s.pressure = static_cast<double>(kPressureFactors[std::clamp<int32_t>(values.parameter[1], 0, 15)]);
    s.paperGrey = static_cast<int32_t>(std::clamp<int32_t>(values.parameter[2], 0, 50) *
                                       static_cast<double>(5.1f));
}

void StartFilter()
{
    StrumvelState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t p = s.pencil;
    const bool allocated =
        AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
        s.detail.Allocate(2 * p + 1, p, s.width, 1) &&
        s.stroke.Allocate(kStrokeDepth, kStrokePad, s.width, 1) &&
        s.smooth.Allocate(kCrossDepth, kCrossPad, s.width, s.planes) &&
        s.hatchRising.Allocate(kHatchDepth, kHatchPad, s.width, s.planes) &&
        s.hatchFalling.Allocate(kHatchDepth, kHatchPad, s.width, s.planes) &&
        s.sharpen.Allocate(kCrossDepth, kCrossPad, s.width, s.planes) &&
        s.greyDelay.Allocate(p, s.width) &&
        s.colourDelay.Allocate(p + kStrokeLatency, s.rowBytes);
    if (!allocated) {
        FailStart();
        return;
    }
    BuildScaleTable(s.pressure, s.pressure8);
    BuildScaleTable1024(2.0, s.sharpen1024);
    BuildPaperRow(s, record->background, s.work[3]);

    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    StrumvelState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    const bool rgb = s.planes == 3;
    uint8_t* const* r = s.work;

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(r[5], record->inData, static_cast<size_t>(s.rowBytes));
        if (rgb)
            RgbToGreyRow(r[5], r[0], s.width);
        else
            std::memcpy(r[0], r[5], static_cast<size_t>(s.width));
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    const bool greyDelayed = s.greyDelay.Pass(s.width, r[0], r[1], fetched);
    const bool colourDelayed = s.colourDelay.Pass(s.rowBytes, r[5], r[2], fetched);

    const bool detailReady = s.detail.Feed(s.width, r[0], fetched);
    if (detailReady)
        BoxMeanRow(s.detail.depth, s.detail.depth, s.width, s.pencil, r[0], s.detail.rows);
    const bool darker = detailReady && greyDelayed;
    if (darker) {
        SubtractRowsClamped(r[1], r[0], s.width);  // mean - pixel, at least 0
        ApplyTable(r[1], s.width, s.pressure8);
    }
    const bool mask = s.stroke.Feed(s.width, r[1], darker);
    if (mask)
        DiagonalRankFilterRow(kStrokeDepth, kStrokeColumns, kDiagonalRising, kStrokeRank,
                              s.width, kStrokePad, area.top, s.stroke.out, r[1], s.stroke.rows);

    const bool drawn = mask && colourDelayed;
    if (drawn) {
        std::memcpy(r[3], r[6], static_cast<size_t>(s.rowBytes));
        if (rgb)
            BlendRgbRowByMask(r[2], r[1], r[3], s.width);
        else
            BlendGreyRowByMask(r[2], r[1], r[3], s.width);
    }
    const bool smoothed = s.smooth.Feed(s.width, r[3], drawn);
    if (smoothed) {
        if (rgb)
            BoxMeanRgbRow(kCrossDepth, kCrossDepth, s.width, kCrossPad, r[3], s.smooth.rows);
        else
            BoxMeanRow(kCrossDepth, kCrossDepth, s.width, kCrossPad, r[3], s.smooth.rows);
    }
    const bool rising = s.hatchRising.Feed(s.width, r[3], smoothed);
    const bool falling = s.hatchFalling.Feed(s.width, r[3], smoothed);
    if (rising) {
        if (rgb)
            DiagonalRankFilterRgbRow(kHatchDepth, kHatchColumns, kDiagonalRising, kHatchRank,
                                     s.width, kHatchPad, area.top, s.hatchRising.out, r[4],
                                     s.hatchRising.rows);
        else
            DiagonalRankFilterRow(kHatchDepth, kHatchColumns, kDiagonalRising, kHatchRank,
                                  s.width, kHatchPad, area.top, s.hatchRising.out, r[4],
                                  s.hatchRising.rows);
    }
    if (falling) {
        if (rgb)
            DiagonalRankFilterRgbRow(kHatchDepth, kHatchColumns, kDiagonalFalling, kHatchRank,
                                     s.width, kHatchPad, area.top, s.hatchFalling.out, r[3],
                                     s.hatchFalling.rows);
        else
            DiagonalRankFilterRow(kHatchDepth, kHatchColumns, kDiagonalFalling, kHatchRank,
                                  s.width, kHatchPad, area.top, s.hatchFalling.out, r[3],
                                  s.hatchFalling.rows);
    }
    const bool hatched = rising && falling;
    if (hatched)
        AverageRows(r[3], r[4], s.rowBytes);

    if (s.sharpen.Feed(s.width, r[3], hatched)) {
        SharpenRow(s.sharpen1024, s.width, s.planes, area, s.sharpen.out, r[3], s.sharpen.rows);
        if (record->outData)
            std::memcpy(record->outData, r[3], static_cast<size_t>(s.rowBytes));
        AdvanceRowProgress();
        AdvanceOutputRow(record, area);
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
