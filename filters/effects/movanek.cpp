// Clumped-speckle film: random white specks, softened into small clusters, show in the light
// areas of a level-stretched, median-simplified image and sink into its dark areas; the result
// is brightened and sharpened twice. RGB images are redrawn from the foreground colour (dark) to
// the background colour (light).
//
// Pass 1 only gathers the histogram of the 9 x 9 median, for the levels. Pass 2, one source row
// a call:
//
//   specks -> mean 3 x 3 -> delay 3 -----------------+
//                                                    +-> specks sink into the dark, image
//   source (grey) -> median 9 x 9 -> levels ---------+   shows through the light
//                                                                 |
//                    delay 1 <-----------------------------------+--> 3 x 3 rank 8
//                       +---------------> pull toward the lightened rank <--+
//                                                 |
//   output <- mean 2 x 2 <- brighten <- sharpen 2 <- mean 2 x 2 <- sharpen 1 <- brighten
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

// Redraws an image row by row as grainy film, spread over many ContinueFilter calls that share one
// static state of row windows, delay lines and tables. StartFilter must have allocated the buffers
// first, and ContinueFilter then picks the routine by pass. GatherHistogram takes the image
// through the median and leaves a levels table behind; Speckle then runs the source again through
// StepSpeckle and writes the output. Each stage reports whether it has a row and hands that answer
// to the next, so output lags behind input and the calls go on after the last source row until the
// windows have drained.
const ParameterTable kParameterTable = lc::effects::kMovanek.table;
const BuildKind kBuildKind = lc::effects::kMovanek.build;
const ParameterSlots kParameterSlots = lc::effects::kMovanek.slots;

namespace {

constexpr int32_t kWorkRows = 3;
constexpr int32_t kMedianWindow = 9;
// The middle of 9 x 9 = 81 values, with 40 on either side; it must follow any change of the window
// size.
constexpr int32_t kMedianRank = 41;
// One step below the brightest of 9 values, so a lone bright pixel does not spread to its
// neighbours.
constexpr int32_t kLightenRank = 8;
// The median centres on a row 4 above its newest one, the 3 x 3 speck mean on a row 1 above;
// waiting 4 - 1 = 3 rows makes both answer for the same row.
constexpr int32_t kSpeckDelay = 3;

struct MovanekState {
    // Working values.
    int32_t probability;
    double darkPercent;
    double lightPercent;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    // 1 while the histogram is gathered, 2 while rows are written.
    int32_t pass;
    uint8_t* work[kWorkRows];  // W0 image, W1 specks / delayed image / background, W2 specks /
                               // foreground
    RowWindow median;
    RowWindow speckMean;
    RowWindow lighten;
    RowWindow sharpen[2];
    RowWindow smooth[2];
    RowDelay speckDelay;
    RowDelay imageDelay;
    // Tables.
    uint16_t sharpen1[kTable1024];
    uint16_t sharpen2[kTable1024];
    uint8_t brighten[256];
    uint32_t histogram[256];
    // Holds this run's mapping once pass 1 has counted its last row; StepSpeckle relies on it.
    uint8_t levels[256];
};

MovanekState& State()
{
    static MovanekState state;
    return state;
}

void FreeBuffers()
{
    MovanekState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w : {&s.median, &s.speckMean, &s.lighten, &s.sharpen[0], &s.sharpen[1],
                         &s.smooth[0], &s.smooth[1]})
        w->Free();
    s.speckDelay.Free();
    s.imageDelay.Free();
}

// The next source row, as grey, into W0; false when none is left.
bool FetchGrey(MovanekState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    // After the last row inRect is the empty rectangle, whose top of 0 can still lie above
    // area.bottom, so the test for an empty rectangle is what ends the input.
    if (record->inRect.top >= area.bottom || record->inRect.bottom <= record->inRect.top ||
        !record->inData)
        return false;
    const uint8_t* source = static_cast<const uint8_t*>(record->inData);
    if (s.planes == 3)
        RgbToGreyRow(source, s.work[0], s.width);
    else
        std::memcpy(s.work[0], source, static_cast<size_t>(s.width));
    const int32_t next = record->inRect.top + 1;
    // Moving the request on means one fetch a call: inData still holds the old row until the host
    // has served the new rectangle.
    record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    return true;
}

// Pass 1: the histogram of the simplified image.
void GatherHistogram(MovanekState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    const bool fetched = FetchGrey(s, record);
    // Fed even when nothing was fetched, so the rows still waiting below the window's centre come
    // out after the source has ended.
    if (!s.median.Feed(s.width, s.work[0], fetched))
        return;
    RankFilterRow(kMedianWindow, kMedianWindow, kMedianRank, s.width, s.median.pad, s.work[0],
                  s.median.rows);
    AddRowToHistogram(s.histogram, s.work[0], s.width);
    AdvanceRowProgress();
    // Nothing is written in this pass; outRect merely counts the finished rows, and the last one
    // triggers the change of pass.
    const int32_t next = record->outRect.top + 1;
    if (next < area.bottom) {
        record->outRect = RowOf(area, next);
        return;
    }
    BuildAutoLevelsTable(s.darkPercent, s.lightPercent, s.width, s.height, s.histogram,
                         s.levels);
    // The median is the one window used in both passes, so it alone has to start again from the
    // top.
    s.median.Reset(area.top);
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    s.pass = 2;
}

// Pass 2, one step a call; true when a finished grey row is in W0.
bool StepSpeckle(MovanekState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    const int32_t w = s.width;
    uint8_t* const* r = s.work;

    const bool fetched = FetchGrey(s, record);
    // Specks are made for as many rows as the area has, counted by the window's own input row and
    // not by the source fetch.
    const bool freshSpecks = s.speckMean.in < area.bottom;
    if (freshSpecks) {
        FillRow(r[1], w, 0);
        SprinkleRow(r[1], w, 255, s.probability);
    }
    bool specks = s.speckMean.Feed(w, r[1], freshSpecks);
    if (specks)
        BoxMeanRow(3, 3, w, 1, r[1], s.speckMean.rows);
    specks = s.speckDelay.Pass(w, r[1], r[2], specks);

    bool image = s.median.Feed(w, r[0], fetched);
    if (image)
        RankFilterRow(kMedianWindow, kMedianWindow, kMedianRank, w, s.median.pad, r[0],
                      s.median.rows);

    bool mixed = specks && image;
    if (mixed) {
        ApplyTable(r[0], w, s.levels);
        // The order matters: the specks in W2 are changed first, while W0 still holds the levelled
        // image, and the second blend then reads the changed specks and overwrites W0.
        BlendTowardByMask(false, static_cast<double>(0.75f), r[0], r[2], r[2], w);
        BlendTowardByMask(true, static_cast<double>(0.5f), r[0], r[2], r[0], w);
    }
    // The image must enter the delay line before the rank filter overwrites W0. When row k
    // arrives, the 3 x 3 window and the delay both answer for row k - 1, so the blend below pairs
    // equal rows.
    const bool delayed = s.imageDelay.Pass(w, r[0], r[1], mixed);
    if ((mixed = s.lighten.Feed(w, r[0], mixed)))
        RankFilterRow(3, 3, kLightenRank, w, 1, r[0], s.lighten.rows);
    if (mixed && delayed) {
        BlendTowardByMask(false, static_cast<double>(0.75f), r[0], r[1], r[0], w);
        ApplyTable(r[0], w, s.brighten);
    } else {
        // A row without its partner must not enter the sharpening window.
        mixed = false;
    }

    // From here on W0 carries the row through every stage; each window takes its copy before the
    // filter writes the result over it.
    if ((mixed = s.sharpen[0].Feed(w, r[0], mixed)))
        SharpenRow(s.sharpen1, w, 1, area, s.sharpen[0].out, r[0], s.sharpen[0].rows);
    if ((mixed = s.smooth[0].Feed(w, r[0], mixed)))
        BoxMeanRow(2, 2, w, 1, r[0], s.smooth[0].rows);
    if ((mixed = s.sharpen[1].Feed(w, r[0], mixed))) {
        SharpenRow(s.sharpen2, w, 1, area, s.sharpen[1].out, r[0], s.sharpen[1].rows);
        ApplyTable(r[0], w, s.brighten);
    }
    if (!s.smooth[1].Feed(w, r[0], mixed))
        return false;
    BoxMeanRow(2, 2, w, 1, r[0], s.smooth[1].rows);
    return true;
}

// Lets outRect stand still until StepSpeckle delivers a row, then writes it and moves on. For RGB
// the grey row serves as the mask between the two colours.
void Speckle(MovanekState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (!StepSpeckle(s, record))
        return;
    const uint8_t* finished = s.work[0];
    if (s.planes == 3) {
        const lc::filter::FilterRgbColor& fg = record->foreground;
        const lc::filter::FilterRgbColor& bg = record->background;
        // Both colour rows are refilled for each finished row, because StepSpeckle uses W1 and W2
        // as scratch and the blend overwrites W2.
        FillRowWithColor(s.work[1], s.width, bg.red, bg.green, bg.blue);
        FillRowWithColor(s.work[2], s.width, fg.red, fg.green, fg.blue);
        BlendRgbRowByMask(s.work[1], s.work[0], s.work[2], s.width);
        finished = s.work[2];
    }
    if (record->outData)
        std::memcpy(record->outData, finished, static_cast<size_t>(s.rowBytes));
    AdvanceRowProgress();
    AdvanceOutputRow(record, area);
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(8);
    SetUsesForeground(true);
    SetUsesBackground(true);
}

void PrepareFilter()
{
    MovanekState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;
    s.pass = 1;

    // Two passes of height rows each, matching the one AdvanceRowProgress per row in either pass.
    if (!BeginPrepare(s.height, 2))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        const int32_t w = s.width;
        // Must follow the allocations in StartFilter. For an RGB row of w = 100: 981 for the
        // median, 618 + 408 for padded windows, 1000 for the delays and two more 3-row windows,
        // 900 for the work rows and 12 for remaining pads, 3919 in all.
        record->bufferSpace = (w + 9) * 9 + 2 * (w + 3) * 3 + 2 * (w + 2) * 2 +
                              (3 + 1 + 6) * w + 3 * s.rowBytes + 12;
    }
}

void ComputeFilterSettings()
{
    MovanekState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // The slider counts double: a setting of 10 passes 20 to PercentScale.
    s.probability = PercentScale(2 * values.parameter[0]);
    s.darkPercent = static_cast<double>(static_cast<float>(values.parameter[1]));
    s.lightPercent = static_cast<double>(static_cast<float>(values.parameter[2]));
}

void StartFilter()
{
    MovanekState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t w = s.width;
    // The chain stops at the first failure, so imageDelay, allocated last, has its row only if
    // everything before it succeeded.
    bool ok = AllocRows(s.work, kWorkRows, 0, w, s.planes) == 0 &&
              s.median.Allocate(kMedianWindow, kMedianWindow / 2, w, 1) &&
              s.speckMean.Allocate(3, 1, w, 1) && s.lighten.Allocate(3, 1, w, 1);
    for (RowWindow& c : s.sharpen)
        ok = ok && c.Allocate(3, 1, w, 1);
    for (RowWindow& c : s.smooth)
        ok = ok && c.Allocate(2, 1, w, 1);
    ok = ok && s.speckDelay.Allocate(kSpeckDelay, w) && s.imageDelay.Allocate(1, w);
    if (!ok) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    BuildScaleTable1024(1.0, s.sharpen1);
    // Twice the factor of the first sharpening.
    BuildScaleTable1024(2.0, s.sharpen2);
    // Applied twice in StepSpeckle, before each mean: a value of 100 becomes 120 at the first use,
    // and products pass 255 from 213 upward.
    BuildScaleTable(static_cast<double>(1.2f), s.brighten);
    // The state outlives a run, so old counts would otherwise mix into the new levels.
    ClearHistogram(s.histogram);
    s.pass = 1;
}

void ContinueFilter()
{
    MovanekState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    // Tests the last work row, the last window and the last delay line, which stand for the whole
    // chain in StartFilter.
    if (!s.work[kWorkRows - 1] || !s.smooth[1].rows[0] || !s.imageDelay.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    // When GatherHistogram switches to pass 2, Speckle waits for the next call, since the host
    // must first deliver the top row again.
    if (s.pass == 1)
        GatherHistogram(s, record);
    else
        Speckle(s, record);
    EndContinue(record);
}

void FinishFilter()
{
    FreeBuffers();
    EndFinish();
}

// Uses the same key map as WriteDescriptorKeys, so that written settings can be read back.
bool ReadDescriptorKeys(ScriptReader& reader)
{
    return ReadStandardKeys(reader, kSliderKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kSliderKeyMap);
}

}  // namespace lc::shell
