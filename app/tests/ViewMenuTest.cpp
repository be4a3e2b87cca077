// The View menu's sizes as the program runs them: with a publication open, a size chosen
// from the menu (or its accelerator) sets the current publication's view transform and the
// page's view kind; Shift picks a command's alternative size; with nothing open nothing moves.
#include "app/Application.h"
#include "app/CommandLineFiles.h"
#include "app/CommandState.h"
#include "app/MainWindow.h"
#include "app/MenuServices.h"
#include "app/ResourceLibrary.h"
#include "app/StartupHooks.h"
#include "app/tests/ProgramRunFixture.h"
#include "app/tests/StartupTestSupport.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "platform/toolbox/Application.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "platform/win/Settings.h"
#include "platform/win/Window.h"
#include "store/AppDefaults.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PubStoreFile.h"
#include "store/services/ServiceRegistry.h"
#include "store/tests/PubFixture.h"
#include "tools/ToolState.h"
#include "view/ViewSize.h"
#include "view/ViewTransform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace {

std::int16_t PageViewKindNow()
{
    const std::uint8_t* page = PageBytes(CurrentPub().page);
    return static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewKindAt));
}

class ViewMenuTest : public ProgramRunTest {
protected:
    void SetUp() override
    {
        SetUpWithFile("zoom.G65");
    }
};

TEST_F(ViewMenuTest, AFixedSizeChosenFromTheMenuSetsTheViewOfTheOpenPublicationAndIsMarked)
{
    struct Case {
        std::uint16_t command;
        bool shift;
        std::int16_t kind;
        std::int16_t zoom;
    };
    // Each size differs from the one before, so every step shows a change.
    const Case cases[] = {
        {kCmdView50, false, kView50, 512},
        {kCmdViewActualSize, false, kViewActual, 256},
        {kCmdView25, false, kView25, 1024},
        {kCmdView75, false, kView75, 341},
        {kCmdView200, false, kView200, 128},
        {kCmdView200, true, kView400, 64},   // Shift: the alternative size
        {kCmdViewActual, false, kViewActual, 256},
        {kCmdView400, false, kView400, 64},
    };
    // The items that carry a mark, and the kind each marks.
    const std::pair<std::uint16_t, std::int16_t> kMarks[] = {
        {kCmdViewActualSize, kViewActual}, {kCmdViewFitWindow, kViewFitSpread},
        {kCmdViewPasteboard, kViewFitPasteboard}, {kCmdView25, kView25}, {kCmdView50, kView50},
        {kCmdView75, kView75}, {kCmdViewActual, kViewActual}, {kCmdView200, kView200},
        {kCmdView400, kView400},
    };
    RunWith(PubPath(), [&](HWND main) {
        ASSERT_EQ(CountOpenPubs(), 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "command " << c.command
                                            << (c.shift ? " with Shift" : ""));
            SetMenuShiftState(c.shift);
            SendMessageA(main, WM_COMMAND, c.command, 0);
            EXPECT_EQ(PageViewKindNow(), c.kind);
            EXPECT_EQ(CurrentViewTransform().zoom, c.zoom);
            // The View menu and its size pop-up, brought up to date, mark the current size.
            EXPECT_EQ(UpdateCommandState(GetMenu(main), StateTableOfMenu(9), 9, 0), 1u);
            EXPECT_EQ(UpdateCommandState(GetMenu(main), StateTableOfMenu(63), 63, 0), 1u);
            for (const auto& [item, kind] : kMarks) {
                const UINT state = GetMenuState(GetMenu(main), item, MF_BYCOMMAND);
                const bool checked = (state & MF_CHECKED) != 0;
                EXPECT_EQ(checked, kind == c.kind) << "item " << item;
            }
        }
        SetMenuShiftState(false);
    });
}

TEST_F(ViewMenuTest, WithNoPublicationOpenASizeChangesNothing)
{
    RunWith("", [](HWND main) {
        ASSERT_EQ(CountOpenPubs(), 0);
        const std::int16_t zoom = CurrentViewTransform().zoom;
        SendMessageA(main, WM_COMMAND, kCmdView50, 0);
        SendMessageA(main, WM_COMMAND, kCmdViewFitWindow, 0);
        EXPECT_EQ(CurrentViewTransform().zoom, zoom);
        EXPECT_EQ(PageViewKindNow(), 0) << "no page record was written";
    });
}

// A view size chosen while the zoom tool zooms puts the tool back at rest, and the cursor over
// the publication window becomes the resting tool's at once.
TEST_F(ViewMenuTest, AViewSizeInTheMidstOfAZoomRestsTheToolAndItsCursor)
{
    RunWith(PubPath(), [](HWND) {
        ASSERT_EQ(CountOpenPubs(), 1);
        const HWND window = CurrentPub().windowParts.window;
        ASSERT_NE(window, 0u);
        RECT client{};
        ASSERT_TRUE(GetClientRect(window, &client));
        POINT middle{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
        ASSERT_TRUE(ClientToScreen(window, &middle));
        ASSERT_TRUE(SetCursorPos(middle.x, middle.y));
        const std::int16_t kZooming = 24, kZoomAtRest = 20;
        CurrentToolState() = kZooming;
        const HCURSOR before = LoadCursorA(0, MAKEINTRESOURCEA(IDC_WAIT));
        SetCursor(before);
        EXPECT_EQ(ApplyViewCommand(kCmdView50, 0), lc::kNoErr);
        EXPECT_EQ(CurrentToolState(), kZoomAtRest);
        EXPECT_NE(GetCursor(), before) << "the zooming cursor stayed";
        CurrentToolState() = 6;
    });
}

// A view size centres on the selected objects: the centre of their redraw bounds.
TEST_F(ViewMenuTest, TheViewCentresOnTheSelectedObjects)
{
    std::filesystem::remove(PubPath());
    {
        PubFixture pub;
        ASSERT_EQ(pub.BuildOnFile(PubPath()), lc::kNoErr);
        pub.AddObject(pub.PageObjects(), kSegKindBox, [](SEGMENT* s) {
            s->bounds = ShortRect(1440, 1440, 4320, 2880);
            s->flags = static_cast<std::uint16_t>(s->flags | kSegShown | kSegSelected);
        });
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
    }
    RunWith(PubPath(), [](HWND) {
        ASSERT_NE(CurrentPub().store, 0u);
        UpdateSelectionCenter();
        const std::uint8_t* page = PageBytes(CurrentPub().page);
        EXPECT_EQ(static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewCenterAt)), 2880);
        EXPECT_EQ(static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewCenterAt + 2)), 2160);
    });
}

}  // namespace
