// Smeared-stick strokes: the brightness, slightly roughened with noise, is lifted by a
// level-stretched and scaled copy of itself (the highlights) and then smeared by a dark-biased
// rank filter along a three-pixel-wide falling diagonal. The first pass only gathers the
// brightness histogram the highlight levels are built from. RGB images work on the value
// channel of an HSV copy, so hue and saturation survive.
//
//   pass 1: brightness (max of R, G, B) -> histogram -> highlight levels A
//   pass 2: 80 % brightness + 20 % noise --+
//           S[A[brightness]] --------------+-> saturated sum -> falling smear (L x 3, rank r)
//           -> [RGB: value of the HSV row, delayed L / 2] -> output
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

const ParameterTable kParameterTable = lc::effects::kEldravun.table;
const BuildKind kBuildKind = lc::effects::kEldravun.build;
const ParameterSlots kParameterSlots = lc::effects::kEldravun.slots;

namespace {

constexpr int32_t kWorkRows = 4;
constexpr int32_t kPasses = 2;
constexpr int32_t kSmearColumns = 3;

// The smear's rank of each stroke length setting 0-10.
constexpr int32_t kSmearRanks[11] = {1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5};

enum class Pass { Histogram = 1, Drawing = 2 };

struct EldravunState {
    // Working values.
    int32_t length;  // L
    int32_t rank;
    double darkPercent;
    double lightPercent;
    double intensity;
    // The run.
    Pass pass;
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0..W3
    RowWindow smear;           // one plane, L rows, pad L / 2 + 1
    RowDelay colourLine;       // L / 2 rows, all planes
    uint32_t histogram[256];
    uint8_t levels[256];
    uint8_t highlight[256];
    uint8_t noiseA[256], noiseB[256];
};

EldravunState& State()
{
    static EldravunState state;
    return state;
}

void FreeBuffers()
{
    EldravunState& s = State();
    FreeRows(kWorkRows, s.work);
    s.smear.Free();
    s.colourLine.Free();
}

bool HaveBuffers(const EldravunState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    return s.smear.rows[0] && s.colourLine.rows[0];
}

// Takes the next source row when one is left; false when the source is exhausted.
bool FetchRow(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area, uint8_t* row,
              int32_t rowBytes)
{
    if (record->inRect.top >= area.bottom || record->inRect.bottom <= record->inRect.top ||
        !record->inData)
        return false;
    std::memcpy(row, record->inData, static_cast<size_t>(rowBytes));
    const int32_t next = record->inRect.top + 1;
    record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    return true;
}

// The histogram pass reads the source only: outRect stays on the first row, which it leaves as
// the host delivered it.
void ContinueHistogram(EldravunState& s, lc::filter::FilterRecord* record,
                       const lc::filter::FilterRect& area)
{
    uint8_t* w0 = s.work[0];
    const int32_t row = record->inRect.top;
    if (!FetchRow(record, area, w0, s.rowBytes))
        return;
    if (s.planes == 3)
        MaxChannelRow(w0, w0, s.width);
    AddRowToHistogram(s.histogram, w0, s.width);
    AdvanceRowProgress();
    if (row + 1 < area.bottom)
        return;
    BuildAutoLevelsTable(s.darkPercent, s.lightPercent, s.width, s.height, s.histogram,
                         s.levels);
    BuildSplitTables(static_cast<double>(0.8f), s.noiseA, s.noiseB);
    record->inRect = RowOf(area, area.top);
    s.smear.Reset(area.top);
    s.colourLine.Reset(area.top);
    s.pass = Pass::Drawing;
}

void ContinueDrawing(EldravunState& s, lc::filter::FilterRecord* record,
                     const lc::filter::FilterRect& area)
{
    uint8_t* const* w = s.work;
    const bool rgb = s.planes == 3;
    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        FillRandomRow(w[0], s.width);
        if (rgb) {
            fetched = FetchRow(record, area, w[2], s.rowBytes);
            RgbToHsvRow(w[2], s.width);
            ExtractChannel(w[2], w[1], s.width, 2);
        } else {
            fetched = FetchRow(record, area, w[1], s.rowBytes);
        }
        MixRowsBySplitTables(w[0], w[1], s.width, s.noiseA, s.noiseB);
        ApplyTable(w[1], s.width, s.levels);
        ApplyTable(w[1], s.width, s.highlight);
        AddRowsSaturated(w[1], w[0], s.width);
    }
    if (rgb)
        static_cast<void>(s.colourLine.Pass(s.rowBytes, w[2], w[3], fetched));

    if (!s.smear.Feed(s.width, w[1], fetched))
        return;
    DiagonalRankFilterRow(s.length, kSmearColumns, kDiagonalFalling, s.rank, s.width,
                          s.length / 2 + 1, area.top, s.smear.out, w[1], s.smear.rows);
    const uint8_t* out = w[1];
    if (rgb) {
        PutChannelInRgbRow(w[1], w[3], s.width, 2);
        HsvToRgbRow(w[3], s.width);
        out = w[3];
    }
    if (record->outData)
        std::memcpy(record->outData, out, static_cast<size_t>(s.rowBytes));
    AdvanceRowProgress();
    AdvanceOutputRow(record, area);
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(10);
}

void PrepareFilter()
{
    EldravunState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.pass = Pass::Histogram;
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, kPasses))
        return;
    const int32_t l = s.length;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = (l / 2 + 4) * s.rowBytes + (2 * (l / 2 + 1) + s.width) * l;
}

void ComputeFilterSettings()
{
    EldravunState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they size windows and index tables.
    const int32_t stroke = std::clamp<int32_t>(values.parameter[0], 0, 10);
    const int32_t area = std::clamp<int32_t>(values.parameter[1], 0, 20);
    const int32_t intensity = std::clamp<int32_t>(values.parameter[2], 0, 10);
    s.length = stroke + 3;
    s.rank = kSmearRanks[stroke];
    s.darkPercent = static_cast<double>(60.0f) - static_cast<double>(2.75f) * area;
    s.lightPercent = static_cast<double>(65.0f) - s.darkPercent;
    s.intensity = intensity * static_cast<double>(0.1f);
}

void StartFilter()
{
    EldravunState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const bool allocated = AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
                           s.smear.Allocate(s.length, s.length / 2 + 1, s.width, 1) &&
                           s.colourLine.Allocate(s.length / 2, s.rowBytes);
    if (!allocated) {
        FailStart();
        return;
    }
    ClearHistogram(s.histogram);
    BuildScaleTable(s.intensity, s.highlight);
    const lc::filter::FilterRect& area = GetWorkingRect();
    s.smear.Reset(area.top);
    s.colourLine.Reset(area.top);
    s.pass = Pass::Histogram;
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    EldravunState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (s.pass == Pass::Histogram)
        ContinueHistogram(s, record, area);
    else
        ContinueDrawing(s, record, area);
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
