// A press on a page of 1,000 objects -- boxes, hollow boxes, ellipses and polygons, some of
// them turned -- run through the hit-test walk: once on empty space, which every object's
// quick test passes over, and once on the bottom object, which the walk reaches last. Prints
// the median and the slowest of 201 presses of each; exits 1 when a median takes 2 ms or more.
#include "foundation/ItemTransform.h"
#include "store/LayoutEvent.h"
#include "store/PointLists.h"
#include "store/SegXformStore.h"
#include "store/tests/PubFixture.h"
#include "tools/HitTestWalk.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kObjects = 1000;
constexpr int kPresses = 201;

int g_next = 0;

// Objects on a 40 x 25 grid of 400-unit cells, each 300 units wide; the first (bottom) one
// covers the whole grid.
void Place(SEGMENT* s)
{
    const int i = g_next++;
    s->flags |= kSegShown | kSegMarqueeSelectable;
    if (i == 0) {
        s->bounds = ShortRect(0, 0, 16000, 10000);
        s->box.fill = 1;
        return;
    }
    const auto l = static_cast<std::int16_t>((i % 40) * 400);
    const auto t = static_cast<std::int16_t>((i / 40) * 400);
    s->bounds = ShortRect(l, t, static_cast<std::int16_t>(l + 300), static_cast<std::int16_t>(t + 300));
    s->box.fill = static_cast<std::uint8_t>(i % 2);
    s->box.strokeWeight = 64 * (i % 5);
}

struct Timing {
    double median = 0, slowest = 0;
    std::uint16_t code = 0;
};

Timing Time(std::int16_t x, std::int16_t y)
{
    std::vector<double> ms;
    Timing t;
    for (int i = 0; i < kPresses; ++i) {
        LayoutEvent press{};
        const auto start = std::chrono::steady_clock::now();
        const HitResult r = HitTestSegments(&press, x, y, 5);
        const auto end = std::chrono::steady_clock::now();
        t.code = r.code;
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    t.median = ms[ms.size() / 2];
    t.slowest = ms.back();
    return t;
}

}  // namespace

int main()
{
    PubFixture pub;
    if (pub.Build() != lc::kNoErr || pub.AddLayerAndTransformLists() != lc::kNoErr) {
        std::fprintf(stderr, "tools_hit_test_bench: the publication cannot be made\n");
        return 1;
    }
    const HSTORELIST page = pub.PageObjects();
    for (int i = 0; i < kObjects; ++i) {
        const std::uint8_t kind = i == 0 ? kSegKindBox
                                  : i % 4 == 1 ? kSegKindEllipse
                                  : i % 4 == 2 ? kSegKindPolygon
                                               : kSegKindBox;
        pub.AddObject(page, kind, &Place);
    }
    // The polygons get their points, every seventh object a turn of 30 degrees.
    const SegXformContext xctx = GetCurrentSegXformContext();
    const std::uint32_t n = FSGetListElementCount(page);
    for (std::uint32_t i = 1; i < n; ++i) {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(page, static_cast<std::int32_t>(i), 0));
        if (!s)
            return 1;
        const ShortRect b = s->bounds;
        bool ok = true;
        if (GetSegKind(*s) == kSegKindPolygon) {
            std::int16_t id = -1;
            HSTORELIST list = 0;
            const ShortPoint points[5] = {{b.left, b.top},
                                          {b.right, b.top},
                                          {static_cast<std::int16_t>((b.left + b.right) / 2),
                                           static_cast<std::int16_t>((b.top + b.bottom) / 2)},
                                          {b.right, b.bottom},
                                          {b.left, b.bottom}};
            ok = NewPointList(CurrentPub().store, 1, &id, &list) == lc::kNoErr &&
                 FSInsertBytes(list, -2, 5, 0, points) == lc::kNoErr &&
                 CloseListHandle(&list) == lc::kNoErr;
            s->polygon.pointListId = id;
            s->polygon.outlineSelector = 1;
        }
        if (ok && i % 7 == 0) {
            SEGXFORM x{};
            x.rotation = 30000;
            x.baseRect = b;
            x.refPoint = ShortPoint(b.left, b.top);
            ok = CreateSegXformRecord(xctx, &x, s) == lc::kNoErr;
        }
        ok = ok && FSMarkModified(FSGetListCurrentBlock(page)) == lc::kNoErr;
        lc::IgnoreCode(UnlockListRecord(page), "the lock just taken");
        if (!ok) {
            std::fprintf(stderr, "tools_hit_test_bench: object %u cannot be made\n", i);
            return 1;
        }
    }

    const Timing empty = Time(-2000, -2000);
    const Timing bottom = Time(350, 350);   // between the cells: only the bottom box is there
    std::printf("tools_hit_test_bench: %u objects; empty space median %.4f ms, slowest %.4f ms; "
                "the bottom object median %.4f ms, slowest %.4f ms (goal under 2 ms)\n",
                n, empty.median, empty.slowest, bottom.median, bottom.slowest);
    if (empty.code != kHitNothing || bottom.code != kHitBody) {
        std::fprintf(stderr, "tools_hit_test_bench: the presses hit %u and %u\n", empty.code,
                     bottom.code);
        return 1;
    }
    return empty.median < 2.0 && bottom.median < 2.0 ? 0 : 1;
}
