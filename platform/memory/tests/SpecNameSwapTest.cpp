/*
 * Checks the in-place conversion of a file spec between the two platforms' layouts, which
 * exchanges the two mark bytes, keeps the flag, type and path, and zeroes the remaining fields.
 * ForeignSpec builds the input with non-zero bytes wherever clearing is expected, and the tests
 * run VMSwapSpecName over copies of it, at several offsets and several times in a row.
 */
#include "platform/memory/SpecNameSwap.h"

#include "platform/memory/FileSpec.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kSpecSize = sizeof(_FILESPEC);
constexpr std::uint8_t kGuard = 0xEE;

// A spec as the other platform stores it: mark -98 big-endian, flag 0x08, type "G65", a path,
// and something in every field the conversion must clear.
Bytes ForeignSpec()
{
    Bytes spec(kSpecSize, 0);
    spec[0] = 0xFF;  // -98 = 0xFF9E, high byte first
    spec[1] = 0x9E;
    for (std::size_t at = 2; at < 6; ++at)
        spec[at] = static_cast<std::uint8_t>(0xA0 + at);
    spec[6] = kSpecAlreadyOpen;
    spec[7] = 0x77;
    std::memcpy(&spec[8], "G65", 4);
    for (std::size_t at = 12; at < 16; ++at)
        spec[at] = static_cast<std::uint8_t>(0xB0 + at);
    const char path[] = "/home/user/brochure.g65";
    std::memcpy(&spec[16], path, sizeof path);
    // Stored modulo 256, so byte 276 holds 20 and the ones after it count up from there; none is
    // zero, which makes a missed clearing visible.
    for (std::size_t at = 276; at < kSpecSize; ++at)
        spec[at] = static_cast<std::uint8_t>(at);
    return spec;
}

TEST(SpecNameSwapTest, ExchangesTheMarkKeepsNameBytesAndClearsTheRest)
{
    const Bytes foreign = ForeignSpec();
    for (const std::size_t offset : {0u, 1u, 2u}) {  // records hold specs at even and odd offsets
        SCOPED_TRACE(testing::Message() << "spec at offset " << offset);
        // Guard bytes stand before the spec (none at offset 0) and one stands after it, so a write
        // outside the spec shows up.
        Bytes buffer(offset + kSpecSize + 1, kGuard);
        std::memcpy(buffer.data() + offset, foreign.data(), kSpecSize);
        VMSwapSpecName(buffer.data() + offset);

        const std::uint8_t* spec = buffer.data() + offset;
        std::int16_t mark;
        // Copied out because at offset 1 the mark is not aligned for a direct 16-bit read.
        std::memcpy(&mark, spec, sizeof mark);
        EXPECT_EQ(mark, kFileSpecMark);
        EXPECT_EQ(spec[6], kSpecAlreadyOpen);
        EXPECT_EQ(std::memcmp(spec + 8, "G65", 4), 0);
        EXPECT_EQ(std::memcmp(spec + 16, foreign.data() + 16, kFileSpecPathSize), 0);
        for (const std::size_t at : {2u, 5u, 7u, 12u, 15u, 276u, 279u, 280u, 284u, 288u, 291u})
            EXPECT_EQ(spec[at], 0) << "byte " << at;
        for (std::size_t i = 0; i < offset; ++i)
            EXPECT_EQ(buffer[i], kGuard);
        EXPECT_EQ(buffer.back(), kGuard);
    }
}

TEST(SpecNameSwapTest, TwiceRestoresASpecWhoseClearedFieldsAreZero)
{
    Bytes spec = ForeignSpec();
    VMSwapSpecName(spec.data());
    const Bytes once = spec;
    // The first call cleared the fields, so from here on just the mark changes: the second call
    // brings back FF 9E, the third the state saved in once.
    VMSwapSpecName(spec.data());
    EXPECT_EQ(spec[0], 0xFF);
    EXPECT_EQ(spec[1], 0x9E);
    VMSwapSpecName(spec.data());
    EXPECT_EQ(spec, once);
}

TEST(SpecNameSwapTest, NullDoesNothing)
{
    VMSwapSpecName(nullptr);
}

}  // namespace
