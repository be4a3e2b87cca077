// The help: which page a context topic, the finder and the contents open (the launch
// recorded), help mode swallowing input and ending on a click, menu commands turned into
// their topics, and the path built again after CloseHelp.
#include "app/Help.h"
#include "app/StartupResources.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "platform/toolbox/Application.h"
#include "platform/toolbox/EventChain.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Log {
    std::vector<std::string> opened;
    std::vector<std::string> calls;
    std::int32_t openPubs = 1;
    std::string libraryDir;
};
Log& L()
{
    static Log log;
    return log;
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L() = Log{};
        ResetHelp();
        lc::SetSystemCodePage(949);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        m_root = fs::temp_directory_path() / ("helptest_" + std::to_string(::getpid()));
        for (const char* library : {"one", "two"}) {
            fs::create_directories(m_root / library / "help");
            for (const char* page : {"264.html", "finder.html", "2049.html"})
                std::ofstream(m_root / library / "help" / page) << "<p></p>\n";
        }
        L().libraryDir = (m_root / "one").string();
        // The program's cursor set holds the help cursor; another one shows before.
        m_helpCursor = LoadCursorA(0, MAKEINTRESOURCEA(IDC_CROSS));
        AppStartupGlobals().cursors[kHelpToolCursor] = m_helpCursor;
        SetCursor(LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW)));

        HelpHookTable& h = HelpHooks();
        h.openHelpPage = [](const std::string& page) {
            L().opened.push_back(page);
            return true;
        };
        h.resourceLibraryDir = [] { return L().libraryDir; };
        h.countOpenPubs = [] { return L().openPubs; };
        h.clearSelection = [](std::int16_t*) { L().calls.push_back("clearSelection"); };
        h.hidePalette = [](std::int16_t p) { L().calls.push_back("hide " + std::to_string(p)); };
        h.showPalette = [](std::int16_t p) { L().calls.push_back("show " + std::to_string(p)); };
        h.setToolboxButton = [](std::int16_t b) {
            L().calls.push_back("button " + std::to_string(b));
        };
        h.restoreCursor = [] {
            L().calls.push_back("restoreCursor");
            return std::int32_t{7};
        };
    }
    void TearDown() override
    {
        ResetHelp();
        AppStartupGlobals().cursors[kHelpToolCursor] = 0;
        fs::remove_all(m_root);
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
    }
    std::string Page(const char* library, const char* page) const
    {
        return (m_root / library / "help" / page).string();
    }

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
    HCURSOR m_helpCursor = 0;
    fs::path m_root;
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
        L().opened.clear();
        std::int16_t toolState = kToolStatePointer;
        const std::int32_t shown = ShowHelp(0, c.kind, c.context, &toolState);
        if (*c.page == '\0') {
            EXPECT_EQ(shown, 0) << c.kind;
            EXPECT_TRUE(L().opened.empty()) << c.kind;
            continue;
        }
        EXPECT_EQ(shown, 1) << c.kind << " " << c.context;
        EXPECT_EQ(L().opened, std::vector<std::string>{Page("one", c.page)}) << c.context;
        EXPECT_EQ(toolState, kToolStatePointer);
    }
}

TEST_F(HelpTest, HelpModeSwallowsInputAndAClickEndsIt)
{
    lc::toolbox::Application app(900, 48, 8192);
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(&app));
    std::int16_t toolState = kToolStatePointer;
    EnterHelpMode(&toolState);
    EnterHelpMode(&toolState);   // on already: one sink
    EXPECT_EQ(toolState, kToolStateHelp);
    EXPECT_TRUE(HelpSinkInstalled());
    EXPECT_EQ(app.GetEventChain().Count(), 1);
    EXPECT_EQ(L().calls, (std::vector<std::string>{"clearSelection", "hide 2"}));
    EXPECT_EQ(GetCursor(), m_helpCursor);   // the set's cursor 19

    const auto event = [](UINT message) {
        return lc::toolbox::ChainEvent{0, 0, 0, message, 0, 0};
    };
    EXPECT_TRUE(app.GetEventChain().OfferEvent(event(WM_KEYDOWN)));
    EXPECT_TRUE(app.GetEventChain().OfferEvent(event(WM_MOUSEMOVE)));
    EXPECT_FALSE(app.GetEventChain().OfferEvent(event(WM_PAINT)));
    EXPECT_EQ(toolState, kToolStateHelp);

    L().calls.clear();
    EXPECT_TRUE(app.GetEventChain().OfferEvent(event(WM_LBUTTONDOWN)));
    EXPECT_EQ(toolState, kToolStatePointer);
    EXPECT_FALSE(HelpSinkInstalled());
    EXPECT_EQ(app.GetEventChain().Count(), 0);
    EXPECT_EQ(L().calls, (std::vector<std::string>{"show 2", "button 1", "restoreCursor"}));
    EXPECT_FALSE(app.GetEventChain().OfferEvent(event(WM_KEYDOWN)));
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

    L().openPubs = 0;
    std::int16_t toolState = kToolStateNoPub;
    EnterHelpMode(&toolState);
    EXPECT_TRUE(L().calls.empty());   // no publication: selection and palette left alone
    EXPECT_EQ(ShowHelp(0, kHelpContext, HelpTopicOfCommand(2050), &toolState), 7);
    EXPECT_EQ(L().opened, std::vector<std::string>{Page("one", "2049.html")});
    EXPECT_EQ(toolState, kToolStateNoPub);
    EXPECT_FALSE(HelpSinkInstalled());
}

TEST_F(HelpTest, CloseHelpForgetsThePathAndAMissingFolderOpensNothing)
{
    std::int16_t toolState = kToolStatePointer;
    ASSERT_EQ(ShowHelp(0, kHelpContents, 0, &toolState), 1);
    EXPECT_EQ(std::string(HelpPath()), (m_root / "one" / "help").string());
    L().libraryDir = (m_root / "two").string();
    ASSERT_EQ(ShowHelp(0, kHelpContents, 0, &toolState), 1);
    EXPECT_EQ(L().opened.back(), Page("one", "264.html"));   // the path is kept

    EXPECT_EQ(CloseHelp(0), 1);
    EXPECT_STREQ(HelpPath(), "");
    ASSERT_EQ(ShowHelp(0, kHelpContents, 0, &toolState), 1);
    EXPECT_EQ(L().opened.back(), Page("two", "264.html"));

    // No help folder and no shared installation: nothing is opened.
    CloseHelp(0);
    L().libraryDir = (m_root / "none").string();
    L().opened.clear();
    EXPECT_EQ(ShowHelp(0, kHelpFinder, 0, &toolState), 0);
    EXPECT_TRUE(L().opened.empty());
    char path[kHelpPathSize];
    EXPECT_EQ(BuildHelpPath(path), 0xFFFF);
}

TEST_F(HelpTest, TheHelpFolderBesideTheLibraryHoldsThePagesTheMenusAskFor)
{
    HelpHooks().resourceLibraryDir = [] {
        return fs::path(lc::testpaths::KoResourceLibrary()).parent_path().string();
    };
    char path[kHelpPathSize];
    ASSERT_EQ(BuildHelpPath(path), 0);
    for (const std::uint32_t topic : {kHelpContentsTopic, std::uint16_t{kCmdContextHelp},
                                      std::uint16_t{2049}})
        EXPECT_EQ(HelpPageFor(path, kHelpContext, topic),
                  std::string(path) + "/" + std::to_string(topic) + ".html");
    EXPECT_TRUE(fs::is_regular_file(HelpPageFor(path, kHelpFinder, 0)));
}

}  // namespace
