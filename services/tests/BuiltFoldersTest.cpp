#include "services/BuiltFolders.h"

#include "exchange/links/LinkStatus.h"
#include "store/NeutralServices.h"
#include "store/services/LinkServices.h"
#include "store/services/ServiceRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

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

// What a built folder's table still leaves neutral is only what waits for a subsystem not
// built: the start-up check of the program then has nothing to name but the shell's.
TEST(BuiltFoldersTest, EveryEntryLeftNeutralIsAwaited)
{
    UnregisterAllServices();
    ASSERT_EQ(RegisterBuiltFolderServices(), lc::kNoErr);
    std::vector<std::string> named;
    for (const MissingService& service : ListServicesNotProvided())
        if (std::strcmp(service.provider, "app") != 0)
            named.push_back(std::string(service.provider) + "." + service.entry);
    EXPECT_THAT(named, testing::IsEmpty());
    UnregisterAllServices();
}

// The links table answers whether a record's file is there, the test itself never failing.
TEST(BuiltFoldersTest, TheLinksTableTellsAFileThereFromOneMissing)
{
    UnregisterAllServices();
    ASSERT_EQ(RegisterBuiltFolderServices(), lc::kNoErr);
    const LinkServices* links = nullptr;
    ASSERT_EQ(GetServices(&links), lc::kNoErr);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("lc_spec_state_" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    _FILESPEC spec{};
    std::snprintf(spec.path, sizeof spec.path, "%s", file.c_str());
    std::int16_t state = -1;
    ASSERT_EQ(links->getSpecFileState(&spec, &state), lc::kNoErr);
    EXPECT_EQ(state, kFileStateFound);
    std::filesystem::remove(file);
    ASSERT_EQ(links->getSpecFileState(&spec, &state), lc::kNoErr);
    EXPECT_EQ(state, kFileStateNotFound);
    EXPECT_NE(links->getSpecFileState(nullptr, &state), lc::kNoErr);
    UnregisterAllServices();
}

}  // namespace
