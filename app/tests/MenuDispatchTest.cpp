// The menu command dispatch: which operation a command reaches, whether the last operation is
// made final first and the housekeeping runs after, the plug-in's veto, and the File menu's
// close loops on a publication of the store.
#include "app/MenuDispatch.h"
#include "tools/Undo.h"

#include "app/CommandHooks.h"
#include "app/ContextMenus.h"
#include "app/framework/tests/AlertNote.h"
#include "app/tests/CursorNote.h"
#include "compose/CodePages.h"
#include "compose/tests/ComposeFixture.h"
#include "compose/tests/FontFixture.h"
#include "edit/TextSelection.h"
#include "edit/TextTyping.h"
#include "edit/StyleReformat.h"
#include "edit/TextCaret.h"
#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "exchange/place/LoadedCursor.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/EventRecorder.h"
#include "store/NeutralServices.h"
#include "store/AppDefaults.h"
#include "store/StoreLists.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/tests/ServiceDoubles.h"
#include "store/tests/PubFixture.h"
#include "store/tests/SaveCloseFixture.h"
#include "tools/ToolServices.h"
#include "tools/ToolState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

bool Called(const std::string& name)
{
    return std::find(Calls().begin(), Calls().end(), name) != Calls().end();
}

// Every hook the table below reaches records its name. The pending operation's record notes
// "commit" when it is made final and "undoLastOperation" when it is undone; the housekeeping
// notes "after" when it brings the palettes up to date. The sample bitmaps of the menus are
// taken out when BitmapMenuFlags is cleared.
void NoteHousekeeping()
{
    Calls().emplace_back("after");
}

void InstallRecorders()
{
    ResetCommandHooks();
    Calls().clear();
    CommandHooks& h = AppCommandHooks();
#define LC_RECORD(entry) h.entry = [](auto...) { Calls().emplace_back(#entry); }
    LC_RECORD(setPluginPaletteItemShown);
    LC_RECORD(printWithStyleCommand);
    LC_RECORD(layerMenuOpA);
#undef LC_RECORD
    // The pending operation: what the Undo command runs, and what the commit makes final.
    UndoState pending{};
    pending.undoString = kUndoStringMove;
    pending.undoA = [](std::int16_t*) { Calls().emplace_back("undoLastOperation"); };
    pending.commitA = [](void*) { Calls().emplace_back("commit"); };
    CurrentUndo() = pending;
}

// An Addition of this process with one menu item, which notes its runs.
std::int32_t NoteAdditionRun(std::int32_t message, void* param, CIInterfaceManager*)
{
    if (message == kAddMsgRun)
        Calls().emplace_back("addition item " + std::to_string(*static_cast<std::int16_t*>(param)));
    return 0;
}

void AddNotingAddition(const char* name = "Noting")
{
    LCADDITIONDESC d{};
    d.magic = kAdditionMagic;
    d.abi = kAdditionAbi;
    d.itemCount = 1;
    std::strncpy(d.name, name, sizeof d.name - 1);
    std::strcpy(d.items[0], "Note");
    static_cast<void>(LCAddAdditionInProcess(d, &NoteAdditionRun));
}

class MenuDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallRecorders();
        AddNotingAddition();
        // An alert is noted by its reason instead of shown.
        m_alerts.emplace(
            [](std::int16_t reason) { Calls().emplace_back("alert " + std::to_string(reason)); });
        m_housekeeping.emplace(&NoteHousekeeping);
        BitmapMenuFlags() = 0;
        ASSERT_EQ(lc::EventRecorder::Create(&m_events), lc::kNoErr);
        m_events->SetDataSize(kEventMenuCommand, sizeof(MenuCommandEventData));
    }
    void TearDown() override
    {
        m_housekeeping.reset();
        m_events.reset();
        LCUnloadAdditionSet();
        m_alerts.reset();
        CurrentUndo() = UndoState{};
        ResetCommandHooks();
        BitmapMenuFlags() = 0;
    }

    std::int32_t Dispatch(std::uint16_t id, std::int16_t toolState, std::uint16_t flags = 0,
                          bool helpMode = false)
    {
        LayoutEvent record = MakeCommandRecord(id, flags, helpMode);
        m_toolState = toolState;
        return DispatchMenuCommand(&record, &m_toolState);
    }

    std::unique_ptr<lc::EventRecorder> m_events;
    std::int16_t m_toolState = 6;
    std::optional<ScopedHousekeepingNote> m_housekeeping;
    std::optional<ScopedAlertNote> m_alerts;
};

struct Row {
    std::uint16_t id;
    std::int16_t toolState;
    std::uint16_t flags;
    bool helpMode;
    const char* reached;   // null: no operation of the table (the folders built are called directly)
    bool commit;
    bool after;
    std::int32_t result;
};

constexpr std::uint16_t kShift = kLayoutFlagShift;

const Row kRows[] = {
    // The Window, View and view-size menus run no housekeeping; Window does not commit.
    {2050, 6, 0, false, nullptr, false, false, 1},
    {2062, 6, 0, false, nullptr, false, false, 1},
    {2310, 6, 0, false, nullptr, true, false, 1},
    {16129, 6, 0, false, nullptr, true, false, 1},
    // The Type menu: its handler's result; 0 ends the dispatch before the housekeeping.
    {1289, 6, 0, false, nullptr, true, true, 1},
    {1308, 3, 0, false, nullptr, true, true, 1},
    {1308, 6, 0, false, nullptr, true, false, 0},
    {1293, 3, 0, false, nullptr, true, false, 0},
    {1317, 3, 0, false, nullptr, true, true, 1},
    // Utilities answer 0 and still run the housekeeping.
    {1800, 6, 0, false, nullptr, true, true, 0},
    // The track menu commits in its handler, except for its Addition (none of that name: its
    // alert, reason 1).
    {7937, 6, 0, false, "alert 1", false, true, 1},
    {7938, 6, 0, false, nullptr, true, true, 1},
    // Plug-in palettes do not commit.
    {20993, 6, 0, false, "setPluginPaletteItemShown", false, true, 1},
    {6152, 6, 0, false, nullptr, true, true, 1},
    {6150, 6, 0, false, nullptr, true, true, 1},
    {5634, 6, 0, false, nullptr, true, true, 1},
    {8193, 6, 0, false, nullptr, true, true, 1},
    {23297, 6, 0, false, nullptr, true, true, 1},
    {18177, 6, 0, false, nullptr, true, true, 1},
    // Printer styles: with no publication only Addition palette 3 is hidden.
    {17160, 1, 0, false, nullptr, true, true, 1},
    {17160, 6, kShift, false, "printWithStyleCommand", true, true, 1},
    // Undo is not preceded by a commit; every other Edit command is.
    {769, 6, 0, false, "undoLastOperation", false, true, 1},
    {771, 7, 0, false, nullptr, true, true, 1},
    {772, 7, 0, false, nullptr, true, true, 1},
    // In context help every command shows its topic.
    {513, 38, 0, true, nullptr, true, true, 1},
    // The Plug-ins menu's first item runs the first Addition's first item.
    {15361, 6, 0, false, "addition item 0", true, true, 1},
    {16385, 6, 0, false, "layerMenuOpA", true, true, 1},
    {21762, 6, 0, false, nullptr, true, true, 1},
};

TEST_F(MenuDispatchTest, EachCommandReachesItsOperationWithItsCommitAndHousekeeping)
{
    for (const Row& row : kRows) {
        InstallRecorders();
        SCOPED_TRACE(testing::Message() << "command " << row.id << " in tool state "
                                        << row.toolState);
        EXPECT_EQ(Dispatch(row.id, row.toolState, row.flags, row.helpMode), row.result);
        if (row.reached) {
            EXPECT_TRUE(Called(row.reached));
        }
        EXPECT_EQ(Called("commit"), row.commit);
        EXPECT_EQ(Called("after"), row.after);
        if (row.commit) {
            EXPECT_EQ(Calls().front(), "commit") << "the commit comes before the handler";
        }
        if (row.after) {
            EXPECT_EQ(Calls().back(), "after") << "the housekeeping comes last";
        }
    }
}

// Every File command but Place, Links and Document Setup stops the text caret first.
TEST_F(MenuDispatchTest, AFileCommandStopsTheTextCaret)
{
    struct Case {
        std::uint16_t id;
        bool stopped;
    };
    constexpr std::uint16_t kUnusedFileItem = 560;
    for (const Case& c : {Case{kUnusedFileItem, true}, Case{kCmdPlace, false}}) {
        SCOPED_TRACE(c.id);
        Caret().active = true;
        Caret().visible = false;
        Dispatch(c.id, 6);
        EXPECT_EQ(!Caret().active, c.stopped);
        Caret() = CaretState{};
    }
}

TEST_F(MenuDispatchTest, APlugInThatTakesTheCommandStopsEverythingElse)
{
    m_events->AnswerOnce(kEventMenuCommand, 1);
    BitmapMenuFlags() = kBitmapMenuLine;
    EXPECT_EQ(Dispatch(1289, 6), 0);
    EXPECT_TRUE(Calls().empty()) << "no commit, no handler, no housekeeping";
    EXPECT_EQ(BitmapMenuFlags(), kBitmapMenuLine) << "the sample bitmaps stay";
    MenuCommandEventData offered{};
    ASSERT_TRUE(m_events->GetData(0, &offered));
    EXPECT_EQ(offered.commandId, 1289);
    EXPECT_EQ(offered.group, kGroupType);

    // The next command is no longer taken.
    EXPECT_EQ(Dispatch(1289, 6), 1);
    EXPECT_THAT(Calls(), ElementsAre("commit", "after"));
    EXPECT_EQ(BitmapMenuFlags(), 0) << "the sample bitmaps are taken out";
}

// The commands that run an Addition by name find it by the name the resource library gives:
// each runs the Addition of that name, with no alert.
TEST_F(MenuDispatchTest, EachAdditionCommandRunsTheAdditionItsResourceStringNames)
{
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    struct Case {
        std::uint16_t command;
        std::uint16_t nameString;
    };
    const Case kCases[] = {{21249, 11600}, {1028, 11601}, {7937, 11602}, {17665, 11604},
                           {17666, 11605}, {17923, 11606}, {1544, 11607}, {21250, 11612}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command);
        char name[kAdditionNameTextSize] = {};
        ASSERT_GT(lc::GetResString(0, c.nameString, name, sizeof name), 0) << c.nameString;
        LCUnloadAdditionSet();
        AddNotingAddition(name);
        InstallRecorders();
        Dispatch(c.command, 6);
        EXPECT_TRUE(Called("addition item 0"));
        EXPECT_FALSE(Called("alert 1"));
    }
}

TEST_F(MenuDispatchTest, AnUnknownGroupRunsTheHousekeepingAndAnswersZero)
{
    BitmapMenuFlags() = kBitmapMenuFill;
    EXPECT_EQ(Dispatch(0x7701, 6), 0);
    EXPECT_THAT(Calls(), ElementsAre("after"));
    EXPECT_EQ(BitmapMenuFlags(), 0);
}

TEST_F(MenuDispatchTest, TheTypeMenusRefusalKeepsTheSampleBitmaps)
{
    BitmapMenuFlags() = kBitmapMenuLine;
    EXPECT_EQ(Dispatch(1313, 3), 0);
    EXPECT_THAT(Calls(), ElementsAre("commit"));
    EXPECT_EQ(BitmapMenuFlags(), kBitmapMenuLine);
}

// A composed story with the caret at its start and the Korean font, as the typing gives it.
class MenuDispatchTypingTest : public MenuDispatchTest {
protected:
    void SetUp() override
    {
        MenuDispatchTest::SetUp();
        ASSERT_EQ(m_story.Build(1), lc::kNoErr);
        const std::int16_t font = m_story.Fonts().AddFont("NanumGothic", 129);
        ASSERT_GE(font, 0);
        m_story.AddBlock(0, ShortRect(1440, 1440, 10080, 14400));
        ASSERT_EQ(m_story.ComposeAll(), lc::kNoErr);
        const ComposeServices* compose = nullptr;
        ASSERT_EQ(GetServices(&compose), lc::kNoErr);
        ComposeServices classes = *compose;
        classes.charClassFlags = &CharClassWord;
        ASSERT_EQ(RegisterServices(classes), lc::kNoErr);
        EditServices edit = servicetest::QuietEdit();
        SetTextSelectionEntries(&edit);
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        ASSERT_EQ(CreateDefaultsStore(&m_defaults), lc::kNoErr);
        CurrentPubChange()->defaultsStore = m_defaults;
        ResetTextEdit();
        TextEditState& t = TextEdit();
        t.selStoryId = m_story.StoryId();
        t.selStory = m_story.Story();
        const lc::TypeSpec korean = FontFixture::Spec(font, 120);
        const lc::ParaSpec para = ComposeFixture::Para();
        std::memcpy(t.typingTypeSpec, &korean, sizeof korean);
        std::memcpy(t.typingParaSpec, &para, sizeof para);
    }
    void TearDown() override
    {
        lc::IgnoreCode(CommitUndo(nullptr), "the typing record goes with its story");
        ResetTextEdit();
        CurrentPubChange()->defaultsStore = 0;
        EXPECT_EQ(FSCloseStore(m_defaults, 1), lc::kNoErr);
        EXPECT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
        MenuDispatchTest::TearDown();
    }

    ComposeFixture m_story;
    HSTORE m_defaults = 0;
};

// The two straight-quote commands type their quote as it is, with typographer's quotes on,
// and leave the option on for the keys typed after them.
TEST_F(MenuDispatchTypingTest, AStraightQuoteIsTypedWithTheTypographicOptionOffAndKeptAfter)
{
    CurrentPubChange()->settings.options1420 = 0x0810;
    EXPECT_EQ(Dispatch(1317, kToolTextCaret), 1);
    EXPECT_EQ(Dispatch(1318, kToolTextCaret), 1);
    EXPECT_EQ(CurrentPub().settings.options1420, 0x0810);
    EXPECT_EQ(m_story.Text(), "'\"");
    // A quote key typed now is a typographer's quote.
    LayoutEvent key{};
    key.kind = kLayoutEventKey;
    key.part = '\'';
    std::int16_t state = kToolTextCaret;
    TypeTextKey(&key, &state);
    const std::string text = m_story.Text();
    ASSERT_GT(text.size(), 2u);
    EXPECT_NE(text.substr(2), "'");
    CurrentPubChange()->settings.options1420 = 0;
}

// Cut and Clear in the text states take the text out, from the Edit menu and from the text's
// context menu alike; a cut is undone as a clear.
TEST_F(MenuDispatchTypingTest, CutAndClearTakeTheSelectedTextOut)
{
    for (const char c : std::string("abcd")) {
        LayoutEvent key{};
        key.kind = kLayoutEventKey;
        key.part = static_cast<std::uint8_t>(c);
        std::int16_t state = kToolTextCaret;
        TypeTextKey(&key, &state);
    }
    ASSERT_EQ(m_story.Text(), "abcd");
    const auto select = [](std::uint32_t from, std::uint32_t to) {
        TextEdit().anchor.position = TextEdit().extAnchor.position = from;
        TextEdit().active.position = to;
    };
    select(1, 3);
    EXPECT_EQ(Dispatch(771, kToolTextRange), 1);
    EXPECT_EQ(m_story.Text(), "ad");
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringClear);
    // Clear at the caret takes the character after it.
    select(1, 1);
    LayoutEvent clear = MakeCommandRecord(kCtxCmdClear, 0, false);
    std::int16_t state = kToolTextCaret;
    EXPECT_EQ(DoContextMenuCommand(&clear, &state), 1);
    EXPECT_EQ(m_story.Text(), "a");
}

TEST_F(MenuDispatchTest, CommandOneThousandThirtySixSwapsTheTwoPlacingStates)
{
    // Layout > Autoflow flips the placing's autoflow word; with a story loaded for placing in
    // this publication the place-text states swap too.
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    const std::int16_t autoflow = AutoflowWord();
    const PendingPlace pending = ThePendingPlace();
    Dispatch(1036, 30);
    EXPECT_EQ(m_toolState, 30) << "no story loaded";
    EXPECT_NE(AutoflowWord(), autoflow);
    ThePendingPlace().store = CurrentPub().store;
    ThePendingPlace().storyId = 1;
    Dispatch(1036, 30);
    EXPECT_EQ(m_toolState, 31);
    EXPECT_EQ(AutoflowWord(), autoflow);
    Dispatch(1036, 31);
    EXPECT_EQ(m_toolState, 30);
    EXPECT_EQ(m_events->Count(49), 3u);
    ThePendingPlace() = pending;
    AutoflowWord() = autoflow;
}

// ---- The Edit menu on the objects of a page ---------------------------------------------------

class EditMenuObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(RegisterToolsServices(), lc::kNoErr);
        ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
        ASSERT_EQ(ClearUndo(), lc::kNoErr);
        ResetCommandHooks();
        CurrentToolState() = 6;
        for (int i = 0; i < 2; ++i)
            m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) {
                s->flags |= kSegShown | kSegMarqueeSelectable;
            });
    }
    void TearDown() override
    {
        lc::IgnoreCode(ClearUndo(), "the test's record goes");
        ResetCommandHooks();
        // The other tests here run on the neutral tables.
        EXPECT_EQ(RegisterServices(NeutralTools()), lc::kNoErr);
        EXPECT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
    }

    std::int32_t Dispatch(std::uint16_t id, std::int16_t toolState)
    {
        LayoutEvent record = MakeCommandRecord(id, 0, false);
        m_toolState = toolState;
        return DispatchMenuCommand(&record, &m_toolState);
    }

    // Per object of the page: 0 shown, 1 selected, 2 deleted.
    std::vector<int> States()
    {
        std::vector<int> out;
        const std::uint32_t n = FSGetListElementCount(m_pub.PageObjects());
        for (std::uint32_t i = 0; i < n; ++i) {
            SEGMENT seg{};
            EXPECT_EQ(FSReadBytes(m_pub.PageObjects(), static_cast<std::int32_t>(i), 1, &seg),
                      lc::kNoErr);
            const std::uint16_t flags = seg.flags;
            out.push_back((flags & kSegDeleted) ? 2 : (flags & kSegSelected) ? 1 : 0);
        }
        return out;
    }

    PubFixture m_pub;
    std::int16_t m_toolState = 6;
};

TEST_F(EditMenuObjectsTest, SelectAllDeselectAndClearReachThePageObjects)
{
    EXPECT_EQ(Dispatch(776, 6), 1);
    EXPECT_THAT(States(), ElementsAre(1, 1)) << "Select All";
    EXPECT_EQ(Dispatch(777, 7), 1);
    EXPECT_THAT(States(), ElementsAre(0, 0)) << "Deselect";

    EXPECT_EQ(Dispatch(776, 6), 1);
    EXPECT_EQ(Dispatch(774, 7), 1);
    EXPECT_THAT(States(), ElementsAre(2, 2)) << "Clear";
    EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringDelete) << "the housekeeping published it";
    EXPECT_TRUE(CurrentUndoItem().enabled);

    // The next command makes the delete final: the objects are purged from the page.
    EXPECT_EQ(Dispatch(776, 6), 1);
    EXPECT_EQ(FSGetListElementCount(m_pub.PageObjects()), 0u);
    EXPECT_FALSE(CurrentUndoItem().enabled);
}

// ---- The File menu's close loops on a publication of the store --------------------------------

class FileMenuTest : public savetest::SaveCloseFixture {
protected:
    void SetUp() override
    {
        savetest::SaveCloseFixture::SetUp();
        InstallRecorders();
        m_housekeeping.emplace(&NoteHousekeeping);
    }
    void TearDown() override
    {
        m_housekeeping.reset();
        ResetCommandHooks();
        savetest::SaveCloseFixture::TearDown();
    }
    std::int32_t Dispatch(std::uint16_t id, std::uint16_t flags = 0)
    {
        LayoutEvent record = MakeCommandRecord(id, flags, false);
        return DispatchMenuCommand(&record, &m_toolState);
    }
    std::optional<ScopedHousekeepingNote> m_housekeeping;
};

TEST_F(FileMenuTest, ExitWithACancelledCloseLeavesTheProgramRunning)
{
    Change();
    savetest::Log().answer = kAnswerCancel;
    EXPECT_EQ(Dispatch(kCmdExit), 1);
    EXPECT_THAT(savetest::Log().questions, ElementsAre(kQuestionSaveChanges));
    ExpectOpenOnPage();
}

TEST_F(FileMenuTest, ExitClosesThePublicationsThenTheHelpAndQuits)
{
    Change();
    savetest::Log().answer = kAnswerNo;
    EXPECT_EQ(Dispatch(kCmdExit), 1);
    ExpectClosed();
    EXPECT_EQ(m_toolState, 1);
}

TEST_F(FileMenuTest, CloseWithShiftClosesEveryPublication)
{
    Change();
    savetest::Log().answer = kAnswerNo;
    EXPECT_EQ(Dispatch(kCmdClose, kLayoutFlagShift), 1);
    ExpectClosed();
    EXPECT_THAT(Calls(), ElementsAre("commit", "after"));
}

TEST_F(FileMenuTest, SaveWithShiftAndOnePublicationSavesThatOne)
{
    Change();
    EXPECT_EQ(Dispatch(kCmdSave, kLayoutFlagShift), 1);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 0);
    ExpectOpenOnPage();
}

}  // namespace
