// Ink streaks: the image redrawn with fine ink strokes in one of four directions. Noise is drawn
// out into streaks by a median along a line (straight or slanted), added to the brightness, and
// the sum is cut at the level below which the asked share of the pixels lies, so that share
// becomes ink. Grey images come out black and white, RGB images in the foreground colour (ink)
// over the background colour (paper).
//
// Two passes over the host's output rows:
//   pass 0: noise -> streak median -> + brightness (saturated) -> histogram, output row (grey)
//   pass 1: output row -> threshold at the percentile -> [RGB: ink colour over paper colour]
// Between the passes an RGB output row holds the grey intermediate in its first width bytes.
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

const ParameterTable kParameterTable = lc::effects::kTundelo.table;
const BuildKind kBuildKind = lc::effects::kTundelo.build;
const ParameterSlots kParameterSlots = lc::effects::kTundelo.slots;

namespace {

// Keys in table order: stroke length (parameter 1), balance (parameter 3), direction (the combo,
// parameter 2).
constexpr ScriptKeyMap kTundeloKeyMap{{0, 2, 1}, 1};

constexpr int32_t kWorkRows = 3;
constexpr int32_t kRightDiagonal = 0;
constexpr int32_t kHorizontal = 1;
constexpr int32_t kLeftDiagonal = 2;
constexpr int32_t kVertical = 3;

struct TundeloState {
    // Working values from the current parameters.
    int32_t length;
    int32_t rank;
    int32_t direction;
    int32_t straightRows;
    int32_t straightPixels;
    int32_t slantedRows;
    int32_t inkPercent;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t pass;
    int32_t nextSource;  // pass 0: the next source row to read
    uint8_t* work[kWorkRows];
    RowWindow straight;
    RowWindow slanted;
    uint32_t histogram[256];
    uint8_t threshold8[256];
    uint8_t invert[256];
};

TundeloState& State()
{
    static TundeloState state;
    return state;
}

void FreeBuffers()
{
    TundeloState& s = State();
    FreeRows(kWorkRows, s.work);
    s.straight.Free();
    s.slanted.Free();
}

bool IsSlanted(int32_t direction)
{
    return direction == kRightDiagonal || direction == kLeftDiagonal;
}

// Pass 0: one noise row per call drawn into a streak; once the streak cache delivers, the
// source row of the same position is added to it and stored as the intermediate.
void ContinueStreaks(lc::filter::FilterRecord* record)
{
    TundeloState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const streak = s.work[0];
    uint8_t* const grey = s.work[1];

    FillRandomRow(streak, s.width);
    bool ready = false;
    if (IsSlanted(s.direction)) {
        if (s.slanted.Feed(s.width, streak, true)) {
            DiagonalRankFilterRow(s.slantedRows, 1, s.direction == kLeftDiagonal ? 1 : 0,
                                  s.rank, s.width, s.slanted.pad, area.top, s.slanted.out,
                                  streak, s.slanted.rows);
            ready = true;
        }
    } else if (s.straight.Feed(s.width, streak, true)) {
        RankFilterRow(s.straightRows, s.straightPixels, s.rank, s.width, s.straight.pad, streak,
                      s.straight.rows);
        ready = true;
    }
    if (!ready || s.nextSource >= area.bottom || !record->inData)
        return;

    std::memcpy(grey, record->inData, static_cast<size_t>(s.rowBytes));
    const int32_t greyBytes = s.planes == 3 ? s.width : s.rowBytes;
    if (s.planes == 3)
        RgbToGreyRow(grey, grey, s.width);
    AddRowsSaturated(grey, streak, greyBytes);
    AddRowToHistogram(s.histogram, grey, s.width);
    if (record->outData)
        std::memcpy(record->outData, grey, static_cast<size_t>(greyBytes));
    AdvanceRowProgress();

    s.nextSource += 1;
    if (s.nextSource < area.bottom) {
        record->inRect = RowOf(area, s.nextSource);
        record->outRect = record->inRect;
        return;
    }
    // The last source row is in: cut at the level below which the asked share lies.
    static_cast<void>(PercentileLevel(s.inkPercent, s.width, s.height, s.histogram,
                                      s.threshold8));
    s.pass = 1;
    record->outRect = RowOf(area, area.top);
    // An RGB run keeps asking for the source row beside the output row (its pixels are not
    // read); a grey run needs none.
    record->inRect = s.planes == 3 ? record->outRect : lc::filter::FilterRect{};
}

// Pass 1: each intermediate row cut into ink and paper.
void ContinueInk(lc::filter::FilterRecord* record)
{
    TundeloState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const mask = s.work[0];
    if (!record->outData)
        return;
    if (s.planes == 3) {
        uint8_t* const paper = s.work[1];
        uint8_t* const ink = s.work[2];
        std::memcpy(mask, record->outData, static_cast<size_t>(s.width));
        ApplyTable(mask, s.width, s.threshold8);
        ApplyTable(mask, s.width, s.invert);
        FillRowWithColor(ink, s.width, record->foreground.red, record->foreground.green,
                         record->foreground.blue);
        FillRowWithColor(paper, s.width, record->background.red, record->background.green,
                         record->background.blue);
        BlendRgbRowByMask(ink, mask, paper, s.width);
        std::memcpy(record->outData, paper, static_cast<size_t>(s.rowBytes));
    } else {
        std::memcpy(mask, record->outData, static_cast<size_t>(s.rowBytes));
        ApplyTable(mask, s.rowBytes, s.threshold8);
        std::memcpy(record->outData, mask, static_cast<size_t>(s.rowBytes));
    }
    AdvanceRowProgress();
    const int32_t next = record->outRect.top + 1;
    if (next < area.bottom) {
        record->outRect = RowOf(area, next);
        if (s.planes == 3)
            record->inRect = record->outRect;
    } else {
        StopRequests(record);
    }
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
    TundeloState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;
    s.pass = 0;
    s.nextSource = area.top;

    if (!BeginPrepare(s.height, 2))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = s.length * (s.width + 2 * (s.length / 2)) +
                              s.straightRows * (s.width + s.straightPixels) + 3 * s.rowBytes;
}

void ComputeFilterSettings()
{
    TundeloState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t length = values.parameter[0];
    if (length >= 1 && length <= 15) {
        s.length = length;
        s.rank = (length + 1) / 2;
    } else {
        s.length = 15;
        s.rank = 7;
    }
    s.direction = values.parameter[1];
    s.inkPercent = values.parameter[2];
    // The window a direction does not use is a single pixel.
    s.straightRows = 1;
    s.straightPixels = 1;
    s.slantedRows = 1;
    if (s.direction == kHorizontal) {
        s.straightPixels = s.length;
    } else if (s.direction == kVertical) {
        s.straightRows = s.length;
    } else {
        s.slantedRows = s.length;
    }
}

void StartFilter()
{
    TundeloState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        !s.slanted.Allocate(s.slantedRows, s.slantedRows / 2, s.width, 1) ||
        !s.straight.Allocate(s.straightRows, s.straightPixels / 2, s.width, 1)) {
        FailStart();
        return;
    }
    ClearHistogram(s.histogram);
    BuildInvertTable(s.invert);
    const lc::filter::FilterRect& area = GetWorkingRect();
    s.nextSource = area.top;
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    TundeloState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.work[0] || !s.straight.rows[0] || !s.slanted.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    if (s.pass == 0)
        ContinueStreaks(record);
    else
        ContinueInk(record);
    EndContinue(record);
}

void FinishFilter()
{
    FreeBuffers();
    EndFinish();
}

bool ReadDescriptorKeys(ScriptReader& reader)
{
    return ReadStandardKeys(reader, kTundeloKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kTundeloKeyMap);
}

}  // namespace lc::shell
