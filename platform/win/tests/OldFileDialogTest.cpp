// The old-style file dialog: which records reach it, the hook in front of the dialog's own
// handling, the folder list, patterns and the OK carried out again after the hook changed the
// name; driven by FileChooser responders.
#include "platform/win/OldFileDialog.h"

#include "platform/win/CommonDialogs.h"
#include "platform/win/Dialog.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lc::win;
namespace fs = std::filesystem;

// Reads a list box by messages, as an application would. LB_GETTEXT is given no buffer size, so
// the buffer must hold the longest row. A count of 0 or LB_ERR gives an empty result.
std::vector<std::string> Rows(HWND dialog, int id)
{
    std::vector<std::string> rows;
    const LRESULT count = SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[512] = {};
        SendDlgItemMessageA(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}

// What the hook saw and how it should behave. It is a global because a plain function pointer
// cannot capture a test's locals; SetUp resets it.
struct HookSeen {
    LPARAM initParam = 0;
    int selChanges = 0;
    int oks = 0;
    bool appendOnce = false;  // the first OK: refuse it, add ".g65" and ask for the OK again
};
HookSeen g_seen;

// Returning TRUE keeps a message from the dialog's own handling, and FALSE lets it go on.
// Everything except the one refused OK is only recorded and passed on.
INT_PTR Hook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        g_seen.initParam = lParam;
    if (message == kOldSelChanged)
        ++g_seen.selChanges;
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        ++g_seen.oks;
        if (g_seen.appendOnce) {
            // Cleared before anything else, so the suffix is added only once.
            g_seen.appendOnce = false;
            char name[260] = {};
            GetDlgItemTextA(dialog, kOldNameField, name, sizeof name);
            SetDlgItemTextA(dialog, kOldNameField, (std::string(name) + ".g65").c_str());
            // Posted and not sent, so the dialog takes up the OK again only after this call has
            // returned TRUE and refused the current one.
            PostMessageA(dialog, kOldOkAgain, 0, 0);
            return TRUE;
        }
    }
    return FALSE;
}

class OldFileDialogTest : public lc::win::testing::WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        g_seen = HookSeen{};
        // The process id and the test name give each test its own folder, even when several
        // processes run at once.
        m_folder = fs::temp_directory_path() / ("lc-oldfiledlg-" + std::to_string(getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        // Also creates m_folder itself. The expected rows below depend on this layout: a.g65 and
        // b.txt at the top, c.g65 in chapters.
        fs::create_directories(m_folder / "chapters");
        for (const char* name : {"a.g65", "b.txt", "chapters/c.g65"})
            std::ofstream(m_folder / name) << "x";
    }
    void TearDown() override
    {
        // Drops responders that a failed test left queued, so they cannot answer a call in the
        // next one.
        ResetModalResponders();
        fs::remove_all(m_folder);
        WmTest::TearDown();
    }
    // The record points into m_file and m_initial, so m_initial must be set before this is called
    // and left alone while the record is in use.
    OPENFILENAMEA Record(DWORD flags)
    {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = kOpenFileNameShortSize;
        // Name and pattern alternate, each ended by a null, and the literal's own final null
        // closes the list. The index below counts from 1, so "*.g65" is in effect and b.txt is not
        // listed at first.
        ofn.lpstrFilter = "Publications\0*.g65\0All\0*\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = m_file;
        ofn.nMaxFile = sizeof m_file;
        ofn.lpstrInitialDir = m_initial.c_str();
        // Keeps the dialog from changing the process's current directory.
        ofn.Flags = flags | OFN_NOCHANGEDIR;
        // Set in every record, but it counts only when the flags include OFN_ENABLEHOOK.
        ofn.lpfnHook = reinterpret_cast<void*>(&Hook);
        return ofn;
    }

    fs::path m_folder;
    std::string m_initial;
    char m_file[260] = {};
};

TEST_F(OldFileDialogTest, TheHookSeesTheDialogFirstAndTheOkComesAgain)
{
    m_initial = m_folder.string();
    OPENFILENAMEA ofn = Record(OFN_ENABLEHOOK | OFN_PATHMUSTEXIST);
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<std::string> inChapters;
    std::vector<std::string> byPattern;
    PushModalResponder(ModalKind::FileChooser, [&](const ModalCall& call) -> LRESULT {
        // For this kind of call the owner handed to the responder is the dialog itself, which lets
        // the test work its controls.
        const HWND dialog = call.owner;
        files = Rows(dialog, kOldFileList);
        folders = Rows(dialog, kOldFolderList);
        // A selection in the file list fills the name field and tells the hook.
        SendDlgItemMessageA(dialog, kOldFileList, LB_SETCURSEL, 0, 0);
        // LB_SETCURSEL sends no notification of its own, so the test sends the one a click would
        // cause.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kOldFileList, LBN_SELCHANGE), 0);
        char name[64] = {};
        GetDlgItemTextA(dialog, kOldNameField, name, sizeof name);
        EXPECT_STREQ(name, "a.g65");
        // A double-click on a folder enters it.
        SendDlgItemMessageA(dialog, kOldFolderList, LB_SETCURSEL, 1, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kOldFolderList, LBN_DBLCLK), 0);
        inChapters = Rows(dialog, kOldFileList);
        SendDlgItemMessageA(dialog, kOldFolderList, LB_SETCURSEL, 0, 0);  // "[..]"
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kOldFolderList, LBN_DBLCLK), 0);
        // With a pattern in the name field, OK lists the matching files and leaves the dialog
        // open. b.txt appears although the filter is still "*.g65".
        SetDlgItemTextA(dialog, kOldNameField, "*.txt");
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        byPattern = Rows(dialog, kOldFileList);
        // The hook refuses the OK of "report", adds ".g65" and asks for the OK again.
        g_seen.appendOnce = true;
        // The answer is entered as the file name and confirmed with OK. The hook refuses "report",
        // makes it "report.g65" and posts kOldOkAgain, which completes the dialog.
        return reinterpret_cast<LRESULT>("report");
    });
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    // WM_INITDIALOG carries the address of the caller's own record, not of a copy.
    EXPECT_EQ(g_seen.initParam, reinterpret_cast<LPARAM>(&ofn));
    EXPECT_EQ(files, (std::vector<std::string>{"a.g65"}));
    EXPECT_EQ(folders, (std::vector<std::string>{"[..]", "[chapters]"}));
    EXPECT_EQ(inChapters, (std::vector<std::string>{"c.g65"}));
    EXPECT_EQ(byPattern, (std::vector<std::string>{"b.txt"}));
    EXPECT_GE(g_seen.selChanges, 1);
    EXPECT_EQ(g_seen.oks, 2);  // the pattern's, and the refused one; the OK again is the dialog's
    EXPECT_EQ(std::string(m_file), (m_folder / "report.g65").string());
}

TEST_F(OldFileDialogTest, OnlyARecordWithAHookOrTemplateAndWithoutExplorerComesHere)
{
    m_initial = m_folder.string();
    struct Case {
        DWORD flags;
        bool old;
    };
    const Case cases[] = {{OFN_ENABLEHOOK, true},
                          {OFN_ENABLEHOOK | OFN_EXPLORER, false},
                          {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        OPENFILENAMEA ofn = Record(c.flags);
        bool hasFolderList = false;
        PushModalResponder(ModalKind::FileChooser, [&](const ModalCall& call) -> LRESULT {
            // The old dialog has this control, so finding it tells which of the two dialogs
            // answered.
            hasFolderList = GetDlgItem(call.owner, kOldFolderList) != 0;
            return reinterpret_cast<LRESULT>("a.g65");
        });
        EXPECT_TRUE(GetOpenFileNameA(&ofn));
        EXPECT_EQ(hasFolderList, c.old);
    }
    // A template that cannot be loaded fails without asking anybody.
    OPENFILENAMEA ofn = Record(OFN_ENABLETEMPLATE);
    // A small integer in place of a name pointer is a resource id.
    ofn.lpTemplateName = reinterpret_cast<const char*>(std::uintptr_t{4321});
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    // A plain cancel would also return FALSE, but with an error code of 0; this code shows that
    // the template lookup failed.
    EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
}

}  // namespace
