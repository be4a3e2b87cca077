// Chalk and dark stick: the image redrawn on a mid-grey ground with light chalk strokes in the
// background colour and dark strokes in the foreground colour, the light areas as strokes along
// one diagonal and the dark areas along the other.
//
// Pass 1 only gathers the histograms of the grey image and of its inverse, for the level tables
// of the two stroke kinds. Pass 2, one source row a call (both branches 5 rows deep):
//
//   grey -> chalk levels -> knock-outs -> mean 3 x 3 -> rising 9 x 3 maximum -----+
//                                                                                 +-> ground,
//   grey -> inverse -> dark levels -> knock-outs -> delay 2 -> mean 2 x 2 ->       |   chalk over
//                                                     falling 5 x 3 maximum -------+   it, dark
//                                                                                      over that
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "filters/shell/WindowFilters.h"
#include "platform/filterhost/FilterInterface.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kBrevasto.table;
const BuildKind kBuildKind = lc::effects::kBrevasto.build;
const ParameterSlots kParameterSlots = lc::effects::kBrevasto.slots;

namespace {

constexpr int32_t kWorkRows = 4;
constexpr int32_t kKnockOutPercent = 40;
constexpr uint16_t kGround = 0x8000;
constexpr int32_t kChalkRows = 9;
constexpr int32_t kDarkRows = 5;
constexpr int32_t kStrokeWidth = 3;
constexpr int32_t kDarkDelay = 2;

struct BrevastoState {
    // Working values.
    double chalkDark;   // per cent of the darkest pixels cut for the chalk levels
    double strokeDark;  // the same for the dark strokes, on the inverse
    double gain;
    int32_t probability;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t pass;
    uint8_t* work[kWorkRows];  // W0 chalk, W1 dark strokes / output, W2 delayed dark, W3 colour
    RowWindow chalkMean;
    RowWindow chalkStroke;
    RowWindow darkMean;
    RowWindow darkStroke;
    RowDelay darkLine;
    // Tables.
    uint8_t invert[256];
    uint8_t gainTable[256];
    uint32_t chalkHistogram[256];
    uint32_t darkHistogram[256];
    uint8_t chalkLevels[256];
    uint8_t darkLevels[256];
};

BrevastoState& State()
{
    static BrevastoState state;
    return state;
}

void FreeBuffers()
{
    BrevastoState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w : {&s.chalkMean, &s.chalkStroke, &s.darkMean, &s.darkStroke})
        w->Free();
    s.darkLine.Free();
}

// The next source row as grey into W0; false when none is left.
bool FetchGrey(BrevastoState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (record->inRect.top >= area.bottom || record->inRect.bottom <= record->inRect.top ||
        !record->inData)
        return false;
    const uint8_t* source = static_cast<const uint8_t*>(record->inData);
    if (s.planes == 3)
        RgbToGreyRow(source, s.work[0], s.width);
    else
        std::memcpy(s.work[0], source, static_cast<size_t>(s.width));
    const int32_t next = record->inRect.top + 1;
    record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    return true;
}

// Pass 1: both histograms, one row a call.
void GatherHistograms(BrevastoState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (!FetchGrey(s, record)) {
        StopRequests(record);
        return;
    }
    AddRowToHistogram(s.chalkHistogram, s.work[0], s.width);
    ApplyTable(s.work[0], s.width, s.invert);
    AddRowToHistogram(s.darkHistogram, s.work[0], s.width);
    AdvanceRowProgress();
    if (record->inRect.bottom > record->inRect.top)
        return;
    BuildAutoLevelsTable(s.chalkDark, static_cast<double>(5.0f), s.width, s.height,
                         s.chalkHistogram, s.chalkLevels);
    BuildAutoLevelsTable(s.strokeDark, static_cast<double>(5.0f), s.width, s.height,
                         s.darkHistogram, s.darkLevels);
    record->inRect = RowOf(area, area.top);
    s.pass = 2;
}

// Pass 2, one step a call.
void DrawStrokes(BrevastoState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    const int32_t w = s.width;
    uint8_t* const* r = s.work;

    const bool fetched = FetchGrey(s, record);
    if (fetched) {
        std::memcpy(r[1], r[0], static_cast<size_t>(w));
        ApplyTable(r[0], w, s.chalkLevels);
        SprinkleRow(r[0], w, 0, s.probability);
        ApplyTable(r[1], w, s.invert);
        ApplyTable(r[1], w, s.darkLevels);
        SprinkleRow(r[1], w, 0, s.probability);
    }
    bool chalk = s.chalkMean.Feed(w, r[0], fetched);
    if (chalk)
        BoxMeanRow(3, 3, w, 1, r[0], s.chalkMean.rows);
    if ((chalk = s.chalkStroke.Feed(w, r[0], chalk)))
        DiagonalRankFilterRow(kChalkRows, kStrokeWidth, kDiagonalRising, kChalkRows * kStrokeWidth,
                              w, s.chalkStroke.pad, area.top, s.chalkStroke.out, r[0],
                              s.chalkStroke.rows);
    bool dark = s.darkLine.Pass(w, r[1], r[2], fetched);
    if ((dark = s.darkMean.Feed(w, r[2], dark)))
        BoxMeanRow(2, 2, w, 1, r[2], s.darkMean.rows);
    if ((dark = s.darkStroke.Feed(w, r[2], dark)))
        DiagonalRankFilterRow(kDarkRows, kStrokeWidth, kDiagonalFalling, kDarkRows * kStrokeWidth,
                              w, s.darkStroke.pad, area.top, s.darkStroke.out, r[2],
                              s.darkStroke.rows);
    // Both branches are five rows deep, so their rows arrive in the same call.
    if (!(chalk && dark))
        return;
    ApplyTable(r[0], w, s.gainTable);
    ApplyTable(r[2], w, s.gainTable);
    if (s.planes == 3) {
        const lc::filter::FilterRgbColor& fg = record->foreground;
        const lc::filter::FilterRgbColor& bg = record->background;
        FillRowWithColor(r[1], w, kGround, kGround, kGround);
        FillRowWithColor(r[3], w, bg.red, bg.green, bg.blue);
        BlendRgbRowByMask(r[3], r[0], r[1], w);
        FillRowWithColor(r[0], w, fg.red, fg.green, fg.blue);
        BlendRgbRowByMask(r[0], r[2], r[1], w);
    } else {
        FillRow(r[1], w, 128);
        FillRow(r[3], w, 255);
        BlendGreyRowByMask(r[3], r[0], r[1], w);
        FillRow(r[0], w, 0);
        BlendGreyRowByMask(r[0], r[2], r[1], w);
    }
    if (record->outData)
        std::memcpy(record->outData, r[1], static_cast<size_t>(s.rowBytes));
    AdvanceRowProgress();
    AdvanceOutputRow(record, area);
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(10);
    SetUsesForeground(true);
    SetUsesBackground(true);
}

void PrepareFilter()
{
    BrevastoState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;
    s.pass = 1;

    if (!BeginPrepare(s.height, 2))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        const int32_t w = s.width;
        record->bufferSpace = (w + 10) * 9 + (w + 6) * 5 + (w + 3) * 3 + (w + 2) * 2 + 2 * w +
                              4 * s.rowBytes;
    }
}

void ComputeFilterSettings()
{
    BrevastoState& s = State();
    const CurrentValues& values = GetCurrentValues();
    s.strokeDark = static_cast<double>(static_cast<float>(80 - 3 * values.parameter[0]));
    s.chalkDark = static_cast<double>(static_cast<float>(80 - 3 * values.parameter[1]));
    s.gain = static_cast<double>(static_cast<float>(values.parameter[2] * 0.5 + 0.5));
}

void StartFilter()
{
    BrevastoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t w = s.width;
    const bool ok = AllocRows(s.work, kWorkRows, 0, w, s.planes) == 0 &&
                    s.chalkMean.Allocate(3, 1, w, 1) &&
                    s.chalkStroke.Allocate(kChalkRows, kChalkRows / 2 + kStrokeWidth / 2, w, 1) &&
                    s.darkMean.Allocate(2, 1, w, 1) &&
                    s.darkStroke.Allocate(kDarkRows, kDarkRows / 2 + kStrokeWidth / 2, w, 1) &&
                    s.darkLine.Allocate(kDarkDelay, w);
    if (!ok) {
        FailStart();
        return;
    }
    BuildInvertTable(s.invert);
    BuildScaleTable(s.gain, s.gainTable);
    ClearHistogram(s.chalkHistogram);
    ClearHistogram(s.darkHistogram);
    s.probability = PercentScale(kKnockOutPercent);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    s.pass = 1;
}

void ContinueFilter()
{
    BrevastoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.work[kWorkRows - 1] || !s.darkStroke.rows[0] || !s.darkLine.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    if (s.pass == 1)
        GatherHistograms(s, record);
    else
        DrawStrokes(s, record);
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
