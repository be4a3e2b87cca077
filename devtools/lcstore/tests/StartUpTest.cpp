#include "devtools/lcstore/StartUp.h"

#include "platform/base/tests/TestPaths.h"
#include "store/DefaultsRecord.h"
#include "store/services/ServiceRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

bool FolderExists(const std::string& provider)
{
    return std::filesystem::exists(std::filesystem::path(lc::testpaths::SourceDir()) / provider /
                                   "CMakeLists.txt");
}

class StartUpTest : public testing::Test {
protected:
    void SetUp() override { UnregisterAllServices(); }
    void TearDown() override { UnregisterAllServices(); }
};

// Start-up leaves no table unregistered whose folder this source tree holds: what is still
// missing belongs to folders not built yet, and the day one of them appears this fails until
// it registers its table here.
TEST_F(StartUpTest, EveryFolderThatExistsHasRegistered)
{
    ASSERT_EQ(RegisterServiceProviders(), lc::kNoErr);
    std::set<std::string> stillMissing;
    for (const MissingService& missing : ListUnregisteredServices()) {
        SCOPED_TRACE(std::string(missing.provider) + "." + missing.entry);
        EXPECT_FALSE(FolderExists(missing.provider))
            << "the folder exists but has not registered this entry";
        stillMissing.insert(missing.provider);
    }
    // The check above can fail: these folders are in the tree, and nothing of theirs is
    // missing.
    for (const char* provider : {"text", "color", "dialogs", "palettes", "print", "postscript",
                                 "exchange"}) {
        EXPECT_TRUE(FolderExists(provider)) << provider;
        EXPECT_EQ(stillMissing.count(provider), 0u) << provider;
    }
}

TEST_F(StartUpTest, WithoutStartUpEveryTableIsListedAndTheDefaultsAreRefused)
{
    std::set<std::string> providers;
    for (const MissingService& missing : ListUnregisteredServices())
        providers.insert(missing.provider);
    for (const char* provider : {"text", "app", "color", "dialogs", "postscript", "exchange"})
        EXPECT_EQ(providers.count(provider), 1u) << provider;
    DEFAULTSREC record;
    EXPECT_EQ(BuildDefaultsRecord(&record), kErrServiceMissing);

    ASSERT_EQ(RegisterServiceProviders(), lc::kNoErr);
    EXPECT_EQ(BuildDefaultsRecord(&record), lc::kNoErr);
}

}  // namespace
