// The file dialogs as windows: the list, the field, the type box, the checks at OK, the hook
// and its child template, driven by FileChooser responders.
#include "platform/win/CommonDialogs.h"

#include "platform/win/Dialog.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "platform/win/tests/WmTestSupport.h"

#include "platform/resources/ResourceFormat.h"
#include "platform/win/Input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace lc::win;
namespace fs = std::filesystem;

// Reads the rows in the order shown, folders with a trailing slash. The list answers list box
// messages although its class name is that of a list view. A negative count, such as LB_ERR, gives
// no rows.
std::vector<std::string> ListRows(HWND frame)
{
    std::vector<std::string> rows;
    const HWND list = GetDlgItem(frame, kFileList);
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXT is told no buffer size, so a row has to be shorter than this array.
        char text[512] = {};
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}

// The text of one item, cut at 1023 characters. The array starts zeroed, so the result is empty
// when nothing is written to it.
std::string Text(HWND window, int id)
{
    char text[1024] = {};
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

// What the hook saw.
struct HookLog {
    std::vector<UINT> codes;  // the notifications, in order
    // The lParam of WM_INITDIALOG, which the tests expect to be the address of the caller's
    // OPENFILENAMEA.
    LPARAM initParam = 0;
    // The hook dialog itself. It is known once WM_INITDIALOG has arrived, and a test's driver uses
    // it to reach the items of the child template.
    HWND hook = 0;
    HWND frameAtInit = 0;
    // Works once: TestHook clears it as it refuses, so the same test can press OK again and
    // succeed.
    bool refuseFileOk = false;
    int fileOks = 0;
    // Counts the paint messages in which the list was found by its class name.
    int listsFound = 0;
    // The chosen name in three forms, all read during CDN_FILEOK: what the field holds, the full
    // path the frame answers, and the caller's buffer at that moment.
    std::string specAtFileOk;
    std::string pathAtFileOk;
    std::string fileAtFileOk;
    LONG shareAnswer = OFN_SHAREWARN;  // what the hook answers a share violation
    std::string sharedFile;            // the file of the last share violation
};
// A hook is a plain function with no place for a test's own pointer, so it finds its log here. The
// fixture sets it before a test and clears it afterwards.
HookLog* g_hook = nullptr;

// Writes down what the dialog tells its hook and gives the answers set in HookLog. An answer
// travels in DWL_MSGRESULT; the TRUE returned at the end only says that the notification was
// handled.
INT_PTR TestHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    // Messages that arrive while no test is running are left alone.
    if (g_hook == nullptr)
        return FALSE;
    if (message == WM_INITDIALOG) {
        g_hook->initParam = lParam;
        g_hook->hook = dialog;
        g_hook->frameAtInit = GetParent(dialog);
        return TRUE;
    }
    if (message == WM_PAINT) {
        // As the program's hooks do: the list found by its class name shows its selection always.
        for (HWND child = GetWindow(GetParent(dialog), GW_CHILD); child != 0;
             child = GetWindow(child, GW_HWNDNEXT)) {
            char name[33] = {};
            GetClassNameA(child, name, sizeof name);
            if (std::string(name) == "SysListView32") {
                // The bit is added to the style already there, so that the other style bits
                // survive.
                SetWindowLongA(child, GWL_STYLE, GetWindowLongA(child, GWL_STYLE) | 0x8);
                ++g_hook->listsFound;
                break;
            }
        }
        // FALSE leaves the painting itself to the dialog.
        return FALSE;
    }
    if (message != WM_NOTIFY)
        return FALSE;
    const auto* notify = reinterpret_cast<const OFNOTIFYA*>(lParam);
    // Noted before the special cases below, so the log holds all notifications in their order of
    // arrival.
    g_hook->codes.push_back(notify->hdr.code);
    if (notify->hdr.code == CDN_SHAREVIOLATION) {
        g_hook->sharedFile = notify->pszFile != nullptr ? notify->pszFile : "";
        SetWindowLongA(dialog, DWL_MSGRESULT, g_hook->shareAnswer);
    }
    if (notify->hdr.code == CDN_FILEOK) {
        ++g_hook->fileOks;
        // The sender of the notification is the frame, and it is the frame that answers the CDM_
        // questions, not the hook dialog.
        const HWND frame = notify->hdr.hwndFrom;
        char spec[260] = {};
        char path[260] = {};
        EXPECT_GT(SendMessageA(frame, CDM_GETSPEC, sizeof spec, reinterpret_cast<LPARAM>(spec)), 0);
        const LRESULT needed =
            SendMessageA(frame, CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
        // The answer counts the closing NUL: a path of 12 characters gives 13.
        EXPECT_EQ(needed, static_cast<LRESULT>(std::string(path).size() + 1));
        g_hook->specAtFileOk = spec;
        g_hook->pathAtFileOk = path;
        // Read here and not after the call, to show that the caller's buffer is filled before the
        // hook has agreed.
        g_hook->fileAtFileOk = notify->lpOFN->lpstrFile;
        if (g_hook->refuseFileOk) {
            g_hook->refuseFileOk = false;  // the next OK passes
            // A result other than zero refuses the name and keeps the dialog open.
            SetWindowLongA(dialog, DWL_MSGRESULT, 1);
        }
    }
    return TRUE;
}

// A hook that subclasses the frame, as the program's do: the frame's Cancel reaches the hook
// first, its name field's changes are posted to it.
WNDPROC g_framePrevious = nullptr;
// Where SubclassedFrame sends what it catches; set by SubclassingHook when its dialog starts.
HWND g_subclassHook = 0;
// The events in the order the hook saw them. It outlives a single test, so a test must clear it
// first.
std::vector<std::string> g_subclassSeen;

// Stands in front of the frame's own procedure. Whatever it catches is still passed on, because
// the frame would otherwise neither close nor follow its name field.
LRESULT SubclassedFrame(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Sent, not posted: the hook must have seen Cancel before the frame acts on it and the dialog
    // goes away.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
        SendMessageA(g_subclassHook, message, wParam, lParam);
    // Posted, so the hook gets it only when the message queue is next worked off; a test has to
    // pump messages before it looks.
    if (message == WM_COMMAND && LOWORD(wParam) == kFileNameField && HIWORD(wParam) == EN_CHANGE)
        PostMessageA(g_subclassHook, message, wParam, lParam);
    return CallWindowProcA(g_framePrevious, frame, message, wParam, lParam);
}

INT_PTR SubclassingHook(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        // Set before the frame is subclassed, since SubclassedFrame may need it from its first
        // message on.
        g_subclassHook = dialog;
        const HWND frame = GetParent(dialog);
        // The call returns the procedure it replaces, which SubclassedFrame needs to pass messages
        // on.
        g_framePrevious = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassedFrame)));
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
        g_subclassSeen.push_back("cancel");
    if (message == WM_COMMAND && LOWORD(wParam) == kFileNameField && HIWORD(wParam) == EN_CHANGE) {
        char spec[64] = {};
        // The question goes to the frame and thus through SubclassedFrame, which has to let it
        // pass for the answer to come back.
        SendMessageA(GetParent(dialog), CDM_GETSPEC, sizeof spec, reinterpret_cast<LPARAM>(spec));
        g_subclassSeen.push_back(std::string("typed ") + spec);
    }
    return FALSE;
}

// A resource module holding `child` as dialog template 1701 (0 when it cannot be made).
HMODULE TemplateModule(const lc::DialogTemplate& child)
{
    lc::ResDataItem item{RT_DIALOG, 1701, {}, {}};
    lc::ResContent content;
    std::vector<std::uint8_t> image;
    HMODULE module = 0;
    if (lc::BuildDialogTemplate(child, &item.bytes) != lc::kNoErr)
        return 0;
    // The item is copied here, so its bytes must have been built before this line.
    content.data = {item};
    // The image is loaded only if building it succeeded; either failure gives 0.
    if (lc::BuildResImage(content, &image) != lc::kNoErr ||
        ResLoadModuleMemory(image.data(), image.size(), &module) != lc::kNoErr)
        return 0;
    return module;
}

// A module holding child template 1701: the placeholder and two radio buttons in a group.
HMODULE RadioTemplateModule()
{
    lc::DialogTemplate child;
    // The template becomes a child window inside the file dialog's frame, not a window of its own.
    child.style = WS_CHILD | WS_VISIBLE;
    child.cx = 100;
    child.cy = 60;
    child.items.push_back({WS_VISIBLE, static_cast<std::uint16_t>(kFilePlaceholder), "STATIC", 0,
                           0, 100, 10, ""});
    // WS_GROUP on the first button opens the group the arrow keys stay in, and WS_TABSTOP makes it
    // the group's entry for Tab. The second button carries neither and so belongs to the same
    // group.
    child.items.push_back({WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 107, "BUTTON",
                           10, 20, 60, 10, "&Alpha"});
    child.items.push_back({WS_VISIBLE | BS_AUTORADIOBUTTON, 108, "BUTTON", 10, 32, 60, 10, "&Beta"});
    return TemplateModule(child);
}

// Presses a key as the dialog's loop hands it on: the message filters, then the frame.
void PressKey(HWND frame, int key, unsigned modifiers = 0)
{
    // Both halves of the keystroke are queued before the loop below handles either.
    InjectKey(key, true, modifiers);
    InjectKey(key, false, modifiers);
    MSG msg;
    // At most 100 messages are taken, so a queue that keeps refilling cannot hang the test. A
    // message goes to the filters first, then to the frame's keyboard handling, and is dispatched
    // only if neither has used it.
    for (int n = 0; n < 100 && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE); ++n)
        if (!CallMsgFilterA(&msg, MSGF_DIALOGBOX) && !IsDialogMessageA(frame, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
}

// Gives each test a folder of known files, a record that points at it, and a way to work the
// dialog. GetOpenFileNameA and GetSaveFileNameA return only when the dialog is over, so a test
// queues its steps with Drive first, then makes the call, and afterwards checks what the steps
// stored in its local variables.
class FileDialogTest : public lc::win::testing::WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        // mkdtemp writes the folder's real name over the X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char folder[] = "/tmp/lc-filedlg-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        // Chosen to show sorting (b before a), patterns in both cases of letters, a type that only
        // "All" matches, and a dot file that none of the listings expects.
        for (const char* name : {"b.g65", "a.g65", "c.tif", "d.TIF", "notes.txt", ".hidden.g65"})
            Touch(name);
        fs::create_directory(m_folder + "/sub");
        fs::create_directory(m_folder + "/art");
        // Needs the folder made two lines above.
        Touch("sub/inner.g65");
        g_hook = &m_hook;
    }
    void TearDown() override
    {
        // Cleared before the log goes away with the fixture, so that a late message finds no log
        // instead of a dead one.
        g_hook = nullptr;
        fs::remove_all(m_folder);
        WmTest::TearDown();
    }
    // Creates an empty file below the test folder. A failed assertion leaves this helper only, not
    // the test that called it.
    void Touch(const std::string& name)
    {
        std::FILE* file = std::fopen((m_folder + "/" + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    // The record points into the fixture (buffer and folder name), so it is good for as long as
    // the fixture lives. The buffer also carries the initial name in, which matters when a test
    // opens a second dialog.
    OPENFILENAMEA Record(DWORD flags)
    {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = kOpenFileNameShortSize;
        // Pairs of a label and its patterns, each ended by a NUL; the literal's own terminator
        // adds the empty string that closes the list. Several patterns in one pair are separated
        // by semicolons.
        ofn.lpstrFilter = "Publications\0*.g65\0Images\0*.tif;*.TIF\0All\0*\0";
        // Counted from 1, so this is "Publications". Zero stands for the custom filter.
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = m_buffer;
        ofn.nMaxFile = sizeof m_buffer;
        ofn.lpstrInitialDir = m_folder.c_str();
        // OFN_NOCHANGEDIR keeps a test from moving the process's working directory and so
        // disturbing later ones.
        ofn.Flags = flags | OFN_NOCHANGEDIR | OFN_EXPLORER;
        return ofn;
    }
    // The record of an open dialog with the test hook and template 1701 of `module`.
    OPENFILENAMEA TemplateRecord(HMODULE module)
    {
        OPENFILENAMEA ofn = Record(OFN_ENABLEHOOK | OFN_ENABLETEMPLATE);
        ofn.hInstance = module;
        // The number under which TemplateModule stores its template; the two must agree.
        ofn.lpTemplateName = MAKEINTRESOURCEA(1701);
        ofn.lpfnHook = reinterpret_cast<void*>(&TestHook);
        return ofn;
    }
    // Queues a responder that runs `work` on the frame, then answers 0.
    void Drive(std::function<void(HWND)> work)
    {
        // `work` is copied into the queue, but the variables it refers to belong to the test and
        // must live until the dialog call returns. A dialog that `work` has neither confirmed nor
        // cancelled ends with the answer 0, as not chosen.
        PushModalResponder(ModalKind::FileChooser, [work](const ModalCall& call) {
            work(call.owner);
            return LRESULT{0};
        });
    }
    std::string m_folder;
    // Zeroed, so a first dialog starts without a name.
    char m_buffer[260] = {};
    HookLog m_hook;
};

TEST_F(FileDialogTest, TheListShowsFoldersFirstThenTheFilesOfTheTypeAndTypingChooses)
{
    std::vector<std::string> shown;
    std::string folderText;
    Drive([&](HWND frame) {
        shown = ListRows(frame);
        folderText = Text(frame, kFileFolderText);
        char cls[32] = {};
        GetClassNameA(GetDlgItem(frame, kFileList), cls, sizeof cls);
        EXPECT_STREQ(cls, "SysListView32");
        // Typing takes the place of choosing from the list; the OK sent next reads the field.
        SetDlgItemTextA(frame, kFileNameField, "b.g65");
        SendMessageA(frame, WM_COMMAND, IDOK, 0);
    });
    char title[16] = {};
    OPENFILENAMEA ofn = Record(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ASSERT_EQ(GetOpenFileNameA(&ofn), TRUE);
    // The parent first, then folders and files, each sorted by name. c.tif, d.TIF and notes.txt do
    // not match the first type.
    EXPECT_EQ(shown, (std::vector<std::string>{"..", "art/", "sub/", "a.g65", "b.g65"}));
    EXPECT_EQ(folderText, m_folder);
    EXPECT_EQ(std::string(m_buffer), m_folder + "/b.g65");
    // The offset of the name within the path. A folder name of 22 characters is followed by the
    // slash at 22, so the name starts at 23.
    EXPECT_EQ(ofn.nFileOffset, m_folder.size() + 1);
    // The extension's offset points behind the dot.
    EXPECT_STREQ(m_buffer + ofn.nFileExtension, "g65");
    EXPECT_STREQ(title, "b.g65");
}

TEST_F(FileDialogTest, TheTypeBoxRefiltersTheListAndTellsTheHook)
{
    std::vector<std::string> images;
    std::vector<std::string> all;
    Drive([&](HWND frame) {
        EXPECT_EQ(SendDlgItemMessageA(frame, kFileTypeBox, CB_GETCOUNT, 0, 0), 3);
        SendDlgItemMessageA(frame, kFileTypeBox, CB_SETCURSEL, 1, 0);
        // CB_SETCURSEL changes the selection without notifying anyone, so the notification a
        // user's choice would cause is sent by hand.
        SendMessageA(frame, WM_COMMAND, MAKEWPARAM(kFileTypeBox, CBN_SELENDOK),
                     static_cast<LPARAM>(GetDlgItem(frame, kFileTypeBox)));
        images = ListRows(frame);
        SendDlgItemMessageA(frame, kFileTypeBox, CB_SETCURSEL, 2, 0);
        // Posted this time, and without the box's handle. It takes effect only in the pump on the
        // next line, so the rows must be read after that.
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(kFileTypeBox, CBN_SELENDOK), 0);
        PumpDialogMessages();  // the hook paints too
        all = ListRows(frame);
        SendMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    });
    OPENFILENAMEA ofn = Record(OFN_ENABLEHOOK);
    ofn.lpfnHook = reinterpret_cast<void*>(&TestHook);
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    // No error: this is how a cancelled dialog differs from one that could not be shown, as both
    // return FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(images, (std::vector<std::string>{"..", "art/", "sub/", "c.tif", "d.TIF"}));
    EXPECT_EQ(all, (std::vector<std::string>{"..", "art/", "sub/", "a.g65", "b.g65", "c.tif",
                                             "d.TIF", "notes.txt"}));
    // The box's selection 2 counts from 0, the record's index from 1. It is written back although
    // the dialog was cancelled.
    EXPECT_EQ(ofn.nFilterIndex, 3u);
    EXPECT_GT(m_hook.listsFound, 0);
    // The first two come from opening the dialog, the others from the two changes of type, one
    // sent and one posted.
    EXPECT_EQ(m_hook.codes, (std::vector<UINT>{CDN_INITDONE, CDN_FOLDERCHANGE, CDN_TYPECHANGE,
                                               CDN_TYPECHANGE}));
}

TEST_F(FileDialogTest, FoldersAreEnteredAndLeftFromTheListAndTheField)
{
    std::vector<std::string> inside;
    std::string folderAfterUp;
    Drive([&](HWND frame) {
        const HWND list = GetDlgItem(frame, kFileList);
        // Row 2, after ".." and "art/". The selection alone does nothing; the double click is
        // reported separately.
        SendMessageA(list, LB_SETCURSEL, 2, 0);  // "sub/"
        SendMessageA(frame, WM_COMMAND, MAKEWPARAM(kFileList, LBN_DBLCLK),
                     static_cast<LPARAM>(list));
        inside = ListRows(frame);
        SendMessageA(list, LB_SETCURSEL, 0, 0);  // ".."
        // With the focus in the list, OK enters the selected row instead of taking the name field.
        SetFocus(list);
        SendMessageA(frame, WM_COMMAND, IDOK, 0);
        folderAfterUp = Text(frame, kFileFolderText);
        SetDlgItemTextA(frame, kFileNameField, "sub");
        SendMessageA(frame, WM_COMMAND, IDOK, 0);
        // "inner" does not exist as such. With the default extension it becomes inner.g65, which
        // passes OFN_FILEMUSTEXIST.
        SetDlgItemTextA(frame, kFileNameField, "inner");  // the default extension comes
        SendMessageA(frame, WM_COMMAND, IDOK, 0);
    });
    OPENFILENAMEA ofn = Record(OFN_ENABLEHOOK | OFN_FILEMUSTEXIST);
    ofn.lpfnHook = reinterpret_cast<void*>(&TestHook);
    ofn.lpstrDefExt = "g65";
    ASSERT_EQ(GetOpenFileNameA(&ofn), TRUE);
    EXPECT_EQ(inside, (std::vector<std::string>{"..", "inner.g65"}));
    EXPECT_EQ(folderAfterUp, m_folder);
    EXPECT_EQ(std::string(m_buffer), m_folder + "/sub/inner.g65");
    const int folderChanges = static_cast<int>(
        std::count(m_hook.codes.begin(), m_hook.codes.end(), CDN_FOLDERCHANGE));
    EXPECT_EQ(folderChanges, 4);  // the start, sub, up, sub
}

TEST_F(FileDialogTest, TheChecksAtOkAskAndKeepTheDialogOpen)
{
    // One name typed at OK, the message box it should bring up, and whether the dialog then
    // accepts the name.
    struct Case {
        const char* name;
        bool save;
        DWORD flags;
        const char* typed;
        LRESULT boxAnswer;  // 0: no message box expected
        bool chosen;
        const char* chosenName;
    };
    // The extension is added to "new", giving new.g65, but not to x.tif, which has one already.
    // Without OFN_FILEMUSTEXIST even a missing file is taken by the open dialog.
    const Case cases[] = {
        {"open: a missing file is told", false, OFN_FILEMUSTEXIST, "zz.g65", IDOK, false, ""},
        {"open: a missing folder is told", false, OFN_PATHMUSTEXIST, "no/zz.g65", IDOK, false, ""},
        {"open without the flag takes it", false, 0, "zz.g65", 0, true, "zz.g65"},
        {"save: replacing is asked, yes", true, OFN_OVERWRITEPROMPT, "a.g65", IDYES, true, "a.g65"},
        {"save: replacing is asked, no", true, OFN_OVERWRITEPROMPT, "a.g65", IDNO, false, ""},
        {"save: a new name is not asked", true, OFN_OVERWRITEPROMPT, "new", 0, true, "new.g65"},
        {"save: a name with its extension", true, OFN_OVERWRITEPROMPT, "x.tif", 0, true, "x.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops answers an earlier case may have left, which would otherwise reply to this one's
        // dialogs.
        ResetModalResponders();
        std::string boxText;
        // An answer is queued only where a box is expected.
        if (c.boxAnswer != 0)
            PushModalResponder(ModalKind::MessageBox, [&](const ModalCall& call) {
                boxText = call.text;
                return c.boxAnswer;
            });
        bool stayed = false;
        Drive([&](HWND frame) {
            SetDlgItemTextA(frame, kFileNameField, c.typed);
            SendMessageA(frame, WM_COMMAND, IDOK, 0);
            // Looked at right after OK: an accepted name has closed or hidden the frame, a refused
            // one leaves it visible.
            stayed = IsWindow(frame) && IsWindowVisible(frame);
        });
        // A marker for the caller's buffer: a dialog that ends without a choice must leave it as
        // it was.
        std::snprintf(m_buffer, sizeof m_buffer, "keep");
        OPENFILENAMEA ofn = Record(c.flags);
        ofn.lpstrDefExt = "g65";
        EXPECT_EQ(c.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn), c.chosen ? TRUE : FALSE);
        // None left over means that the expected box really came up and used its answer.
        EXPECT_EQ(PendingModalResponders(ModalKind::MessageBox), 0u);
        EXPECT_EQ(!boxText.empty(), c.boxAnswer != 0);
        EXPECT_EQ(stayed, !c.chosen);
        if (c.chosen)
            EXPECT_EQ(std::string(m_buffer), m_folder + "/" + c.chosenName);
        else
            EXPECT_STREQ(m_buffer, "keep");
    }
}

TEST_F(FileDialogTest, TheHookSeesTheRecordAndMayRefuseTheName)
{
    int stillOpen = 0;
    Drive([&](HWND frame) {
        SetDlgItemTextA(frame, kFileNameField, "a.g65");
        // The first OK is refused and clears the flag, the frame stays visible, and the second OK
        // passes with the same name. That makes two CDN_FILEOK in the log.
        m_hook.refuseFileOk = true;
        SendMessageA(frame, WM_COMMAND, IDOK, 0);
        stillOpen = IsWindowVisible(frame) ? 1 : 0;
        SendMessageA(frame, WM_COMMAND, IDOK, 0);
    });
    OPENFILENAMEA ofn = Record(OFN_ENABLEHOOK);
    ofn.lpfnHook = reinterpret_cast<void*>(&TestHook);
    ofn.lCustData = 77;
    ASSERT_EQ(GetOpenFileNameA(&ofn), TRUE);
    // The hook receives the caller's own record and not a copy, so it can reach fields such as
    // lCustData through it.
    EXPECT_EQ(m_hook.initParam, reinterpret_cast<LPARAM>(&ofn));
    EXPECT_NE(m_hook.frameAtInit, 0u);
    EXPECT_EQ(stillOpen, 1);
    EXPECT_EQ(m_hook.fileOks, 2);
    EXPECT_EQ(m_hook.specAtFileOk, "a.g65");
    EXPECT_EQ(m_hook.pathAtFileOk, m_folder + "/a.g65");
    EXPECT_EQ(m_hook.fileAtFileOk, m_folder + "/a.g65");  // filled before the hook is asked
}

TEST_F(FileDialogTest, AHookMaySubclassTheFrame)
{
    // The list is shared by the whole program, not renewed by the fixture.
    g_subclassSeen.clear();
    Drive([&](HWND frame) {
        SetDlgItemTextA(frame, kFileNameField, "draft");
        // Delivers the posted change of the name field. Without it "typed draft" would not be in
        // the list before "cancel".
        PumpDialogMessages();
        char spec[64] = {};
        // Five characters and the NUL.
        EXPECT_EQ(SendMessageA(frame, CDM_GETSPEC, sizeof spec, reinterpret_cast<LPARAM>(spec)), 6)
            << "the answers come through the subclass";
        SendMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    });
    OPENFILENAMEA ofn = Record(OFN_ENABLEHOOK);
    ofn.lpfnHook = reinterpret_cast<void*>(&SubclassingHook);
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    EXPECT_EQ(g_subclassSeen, (std::vector<std::string>{"typed draft", "cancel"}));
}

TEST_F(FileDialogTest, TheFrameAnswersTheHooksQuestions)
{
    Drive([&](HWND frame) {
        char small[4] = {};
        char big[260] = {};
        // An empty field answers 0, not 1 for a lone NUL.
        EXPECT_EQ(SendMessageA(frame, CDM_GETSPEC, sizeof big, reinterpret_cast<LPARAM>(big)), 0)
            << "no name yet";
        SetDlgItemTextA(frame, kFileNameField, "abcdef.g65");
        // The answer is the size needed, 10 characters and the NUL, even when the buffer is
        // smaller. Four bytes receive "abc" and its NUL.
        EXPECT_EQ(SendMessageA(frame, CDM_GETSPEC, sizeof small, reinterpret_cast<LPARAM>(small)), 11);
        EXPECT_STREQ(small, "abc");
        EXPECT_EQ(SendMessageA(frame, CDM_GETFOLDERPATH, sizeof big, reinterpret_cast<LPARAM>(big)),
                  static_cast<LRESULT>(m_folder.size() + 1));
        EXPECT_EQ(std::string(big), m_folder);
        EXPECT_TRUE(SendMessageA(frame, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>("Take")));
        EXPECT_EQ(Text(frame, IDOK), "Take");
        EXPECT_TRUE(SendMessageA(frame, CDM_HIDECONTROL, kFileTypeBox, 0));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(frame, kFileTypeBox)));
        // No item has this id, so there is nothing to hide and the answer is FALSE.
        EXPECT_FALSE(SendMessageA(frame, CDM_HIDECONTROL, 4321, 0));
        // Replaces the default extension of the record while the dialog is open: "picture" becomes
        // picture.tif although the record says g65.
        SendMessageA(frame, CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>("tif"));
        SetDlgItemTextA(frame, kFileNameField, "picture");
        SendMessageA(frame, WM_COMMAND, IDOK, 0);
    });
    OPENFILENAMEA ofn = Record(0);
    ofn.lpstrDefExt = "g65";
    ASSERT_EQ(GetSaveFileNameA(&ofn), TRUE);
    EXPECT_EQ(std::string(m_buffer), m_folder + "/picture.tif");
}

TEST_F(FileDialogTest, TheChildTemplateGrowsTheFrameAroundItsPlaceholder)
{
    // A placeholder at the top left and a button below it, from a resource module.
    lc::DialogTemplate child;
    child.style = WS_CHILD | WS_VISIBLE;
    child.cx = 100;
    child.cy = 60;
    // The item with this id marks where the standard items go. The dialog lays itself out around
    // it, and the button below has to keep its place beneath.
    child.items.push_back({WS_VISIBLE, static_cast<std::uint16_t>(kFilePlaceholder), "STATIC", 0,
                           0, 100, 30, ""});
    child.items.push_back({WS_VISIBLE | BS_PUSHBUTTON, 107, "BUTTON", 10, 40, 60, 14, "Extra"});
    const HMODULE module = TemplateModule(child);
    ASSERT_NE(module, 0);

    RECT standardList{}, extra{}, placeholder{}, frameClient{};
    bool placeholderHidden = false;
    Drive([&](HWND frame) {
        // All positions are taken while the dialog is open, as its windows are gone after the
        // call. GetWindowRect uses screen coordinates, so items of the frame and of the hook
        // dialog can be compared directly.
        GetWindowRect(GetDlgItem(frame, kFileList), &standardList);
        const HWND hook = m_hook.hook;
        GetWindowRect(GetDlgItem(hook, 107), &extra);
        GetWindowRect(GetDlgItem(hook, kFilePlaceholder), &placeholder);
        placeholderHidden = !IsWindowVisible(GetDlgItem(hook, kFilePlaceholder));
        GetClientRect(frame, &frameClient);
        SendMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    });
    OPENFILENAMEA ofn = TemplateRecord(module);
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    EXPECT_TRUE(placeholderHidden);
    // The placeholder covers the standard items; the extra button sits below them.
    EXPECT_GE(standardList.left, placeholder.left);
    EXPECT_LE(standardList.bottom, placeholder.bottom);
    EXPECT_GT(extra.top, placeholder.bottom);
    // The frame is taller than the placeholder alone, which leaves room for the button.
    EXPECT_GT(frameClient.bottom, placeholder.bottom - placeholder.top);
    EXPECT_EQ(m_hook.initParam, reinterpret_cast<LPARAM>(&ofn));

    // The module has no template of this number. The call fails before any dialog appears, so no
    // steps are queued for it, and the error code tells it from a cancel.
    ofn.lpTemplateName = MAKEINTRESOURCEA(1799);
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
    // Last, because both calls above look for their template in the module.
    EXPECT_EQ(ResFreeModule(module), lc::kNoErr);
}

// Tab, the arrows and the mnemonics go through the frame's items and the hook dialog's alike.
TEST_F(FileDialogTest, KeysReachTheHookDialogsItemsAsTheFramesOwn)
{
    const HMODULE module = RadioTemplateModule();
    ASSERT_NE(module, 0);
    // One key and the state expected after it. The steps build on each other: each starts with the
    // focus and the check mark the one before left behind.
    struct Step {
        int key;
        unsigned modifiers;
        int focused;   // the id of the focused item after the key
        int checked;   // 107 or 108 checked (0: neither)
    };
    const Step steps[] = {
        {VK_TAB, 0, 107, 0},            // from Cancel into the hook dialog's group
        {VK_DOWN, 0, 108, 108},         // the arrows move and check within the group
        {VK_UP, 0, 107, 107},
        {VK_TAB, kModShift, IDCANCEL, 107},  // and back out
        {'B', kModAlt, 108, 108},       // a mnemonic of the hook dialog
        {'N', kModAlt, kFileNameField, 108},  // the frame's own first
    };
    std::vector<std::pair<int, int>> seen;
    Drive([&](HWND frame) {
        const HWND hook = m_hook.hook;
        // Cancel comes just before the hook dialog's items in the Tab order, so the first Tab
        // enters them.
        SetFocus(GetDlgItem(frame, IDCANCEL));
        for (const Step& step : steps) {
            PressKey(frame, step.key, step.modifiers);
            // Translates the two buttons' states into the id of the checked one, or 0 while
            // neither is.
            const int checked = IsDlgButtonChecked(hook, 107) == BST_CHECKED   ? 107
                                : IsDlgButtonChecked(hook, 108) == BST_CHECKED ? 108
                                                                               : 0;
            // Collected here and compared after the dialog has ended, so that one wrong step does
            // not stop the others from running.
            seen.emplace_back(GetDlgCtrlID(GetFocus()), checked);
        }
        SendMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    });
    OPENFILENAMEA ofn = TemplateRecord(module);
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    // The comparison below indexes both lists together, so their lengths must agree first.
    ASSERT_EQ(seen.size(), std::size(steps));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, steps[i].focused) << "step " << i;
        EXPECT_EQ(seen[i].second, steps[i].checked) << "step " << i;
    }
    EXPECT_EQ(ResFreeModule(module), lc::kNoErr);
}

// A file a writer holds open is a share violation unless the caller is share-aware; the hook
// decides.
TEST_F(FileDialogTest, AFileInUseAsksTheHookUnlessTheCallerIsShareAware)
{
    const std::string busy = m_folder + "/a.g65";
    // flock needs no write access; a descriptor opened for reading may hold an exclusive lock.
    const int fd = ::open(busy.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open file, not to the process, so it also conflicts with another
    // opening of the file by the dialog in this same process. LOCK_NB makes the test fail rather
    // than wait.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // What the hook answers and what follows from it: whether the file is chosen, whether the hook
    // was asked at all, and how many message boxes appeared.
    struct Case {
        DWORD flags;
        LONG answer;
        BOOL chosen;
        bool asked;
        int boxes;
    } const cases[] = {
        {0, OFN_SHAREWARN, FALSE, true, 1},
        {0, OFN_SHARENOWARN, FALSE, true, 0},
        {0, OFN_SHAREFALLTHROUGH, TRUE, true, 0},
        {OFN_SHAREAWARE, OFN_SHARENOWARN, TRUE, false, 0},
    };
    // OFN_SHAREWARN refuses the file with a message box, OFN_SHARENOWARN refuses it silently, and
    // OFN_SHAREFALLTHROUGH takes it. With OFN_SHAREAWARE the hook is not asked, so its refusing
    // answer in the last case has no effect.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The log is reset in place; g_hook goes on pointing at it.
        m_hook = HookLog{};
        m_hook.shareAnswer = c.answer;
        int boxes = 0;
        // Queued in every case, also where no box is expected, so that an unexpected one is
        // counted.
        PushModalResponder(ModalKind::MessageBox, [&](const ModalCall&) {
            ++boxes;
            return LRESULT{IDOK};
        });
        Drive([](HWND frame) {
            SetDlgItemTextA(frame, kFileNameField, "a.g65");
            SendMessageA(frame, WM_COMMAND, IDOK, 0);
        });
        OPENFILENAMEA ofn = Record(OFN_ENABLEHOOK | OFN_FILEMUSTEXIST | c.flags);
        ofn.lpfnHook = reinterpret_cast<void*>(&TestHook);
        EXPECT_EQ(GetOpenFileNameA(&ofn), c.chosen);
        const bool asked = std::count(m_hook.codes.begin(), m_hook.codes.end(), CDN_SHAREVIOLATION) == 1;
        EXPECT_EQ(asked, c.asked);
        if (c.asked) {
            EXPECT_EQ(m_hook.sharedFile, busy);
        }
        EXPECT_EQ(boxes, c.boxes);
        // Removes the message box answer that most cases leave unused.
        ResetModalResponders();
    }
    ::close(fd);
}

TEST_F(FileDialogTest, HelpTheFoldersIdListAndTheCustomFilter)
{
    // A label and its pattern, each ended by a NUL. "Mine" takes four characters and a NUL, so the
    // pattern starts at index 5, where the check at the end looks for it.
    char custom[40] = "Mine\0*.txt\0";
    LRESULT needed = 0;
    std::string idList;
    LRESULT tooSmall = 0;
    std::vector<std::string> rows;
    Drive([&](HWND frame) {
        char list[260] = {};
        char small[4] = "xyz";
        // For this dialog the folder's id list is its path as text, and the size again includes
        // the NUL.
        needed = SendMessageA(frame, CDM_GETFOLDERIDLIST, sizeof list, reinterpret_cast<LPARAM>(list));
        idList = list;
        // Too small a buffer is left untouched and the size needed is returned, unlike
        // CDM_GETSPEC, which cuts the name to fit.
        tooSmall = SendMessageA(frame, CDM_GETFOLDERIDLIST, sizeof small, reinterpret_cast<LPARAM>(small));
        EXPECT_STREQ(small, "xyz") << "a list that does not fit is not cut";
        rows = ListRows(frame);
        SendDlgItemMessageA(frame, kFileHelp, BM_CLICK, 0, 0);
        // A pattern in the name field is not a file name: OK filters the list by it and the dialog
        // stays open, which is why Cancel follows.
        SetDlgItemTextA(frame, kFileNameField, "*.tif");
        SendMessageA(frame, WM_COMMAND, IDOK, 0);
        SendMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    });
    OPENFILENAMEA ofn = Record(OFN_ENABLEHOOK | OFN_SHOWHELP);
    ofn.lpfnHook = reinterpret_cast<void*>(&TestHook);
    ofn.lpstrCustomFilter = custom;
    // The dialog writes the new pattern back into this array, so the whole size is given and not
    // only the part in use.
    ofn.nMaxCustFilter = sizeof custom;
    // Zero selects the custom filter instead of one of the record's pairs.
    ofn.nFilterIndex = 0;
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    EXPECT_EQ(needed, static_cast<LRESULT>(m_folder.size() + 1));
    EXPECT_EQ(idList, m_folder);
    EXPECT_EQ(tooSmall, needed);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "notes.txt"), rows.end()) << "the custom pattern lists";
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "a.g65"), rows.end());
    EXPECT_EQ(std::count(m_hook.codes.begin(), m_hook.codes.end(), CDN_HELP), 1);
    // The label is kept and only the pattern behind it changes, even though the dialog was
    // cancelled.
    EXPECT_STREQ(custom, "Mine");
    EXPECT_STREQ(custom + 5, "*.tif") << "the typed pattern is kept";
}

TEST_F(FileDialogTest, OddNamesAndUnreadableFoldersAreListedSafely)
{
    // Not valid UTF-8. This name and the next one, with its line break, are expected to be missing
    // from the list.
    Touch("bad\xff\xfe.g65");
    Touch("line\nbreak.g65");
    Touch("\xc3\xa9t\xc3\xa9.g65");  // valid UTF-8 is shown as it is
    std::vector<std::string> shown;
    std::vector<std::string> locked;
    std::string boxText;
    // Permission bits do not stop root from reading a folder, so the checks on the locked one are
    // left out there.
    const bool root = geteuid() == 0;
    fs::create_directory(m_folder + "/locked");
    chmod((m_folder + "/locked").c_str(), 0);
    // Answers the box that reports the unreadable folder; as root it is simply not used.
    PushModalResponder(ModalKind::MessageBox, [&](const ModalCall& call) {
        boxText = call.text;
        return LRESULT{IDOK};
    });
    Drive([&](HWND frame) {
        shown = ListRows(frame);
        SetDlgItemTextA(frame, kFileNameField, "locked");
        SendMessageA(frame, WM_COMMAND, IDOK, 0);
        locked = ListRows(frame);
        SendMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    });
    OPENFILENAMEA ofn = Record(0);
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    // Opened up again so that TearDown can remove it.
    chmod((m_folder + "/locked").c_str(), 0700);
    EXPECT_EQ(shown, (std::vector<std::string>{"..", "art/", "locked/", "sub/", "a.g65", "b.g65",
                                               "\xc3\xa9t\xc3\xa9.g65"}));
    if (!root) {
        // The dialog does enter the folder and shows only the way back up.
        EXPECT_EQ(locked, (std::vector<std::string>{".."}));
        EXPECT_NE(boxText.find("cannot be read"), std::string::npos);
    }
}

TEST_F(FileDialogTest, TypedFileResponderAndTheRememberedFolder)
{
    // Queues an answer that types this name and confirms it. A relative name is taken from the
    // dialog's folder.
    PushTypedFile("sub/inner.g65");
    OPENFILENAMEA ofn = Record(OFN_FILEMUSTEXIST);
    ASSERT_EQ(GetOpenFileNameA(&ofn), TRUE);
    EXPECT_EQ(std::string(m_buffer), m_folder + "/sub/inner.g65");
    // The next dialog without a folder of its own starts where this one ended.
    std::string started;
    Drive([&](HWND frame) {
        started = Text(frame, kFileFolderText);
        SendMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    });
    // The buffer still holds the path chosen above, which would count as an initial name and
    // decide the folder itself.
    m_buffer[0] = '\0';
    ofn = Record(0);
    // With neither an initial folder nor a name, only the folder remembered from the last choice
    // is left.
    ofn.lpstrInitialDir = nullptr;
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    EXPECT_EQ(started, m_folder + "/sub");
    // An initial name with a folder starts there; one that fills the buffer without its NUL
    // is no name at all.
    std::string field;
    Drive([&](HWND frame) {
        started = Text(frame, kFileFolderText);
        field = Text(frame, kFileNameField);
        SendMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    });
    // The file does not exist and need not: its folder part sets where the dialog starts and the
    // rest fills the name field.
    std::snprintf(m_buffer, sizeof m_buffer, "%s/art/cover.tif", m_folder.c_str());
    ofn = Record(0);
    ofn.lpstrInitialDir = nullptr;
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    EXPECT_EQ(started, m_folder + "/art");
    EXPECT_EQ(field, "cover.tif");
    Drive([&](HWND frame) {
        field = Text(frame, kFileNameField);
        SendMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    });
    // Four characters in a buffer of four, so there is no room for a NUL and nothing says where
    // the name ends.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    ofn = Record(0);
    ofn.lpstrFile = unterminated;
    ofn.nMaxFile = sizeof unterminated;
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    EXPECT_EQ(field, "");
    // A refused typed name leaves the dialog to be cancelled.
    PushTypedFile("missing.g65");
    // The typed name fails the check for an existing file and the dialog ends without a choice.
    ofn = Record(OFN_FILEMUSTEXIST);
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
}

TEST_F(FileDialogTest, TenThousandFilesListQuickly)
{
    const std::string big = m_folder + "/big";
    fs::create_directory(big);
    for (int i = 0; i < 10000; ++i) {
        char name[64];
        // Five digits with leading zeros keep the names the same length, from file00000 to
        // file09999.
        std::snprintf(name, sizeof name, "%s/file%05d.g65", big.c_str(), i);
        std::FILE* file = std::fopen(name, "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    LRESULT rows = 0;
    Drive([&](HWND frame) {
        rows = SendDlgItemMessageA(frame, kFileList, LB_GETCOUNT, 0, 0);
        SendMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    });
    OPENFILENAMEA ofn = Record(0);
    ofn.lpstrInitialDir = big.c_str();
    // Started after the files are made, so the time covers the dialog call alone: opening,
    // listing, counting and cancelling.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    // The 10,000 files and the ".." row.
    EXPECT_EQ(rows, 10001);
    std::printf("10,000 files listed into the dialog in %lld ms\n", static_cast<long long>(ms));
    EXPECT_LT(ms, 5000);
}

}  // namespace
