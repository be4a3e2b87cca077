// Ink-wash brush on absorbent paper: the brightness is smeared along a long rising diagonal and
// its levels are stretched by a histogram of the whole smeared image, taken in a first pass. In
// the second pass the dark strokes (where the smeared brightness falls below its local mean)
// are pressed into the stretched image, which is softened and smeared once more along the
// falling diagonal. RGB images keep a heavily blurred colour and get the result as its value.
//
//   pass 1: brightness -> long smear (15 x 2 rising, rank 15) -> histogram -> levels A
//   pass 2: brightness -> long smear = s
//             s --delay h--------------------------------+
//             s -> w x w mean ---------------------------+-> mean - s -> pressure P = stroke
//             s --delay h - 1--> A -> 3 x 3 mean = base -+-> base - stroke
//           -> 3 x 3 mean -> short smear (3 x 2 falling, rank 2)
//           -> [RGB: value of the 15 x 15 blurred colour, delayed h + 2] -> output
//
// The delays bring the three branches to the stroke mean's latency of h = w / 2 rows, and the
// colour to that of the whole grey path.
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
#include <array>
#include <cstdint>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kPartevo.table;
const BuildKind kBuildKind = lc::effects::kPartevo.build;
const ParameterSlots kParameterSlots = lc::effects::kPartevo.slots;

namespace {

constexpr int32_t kWorkRows = 5;
constexpr int32_t kPasses = 2;
constexpr int32_t kLongDepth = 15;
constexpr int32_t kLongPad = 8;
constexpr int32_t kLongColumns = 2;
constexpr int32_t kLongRank = 15;
constexpr int32_t kShortDepth = 3;
constexpr int32_t kShortPad = 2;
constexpr int32_t kShortColumns = 2;
constexpr int32_t kShortRank = 2;
constexpr int32_t kCrossDepth = 3;
constexpr int32_t kCrossPad = 1;
constexpr int32_t kColourDepth = 15;
constexpr int32_t kColourPad = 7;
constexpr int32_t kColourPlanes = 3;

// The pressure gain of each stroke pressure setting 0-15.
constexpr float kPressureGains[16] = {0.0f,   5.0f,   10.0f,  15.0f,  20.0f,  25.0f,
                                      35.0f,  45.0f,  65.0f,  85.0f,  105.0f, 125.0f,
                                      145.0f, 165.0f, 185.0f, 205.0f};

enum class Pass { Histogram = 1, Drawing = 2 };

struct PartevoState {
    // Working values.
    int32_t window;  // w
    int32_t half;    // h
    double pressure;
    double darkPercent;
    double lightPercent;
    // The run.
    Pass pass;
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0..W4
    RowWindow longSmear;       // one plane, 15 rows, pad 8
    RowWindow shortSmear;      // one plane, 3 rows, pad 2
    RowWindow strokeMean;      // one plane, w rows, pad w / 2
    RowWindow levelsSoft;      // one plane, 3 rows, pad 1
    RowWindow strokeSoft;      // one plane, 3 rows, pad 1
    RowWindow colour;          // three planes, 15 rows, pad 7
    RowDelay smearLine;        // h rows, one plane
    RowDelay levelsLine;       // h - 1 rows, one plane
    RowDelay colourLine;       // h + 2 rows, all planes
    uint32_t histogram[256];
    uint8_t pressure8[256];
    uint8_t levels[256];
};

PartevoState& State()
{
    static PartevoState state;
    return state;
}

std::array<RowWindow*, 6> WindowsOf(PartevoState& s)
{
    return {&s.longSmear, &s.shortSmear, &s.strokeMean, &s.levelsSoft, &s.strokeSoft, &s.colour};
}

std::array<const RowWindow*, 6> WindowsOf(const PartevoState& s)
{
    return {&s.longSmear, &s.shortSmear, &s.strokeMean, &s.levelsSoft, &s.strokeSoft, &s.colour};
}

void FreeBuffers()
{
    PartevoState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w : WindowsOf(s))
        w->Free();
    s.smearLine.Free();
    s.levelsLine.Free();
    s.colourLine.Free();
}

bool HaveBuffers(const PartevoState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (const RowWindow* w : WindowsOf(s))
        if (!w->rows[0])
            return false;
    return s.smearLine.rows[0] && (s.levelsLine.delay == 0 || s.levelsLine.rows[0]) &&
           s.colourLine.rows[0];
}

void ResetCounters(PartevoState& s, int32_t top)
{
    for (RowWindow* w : WindowsOf(s))
        w->Reset(top);
    s.smearLine.Reset(top);
    s.levelsLine.Reset(top);
    s.colourLine.Reset(top);
}

// The pad pixels of a row no wider than its pad, reflected as often as it takes (the cache's
// own mirroring needs a row wider than the pad and leaves such a row's pad as it was).
void FoldRowEdges(uint8_t* row, int32_t width, int32_t pad)
{
    const int32_t period = 2 * (width - 1);
    for (int32_t x = -pad; x < width + pad; ++x) {
        if (x >= 0 && x < width)
            continue;
        int32_t i = 0;
        if (period > 0) {
            i = x % period;
            if (i < 0)
                i += period;
            if (i >= width)
                i = period - i;
        }
        row[x + pad] = row[i + pad];
    }
}

// The long smear of one brightness row; true when `row` holds a finished row. The smallest
// selection is as wide as the smear's pad, so its rows are folded here when the cache could not
// mirror them.
bool LongSmear(PartevoState& s, uint8_t* row, bool have, const lc::filter::FilterRect& area)
{
    const bool ready = s.longSmear.Feed(s.width, row, have);
    if (s.width <= kLongPad)
        for (int32_t i = 0; i < kLongDepth; ++i)
            FoldRowEdges(s.longSmear.rows[i], s.width, kLongPad);
    if (!ready)
        return false;
    DiagonalRankFilterRow(kLongDepth, kLongColumns, kDiagonalRising, kLongRank, s.width,
                          kLongPad, area.top, s.longSmear.out, row, s.longSmear.rows);
    return true;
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

void ContinueHistogram(PartevoState& s, lc::filter::FilterRecord* record,
                       const lc::filter::FilterRect& area)
{
    uint8_t* w0 = s.work[0];
    const bool fetched = FetchRow(record, area, w0, s.rowBytes);
    if (fetched && s.planes == 3)
        MaxChannelRow(w0, w0, s.width);
    if (!LongSmear(s, w0, fetched, area))
        return;
    AddRowToHistogram(s.histogram, w0, s.width);
    if (!FinishOutputRow(record, area))
        return;
    BuildAutoLevelsTable(s.darkPercent, s.lightPercent, s.width, s.height, s.histogram,
                         s.levels);
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    ResetCounters(s, area.top);
    s.pass = Pass::Drawing;
}

void ContinueDrawing(PartevoState& s, lc::filter::FilterRecord* record,
                     const lc::filter::FilterRect& area)
{
    uint8_t* const* w = s.work;
    const bool rgb = s.planes == 3;
    bool fetched = false;
    if (rgb) {
        fetched = FetchRow(record, area, w[1], s.rowBytes);
        if (fetched)
            MaxChannelRow(w[1], w[0], s.width);
        bool blurred = s.colour.Feed(s.width, w[1], fetched);
        if (blurred)
            BoxMeanRgbRow(kColourDepth, kColourDepth, s.width, kColourPad, w[1], s.colour.rows);
        static_cast<void>(s.colourLine.Pass(s.rowBytes, w[1], w[2], blurred));
    } else {
        fetched = FetchRow(record, area, w[0], s.rowBytes);
    }

    const bool smeared = LongSmear(s, w[0], fetched, area);
    const bool delayed = s.smearLine.Pass(s.width, w[0], w[3], smeared);
    bool base = s.levelsLine.Pass(s.width, w[0], w[4], smeared);
    if (base)
        ApplyTable(w[4], s.width, s.levels);
    if ((base = s.levelsSoft.Feed(s.width, w[4], base)))
        BoxMeanRow(kCrossDepth, kCrossDepth, s.width, kCrossPad, w[4], s.levelsSoft.rows);
    const bool mean = s.strokeMean.Feed(s.width, w[0], smeared);
    if (mean)
        BoxMeanRow(s.window, s.window, s.width, s.window / 2, w[0], s.strokeMean.rows);

    const bool pressed = delayed && base && mean;
    if (pressed) {
        SubtractRowsClamped(w[3], w[0], s.width);  // mean - smeared, at least 0
        ApplyTable(w[3], s.width, s.pressure8);
        SubtractRowsClamped(w[3], w[4], s.width);  // base - stroke, at least 0
    }
    bool finished = s.strokeSoft.Feed(s.width, w[3], pressed);
    if (finished)
        BoxMeanRow(kCrossDepth, kCrossDepth, s.width, kCrossPad, w[3], s.strokeSoft.rows);
    if (!s.shortSmear.Feed(s.width, w[3], finished))
        return;
    DiagonalRankFilterRow(kShortDepth, kShortColumns, kDiagonalFalling, kShortRank, s.width,
                          kShortPad, area.top, s.shortSmear.out, w[3], s.shortSmear.rows);
    const uint8_t* out = w[3];
    if (rgb) {
        RgbToHsvRow(w[2], s.width);
        PutChannelInRgbRow(w[3], w[2], s.width, 2);
        HsvToRgbRow(w[2], s.width);
        out = w[2];
    }
    if (record->outData)
        std::memcpy(record->outData, out, static_cast<size_t>(s.rowBytes));
    if (FinishOutputRow(record, area))
        StopRequests(record);
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(8);
}

void PrepareFilter()
{
    PartevoState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.pass = Pass::Histogram;
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, kPasses))
        return;
    const int32_t w = s.window;
    const int32_t h = s.half;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = (s.width + 16) * 15 + (s.width + 4) * 3 + (s.width + w) * w +
                              2 * (s.width + 3) * 3 + (45 + s.rowBytes) * 15 +
                              (2 * h - 1) * s.width + (h + 7) * s.rowBytes;
}

void ComputeFilterSettings()
{
    PartevoState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they size windows and index tables.
    s.window = std::clamp<int32_t>(values.parameter[0], 3, 15);
    s.half = s.window / 2;
    s.pressure =
        static_cast<double>(kPressureGains[std::clamp<int32_t>(values.parameter[1], 0, 15)]);
    const int32_t contrast = std::clamp<int32_t>(values.parameter[2], 0, 40);
    s.darkPercent = contrast;
    s.lightPercent = contrast * static_cast<double>(1.5f);
}

void StartFilter()
{
    PartevoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const bool allocated =
        AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
        s.longSmear.Allocate(kLongDepth, kLongPad, s.width, 1) &&
        s.shortSmear.Allocate(kShortDepth, kShortPad, s.width, 1) &&
        s.strokeMean.Allocate(s.window, s.window / 2, s.width, 1) &&
        s.levelsSoft.Allocate(kCrossDepth, kCrossPad, s.width, 1) &&
        s.strokeSoft.Allocate(kCrossDepth, kCrossPad, s.width, 1) &&
        s.colour.Allocate(kColourDepth, kColourPad, s.width, kColourPlanes) &&
        s.smearLine.Allocate(s.half, s.width) && s.levelsLine.Allocate(s.half - 1, s.width) &&
        s.colourLine.Allocate(s.half + 2, s.rowBytes);
    if (!allocated) {
        FailStart();
        return;
    }
    ClearHistogram(s.histogram);
    BuildScaleTable(s.pressure, s.pressure8);
    const lc::filter::FilterRect& area = GetWorkingRect();
    ResetCounters(s, area.top);
    s.pass = Pass::Histogram;
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    PartevoState& s = State();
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
