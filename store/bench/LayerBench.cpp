// Filling a busy page object by object, each new object placed at LayerInsertIndex of its
// layer, as pasting and importing many objects does; the layers interleave. The insertion
// index follows the page's runs from insert to insert instead of walking the page, so each
// object costs about the same whatever the page holds; the complexity line of the report
// shows it. Beside it, re-sorting a page of n objects after the layer order changed (what
// entering a marked page costs).
#include "store/Layers.h"

#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kLayerCount = 4;

// A current publication with four layers and an empty page list.
class BusyPage {
public:
    BusyPage()
    {
        STOREDESC desc;
        if (InitStoreDesc(&desc, false, true) != lc::kNoErr)
            return;
        const lc::ErrCode created = FSCreateStore(&desc, &m_store);
        FreeStoreDesc(&desc);
        if (created != lc::kNoErr)
            return;
        // Adding layers to the current publication tells the layers palette.
        servicetest::RegisterQuietServices();
        CurrentPubChange g;
        *g = DocumentState{};
        g->store = m_store;
        std::int16_t pageListId = -1;
        if (FSNewList(m_store, kLayerRecordType, &g->settings.layerListId) != lc::kNoErr ||
            FSNewList(m_store, kSegmentRecordType, &pageListId) != lc::kNoErr ||
            FSOpenList(m_store, pageListId, 1, &m_page) != lc::kNoErr)
            return;
        g->pageObjects = m_page;
        InvalidateLayerCache();
        for (int i = 0; i < kLayerCount; ++i) {
            LAYERREC rec;
            std::memset(&rec, 0, sizeof rec);
            rec.name[0] = static_cast<char>('A' + i);
            rec.flags = kLayerShown;
            if (AddLayerRecord(m_store, g->settings.layerListId, -2, &rec, 0) != lc::kNoErr)
                return;
            m_keys.push_back(rec.key);
        }
        m_ready = true;
    }
    ~BusyPage()
    {
        if (m_page)
            lc::IgnoreCode(FSCloseList(m_page), "benchmark teardown");
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
        InvalidateLayerCache();
        if (m_store)
            lc::IgnoreCode(FSCloseStore(m_store, 1), "benchmark teardown");
    }
    BusyPage(const BusyPage&) = delete;
    BusyPage& operator=(const BusyPage&) = delete;

    bool Ready() const { return m_ready; }
    HSTORELIST Page() const { return m_page; }
    std::int32_t KeyFor(std::int64_t i) const { return m_keys[static_cast<std::size_t>(i % kLayerCount)]; }

    // A new object of the layer at the place the stacking order gives it.
    bool Insert(std::int32_t layerKey)
    {
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        SetSegKind(&seg, kSegKindBox);
        seg.layerKey = layerKey;
        seg.contentKey = -1;
        seg.frameKey = -1;
        const std::int32_t at = LayerInsertIndex(m_page, layerKey);
        return at != -1 && FSInsertBytes(m_page, at, 1, 0, &seg) == lc::kNoErr;
    }

    // n objects in layer order, then the layer order turned upside down.
    bool FillAndReverseLayers(std::int64_t n)
    {
        for (std::int64_t i = 0; i < n; ++i)
            if (!Insert(KeyFor(i)))
                return false;
        const std::int16_t listId = CurrentPub().settings.layerListId;
        for (int i = 0; i + 1 < kLayerCount; ++i)
            if (MoveLayerRecord(m_store, listId, kLayerCount - 1, i) != lc::kNoErr)
                return false;
        return true;
    }

private:
    HSTORE m_store = 0;
    HSTORELIST m_page = 0;
    std::vector<std::int32_t> m_keys;
    bool m_ready = false;
};

void BM_FillPageByLayer(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    std::unique_ptr<BusyPage> page;
    for (auto _ : state) {
        state.PauseTiming();
        page.reset();   // the previous page goes while the clock stands
        page = std::make_unique<BusyPage>();
        if (!page->Ready()) {
            state.SkipWithError("fixture store");
            return;
        }
        state.ResumeTiming();
        for (std::int64_t i = 0; i < n; ++i) {
            if (!page->Insert(page->KeyFor(i * 7 + i / 3))) {
                state.SkipWithError("insertion failed");
                return;
            }
        }
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FillPageByLayer)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_ReorderPageByLayer(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    std::unique_ptr<BusyPage> page;
    for (auto _ : state) {
        state.PauseTiming();
        page.reset();
        page = std::make_unique<BusyPage>();
        if (!page->Ready() || !page->FillAndReverseLayers(n)) {
            state.SkipWithError("fixture page");
            return;
        }
        state.ResumeTiming();
        if (ReorderObjectsByLayer(page->Page()) != lc::kNoErr) {
            state.SkipWithError("reorder failed");
            return;
        }
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ReorderPageByLayer)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Complexity()
    ->Unit(benchmark::kMillisecond);

}   // namespace
