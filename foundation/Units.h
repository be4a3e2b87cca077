// Measurement units: conversion between stored lengths (1/1440 inch, 20 to the point) and
// the floating-point amounts a measurement field shows in the user's measurement system.
//
// A measurement field owns one MeasureConverter, made with the kind of value it reads and
// the kind it writes:
//
//   MeasureConverter converter(kMeasureShortLength, kMeasureShortLength);
//   float shown = 0;
//   converter.ToDisplay(&record.width, kUnitMillimetres, rulerZero, &shown);
//   if (ErrCode err = converter.FromDisplay(&record.width, kUnitMillimetres, rulerZero,
//                                           typed, 0); err != kNoErr)
//       return err;   // 98 or 99: the field reports it, the record is unchanged
//
// Formatting and parsing of the text are the field's; this header only converts numbers.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/toolbox/Object.h"

#include <cstdint>

namespace lc {

// Measurement systems (unit codes).
inline constexpr std::int16_t kUnitPicas = 0;           // second amount: points
inline constexpr std::int16_t kUnitInches = 1;
inline constexpr std::int16_t kUnitInchesDecimal = 2;   // inches, decimal form of the field
inline constexpr std::int16_t kUnitMillimetres = 3;
inline constexpr std::int16_t kUnitCiceros = 4;         // second amount: Didot points
inline constexpr std::int16_t kUnitQ = 5;               // quarter millimetres

// Stored units per display unit, as exact fractions (numerator / denominator).
struct UnitFactor {
    std::int32_t numerator;
    std::int32_t denominator;
};
inline constexpr UnitFactor kUnitsPerPica = {240, 1};
inline constexpr UnitFactor kUnitsPerPoint = {20, 1};
inline constexpr UnitFactor kUnitsPerInch = {1440, 1};
inline constexpr UnitFactor kUnitsPerMillimetre = {7200, 127};
inline constexpr UnitFactor kUnitsPerCicero = {6394, 25};
inline constexpr UnitFactor kUnitsPerDidotPoint = {12000, 563};
inline constexpr UnitFactor kUnitsPerQ = {7200, 508};

// Value kinds of the stored value a converter reads or writes, and the C type it has.
inline constexpr std::int16_t kMeasureFloat = 0;            // float, no unit conversion
inline constexpr std::int16_t kMeasureShortLength = 1;      // std::int16_t, stored units
inline constexpr std::int16_t kMeasureUShortLength = 2;     // std::uint16_t, stored units
inline constexpr std::int16_t kMeasureLongLength = 3;       // std::int32_t, stored units
inline constexpr std::int16_t kMeasureTenths = 4;           // std::int16_t, no unit conversion
inline constexpr std::int16_t kMeasureThousandths = 5;      // std::int16_t, no unit conversion

// Results of MeasureConverter::FromDisplay, reported to the user by the measurement field.
inline constexpr ErrCode kErrMeasureKind = 97;       // the converter's write kind is unknown
inline constexpr ErrCode kErrMeasureTooSmall = 98;   // the result lies below the kind's range
inline constexpr ErrCode kErrMeasureTooLarge = 99;   // the result lies above the kind's range

// (x * b + c) * d / (b * e) for x > 0, (x * b - c) * d / (b * e) for x < 0, 0 for x = 0 (and
// for NaN), all in single precision. With c just under half a stored unit this rounds a
// display amount to the nearest stored unit, halves away from zero, once truncated.
[[nodiscard]] float ScaleBiased(float x, float b, float c, float d, float e);

// Converts a difference of stored units into an amount of `unit` in single precision. An
// unknown unit converts as inches, as UnitToInternal does. A null out is left alone.
void InternalToUnit(std::int64_t difference, float* out, std::int16_t unit);

// Converts an amount of `unit` (with, for picas and ciceros, a second amount in points or
// Didot points; ignored by the other systems) into stored units, rounded to the nearest
// unit with halves away from zero. An unknown unit converts as inches. The result is wide
// so that the caller's range check sees values beyond 32 bits; it saturates at +-2^62, and
// NaN gives 0.
[[nodiscard]] std::int64_t UnitToInternal(std::int16_t unit, float value, float second);

// Converts between a stored value of a measurement field and its display amount.
class MeasureConverter : public toolbox::Object {
public:
    // The kinds are kept as given: an unknown kind is not an error until a value is
    // converted with it.
    MeasureConverter(std::int16_t readKind, std::int16_t writeKind);
    ~MeasureConverter() override = default;

    [[nodiscard]] std::int16_t ReadKind() const { return m_readKind; }
    [[nodiscard]] std::int16_t WriteKind() const { return m_writeKind; }

    // Sets *out to the display amount of `*stored` (of the read kind's type; need not be
    // aligned) less `origin` (in stored units): lengths in `unit`, tenths and thousandths
    // as plain numbers. A float kind, an unknown kind, or a null pointer leaves *out alone.
    void ToDisplay(const void* stored, std::int16_t unit, std::int32_t origin,
                   float* out) const;

    // Writes origin + the stored form of the display amount `value` (and `second`, see
    // UnitToInternal; tenths and thousandths add it to value) into `*out`, of the write
    // kind's type (need not be aligned). Ranges: signed 16-bit lengths, tenths and
    // thousandths -32767..32767, unsigned 16-bit lengths 0..65535, 32-bit lengths
    // -2147483647..2147483647; below the range gives kErrMeasureTooSmall, above it
    // kErrMeasureTooLarge, an unknown kind kErrMeasureKind, a NaN amount or a null out
    // kErrRefused. *out is written only on success.
    [[nodiscard]] ErrCode FromDisplay(void* out, std::int16_t unit, std::int32_t origin,
                                      float value, float second) const;

private:
    std::int16_t m_readKind;
    std::int16_t m_writeKind;
};

}  // namespace lc
