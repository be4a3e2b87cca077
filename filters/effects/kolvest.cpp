// Brush dabs: a light-biased rank filter over a square brush spreads the paint, sharpening gives
// the dabs edges, and six brush types add a further rank or mean stage. Every stage works on all
// planes of the image, grey or RGB.
//
//   source -> dab rank (S x S) [-> second rank] [-> sharpen 1] -> sharpen 2
//          [-> 2 x 2 mean | -> final rank] -> output
//
// One work row is rewritten in place by each stage in turn; each stage's window cache keeps its
// own copy of the rows it needs and mirrors the edges, so the stages simply follow each other.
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

const ParameterTable kParameterTable = lc::effects::kKolvest.table;
const BuildKind kBuildKind = lc::effects::kKolvest.build;
const ParameterSlots kParameterSlots = lc::effects::kKolvest.slots;

namespace {

constexpr int32_t kMaxWindow = 50;
constexpr int32_t kMaxStages = 5;

// The block keeps brush size, brush type and sharpness as parameters 1-3; the table's keys are
// the size, the sharpness and then the brush type as an enumeration.
constexpr ScriptKeyMap kKolvestKeyMap{{0, 2, 1}, 1};

enum class Stage : int32_t { Dab, SecondRank, Sharpen1, Sharpen2, Blur, FinalRank };

struct BrushType {
    int32_t stageCount;
    Stage stages[kMaxStages];
    int32_t finalWindow;  // 0: no final rank stage
    int32_t finalRank;
};

// In combo order: simple, light rough, dark rough, wide sharp, wide blurry, sparkle.
constexpr BrushType kBrushTypes[6] = {
    {2, {Stage::Dab, Stage::Sharpen2}, 0, 0},
    {4, {Stage::Dab, Stage::Sharpen1, Stage::Sharpen2, Stage::FinalRank}, 5, 20},
    {4, {Stage::Dab, Stage::Sharpen1, Stage::Sharpen2, Stage::FinalRank}, 5, 5},
    {4, {Stage::Dab, Stage::Sharpen1, Stage::Sharpen2, Stage::Blur}, 0, 0},
    {4, {Stage::Dab, Stage::Sharpen1, Stage::Sharpen2, Stage::FinalRank}, 5, 13},
    {5, {Stage::Dab, Stage::SecondRank, Stage::Sharpen1, Stage::Sharpen2, Stage::FinalRank}, 3,
     8},
};

constexpr int32_t kCrossDepth = 3;
constexpr int32_t kBlurWindow = 2;

struct KolvestState {
    // Working values.
    int32_t size;         // S
    int32_t dabRank;      // r1
    int32_t secondRank;   // r2
    int32_t type;         // 0..5
    double sharpness;     // K2's factor
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[1];
    RowWindow dab, second, sharpen1, sharpen2, blur, final;
    uint16_t full1024[kTable1024];
    uint16_t sharp1024[kTable1024];
};

KolvestState& State()
{
    static KolvestState state;
    return state;
}

RowWindow* WindowOf(KolvestState& s, Stage stage)
{
    switch (stage) {
    case Stage::Dab:
        return &s.dab;
    case Stage::SecondRank:
        return &s.second;
    case Stage::Sharpen1:
        return &s.sharpen1;
    case Stage::Sharpen2:
        return &s.sharpen2;
    case Stage::Blur:
        return &s.blur;
    case Stage::FinalRank:
        break;
    }
    return &s.final;
}

void ResetCounters(KolvestState& s, int32_t top)
{
    for (RowWindow* w : {&s.dab, &s.second, &s.sharpen1, &s.sharpen2, &s.blur, &s.final})
        w->Reset(top);
}

void FreeBuffers()
{
    KolvestState& s = State();
    FreeRows(1, s.work);
    for (RowWindow* w : {&s.dab, &s.second, &s.sharpen1, &s.sharpen2, &s.blur, &s.final})
        w->Free();
}

bool HaveBuffers(KolvestState& s)
{
    if (!s.work[0])
        return false;
    const BrushType& type = kBrushTypes[s.type];
    for (int32_t i = 0; i < type.stageCount; ++i)
        if (!WindowOf(s, type.stages[i])->rows[0])
            return false;
    return true;
}

void RankRow(const KolvestState& s, int32_t window, int32_t rank, const RowWindow& w,
             uint8_t* row)
{
    if (s.planes == 3)
        RankFilterRgbRow(window, window, rank, s.width, w.pad, row, w.rows);
    else
        RankFilterRow(window, window, rank, s.width, w.pad, row, w.rows);
}

// Feeds the row into the stage's cache and, when its window is ready, replaces the row by the
// stage's result.
bool RunStage(KolvestState& s, Stage stage, uint8_t* row, bool have)
{
    RowWindow& w = *WindowOf(s, stage);
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (!w.Feed(s.width, row, have))
        return false;
    switch (stage) {
    case Stage::Dab:
        RankRow(s, s.size, s.dabRank, w, row);
        break;
    case Stage::SecondRank:
        RankRow(s, s.size, s.secondRank, w, row);
        break;
    case Stage::Sharpen1:
        SharpenRow(s.full1024, s.width, s.planes, area, w.out, row, w.rows);
        break;
    case Stage::Sharpen2:
        SharpenRow(s.sharp1024, s.width, s.planes, area, w.out, row, w.rows);
        break;
    case Stage::Blur:
        if (s.planes == 3)
            BoxMeanRgbRow(kBlurWindow, kBlurWindow, s.width, w.pad, row, w.rows);
        else
            BoxMeanRow(kBlurWindow, kBlurWindow, s.width, w.pad, row, w.rows);
        break;
    case Stage::FinalRank: {
        const BrushType& type = kBrushTypes[s.type];
        RankRow(s, type.finalWindow, type.finalRank, w, row);
        break;
    }
    }
    return true;
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
}

void PrepareFilter()
{
    KolvestState& s = State();
    FreeBuffers();
    const lc::filter::FilterRect& area = GetWorkingRect();
    ResetCounters(s, area.top);
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;

    const int32_t size = s.size;
    const int32_t final = kBrushTypes[s.type].finalWindow;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = s.planes * (2 * (s.width + size) * size + (s.width + 2) * 2 +
                                          (s.width + final) * final + 12) +
                              7 * s.rowBytes;
}

void ComputeFilterSettings()
{
    KolvestState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they size windows and index tables.
    s.size = std::clamp<int32_t>(values.parameter[0], 1, kMaxWindow);
    s.type = std::clamp<int32_t>(values.parameter[1], 0, 5);
    const int32_t sharpness = std::clamp<int32_t>(values.parameter[2], 0, 40);
    const int32_t area = s.size * s.size;
    s.dabRank = std::max(1, static_cast<int32_t>(area * static_cast<double>(0.8f)));
    s.secondRank = std::max(1, area - s.dabRank);
    s.sharpness = sharpness * static_cast<double>(0.25f);
}

void StartFilter()
{
    KolvestState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const BrushType& type = kBrushTypes[s.type];
    bool allocated = AllocRows(s.work, 1, 0, s.width, s.planes) == 0 &&
                     s.dab.Allocate(s.size, s.size / 2, s.width, s.planes) &&
                     s.second.Allocate(s.size, s.size / 2, s.width, s.planes) &&
                     s.sharpen1.Allocate(kCrossDepth, 1, s.width, s.planes) &&
                     s.sharpen2.Allocate(kCrossDepth, 1, s.width, s.planes) &&
                     s.blur.Allocate(kBlurWindow, 1, s.width, s.planes);
    if (allocated && type.finalWindow > 0)
        allocated = s.final.Allocate(type.finalWindow, type.finalWindow / 2, s.width, s.planes);
    if (!allocated) {
        FailStart();
        return;
    }
    BuildScaleTable1024(1.0, s.full1024);
    BuildScaleTable1024(s.sharpness, s.sharp1024);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    ResetCounters(s, area.top);
}

void ContinueFilter()
{
    KolvestState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const row = s.work[0];

    bool have = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(row, record->inData, static_cast<size_t>(s.rowBytes));
        have = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }
    const BrushType& type = kBrushTypes[s.type];
    for (int32_t i = 0; i < type.stageCount; ++i)
        have = RunStage(s, type.stages[i], row, have);

    if (have) {
        if (record->outData)
            std::memcpy(record->outData, row, static_cast<size_t>(s.rowBytes));
        AdvanceRowProgress();
        AdvanceOutputRow(record, area);
    }

    (void)EndContinue(record);
}

void FinishFilter()
{
    FreeBuffers();
    EndFinish();
}

bool ReadDescriptorKeys(ScriptReader& reader)
{
    return ReadStandardKeys(reader, kKolvestKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kKolvestKeyMap);
}

}  // namespace lc::shell
