#include "plugins/InterfaceManager.h"
#include "plugins/commands/CmdRows.h"
#include "plugins/commands/CmdTable.h"
#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/ColorCommands.h"
#include "plugins/handlers/CompatCommands.h"
#include "plugins/handlers/FileCommands.h"
#include "plugins/recorder/Recorder.h"
#include "plugins/tests/PluginTestSupport.h"

#include "platform/plugmgr/EventRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

using ::testing::ElementsAre;
using pluginstest::PluginTest;

TEST(CmdTableHash, NamesAndIdsFallInTheirBuckets)
{
    EXPECT_EQ(NameHash("ab"), 2);
    EXPECT_EQ(NameHash(""), 0);
    EXPECT_EQ(IdHash(16), 1);           // 256 >> 8
    EXPECT_EQ(IdHash(-16), 1);          // sign-extended before squaring
    for (const char* name : {"recorder", "saveas", "a-very-long-command-name-of-many-bytes"})
        EXPECT_LT(NameHash(name), kNameBuckets);
}

// A table of 538 rows built here: rows named "row<k>" with id 100 + k, kind 1, except those a
// test gives.
struct Row {
    std::int16_t index;
    std::int16_t id;
    const char* name;
    std::uint8_t kind;
};

std::vector<CMDROW> MakeRows(std::initializer_list<Row> rows)
{
    std::vector<CMDROW> table(kCmdTableRows);
    for (std::int16_t k = 0; k < kCmdTableRows; ++k) {
        CMDROW& r = table[static_cast<std::size_t>(k)];
        r.id = static_cast<std::int16_t>(100 + k);
        std::snprintf(r.name, sizeof r.name, "row%d", k);
        r.kind = kKindCommand;
    }
    for (const Row& row : rows) {
        CMDROW& r = table[static_cast<std::size_t>(row.index)];
        r.id = row.id;
        std::memset(r.name, 0, sizeof r.name);
        std::strncpy(r.name, row.name, sizeof r.name - 1);
        r.kind = row.kind;
    }
    return table;
}

std::vector<CmdHandler> NoHandlers() { return std::vector<CmdHandler>(kCmdTableRows, nullptr); }

TEST(CmdTableFind, SharedNamesAreToldApartByKindInTableOrder)
{
    const auto rows = MakeRows({{7, 3000, "twin", 1}, {9, 3001, "twin", 2}});
    auto handlers = NoHandlers();
    CmdTable table;
    ASSERT_EQ(table.LoadFromBytes(rows.data(), rows.size() * sizeof(CMDROW), handlers.data()), 0);
    CMDROW out{};
    EXPECT_EQ(table.FindNextByName(-1, "twin", 2, &out), 9);
    EXPECT_EQ(out.id, 3001);
    EXPECT_EQ(table.FindNextByName(-1, "twin", 3, nullptr), 7);
    EXPECT_EQ(table.FindNextByName(7, "twin", 3, nullptr), 9);
    EXPECT_EQ(table.FindByName("twin", nullptr), 7);
    EXPECT_LT(table.FindByName("nobody", nullptr), 0);
    EXPECT_EQ(table.FindById(3001, nullptr), 9);
    EXPECT_EQ(table.AddCommand(&out), kErrNoHandler);
    EXPECT_EQ(table.Reserved3(), kErrNoHandler);
    EXPECT_EQ(table.GetCount(), kCmdTableRows);
}

TEST(CmdTableFind, ShortTableIsRefused)
{
    const auto rows = MakeRows({});
    CmdTable table;
    EXPECT_EQ(table.LoadFromBytes(rows.data(), rows.size() * sizeof(CMDROW) - 1), -1);
}

class CmdTableResource : public PluginTest {};

TEST_F(CmdTableResource, NextEntryVisitsEveryRowOnceEitherWay)
{
    CmdTable table;
    ASSERT_EQ(table.LoadCmdTable(), 0);
    for (const std::int32_t byName : {1, 0}) {
        std::set<std::int16_t> seen;
        std::uint8_t bucket = 77;
        std::int16_t k = -1;
        int visits = 0;
        while ((k = table.NextEntry(k, &bucket, byName, nullptr)) >= 0) {
            seen.insert(k);
            ++visits;
        }
        EXPECT_EQ(visits, kCmdTableRows) << byName;
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCmdTableRows)) << byName;
        EXPECT_EQ(bucket, byName ? 250 : 255);
    }
}

TEST_F(CmdTableResource, EveryIdIsFoundAtItsRowAndNamesPairCommandsWithQueries)
{
    CmdTable table;
    ASSERT_EQ(table.LoadCmdTable(), 0);
    for (std::int16_t k = 0; k < kCmdTableRows; ++k) {
        CMDROW row{};
        ASSERT_EQ(table.CopyEntry(k, &row), lc::kNoErr);
        EXPECT_EQ(table.FindById(row.id, nullptr), k) << row.name;
        EXPECT_EQ(row.id < 2000, row.kind == kKindCommand) << row.name;
    }
    CMDROW command{}, query{};
    EXPECT_EQ(table.FindNextByName(-1, "recorder", kKindCommand, &command), 214);
    EXPECT_EQ(table.FindNextByName(-1, "recorder", kKindQuery, &query), 462);
    EXPECT_EQ(table.FindNextByName(-1, "new", kKindCommand, nullptr), 128);
    // The identifiers handlers tell their variants by sit on those handlers' rows: the index
    // entries' two, the rule above, the word and double-byte spacing ranges, the CJK options.
    const struct {
        std::int16_t id, row;
    } pinned[] = {{208, 92}, {209, 93}, {412, 208}, {415, 104}, {451, 300}, {453, 286},
                  {454, 287}, {455, 288}};
    for (const auto& p : pinned)
        EXPECT_EQ(table.FindById(p.id, nullptr), p.row) << p.id;
}

TEST_F(CmdTableResource, RowsKeepTheirHandlersByPosition)
{
    EXPECT_EQ(HandlerOfRow(66), &CmdUnsupported);
    EXPECT_EQ(HandlerOfRow(67), &CmdQuit);
    EXPECT_EQ(HandlerOfRow(190), &CmdQuit);
    EXPECT_EQ(HandlerOfRow(216), &CmdSavePubAs);
    EXPECT_EQ(HandlerOfRow(41), &CmdDefineColor);
    EXPECT_EQ(HandlerOfRow(297), nullptr);
    CmdTable table;
    ASSERT_EQ(table.LoadCmdTable(), 0);
    XLCData params;
    const std::int16_t red = 55;
    ASSERT_EQ(params.PutNextParm(kXString, "Red", 0), lc::kNoErr);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(params.PutNextParm(kXShort, &red, 0), lc::kNoErr);
    CMDROW row{};
    ASSERT_EQ(table.FindNextByName(-1, "definecolor", kKindCommand, &row), 61);
    // Forwarded to the colour definition, which refuses model 55 (argument 3), and the
    // caller's block is back.
    CMDCONTEXT c{row, &params, nullptr};
    EXPECT_EQ(table.RunCmd(&c), kErrOutOfRange);
    EXPECT_EQ(c.params, &params);
}

TEST_F(CmdTableResource, TheInterfaceManagerMakesTheTableAndTheServices)
{
    ProgInterfaceManager manager;
    void* object = nullptr;
    ASSERT_EQ(manager.GetInterface(kIfaceCommandTable, &object), lc::kNoErr);
    EXPECT_EQ(static_cast<CmdTableIface*>(object)->GetCount(), kCmdTableRows);
    EXPECT_EQ(manager.ReleaseInterface(kIfaceCommandTable, object), lc::kNoErr);
    ASSERT_EQ(manager.GetInterface(kIfaceAppServices, &object), lc::kNoErr);
    char text[48] = {};
    EXPECT_EQ(static_cast<AppServicesIface*>(object)->FormatMeasure(1440, text, 1), lc::kNoErr);
    EXPECT_STRNE(text, "");
    EXPECT_EQ(manager.ReleaseInterface(kIfaceAppServices, object), lc::kNoErr);
    object = &manager;
    EXPECT_EQ(manager.GetInterface(2003, &object), kErrUnknownInterface);
    EXPECT_EQ(object, &manager);   // untouched
    EXPECT_EQ(manager.ReleaseInterface(kIfaceCommandTable, nullptr), kErrUnknownInterface);
}

// Handlers for the runner's tests.
struct Seen {
    static inline int calls = 0;
    static inline bool recordingInside = false;
    static inline CmdTable* table = nullptr;
};

lc::ErrCode Plain(CMDCONTEXT*)
{
    ++Seen::calls;
    Seen::recordingInside = IsScriptRecording();
    return 4321;
}

lc::ErrCode StartRecording(CMDCONTEXT*)
{
    return StartStopRecording(::testing::TempDir().append("nested.txt").c_str(), 1) == 0 ? 0 : 7223;
}

// Runs the row named "recorder" (row 2) from inside itself.
lc::ErrCode Outer(CMDCONTEXT*)
{
    CMDCONTEXT inner{};
    lc::IgnoreCode(Seen::table->CopyEntry(2, &inner.row), "row 2 exists");
    return Seen::table->RunCmd(&inner);
}

class CmdRunner : public PluginTest {
protected:
    void Load(std::initializer_list<Row> rows, std::vector<CmdHandler> handlers)
    {
        m_rows = MakeRows(rows);
        ASSERT_EQ(m_table.LoadFromBytes(m_rows.data(), m_rows.size() * sizeof(CMDROW),
                                        handlers.data()),
                  0);
        Seen::calls = 0;
        Seen::table = &m_table;
    }

    std::vector<CMDROW> m_rows;
    CmdTable m_table;
};

TEST_F(CmdRunner, EventsAnnounceCommandsBelow2000Only)
{
    auto handlers = NoHandlers();
    handlers[0] = &Plain;
    handlers[1] = &Plain;
    Load({{0, 1999, "last", 1}, {1, 2000, "first", 2}}, handlers);
    std::unique_ptr<lc::EventRecorder> events;
    ASSERT_EQ(lc::EventRecorder::Create(&events), lc::kNoErr);
    events->SetDataSize(kEventAfterCommand, sizeof(CMDEVENTREC));

    XLCData params;
    EXPECT_EQ(m_table.RunById(1999, &params, nullptr), 4321);
    EXPECT_THAT(events->EventNumbers(), ElementsAre(kEventBeforeCommand, kEventAfterCommand));
    CMDEVENTREC after{};
    ASSERT_TRUE(events->GetData(1, &after));
    const std::int16_t id = after.id;
    const std::int32_t result = after.result;
    EXPECT_EQ(id, 1999);
    EXPECT_EQ(result, 4321);

    events->Clear();
    EXPECT_EQ(m_table.RunById(2000, &params, nullptr), 4321);
    EXPECT_TRUE(events->EventNumbers().empty());
    EXPECT_EQ(pluginstest::RunnerProbes::commits, 4);     // before and after each handler
    EXPECT_EQ(pluginstest::RunnerProbes::refreshes, 0);   // tool state 6: no tool acting
}

TEST_F(CmdRunner, UnknownIdAndMissingHandlerRunNothingAndLeaveTheStateAlone)
{
    auto handlers = NoHandlers();
    Load({{3, 500, "nohandler", 1}}, handlers);
    ASSERT_EQ(StartStopRecording(::testing::TempDir().append("state.txt").c_str(), 1), 0);
    std::unique_ptr<lc::EventRecorder> events;
    ASSERT_EQ(lc::EventRecorder::Create(&events), lc::kNoErr);
    EXPECT_EQ(m_table.RunById(7777, nullptr, nullptr), kErrUnknownCommand);
    EXPECT_EQ(m_table.RunById(500, nullptr, nullptr), kErrNoHandler);
    EXPECT_TRUE(events->EventNumbers().empty());
    EXPECT_EQ(pluginstest::RunnerProbes::commits, 0);
    EXPECT_TRUE(IsScriptRecording());
    EXPECT_EQ(ScriptRecordingDepth(), 0);
}

TEST_F(CmdRunner, NestedCommandsRecordOnlyTheOuterOne)
{
    auto handlers = NoHandlers();
    handlers[0] = &Plain;
    handlers[1] = &Outer;
    handlers[2] = &Plain;
    Load({{0, 10, "plain", 1}, {1, 11, "outer", 1}, {2, 12, "recorder", 1}}, handlers);
    ASSERT_EQ(StartStopRecording(::testing::TempDir().append("outer.txt").c_str(), 1), 0);
    EXPECT_EQ(m_table.RunById(11, nullptr, nullptr), 4321);
    EXPECT_EQ(Seen::calls, 1);
    EXPECT_FALSE(Seen::recordingInside);   // the inner command found recording suspended
    EXPECT_TRUE(IsScriptRecording());      // and the outer level is back
    EXPECT_EQ(ScriptRecordingDepth(), 0);
}

TEST_F(CmdRunner, RecordingStartedInsideAnotherCommandKeepsRecording)
{
    auto handlers = NoHandlers();
    handlers[1] = &Outer;
    handlers[2] = &StartRecording;
    Load({{1, 11, "outer", 1}, {2, 12, "recorder", 1}}, handlers);
    ASSERT_FALSE(IsScriptRecording());
    EXPECT_EQ(m_table.RunById(11, nullptr, nullptr), lc::kNoErr);
    EXPECT_TRUE(IsScriptRecording());
    EXPECT_EQ(ScriptRecordingDepth(), 0);
    // The recorder run at the outer level leaves its own state as well.
    StartStopRecording("", 0);
    EXPECT_EQ(m_table.RunById(12, nullptr, nullptr), lc::kNoErr);
    EXPECT_TRUE(IsScriptRecording());
    EXPECT_EQ(ScriptRecordingDepth(), 0);
}

}  // namespace
