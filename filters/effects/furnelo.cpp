// Refraction through a bumpy pane: the chosen texture is a height field, the slope of each
// pixel is bent by the law of refraction and the image is resampled at the displaced positions.
//
// Two passes. The first reads every source row into one block (the displacement may reach far
// up or down). The second makes one output row per call:
//
//   texture row -> box mean S x S -> box mean S x S -> slopes (2 rows) -> refracted offsets
//       -> box mean of the pairs S x S, twice -> sample the block at the pairs
#include "filters/effects/EffectTables.h"
#include "filters/shell/Displacement.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "filters/shell/Texture.h"
#include "filters/shell/WindowFilters.h"
#include "platform/filterhost/FilterInterface.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kFurnelo.table;
const BuildKind kBuildKind = lc::effects::kFurnelo.build;
const ParameterSlots kParameterSlots = lc::effects::kFurnelo.slots;

namespace {

constexpr int32_t kWorkRows = 2;
constexpr int32_t kPairBytes = 4;  // a 16-bit x and a 16-bit y
constexpr int32_t kSlopes = 511;   // slopes -255 ... 255

// The refraction ratio of each distortion setting 0-20.
constexpr float kRatios[21] = {0.9999f, 0.9975f, 0.995f, 0.9925f, 0.99f, 0.985f, 0.98f,
                               0.975f,  0.97f,   0.96f,  0.95f,   0.94f, 0.93f,  0.92f,
                               0.91f,   0.9f,    0.875f, 0.85f,   0.825f, 0.8f,  0.75f};

struct FurneloState {
    // Working values.
    double ratio;
    int32_t smooth;  // S
    int16_t invert;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    bool writing;  // false while the source rows are read in
    uint8_t* area;
    uint8_t* work[kWorkRows];   // T, and a spare row
    uint8_t* pairs[kWorkRows];  // P, and a spare row
    RowWindow smooth1;
    RowWindow smooth2;
    RowWindow pairs1;
    RowWindow pairs2;
    RowWindow slope2;
    float* table;
    bool started;
};

FurneloState& State()
{
    static FurneloState state;
    return state;
}

// Entry d + 255: the tangent of the angle by which a ray through a surface of slope d is bent,
// tan(theta - asin(k sin theta)) with theta = atan(d).
void BuildRefractionTable(double ratio, float* table)
{
    for (int32_t i = 0; i < kSlopes; ++i) {
        const long double theta = std::atan(static_cast<long double>(i - 255));
        const long double phi = std::asin(static_cast<long double>(ratio) * std::sin(theta));
        table[i] = static_cast<float>(std::tan(theta - phi));
    }
    table[255] = 0.0f;
}

int16_t PinPairValue(int64_t v)
{
    if (v <= 0)
        return 0;
    return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v);
}

// The pairs of output row y (from the working rectangle's top) from the smoothed heights of rows
// y and y + 1 in a 2-row window: each column moves by the refracted slope to its left neighbour
// and to the pixel above, scaled by its height.
void RefractionOffsetRow(const RowWindow& window, const float* table, int32_t width,
                         int32_t top, int16_t* pairs)
{
    const int32_t row = window.out - 1;
    const int32_t y = row - top;
    const uint8_t* here = window.Row(row) + window.pad;
    const uint8_t* below = window.Row(row + 1) + window.pad;
    for (int32_t x = 0; x < width; ++x) {
        const int32_t v = below[x];
        const int32_t dx = v - below[x - 1];
        const int32_t dy = v - here[x];
        const int64_t px = dx == 0 ? x
                                   : x + static_cast<int64_t>(
                                             static_cast<double>(table[dx + 255]) * v);
        const int64_t py = dy == 0 ? y
                                   : y + static_cast<int64_t>(
                                             static_cast<double>(table[dy + 255]) * v);
        pairs[2 * x] = PinPairValue(px);
        pairs[2 * x + 1] = PinPairValue(py);
    }
}

void FreeBuffers()
{
    FurneloState& s = State();
    FreeLocked(s.area);
    s.area = nullptr;
    FreeRows(kWorkRows, s.work);
    FreeRows(kWorkRows, s.pairs);
    s.smooth1.Free();
    s.smooth2.Free();
    s.pairs1.Free();
    s.pairs2.Free();
    s.slope2.Free();
    FreeLocked(s.table);
    s.table = nullptr;
    s.started = false;
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(8);
    SetUsesRefractTexture(true);
    SetRefractTextureSettings(3, 100, 0, "");
    SetRefractTextureDefaults(3, 100, 0);
}

void PrepareFilter()
{
    FurneloState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    ResetTextureState();
    s.writing = false;

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 2))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        const int64_t w = s.width;
        const int64_t space = 10 * (w + s.smooth) * s.smooth +
                              (static_cast<int64_t>(s.height) + 2) * s.rowBytes + 10 * w +
                              1002048;
        record->bufferSpace = static_cast<int32_t>(space > INT32_MAX ? INT32_MAX : space);
    }
}

void ComputeFilterSettings()
{
    FurneloState& s = State();
    ClampRefractTextureSettings();
    const CurrentValues& values = GetCurrentValues();
    const int32_t distortion = values.parameter[0];
    s.ratio = static_cast<double>(kRatios[distortion < 0 ? 0 : distortion > 20 ? 20 : distortion]);
    s.smooth = values.parameter[1] < 1 ? 1 : values.parameter[1];
    const TextureSettings& texture = values.texture;
    SelectRefractTexture(texture.type, texture.scaling);
    s.invert = texture.invert;
}

void StartFilter()
{
    FurneloState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int64_t areaBytes = static_cast<int64_t>(s.rowBytes) * s.height;
    const int32_t half = s.smooth / 2;
    if (areaBytes <= 0 || areaBytes > UINT32_MAX ||
        !(s.area = static_cast<uint8_t*>(AllocLocked(static_cast<uint32_t>(areaBytes)))) ||
        AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        AllocRows(s.pairs, kWorkRows, 0, s.width, kPairBytes) != 0 ||
        !s.smooth1.Allocate(s.smooth, half, s.width, 1) ||
        !s.smooth2.Allocate(s.smooth, half, s.width, 1) ||
        !s.pairs1.Allocate(s.smooth, half, s.width, kPairBytes) ||
        !s.pairs2.Allocate(s.smooth, half, s.width, kPairBytes) ||
        !s.slope2.Allocate(2, 1, s.width, 1) ||
        !(s.table = static_cast<float*>(AllocLocked(kSlopes * sizeof(float))))) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    BuildRefractionTable(s.ratio, s.table);
    if (LoadTexture() != 0) {
        FinishFilter();
        SetResult(lc::filter::kFilterResultReported);
        return;
    }
    s.started = true;
}

void ContinueFilter()
{
    FurneloState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.started) {
        StopRequests(record);
        SetResult(lc::filter::kFilterErrMemory);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();

    if (!s.writing) {
        if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
            record->inData) {
            const int32_t row = record->inRect.top - area.top;
            std::memcpy(s.area + static_cast<int64_t>(row) * s.rowBytes, record->inData,
                        static_cast<size_t>(s.rowBytes));
            AdvanceRowProgress();
            const int32_t next = record->inRect.top + 1;
            record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
            if (next >= area.bottom)
                s.writing = true;
        }
        EndContinue(record);
        return;
    }

    uint8_t* const texture = s.work[0];
    int16_t* const pairs = reinterpret_cast<int16_t*>(s.pairs[0]);
    const uint8_t* const pairBytes = s.pairs[0];

    bool fetched = false;
    if (s.smooth1.in < area.bottom) {
        GetTextureRow(texture, s.width, s.smooth1.in - area.top, s.invert);
        fetched = true;
    }
    bool smoothed = false;
    if (s.smooth1.Feed(s.width, texture, fetched)) {
        BoxMeanRow(s.smooth, s.smooth, s.width, s.smooth1.pad, texture, s.smooth1.rows);
        smoothed = true;
    }
    bool smoothedTwice = false;
    if (s.smooth2.Feed(s.width, texture, smoothed)) {
        BoxMeanRow(s.smooth, s.smooth, s.width, s.smooth2.pad, texture, s.smooth2.rows);
        smoothedTwice = true;
    }
    bool offsets = false;
    if (s.slope2.Feed(s.width, texture, smoothedTwice)) {
        RefractionOffsetRow(s.slope2, s.table, s.width, area.top, pairs);
        offsets = true;
    }
    bool meaned = false;
    if (s.pairs1.Feed(s.width, pairBytes, offsets)) {
        BoxMeanPairRow(s.smooth, s.smooth, s.width, s.pairs1.pad, pairs, s.pairs1.rows);
        meaned = true;
    }
    if (s.pairs2.Feed(s.width, pairBytes, meaned)) {
        BoxMeanPairRow(s.smooth, s.smooth, s.width, s.pairs2.pad, pairs, s.pairs2.rows);
        DisplacedSampleRow(pairs, texture, s.area, s.width, s.width, s.height, s.planes);
        if (record->outData)
            std::memcpy(record->outData, texture, static_cast<size_t>(s.rowBytes));
        AdvanceRowProgress();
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
