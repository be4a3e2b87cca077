// Airbrush speckle: every output pixel copies the source pixel at a random offset, and the
// offsets are smoothed by a median over their neighbourhood so that the speckles clump. All
// planes are copied together, so grey and RGB images are treated alike.
//
//   pass 0  source rows -> image block
//   pass 1  random offsets around each pixel -> pair median (n x n) -> copy from the block
//
// The offset rows are drawn one a call and always fed to the median's window; rows drawn past
// the bottom only drain it.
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
#include <cstring>
#include <initializer_list>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kObirvan.table;
const BuildKind kBuildKind = lc::effects::kObirvan.build;
const ParameterSlots kParameterSlots = lc::effects::kObirvan.slots;

namespace {

constexpr int32_t kPairBytes = 4;  // a 16-bit x and y per pixel
constexpr int32_t kMinLimit = 512;
constexpr int32_t kMaxSmoothness = 15;

// The spray factor of each radius 0-25.
constexpr float kSprayFactors[26] = {0.0f,  0.02f, 0.04f, 0.06f, 0.08f, 0.1f,  0.12f,
                                     0.14f, 0.16f, 0.18f, 0.2f,  0.22f, 0.24f, 0.26f,
                                     0.28f, 0.3f,  0.32f, 0.34f, 0.36f, 0.38f, 0.4f,
                                     0.5f,  0.6f,  0.7f,  0.8f,  1.0f};

struct ObirvanState {
    // Working values.
    double spray;
    int32_t window;  // n
    int32_t rank;    // of the y values
    int32_t rankX;   // of the x values
    int32_t limit;   // M
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t pass;
    int32_t offsetRow;  // the next offset row, absolute
    uint8_t* block[1];  // the whole image, rows one after the other
    uint8_t* out[1];    // W
    uint8_t* pairs[1];  // P
    RowWindow pairWindow;
    uint32_t* countsX;
    uint32_t* countsY;
    uint8_t amplitudes[256];
};

ObirvanState& State()
{
    static ObirvanState state;
    return state;
}

void FreeBuffers()
{
    ObirvanState& s = State();
    FreeRows(1, s.block);
    FreeRows(1, s.out);
    FreeRows(1, s.pairs);
    s.pairWindow.Free();
    for (uint32_t** counts : {&s.countsX, &s.countsY}) {
        FreeLocked(*counts);
        *counts = nullptr;
    }
}

// Pass 0: the source into the block.
void StoreImage(ObirvanState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (record->inRect.top >= area.bottom || record->inRect.bottom <= record->inRect.top ||
        !record->inData) {
        StopRequests(record);
        return;
    }
    PutRow(static_cast<const uint8_t*>(record->inData), s.block[0], record->inRect.top - area.top,
           s.rowBytes);
    AdvanceRowProgress();
    const int32_t next = record->inRect.top + 1;
    if (next < area.bottom) {
        record->inRect = RowOf(area, next);
        return;
    }
    record->inRect = lc::filter::FilterRect{};
    s.pass = 1;
}

// Pass 1: one offset row a call, one output row once its median window is complete.
void Spray(ObirvanState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    const int32_t w = s.width;
    int16_t* const pairs = reinterpret_cast<int16_t*>(s.pairs[0]);
    RandomOffsetsRow(pairs, s.offsetRow - area.top, w, s.amplitudes, s.limit - 1);
    ++s.offsetRow;
    if (!s.pairWindow.Feed(w, s.pairs[0], true))
        return;
    RankFilterPairRow(s.window, s.window, s.rankX, s.rank, w, s.pairWindow.pad, s.limit, pairs,
                      s.pairWindow.rows, s.countsX, s.countsY);
    DisplacedCopyRow(pairs, s.out[0], s.block[0], w, s.height, s.planes);
    if (record->outData)
        std::memcpy(record->outData, s.out[0], static_cast<size_t>(s.rowBytes));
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
    ObirvanState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;
    s.pass = 0;

    if (!BeginPrepare(s.height, 2))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        // The whole image is counted: held in 64 bits so that a large selection is refused
        // instead of its estimate wrapping round.
        const int64_t w = s.width, n = s.window;
        const int64_t space = n * (4 * w + n) + 4 * w + 8 * int64_t{s.limit} +
                              (int64_t{s.height} + 3) * s.rowBytes;
        record->bufferSpace = static_cast<int32_t>(std::min<int64_t>(space, INT32_MAX));
    }
}

void ComputeFilterSettings()
{
    ObirvanState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t radius = values.parameter[0];
    s.spray = radius >= 0 && radius <= 25 ? static_cast<double>(kSprayFactors[radius])
                                          : static_cast<double>(0.05f);
    const int32_t smoothness = values.parameter[1];
    if (smoothness >= 1 && smoothness <= kMaxSmoothness) {
        s.window = smoothness;
        s.rank = (smoothness * smoothness + 1) / 2;
    } else {
        s.window = 5;
        s.rank = 13;
    }
    // An even window reaches one column further left than right, so the lower of its two middle
    // x values is the column to the left: every pixel would be taken from its left neighbour and
    // the whole picture would move one pixel to the right, even with no spray at all. The upper
    // middle value keeps a pixel in its own column, as the lower one keeps it in its own row
    // (the window reaching one row further down). Obirvan.RadiusZeroKeepsOwnPositions shows it.
    s.rankX = s.window % 2 == 0 ? s.rank + 1 : s.rank;
    s.limit = std::max({s.width, s.height, kMinLimit});
}

void StartFilter()
{
    ObirvanState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t w = s.width;
    bool ok = AllocRows(s.out, 1, 0, w, s.planes) == 0 &&
              AllocRows(s.pairs, 1, 0, w, kPairBytes) == 0 &&
              AllocRows(s.block, 1, 0, w * s.height, s.planes) == 0 &&
              s.pairWindow.Allocate(s.window, s.window / 2, w, kPairBytes);
    const uint32_t countBytes = static_cast<uint32_t>(s.limit) * sizeof(uint32_t);
    for (uint32_t** counts : {&s.countsX, &s.countsY})
        ok = ok && (*counts = static_cast<uint32_t*>(AllocLocked(countBytes))) != nullptr;
    if (!ok) {
        FailStart();
        return;
    }
    BuildScaleTable(s.spray, s.amplitudes);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    s.offsetRow = area.top;
    s.pass = 0;
}

void ContinueFilter()
{
    ObirvanState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.block[0] || !s.pairWindow.rows[0] || !s.countsY) {
        RefuseContinueWithoutStart(record);
        return;
    }
    if (s.pass == 0)
        StoreImage(s, record);
    else
        Spray(s, record);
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
