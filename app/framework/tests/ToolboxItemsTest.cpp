// The program's pane classes and toolbox dialog items: classes by name, the panes each item
// type makes, commit, nudge, display states, type-ahead and the embossed disabled text.
#include "app/framework/ToolboxItems.h"

#include "app/framework/DialogRunner.h"
#include "platform/toolbox/ClassRegistry.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace lc {
namespace {

// The storage the dialog items edit. An item gets the address of this struct plus the byte offset
// of one field, so a field's C++ type has to agree with the item type OffsetFor pairs it with.
// Lengths count 240 to the pica, which makes 480 two picas and 1440 six.
struct Values {
    float number = 2.0f;
    std::int16_t length = 240;   // 1 pica
    std::uint16_t ulength = 480;
    std::int32_t wide = 1440;
    std::int16_t tenths = 120;
    std::uint16_t utenths = 100;
    std::string text;
};

// The context handed to a change handler. The call count shows whether a commit reached the
// handler at all, and answer is what the handler returns, so a test can see whether Commit passes
// a handler's code on.
struct Recorder {
    int calls = 0;
    ItemValue oldValue;
    ItemValue newValue;
    ErrCode answer = kNoErr;
};

// Stores the new value into a 16-bit target, as the program's handlers do.
ErrCode RecordShort(void* target, const ItemValue& oldValue, const ItemValue& newValue,
                    void* context)
{
    auto* recorder = static_cast<Recorder*>(context);
    ++recorder->calls;
    recorder->oldValue = oldValue;
    recorder->newValue = newValue;
    *static_cast<std::int16_t*>(target) = static_cast<std::int16_t>(newValue.number);
    // The value is stored before the answer is returned, so an error answer does not undo it: the
    // commit test gets 77 back and still finds 360 in the target.
    return recorder->answer;
}

// The counterpart for float targets. Handler and item type must go together: RecordShort on a
// float field would write two of its four bytes.
ErrCode RecordFloat(void* target, const ItemValue& oldValue, const ItemValue& newValue,
                    void* context)
{
    auto* recorder = static_cast<Recorder*>(context);
    ++recorder->calls;
    recorder->oldValue = oldValue;
    recorder->newValue = newValue;
    *static_cast<float*>(target) = static_cast<float>(newValue.number);
    return recorder->answer;
}

// These ids name the template items that MakeItem uses by default for the value and always for its
// label and unit companions.
constexpr std::uint16_t kValueId = 20;
constexpr std::uint16_t kLabelId = 21;
constexpr std::uint16_t kUnitId = 22;

// Opens one dialog whose template items serve as placeholders; the tests build DialogItems over
// them by id. The items keep working on m_dialog and m_values, which are fixture members and
// therefore outlive the items a test holds in local variables.
class ToolboxItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ASSERT_TRUE(toolbox::EnsureToolboxClasses());
        // The platform kind is a global, so the old value is kept for TearDown to put back;
        // otherwise the 1 set here would leak into later tests.
        m_platformKind = g_platformKind;
        g_platformKind = 1;
        DialogTemplate templ;
        templ.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
        templ.cx = 240;
        templ.cy = 120;
        templ.caption = "items";
        // Item 30 carries number words after the tab in its text. They arrive in the item's words
        // and are what the FixNumPn test passes to ReadTemplate.
        templ.items = {Item(kValueId, "", 40, 4, 80, 12), Item(kLabelId, "Width", 4, 4, 34, 12),
                       Item(kUnitId, "picas", 124, 4, 30, 12),
                       Item(30, "Fixed\t0x00020001 0x00010001", 4, 40, 60, 12)};
        // One placeholder for each item type, at id 100 plus the type: type 13 is found at 113,
        // type 6 at 106. Tests that need several items at once use these ids to keep off kValueId.
        for (std::int16_t type = 0; type <= 18; ++type)
            templ.items.push_back(Item(static_cast<std::uint16_t>(100 + type), "text", 4, 60, 80, 12));
        ASSERT_EQ(m_dialog.Open(templ, 0), kNoErr);
    }
    void TearDown() override { g_platformKind = m_platformKind; }

    // Each placeholder is a STATIC, whatever item type is later built on it. Its text matters,
    // since some item types take it over.
    static DialogTemplateItem Item(std::uint16_t id, const char* text, std::int16_t x,
                                   std::int16_t y, std::int16_t cx, std::int16_t cy)
    {
        DialogTemplateItem item;
        item.className = "STATIC";
        item.id = id;
        item.text = text;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        return item;
    }

    // Pairs each item type with the field it edits. Type 17 reads an unsigned short although
    // tenths is signed; both are 16 bits wide and the 120 stored there reads the same either way.
    // Types without a value get 0, which is also the offset of number, the first field.
    static std::uint32_t OffsetFor(std::int16_t type)
    {
        switch (type) {
        case 1: case 5: return offsetof(Values, number);
        case 2: return offsetof(Values, length);
        case 3: return offsetof(Values, ulength);
        case 4: return offsetof(Values, wide);
        case 16: return offsetof(Values, utenths);
        case 17: case 18: return offsetof(Values, tenths);
        case 13: case 14: case 15: return offsetof(Values, text);
        default: return 0;
        }
    }

    // The item comes back without views. That leaves the test room to set a handler, a step or
    // entries before it calls CreateViews, and the label, unit and main panes can be asked for
    // only after that call.
    std::unique_ptr<DialogItem> MakeItem(std::int16_t type, std::uint16_t flags = kItemShowUnit,
                                         std::uint16_t id = kValueId)
    {
        auto item = std::make_unique<DialogItem>(&m_dialog, id, type, &m_values, OffsetFor(type),
                                                 0.0, 0.0, kUnitPicas, flags);
        item->SetCompanions(kLabelId, kUnitId);
        return item;
    }

    static void Type(HWND window, const char* keys)
    {
        // The characters are sent, not posted, so the pane has dealt with each one before the next
        // arrives. The cast to unsigned char keeps a character above 127 from being sign-extended
        // in wParam.
        for (const char* k = keys; *k; ++k)
            SendMessageA(window, WM_CHAR, static_cast<unsigned char>(*k), 0);
    }
    static std::pair<std::int32_t, std::int32_t> Selection(toolbox::Pane* pane)
    {
        std::int32_t start = 0;
        std::int32_t end = 0;
        // The cast is unchecked, so the pane passed in must really be a TextPane. The pair is
        // start and end, with end one past the last selected character.
        static_cast<toolbox::TextPane*>(pane)->GetSelection(&start, &end);
        return {start, end};
    }

    toolbox::ToolboxDialog m_dialog;
    Values m_values;
    std::int32_t m_platformKind = 0;
};

TEST_F(ToolboxItemsTest, ProgramPaneClassesAreRegisteredByName)
{
    // A pane made by name that no dialog has adopted belongs to the caller, hence the unique_ptr
    // here and the delete at the end of the test.
    std::unique_ptr<toolbox::Pane> pane(toolbox::CreatePaneByName("NumPane"));
    ASSERT_TRUE(toolbox::IsObjectConstructed(pane.get()));
    EXPECT_STREQ(pane->ClassName(), "NumPane");
    EXPECT_NE(dynamic_cast<toolbox::TextPane*>(pane.get()), nullptr);
    EXPECT_TRUE(toolbox::IsClassDerivedFrom("NumPane", "TextPane"));
    EXPECT_TRUE(toolbox::IsClassDerivedFrom("DisTxtPn", "FixTxtPn"));
    EXPECT_TRUE(toolbox::IsClassDerivedFrom("FixNumPn", "FixTxtPn"));
    EXPECT_STREQ(toolbox::BaseClassName("FramePn"), "Pane");

    // A FixNumPn reads its field's kinds from its template words.
    auto* fixed = static_cast<FixNumPn*>(toolbox::CreatePaneByName("FixNumPn"));
    ASSERT_TRUE(toolbox::IsObjectConstructed(fixed));
    const toolbox::ToolboxDialogItem* item = m_dialog.FindItem(30);
    ASSERT_NE(item, nullptr);
    // ReadTemplate has to come before Field is used: the words decide both the value type and the
    // kind the field is read in.
    fixed->ReadTemplate(item->words.data(), item->words.size());
    ASSERT_NE(fixed->Field(), nullptr);
    EXPECT_EQ(fixed->Field()->m_valueType, kMeasureValueShort);
    EXPECT_EQ(fixed->Field()->m_converter.ReadKind(), kMeasureShortLength);
    EXPECT_EQ(fixed->ParseKind(), kMeasureShortLength);
    delete fixed;
}

TEST_F(ToolboxItemsTest, TheFactoryMakesEachTypesPanes)
{
    struct Case {
        std::int16_t type;
        const char* className;
        std::int16_t valueType;   // -1: no measurement field
        std::int16_t kind;
    };
    // valueType is how the number is stored and kind is how its text is read, so the two vary
    // separately: types 16 and 17 share both, while type 18 is stored as a short and read in
    // thousandths. Type 12 is not in the table because it is made from a list of entries, after
    // the loop.
    const Case cases[] = {
        {0, "Pane", -1, 0},
        {1, "NumPane", kMeasureValueFloat, kMeasureFloat},
        {2, "NumPane", kMeasureValueShort, kMeasureShortLength},
        {3, "NumPane", kMeasureValueUShort, kMeasureUShortLength},
        {4, "NumPane", kMeasureValueLong, kMeasureLongLength},
        {5, "NumPane", kMeasureValueFloat, kMeasureFloat},
        {6, "PushButton", -1, 0},
        {7, "CheckBox", -1, 0},
        {8, "RadioButton", -1, 0},
        {9, "GroupBox", -1, 0},
        {10, "FixTxtPn", -1, 0},
        {11, "FixTxtPn", -1, 0},
        {13, "TypeAheadEdit", -1, 0},
        {16, "ComboBox", kMeasureValueUShort, kMeasureTenths},
        {17, "NumPane", kMeasureValueUShort, kMeasureTenths},
        {18, "NumPane", kMeasureValueShort, kMeasureThousandths},
    };
    std::vector<std::unique_ptr<DialogItem>> items;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto item = std::make_unique<DialogItem>(&m_dialog, static_cast<std::uint16_t>(100 + c.type),
                                                 c.type, &m_values, OffsetFor(c.type), 0.0, 0.0,
                                                 kUnitPicas, kItemShowUnit);
        ASSERT_EQ(item->CreateViews(), kNoErr);
        ASSERT_NE(item->MainView(), nullptr);
        EXPECT_STREQ(item->MainView()->ClassName(), c.className);
        if (c.valueType < 0) {
            EXPECT_EQ(item->Field(), nullptr);
        } else {
            ASSERT_NE(item->Field(), nullptr);
            EXPECT_EQ(item->Field()->m_valueType, c.valueType);
            EXPECT_EQ(item->Field()->m_converter.ReadKind(), c.kind);
        }
        // Types 6 to 11 show the placeholder's own text. Comparing two bools checks both
        // directions: a push button must show "text", and an edit of type 13 must not, as its
        // content comes from Values.
        const bool takesText = c.type >= 6 && c.type <= 11;
        EXPECT_EQ(item->MainView()->Text() == "text", takesText);
        // Keeps the item and its panes alive until the test ends, so the later types are created
        // while the earlier ones still exist in the dialog.
        items.push_back(std::move(item));
    }
    // The last two arguments come back as Selection and DefaultSecond. The 9 lies beyond the three
    // entries and is still kept as given.
    DialogItem popup(&m_dialog, 112, {"one", "two", "three"}, 1, 9);
    ASSERT_EQ(popup.CreateViews(), kNoErr);
    auto* list = dynamic_cast<toolbox::PopupListView*>(popup.MainView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Selection(), 1);
    EXPECT_EQ(list->DefaultSecond(), 9);
}

// Follows a commit from text to storage: the text is parsed to a length, the handler gets the old
// and new values, and the handler, not the item, writes the target here.
TEST_F(ToolboxItemsTest, CommitReadsBackByTypeAndTellsTheHandler)
{
    auto item = MakeItem(2);
    Recorder recorder;
    recorder.answer = 77;
    item->SetChangeHandler(&RecordShort, &recorder);
    ASSERT_EQ(item->CreateViews(), kNoErr);
    EXPECT_EQ(item->Field()->Unit(), kUnitPicas);
    // "1p6" is one pica and six points. At 240 to the pica a point is 20, so the result is 240 +
    // 120 = 360.
    item->MainView()->SetText("1p6");
    EXPECT_EQ(item->Commit(), 77);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.oldValue.number, 240);
    EXPECT_EQ(recorder.newValue.number, 360);
    EXPECT_EQ(m_values.length, 360);

    // A length times a length is not a length, so parsing fails before the handler is called and
    // the call count stays at 1.
    item->MainView()->SetText("1i*1i");
    EXPECT_EQ(item->Commit(), kErrMeasureLengthProduct);
    EXPECT_EQ(recorder.calls, 1);

    // Text items read their text; items without a value answer 200.
    auto text = MakeItem(13, 0, 113);
    ASSERT_EQ(text->CreateViews(), kNoErr);
    text->MainView()->SetText("Serif");
    ItemValue value;
    // ReadBack only fetches the value into the caller's ItemValue; this item has no change
    // handler.
    ASSERT_EQ(text->ReadBack(&value), kNoErr);
    EXPECT_EQ(value.text, "Serif");
    auto button = MakeItem(6, 0, 106);
    ASSERT_EQ(button->CreateViews(), kNoErr);
    EXPECT_EQ(button->Commit(), kErrItemNoValue);
}

// A nudge adds or subtracts one step and commits through the same handler as typed text. In units
// the length goes 240, 360, 240, 120 with a step of 120, half a pica.
TEST_F(ToolboxItemsTest, NudgeMovesByTheStepAndCommits)
{
    auto item = MakeItem(2);
    Recorder recorder;
    item->SetChangeHandler(&RecordShort, &recorder);
    item->SetStep(120);
    ASSERT_EQ(item->CreateViews(), kNoErr);
    const std::string start = item->MainView()->Text();
    ASSERT_EQ(item->Nudge(true), kNoErr);
    EXPECT_EQ(m_values.length, 360);
    EXPECT_EQ(recorder.oldValue.number, 240);
    // The shown text must change along with the stored value, or the next read of the pane would
    // bring back the old length.
    EXPECT_NE(item->MainView()->Text(), start);
    ASSERT_EQ(item->Nudge(false), kNoErr);
    ASSERT_EQ(item->Nudge(false), kNoErr);
    EXPECT_EQ(m_values.length, 120);

    // Built on placeholder 101 because the first item still occupies kValueId. The step is in the
    // item's own unit: 2.0 + 0.5 = 2.5.
    auto number = MakeItem(1, 0, 101);
    Recorder floats;
    number->SetChangeHandler(&RecordFloat, &floats);
    number->SetStep(0.5);
    ASSERT_EQ(number->CreateViews(), kNoErr);
    ASSERT_EQ(number->Nudge(true), kNoErr);
    EXPECT_FLOAT_EQ(m_values.number, 2.5f);
}

// Walks the states: 3 is editable, 4 hides the edit and shows the fixed twin, 1 shows the edit
// read-only and 0 hides the item with its label and unit. The value is carried across whenever the
// visible pane changes. The twin exists because kItemFixedTwin is among the flags.
TEST_F(ToolboxItemsTest, DisplayStateFourShowsTheValueInTheFixedTwin)
{
    auto item = MakeItem(2, kItemShowUnit | kItemFixedTwin);
    ASSERT_EQ(item->CreateViews(), kNoErr);
    ASSERT_NE(item->FixedTwin(), nullptr);
    auto* edit = static_cast<toolbox::TextPane*>(item->MainView());
    item->SetDisplayState(3);
    EXPECT_FALSE(edit->IsReadOnly());
    EXPECT_TRUE(edit->IsDirectEdit());
    // Kept to prove that entering state 4 copies the edit's text into the twin.
    const std::string shown = edit->Text();

    item->SetDisplayState(4);
    EXPECT_FALSE(IsWindowVisible(edit->Handle()));
    EXPECT_TRUE(IsWindowVisible(item->FixedTwin()->Handle()));
    EXPECT_EQ(item->FixedTwin()->Text(), shown);

    // Only the twin is changed here, to two picas. Leaving state 4 must then bring both the text
    // and the number back to the edit; a copy in the wrong direction, or none, would leave it at
    // 240.
    ASSERT_EQ(SetMeasureFieldShort(item->FixedTwin()->Field(), 480), kNoErr);
    item->SetDisplayState(1);
    EXPECT_TRUE(IsWindowVisible(edit->Handle()));
    EXPECT_FALSE(IsWindowVisible(item->FixedTwin()->Handle()));
    EXPECT_EQ(edit->Text(), item->FixedTwin()->Text());
    EXPECT_EQ(item->Field()->m_value, 480);
    EXPECT_TRUE(edit->IsReadOnly());

    item->SetDisplayState(0);
    EXPECT_FALSE(IsWindowVisible(edit->Handle()));
    EXPECT_FALSE(IsWindowVisible(item->Label()->Handle()));
    EXPECT_FALSE(IsWindowVisible(item->UnitView()->Handle()));
}

TEST_F(ToolboxItemsTest, CompanionsFollowTheItem)
{
    auto item = MakeItem(13, 0);
    ASSERT_EQ(item->CreateViews(), kNoErr);
    ASSERT_NE(item->Label(), nullptr);
    EXPECT_EQ(item->Label()->Text(), "Width");
    // An item of type 13 gives its label the same window colour as its main pane.
    EXPECT_EQ(item->Label()->Color(), COLOR_WINDOW);
    EXPECT_EQ(item->MainView()->Color(), COLOR_WINDOW);
    item->SendNotify();
    EXPECT_EQ(item->Label()->LastEventCode(), toolbox::kEventViewNotify);
    EXPECT_EQ(item->UnitView()->LastEventCode(), toolbox::kEventViewNotify);
    // The second and third arguments are for the label and the unit: 1 keeps the label enabled,
    // and -1 lets the unit follow the item, which is being disabled.
    item->SetEnabled(false, 1, -1);
    EXPECT_FALSE(item->MainView()->IsEnabled());
    EXPECT_TRUE(item->Label()->IsEnabled());
    EXPECT_FALSE(item->UnitView()->IsEnabled());
}

// Typing completes to the first entry that begins with the typed text and leaves the added part
// selected, so the next key replaces it. Order matters: "He" gives Helvetica because it stands
// before Hello.
TEST_F(ToolboxItemsTest, EditItemsTypeAhead)
{
    auto item = MakeItem(13, 0);
    item->SetEntries({"Alpha", "Helvetica", "Hello", "Bold+",
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"});
    ASSERT_EQ(item->CreateViews(), kNoErr);
    toolbox::Pane* edit = item->MainView();
    const HWND hwnd = edit->Handle();
    auto* text = static_cast<toolbox::TextPane*>(edit);
    // Puts the caret at the end, so that the next key is appended to the shown text instead of
    // landing in front of it or replacing a selection.
    const auto reset = [&](const char* shown) {
        edit->SetText(shown);
        const auto end = static_cast<std::int32_t>(std::strlen(shown));
        text->SetSelection(end, end);
    };

    reset("");
    Type(hwnd, "He");
    EXPECT_EQ(edit->Text(), "Helvetica");
    // Two characters were typed and the remaining seven of "Helvetica" are selected.
    EXPECT_EQ(Selection(edit), std::make_pair(2, 9));

    reset("");
    Type(hwnd, "H");   // the 'e' that follows is moved over, not typed again
    Type(hwnd, "e");
    EXPECT_EQ(edit->Text(), "Helvetica");
    EXPECT_EQ(Selection(edit), std::make_pair(2, 9));

    reset("");
    // The x replaces the selected "elvetica". No entry begins with "Hx", so nothing is added.
    Type(hwnd, "Hx");
    EXPECT_EQ(edit->Text(), "Hx");

    reset("");
    Type(hwnd, "B");
    // The trailing "+" of the entry "Bold+" is left out of the completion, so the selection ends
    // at 4 and not at 5.
    EXPECT_EQ(edit->Text(), "Bold");
    EXPECT_EQ(Selection(edit), std::make_pair(1, 4));

    // The 25th typed character still completes; beyond it the text stays as typed.
    reset("ABCDEFGHIJKLMNOPQRSTUVWX");
    Type(hwnd, "Y");
    EXPECT_EQ(edit->Text(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    reset("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    Type(hwnd, "1");
    EXPECT_EQ(edit->Text(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1");
}

TEST_F(ToolboxItemsTest, DisabledDisTxtPnDrawsEmbossed)
{
    // Counts the pixels of exactly one colour in the client area. It reads what is on the window,
    // so the window must have been painted before the call.
    const auto count = [](HWND window, COLORREF colour) {
        RECT client{};
        GetClientRect(window, &client);
        const HDC dc = GetDC(window);
        int found = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                found += GetPixel(dc, x, y) == colour ? 1 : 0;
        ReleaseDC(window, dc);
        return found;
    };
    auto* enabled = static_cast<DisTxtPn*>(toolbox::CreatePaneByName("DisTxtPn"));
    auto* disabled = static_cast<DisTxtPn*>(toolbox::CreatePaneByName("DisTxtPn"));
    ASSERT_TRUE(toolbox::IsObjectConstructed(enabled));
    ASSERT_TRUE(toolbox::IsObjectConstructed(disabled));
    for (DisTxtPn* pane : {enabled, disabled}) {
        pane->SetColor(COLOR_BTNFACE);
        pane->SetAlignment(1);
    }
    // Disabled before Create, so its first painting is already the disabled one.
    disabled->Enable(false);
    ASSERT_EQ(enabled->Create(m_dialog.Handle(), 50, {8, 90, 150, 116}, "Enabled WM"), kNoErr);
    ASSERT_EQ(disabled->Create(m_dialog.Handle(), 51, {8, 120, 150, 146}, "Disabled WM"), kNoErr);
    // Once adopted, the panes are left to the dialog: the test deletes neither, unlike the
    // FixNumPn it made and kept to itself.
    ASSERT_EQ(m_dialog.AdoptPane(enabled), kNoErr);
    ASSERT_EQ(m_dialog.AdoptPane(disabled), kNoErr);
    // Forces the pending paint now; without it the pixel counts could be taken from a window that
    // has not drawn its text yet.
    UpdateWindow(m_dialog.Handle());

    const COLORREF hilight = GetSysColor(COLOR_3DHILIGHT);
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    // If the highlight equalled the face colour, the plain background would be counted as
    // highlight and the embossing check would pass with no embossing drawn.
    ASSERT_NE(hilight, GetSysColor(COLOR_BTNFACE));
    // Embossed text is drawn in two colours, a highlight and a grey, while the enabled pane must
    // show no highlight at all. The limit of 10 only asks for visible text, as the exact count
    // depends on the font.
    EXPECT_GT(count(disabled->Handle(), hilight), 10);
    EXPECT_GT(count(disabled->Handle(), grey), 10);
    EXPECT_EQ(count(enabled->Handle(), hilight), 0);
    EXPECT_GT(count(enabled->Handle(), GetSysColor(COLOR_WINDOWTEXT)), 10);

    const char* build = std::getenv("LC_BUILD_DIR");
    // The picture goes below LC_BUILD_DIR, or below the test framework's temporary folder when the
    // variable is not set. The folder has to exist before the file is saved; an existing one is no
    // error.
    const std::filesystem::path folder =
        std::filesystem::path(build != nullptr ? build : ::testing::TempDir()) / "screenshots";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "panes.png").string();
    EXPECT_EQ(lc::win::SaveWindowPng(m_dialog.Handle(), path.c_str()), kNoErr);
}

}  // namespace
}  // namespace lc
