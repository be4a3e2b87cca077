// Merging outlines of 10, 100 and 1,000 segments into one region and writing what lies inside
// both: the work of narrowing a clipping outline when printing. Two kinds of pairs:
//   polygons  two regular n-gons, one turned by half a step, so that every side crosses two
//             sides of the other: about 2n crossings;
//   combs     two combs of n/4 teeth at right angles, so that every tooth crosses every
//             tooth of the other: about n^2/4 crossings.
// Build runs the outline through the self-crossing removal and classification; Merge adds
// the other outline, cuts the edges where they cross, and writes the common part.
#include "foundation/PathRegion.h"

#include "foundation/CurveSeg.h"
#include "foundation/FixPoint.h"

#include "platform/base/ErrCode.h"
#include "platform/gengine/GEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr double kUnit = 65536.0;

FixPoint P(double x, double y)
{
    return FixPoint{static_cast<Real>(std::lround(x * kUnit)),
                    static_cast<Real>(std::lround(y * kUnit))};
}

using Points = std::vector<FixPoint>;

// One closed polygon as a source of segments, without the graphics engine.
class PolygonSource final : public GPathSource, public GContourIterator {
public:
    explicit PolygonSource(const Points& points) : m_points(points) {}

    lc::ErrCode NewIterator(GContourIterator** iterator) override
    {
        m_contourGiven = false;
        m_next = 0;
        *iterator = this;
        return lc::kNoErr;
    }
    void Release() override {}
    std::int32_t NextContour() override
    {
        if (m_contourGiven)
            return 0;
        m_contourGiven = true;
        return 1;
    }
    std::int32_t NextSegment(GSegment* segment) override
    {
        if (!m_contourGiven || m_next >= m_points.size())
            return 0;
        const FixPoint a = m_points[m_next];
        const FixPoint b = m_points[(m_next + 1) % m_points.size()];
        ++m_next;
        CurveSeg line{};
        line.SetLine(a, b);
        *segment = GSegment{static_cast<std::int32_t>(line.kind), GPoint{a.x, a.y},
                            GPoint{line.p1.x, line.p1.y}, GPoint{b.x, b.y}, 0, 0};
        return 1;
    }

private:
    const Points& m_points;
    bool m_contourGiven = false;
    std::size_t m_next = 0;
};

Points RegularPolygon(int sides, double turn)
{
    Points points;
    for (int i = 0; i < sides; ++i) {
        const double a = turn + 2 * std::numbers::pi * i / sides;
        points.push_back(P(100 * std::cos(a), 100 * std::sin(a)));
    }
    return points;
}

// A comb of `teeth` teeth of width 1 and gap 1, standing up from a spine along y = 0; the
// outline has 4 * teeth segments.
Points Comb(int teeth)
{
    Points points{P(0, -2)};
    for (int i = 0; i < teeth; ++i) {
        points.push_back(P(2.0 * i, 2.0 * teeth));
        points.push_back(P(2.0 * i + 1, 2.0 * teeth));
        points.push_back(P(2.0 * i + 1, 0));
        points.push_back(P(2.0 * i + 2, 0));
    }
    points.back() = P(2.0 * teeth, -2);
    return points;
}

// The same comb turned a quarter: teeth pointing along x, with a little offset so that no
// corner of one lies on a side of the other.
Points TurnedComb(int teeth)
{
    Points points;
    for (const FixPoint p : Comb(teeth))
        points.push_back(FixPoint{p.y + 0x4000, p.x + 0x4000});
    return points;
}

class CountingTarget final : public GPathTarget {
public:
    std::int64_t segments = 0;
    lc::ErrCode AddSegment(const GSegment&) override
    {
        ++segments;
        return lc::kNoErr;
    }
    lc::ErrCode CloseContour() override { return lc::kNoErr; }
};

struct Pair {
    Points a;
    Points b;
};

Pair Polygons(int segments)
{
    return Pair{RegularPolygon(segments, 0.0),
                RegularPolygon(segments, std::numbers::pi / segments)};
}

Pair Combs(int segments)
{
    return Pair{Comb(segments / 4), TurnedComb(segments / 4)};
}

void BuildBoth(const Pair& pair, PathRegion& a, PathRegion& b)
{
    PolygonSource sourceA(pair.a);
    PolygonSource sourceB(pair.b);
    lc::IgnoreCode(a.Build(sourceA, 1, FillRule::NonZero, CurveMode::Straighten), "measured");
    lc::IgnoreCode(b.Build(sourceB, 2, FillRule::NonZero, CurveMode::Straighten), "measured");
}

template <Pair (*MakePair)(int)>
void BM_BuildOutline(benchmark::State& state)
{
    const Pair pair = MakePair(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PathRegion region;
        PolygonSource source(pair.a);
        lc::IgnoreCode(region.Build(source, 1, FillRule::NonZero, CurveMode::Straighten),
                       "measured");
        benchmark::DoNotOptimize(region.Bounds());
    }
    state.SetComplexityN(state.range(0));
}

template <Pair (*MakePair)(int)>
void BM_MergeOutlines(benchmark::State& state)
{
    const Pair pair = MakePair(static_cast<int>(state.range(0)));
    std::int64_t written = 0;
    PathRegion a;
    PathRegion b;
    for (auto _ : state) {
        state.PauseTiming();
        BuildBoth(pair, a, b);   // frees the last merge first
        state.ResumeTiming();
        lc::IgnoreCode(a.Merge(b), "measured");
        CountingTarget target;
        lc::IgnoreCode(a.Output(target, 3), "measured");
        written = target.segments;
    }
    state.counters["written"] = static_cast<double>(written);
    state.SetComplexityN(state.range(0));
}

BENCHMARK_TEMPLATE(BM_BuildOutline, Polygons)->Arg(10)->Arg(100)->Arg(1000)->Complexity();
BENCHMARK_TEMPLATE(BM_MergeOutlines, Polygons)->Arg(10)->Arg(100)->Arg(1000)->Complexity();
// Combs of 1,000 segments would cross 62,500 times and cut more edges than a region makes.
BENCHMARK_TEMPLATE(BM_BuildOutline, Combs)->Arg(12)->Arg(100)->Arg(200)->Complexity();
BENCHMARK_TEMPLATE(BM_MergeOutlines, Combs)->Arg(12)->Arg(100)->Arg(200)->Complexity();

}  // namespace
