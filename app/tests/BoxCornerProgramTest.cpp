// Element > corner style in the running program: the dialog shows the selected box's corner
// and the one chosen goes onto the box, Edit > Undo takes it back and Redo puts it on again;
// Cancel changes nothing.
#include "app/tests/ProgramRunFixture.h"

#include "app/framework/tests/DialogFixture.h"
#include "dialogs/BoxCornerDialog.h"
#include "store/ObjectRecords.h"
#include "store/StoreLists.h"
#include "tools/SelectionAttributes.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr WPARAM kCmdCornerStyle = 1558;
// One command serves both directions: the first send after a change restores the old corner, the
// next one puts the new corner back.
constexpr WPARAM kCmdUndo = 769;

class BoxCornerProgramTest : public ProgramRunTest {
protected:
    void SetUp() override
    {
        SetUpWithFile("corners.G65");
        std::filesystem::remove(PubPath());
        PubFixture pub;
        ASSERT_EQ(pub.BuildOnFile(PubPath()), lc::kNoErr);
        ASSERT_EQ(pub.AddLayerAndTransformLists(), lc::kNoErr);
        // The box is stored already selected, so the corner command has a target without a click
        // in the test.
        m_box = pub.AddObject(pub.PageObjects(), kSegKindBox, [](SEGMENT* seg) {
            seg->bounds = ShortRect{1000, 1000, 2000, 2000};
            seg->flags |= kSegShown | kSegMarqueeSelectable | kSegSelected;
            seg->maskKey = 0;
            // Corner 1 differs from the 4 chosen later and from the 0 clicked before Cancel, so
            // each check can tell which value reached the box.
            seg->box.corner = 1;
        });
        // RunWith opens the publication by its path, so the box has to be in the file before the
        // test body starts.
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
        // The Element dialogs, as the program's start-up installs them.
        ASSERT_TRUE(InstallBoxCornerDialog());
        SetBoxStyleDialog(&RunBoxCornerDialog);
    }
    void TearDown() override
    {
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
        SetDialogProc(kBoxCornerDialog, nullptr);
        SetBoxStyleDialog(nullptr);
        ProgramRunTest::TearDown();
    }
    std::int32_t m_box = 0;
};

// Reads the record afresh on each call, turning the key into its present index first. A failed
// read is reported but does not stop the caller, which then gets 0 from the zeroed record.
std::uint8_t CornerOf(std::int32_t key)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    SEGMENT seg{};
    EXPECT_EQ(FSReadBytes(page, FSIndexOfId(page, key), 1, &seg), lc::kNoErr);
    return seg.box.corner;
}

TEST_F(BoxCornerProgramTest, TheCornerChosenInTheDialogGoesOntoTheSelectedBox)
{
    bool ran = false;
    const std::int32_t box = m_box;
    RunWith(PubPath(), [&](HWND main) {
        // Set before the first ASSERT, because a failing ASSERT leaves only this lambda and the
        // check of `ran` still runs afterwards.
        ran = true;
        ASSERT_NE(CurrentPub().pageObjects, 0u);
        CurrentToolState() = 7;
        ASSERT_EQ(CornerOf(box), 1);

        std::vector<int> shown;
        // The responder has to be in place before the command is sent: SendMessageA returns only
        // when the command has been handled.
        dialogtest::Drive([&](HWND dialog) {
            // Collects every checked button, so the comparison with {1} fails for none or for two
            // as well.
            for (int item = kBoxCornerFirstItem; item <= kBoxCornerLastItem; ++item)
                if (IsDlgButtonChecked(dialog, item) == BST_CHECKED)
                    shown.push_back(item - kBoxCornerFirstItem);
            dialogtest::Click(dialog, kBoxCornerFirstItem + 4);
            dialogtest::Click(dialog, IDOK);
        });
        SendMessageA(main, WM_COMMAND, kCmdCornerStyle, 0);
        EXPECT_EQ(shown, std::vector<int>{1}) << "the dialog shows the box's corner";
        EXPECT_EQ(CornerOf(box), 4) << "the corner chosen did not reach the box";
        SendMessageA(main, WM_COMMAND, kCmdUndo, 0);
        EXPECT_EQ(CornerOf(box), 1) << "Undo gives the box its corner back";
        SendMessageA(main, WM_COMMAND, kCmdUndo, 0);
        EXPECT_EQ(CornerOf(box), 4) << "Redo";

        // Corner 0 is picked before Cancel so that there is a choice to discard; the box must
        // still hold 4.
        dialogtest::Drive([&](HWND dialog) {
            dialogtest::Click(dialog, kBoxCornerFirstItem);
            dialogtest::Click(dialog, IDCANCEL);
        });
        SendMessageA(main, WM_COMMAND, kCmdCornerStyle, 0);
        EXPECT_EQ(CornerOf(box), 4) << "Cancel changes nothing";
    });
    EXPECT_TRUE(ran);
}

}  // namespace
