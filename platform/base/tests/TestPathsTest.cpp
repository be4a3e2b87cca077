#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Under the launcher the three folders are there; without a variable the test program stops
// with a message that names it instead of looking somewhere else.
TEST(TestPaths, AnswersTheLaunchersFoldersAndStopsWithoutThem)
{
    EXPECT_TRUE(std::filesystem::is_directory(lc::testpaths::BuildDir()));
    EXPECT_TRUE(std::filesystem::exists(
        lc::testpaths::SourcePath("platform/base/tests/TestPaths.h")));
    for (const char* variable : {"LC_BUILD_DIR", "LC_SOURCE_DIR", "LC_TEST_DATA"}) {
        SCOPED_TRACE(variable);
        EXPECT_EXIT(
            {
                ::unsetenv(variable);
                lc::testpaths::LauncherVariable(variable);
            },
            ::testing::ExitedWithCode(2), std::string(variable) + " is not set");
    }
}

}  // namespace
