// The index entry command on a layout-view text selection, with dialog 35 answered by script:
// the shortcut commands (the selection as a topic, and proper names family name first), the
// page-reference kinds and a cross-reference, the checks of OK, rotating the levels, editing a
// marker, the topic dialog's operations and importing the topics of a book.
#include "text/IndexEntry.h"

#include "text/tests/IndexEntryFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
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

// Replaces one text of the record and nothing else: topicId and textsChanged stay as they were.
// strncpy writes no terminator when the text fills all kMaxTopicText bytes, so the zero fill of
// the whole slot is what ends the string then.
void SetText(INDEXENTRYREC* rec, int slot, const char* text)
{
    std::memset(rec->texts[slot], 0, kTopicTextSize);
    std::strncpy(rec->texts[slot], text, kMaxTopicText);
}

// Each test gets a publication of its own and a session on top of it. A test queues the answers to
// the dialogs it expects, runs the command on a story, then reads the story, the topic list and
// the record of calls in Seen().
class IndexEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.BuildPaged({.options = 0, .pages = 3}), lc::kNoErr);
        // Built after the publication, as Session needs. Its constructor also resets the static
        // script behind Seen(), so dialogs, alerts and recomposed positions of an earlier test do
        // not carry over.
        m_session = std::make_unique<indextest::Session>();
    }
    void TearDown() override
    {
        // A step still queued means the command never opened a dialog the test expected. The
        // opposite case, a dialog with no step queued, is reported by RunScripted.
        EXPECT_TRUE(Seen().dialogs.empty());
        // Ending the session closes a story that is still selected, which has to happen while the
        // publication holding it is open.
        m_session.reset();
    }

    // The command on [start, start + length) of the story in the layout view.
    lc::ErrCode Run(std::uint16_t command, std::int32_t story, std::int32_t start,
                    std::int32_t length)
    {
        // Select opens the story writable and keeps it open, and the command reaches that same
        // storage through the edit services.
        m_session->Select(story, start, length);
        const lc::ErrCode err =
            IndexEntryCommand(command, length == 0 ? kEntrySelCaret : kEntrySelRange);
        // Closes the story the command wrote into, so that StoryText and Markers, which open it by
        // id, can read it afterwards. Seen().start and Seen().length keep their last values.
        m_session->Deselect();
        return err;
    }
    std::vector<std::string> Topics()
    {
        // OpenTopics makes a list when the publication has none. Returning early on -1 keeps this
        // query from creating the very thing a test may want to find absent.
        if (CurrentPub().settings.indexTopicListId == -1)
            return {};
        HSTORELIST topics = indextest::OpenTopics();
        std::vector<std::string> names = TopicNames(topics);
        EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
        return names;
    }
    // The dialog's OK as the user's complete entry gives it: the checks passed.
    void ConfirmWith(std::function<void(INDEXENTRYREC*)> fill)
    {
        // `fill` is captured by value because the step runs later, when the command opens its
        // dialog, and ConfirmWith has returned by then.
        m_session->Expect<INDEXENTRYREC>([fill](INDEXENTRYREC* rec) -> std::int16_t {
            fill(rec);
            std::int16_t item = -1;
            // A good entry is bound to its topic here, before the command stores it. On failure
            // the message shows the dialog item that was refused.
            EXPECT_EQ(ConfirmEntryTexts(rec, &item), lc::kNoErr) << item;
            return 1;
        });
    }

    PubFixture m_pub;
    std::unique_ptr<indextest::Session> m_session;
};

// Without a text range the two shortcuts do nothing at all (no topic list is even made); the
// entry command opens the dialog with empty texts on a current-page reference.
TEST_F(IndexEntryTest, TheShortcutsNeedATextRange)
{
    const std::int32_t story = indextest::MakeStory("Chairs", m_pub);
    for (const std::uint16_t command : {kCmdIndexTopicOfSelection, kCmdIndexProperName}) {
        SCOPED_TRACE(command);
        // Length 0 makes Run pass kEntrySelCaret, with the caret between "Ch" and "airs".
        EXPECT_EQ(Run(command, story, 2, 0), lc::kNoErr);
        // The unary plus gives EXPECT_EQ a promoted copy of the value rather than a reference to
        // the field.
        EXPECT_EQ(+CurrentPub().settings.indexTopicListId, -1);
    }
    EXPECT_EQ(Seen().dialogsRun, 0);

    INDEXENTRYREC seen{};
    // The record is copied out because the checks come after the command has returned. Capturing
    // `seen` by reference works since the step runs inside the Run call below.
    m_session->Expect<INDEXENTRYREC>([&](INDEXENTRYREC* rec) -> std::int16_t {
        seen = *rec;
        // Cancel: nothing is stored, which is why the story is still "Chairs" without a '#' at the
        // end.
        return 2;
    });
    EXPECT_EQ(Run(kCmdIndexEntry, story, 2, 0), lc::kNoErr);
    EXPECT_EQ(seen.mode, kEntryModeNew);
    EXPECT_EQ(seen.kind, kRefCurrentPage);
    EXPECT_STREQ(seen.texts[kEntryLevel1], "");
    EXPECT_EQ(StoryText(story), "Chairs");
}

// The selected text becomes a level-1 topic and a current-page marker goes in before it; the
// selection grows over the marker and the story is composed again from there.
TEST_F(IndexEntryTest, TheSelectionBecomesATopicWithAMarkerBeforeIt)
{
    const std::int32_t story = indextest::MakeStory("See Chairs and tables", m_pub);
    // Selected directly rather than through Run, since the selection is to be examined while the
    // story is still open.
    m_session->Select(story, 4, 6);
    ASSERT_EQ(IndexEntryCommand(kCmdIndexTopicOfSelection, kEntrySelRange), lc::kNoErr);
    EXPECT_EQ(Seen().start, 4);
    // The marker goes in at 4, where the selection starts. The scripted adjustment moves only ends
    // that lie past the position: the start, 4, stays, and the end goes from 10 to 11, so the
    // length becomes 7 and takes in the marker.
    EXPECT_EQ(Seen().length, 7);
    m_session->Deselect();
    // One recomposition for the one marker, starting at the marker's position and not at the start
    // of the story.
    EXPECT_THAT(Seen().recomposedAt, ElementsAre(4));
    EXPECT_EQ(StoryText(story), "See #Chairs and tables");
    EXPECT_THAT(Topics(), ElementsAre("Chairs"));
    const std::vector<INDEXMARKER> markers = Markers(story);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(MarkerKind(markers[0]), kRefCurrentPage);
    HSTORELIST topics = indextest::OpenTopics();
    // A marker carries only a topic id, so the name has to be looked up in the topic list.
    EXPECT_EQ(indextest::TopicName(topics, markers[0].topicId), "Chairs");
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
    EXPECT_TRUE(Seen().alerts.empty());
}

// A selection of more than 51 bytes is cut, never in the middle of a double-byte character.
TEST_F(IndexEntryTest, ALongSelectionIsCutOnACharacterBoundary)
{
    std::string text;
    // Each of these characters takes two bytes in code page 949, so the text is 60 bytes long.
    for (int i = 0; i < 30; ++i)
        text += Korean("가");
    const std::int32_t story = indextest::MakeStory(text, m_pub);
    StoryStorage* storage = indextest::OpenStory(story, 0);
    ASSERT_NE(storage, nullptr);
    INDEXENTRYREC rec;
    // The record is made directly, with neither a topic list nor a dialog, because only the text
    // taken from the selection matters here.
    ASSERT_EQ(InitEntryRec(kEntrySelRange, CurrentPub().store, -1, 0, 0, storage, 0, 60, &rec),
              lc::kNoErr);
    // A cut at 51 bytes would keep the first half of the 26th character. Stopping at 50 leaves 25
    // whole ones.
    EXPECT_EQ(std::strlen(rec.texts[kEntryLevel1]), 50u);
    EXPECT_EQ(std::string(rec.texts[kEntryLevel1]), text.substr(0, 50));
    EXPECT_EQ(CloseStoryStorage(storage), lc::kNoErr);
}

TEST(ProperNames, AreWrittenFamilyNameFirst)
{
    struct Case {
        const char* name;
        const char* reversed;
    };
    // A name that already has the comma, or that is a single word, comes back unchanged, so
    // reversing an already reversed name does no harm.
    for (const Case c : {Case{"Gildong Hong", "Hong, Gildong"}, Case{"Hong, Gildong", "Hong, Gildong"},
                         Case{"Plato", "Plato"}, Case{"Anne Marie Smith", "Marie, Anne Smith"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReverseProperName(c.name, ", "), c.reversed);
    }
}

TEST(ProperNames, TheDelimiterIsTheFirstCandidateOfTheSelection)
{
    // This test has no Session, so it registers the one service the search needs, the character
    // classes, over otherwise neutral composition services.
    ComposeServices compose = NeutralCompose();
    compose.charClassFlags = &CharClassFixture::Flags;
    ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
    const char* candidates = "\r\t;/,";
    struct Case {
        const char* text;
        char delimiter;
        const char* what;
    };
    // The comma is the ambiguous candidate, as it can stand inside a name as well as between
    // names. In "Hong, Gildong" only one word precedes it and it does not count; in "Gildong Hong,
    // Sunsin Yi" a blank has already separated two words, so it does.
    for (const Case c : {Case{"Gildong Hong; Sunsin Yi", ';', "a semicolon"},
                         Case{"A B\rC D; E F", '\r', "a paragraph mark before a semicolon"},
                         Case{"Hong, Gildong", 0, "a comma after one word is no delimiter"},
                         Case{"Gildong Hong, Sunsin Yi", ',', "a comma after two separations"},
                         Case{"Hong, Gildong; Yi, Sunsin", ';', "commas inside the names"},
                         Case{"Plato", 0, "one name"}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindNameDelimiter(c.text, static_cast<std::int32_t>(std::strlen(c.text)),
                                    candidates),
                  c.delimiter);
    }
    // The registration is global and would outlast the test.
    UnregisterAllServices();
}

// Command 1817: every name of the selection gets an entry of its own, family name first, with
// its marker before the name; the selection grows over the markers.
TEST_F(IndexEntryTest, ProperNamesGetAnEntryEach)
{
    const std::int32_t story = indextest::MakeStory("By Gildong Hong; Sunsin Yi; Plato.", m_pub);
    // The range [3, 33) runs from the "G" of "Gildong" to the "o" of "Plato" and leaves out the
    // full stop.
    m_session->Select(story, 3, 30);
    ASSERT_EQ(IndexEntryCommand(kCmdIndexProperName, kEntrySelRange), lc::kNoErr);
    EXPECT_EQ(Seen().start, 3);
    // Three names bring three markers, 30 + 3. The first goes in at the start of the selection,
    // which therefore stays at 3.
    EXPECT_EQ(Seen().length, 33);
    m_session->Deselect();
    EXPECT_EQ(StoryText(story), "By #Gildong Hong; #Sunsin Yi; #Plato.");
    // The topic list is in its sorted order, while the markers below follow the text; that is why
    // "Plato" and "Yi, Sunsin" change places between the two checks.
    EXPECT_THAT(Topics(), ElementsAre("Hong, Gildong", "Plato", "Yi, Sunsin"));
    HSTORELIST topics = indextest::OpenTopics();
    std::vector<std::string> named;
    for (const INDEXMARKER& m : Markers(story))
        named.push_back(indextest::TopicName(topics, m.topicId));
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
    EXPECT_THAT(named, ElementsAre("Hong, Gildong", "Yi, Sunsin", "Plato"));
    // The shortcut stores its entries without asking the user.
    EXPECT_EQ(Seen().dialogsRun, 0);
}

// Each page-reference kind the dialog gives is the marker's, with its paragraph count or style;
// a cross-reference puts no marker in but a record into the cross-reference list.
TEST_F(IndexEntryTest, TheDialogsKindsAreStored)
{
    struct Case {
        std::int16_t kind;
        std::int16_t paras;
        std::int32_t style;
    };
    // The last value is the style the marker must end up with. The dialog step below sets 77 for
    // every kind, but only kRefNextStyleUse keeps it; the others store -1.
    for (const Case c : {Case{kRefCurrentPage, 1, -1}, Case{kRefNextParas, 3, -1},
                         Case{kRefNoPageNumber, 1, -1}, Case{kRefNextStyleUse, 1, 77},
                         Case{kRefNextStyleChange, 1, -1}}) {
        SCOPED_TRACE(c.kind);
        // A fresh story for each kind, so that exactly one marker is found each time.
        const std::int32_t story = indextest::MakeStory("Chairs", m_pub);
        ConfirmWith([c](INDEXENTRYREC* rec) {
            rec->kind = c.kind;
            rec->paraCount = c.paras;
            rec->styleKey = 77;
            rec->bold = 1;
        });
        ASSERT_EQ(Run(kCmdIndexEntry, story, 0, 6), lc::kNoErr);
        const std::vector<INDEXMARKER> markers = Markers(story);
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(MarkerKind(markers[0]), c.kind);
        EXPECT_EQ(+markers[0].paraCount, c.paras);
        EXPECT_EQ(+markers[0].styleKey, c.style);
        // Masking both bits checks that italic is clear as well as that bold is set.
        EXPECT_EQ(markers[0].flags & (kMarkerBold | kMarkerItalic), kMarkerBold);
    }
    // The bold choice became the publication's default.
    std::int16_t bold = 0, italic = 1;
    GetEntryStyleDefaults(&bold, &italic, nullptr);
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(italic, 0);

    HSTORELIST topics = indextest::OpenTopics();
    // The target has to exist before the dialog runs, because the record refers to it by id.
    const std::int32_t seats = indextest::AddTopicNamed(topics, "Seats");
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
    const std::int32_t story = indextest::MakeStory("Chairs", m_pub);
    ConfirmWith([seats](INDEXENTRYREC* rec) {
        // 10 is one of the cross-reference kinds that GetXrefKindOrder lists. Such a kind needs a
        // targetId, and the selected text, "Chairs", becomes the topic referred from.
        rec->kind = 10;
        rec->targetId = seats;
    });
    ASSERT_EQ(Run(kCmdIndexEntry, story, 0, 6), lc::kNoErr);
    EXPECT_EQ(StoryText(story), "Chairs");
    topics = indextest::OpenTopics();
    // Reads as from topic, to topic and kind.
    EXPECT_THAT(indextest::Xrefs(topics), ElementsAre("Chairs>Seats:10"));
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
}

// "Add now" stores the entry and leaves nothing for OK to store again.
TEST_F(IndexEntryTest, AnEntryAddedNowIsNotStoredAgainByOk)
{
    const std::int32_t story = indextest::MakeStory("Chairs", m_pub);
    m_session->Expect<INDEXENTRYREC>([](INDEXENTRYREC* rec) -> std::int16_t {
        EXPECT_TRUE(EntryCanConfirm(*rec, true));
        std::int16_t item = -1;
        EXPECT_EQ(ConfirmEntryTexts(rec, &item), lc::kNoErr);
        // Stores from inside the dialog step, while the command is still waiting for the dialog's
        // answer.
        EXPECT_EQ(StoreIndexEntry(rec), lc::kNoErr);
        // With the entry stored and nothing changed since, there is nothing left to confirm.
        EXPECT_FALSE(EntryCanConfirm(*rec, true));
        // The answer is still OK, so the command goes on as after any confirmed dialog. Storing a
        // second time would leave "##Chairs".
        return 1;
    });
    ASSERT_EQ(Run(kCmdIndexEntry, story, 0, 6), lc::kNoErr);
    EXPECT_EQ(StoryText(story), "#Chairs");
}

// OK's checks name the item at fault; a good entry is bound to its topic.
TEST_F(IndexEntryTest, ConfirmingChecksTheTextsAndBindsTheTopic)
{
    HSTORELIST topics = indextest::OpenTopics();
    struct Case {
        const char* level1;
        const char* level2;
        const char* level3;
        std::int16_t kind;
        lc::ErrCode reason;
        std::int16_t item;
        const char* what;
    };
    // The number before the description is the dialog item expected back: 13 for level 1, 15 for
    // level 3, 5 for the missing target, and 0 when all is well. The good case has blanks around
    // "Chairs" to show that they are trimmed.
    for (const Case c : {Case{"", "", "", 1, kReasonEntryTopic, 13, "no level 1"},
                         Case{"   ", "", "", 1, kReasonEntryTopic, 13, "blanks only"},
                         Case{"a", "", "c", 1, kReasonEntryTopic, 15, "level 3 without level 2"},
                         Case{"a", "", "", 9, kReasonEntryNoTarget, 5, "no target"},
                         Case{" Chairs ", "oak", "", 1, lc::kNoErr, 0, "good"}}) {
        SCOPED_TRACE(c.what);
        INDEXENTRYREC rec;
        // A new record for each case, so that no text or topic id is left from the one before.
        ASSERT_EQ(InitEntryRec(kEntrySelCaret, CurrentPub().store, -1, topics, 0, nullptr, 0, 0,
                               &rec),
                  lc::kNoErr);
        SetText(&rec, kEntryLevel1, c.level1);
        SetText(&rec, kEntryLevel2, c.level2);
        SetText(&rec, kEntryLevel3, c.level3);
        rec.kind = c.kind;
        std::int16_t item = -1;
        EXPECT_EQ(ConfirmEntryTexts(&rec, &item), c.reason);
        EXPECT_EQ(item, c.item);
        // The entry has a topic exactly when the checks passed; -1 means none.
        EXPECT_EQ(rec.topicId != -1, c.reason == lc::kNoErr);
    }
    // Only the good entry reached the list, so a refused one leaves no topic behind.
    EXPECT_THAT(TopicNames(topics), ElementsAre("Chairs/oak"));
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
}

// Works on a bare record: neither rotating nor the test for OK needs a publication or a topic list
// here.
TEST(EntryLevels, RotateAndOkWaitsForAWholeTopic)
{
    INDEXENTRYREC rec{};
    rec.kind = kRefCurrentPage;
    SetText(&rec, kEntryLevel1, "A");
    SetText(&rec, kEntryLevel2, "B");
    SetText(&rec, kEntryLevel3, "C");
    SetText(&rec, kEntrySort1, "a");
    rec.topicId = 5;
    // Each level moves down one place and the third comes round to the first, so A, B, C becomes
    // C, A, B. A sort text travels with its level, from slot 1 to slot 2.
    RotateEntryLevels(&rec);
    EXPECT_STREQ(rec.texts[kEntryLevel1], "C");
    EXPECT_STREQ(rec.texts[kEntryLevel2], "A");
    EXPECT_STREQ(rec.texts[kEntryLevel3], "B");
    EXPECT_STREQ(rec.texts[kEntrySort2], "a");
    // The rotated texts no longer name the topic the record was bound to, so the binding is
    // dropped and the texts count as changed.
    EXPECT_EQ(rec.topicId, -1);
    EXPECT_EQ(rec.textsChanged, 1);

    SetText(&rec, kEntryLevel1, "A");
    SetText(&rec, kEntryLevel2, "B");
    SetText(&rec, kEntryLevel3, "");
    // The earlier rotation left the sort text "a" in this slot. It is cleared so that the next
    // round turns the level texts alone.
    SetText(&rec, kEntrySort2, "");
    std::vector<bool> ok;
    for (int i = 0; i < 3; ++i) {
        RotateEntryLevels(&rec);
        ok.push_back(EntryCanConfirm(rec, false));
    }
    // The first turn leaves level 1 empty and the second has a level 3 without a level 2, both
    // refused. The third restores A, B and an empty level 3, which is a whole topic.
    EXPECT_THAT(ok, ElementsAre(false, false, true));   // "", A, B, then B, "", A, then back
    EXPECT_STREQ(rec.texts[kEntryLevel1], "A");
}

TEST(EntryKinds, CrossReferenceKindsFollowTheScript)
{
    std::int16_t korean[kXrefKindCount], chinese[kXrefKindCount];
    GetXrefKindOrder(3, korean);
    GetXrefKindOrder(25, chinese);
    // The two orders differ only in the place of 13, second here and fifth in the other. Both
    // begin with 16 and end with 8 to 12.
    EXPECT_THAT(korean, ElementsAre(16, 13, 14, 15, 17, 8, 9, 10, 11, 12));
    EXPECT_THAT(chinese, ElementsAre(16, 14, 15, 17, 13, 8, 9, 10, 11, 12));
    EXPECT_EQ(DefaultXrefKind(3), 13);
    EXPECT_EQ(DefaultXrefKind(1), 13);
    EXPECT_EQ(DefaultXrefKind(2), 15);
    EXPECT_EQ(DefaultXrefKind(0), 8);
    EXPECT_EQ(XrefKindLabelString(8), 10598);
    EXPECT_EQ(XrefKindLabelString(13), 10600);
    // 7 is in neither order and has no label, which is answered with 0.
    EXPECT_EQ(XrefKindLabelString(7), 0);
}

// An edited marker keeps its place and key with its new kind; switched to a cross-reference
// its character goes and the cross-reference is recorded.
TEST_F(IndexEntryTest, AnEditedMarkerIsRewrittenOrBecomesACrossReference)
{
    HSTORELIST topics = indextest::OpenTopics();
    const std::int32_t apple = indextest::AddTopicNamed(topics, "apple");
    const std::int32_t pear = indextest::AddTopicNamed(topics, "pear");
    const std::int32_t story = indextest::MakeStory("ab#c", m_pub, 0, apple);
    // The key identifies the marker through the edits below. at() throws if the story has no
    // marker, where an index would read past the end.
    const std::int32_t key = Markers(story).at(0).key;

    // Opened writable because the update changes the marker in this storage.
    StoryStorage* storage = indextest::OpenStory(story, 1);
    ASSERT_NE(storage, nullptr);
    INDEXENTRYREC rec;
    std::int32_t markerKey = -1;
    // Position 2 is the marker's own character in "ab#c". The call fills the record from that
    // marker and hands back its key, by which the update finds it again.
    ASSERT_EQ(InitEntryRecFromMarker(CurrentPub().store, -1, storage, topics, 0, 2, &rec,
                                     &markerKey),
              lc::kNoErr);
    EXPECT_EQ(markerKey, key);
    EXPECT_EQ(rec.mode, kEntryModeEdit);
    EXPECT_EQ(rec.topicId, apple);
    EXPECT_STREQ(rec.texts[kEntryLevel1], "apple");
    rec.kind = kRefNextParas;
    rec.paraCount = 4;
    std::int16_t xrefId = -1;
    ASSERT_EQ(UpdateEntryFromDialog(CurrentPub().store, markerKey, &rec, &xrefId), lc::kNoErr);
    // Closed before Markers opens the story again by its id.
    EXPECT_EQ(CloseStoryStorage(storage), lc::kNoErr);
    std::vector<INDEXMARKER> markers = Markers(story);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(+markers[0].key, key);
    EXPECT_EQ(MarkerKind(markers[0]), kRefNextParas);
    EXPECT_EQ(+markers[0].paraCount, 4);

    storage = indextest::OpenStory(story, 1);
    // The record is read afresh from the rewritten marker, so the second edit starts from what the
    // first one stored.
    ASSERT_EQ(InitEntryRecFromMarker(CurrentPub().store, -1, storage, topics, 0, 2, &rec,
                                     &markerKey),
              lc::kNoErr);
    rec.kind = 9;
    rec.targetId = pear;
    ASSERT_EQ(UpdateEntryFromDialog(CurrentPub().store, markerKey, &rec, &xrefId), lc::kNoErr);
    EXPECT_EQ(CloseStoryStorage(storage), lc::kNoErr);
    // The update hands the id of the cross-reference list back through xrefId. Xrefs looks for the
    // list in the publication's settings, and would return nothing if the id were not put there.
    CurrentPubChange()->settings.indexXrefListId = xrefId;
    // The marker's character is gone, not just its index data.
    EXPECT_EQ(StoryText(story), "abc");
    EXPECT_THAT(indextest::Xrefs(topics), ElementsAre("apple>pear:9"));
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
}

// The topic dialog opens on the first section with topics; "next section" wraps; a chosen
// topic fills the entry, or with Ctrl only its empty texts; a typed topic is checked and added.
TEST_F(IndexEntryTest, TheTopicDialogsOperations)
{
    HSTORELIST topics = indextest::OpenTopics();
    // Added out of order, so that the sections met below come from the list's sorting and not from
    // the order of the calls.
    const std::int32_t banana = indextest::AddTopicNamed(topics, "banana", "ripe");
    indextest::AddTopicNamed(topics, "apple");
    indextest::AddTopicNamed(topics, Korean("나무"));
    INDEXENTRYREC entry;
    ASSERT_EQ(InitEntryRec(kEntrySelCaret, CurrentPub().store, -1, topics, 0, nullptr, 0, 0,
                           &entry),
              lc::kNoErr);
    TOPICDLGREC rec;
    ASSERT_EQ(InitTopicDlgRec(kTopicModeEntry, entry, &rec), lc::kNoErr);
    EXPECT_EQ(rec.section, 2);   // A
    std::vector<std::int16_t> walk;
    std::int16_t section = rec.section;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(NextTopicSection(topics, section, &section), lc::kNoErr);
        walk.push_back(section);
    }
    // From section 2 the walk goes to 3 for "banana" and then straight to 29 for the Korean topic,
    // passing over the sections without topics. The next step wraps round to 2.
    EXPECT_THAT(walk, ElementsAre(3, 29, 2));
    std::vector<TopicRow> rows;
    ASSERT_EQ(ListSectionTopics(topics, 3, &rows), lc::kNoErr);
    ASSERT_EQ(rows.size(), 1u);
    // Each level ends with the character 7. The octal escape stops at the "r", which is no octal
    // digit.
    EXPECT_EQ(rows[0].line, std::string("banana\7ripe\7"));

    ASSERT_EQ(SelectDialogTopic(&rec, banana), lc::kNoErr);
    // Level 1 is now filled and level 2 still empty, so the Ctrl choice has one text to keep and
    // one to fill.
    SetText(&entry, kEntryLevel1, "fruit");
    rec.ctrl = 1;
    TakeTopicChoice(rec, &entry);
    EXPECT_STREQ(entry.texts[kEntryLevel1], "fruit");
    EXPECT_STREQ(entry.texts[kEntryLevel2], "ripe");
    // "fruit/ripe" mixes the user's text with the chosen topic's, so the entry is not bound to
    // that topic.
    EXPECT_EQ(entry.topicId, -1);
    rec.ctrl = 0;
    TakeTopicChoice(rec, &entry);
    EXPECT_STREQ(entry.texts[kEntryLevel1], "banana");
    EXPECT_EQ(entry.topicId, banana);
    // Without Ctrl all the texts are the topic's own, so the entry is bound to it and counts as
    // unchanged.
    EXPECT_EQ(entry.textsChanged, 0);

    TOPICDLGREC target;
    // In this mode the choice goes into the entry's targetId, not into its texts.
    ASSERT_EQ(InitTopicDlgRec(kTopicModeTarget, entry, &target), lc::kNoErr);
    std::memset(target.levels, 0, sizeof target.levels);
    std::strcpy(target.levels[0], "cherry");
    std::strcpy(target.levels[2], "stone");
    // No topic is selected, so what follows rests on the typed levels alone.
    target.selectedId = -1;
    EXPECT_EQ(AddDialogTopic(&target), kReasonEntryTopic);   // level 3 without level 2
    target.levels[2][0] = '\0';
    ASSERT_EQ(AddDialogTopic(&target), lc::kNoErr);
    // Adding also moves the dialog to the section of the new topic.
    EXPECT_EQ(target.section, 4);   // C
    TakeTopicChoice(target, &entry);
    EXPECT_EQ(indextest::TopicName(topics, entry.targetId), "cherry");
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
}

// Import copies the topics of the book's other publications, read from their files, into the
// dialog's topic list, once.
TEST(IndexEntryBook, TheTopicDialogImportsTheBooksTopics)
{
    // Declared before the book, so it is destroyed after it and the resources stay loaded while
    // the book's publications close.
    indextest::Session session;
    indextest::BookFixture book;
    ASSERT_NO_FATAL_FAILURE(book.Build([&](const std::string& name, HSTORELIST topics, PubFixture&) {
        indextest::AddTopicNamed(topics, name == "a.g65" ? "apple" : name == "b.g65" ? "banana" : "cherry");
        // "banana" is in both b and c, so the import meets the same topic twice.
        if (name == "c.g65")
            indextest::AddTopicNamed(topics, "banana");
    }));
    HSTORELIST topics = indextest::OpenTopics();
    INDEXENTRYREC entry;
    // This time the publication's book list is passed in place of -1; it tells the import which
    // publications to read.
    ASSERT_EQ(InitEntryRec(kEntrySelCaret, CurrentPub().store, CurrentPub().settings.bookListId,
                           topics, 0, nullptr, 0, 0, &entry),
              lc::kNoErr);
    TOPICDLGREC rec;
    ASSERT_EQ(InitTopicDlgRec(kTopicModeEntry, entry, &rec), lc::kNoErr);
    ASSERT_EQ(ImportBookTopics(&rec), lc::kNoErr);
    EXPECT_EQ(rec.imported, 1);
    // "banana" appears once although two publications have it, and a's own "apple" is kept.
    EXPECT_THAT(TopicNames(topics), ElementsAre("apple", "banana", "cherry"));
    ASSERT_EQ(ImportBookTopics(&rec), lc::kNoErr);   // once only
    // Closed before WithPub takes publication a off as the current one.
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
    book.WithPub("b.g65", [] {
        HSTORELIST own = indextest::OpenTopics();
        // Import only reads the other publications: b has gained neither "apple" nor "cherry".
        EXPECT_THAT(TopicNames(own), ElementsAre("banana"));
        EXPECT_EQ(CloseStoreList(&own), lc::kNoErr);
    });
}

}  // namespace
