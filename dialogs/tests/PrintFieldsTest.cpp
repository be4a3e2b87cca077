/*
 * Puts a 2474-byte print record in foreign byte order through TranslateRecord, with the dialogs'
 * services registered, and checks that its numbers are byte-swapped while its three target names
 * stay as they are.
 */
#include "dialogs/PrintFields.h"

#include "dialogs/DialogsServices.h"

#include "store/TranslateRecord.h"
#include "store/services/ServiceRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(PrintFieldsTest, ForeignStateRecordsKeepTheirTargetNames)
{
    UnregisterAllServices();
    ASSERT_EQ(RegisterDialogsServices(), lc::kNoErr);
    std::vector<std::uint8_t> record(2474, 0);
    // The lengths count the closing zero: 18 characters and one more here.
    std::memcpy(&record[80], "PostScript Printer", 19);
    std::memcpy(&record[336], "PSCRIPT", 8);
    std::memcpy(&record[592], "LPT1:", 6);
    record[72] = 0x80;  // the pasteboard limit's first long, 0x80000001 high byte first
    record[75] = 0x01;
    record[912] = 0x12;  // the first target device word, high byte first
    record[913] = 0x34;
    EXPECT_EQ(TranslateRecord(24, record.data(), 1), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[80]), "PostScript Printer");
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[336]), "PSCRIPT");
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[592]), "LPT1:");
    // The long is reversed whole: 80 00 00 01 becomes 01 00 00 80.
    EXPECT_EQ(record[72], 0x01);
    EXPECT_EQ(record[75], 0x80);
    EXPECT_EQ(record[912], 0x34);
    EXPECT_EQ(record[913], 0x12);
    UnregisterAllServices();
    // A null record must simply return; there is no result to check.
    ConvertPrintFields(nullptr);
}

}  // namespace
