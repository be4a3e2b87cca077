// The help: which page a context topic, the finder and the contents open (the launch of the
// desktop's viewer recorded by a stand-in viewer on the search path), help mode swallowing
// input and ending on a click, menu commands turned into their topics, and the path built
// again after CloseHelp. The help folder is the loaded resource library's language folder's.
#include "app/Help.h"
#include "app/AppFrame.h"
#include "app/StartupResources.h"
#include "app/tests/StartupTestSupport.h"

#include "foundation/ResourceStrings.h"
#include "palettes/PaletteManager.h"
#include "platform/base/CodePage.h"
#include "store/services/ServiceRegistry.h"
#include "store/tests/ServiceDoubles.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "platform/toolbox/Application.h"
#include "platform/toolbox/EventChain.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetHelp();
        lc::SetSystemCodePage(949);
        // A program folder of the test's own: a language folder "one" and one "two", each
        // with the Korean library and a help folder, and "none" with the library alone.
        m_root = m_settings.Folder() / "program";
        for (const char* library : {"one", "two", "none"}) {
            fs::create_directories(m_root / "lang" / library);
            fs::copy_file(lc::testpaths::KoResourceLibrary(),
                          m_root / "lang" / library / "LC65K.RSL");
        }
        for (const char* library : {"one", "two"}) {
            fs::create_directories(m_root / "lang" / library / "help");
            for (const char* page : {"264.html", "finder.html", "2049.html"})
                std::ofstream(m_root / "lang" / library / "help" / page) << "<p></p>\n";
        }
        SetProgramFileFolder(m_root.string());
        UseLibrary("one");
        // The desktop's viewer: a script on the search path that notes the page it is given.
        fs::create_directories(m_root / "bin");
        m_viewerLog = m_root / "opened.txt";
        const fs::path viewer = m_root / "bin" / "xdg-open";
        std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_viewerLog.string()
                              << "'\n";
        fs::permissions(viewer, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        setenv("PATH", (m_root / "bin").c_str(), 1);
        // The program's cursor set holds the help cursor; another one shows before.
        m_helpCursor = LoadCursorA(0, MAKEINTRESOURCEA(IDC_CROSS));
        AppStartupGlobals().cursors[kHelpToolCursor] = m_helpCursor;
        SetCursor(LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW)));

    }
    void TearDown() override
    {
        ResetHelp();
        setenv("PATH", m_savedPath.c_str(), 1);
        AppStartupGlobals().cursors[kHelpToolCursor] = 0;
    }

    // The resource library of language folder `name` loaded as start-up loads it.
    static void UseLibrary(const char* name)
    {
        FreeResourceLibrary();
        StartupSettings::SetValue(kLanguageValueName, name);
        ASSERT_TRUE(LoadResourceLibrary()) << name;
    }
    // The pages the viewer was started with since the last call, once `count` are there (the
    // viewer runs on its own; it is given two seconds).
    std::vector<std::string> Opened(std::size_t count)
    {
        std::vector<std::string> pages;
        for (int wait = 0; wait < 200; ++wait) {
            pages.clear();
            std::ifstream log(m_viewerLog);
            for (std::string line; std::getline(log, line);)
                pages.push_back(line);
            if (pages.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        fs::remove(m_viewerLog);
        return pages;
    }
    std::string Page(const char* library, const char* page) const
    {
        return (m_root / "lang" / library / "help" / page).string();
    }

    StartupSettings m_settings;
    HCURSOR m_helpCursor = 0;
    fs::path m_root;
    fs::path m_viewerLog;
    std::string m_savedPath;
};

TEST_F(HelpTest, EachRequestOpensItsPage)
{
    struct Case {
        std::int32_t kind;
        std::uint32_t context;
        const char* page;   // "" for none
    };
    const Case cases[] = {
        {kHelpContext, 2049, "2049.html"},
        {kHelpContext, 7777, "264.html"},   // no page of its own: the contents
        {kHelpFinder, 2049, "finder.html"},
        {kHelpContents, 2049, "264.html"},  // the contents, whatever the topic
        {4, 2049, ""},
    };
    for (const Case& c : cases) {
        std::int16_t toolState = kToolStatePointer;
        const std::int32_t shown = ShowHelp(0, c.kind, c.context, &toolState);
        if (*c.page == '\0') {
            EXPECT_EQ(shown, 0) << c.kind;
            EXPECT_TRUE(Opened(0).empty()) << c.kind;
            continue;
        }
        EXPECT_EQ(shown, 1) << c.kind << " " << c.context;
        EXPECT_EQ(Opened(1), std::vector<std::string>{Page("one", c.page)}) << c.context;
        EXPECT_EQ(toolState, kToolStatePointer);
    }
}

// With a publication open, help mode ends the selection, and ending it brings back the
// pointer tool with its toolbox button.
TEST_F(HelpTest, HelpModeSwallowsInputAndAClickEndsIt)
{
    servicetest::RegisterQuietServices();
    AppFrame app(30, 48, 8192);
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(&app));
    // The first record stands for the application's (the main window's), the second is an
    // open publication.
    ASSERT_NE(app.CreatePublication(), nullptr);
    ASSERT_NE(app.CreatePublication(), nullptr);
    ASSERT_EQ(app.CountOpenPubs(), 1);
    // The palettes of a main window, another tool than the pointer chosen.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "HelpTestMain";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND main = CreateWindowExA(0, wc.lpszClassName, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                      0, 0, 1000, 700, 0, 0, 0, nullptr);
    ASSERT_NE(main, 0u);
    PaletteHost host;
    host.mainWindow = main;
    ASSERT_EQ(CreatePaletteManager(host)->CreatePalettes(), 0);
    SetToolboxButton(5);
    std::int16_t toolState = kToolStatePointer;
    EnterHelpMode(&toolState);
    EnterHelpMode(&toolState);   // on already: one sink
    EXPECT_EQ(toolState, kToolStateHelp);
    EXPECT_TRUE(HelpSinkInstalled());
    EXPECT_EQ(app.GetEventChain().Count(), 1);
    EXPECT_EQ(GetCursor(), m_helpCursor);   // the set's cursor 19

    const auto event = [](UINT message) {
        return lc::toolbox::ChainEvent{0, 0, 0, message, 0, 0};
    };
    EXPECT_TRUE(app.GetEventChain().OfferEvent(event(WM_KEYDOWN)));
    EXPECT_TRUE(app.GetEventChain().OfferEvent(event(WM_MOUSEMOVE)));
    EXPECT_FALSE(app.GetEventChain().OfferEvent(event(WM_PAINT)));
    EXPECT_EQ(toolState, kToolStateHelp);

    EXPECT_TRUE(app.GetEventChain().OfferEvent(event(WM_LBUTTONDOWN)));
    EXPECT_EQ(toolState, kToolStatePointer);
    EXPECT_FALSE(HelpSinkInstalled());
    EXPECT_EQ(app.GetEventChain().Count(), 0);
    EXPECT_EQ(GetToolboxButton(), kButtonPointer) << "the toolbox shows the pointer again";
    EXPECT_FALSE(app.GetEventChain().OfferEvent(event(WM_KEYDOWN)));
    DestroyPaletteManager();
    DestroyWindow(main);
    UnregisterAllServices();
}

TEST_F(HelpTest, AMenuCommandInHelpModeShowsItsTopicAndEndsHelpMode)
{
    struct Case {
        std::uint16_t command;
        std::uint16_t topic;
    };
    const Case cases[] = {
        {513, 513},        // File > New: its own topic
        {2050, 2049},      // the Window menu: its first item
        {0x0B05, 0x0B01},  // menu 11: its first item
        {6000, 0x1701},    // above 5376: the first item of its menu
        {0x0880, 2049},    // a Window-menu entry
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpTopicOfCommand(c.command), c.topic) << c.command;

    std::int16_t toolState = kToolStateNoPub;
    EnterHelpMode(&toolState);
    EXPECT_EQ(toolState, kToolStateHelp);
    EXPECT_EQ(ShowHelp(0, kHelpContext, HelpTopicOfCommand(2050), &toolState), 0);
    EXPECT_EQ(Opened(1), std::vector<std::string>{Page("one", "2049.html")});
    EXPECT_EQ(toolState, kToolStateNoPub);
    EXPECT_FALSE(HelpSinkInstalled());
}

TEST_F(HelpTest, CloseHelpForgetsThePathAndAMissingFolderOpensNothing)
{
    std::int16_t toolState = kToolStatePointer;
    ASSERT_EQ(ShowHelp(0, kHelpContents, 0, &toolState), 1);
    EXPECT_EQ(std::string(HelpPath()), (m_root / "lang" / "one" / "help").string());
    EXPECT_EQ(Opened(1), std::vector<std::string>{Page("one", "264.html")});
    UseLibrary("two");
    ASSERT_EQ(ShowHelp(0, kHelpContents, 0, &toolState), 1);
    EXPECT_EQ(Opened(1), std::vector<std::string>{Page("one", "264.html")}) << "the path is kept";

    EXPECT_EQ(CloseHelp(0), 1);
    EXPECT_STREQ(HelpPath(), "");
    ASSERT_EQ(ShowHelp(0, kHelpContents, 0, &toolState), 1);
    EXPECT_EQ(Opened(1), std::vector<std::string>{Page("two", "264.html")});

    // No help folder and no shared installation: nothing is opened.
    CloseHelp(0);
    UseLibrary("none");
    EXPECT_EQ(ShowHelp(0, kHelpFinder, 0, &toolState), 0);
    EXPECT_TRUE(Opened(0).empty());
    char path[kHelpPathSize];
    EXPECT_EQ(BuildHelpPath(path), 0xFFFF);
}

TEST_F(HelpTest, TheHelpFolderBesideTheLibraryHoldsThePagesTheMenusAskFor)
{
    // The build's own program folder and its Korean library.
    FreeResourceLibrary();
    SetProgramFileFolder({});
    UseLibrary("ko");
    ASSERT_EQ(fs::path(GetLanguageDir()), fs::path(lc::testpaths::KoResourceLibrary()).parent_path());
    char path[kHelpPathSize];
    ASSERT_EQ(BuildHelpPath(path), 0);
    for (const std::uint32_t topic : {kHelpContentsTopic, std::uint16_t{kCmdContextHelp},
                                      std::uint16_t{2049}})
        EXPECT_EQ(HelpPageFor(path, kHelpContext, topic),
                  std::string(path) + "/" + std::to_string(topic) + ".html");
    EXPECT_TRUE(fs::is_regular_file(HelpPageFor(path, kHelpFinder, 0)));
}

}  // namespace
