// Two-tone diagonal strokes: dark areas are painted with short dark strokes along the falling
// diagonal, light areas with long light strokes along the rising diagonal. The split between
// dark and light is the balance taken as a share of the image's pixels; a last levels pass cuts
// the darkest and lightest pixels by the black and white intensities.
//
//   pass 1: grey -> histogram 1 -> threshold T at the balance percentile
//   pass 2: grey --delay 6--> T -> 3 x 3 mean = soft mask m ------------------------+
//           source --delay 5--> minimum along the falling diagonal (5 x 1) = dark --+-> light
//           source ---------> rank 16 of the rising 15 x 2 diagonal = light -------+  over dark
//           -> [RGB: HSV] -> output row and histogram 2 -> final levels L          by m
//   pass 3: every output row (its value channel for RGB) through L [RGB: back from HSV]
//
// All three paths of the drawing pass lag seven rows behind the source. Between the drawing and
// the levels pass the host's output rows of an RGB image hold HSV values.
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

const ParameterTable kParameterTable = lc::effects::kYelvonti.table;
const BuildKind kBuildKind = lc::effects::kYelvonti.build;
const ParameterSlots kParameterSlots = lc::effects::kYelvonti.slots;

namespace {

constexpr int32_t kWorkRows = 4;
constexpr int32_t kPasses = 3;
constexpr int32_t kMaskDepth = 3;
constexpr int32_t kMaskPad = 1;
constexpr int32_t kMaskDelay = 6;
constexpr int32_t kDarkDelay = 5;
constexpr int32_t kDarkDepth = 5;
constexpr int32_t kDarkPad = 2;
constexpr int32_t kDarkColumns = 1;
constexpr int32_t kDarkRank = 1;
constexpr int32_t kLightDepth = 15;
constexpr int32_t kLightPad = 8;
constexpr int32_t kLightColumns = 2;
constexpr int32_t kLightRank = 16;

enum class Pass { Balance = 1, Drawing = 2, Levels = 3 };

struct YelvontiState {
    // Working values.
    double balancePercent;
    double blackPercent;
    double whitePercent;
    // The run.
    Pass pass;
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // R0..R3
    RowWindow light;           // all planes, 15 rows, pad 8
    RowWindow dark;            // all planes, 5 rows, pad 2
    RowWindow mask;            // one plane, 3 rows, pad 1
    RowDelay maskLine;         // 6 rows, one plane
    RowDelay darkLine;         // 5 rows, all planes
    // Tables.
    uint32_t balanceHistogram[256];
    uint32_t finalHistogram[256];
    uint8_t threshold[256];
    uint8_t finalLevels[256];
};

YelvontiState& State()
{
    static YelvontiState state;
    return state;
}

void FreeBuffers()
{
    YelvontiState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w : {&s.light, &s.dark, &s.mask})
        w->Free();
    s.maskLine.Free();
    s.darkLine.Free();
}

bool HaveBuffers(const YelvontiState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (const RowWindow* w : {&s.light, &s.dark, &s.mask})
        if (!w->rows[0])
            return false;
    return s.maskLine.rows[0] && s.darkLine.rows[0];
}

void ResetCounters(YelvontiState& s, int32_t top)
{
    for (RowWindow* w : {&s.light, &s.dark, &s.mask})
        w->Reset(top);
    s.maskLine.Reset(top);
    s.darkLine.Reset(top);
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

// The balance pass reads the source only: outRect stays on the first row, which it leaves as
// the host delivered it.
void ContinueBalance(YelvontiState& s, lc::filter::FilterRecord* record,
                     const lc::filter::FilterRect& area)
{
    uint8_t* const* r = s.work;
    const int32_t row = record->inRect.top;
    if (!FetchRow(record, area, r[0], s.rowBytes))
        return;
    if (s.planes == 3)
        RgbToGreyRow(r[0], r[0], s.width);
    AddRowToHistogram(s.balanceHistogram, r[0], s.width);
    AdvanceRowProgress();
    if (row + 1 < area.bottom)
        return;
    static_cast<void>(PercentileLevel(s.balancePercent, s.width, s.height, s.balanceHistogram,
                                      s.threshold));
    record->inRect = RowOf(area, area.top);
    ResetCounters(s, area.top);
    s.pass = Pass::Drawing;
}

void ContinueDrawing(YelvontiState& s, lc::filter::FilterRecord* record,
                     const lc::filter::FilterRect& area)
{
    uint8_t* const* r = s.work;
    const bool rgb = s.planes == 3;
    const bool fetched = FetchRow(record, area, r[0], s.rowBytes);
    const uint8_t* grey = r[0];
    if (fetched && rgb) {
        RgbToGreyRow(r[0], r[3], s.width);
        grey = r[3];
    }

    bool soft = s.maskLine.Pass(s.width, grey, r[1], fetched);
    if (soft)
        ApplyTable(r[1], s.width, s.threshold);
    if ((soft = s.mask.Feed(s.width, r[1], soft)))
        BoxMeanRow(kMaskDepth, kMaskDepth, s.width, kMaskPad, r[1], s.mask.rows);

    bool dark = s.darkLine.Pass(s.rowBytes, r[0], r[2], fetched);
    if ((dark = s.dark.Feed(s.width, r[2], dark))) {
        if (rgb)
            DiagonalRankFilterRgbRow(kDarkDepth, kDarkColumns, kDiagonalFalling, kDarkRank,
                                     s.width, kDarkPad, area.top, s.dark.out, r[2], s.dark.rows);
        else
            DiagonalRankFilterRow(kDarkDepth, kDarkColumns, kDiagonalFalling, kDarkRank, s.width,
                                  kDarkPad, area.top, s.dark.out, r[2], s.dark.rows);
    }

    const bool light = s.light.Feed(s.width, r[0], fetched);
    if (light) {
        if (rgb)
            DiagonalRankFilterRgbRow(kLightDepth, kLightColumns, kDiagonalRising, kLightRank,
                                     s.width, kLightPad, area.top, s.light.out, r[0],
                                     s.light.rows);
        else
            DiagonalRankFilterRow(kLightDepth, kLightColumns, kDiagonalRising, kLightRank,
                                  s.width, kLightPad, area.top, s.light.out, r[0], s.light.rows);
    }

    if (!(soft && dark && light))
        return;
    if (rgb) {
        BlendRgbRowByMask(r[0], r[1], r[2], s.width);
        RgbToHsvRow(r[2], s.width);
        ExtractChannel(r[2], r[3], s.width, 2);
        AddRowToHistogram(s.finalHistogram, r[3], s.width);
    } else {
        BlendGreyRowByMask(r[0], r[1], r[2], s.width);
        AddRowToHistogram(s.finalHistogram, r[2], s.width);
    }
    if (record->outData)
        std::memcpy(record->outData, r[2], static_cast<size_t>(s.rowBytes));
    if (!FinishOutputRow(record, area))
        return;
    BuildAutoLevelsTable(s.blackPercent, s.whitePercent, s.width, s.height, s.finalHistogram,
                         s.finalLevels);
    record->inRect = lc::filter::FilterRect{};
    record->outRect = RowOf(area, area.top);
    s.pass = Pass::Levels;
}

void ContinueLevels(YelvontiState& s, lc::filter::FilterRecord* record,
                    const lc::filter::FilterRect& area)
{
    if (uint8_t* out = static_cast<uint8_t*>(record->outData))
        ApplyLevelsToParkedRow(out, s.work[0], s.width, s.planes, s.finalLevels);
    if (FinishOutputRow(record, area))
        StopRequests(record);
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(10);
}

void PrepareFilter()
{
    YelvontiState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.pass = Pass::Balance;
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, kPasses))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 15 * (16 * s.planes + s.rowBytes) +
                              5 * (4 * s.planes + s.rowBytes) + 3 * (s.width + 3) +
                              9 * s.rowBytes + 6 * s.width;
}

void ComputeFilterSettings()
{
    YelvontiState& s = State();
    const CurrentValues& values = GetCurrentValues();
    s.balancePercent = values.parameter[0] * 10;
    s.blackPercent = values.parameter[1] * static_cast<double>(4.9f);
    s.whitePercent = values.parameter[2] * static_cast<double>(4.9f);
}

void StartFilter()
{
    YelvontiState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const bool allocated =
        AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
        s.light.Allocate(kLightDepth, kLightPad, s.width, s.planes) &&
        s.dark.Allocate(kDarkDepth, kDarkPad, s.width, s.planes) &&
        s.mask.Allocate(kMaskDepth, kMaskPad, s.width, 1) &&
        s.maskLine.Allocate(kMaskDelay, s.width) && s.darkLine.Allocate(kDarkDelay, s.rowBytes);
    if (!allocated) {
        FailStart();
        return;
    }
    ClearHistogram(s.balanceHistogram);
    ClearHistogram(s.finalHistogram);
    const lc::filter::FilterRect& area = GetWorkingRect();
    ResetCounters(s, area.top);
    s.pass = Pass::Balance;
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    YelvontiState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    switch (s.pass) {
    case Pass::Balance:
        ContinueBalance(s, record, area);
        break;
    case Pass::Drawing:
        ContinueDrawing(s, record, area);
        break;
    case Pass::Levels:
        ContinueLevels(s, record, area);
        break;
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
