// Two publications in real store files for the story-editing tests, and a plain model of a
// story's text and runs to check a story against.
//
// The first publication is the fixture's (PubFixture::BuildOnFile, the current one); the
// second is a copy of its file opened as a store of its own, reached through its context.
#pragma once

#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextCursor.h"
#include "text/tests/CursorModel.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/store/Store.h"
#include "store/DefaultsRecord.h"
#include "store/PubContext.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace story_edit_test {

// A record of `size` bytes whose word at 2 is `value` (0: all zero); the font of a TypeSpec,
// the feature of a range attribute, a tag for the others.
inline std::vector<std::uint8_t> Record(int slot, std::uint16_t value)
{
    std::vector<std::uint8_t> r(kStorySlotSizes[slot], 0);
    lc::StoreLE16(r.data() + 2, value);
    return r;
}

// A link-marker record of `subtype`, present.
inline std::vector<std::uint8_t> LinkRecord(std::uint8_t subtype)
{
    std::vector<std::uint8_t> r(kStorySlotSizes[kSlotLinkMarkers], 0);
    r[2] = 1;
    r[3] = subtype;
    return r;
}

// An inline-object record anchoring a box with nothing of its own to copy.
inline std::vector<std::uint8_t> InlineBoxRecord()
{
    std::vector<std::uint8_t> r(kStorySlotSizes[kSlotInlineObjects], 0);
    r[2] = 1;
    r[4] = 4;                                 // the SEGMENT's kind: a box
    lc::StoreLE16(r.data() + 4 + 26, 0xFFFF);  // no wrap list
    lc::StoreLE32(r.data() + 4 + 28, 0xFFFFFFFFu);   // no transform
    return r;
}

inline std::string TextOf(const StoryStorage* story)
{
    std::string text(StoryCharCount(story), '\0');
    EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0, static_cast<std::uint32_t>(text.size()),
                          text.data()),
              lc::kNoErr);
    return text;
}

// The word at `at` of the run holding each character of the list in `slot` (empty without
// the list).
inline std::vector<std::uint16_t> PerChar(const StoryStorage* story, int slot, std::size_t at = 2)
{
    std::vector<std::uint16_t> out;
    const HSTORELIST list = story->lists[slot];
    if (!list)
        return out;
    for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
        const std::uint8_t* run = FSLockElement(list, static_cast<std::int32_t>(i), 0);
        if (!run)
            break;
        out.insert(out.end(), lc::LoadLE16(run), lc::LoadLE16(run + at));
    }
    EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
    return out;
}

// Where the anchored objects (or markers) of a marker list stand: the positions of the
// characters that anchor them.
inline std::vector<std::uint32_t> AnchorsOf(const StoryStorage* story, int slot)
{
    std::vector<std::uint32_t> out;
    const HSTORELIST list = story->lists[slot];
    if (!list)
        return out;
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
        const std::uint8_t* run = FSLockElement(list, static_cast<std::int32_t>(i), 0);
        if (!run)
            break;
        at += lc::LoadLE16(run);
        if (run[kMarkerPresentAt] == 1)
            out.push_back(at - 1);
    }
    EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
    return out;
}

// Everything a reader of the story sees, for before/after comparisons.
struct StoryImage {
    std::string text;
    std::vector<std::vector<std::uint16_t>> perChar;   // by run slot
    std::vector<std::uint32_t> objects;
    std::vector<std::uint32_t> markers;
    bool operator==(const StoryImage&) const = default;
};

inline void PrintTo(const StoryImage& image, std::ostream* os)
{
    *os << image.text.size() << " characters; runs by character:";
    for (const auto& values : image.perChar) {
        *os << "\n ";
        for (std::size_t i = 0; i < values.size();) {
            std::size_t j = i;
            while (j < values.size() && values[j] == values[i])
                ++j;
            *os << " " << (j - i) << "x" << values[i];
            i = j;
        }
    }
    *os << "\n objects:";
    for (std::uint32_t at : image.objects)
        *os << " " << at;
    *os << "\n markers:";
    for (std::uint32_t at : image.markers)
        *os << " " << at;
}

inline StoryImage ImageOf(const StoryStorage* story)
{
    StoryImage image;
    image.text = TextOf(story);
    for (int slot = kFirstRunSlot; slot < kStorySlotCount; ++slot)
        image.perChar.push_back(PerChar(story, slot));
    image.objects = AnchorsOf(story, kSlotInlineObjects);
    image.markers = AnchorsOf(story, kSlotLinkMarkers);
    return image;
}

// ---- Composed text -----------------------------------------------------------------------

// The entries of the story's block list and its line runs, as stored.
inline std::vector<BlockEntry> BlocksOf(const StoryStorage* story)
{
    std::vector<BlockEntry> out(FSGetListElementCount(story->lists[kSlotBlocks]));
    if (!out.empty()) {
        EXPECT_EQ(FSReadBytes(story->lists[kSlotBlocks], 0,
                              static_cast<std::uint32_t>(out.size()), out.data()),
                  lc::kNoErr);
    }
    return out;
}

inline std::vector<LineRun> LineRunsOf(const StoryStorage* story)
{
    std::vector<LineRun> out(FSGetListElementCount(story->lists[kSlotLineRuns]));
    if (!out.empty()) {
        EXPECT_EQ(FSReadBytes(story->lists[kSlotLineRuns], 0,
                              static_cast<std::uint32_t>(out.size()), out.data()),
                  lc::kNoErr);
    }
    return out;
}

// Line runs of `lengths` (kind 0: one line), for a cursor_model::Layout block.
inline std::vector<cursor_model::Run> Lines(std::initializer_list<std::uint16_t> lengths)
{
    std::vector<cursor_model::Run> runs;
    for (std::uint16_t n : lengths)
        runs.push_back(cursor_model::Run{n, 0x0020, 0, 12});
    return runs;
}

// A new composed story of the context's stories list holding the layout.
inline StoryStorage* ComposedStory(const PUBCONTEXT* ctx, const cursor_model::Layout& layout)
{
    StoryStorage* story = nullptr;
    EXPECT_EQ(CreateStory(ctx, &story), lc::kNoErr);
    if (story) {
        EXPECT_EQ(cursor_model::WriteLayout(story, layout), lc::kNoErr);
    }
    return story;
}

// The composed structure agrees with the text: the blocks hold every character
// (CheckBlockListTotal), no block more than kMaxBlockChars, and each block's line runs add up
// to its characters.
inline void ExpectComposedInStep(const StoryStorage* story)
{
    ASSERT_EQ(CheckBlockListTotal(story), 1);
    const std::vector<BlockEntry> blocks = BlocksOf(story);
    const std::vector<LineRun> lines = LineRunsOf(story);
    std::size_t run = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        SCOPED_TRACE(b);
        ASSERT_LE(blocks[b].charCount, kMaxBlockChars);
        std::uint32_t sum = 0;
        for (std::uint16_t i = 0; i < blocks[b].lineRunCount; ++i, ++run) {
            ASSERT_LT(run, lines.size());
            sum += lines[run].length;
        }
        ASSERT_EQ(sum, blocks[b].charCount);
    }
    ASSERT_EQ(run, lines.size());
}

// A publication's context read from the state record of a store opened from a file.
inline PUBCONTEXT ContextOfOpenedStore(HSTORE store)
{
    PUBCONTEXT ctx{};
    ctx.store = store;
    HSTORELIST root = 0;
    EXPECT_EQ(FSOpenList(store, FSRootListId(store), 0, &root), lc::kNoErr);
    if (const std::uint8_t* state = root ? FSLockElement(root, 0, 0) : nullptr) {
        ctx.storyListId =
            static_cast<std::int16_t>(lc::LoadLE16(state + offsetof(DEFAULTSREC, storyListId)));
        ctx.transformListId = static_cast<std::int16_t>(
            lc::LoadLE16(state + offsetof(DEFAULTSREC, transformListId)));
    }
    EXPECT_EQ(FSCloseList(root), lc::kNoErr);
    return ctx;
}

class TwoPubsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = testing::TempDir() + "/story_edit_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        GetPubContext(&m_a);
        ASSERT_EQ(m_pub.SaveToFile(), lc::kNoErr);
        // The fixture holds its file open: the second publication is a copy of it.
        std::filesystem::copy_file(m_folder + "/a.g65", m_folder + "/b.g65");
        m_bStore = OpenStoreFile(m_folder + "/b.g65");
        ASSERT_NE(m_bStore, 0u);
        m_b = ContextOfOpenedStore(m_bStore);
    }
    void TearDown() override
    {
        if (m_bStore) {
            EXPECT_EQ(FSCloseStore(m_bStore, 1), lc::kNoErr);
        }
        std::filesystem::remove_all(m_folder);
    }
    // Saves the second publication into its file, closes it and opens the file again.
    void ReopenB()
    {
        ASSERT_EQ(FSSaveStore(m_bStore, 1, 0), lc::kNoErr);
        ASSERT_EQ(FSCloseStore(m_bStore, 0), lc::kNoErr);
        m_bStore = OpenStoreFile(m_folder + "/b.g65");
        ASSERT_NE(m_bStore, 0u);
        m_b = ContextOfOpenedStore(m_bStore);
    }

    PubFixture m_pub;
    PUBCONTEXT m_a{};
    PUBCONTEXT m_b{};
    HSTORE m_bStore = 0;
    std::string m_folder;
};

}  // namespace story_edit_test
