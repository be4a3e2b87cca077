// The grain and relief effects (cracks, tiles, quilting, clumped specks, wet paper, chalk,
// waves, airbrush) run through the host over generated images, each against a plain model written
// stage by stage over whole images with mirrored edges, which is what the row pipelines must add
// up to. The models draw from the filters' own generator after the same seed, in the order the
// effects draw, so a seeded run must match them byte for byte. Routines with tests of their own (the
// level and contrast tables, the gradient offset tables) are taken from the shell.
#include "filters/effects/tests/EffectTestSupport.h"
#include "filters/shell/Displacement.h"
#include "filters/shell/PixelRoutines.h"
#include "platform/crt/Rand.h"
#include "platform/filterhost/HostSuites.h"
#include "platform/filterhost/HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace lc::effects::testing;

// ---- images -------------------------------------------------------------------------------------

// Soft shapes with some hard edges, different in every plane.
Image ShapesImage(int width, int height, PixelMode mode)
{
    Image image = BlankImage(width, height, mode == PixelMode::Rgb ? 3 : 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < image.planes; ++p) {
                double v = 120 + 80 * std::sin(x * 0.09 + p) * std::cos(y * 0.07 - 0.5 * p);
                if ((x / 17 + y / 13 + p) % 3 == 0)
                    v += 45;
                At(image, x, y, p) = static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
            }
    return image;
}

// The same image with its grey copied into all three planes.
Image GreyAsRgb(const Image& grey)
{
    Image rgb = BlankImage(grey.width, grey.height, 3);
    for (size_t i = 0; i < grey.pixels.size(); ++i)
        for (int p = 0; p < 3; ++p)
            rgb.pixels[i * 3 + p] = grey.pixels[i];
    return rgb;
}

Image MaxImage(const Image& in, int size)
{
    return WindowedImage(in, size, size, [](const std::vector<int>& v) {
        return *std::max_element(v.begin(), v.end());
    });
}

// Relief lit from the top, the neighbour sums scaled by factor: round(below r) + centre -
// round(above r), mirrored edges.
Image EmbossFromTop(const Image& in, double factor)
{
    Image out = in;
    const auto at = [&](int x, int y) {
        return static_cast<int>(At(in, Mirror(x, in.width), Mirror(y, in.height)));
    };
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const int below = at(x - 1, y + 1) + at(x, y + 1) + at(x + 1, y + 1);
            const int above = at(x - 1, y - 1) + at(x, y - 1) + at(x + 1, y - 1);
            At(out, x, y) = static_cast<uint8_t>(std::clamp(
                RoundHalfUp(below * factor) + at(x, y) - RoundHalfUp(above * factor), 0, 255));
        }
    return out;
}

// Relief lit from the top with the identity table.
Image EmbossFromTop(const Image& in) { return EmbossFromTop(in, 1.0); }

// A coordinate above the last index reflected once; the last index when still outside.
int ReflectIndex(int v, int n)
{
    if (v <= n - 1)
        return v;
    v = 2 * (n - 1) - v;
    return v < 0 ? n - 1 : v;
}

// ---- runs -------------------------------------------------------------------------------------------

EffectRun RunGrain(const std::string& name, const Image& input, const std::vector<std::string>& keys,
              unsigned seed = 1, const RunOptions& options = {})
{
    CrtSrand(seed);
    EffectRun run = RunEffect(name, input, keys, options);
    EXPECT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.output.width, input.width);
    EXPECT_EQ(run.output.height, input.height);
    EXPECT_EQ(run.output.pixels.size(), input.pixels.size());
    return run;
}

// One case of a model test: the effect's values in the order of its keys, and the seed that the
// model and the run both start the generator from.
struct SeededCase {
    std::vector<int> values;
    unsigned seed;
    PixelMode mode = PixelMode::Grey;
};

// Every case over the shapes of this size in the case's mode: the model drawing after the seed,
// the run after the same seed, byte for byte.
void ExpectSeededModel(const char* effect, int width, int height,
                       const std::vector<SeededCase>& cases,
                       const std::function<std::vector<std::string>(const std::vector<int>&)>& keys,
                       const std::function<Image(const Image&, const std::vector<int>&)>& model)
{
    for (const SeededCase& c : cases) {
        ::testing::Message trace;
        for (int v : c.values)
            trace << v << " ";
        SCOPED_TRACE(trace << (c.mode == PixelMode::Rgb ? "RGB" : "grey") << ", seed " << c.seed);
        const Image input = ShapesImage(width, height, c.mode);
        CrtSrand(c.seed);
        const Image want = model(input, c.values);
        const EffectRun run = RunGrain(effect, input, keys(c.values), c.seed);
        EXPECT_SAME_IMAGE(run.output, want);
    }
}

// Every effect, grey and RGB: same size, a result that is neither flat nor the input, and a seed
// that replays exactly while another seed changes the grain.
struct EffectCase {
    const char* name;
    std::vector<std::string> keys;
    bool random;
};

void CheckGeneralBehaviour(const EffectCase& c)
{
    SCOPED_TRACE(c.name);
    for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        SCOPED_TRACE(mode == PixelMode::Rgb ? "RGB" : "grey");
        const Image input = ShapesImage(200, 150, mode);
        const EffectRun first = RunGrain(c.name, input, c.keys, 7);
        ASSERT_EQ(first.output.pixels.size(), input.pixels.size());
        EXPECT_NE(first.output.pixels, input.pixels);
        const auto [lo, hi] =
            std::minmax_element(first.output.pixels.begin(), first.output.pixels.end());
        EXPECT_GT(*hi - *lo, 40) << "a nearly flat result";
        if (mode == PixelMode::Rgb)
            KeepForLooking(c.name, first.output);
        if (!c.random)
            continue;
        EXPECT_EQ(RunGrain(c.name, input, c.keys, 7).output.pixels, first.output.pixels);
        EXPECT_NE(RunGrain(c.name, input, c.keys, 8).output.pixels, first.output.pixels);
    }
}

// ---- warped grids (cracks and tiles) -----------------------------------------------------------------

// A field of (x, y) pairs, one per pixel.
struct PairField {
    int width = 0, height = 0;
    std::vector<int> x, y;
    PairField(int w, int h) : width(w), height(h), x(static_cast<size_t>(w) * h), y(x.size()) {}
    size_t At(int px, int py) const { return static_cast<size_t>(py) * width + px; }
};

// Where a pixel equals its right (lower) neighbour it keeps its column (row), else the gradient
// table's entry for the difference; the neighbours mirrored at the edges.
PairField GradientPairs(const Image& in)
{
    int16_t tableX[511], tableY[511];
    lc::shell::BuildGradientOffsetTables(512, 512, tableX, tableY);
    PairField f(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const int v = At(in, x, y);
            const int right = At(in, Mirror(x + 1, in.width), y);
            const int below = At(in, x, Mirror(y + 1, in.height));
            f.x[f.At(x, y)] = v == right ? x : tableX[v - right + 255];
            f.y[f.At(x, y)] = v == below ? y : tableY[v - below + 255];
        }
    return f;
}

PairField MeanPairs(const PairField& in, int size)
{
    PairField out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            int sx = 0, sy = 0;
            for (int dy = -size / 2; dy <= size / 2; ++dy)
                for (int dx = -size / 2; dx <= size / 2; ++dx) {
                    const size_t at = in.At(Mirror(x + dx, in.width), Mirror(y + dy, in.height));
                    sx += in.x[at];
                    sy += in.y[at];
                }
            out.x[out.At(x, y)] = sx / (size * size);
            out.y[out.At(x, y)] = sy / (size * size);
        }
    return out;
}

// Each pair keeps the share `keep` (rounded) of `toward` and the rest of itself.
void MixPairs(PairField& mixed, const PairField& toward, float keep)
{
    const auto mix = [keep](int own, int other) {
        return own - RoundHalfUp(own * static_cast<double>(keep)) +
               RoundHalfUp(other * static_cast<double>(keep));
    };
    for (size_t i = 0; i < mixed.x.size(); ++i) {
        mixed.x[i] = mix(mixed.x[i], toward.x[i]);
        mixed.y[i] = mix(mixed.y[i], toward.y[i]);
    }
}

PairField OwnPositions(int w, int h)
{
    PairField f(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            f.x[f.At(x, y)] = x;
            f.y[f.At(x, y)] = y;
        }
    return f;
}

// 255 where both coordinates of the pair are more than 1 past a multiple of the period, else 0.
Image GridOf(const PairField& f, int period)
{
    Image out = BlankImage(f.width, f.height, 1);
    for (size_t i = 0; i < f.x.size(); ++i)
        out.pixels[i] = f.x[i] % period > 1 && f.y[i] % period > 1 ? 255 : 0;
    return out;
}

Image NoiseImage(int w, int h)
{
    Image noise = BlankImage(w, h, 1);
    for (uint8_t& v : noise.pixels)
        v = static_cast<uint8_t>(CrtRand() / 128);
    return noise;
}

// Per byte, the brightness-weighted (flag set) or darkness-weighted pull of b toward a.
int Toward(bool bright, double factor, int a, int b)
{
    const int k = static_cast<int>(255 * factor);
    const int w = bright ? k * a / 255 : (255 - a) * k / 255;
    return (a * w + b * (255 - w)) / 255;
}

// The crack relief of a grey image: the noise field and the image's own gradients warp the grid,
// the cracks shaped by 2 x 2 ranks 1, 3, 3 meet the 5 x 5 median, and the result is embossed.
Image ModelOmbelin(const Image& in, int spacing, int depth, int brightness)
{
    const int w = in.width, h = in.height;
    const Image noise = MeanImage(MeanImage(NoiseImage(w, h), 11, 11), 11, 11);
    PairField noisePairs = GradientPairs(noise);
    PairField imagePairs =
        MeanPairs(MeanPairs(GradientPairs(MeanImage(MeanImage(MaxChannelOf(in), 9, 9), 9, 9)), 5),
                  5);
    MixPairs(noisePairs, OwnPositions(w, h), 0.8f);
    MixPairs(imagePairs, noisePairs, 0.9f);
    Image cracks = GridOf(imagePairs, spacing);
    for (int rank : {1, 3, 3})
        cracks = RankImage(cracks, 2, 2, rank);
    const Image median = RankImage(MaxChannelOf(in), 5, 5, 13);
    const double xd = static_cast<double>(static_cast<float>(depth * 0.1));
    const double xb = static_cast<double>(static_cast<float>(brightness * 0.1));
    for (size_t i = 0; i < cracks.pixels.size(); ++i) {
        const int darkened = Toward(false, xd, cracks.pixels[i], median.pixels[i]);
        cracks.pixels[i] = static_cast<uint8_t>(Toward(true, xb, median.pixels[i], darkened));
    }
    return EmbossFromTop(cracks);
}

// The tiles of a grey image: the smoothed noise's gradients warp the grid a little, the grout is
// widened by a minimum, darkened and lightened again, and the result embossed.
Image ModelZerindo(const Image& in, int tile, int grout, int lighten)
{
    const int w = in.width, h = in.height;
    const Image noise = MeanImage(MeanImage(NoiseImage(w, h), 11, 11), 11, 11);
    PairField pairs = MeanPairs(MeanPairs(GradientPairs(noise), 5), 5);
    MixPairs(pairs, OwnPositions(w, h), 0.97f);
    Image grid = RankImage(GridOf(pairs, tile + grout), grout, grout, 1);
    const Image source = MaxChannelOf(in);
    const double xl = static_cast<double>(static_cast<float>(lighten * 0.1));
    for (size_t i = 0; i < grid.pixels.size(); ++i) {
        const int darkened = Toward(false, static_cast<double>(0.6f), grid.pixels[i], source.pixels[i]);
        grid.pixels[i] = static_cast<uint8_t>(Toward(true, xl, source.pixels[i], darkened));
    }
    return EmbossFromTop(grid);
}

// ---- crack relief -------------------------------------------------------------------------------

std::vector<std::string> OmbelinKeys(int spacing, int depth, int brightness)
{
    return {"CrcS=" + std::to_string(spacing), "CrcD=" + std::to_string(depth),
            "CrcB=" + std::to_string(brightness)};
}

TEST(Ombelin, GreyAndRgbRunsAndSeeds)
{
    CheckGeneralBehaviour({"ombelin", OmbelinKeys(15, 6, 9), true});
}

// Spacings from every pixel a crack to wider than the image, each depth and brightness extreme.
TEST(Ombelin, MatchesThePlainModel)
{
    ExpectSeededModel("ombelin", 47, 36,
                      {{{15, 6, 9}, 1}, {{2, 10, 0}, 2}, {{5, 10, 0}, 3}, {{100, 3, 10}, 4},
                       {{9, 7, 4}, 5}},
                      [](const std::vector<int>& v) { return OmbelinKeys(v[0], v[1], v[2]); },
                      [](const Image& in, const std::vector<int>& v) {
                          return ModelOmbelin(in, v[0], v[1], v[2]);
                      });
}

// Spacing 2 makes every pixel a crack: a flat image is darkened by the depth, lightened back by
// the brightness, and the relief of a flat image is the image itself.
TEST(Ombelin, SpacingTwoDarkensAFlatImageUniformly)
{
    struct Case {
        int value, depth, brightness;
    };
    for (const Case& c : {Case{200, 6, 9}, Case{200, 10, 0}, Case{90, 3, 5}, Case{255, 7, 10},
                          Case{0, 10, 10}}) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.depth << " " << c.brightness);
        const int k = static_cast<int>(
            255 * static_cast<double>(static_cast<float>(c.depth * 0.1)));
        const int dark = c.value * (255 - k) / 255;
        const int kb = static_cast<int>(
            255 * static_cast<double>(static_cast<float>(c.brightness * 0.1)));
        const int w = kb * c.value / 255;
        const int want = (c.value * w + dark * (255 - w)) / 255;
        const EffectRun run = RunGrain("ombelin", SolidImage(30, 20, PixelMode::Grey,
                                                        static_cast<uint8_t>(c.value)),
                                  OmbelinKeys(2, c.depth, c.brightness));
        EXPECT_TRUE(AllBytesAre(run.output, static_cast<uint8_t>(want)));
    }
}

// Depth 0 leaves the 5 x 5 median without cracks; only the relief changes it.
TEST(Ombelin, DepthZeroGivesTheReliefOfTheMedian)
{
    const Image input = ShapesImage(40, 31, PixelMode::Grey);
    for (int spacing : {2, 15, 100}) {
        SCOPED_TRACE(spacing);
        const EffectRun run = RunGrain("ombelin", input, OmbelinKeys(spacing, 0, 4));
        EXPECT_EQ(run.output.pixels, EmbossFromTop(RankImage(input, 5, 5, 13)).pixels);
    }
}

// Full brightness takes the cracks out of a white median completely.
TEST(Ombelin, FullBrightnessKeepsWhiteWhite)
{
    for (int spacing : {2, 5, 15}) {
        const EffectRun run =
            RunGrain("ombelin", SolidImage(33, 25, PixelMode::Grey, 255), OmbelinKeys(spacing, 10, 10));
        EXPECT_TRUE(AllBytesAre(run.output, 255)) << spacing;
    }
}

// An RGB image takes the relief as its value: a grey image in RGB form gives the grey result in
// all three planes, from the same seed.
TEST(Ombelin, RgbTakesTheReliefAsItsValue)
{
    const Image grey = ShapesImage(45, 33, PixelMode::Grey);
    const EffectRun greyRun = RunGrain("ombelin", grey, OmbelinKeys(12, 8, 3), 5);
    const EffectRun rgbRun = RunGrain("ombelin", GreyAsRgb(grey), OmbelinKeys(12, 8, 3), 5);
    EXPECT_EQ(rgbRun.output.pixels, GreyAsRgb(greyRun.output).pixels);
}


// ---- tiles and grout ----------------------------------------------------------------------------

std::vector<std::string> ZerindoKeys(int tile, int grout, int lighten)
{
    return {"TlSz=" + std::to_string(tile), "GrtW=" + std::to_string(grout),
            "LghG=" + std::to_string(lighten)};
}

TEST(Zerindo, GreyAndRgbRunsAndSeeds)
{
    CheckGeneralBehaviour({"zerindo", ZerindoKeys(12, 3, 9), true});
}

// The smallest period (3: tile 2, grout 1, a 1 x 1 minimum that copies), even and odd grout
// widenings, the widest grout and the lightening extremes.
TEST(Zerindo, MatchesThePlainModel)
{
    ExpectSeededModel("zerindo", 47, 36,
                      {{{12, 3, 9}, 1}, {{2, 1, 0}, 2}, {{6, 4, 10}, 3}, {{20, 15, 5}, 4},
                       {{100, 2, 0}, 5}},
                      [](const std::vector<int>& v) { return ZerindoKeys(v[0], v[1], v[2]); },
                      [](const Image& in, const std::vector<int>& v) {
                          return ModelZerindo(in, v[0], v[1], v[2]);
                      });
}

// Black stays black whatever the grid (grout is a share of the image), and full lightening
// brings the grout of a white image back to white.
TEST(Zerindo, FlatImagesThatKeepTheirValue)
{
    struct Case {
        uint8_t value;
        int tile, grout, lighten;
    };
    for (const Case& c : {Case{0, 12, 3, 9}, Case{0, 2, 15, 0}, Case{255, 12, 3, 10},
                          Case{255, 2, 1, 10}, Case{255, 100, 15, 10}}) {
        SCOPED_TRACE(testing::Message() << int(c.value) << " " << c.tile << " " << c.grout);
        const EffectRun run = RunGrain("zerindo", SolidImage(40, 30, PixelMode::Grey, c.value),
                                       ZerindoKeys(c.tile, c.grout, c.lighten));
        EXPECT_TRUE(AllBytesAre(run.output, c.value));
    }
}

TEST(Zerindo, RgbTakesTheReliefAsItsValue)
{
    const Image grey = ShapesImage(45, 33, PixelMode::Grey);
    const EffectRun greyRun = RunGrain("zerindo", grey, ZerindoKeys(6, 2, 4), 5);
    const EffectRun rgbRun = RunGrain("zerindo", GreyAsRgb(grey), ZerindoKeys(6, 2, 4), 5);
    EXPECT_EQ(rgbRun.output.pixels, GreyAsRgb(greyRun.output).pixels);
}


// ---- quilted squares ------------------------------------------------------------------------------

std::vector<std::string> LumiskKeys(int size, int relief)
{
    return {"SqrS=" + std::to_string(size), "Rlf =" + std::to_string(relief)};
}

constexpr float kQuiltReliefFactors[26] = {0.0f, 0.2f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                           1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.7f, 2.0f, 2.5f, 3.0f,
                                           3.5f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};

// The quilt of a grey image written out stage by stage; the noise is drawn a row at a time in
// row order, as the rows reach the block stage.
Image ModelLumisk(const Image& in, int size, int relief)
{
    const int s = size + 5, seam = s / 5 + 1, t = s / 3, b = s / 2 + 1;
    const int w = in.width, h = in.height;
    Image quilt = in;
    for (int y = 0; y < h; ++y) {
        const int by = y - y % s;
        for (int x = 0; x < w; ++x) {
            const int bx = x - x % s;
            int sum = 0;
            for (int dy = -(s - 1) / 2; dy <= s / 2; ++dy)
                for (int dx = -(s / 2); dx < s - s / 2; ++dx)
                    sum += At(in, Mirror(bx + dx, w), Mirror(by + dy, h));
            At(quilt, x, y) = static_cast<uint8_t>(sum / (s * s));
        }
        for (int x = 0; x < w; ++x) {
            const int noise = static_cast<int>((CrtRand() / 128 - 128) * static_cast<double>(0.2f));
            const int a = std::clamp(At(quilt, x, y) + noise, 0, 255);
            const bool seamRow = y % s < seam && seam <= y && y < h - seam;
            const bool seamColumn = x % s < seam && seam <= x && x < w - seam;
            const int mask = seamRow || seamColumn ? 0 : 255;
            At(quilt, x, y) = static_cast<uint8_t>((mask * a + a * (255 - a)) / 255);
        }
    }
    const Image swollen = MaxImage(MeanImage(MeanImage(quilt, t, t), t, t), b);
    return EmbossFromTop(swollen, static_cast<double>(kQuiltReliefFactors[relief]));
}

TEST(Lumisk, GreyAndRgbRunsAndSeeds)
{
    CheckGeneralBehaviour({"lumisk", LumiskKeys(4, 8), true});
}

// The smallest and largest squares (even and odd windows, one-row softening), no relief and
// the strongest.
TEST(Lumisk, MatchesThePlainModel)
{
    ExpectSeededModel("lumisk", 47, 38,
                      {{{4, 8}, 1}, {{0, 8}, 2}, {{10, 25}, 3}, {{1, 0}, 4}, {{7, 13}, 5}},
                      [](const std::vector<int>& v) { return LumiskKeys(v[0], v[1]); },
                      [](const Image& in, const std::vector<int>& v) {
                          return ModelLumisk(in, v[0], v[1]);
                      });
}

// RGB blocks keep their colour's hue: a block of one colour stays that colour's hue after the
// quilt, only its value changes.
TEST(Lumisk, RgbKeepsTheBlockHue)
{
    Image input = SolidImage(40, 40, PixelMode::Rgb, 0);
    for (size_t i = 0; i < input.pixels.size(); i += 3) {
        input.pixels[i] = 200;
        input.pixels[i + 1] = 40;
        input.pixels[i + 2] = 40;
    }
    const EffectRun run = RunGrain("lumisk", input, LumiskKeys(4, 8));
    for (size_t i = 0; i < run.output.pixels.size(); i += 3) {
        const uint8_t* px = &run.output.pixels[i];
        EXPECT_GE(px[0], px[1]) << i / 3;
        EXPECT_EQ(px[1], px[2]) << i / 3;
    }
}


// ---- clumped specks -------------------------------------------------------------------------------

std::vector<std::string> MovanekKeys(int density, int black, int white)
{
    return {"Dnst=" + std::to_string(density), "BlcL=" + std::to_string(black),
            "WhtL=" + std::to_string(white)};
}

// clamp(t(4 c) + c - t(N + S + W + E)) with t(i) = i x factor, mirrored edges.
Image SharpenImage(const Image& in, int factor)
{
    Image out = in;
    const auto at = [&](int x, int y) {
        return static_cast<int>(At(in, Mirror(x, in.width), Mirror(y, in.height)));
    };
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const int c = at(x, y);
            const int around = at(x, y - 1) + at(x, y + 1) + at(x - 1, y) + at(x + 1, y);
            At(out, x, y) =
                static_cast<uint8_t>(std::clamp(factor * 4 * c + c - factor * around, 0, 255));
        }
    return out;
}

int TowardDark(int m, int a, int b)  // weight (255 - m) x 191 / 255 toward a
{
    const int w = (255 - m) * 191 / 255;
    return (a * w + b * (255 - w)) / 255;
}

// The speckled film of a grey image stage by stage (the levels table from the shell's own
// routine, which has tests of its own); specks are drawn a row at a time in row order.
Image ModelMovanek(const Image& in, int density, int black, int white)
{
    const int w = in.width, h = in.height;
    const Image median = RankImage(in, 9, 9, 41);
    uint32_t histogram[256] = {};
    for (uint8_t v : median.pixels)
        ++histogram[v];
    uint8_t levels[256];
    lc::shell::BuildAutoLevelsTable(black, white, w, h, histogram, levels);
    Image specks = in;
    for (uint8_t& v : specks.pixels)
        v = CrtRand() < density * 2 * 327 ? 255 : 0;
    specks = MeanImage(specks, 3, 3);
    Image mixed = in;
    for (size_t i = 0; i < mixed.pixels.size(); ++i) {
        const int m = levels[median.pixels[i]];
        const int sunk = TowardDark(m, m, specks.pixels[i]);
        const int k = m * 127 / 255;
        mixed.pixels[i] = static_cast<uint8_t>((m * k + sunk * (255 - k)) / 255);
    }
    const Image lightened = RankImage(mixed, 3, 3, 8);
    for (size_t i = 0; i < mixed.pixels.size(); ++i) {
        const int m = lightened.pixels[i];
        const int v = TowardDark(m, m, mixed.pixels[i]);
        mixed.pixels[i] =
            static_cast<uint8_t>(std::min(255, RoundHalfUp(v * static_cast<double>(1.2f))));
    }
    Image out = SharpenImage(mixed, 1);
    out = WindowedImage(out, 2, 2, [](const std::vector<int>& v) {
        return (v[0] + v[1] + v[2] + v[3]) / 4;
    });
    out = SharpenImage(out, 2);
    for (uint8_t& v : out.pixels)
        v = static_cast<uint8_t>(std::min(255, RoundHalfUp(v * static_cast<double>(1.2f))));
    return WindowedImage(out, 2, 2, [](const std::vector<int>& v) {
        return (v[0] + v[1] + v[2] + v[3]) / 4;
    });
}

TEST(Movanek, GreyAndRgbRunsAndSeeds)
{
    CheckGeneralBehaviour({"movanek", MovanekKeys(12, 40, 5), true});
}

// No specks (density 0), the defaults, nearly all specks (density 50) and level extremes.
TEST(Movanek, MatchesThePlainModel)
{
    ExpectSeededModel("movanek", 41, 35,
                      {{{0, 40, 5}, 1}, {{12, 40, 5}, 2}, {{50, 40, 5}, 3}, {{25, 0, 0}, 4},
                       {{7, 50, 50}, 5}},
                      [](const std::vector<int>& v) { return MovanekKeys(v[0], v[1], v[2]); },
                      [](const Image& in, const std::vector<int>& v) {
                          return ModelMovanek(in, v[0], v[1], v[2]);
                      });
}

// RGB is drawn from the foreground colour (mask 0, exactly) to the background colour.
TEST(Movanek, RgbRunsFromForegroundToBackground)
{
    const uint8_t fg[3] = {10, 40, 120};
    const uint8_t bg[3] = {250, 220, 30};
    const Image grey = ShapesImage(41, 35, PixelMode::Grey);
    const EffectRun greyRun = RunGrain("movanek", grey, MovanekKeys(12, 40, 5), 9);
    const EffectRun rgbRun = RunGrain("movanek", GreyAsRgb(grey), MovanekKeys(12, 40, 5), 9,
                                      WithColours(fg, bg));
    ASSERT_EQ(rgbRun.output.pixels.size(), 3 * greyRun.output.pixels.size());
    bool sawForeground = false;
    for (size_t i = 0; i < greyRun.output.pixels.size(); ++i) {
        const int m = greyRun.output.pixels[i];
        sawForeground = sawForeground || m == 0;
        for (int p = 0; p < 3; ++p) {
            const int want = m == 0 ? fg[p] : (fg[p] * (255 - m) + bg[p] * m) / 255;
            ASSERT_EQ(rgbRun.output.pixels[3 * i + p], want) << "pixel " << i;
        }
    }
    EXPECT_TRUE(sawForeground);
}


// ---- wet fibre paper -----------------------------------------------------------------------------

std::vector<std::string> KindoluKeys(int fibre, int brightness, int contrast)
{
    return {"FbrL=" + std::to_string(fibre), "Brgh=" + std::to_string(brightness),
            "Cntr=" + std::to_string(contrast)};
}

// The wet paper of a grey image: both screens, their noise (one row of draws per source row) and
// washes, the fibre ranks along each screen's direction, the mean and the curve (the shell's own
// contrast table, which has tests of its own).
Image ModelKindolu(const Image& in, int fibre, int brightness, int contrast)
{
    const int w = in.width, h = in.height;
    Image down = in, across = in;
    const auto wash = [](int screen, int other) {
        return (screen * screen + other * (255 - screen)) / 255;
    };
    for (int y = 0; y < h; ++y) {
        std::vector<int> noise(static_cast<size_t>(w));
        for (int& n : noise)
            n = CrtRand() / 128;
        for (int x = 0; x < w; ++x) {
            const bool edgeRow = y < 2 || y >= h - 2;
            const int vertical = edgeRow || x % 4 < 2 || x >= w - 2 ? 0 : 255;
            const int horizontal = edgeRow || y % 4 < 2 || x < 2 || x >= w - 2 ? 0 : 255;
            const int image = At(in, x, y);
            const int n = noise[static_cast<size_t>(x)];
            At(down, x, y) = static_cast<uint8_t>(wash(wash(vertical, n), image));
            At(across, x, y) = static_cast<uint8_t>(wash(wash(horizontal, n), image));
        }
    }
    const int r1 = std::max(1, fibre / 5), r2 = std::max(1, fibre * 6 / 9);
    down = RankImage(RankImage(down, fibre, 1, r1), fibre, 3, r2);
    across = RankImage(RankImage(across, 1, fibre, r1), 3, fibre, r2);
    uint8_t curve[256];
    lc::shell::BuildContrastTable(brightness, contrast, 0, 100, 0, 100, curve);
    Image out = in;
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = curve[(down.pixels[i] + across.pixels[i]) >> 1];
    return out;
}

TEST(Kindolu, GreyAndRgbRunsAndSeeds)
{
    CheckGeneralBehaviour({"kindolu", KindoluKeys(15, 60, 80), true});
}

// The shortest fibres (h = 1: delays of 1 and 2 rows, ranks 1 and 2), even and odd lengths, the
// longest, and the ends of the curve.
TEST(Kindolu, MatchesThePlainModel)
{
    ExpectSeededModel("kindolu", 60, 52,
                      {{{15, 60, 80}, 1}, {{3, 60, 80}, 2}, {{8, 0, 100}, 3},
                       {{50, 100, 0}, 4}, {{21, 37, 55}, 5}},
                      [](const std::vector<int>& v) { return KindoluKeys(v[0], v[1], v[2]); },
                      [](const Image& in, const std::vector<int>& v) {
                          return ModelKindolu(in, v[0], v[1], v[2]);
                      });
}

// RGB keeps the hue of the blurred colour: a one-colour image keeps its hue everywhere (within
// the integer error of the colour conversions).
TEST(Kindolu, RgbKeepsTheHueOfTheBlurredColour)
{
    Image input = SolidImage(40, 40, PixelMode::Rgb, 0);
    for (size_t i = 0; i < input.pixels.size(); i += 3) {
        input.pixels[i] = 60;
        input.pixels[i + 1] = 180;
        input.pixels[i + 2] = 60;
    }
    const EffectRun run = RunGrain("kindolu", input, KindoluKeys(9, 60, 80));
    for (size_t i = 0; i < run.output.pixels.size(); i += 3) {
        const uint8_t* px = &run.output.pixels[i];
        EXPECT_GE(px[1], std::max(px[0], px[2])) << i / 3;
        EXPECT_LE(std::abs(px[0] - px[2]), 6) << i / 3;
    }
}


// ---- chalk and dark stick ---------------------------------------------------------------------------

std::vector<std::string> BrevastoKeys(int dark, int chalk, int pressure)
{
    return {"ChrA=" + std::to_string(dark), "ChlA=" + std::to_string(chalk),
            "StrP=" + std::to_string(pressure)};
}

// The maximum over a slanted window of `rows` rows and `n` pixels: the row k above the output row
// takes its run k pixels to the right (rising) or to the left (falling), mirrored edges.
Image SlantedMaxImage(const Image& in, int rows, int n, bool rising)
{
    Image out = in;
    const int half = rows / 2;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            int best = 0;
            for (int k = -half; k <= half; ++k) {  // k rows above the output row
                const int shift = rising ? k : -k;
                for (int c = -(n / 2); c <= n / 2; ++c)
                    best = std::max<int>(best, At(in, Mirror(x + shift + c, in.width),
                                                  Mirror(y - k, in.height)));
            }
            At(out, x, y) = static_cast<uint8_t>(best);
        }
    return out;
}

// The two stroke masks of a grey image (after the pressure gain), chalk first; the knock-outs
// are drawn row by row, the chalk row's before the dark row's.
std::pair<Image, Image> ModelBrevastoMasks(const Image& in, int dark, int chalk, int pressure)
{
    uint32_t chalkHistogram[256] = {}, darkHistogram[256] = {};
    for (uint8_t v : in.pixels) {
        ++chalkHistogram[v];
        ++darkHistogram[255 - v];
    }
    uint8_t chalkLevels[256], darkLevels[256];
    lc::shell::BuildAutoLevelsTable(80 - 3 * chalk, 5.0, in.width, in.height, chalkHistogram,
                                    chalkLevels);
    lc::shell::BuildAutoLevelsTable(80 - 3 * dark, 5.0, in.width, in.height, darkHistogram,
                                    darkLevels);
    Image chalkMask = in, darkMask = in;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const int v = chalkLevels[At(in, x, y)];
            At(chalkMask, x, y) = static_cast<uint8_t>(CrtRand() < 13080 ? 0 : v);
        }
        for (int x = 0; x < in.width; ++x) {
            const int v = darkLevels[255 - At(in, x, y)];
            At(darkMask, x, y) = static_cast<uint8_t>(CrtRand() < 13080 ? 0 : v);
        }
    }
    chalkMask = SlantedMaxImage(MeanImage(chalkMask, 3, 3), 9, 3, true);
    darkMask = SlantedMaxImage(WindowedImage(darkMask, 2, 2,
                                           [](const std::vector<int>& v) {
                                               return (v[0] + v[1] + v[2] + v[3]) / 4;
                                           }),
                               5, 3, false);
    const double gain = static_cast<double>(static_cast<float>(pressure * 0.5 + 0.5));
    for (Image* mask : {&chalkMask, &darkMask})
        for (uint8_t& v : mask->pixels)
            v = static_cast<uint8_t>(std::min(255, RoundHalfUp(v * gain)));
    return {chalkMask, darkMask};
}

// Ground, chalk blended over it toward `light`, dark strokes over that toward `dark`.
int Strokes(int ground, int light, int dark, int chalkMask, int darkMask)
{
    int v = ground;
    if (chalkMask > 0)
        v = (v * (255 - chalkMask) + light * chalkMask) / 255;
    if (darkMask > 0)
        v = (v * (255 - darkMask) + dark * darkMask) / 255;
    return v;
}

TEST(Brevasto, GreyAndRgbRunsAndSeeds)
{
    CheckGeneralBehaviour({"brevasto", BrevastoKeys(6, 6, 1), true});
}

// Grey images ignore the host colours: white chalk and black strokes on a ground of 128.
TEST(Brevasto, MatchesThePlainModel)
{
    struct Case {
        int dark, chalk, pressure;
        unsigned seed;
    };
    const Image input = ShapesImage(50, 41, PixelMode::Grey);
    for (const Case& c : {Case{6, 6, 1, 1}, Case{6, 6, 0, 2}, Case{0, 20, 5, 3},
                          Case{20, 0, 3, 4}}) {
        SCOPED_TRACE(testing::Message() << c.dark << " " << c.chalk << " " << c.pressure);
        CrtSrand(c.seed);
        const auto [chalk, dark] = ModelBrevastoMasks(input, c.dark, c.chalk, c.pressure);
        const uint8_t fg[3] = {200, 10, 10};
        const uint8_t bg[3] = {10, 10, 200};
        const EffectRun run = RunGrain("brevasto", input, BrevastoKeys(c.dark, c.chalk, c.pressure),
                                       c.seed, WithColours(fg, bg));
        ASSERT_EQ(run.output.pixels.size(), input.pixels.size());
        for (size_t i = 0; i < input.pixels.size(); ++i)
            ASSERT_EQ(run.output.pixels[i],
                      Strokes(128, 255, 0, chalk.pixels[i], dark.pixels[i]))
                << "byte " << i;
    }
}

// RGB strokes take the background colour (chalk) and the foreground colour (dark).
TEST(Brevasto, RgbStrokesTakeTheHostColours)
{
    const uint8_t fg[3] = {90, 20, 10};
    const uint8_t bg[3] = {240, 250, 180};
    const Image grey = ShapesImage(50, 41, PixelMode::Grey);
    CrtSrand(6);
    const auto [chalk, dark] = ModelBrevastoMasks(grey, 6, 6, 1);
    const EffectRun run =
        RunGrain("brevasto", GreyAsRgb(grey), BrevastoKeys(6, 6, 1), 6, WithColours(fg, bg));
    ASSERT_EQ(run.output.pixels.size(), 3 * grey.pixels.size());
    for (size_t i = 0; i < grey.pixels.size(); ++i)
        for (int p = 0; p < 3; ++p)
            ASSERT_EQ(run.output.pixels[3 * i + p],
                      Strokes(128, bg[p], fg[p], chalk.pixels[i], dark.pixels[i]))
                << "pixel " << i;
}


// ---- wave displacement -------------------------------------------------------------------------------

std::vector<std::string> HostimaKeys(int size, int magnitude)
{
    return {"RplS=" + std::to_string(size), "RplM=" + std::to_string(magnitude)};
}

// Own coordinates 0 ... n - 1 through two mirrored 3-wide means: what a coordinate of an
// undisplaced row or column becomes.
std::vector<int> SmoothedCoordinates(int n)
{
    std::vector<int> c(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        c[static_cast<size_t>(i)] = i;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> next(c.size());
        for (int i = 0; i < n; ++i)
            next[static_cast<size_t>(i)] =
                (c[static_cast<size_t>(Mirror(i - 1, n))] + c[static_cast<size_t>(i)] +
                 c[static_cast<size_t>(Mirror(i + 1, n))]) / 3;
        c = next;
    }
    return c;
}

TEST(Hostima, GreyAndRgbRunsAndSeeds)
{
    CheckGeneralBehaviour({"hostima", HostimaKeys(1, 20), true});
    CheckGeneralBehaviour({"hostima", HostimaKeys(9, 9), true});
}

constexpr float kKeepFactors[21] = {1.0f,   0.995f, 0.9925f, 0.99f, 0.9875f, 0.985f, 0.9825f,
                                    0.98f,  0.975f, 0.97f,   0.965f, 0.96f,  0.95f,  0.94f,
                                    0.93f,  0.91f,  0.89f,   0.87f,  0.85f,  0.83f,  0.8f};

// The waves: the blob field of the measuring pass fixes the levels; the output pass draws a field
// of its own, after the rows the measuring pass drew while its window drained.
Image ModelHostima(const Image& in, int size, int magnitude)
{
    const int w = in.width, h = in.height;
    const Image measured = RankImage(NoiseImage(w, h), size, size, 1);
    for (int i = 0; i < size / 2 * w; ++i)
        CrtRand();
    Image field = RankImage(NoiseImage(w, h), size, size, 1);
    uint32_t histogram[256] = {};
    for (uint8_t v : measured.pixels)
        ++histogram[v];
    uint8_t levels[256];
    lc::shell::BuildAutoLevelsTable(1.0, 1.0, w, h, histogram, levels);
    for (uint8_t& v : field.pixels)
        v = levels[v];
    PairField pairs = GradientPairs(MeanImage(MeanImage(field, 3, 3), 3, 3));
    MixPairs(pairs, OwnPositions(w, h), kKeepFactors[magnitude]);
    pairs = MeanPairs(MeanPairs(pairs, 3), 3);
    Image out = in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int p = 0; p < in.planes; ++p)
                At(out, x, y, p) = At(in, ReflectIndex(pairs.x[pairs.At(x, y)], w),
                                      ReflectIndex(pairs.y[pairs.At(x, y)], h), p);
    return out;
}

// The default waves, the smallest blob (the levelled noise itself), an even blob window and the
// strongest magnitude.
TEST(Hostima, MatchesThePlainModel)
{
    ExpectSeededModel("hostima", 45, 34,
                      {{{9, 9}, 1, PixelMode::Rgb}, {{1, 20}, 2}, {{4, 13}, 3},
                       {{15, 20}, 4, PixelMode::Rgb}},
                      [](const std::vector<int>& v) { return HostimaKeys(v[0], v[1]); },
                      [](const Image& in, const std::vector<int>& v) {
                          return ModelHostima(in, v[0], v[1]);
                      });
}

// Magnitude 0 keeps every pixel's own coordinate: the image comes back unchanged except where the
// coordinate means meet the edges, whatever the noise.
TEST(Hostima, MagnitudeZeroMovesNothingAwayFromTheEdges)
{
    for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        for (int size : {1, 9, 15}) {
            SCOPED_TRACE(testing::Message() << size << (mode == PixelMode::Rgb ? " RGB" : " grey"));
            const Image input = ShapesImage(37, 29, mode);
            const std::vector<int> xs = SmoothedCoordinates(input.width);
            const std::vector<int> ys = SmoothedCoordinates(input.height);
            const EffectRun run = RunGrain("hostima", input, HostimaKeys(size, 0), size);
            ASSERT_EQ(run.output.pixels.size(), input.pixels.size());
            for (int y = 0; y < input.height; ++y)
                for (int x = 0; x < input.width; ++x)
                    for (int p = 0; p < input.planes; ++p)
                        ASSERT_EQ(At(run.output, x, y, p),
                                  At(input, xs[static_cast<size_t>(x)],
                                     ys[static_cast<size_t>(y)], p))
                            << x << "," << y;
            // Away from the last two rows and columns nothing moved at all.
            for (int y = 0; y < input.height - 2; ++y)
                for (int x = 0; x < input.width - 2; ++x)
                    ASSERT_EQ(At(run.output, x, y), At(input, x, y)) << x << "," << y;
        }
    }
}


// ---- airbrush speckle -----------------------------------------------------------------------------

std::vector<std::string> ObirvanKeys(int radius, int smoothness)
{
    return {"SprR=" + std::to_string(radius), "Smth=" + std::to_string(smoothness)};
}

constexpr float kSprayFactors[26] = {0.0f,  0.02f, 0.04f, 0.06f, 0.08f, 0.1f,  0.12f,
                                     0.14f, 0.16f, 0.18f, 0.2f,  0.22f, 0.24f, 0.26f,
                                     0.28f, 0.3f,  0.32f, 0.34f, 0.36f, 0.38f, 0.4f,
                                     0.5f,  0.6f,  0.7f,  0.8f,  1.0f};

// The sprayed image: offsets drawn a row at a time (x then y for each pixel), the per-component
// median of each n x n window of offsets (mirrored edges), then a copy from the offset position.
Image ModelObirvan(const Image& in, int radius, int smoothness)
{
    const int w = in.width, h = in.height;
    const int limit = std::max({w, h, 512}) - 1;
    const double f = static_cast<double>(kSprayFactors[radius]);
    std::vector<int> xs(static_cast<size_t>(w) * h), ys(xs.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int bx = CrtRand();
            const int ax = std::min(255, RoundHalfUp((bx >> 9) * f));
            const int by = CrtRand();
            const int ay = std::min(255, RoundHalfUp((by >> 9) * f));
            xs[static_cast<size_t>(y) * w + x] = std::clamp(bx & 1 ? x + ax : x - ax, 0, limit);
            ys[static_cast<size_t>(y) * w + x] = std::clamp(by & 1 ? y + ay : y - ay, 0, limit);
        }
    // The x values take the upper middle of an even window, the y values the lower one.
    const int n = smoothness, rank = (n * n + 1) / 2, rankX = n % 2 == 0 ? rank + 1 : rank;
    Image out = in;
    std::vector<int> vx, vy;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            vx.clear();
            vy.clear();
            for (int dy = -(n - 1) / 2; dy <= n / 2; ++dy)
                for (int dx = -(n / 2); dx < n - n / 2; ++dx) {
                    const size_t at =
                        static_cast<size_t>(Mirror(y + dy, h)) * w + Mirror(x + dx, w);
                    vx.push_back(xs[at]);
                    vy.push_back(ys[at]);
                }
            std::sort(vx.begin(), vx.end());
            std::sort(vy.begin(), vy.end());
            const int sx = ReflectIndex(vx[static_cast<size_t>(rankX - 1)], w);
            const int sy = ReflectIndex(vy[static_cast<size_t>(rank - 1)], h);
            for (int p = 0; p < in.planes; ++p)
                At(out, x, y, p) = At(in, sx, sy, p);
        }
    return out;
}

TEST(Obirvan, GreyAndRgbRunsAndSeeds)
{
    CheckGeneralBehaviour({"obirvan", ObirvanKeys(10, 5), true});
}

// Radius 0 draws no offsets: unsmoothed, the image passes unchanged, and a median of the own
// positions leaves everything but the edges where it is, for odd and even windows alike (an even
// window once took every pixel from its left neighbour, moving the picture one pixel right).
// Within half a window of the edges the mirrored positions pull pixels inward, as the coordinate
// means of hostima do: that is how the window meets the edge, and it stays.
TEST(Obirvan, RadiusZeroKeepsOwnPositions)
{
    for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        const Image input = ShapesImage(31, 23, mode);
        EXPECT_EQ(RunGrain("obirvan", input, ObirvanKeys(0, 1)).output.pixels, input.pixels);
        for (int smoothness : {2, 3, 4, 14, 15}) {
            const Image out = RunGrain("obirvan", input, ObirvanKeys(0, smoothness)).output;
            const int h = smoothness / 2;
            for (int y = h; y < input.height - h; ++y)
                for (int x = h; x < input.width - h; ++x)
                    ASSERT_EQ(At(out, x, y), At(input, x, y)) << smoothness << ": " << x << "," << y;
            EXPECT_NE(out.pixels, input.pixels) << "edges " << smoothness;
        }
    }
}

// Offsets as drawn (1 x 1), even and odd medians, the widest radius (reflected at the edges) and
// the largest median (225 pairs at rank 113).
TEST(Obirvan, MatchesThePlainModel)
{
    ExpectSeededModel("obirvan", 43, 30,
                      {{{10, 1}, 1}, {{10, 5}, 2, PixelMode::Rgb}, {{25, 2}, 3},
                       {{25, 15}, 4, PixelMode::Rgb}, {{3, 8}, 5}},
                      [](const std::vector<int>& v) { return ObirvanKeys(v[0], v[1]); },
                      [](const Image& in, const std::vector<int>& v) {
                          return ModelObirvan(in, v[0], v[1]);
                      });
}


// ---- the run frame of every effect of the group ----------------------------------------------------

struct FrameCase {
    const char* name;
    int greyPasses;
    int rgbPasses;
};
const FrameCase kFrameCases[] = {
    {"ombelin", 1, 2}, {"zerindo", 1, 2}, {"lumisk", 1, 1},  {"movanek", 2, 2},
    {"kindolu", 1, 1}, {"brevasto", 2, 2}, {"hostima", 3, 3}, {"obirvan", 2, 2},
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class GrainFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(GrainFrame, CountsProgressRowByRowUpToItsTotal)
{
    const FrameCase& c = GetParam();
    for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        SCOPED_TRACE(mode == PixelMode::Rgb ? "RGB" : "grey");
        const Image input = ShapesImage(34, 30, mode);
        const EffectRun run = RunGrain(c.name, input, {});
        const auto& progress = lc::filterhost::CurrentHostRecord().progress;
        ASSERT_FALSE(progress.empty());
        const int total = input.height * (mode == PixelMode::Rgb ? c.rgbPasses : c.greyPasses);
        int done = 0;
        for (const lc::filterhost::ProgressCall& call : progress) {
            ASSERT_EQ(call.total, total);
            ASSERT_GE(call.done, done);
            ASSERT_LE(call.done, done + 1);
            done = call.done;
        }
        EXPECT_EQ(done, total);
    }
}

TEST_P(GrainFrame, AnAbortEndsTheRunWithResultOne)
{
    const FrameCase& c = GetParam();
    const Image input = ShapesImage(34, 30, PixelMode::Rgb);
    lc::filterhost::CurrentHostScript().abortAfter = 12;
    const EffectRun run = RunEffect(c.name, input);
    lc::filterhost::ResetHostScript();
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, lc::filter::kFilterResultReported);
    EXPECT_EQ(run.run.continueCalls, 13);
    ASSERT_FALSE(run.run.selectors.empty());
    EXPECT_EQ(run.run.selectors.back(), lc::filter::kFilterSelectorFinish);
    // The next run is not affected.
    EXPECT_EQ(RunEffect(c.name, input).result, 0);
}

// The estimate is checked against 90 percent of the host's space: at exactly the estimate the
// run is refused and the image left alone, with a little more it runs.
TEST_P(GrainFrame, RefusesARunThatNeedsMoreMemoryThanTheHostHas)
{
    const FrameCase& c = GetParam();
    const Image input = ShapesImage(60, 40, PixelMode::Rgb);
    const EffectRun first = RunGrain(c.name, input, {});
    ASSERT_GT(first.run.bufferSpace, 60 * 3);
    RunOptions tight;
    tight.maxSpace = first.run.bufferSpace;
    const EffectRun refused = RunEffect(c.name, input, {}, tight);
    ASSERT_EQ(refused.hostError, lc::kNoErr) << refused.error;
    EXPECT_EQ(refused.result, lc::filter::kFilterErrMemory);
    EXPECT_TRUE(refused.output.pixels.empty() || refused.output.pixels == input.pixels);
    RunOptions enough;
    enough.maxSpace = first.run.bufferSpace * 10 / 9 + 2;
    EXPECT_EQ(RunEffect(c.name, input, {}, enough).result, 0);
}

// A selection is filtered on its own: the rest of the image is left as it was.
TEST_P(GrainFrame, FiltersOnlyTheSelection)
{
    const FrameCase& c = GetParam();
    const Image input = ShapesImage(70, 60, PixelMode::Rgb);
    RunOptions options;
    options.hasSelection = true;
    options.selection.top = 5;
    options.selection.left = 8;
    options.selection.bottom = 50;
    options.selection.right = 62;
    CrtSrand(3);
    const EffectRun run = RunEffect(c.name, input, {}, options);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    ASSERT_EQ(run.result, 0);
    ASSERT_EQ(run.output.pixels.size(), input.pixels.size());
    bool changedInside = false;
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x)
            for (int p = 0; p < 3; ++p) {
                const bool inside = y >= 5 && y < 50 && x >= 8 && x < 62;
                if (!inside)
                    ASSERT_EQ(At(run.output, x, y, p), At(input, x, y, p)) << x << "," << y;
                else
                    changedInside = changedInside || At(run.output, x, y, p) != At(input, x, y, p);
            }
    EXPECT_TRUE(changedInside);
}

INSTANTIATE_TEST_SUITE_P(Grain, GrainFrame, testing::ValuesIn(kFrameCases),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
