// Pane classes by name, the toolbox's window classes, the type-ahead combo box and toolbox
// dialogs read from templates.
#include "platform/toolbox/ClassRegistry.h"
#include "platform/toolbox/Panes.h"
#include "platform/toolbox/ToolboxDialog.h"

#include "platform/win/Controls.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace lc::toolbox {
namespace {

// A window class name longer than 63 characters comes back cut. The buffer starts zeroed, so a
// failed lookup gives an empty string.
std::string ClassOf(HWND hwnd)
{
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

// Gives a test an open dialog to act as parent for its panes. The window manager is reset before
// the classes are registered and the dialog is opened, so both belong to the fresh window state. A
// failed ASSERT here keeps the test body from running.
class PanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ASSERT_TRUE(EnsureToolboxClasses());
        DialogTemplate templ;
        templ.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
        templ.cx = 200;
        templ.cy = 100;
        templ.caption = "panes";
        ASSERT_EQ(m_dialog.Open(templ, 0), kNoErr);
    }

    // Creates the pane's window under the dialog, then hands the pane to the dialog. The tests
    // keep the returned pointer to look at and do not delete it. The checks are EXPECT because a
    // fatal ASSERT cannot be used in a function that returns a value.
    template <typename T>
    T* Make(const char* text = "", RECT rect = {4, 4, 120, 24})
    {
        auto* pane = new T;
        EXPECT_TRUE(IsObjectConstructed(pane));
        // Ids count up from 10 in order of creation, so the first pane is 10 and the next 11. The
        // fixed ids 30 and 40 used below stay clear of them.
        EXPECT_EQ(pane->Create(m_dialog.Handle(), static_cast<std::uint16_t>(10 + m_next++),
                               rect, text),
                  kNoErr);
        EXPECT_EQ(m_dialog.AdoptPane(pane), kNoErr);
        return pane;
    }

    ToolboxDialog m_dialog;
    int m_next = 0;
};

TEST_F(PanesTest, RegistryKnowsTheToolboxClassesAndTheirBases)
{
    EXPECT_STREQ(BaseClassName("TextPane"), "Pane");
    EXPECT_STREQ(BaseClassName("FixTxtPn"), "Pane");
    EXPECT_EQ(BaseClassName("Pane"), nullptr);
    EXPECT_TRUE(IsClassDerivedFrom("TextPane", "Pane"));
    EXPECT_FALSE(IsClassDerivedFrom("TextPane", "FixTxtPn"));
    EXPECT_EQ(CreatePaneByName("NoSuchPane"), nullptr);
    // This pane has no window and is not adopted by a dialog, so the unique_ptr has to delete it.
    std::unique_ptr<Pane> pane(CreatePaneByName("FixTxtPn"));
    ASSERT_TRUE(IsObjectConstructed(pane.get()));
    EXPECT_STREQ(pane->ClassName(), "FixTxtPn");

    // A second registration of a name is refused and the first factory stays.
    const ClassRegistration again("TextPane", "FixTxtPn", [] () -> Pane* { return new FixTxtPn; });
    EXPECT_FALSE(again.Registered());
    // The refused registration named FixTxtPn as the base. Reading Pane here shows that the
    // earlier entry was not overwritten.
    EXPECT_STREQ(BaseClassName("TextPane"), "Pane");
}

TEST_F(PanesTest, PanesUseTheToolboxWindowClasses)
{
    EXPECT_EQ(ClassOf(Make<TextPane>()->Handle()), kTextBoxClass);
    EXPECT_EQ(ClassOf(Make<TypeAheadComboBox>()->Handle()), kComboBoxClass);
    // Two pane types share one window class, so the window class alone does not tell which pane
    // stands behind a handle.
    EXPECT_EQ(ClassOf(Make<PopupListView>()->Handle()), kComboBoxClass);
    RadioButtonPane* radio = Make<RadioButtonPane>("radio");
    EXPECT_EQ(ClassOf(radio->Handle()), kRadioClass);
    EXPECT_EQ(ClassOf(Make<ListPane>("", {4, 30, 120, 90})->Handle()), kListBoxClass);

    // They behave as the standard controls they are registered over.
    SendMessageA(radio->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(radio->Checked());
    TextPane* text = Make<TextPane>("abc");
    text->SetReadOnly(true);
    SendMessageA(text->Handle(), WM_CHAR, 'x', 0);
    EXPECT_EQ(text->Text(), "abc");
    text->SetReadOnly(false);
    // Typing goes in at the caret. With the caret put behind the third character, "abc" becomes
    // "abcx" and not "xabc".
    SendMessageA(text->Handle(), EM_SETSEL, 3, 3);
    SendMessageA(text->Handle(), WM_CHAR, 'x', 0);
    EXPECT_EQ(text->Text(), "abcx");
}

TEST_F(PanesTest, PaneStateAndEvents)
{
    FixTxtPn* label = Make<FixTxtPn>("label");
    label->Show(false);
    EXPECT_FALSE(IsWindowVisible(label->Handle()));
    label->Show(true);
    EXPECT_TRUE(IsWindowVisible(label->Handle()));
    label->Enable(false);
    EXPECT_FALSE(IsWindowEnabled(label->Handle()));
    EXPECT_EQ(Pane::FromHandle(label->Handle()), label);
    // The answer and the record are separate: the label does not take the event, yet it remembers
    // the code.
    EXPECT_FALSE(label->DeliverEvent(kEventViewNotify));
    EXPECT_EQ(label->LastEventCode(), kEventViewNotify);

    PopupListView* popup = nullptr;
    {
        auto* pane = new PopupListView;
        // Entries and default are set before Create, while there is no window to hold them, and
        // must show up in it afterwards. That is why Make, which creates at once, is not used.
        // Selection counts from 0, so 2 is "three".
        pane->SetEntries({"one", "two", "three"});
        pane->SetDefaultPair(2, 7);
        ASSERT_EQ(pane->Create(m_dialog.Handle(), 40, {4, 30, 120, 90}, ""), kNoErr);
        ASSERT_EQ(m_dialog.AdoptPane(pane), kNoErr);
        popup = pane;
    }
    EXPECT_EQ(popup->Selection(), 2);
    EXPECT_EQ(popup->Text(), "three");
    // The dialog finds a pane by the id that was given to Create.
    EXPECT_EQ(m_dialog.PaneById(40), popup);
}

TEST_F(PanesTest, TypeAheadComboBoxCompletesFromItsEntries)
{
    auto* combo = new TypeAheadComboBox;
    // The entries are in place before the window exists, as with the popup list above.
    combo->SetEntries({"Alpha", "Helvetica", "Hello"});
    ASSERT_EQ(combo->Create(m_dialog.Handle(), 30, {4, 4, 150, 90}, ""), kNoErr);
    ASSERT_EQ(m_dialog.AdoptPane(combo), kNoErr);
    // The keys go to the window inside the combo box that holds the text, not to the combo box
    // itself.
    const HWND field = combo->Field();
    ASSERT_NE(field, 0u);

    // SendMessageA returns after the key has been handled, so the completion can be checked right
    // away. The cast keeps a byte above 0x7F from being sign-extended in wParam.
    const auto type = [&](const char* keys) {
        for (const char* k = keys; *k; ++k)
            SendMessageA(field, WM_CHAR, static_cast<unsigned char>(*k), 0);
    };
    const auto selection = [&] {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return std::make_pair(start, end);
    };
    type("He");
    EXPECT_EQ(combo->Text(), "Helvetica");
    EXPECT_EQ(combo->Selection(), 1);
    // Two characters were typed and "lvetica" was filled in, so the selection runs from 2 to 9,
    // the length of "Helvetica". The next key replaces the selected tail, which lets typing go on
    // as if the completion were not there.
    EXPECT_EQ(selection(), std::make_pair(DWORD{2}, DWORD{9}));
    type("ll");   // "Hel" still Helvetica, "Hell" is Hello
    EXPECT_EQ(combo->Text(), "Hello");
    EXPECT_EQ(combo->Selection(), 2);

    // Emptied first, so that the new keys do not join the "Hello" left by the last step.
    SetWindowTextA(field, "");
    type("hx");   // case-sensitive: nothing matches, the text stays as typed
    EXPECT_EQ(combo->Text(), "hx");
}

TEST_F(PanesTest, DialogReadsItemsAndMakesPanesNamedByClass)
{
    DialogTemplate templ;
    templ.style = WS_POPUP | WS_CAPTION;
    templ.cx = 200;
    templ.cy = 100;
    DialogTemplateItem named;
    named.className = "FixTxtPn";
    named.id = 5;
    // The part before the tab becomes the item's text. The rest is read as numbers split by
    // spaces, in hex or decimal: here 0x10001 and 7.
    named.text = "Width\t0x10001 7";
    named.x = 4;
    named.y = 8;
    named.cx = 40;
    named.cy = 10;
    // The copy keeps the style, place and size, and differs in class, id and text.
    DialogTemplateItem plain = named;
    plain.className = "EDIT";
    plain.id = 6;
    plain.text = "plain";
    templ.items = {named, plain};

    ToolboxDialog dialog;
    ASSERT_EQ(dialog.Open(templ, 0), kNoErr);
    const ToolboxDialogItem* item = dialog.FindItem(5);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->itemText, "Width");
    EXPECT_EQ(item->words, (std::vector<std::uint32_t>{0x10001, 7}));
    // Checks that the item has some width without fixing the exact pixels.
    EXPECT_GT(item->rect.right, item->rect.left);
    Pane* pane = dialog.PaneById(5);
    ASSERT_NE(pane, nullptr);
    EXPECT_STREQ(pane->ClassName(), "FixTxtPn");
    EXPECT_EQ(pane->Text(), "Width");
    // An item of a class the registry does not know is only described.
    EXPECT_EQ(dialog.PaneById(6), nullptr);
    // No child window is made for item 6 either, yet FindItem still returns its description.
    EXPECT_EQ(GetDlgItem(dialog.Handle(), 6), 0u);
    ASSERT_NE(dialog.FindItem(6), nullptr);
    // "plain" has no tab, so there are no numbers to read.
    EXPECT_TRUE(dialog.FindItem(6)->words.empty());
}

}  // namespace
}  // namespace lc::toolbox
