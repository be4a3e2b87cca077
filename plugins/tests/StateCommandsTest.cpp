// The colour, find and change, setting and program-state rows: the tint and engine-code
// conversions, colour records looked up through damaged lists, and a reload of the Additions
// asked for by a running Addition.
#include "plugins/InterfaceManager.h"
#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/AdditionCommands.h"
#include "plugins/handlers/ColorCommands.h"
#include "plugins/handlers/FindChangeCommands.h"
#include "plugins/handlers/PaletteCommands.h"
#include "plugins/handlers/SettingCommands.h"
#include "plugins/handlers/StateQueries.h"
#include "plugins/tests/PluginTestSupport.h"

#include "color/tests/ColorListBuilder.h"
#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/ParamBlock.h"
#include "platform/plugmgr/XvtMgr.h"
#include "platform/toolbox/Application.h"
#include "platform/toolbox/Window.h"
#include "platform/win/Menu.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Exercises command code at three depths: conversions through tables of cases, handlers called
// directly with a hand-built CMDCONTEXT, and script commands found by name in a CmdTable and then
// run by id. ColorLookup supplies a colour list built in a publication's store; AdditionReload
// supplies a private data folder holding one Addition and loads it from there. The current
// publication, the tool state, the loaded Additions and XDG_DATA_HOME belong to the whole process,
// so a value left behind by one test would reach the next.
TEST(ScriptTint, TenthsOfAPercentRoundToAPercentWithinRange)
{
    struct Case {
        std::int16_t tenths;
        bool taken;
        std::int16_t percent;
    };
    // 995 is the first value to reach 100, as (995 + 5) / 10 = 100 while 994 gives 99; 4 and 5 are
    // the same edge at the bottom. The range is judged on the tenths: -1 is refused although it
    // would round to 0.
    const Case cases[] = {{994, true, 99},  {995, true, 100}, {1000, true, 100}, {1005, false, 0},
                          {0, true, 0},     {4, true, 0},     {5, true, 1},      {-1, false, 0},
                          {-10, false, 0},  {32767, false, 0}};
    for (const Case& k : cases) {
        // -7 is no possible percent, so finding it after a refusal proves that the output was not
        // written.
        std::int16_t percent = -7;
        EXPECT_EQ(ScriptTintPercent(k.tenths, &percent), k.taken) << k.tenths;
        if (k.taken) {
            EXPECT_EQ(percent, k.percent) << k.tenths;
        } else {
            EXPECT_EQ(percent, -7) << k.tenths;
        }
    }
}

TEST(LingErrors, EngineCodesMapAsTheirTableSays)
{
    // 28751 and 28752, then 28767 and 28768, stand on either side of the two ends of the band that
    // answers 7246. 7245 also serves numbers far from the others, such as -1 and 1; 0 alone is
    // success here.
    const std::pair<std::int32_t, lc::ErrCode> cases[] = {
        {0, 0},         {28675, 7243}, {28709, 7243}, {28704, 7241}, {28707, 7242},
        {28708, 7244},  {28752, 7246}, {28760, 7246}, {28767, 7246}, {28751, 7245},
        {28768, 7245},  {28700, 7245}, {-1, 7245},    {1, 7245}};
    for (const auto& [engine, code] : cases)
        EXPECT_EQ(MapLingError(engine), code) << engine;
}

TEST(VersionWords, TopTwoBytesAreShown)
{
    // Each byte shown is printed in decimal and unsigned: 0xFF gives 255, not -1, and the low half
    // FFFF must not leak into the text.
    EXPECT_EQ(VersionWordText(0x06050000), "6 . 5");
    EXPECT_EQ(VersionWordText(0xFF01FFFF), "255 . 1");
    EXPECT_EQ(VersionWordText(0), "0 . 0");
}

// The publication's states by command id: the bits of its state word and the page record's
// flag word, each read as set and cleared; ids that are no state answer 7212 with no reply.
TEST(PubStateFlags, EachIdReadsItsOwnBit)
{
    // The loop overwrites the option word and the page flags, so the whole state is copied here
    // and written back at the end.
    const DocumentState saved = CurrentPub();
    struct Case {
        std::int16_t id;
        // True when the bit lives in page.flags, false when it lives in settings.options.
        bool pageWord;
        std::uint16_t bit;
    };
    const Case cases[] = {{2600, false, 0x0100}, {3110, false, 0x0080}, {3705, false, 0x0008},
                          {3801, false, 0x1000}, {3804, false, 0x0020}, {3805, false, 0x0040},
                          {4501, false, 0x0010}, {3200, true, 0x0008}};
    // Calls the handler directly with just the id and a reply block; the id alone picks the bit.
    // An empty description means that no answer was put in the block.
    const auto ask = [](std::int16_t id, std::string* reply) {
        XLCData answers;
        CMDCONTEXT c{};
        c.row.id = id;
        c.reply = &answers;
        const lc::ErrCode err = QueryStateFlag(&c);
        *reply = answers.Describe();
        return err;
    };
    for (const Case& k : cases) {
        for (const bool on : {true, false}) {
            {
                // The inner block ends the change before the query reads the state back.
                CurrentPubChange change;
                // Every other bit the other way, so that a wrong bit shows.
                const std::uint16_t word = on ? k.bit : static_cast<std::uint16_t>(~k.bit);
                change->settings.options = k.pageWord ? std::uint16_t{0} : word;
                // The word not under test is filled to betray a read of the wrong one: options 0
                // would answer "0" for 3200 when its bit is on, and flags 0xFFFF would answer "1"
                // for the other ids when theirs is off. 3705 and 3200 share bit 0x0008, so only
                // this tells them apart.
                change->page.flags = k.pageWord ? word : std::uint16_t{0xFFFF};
            }
            std::string reply;
            ASSERT_EQ(ask(k.id, &reply), lc::kNoErr) << k.id;
            EXPECT_EQ(reply, on ? "1" : "0") << k.id;
        }
    }
    for (const std::int16_t id : {2002, 3301, 1234}) {
        // The starting "x" shows that the empty text came from the call.
        std::string reply = "x";
        EXPECT_EQ(ask(id, &reply), kErrCmdFailed) << id;
        EXPECT_EQ(reply, "") << id;
    }
    *CurrentPubChange() = saved;
}

// Colours by name over lists whose records stand for other records.
class ColorLookup : public testing::Test {
protected:
    // The colour list is built in the publication's store, so the publication comes first. The
    // extra records follow the standard ones: the chain test counts on the first of them getting
    // index 4.
    void Build(const std::vector<ColorRecord>& extra)
    {
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_colors.Build(m_pub.Store(), extra), lc::kNoErr);
    }
    // A record marked removed whose replacedBy sends a lookup on to another index. The index is
    // not checked, so it can name a later record or one past the end, as 999 does.
    static ColorRecord StandsFor(const char* name, std::uint16_t index)
    {
        ColorRecord r = colortest::Cmyk(name, 0, 0, 0, 0);
        r.flags |= kColorRemoved;
        r.replacedBy = index;
        return r;
    }
    // The slot keeps its name although it is free, so a lookup that compared names alone would
    // find it.
    static ColorRecord Free(const char* name)
    {
        ColorRecord r = colortest::Cmyk(name, 0, 0, 0, 0);
        r.flags |= kColorFreeSlot;
        return r;
    }
    lc::ErrCode Resolve(const char* name, std::int32_t* index)
    {
        ColorRecord r{};
        return ResolveColorByName(m_colors.Colors(), name, index, &r);
    }

    // Members are destroyed in reverse order: the colour list goes before the publication whose
    // store it was built in, and the resources go last.
    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    colortest::ColorList m_colors;
};

TEST_F(ColorLookup, ChainsEndAtTheColourTheyNameOrAreRefused)
{
    // 4 Leaf; 5 Old -> 4; 6 Ring -> 7 -> 6; 7 Ring2 -> 6; 8 Past -> 999; 9 ToFree -> 10 (free);
    // 10 a free slot named Gone; 11 Long -> 5 -> 4.
    Build({colortest::Cmyk("Leaf", 65535, 0, 0, 0), StandsFor("Old", 4), StandsFor("Ring", 7),
           StandsFor("Ring2", 6), StandsFor("Past", 999), StandsFor("ToFree", 10), Free("Gone"),
           StandsFor("Long", 5)});
    // Kept to show that resolving only reads: a damaged chain is refused, not repaired in the
    // list.
    const std::vector<std::uint8_t> before = m_colors.Bytes();
    struct Case {
        const char* name;
        lc::ErrCode code;
        std::int32_t index;
    };
    // Long takes two hops, 11 to 5 to 4, and must answer 4, not the 5 on the way. Ring and Ring2
    // point at each other, so following them without a stop would never end.
    const Case cases[] = {{"Leaf", lc::kNoErr, 4}, {"Old", lc::kNoErr, 4},
                          {"Long", lc::kNoErr, 4}, {"Ring", kErrBadValue, -1},
                          {"Ring2", kErrBadValue, -1}, {"Past", kErrBadValue, -1},
                          {"ToFree", kErrBadValue, -1}, {"Gone", kErrBadValue, -1},
                          {"Nobody", kErrBadValue, -1}, {"", kErrBadValue, -1}};
    for (const Case& k : cases) {
        // A refusal must leave -1 here, so an index reached halfway along a broken chain would
        // show.
        std::int32_t index = -1;
        EXPECT_EQ(Resolve(k.name, &index), k.code) << k.name;
        EXPECT_EQ(index, k.index) << k.name;
    }
    EXPECT_EQ(m_colors.Bytes(), before);
}

// The Additions of a folder of the test's own, with the command table's resources.
class AdditionReload : public pluginstest::PluginTest {
protected:
    // Any set already loaded is dropped first; then XDG_DATA_HOME is pointed at the private folder
    // before LoadAdditions runs, so that LCReload is found there.
    void SetUp() override
    {
        PluginTest::SetUp();
        LCUnloadAdditionSet();
        ASSERT_TRUE(LCXvtMgr_InitManagers(&m_manager));
        // The process id and the test's name keep parallel runs and neighbouring tests out of one
        // another's folder; remove_all clears what an earlier process with the same id may have
        // left.
        m_data = fs::temp_directory_path() /
                 ("lc_reload_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_data);
        fs::create_directories(m_data / "lc65k/additions");
        const fs::path to = m_data / "lc65k/additions/LCReload.add";
        fs::copy_file(lc::testpaths::BuildPath("lib/lc65k/testadditions/LCReload.add"), to);
        // Replaces the permissions copied along with the file by owner-only ones, whatever mode
        // the build gave it.
        fs::permissions(to, fs::perms::owner_all);
        // The text is copied because setenv may invalidate the pointer from getenv. m_hadData
        // tells an unset variable from one set to an empty string, which TearDown restores
        // differently.
        const char* kept = std::getenv("XDG_DATA_HOME");
        m_keptData = kept ? kept : "";
        m_hadData = kept != nullptr;
        ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        ASSERT_TRUE(LoadAdditions());
        ASSERT_GE(LCFindAddition("LCReload"), 0);
    }
    // The Additions are released while their folder still exists; the variable is restored and the
    // folder removed after that, and the base class is torn down last.
    void TearDown() override
    {
        ReleaseAdditions();
        if (m_hadData)
            ::setenv("XDG_DATA_HOME", m_keptData.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_data);
        PluginTest::TearDown();
    }
    // The flat menu index of LCReload's item.
    static std::int16_t ReloadItem()
    {
        std::int16_t index = 0;
        for (std::size_t i = 0; i < LCAdditionCount(); ++i) {
            if (LCAdditionAt(i)->name == "LCReload")
                return index;
            // Items are numbered through all Additions in load order, so the index is the sum of
            // the item counts before LCReload: with 2 and 3 items ahead of it, 5.
            index = static_cast<std::int16_t>(index + LCAdditionAt(i)->items.size());
        }
        return -1;
    }

    ProgInterfaceManager m_manager;
    fs::path m_data;
    std::string m_keptData;
    bool m_hadData = false;
};

// The request comes from code that the reload itself would unload, so it is held as pending while
// the Addition runs and carried out before RunAdditionMenuItem returns.
TEST_F(AdditionReload, ARunningAdditionsRequestWaitsUntilItHasReturned)
{
    // The Addition reads its value back after the request: 0 only when it was not unloaded.
    EXPECT_EQ(RunAdditionMenuItem(ReloadItem()), 0);
    EXPECT_FALSE(AdditionReloadPending());
    // The reload ran afterwards: a fresh record, its value not the one set before.
    const std::int32_t at = LCFindAddition("LCReload");
    ASSERT_GE(at, 0);
    EXPECT_EQ(LCAdditionAt(static_cast<std::size_t>(at))->value, 0u);
}

TEST_F(AdditionReload, ARequestFromAScriptReloadsAtOnceAndBadFlagsChangeNothing)
{
    CmdTable table;
    ASSERT_EQ(table.LoadCmdTable(), 0);
    // FindByName fills the row and answers a negative number when the name is unknown; RunById
    // wants the row's id, not that answer.
    CMDROW row{};
    ASSERT_GE(table.FindByName("reloadservices", &row), 0);
    // The handle tells one load from another: the same handle means that the set was left alone, a
    // new one that it was loaded again.
    const std::uint32_t handle = LCAdditionAt(static_cast<std::size_t>(LCFindAddition("LCReload")))->handle;
    for (const std::int32_t flags : {0, 8, -1}) {
        XLCData params;
        ASSERT_EQ(params.PutNextParm(kXLong, &flags, 0), lc::kNoErr);
        EXPECT_EQ(table.RunById(row.id, &params, nullptr), kErrBadValue) << flags;
        EXPECT_EQ(LCAdditionAt(static_cast<std::size_t>(LCFindAddition("LCReload")))->handle, handle);
    }
    XLCData params;
    const std::int32_t flags = 4;
    ASSERT_EQ(params.PutNextParm(kXLong, &flags, 0), lc::kNoErr);
    EXPECT_EQ(table.RunById(row.id, &params, nullptr), lc::kNoErr);
    EXPECT_FALSE(AdditionReloadPending());
    // Looked up again because the reload replaced the records; an index or a reference from before
    // it must not be reused.
    const std::int32_t at = LCFindAddition("LCReload");
    ASSERT_GE(at, 0);
    EXPECT_NE(LCAdditionAt(static_cast<std::size_t>(at))->handle, handle);
}

// A script's reload refills the main window's Plug-ins pop-up: after any number of reloads it
// lists each loaded Addition's items once.
TEST_F(AdditionReload, ReloadsLeaveEachItemOnceInThePlugInsMenu)
{
    lc::toolbox::Application app(900, 48, 8192);
    lc::toolbox::Window main;
    ASSERT_TRUE(main.Open("Main", nullptr, WS_OVERLAPPEDWINDOW));
    // A small model of the main window's menus: the bar holds Utilities, which holds Apply and the
    // still empty Plug-ins pop-up. The command is given no menu, so it has to find the pop-up
    // through the application's main window.
    const HMENU bar = CreateMenu();
    const HMENU utilities = CreatePopupMenu();
    const HMENU plugins = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(utilities, MF_STRING, 1806, "Apply"));
    ASSERT_TRUE(AppendMenuA(utilities, MF_POPUP, static_cast<UINT_PTR>(plugins), "Plug-ins"));
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, static_cast<UINT_PTR>(utilities), "Utilities"));
    ASSERT_TRUE(main.SetMenuBar(bar));
    app.SetMainWindow(&main);

    CmdTable table;
    ASSERT_EQ(table.LoadCmdTable(), 0);
    CMDROW row{};
    ASSERT_GE(table.FindByName("reloadservices", &row), 0);
    // The pop-up starts empty, so items left over from an earlier reload can show only from the
    // second round on.
    for (int reload = 0; reload < 3; ++reload) {
        XLCData params;
        const std::int32_t flags = 4;
        ASSERT_EQ(params.PutNextParm(kXLong, &flags, 0), lc::kNoErr);
        ASSERT_EQ(table.RunById(row.id, &params, nullptr), lc::kNoErr);
        // Ids run on from kAdditionsMenuFirst without gaps, the vector's size serving as the
        // running item number. Comparing whole lists catches a doubled, a lost and a misplaced
        // item alike.
        std::vector<UINT> expected;
        for (std::size_t i = 0; i < LCAdditionCount(); ++i)
            for (std::size_t item = 0; item < LCAdditionAt(i)->items.size(); ++item)
                expected.push_back(static_cast<UINT>(kAdditionsMenuFirst + expected.size()));
        ASSERT_FALSE(expected.empty());
        std::vector<UINT> ids;
        for (int i = 0; i < GetMenuItemCount(plugins); ++i)
            ids.push_back(GetMenuItemID(plugins, i));
        EXPECT_EQ(ids, expected) << "reload " << reload;
    }
    // main is destroyed before app, so the application must let go of it here. The bar is taken
    // off the window before it is destroyed, and DestroyMenu takes its submenus along, so they
    // need no call of their own.
    app.SetMainWindow(nullptr);
    main.SetMenuBar(0);
    DestroyMenu(bar);
}

TEST_F(AdditionReload, OnlyTheNameOfALoadedAdditionRunsOne)
{
    CmdTable table;
    ASSERT_EQ(table.LoadCmdTable(), 0);
    CMDROW row{};
    ASSERT_GE(table.FindByName("invokeaddition", &row), 0);
    const std::string file = (m_data / "lc65k/additions/LCReload.add").string();
    // The name is compared with those of the loaded Additions and not used as a path: even the
    // full path of the file that was loaded is refused.
    for (const std::string& name : {file, std::string("LCReload.add"), std::string("../LCReload"),
                                    std::string("lc65k/additions/LCReload"), std::string("")}) {
        XLCData params;
        ASSERT_EQ(params.PutNextParm(kXString, name.c_str(), 0), lc::kNoErr);
        EXPECT_EQ(table.RunById(row.id, &params, nullptr), kErrOutOfRange) << name;
        // Nothing ran: the Addition's value is the fresh one.
        EXPECT_EQ(LCAdditionAt(static_cast<std::size_t>(LCFindAddition("LCReload")))->value, 0u)
            << name;
    }
}

// The state-word switches over a publication saved to its file: a bit already as asked is
// left alone and the store not marked; another is flipped and the store marked, except 0x40.
TEST(PubFlagSwitches, OnlyABitInTheOtherStateChangesAndMarks)
{
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    const fs::path file = fs::temp_directory_path() / ("lc_flags_" + std::to_string(::getpid()) + ".G65");
    struct Case {
        CmdHandler handler;
        std::uint16_t bit;
        // False for 0x0040, whose change must leave FSHasChanges at 0.
        bool marks;
    };
    const Case cases[] = {{&CmdSetPubFlag10, 0x0010, true}, {&CmdSetPubFlag20, 0x0020, true},
                          {&CmdSetPubFlag40, 0x0040, false}, {&CmdSetPubFlag80, 0x0080, true},
                          {&CmdSetPubFlag100, 0x0100, true}};
    for (const Case& k : cases) {
        // A fresh publication for each case, saved at once so that FSHasChanges starts at 0, as
        // the loop below requires.
        PubFixture pub;
        ASSERT_EQ(pub.BuildOnFile(file.string()), lc::kNoErr);
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
        CurrentToolState() = 6;
        const std::uint16_t before = CurrentPub().settings.options;
        const bool set = (before & k.bit) != 0;
        // The value already held is asked for first. The other way round, the first request could
        // mark the store and the second would no longer start from 0. With bit 0x0010 clear,
        // wanted is 0 and then 1.
        for (const std::int16_t wanted : {static_cast<std::int16_t>(set), static_cast<std::int16_t>(!set)}) {
            XLCData params;
            ASSERT_EQ(params.PutNextParm(kXShort, &wanted, 0), lc::kNoErr);
            CMDCONTEXT c{CMDROW{}, &params, nullptr};
            const std::int16_t changesBefore = FSHasChanges(CurrentPub().store);
            ASSERT_EQ(changesBefore, 0) << k.bit;   // saved, and the first request changed nothing
            EXPECT_EQ(k.handler(&c), lc::kNoErr) << k.bit;
            // Comparing with the state before both requests still holds for the second, since the
            // first changed nothing.
            const bool flips = (wanted != 0) != set;
            const std::uint16_t now = CurrentPub().settings.options;
            // The whole word is compared, so a handler that touched a neighbouring bit would fail
            // too.
            EXPECT_EQ(now, flips ? static_cast<std::uint16_t>(before ^ k.bit) : before) << k.bit;
            if (!flips || !k.marks) {
                EXPECT_EQ(FSHasChanges(CurrentPub().store), changesBefore) << k.bit << " " << wanted;
            } else {
                EXPECT_EQ(FSHasChanges(CurrentPub().store), 1) << k.bit;
            }
        }
        CurrentToolState() = 1;
    }
    // A missing parameter block has its own code and is not taken as a request to switch the bit
    // off.
    CMDCONTEXT c{CMDROW{}, nullptr, nullptr};
    EXPECT_EQ(CmdSetPubFlag20(&c), kErrNoParamBlock);
    // The last publication built on the file went out of scope with the loop, so nothing here
    // still uses it.
    fs::remove(file);
}

}  // namespace
