// Embossed paper: the image pressed into handmade paper. The brightness is thresholded into two
// paper levels, roughened with noise and embossed with light from the top; an RGB image is
// coloured with the foreground colour where it is dark and the background colour where it is
// light, the embossed paper becoming the value of that colour.
//
// One source row comes in per call and, once the pipeline is full, one finished row goes out:
//
//   source -> grey -> threshold T -> paper mix P (dark 178, light 255) -> noise mix X -+
//                                                                                      |
//        output <- [RGB: value of the delayed HSV colour row] <- emboss (3 rows, light 5)
//
// The emboss needs the row below, so output lags the source by one row; the colour row goes
// through a one-row delay line to stay aligned with it. After the last source row the cache
// mirrors the bottom edge to finish the last row.
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "platform/base/ErrCode.h"
#include "platform/filterhost/FilterInterface.h"

#include <cstdint>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kGurvesta.table;
const BuildKind kBuildKind = lc::effects::kGurvesta.build;
const ParameterSlots kParameterSlots = lc::effects::kGurvesta.slots;

namespace {

constexpr int32_t kLightFromTop = 5;
constexpr int32_t kWorkRows = 5;
constexpr int32_t kEmbossDepth = 3;
constexpr int32_t kEmbossPad = 1;
constexpr int32_t kColorDelay = 1;

// The relief factor of each relief setting 0-25.
constexpr float kReliefFactors[26] = {0.0f, 0.2f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                      1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.7f, 2.0f, 2.5f, 3.0f,
                                      3.5f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};

struct GurvestaState {
    // Working values from the current parameters.
    int32_t threshold;
    double noiseShare;
    double reliefFactor;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0 grey/paper, W1 white, W2 noise, W3 colour, W4 delayed colour
    RowWindow emboss3;         // one plane, 3 rows, pad 1
    RowDelay colourDelay;      // keeps the colour row level with the embossed one
    // Tables.
    uint8_t threshold8[256];
    uint8_t paperA[256], paperB[256];
    uint8_t noiseA[256], noiseB[256];
    uint16_t emboss[kTable766];
};

GurvestaState& State()
{
    static GurvestaState state;
    return state;
}

// Each pixel whose mean is below the level takes the foreground colour, every other pixel the
// background colour (the high byte of each 16-bit component).
void TwoColourThresholdRow(uint8_t* row, int32_t width, int32_t level,
                           const lc::filter::FilterRgbColor& foreground,
                           const lc::filter::FilterRgbColor& background)
{
    const uint8_t dark[3] = {static_cast<uint8_t>(foreground.red >> 8),
                             static_cast<uint8_t>(foreground.green >> 8),
                             static_cast<uint8_t>(foreground.blue >> 8)};
    const uint8_t light[3] = {static_cast<uint8_t>(background.red >> 8),
                              static_cast<uint8_t>(background.green >> 8),
                              static_cast<uint8_t>(background.blue >> 8)};
    for (int32_t x = 0; x < width; ++x) {
        uint8_t* px = row + 3 * x;
        const int32_t mean = (px[0] + px[1] + px[2] + 2) / 3;
        const uint8_t* colour = mean < level ? dark : light;
        px[0] = colour[0];
        px[1] = colour[1];
        px[2] = colour[2];
    }
}

void FreeBuffers()
{
    GurvestaState& s = State();
    FreeRows(kWorkRows, s.work);
    s.emboss3.Free();
    s.colourDelay.Free();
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
    GurvestaState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();  // normally freed by FinishFilter already; clears the pointers

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = (1 + kWorkRows) * s.rowBytes + kEmbossDepth * s.width + 6;
}

void ComputeFilterSettings()
{
    GurvestaState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t balance = values.parameter[0];
    const int32_t grains = values.parameter[1];
    const int32_t relief = values.parameter[2];
    s.threshold = static_cast<int32_t>(balance * static_cast<double>(5.1f));
    s.noiseShare = grains * static_cast<double>(0.01f);
    s.reliefFactor = (relief >= 0 && relief <= 25) ? static_cast<double>(kReliefFactors[relief])
                                                   : 0.0;
}

void StartFilter()
{
    GurvestaState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        !s.emboss3.Allocate(kEmbossDepth, kEmbossPad, s.width, 1) ||
        !s.colourDelay.Allocate(kColorDelay, s.rowBytes)) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;

    FillRow(s.work[1], s.rowBytes, 255);
    BuildThresholdTable(s.threshold, s.threshold8);
    BuildSplitTables(static_cast<double>(0.7f), s.paperA, s.paperB);
    BuildSplitTables(s.noiseShare, s.noiseA, s.noiseB);
    BuildScaleTable766(s.reliefFactor, s.emboss);
}

void ContinueFilter()
{
    GurvestaState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const grey = s.work[0];
    uint8_t* const colour = s.work[3];
    uint8_t* const delayed = s.work[4];
    const bool rgb = s.planes == 3;
    if (!grey || !s.emboss3.rows[0] || !s.colourDelay.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        const uint8_t* source = static_cast<const uint8_t*>(record->inData);
        if (rgb) {
            std::memcpy(colour, source, static_cast<size_t>(s.rowBytes));
            TwoColourThresholdRow(colour, s.width, s.threshold, record->foreground,
                                  record->background);
            RgbToHsvRow(colour, s.width);
            RgbToGreyRow(source, grey, s.width);
        } else {
            std::memcpy(grey, source, static_cast<size_t>(s.width));
        }
        ApplyTable(grey, s.width, s.threshold8);
        MixRowsBySplitTables(grey, s.work[1], s.width, s.paperA, s.paperB);
        FillRandomRow(s.work[2], s.width);
        MixRowsBySplitTables(grey, s.work[2], s.width, s.noiseA, s.noiseB);
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    // The delay line and the cache have the same latency: the colour row comes out in the very
    // call in which the emboss below finishes its row.
    // The delay line is ready exactly when the emboss cache is, so its answer adds nothing.
    if (rgb)
        static_cast<void>(s.colourDelay.Pass(s.rowBytes, colour, delayed, fetched));

    if (s.emboss3.Feed(s.width, grey, fetched)) {
        EmbossRows(kLightFromTop, s.emboss, s.width, 1, area, s.emboss3.out, grey,
                   s.emboss3.rows);
        const uint8_t* finished = grey;
        if (rgb) {
            PutChannelInRgbRow(grey, delayed, s.width, 2);
            HsvToRgbRow(delayed, s.width);
            finished = delayed;
        }
        if (record->outData)
            std::memcpy(record->outData, finished, static_cast<size_t>(s.rowBytes));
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

bool ReadDescriptorKeys(ScriptReader& reader)
{
    return ReadStandardKeys(reader, kSliderKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kSliderKeyMap);
}

}  // namespace lc::shell
