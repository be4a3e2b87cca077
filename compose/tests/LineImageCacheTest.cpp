// Line images kept between drawings: a block drawn again draws from the kept images, and
// whatever the image was built from -- the characters, the run records, the program-wide
// inputs -- brings a new build when it changes, so that a drawing never shows a stale line.
#include "compose/LineImageCache.h"

#include "compose/LineImageBuild.h"
#include "compose/TextBlockDraw.h"
#include "compose/tests/ComposeFixture.h"

#include "store/services/ViewServices.h"
#include "store/tests/ServiceDoubles.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the device was handed: each run's bytes and colour, in drawing order.
struct DrawnRun {
    std::string bytes;
    std::int16_t color;
    std::int32_t x;
    std::int32_t y;
    bool operator==(const DrawnRun&) const = default;
};
std::vector<DrawnRun> g_drawn;

std::int32_t RecordRun(LineImageHeader* image, std::int32_t run, std::int32_t firstSlot,
                       std::int32_t x, std::int32_t y, const SEGMENT*)
{
    const LineImageRun& r = image->runs[run];
    const std::int32_t first = std::max(firstSlot, RunFirstSlot(image, run));
    const std::int32_t end = RunFirstSlot(image, run) + r.spec.runLength;
    g_drawn.push_back(DrawnRun{
        std::string(reinterpret_cast<const char*>(image->bytes) + first,
                    static_cast<std::size_t>(std::max(end - first, 0))),
        r.spec.color, x, y});
    return end - first;
}

class LineImageCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietStoryEditor()), lc::kNoErr);
        m_device = NoTextDrawDevice();
        m_device.drawRun = &RecordRun;
        ASSERT_EQ(f.Append("The cat sat on the mat.\rA second paragraph.\r"), lc::kNoErr);
        f.AddBlock(0, {1440, 1440, 10080, 14400});
        ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    }

    // The block drawn once: what was drawn, and the images built for it.
    std::vector<DrawnRun> Draw(std::uint64_t* built = nullptr)
    {
        g_drawn.clear();
        const std::uint64_t before = GetLineImageCacheStats().builds;
        SEGMENT seg = f.BlockObject(0);
        const ShortRect everything{-32000, -32000, 32000, 32000};
        EXPECT_EQ(DrawTextBlockLines(&seg, &everything, f.Story(), 1, m_device), lc::kNoErr);
        if (built)
            *built = GetLineImageCacheStats().builds - before;
        return g_drawn;
    }

    static std::string Joined(const std::vector<DrawnRun>& runs)
    {
        std::string all;
        for (const DrawnRun& r : runs)
            all += r.bytes + "|";
        return all;
    }

    ComposeFixture f;
    TextDrawDevice m_device{};
};

TEST_F(LineImageCacheTest, ABlockDrawnAgainDrawsFromItsKeptImages)
{
    std::uint64_t built = 0;
    const std::vector<DrawnRun> first = Draw(&built);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(built, 2u) << "one image a line";
    const std::vector<DrawnRun> second = Draw(&built);
    EXPECT_EQ(built, 0u) << "nothing changed: nothing is built";
    EXPECT_EQ(second, first);
}

// Each change leaves the line records as they are where it can, so that only what the image
// is kept under shows it: the drawing after it must show the change.
TEST_F(LineImageCacheTest, EveryInputOfAnImageBringsANewBuildWhenItChanges)
{
    struct Case {
        const char* what;
        std::function<void(ComposeFixture&)> change;
        std::function<void(const std::vector<DrawnRun>&)> check;
    };
    const Case cases[] = {
        {"a character replaced by one of the same width, not composed again",
         [](ComposeFixture& c) {
             ASSERT_EQ(c.DeleteText(5, 1), lc::kNoErr);
             ASSERT_EQ(c.InsertText(5, "o"), lc::kNoErr);
         },
         [](const std::vector<DrawnRun>& runs) {
             EXPECT_NE(Joined(runs).find("The cot sat"), std::string::npos) << Joined(runs);
         }},
        {"a character replaced and the story composed again",
         [](ComposeFixture& c) {
             ASSERT_EQ(c.DeleteText(4, 1), lc::kNoErr);
             ASSERT_EQ(c.InsertText(4, "b"), lc::kNoErr);
             ASSERT_EQ(c.ComposeAll(), lc::kNoErr);
         },
         [](const std::vector<DrawnRun>& runs) {
             EXPECT_NE(Joined(runs).find("The bot sat"), std::string::npos) << Joined(runs);
         }},
        {"the colour of the type run changed in place (the metrics stay)",
         [](ComposeFixture& c) {
             const HSTORELIST types = c.Story()->lists[kSlotTypeSpecs];
             auto* spec = reinterpret_cast<lc::TypeSpec*>(FSLockElement(types, 0, 0));
             ASSERT_NE(spec, nullptr);
             spec->color = 5;
             FSSetListChanged(types);
             ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(types)), lc::kNoErr);
             ASSERT_EQ(FSReleaseElement(types), lc::kNoErr);
         },
         [](const std::vector<DrawnRun>& runs) {
             ASSERT_FALSE(runs.empty());
             EXPECT_EQ(runs.front().color, 5);
         }},
        {"a character written in place through the character list and marked",
         [](ComposeFixture& c) {
             const HSTORELIST chars = c.Story()->lists[kSlotChars];
             std::uint8_t* at = FSLockElement(chars, 1, 0);
             ASSERT_NE(at, nullptr);
             *at = 'o';
             ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(chars)), lc::kNoErr);
             ASSERT_EQ(FSReleaseElement(chars), lc::kNoErr);
         },
         [](const std::vector<DrawnRun>& runs) {
             EXPECT_NE(Joined(runs).find("Toe "), std::string::npos) << Joined(runs);
         }},
        {"a character written in place and found by a flush",
         [](ComposeFixture& c) {
             const HSTORELIST chars = c.Story()->lists[kSlotChars];
             std::uint8_t* at = FSLockElement(chars, 2, 0);
             ASSERT_NE(at, nullptr);
             *at = 'y';
             ASSERT_EQ(FSReleaseElement(chars), lc::kNoErr);
             ASSERT_EQ(FSFlushList(chars), lc::kNoErr);
         },
         [](const std::vector<DrawnRun>& runs) {
             EXPECT_NE(Joined(runs).find("Toy "), std::string::npos) << Joined(runs);
         }},
        {"the kept images discarded", [](ComposeFixture&) { DiscardLineImages(); },
         [](const std::vector<DrawnRun>& runs) { EXPECT_FALSE(runs.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<DrawnRun> before = Draw();
        c.change(f);
        std::uint64_t built = 0;
        const std::vector<DrawnRun> after = Draw(&built);
        EXPECT_GT(built, 0u);
        c.check(after);
    }
}

// An edit gives the story's lists new stamps; the lines whose bytes it left as they were are
// still drawn from their kept images, and only the line it changed is built again.
TEST_F(LineImageCacheTest, AnEditRebuildsOnlyTheLinesWhoseBytesItChanged)
{
    const std::vector<DrawnRun> before = Draw();
    struct Case {
        const char* what;
        std::function<void(ComposeFixture&)> change;
        std::string shows;
    };
    const Case cases[] = {
        {"a character of the second line replaced and the story composed again",
         [](ComposeFixture& c) {
             ASSERT_EQ(c.DeleteText(27, 1), lc::kNoErr);
             ASSERT_EQ(c.InsertText(27, "x"), lc::kNoErr);
             ASSERT_EQ(c.ComposeAll(), lc::kNoErr);
         },
         "A sxcond"},
        {"a character of the first line written in place and marked",
         [](ComposeFixture& c) {
             const HSTORELIST chars = c.Story()->lists[kSlotChars];
             std::uint8_t* at = FSLockElement(chars, 4, 0);
             ASSERT_NE(at, nullptr);
             *at = 'h';
             ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(chars)), lc::kNoErr);
             ASSERT_EQ(FSReleaseElement(chars), lc::kNoErr);
         },
         "The hat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(f);
        std::uint64_t built = 0;
        const std::vector<DrawnRun> after = Draw(&built);
        EXPECT_EQ(built, 1u);
        EXPECT_NE(Joined(after).find(c.shows), std::string::npos) << Joined(after);
        EXPECT_EQ(Draw(&built).size(), after.size());
        EXPECT_EQ(built, 0u) << "drawn again: kept";
    }
}

// Drawing a block reads its story and writes nothing into it: the stamps of the story's lists
// are the same after it, so the kept images are taken without reading the bytes again.
TEST_F(LineImageCacheTest, DrawingABlockLeavesTheStampsOfItsStory)
{
    ASSERT_EQ(f.InsertText(0, "An "), lc::kNoErr);   // the lists' blocks changed since a save
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    auto stamps = [this] {
        std::vector<std::uint64_t> all;
        for (int slot = 0; slot < kStorySlotCount; ++slot)
            all.push_back(FSListStamp(f.Story()->lists[slot]));
        return all;
    };
    const std::vector<std::uint64_t> before = stamps();
    SEGMENT seg = f.BlockObject(0);
    const ShortRect everything{-32000, -32000, 32000, 32000};
    ASSERT_EQ(DrawTextBlock(&seg, &everything, m_device), lc::kNoErr);
    EXPECT_FALSE(g_drawn.empty());
    EXPECT_EQ(stamps(), before);
}

// The view table's conversion as a view of another scale or origin makes it.
void RegisterView(const ViewServices& base, void (*toDevice)(const ShortPoint*, ShortPoint*))
{
    ViewServices view = base;
    view.pageToDevicePoint = toDevice;
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
}

TEST_F(LineImageCacheTest, AnotherViewScaleIsImagedAnewAndAMovedOriginMovesTheKeptImages)
{
    const ViewServices* registered = nullptr;
    ASSERT_EQ(GetServices(&registered), lc::kNoErr);
    const ViewServices saved = *registered;
    const std::vector<DrawnRun> first = Draw();

    RegisterView(saved, [](const ShortPoint* page, ShortPoint* device) {
        device->h = static_cast<std::int16_t>(page->h / 2);
        device->v = static_cast<std::int16_t>(page->v / 2);
    });
    std::uint64_t built = 0;
    const std::vector<DrawnRun> scaled = Draw(&built);
    EXPECT_EQ(built, 2u);
    EXPECT_EQ(Joined(scaled), Joined(first)) << "the same text";

    // The same scale with the page origin 300 pixels right and 70 down: a scroll.
    RegisterView(saved, [](const ShortPoint* page, ShortPoint* device) {
        device->h = static_cast<std::int16_t>(page->h / 2 + 300);
        device->v = static_cast<std::int16_t>(page->v / 2 + 70);
    });
    const std::vector<DrawnRun> moved = Draw(&built);
    EXPECT_EQ(built, 0u) << "the kept images serve";
    ASSERT_EQ(moved.size(), scaled.size());
    DiscardLineImages();
    const std::vector<DrawnRun> fresh = Draw(&built);
    EXPECT_EQ(built, 2u);
    EXPECT_EQ(moved, fresh) << "where images built at the new origin draw";
    for (std::size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(moved[i].x, scaled[i].x + 300);
        EXPECT_EQ(moved[i].y, scaled[i].y + 70);
    }
    ASSERT_EQ(RegisterServices(saved), lc::kNoErr);
}

}  // namespace
