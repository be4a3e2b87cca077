// Copier look: where the image is darker than its wide surroundings the difference is amplified
// and drawn dark; everything else becomes blank. RGB images are drawn in the foreground colour
// on the background colour.
//
//   source -> grey -+-> 3x3 mean -> delay 2d - 1 ---------------+
//                   +-> b x b mean -> b x b mean (b = 2d + 1) --+-> max(0, wide - near) x darkness
//                                                                   -> [grey: inverted | RGB: mask]
//
// The near blur answers one row late and each wide blur d rows late, so the near row waits
// 2d - 1 rows in its delay line and both meet in one call.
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

const ParameterTable kParameterTable = lc::effects::kRindovel.table;
const BuildKind kBuildKind = lc::effects::kRindovel.build;
const ParameterSlots kParameterSlots = lc::effects::kRindovel.slots;

namespace {

constexpr int32_t kWorkRows = 4;
constexpr int32_t kNearDepth = 3;
constexpr int32_t kNearPad = 1;

struct RindovelState {
    // Working values.
    int32_t wide;      // b = 2 detail + 1
    int32_t delay;     // k = 2 detail - 1
    double darkness;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0 grey, W1 near blur, W2 delayed near / result, W3 wide blur
    RowWindow nearCache;       // A: 3 rows, pad 1
    RowWindow wideFirst;       // B: b rows, pad b / 2
    RowWindow wideSecond;      // C: b rows, pad b / 2
    RowDelay nearDelay;
    uint8_t scale[256];
    uint8_t invert[256];
};

RindovelState& State()
{
    static RindovelState state;
    return state;
}

void FreeBuffers()
{
    RindovelState& s = State();
    FreeRows(kWorkRows, s.work);
    s.nearCache.Free();
    s.wideFirst.Free();
    s.wideSecond.Free();
    s.nearDelay.Free();
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
    SetUsesForeground(true);
    SetUsesBackground(true);
}

void PrepareFilter()
{
    RindovelState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();  // normally freed by FinishFilter already; clears the pointers

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 3 * (s.width + 3) + 2 * s.wide * (s.width + s.wide) +
                              s.delay * s.width + kWorkRows * s.rowBytes;
}

void ComputeFilterSettings()
{
    RindovelState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t detail = values.parameter[0];
    const int32_t darkness = values.parameter[1];
    s.wide = 2 * detail + 1;
    s.delay = 2 * detail - 1;
    s.darkness = static_cast<double>(static_cast<float>(darkness));
}

void StartFilter()
{
    RindovelState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.nearCache.Allocate(kNearDepth, kNearPad, s.width, 1) ||
        !s.wideFirst.Allocate(s.wide, s.wide / 2, s.width, 1) ||
        !s.wideSecond.Allocate(s.wide, s.wide / 2, s.width, 1) ||
        !s.nearDelay.Allocate(s.delay, s.width) ||
        AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0) {
        FailStart();
        return;
    }
    BuildScaleTable(s.darkness, s.scale);
    BuildInvertTable(s.invert);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    RindovelState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.work[0] || !s.nearCache.rows[0] || !s.wideFirst.rows[0] || !s.wideSecond.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const grey = s.work[0];
    uint8_t* const nearRow = s.work[1];
    uint8_t* const result = s.work[2];
    uint8_t* const wideRow = s.work[3];

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(grey, record->inData, static_cast<size_t>(s.rowBytes));
        if (s.planes == 3)
            RgbToGreyRow(grey, grey, s.width);
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    bool nearReady = false;
    if (s.nearCache.Feed(s.width, grey, fetched)) {
        BoxMeanRow(kNearDepth, kNearDepth, s.width, kNearPad, nearRow, s.nearCache.rows);
        nearReady = true;
    }
    const bool delayed = s.nearDelay.Pass(s.width, nearRow, result, nearReady);

    bool wideReady = false;
    if (s.wideFirst.Feed(s.width, grey, fetched)) {
        BoxMeanRow(s.wide, s.wide, s.width, s.wide / 2, wideRow, s.wideFirst.rows);
        if (s.wideSecond.Feed(s.width, wideRow, true)) {
            BoxMeanRow(s.wide, s.wide, s.width, s.wide / 2, wideRow, s.wideSecond.rows);
            wideReady = true;
        }
    } else if (s.wideSecond.Feed(s.width, wideRow, false)) {
        BoxMeanRow(s.wide, s.wide, s.width, s.wide / 2, wideRow, s.wideSecond.rows);
        wideReady = true;
    }

    if (delayed && wideReady) {
        SubtractRowsClamped(result, wideRow, s.width);
        ApplyTable(result, s.width, s.scale);
        const uint8_t* finished = result;
        if (s.planes == 3) {
            const lc::filter::FilterRgbColor& fg = record->foreground;
            const lc::filter::FilterRgbColor& bg = record->background;
            FillRowWithColor(nearRow, s.width, fg.red, fg.green, fg.blue);
            FillRowWithColor(wideRow, s.width, bg.red, bg.green, bg.blue);
            BlendRgbRowByMask(nearRow, result, wideRow, s.width);
            finished = wideRow;
        } else {
            ApplyTable(result, s.width, s.invert);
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
