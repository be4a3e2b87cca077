#include "platform/win/Version.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionTest, TheSystemIsFourZeroOfTheNtFamily)
{
    const DWORD version = GetVersion();
    EXPECT_EQ(version & 0xFFu, 4u);         // major
    EXPECT_EQ((version >> 8) & 0xFFu, 0u);  // minor
    EXPECT_EQ(version & 0x80000000u, 0u);   // not the 16-bit-based family
}

}  // namespace
