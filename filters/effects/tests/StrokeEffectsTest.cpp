// The diagonal stroke and hatching effects run through the host over generated images: flat
// images and neutral settings, whose results follow from the stages alone, extreme settings,
// grey and RGB runs of a picture with edges, and the repeatability of the effects that draw
// noise from the C run-time generator.
#include "filters/effects/tests/EffectTestSupport.h"
#include "platform/crt/Rand.h"
#include "platform/filterhost/HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace lc::effects::testing;

// ---- images -------------------------------------------------------------------------------------

// A light picture with soft shading, dark bars and a dark disc: edges in every direction and
// flat runs between them.
Image DrawingImage(int width, int height, PixelMode mode)
{
    const int planes = mode == PixelMode::Rgb ? 3 : 1;
    Image image = BlankImage(width, height, planes);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < planes; ++p) {
                double v = 170 + 60 * std::sin(x * 0.09 + p) * std::cos(y * 0.07 - 0.5 * p);
                if ((x / 12) % 3 == 0 && y > height / 5)
                    v -= 110;
                const double dx = x - 0.65 * width, dy = y - 0.45 * height;
                if (dx * dx + dy * dy < 0.04 * width * width)
                    v = 40 + 30 * p;
                At(image, x, y, p) = static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
            }
    return image;
}

int Distinct(const Image& image)
{
    return static_cast<int>(std::set<uint8_t>(image.pixels.begin(), image.pixels.end()).size());
}

double MeanOf(const Image& image)
{
    double sum = 0;
    for (uint8_t b : image.pixels)
        sum += b;
    return image.pixels.empty() ? 0 : sum / static_cast<double>(image.pixels.size());
}

EffectRun RunWith(const std::string& effect, const Image& input,
                  const std::vector<std::string>& settings, const uint8_t* background = nullptr,
                  const uint8_t* foreground = nullptr)
{
    RunOptions options;
    if (background)
        std::copy(background, background + 3, options.background);
    if (foreground)
        std::copy(foreground, foreground + 3, options.foreground);
    return RunEffect(effect, input, settings, options);
}

// Every case over a drawing of this size against the model of its three values.
void ExpectDrawingModel(const char* effect, const std::array<const char*, 3>& keys,
                        const std::vector<ModelCase>& cases, int width, int height,
                        const Model& model, const RunOptions& options = {})
{
    ExpectModelCases(
        effect, keys, cases,
        [&](std::size_t, PixelMode mode) { return DrawingImage(width, height, mode); }, model,
        options);
}

// The effect with its defaults over a larger drawing, kept for looking at.
void KeepDefaultRun(const char* effect, const RunOptions& options = {})
{
    const EffectRun run = RunEffect(effect, DrawingImage(90, 70, PixelMode::Rgb), {}, options);
    EXPECT_RAN(run);
    KeepForLooking(effect, run.output);
}

// ---- colours ------------------------------------------------------------------------------------

// The colour `rgb` with its HSV value replaced by `value`.
std::vector<int> WithValue(const uint8_t* rgb, int value)
{
    int px[3] = {rgb[0], rgb[1], rgb[2]};
    RgbToHsv(px);
    px[2] = value;
    HsvToRgb(px);
    return {px[0], px[1], px[2]};
}

// ---- plain models of the window stages ----------------------------------------------------------
// Each stage is computed over the whole image of the previous stage, rows and columns beyond the
// edges mirrored (the edge pixel not repeated), which is what the row pipelines must add up to.

// The rank-th smallest value (1-based) of the slanted window of every pixel: rows y - (count -
// 1) / 2 ... y + count / 2, the row k rows above the output row taking its n pixels k pixels
// further right (rising) or further left (falling).
Image Diagonal(const Image& in, int count, int n, bool falling, int rank)
{
    Image out = BlankImage(in.width, in.height, in.planes);
    std::vector<int> v;
    const int m = count / 2 + n / 2;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int p = 0; p < in.planes; ++p) {
                v.clear();
                for (int yi = y - (count - 1) / 2; yi <= y + count / 2; ++yi) {
                    const int rising = count / 2 + y - yi;
                    const int o = falling ? count - 1 - rising : rising;
                    for (int j = 0; j < n; ++j)
                        v.push_back(At(in, Mirror(x - m + o + j, in.width),
                                       Mirror(yi, in.height), p));
                }
                std::sort(v.begin(), v.end());
                At(out, x, y, p) = static_cast<uint8_t>(
                    v[static_cast<size_t>(std::clamp(rank, 1, static_cast<int>(v.size())) - 1)]);
            }
    return out;
}

// clamp(K[4 C] + C - K[N + S + W + E]) with K[i] = floor(i k + 0.5).
Image Sharpen(const Image& in, double k)
{
    auto table = [k](int i) { return static_cast<int>(std::floor(i * k + 0.5)); };
    Image out = BlankImage(in.width, in.height, in.planes);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int p = 0; p < in.planes; ++p) {
                const int c = At(in, x, y, p);
                const int around = At(in, x, Mirror(y - 1, in.height), p) +
                                   At(in, x, Mirror(y + 1, in.height), p) +
                                   At(in, Mirror(x - 1, in.width), y, p) +
                                   At(in, Mirror(x + 1, in.width), y, p);
                At(out, x, y, p) =
                    static_cast<uint8_t>(std::clamp(table(4 * c) + c - table(around), 0, 255));
            }
    return out;
}

Image Average(const Image& a, const Image& b)
{
    Image out = a;
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = static_cast<uint8_t>((a.pixels[i] + b.pixels[i]) >> 1);
    return out;
}


// Every byte through f.
template <typename F>
Image Mapped(Image in, F f)
{
    for (uint8_t& b : in.pixels)
        b = static_cast<uint8_t>(f(b));
    return in;
}

// Where the one-plane mask m is above 0: (dst (255 - m) + src m) / 255 per plane.
Image BlendByMask(const Image& src, const Image& mask, Image dst)
{
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            const int m = At(mask, x, y, 0);
            if (m == 0)
                continue;
            for (int p = 0; p < dst.planes; ++p)
                At(dst, x, y, p) =
                    static_cast<uint8_t>((At(dst, x, y, p) * (255 - m) + At(src, x, y, p) * m) / 255);
        }
    return dst;
}


// max(0, a - b) byte by byte.
Image Minus(const Image& a, const Image& b)
{
    Image out = a;
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = static_cast<uint8_t>(std::max(0, a.pixels[i] - b.pixels[i]));
    return out;
}

// The RGB image `colour` with its HSV value replaced by the one-plane `value`.
Image WithValueOf(const Image& colour, const Image& value)
{
    Image out = colour;
    for (size_t i = 0; i < value.pixels.size(); ++i) {
        int px[3] = {colour.pixels[3 * i], colour.pixels[3 * i + 1], colour.pixels[3 * i + 2]};
        RgbToHsv(px);
        px[2] = value.pixels[i];
        HsvToRgb(px);
        for (int c = 0; c < 3; ++c)
            out.pixels[3 * i + c] = static_cast<uint8_t>(px[c]);
    }
    return out;
}

int ScaleRound(double factor, int i) { return std::min(255, static_cast<int>(std::floor(factor * i + 0.5))); }


// Maximum minus minimum of the 3 x 3 window.
Image Range3(const Image& in)
{
    Image out = BlankImage(in.width, in.height, in.planes);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int p = 0; p < in.planes; ++p) {
                int lo = 255, hi = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int v =
                            At(in, Mirror(x + dx, in.width), Mirror(y + dy, in.height), p);
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                At(out, x, y, p) = static_cast<uint8_t>(hi - lo);
            }
    return out;
}

// The last levels pass of the three-pass effects: grey through the stretch of its own levels;
// RGB through HSV, its value channel stretched.
Image FinalLevels(const Image& in, double dark, double light)
{
    if (in.planes == 1) {
        const std::vector<int> table = AutoLevels(in, dark, light);
        return Mapped(in, [&](int v) { return table[v]; });
    }
    std::vector<int> hsv(in.pixels.begin(), in.pixels.end());
    Image value = BlankImage(in.width, in.height, 1);
    for (size_t i = 0; i < value.pixels.size(); ++i) {
        RgbToHsv(&hsv[3 * i]);
        value.pixels[i] = static_cast<uint8_t>(hsv[3 * i + 2]);
    }
    const std::vector<int> table = AutoLevels(value, dark, light);
    Image out = in;
    for (size_t i = 0; i < value.pixels.size(); ++i) {
        hsv[3 * i + 2] = table[hsv[3 * i + 2]];
        HsvToRgb(&hsv[3 * i]);
        for (int c = 0; c < 3; ++c)
            out.pixels[3 * i + c] = static_cast<uint8_t>(hsv[3 * i + c]);
    }
    return out;
}

// ---- strumvel -----------------------------------------------------------------------------------

// A flat image has no pixel darker than its surroundings, so no stroke: the paper, hatched,
// averaged and sharpened, is the paper itself. The paper grey is brightness x 5.1 truncated.
TEST(Strumvel, FlatImageShowsOnlyThePaper)
{
    struct Case {
        const char* what;
        const char* paper;
        int grey;
    };
    const Case cases[] = {
        {"brightest paper is 254, not 255", "PprB=50", 254},
        {"darkest paper is black", "PprB=0", 0},
        {"brightness 10", "PprB=10", 50},
        {"default brightness 25", "PprB=25", 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EffectRun run = RunEffect("strumvel", SolidImage(40, 30, PixelMode::Grey, 90),
                                        {"Pncl=4", "StrP=8", c.paper});
        EXPECT_RAN(run);
        EXPECT_TRUE(IsSolid(run.output, {c.grey}));
    }
}

// Without pressure the stroke mask is empty however much detail the image has.
TEST(Strumvel, NoPressureGivesPlainPaper)
{
    for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        const uint8_t white[3] = {255, 255, 255};
        const EffectRun run = RunWith("strumvel", DrawingImage(64, 48, mode),
                                      {"Pncl=3", "StrP=0", "PprB=40"}, white);
        EXPECT_RAN(run);
        EXPECT_TRUE(IsSolid(run.output, mode == PixelMode::Rgb ? std::vector<int>{203, 203, 203}
                                                               : std::vector<int>{203}));
    }
}

// RGB paper is the background colour brought to the paper brightness, hue and saturation kept.
TEST(Strumvel, RgbPaperKeepsTheBackgroundHue)
{
    struct Case {
        const char* what;
        uint8_t background[3];
    };
    const Case cases[] = {
        {"orange", {200, 100, 50}},
        {"blue", {10, 40, 220}},
        {"grey background gives grey paper", {90, 90, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EffectRun run = RunWith("strumvel", SolidImage(40, 30, PixelMode::Rgb, 77),
                                      {"Pncl=2", "StrP=15", "PprB=45"}, c.background);
        EXPECT_RAN(run);
        const std::vector<int> paper = WithValue(c.background, 229);
        EXPECT_TRUE(IsSolid(run.output, paper))
            << paper[0] << " " << paper[1] << " " << paper[2];
    }
    const std::vector<int> grey = WithValue(cases[2].background, 229);
    EXPECT_EQ(grey, (std::vector<int>{229, 229, 229}));
}

// A picture with edges gets strokes: darker than the paper along the dark detail, and the same
// result on every run.
TEST(Strumvel, DrawsStrokesOverDetail)
{
    for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        SCOPED_TRACE(mode == PixelMode::Rgb ? "rgb" : "grey");
        const Image input = DrawingImage(90, 70, mode);
        const EffectRun run = RunEffect("strumvel", input, {"Pncl=4", "StrP=10", "PprB=50"});
        EXPECT_RAN(run);
        ASSERT_EQ(run.output.width, input.width);
        ASSERT_EQ(run.output.height, input.height);
        ASSERT_EQ(run.output.planes, input.planes);
        EXPECT_GT(Distinct(run.output), 20);
        EXPECT_LT(MeanOf(run.output), 250.0);  // strokes below the 254 paper
        EXPECT_GT(MeanOf(run.output), 120.0);  // but mostly paper
        const EffectRun again = RunEffect("strumvel", input, {"Pncl=4", "StrP=10", "PprB=50"});
        EXPECT_EQ(Checksum(again.output), Checksum(run.output));
        if (mode == PixelMode::Rgb)
            KeepForLooking("strumvel", run.output);
    }
}

// The pressure gains of strumvel and partevo, by setting 0-15.
constexpr float kPressureGains[16] = {0.0f,   5.0f,   10.0f,  15.0f,  20.0f,  25.0f,
                                      35.0f,  45.0f,  65.0f,  85.0f,  105.0f, 125.0f,
                                      145.0f, 165.0f, 185.0f, 205.0f};

Image StrumvelModel(const Image& input, int pencil, int pressure, int brightness,
                    const uint8_t* background)
{
    const Image grey = GreyOf(input);
    const int window = 2 * pencil + 1;
    const double gain = static_cast<double>(kPressureGains[pressure]);
    const Image darker = Mapped(Minus(MeanImage(grey, window, window), grey),
                                [gain](int v) { return ScaleRound(gain, v); });
    const Image mask = Diagonal(darker, 9, 3, false, 20);
    const int g = static_cast<int>(brightness * static_cast<double>(5.1f));
    Image paper = BlankImage(input.width, input.height, input.planes);
    const std::vector<int> colour =
        input.planes == 3 ? WithValue(background, g) : std::vector<int>{g};
    for (size_t i = 0; i < paper.pixels.size(); ++i)
        paper.pixels[i] = static_cast<uint8_t>(colour[i % input.planes]);
    const Image soft = MeanImage(BlendByMask(input, mask, paper), 3, 3);
    return Sharpen(Average(Diagonal(soft, 15, 2, true, 16), Diagonal(soft, 15, 2, false, 16)),
                   2.0);
}

// The whole pipeline matches the model exactly, from the thinnest to the widest pencil, grey
// and RGB over a coloured background.
TEST(Strumvel, MatchesThePlainModel)
{
    const uint8_t background[3] = {230, 210, 160};
    RunOptions options;
    std::copy(background, background + 3, options.background);
    ExpectDrawingModel(
        "strumvel", {"Pncl", "StrP", "PprB"},
        {{PixelMode::Grey, {4, 8, 25}, "defaults"},
         {PixelMode::Rgb, {4, 8, 25}, "defaults, rgb"},
         {PixelMode::Rgb, {1, 15, 50}, "thinnest pencil, hardest pressure"},
         {PixelMode::Grey, {24, 5, 40}, "widest pencil"}},
        60, 40,
        [&](const Image& in, const std::array<int, 3>& v) {
            return StrumvelModel(in, v[0], v[1], v[2], background);
        },
        options);
}

// The widest pencil on the smallest selection it accepts still fills every row.
TEST(Strumvel, WidestPencilOnTheSmallestImage)
{
    const Image input = DrawingImage(26, 26, PixelMode::Rgb);
    const EffectRun run = RunEffect("strumvel", input, {"Pncl=24", "StrP=15", "PprB=30"});
    EXPECT_RAN(run);
    EXPECT_EQ(run.output.pixels.size(), input.pixels.size());
}


// ---- dabrenko -----------------------------------------------------------------------------------

// The lowest and highest value of plane `plane` (of the largest channel when plane is -1).
std::pair<int, int> Extent(const Image& image, int plane)
{
    int lo = 255, hi = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            int v = 0;
            if (plane >= 0)
                v = At(image, x, y, plane);
            else
                for (int p = 0; p < image.planes; ++p)
                    v = std::max(v, static_cast<int>(At(image, x, y, p)));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    return {lo, hi};
}

// A flat image has no edges and one level: the final levels put that level at 0, except the
// top level 255, which the levels keep at 255.
TEST(Dabrenko, FlatImageGoesToTheEndsOfTheLevels)
{
    struct Case {
        const char* what;
        PixelMode mode;
        uint8_t value;
        int expected;
    };
    const Case cases[] = {
        {"grey mid level", PixelMode::Grey, 90, 0},
        {"grey white", PixelMode::Grey, 255, 255},
        {"rgb mid level", PixelMode::Rgb, 140, 0},
        {"rgb white", PixelMode::Rgb, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EffectRun run = RunEffect("dabrenko", SolidImage(30, 28, c.mode, c.value), {});
        EXPECT_RAN(run);
        EXPECT_TRUE(IsSolid(run.output, std::vector<int>(run.output.planes, c.expected)));
    }
}

// Every stroke length, from one row (rank 1 of 2 and a colour delay of 2) to the longest, fills
// the image, and without cuts the final levels still reach from 0 to 255.
TEST(Dabrenko, StrokeLengthsFromOneToFifty)
{
    struct Case {
        const char* what;
        const char* length;
        PixelMode mode;
    };
    const Case cases[] = {
        {"one row, grey", "StrL=1", PixelMode::Grey},   {"one row, rgb", "StrL=1", PixelMode::Rgb},
        {"two rows", "StrL=2", PixelMode::Grey},        {"three rows", "StrL=3", PixelMode::Rgb},
        {"default, no delays", "StrL=4", PixelMode::Rgb}, {"odd", "StrL=9", PixelMode::Grey},
        {"longest", "StrL=50", PixelMode::Rgb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image input = DrawingImage(72, 60, c.mode);
        const EffectRun run = RunEffect("dabrenko", input, {c.length, "DrkI=0", "LghI=0"});
        EXPECT_RAN(run);
        ASSERT_EQ(run.output.pixels.size(), input.pixels.size());
        EXPECT_EQ(Extent(run.output, c.mode == PixelMode::Rgb ? -1 : 0),
                  std::make_pair(0, 255));
        EXPECT_GT(Distinct(run.output), 16);
    }
}


Image DabrenkoModel(const Image& input, int length, int dark, int light)
{
    const Image edge = MeanImage(Range3(GreyOf(input)), 3, 3);
    const std::vector<int> edgeLevels =
        AutoLevels(edge, static_cast<double>(40.0f), static_cast<double>(10.0f));
    const Image mask = Mapped(edge, [&](int v) { return edgeLevels[v]; });
    const Image falling = Diagonal(input, length, 2, true, length);
    const Image rising = Diagonal(input, length, 2, false, length);
    const Image scaled =
        BlendByMask(falling, mask, BlankImage(input.width, input.height, input.planes));
    return FinalLevels(Sharpen(BlendByMask(scaled, mask, rising), 1.0), dark, light);
}

// All three passes match the model exactly: the edge levels, the two hatchings chosen and
// darkened by the edge mask, and the final levels (through HSV for RGB).
TEST(Dabrenko, MatchesThePlainModel)
{
    ExpectDrawingModel("dabrenko", {"StrL", "DrkI", "LghI"},
                       {{PixelMode::Grey, {4, 20, 10}, "defaults"},
                        {PixelMode::Rgb, {4, 20, 10}, "defaults, rgb"},
                        {PixelMode::Rgb, {1, 5, 5}, "one-row strokes"},
                        {PixelMode::Grey, {3, 0, 0}, "three-row strokes"},
                        {PixelMode::Rgb, {11, 30, 2}, "long strokes, delayed edges"}},
                       60, 40, [](const Image& in, const std::array<int, 3>& v) {
                           return DabrenkoModel(in, v[0], v[1], v[2]);
                       });
}

// Larger cuts push more pixels to black and white.
TEST(Dabrenko, IntensitiesCutMorePixels)
{
    const Image input = DrawingImage(80, 64, PixelMode::Grey);
    auto ends = [](const Image& image) {
        int count = 0;
        for (uint8_t b : image.pixels)
            count += (b == 0 || b == 255) ? 1 : 0;
        return count;
    };
    const EffectRun soft = RunEffect("dabrenko", input, {"StrL=6", "DrkI=2", "LghI=2"});
    const EffectRun hard = RunEffect("dabrenko", input, {"StrL=6", "DrkI=40", "LghI=40"});
    EXPECT_RAN(soft);
    EXPECT_RAN(hard);
    EXPECT_GT(ends(hard.output), ends(soft.output) + 1000);
    KeepDefaultRun("dabrenko");
}

// ---- yelvonti -----------------------------------------------------------------------------------

TEST(Yelvonti, FlatImageGoesToTheEndsOfTheLevels)
{
    for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        SCOPED_TRACE(mode == PixelMode::Rgb ? "rgb" : "grey");
        const EffectRun mid = RunEffect("yelvonti", SolidImage(20, 16, mode, 100), {});
        EXPECT_RAN(mid);
        EXPECT_TRUE(IsSolid(mid.output, std::vector<int>(mid.output.planes, 0)));
        const EffectRun white = RunEffect("yelvonti", SolidImage(20, 16, mode, 255), {});
        EXPECT_RAN(white);
        EXPECT_TRUE(IsSolid(white.output, std::vector<int>(white.output.planes, 255)));
    }
}

// Balance 0 paints everything with the long light strokes, balance 10 (no pixel at 255)
// everything with the dark minimum strokes, balance 5 a mix of both. Without cuts the levels
// still span 0..255. At balance 10 the percentile level is 255, so pure white pixels (255 is
// not below it) keep the light strokes: inside a white area both kinds of stroke are white, and
// the difference shows only at its edges, where dark strokes would carry darker neighbours in. The model pins it
// (MatchesThePlainModel, "all dark strokes", level 255 at balance 10) and it stays.
TEST(Yelvonti, BalanceSplitsLightAndDarkStrokes)
{
    for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        SCOPED_TRACE(mode == PixelMode::Rgb ? "rgb" : "grey");
        const Image input = DrawingImage(80, 60, mode);
        uint64_t sums[3] = {};
        const char* balances[3] = {"Blnc=0", "Blnc=5", "Blnc=10"};
        for (int i = 0; i < 3; ++i) {
            const EffectRun run = RunEffect("yelvonti", input, {balances[i], "BlcI=0", "WhtI=0"});
            EXPECT_RAN(run);
            ASSERT_EQ(run.output.pixels.size(), input.pixels.size());
            EXPECT_EQ(Extent(run.output, mode == PixelMode::Rgb ? -1 : 0),
                      std::make_pair(0, 255));
            sums[i] = Checksum(run.output);
        }
        EXPECT_NE(sums[0], sums[1]);
        EXPECT_NE(sums[1], sums[2]);
        EXPECT_NE(sums[0], sums[2]);
    }
    KeepDefaultRun("yelvonti");
}


Image YelvontiModel(const Image& input, int balance, int black, int white)
{
    const Image grey = GreyOf(input);
    long histogram[256] = {};
    for (uint8_t b : grey.pixels)
        ++histogram[b];
    const double percent = balance * 10;
    const long target = static_cast<long>(static_cast<double>(grey.pixels.size()) * percent *
                                              static_cast<double>(0.01f) +
                                          0.5);
    int level = 255;
    long sum = 0;
    for (int i = 0; i < 256; ++i)
        if ((sum += histogram[i]) > target) {
            level = i;
            break;
        }
    if (balance != 10)
        level = std::min(level, 254);
    const Image mask =
        MeanImage(Mapped(grey, [level](int v) { return v < level ? 0 : 255; }), 3, 3);
    const Image blended = BlendByMask(Diagonal(input, 15, 2, false, 16), mask,
                                      Diagonal(input, 5, 1, true, 1));
    return FinalLevels(blended, black * static_cast<double>(4.9f),
                       white * static_cast<double>(4.9f));
}

TEST(Yelvonti, MatchesThePlainModel)
{
    ExpectDrawingModel("yelvonti", {"Blnc", "BlcI", "WhtI"},
                       {{PixelMode::Grey, {5, 6, 2}, "defaults"},
                        {PixelMode::Rgb, {5, 6, 2}, "defaults, rgb"},
                        {PixelMode::Rgb, {0, 3, 3}, "all light strokes"},
                        {PixelMode::Grey, {10, 0, 0}, "all dark strokes"},
                        {PixelMode::Rgb, {7, 10, 10}, "strongest cuts"}},
                       60, 40, [](const Image& in, const std::array<int, 3>& v) {
                           return YelvontiModel(in, v[0], v[1], v[2]);
                       });
}

// The intensities cut more pixels to black and white as they grow.
TEST(Yelvonti, IntensitiesCutMorePixels)
{
    const Image input = DrawingImage(80, 64, PixelMode::Grey);
    auto count = [](const Image& image, uint8_t level) {
        return std::count(image.pixels.begin(), image.pixels.end(), level);
    };
    const EffectRun none = RunEffect("yelvonti", input, {"Blnc=5", "BlcI=0", "WhtI=0"});
    const EffectRun most = RunEffect("yelvonti", input, {"Blnc=5", "BlcI=10", "WhtI=10"});
    EXPECT_RAN(none);
    EXPECT_RAN(most);
    EXPECT_GT(count(most.output, 0), count(none.output, 0));
    EXPECT_GT(count(most.output, 255), count(none.output, 255));
}

// ---- mevolin ------------------------------------------------------------------------------------

Image MevolinModel(Image image, int length, int sharpness, int strength)
{
    const double k = sharpness * static_cast<double>(0.5f);
    for (int pass = 0; pass < strength; ++pass) {
        const Image hatched = Average(Diagonal(image, length, 1, false, length / 2),
                                      Diagonal(image, length, 1, true, length / 2));
        image = Sharpen(MeanImage(hatched, 2, 2), k);
    }
    return image;
}

// The chained passes match the whole-image model exactly, for the shortest stroke (rank 1 of
// 3, the minimum), no sharpening (which passes the softened row unchanged), odd and even
// lengths and every strength.
TEST(Mevolin, MatchesThePlainModel)
{
    ExpectDrawingModel("mevolin", {"StrL", "Shrp", "Strg"},
                       {{PixelMode::Grey, {3, 6, 1}, "shortest stroke takes the minimum"},
                        {PixelMode::Rgb, {9, 0, 1}, "no sharpening"},
                        {PixelMode::Grey, {10, 6, 2}, "even length, two passes"},
                        {PixelMode::Rgb, {7, 20, 3}, "three passes, strongest sharpening"},
                        {PixelMode::Grey, {50, 4, 1}, "longest stroke"}},
                       64, 40, [](const Image& in, const std::array<int, 3>& v) {
                           return MevolinModel(in, v[0], v[1], v[2]);
                       });
    KeepDefaultRun("mevolin");
}

// A flat image stays flat through every stage.
TEST(Mevolin, FlatImageIsUnchanged)
{
    for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        const EffectRun run = RunEffect("mevolin", SolidImage(30, 26, mode, 123), {"Strg=3"});
        EXPECT_RAN(run);
        EXPECT_TRUE(IsSolid(run.output, std::vector<int>(run.output.planes, 123)));
    }
}

// ---- morvitek -----------------------------------------------------------------------------------

Image MorvitekModel(const Image& input, int balance, int length, int sharpness)
{
    const int level = static_cast<int>(balance * static_cast<double>(2.55f));
    const Image mask =
        MeanImage(Mapped(GreyOf(input), [level](int v) { return v < level ? 0 : 255; }), 3, 3);
    const Image dark = Diagonal(input, length, 2, false, length);
    const Image light = Diagonal(input, length, 2, true, length);
    return Sharpen(BlendByMask(light, mask, dark), sharpness * static_cast<double>(0.25f));
}

// The strokes, mask and sharpening match the whole-image model exactly: balance 0 (everything
// light, falling strokes only), balance 100 (level 254, nearly everything dark), the shortest
// stroke (a mask delay of 0), no sharpening and the longest stroke.
TEST(Morvitek, MatchesThePlainModel)
{
    ExpectDrawingModel("morvitek", {"DrcB", "StrL", "Shrp"},
                       {{PixelMode::Rgb, {50, 15, 3}, "defaults"},
                        {PixelMode::Grey, {0, 8, 3}, "balance 0 paints light strokes only"},
                        {PixelMode::Rgb, {100, 8, 3}, "balance 100 puts the level at 254"},
                        {PixelMode::Grey, {50, 3, 5}, "shortest stroke, mask not delayed"},
                        {PixelMode::Rgb, {30, 6, 0}, "no sharpening"},
                        {PixelMode::Grey, {60, 50, 10}, "longest stroke"}},
                       64, 40, [](const Image& in, const std::array<int, 3>& v) {
                           return MorvitekModel(in, v[0], v[1], v[2]);
                       });
    // Balance 0: t = 0, every pixel light, so the output is the falling strokes sharpened.
    const Image input = DrawingImage(64, 40, PixelMode::Grey);
    const EffectRun light = RunEffect("morvitek", input, {"DrcB=0", "StrL=8", "Shrp=0"});
    EXPECT_RAN(light);
    EXPECT_SAME_IMAGE(light.output, Diagonal(input, 8, 2, true, 8));
    KeepDefaultRun("morvitek");
}

// ---- partevo ------------------------------------------------------------------------------------

Image PartevoModel(const Image& input, int width, int pressure, int contrast)
{
    const Image smear = Diagonal(MaxChannelOf(input), 15, 2, false, 15);
    const std::vector<int> levels =
        AutoLevels(smear, contrast, contrast * static_cast<double>(1.5f));
    const Image base = MeanImage(Mapped(smear, [&](int v) { return levels[v]; }), 3, 3);
    const double gain = static_cast<double>(kPressureGains[pressure]);
    const Image stroke = Mapped(Minus(MeanImage(smear, width, width), smear),
                                [gain](int v) { return ScaleRound(gain, v); });
    const Image drawn = Diagonal(MeanImage(Minus(base, stroke), 3, 3), 3, 2, true, 2);
    return input.planes == 3 ? WithValueOf(MeanImage(input, 15, 15), drawn) : drawn;
}

// Both passes match the whole-image model: no pressure (the stretched image alone), the
// narrowest stroke (a levels delay of 0), no cut (the smeared image's darkest and lightest
// levels go to 0 and 255), even and odd stroke windows, and the smallest selection, which is
// no wider than the long smear's pad.
TEST(Partevo, MatchesThePlainModel)
{
    const auto model = [](const Image& in, const std::array<int, 3>& v) {
        return PartevoModel(in, v[0], v[1], v[2]);
    };
    ExpectDrawingModel("partevo", {"StrW", "StrP", "Cntr"},
                       {{PixelMode::Rgb, {10, 2, 16}, "defaults"},
                        {PixelMode::Grey, {10, 0, 16}, "no pressure"},
                        {PixelMode::Rgb, {3, 8, 10}, "narrowest stroke"},
                        {PixelMode::Grey, {7, 15, 0}, "no cut"},
                        {PixelMode::Rgb, {15, 5, 40}, "widest stroke"}},
                       64, 40, model);
    ExpectDrawingModel("partevo", {"StrW", "StrP", "Cntr"},
                       {{PixelMode::Grey, {15, 5, 16}, "smallest selection"},
                        {PixelMode::Rgb, {4, 5, 16}, "smallest selection, rgb"}},
                       8, 8, model);
    KeepDefaultRun("partevo");
}

// ---- eldravun -----------------------------------------------------------------------------------

constexpr int kSmearRanks[11] = {1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5};

// The model of both passes, drawing its noise from the generator seeded again as the run was.
Image EldravunModel(const Image& input, int stroke, int area, int intensity, unsigned seed)
{
    const Image value = MaxChannelOf(input);
    const double dark = static_cast<double>(60.0f) - static_cast<double>(2.75f) * area;
    const std::vector<int> levels = AutoLevels(value, dark, static_cast<double>(65.0f) - dark);
    const double k = intensity * static_cast<double>(0.1f);
    CrtSrand(seed);
    Image lifted = value;
    for (size_t i = 0; i < lifted.pixels.size(); ++i) {
        const int v = value.pixels[i];
        const int n = CrtRand() / 128;
        const int a0 = ScaleRound(static_cast<double>(0.8f), n);
        const int mixed = (n - a0) + ScaleRound(static_cast<double>(0.8f), v);
        lifted.pixels[i] =
            static_cast<uint8_t>(std::min(255, mixed + ScaleRound(k, levels[v])));
    }
    const int length = stroke + 3;
    const Image smeared = Diagonal(lifted, length, 3, true, kSmearRanks[stroke]);
    return input.planes == 3 ? WithValueOf(input, smeared) : smeared;
}

// From a fixed seed both passes match the model exactly: the shortest stroke (L = 3, the
// minimum of nine pixels), no highlights, the largest highlight area (60 per cent cut to white)
// and the longest stroke.
TEST(Eldravun, MatchesThePlainModelFromAFixedSeed)
{
    struct Case {
        const char* what;
        int stroke, area, intensity;
        PixelMode mode;
        unsigned seed;
    };
    const Case cases[] = {
        {"defaults", 2, 0, 10, PixelMode::Rgb, 7},
        {"shortest stroke takes the minimum", 0, 0, 10, PixelMode::Grey, 8},
        {"no highlights", 4, 5, 0, PixelMode::Rgb, 9},
        {"largest highlight area", 5, 20, 10, PixelMode::Grey, 10},
        {"longest stroke", 10, 10, 6, PixelMode::Rgb, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image input = DrawingImage(60, 36, c.mode);
        CrtSrand(c.seed);
        const EffectRun run = RunEffect(
            "eldravun", input,
            {"StrL=" + std::to_string(c.stroke), "HghA=" + std::to_string(c.area),
             "Intn=" + std::to_string(c.intensity)});
        EXPECT_RAN(run);
        EXPECT_SAME_IMAGE(run.output,
                          EldravunModel(input, c.stroke, c.area, c.intensity, c.seed));
    }
}

// The same seed repeats the run exactly; another seed, or the generator left running, paints
// other noise.
TEST(Eldravun, NoiseFollowsTheSeed)
{
    const Image input = DrawingImage(90, 70, PixelMode::Rgb);
    CrtSrand(42);
    const EffectRun first = RunEffect("eldravun", input, {});
    CrtSrand(42);
    const EffectRun same = RunEffect("eldravun", input, {});
    CrtSrand(43);
    const EffectRun other = RunEffect("eldravun", input, {});
    const EffectRun running = RunEffect("eldravun", input, {});
    EXPECT_RAN(first);
    EXPECT_RAN(other);
    EXPECT_EQ(Checksum(first.output), Checksum(same.output));
    EXPECT_NE(Checksum(first.output), Checksum(other.output));
    EXPECT_NE(Checksum(other.output), Checksum(running.output));
    KeepForLooking("eldravun", first.output);
}

// ---- tepolim ------------------------------------------------------------------------------------

constexpr int kRampWidths[6] = {5, 15, 25, 35, 50, 65};

Image TepolimModel(const Image& input, int thickness, int detail, int balance,
                   const uint8_t* foreground, const uint8_t* background)
{
    const Image grey = GreyOf(input);
    const int b = 2 * thickness + 1;
    const Image dark = Mapped(Minus(MeanImage(grey, b, b), grey),
                              [](int v) { return ScaleRound(static_cast<double>(65.0f), v); });
    const Image mask = Diagonal(dark, 9, 3, false, 20);
    Image ground = BlankImage(grey.width, grey.height, 1);
    std::fill(ground.pixels.begin(), ground.pixels.end(), uint8_t{128});
    const Image soft = MeanImage(BlendByMask(grey, mask, ground), 3, 3);
    const Image smeared =
        Average(Diagonal(soft, 15, 2, true, 16), Diagonal(soft, 15, 2, false, 16));
    const int lo = static_cast<int>(balance * static_cast<double>(0.73f)) + 50;
    const int hi = std::min(128, lo + kRampWidths[detail]);
    const Image ramped = Mapped(Sharpen(smeared, 2.0), [lo, hi](int v) {
        return std::clamp(255 * (v - lo) / (hi - lo), 0, 255);
    });
    const Image drawn = MeanImage(ramped, 2, 2);
    if (input.planes == 1)
        return drawn;
    Image colours = BlankImage(input.width, input.height, 3), paper = colours;
    for (size_t i = 0; i < drawn.pixels.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            colours.pixels[3 * i + c] = foreground[c];
            paper.pixels[3 * i + c] = background[c];
        }
    return BlendByMask(colours, Mapped(drawn, [](int v) { return 255 - v; }), paper);
}

// The drawing matches the whole-image model exactly: thinnest and thickest strokes, the ends of
// the light/dark balance (lo 50 and 123, hi capped at 128), the narrowest ramp, and RGB drawn
// in the foreground colour on the background colour.
TEST(Tepolim, MatchesThePlainModel)
{
    const uint8_t foreground[3] = {20, 30, 120};
    const uint8_t background[3] = {250, 240, 200};
    ExpectDrawingModel(
        "tepolim", {"ChAm", "Dtl ", "LgDr"},
        {{PixelMode::Grey, {1, 5, 50}, "defaults"},
         {PixelMode::Rgb, {1, 5, 50}, "defaults, rgb"},
         {PixelMode::Grey, {3, 2, 0}, "balance 0: lo 50"},
         {PixelMode::Rgb, {7, 5, 100}, "balance 100: lo 123, hi capped at 128"},
         {PixelMode::Grey, {4, 0, 30}, "narrowest ramp"}},
        60, 40,
        [&](const Image& in, const std::array<int, 3>& v) {
            return TepolimModel(in, v[0], v[1], v[2], foreground, background);
        },
        WithColours(foreground, background));
    KeepDefaultRun("tepolim", WithColours(foreground, background));
}

// Where nothing is darker than its surroundings the drawing is the mid-grey ground through the
// ramp: 128 lies at or above hi, so white, which RGB shows as the background colour exactly.
TEST(Tepolim, FlatImageShowsTheGroundThroughTheRamp)
{
    const uint8_t foreground[3] = {0, 0, 0};
    const uint8_t background[3] = {255, 250, 10};
    const EffectRun grey =
        RunEffect("tepolim", SolidImage(24, 20, PixelMode::Grey, 60), {"LgDr=100"});
    EXPECT_RAN(grey);
    EXPECT_TRUE(IsSolid(grey.output, {255}));
    const EffectRun rgb = RunWith("tepolim", SolidImage(24, 20, PixelMode::Rgb, 60), {"LgDr=100"},
                                  background, foreground);
    EXPECT_RAN(rgb);
    EXPECT_TRUE(IsSolid(rgb.output, {255, 250, 10}));
}

// ---- all effects of the group -------------------------------------------------------------------

const char* const kEffects[] = {"strumvel", "dabrenko", "yelvonti", "mevolin",
                                "morvitek", "partevo",  "eldravun", "tepolim"};

// A selection away from the image's corner is drawn exactly as the same pixels cut out as an
// image of their own (every window, delay and levels pass counts from the selection's top), and
// nothing outside it changes.
TEST(StrokeEffects, SelectionIsDrawnAsItsOwnImage)
{
    for (const char* effect : kEffects)
        for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
            SCOPED_TRACE(std::string(effect) + (mode == PixelMode::Rgb ? " rgb" : " grey"));
            const Image input = DrawingImage(80, 64, mode);
            RunOptions options;
            options.hasSelection = true;
            options.selection = {11, 7, 11 + 40, 7 + 50};  // top, left, bottom, right
            CrtSrand(5);
            const EffectRun selected = RunEffect(effect, input, {}, options);
            CrtSrand(5);
            const EffectRun alone = RunEffect(effect, CropImage(input, 7, 11, 50, 40), {});
            EXPECT_RAN(selected);
            EXPECT_RAN(alone);
            EXPECT_SAME_IMAGE(CropImage(selected.output, 7, 11, 50, 40), alone.output);
            Image outside = selected.output;
            for (int y = 11; y < 51; ++y)
                for (int x = 7; x < 57; ++x)
                    for (int p = 0; p < input.planes; ++p)
                        At(outside, x, y, p) = At(input, x, y, p);
            EXPECT_SAME_IMAGE(outside, input);
        }
}

// The memory estimate of each effect for one set of values, and a host with less room than
// that refuses the run before any row is touched.
TEST(StrokeEffects, MemoryEstimateAndRefusal)
{
    struct Case {
        const char* effect;
        std::vector<std::string> settings;
        PixelMode mode;
        int32_t bufferSpace;  // for a 60 x 40 image (width 60, rowBytes 60 or 180)
    };
    const Case cases[] = {
        // P 4.
        {"strumvel", {"Pncl=4"}, PixelMode::Rgb,
         9 * 70 + 30 * 196 + 3 * 183 + 9 * 69 + 18 * 180 + 18 + 4 * 60},
        // L 9: Dg 2, Dc 0.
        {"dabrenko", {"StrL=9"}, PixelMode::Grey,
         2 * 9 * (2 * 5 + 60) + 6 * 63 + 10 * 60 + 2 * 60 + 6},
        {"yelvonti", {}, PixelMode::Rgb,
         15 * (48 + 180) + 5 * (12 + 180) + 3 * 63 + 9 * 180 + 6 * 60},
        {"mevolin", {"StrL=9"}, PixelMode::Rgb,
         6 * (180 + 2 * 4 * 3) * 9 + 3 * (180 + 6) * 2 + 54 + 12 * 180},
        {"morvitek", {"StrL=15"}, PixelMode::Grey,
         2 * (2 * 8 + 60) * 15 + 63 * 3 + 6 * 60 + 8 * 60 + 6},
        // w 10, h 5.
        {"partevo", {"StrW=10"}, PixelMode::Rgb,
         76 * 15 + 64 * 3 + 70 * 10 + 2 * 63 * 3 + (45 + 180) * 15 + 9 * 60 + 12 * 180},
        // L 5.
        {"eldravun", {"StrL=2"}, PixelMode::Rgb, 6 * 180 + (6 + 60) * 5},
        // c 2, b 5.
        {"tepolim", {"ChAm=2"}, PixelMode::Grey,
         70 * 9 + 2 * 76 * 15 + 62 * 2 + 63 * 3 + 65 * 5 + 11 * 60 + 5 * 60 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        const Image input = DrawingImage(60, 40, c.mode);
        const EffectRun run = RunEffect(c.effect, input, c.settings);
        EXPECT_RAN(run);
        EXPECT_EQ(run.run.bufferSpace, c.bufferSpace);

        RunOptions tight;
        tight.maxSpace = c.bufferSpace;  // 0.9 of it is too little
        const EffectRun refused = RunEffect(c.effect, input, c.settings, tight);
        ASSERT_EQ(refused.hostError, lc::kNoErr) << refused.error;
        EXPECT_EQ(refused.result, lc::filter::kFilterErrMemory);
        EXPECT_SAME_IMAGE(refused.output, input);
    }
}

}  // namespace
