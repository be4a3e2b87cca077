// Threading frames, as a user does who links a long run of text frames one after the other with
// the thread tool: a chain of n empty frames built link by link (ThreadFrames, each new frame
// after the last), the end of the whole chain found from its first frame (FindThreadEnd), and
// the middle frame taken out of the chain (RemoveFromThread).
//
// Each link reads the chain back from the frame it continues, so building the whole chain is
// expected to grow with the square of n, while finding the end and taking one frame out read
// the chain once and should grow with n. The complexity lines of the report say which they do.
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/Threads.h"
#include "store/tests/PubFixture.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A current publication whose page holds n empty, unthreaded box frames in a row.
class FramePage {
public:
    explicit FramePage(std::int64_t n)
    {
        if (m_pub.Build() != lc::kNoErr)
            return;
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int32_t key = AddEmptyFrame(i);
            if (key <= 0)
                return;
            m_keys.push_back(key);
        }
        // Every frame's reference as a click on it gives it: the state word of a page object
        // as the key search reports it, and the frame's place.
        SEGREF first{};
        if (m_keys.empty() || FindSegByKey(m_keys.front(), &first) != 0)
            return;
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            const SEGPOS pos{first.pos.listId, static_cast<std::int32_t>(i), first.pos.state};
            m_refs.push_back(SEGREF{pos, m_keys[i]});
        }
        m_ready = true;
    }

    bool Ready() const { return m_ready; }
    std::size_t Size() const { return m_refs.size(); }
    SEGREF Ref(std::size_t i) const { return m_refs[i]; }

    // Links every frame to the next one; false when a link is refused.
    bool ThreadAll()
    {
        for (std::size_t i = 0; i + 1 < m_refs.size(); ++i)
            if (!Link(i))
                return false;
        return true;
    }
    // Links frame i -> frame i + 1.
    bool Link(std::size_t i)
    {
        SEGREF later = m_refs[i + 1];
        SEGREF earlier = m_refs[i];
        return ThreadFrames(&later, &earlier) == lc::kNoErr;
    }
    // Writes the links of frames first..last - 1 into their records, as a file that holds a
    // chain has them, without the thread code: the fixture of the benchmarks that time one
    // operation on a chain.
    bool WriteChain(std::size_t last)
    {
        const HSTORELIST page = m_pub.PageObjects();
        for (std::size_t i = 0; i < last && i < m_refs.size(); ++i) {
            auto* seg = reinterpret_cast<SEGMENT*>(
                FSLockElement(page, static_cast<std::int32_t>(i), 0));
            if (!seg)
                return false;
            seg->box.prevLink = i > 0 ? m_refs[i - 1] : kClearedSegRef;
            seg->box.nextLink = i + 1 < last ? m_refs[i + 1] : kClearedSegRef;
            if (MarkListDirty(page) != lc::kNoErr)
                return false;
        }
        return FSReleaseElement(page) == lc::kNoErr;
    }

private:
    std::int32_t AddEmptyFrame(std::int64_t i)
    {
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        SetSegKind(&seg, kSegKindBox);
        const auto x = static_cast<std::int16_t>((i % 50) * 240);
        const auto y = static_cast<std::int16_t>((i / 50) * 240);
        seg.bounds.left = x;
        seg.bounds.top = y;
        seg.bounds.right = static_cast<std::int16_t>(x + 200);
        seg.bounds.bottom = static_cast<std::int16_t>(y + 200);
        seg.wrapMode = 1;
        seg.wrapListId = -1;
        seg.transformRef = kNoTransform;
        seg.frameFlags = kFrameIsFrame;
        seg.box.prevLink = kClearedSegRef;
        seg.box.nextLink = kClearedSegRef;
        seg.groupKey = -1;
        seg.layerKey = 1;
        seg.contentKey = -1;
        seg.frameKey = -1;
        const HSTORELIST page = m_pub.PageObjects();
        if (FSInsertBytes(page, -2, 1, 0, &seg) != lc::kNoErr)
            return -1;
        return FSIdAtIndex(page, static_cast<std::int32_t>(FSGetListElementCount(page)) - 1);
    }

    PubFixture m_pub;
    std::vector<std::int32_t> m_keys;
    std::vector<SEGREF> m_refs;
    bool m_ready = false;
};

void BM_ThreadChainLinkByLink(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    std::unique_ptr<FramePage> page;
    for (auto _ : state) {
        state.PauseTiming();
        page.reset();
        page = std::make_unique<FramePage>(n);
        if (!page->Ready()) {
            state.SkipWithError("fixture page");
            return;
        }
        state.ResumeTiming();
        if (!page->ThreadAll()) {
            state.SkipWithError("a link was refused");
            return;
        }
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * (n - 1));
}
BENCHMARK(BM_ThreadChainLinkByLink)->Arg(100)->Arg(250)->Arg(500)->Complexity()
    ->Unit(benchmark::kMillisecond);

// The last link alone, onto a chain of n - 1 frames: what one click of the thread tool costs at
// the end of a long chain.
void BM_ThreadOneMoreFrame(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    std::unique_ptr<FramePage> page;
    for (auto _ : state) {
        state.PauseTiming();
        page.reset();
        page = std::make_unique<FramePage>(n);
        if (!page->Ready()) {
            state.SkipWithError("fixture page");
            return;
        }
        if (!page->WriteChain(page->Size() - 1)) {
            state.SkipWithError("fixture chain");
            return;
        }
        state.ResumeTiming();
        if (!page->Link(page->Size() - 2)) {
            state.SkipWithError("the last link was refused");
            return;
        }
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ThreadOneMoreFrame)->Arg(100)->Arg(250)->Arg(500)->Complexity()
    ->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_FindThreadEnd(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    FramePage page(n);
    if (!page.Ready() || !page.ThreadAll()) {
        state.SkipWithError("fixture chain");
        return;
    }
    const SEGREF first = page.Ref(0);
    const std::int32_t lastKey = page.Ref(page.Size() - 1).key;
    for (auto _ : state) {
        SEGREF ref = first;
        SEGITER it;
        const SEGMENT* end = FindThreadEnd(&ref, &it, false, 0);
        const bool found = end && ref.key == lastKey;
        EndSegIter(&it);
        if (!found) {
            state.SkipWithError("the end was not found");
            return;
        }
        benchmark::DoNotOptimize(ref);
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FindThreadEnd)->Arg(100)->Arg(250)->Arg(500)->Complexity()
    ->Unit(benchmark::kMicrosecond);

void BM_RemoveMiddleFromThread(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    std::unique_ptr<FramePage> page;
    for (auto _ : state) {
        state.PauseTiming();
        page.reset();
        page = std::make_unique<FramePage>(n);
        if (!page->Ready() || !page->WriteChain(page->Size())) {
            state.SkipWithError("fixture chain");
            return;
        }
        SEGREF middle = page->Ref(page->Size() / 2);
        state.ResumeTiming();
        if (RemoveFromThread(&middle, 0, false, nullptr) != lc::kNoErr) {
            state.SkipWithError("the middle frame stayed");
            return;
        }
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_RemoveMiddleFromThread)->Arg(100)->Arg(250)->Arg(500)->Complexity()
    ->Iterations(200)->Unit(benchmark::kMicrosecond);

}   // namespace
