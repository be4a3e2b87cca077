// The define-colours dialog and the unused-colour question worked as a user would.
#include "dialogs/ColorDialogs.h"

#include "app/framework/DialogItems.h"
#include "app/framework/tests/DialogFixture.h"
#include "color/ColorList.h"
#include "color/UnusedColors.h"
#include "store/StorageCallbacks.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/win/ListControls.h"
#include "store/NewOpen.h"
#include "color/tests/ColorListBuilder.h"
#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using colortest::Cmyk;

// The shell's dialog-list entries, through which the dialogs' name lists show their rows.
void UseDialogLists(ShellServices& shell)
{
    shell.dlgListInsert = &DlgListInsert;
    shell.dlgListDelete = &DlgListDelete;
    shell.dlgListReset = &DlgListReset;
    shell.dlgListGetSel = &DlgListGetSel;
    shell.dlgListSetSel = &DlgListSetSel;
}

// The colour dialogs and the current publication's colour list as the tests found them.
void ForgetColorDialogs()
{
    CurrentPubChange()->colors = 0;
    SetDialogProc(kDefineColorsDialog, nullptr);
    SetDialogProc(kUnusedColorsDialog, nullptr);
    SetUnusedColorDialogs(nullptr, nullptr);
}

// The tests use two numberings. In the colour list Teal is 4, Teal 50 is 5, Placed is 6 and Unused
// is 7, in the order they are built after the four fixed colours. The dialog's rows sort them by
// name, so Placed is row 4 and Teal is row 5. SelectRow takes rows, while At() and tintBase take
// list indices.
class ColorDialogsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so the failure
        // has to be looked for here before anything is built on it.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(dialogtest::RegisterShellWith(&UseDialogLists), lc::kNoErr);
        InstallColorDialogs();
        ColorRecord tint = Cmyk("Teal 50", 0, 0, 0, 0);
        tint.flags = kColorIsTint;
        // This is Teal's index in the list built below, so the tint must follow a change in the
        // order of the colours there.
        tint.tintBase = 4;
        tint.tintFactor = 32768;
        ColorRecord graphic = Cmyk("Placed", 0, 0, 0, 0);
        // Nothing on the pages uses this colour. The count alone marks it as used, and both ways
        // of removing a colour must respect it.
        graphic.useCount = 1;
        ASSERT_EQ(m_colors.Build(m_pub.Store(), {Cmyk("Teal", 65535, 0, 32768, 0), tint, graphic,
                                                 Cmyk("Unused", 0, 1000, 0, 0)}),
                  lc::kNoErr);
        // The current publication and the dialog's data are given the same list, so a change made
        // through the dialog can be read back through m_colors.
        CurrentPubChange()->colors = m_colors.Colors();
        m_data.colors = m_colors.Colors();
        m_data.names = m_colors.Names()->list;
    }
    void TearDown() override
    {
        // The publication state and the dialog procedures are set through free functions and
        // outlive the fixture. They are cleared here, before m_colors and its list go away with
        // the test.
        ForgetColorDialogs();
        DialogFixture::TearDown();
    }
    static bool Enabled(HWND dialog, int item) { return IsWindowEnabled(GetDlgItem(dialog, item)); }
    // List row `row` selected as a click would.
    static void SelectRow(HWND dialog, int row)
    {
        HWND list = GetDlgItem(dialog, kDefineColorsItemList);
        // LB_SETCURSEL moves the selection without sending LBN_SELCHANGE, so the notification a
        // click would cause is sent by hand. Without it the dialog would not learn of the new row
        // and its buttons would keep their old state.
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kDefineColorsItemList, LBN_SELCHANGE),
                     static_cast<LPARAM>(list));
        dialogtest::Pump();
    }

    // Members are destroyed in reverse order, so the publication declared first outlives the
    // colour list built in its store.
    PubFixture m_pub;
    colortest::ColorList m_colors;
    DefineColorsData m_data;
};

// Paper can be edited but not removed, the other three fixed colours allow neither, and an
// ordinary colour such as Teal allows both.
TEST_F(ColorDialogsTest, TheButtonsFollowTheSelectedColour)
{
    // Rows: None, Paper, Black, Registration, then by name: Placed, Teal, Teal 50, Unused.
    const struct {
        int row;
        bool edit, remove;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, false}, {3, false, false},
                 {5, true, true}};
    // The states are gathered while the dialog is open and compared once it has closed. The size
    // check further down also catches a dialog that never ran its driver.
    std::vector<std::pair<bool, bool>> seen;
    dialogtest::Drive([&](HWND dialog) {
        for (const auto& c : cases) {
            SelectRow(dialog, c.row);
            seen.emplace_back(Enabled(dialog, kDefineColorsItemEdit),
                              Enabled(dialog, kDefineColorsItemRemove));
        }
    });
    RunDialog(&m_data, kDefineColorsDialog);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, cases[i].edit) << cases[i].row;
        EXPECT_EQ(seen[i].second, cases[i].remove) << cases[i].row;
    }
}

// Teal is the base of Teal 50, so removing it takes a confirmation and must leave the tint with a
// base that still exists.
TEST_F(ColorDialogsTest, RemovingAColourWithTintsAsksAndRebasesThemOnBlack)
{
    // The answer is queued before the dialog runs, because the confirmation opens inside the click
    // on Remove and that click does not return until it is answered.
    lc::win::PushModalResponder(lc::win::ModalKind::MessageBox,
                                [](const lc::win::ModalCall&) -> LRESULT { return IDOK; });
    dialogtest::Drive([&](HWND dialog) {
        SelectRow(dialog, 5);   // Teal
        dialogtest::Click(dialog, kDefineColorsItemRemove);
    });
    RunDialog(&m_data, kDefineColorsDialog);
    // Removal sets a flag and leaves the record in its place. The tint is therefore still at index
    // 5, and stored indices keep their meaning.
    EXPECT_TRUE(m_colors.At(4).flags & kColorRemoved);
    EXPECT_EQ(m_colors.At(5).tintBase, kBlackColor);
    // A lookup by name passes over a removed colour, although its record is still in the list.
    EXPECT_EQ(m_colors.Find("Teal"), -1);
    EXPECT_EQ(m_data.listChanged, 1u);
    EXPECT_EQ(m_data.changed, 1u);
}

TEST_F(ColorDialogsTest, AColourPlacedGraphicsUseIsRefused)
{
    std::vector<std::string> alerts;
    dialogtest::Drive([&](HWND dialog) {
        SelectRow(dialog, 4);   // Placed
        // The alert comes up during the click on Remove, so the responder that notes it has to be
        // queued first.
        dialogtest::NoteAlert(&alerts);
        dialogtest::Click(dialog, kDefineColorsItemRemove);
    });
    RunDialog(&m_data, kDefineColorsDialog);
    ASSERT_EQ(alerts.size(), 1u);
    // The alert is recognised by its two numbers, the alert and its reason, wherever they stand in
    // the noted text.
    EXPECT_NE(alerts[0].find("8521"), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[0].find("5232"), std::string::npos) << alerts[0];
    EXPECT_FALSE(m_colors.At(6).flags & kColorRemoved);
}

TEST_F(ColorDialogsTest, RemoveUnusedAsksThroughDialog93AndSummarises)
{
    // Nothing on the pages uses Teal, its tint or Unused: the first is asked about, and
    // "remove all" removes it and the two after it without asking again.
    std::string question, summary;
    dialogtest::Drive([&](HWND dialog) {
        // Both inner drivers are queued before the click that opens their dialogs, and they are
        // used in the order queued. The first answers the question about Teal and the second reads
        // and closes the summary, so swapping them would send each to the wrong dialog.
        dialogtest::Drive([&](HWND ask) {
            question = dialogtest::ItemText(ask, kUnusedItemText);
            dialogtest::Click(ask, kUnusedRemoveAll);
        });
        dialogtest::Drive([&](HWND done) {
            summary = dialogtest::ItemText(done, kUnusedItemCounts);
            dialogtest::Click(done, kUnusedSummary);
        });
        dialogtest::Click(dialog, kDefineColorsItemRemoveUnused);
    });
    RunDialog(&m_data, kDefineColorsDialog);
    EXPECT_NE(question.find("\"Teal\""), std::string::npos) << question;
    // Three colours go: Teal, its tint and Unused.
    EXPECT_NE(summary.find('3'), std::string::npos) << summary;
    for (int i : {4, 5, 7})
        EXPECT_TRUE(m_colors.At(i).flags & kColorRemoved) << i;
    EXPECT_FALSE(m_colors.At(6).flags & kColorRemoved);   // placed graphics use it
}

// Import (item 5): the colours of the publication file chosen in the open dialog join the
// dialog's list; a name listed here keeps its definition when no clash question can be asked.
class ColorImportTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_folder = testing::TempDir() + "/colour_import_" + std::to_string(::getpid());
        std::filesystem::create_directories(m_folder);
        const std::string here = m_folder + "/here.G65";
        OtherPath() = m_folder + "/there.G65";
        ASSERT_EQ(m_pub.BuildOnFile(here), lc::kNoErr);
        ASSERT_EQ(dialogtest::RegisterShellWith([](ShellServices& shell) {
                      UseDialogLists(shell);
                      // This callback captures nothing and so cannot reach the fixture. It takes
                      // the file to open from the static OtherPath() instead, and an empty path
                      // stands for a user who cancels the open dialog.
                      shell.runOpenDialog = [](OpenDialogRecord* record) {
                          if (OtherPath().empty())
                              return false;
                          return MakeFileSpec(&record->spec, OtherPath().c_str(),
                                              VMMakeFileType("G65")) == 1;
                      };
                  }),
                  lc::kNoErr);
        InstallColorDialogs();
        ASSERT_EQ(m_colors.Build(m_pub.Store(), {Cmyk("Teal", 65535, 0, 32768, 0)}), lc::kNoErr);
        // The list's id must be in the settings before the file is saved. The copy made from that
        // file then carries the same list under the same id, which is how it is opened further
        // down.
        CurrentPubChange()->settings.colorListId = m_colors.Id();
        CurrentPubChange()->colors = m_colors.Colors();
        ASSERT_EQ(m_pub.SaveToFile(), lc::kNoErr);
        // The other file: this one with Teal defined otherwise and a colour of its own.
        std::filesystem::copy_file(here, OtherPath(),
                                   std::filesystem::copy_options::overwrite_existing);
        {
            // The braces keep the second store's handles local. It is changed, saved and closed
            // here, so the import later finds a finished file.
            const HSTORE store = OpenStoreFile(OtherPath());
            ASSERT_NE(store, 0u);
            HSTORELIST colors = 0;
            ASSERT_EQ(FSOpenList(store, m_colors.Id(), 1, &colors), lc::kNoErr);
            // Element 4 is Teal, the first colour after the four fixed ones. Its first ink goes
            // from 65535 to 100, which makes the two files disagree about one name.
            auto* teal = reinterpret_cast<ColorRecord*>(FSLockElement(colors, 4, 0));
            ASSERT_NE(teal, nullptr);
            teal->definitionCmyk[0] = 100;
            FSSetListChanged(colors);
            // The change is made in place through the locked pointer, so the list and its block
            // are marked as changed while the element is still held, and only then is it released.
            // The pointer is not used after that.
            ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(colors)), lc::kNoErr);
            ASSERT_EQ(FSReleaseElement(colors), lc::kNoErr);
            const ColorRecord plum = Cmyk("Plum", 30000, 60000, 0, 0);
            ASSERT_EQ(FSInsertBytes(colors, -2, 1, 0, &plum), lc::kNoErr);
            ASSERT_EQ(FSCloseList(colors), lc::kNoErr);
            ASSERT_EQ(FSSaveStore(store, 1, 0), lc::kNoErr);
            ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
        }
        m_data.colors = m_colors.Colors();
        m_data.names = m_colors.Names()->list;
    }
    void TearDown() override
    {
        ForgetColorDialogs();
        // The path is static and would otherwise carry over into the next test.
        OtherPath().clear();
        DialogFixture::TearDown();
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(m_folder, ignored);
    }
    static std::string& OtherPath()
    {
        // A local static gives the captureless shell callback and the tests one shared path.
        static std::string path;
        return path;
    }
    // Returns copies of the row texts in the order shown, so a list read before the import can
    // still be compared with one read after it.
    static std::vector<std::string> Rows(HWND dialog)
    {
        HWND list = GetDlgItem(dialog, kDefineColorsItemList);
        std::vector<std::string> rows;
        const auto count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[64] = {};
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            rows.emplace_back(text);
        }
        return rows;
    }

    std::string m_folder;
    PubFixture m_pub;
    colortest::ColorList m_colors;
    DefineColorsData m_data;
};

TEST_F(ColorImportTest, ImportAddsTheOtherFilesColoursAndTheListShowsThem)
{
    std::vector<std::string> before, after;
    dialogtest::Drive([&](HWND dialog) {
        // The rows are read on both sides of the click within one run of the dialog, which shows
        // that the visible list is refreshed at once and not only when the dialog is next opened.
        before = Rows(dialog);
        dialogtest::Click(dialog, kDefineColorsItemImport);
        after = Rows(dialog);
        dialogtest::Click(dialog, 2);
    });
    RunDialog(&m_data, kDefineColorsDialog);
    EXPECT_EQ(m_data.lastError, lc::kNoErr);
    EXPECT_EQ(std::count(before.begin(), before.end(), "Plum"), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), "Plum"), 1);
    // The other file also holds Teal and the fixed colours. Growth by exactly one row shows that
    // names already listed were not added a second time.
    EXPECT_EQ(after.size(), before.size() + 1);
    const std::int32_t plum = m_colors.Find("Plum");
    // Indices 0 to 3 are the fixed colours and 4 is Teal, so an added colour cannot come before 5.
    ASSERT_GE(plum, 5);
    // 60000 is Plum's second ink as written to the other file, so the definition came across and
    // not just the name.
    EXPECT_EQ(m_colors.At(plum).definitionCmyk[1], 60000);
    EXPECT_EQ(m_colors.At(4).definitionCmyk[0], 65535) << "Teal keeps its definition here";
    EXPECT_EQ(m_data.listChanged, 1u);
}

TEST_F(ColorImportTest, ACancelledImportChangesNothing)
{
    // With no path the shell's open dialog returns false, as it would after Cancel.
    OtherPath().clear();
    // The whole list is compared byte by byte, so a changed flag or count would show as well as an
    // added colour.
    const std::vector<std::uint8_t> colours = m_colors.Bytes();
    dialogtest::Drive([&](HWND dialog) {
        dialogtest::Click(dialog, kDefineColorsItemImport);
        dialogtest::Click(dialog, 2);
    });
    RunDialog(&m_data, kDefineColorsDialog);
    EXPECT_EQ(m_data.lastError, lc::kNoErr);
    EXPECT_EQ(m_colors.Bytes(), colours);
    EXPECT_EQ(m_data.listChanged, 0u);
}

}  // namespace
