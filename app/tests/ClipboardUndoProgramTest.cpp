// Cut, Paste and the Undo item through the Edit menu of the running program: Cut is one step
// that Undo and Redo take back and forth; a paste of objects clears the undo.
#include "app/CommandHooks.h"
#include "app/ContextMenus.h"
#include "app/MenuDispatch.h"
#include "app/ProgramHooks.h"
#include "app/tests/ProgramRunFixture.h"

#include "edit/clipboard/CopyPaste.h"
#include "store/ObjectRecords.h"
#include "store/StoreLists.h"
#include "tools/SelectionMove.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr WPARAM kCut = 771;
constexpr WPARAM kPaste = 773;

class ClipboardUndoProgramTest : public ProgramRunTest {
protected:
    void SetUp() override
    {
        SetUpWithFile("clipboard.G65");
        // The publication with layers and a box on its page.
        std::filesystem::remove(PubPath());
        PubFixture pub;
        ASSERT_EQ(pub.BuildOnFile(PubPath()), lc::kNoErr);
        ASSERT_EQ(pub.AddLayerAndTransformLists(), lc::kNoErr);
        m_box = pub.AddObject(pub.PageObjects(), kSegKindBox, [](SEGMENT* seg) {
            seg->bounds = ShortRect{1000, 1000, 2000, 2000};
            seg->flags |= kSegShown | kSegMarqueeSelectable;
            seg->maskKey = 0;
        });
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
        // Copy, Cut and Paste as the program's start-up installs them.
        InstallTextSelectHooks();
    }
    void TearDown() override
    {
        ResetClipboardForTests();
        ResetCommandHooks();
        ResetContextMenus();
        ProgramRunTest::TearDown();
    }
    std::int32_t m_box = 0;
};

// The shown objects of the current page: their keys.
std::vector<std::int32_t> ShownObjects()
{
    std::vector<std::int32_t> keys;
    const HSTORELIST page = CurrentPub().pageObjects;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < count; ++i) {
        SEGMENT seg{};
        EXPECT_EQ(FSReadBytes(page, i, 1, &seg), lc::kNoErr);
        if ((seg.flags & kSegDeleted) == 0 && GetSegKind(seg) != kSegKindNone)
            keys.push_back(std::int32_t{seg.key});
    }
    return keys;
}

// Selects the object `key` of the current page with the pointer.
void SelectObject(std::int32_t key)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    const std::int32_t at = FSIndexOfId(page, key);
    ASSERT_GE(at, 0);
    auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(page, at, 1));
    ASSERT_NE(seg, nullptr);
    seg->flags |= kSegSelected;
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(page)), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(page), lc::kNoErr);
    CurrentToolState() = 7;
}

TEST_F(ClipboardUndoProgramTest, CutIsOneUndoStepAndAPasteClearsTheUndo)
{
    bool ran = false;
    const std::int32_t box = m_box;
    RunWith(PubPath(), [&](HWND main) {
        ran = true;
        ASSERT_NE(CurrentPub().pageObjects, 0u);
        const std::vector<std::int32_t> withBox = ShownObjects();
        ASSERT_EQ(withBox, std::vector<std::int32_t>{box});
        const std::vector<std::int32_t> before;
        SelectObject(box);

        // Cut: the box goes into the clipboard and off the page; Undo Cut brings it back.
        SendMessageA(main, WM_COMMAND, kCut, 0);
        EXPECT_EQ(ShownObjects(), before);
        EXPECT_EQ(ClipboardObjectCount(), 1);
        EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringClear);
        EXPECT_TRUE(CurrentUndoItem().enabled);
        SendMessageA(main, WM_COMMAND, kCmdUndo, 0);
        EXPECT_EQ(ShownObjects(), withBox) << "one Undo puts the cut box back";
        EXPECT_EQ(CurrentUndoItem().stringId, kRedoStringClear);
        SendMessageA(main, WM_COMMAND, kCmdUndo, 0);
        EXPECT_EQ(ShownObjects(), before) << "Redo cuts it again";
        SendMessageA(main, WM_COMMAND, kCmdUndo, 0);
        ASSERT_EQ(ShownObjects(), withBox);

        // Paste: a copy beside it; a paste of objects cannot be undone, so Undo is greyed and
        // does nothing.
        SendMessageA(main, WM_COMMAND, kPaste, 0);
        const std::vector<std::int32_t> pasted = ShownObjects();
        ASSERT_EQ(pasted.size(), withBox.size() + 1);
        EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringNone);
        EXPECT_FALSE(CurrentUndoItem().enabled) << "a paste cannot be undone";
        SendMessageA(main, WM_COMMAND, kCmdUndo, 0);
        EXPECT_EQ(ShownObjects(), pasted);
        EXPECT_EQ(CurrentToolState(), 7) << "the copy is selected";
    });
    EXPECT_TRUE(ran);
}

// The box's left and top edges.
ShortPoint Corner(std::int32_t key)
{
    SEGMENT seg{};
    const HSTORELIST page = CurrentPub().pageObjects;
    EXPECT_EQ(FSReadBytes(page, FSIndexOfId(page, key), 1, &seg), lc::kNoErr);
    return ShortPoint(seg.bounds.left, seg.bounds.top);
}

// Edit > Duplicate after a drag of the box: the duplicate lands twice the drag's offset from
// the moved box it copies, though the menu command made the move final first.
TEST_F(ClipboardUndoProgramTest, ADuplicateAfterAMoveLandsAtTwiceItsOffset)
{
    const std::int32_t box = m_box;
    RunWith(PubPath(), [&](HWND main) {
        SelectObject(box);
        {
            CurrentPubChange change;
            change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 20000};
        }
        // What the pointer's drag does when it lets go.
        const std::int32_t delta[2] = {300, 150};
        MoveSelectionBy(delta);
        RecordMoveUndo(7, ShortPoint(0, 0), ShortPoint(0, 0), delta, false, &MoveSelectionBy);
        ASSERT_EQ(Corner(box), ShortPoint(1300, 1150));
        SendMessageA(main, WM_COMMAND, kCmdDuplicate, 0);
        const std::vector<std::int32_t> shown = ShownObjects();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(Corner(shown[1]), ShortPoint(1900, 1450));
        EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringNone) << "the paste cleared the undo";
    });
}

}  // namespace
