// Metafile handles: bits in and out unchanged, the enhanced header read back, and damaged bits
// refused before a handle is made.
#include "platform/metafile/MetafileHandles.h"

#include "platform/metafile/tests/MetafileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using lc::metafile::testing::EmfWriter;
using lc::metafile::testing::WmfWriter;

// Overwrites four bytes in the machine's own byte order. memcpy is needed because an offset such
// as 18 is not aligned for a 32-bit store; the caller must keep at + 4 within the vector.
void Set32(std::vector<std::uint8_t>* bytes, std::size_t at, std::uint32_t v)
{
    std::memcpy(bytes->data() + at, &v, 4);
}

// Two drawing records make four in the file, as the header itself and the end record count too.
std::vector<std::uint8_t> Emf()
{
    EmfWriter w;
    w.Record(27, {10, 10});   // MoveToEx
    w.Record(54, {50, 40});   // LineTo
    return w.Bytes(200, 100, 0);
}

std::vector<std::uint8_t> Wmf()
{
    WmfWriter w;
    w.WindowExt(200, 100);
    w.Rectangle(10, 10, 90, 60);
    return w.Bytes(false);
}

TEST(MetafileHandles, BitsComeBackAsTheyWentIn)
{
    const auto emfBits = Emf();
    const HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<std::uint32_t>(emfBits.size()), emfBits.data());
    ASSERT_NE(emf, 0u);
    ASSERT_EQ(GetEnhMetaFileBits(emf, 0, nullptr), emfBits.size());
    std::vector<std::uint8_t> back(emfBits.size());
    // A buffer one byte short gets 0 and no partial count.
    EXPECT_EQ(GetEnhMetaFileBits(emf, static_cast<std::uint32_t>(back.size() - 1), back.data()), 0u);
    EXPECT_EQ(GetEnhMetaFileBits(emf, static_cast<std::uint32_t>(back.size()), back.data()), back.size());
    EXPECT_EQ(back, emfBits);
    ENHMETAHEADER header{};
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof header, &header), 88u);
    EXPECT_EQ(header.dSignature, kEnhMetaSignature);
    // The frame is in 0.01 mm at 96 pixels per inch: 200 * 2540 / 96 = 5291 after integer
    // division.
    EXPECT_EQ(header.rclFrame.right, 200 * 2540 / 96);
    EXPECT_EQ(header.nRecords, 4u);
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    // The first delete ends the handle, so a second delete and a size query must both fail.
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
    EXPECT_EQ(GetEnhMetaFileBits(emf, 0, nullptr), 0u);

    const auto wmfBits = Wmf();
    const HMETAFILE wmf = SetMetaFileBitsEx(static_cast<std::uint32_t>(wmfBits.size()), wmfBits.data());
    ASSERT_NE(wmf, 0u);
    std::vector<std::uint8_t> wback(GetMetaFileBitsEx(wmf, 0, nullptr));
    EXPECT_EQ(GetMetaFileBitsEx(wmf, static_cast<std::uint32_t>(wback.size()), wback.data()), wmfBits.size());
    EXPECT_EQ(wback, wmfBits);
    // A handle of one kind is not one of the other.
    EXPECT_EQ(GetEnhMetaFileBits(wmf, 0, nullptr), 0u);
    EXPECT_TRUE(DeleteMetaFile(wmf));
}

TEST(MetafileHandles, DamagedBitsMakeNoHandle)
{
    std::vector<std::vector<std::uint8_t>> emfs;
    {
        auto b = Emf();
        // Offset 52 is nRecords in ENHMETAHEADER.
        Set32(&b, 52, 1000000000u);   // claims 10^9 records
        emfs.push_back(b);
    }
    {
        auto b = Emf();
        Set32(&b, 52, 5);   // one more than it holds
        emfs.push_back(b);
    }
    {
        auto b = Emf();
        // The header takes 88 bytes; the record behind it holds its type at 88 and its byte size
        // at 92.
        Set32(&b, 88 + 4, 4000);   // the first record passes the end
        emfs.push_back(b);
    }
    {
        auto b = Emf();
        b[40] = 'X';   // no signature
        emfs.push_back(b);
    }
    {
        auto b = Emf();
        // 60 bytes end inside the 88-byte header.
        b.resize(60);
        emfs.push_back(b);
    }
    for (const auto& b : emfs)
        EXPECT_EQ(SetEnhMetaFileBits(static_cast<std::uint32_t>(b.size()), b.data()), 0u);

    std::vector<std::vector<std::uint8_t>> wmfs;
    {
        auto b = Wmf();
        // Without a placeable header the 16-bit header is 18 bytes, so offset 18 is the first
        // record's size, a 32-bit count of 16-bit words.
        Set32(&b, 18, 0x7FFFFFFF);   // the first record's size passes the end
        wmfs.push_back(b);
    }
    {
        auto b = Wmf();
        // The size and function fields alone take three words, so 2 cannot be a record.
        Set32(&b, 18, 2);   // below a record's header
        wmfs.push_back(b);
    }
    {
        auto b = Wmf();
        // The end record is just those three words, 6 bytes.
        b.resize(b.size() - 6);   // no end record
        wmfs.push_back(b);
    }
    {
        auto b = Wmf();
        // Byte 2 is the low half of the header's own size in words, which is 9 in a sound file.
        b[2] = 10;   // header size
        wmfs.push_back(b);
    }
    for (const auto& b : wmfs)
        EXPECT_EQ(SetMetaFileBitsEx(static_cast<std::uint32_t>(b.size()), b.data()), 0u);
    EXPECT_EQ(SetMetaFileBitsEx(0, nullptr), 0u);
    EXPECT_EQ(SetEnhMetaFileBits(0, nullptr), 0u);
}

}  // namespace
