/*
 * Checks that a queue name turns into a short, plain file name, and that opening or importing a
 * queue reports an error when libcups has no server to talk to.
 */
#include "print/QueueDevice.h"

#include "print/PPDCatalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(QueueDeviceTest, DescriptionFileNamesAreSafeAndShort)
{
    EXPECT_EQ(QueueDescriptionFileName("Office_PDF"), "Office_PDF.ppd");
    // The slash, the two dots, the second slash and the blank each become an underscore.
    EXPECT_EQ(QueueDescriptionFileName("a/../b c"), "a____b_c.ppd");
    EXPECT_EQ(QueueDescriptionFileName(""), "queue.ppd");
    EXPECT_EQ(QueueDescriptionFileName(nullptr), "queue.ppd");
    const std::string longName = QueueDescriptionFileName(std::string(200, 'q').c_str());
    // 59 of the 200 letters are kept, and .ppd makes 63.
    EXPECT_EQ(longName.size(), 63u);
    EXPECT_TRUE(IsPPDFileName(longName.c_str()));
}

// Without a printing system no queue opens and no description is copied.
TEST(QueueDeviceTest, NoPrintingSystemNoQueue)
{
    ::setenv("CUPS_SERVER", "/nonexistent/lc-queue-test.sock", 1);
    ::setenv("CUPS_USER_CONFIG_DIR", "/nonexistent/lc-queue-test", 1);
    PRINTERDEV printer{};
    std::strcpy(printer.device, "Office");
    std::unique_ptr<PrintDevice> device;
    EXPECT_EQ(OpenQueueDevice(printer, &device), kErrUnknownPrinter);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(OpenPrintDevice(printer), kErrUnknownPrinter);
    EXPECT_EQ(CurrentPrintDevice(), nullptr);
    // Starts non-empty so that the check below proves a failed import clears it.
    std::string name = "x";
    EXPECT_NE(ImportQueueDescription("Office", &name), lc::kNoErr);
    EXPECT_TRUE(name.empty());
    ::unsetenv("CUPS_SERVER");
    ::unsetenv("CUPS_USER_CONFIG_DIR");
}

}  // namespace
