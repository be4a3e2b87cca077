// Film speckle of ten kinds: a speckle texture added to the image, then a contrast curve when
// the contrast differs from its neutral value.
//
//   0 regular      uniform noise added to every byte
//   1 soft         normal noise (sum of twelve draws) added to every byte
//   2 sprinkles    background-colour dots
//   3 clumped,     noise clumped by a 3 x 3 rank, added, then a 5 x 5 median
//   4 contrasty      (3 and 4 differ only in their contrast)
//   5 enlarged     uniform noise, contrast, then a 3 x 3 rank
//   6 stippled     foreground dots on the background colour, denser where the image is dark
//   7 horizontal   noise plus one offset per row  -> 2 x 2 mean -> contrast -> 2 x 1 mean
//   8 vertical     noise plus one offset per column -> ... -> 1 x 2 mean
//                  (RGB: the brightness streaks become the value of a 9 x 9-blurred colour,
//                  delayed to meet it)
//   9 speckle      the brightness sharpened, then the minimum of 2 x 2 (RGB: as the value)
//
// Every kind turns one source row into one output row; the windows mirror the image edges, so
// each stage delivers as many rows as the image has.
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "filters/shell/WindowFilters.h"
#include "platform/crt/Rand.h"
#include "platform/filterhost/FilterInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kTalvesk.table;
const BuildKind kBuildKind = lc::effects::kTalvesk.build;
const ParameterSlots kParameterSlots = lc::effects::kTalvesk.slots;

namespace {

// Keys in table order: intensity (parameter 1), contrast (parameter 3), kind (the list,
// parameter 2).
constexpr ScriptKeyMap kTalveskKeyMap{{0, 2, 1}, 1};

// The kinds, in list order.
constexpr int32_t kRegular = 0;
constexpr int32_t kSoft = 1;
constexpr int32_t kSprinkles = 2;
constexpr int32_t kClumped = 3;
constexpr int32_t kContrasty = 4;
constexpr int32_t kEnlarged = 5;
constexpr int32_t kStippled = 6;
constexpr int32_t kHorizontal = 7;
constexpr int32_t kVertical = 8;
constexpr int32_t kSpeckle = 9;

constexpr int32_t kWorkRows = 4;
constexpr int32_t kNeutralContrast = 50;
constexpr int32_t kColourBlur = 9;

struct TalveskState {
    // Working values from the current parameters.
    int32_t kind;
    int32_t intensity;
    int32_t contrast;  // c'
    int32_t softAmplitude;
    int32_t sprinkle;  // probability against CrtRand
    int32_t rankRows;  // 3, or 2 for the speckle
    int32_t streakRows, streakPixels;
    int32_t delay;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];
    RowWindow rank;      // clumps (3 x 3) or the speckle minimum (2 x 2)
    RowWindow median;    // 5 x 5
    RowWindow box2;      // 2 x 2 mean of the streaks
    RowWindow streak;    // 2 x 1 or 1 x 2 mean
    RowWindow colourA;   // 9 x 9 mean of the colour, twice
    RowWindow colourB;
    RowWindow sharpen;   // 3 rows, for the speckle
    RowDelay delayLine;  // keeps the brightness level with the blurred colour
    // Tables.
    int16_t noise[256];
    uint8_t contrastTable[256];
    int32_t stipple[256];
    uint16_t sharpenTable[kTable1024];
};

TalveskState& State()
{
    static TalveskState state;
    return state;
}

void FreeBuffers()
{
    TalveskState& s = State();
    FreeRows(kWorkRows, s.work);
    s.rank.Free();
    s.median.Free();
    s.box2.Free();
    s.streak.Free();
    s.colourA.Free();
    s.colourB.Free();
    s.sharpen.Free();
    s.delayLine.Free();
}

// Each byte moves by amplitude x (the sum of twelve draws - 196602) / 32767, toward zero: a
// near-normal spread around the byte.
void GaussianNoiseRow(uint8_t* row, int32_t count, int32_t amplitude)
{
    for (int32_t i = 0; i < count; ++i) {
        int32_t sum = 0;
        for (int k = 0; k < 12; ++k)
            sum += CrtRand();
        const int32_t offset = amplitude * (sum - 196602) / 32767;
        row[i] = static_cast<uint8_t>(std::clamp(row[i] + offset, 0, 255));
    }
}

// Each RGB pixel becomes the colour where a draw falls below the probability (one draw a pixel).
void SprinkleColorRow(uint8_t* row, int32_t width, const uint8_t colour[3], int32_t probability)
{
    for (int32_t x = 0; x < width; ++x)
        if (CrtRand() < probability)
            std::memcpy(row + 3 * x, colour, 3);
}

// t[i] = (a - i + 255) x 32767 / 255 rounded, held in 0 ... 32767: the chance of a dot on a pixel
// of brightness i.
void BuildStippleTable(int32_t a, int32_t* table)
{
    const double step = static_cast<double>(128.49803f);
    for (int32_t i = 0; i < 256; ++i) {
        const double v = std::floor((a - i + 255) * step + 0.5);
        table[i] = static_cast<int32_t>(std::clamp(v, 0.0, 32767.0));
    }
}

// Where a draw falls below t[brightness], the pixel of `out` takes the dot colour (planes bytes).
void StippleRow(const uint8_t* brightness, uint8_t* out, int32_t width, int32_t planes,
                const int32_t* table, const uint8_t* dot)
{
    for (int32_t x = 0; x < width; ++x)
        if (CrtRand() < table[brightness[x]])
            std::memcpy(out + planes * x, dot, static_cast<size_t>(planes));
}

void ApplyContrast(uint8_t* row, int32_t mode)
{
    TalveskState& s = State();
    if (s.contrast != kNeutralContrast)
        ApplyLevelTable(row, s.width, mode, s.contrastTable);
}

void ColourBytes(const lc::filter::FilterRgbColor& colour, uint8_t out[3])
{
    out[0] = static_cast<uint8_t>(colour.red >> 8);
    out[1] = static_cast<uint8_t>(colour.green >> 8);
    out[2] = static_cast<uint8_t>(colour.blue >> 8);
}

// The next source row into W0, or false when none is left; inRect moves on.
bool FetchRow(lc::filter::FilterRecord* record)
{
    TalveskState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (record->inRect.top >= area.bottom || record->inRect.bottom <= record->inRect.top ||
        !record->inData)
        return false;
    std::memcpy(s.work[0], record->inData, static_cast<size_t>(s.rowBytes));
    const int32_t next = record->inRect.top + 1;
    record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    return true;
}

void EmitRow(lc::filter::FilterRecord* record, const uint8_t* row)
{
    TalveskState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (record->outData)
        std::memcpy(record->outData, row, static_cast<size_t>(s.rowBytes));
    AdvanceRowProgress();
    AdvanceOutputRow(record, area);
}

void RankRow(RowWindow& window, int32_t size, int32_t rank, uint8_t* out, int32_t planes)
{
    TalveskState& s = State();
    if (planes == 3)
        RankFilterRgbRow(size, size, rank, s.width, window.pad, out, window.rows);
    else
        RankFilterRow(size, size, rank, s.width, window.pad, out, window.rows);
}

// Kinds 0, 1, 2 and 6: one row in, one row out.
void ContinuePointKind(lc::filter::FilterRecord* record)
{
    TalveskState& s = State();
    uint8_t* const w0 = s.work[0];
    uint8_t* const w1 = s.work[1];
    if (!FetchRow(record))
        return;
    uint8_t background[3];
    uint8_t foreground[3];
    ColourBytes(record->background, background);
    ColourBytes(record->foreground, foreground);
    switch (s.kind) {
    case kRegular:
        FillRandomRow(w1, s.rowBytes);
        AddTableClamped(w0, w1, s.rowBytes, s.noise);
        break;
    case kSoft:
        GaussianNoiseRow(w0, s.rowBytes, s.softAmplitude);
        break;
    case kSprinkles:
        if (s.planes == 3)
            SprinkleColorRow(w0, s.width, background, s.sprinkle);
        else
            SprinkleRow(w0, s.width, background[0], s.sprinkle);
        break;
    default: {  // stippled
        ApplyContrast(w0, s.planes);
        if (s.planes == 3) {
            RgbToGreyRow(w0, w0, s.width);
            FillRowWithColor(w1, s.width, record->background.red, record->background.green,
                             record->background.blue);
        } else {
            FillRow(w1, s.width, background[0]);
        }
        StippleRow(w0, w1, s.width, s.planes, s.stipple, foreground);
        EmitRow(record, w1);
        return;
    }
    }
    ApplyContrast(w0, s.planes);
    EmitRow(record, w0);
}

// Kinds 3 and 4: the noise is clumped before it meets the image, then the sum is smoothed.
void ContinueClumped(lc::filter::FilterRecord* record)
{
    TalveskState& s = State();
    uint8_t* const w0 = s.work[0];
    uint8_t* const w1 = s.work[1];
    FillRandomRow(w1, s.rowBytes);
    bool fetched = false;
    if (s.rank.Feed(s.width, w1, true)) {
        RankRow(s.rank, 3, 4, w1, s.planes);
        if (FetchRow(record)) {
            AddTableClamped(w0, w1, s.rowBytes, s.noise);
            fetched = true;
        }
    }
    if (s.median.Feed(s.width, w0, fetched)) {
        RankRow(s.median, 5, 13, w0, s.planes);
        ApplyContrast(w0, s.planes);
        EmitRow(record, w0);
    }
}

// Kind 5: the noisy image is contrasted, then its dots enlarged by a 3 x 3 rank.
void ContinueEnlarged(lc::filter::FilterRecord* record)
{
    TalveskState& s = State();
    uint8_t* const w0 = s.work[0];
    uint8_t* const w1 = s.work[1];
    bool fetched = false;
    if (FetchRow(record)) {
        FillRandomRow(w1, s.rowBytes);
        AddTableClamped(w0, w1, s.rowBytes, s.noise);
        ApplyContrast(w0, s.planes);
        fetched = true;
    }
    if (s.rank.Feed(s.width, w0, fetched)) {
        RankRow(s.rank, 3, 4, w0, s.planes);
        EmitRow(record, w0);
    }
}

// Kinds 7 and 8: brightness streaks, laid as the value of the blurred colour on RGB images.
void ContinueStreaks(lc::filter::FilterRecord* record)
{
    TalveskState& s = State();
    uint8_t* const w0 = s.work[0];
    uint8_t* const w1 = s.work[1];
    uint8_t* const w2 = s.work[2];
    uint8_t* const w3 = s.work[3];
    const bool rgb = s.planes == 3;
    bool fetched = false;
    if (FetchRow(record)) {
        if (rgb) {
            std::memcpy(w2, w0, static_cast<size_t>(s.rowBytes));
            RgbToGreyRow(w0, w0, s.width);
        }
        FillRandomRow(w1, s.width);
        AddTableClamped(w0, w1, s.width, s.noise);
        if (s.kind == kHorizontal) {
            FillRow(w1, s.width, static_cast<uint8_t>(CrtRand() / 128));
            AddTableClamped(w0, w1, s.width, s.noise);
        } else {
            AddTableClamped(w0, w3, s.width, s.noise);
        }
        fetched = true;
    }

    bool colourReady = false;
    if (rgb) {
        bool blurred = false;
        if (s.colourA.Feed(s.width, w2, fetched)) {
            BoxMeanRgbRow(kColourBlur, kColourBlur, s.width, s.colourA.pad, w1, s.colourA.rows);
            blurred = true;
        }
        if (s.colourB.Feed(s.width, w1, blurred)) {
            BoxMeanRgbRow(kColourBlur, kColourBlur, s.width, s.colourB.pad, w1, s.colourB.rows);
            colourReady = true;
        }
    }

    bool streaked = false;
    bool boxed = false;
    if (s.box2.Feed(s.width, w0, fetched)) {
        BoxMeanRow(2, 2, s.width, s.box2.pad, w0, s.box2.rows);
        ApplyContrast(w0, 1);
        boxed = true;
    }
    if (s.streak.Feed(s.width, w0, boxed)) {
        BoxMeanRow(s.streakRows, s.streakPixels, s.width, s.streak.pad, w0, s.streak.rows);
        streaked = true;
    }
    if (!rgb) {
        if (streaked)
            EmitRow(record, w0);
        return;
    }
    // The delay line and the colour blurs have the same latency: the brightness row comes out
    // in the very call in which the colour row is finished.
    const bool delayed = s.delayLine.Pass(s.width, w0, w2, streaked);
    if (!delayed || !colourReady)
        return;
    RgbToHsvRow(w1, s.width);
    PutChannelInRgbRow(w2, w1, s.width, 2);
    HsvToRgbRow(w1, s.width);
    EmitRow(record, w1);
}

// Kind 9: the brightness sharpened and spread by a 2 x 2 minimum.
void ContinueSpeckle(lc::filter::FilterRecord* record)
{
    TalveskState& s = State();
    uint8_t* const w0 = s.work[0];
    uint8_t* const w1 = s.work[1];
    uint8_t* const w2 = s.work[2];
    const lc::filter::FilterRect& area = GetWorkingRect();
    const bool rgb = s.planes == 3;
    bool fetched = false;
    if (FetchRow(record)) {
        if (rgb) {
            RgbToHsvRow(w0, s.width);
            std::memcpy(w1, w0, static_cast<size_t>(s.rowBytes));
            ExtractChannel(w1, w0, s.width, 2);
        }
        fetched = true;
    }
    bool colourReady = false;
    if (rgb)
        colourReady = s.delayLine.Pass(s.rowBytes, w1, w2, fetched);

    bool sharpened = false;
    if (s.sharpen.Feed(s.width, w0, fetched)) {
        SharpenRow(s.sharpenTable, s.width, 1, area, s.sharpen.out, w0, s.sharpen.rows);
        sharpened = true;
    }
    if (!s.rank.Feed(s.width, w0, sharpened))
        return;
    RankFilterRow(2, 2, 1, s.width, s.rank.pad, w0, s.rank.rows);
    ApplyContrast(w0, 1);
    if (!rgb) {
        EmitRow(record, w0);
        return;
    }
    if (!colourReady)
        return;
    PutChannelInRgbRow(w0, w2, s.width, 2);
    HsvToRgbRow(w2, s.width);
    EmitRow(record, w2);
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
    TalveskState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        const int32_t r = s.rankRows;
        record->bufferSpace = (s.rowBytes + s.planes * r) * r + (s.rowBytes + 5 * s.planes) * 5 +
                              (s.width + s.streakPixels) * s.streakRows + (s.width + 2) * 2 +
                              2 * kColourBlur * (27 + s.rowBytes) + (s.delay + 4) * s.rowBytes;
    }
}

void ComputeFilterSettings()
{
    TalveskState& s = State();
    const CurrentValues& values = GetCurrentValues();
    s.intensity = values.parameter[0];
    s.kind = values.parameter[1];
    const int32_t contrast = values.parameter[2];
    if (s.kind == kContrasty || s.kind == kSpeckle)
        s.contrast = (contrast - 50) / 2 + 75;
    else if (s.kind >= kEnlarged && s.kind <= kVertical)
        s.contrast = contrast / 2 + 50;
    else
        s.contrast = contrast;
    s.softAmplitude = s.intensity / 2;
    s.sprinkle = PercentScale(s.intensity);
    s.rankRows = s.kind == kSpeckle ? 2 : 3;
    s.streakRows = s.kind == kHorizontal ? 2 : 1;
    s.streakPixels = s.kind == kVertical ? 2 : 1;
    s.delay = s.kind == kSpeckle ? 2 : 7 - s.streakRows / 2;
}

void StartFilter()
{
    TalveskState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    // The speckle's 2 x 2 minimum works on the one-plane value row.
    const int32_t rankPlanes = s.kind == kSpeckle ? 1 : s.planes;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        !s.rank.Allocate(s.rankRows, 1, s.width, rankPlanes) ||
        !s.median.Allocate(5, 2, s.width, s.planes) || !s.box2.Allocate(2, 1, s.width, 1) ||
        !s.streak.Allocate(s.streakRows, s.streakPixels / 2, s.width, 1) ||
        !s.colourA.Allocate(kColourBlur, kColourBlur / 2, s.width, 3) ||
        !s.colourB.Allocate(kColourBlur, kColourBlur / 2, s.width, 3) ||
        !s.sharpen.Allocate(3, 1, s.width, 1) || !s.delayLine.Allocate(s.delay, s.rowBytes)) {
        FailStart();
        return;
    }
    BuildContrastTable(s.kind == kSpeckle ? 75 : 50, s.contrast, 0, 100, 0, 100,
                       s.contrastTable);
    if (s.kind == kStippled)
        BuildStippleTable(2 * s.intensity - 100, s.stipple);
    if (s.kind == kVertical)
        FillRandomRow(s.work[3], s.width);
    if (s.kind == kSpeckle)
        BuildScaleTable1024(static_cast<double>(1.0f + 0.05f * static_cast<float>(s.intensity)),
                            s.sharpenTable);
    BuildSignedContrastTable(s.intensity * static_cast<double>(0.01f), s.noise);

    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    TalveskState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.work[0] || !s.rank.rows[0] || !s.median.rows[0] || !s.sharpen.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    switch (s.kind) {
    case kClumped:
    case kContrasty:
        ContinueClumped(record);
        break;
    case kEnlarged:
        ContinueEnlarged(record);
        break;
    case kHorizontal:
    case kVertical:
        ContinueStreaks(record);
        break;
    case kSpeckle:
        ContinueSpeckle(record);
        break;
    default:
        ContinuePointKind(record);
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
    return ReadStandardKeys(reader, kTalveskKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kTalveskKeyMap);
}

}  // namespace lc::shell
