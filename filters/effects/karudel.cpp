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
constexpr int32_t kMaxWindow = 15;
constexpr int32_t kMaxDelay = 8;
constexpr int32_t kCrossDepth = 3;
constexpr int32_t kToneWindow = 7;
constexpr int32_t kLightRank = 40;
constexpr int32_t kDarkRank = 10;
constexpr int32_t kValueDelay = 2;  // the latency of the softening and the sharpening

// The median rank of the s x s brush window, s = 5..15.
constexpr int32_t kBrushMedianRank[11] = {13, 18, 25, 32, 41, 50, 61, 72, 85, 98, 113};

struct Window {
    uint8_t* rows[kMaxWindow];
    int32_t depth;
    int32_t planes;
    int32_t in;
    int32_t out;
};

struct Delay {
    uint8_t* rows[kMaxDelay];
    int32_t delay;
    int32_t planes;
    int32_t in;
    int32_t out;
};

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
    Window soften, sharpen, median, mean, light, dark, smoothing;
    Delay valueLine, medianLine, meanLine, lightLine, darkLine;
    uint8_t threshold[256];
    uint16_t sharpen1024[kTable1024];
    uint8_t noiseA[256], noiseB[256];
};

KarudelState& State()
{
    static KarudelState state;
    return state;
}

lc::filter::FilterRect RowOf(const lc::filter::FilterRect& area, int32_t row)
{
    lc::filter::FilterRect r = area;
    r.top = static_cast<int16_t>(row);
    r.bottom = static_cast<int16_t>(row + 1);
    return r;
}

bool AllocWindow(Window& w, int32_t depth, int32_t planes, int32_t width)
{
    w.depth = depth;
    w.planes = planes;
    return AllocRows(w.rows, depth, depth / 2, width, planes) == 0;
}

bool AllocDelay(Delay& d, int32_t delay, int32_t planes, int32_t width)
{
    d.delay = delay;
    d.planes = planes;
    return delay == 0 || AllocRows(d.rows, delay, 0, width, planes) == 0;
}

bool Feed(Window& w, int32_t width, const uint8_t* row, bool have)
{
    const int32_t half = w.depth / 2;
    return FeedRowCache(half, half, w.depth, width, GetWorkingRect(), &w.in, &w.out, w.planes,
                        row, w.rows, have ? 1 : 0) != 0;
}

bool Pass(Delay& d, int32_t width, const uint8_t* row, uint8_t* dest, bool have)
{
    return DelayRows(d.delay, width * d.planes, GetWorkingRect(), &d.in, &d.out, row, dest, d.rows,
                     have ? 1 : 0) != 0;
}

void ResetCounters(KarudelState& s, int32_t top)
{
    for (Window* w : {&s.soften, &s.sharpen, &s.median, &s.mean, &s.light, &s.dark, &s.smoothing})
        w->in = w->out = top;
    for (Delay* d : {&s.valueLine, &s.medianLine, &s.meanLine, &s.lightLine, &s.darkLine})
        d->in = d->out = top;
}

void FreeBuffers()
{
    KarudelState& s = State();
    FreeRows(kWorkRows, s.work);
    for (Window* w : {&s.soften, &s.sharpen, &s.median, &s.mean, &s.light, &s.dark, &s.smoothing})
        FreeRows(kMaxWindow, w->rows);
    for (Delay* d : {&s.valueLine, &s.medianLine, &s.meanLine, &s.lightLine, &s.darkLine})
        FreeRows(kMaxDelay, d->rows);
}

bool HaveBuffers(const KarudelState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (const Window* w : {&s.soften, &s.sharpen, &s.median, &s.mean, &s.light, &s.dark,
                            &s.smoothing})
        if (!w->rows[0])
            return false;
    for (const Delay* d : {&s.valueLine, &s.medianLine, &s.meanLine, &s.lightLine, &s.darkLine})
        if (d->delay > 0 && !d->rows[0])
            return false;
    return true;
}

void StopRequests(lc::filter::FilterRecord* record)
{
    record->inRect = lc::filter::FilterRect{};
    record->outRect = lc::filter::FilterRect{};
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

    int32_t done = 0;
    int32_t total = 0;
    ComputeProgressTotal(static_cast<int16_t>(s.height), 1, &done, &total);
    ResetProgress(total);

    if (!IsPreviewMode()) {
        LoadParameters();
        if (const int16_t err = ReadEffectScripting(); err != 0) {
            SetResult(err);
            return;
        }
    }
    ClampCurrentParameters();
    ComputeFilterSettings();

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
        AllocWindow(s.soften, kCrossDepth, 1, s.width) &&
        AllocWindow(s.sharpen, kCrossDepth, 1, s.width) &&
        AllocWindow(s.median, s.brush, 1, s.width) && AllocWindow(s.mean, s.brush, 1, s.width) &&
        AllocWindow(s.light, kToneWindow, s.planes, s.width) &&
        AllocWindow(s.dark, kToneWindow, s.planes, s.width) &&
        AllocWindow(s.smoothing, s.smooth, s.planes, s.width) &&
        AllocDelay(s.valueLine, rgb ? kValueDelay : 0, s.planes, s.width) &&
        AllocDelay(s.medianLine, s.brushDelay, 1, s.width) &&
        AllocDelay(s.meanLine, s.brushDelay, 1, s.width) &&
        AllocDelay(s.lightLine, s.toneDelay, s.planes, s.width) &&
        AllocDelay(s.darkLine, s.toneDelay, s.planes, s.width);
    if (!allocated) {
        FinishFilter();
        SetResult(lc::filter::kFilterErrMemory);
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
        // Continue without a successful start: ask for nothing more instead of touching rows.
        StopRequests(record);
        SetResult(lc::filter::kFilterErrMemory);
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
        (void)Pass(s.valueLine, s.width, w[7], w[9], fetched);

    bool base = Feed(s.soften, s.width, w[8], fetched);
    if (base)
        BoxMeanRow(kCrossDepth, kCrossDepth, s.width, 1, w[8], s.soften.rows);
    if ((base = Feed(s.sharpen, s.width, w[8], base))) {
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

    bool median = Pass(s.medianLine, s.width, w[5], w[1], base);
    if ((median = Feed(s.median, s.width, w[1], median)))
        RankFilterRow(s.brush, s.brush, s.medianRank, s.width, s.brush / 2, w[1], s.median.rows);
    const int32_t tonePad = kToneWindow / 2;
    bool light = Pass(s.lightLine, s.width, w[0], w[2], base);
    if ((light = Feed(s.light, s.width, w[2], light))) {
        if (rgb)
            RankFilterRgbRow(kToneWindow, kToneWindow, kLightRank, s.width, tonePad, w[2],
                             s.light.rows);
        else
            RankFilterRow(kToneWindow, kToneWindow, kLightRank, s.width, tonePad, w[2],
                          s.light.rows);
    }
    bool dark = Pass(s.darkLine, s.width, w[0], w[3], base);
    if ((dark = Feed(s.dark, s.width, w[3], dark))) {
        if (rgb)
            RankFilterRgbRow(kToneWindow, kToneWindow, kDarkRank, s.width, tonePad, w[3],
                             s.dark.rows);
        else
            RankFilterRow(kToneWindow, kToneWindow, kDarkRank, s.width, tonePad, w[3],
                          s.dark.rows);
    }
    bool mean = Pass(s.meanLine, s.width, w[5], w[4], base);
    if ((mean = Feed(s.mean, s.width, w[4], mean)))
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
    if (Feed(s.smoothing, s.width, w[3], chosen)) {
        const int32_t pad = s.smooth / 2;
        if (rgb)
            RankFilterRgbRow(s.smooth, s.smooth, s.smoothRank, s.width, pad, w[3],
                             s.smoothing.rows);
        else
            RankFilterRow(s.smooth, s.smooth, s.smoothRank, s.width, pad, w[3], s.smoothing.rows);
        if (record->outData)
            std::memcpy(record->outData, w[3], static_cast<size_t>(s.rowBytes));
        AdvanceRowProgress();
        const int32_t next = record->outRect.top + 1;
        if (next < area.bottom)
            record->outRect = RowOf(area, next);
        else
            StopRequests(record);
    }

    if (ReportProgress() != 0) {
        SetResult(lc::filter::kFilterResultReported);
        StopRequests(record);
    }
}

void FinishFilter()
{
    FreeBuffers();
    if (!IsPreviewMode()) {
        if (const int16_t err = WriteEffectScripting(); err != 0)
            SetResult(err);
    }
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
