// Moulded relief: the image is cast in a moulded, lit material. It is thresholded into shapes,
// slightly swollen and softened; the brightness differences of the softened shapes bend a
// directional light ramp so that the shapes stand out raised and lit from the chosen side, and
// where the shapes are dark the surface goes dark. RGB images run from the foreground colour
// (shadow) to the background colour (light).
//
//   source -> grey -> m x m mean -> threshold -> 2x2 maximum -> 3x3 mean twice -+-> delay 9 -+
//                                                                               |            |
//      +-- 5x5 mean twice <-------------------------------------------------- --+            |
//      +-> gradient pairs (2 rows) -> 5x5 pair mean twice -> light ramp ------> shape mask --+
//                                                              -> [RGB: the two colours]
//
// The relief path after the split lags 2 + 2 + 1 + 2 + 2 = 9 rows, which the shapes wait in the
// delay line.
#include "filters/effects/EffectTables.h"
#include "filters/shell/Displacement.h"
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

const ParameterTable kParameterTable = lc::effects::kDemuvik.table;
const BuildKind kBuildKind = lc::effects::kDemuvik.build;
const ParameterSlots kParameterSlots = lc::effects::kDemuvik.slots;

namespace {

constexpr int32_t kWorkRows = 3;
constexpr int32_t kPairBytes = 4;
constexpr int32_t kSwellSize = 2;
constexpr int32_t kSwellRank = 4;  // the maximum of the 2 x 2 window
constexpr int32_t kSoftSize = 3;
constexpr int32_t kReliefSize = 5;
constexpr int32_t kGradientDepth = 2;
constexpr int32_t kGradientPad = 1;
constexpr int32_t kShapeDelay = 9;
constexpr int32_t kOffsetEntries = 511;
constexpr int32_t kSmallestRamp = 256;
// Keys in table order: balance, smoothness, then the light position as the combo (parameter 2).
constexpr ScriptKeyMap kDemuvikKeyMap{{0, 2, 1}, 1};

struct DemuvikState {
    // Working values.
    int32_t threshold;  // t
    int32_t rampType;   // d, the side opposite the light
    int32_t smooth;     // m
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t rampWidth;   // W
    int32_t rampHeight;  // H
    uint8_t* work[kWorkRows];  // W0 image / relief, W1 shapes / foreground, W2 background
    uint8_t* pairRow[1];       // P
    RowWindow smoothing;                 // m rows
    RowWindow swell;                     // 2 rows
    RowWindow softFirst, softSecond;     // 3 rows
    RowWindow reliefFirst, reliefSecond; // 5 rows
    RowWindow gradient;                  // 2 rows
    RowWindow pairFirst, pairSecond;     // 5 rows of pairs
    RowDelay shapeDelay;
    uint8_t thresholdTable[256];
    uint8_t invert[256];
    int16_t offsetX[kOffsetEntries];
    int16_t offsetY[kOffsetEntries];
};

DemuvikState& State()
{
    static DemuvikState state;
    return state;
}

RowWindow* const* Windows()
{
    DemuvikState& s = State();
    static RowWindow* const windows[] = {&s.smoothing,   &s.swell,        &s.softFirst,
                                         &s.softSecond,  &s.reliefFirst,  &s.reliefSecond,
                                         &s.gradient,    &s.pairFirst,    &s.pairSecond,
                                         nullptr};
    return windows;
}

void FreeBuffers()
{
    DemuvikState& s = State();
    FreeRows(kWorkRows, s.work);
    FreeRows(1, s.pairRow);
    for (RowWindow* const* w = Windows(); *w; ++w)
        (*w)->Free();
    s.shapeDelay.Free();
}

// One box-mean stage: feeds `row` (when haveRow) and replaces it with the n x n mean of the
// window when one is ready.
bool MeanStage(RowWindow& window, int32_t n, int32_t width, uint8_t* row, bool haveRow)
{
    if (!window.Feed(width, row, haveRow))
        return false;
    BoxMeanRow(n, n, width, n / 2, row, window.rows);
    return true;
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(8);
    SetUsesForeground(true);
    SetUsesBackground(true);
}

void PrepareFilter()
{
    DemuvikState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();  // normally freed by FinishFilter already; clears the pointers

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 2 * (s.width + 5) * 5 + (s.width + s.smooth) * s.smooth +
                              2 * (s.width + 3) * 3 + 2 * (kPairBytes * s.width + 5) * 5 +
                              (s.width + 2) * 2 + 15 * s.width + kWorkRows * s.rowBytes + 4;
}

void ComputeFilterSettings()
{
    DemuvikState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t balance = values.parameter[0];
    const int32_t light = values.parameter[1];
    s.threshold = static_cast<int32_t>(balance * static_cast<double>(5.1f));
    s.rampType = ((light + 4) % 8 + 8) % 8;
    s.smooth = values.parameter[2];
}

void StartFilter()
{
    DemuvikState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        AllocRows(s.pairRow, 1, 0, s.width, kPairBytes) != 0 ||
        !s.smoothing.Allocate(s.smooth, s.smooth / 2, s.width, 1) ||
        !s.swell.Allocate(kSwellSize, kSwellSize / 2, s.width, 1) ||
        !s.softFirst.Allocate(kSoftSize, kSoftSize / 2, s.width, 1) ||
        !s.softSecond.Allocate(kSoftSize, kSoftSize / 2, s.width, 1) ||
        !s.reliefFirst.Allocate(kReliefSize, kReliefSize / 2, s.width, 1) ||
        !s.reliefSecond.Allocate(kReliefSize, kReliefSize / 2, s.width, 1) ||
        !s.gradient.Allocate(kGradientDepth, kGradientPad, s.width, 1) ||
        !s.pairFirst.Allocate(kReliefSize, kReliefSize / 2, s.width, kPairBytes) ||
        !s.pairSecond.Allocate(kReliefSize, kReliefSize / 2, s.width, kPairBytes) ||
        !s.shapeDelay.Allocate(kShapeDelay, s.width)) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    BuildThresholdTable(s.threshold, s.thresholdTable);
    BuildInvertTable(s.invert);
    s.rampWidth = std::max(kSmallestRamp, GetSelectionWidth());
    s.rampHeight = std::max(kSmallestRamp, GetSelectionHeight());
    BuildGradientOffsetTables(s.rampHeight, s.rampWidth, s.offsetX, s.offsetY);
}

void ContinueFilter()
{
    DemuvikState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    bool allocated = s.work[0] && s.pairRow[0] && s.shapeDelay.rows[0];
    for (RowWindow* const* w = Windows(); *w; ++w)
        allocated = allocated && (*w)->rows[0];
    if (!allocated) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    const lc::filter::FilterRect& whole = GetFilterRect();
    uint8_t* const image = s.work[0];
    uint8_t* const shapes = s.work[1];
    uint8_t* const pairs = s.pairRow[0];
    int16_t* const pairValues = reinterpret_cast<int16_t*>(pairs);

    bool ready = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(image, record->inData, static_cast<size_t>(s.rowBytes));
        if (s.planes == 3)
            RgbToGreyRow(image, image, s.width);
        ready = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    ready = MeanStage(s.smoothing, s.smooth, s.width, image, ready);
    if (ready)
        ApplyTable(image, s.width, s.thresholdTable);
    ready = s.swell.Feed(s.width, image, ready);
    if (ready)
        RankFilterRow(kSwellSize, kSwellSize, kSwellRank, s.width, kSwellSize / 2, image,
                      s.swell.rows);
    ready = MeanStage(s.softFirst, kSoftSize, s.width, image, ready);
    ready = MeanStage(s.softSecond, kSoftSize, s.width, image, ready);
    const bool shapesReady = s.shapeDelay.Pass(s.width, image, shapes, ready);
    ready = MeanStage(s.reliefFirst, kReliefSize, s.width, image, ready);
    ready = MeanStage(s.reliefSecond, kReliefSize, s.width, image, ready);
    ready = s.gradient.Feed(s.width, image, ready);
    if (ready)
        GradientPairRow(s.gradient.rows, area.top, s.gradient.out, s.width, kGradientPad,
                        area.left - whole.left, whole.top, s.offsetX, s.offsetY, pairValues);
    ready = s.pairFirst.Feed(s.width, pairs, ready);
    if (ready)
        BoxMeanPairRow(kReliefSize, kReliefSize, s.width, kReliefSize / 2, pairValues,
                       s.pairFirst.rows);
    ready = s.pairSecond.Feed(s.width, pairs, ready);
    if (ready) {
        BoxMeanPairRow(kReliefSize, kReliefSize, s.width, kReliefSize / 2, pairValues,
                       s.pairSecond.rows);
        DirectionalRampRow(pairValues, image, s.rampType, s.width, s.rampWidth, s.rampHeight);
    }
    if (ready && shapesReady) {
        // The shapes are one plane here, so only the first width bytes take part.
        BlendTowardByMask(false, static_cast<double>(1.0f), shapes, image, image, s.width);
        const uint8_t* finished = image;
        if (s.planes == 3) {
            const lc::filter::FilterRgbColor& fg = record->foreground;
            const lc::filter::FilterRgbColor& bg = record->background;
            ApplyTable(image, s.width, s.invert);
            FillRowWithColor(s.work[1], s.width, fg.red, fg.green, fg.blue);
            FillRowWithColor(s.work[2], s.width, bg.red, bg.green, bg.blue);
            BlendRgbRowByMask(s.work[1], image, s.work[2], s.width);
            finished = s.work[2];
        }
        if (record->outData)
            std::memcpy(record->outData, finished, static_cast<size_t>(s.rowBytes));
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
    return ReadStandardKeys(reader, kDemuvikKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kDemuvikKeyMap);
}

}  // namespace lc::shell
