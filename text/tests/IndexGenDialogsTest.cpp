// The index options dialog (38) and the index format dialog (39) worked as a user would by
// scripted responders: what they show of the record, the preview following the separators and
// the layout, the format taken back only with its OK, Ctrl+OK asking for the topic list to be
// rebuilt, and the Create index command opening dialog 38 on the current publication's
// options.
#include "text/IndexGenDialogs.h"

#include "app/framework/DialogRunner.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "text/IndexGen.h"

#include "app/framework/tests/DialogFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::Pump;

bool Checked(HWND dialog, int item)
{
    return IsDlgButtonChecked(dialog, item) != 0;
}
bool Enabled(HWND dialog, int item)
{
    return IsWindowEnabled(GetDlgItem(dialog, item)) != FALSE;
}

// A record as the command fills it: plain samples so that the preview reads easily.
INDEXOPTIONS Record()
{
    INDEXOPTIONS o{};
    o.hasIndex = 0;
    o.hasBook = 1;
    o.replace = 1;
    o.includeBook = 0;
    o.removeUnreferenced = 1;
    std::strcpy(o.title, "Index^t");
    INDEXFORMAT& f = o.format;
    f.layout = kIndexNested;
    f.sectionHeadings = 1;
    const char* separators[6] = {" ", ",", ";", "~", ".", "^t^t^t^t^t^t^t"};
    for (int n = 0; n < 6; ++n)
        std::strcpy(f.separators[n], separators[n]);
    const char* topics[5] = {"A", "B", "C", "D", "E"};
    for (int n = 0; n < 5; ++n)
        std::strcpy(f.sampleTopics[n], topics[n]);
    for (int n = 0; n < 4; ++n)
        f.samplePages[n][0] = static_cast<char>('1' + n);
    std::strcpy(f.sampleWord, "W");
    return o;
}

class IndexGenDialogsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        ShellServices shell{};
        InstallIndexGenDialogs(shell);
        EXPECT_EQ(shell.runIndexOptionsDialog, &RunIndexOptionsDialog);
    }
};

// Dialog 38 shows the record (replace greyed without an index story), takes the typed title
// and the boxes; dialog 39 shows the format, its preview follows every separator typed and the
// layout chosen, and its OK hands the format back. The seven tabs of separator 6 shown in
// caret notation come back whole.
TEST_F(IndexGenDialogsTest, TheOptionsAndTheFormatAreEditedAndTakenBack)
{
    INDEXOPTIONS o = Record();
    std::vector<std::string> previews;
    Drive([&](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, kIndexOptItemTitle), "Index^t");
        EXPECT_TRUE(Checked(dialog, kIndexOptItemReplace));
        EXPECT_FALSE(Enabled(dialog, kIndexOptItemReplace));
        EXPECT_TRUE(Enabled(dialog, kIndexOptItemBook));
        EXPECT_FALSE(Checked(dialog, kIndexOptItemBook));
        EXPECT_TRUE(Checked(dialog, kIndexOptItemRemove));
        SetDlgItemTextA(dialog, kIndexOptItemTitle, "Register");
        Click(dialog, kIndexOptItemBook);
        Click(dialog, kIndexOptItemOptionD);
        Drive([&](HWND format) {
            EXPECT_TRUE(Checked(format, kIndexFmtItemNested));
            EXPECT_TRUE(Checked(format, kIndexFmtItemHeadings));
            EXPECT_FALSE(Checked(format, kIndexFmtItemGrouped));
            EXPECT_EQ(ItemText(format, IndexSeparatorItem(6)), "^t^t^t^t^t^t^t");
            previews.push_back(ItemText(format, kIndexFmtItemPreview1));
            SetDlgItemTextA(format, IndexSeparatorItem(4), "--");
            Pump();
            previews.push_back(ItemText(format, kIndexFmtItemPreview1));
            Click(format, kIndexFmtItemRunIn);
            previews.push_back(ItemText(format, kIndexFmtItemPreview1));
            Click(format, kIndexFmtItemGrouped);
            Click(format, IDOK);
        });
        Click(dialog, kIndexOptItemFormat);
        Click(dialog, IDOK);
    });
    ASSERT_EQ(RunIndexOptionsDialog(&o), 1);
    EXPECT_EQ(previews, (std::vector<std::string>{"A 1~4\t\t\t\t\t\t\t", "A 1--4\t\t\t\t\t\t\t",
                                                  "A 1--4;B 1,3."}));
    EXPECT_STREQ(o.title, "Register");
    EXPECT_EQ(o.includeBook, 1);
    EXPECT_EQ(o.optionD, 1);
    EXPECT_EQ(o.replace, 1);
    EXPECT_EQ(o.rebuildTopics, 0);
    EXPECT_EQ(o.format.layout, kIndexRunIn);
    EXPECT_EQ(o.format.groupSections, 1);
    EXPECT_STREQ(o.format.separators[3], "--");
    EXPECT_STREQ(o.format.separators[5], "^t^t^t^t^t^t^t");
}

// Cancel in dialog 39 keeps the format as it was; Cancel in dialog 38 leaves the whole record
// alone; OK with Ctrl held asks for the topic list to be rebuilt.
TEST_F(IndexGenDialogsTest, CancelKeepsTheRecordAndCtrlOkAsksForARebuild)
{
    INDEXOPTIONS o = Record();
    Drive([&](HWND dialog) {
        Drive([&](HWND format) {
            Click(format, kIndexFmtItemRunIn);
            SetDlgItemTextA(format, IndexSeparatorItem(1), "xx");
            Click(format, IDCANCEL);
        });
        Click(dialog, kIndexOptItemFormat);
        SetDlgItemTextA(dialog, kIndexOptItemTitle, "Gone");
        Click(dialog, IDCANCEL);
    });
    ASSERT_EQ(RunIndexOptionsDialog(&o), 0);
    EXPECT_STREQ(o.title, "Index^t");

    Drive([&](HWND dialog) {
        Drive([&](HWND format) {
            Click(format, kIndexFmtItemRunIn);
            Click(format, IDCANCEL);
        });
        Click(dialog, kIndexOptItemFormat);
        lc::win::InjectKey(VK_CONTROL, true, lc::win::kModControl);
        Pump();
        Click(dialog, IDOK);
        lc::win::InjectKey(VK_CONTROL, false);
        Pump();
    });
    ASSERT_EQ(RunIndexOptionsDialog(&o), 1);
    EXPECT_EQ(o.format.layout, kIndexNested);
    EXPECT_STREQ(o.format.separators[0], " ");
    EXPECT_EQ(o.rebuildTopics, 1);
    EXPECT_EQ(RunIndexOptionsDialog(nullptr), 0);
}

// The Create index command (the Utilities menu's) opens dialog 38 on the options of the
// current publication; its Cancel ends the command with nothing made.
TEST_F(IndexGenDialogsTest, TheMenuCommandAsksForTheOptionsOfThePublication)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    const ShellServices* registered = nullptr;
    ASSERT_EQ(GetServices(&registered), lc::kNoErr);
    ShellServices shell = *registered;
    InstallIndexGenDialogs(shell);
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    {
        CurrentPubChange change;
        std::strcpy(change->settings.indexTitle, "Stored");
        std::strcpy(change->settings.indexSeparators[0], "\t");
        change->settings.indexOption1370 = kIndexRunIn;
    }
    bool shown = false;
    Drive([&](HWND dialog) {
        shown = true;
        EXPECT_EQ(ItemText(dialog, kIndexOptItemTitle), "Stored");
        EXPECT_FALSE(Enabled(dialog, kIndexOptItemReplace));
        EXPECT_FALSE(Enabled(dialog, kIndexOptItemBook));
        Drive([&](HWND format) {
            EXPECT_TRUE(Checked(format, kIndexFmtItemRunIn));
            EXPECT_EQ(ItemText(format, IndexSeparatorItem(1)), "^t");
            Click(format, IDCANCEL);
        });
        Click(dialog, kIndexOptItemFormat);
        Click(dialog, IDCANCEL);
    });
    std::int16_t toolState = 6;
    lc::IgnoreCode(CreateIndexCommand(&toolState, nullptr), "its Cancel ends the command");
    EXPECT_TRUE(shown);
    EXPECT_EQ(CurrentPub().settings.indexStoryId, -1);
    EXPECT_STREQ(CurrentPub().settings.indexTitle, "Stored");
}

}   // namespace
