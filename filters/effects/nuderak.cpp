// Shiny film highlight: a shiny transparent film over the image. The brightness is blurred into
// a relief, the slope of each pixel is turned into a position by the gradient offset tables,
// positions near the middle of the image become bright highlights, and the highlights are
// blended over the unchanged image.
//
//   source -+-> grey -> s1 x s1 mean twice -> gradient pairs (2 rows) -> s2 x s2 pair mean
//           |          twice -> highlight of each position ------------------------+
//           +-> delay D = 2 (s1/2 + s2/2) + 1 (the lag of all five windows) -------+-> blend
//
// Positions are those of the whole filtered area, so that a preview of part of it shows the
// same highlights as the real run.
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
#include <cstdlib>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kNuderak.table;
const BuildKind kBuildKind = lc::effects::kNuderak.build;
const ParameterSlots kParameterSlots = lc::effects::kNuderak.slots;

namespace {

constexpr int32_t kWorkRows = 3;
constexpr int32_t kPairBytes = 4;
constexpr int32_t kGradientDepth = 2;
constexpr int32_t kGradientPad = 1;
constexpr int32_t kOffsetEntries = 511;

struct NuderakState {
    // Working values.
    int32_t reliefBlur;  // s1
    int32_t offsetBlur;  // s2
    double strength;     // x
    int32_t delay;       // D
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t imageWidth;
    int32_t imageHeight;
    uint8_t* work[kWorkRows];  // W0 grey / highlight / output, W1 source / RGB highlight, W2 delayed
    uint8_t* pairRow[1];       // P
    RowWindow reliefFirst, reliefSecond;  // A, B
    RowWindow gradient;                   // G
    RowWindow pairFirst, pairSecond;      // C, E
    RowDelay sourceDelay;
    int16_t offsetX[kOffsetEntries];
    int16_t offsetY[kOffsetEntries];
};

NuderakState& State()
{
    static NuderakState state;
    return state;
}

void FreeBuffers()
{
    NuderakState& s = State();
    FreeRows(kWorkRows, s.work);
    FreeRows(1, s.pairRow);
    s.reliefFirst.Free();
    s.reliefSecond.Free();
    s.gradient.Free();
    s.pairFirst.Free();
    s.pairSecond.Free();
    s.sourceDelay.Free();
}

// A bright octagonal spot around the middle of an imageWidth x imageHeight area, fading to 0
// at about the smaller half size, sampled at each pair (reflected into the area first).
void HighlightFromPairsRow(const int16_t* pairs, uint8_t* out, int32_t count,
                           int32_t imageWidth, int32_t imageHeight)
{
    const int32_t cx = imageWidth / 2;
    const int32_t cy = imageHeight / 2;
    // The smallest selection keeps this at 4 or more; the floor only guards the division.
    const int32_t reach = std::max(1, std::min(cx, cy));
    const uint16_t lastX = static_cast<uint16_t>(std::max(0, imageWidth - 1));
    const uint16_t lastY = static_cast<uint16_t>(std::max(0, imageHeight - 1));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = MirrorModulo(static_cast<uint16_t>(pairs[2 * i]), lastX);
        const int32_t y = MirrorModulo(static_cast<uint16_t>(pairs[2 * i + 1]), lastY);
        const int32_t gx = std::abs(x - cx);
        const int32_t gy = std::abs(y - cy);
        const int32_t value = 255 + 255 * (std::min(gx, gy) / 2 - gx - gy) / reach;
        out[i] = static_cast<uint8_t>(std::max(0, value));
    }
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(8);
}

void PrepareFilter()
{
    NuderakState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();  // normally freed by FinishFilter already; clears the pointers

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 2 * s.reliefBlur * (s.width + s.reliefBlur) +
                              2 * s.offsetBlur * (kPairBytes * s.width + s.offsetBlur) +
                              (s.delay + 3) * s.rowBytes + 6 * s.width + 4;
}

void ComputeFilterSettings()
{
    NuderakState& s = State();
    const CurrentValues& values = GetCurrentValues();
    s.strength = values.parameter[0] * static_cast<double>(0.05f);
    s.reliefBlur = 16 - values.parameter[1];
    s.offsetBlur = values.parameter[2];
    s.delay = 2 * (s.reliefBlur / 2 + s.offsetBlur / 2) + 1;
}

void StartFilter()
{
    NuderakState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        AllocRows(s.pairRow, 1, 0, s.width, kPairBytes) != 0 ||
        !s.reliefFirst.Allocate(s.reliefBlur, s.reliefBlur / 2, s.width, 1) ||
        !s.reliefSecond.Allocate(s.reliefBlur, s.reliefBlur / 2, s.width, 1) ||
        !s.gradient.Allocate(kGradientDepth, kGradientPad, s.width, 1) ||
        !s.pairFirst.Allocate(s.offsetBlur, s.offsetBlur / 2, s.width, kPairBytes) ||
        !s.pairSecond.Allocate(s.offsetBlur, s.offsetBlur / 2, s.width, kPairBytes) ||
        !s.sourceDelay.Allocate(s.delay, s.rowBytes)) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    s.imageWidth = GetSelectionWidth();
    s.imageHeight = GetSelectionHeight();
    BuildGradientOffsetTables(s.imageHeight, s.imageWidth, s.offsetX, s.offsetY);
}

void ContinueFilter()
{
    NuderakState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.work[0] || !s.pairRow[0] || !s.reliefFirst.rows[0] || !s.reliefSecond.rows[0] ||
        !s.gradient.rows[0] || !s.pairFirst.rows[0] || !s.pairSecond.rows[0] ||
        !s.sourceDelay.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    const lc::filter::FilterRect& whole = GetFilterRect();
    uint8_t* const grey = s.work[0];
    uint8_t* const source = s.work[1];
    uint8_t* const delayed = s.work[2];
    uint8_t* const pairs = s.pairRow[0];
    int16_t* const pairValues = reinterpret_cast<int16_t*>(pairs);

    bool ready = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(grey, record->inData, static_cast<size_t>(s.rowBytes));
        std::memcpy(source, record->inData, static_cast<size_t>(s.rowBytes));
        if (s.planes == 3)
            RgbToGreyRow(grey, grey, s.width);
        ready = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }
    const bool colourReady = s.sourceDelay.Pass(s.rowBytes, source, delayed, ready);

    ready = s.reliefFirst.Feed(s.width, grey, ready);
    if (ready)
        BoxMeanRow(s.reliefBlur, s.reliefBlur, s.width, s.reliefBlur / 2, grey,
                   s.reliefFirst.rows);
    ready = s.reliefSecond.Feed(s.width, grey, ready);
    if (ready)
        BoxMeanRow(s.reliefBlur, s.reliefBlur, s.width, s.reliefBlur / 2, grey,
                   s.reliefSecond.rows);
    ready = s.gradient.Feed(s.width, grey, ready);
    if (ready)
        GradientPairRow(s.gradient.rows, area.top, s.gradient.out, s.width, kGradientPad,
                        area.left - whole.left, whole.top, s.offsetX, s.offsetY, pairValues);
    ready = s.pairFirst.Feed(s.width, pairs, ready);
    if (ready)
        BoxMeanPairRow(s.offsetBlur, s.offsetBlur, s.width, s.offsetBlur / 2, pairValues,
                       s.pairFirst.rows);
    ready = s.pairSecond.Feed(s.width, pairs, ready);
    if (ready) {
        BoxMeanPairRow(s.offsetBlur, s.offsetBlur, s.width, s.offsetBlur / 2, pairValues,
                       s.pairSecond.rows);
        HighlightFromPairsRow(pairValues, grey, s.width, s.imageWidth, s.imageHeight);
    }

    if (ready && colourReady) {
        const uint8_t* highlight = grey;
        if (s.planes == 3) {
            GreyToRgbRow(grey, source, s.width);
            highlight = source;
        }
        BlendTowardByMask(true, s.strength, highlight, delayed, grey, s.rowBytes);
        if (record->outData)
            std::memcpy(record->outData, grey, static_cast<size_t>(s.rowBytes));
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
