// Tests of the displacement routines: the reflections at the image edges, the gradient tables and
// pair rows, and the random offsets against a model of the run-time generator.
#include "filters/shell/Displacement.h"

#include "platform/crt/Rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lc::shell {
namespace {

TEST(MirrorModulo, FoldsIntoZeroToN) {
    struct Case {
        uint16_t v, n, want;
        const char* what;
    };
    constexpr Case kCases[] = {
        {0, 5, 0, "zero"},
        {4, 5, 4, "below n"},
        {5, 5, 5, "n itself: odd quotient, no remainder"},
        {6, 5, 4, "just past n"},
        {9, 5, 1, "end of the first reflection"},
        {10, 5, 0, "even quotient"},
        {14, 5, 4, "second run upward"},
        {15, 5, 5, "third quotient"},
        {65535, 1000, 465, "largest value"},
        {7, 1, 1, "n of 1, odd quotient"},
        {8, 1, 0, "n of 1, even quotient"},
        {3, 0, 0, "n of 0 has nothing to fold into"},
        {0, 0, 0, "zero over zero"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MirrorModulo(c.v, c.n), c.want);
    }
}

// A source of width x height pixels whose planes hold (x, y, x + y): every sample shows where it
// came from.
std::vector<uint8_t> MakeSource(int32_t width, int32_t height, int32_t planes) {
    std::vector<uint8_t> source(static_cast<size_t>(width) * height * planes);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < planes; ++c)
                source[(static_cast<size_t>(y) * width + x) * planes + c] =
                    static_cast<uint8_t>(c == 0 ? x : c == 1 ? y : x + y);
    return source;
}

struct Bounce {
    int16_t v;
    int16_t want;
    const char* what;
};

// Sides of 5 (last index 4) and 3 (last index 2).
constexpr Bounce kSampleX[] = {
    {4, 4, "last index"},       {5, 3, "n"},           {8, 0, "2 (n - 1)"},
    {9, 1, "past 2 (n - 1)"},   {12, 4, "3 (n - 1)"},  {-1, 0, "negative"},
    {-300, 0, "far negative"},  {32767, 1, "largest"}, {2, 2, "inside"},
};
constexpr Bounce kSampleY[] = {
    {2, 2, "last index"},  {3, 1, "n"},         {4, 0, "2 (n - 1)"},
    {5, 1, "past"},        {6, 2, "3 (n - 1)"}, {-1, 0, "negative"},
    {32767, 1, "largest"}, {0, 0, "inside"},    {1, 1, "inside"},
};

TEST(DisplacedSampleRow, BouncesCoordinatesBackAndForth) {
    for (int32_t planes : {1, 3}) {
        SCOPED_TRACE(planes);
        const std::vector<uint8_t> source = MakeSource(5, 3, planes);
        const int32_t count = static_cast<int32_t>(std::size(kSampleX));
        std::vector<int16_t> pairs;
        for (int32_t i = 0; i < count; ++i) {
            pairs.push_back(kSampleX[i].v);
            pairs.push_back(kSampleY[i].v);
        }
        std::vector<uint8_t> out(count * planes, 0xee);
        DisplacedSampleRow(pairs.data(), out.data(), source.data(), count, 5, 3, planes);
        for (int32_t i = 0; i < count; ++i) {
            SCOPED_TRACE(std::string(kSampleX[i].what) + " / " + kSampleY[i].what);
            EXPECT_EQ(out[i * planes], kSampleX[i].want);
            if (planes == 3) {
                EXPECT_EQ(out[i * planes + 1], kSampleY[i].want);
                EXPECT_EQ(out[i * planes + 2], kSampleX[i].want + kSampleY[i].want);
            }
        }
    }
}

// One pixel wide or high there is nowhere to bounce: every coordinate on that side is 0.
TEST(DisplacedSampleRow, OnePixelSideSamplesItsOnlyPixel) {
    const std::vector<uint8_t> source = MakeSource(1, 4, 3);
    const int16_t pairs[] = {0, 3, 1, 2, 7, 5, -2, 0};
    std::vector<uint8_t> out(12);
    DisplacedSampleRow(pairs, out.data(), source.data(), 4, 1, 4, 3);
    // y: 3 stays, 2 stays, 5 bounces to 1, 0 stays; x is always 0.
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 3, 3, 0, 2, 2, 0, 1, 1, 0, 0, 0}));
}

TEST(DisplacedCopyRow, ReflectsOnceAndSticksBeyond) {
    // Width 5 (last index 4), height 5: five pairs a row.
    struct Case {
        int16_t v;
        uint8_t want;
        const char* what;
    };
    constexpr Case kCases[] = {
        {4, 4, "last index"},         {5, 3, "one past"},        {8, 0, "2 (n - 1)"},
        {9, 4, "beyond the reflection"}, {-1, 1, "one below"}, {-4, 4, "-(n - 1)"},
        {-5, 0, "beyond below"},      {0, 0, "first"},           {32767, 4, "largest"},
        {-32768, 0, "smallest"},
    };
    const std::vector<uint8_t> source = MakeSource(5, 5, 3);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The case on x of pixel 0 and on y of pixel 1; the other coordinates stay inside.
        const int16_t pairs[] = {c.v, 2, 1, c.v, 2, 2, 3, 3, 4, 4};
        std::vector<uint8_t> out(15, 0xee);
        DisplacedCopyRow(pairs, out.data(), source.data(), 5, 5, 3);
        EXPECT_EQ(out[0], c.want);
        EXPECT_EQ(out[1], 2);
        EXPECT_EQ(out[3], 1);
        EXPECT_EQ(out[4], c.want);
        EXPECT_EQ(out[12], 4);
        EXPECT_EQ(out[14], 8);
    }
}

TEST(Displacement, WritesNothingWithoutAnImage) {
    const std::vector<uint8_t> source = MakeSource(4, 4, 1);
    const int16_t pairs[] = {1, 1, 2, 2};
    std::vector<uint8_t> out(2, 0xee);
    DisplacedSampleRow(pairs, out.data(), source.data(), 2, 0, 4, 1);
    DisplacedSampleRow(pairs, out.data(), source.data(), 2, 4, -1, 1);
    DisplacedSampleRow(pairs, out.data(), nullptr, 2, 4, 4, 1);
    DisplacedCopyRow(pairs, out.data(), source.data(), 0, 4, 1);
    DisplacedCopyRow(nullptr, out.data(), source.data(), 2, 4, 1);
    DisplacedCopyRow(pairs, out.data(), source.data(), 2, 4, 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xee, 0xee}));
}

TEST(BuildGradientOffsetTables, ScalesXByTheSecondArgument) {
    std::vector<int16_t> x(511, -9), y(511, -9);
    BuildGradientOffsetTables(101, 512, x.data(), y.data());
    struct Case {
        int32_t index;
        int16_t wantX;  // n - 1 = 511
        int16_t wantY;  // n - 1 = 100
        const char* what;
    };
    constexpr Case kCases[] = {
        {255, 0, 0, "no difference"},
        {254, 128, 25, "difference -1: a quarter turn, 127.75 + 0.5 and 25 + 0.5"},
        {256, 384, 76, "difference +1: -127.25 and -24.5 truncate toward zero, n - 1 added"},
        {0, 1, 0, "difference -255: 0.638 + 0.5 and 0.125 + 0.5"},
        {510, 0, 0, "difference +255: -0.138 and 0.375 truncate to 0, not negative"},
        {253, 75, 15, "difference -2: atan(1/2) x 511 / pi = 75.41"},
        {257, 437, 86, "difference +2: -75.41 + 0.5 truncates to -74, n - 1 added"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(x[c.index], c.wantX);
        EXPECT_EQ(y[c.index], c.wantY);
    }
}

// A two-row window of four pixels: rows 13 and 14 of a cache whose top is row 10, so row 13 sits
// in slot 1 and row 14 in slot 0. Tables that show the index they were read at.
struct GradientFixture {
    std::vector<uint8_t> row13 = {5, 5, 5, 9, 2, 9};  // pad 1, mirrored: 5 | 5 5 9 2 | 9
    std::vector<uint8_t> row14 = {7, 5, 7, 9, 0, 9};  // 7 | 5 7 9 0 | 9
    const uint8_t* slots[2] = {row14.data(), row13.data()};
    std::vector<int16_t> tableX, tableY;
    GradientFixture() {
        for (int16_t i = 0; i < 511; ++i) {
            tableX.push_back(static_cast<int16_t>(1000 + i));
            tableY.push_back(static_cast<int16_t>(2000 + i));
        }
    }
};

TEST(GradientOffsetRow, ComparesWithTheRightNeighbourAndTheRowBelow) {
    GradientFixture f;
    std::vector<int16_t> pairs(8, -1);
    GradientOffsetRow(f.slots, 10, 14, 4, 1, f.tableX.data(), f.tableY.data(), pairs.data());
    const std::vector<int16_t> want = {
        0,    3,     // equal to the right neighbour and to the pixel below: own column, row 3
        1251, 2253,  // 5 - 9 = -4, 5 - 7 = -2
        1262, 3,     // 9 - 2 = 7, equal below
        1248, 2257,  // the right neighbour mirrors column 2: 2 - 9 = -7; 2 - 0 = 2
    };
    EXPECT_EQ(pairs, want);
}

TEST(GradientPairRow, ComparesWithTheLeftNeighbourAndTheOtherRow) {
    GradientFixture f;
    std::vector<int16_t> pairs(8, -1);
    GradientPairRow(f.slots, 10, 14, 4, 1, 20, 4, f.tableX.data(), f.tableY.data(),
                    pairs.data());
    const std::vector<int16_t> want = {
        20,   9,     // the left neighbour mirrors column 1: equal; equal below: row 13 - 4
        21,   2253,  // equal to the left; 5 - 7 = -2
        1259, 9,     // 9 - 5 = 4; equal below
        1248, 2257,  // 2 - 9 = -7; 2 - 0 = 2
    };
    EXPECT_EQ(pairs, want);
}

TEST(GradientOffsetRow, WritesNothingWithoutAPad) {
    GradientFixture f;
    std::vector<int16_t> pairs(8, -1);
    GradientOffsetRow(f.slots, 10, 14, 4, 0, f.tableX.data(), f.tableY.data(), pairs.data());
    GradientPairRow(f.slots, 10, 14, 4, 1, 0, 0, nullptr, f.tableY.data(), pairs.data());
    EXPECT_EQ(pairs, std::vector<int16_t>(8, -1));
}

// The run-time generator, modelled here from its published recurrence.
struct GeneratorModel {
    uint32_t state = 1;
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
};

TEST(RandomOffsetsRow, DrawsXThenYAroundThePixel) {
    std::vector<uint8_t> amplitudes(256);
    for (int32_t i = 0; i < 256; ++i)
        amplitudes[i] = static_cast<uint8_t>((i * 7) % 23);
    struct Case {
        int32_t row;
        int32_t limit;
        const char* what;
    };
    constexpr Case kCases[] = {
        {5, 30, "pinned at both ends"},
        {0, 32767, "row 0"},
        {12, 1000, "wide limit"},
        {3, -4, "negative limit pins everything to 0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CrtSrand(1);
        GeneratorModel model;
        const int32_t count = 40;
        std::vector<int16_t> pairs(count * 2);
        RandomOffsetsRow(pairs.data(), c.row, count, amplitudes.data(), c.limit);
        const int32_t high = std::max(c.limit, 0);
        for (int32_t i = 0; i < count; ++i) {
            const int bx = model.Next();
            const int by = model.Next();
            const int32_t x = bx % 2 == 0 ? i - amplitudes[bx >> 9] : i + amplitudes[bx >> 9];
            const int32_t y =
                by % 2 == 0 ? c.row - amplitudes[by >> 9] : c.row + amplitudes[by >> 9];
            ASSERT_EQ(pairs[2 * i], std::clamp(x, 0, high)) << "pixel " << i;
            ASSERT_EQ(pairs[2 * i + 1], std::clamp(y, 0, high)) << "pixel " << i;
        }
        EXPECT_EQ(CrtRand(), model.Next()) << "two draws a pixel, no more";
    }
}

}  // namespace
}  // namespace lc::shell
