// Tiles and grout: the image laid out as small square tiles between darkened grout lines,
// slightly irregular, and embossed from the top. The grid is warped a little by a smoothed random
// field; grout is darkened, then lightened again in light areas. An RGB image takes the relief
// as its value channel in a second pass.
//
// Pass 1, one step a call:
//
//   noise -> mean 11 -> mean 11 -> gradient pairs -> pair mean 5 -> pair mean 5 -> warp -> grid
//                                                                                           |
//                                                           widen grout (GrtW x GrtW minimum)
//                                                                                           |
//   output <- emboss from the top <- lighten grout <- darken grout <- source row k (largest channel)
//
// A source row is taken only in the step that has a grid row ready, so source row k meets grid
// row k whatever the latency of the noise path.
//
// Pass 2 (RGB): the source colour as HSV with the relief read back from the output as its value.
#include "filters/effects/EffectTables.h"
#include "filters/shell/Displacement.h"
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
#include <initializer_list>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kZerindo.table;
const BuildKind kBuildKind = lc::effects::kZerindo.build;
const ParameterSlots kParameterSlots = lc::effects::kZerindo.slots;

namespace {

constexpr int32_t kLightFromTop = 5;
constexpr int32_t kWorkRows = 4;
constexpr int32_t kPairRows = 2;
constexpr int32_t kPairBytes = 4;  // a 16-bit x and y per pixel
constexpr int32_t kNoiseWindow = 11;
constexpr int32_t kPairWindow = 5;
constexpr int32_t kGradientTable = 511;
constexpr int32_t kMinTableEntries = 512;

struct ZerindoState {
    // Working values.
    int32_t period;
    int32_t groutWidth;
    double lighten;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t pass;
    uint8_t* work[kWorkRows];      // R0 noise/grid/relief, R1 source, R2 colour row
    uint8_t* pairRows[kPairRows];  // P0 noise pairs, P1 coordinates
    RowWindow noiseMean[2];
    RowWindow gradient;
    RowWindow pairMean[2];
    RowWindow widen;
    RowWindow emboss;
    // Tables.
    int32_t entries;
    uint16_t* splitA;  // 0.97 of the identity
    uint16_t* splitB;
    int16_t gradientX[kGradientTable];
    int16_t gradientY[kGradientTable];
    uint16_t identity[kTable766];
};

ZerindoState& State()
{
    static ZerindoState state;
    return state;
}

int16_t* Pairs(uint8_t* row) { return reinterpret_cast<int16_t*>(row); }

void FreeBuffers()
{
    ZerindoState& s = State();
    FreeRows(kWorkRows, s.work);
    FreeRows(kPairRows, s.pairRows);
    for (RowWindow* w :
         {&s.noiseMean[0], &s.noiseMean[1], &s.gradient, &s.pairMean[0], &s.pairMean[1],
          &s.widen, &s.emboss})
        w->Free();
    for (uint16_t** table : {&s.splitA, &s.splitB}) {
        FreeLocked(*table);
        *table = nullptr;
    }
}

bool AllocateBuffers(ZerindoState& s)
{
    const int32_t w = s.width;
    bool ok = AllocRows(s.work, kWorkRows, 0, w, s.planes) == 0 &&
              AllocRows(s.pairRows, kPairRows, 0, w, kPairBytes) == 0;
    for (RowWindow& m : s.noiseMean)
        ok = ok && m.Allocate(kNoiseWindow, kNoiseWindow / 2, w, 1);
    ok = ok && s.gradient.Allocate(2, 1, w, 1);
    for (RowWindow& m : s.pairMean)
        ok = ok && m.Allocate(kPairWindow, kPairWindow / 2, w, kPairBytes);
    ok = ok && s.widen.Allocate(s.groutWidth, s.groutWidth / 2, w, 1) &&
         s.emboss.Allocate(3, 1, w, 1);
    if (!ok)
        return false;
    s.entries = std::max({s.width, s.height, kMinTableEntries});
    const uint32_t bytes = static_cast<uint32_t>(s.entries) * sizeof(uint16_t);
    for (uint16_t** table : {&s.splitA, &s.splitB}) {
        *table = static_cast<uint16_t*>(AllocLocked(bytes));
        if (!*table)
            return false;
    }
    return true;
}

bool HaveBuffers(const ZerindoState& s)
{
    return s.work[kWorkRows - 1] && s.pairRows[kPairRows - 1] && s.emboss.rows[0] && s.splitB;
}

// Pass 1, one step a call; true when a relief row is in R0.
bool StepRelief(ZerindoState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    const int32_t w = s.width;
    uint8_t* const* r = s.work;
    int16_t* const noisePairs = Pairs(s.pairRows[0]);
    int16_t* const coordinates = Pairs(s.pairRows[1]);

    const bool freshNoise = s.noiseMean[0].in < area.bottom;
    if (freshNoise)
        FillRandomRow(r[0], w);
    bool grid = freshNoise;
    for (RowWindow& m : s.noiseMean)
        if ((grid = m.Feed(w, r[0], grid)))
            BoxMeanRow(kNoiseWindow, kNoiseWindow, w, m.pad, r[0], m.rows);
    if ((grid = s.gradient.Feed(w, r[0], grid)))
        GradientOffsetRow(s.gradient.rows, area.top, s.gradient.out, w, 1, s.gradientX,
                          s.gradientY, noisePairs);
    for (RowWindow& m : s.pairMean)
        if ((grid = m.Feed(w, s.pairRows[0], grid)))
            BoxMeanPairRow(kPairWindow, kPairWindow, w, m.pad, noisePairs, m.rows);
    if (grid) {
        InitCoordinateRow(coordinates, w, s.pairMean[1].out - 1 - area.top);
        MixRows16(noisePairs, coordinates, 2 * w, s.splitA, s.splitB, s.entries);
        GridPatternRow(noisePairs, r[0], s.period, s.period, 0, 255, w);
    }
    if ((grid = s.widen.Feed(w, r[0], grid)))
        RankFilterRow(s.groutWidth, s.groutWidth, 1, w, s.widen.pad, r[0], s.widen.rows);

    bool tiled = false;
    if (grid && record->inRect.top < area.bottom &&
        record->inRect.bottom > record->inRect.top && record->inData) {
        const uint8_t* source = static_cast<const uint8_t*>(record->inData);
        if (s.planes == 3)
            MaxChannelRow(source, r[1], w);
        else
            std::memcpy(r[1], source, static_cast<size_t>(w));
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
        BlendTowardByMask(false, static_cast<double>(0.6f), r[0], r[1], r[0], w);
        BlendTowardByMask(true, s.lighten, r[1], r[0], r[0], w);
        tiled = true;
    }
    if (!s.emboss.Feed(w, r[0], tiled))
        return false;
    EmbossRows(kLightFromTop, s.identity, w, 1, area, s.emboss.out, r[0], s.emboss.rows);
    return true;
}

void ContinueRelief(ZerindoState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (!StepRelief(s, record))
        return;
    if (record->outData)
        std::memcpy(record->outData, s.work[0], static_cast<size_t>(s.width));
    AdvanceRowProgress();
    const int32_t next = record->outRect.top + 1;
    if (next < area.bottom) {
        record->outRect = RowOf(area, next);
    } else if (s.planes == 3) {
        record->inRect = RowOf(area, area.top);
        record->outRect = record->inRect;
        s.pass = 2;
    } else {
        StopRequests(record);
    }
}

// Pass 2 (RGB): the source colour with the relief as its value.
void ContinueColour(ZerindoState& s, lc::filter::FilterRecord* record)
{
    ContinueValuePass(record, s.work[2], s.width);
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(10);
}

void PrepareFilter()
{
    ZerindoState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;
    s.pass = 1;

    if (!BeginPrepare(s.height, s.planes == 3 ? 2 : 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        const int32_t w = s.width;
        const int32_t g = s.groutWidth;
        record->bufferSpace = 2 * 11 * (w + 11) + 2 * 5 * (4 * w + 5) + g * (w + g) + 13 * w +
                              4 * s.rowBytes + 10;
    }
}

void ComputeFilterSettings()
{
    ZerindoState& s = State();
    const CurrentValues& values = GetCurrentValues();
    s.groutWidth = values.parameter[1];
    s.period = values.parameter[0] + s.groutWidth;
    s.lighten = static_cast<double>(static_cast<float>(values.parameter[2] * 0.1));
}

void StartFilter()
{
    ZerindoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!AllocateBuffers(s)) {
        FailStart();
        return;
    }
    BuildSplitTables16(static_cast<double>(0.97f), s.entries, s.splitA, s.splitB);
    BuildGradientOffsetTables(512, 512, s.gradientX, s.gradientY);
    BuildScaleTable766(1.0, s.identity);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    s.pass = 1;
}

void ContinueFilter()
{
    ZerindoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    if (s.pass == 1)
        ContinueRelief(s, record);
    else
        ContinueColour(s, record);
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
