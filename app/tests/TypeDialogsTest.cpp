// The Type menu's commands reached through the menu dispatch, and the text attribute dialog
// worked as a user would by scripted responders.
#include "app/TypeDialogs.h"

#include "app/framework/tests/DialogFixture.h"
#include "app/framework/Alerts.h"
#include "app/Application.h"
#include "app/CommandHooks.h"
#include "app/framework/DialogRunner.h"
#include "app/MenuDispatch.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/resources/Resources.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"
#include "text/TextSpecs.h"
#include "text/TypeCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The neutral shell with the Type menu's entries as the program's start-up gives them.
void InstallTypeShell()
{
    ShellServices shell = NeutralShell();
    InstallTypeCommandEntries(shell);
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
}

class TypeDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        InstallTypeShell();
    }
    void TearDown() override
    {
        ResetCommandHooks();
        UnregisterAllServices();
    }

    // A Type menu command chosen with no text selected: it changes the publication defaults.
    void Choose(std::uint16_t id)
    {
        LayoutEvent record = MakeCommandRecord(id, 0, false);
        std::int16_t toolState = 6;
        DispatchMenuCommand(&record, &toolState);
    }

    PubFixture m_pub;
};

TEST_F(TypeDialogsTest, TypeMenuCommandsChangeTheDefaults)
{
    Choose(kCmdAlignCenter);
    Choose(kCmdTypeStyleBold);
    Choose(kCmdSizeUpPoint);
    lc::TypeSpec type{};
    std::memcpy(&type, CurrentPub().settings.typeSpec, sizeof type);
    lc::ParaSpec para{};
    std::memcpy(&para, CurrentPub().settings.paraSpec, sizeof para);
    EXPECT_EQ(para.alignment, lc::kAlignCenter);
    EXPECT_TRUE(type.styleBits & lc::kStyleBold);

    // One point up from a size set in tenths: the next whole point.
    {
        CurrentPubChange change;
        const std::uint16_t size = 125;
        std::memcpy(change->settings.typeSpec + offsetof(lc::TypeSpec, size), &size, 2);
    }
    Choose(kCmdSizeUpPoint);
    std::memcpy(&type, CurrentPub().settings.typeSpec, sizeof type);
    EXPECT_EQ(type.size, 130);
}

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using lc::win::ModalCall;
using lc::win::ModalKind;

class TextAttrDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        InstallTypeShell();
        // Bytes 4..33 of a record: the two values 7 and 1, colours 3 and 4, tints 100 and 60.
        for (std::size_t i = 0; i < kTextAttrSize; ++i)
            m_attrs[i] = static_cast<std::uint8_t>(0xA0 + i);
        m_attrs[6 - kTextAttrAt] = 7;
        m_attrs[8 - kTextAttrAt] = 1;
        lc::StoreLE16(m_attrs + 10 - kTextAttrAt, 3);
        lc::StoreLE16(m_attrs + 12 - kTextAttrAt, 4);
        lc::StoreLE16(m_attrs + 14 - kTextAttrAt, 100);
        lc::StoreLE16(m_attrs + 16 - kTextAttrAt, 60);
    }
    void TearDown() override
    {
        SetDialogProc(kTextAttrDialog, nullptr);
        ResetCommandHooks();
        UnregisterAllServices();
        EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
        DialogFixture::TearDown();
    }

    std::uint8_t m_attrs[kTextAttrSize] = {};
};

// The fields show the record's values; OK writes the edited ones and keeps every other byte.
TEST_F(TextAttrDialogTest, OkWritesTheEditedFieldsOnly)
{
    std::uint8_t want[kTextAttrSize];
    std::memcpy(want, m_attrs, sizeof want);
    lc::StoreLE16(want + 14 - kTextAttrAt, 40);
    want[8 - kTextAttrAt] = 9;
    std::vector<std::string> shown;
    Drive([&](HWND dialog) {
        for (int item = kTextAttrItemValue1; item <= kTextAttrItemTint2; ++item)
            shown.push_back(ItemText(dialog, item));
        SetDlgItemTextA(dialog, kTextAttrItemTint1, "40");
        SetDlgItemTextA(dialog, kTextAttrItemValue2, "9");
        Click(dialog, IDOK);
    });
    ASSERT_EQ(RunTextAttrDialog(m_attrs), 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"7", "1", "3", "4", "100", "60"}));
    EXPECT_EQ(std::memcmp(m_attrs, want, sizeof want), 0);
}

// A tint above 100 % is refused with the field alert and the dialog stays; Cancel then
// changes nothing.
TEST_F(TextAttrDialogTest, AValueOutOfRangeIsRefusedAndCancelKeepsTheRecord)
{
    std::uint8_t before[kTextAttrSize];
    std::memcpy(before, m_attrs, sizeof before);
    bool stayed = false;
    Drive([&](HWND dialog) {
        SetDlgItemTextA(dialog, kTextAttrItemTint2, "150");
        lc::win::PushModalResponder(ModalKind::Dialog, [](const ModalCall&) -> LRESULT {
            lc::win::PumpDialogMessages();
            return IDOK;
        });
        Click(dialog, IDOK);
        stayed = IsWindow(dialog) && IsWindowVisible(dialog);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(RunTextAttrDialog(m_attrs), 0);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(std::memcmp(m_attrs, before, sizeof before), 0);
}

}  // namespace
