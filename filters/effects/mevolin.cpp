// Diagonal hatching: each pass takes a low-middle rank value along a one-pixel-wide line of the
// stroke length in each diagonal direction, averages the two, softens the result with a 2 x 2
// mean and sharpens it. The strength chains one, two or three such passes, each reading what
// the one before it finished. RGB images are hatched channel by channel.
//
//   source -> [ rising rank (L x 1) + falling rank (L x 1), averaged -> 2 x 2 mean -> sharpen ]
//          -> ... (strength passes) -> output
//
// Every pass has its own windows, so the passes run one behind the other in the same call; the
// windows of all three are allocated whatever the strength, which keeps the memory estimate
// independent of it.
#include "filters/effects/EffectTables.h"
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

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kMevolin.table;
const BuildKind kBuildKind = lc::effects::kMevolin.build;
const ParameterSlots kParameterSlots = lc::effects::kMevolin.slots;

namespace {

constexpr int32_t kWorkRows = 3;
constexpr int32_t kMaxPasses = 3;
constexpr int32_t kStrokeColumns = 1;
constexpr int32_t kSoftDepth = 2;
constexpr int32_t kSharpDepth = 3;
constexpr int32_t kCrossPad = 1;

struct HatchPass {
    RowWindow rising;   // all planes, L rows, pad L / 2
    RowWindow falling;
    RowWindow soft;     // all planes, 2 rows, pad 1
    RowWindow sharp;    // all planes, 3 rows, pad 1
};

struct MevolinState {
    // Working values.
    int32_t length;  // L
    int32_t rank;
    double sharpness;
    int32_t passes;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0..W2
    HatchPass pass[kMaxPasses];
    uint16_t sharpen1024[kTable1024];
};

MevolinState& State()
{
    static MevolinState state;
    return state;
}

void FreeBuffers()
{
    MevolinState& s = State();
    FreeRows(kWorkRows, s.work);
    for (HatchPass& p : s.pass)
        for (RowWindow* w : {&p.rising, &p.falling, &p.soft, &p.sharp})
            w->Free();
}

bool HaveBuffers(const MevolinState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (const HatchPass& p : s.pass)
        for (const RowWindow* w : {&p.rising, &p.falling, &p.soft, &p.sharp})
            if (!w->rows[0])
                return false;
    return true;
}

// One hatching pass over W0 (when `have`); true when W0 holds the pass's next finished row.
bool RunPass(MevolinState& s, HatchPass& p, const lc::filter::FilterRect& area, bool have)
{
    uint8_t* const* w = s.work;
    const bool rgb = s.planes == 3;
    const int32_t pad = s.length / 2;
    const bool rising = p.rising.Feed(s.width, w[0], have);
    const bool falling = p.falling.Feed(s.width, w[0], have);
    if (rising) {
        if (rgb)
            DiagonalRankFilterRgbRow(s.length, kStrokeColumns, kDiagonalRising, s.rank, s.width,
                                     pad, area.top, p.rising.out, w[1], p.rising.rows);
        else
            DiagonalRankFilterRow(s.length, kStrokeColumns, kDiagonalRising, s.rank, s.width, pad,
                                  area.top, p.rising.out, w[1], p.rising.rows);
    }
    if (falling) {
        if (rgb)
            DiagonalRankFilterRgbRow(s.length, kStrokeColumns, kDiagonalFalling, s.rank, s.width,
                                     pad, area.top, p.falling.out, w[2], p.falling.rows);
        else
            DiagonalRankFilterRow(s.length, kStrokeColumns, kDiagonalFalling, s.rank, s.width,
                                  pad, area.top, p.falling.out, w[2], p.falling.rows);
    }
    const bool hatched = rising && falling;
    if (hatched)
        AverageRows(w[1], w[2], s.rowBytes);
    const bool softened = p.soft.Feed(s.width, w[1], hatched);
    if (softened) {
        if (rgb)
            BoxMeanRgbRow(kSoftDepth, kSoftDepth, s.width, kCrossPad, w[1], p.soft.rows);
        else
            BoxMeanRow(kSoftDepth, kSoftDepth, s.width, kCrossPad, w[1], p.soft.rows);
    }
    if (!p.sharp.Feed(s.width, w[1], softened))
        return false;
    SharpenRow(s.sharpen1024, s.width, s.planes, area, p.sharp.out, w[0], p.sharp.rows);
    return true;
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
}

void PrepareFilter()
{
    MevolinState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    const int32_t l = s.length;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 6 * (s.rowBytes + 2 * (l / 2) * s.planes) * l +
                              3 * (s.rowBytes + 2 * s.planes) * 2 + 18 * s.planes +
                              12 * s.rowBytes;
}

void ComputeFilterSettings()
{
    MevolinState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they size windows and passes.
    s.length = std::clamp<int32_t>(values.parameter[0], 3, 50);
    s.rank = s.length / 2;
    s.sharpness = std::clamp<int32_t>(values.parameter[1], 0, 20) * static_cast<double>(0.5f);
    s.passes = std::clamp<int32_t>(values.parameter[2], 1, kMaxPasses);
}

void StartFilter()
{
    MevolinState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    bool allocated = AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0;
    for (HatchPass& p : s.pass)
        allocated = allocated && p.rising.Allocate(s.length, s.length / 2, s.width, s.planes) &&
                    p.falling.Allocate(s.length, s.length / 2, s.width, s.planes) &&
                    p.soft.Allocate(kSoftDepth, kCrossPad, s.width, s.planes) &&
                    p.sharp.Allocate(kSharpDepth, kCrossPad, s.width, s.planes);
    if (!allocated) {
        FailStart();
        return;
    }
    BuildScaleTable1024(s.sharpness, s.sharpen1024);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    MevolinState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();

    bool have = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(s.work[0], record->inData, static_cast<size_t>(s.rowBytes));
        have = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }
    for (int32_t p = 0; p < s.passes; ++p)
        have = RunPass(s, s.pass[p], area, have);

    if (have) {
        if (record->outData)
            std::memcpy(record->outData, s.work[0], static_cast<size_t>(s.rowBytes));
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
