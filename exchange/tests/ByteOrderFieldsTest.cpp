/*
 * Runs hand-built big-endian records through the record translation and the link and image field
 * converters, then reads the results back as little-endian values. The fixture registers the
 * exchange services before each test. The link convert mode is state shared by the tests of the
 * process: translating a foreign link record is expected to leave it in byte-order mode,
 * ConvertLinkFields acts according to it, and TearDown puts it back to 0 so that the next test
 * does not inherit it.
 */
#include "exchange/ByteOrderFields.h"

#include "exchange/ExchangeServices.h"

#include "store/TranslateRecord.h"
#include "store/services/ExchangeServices.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t WordAt(const Bytes& record, std::size_t at)
{
    return lc::LoadLE16(record.data() + at);
}

std::uint32_t LongAt(const Bytes& record, std::size_t at)
{
    return lc::LoadLE32(record.data() + at);
}

// Writes the lowest `bytes` bytes of value, most significant first: 0xFF9E with two bytes puts
// 0xFF at `at` and 0x9E after it. The record must already be long enough, since indexing does not
// grow it.
void PutBigEndian(Bytes& record, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        record[at + i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// A link record as the other platform writes it.
Bytes ForeignLink()
{
    Bytes record(332, 0);
    PutBigEndian(record, 0, 0xFF9E, 2);  // spec mark -98
    std::memcpy(&record[8], "TIF", 4);
    // The 22 bytes are 21 characters and the terminating zero, which the string comparison after
    // the translation needs.
    std::memcpy(&record[16], "/pictures/harbour.tif", 22);
    PutBigEndian(record, 280, 0x00000007, 4);  // an open storage of the other process
    PutBigEndian(record, 292, 0x01020304, 4);
    PutBigEndian(record, 304, 0x8002, 2);       // flags: bits 1 and 15 as stored
    PutBigEndian(record, 306, 3, 2);            // link kind
    record[318] = 0x12;
    record[319] = 0x34;
    PutBigEndian(record, 320, 0x4000, 2);
    PutBigEndian(record, 322, 0x0A0B0C0D, 4);
    PutBigEndian(record, 328, 0x00000042, 4);   // record id
    return record;
}

class ByteOrderFieldsTest : public testing::Test {
protected:
    void SetUp() override
    {
        UnregisterAllServices();
        ASSERT_EQ(RegisterExchangeServices(), lc::kNoErr);
    }
    void TearDown() override
    {
        UnregisterAllServices();
        SetLinkConvertMode(0);
    }
};

TEST_F(ByteOrderFieldsTest, ForeignLinkRecordsComeInWhole)
{
    SetLinkConvertMode(0);
    Bytes record = ForeignLink();
    EXPECT_EQ(TranslateRecord(16, record.data(), 1), 0);
    EXPECT_EQ(GetLinkConvertMode(), kLinkConvertByteOrder);
    EXPECT_EQ(static_cast<std::int16_t>(WordAt(record, 0)), -98);
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[16]), "/pictures/harbour.tif");
    EXPECT_EQ(LongAt(record, 280), 0u) << "a foreign storage handle names nothing here";
    EXPECT_EQ(LongAt(record, 292), 0x01020304u);
    EXPECT_EQ(WordAt(record, 304), 0x4001);  // mirrored: bit 15 -> 0, bit 1 -> 14
    EXPECT_EQ(WordAt(record, 306), 3);
    EXPECT_EQ(record[318], 0x12);
    EXPECT_EQ(record[319], 0x34);
    // Mirrored like the flags at 304: bit 14 goes to bit 1, so 0x4000 becomes 0x0002.
    EXPECT_EQ(WordAt(record, 320), 0x0002);
    EXPECT_EQ(LongAt(record, 322), 0x0A0B0C0Du);
    EXPECT_EQ(LongAt(record, 328), 0x42u);
}

TEST_F(ByteOrderFieldsTest, LinkFieldsStayOutsideByteOrderMode)
{
    const Bytes foreign = ForeignLink();
    for (const std::uint16_t mode : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{4097}}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        SetLinkConvertMode(mode);
        Bytes record = foreign;
        ConvertLinkFields(record.data());
        EXPECT_EQ(record, foreign);
    }
    SetLinkConvertMode(kLinkConvertByteOrder);
    // Null has to be accepted in the very mode in which the converter would otherwise change the
    // record.
    ConvertLinkFields(nullptr);
}

TEST_F(ByteOrderFieldsTest, ImageRecordsHaveTheirImageFieldConverted)
{
    Bytes record(52, 0);
    PutBigEndian(record, 44, 0x1122, 2);
    PutBigEndian(record, 46, 0x3344, 2);
    PutBigEndian(record, 48, 0x55667788, 4);
    EXPECT_EQ(TranslateRecord(7, record.data(), 1), 0);
    EXPECT_EQ(WordAt(record, 44), 0x1122);
    EXPECT_EQ(WordAt(record, 46), 0x3344);
    EXPECT_EQ(LongAt(record, 48), 0x55667788u);
    ConvertImageFields(nullptr);
}

}  // namespace
