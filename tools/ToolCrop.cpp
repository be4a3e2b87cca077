/*
 * Scales one rectangle onto another to find which part of an image a frame shows, or where the
 * whole image would lie. Integer rectangles and their 1/256 fraction bytes are widened to doubles,
 * mapped, pushed back inside the image if asked, and turned back into integers. The way back is
 * plain rounding or a split into whole part and fraction byte. The functions share no state.
 */
#include "tools/ToolCrop.h"

#include "tools/ToolTransformCodes.h"

#include <algorithm>
#include <cmath>

DRect ShortRectToDRect(const ShortRect& r)
{
    return DRect{double(r.left), double(r.top), double(r.right), double(r.bottom)};
}

DRect LongRectToDRect(const LongRect& r)
{
    return DRect{double(r.left), double(r.top), double(r.right), double(r.bottom)};
}

std::int16_t RoundToInt16Clamped(double x)
{
    // std::clamp hands a NaN through, and converting that to an integer is undefined. An infinity
    // needs no test, as the clamp turns it into 32767 or -32767.
    if (std::isnan(x))
        return 0;
    const double magnitude = std::trunc(std::fabs(x) + 0.5);
    const double v = std::signbit(x) ? -magnitude : magnitude;
    return static_cast<std::int16_t>(std::clamp(v, -32767.0, 32767.0));
}

ShortRect DRectToShortRect(const DRect& r)
{
    return ShortRect(RoundToInt16Clamped(r.left), RoundToInt16Clamped(r.top),
                     RoundToInt16Clamped(r.right), RoundToInt16Clamped(r.bottom));
}

namespace {

// One axis: the low edge's whole part and fraction, the high edge from the extent.
void AxisFractions(double low, double high, std::int16_t* outLow, std::int16_t* outHigh,
                   std::uint8_t* fracLow, std::uint8_t* fracHigh)
{
    // Floor keeps the fraction positive below zero: -1.25 gives -2 and 0.75, a byte of 192.
    const double whole = std::floor(low);
    std::int64_t base = static_cast<std::int64_t>(whole);
    std::int64_t f = std::llround((low - whole) * 256.0);
    // 4.999 gives 0.999 * 256 = 255.7, rounded to 256, which no byte holds; it becomes whole part
    // 5 with fraction 0.
    if (f >= 256) {
        ++base;
        f -= 256;
    }
    // 10.5 to 20.25 is 2496 units plus the low fraction 128, so 2624: 10 whole units and 64 over,
    // a high edge of 20 and 64/256.
    const std::int64_t span = std::llround((high - low) * 256.0) + f;
    // Floor division, so a negative extent still leaves a fraction byte of 0..255.
    std::int64_t units = span / 256;
    std::int64_t rest = span % 256;
    if (rest < 0) {
        rest += 256;
        --units;
    }
    *outLow = static_cast<std::int16_t>(std::clamp<std::int64_t>(base, -32767, 32767));
    *outHigh = static_cast<std::int16_t>(std::clamp<std::int64_t>(base + units, -32767, 32767));
    *fracLow = static_cast<std::uint8_t>(f);
    *fracHigh = static_cast<std::uint8_t>(rest);
}

}  // namespace

std::int16_t DRectToShortRectFractions(const DRect& r, ShortRect* out, std::uint8_t fractions[4])
{
    ShortRect s{};
    std::uint8_t f[4]{};
    AxisFractions(r.left, r.right, &s.left, &s.right, &f[0], &f[2]);
    AxisFractions(r.top, r.bottom, &s.top, &s.bottom, &f[1], &f[3]);
    if (out)
        *out = s;
    if (fractions)
        std::copy(f, f + 4, fractions);
    return s.bottom;
}

std::uint16_t MapDRectProportional(const DRect& rect, DRect* out, const DRect& from, const DRect& to)
{
    if (!out || from.right - from.left == 0.0 || from.bottom - from.top == 0.0)
        return kCropDegenerate;
    MapRectProportional(rect, from, to, *out);
    return 0;
}

bool KeepDRectInside(DRect* rect, const DRect& bounds)
{
    if (!rect)
        return false;
    bool reduced = false;
    const auto axis = [&reduced](double& low, double& high, double lowLimit, double highLimit) {
        // Shrinking comes first, since sliding alone cannot fit a larger rectangle between both
        // limits. Within 0..100, -20..130 becomes -20..80 and then 0..100, while 30..110 just
        // slides to 20..100 and reports no reduction.
        if (high - low > highLimit - lowLimit) {
            high = low + (highLimit - lowLimit);
            reduced = true;
        }
        if (low < lowLimit) {
            high += lowLimit - low;
            low = lowLimit;
        } else if (high > highLimit) {
            low -= high - highLimit;
            high = highLimit;
        }
    };
    axis(rect->left, rect->right, bounds.left, bounds.right);
    axis(rect->top, rect->bottom, bounds.top, bounds.bottom);
    return reduced;
}

std::uint16_t MapCropToFrame(const LongRect& newFrame, ShortRect* outCrop,
                             std::uint8_t outFractions[4], const ShortRect& oldFrame,
                             const ShortRect& crop, const std::uint8_t (&fractions)[4],
                             const ShortRect& image, bool keepInside)
{
    DRect to{};
    AddRectFractions(crop, fractions, to);
    // MapDRectProportional tests just its `from` rectangle, so an empty crop, the target here, has
    // to be refused separately.
    if (to.right - to.left == 0.0 || to.bottom - to.top == 0.0)
        return kCropDegenerate;
    DRect mapped{};
    // An old frame 0..200 showing crop 0..100 and a new frame 0..300 give 0..150; an image 0..120
    // then cuts that to 0..120 and the answer is 1.
    if (MapDRectProportional(LongRectToDRect(newFrame), &mapped, ShortRectToDRect(oldFrame), to) !=
        0)
        return kCropDegenerate;
    std::uint16_t result = 0;
    if (keepInside && KeepDRectInside(&mapped, ShortRectToDRect(image)))
        result = 1;
    DRectToShortRectFractions(mapped, outCrop, outFractions);
    return result;
}

std::uint16_t FullImageRect(const ShortRect& image, const std::uint8_t (&imageFractions)[4],
                            ShortRect* out, const ShortRect& crop,
                            const std::uint8_t (&cropFractions)[4], const ShortRect& frame)
{
    DRect img{}, from{};
    AddRectFractions(image, imageFractions, img);
    AddRectFractions(crop, cropFractions, from);
    DRect mapped{};
    // Crop 25..75 over frame 0..200 scales by 4, so an image 0..100 covers -100..300.
    if (!out || MapDRectProportional(img, &mapped, from, ShortRectToDRect(frame)) != 0)
        return kCropDegenerate;
    *out = DRectToShortRect(mapped);
    return 0;
}

lc::ErrCode SizeRatioTimesTen(const ShortRect& a, const ShortRect& b, std::int32_t* width,
                              std::int32_t* height)
{
    // Differences of 16-bit edges reach 65535, and ten times that still fits 32 bits. Widths 300
    // and 450 give 15. Both extents are tested before either output is written.
    const std::int32_t aw = a.right - a.left, ah = a.bottom - a.top;
    if (aw == 0 || ah == 0)
        return kXformTooSmall;
    if (width)
        *width = (b.right - b.left) * 10 / aw;
    if (height)
        *height = (b.bottom - b.top) * 10 / ah;
    return lc::kNoErr;
}
