// The program-setting and index-entry rows through the command runner: the palette-state
// rows' values, the error-alert switch, the current folder and the refusals of the story and index
// rows.
#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/AppSettingCommands.h"
#include "plugins/tests/PluginTestSupport.h"

#include "platform/plugmgr/ParamBlock.h"
#include "platform/plugmgr/XvtMgr.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

class AppSettingRows : public pluginstest::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(m_table.LoadCmdTable(), 0);
    }
    // The command row of `name` run with one argument of `type` (no parameter block when
    // `data` is null).
    lc::ErrCode RunWith(const char* name, std::int16_t type, const void* data)
    {
        CMDROW row{};
        EXPECT_GE(m_table.FindByName(name, &row), 0) << name;
        if (!data)
            return m_table.RunById(row.id, nullptr, nullptr);
        XLCData params;
        EXPECT_EQ(params.PutNextParm(type, data, 0), lc::kNoErr);
        return m_table.RunById(row.id, &params, nullptr);
    }
    lc::ErrCode Run(const char* name, std::optional<std::int16_t> arg)
    {
        return RunWith(name, kXShort, arg ? &*arg : nullptr);
    }
    lc::ErrCode RunText(const char* name, const std::string& text)
    {
        return RunWith(name, kXString, text.c_str());
    }
    lc::ErrCode RunLong(const char* name, std::int32_t value) { return RunWith(name, kXLong, &value); }

    CmdTable m_table;
};

// (The states themselves live in the palette manager, which the program's own tests drive.)
TEST_F(AppSettingRows, PaletteStateRowsTakeOnlyTheirValues)
{
    struct Case {
        const char* name;
        std::optional<std::int16_t> arg;
        lc::ErrCode code;
    };
    const Case cases[] = {
        {"recordtoolboxshown", std::nullopt, lc::kNoErr},
        {"recordtoolboxhidden", std::nullopt, lc::kNoErr},
        {"setpalette4shown", kPalette4Shown, lc::kNoErr},
        {"setpalette4shown", kPalette4Hidden, lc::kNoErr},
        {"setpalette4shown", 1, kErrOutOfRange},
        {"setpalette4shown", 0, kErrOutOfRange},
        {"setpalette4shown", std::nullopt, kErrNoParamBlock},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Run(k.name, k.arg), k.code) << k.name << " " << k.arg.value_or(-99);
}

TEST_F(AppSettingRows, SwitchesErrorAlertsOfPlugInCalls)
{
    const bool before = LCXvtMgr_getShowErrorAlert();
    for (const std::int16_t show : {0, 1, 0, 5}) {
        EXPECT_EQ(Run("showerroralerts", show), lc::kNoErr);
        EXPECT_EQ(LCXvtMgr_getShowErrorAlert(), show != 0) << show;
    }
    EXPECT_EQ(Run("showerroralerts", std::nullopt), kErrNoParamBlock);
    LCXvtMgr_showErrorAlert(before);
}

TEST_F(AppSettingRows, EntersAFolderOrAnswersTheSystemsNumber)
{
    const fs::path before = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / ("lc_cwd_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    EXPECT_EQ(RunText("setcurrentdir", folder.string()), lc::kNoErr);
    EXPECT_EQ(fs::current_path(), fs::canonical(folder));
    EXPECT_EQ(RunText("setcurrentdir", (folder / "missing").string()), ENOENT);
    EXPECT_EQ(fs::current_path(), fs::canonical(folder)) << "a failure leaves the folder";
    EXPECT_EQ(Run("setcurrentdir", std::nullopt), kErrNoParamBlock);
    fs::current_path(before);
    fs::remove_all(folder);
}

TEST_F(AppSettingRows, RefusesStoriesAndEntriesItCannotReach)
{
    CurrentToolState() = 1;
    struct Case {
        std::int32_t story;
        lc::ErrCode code;
    };
    for (const Case& k : {Case{0, kErrBadValue}, Case{-1, kErrBadValue}, Case{3, kErrCmdFailed}})
        EXPECT_EQ(RunLong("openstorywindow", k.story), k.code) << k.story;
    EXPECT_EQ(Run("openstorywindow", std::nullopt), kErrNoParamBlock);
    EXPECT_EQ(Run("indexentry", std::nullopt), kErrNotAvailable);
    EXPECT_EQ(Run("indexentry2", std::nullopt), kErrNotAvailable);
}

}  // namespace
