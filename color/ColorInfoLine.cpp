/*
 * Turns a colour record into the short line of text and icon that describes it in a list.
 * DescribeColorRow reads the record, swaps a tint for its base colour and builds the prefix;
 * FormatColorValues then gets the numbers from ShownColorValues and joins them with colons. Which
 * numbers appear depends on the shown model held in the record's flag bits. The RGB and HSB
 * conversions work in whole numbers with rounding, and no state is kept between calls.
 */
#include "color/ColorInfoLine.h"

#include "color/ColorList.h"
#include "color/TintChains.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstdio>

namespace {

// Scales 0-65535 to 0-100, rounding to the nearest: 65535 gives 100 and 32768 gives 50. The
// largest product, about 6.6 million, fits easily in 32 bits.
std::int32_t Percent(std::uint16_t v) { return (static_cast<std::int32_t>(v) * 100 + 32767) / 65535; }

// The values 10, 20, 30 become "10:20:30"; with n 0 the string is empty.
std::string Joined(const std::int32_t* v, int n)
{
    std::string out;
    char part[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(part, sizeof part, i == 0 ? "%d" : ":%d", static_cast<int>(v[i]));
        out += part;
    }
    return out;
}

}  // namespace

// Greys have no range and get hue 0, and black gets saturation 0, which avoids both divisions by
// zero. For 255, 128, 0 the hue is (60 * 128 + 127) / 255 = 30, with saturation and brightness
// 100.
void RgbToHsb(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::int32_t hsb[3])
{
    const std::int32_t r = red, g = green, b = blue;
    const std::int32_t hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const std::int32_t range = hi - lo;
    std::int32_t h = 0;
    if (range != 0) {
        if (hi == r)
            h = (60 * (g - b) + (g < b ? 360 * range : 0) + range / 2) / range;
        else if (hi == g)
            h = (60 * (b - r) + 120 * range + range / 2) / range;
        else
            h = (60 * (r - g) + 240 * range + range / 2) / range;
        // Rounding can reach a full turn: 255, 0, 1 works out as 360 and must become 0.
        h %= 360;
    }
    hsb[0] = h;
    hsb[1] = hi == 0 ? 0 : (range * 100 + hi / 2) / hi;
    hsb[2] = (hi * 100 + 127) / 255;
}

void HsbToRgb(const std::int32_t hsb[3], std::uint8_t rgb[3])
{
    // Wraps any hue into 0-359, negative ones included: -30 becomes 330.
    const std::int32_t h = ((hsb[0] % 360) + 360) % 360;
    const std::int32_t s = std::clamp(hsb[1], 0, 100), v = std::clamp(hsb[2], 0, 100);
    // In units of 1/(100 x 60) so that every step stays integral.
    const std::int32_t top = v * 255;                              // x 100
    const std::int32_t bottom = top * (100 - s) / 100;
    const std::int32_t sector = h / 60, within = h % 60;
    // Within each sixth of the circle one channel stays at top, one at bottom, and the third moves
    // between them. Hue 30 at full saturation and brightness gives rising = 25500 * 30 / 60 =
    // 12750, which rounds to 128 below, so the colour is 255, 128, 0.
    const std::int32_t falling = top - (top - bottom) * within / 60;
    const std::int32_t rising = bottom + (top - bottom) * within / 60;
    std::int32_t c[3];
    switch (sector) {
    case 0: c[0] = top; c[1] = rising; c[2] = bottom; break;
    case 1: c[0] = falling; c[1] = top; c[2] = bottom; break;
    case 2: c[0] = bottom; c[1] = top; c[2] = rising; break;
    case 3: c[0] = bottom; c[1] = falling; c[2] = top; break;
    case 4: c[0] = rising; c[1] = bottom; c[2] = top; break;
    default: c[0] = top; c[1] = bottom; c[2] = falling; break;
    }
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<std::uint8_t>((c[i] + 50) / 100);
}

// Only the RGB models hold RGB in their components; for other models the stored screen colour
// stands in.
void ColorRgbOf(const ColorRecord& r, std::uint8_t rgb[3])
{
    const bool rgbModel = r.model == kColorModelRgb || r.model == kColorModelRgbLike;
    for (int i = 0; i < 3; ++i)
        rgb[i] = rgbModel ? r.components[i] : r.screenRgb[i];
}

// Returns how many values were written; an unknown shown model gives 0 and no icon. A tint above
// 100 counts as 100.
int ShownColorValues(const ColorRecord& r, std::uint16_t t, std::int16_t* icon,
                     std::int32_t values[kMaxColorInks])
{
    *icon = 0;
    const std::uint16_t shown = ShownModelOf(r);
    const std::int32_t tint = std::min<std::int32_t>(t, 100);
    switch (shown) {
    case kShownCmyk:
        *icon = kIconCmyk;
        // The percentage is rounded first and the tinted result cut down: 75 at tint 50 shows 37.
        for (int i = 0; i < 4; ++i)
            values[i] = Percent(r.definitionCmyk[i]) * tint / 100;
        return 4;
    case kShownHsb:
    case kShownRgb: {
        *icon = shown == kShownHsb ? kIconHsb : kIconRgb;
        std::uint8_t rgb[3];
        ColorRgbOf(r, rgb);
        // The tint is applied to the RGB channels before any HSB conversion, so the HSB values
        // describe the lightened colour.
        for (std::uint8_t& c : rgb)
            c = tint < 100 ? LightenForTint(c, static_cast<std::uint16_t>(tint)) : c;
        values[0] = rgb[0];
        values[1] = rgb[1];
        values[2] = rgb[2];
        if (shown == kShownHsb)
            RgbToHsb(rgb[0], rgb[1], rgb[2], values);
        return 3;
    }
    case kShownInkMix: {
        *icon = kIconInkMix;
        // The count is capped so that a record naming more inks cannot write past the end of
        // values.
        const std::uint16_t n = std::min<std::uint16_t>(r.inkCount, kMaxColorInks);
        for (std::uint16_t k = 0; k < n; ++k)
            values[k] = Percent(lc::LoadLE16(r.inkEntries + 6 * k + 4)) * tint / 100;
        return n;
    }
    default: return 0;
    }
}

void FormatColorValues(const ColorRecord& r, std::uint16_t t, std::int16_t* icon,
                       std::string* values)
{
    std::int32_t v[kMaxColorInks];
    const int n = ShownColorValues(r, t, icon, v);
    *values = Joined(v, n);
}

std::uint16_t ShownModelOf(const ColorRecord& r)
{
    return static_cast<std::uint16_t>((r.flags2 & kColorOriginMask) >> kColorOriginShift);
}

// The row decides the special cases while index picks the record. On failure *out is left in its
// cleared state.
lc::ErrCode DescribeColorRow(HSTORELIST colors, std::int32_t row, std::int32_t index,
                             std::uint16_t paletteTint, ColorInfo* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    *out = {};
    if (row == 0 || row == 3) {
        out->textOnly = row == 0 ? kInfoNoColor : kInfoRegistration;
        return lc::kNoErr;
    }
    ColorRecord r{};
    if (lc::ErrCode err = ReadColorRecord(colors, index, &r); err != lc::kNoErr)
        return err;
    std::int32_t ownTint = -1;
    if (r.flags & kColorIsTint) {
        std::int32_t base = 0;
        std::uint16_t factor = 0;
        if (lc::ErrCode err = ResolveTintChain(colors, index, &base, &factor); err != lc::kNoErr)
            return err;
        // The base's record replaces the tint's, so the values shown are those of the base; the
        // tint's own strength appears only in the prefix.
        if (lc::ErrCode err = ReadColorRecord(colors, base, &r); err != lc::kNoErr)
            return err;
        ownTint = (static_cast<std::int32_t>(factor) * 100 + 0x8000) / 0xFFFF;
        out->parenthesised = true;
    }
    const bool tintable = row != 1 && row != 3;
    const std::uint16_t t = tintable && paletteTint < 100 ? paletteTint : 100;
    char text[32] = {};
    if (t != 100)
        std::snprintf(text, sizeof text, "[%d%%] ", t);
    out->prefix = text;
    // Zero is a real tint strength, hence -1 for none. The own tint goes in front: 50 with a
    // palette tint of 30 gives "50% [30%] ".
    if (ownTint >= 0) {
        std::snprintf(text, sizeof text, "%d%% ", static_cast<int>(ownTint));
        out->prefix = text + out->prefix;
    }
    out->italic = t != 100;
    FormatColorValues(r, t, &out->icon, &out->values);
    if (row == 1)
        out->suffix = kInfoPaperSuffix;
    return lc::kNoErr;
}
