#include "foundation/Hls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace lc {
namespace {

RgbColor Rgb(std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    return {r, g, b, 0, 0, 0};
}

HlsColor Hls(std::uint16_t h, std::uint16_t l, std::uint16_t s)
{
    return {h, l, s, 0};
}

// Hue distance on the circle of 65536 steps.
double HueDistance(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 65536.0);
    return std::min(d, 65536.0 - d);
}

TEST(Hls, GreysHaveNoHueAndNoSaturation)
{
    for (std::uint16_t v : {0, 1, 32767, 32768, 65534, 65535}) {
        SCOPED_TRACE(v);
        HlsColor hls{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        RGBToHLS(&hls, Rgb(v, v, v));
        EXPECT_EQ(hls.hue, 0);
        EXPECT_EQ(hls.lightness, v);
        EXPECT_EQ(hls.saturation, 0);
        EXPECT_EQ(hls.reserved, 0);

        RgbColor rgb{1, 2, 3, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        HLSToRGB(&rgb, Hls(12345, v, 0));
        EXPECT_EQ(rgb.red, v);
        EXPECT_EQ(rgb.green, v);
        EXPECT_EQ(rgb.blue, v);
        EXPECT_EQ(rgb.reserved, 0);
        EXPECT_EQ(rgb.reserved2, 0u);
        EXPECT_EQ(rgb.reserved3, 0u);
    }
}

TEST(Hls, PrimariesAndSecondariesLandOnTheNamedHues)
{
    struct Case { RgbColor rgb; std::uint16_t hue; const char* what; };
    const Case kCases[] = {
        {Rgb(65534, 0, 0), 0, "red"},
        {Rgb(65534, 65534, 0), 10923, "yellow"},
        {Rgb(0, 65534, 0), 21846, "green"},
        {Rgb(0, 65534, 65534), 32768, "cyan"},
        {Rgb(0, 0, 65534), 43690, "blue"},
        {Rgb(65534, 0, 65534), 54614, "magenta"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        HlsColor hls{};
        RGBToHLS(&hls, c.rgb);
        EXPECT_EQ(hls.hue, c.hue);
        EXPECT_EQ(hls.lightness, 32767);
        EXPECT_EQ(hls.saturation, 65535);

        RgbColor back{};
        HLSToRGB(&back, hls);
        EXPECT_EQ(back.red, c.rgb.red);
        EXPECT_EQ(back.green, c.rgb.green);
        EXPECT_EQ(back.blue, c.rgb.blue);
    }
}

TEST(Hls, RedLeaningToBlueWrapsBelowAFullTurn)
{
    HlsColor hls{};
    RGBToHLS(&hls, Rgb(65535, 0, 100));
    EXPECT_EQ(hls.hue, 65536 - 17) << "100 / 65535 of a sector of 10922";

    RGBToHLS(&hls, Rgb(65535, 100, 0));
    EXPECT_EQ(hls.hue, 17) << "leaning to green: just above 0";
}

TEST(Hls, ChromaIsRoundedToTheNearestStep)
{
    struct Case { HlsColor hls; RgbColor rgb; const char* what; };
    const Case kCases[] = {
        {Hls(0, 1, 32768), Rgb(2, 0, 0), "half a step of chroma rounds up"},
        {Hls(0, 100, 32767), Rgb(150, 50, 50), "49.9992 rounds to 50"},
        {Hls(0, 65534, 65535), Rgb(65535, 65533, 65533), "light colours use 65535 - L"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        RgbColor rgb{};
        HLSToRGB(&rgb, c.hls);
        EXPECT_EQ(rgb.red, c.rgb.red);
        EXPECT_EQ(rgb.green, c.rgb.green);
        EXPECT_EQ(rgb.blue, c.rgb.blue);
    }
}

// Reference values from Python's colorsys, an implementation of the same model in floating
// point. Generated with (python3, Debian 12):
//
//   import colorsys
//   for h, l, s in HLS_INPUTS:
//       r, g, b = (x * 65535 for x in colorsys.hls_to_rgb(h / 65536, l / 65535, s / 65535))
//       print('{{%d, %d, %d}, {%.2f, %.2f, %.2f}},' % (h, l, s, r, g, b))
//   for r, g, b in RGB_INPUTS:
//       h, l, s = colorsys.rgb_to_hls(r / 65535, g / 65535, b / 65535)
//       print('{{%d, %d, %d}, {%.2f, %.2f, %.2f}},' % (r, g, b, h * 65536, l * 65535, s * 65535))
//
// The inputs are the sector edges (first and last hue of each sector) at full saturation, a few
// chosen colours, and eight random triples (random.seed(65)).
//
// Tolerances. The program's sectors are whole numbers of hue steps (10922 to 10924, starting at
// 0, 10923, 21846, 32768, 43690, 54614) where the exact sixths of 65536 fall on thirds of a step.
// Towards the end of a sector the ramp has drifted by up to 2/3 step of 10922, which across a
// full component range of 65534 makes about 4 units, plus rounding: kRgbTolerance, reached at
// the sector edges. In the other direction the sector bases lie up to 2/3 step from the exact
// sixths and the hue is rounded (kHueTolerance); lightness and saturation are truncated where
// colorsys keeps fractions.
constexpr double kRgbTolerance = 5.0;
constexpr double kHueTolerance = 1.5;
constexpr double kLightnessTolerance = 0.5;
constexpr double kSaturationTolerance = 1.0;

struct Reference {
    std::uint16_t in[3];
    double out[3];
};

constexpr Reference kHlsToRgb[] = {
    {{0, 32767, 65535}, {65534.00, 0.00, 0.00}},
    {{10922, 32767, 65535}, {65534.00, 65530.00, 0.00}},
    {{10923, 32767, 65535}, {65532.00, 65534.00, 0.00}},
    {{21845, 32767, 65535}, {2.00, 65534.00, 0.00}},
    {{21846, 32767, 65535}, {0.00, 65534.00, 4.00}},
    {{32767, 32767, 65535}, {0.00, 65534.00, 65528.00}},
    {{32768, 32767, 65535}, {0.00, 65534.00, 65534.00}},
    {{43689, 32767, 65535}, {0.00, 10.00, 65534.00}},
    {{43690, 32767, 65535}, {0.00, 4.00, 65534.00}},
    {{54613, 32767, 65535}, {65532.00, 0.00, 65534.00}},
    {{54614, 32767, 65535}, {65534.00, 0.00, 65530.00}},
    {{65535, 32767, 65535}, {65534.00, 0.00, 6.00}},
    {{5461, 32768, 65535}, {65535.00, 32766.00, 1.00}},
    {{20481, 32767, 65535}, {8185.75, 65534.00, 0.00}},
    {{16384, 16384, 49152}, {16384.00, 28672.19, 4095.81}},
    {{49152, 49152, 16384}, {49152.00, 45056.19, 53247.81}},
    {{30000, 0, 65535}, {0.00, 0.00, 0.00}},
    {{30000, 65535, 65535}, {65535.00, 65535.00, 65535.00}},
    {{30000, 40000, 0}, {40000.00, 40000.00, 40000.00}},
    {{60000, 1, 1}, {1.00, 1.00, 1.00}},
    {{60000, 65534, 65534}, {65535.00, 65533.00, 65534.01}},
    {{54361, 37859, 37709}, {53048.05, 21934.16, 53783.84}},
    {{28828, 58165, 60090}, {51407.34, 64922.66, 60047.44}},
    {{58077, 44420, 57208}, {62852.09, 25987.91, 51162.16}},
    {{29562, 9435, 61228}, {620.07, 18249.93, 13075.25}},
    {{34608, 25799, 62041}, {1375.47, 41993.90, 50222.53}},
    {{5995, 33665, 14798}, {40861.34, 34368.21, 26468.66}},
    {{20864, 17733, 16345}, {14104.95, 22155.76, 13310.24}},
    {{17964, 45947, 48173}, {41781.39, 60345.61, 31548.39}},
};

constexpr Reference kRgbToHls[] = {
    {{65535, 0, 0}, {0.00, 32767.50, 65535.00}},
    {{65535, 65535, 0}, {10922.67, 32767.50, 65535.00}},
    {{0, 65535, 0}, {21845.33, 32767.50, 65535.00}},
    {{0, 65535, 65535}, {32768.00, 32767.50, 65535.00}},
    {{0, 0, 65535}, {43690.67, 32767.50, 65535.00}},
    {{65535, 0, 65535}, {54613.33, 32767.50, 65535.00}},
    {{65535, 0, 100}, {65519.33, 32767.50, 65535.00}},
    {{65535, 100, 0}, {16.67, 32767.50, 65535.00}},
    {{100, 65535, 0}, {21828.67, 32767.50, 65535.00}},
    {{0, 65535, 100}, {21862.00, 32767.50, 65535.00}},
    {{0, 100, 65535}, {43674.00, 32767.50, 65535.00}},
    {{100, 0, 65535}, {43707.33, 32767.50, 65535.00}},
    {{65535, 65534, 0}, {10922.50, 32767.50, 65535.00}},
    {{1, 0, 0}, {0.00, 0.50, 65535.00}},
    {{65535, 65535, 65534}, {10922.67, 65534.50, 65535.00}},
    {{32768, 32767, 32767}, {0.00, 32767.50, 1.00}},
    {{40000, 20000, 20000}, {0.00, 30000.00, 21845.00}},
    {{20000, 40000, 40000}, {32768.00, 30000.00, 21845.00}},
    {{12345, 54321, 33333}, {27306.67, 33333.00, 42713.14}},
    {{21842, 65535, 0}, {18204.94, 32767.50, 65535.00}},
    {{65535, 43690, 21845}, {5461.33, 43690.00, 65535.00}},
    {{60000, 60000, 50000}, {10922.67, 55000.00, 31103.46}},
    {{5000, 5000, 10000}, {43690.67, 7500.00, 21845.00}},
    {{48033, 30233, 29828}, {242.99, 38930.50, 22422.23}},
    {{52168, 58940, 62396}, {36458.73, 57282.00, 40608.99}},
    {{6551, 20041, 2722}, {19430.48, 11381.50, 49861.65}},
    {{43839, 32810, 41873}, {56560.38, 38324.50, 13281.37}},
    {{35468, 1068, 22540}, {58718.22, 18268.00, 61703.63}},
    {{56376, 9635, 34155}, {59806.05, 33005.50, 47082.98}},
    {{1220, 23915, 21216}, {31469.02, 12567.50, 59173.14}},
    {{56720, 56377, 17273}, {10827.69, 36996.50, 45292.48}},
};

TEST(Hls, HLSToRGBAgreesWithTheFloatingPointModel)
{
    for (const Reference& ref : kHlsToRgb) {
        SCOPED_TRACE(testing::Message() << "HLS " << ref.in[0] << ' ' << ref.in[1] << ' '
                                        << ref.in[2]);
        RgbColor rgb{};
        HLSToRGB(&rgb, Hls(ref.in[0], ref.in[1], ref.in[2]));
        EXPECT_NEAR(rgb.red, ref.out[0], kRgbTolerance);
        EXPECT_NEAR(rgb.green, ref.out[1], kRgbTolerance);
        EXPECT_NEAR(rgb.blue, ref.out[2], kRgbTolerance);
    }
}

TEST(Hls, RGBToHLSAgreesWithTheFloatingPointModel)
{
    for (const Reference& ref : kRgbToHls) {
        SCOPED_TRACE(testing::Message() << "RGB " << ref.in[0] << ' ' << ref.in[1] << ' '
                                        << ref.in[2]);
        HlsColor hls{};
        RGBToHLS(&hls, Rgb(ref.in[0], ref.in[1], ref.in[2]));
        EXPECT_LE(HueDistance(hls.hue, ref.out[0]), kHueTolerance) << "hue " << hls.hue;
        EXPECT_NEAR(hls.lightness, ref.out[1], kLightnessTolerance);
        EXPECT_NEAR(hls.saturation, ref.out[2], kSaturationTolerance);
    }
}

TEST(Hls, RoundTripStaysCloseToTheColour)
{
    // A 17 x 17 x 17 grid over the cube, corners and edges included.
    int worst = 0;
    for (std::uint32_t r = 0; r <= 65535; r += 4095) {
        for (std::uint32_t g = 0; g <= 65535; g += 4095) {
            for (std::uint32_t b = 0; b <= 65535; b += 4095) {
                const RgbColor in = Rgb(static_cast<std::uint16_t>(r),
                                        static_cast<std::uint16_t>(g),
                                        static_cast<std::uint16_t>(b));
                HlsColor hls{};
                RGBToHLS(&hls, in);
                RgbColor out{};
                HLSToRGB(&out, hls);
                worst = std::max({worst, std::abs(out.red - in.red),
                                  std::abs(out.green - in.green), std::abs(out.blue - in.blue)});
            }
        }
    }
    EXPECT_LE(worst, 4);
}

}  // namespace
}  // namespace lc
