// Turning a page as far as the shared pasteboard goes: the pasteboard's objects taken into the
// page's list as the page is entered (TakePasteboardObjects, layer by layer at each layer's
// insertion index) and moved back as it is left (MovePasteboardObjects with the pasteboard
// test on every object of the page). A busy page holds 2,000 objects and the pasteboard 50;
// the sizes around it show how the time grows with the page.
#include "store/Pasteboard.h"

#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"
#include "store/services/ServiceRegistry.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace {

// A current publication whose page holds `onPage` boxes on its right page and whose
// pasteboard list holds `onBoard` boxes beside the spread, in two layers.
class PasteboardPage {
public:
    PasteboardPage(std::int64_t onPage, std::int64_t onBoard)
    {
        STOREDESC desc;
        if (InitStoreDesc(&desc, false, true) != lc::kNoErr)
            return;
        const lc::ErrCode created = FSCreateStore(&desc, &m_store);
        FreeStoreDesc(&desc);
        if (created != lc::kNoErr)
            return;
        servicetest::RegisterQuietServices();
        std::int16_t layersId = -1;
        std::int16_t pageId = -1;
        if (!AddLayers(&layersId) || FSNewList(m_store, kSegmentRecordType, &pageId) != lc::kNoErr ||
            FSNewList(m_store, kSegmentRecordType, &m_boardId) != lc::kNoErr ||
            FSOpenList(m_store, pageId, 1, &m_page) != lc::kNoErr)
            return;
        {
            CurrentPubChange g;
            *g = DocumentState{};
            g->store = m_store;
            DEFAULTSREC& s = g->settings;
            std::memset(&s, 0xFF, 64);   // no lists but those made here
            s.options = kDefaultsFacingPages | kDefaultsDoubleSided;
            s.leftPage = ShortRect{-12240, 0, 0, 15840};
            s.rightPage = ShortRect{0, 0, 12240, 15840};
            s.pasteboardLimit = ShortRect{-20000, -5000, 20000, 20000};
            s.pasteboardListId = m_boardId;
            s.layerListId = layersId;
            s.currentLayerKey = kDefaultLayerKey;
            s.frameContentListId = -1;
            g->page.objectListId = pageId;
            g->pageObjects = m_page;
            g->leftPageAbsent = 0;
            g->rightPagePresent = 1;
        }
        InvalidateLayerCache();
        // Each list in layer order: the bottom layer (1) first.
        for (std::int64_t i = 0; i < onPage; ++i)
            if (!AddBox(m_page, static_cast<std::int16_t>(i % 12000), i < onPage / 2 ? 1 : 7))
                return;
        HSTORELIST board = 0;
        if (FSOpenList(m_store, m_boardId, 1, &board) != lc::kNoErr)
            return;
        bool filled = true;
        for (std::int64_t i = 0; i < onBoard && filled; ++i)
            filled = AddBox(board, static_cast<std::int16_t>(13000 + 100 * (i % 60)),
                            i % 2 ? 1 : 7);
        lc::IgnoreCode(FSCloseList(board), "benchmark setup");
        m_ready = filled;
    }
    ~PasteboardPage()
    {
        if (m_page)
            lc::IgnoreCode(FSCloseList(m_page), "benchmark teardown");
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
        InvalidateLayerCache();
        if (m_store)
            lc::IgnoreCode(FSCloseStore(m_store, 1), "benchmark teardown");
    }
    PasteboardPage(const PasteboardPage&) = delete;
    PasteboardPage& operator=(const PasteboardPage&) = delete;

    bool Ready() const { return m_ready; }
    HSTORELIST Page() const { return m_page; }
    std::int16_t BoardId() const { return m_boardId; }

private:
    // The layers [7 (top), 1 (bottom)].
    bool AddLayers(std::int16_t* id)
    {
        HSTORELIST layers = 0;
        if (FSNewList(m_store, kLayerRecordType, id) != lc::kNoErr ||
            FSOpenList(m_store, *id, 1, &layers) != lc::kNoErr)
            return false;
        bool ok = true;
        for (const std::int32_t key : {7, 1}) {
            LAYERREC layer;
            std::memset(&layer, 0, sizeof layer);
            layer.flags = kLayerShown;
            layer.key = key;
            ok = ok && FSInsertBytes(layers, -2, 1, 0, &layer) == lc::kNoErr;
        }
        return FSCloseList(layers) == lc::kNoErr && ok;
    }
    static bool AddBox(HSTORELIST list, std::int16_t left, std::int32_t layer)
    {
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        SetSegKind(&seg, kSegKindBox);
        seg.bounds = ShortRect{left, 100, static_cast<std::int16_t>(left + 200), 300};
        seg.transformRef = kNoTransform;
        seg.groupKey = -1;
        seg.layerKey = layer;
        seg.contentKey = -1;
        seg.frameKey = -1;
        return FSInsertBytes(list, -2, 1, 0, &seg) == lc::kNoErr;
    }

    HSTORE m_store = 0;
    HSTORELIST m_page = 0;
    std::int16_t m_boardId = -1;
    bool m_ready = false;
};

// One page turn's share: the 50 pasteboard objects into the page and back out again, the
// move back testing every record of the page with `Predicate`.
template <int (*Predicate)(SEGMENT*)>
void TakeAndMoveBack(benchmark::State& state)
{
    PasteboardPage pub(state.range(0), 50);
    if (!pub.Ready()) {
        state.SkipWithError("the publication could not be built");
        return;
    }
    const std::uint32_t pageCount = FSGetListElementCount(pub.Page());
    for (auto _ : state) {
        if (TakePasteboardObjects(pub.BoardId(), pub.Page()) != lc::kNoErr ||
            MovePasteboardObjects(pub.BoardId(), pub.Page(), &AsStorePredicate<Predicate>) !=
                lc::kNoErr ||
            FSGetListElementCount(pub.Page()) != pageCount) {
            state.SkipWithError("a pasteboard move failed");
            return;
        }
    }
    state.SetComplexityN(state.range(0));
}

// The test the page's leaving uses: the records the store library hands over are readable.
void BM_TakeAndMoveBackPasteboard(benchmark::State& state)
{
    TakeAndMoveBack<IsSegOnPasteBdInPlace>(state);
}
// The same move with the exported predicate, which first asks the system whether the record
// can be read (what a plug-in's pointer needs).
void BM_TakeAndMoveBackPasteboardProbed(benchmark::State& state)
{
    TakeAndMoveBack<ExpIsSegOnPasteBd>(state);
}
BENCHMARK(BM_TakeAndMoveBackPasteboard)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();
BENCHMARK(BM_TakeAndMoveBackPasteboardProbed)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

}  // namespace
