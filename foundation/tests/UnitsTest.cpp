/*
 * Checks the conversion between stored lengths, counted in twentieths of a point, and the amounts
 * shown in picas, inches, millimetres, ciceros or Q. The factors are tested first against
 * constants built from the units' definitions, and those constants then serve as the reference for
 * InternalToUnit, UnitToInternal and MeasureConverter. The converter tests go both ways: ToDisplay
 * subtracts an origin and scales, FromDisplay scales, rounds, adds the origin and refuses a sum
 * outside the field's range. One table of units, kUnits, drives the tests that sweep over many
 * values, while hand-worked rows pin down rounding, limits and bad input.
 */
#include "foundation/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace lc {
namespace {

// Stored units per display unit, derived from the definitions of the units rather than from
// the program's factors: 20 units a point, 72 points an inch, 25.4 mm an inch, the Didot
// point 1/864 of the royal foot, which the metre fixed at 144/443.296 m.
constexpr double kUnitsPerInchExact = 72.0 * 20.0;
constexpr double kUnitsPerMmExact = kUnitsPerInchExact / 25.4;
constexpr double kRoyalFootMm = 1000.0 * 144.0 / 443.296;
constexpr double kUnitsPerDidotExact = kRoyalFootMm / 864.0 * kUnitsPerMmExact;

// The cast comes before the division so that the fraction survives: the millimetre factor is
// 56.69, and dividing integers would cut it to 56.
double ValueOf(UnitFactor factor)
{
    return static_cast<double>(factor.numerator) / factor.denominator;
}

TEST(Units, FactorsMatchTheUnitDefinitions)
{
    // Exact ones by cross-multiplying in integers: no rounding can hide a wrong entry.
    EXPECT_EQ(kUnitsPerPoint.numerator, 20 * kUnitsPerPoint.denominator);
    EXPECT_EQ(kUnitsPerPica.numerator, 12 * 20 * kUnitsPerPica.denominator);
    EXPECT_EQ(kUnitsPerInch.numerator, 72 * 20 * kUnitsPerInch.denominator);
    // units per mm = 1440 / 25.4 = 14400 / 254; a Q is a quarter of a millimetre.
    EXPECT_EQ(kUnitsPerMillimetre.numerator * 254, 14400 * kUnitsPerMillimetre.denominator);
    EXPECT_EQ(kUnitsPerQ.numerator * 254 * 4, 14400 * kUnitsPerQ.denominator);

    // The Didot factors are rounded fractions: within a hundredth of a percent of the
    // definition, and a cicero is twelve Didot points.
    EXPECT_NEAR(ValueOf(kUnitsPerDidotPoint) / kUnitsPerDidotExact, 1.0, 1e-4);
    EXPECT_NEAR(ValueOf(kUnitsPerCicero) / (12 * kUnitsPerDidotExact), 1.0, 1e-4);
    // Compares the two stored factors with each other: each could lie within 1e-4 of its
    // definition and still be up to 2e-4 apart, which would make twelve Didot points differ from
    // one cicero.
    EXPECT_NEAR(ValueOf(kUnitsPerCicero) / (12 * ValueOf(kUnitsPerDidotPoint)), 1.0, 1e-4);
}

// One row for each unit code, shared by the sweeping tests. The tolerance is a fraction of the
// amount, so the same row serves for one unit and for two thousand million.
struct UnitCase {
    std::int16_t unit;
    double unitsPerAmount;   // from the definitions above
    double tolerance;        // relative
    const char* what;
};
// The cicero row alone has the wider 1e-4, since its factor is a rounded fraction. Unit 77 stands
// for any code outside the known ones and must behave like inches in both directions.
const UnitCase kUnits[] = {
    {kUnitPicas, kUnitsPerInchExact / 6, 1e-6, "picas"},
    {kUnitInches, kUnitsPerInchExact, 1e-6, "inches"},
    {kUnitInchesDecimal, kUnitsPerInchExact, 1e-6, "inches, decimal form"},
    {kUnitMillimetres, kUnitsPerMmExact, 1e-6, "millimetres"},
    {kUnitCiceros, 12 * kUnitsPerDidotExact, 1e-4, "ciceros"},
    {kUnitQ, kUnitsPerMmExact / 4, 1e-6, "Q"},
    {77, kUnitsPerInchExact, 1e-6, "an unknown unit converts as inches"},
};

TEST(Units, InternalToUnitMatchesTheDefinitions)
{
    for (const UnitCase& c : kUnits) {
        SCOPED_TRACE(c.what);
        // A plain inch, the negative end of the 16-bit range, the smallest step and a value near
        // the 32-bit limit. Zero is left out because the check below divides by the expected
        // amount.
        for (const std::int64_t units : {std::int64_t{1440}, std::int64_t{-32767},
                                         std::int64_t{1}, std::int64_t{2000000000}}) {
            SCOPED_TRACE(units);
            float amount = 0;
            InternalToUnit(units, &amount, c.unit);
            const double expected = static_cast<double>(units) / c.unitsPerAmount;
            // Comparing the quotient with 1 makes the tolerance relative and checks the sign as
            // well, since an amount of the wrong sign would give -1.
            EXPECT_NEAR(amount / expected, 1.0, c.tolerance);
        }
        // Starts from a value other than 0, so the check proves that a zero length is really
        // written and not skipped.
        float untouched = 3.5f;
        InternalToUnit(0, &untouched, c.unit);
        EXPECT_EQ(untouched, 0.0f);
    }
    InternalToUnit(1440, nullptr, kUnitInches);   // a null out is left alone
}

// `second` is the smaller part of a two-part amount: points beside picas, Didot points beside
// ciceros. With picas, 1 and 6 give 240 + 120 = 360 units.
struct ToInternalCase {
    std::int16_t unit;
    float value;
    float second;
    std::int64_t expected;
    const char* what;
};

TEST(Units, UnitToInternalRoundsToTheNearestUnit)
{
    const ToInternalCase cases[] = {
        {kUnitInches, 1.0f, 0, 1440, "one inch"},
        {kUnitInches, -1.0f, 0, -1440, "minus one inch"},
        {kUnitInches, 0.0f, 0, 0, "zero"},
        {kUnitInches, 1.0f, 5.0f, 1440, "inches ignore the second amount"},
        {kUnitInchesDecimal, 0.5f, 0, 720, "decimal inches"},
        {kUnitInches, 0.6f / 1440, 0, 1, "0.6 unit rounds up"},
        {kUnitInches, 0.4f / 1440, 0, 0, "0.4 unit rounds down"},
        {kUnitInches, -0.6f / 1440, 0, -1, "-0.6 unit rounds away from zero"},
        {kUnitPicas, 1.0f, 6.0f, 360, "1 pica 6 points"},
        {kUnitPicas, 0, 0.025f, 1, "half a unit of points rounds away from zero"},
        {kUnitPicas, 0, -0.025f, -1, "and below zero too"},
        {kUnitPicas, -1.0f, -6.0f, -360, "negative picas and points"},
        {kUnitCiceros, 1.0f, 0, 256, "1 cicero is 255.76 units"},
        {kUnitCiceros, 0, 1.0f, 21, "1 Didot point is 21.31 units"},
        {kUnitCiceros, 0, 12.0f, 256, "12 Didot points, 255.77 units"},
        {kUnitCiceros, 2.0f, 6.0f, 639, "2 ciceros 6 points: 511.52 + 127.89 = 639.41"},
        {kUnitCiceros, -1.0f, 0, -256, "minus one cicero"},
        {kUnitMillimetres, 25.4f, 0, 1440, "25.4 mm"},
        {kUnitMillimetres, -25.4f, 0, -1440, "-25.4 mm"},
        {kUnitMillimetres, 10.0f, 0, 567, "10 mm is 566.93 units"},
        {kUnitQ, 1.0f, 0, 14, "1 Q is 14.17 units"},
        {kUnitQ, 4.0f, 0, 57, "4 Q is 56.69 units"},
        {kUnitQ, 101.6f, 0, 1440, "101.6 Q is an inch"},
        {kUnitQ, -1.0f, 0, -14, "minus one Q"},
        {kUnitInches, std::numeric_limits<float>::quiet_NaN(), 0, 0, "NaN gives 0"},
    };
    for (const ToInternalCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UnitToInternal(c.unit, c.value, c.second), c.expected);
    }
    // Infinity must end at plus or minus 2^62 instead of an undefined float-to-integer conversion.
    // That bound also leaves room to add any 32-bit origin in 64 bits without overflow.
    const float huge = std::numeric_limits<float>::infinity();
    EXPECT_EQ(UnitToInternal(kUnitInches, huge, 0), std::int64_t{1} << 62) << "saturates";
    EXPECT_EQ(UnitToInternal(kUnitInches, -huge, 0), -(std::int64_t{1} << 62));
}

// Away from the half-unit boundaries, UnitToInternal agrees with the exact conversion.
TEST(Units, UnitToInternalAgreesWithTheDefinitions)
{
    for (const UnitCase& c : kUnits) {
        SCOPED_TRACE(c.what);
        // Covers amounts from -34.6 to 34.6 in steps that fall at scattered fractions of a unit.
        // Step 1 in inches is 0.0173 * 1440 = 24.912 units, which must round to 25.
        for (int step = -2000; step <= 2000; ++step) {
            const float amount = static_cast<float>(step) * 0.0173f;
            // Widens the float that is passed to UnitToInternal, not the decimal product, so both
            // sides start from the same number.
            const double exact = static_cast<double>(amount) * c.unitsPerAmount;
            // Distance past the whole unit, the same for either sign: 24.912 and -24.912 both give
            // 0.912. For ciceros the skipped band widens by 1e-4 of the length, so beyond 4500
            // units (about 17.6 ciceros) it covers every fraction and nothing is compared.
            const double fraction = std::fabs(exact - std::trunc(exact));
            // Near a half unit the factors' own rounding may decide; the Didot factors
            // are rounded enough that only small amounts are compared.
            if (std::fabs(fraction - 0.5) < 0.05 + std::fabs(exact) * c.tolerance)
                continue;
            SCOPED_TRACE(amount);
            EXPECT_EQ(UnitToInternal(c.unit, amount, 0), std::llround(exact));
        }
    }
}

// Copies the bytes because the address may be odd, where reading through a std::int16_t pointer
// would be undefined. The caller must supply at least two readable bytes.
std::int16_t ReadShort(const void* bytes)
{
    std::int16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Every signed 16-bit length comes back unchanged from its display amount, whole or split
// into picas and points (ciceros and Didot points) as the field shows it.
TEST(Units, SixteenBitLengthsRoundTrip)
{
    // The first argument is the kind ToDisplay reads and the second the kind FromDisplay writes; a
    // round trip needs both to be the same.
    const MeasureConverter converter(kMeasureShortLength, kMeasureShortLength);
    for (const UnitCase& c : kUnits) {
        SCOPED_TRACE(c.what);
        int failures = 0;
        // The counter is wider than the field, as a 16-bit one could never pass 32767 to end the
        // loop. -32768 is left out because FromDisplay refuses it. The failure count stops a
        // broken unit after a few messages instead of tens of thousands.
        for (std::int32_t stored = -32767; stored <= 32767 && failures < 5; ++stored) {
            const auto value = static_cast<std::int16_t>(stored);
            float amount = 0;
            converter.ToDisplay(&value, c.unit, 0, &amount);
            std::int16_t back = 0;
            ASSERT_EQ(converter.FromDisplay(&back, c.unit, 0, amount, 0), kNoErr) << stored;
            if (back != value) {
                ADD_FAILURE() << stored << " came back as " << back;
                ++failures;
            }
            if (c.unit == kUnitPicas || c.unit == kUnitCiceros) {
                // Cutting toward zero gives both parts the sign of the length: -360 units show as
                // -1.5 picas and split into -1 pica and -6 points, which add up to -240 - 120 =
                // -360 again.
                const float whole = std::trunc(amount);
                const float points = (amount - whole) * 12;
                ASSERT_EQ(converter.FromDisplay(&back, c.unit, 0, whole, points), kNoErr);
                if (back != value) {
                    ADD_FAILURE() << stored << " split came back as " << back;
                    ++failures;
                }
            }
        }
    }
}

// ToDisplay shows the distance from the origin and FromDisplay must add the same origin back.
// Stored 1440 with origin -7200 shows as 8640 units, or 6 inches, and 6 inches less 7200 units is
// 1440 again.
TEST(Units, LengthsRoundTripAroundAnOrigin)
{
    const MeasureConverter converter(kMeasureLongLength, kMeasureLongLength);
    for (const UnitCase& c : kUnits) {
        SCOPED_TRACE(c.what);
        for (const std::int32_t origin : {0, 1000, -7200}) {
            for (const std::int32_t stored : {0, 1, -1, 1440, 123456, -99999}) {
                SCOPED_TRACE(stored);
                float amount = 0;
                converter.ToDisplay(&stored, c.unit, origin, &amount);
                // The fixed 0.01 unit keeps some allowance where the relative part vanishes, as
                // when the stored value equals the origin.
                EXPECT_NEAR(amount * c.unitsPerAmount, stored - origin,
                            std::fabs(stored - origin) * c.tolerance + 0.01);
                std::int32_t back = 0;
                ASSERT_EQ(converter.FromDisplay(&back, c.unit, origin, amount, 0), kNoErr);
                // Exact equality holds although the amount passes through a float: the largest
                // distance here is 130656 units, well within a float's 24 significant bits, so
                // rounding finds the same unit.
                EXPECT_EQ(back, stored);
            }
        }
    }
}

TEST(Units, ToDisplayReadsEachKind)
{
    // The stored value sits at an odd address: records hold unaligned fields.
    struct Case {
        std::int16_t kind;
        std::int16_t unit;
        std::int32_t origin;
        // Low byte first, with the bytes not listed set to zero: A0 05 is 0x05A0 = 1440, and 60 FA
        // is 0xFA60, which as a signed 16-bit value is -1440.
        unsigned char bytes[4];
        float expected;
        const char* what;
    };
    const Case cases[] = {
        {kMeasureShortLength, kUnitInches, 0, {0xA0, 0x05}, 1.0f, "1440"},
        {kMeasureShortLength, kUnitInches, 1440, {0x60, 0xFA}, -2.0f, "-1440 less 1440"},
        {kMeasureShortLength, kUnitMillimetres, 0, {0xA0, 0x05}, 25.4f, "1440 in mm"},
        {kMeasureUShortLength, kUnitPicas, 0, {0xFF, 0xFF}, 65535.0f / 240, "unsigned, not -1"},
        {kMeasureUShortLength, kUnitPicas, 240, {0x00, 0x00}, -1.0f, "less an origin above it"},
        {kMeasureLongLength, kUnitInches, 0, {0x80, 0x7E, 0x01, 0x00}, 68.0f, "97920"},
        {kMeasureLongLength, kUnitInches, -1440, {0xFF, 0xFF, 0xFF, 0x7F},
         (2147483647.0f + 1440) / 1440, "past 32 bits less the origin"},
        {kMeasureTenths, kUnitMillimetres, 0, {0x7D, 0x00}, 12.5f, "tenths ignore the unit"},
        {kMeasureTenths, kUnitInches, 25, {0x7D, 0x00}, 10.0f, "tenths less an origin"},
        {kMeasureThousandths, kUnitQ, 0, {0x24, 0xFA}, -1.5f, "thousandths"},
        {kMeasureFloat, kUnitInches, 0, {0x00, 0x00, 0x80, 0x3F}, -7.0f, "float: untouched"},
        {9, kUnitInches, 0, {0xA0, 0x05}, -7.0f, "unknown kind: untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One byte to shift the field to an odd offset, then four for the widest kind.
        unsigned char record[5] = {};
        std::memcpy(record + 1, c.bytes, sizeof c.bytes);
        const MeasureConverter converter(c.kind, kMeasureShortLength);
        // A value that no converting row expects, so finding it afterwards shows that ToDisplay
        // wrote nothing.
        float shown = -7.0f;
        converter.ToDisplay(record + 1, c.unit, c.origin, &shown);
        EXPECT_FLOAT_EQ(shown, c.expected);
    }
    const MeasureConverter converter(kMeasureShortLength, kMeasureShortLength);
    float shown = -7.0f;
    converter.ToDisplay(nullptr, kUnitInches, 0, &shown);
    EXPECT_EQ(shown, -7.0f) << "no stored value";
    const std::int16_t stored = 1440;
    // There is no result to compare; the call only has to return without writing through the null
    // pointer.
    converter.ToDisplay(&stored, kUnitInches, 0, nullptr);
}

// `result` decides how a row is judged: with kNoErr the field must hold `written`, with an error
// code `written` is ignored and the record must be unchanged.
struct FromCase {
    std::int16_t kind;
    std::int16_t unit;
    std::int32_t origin;
    float value;
    float second;
    ErrCode result;
    std::int64_t written;   // for the float kind: the value times 1000
    const char* what;
};

// Reads the field back with the width and sign of its kind, so that one integer column can hold
// every expected value. Call it only after a successful FromDisplay, when the field has been
// filled.
std::int64_t ReadWritten(std::int16_t kind, const unsigned char* bytes)
{
    switch (kind) {
    case kMeasureFloat: {
        float value;
        std::memcpy(&value, bytes, sizeof value);
        // Scaling keeps three decimals in an integer: origin 10 plus 2.5 is 12.5 and is compared
        // as 12500.
        return std::llround(value * 1000);
    }
    // Needs its own case because the top value, 65535, would read as -1 through ReadShort.
    case kMeasureUShortLength: {
        std::uint16_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    case kMeasureLongLength: {
        std::int32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // Signed lengths, tenths and thousandths are all signed 16-bit fields. Unknown kinds do not
    // get here, as their rows expect an error.
    default:
        return ReadShort(bytes);
    }
}

TEST(Units, FromDisplayChecksEachKindsRange)
{
    constexpr std::int32_t kLongMax = std::numeric_limits<std::int32_t>::max();
    // Limits apply to the sum with the origin, not to the amount typed. 32760 / 1440 is exactly
    // 22.75 inches, so origins 7 and 8 land on 32767 and 32768, either side of the limit; likewise
    // 273 picas are 65520 units, and 15 more reach 65535. An amount of 1.25 is exact in binary, so
    // its 12.5 tenths are a true half and test the rounding to 13.
    const FromCase cases[] = {
        // Signed 16-bit lengths: -32767..32767.
        {kMeasureShortLength, kUnitInches, 0, 1.0f, 0, kNoErr, 1440, "one inch"},
        {kMeasureShortLength, kUnitInches, 100, 1.0f, 0, kNoErr, 1540, "plus the origin"},
        {kMeasureShortLength, kUnitPicas, 0, 136.0f, 6.0f, kNoErr, 32760, "near the top"},
        {kMeasureShortLength, kUnitInches, 7, 32760.0f / 1440, 0, kNoErr, 32767, "the top"},
        {kMeasureShortLength, kUnitInches, 8, 32760.0f / 1440, 0, kErrMeasureTooLarge, 0,
         "one above"},
        {kMeasureShortLength, kUnitInches, -7, -32760.0f / 1440, 0, kNoErr, -32767, "bottom"},
        {kMeasureShortLength, kUnitInches, -8, -32760.0f / 1440, 0, kErrMeasureTooSmall, 0,
         "-32768 is below the range"},
        {kMeasureShortLength, kUnitInches, 0, 1e30f, 0, kErrMeasureTooLarge, 0, "huge"},
        {kMeasureShortLength, kUnitInches, 0, -std::numeric_limits<float>::infinity(), 0,
         kErrMeasureTooSmall, 0, "minus infinity"},
        // Unsigned 16-bit lengths: 0..65535.
        {kMeasureUShortLength, kUnitPicas, 0, 273.0f, 0, kNoErr, 65520, "65520"},
        {kMeasureUShortLength, kUnitPicas, 15, 273.0f, 0, kNoErr, 65535, "the top"},
        {kMeasureUShortLength, kUnitPicas, 16, 273.0f, 0, kErrMeasureTooLarge, 0, "above"},
        {kMeasureUShortLength, kUnitInches, 0, -1.0f / 1440, 0, kErrMeasureTooSmall, 0,
         "below 0"},
        {kMeasureUShortLength, kUnitInches, 1440, -1.0f, 0, kNoErr, 0, "0 with an origin"},
        // 32-bit lengths: the sum must neither reach -2^31 nor wrap.
        {kMeasureLongLength, kUnitInches, 1000000, 10.0f, 0, kNoErr, 1014400, "plus origin"},
        {kMeasureLongLength, kUnitInches, -kLongMax, -1.0f / 1440, 0, kErrMeasureTooSmall, 0,
         "exactly -2^31"},
        {kMeasureLongLength, kUnitInches, kLongMax, 1.0f / 1440, 0, kErrMeasureTooLarge, 0,
         "one past the top does not wrap"},
        {kMeasureLongLength, kUnitInches, kLongMax, 0, 0, kNoErr, kLongMax, "the top"},
        {kMeasureLongLength, kUnitInches, 0, 1e10f, 0, kErrMeasureTooLarge, 0,
         "beyond 32 bits"},
        // Tenths and thousandths: no unit, the second amount adds, halves away from zero.
        {kMeasureTenths, kUnitMillimetres, 0, 1.25f, 0, kNoErr, 13, "1.25 is 13 tenths"},
        {kMeasureTenths, kUnitMillimetres, 0, -1.25f, 0, kNoErr, -13, "-1.25"},
        {kMeasureTenths, kUnitInches, 0, 1.0f, 0.5f, kNoErr, 15, "value and second"},
        {kMeasureTenths, kUnitInches, 25, 10.0f, 0, kNoErr, 125, "origin in tenths"},
        {kMeasureTenths, kUnitInches, 0, 3276.7f, 0, kNoErr, 32767, "the top"},
        {kMeasureTenths, kUnitInches, 0, 3276.8f, 0, kErrMeasureTooLarge, 0,
         "above: refused, not wrapped"},
        {kMeasureTenths, kUnitInches, 0, -3276.8f, 0, kErrMeasureTooSmall, 0, "below"},
        {kMeasureThousandths, kUnitInches, 0, 1.5f, 0, kNoErr, 1500, "thousandths"},
        {kMeasureThousandths, kUnitInches, 0, 32.768f, 0, kErrMeasureTooLarge, 0, "above"},
        {kMeasureThousandths, kUnitInches, 0, -32.768f, 0, kErrMeasureTooSmall, 0, "below"},
        // Float: origin plus value, no unit.
        {kMeasureFloat, kUnitMillimetres, 10, 2.5f, 0, kNoErr, 12500, "float"},
        // Unknown kinds.
        {6, kUnitInches, 0, 1.0f, 0, kErrMeasureKind, 0, "kind 6"},
        {-1, kUnitInches, 0, 1.0f, 0, kErrMeasureKind, 0, "kind -1"},
        {kMeasureShortLength, kUnitInches, 0, std::numeric_limits<float>::quiet_NaN(), 0,
         kErrRefused, 0, "NaN"},
        {kMeasureTenths, kUnitInches, 0, 1.0f, std::numeric_limits<float>::quiet_NaN(),
         kErrRefused, 0, "NaN second"},
    };
    for (const FromCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the write kind varies, since FromDisplay goes by that one; the read kind stays
        // fixed.
        const MeasureConverter converter(kMeasureShortLength, c.kind);
        // The widest field takes bytes 1 to 4, at an odd offset, which leaves one byte before it
        // and one after it. The failure check covers those two as well.
        unsigned char record[6];
        // A pattern that matches no expected value, so a field left unwritten cannot pass for a
        // right answer.
        std::memset(record, 0xA5, sizeof record);
        EXPECT_EQ(converter.FromDisplay(record + 1, c.unit, c.origin, c.value, c.second),
                  c.result);
        if (c.result == kNoErr) {
            EXPECT_EQ(ReadWritten(c.kind, record + 1), c.written);
        } else {
            for (const unsigned char byte : record)
                EXPECT_EQ(byte, 0xA5) << "nothing written on failure";
        }
    }
    const MeasureConverter converter(kMeasureShortLength, kMeasureShortLength);
    EXPECT_EQ(converter.FromDisplay(nullptr, kUnitInches, 0, 1.0f, 0), kErrRefused);
}

TEST(Units, ConverterIsAToolboxObject)
{
    // Two different kinds, so that exchanging the read and write kinds would show in the checks
    // below.
    MeasureConverter* converter = new MeasureConverter(kMeasureTenths, kMeasureLongLength);
    ASSERT_TRUE(toolbox::IsObjectConstructed(converter));
    EXPECT_EQ(converter->ReadKind(), kMeasureTenths);
    EXPECT_EQ(converter->WriteKind(), kMeasureLongLength);
    // Deletes through the base pointer, which the language allows for a derived object only when
    // the base has a virtual destructor.
    toolbox::Object* object = converter;
    delete object;
}

}  // namespace
}  // namespace lc
