// The rank and median painting effects run through the host over generated images, each against
// a plain model of its stages written pixel by pixel: every window stage is computed over the
// whole image of the previous stage with mirrored edges (the edge pixel not repeated), which is
// what the row-streaming pipelines must add up to.
#include "filters/effects/tests/EffectTestSupport.h"
#include "platform/crt/Rand.h"
#include "platform/filterhost/HostSuites.h"
#include "platform/filterhost/HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace lc::effects::testing;

// ---- images -------------------------------------------------------------------------------------

// Soft shapes with edges and a fixed-seed noise on top: rank windows see both flat runs and
// steps, and ties between equally frequent values.
Image PaintingImage(int width, int height, PixelMode mode, uint32_t seed)
{
    // Planes are interleaved, and the noise below is drawn once for each plane, so the same seed
    // gives different noise in grey and in RGB.
    Image image = BlankImage(width, height, mode == PixelMode::Rgb ? 3 : 1);
    uint32_t state = seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < image.planes; ++p) {
                // A linear congruential step in uint32_t, where overflow wraps by definition. The
                // picture therefore depends only on size, mode and seed, and a test can build it
                // again when it needs the same input.
                state = state * 1103515245u + 12345u;
                // The low bits of such a generator repeat after short periods, so the noise comes
                // from the upper half of the state. It lies between -20 and 20.
                const int noise = static_cast<int>((state >> 16) % 41) - 20;
                // The waves alone run from 58 to 198. With a block (+50) and the noise they can
                // reach 268, which is why the sum is clamped before the cast. The plane number
                // shifts the phase, so the channels of an RGB image differ.
                double v = 128 + 70 * std::sin(x * 0.21 + p) * std::cos(y * 0.17 - p);
                // Blocks are 9 wide and 7 high. Adding p moves the raised blocks from channel to
                // channel, so a hard edge in one plane need not be an edge in the next.
                if ((x / 9 + y / 7 + p) % 3 == 0)
                    v += 50;  // blocks with hard edges
                At(image, x, y, p) =
                    static_cast<uint8_t>(std::clamp(static_cast<int>(v) + noise, 0, 255));
            }
    return image;
}

// Ranks count from 1 at the darkest value. For an odd size this is the true middle, 13 of 25 for
// size 5. For an even size it is the lower of the two middle values, 2 of 4 for size 2. Size 1
// gives rank 1, the pixel itself.
Image Median(const Image& in, int size) { return RankImage(in, size, size, (size * size + 1) / 2); }

// The edge measure of zolvime, sabrunt and nostiva: brightest minus darkest value in the window,
// plane by plane. It is 0 on a flat area and cannot be negative, so it fits a byte unchanged.
Image Range(const Image& in, int rows, int cols)
{
    return WindowedImage(in, rows, cols, [](std::vector<int>& v) {
        return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    });
}

// The most frequent level in each window, found by counting all 256 levels afresh for each pixel.
Image Mode(const Image& in, int rows, int cols)
{
    return WindowedImage(in, rows, cols, [](std::vector<int>& v) {
        int counts[256] = {};
        for (int x : v)
            ++counts[x];
        int best = 0;
        // The comparison is strict and the levels rise, so a tie goes to the darkest of the
        // equally frequent levels: a window of 10, 10, 200, 200 gives 10. An effect that breaks
        // ties the other way would fail against this model.
        for (int level = 1; level < 256; ++level)
            if (counts[level] > counts[best])
                best = level;
        return best;
    });
}

// The cross neighbourhood N, S, W, E around C: f(C, N + S + W + E).
Image Cross(const Image& in, const std::function<int(int, int)>& f)
{
    Image out = BlankImage(in.width, in.height, in.planes);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int p = 0; p < in.planes; ++p) {
                // At a border the two opposite neighbours mirror onto the same pixel. In column 0
                // both W and E read column 1, which then counts twice. The sum can reach 1020, so
                // it stays an int.
                const int sum = At(in, x, Mirror(y - 1, in.height), p) +
                                At(in, x, Mirror(y + 1, in.height), p) +
                                At(in, Mirror(x - 1, in.width), y, p) +
                                At(in, Mirror(x + 1, in.width), y, p);
                // The result of f is cast without clamping, so f itself has to stay within 0 to
                // 255. The sharpening callers clamp, and the softening caller returns a weighted
                // mean.
                At(out, x, y, p) = static_cast<uint8_t>(f(At(in, x, y, p), sum));
            }
    return out;
}

// Works on its own copy and converts three bytes at a time, so the image must have three planes.
// Afterwards plane 2 holds the value, the plane the models take out, change and put back with
// WithChannel.
Image ToHsv(Image image)
{
    for (size_t i = 0; i < image.pixels.size(); i += 3)
        RgbToHsv(&image.pixels[i]);
    return image;
}

// The counterpart of ToHsv. Going there and back in bytes need not restore each colour exactly, so
// tests whose RGB path passes through HSV expect the round trip rather than the original pixels.
Image ToRgb(Image image)
{
    for (size_t i = 0; i < image.pixels.size(); i += 3)
        HsvToRgb(&image.pixels[i]);
    return image;
}

Image Channel(const Image& rgb, int channel)
{
    Image out = BlankImage(rgb.width, rgb.height, 1);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x)
            At(out, x, y, 0) = At(rgb, x, y, channel);
    return out;
}

// Changes a copy of the first image and leaves its other two planes alone. The plane must be at
// least as large as that image, because it is read at the same coordinates.
Image WithChannel(Image rgb, const Image& plane, int channel)
{
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x)
            At(rgb, x, y, channel) = At(plane, x, y, 0);
    return rgb;
}

// Per pixel: where pick(x, y) holds, the pixel of a, else of b.
Image Choose(const Image& a, const Image& b, const std::function<bool(int, int)>& pick)
{
    // Starting from b means only the picked pixels need copying. Both images must have the same
    // size and planes. One decision covers all planes of a pixel, so colours are not mixed between
    // a and b.
    Image out = b;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (pick(x, y))
                for (int p = 0; p < a.planes; ++p)
                    At(out, x, y, p) = At(a, x, y, p);
    return out;
}

// Applies f to each byte without regard to planes. The result is cast, so f must return 0 to 255,
// as ScaleTable and the level tables are expected to.
Image Map(Image image, const std::function<int(int)>& f)
{
    for (uint8_t& b : image.pixels)
        b = static_cast<uint8_t>(f(b));
    return image;
}

// min(255, round(i x)).
std::function<int(int)> ScaleTable(double factor)
{
    // The factor is captured by value because the returned function outlives this call. With
    // factor 1.5 level 100 becomes 150, and level 171 would be over 255 and is held there. There
    // is no lower limit, so the factor must not be negative.
    return [factor](int i) { return std::min(255, RoundHalfUp(i * factor)); };
}

// ---- running ------------------------------------------------------------------------------------

// Runs every case of an effect through the host over a painting of this size (a seed of its own
// for every case) and compares with its model.
void ExpectModel(const char* name, const std::array<const char*, 3>& keys,
                 const std::vector<ModelCase>& cases, int width, int height, const Model& model)
{
    ExpectModelCases(
        name, keys, cases,
        [&](std::size_t i, PixelMode mode) {
            // The case number goes into the seed, so no two cases of one effect share their noise,
            // and a failing case can be rebuilt from its index alone.
            return PaintingImage(width, height, mode, static_cast<uint32_t>(17 + i));
        },
        model);
}

// ---- selkano ------------------------------------------------------------------------------------

constexpr std::array<const char*, 3> kSelkanoKeys = {"BrsS", "BrsD", "Txtr"};

// Light and dark ranks of a u x u window: texture 1 and 2 spread them around the middle, 3 takes
// the extremes.
std::pair<int, int> SelkanoRanks(int u, int texture)
{
    // Rows run from u = 15 down to u = 5. The light rank sits near 80 percent of the window and
    // the dark one near 20, for example 180 and 45 of 225. The ranks are spelled out, not
    // computed: u = 7 has 40 and 10 of 49, which a plain 80 percent (39.2) would not give.
    static const int kTexture1[11][2] = {{180, 45}, {157, 39}, {135, 34}, {115, 29},
                                         {97, 24},  {80, 20},  {65, 16},  {51, 13},
                                         {40, 10},  {29, 7},   {20, 5}};
    // The same layout with a wider spread, near 90 and 10 percent: 202 and 23 of 225 for u = 15.
    static const int kTexture2[11][2] = {{202, 23}, {176, 20}, {152, 18}, {129, 15},
                                         {109, 13}, {90, 10},  {73, 9},   {57, 7},
                                         {45, 5},   {32, 4},   {22, 3}};
    // The table index. u must lie between 5 and 15, or the lookup leaves the eleven rows. nostiva,
    // whose windows go down to 2, branches off before calling this for smaller ones.
    const int detail = 15 - u;
    if (texture == 3)
        return {u * u, 1};
    const auto& row = texture == 1 ? kTexture1[detail] : kTexture2[detail];
    return {row[0], row[1]};
}

Image ModelSelkano(const Image& in, const std::array<int, 3>& v)
{
    // Settings of 0 to 10 map onto windows of 5 to 15: s grows with the first setting, while u
    // shrinks as the second rises. s serves the light or dark decision, u the ranks that are
    // painted.
    const int s = v[0] + 5, u = 15 - v[1];
    const auto [lightRank, darkRank] = SelkanoRanks(u, v[2]);
    // The decision is made on grey, also for RGB, so the three channels of a pixel take the same
    // rank while the rank itself is found in each channel separately.
    const Image grey = in.planes == 3 ? GreyOf(in) : in;
    const Image median = RankImage(grey, s, s, (s * s + 1) / 2);
    const Image mean = MeanImage(grey, s, s);
    // Light where the median lies above the mean, which happens where a few dark pixels pull the
    // mean down. The comparison is strict, so equal values, as on flat brightness, take the dark
    // rank.
    return Choose(RankImage(in, u, u, lightRank), RankImage(in, u, u, darkRank), [&](int x, int y) {
        return At(median, x, y, 0) > At(mean, x, y, 0);
    });
}

TEST(Selkano, MatchesThePlainModel)
{
    // Values stand in the order of the keys. The delays come from the different reach of the
    // windows: s = 5 reaches 2 rows and u = 15 reaches 7, so the branch with the small window has
    // to wait 5 rows for the other.
    const std::vector<ModelCase> cases = {
        {PixelMode::Grey, {2, 8, 1}, "defaults: s = u = 7, no delays"},
        {PixelMode::Rgb, {2, 8, 1}, "defaults, RGB"},
        {PixelMode::Grey, {0, 0, 2}, "s 5, u 15: brush branches delayed 5 rows"},
        {PixelMode::Rgb, {10, 10, 1}, "s 15, u 5: tone branches delayed 5 rows"},
        {PixelMode::Rgb, {1, 1, 2}, "even windows: s 6, u 14"},
        {PixelMode::Grey, {7, 4, 3}, "s 12, u 11, extremes"},
    };
    ExpectModel("selkano", kSelkanoKeys, cases, 37, 29, ModelSelkano);
}

TEST(Selkano, TextureThreeTakesTheWindowMaximumOrMinimum)
{
    for (const PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        const Image input = PaintingImage(30, 24, mode, 5);
        // Settings 3, 6, 3 give s = 8 and u = 9, the window sizes used in the expectations below.
        const EffectRun run = RunEffect("selkano", input, SettingKeys(kSelkanoKeys, {3, 6, 3}));
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        const Image grey = mode == PixelMode::Rgb ? GreyOf(input) : input;
        const Image median = Median(grey, 8);
        const Image mean = MeanImage(grey, 8, 8);
        // Maximum and minimum are taken directly instead of through RankImage, so this test does
        // not lean on the rank table or on how ranks are counted.
        const Image maximum = WindowedImage(input, 9, 9, [](std::vector<int>& v) {
            return *std::max_element(v.begin(), v.end());
        });
        const Image minimum = WindowedImage(input, 9, 9, [](std::vector<int>& v) {
            return *std::min_element(v.begin(), v.end());
        });
        int lightPixels = 0;
        for (int y = 0; y < input.height; ++y)
            for (int x = 0; x < input.width; ++x) {
                const bool light = At(median, x, y, 0) > At(mean, x, y, 0);
                lightPixels += light;
                for (int p = 0; p < input.planes; ++p)
                    ASSERT_EQ(At(run.output, x, y, p),
                              light ? At(maximum, x, y, p) : At(minimum, x, y, p))
                        << x << "," << y << " plane " << p;
            }
        // Both kinds of pixel must occur, otherwise the comparison above would have checked just
        // one of the two branches.
        EXPECT_GT(lightPixels, 0);
        EXPECT_LT(lightPixels, input.width * input.height);
    }
}

TEST(Selkano, FlatBrightnessTakesTheDarkRank)
{
    // Colours that vary while their grey stays 84 everywhere: median and mean of the grey are
    // equal, so every pixel takes the dark rank of each channel, never the light one.
    Image input = BlankImage(24, 20, 3);
    uint32_t state = 3;
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x) {
            state = state * 1103515245u + 12345u;
            // Between 0 and 100, so green below runs from 50 to 150. Red and green add up to 150
            // at each pixel and blue is fixed.
            const int a = static_cast<int>((state >> 16) % 101);
            At(input, x, y, 0) = static_cast<uint8_t>(a);
            At(input, x, y, 1) = static_cast<uint8_t>(150 - a);
            At(input, x, y, 2) = 100;
        }
    // Checks the premise first: if the grey were not flat, a failure further down would say
    // nothing about the tie rule.
    ASSERT_EQ(GreyOf(input).pixels, std::vector<uint8_t>(24 * 20, 84));
    const EffectRun run = RunEffect("selkano", input);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    // Default settings mean u = 7 and texture 1, so the dark rank is 10 and the light one 40.
    EXPECT_EQ(FirstDifference(run.output, RankImage(input, 7, 7, 10)), "");
    // The light rank has to give a different picture, or the match with the dark one would prove
    // nothing.
    EXPECT_NE(FirstDifference(run.output, RankImage(input, 7, 7, 40)), "");
}


// ---- zolvime ------------------------------------------------------------------------------------

constexpr std::array<const char*, 3> kZolvimeKeys = {"EdgW", "EdgB", "Smth"};

Image ModelZolvime(const Image& in, const std::array<int, 3>& v)
{
    const int e = v[0] + 1, m = v[2];
    // The distance from the middle setting 25 is the edge strength: 0 at 25, 3.25 at 38 and 6.25
    // at either end. The side of 25 decides only whether edges darken or lighten.
    const double gain = std::abs(v[1] - 25) * static_cast<double>(0.25f);
    const Image median = Median(in, m);
    const Image hsv = in.planes == 3 ? ToHsv(median) : median;
    // For RGB, edges are looked for in the value plane of the smoothed image alone. A change of
    // hue at equal value leaves no edge.
    const Image value = in.planes == 3 ? Channel(hsv, 2) : median;
    const Image edges = Map(Range(value, e, e), ScaleTable(gain));
    Image edged = value;
    // Below 25 the edges are taken away, from 25 on they are added, each held within a byte. At
    // exactly 25 the gain is 0, so the adding branch leaves the value as it was. An edge range of
    // 80 at setting 38 scales to 260, is held at 255 and turns the pixel white.
    for (size_t i = 0; i < edged.pixels.size(); ++i)
        edged.pixels[i] = static_cast<uint8_t>(
            v[1] < 25 ? std::max(0, value.pixels[i] - edges.pixels[i])
                      : std::min(255, value.pixels[i] + edges.pixels[i]));
    // Hue and saturation come from the median image, so smoothing affects the colour as well,
    // while the edges touch only the value.
    return in.planes == 3 ? ToRgb(WithChannel(hsv, edged, 2)) : edged;
}

TEST(Zolvime, MatchesThePlainModel)
{
    // Setting 24 is the nearest one below the middle, with a gain of just 0.25. It catches an
    // effect that switches between subtracting and adding at the wrong setting.
    const std::vector<ModelCase> cases = {
        {PixelMode::Grey, {2, 38, 5}, "defaults"},
        {PixelMode::Rgb, {2, 38, 5}, "defaults, RGB"},
        {PixelMode::Grey, {1, 0, 1}, "edge window 2, darkest edges, no smoothing"},
        {PixelMode::Rgb, {14, 50, 15}, "largest windows, lightest edges"},
        {PixelMode::Rgb, {5, 12, 4}, "even median window, dark edges"},
        {PixelMode::Grey, {7, 24, 2}, "just below the middle: subtracts"},
    };
    ExpectModel("zolvime", kZolvimeKeys, cases, 36, 27, ModelZolvime);
}

TEST(Zolvime, MiddleBrightnessGivesExactlyTheMedian)
{
    for (const int smooth : {1, 3, 5, 6, 15}) {
        SCOPED_TRACE(smooth);
        const Image input = PaintingImage(33, 25, PixelMode::Grey, 40u + smooth);
        // The edge window is 10 here, but with a gain of 0 it must leave no trace. Smoothing 1 has
        // a one-pixel median, so that run has to return its input.
        const EffectRun run = RunEffect("zolvime", input, SettingKeys(kZolvimeKeys, {9, 25, smooth}));
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        EXPECT_EQ(FirstDifference(run.output, Median(input, smooth)), "");
    }
    // RGB: the median's colour goes through HSV and back, its value untouched.
    const Image rgb = PaintingImage(33, 25, PixelMode::Rgb, 3);
    const EffectRun run = RunEffect("zolvime", rgb, SettingKeys(kZolvimeKeys, {3, 25, 5}));
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(FirstDifference(run.output, ToRgb(ToHsv(Median(rgb, 5)))), "");
}

// ---- sabrunt ------------------------------------------------------------------------------------

constexpr std::array<const char*, 3> kSabruntKeys = {"EdgW", "EdgB", "Smth"};

Image ModelSabrunt(const Image& in, const std::array<int, 3>& v)
{
    const int e = v[0] + 1, m = v[2];
    // Unlike zolvime this shows the edges alone, on each channel by itself and without HSV. The
    // factor is half the setting: 6 gives 3, so a range of 50 becomes 150 and one of 100 saturates
    // at 255.
    return Map(Range(Median(in, m), e, e), ScaleTable(v[1] * static_cast<double>(0.5f)));
}

TEST(Sabrunt, MatchesThePlainModel)
{
    // The factors run from 1 to 10. Setting 3 gives 1.5, which makes odd ranges land on halves and
    // so tests the rounding.
    const std::vector<ModelCase> cases = {
        {PixelMode::Grey, {2, 6, 5}, "defaults"},
        {PixelMode::Rgb, {2, 6, 5}, "defaults, RGB"},
        {PixelMode::Rgb, {1, 2, 1}, "2 x 2 edges, factor 1, no median"},
        {PixelMode::Grey, {1, 2, 2}, "median rank 2 of 4"},
        {PixelMode::Rgb, {14, 20, 15}, "largest windows, factor 10"},
        {PixelMode::Rgb, {4, 3, 8}, "odd edges, even median, factor 1.5"},
    };
    ExpectModel("sabrunt", kSabruntKeys, cases, 35, 26, ModelSabrunt);
}

TEST(Sabrunt, FlatImagesAndZeroBrightnessGiveBlack)
{
    struct Case {
        Image input;
        std::array<int, 3> values;
        const char* what;
    };
    // Two ways to reach zero: a flat image has a range of 0 that no factor can raise, and
    // brightness 0 multiplies real edges by 0. The third case needs a busy image, or it would pass
    // for the first reason.
    const Case cases[] = {
        {SolidImage(24, 18, PixelMode::Rgb, 200), {2, 20, 5}, "flat RGB, brightest setting"},
        {SolidImage(24, 18, PixelMode::Grey, 9), {14, 6, 1}, "flat grey"},
        {PaintingImage(24, 18, PixelMode::Rgb, 8), {2, 0, 5}, "brightness 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EffectRun run = RunEffect("sabrunt", c.input, SettingKeys(kSabruntKeys, c.values));
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        EXPECT_EQ(run.output.pixels, std::vector<uint8_t>(c.input.pixels.size(), 0));
    }
}

// ---- ivorund ------------------------------------------------------------------------------------

constexpr std::array<const char*, 3> kIvorundKeys = {"StrS", "StDt", "Sftn"};

Image ModelIvorund(const Image& in, const std::array<int, 3>& v)
{
    // Detail 1 to 3 means three passes down to one, and softening 0 to 10 means a centre weight
    // from 11 down to 1. Both settings run against the number they control.
    const int k = v[0], passes = 4 - v[1], weight = 11 - v[2];
    const bool rgb = in.planes == 3;
    Image bright = rgb ? MaxChannelOf(in) : in;
    // Each pass reads the finished result of the one before, so areas of one level can go on
    // growing beyond a single window.
    for (int i = 0; i < passes; ++i)
        bright = Mode(bright, k, k);
    // Colour and brightness take separate ways. Hue and saturation come from one mean of the
    // input, however many mode passes there are, and the value of that mean is replaced by the
    // mode result.
    Image out = rgb ? ToRgb(WithChannel(ToHsv(MeanImage(in, k, k)), bright, 2)) : bright;
    // Weight 11 stands for softening 0 and has to be skipped, as the formula would still blend in
    // 4 parts of 15 from the neighbours.
    if (weight < 11)
        out = Cross(out, [weight](int centre, int cross) {
            // The four neighbours have weight 1 each, so dividing by weight + 4 keeps the result
            // within a byte. The division drops the fraction. With weight 1, a centre of 100 and
            // neighbours of 50, it is (200 + 100) / 5 = 60.
            return (cross + weight * centre) / (weight + 4);
        });
    return out;
}

TEST(Ivorund, MatchesThePlainModel)
{
    const std::vector<ModelCase> cases = {
        {PixelMode::Grey, {5, 3, 0}, "one pass, no softening"},
        {PixelMode::Rgb, {5, 3, 0}, "one pass, RGB"},
        {PixelMode::Grey, {6, 1, 10}, "three even passes, strongest softening"},
        {PixelMode::Rgb, {7, 2, 4}, "two passes, RGB colour delayed once"},
        {PixelMode::Rgb, {4, 1, 0}, "three passes, RGB colour delayed twice"},
        {PixelMode::Rgb, {25, 3, 3}, "the default size"},
        {PixelMode::Grey, {50, 2, 0}, "the largest window"},
    };
    ExpectModel("ivorund", kIvorundKeys, cases, 52, 30, ModelIvorund);
}

TEST(Ivorund, SinglePixelStrokesLeaveTheImageAlone)
{
    // Three passes and one pass. The most frequent level of a one-pixel window is that pixel, so
    // repeating the stage must change nothing.
    for (const int detail : {1, 3}) {
        SCOPED_TRACE(detail);
        const Image grey = PaintingImage(30, 28, PixelMode::Grey, 12);
        EffectRun run = RunEffect("ivorund", grey, SettingKeys(kIvorundKeys, {1, detail, 0}));
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        EXPECT_EQ(run.output.pixels, grey.pixels);
        // RGB only goes through HSV and back.
        const Image rgb = PaintingImage(30, 28, PixelMode::Rgb, 13);
        run = RunEffect("ivorund", rgb, SettingKeys(kIvorundKeys, {1, detail, 0}));
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        EXPECT_EQ(FirstDifference(run.output, ToRgb(ToHsv(rgb))), "");
    }
}

TEST(Ivorund, RefusesSelectionsBelowTwentySixPixels)
{
    EffectRun run = RunEffect("ivorund", PaintingImage(25, 40, PixelMode::Grey, 1));
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    // The refusal shows in the result, while the host error stays clear. One side below 26 is
    // enough: the image is 25 wide but 40 high.
    EXPECT_EQ(run.result, 1);
    // Exactly the smallest size, with the largest stroke of 50. The limit is fixed and does not
    // grow with the window.
    run = RunEffect("ivorund", PaintingImage(26, 26, PixelMode::Rgb, 1), {"StrS=50"});
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 0);
}

// ---- nostiva ------------------------------------------------------------------------------------

constexpr std::array<const char*, 3> kNostivaKeys = {"BrsD", "ShdI", "Txtr"};

// Detail 1 to 14 gives windows of 15 down to 2.
int NostivaWindow(int detail) { return 16 - detail; }

std::pair<int, int> NostivaRanks(int detail, int texture)
{
    const int w = NostivaWindow(detail);
    // Windows 5 to 15 share the selkano table, and 4, 3 and 2 have their own. Without this branch
    // their index would run past the end of that table.
    if (w >= 5)
        return SelkanoRanks(w, texture);  // the same ranks for the same window
    // Rows for windows 4, 3 and 2 (detail 12, 13, 14), columns for textures 1 to 3. The last
    // column again holds the extremes, such as 16 and 1 of 16. At window 2 the dark rank of
    // texture 1 is 2 and not 1, since there are only four values to spread over.
    static const int kSmall[3][3][2] = {{{13, 3}, {14, 2}, {16, 1}},
                                        {{7, 2}, {8, 2}, {9, 1}},
                                        {{3, 2}, {3, 1}, {4, 1}}};
    return {kSmall[detail - 12][texture - 1][0], kSmall[detail - 12][texture - 1][1]};
}

Image ModelNostiva(const Image& in, const std::array<int, 3>& v)
{
    const int w = NostivaWindow(v[0]);
    const auto [lightRank, darkRank] = NostivaRanks(v[0], v[2]);
    const bool rgb = in.planes == 3;
    const Image grey = rgb ? GreyOf(in) : in;
    // The window of the decision is fixed at 7 x 7, and 25 is its middle rank of 49. Only the
    // painted ranks follow the detail setting.
    const Image median = RankImage(grey, 7, 7, 25);
    const Image mean = MeanImage(grey, 7, 7);
    const Image wash = Choose(RankImage(in, w, w, lightRank), RankImage(in, w, w, darkRank),
                              [&](int x, int y) { return At(median, x, y, 0) > At(mean, x, y, 0); });
    const Image hsv = rgb ? ToHsv(wash) : wash;
    const Image value = rgb ? Channel(hsv, 2) : wash;
    const Image range = Range(value, 3, 3);
    Image darkened = value;
    // The edge range is taken off twice, each time held at 0: value 100 with range 30 ends at 40,
    // and with range 60 it ends at 0. The range is measured once, on the wash, and not again after
    // the first subtraction.
    for (size_t i = 0; i < value.pixels.size(); ++i)
        darkened.pixels[i] = static_cast<uint8_t>(
            std::max(0, std::max(0, value.pixels[i] - range.pixels[i]) - range.pixels[i]));
    // Rank 8 of 9 is the second brightest. A pixel stays dark only if at least eight of the nine
    // around it are dark, so thin lines left by the step above largely vanish.
    const Image settled = RankImage(darkened, 3, 3, 8);
    // The levels depend on the whole settled image, so they can be known only after its last row.
    // This is why the effect needs a second pass. The dark cut is 8 percent for each step of the
    // setting, so 5 cuts 40 percent, and the other share stays at 1.
    const std::vector<int> levels =
        AutoLevels(settled, v[1] * static_cast<double>(8.0f), static_cast<double>(1.0f));
    const Image levelled = Map(settled, [&](int b) { return levels[b]; });
    return rgb ? ToRgb(WithChannel(hsv, levelled, 2)) : levelled;
}

TEST(Nostiva, MatchesThePlainModel)
{
    const std::vector<ModelCase> cases = {
        {PixelMode::Grey, {9, 1, 1}, "defaults: w = 7, no delays"},
        {PixelMode::Rgb, {9, 1, 1}, "defaults, RGB"},
        {PixelMode::Grey, {14, 0, 2}, "w = 2: rank paths delayed 2 rows, no dark cut"},
        {PixelMode::Rgb, {1, 10, 3}, "w = 15: median paths delayed 4 rows, extremes"},
        {PixelMode::Rgb, {12, 3, 1}, "w = 4"},
        {PixelMode::Grey, {8, 5, 3}, "w = 8, a 40 percent dark cut"},
    };
    ExpectModel("nostiva", kNostivaKeys, cases, 34, 27, ModelNostiva);
}


// ---- halvimo ------------------------------------------------------------------------------------

constexpr std::array<const char*, 3> kHalvimoKeys = {"BrsS", "BrsD", "Txtr"};

Image ModelHalvimo(const Image& in, const std::array<int, 3>& v)
{
    // The same mapping as in selkano: e grows from 5 to 15 for the decision, f shrinks from 15 to
    // 5 for the painted ranks.
    const int e = v[0] + 5, f = 15 - v[1];
    const auto [lightRank, darkRank] = SelkanoRanks(f, v[2]);  // the same ranks by window
    const bool rgb = in.planes == 3;
    Image bright = rgb ? MaxChannelOf(in) : in;
    bright = Cross(bright, [](int centre, int cross) {
        // This is 13 times the centre minus 3 times the neighbours, so a flat area keeps its
        // level. A centre of 100 among neighbours of 90 becomes 1300 - 1080 = 220. Stronger
        // contrasts leave the byte range and are clamped.
        return std::clamp(3 * 4 * centre + centre - 3 * cross, 0, 255);
    });
    // Rank 1 of 4 is the minimum, so dark spots grow by a pixel before the levels are measured.
    // Moving this step behind AutoLevels would change what gets measured.
    bright = RankImage(bright, 2, 2, 1);
    // Needs the complete image before any pixel can be mapped. The mean then runs over the mapped
    // levels, not over the raw ones.
    const std::vector<int> levels = AutoLevels(bright, 20.0, 20.0);
    bright = MeanImage(Map(bright, [&](int b) { return levels[b]; }), 5, 5);
    const Image median = RankImage(bright, e, e, (e * e + 1) / 2);
    const Image mean = MeanImage(bright, e, e);
    const Image painted =
        Choose(RankImage(bright, f, f, lightRank), RankImage(bright, f, f, darkRank),
               [&](int x, int y) { return At(median, x, y, 0) > At(mean, x, y, 0); });
    // The colour comes from the untouched input, and only the value has been painted.
    return rgb ? ToRgb(WithChannel(ToHsv(in), painted, 2)) : painted;
}

TEST(Halvimo, MatchesThePlainModel)
{
    const std::vector<ModelCase> cases = {
        {PixelMode::Grey, {2, 8, 1}, "defaults: E = F = 7"},
        {PixelMode::Rgb, {2, 8, 1}, "defaults, RGB"},
        {PixelMode::Grey, {5, 5, 2}, "E = F = 10, no delays"},
        {PixelMode::Rgb, {0, 0, 3}, "E 5, F 15: median paths delayed 5 rows, extremes"},
        {PixelMode::Grey, {10, 10, 1}, "E 15, F 5: rank paths delayed 5 rows"},
        {PixelMode::Rgb, {3, 2, 2}, "E 8, F 13"},
    };
    ExpectModel("halvimo", kHalvimoKeys, cases, 33, 28, ModelHalvimo);
}

// ---- karudel ------------------------------------------------------------------------------------

constexpr std::array<const char*, 3> kKarudelKeys = {"BrsS", "Dfnt", "Smth"};

// The effect with its noise drawn from the generator in the order the rows arrive, one draw per
// pixel, so that a seeded model matches a seeded run.
Image ModelKarudel(const Image& in, const std::array<int, 3>& v)
{
    const int s = v[0] + 5, m = v[2];
    // 0.1f widened to double is not exactly 0.1. Keeping the float constant keeps products near a
    // half rounding the same way as in the effect. Setting 12 gives a factor of about 1.2.
    const double k = v[1] * static_cast<double>(0.1f);
    const double share = static_cast<double>(0.8f);
    const bool rgb = in.planes == 3;
    const Image hsv = rgb ? ToHsv(in) : in;
    Image value = rgb ? Channel(hsv, 2) : in;
    for (uint8_t& b : value.pixels) {
        // One draw for each pixel, also for RGB, since value has a single plane. The pixels are
        // stored row by row, so this loop follows the order of the draws. A draw added, dropped or
        // moved would change all the later noise.
        const int noise = CrtRand() / 128;
        // Keeps about 80 percent of the picture and fills up with noise: noise 100 and value 200
        // give 100 - 80 + 160 = 180. The two products are rounded separately, and rounding only
        // the sum could differ by one level.
        b = static_cast<uint8_t>(noise - RoundHalfUp(noise * share) + RoundHalfUp(b * share));
    }
    const Image sharp = Cross(MeanImage(value, 3, 3), [k](int centre, int cross) {
        // With k = 0 only the centre remains. On a flat area both products are equal and cancel,
        // so the level is kept whatever k is.
        return std::clamp(RoundHalfUp(4 * centre * k) + centre - RoundHalfUp(cross * k), 0, 255);
    });
    const Image base = rgb ? ToRgb(WithChannel(hsv, sharp, 2)) : sharp;
    // The decision uses the image after noise and sharpening, so in the effect these stages have
    // to come before the median and the mean.
    const Image grey = rgb ? GreyOf(base) : base;
    const Image median = RankImage(grey, s, s, (s * s + 1) / 2);
    const Image mean = MeanImage(grey, s, s);
    const Image chosen =
        Choose(RankImage(base, 7, 7, 40), RankImage(base, 7, 7, 10),
               [&](int x, int y) { return At(median, x, y, 0) > At(mean, x, y, 0); });
    return Median(chosen, m);
}

TEST(Karudel, MatchesThePlainModelFromAFixedSeed)
{
    const std::vector<ModelCase> cases = {
        {PixelMode::Grey, {2, 12, 5}, "defaults: s = 7, no delays"},
        {PixelMode::Rgb, {2, 12, 5}, "defaults, RGB"},
        {PixelMode::Rgb, {0, 0, 1}, "s 5: brush branches delayed; no sharpening, no smoothing"},
        {PixelMode::Grey, {10, 25, 15}, "s 15: tone branches delayed 4 rows"},
        {PixelMode::Rgb, {1, 7, 4}, "even windows"},
        {PixelMode::Grey, {3, 3, 2}, "s 8: tone branches delayed 1 row"},
    };
    unsigned seed = 3;
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Image input = PaintingImage(32, 26, c.mode, seed);
        // Model and effect draw from the same generator, so it is set back before each of them.
        // Without the second call the effect would go on where the model stopped and see other
        // noise.
        CrtSrand(seed);
        const Image want = ModelKarudel(input, c.values);
        CrtSrand(seed);
        const EffectRun run = RunEffect("karudel", input, SettingKeys(kKarudelKeys, c.values));
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(FirstDifference(run.output, want), "");
        // Gives the next case another picture and another noise sequence.
        ++seed;
    }
}

TEST(Karudel, FixedSeedGivesAFixedPicture)
{
    const Image input = PaintingImage(120, 90, PixelMode::Rgb, 99);
    CrtSrand(2027);
    const EffectRun run = RunEffect("karudel", input);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    ASSERT_EQ(run.result, 0);
    KeepForLooking("karudel-in", input);
    KeepForLooking("karudel", run.output);
    // Pins the whole picture. A change in rounding, in the order of stages or in the order of the
    // draws shows up here, even if the same change were made in the model.
    EXPECT_EQ(Checksum(run.output), 0xBC214D00FF655041ULL);
    // The generator runs on between runs: the same call again paints other noise.
    const EffectRun next = RunEffect("karudel", input);
    ASSERT_EQ(next.hostError, lc::kNoErr) << next.error;
    EXPECT_NE(next.output.pixels, run.output.pixels);
}

// ---- kolvest ------------------------------------------------------------------------------------

// The block order: brush size, brush type (the combo), sharpness.
constexpr std::array<const char*, 3> kKolvestKeys = {"Sz", "BrsT", "Shrp"};

Image ModelKolvest(const Image& in, const std::array<int, 3>& v)
{
    const int size = v[0], type = v[1];
    const int area = size * size;
    // The product is cut to a whole number, not rounded: size 6 gives 28 of 36. 0.8f lies slightly
    // above 0.8, so size 5 gives a full 20 of 25. Size 1 would give 0, which is no valid rank,
    // hence the lower limit of 1.
    const int dabRank = std::max(1, static_cast<int>(area * static_cast<double>(0.8f)));
    // What the dab rank leaves over: 8 of 36 for size 6. For size 1 nothing is left, and the limit
    // gives rank 1 again.
    const int secondRank = std::max(1, area - dabRank);
    const double k = v[2] * static_cast<double>(0.25f);
    // Returns a function for Cross with its factor captured by value. It leaves flat areas alone,
    // as the centre and neighbour products cancel there.
    const auto sharpen = [](double factor) {
        return [factor](int centre, int cross) {
            return std::clamp(RoundHalfUp(4 * centre * factor) + centre -
                                  RoundHalfUp(cross * factor),
                              0, 255);
        };
    };
    Image out = RankImage(in, size, size, dabRank);
    // Only type 5 runs a second, dark rank, and it works on the dabbed image, not on the input.
    if (type == 5)
        out = RankImage(out, size, size, secondRank);
    // Types other than 0 are sharpened twice, first with the fixed factor 1 and then with the
    // setting. The first result is clamped before the second reads it, so the two cannot be merged
    // into one larger factor.
    if (type != 0)
        out = Cross(out, sharpen(1.0));
    // With sharpness 0 this step returns its input unchanged.
    out = Cross(out, sharpen(k));
    // The finish belongs to the brush type. Ranks 20 and 5 of 25 favour light and dark, 13 is the
    // median of the 5 x 5 window, and rank 8 of 9 is the second brightest. Type 0 has no finish.
    switch (type) {
    case 1: return RankImage(out, 5, 5, 20);
    case 2: return RankImage(out, 5, 5, 5);
    case 3: return MeanImage(out, 2, 2);
    case 4: return RankImage(out, 5, 5, 13);
    case 5: return RankImage(out, 3, 3, 8);
    default: return out;
    }
}

TEST(Kolvest, MatchesThePlainModel)
{
    // Each of the six brush types appears at least once. Size 1 checks the lower limit of both
    // ranks, and size 50 has a window higher than the 30 rows of the image.
    const std::vector<ModelCase> cases = {
        {PixelMode::Grey, {8, 0, 7}, "defaults: simple"},
        {PixelMode::Rgb, {8, 0, 7}, "defaults, RGB"},
        {PixelMode::Rgb, {5, 1, 40}, "light rough, dab rank 20 of 25"},
        {PixelMode::Grey, {4, 2, 3}, "dark rough"},
        {PixelMode::Rgb, {7, 3, 10}, "wide sharp: 2 x 2 mean"},
        {PixelMode::Grey, {9, 4, 0}, "wide blurry, no second sharpening"},
        {PixelMode::Rgb, {6, 5, 12}, "sparkle: second rank 8 of 36"},
        {PixelMode::Grey, {1, 5, 20}, "size 1: both ranks 1"},
        {PixelMode::Rgb, {50, 0, 7}, "the largest brush"},
    };
    ExpectModel("kolvest", kKolvestKeys, cases, 54, 30, ModelKolvest);
}

TEST(Kolvest, AnUnknownBrushKeyPlaysBackAsSimple)
{
    using lc::filterhost::DescItem;
    // Turns a key into its number. Keys have four characters, so the short "Sz" is padded with
    // blanks. A failed parse is reported but does not stop the test.
    const auto code = [](const char* text) {
        uint32_t value = 0;
        EXPECT_TRUE(lc::filterhost::ParseFourCc(text, &value)) << text;
        return value;
    };
    const Image input = PaintingImage(30, 28, PixelMode::Rgb, 4);
    RunOptions options;
    options.hasPlayback = true;
    options.playback.Put(DescItem::MakeInteger(code("Sz  "), 6));
    options.playback.Put(DescItem::MakeInteger(code("Shrp"), 9));
    // A brush value the effect does not know, under the right key and type. The size and sharpness
    // beside it are ordinary and must still be obeyed.
    options.playback.Put(DescItem::MakeEnumerated(code("BrsT"), code("BrsT"), code("Zzzz")));
    const EffectRun run = RunEffect("kolvest", input, {}, options);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    ASSERT_EQ(run.result, 0);
    // Type 0 with the size 6 and sharpness 9 from the playback.
    EXPECT_EQ(FirstDifference(run.output, ModelKolvest(input, {6, 0, 9})), "");
    // What it recorded names the simple brush.
    ASSERT_TRUE(run.run.hasRecorded);
    const DescItem* brush = run.run.recorded.Find(code("BrsT"));
    ASSERT_NE(brush, nullptr);
    // The unknown value must not be passed on: a recording made from this run has to play back
    // with a brush that exists.
    EXPECT_EQ(brush->enumValue, code("BrSm"));
}

// The smallest selection each effect takes, painted with its largest windows: every window then
// reaches past both edges of the image, and the mirrored rows and columns come from deep inside.
TEST(RankEffectsAtTheEdge, SmallestSelectionWithTheLargestWindows)
{
    using Model = Image (*)(const Image&, const std::array<int, 3>&);
    struct Case {
        const char* name;
        std::array<const char*, 3> keys;
        // Also the side of the square test image. Selkano, for instance, has 15 x 15 windows on 10
        // x 10 pixels.
        int size;  // the effect's smallest selection
        std::array<int, 3> values;
        Model model;
    };
    const Case cases[] = {
        {"selkano", kSelkanoKeys, 10, {10, 0, 2}, ModelSelkano},
        {"zolvime", kZolvimeKeys, 8, {14, 3, 15}, ModelZolvime},
        {"sabrunt", kSabruntKeys, 8, {14, 20, 15}, ModelSabrunt},
        {"ivorund", kIvorundKeys, 26, {50, 1, 10}, ModelIvorund},
        {"nostiva", kNostivaKeys, 10, {1, 10, 2}, ModelNostiva},
        {"halvimo", kHalvimoKeys, 10, {10, 0, 1}, ModelHalvimo},
        {"karudel", kKarudelKeys, 8, {10, 25, 15}, ModelKarudel},
        {"kolvest", kKolvestKeys, 26, {50, 5, 40}, ModelKolvest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
            const Image input = PaintingImage(c.size, c.size, mode, 31);
            // Only the karudel model draws random numbers, but seeding for all of them keeps the
            // loop free of a special case. As above, both sides need their own reset.
            CrtSrand(77);
            const Image want = c.model(input, c.values);
            CrtSrand(77);
            const EffectRun run = RunEffect(c.name, input, SettingKeys(c.keys, c.values));
            ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
            ASSERT_EQ(run.result, 0);
            EXPECT_EQ(FirstDifference(run.output, want), "");
        }
    }
}

// ---- all eight ----------------------------------------------------------------------------------

struct Effect {
    // Also serves as the name of the parameterised test.
    const char* name;
    std::array<const char*, 3> keys;
    // In the order of the keys, and within the range of each setting.
    std::array<int, 3> values;  // not the defaults
    // For kolvest the middle entry is the last brush type, not the end of a slider.
    std::array<int, 3> maxima;  // the top of each range
};

const Effect kEffects[] = {
    {"selkano", kSelkanoKeys, {4, 6, 2}, {10, 10, 3}},
    {"zolvime", kZolvimeKeys, {3, 10, 4}, {14, 50, 15}},
    {"sabrunt", kSabruntKeys, {3, 9, 4}, {14, 20, 15}},
    {"ivorund", kIvorundKeys, {9, 2, 5}, {50, 3, 10}},
    {"nostiva", kNostivaKeys, {11, 4, 2}, {14, 10, 3}},
    {"halvimo", kHalvimoKeys, {3, 6, 2}, {10, 10, 3}},
    {"karudel", kKarudelKeys, {3, 20, 3}, {10, 25, 15}},
    {"kolvest", kKolvestKeys, {6, 4, 15}, {50, 5, 40}},
};

// GoogleTest finds this through the namespace of Effect and prints the name in its messages.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const Effect& effect, std::ostream* os) { *os << effect.name; }

class RankEffects : public testing::TestWithParam<Effect> {};

TEST_P(RankEffects, FiltersOnlyTheSelection)
{
    const Effect& effect = GetParam();
    const Image input = PaintingImage(48, 40, PixelMode::Rgb, 21);
    RunOptions options;
    options.hasSelection = true;
    options.selection.top = 5;
    options.selection.left = 7;
    options.selection.bottom = 36;
    options.selection.right = 40;
    // The selection is half open: columns 7 to 39 and rows 5 to 35 make 33 x 31 pixels, enough for
    // the two effects that refuse sides below 26.
    Image crop = BlankImage(33, 31, 3);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 33; ++x)
            for (int p = 0; p < 3; ++p)
                At(crop, x, y, p) = At(input, x + 7, y + 5, p);
    CrtSrand(5);
    // Filtering the cut-out alone gives the expected inside. Windows must therefore mirror at the
    // edge of the selection: if they read the real pixels beyond it, the two runs would differ
    // along the border.
    const EffectRun whole = RunEffect(effect.name, crop, SettingKeys(effect.keys, effect.values));
    CrtSrand(5);
    const EffectRun part =
        RunEffect(effect.name, input, SettingKeys(effect.keys, effect.values), options);
    ASSERT_EQ(whole.hostError, lc::kNoErr) << whole.error;
    ASSERT_EQ(part.hostError, lc::kNoErr) << part.error;
    ASSERT_EQ(part.result, 0);
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x)
            for (int p = 0; p < 3; ++p) {
                // Outside the selection the input must come back unchanged, inside it the run on
                // the cut-out, shifted by the corner of the selection.
                const bool inside = y >= 5 && y < 36 && x >= 7 && x < 40;
                ASSERT_EQ(At(part.output, x, y, p),
                          inside ? At(whole.output, x - 7, y - 5, p) : At(input, x, y, p))
                    << x << "," << y << " plane " << p;
            }
}

TEST_P(RankEffects, RecordedValuesReplayAndOutOfRangeValuesArePinned)
{
    const Effect& effect = GetParam();
    const Image input = PaintingImage(30, 27, PixelMode::Grey, 8);
    CrtSrand(9);
    const EffectRun recorded = RunEffect(effect.name, input, SettingKeys(effect.keys, effect.values));
    ASSERT_EQ(recorded.hostError, lc::kNoErr) << recorded.error;
    ASSERT_TRUE(recorded.run.hasRecorded);
    RunOptions replay;
    replay.hasPlayback = true;
    replay.playback = recorded.run.recorded;
    CrtSrand(9);
    // No settings are passed, so the values can come only from the recording. The generator was
    // reset above, otherwise karudel would paint other noise and the comparison would fail.
    const EffectRun replayed = RunEffect(effect.name, input, {}, replay);
    ASSERT_EQ(replayed.hostError, lc::kNoErr) << replayed.error;
    EXPECT_EQ(replayed.output.pixels, recorded.output.pixels);
    // Replaying records again, and the second recording must equal the first, so values do not
    // drift when recordings are passed on.
    EXPECT_EQ(replayed.run.recorded, recorded.run.recorded);

    // The slider values beyond the top of their ranges are held at the top.
    std::array<int, 3> beyond = effect.maxima;
    std::array<int, 3> top = effect.maxima;
    for (int i = 0; i < 3; ++i)
        if (std::string(effect.keys[i]) != "BrsT")  // an enumeration, not a slider
            beyond[i] += 40;
    CrtSrand(9);
    const EffectRun pinned = RunEffect(effect.name, input, SettingKeys(effect.keys, beyond));
    CrtSrand(9);
    const EffectRun atTop = RunEffect(effect.name, input, SettingKeys(effect.keys, top));
    ASSERT_EQ(pinned.hostError, lc::kNoErr) << pinned.error;
    ASSERT_EQ(atTop.hostError, lc::kNoErr) << atTop.error;
    // Only the upper ends are tested here.
    EXPECT_EQ(pinned.output.pixels, atTop.output.pixels);
}

TEST_P(RankEffects, PaintsAPhotoLikeImage)
{
    const Effect& effect = GetParam();
    const char* build = std::getenv("LC_BUILD_DIR");
    // The variable is tested first, so the shell is not started without it. A machine lacking
    // either one skips the test instead of failing it.
    if (!build || std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs LC_BUILD_DIR and ImageMagick";
    const std::filesystem::path folder = std::filesystem::path(build) / "test-output";
    std::filesystem::create_directories(folder);
    // One source file per effect: the tests may run at once in separate processes.
    const std::filesystem::path plasma = folder / (std::string(effect.name) + "-plasma-in.png");
    // The fixed seed makes the plasma repeatable, and the quotes let the path contain blanks.
    // Error output is thrown away, so the exit status checked below is the only sign of failure.
    const std::string command = "convert -size 200x150 -seed 7 plasma:fractal -depth 8 "
                                "-type TrueColor '" + plasma.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Image input;
    ASSERT_EQ(lc::image::ReadImageFile(plasma.string(), {}, &input), lc::kNoErr);
    CrtSrand(1);
    const EffectRun run = RunEffect(effect.name, input);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    ASSERT_EQ(run.result, 0);
    lc::IgnoreCode(lc::image::WriteImageFile(
                       (folder / (std::string(effect.name) + "-plasma.png")).string(), run.output),
                   "only for looking at");
    // Painted, and not into one flat colour.
    EXPECT_NE(run.output.pixels, input.pixels);
    // Compares bytes over all planes together, a weak check that needs no model for this picture.
    EXPECT_GT(*std::max_element(run.output.pixels.begin(), run.output.pixels.end()),
              *std::min_element(run.output.pixels.begin(), run.output.pixels.end()));
}

TEST_P(RankEffects, RefusesARunThatNeedsMoreMemoryThanTheHostHas)
{
    const Effect& effect = GetParam();
    const Image input = PaintingImage(60, 40, PixelMode::Rgb, 2);
    RunOptions options;
    options.maxSpace = 1000;  // below the rows of any window of a 60-pixel RGB row
    const EffectRun run = RunEffect(effect.name, input, {}, options);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    // Running short is reported through the result, with the host error still clear.
    EXPECT_EQ(run.result, lc::filter::kFilterErrMemory);
    EXPECT_GT(run.run.bufferSpace, 900);  // the run is refused above 90 percent
    EXPECT_TRUE(run.output.pixels.empty() || run.output.pixels == input.pixels);
}

// Passes over the image, for the progress total: nostiva levels in a second pass, halvimo
// levels, softens and paints in three and puts the colour back in a fourth.
int PassesOf(const std::string& name, PixelMode mode)
{
    if (name == "nostiva")
        return 2;
    if (name == "halvimo")
        return mode == PixelMode::Rgb ? 4 : 3;
    // The count does not follow the number of window stages. Karudel and kolvest chain several of
    // them and still go over the image once, because their stages stream rows to one another.
    return 1;
}

TEST_P(RankEffects, CountsProgressRowByRowUpToItsTotal)
{
    const Effect& effect = GetParam();
    for (const PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        SCOPED_TRACE(mode == PixelMode::Rgb ? "RGB" : "grey");
        const Image input = PaintingImage(30, 28, mode, 6);
        const EffectRun run = RunEffect(effect.name, input);
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        const auto& progress = lc::filterhost::CurrentHostRecord().progress;
        ASSERT_FALSE(progress.empty());
        // With 28 rows this is 28 for a single pass, 56 for nostiva, and 84 or 112 for halvimo in
        // grey or RGB.
        const int total = input.height * PassesOf(effect.name, mode);
        int done = 0;
        for (const lc::filterhost::ProgressCall& call : progress) {
            ASSERT_EQ(call.total, total);
            ASSERT_GE(call.done, done);  // never back
            // Repeating the same count is accepted, skipping a row is not.
            ASSERT_LE(call.done, done + 1);  // one row at a time
            done = call.done;
        }
        // Stopping short would pass all the checks in the loop, so the last count has to be the
        // total.
        EXPECT_EQ(done, total);
    }
}

TEST_P(RankEffects, AnAbortEndsTheRunWithResultOne)
{
    const Effect& effect = GetParam();
    const Image input = PaintingImage(30, 28, PixelMode::Rgb, 6);
    // Twelve calls are answered with go on and the thirteenth with abort, which explains the count
    // of 13 below.
    lc::filterhost::CurrentHostScript().abortAfter = 12;
    const EffectRun run = RunEffect(effect.name, input);
    // The script is shared by all runs of the process. It is reset before the first ASSERT,
    // because a failing one leaves the test at once and the abort would carry over into later
    // tests.
    lc::filterhost::ResetHostScript();
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, lc::filter::kFilterResultReported);
    EXPECT_EQ(run.run.continueCalls, 13);  // the call that heard the abort was the last
    ASSERT_FALSE(run.run.selectors.empty());
    // An aborted run must still end with the finish call, so the effect gets its chance to clean
    // up.
    EXPECT_EQ(run.run.selectors.back(), lc::filter::kFilterSelectorFinish);
    // The next run, not aborted, paints the whole image again.
    const EffectRun again = RunEffect(effect.name, input);
    // Shows that nothing of the abort is left behind, either in the effect or in the host script.
    ASSERT_EQ(again.hostError, lc::kNoErr) << again.error;
    EXPECT_EQ(again.result, 0);
}

INSTANTIATE_TEST_SUITE_P(Painting, RankEffects, testing::ValuesIn(kEffects),
                         [](const testing::TestParamInfo<Effect>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must differ. A new entry in kEffects has to keep to that.
                             return std::string(info.param.name);
                         });

}  // namespace
