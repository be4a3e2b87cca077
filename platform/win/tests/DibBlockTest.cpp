// Clipboard DIB blocks: a sound DIB wraps as a BMP file with the bits where its own header,
// masks and colours end, and damaged or hostile headers are refused before a byte is copied.
#include "platform/win/DibBlock.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lc::win::testing {
namespace {

// The defaults describe an uncompressed 4 by 2 picture at 24 bits, whose two rows take 12 bytes
// each. Test rows fill the members in declaration order, so reordering them would silently change
// the cases.
struct DibFields {
    std::uint32_t headerSize = 40;
    std::int32_t width = 4;
    // A negative height means the rows are stored top down.
    std::int32_t height = 2;
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = kBiRgb;
    std::uint32_t imageSize = 0;
    // Zero stands for the full table: at 8 bits that is 256 entries of 4 bytes, or 1024 bytes.
    std::uint32_t colorsUsed = 0;
};

// A DIB of `fields` followed by `extra` bytes (masks, colours, rows).
std::vector<std::uint8_t> Dib(const DibFields& f, std::size_t extra)
{
    // The fixed offsets below write up to byte 36, so headerSize must be at least that. Fields not
    // stored here, the resolution among them, stay zero.
    std::vector<std::uint8_t> dib(f.headerSize + extra, 0);
    lc::StoreLE32(dib.data(), f.headerSize);
    lc::StoreLE32(dib.data() + 4, static_cast<std::uint32_t>(f.width));
    lc::StoreLE32(dib.data() + 8, static_cast<std::uint32_t>(f.height));
    lc::StoreLE16(dib.data() + 12, f.planes);
    lc::StoreLE16(dib.data() + 14, f.bits);
    lc::StoreLE32(dib.data() + 16, f.compression);
    lc::StoreLE32(dib.data() + 20, f.imageSize);
    lc::StoreLE32(dib.data() + 32, f.colorsUsed);
    return dib;
}

TEST(DibBlock, TheBitsOffsetFollowsTheHeadersOwnSizeAndCompression)
{
    struct Case {
        const char* what;
        DibFields fields;
        std::size_t extra;
        std::uint32_t bitsOffset;
    };
    // The offset is the 14-byte file header plus the DIB header, masks and colour table. Three
    // used colours take 3 * 4 = 12 bytes, giving 14 + 40 + 12 = 66. The 1-bit case has two
    // colours, 8 bytes, and each row of 8 pixels needs one byte padded to 4.
    const Case cases[] = {
        {"24-bit, 40-byte header", {40, 4, 2, 1, 24}, 24, 14 + 40},
        // BI_RGB at 32 bits has no masks: the bits follow the header at once.
        {"32-bit BI_RGB", {40, 2, 2, 1, 32, kBiRgb}, 16, 14 + 40},
        {"32-bit bit fields after a 40-byte header", {40, 2, 2, 1, 32, kBiBitfields}, 12 + 16, 14 + 52},
        // A 124-byte header holds its masks itself.
        {"32-bit bit fields in a 124-byte header", {124, 2, 2, 1, 32, kBiBitfields}, 16, 14 + 124},
        {"8-bit, full table", {40, 4, 1, 1, 8}, 1024 + 4, 14 + 40 + 1024},
        {"8-bit, 3 used colours", {40, 4, 1, 1, 8, kBiRgb, 0, 3}, 12 + 4, 14 + 40 + 12},
        {"1-bit, top down", {40, 8, -2, 1, 1}, 8 + 8, 14 + 40 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> dib = Dib(c.fields, c.extra);
        std::vector<std::uint8_t> bmp;
        ASSERT_EQ(DibToBmpFile(dib.data(), dib.size(), &bmp), kNoErr);
        ASSERT_EQ(bmp.size(), dib.size() + 14);
        EXPECT_EQ(lc::LoadLE16(bmp.data()), kBmpMagic);
        EXPECT_EQ(lc::LoadLE32(bmp.data() + 2), dib.size() + 14);
        EXPECT_EQ(lc::LoadLE32(bmp.data() + 10), c.bitsOffset);
        // Taking the file header off again must give back the original block byte for byte.
        std::vector<std::uint8_t> back;
        ASSERT_EQ(BmpFileToDib(bmp.data(), bmp.size(), &back), kNoErr);
        EXPECT_EQ(back, dib);
    }
}

TEST(DibBlock, DamagedHeadersAreRefusedAndNothingIsMade)
{
    struct Case {
        const char* what;
        DibFields fields;
        std::size_t extra;
        ErrCode expected;
    };
    // Zero sizes have an error code of their own; the other damage counts as unreadable. Several
    // rows miss by little: 24-bit rows need 24 bytes and get 23, the masks need 12 and get 8.
    // Others provoke overflow: 0x7FFFFFFF pixels of 32 bits exceed any 32-bit count, and INT32_MIN
    // has no positive counterpart in 32 bits.
    const Case cases[] = {
        {"zero width", {40, 0, 2}, 64, kErrPictureSizeUnusable},
        {"zero height", {40, 4, 0}, 64, kErrPictureSizeUnusable},
        {"negative width", {40, -4, 2}, 64, kErrPictureUnreadable},
        {"header size 41", {41, 4, 2}, 64, kErrPictureUnreadable},
        {"header past the block", {124, 4, 2}, 0, kErrPictureUnreadable},
        {"two planes", {40, 4, 2, 2}, 64, kErrPictureUnreadable},
        {"7 bits", {40, 4, 2, 1, 7}, 64, kErrPictureUnreadable},
        {"a million colours", {40, 4, 2, 1, 8, kBiRgb, 0, 1000000}, 1024 + 8, kErrPictureUnreadable},
        {"rows past the block", {40, 4, 2, 1, 24}, 23, kErrPictureUnreadable},
        {"a huge height", {40, 4, 0x7FFFFFFF, 1, 24}, 4096, kErrPictureUnreadable},
        {"the most negative height", {40, 4, INT32_MIN, 1, 24}, 4096, kErrPictureUnreadable},
        {"a huge width", {40, 0x7FFFFFFF, 1, 1, 32}, 4096, kErrPictureUnreadable},
        {"masks past the block", {40, 1, 1, 1, 32, kBiBitfields}, 8, kErrPictureUnreadable},
        {"run length at 24 bits", {40, 4, 2, 1, 24, kBiRle8, 8}, 64, kErrPictureUnreadable},
        {"run length past the block", {40, 4, 2, 1, 8, kBiRle8, 4096}, 1024 + 8, kErrPictureUnreadable},
        {"JPEG inside", {40, 4, 2, 1, 24, 4}, 64, kErrPictureUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> dib = Dib(c.fields, c.extra);
        // Starts with three bytes in it, so the check for emptiness shows that a refusal clears
        // the output.
        std::vector<std::uint8_t> bmp(3, 7);
        EXPECT_EQ(DibToBmpFile(dib.data(), dib.size(), &bmp), c.expected);
        EXPECT_TRUE(bmp.empty());
    }
    std::vector<std::uint8_t> bmp;
    EXPECT_EQ(DibToBmpFile(nullptr, 0, &bmp), kErrPictureUnreadable);
    // Too short even for the four-byte header size, which therefore must not be read.
    const std::uint8_t shortBlock[3] = {40, 0, 0};
    EXPECT_EQ(DibToBmpFile(shortBlock, sizeof shortBlock, &bmp), kErrPictureUnreadable);
    // Long enough for the 14-byte file header, but its first two bytes are not the BMP magic.
    const std::uint8_t notBmp[20] = {'P', 'K'};
    std::vector<std::uint8_t> dib;
    EXPECT_EQ(BmpFileToDib(notBmp, sizeof notBmp, &dib), kErrPictureUnreadable);
}

TEST(DibBlock, AHeaderForRowsCarriesItsResolutionInPixelsPerMetre)
{
    const std::vector<std::uint8_t> header = MakeDibHeader({3, 2, 24, 300.0, 150.0});
    ASSERT_EQ(header.size(), kDibInfoHeaderSize);
    // Dots per inch are divided by 0.0254: 300 gives 11811.02 and 150 gives 5905.51, each rounded
    // to the nearest whole number.
    EXPECT_EQ(lc::LoadLE32(header.data() + 24), 11811u);
    EXPECT_EQ(lc::LoadLE32(header.data() + 28), 5906u);
    EXPECT_EQ(lc::LoadLE32(header.data() + 20), 12u * 2u);   // rows of 9 bytes padded to 12
    EXPECT_EQ(PixelsPerMetre(-72.0), 0);
    // The fraction is dropped before converting: 72 gives 2834.65, rounded to 2835, where 72.9
    // itself would give 2870. A negative resolution becomes 0.
    EXPECT_EQ(PixelsPerMetre(72.9), 2835);
}

}  // namespace
}  // namespace lc::win::testing
