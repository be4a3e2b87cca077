// Screen pattern: the image redrawn as a printing screen. The brightness is multiplied by a
// repeating pattern (concentric rings, checker dots or horizontal lines, levels 40 and 84),
// blurred twice, stretched by an automatic levels curve and, on RGB images, painted in the
// foreground colour (dark) over the background colour (light).
//
//   pass 0: grey x pattern / 255 -> k x k mean (A) -> k x k mean (B) -> histogram, output row
//   pass 1: output row -> levels -> [RGB: foreground over background by 255 - level]
// The intermediate lives in the host's output rows (the first width bytes of an RGB row); only
// the ring pattern keeps an image of its own, one quarter of the rectangle, mirrored into the
// four quadrants about its centre.
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "filters/shell/WindowFilters.h"
#include "platform/filterhost/FilterInterface.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kPesquin.table;
const BuildKind kBuildKind = lc::effects::kPesquin.build;
const ParameterSlots kParameterSlots = lc::effects::kPesquin.slots;

namespace {

// Keys in table order: size (parameter 1), contrast (parameter 3), pattern type (the combo,
// parameter 2).
constexpr ScriptKeyMap kPesquinKeyMap{{0, 2, 1}, 1};

constexpr int32_t kWorkRows = 6;
constexpr int32_t kCircle = 0;
constexpr int32_t kDot = 1;
constexpr uint8_t kLevelA = 40;
constexpr uint8_t kLevelB = 84;

struct PesquinState {
    // Working values from the current parameters.
    int32_t cell;  // c: the pattern repeats every 2c pixels
    int32_t blur;  // k
    float cut;     // both levels cuts, percent
    int32_t type;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    int32_t pass;
    int32_t patternRow;
    uint8_t* work[kWorkRows];  // 0 grey/level, 1 pattern, 2 zeros, 3 result, 4 fg, 5 bg
    RowWindow blurA;
    RowWindow blurB;
    uint8_t* tile;  // dot: 2c x 2c checker
    RowPool ring;   // circle: the quarter ring image
    uint32_t histogram[256];
    uint8_t levels[256];
    uint8_t invert[256];
};

PesquinState& State()
{
    static PesquinState state;
    return state;
}

void FreeBuffers()
{
    PesquinState& s = State();
    FreeRows(kWorkRows, s.work);
    s.blurA.Free();
    s.blurB.Free();
    FreeLocked(s.tile);
    s.tile = nullptr;
    FreeRowPool(&s.ring);
}

// Rows 0 ... c-1: c bytes of a then c of b; rows c ... 2c-1 the other way round.
void BuildCheckerTile(uint8_t* tile, int32_t c, uint8_t a, uint8_t b)
{
    for (int32_t y = 0; y < 2 * c; ++y)
        for (int32_t x = 0; x < 2 * c; ++x)
            tile[2 * c * y + x] = ((y < c) == (x < c)) ? a : b;
}

void CheckerPatternRow(uint8_t* dst, const uint8_t* tile, int32_t c, int32_t row, int32_t width)
{
    const uint8_t* line = tile + 2 * c * (row % (2 * c));
    for (int32_t i = 0; i < width; ++i)
        dst[i] = line[i % (2 * c)];
}

void StripePatternRow(uint8_t* dst, int32_t c, uint8_t a, uint8_t b, int32_t row, int32_t width)
{
    FillRow(dst, width, row % (2 * c) < c ? a : b);
}

// One point of the first quadrant, and its mirror about the diagonal, where they fall inside
// the ring image.
void PlotRingPoint(int32_t x, int32_t y, uint8_t value)
{
    RowPool& ring = State().ring;
    if (x < ring.width && y < ring.rows)
        ring.table[y][x] = value;
    if (y < ring.width && x < ring.rows)
        ring.table[x][y] = value;
}

// The midpoint circle over one octant, in second-order differences.
void TraceCircleOctant(int32_t r, uint8_t value)
{
    int32_t x = 0;
    int32_t y = r;
    int32_t d = 1 - r;
    int32_t dE = 3;
    int32_t dSE = 5 - 2 * r;
    PlotRingPoint(x, y, value);
    while (y > x) {
        if (d < 0) {
            d += dE;
            dE += 2;
            dSE += 2;
        } else {
            d += dSE;
            dE += 2;
            dSE += 4;
            y -= 1;
        }
        x += 1;
        PlotRingPoint(x, y, value);
    }
}

// A centre disc of radius (c + 1) / 2 - 1 and then bands of c radii, c apart, out to the
// rectangle's diagonal, drawn with b on a ground of a.
void BuildRingPattern(int32_t c, uint8_t a, uint8_t b, int32_t height, int32_t width)
{
    RowPool& ring = State().ring;
    for (int32_t y = 0; y < ring.rows; ++y)
        FillRow(ring.table[y], ring.width, a);
    const int32_t limit = static_cast<int32_t>(
        std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height) +
        0.5);
    const int32_t n = (c + 1) / 2;
    for (int32_t r = 0; r < n; ++r)
        TraceCircleOctant(r, b);
    for (int32_t r = n + c; r < limit; r += c) {
        for (int32_t i = 0; i < c && r < limit; ++i, ++r)
            TraceCircleOctant(r, b);
    }
}

void RingPatternRow(uint8_t* dst, int32_t row)
{
    const PesquinState& s = State();
    const int32_t yy = std::abs(row - s.height / 2);
    const uint8_t* line = s.ring.table[yy];
    for (int32_t x = -(s.width / 2); x < s.width - s.width / 2; ++x)
        dst[x + s.width / 2] = line[std::abs(x)];
}

void ContinuePattern(lc::filter::FilterRecord* record)
{
    PesquinState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const grey = s.work[0];
    uint8_t* const pattern = s.work[1];
    uint8_t* const result = s.work[3];
    bool fresh = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(grey, record->inData, static_cast<size_t>(s.rowBytes));
        if (s.planes == 3)
            RgbToGreyRow(grey, grey, s.width);
        if (s.type == kCircle)
            RingPatternRow(pattern, s.patternRow);
        else if (s.type == kDot)
            CheckerPatternRow(pattern, s.tile, s.cell, s.patternRow, s.width);
        else
            StripePatternRow(pattern, s.cell, kLevelA, kLevelB, s.patternRow, s.width);
        BlendRowsByMask(grey, pattern, s.work[2], result, s.width, 1);
        s.patternRow += 1;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
        fresh = true;
    }
    if (s.blurA.Feed(s.width, result, fresh)) {
        BoxMeanRow(s.blur, s.blur, s.width, s.blurA.pad, result, s.blurA.rows);
        fresh = true;
    } else {
        fresh = false;
    }
    if (!s.blurB.Feed(s.width, result, fresh))
        return;
    BoxMeanRow(s.blur, s.blur, s.width, s.blurB.pad, result, s.blurB.rows);
    AddRowToHistogram(s.histogram, result, s.width);
    if (record->outData)
        std::memcpy(record->outData, result, static_cast<size_t>(s.width));
    AdvanceRowProgress();
    const int32_t next = record->outRect.top + 1;
    if (next < area.bottom) {
        record->outRect = RowOf(area, next);
        return;
    }
    BuildAutoLevelsTable(static_cast<double>(s.cut), static_cast<double>(s.cut), s.width,
                         s.height, s.histogram, s.levels);
    s.pass = 1;
    record->inRect = lc::filter::FilterRect{};
    record->outRect = RowOf(area, area.top);
}

void ContinueLevels(lc::filter::FilterRecord* record)
{
    PesquinState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const level = s.work[0];
    if (!record->outData) {
        StopRequests(record);
        return;
    }
    std::memcpy(level, record->outData, static_cast<size_t>(s.width));
    ApplyTable(level, s.width, s.levels);
    if (s.planes == 3) {
        ApplyTable(level, s.width, s.invert);
        BlendRowsByMask(s.work[4], level, s.work[5], s.work[3], s.width, 3);
        std::memcpy(record->outData, s.work[3], static_cast<size_t>(s.rowBytes));
    } else {
        std::memcpy(record->outData, level, static_cast<size_t>(s.rowBytes));
    }
    AdvanceRowProgress();
    const int32_t next = record->outRect.top + 1;
    if (next < area.bottom) {
        record->outRect = RowOf(area, next);
        record->inRect = record->outRect;
    } else {
        StopRequests(record);
    }
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(8);
    SetUsesForeground(true);
    SetUsesBackground(true);
}

void PrepareFilter()
{
    PesquinState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;
    s.pass = 0;
    s.patternRow = 0;
    InitRowPool(&s.ring, s.height / 2 + 1, s.width / 2 + 1, 1, 0);

    if (!BeginPrepare(s.height, 2))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord())
        record->bufferSpace = 2 * s.blur * (s.width + s.blur) + 4 * s.cell * s.cell +
                              6 * s.rowBytes + static_cast<int32_t>(s.ring.memory);
}

void ComputeFilterSettings()
{
    PesquinState& s = State();
    const CurrentValues& values = GetCurrentValues();
    const int32_t size = values.parameter[0];
    s.type = values.parameter[1];
    s.cut = static_cast<float>(values.parameter[2]);
    s.cell = 2 * size + 1;
    s.blur = size <= 3 ? 3 : size / 2 * 2 + 1;
}

void StartFilter()
{
    PesquinState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    bool ok = AllocRows(s.work, kWorkRows, 0, s.width, s.planes) == 0 &&
              s.blurA.Allocate(s.blur, s.blur / 2, s.width, 1) &&
              s.blurB.Allocate(s.blur, s.blur / 2, s.width, 1);
    if (ok && s.type == kDot) {
        s.tile = static_cast<uint8_t*>(AllocLocked(static_cast<uint32_t>(4 * s.cell * s.cell)));
        ok = s.tile != nullptr;
    }
    if (ok && s.type == kCircle)
        ok = AllocRowPool(&s.ring) == 0;
    if (!ok) {
        FailStart();
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
    BuildInvertTable(s.invert);
    ClearHistogram(s.histogram);
    FillRow(s.work[2], s.width, 0);
    if (s.type == kDot)
        BuildCheckerTile(s.tile, s.cell, kLevelA, kLevelB);
    else if (s.type == kCircle)
        BuildRingPattern(s.cell, kLevelA, kLevelB, s.height, s.width);
    if (s.planes == 3) {
        FillRowWithColor(s.work[4], s.width, record->foreground.red, record->foreground.green,
                         record->foreground.blue);
        FillRowWithColor(s.work[5], s.width, record->background.red, record->background.green,
                         record->background.blue);
    }
    s.patternRow = 0;
}

void ContinueFilter()
{
    PesquinState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.work[0] || !s.blurA.rows[0] || !s.blurB.rows[0] || (s.type == kDot && !s.tile) ||
        (s.type == kCircle && !s.ring.table)) {
        RefuseContinueWithoutStart(record);
        return;
    }
    if (s.pass == 0)
        ContinuePattern(record);
    else
        ContinueLevels(record);
    EndContinue(record);
}

void FinishFilter()
{
    FreeBuffers();
    EndFinish();
}

bool ReadDescriptorKeys(ScriptReader& reader)
{
    return ReadStandardKeys(reader, kPesquinKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kPesquinKeyMap);
}

}  // namespace lc::shell
