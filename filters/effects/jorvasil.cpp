// Airbrush streaks: the image repainted with sprayed streaks in one of four directions. Every
// output pixel copies the source pixel at a random offset, and the offsets are smoothed by a
// median over a long, narrow window along the stroke, so that the spray runs in streaks. All
// planes of a pixel move together.
//
// The whole working rectangle is kept: pass 0 stores the source rows in one block, pass 1 makes
//   random offsets -> median of the offsets (straight or slanted 3-pixel-wide window)
//                  -> copy of the stored pixel at each offset (reflected at the edges)
// The random offsets come from the shared C run-time generator, which the effect never seeds.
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
#include <climits>
#include <cstdint>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kJorvasil.table;
const BuildKind kBuildKind = lc::effects::kJorvasil.build;
const ParameterSlots kParameterSlots = lc::effects::kJorvasil.slots;

namespace {

// Keys in table order: stroke length (parameter 1), spray radius (parameter 3), direction (the
// combo, parameter 2).
constexpr ScriptKeyMap kJorvasilKeyMap{{0, 2, 1}, 1};

constexpr int32_t kHorizontal = 1;
constexpr int32_t kLeftDiagonal = 2;
constexpr int32_t kVertical = 3;
constexpr int32_t kStrokeWidth = 3;
constexpr int32_t kPairBytes = 4;
constexpr int32_t kMinimumLimit = 512;

// The spray factor of each radius setting 0-25.
constexpr float kSprayFactors[26] = {0.06f, 0.08f, 0.1f, 0.12f, 0.14f, 0.16f, 0.18f,
                                     0.2f,  0.22f, 0.24f, 0.26f, 0.28f, 0.3f,  0.32f,
                                     0.34f, 0.36f, 0.38f, 0.4f, 0.5f,  0.6f,  0.7f,
                                     0.8f,  1.0f,  1.5f,  2.0f, 2.5f};
constexpr float kOutsideSprayFactor = 0.05f;

struct JorvasilState {
    // Working values from the current parameters.
    int32_t length;  // rows or pixels along the stroke
    int32_t rank;
    int32_t direction;
    int32_t straightRows, straightPixels;
    int32_t slantedRows, slantedPixels;
    double spray;
    int32_t limit;  // coordinates run 0 ... limit - 1
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t pass;
    int32_t offsetRow;  // absolute row of the next random offset row
    uint8_t* image[1];  // the working rectangle, rows one after the other
    uint8_t* output[1];
    uint8_t* pairs[1];
    RowWindow straight;
    RowWindow slanted;
    uint32_t* countsX;
    uint32_t* countsY;
    uint8_t amplitudes[256];
};

JorvasilState& State()
{
    static JorvasilState state;
    return state;
}

void FreeBuffers()
{
    JorvasilState& s = State();
    FreeRows(1, s.image);
    FreeRows(1, s.output);
    FreeRows(1, s.pairs);
    s.straight.Free();
    s.slanted.Free();
    FreeLocked(s.countsX);
    FreeLocked(s.countsY);
    s.countsX = nullptr;
    s.countsY = nullptr;
}

int32_t LoadComponent(const uint8_t* pair, int32_t component, int32_t countSize)
{
    int16_t v = 0;
    std::memcpy(&v, pair + 2 * component, sizeof v);
    return std::clamp<int32_t>(v, 0, countSize - 1);
}

// The smallest value whose cumulative count exceeds target, walked from *value, with *below the
// number of values under *value on entry and on exit.
int32_t WalkRank(const uint32_t* counts, int32_t target, int32_t* value, int32_t* below)
{
    int32_t v = *value;
    int32_t b = *below;
    while (b > target) {
        --v;
        b -= static_cast<int32_t>(counts[v]);
    }
    while (b + static_cast<int32_t>(counts[v]) <= target) {
        b += static_cast<int32_t>(counts[v]);
        ++v;
    }
    *value = v;
    *below = b;
    return v;
}

// The rank rule on a slanted count x n window of pair rows (four bytes a pixel, x first), each
// component with its own count array of countSize entries. The ring of `count` rows is placed as
// the slanted byte filters place it: absolute row r in slot (r - top) mod count, the output row
// nextOut - 1, a row k rows above it shifted k pixels right (flag 0) or left (flag 1). The rows
// need a pad of count / 2 + n / 2 pixels.
void DiagonalRankFilterPairRow(int32_t count, int32_t n, int32_t flag, int32_t rank,
                               int32_t width, int32_t countSize, int32_t pad, int32_t top,
                               int32_t nextOut, int16_t* out, uint8_t* const* window,
                               uint32_t* countsX, uint32_t* countsY)
{
    const int32_t margin = count / 2 + n / 2;
    if (count < 1 || count > kMaxRingRows || n < 1 || width < 1 || pad < margin ||
        countSize < 1 || !out || !window || !countsX || !countsY)
        return;
    const uint8_t* bases[kMaxRingRows];
    const int32_t y = nextOut - 1;
    const int32_t first = y - (count - 1) / 2;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t row = first + i;
        int32_t offset = count / 2 + y - row;
        if (flag != 0)
            offset = count - 1 - offset;
        const uint8_t* slot = window[RingSlot(row, top, count)];
        if (!slot)
            return;
        bases[i] = slot + (pad - margin + offset) * kPairBytes;
    }
    uint32_t* counts[2] = {countsX, countsY};
    for (uint32_t* c : counts)
        std::memset(c, 0, sizeof(uint32_t) * static_cast<size_t>(countSize));
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < n; ++j)
            for (int32_t c = 0; c < 2; ++c)
                ++counts[c][LoadComponent(bases[i] + j * kPairBytes, c, countSize)];
    const int32_t target = std::clamp(rank, 1, count * n) - 1;
    int32_t value[2] = {};
    int32_t below[2] = {};
    for (int32_t x = 0; x < width; ++x) {
        if (x > 0) {
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t* run = bases[i] + (x - 1) * kPairBytes;
                for (int32_t c = 0; c < 2; ++c) {
                    const int32_t gone = LoadComponent(run, c, countSize);
                    const int32_t come = LoadComponent(run + n * kPairBytes, c, countSize);
                    --counts[c][gone];
                    ++counts[c][come];
                    below[c] += static_cast<int32_t>(come < value[c]) -
                                static_cast<int32_t>(gone < value[c]);
                }
            }
        }
        out[2 * x] = static_cast<int16_t>(WalkRank(counts[0], target, &value[0], &below[0]));
        out[2 * x + 1] = static_cast<int16_t>(WalkRank(counts[1], target, &value[1], &below[1]));
    }
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
}

void PrepareFilter()
{
    JorvasilState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;
    s.pass = 0;
    s.offsetRow = area.top;

    if (!BeginPrepare(s.height, 2))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        // Counted in 64 bits and held at the largest estimate: a whole large image would wrap
        // a 32-bit product and slip under the host's limit.
        const int64_t slantedPad = s.slantedRows / 2 + s.slantedPixels / 2;
        const int64_t space =
            (static_cast<int64_t>(s.height) + 1) * s.rowBytes +
            4 * (s.slantedRows * (s.width + 2 * slantedPad) +
                 s.straightRows * static_cast<int64_t>(s.width + s.straightPixels) +
                 2 * static_cast<int64_t>(s.limit) + s.width);
        record->bufferSpace = static_cast<int32_t>(std::min<int64_t>(space, INT32_MAX));
    }
}

void ComputeFilterSettings()
{
    JorvasilState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t length = values.parameter[0];
    const int32_t radius = values.parameter[2];
    s.direction = values.parameter[1];
    s.length = length + 3;
    s.rank = (kStrokeWidth * length + 9 + 1) / 2;
    s.spray = (radius >= 0 && radius <= 25) ? static_cast<double>(kSprayFactors[radius])
                                            : static_cast<double>(kOutsideSprayFactor);
    s.straightRows = s.straightPixels = 1;
    s.slantedRows = s.slantedPixels = 1;
    if (s.direction == kHorizontal) {
        s.straightRows = kStrokeWidth;
        s.straightPixels = s.length;
    } else if (s.direction == kVertical) {
        s.straightRows = s.length;
        s.straightPixels = kStrokeWidth;
    } else {
        s.slantedRows = s.length;
        s.slantedPixels = kStrokeWidth;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    s.limit = std::max({area.right - area.left, area.bottom - area.top, kMinimumLimit});
}

void StartFilter()
{
    JorvasilState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const size_t countBytes = sizeof(uint32_t) * static_cast<size_t>(s.limit);
    // The image block is one allocation; one the row routines cannot address is refused.
    const int64_t blockBytes = static_cast<int64_t>(s.width) * s.height * s.planes;
    bool ok = blockBytes <= INT32_MAX && AllocRows(s.output, 1, 0, s.width, s.planes) == 0 &&
              AllocRows(s.pairs, 1, 0, s.width, kPairBytes) == 0 &&
              AllocRows(s.image, 1, 0, s.width * s.height, s.planes) == 0 &&
              s.straight.Allocate(s.straightRows, s.straightPixels / 2, s.width, kPairBytes) &&
              s.slanted.Allocate(s.slantedRows, s.slantedRows / 2 + s.slantedPixels / 2, s.width,
                                 kPairBytes);
    if (ok) {
        s.countsX = static_cast<uint32_t*>(AllocLocked(static_cast<uint32_t>(countBytes)));
        s.countsY = static_cast<uint32_t*>(AllocLocked(static_cast<uint32_t>(countBytes)));
        ok = s.countsX && s.countsY;
    }
    if (!ok) {
        FailStart();
        return;
    }
    BuildScaleTable(s.spray, s.amplitudes);
    const lc::filter::FilterRect& area = GetWorkingRect();
    s.offsetRow = area.top;
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    JorvasilState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.image[0] || !s.pairs[0] || !s.output[0] || !s.countsX || !s.countsY) {
        RefuseContinueWithoutStart(record);
        return;
    }
    // An abort stops the run before this call does any work.
    if (!EndContinue(record))
        return;
    const lc::filter::FilterRect& area = GetWorkingRect();

    if (s.pass == 0) {
        if (record->inData && record->inRect.bottom > record->inRect.top) {
            PutRow(static_cast<const uint8_t*>(record->inData), s.image[0],
                   record->inRect.top - area.top, s.rowBytes);
            AdvanceRowProgress();
        }
        const int32_t next = record->inRect.top + 1;
        if (next < area.bottom) {
            record->inRect = RowOf(area, next);
        } else {
            s.pass = 1;
            record->inRect = lc::filter::FilterRect{};
        }
        return;
    }

    int16_t* const pairs = reinterpret_cast<int16_t*>(s.pairs[0]);
    RandomOffsetsRow(pairs, s.offsetRow - area.top, s.width, s.amplitudes, s.limit - 1);
    s.offsetRow += 1;
    bool ready = false;
    if (s.direction == kHorizontal || s.direction == kVertical) {
        if (s.straight.Feed(s.width, s.pairs[0], true)) {
            RankFilterPairRow(s.straightRows, s.straightPixels, s.rank, s.width, s.straight.pad,
                              s.limit, pairs, s.straight.rows, s.countsX, s.countsY);
            ready = true;
        }
    } else if (s.slanted.Feed(s.width, s.pairs[0], true)) {
        DiagonalRankFilterPairRow(s.slantedRows, s.slantedPixels,
                                  s.direction == kLeftDiagonal ? 1 : 0, s.rank, s.width, s.limit,
                                  s.slanted.pad, area.top, s.slanted.out, pairs, s.slanted.rows,
                                  s.countsX, s.countsY);
        ready = true;
    }
    if (!ready)
        return;
    DisplacedCopyRow(pairs, s.output[0], s.image[0], s.width, s.height, s.planes);
    if (record->outData)
        std::memcpy(record->outData, s.output[0], static_cast<size_t>(s.rowBytes));
    AdvanceRowProgress();
    AdvanceOutputRow(record, area);
}

void FinishFilter()
{
    FreeBuffers();
    EndFinish();
}

bool ReadDescriptorKeys(ScriptReader& reader)
{
    return ReadStandardKeys(reader, kJorvasilKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kJorvasilKeyMap);
}

}  // namespace lc::shell
