#include "devtools/lcpub/StartUp.h"

#include "store/services/ServiceRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// lcpub's start-up leaves no entry of any table unregistered: the store's life-cycle code finds
// every service it asks for, the real one where this build has the folder.
TEST(LcPubStartUpTest, EveryTableIsRegistered)
{
    UnregisterAllServices();
    ASSERT_EQ(RegisterLcPubServices(), lc::kNoErr);
    for (const MissingService& missing : ListUnregisteredServices())
        ADD_FAILURE() << missing.provider << "." << missing.entry;
    UnregisterAllServices();
}

}  // namespace
