#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

TEST(ScaledArithmeticTest, MulDivTruncatesAndSaturates)
{
    struct Case {
        std::int32_t value, factor, addend, divisor, expected;
    };
    const Case cases[] = {
        {7, 3, 0, 2, 10},
        {-7, 3, 0, 2, -10},  // toward zero, not down
        {-7, 1, 0, -2, 3},
        {2, 1, 0, -3, 0},
        // Rounding is the addend's business: tenths to whole units, half up.
        {25, 1, 5, 10, 3},
        {24, 1, 5, 10, 2},
        {-15, 1, 5, 10, -1},
        // Percentages and thousandths as the spacing code uses them.
        {1234, 85, 50, 100, 1049},
        {1234, 85, 500, 1000, 105},
        // The intermediate is wide: exact results from products far beyond 32 bits.
        {100000, 100000, 0, 100000, 100000},
        {kMax32, kMax32, 0, kMax32, kMax32},
        {kMin32, kMax32, 0, kMax32, kMin32},
        {kMax32, kMax32, -kMax32, kMax32, kMax32 - 1},
        {kMax32, 1, 1, 2, 1073741824},
        // Saturation at both ends.
        {100000, 100000, 0, 1, kMax32},
        {-100000, 100000, 0, 1, kMin32},
        {kMin32, -1, 0, 1, kMax32},
        {kMin32, 1, 0, -1, kMax32},
        {kMin32, kMin32, kMin32, 1, kMax32},
        {kMax32, 1, 1, 1, kMax32},
        {kMin32, 1, -1, 1, kMin32},
        // Divisor 0 saturates by the sign of the whole numerator.
        {5, 7, 0, 0, kMax32},
        {-5, 7, 0, 0, kMin32},
        {0, 7, 0, 0, 0},
        {5, 1, -5, 0, 0},
        {1, 1, -2, 0, kMin32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.value << " x " << c.factor << " + "
                                        << c.addend << ") / " << c.divisor);
        EXPECT_EQ(VMMulDiv(c.value, c.factor, c.addend, c.divisor), c.expected);
    }
}

TEST(ScaledArithmeticTest, WideFormUsesA128BitIntermediate)
{
    struct Case {
        std::int64_t value, factor, addend, divisor, expected;
    };
    const Case cases[] = {
        {-7, 3, 0, 2, -10},
        {7, 1, 1, 2, 4},
        {1000000000000, 1000000000000, 0, 1000000, 1000000000000000000},
        {kMax64, kMax64, 0, kMax64, kMax64},
        {kMin64, kMax64, 0, kMax64, kMin64},
        {kMax64, kMax64, -kMax64, kMax64, kMax64 - 1},  // exact: no low bits dropped
        {kMin64, -1, 0, 1, kMax64},
        {kMin64, kMin64, kMin64, -1, kMin64},
        {kMax64, 2, 0, 1, kMax64},
        {kMax64, 1, 1, 2, std::int64_t{1} << 62},
        {3, 1, 0, 0, kMax64},
        {-3, 1, 0, 0, kMin64},
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.value << " x " << c.factor << " + "
                                        << c.addend << ") / " << c.divisor);
        EXPECT_EQ(VMMulDivWide(c.value, c.factor, c.addend, c.divisor), c.expected);
    }
}

TEST(ScaledArithmeticTest, Round16RoundsHalvesUpAndSaturates)
{
    struct Case {
        std::int32_t value, factor, divisor, addend;
        std::int16_t expected;
    };
    const Case cases[] = {
        // Nearest integer, halves toward +infinity, on both sides of zero.
        {5, 1, 2, 0, 3},
        {-5, 1, 2, 0, -2},
        {2, 1, 4, 0, 1},
        {-2, 1, 4, 0, 0},
        {3, 1, 4, 0, 1},
        {-3, 1, 4, 0, -1},
        {1, 1, 3, 0, 0},
        {2, 1, 3, 0, 1},
        {-1, 1, 3, 0, 0},
        {-2, 1, 3, 0, -1},
        {5, 1, -2, 0, -2},
        {-5, 1, -2, 0, 3},
        // Scaling coordinates: two inches of page units to 96 pixels per inch, plus origin.
        {2880, 96, 1440, 0, 192},
        {2880, 96, 1440, -10, 182},
        {100, 3, 2, 0, 150},
        // Operands beyond 16 bits are fine; only the result is 16 bits.
        {40000, 1, 2, 0, 20000},
        {100000, 100000, 1000000, 0, 10000},
        {kMax32, kMax32, kMax32, 0, 32767},
        // Saturation of the sum.
        {32767, 2, 1, 0, 32767},
        {-32768, 2, 1, 0, -32768},
        {32767, 1, 1, 1, 32767},
        {-32768, 1, 1, -1, -32768},
        {30000, 1, 1, 30000, 32767},
        {kMin32, 1, -1, 0, 32767},
        // Divisor 0: the quotient saturates by the product's sign, then the addend.
        {3, 1, 0, 0, 32767},
        {-3, 1, 0, 0, -32768},
        {3, 1, 0, -100, 32767},
        {0, 5, 0, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " x " << c.factor << " / " << c.divisor
                                        << " + " << c.addend);
        EXPECT_EQ(VMMulDivRound16(c.value, c.factor, c.divisor, c.addend), c.expected);
    }
}

// Limits narrowed by an offset stay at the edge of the 16-bit space: a wrapped sum would
// turn a far-left limit into a far-right one.
TEST(CoordSum, SaturatesInsteadOfWrapping)
{
    struct Case {
        std::int16_t a, b, c, expected;
    };
    const Case cases[] = {
        {100, 20, -5, 115},
        {-32766, -32767, 0, -32768},
        {32766, 32767, 0, 32767},
        {32767, 32767, 32767, 32767},
        {-32768, -32768, -32768, -32768},
        {32767, -32767, 5, 5},
        {30000, 3000, -3000, 30000},   // the middle sum passes the limit, the whole does not
    };
    for (const Case& c : cases)
        EXPECT_EQ(VMCoordSum(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

}  // namespace
