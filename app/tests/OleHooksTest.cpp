/*
 * Plays the user of the insert-object dialog and checks what comes back in InsertObjectChoice.
 * Each test queues its user with Drive before calling RunInsertObjectDialog; the queued responder
 * then types and clicks in the open dialog. The fixture resets the window manager and loads the
 * resource library before each test, and drops leftover responders afterwards, so no queued answer
 * reaches the next test.
 */
#include "app/OleHooks.h"

#include "app/framework/DialogRunner.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using lc::win::ModalCall;
using lc::win::ModalKind;

constexpr int kItemPath = 4;
constexpr int kItemLink = 6;

void Click(HWND dialog, int item)
{
    SendMessageA(GetDlgItem(dialog, item), BM_CLICK, 0, 0);
    lc::win::PumpDialogMessages();
}

// Queues the user of the next dialog; a dialog left open is cancelled.
void Drive(std::function<void(HWND)> act)
{
    // The act is copied because it runs later, inside the modal call. What it captures by
    // reference must still be alive then.
    lc::win::PushModalResponder(ModalKind::Dialog, [act](const ModalCall& call) -> LRESULT {
        lc::win::PumpDialogMessages();
        act(call.owner);
        lc::win::PumpDialogMessages();
        return IDCANCEL;
    });
}

class InsertObjectDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        lc::SetSystemCodePage(949);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    }
    void TearDown() override
    {
        lc::win::ResetModalResponders();
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
    }
    lc::testres::ScopedResourceModule m_resources;
};

TEST_F(InsertObjectDialogTest, OkTakesThePathAndTheLinkBox)
{
    struct Case {
        bool startLinked;
        bool clickLink;
        bool linked;
    };
    // A click toggles the box, so a choice that starts linked and is clicked ends unlinked.
    for (const Case c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, true},
                         Case{true, true, false}}) {
        InsertObjectChoice choice;
        choice.link = c.startLinked;
        Drive([&](HWND dialog) {
            EXPECT_EQ(IsDlgButtonChecked(dialog, kItemLink) == BST_CHECKED, c.startLinked);
            SetDlgItemTextA(dialog, kItemPath, "/usr/share/common-licenses/GPL-3");
            if (c.clickLink)
                Click(dialog, kItemLink);
            Click(dialog, IDOK);
        });
        ASSERT_TRUE(RunInsertObjectDialog(&choice));
        EXPECT_EQ(choice.path, "/usr/share/common-licenses/GPL-3");
        EXPECT_EQ(choice.link, c.linked);
    }
}

TEST_F(InsertObjectDialogTest, AnEmptyPathKeepsTheDialogAndCancelInsertsNothing)
{
    InsertObjectChoice choice;
    bool stayed = false;
    Drive([&](HWND dialog) {
        Click(dialog, IDOK);
        // The window still exists after OK with no path typed, so OK did not end the dialog.
        stayed = IsWindow(dialog) != 0;
    });
    EXPECT_FALSE(RunInsertObjectDialog(&choice));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(choice.path.empty());
    // Nothing is queued for this call: a null choice has to give false with no user to answer.
    EXPECT_FALSE(RunInsertObjectDialog(nullptr));
}

}  // namespace
