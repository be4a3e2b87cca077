#include "dialogs/TargetDevices.h"

#include "dialogs/DialogsServices.h"
#include "dialogs/PrintFields.h"

#include "store/DefaultsRecord.h"
#include "store/services/DialogsServices.h"
#include "store/tests/ServiceDoubles.h"

#include "foundation/ResourceStrings.h"
#include "platform/memory/Memory.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/win/Settings.h"
#include "store/services/PrintServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

// A default printer the print services name is the target of new defaults, every byte after
// its names zero.
TEST(TargetDevices, TheDefaultPrinterIsTheTarget)
{
    servicetest::RegisterQuietServices();
    PrintServices print = servicetest::QuietPrint();
    print.chooseDefaultPrinter = [](PRINTERDEV* out) {
        *out = {};
        std::strcpy(out->device, "Proof");
        std::strcpy(out->driver, "PSCRIPT5");
        std::strcpy(out->port, "LPT1:");
    };
    ASSERT_EQ(RegisterServices(print), lc::kNoErr);
    DEFAULTSREC record;
    std::memset(&record, 'x', sizeof record);
    InitPrinterTriple(&record);
    UnregisterAllServices();
    ExpectName(record.targetDevice, sizeof record.targetDevice, "Proof");
    ExpectName(record.targetDriver, sizeof record.targetDriver, "PSCRIPT5");
    ExpectName(record.targetPort, sizeof record.targetPort, "LPT1:");
}

// The printer list the print services hand out, and whether they fail.
std::vector<PRINTERDEV>& Installed()
{
    static std::vector<PRINTERDEV> printers;
    return printers;
}
PRINTERDEV Printer(const char* device, const char* driver, const char* port)
{
    PRINTERDEV p{};
    std::strcpy(p.device, device);
    std::strcpy(p.driver, driver);
    std::strcpy(p.port, port);
    return p;
}

class MatchPrinterTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::ResContent content;
        content.strings = {{0, 10022, "Nowhere:"}, {0, 10066, "PSX"}, {0, 10067, "Fallback"}};
        std::vector<std::uint8_t> image;
        ASSERT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
        ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_module), lc::kNoErr);
        lc::SetResourceModules(m_module, 0);
        servicetest::RegisterQuietServices();
        PrintServices print = servicetest::QuietPrint();
        print.getPrinterList = [](std::uint32_t* list, std::int32_t) {
            std::vector<PRINTERDEV> entries = Installed();
            entries.push_back(PRINTERDEV{});   // the end entry
            const auto size = static_cast<std::uint32_t>(entries.size() * sizeof(PRINTERDEV));
            if (lc::ErrCode err = VMNewHandle(size, list); err != lc::kNoErr)
                return err;
            void* data = nullptr;
            if (lc::ErrCode err = VMLockHandle(*list, &data); err != lc::kNoErr)
                return err;
            std::memcpy(data, entries.data(), size);
            return VMUnlockHandle(*list);
        };
        ASSERT_EQ(RegisterServices(print), lc::kNoErr);
    }
    void TearDown() override
    {
        UnregisterAllServices();
        lc::SetResourceModules(0, 0);
        EXPECT_EQ(ResFreeModule(m_module), lc::kNoErr);
        Installed().clear();
    }

    HMODULE m_module = 0;
};

// Each stored printer against one list: an exact entry (the driver compared without case)
// leaves it, the device's first port, the driver's first printer, and without either the
// fallback printer of the resource strings, found by its driver.
TEST_F(MatchPrinterTest, AStoredPrinterBecomesAnInstalledOne)
{
    Installed() = {Printer("Proof", "PS", "LPT1:"), Printer("Proof", "PS", "FILE:"),
                   Printer("Plot", "HPGL", "COM1:"), Printer("Laser", "PSX", "LPT2:")};
    struct Case {
        PRINTERDEV stored;
        PRINTERDEV expected;
        const char* what;
    };
    const Case cases[] = {
        {Printer("Proof", "ps", "FILE:"), Printer("Proof", "ps", "FILE:"), "installed"},
        {Printer("Proof", "PS", "LPT9:"), Printer("Proof", "PS", "LPT1:"), "another port"},
        {Printer("Old", "HPGL", "X:"), Printer("Plot", "HPGL", "COM1:"),
         "the driver under another name"},
        {Printer("Proof", "NONE", "LPT1:"), Printer("Laser", "PSX", "LPT2:"),
         "a driver not installed"},
        {Printer("Proof", "", ""), Printer("Laser", "PSX", "LPT2:"), "no driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DEFAULTSREC record;
        std::memset(&record, 'x', sizeof record);
        std::memcpy(record.targetDevice, c.stored.device, 256);
        std::memcpy(record.targetDriver, c.stored.driver, 256);
        std::memcpy(record.targetPort, c.stored.port, 256);
        MatchPrinterToList(&record);
        ExpectName(record.targetDevice, sizeof record.targetDevice, c.expected.device);
        ExpectName(record.targetDriver, sizeof record.targetDriver, c.expected.driver);
        ExpectName(record.targetPort, sizeof record.targetPort, c.expected.port);
        EXPECT_EQ(record.reserved848[0], 'x');
    }
}

// Without the fallback driver in the list the first entry is taken whole; an empty list, or
// one that cannot be had, changes nothing.
TEST_F(MatchPrinterTest, TheFirstEntryOrNothing)
{
    Installed() = {Printer("Plot", "HPGL", "COM1:"), Printer("Proof", "PS", "LPT1:")};
    DEFAULTSREC record{};
    std::strcpy(record.targetDevice, "Gone");
    std::strcpy(record.targetDriver, "GONE");
    MatchPrinterToList(&record);
    ExpectName(record.targetDevice, sizeof record.targetDevice, "Plot");
    ExpectName(record.targetDriver, sizeof record.targetDriver, "HPGL");
    ExpectName(record.targetPort, sizeof record.targetPort, "COM1:");

    Installed().clear();
    MatchPrinterToList(&record);
    ExpectName(record.targetDevice, sizeof record.targetDevice, "Plot");

    PrintServices failing = servicetest::QuietPrint();
    failing.getPrinterList = [](std::uint32_t* list, std::int32_t) {
        *list = 0;
        return lc::ErrCode{16385};
    };
    ASSERT_EQ(RegisterServices(failing), lc::kNoErr);
    Installed() = {Printer("Proof", "PS", "LPT1:")};
    MatchPrinterToList(&record);
    ExpectName(record.targetDevice, sizeof record.targetDevice, "Plot");
    MatchPrinterToList(nullptr);
}

}  // namespace
