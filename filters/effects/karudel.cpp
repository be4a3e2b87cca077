// Dabbed paint: the brightness is mixed with random noise, softened and sharpened; then every
// pixel takes either a light or a dark rank value of its 7 x 7 neighbourhood, the light one where
// the median of the brush window lies above its mean, and a final median smooths the result. RGB
// images get the noise, softening and sharpening on the value channel of an HSV copy, so hue and
// saturation survive; the light/dark choice is made on a grey copy, the ranks and the final
// median per channel.
//
//   value + noise -> 3 x 3 mean -> sharpen -> [RGB: value of the HSV row delayed 2] = base
//   base (grey) --delay--> median (s x s) --+
//   base (grey) --delay--> mean   (s x s) --+--> mask = median > mean
//   base        --delay--> light  (7 x 7) --+--> light where the mask is set, dark elsewhere
//   base        --delay--> dark   (7 x 7) --+         -> median (m x m) -> output
//
// The noise comes from the C run-time generator, which this library never seeds: a preview and
// the final run show different noise.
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

const ParameterTable kParameterTable = lc::effects::kKarudel.table;
const BuildKind kBuildKind = lc::effects::kKarudel.build;
const ParameterSlots kParameterSlots = lc::effects::kKarudel.slots;

namespace {

constexpr int32_t kWorkRows = 10;
constexpr int32_t kCrossDepth = 3;
constexpr int32_t kToneWindow = 7;
constexpr int32_t kLightRank = 40;
constexpr int32_t kDarkRank = 10;
constexpr int32_t kValueDelay = 2;  // the latency of the softening and the sharpening

// The median rank of the s x s brush window, s = 5..15.
constexpr int32_t kBrushMedianRank[11] = {13, 18, 25, 32, 41, 50, 61, 72, 85, 98, 113};

struct KarudelState {
    // Working values.
    int32_t brush;       // s
    int32_t medianRank;  // Rs
    int32_t brushDelay;
    int32_t toneDelay;
    int32_t smooth;      // m
    int32_t smoothRank;  // Rm
    double sharpness;    // k
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];
    RowWindow soften, sharpen, median, mean, light, dark, smoothing;
    RowDelay valueLine, medianLine, meanLine, lightLine, darkLine;
    uint8_t threshold[256];
    uint16_t sharpen1024[kTable1024];
    uint8_t noiseA[256], noiseB[256];
};

KarudelState& State()
{
    static KarudelState state;
    return state;
}

void ResetCounters(KarudelState& s, int32_t top)
{
    for (RowWindow* w :
         {&s.soften, &s.sharpen, &s.median, &s.mean, &s.light, &s.dark, &s.smoothing})
        w->Reset(top);
    for (RowDelay* d : {&s.valueLine, &s.medianLine, &s.meanLine, &s.lightLine, &s.darkLine})
        d->Reset(top);
}

void FreeBuffers()
{
    KarudelState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w :
         {&s.soften, &s.sharpen, &s.median, &s.mean, &s.light, &s.dark, &s.smoothing})
        w->Free();
    for (RowDelay* d : {&s.valueLine, &s.medianLine, &s.meanLine, &s.lightLine, &s.darkLine})
        d->Free();
}

bool HaveBuffers(const KarudelState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (const RowWindow* w : {&s.soften, &s.sharpen, &s.median, &s.mean, &s.light, &s.dark,
                               &s.smoothing})
        if (!w->rows[0])
            return false;
    for (const RowDelay* d : {&s.valueLine, &s.medianLine, &s.meanLine, &s.lightLine, &s.darkLine})
        if (d->delay > 0 && !d->rows[0])
            return false;
    return true;
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(8);
}

void PrepareFilter()
{
    KarudelState& s = State();
    FreeBuffers();
    const lc::filter::FilterRect& area = GetWorkingRect();
    ResetCounters(s, area.top);
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;

    const int32_t m = s.smooth;
    const int32_t sz = s.brush;
    const int32_t toneDelays = 2 * s.toneDelay;
    const int32_t brushDelays = 2 * s.brushDelay;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = s.planes * ((s.width + 7) * 7 * 2 + (s.width + m) * m) +
                              (2 + toneDelays + 10) * s.rowBytes + (s.width + 3) * 3 +
                              2 * (s.width + sz) * sz + (brushDelays + 3) * s.width + 6;
}

void ComputeFilterSettings()
{
    KarudelState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they index tables.
    const int32_t size = std::clamp<int32_t>(values.parameter[0], 0, 10);
    const int32_t definition = std::clamp<int32_t>(values.parameter[1], 0, 25);
    const int32_t smoothness = std::clamp<int32_t>(values.parameter[2], 1, 15);
    s.brush = size + 5;
    s.medianRank = kBrushMedianRank[size];
    s.brushDelay = s.brush < kToneWindow ? (kToneWindow - s.brush) / 2 : 0;
    s.toneDelay = s.brush > kToneWindow ? (s.brush - kToneWindow + 1) / 2 : 0;
    s.smooth = smoothness;
    s.smoothRank = (smoothness * smoothness + 1) / 2;
    s.sharpness = definition * static_cast<double>(0.1f);
}

void StartFilter()
{
    KarudelState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const bool rgb = s.planes == 3;
    const bool allocated =
        AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
        s.soften.Allocate(kCrossDepth, kCrossDepth / 2, s.width, 1) &&
        s.sharpen.Allocate(kCrossDepth, kCrossDepth / 2, s.width, 1) &&
        s.median.Allocate(s.brush, s.brush / 2, s.width, 1) &&
        s.mean.Allocate(s.brush, s.brush / 2, s.width, 1) &&
        s.light.Allocate(kToneWindow, kToneWindow / 2, s.width, s.planes) &&
        s.dark.Allocate(kToneWindow, kToneWindow / 2, s.width, s.planes) &&
        s.smoothing.Allocate(s.smooth, s.smooth / 2, s.width, s.planes) &&
        s.valueLine.Allocate(rgb ? kValueDelay : 0, s.rowBytes) &&
        s.medianLine.Allocate(s.brushDelay, s.width) &&
        s.meanLine.Allocate(s.brushDelay, s.width) &&
        s.lightLine.Allocate(s.toneDelay, s.rowBytes) &&
        s.darkLine.Allocate(s.toneDelay, s.rowBytes);
    if (!allocated) {
        FailStart();
        return;
    }
    BuildThresholdTable(1, s.threshold);
    BuildScaleTable1024(s.sharpness, s.sharpen1024);
    BuildSplitTables(static_cast<double>(0.8f), s.noiseA, s.noiseB);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    ResetCounters(s, area.top);
}

void ContinueFilter()
{
    KarudelState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    const bool rgb = s.planes == 3;
    uint8_t* const* w = s.work;

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        if (rgb) {
            std::memcpy(w[7], record->inData, static_cast<size_t>(s.rowBytes));
            RgbToHsvRow(w[7], s.width);
            ExtractChannel(w[7], w[6], s.width, 2);
        } else {
            std::memcpy(w[6], record->inData, static_cast<size_t>(s.width));
        }
        FillRandomRow(w[8], s.width);
        MixRowsBySplitTables(w[8], w[6], s.width, s.noiseA, s.noiseB);
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }
    if (rgb)
        (void)s.valueLine.Pass(s.rowBytes, w[7], w[9], fetched);

    bool base = s.soften.Feed(s.width, w[8], fetched);
    if (base)
        BoxMeanRow(kCrossDepth, kCrossDepth, s.width, 1, w[8], s.soften.rows);
    if ((base = s.sharpen.Feed(s.width, w[8], base))) {
        SharpenRow(s.sharpen1024, s.width, 1, area, s.sharpen.out, w[8], s.sharpen.rows);
        if (rgb) {
            PutChannelInRgbRow(w[8], w[9], s.width, 2);
            HsvToRgbRow(w[9], s.width);
            std::memcpy(w[0], w[9], static_cast<size_t>(s.rowBytes));
            RgbToGreyRow(w[0], w[5], s.width);
        } else {
            std::memcpy(w[0], w[8], static_cast<size_t>(s.width));
            std::memcpy(w[5], w[0], static_cast<size_t>(s.width));
        }
    }

    bool median = s.medianLine.Pass(s.width, w[5], w[1], base);
    if ((median = s.median.Feed(s.width, w[1], median)))
        RankFilterRow(s.brush, s.brush, s.medianRank, s.width, s.brush / 2, w[1], s.median.rows);
    const int32_t tonePad = kToneWindow / 2;
    bool light = s.lightLine.Pass(s.rowBytes, w[0], w[2], base);
    if ((light = s.light.Feed(s.width, w[2], light))) {
        if (rgb)
            RankFilterRgbRow(kToneWindow, kToneWindow, kLightRank, s.width, tonePad, w[2],
                             s.light.rows);
        else
            RankFilterRow(kToneWindow, kToneWindow, kLightRank, s.width, tonePad, w[2],
                          s.light.rows);
    }
    bool dark = s.darkLine.Pass(s.rowBytes, w[0], w[3], base);
    if ((dark = s.dark.Feed(s.width, w[3], dark))) {
        if (rgb)
            RankFilterRgbRow(kToneWindow, kToneWindow, kDarkRank, s.width, tonePad, w[3],
                             s.dark.rows);
        else
            RankFilterRow(kToneWindow, kToneWindow, kDarkRank, s.width, tonePad, w[3],
                          s.dark.rows);
    }
    bool mean = s.meanLine.Pass(s.width, w[5], w[4], base);
    if ((mean = s.mean.Feed(s.width, w[4], mean)))
        BoxMeanRow(s.brush, s.brush, s.width, s.brush / 2, w[4], s.mean.rows);

    const bool chosen = median && light && dark && mean;
    if (chosen) {
        SubtractRowsClamped(w[4], w[1], s.width);  // median - mean, at least 0
        ApplyTable(w[4], s.width, s.threshold);    // 255 where the median is above the mean
        if (rgb)
            BlendRgbRowByMask(w[2], w[4], w[3], s.width);
        else
            BlendGreyRowByMask(w[2], w[4], w[3], s.width);
    }
    if (s.smoothing.Feed(s.width, w[3], chosen)) {
        const int32_t pad = s.smooth / 2;
        if (rgb)
            RankFilterRgbRow(s.smooth, s.smooth, s.smoothRank, s.width, pad, w[3],
                             s.smoothing.rows);
        else
            RankFilterRow(s.smooth, s.smooth, s.smoothRank, s.width, pad, w[3], s.smoothing.rows);
        if (record->outData)
            std::memcpy(record->outData, w[3], static_cast<size_t>(s.rowBytes));
        AdvanceRowProgress();
        AdvanceOutputRow(record, area);
    }

    (void)EndContinue(record);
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
