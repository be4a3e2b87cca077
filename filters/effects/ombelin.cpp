// Crack relief: a network of fine cracks in relief, as on old varnish. A square grid is warped
// by a smoothed random field and by the image's own gradients, drawn into a smoothed copy of the
// image and embossed from the top; an RGB image then takes the relief as its value channel in a
// second pass.
//
// Pass 1, one step a call. Two paths of 13 rows meet at the warp; the cracks and the median
// (16 rows each) meet at the blends:
//
//   noise -> delay 2 -> mean 11 -> mean 11 -> gradient pairs --------------------+
//                                                                                 warp -> grid
//   source (largest channel) -> mean 9 -> mean 9 -> gradient pairs -> pair mean 5 x 2 --+    |
//                                                                    2 x 2 ranks 1, 3, 3 <--+
//   source -> delay 14 -> median 5 x 5 ------------------------> blends <------+
//                                                                  |
//                                  output (width bytes) <- emboss from the top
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

const ParameterTable kParameterTable = lc::effects::kOmbelin.table;
const BuildKind kBuildKind = lc::effects::kOmbelin.build;
const ParameterSlots kParameterSlots = lc::effects::kOmbelin.slots;

namespace {

constexpr int32_t kLightFromTop = 5;
constexpr int32_t kWorkRows = 5;
constexpr int32_t kPairRows = 3;
constexpr int32_t kPairBytes = 4;  // a 16-bit x and y per pixel
constexpr int32_t kNoiseWindow = 11;
constexpr int32_t kImageWindow = 9;
constexpr int32_t kPairWindow = 5;
constexpr int32_t kMedianWindow = 5;
constexpr int32_t kMedianRank = 13;
constexpr int32_t kNoiseDelay = 2;
constexpr int32_t kImageDelay = 14;
constexpr int32_t kCrackRanks[3] = {1, 3, 3};
constexpr int32_t kGradientTable = 511;
constexpr int32_t kMinTableEntries = 512;

struct OmbelinState {
    // Working values.
    int32_t period;
    double depth;
    double brightness;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t pass;
    uint8_t* work[kWorkRows];  // R0 noise/cracks/relief, R1 image, R2 fresh noise, R3 image copy,
                               // R4 median
    uint8_t* pairRows[kPairRows];  // P0 noise pairs, P1 image pairs, P2 coordinates
    RowWindow noiseMean[2];
    RowWindow noiseGradient;
    RowWindow imageMean[2];
    RowWindow imageGradient;
    RowWindow pairMean[2];
    RowWindow crackRank[3];
    RowWindow median;
    RowWindow emboss;
    RowDelay noiseDelay;
    RowDelay imageDelay;
    // Tables.
    int32_t entries;
    uint16_t* noiseA;  // 0.8 of the identity
    uint16_t* noiseB;
    uint16_t* imageA;  // 0.9 of the mixed positions
    uint16_t* imageB;
    int16_t gradientX[kGradientTable];
    int16_t gradientY[kGradientTable];
    uint16_t identity[kTable766];
};

OmbelinState& State()
{
    static OmbelinState state;
    return state;
}

int16_t* Pairs(uint8_t* row) { return reinterpret_cast<int16_t*>(row); }

void FreeBuffers()
{
    OmbelinState& s = State();
    FreeRows(kWorkRows, s.work);
    FreeRows(kPairRows, s.pairRows);
    for (RowWindow* w : {&s.noiseMean[0], &s.noiseMean[1], &s.noiseGradient, &s.imageMean[0],
                         &s.imageMean[1], &s.imageGradient, &s.pairMean[0], &s.pairMean[1],
                         &s.crackRank[0], &s.crackRank[1], &s.crackRank[2], &s.median,
                         &s.emboss})
        w->Free();
    s.noiseDelay.Free();
    s.imageDelay.Free();
    for (uint16_t** table : {&s.noiseA, &s.noiseB, &s.imageA, &s.imageB}) {
        FreeLocked(*table);
        *table = nullptr;
    }
}

bool AllocateBuffers(OmbelinState& s)
{
    const int32_t w = s.width;
    bool ok = AllocRows(s.work, kWorkRows, 0, w, s.planes) == 0 &&
              AllocRows(s.pairRows, kPairRows, 0, w, kPairBytes) == 0;
    for (RowWindow& m : s.noiseMean)
        ok = ok && m.Allocate(kNoiseWindow, kNoiseWindow / 2, w, 1);
    for (RowWindow& m : s.imageMean)
        ok = ok && m.Allocate(kImageWindow, kImageWindow / 2, w, 1);
    ok = ok && s.noiseGradient.Allocate(2, 1, w, 1) && s.imageGradient.Allocate(2, 1, w, 1);
    for (RowWindow& m : s.pairMean)
        ok = ok && m.Allocate(kPairWindow, kPairWindow / 2, w, kPairBytes);
    for (RowWindow& r : s.crackRank)
        ok = ok && r.Allocate(2, 1, w, 1);
    ok = ok && s.median.Allocate(kMedianWindow, kMedianWindow / 2, w, 1) &&
         s.emboss.Allocate(3, 1, w, 1) && s.noiseDelay.Allocate(kNoiseDelay, w) &&
         s.imageDelay.Allocate(kImageDelay, w);
    if (!ok)
        return false;
    s.entries = std::max({s.width, s.height, kMinTableEntries});
    const uint32_t bytes = static_cast<uint32_t>(s.entries) * sizeof(uint16_t);
    for (uint16_t** table : {&s.noiseA, &s.noiseB, &s.imageA, &s.imageB}) {
        *table = static_cast<uint16_t*>(AllocLocked(bytes));
        if (!*table)
            return false;
    }
    return true;
}

bool HaveBuffers(const OmbelinState& s)
{
    return s.work[kWorkRows - 1] && s.pairRows[kPairRows - 1] && s.emboss.rows[0] &&
           s.imageDelay.rows[0] && s.imageB;
}

// Fetches the next source row (its largest channel) into R1 and R3; false when none is left.
bool FetchSource(OmbelinState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (record->inRect.top >= area.bottom || record->inRect.bottom <= record->inRect.top ||
        !record->inData)
        return false;
    const uint8_t* source = static_cast<const uint8_t*>(record->inData);
    if (s.planes == 3)
        MaxChannelRow(source, s.work[1], s.width);
    else
        std::memcpy(s.work[1], source, static_cast<size_t>(s.width));
    std::memcpy(s.work[3], s.work[1], static_cast<size_t>(s.width));
    const int32_t next = record->inRect.top + 1;
    record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    return true;
}

// Pass 1, one step a call; true when a relief row is in R0.
bool StepRelief(OmbelinState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    const int32_t w = s.width;
    uint8_t* const* r = s.work;
    int16_t* const noisePairs = Pairs(s.pairRows[0]);
    int16_t* const imagePairs = Pairs(s.pairRows[1]);
    int16_t* const coordinates = Pairs(s.pairRows[2]);

    // The noise field and its gradients.
    const bool freshNoise = s.noiseDelay.in < area.bottom;
    if (freshNoise)
        FillRandomRow(r[2], w);
    bool noise = s.noiseDelay.Pass(w, r[2], r[0], freshNoise);
    for (RowWindow& m : s.noiseMean)
        if ((noise = m.Feed(w, r[0], noise)))
            BoxMeanRow(kNoiseWindow, kNoiseWindow, w, m.pad, r[0], m.rows);
    if ((noise = s.noiseGradient.Feed(w, r[0], noise)))
        GradientOffsetRow(s.noiseGradient.rows, area.top, s.noiseGradient.out, w, 1,
                          s.gradientX, s.gradientY, noisePairs);

    // The image's own gradients, smoothed.
    const bool fetched = FetchSource(s, record);
    bool image = fetched;
    for (RowWindow& m : s.imageMean)
        if ((image = m.Feed(w, r[1], image)))
            BoxMeanRow(kImageWindow, kImageWindow, w, m.pad, r[1], m.rows);
    if ((image = s.imageGradient.Feed(w, r[1], image)))
        GradientOffsetRow(s.imageGradient.rows, area.top, s.imageGradient.out, w, 1,
                          s.gradientX, s.gradientY, imagePairs);
    for (RowWindow& m : s.pairMean)
        if ((image = m.Feed(w, s.pairRows[1], image)))
            BoxMeanPairRow(kPairWindow, kPairWindow, w, m.pad, imagePairs, m.rows);

    // The warped grid, its cracks shaped by the small ranks. Both paths have the same latency,
    // so they are ready in the same call.
    bool cracks = noise && image;
    if (cracks) {
        InitCoordinateRow(coordinates, w, s.pairMean[1].out - 1 - area.top);
        MixRows16(noisePairs, coordinates, 2 * w, s.noiseA, s.noiseB, s.entries);
        MixRows16(imagePairs, noisePairs, 2 * w, s.imageA, s.imageB, s.entries);
        GridPatternRow(imagePairs, r[0], s.period, s.period, 0, 255, w);
    }
    for (int32_t i = 0; i < 3; ++i)
        if ((cracks = s.crackRank[i].Feed(w, r[0], cracks)))
            RankFilterRow(2, 2, kCrackRanks[i], w, 1, r[0], s.crackRank[i].rows);

    // The image median, delayed to meet the cracks.
    bool median = s.imageDelay.Pass(w, r[3], r[4], fetched);
    if ((median = s.median.Feed(w, r[4], median)))
        RankFilterRow(kMedianWindow, kMedianWindow, kMedianRank, w, s.median.pad, r[4],
                      s.median.rows);

    const bool blended = cracks && median;
    if (blended) {
        BlendTowardByMask(false, s.depth, r[0], r[4], r[0], w);       // cracks darken
        BlendTowardByMask(true, s.brightness, r[4], r[0], r[0], w);   // light areas lose them
    }
    if (!s.emboss.Feed(w, r[0], blended))
        return false;
    EmbossRows(kLightFromTop, s.identity, w, 1, area, s.emboss.out, r[0], s.emboss.rows);
    return true;
}

void ContinueRelief(OmbelinState& s, lc::filter::FilterRecord* record)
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
void ContinueColour(OmbelinState& s, lc::filter::FilterRecord* record)
{
    ContinueValuePass(record, s.work[0], s.width);
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(10);
}

void PrepareFilter()
{
    OmbelinState& s = State();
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
        record->bufferSpace = 2 * 11 * (w + 11) + 2 * 9 * (w + 9) + 6 * (w + 2) + 5 * (w + 5) +
                              10 * (4 * w + 5) + 31 * w + 5 * s.rowBytes + 14;
    }
}

void ComputeFilterSettings()
{
    OmbelinState& s = State();
    const CurrentValues& values = GetCurrentValues();
    s.period = values.parameter[0];
    s.depth = static_cast<double>(static_cast<float>(values.parameter[1] * 0.1));
    s.brightness = static_cast<double>(static_cast<float>(values.parameter[2] * 0.1));
}

void StartFilter()
{
    OmbelinState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!AllocateBuffers(s)) {
        FailStart();
        return;
    }
    BuildSplitTables16(static_cast<double>(0.8f), s.entries, s.noiseA, s.noiseB);
    BuildSplitTables16(static_cast<double>(0.9f), s.entries, s.imageA, s.imageB);
    BuildGradientOffsetTables(512, 512, s.gradientX, s.gradientY);
    BuildScaleTable766(1.0, s.identity);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    s.pass = 1;
}

void ContinueFilter()
{
    OmbelinState& s = State();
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
