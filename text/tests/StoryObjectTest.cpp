/*
 * Exercises Story and StoryRef over a publication built on disk: walking the story list, exclusive
 * use of a story, edits, detaching, titles and typed replacement. Most tests get a story from
 * NewStory, change it with calls such as InsertIntoStory and DeleteStoryRange, and compare the
 * resulting text. Some also compare the TextPos offsets that follow the edits and the messages a
 * Recorder collected. Positions are released before the story they belong to is deleted.
 */
#include "text/StoryObject.h"

#include "text/EditLog.h"
#include "text/Story.h"
#include "text/tests/StoryEditFixture.h"

#include "platform/base/ByteOrder.h"
#include "platform/toolbox/Dependents.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/services/ComposeServices.h"
#include "text/Paragraphs.h"
#include "text/StoryEdit.h"
#include "store/PubContext.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every message a story sends, in order.
struct Recorder : lc::toolbox::Dependent {
    std::vector<lc::toolbox::DependentMessage> messages;
    // The downcast holds because Add is given this function together with a Recorder. The message
    // is copied, so tests can inspect it after the sender has returned.
    static void Handle(lc::toolbox::Dependent& self, const lc::toolbox::DependentMessage& m)
    {
        static_cast<Recorder&>(self).messages.push_back(m);
    }
    // Reduces the messages to their kinds, so one vector comparison checks both which were sent
    // and in what order.
    std::vector<std::uint32_t> Kinds() const
    {
        std::vector<std::uint32_t> kinds;
        for (const auto& m : messages)
            kinds.push_back(m.kind);
        return kinds;
    }
};

class StoryObjectTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep runs that share a temporary directory from using the
        // same folder.
        m_folder = testing::TempDir() + "/story_object_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        // The folder has to exist before BuildOnFile puts its file there.
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        GetPubContext(&m_ctx);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // A new story of the publication, open as a Story.
    Story* NewStory()
    {
        // The id -1 makes a new story, where a real id opens an existing one. The StoryRef is
        // handed to the Story, and the tests delete just the Story.
        auto* story = new Story(new StoryRef(m_ctx, -1));
        EXPECT_TRUE(lc::toolbox::IsObjectConstructed(story));
        return story;
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    std::string m_folder;
};

// Reads through Storage(), which is null while a story is detached, so call it on an attached
// story.
std::string TextOf(Story* story) { return story_edit_test::TextOf(story->Storage()); }

TEST_F(StoryObjectTest, StoryRefsWalkTheStoriesListAndCountThemselves)
{
    // Later counts are checked as differences from this one, so refs that already exist do not
    // matter.
    const std::uint16_t before = StoryRefCount(m_ctx.store);
    StoryRef first(m_ctx, -1);
    StoryRef second(m_ctx, -1);
    StoryRef third(m_ctx, -1);
    ASSERT_TRUE(first.IsConstructed() && second.IsConstructed() && third.IsConstructed());
    EXPECT_EQ(StoryRefCount(m_ctx.store), before + 3);

    std::int32_t count = 0;
    const std::int32_t at = second.GetStoryListIndex(&count);
    // first was made before second and stands ahead of it, so the index is at least 1 and at - 1
    // is a valid place.
    ASSERT_GE(at, 1);
    EXPECT_EQ(first.GetStoryListIndex(nullptr), at - 1);
    {
        StoryRef walker(&second);
        EXPECT_EQ(walker.StoryId(), second.StoryId());
        // The arguments of the two calls run opposite ways: StepStoryRef takes 1 for forward and 0
        // for back, while SetStoryRefToEnd takes 0 for the last story and 1 for the first.
        ASSERT_EQ(walker.StepStoryRef(1), lc::kNoErr);
        EXPECT_EQ(walker.StoryId(), third.StoryId());
        ASSERT_EQ(walker.SetStoryRefToEnd(0), lc::kNoErr);
        EXPECT_EQ(walker.GetStoryListIndex(nullptr), count - 1);
        EXPECT_EQ(walker.StepStoryRef(1), kErrStoryRefStep);
        ASSERT_EQ(walker.SetStoryRefToEnd(1), lc::kNoErr);
        EXPECT_EQ(walker.GetStoryListIndex(nullptr), 0);
        EXPECT_EQ(walker.StepStoryRef(0), kErrStoryRefStep);
        EXPECT_EQ(walker.GetStoryListIndex(nullptr), 0);   // a failed step stays put

        StoryRef opened(m_ctx);   // the first story of the list
        EXPECT_EQ(opened.StoryId(), walker.StoryId());
        // The three outer refs plus walker and opened make five. Both inner refs end with this
        // block, which brings the count back to three.
        EXPECT_EQ(StoryRefCount(m_ctx.store), before + 5);
    }
    EXPECT_EQ(StoryRefCount(m_ctx.store), before + 3);

    // A ref whose story went answers no index and no flags.
    ASSERT_EQ(third.DeleteRefStory(), lc::kNoErr);
    EXPECT_EQ(third.GetStoryListIndex(nullptr), -1);
    EXPECT_EQ(third.GetStoryFlags(), 0);
}

TEST_F(StoryObjectTest, ANewStoryTakesThePublicationDefaultFormats)
{
    {
        // The inner block ends the change object before the new story is made. The bytes written
        // at offsets 4, 6 and 2 all lie past the two leading bytes that the comparison below
        // skips.
        CurrentPubChange change;
        lc::StoreLE16(change->settings.typeSpec + 4, 115);
        lc::StoreLE16(change->settings.paraSpec + 6, 7);
        lc::StoreLE16(change->settings.tabSpec + 2, 3);
    }
    StoryRef ref(m_ctx, -1);
    ASSERT_TRUE(ref.IsConstructed());
    EXPECT_TRUE(ref.IsStoryFree());
    StoryStorage* storage = nullptr;
    ASSERT_EQ(OpenStoryStorage(&m_ctx, ref.StoryId(), 0, &storage), lc::kNoErr);
    const DEFAULTSREC& state = CurrentPub().settings;
    // Pairs each format list of the storage with the default record its first run should match.
    const struct {
        int slot;
        const std::uint8_t* spec;
        std::size_t size;
    } cases[] = {{kSlotTypeSpecs, state.typeSpec, sizeof state.typeSpec},
                 {kSlotParaSpecs, state.paraSpec, sizeof state.paraSpec},
                 {kSlotTabSpecs, state.tabSpec, sizeof state.tabSpec}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        // The element stays locked while run is read and is released before the next list.
        // Comparing from byte 2 on both sides lets the first two bytes differ.
        const std::uint8_t* run = FSLockElement(storage->lists[c.slot], 0, 0);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(std::memcmp(run + 2, c.spec + 2, c.size - 2), 0);
        EXPECT_EQ(FSReleaseElement(storage->lists[c.slot]), lc::kNoErr);
    }
    EXPECT_EQ(CloseStoryStorage(storage), lc::kNoErr);
}

TEST_F(StoryObjectTest, OnlyOneStoryObjectPerStory)
{
    Story* story = NewStory();
    ASSERT_TRUE(story->IsConstructed());
    const std::int32_t id = story->Ref()->StoryId();
    EXPECT_TRUE(story->Ref()->IsStoryInBuffer());

    // The object exists even though its construction failed, so it still has to be deleted.
    // ConstructionError gives the general failure and ErrorState the reason, here that the story
    // is in use.
    auto* second = new Story(new StoryRef(m_ctx, id));
    EXPECT_FALSE(second->IsConstructed());
    EXPECT_EQ(second->ConstructionError(), kErrStoryBuild);
    EXPECT_EQ(second->ErrorState(), kErrStoryInUse);
    delete second;
    EXPECT_TRUE(story->Ref()->IsStoryInBuffer());   // still the first one's

    delete story;
    // The Story is gone, and its Ref() with it, so a new ref made from the saved id does the
    // asking.
    StoryRef ref(m_ctx, id);
    EXPECT_FALSE(ref.IsStoryInBuffer());
    auto* again = new Story(new StoryRef(m_ctx, id));
    EXPECT_TRUE(again->IsConstructed());
    delete again;
}

TEST_F(StoryObjectTest, EditsChangeTheTextAndAreAnnouncedAndRecorded)
{
    Story* story = NewStory();
    Recorder listener;
    ASSERT_EQ(story->Listeners().Add(&listener, &Recorder::Handle), lc::kNoErr);
    TextPos end;
    // With 1 as the last argument the position stays behind text inserted at its own offset. It
    // goes from 0 to 11 with "Hello world", then back to 5 when the six characters from offset 5
    // are deleted.
    InitTextPos(&end, story, 1);

    ASSERT_EQ(InsertIntoStory(story, 0, "Hello world", 11, kStoryWiden), lc::kNoErr);
    ASSERT_EQ(DeleteStoryRange(story, 5, 6, true, 0), lc::kNoErr);
    ASSERT_EQ(DeleteStoryRange(story, 2, 0, true, 0), lc::kNoErr);   // empty: nothing
    // Offset 99 lies past the five characters left, so the call fails and the text stays as it
    // was.
    ASSERT_EQ(InsertIntoStory(story, 99, "x", 1, 0), kErrStoreBadArgument);
    NotifyRangeFormat(story, 1, 2, 0);
    NotifyStoryRedraw(story, 0);
    EXPECT_EQ(TextOf(story), "Hello");
    EXPECT_EQ(TextPosOffset(&end), 5u);

    // Four messages for six calls: the empty deletion and the refused insertion send none.
    const std::vector<std::uint32_t> kinds = {kStoryInserted, kStoryDeleted, kStoryFormatted,
                                              kStoryRedraw};
    EXPECT_EQ(listener.Kinds(), kinds);
    // The count field carries the widen flag along with the eleven characters, so a listener must
    // mask it off to get the length.
    EXPECT_EQ(listener.messages[0].count, 11u | kStoryWiden);
    EXPECT_EQ(listener.messages[1].count, 6u);
    EXPECT_EQ(listener.messages[1].detail, 5u);

    // Characters the caller put into the storage itself are announced and recorded only.
    ASSERT_EQ(story_edit_test::TextOf(story->Storage()).size(), 5u);
    const std::vector<std::uint8_t> type = story_edit_test::Record(kSlotTypeSpecs, 0);
    ASSERT_EQ(InsertStoryText(story->Storage(), 0, 2, ">>", type.data(), nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr),
              lc::kNoErr);
    // Null text means the two characters are already in the storage. The call sends
    // kStoryChangedInStorage ahead of the usual kStoryInserted and moves end from 5 to 7.
    ASSERT_EQ(InsertIntoStory(story, 0, nullptr, 2, 0), lc::kNoErr);
    EXPECT_EQ(listener.messages[4].kind, kStoryChangedInStorage);
    EXPECT_EQ(listener.messages[5].kind, kStoryInserted);
    EXPECT_EQ(TextPosOffset(&end), 7u);
    ReleaseTextPos(&end);
    delete story;
}

TEST_F(StoryObjectTest, ADetachedStoryRefusesTextChangesAndResetsPositionsOnReattach)
{
    Story* story = NewStory();
    ASSERT_EQ(InsertIntoStory(story, 0, "abcdefgh", 8, 0), lc::kNoErr);
    TextPos front, back;
    InitTextPos(&front, story, 0);
    InitTextPos(&back, story, 1);
    // Offsets 3 and 5 are inside the text, so the later reset to 0 and 8 can be told from
    // positions that were kept.
    SetTextPosOffset(&front, 3);
    SetTextPosOffset(&back, 5);
    // Added after the insertion, so the recorder sees just the detach and the reattach.
    Recorder listener;
    ASSERT_EQ(story->Listeners().Add(&listener, &Recorder::Handle), lc::kNoErr);

    ASSERT_EQ(SetStoryAttachment(story, kStoryDetach), lc::kNoErr);
    EXPECT_TRUE(story->IsDetached());
    EXPECT_EQ(story->Storage(), nullptr);
    EXPECT_EQ(InsertIntoStory(story, 0, "x", 1, 0), kErrStoryDetached);
    EXPECT_EQ(DeleteStoryRange(story, 0, 1, true, 0), kErrStoryDetached);
    // Null text and a false fourth argument leave the storage alone, which is why the next two
    // calls succeed on a detached story. An unchanged newest stamp shows that the log got no
    // entry.
    const std::int32_t stamp = story->Log()->NewestStamp();
    EXPECT_EQ(InsertIntoStory(story, 0, nullptr, 1, 0), lc::kNoErr);
    EXPECT_EQ(DeleteStoryRange(story, 0, 1, false, 0), lc::kNoErr);
    EXPECT_EQ(story->Log()->NewestStamp(), stamp);   // bookkeeping-only calls record nothing

    ASSERT_EQ(SetStoryAttachment(story, kStoryReattach), lc::kNoErr);
    // The last argument given to InitTextPos decides where a reset puts a position: 0 sends front
    // to the start, 1 sends back to the end, here 8.
    EXPECT_EQ(TextPosOffset(&front), 0u);
    EXPECT_EQ(TextPosOffset(&back), 8u);
    EXPECT_EQ(TextOf(story), "abcdefgh");
    const std::vector<std::uint32_t> kinds = {kStoryDetach, kStoryReattach};
    EXPECT_EQ(listener.Kinds(), kinds);

    // A refresh gives the storage up and takes it again; the text is unchanged.
    ASSERT_EQ(RefreshStory(story), lc::kNoErr);
    EXPECT_FALSE(story->IsDetached());
    EXPECT_EQ(TextOf(story), "abcdefgh");

    // A reload opens the storage afresh.
    SetTextPosOffset(&front, 4);
    // The new ref is copied from the story's own, so the reload opens the same story and the text
    // must match.
    ASSERT_EQ(ReloadStoryText(story, new StoryRef(story->Ref())), lc::kNoErr);
    EXPECT_EQ(TextPosOffset(&front), 0u);
    EXPECT_EQ(TextPosOffset(&back), 8u);
    EXPECT_EQ(TextOf(story), "abcdefgh");

    ReleaseTextPos(&front);
    ReleaseTextPos(&back);
    delete story;
}

// Spaces are clean breaks, the full stop and the paragraph mark always end a word.
std::uint16_t TitleClasses(std::uint8_t c)
{
    if (c == ' ')
        return kClassCleanBreak;
    if (c == '.' || c == 13)
        return kClassEndsWord;
    // Tab, 0xA0 and 1 get no class here, yet the titles expected below leave them out, so that
    // does not depend on this function.
    return 0;
}

TEST_F(StoryObjectTest, TheTitleIsTheFirstWordsPastLeadingWhiteSpace)
{
    ComposeServices compose = NeutralCompose();
    compose.charClassFlags = &TitleClasses;
    ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
    Story* story = NewStory();
    // Holds the largest size the cases pass. The size includes the terminating zero: "A much
    // longer title" is 19 characters and just fits in 20.
    char title[20];
    EXPECT_STREQ(GetStoryTitle(story, title, sizeof title), "");   // an empty story

    // "\xA0" is a separate literal because the A of "Annual" would otherwise be read as another
    // hex digit. The first title stops before the full stop and the second at the paragraph mark.
    const struct {
        std::string text;
        std::uint32_t size;
        std::string title;
    } cases[] = {
        {"\t  \xA0" "Annual report. Part one", 20, "Annual report"},
        {"Two\x01 words\rnext", 20, "Two words"},
        {"A much longer title than fits", 20, "A much longer title"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One story serves all cases, so the previous text goes first. In the first round the
        // length is 0, and deleting nothing is no error.
        ASSERT_EQ(DeleteStoryRange(story, 0, story->Length(), true, 0), lc::kNoErr);
        ASSERT_EQ(InsertIntoStory(story, 0, c.text.data(),
                                  static_cast<std::uint32_t>(c.text.size()), 0),
                  lc::kNoErr);
        EXPECT_STREQ(GetStoryTitle(story, title, c.size), c.title.c_str());
    }
    delete story;
    // Puts the neutral table back, so that TitleClasses does not stay registered for tests that
    // run later in the process.
    EXPECT_EQ(RegisterServices(NeutralCompose()), lc::kNoErr);
}

TEST_F(StoryObjectTest, TypedStringsReplaceTheRangeCharacterByCharacter)
{
    // Typed characters first replace those in the range one for one. In the first case X and Y
    // replace c and d, and e is deleted; in the second W and X replace c and d, and Y and Z go in
    // before e. In the third just g and h are left from offset 6, so Q replaces g and h is
    // deleted.
    const struct {
        std::uint32_t at, length;
        std::string typed, result;
    } cases[] = {
        {2, 3, "XY", "abXYfgh"},       // the rest of the range goes
        {2, 2, "WXYZ", "abWXYZefgh"},  // the rest of the string is inserted
        {6, 9, "Q", "abcdefQ"},        // a range past the end ends at the end
        {8, 0, "ZZ", "abcdefghZZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new story per case, so the offsets refer to the same eight letters.
        Story* story = NewStory();
        ASSERT_EQ(InsertIntoStory(story, 0, "abcdefgh", 8, 0), lc::kNoErr);
        TextPos after;
        InitTextPos(&after, story, 1);
        // Set at the end of the text. In the last case "ZZ" goes in at this very offset, and the
        // position must still move behind it, from 8 to 10.
        SetTextPosOffset(&after, 8);
        ASSERT_EQ(InsertStoryString(story, c.at, c.typed.data(),
                                    static_cast<std::uint32_t>(c.typed.size()), c.length, 0),
                  lc::kNoErr);
        EXPECT_EQ(TextOf(story), c.result);
        EXPECT_EQ(TextPosOffset(&after), c.result.size());   // the end follows
        ReleaseTextPos(&after);
        delete story;
    }
}

}  // namespace
