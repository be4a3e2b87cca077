// 32-bit fixed-point numbers, their shift-and-scale primitives and the fixed-point
// trigonometry.
//
// Three formats carry the binary point in the type:
//   Real        16.16, plain 32-bit integer (1.0 = 0x10000); angles are Real radians
//   RealFrac    2.30  (1.0 = 0x40000000), for sines, cosines, ratios and curve parameters
//   RealFactor  12.20 (1.0 = 0x100000), a scale factor
// Mixed products and quotients go through the operators below, so the binary point lands in
// the right place without the caller counting shifts:
//
//   Real x = radius * RealCos(angle);            // Real * RealFrac -> Real
//   RealFrac half = FracRatio(0x10000, 0x20000); // 0x20000000
//
// The trigonometry works from a sine table and an arctangent polynomial, or through the C
// library's functions; _FPTrigInit chooses. The table path is the initial one.
#pragma once

#include <compare>
#include <cstdint>

using Real = std::int32_t;

struct RealFrac {
    std::int32_t raw;   // 30 fraction bits
    friend constexpr auto operator<=>(RealFrac, RealFrac) = default;
};

struct RealFactor {
    std::int32_t raw;   // 20 fraction bits
    friend constexpr auto operator<=>(RealFactor, RealFactor) = default;
};

inline constexpr Real kRealOne = 0x10000;
inline constexpr RealFrac kFracOne{0x40000000};
inline constexpr RealFactor kFactorOne{0x100000};

// The angles of the whole program, rounded to 16 fraction bits. pi is twice the rounded
// half pi, not the rounding of pi itself, so that quadrants add up exactly.
inline constexpr Real kRealHalfPi = 102944;
inline constexpr Real kRealPi = 205888;
inline constexpr Real kRealTwoPi = 411776;

// Tuning constants of the curve, region and page-drawing code, fixed for the life of the
// process.
inline constexpr Real kPageStrokeParameter = 370728;               // about 5.657
inline constexpr RealFrac kCrossingEndTolerance{256};              // ends of other edges
inline constexpr RealFrac kCrossingOwnEdgeTolerance{0x100000};     // 1/1024, the probe's edge
inline constexpr RealFrac kFirstProbeParameter{0x21153213};        // about 0.5169
inline constexpr RealFrac kSecondProbeParameter{0x15557352};       // about 0.3333
inline constexpr RealFrac kMinCrossingGap{32};
inline constexpr RealFrac kFirstCrossingNudge{0x100000};
inline constexpr Real kMinContourSegmentLength = 1024;
inline constexpr Real kMinContourExtent = 2048;
inline constexpr Real kCoincidentSegmentTolerance = 384;
inline constexpr Real kNearestSearchFlatness = 8;
inline constexpr Real kMinTangentHandle = 64;
inline constexpr Real kIntersectFlatness = 4096;

// a * b / 2^n, truncated toward zero; the answer is the low 32 bits of the 64-bit quotient.
// n is 0..31 in every caller; counts outside 0..62 are a caller's mistake (asserted in debug
// builds, clamped into that range otherwise).
[[nodiscard]] std::int32_t MulShiftFix(std::int32_t a, std::int32_t b, int n);

// a / b * 2^n, truncated toward zero, low 32 bits as for MulShiftFix. A zero divisor gives
// 0. n is 0..31 (clamped into it otherwise).
[[nodiscard]] std::int32_t DivShiftFix(std::int32_t a, std::int32_t b, int n);

// Moves the binary point of a by n places: for n > 0 a right shift that rounds halves up
// (((a >> (n - 1)) + 1) >> 1, arithmetic shifts), for n < 0 a left shift keeping the low
// 32 bits, for n = 0 a itself. Shifts of 32 or more places give 0.
[[nodiscard]] std::int32_t RoundShiftFix(std::int32_t a, int n);

// The mixed products; the order of the factors does not matter.
[[nodiscard]] Real operator*(RealFactor f, Real r);
[[nodiscard]] Real operator*(Real r, RealFactor f);
[[nodiscard]] Real operator*(RealFrac f, Real r);
[[nodiscard]] Real operator*(Real r, RealFrac f);
// f / r keeps 30 fraction bits; r / f keeps 16. A zero divisor gives 0.
[[nodiscard]] RealFrac operator/(RealFrac f, Real r);
[[nodiscard]] Real operator/(Real r, RealFrac f);
// a / b as a RealFrac (0 for b = 0); FracRatio(1.0, 2.0) is one half.
[[nodiscard]] RealFrac FracRatio(Real a, Real b);

// Chooses the trigonometry: 0 the tables, anything else the C library. Only the low byte of
// mode counts, so 256 chooses the tables. Exported under this name for loaded libraries.
extern "C" void _FPTrigInit(std::int16_t mode);
// The byte _FPTrigInit last stored; 0 until it is first called.
[[nodiscard]] std::uint8_t TrigMode();

// Trigonometry on fixed-point values: x (and y) with b fraction bits in, the answer with c
// fraction bits. b is 0..28 (2 pi must fit in 32 bits) and c is 0..30; counts outside are
// clamped into those ranges. An answer too large for c fraction bits (pi at c = 30) keeps its
// low 32 bits. The angle of FixAtan2 lies in -pi..pi; the zero vector has the angle +pi/2,
// so callers that want 0 for it test for it first. A vector so steep that y / x does not fit
// in 32 bits with b fraction bits (x = 1, y = 1.0 at b = 16) gets the angle of the steepest
// ratio that fits, within 2^-(31 - b) radians of +-pi/2.
[[nodiscard]] std::int32_t FixSin(std::int32_t x, int b, int c);
[[nodiscard]] std::int32_t FixCos(std::int32_t x, int b, int c);
[[nodiscard]] std::int32_t FixAtan(std::int32_t x, int b, int c);
[[nodiscard]] std::int32_t FixAtan2(std::int32_t y, std::int32_t x, int b, int c);

[[nodiscard]] RealFrac RealCos(Real angle);
[[nodiscard]] RealFrac RealSin(Real angle);
[[nodiscard]] Real RealAtan2(Real y, Real x);

// Brings an angle into -pi..pi (kRealPi itself stays, kRealPi + 1 becomes -kRealPi + 1) by
// whole turns of kRealTwoPi.
[[nodiscard]] Real NormalizeAngle(Real angle);

// The tables behind the table path, exposed for the tests that check them against the C
// library.
//   kSineTable:        sines with 31 fraction bits of the angles i/256 radians, taking the
//                      program's pi (kRealPi / 65536 = 3.1416015625) as pi
//   kAtanNodes:        the nodes of a Newton-form arctangent polynomial on 0..1, 25 fraction bits
//   kAtanCoefficients: its coefficients, constant term first, 25 fraction bits
inline constexpr int kSineTableSize = 512;
inline constexpr int kAtanNodeCount = 10;
extern const std::int32_t kSineTable[kSineTableSize];
extern const std::int32_t kAtanNodes[kAtanNodeCount];
extern const std::int32_t kAtanCoefficients[kAtanNodeCount + 1];
