// The layer dialogs under the layer commands: the commands run on a publication and their
// dialogs are worked as a user would (items set, buttons clicked) by scripted responders. New
// layer through the options dialog with a table and a custom colour, a bad name refused with
// the dialog kept open, the options of two layers, deleting layers with their objects moved or
// deleted, deleting unused layers with the question and the report, merging, and the question
// before a hidden layer is made editable. A screenshot of the options dialog.
#include "app/LayerDialogs.h"

#include "app/framework/Alerts.h"
#include "app/Application.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/Dialog.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/LayerCommands.h"
#include "store/tests/LayeredPubFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using lc::win::ModalCall;
using lc::win::ModalKind;

// A text of the Korean resources, as the dialogs hold it.
std::string Ko(const char* utf8)
{
    // Dialog texts are bytes in code page 949, so the UTF-8 literals of the tests are converted
    // before they are compared. ASCII comes through unchanged, which lets one literal mix Korean
    // and Latin layer names.
    std::string out;
    EXPECT_EQ(lc::Utf8ToCodePage(utf8, 949, &out), lc::kNoErr);
    return out;
}

std::string ItemText(HWND dialog, int item)
{
    char text[300] = {};
    GetDlgItemTextA(dialog, item, text, sizeof text);
    return text;
}

void Pump()
{
    lc::win::PumpDialogMessages();
}

void Click(HWND dialog, int item)
{
    // The click is handled before SendMessageA returns. The pump afterwards runs what it left in
    // the queue, so the caller sees the dialog in its settled state.
    SendMessageA(GetDlgItem(dialog, item), BM_CLICK, 0, 0);
    Pump();
}

// The user picks entry `index` of a pop-up list.
void Pick(HWND dialog, int item, int index)
{
    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE that a user's choice would
    // cause is sent by hand. Without it the dialog would not learn of the new entry. The index
    // counts from 0.
    const HWND combo = GetDlgItem(dialog, item);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE),
                 static_cast<LPARAM>(combo));
    Pump();
}

int Selected(HWND dialog, int item)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, item, CB_GETCURSEL, 0, 0));
}

// Queues the user of the next dialog; a dialog it leaves open is cancelled.
void Drive(std::function<void(HWND)> act)
{
    // Responders are queued before the command runs and are used up in order, one for each dialog
    // opened. The action is captured by value because it runs after Drive has returned. What it
    // captures by reference must live until the command ends.
    lc::win::PushModalResponder(ModalKind::Dialog, [act](const ModalCall& call) -> LRESULT {
        Pump();
        act(call.owner);
        Pump();
        return IDCANCEL;
    });
}

// Queues the user of the next error alert: its numbers are noted, then OK.
void NoteAlert(std::vector<std::string>* numbers)
{
    // An error alert is a dialog too and draws from the same queue as Drive. An alert raised from
    // inside a dialog therefore takes the responder queued after that dialog's own.
    lc::win::PushModalResponder(ModalKind::Dialog, [numbers](const ModalCall& call) -> LRESULT {
        Pump();
        numbers->push_back(ItemText(call.owner, kErrorAlertNumbersItem));
        return IDOK;
    });
}

LayerRGB TableColor(std::int16_t index)
{
    LayerRGB rgb{};
    GetLayerColor(index, &rgb);
    return rgb;
}

// A publication of two pages and two masters with the default layer (top), B and C, an object
// of every layer on page 1, page 2 and the right master; the Korean resources.
class LayerDialogsTest : public LayeredPubFixture {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        lc::SetSystemCodePage(949);
        // The SetUp of SaveCloseFixture is called directly and the layers are made at the very
        // end, because the default layer's name is read from the resources loaded in between.
        savetest::SaveCloseFixture::SetUp();
        // An ASSERT that fails in a called function leaves just that function, so the failure has
        // to be looked for here.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "LayerDialogsTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        g_mainWindowHandle = CreateWindowExA(0, "LayerDialogsTestWindow", "main",
                                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                             0, 0, 0, nullptr);
        ASSERT_NE(g_mainWindowHandle, 0u);
        // The dialogs are owned by this window, which is why it exists before any layer command
        // runs. TearDown clears both references to it.
        SetDialogOwnerWindow(g_mainWindowHandle);
        InstallLayerDialogs();
        RegisterShell();

        char defaultName[32] = {};
        ASSERT_GT(lc::GetResString(0, kDefaultLayerNameString, defaultName, sizeof defaultName), 0);
        MakeLayers(defaultName);
    }

    void TearDown() override
    {
        // The ids of the layer dialogs are consecutive, so the loop takes out the procedure of
        // each one from the first to the last, both included.
        for (int id = kLayerOptionsDialog; id <= kUnusedLayerDialog; ++id)
            SetDialogProc(id, nullptr);
        // A responder still queued means that an expected dialog or alert never opened, so this
        // fails a test whose other checks passed.
        EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
        g_mainWindowHandle = 0;
        SetDialogOwnerWindow(0);
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
        savetest::SaveCloseFixture::TearDown();
    }

    // The program's shell: the real dialogs and alerts.
    static void RegisterShell()
    {
        const ShellServices* registered = nullptr;
        ASSERT_EQ(GetServices(&registered), lc::kNoErr);
        // A copy of the services already registered, of which just the dialog and alert functions
        // are replaced; the others stay as the base fixture set them.
        ShellServices shell = *registered;
        shell.runLayerDialog = &RunLayerDialog;
        shell.errorAlert = [](std::int16_t message) { ErrorAlert(0, message, 0); };
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            ErrorAlert(0, message, reason);
        };
        // The text is passed on only when there is one. An answer of 0 is turned into IDCANCEL, so
        // a question that could not be put counts as refused.
        shell.queryAlert = [](std::int16_t question, const char* text) {
            const int answer = text ? QueryAlert(0, question, {text}) : QueryAlert(0, question);
            return static_cast<std::int16_t>(answer == 0 ? IDCANCEL : answer);
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietTools()), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietPalettes()), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietEdit()), lc::kNoErr);
    }


    // The objects of layer `key` on the lists with objects.
    int ObjectsOn(std::int32_t key) const
    {
        // Each list is opened, read element by element and closed again. With one object per layer
        // on page 1, page 2 and the right master, an untouched layer counts 3.
        int count = 0;
        for (const std::int16_t id : Lists()) {
            HSTORELIST list = 0;
            EXPECT_EQ(FSOpenList(Store(), id, 0, &list), lc::kNoErr);
            const auto n = static_cast<std::int32_t>(FSGetListElementCount(list));
            for (std::int32_t i = 0; i < n; ++i) {
                SEGMENT seg;
                EXPECT_EQ(FSReadBytes(list, i, 1, &seg), lc::kNoErr);
                // A deleted object can still be an element of its list and is known by its flag,
                // so counting without this test would include it.
                if ((seg.flags & kSegDeleted) == 0 && seg.layerKey == key)
                    ++count;
            }
            lc::IgnoreCode(FSCloseList(list), "read-only");
        }
        return count;
    }

    // Record 0 is the topmost layer, which is where a new layer is put.
    static LAYERREC Top()
    {
        LAYERREC rec{};
        EXPECT_EQ(ReadLayerRecord(Store(), Layers(), 0, &rec), lc::kNoErr);
        return rec;
    }

    lc::testres::ScopedResourceModule m_resources;
};

TEST_F(LayerDialogsTest, NewLayerTakesTheTypedNameAndAPickedColour)
{
    // Sets the colour the dialog has to propose: entry 1 is expected to be selected when it opens.
    CurrentPubChange()->settings.nextLayerColor = 1;
    Drive([](HWND dialog) {
        // The proposed name, selected; the next colour of the cycle.
        EXPECT_EQ(ItemText(dialog, kLayerItemName), Ko("레이어 4"));
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kLayerItemName));
        const auto sel = static_cast<DWORD>(SendDlgItemMessageA(dialog, kLayerItemName, EM_GETSEL, 0, 0));
        EXPECT_EQ(LOWORD(sel), 0);
        // The end of the selection is compared with the length in bytes. The three Korean
        // syllables take two bytes each in code page 949, so with the space and the digit it is 3
        // * 2 + 2 = 8.
        EXPECT_EQ(HIWORD(sel), ItemText(dialog, kLayerItemName).size());
        EXPECT_EQ(SendDlgItemMessageA(dialog, kLayerItemColor, CB_GETCOUNT, 0, 0), 28);
        EXPECT_EQ(Selected(dialog, kLayerItemColor), 1);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kLayerItemShown), BST_CHECKED);

        // Paints what is pending, so that the picture shows the finished dialog. It is saved
        // before the items are changed and so shows the proposed values.
        UpdateWindow(dialog);
        const char* build = std::getenv("LC_BUILD_DIR");
        const std::filesystem::path folder =
            std::filesystem::path(build != nullptr ? build : ::testing::TempDir()) / "screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_EQ(lc::win::SaveWindowPng(dialog, (folder / "layeroptions.png").string().c_str()),
                  lc::kNoErr);

        SetDlgItemTextA(dialog, kLayerItemName, "Photos");
        Click(dialog, kLayerItemLocked);
        Pick(dialog, kLayerItemColor, 4);
        Click(dialog, kLayerButtonOk);
    });
    ASSERT_EQ(NewLayer(0), lc::kNoErr);
    const LAYERREC top = Top();
    EXPECT_STREQ(top.name, "Photos");
    // "Shown" was checked when the dialog opened and was not touched; the one click added
    // "locked".
    EXPECT_EQ(top.flags, kLayerShown | kLayerLocked);
    // For the table's colours the entry of the pop-up and the colour index are the same number, so
    // entry 4 gives index 4 and that colour's red and blue.
    EXPECT_EQ(top.colorIndex, 4);
    EXPECT_EQ(top.rgb[0], TableColor(4).red);
    EXPECT_EQ(top.rgb[2], TableColor(4).blue);
    EXPECT_EQ(GetCurLayer(), std::int32_t{top.key});
}

TEST_F(LayerDialogsTest, TheCustomColourComesFromTheColourChooser)
{
    CurrentPubChange()->settings.nextLayerColor = 2;
    const LayerRGB start = TableColor(2);
    // First the chooser is cancelled: the pop-up shows the layer's colour again.
    lc::win::PushModalAnswer(ModalKind::ColourChooser, lc::win::kColourCancelled);
    // Choosers and dialogs have separate queues, so both chooser answers can be queued ahead of
    // the dialog that asks for them. This is the second one and returns a colour, which accepts
    // the chooser.
    lc::win::PushModalResponder(ModalKind::ColourChooser, [&](const ModalCall& call) -> LRESULT {
        EXPECT_EQ(call.style, CC_FULLOPEN | CC_RGBINIT);
        // It starts at the layer's colour.
        EXPECT_EQ(ItemText(call.owner, lc::win::kColourRed), std::to_string(start.red));
        EXPECT_EQ(ItemText(call.owner, lc::win::kColourBlue), std::to_string(start.blue));
        return RGB(10, 20, 30);
    });
    Drive([](HWND dialog) {
        // kLayerColorPopupCustom counts entries from 1 and the list from 0, hence the - 1. This
        // first pick meets the cancelled chooser, so the selection goes back to 2, the colour the
        // layer started with.
        Pick(dialog, kLayerItemColor, kLayerColorPopupCustom - 1);
        EXPECT_EQ(Selected(dialog, kLayerItemColor), 2);
        Pick(dialog, kLayerItemColor, kLayerColorPopupCustom - 1);
        EXPECT_EQ(Selected(dialog, kLayerItemColor), kLayerColorPopupCustom - 1);
        Click(dialog, kLayerButtonOk);
    });
    ASSERT_EQ(NewLayer(0), lc::kNoErr);
    const LAYERREC top = Top();
    // A custom colour has an index of its own, and the layer's record holds the colour itself as
    // red, green and blue: RGB(10, 20, 30) is stored as 10, 20, 30.
    EXPECT_EQ(top.colorIndex, kLayerCustomColor);
    EXPECT_EQ(top.rgb[0], 10);
    EXPECT_EQ(top.rgb[1], 20);
    EXPECT_EQ(top.rgb[2], 30);
    EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::ColourChooser), 0u);
}

TEST_F(LayerDialogsTest, ABadNameIsRefusedAndTheDialogStaysOpen)
{
    std::vector<std::string> alerts;
    Drive([](HWND dialog) {
        // The first name fails for its length of 32 characters, the second because layer B already
        // has it. Each gives an alert with its own reason number, checked below in this order.
        for (const std::string& bad : {std::string(32, 'x'), std::string("B")}) {
            SetDlgItemTextA(dialog, kLayerItemName, bad.c_str());
            Click(dialog, kLayerButtonOk);
            ASSERT_TRUE(IsWindow(dialog));
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kLayerItemName)) << bad;
        }
        // Spaces around a name are dropped before it is stored, so the new top layer is called
        // "Good".
        SetDlgItemTextA(dialog, kLayerItemName, "  Good  ");
        Click(dialog, kLayerButtonOk);
    });
    // Queued after the dialog's responder, since both alerts come up while the options dialog is
    // still open.
    NoteAlert(&alerts);
    NoteAlert(&alerts);
    ASSERT_EQ(NewLayer(0), lc::kNoErr);
    EXPECT_EQ(alerts, (std::vector<std::string>{"7375:7352", "7375:7356"}));
    EXPECT_EQ(Order(), Ko("Good 기본 레이어 B C"));
}

TEST_F(LayerDialogsTest, OptionsOfTwoLayersChangeOnlyWhatWasClicked)
{
    LAYERREC b = Layer(m_b);
    // With B hidden and C shown the box has no common value, so the dialog shows it as
    // indeterminate. Index 1 in the write below is B's place, under the default layer.
    b.flags = 0;   // hidden: the two layers differ in "shown"
    ASSERT_EQ(WriteLayerRecord(Store(), Layers(), 1, b), lc::kNoErr);
    Drive([](HWND dialog) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kLayerItemName)));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kLayerItemShown), BST_INDETERMINATE);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kLayerItemLocked), BST_UNCHECKED);
        Click(dialog, kLayerItemLocked);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kLayerItemLocked), BST_CHECKED);
        Click(dialog, kLayerButtonOk);
    });
    // A list of layer keys ends with 0.
    const std::int32_t keys[] = {m_b, m_c, 0};
    ASSERT_EQ(EditLayersOptions(keys), lc::kNoErr);
    // B goes from 0 to locked and stays hidden, C keeps "shown" and gains "locked". The
    // indeterminate box was left alone and is written to neither layer.
    EXPECT_EQ(Layer(m_b).flags, kLayerLocked);
    EXPECT_EQ(Layer(m_c).flags, kLayerShown | kLayerLocked);
    EXPECT_STREQ(Layer(m_b).name, "B");
    EXPECT_EQ(Layer(m_c).colorIndex, 0);

    // One layer: its own name passes, another layer's is refused.
    std::vector<std::string> alerts;
    Drive([](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, kLayerItemName), "C");
        SetDlgItemTextA(dialog, kLayerItemName, "B");
        Click(dialog, kLayerButtonOk);
        // The dialog is still open after the refused "B". "C " becomes "C" once the space is
        // dropped, and a layer may keep its own name, so this OK closes it.
        SetDlgItemTextA(dialog, kLayerItemName, "C ");
        Click(dialog, kLayerButtonOk);
    });
    NoteAlert(&alerts);
    const std::int32_t one[] = {m_c, 0};
    ASSERT_EQ(EditLayersOptions(one), lc::kNoErr);
    EXPECT_EQ(alerts, (std::vector<std::string>{"7375:7356"}));
    EXPECT_STREQ(Layer(m_c).name, "C");
}

// The parameter chooses what happens to the objects of the deleted layer: true moves them to
// another layer, false deletes them.
class DeleteLayersDialogTest : public LayerDialogsTest,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(DeleteLayersDialogTest, ObjectsMoveToTheChosenLayerOrGo)
{
    const bool move = GetParam();
    Drive([move](HWND dialog) {
        char title[128] = {};
        GetWindowTextA(dialog, title, sizeof title);
        EXPECT_EQ(std::string(title), Ko("레이어 \"B\" 삭제"));
        // The targets are the layers that remain, the default layer and C, so entry 1 is C.
        EXPECT_EQ(SendDlgItemMessageA(dialog, kDeleteItemTarget, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kDeleteItemMove), BST_CHECKED);
        if (move)
            SendDlgItemMessageA(dialog, kDeleteItemTarget, CB_SETCURSEL, 1, 0);   // C
        else
            Click(dialog, kDeleteItemDelete);
        Click(dialog, kLayerButtonOk);
    });
    const std::int32_t keys[] = {m_b, 0};
    ASSERT_EQ(DeleteLayers(6, keys, 0), lc::kNoErr);
    EXPECT_EQ(Order(), Ko("기본 레이어 C"));
    EXPECT_EQ(ObjectsOn(m_b), 0);
    // C has 3 objects of its own; the 3 of B make it 6 when they are moved, and it stays at 3 when
    // they are deleted.
    EXPECT_EQ(ObjectsOn(m_c), move ? 6 : 3);
    EXPECT_EQ(ObjectsOn(kDefaultLayerKey), 3);
}

INSTANTIATE_TEST_SUITE_P(MoveOrDelete, DeleteLayersDialogTest, ::testing::Bool());

TEST_F(LayerDialogsTest, UnusedLayersAreAskedAboutAndCounted)
{
    // The added layers go below C and have no objects, so they are the unused ones. B and C have
    // objects and are not asked about.
    AddLayer("E1");
    AddLayer("E2");
    AddLayer("E3");
    std::vector<std::string> asked;
    // E1: Esc keeps it; E2: "delete all" takes E3 too without asking.
    Drive([&](HWND dialog) {
        asked.push_back(ItemText(dialog, kUnusedItemQuestion));
        // Esc answers for E1 alone: the layer is kept and the command goes on to the next one.
        lc::win::InjectKey(VK_ESCAPE, true);
        lc::win::InjectKey(VK_ESCAPE, false);
        Pump();
    });
    Drive([&](HWND dialog) {
        asked.push_back(ItemText(dialog, kUnusedItemQuestion));
        Click(dialog, kUnusedAnswerDeleteAll);
    });
    std::string report;
    // The third dialog is the closing report, in which the delete button is hidden.
    Drive([&](HWND dialog) {
        report = ItemText(dialog, kUnusedItemReport);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kUnusedAnswerDelete)));
        Click(dialog, kUnusedItemClose);
    });
    ASSERT_EQ(DeleteUnusedLayers(0), lc::kNoErr);
    EXPECT_EQ(asked, (std::vector<std::string>{
                         Ko("사용하지 않는 레이어 \"E1\"을(를) 삭제하시겠습니까?"),
                         Ko("사용하지 않는 레이어 \"E2\"을(를) 삭제하시겠습니까?")}));
    // Two layers went, E2 by the answer and E3 with it. E1 was kept and is not counted.
    EXPECT_EQ(report, Ko("사용하지 않는 레이어 2개를 삭제했습니다."));
    EXPECT_EQ(Order(), Ko("기본 레이어 B C E1"));
}

TEST_F(LayerDialogsTest, MergedLayersGiveTheirObjectsToTheCurrentLayer)
{
    const std::int32_t keys[] = {kDefaultLayerKey, m_b, m_c, 0};
    // The current layer decides where the objects go, so C receives them although it is the last
    // of the three keys.
    CurrentPubChange()->settings.currentLayerKey = m_c;
    ASSERT_EQ(MergeLayers(keys), lc::kNoErr);
    // B is gone, but the default layer stays even though it was among the merged keys and gave up
    // its objects. C then has 3 * 3 = 9.
    EXPECT_EQ(Order(), Ko("기본 레이어 C"));
    EXPECT_EQ(ObjectsOn(m_c), 9);
    EXPECT_TRUE(lc::win::ModalLog().empty());
}

TEST_F(LayerDialogsTest, PastingOntoAHiddenLayerAsksFirst)
{
    LAYERREC b = Layer(m_b);
    // Locked without "shown" makes the layer hidden and locked at once, so both have to change
    // before it can be edited.
    b.flags = kLayerLocked;
    ASSERT_EQ(WriteLayerRecord(Store(), Layers(), 1, b), lc::kNoErr);
    std::vector<UINT> styles;
    lc::win::PushModalResponder(ModalKind::MessageBox, [&](const ModalCall& call) -> LRESULT {
        styles.push_back(call.style);
        return IDCANCEL;
    });
    // With Cancel the command returns its own error code and leaves the layer's flags as they
    // were.
    EXPECT_EQ(MakeLayersEditable(nullptr, 0, 0, m_b), kErrLayerNotMadeEditable);
    EXPECT_EQ(Layer(m_b).flags, kLayerLocked);
    lc::win::PushModalAnswer(ModalKind::MessageBox, IDOK);
    EXPECT_EQ(MakeLayersEditable(nullptr, 0, 0, m_b), lc::kNoErr);
    // After OK the flags hold "shown" and nothing else: the layer was made visible and unlocked in
    // one step.
    EXPECT_EQ(Layer(m_b).flags, kLayerShown);
    // Question 68 asks with OK and Cancel.
    EXPECT_EQ(styles, (std::vector<UINT>{QueryAlertTable[kQuestionMakeLayerEditable].style}));
    EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::MessageBox), 0u);
}

}  // namespace
