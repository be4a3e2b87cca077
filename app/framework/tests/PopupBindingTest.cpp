// Pop-ups bound to the program's POPUP_INFO records of the Korean resource library, and the
// item calls on a dialog's context: the binding's window properties, selections by force and
// by kPopupLastItem, and texts read into buffers too small for them.
#include "app/framework/PopupLists.h"

#include "app/framework/tests/DialogFixture.h"
#include "app/framework/tests/PopupEntries.h"
#include "app/framework/tests/TestLanguages.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Templates.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives real combo box controls and reads the results back from three places: return codes, the
// window properties that a binding keeps on the control, and the list's own entries.
// PopupBindingTest calls the pop-up functions directly on a context whose dialog has a procedure
// that does almost nothing. PopupSampleTest and LanguagePopupTest build on it with a bitmap to
// draw into and with registered languages. PopupNotifyTest and ModalPopupTest go through the
// dialog dispatcher instead and collect what the dialog procedure hears in g_events, which they
// clear before use. Pop-up entries count from 1 in the functions under test, with 0 for none, but
// from 0 in combo box messages and drawing records.
constexpr int kPopup = 11;
constexpr int kOther = 12;
constexpr int kButton = 13;
constexpr int kMissing = 14;

// TRUE for WM_INITDIALOG lets the dialog manager set the initial focus, and FALSE leaves other
// messages to its default handling. No pop-up message is passed on from here, so tests on this
// dialog call the pop-up functions themselves.
INT_PTR QuietProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The properties are keyed by atom, not by string, hence MAKEINTATOM. GetPropA gives 0 for a
// property that is absent, so a result of 0 means either unset or set to zero.
std::uint32_t Prop(HWND window, WORD atom)
{
    return static_cast<std::uint32_t>(GetPropA(window, MAKEINTATOM(atom)));
}

// WM_DRAWITEM's record for entry `position` of pop-up 11.
DRAWITEMSTRUCT ItemToDraw(HWND popup, HDC dc, int position, UINT action, UINT state, RECT rect)
{
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = kPopup;
    // A position of -1 turns into the largest UINT, the item number Windows uses for the empty
    // field of a combo box.
    item.itemID = static_cast<UINT>(position);
    item.itemAction = action;
    item.itemState = state;
    item.hwndItem = popup;
    item.hDC = dc;
    item.rcItem = rect;
    return item;
}

// A dialog with pop-up 11 of `style`, an editable pop-up 12, a button (13) and no item 14.
lc::DialogTemplate PopupsDialog(DWORD style)
{
    lc::DialogTemplate dialog;
    // Without WS_VISIBLE a modeless dialog made from this template stays hidden, though its items
    // carry the visible style. The tests need the controls' state, not a picture on the screen.
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog.cx = 200;
    dialog.cy = 100;
    dialog.caption = "Popups";
    // The combo boxes' heights (80 and 60) cover the dropped list as well as the field. `style`
    // reaches pop-up 11 only, so pop-up 12 stays a plain editable one whatever the caller asks
    // for.
    dialog.items = {
        {WS_VISIBLE | WS_TABSTOP | style, kPopup, "COMBOBOX", 5, 5, 120, 80, ""},
        {WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, kOther, "COMBOBOX", 5, 25, 120, 60, ""},
        {WS_VISIBLE | WS_TABSTOP, kButton, "BUTTON", 5, 70, 50, 14, "OK"},
    };
    return dialog;
}

// A modeless dialog with two pop-ups (11, 12), a button (13) and no item 14, on a context.
class PopupBindingTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function only. Without this check
        // the dialog would be created on a fixture that is half set up.
        if (HasFatalFailure())
            return;
        const lc::DialogTemplate dialog = PopupsDialog(CBS_DROPDOWNLIST);
        // The context is never pushed on the dialog stack here. Its window is filled in by hand,
        // which is all that these tests give the pop-up functions to find their items by.
        m_context.window = CreateDialogIndirectParamA(0, &dialog, DialogMainWindow(), QuietProc, 0);
        ASSERT_NE(m_context.window, 0u);
        m_popup = GetDlgItem(m_context.window, kPopup);
    }

    // Reads whichever control m_popup names at the moment. A test that wants the entries of pop-up
    // 12 points m_popup there first.
    std::vector<std::string> Entries() const { return popuptest::Entries(m_popup); }
    // Appends in the order given, so the first text becomes entry 1. A failed assertion leaves
    // this helper only; the calling test goes on.
    void Fill(const std::vector<const char*>& texts)
    {
        for (const char* text : texts)
            ASSERT_EQ(InsertPopupItem(&m_context, kPopup, kPopupLastItem, text), kPopupOk);
    }

    DialogContext m_context{};
    HWND m_popup = 0;
};

// ---- binding -------------------------------------------------------------------------------

struct BindingCase {
    // Name of the POPUP_INFO record, as passed to LoadPopupInfo.
    const char* name;
    // Expected window properties after binding, in 32 bits as Prop returns them.
    std::uint32_t value, typed, count, samples, kind;
    // Entries expected in the list. This is separate from the count property: "linepop" has a
    // count of 12 but 19 entries, and "pagesize" a count of 7 but 21.
    int entries;
};
// kind 0: property 11 is not set.
constexpr BindingCase kBindings[] = {
    {"linepop", 0, 0, 12, 1, kPopupSampleLines, 19},
    {"topline", 0, 0, 12, 1, kPopupSampleLines, 19},     // flags 0x4 bind as LINEPOP's 0x5
    {"BottomLine", 0, 0, 12, 1, kPopupSampleLines, 19},  // names match in any case
    {"shadepop", 0, 0, 12, 1, kPopupSampleShades, 12},
    {"lstylpop", 0, 0, 12, 1, kPopupSampleLineStyles, 9},
    {"layercolor", 0, 0, 28, 1, kPopupSampleColours, 28},
    {"size", 0, 1, 13, 0, 0, 13},
    {"gifcolor", 6, 0, 7, 0, 0, 7},
    {"pagesize", 0, 0, 7, 0, 0, 21},   // the 20 sizes of the page-size table and custom
    {"resolut", 0, 0, 12, 0, 0, 12},
};

// Binds the records one after another to the same control. This works only because a round ends by
// freeing the binding and the next begins by emptying the list.
TEST_F(PopupBindingTest, ARecordSetsTheTabledPropertiesAndFillsTheList)
{
    for (const BindingCase& c : kBindings) {
        SCOPED_TRACE(c.name);
        // FreePopupInfo leaves the entries behind, so the list is emptied here to make the entry
        // count below that of this record alone.
        ASSERT_EQ(ClearPopupItems(&m_context, kPopup), kPopupOk);
        ASSERT_EQ(LoadPopupInfo(&m_context, kPopup, c.name), kPopupOk);
        EXPECT_EQ(Prop(m_popup, kPopupPropValue), c.value);
        EXPECT_EQ(Prop(m_popup, kPopupPropTyped), c.typed);
        EXPECT_EQ(Prop(m_popup, kPopupPropCount), c.count);
        EXPECT_EQ(Prop(m_popup, kPopupPropSamples), c.samples);
        EXPECT_EQ(Prop(m_popup, kPopupPropSampleKind), c.kind);
        EXPECT_EQ(Prop(m_popup, kPopupPropDropCountdown), 0u);
        EXPECT_EQ(Prop(m_popup, kPopupPropPending), 0u);
        // GetMenuItemCount gives -1 for a handle that is no menu, so a count above 0 shows that
        // the property holds a live menu with items in it.
        EXPECT_GT(GetMenuItemCount(Prop(m_popup, kPopupPropMenu)), 0);
        EXPECT_EQ(static_cast<int>(Entries().size()), c.entries);
        // The value property and the list's selection are separate at this point: "gifcolor"
        // starts with a value of 6, yet no entry is selected.
        EXPECT_EQ(GetPopupSel(&m_context, kPopup), 0) << "the initial value selects nothing";
        FreePopupInfo(&m_context, kPopup);
    }
}

// Entries() counts from 0, so the page size numbered 5 is found at index 4 and number 7 at index
// 6.
TEST_F(PopupBindingTest, ThePageSizesAndResolutionsAreInTheirDialogsOrder)
{
    ASSERT_EQ(LoadPopupInfo(&m_context, kPopup, "pagesize"), kPopupOk);
    EXPECT_EQ(Entries()[4], "A4") << "entry 5, 11906 x 16838";
    EXPECT_EQ(Entries()[6], "A6") << "entry 7, 5953 x 8391";
    ASSERT_EQ(LoadPopupInfo(&m_context, kOther, "resolut"), kPopupOk);
    // Both pop-ups are bound at once on one context. Moving m_popup makes Entries() read the
    // resolutions in pop-up 12 instead of the page sizes in 11.
    m_popup = GetDlgItem(m_context.window, kOther);
    EXPECT_EQ(Entries().front(), "72");
    EXPECT_EQ(Entries().back(), "2540");
}

TEST_F(PopupBindingTest, FreeingLetsTheMenuAndEveryPropertyGo)
{
    ASSERT_EQ(LoadPopupInfo(&m_context, kPopup, "linepop"), kPopupOk);
    // The handle has to be taken before the binding is freed, since the property that holds it
    // goes too and the menu could no longer be asked about.
    const HMENU menu = Prop(m_popup, kPopupPropMenu);
    FreePopupInfo(&m_context, kPopup);
    EXPECT_EQ(GetMenuItemCount(menu), -1) << "destroyed";
    for (const WORD atom : {kPopupPropValue, kPopupPropTyped, kPopupPropMenu, kPopupPropCount,
                            kPopupPropSamples, kPopupPropSampleKind, kPopupPropDropCountdown,
                            kPopupPropPending})
        EXPECT_EQ(GetPropA(m_popup, MAKEINTATOM(atom)), 0u) << atom;
    EXPECT_EQ(Entries().size(), 19u) << "the entries stay";
    // An item that does not exist must be passed over quietly. There is no result to compare; the
    // call only has to return.
    FreePopupInfo(&m_context, kMissing);
}

// Goes through a record name that is not there, a control that is no combo box, an item that is
// not there, a null name and a null context. The empty list at the end shows that a failed binding
// adds no entries.
TEST_F(PopupBindingTest, BindingFailsForWhatIsMissing)
{
    EXPECT_EQ(LoadPopupInfo(&m_context, kPopup, "nextcolor"), kPopupFailed) << "no such record";
    EXPECT_EQ(LoadPopupInfo(&m_context, kButton, "size"), kPopupFailed);
    EXPECT_EQ(LoadPopupInfo(&m_context, kMissing, "size"), kPopupFailed);
    EXPECT_EQ(LoadPopupInfo(&m_context, kPopup, nullptr), kPopupFailed);
    EXPECT_EQ(LoadPopupInfo(nullptr, kPopup, "size"), kPopupFailed);
    EXPECT_TRUE(Entries().empty());
}

// ---- entries and the selection -------------------------------------------------------------

TEST_F(PopupBindingTest, TheLastItemIndexInsertsAtTheEndAndDeletesTheLast)
{
    // With "a" and "b" in the list, position 1 puts "first" before them. Position 4, one past the
    // three entries there are then, still counts as a valid place and appends "end". Deleting the
    // last item takes "end" away, and deleting item 1 takes "first", which leaves the two original
    // entries.
    Fill({"a", "b"});
    EXPECT_EQ(InsertPopupItem(&m_context, kPopup, 1, "first"), kPopupOk);
    EXPECT_EQ(InsertPopupItem(&m_context, kPopup, 4, "end"), kPopupOk);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"first", "a", "b", "end"}));
    EXPECT_EQ(DeletePopupItem(&m_context, kPopup, kPopupLastItem), kPopupOk);
    EXPECT_EQ(DeletePopupItem(&m_context, kPopup, 1), kPopupOk);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b"}));

    // For two entries the plain insert positions run from 1 to 3. That -1 fails shows that
    // kPopupLastItem is a value of its own and not just any negative number.
    for (const int position : {0, -1, 4})
        EXPECT_EQ(InsertPopupItem(&m_context, kPopup, position, "x"), kPopupFailed) << position;
    EXPECT_EQ(InsertPopupItem(&m_context, kPopup, 1, nullptr), kPopupFailed);
    // Deleting has a narrower range than inserting: with two entries only 1 and 2 exist, so 3
    // fails here although it would be a valid place to insert.
    for (const int index : {0, 3})
        EXPECT_EQ(DeletePopupItem(&m_context, kPopup, index), kPopupFailed) << index;
    EXPECT_EQ(InsertPopupItem(&m_context, kButton, 1, "x"), kPopupFailed);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b"}));
}

// One call of SetPopupSel with its starting point. The test first selects `before` by force, then
// calls with `index` and `force` and expects `after`; the three positions count from 1, with 0 for
// no selection.
struct SelCase {
    int before;   // selected first (0 none)
    int index;
    int force;
    int after;
    const char* what;
};
// The rows run on three entries. Without force the call can only take a selection away: {2, 2, 0,
// 0} clears entry 2 because it is the selected one, while {2, 3, 0, 2} names another entry and
// leaves 2 selected. With force, 0 clears and 4, past the end, is ignored.
constexpr SelCase kSelections[] = {
    {1, kPopupLastItem, 1, 3, "the last item"},
    {2, 0, 1, 0, "index 0 with force selects nothing"},
    {2, 2, 0, 0, "without force the selected item is cleared"},
    {2, 3, 0, 2, "without force another item changes nothing"},
    {0, 1, 0, 0, "without force nothing is selected either"},
    {3, kPopupLastItem, 0, 0, "without force the last item, selected, is cleared"},
    {2, 4, 1, 2, "an index past the entries changes nothing"},
};

TEST_F(PopupBindingTest, SetPopupSelForcesOrClearsTheSelectedItem)
{
    Fill({"a", "b", "c"});
    for (const SelCase& c : kSelections) {
        SCOPED_TRACE(c.what);
        // Each row sets its own start by force, so no row depends on what the one before it left;
        // a `before` of 0 clears the selection.
        ASSERT_EQ(SetPopupSel(&m_context, kPopup, c.before, 1), kPopupOk);
        // The result is kPopupOk in every row, including the one with index 4. A caller learns
        // whether the selection moved from GetPopupSel, not from this code.
        EXPECT_EQ(SetPopupSel(&m_context, kPopup, c.index, c.force), kPopupOk);
        EXPECT_EQ(GetPopupSel(&m_context, kPopup), c.after);
        // The value property has to follow the control's selection, also back to 0 when the
        // selection is cleared.
        EXPECT_EQ(Prop(m_popup, kPopupPropValue), static_cast<std::uint32_t>(c.after));
    }
    ASSERT_EQ(ClearPopupSel(&m_context, kPopup), kPopupOk);
    EXPECT_EQ(GetPopupSel(&m_context, kPopup), 0);
    EXPECT_EQ(ClearPopupItems(&m_context, kPopup), kPopupOk);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(SetPopupSel(&m_context, kMissing, 1, 1), kPopupFailed);
    // For a control that is not a pop-up the answer is 0, the same as for a pop-up with nothing
    // selected.
    EXPECT_EQ(GetPopupSel(&m_context, kButton), 0);
}

TEST_F(PopupBindingTest, TheWindowCallsSeeTheSameValue)
{
    Fill({"a", "b"});
    // This overload takes the window's number in place of the context. Its last argument does not
    // act like `force` above: a 0 there with nothing selected would leave nothing selected,
    // whereas here entry 2 becomes selected.
    SetPopupSel(static_cast<std::uint32_t>(m_context.window), kPopup, 2, 0);
    EXPECT_EQ(GetPopupSel(&m_context, kPopup), 2);
    EXPECT_EQ(Prop(m_popup, kPopupPropValue), 2u);
}

// ---- texts ---------------------------------------------------------------------------------

TEST_F(PopupBindingTest, ATextLongerThanItsBufferIsCutOnACharacter)
{
    // "ab" and the two double-byte characters of code page 949 for "가나".
    Fill({"abcdef", "ab\xB0\xA1\xB3\xAA"});
    char buffer[32];
    // The buffer is filled with a mark before the calls so that bytes which were not written can
    // be told from bytes written as zero.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetPopupText(&m_context, kPopup, buffer, 4), 0) << "nothing selected";
    EXPECT_EQ(buffer[0], '#') << "the buffer untouched";

    struct Case {
        // `size` is the buffer size passed in, with room for the terminator; `length` is the
        // expected result, without it.
        int entry, size, length;
        const char* text;
    };
    // A size of 4 leaves 3 bytes for text. "abcdef" gives "abc", but in entry 2 the third byte
    // would be the first half of a double-byte character, so the copy stops at "ab" with length 2.
    // With a size of 5 the whole character fits and the length is 4. A size of 1 holds the
    // terminator alone.
    for (const Case& c : {Case{1, 4, 3, "abc"}, Case{1, 16, 6, "abcdef"}, Case{1, 1, 0, ""},
                          Case{2, 4, 2, "ab"}, Case{2, 5, 4, "ab\xB0\xA1"}}) {
        SCOPED_TRACE(testing::Message() << c.entry << " into " << c.size);
        ASSERT_EQ(SetPopupSel(&m_context, kPopup, c.entry, 1), kPopupOk);
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetPopupText(&m_context, kPopup, buffer, c.size), c.length);
        EXPECT_STREQ(buffer, c.text);
        // The sizes go up to 16 in a buffer of 32, so the byte just after the stated size can be
        // read and must still be the mark.
        EXPECT_EQ(buffer[c.size], '#') << "nothing written past the buffer";
    }
    // Entry 2 is still selected from the last round, so this 0 comes from the buffer size and not
    // from a missing selection.
    EXPECT_EQ(GetPopupText(&m_context, kPopup, buffer, 0), 0);
}

// The combo box's own searches, CB_FINDSTRING and CB_FINDSTRINGEXACT, ignore case and would find
// "Auto" at entry 1 when asked for "auto". The expected 2 therefore needs a comparison of its own.
// "aut" begins all three texts if case is ignored, yet must give 0 for not found.
TEST_F(PopupBindingTest, FindPopupItemComparesWholeTextsWithCase)
{
    Fill({"Auto", "auto", "autos"});
    EXPECT_EQ(FindPopupItem(&m_context, kPopup, "auto"), 2);
    EXPECT_EQ(FindPopupItem(&m_context, kPopup, "Auto"), 1);
    EXPECT_EQ(FindPopupItem(&m_context, kPopup, "aut"), 0);
    EXPECT_EQ(FindPopupItem(&m_context, kPopup, nullptr), 0);
    EXPECT_EQ(FindPopupItem(&m_context, kButton, "OK"), 0);
}

// ---- samples -------------------------------------------------------------------------------

// An item of a bound pop-up drawn into a colour bitmap of kWidth x kHeight, read back by pixel.
class PopupSampleTest : public PopupBindingTest {
protected:
    // Wide enough that the left half (columns 0 to 127) holds the text and the right half can be
    // probed for the sample alone.
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 20;

    void SetUp() override
    {
        PopupBindingTest::SetUp();
        if (HasFatalFailure())
            return;
        const HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(display, 0u);
        // The bitmap is made from the display's context because one made from a new memory context
        // would be monochrome, and the system colours could not be read back from it.
        m_bitmap = CreateCompatibleBitmap(display, kWidth, kHeight);
        DeleteDC(display);
        m_dc = CreateCompatibleDC(0);
        ASSERT_NE(m_bitmap, 0u);
        ASSERT_NE(m_dc, 0u);
        // The object that was selected before is kept so that TearDown can put it back.
        m_previous = SelectObject(m_dc, m_bitmap);
    }
    void TearDown() override
    {
        // The bitmap has to be out of the context before it is deleted, since GDI does not delete
        // a bitmap that is still selected. The base fixture goes last because the dialog belongs
        // to it.
        SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
        PopupBindingTest::TearDown();
    }

    // Draws entry `position` (0-based) entire; the dialog's answer.
    INT_PTR Draw(int position, UINT state = 0, UINT action = ODA_DRAWENTIRE)
    {
        const RECT black{0, 0, kWidth, kHeight};
        // Every drawing starts from black, so a pixel that the call leaves alone reads as RGB(0,
        // 0, 0) and nothing remains from an earlier drawing.
        FillRect(m_dc, &black, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const DRAWITEMSTRUCT item =
            ItemToDraw(m_popup, m_dc, position, action, state, RECT{0, 0, kWidth, kHeight});
        // Called directly with the arguments of a WM_DRAWITEM message, since QuietProc would not
        // pass such a message on.
        return PopupDrawItem(m_context.window, WM_DRAWITEM, kPopup, &item, &m_context);
    }
    // Only the exact window text colour counts as ink. Background, highlight and blended pixels do
    // not.
    bool Ink(int x, int y) const { return GetPixel(m_dc, x, y) == GetSysColor(COLOR_WINDOWTEXT); }
    // Pixels of ink in columns [from, kWidth).
    int InkFrom(int from) const
    {
        int count = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = from; x < kWidth; ++x)
                count += Ink(x, y) ? 1 : 0;
        return count;
    }
    // Whether the dashes right of column `from` are round: the rows of the band are not all
    // the same, as a band of rectangles' rows are (its corners are cut).
    bool DashesAreRound(int from) const
    {
        // Turns each row into a string of '#' and '.' and keeps only rows with ink, so the blank
        // space above and below the band does not count as a difference. A band of rectangles
        // repeats one string such as "##..##..", while a cut corner makes the top row something
        // like ".#...#..". With no ink at all the answer is false, which is why the caller checks
        // for ink first.
        std::vector<std::string> rows;
        for (int y = 0; y < kHeight; ++y) {
            std::string row;
            for (int x = from; x < kWidth; ++x)
                row += Ink(x, y) ? '#' : '.';
            if (row.find('#') != std::string::npos)
                rows.push_back(row);
        }
        for (const std::string& row : rows)
            if (row != rows.front())
                return true;
        return false;
    }

    HBITMAP m_bitmap = 0;
    HDC m_dc = 0;
    HGDIOBJ m_previous = 0;
};

TEST_F(PopupSampleTest, TheLastLineAndLineStyleDrawRoundDots)
{
    struct Case {
        const char* name;
        // Counts from 0, as in a drawing record: 18 is the last of the 19 "linepop" entries.
        int position;
        bool round;
    };
    // The band of a line sample starts after its text: probe the right half only.
    for (const Case c : {Case{"linepop", 18, true}, Case{"linepop", 17, false},
                         Case{"lstylpop", 7, true}, Case{"lstylpop", 6, false}}) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.position);
        ASSERT_EQ(LoadPopupInfo(&m_context, kPopup, c.name), kPopupOk);
        EXPECT_EQ(Draw(c.position), TRUE);
        EXPECT_GT(InkFrom(kWidth / 2), 0) << "a band is drawn";
        EXPECT_EQ(DashesAreRound(kWidth / 2), c.round);
        // Both steps are needed before the next record is bound: the first removes the binding,
        // the second the entries that it leaves in the list.
        FreePopupInfo(&m_context, kPopup);
        ASSERT_EQ(ClearPopupItems(&m_context, kPopup), kPopupOk);
    }
}

// The right half of the item tells a sample from a text. The first three entries of "linepop" put
// ink on the left only, while entry 4 reaches the right half as well.
TEST_F(PopupSampleTest, ItemsWithoutASampleDrawTheirTextAloneOrNothing)
{
    ASSERT_EQ(LoadPopupInfo(&m_context, kPopup, "linepop"), kPopupOk);
    for (const int position : {0, 1, 2}) {
        Draw(position);
        EXPECT_EQ(InkFrom(kWidth / 2), 0) << position;
        EXPECT_GT(InkFrom(0), 0) << position << ": its text";
    }
    Draw(4);
    EXPECT_GT(InkFrom(kWidth / 2), 0) << "a solid line";
    FreePopupInfo(&m_context, kPopup);
    ASSERT_EQ(ClearPopupItems(&m_context, kPopup), kPopupOk);

    ASSERT_EQ(LoadPopupInfo(&m_context, kPopup, "lstylpop"), kPopupOk);
    // Position 8 is the ninth and last entry. Not even a text is drawn for it, so the whole width
    // is checked for ink.
    Draw(8);
    EXPECT_EQ(InkFrom(0), 0) << "line style 8: nothing";
    // The bitmap was black before the call, so finding the window colour here shows that the item
    // was handled and its background painted.
    EXPECT_EQ(GetPixel(m_dc, 3, 3), GetSysColor(COLOR_WINDOW)) << "the background is filled";
    Draw(0, ODS_SELECTED);
    EXPECT_EQ(GetPixel(m_dc, 0, 0), GetSysColor(COLOR_HIGHLIGHT));
    FreePopupInfo(&m_context, kPopup);
}

// FALSE says that the item was not handled, TRUE with an unchanged bitmap that it was handled
// without painting. The pixel at (3, 3) keeps the black that Draw laid down in both cases.
TEST_F(PopupSampleTest, WhatIsNotDrawnIsLeftAlone)
{
    ASSERT_EQ(LoadPopupInfo(&m_context, kPopup, "linepop"), kPopupOk);
    EXPECT_EQ(Draw(-1), FALSE) << "the empty field";
    EXPECT_EQ(GetPixel(m_dc, 3, 3), RGB(0, 0, 0));
    // Position 4 puts ink on the bitmap when drawn entire. Here the action is a change of focus
    // and the state has no focus flag, so nothing may be painted.
    EXPECT_EQ(Draw(4, 0, ODA_FOCUS), TRUE) << "focus leaving";
    EXPECT_EQ(GetPixel(m_dc, 3, 3), RGB(0, 0, 0));
    FreePopupInfo(&m_context, kPopup);
    ASSERT_EQ(ClearPopupItems(&m_context, kPopup), kPopupOk);
    ASSERT_EQ(LoadPopupInfo(&m_context, kPopup, "size"), kPopupOk);
    Draw(1);
    EXPECT_EQ(InkFrom(0), 0) << "a pop-up without samples fills its background only";
    FreePopupInfo(&m_context, kPopup);
}

// ---- notifications through the dialog dispatcher -------------------------------------------

struct HeardEvent {
    // The wParam of the WM_COMMAND message: the item in the low word, the notification code in the
    // high word.
    std::uintptr_t event;
    // Taken from the context during the call, because the context is shared by later events and
    // would not keep it.
    std::int16_t subEvent;
};
std::vector<HeardEvent> g_events;

std::int16_t HearingProc(DialogContext* context, void*, std::uintptr_t event)
{
    // Event 0 is the call that BindingProc below uses for its set-up. It is no notification and is
    // left out of the record.
    if (event != 0)
        g_events.push_back({event, context->subEvent});
    return kDlgHandled;
}

// A framework dialog run by dlgDispatch (modeless, so that the test sends its messages): the
// line pop-up 11 and the plain pop-up 12.
class PopupNotifyTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        ResetDialogStack();
        g_events.clear();
        const lc::DialogTemplate dialog = PopupsDialog(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                                                       CBS_HASSTRINGS | WS_VSCROLL);
        m_context.procedure = HearingProc;
        // The dialog is created with a parameter of 0, so the pushed context is what dlgDispatch
        // has to work with. It therefore has to be on the stack, with its procedure set, before
        // creation sends the first messages.
        ASSERT_EQ(PushDialogContext(&m_context), &m_context);
        m_dialog = CreateDialogIndirectParamA(0, &dialog, DialogMainWindow(), dlgDispatch, 0);
        ASSERT_NE(m_dialog, 0u);
        // Binding waits until the dialog exists because the properties and entries live on its
        // controls.
        ASSERT_EQ(LoadPopupInfo(&m_context, kPopup, "linepop"), kPopupOk);
        ASSERT_EQ(LoadPopupInfo(&m_context, kOther, "size"), kPopupOk);
        // Whatever the creation and the two bindings made the procedure hear is dropped, so the
        // tests count only their own notifications.
        g_events.clear();
    }
    void TearDown() override
    {
        // The bindings are freed first, while the context is still on the stack, and the base
        // fixture is taken down last.
        FreePopupInfo(&m_context, kPopup);
        FreePopupInfo(&m_context, kOther);
        ResetDialogStack();
        DialogFixture::TearDown();
    }
    // Sends the dialog the message that the control would send it. The control's state does not
    // change by this; a test sets that separately.
    void Notify(int item, WORD code)
    {
        SendMessageA(m_dialog, WM_COMMAND, MAKEWPARAM(item, code),
                     static_cast<LPARAM>(GetDlgItem(m_dialog, item)));
    }
    // The rectangle and the context hardly matter here. What the dispatcher is to notice is the
    // action ODA_FOCUS together with the focus state, for pop-up 11.
    void DrawFocus(int position)
    {
        const HDC dc = CreateCompatibleDC(0);
        DRAWITEMSTRUCT item = ItemToDraw(GetDlgItem(m_dialog, kPopup), dc, position, ODA_FOCUS,
                                         ODS_FOCUS | ODS_SELECTED, RECT{0, 0, 120, 16});
        SendMessageA(m_dialog, WM_DRAWITEM, kPopup, reinterpret_cast<LPARAM>(&item));
        DeleteDC(dc);
    }

    DialogContext m_context{};
    HWND m_dialog = 0;
};

TEST_F(PopupNotifyTest, AChangeWhileALineListIsDownWaitsForTwoFocusDrawings)
{
    const HWND popup = GetDlgItem(m_dialog, kPopup);
    Notify(kPopup, CBN_DROPDOWN);
    EXPECT_EQ(Prop(popup, kPopupPropDropCountdown), 2u);
    // CB_SETCURSEL moves the selection without any notification, so the change has to be announced
    // by hand on the next line.
    SendMessageA(popup, CB_SETCURSEL, 5, 0);
    Notify(kPopup, CBN_SELCHANGE);
    EXPECT_TRUE(g_events.empty()) << "the change waits";
    EXPECT_EQ(Prop(popup, kPopupPropPending), 1u);
    // Opening the list set the countdown to 2, and the announced change is held as pending. The
    // first focus drawing must not release it; the second does, and the procedure then hears the
    // original CBN_SELCHANGE.
    DrawFocus(5);
    EXPECT_TRUE(g_events.empty()) << "after one focus drawing";
    DrawFocus(5);
    ASSERT_EQ(g_events.size(), 1u) << "after the second";
    EXPECT_EQ(g_events[0].event, MAKEWPARAM(kPopup, CBN_SELCHANGE));
    EXPECT_EQ(g_events[0].subEvent, kSubPopupSelection);
    // The message selected index 5, counted from 0; the value property counts from 1 and so holds
    // 6.
    EXPECT_EQ(Prop(popup, kPopupPropValue), 6u);
    EXPECT_EQ(Prop(popup, kPopupPropPending), 0u);
    // Once the change has been passed on nothing is pending, so a further focus drawing must not
    // repeat it.
    DrawFocus(5);
    EXPECT_EQ(g_events.size(), 1u) << "once only";
}

// "size" has no samples, so opening its list starts no countdown and the change is heard without
// any drawing. Index 2 is stored as value 3.
TEST_F(PopupNotifyTest, APlainPopUpPassesTheChangeAtOnce)
{
    const HWND popup = GetDlgItem(m_dialog, kOther);
    Notify(kOther, CBN_DROPDOWN);
    EXPECT_EQ(Prop(popup, kPopupPropDropCountdown), 0u);
    SendMessageA(popup, CB_SETCURSEL, 2, 0);
    Notify(kOther, CBN_SELCHANGE);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].event, MAKEWPARAM(kOther, CBN_SELCHANGE));
    EXPECT_EQ(g_events[0].subEvent, kSubPopupSelection);
    EXPECT_EQ(Prop(popup, kPopupPropValue), 3u);
    // The wait comes from the opened list, not from the samples alone: pop-up 11 was never opened
    // in this test, so its change is passed on immediately.
    Notify(kPopup, CBN_SELCHANGE);
    EXPECT_EQ(g_events.size(), 2u) << "a line list not dropped down passes too";
}

TEST_F(PopupNotifyTest, ListItemsAreMeasuredTwoPixelsTallerThanTheField)
{
    // An item number of -1 asks for the height of the field, 0 for that of a list entry. Both
    // heights start at 0, so a positive result must have been filled in by the dispatcher.
    MEASUREITEMSTRUCT field{ODT_COMBOBOX, kPopup, static_cast<UINT>(-1), 0, 0, 0};
    MEASUREITEMSTRUCT item{ODT_COMBOBOX, kPopup, 0, 0, 0, 0};
    EXPECT_EQ(SendMessageA(m_dialog, WM_MEASUREITEM, kPopup, reinterpret_cast<LPARAM>(&field)), TRUE);
    EXPECT_EQ(SendMessageA(m_dialog, WM_MEASUREITEM, kPopup, reinterpret_cast<LPARAM>(&item)), TRUE);
    EXPECT_GT(field.itemHeight, 0u);
    EXPECT_EQ(item.itemHeight, field.itemHeight + 2);
}

// The same dialog run modally by RunDialog from a template of its own module (entry 5 has no
// procedure in this test binary), worked through the real control: a pick from the open line
// list reaches the procedure once the list and the field have drawn the focus.
constexpr int kModalDialog = 98;

std::int16_t BindingProc(DialogContext* context, void*, std::uintptr_t event)
{
    if (event == 0) {
        // The record is bound before the selection is made, so that entry 5 exists to be selected.
        // In the control's own counting that is index 4.
        LoadPopupInfo(context, kPopup, "linepop");
        SetPopupSel(context, kPopup, 5, 1);
        return kDlgHandled;
    }
    g_events.push_back({event, context->subEvent});
    // The binding is freed while the dialog's items still exist, just before the result that ends
    // the dialog.
    if (event == IDCANCEL) {
        FreePopupInfo(context, kPopup);
        return kDlgEndCancel;
    }
    return kDlgHandled;
}

// Builds a resource module in memory that holds only dialog 98 and makes it the program's module,
// with the Korean library kept beside it. RunDialog can then find the template there and
// BindingProc by the same number.
class ModalPopupTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_events.clear();
        lc::ResContent content;
        lc::ResDataItem item{RT_DIALOG, static_cast<std::uint16_t>(kModalDialog), {}, {}};
        ASSERT_EQ(lc::BuildDialogTemplate(PopupsDialog(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                                                       CBS_HASSTRINGS | WS_VSCROLL),
                                          &item.bytes),
                  lc::kNoErr);
        content.data.push_back(std::move(item));
        std::vector<std::uint8_t> image;
        ASSERT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
        ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_program), lc::kNoErr);
        lc::SetResourceModules(m_library, m_program);
        ASSERT_TRUE(SetDialogProc(kModalDialog, BindingProc));
    }
    void TearDown() override
    {
        SetDialogProc(kModalDialog, nullptr);
        // The module is withdrawn from resource lookups before it is freed, so that no lookup can
        // reach a module that is gone.
        lc::SetResourceModules(m_library, 0);
        lc::IgnoreCode(ResFreeModule(m_program), "loaded in SetUp");
        DialogFixture::TearDown();
    }
    HMODULE m_program = 0;
};

TEST_F(ModalPopupTest, APickFromTheOpenLineListReachesTheDialogOnce)
{
    int selected = -1;
    // Neither 99 nor the -1 above is an expected result, so the test cannot pass if the function
    // given to Drive did not run.
    std::size_t heardWhileOpen = 99;
    dialogtest::Drive([&](HWND dialog) {
        const HWND popup = GetDlgItem(dialog, kPopup);
        SetFocus(popup);
        dialogtest::Pump();
        // Setting the focus may already have reached the procedure. The record starts again here
        // so that it covers the opened list only.
        g_events.clear();
        SendMessageA(popup, CB_SHOWDROPDOWN, TRUE, 0);
        dialogtest::Pump();
        // Down moves the selection from index 4, set by BindingProc, to index 5; Return then
        // closes the list on it.
        SendMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
        dialogtest::Pump();
        SendMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
        // Read before the messages are pumped again. The focus drawings that release the change
        // have not been made yet, so nothing may have been heard.
        heardWhileOpen = g_events.size();
        dialogtest::Pump();
        selected = static_cast<int>(SendMessageA(popup, CB_GETCURSEL, 0, 0));
    });
    EXPECT_EQ(RunDialog(nullptr, kModalDialog), 0);
    EXPECT_EQ(selected, 5);
    EXPECT_EQ(heardWhileOpen, 0u) << "the pick waits for the drawing";
    std::vector<std::int16_t> changes;
    // Other events, such as the cancel that ends the dialog, are recorded too. Only the selection
    // changes of pop-up 11 are compared, and there has to be exactly one.
    for (const HeardEvent& e : g_events)
        if (e.event == MAKEWPARAM(kPopup, CBN_SELCHANGE))
            changes.push_back(e.subEvent);
    EXPECT_EQ(changes, std::vector<std::int16_t>{kSubPopupSelection});
}

// ---- language pop-ups ----------------------------------------------------------------------

class LanguagePopupTest : public PopupBindingTest {
protected:
    void SetUp() override
    {
        PopupBindingTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(RegisterServices(popuptest::TestLanguages()), lc::kNoErr);
        // The text for no language comes from the library itself, so the expectations do not
        // depend on its wording or language.
        ASSERT_GT(lc::GetResString(0, kNoLanguageString, m_none, sizeof m_none), 0);
    }
    void TearDown() override
    {
        UnregisterAllServices();
        PopupBindingTest::TearDown();
    }
    // Selects the entry, counted from 1, by force and reads the code back, so it works whatever
    // was selected before.
    int Code(int entry)
    {
        SetPopupSel(&m_context, kPopup, entry, 1);
        return GetLanguagePopupCode(&m_context, kPopup);
    }
    char m_none[kLanguageNameSize] = {};
};

TEST_F(LanguagePopupTest, TheUsableLanguagesFollowTheNoLanguageEntry)
{
    ASSERT_EQ(LoadPopupInfo(&m_context, kPopup, "languag"), kPopupOk);
    ASSERT_EQ(FillLanguagePopup(&m_context, kPopup), kPopupOk);
    EXPECT_EQ(Entries(), (std::vector<std::string>{m_none, "English", "German"}));
    // Language 4 is German at entry 3. Both 0 and the unnamed 9 lead to the no-language entry at
    // 1, while 7 has a name but is not in the list and gives 0 for not found.
    EXPECT_EQ(FindLanguagePopupItem(&m_context, kPopup, 4), 3);
    EXPECT_EQ(FindLanguagePopupItem(&m_context, kPopup, 0), 1);
    EXPECT_EQ(FindLanguagePopupItem(&m_context, kPopup, 9), 1) << "a number without a name";
    EXPECT_EQ(FindLanguagePopupItem(&m_context, kPopup, 7), 0) << "not usable, not listed";
    FreePopupInfo(&m_context, kPopup);
}

TEST_F(LanguagePopupTest, ABracedNameOrNoSelectionGives255)
{
    EXPECT_EQ(GetLanguagePopupCode(&m_context, kPopup), kNotALanguage) << "an empty pop-up";
    // The result is the position at which the entry was put. "German" becomes 1 and the Latin
    // entry 2; the last argument of 0 marks it as not usable, which puts its name in braces. The
    // no-language entry then goes in at 1 and moves the others to 2 and 3.
    EXPECT_EQ(InsertLanguageItem(&m_context, kPopup, kPopupLastItem, 4, 1), 1);
    EXPECT_EQ(InsertLanguageItem(&m_context, kPopup, kPopupLastItem, 7, 0), 2);
    EXPECT_EQ(InsertLanguageItem(&m_context, kPopup, 1, 0, 1), 1);
    EXPECT_EQ(Entries(), (std::vector<std::string>{m_none, "German", "{Latin}"}));
    EXPECT_EQ(GetLanguagePopupCode(&m_context, kPopup), kNotALanguage) << "nothing selected";
    // 0 is a real answer, for the entry of no language. It has to stay distinct from
    // kNotALanguage, which stands for no selection or a name in braces.
    EXPECT_EQ(Code(1), 0);
    EXPECT_EQ(Code(2), 4);
    EXPECT_EQ(Code(3), kNotALanguage) << "a language that is not installed";
}

TEST_F(LanguagePopupTest, NamesAndNumbers)
{
    std::int16_t language = -1;
    EXPECT_TRUE(ParseLanguageName("German", &language));
    EXPECT_EQ(language, 4);
    EXPECT_TRUE(ParseLanguageName(m_none, &language));
    EXPECT_EQ(language, 0);
    EXPECT_FALSE(ParseLanguageName("german", &language));
    EXPECT_EQ(language, 0);
    EXPECT_FALSE(ParseLanguageName(nullptr, &language));
    char name[4];
    // The buffer of 4 holds three letters and the terminator, and a cut name still counts as
    // success.
    EXPECT_TRUE(LanguageNameOf(1, name, sizeof name));
    EXPECT_STREQ(name, "Eng") << "cut to the buffer";
    EXPECT_FALSE(LanguageNameOf(9, name, sizeof name));
    // The buffer held "Eng" from the call before, so a number without a name must actively empty
    // it.
    EXPECT_STREQ(name, "");
}

TEST_F(LanguagePopupTest, WithoutTheListNothingIsFilled)
{
    // Replaces the languages registered in SetUp with services that offer no list of them. The
    // fill then fails as a whole, without even adding the no-language entry.
    ASSERT_EQ(RegisterServices(NeutralStoryEditor()), lc::kNoErr);
    EXPECT_EQ(FillLanguagePopup(&m_context, kPopup), kPopupFailed);
    EXPECT_TRUE(Entries().empty());
}

}  // namespace
