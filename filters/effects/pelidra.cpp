// Cut paper: the image cut from a few sheets of paper. The brightness is split into 2 to 8
// levels; for each level the outline of every region at or above it is traced, simplified to a
// polygon and refilled, and the sheets are stacked from dark to light. Grey images keep the
// grey levels; in RGB images every connected region of one level takes the mean source colour
// of its pixels. A light cross-shaped smoothing ends the effect.
//
// A state machine over the whole area, one step a call; the host's output rows are the scratch
// image between the phases:
//
//   per level:  0 threshold (source -> map)  1 contours (trace, simplify, refill the map)
//               2 composite (output row = level where the map is set)
//   RGB only:   3 output levels -> map  4 label regions (24-bit labels into the output)
//               5 labels -> roots, region means  6 roots -> mean colours
//   at last:    7 cross smoothing of the output, one row behind the row read
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "platform/base/ByteOrder.h"
#include "platform/filterhost/FilterInterface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kPelidra.table;
const BuildKind kBuildKind = lc::effects::kPelidra.build;
const ParameterSlots kParameterSlots = lc::effects::kPelidra.slots;

namespace {

constexpr int32_t kWorkRows = 9;
constexpr int32_t kMaxLevels = 8;
constexpr uint8_t kSet = 1;
constexpr uint8_t kOnOuter = 2;
constexpr uint8_t kOnHole = 4;
constexpr int32_t kOuter = 1;
constexpr int32_t kHole = 2;
constexpr int32_t kTurnReach = 11;

// Thresholds and grey levels of each level count 2-8.
constexpr uint8_t kThresholds[kMaxLevels + 1][kMaxLevels - 1] = {
    {}, {}, {128}, {85, 170}, {64, 128, 192}, {51, 102, 153, 204}, {43, 86, 128, 172, 215},
    {37, 74, 111, 148, 185, 222}, {32, 64, 96, 128, 160, 192, 224}};
constexpr uint8_t kGreyLevels[kMaxLevels + 1][kMaxLevels] = {
    {}, {}, {0, 255}, {0, 128, 255}, {0, 85, 170, 255}, {0, 64, 128, 192, 255},
    {0, 51, 102, 153, 204, 255}, {0, 43, 86, 128, 172, 215, 255},
    {0, 37, 74, 111, 148, 185, 222, 255}};

// The neighbour offsets of directions 0-7: right, up-right, up, up-left, left, down-left, down,
// down-right.
constexpr int32_t kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

struct ContourRecord {
    int32_t pointCount;
    int32_t retainedCount;
    int32_t firstPoint;
    int32_t type;  // kOuter or kHole
};
static_assert(sizeof(ContourRecord) == 16);

struct PointRecord {
    int16_t x;
    int16_t y;
    int16_t retained;
};
static_assert(sizeof(PointRecord) == 6);

// Colour sums are 64-bit so that a region of millions of light pixels cannot wrap its mean.
struct RegionRecord {
    uint64_t sum[3];
    uint32_t count;
    uint32_t parent;
    uint8_t mean[3];
};

// A growing list of records in blocks of about 32 KB, addressed by index; the block table holds
// 8,191 blocks. Next answers null when a block cannot be had or the table is full.
template <typename Record>
struct ChunkList {
    static constexpr int32_t kPerBlock = 32767 / static_cast<int32_t>(sizeof(Record));
    static constexpr int32_t kBlocks = 32767 / 4;
    Record** blocks = nullptr;
    int32_t count = 0;

    [[nodiscard]] bool Create()
    {
        count = 0;
        blocks = static_cast<Record**>(AllocLocked(sizeof(Record*) * kBlocks));
        if (blocks)
            std::memset(blocks, 0, sizeof(Record*) * kBlocks);
        return blocks != nullptr;
    }
    void Free()
    {
        if (!blocks)
            return;
        for (int32_t b = 0; b < kBlocks; ++b)
            FreeLocked(blocks[b]);
        FreeLocked(blocks);
        blocks = nullptr;
        count = 0;
    }
    Record* Next()
    {
        if (!blocks)
            return nullptr;
        const int32_t block = count / kPerBlock;
        if (block >= kBlocks)
            return nullptr;
        if (count % kPerBlock == 0) {
            blocks[block] = static_cast<Record*>(AllocLocked(sizeof(Record) * kPerBlock));
            if (!blocks[block])
                return nullptr;
        }
        Record* record = &blocks[block][count % kPerBlock];
        *record = Record{};
        ++count;
        return record;
    }
    Record& operator[](int32_t i) const { return blocks[i / kPerBlock][i % kPerBlock]; }
};

enum class Phase : int32_t {
    Threshold = 0,
    Contours = 1,
    Composite = 2,
    LevelsToMap = 3,
    Label = 4,
    Roots = 5,
    Colours = 6,
    Smooth = 7,
};

struct PelidraState {
    // Working values from the current parameters.
    int32_t levels;
    int32_t simplicity;
    int32_t fidelity;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    Phase phase;
    int32_t pass;
    int32_t row;  // rows done in the current phase
    RowPool map;
    uint8_t* work[kWorkRows];  // 0 L0, 1 L1, 2 row, 3 composite, 4 labels, 5 previous labels
    RowWindow smooth;
    ChunkList<ContourRecord> contours;
    ChunkList<PointRecord> points;
    ChunkList<RegionRecord> regions;
    uint8_t threshold[256];
};

PelidraState& State()
{
    static PelidraState state;
    return state;
}

void FreeBuffers()
{
    PelidraState& s = State();
    FreeRowPool(&s.map);
    FreeRows(kWorkRows, s.work);
    s.smooth.Free();
    s.contours.Free();
    s.points.Free();
    s.regions.Free();
}

// t[i] = 0 below the level, 1 from it.
void BuildLevelTable(int32_t level, uint8_t* table)
{
    for (int32_t i = 0; i < 256; ++i)
        table[i] = i < level ? 0 : 1;
}

// The grey level as the 16-bit colour it is stored as.
void FillLevelRow(uint8_t* row, int32_t level)
{
    const PelidraState& s = State();
    const uint16_t v = static_cast<uint16_t>(kGreyLevels[s.levels][level] * 256);
    FillRowWithColorByMode(row, s.width, s.planes, v, v, v);
}

uint8_t MapAt(int32_t x, int32_t y)
{
    const PelidraState& s = State();
    if (x < 0 || y < 0 || x >= s.width || y >= s.height)
        return 0;
    return s.map.table[y][x];
}

bool IsSet(int32_t x, int32_t y) { return (MapAt(x, y) & kSet) != 0; }

// ---- contours -----------------------------------------------------------------------------------

bool StorePoint(ContourRecord& contour, int32_t x, int32_t y)
{
    PelidraState& s = State();
    PointRecord* point = s.points.Next();
    if (!point)
        return false;
    point->x = static_cast<int16_t>(x);
    point->y = static_cast<int16_t>(y);
    contour.pointCount += 1;
    uint8_t& v = s.map.table[y][x];
    if (!IsSet(x - 1, y))
        v |= kOnOuter;
    if (!IsSet(x + 1, y))
        v |= kOnHole;
    return true;
}

// Follows the boundary from (x0, y0) until it comes back to it. False when a point could not be
// stored.
bool TraceContour(int32_t x0, int32_t y0, int32_t type)
{
    PelidraState& s = State();
    ContourRecord* contour = s.contours.Next();
    if (!contour)
        return false;
    contour->type = type;
    contour->firstPoint = s.points.count;
    if (!StorePoint(*contour, x0, y0))
        return false;
    int32_t d = type == kOuter ? 6 : 2;
    int32_t x = x0;
    int32_t y = y0;
    // Every boundary step visits a pixel from one of its eight sides at most once a turn, so a
    // closed boundary is back at its start within this many steps; the bound only guards the
    // loop against a map changed under it.
    const int64_t steps = 8 * static_cast<int64_t>(s.width) * s.height + 8;
    for (int64_t step = 0; step < steps; ++step) {
        bool moved = false;
        for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
            const int32_t turn = (d + 7) % 8;
            if (IsSet(x + kStepX[turn], y + kStepY[turn])) {
                x += kStepX[turn];
                y += kStepY[turn];
                d = (d + 6) % 8;
                moved = true;
            } else if (IsSet(x + kStepX[d], y + kStepY[d])) {
                x += kStepX[d];
                y += kStepY[d];
                moved = true;
            } else if (const int32_t next = (d + 1) % 8;
                       IsSet(x + kStepX[next], y + kStepY[next])) {
                x += kStepX[next];
                y += kStepY[next];
                moved = true;
            } else {
                d = (d + 2) % 8;
            }
        }
        if (!moved || (x == x0 && y == y0))
            return true;  // an isolated pixel, or the boundary closed
        if (!StorePoint(*contour, x, y))
            return false;
    }
    return true;
}

double Direction(const PointRecord& from, const PointRecord& to)
{
    return std::atan2(static_cast<double>(to.y - from.y), static_cast<double>(to.x - from.x));
}

void SimplifyContour(ContourRecord& contour)
{
    PelidraState& s = State();
    const int32_t step = 1 << s.simplicity;
    const int32_t shortest = std::max(23, 2 * step + 1);
    const int32_t n = contour.pointCount;
    contour.retainedCount = 0;
    if (n < shortest)
        return;
    const int32_t sharp = s.fidelity == 3 ? 40 : 80;
    for (int32_t i = 0; i < n; ++i) {
        PointRecord& p = s.points[contour.firstPoint + i];
        bool keep = i % step == 0;
        if (!keep && s.fidelity >= 2) {
            const PointRecord& ahead = s.points[contour.firstPoint + (i + kTurnReach) % n];
            const PointRecord& behind =
                s.points[contour.firstPoint + ((i - kTurnReach) % n + n) % n];
            int32_t turn = static_cast<int32_t>((Direction(p, ahead) - Direction(behind, p)) *
                                                57.29577950560105);
            while (turn > 180)
                turn -= 360;
            while (turn < -180)
                turn += 360;
            keep = std::abs(turn) > sharp;
        }
        p.retained = keep ? 1 : 0;
        contour.retainedCount += keep ? 1 : 0;
    }
}

// An active edge of the scan-line fill: its x at the current scan line's centre, its slope, and
// the two vertices it joins.
struct Edge {
    double x;
    double dx;
    int32_t from;
    int32_t to;
};

// Even-odd scan-line fill of the polygon `vertices` (closed), clipped to the map; each span is
// handed to `span` as (y, x0, x1) inclusive.
template <typename Span>
void FillPolygon(const std::vector<PointRecord>& vertices, Span span)
{
    const PelidraState& s = State();
    const int32_t n = static_cast<int32_t>(vertices.size());
    if (n < 3)
        return;
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return vertices[static_cast<size_t>(a)].y < vertices[static_cast<size_t>(b)].y;
    });
    const int32_t clipRight = s.width - 1;
    const int32_t clipBottom = s.height - 1;
    const int32_t first = std::max<int32_t>(vertices[static_cast<size_t>(order.front())].y, 0);
    const int32_t last =
        std::min<int32_t>(vertices[static_cast<size_t>(order.back())].y, clipBottom);
    std::vector<Edge> active;
    size_t next = 0;
    for (int32_t y = first; y <= last; ++y) {
        // Vertices reached by this scan line update the edges to their neighbours.
        for (; next < order.size() && vertices[static_cast<size_t>(order[next])].y <= y; ++next) {
            const int32_t i = order[next];
            for (const int32_t j : {(i + n - 1) % n, (i + 1) % n}) {
                const PointRecord& a = vertices[static_cast<size_t>(i)];
                const PointRecord& b = vertices[static_cast<size_t>(j)];
                const auto found = std::find_if(active.begin(), active.end(), [&](const Edge& e) {
                    return (e.from == i && e.to == j) || (e.from == j && e.to == i);
                });
                if (found != active.end())
                    active.erase(found);
                if (b.y > y) {
                    Edge e;
                    e.dx = static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
                    e.x = a.x + (y + 0.5 - a.y) * e.dx;
                    e.from = i;
                    e.to = j;
                    active.push_back(e);
                }
            }
        }
        std::sort(active.begin(), active.end(),
                  [](const Edge& a, const Edge& b) { return a.x < b.x; });
        for (size_t k = 0; k + 1 < active.size(); k += 2) {
            const int32_t x0 = std::max(static_cast<int32_t>(active[k].x), 0);
            const int32_t x1 = std::min(static_cast<int32_t>(active[k + 1].x), clipRight);
            if (x0 <= x1)
                span(y, x0, x1);
        }
        for (Edge& e : active)
            e.x += e.dx;
    }
}

void FillContours(int32_t type)
{
    PelidraState& s = State();
    std::vector<PointRecord> polygon;
    for (int32_t c = 0; c < s.contours.count; ++c) {
        const ContourRecord& contour = s.contours[c];
        if (contour.type != type || contour.retainedCount == 0)
            continue;
        polygon.clear();
        for (int32_t i = 0; i < contour.pointCount; ++i) {
            const PointRecord& p = s.points[contour.firstPoint + i];
            if (p.retained)
                polygon.push_back(p);
        }
        if (type == kOuter) {
            FillPolygon(polygon, [&](int32_t y, int32_t x0, int32_t x1) {
                for (int32_t x = x0; x <= x1; ++x)
                    if (s.map.table[y][x] < 255)
                        s.map.table[y][x] += 1;
            });
        } else {
            FillPolygon(polygon, [&](int32_t y, int32_t x0, int32_t x1) {
                for (int32_t x = x0; x <= x1; ++x)
                    if (s.map.table[y][x] != 0)
                        s.map.table[y][x] -= 1;
            });
        }
    }
}

// A progress unit; false when the user aborted (the result is then set and requests stopped).
bool Advance(lc::filter::FilterRecord* record)
{
    AdvanceRowProgress();
    return EndContinue(record);
}

// Spreads `rows` progress units over `steps` steps; false on an abort.
bool AdvanceSteps(lc::filter::FilterRecord* record)
{
    AdvanceProgressSteps();
    return EndContinue(record);
}

// Phase 1: the map of one level becomes the union of its simplified outlines, less its holes.
// False when the run stops (out of memory or aborted).
bool RunContours(lc::filter::FilterRecord* record)
{
    PelidraState& s = State();
    if (!s.contours.Create() || !s.points.Create()) {
        SetResult(lc::filter::kFilterErrMemory);
        return false;
    }
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            const uint8_t v = s.map.table[y][x];
            if (!(v & kSet))
                continue;
            bool traced = true;
            if (!(v & kOnOuter) && !IsSet(x - 1, y))
                traced = TraceContour(x, y, kOuter);
            else if (!(v & kOnHole) && !IsSet(x + 1, y))
                traced = TraceContour(x, y, kHole);
            if (!traced) {
                SetResult(lc::filter::kFilterErrMemory);
                return false;
            }
        }
        if (!Advance(record))
            return false;
    }

    BeginProgressSteps(s.contours.count, s.height);
    for (int32_t c = 0; c < s.contours.count; ++c) {
        SimplifyContour(s.contours[c]);
        if (!AdvanceSteps(record))
            return false;
    }
    if (s.contours.count == 0)
        for (int32_t y = 0; y < s.height; ++y)
            AdvanceRowProgress();

    for (int32_t y = 0; y < s.height; ++y) {
        FillRow(s.map.table[y], s.width, 0);
        if (!Advance(record))
            return false;
    }
    for (const int32_t type : {kOuter, kHole}) {
        FillContours(type);
        for (int32_t y = 0; y < s.height; ++y)
            AdvanceRowProgress();
        if (!EndContinue(record))
            return false;
    }
    // A fill leaves each outline's bottom scan line to the level below, and no outline reaches
    // past the last row, so no sheet would ever cover the last row: every picture would end in
    // a line of the darkest level. The last row takes the row above it, which is what each
    // sheet reaching the bottom edge covers there (CutPaper.TheLastRowKeepsTheSheetsAboveIt).
    if (s.height >= 2)
        std::memcpy(s.map.table[s.height - 1], s.map.table[s.height - 2],
                    static_cast<size_t>(s.width));
    for (int32_t y = 0; y < s.height; ++y) {
        uint8_t* row = s.map.table[y];
        for (int32_t x = 0; x < s.width; ++x)
            row[x] = row[x] >= 1 ? 255 : 0;
        if (!Advance(record))
            return false;
    }
    s.contours.Free();
    s.points.Free();
    return true;
}

// ---- regions ------------------------------------------------------------------------------------

uint32_t FindRegionRoot(uint32_t region)
{
    PelidraState& s = State();
    while (s.regions[static_cast<int32_t>(region)].parent != region)
        region = s.regions[static_cast<int32_t>(region)].parent;
    return region;
}

// A region label kept in the three bytes of an RGB pixel, low byte first.
uint32_t LoadLabel(const uint8_t* pixel)
{
    return uint32_t{lc::LoadLE16(pixel)} | uint32_t{pixel[2]} << 16;
}

void StoreLabel(uint8_t* pixel, uint32_t label)
{
    lc::StoreLE16(pixel, static_cast<uint16_t>(label));
    pixel[2] = static_cast<uint8_t>(label >> 16);
}

// One row of connected-region labels (8-connected through left, up-left, up and up-right),
// each region summing the source colours of its pixels. False when a region cannot be had.
bool LabelRegionsRow(int32_t y, const uint8_t* source, uint8_t* labels, const uint8_t* previous)
{
    PelidraState& s = State();
    const uint8_t* levels = s.map.table[y];
    const uint8_t* above = y > 0 ? s.map.table[y - 1] : nullptr;
    for (int32_t l = 0; l < s.levels; ++l) {
        const uint8_t level = kGreyLevels[s.levels][l];
        for (int32_t x = 0; x < s.width; ++x) {
            if (levels[x] != level)
                continue;
            uint32_t roots[4];
            int found = 0;
            if (x > 0 && levels[x - 1] == level)
                roots[found++] = FindRegionRoot(LoadLabel(labels + 3 * (x - 1)));
            if (above) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx;
                    if (nx >= 0 && nx < s.width && above[nx] == level)
                        roots[found++] = FindRegionRoot(LoadLabel(previous + 3 * nx));
                }
            }
            const uint8_t* colour = source + 3 * x;
            uint32_t label = 0;
            if (found == 0) {
                label = static_cast<uint32_t>(s.regions.count);
                RegionRecord* region = s.regions.Next();
                if (!region)
                    return false;
                region->parent = label;
            } else {
                label = *std::min_element(roots, roots + found);
                for (int i = 0; i < found; ++i)
                    s.regions[static_cast<int32_t>(roots[i])].parent = label;
            }
            RegionRecord& region = s.regions[static_cast<int32_t>(label)];
            region.count += 1;
            for (int c = 0; c < 3; ++c)
                region.sum[c] += colour[c];
            StoreLabel(labels + 3 * x, label);
        }
    }
    return true;
}

// From the last region down: members hand their counts and sums to their roots, which then
// take the mean colour.
void ComputeRegionColours()
{
    PelidraState& s = State();
    for (int32_t r = s.regions.count - 1; r >= 0; --r) {
        RegionRecord& region = s.regions[r];
        const uint32_t root = FindRegionRoot(static_cast<uint32_t>(r));
        if (root != static_cast<uint32_t>(r)) {
            RegionRecord& target = s.regions[static_cast<int32_t>(root)];
            target.count += region.count;
            for (int c = 0; c < 3; ++c)
                target.sum[c] += region.sum[c];
            continue;
        }
        for (int c = 0; c < 3; ++c)
            region.mean[c] =
                region.count ? static_cast<uint8_t>(region.sum[c] / region.count) : 0;
    }
}

// ---- the row phases -----------------------------------------------------------------------------

void BeginPhase(lc::filter::FilterRecord* record, Phase phase)
{
    PelidraState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    s.phase = phase;
    s.row = 0;
    record->outRect = RowOf(area, area.top);
    record->inRect = phase == Phase::Smooth ? lc::filter::FilterRect{} : record->outRect;
}

// Moves both requests to the next row of the phase; true when the phase has more rows.
bool NextRow(lc::filter::FilterRecord* record)
{
    PelidraState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    s.row += 1;
    if (s.row >= s.height)
        return false;
    record->outRect = RowOf(area, area.top + s.row);
    record->inRect = record->outRect;
    return true;
}

void ContinueThreshold(lc::filter::FilterRecord* record)
{
    PelidraState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (!record->inData)
        return;
    uint8_t* const row = s.work[2];
    std::memcpy(row, record->inData, static_cast<size_t>(s.rowBytes));
    if (s.planes == 3)
        RgbToGreyRow(row, row, s.width);
    ApplyTable(row, s.width, s.threshold);
    std::memcpy(s.map.table[s.row], row, static_cast<size_t>(s.width));
    AdvanceRowProgress();
    s.row += 1;
    if (s.row < s.height) {
        record->inRect = RowOf(area, area.top + s.row);
        return;
    }
    s.phase = Phase::Contours;
    record->inRect = lc::filter::FilterRect{};
    record->outRect = RowOf(area, area.top);
}

void ContinueComposite(lc::filter::FilterRecord* record)
{
    PelidraState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    if (!record->outData)
        return;
    uint8_t* const under = s.work[2];
    uint8_t* const out = s.work[3];
    if (s.pass == 0)
        std::memcpy(under, s.work[0], static_cast<size_t>(s.width));
    else
        std::memcpy(under, record->outData, static_cast<size_t>(s.width));
    BlendRowsByMask(s.work[1], s.map.table[s.row], under, out, s.width, 1);
    std::memcpy(record->outData, out, static_cast<size_t>(s.rowBytes));
    AdvanceRowProgress();
    s.row += 1;
    if (s.row < s.height) {
        record->outRect = RowOf(area, area.top + s.row);
        return;
    }
    s.pass += 1;
    if (s.pass < s.levels - 1) {
        BuildLevelTable(kThresholds[s.levels][s.pass], s.threshold);
        FillLevelRow(s.work[1], s.pass + 1);
        s.phase = Phase::Threshold;
        s.row = 0;
        record->inRect = RowOf(area, area.top);
        record->outRect = lc::filter::FilterRect{};
        return;
    }
    BeginPhase(record, s.planes == 3 ? Phase::LevelsToMap : Phase::Smooth);
}

// Phases 3 to 6: one output row a call.
void ContinueRegions(lc::filter::FilterRecord* record)
{
    PelidraState& s = State();
    uint8_t* const out = static_cast<uint8_t*>(record->outData);
    if (!out)
        return;
    uint8_t* const labels = s.work[4];
    uint8_t* const previous = s.work[5];
    switch (s.phase) {
    case Phase::LevelsToMap:
        std::memcpy(s.map.table[s.row], out, static_cast<size_t>(s.width));
        break;
    case Phase::Label:
        if (!record->inData)
            return;
        if (!LabelRegionsRow(s.row, static_cast<const uint8_t*>(record->inData), labels,
                             previous)) {
            SetResult(lc::filter::kFilterErrMemory);
            StopRequests(record);
            return;
        }
        std::memcpy(out, labels, static_cast<size_t>(s.rowBytes));
        std::memcpy(previous, labels, static_cast<size_t>(s.rowBytes));
        break;
    case Phase::Roots:
        for (int32_t x = 0; x < s.width; ++x)
            StoreLabel(out + 3 * x, FindRegionRoot(LoadLabel(out + 3 * x)));
        break;
    default:
        for (int32_t x = 0; x < s.width; ++x) {
            const RegionRecord& region = s.regions[static_cast<int32_t>(LoadLabel(out + 3 * x))];
            std::memcpy(out + 3 * x, region.mean, 3);
        }
        break;
    }
    AdvanceRowProgress();
    if (NextRow(record))
        return;
    if (s.phase == Phase::Roots)
        ComputeRegionColours();
    BeginPhase(record, static_cast<Phase>(static_cast<int32_t>(s.phase) + 1));
}

// Phase 7: call j reads row j and writes the smoothed row j - 1; the request covers both.
void ContinueSmooth(lc::filter::FilterRecord* record)
{
    PelidraState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    uint8_t* const out = static_cast<uint8_t*>(record->outData);
    if (!out)
        return;
    const int32_t read = area.top + s.row;
    const bool haveRow = s.row < s.height;
    const uint8_t* source =
        haveRow ? out + static_cast<ptrdiff_t>(read - record->outRect.top) * record->outRowBytes
                : nullptr;
    if (s.smooth.Feed(s.width, source, haveRow)) {
        const int32_t done = s.smooth.out - 1;
        uint8_t* dest = out + static_cast<ptrdiff_t>(done - record->outRect.top) *
                                  record->outRowBytes;
        SmoothCrossRow(2, s.width, s.planes, area, s.smooth.out, s.work[6], s.smooth.rows);
        std::memcpy(dest, s.work[6], static_cast<size_t>(s.rowBytes));
        AdvanceRowProgress();
        if (done + 1 >= area.bottom) {
            StopRequests(record);
            return;
        }
    }
    s.row += 1;
    lc::filter::FilterRect rect = area;
    rect.top = static_cast<int16_t>(std::max<int32_t>(area.top, area.top + s.row - 1));
    rect.bottom = static_cast<int16_t>(std::min<int32_t>(area.bottom, area.top + s.row + 1));
    record->outRect = rect;
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(10);
}

void PrepareFilter()
{
    PelidraState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();

    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;
    s.phase = Phase::Threshold;
    s.pass = 0;
    s.row = 0;
    InitRowPool(&s.map, s.height, s.width, 1, 0);

    if (!BeginPrepare(s.height, 1))
        return;
    // Eight units of height per level (threshold, trace, simplify, clear, two fills, binarise,
    // composite), then the smoothing and for RGB the four region phases.
    const int32_t passes = 8 * (s.levels - 1) + (s.planes == 3 ? 5 : 1);
    int32_t done = 0;
    int32_t total = 0;
    ComputeProgressTotal(static_cast<int16_t>(s.height), static_cast<int16_t>(passes), &done,
                         &total);
    ResetProgress(total);
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        // Counted in 64 bits and held at the largest estimate: the contour term of a large
        // image would wrap a 32-bit product and slip under the host's limit.
        const int64_t space =
            (6 * static_cast<int64_t>(s.height) + 6 * s.width + 16) * (s.width / 75) *
                (s.height / 75) +
            static_cast<int64_t>(s.width / 50) * (s.height / 50) * 24 + 9 * s.rowBytes +
            static_cast<int64_t>(s.map.memory) + 512000;
        record->bufferSpace = static_cast<int32_t>(std::min<int64_t>(space, INT32_MAX));
    }
}

void ComputeFilterSettings()
{
    PelidraState& s = State();
    const CurrentValues& values = GetCurrentValues();
    s.levels = std::clamp<int32_t>(values.parameter[0], 2, kMaxLevels);
    s.simplicity = std::clamp<int32_t>(values.parameter[1], 0, 10);
    s.fidelity = values.parameter[2];
}

void StartFilter()
{
    PelidraState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (AllocRowPool(&s.map) != 0 || AllocRows(s.work, kWorkRows, 0, s.width, s.planes) != 0 ||
        !s.regions.Create() || !s.smooth.Allocate(3, 1, s.width, s.planes)) {
        FailStart();
        return;
    }
    for (uint8_t* row : s.work)
        FillRow(row, s.rowBytes, 0);
    BuildLevelTable(kThresholds[s.levels][0], s.threshold);
    FillLevelRow(s.work[0], 0);
    FillLevelRow(s.work[1], 1);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = lc::filter::FilterRect{};
}

void ContinueFilter()
{
    PelidraState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.map.table || !s.work[0] || !s.regions.blocks || !s.smooth.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    switch (s.phase) {
    case Phase::Threshold:
        ContinueThreshold(record);
        break;
    case Phase::Contours:
        if (!RunContours(record)) {
            StopRequests(record);
            return;
        }
        s.phase = Phase::Composite;
        s.row = 0;
        break;
    case Phase::Composite:
        ContinueComposite(record);
        break;
    case Phase::Smooth:
        ContinueSmooth(record);
        break;
    default:
        ContinueRegions(record);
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
