// Ripped sheet: the image torn into two sheets of paper. The brightness is cut by a threshold,
// the hard boundary is blurred, roughened with noise where it is soft, sharpened again by a
// contrast stretch from both ends and cleaned by a small rank filter; an RGB image is then
// painted in the foreground colour on the dark side over the background colour.
//
//   source -> grey -> threshold T -> blur A (s x s) -> blur B (s x s) -> noise where grey
//          -> stretch U, L -> rank 2 of 2 x 2 -> [RGB: foreground over background by 255 - level]
//
// Each cache delivers exactly as many rows as the image has (the bottom is mirrored), so one
// source row in gives, once the pipeline is full, one finished row out.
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

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kVirmala.table;
const BuildKind kBuildKind = lc::effects::kVirmala.build;
const ParameterSlots kParameterSlots = lc::effects::kVirmala.slots;

namespace {

constexpr int32_t kWorkRows = 4;
constexpr int32_t kRankSize = 2;
constexpr int32_t kRank = 2;

// The contrast factor of each contrast setting 1-25.
constexpr float kContrastFactors[25] = {1.0f,  1.05f, 1.1f, 1.15f, 1.2f, 1.25f, 1.3f,
                                        1.35f, 1.4f,  1.45f, 1.5f, 1.6f, 1.7f,  1.8f,
                                        2.0f,  2.25f, 2.5f, 2.75f, 3.0f, 3.5f,  4.0f,
                                        5.0f,  6.0f,  8.0f, 10.0f};
constexpr float kOutsideContrastFactor = 2.5f;

struct VirmalaState {
    // Working values from the current parameters.
    int32_t threshold;
    int32_t blurSize;
    double contrast;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0 level, W1 noise / foreground, W2 background
    RowWindow blurA;
    RowWindow blurB;
    RowWindow rank;
    // Tables.
    uint8_t threshold8[256];
    uint8_t stretchUp[256];
    uint8_t stretchDown[256];
    uint8_t invert[256];
};

VirmalaState& State()
{
    static VirmalaState state;
    return state;
}

void FreeBuffers()
{
    VirmalaState& s = State();
    FreeRows(kWorkRows, s.work);
    s.blurA.Free();
    s.blurB.Free();
    s.rank.Free();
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
    VirmalaState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace =
            s.planes * (2 * s.blurSize * (s.width + s.blurSize) + 2 * (s.width + 2)) +
            4 * s.rowBytes;
}

void ComputeFilterSettings()
{
    VirmalaState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t balance = values.parameter[0];
    const int32_t smoothness = values.parameter[1];
    const int32_t contrast = values.parameter[2];
    s.threshold = static_cast<int32_t>(balance * static_cast<double>(5.1f));
    s.blurSize = 16 - smoothness;
    s.contrast = (contrast >= 1 && contrast <= 25)
                     ? static_cast<double>(kContrastFactors[contrast - 1])
                     : static_cast<double>(kOutsideContrastFactor);
}

void StartFilter()
{
    VirmalaState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t half = s.blurSize / 2;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        !s.blurA.Allocate(s.blurSize, half, s.width, 1) ||
        !s.blurB.Allocate(s.blurSize, half, s.width, 1) ||
        !s.rank.Allocate(kRankSize, kRankSize / 2, s.width, 1)) {
        FailStart();
        return;
    }
    BuildInvertedScaleTable(s.contrast, s.stretchDown);
    BuildScaleTable(s.contrast, s.stretchUp);
    BuildThresholdTable(s.threshold, s.threshold8);
    BuildInvertTable(s.invert);

    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    VirmalaState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const level = s.work[0];
    uint8_t* const noise = s.work[1];
    const bool rgb = s.planes == 3;
    if (!level || !s.blurA.rows[0] || !s.blurB.rows[0] || !s.rank.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(level, record->inData, static_cast<size_t>(s.rowBytes));
        if (rgb)
            RgbToGreyRow(level, level, s.width);
        ApplyTable(level, s.width, s.threshold8);
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    bool blurred = false;
    if (s.blurA.Feed(s.width, level, fetched)) {
        BoxMeanRow(s.blurSize, s.blurSize, s.width, s.blurA.pad, level, s.blurA.rows);
        blurred = true;
    }
    if (s.blurB.Feed(s.width, level, blurred)) {
        BoxMeanRow(s.blurSize, s.blurSize, s.width, s.blurB.pad, level, s.blurB.rows);
        // Noise shows where the blurred edge is grey: none at 0 or 255, most in the dark half.
        // The two blends alone would keep a quarter of the noise where the level is flat black
        // (up to 63), which the contrast stretch turns into white speckle over the whole dark
        // sheet from a contrast of about 20 (half of it white at 25): where the level is 0 the
        // noise is 0. The row is drawn all the same, so the noise elsewhere is unchanged
        // (RippedSheet.FlatAreasStayCleanAtEveryContrast).
        FillRandomRow(noise, s.rowBytes);
        for (int32_t x = 0; x < s.width; ++x)
            if (level[x] == 0)
                noise[x] = 0;
        BlendTowardByMask(true, 1.0, level, noise, noise, s.rowBytes);
        BlendTowardByMask(false, static_cast<double>(0.75f), level, noise, level, s.rowBytes);
        ApplyTable(level, s.width, s.stretchUp);
        ApplyTable(level, s.width, s.stretchDown);
        blurred = true;
    } else {
        blurred = false;
    }

    if (s.rank.Feed(s.width, level, blurred)) {
        // The cache keeps its own copy of the row, so the rank may overwrite it.
        RankFilterRow(kRankSize, kRankSize, kRank, s.width, s.rank.pad, level, s.rank.rows);
        const uint8_t* finished = level;
        if (rgb) {
            uint8_t* const foreground = s.work[1];
            uint8_t* const background = s.work[2];
            ApplyTable(level, s.width, s.invert);
            FillRowWithColor(foreground, s.width, record->foreground.red,
                             record->foreground.green, record->foreground.blue);
            FillRowWithColor(background, s.width, record->background.red,
                             record->background.green, record->background.blue);
            BlendRgbRowByMask(foreground, level, background, s.width);
            finished = background;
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
