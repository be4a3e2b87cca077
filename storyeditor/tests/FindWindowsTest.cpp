// The find, change and spelling windows from the Korean resource library, headless: at most
// one is open, and the change window's Change All changes the publication's stories.
#include "storyeditor/FindWindows.h"

#include "storyeditor/LingModules.h"
#include "storyeditor/SpellSession.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/linguistic/Speller.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/plugmgr/PluginEvents.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "platform/win/ListControls.h"
#include "text/AttrRuns.h"
#include "text/StoryObject.h"
#include "text/TextScanners.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class FindWindowsTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_library.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        BuildStory(Backing::Memory, "find_windows_");
        RegisterQuietLayout();
        RegisterCharClasses();
        Write("A cat, a CAT.");
        m_id = m_story->Ref()->StoryId();
        delete m_story;
        m_story = nullptr;
    }
    void TearDown() override
    {
        for (const FindWindowKind kind :
             {FindWindowKind::Find, FindWindowKind::Change, FindWindowKind::Spelling})
            CloseFindWindow(kind);
        TheFindChange().SetHost({});
        OpenStoryTest::TearDown();
    }
    std::string Text()
    {
        Story story(new StoryRef(m_ctx, m_id));
        StoryCharReader reader(story.TextBuffer());
        std::string text;
        for (std::uint32_t i = 0; i < reader.Length(); ++i)
            text.push_back(static_cast<char>(reader.Byte(i)));
        return text;
    }
    static void Click(HWND dialog, int item)
    {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED),
                     static_cast<LPARAM>(GetDlgItem(dialog, item)));
    }

    // The spelling window opened over a second story holding `text` in English, the walk
    // reading the stories itself (no story windows here); 0 when it could not be had.
    HWND OpenSpellingOver(const char* text)
    {
        ResetLingModules();
        if (RegisterStoryEditorServices() != lc::kNoErr)
            return 0;
        SetDefaultLingLanguage(kLingLanguageEnglish);
        m_story = new Story(new StoryRef(m_ctx, -1));
        if (!lc::toolbox::IsObjectConstructed(m_story))
            return 0;
        Append(text, kLingLanguageEnglish, 0);
        delete m_story;
        m_story = nullptr;
        SpellingSession& session = TheSpelling();
        session.Restart();
        session.showSuggestions = true;
        if (!RunFindMenuCommand(kCmdSpelling, 0))
            return 0;
        session.SetPublication(m_ctx);
        session.SetSelectionSource({});
        session.SetShowHook({});
        return FindWindowHandle(FindWindowKind::Spelling);
    }
    static std::string ItemText(HWND window, int item)
    {
        char buffer[256] = {};
        GetDlgItemTextA(window, item, buffer, sizeof buffer);
        return std::string(buffer);
    }

    lc::testres::ScopedResourceModule m_library;
    std::int32_t m_id = -1;
};

TEST_F(FindWindowsTest, OneWindowAtATime)
{
    ASSERT_EQ(OpenFindWindow(FindWindowKind::Find, 0), lc::kNoErr);
    EXPECT_TRUE(IsFindWindowOpen(FindWindowKind::Find));
    ASSERT_EQ(OpenFindWindow(FindWindowKind::Spelling, 0), lc::kNoErr);
    EXPECT_FALSE(IsFindWindowOpen(FindWindowKind::Find));
    EXPECT_TRUE(IsFindWindowOpen(FindWindowKind::Spelling));
    // The show script command through the controller: Change opens, Spelling closes.
    EXPECT_EQ(TheFindChange().ShowWindowForScript(FindWindowKind::Change, 1), lc::kNoErr);
    EXPECT_TRUE(IsFindWindowOpen(FindWindowKind::Change));
    EXPECT_FALSE(IsFindWindowOpen(FindWindowKind::Spelling));
    EXPECT_EQ(TheFindChange().ShowWindowForScript(FindWindowKind::Change, 0), lc::kNoErr);
    EXPECT_FALSE(IsFindWindowOpen(FindWindowKind::Change));
}

TEST_F(FindWindowsTest, ChangeAllInTheChangeWindowChangesTheStories)
{
    ASSERT_TRUE(RunFindMenuCommand(kCmdChange, 0));
    const HWND window = FindWindowHandle(FindWindowKind::Change);
    ASSERT_NE(window, HWND{0});
    SetDlgItemTextA(window, kFindItemFindText, "cat");
    SetDlgItemTextA(window, kFindItemChangeText, "dog");
    CheckRadioButton(window, kFindItemScopeSelection, kFindItemScopeAllStories,
                     kFindItemScopeAllStories);
    Click(window, kFindItemChangeAll);
    char status[128] = {};
    GetDlgItemTextA(window, kFindItemStatus, status, sizeof status);
    EXPECT_NE(std::string(status).find('2'), std::string::npos) << status;
    EXPECT_EQ(Text(), "A dog, a DOG.");
    EXPECT_EQ(TheFindChange().findText, "cat");   // kept for the next opening
}

// The change window's attribute dialog: the change column's style is given to what Change All
// finds, and a size that is no size is refused with an alert, the patterns as they were.
TEST_F(FindWindowsTest, TheAttributeDialogSetsTheChangePattern)
{
    FindChangeController& fc = TheFindChange();
    fc.findPattern = FindAttrPattern{};
    fc.changePattern = FindAttrPattern{};
    ASSERT_TRUE(RunFindMenuCommand(kCmdChange, 0));
    const HWND window = FindWindowHandle(FindWindowKind::Change);
    ASSERT_NE(window, HWND{0});

    lc::win::PushModalResponder(lc::win::ModalKind::Dialog, [](const lc::win::ModalCall& call) {
        SetDlgItemTextA(call.owner, kAttrItemChangeSize, "12 pt");
        lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, IDOK);
        Click(call.owner, IDOK);
        // Still open after the alert: cancelled.
        return static_cast<LRESULT>(IsWindowVisible(call.owner) ? IDCANCEL : 99);
    });
    Click(window, kFindItemAttributes);
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::MessageBox), 0u);
    EXPECT_EQ(fc.changePattern.size, 0xFFFF);

    lc::win::PushModalResponder(lc::win::ModalKind::Dialog, [](const lc::win::ModalCall& call) {
        // "Any" first, then the five styles; bold is the third entry.
        EXPECT_EQ(SendDlgItemMessageA(call.owner, kAttrItemChangeStyle, CB_GETCOUNT, 0, 0),
                  kAttrStyleChoices);
        SendDlgItemMessageA(call.owner, kAttrItemChangeStyle, CB_SETCURSEL, 2, 0);
        SetDlgItemTextA(call.owner, kAttrItemChangeSize, "18.5");
        Click(call.owner, IDOK);
        return static_cast<LRESULT>(IDCANCEL);   // not reached: OK ended the dialog
    });
    Click(window, kFindItemAttributes);
    EXPECT_EQ(fc.changePattern.typeStyle, lc::kStyleBold);
    EXPECT_EQ(fc.changePattern.size, 185);
    EXPECT_EQ(fc.findPattern.size, 0xFFFF);
    char status[128] = {};
    GetDlgItemTextA(window, kFindItemStatus, status, sizeof status);
    EXPECT_STRNE(status, "");

    // Change All with no change text keeps the text and sets the attributes.
    SetDlgItemTextA(window, kFindItemFindText, "cat");
    SetDlgItemTextA(window, kFindItemChangeText, "");
    CheckRadioButton(window, kFindItemScopeSelection, kFindItemScopeAllStories,
                     kFindItemScopeAllStories);
    Click(window, kFindItemChangeAll);
    EXPECT_EQ(Text(), "A cat, a CAT.");
    Story story(new StoryRef(m_ctx, m_id));
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    ASSERT_EQ(GetRangeTypeSpec(story.Storage(), 2, 5, &spec, &mask), lc::kNoErr);
    const std::uint16_t style = spec.styleBits;
    const std::uint16_t size = spec.size;
    EXPECT_EQ(style, lc::kStyleBold);
    EXPECT_EQ(size, 185);
    ASSERT_EQ(GetRangeTypeSpec(story.Storage(), 0, 2, &spec, &mask), lc::kNoErr);
    const std::uint16_t before = spec.styleBits;
    EXPECT_EQ(before, 0);
    fc.changePattern = FindAttrPattern{};
}

// Alt+click on an attribute button sets its kind of attributes to "any" without a dialog, in
// the find pattern (find window) or both patterns (change window); Alt+Shift+click both kinds.
TEST_F(FindWindowsTest, AltClickClearsTheAttributesWithoutTheDialog)
{
    FindChangeController& fc = TheFindChange();
    const auto given = [&fc] {
        fc.findPattern = FindAttrPattern{};
        fc.changePattern = FindAttrPattern{};
        fc.findPattern.font = 3;
        fc.findPattern.alignment = 2;
        fc.changePattern.size = 120;
        fc.changePattern.styleKey = 7;
    };
    // GetKeyState answers as of the last message taken from the queue, GetMessagePos where
    // its mouse was: the keys held with the mouse over the button clicked.
    const auto keys = [](std::initializer_list<int> held, bool down, HWND over) {
        for (const int key : held)
            lc::win::InjectKey(key, down);
        RECT bounds{};
        GetWindowRect(over, &bounds);
        lc::win::InjectMouseMove(POINT{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2});
        MSG msg{};
        while (PeekMessageA(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
               PeekMessageA(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        }
    };
    int dialogs = 0;
    struct Case {
        FindWindowKind window;
        int button;
        bool shift;
        bool findFont, findAlignment, changeSize, changeStyle;   // kept as given
    };
    for (const Case& c : {
             Case{FindWindowKind::Change, kFindItemAttributes, false, false, true, false, true},
             Case{FindWindowKind::Change, kFindItemParaAttributes, false, true, false, true, false},
             Case{FindWindowKind::Change, kFindItemAttributes, true, false, false, false, false},
             Case{FindWindowKind::Find, kFindItemAttributes, false, false, true, true, true},
             Case{FindWindowKind::Find, kFindItemParaAttributes, true, false, false, true, true},
         }) {
        given();
        ASSERT_TRUE(RunFindMenuCommand(c.window == FindWindowKind::Find ? kCmdFind : kCmdChange, 0));
        const HWND window = FindWindowHandle(c.window);
        ASSERT_NE(window, HWND{0});
        lc::win::PushModalResponder(lc::win::ModalKind::Dialog,
                                    [&dialogs](const lc::win::ModalCall&) {
                                        ++dialogs;
                                        return static_cast<LRESULT>(IDCANCEL);
                                    });
        const HWND button = GetDlgItem(window, c.button);
        keys(c.shift ? std::initializer_list<int>{VK_MENU, VK_SHIFT} : std::initializer_list<int>{VK_MENU}, true, button);
        Click(window, c.button);
        keys({VK_SHIFT, VK_MENU}, false, button);
        EXPECT_EQ(fc.findPattern.font == 3, c.findFont) << c.button << c.shift;
        EXPECT_EQ(fc.findPattern.alignment == 2, c.findAlignment) << c.button << c.shift;
        EXPECT_EQ(fc.changePattern.size == 120, c.changeSize) << c.button << c.shift;
        EXPECT_EQ(fc.changePattern.styleKey == 7, c.changeStyle) << c.button << c.shift;
        // The dialog opens on a plain click, and on Alt with the button's mnemonic (the mouse
        // elsewhere); the responder answers the first, the second is cancelled.
        Click(window, c.button);
        lc::win::PushModalResponder(lc::win::ModalKind::Dialog,
                                    [&dialogs](const lc::win::ModalCall&) {
                                        ++dialogs;
                                        return static_cast<LRESULT>(IDCANCEL);
                                    });
        keys({VK_MENU}, true, window);
        Click(window, c.button);
        keys({VK_MENU}, false, window);
    }
    EXPECT_EQ(dialogs, 10);
    fc.findPattern = FindAttrPattern{};
    fc.changePattern = FindAttrPattern{};
}

// The change window's paragraph attribute dialog: "no style", an alignment and a leading
// method for the changed text; the find column left at "any".
TEST_F(FindWindowsTest, TheParagraphAttributeDialogSetsTheChangePattern)
{
    FindChangeController& fc = TheFindChange();
    fc.findPattern = FindAttrPattern{};
    fc.changePattern = FindAttrPattern{};
    fc.findPattern.alignment = 3;
    ASSERT_TRUE(RunFindMenuCommand(kCmdChange, 0));
    const HWND window = FindWindowHandle(FindWindowKind::Change);
    ASSERT_NE(window, HWND{0});
    LRESULT styles = 0, alignments = 0, leadings = 0, findAlignment = -1;
    lc::win::PushModalResponder(lc::win::ModalKind::Dialog, [&](const lc::win::ModalCall& call) {
        styles = SendDlgItemMessageA(call.owner, kParaItemChangeStyle, CB_GETCOUNT, 0, 0);
        alignments = SendDlgItemMessageA(call.owner, kParaItemChangeAlignment, CB_GETCOUNT, 0, 0);
        leadings = SendDlgItemMessageA(call.owner, kParaItemChangeLeading, CB_GETCOUNT, 0, 0);
        findAlignment = SendDlgItemMessageA(call.owner, kParaItemFindAlignment, CB_GETCURSEL, 0, 0);
        SendDlgItemMessageA(call.owner, kParaItemChangeStyle, CB_SETCURSEL, 1, 0);
        SendDlgItemMessageA(call.owner, kParaItemChangeAlignment, CB_SETCURSEL, 3, 0);
        SendDlgItemMessageA(call.owner, kParaItemChangeLeading, CB_SETCURSEL, 2, 0);
        Click(call.owner, IDOK);
        return static_cast<LRESULT>(IDCANCEL);   // not reached: OK ended the dialog
    });
    Click(window, kFindItemParaAttributes);
    EXPECT_EQ(styles, 2) << "any and no style (the publication has no styles)";
    EXPECT_EQ(alignments, 6);
    EXPECT_EQ(leadings, 4);
    EXPECT_EQ(findAlignment, 4) << "justified, after any";
    EXPECT_EQ(fc.changePattern.styleKey, 0xFFFFFFFFu);
    EXPECT_EQ(fc.changePattern.alignment, 2);
    EXPECT_EQ(fc.changePattern.modeByte, 1);
    EXPECT_EQ(fc.findPattern.alignment, 3);
    EXPECT_EQ(fc.findPattern.styleKey, kFindStyleKeyAny);
    char status[128] = {};
    GetDlgItemTextA(window, kFindItemStatus, status, sizeof status);
    EXPECT_STRNE(status, "");
    fc.findPattern = FindAttrPattern{};
    fc.changePattern = FindAttrPattern{};
}

// A caret code asking for an index entry of text no story window shows: the entry is not
// made on whatever the current window has selected, and the step says so.
TEST_F(FindWindowsTest, AnIndexCaretCodeOutsideAStoryWindowIsRefused)
{
    ConnectFindWindows(0);
    FindChangeController& fc = TheFindChange();
    EXPECT_EQ(fc.ScriptChangeAll("cat", "^;", kFindScopeAllStories, 0, 0, 1), 1);
    EXPECT_EQ(fc.LastError(), kErrIndexNotInWindow);
    EXPECT_EQ(Text(), "A cat, a CAT.");
}

// The menu commands go to the plug-ins first (group 0x700): one that takes a command leaves
// it to the main window. Find next runs in the open find window, and without one does nothing.
std::int32_t TakeChange(std::int32_t, void* data, void* context)
{
    const auto* command = static_cast<const MenuCommandEventData*>(data);
    *static_cast<int*>(context) += 1;
    return command->commandId == kCmdChange && command->group == kFindCommandGroup ? 1 : 0;
}

TEST_F(FindWindowsTest, MenuCommandsGoToThePluginsFirstAndFindNextNeedsAWindow)
{
    int offers = 0;
    std::uint32_t id = 0;
    ASSERT_EQ(LCAddEventListenerFor(kEventMenuCommand, &TakeChange, &offers, &id), lc::kNoErr);
    EXPECT_FALSE(RunFindMenuCommand(kCmdChange, 0));
    EXPECT_FALSE(IsFindWindowOpen(FindWindowKind::Change));
    EXPECT_EQ(offers, 1);
    ASSERT_EQ(LCRemoveEventListener(id), lc::kNoErr);
    EXPECT_FALSE(RunFindMenuCommand(1794, 0));   // not one of them

    FindChangeController& fc = TheFindChange();
    fc.findText = "cat";
    fc.scope = kFindScopeAllStories;
    fc.SetFoundState(false);
    EXPECT_TRUE(RunFindMenuCommand(kCmdFindNext, 0));
    EXPECT_FALSE(fc.HasFound());
    ASSERT_TRUE(RunFindMenuCommand(kCmdFind, 0));
    const HWND window = FindWindowHandle(FindWindowKind::Find);
    ASSERT_NE(window, HWND{0});
    CheckRadioButton(window, kFindItemScopeSelection, kFindItemScopeAllStories,
                     kFindItemScopeAllStories);
    // Without an open story list no story window can show the match: the window's Find
    // reports nothing found, in its status line and with alert 302.
    char status[128] = {};
    GetDlgItemTextA(window, kFindItemStatus, status, sizeof status);
    EXPECT_STREQ(status, "");
    lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, IDOK);
    EXPECT_TRUE(RunFindMenuCommand(kCmdFindNext, 0));
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::MessageBox), 0u);
    GetDlgItemTextA(window, kFindItemStatus, status, sizeof status);
    EXPECT_STRNE(status, "");
    EXPECT_FALSE(fc.HasFound());
    EXPECT_EQ(Text(), "A cat, a CAT.");
}

// The spelling window over a story with a misspelled and a repeated word, through the
// installed English dictionary (which calls no suggestion sure): the change-to field holds
// the flagged word itself for the user to mend, every suggestion is listed and picking one
// puts it in the field; the suggestions check box empties and refills the list; the first
// button is Start, then Ignore with Replace enabled, and Replace is off again when the walk
// is done.
TEST_F(FindWindowsTest, TheSpellingWindowOffersTheFlaggedWordAndItsSuggestions)
{
    lc::SetDictionaryFolder("");
    if (!lc::HasDictionary("en_US"))
        GTEST_SKIP() << "no en_US dictionary (scripts/setup installs hunspell-en-us)";
    const HWND window = OpenSpellingOver("Teh cat sat sat.");
    ASSERT_NE(window, HWND{0});
    SpellingSession& session = TheSpelling();
    const auto text = [window](int item) { return ItemText(window, item); };
    const auto listed = [window]() {
        std::vector<std::string> items;
        const LRESULT count = SendDlgItemMessageA(window, kSpellItemSuggestions, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char buffer[256] = {};
            SendDlgItemMessageA(window, kSpellItemSuggestions, LB_GETTEXT,
                                static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
            items.emplace_back(buffer);
        }
        return items;
    };
    const std::string start = text(kSpellItemStart);
    EXPECT_EQ(IsDlgButtonChecked(window, kSpellItemShowSuggestions), 1u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kSpellItemReplace)));

    Click(window, kSpellItemStart);
    EXPECT_EQ(text(kSpellItemChangeTo), "Teh");
    EXPECT_EQ(LOWORD(SendMessageA(window, DM_GETDEFID, 0, 0)), kSpellItemStart);
    const std::vector<std::string> suggestions = listed();
    ASSERT_FALSE(suggestions.empty());
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), "The"), suggestions.end());
    EXPECT_NE(text(kSpellItemStart), start);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, kSpellItemReplace)));

    CheckDlgButton(window, kSpellItemShowSuggestions, 0);
    Click(window, kSpellItemShowSuggestions);
    EXPECT_TRUE(listed().empty());
    CheckDlgButton(window, kSpellItemShowSuggestions, 1);
    Click(window, kSpellItemShowSuggestions);
    EXPECT_EQ(listed(), suggestions);

    const auto the = std::find(suggestions.begin(), suggestions.end(), "The") - suggestions.begin();
    SendDlgItemMessageA(window, kSpellItemSuggestions, LB_SETCURSEL, static_cast<WPARAM>(the), 0);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kSpellItemSuggestions, LBN_SELCHANGE),
                 static_cast<LPARAM>(GetDlgItem(window, kSpellItemSuggestions)));
    EXPECT_EQ(text(kSpellItemChangeTo), "The");
    EXPECT_EQ(LOWORD(SendMessageA(window, DM_GETDEFID, 0, 0)), kSpellItemReplace);
    Click(window, kSpellItemReplace);
    // The repeated word: nothing to offer, replacing by nothing takes it out.
    EXPECT_EQ(text(kSpellItemChangeTo), "");
    EXPECT_TRUE(listed().empty());
    Click(window, kSpellItemReplace);
    EXPECT_EQ(text(kSpellItemStart), start);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kSpellItemReplace)));

    CloseFindWindow(FindWindowKind::Spelling);
    session.Restart();
    ResetLingModules();
}

// A step of the spelling script command shows in the open window: the flagged word in the
// change-to field with Replace on, the scope and the repeated-words box it set; the walk's
// end puts the first button back to Start.
TEST_F(FindWindowsTest, AScriptedSpellingStepShowsInTheOpenWindow)
{
    lc::SetDictionaryFolder("");
    if (!lc::HasDictionary("en_US"))
        GTEST_SKIP() << "no en_US dictionary (scripts/setup installs hunspell-en-us)";
    const HWND window = OpenSpellingOver("Teh cat sat sat.");
    ASSERT_NE(window, HWND{0});
    SpellingSession& session = TheSpelling();
    const std::string start = ItemText(window, kSpellItemStart);
    EXPECT_EQ(session.ScriptSpellCheck(kFindScopeAllStories, 1, 1, 0, 0), kSpellVerdictMisspelled);
    EXPECT_EQ(ItemText(window, kSpellItemChangeTo), "Teh");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, kSpellItemReplace)));
    EXPECT_NE(ItemText(window, kSpellItemStart), start);
    EXPECT_EQ(IsDlgButtonChecked(window, kSpellItemRepeated), 0u);
    EXPECT_EQ(IsDlgButtonChecked(window, kSpellItemScopeAllStories), 1u);
    // Repeated words off: nothing more in the story.
    EXPECT_EQ(session.ScriptSpellCheck(-1, -1, -1, -1, -1), 0);
    EXPECT_EQ(ItemText(window, kSpellItemStart), start);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kSpellItemReplace)));
    session.showRepeated = true;
    session.scriptIgnore = true;
    CloseFindWindow(FindWindowKind::Spelling);
    session.Restart();
    ResetLingModules();
}

}  // namespace
