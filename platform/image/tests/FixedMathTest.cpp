/*
 * Checks the 16.16 fixed-point routines, where 0x10000 stands for 1.0, against tables of exact
 * answers and then against extended-precision arithmetic. The tables pin down the edges: halves
 * round away from zero, results out of range stop at the nearest 32-bit limit, and a zero divisor
 * or a NaN has an answer of its own. The last test covers the ground between with 20,000 generated
 * operand pairs, the same ones on each run. The tests share no state and can run in any order.
 */
#include "platform/image/ImageLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct BinaryCase {
    std::int32_t a, b, expected;
    const char* what;
};

TEST(ImageFixedMath, MultipliesIn16Dot16)
{
    // The raw product carries 32 fraction bits and must lose 16: 0x18000 squared is 9,663,676,416,
    // and divided by 65,536 that is 147,456, or 0x24000, which is 2.25.
    constexpr BinaryCase kCases[] = {
        {0x10000, 0x10000, 0x10000, "one times one"},
        {0x18000, 0x18000, 0x24000, "1.5 squared"},
        {-0x18000, 0x18000, -0x24000, "negative factor"},
        {0x20000, 0x10001, 0x20002, "exact small step"},
        {1, 0x8000, 1, "half a unit rounds away from zero"},
        {-1, 0x8000, -1, "negative half a unit rounds away from zero"},
        {1, 0x7FFF, 0, "just under half a unit rounds down"},
        {0x7FFFFFFF, 0x20000, kMax, "overflow saturates high"},
        {kMin, 0x20000, kMin, "overflow saturates low"},
        {kMin, kMin, kMax, "most negative squared saturates high"},
    };
    for (const BinaryCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SlowFixMult(c.a, c.b), c.expected);
    }
}

TEST(ImageFixedMath, DividesIn16Dot16)
{
    // The dividend is scaled by 65,536 first: one third is 65,536 * 65,536 / 196,608 = 21,845.33,
    // so 21,845, while two thirds is 43,690.67 and goes up to 43,691.
    constexpr BinaryCase kCases[] = {
        {0x10000, 0x20000, 0x8000, "one half"},
        {0x10000, 0x30000, 21845, "one third rounds down"},
        {0x20000, 0x30000, 43691, "two thirds rounds up"},
        {-0x10000, 0x30000, -21845, "negative dividend"},
        {0x10000, -0x30000, -21845, "negative divisor"},
        {-0x20000, -0x30000, 43691, "both negative"},
        {1, 0x20000, 1, "half a unit rounds away from zero"},
        {0x10000, 0, kMax, "zero divisor, positive dividend"},
        {0, 0, kMax, "zero by zero"},
        {-1, 0, kMin, "zero divisor, negative dividend"},
        {0x7FFFFFFF, 1, kMax, "overflow saturates high"},
        {kMin, 1, kMin, "overflow saturates low"},
        {kMin, -0x10000, kMax, "most negative by minus one saturates"},
    };
    for (const BinaryCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SlowFixDiv(c.a, c.b), c.expected);
    }
}

TEST(ImageFixedMath, ConvertsBetweenFixedAndDouble)
{
    EXPECT_EQ(MyFix2X(0x10000), 1.0);
    EXPECT_EQ(MyFix2X(-0x8000), -0.5);
    EXPECT_EQ(MyFix2X(1), 1.0 / 65536.0);
    EXPECT_EQ(MyFix2X(kMin), -32768.0);

    struct ToFixedCase {
        double value;
        std::int32_t expected;
        const char* what;
    };
    // The values are scaled by 65,536 before rounding, so 1.5 / 65536 becomes exactly 1.5 units
    // and rounds to 2.
    const ToFixedCase kCases[] = {
        {1.0, 0x10000, "one"},
        {-2.25, -0x24000, "negative"},
        {1.5 / 65536.0, 2, "half a unit rounds away from zero"},
        {-1.5 / 65536.0, -2, "negative half a unit rounds away from zero"},
        {1e20, kMax, "too large saturates"},
        {-1e20, kMin, "too small saturates"},
        {std::numeric_limits<double>::infinity(), kMax, "infinity"},
        {std::numeric_limits<double>::quiet_NaN(), 0, "not a number"},
    };
    for (const ToFixedCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MyX2Fix(c.value), c.expected);
    }
    // A double has 53 bits of mantissa and dividing by 65,536 changes only the exponent, so even
    // the two limits must come back unchanged.
    for (std::int32_t v : {0, 1, -1, 0x12345678, kMin, kMax}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(MyX2Fix(MyFix2X(v)), v) << "16.16 survives a round trip through double";
    }
}

// The integer answers agree with the same arithmetic in long double (64-bit mantissa),
// rounded, to within one unit, over a spread of operands of every magnitude.
TEST(ImageFixedMath, AgreesWithExtendedPrecisionWithinOneUnit)
{
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        const std::uint32_t high = state;
        state = state * 1103515245u + 12345u;
        // Vary the magnitude so small and large operands both occur.
        return static_cast<std::int32_t>((high ^ (state >> 16)) >> (state % 24));
    };
    for (int i = 0; i < 20000; ++i) {
        // The two low bits of i switch the negation of each operand, so four steps go through the
        // four combinations.
        const std::int32_t a = (i & 1) ? next() : -next();
        const std::int32_t b = (i & 2) ? next() : -next();
        const long double product = std::round(static_cast<long double>(a) * b / 65536.0L);
        // Beyond this range the routines saturate, so the wide result is no longer comparable.
        if (std::fabs(product) < 2147483647.0L) {
            EXPECT_LE(std::fabs(SlowFixMult(a, b) - product), 1.0L) << a << " * " << b;
        }
        // A zero divisor has fixed answers, held by the division table above.
        if (b != 0) {
            const long double quotient = std::round(static_cast<long double>(a) * 65536.0L / b);
            if (std::fabs(quotient) < 2147483647.0L) {
                EXPECT_LE(std::fabs(SlowFixDiv(a, b) - quotient), 1.0L) << a << " / " << b;
            }
        }
    }
}

}  // namespace
