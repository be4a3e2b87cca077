#include "services/BuiltFolders.h"

#include "store/services/ServiceRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every folder of the build registers its table; what is left is the tables of the folders
// not built yet and the shell's.
TEST(BuiltFoldersTest, EveryBuiltFolderRegistersItsTable)
{
    UnregisterAllServices();
    ASSERT_EQ(RegisterBuiltFolderServices(), lc::kNoErr);
    std::set<std::string> unregistered;
    for (const MissingService& service : ListUnregisteredServices())
        unregistered.insert(service.provider);
    EXPECT_THAT(unregistered, testing::ElementsAre("app"));
    UnregisterAllServices();
}

}  // namespace
