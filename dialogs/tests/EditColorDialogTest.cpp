// The edit-colour dialog worked as a user would: values typed and scrolled, kinds, models, a
// tint's base, a colour library, and the name check of OK.
#include "dialogs/EditColorDialog.h"

#include "dialogs/ColorDialogs.h"

#include "app/framework/DialogItems.h"
#include "app/framework/tests/DialogFixture.h"
#include "color/ColorEdit.h"
#include "color/ColorInfoLine.h"
#include "color/ColorList.h"
#include "color/tests/ColorListBuilder.h"
#include "platform/base/tests/TestPaths.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using colortest::Cmyk;

// Each test sets up m_request with Edit or New, queues the user's actions with dialogtest::Drive,
// and then calls Run, which opens the dialog those actions work on. The driver has to be queued
// first, because EditColor does not return until the dialog has closed.
class EditColorDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the set-up would carry on with a broken fixture.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        InstallColorDialogs();
        // The tint's own inks are left at zero, to be worked out from its base. tintBase 4 is the
        // list index of Teal: the list holds four entries ahead of the ones passed to Build, so
        // Teal is 4, Teal 50 is 5 and Plum is 6. A factor of 32768 out of 65535 is about 50 %.
        ColorRecord tint = Cmyk("Teal 50", 0, 0, 0, 0);
        tint.flags = kColorIsTint;
        tint.tintBase = 4;
        tint.tintFactor = 32768;
        ASSERT_EQ(m_colors.Build(m_pub.Store(), {Cmyk("Teal", 65535, 0, 32768, 0), tint,
                                                 Cmyk("Plum", 20000, 50000, 0, 0)}),
                  lc::kNoErr);
        // This has to follow Build, since a tint's values come from the base record that tintBase
        // points at.
        ASSERT_EQ(RecomputeTints(m_colors.Colors()), lc::kNoErr);
        CurrentPubChange()->colors = m_colors.Colors();
        m_request.colors = m_colors.Colors();
        m_request.names = m_colors.Names()->list;
    }
    void TearDown() override
    {
        // Undoes what SetUp and the tests put into global state: the publication's colour list,
        // the three dialog procedures, the edit runner and the picker folder. The list belongs to
        // m_colors, which is destroyed with the fixture after TearDown.
        CurrentPubChange()->colors = 0;
        SetDialogProc(kDefineColorsDialog, nullptr);
        SetDialogProc(kUnusedColorsDialog, nullptr);
        SetDialogProc(kEditColorDialog, nullptr);
        SetColourEditRunner(nullptr);
        SetColorPickerFolder(nullptr);
        DialogFixture::TearDown();
    }
    // Asks for an existing colour: the dialog starts from a copy of the record at index, so the
    // record must already be in the list. Call it again before a second Run, so that start
    // reflects what the first one stored.
    void Edit(std::int32_t index)
    {
        m_request.index = index;
        m_request.isNew = false;
        m_request.start = m_colors.At(index);
    }
    // Asks for a colour that is not in the list yet. It has no index, hence -1, and m_stored tells
    // where it ended up after OK.
    void New(const ColorRecord& start)
    {
        m_request.index = -1;
        m_request.isNew = true;
        m_request.start = start;
    }
    lc::ErrCode Run()
    {
        // Cleared on each run, so that a true left by an earlier run in the same test cannot pass
        // for this one's result. m_stored is not cleared and means something only when m_changed
        // is true.
        m_changed = false;
        return EditColor(m_request, &m_changed, &m_stored);
    }
    // A value typed into row `row`'s field and the field left.
    static void Type(HWND dialog, int row, const char* text)
    {
        const int item = kColourItemFirstValue + row;
        SetDlgItemTextA(dialog, item, text);
        // Setting the text from code does not move the focus, so the notification that the field
        // was left is sent by hand. That is what makes the dialog read, clamp and write back the
        // value.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, EN_KILLFOCUS),
                     static_cast<LPARAM>(GetDlgItem(dialog, item)));
        dialogtest::Pump();
    }
    static void Choose(HWND dialog, int item, int row)
    {
        HWND popup = GetDlgItem(dialog, item);
        // CB_SETCURSEL changes the selection without notifying the parent, so CBN_SELCHANGE has to
        // be sent as well or the dialog would not react to the choice.
        SendMessageA(popup, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE),
                     static_cast<LPARAM>(popup));
        dialogtest::Pump();
    }
    static std::string Value(HWND dialog, int row)
    {
        return dialogtest::ItemText(dialog, kColourItemFirstValue + row);
    }
    static bool Shown(HWND dialog, int item) { return IsWindowVisible(GetDlgItem(dialog, item)); }

    PubFixture m_pub;
    colortest::ColorList m_colors;
    ColourEditRequest m_request;
    bool m_changed = false;
    std::int32_t m_stored = -1;
};

TEST_F(EditColorDialogTest, TypedValuesAreClampedAndOkStoresThemWhileCancelKeepsTheColour)
{
    Edit(6);   // Plum, CMYK
    std::vector<std::string> seen;
    dialogtest::Drive([&](HWND dialog) {
        seen.push_back(dialogtest::ItemText(dialog, kColourItemName));
        // A CMYK colour uses the first four value rows; the other four must be hidden, which gives
        // the four "v" and four "-" expected below.
        for (int row = 0; row < kColourValueRows; ++row)
            seen.push_back(Shown(dialog, kColourItemFirstValue + row) ? "v" : "-");
        Type(dialog, 0, "150");   // above 100: written back as 100
        seen.push_back(Value(dialog, 0));
        Type(dialog, 3, "25");
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(Run(), lc::kNoErr);
    EXPECT_EQ(seen, (std::vector<std::string>{"Plum", "v", "v", "v", "v", "-", "-", "-", "-",
                                              "100"}));
    EXPECT_TRUE(m_changed);
    EXPECT_EQ(m_stored, 6);
    const ColorRecord r = m_colors.At(6);
    EXPECT_EQ(r.definitionCmyk[0], 65535);
    // Percentages are stored on a scale of 0 to 65535, rounded to nearest: 25 * 65535 + 50 =
    // 1638425, and dividing by 100 gives 16384.
    EXPECT_EQ(r.definitionCmyk[3], (25 * 65535 + 50) / 100);
    EXPECT_EQ(m_colors.Find("Plum"), 6);

    // The same edit cancelled stores nothing.
    const std::vector<std::uint8_t> before = m_colors.Bytes();
    Edit(6);
    dialogtest::Drive([&](HWND dialog) {
        Type(dialog, 1, "0");
        dialogtest::Click(dialog, IDCANCEL);
    });
    // Cancelling is not an error: the call still returns kNoErr, and the difference shows in
    // m_changed and in the list's bytes, which are compared whole.
    ASSERT_EQ(Run(), lc::kNoErr);
    EXPECT_FALSE(m_changed);
    EXPECT_EQ(m_colors.Bytes(), before);
}

TEST_F(EditColorDialogTest, OkChecksTheNameAndANewColourJoinsTheList)
{
    New(Cmyk("", 0, 65535, 65535, 0));
    std::vector<std::string> alerts;
    bool okWhileEmpty = true;
    dialogtest::Drive([&](HWND dialog) {
        okWhileEmpty = IsWindowEnabled(GetDlgItem(dialog, IDOK));
        for (const char* name : {"Teal", "Red (warm)"}) {
            SetDlgItemTextA(dialog, kColourItemName, name);
            // The alert comes up inside the click on OK, so its responder must be in place before
            // the click. After a refused name the dialog stays open, which lets the loop and the
            // final good name use the same dialog.
            dialogtest::NoteAlert(&alerts);
            dialogtest::Click(dialog, IDOK);
        }
        // The spaces around the name are dropped before it is stored, so the list and the name
        // index both hold "Red".
        SetDlgItemTextA(dialog, kColourItemName, "  Red  ");
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(Run(), lc::kNoErr);
    EXPECT_FALSE(okWhileEmpty);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[0].find("5234"), std::string::npos) << alerts[0];   // in use
    EXPECT_NE(alerts[1].find("5238"), std::string::npos) << alerts[1];   // a bad character
    ASSERT_TRUE(m_changed);
    // The list held seven entries, 0 to 6, so a colour added at the end gets index 7.
    EXPECT_EQ(m_stored, 7);
    EXPECT_STREQ(m_colors.At(7).name, "Red");
    EXPECT_EQ(m_colors.Find("Red"), 7);
    EXPECT_EQ(m_colors.At(7).definitionCmyk[1], 65535);
}

// The kind pop-up: a colour made a spot colour gets its own plate, made a process colour loses it.
TEST_F(EditColorDialogTest, TheKindPopupGivesASpotColourItsOwnPlate)
{
    const struct {
        const char* name;
        std::uint16_t startKind;
        int row;   // of the kind pop-up: 0 spot, 1 process
        std::uint16_t ownPlate;
    } cases[] = {
        {"Gold", kColorKindProcess, 0, kColorSpotPrints},
        {"Sky", kColorKindSpot, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColorRecord start = Cmyk("", 0, 10000, 65535, 0);
        start.flags = static_cast<std::uint16_t>(c.startKind << kColorKindShift);
        // The spot case starts with its plate flag set, so that the change to process has
        // something to clear; the process case starts without it.
        if (c.startKind == kColorKindSpot)
            start.flags |= kColorSpotPrints;
        New(start);
        dialogtest::Drive([&c](HWND dialog) {
            SetDlgItemTextA(dialog, kColourItemName, c.name);
            Choose(dialog, kColourItemKind, c.row);
            dialogtest::Click(dialog, IDOK);
        });
        ASSERT_EQ(Run(), lc::kNoErr);
        const std::int32_t stored = m_colors.Find(c.name);
        // Find gives -1 for an unknown name. Requiring at least 4 stops the test before At is
        // called with that, and also rules out a match among the four leading entries.
        ASSERT_GE(stored, 4);
        EXPECT_EQ(m_colors.At(stored).flags & kColorSpotPrints, c.ownPlate);
    }
}

TEST_F(EditColorDialogTest, ATintShowsOneValueAndRefusesABaseThatLeadsBackToIt)
{
    // Teal is the base of Teal 50: making Teal a tint of Teal 50 would loop.
    Edit(4);
    std::vector<std::string> alerts;
    int rowsShown = 0;
    std::string tintValue;
    dialogtest::Drive([&](HWND dialog) {
        Choose(dialog, kColourItemKind, 2);   // tint (of black at first)
        for (int row = 0; row < kColourValueRows; ++row)
            rowsShown += Shown(dialog, kColourItemFirstValue + row) ? 1 : 0;
        tintValue = Value(dialog, 0);
        // Base rows: Registration, Black, Teal 50, Plum (neither paper nor Teal itself).
        dialogtest::NoteAlert(&alerts);
        // Row 2 is Teal 50, whose own base is Teal. The refusal comes as soon as the base is
        // chosen, not at OK, so the alert responder is queued just before. Cancelling then leaves
        // Teal a full colour for the second half of the test.
        Choose(dialog, kColourItemBase, 2);
        dialogtest::Click(dialog, IDCANCEL);
    });
    ASSERT_EQ(Run(), lc::kNoErr);
    EXPECT_EQ(rowsShown, 1);
    EXPECT_EQ(tintValue, "100");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("5277"), std::string::npos) << alerts[0];

    // Teal 50 at 25 %: its screen colour lightens toward white.
    Edit(5);
    dialogtest::Drive([&](HWND dialog) {
        Type(dialog, 0, "25");
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(Run(), lc::kNoErr);
    const ColorRecord tint = m_colors.At(5);
    const ColorRecord base = m_colors.At(4);
    EXPECT_EQ(tint.tintFactor, (25 * 65535 + 50) / 100);
    // Each ink of a tint is the base's ink times the factor, rounded to nearest. Teal's cyan is
    // 65535 and the factor is 16384, so the result is 16384. The unsigned constant matters: a
    // signed 32-bit product would overflow for factors above 32768.
    EXPECT_EQ(tint.definitionCmyk[0], (65535u * tint.tintFactor + 0x7FFF) / 65535);
    // Teal at full strength has little red on screen, so a weaker tint must show more of it.
    EXPECT_GT(tint.screenRgb[0], base.screenRgb[0]);
}

TEST_F(EditColorDialogTest, TheModelPopupShowsRgbAndAScrollStepWritesAnRgbColour)
{
    Edit(6);
    std::vector<std::string> labels;
    dialogtest::Drive([&](HWND dialog) {
        Choose(dialog, kColourItemModel, 0);   // RGB
        for (int row = 0; row < 4; ++row)
            labels.push_back(Shown(dialog, kColourItemFirstValue + row)
                                 ? dialogtest::ItemText(dialog, kColourItemFirstLabel + row)
                                 : "-");
        Type(dialog, 0, "10");
        HWND bar = GetDlgItem(dialog, kColourItemFirstBar);
        SetFocus(bar);
        // A scroll bar control reports to its parent with its own handle in lParam, which tells
        // the rows' bars apart. One line down adds one unit, taking the typed 10 to 11.
        SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), static_cast<LPARAM>(bar));
        dialogtest::Pump();
        labels.push_back(Value(dialog, 0));
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(Run(), lc::kNoErr);
    ASSERT_EQ(labels.size(), 5u);
    // RGB needs three rows, so the fourth is hidden and recorded as "-". The fifth entry is the
    // value after the scroll step.
    EXPECT_EQ(labels[3], "-");
    EXPECT_EQ(labels[4], "11");
    const ColorRecord r = m_colors.At(6);
    EXPECT_EQ(r.model, kColorModelRgb);
    // An RGB component is stored as the number shown, 11, and not spread over 0 to 65535 as the
    // CMYK inks are.
    EXPECT_EQ(r.components[0], 11);
    EXPECT_EQ(ShownModelOf(r), kShownRgb);
}

TEST_F(EditColorDialogTest, ALibraryColourBecomesTheWorkingColourAndItsOthersJoinOnOk)
{
    // Points the dialog at the test's own libraries. It must be set before the dialog runs, and
    // TearDown takes it back.
    SetColorPickerFolder([] { return lc::testpaths::BuildDir() + "/test-pickers"; });
    New(Cmyk("", 0, 0, 0, 65535));
    std::string name;
    dialogtest::Drive([&](HWND dialog) {
        Choose(dialog, kColourItemLibrary, 0);
        name = dialogtest::ItemText(dialog, kColourItemName);
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(Run(), lc::kNoErr);
    EXPECT_EQ(name, "Book orange");
    ASSERT_TRUE(m_changed);
    EXPECT_STREQ(m_colors.At(m_stored).name, "Book orange");
    // The starting colour was plain black with no yellow, so full yellow here shows that the
    // library's colour replaced it, inks as well as name.
    EXPECT_EQ(m_colors.At(m_stored).definitionCmyk[2], 65535);
    // The library answered three colours: the other two are in the list as well.
    EXPECT_EQ(FSGetListElementCount(m_colors.Colors()), 10u);
}

}  // namespace

namespace {

// The colours palette's commands on the current publication's lists: its colour and ink lists
// named in its settings and its colour name index as the temporary colour array.
class ColourCommandsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        InstallColorDialogs();
        ColorRecord placed = Cmyk("Placed", 0, 0, 0, 0);
        // A use count above zero marks the colour as used by a placed graphic, which the remove
        // test relies on. Teal is at index 4 here and Placed at 5.
        placed.useCount = 1;
        ASSERT_EQ(m_colors.Build(m_pub.Store(), {Cmyk("Teal", 65535, 0, 32768, 0), placed}),
                  lc::kNoErr);
        std::int16_t inks = -1;
        ASSERT_EQ(NewStoreList(m_pub.Store(), kInkListType, &inks), lc::kNoErr);
        CurrentPubChange change;
        // The commands take no list argument; they find the colours and inks through these
        // settings and the names through the temporary handle, so all three must be set before a
        // command runs.
        change->settings.colorListId = m_colors.Id();
        change->settings.inkListId = inks;
        change->tempListHandles[kTempColorArray] = m_colors.Names()->list;
    }
    void TearDown() override
    {
        CurrentPubChange()->tempListHandles[kTempColorArray] = 0;
        SetDialogProc(kDefineColorsDialog, nullptr);
        SetDialogProc(kUnusedColorsDialog, nullptr);
        SetDialogProc(kEditColorDialog, nullptr);
        SetColourEditRunner(nullptr);
        DialogFixture::TearDown();
    }
    static void AnswerMessage(LRESULT answer)
    {
        // Queues the reply ahead of the command that asks. The answer is captured by value because
        // the responder runs after this function has returned.
        lc::win::PushModalResponder(lc::win::ModalKind::MessageBox,
                                    [answer](const lc::win::ModalCall&) { return answer; });
    }

    PubFixture m_pub;
    // Declared after m_pub so that it is destroyed first, while the store its lists were built in
    // still exists.
    colortest::ColorList m_colors;
};

TEST_F(ColourCommandsTest, KindTintAndEditRunOnThePublicationsLists)
{
    // Kind: the spot colour Teal becomes a process colour, and back; as a spot colour again it
    // prints on a plate of its own, as a process colour on none.
    ASSERT_EQ(RunColourCommand(kColourCommandKind, 4, false), lc::kNoErr);
    EXPECT_EQ((m_colors.At(4).flags & kColorKindMask) >> kColorKindShift, kColorKindProcess);
    EXPECT_EQ(m_colors.At(4).flags & kColorSpotPrints, 0);
    ASSERT_EQ(RunColourCommand(kColourCommandKind, 4, false), lc::kNoErr);
    EXPECT_EQ(m_colors.At(4).flags & kColorKindMask, 0);
    EXPECT_EQ(m_colors.At(4).flags & kColorSpotPrints, kColorSpotPrints);

    // Tint: a new colour based on Teal, named and set to 25 % in the dialog.
    dialogtest::Drive([](HWND dialog) {
        SetDlgItemTextA(dialog, kColourItemName, "Teal 25");
        SetDlgItemTextA(dialog, kColourItemFirstValue, "25");
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kColourItemFirstValue, EN_KILLFOCUS),
                     static_cast<LPARAM>(GetDlgItem(dialog, kColourItemFirstValue)));
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(RunColourCommand(kColourCommandTint, 4, false), lc::kNoErr);
    const std::int32_t tint = m_colors.Find("Teal 25");
    // Indexes 4 and 5 are taken by Teal and Placed, so a newly added colour is at 6 or later.
    ASSERT_GE(tint, 6);
    EXPECT_TRUE(m_colors.At(tint).flags & kColorIsTint);
    EXPECT_EQ(m_colors.At(tint).tintBase, 4);
    EXPECT_EQ(m_colors.At(tint).tintFactor, (25 * 65535 + 50) / 100);

    // Edit: Teal's yellow to 100 %; its tint follows.
    dialogtest::Drive([](HWND dialog) {
        // No notification of leaving the field is sent here, unlike in the tint step above, so
        // clicking OK must itself take in the typed value.
        SetDlgItemTextA(dialog, kColourItemFirstValue + 2, "100");
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(RunColourCommand(kColourCommandEdit, 4, false), lc::kNoErr);
    EXPECT_EQ(m_colors.At(4).definitionCmyk[2], 65535);
    // The tint was not edited: its yellow follows from the base's new value, 65535 at a factor of
    // 16384, which gives 16384.
    EXPECT_EQ(m_colors.At(tint).definitionCmyk[2],
              (65535u * m_colors.At(tint).tintFactor + 0x7FFF) / 65535);
}

TEST_F(ColourCommandsTest, RemoveAsksUnlessAltAndRefusesAColourPlacedGraphicsUse)
{
    std::vector<std::string> alerts;
    dialogtest::NoteAlert(&alerts);
    // Starts as true so that the false expected after the refusal must have been written by the
    // command.
    bool removed = true;
    ASSERT_EQ(RemoveColourCommand(5, false, &removed), lc::kNoErr);
    EXPECT_FALSE(removed);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("5232"), std::string::npos) << alerts[0];

    AnswerMessage(IDNO);
    ASSERT_EQ(RemoveColourCommand(4, false, &removed), lc::kNoErr);
    EXPECT_FALSE(removed) << "No to the question keeps the colour";
    EXPECT_EQ(m_colors.Find("Teal"), 4);

    // No reply is queued this time, since with Alt the command is expected to ask nothing.
    ASSERT_EQ(RemoveColourCommand(4, true, &removed), lc::kNoErr);
    EXPECT_TRUE(removed) << "Alt removes without the question";
    // The removed colour's record stays readable at index 4 with a flag set, while its name is
    // gone from the index and Find gives -1.
    EXPECT_TRUE(m_colors.At(4).flags & kColorRemoved);
    EXPECT_EQ(m_colors.Find("Teal"), -1);
}

}  // namespace
