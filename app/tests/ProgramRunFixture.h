// A fixture that runs the whole program in the test's process: the Korean resource library,
// the program's own application defaults (built in on the first run, then the defaults file
// the run before wrote in the test's folder), a publication file written by the fixture, and
// a message loop that runs one step on the main window and then quits.
//
//   class MyTest : public ProgramRunTest {
//   protected:
//       void SetUp() override { ProgramRunTest::SetUpWithFile("mine.G65"); }
//   };
//   TEST_F(MyTest, ...) { RunWith(PubPath(), [](HWND main) { ... }); }
#pragma once

#include "app/Application.h"
#include "app/CommandLineFiles.h"
#include "app/MainWindow.h"
#include "app/MenuServices.h"
#include "app/ResourceLibrary.h"
#include "app/StartupHooks.h"
#include "app/tests/StartupTestSupport.h"

#include "platform/store/Store.h"
#include "platform/toolbox/Application.h"
#include "platform/toolbox/Menus.h"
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

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

class ProgramRunTest : public testing::Test {
protected:
    // Hooks the start-up to the resources and writes a publication named `fileName` in the
    // settings folder.
    void SetUpWithFile(const char* fileName)
    {
        lc::win::ResetWindowManager();
        UnregisterAllServices();
        ResetStartupHooks();
        lc::toolbox::SetMessageLoop(&StepThenQuit);

        m_folder = std::filesystem::canonical(m_settings.Folder());
        m_path = (m_folder / fileName).string();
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

    // What waits in the queue, through the steps of the program's loop.
    static void Drain()
    {
        lc::toolbox::Application* app = lc::toolbox::GetApplication();
        MSG message{};
        while (app && PeekMessageA(&message, 0, 0, 0, PM_REMOVE))
            lc::toolbox::PreTranslateAndDispatch(*app, &message);
    }
    // A key pressed and let go, each message taken through the steps of the program's loop.
    static void PressKey(WPARAM key, unsigned modifiers)
    {
        for (const bool down : {true, false}) {
            lc::win::InjectKey(static_cast<int>(key), down, modifiers);
            Drain();
        }
    }

    // The menu bar's pop-up of menu number `number` brought up to date as opening it does.
    static HMENU OpenMenu(HWND main, std::uint16_t number)
    {
        const HMENU bar = GetMenu(main);
        for (int i = 0; i < GetMenuItemCount(bar); ++i)
            if (HMENU sub = GetSubMenu(bar, i); sub && lc::toolbox::MenuNumberOf(sub) == number) {
                SendMessageA(main, WM_INITMENUPOPUP, sub, MAKELPARAM(i, 0));
                return sub;
            }
        return 0;
    }
    static bool Grayed(HMENU menu, UINT command)
    {
        return (GetMenuState(menu, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) != 0;
    }

    [[nodiscard]] const std::string& PubPath() const { return m_path; }
    [[nodiscard]] const std::filesystem::path& Folder() const { return m_folder; }

private:
    static std::function<void(HWND)>& InLoop()
    {
        static std::function<void(HWND)> inLoop;
        return inLoop;
    }
    static std::int32_t StepThenQuit(lc::toolbox::Application& app)
    {
        if (InLoop())
            InLoop()(app.MainWindowHandle());
        PostMessageA(app.MainWindowHandle(), WM_COMMAND, kExitCommand, 0);
        return lc::toolbox::RunMessageLoop(app);
    }

    StartupSettings m_settings;
    std::filesystem::path m_folder;
    std::string m_path;
};
