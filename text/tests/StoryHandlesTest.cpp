/*
 * Checks that an open story storage can be read through its numeric handle, and that the handle is
 * refused once that storage is closed. The fixture registers the text services before it fetches
 * the store's service table, then writes a seven-character story and closes it, keeping just its
 * id. The tests open storages from that id, pass the handles to ReadType or FindStoryStorage, and
 * close what they opened.
 */
#include "text/Story.h"

#include "text/StoryEdit.h"
#include "text/TextServices.h"
#include "text/TextSpecs.h"

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"
#include "store/TextSpecSizes.h"
#include "store/services/StoryServices.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Not zero, so a read that left the zeroed ParaSpec untouched would fail the comparison.
constexpr std::int32_t kStyleKey = 7;

class StoryHandlesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        GetPubContext(&m_ctx);
        ASSERT_EQ(RegisterTextServices(), lc::kNoErr);
        ASSERT_EQ(GetServices(&m_stories), lc::kNoErr);
        // "abcd" at 12 pt and "efg" at 24 pt, one paragraph format over both.
        StoryStorage* story = nullptr;
        ASSERT_EQ(CreateStory(&m_ctx, &story), lc::kNoErr);
        // The id is copied out before the close, because the storage pointer must not be used
        // afterwards.
        m_storyId = story->storyId;
        // "abcd" takes offsets 0 to 3 and "efg" 4 to 6, so the size changes at offset 4 and the
        // text ends at 7.
        Append(story, "abcd", 120);
        Append(story, "efg", 240);
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
    }

    static void Append(StoryStorage* story, const char* text, std::uint16_t size)
    {
        lc::TypeSpec type{};
        type.font = 3;
        type.size = size;
        lc::ParaSpec para{};
        para.styleKey = kStyleKey;
        // The length comes from strlen, so the terminating zero is not part of the inserted text.
        ASSERT_EQ(InsertStoryText(story, -2, static_cast<std::uint16_t>(std::strlen(text)), text,
                                  reinterpret_cast<const std::uint8_t*>(&type),
                                  reinterpret_cast<const std::uint8_t*>(&para), nullptr, nullptr,
                                  nullptr, nullptr, nullptr),
                  lc::kNoErr);
    }

    // A failed open is recorded but still returns, so callers check for null. They also close the
    // storage.
    StoryStorage* Open()
    {
        StoryStorage* story = nullptr;
        EXPECT_EQ(OpenStoryStorage(&m_ctx, m_storyId, 0, &story), lc::kNoErr);
        return story;
    }

    // The store's TypeSpec range reader over a handle.
    lc::ErrCode ReadType(std::uint32_t handle, std::int32_t start, std::int32_t end,
                         lc::TypeSpec* spec, lc::TypeSpec* mask) const
    {
        // In the mask, a field with all bits set has one value over the range, and a zero field
        // varies.
        return m_stories->getRangeTypeSpec(handle, start, end,
                                           reinterpret_cast<std::uint8_t*>(spec),
                                           reinterpret_cast<std::uint8_t*>(mask));
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    const StoryServices* m_stories = nullptr;
    std::int32_t m_storyId = -1;
};

TEST_F(StoryHandlesTest, AnOpenStoragesHandleReadsTheRangeThroughTheStoreTable)
{
    StoryStorage* story = Open();
    ASSERT_NE(story, nullptr);
    ASSERT_NE(story->handle, 0u);

    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    // Offsets 1 to 6 take "bcd" from the first run and "ef" from the second; the end is exclusive.
    ASSERT_EQ(ReadType(story->handle, 1, 6, &spec, &mask), lc::kNoErr);
    EXPECT_EQ(spec.size, 120) << "the run at the range's start";
    EXPECT_EQ(spec.font, 3);
    EXPECT_EQ(mask.size, 0) << "the size varies over the range";
    EXPECT_EQ(static_cast<std::uint16_t>(mask.font), 0xFFFF) << "the font does not";

    ASSERT_EQ(ReadType(story->handle, 4, 7, &spec, &mask), lc::kNoErr);
    EXPECT_EQ(spec.size, 240);
    EXPECT_EQ(mask.size, 0xFFFF) << "one run: nothing varies";

    std::array<std::uint8_t, kParaSpecSize> para{};
    std::array<std::uint8_t, kParaSpecSize> paraMask{};
    ASSERT_EQ(m_stories->getRangeParaSpec(story->handle, 0, 7, para.data(), paraMask.data()),
              lc::kNoErr);
    lc::ParaSpec read{};
    lc::ParaSpec readMask{};
    // The copy takes sizeof read bytes, so ParaSpec must not be larger than kParaSpecSize.
    std::memcpy(&read, para.data(), sizeof read);
    std::memcpy(&readMask, paraMask.data(), sizeof readMask);
    EXPECT_EQ(std::int32_t{read.styleKey}, kStyleKey);
    EXPECT_EQ(std::int32_t{readMask.styleKey}, -1) << "the style key is the same over the whole range";

    // The handle is live here, so a null spec and a start past the end get a different error from
    // a bad handle.
    EXPECT_EQ(ReadType(story->handle, 0, 3, nullptr, &mask), lc::kErrRefused);
    EXPECT_EQ(ReadType(story->handle, 5, 2, &spec, &mask), lc::kErrRefused);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

TEST_F(StoryHandlesTest, AHandleIsRefusedOnceItsStorageIsClosed)
{
    StoryStorage* first = Open();
    StoryStorage* second = Open();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Kept as a number, since first cannot be read after its storage is closed.
    const std::uint32_t closed = first->handle;
    EXPECT_NE(closed, second->handle) << "each open storage has its own handle";
    StoryStorage* found = nullptr;
    ASSERT_EQ(FindStoryStorage(closed, &found), lc::kNoErr);
    EXPECT_EQ(found, first);

    ASSERT_EQ(CloseStoryStorage(first), lc::kNoErr);
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    EXPECT_EQ(ReadType(closed, 0, 3, &spec, &mask), lc::kErrBadHandle);
    EXPECT_EQ(FindStoryStorage(closed, &found), lc::kErrBadHandle);
    // found still held first from the earlier lookup, so null shows that a failed lookup clears
    // its output.
    EXPECT_EQ(found, nullptr);

    // The storage opened next takes the freed place, under a handle of its own.
    StoryStorage* reopened = Open();
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened->handle, closed);
    EXPECT_EQ(ReadType(closed, 0, 3, &spec, &mask), lc::kErrBadHandle);
    EXPECT_EQ(ReadType(reopened->handle, 0, 3, &spec, &mask), lc::kNoErr);
    EXPECT_EQ(ReadType(second->handle, 0, 3, &spec, &mask), lc::kNoErr)
        << "closing one storage leaves the others' handles alone";
    ASSERT_EQ(CloseStoryStorage(reopened), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(second), lc::kNoErr);
}

TEST_F(StoryHandlesTest, NumbersThatNeverNamedAStorageAreRefused)
{
    StoryStorage* story = Open();
    ASSERT_NE(story, nullptr);
    // One storage is open, so live + 1 names no other. Both XORs keep the low 20 bits, which pick
    // the slot: the first flips bit 20 alone, the second all twelve generation bits.
    const std::uint32_t live = story->handle;
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    // Nothing, everything, the next slot, and the live slot under other generations.
    for (const std::uint32_t handle :
         {0u, 0xFFFFFFFFu, live + 1, live ^ (1u << 20), live ^ 0xFFF00000u}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(ReadType(handle, 0, 3, &spec, &mask), lc::kErrBadHandle);
    }
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

}  // namespace
