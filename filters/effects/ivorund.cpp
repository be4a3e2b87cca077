// Flat knife painting: the brightness is replaced by the most frequent value of a square window,
// one to three times, and optionally softened by a weighted cross. RGB images paint the largest
// channel and take their colour from a box-blurred copy whose value is replaced by the painted
// brightness.
//
//   grey:  source -> mode (k x k) [-> mode -> mode] [-> soften] -> output
//   RGB:   max channel -> mode [-> mode -> mode] --------------------+-> value of -> [soften]
//          source -> box mean (k x k) [-> delay k/2 -> delay k/2] ---+
//
// Each further mode pass answers k/2 rows after the one before, so the colour row waits k/2 rows
// per pass in its delay lines and meets the brightness in the call that finishes it.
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

const ParameterTable kParameterTable = lc::effects::kIvorund.table;
const BuildKind kBuildKind = lc::effects::kIvorund.build;
const ParameterSlots kParameterSlots = lc::effects::kIvorund.slots;

namespace {

constexpr int32_t kWorkRows = 6;
constexpr int32_t kMaxWindow = 50;
constexpr int32_t kMaxPasses = 3;
constexpr int32_t kSoftDepth = 3;
constexpr int32_t kNoSoftening = 11;

struct IvorundState {
    // Working values.
    int32_t stroke;     // k
    int32_t passes;     // P
    int32_t weight;     // w; softening only below 11
    int32_t colourDelay[2];
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0 brightness, W2 colour, W3 and W4 the delayed colour
    RowWindow pass[kMaxPasses];
    RowWindow colour;
    RowWindow soften;
    RowDelay delay[2];
};

IvorundState& State()
{
    static IvorundState state;
    return state;
}

void ResetCounters(IvorundState& s, int32_t top)
{
    for (RowWindow& w : s.pass)
        w.Reset(top);
    s.colour.Reset(top);
    s.soften.Reset(top);
    for (RowDelay& d : s.delay)
        d.Reset(top);
}

void FreeBuffers()
{
    IvorundState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow& w : s.pass)
        w.Free();
    s.colour.Free();
    s.soften.Free();
    for (RowDelay& d : s.delay)
        d.Free();
}

bool Softens(const IvorundState& s) { return s.weight < kNoSoftening; }

bool HaveBuffers(const IvorundState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (int32_t i = 0; i < s.passes; ++i)
        if (!s.pass[i].rows[0])
            return false;
    if (s.planes == 3) {
        if (!s.colour.rows[0])
            return false;
        for (int32_t i = 0; i < 2; ++i)
            if (s.colourDelay[i] > 0 && !s.delay[i].rows[0])
                return false;
    }
    return !Softens(s) || s.soften.rows[0];
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
}

void PrepareFilter()
{
    IvorundState& s = State();
    FreeBuffers();
    const lc::filter::FilterRect& area = GetWorkingRect();
    ResetCounters(s, area.top);
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;

    const int32_t k = s.stroke;
    int32_t space = 0;
    for (int32_t i = 0; i < kMaxPasses; ++i) {
        const int32_t ki = i < s.passes ? k : 0;
        space += (s.width + ki) * ki;
    }
    space += (s.colourDelay[0] + s.colourDelay[1] + 6) * s.rowBytes + (3 * k + s.rowBytes) * k;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = space;
}

void ComputeFilterSettings()
{
    IvorundState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they size the windows.
    const int32_t size = std::clamp<int32_t>(values.parameter[0], 1, kMaxWindow);
    const int32_t detail = std::clamp<int32_t>(values.parameter[1], 1, 3);
    const int32_t softness = std::clamp<int32_t>(values.parameter[2], 0, 10);
    s.stroke = size;
    s.passes = 4 - detail;
    s.weight = kNoSoftening - softness;
    const bool rgb = GetPlanes() == 3;
    s.colourDelay[0] = rgb && s.passes >= 2 ? size / 2 : 0;
    s.colourDelay[1] = rgb && s.passes >= 3 ? size / 2 : 0;
}

void StartFilter()
{
    IvorundState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    bool allocated = AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0;
    for (int32_t i = 0; allocated && i < s.passes; ++i)
        allocated = s.pass[i].Allocate(s.stroke, s.stroke / 2, s.width, 1);
    if (allocated && s.planes == 3)
        allocated = s.colour.Allocate(s.stroke, s.stroke / 2, s.width, 3) &&
                    s.delay[0].Allocate(s.colourDelay[0], s.rowBytes) &&
                    s.delay[1].Allocate(s.colourDelay[1], s.rowBytes);
    if (allocated && Softens(s))
        allocated = s.soften.Allocate(kSoftDepth, kSoftDepth / 2, s.width, s.planes);
    if (!allocated) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    ResetCounters(s, area.top);
}

void ContinueFilter()
{
    IvorundState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    const bool rgb = s.planes == 3;
    const int32_t k = s.stroke;
    uint8_t* const bright = s.work[0];
    uint8_t* const colour[3] = {s.work[2], s.work[3], s.work[4]};

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(bright, record->inData, static_cast<size_t>(s.rowBytes));
        if (rgb) {
            std::memcpy(colour[0], bright, static_cast<size_t>(s.rowBytes));
            MaxChannelRow(colour[0], bright, s.width);
        }
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    // The mode passes, each fed with the row the one before finished; the colour follows.
    bool have = fetched;
    for (int32_t i = 0; i < s.passes; ++i) {
        if (rgb && i == 0) {
            const bool modeReady = s.pass[0].Feed(s.width, bright, have);
            if (s.colour.Feed(s.width, colour[0], have) && modeReady)
                BoxMeanRgbRow(k, k, s.width, k / 2, colour[0], s.colour.rows);
            have = modeReady;
        } else {
            if (rgb)
                (void)s.delay[i - 1].Pass(s.rowBytes, colour[i - 1], colour[i], have);
            have = s.pass[i].Feed(s.width, bright, have);
        }
        if (have)
            ModeFilterRow(k, k, s.width, k / 2, bright, s.pass[i].rows);
    }
    if (have && rgb) {
        uint8_t* const painted = colour[s.passes - 1];
        RgbToHsvRow(painted, s.width);
        PutChannelInRgbRow(bright, painted, s.width, 2);
        HsvToRgbRow(painted, s.width);
        std::memcpy(bright, painted, static_cast<size_t>(s.rowBytes));
    }

    if (Softens(s)) {
        have = s.soften.Feed(s.width, bright, have);
        if (have)
            SmoothCrossRow(s.weight, s.width, s.planes, area, s.soften.out, bright,
                           s.soften.rows);
    }

    if (have) {
        if (record->outData)
            std::memcpy(record->outData, bright, static_cast<size_t>(s.rowBytes));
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
