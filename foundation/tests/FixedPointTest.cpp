/*
 * Checks fixed-point arithmetic, angle constants, lookup tables and trigonometric functions
 * against hand-worked values and the C library. Numbers are 32-bit integers with an implied binary
 * point: Real has 16 fraction bits, RealFactor 20 and RealFrac 30. Sine, cosine and arctangent
 * depend on a mode shared by the whole process, where 0 selects the tables and 1 the C library.
 * Trigonometry tests therefore set the mode before calculating, and their fixture restores the
 * earlier one.
 */
#include "foundation/FixedPoint.h"
#include "foundation/FixPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// Half a turn on the program's angle scale, 205888 / 65536, slightly more than pi. Multiplying an
// angle by pi and dividing by this value turns it into true radians.
constexpr double kProgramPi = 3.1416015625;   // kRealPi / 65536

TEST(FixedPointPrimitives, MulShiftTruncatesTowardZeroAndKeepsLow32Bits)
{
    struct Case {
        std::int32_t a, b;
        int n;
        std::int32_t out;
        const char* what;
    };
    // The expected result is a * b / 2^n with the fraction dropped, cut to 32 bits. For -3 * 1 and
    // n = 1 that is -1.5 and so -1, where a plain arithmetic right shift would give -2. kMin *
    // kMin is 2^62; shifted by 31 it leaves 2^31, whose 32 bits read as kMin.
    constexpr Case kCases[] = {
        {-3, 1, 1, -1, "-1.5 truncates toward zero"},
        {3, 1, 1, 1, "1.5 truncates toward zero"},
        {0x10000, 0x10000, 16, 0x10000, "one times one in 16.16"},
        {-0x18000, 0x20000, 16, -0x30000, "negative product"},
        {7, 3, 0, 21, "no shift"},
        {kMin, kMin, 31, kMin, "2^31 keeps its low 32 bits"},
        {kMax, kMax, 62, 0, "everything shifted out"},
        {0x40000000, 4, 0, 0, "2^32 keeps its low 32 bits"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MulShiftFix(c.a, c.b, c.n), c.out);
    }
}

TEST(FixedPointPrimitives, DivShiftTruncatesAndAnswersZeroForZeroDivisor)
{
    struct Case {
        std::int32_t a, b;
        int n;
        std::int32_t out;
        const char* what;
    };
    // The expected result is a * 2^n / b, truncated toward zero and cut to 32 bits: 65536 / 3 =
    // 21845.33 gives 21845, and the negative case gives -21845. A zero divisor answers 0 instead
    // of trapping.
    constexpr Case kCases[] = {
        {5, 0, 16, 0, "zero divisor"},
        {0x10000, 0x20000, 16, 0x8000, "one half"},
        {1, 3, 16, 21845, "one third truncates"},
        {-1, 3, 16, -21845, "negative truncates toward zero"},
        {2, -3, 16, -43690, "negative divisor"},
        {0x10000, 1, 16, 0, "2^32 keeps its low 32 bits"},
        {kMin, -1, 31, 0, "2^62 keeps its low 32 bits"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DivShiftFix(c.a, c.b, c.n), c.out);
    }
}

TEST(FixedPointPrimitives, RoundShiftRoundsHalvesUp)
{
    struct Case {
        std::int32_t a;
        int n;
        std::int32_t out;
        const char* what;
    };
    // For positive n the results equal adding half of 2^n and shifting right with rounding down:
    // -6 with n = 2 gives (-6 + 2) >> 2 = -1, and -7 gives (-7 + 2) >> 2 = -2. Ties thus go up,
    // not away from zero. The kMax case fails if that sum is made in 32 bits. A negative n shifts
    // left by -n.
    constexpr Case kCases[] = {
        {-3, 1, -1, "-1.5 rounds up to -1"},
        {3, 1, 2, "1.5 rounds up to 2"},
        {5, 2, 1, "1.25 rounds down"},
        {6, 2, 2, "1.5 rounds up"},
        {-6, 2, -1, "-1.5 rounds up"},
        {-7, 2, -2, "-1.75 rounds down"},
        {kMax, 1, 0x40000000, "no overflow at the top"},
        {kMin, 31, -1, "most negative"},
        {1234, 0, 1234, "no shift"},
        {1, -4, 16, "left shift"},
        {-1, -4, -16, "left shift of a negative value"},
        {0x40000000, -2, 0, "left shift keeps the low 32 bits"},
        {kMin, 40, 0, "shifted out to the right"},
        {kMax, -40, 0, "shifted out to the left"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RoundShiftFix(c.a, c.n), c.out);
    }
}

TEST(FixedPointOperators, PlaceTheBinaryPointByType)
{
    // The operand's type decides how many fraction bits are shifted out, so the product is again a
    // Real: 0x20000 * 0x180000 = 3 * 2^36, and shifting by 20 leaves 3 * 2^16 = 0x30000.
    EXPECT_EQ(0x20000 * RealFactor{0x180000}, 0x30000) << "2.0 * 1.5";
    EXPECT_EQ(RealFactor{0x180000} * 0x20000, 0x30000) << "the order does not matter";
    EXPECT_EQ(RealFactor{-0x80000} * 0x30000, -0x18000) << "3.0 * -0.5";
    EXPECT_EQ(kFracOne * 0x12345, 0x12345);
    EXPECT_EQ(0x30000 * RealFrac{0x20000000}, 0x18000) << "3.0 * 0.5";
    EXPECT_EQ(RealFrac{-0x20000000} * 0x30000, -0x18000);
    // Dividing a RealFrac by a Real keeps 30 fraction bits: 2^29 * 2^16 / 2^17 = 2^28, which is
    // 0.25.
    EXPECT_EQ(RealFrac{0x20000000} / 0x20000, RealFrac{0x10000000}) << "0.5 / 2.0";
    EXPECT_EQ(0x10000 / RealFrac{0x20000000}, 0x20000) << "1.0 / 0.5";
    EXPECT_EQ(0x10000 / RealFrac{0}, 0) << "zero divisor";
    // Two Reals give a ratio with 30 fraction bits: 2^16 * 2^30 / 2^17 = 2^29.
    EXPECT_EQ(FracRatio(0x10000, 0x20000), RealFrac{0x20000000}) << "one half";
    EXPECT_EQ(FracRatio(-0x30000, 0x40000), RealFrac{-0x30000000}) << "minus three quarters";
    EXPECT_EQ(FracRatio(1, 0), RealFrac{0});
}

TEST(FixedPointAngles, ConstantsAreTheProgramsRoundings)
{
    EXPECT_EQ(kRealHalfPi, std::lround(std::numbers::pi / 2 * 65536.0));
    // Pi is the doubled half, not rounded by itself: pi/2 rounds to 102944 and twice that is
    // 205888, while pi alone would round to 205887. The doubled rounding error is why the next
    // check allows almost a whole unit.
    EXPECT_EQ(kRealPi, 2 * kRealHalfPi);
    EXPECT_LT(std::fabs(kRealPi - std::numbers::pi * 65536.0), 1.0);
    EXPECT_EQ(kRealTwoPi, 2 * kRealPi);
}

TEST(FixedPointAngles, NormalizeAngleByWholeTurns)
{
    struct Case {
        Real in, out;
        const char* what;
    };
    // A whole turn is 411776, and both ends of the range are kept, so 205888 and -205888 stay
    // distinct although they name the same direction. One unit further takes off a turn: 205889 -
    // 411776 = -205887.
    constexpr Case kCases[] = {
        {0, 0, "zero"},
        {205888, 205888, "pi stays"},
        {205889, -205887, "just above pi"},
        {-205888, -205888, "minus pi stays"},
        {-205889, 205887, "just below minus pi"},
        {3 * 411776 + 5, 5, "three turns"},
        {-3 * 411776 - 5, -5, "three turns back"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NormalizeAngle(c.in), c.out);
    }
    for (Real extreme : {kMax, kMin}) {
        SCOPED_TRACE(extreme);
        const Real normal = NormalizeAngle(extreme);
        EXPECT_LE(normal, kRealPi);
        EXPECT_GE(normal, -kRealPi);
        // Widened to 64 bits because kMax less a negative angle, or kMin less a positive one,
        // would overflow 32. A zero remainder shows that only whole turns were removed.
        EXPECT_EQ((std::int64_t{extreme} - normal) % kRealTwoPi, 0);
    }
}

// The table entries are recomputed with the C library's sine: the program's angle scale
// takes 3.1416015625 as pi.
TEST(FixedPointTables, SineTableMatchesTheCLibrary)
{
    for (int i = 0; i < kSineTableSize; ++i) {
        SCOPED_TRACE(i);
        // Entry i belongs to the angle i / 256 on the program's scale, converted here to true
        // radians. The work is done in long double because floor turns even a tiny error across an
        // integer into a different entry.
        const long double angle = std::numbers::pi_v<long double> * (i / 256.0L) / kProgramPi;
        const long double expected = std::floor(std::ldexp(std::sin(angle), 31));
        EXPECT_EQ(kSineTable[i], static_cast<std::int32_t>(expected));
    }
    // Literal entries pin the table without relying on the C library. Entry 1 lies a little below
    // 2^31 / 256 = 8388608, as a sine lies below its angle.
    EXPECT_EQ(kSineTable[1], 8388562);
    EXPECT_EQ(kSineTable[402], 2147483392);
    EXPECT_EQ(kSineTable[511], 1956182356);
}

TEST(FixedPointTables, ArctangentPolynomialMatchesTheCLibrary)
{
    constexpr double kNodes[kAtanNodeCount] = {0,   0.0001, 0.0005, 0.001, 0.01,
                                               0.1, 0.3,    0.5,    0.7,   0.9};
    for (int i = 0; i < kAtanNodeCount; ++i) {
        SCOPED_TRACE(i);
        // Nodes carry 25 fraction bits, truncated: 0.5 is 16777216 and 0.0001 is 3355.
        EXPECT_EQ(kAtanNodes[i], static_cast<std::int32_t>(std::trunc(kNodes[i] * 33554432.0)));
    }
    // The Newton form evaluated in double stays within 3.7e-6 of atan over 0..1, which one
    // wrong digit in any coefficient would break.
    double worst = 0;
    for (int k = 0; k <= 4096; ++k) {
        const double t = k / 4096.0;
        // Evaluation starts at the last coefficient and works down, multiplying by the distance to
        // node i and adding coefficient i. There is one more coefficient than there are nodes, so
        // index kAtanNodeCount is valid here but not for kAtanNodes.
        double d = kAtanCoefficients[kAtanNodeCount] / 33554432.0;
        for (int i = kAtanNodeCount - 1; i >= 0; --i)
            d = d * (t - kAtanNodes[i] / 33554432.0) + kAtanCoefficients[i] / 33554432.0;
        worst = std::max(worst, std::fabs(d - std::atan(t)));
    }
    EXPECT_LT(worst, 3.7e-6);
}

// Each test leaves the trigonometry in the mode it found.
class Trigonometry : public ::testing::Test {
protected:
    void SetUp() override { m_saved = TrigMode(); }
    void TearDown() override { _FPTrigInit(m_saved); }

private:
    std::uint8_t m_saved = 0;
};

using TableTrigonometry = Trigonometry;
using LibraryTrigonometry = Trigonometry;

// Both suite names are aliases of one fixture, so the _FPTrigInit call in a test's body decides
// which path runs, not the suite it belongs to.
TEST_F(TableTrigonometry, ModeByteIsTheLowByte)
{
    _FPTrigInit(1);
    EXPECT_EQ(TrigMode(), 1);
    // 256 is 0x100 with a low byte of 0, so it selects the tables although it is not zero.
    _FPTrigInit(256);
    EXPECT_EQ(TrigMode(), 0) << "only the low byte counts";
    _FPTrigInit(-1);
    EXPECT_EQ(TrigMode(), 0xFF);
    _FPTrigInit(0);
    EXPECT_EQ(TrigMode(), 0);
}

TEST_F(TableTrigonometry, ExactAtTheTableEndsAndQuadrants)
{
    _FPTrigInit(0);
    constexpr std::int32_t kOne30 = 1 << 30;
    struct Case {
        Real angle;
        std::int32_t sine, cosine;
        const char* what;
    };
    // kRealHalfPi is 102944 = 402.125 * 256, so a quarter turn falls between table points 402 and
    // 403. The answer must still be exactly 1.0, which is 1 << 30 here, and the cosine exactly 0.
    constexpr Case kCases[] = {
        {0, 0, kOne30, "zero"},
        {kRealHalfPi, kOne30, 0, "pi/2 is exactly 1.0"},
        {kRealPi, 0, -kOne30, "pi"},
        {3 * kRealHalfPi, -kOne30, 0, "3 pi/2"},
        {kRealTwoPi, 0, kOne30, "a whole turn"},
        {-kRealHalfPi, -kOne30, 0, "negative angles add whole turns"},
        {-kRealTwoPi, 0, kOne30, "minus a whole turn"},
        {5 * kRealTwoPi + kRealHalfPi, kOne30, 0, "several turns"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RealSin(c.angle).raw, c.sine);
        EXPECT_EQ(RealCos(c.angle).raw, c.cosine);
    }
    // A table point at 16 fraction bits is i * 256; its sine is the entry rounded to 30 bits.
    for (int i : {1, 2, 255, 256, 401, 402}) {
        SCOPED_TRACE(i);
        // Point 402 is the last one before the quarter turn: 402 * 256 = 102912, just under
        // 102944.
        EXPECT_EQ(RealSin(i * 256).raw, RoundShiftFix(kSineTable[i], 1));
    }
    // The second argument gives the angle's fraction bits and the third the result's. Shifting
    // pi/2 left by 4 makes 20 of them, and 1.0 with 16 is 0x10000.
    EXPECT_EQ(FixSin(kRealHalfPi << 4, 20, 16), 0x10000) << "other formats";
    EXPECT_EQ(FixCos(0, 8, 12), 0x1000);
}

TEST_F(TableTrigonometry, FollowsTheCLibraryOnTheProgramsAngleScale)
{
    _FPTrigInit(0);
    // The table path reads an angle on the program's scale (kRealPi is half a turn). Straight
    // lines between table points 1/256 apart err by up to (1/256)^2 / 8 = 1.9e-6, and the
    // step within a cell is truncated to 256 units of 31 bits.
    constexpr double kTolerance = 2.1e-6 * (1 << 30);
    // The step 97 shares no factor with the 256 units of a table cell, so the samples fall at
    // changing places within the cells. The range takes in negative angles and more than one whole
    // turn each way.
    for (Real angle = -3 * kRealPi; angle <= 3 * kRealPi; angle += 97) {
        SCOPED_TRACE(angle);
        const double turned = angle / 65536.0 * std::numbers::pi / kProgramPi;
        EXPECT_NEAR(RealSin(angle).raw, std::sin(turned) * (1 << 30), kTolerance);
        EXPECT_NEAR(RealCos(angle).raw, std::cos(turned) * (1 << 30), kTolerance);
    }
    // Just below pi/2 the interpolation runs down from the peak entry, so only pi/2 itself
    // reaches 1.0.
    EXPECT_LT(RealSin(kRealHalfPi - 1).raw, 1 << 30);
    EXPECT_LT(RealSin(kRealHalfPi + 1).raw, 1 << 30);
}

TEST_F(TableTrigonometry, ArctangentFollowsTheCLibrary)
{
    _FPTrigInit(0);
    // 3.6e-6 from the polynomial; above 1.0 another 4.5e-6 from the rounded pi/2 and up to
    // 2^-16 from 1/x, which is taken with 16 fraction bits.
    constexpr double kTolerance = (3.6e-6 + 4.5e-6 + 1.0 / 65536) * (1 << 24);
    for (std::int32_t x = -8 * 0x10000; x <= 8 * 0x10000; x += 331) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(FixAtan(x, 16, 24), std::atan(x / 65536.0) * (1 << 24), kTolerance);
    }
    EXPECT_EQ(FixAtan(0, 16, 16), 0);
    // -2^31 has no positive counterpart in 32 bits, so this input is expected to mirror the answer
    // for kMax.
    EXPECT_EQ(FixAtan(kMin, 16, 16), -FixAtan(kMax, 16, 16)) << "most negative taken as most positive";
}

TEST_F(TableTrigonometry, Atan2CoversEveryQuadrant)
{
    _FPTrigInit(0);
    struct Case {
        Real y, x;
        double expected;   // radians
        const char* what;
    };
    // In the last two cases the ratio 0x10000 / 1 would be 2^32 with 16 fraction bits. Its low 32
    // bits are 0, so wrapping would give an angle near 0 or pi instead of a quarter turn.
    const Case kCases[] = {
        {0, 0x10000, 0.0, "positive x axis"},
        {0x10000, 0x10000, std::numbers::pi / 4, "first quadrant"},
        {0x10000, -0x10000, 3 * std::numbers::pi / 4, "second quadrant"},
        {-0x10000, -0x10000, -3 * std::numbers::pi / 4, "third quadrant"},
        {-0x10000, 0x10000, -std::numbers::pi / 4, "fourth quadrant"},
        {0x30000, 0x10000, std::atan2(3.0, 1.0), "steeper than 1"},
        {0x10000, 1, std::numbers::pi / 2, "nearly vertical: the ratio saturates, not wraps"},
        {-0x10000, 1, -std::numbers::pi / 2, "nearly vertical, downward"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Two units are about 3e-5 radians.
        EXPECT_NEAR(RealAtan2(c.y, c.x), c.expected * 65536.0, 2.0);
    }
    // On the axes the answers are the program's own angles, exactly.
    EXPECT_EQ(RealAtan2(0, 0), kRealHalfPi) << "the zero vector answers +pi/2";
    EXPECT_EQ(RealAtan2(0x10000, 0), kRealHalfPi);
    EXPECT_EQ(RealAtan2(-0x10000, 0), -kRealHalfPi);
    EXPECT_EQ(RealAtan2(0, -0x10000), kRealPi) << "negative x axis, y = 0 adds pi";
}

TEST_F(LibraryTrigonometry, TruncatesTheCLibrarysAnswers)
{
    _FPTrigInit(1);
    // This mode takes angle / 65536 as true radians, without the program's scale. 102944 then lies
    // just past pi/2 and its sine truncates to 2^30 - 1, where the tables answer exactly 2^30.
    EXPECT_EQ(RealSin(102944).raw,
              static_cast<std::int32_t>(std::trunc(std::sin(1.57080078125) * (1 << 30))));
    for (Real angle : {0, 1, -1, 12345, -205888, 411776, 1000000}) {
        SCOPED_TRACE(angle);
        const double radians = angle / 65536.0;
        EXPECT_EQ(RealSin(angle).raw,
                  static_cast<std::int32_t>(std::trunc(std::sin(radians) * (1 << 30))));
        EXPECT_EQ(RealCos(angle).raw,
                  static_cast<std::int32_t>(std::trunc(std::cos(radians) * (1 << 30))));
        EXPECT_EQ(FixAtan(angle, 16, 20),
                  static_cast<std::int32_t>(std::trunc(std::atan(radians) * (1 << 20))));
    }
    EXPECT_EQ(RealAtan2(-0x10000, -0x20000),
              static_cast<Real>(std::trunc(std::atan2(-1.0, -2.0) * 65536.0)));
    // The table path answers kRealHalfPi for the same vector, so the result for a zero vector
    // depends on the mode.
    EXPECT_EQ(RealAtan2(0, 0), 0) << "the C library's answer for the zero vector";
}

TEST(FixPoint, OctagonalNorm)
{
    // The true length of (3, 4) is 5, so this norm is an estimate; signs do not change it, and on
    // an axis it is exact.
    EXPECT_EQ(FixPoint::OctNorm(FixPoint{3, 4}), 6);
    EXPECT_EQ(FixPoint::OctNorm(FixPoint{-3, -4}), 6);
    EXPECT_EQ(FixPoint::OctNorm(FixPoint{0x10000, 0}), 0x10000);
    // The magnitude of kMin does not fit, so the norm itself can come out negative.
    EXPECT_EQ(FixPoint::OctNorm(FixPoint{kMin, 0}), kMin) << "2^31 keeps its low 32 bits";
}

}  // namespace
