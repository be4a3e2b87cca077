// The index review command with dialog 37 answered by script, working the dialog's operations
// as its buttons do: the lines of a section, removing and restoring, adding and editing
// entries, capitalising and merging equal topics, applying now and cancelling, over one
// publication and over a book of three files.
#include "text/IndexReview.h"

#include "text/tests/IndexEntryFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using indextest::Korean;
using indextest::Markers;
using indextest::Seen;
using indextest::StoryText;
using indextest::TopicNames;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// The work-list index of the first live item of `kind` (kItemPageRef or kItemXref) whose topic
// is named `topic`; -1 when none.
std::int32_t FindItem(const SHOWINDEXREC& rec, const std::string& topic, std::uint16_t kind)
{
    for (std::uint32_t i = 0; i < FSGetListElementCount(rec.workList); ++i) {
        INDEXITEM item{};
        EXPECT_EQ(FSReadBytes(rec.workList, static_cast<std::int32_t>(i), 1, &item), lc::kNoErr);
        if ((item.flags & kind) == 0 || (item.flags & kItemRemoved) != 0 ||
            (item.flags & (kItemDirectory | kItemSectionHeader)) != 0)
            continue;
        const std::int32_t id = kind == kItemPageRef ? item.page.topicId : item.xref.topicId;
        if (indextest::TopicName(rec.topicList, id) == topic)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// The current section's lines as the list shows them, the character 7 written '|'.
std::vector<std::string> Lines(SHOWINDEXREC* rec)
{
    std::vector<ReviewLine> lines;
    EXPECT_EQ(GetReviewLines(rec, &lines), lc::kNoErr);
    std::vector<std::string> out;
    for (ReviewLine& line : lines) {
        for (char& c : line.text)
            if (c == '\7')
                c = '|';
        out.push_back(line.text);
    }
    return out;
}

// Selects the item, then dialog 35 answered by `fill` with OK: the entry as the dialog gives it.
lc::ErrCode EditItem(SHOWINDEXREC* rec, std::int32_t index,
                     const std::function<void(INDEXENTRYREC*)>& fill)
{
    SelectReviewItem(rec, index);
    INDEXENTRYREC entry;
    if (lc::ErrCode err = BeginReviewEdit(rec, &entry); err != lc::kNoErr)
        return err;
    fill(&entry);
    std::int16_t item = 0;
    if (lc::ErrCode err = ConfirmEntryTexts(&entry, &item); err != lc::kNoErr)
        return err;
    return FinishReviewEdit(rec, entry);
}

lc::ErrCode AddXrefFrom(SHOWINDEXREC* rec, std::int32_t index, std::int32_t target,
                        std::int16_t kind)
{
    SelectReviewItem(rec, index);
    INDEXENTRYREC entry;
    if (lc::ErrCode err = BeginReviewXref(rec, &entry); err != lc::kNoErr)
        return err;
    entry.kind = kind;
    entry.targetId = target;
    std::int16_t item = 0;
    if (lc::ErrCode err = ConfirmEntryTexts(&entry, &item); err != lc::kNoErr)
        return err;
    return FinishReviewXref(rec, entry);
}

// apple, banana and cherry (and "ripe" under banana); story A "x#y" of apple on page 1, story
// B "#z" of banana on page 2, story C "#w" of cherry on page 3; cherry sees apple (kind 9).
class IndexReviewTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.BuildPaged({.options = 0, .pages = 3}), lc::kNoErr);
        m_session = std::make_unique<indextest::Session>();
        {
            CurrentPubChange change;
            change->settings.firstPageNumber = 1;
            change->settings.pageCount = 3;
        }
        HSTORELIST topics = indextest::OpenTopics();
        m_apple = indextest::AddTopicNamed(topics, "apple");
        m_banana = indextest::AddTopicNamed(topics, "banana");
        m_ripe = indextest::AddTopicNamed(topics, "banana", "ripe");
        m_cherry = indextest::AddTopicNamed(topics, "cherry");
        EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
        std::int16_t id = -1;
        HSTORELIST xrefs = 0;
        ASSERT_EQ(OpenXrefList(CurrentPub().store, &id, &xrefs), lc::kNoErr);
        ASSERT_EQ(AddXref(xrefs, m_cherry, m_apple, 0, 0, 0, 9, nullptr), lc::kNoErr);
        ASSERT_EQ(CloseStoreList(&xrefs), lc::kNoErr);
        CurrentPubChange()->settings.indexXrefListId = id;
    }
    void TearDown() override
    {
        EXPECT_TRUE(Seen().dialogs.empty());
        m_session.reset();
    }

    void MakeStories()
    {
        m_a = indextest::MakeStory("x#y", m_pub, 0, m_apple);
        m_b = indextest::MakeStory("#z", m_pub, 1, m_banana);
        m_c = indextest::MakeStory("#w", m_pub, 2, m_cherry);
    }
    // The review with the dialog doing `act` and answering its answer.
    lc::ErrCode Review(std::function<std::int16_t(SHOWINDEXREC*)> act)
    {
        m_session->Expect<SHOWINDEXREC>(std::move(act));
        return ShowIndexCommand(0, 6);
    }
    std::vector<std::string> Xrefs()
    {
        HSTORELIST topics = indextest::OpenTopics();
        std::vector<std::string> out = indextest::Xrefs(topics);
        EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
        return out;
    }
    std::vector<std::string> MarkerTopics(std::int32_t story)
    {
        HSTORELIST topics = indextest::OpenTopics();
        std::vector<std::string> out;
        for (const INDEXMARKER& m : Markers(story))
            out.push_back(indextest::TopicName(topics, m.topicId) + ":" +
                          std::to_string(MarkerKind(m)));
        EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
        return out;
    }

    PubFixture m_pub;
    std::unique_ptr<indextest::Session> m_session;
    std::int32_t m_apple = -1, m_banana = -1, m_ripe = -1, m_cherry = -1;
    std::int32_t m_a = -1, m_b = -1, m_c = -1;
};

TEST_F(IndexReviewTest, APublicationWithoutEntriesShowsAnEmptySectionOne)
{
    ASSERT_EQ(DeleteStoreList(CurrentPub().store, &CurrentPubChange()->settings.indexXrefListId),
              lc::kNoErr);
    std::int16_t topics = CurrentPub().settings.indexTopicListId;
    ASSERT_EQ(DeleteStoreList(CurrentPub().store, &topics), lc::kNoErr);
    CurrentPubChange()->settings.indexTopicListId = -1;
    ASSERT_EQ(Review([](SHOWINDEXREC* rec) -> std::int16_t {
                  EXPECT_EQ(rec->section, 1);
                  EXPECT_TRUE(Lines(rec).empty());
                  EXPECT_EQ(rec->selectedItem, -1);
                  return 2;
              }),
              lc::kNoErr);
    // The topic list the review made is not kept.
    EXPECT_EQ(+CurrentPub().settings.indexTopicListId, -1);
}

// The lines: the topic's levels, then the pages (a range's unknown end written "?", no page
// number in parentheses) or the cross-reference's word and target.
TEST_F(IndexReviewTest, LinesShowPagesAndCrossReferences)
{
    MakeStories();
    ASSERT_EQ(Review([&](SHOWINDEXREC* rec) -> std::int16_t {
                  EXPECT_EQ(rec->section, 2);   // apple's, the first with entries
                  EXPECT_THAT(Lines(rec), ElementsAre("apple|||1"));
                  EXPECT_EQ(rec->selectedItem, FindItem(*rec, "apple", kItemPageRef));
                  struct Case {
                      std::uint16_t flags;
                      std::uint16_t first, last;
                      const char* line;
                  };
                  for (const Case c : {Case{kItemCurrentPage, 3, 3, "apple|||3"},
                                       Case{kItemNoPageNumber, 3, 3, "apple|||(3)"},
                                       Case{kItemNextParas, 3, 5, "apple|||3-5"},
                                       Case{kItemNextParas, 3, 3, "apple|||3"},
                                       Case{kItemNextParas | kItemChanged, 3, 3, "apple|||3-?"},
                                       Case{kItemNextStyleUse, 3, 0x7FFF, "apple|||3-?"}}) {
                      SCOPED_TRACE(c.line);
                      INDEXITEM item{};
                      item.flags = static_cast<std::uint16_t>(kItemPageRef | c.flags);
                      item.page.topicId = m_apple;
                      item.page.firstPage = c.first;
                      item.page.lastPage = c.last;
                      std::string line;
                      EXPECT_EQ(FormatReviewLine(*rec, item, &line), lc::kNoErr);
                      for (char& ch : line)
                          if (ch == '\7')
                              ch = '|';
                      EXPECT_EQ(line, c.line);
                  }
                  const auto xref = [&](std::int16_t kind, std::int32_t target) {
                      INDEXITEM item{};
                      item.flags = kItemXref;
                      item.xref.topicId = m_cherry;
                      item.xref.targetId = target;
                      item.xref.kind = static_cast<std::uint16_t>(kind);
                      std::string line;
                      EXPECT_EQ(FormatReviewLine(*rec, item, &line), lc::kNoErr);
                      return line.substr(line.rfind('\7') + 1);
                  };
                  EXPECT_EQ(xref(9, m_apple), Korean("보기") + " apple");
                  EXPECT_EQ(xref(14, m_apple), "apple " + Korean("참조"));
                  EXPECT_EQ(xref(10, m_ripe), Korean("참고") + " banana, ripe");
                  EXPECT_EQ(rec->section, 2);
                  EXPECT_EQ(ReviewNextSection(rec), lc::kNoErr);
                  EXPECT_EQ(rec->section, 3);
                  EXPECT_EQ(ReviewNextSection(rec), lc::kNoErr);
                  EXPECT_EQ(rec->section, 4);   // cherry: its page reference and its "see"
                  EXPECT_THAT(Lines(rec), ElementsAre("cherry|||3", "cherry|||" + Korean("보기") +
                                                                        " apple"));
                  EXPECT_EQ(ReviewNextSection(rec), lc::kNoErr);
                  EXPECT_EQ(rec->section, 2);   // round again
                  return 2;
              }),
              lc::kNoErr);
}

// Removing and restoring an entry, and adding a cross-reference and taking it back, all
// before OK: the publication stays as it was.
TEST_F(IndexReviewTest, ChangesUndoneBeforeOkWriteNothing)
{
    MakeStories();
    ASSERT_EQ(Review([&](SHOWINDEXREC* rec) -> std::int16_t {
                  SelectReviewItem(rec, FindItem(*rec, "apple", kItemPageRef));
                  EXPECT_EQ(ReviewRemove(rec, ReviewRemoval::Selected), lc::kNoErr);
                  EXPECT_TRUE(Lines(rec).empty());
                  EXPECT_EQ(ReviewRemove(rec, ReviewRemoval::RestoreAll), lc::kNoErr);
                  EXPECT_THAT(Lines(rec), ElementsAre("apple|||1"));
                  EXPECT_EQ(AddXrefFrom(rec, FindItem(*rec, "apple", kItemPageRef), m_banana, 10),
                            lc::kNoErr);
                  EXPECT_EQ(Lines(rec).size(), 2u);
                  EXPECT_EQ(RemoveAddedReviewItems(rec), lc::kNoErr);
                  EXPECT_EQ(Lines(rec).size(), 1u);
                  EXPECT_EQ(rec->changed, 1);
                  return 1;
              }),
              lc::kNoErr);
    EXPECT_EQ(StoryText(m_a), "x#y");
    EXPECT_EQ(StoryText(m_b), "#z");
    EXPECT_THAT(Xrefs(), ElementsAre("cherry>apple:9"));
    EXPECT_TRUE(Seen().alerts.empty());
}

// On OK: a removed marker goes, an edited one is rewritten, a page reference turned into a
// cross-reference leaves its marker for a record, a cross-reference is added and one changed.
TEST_F(IndexReviewTest, TheChangesAreWrittenOnOk)
{
    MakeStories();
    ASSERT_EQ(Review([&](SHOWINDEXREC* rec) -> std::int16_t {
                  EXPECT_EQ(EditItem(rec, FindItem(*rec, "apple", kItemPageRef),
                                     [](INDEXENTRYREC* e) {
                                         e->kind = kRefNextParas;
                                         e->paraCount = 2;
                                     }),
                            lc::kNoErr);
                  EXPECT_EQ(EditItem(rec, FindItem(*rec, "banana", kItemPageRef),
                                     [&](INDEXENTRYREC* e) {
                                         e->kind = 9;
                                         e->targetId = m_cherry;
                                     }),
                            lc::kNoErr);
                  SelectReviewItem(rec, FindItem(*rec, "cherry", kItemPageRef));
                  EXPECT_EQ(ReviewRemove(rec, ReviewRemoval::Selected), lc::kNoErr);
                  EXPECT_EQ(EditItem(rec, FindItem(*rec, "cherry", kItemXref),
                                     [](INDEXENTRYREC* e) { e->kind = 11; }),
                            lc::kNoErr);
                  EXPECT_EQ(AddXrefFrom(rec, FindItem(*rec, "apple", kItemPageRef), m_banana, 10),
                            lc::kNoErr);
                  return 1;
              }),
              lc::kNoErr);
    EXPECT_THAT(MarkerTopics(m_a), ElementsAre("apple:2"));
    EXPECT_EQ(+Markers(m_a).at(0).paraCount, 2);
    EXPECT_EQ(StoryText(m_b), "z");
    EXPECT_EQ(StoryText(m_c), "w");
    EXPECT_THAT(Xrefs(), UnorderedElementsAre("cherry>apple:11", "banana>cherry:9",
                                              "apple>banana:10"));
    EXPECT_TRUE(Seen().alerts.empty());
}

// Capitalising makes "apple" read as "Apple": the two are merged into the first, whose
// entries the others follow. Cancel takes it all back; OK writes it into the markers and
// cross-references, and the topic merged away goes.
TEST_F(IndexReviewTest, CapitalisingMergesEqualTopicsAndCancelTakesItBack)
{
    HSTORELIST topics = indextest::OpenTopics();
    const std::int32_t upper = indextest::AddTopicNamed(topics, "Apple");
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
    const std::int32_t lowerStory = indextest::MakeStory("#a", m_pub, 0, m_apple);
    const std::int32_t upperStory = indextest::MakeStory("#A", m_pub, 1, upper);
    const auto capitalise = [&](std::int16_t answer) {
        return [answer](SHOWINDEXREC* rec) -> std::int16_t {
            EXPECT_EQ(Lines(rec).size(), 2u);
            EXPECT_EQ(ReviewCapitalise(rec, kCapitaliseAllLevel1), lc::kNoErr);
            EXPECT_THAT(Lines(rec), ElementsAre("Apple|||1", "Apple|||2"));
            EXPECT_EQ(rec->merges.size(), 1u);
            EXPECT_EQ(rec->changed, 1);
            return answer;
        };
    };
    ASSERT_EQ(Review(capitalise(2)), lc::kNoErr);
    topics = indextest::OpenTopics();
    EXPECT_THAT(TopicNames(topics), ElementsAre("Apple", "apple", "banana", "banana/ripe", "cherry"));
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
    EXPECT_THAT(MarkerTopics(lowerStory), ElementsAre("apple:1"));
    EXPECT_THAT(Xrefs(), ElementsAre("cherry>apple:9"));

    ASSERT_EQ(Review(capitalise(1)), lc::kNoErr);
    topics = indextest::OpenTopics();
    // cherry, named by its cross-reference, was capitalised as well.
    EXPECT_THAT(TopicNames(topics), ElementsAre("Apple", "banana", "banana/ripe", "Cherry"));
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
    EXPECT_THAT(MarkerTopics(lowerStory), ElementsAre("Apple:1"));
    EXPECT_THAT(MarkerTopics(upperStory), ElementsAre("Apple:1"));
    EXPECT_EQ(+Markers(lowerStory).at(0).topicId, upper);
    EXPECT_THAT(Xrefs(), ElementsAre("Cherry>Apple:9"));
}

// Item 15 writes the changes at once; Cancel afterwards keeps them and drops only what came
// after. A topic added in the dialog before item 15 stays.
TEST_F(IndexReviewTest, CancelAfterApplyingNowKeepsWhatWasApplied)
{
    MakeStories();
    ASSERT_EQ(Review([&](SHOWINDEXREC* rec) -> std::int16_t {
                  SelectReviewItem(rec, FindItem(*rec, "banana", kItemPageRef));
                  EXPECT_EQ(ReviewRemove(rec, ReviewRemoval::Selected), lc::kNoErr);
                  char fig[kTopicTextSize] = "fig";
                  EXPECT_EQ(AddTopic(rec->topicList, fig, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
                            lc::kNoErr);
                  EXPECT_EQ(ReviewApplyNow(rec), lc::kNoErr);
                  EXPECT_EQ(rec->changed, 0);
                  EXPECT_EQ(AddXrefFrom(rec, FindItem(*rec, "apple", kItemPageRef), m_banana, 10),
                            lc::kNoErr);
                  char grape[kTopicTextSize] = "grape";
                  EXPECT_EQ(AddTopic(rec->topicList, grape, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
                            lc::kNoErr);
                  return 2;
              }),
              lc::kNoErr);
    EXPECT_EQ(StoryText(m_b), "z");
    EXPECT_THAT(Xrefs(), ElementsAre("cherry>apple:9"));
    HSTORELIST topics = indextest::OpenTopics();
    EXPECT_THAT(TopicNames(topics), ElementsAre("apple", "banana", "banana/ripe", "cherry", "fig"));
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
}

// ---- A book ----------------------------------------------------------------------------------

// a, b and c of the book each have a story of one marker of their own topic (apple, banana,
// cherry) on their first page. Over the book the review removes b's entry, makes c's entry one
// without a page number and adds a cross-reference from apple to cherry; each file gets its own
// change, and a (the current publication) the cross-reference with cherry as a topic of its own.
TEST(IndexReviewBook, EachPublicationOfTheBookGetsItsOwnChanges)
{
    indextest::Session session;
    indextest::BookFixture book;
    std::map<std::string, std::int32_t> stories;
    ASSERT_NO_FATAL_FAILURE(book.Build([&](const std::string& name, HSTORELIST topics, PubFixture& pub) {
        const char* topic = name == "a.g65" ? "apple" : name == "b.g65" ? "banana" : "cherry";
        stories[name] = indextest::MakeStory("#" + name, pub, 0, indextest::AddTopicNamed(topics, topic));
    }));
    session.Expect<SHOWINDEXREC>([&](SHOWINDEXREC* rec) -> std::int16_t {
        EXPECT_EQ(rec->book, 1);
        EXPECT_EQ(rec->bookListId, -1);
        EXPECT_EQ(ReviewApplyNow(rec), kReasonReviewOverBook);
        SelectReviewItem(rec, FindItem(*rec, "banana", kItemPageRef));
        EXPECT_EQ(ReviewRemove(rec, ReviewRemoval::Selected), lc::kNoErr);
        EXPECT_EQ(EditItem(rec, FindItem(*rec, "cherry", kItemPageRef),
                           [](INDEXENTRYREC* e) { e->kind = kRefNoPageNumber; }),
                  lc::kNoErr);
        const std::int32_t cherry = FindItem(*rec, "cherry", kItemPageRef);
        INDEXITEM item{};
        EXPECT_EQ(FSReadBytes(rec->workList, cherry, 1, &item), lc::kNoErr);
        EXPECT_EQ(AddXrefFrom(rec, FindItem(*rec, "apple", kItemPageRef), item.page.topicId, 10),
                  lc::kNoErr);
        return 1;
    });
    const HSTORE start = CurrentPub().store;
    ASSERT_EQ(ShowIndexCommand(0, 6), lc::kNoErr);
    EXPECT_TRUE(Seen().alerts.empty());
    EXPECT_EQ(CurrentPub().store, start);
    EXPECT_EQ(StoryText(stories["a.g65"]), "#a.g65");
    HSTORELIST topics = indextest::OpenTopics();
    EXPECT_THAT(TopicNames(topics), ElementsAre("apple", "cherry"));
    EXPECT_THAT(indextest::Xrefs(topics), ElementsAre("apple>cherry:10"));
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
    book.WithPub("b.g65", [&] {
        EXPECT_EQ(StoryText(stories["b.g65"]), "b.g65");
        EXPECT_EQ(+CurrentPub().settings.indexXrefListId, -1);
    });
    book.WithPub("c.g65", [&] {
        const std::vector<INDEXMARKER> markers = Markers(stories["c.g65"]);
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(MarkerKind(markers[0]), kRefNoPageNumber);
        EXPECT_EQ(+CurrentPub().settings.indexXrefListId, -1);
    });
}

}  // namespace
