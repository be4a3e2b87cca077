// The Book list dialog (33) reached from the Book command (the Utilities menu's) and worked as a
// user would by scripted responders: the folder list shows folders and publications only, a
// double-click enters a folder, Insert, Move and the numbering choice edit the book, OK installs
// it. The locate dialog's buttons, and the alert that names a file of the book.
#include "text/BookDialog.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/tests/DialogFixture.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/BookNumbering.h"
#include "store/PageRecords.h"
#include "store/services/ServiceRegistry.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "text/BookList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::win::ModalCall;
using lc::win::ModalKind;

void Pump()
{
    lc::win::PumpDialogMessages();
}

void Click(HWND dialog, int item)
{
    SendMessageA(GetDlgItem(dialog, item), BM_CLICK, 0, 0);
    Pump();
}

std::string ItemText(HWND dialog, int item)
{
    char text[300] = {};
    GetDlgItemTextA(dialog, item, text, sizeof text);
    return text;
}

std::vector<std::string> Rows(HWND dialog, int item)
{
    std::vector<std::string> rows;
    const auto count = SendDlgItemMessageA(dialog, item, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[300] = {};
        SendDlgItemMessageA(dialog, item, LB_GETTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(text));
        rows.push_back(text);
    }
    return rows;
}

// The user picks row `row` of a list: a click, or a double-click.
void PickRow(HWND dialog, int item, const std::string& row, WORD notification = LBN_SELCHANGE)
{
    const std::vector<std::string> rows = Rows(dialog, item);
    const auto at = std::find(rows.begin(), rows.end(), row);
    ASSERT_NE(at, rows.end()) << row;
    const HWND list = GetDlgItem(dialog, item);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at - rows.begin()), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, LBN_SELCHANGE), static_cast<LPARAM>(list));
    if (notification == LBN_DBLCLK)
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, LBN_DBLCLK), static_cast<LPARAM>(list));
    Pump();
}

bool Enabled(HWND dialog, int item)
{
    return IsWindowEnabled(GetDlgItem(dialog, item)) != FALSE;
}

// Queues the user of the next dialog; a dialog it leaves open is cancelled.
void Drive(std::function<void(HWND)> act)
{
    lc::win::PushModalResponder(ModalKind::Dialog, [act](const ModalCall& call) -> LRESULT {
        Pump();
        act(call.owner);
        Pump();
        return IDCANCEL;
    });
}

// A folder of the book: own/a.g65 is the current publication; the folder "pubs" holds b.g65,
// a text file, a hidden file and the folder "part" with c.g65.
class BookDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_root = fs::temp_directory_path() / ("bookdialog_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "own");
        fs::create_directories(m_root / "pubs" / "part");
        const fs::path files[] = {m_root / "pubs" / "b.g65", m_root / "pubs" / "part" / "c.g65"};
        for (const fs::path& file : files) {
            PubFixture pub;
            ASSERT_EQ(pub.BuildOnFile(file.string()), lc::kNoErr);
        }
        std::ofstream(m_root / "pubs" / "notes.txt") << "a text file";
        std::ofstream(m_root / "pubs" / ".hidden.g65") << "hidden";
        ASSERT_EQ(m_pub.BuildOnFile((m_root / "own" / "a.g65").string()), lc::kNoErr);
        ASSERT_EQ(dialogtest::RegisterShellWith(&InstallBookDialogs), lc::kNoErr);
        // The dialog opens on the current folder.
        m_cwd = fs::current_path();
        fs::current_path(m_root / "pubs");
    }
    void TearDown() override
    {
        if (!m_cwd.empty())
            fs::current_path(m_cwd);
        EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
        SetWinDialogProc(kBookDialog, nullptr);
        fs::remove_all(m_root);
        DialogFixture::TearDown();
    }

    std::vector<std::string> BookNames() const
    {
        std::vector<BookEntry> entries;
        EXPECT_EQ(ReadBookList(CurrentPub().store, CurrentPub().settings.bookListId, &entries),
                  lc::kNoErr);
        std::vector<std::string> names;
        for (const BookEntry& e : entries)
            names.push_back(BookEntryName(e));
        return names;
    }

    fs::path m_root;
    fs::path m_cwd;
    PubFixture m_pub;
};

TEST_F(BookDialogTest, TheBookCommandEditsTheBookInTheDialog)
{
    std::vector<std::string> folderRows;
    std::vector<std::string> partRows;
    std::string folderShown;
    std::vector<std::string> bookRows;
    bool okAtFirst = true;
    bool insertWithFolder = true;
    Drive([&](HWND dialog) {
        folderRows = Rows(dialog, kBookItemFiles);
        folderShown = ItemText(dialog, kBookItemFolder);
        okAtFirst = Enabled(dialog, kBookItemOk);
        PickRow(dialog, kBookItemFiles, "[part]");
        insertWithFolder = Enabled(dialog, kBookItemInsert);
        PickRow(dialog, kBookItemFiles, "b.g65");
        EXPECT_TRUE(Enabled(dialog, kBookItemInsert));
        Click(dialog, kBookItemInsert);
        // Into "part" by a double-click, where c is inserted after b.
        PickRow(dialog, kBookItemFiles, "[part]", LBN_DBLCLK);
        partRows = Rows(dialog, kBookItemFiles);
        PickRow(dialog, kBookItemFiles, "c.g65");
        Click(dialog, kBookItemInsert);
        // b is moved to the end, and the book's pages are to keep their numbers.
        PickRow(dialog, kBookItemBook, "b.g65");
        EXPECT_TRUE(Enabled(dialog, kBookItemDown));
        Click(dialog, kBookItemDown);
        EXPECT_FALSE(Enabled(dialog, kBookItemDown)) << "the last entry cannot go down";
        EXPECT_TRUE(Enabled(dialog, kBookItemUp));
        Click(dialog, kBookItemKeepNumbers + 0);
        bookRows = Rows(dialog, kBookItemBook);
        EXPECT_TRUE(Enabled(dialog, kBookItemOk));
        Click(dialog, kBookItemOk);
    });
    BookMenuCommand(0, 6);

    EXPECT_EQ(folderRows, (std::vector<std::string>{"[..]", "[part]", "b.g65"}))
        << "folders, then publications; no text file, no hidden file";
    EXPECT_EQ(folderShown, (m_root / "pubs").string());
    EXPECT_FALSE(okAtFirst) << "nothing changed yet";
    EXPECT_FALSE(insertWithFolder) << "a folder cannot be inserted";
    EXPECT_EQ(partRows, (std::vector<std::string>{"[..]", "c.g65"}));
    EXPECT_EQ(bookRows, (std::vector<std::string>{"a.g65", "c.g65", "b.g65"}));
    EXPECT_EQ(BookNames(), bookRows);
    EXPECT_EQ(CurrentPub().settings.bookIndexOptions & kBookNumberingMask, kBookKeepPageNumbers);
}

TEST_F(BookDialogTest, CancelLeavesThePublicationWithoutABook)
{
    Drive([](HWND dialog) {
        PickRow(dialog, kBookItemFiles, "b.g65");
        Click(dialog, kBookItemInsert);
        Click(dialog, kBookItemCancel);
    });
    BookMenuCommand(0, 6);
    EXPECT_EQ(CurrentPub().settings.bookListId, -1);
}

TEST_F(BookDialogTest, TheLocateDialogsButtons)
{
    _FILESPEC missing{};
    ASSERT_EQ(VMMakeFileSpec(&missing, (m_root / "pubs" / "gone.g65").c_str(),
                             VMMakeFileType("G65")),
              lc::kNoErr);
    _FILESPEC chosen{};
    std::string question;
    Drive([&](HWND dialog) {
        question = ItemText(dialog, kLocateItemText);
        Click(dialog, kLocateSkipAll);
    });
    EXPECT_EQ(RunBookLocateDialog(&missing, &chosen), kLocateSkipAll);
    EXPECT_NE(question.find("gone.g65"), std::string::npos) << question;

    // Locate: the file chooser picks c; the dialog ends with it.
    lc::win::PushChosenFile((m_root / "pubs" / "part" / "c.g65").string());
    Drive([](HWND dialog) { Click(dialog, kLocateRetry); });
    EXPECT_EQ(RunBookLocateDialog(&missing, &chosen), kLocateChosen);
    EXPECT_EQ(fs::path(chosen.path), m_root / "pubs" / "part" / "c.g65");
    EXPECT_TRUE(IsOfferedBookFileType(FileTypeOfSpec(chosen)));

    // Nobody there: a cancel.
    EXPECT_EQ(RunBookLocateDialog(&missing, &chosen), kLocateCancel);
}

TEST_F(BookDialogTest, TheAlertNamesTheFileOfTheBook)
{
    std::string context;
    lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        Pump();
        context = ItemText(call.owner, kErrorAlertContextItem);
        return IDOK;
    });
    ShowBookFileAlert(kBookFileDamaged, (m_root / "pubs" / "broken.g65").c_str());
    EXPECT_NE(context.find("broken.g65"), std::string::npos) << context;
}

}  // namespace
