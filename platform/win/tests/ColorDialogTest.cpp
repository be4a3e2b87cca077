/*
 * Drives ChooseColorA through its modal dialog with scripted answers in place of a user. A test
 * fills a CHOOSECOLORA with Record, queues a responder and then makes the call; the responder runs
 * while the dialog is up, and its return value is the answer. It must be queued before the call,
 * because ChooseColorA does not return until the dialog has ended. Results are read from
 * rgbResult, CommDlgExtendedError and the modal log.
 */
#include "platform/win/CommonDialogs.h"

#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Gdi.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace lc::win;

class ColorDialogTest : public lc::win::testing::WmTest {
protected:
    CHOOSECOLORA Record(HWND owner, COLORREF start, DWORD flags)
    {
        CHOOSECOLORA cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = owner;
        cc.rgbResult = start;
        // The record holds a pointer, not a copy, so the sixteen colours live in the fixture and
        // outlast the call.
        cc.lpCustColors = m_custom.data();
        cc.Flags = flags;
        return cc;
    }
    std::array<COLORREF, 16> m_custom{};
};

// Packs the three number fields back into a COLORREF, red in the low byte, so 10, 20 and 30 give
// 0x1E140A. A field without a valid number reads as 0.
COLORREF FieldsOf(HWND dialog)
{
    return RGB(static_cast<int>(GetDlgItemInt(dialog, kColourRed, nullptr, FALSE)),
               static_cast<int>(GetDlgItemInt(dialog, kColourGreen, nullptr, FALSE)),
               static_cast<int>(GetDlgItemInt(dialog, kColourBlue, nullptr, FALSE)));
}

TEST_F(ColorDialogTest, AnsweredColourIsChosenWhileTheOwnerWaitsDisabled)
{
    const HWND owner = MakeTop(0, 0, 300, 200);
    CHOOSECOLORA cc = Record(owner, RGB(1, 2, 3), CC_RGBINIT | CC_FULLOPEN);
    bool ownerEnabledDuring = true;
    HWND dialogSeen = 0;
    PushModalResponder(ModalKind::ColourChooser, [&](const ModalCall& call) {
        dialogSeen = call.owner;
        ownerEnabledDuring = IsWindowEnabled(owner) != FALSE;
        return static_cast<LRESULT>(RGB(200, 100, 50));
    });
    ASSERT_EQ(ChooseColorA(&cc), TRUE);
    EXPECT_EQ(cc.rgbResult, RGB(200, 100, 50));
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(dialogSeen));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // A COLORREF prints as blue, green, red: 200, 100, 50 is C8, 64, 32 and so reads 0x3264C8.
    EXPECT_EQ(ModalLog().back(), "ChooseColor from 0x030201: chose 0x3264C8");
}

TEST_F(ColorDialogTest, StartColourAndCancelAnswers)
{
    struct Case {
        const char* name;
        DWORD flags;
        LRESULT answer;
        COLORREF fieldsShown;
    };
    // A colour ends at 0xFFFFFF, so 0x1000000 is one past the range and counts as a cancel.
    const Case cases[] = {
        {"start colour", CC_RGBINIT, kColourCancelled, RGB(10, 20, 30)},
        {"black without CC_RGBINIT", 0, kColourCancelled, RGB(0, 0, 0)},
        {"an answer that is no colour", CC_RGBINIT, 0x1000000, RGB(10, 20, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModalResponders();
        CHOOSECOLORA cc = Record(0, RGB(10, 20, 30), c.flags);
        COLORREF shown = 0xFFFFFFFF;
        PushModalResponder(ModalKind::ColourChooser, [&](const ModalCall& call) {
            shown = FieldsOf(call.owner);
            return c.answer;
        });
        EXPECT_EQ(ChooseColorA(&cc), FALSE);
        EXPECT_EQ(shown, c.fieldsShown);
        EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));  // untouched by a cancel
        EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
}

TEST_F(ColorDialogTest, ResponderWorksTheSwatchesAndFieldsItself)
{
    m_custom[5] = RGB(7, 8, 9);
    CHOOSECOLORA cc = Record(0, 0, 0);
    PushModalResponder(ModalKind::ColourChooser, [](const ModalCall& call) {
        // The click loads 7, 8, 9 into the fields; replacing blue before OK then gives 7, 8, 255,
        // while the swatch keeps its own 9.
        SendDlgItemMessageA(call.owner, kColourFirstSwatch + 5, BM_CLICK, 0, 0);
        SetDlgItemTextA(call.owner, kColourBlue, "999");  // beyond 255: taken as 255
        SendDlgItemMessageA(call.owner, IDOK, BM_CLICK, 0, 0);
        return kColourCancelled;  // ignored: the dialog has ended
    });
    ASSERT_EQ(ChooseColorA(&cc), TRUE);
    EXPECT_EQ(cc.rgbResult, RGB(7, 8, 255));
    EXPECT_EQ(m_custom[5], RGB(7, 8, 9));
}

TEST_F(ColorDialogTest, BadRecordsFailWithoutAskingAnybody)
{
    PushChosenColour(RGB(1, 1, 1));
    CHOOSECOLORA wrongSize = Record(0, 0, 0);
    wrongSize.lStructSize = 20;
    EXPECT_EQ(ChooseColorA(&wrongSize), FALSE);
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    CHOOSECOLORA noCustom = Record(0, 0, 0);
    noCustom.lpCustColors = nullptr;
    EXPECT_EQ(ChooseColorA(&noCustom), FALSE);
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    EXPECT_EQ(PendingModalResponders(ModalKind::ColourChooser), 1u);

    // The responder still waiting must go first, or this call would be answered with its colour.
    ResetModalResponders();
    CHOOSECOLORA unanswered = Record(0, 0, 0);
    EXPECT_EQ(ChooseColorA(&unanswered), FALSE);
    EXPECT_EQ(ModalLog().back(), "ChooseColor from 0x000000: no responder and no display; cancelled");
}

}  // namespace
