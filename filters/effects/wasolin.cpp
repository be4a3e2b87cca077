// Polished metal: the brightness is blurred into soft hills, the slope of every pixel picks a
// position in the blurred image through the gradient offset tables, and the blurred image is
// sampled there, a reflection of the image in its own relief. The result is grey (an RGB image
// gets three equal planes).
//
//   pass 0: source -> grey -> s1 x s1 mean twice -> image block (all of the working rectangle)
//   pass 1: image block -> gradient pairs (2 rows) -> s2 x s2 pair mean twice
//           -> the block sampled at the pairs -> output
//
// The sampling may look anywhere in the image, so the blurred image is kept whole between the
// passes; pass 0 writes no output.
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

#include <cstdint>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kWasolin.table;
const BuildKind kBuildKind = lc::effects::kWasolin.build;
const ParameterSlots kParameterSlots = lc::effects::kWasolin.slots;

namespace {

constexpr int32_t kWorkRows = 2;
constexpr int32_t kPairBytes = 4;
constexpr int32_t kPairRows = 2;  // the first is used
constexpr int32_t kGradientDepth = 2;
constexpr int32_t kGradientPad = 1;
constexpr int32_t kOffsetEntries = 511;
constexpr int32_t kOutOfRangeSize = 11;
constexpr int32_t kGatherPass = 0;
constexpr int32_t kSamplePass = 1;

struct WasolinState {
    // Working values.
    int32_t imageBlur;   // s1
    int32_t offsetBlur;  // s2
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t pass;
    int32_t stored;   // next row of the block to store (absolute)
    int32_t fetched;  // next row of the block to read back (absolute)
    uint8_t* block[1];         // the blurred grey image, width x height
    uint8_t* work[kWorkRows];  // W0 grey / sampled, W1 RGB output
    uint8_t* pairRows[kPairRows];
    RowWindow blurFirst, blurSecond;  // A, B
    RowWindow gradient;               // G
    RowWindow pairFirst, pairSecond;  // C, D
    int16_t offsetX[kOffsetEntries];
    int16_t offsetY[kOffsetEntries];
};

WasolinState& State()
{
    static WasolinState state;
    return state;
}

void FreeBuffers()
{
    WasolinState& s = State();
    FreeRows(1, s.block);
    FreeRows(kWorkRows, s.work);
    FreeRows(kPairRows, s.pairRows);
    s.blurFirst.Free();
    s.blurSecond.Free();
    s.gradient.Free();
    s.pairFirst.Free();
    s.pairSecond.Free();
}

int32_t SizeOf(int32_t value, int32_t base, int32_t sign)
{
    return value >= 0 && value <= 10 ? base + sign * value : kOutOfRangeSize;
}

void RunGatherPass(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area)
{
    WasolinState& s = State();
    uint8_t* const grey = s.work[0];
    bool ready = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(grey, record->inData, static_cast<size_t>(s.rowBytes));
        if (s.planes == 3)
            RgbToGreyRow(grey, grey, s.width);
        ready = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }
    ready = s.blurFirst.Feed(s.width, grey, ready);
    if (ready)
        BoxMeanRow(s.imageBlur, s.imageBlur, s.width, s.imageBlur / 2, grey, s.blurFirst.rows);
    if (!s.blurSecond.Feed(s.width, grey, ready))
        return;
    BoxMeanRow(s.imageBlur, s.imageBlur, s.width, s.imageBlur / 2, grey, s.blurSecond.rows);
    PutRow(grey, s.block[0], s.stored - area.top, s.width);
    ++s.stored;
    AdvanceRowProgress();
    if (s.stored >= area.bottom) {
        s.pass = kSamplePass;
        record->inRect = lc::filter::FilterRect{};
    }
}

void RunSamplePass(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area)
{
    WasolinState& s = State();
    uint8_t* const grey = s.work[0];
    uint8_t* const pairs = s.pairRows[0];
    int16_t* const pairValues = reinterpret_cast<int16_t*>(pairs);
    bool ready = false;
    if (s.fetched < area.bottom) {
        GetRow(grey, s.block[0], s.fetched - area.top, s.width);
        ++s.fetched;
        ready = true;
    }
    ready = s.gradient.Feed(s.width, grey, ready);
    if (ready)
        GradientOffsetRow(s.gradient.rows, area.top, s.gradient.out, s.width, kGradientPad,
                          s.offsetX, s.offsetY, pairValues);
    ready = s.pairFirst.Feed(s.width, pairs, ready);
    if (ready)
        BoxMeanPairRow(s.offsetBlur, s.offsetBlur, s.width, s.offsetBlur / 2, pairValues,
                       s.pairFirst.rows);
    if (!s.pairSecond.Feed(s.width, pairs, ready))
        return;
    BoxMeanPairRow(s.offsetBlur, s.offsetBlur, s.width, s.offsetBlur / 2, pairValues,
                   s.pairSecond.rows);
    DisplacedSampleRow(pairValues, grey, s.block[0], s.width, s.width, s.height, 1);
    const uint8_t* finished = grey;
    if (s.planes == 3) {
        GreyToRgbRow(grey, s.work[1], s.width);
        finished = s.work[1];
    }
    if (record->outData)
        std::memcpy(record->outData, finished, static_cast<size_t>(s.rowBytes));
    AdvanceRowProgress();
    AdvanceOutputRow(record, area);
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(10);
}

void PrepareFilter()
{
    WasolinState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();  // normally freed by FinishFilter already; clears the pointers
    s.pass = kGatherPass;
    s.stored = s.fetched = area.top;

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 2))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 2 * s.imageBlur * (s.width + s.imageBlur) +
                              2 * s.offsetBlur * (kPairBytes * s.width + s.offsetBlur) +
                              (s.height + 10) * s.width + 4 * s.rowBytes + 4;
}

void ComputeFilterSettings()
{
    WasolinState& s = State();
    const CurrentValues& values = GetCurrentValues();
    s.imageBlur = SizeOf(values.parameter[0], 15, -1);
    s.offsetBlur = SizeOf(values.parameter[1], 5, 1);
}

void StartFilter()
{
    WasolinState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (AllocRows(s.block, 1, 0, s.width * s.height, 1) != 0 ||
        AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        AllocRows(s.pairRows, kPairRows, 0, s.width, kPairBytes) != 0 ||
        !s.blurFirst.Allocate(s.imageBlur, s.imageBlur / 2, s.width, 1) ||
        !s.blurSecond.Allocate(s.imageBlur, s.imageBlur / 2, s.width, 1) ||
        !s.pairFirst.Allocate(s.offsetBlur, s.offsetBlur / 2, s.width, kPairBytes) ||
        !s.pairSecond.Allocate(s.offsetBlur, s.offsetBlur / 2, s.width, kPairBytes) ||
        !s.gradient.Allocate(kGradientDepth, kGradientPad, s.width, 1)) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    BuildGradientOffsetTables(s.height, s.width, s.offsetX, s.offsetY);
    s.pass = kGatherPass;
    s.stored = s.fetched = area.top;
}

void ContinueFilter()
{
    WasolinState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.block[0] || !s.work[0] || !s.pairRows[0] || !s.blurFirst.rows[0] ||
        !s.blurSecond.rows[0] || !s.gradient.rows[0] || !s.pairFirst.rows[0] ||
        !s.pairSecond.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (s.pass == kGatherPass)
        RunGatherPass(record, area);
    else
        RunSamplePass(record, area);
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
