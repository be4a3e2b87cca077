// The text wrap of a page recomputed: 20 text blocks on a 5 x 4 grid and 20 wrapping objects
// over them (boxes and eight-sided polygons, each meeting two to four blocks), every block
// marked and RecomputePageTextWrap run. Prints the median and slowest of 101 recomputations
// beside the median of the same differences made by GEOS (shapely, run by Debian's python3);
// exits 1 when the median takes 16 ms or more, or more than twice GEOS's.
//
//   tools_wrap_bench PATH/TO/wrap_shapely.py
#include "compose/ComposedRecords.h"
#include "store/PubContext.h"
#include "store/PointLists.h"
#include "store/Segment.h"
#include "store/services/ComposeServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "text/Story.h"
#include "tools/TextWrap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kColumns = 5;
constexpr int kRows = 4;
constexpr int kObjects = 20;
// An odd count, so the sorted times have one middle element. The Python script gets the same
// number as its last argument.
constexpr int kRounds = 101;
constexpr std::int16_t kBlockWidth = 2400;
constexpr std::int16_t kBlockHeight = 3600;
// Blocks repeat every 2400 + 200 = 2600 units across and every 3600 + 200 = 3800 down, so the grid
// ends at 12800 by 15000, well inside 16-bit coordinates.
constexpr std::int16_t kGap = 200;

// Values for the text block being made. The callback given to AddObject captures nothing, so
// BuildPage sets these just before the call and the callback reads them.
std::int32_t g_story = -1;
std::int32_t g_entry = 0;
ShortRect g_rect{};

// Kept after the page is built, so that GEOS is given the same outlines as the store.
struct Obstacle {
    ShortRect bounds;
    std::vector<ShortPoint> points;   // relative to (left, top); none for the box itself
};

// Object i: centred on a grid crossing (so it meets up to four blocks), a box for even i and an
// octagon for odd i.
Obstacle MakeObstacle(int i)
{
    // The first term less half the gap is the middle of a gap between columns, and i % 3 shifts it
    // right by 0, 150 or 300. Object 0 gets 2600 - 100 = 2500, midway between the blocks ending at
    // 2400 and starting at 2600.
    const int cx = (i % (kColumns - 1) + 1) * (kBlockWidth + kGap) - kGap / 2 + (i % 3) * 150;
    // The three row crossings repeat after twelve objects, and the i / 8 term keeps the repeats
    // apart: objects 0 to 3 are centred at 4000, objects 12 to 15 on the same crossing at 3800 -
    // 100 - 900 + 300 = 3100.
    const int cy = (i / (kColumns - 1) % (kRows - 1) + 1) * (kBlockHeight + kGap) - kGap / 2 -
                   (i / 8) * 900 + 300;
    const int w = 900 + (i % 4) * 150;
    const int h = 700 + (i % 5) * 120;
    Obstacle o;
    o.bounds = ShortRect(static_cast<std::int16_t>(cx - w / 2), static_cast<std::int16_t>(cy - h / 2),
                         static_cast<std::int16_t>(cx + w / 2), static_cast<std::int16_t>(cy + h / 2));
    if (i % 2 == 1)
        for (int k = 0; k < 8; ++k) {
            // The 0.3 radian turn keeps every side off the horizontal and vertical. The extreme
            // corners reach cos 0.3, about 0.96, of the half width or height, so the octagon lies
            // slightly inside its bounds.
            const double a = k * 3.14159265358979 / 4 + 0.3;
            o.points.emplace_back(static_cast<std::int16_t>(std::lround(w / 2 + w / 2 * std::cos(a))),
                                  static_cast<std::int16_t>(std::lround(h / 2 + h / 2 * std::sin(a))));
        }
    return o;
}

// Returns false in every case, so a caller can report and give up in one return statement.
bool Fail(const char* what)
{
    std::fprintf(stderr, "tools_wrap_bench: %s\n", what);
    return false;
}

bool BuildPage(PubFixture* pub, std::vector<ShortRect>* blocks, std::vector<Obstacle>* objects)
{
    ComposeServices compose = servicetest::QuietCompose();
    // Answers success without composing, so a call made through this entry adds no composition
    // time to the measurement.
    compose.recomposeStories = [](std::int16_t) -> lc::ErrCode { return lc::kNoErr; };
    if (RegisterServices(compose) != lc::kNoErr)
        return Fail("the compose table cannot be registered");
    {
        // The scope ends the change before the context is read below. The limit encloses the whole
        // grid and the objects over it.
        CurrentPubChange change;
        change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 20000};
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    if (CreateStory(&ctx, &story) != lc::kNoErr)
        return Fail("the story cannot be made");
    // Copied while the story is still open, because the text blocks made after it is closed need
    // the id.
    g_story = story->storyId;
    std::vector<std::int32_t> entries;
    for (int i = 0; i < kColumns * kRows; ++i) {
        StoryBlockRecord record{};
        record.width = kBlockWidth;
        record.height = kBlockHeight;
        record.blockListId = -1;
        if (FSInsertBytes(story->lists[kSlotBlocks], -2, 1, 0, &record) != lc::kNoErr)
            return Fail("a block record cannot be made");
        // The id, not the index, is what a text block stores as its entry. Reading index i gives
        // the record just inserted as long as the list held nothing before this loop.
        entries.push_back(FSIdAtIndex(story->lists[kSlotBlocks], i));
    }
    if (CloseStoryStorage(story) != lc::kNoErr)
        return Fail("the story cannot be closed");
    const HSTORELIST page = pub->PageObjects();
    for (int i = 0; i < kColumns * kRows; ++i) {
        // Blocks are numbered along the rows: block 7 is in column 2 of row 1, so its corner is
        // (5200, 3800).
        const int x = (i % kColumns) * (kBlockWidth + kGap);
        const int y = (i / kColumns) * (kBlockHeight + kGap);
        g_rect = ShortRect(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                           static_cast<std::int16_t>(x + kBlockWidth),
                           static_cast<std::int16_t>(y + kBlockHeight));
        g_entry = entries[static_cast<std::size_t>(i)];
        blocks->push_back(g_rect);
        pub->AddObject(page, kSegKindText, [](SEGMENT* s) {
            s->bounds = g_rect;
            s->wrapMode = kWrapModeNone;
            s->text.storyId = g_story;
            s->text.blockEntryId = g_entry;
            s->text.frameShapeListId = -1;
            s->text.depth = kBlockHeight;
        });
    }
    for (int i = 0; i < kObjects; ++i) {
        Obstacle o = MakeObstacle(i);
        // Stays -1 for a plain box, which then has no boundary list.
        std::int16_t id = -1;
        if (!o.points.empty()) {
            HSTORELIST list = 0;
            if (NewPointList(pub->Store(), 1, &id, &list) != lc::kNoErr ||
                FSInsertBytes(list, -2, static_cast<std::uint32_t>(o.points.size()), 0,
                              o.points.data()) != lc::kNoErr ||
                CloseListHandle(&list) != lc::kNoErr)
                return Fail("a boundary cannot be made");
        }
        // Octagons are box objects too; only the wrap mode and the boundary list make them differ.
        // AddObject answers a key, which has to be turned into an index before the element can be
        // locked.
        const std::int32_t key = pub->AddObject(page, kSegKindBox);
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(page, FSIndexOfId(page, key), 0));
        if (!s)
            return Fail("an object cannot be made");
        s->bounds = o.bounds;
        s->wrapMode = o.points.empty() ? kWrapModeRect : kWrapModePolygon;
        s->wrapOption = o.points.empty() ? 4 : 8;
        s->wrapListId = id;
        // The record is edited in place, so its block is marked modified while the lock is held.
        // The result is kept for later so that the lock is released on failure too.
        const bool ok = FSMarkModified(FSGetListCurrentBlock(page)) == lc::kNoErr;
        lc::IgnoreCode(FSReleaseElement(page), "the lock just taken");
        if (!ok)
            return Fail("an object cannot be written");
        objects->push_back(std::move(o));
    }
    return true;
}

// Marks every text block of the page for the recomputation.
bool MarkAll(HSTORELIST page, const std::vector<std::int32_t>& blocks)
{
    // Takes element indexes in the page list, not keys. It stops at the first failure, leaving
    // earlier blocks marked.
    for (const std::int32_t index : blocks) {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(page, index, 0));
        if (!s)
            return false;
        s->flags |= kSegRecompose;
        const bool ok = FSMarkModified(FSGetListCurrentBlock(page)) == lc::kNoErr;
        lc::IgnoreCode(FSReleaseElement(page), "the lock just taken");
        if (!ok)
            return false;
    }
    return true;
}

// The median milliseconds GEOS takes for the same differences; negative when it cannot run.
double GeosMedian(const std::string& script, const std::vector<ShortRect>& blocks,
                  const std::vector<Obstacle>& objects)
{
    const std::filesystem::path json = std::filesystem::temp_directory_path() /
                                       ("lc-wrap-bench-" + std::to_string(getpid()) + ".json");
    {
        // The inner scope closes the stream, which writes out its buffer before Python opens the
        // file.
        std::ofstream out(json);
        out << "{\"blocks\":[";
        for (std::size_t i = 0; i < blocks.size(); ++i)
            out << (i ? "," : "") << '[' << blocks[i].left << ',' << blocks[i].top << ','
                << blocks[i].right << ',' << blocks[i].bottom << ']';
        out << "],\"objects\":[";
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const Obstacle& o = objects[i];
            // The script gets corners in page coordinates, so a box is spelled out as four points
            // and the bounds' corner is added to each. Object 0 becomes (2050,3650), (2950,3650),
            // (2950,4350), (2050,4350).
            std::vector<ShortPoint> outline = o.points;
            if (outline.empty())
                outline = {{0, 0},
                           {static_cast<std::int16_t>(o.bounds.right - o.bounds.left), 0},
                           {static_cast<std::int16_t>(o.bounds.right - o.bounds.left),
                            static_cast<std::int16_t>(o.bounds.bottom - o.bounds.top)},
                           {0, static_cast<std::int16_t>(o.bounds.bottom - o.bounds.top)}};
            out << (i ? "," : "") << '[';
            for (std::size_t k = 0; k < outline.size(); ++k)
                out << (k ? "," : "") << '[' << o.bounds.left + outline[k].h << ','
                    << o.bounds.top + outline[k].v << ']';
            out << ']';
        }
        out << "]}";
    }
    // The -I option runs Python isolated from its environment variables and the user's own
    // packages, so shapely must be installed system-wide.
    const std::string command = "/usr/bin/python3 -I '" + script + "' '" + json.string() + "' " +
                                std::to_string(kRounds);
    double ms = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%lf", &ms) != 1)
            ms = -1;
        // A number printed before the script failed is thrown away. pclose also waits for the
        // script to end, so the file can be removed afterwards.
        if (pclose(pipe) != 0)
            ms = -1;
    }
    std::filesystem::remove(json);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tools_wrap_bench PATH/TO/wrap_shapely.py\n");
        return 2;
    }
    PubFixture pub;
    if (pub.Build() != lc::kNoErr || pub.AddLayerAndTransformLists() != lc::kNoErr) {
        std::fprintf(stderr, "tools_wrap_bench: the publication cannot be made\n");
        return 1;
    }
    std::vector<ShortRect> blocks;
    std::vector<Obstacle> objects;
    if (!BuildPage(&pub, &blocks, &objects))
        return 1;
    const HSTORELIST page = pub.PageObjects();
    // Collected once and used in every round, which relies on the recomputation leaving the order
    // of the page's elements alone.
    std::vector<std::int32_t> blockIndexes;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(page)); ++i) {
        SEGMENT s;
        if (FSReadBytes(page, i, 1, &s) == lc::kNoErr && GetSegKind(s) == kSegKindText)
            blockIndexes.push_back(i);
    }

    std::vector<double> ms;
    for (int round = 0; round < kRounds; ++round) {
        // Marking is repeated before each recomputation and stays outside the timed span.
        if (!MarkAll(page, blockIndexes)) {
            std::fprintf(stderr, "tools_wrap_bench: the blocks cannot be marked\n");
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        const lc::ErrCode err = RecomputePageTextWrap();
        const auto end = std::chrono::steady_clock::now();
        if (err != lc::kNoErr) {
            std::fprintf(stderr, "tools_wrap_bench: the recomputation answered %d\n", err);
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // Every block started with a shape list of -1, so another value means that the recomputation
    // gave it a wrap shape.
    int wrapped = 0;
    for (const std::int32_t index : blockIndexes) {
        SEGMENT s;
        if (FSReadBytes(page, index, 1, &s) == lc::kNoErr && s.text.frameShapeListId != -1)
            ++wrapped;
    }
    std::sort(ms.begin(), ms.end());
    // With 101 sorted times this is index 50, with fifty on either side.
    const double median = ms[ms.size() / 2];
    const double geos = GeosMedian(argv[1], blocks, objects);
    std::printf("tools_wrap_bench: %zu blocks (%d wrapped) and %d objects; median %.4f ms, "
                "slowest %.4f ms; GEOS on the same differences %.4f ms (goal under 16 ms and "
                "within 2x of GEOS)\n",
                blockIndexes.size(), wrapped, kObjects, median, ms.back(), geos);
    // Tested before the final comparison, which a negative time would fail without saying why.
    if (geos < 0) {
        std::fprintf(stderr, "tools_wrap_bench: GEOS could not be run; is python3-shapely "
                             "installed (scripts/setup)?\n");
        return 1;
    }
    // Guards against a fast time from a recomputation that did little: at least 10 of the 20
    // blocks must have a shape.
    if (wrapped < static_cast<int>(blockIndexes.size()) / 2) {
        std::fprintf(stderr, "tools_wrap_bench: too few blocks wrapped: the page is not as "
                             "meant\n");
        return 1;
    }
    // Both limits must hold: with GEOS at 3 ms, a median of 7 ms is under 16 but over 6, so the
    // exit code is 1.
    return median < 16.0 && median <= 2.0 * geos ? 0 : 1;
}
