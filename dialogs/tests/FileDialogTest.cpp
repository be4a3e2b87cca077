// The explorer file dialogs worked as a user works them: names typed into the frame's field,
// types chosen in its box, OK and Cancel pressed, headless through file-chooser responders,
// over real files and the shipped Korean templates and texts.
#include "dialogs/FileDialogBase.h"
#include "dialogs/FileDialogFamily.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/win/ListControls.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PubStoreFile.h"
#include "store/StorageCallbacks.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using lc::win::kFileNameField;
using lc::win::kFileTypeBox;
using lc::win::ModalCall;
using lc::win::ModalKind;

// Retrieves and dispatches what the dialog posted (typed changes reach the hook this way).
void Pump()
{
    MSG msg;
    // The count of 1000 bounds the loop, so a handler that keeps posting messages ends the pump
    // instead of hanging the test. PeekMessageA returns false on an empty queue, which is the
    // usual way out.
    for (int n = 0; n < 1000 && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE); ++n) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Replaces the whole field rather than adding to it, then pumps, so the dialog has already reacted
// to the new name when this returns and the caller can read the type box or buttons at once.
void Type(HWND frame, const std::string& text)
{
    SetDlgItemTextA(frame, kFileNameField, text.c_str());
    Pump();
}

// `index` is 0-based, as the combo box counts, while nFilterIndex in the dialog's record starts at
// 1: index 0 here is filter 1 there.
void ChooseType(HWND frame, int index)
{
    SendDlgItemMessageA(frame, kFileTypeBox, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL changes the selection without notifying the parent, so the notification a
    // user's choice would cause is sent by hand. Without it the dialog would not learn of the new
    // type.
    SendMessageA(frame, WM_COMMAND, MAKEWPARAM(kFileTypeBox, CBN_SELENDOK),
                 static_cast<LPARAM>(GetDlgItem(frame, kFileTypeBox)));
    Pump();
}

int TypeSelection(HWND frame)
{
    return static_cast<int>(SendDlgItemMessageA(frame, kFileTypeBox, CB_GETCURSEL, 0, 0));
}

// The next file dialog is worked by `work` (given the frame); it ends it or it is cancelled.
void Respond(std::function<void(HWND)> work)
{
    // The responder is only queued here and runs inside the next dialog's Run. It holds its own
    // copy of `work`, but whatever `work` captured by reference must still be alive at that time.
    lc::win::PushModalResponder(ModalKind::FileChooser, [work](const ModalCall& call) {
        work(call.owner);
        return LRESULT{0};
    });
}

// Sent, not posted, so the dialog has accepted or refused the name by the time this returns. After
// a refusal the frame is still up.
void PressOk(HWND frame)
{
    SendMessageA(frame, WM_COMMAND, IDOK, 0);
}

std::string TypeOf(const _FILESPEC& spec)
{
    // The type code is four bytes and need not end in a null, so the length is capped at 4. The
    // bytes T, I, F, 0 give "TIF", and four zero bytes give an empty string.
    return std::string(reinterpret_cast<const char*>(spec.fileType), strnlen(reinterpret_cast<const char*>(spec.fileType), 4));
}

// A dialog of the class tree with filters of its own and Cancel counted.
class ProbeDialog : public SpecFileDialog {
public:
    // `filters` alternates names and patterns separated by '|', as in
    // "TIFF|*.tif;*.TIF|GIF|*.gif|". An empty string leaves the dialog without types of its own.
    ProbeDialog(bool open, const char* filters, _FILESPEC* spec)
        : SpecFileDialog(0, open, kPrintToFileTemplate, 0, 0, 0, 0, spec)
    {
        SetFilterText(filters);
    }
    INT_PTR OnCancel() override
    {
        ++cancels;
        // Looked up at the moment of the call, since after Run has returned there is no telling
        // whether the frame outlived OnCancel.
        frameAliveAtCancel = IsWindow(Frame()) != FALSE;
        return 0;
    }
    int cancels = 0;
    bool frameAliveAtCancel = false;
};

// Each test gets an empty folder holding d.G65, which is also registered as an open publication.
// Tests that need a file "open already" rely on that name.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        // The process id and the test's name keep runs side by side out of each other's folders.
        // Whatever an earlier run left under the same name is removed before the folder is made.
        m_folder = fs::temp_directory_path() /
                   ("lc-filedlg-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        ASSERT_EQ(m_open.BuildOnFile(Path("d.G65")), lc::kNoErr);
        ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
        // The list has to exist before AddOpenPub can enter d.G65 in it, and the storage callbacks
        // are registered before either.
        ASSERT_EQ(CreateOpenPubList(), lc::kNoErr);
        ASSERT_EQ(AddOpenPub(new PubStoreFile(m_open.Store()), false), lc::kNoErr);
    }
    void TearDown() override
    {
        // The list goes first, while m_open, whose store its entry was made from, still exists:
        // members are destroyed only after TearDown. The resets then keep a title source or an
        // unused responder from leaking into the next test.
        DestroyOpenPubList();
        SetCurrentPubTitleSource(nullptr);
        lc::win::ResetModalResponders();
        lc::win::ResetWindowManager();
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        fs::remove_all(m_folder, ignored);
    }
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    // A publication file at `name` (a store the store library reads).
    void MakePub(const std::string& name)
    {
        {
            // The inner block makes `pub` end before the callbacks are registered again.
            // Registered inside the block, they would be lost when it closed.
            PubFixture pub;
            ASSERT_EQ(pub.BuildOnFile(Path(name)), lc::kNoErr);
            ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
        }
        ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);  // the fixture's end took them away
    }

    lc::testres::ScopedResourceModule m_resources;
    fs::path m_folder;
    PubFixture m_open;
};

TEST_F(FileDialogTest, FilterExtensionsAreTheFirstPatternsUpperCased)
{
    _FILESPEC spec{};
    // Four filters, indexes 0 to 3: the first pattern counts, so "*.jpg;*.jpeg" gives JPG. "*" and
    // "name" have no extension and give an empty string, which differs from the null for index 4
    // or -1.
    ProbeDialog dialog(false, "Images|*.tif;*.TIF|Two|*.jpg;*.jpeg|Any|*|Odd|name|", &spec);
    struct Case {
        int index;
        const char* extension;  // null: out of range
    } const cases[] = {{0, "TIF"}, {1, "JPG"}, {2, ""}, {3, ""}, {4, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        std::string out;
        const char* got = dialog.FilterExtension(c.index, &out);
        if (c.extension == nullptr)
            EXPECT_EQ(got, nullptr) << c.index;
        else
            EXPECT_STREQ(got, c.extension) << c.index;
    }
}

// Typed names switch the type box of a save dialog only, to the first filter of the typed
// extension, and nFilterIndex follows.
TEST_F(FileDialogTest, TypingANameSwitchesTheTypeOfASaveDialogOnly)
{
    // Index 1 is chosen before typing, so a switch to 0 or 3 shows. "x.jpg" fits entries 1 and 2
    // and the first wins; "x.bmp" and "x" fit none and leave the type alone. The open dialog
    // ignores even "x.tif".
    struct Case {
        bool open;
        const char* typed;
        int selected;      // 0-based, after typing (it starts at 1)
        DWORD filterIndex;
    } const cases[] = {
        {false, "x.tif", 0, 1},   {false, "x.TIF", 0, 1},  {false, "x.jpg", 1, 2},
        {false, "x.gif", 3, 4},   {false, "x.bmp", 1, 2},  {false, "x", 1, 2},
        {true, "x.tif", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + std::string(c.open ? " (open)" : " (save)"));
        _FILESPEC spec{};
        ProbeDialog dialog(c.open, "TIFF|*.tif;*.TIF|JPEG|*.jpg|JPEG too|*.jpeg;*.jpg|GIF|*.gif|", &spec);
        int selected = -1;
        DWORD index = 0;
        Respond([&](HWND frame) {
            ChooseType(frame, 1);
            Type(frame, c.typed);
            // Read inside the responder, because the frame and the current dialog last only while
            // Run does.
            selected = TypeSelection(frame);
            index = CurrentFileDialog()->Record().nFilterIndex;
        });
        // The responder returns without pressing OK, so the dialog is cancelled and Run gives
        // FALSE.
        EXPECT_EQ(dialog.Run(), FALSE);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(index, c.filterIndex);
    }
}

TEST_F(FileDialogTest, TheSaveImageDialogTakesTheTypeOfTheTypedName)
{
    SaveImageRecord record{};
    // The record counts filters from 1, so the dialog opens on box entry 1. Typing x.tif moves it
    // to entry 0, and OK writes back filterIndex 1.
    record.filterIndex = 2;  // JPEG
    int selected = -1;
    Respond([&](HWND frame) {
        Type(frame, Path("x.tif"));
        selected = TypeSelection(frame);
        PressOk(frame);
    });
    ASSERT_EQ(RunSaveImageFileDialog(&record), 1);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(record.filterIndex, 1);
    EXPECT_STREQ(record.spec.path, Path("x.tif").c_str());
    EXPECT_EQ(TypeOf(record.spec), "TIF");
}

TEST_F(FileDialogTest, TheSaveImageDefaultsButtonCallsItsFunction)
{
    struct Seen {
        int options = 0, defaults = 0;
    } seen;
    SaveImageRecord record{};
    record.filterIndex = 3;  // GIF
    // Both callbacks get the record's optionsData as `data`, so one Seen counts for both. A click
    // wired to the wrong function would show up in `options`.
    record.options = [](void* data, std::int32_t) { ++static_cast<Seen*>(data)->options; };
    record.defaults = [](void* data) { ++static_cast<Seen*>(data)->defaults; };
    record.optionsData = &seen;
    bool shown = false;
    Respond([&](HWND frame) {
        Pump();  // the buttons are placed once the dialog is up
        const HWND hook = CurrentFileDialog()->HookDialog();
        shown = IsWindowVisible(GetDlgItem(hook, kSaveImageDefaultsButton)) != FALSE;
        SendDlgItemMessageA(hook, kSaveImageDefaultsButton, BM_CLICK, 0, 0);
        Pump();
        SendDlgItemMessageA(frame, IDCANCEL, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(RunSaveImageFileDialog(&record), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(seen.defaults, 1);
    EXPECT_EQ(seen.options, 0);

    // Without the function the button is hidden.
    record.defaults = nullptr;
    // The same record is used again with only `defaults` cleared, so the hidden button can be due
    // to nothing else.
    Respond([&](HWND frame) {
        Pump();
        shown = IsWindowVisible(GetDlgItem(CurrentFileDialog()->HookDialog(), kSaveImageDefaultsButton)) != FALSE;
        SendDlgItemMessageA(frame, IDCANCEL, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(RunSaveImageFileDialog(&record), 0);
    EXPECT_FALSE(shown);
}

TEST_F(FileDialogTest, TheChosenNamesExtensionIsTheSpecsTypeCode)
{
    // The code is the text after the last dot, upper-cased and cut to three characters:
    // "notes.text" gives TEX and "a.b.ps" gives PS padded with zeros. A name without a dot gives
    // 0.
    struct Case {
        const char* name;
        std::uint32_t type;
    } const cases[] = {{"brochure", 0}, {"brochure.g65", VMMakeFileType("G65")},
                       {"notes.text", VMMakeFileType("TEX")}, {"a.b.ps", VMMakeFileType("PS\0")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _FILESPEC spec{};
        ProbeDialog dialog(false, "", &spec);
        lc::win::PushTypedFile(Path(c.name));
        ASSERT_EQ(dialog.Run(), TRUE);
        EXPECT_STREQ(spec.path, Path(c.name).c_str());
        std::uint32_t type = 0;
        // fileType is an array of bytes, so it is copied into an integer to be compared with the
        // packed code, zero padding included.
        std::memcpy(&type, spec.fileType, 4);
        EXPECT_EQ(type, c.type);
    }
}

TEST_F(FileDialogTest, CancelInTheFrameReachesOnCancelBeforeTheDialogCloses)
{
    _FILESPEC spec{};
    // A path set beforehand shows that Cancel leaves the caller's spec alone, which an empty one
    // could not.
    std::strcpy(spec.path, "/untouched");
    ProbeDialog dialog(true, "", &spec);
    Respond([](HWND frame) { SendDlgItemMessageA(frame, IDCANCEL, BM_CLICK, 0, 0); });
    EXPECT_EQ(dialog.Run(), FALSE);
    EXPECT_EQ(dialog.cancels, 1);
    EXPECT_TRUE(dialog.frameAliveAtCancel);
    EXPECT_STREQ(spec.path, "/untouched");
    EXPECT_EQ(CurrentFileDialog(), nullptr);
}

// The open dialog's two buttons over the kinds of file it meets.
TEST_F(FileDialogTest, TheOpenDialogOffersInPlaceOrCopyByTheFile)
{
    MakePub("a.G65");
    std::ofstream(Path("b.LC5")) << "an older publication";
    // c.T65 has the same bytes as a.G65, so the copy button being preselected for it comes from
    // the name. b.LC5 holds plain text and is no store.
    fs::copy_file(Path("a.G65"), Path("c.T65"));
    struct State {
        bool inPlaceEnabled, copyEnabled, copyChecked;
    };
    struct Case {
        const char* name;
        State state;
    } const cases[] = {
        {"a.G65", {true, true, false}},
        {"b.LC5", {false, true, true}},
        {"c.T65", {true, true, true}},
        {"d.G65", {true, false, false}},   // open in a window already
    };
    OpenDialogRecord record;
    InitOpenDialogRecord(&record);
    std::vector<State> seen;
    Respond([&](HWND frame) {
        const HWND hook = CurrentFileDialog()->HookDialog();
        for (const Case& c : cases) {
            Type(frame, c.name);
            seen.push_back({IsWindowEnabled(GetDlgItem(hook, kOpenInPlaceRadio)) != FALSE,
                            IsWindowEnabled(GetDlgItem(hook, kOpenCopyRadio)) != FALSE,
                            IsDlgButtonChecked(hook, kOpenCopyRadio) == BST_CHECKED});
            // One of the two radio buttons has to be checked and the other not; both or neither
            // would fail here.
            EXPECT_NE(IsDlgButtonChecked(hook, kOpenInPlaceRadio) == BST_CHECKED, seen.back().copyChecked)
                << c.name;
        }
        // The loop leaves d.G65 in the field, so c.T65 is typed again before OK. Its preselected
        // copy button is what makes asCopy 1 below.
        Type(frame, "c.T65");
        PressOk(frame);
    });
    // Names are typed without a folder, so the starting path decides where they are looked up. The
    // file "x" need not exist; its folder is what counts.
    std::strcpy(record.spec.path, (m_folder / "x").string().c_str());  // the dialog starts in the folder
    ASSERT_EQ(RunOpenPubFileDialog(&record), 1);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(seen[i].inPlaceEnabled, cases[i].state.inPlaceEnabled);
        EXPECT_EQ(seen[i].copyEnabled, cases[i].state.copyEnabled);
        EXPECT_EQ(seen[i].copyChecked, cases[i].state.copyChecked);
    }
    EXPECT_EQ(record.asCopy, 1);
    EXPECT_STREQ(record.spec.path, Path("c.T65").c_str());
    EXPECT_EQ(TypeOf(record.spec), "T65");
}

// Save as: each type entry's kind, extension, option bits and link-copy buttons.
TEST_F(FileDialogTest, SaveAsTypeEntriesSetTheTypeTheExtensionAndTheOptions)
{
    // The caption is expected to carry this name, so the title must come from the title source and
    // not from the typed file.
    SetCurrentPubTitleSource([] { return std::string("Untitled-3"); });
    // Entries 0 and 3 agree in kind and extension and are told apart by the option bits alone.
    // Entries 2 and 4 also share both, but differ in the bits and in whether the copy button is
    // enabled.
    struct Case {
        int entry;
        std::int16_t kind;
        const char* name;        // the field after the type was chosen
        std::uint16_t option;
        bool copyButtons;        // 128 enabled
    } const cases[] = {
        {0, kSaveAsTypePublication, "brochure.G65", 0, true},
        {1, kSaveAsTypeTemplate, "brochure.T65", 0, true},
        {2, kSaveAsTypePrevious, "brochure.LC6", kSaveAsOptionPrevious, false},
        {3, kSaveAsTypePublication, "brochure.G65", kSaveAsOptionFourthEntry, true},
        {4, kSaveAsTypePrevious, "brochure.LC6", kSaveAsOptionFifthEntry, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        SaveAsDialogRecord record{};
        record.spec.flags = kSpecNoOwnFile;
        std::string caption;
        std::string name;
        bool copyButtons = false;
        bool copyAll = true;
        Respond([&](HWND frame) {
            char text[256] = {};
            GetWindowTextA(frame, text, sizeof text);
            caption = text;
            const HWND hook = CurrentFileDialog()->HookDialog();
            Type(frame, Path("brochure.G65"));
            ChooseType(frame, 2);  // through the previous version's entry and back
            // For entry 1 the field goes from brochure.G65 to brochure.LC6 to brochure.T65. The
            // old extension must be replaced at each step, not added to.
            ChooseType(frame, c.entry);
            GetDlgItemTextA(frame, kFileNameField, text, sizeof text);
            name = fs::path(text).filename().string();
            copyButtons = IsWindowEnabled(GetDlgItem(hook, kSaveAsCopyRemote)) != FALSE;
            copyAll = IsWindowEnabled(GetDlgItem(hook, kSaveAsCopyAll)) != FALSE;
            PressOk(frame);
        });
        ASSERT_EQ(RunSaveAsFileDialog(&record), 1);
        EXPECT_NE(caption.find("Untitled-3"), std::string::npos) << caption;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(copyButtons, c.copyButtons);
        EXPECT_FALSE(copyAll) << "copying all linked files waits for the links test";
        EXPECT_EQ(record.chosenType, c.kind);
        EXPECT_EQ(record.option, c.option);
        EXPECT_EQ(record.copyMode, 0);
        EXPECT_STREQ(record.spec.path, Path(c.name).c_str());
    }
}

TEST_F(FileDialogTest, SaveAsRefusesTheFileOfAnotherOpenPublication)
{
    // d.G65 is open, but not as the current publication.
    const HSTORE current = CurrentPub().store;
    // d.G65 is the publication SetUp opened. With no current store it counts as another window's
    // file, so saving over it must be refused.
    CurrentPubChange()->store = 0;
    SaveAsDialogRecord record{};
    record.spec.flags = kSpecNoOwnFile;
    // Two message boxes are expected and answered in the order queued: the replace question gets
    // Yes, then the refusal gets OK. Only the second is counted.
    lc::win::PushModalResponder(ModalKind::MessageBox, [](const ModalCall&) { return LRESULT{IDYES}; });
    int warnings = 0;
    lc::win::PushModalResponder(ModalKind::MessageBox, [&](const ModalCall&) {
        ++warnings;
        return LRESULT{IDOK};
    });
    Respond([&](HWND frame) {
        Type(frame, Path("d.G65"));
        PressOk(frame);  // replace it: yes; then refused, it is open elsewhere
    });
    // The refusal leaves the dialog up and the responder then returns, so the dialog is cancelled:
    // the result is 0 and the path stays empty.
    EXPECT_EQ(RunSaveAsFileDialog(&record), 0);
    CurrentPubChange()->store = current;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(record.spec.path[0], '\0');
}

TEST_F(FileDialogTest, TheExtensionTableNamesTypesByExtension)
{
    // Case and a leading dot do not matter. This table maps "ps" to EPS, whereas the type code a
    // dialog puts in its spec for a .ps name is PS, so the two are not interchangeable.
    struct Case {
        const char* extension;
        const char* type;
    } const cases[] = {{"tiff", "TIF"}, {".JPEG", "JPG"}, {"G65", "G65"}, {"ps", "EPS"},
                       {"xyz", ""},     {"", ""},         {".", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(FileTypeForExtension(c.extension), c.type) << c.extension;
    EXPECT_EQ(FileTypeForExtension(nullptr), "");
}

TEST_F(FileDialogTest, FileDialogsDoNotNest)
{
    _FILESPEC outer{};
    _FILESPEC inner{};
    ProbeDialog first(true, "", &outer);
    // Starts as TRUE so that the FALSE checked below can only come from the inner Run, which must
    // return at once and leave the outer dialog current.
    BOOL nested = TRUE;
    Respond([&](HWND) {
        ProbeDialog second(true, "", &inner);
        nested = second.Run();
        EXPECT_EQ(CurrentFileDialog(), &first);
    });
    EXPECT_EQ(first.Run(), FALSE);
    EXPECT_EQ(nested, FALSE);
}

}  // namespace
