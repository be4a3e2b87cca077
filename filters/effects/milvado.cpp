// Two-colour crayon on tinted paper: the foreground colour in the dark parts, the background
// colour in the light parts and a neutral mid-grey between them, the crayon pressed into the
// chosen texture.
//
//   grey -> box mean 5 x 5 -> lit by the texture -> x ff, stretch = foreground mask M5
//                          -> inverted -> lit by the texture -> x fb, stretch = grey mask M7
//   output = foreground toward (background toward 128 by M7) by M5
//
// The texture row of each source row goes through a one-row delay line so that its 3-row window
// is ready in the same call as the 5-row mean.
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "filters/shell/Texture.h"
#include "filters/shell/WindowFilters.h"
#include "platform/filterhost/FilterInterface.h"

#include <cstdint>
#include <cstring>

namespace lc::shell {

// Draws at most one finished row per ContinueFilter call, holding everything between calls in one
// static state object that the hooks share. PrepareFilter measures the area and
// ComputeFilterSettings turns the sliders into factors; both must have run before StartFilter,
// which sizes the buffers and builds the tables from their results. ContinueFilter then feeds
// source and texture rows into two windows, and once both are ready derives two one-plane masks
// that mix three constant colour rows. FinishFilter releases the buffers and the texture, and also
// serves as the clean-up when the texture fails to load.
const ParameterTable kParameterTable = lc::effects::kMilvado.table;
const BuildKind kBuildKind = lc::effects::kMilvado.build;
const ParameterSlots kParameterSlots = lc::effects::kMilvado.slots;

namespace {

constexpr int32_t kWorkRows = 10;  // W0 ... W9
constexpr int32_t kSmoothSize = 5;
constexpr int32_t kReliefDepth = 3;

// The factor of each level 1-15: 4.75 - 0.25 level.
constexpr float kLevelFactors[15] = {4.5f,  4.25f, 4.0f, 3.75f, 3.5f, 3.25f, 3.0f, 2.75f,
                                     2.5f,  2.25f, 2.0f, 1.75f, 1.5f, 1.25f, 1.0f};

// Holds the level within 1 to 15 before it indexes the table: 0 is read as level 1 and gives 4.5,
// 20 is read as level 15 and gives 1.0.
double LevelFactor(int32_t level)
{
    if (level < 1)
        level = 1;
    if (level > 15)
        level = 15;
    return static_cast<double>(kLevelFactors[level - 1]);
}

struct MilvadoState {
    // Working values.
    double foregroundFactor;
    double backgroundFactor;
    double reliefFactor;
    // Applies to the texture rows only; the inversion of the smoothed grey goes through
    // invertTable.
    int16_t invert;
    int16_t lightDirection;
    // The run.
    int32_t width;
    int32_t planes;
    int32_t rowBytes;
    // W0 grey, then its mean, then the inverted mean; W1 foreground colour; W2 background colour;
    // W3 delayed texture row; W4 fetched texture row; W5 mask M5; W6 mid-grey; W7 mask M7; W8
    // background and grey mixed; W9 finished row. W1, W2 and W6 are filled once in StartFilter, so
    // ContinueFilter must not write to them.
    uint8_t* work[kWorkRows];
    RowWindow texture3;
    RowDelay textureLine;
    RowWindow smooth5;
    // True only between a complete StartFilter and the next FreeBuffers.
    bool started;
    // Tables.
    uint8_t foreground[256];
    uint8_t background[256];
    uint8_t stretch[256];
    uint16_t relief[kTable766];
    uint8_t invertTable[256];
};

MilvadoState& State()
{
    static MilvadoState state;
    return state;
}

void FreeBuffers()
{
    MilvadoState& s = State();
    FreeRows(kWorkRows, s.work);
    s.texture3.Free();
    s.textureLine.Free();
    s.smooth5.Free();
    s.started = false;
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(8);
    SetUsesForeground(true);
    SetUsesBackground(true);
    SetUsesTexture(true);
    SetTextureSettings(3, 100, 4, 0, 5, "");
    SetTextureDefaults(3, 100, 4, 0, 5);
}

void PrepareFilter()
{
    MilvadoState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    // Also clears started, so ContinueFilter refuses to run until StartFilter has succeeded again.
    FreeBuffers();
    ResetTextureState();

    s.width = area.right - area.left;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;
    const int32_t height = area.bottom - area.top;

    if (!BeginPrepare(height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        // Summed in 64 bits and capped, because bufferSpace takes a 32-bit value. For an RGB area
        // 1000 pixels wide: 5025 + 4000 + 30000 + 1000006 = 1039031.
        const int64_t space = (static_cast<int64_t>(s.width) + kSmoothSize) * kSmoothSize +
                              4 * static_cast<int64_t>(s.width) +
                              kWorkRows * static_cast<int64_t>(s.rowBytes) + 1000006;
        record->bufferSpace = static_cast<int32_t>(space > INT32_MAX ? INT32_MAX : space);
    }
}

void ComputeFilterSettings()
{
    MilvadoState& s = State();
    // Comes before the texture settings are read below.
    ClampTextureSettings();
    const CurrentValues& values = GetCurrentValues();
    s.foregroundFactor = LevelFactor(values.parameter[0]);
    s.backgroundFactor = LevelFactor(values.parameter[1]);
    const TextureSettings& texture = values.texture;
    SelectTexture(texture.type, texture.scaling);
    s.reliefFactor = ReliefFactor(texture.relief);
    s.invert = texture.invert;
    s.lightDirection = texture.lightDirection;
}

void StartFilter()
{
    MilvadoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    // The chain stops at the first allocation that fails, and started is then still false.
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        !s.texture3.Allocate(kReliefDepth, 1, s.width, 1) ||
        !s.textureLine.Allocate(1, s.width) ||
        !s.smooth5.Allocate(kSmoothSize, kSmoothSize / 2, s.width, 1)) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;

    BuildScaleTable(s.foregroundFactor, s.foreground);
    BuildScaleTable(s.backgroundFactor, s.background);
    BuildInvertedScaleTable(static_cast<double>(2.0f), s.stretch);
    BuildScaleTable766(s.reliefFactor, s.relief);
    BuildInvertTable(s.invertTable);
    if (s.planes == 3) {
        const lc::filter::FilterRgbColor& fg = record->foreground;
        const lc::filter::FilterRgbColor& bg = record->background;
        FillRowWithColor(s.work[1], s.width, fg.red, fg.green, fg.blue);
        FillRowWithColor(s.work[2], s.width, bg.red, bg.green, bg.blue);
    } else {
        // Without three planes the host's colours are not used: the foreground is 0 and the
        // background 255.
        FillRow(s.work[1], s.rowBytes, 0);
        FillRow(s.work[2], s.rowBytes, 255);
    }
    FillRow(s.work[6], s.rowBytes, 128);

    if (LoadTexture() != 0) {
        // The result is set after FinishFilter, so that the clean-up has already run when the
        // failure is recorded.
        FinishFilter();
        SetResult(lc::filter::kFilterResultReported);
        return;
    }
    // Set last, since it vouches for the texture as well as the buffers.
    s.started = true;
}

void ContinueFilter()
{
    MilvadoState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.started) {
        StopRequests(record);
        SetResult(lc::filter::kFilterErrMemory);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const* w = s.work;

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        const uint8_t* row = static_cast<const uint8_t*>(record->inData);
        std::memcpy(w[0], row, static_cast<size_t>(s.rowBytes));
        // Uses the row number in inRect, so it must come before inRect moves on below.
        GetTextureRow(w[4], s.width, record->inRect.top, s.invert);
        if (s.planes == 3)
            RgbToGreyRow(w[0], w[0], s.width);
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        // After the last source row the request is empty and fetched stays false; the calls go on
        // with no new row until the windows have delivered the remaining output.
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    // Output row 10 needs grey rows 8 to 12 but texture rows 9 to 11. The call that fetches row 12
    // gets texture row 11 out of the delay, so both windows complete together. All three steps run
    // on every call, with or without a new row, to stay level.
    const bool delayed = s.textureLine.Pass(s.width, w[4], w[3], fetched);
    const bool smoothReady = s.smooth5.Feed(s.width, w[0], fetched);
    if (smoothReady)
        BoxMeanRow(kSmoothSize, kSmoothSize, s.width, s.smooth5.pad, w[0], s.smooth5.rows);
    const bool textureReady = s.texture3.Feed(s.width, w[3], delayed);

    if (smoothReady && textureReady) {
        // The foreground mask has to be lit before W0 is inverted in place below, because the grey
        // mask is lit from the inverted row.
        ApplyTextureRelief(s.lightDirection, s.relief, s.width, 1, area, s.texture3.out, w[5],
                           s.texture3.rows, w[0]);
        ApplyTable(w[5], s.width, s.foreground);
        ApplyTable(w[5], s.width, s.stretch);
        ApplyTable(w[0], s.width, s.invertTable);
        ApplyTextureRelief(s.lightDirection, s.relief, s.width, 1, area, s.texture3.out, w[7],
                           s.texture3.rows, w[0]);
        ApplyTable(w[7], s.width, s.background);
        ApplyTable(w[7], s.width, s.stretch);
        // The masks have one value per pixel, the colour rows one per plane. W8 must be mixed
        // first, as the second blend fades the foreground into it: where M5 is low the foreground
        // remains.
        BlendRowsByMask(w[6], w[7], w[2], w[8], s.width, s.planes);
        BlendRowsByMask(w[8], w[5], w[1], w[9], s.width, s.planes);
        if (record->outData)
            std::memcpy(record->outData, w[9], static_cast<size_t>(s.rowBytes));
        AdvanceRowProgress();
        // The output row moves only when a row was finished, so it trails the source row; requests
        // stop after the last one.
        const int32_t next = record->outRect.top + 1;
        if (next < area.bottom)
            record->outRect = RowOf(area, next);
        else
            StopRequests(record);
    }
    EndContinue(record);
}

void FinishFilter()
{
    FreeTexture();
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
