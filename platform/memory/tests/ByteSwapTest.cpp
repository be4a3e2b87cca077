/*
 * Checks the in-place byte-order conversions against literal tables: pair swaps, quad reversals
 * and the bit mirroring of a flag word. The two swap tests share a helper that places a sample at
 * several offsets between guard bytes, so a write outside the sample shows. Two other tests lay
 * down big-endian bytes and read them back as host integers, which ties their expected numbers to
 * a little-endian machine.
 */
#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct SwapCase {
    std::uint32_t count;
    Bytes expected;  // of the input 01 02 03 04 05 06 07 08 09 0A 0B
};

// Runs swap over `count` bytes of the eleven-byte sample placed at `offset` in a larger
// buffer, and checks the bytes around it are untouched.
void CheckSwap(void (*swap)(void*, std::uint32_t), const SwapCase& c, std::size_t offset)
{
    const Bytes sample = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The extra byte is the guard behind the sample; at offset 0 it is the only guard. 0xEE does
    // not occur in the sample.
    Bytes buffer(offset + sample.size() + 1, 0xEE);
    std::memcpy(buffer.data() + offset, sample.data(), sample.size());
    swap(buffer.data() + offset, c.count);
    // Compares all eleven bytes, not just the first `count`, so a swap that runs past its count
    // fails too.
    EXPECT_EQ(Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(offset),
                    buffer.end() - 1),
              c.expected);
    for (std::size_t i = 0; i < offset; ++i)
        EXPECT_EQ(buffer[i], 0xEE);
    EXPECT_EQ(buffer.back(), 0xEE);
}

TEST(ByteSwapTest, SwapWordsExchangesEachPairAndLeavesAnOddByte)
{
    // A count of 5 swaps two pairs and leaves the fifth byte alone.
    const SwapCase cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {2, {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {5, {2, 1, 4, 3, 5, 6, 7, 8, 9, 10, 11}},
        {11, {2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 11}},
    };
    for (const SwapCase& c : cases) {
        for (const std::size_t offset : {0u, 1u, 3u}) {  // records have fields at odd offsets
            SCOPED_TRACE(testing::Message() << c.count << " bytes at offset " << offset);
            CheckSwap(VMSwapWords, c, offset);
        }
    }
}

TEST(ByteSwapTest, SwapLongsReversesEachQuadAndLeavesAPartialOne)
{
    const SwapCase cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {4, {4, 3, 2, 1, 5, 6, 7, 8, 9, 10, 11}},
        {7, {4, 3, 2, 1, 5, 6, 7, 8, 9, 10, 11}},
        {11, {4, 3, 2, 1, 8, 7, 6, 5, 9, 10, 11}},
    };
    for (const SwapCase& c : cases) {
        for (const std::size_t offset : {0u, 1u, 2u}) {
            SCOPED_TRACE(testing::Message() << c.count << " bytes at offset " << offset);
            CheckSwap(VMSwapLongs, c, offset);
        }
    }
}

TEST(ByteSwapTest, SwappedValuesReadInTheOtherByteOrder)
{
    // On a big-endian host the values read back below would differ, so the test refuses to compile
    // there.
    static_assert(std::endian::native == std::endian::little);
    std::uint8_t record[6] = {0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF};  // written big-endian
    VMSwapWords(record, 2);
    VMSwapLongs(record + 2, 4);
    std::uint16_t word;
    std::uint32_t longValue;
    std::memcpy(&word, record, sizeof word);
    std::memcpy(&longValue, record + 2, sizeof longValue);
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(longValue, 0x89ABCDEFu);

    // Null has no result to compare: the check is that these calls return.
    VMSwapWords(nullptr, 8);
    VMSwapLongs(nullptr, 8);
    VMMirrorFlagWord(nullptr);
}

TEST(ByteSwapTest, MirrorFlagWordMovesStoredBitIToBit15MinusI)
{
    // The stored word as the other platform wrote it: high byte first.
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // For i = 0 the bytes are 00 01, which a little-endian host reads as 0x0100; mirroring
        // must give 0x8000, bit 15.
        const std::uint16_t stored = static_cast<std::uint16_t>(1u << i);
        std::uint8_t bytes[2] = {static_cast<std::uint8_t>(stored >> 8),
                                 static_cast<std::uint8_t>(stored & 0xFF)};
        std::uint16_t word;
        std::memcpy(&word, bytes, sizeof word);
        VMMirrorFlagWord(&word);
        EXPECT_EQ(word, 1u << (15 - i));
    }
}

TEST(ByteSwapTest, MirrorFlagWordTable)
{
    struct Case {
        std::uint16_t in;  // as read on this platform, before conversion
        std::uint16_t out;
    };
    // Each byte keeps its place and has its own eight bits reversed: in 0x1234, 0x12 becomes 0x48
    // and 0x34 becomes 0x2C.
    const Case cases[] = {
        {0x0000, 0x0000},
        {0xFFFF, 0xFFFF},
        {0x0080, 0x0001},
        {0x0001, 0x0080},
        {0x8000, 0x0100},
        {0x0100, 0x8000},
        {0x00F0, 0x000F},
        {0x0003, 0x00C0},  // a two-bit field comes out with its bits reversed
        {0x1234, 0x482C},
        {0xA5C3, 0xA5C3},  // each byte is its own mirror image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.in);
        std::uint16_t word = c.in;
        VMMirrorFlagWord(&word);
        EXPECT_EQ(word, c.out);
    }
}

}  // namespace
