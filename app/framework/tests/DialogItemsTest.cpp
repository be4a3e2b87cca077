// The item calls of framework dialogs on live dialogs: texts cut at a whole character, the
// focus leaving an item that is disabled, field values checked with their alerts, program text
// told from typing, and the list calls.
#include "app/framework/DialogItems.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using lc::win::ModalCall;
using lc::win::ModalKind;

constexpr int kFirstEdit = 100;
constexpr int kSecondEdit = 101;
constexpr int kButton = 200;
constexpr int kList = 300;
constexpr int kFrameworkDialog = 98;  // no owner installs a procedure in this test binary

lc::DialogTemplate MakeTemplate()
{
    lc::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog.cx = 200;
    dialog.cy = 120;
    dialog.caption = "Items";
    dialog.items = {
        {WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, kFirstEdit, "EDIT", 5, 5, 100, 12, ""},
        {WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, kSecondEdit, "EDIT", 5, 20, 100, 12, ""},
        {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kButton, "BUTTON", 5, 35, 60, 14, "Go"},
        {WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY, kList, "LISTBOX", 110, 5, 80, 60, ""},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, "BUTTON", 5, 100, 40, 14, "OK"},
        {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, "BUTTON", 50, 100, 40, 14, "Cancel"},
    };
    return dialog;
}

INT_PTR QuietProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::string Text(HWND dialog, int item)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, item, text, sizeof text);
    return text;
}

class DialogItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ResetDialogStack();
        lc::SetSystemCodePage(949);
        lc::ResContent content;
        lc::ResDataItem item{RT_DIALOG, static_cast<std::uint16_t>(kFrameworkDialog), {}, {}};
        ASSERT_EQ(lc::BuildDialogTemplate(m_template, &item.bytes), lc::kNoErr);
        content.data.push_back(std::move(item));
        std::vector<std::uint8_t> image;
        ASSERT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
        ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_program), lc::kNoErr);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary(), m_program), lc::kNoErr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DialogItemsTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        SetDialogOwnerWindow(CreateWindowExA(0, "DialogItemsTestWindow", "main",
                                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                             0, 0, 0, nullptr));
        ASSERT_NE(DialogMainWindow(), 0u);
        CurrentPubChange()->settings.horizontalUnit = 0;   // picas
        CurrentPubChange()->settings.verticalUnit = 0;
        m_context.window =
            CreateDialogIndirectParamA(0, &m_template, DialogMainWindow(), QuietProc, 0);
        ASSERT_NE(m_context.window, 0u);
    }
    void TearDown() override
    {
        SetDialogProc(kFrameworkDialog, nullptr);
        *CurrentPubChange() = DocumentState{};
        SetDialogOwnerWindow(0);
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
        lc::IgnoreCode(ResFreeModule(m_program), "loaded in SetUp");
    }

    lc::DialogTemplate m_template = MakeTemplate();
    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_program = 0;
    DialogContext m_context;
};

TEST_F(DialogItemsTest, TextIsNeverCutInsideADoubleByteCharacter)
{
    // "a" and the two bytes of one Hangul syllable.
    const std::string text = "a\xB0\xA1";
    struct Case {
        int size;
        const char* expected;
    };
    for (const Case c : {Case{4, "a\xB0\xA1"}, Case{3, "a"}, Case{2, "a"}, Case{1, ""}}) {
        SCOPED_TRACE(c.size);
        SetDlgText(&m_context, kFirstEdit, text.c_str());
        char buffer[8] = {};
        const int length = GetDlgText(&m_context, kFirstEdit, buffer, c.size);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(length, static_cast<int>(std::string(c.expected).size()));
    }
    char buffer[4] = {};
    SetDlgText(&m_context, kFirstEdit, "abc");
    EXPECT_EQ(GetDlgText(&m_context, kFirstEdit, buffer, 3), 2);   // single bytes stay
    EXPECT_STREQ(buffer, "ab");
}

TEST_F(DialogItemsTest, DisablingOrHidingTheFocusedItemMovesTheFocusOnFirst)
{
    const HWND dialog = m_context.window;
    for (const std::int16_t state : {kItemDisable, kItemHide}) {
        SCOPED_TRACE(state);
        SetDlgItemState(&m_context, kFirstEdit, kItemEnable);
        SetDlgItemState(&m_context, kFirstEdit, kItemShow);
        SetFocus(GetDlgItem(dialog, kFirstEdit));
        SetDlgItemState(&m_context, kFirstEdit, state);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kSecondEdit));
    }
    EXPECT_FALSE(IsDlgItemEnabled(&m_context, kFirstEdit) &&
                 IsWindowVisible(GetDlgItem(dialog, kFirstEdit)));
    // The twin call does not pass the focus on to the next item.
    SetFocus(GetDlgItem(dialog, kSecondEdit));
    WndSetItemState(dialog, kSecondEdit, kItemDisable);
    EXPECT_NE(GetFocus(), GetDlgItem(dialog, kButton));
    EXPECT_FALSE(WndIsItemEnabled(dialog, kSecondEdit));
    EXPECT_FALSE(IsDlgItemEnabled(&m_context, 999));
}

TEST_F(DialogItemsTest, CheckedValuesAcceptTheLimitsAndReportWhatIsWrong)
{
    struct Case {
        std::int16_t kind;
        const char* text;
        std::int32_t min, max;
        std::int16_t reason;   // 0: accepted
        std::int32_t value;
    };
    constexpr std::int16_t kContext = 8505;
    constexpr std::int16_t kGiven = 5215;
    const Case cases[] = {
        {kDlgValueInteger, "1", 1, 10, 0, 1},
        {kDlgValueInteger, "10", 1, 10, 0, 10},
        {kDlgValueInteger, "0", 1, 10, kGiven, 0},
        {kDlgValueInteger, "11", 1, 10, kGiven, 0},
        {kDlgValueInteger, "x", 1, 10, kReasonNotANumber, 0},
        {kDlgValueTenths, "12.5", 40, 125, 0, 125},
        {kDlgValueTenths, "4", 40, 125, 0, 40},
        {kDlgValueTenths, "12.6", 40, 125, kGiven, 0},
        {kDlgValueTenths, "12.55", 40, 125, kReasonBadDecimal, 0},   // marker -1
        {kDlgValueTenths, "abc", 40, 125, kReasonNotANumber, 0},    // marker -3
        {kDlgValueTenths, "7000", 40, 65535, kGiven, 0},            // marker -2
        {kDlgValueTenthsQ, "10H", 0, 1000, 0, 71},
        {kDlgValueLength, "1p", 0, 240, 0, 240},
        {kDlgValueLength, "1p1", 0, 240, kGiven, 0},
        {kDlgValueLength, "zz", 0, 240, kReasonNotANumber, 0},
        {kDlgValuePlain, "1.5", 0, 2000, 0, 1500},
        {kDlgValuePlain, "??", 0, 2000, kReasonNotANumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string numbers;
        if (c.reason != 0)
            lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
                numbers = Text(call.owner, kErrorAlertNumbersItem);
                PostMessageA(call.owner, WM_COMMAND, IDOK, 0);
                return 0;
            });
        SetDlgText(&m_context, kFirstEdit, c.text);
        std::int32_t value = -99;
        EXPECT_EQ(GetDlgValueChecked(&m_context, kFirstEdit, &value, c.kind, c.min, c.max,
                                     kContext, kGiven),
                  c.reason);
        EXPECT_EQ(value, c.reason == 0 ? c.value : -99);
        if (c.reason != 0) {
            EXPECT_EQ(numbers, "8505:" + std::to_string(c.reason));
            EXPECT_TRUE(IsRefocusPending());
        }
        EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
        MSG msg{};
        while (PeekMessageA(&msg, 0, kRefocusMessage, kRefocusMessage, PM_REMOVE)) {
        }
    }
    // Kinds that read nothing check the value given.
    std::int32_t given = 7;
    EXPECT_EQ(GetDlgValueChecked(&m_context, kFirstEdit, &given, kDlgValueGiven, 0, 7, kContext,
                                 kGiven),
              0);
}

TEST_F(DialogItemsTest, ProgramTextIsToldFromTyping)
{
    std::vector<std::int16_t> statesAtChange;
    const DialogProc proc = [](DialogContext* context, void* data, std::uintptr_t event) {
        auto* seen = static_cast<std::vector<std::int16_t>*>(data);
        if (event == 0)
            return kDlgHandled;
        if (LOWORD(event) == kFirstEdit && HIWORD(event) == EN_CHANGE)
            seen->push_back(context->editState);
        if (LOWORD(event) == IDOK)
            return kDlgEndOk;
        return kDlgNotHandled;
    };
    ASSERT_TRUE(SetDialogProc(kFrameworkDialog, proc));
    lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        DialogContext* context = TopDialogContext();
        SetFocus(GetDlgItem(call.owner, kFirstEdit));
        lc::win::PumpDialogMessages();
        lc::win::InjectKey('7', true);
        lc::win::InjectKey('7', false);
        lc::win::PumpDialogMessages();
        SetDlgText(context, kFirstEdit, "12");
        lc::win::PumpDialogMessages();
        PostMessageA(call.owner, WM_COMMAND, IDOK, 0);
        return IDCANCEL;
    });
    EXPECT_EQ(RunDialog(&statesAtChange, kFrameworkDialog), 1);
    ASSERT_GE(statesAtChange.size(), 2u);
    EXPECT_EQ(statesAtChange.front(), kEditChanged);
    EXPECT_EQ(statesAtChange.back(), kEditSetByProgram);
}

TEST_F(DialogItemsTest, ListCallsAnswerFalseForTheListsErrors)
{
    EXPECT_TRUE(DlgListInsert(&m_context, kList, 0, "\xB0\xA1\xB3\xAA"));   // two syllables
    EXPECT_TRUE(DlgListInsert(&m_context, kList, -1, "last"));
    EXPECT_FALSE(DlgListInsert(&m_context, kList, 7, "beyond"));
    EXPECT_TRUE(DlgListSetSel(&m_context, kList, 1));
    EXPECT_EQ(DlgListGetSel(&m_context, kList), 1);
    EXPECT_FALSE(DlgListSetSel(&m_context, kList, 5));
    EXPECT_FALSE(DlgListSetSel(&m_context, 999, 0));
    char text[4] = {};
    // Cut to the buffer at a whole character.
    EXPECT_EQ(DlgListGetText(&m_context, kList, 0, text, sizeof text), 2);
    EXPECT_STREQ(text, "\xB0\xA1");
    EXPECT_EQ(DlgListGetText(&m_context, kList, 1, text, sizeof text), 3);
    EXPECT_STREQ(text, "las");
    EXPECT_EQ(DlgListGetText(&m_context, kList, 9, text, sizeof text), -1);
    EXPECT_TRUE(DlgListDelete(&m_context, kList, 0));
    EXPECT_FALSE(DlgListDelete(&m_context, kList, 3));
    DlgListReset(&m_context, kList);
    EXPECT_EQ(DlgListGetSel(&m_context, kList), -1);
    EXPECT_EQ(SendDlgItemMessageA(m_context.window, kList, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(DialogItemsTest, LengthsAndSizesShowInTheRulerUnits)
{
    SetDlgMeasureH(&m_context, kFirstEdit, 840);
    EXPECT_EQ(Text(m_context.window, kFirstEdit), "3p6");
    CurrentPubChange()->settings.verticalUnit = 1;   // inches, shown decimal
    SetDlgMeasureV(&m_context, kSecondEdit, 2160);
    bool ok = false;
    EXPECT_EQ(GetDlgMeasureV(&m_context, kSecondEdit, &ok), 2160);
    EXPECT_TRUE(ok);
    SetDlgPointSize(&m_context, kFirstEdit, 125);
    EXPECT_EQ(Text(m_context.window, kFirstEdit), "12.5");
    SetDlgPointSize(&m_context, kFirstEdit, 120);
    EXPECT_EQ(Text(m_context.window, kFirstEdit), "12");
    SetDlgTenthsQ(&m_context, kFirstEdit, 71, true);
    EXPECT_EQ(GetDlgTenthsQ(&m_context, kFirstEdit), 71);
    SetDlgPlainNumber(&m_context, kFirstEdit, 1500);
    EXPECT_EQ(GetDlgPlainNumber(&m_context, kFirstEdit), 1500);
}

TEST_F(DialogItemsTest, TenthsShowTheirDigitOnlyWhenItIsNotZero)
{
    const struct {
        std::uint16_t tenths;
        const char* text;
    } cases[] = {{125, "12.5"}, {120, "12"}, {5, "0.5"}, {0, "0"}, {13000, "1300"},
                 {65535, "6553.5"}};
    for (const auto& c : cases) {
        char text[kTenthsTextSize] = {};
        FormatTenths(text, c.tenths);
        EXPECT_STREQ(text, c.text) << c.tenths;
    }
}

}  // namespace
