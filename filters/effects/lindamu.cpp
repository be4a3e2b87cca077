// Posterised image with dark edges: the brightness is cut down to a few levels and dark edges are
// drawn wherever an area is darker than its surroundings. The effect runs in passes and parks
// its one-plane results in the first width bytes of the host's output rows between them:
//
//   pass 1: source -> brightness -> 3x3 mean -+-> delay s/2 ----------------+
//                                             +-> s x s mean (surround) ----+-> max(0, surround -
//                                                 softened) = edge map -> output rows, histogram
//   pass 2: source -> brightness -> 3x3 mean -> posterise -> minus levels(edge map) -> output rows
//   pass 3 (RGB): the result becomes the value of each source colour.
//
// The levels table that stretches the edge map comes from the histogram of all of pass 1, which
// is why the subtraction waits for a second pass over the source.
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

const ParameterTable kParameterTable = lc::effects::kLindamu.table;
const BuildKind kBuildKind = lc::effects::kLindamu.build;
const ParameterSlots kParameterSlots = lc::effects::kLindamu.slots;

namespace {

constexpr int32_t kWorkRows = 4;
constexpr int32_t kSoftenDepth = 3;
constexpr int32_t kSoftenPad = 1;
constexpr int32_t kEdgePass = 1;
constexpr int32_t kPosterPass = 2;
constexpr int32_t kColourPass = 3;

struct LindamuState {
    // Working values.
    int32_t surround;     // s
    int32_t delay;        // d = s / 2
    double darkCut;       // per cent of the edge map taken to 0
    double lightCut;      // per cent taken to 255
    double posterFactor;  // q = 2^-(7 - posterisation)
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t pass;
    uint8_t* work[kWorkRows];  // W0 brightness, W1 delayed / edge, W2, W3
    RowWindow soften;          // 3 rows, pad 1
    RowWindow surroundCache;   // s rows, pad s / 2
    RowDelay softDelay;        // keeps the softened row level with its surround mean
    uint32_t histogram[256];
    uint8_t posterDown[256];   // Q1
    uint8_t posterUp[256];     // Q2
    uint8_t levels[256];       // L, built after pass 1
};

LindamuState& State()
{
    static LindamuState state;
    return state;
}

void FreeBuffers()
{
    LindamuState& s = State();
    FreeRows(kWorkRows, s.work);
    s.soften.Free();
    s.surroundCache.Free();
    s.softDelay.Free();
}

int32_t PassCount(int32_t planes)
{
    return planes == 3 ? kColourPass : kPosterPass;
}

// Takes the next source row as one-plane brightness into W0 and runs the softening window;
// true when W0 holds a softened row.
bool FetchSoftened(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area)
{
    LindamuState& s = State();
    uint8_t* const brightness = s.work[0];
    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        const uint8_t* source = static_cast<const uint8_t*>(record->inData);
        if (s.planes == 3)
            MaxChannelRow(source, brightness, s.width);
        else
            std::memcpy(brightness, source, static_cast<size_t>(s.width));
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }
    if (!s.soften.Feed(s.width, brightness, fetched))
        return false;
    BoxMeanRow(kSoftenDepth, kSoftenDepth, s.width, kSoftenPad, brightness, s.soften.rows);
    return true;
}

// Moves the output row down; after the last row of a pass the next pass starts over from the
// top, and after the last pass the requests stop.
void AdvanceOutput(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area)
{
    LindamuState& s = State();
    AdvanceRowProgress();
    const int32_t next = record->outRect.top + 1;
    if (next < area.bottom) {
        record->outRect = RowOf(area, next);
        if (s.pass == kColourPass)
            record->inRect = record->outRect;
        return;
    }
    if (s.pass == kEdgePass) {
        BuildAutoLevelsTable(s.darkCut, s.lightCut, s.width, s.height, s.histogram, s.levels);
        s.soften.Reset(area.top);
    }
    if (s.pass >= PassCount(s.planes)) {
        StopRequests(record);
        return;
    }
    ++s.pass;
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void RunEdgePass(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area)
{
    LindamuState& s = State();
    uint8_t* const brightness = s.work[0];
    uint8_t* const edge = s.work[1];
    const bool softened = FetchSoftened(record, area);
    const bool delayed = s.softDelay.Pass(s.width, brightness, edge, softened);
    if (!s.surroundCache.Feed(s.width, brightness, softened))
        return;
    BoxMeanRow(s.surround, s.surround, s.width, s.surround / 2, brightness,
               s.surroundCache.rows);
    if (!delayed)
        return;
    SubtractRowsClamped(edge, brightness, s.width);
    AddRowToHistogram(s.histogram, edge, s.width);
    if (record->outData)
        std::memcpy(record->outData, edge, static_cast<size_t>(s.width));
    AdvanceOutput(record, area);
}

void RunPosterPass(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area)
{
    LindamuState& s = State();
    uint8_t* const brightness = s.work[0];
    uint8_t* const edge = s.work[1];
    if (!FetchSoftened(record, area))
        return;
    ApplyTable(brightness, s.width, s.posterDown);
    ApplyTable(brightness, s.width, s.posterUp);
    uint8_t* const parked = static_cast<uint8_t*>(record->outData);
    if (parked)
        std::memcpy(edge, parked, static_cast<size_t>(s.width));
    else
        FillRow(edge, s.width, 0);
    ApplyTable(edge, s.width, s.levels);
    SubtractRowsClamped(edge, brightness, s.width);
    if (parked)
        std::memcpy(parked, edge, static_cast<size_t>(s.width));
    AdvanceOutput(record, area);
}

void RunColourPass(lc::filter::FilterRecord* record, const lc::filter::FilterRect& area)
{
    LindamuState& s = State();
    uint8_t* const value = s.work[0];
    uint8_t* const colour = s.work[1];
    uint8_t* const out = static_cast<uint8_t*>(record->outData);
    if (record->inData && out) {
        std::memcpy(colour, record->inData, static_cast<size_t>(s.rowBytes));
        std::memcpy(value, out, static_cast<size_t>(s.width));
        RgbToHsvRow(colour, s.width);
        PutChannelInRgbRow(value, colour, s.width, 2);
        HsvToRgbRow(colour, s.width);
        std::memcpy(out, colour, static_cast<size_t>(s.rowBytes));
    }
    AdvanceOutput(record, area);
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(10);
}

void PrepareFilter()
{
    LindamuState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();  // normally freed by FinishFilter already; clears the pointers
    s.pass = kEdgePass;

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, PassCount(s.planes)))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = (s.width + s.surround) * s.surround + (s.width + 3) * 3 +
                              s.delay * s.width + kWorkRows * s.rowBytes;
}

void ComputeFilterSettings()
{
    LindamuState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t thickness = values.parameter[0];
    const int32_t intensity = values.parameter[1];
    const int32_t poster = values.parameter[2];
    s.surround = thickness + 5;
    s.delay = s.surround / 2;
    s.darkCut = static_cast<double>(1.0f);
    s.lightCut = static_cast<double>(static_cast<float>(intensity));
    const int32_t shift = 7 - poster;
    s.posterFactor = (shift >= 0 && shift < 31)
                         ? static_cast<double>(1.0f / static_cast<float>(1 << shift))
                         : 1.0;
}

void StartFilter()
{
    LindamuState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        !s.soften.Allocate(kSoftenDepth, kSoftenPad, s.width, 1) ||
        !s.surroundCache.Allocate(s.surround, s.surround / 2, s.width, 1) ||
        !s.softDelay.Allocate(s.delay, s.width)) {
        FailStart();
        return;
    }
    ClearHistogram(s.histogram);
    BuildScaleTable(s.posterFactor, s.posterDown);
    BuildScaleTable(static_cast<double>(1.0f / static_cast<float>(s.posterFactor)), s.posterUp);
    s.pass = kEdgePass;
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    LindamuState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.work[0] || !s.soften.rows[0] || !s.surroundCache.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    switch (s.pass) {
    case kEdgePass:
        RunEdgePass(record, area);
        break;
    case kPosterPass:
        RunPosterPass(record, area);
        break;
    default:
        RunColourPass(record, area);
        break;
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
