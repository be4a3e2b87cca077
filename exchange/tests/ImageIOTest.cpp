// The image I/O callback over memory, store byte arrays and files: short reads are reported,
// never passed off as whole.
#include "exchange/images/ImageIO.h"

#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The value steps by 7 and wraps at 256, so index 0 gives 1, index 1 gives 8 and index 37 gives
// 260 - 256 = 4. The pattern repeats after 256 bytes, so data copied from a wrong offset shows up
// unless it is off by a multiple of 256.
std::vector<std::uint8_t> Counting(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

TEST(ImVio, MemoryReadsAreCutToTheBlockAndSaySo)
{
    std::vector<std::uint8_t> block = Counting(120);
    IMAGEIOREC io{};
    io.callback = &ImVio;
    io.kind = kImageIoMemory;
    io.memory = block.data();
    io.memorySize = 120;
    // copied is what the block can still supply from offset: 120 - 100 = 20 of the 50 bytes asked
    // for in the third case. A read starting exactly at the end, or far beyond it, copies nothing
    // and is short as well.
    const struct {
        std::uint32_t offset, count, copied;
        lc::ErrCode code;
    } cases[] = {
        {0, 120, 120, lc::kNoErr}, {100, 20, 20, lc::kNoErr}, {100, 50, 20, kErrImageShortRead},
        {120, 10, 0, kErrImageShortRead}, {4000000000u, 10, 0, kErrImageShortRead},
    };
    for (const auto& c : cases) {
        // The 0xEE filling marks bytes the callback has not written, so the loop below can tell a
        // short read from one that pads the buffer.
        std::vector<std::uint8_t> out(c.count, 0xEE);
        EXPECT_EQ(io.callback(kImVioRead, &io, c.offset, c.count, out.data(), nullptr), c.code)
            << c.offset << "+" << c.count;
        for (std::uint32_t i = 0; i < c.count; ++i)
            ASSERT_EQ(out[i], i < c.copied ? block[c.offset + i] : 0xEE) << c.offset << " " << i;
    }
    // Writes stay inside the block, and one that does not fit is answered as failed: the
    // bytes past the end are lost. The size is the block's.
    const std::uint8_t tail[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // 112 + 8 = 120 ends exactly at the block's end and succeeds; the next write ends at 124, four
    // bytes too far, and fails.
    EXPECT_EQ(ImVio(kImVioWrite, &io, 112, 8, const_cast<std::uint8_t*>(tail), nullptr), lc::kNoErr);
    EXPECT_EQ(ImVio(kImVioWrite, &io, 116, 8, const_cast<std::uint8_t*>(tail), nullptr),
              kErrImageIoFailed);
    EXPECT_EQ(ImVio(kImVioWrite, &io, 4000000000u, 1, const_cast<std::uint8_t*>(tail), nullptr),
              kErrImageIoFailed);
    // Counting left 66 here (119 * 7 + 1 = 834, modulo 256), so a 9 proves that written bytes
    // reach the last position.
    EXPECT_EQ(block[119], 9);
    std::uint32_t size = 0;
    EXPECT_EQ(ImVio(kImVioSize, &io, 0, 0, nullptr, &size), lc::kNoErr);
    EXPECT_EQ(size, 120u);
}

TEST(ImVio, UnknownOperationsAndKindsAreRefused)
{
    std::uint8_t byte = 0;
    IMAGEIOREC io{};
    io.kind = kImageIoMemory;
    io.memory = &byte;
    io.memorySize = 1;
    // The record and the range are valid for the one-byte block, so the operation number alone
    // causes the refusal. The next call restores a known operation and spoils the kind instead.
    EXPECT_EQ(ImVio(4, &io, 0, 1, &byte, nullptr), lc::kErrRefused);
    io.kind = 7;
    EXPECT_EQ(ImVio(kImVioRead, &io, 0, 1, &byte, nullptr), lc::kErrRefused);
    EXPECT_EQ(ImVio(kImVioRead, nullptr, 0, 1, &byte, nullptr), lc::kErrRefused);
}

TEST(ImVio, StoreArraysGrowInStepsAndShortReadsAreReported)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    std::int16_t id = -1;
    ASSERT_EQ(FSNewList(pub.Store(), 14, &id), lc::kNoErr);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(pub.Store(), id, 1, &list), lc::kNoErr);
    IMAGEIOREC io{};
    io.kind = kImageIoStore;
    io.list = list;

    const std::vector<std::uint8_t> ten = Counting(10);
    // The callback takes one mutable buffer pointer for reads and writes alike, hence the
    // const_cast on data that is merely written out.
    ASSERT_EQ(ImVio(kImVioWrite, &io, 0, 10, const_cast<std::uint8_t*>(ten.data()), nullptr),
              lc::kNoErr);
    std::uint32_t size = 0;
    ASSERT_EQ(ImVio(kImVioSize, &io, 0, 0, nullptr, &size), lc::kNoErr);
    // Ten bytes were written, yet the size is a full step: for a store array it tells the
    // allocated length, not how much image data there is.
    EXPECT_EQ(size, kImageIoChunk);
    // A write across the end grows the array by another step.
    const std::vector<std::uint8_t> many = Counting(20000);
    // Bytes 10000 to 29999 are written, so the two steps expected below have to hold at least
    // 30000 bytes.
    ASSERT_EQ(ImVio(kImVioWrite, &io, 10000, 20000, const_cast<std::uint8_t*>(many.data()), nullptr),
              lc::kNoErr);
    ASSERT_EQ(ImVio(kImVioSize, &io, 0, 0, nullptr, &size), lc::kNoErr);
    EXPECT_EQ(size, 2 * kImageIoChunk);

    std::vector<std::uint8_t> back(20000);
    ASSERT_EQ(ImVio(kImVioRead, &io, 10000, 20000, back.data(), nullptr), lc::kNoErr);
    EXPECT_EQ(back, many);
    // The first ten bytes are read again after the growth, which must keep the earlier contents.
    std::vector<std::uint8_t> head(10);
    ASSERT_EQ(ImVio(kImVioRead, &io, 0, 10, head.data(), nullptr), lc::kNoErr);
    EXPECT_EQ(head, ten);
    // Past the end: the bytes that are there, the rest untouched, and a short read.
    std::vector<std::uint8_t> over(100, 0xEE);
    EXPECT_EQ(ImVio(kImVioRead, &io, 2 * kImageIoChunk - 50, 100, over.data(), nullptr),
              kErrImageShortRead);
    // The read starts 50 bytes before the end, so index 49 is the array's last byte. No write
    // reached it, and it reads as zero; index 50 is the first one the array cannot supply.
    EXPECT_EQ(over[49], 0);
    EXPECT_EQ(over[50], 0xEE);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
}

TEST(ImVio, FilesMoveInChunksAndAShortFileIsReported)
{
    // The process id keeps test processes running side by side from sharing a file.
    const std::string path = testing::TempDir() + "/imvio_" + std::to_string(::getpid());
    const std::vector<std::uint8_t> bytes = Counting(40000);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    IMAGEIOREC io{};
    io.kind = kImageIoFile;
    io.file = fd;
    ASSERT_EQ(ImVio(kImVioWrite, &io, 0, 40000, const_cast<std::uint8_t*>(bytes.data()), nullptr),
              lc::kNoErr);
    std::uint32_t size = 0;
    ASSERT_EQ(ImVio(kImVioSize, &io, 0, 0, nullptr, &size), lc::kNoErr);
    EXPECT_EQ(size, 40000u);
    std::vector<std::uint8_t> back(40000);
    // The write left the descriptor at the end of the file, so the read has to go by the offset it
    // is given and not by the current position.
    ASSERT_EQ(ImVio(kImVioRead, &io, 0, 40000, back.data(), nullptr), lc::kNoErr);
    EXPECT_EQ(back, bytes);
    std::vector<std::uint8_t> over(1000, 0xEE);
    // 39500 + 1000 runs 500 bytes past the 40000 in the file: indexes 0 to 499 are filled, and 500
    // keeps its marker.
    EXPECT_EQ(ImVio(kImVioRead, &io, 39500, 1000, over.data(), nullptr), kErrImageShortRead);
    EXPECT_EQ(over[499], bytes[39999]);
    EXPECT_EQ(over[500], 0xEE);
    ::close(fd);
    ::unlink(path.c_str());
}

}  // namespace
