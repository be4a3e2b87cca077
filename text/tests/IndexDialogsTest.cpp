// The index dialogs worked as a user would by scripted responders, under the index commands
// (the Utilities menu's) on a layout-view text selection: the entry dialog (35) storing a paragraph
// range after refusing a bad count, rotating the levels, picking a topic and a cross-reference
// target in the topic dialog (36); the proper-name command; the review dialog (37) removing an
// entry and capitalising a topic through dialog 70.
#include "text/IndexDialogs.h"

#include "app/framework/Alerts.h"
#include "app/framework/CustomControls.h"
#include "app/framework/DialogRunner.h"
#include "platform/win/Dialog.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "text/IndexEntry.h"
#include "text/IndexReview.h"
#include "text/tests/IndexEntryFixture.h"

#include "app/framework/tests/DialogFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;
using dialogtest::Pump;
using indextest::Markers;
using indextest::Seen;
using indextest::StoryText;
using lc::win::ModalKind;
using testing::ElementsAre;

bool Enabled(HWND dialog, int item)
{
    return IsWindowEnabled(GetDlgItem(dialog, item)) != FALSE;
}
bool Shown(HWND dialog, int item)
{
    return IsWindowVisible(GetDlgItem(dialog, item)) != FALSE;
}
bool Checked(HWND dialog, int item)
{
    return IsDlgButtonChecked(dialog, item) == BST_CHECKED;
}
// The user types into an edit item.
void Type(HWND dialog, int item, const char* text)
{
    SetDlgItemTextA(dialog, item, text);
    Pump();
}
std::vector<std::string> Rows(HWND dialog, int item)
{
    std::vector<std::string> rows;
    const HWND list = GetDlgItem(dialog, item);
    const auto count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[400] = {};
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        std::string row = text;
        for (char& c : row)
            if (c == kColumnSeparator)
                c = '|';
        rows.push_back(row);
    }
    return rows;
}
// The user clicks row `index` of a list.
void PickRow(HWND dialog, int item, int index)
{
    const HWND list = GetDlgItem(dialog, item);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, LBN_SELCHANGE), static_cast<LPARAM>(list));
    Pump();
}

// A publication of three pages with a story on its first page, the index dialogs installed.
class IndexPubBase : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_pub.BuildPaged({.options = 0, .pages = 3}), lc::kNoErr); }
    PubFixture m_pub;
};

class IndexDialogsTest : public DialogFixtureOn<IndexPubBase> {
protected:
    void SetUp() override
    {
        DialogFixtureOn::SetUp();
        if (HasFatalFailure())
            return;
        WNDCLASSA wc{};
        wc.lpfnWndProc = MultiColumnListProc;
        wc.lpszClassName = "OrrinMultiColumn";
        ASSERT_NE(RegisterClassA(&wc), 0);
        Seen() = indextest::Script{};
        indextest::Session::Register();
        ASSERT_EQ(dialogtest::RegisterShellWith(&InstallIndexDialogs), lc::kNoErr);
        m_story = indextest::MakeStory("Chairs and tables", m_pub);
    }
    void TearDown() override
    {
        Deselect();
        for (const int id : {kIndexEntryDialog, kTopicDialog, kIndexReviewDialog, kCapitaliseDialog})
            SetDialogProc(id, nullptr);
        EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
        DialogFixtureOn::TearDown();
    }

    void Select(std::int32_t start, std::int32_t length)
    {
        indextest::Session::Select(m_story, start, length);
    }
    static void Deselect() { indextest::Session::Deselect(); }
    // The Utilities menu's command, as the menu runs it, on the selection.
    void Command(std::uint16_t id, std::int16_t toolState = kEntrySelRange)
    {
        lc::IgnoreCode(id == kCmdShowIndex ? ShowIndexCommand(0, toolState)
                                           : IndexEntryCommand(id, toolState),
                       "the command alerts its failure");
        Deselect();
    }
    std::vector<std::string> Topics()
    {
        HSTORELIST topics = indextest::OpenTopics();
        std::vector<std::string> names = indextest::TopicNames(topics);
        EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
        return names;
    }

    std::int32_t m_story = -1;
};

// The selection is level 1; "for the next N paragraphs" takes its count from item 20, and a
// count of 0 is refused with the field alert while the dialog stays.
TEST_F(IndexDialogsTest, TheEntryDialogStoresAParagraphRange)
{
    std::vector<std::string> alerts;
    std::string level1;
    bool pageRef = false, stayed = false, xrefKindsHidden = false;
    Drive([&](HWND dialog) {
        level1 = ItemText(dialog, kEntryItemLevel1);
        pageRef = Checked(dialog, kEntryItemPageRef) && Checked(dialog, kEntryItemCurrentPage);
        xrefKindsHidden = !Shown(dialog, kEntryItemXrefKind) && !Shown(dialog, kEntryItemTarget);
        Click(dialog, kEntryItemParas);
        Type(dialog, kEntryItemParaCount, "0");
        NoteAlert(&alerts);
        Click(dialog, IDOK);
        stayed = IsWindowVisible(dialog) != FALSE;
        Type(dialog, kEntryItemParaCount, "3");
        Click(dialog, IDOK);
    });
    Select(0, 6);
    Command(kCmdIndexEntry);
    EXPECT_EQ(level1, "Chairs");
    EXPECT_TRUE(pageRef);
    EXPECT_TRUE(xrefKindsHidden);
    EXPECT_THAT(alerts, ElementsAre("8522:5206"));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(StoryText(m_story), "#Chairs and tables");
    const std::vector<INDEXMARKER> markers = Markers(m_story);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(MarkerKind(markers[0]), kRefNextParas);
    EXPECT_EQ(+markers[0].paraCount, 3);
    EXPECT_THAT(Topics(), ElementsAre("Chairs"));
}

// Rotating two levels A, B leaves level 1 empty and OK grey until the levels come round.
TEST_F(IndexDialogsTest, RotatingLevelsKeepsOkGreyUntilTheTopicIsWhole)
{
    std::vector<std::string> levels;
    std::vector<bool> ok;
    Drive([&](HWND dialog) {
        Type(dialog, kEntryItemLevel1, "A");
        Type(dialog, kEntryItemLevel1 + 2, "B");
        ok.push_back(Enabled(dialog, IDOK));
        for (int i = 0; i < 3; ++i) {
            Click(dialog, kEntryItemRotate);
            ok.push_back(Enabled(dialog, IDOK));
            if (i == 0)
                for (const int item : {13, 15, 17})
                    levels.push_back(ItemText(dialog, item));
        }
        Click(dialog, IDCANCEL);
    });
    Select(3, 0);
    Command(kCmdIndexEntry, kEntrySelCaret);
    EXPECT_THAT(levels, ElementsAre("", "A", "B"));
    EXPECT_THAT(ok, ElementsAre(true, false, false, true));
    EXPECT_EQ(StoryText(m_story), "Chairs and tables");
}

// The topic button fills the entry from the topic picked in dialog 36; as a cross-reference the
// entry cannot be confirmed until the target button has chosen its target.
TEST_F(IndexDialogsTest, TheTopicDialogGivesTheTopicAndTheTarget)
{
    HSTORELIST topics = indextest::OpenTopics();
    indextest::AddTopicNamed(topics, "apple");
    indextest::AddTopicNamed(topics, "avocado");
    indextest::AddTopicNamed(topics, "banana");
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
    std::vector<std::string> rows, nextRows;
    bool okWithoutTarget = true, addNowWithoutTarget = true;
    Drive([&](HWND dialog) {
        Drive([&](HWND topic) {
            rows = Rows(topic, kTopicItemList);
            PickRow(topic, kTopicItemList, 1);
            Click(topic, IDOK);
        });
        Click(dialog, kEntryItemTopic);
        Click(dialog, kEntryItemXref);
        okWithoutTarget = Enabled(dialog, IDOK);
        addNowWithoutTarget = Enabled(dialog, kEntryItemAddNow);
        Click(dialog, IDOK);   // ignored: no target yet
        Drive([&](HWND topic) {
            Click(topic, kTopicItemNextSection);
            nextRows = Rows(topic, kTopicItemList);
            PickRow(topic, kTopicItemList, 0);
            Click(topic, IDOK);
        });
        Click(dialog, kEntryItemTarget);
        Click(dialog, IDOK);
    });
    Select(0, 6);
    Command(kCmdIndexEntry);
    EXPECT_THAT(rows, ElementsAre("apple||", "avocado||"));
    EXPECT_THAT(nextRows, ElementsAre("banana||"));
    EXPECT_FALSE(okWithoutTarget);
    EXPECT_FALSE(addNowWithoutTarget);
    EXPECT_EQ(StoryText(m_story), "Chairs and tables");
    topics = indextest::OpenTopics();
    EXPECT_THAT(indextest::Xrefs(topics), ElementsAre("avocado>banana:13"));
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
}

TEST_F(IndexDialogsTest, ProperNamesFromTheMenuAreReversedWithoutADialog)
{
    m_story = indextest::MakeStory("Gildong Hong; Sunsin Yi", m_pub);
    Select(0, 23);
    Command(kCmdIndexProperName);
    EXPECT_EQ(StoryText(m_story), "#Gildong Hong; #Sunsin Yi");
    EXPECT_THAT(Topics(), ElementsAre("Hong, Gildong", "Yi, Sunsin"));
}

// The review lists the entries of a section; Remove takes the selected one out of the list,
// capitalising (dialog 70, the selected topic) changes its line, and OK writes both.
TEST_F(IndexDialogsTest, TheReviewDialogRemovesAndCapitalises)
{
    HSTORELIST topics = indextest::OpenTopics();
    const std::int32_t apple = indextest::AddTopicNamed(topics, "apple");
    const std::int32_t avocado = indextest::AddTopicNamed(topics, "avocado");
    EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
    const std::int32_t first = indextest::MakeStory("#a", m_pub, 0, apple);
    const std::int32_t second = indextest::MakeStory("#b", m_pub, 1, avocado);
    std::vector<std::string> before, removed, capitalised;
    bool applyEnabled = false, capitaliseSelectedEnabled = false;
    Drive([&](HWND dialog) {
        before = Rows(dialog, kReviewItemList);
        PickRow(dialog, kReviewItemList, 1);
        Click(dialog, kReviewItemRemove);
        removed = Rows(dialog, kReviewItemList);
        applyEnabled = Enabled(dialog, kReviewItemApply);
        Drive([&](HWND capitalise) {
            capitaliseSelectedEnabled = Enabled(capitalise, kCapitaliseItemSelected) &&
                                        Checked(capitalise, kCapitaliseItemSelected);
            Click(capitalise, IDOK);
        });
        Click(dialog, kReviewItemCapitalise);
        capitalised = Rows(dialog, kReviewItemList);
        Click(dialog, IDOK);
    });
    Command(kCmdShowIndex, 6);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].rfind("apple|||", 0), 0u) << before[0];
    EXPECT_EQ(before[1].rfind("avocado|||", 0), 0u) << before[1];
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_TRUE(applyEnabled);
    EXPECT_TRUE(capitaliseSelectedEnabled);
    ASSERT_EQ(capitalised.size(), 1u);
    EXPECT_EQ(capitalised[0].rfind("Apple|||", 0), 0u) << capitalised[0];
    EXPECT_EQ(StoryText(first), "#a");
    EXPECT_EQ(StoryText(second), "b");
    EXPECT_THAT(Topics(), ElementsAre("Apple", "avocado"));
}

}  // namespace
