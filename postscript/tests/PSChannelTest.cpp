#include "postscript/PSChannel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A printer that takes at most `limit` bytes of a block (0: all), or answers `status` once it
// has taken `failAfter` bytes in all.
struct FakeDevice {
    std::string received;
    std::size_t limit = 0;
    bool stall = false;
    std::size_t failAfter = SIZE_MAX;
    lc::ErrCode status = 5222;
    int blocks = 0;

    static lc::ErrCode Send(void* context, const std::uint8_t* data, std::uint16_t count,
                            std::uint16_t* taken)
    {
        auto* d = static_cast<FakeDevice*>(context);
        ++d->blocks;
        if (d->stall) {
            *taken = 0;
            return lc::kNoErr;
        }
        std::size_t n = d->limit ? std::min<std::size_t>(count, d->limit) : count;
        if (d->received.size() + n > d->failAfter) {
            n = d->failAfter - d->received.size();
            d->received.append(reinterpret_cast<const char*>(data), n);
            *taken = static_cast<std::uint16_t>(n);
            return d->status;
        }
        d->received.append(reinterpret_cast<const char*>(data), n);
        *taken = static_cast<std::uint16_t>(n);
        return lc::kNoErr;
    }
};

class PSChannel : public testing::Test {
protected:
    void SetUp() override { SetPSSink({&FakeDevice::Send, &device}); }
    void TearDown() override
    {
        ClosePSChannel();
        SetPSSink({});
    }
    FakeDevice device;
};

std::string Formatted(const char* format, std::initializer_list<PSArg> args)
{
    std::string out;
    PSFormatTo(&out, format, args);
    return out;
}

TEST(PSPrintfFormat, EdgeCasesOfItsOwnLanguage)
{
    struct Case {
        const char* format;
        std::initializer_list<PSArg> args;
        const char* expected;
    };
    const Case cases[] = {
        {"%d", {70000}, "4464"},                 // only the low 16 bits without l
        {"%ld", {70000}, "70000"},
        {"%u", {-1}, "65535"},
        {"%lu", {-1}, "4294967295"},
        {"%d", {-1}, "-1"},
        {"%d", {0x18000}, "-32768"},
        {"%5d", {0}, "    0"},
        {"%-5d", {42}, "   42"},                 // the flag has no effect
        {"%05d", {-42}, "  -42"},
        {"%1d", {0}, "0"},
        {"%x", {0xBEEF}, "beef"},
        {"%X", {0x1BEEF}, "beef"},
        {"%lo", {8}, "10"},
        {"%.3d", {7}, "7"},                      // the precision is ignored
        {"%g", {1.5}, "1.5"},
        {"%.2g", {1234.567}, "1234.57"},
        {"%g", {0.0000001}, "0"},
        {"%g", {-2.0}, "-2"},
        {"%.3g", {0.5}, "0.5"},
        {"%.3g", {2.0}, "2"},
        {"%.3g", {-0.0004}, "0"},
        {"%g", {1.0 / 3.0}, "0.333333"},
        {"%f", {-0.25}, "-0.25"},
        {"%e", {1e20}, "100000000000000000000"}, // never an exponent
        {"%10g", {3.0}, "3"},                    // the width is ignored
        {"%.0g", {2.5}, "2"},
        {"%g", {std::numeric_limits<double>::infinity()}, "0"},   // PostScript has none
        {"%s", {static_cast<const char*>(nullptr)}, "(null)"},
        {"%.3s", {"abcdef"}, "abc"},
        {"%10s|", {"ab"}, "ab|"},
        {"100%%", {}, "100%"},
        {"%q", {}, "q"},
        {"%d %d", {5}, "5 0"},                   // a missing argument reads as 0
        {"end%", {}, "end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formatted(c.format, c.args), c.expected) << c.format;
}

TEST(PSPrintfFormat, AgreesWithTheCLibraryWhereTheFormatsMeet)
{
    // Integers within 16 bits and widths: the same text as snprintf (the formats agree there).
    const char* const formats[] = {"%d", "%6d", "%u", "%x", "%o", "%4x"};
    const int values[] = {1, 9, 10, 255, 4096, 32767, 12345};
    for (const char* format : formats)
        for (const int v : values) {
            char judge[32];
            std::snprintf(judge, sizeof judge, format, v);
            EXPECT_EQ(Formatted(format, {v}), judge) << format << " " << v;
        }
    // Fixed point of values with no trailing zeros in their 6 digits.
    const double doubles[] = {0.125, 3.141593, -12.5, 1234.000001, 0.000001};
    for (const double v : doubles) {
        char judge[64];
        std::snprintf(judge, sizeof judge, "%f", v);
        std::string expected(judge);
        while (expected.back() == '0')
            expected.pop_back();
        EXPECT_EQ(Formatted("%f", {v}), expected) << v;
    }
}

TEST_F(PSChannel, WritesWithoutAChannelAreRefused)
{
    EXPECT_EQ(PSPrintf("x"), kErrNoPSChannel);
    ASSERT_EQ(OpenPSChannel(), lc::kNoErr);
    EXPECT_EQ(PSPrintf("%d moveto\n", 5), lc::kNoErr);
    ClosePSChannel();
    EXPECT_EQ(device.received, "5 moveto\n");
    EXPECT_EQ(PSPrintf("more"), kErrNoPSChannel);
    EXPECT_EQ(WritePSText("more"), kErrNoPSChannel);
    EXPECT_EQ(FlushPSBuffer(), kErrNoPSChannel);
    EXPECT_EQ(device.received, "5 moveto\n");
}

TEST_F(PSChannel, ManyBlocksArriveInOrderAlsoWhenTheDeviceTakesPartOfEach)
{
    std::string data(100 * 1024, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    // Whole blocks; then 1, 2 and 3 bytes at a time (less than a count word) and an odd size.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{2},
                                    std::size_t{3}, std::size_t{4093}}) {
        SCOPED_TRACE(limit);
        device = FakeDevice{};
        device.limit = limit;
        ASSERT_EQ(OpenPSChannel(limit && limit < 4 ? 64 : 0), lc::kNoErr);
        for (std::size_t at = 0; at < data.size(); at += 1000)
            ASSERT_EQ(WritePSData(data.data() + at, std::min<std::size_t>(1000, data.size() - at)),
                      lc::kNoErr);
        EXPECT_EQ(FlushPSBuffer(), lc::kNoErr);
        ClosePSChannel();
        EXPECT_EQ(device.received, data);
    }
}

TEST_F(PSChannel, ADeviceThatTakesNothingFailsTheWriteInsteadOfHanging)
{
    device.stall = true;
    ASSERT_EQ(OpenPSChannel(16), lc::kNoErr);
    EXPECT_EQ(WritePSText("0123456789abcdefXYZ"), kErrDeviceStalled);
    EXPECT_EQ(FlushPSBuffer(), kErrDeviceStalled);
}

TEST_F(PSChannel, ADeviceCodeStopsTheWriteAndTheUnsentTextStays)
{
    device.failAfter = 10;
    ASSERT_EQ(OpenPSChannel(16), lc::kNoErr);
    EXPECT_EQ(WritePSText("0123456789abcdefXYZ"), 5222);
    EXPECT_EQ(device.received, "0123456789");
    // The device lets the job go on: what was kept goes first, nothing is lost or repeated.
    device.failAfter = SIZE_MAX;
    EXPECT_EQ(FlushPSBuffer(), lc::kNoErr);
    EXPECT_EQ(device.received, "0123456789abcdef");
}

TEST(PSOutputScale, FixedScaleAndCoordinates)
{
    SetPSOutputScale(300, 1440, 1000);   // 300 dpi at 100 %: 0.2083 device units a twip
    EXPECT_EQ(GetPSFixedScale(), 13653u);   // 65535 * 300 / 1440, rounded
    EXPECT_EQ(ScalePSCoord(1440), 300);
    EXPECT_EQ(ScalePSCoord(-1440), -300);
    EXPECT_EQ(ScalePSCoord(0), 0);
    EXPECT_FLOAT_EQ(GetPSDeviceScale(), 300.0f / 1440.0f);
    SetPSOutputScale(2880, 1440, 500);   // 50 %: exactly 1
    EXPECT_EQ(GetPSFixedScale(), 0x10000u);
    EXPECT_EQ(ScalePSCoord(-77), -77);
    EXPECT_FLOAT_EQ(GetPSOutputScale(), 1.0f);
    SetPSOutputScale(1440, 1440, 1000);
}

}  // namespace
