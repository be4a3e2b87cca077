#include "dialogs/TargetDevices.h"

#include "dialogs/DialogsServices.h"
#include "dialogs/PrintFields.h"

#include "store/DefaultsRecord.h"
#include "store/services/DialogsServices.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The names as a NUL-terminated text and the bytes after it, which must all be zero.
void ExpectName(const char* field, std::size_t size, const std::string& name)
{
    EXPECT_EQ(std::string(field), name);
    for (std::size_t i = name.size(); i < size; ++i)
        ASSERT_EQ(field[i], '\0') << "byte " << i << " after " << name;
}

TEST(TargetDevices, NoPrinterMeansTheDisplayOnTheNullPort)
{
    const std::filesystem::path settings =
        std::filesystem::temp_directory_path() / "lc-targetdevices-settings";
    std::filesystem::remove(settings);
    lc::win::SetSettingsPath(settings.string());
    struct Case {
        const char* nullPort;   // null: WIN.INI names none
        const char* port;
    };
    for (const Case& c : {Case{nullptr, "None"}, Case{"Nul:", "Nul:"}}) {
        SCOPED_TRACE(c.port);
        if (c.nullPort) {
            ASSERT_TRUE(WriteProfileStringA("windows", "NullPort", c.nullPort));
        }
        DEFAULTSREC record;
        std::memset(&record, 'x', sizeof record);   // names of an earlier printer, unterminated
        InitPrinterTriple(&record);
        ExpectName(record.targetDevice, sizeof record.targetDevice, "DISPLAY");
        ExpectName(record.targetDriver, sizeof record.targetDriver, "DISPLAY");
        ExpectName(record.targetPort, sizeof record.targetPort, c.port);
        // Only the three names change.
        const std::uint8_t after = record.reserved848[0];
        EXPECT_EQ(after, 'x');
        EXPECT_EQ(record.options916 & 0xFF, 'x');
    }
    InitPrinterTriple(nullptr);
    lc::win::SetSettingsPath("");
    std::filesystem::remove(settings);
}

// The dialogs' table hands the built-in defaults this folder's names.
TEST(TargetDevices, TheDialogsTableHoldsTheTargetDeviceNames)
{
    servicetest::RegisterQuietServices();
    ASSERT_EQ(RegisterDialogsServices(), lc::kNoErr);
    const DialogsServices* dialogs = nullptr;
    ASSERT_EQ(GetServices(&dialogs), lc::kNoErr);
    EXPECT_EQ(dialogs->getTargetDeviceNames, &InitPrinterTriple);
    EXPECT_EQ(dialogs->convertPrintFields, &ConvertPrintFields);
    UnregisterAllServices();
}

// Names that no fallback would write: the built-in defaults take them from the registered
// table, so a record that ignored the table or wrote names of its own fails here.
TEST(TargetDevices, BuiltInDefaultsUseTheRegisteredNames)
{
    servicetest::RegisterQuietServices();
    DialogsServices dialogs = servicetest::QuietDialogs();
    dialogs.getTargetDeviceNames = [](DEFAULTSREC* record) {
        std::strcpy(record->targetDevice, "Proof Printer");
        std::strcpy(record->targetDriver, "PSCRIPT5");
        std::strcpy(record->targetPort, "LPT2:");
    };
    ASSERT_EQ(RegisterServices(dialogs), lc::kNoErr);
    DEFAULTSREC record;
    ASSERT_EQ(BuildDefaultsRecord(&record, {}), lc::kNoErr);
    UnregisterAllServices();
    ExpectName(record.targetDevice, sizeof record.targetDevice, "Proof Printer");
    ExpectName(record.targetDriver, sizeof record.targetDriver, "PSCRIPT5");
    ExpectName(record.targetPort, sizeof record.targetPort, "LPT2:");
}

}  // namespace
