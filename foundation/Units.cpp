#include "foundation/Units.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace lc {
namespace {

// Beyond this a converted amount is far outside every kind's range; saturating here keeps
// origin + amount exact in 64 bits.
constexpr std::int64_t kAmountLimit = std::int64_t{1} << 62;

constexpr float Numerator(UnitFactor factor)
{
    return static_cast<float>(factor.numerator);
}

constexpr float Denominator(UnitFactor factor)
{
    return static_cast<float>(factor.denominator);
}

// Display units per stored unit: the denominator times the reciprocal of the numerator,
// in single precision like the rest of the display path.
constexpr float UnitsOf(UnitFactor factor)
{
    return Denominator(factor) * (1.0f / Numerator(factor));
}

std::int64_t TruncateSaturated(float amount)
{
    if (std::isnan(amount))
        return 0;
    if (amount >= static_cast<float>(kAmountLimit))
        return kAmountLimit;
    if (amount <= -static_cast<float>(kAmountLimit))
        return -kAmountLimit;
    return static_cast<std::int64_t>(amount);   // truncates toward zero
}

// The 16-bit kinds round half away from zero before the range check, as lengths do.
std::int64_t RoundSaturated(float amount)
{
    return TruncateSaturated(std::round(amount));
}

template <typename T>
T ReadStored(const void* stored)
{
    T value;
    std::memcpy(&value, stored, sizeof value);
    return value;
}

template <typename T>
void WriteStored(void* out, T value)
{
    std::memcpy(out, &value, sizeof value);
}

// Range checks a result and writes it as T.
template <typename T>
ErrCode WriteInRange(void* out, std::int64_t result, std::int64_t lowest, std::int64_t highest)
{
    if (result < lowest)
        return Fail(kErrMeasureTooSmall);
    if (result > highest)
        return Fail(kErrMeasureTooLarge);
    WriteStored(out, static_cast<T>(result));
    return kNoErr;
}

}  // namespace

float ScaleBiased(float x, float b, float c, float d, float e)
{
    if (x > 0)
        return (x * b + c) * d / (b * e);
    if (x < 0)
        return (x * b - c) * d / (b * e);
    return 0;
}

void InternalToUnit(std::int64_t difference, float* out, std::int16_t unit)
{
    if (!out)
        return;
    float perUnit = UnitsOf(kUnitsPerInch);
    switch (unit) {
    case kUnitPicas: perUnit = UnitsOf(kUnitsPerPica); break;
    case kUnitMillimetres: perUnit = UnitsOf(kUnitsPerMillimetre); break;
    case kUnitCiceros: perUnit = UnitsOf(kUnitsPerCicero); break;
    case kUnitQ: perUnit = UnitsOf(kUnitsPerQ); break;
    default: break;
    }
    *out = static_cast<float>(difference) * perUnit;
}

std::int64_t UnitToInternal(std::int16_t unit, float value, float second)
{
    // Each bias is just under half a stored unit in the input's own scale, so that the
    // truncation below rounds to the nearest unit. Picas and ciceros add their two parts
    // unrounded and then add exactly one half.
    float amount = 0;
    switch (unit) {
    case kUnitPicas:
        amount = ScaleBiased(ScaleBiased(value, 1000, 0, Numerator(kUnitsPerPica), 1) +
                                 ScaleBiased(second, 100, 0, Numerator(kUnitsPerPoint), 1),
                             1, 0.5f, 1, 1);
        break;
    case kUnitMillimetres:
        amount = ScaleBiased(value, 100, 0.88f, Numerator(kUnitsPerMillimetre),
                             Denominator(kUnitsPerMillimetre));
        break;
    case kUnitCiceros:
        amount = ScaleBiased(ScaleBiased(value, 1000, 0, Numerator(kUnitsPerCicero),
                                         Denominator(kUnitsPerCicero)) +
                                 ScaleBiased(second, 100, 0, Numerator(kUnitsPerDidotPoint),
                                             Denominator(kUnitsPerDidotPoint)),
                             1, 0.5f, 1, 1);
        break;
    case kUnitQ:
        amount = ScaleBiased(value, 100, 3.52f, Numerator(kUnitsPerQ), Denominator(kUnitsPerQ));
        break;
    default:
        amount = ScaleBiased(value, 1000, 0.347f, Numerator(kUnitsPerInch), 1);
        break;
    }
    return TruncateSaturated(amount);
}

MeasureConverter::MeasureConverter(std::int16_t readKind, std::int16_t writeKind)
    : m_readKind(readKind), m_writeKind(writeKind)
{
}

void MeasureConverter::ToDisplay(const void* stored, std::int16_t unit, std::int32_t origin,
                                 float* out) const
{
    if (!stored || !out)
        return;
    switch (m_readKind) {
    case kMeasureShortLength:
        InternalToUnit(std::int64_t{ReadStored<std::int16_t>(stored)} - origin, out, unit);
        break;
    case kMeasureUShortLength:
        InternalToUnit(std::int64_t{ReadStored<std::uint16_t>(stored)} - origin, out, unit);
        break;
    case kMeasureLongLength:
        InternalToUnit(std::int64_t{ReadStored<std::int32_t>(stored)} - origin, out, unit);
        break;
    case kMeasureTenths:
        *out = static_cast<float>(std::int64_t{ReadStored<std::int16_t>(stored)} - origin) *
               0.1f;
        break;
    case kMeasureThousandths:
        *out = static_cast<float>(std::int64_t{ReadStored<std::int16_t>(stored)} - origin) *
               0.001f;
        break;
    default:
        // Float fields show their value without the converter.
        break;
    }
}

ErrCode MeasureConverter::FromDisplay(void* out, std::int16_t unit, std::int32_t origin,
                                      float value, float second) const
{
    if (!out || std::isnan(value) || std::isnan(second))
        return Fail(kErrRefused);
    constexpr std::int64_t kShortMax = std::numeric_limits<std::int16_t>::max();
    constexpr std::int64_t kUShortMax = std::numeric_limits<std::uint16_t>::max();
    constexpr std::int64_t kLongMax = std::numeric_limits<std::int32_t>::max();
    switch (m_writeKind) {
    case kMeasureFloat:
        WriteStored(out, static_cast<float>(origin) + value);
        return kNoErr;
    case kMeasureShortLength:
        return WriteInRange<std::int16_t>(out, origin + UnitToInternal(unit, value, second),
                                          -kShortMax, kShortMax);
    case kMeasureUShortLength:
        return WriteInRange<std::uint16_t>(out, origin + UnitToInternal(unit, value, second),
                                           0, kUShortMax);
    case kMeasureLongLength:
        // -2^31 is refused as well: it has no positive counterpart, and a sum past either
        // end must not wrap into a plausible length.
        return WriteInRange<std::int32_t>(out, origin + UnitToInternal(unit, value, second),
                                          -kLongMax, kLongMax);
    case kMeasureTenths:
        // The origin is in stored tenths, as ToDisplay subtracts it; so it is added after
        // scaling, and an amount that would wrap past 32767 is refused.
        return WriteInRange<std::int16_t>(out, origin + RoundSaturated((value + second) * 10.0f),
                                          -kShortMax, kShortMax);
    case kMeasureThousandths:
        return WriteInRange<std::int16_t>(out,
                                          origin + RoundSaturated((value + second) * 1000.0f),
                                          -kShortMax, kShortMax);
    default:
        return Fail(kErrMeasureKind);
    }
}

}  // namespace lc
