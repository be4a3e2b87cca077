// Emphasised edges: the image is smoothed with a median, then the local brightness range
// (maximum minus minimum) over the edge window, scaled by a gain that grows with the distance of
// the edge-brightness setting from its middle, is subtracted from the brightness (dark edges) or
// added to it (light edges). RGB images get the edges on the value channel of an HSV copy.
//
//   source -> median (m x m, per channel) -+-> [RGB: HSV copy] -> delay e/2 --------------+
//                                          +-> value -> delay e/2 -> value --+            |
//                                          +-> value -> range (e x e) -> S --+-> +/- -> [value of]
//
// The range window answers e/2 rows after its first row, so the value and the HSV row wait as
// long in their delay lines and all three meet in one call.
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

const ParameterTable kParameterTable = lc::effects::kZolvime.table;
const BuildKind kBuildKind = lc::effects::kZolvime.build;
const ParameterSlots kParameterSlots = lc::effects::kZolvime.slots;

namespace {

constexpr int32_t kWorkRows = 4;
constexpr int32_t kMiddleBrightness = 25;

struct ZolvimeState {
    // Working values.
    int32_t edge;         // e
    int32_t smooth;       // m
    int32_t medianRank;   // ceil(m^2 / 2)
    double gain;          // g
    bool lightEdges;      // add the edges instead of subtracting them
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0 value, W1 HSV copy, W2 delayed HSV, W3 delayed value
    RowWindow smoothing, edges;
    RowDelay colourDelay, valueDelay;
    uint8_t scale[256];
};

ZolvimeState& State()
{
    static ZolvimeState state;
    return state;
}

void ResetCounters(ZolvimeState& s, int32_t top)
{
    s.smoothing.Reset(top);
    s.edges.Reset(top);
    s.colourDelay.Reset(top);
    s.valueDelay.Reset(top);
}

void FreeBuffers()
{
    ZolvimeState& s = State();
    FreeRows(kWorkRows, s.work);
    s.smoothing.Free();
    s.edges.Free();
    s.colourDelay.Free();
    s.valueDelay.Free();
}

bool HaveBuffers(const ZolvimeState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    return s.smoothing.rows[0] && s.edges.rows[0] && s.colourDelay.rows[0] &&
           s.valueDelay.rows[0];
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(8);
}

void PrepareFilter()
{
    ZolvimeState& s = State();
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
    const int32_t e = s.edge;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = (m * s.planes + s.rowBytes) * m + (s.width + e) * e +
                              (e / 2 + 4) * s.rowBytes + (e / 2) * s.width;
}

void ComputeFilterSettings()
{
    ZolvimeState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they size the windows.
    const int32_t width = std::clamp<int32_t>(values.parameter[0], 1, 14);
    const int32_t brightness = std::clamp<int32_t>(values.parameter[1], 0, 50);
    const int32_t smoothness = std::clamp<int32_t>(values.parameter[2], 1, 15);
    s.edge = width + 1;
    s.gain = std::abs(brightness - kMiddleBrightness) * static_cast<double>(0.25f);
    s.lightEdges = brightness >= kMiddleBrightness;
    s.smooth = smoothness;
    s.medianRank = (smoothness * smoothness + 1) / 2;
}

void StartFilter()
{
    ZolvimeState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t delay = s.edge / 2;
    const bool allocated = AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
                           s.smoothing.Allocate(s.smooth, s.smooth / 2, s.width, s.planes) &&
                           s.edges.Allocate(s.edge, s.edge / 2, s.width, 1) &&
                           s.colourDelay.Allocate(delay, s.rowBytes) &&
                           s.valueDelay.Allocate(delay, s.width);
    if (!allocated) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    BuildScaleTable(s.gain, s.scale);
    ResetCounters(s, area.top);
}

void ContinueFilter()
{
    ZolvimeState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    const bool rgb = s.planes == 3;
    uint8_t* const value = s.work[0];
    uint8_t* const hsv = s.work[1];
    uint8_t* const delayedHsv = s.work[2];
    uint8_t* const delayedValue = s.work[3];

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(value, record->inData, static_cast<size_t>(s.rowBytes));
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    const int32_t smoothPad = s.smooth / 2;
    const bool smoothed = s.smoothing.Feed(s.width, value, fetched);
    if (smoothed) {
        if (rgb) {
            RankFilterRgbRow(s.smooth, s.smooth, s.medianRank, s.width, smoothPad, hsv,
                             s.smoothing.rows);
            RgbToHsvRow(hsv, s.width);
            ExtractChannel(hsv, value, s.width, 2);
        } else {
            RankFilterRow(s.smooth, s.smooth, s.medianRank, s.width, smoothPad, value,
                          s.smoothing.rows);
        }
    }
    if (rgb)
        (void)s.colourDelay.Pass(s.rowBytes, hsv, delayedHsv, smoothed);
    (void)s.valueDelay.Pass(s.width, value, delayedValue, smoothed);

    if (s.edges.Feed(s.width, value, smoothed)) {
        // The delay lines hold as many rows as the range window's half: they answered in this
        // very call.
        RangeFilterRow(s.edge, s.edge, s.width, s.edge / 2, value, s.edges.rows);
        ApplyTable(value, s.width, s.scale);
        if (s.lightEdges)
            AddRowsSaturated(value, delayedValue, s.width);
        else
            SubtractRowsClamped(value, delayedValue, s.width);
        const uint8_t* finished = value;
        if (rgb) {
            PutChannelInRgbRow(value, delayedHsv, s.width, 2);
            HsvToRgbRow(delayedHsv, s.width);
            finished = delayedHsv;
        }
        if (record->outData)
            std::memcpy(record->outData, finished, static_cast<size_t>(s.rowBytes));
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
