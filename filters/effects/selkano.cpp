// Sparse brush painting: every pixel takes either a light or a dark rank value of a square tone
// window, the light one where the median of the grey image over the brush window lies above the
// mean over the same window. RGB images take the ranks per channel; the light/dark choice is
// made on a grey copy.
//
// Four branches run side by side from each source row and meet in one call:
//
//   grey --delay--> brush median (s x s) --+
//   grey --delay--> brush mean   (s x s) --+--> mask = median > mean
//   row  --delay--> light rank   (u x u) --+--> light where the mask is set, dark elsewhere
//   row  --delay--> dark rank    (u x u) --+
//
// A window cache answers its first row half a window after the source started, so the branch
// with the smaller window waits in a delay line for the difference; then all four caches answer
// in the same call, through the bottom edge as well.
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
#include <cstdlib>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kSelkano.table;
const BuildKind kBuildKind = lc::effects::kSelkano.build;
const ParameterSlots kParameterSlots = lc::effects::kSelkano.slots;

namespace {

constexpr int32_t kWorkRows = 7;

// The median rank of the s x s brush window, s = 5..15.
constexpr int32_t kBrushMedianRank[11] = {13, 18, 25, 32, 41, 50, 61, 72, 85, 98, 113};
// Light and dark ranks of the tone window by brush detail 0..10 and texture 1..3.
constexpr int32_t kToneRanks[11][3][2] = {
    {{180, 45}, {202, 23}, {225, 1}}, {{157, 39}, {176, 20}, {196, 1}},
    {{135, 34}, {152, 18}, {169, 1}}, {{115, 29}, {129, 15}, {144, 1}},
    {{97, 24}, {109, 13}, {121, 1}},  {{80, 20}, {90, 10}, {100, 1}},
    {{65, 16}, {73, 9}, {81, 1}},     {{51, 13}, {57, 7}, {64, 1}},
    {{40, 10}, {45, 5}, {49, 1}},     {{29, 7}, {32, 4}, {36, 1}},
    {{20, 5}, {22, 3}, {25, 1}},
};

// A window cache of `depth` padded rows and its two counters.
// A delay line of `delay` rows (none allocated for 0) and its counters.
struct SelkanoState {
    // Working values.
    int32_t brush;       // s
    int32_t tone;        // u
    int32_t medianRank;  // Rs
    int32_t lightRank;   // Rl
    int32_t darkRank;    // Rd
    int32_t brushDelay;
    int32_t toneDelay;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];
    RowWindow median, light, dark, mean;
    RowDelay medianDelay, meanDelay, lightDelay, darkDelay;
    uint8_t mask[256];
};

SelkanoState& State()
{
    static SelkanoState state;
    return state;
}

// Feeds a row (when `have`) and answers whether the window around the next output row is ready.
void ResetCounters(SelkanoState& s, int32_t top)
{
    for (RowWindow* w : {&s.median, &s.light, &s.dark, &s.mean})
        w->Reset(top);
    for (RowDelay* d : {&s.medianDelay, &s.meanDelay, &s.lightDelay, &s.darkDelay})
        d->Reset(top);
}

void FreeBuffers()
{
    SelkanoState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w : {&s.median, &s.light, &s.dark, &s.mean})
        w->Free();
    for (RowDelay* d : {&s.medianDelay, &s.meanDelay, &s.lightDelay, &s.darkDelay})
        d->Free();
}

bool HaveBuffers(const SelkanoState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    return s.median.rows[0] && s.light.rows[0] && s.dark.rows[0] && s.mean.rows[0] &&
           (s.brushDelay == 0 || (s.medianDelay.rows[0] && s.meanDelay.rows[0])) &&
           (s.toneDelay == 0 || (s.lightDelay.rows[0] && s.darkDelay.rows[0]));
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(10);
}

void PrepareFilter()
{
    SelkanoState& s = State();
    FreeBuffers();
    const lc::filter::FilterRect& area = GetWorkingRect();
    ResetCounters(s, area.top);
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;

    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 2 * (s.width + s.brush) * s.brush +
                              2 * (s.rowBytes + s.tone) * s.tone +
                              (2 * s.toneDelay + 7) * s.rowBytes + 2 * s.brushDelay * s.width;
}

void ComputeFilterSettings()
{
    SelkanoState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they index tables.
    const int32_t size = std::clamp<int32_t>(values.parameter[0], 0, 10);
    const int32_t detail = std::clamp<int32_t>(values.parameter[1], 0, 10);
    const int32_t texture = std::clamp<int32_t>(values.parameter[2], 1, 3);
    s.brush = size + 5;
    s.tone = 15 - detail;
    s.medianRank = kBrushMedianRank[size];
    s.lightRank = kToneRanks[detail][texture - 1][0];
    s.darkRank = kToneRanks[detail][texture - 1][1];
    const int32_t d = std::abs(s.brush / 2 - s.tone / 2);
    s.toneDelay = s.brush > s.tone ? d : 0;
    s.brushDelay = s.brush < s.tone ? d : 0;
}

void StartFilter()
{
    SelkanoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const bool allocated =
        AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
        s.median.Allocate(s.brush, s.brush / 2, s.width, 1) &&
        s.light.Allocate(s.tone, s.tone / 2, s.width, s.planes) &&
        s.dark.Allocate(s.tone, s.tone / 2, s.width, s.planes) &&
        s.mean.Allocate(s.brush, s.brush / 2, s.width, 1) &&
        s.medianDelay.Allocate(s.brushDelay, s.width) &&
        s.meanDelay.Allocate(s.brushDelay, s.width) &&
        s.lightDelay.Allocate(s.toneDelay, s.rowBytes) &&
        s.darkDelay.Allocate(s.toneDelay, s.rowBytes);
    if (!allocated) {
        FailStart();
        return;
    }
    BuildThresholdTable(1, s.mask);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    ResetCounters(s, area.top);
}

void ContinueFilter()
{
    SelkanoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    const bool rgb = s.planes == 3;
    uint8_t* const source = s.work[0];
    uint8_t* const median = s.work[1];
    uint8_t* const light = s.work[2];
    uint8_t* const dark = s.work[3];
    uint8_t* const mean = s.work[4];
    uint8_t* const grey = rgb ? s.work[5] : source;

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(source, record->inData, static_cast<size_t>(s.rowBytes));
        if (rgb)
            RgbToGreyRow(source, grey, s.width);
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    bool haveMedian = s.medianDelay.Pass(s.width, grey, median, fetched);
    haveMedian = s.median.Feed(s.width, median, haveMedian);
    if (haveMedian)
        RankFilterRow(s.brush, s.brush, s.medianRank, s.width, s.brush / 2, median, s.median.rows);

    bool haveLight = s.lightDelay.Pass(s.rowBytes, source, light, fetched);
    haveLight = s.light.Feed(s.width, light, haveLight);
    bool haveDark = s.darkDelay.Pass(s.rowBytes, source, dark, fetched);
    haveDark = s.dark.Feed(s.width, dark, haveDark);
    const int32_t tonePad = s.tone / 2;
    if (haveLight) {
        if (rgb)
            RankFilterRgbRow(s.tone, s.tone, s.lightRank, s.width, tonePad, light, s.light.rows);
        else
            RankFilterRow(s.tone, s.tone, s.lightRank, s.width, tonePad, light, s.light.rows);
    }
    if (haveDark) {
        if (rgb)
            RankFilterRgbRow(s.tone, s.tone, s.darkRank, s.width, tonePad, dark, s.dark.rows);
        else
            RankFilterRow(s.tone, s.tone, s.darkRank, s.width, tonePad, dark, s.dark.rows);
    }

    bool haveMean = s.meanDelay.Pass(s.width, grey, mean, fetched);
    haveMean = s.mean.Feed(s.width, mean, haveMean);
    if (haveMean)
        BoxMeanRow(s.brush, s.brush, s.width, s.brush / 2, mean, s.mean.rows);

    if (haveMedian && haveLight && haveDark && haveMean) {
        SubtractRowsClamped(mean, median, s.width);  // median - mean, at least 0
        ApplyTable(mean, s.width, s.mask);           // 255 where the median is above the mean
        if (rgb)
            BlendRgbRowByMask(light, mean, dark, s.width);
        else
            BlendGreyRowByMask(light, mean, dark, s.width);
        if (record->outData)
            std::memcpy(record->outData, dark, static_cast<size_t>(s.rowBytes));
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
