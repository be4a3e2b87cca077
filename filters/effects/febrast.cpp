// Coloured glow: starting from the foreground colour, a wide blurred glow of the image is laid
// on in the glow colour, a narrower glow in the background colour, and the image's own
// brightness brings the foreground colour back on top. A glow size of zero or more glows from
// the dark parts (the brightness is inverted first), a negative size from the light parts.
//
//   source -> grey [-> inverted] -+-> delay (narrow + wide lag) ---------------------- mask 3 -+
//                                 +-> b x b mean twice -> x k1 -+-> delay (wide lag) - mask 2 -+
//                                                               +-> c x c mean twice -> x k2 --+
//                                                                                   = mask 1   |
//   foreground -> toward glow colour by mask 1 -> toward background by mask 2 -> toward
//   foreground by mask 3 -> output
//
// The wide glow is blurred from the narrow one, so the narrow glow waits as long as the wide
// blurs take and the brightness as long as all four.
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
#include <cstdlib>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kFebrast.table;
const BuildKind kBuildKind = lc::effects::kFebrast.build;
const ParameterSlots kParameterSlots = lc::effects::kFebrast.slots;

namespace {

constexpr int32_t kWorkRows = 8;
constexpr int32_t kMaxSize = 24;
// The narrow window of each glow size 0-24.
constexpr int32_t kNarrowWindows[kMaxSize + 1] = {1,  1,  3,  5,  5,  7,  7,  9,  11,
                                                  11, 13, 13, 15, 15, 17, 17, 19, 21,
                                                  21, 23, 25, 25, 27, 27, 29};
constexpr uint16_t kDefaultGlow[3] = {0, 0, 65535};

struct FebrastState {
    // Working values.
    uint16_t glowColour[3];
    bool invert;
    int32_t narrow;       // b
    int32_t wide;         // c
    double narrowGain;    // k1
    double wideGain;      // k2
    int32_t sourceDelay;  // 2 (b / 2) + 2 (c / 2)
    int32_t narrowDelay;  // 2 (c / 2)
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    // W0 brightness / glow, W1 delayed brightness, W2 delayed narrow glow, W3 glow colour,
    // W4 foreground, W5 background, W6 and W7 the blends.
    uint8_t* work[kWorkRows];
    RowWindow narrowFirst, narrowSecond;
    RowWindow wideFirst, wideSecond;
    RowDelay brightnessDelay;
    RowDelay narrowGlowDelay;
    uint8_t narrowScale[256];  // S1
    uint8_t wideScale[256];    // S2
    uint8_t invertTable[256];  // I
};

FebrastState& State()
{
    static FebrastState state;
    return state;
}

void FreeBuffers()
{
    FebrastState& s = State();
    FreeRows(kWorkRows, s.work);
    s.narrowFirst.Free();
    s.narrowSecond.Free();
    s.wideFirst.Free();
    s.wideSecond.Free();
    s.brightnessDelay.Free();
    s.narrowGlowDelay.Free();
}

// A colour row of the image's planes: the colour itself for RGB, its grey for a grey image.
void FillColourRow(uint8_t* row, int32_t width, int32_t planes, uint16_t red, uint16_t green,
                   uint16_t blue)
{
    if (planes == 1) {
        const uint16_t grey = static_cast<uint16_t>((red + green + blue + 2) / 3);
        red = green = blue = grey;
    }
    FillRowWithColorByMode(row, width, planes, red, green, blue);
}

// Runs `row` through two windows of size n in turn; true when a row came out of the second.
bool TwoMeans(RowWindow& first, RowWindow& second, int32_t n, int32_t width, uint8_t* row,
              bool haveRow)
{
    bool firstReady = false;
    if (first.Feed(width, row, haveRow)) {
        BoxMeanRow(n, n, width, n / 2, row, first.rows);
        firstReady = true;
    }
    if (!second.Feed(width, row, firstReady))
        return false;
    BoxMeanRow(n, n, width, n / 2, row, second.rows);
    return true;
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
    SetUsesColor(true);
    SetColorDefault(kDefaultGlow[0], kDefaultGlow[1], kDefaultGlow[2]);
    SetUsesForeground(true);
    SetUsesBackground(true);
}

void PrepareFilter()
{
    FebrastState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();  // normally freed by FinishFilter already; clears the pointers

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 2 * (s.width + s.narrow) * s.narrow +
                              2 * (s.width + s.wide) * s.wide +
                              (s.sourceDelay + kWorkRows) * s.rowBytes +
                              s.narrowDelay * s.width;
}

void ComputeFilterSettings()
{
    FebrastState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t size = values.parameter[0];
    const int32_t brightness = values.parameter[1];
    for (int i = 0; i < 3; ++i)
        s.glowColour[i] = values.color[i];
    s.invert = size >= 0;
    const int32_t n = std::abs(size) <= kMaxSize ? std::abs(size) : kMaxSize;
    s.wide = 2 * n + 1;
    s.narrow = kNarrowWindows[n];
    s.narrowGain = brightness * static_cast<double>(0.1f);
    s.wideGain = s.narrowGain * static_cast<double>(0.8666666f);
    s.sourceDelay = 2 * (s.narrow / 2) + 2 * (s.wide / 2);
    s.narrowDelay = 2 * (s.wide / 2);
}

void StartFilter()
{
    FebrastState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        !s.narrowFirst.Allocate(s.narrow, s.narrow / 2, s.width, 1) ||
        !s.narrowSecond.Allocate(s.narrow, s.narrow / 2, s.width, 1) ||
        !s.wideFirst.Allocate(s.wide, s.wide / 2, s.width, 1) ||
        !s.wideSecond.Allocate(s.wide, s.wide / 2, s.width, 1) ||
        !s.brightnessDelay.Allocate(s.sourceDelay, s.rowBytes) ||
        !s.narrowGlowDelay.Allocate(s.narrowDelay, s.width)) {
        FailStart();
        return;
    }
    BuildScaleTable(s.narrowGain, s.narrowScale);
    BuildScaleTable(s.wideGain, s.wideScale);
    BuildInvertTable(s.invertTable);
    FillColourRow(s.work[3], s.width, s.planes, s.glowColour[0], s.glowColour[1],
                  s.glowColour[2]);
    const lc::filter::FilterRgbColor& fg = record->foreground;
    const lc::filter::FilterRgbColor& bg = record->background;
    FillColourRow(s.work[4], s.width, s.planes, fg.red, fg.green, fg.blue);
    FillColourRow(s.work[5], s.width, s.planes, bg.red, bg.green, bg.blue);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    FebrastState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.work[0] || !s.narrowFirst.rows[0] || !s.narrowSecond.rows[0] ||
        !s.wideFirst.rows[0] || !s.wideSecond.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const glow = s.work[0];
    uint8_t* const brightness = s.work[1];
    uint8_t* const narrowGlow = s.work[2];

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(glow, record->inData, static_cast<size_t>(s.rowBytes));
        if (s.planes == 3)
            RgbToGreyRow(glow, glow, s.width);
        if (s.invert)
            ApplyTable(glow, s.width, s.invertTable);
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    const bool brightnessReady = s.brightnessDelay.Pass(s.width, glow, brightness, fetched);
    const bool narrowReady =
        TwoMeans(s.narrowFirst, s.narrowSecond, s.narrow, s.width, glow, fetched);
    if (narrowReady)
        ApplyTable(glow, s.width, s.narrowScale);
    const bool narrowDelayed = s.narrowGlowDelay.Pass(s.width, glow, narrowGlow, narrowReady);
    const bool wideReady =
        TwoMeans(s.wideFirst, s.wideSecond, s.wide, s.width, glow, narrowReady);

    if (brightnessReady && narrowDelayed && wideReady) {
        ApplyTable(glow, s.width, s.wideScale);
        uint8_t* const towardGlow = s.work[6];
        uint8_t* const towardBackground = s.work[7];
        BlendRowsByMask(s.work[3], glow, s.work[4], towardGlow, s.width, s.planes);
        BlendRowsByMask(s.work[5], narrowGlow, towardGlow, towardBackground, s.width, s.planes);
        BlendRowsByMask(s.work[4], brightness, towardBackground, glow, s.width, s.planes);
        if (record->outData)
            std::memcpy(record->outData, glow, static_cast<size_t>(s.rowBytes));
        AdvanceRowProgress();
        AdvanceOutputRow(record, area);
    }
    EndContinue(record);
}

void FinishFilter()
{
    FreeBuffers();
    EndFinish();
}

// Every key is optional here: what was read stays and is kept in the parameter block, unlike
// the other effects, which keep played-back values only when all their keys came.
bool ReadDescriptorKeys(ScriptReader& reader)
{
    if (ReadStandardKeys(reader, kSliderKeyMap))
        return true;
    if (*reader.error != 0)
        return false;
    SaveParameters(0);
    return true;
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kSliderKeyMap);
}

}  // namespace lc::shell
