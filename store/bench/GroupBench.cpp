// Grouping and ungrouping a large selection, as a user does with a select-all on a busy page:
// n boxes grouped into one group, that group taken apart again, and the undo record made
// final (the group's records removed). Each pass reads the page a fixed number of times, so
// the time should grow with n; the complexity line of the report shows whether it does.
#include "store/Groups.h"

#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"
#include "store/services/ToolsServices.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// The finaliser the last group command installed, run as the next command's commit would.
void (*g_finalise)() = nullptr;

// A current publication whose page holds n selected boxes in the default layer.
class GroupPage {
public:
    explicit GroupPage(std::int64_t n)
    {
        STOREDESC desc;
        if (InitStoreDesc(&desc, false, true) != lc::kNoErr)
            return;
        const lc::ErrCode created = FSCreateStore(&desc, &m_store);
        FreeStoreDesc(&desc);
        if (created != lc::kNoErr)
            return;
        servicetest::RegisterQuietServices();
        ToolsServices tools = servicetest::QuietTools();
        tools.setUndo = [](std::int16_t, std::int16_t, void (*)(), void (*finalise)()) {
            g_finalise = finalise;
        };
        if (RegisterServices(tools) != lc::kNoErr)
            return;
        CurrentPubChange g;
        *g = DocumentState{};
        g->store = m_store;
        g->settings.leftPage = ShortRect{-12240, 0, 0, 15840};
        g->settings.rightPage = ShortRect{0, 0, 12240, 15840};
        std::int16_t pageListId = -1;
        if (FSNewList(m_store, kSegmentRecordType, &pageListId) != lc::kNoErr ||
            FSOpenList(m_store, pageListId, 1, &m_page) != lc::kNoErr)
            return;
        g->page.objectListId = pageListId;
        g->pageObjects = m_page;
        for (std::int64_t i = 0; i < n; ++i)
            if (!AddSelectedBox(i))
                return;
        m_ready = true;
    }
    ~GroupPage()
    {
        if (m_page)
            lc::IgnoreCode(FSCloseList(m_page), "benchmark teardown");
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
        if (m_store)
            lc::IgnoreCode(FSCloseStore(m_store, 1), "benchmark teardown");
    }
    GroupPage(const GroupPage&) = delete;
    GroupPage& operator=(const GroupPage&) = delete;

    bool Ready() const { return m_ready; }

private:
    bool AddSelectedBox(std::int64_t i)
    {
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        SetSegKind(&seg, kSegKindBox);
        seg.flags |= kSegSelected | kSegHandlesShown;
        const auto x = static_cast<std::int16_t>((i % 100) * 100);
        const auto y = static_cast<std::int16_t>((i / 100) * 100);
        seg.bounds =
            ShortRect{x, y, static_cast<std::int16_t>(x + 80), static_cast<std::int16_t>(y + 80)};
        seg.wrapMode = 1;
        seg.transformRef = kNoTransform;
        seg.groupKey = -1;
        seg.layerKey = 1;
        seg.contentKey = -1;
        seg.frameKey = -1;
        return FSInsertBytes(m_page, -2, 1, 0, &seg) == lc::kNoErr;
    }

    HSTORE m_store = 0;
    HSTORELIST m_page = 0;
    bool m_ready = false;
};

void BM_GroupSelection(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    std::unique_ptr<GroupPage> page;
    for (auto _ : state) {
        state.PauseTiming();
        page.reset();
        page = std::make_unique<GroupPage>(n);
        if (!page->Ready()) {
            state.SkipWithError("fixture page");
            return;
        }
        state.ResumeTiming();
        if (GroupSelection(1) != lc::kNoErr) {
            state.SkipWithError("grouping failed");
            return;
        }
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GroupSelection)->Arg(500)->Arg(1000)->Arg(2000)->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_UngroupSelection(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    std::unique_ptr<GroupPage> page;
    for (auto _ : state) {
        state.PauseTiming();
        page.reset();
        page = std::make_unique<GroupPage>(n);
        if (!page->Ready() || GroupSelection(1) != lc::kNoErr || !g_finalise) {
            state.SkipWithError("fixture group");
            return;
        }
        g_finalise();
        state.ResumeTiming();
        if (UngroupSelection() != lc::kNoErr || !g_finalise) {
            state.SkipWithError("ungrouping failed");
            return;
        }
        g_finalise();   // the header and end record removed
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UngroupSelection)->Arg(500)->Arg(1000)->Arg(2000)->Complexity()
    ->Unit(benchmark::kMillisecond);

}   // namespace
