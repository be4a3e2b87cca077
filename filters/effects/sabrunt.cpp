// Neon contours: the image is smoothed by a median, every pixel becomes the range (maximum minus
// minimum) of its neighbourhood, channel by channel, and the ranges are brightened by a scale
// table, so that the contours glow on black.
//
//   source -> median (m x m) -> range (e x e) -> brightness table -> output
//
// One work row is rewritten in place by each stage; each stage's window cache keeps its own copy
// of the rows it needs and mirrors the edges.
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

const ParameterTable kParameterTable = lc::effects::kSabrunt.table;
const BuildKind kBuildKind = lc::effects::kSabrunt.build;
const ParameterSlots kParameterSlots = lc::effects::kSabrunt.slots;

namespace {

constexpr int32_t kMaxWindow = 15;

struct SabruntState {
    // Working values.
    int32_t edge;        // e
    int32_t smooth;      // m
    int32_t medianRank;  // ceil(m^2 / 2)
    double brightness;   // x
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[1];
    RowWindow median, edges;
    uint8_t scale[256];
};

SabruntState& State()
{
    static SabruntState state;
    return state;
}

void FreeBuffers()
{
    SabruntState& s = State();
    FreeRows(1, s.work);
    s.median.Free();
    s.edges.Free();
}

// Maximum minus minimum of each count x n window of RGB rows, channel by channel. One histogram
// per channel slides along the row; the extremes are found again from the counts only when the
// level they stood on empties, walking inward from where they were.
void RangeFilterRgbRow(int32_t count, int32_t n, int32_t width, int32_t pad, uint8_t* out,
                       uint8_t* const* window)
{
    if (count < 1 || count > kMaxWindow || n < 1 || width < 1 || pad < n / 2 || !out)
        return;
    const uint8_t* bases[kMaxWindow];
    for (int32_t i = 0; i < count; ++i) {
        if (!window[i])
            return;
        bases[i] = window[i] + (pad - n / 2) * 3;
    }
    uint32_t counts[3][256] = {};
    int32_t low[3] = {255, 255, 255};
    int32_t high[3] = {0, 0, 0};
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < n * 3; j += 3)
            for (int c = 0; c < 3; ++c) {
                const int32_t v = bases[i][j + c];
                ++counts[c][v];
                low[c] = std::min(low[c], v);
                high[c] = std::max(high[c], v);
            }
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(high[c] - low[c]);
    const int32_t enter = n * 3;
    for (int32_t x = 1; x < width; ++x) {
        const int32_t leave = (x - 1) * 3;
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* run = bases[i] + leave;
            for (int c = 0; c < 3; ++c) {
                const int32_t come = run[enter + c];
                --counts[c][run[c]];
                ++counts[c][come];
                low[c] = std::min(low[c], come);
                high[c] = std::max(high[c], come);
            }
        }
        for (int c = 0; c < 3; ++c) {
            while (counts[c][low[c]] == 0)
                ++low[c];
            while (counts[c][high[c]] == 0)
                --high[c];
            out[x * 3 + c] = static_cast<uint8_t>(high[c] - low[c]);
        }
    }
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(8);
}

void PrepareFilter()
{
    SabruntState& s = State();
    FreeBuffers();
    const lc::filter::FilterRect& area = GetWorkingRect();
    s.median.Reset(area.top);
    s.edges.Reset(area.top);
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;

    const int32_t e = s.edge;
    const int32_t m = s.smooth;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = e * (s.rowBytes + e * s.planes) + m * (s.rowBytes + m * s.planes) +
                              s.rowBytes;
}

void ComputeFilterSettings()
{
    SabruntState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they size the windows.
    const int32_t width = std::clamp<int32_t>(values.parameter[0], 1, 14);
    const int32_t brightness = std::clamp<int32_t>(values.parameter[1], 0, 20);
    const int32_t smoothness = std::clamp<int32_t>(values.parameter[2], 1, 15);
    s.edge = width + 1;
    s.smooth = smoothness;
    s.medianRank = (smoothness * smoothness + 1) / 2;
    s.brightness = brightness * static_cast<double>(0.5f);
}

void StartFilter()
{
    SabruntState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (AllocRows(s.work, 1, 0, s.width, s.planes) != 0 ||
        !s.median.Allocate(s.smooth, s.smooth / 2, s.width, s.planes) ||
        !s.edges.Allocate(s.edge, s.edge / 2, s.width, s.planes)) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    BuildScaleTable(s.brightness, s.scale);
    s.median.Reset(area.top);
    s.edges.Reset(area.top);
}

void ContinueFilter()
{
    SabruntState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    uint8_t* const row = s.work[0];
    if (!row || !s.median.rows[0] || !s.edges.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    const bool rgb = s.planes == 3;

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(row, record->inData, static_cast<size_t>(s.rowBytes));
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    const bool smoothed = s.median.Feed(s.width, row, fetched);
    if (smoothed) {
        if (rgb)
            RankFilterRgbRow(s.smooth, s.smooth, s.medianRank, s.width, s.smooth / 2, row,
                             s.median.rows);
        else
            RankFilterRow(s.smooth, s.smooth, s.medianRank, s.width, s.smooth / 2, row,
                          s.median.rows);
    }
    if (s.edges.Feed(s.width, row, smoothed)) {
        if (rgb)
            RangeFilterRgbRow(s.edge, s.edge, s.width, s.edge / 2, row, s.edges.rows);
        else
            RangeFilterRow(s.edge, s.edge, s.width, s.edge / 2, row, s.edges.rows);
        ApplyTable(row, s.rowBytes, s.scale);
        if (record->outData)
            std::memcpy(record->outData, row, static_cast<size_t>(s.rowBytes));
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
