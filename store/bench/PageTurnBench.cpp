// A page turn as the user waits for it: from page 1 of a facing publication to page 2 (which
// opens the spread of pages 2 and 3) and back, through SwitchPage as the page command calls
// it. Page 1 is busy: it holds n objects, 50 of them beside the page on the pasteboard, so
// every turn away walks all n objects for the pasteboard test and hands the 50 to the shared
// pasteboard list, and every turn back takes them into page 1's list again at their layer's
// place. A busy page holds 2,000 objects; 500 and 8,000 around it show whether the time grows
// with n alone. The report gives the round trip per iteration and each direction on its own
// (the counters away_us and back_us, in microseconds per turn).
#include "store/PageSwitching.h"

#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/tests/PubFixture.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::int64_t kOnPasteboard = 50;

// A facing, double-sided publication of three pages behind a right master, every page and
// master with an object list of its own, a shared pasteboard list and a defaults store for
// scratch master lists; page 1 is entered with its n objects and the store is clean.
class TurningPub {
public:
    explicit TurningPub(std::int64_t objects)
    {
        if (m_pub.BuildPaged({.options = kDefaultsDoubleSided | kDefaultsFacingPages,
                              .pages = 3}) != lc::kNoErr ||
            !FillPage(m_pub.PageObjectListIds().at(0), objects))
            return;
        if (FSCommit(m_pub.Store()) != lc::kNoErr || OpenPageLists(1, 0, 0, 0, 0) != lc::kNoErr)
            return;
        m_objects = static_cast<std::uint32_t>(objects);
        m_ready = FSHasChanges(m_pub.Store()) == 0 && PageOneHoldsAll();
    }
    TurningPub(const TurningPub&) = delete;
    TurningPub& operator=(const TurningPub&) = delete;

    bool Ready() const { return m_ready; }
    // On page 1 with every one of its objects in the page's list, the pasteboard list empty.
    bool PageOneHoldsAll() const
    {
        const DocumentState& g = CurrentPub();
        return g.settings.currentPage == 1 && g.pageObjects != 0 &&
               FSGetListElementCount(g.pageObjects) == m_objects;
    }

private:
    // Page 1 lies alone on the right (0..12240 across): its boxes stay inside it, the last 50
    // stand beside it to the right, well inside the pasteboard limits.
    bool FillPage(std::int16_t listId, std::int64_t objects)
    {
        HSTORELIST list = 0;
        if (FSOpenList(m_pub.Store(), listId, 1, &list) != lc::kNoErr)
            return false;
        bool ok = true;
        for (std::int64_t i = 0; i < objects && ok; ++i) {
            const bool beside = i >= objects - kOnPasteboard;
            SEGMENT seg;
            std::memset(&seg, 0, sizeof seg);
            SetSegKind(&seg, kSegKindBox);
            const auto left =
                static_cast<std::int16_t>(beside ? 13000 + 100 * (i % 60) : i % 12000);
            const auto top = static_cast<std::int16_t>(100 + 10 * (i % 1000));
            seg.bounds = ShortRect{left, top, static_cast<std::int16_t>(left + 200),
                                   static_cast<std::int16_t>(top + 200)};
            seg.transformRef = kNoTransform;
            seg.groupKey = -1;
            seg.maskKey = -1;
            seg.layerKey = kDefaultLayerKey;
            seg.contentKey = -1;
            seg.frameKey = -1;
            ok = FSInsertBytes(list, -2, 1, 0, &seg) == lc::kNoErr;
        }
        return FSCloseList(list) == lc::kNoErr && ok;
    }

    PubFixture m_pub;
    std::uint32_t m_objects = 0;
    bool m_ready = false;
};

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

void BM_PageTurnAwayAndBack(benchmark::State& state)
{
    TurningPub pub(state.range(0));
    if (!pub.Ready()) {
        state.SkipWithError("the publication could not be built");
        return;
    }
    double away = 0;
    double back = 0;
    std::int16_t toolState = 6;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        const lc::ErrCode there = SwitchPage(&toolState, 2, 1, 0, 1, 0);
        const Clock::time_point t1 = Clock::now();
        const lc::ErrCode home = SwitchPage(&toolState, 1, 1, 0, 1, 0);
        const Clock::time_point t2 = Clock::now();
        if (there != lc::kNoErr || home != lc::kNoErr || !pub.PageOneHoldsAll()) {
            state.SkipWithError("a page turn failed");
            return;
        }
        away += Microseconds(t1 - t0);
        back += Microseconds(t2 - t1);
    }
    state.counters["away_us"] = benchmark::Counter(away, benchmark::Counter::kAvgIterations);
    state.counters["back_us"] = benchmark::Counter(back, benchmark::Counter::kAvgIterations);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PageTurnAwayAndBack)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
