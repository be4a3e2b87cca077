/*
 * Checks ScratchStory against real store files: what formatting a new one starts with, how text
 * and runs travel through it between publications, and how it behaves after a failure. The tests
 * share the two publications of the TwoPubsTest fixture, and each builds its own stories in them.
 * Text goes from a source story through CopyIn to the scratch story's storage, and through CopyOut
 * into a target, with positions, text and fonts compared at each end. The last test makes store
 * operations fail one at a time, starting after those that plain story creation uses, and counts
 * stories to show that a failed Create leaves none behind.
 */
#include "text/ScratchStory.h"

#include "text/StoryEdit.h"
#include "text/tests/StoryEditFixture.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace story_edit_test;

// The first run of the list in `slot`, less its length word.
std::vector<std::uint8_t> FirstRunBody(const StoryStorage* story, int slot)
{
    // An empty story still has a first run in its formatting lists, so element 0 can be read even
    // when Length() is 0.
    std::vector<std::uint8_t> body(kStorySlotSizes[slot]);
    EXPECT_EQ(FSReadBytes(story->lists[slot], 0, 1, body.data()), lc::kNoErr);
    // The leading word counts the run's characters, which depends on the story's text and not on
    // its formatting, so it must not take part in the comparison.
    body.erase(body.begin(), body.begin() + 2);
    return body;
}

// `size` includes the length word that is skipped: 38 yields 36 bytes. The result can equal a
// FirstRunBody only if `size` matches that slot's record size, as vectors of different lengths
// compare unequal.
std::vector<std::uint8_t> Body(const std::uint8_t* spec, std::size_t size)
{
    return std::vector<std::uint8_t>(spec + 2, spec + size);
}

// Gives the whole text a single type record whose only nonzero word is the font, and passes no
// other formatting. An `at` of -2 appends. The length is cut to 16 bits, so the text must stay
// below 65536 characters.
lc::ErrCode Insert(StoryStorage* story, std::int32_t at, const std::string& text,
                   std::uint16_t font)
{
    const std::vector<std::uint8_t> type = Record(kSlotTypeSpecs, font);
    return InsertStoryText(story, at, static_cast<std::uint16_t>(text.size()), text.data(),
                           type.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::uint32_t StoryCount(const PUBCONTEXT& ctx)
{
    HSTORELIST stories = 0;
    EXPECT_EQ(FSOpenList(ctx.store, ctx.storyListId, 0, &stories), lc::kNoErr);
    const std::uint32_t n = FSGetListElementCount(stories);
    EXPECT_EQ(FSCloseList(stories), lc::kNoErr);
    return n;
}

using Scratch = TwoPubsTest;

TEST_F(Scratch, ANewScratchStoryStartsWithThePublicationsDefaults)
{
    // The current publication's live state record, changed so that it differs from the
    // built-in one, and the other publication's stored record.
    const std::uint16_t size = lc::LoadLE16(CurrentPub().settings.typeSpec + 4);
    {
        // The inner block ends the change before Create runs. The second publication's file was
        // copied in SetUp, so its stored record keeps the old value.
        CurrentPubChange change;
        lc::StoreLE16(change->settings.typeSpec + 4, static_cast<std::uint16_t>(size + 10));
    }
    std::unique_ptr<ScratchStory> a;
    ASSERT_EQ(ScratchStory::Create(&m_a, -1, false, &a), lc::kNoErr);
    const DEFAULTSREC& live = CurrentPub().settings;
    EXPECT_EQ(FirstRunBody(a->Storage(), kSlotTypeSpecs), Body(live.typeSpec, 38));
    EXPECT_EQ(FirstRunBody(a->Storage(), kSlotParaSpecs), Body(live.paraSpec, 92));
    EXPECT_EQ(FirstRunBody(a->Storage(), kSlotTabSpecs), Body(live.tabSpec, 164));
    EXPECT_EQ(a->Length(), 0u);

    // The expected bytes come from the first element of the second store's root list, which holds
    // that publication's state record.
    std::unique_ptr<ScratchStory> b;
    ASSERT_EQ(ScratchStory::Create(&m_b, -1, false, &b), lc::kNoErr);
    HSTORELIST root = 0;
    ASSERT_EQ(FSOpenList(m_bStore, FSRootListId(m_bStore), 0, &root), lc::kNoErr);
    std::vector<std::uint8_t> stored(FSGetListElementSize(root));
    ASSERT_EQ(FSReadBytes(root, 0, 1, stored.data()), lc::kNoErr);
    ASSERT_EQ(FSCloseList(root), lc::kNoErr);
    EXPECT_EQ(FirstRunBody(b->Storage(), kSlotTypeSpecs),
              Body(stored.data() + offsetof(DEFAULTSREC, typeSpec), 38));
    // Without the +10 above, both publications would hold equal type records and this could not
    // tell which one Create had read.
    EXPECT_NE(FirstRunBody(b->Storage(), kSlotTypeSpecs), Body(live.typeSpec, 38));
    CurrentPubChange change;
    lc::StoreLE16(change->settings.typeSpec + 4, size);
}

TEST_F(Scratch, TextGoesInAndOutWithItsFormatting)
{
    // The source becomes "alphaBETA", with font 1 at positions 0 to 4 and font 2 at 5 to 8.
    StoryStorage* source = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &source), lc::kNoErr);
    ASSERT_EQ(Insert(source, 0, "alpha", 1), lc::kNoErr);
    ASSERT_EQ(Insert(source, -2, "BETA", 2), lc::kNoErr);

    std::unique_ptr<ScratchStory> scratch;
    ASSERT_EQ(ScratchStory::Create(&m_b, -1, false, &scratch), lc::kNoErr);
    // The range is half-open: 3 to 7 takes positions 3, 4, 5 and 6. The last argument selects the
    // end (true) or the start (false) of the scratch text.
    ASSERT_EQ(scratch->CopyIn(source, 3, 7, true), lc::kNoErr);    // "haBE"
    ASSERT_EQ(scratch->CopyIn(source, 0, 1, false), lc::kNoErr);   // "a" before it
    ASSERT_EQ(scratch->CopyIn(source, 8, 9, true), lc::kNoErr);    // "A" after it
    EXPECT_EQ(TextOf(scratch->Storage()), "ahaBEA");
    EXPECT_EQ(scratch->Length(), 6u);

    // Into a composed story: its blocks and lines grow with the text.
    cursor_model::Layout layout;
    layout.text = "0123456789";
    // One block of two lines, 4 and 6 characters long, so the insertion at 4 falls exactly on the
    // line boundary.
    layout.blocks = {Lines({4, 6})};
    StoryStorage* target = ComposedStory(&m_a, layout);
    ASSERT_NE(target, nullptr);
    std::int32_t end = 0;
    // Starts at -1 so that the 0 expected below proves CopyOut wrote it.
    std::int32_t removed = -1;
    ASSERT_EQ(scratch->CopyOut(target, 4, &end, &removed, true, true), lc::kNoErr);
    // The end is the position after the inserted text: 4 + 6 = 10. The block likewise grows from
    // 10 to 16 characters.
    EXPECT_EQ(end, 10);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(TextOf(target), "0123ahaBEA456789");
    const std::vector<std::uint16_t> fonts = PerChar(target, kSlotTypeSpecs);
    EXPECT_EQ(std::vector<std::uint16_t>(fonts.begin() + 4, fonts.begin() + 10),
              (std::vector<std::uint16_t>{1, 1, 1, 2, 2, 2}));
    ExpectComposedInStep(target);
    EXPECT_EQ(BlocksOf(target)[0].charCount, 16);
    ASSERT_EQ(CheckStoryStreams(target), lc::kNoErr);

    // Cleared, the scratch story copies nothing out; reopened, it still is the same story.
    ASSERT_EQ(scratch->Clear(), lc::kNoErr);
    EXPECT_EQ(scratch->Length(), 0u);
    const std::int32_t id = scratch->StoryId();
    ASSERT_EQ(scratch->CopyIn(source, 0, 2, true), lc::kNoErr);
    ASSERT_EQ(scratch->Reopen(), lc::kNoErr);
    EXPECT_EQ(scratch->StoryId(), id);
    EXPECT_EQ(TextOf(scratch->Storage()), "al");
    // Here -2 means the end of the target, so the two characters land at 16 and the end is 18. The
    // removed count may be left out with a null pointer.
    ASSERT_EQ(scratch->CopyOut(target, -2, &end, nullptr, false, false), lc::kNoErr);
    EXPECT_EQ(end, 18);
    EXPECT_EQ(TextOf(target), "0123ahaBEA456789al");
    ASSERT_EQ(CloseStoryStorage(target), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(source), lc::kNoErr);
}

TEST_F(Scratch, AnExistingStoryIsOpenedAndAMissingOneRefused)
{
    StoryStorage* story = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &story), lc::kNoErr);
    ASSERT_EQ(Insert(story, 0, "kept", 3), lc::kNoErr);
    const std::int32_t id = story->storyId;
    ASSERT_EQ(SetStoryStateBits(story, 0, 0, 1), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
    {
        std::unique_ptr<ScratchStory> scratch;
        ASSERT_EQ(ScratchStory::Create(&m_a, id, true, &scratch), lc::kNoErr);
        EXPECT_EQ(scratch->Length(), 4u);
    }
    // Released: the story stays, without its kept-for-editor flag.
    ASSERT_EQ(OpenStoryStorage(&m_a, id, 0, &story), lc::kNoErr);
    EXPECT_EQ(TextOf(story), "kept");
    EXPECT_EQ(story->flags & kStoryKeptForEditor, 0);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);

    std::unique_ptr<ScratchStory> missing;
    // An id other than -1 must name an existing story. A failed Create leaves the caller's pointer
    // null.
    EXPECT_EQ(ScratchStory::Create(&m_a, id + 1000, false, &missing), kErrScratchCreate);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(Scratch, TheFirstErrorIsKeptAndAnsweredByEveryLaterCall)
{
    StoryStorage* source = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &source), lc::kNoErr);
    ASSERT_EQ(Insert(source, 0, "abc", 1), lc::kNoErr);
    std::unique_ptr<ScratchStory> scratch;
    ASSERT_EQ(ScratchStory::Create(&m_a, -1, false, &scratch), lc::kNoErr);
    ASSERT_EQ(scratch->CopyIn(source, 0, 3, true), lc::kNoErr);
    EXPECT_EQ(scratch->CopyIn(source, 2, 9, true), kErrScratchCopyIn);   // past the end
    EXPECT_EQ(scratch->Error(), kErrScratchCopyIn);
    // After an error Length() answers 0 although the storage still holds "abc", so a zero length
    // does not prove the story empty.
    EXPECT_EQ(scratch->Length(), 0u);
    EXPECT_EQ(scratch->Clear(), kErrScratchCopyIn);
    std::int32_t end = -1;
    EXPECT_EQ(scratch->CopyOut(source, 0, &end, nullptr, false, false), kErrScratchCopyIn);
    EXPECT_EQ(TextOf(source), "abc");
    EXPECT_EQ(TextOf(scratch->Storage()), "abc");   // nothing was done
    // A copy out with composition into a plain story fails and is kept the same way.
    std::unique_ptr<ScratchStory> other;
    // A second object is needed because the first one can now only repeat its copy-in error.
    ASSERT_EQ(ScratchStory::Create(&m_a, -1, false, &other), lc::kNoErr);
    StoryStorage* plain = nullptr;
    ASSERT_EQ(CreateStoryOfKind(&m_a, 1, &plain), lc::kNoErr);
    ASSERT_EQ(other->CopyIn(source, 0, 1, true), lc::kNoErr);
    EXPECT_EQ(other->CopyOut(plain, 0, nullptr, nullptr, false, true), kErrScratchCopyOut);
    EXPECT_EQ(other->Reopen(), kErrScratchCopyOut);
    ASSERT_EQ(CloseStoryStorage(plain), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(source), lc::kNoErr);
}

// The store operations a CreateStory asks for: the first failure injected after them falls in
// the scratch story's own part.
int CreateStoryAsks(const PUBCONTEXT& ctx)
{
    // Round n makes the nth store operation fail once. The first round with nothing injected shows
    // that CreateStory finished in fewer than n operations: if it uses 5, round 6 injects nothing
    // and 5 is returned.
    for (int n = 1;; ++n) {
        StoryStorage* story = nullptr;
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = CreateStory(&ctx, &story);
        const int injected = FSFaults().Disarm();
        // CreateStory can succeed despite an injected failure. Its story is then deleted, after
        // Disarm, so that the cleanup is not hit and the next round starts with the same stories.
        if (err == lc::kNoErr) {
            const std::int32_t id = story->storyId;
            EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
            EXPECT_EQ(DeleteStory(&ctx, id), lc::kNoErr);
        }
        if (injected == 0)
            return n - 1;
    }
}

TEST_F(Scratch, AFailedConstructionLeavesNoStoryBehind)
{
    const int createAsks = CreateStoryAsks(m_a);
    int failures = 0;
    for (int n = createAsks + 1;; ++n) {
        SCOPED_TRACE(n);
        // Counted before arming, so that the count's own store calls do not use up the fault, and
        // anew in each round, so that a round that succeeded cannot skew the next.
        const std::uint32_t before = StoryCount(m_a);
        std::unique_ptr<ScratchStory> scratch;
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = ScratchStory::Create(&m_a, -1, false, &scratch);
        const int injected = FSFaults().Disarm();
        // No injection means n lies beyond Create's last operation: the sweep is complete, and
        // this undisturbed run must succeed.
        if (injected == 0) {
            ASSERT_EQ(err, lc::kNoErr);
            break;
        }
        if (err == lc::kNoErr)
            continue;   // a failure that costs nothing (a read-only close)
        ++failures;
        EXPECT_EQ(err, kErrScratchCreate);
        EXPECT_EQ(scratch, nullptr);
        EXPECT_EQ(StoryCount(m_a), before);
    }
    // Guards against an empty sweep, in which the loop would end without having checked a single
    // failed construction.
    EXPECT_GT(failures, 0);
}

}  // namespace
