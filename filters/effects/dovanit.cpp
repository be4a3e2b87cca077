// Lit relief: the grey image is blurred, the brightness differences between neighbouring pixels
// bend the coordinates at which a directional light ramp is sampled, and the bent coordinates
// are smoothed, so that edges stand out raised and lit from the chosen side. On RGB images dark
// becomes the foreground colour and light the background colour.
//
//   source -> grey -> a x a mean twice -> gradient pairs (2 rows) -> b x b pair mean twice
//          -> light ramp at the pairs -> [RGB: foreground-to-background by the inverted level]
//
// Every stage is a window over the one before; after the last source row the windows fill
// their lower rows by reflection, so each stage still gives one row per source row.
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

const ParameterTable kParameterTable = lc::effects::kDovanit.table;
const BuildKind kBuildKind = lc::effects::kDovanit.build;
const ParameterSlots kParameterSlots = lc::effects::kDovanit.slots;

namespace {

constexpr int32_t kWorkRows = 3;
constexpr int32_t kPairBytes = 4;
constexpr int32_t kGradientDepth = 2;
constexpr int32_t kGradientPad = 1;
constexpr int32_t kOffsetEntries = 511;
constexpr int32_t kSmallestRamp = 256;
// Keys in table order: detail, smoothness, then the light direction as the combo (parameter 2).
constexpr ScriptKeyMap kDovanitKeyMap{{0, 2, 1}, 1};

struct DovanitState {
    // Working values.
    int32_t blur;        // a = 16 - detail
    int32_t smooth;      // b
    int32_t rampType;    // d, the side opposite the light
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t rampWidth;   // W
    int32_t rampHeight;  // H
    uint8_t* work[kWorkRows];  // W0 grey / level, W1 foreground, W2 background
    uint8_t* pairRow[1];       // P: width pairs of 16-bit x and y
    RowWindow blurFirst, blurSecond;      // A, B
    RowWindow gradient;                   // E
    RowWindow smoothFirst, smoothSecond;  // C, D (pairs)
    uint8_t invert[256];
    int16_t offsetX[kOffsetEntries];
    int16_t offsetY[kOffsetEntries];
};

DovanitState& State()
{
    static DovanitState state;
    return state;
}

void FreeBuffers()
{
    DovanitState& s = State();
    FreeRows(kWorkRows, s.work);
    FreeRows(1, s.pairRow);
    s.blurFirst.Free();
    s.blurSecond.Free();
    s.gradient.Free();
    s.smoothFirst.Free();
    s.smoothSecond.Free();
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
    DovanitState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();  // normally freed by FinishFilter already; clears the pointers

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 2 * (s.width + s.blur) * s.blur +
                              2 * (kPairBytes * s.width + s.smooth) * s.smooth + 6 * s.width +
                              kWorkRows * s.rowBytes + 4;
}

void ComputeFilterSettings()
{
    DovanitState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t detail = values.parameter[0];
    const int32_t light = values.parameter[1];
    s.blur = 16 - detail;
    s.smooth = values.parameter[2];
    s.rampType = ((light + 4) % 8 + 8) % 8;
}

void StartFilter()
{
    DovanitState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        AllocRows(s.pairRow, 1, 0, s.width, kPairBytes) != 0 ||
        !s.blurFirst.Allocate(s.blur, s.blur / 2, s.width, 1) ||
        !s.blurSecond.Allocate(s.blur, s.blur / 2, s.width, 1) ||
        !s.gradient.Allocate(kGradientDepth, kGradientPad, s.width, 1) ||
        !s.smoothFirst.Allocate(s.smooth, s.smooth / 2, s.width, kPairBytes) ||
        !s.smoothSecond.Allocate(s.smooth, s.smooth / 2, s.width, kPairBytes)) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    BuildInvertTable(s.invert);
    s.rampWidth = std::max(kSmallestRamp, GetSelectionWidth());
    s.rampHeight = std::max(kSmallestRamp, GetSelectionHeight());
    BuildGradientOffsetTables(s.rampHeight, s.rampWidth, s.offsetX, s.offsetY);
}

void ContinueFilter()
{
    DovanitState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.work[0] || !s.pairRow[0] || !s.blurFirst.rows[0] || !s.blurSecond.rows[0] ||
        !s.gradient.rows[0] || !s.smoothFirst.rows[0] || !s.smoothSecond.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    // The abort is looked at before any work of the call.
    if (!EndContinue(record))
        return;
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const level = s.work[0];
    uint8_t* const pairs = s.pairRow[0];
    int16_t* const pairValues = reinterpret_cast<int16_t*>(pairs);

    bool ready = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(level, record->inData, static_cast<size_t>(s.rowBytes));
        if (s.planes == 3)
            RgbToGreyRow(level, level, s.width);
        ready = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    ready = s.blurFirst.Feed(s.width, level, ready);
    if (ready)
        BoxMeanRow(s.blur, s.blur, s.width, s.blur / 2, level, s.blurFirst.rows);
    ready = s.blurSecond.Feed(s.width, level, ready);
    if (ready)
        BoxMeanRow(s.blur, s.blur, s.width, s.blur / 2, level, s.blurSecond.rows);
    ready = s.gradient.Feed(s.width, level, ready);
    if (ready)
        GradientPairRow(s.gradient.rows, area.top, s.gradient.out, s.width, kGradientPad, 0,
                        GetFilterRect().top, s.offsetX, s.offsetY, pairValues);
    ready = s.smoothFirst.Feed(s.width, pairs, ready);
    if (ready)
        BoxMeanPairRow(s.smooth, s.smooth, s.width, s.smooth / 2, pairValues,
                       s.smoothFirst.rows);
    ready = s.smoothSecond.Feed(s.width, pairs, ready);
    if (!ready)
        return;
    BoxMeanPairRow(s.smooth, s.smooth, s.width, s.smooth / 2, pairValues, s.smoothSecond.rows);
    DirectionalRampRow(pairValues, level, s.rampType, s.width, s.rampWidth, s.rampHeight);

    const uint8_t* finished = level;
    if (s.planes == 3) {
        const lc::filter::FilterRgbColor& fg = record->foreground;
        const lc::filter::FilterRgbColor& bg = record->background;
        ApplyTable(level, s.width, s.invert);
        FillRowWithColor(s.work[1], s.width, fg.red, fg.green, fg.blue);
        FillRowWithColor(s.work[2], s.width, bg.red, bg.green, bg.blue);
        BlendRgbRowByMask(s.work[1], level, s.work[2], s.width);
        finished = s.work[2];
    }
    if (record->outData)
        std::memcpy(record->outData, finished, static_cast<size_t>(s.rowBytes));
    AdvanceRowProgress();
    AdvanceOutputRow(record, area);
}

void FinishFilter()
{
    FreeBuffers();
    EndFinish();
}

bool ReadDescriptorKeys(ScriptReader& reader)
{
    return ReadStandardKeys(reader, kDovanitKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kDovanitKeyMap);
}

}  // namespace lc::shell
