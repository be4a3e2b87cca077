/*
 * Exercises the storage of stories on a publication built in a real file: creation, splitting and
 * merging of runs, saving and rereading, deletion, detection of damage and the marks kept in a
 * story's record. The helpers read and write the lists directly, so the tests can compare what the
 * story functions report with what the store holds. A story's text and its run lists have to cover
 * the same number of characters; the helpers keep to that, except where a test spoils it on
 * purpose. The service entries are called with a store and a story id, after the StoryStorage has
 * been closed.
 */
#include "text/Story.h"

#include "text/RunLists.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/store/Store.h"
#include "store/DefaultsRecord.h"
#include "store/PubContext.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/services/StoryServices.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds the record handed to ExtendRunForInsert. The word at 0, where the helpers below read and
// write a run's length, stays zero because the length is passed separately as a count. The font at
// 2 is what tells one run from another.
std::vector<std::uint8_t> TypeRun(std::uint16_t font)
{
    std::vector<std::uint8_t> run(kStorySlotSizes[kSlotTypeSpecs], 0);
    lc::StoreLE16(run.data() + 2, font);
    return run;
}

// Appends text to the story with a TypeSpec of `font`, every other run list growing with it.
void AppendText(StoryStorage* story, const std::string& text, std::uint16_t font)
{
    // The offset is taken before the bytes go in, because the run lists need the place where the
    // new text starts, not the end of the longer text.
    const auto at = static_cast<std::int32_t>(StoryCharCount(story));
    const auto count = static_cast<std::uint32_t>(text.size());
    // Position -2 appends, which is why repeated calls build the text in order. A failing ASSERT
    // leaves this helper but not its caller, so later failures in the same test may only follow
    // from this one.
    ASSERT_EQ(FSInsertBytes(story->lists[kSlotChars], -2, count, 0, text.data()), lc::kNoErr);
    const std::vector<std::uint8_t> spec = TypeRun(font);
    ASSERT_EQ(ExtendRunForInsert(story->lists[kSlotTypeSpecs],
                                 CacheOfSlot(story, kSlotTypeSpecs), at, spec.data(), count),
              lc::kNoErr);
    // These lists get no record for the new text, but they must still grow by the same count, or
    // CheckStoryStreams and the next opening would find them shorter than the text.
    for (int slot : {kSlotParaSpecs, kSlotTabSpecs, kSlotCharFeatures}) {
        ASSERT_EQ(ExtendRunForInsert(story->lists[slot], CacheOfSlot(story, slot), at, nullptr,
                                     count),
                  lc::kNoErr);
    }
    // Range attributes go through a function of their own, which takes the story instead of a list
    // and its cache.
    ASSERT_EQ(InsertRangeAttrRun(story, at, nullptr, count), lc::kNoErr);
}

std::string TextOf(const StoryStorage* story)
{
    // The string gets its full size first, since the read fills it in place. Lengths are bytes, so
    // a Korean syllable counts as two.
    std::string text(StoryCharCount(story), '\0');
    EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0, static_cast<std::uint32_t>(text.size()),
                          text.data()),
              lc::kNoErr);
    return text;
}

// Gives (length, font) pairs in list order. Adjacent runs of the same font stay separate in the
// result, so a split can be seen.
std::vector<std::pair<std::uint16_t, std::uint16_t>> TypeRunsOf(const StoryStorage* story)
{
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    const HSTORELIST list = story->lists[kSlotTypeSpecs];
    for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
        // Both words are copied out before the next element is locked; the pointer is not kept.
        // The single release after the loop ends the locking.
        const std::uint8_t* run = FSLockElement(list, static_cast<std::int32_t>(i), 0);
        out.emplace_back(lc::LoadLE16(run), lc::LoadLE16(run + 2));
    }
    EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
    return out;
}

// Returns a copy that stays usable after the list is closed. An unknown id gives a zeroed record,
// whose list ids are 0 and not the -1 that stands for an absent list.
StoryRecord RecordOf(const PUBCONTEXT& ctx, std::int32_t storyId)
{
    StoryRecord record{};
    HSTORELIST stories = 0;
    EXPECT_EQ(FSOpenList(ctx.store, ctx.storyListId, 0, &stories), lc::kNoErr);
    const std::int32_t at = FSIndexOfId(stories, storyId);
    if (const std::uint8_t* element = at >= 0 ? FSLockElement(stories, at, 0) : nullptr)
        std::memcpy(&record, element, sizeof record);
    EXPECT_EQ(FSCloseList(stories), lc::kNoErr);
    return record;
}

// Writes `length` into run `index` of the list `listId`, behind the story's back.
void SetRunLength(const PUBCONTEXT& ctx, std::int16_t listId, std::int32_t index,
                  std::uint16_t length)
{
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(ctx.store, listId, 1, &list), lc::kNoErr);
    std::uint8_t* run = FSLockElement(list, index, 0);
    ASSERT_NE(run, nullptr);
    // Only the length word changes. The text and the neighbouring runs stay as they are, so the
    // list's total no longer matches the character count.
    lc::StoreLE16(run, length);
    // Writing through the locked pointer tells the store nothing by itself, so both the list and
    // the block holding the run are marked before the list is closed.
    FSSetListChanged(list);
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
}

class StoryTest : public testing::Test {
protected:
    // The process id and the test's name keep the folders of parallel runs apart. The context is
    // filled last, once the publication exists.
    void SetUp() override
    {
        m_folder = testing::TempDir() + "/story_test_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/pub.g65"), lc::kNoErr);
        GetPubContext(&m_ctx);
    }
    // The fixture's members are destroyed after TearDown, so m_pub still exists while its folder
    // is being removed.
    void TearDown() override { fs::remove_all(m_folder); }

    // A story of three TypeSpec runs of Korean and Latin text (CP949 bytes).
    std::int32_t MakeStory()
    {
        // The result has 17 bytes in runs of 6, 5 and 6, at offsets 0, 6 and 11. Three different
        // fonts keep the runs from joining. The story is closed again, so a test opens it by the
        // returned id, or gets -1 if creation failed.
        StoryStorage* story = nullptr;
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value; the
        // null check below does the early return instead.
        EXPECT_EQ(CreateStory(&m_ctx, &story), lc::kNoErr);
        if (!story)
            return -1;
        AppendText(story, m_korean, 1);
        AppendText(story, " and ", 2);
        AppendText(story, m_korean, 3);
        const std::int32_t id = story->storyId;
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        return id;
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    std::string m_folder;
    const std::string m_korean = "\xC7\xD1\xB1\xB9\xBE\xEE";   // three syllables in CP949
};

// A run list starts with one run even without text, while the lists before kFirstRunSlot start
// empty. A run list with no run at all counts as damage when a story is opened.
TEST_F(StoryTest, ANewStoryHasEmptyTextAndOneEmptyRunInEachRunList)
{
    StoryStorage* story = nullptr;
    ASSERT_EQ(CreateStory(&m_ctx, &story), lc::kNoErr);
    const std::int32_t id = story->storyId;
    for (int slot = 0; slot < kStorySlotCount; ++slot) {
        SCOPED_TRACE(slot);
        const HSTORELIST list = story->lists[slot];
        // These two lists are not made with the story. Their absence shows as handle 0 in the open
        // storage and as -1 in the saved record.
        if (slot == kSlotInlineObjects || slot == kSlotLinkMarkers) {
            EXPECT_EQ(list, 0u);
            continue;
        }
        ASSERT_NE(list, 0u);
        const std::uint32_t expected = slot >= kFirstRunSlot ? 1 : 0;
        EXPECT_EQ(FSGetListElementCount(list), expected);
    }
    // No block entries against no characters is a matching total.
    EXPECT_EQ(CheckBlockListTotal(story), 1);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
    const StoryRecord record = RecordOf(m_ctx, id);
    EXPECT_EQ(std::int32_t{record.id}, id);
    EXPECT_EQ(record.listIds[kSlotInlineObjects], -1);
    EXPECT_EQ(record.listIds[kSlotLinkMarkers], -1);
    EXPECT_EQ(std::int32_t{record.linkKey}, -1);

    // A plain story has no block list and no line runs.
    ASSERT_EQ(CreateStoryOfKind(&m_ctx, 1, &story), lc::kNoErr);
    EXPECT_EQ(story->plain, 1);
    EXPECT_EQ(story->lists[kSlotBlocks], 0u);
    EXPECT_EQ(story->lists[kSlotLineRuns], 0u);
    const std::int32_t plainId = story->storyId;
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
    const StoryRecord plain = RecordOf(m_ctx, plainId);
    EXPECT_EQ(plain.listIds[kSlotBlocks], -1);
    EXPECT_EQ(plain.flags & kStoryPlain, kStoryPlain);
}

// Edits the runs through every list, saves, and reads the result from a copy of the file through a
// second store, so nothing held in memory by the first store can stand in for what was written.
TEST_F(StoryTest, KoreanTextAndItsRunsComeBackFromTheSavedFile)
{
    const std::int32_t id = MakeStory();
    // Splits and merges: a cut inside the middle run and inserted text of the first run's
    // spec there, then the middle run removed so that the first and last runs meet.
    StoryStorage* story = nullptr;
    ASSERT_EQ(OpenStoryStorage(&m_ctx, id, 1, &story), lc::kNoErr);
    const HSTORELIST types = story->lists[kSlotTypeSpecs];
    RunCache* cache = CacheOfSlot(story, kSlotTypeSpecs);
    // Offset 8 lies two characters into the middle run, which covers 6 to 10, so its 5 become 2
    // and 3. The total stays 17.
    ASSERT_EQ(SplitRunAtPos(types, cache, 8), lc::kNoErr);
    EXPECT_EQ(TypeRunsOf(story), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{
                                     {6, 1}, {2, 2}, {3, 2}, {6, 3}}));
    // Both pieces at offset 8 carry font 2, so they join into one run of 5 again.
    ASSERT_EQ(MergeListRunsAround(types, cache, 8, 0), lc::kNoErr);
    EXPECT_EQ(TypeRunsOf(story), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{
                                     {6, 1}, {5, 2}, {6, 3}}));
    // Taking 5 characters at 6 uses up the whole middle run, so it disappears. The runs that now
    // meet have fonts 1 and 3 and stay separate.
    ASSERT_EQ(ShrinkListRuns(story, types, cache, 6, 5), lc::kNoErr);
    // The same range goes from the characters: 5 elements at 6 are removed and none put in,
    // leaving 12.
    ASSERT_EQ(FSChangeElements(story->lists[kSlotChars], 1, 6, 5, 0, 0), lc::kNoErr);
    // The remaining run lists must lose the same range before the check below, which compares them
    // with the shortened text.
    for (int slot : {kSlotParaSpecs, kSlotTabSpecs, kSlotRangeAttrs, kSlotCharFeatures}) {
        ASSERT_EQ(ShrinkListRuns(story, story->lists[slot], CacheOfSlot(story, slot), 6, 5),
                  lc::kNoErr);
    }
    EXPECT_EQ(CheckStoryStreams(story), lc::kNoErr);
    EXPECT_EQ(StoryListsModified(story), 1);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
    ASSERT_EQ(m_pub.SaveToFile(), lc::kNoErr);
    // The file is the fixture's, held open: a copy of it is read.
    fs::copy_file(m_folder + "/pub.g65", m_folder + "/copy.g65");

    // Another store read from the file finds the story through its own state record.
    STOREDESC desc;
    ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
    _FILESPEC spec{};
    ASSERT_EQ(MakeFileSpec(&spec, (m_folder + "/copy.g65").c_str(), VMMakeFileType("G65")), 1);
    HSTORE copy = 0;
    const lc::ErrCode opened = FSOpenStore(&spec, 0, 0, &desc, &copy, nullptr);
    // The description is freed before the result is asserted, so a failed opening does not leave
    // it allocated.
    FreeStoreDesc(&desc);
    ASSERT_EQ(opened, lc::kNoErr);
    // Only the store and the story list id are filled in; opening a story by id needs no more of
    // the context here.
    PUBCONTEXT other{};
    other.store = copy;
    {
        HSTORELIST root = 0;
        ASSERT_EQ(FSOpenList(copy, FSRootListId(copy), 0, &root), lc::kNoErr);
        // Element 0 of the root list is the defaults record. The id is read from its bytes at the
        // field's offset, in little-endian order.
        other.storyListId = static_cast<std::int16_t>(
            lc::LoadLE16(FSLockElement(root, 0, 0) + offsetof(DEFAULTSREC, storyListId)));
        ASSERT_EQ(FSCloseList(root), lc::kNoErr);
    }
    ASSERT_EQ(OpenStoryStorage(&other, id, 0, &story), lc::kNoErr);
    EXPECT_EQ(TextOf(story), m_korean + m_korean);
    EXPECT_EQ(TypeRunsOf(story),
              (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{6, 1}, {6, 3}}));
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);

    // The store's own entries reach the story of a store that is not the current one.
    ASSERT_EQ(RegisterStoryServices(), lc::kNoErr);
    const StoryServices* stories = nullptr;
    ASSERT_EQ(GetServices(&stories), lc::kNoErr);
    // The count is 0 because MakeStory adds text but no block entries.
    EXPECT_EQ(stories->storyBlockCount(copy, id), 0);
    EXPECT_EQ(stories->deleteStory(copy, id), lc::kNoErr);
    EXPECT_EQ(OpenStoryStorage(&other, id, 0, &story), kErrStoreNoId);
    EXPECT_EQ(FSCloseStore(copy, 1), lc::kNoErr);
}

// The record is copied before the deletion, since the list ids could not be looked up afterwards.
TEST_F(StoryTest, DeletingAStoryRemovesItsRecordAndEveryStream)
{
    const std::int32_t id = MakeStory();
    const StoryRecord record = RecordOf(m_ctx, id);
    ASSERT_EQ(DeleteStory(&m_ctx, id), lc::kNoErr);
    StoryStorage* story = nullptr;
    EXPECT_EQ(OpenStoryStorage(&m_ctx, id, 0, &story), kErrStoreNoId);
    EXPECT_EQ(story, nullptr);
    for (std::int16_t listId : record.listIds) {
        // A slot without a list has nothing to delete and no id to try.
        if (listId == -1)
            continue;
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_ctx.store, listId, 0, &list), kErrStoreNoList);
    }
    EXPECT_EQ(DeleteStory(&m_ctx, id), kErrStoreNoId);
}

// DeleteStory has two outcomes. The story of the previous test goes altogether; this one, with its
// state bits set, keeps its record and text and loses its block entries and both marks.
TEST_F(StoryTest, AStoryKeptForTheStoryEditorKeepsItsTextAndLosesItsBlocks)
{
    const std::int32_t id = MakeStory();
    StoryStorage* story = nullptr;
    ASSERT_EQ(OpenStoryStorage(&m_ctx, id, 1, &story), lc::kNoErr);
    // Two entries are appended so that the later count of 0 shows a removal and not a list that
    // was empty from the start.
    ASSERT_EQ(FSInsertElements(story->lists[kSlotBlocks], -2, 2, 0, nullptr), lc::kNoErr);
    ASSERT_EQ(SetStoryStateBits(story, 1, 0, 1), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);

    ASSERT_EQ(RegisterStoryServices(), lc::kNoErr);
    const StoryServices* stories = nullptr;
    ASSERT_EQ(GetServices(&stories), lc::kNoErr);
    EXPECT_EQ(stories->storyBlockCount(m_ctx.store, id), 2);

    ASSERT_EQ(DeleteStory(&m_ctx, id), lc::kNoErr);
    const StoryRecord record = RecordOf(m_ctx, id);
    EXPECT_EQ(record.flags & (kStoryPlaced | kStoryKeptForEditor), 0);
    EXPECT_EQ(stories->storyBlockCount(m_ctx.store, id), 0);
    ASSERT_EQ(OpenStoryStorage(&m_ctx, id, 0, &story), lc::kNoErr);
    EXPECT_EQ(TextOf(story), m_korean + " and " + m_korean);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

// Block entries are addressed by story id and entry id. Each service call works on a closed story,
// and the effect is read back from the record or from the list.
TEST_F(StoryTest, TheStoreFindsRemovesAndMarksBlockEntriesById)
{
    const std::int32_t id = MakeStory();
    StoryStorage* story = nullptr;
    ASSERT_EQ(OpenStoryStorage(&m_ctx, id, 1, &story), lc::kNoErr);
    const HSTORELIST blocks = story->lists[kSlotBlocks];
    std::vector<std::int32_t> entries;
    for (std::uint16_t chars : {10, 7}) {
        std::uint8_t* entry = nullptr;
        ASSERT_EQ(FSInsertElements(blocks, -2, 1, 1, &entry), lc::kNoErr);
        lc::StoreLE16(entry, chars);
        // The test does not write this id; it is in the entry once the element has been inserted.
        // It is noted while the entry is still locked, because the services are later called with
        // it.
        entries.push_back(static_cast<std::int32_t>(lc::LoadLE32(entry + offsetof(BlockEntry, id))));
        FSSetListChanged(blocks);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(blocks)), lc::kNoErr);
    }
    ASSERT_EQ(FSReleaseElement(blocks), lc::kNoErr);
    EXPECT_EQ(CheckBlockListTotal(story), 1);   // 10 + 7 of the 17 characters
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);

    ASSERT_EQ(RegisterStoryServices(), lc::kNoErr);
    const StoryServices* stories = nullptr;
    ASSERT_EQ(GetServices(&stories), lc::kNoErr);
    EXPECT_TRUE(stories->hasBlockEntry(m_ctx.store, id, entries[1]));
    // A valid entry id does not help when the story id is unknown.
    EXPECT_FALSE(stories->hasBlockEntry(m_ctx.store, id + 1000, entries[1]));
    ASSERT_EQ(stories->markBlockForRecompose(m_ctx.store, id, entries[1]), lc::kNoErr);
    EXPECT_EQ(RecordOf(m_ctx, id).flags & kStoryNeedsCompose, kStoryNeedsCompose);
    ASSERT_EQ(stories->removeBlockEntry(m_ctx.store, id, entries[0]), lc::kNoErr);
    EXPECT_FALSE(stories->hasBlockEntry(m_ctx.store, id, entries[0]));
    EXPECT_EQ(stories->storyBlockCount(m_ctx.store, id), 1);

    ASSERT_EQ(OpenStoryStorage(&m_ctx, id, 0, &story), lc::kNoErr);
    // Removing entries[0] moved the other entry to index 0, so this is the one marked for
    // recomposing.
    const std::uint8_t* entry = FSLockElement(story->lists[kSlotBlocks], 0, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(lc::LoadLE16(entry + offsetof(BlockEntry, flags)) & kBlockEntryRecompose,
              kBlockEntryRecompose);
    EXPECT_EQ(CheckBlockListTotal(story), 0);   // 7 of 17 characters
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

// Spoils one thing per round in a fresh story and expects opening to fail with kErrStoreDamaged
// and a null story.
TEST_F(StoryTest, AStoryThatCannotBeRightOpensAsDamaged)
{
    struct Case {
        const char* what;
        // A case either damages the lists in the store itself or edits `changed`, which the loop
        // then writes back.
        void (*spoil)(const PUBCONTEXT& ctx, const StoryRecord& record, StoryRecord* changed);
    };
    const Case cases[] = {
        {"TypeSpec runs longer than the text",
         [](const PUBCONTEXT& ctx, const StoryRecord& r, StoryRecord*) {
             // The first run grows from 6 to 7, so the runs cover 18 characters while the text has
             // 17.
             SetRunLength(ctx, r.listIds[kSlotTypeSpecs], 0, 7);
         }},
        {"character-feature runs shorter than the text",
         [](const PUBCONTEXT& ctx, const StoryRecord& r, StoryRecord*) {
             SetRunLength(ctx, r.listIds[kSlotCharFeatures], 0, 1);
         }},
        {"a run list without runs",
         [](const PUBCONTEXT& ctx, const StoryRecord& r, StoryRecord*) {
             HSTORELIST list = 0;
             ASSERT_EQ(FSOpenList(ctx.store, r.listIds[kSlotTabSpecs], 1, &list), lc::kNoErr);
             ASSERT_EQ(FSChangeElements(list, 1, 0, FSGetListElementCount(list), 0, 0),
                       lc::kNoErr);
             ASSERT_EQ(FSCloseList(list), lc::kNoErr);
         }},
        {"a stream of another record type in a slot",
         [](const PUBCONTEXT&, const StoryRecord& r, StoryRecord* changed) {
             // The block list exists and can be opened, but its elements are BlockEntry records,
             // not type runs.
             changed->listIds[kSlotTypeSpecs] = r.listIds[kSlotBlocks];
         }},
        {"no character stream",
         [](const PUBCONTEXT&, const StoryRecord&, StoryRecord* changed) {
             changed->listIds[kSlotChars] = -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t id = MakeStory();
        const StoryRecord record = RecordOf(m_ctx, id);
        StoryRecord changed = record;
        c.spoil(m_ctx, record, &changed);
        // Cases that worked on the lists leave the record equal, and then nothing is written to
        // the story list.
        if (std::memcmp(&changed, &record, sizeof record) != 0) {
            HSTORELIST stories = 0;
            ASSERT_EQ(FSOpenList(m_ctx.store, m_ctx.storyListId, 1, &stories), lc::kNoErr);
            std::uint8_t* element = FSLockElement(stories, FSIndexOfId(stories, id), 0);
            std::memcpy(element, &changed, sizeof changed);
            FSSetListChanged(stories);
            ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(stories)), lc::kNoErr);
            ASSERT_EQ(FSCloseList(stories), lc::kNoErr);
        }
        StoryStorage* story = nullptr;
        EXPECT_EQ(OpenStoryStorage(&m_ctx, id, 1, &story), kErrStoreDamaged);
        EXPECT_EQ(story, nullptr);
        // Nothing stays open: the streams can be deleted.
        HSTORELIST chars = 0;
        ASSERT_EQ(FSOpenList(m_ctx.store, record.listIds[kSlotChars], 0, &chars), lc::kNoErr);
        ASSERT_EQ(FSCloseList(chars), lc::kNoErr);
        // The id comes from the record as it was before the damage, so the TypeSpec list itself is
        // deleted even in the case that pointed its slot elsewhere.
        EXPECT_EQ(FSDeleteList(m_ctx.store, record.listIds[kSlotTypeSpecs]), lc::kNoErr);
    }
}

}  // namespace

namespace {

// Reads the flags from the list in the store, also while the story is open elsewhere. An unknown
// id gives 0, which looks the same as a story with no flag set.
std::uint16_t StoryFlagsOf(const PUBCONTEXT& ctx, std::int32_t id)
{
    HSTORELIST stories = 0;
    EXPECT_EQ(FSOpenList(ctx.store, ctx.storyListId, 0, &stories), lc::kNoErr);
    StoryRecord record{};
    const std::int32_t at = FSIndexOfId(stories, id);
    if (const auto* element = at >= 0 ? FSLockElement(stories, at, 0) : nullptr) {
        std::memcpy(&record, element, sizeof record);
        EXPECT_EQ(FSReleaseElement(stories), lc::kNoErr);
    }
    EXPECT_EQ(FSCloseList(stories), lc::kNoErr);
    return record.flags;
}

}  // namespace

// Opening a story for typing or for a story window marks it in its record; neither is a change
// the user made, and neither means anything to the next session that reads the file.
TEST_F(StoryTest, SessionMarksAreNoChangeAndAreClearedWhenThePublicationIsRead)
{
    const std::int32_t id = MakeStory();
    // MakeStory has changed the store; committing sets the change state back, so the checks below
    // see only what follows.
    ASSERT_EQ(FSCommit(m_ctx.store), lc::kNoErr);
    StoryStorage* story = nullptr;
    ASSERT_EQ(OpenStoryStorage(&m_ctx, id, 1, &story), lc::kNoErr);
    // The current placed state is passed back unchanged in the next call, so only the session
    // marks differ.
    const bool placed = (StoryFlagsOf(m_ctx, id) & kStoryPlaced) != 0;
    ASSERT_EQ(SetStoryStateBits(story, placed ? 1 : 0, 1, 1), lc::kNoErr);
    EXPECT_EQ(StoryFlagsOf(m_ctx, id) & kStorySessionBits, kStorySessionBits);
    EXPECT_EQ(FSHasChanges(m_ctx.store), 0) << "opening a story counted as a change";

    // Placing is a change.
    ASSERT_EQ(SetStoryStateBits(story, placed ? 0 : 1, 1, 1), lc::kNoErr);
    EXPECT_EQ(FSHasChanges(m_ctx.store), 1);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);

    // As a publication read from a file that was saved with a story window open.
    ASSERT_EQ(FSCommit(m_ctx.store), lc::kNoErr);
    ASSERT_EQ(RegisterStoryServices(), lc::kNoErr);
    const StoryServices* stories = nullptr;
    ASSERT_EQ(GetServices(&stories), lc::kNoErr);
    ASSERT_EQ(stories->clearStorySessionBits(m_ctx.store), lc::kNoErr);
    EXPECT_EQ(StoryFlagsOf(m_ctx, id) & kStorySessionBits, 0);
    // Placing was flipped above, so the opposite of the initial state is expected: clearing the
    // session marks must leave this bit alone.
    EXPECT_EQ(StoryFlagsOf(m_ctx, id) & kStoryPlaced, placed ? 0 : kStoryPlaced);
    EXPECT_EQ(FSHasChanges(m_ctx.store), 0);

    // The story opens for a window again (a kept story refuses a second buffer).
    ASSERT_EQ(OpenStoryStorage(&m_ctx, id, 1, &story), lc::kNoErr);
    EXPECT_EQ(SetStoryStateBits(story, placed ? 0 : 1, 0, 1), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}
