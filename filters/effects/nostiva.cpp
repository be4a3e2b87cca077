// Wash painting: each pixel takes a light or a dark rank value of its neighbourhood, the light
// one where the local median of the brightness exceeds the local mean; edges are darkened by
// twice the local brightness range, a small rank filter settles the strokes, and a final
// auto-levels pass deepens the shadows by the shadow-intensity setting. RGB images take the rank
// values per channel and get the edges and levels on the value channel of HSV.
//
// Pass 1, one source row a call:
//
//   grey --delay--> median (7 x 7) --+
//   grey --delay--> mean   (7 x 7) --+--> mask = median > mean
//   row  --delay--> light  (w x w) --+--> wash V = light where the mask is set, dark elsewhere
//   row  --delay--> dark   (w x w) --+
//   V -> range (3 x 3) --+
//   V -> delay 1 --------+--> V - 2 range -> rank 8 of 3 x 3 -> histogram, output row
//
// The rank paths and the median paths have windows of different heights, so the path with the
// smaller window waits in a delay line for the difference; all four then answer in one call. An
// RGB image leaves pass 1 with its rows in HSV form, the value channel painted.
//
// Pass 2 reads every output row back, maps the brightness through the levels table built from
// pass 1's histogram and, for RGB, converts the row back from HSV.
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

const ParameterTable kParameterTable = lc::effects::kNostiva.table;
const BuildKind kBuildKind = lc::effects::kNostiva.build;
const ParameterSlots kParameterSlots = lc::effects::kNostiva.slots;

namespace {

constexpr int32_t kWorkRows = 7;
constexpr int32_t kMedianWindow = 7;
constexpr int32_t kMedianRank = 25;
constexpr int32_t kSmallWindow = 3;
constexpr int32_t kFinalRank = 8;
constexpr int32_t kPasses = 2;

// Light and dark ranks of the w x w window by brush detail 1..14 and texture 1..3.
constexpr int32_t kRanks[14][3][2] = {
    {{180, 45}, {202, 23}, {225, 1}}, {{157, 39}, {176, 20}, {196, 1}},
    {{135, 34}, {152, 18}, {169, 1}}, {{115, 29}, {129, 15}, {144, 1}},
    {{97, 24}, {109, 13}, {121, 1}},  {{80, 20}, {90, 10}, {100, 1}},
    {{65, 16}, {73, 9}, {81, 1}},     {{51, 13}, {57, 7}, {64, 1}},
    {{40, 10}, {45, 5}, {49, 1}},     {{29, 7}, {32, 4}, {36, 1}},
    {{20, 5}, {22, 3}, {25, 1}},      {{13, 3}, {14, 2}, {16, 1}},
    {{7, 2}, {8, 2}, {9, 1}},         {{3, 2}, {3, 1}, {4, 1}},
};

struct NostivaState {
    // Working values.
    int32_t brush;      // w
    int32_t lightRank;  // RL
    int32_t darkRank;   // RD
    int32_t medianDelay, meanDelay, lightDelay, darkDelay;
    double darkCut;     // percent
    // The run.
    int32_t pass;       // 1 or 2
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];
    RowWindow median, mean, light, dark, edge, final;
    RowDelay medianLine, meanLine, lightLine, darkLine, edgeLine, colourLine;
    uint32_t histogram[256];
    uint8_t mask[256];
    uint8_t levels[256];
};

NostivaState& State()
{
    static NostivaState state;
    return state;
}

void ResetCounters(NostivaState& s, int32_t top)
{
    for (RowWindow* w : {&s.median, &s.mean, &s.light, &s.dark, &s.edge, &s.final})
        w->Reset(top);
    for (RowDelay* d : {&s.medianLine, &s.meanLine, &s.lightLine, &s.darkLine, &s.edgeLine,
                        &s.colourLine})
        d->Reset(top);
}

void FreeBuffers()
{
    NostivaState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w : {&s.median, &s.mean, &s.light, &s.dark, &s.edge, &s.final})
        w->Free();
    for (RowDelay* d : {&s.medianLine, &s.meanLine, &s.lightLine, &s.darkLine, &s.edgeLine,
                        &s.colourLine})
        d->Free();
}

bool HaveBuffers(const NostivaState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (const RowWindow* w : {&s.median, &s.mean, &s.light, &s.dark, &s.edge, &s.final})
        if (!w->rows[0])
            return false;
    for (const RowDelay* d : {&s.medianLine, &s.meanLine, &s.lightLine, &s.darkLine, &s.edgeLine})
        if (d->delay > 0 && !d->rows[0])
            return false;
    return s.planes != 3 || s.colourLine.rows[0];
}

void PaintRow(NostivaState& s, lc::filter::FilterRecord* record, bool fetched);
void LevelRow(NostivaState& s, lc::filter::FilterRecord* record);

}  // namespace

void InitFilter()
{
    SetMinimumSelection(10);
}

void PrepareFilter()
{
    NostivaState& s = State();
    FreeBuffers();
    const lc::filter::FilterRect& area = GetWorkingRect();
    ResetCounters(s, area.top);
    s.pass = 1;
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, kPasses))
        return;

    const int32_t w = s.brush;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = (s.lightDelay + s.darkDelay + 9) * s.rowBytes +
                              2 * (s.rowBytes + w) * w + 6 * (s.width + 3) +
                              14 * (s.width + 7) + (s.medianDelay + s.meanDelay) * s.width;
}

void ComputeFilterSettings()
{
    NostivaState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they index tables.
    const int32_t detail = std::clamp<int32_t>(values.parameter[0], 1, 14);
    const int32_t shadows = std::clamp<int32_t>(values.parameter[1], 0, 10);
    const int32_t texture = std::clamp<int32_t>(values.parameter[2], 1, 3);
    s.brush = 16 - detail;
    s.lightRank = kRanks[detail - 1][texture - 1][0];
    s.darkRank = kRanks[detail - 1][texture - 1][1];
    const int32_t e = detail - 9;
    s.medianDelay = s.meanDelay = e < 0 ? (1 - e) / 2 : 0;
    s.lightDelay = s.darkDelay = e > 0 ? e / 2 : 0;
    s.darkCut = shadows * static_cast<double>(8.0f);
}

void StartFilter()
{
    NostivaState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const bool rgb = s.planes == 3;
    const bool allocated =
        AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
        s.median.Allocate(kMedianWindow, kMedianWindow / 2, s.width, 1) &&
        s.mean.Allocate(kMedianWindow, kMedianWindow / 2, s.width, 1) &&
        s.edge.Allocate(kSmallWindow, kSmallWindow / 2, s.width, 1) &&
        s.final.Allocate(kSmallWindow, kSmallWindow / 2, s.width, 1) &&
        s.light.Allocate(s.brush, s.brush / 2, s.width, s.planes) &&
        s.dark.Allocate(s.brush, s.brush / 2, s.width, s.planes) &&
        s.medianLine.Allocate(s.medianDelay, s.width) &&
        s.meanLine.Allocate(s.meanDelay, s.width) &&
        s.lightLine.Allocate(s.lightDelay, s.rowBytes) &&
        s.darkLine.Allocate(s.darkDelay, s.rowBytes) &&
        s.edgeLine.Allocate(1, s.rowBytes) &&
        s.colourLine.Allocate(rgb ? 1 : 0, s.rowBytes);
    if (!allocated) {
        FailStart();
        return;
    }
    BuildThresholdTable(1, s.mask);
    ClearHistogram(s.histogram);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    s.pass = 1;
    ResetCounters(s, area.top);
}

void ContinueFilter()
{
    NostivaState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (s.pass == 1) {
        bool fetched = false;
        if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
            record->inData) {
            std::memcpy(s.work[0], record->inData, static_cast<size_t>(s.rowBytes));
            fetched = true;
            const int32_t next = record->inRect.top + 1;
            record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
        }
        PaintRow(s, record, fetched);
    } else {
        LevelRow(s, record);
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

namespace {

// One call of pass 1: the source row (when fetched) enters the four paths; a finished row is
// written, counted in the histogram, and after the last one the levels table is built and the
// output is asked for again from the top.
void PaintRow(NostivaState& s, lc::filter::FilterRecord* record, bool fetched)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    const bool rgb = s.planes == 3;
    uint8_t* const* r = s.work;
    if (fetched && rgb)
        RgbToGreyRow(r[0], r[5], s.width);
    const uint8_t* const grey = rgb ? r[5] : r[0];

    bool median = s.medianLine.Pass(s.width, grey, r[1], fetched);
    if ((median = s.median.Feed(s.width, r[1], median)))
        RankFilterRow(kMedianWindow, kMedianWindow, kMedianRank, s.width, kMedianWindow / 2, r[1],
                      s.median.rows);
    const int32_t pad = s.brush / 2;
    bool light = s.lightLine.Pass(s.rowBytes, r[0], r[2], fetched);
    if ((light = s.light.Feed(s.width, r[2], light))) {
        if (rgb)
            RankFilterRgbRow(s.brush, s.brush, s.lightRank, s.width, pad, r[2], s.light.rows);
        else
            RankFilterRow(s.brush, s.brush, s.lightRank, s.width, pad, r[2], s.light.rows);
    }
    bool dark = s.darkLine.Pass(s.rowBytes, r[0], r[3], fetched);
    if ((dark = s.dark.Feed(s.width, r[3], dark))) {
        if (rgb)
            RankFilterRgbRow(s.brush, s.brush, s.darkRank, s.width, pad, r[3], s.dark.rows);
        else
            RankFilterRow(s.brush, s.brush, s.darkRank, s.width, pad, r[3], s.dark.rows);
    }
    bool mean = s.meanLine.Pass(s.width, grey, r[4], fetched);
    if ((mean = s.mean.Feed(s.width, r[4], mean)))
        BoxMeanRow(kMedianWindow, kMedianWindow, s.width, kMedianWindow / 2, r[4], s.mean.rows);

    // The wash V in r[3]; for RGB in HSV form, with its value in r[4] for the edges.
    const bool wash = median && light && dark && mean;
    if (wash) {
        SubtractRowsClamped(r[4], r[1], s.width);  // median - mean, at least 0
        ApplyTable(r[4], s.width, s.mask);
        if (rgb) {
            BlendRgbRowByMask(r[2], r[4], r[3], s.width);
            RgbToHsvRow(r[3], s.width);
            ExtractChannel(r[3], r[4], s.width, 2);
        } else {
            BlendGreyRowByMask(r[2], r[4], r[3], s.width);
        }
    }
    const uint8_t* const edgeInput = rgb ? r[4] : r[3];
    uint8_t* const aligned = rgb ? r[5] : r[2];
    bool edges = s.edge.Feed(s.width, edgeInput, wash);
    if (edges)
        RangeFilterRow(kSmallWindow, kSmallWindow, s.width, kSmallWindow / 2, r[4], s.edge.rows);
    const bool delayed = s.edgeLine.Pass(s.rowBytes, r[3], aligned, wash);
    const bool darkened = edges && delayed;
    if (darkened) {
        const uint8_t* value = aligned;
        if (rgb) {
            ExtractChannel(aligned, r[2], s.width, 2);
            value = r[2];
        }
        std::memcpy(r[1], r[4], static_cast<size_t>(s.width));
        SubtractRowsClamped(r[4], value, s.width);  // V - range
        SubtractRowsClamped(r[1], r[4], s.width);   // V - 2 range, each step at least 0
    }
    if (rgb)
        (void)s.colourLine.Pass(s.rowBytes, aligned, r[6], darkened);
    if (!s.final.Feed(s.width, r[1], darkened))
        return;
    RankFilterRow(kSmallWindow, kSmallWindow, kFinalRank, s.width, kSmallWindow / 2, r[1],
                  s.final.rows);
    AddRowToHistogram(s.histogram, r[1], s.width);
    const uint8_t* finished = r[1];
    if (rgb) {
        PutChannelInRgbRow(r[1], r[6], s.width, 2);
        finished = r[6];
    }
    if (record->outData)
        std::memcpy(record->outData, finished, static_cast<size_t>(s.rowBytes));
    AdvanceRowProgress();
    const int32_t next = record->outRect.top + 1;
    if (next < area.bottom) {
        record->outRect = RowOf(area, next);
        return;
    }
    BuildAutoLevelsTable(s.darkCut, static_cast<double>(1.0f), s.width, s.height, s.histogram,
                         s.levels);
    record->inRect = lc::filter::FilterRect{};
    record->outRect = RowOf(area, area.top);
    s.pass = 2;
}

// One call of pass 2: the output row is read back, levelled and (RGB) turned back from HSV.
void LevelRow(NostivaState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (record->outRect.bottom <= record->outRect.top || !record->outData) {
        StopRequests(record);
        return;
    }
    uint8_t* const row = s.work[0];
    std::memcpy(row, record->outData, static_cast<size_t>(s.rowBytes));
    if (s.planes == 3) {
        ExtractChannel(row, s.work[1], s.width, 2);
        ApplyTable(s.work[1], s.width, s.levels);
        PutChannelInRgbRow(s.work[1], row, s.width, 2);
        HsvToRgbRow(row, s.width);
    } else {
        ApplyTable(row, s.width, s.levels);
    }
    std::memcpy(record->outData, row, static_cast<size_t>(s.rowBytes));
    AdvanceRowProgress();
    AdvanceOutputRow(record, area);
}

}  // namespace

}  // namespace lc::shell
