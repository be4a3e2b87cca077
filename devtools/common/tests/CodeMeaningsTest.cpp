// The developer tools' table of code meanings, and the engine failure that names its file.
#include "devtools/common/CodeMeanings.h"

#include "foundation/EngineLoader.h"
#include "platform/resources/Resources.h"
#include "platform/win/Module.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using lc::devtools::DescribeCode;
using lc::devtools::DescribeEngineFailure;
using testing::HasSubstr;
using testing::Not;

// A code listed twice would give its first text for both meanings; no entry is empty or
// holds success.
TEST(CodeMeaningsTest, EveryCodeHasOneMeaning)
{
    std::map<lc::ErrCode, std::string> seen;
    for (const lc::devtools::CodeEntry& entry : lc::devtools::CodeTable()) {
        EXPECT_NE(entry.code, lc::kNoErr);
        ASSERT_NE(entry.meaning, nullptr);
        EXPECT_STRNE(entry.meaning, "") << entry.code;
        const auto [at, fresh] = seen.emplace(entry.code, entry.meaning);
        EXPECT_TRUE(fresh) << "code " << entry.code << " is listed as \"" << at->second
                           << "\" and as \"" << entry.meaning << "\"";
    }
}

TEST(CodeMeaningsTest, DescriptionsCarryMeaningDetailAndNumber)
{
    struct Case {
        lc::ErrCode code;
        std::string detail;
        std::string expected;
    };
    const Case cases[] = {
        {lc::kErrResNoFile, "", "the resource file could not be opened or read (code -201)"},
        {lc::kErrResNoFile, "/x/LC65K.RSL",
         "the resource file could not be opened or read (/x/LC65K.RSL; code -201)"},
        {lc::kErrEngineLoad, "", "the graphics engine library could not be loaded (code 1)"},
        {12345, "", "error code 12345, which the tools' table does not name"},
        {12345, "/x", "error code 12345, which the tools' table does not name (/x)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeCode(c.code, c.detail), c.expected);
    EXPECT_EQ(lc::devtools::CodeMeaning(lc::kNoErr), nullptr);
}

// The engine library looked for in a folder without it, with a file the loader refuses, and
// a version failure: each message names the file.
class EngineFailureTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("codemeanings-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        lc::SetModuleFolders({m_folder.string()});
    }
    void TearDown() override
    {
        lc::SetModuleFolders({});
        fs::remove_all(m_folder);
    }
    fs::path m_folder;
};

TEST_F(EngineFailureTest, NamesTheLibraryFileAndWhereItWasLookedFor)
{
    const std::string missing = DescribeEngineFailure(lc::kErrEngineLoad);
    EXPECT_EQ(missing, "the graphics engine library could not be loaded (libTresvik32.so not "
                       "found in " + m_folder.string() + "; code 1)");

    const fs::path file = m_folder / "libTresvik32.so";
    std::ofstream(file) << "not a library\n";
    const std::string refused = DescribeEngineFailure(lc::kErrEngineLoad);
    EXPECT_THAT(refused, HasSubstr("the graphics engine library could not be loaded ("));
    EXPECT_THAT(refused, HasSubstr(file.string()));
    EXPECT_THAT(refused, Not(HasSubstr("not found")));

    EXPECT_EQ(DescribeEngineFailure(lc::kErrEngineVersion),
              "the graphics engine does not serve the version the program needs (" +
                  file.string() + "; code 2)");
    // Codes of other failures are described as they are.
    EXPECT_EQ(DescribeEngineFailure(lc::kErrNoMemory), DescribeCode(lc::kErrNoMemory));
}

}  // namespace
