// Automatic page turning on a driven tick source: the interval across the 32-bit wrap of the
// tick count, the pages it turns to, and what stops it.
#include "store/AutoPageTurner.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::uint32_t g_now = 0;
int g_turns = 0;
int g_hidden = 0;

std::uint32_t Now() { return g_now; }
void CountTurn() { ++g_turns; }

class AutoPageTurnerTest : public testing::Test {
protected:
    void SetUp() override
    {
        servicetest::RegisterQuietServices();
        PaletteServices palettes = servicetest::QuietPalettes();
        palettes.hidePalettes = [] { ++g_hidden; };
        palettes.showPalettes = [] { --g_hidden; };
        ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
        g_now = 0;
        g_turns = 0;
        g_hidden = 0;
        SetAutoPageTurnClock(&Now);
        SetAutoPageTurnCommand(&CountTurn);
        SetAutoPageTurnInterval(2);
        CurrentPubChange change;
        *change = DocumentState{};
        change->settings.firstPageNumber = 1;
        change->settings.pageCount = 5;
    }
    void TearDown() override
    {
        StopAutoPageTurnIfActive();
        SetAutoPageTurnClock(nullptr);
        SetAutoPageTurnCommand(nullptr);
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
    }
};

// The interval is measured as now - start in unsigned arithmetic, so a start just before the
// tick count wraps turns neither too early nor never.
TEST_F(AutoPageTurnerTest, TurnsEveryIntervalAcrossTheTickWrap)
{
    struct Case {
        std::uint32_t start;
        std::uint32_t elapsed;
        int turns;
    };
    for (const Case c : {Case{0xFFFFF000u, 1000, 0}, Case{0xFFFFF000u, 2000, 0},
                         Case{0xFFFFF000u, 2001, 1}, Case{0xFFFFF000u, 5000, 1},
                         Case{0xFFFFFC00u, 500, 0}, Case{0xFFFFFFFFu, 1, 0},
                         Case{0xFFFFFFFFu, 2500, 1}, Case{100, 2500, 1}}) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " elapsed " << c.elapsed);
        StopAutoPageTurnIfActive();
        g_turns = 0;
        g_now = c.start;
        ASSERT_TRUE(StartAutoPageTurn());
        g_now = c.start + c.elapsed;   // wraps where it passes 2^32
        AutoPageTurnIdle();
        EXPECT_EQ(g_turns, c.turns);
    }
}

TEST_F(AutoPageTurnerTest, TheIntervalSettingReadsOutOfRangeValuesAsTwoSeconds)
{
    for (const auto& [given, kept] : {std::pair{0, 2}, std::pair{-3, 2}, std::pair{121, 2},
                                      std::pair{120, 120}, std::pair{5, 5}})
        EXPECT_EQ(SetAutoPageTurnInterval(given), kept) << given;
    g_now = 10;
    ASSERT_TRUE(StartAutoPageTurn());
    g_now = 10 + 4000;
    AutoPageTurnIdle();
    EXPECT_EQ(g_turns, 0);
    g_now = 10 + 5001;
    AutoPageTurnIdle();
    EXPECT_EQ(g_turns, 1);
}

TEST_F(AutoPageTurnerTest, PagesWrapFromTheLastToTheFirst)
{
    struct Case {
        std::uint16_t options;
        std::int16_t first;
        std::vector<std::int16_t> pages;
    };
    for (const Case& c : {Case{0, 1, {1, 2, 3, 4, 5, 1}}, Case{0x0003, 1, {1, 3, 5, 1}},
                          Case{0x0003, 2, {2, 4, 6, 2}}}) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << " first " << c.first);
        StopAutoPageTurnIfActive();
        {
            CurrentPubChange change;
            change->settings.options = c.options;
            change->settings.firstPageNumber = c.first;
        }
        ASSERT_TRUE(StartAutoPageTurn());
        std::vector<std::int16_t> turned;
        for (std::size_t i = 0; i < c.pages.size(); ++i)
            turned.push_back(NextAutoPageNumber());
        EXPECT_EQ(turned, c.pages);
    }
}

TEST_F(AutoPageTurnerTest, InputStopsTurningAndShowsThePalettesAgain)
{
    ASSERT_TRUE(StartAutoPageTurn());
    EXPECT_TRUE(IsAutoPageTurnActive());
    EXPECT_EQ(g_hidden, 1);
    EXPECT_EQ(AutoPageTurnInput(), 1);
    EXPECT_FALSE(IsAutoPageTurnActive());
    EXPECT_EQ(g_hidden, 0);
    g_now = 100000;
    AutoPageTurnIdle();
    EXPECT_EQ(g_turns, 0);   // stopped: the idle check turns nothing
}

// The turn the idle check runs may call the idle check again: it does not turn twice.
TEST_F(AutoPageTurnerTest, TheIdleCheckIsNotReentered)
{
    SetAutoPageTurnCommand([] {
        ++g_turns;
        AutoPageTurnIdle();
    });
    ASSERT_TRUE(StartAutoPageTurn());
    g_now = 5000;
    AutoPageTurnIdle();
    EXPECT_EQ(g_turns, 1);
}

// The main window as the turner sees it: what was attached, and whether it takes the turner.
struct MainWindowLog {
    std::vector<std::string> events;
    bool takes = true;
    void (*idle)() = nullptr;
    std::int32_t (*input)() = nullptr;
};

MainWindowLog& Main()
{
    static MainWindowLog log;
    return log;
}

void RegisterRecordingMainWindow()
{
    Main() = MainWindowLog{};
    ShellServices shell = servicetest::QuietShell();
    shell.attachPageTurner = [](void (*idle)(), std::int32_t (*input)()) {
        Main().events.push_back(Main().takes ? "attach" : "attach refused");
        if (Main().takes) {
            Main().idle = idle;
            Main().input = input;
        }
        return Main().takes;
    };
    shell.detachPageTurner = [] {
        Main().events.push_back("detach");
        Main().idle = nullptr;
        Main().input = nullptr;
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
}

// Turning takes the main window's idle time and input while it runs: the window's idle calls
// turn the pages, its input stops them, and stopping gives both back.
TEST_F(AutoPageTurnerTest, TheMainWindowDrivesTheTurnerWhileItRuns)
{
    RegisterRecordingMainWindow();
    ASSERT_TRUE(StartAutoPageTurn());
    EXPECT_EQ(Main().events, (std::vector<std::string>{"attach"}));
    ASSERT_NE(Main().idle, nullptr);
    ASSERT_NE(Main().input, nullptr);
    g_now = 2500;
    Main().idle();
    EXPECT_EQ(g_turns, 1);
    EXPECT_TRUE(StartAutoPageTurn());   // running already: not attached twice
    EXPECT_EQ(Main().events.size(), 1u);

    EXPECT_EQ(Main().input(), 1);
    EXPECT_FALSE(IsAutoPageTurnActive());
    EXPECT_EQ(Main().events, (std::vector<std::string>{"attach", "detach"}));
    EXPECT_EQ(g_hidden, 0);
}

TEST_F(AutoPageTurnerTest, AMainWindowThatRefusesTheTurnerLeavesEverythingAsItWas)
{
    RegisterRecordingMainWindow();
    Main().takes = false;
    EXPECT_FALSE(StartAutoPageTurn());
    EXPECT_FALSE(IsAutoPageTurnActive());
    EXPECT_EQ(g_hidden, 0) << "the palettes stay";
    EXPECT_EQ(Main().events, (std::vector<std::string>{"attach refused"}));
}

}  // namespace
