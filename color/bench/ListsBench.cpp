// What the colours and layers palettes run over a large publication, each beside a plain walk
// of the same file: 500 pages of 20 boxes each, every other one on a second layer, their fills
// naming every other of the first 1,000 colours (so that half of them are used), and a colour
// list of 1,000 colours, saved to a file. The walk is the store inspector's `lcstore check` of
// a copy of that file, run as a program (its path is the one argument). Timed in this process
// on the open publication:
//   - RemoveUnusedColors with "all", on a fresh colour list each run;
//   - moving the second layer below the default layer (MoveLayerInOrder), then merging it into
//     the default layer (MergeLayers), once each: both change the file for good.
// Prints the times and their ratios to the walk and fails when one takes more than twice the
// walk (the best of three runs of the walk and of the removal counts).
#include "color/ColorList.h"
#include "color/UnusedColors.h"
#include "color/tests/ColorListBuilder.h"

#include "store/LayerCommands.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Segment.h"
#include "store/tests/PubFixture.h"

#include "platform/store/Store.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 500;
constexpr int kObjectsPerPage = 20;
constexpr int kColours = 1000;
constexpr int kRuns = 3;
constexpr double kGoalRatio = 2.0;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// `lcstore check path`, its output thrown away: true when it found the file sound.
bool RunCheck(const char* lcstore, const std::string& path)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (!std::getenv("LC_BENCH_VERBOSE"))
            static_cast<void>(std::freopen("/dev/null", "w", stdout));
        execl(lcstore, lcstore, "check", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int g_fill = 4;
std::int32_t g_layers[2] = {kDefaultLayerKey, kDefaultLayerKey};
int g_layerTurn = 0;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: color_lists_bench <path of lcstore>\n");
        return 2;
    }
    const std::string path = "/tmp/lc65k-unused-colours-bench-" + std::to_string(getpid()) + ".g65";
    const std::string walked = path + ".walked";
    int result = 1;
    {
        PubFixture pub;
        if (pub.BuildPaged({.pages = kPages, .path = path}) != lc::kNoErr) {
            std::fprintf(stderr, "the publication could not be built\n");
            return 1;
        }
        LAYERREC second{};
        std::snprintf(second.name, sizeof second.name, "Second");
        second.flags = kLayerShown;
        if (AddLayerRecord(pub.Store(), CurrentPub().settings.layerListId, -2, &second, 0) !=
            lc::kNoErr) {
            std::fprintf(stderr, "the second layer could not be added\n");
            return 1;
        }
        g_layers[1] = second.key;
        for (const std::int16_t id : pub.PageObjectListIds()) {
            HSTORELIST list = 0;
            if (FSOpenList(pub.Store(), id, 1, &list) != lc::kNoErr)
                return 1;
            for (int k = 0; k < kObjectsPerPage; ++k) {
                static_cast<void>(pub.AddObject(list, kSegKindBox, [](SEGMENT* s) {
                    s->attr4 = static_cast<std::uint16_t>(g_fill);
                    s->box.attr40 = 3;
                    s->layerKey = g_layers[g_layerTurn];
                    g_layerTurn = 1 - g_layerTurn;
                    g_fill = g_fill + 2 >= 4 + kColours ? 4 : g_fill + 2;
                }));
            }
            lc::IgnoreCode(FSCloseList(list), "the bench's own list");
        }
        std::vector<ColorRecord> extra;
        for (int i = 0; i < kColours; ++i)
            extra.push_back(colortest::Cmyk(("Colour " + std::to_string(i)).c_str(), 0,
                                            static_cast<std::uint16_t>(i * 60), 0, 0));
        {
            colortest::ColorList first;
            if (first.Build(pub.Store(), extra) != lc::kNoErr || pub.SaveToFile() != lc::kNoErr) {
                std::fprintf(stderr, "the file could not be written\n");
                return 1;
            }
        }
        // The publication keeps its file open (and locked): the walk reads a copy of it.
        std::error_code copied;
        std::filesystem::copy_file(path, walked, std::filesystem::copy_options::overwrite_existing,
                                   copied);
        if (copied) {
            std::fprintf(stderr, "the file could not be copied\n");
            return 1;
        }
        double walk = 1e9;
        double removal = 1e9;
        std::uint16_t removed = 0;
        for (int run = 0; run < kRuns; ++run) {
            auto start = std::chrono::steady_clock::now();
            if (!RunCheck(argv[1], walked)) {
                std::fprintf(stderr, "lcstore check did not find the file sound\n");
                return 1;
            }
            walk = std::min(walk, Seconds(start));
            colortest::ColorList colours;
            if (colours.Build(pub.Store(), extra) != lc::kNoErr)
                return 1;
            UnusedColorsResult r;
            start = std::chrono::steady_clock::now();
            if (RemoveUnusedColors(colours.Colors(), 0, colours.Names(), 0, 1, &r) != lc::kNoErr) {
                std::fprintf(stderr, "the removal failed\n");
                return 1;
            }
            removal = std::min(removal, Seconds(start));
            removed = r.colorsRemoved;
        }
        // The layers, on page 1 as the palette finds them.
        CurrentPubChange()->settings.currentLayerKey = kDefaultLayerKey;
        if (OpenPageLists(1, 0, 0, 0, 0) != lc::kNoErr) {
            std::fprintf(stderr, "page 1 could not be entered\n");
            return 1;
        }
        auto start = std::chrono::steady_clock::now();
        const lc::ErrCode moved = MoveLayerInOrder(1, 0);
        const double move = Seconds(start);
        const std::int32_t keys[] = {kDefaultLayerKey, g_layers[1], 0};
        start = std::chrono::steady_clock::now();
        const lc::ErrCode merged = MergeLayers(keys);
        const double merge = Seconds(start);
        if (moved != lc::kNoErr || merged != lc::kNoErr || CountLayers() != 1) {
            std::fprintf(stderr, "the layer move (%d) or merge (%d) failed\n", moved, merged);
            return 1;
        }
        const double ratio = removal / walk;
        std::printf("lcstore check of %d pages x %d objects: %.1f ms\n", kPages, kObjectsPerPage,
                    walk * 1e3);
        std::printf("RemoveUnusedColors of %d colours (%u removed): %.1f ms, ratio %.2f\n",
                    kColours, static_cast<unsigned>(removed), removal * 1e3, ratio);
        std::printf("MoveLayerInOrder: %.1f ms, ratio %.2f\n", move * 1e3, move / walk);
        std::printf("MergeLayers of %d objects: %.1f ms, ratio %.2f\n",
                    kPages * kObjectsPerPage / 2, merge * 1e3, merge / walk);
        std::printf("goal: each ratio at most %.1f\n", kGoalRatio);
        result = removed == kColours / 2 && ratio <= kGoalRatio && move / walk <= kGoalRatio &&
                         merge / walk <= kGoalRatio
                     ? 0
                     : 1;
        if (removed != kColours / 2)
            std::fprintf(stderr, "%u colours removed, %d expected\n", static_cast<unsigned>(removed),
                         kColours / 2);
    }
    std::remove(path.c_str());
    std::remove(walked.c_str());
    return result;
}
