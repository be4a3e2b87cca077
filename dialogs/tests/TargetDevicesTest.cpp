#include "dialogs/TargetDevices.h"

#include "store/DefaultsRecord.h"
#include "store/DefaultsServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The names as a NUL-terminated text and the bytes after it, which must all be zero.
void ExpectName(const char* field, std::size_t size, const std::string& name)
{
    EXPECT_EQ(std::string(field), name);
    for (std::size_t i = name.size(); i < size; ++i)
        ASSERT_EQ(field[i], '\0') << "byte " << i << " after " << name;
}

TEST(TargetDevices, NoPrinterMeansTheDisplay)
{
    DEFAULTSREC record;
    std::memset(&record, 'x', sizeof record);   // names of an earlier printer, unterminated
    GetTargetDeviceNames(&record);
    ExpectName(record.targetDevice, sizeof record.targetDevice, "DISPLAY");
    ExpectName(record.targetDriver, sizeof record.targetDriver, "DISPLAY");
    ExpectName(record.targetPort, sizeof record.targetPort, "None");
    // Only the three names change.
    const std::uint8_t after = record.reserved848[0];
    EXPECT_EQ(after, 'x');
    EXPECT_EQ(record.options916 & 0xFF, 'x');
    GetTargetDeviceNames(nullptr);
}

TEST(TargetDevices, BuiltInDefaultsUseTheRegisteredNames)
{
    RegisterTargetDeviceNamesHook(&GetTargetDeviceNames);
    DEFAULTSREC record;
    BuildDefaultsRecord(&record, {});
    RegisterTargetDeviceNamesHook(nullptr);
    ExpectName(record.targetDevice, sizeof record.targetDevice, "DISPLAY");
    ExpectName(record.targetDriver, sizeof record.targetDriver, "DISPLAY");
    ExpectName(record.targetPort, sizeof record.targetPort, "None");
}

}  // namespace
