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
#include "store/Services.h"
#include "store/tests/PubFixture.h"
#include "view/RecentPubs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

std::function<void(HWND)>& InLoop()
{
    static std::function<void(HWND)> inLoop;
    return inLoop;
}

HSTORE& DefaultsStore()
{
    static HSTORE store = 0;
    return store;
}

std::int32_t StepThenQuit(lc::toolbox::Application& app)
{
    if (InLoop())
        InLoop()(app.MainWindowHandle());
    PostMessageA(app.MainWindowHandle(), WM_COMMAND, kExitCommand, 0);
    return lc::toolbox::RunMessageLoop(app);
}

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

class RecentPubsMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        UnregisterAllServices();
        ResetStartupHooks();
        StartupHooks& hooks = AppStartupHooks();
        hooks.loadResourceLibrary = &LoadResourceLibrary;
        hooks.resourceLibrary = &GetResourceLibraryInstance;
        hooks.freeResourceLibrary = &FreeResourceLibrary;
        // The defaults a publication opens with, as the program loads them at step 12.
        hooks.loadAppSettings = [](std::uint8_t*) {
            if (DefaultsStore() == 0) {
                ASSERT_EQ(CreateDefaultsStore(&DefaultsStore()), lc::kNoErr);
            }
            CurrentPubChange()->defaultsStore = DefaultsStore();
            DiscardAppDefaults();   // loaded by the run before
            DefaultsLoadReport report;
            ASSERT_EQ(LoadAppDefaults(&CurrentPubChange()->settings, &report), lc::kNoErr);
        };
        hooks.openCommandLineFiles = [](std::int16_t toolState, const char* path) {
            OpenCommandLineFiles(&toolState, path);
        };
        lc::toolbox::SetMessageLoop(&StepThenQuit);

        m_folder = fs::canonical(m_settings.Folder());
        m_path = (m_folder / "brochure.G65").string();
        PubFixture pub;
        ASSERT_EQ(pub.BuildOnFile(m_path), lc::kNoErr);
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
    }
    void TearDown() override
    {
        InLoop() = nullptr;
        lc::toolbox::SetMessageLoop(nullptr);
        while (PubStoreFile* entry = FirstOpenPub()) {
            const HSTORE store = entry->Store();
            lc::IgnoreCode(ClosePubEntry(store), "test teardown");
            lc::IgnoreCode(FSCloseStore(store, 1), "test teardown");
        }
        DiscardAppDefaults();
        if (DefaultsStore())
            lc::IgnoreCode(FSCloseStore(DefaultsStore(), 1), "test teardown");
        DefaultsStore() = 0;
        *CurrentPubChange() = DocumentState{};
        ResetStartupHooks();
        UnregisterAllServices();
    }

    // Starts the program with `commandLine`, runs `step` on its main window, quits; then
    // forgets the settings read, as the next process would.
    static void RunWith(const std::string& commandLine, std::function<void(HWND)> step)
    {
        InLoop() = std::move(step);
        EXPECT_EQ(RunProgram(0, 0, commandLine.c_str(), SW_SHOWNORMAL), 0);
        InLoop() = nullptr;
        lc::win::DropSettingsCache();
    }

    std::string OpenPath() const
    {
        const HSTORE store = CurrentPub().store;
        const _FILESPEC* spec = store ? FSGetFileSpec(store) : nullptr;
        return spec ? std::string(spec->path) : std::string();
    }

    StartupSettings m_settings;
    fs::path m_folder;
    std::string m_path;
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
    RunWith(m_path, [&](HWND main) {
        ASSERT_EQ(CountOpenPubs(), 1);
        EXPECT_EQ(OpenPath(), m_path);
        ASSERT_EQ(MainRecentPubList().Count(), 1u);
        _FILESPEC spec{};
        ASSERT_TRUE(MainRecentPubList().GetEntrySpec(0, &spec));
        EXPECT_EQ(std::string(spec.path), m_path);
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
        EXPECT_EQ(OpenPath(), m_path);
        EXPECT_EQ(FSHasFile(CurrentPub().store), 1) << "the file itself, not a copy";
        EXPECT_EQ(MainRecentPubList().Count(), 1u) << "listed once";
    });

    // A file gone by the next start is not listed, and the item is greyed again.
    fs::remove(m_path);
    RunWith("", [](HWND main) {
        EXPECT_EQ(MainRecentPubList().Count(), 0u);
        EXPECT_TRUE(ViewFileMenu(main).parentGrayed);
    });
}

}  // namespace
