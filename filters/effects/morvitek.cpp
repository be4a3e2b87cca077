// Two-direction angled strokes: light areas are painted with strokes along the falling
// diagonal, dark areas with strokes along the rising one; the boundary between them is set by
// the direction balance and softened, and the result is sharpened. The light/dark decision is
// made on the grey image, the strokes channel by channel.
//
//   source -> rank L of the rising L x 2 diagonal = dark-area strokes --------+
//   source -> rank L of the falling L x 2 diagonal = light-area strokes ------+-> blend by m
//   grey -> threshold t -> 3 x 3 mean --delay L / 2 - 1--> soft mask m -------+   -> sharpen
//
// The mask's window and delay add up to the strokes' latency of L / 2 rows.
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

const ParameterTable kParameterTable = lc::effects::kMorvitek.table;
const BuildKind kBuildKind = lc::effects::kMorvitek.build;
const ParameterSlots kParameterSlots = lc::effects::kMorvitek.slots;

namespace {

constexpr int32_t kWorkRows = 5;
constexpr int32_t kStrokeColumns = 2;
constexpr int32_t kCrossDepth = 3;
constexpr int32_t kCrossPad = 1;

struct MorvitekState {
    // Working values.
    int32_t level;   // t
    int32_t length;  // L
    double sharpness;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0..W4
    RowWindow rising;          // all planes, L rows, pad L / 2 + 1
    RowWindow falling;
    RowWindow mask;            // one plane, 3 rows, pad 1
    RowWindow sharp;           // all planes, 3 rows, pad 1
    RowDelay maskLine;         // L / 2 - 1 rows, one plane
    uint8_t threshold[256];
    uint16_t sharpen1024[kTable1024];
};

MorvitekState& State()
{
    static MorvitekState state;
    return state;
}

int32_t MaskDelay(const MorvitekState& s)
{
    return std::max(s.length / 2 - 1, 0);
}

void FreeBuffers()
{
    MorvitekState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w : {&s.rising, &s.falling, &s.mask, &s.sharp})
        w->Free();
    s.maskLine.Free();
}

bool HaveBuffers(const MorvitekState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (const RowWindow* w : {&s.rising, &s.falling, &s.mask, &s.sharp})
        if (!w->rows[0])
            return false;
    return s.maskLine.delay == 0 || s.maskLine.rows[0];
}

void StrokeRow(const MorvitekState& s, const RowWindow& window, int32_t flag,
               const lc::filter::FilterRect& area, uint8_t* out)
{
    const int32_t pad = s.length / 2 + 1;
    if (s.planes == 3)
        DiagonalRankFilterRgbRow(s.length, kStrokeColumns, flag, s.length, s.width, pad,
                                 area.top, window.out, out, window.rows);
    else
        DiagonalRankFilterRow(s.length, kStrokeColumns, flag, s.length, s.width, pad, area.top,
                              window.out, out, window.rows);
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
}

void PrepareFilter()
{
    MorvitekState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    const int32_t l = s.length;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 2 * (2 * (l / 2 + 1) * s.planes + s.rowBytes) * l +
                              (s.width + 3) * 3 + MaskDelay(s) * s.width + 8 * s.rowBytes +
                              6 * s.planes;
}

void ComputeFilterSettings()
{
    MorvitekState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because the length sizes windows.
    s.level = static_cast<int32_t>(std::clamp<int32_t>(values.parameter[0], 0, 100) *
                                   static_cast<double>(2.55f));
    s.length = std::clamp<int32_t>(values.parameter[1], 3, 50);
    s.sharpness = std::clamp<int32_t>(values.parameter[2], 0, 10) * static_cast<double>(0.25f);
}

void StartFilter()
{
    MorvitekState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t pad = s.length / 2 + 1;
    const bool allocated = AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
                           s.rising.Allocate(s.length, pad, s.width, s.planes) &&
                           s.falling.Allocate(s.length, pad, s.width, s.planes) &&
                           s.mask.Allocate(kCrossDepth, kCrossPad, s.width, 1) &&
                           s.sharp.Allocate(kCrossDepth, kCrossPad, s.width, s.planes) &&
                           s.maskLine.Allocate(MaskDelay(s), s.width);
    if (!allocated) {
        FailStart();
        return;
    }
    BuildThresholdTable(s.level, s.threshold);
    BuildScaleTable1024(s.sharpness, s.sharpen1024);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    MorvitekState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const* w = s.work;
    const bool rgb = s.planes == 3;

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(w[0], record->inData, static_cast<size_t>(s.rowBytes));
        if (rgb)
            RgbToGreyRow(w[0], w[3], s.width);
        else
            std::memcpy(w[3], w[0], static_cast<size_t>(s.width));
        ApplyTable(w[3], s.width, s.threshold);
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    const bool dark = s.rising.Feed(s.width, w[0], fetched);
    if (dark)
        StrokeRow(s, s.rising, kDiagonalRising, area, w[1]);
    const bool light = s.falling.Feed(s.width, w[0], fetched);
    if (light)
        StrokeRow(s, s.falling, kDiagonalFalling, area, w[2]);
    bool mask = s.mask.Feed(s.width, w[3], fetched);
    if (mask)
        BoxMeanRow(kCrossDepth, kCrossDepth, s.width, kCrossPad, w[3], s.mask.rows);
    mask = s.maskLine.Pass(s.width, w[3], w[4], mask);

    const bool blended = dark && light && mask;
    if (blended) {
        if (rgb)
            BlendRgbRowByMask(w[2], w[4], w[1], s.width);
        else
            BlendGreyRowByMask(w[2], w[4], w[1], s.width);
    }
    if (s.sharp.Feed(s.width, w[1], blended)) {
        SharpenRow(s.sharpen1024, s.width, s.planes, area, s.sharp.out, w[2], s.sharp.rows);
        if (record->outData)
            std::memcpy(record->outData, w[2], static_cast<size_t>(s.rowBytes));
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
