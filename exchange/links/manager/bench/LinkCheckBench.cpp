// The links check a publication's open runs (walk 16811, the missing-file search on) over a
// publication of 200 pages of 50 objects, 1,000 of them placed pictures, each linked to a file
// of its own that is there. The goal: under 0.5 s (the best of five runs); the program exits 1
// when the goal is missed or the walk fails. The Links list's fill over the same publication is
// measured beside it, for comparison.
#include "exchange/links/LinkRecords.h"
#include "exchange/links/manager/LinkCheck.h"
#include "exchange/links/manager/LinksDialog.h"

#include "store/Segment.h"
#include "store/tests/BestTimeReporter.h"
#include "store/tests/PubFixture.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 200;
constexpr int kObjectsPerPage = 50;
constexpr int kLinksPerPage = 5;
constexpr double kGoalMs = 500.0;

std::int32_t g_linkId = -1;

void Picture(SEGMENT* seg)
{
    seg->graphic.linkId = g_linkId;
    seg->graphic.dataListId = -1;
}

struct Publication {
    std::string folder;
    PubFixture pub;
    bool ready = false;
};

Publication& ThePublication()
{
    static const std::unique_ptr<Publication> made = [] {
        auto p = std::make_unique<Publication>();
        std::string pattern = std::filesystem::temp_directory_path().string() + "/linkbench.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return p;
        p->folder = pattern;
        // The file's own first page and 199 more.
        if (p->pub.BuildPaged({.pages = kPages - 1, .path = p->folder + "/pub.g65"}) != lc::kNoErr)
            return p;
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        int file = 0;
        for (const std::int16_t listId : p->pub.PageObjectListIds()) {
            HSTORELIST list = 0;
            const bool own = listId != p->pub.PageObjectsId() || !p->pub.PageObjects();
            if (own && FSOpenList(ctx.store, listId, 1, &list) != lc::kNoErr)
                return p;
            if (!own)
                list = p->pub.PageObjects();
            for (int i = 0; i < kObjectsPerPage; ++i) {
                if (i % (kObjectsPerPage / kLinksPerPage) != 0) {
                    p->pub.AddObject(list, kSegKindBox);
                    continue;
                }
                const std::string path = p->folder + "/picture" + std::to_string(file++) + ".png";
                std::ofstream(path, std::ios::binary) << "placed " << file;
                _FILESPEC spec{};
                std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
                GetPubContext(&ctx);
                if (CreateLink(&ctx, kLinkSourceObject, kLinkFormatImage, -1, &spec, nullptr,
                               nullptr, kSegKindPlacedPicture, &g_linkId) != lc::kNoErr)
                    return p;
                p->pub.AddObject(list, kSegKindPlacedPicture, &Picture);
            }
            if (own && FSCloseList(list) != lc::kNoErr)
                return p;
        }
        GetPubContext(&ctx);
        p->ready = GetLinkCount(&ctx) == kPages * kLinksPerPage;
        return p;
    }();
    return *made;
}

void BM_CheckLinksAtOpen(benchmark::State& state)
{
    Publication& p = ThePublication();
    if (!p.ready) {
        state.SkipWithError("the publication was not made");
        return;
    }
    for (auto _ : state) {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        const LinkCheckResult result =
            CheckPubLinks(&ctx, static_cast<std::uint16_t>(kLinkCheckAtOpen | kLinkCheckFind));
        if (result.first != lc::kNoErr || result.found != 0 || result.updated != 0) {
            state.SkipWithError("the walk failed or found a file missing");
            return;
        }
    }
}
BENCHMARK(BM_CheckLinksAtOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// For comparison, no goal: the Links list of the same publication, each link's holder and page
// found on the pages.
void BM_FillLinksList(benchmark::State& state)
{
    if (!ThePublication().ready) {
        state.SkipWithError("the publication was not made");
        return;
    }
    for (auto _ : state) {
        std::vector<LinkRow> rows;
        std::int32_t modified = 0;
        if (CollectLinkRows(&rows, &modified) != lc::kNoErr ||
            rows.size() != static_cast<std::size_t>(kPages * kLinksPerPage)) {
            state.SkipWithError("the list was not filled");
            return;
        }
    }
}
BENCHMARK(BM_FillLinksList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    BestTimeReporter report;
    if (!RunBenchmarksForBestTimes(&argc, argv, &report))
        return 1;
    const std::string folder = ThePublication().folder;
    const auto best = report.times.find("BM_CheckLinksAtOpen");
    if (best == report.times.end())
        return 0;   // filtered out
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (best->second < 0) {
        std::printf("links check: the walk did not run\n");
        return 1;
    }
    std::printf("links check at open, 1,000 links on 200 pages of 50 objects: %.1f ms (goal %.0f ms)\n",
                best->second, kGoalMs);
    if (const auto fill = report.times.find("BM_FillLinksList"); fill != report.times.end())
        std::printf("the Links list of the same publication: %.1f ms\n", fill->second);
    return best->second < kGoalMs ? 0 : 1;
}
