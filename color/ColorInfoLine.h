// The colours palette's information line: what it shows of one row's colour.
//
//   ColorInfo info;
//   err = DescribeColorRow(colors, row, colorIndex, paletteTint, &info);
//   ... draw info.icon, info.prefix, "(" info.values ")" for a tint, in italic when info.italic ...
//
// Rows 0 and 3 (no colour, registration) show a text instead of values; row 1 (paper) shows
// its values followed by a text. A tint shows its percentage and the values of the colour at
// the end of its chain of bases; a palette tint other than 100 shows in brackets and scales
// the values, which are then in italic.
#pragma once

#include "color/ColorRecords.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <string>

// The strings and icons the line takes.
inline constexpr std::uint32_t kInfoPaperSuffix = 10416;
inline constexpr std::uint32_t kInfoRegistration = 10417;
inline constexpr std::uint32_t kInfoNoColor = 10418;
inline constexpr std::int16_t kIconCmyk = 800;
inline constexpr std::int16_t kIconRgb = 801;
inline constexpr std::int16_t kIconHsb = 802;
inline constexpr std::int16_t kIconInkMix = 803;

struct ColorInfo {
    std::uint32_t textOnly = 0;      // rows 0 and 3: the string shown instead of values
    std::int16_t icon = 0;           // the model's icon (0: none)
    std::string prefix;              // "50% [30%] ", "[30%] ", "50% " or ""
    std::string values;              // "0:50:100:0"
    bool parenthesised = false;      // a tint: its base's values in parentheses
    bool italic = false;             // scaled by the palette tint
    std::uint32_t suffix = 0;        // row 1: the string after the values
};

// Row `row` of the palette, colour `index` of `colors`; `paletteTint` the tint field's value
// (100, or anything above 100, for none). kErrRefused for a record that cannot be read;
// kErrColorListDamaged for a tint whose chain loops or runs past the list.
[[nodiscard]] lc::ErrCode DescribeColorRow(HSTORELIST colors, std::int32_t row,
                                           std::int32_t index, std::uint16_t paletteTint,
                                           ColorInfo* out);

// The model a record's values are shown in (second flag word bits 3-5).
inline constexpr std::uint16_t kShownCmyk = 1;
inline constexpr std::uint16_t kShownHsb = 2;
inline constexpr std::uint16_t kShownRgb = 3;
inline constexpr std::uint16_t kShownInkMix = 4;
[[nodiscard]] std::uint16_t ShownModelOf(const ColorRecord& r);
// The record's RGB bytes: its components for an RGB colour, else its screen colour.
void ColorRgbOf(const ColorRecord& r, std::uint8_t rgb[3]);
// The values a record shows at tint `t` percent, by its shown model: CMYK and ink amounts in
// percent, RGB 0-255, HSB as hue 0-359 and two percentages; their count (0 for no shown
// model) and the model's icon.
int ShownColorValues(const ColorRecord& r, std::uint16_t t, std::int16_t* icon,
                     std::int32_t values[8]);

// The shown values of a record at tint `t` percent (100: as defined): the model's icon and
// the text, by the record's model shown (second flag word bits 3-5).
void FormatColorValues(const ColorRecord& r, std::uint16_t t, std::int16_t* icon,
                       std::string* values);

// HSB (hue 0-359, saturation and brightness 0-100) of an RGB colour and back.
void RgbToHsb(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::int32_t hsb[3]);
void HsbToRgb(const std::int32_t hsb[3], std::uint8_t rgb[3]);
