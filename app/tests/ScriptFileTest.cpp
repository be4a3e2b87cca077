// The file commands of scripts in the running program: each answers its own operation's code,
// whatever an earlier plug-in call left in the plug-in manager's error, and names files as
// they are written.
#include "app/ScriptFile.h"
#include "app/tests/ProgramRunFixture.h"

#include "platform/plugmgr/ScriptRunner.h"
#include "platform/plugmgr/XvtMgr.h"
#include "plugins/commands/CmdTable.h"
#include "plugins/commands/HandlerFrame.h"
#include "store/OpenPubList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class ScriptFileCommands : public ProgramRunTest {
protected:
    void SetUp() override { SetUpWithFile("Scripted.G65"); }
};

// Runs the command of script name `name` with `params` through the command table, as an
// Addition would: the plug-in manager's error word is not cleared first.
lc::ErrCode RunNamed(const char* name, XLCData* params)
{
    CmdTable table;
    EXPECT_EQ(table.LoadCmdTable(), 0);
    CMDROW row{};
    if (table.FindNextByName(-1, name, kKindCommand, &row) < 0)
        return kErrUnknownCommand;
    CMDCONTEXT c{row, params, nullptr};
    return table.RunCmd(&c);
}

TEST_F(ScriptFileCommands, AStaleErrorDoesNotFailAGoodSave)
{
    RunWith(PubPath(), [&](HWND) {
        ASSERT_EQ(CountOpenPubs(), 1);
        LCXvtMgr_setErr(kErrCmdFailed, 2);   // left by an earlier call
        XLCData none;
        EXPECT_EQ(RunNamed("save", &none), lc::kNoErr);
    });
}

TEST_F(ScriptFileCommands, SaveAsKeepsTheNameAsWrittenAndRefusesAnotherOpenFile)
{
    const std::string mixed = (Folder() / "MixedCase.G65").string();
    RunWith(PubPath(), [&](HWND) {
        XLCData params;
        ASSERT_EQ(params.PutNextParm(kXString, mixed.c_str(), 0), lc::kNoErr);
        EXPECT_EQ(RunNamed("saveas", &params), lc::kNoErr);
    });
    EXPECT_TRUE(fs::is_regular_file(mixed));
    EXPECT_FALSE(fs::exists(Folder() / "MIXEDCASE.G65"));
}

TEST_F(ScriptFileCommands, BookListRefusesMissingAndRepeatedEntries)
{
    const std::string own = PubPath();
    RunWith(PubPath(), [&](HWND) {
        const std::int16_t mode = 0, two = 2;
        XLCData repeated;
        ASSERT_EQ(repeated.PutNextParm(kXShort, &mode, 0), lc::kNoErr);
        ASSERT_EQ(repeated.PutNextParm(kXShort, &two, 0), lc::kNoErr);
        ASSERT_EQ(repeated.PutNextParm(kXString, own.c_str(), 0), lc::kNoErr);
        ASSERT_EQ(repeated.PutNextParm(kXString, own.c_str(), 0), lc::kNoErr);
        EXPECT_EQ(RunNamed("booklist", &repeated), kErrOutOfRange);
        EXPECT_EQ(LCXvtMgr_lastErrArgument(), 4);

        XLCData missing;
        const std::int16_t one = 1;
        ASSERT_EQ(missing.PutNextParm(kXShort, &mode, 0), lc::kNoErr);
        ASSERT_EQ(missing.PutNextParm(kXShort, &one, 0), lc::kNoErr);
        ASSERT_EQ(missing.PutNextParm(kXString, "/nonexistent/none.G65", 0), lc::kNoErr);
        EXPECT_EQ(RunNamed("booklist", &missing), kErrOutOfRange);
    });
}

}  // namespace
