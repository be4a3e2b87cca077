// Soft light bloom: the light areas of the image glow. A heavily blurred brightness mask,
// boosted by the glow table, cleared by the clear table and roughened with noise, blends the
// image toward the background colour (RGB) or white (grey).
//
//   source -+-> grey -> 25x25 mean -> clear[glow[.]] -> 25x25 mean -> + noise = mask --+
//           +-> delay 24 (the lag of the two blurs) ----------------------------------+-> blend
//
// The noise is drawn when a mask row is finished, one number per pixel in row order.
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

const ParameterTable kParameterTable = lc::effects::kKalvuro.table;
const BuildKind kBuildKind = lc::effects::kKalvuro.build;
const ParameterSlots kParameterSlots = lc::effects::kKalvuro.slots;

namespace {

constexpr int32_t kWorkRows = 4;
constexpr int32_t kBlur = 25;
constexpr int32_t kBlurPad = 12;
constexpr int32_t kSourceDelay = 24;

// The glow factor of each glow amount 0-20, and the clear factor of each clear amount 0-20.
constexpr float kGlowFactors[21] = {0.0f, 0.75f, 1.0f, 1.05f, 1.1f, 1.15f, 1.2f,
                                    1.25f, 1.3f, 1.35f, 1.4f, 1.45f, 1.5f, 1.6f,
                                    1.7f, 1.8f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f};
constexpr float kGlowBeyond = 1.4f;
constexpr float kClearFactors[21] = {0.0f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.1f,
                                     1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f,
                                     1.9f, 2.0f, 2.25f, 2.5f, 3.0f, 3.5f, 4.0f};
constexpr float kClearOther = 2.0f;

struct KalvuroState {
    // Working values.
    double noise;  // x
    double glow;   // g
    double clear;  // k
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0 mask, W1 noise, W2 source copy / colour, W3 delayed source
    RowWindow firstBlur;       // A
    RowWindow secondBlur;      // B
    RowDelay sourceDelay;
    int16_t noiseTable[256];   // S
    uint8_t glowTable[256];    // G
    uint8_t clearTable[256];   // C
};

KalvuroState& State()
{
    static KalvuroState state;
    return state;
}

void FreeBuffers()
{
    KalvuroState& s = State();
    FreeRows(kWorkRows, s.work);
    s.firstBlur.Free();
    s.secondBlur.Free();
    s.sourceDelay.Free();
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(13);
    SetUsesBackground(true);
}

void PrepareFilter()
{
    KalvuroState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();  // normally freed by FinishFilter already; clears the pointers

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 2 * kBlur * (s.width + kBlur) + 28 * s.rowBytes;
}

void ComputeFilterSettings()
{
    KalvuroState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t noise = values.parameter[0];
    const int32_t glow = values.parameter[1];
    const int32_t clear = values.parameter[2];
    s.noise = noise * static_cast<double>(0.05f);
    s.glow = static_cast<double>(glow >= 0 && glow <= 20 ? kGlowFactors[glow] : kGlowBeyond);
    s.clear = static_cast<double>(clear >= 0 && clear <= 20 ? kClearFactors[clear] : kClearOther);
}

void StartFilter()
{
    KalvuroState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        !s.firstBlur.Allocate(kBlur, kBlurPad, s.width, 1) ||
        !s.secondBlur.Allocate(kBlur, kBlurPad, s.width, 1) ||
        !s.sourceDelay.Allocate(kSourceDelay, s.rowBytes)) {
        FailStart();
        return;
    }
    BuildSignedContrastTable(s.noise, s.noiseTable);
    BuildScaleTable(s.glow, s.glowTable);
    BuildInvertedScaleTable(s.clear, s.clearTable);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    KalvuroState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.work[0] || !s.firstBlur.rows[0] || !s.secondBlur.rows[0] || !s.sourceDelay.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const mask = s.work[0];
    uint8_t* const noise = s.work[1];
    uint8_t* const colour = s.work[2];
    uint8_t* const delayed = s.work[3];

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(mask, record->inData, static_cast<size_t>(s.rowBytes));
        std::memcpy(colour, record->inData, static_cast<size_t>(s.rowBytes));
        if (s.planes == 3)
            RgbToGreyRow(mask, mask, s.width);
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    // The delay line answers in the very call in which the second blur does, so its answer
    // adds nothing.
    static_cast<void>(s.sourceDelay.Pass(s.rowBytes, colour, delayed, fetched));

    bool blurred = false;
    if (s.firstBlur.Feed(s.width, mask, fetched)) {
        BoxMeanRow(kBlur, kBlur, s.width, kBlurPad, mask, s.firstBlur.rows);
        ApplyTable(mask, s.width, s.glowTable);
        ApplyTable(mask, s.width, s.clearTable);
        blurred = true;
    }
    if (s.secondBlur.Feed(s.width, mask, blurred)) {
        BoxMeanRow(kBlur, kBlur, s.width, kBlurPad, mask, s.secondBlur.rows);
        FillRandomRow(noise, s.width);
        AddTableClamped(mask, noise, s.width, s.noiseTable);
        if (s.planes == 3) {
            const lc::filter::FilterRgbColor& bg = record->background;
            FillRowWithColor(colour, s.width, bg.red, bg.green, bg.blue);
            BlendRgbRowByMask(colour, mask, delayed, s.width);
        } else {
            FillRow(colour, s.width, 255);
            BlendGreyRowByMask(colour, mask, delayed, s.width);
        }
        if (record->outData)
            std::memcpy(record->outData, delayed, static_cast<size_t>(s.rowBytes));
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
