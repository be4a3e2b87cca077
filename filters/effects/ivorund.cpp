// Flat knife painting: the brightness is replaced by the most frequent value of a square window,
// one to three times, and optionally softened by a weighted cross. RGB images paint the largest
// channel and take their colour from a box-blurred copy whose value is replaced by the painted
// brightness.
//
//   grey:  source -> mode (k x k) [-> mode -> mode] [-> soften] -> output
//   RGB:   max channel -> mode [-> mode -> mode] --------------------+-> value of -> [soften]
//          source -> box mean (k x k) [-> delay k/2 -> delay k/2] ---+
//
// Each further mode pass answers k/2 rows after the one before, so the colour row waits k/2 rows
// per pass in its delay lines and meets the brightness in the call that finishes it.
//
// The mode and the colour mean are this file's own sliding windows, with the results of the
// shell's ModeFilterRow and BoxMeanRgbRow: the mode keeps the set of levels of every count so
// that it never searches, and the mean carries its column sums from one row to the next. On a
// large image they are what the effect spends its time on.
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "platform/filterhost/FilterInterface.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kIvorund.table;
const BuildKind kBuildKind = lc::effects::kIvorund.build;
const ParameterSlots kParameterSlots = lc::effects::kIvorund.slots;

namespace {

constexpr int32_t kWorkRows = 6;
constexpr int32_t kMaxWindow = 50;
constexpr int32_t kMaxDelay = kMaxWindow / 2;
constexpr int32_t kMaxPasses = 3;
constexpr int32_t kSoftDepth = 3;
constexpr int32_t kNoSoftening = 11;

struct Window {
    uint8_t* rows[kMaxWindow];
    int32_t depth;
    int32_t planes;
    int32_t in;
    int32_t out;
};

struct Delay {
    uint8_t* rows[kMaxDelay];
    int32_t delay;
    int32_t planes;
    int32_t in;
    int32_t out;
};

// The histogram of a mode window together with, for every count, the set of levels counted that
// often. The most frequent value with the lowest-value tie rule is then the lowest level of the
// set of the largest count, found in constant time after each one-pixel step; a plain histogram
// has to be searched again whenever the value in the lead loses a pixel, which on a textured
// image happens at most steps.
struct ModeCounts {
    uint16_t counts[256];
    // sets[w][c]: levels 64 w ... 64 w + 63 counted c times, one bit each. Every level's bit is
    // in the set of its count; counts reach window + 1 for a moment within a step. A level's
    // two neighbouring counts sit side by side, so a step of one touches one cache line.
    uint64_t sets[4][kMaxWindow * kMaxWindow + 2];
    int32_t most;  // never below the largest count; settled by SettleMost after each step
};

inline void RaiseLevel(ModeCounts& m, int32_t v)
{
    const uint32_t c = m.counts[v]++;
    const uint64_t bit = uint64_t{1} << (v & 63);
    uint64_t* sets = m.sets[v >> 6];
    sets[c] &= ~bit;
    sets[c + 1] |= bit;
    m.most = std::max(m.most, static_cast<int32_t>(c + 1));
}

inline void LowerLevel(ModeCounts& m, int32_t v)
{
    const uint32_t c = m.counts[v]--;
    const uint64_t bit = uint64_t{1} << (v & 63);
    uint64_t* sets = m.sets[v >> 6];
    sets[c] &= ~bit;
    sets[c - 1] |= bit;
}

// Brings `most` down to the largest count (the window is never empty after a step).
inline void SettleMost(ModeCounts& m)
{
    while ((m.sets[0][m.most] | m.sets[1][m.most] | m.sets[2][m.most] | m.sets[3][m.most]) == 0)
        --m.most;
}

inline int32_t LowestMostFrequent(const ModeCounts& m)
{
    for (int32_t w = 0; w < 4; ++w)
        if (const uint64_t set = m.sets[w][m.most]; set != 0)
            return w * 64 + std::countr_zero(set);
    return 0;
}

// The most frequent value of each k x k window of one-plane padded rows (pad >= k / 2), among
// equally frequent values the lowest: the result of ModeFilterRow, in constant time per step.
void SlidingModeRow(ModeCounts& m, int32_t k, int32_t width, int32_t pad, uint8_t* out,
                    uint8_t* const* window)
{
    const uint8_t* bases[kMaxWindow];
    for (int32_t i = 0; i < k; ++i)
        bases[i] = window[i] + (pad - k / 2);
    for (int32_t v = 0; v < 256; ++v)  // clears every bit that is set
        m.sets[v >> 6][m.counts[v]] = 0;
    std::memset(m.counts, 0, sizeof m.counts);
    m.most = 0;
    for (int32_t i = 0; i < k; ++i)
        for (int32_t j = 0; j < k; ++j)
            RaiseLevel(m, bases[i][j]);
    out[0] = static_cast<uint8_t>(LowestMostFrequent(m));
    for (int32_t x = 1; x < width; ++x) {
        for (int32_t i = 0; i < k; ++i) {
            const int32_t gone = bases[i][x - 1];
            const int32_t come = bases[i][x - 1 + k];
            if (gone == come)
                continue;
            RaiseLevel(m, come);
            LowerLevel(m, gone);
        }
        SettleMost(m);
        out[x] = static_cast<uint8_t>(LowestMostFrequent(m));
    }
}

// The integer mean of each k x k window of RGB padded rows, channel by channel: the result of
// BoxMeanRgbRow. `sums` holds the sum of the window's k rows for each byte of the padded row;
// the caller builds it once (AddRowToColumnSums over the first window) and then moves it down a
// row at a time (MoveColumnSums), so that each output row costs one pass over one row instead of
// k. One running sum per channel then slides along the row.
void AddRowToColumnSums(uint16_t* sums, const uint8_t* row, int32_t bytes)
{
    for (int32_t j = 0; j < bytes; ++j)
        sums[j] = static_cast<uint16_t>(sums[j] + row[j]);
}

void MoveColumnSums(uint16_t* sums, const uint8_t* entering, const uint8_t* leaving,
                    int32_t bytes)
{
    for (int32_t j = 0; j < bytes; ++j)
        sums[j] = static_cast<uint16_t>(sums[j] + entering[j] - leaving[j]);
}

void SlideBoxMeanRgb(const uint16_t* sums, int32_t k, int32_t width, int32_t pad, uint8_t* out)
{
    // sum / area as (sum x ceil(2^32 / area)) >> 32: exact for sums below 2^20 (255 x 2500 is
    // below that) as long as the area is below 2^12, which a 50 x 50 window is.
    const uint64_t area = static_cast<uint64_t>(k) * k;
    const uint64_t reciprocal = ((uint64_t{1} << 32) + area - 1) / area;
    const uint16_t* first = sums + (pad - k / 2) * 3;
    uint64_t sum[3] = {0, 0, 0};
    for (int32_t j = 0; j < k; ++j)
        for (int32_t c = 0; c < 3; ++c)
            sum[c] += first[j * 3 + c];
    for (int32_t c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>((sum[c] * reciprocal) >> 32);
    for (int32_t x = 1; x < width; ++x) {
        const uint16_t* leave = first + (x - 1) * 3;
        const uint16_t* enter = leave + k * 3;
        for (int32_t c = 0; c < 3; ++c) {
            sum[c] += static_cast<uint64_t>(enter[c]) - leave[c];
            out[x * 3 + c] = static_cast<uint8_t>((sum[c] * reciprocal) >> 32);
        }
    }
}

struct IvorundState {
    // Working values.
    int32_t stroke;     // k
    int32_t passes;     // P
    int32_t weight;     // w; softening only below 11
    int32_t colourDelay[2];
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0 brightness, W2 colour, W3 and W4 the delayed colour
    Window pass[kMaxPasses];
    Window colour;
    Window soften;
    Delay delay[2];
    uint16_t* columnSums;  // the colour blur's column sums, 3 per padded pixel
    bool haveSums;         // columnSums holds the sums of the colour window last answered
    uint8_t* leaving[1];   // the colour row the next window gives up, kept before it is replaced
    ModeCounts mode;
};

IvorundState& State()
{
    static IvorundState state;
    return state;
}

lc::filter::FilterRect RowOf(const lc::filter::FilterRect& area, int32_t row)
{
    lc::filter::FilterRect r = area;
    r.top = static_cast<int16_t>(row);
    r.bottom = static_cast<int16_t>(row + 1);
    return r;
}

bool AllocWindow(Window& w, int32_t depth, int32_t planes, int32_t width)
{
    w.depth = depth;
    w.planes = planes;
    return AllocRows(w.rows, depth, depth / 2, width, planes) == 0;
}

bool AllocDelay(Delay& d, int32_t delay, int32_t planes, int32_t width)
{
    d.delay = delay;
    d.planes = planes;
    return delay == 0 || AllocRows(d.rows, delay, 0, width, planes) == 0;
}

bool Feed(Window& w, int32_t width, const uint8_t* row, bool have)
{
    const int32_t half = w.depth / 2;
    return FeedRowCache(half, half, w.depth, width, GetWorkingRect(), &w.in, &w.out, w.planes,
                        row, w.rows, have ? 1 : 0) != 0;
}

bool Pass(Delay& d, int32_t width, const uint8_t* row, uint8_t* dest, bool have)
{
    return DelayRows(d.delay, width * d.planes, GetWorkingRect(), &d.in, &d.out, row, dest, d.rows,
                     have ? 1 : 0) != 0;
}

void ResetCounters(IvorundState& s, int32_t top)
{
    for (Window& w : s.pass)
        w.in = w.out = top;
    s.colour.in = s.colour.out = s.soften.in = s.soften.out = top;
    for (Delay& d : s.delay)
        d.in = d.out = top;
}

void FreeBuffers()
{
    IvorundState& s = State();
    FreeRows(kWorkRows, s.work);
    for (Window& w : s.pass)
        FreeRows(kMaxWindow, w.rows);
    FreeRows(kMaxWindow, s.colour.rows);
    FreeRows(kMaxWindow, s.soften.rows);
    for (Delay& d : s.delay)
        FreeRows(kMaxDelay, d.rows);
    FreeLocked(s.columnSums);
    s.columnSums = nullptr;
    s.haveSums = false;
    FreeRows(1, s.leaving);
}

bool Softens(const IvorundState& s) { return s.weight < kNoSoftening; }

bool HaveBuffers(const IvorundState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (int32_t i = 0; i < s.passes; ++i)
        if (!s.pass[i].rows[0])
            return false;
    if (s.planes == 3) {
        if (!s.colour.rows[0] || !s.columnSums || !s.leaving[0])
            return false;
        for (int32_t i = 0; i < 2; ++i)
            if (s.colourDelay[i] > 0 && !s.delay[i].rows[0])
                return false;
    }
    return !Softens(s) || s.soften.rows[0];
}

void StopRequests(lc::filter::FilterRecord* record)
{
    record->inRect = lc::filter::FilterRect{};
    record->outRect = lc::filter::FilterRect{};
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(26);
}

void PrepareFilter()
{
    IvorundState& s = State();
    FreeBuffers();
    const lc::filter::FilterRect& area = GetWorkingRect();
    ResetCounters(s, area.top);
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    int32_t done = 0;
    int32_t total = 0;
    ComputeProgressTotal(static_cast<int16_t>(s.height), 1, &done, &total);
    ResetProgress(total);

    if (!IsPreviewMode()) {
        LoadParameters();
        if (const int16_t err = ReadEffectScripting(); err != 0) {
            SetResult(err);
            return;
        }
    }
    ClampCurrentParameters();
    ComputeFilterSettings();

    const int32_t k = s.stroke;
    int32_t space = 0;
    for (int32_t i = 0; i < kMaxPasses; ++i) {
        const int32_t ki = i < s.passes ? k : 0;
        space += (s.width + ki) * ki;
    }
    space += (s.colourDelay[0] + s.colourDelay[1] + 6) * s.rowBytes + (3 * k + s.rowBytes) * k;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = space;
}

void ComputeFilterSettings()
{
    IvorundState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they size the windows.
    const int32_t size = std::clamp<int32_t>(values.parameter[0], 1, kMaxWindow);
    const int32_t detail = std::clamp<int32_t>(values.parameter[1], 1, 3);
    const int32_t softness = std::clamp<int32_t>(values.parameter[2], 0, 10);
    s.stroke = size;
    s.passes = 4 - detail;
    s.weight = kNoSoftening - softness;
    const bool rgb = GetPlanes() == 3;
    s.colourDelay[0] = rgb && s.passes >= 2 ? size / 2 : 0;
    s.colourDelay[1] = rgb && s.passes >= 3 ? size / 2 : 0;
}

void StartFilter()
{
    IvorundState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    bool allocated = AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0;
    for (int32_t i = 0; allocated && i < s.passes; ++i)
        allocated = AllocWindow(s.pass[i], s.stroke, 1, s.width);
    if (allocated && s.planes == 3)
        allocated = AllocWindow(s.colour, s.stroke, 3, s.width) &&
                    AllocDelay(s.delay[0], s.colourDelay[0], 3, s.width) &&
                    AllocDelay(s.delay[1], s.colourDelay[1], 3, s.width);
    if (allocated && s.planes == 3) {
        const uint32_t sumBytes = static_cast<uint32_t>((s.width + s.stroke) * 3 * 2);
        s.columnSums = static_cast<uint16_t*>(AllocLocked(sumBytes));
        allocated = s.columnSums != nullptr &&
                    AllocRows(s.leaving, 1, s.stroke / 2, s.width, 3) == 0;
        s.haveSums = false;
    }
    if (allocated && Softens(s))
        allocated = AllocWindow(s.soften, kSoftDepth, s.planes, s.width);
    if (!allocated) {
        FinishFilter();
        SetResult(lc::filter::kFilterErrMemory);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    ResetCounters(s, area.top);
}

void ContinueFilter()
{
    IvorundState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        // Continue without a successful start: ask for nothing more instead of touching rows.
        StopRequests(record);
        SetResult(lc::filter::kFilterErrMemory);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    const bool rgb = s.planes == 3;
    const int32_t k = s.stroke;
    uint8_t* const bright = s.work[0];
    uint8_t* const colour[3] = {s.work[2], s.work[3], s.work[4]};

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(bright, record->inData, static_cast<size_t>(s.rowBytes));
        if (rgb) {
            std::memcpy(colour[0], bright, static_cast<size_t>(s.rowBytes));
            MaxChannelRow(colour[0], bright, s.width);
        }
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    // The mode passes, each fed with the row the one before finished; the colour follows.
    bool have = fetched;
    for (int32_t i = 0; i < s.passes; ++i) {
        if (rgb && i == 0) {
            const bool modeReady = Feed(s.pass[0], s.width, bright, have);
            // The ring row the cache fills next holds the row its next window gives up.
            const int32_t paddedBytes = (s.width + 2 * (k / 2)) * 3;
            uint8_t* const next = WindowRow(s.colour.rows, k, area.top, s.colour.in);
            if (s.haveSums)
                std::memcpy(s.leaving[0], next, static_cast<size_t>(paddedBytes));
            if (Feed(s.colour, s.width, colour[0], have) && modeReady) {
                if (s.haveSums) {
                    MoveColumnSums(s.columnSums, next, s.leaving[0], paddedBytes);
                } else {
                    std::memset(s.columnSums, 0, static_cast<size_t>(paddedBytes) * 2);
                    for (int32_t r = 0; r < k; ++r)
                        AddRowToColumnSums(s.columnSums, s.colour.rows[r], paddedBytes);
                    s.haveSums = true;
                }
                SlideBoxMeanRgb(s.columnSums, k, s.width, k / 2, colour[0]);
            }
            have = modeReady;
        } else {
            if (rgb)
                (void)Pass(s.delay[i - 1], s.width, colour[i - 1], colour[i], have);
            have = Feed(s.pass[i], s.width, bright, have);
        }
        if (have)
            SlidingModeRow(s.mode, k, s.width, k / 2, bright, s.pass[i].rows);
    }
    if (have && rgb) {
        uint8_t* const painted = colour[s.passes - 1];
        RgbToHsvRow(painted, s.width);
        PutChannelInRgbRow(bright, painted, s.width, 2);
        HsvToRgbRow(painted, s.width);
        std::memcpy(bright, painted, static_cast<size_t>(s.rowBytes));
    }

    if (Softens(s)) {
        have = Feed(s.soften, s.width, bright, have);
        if (have)
            SmoothCrossRow(s.weight, s.width, s.planes, area, s.soften.out, bright,
                           s.soften.rows);
    }

    if (have) {
        if (record->outData)
            std::memcpy(record->outData, bright, static_cast<size_t>(s.rowBytes));
        AdvanceRowProgress();
        const int32_t next = record->outRect.top + 1;
        if (next < area.bottom)
            record->outRect = RowOf(area, next);
        else
            StopRequests(record);
    }

    if (ReportProgress() != 0) {
        SetResult(lc::filter::kFilterResultReported);
        StopRequests(record);
    }
}

void FinishFilter()
{
    FreeBuffers();
    if (!IsPreviewMode()) {
        if (const int16_t err = WriteEffectScripting(); err != 0)
            SetResult(err);
    }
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
