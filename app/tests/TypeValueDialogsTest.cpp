// The Other... dialogs of the size, leading and set width submenus, answered as a user would:
// the typed value goes into the record with its mask made uniform, 100 % is stored as normal
// width, a value out of range keeps the dialog with a field alert, and Cancel changes nothing.
#include "app/TypeValueDialogs.h"

#include "app/Application.h"
#include "app/SizeMenus.h"
#include "app/framework/DialogRunner.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/services/ShellServices.h"
#include "text/TypeCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using lc::win::ModalCall;
using lc::win::ModalKind;

// Runs the real dialogs with no user present. A test calls Answer first, which queues a scripted
// responder, then runs the command that opens the dialog. The responder works the controls while
// the dialog is up and leaves what it saw in m_dialog and m_shown for the checks afterwards.
class TypeValueDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Windows, responders and the dialog stack are state shared by the whole process, so
        // leftovers from an earlier test are cleared before anything is created.
        lc::win::ResetWindowManager();
        lc::win::ResetModalResponders();
        ResetDialogStack();
        lc::SetSystemCodePage(949);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "TypeValueTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        g_mainWindowHandle = CreateWindowExA(0, "TypeValueTestWindow", "main",
                                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                             0, 0, 0, nullptr);
        SetDialogOwnerWindow(g_mainWindowHandle);
        ASSERT_TRUE(InstallTypeValueDialogs());
    }
    void TearDown() override
    {
        // Dialog procedures stay registered beyond the fixture's life, so each of the three is
        // taken out again by passing null.
        for (int id : {kTypeSizeDialog, kLeadingDialog, kSetWidthDialog})
            SetDialogProc(id, nullptr);
        lc::win::ResetModalResponders();
        g_mainWindowHandle = 0;
        SetDialogOwnerWindow(0);
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
    }

    // Types `texts` into the field one after the other, each followed by OK (the last by
    // Cancel when !ok); records what the field showed first and the alerts in between.
    void Answer(std::vector<std::string> texts, bool ok = true)
    {
        // The responder runs only when a dialog opens, after Answer has returned, so texts and ok
        // are captured by copy.
        lc::win::PushModalResponder(ModalKind::Dialog, [=, this](const ModalCall& call) -> LRESULT {
            m_dialog = TopDialogContext()->dialogId;
            char shown[32] = {};
            GetDlgItemTextA(call.owner, kTypeValueItem, shown, sizeof shown);
            m_shown = shown;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                // Every text but the last is expected to be refused. The OK for its alert is
                // queued before the text is submitted, because the alert comes up while the
                // messages are being pumped below.
                if (i + 1 < texts.size())
                    lc::win::PushModalAnswer(ModalKind::MessageBox, IDOK);
                SetDlgItemTextA(call.owner, kTypeValueItem, texts[i].c_str());
                const bool last = i + 1 == texts.size();
                // With {"700", "72"} both passes post IDOK; with {"30"} and ok false the only text
                // is also the last, so IDCANCEL is posted.
                PostMessageA(call.owner, WM_COMMAND, (last && !ok) ? IDCANCEL : IDOK, 0);
                lc::win::PumpDialogMessages();
            }
            return IDCANCEL;
        });
    }

    lc::testres::ScopedResourceModule m_resources;
    // Both are overwritten each time a dialog is answered, so they describe the latest one only.
    int m_dialog = 0;
    std::string m_shown;
};

TEST_F(TypeValueDialogsTest, TheOtherItemsSetTheTypedValue)
{
    struct Case {
        const char* what;
        std::vector<std::string> typed;
        bool ok;
        int dialog;
        lc::ErrCode result;
        // Expected values in tenths: 12.5 points is 125, 14.5 points is 145 and 80 % is 800. Only
        // 100 % differs, being stored as kSetWidthNormal.
        std::uint16_t size, leading, setWidth;
        const char* shown;
    };
    const Case cases[] = {
        {"size 12.5", {"12.5"}, true, kTypeSizeDialog, lc::kNoErr, 125, 0x1111, 0x2222, "10"},
        {"size 700 then 72", {"700", "72"}, true, kTypeSizeDialog, lc::kNoErr, 720, 0x1111,
         0x2222, "10"},
        {"size cancelled", {"30"}, false, kTypeSizeDialog, lc::kErrRefused, 100, 0x1111, 0x2222,
         "10"},
        {"leading 14.5", {"14.5"}, true, kLeadingDialog, lc::kNoErr, 100, 145, 0x2222, ""},
        {"set width 100 %", {"100"}, true, kSetWidthDialog, lc::kNoErr, 100, 0x1111,
         lc::kSetWidthNormal, ""},
        {"set width 80 %", {"80"}, true, kSetWidthDialog, lc::kNoErr, 100, 0x1111, 800, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lc::TypeSpec spec{};
        lc::TypeSpec mask{};
        spec.size = 100;
        mask.size = 0xFFFF;   // a uniform 10 points, shown in the size dialog
        // Recognisable filler: finding 0x1111 or 0x2222 again afterwards shows that a dialog left
        // the other dialogs' fields alone. Their masks stay zero, which is why the leading and set
        // width fields open empty despite these values.
        spec.leading = 0x1111;
        spec.setWidth = 0x2222;
        Answer(c.typed, c.ok);
        lc::ErrCode result = lc::kErrRefused;
        if (c.dialog == kTypeSizeDialog)
            result = TranslateSizeMenuCommand(kOtherSizeCommand, &spec, &mask);
        else if (c.dialog == kLeadingDialog)
            result = TranslateLeadingMenuCommand(kOtherLeadingCommand, 0, &spec, &mask);
        else
            result = RunSetWidthDialog(&spec, &mask);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(m_dialog, c.dialog);
        EXPECT_EQ(m_shown, c.shown);
        const std::uint16_t size = spec.size, leading = spec.leading, width = spec.setWidth;
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(leading, c.leading);
        EXPECT_EQ(width, c.setWidth);
        // A mask becomes 0xFFFF only for the field whose dialog was accepted. The size mask is not
        // compared, since it starts at 0xFFFF and could show no change.
        const std::uint16_t leadingMask = mask.leading, widthMask = mask.setWidth;
        EXPECT_EQ(leadingMask, c.dialog == kLeadingDialog && c.ok ? 0xFFFFu : 0u);
        EXPECT_EQ(widthMask, c.dialog == kSetWidthDialog && c.ok ? 0xFFFFu : 0u);
    }
    // A responder still queued here would mean that some case never opened its dialog.
    EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
}

}  // namespace
