// Command availability: the File menu opened with and without a publication (enable, check
// and text of every item, Close All and Save All with Shift and two publications), rules of
// the Edit and Element menus over selections built in the store, help mode, the question of
// one command, the context codes and the selection flags with their cache.
#include "app/CommandState.h"

#include "exchange/place/LoadedCursor.h"
#include "foundation/ResourceStrings.h"
#include "palettes/PaletteManager.h"
#include "platform/base/CodePage.h"
#include "platform/memory/FileSpec.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"
#include "platform/toolbox/Menus.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuResources.h"
#include "platform/win/StringResources.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/tests/PubFixture.h"
#include "platform/base/tests/TestPaths.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kLayoutMenuBar = 641;

// The program's tool state, which the menus read.
std::int16_t& TestToolState()
{
    return CurrentToolState();
}

HMODULE& TestLibrary()
{
    static HMODULE library = 0;
    return library;
}

struct ItemState {
    bool enabled;
    bool checked;
    std::string text;
};

ItemState ReadItem(HMENU menu, std::uint16_t command)
{
    const UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
    EXPECT_NE(state, kNoMenuItem) << command;
    char bytes[256] = {};
    const int length = GetMenuStringA(menu, command, bytes, sizeof bytes, MF_BYCOMMAND);
    std::string utf8;
    EXPECT_EQ(lc::CodePageToUtf8(std::string_view(bytes, length > 0 ? length : 0), 949, &utf8),
              lc::kNoErr);
    return {(state & MF_GRAYED) == 0, (state & MF_CHECKED) != 0, utf8};
}

struct Expected {
    std::uint16_t command;
    bool enabled;
    bool checked;
    const char* text;   // null: not compared
};

class CommandStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        lc::SetSystemCodePage(949);
        ASSERT_EQ(ResLoadModuleFile(lc::testpaths::KoResourceLibrary().c_str(), &TestLibrary()),
                  lc::kNoErr);
        m_bar = LoadMenuA(TestLibrary(), kLayoutMenuBar);
        ASSERT_NE(m_bar, 0u);
        lc::SetResourceModules(TestLibrary(), 0);
        SetCommandStateHooks(DefaultCommandStateHooks());
        SetMenuShiftState(false);
        m_pub.emplace();
        ASSERT_EQ(m_pub->Build(), lc::kNoErr);
        // The tool state is the publication's own: set once the publication is current.
        TestToolState() = 6;
        ASSERT_NE(OpenPubEntryForStore(m_pub->Store(), true), nullptr);
        MarkSaved(m_pub->Store());
    }
    void TearDown() override
    {
        FreezeSelectionFlags(false);
        DestroyOpenPubList();
        m_pub.reset();
        if (m_other) {
            lc::IgnoreCode(FSCloseStore(m_other, 1), "a store in memory");
            FreeStoreDesc(&m_desc);
            m_other = 0;
        }
        SetCommandStateHooks(DefaultCommandStateHooks());
        TestToolState() = 1;
        SetMenuShiftState(false);
        DestroyMenu(m_bar);
        lc::SetResourceModules(0, 0);
        lc::IgnoreCode(ResFreeModule(TestLibrary()), "loaded in SetUp");
        TestLibrary() = 0;
    }

    // A store in memory is untitled; this one counts as saved in a file of its own.
    static void MarkSaved(HSTORE store)
    {
        ASSERT_EQ(FSCommit(store), lc::kNoErr);
        _FILESPEC* spec = FSGetFileSpec(store);
        ASSERT_NE(spec, nullptr);
        spec->flags = static_cast<std::uint8_t>(spec->flags & ~kSpecNoOwnFile);
    }

    // A fresh publication, window system and menu bar for the next case of a table.
    void Restart()
    {
        TearDown();
        SetUp();
    }

    // A second open publication, with changes or without.
    void OpenSecondPub(bool modified)
    {
        ASSERT_EQ(InitStoreDesc(&m_desc, false, true), lc::kNoErr);
        ASSERT_EQ(FSCreateStore(&m_desc, &m_other), lc::kNoErr);
        MarkSaved(m_other);
        if (modified) {
            std::int16_t id = 0;
            ASSERT_EQ(FSNewList(m_other, kSegmentRecordType, &id), lc::kNoErr);
        }
        ASSERT_EQ(FSHasChanges(m_other) != 0, modified);
        ASSERT_NE(OpenPubEntryForStore(m_other, false), nullptr);
    }
    void ModifyCurrentPub()
    {
        m_pub->AddObject(m_pub->PageObjects(), kSegKindBox);
        ASSERT_NE(FSHasChanges(m_pub->Store()), 0);
    }
    HMENU Popup(std::uint16_t number) { return lc::toolbox::FindMenu(m_bar, number); }
    void Open(std::uint16_t number) { UpdateOpenedMenu(Popup(number), 0); }

    void ExpectItems(std::uint16_t number, const std::vector<Expected>& items)
    {
        for (const Expected& x : items) {
            const ItemState s = ReadItem(Popup(number), x.command);
            EXPECT_EQ(s.enabled, x.enabled) << x.command;
            EXPECT_EQ(s.checked, x.checked) << x.command;
            if (x.text) {
                EXPECT_EQ(s.text, x.text) << x.command;
            }
        }
    }

    std::optional<PubFixture> m_pub;
    HMENU m_bar = 0;
    STOREDESC m_desc{};
    HSTORE m_other = 0;
};

// Every item of the File menu, by the file's own order; the sub-menus' items with them.
std::vector<Expected> FileMenu(bool pub, bool saveOn, bool revertOn,
                                                 const char* close, const char* save)
{
    return {
        {513, true, false, "새로 만들기(&N)...\tCtrl+N"},
        {514, true, false, "열기(&O)...\tCtrl+O"},
        {517, pub, false, close},
        {518, saveOn, false, save},
        {519, pub, false, "다른 이름으로 저장(&A)..."},
        {520, revertOn, false, "되돌리기(&R)"},
        {522, pub, false, "가져오기(&L)..."},
        {527, pub, false, "링크 관리(&K)..."},
        {21249, pub, false, "전자 문서(&D)..."},
        {21250, pub, false, "웹 문서(&H)..."},
        {21252, false, false, "그래픽(&G)..."},   // no single graphic selected
        {21253, false, false, "텍스트(&T)..."},   // only in the text tool's state 3
        {17665, true, false, "책자 만들기(&B)..."},
        {17666, pub, false, "인쇄 전 검사(&P)..."},
        {529, true, false, "문서 설정(&D)..."},
        {531, pub, false, "인쇄(&P)...\tCtrl+P"},
        {17153, true, false, "정의(&D)..."},
        {537, pub, false, "메일 보내기(&M)..."},
        {535, true, false, "끝내기(&X)\tCtrl+Q"},
    };
}

constexpr const char* kClose = "닫기(&C)";
constexpr const char* kCloseAll = "모두 닫기(&C)";
constexpr const char* kSave = "저장(&S)\tCtrl+S";
constexpr const char* kSaveAll = "모두 저장(&S)\tCtrl+S";

TEST_F(CommandStateTest, FileMenuWithoutPublication)
{
    TestToolState() = 1;
    ModifyCurrentPub();   // what the state holds does not count without a publication
    Open(2);
    ExpectItems(2, FileMenu(false, false, false, kClose, kSave));
}

TEST_F(CommandStateTest, FileMenuByPublicationState)
{
    struct Case {
        const char* name;
        bool shift;
        int pubs;             // 1, or 2 with a second publication
        bool currentChanged;
        bool untitled;        // the current publication was never saved
        bool otherChanged;
        bool saveOn;
        bool revertOn;
        const char* close;
        const char* save;
    };
    const Case cases[] = {
        {"saved", false, 1, false, false, false, false, false, kClose, kSave},
        {"changed", false, 1, true, false, false, true, true, kClose, kSave},
        {"untitled", false, 1, false, true, false, true, false, kClose, kSave},
        {"shift, one publication", true, 1, true, false, false, true, true, kClose, kSave},
        {"two, no shift", false, 2, false, false, true, false, false, kClose, kSave},
        {"shift, the other changed", true, 2, false, false, true, true, false, kCloseAll,
         kSaveAll},
        {"shift, both saved", true, 2, false, false, false, false, false, kCloseAll, kSave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        TestToolState() = 6;
        if (c.currentChanged)
            ModifyCurrentPub();
        if (c.untitled)
            FSGetFileSpec(m_pub->Store())->flags |= kSpecNoOwnFile;
        if (c.pubs == 2)
            OpenSecondPub(c.otherChanged);
        SetMenuShiftState(c.shift);
        Open(2);
        ExpectItems(2, FileMenu(true, c.saveOn, c.revertOn, c.close, c.save));
        // Opened again without Shift, the texts are the plain ones.
        SetMenuShiftState(false);
        Open(2);
        EXPECT_EQ(ReadItem(Popup(2), 517).text, kClose);
        EXPECT_EQ(ReadItem(Popup(2), 518).text, kSave);
    }
}

TEST_F(CommandStateTest, HelpModeEnablesEveryManagedItem)
{
    // Help mode is reached with a publication open: its items are enabled so that any can be
    // picked for help, all but Remove pages (1027), which the Layout menu's table greys there.
    TestToolState() = 38;
    for (std::uint16_t number : {2, 3, 4, 5, 6, 7, 8}) {
        Open(number);
        for (const CommandStateEntry* e = StateTableOfMenu(number); e->command; ++e) {
            const UINT state = GetMenuState(m_bar, e->command, MF_BYCOMMAND);
            if (state != kNoMenuItem) {
                EXPECT_EQ((state & MF_GRAYED) != 0, e->command == 1027) << e->command;
            }
        }
    }
}

// Element and Edit menu rules over selections of boxes on the page (tool state 7).
TEST_F(CommandStateTest, ElementAndEditRulesBySelection)
{
    TestToolState() = 7;
    using Fill = void (*)(SEGMENT*);
    const Fill selected = [](SEGMENT* s) { s->flags |= kSegSelected; };
    const Fill locked = [](SEGMENT* s) { s->flags |= kSegSelected | kSegCounterpart; };
    const Fill nonPrinting = [](SEGMENT* s) {
        s->flags |= kSegSelected;
        s->flags2 |= kSeg2NonPrinting;
    };
    struct Case {
        const char* name;
        std::vector<Fill> boxes;
        std::vector<Expected> element;
        std::vector<Expected> edit;
    };
    const Case cases[] = {
        {"one box",
         {selected},
         {{1544, false, false, nullptr}, {1549, true, false, nullptr},
          {1550, false, false, nullptr}, {1547, true, false, nullptr},
          {1548, false, false, nullptr}, {1558, true, false, nullptr},
          {1557, false, false, nullptr}, {1563, true, false, nullptr},
          {1564, true, false, nullptr}, {16385, true, false, nullptr},
          {1554, true, false, nullptr}, {1555, true, false, nullptr},
          {1552, true, false, nullptr}, {1553, true, false, nullptr}},
         {{771, true, false, nullptr}, {772, true, false, nullptr},
          {774, true, false, nullptr}, {773, false, false, nullptr},
          {799, false, false, nullptr}, {800, false, false, nullptr}}},
        {"two boxes, one locked",
         {selected, locked},
         {{1544, false, false, nullptr}, {1549, true, false, nullptr},
          {1550, true, false, nullptr}, {1564, false, false, nullptr},
          {16385, false, false, nullptr}, {1554, false, false, nullptr},
          {1555, false, false, nullptr}},
         {{771, true, false, nullptr}, {774, true, false, nullptr}}},
        {"a locked box alone",
         {locked},
         {{1549, false, false, nullptr}, {1550, true, false, nullptr}},
         {{771, false, false, nullptr}, {772, true, false, nullptr},
          {774, false, false, nullptr}}},
        {"two non-printing boxes",
         {nonPrinting, nonPrinting},
         {{1544, true, false, nullptr}, {1563, true, true, nullptr}},
         {}},
        {"nothing selected",
         {},
         {{1549, false, false, nullptr}, {1547, false, false, nullptr},
          {1558, false, false, nullptr}, {1563, true, false, nullptr}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        TestToolState() = 7;
        m_pub->AddObject(m_pub->PageObjects(), kSegKindBox);   // never selected
        for (Fill fill : c.boxes)
            m_pub->AddObject(m_pub->PageObjects(), kSegKindBox, fill);
        Open(6);
        ExpectItems(6, c.element);
        Open(3);
        ExpectItems(3, c.edit);
    }
}

// Column Guides follows bit 0x0001 of the publication's first option word; a single-sided
// publication keeps it greyed.
TEST_F(CommandStateTest, ColumnGuidesFollowsTheFirstOptionBit)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "bit set" : "bit clear");
        Restart();
        {
            CurrentPubChange change;
            const std::uint16_t options = change->settings.options;
            change->settings.options =
                static_cast<std::uint16_t>(on ? options | 0x0001 : options & ~0x0001);
        }
        Open(4);
        ExpectItems(4, {{1033, on, false, nullptr}});
    }
}

// View > rulers names what it does next by the rulers' bit (0x0008) of the same word.
TEST_F(CommandStateTest, TheRulersItemSaysWhetherItShowsOrHides)
{
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "rulers shown" : "rulers hidden");
        Restart();
        {
            CurrentPubChange change;
            const std::uint16_t options = change->settings.options;
            change->settings.options =
                static_cast<std::uint16_t>(shown ? options | 0x0008 : options & ~0x0008);
        }
        const HMENU view = lc::toolbox::FindMenu(Popup(4), 9);   // Layout > View
        ASSERT_NE(view, 0u);
        UpdateOpenedMenu(view, 0);
        const ItemState item = ReadItem(view, 2316);
        EXPECT_TRUE(item.enabled);
        EXPECT_EQ(item.text, shown ? "눈금자 숨기기(&R)" : "눈금자 표시(&R)");
    }
}

// The Window menu's palette items say "hide" for what is shown: the toolbox and the control
// palette as palettes, a pane only while its group shows it in front.
TEST_F(CommandStateTest, TheWindowMenuSaysWhichPalettesItHides)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CommandStateTestMain";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND main = CreateWindowExA(0, wc.lpszClassName, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                      0, 0, 1000, 700, 0, 0, 0, nullptr);
    ASSERT_NE(main, 0u);
    PaletteHost host;
    host.mainWindow = main;
    ASSERT_EQ(CreatePaletteManager(host)->CreatePalettes(), 0);
    ASSERT_EQ(SetPaletteShown(1, 1), lc::kNoErr);
    ASSERT_EQ(SetPaletteShown(2, 0), lc::kNoErr);
    TogglePaneByCommand(2056);   // the colours pane in front of its group
    ASSERT_TRUE(IsPaletteVisible(kColorsPane));
    const HMENU window = Popup(8);
    ASSERT_NE(window, 0u);
    UpdateOpenedMenu(window, 0);
    struct Case {
        std::uint16_t command;
        const char* text;
    } const cases[] = {
        {2053, "도구 상자 숨기기(&O)"},
        {2054, "조정 팔레트 표시(&R)"},
        {2056, "색상 팔레트 숨기기(&L)"},
        {2057, "스타일 팔레트 표시(&S)"},   // behind the colours in their group
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadItem(window, c.command).text, c.text) << c.command;
    DestroyPaletteManager();
    DestroyWindow(main);
}

// The line and fill menus check the entry of the selection's common line and fill, and
// nothing when the selection mixes them.
TEST_F(CommandStateTest, LineAndFillMenusCheckTheSelectionsEntry)
{
    TestToolState() = 7;
    using Fill = void (*)(SEGMENT*);
    const Fill onePoint = [](SEGMENT* s) {
        s->flags |= kSegSelected;
        s->box.strokeWeight = 1280;
        s->box.stroke32 = 0;
        s->box.fill = 3;
    };
    const Fill fourPoints = [](SEGMENT* s) {
        s->flags |= kSegSelected;
        s->box.strokeWeight = 5120;
        s->box.stroke32 = 0;
        s->box.fill = 3;
    };
    // The line and fill menus hang on the Element menu.
    const auto sub = [&](std::uint16_t number) {
        const HMENU element = Popup(6);
        for (int i = 0; i < GetMenuItemCount(element); ++i)
            if (const HMENU popup = GetSubMenu(element, i); popup && lc::toolbox::MenuNumberOf(popup) == number)
                return popup;
        return HMENU{0};
    };
    const auto expect = [&](std::uint16_t number, const std::vector<Expected>& items) {
        const HMENU popup = sub(number);
        ASSERT_NE(popup, 0u) << number;
        UpdateOpenedMenu(popup, 0);
        for (const Expected& x : items) {
            const ItemState state = ReadItem(popup, x.command);
            EXPECT_EQ(state.checked, x.checked) << x.command;
        }
    };
    m_pub->AddObject(m_pub->PageObjects(), kSegKindBox, onePoint);
    expect(32, {{8197, true, true, nullptr}, {8198, true, false, nullptr},
                {8194, true, false, nullptr}});
    expect(33, {{8452, true, true, nullptr}, {8449, true, false, nullptr}});
    m_pub->AddObject(m_pub->PageObjects(), kSegKindBox, fourPoints);
    expect(32, {{8197, true, false, nullptr}, {8199, true, false, nullptr}});
    expect(33, {{8452, true, true, nullptr}});
}

TEST_F(CommandStateTest, OneCommandIsAnsweredWithoutTouchingTheMenu)
{
    TestToolState() = 7;
    m_pub->AddObject(m_pub->PageObjects(), kSegKindBox, [](SEGMENT* s) { s->flags |= kSegSelected; });
    const UINT before = GetMenuState(m_bar, 1549, MF_BYCOMMAND);
    EXPECT_EQ(UpdateCommandState(0, nullptr, 6, 1549), 1u);   // lock
    EXPECT_EQ(UpdateCommandState(0, nullptr, 6, 1550), 0u);   // unlock
    EXPECT_EQ(UpdateCommandState(0, nullptr, 6, 1544), 0u);   // align needs two
    EXPECT_EQ(GetMenuState(m_bar, 1549, MF_BYCOMMAND), before);
    // A menu without a table, and a command no table names, may run.
    EXPECT_EQ(UpdateCommandState(0, nullptr, 1, 257), 1u);
    EXPECT_EQ(UpdateCommandState(0, nullptr, 6, 1600), 1u);
    // A story editor whose story cannot be read answers no.
    CommandStateHooks hooks = GetCommandStateHooks();
    hooks.storyEditorState = [] { return std::int16_t{-1}; };
    SetCommandStateHooks(hooks);
    EXPECT_EQ(UpdateCommandState(0, nullptr, 6, 1549), 0u);
}

// The range-attribute commands: the annotation and the mark with text selected, in the layout
// or a story window; the markers at an insertion point (the text tools in the layout).
TEST_F(CommandStateTest, RangeAttributeCommandsFollowTheTextSelection)
{
    const CommandStateEntry* table = StateTableOfMenu(91);
    ASSERT_NE(table, nullptr);
    const struct {
        const char* what;
        std::int16_t tool;
        std::int16_t editor;   // the story editor's context, 0 none
        bool over, marker;     // 23297 and 23299, 23298 and 23300
    } cases[] = {
        {"layout text selected", 5, 0, true, true},
        {"layout caret", 3, 0, false, true},
        {"pointer", 7, 0, false, false},
        {"story window selection", 5, kContextEditorSelection, true, false},
        {"story window caret", 5, kContextEditorPoint, false, true},
    };
    for (const auto& c : cases) {
        TestToolState() = c.tool;
        CommandStateHooks hooks = GetCommandStateHooks();
        static std::int16_t editor = 0;
        editor = c.editor;
        hooks.storyEditorState = [] { return editor; };
        SetCommandStateHooks(hooks);
        EXPECT_EQ(UpdateCommandState(0, table, 91, 23297) == 1, c.over) << c.what;
        EXPECT_EQ(UpdateCommandState(0, table, 91, 23299) == 1, c.over) << c.what;
        EXPECT_EQ(UpdateCommandState(0, table, 91, 23298) == 1, c.marker) << c.what;
        EXPECT_EQ(UpdateCommandState(0, table, 91, 23300) == 1, c.marker) << c.what;
    }
}

// Layout > Autoflow shows the placing's autoflow word: checked while it is on.
TEST_F(CommandStateTest, TheAutoflowItemShowsThePlacingsAutoflowWord)
{
    TestToolState() = 7;
    const std::int16_t was = AutoflowWord();
    const HMENU layout = Popup(4);
    ASSERT_NE(layout, 0u);
    for (const std::int16_t word : {std::int16_t{1}, std::int16_t{0}}) {
        AutoflowWord() = word;
        UpdateOpenedMenu(layout, 0);
        EXPECT_EQ(ReadItem(layout, 1036).checked, word == 1) << word;
    }
    ToggleAutoflow();
    UpdateOpenedMenu(layout, 0);
    EXPECT_TRUE(ReadItem(layout, 1036).checked) << "the menu command's toggle shows";
    AutoflowWord() = was;
}

// The Undo item is the undo record's: enabled while an operation can be undone, disabled
// once it is committed.
TEST_F(CommandStateTest, TheUndoItemFollowsTheUndoRecord)
{
    constexpr std::uint16_t kUndo = 769;
    CurrentUndo().undoString = kUndoStringClear;
    CurrentUndo().undoA = [](std::int16_t*) {};
    ASSERT_EQ(RefreshUndoItem(), kUndoStringClear);
    Open(3);
    EXPECT_TRUE(ReadItem(m_bar, kUndo).enabled);

    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    EXPECT_EQ(RefreshUndoItem(), 0);
    Open(3);
    EXPECT_FALSE(ReadItem(m_bar, kUndo).enabled);
}

TEST_F(CommandStateTest, StoryEditorRenamesCloseAndLeavesEditItems)
{
    CommandStateHooks hooks = GetCommandStateHooks();
    hooks.storyEditorState = [] { return kContextEditorPoint; };
    SetCommandStateHooks(hooks);
    EnableMenuItem(m_bar, 771, MF_BYCOMMAND | MF_GRAYED);
    Open(2);
    Open(3);
    EXPECT_EQ(ReadItem(m_bar, 517).text, "스토리 닫기(&C)");
    EXPECT_FALSE(ReadItem(m_bar, 529).enabled);   // Document setup: not in the editor
    EXPECT_FALSE(ReadItem(m_bar, 771).enabled);   // Cut is the editor's own: left alone
}

TEST_F(CommandStateTest, ContextCodesOfToolStates)
{
    const std::pair<std::int16_t, std::int16_t> cases[] = {
        {0, 2},  {1, 2},  {2, 4},   {4, 4},  {5, 6},  {6, 4},  {7, 8},  {8, 4},
        {27, 8}, {28, 4}, {29, 4},  {30, 10}, {35, 10}, {36, 4}, {37, 4}, {38, 0},
        {39, 4}, {40, 0}, {44, 0},  {45, 0},  {-1, 0},
    };
    for (const auto& [tool, code] : cases)
        EXPECT_EQ(ContextOfToolState(tool), code) << tool;
    for (std::uint16_t m : {2, 3, 4, 5, 6, 7, 8, 21, 22, 23, 24, 27, 28, 30, 31, 32, 33, 85})
        EXPECT_NE(FindStateTable(m), nullptr) << m;
    EXPECT_EQ(FindStateTable(67), FindStateTable(2));
    for (std::uint16_t m : {9, 63, 64, 69, 70, 83, 84, 91}) {
        EXPECT_EQ(FindStateTable(m), nullptr) << m;
        EXPECT_NE(StateTableOfMenu(m), nullptr) << m;
    }
}

TEST_F(CommandStateTest, SelectionFlagsAndTheirCache)
{
    TestToolState() = 7;
    static std::int32_t story = 0;
    story = 5;
    const auto text = [](SEGMENT* s) {
        s->flags |= kSegSelected;
        s->text.storyId = story;
    };
    m_pub->AddObject(m_pub->PageObjects(), kSegKindText, text);
    story = 9;
    m_pub->AddObject(m_pub->PageObjects(), kSegKindText, text);
    SelectionFlags f{};
    GetSelectionFlags(&f);
    EXPECT_EQ(f.kinds, kSelText | kSelTextMany | kSelTextStories | kSelAny);
    EXPECT_EQ(f.firstStoryId, 5);
    EXPECT_EQ(f.lastStoryId, 9);
    EXPECT_EQ(f.unlockedCount, 2);
    EXPECT_EQ(f.groups, kSelGroupBase);
    EXPECT_EQ(f.attributes, kSelAttrUnlocked | kSelAttrPrinting);

    // Frozen: a box selected afterwards is not seen until the cache is off again.
    FreezeSelectionFlags(true);
    GetSelectionFlags(&f);
    m_pub->AddObject(m_pub->PageObjects(), kSegKindBox, [](SEGMENT* s) {
        s->flags |= kSegSelected;
    });
    GetSelectionFlags(&f);
    EXPECT_EQ(f.kinds & kSelDrawn, 0);
    FreezeSelectionFlags(false);
    GetSelectionFlags(&f);
    // Text with a box: the drawn bits, and no text range any more.
    EXPECT_EQ(f.kinds & (kSelDrawn | kSelText), kSelDrawn | kSelText);
    EXPECT_EQ(f.attributes & (kSelAttrBox | kSelAttrPlainDrawn), kSelAttrBox | kSelAttrPlainDrawn);
    EXPECT_EQ(f.firstStoryId, -1);
    EXPECT_EQ(f.lastStoryId, -1);
}

TEST_F(CommandStateTest, ContextBitsOfOnePlacedElement)
{
    TestToolState() = 7;
    m_pub->AddObject(m_pub->PageObjects(), kSegKindImage, [](SEGMENT* s) {
        s->flags |= kSegSelected;
    });
    static std::uint16_t kind = 0;
    CommandStateHooks hooks = GetCommandStateHooks();
    hooks.findLink = [](std::uint8_t* record, std::uint16_t* kindWord) {
        record[0] = 0x5A;
        *kindWord = kind;
        return true;
    };
    SetCommandStateHooks(hooks);
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {
        {0x0000, kCtxElement | kCtxLinked},
        {kLinkOptionBit, kCtxElement | kCtxLinked | kCtxLinkOption},
        {kLinkKindOleLinked, kCtxElement | kCtxOleBits},
    };
    for (const auto& [k, bits] : cases) {
        kind = k;
        CommandContext context;
        EXPECT_EQ(GetCommandContextFlags(&context), bits) << k;
        EXPECT_EQ(context.link[0], 0x5A);
    }
    SelectionFlags f{};
    GetSelectionFlags(&f);
    kind = kLinkOptionBit;
    EXPECT_EQ(TestCommandContext(kContextObjects, 9, 64, f) & 1, 1u);
    EXPECT_EQ(TestCommandContext(kContextObjects, 9, kCtxElement, f) & 1, 0u);
    EXPECT_EQ(TestCommandContext(kContextObjects, 1, 0, f) >> 16,
              std::uint32_t{kCtxElement | kCtxLinked | kCtxLinkOption});
}

}  // namespace
