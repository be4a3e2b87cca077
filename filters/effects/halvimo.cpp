// Coarse-dab wall painting: the brightness is sharpened, thickened by a 2 x 2 minimum and given
// strong contrast, softened by a 5 x 5 mean, and then each pixel takes a light or a dark rank
// value of its neighbourhood according to whether the local median exceeds the local mean. RGB
// images keep their colours: only the value channel of HSV is replaced, in a last pass.
//
//   pass 1  source (RGB: largest channel) -> sharpen -> 2 x 2 minimum -> histogram, output
//   pass 2  output -> levels (20 % clipped at each end) -> 5 x 5 mean -> output
//   pass 3  output -> median / mean (E x E), light / dark rank (F x F) -> output
//   pass 4  (RGB) source as HSV with the painted brightness as its value -> output
//
// Between passes the output holds the one-plane brightness in the first width bytes of each
// row. Passes 2 and 3 read the output back ahead of the row they write: their windows need the
// rows below, so the output rectangle runs from the row being written down to the row being
// read, growing one row a call until the bottom. Writing only the top row of that rectangle
// leaves the rows still to be read as they were.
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

const ParameterTable kParameterTable = lc::effects::kHalvimo.table;
const BuildKind kBuildKind = lc::effects::kHalvimo.build;
const ParameterSlots kParameterSlots = lc::effects::kHalvimo.slots;

namespace {

constexpr int32_t kWorkRows = 5;
constexpr int32_t kSharpenDepth = 3;
constexpr int32_t kThickenDepth = 2;
constexpr int32_t kSoftenDepth = 5;
constexpr double kSharpenFactor = 3.0;

// The median rank of the E x E window, E = 5..15.
constexpr int32_t kMedianRank[11] = {13, 18, 25, 32, 41, 50, 61, 72, 85, 98, 113};
// Light and dark ranks of the F x F window by brush detail 0..10 and texture 1..3.
constexpr int32_t kToneRanks[11][3][2] = {
    {{180, 45}, {202, 23}, {225, 1}}, {{157, 39}, {176, 20}, {196, 1}},
    {{135, 34}, {152, 18}, {169, 1}}, {{115, 29}, {129, 15}, {144, 1}},
    {{97, 24}, {109, 13}, {121, 1}},  {{80, 20}, {90, 10}, {100, 1}},
    {{65, 16}, {73, 9}, {81, 1}},     {{51, 13}, {57, 7}, {64, 1}},
    {{40, 10}, {45, 5}, {49, 1}},     {{29, 7}, {32, 4}, {36, 1}},
    {{20, 5}, {22, 3}, {25, 1}},
};

struct HalvimoState {
    // Working values.
    int32_t medianWindow;  // E
    int32_t toneWindow;    // F
    int32_t medianRank;
    int32_t lightRank;
    int32_t darkRank;
    int32_t medianDelay, meanDelay, lightDelay, darkDelay;
    // The run.
    int32_t pass;       // 1..4
    int32_t nextRead;   // passes 2 and 3: the next output row to read back
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];
    RowWindow sharpen, thicken, soften, median, mean, light, dark;
    RowDelay medianLine, meanLine, lightLine, darkLine;
    uint32_t histogram[256];
    uint16_t sharpness[kTable1024];
    uint8_t mask[256];
    uint8_t levels[256];
};

HalvimoState& State()
{
    static HalvimoState state;
    return state;
}

lc::filter::FilterRect RowsOf(const lc::filter::FilterRect& area, int32_t top, int32_t bottom)
{
    lc::filter::FilterRect r = area;
    r.top = static_cast<int16_t>(top);
    r.bottom = static_cast<int16_t>(bottom);
    return r;
}

void ResetCounters(HalvimoState& s, int32_t top)
{
    for (RowWindow* w : {&s.sharpen, &s.thicken, &s.soften, &s.median, &s.mean, &s.light, &s.dark})
        w->Reset(top);
    for (RowDelay* d : {&s.medianLine, &s.meanLine, &s.lightLine, &s.darkLine})
        d->Reset(top);
    s.nextRead = top;
}

void FreeBuffers()
{
    HalvimoState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w : {&s.sharpen, &s.thicken, &s.soften, &s.median, &s.mean, &s.light, &s.dark})
        w->Free();
    for (RowDelay* d : {&s.medianLine, &s.meanLine, &s.lightLine, &s.darkLine})
        d->Free();
}

bool HaveBuffers(const HalvimoState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (const RowWindow* w : {&s.sharpen, &s.thicken, &s.soften, &s.median, &s.mean, &s.light,
                               &s.dark})
        if (!w->rows[0])
            return false;
    for (const RowDelay* d : {&s.medianLine, &s.meanLine, &s.lightLine, &s.darkLine})
        if (d->delay > 0 && !d->rows[0])
            return false;
    return true;
}

void PaintBrightness(HalvimoState& s, lc::filter::FilterRecord* record);
void ReadBack(HalvimoState& s, lc::filter::FilterRecord* record);
void RestoreColour(HalvimoState& s, lc::filter::FilterRecord* record);

}  // namespace

void InitFilter()
{
    SetMinimumSelection(10);
}

void PrepareFilter()
{
    HalvimoState& s = State();
    FreeBuffers();
    const lc::filter::FilterRect& area = GetWorkingRect();
    ResetCounters(s, area.top);
    s.pass = 1;
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, s.planes == 3 ? 4 : 3))
        return;

    const int32_t e = s.medianWindow;
    const int32_t f = s.toneWindow;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 2 * (s.width + e) * e + 3 * s.width + 7 * s.rowBytes + 6 +
                              (s.rowBytes + 5) * 5 + (s.width + 2) * 2 +
                              2 * (s.rowBytes + f) * f + (s.medianDelay + s.meanDelay) * s.width +
                              (s.lightDelay + s.darkDelay) * s.rowBytes;
}

void ComputeFilterSettings()
{
    HalvimoState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they index tables.
    const int32_t size = std::clamp<int32_t>(values.parameter[0], 0, 10);
    const int32_t detail = std::clamp<int32_t>(values.parameter[1], 0, 10);
    const int32_t texture = std::clamp<int32_t>(values.parameter[2], 1, 3);
    s.medianWindow = size + 5;
    s.toneWindow = 15 - detail;
    s.medianRank = kMedianRank[size];
    s.lightRank = kToneRanks[detail][texture - 1][0];
    s.darkRank = kToneRanks[detail][texture - 1][1];
    const int32_t longest = std::max(s.medianWindow, s.toneWindow) / 2;
    s.medianDelay = s.meanDelay = longest - s.medianWindow / 2;
    s.lightDelay = s.darkDelay = longest - s.toneWindow / 2;
}

void StartFilter()
{
    HalvimoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t e = s.medianWindow;
    const int32_t f = s.toneWindow;
    const bool allocated = AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
                           s.sharpen.Allocate(kSharpenDepth, 1, s.width, 1) &&
                           s.thicken.Allocate(kThickenDepth, 1, s.width, 1) &&
                           s.soften.Allocate(kSoftenDepth, 2, s.width, 1) &&
                           s.median.Allocate(e, e / 2, s.width, 1) &&
                           s.mean.Allocate(e, e / 2, s.width, 1) &&
                           s.light.Allocate(f, f / 2, s.width, 1) &&
                           s.dark.Allocate(f, f / 2, s.width, 1) &&
                           s.medianLine.Allocate(s.medianDelay, s.width) &&
                           s.meanLine.Allocate(s.meanDelay, s.width) &&
                           s.lightLine.Allocate(s.lightDelay, s.width) &&
                           s.darkLine.Allocate(s.darkDelay, s.width);
    if (!allocated) {
        FailStart();
        return;
    }
    ClearHistogram(s.histogram);
    BuildThresholdTable(1, s.mask);
    BuildScaleTable1024(kSharpenFactor, s.sharpness);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowsOf(area, area.top, area.top + 1);
    record->outRect = record->inRect;
    s.pass = 1;
    ResetCounters(s, area.top);
}

void ContinueFilter()
{
    HalvimoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    switch (s.pass) {
    case 1:
        PaintBrightness(s, record);
        break;
    case 2:
    case 3:
        ReadBack(s, record);
        break;
    default:
        RestoreColour(s, record);
        break;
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

// Pass 1, one source row a call; the thickened brightness of the row two above is written.
void PaintBrightness(HalvimoState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const row = s.work[0];
    bool have = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        if (s.planes == 3)
            MaxChannelRow(static_cast<const uint8_t*>(record->inData), row, s.width);
        else
            std::memcpy(row, record->inData, static_cast<size_t>(s.width));
        have = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect =
            next < area.bottom ? RowsOf(area, next, next + 1) : lc::filter::FilterRect{};
    }
    if ((have = s.sharpen.Feed(s.width, row, have)))
        SharpenRow(s.sharpness, s.width, 1, area, s.sharpen.out, row, s.sharpen.rows);
    if (!s.thicken.Feed(s.width, row, have))
        return;
    RankFilterRow(kThickenDepth, kThickenDepth, 1, s.width, 1, row, s.thicken.rows);
    AddRowToHistogram(s.histogram, row, s.width);
    if (record->outData)
        std::memcpy(record->outData, row, static_cast<size_t>(s.width));
    AdvanceRowProgress();
    const int32_t next = record->outRect.top + 1;
    if (next < area.bottom) {
        record->outRect = RowsOf(area, next, next + 1);
        return;
    }
    BuildAutoLevelsTable(static_cast<double>(20.0f), static_cast<double>(20.0f), s.width,
                         s.height, s.histogram, s.levels);
    record->inRect = lc::filter::FilterRect{};
    record->outRect = RowsOf(area, area.top, area.top + 1);
    s.nextRead = area.top;
    s.pass = 2;
}

// Pass 3's four paths over one read-back row; answers whether the painted row is in work[3].
bool PaintDabs(HalvimoState& s, bool have)
{
    uint8_t* const* r = s.work;
    bool median = s.medianLine.Pass(s.width, r[0], r[1], have);
    if ((median = s.median.Feed(s.width, r[1], median)))
        RankFilterRow(s.medianWindow, s.medianWindow, s.medianRank, s.width, s.median.pad, r[1],
                      s.median.rows);
    bool light = s.lightLine.Pass(s.width, r[0], r[2], have);
    if ((light = s.light.Feed(s.width, r[2], light)))
        RankFilterRow(s.toneWindow, s.toneWindow, s.lightRank, s.width, s.light.pad, r[2],
                      s.light.rows);
    bool dark = s.darkLine.Pass(s.width, r[0], r[3], have);
    if ((dark = s.dark.Feed(s.width, r[3], dark)))
        RankFilterRow(s.toneWindow, s.toneWindow, s.darkRank, s.width, s.dark.pad, r[3],
                      s.dark.rows);
    bool mean = s.meanLine.Pass(s.width, r[0], r[4], have);
    if ((mean = s.mean.Feed(s.width, r[4], mean)))
        BoxMeanRow(s.medianWindow, s.medianWindow, s.width, s.mean.pad, r[4], s.mean.rows);
    if (!(median && light && dark && mean))
        return false;
    SubtractRowsClamped(r[4], r[1], s.width);  // median - mean, at least 0
    ApplyTable(r[4], s.width, s.mask);
    BlendGreyRowByMask(r[2], r[4], r[3], s.width);
    return true;
}

// Passes 2 and 3: one output row read back a call (while any remain below), one row written
// over the top row of the output rectangle once its window is complete.
void ReadBack(HalvimoState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    const int32_t writeRow = record->outRect.top;
    if (record->outRect.bottom <= writeRow || !record->outData) {
        StopRequests(record);
        return;
    }
    uint8_t* const out = static_cast<uint8_t*>(record->outData);
    bool have = false;
    if (s.nextRead < area.bottom && s.nextRead < record->outRect.bottom) {
        const int32_t offset = (s.nextRead - writeRow) * record->outRowBytes;
        std::memcpy(s.work[0], out + offset, static_cast<size_t>(s.width));
        ++s.nextRead;
        have = true;
    }
    bool written = false;
    if (s.pass == 2) {
        if (have)
            ApplyTable(s.work[0], s.width, s.levels);
        if ((written = s.soften.Feed(s.width, s.work[0], have))) {
            BoxMeanRow(kSoftenDepth, kSoftenDepth, s.width, s.soften.pad, s.work[0],
                       s.soften.rows);
            std::memcpy(out, s.work[0], static_cast<size_t>(s.width));
        }
    } else if ((written = PaintDabs(s, have))) {
        std::memcpy(out, s.work[3], static_cast<size_t>(s.width));
    }
    int32_t top = writeRow;
    if (written) {
        AdvanceRowProgress();
        ++top;
    }
    if (top < area.bottom) {
        // The rows from the next one to write down to the next one to read.
        record->outRect = RowsOf(area, top, std::min<int32_t>(s.nextRead + 1, area.bottom));
        return;
    }
    if (s.pass == 2) {
        record->outRect = RowsOf(area, area.top, area.top + 1);
        s.nextRead = area.top;
        s.pass = 3;
    } else if (s.planes == 3) {
        record->inRect = RowsOf(area, area.top, area.top + 1);
        record->outRect = record->inRect;
        s.pass = 4;
    } else {
        StopRequests(record);
    }
}

// Pass 4 (RGB): the source colour with the painted brightness as its value.
void RestoreColour(HalvimoState& s, lc::filter::FilterRecord* record)
{
    ContinueValuePass(record, s.work[0], s.width);
}

}  // namespace

}  // namespace lc::shell
