#include "platform/plugmgr/ParamBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(ParamBlock, ConvertsNumbersThatFitAndRefusesTheRest)
{
    XLCData block;
    const std::int32_t big = 70000;
    const std::int16_t small = -5;
    ASSERT_EQ(block.PutNextParm(kXLong, &big, 0), lc::kNoErr);
    ASSERT_EQ(block.PutNextParm(kXShort, &small, 0), lc::kNoErr);
    ASSERT_EQ(block.PutNextParm(kXString, "a.G65", 0), lc::kNoErr);
    EXPECT_EQ(block.CountParms(), 3);

    std::int16_t s = 0;
    EXPECT_EQ(block.GetParm(0, kXShort, &s, sizeof s), kXErrNoValue);   // does not fit
    std::int32_t l = 0;
    EXPECT_EQ(block.GetParm(1, kXLong, &l, sizeof l), lc::kNoErr);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(block.GetParm(2, kXShort, &s, sizeof s), kXErrNoValue);   // a text
    EXPECT_EQ(block.GetParm(3, kXShort, &s, sizeof s), kXErrNoValue);   // no value

    char text[6];
    std::int32_t length = 0;
    EXPECT_EQ(block.GetParm(2, kXString, text, sizeof text, &length), lc::kNoErr);
    EXPECT_STREQ(text, "a.G65");
    EXPECT_EQ(length, 6);
    char tooSmall[5];
    EXPECT_EQ(block.GetParm(2, kXString, tooSmall, sizeof tooSmall), kXErrNoValue);
    EXPECT_EQ(block.Describe(), "70000,-5,a.G65");
}

#pragma pack(push, 1)
struct Packed {
    const char* path;
    std::int16_t type;
    std::int32_t value;
};
#pragma pack(pop)

TEST(ParamBlock, LockFillsThePackedBufferExactly)
{
    XLCData block;
    const std::int16_t type = 2;
    const std::int32_t value = -9;
    ASSERT_EQ(block.PutNextParm(kXString, "x", 0), lc::kNoErr);
    ASSERT_EQ(block.PutNextParm(kXShort, &type, 0), lc::kNoErr);
    Packed packed{};
    EXPECT_EQ(block.Lock(&packed, sizeof packed), kXErrNoValue);   // one value short
    ASSERT_EQ(block.PutNextParm(kXLong, &value, 0), lc::kNoErr);
    ASSERT_EQ(block.Lock(&packed, sizeof packed), lc::kNoErr);
    const char* path = packed.path;
    const std::int16_t gotType = packed.type;
    const std::int32_t gotValue = packed.value;
    EXPECT_STREQ(path, "x");
    EXPECT_EQ(gotType, 2);
    EXPECT_EQ(gotValue, -9);
    block.Release();
}

}  // namespace
