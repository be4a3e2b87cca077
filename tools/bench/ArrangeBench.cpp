// Bring forward on a page of 5,000 boxes with every tenth one selected (500 blocks, each
// passing the box in front of it), checked for order and timed. Prints the time of each of
// five runs on fresh pages; exits 1 when the order comes out wrong or the median takes 50 ms
// or more.
#include "store/tests/PubFixture.h"
#include "tools/Arrange.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kObjects = 5000;
constexpr int kEvery = 10;
constexpr int kRuns = 5;

int g_next = 0;

void Place(SEGMENT* s)
{
    if (g_next++ % kEvery == 0)
        s->flags |= kSegSelected;
}

}  // namespace

int main()
{
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        PubFixture pub;
        if (pub.Build() != lc::kNoErr || pub.AddLayerAndTransformLists() != lc::kNoErr) {
            std::fprintf(stderr, "tools_arrange_bench: the publication cannot be made\n");
            return 1;
        }
        g_next = 0;
        std::vector<std::int32_t> keys;
        for (int i = 0; i < kObjects; ++i)
            keys.push_back(pub.AddObject(pub.PageObjects(), kSegKindBox, &Place));
        const auto start = std::chrono::steady_clock::now();
        const lc::ErrCode err = BringForwardCommand();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        // Each selected box now lies just in front of the box that was in front of it.
        std::vector<std::int32_t> want = keys;
        for (int i = 0; i + 1 < kObjects; i += kEvery)
            std::swap(want[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i + 1)]);
        if (err != lc::kNoErr || pub.KeysOf(pub.PageObjects()) != want) {
            std::fprintf(stderr, "tools_arrange_bench: the boxes came out in the wrong order (code %u)\n",
                         static_cast<unsigned>(err));
            return 1;
        }
        std::printf("bring forward, %d of %d boxes selected: %.2f ms\n", kObjects / kEvery, kObjects,
                    ms.back());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("median %.2f ms (goal under 50 ms)\n", median);
    if (median >= 50.0) {
        std::fprintf(stderr, "tools_arrange_bench: the median %.2f ms is 50 ms or more\n", median);
        return 1;
    }
    return 0;
}
