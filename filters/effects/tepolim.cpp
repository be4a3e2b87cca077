// Smudged dark-stick drawing: the places darker than their surroundings are found, widened
// along a rising diagonal and laid over a mid-grey ground; the drawing is softened, smeared
// along both diagonals, sharpened and mapped through a light/dark ramp. RGB images are drawn
// in the foreground colour on the background colour.
//
//   grey --delay c--------------------+
//   grey -> b x b mean ---------------+-> mean - pixel -> gain 65 -> widen (9 x 3 rising) = m
//   grey --delay c + 4------------------------------------------------------------------+
//   mid grey <- the grey image where m is set <------------------------------------------+
//     -> 3 x 3 mean -> rising + falling smear (15 x 2), averaged -> sharpen -> ramp
//     -> 2 x 2 mean -> [RGB: foreground where dark, background where light] -> output
//
// c is the stroke thickness: the delays keep the grey image level with the surround window
// (c rows) and with the widening after it (4 more).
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
#include <array>
#include <cstdint>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kTepolim.table;
const BuildKind kBuildKind = lc::effects::kTepolim.build;
const ParameterSlots kParameterSlots = lc::effects::kTepolim.slots;

namespace {

constexpr int32_t kWorkRows = 5;
constexpr int32_t kWidenDepth = 9;
// Side margin of the widening window in columns: 4 rows from the centre to the end of the
// diagonal, plus 1 for half of the 3 columns. The smear's 8 is made up the same way, 7 + 1.
constexpr int32_t kWidenPad = 5;
constexpr int32_t kWidenColumns = 3;
// Rank among 9 x 3 = 27 samples. The middle rank would be 14, so the result leans to one end of
// the sorted samples instead of being their median.
constexpr int32_t kWidenRank = 20;
constexpr int32_t kSmearDepth = 15;
constexpr int32_t kSmearPad = 8;
constexpr int32_t kSmearColumns = 2;
// Of 15 x 2 = 30 samples the middle ranks are 15 and 16, so the smear acts much like a median
// along the diagonal.
constexpr int32_t kSmearRank = 16;
constexpr int32_t kCrossDepth = 3;
constexpr int32_t kFinalDepth = 2;
constexpr int32_t kCrossPad = 1;
// Rows a centred window of nine holds back: 9 / 2 = 4. The far delay line adds this to the
// thickness, so a change of kWidenDepth carries through to it.
constexpr int32_t kWidenLatency = kWidenDepth / 2;
constexpr uint8_t kGround = 128;

// The ramp width of each detail setting 0-5.
constexpr int32_t kRampWidths[6] = {5, 15, 25, 35, 50, 65};

// One instance is shared by all the hooks: settings, tables and buffered rows persist from one
// ContinueFilter call to the next, because each call handles at most one source row.
struct TepolimState {
    // Working values.
    int32_t thickness;  // c
    int32_t surround;   // b
    int32_t rampLo;
    int32_t rampHi;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0..W4
    RowWindow around;          // b rows, pad b / 2
    RowWindow widen;           // 9 rows, pad 5
    RowWindow soft;            // 3 rows, pad 1
    RowWindow rising;          // 15 rows, pad 8
    RowWindow falling;
    RowWindow sharp;           // 3 rows, pad 1
    RowWindow finalMean;       // 2 rows, pad 1
    RowDelay nearLine;         // c rows
    RowDelay farLine;          // c + 4 rows
    uint16_t sharpen1024[kTable1024];
    uint8_t gain[256];
    uint8_t invert[256];
    uint8_t ramp[256];
};

TepolimState& State()
{
    static TepolimState state;
    return state;
}

// Both overloads must list every window of the state. One left out would be neither released by
// FreeBuffers nor checked by HaveBuffers. The delay lines have another type and are handled
// separately.
std::array<RowWindow*, 7> WindowsOf(TepolimState& s)
{
    return {&s.around, &s.widen, &s.soft, &s.rising, &s.falling, &s.sharp, &s.finalMean};
}

std::array<const RowWindow*, 7> WindowsOf(const TepolimState& s)
{
    return {&s.around, &s.widen, &s.soft, &s.rising, &s.falling, &s.sharp, &s.finalMean};
}

void FreeBuffers()
{
    TepolimState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w : WindowsOf(s))
        w->Free();
    s.nearLine.Free();
    s.farLine.Free();
}

// Checks only the first row of each window and delay line, but every work row. It relies on
// released or never allocated buffers having null pointers.
bool HaveBuffers(const TepolimState& s)
{
    for (const uint8_t* row : s.work)
        if (!row)
            return false;
    for (const RowWindow* w : WindowsOf(s))
        if (!w->rows[0])
            return false;
    return s.nearLine.rows[0] && s.farLine.rows[0];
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
    TepolimState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    // Thickness and surround come from ComputeFilterSettings, so it must have run before this
    // estimate is made. The padded terms follow the windows: (width + 10) * 9 is the widening
    // window with 5 columns on each side, (width + 16) * 15 one smear window with 8.
    const int32_t b = s.surround;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = (s.width + 10) * 9 + 2 * (s.width + 16) * 15 + (s.width + 2) * 2 +
                              (s.width + 3) * 3 + (s.width + b) * b +
                              (2 * s.thickness + 7) * s.width + 5 * s.rowBytes + 6;
}

void ComputeFilterSettings()
{
    TepolimState& s = State();
    const CurrentValues& values = GetCurrentValues();
    // Clamped at prepare already; held again here because they size windows and index tables.
    s.thickness = std::clamp<int32_t>(values.parameter[0], 1, 7);
    // Always odd, so the window has a centre row and holds back exactly c rows: c = 3 gives b = 7
    // and 7 / 2 = 3, the length of the near delay line.
    s.surround = 2 * s.thickness + 1;
    const int32_t detail = std::clamp<int32_t>(values.parameter[1], 0, 5);
    const int32_t balance = std::clamp<int32_t>(values.parameter[2], 0, 100);
    // The product is truncated: balance 0 gives 50, balance 50 gives 36 + 50 = 86, balance 100
    // gives 123.
    s.rampLo = static_cast<int32_t>(balance * static_cast<double>(0.73f)) + 50;
    // The cap equals kGround, so the untouched ground never lies below the upper end of the ramp.
    // The ramp cannot collapse: the largest lower end, 123, plus the smallest width, 5, is just
    // 128. With 123 and width 65 the cap cuts 188 to 128.
    s.rampHi = std::min(128, s.rampLo + kRampWidths[detail]);
}

void StartFilter()
{
    TepolimState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    // AllocRows reports success as 0, the Allocate methods as true. The chain stops at the first
    // failure, and what was obtained until then is released by FreeBuffers in PrepareFilter or
    // FinishFilter.
    const bool allocated =
        AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
        s.around.Allocate(s.surround, s.surround / 2, s.width, 1) &&
        s.widen.Allocate(kWidenDepth, kWidenPad, s.width, 1) &&
        s.soft.Allocate(kCrossDepth, kCrossPad, s.width, 1) &&
        s.rising.Allocate(kSmearDepth, kSmearPad, s.width, 1) &&
        s.falling.Allocate(kSmearDepth, kSmearPad, s.width, 1) &&
        s.sharp.Allocate(kCrossDepth, kCrossPad, s.width, 1) &&
        s.finalMean.Allocate(kFinalDepth, kCrossPad, s.width, 1) &&
        s.nearLine.Allocate(s.thickness, s.width) &&
        s.farLine.Allocate(s.thickness + kWidenLatency, s.width);
    if (!allocated) {
        FailStart();
        return;
    }
    BuildScaleTable1024(2.0, s.sharpen1024);
    // A steep gain makes the difference nearly a yes/no mask: 3 levels darker than the surround
    // gives 195, and 4 already passes the byte range.
    BuildScaleTable(static_cast<double>(65.0f), s.gain);
    BuildInvertTable(s.invert);
    BuildRampTable(s.rampLo, s.rampHi, s.ramp);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    TepolimState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!HaveBuffers(s)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    // The rows change roles within a call: w0 holds the source, then its mean; w1 the near grey,
    // the mask and finally the RGB output; w2 the far grey, then the foreground; w3 the drawing;
    // w4 the rising smear.
    uint8_t* const* w = s.work;

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(w[0], record->inData, static_cast<size_t>(s.rowBytes));
        if (s.planes == 3)
            RgbToGreyRow(w[0], w[0], s.width);
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        // After the last row the rectangle becomes empty, so later calls fetch nothing and only
        // drain the rows still held in the stages.
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    // Both delay lines and the window must take w0 before the mean overwrites it. All stages are
    // called even without a new row, since that is how their last rows come out.
    const bool nearRow = s.nearLine.Pass(s.width, w[0], w[1], fetched);
    const bool farRow = s.farLine.Pass(s.width, w[0], w[2], fetched);
    const bool mean = s.around.Feed(s.width, w[0], fetched);
    if (mean)
        BoxMeanRow(s.surround, s.surround, s.width, s.surround / 2, w[0], s.around.rows);
    const bool darker = nearRow && mean;
    if (darker) {
        SubtractRowsClamped(w[1], w[0], s.width);  // mean - pixel, at least 0
        ApplyTable(w[1], s.width, s.gain);
    }
    const bool widened = s.widen.Feed(s.width, w[1], darker);
    if (widened)
        DiagonalRankFilterRow(kWidenDepth, kWidenColumns, kDiagonalRising, kWidenRank, s.width,
                              kWidenPad, area.top, s.widen.out, w[1], s.widen.rows);
    const bool drawn = widened && farRow;
    if (drawn) {
        FillRow(w[3], s.width, kGround);
        // The result replaces the ground in w3. Mask and far grey belong to the same image row
        // only because the far line is c + 4 rows long; with c = 3 that is 7.
        BlendGreyRowByMask(w[2], w[1], w[3], s.width);
    }
    const bool softened = s.soft.Feed(s.width, w[3], drawn);
    if (softened)
        BoxMeanRow(kCrossDepth, kCrossDepth, s.width, kCrossPad, w[3], s.soft.rows);
    // Both windows are fed before either filter runs, because the falling smear overwrites w3.
    // Keep the two calls separate: joined by &&, the falling window would miss rows whenever the
    // rising one had none ready.
    const bool rising = s.rising.Feed(s.width, w[3], softened);
    const bool falling = s.falling.Feed(s.width, w[3], softened);
    if (rising)
        DiagonalRankFilterRow(kSmearDepth, kSmearColumns, kDiagonalRising, kSmearRank, s.width,
                              kSmearPad, area.top, s.rising.out, w[4], s.rising.rows);
    if (falling)
        DiagonalRankFilterRow(kSmearDepth, kSmearColumns, kDiagonalFalling, kSmearRank, s.width,
                              kSmearPad, area.top, s.falling.out, w[3], s.falling.rows);
    const bool smeared = rising && falling;
    if (smeared)
        AverageRows(w[3], w[4], s.width);
    const bool sharpened = s.sharp.Feed(s.width, w[3], smeared);
    if (sharpened) {
        SharpenRow(s.sharpen1024, s.width, 1, area, s.sharp.out, w[3], s.sharp.rows);
        ApplyTable(w[3], s.width, s.ramp);
    }
    // Until the stages have filled, a call consumes a source row but delivers none, and outRect
    // stays where it is. The output therefore trails the input, and further calls are needed after
    // the last source row.
    if (!s.finalMean.Feed(s.width, w[3], sharpened)) {
        EndContinue(record);
        return;
    }
    BoxMeanRow(kFinalDepth, kFinalDepth, s.width, kCrossPad, w[3], s.finalMean.rows);
    const uint8_t* out = w[3];
    if (s.planes == 3) {
        // Inverted, the dark strokes become high mask values and select the foreground. Rows w1
        // and w2 can be reused for the colours because their grey contents are already consumed,
        // and they were allocated with room for three planes.
        ApplyTable(w[3], s.width, s.invert);
        FillRowWithColor(w[2], s.width, record->foreground.red, record->foreground.green,
                         record->foreground.blue);
        FillRowWithColor(w[1], s.width, record->background.red, record->background.green,
                         record->background.blue);
        BlendRgbRowByMask(w[2], w[3], w[1], s.width);
        out = w[1];
    }
    if (record->outData)
        std::memcpy(record->outData, out, static_cast<size_t>(s.rowBytes));
    AdvanceRowProgress();
    AdvanceOutputRow(record, area);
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
    // Must use the same key map as ReadDescriptorKeys, or recorded settings would be read back
    // into other parameters.
    return WriteStandardKeys(writer, kSliderKeyMap);
}

}  // namespace lc::shell
