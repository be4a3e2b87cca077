// Wave displacement: the image as seen through a water surface. A field of random blobs (the
// minimum of noise over a window of the wave size) is level-stretched and smoothed, and its
// brightness differences move every pixel; the output pixel is copied from the moved position
// of the stored image.
//
//   pass 1  source rows -> image store
//   pass 2  noise -> blob minimum (s x s) -> histogram (for the levels)
//   pass 3  noise -> blob minimum -> levels -> mean 3 x 3 -> mean 3 x 3 -> gradient pairs
//             -> keep the share f of the own coordinate -> pair mean 3 x 3 -> pair mean 3 x 3
//             -> copy from the image store at the pair -> output
//
// Pass 3 draws its noise afresh: pass 2 only fixes the levels.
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

const ParameterTable kParameterTable = lc::effects::kHostima.table;
const BuildKind kBuildKind = lc::effects::kHostima.build;
const ParameterSlots kParameterSlots = lc::effects::kHostima.slots;

namespace {

constexpr int32_t kPairRows = 2;
constexpr int32_t kPairBytes = 4;  // a 16-bit x and y per pixel
constexpr int32_t kGradientTable = 511;
constexpr int32_t kMinTableEntries = 512;

// The share of its own coordinate a pixel keeps, by magnitude 0-20.
constexpr float kKeepFactors[21] = {1.0f,   0.995f, 0.9925f, 0.99f, 0.9875f, 0.985f, 0.9825f,
                                    0.98f,  0.975f, 0.97f,   0.965f, 0.96f,  0.95f,  0.94f,
                                    0.93f,  0.91f,  0.89f,   0.87f,  0.85f,  0.83f,  0.8f};

struct HostimaState {
    // Working values.
    int32_t blob;  // s
    double keep;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t pass;
    uint8_t* store[1];             // the whole image, rows one after the other
    uint8_t* noise[1];             // N: noise, blob field and finally the output row
    uint8_t* pairRows[kPairRows];  // P0 displacement, P1 coordinates
    RowWindow blobs;
    RowWindow smooth[2];
    RowWindow gradient;
    RowWindow pairMean[2];
    // Tables.
    int32_t entries;
    uint16_t* keepA;
    uint16_t* keepB;
    int16_t gradientX[kGradientTable];
    int16_t gradientY[kGradientTable];
    uint32_t histogram[256];
    uint8_t levels[256];
};

HostimaState& State()
{
    static HostimaState state;
    return state;
}

int16_t* Pairs(uint8_t* row) { return reinterpret_cast<int16_t*>(row); }

void FreeBuffers()
{
    HostimaState& s = State();
    FreeRows(1, s.store);
    FreeRows(1, s.noise);
    FreeRows(kPairRows, s.pairRows);
    for (RowWindow* w : {&s.blobs, &s.smooth[0], &s.smooth[1], &s.gradient, &s.pairMean[0],
                         &s.pairMean[1]})
        w->Free();
    for (uint16_t** table : {&s.keepA, &s.keepB}) {
        FreeLocked(*table);
        *table = nullptr;
    }
}

bool AllocateBuffers(HostimaState& s)
{
    const int32_t w = s.width;
    bool ok = AllocRows(s.store, 1, 0, w * s.height, s.planes) == 0 &&
              AllocRows(s.noise, 1, 0, w, s.planes) == 0 &&
              AllocRows(s.pairRows, kPairRows, 0, w, kPairBytes) == 0 &&
              s.blobs.Allocate(s.blob, s.blob / 2, w, 1) && s.gradient.Allocate(2, 1, w, 1);
    for (RowWindow& m : s.smooth)
        ok = ok && m.Allocate(3, 1, w, 1);
    for (RowWindow& m : s.pairMean)
        ok = ok && m.Allocate(3, 1, w, kPairBytes);
    if (!ok)
        return false;
    s.entries = std::max({s.width, s.height, kMinTableEntries});
    const uint32_t bytes = static_cast<uint32_t>(s.entries) * sizeof(uint16_t);
    for (uint16_t** table : {&s.keepA, &s.keepB}) {
        *table = static_cast<uint16_t*>(AllocLocked(bytes));
        if (!*table)
            return false;
    }
    return true;
}

// One blob row: fresh noise every call, the rows past the bottom only drain the window. True
// when a blob row is in N.
bool BlobRow(HostimaState& s)
{
    FillRandomRow(s.noise[0], s.width);
    if (!s.blobs.Feed(s.width, s.noise[0], true))
        return false;
    RankFilterRow(s.blob, s.blob, 1, s.width, s.blobs.pad, s.noise[0], s.blobs.rows);
    return true;
}

// Pass 1: the source into the store.
void StoreImage(HostimaState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (record->inRect.top >= area.bottom || record->inRect.bottom <= record->inRect.top ||
        !record->inData) {
        StopRequests(record);
        return;
    }
    PutRow(static_cast<const uint8_t*>(record->inData), s.store[0], record->inRect.top - area.top,
           s.rowBytes);
    AdvanceRowProgress();
    const int32_t next = record->inRect.top + 1;
    if (next < area.bottom) {
        record->inRect = RowOf(area, next);
        return;
    }
    record->inRect = lc::filter::FilterRect{};
    s.pass = 2;
}

// Pass 2: the histogram of the blob field.
void MeasureBlobs(HostimaState& s)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (!BlobRow(s))
        return;
    AddRowToHistogram(s.histogram, s.noise[0], s.width);
    AdvanceRowProgress();
    if (s.blobs.out < area.bottom)
        return;
    BuildAutoLevelsTable(static_cast<double>(1.0f), static_cast<double>(1.0f), s.width, s.height,
                         s.histogram, s.levels);
    s.blobs.Reset(area.top);
    s.pass = 3;
}

// Pass 3: one output row once the displacement of its row is complete.
void Displace(HostimaState& s, lc::filter::FilterRecord* record)
{
    const lc::filter::FilterRect& area = GetWorkingRect();
    const int32_t w = s.width;
    uint8_t* const n = s.noise[0];
    int16_t* const moves = Pairs(s.pairRows[0]);
    int16_t* const coordinates = Pairs(s.pairRows[1]);

    bool ready = BlobRow(s);
    if (ready)
        ApplyTable(n, w, s.levels);
    for (RowWindow& m : s.smooth)
        if ((ready = m.Feed(w, n, ready)))
            BoxMeanRow(3, 3, w, 1, n, m.rows);
    if ((ready = s.gradient.Feed(w, n, ready))) {
        GradientOffsetRow(s.gradient.rows, area.top, s.gradient.out, w, 1, s.gradientX,
                          s.gradientY, moves);
        InitCoordinateRow(coordinates, w, s.gradient.out - 1 - area.top);
        MixRows16(moves, coordinates, 2 * w, s.keepA, s.keepB, s.entries);
    }
    for (RowWindow& m : s.pairMean)
        if ((ready = m.Feed(w, s.pairRows[0], ready)))
            BoxMeanPairRow(3, 3, w, 1, moves, m.rows);
    if (!ready)
        return;
    DisplacedCopyRow(moves, n, s.store[0], w, s.height, s.planes);
    if (record->outData)
        std::memcpy(record->outData, n, static_cast<size_t>(s.rowBytes));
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
    HostimaState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;
    s.pass = 1;

    if (!BeginPrepare(s.height, 3))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        // The whole image is counted: held in 64 bits so that a large selection is refused
        // instead of its estimate wrapping round.
        const int64_t w = s.width;
        const int64_t space = 2 * (4 * w + 3) * 3 + 2 * (w + 3) * 3 + (w + s.blob) * s.blob +
                              (int64_t{s.height} + 3) * s.rowBytes +
                              4 * int64_t{std::max({s.width, s.height, kMinTableEntries})} +
                              10 * w + 4;
        record->bufferSpace = static_cast<int32_t>(std::min<int64_t>(space, INT32_MAX));
    }
}

void ComputeFilterSettings()
{
    HostimaState& s = State();
    const CurrentValues& values = GetCurrentValues();
    s.blob = values.parameter[0];
    const int32_t magnitude = values.parameter[1];
    s.keep = magnitude >= 0 && magnitude <= 20 ? static_cast<double>(kKeepFactors[magnitude])
                                               : 1.0;
}

void StartFilter()
{
    HostimaState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!AllocateBuffers(s)) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    ClearHistogram(s.histogram);
    BuildSplitTables16(s.keep, s.entries, s.keepA, s.keepB);
    BuildGradientOffsetTables(512, 512, s.gradientX, s.gradientY);
    s.pass = 1;
}

void ContinueFilter()
{
    HostimaState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.store[0] || !s.pairRows[kPairRows - 1] || !s.pairMean[1].rows[0] || !s.keepB) {
        RefuseContinueWithoutStart(record);
        return;
    }
    if (s.pass == 1)
        StoreImage(s, record);
    else if (s.pass == 2)
        MeasureBlobs(s);
    else
        Displace(s, record);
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
