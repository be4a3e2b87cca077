// The recent publications as the program keeps them: a publication opened from the command
// line is listed in the File menu's pop-up, the list comes back from the settings at the next
// start, and its command opens the file again.
#include "app/Application.h"
#include "app/CommandLineFiles.h"
#include "app/CommandState.h"
#include "app/MainWindow.h"
#include "app/MenuServices.h"
#include "app/ResourceLibrary.h"
#include "app/StartupHooks.h"
#include "app/tests/ProgramRunFixture.h"
#include "app/tests/StartupTestSupport.h"

#include "platform/memory/FileSpecOps.h"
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
#include "view/RecentPubs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// What the File menu shows of the list: the parent item's state and the entries' labels.
struct FileMenuView {
    bool parentFound = false;
    bool parentGrayed = true;
    std::vector<std::string> labels;
};

FileMenuView ViewFileMenu(HWND main)
{
    FileMenuView view;
    const HMENU bar = GetMenu(main);
    const HMENU file = FindMenuHandle(bar, 2);
    for (int i = 0; i < GetMenuItemCount(file); ++i) {
        const HMENU sub = GetSubMenu(file, i);
        if (!sub || sub != MainRecentPubList().Menu())
            continue;
        view.parentFound = true;
        view.parentGrayed = (GetMenuState(file, static_cast<UINT>(i), MF_BYPOSITION) &
                             MF_GRAYED) != 0;
        for (int k = 0; k < GetMenuItemCount(sub); ++k) {
            char text[256] = {};
            if (GetMenuStringA(sub, static_cast<UINT>(k), text, sizeof text, MF_BYPOSITION) > 0)
                view.labels.emplace_back(text);
        }
    }
    return view;
}

class RecentPubsMenuTest : public ProgramRunTest {
protected:
    void SetUp() override { SetUpWithFile("brochure.G65"); }

    std::string OpenPath() const
    {
        const HSTORE store = CurrentPub().store;
        const _FILESPEC* spec = store ? FSGetFileSpec(store) : nullptr;
        return spec ? std::string(spec->path) : std::string();
    }

};

TEST_F(RecentPubsMenuTest, AnOpenedPublicationIsListedKeptOverARestartAndOpensFromTheMenu)
{
    // With nothing saved the pop-up is empty and its item greyed.
    RunWith("", [](HWND main) {
        const FileMenuView view = ViewFileMenu(main);
        EXPECT_TRUE(view.parentFound);
        EXPECT_TRUE(view.parentGrayed);
        EXPECT_TRUE(view.labels.empty());
    });

    // Opened through the program's open path: listed at the top with digit 1.
    RunWith(PubPath(), [&](HWND main) {
        ASSERT_EQ(CountOpenPubs(), 1);
        EXPECT_EQ(OpenPath(), PubPath());
        ASSERT_EQ(MainRecentPubList().Count(), 1u);
        _FILESPEC spec{};
        ASSERT_TRUE(MainRecentPubList().GetEntrySpec(0, &spec));
        EXPECT_EQ(std::string(spec.path), PubPath());
        const FileMenuView view = ViewFileMenu(main);
        EXPECT_FALSE(view.parentGrayed);
        EXPECT_EQ(view.labels, std::vector<std::string>{"&1 brochure.G65"});
    });
    // At the end the list was written and let go of the menus.
    EXPECT_EQ(MainRecentPubList().Count(), 0u);
    EXPECT_EQ(MainRecentPubList().Menu(), HMENU{0});
    EXPECT_EQ(CountOpenPubs(), 0);

    // The next start reads it back. Its command with Shift held (as the menu's opening found
    // it) opens an untitled copy; then, Shift released, the file itself.
    RunWith("", [&](HWND main) {
        ASSERT_EQ(MainRecentPubList().Count(), 1u);
        const FileMenuView view = ViewFileMenu(main);
        EXPECT_FALSE(view.parentGrayed);
        EXPECT_EQ(view.labels, std::vector<std::string>{"&1 brochure.G65"});
        ASSERT_EQ(CountOpenPubs(), 0);
        SetMenuShiftState(true);
        SendMessageA(main, WM_COMMAND, kRecentPubMenuId, 0);
        ASSERT_EQ(CountOpenPubs(), 1);
        EXPECT_EQ(FSHasFile(CurrentPub().store), 0) << "a copy has no file of its own";
        SendMessageA(main, WM_COMMAND, kRecentPubMenuId, 0);
        ASSERT_EQ(CountOpenPubs(), 2);
        EXPECT_EQ(OpenPath(), PubPath());
        EXPECT_EQ(FSHasFile(CurrentPub().store), 1) << "the file itself, not a copy";
        EXPECT_EQ(MainRecentPubList().Count(), 1u) << "listed once";
    });

    // A file gone by the next start is not listed, and the item is greyed again.
    fs::remove(PubPath());
    RunWith("", [](HWND main) {
        EXPECT_EQ(MainRecentPubList().Count(), 0u);
        EXPECT_TRUE(ViewFileMenu(main).parentGrayed);
    });
}

}  // namespace
