// Walking a busy page: 5,000 objects on the page (every tenth a frame with a content) and
// 500 on its master, forwards, backwards and with frame contents. A walk steps inside store
// blocks by itself and asks the store library only at block ends and for content lookups.
// Last, a walk of a page's list through a handle of its own while the page is open.
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"

#include "platform/store/Store.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kPageObjects = 5000;
constexpr int kMasterObjects = 500;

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
        CurrentPubChange change;
        DocumentState& g = *change;
        g = DocumentState{};
        g.store = m_store;
        std::int16_t pageId = -1;
        std::int16_t masterId = -1;
        std::int16_t contentId = -1;
        m_page = NewList(&pageId);
        m_master = NewList(&masterId);
        m_contents = NewList(&contentId);
        g.page.objectListId = pageId;
        g.master.page.objectListId = masterId;
        g.settings.frameContentListId = contentId;
        g.settings.storyListId = -1;
        g.pageObjects = m_page;
        g.masterObjects = m_master;
        g.frameContents = m_contents;
        for (int i = 0; i < kPageObjects; ++i)
            Add(m_page, i % 10 == 9);
        for (int i = 0; i < kMasterObjects; ++i)
            Add(m_master, false);
        m_ready = true;
    }
    ~BusyPage()
    {
        for (HSTORELIST list : {m_page, m_master, m_contents})
            if (list)
                lc::IgnoreCode(FSCloseList(list), "bench teardown");
        if (m_store)
            lc::IgnoreCode(FSCloseStore(m_store, 1), "bench teardown");
        *CurrentPubChange() = DocumentState{};
    }
    bool Ready() const { return m_ready; }

private:
    HSTORELIST NewList(std::int16_t* id)
    {
        HSTORELIST list = 0;
        if (FSNewList(m_store, kSegmentRecordType, id) != lc::kNoErr ||
            FSOpenList(m_store, *id, 1, &list) != lc::kNoErr)
            return 0;
        return list;
    }
    void Add(HSTORELIST list, bool frame)
    {
        std::int32_t contentKey = -1;
        if (frame) {
            std::uint8_t* c = nullptr;
            if (FSInsertElements(m_contents, -2, 1, 1, &c) == lc::kNoErr && c) {
                auto* content = reinterpret_cast<SEGMENT*>(c);
                SetSegKind(content, kSegKindText);
                content->text.inlineListId = -1;
                contentKey = content->key;
                lc::IgnoreCode(MarkListDirty(m_contents), "bench setup");
            }
        }
        std::uint8_t* p = nullptr;
        if (FSInsertElements(list, -2, 1, 1, &p) != lc::kNoErr || !p)
            return;
        auto* seg = reinterpret_cast<SEGMENT*>(p);
        SetSegKind(seg, frame ? kSegKindBox : kSegKindLine);
        seg->groupKey = -1;
        seg->contentKey = contentKey;
        seg->frameKey = -1;
        if (frame)
            seg->frameFlags = kFrameIsFrame;
        lc::IgnoreCode(MarkListDirty(list), "bench setup");
    }

    HSTORE m_store = 0;
    HSTORELIST m_page = 0;
    HSTORELIST m_master = 0;
    HSTORELIST m_contents = 0;
    bool m_ready = false;
};

void RunWalk(benchmark::State& state, std::uint16_t flags, std::int32_t start, std::int32_t step)
{
    BusyPage page;
    if (!page.Ready()) {
        state.SkipWithError("the page could not be built");
        return;
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int64_t visited = 0;
    for (auto _ : state) {
        SEGITER it;
        for (SEGMENT* seg = FirstSegment(&it, &ctx, flags, start, step); seg;
             seg = NextSegment(&it, step)) {
            benchmark::DoNotOptimize(seg->flags);
            ++visited;
        }
    }
    state.SetItemsProcessed(visited);
}

void BM_WalkPageForward(benchmark::State& state)
{
    RunWalk(state, kWalkObjects, 0, 1);
}
void BM_WalkPageBackward(benchmark::State& state)
{
    RunWalk(state, kWalkObjects, -2, -1);
}
// The same walk over a read-only handle: nothing can have been written through it, so its
// close compares nothing. What a writable walk costs beyond it is its close's search for
// pointer writes.
void BM_WalkPageReadOnly(benchmark::State& state)
{
    RunWalk(state, kWalkObjects | kWalkReadOnly, 0, 1);
}
void BM_WalkPageAndMaster(benchmark::State& state)
{
    RunWalk(state, kWalkObjects | kWalkMaster, 0, 1);
}
void BM_WalkPageWithFrameContents(benchmark::State& state)
{
    RunWalk(state, kWalkObjects | kWalkFrameContent, 0, 1);
}
BENCHMARK(BM_WalkPageForward);
BENCHMARK(BM_WalkPageBackward);
BENCHMARK(BM_WalkPageReadOnly);
BENCHMARK(BM_WalkPageAndMaster);
BENCHMARK(BM_WalkPageWithFrameContents);

}  // namespace

namespace {

// A walk over a page's list through a writable handle of its own while the page's handle
// stays open (as the saving, thread and story walks over the current page do): the walk
// shows every block of the list, and its close looks for what was written through them.
// The list's records were all inserted since the store was read, as on a new page.
void BM_OwnHandleWalkOfOpenPage(benchmark::State& state)
{
    STOREDESC desc;
    if (InitStoreDesc(&desc, false, true) != lc::kNoErr) {
        state.SkipWithError("no description");
        return;
    }
    HSTORE store = 0;
    const lc::ErrCode created = FSCreateStore(&desc, &store);
    FreeStoreDesc(&desc);
    std::int16_t id = -1;
    HSTORELIST page = 0;
    if (created != lc::kNoErr || FSNewList(store, kSegmentRecordType, &id) != lc::kNoErr ||
        FSOpenList(store, id, 1, &page) != lc::kNoErr) {
        state.SkipWithError("the page could not be built");
        return;
    }
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        std::uint8_t* p = nullptr;
        if (FSInsertElements(page, -2, 1, 1, &p) != lc::kNoErr || !p)
            break;
        SetSegKind(reinterpret_cast<SEGMENT*>(p), kSegKindBox);
        lc::IgnoreCode(MarkListDirty(page), "bench setup");
        lc::IgnoreCode(FSReleaseElement(page), "bench setup");
    }
    std::int64_t visited = 0;
    for (auto _ : state) {
        HSTORELIST walk = 0;
        if (FSOpenList(store, id, 1, &walk) != lc::kNoErr) {
            state.SkipWithError("no walk handle");
            break;
        }
        const std::uint32_t size = FSGetListElementSize(walk);
        for (std::uint8_t* at = FSFirstElement(walk, 0); at; at = FSNextElement(walk)) {
            for (const std::uint8_t* end = FSGetListFields(walk)->blockEnd; at < end; at += size) {
                benchmark::DoNotOptimize(reinterpret_cast<SEGMENT*>(at)->flags);
                ++visited;
            }
        }
        if (FSCloseList(walk) != lc::kNoErr) {
            state.SkipWithError("the walk's close failed");
            break;
        }
    }
    state.SetItemsProcessed(visited);
    lc::IgnoreCode(FSCloseList(page), "bench teardown");
    lc::IgnoreCode(FSCloseStore(store, 1), "bench teardown");
}
BENCHMARK(BM_OwnHandleWalkOfOpenPage)->Arg(5000)->Arg(40000)->Unit(benchmark::kMicrosecond);

}  // namespace
