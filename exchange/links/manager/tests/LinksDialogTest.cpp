// The Links dialog (43) worked as a user would by scripted responders: a row picked, Unlink
// pressed and the question answered.
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "exchange/links/manager/LinksDialog.h"

#include "app/framework/tests/DialogFixture.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::win::ModalCall;
using lc::win::ModalKind;

// Reads the rows back from the list box itself with window messages, so the test compares what the
// user would see and not the link records. A count of zero, or the negative LB_ERR, skips the loop
// and gives an empty vector.
std::vector<std::string> Rows(HWND dialog)
{
    std::vector<std::string> rows;
    const auto count = SendDlgItemMessageA(dialog, kLinksItemList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXT takes no buffer length, so this buffer has to hold the longest row and its
        // terminator: at most 599 characters.
        char text[600] = {};
        SendDlgItemMessageA(dialog, kLinksItemList, LB_GETTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(text));
        rows.push_back(text);
    }
    return rows;
}

void PickRow(HWND dialog, int row)
{
    const HWND list = GetDlgItem(dialog, kLinksItemList);
    // LB_SETCURSEL changes the selection without sending LBN_SELCHANGE. The notification is
    // therefore sent by hand on the next line, as a click would cause it; otherwise the dialog
    // procedure would not hear of the new row.
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kLinksItemList, LBN_SELCHANGE),
                 static_cast<LPARAM>(list));
    dialogtest::Pump();
}

// A publication on file with one object link whose copy is not kept and whose file is gone.
class LinksDialogBase : public testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep the folders of tests running side by side apart,
        // since TearDown deletes the whole folder.
        m_folder = testing::TempDir() + "/linksdialog_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Makes the link without ever writing the file it names, so the source is missing from the
    // start. A failed creation is reported by EXPECT, because ASSERT cannot leave a function that
    // returns a value; the caller checks the id instead.
    std::int32_t UnkeptObjectLink(const std::string& name)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        _FILESPEC spec{};
        std::strncpy(spec.path, (m_folder + "/" + name).c_str(), sizeof spec.path - 1);
        LINKOPTIONS options{};
        InitLinkOptions(&options, nullptr);
        options.store = 0;
        ImportRecord import;
        std::int32_t id = -1;
        EXPECT_EQ(CreateLink(&ctx, kLinkSourceObject, kLinkFormatNone, -1, &spec, &options,
                             &import, 1, &id),
                  lc::kNoErr);
        return id;
    }
    static LINKREC Record(std::int32_t id)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        LINKREC rec{};
        EXPECT_EQ(GetLinkRecord(&ctx, -1, id, &rec), lc::kNoErr);
        return rec;
    }

    PubFixture m_pub;
    std::string m_folder;
};

class LinksDialogTest : public DialogFixtureOn<LinksDialogBase> {
protected:
    void SetUp() override
    {
        DialogFixtureOn<LinksDialogBase>::SetUp();
        InstallLinksDialog();
    }
    void TearDown() override
    {
        // A responder still queued means that a dialog or question the test expected never opened.
        EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
        EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::MessageBox), 0u);
        DialogFixtureOn<LinksDialogBase>::TearDown();
    }
};

// Query 33 is answered OK or Cancel: Cancel keeps the row and the link, OK unlinks it.
TEST_F(LinksDialogTest, UnlinkOfAnObjectLinkWithoutAKeptCopyTakesTheOkOfItsQuestion)
{
    const std::int32_t id = UnkeptObjectLink("gone.eps");
    ASSERT_GE(id, 0);
    std::vector<std::string> asked;
    // Queues one answer for one message box. The value is captured by copy because the responder
    // runs after this lambda has returned.
    const auto answer = [&asked](LRESULT with) {
        lc::win::PushModalResponder(ModalKind::MessageBox, [&asked, with](const ModalCall& call) {
            asked.push_back(lc::win::LogText(call.text));
            return with;
        });
    };
    std::vector<std::string> before, afterCancel, afterOk;
    bool unlinkEnabled = false;
    // The script is registered before LinksCommand opens the dialog. It only collects results; the
    // checks follow once the dialog has closed.
    dialogtest::Drive([&](HWND dialog) {
        before = Rows(dialog);
        PickRow(dialog, 0);
        unlinkEnabled = IsWindowEnabled(GetDlgItem(dialog, kLinksItemUnlink)) != FALSE;
        // The answer must be queued before the press, since the question runs modally inside the
        // click.
        answer(IDCANCEL);
        dialogtest::Click(dialog, kLinksItemUnlink);
        afterCancel = Rows(dialog);
        answer(IDOK);
        // The row is not picked again: the second press relies on the selection surviving Cancel.
        dialogtest::Click(dialog, kLinksItemUnlink);
        afterOk = Rows(dialog);
        dialogtest::Click(dialog, IDOK);
    });
    LinksCommand();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_NE(before[0].find("gone.eps"), std::string::npos) << before[0];
    EXPECT_TRUE(unlinkEnabled);
    ASSERT_EQ(asked.size(), 2u) << "one question for each press";
    EXPECT_EQ(asked[0], asked[1]);
    EXPECT_EQ(afterCancel, before) << "Cancel keeps the link";
    EXPECT_TRUE(afterOk.empty()) << "OK unlinks it";
    // The record can still be read after unlinking; only its source is gone.
    EXPECT_FALSE(HasLinkSource(Record(id)));
}

}  // namespace
