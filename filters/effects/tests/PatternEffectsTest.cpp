// The pattern effects (ripped sheet, ink and airbrush streaks, speckled film, film speckle,
// screen pattern, cut paper) run through the host over generated images. Where the result is
// fixed by the settings (flat images, neutral and extreme values) it is checked exactly; the
// ripped sheet is also checked pixel for pixel against a plain model written from its rules,
// and every random effect must replay from a seed and change under another.
#include "filters/effects/tests/EffectTestSupport.h"
#include "filters/shell/Displacement.h"
#include "filters/shell/PixelRoutines.h"
#include "platform/crt/Rand.h"
#include "platform/filterhost/Descriptor.h"
#include "platform/filterhost/HostSuites.h"
#include "platform/filterhost/HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace lc::effects::testing;

// ---- images -------------------------------------------------------------------------------------

// A soft disc on a diagonal ramp with a hard-edged dark bar, different in every plane.
Image Picture(int width, int height, PixelMode mode)
{
    Image image;
    image.width = width;
    image.height = height;
    image.mode = mode;
    // Only RGB gets three planes; any other mode is stored as one plane.
    image.planes = mode == PixelMode::Rgb ? 3 : 1;
    // The cast comes first so that the whole product is computed in size_t rather than int; the
    // index expressions in this file do the same.
    image.pixels.resize(static_cast<size_t>(width) * height * image.planes);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < image.planes; ++p) {
                // The centre lies at 45 % of the height, so the picture is not its own mirror
                // image from top to bottom.
                const double dx = x - width * 0.5, dy = y - height * 0.45;
                // r is 1 on the rim of the disc, whose radius is 0.35 of the shorter side: 10.85
                // pixels for a 40 x 31 picture.
                const double r = std::sqrt(dx * dx + dy * dy) / (0.35 * std::min(width, height));
                // In plane 0 the ramp climbs from 40 to just under 190. Each further plane starts
                // 60 higher, so plane 2 passes 255 towards the lower right and relies on the clamp
                // below.
                double v = 40 + 150.0 * (x + y) / (width + height) + 60 * p;
                if (r < 1)
                    v += 90 * (1 - r * r);
                // The bar is set last and replaces ramp and disc alike. Both bounds are strict: at
                // width 40 it covers columns 6 to 9.
                if (x > width / 8 && x < width / 4)
                    v = 20 + 10 * p;
                image.pixels[(static_cast<size_t>(y) * width + x) * image.planes + p] =
                    static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
            }
    return image;
}

// Left half black, right half white.
Image Halves(int width, int height, PixelMode mode)
{
    // Starts all black, so only the white part is written. At an odd width the middle column
    // counts as right: of 5 columns, 2, 3 and 4 turn white.
    Image image = SolidImage(width, height, mode, 0);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            for (int p = 0; p < image.planes; ++p)
                image.pixels[(static_cast<size_t>(y) * width + x) * image.planes + p] = 255;
    return image;
}

// Runs an effect from a known generator state. A model that is compared with the result has to
// call CrtSrand with the same seed again, because the run has already used up draws.
EffectRun SeededRun(const std::string& name, const Image& image,
                    const std::vector<std::string>& keys, unsigned seed,
                    const RunOptions& options = {})
{
    CrtSrand(seed);
    return RunEffect(name, image, keys, options);
}

// ---- ripped sheet ---------------------------------------------------------------------------------

constexpr float kVirmalaContrast[25] = {1.0f, 1.05f, 1.1f, 1.15f, 1.2f, 1.25f, 1.3f, 1.35f, 1.4f,
                                        1.45f, 1.5f, 1.6f, 1.7f, 1.8f, 2.0f, 2.25f, 2.5f, 2.75f,
                                        3.0f, 3.5f, 4.0f, 5.0f, 6.0f, 8.0f, 10.0f};

// Settings of one run. Keys always sends all three values, so a case written as {} tests the
// values given here and does not lean on defaults held by the effect.
struct VirmalaSettings {
    int balance = 25;
    int smoothness = 11;
    int contrast = 17;
    std::vector<std::string> Keys() const
    {
        return {"ImgB=" + std::to_string(balance), "Smth=" + std::to_string(smoothness),
                "Cntr=" + std::to_string(contrast)};
    }
};

// A box mean of size n whose window covers rows y - n/2 + (n even) ... and the same columns,
// the edges mirrored, as the row caches arrange it.
std::vector<int> BoxMean(const std::vector<int>& in, int w, int h, int n)
{
    // The means go to a second buffer because every window must read input values; writing in
    // place would feed finished means into later windows.
    std::vector<int> out(in.size());
    // An even window cannot be centred, and it leans differently by axis. For n = 4 the rows run
    // from y - 1 to y + 2, while the columns below run from x - 2 to x + 1. For n = 5 both run
    // from -2 to +2.
    const int first = n % 2 ? -(n / 2) : -(n / 2) + 1;  // rows of an even ring
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    sum += in[static_cast<size_t>(Mirror(y + first + j, h)) * w +
                              Mirror(x - n / 2 + i, w)];
            // The division truncates. ModelVirmala and ModelScreen call this twice, so they lose a
            // fraction twice; folding both passes into one weighted mean would give other values.
            out[static_cast<size_t>(y) * w + x] = sum / (n * n);
        }
    return out;
}

// The ripped sheet written out pixel by pixel; one row of noise (one draw per byte of the row)
// is drawn for every blurred row, in row order.
Image ModelVirmala(const Image& in, const VirmalaSettings& s, const uint8_t fg[3],
                   const uint8_t bg[3])
{
    // The order of the steps matters: threshold, two means, noise and stretch row by row, then the
    // small median, then the colours. The noise must be drawn in row order or the sequence no
    // longer matches the effect.
    const int w = in.width, h = in.height, planes = in.planes;
    // 5.1f is slightly below 5.1, and the cast truncates: balance 10 gives 50 rather than 51, and
    // balance 50 gives 254. Multiplying by a double 5.1 could therefore move the threshold by one.
    const int t = static_cast<int>(s.balance * static_cast<double>(5.1f));
    // Smoothness runs against the blur size: 15 gives a window of 1, which changes nothing, 11
    // gives 5 and 1 gives 15.
    const int n = 16 - s.smoothness;
    // Contrast counts from 1, so the valid range is 1 to 25: 1 picks the factor 1, 17 picks 2.5
    // and 25 picks 10.
    const double k = static_cast<double>(kVirmalaContrast[s.contrast - 1]);
    std::vector<int> level(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Adding 2 before dividing by 3 rounds the mean up: 100, 100 and 101 add to 301 and
            // give 101, not 100.
            const int grey = planes == 3 ? (At(in, x, y, 0) + At(in, x, y, 1) + At(in, x, y, 2) + 2) / 3
                                         : At(in, x, y);
            // The comparison is strict, so a threshold of 0 leaves no pixel dark and a grey equal
            // to the threshold counts as light.
            level[static_cast<size_t>(y) * w + x] = grey < t ? 0 : 255;
        }
    level = BoxMean(BoxMean(level, w, h, n), w, h, n);
    for (int y = 0; y < h; ++y) {
        // An RGB row draws three numbers per pixel although only the first w are read below. The
        // others must still be drawn, or the next row would start at the wrong place in the
        // sequence.
        std::vector<int> noise(static_cast<size_t>(w) * planes);
        // Dividing by 128 brings a draw of 0 to 32767 into the range 0 to 255.
        for (int& v : noise)
            v = CrtRand() / 128;
        for (int x = 0; x < w; ++x) {
            // A reference, so the result at the end of the loop replaces the blurred level that
            // the median pass reads later.
            int& b = level[static_cast<size_t>(y) * w + x];
            // This needs the level to be exactly 0, which happens only where both blur windows saw
            // nothing but black or where the second mean truncated to 0.
            if (b == 0)
                noise[x] = 0;  // flat black takes no noise
            // The darker the blurred level, the more noise comes in. With b = 64 and noise 100,
            // mixed is (19100 + 4096) / 255 = 90, weight is 143, and the blend is (64 x 143 + 90 x
            // 112) / 255 = 75. At b = 255 the noise drops out and the result is 255.
            const int mixed = (noise[x] * (255 - b) + b * b) / 255;
            const int weight = (255 - b) * 191 / 255;
            int v = (b * weight + mixed * (255 - weight)) / 255;
            // The contrast is applied from both ends. For a factor of 2.5 and v = 75, this line
            // gives 188; the next stretches the distance to white, 67, to 168 and leaves 87. Pure
            // black and pure white come through unchanged at every factor.
            v = std::min(255, static_cast<int>(std::floor(v * k + 0.5)));
            // Works on the value the line above has already clipped, so the two cannot be swapped.
            // The distance from white may exceed 255 after scaling, hence the lower limit of 0.
            v = std::max(0, 255 - static_cast<int>(std::floor((255 - v) * k + 0.5)));
            b = v;
        }
    }
    // A separate pass, since each pixel also needs the finished level of the row below it. Copying
    // the input carries over size, mode and planes.
    Image out = in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The window takes rows y and y + 1 and columns x - 1 and x, with mirrored edges.
            int four[4];
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    four[j * 2 + i] =
                        level[static_cast<size_t>(Mirror(y + j, h)) * w + Mirror(x - 1 + i, w)];
            // With four values there is no middle one, and the second smallest is taken. Two black
            // and two white therefore give black, which moves a hard vertical cut one column to
            // the right.
            std::sort(four, four + 4);
            const int v = four[1];
            if (planes == 1) {
                out.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v);
                continue;
            }
            // m is the share of the foreground colour. For v = 204 it is 51, so a channel with
            // paper 250 and ink 20 becomes (250 x 204 + 20 x 51) / 255 = 204. White gives exactly
            // the background.
            const int m = 255 - v;
            for (int p = 0; p < 3; ++p)
                out.pixels[(static_cast<size_t>(y) * w + x) * 3 + p] = static_cast<uint8_t>(
                    m > 0 ? (bg[p] * (255 - m) + fg[p] * m) / 255 : bg[p]);
        }
    return out;
}

// Ink and paper differ in each channel, so a swapped colour or a swapped channel changes the bytes
// that the tests compare.
const uint8_t kInk[3] = {20, 30, 160};
const uint8_t kPaper[3] = {250, 240, 200};

// The settings of each case are given as balance, smoothness, contrast. The third case, {10, 15,
// 1}, gives threshold 50, window 1 and factor 1; the fourth, {40, 1, 25}, gives window 15 and
// factor 10.
TEST(RippedSheet, EqualsTheModelForGreyAndRgb)
{
    struct Case {
        VirmalaSettings settings;
        PixelMode mode;
        const char* what;
    };
    const Case cases[] = {
        {{}, PixelMode::Grey, "defaults, grey"},
        {{}, PixelMode::Rgb, "defaults, RGB"},
        {{10, 15, 1}, PixelMode::Grey, "no blur, identity stretch"},
        {{40, 1, 25}, PixelMode::Rgb, "widest blur, hardest stretch"},
        {{25, 2, 9}, PixelMode::Grey, "even blur of 14"},
        {{30, 12, 5}, PixelMode::Rgb, "even blur of 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The odd height and the unequal sides make a mix-up of rows and columns show.
        const Image in = Picture(40, 31, c.mode);
        const EffectRun run = SeededRun("virmala", in, c.settings.Keys(), 7, WithColours(kInk, kPaper));
        EXPECT_RAN(run);
        // The run above has advanced the generator, so the model needs the seed set again to draw
        // the same numbers from the start.
        CrtSrand(7);
        const Image model = ModelVirmala(in, c.settings, kInk, kPaper);
        // Fatal on purpose of the index below: with unequal sizes the loop would read past the end
        // of the shorter buffer.
        ASSERT_EQ(run.output.pixels.size(), model.pixels.size());
        // Counting gives a single failure with the number of wrong bytes instead of one failure
        // per byte.
        size_t differ = 0;
        for (size_t i = 0; i < model.pixels.size(); ++i)
            differ += run.output.pixels[i] != model.pixels[i];
        EXPECT_EQ(differ, 0u);
    }
}

TEST(RippedSheet, SettledResults)
{
    // Balance 0 puts every pixel on the light side; a white image is light at any balance.
    EXPECT_TRUE(
        AllBytesAre(RunEffect("virmala", Picture(30, 20, PixelMode::Grey), {"ImgB=0"}).output, 255));
    // A level of 255 carries an ink share of 0, so the RGB result is the paper colour exactly,
    // with no rounding to allow for.
    EXPECT_TRUE(IsSolid(RunEffect("virmala", Picture(30, 20, PixelMode::Rgb), {"ImgB=0"},
                                  WithColours(kInk, kPaper))
                            .output,
                        {kPaper[0], kPaper[1], kPaper[2]}));
    EXPECT_TRUE(AllBytesAre(
        RunEffect("virmala", SolidImage(30, 20, PixelMode::Grey, 255), {"ImgB=50", "Smth=1"}).output,
        255));

    // Without blur every area is flat: the two halves come out pure white and pure black, the
    // cut between them hard, at the softest and the hardest contrast.
    for (const char* contrast : {"Cntr=1", "Cntr=25"}) {
        SCOPED_TRACE(contrast);
        const EffectRun halves =
            SeededRun("virmala", Halves(30, 20, PixelMode::Grey), {"Smth=15", contrast}, 3);
        EXPECT_RAN(halves);
        // White starts at column 15 in the input, yet column 15 comes out black: its 2 x 2 window
        // holds columns 14 and 15, two black and two white, and the second smallest is black. From
        // column 16 on the window is all white.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(At(halves.output, x, y), x <= 15 ? 0 : 255) << x << "," << y;
    }
}

// Flat black stays black at every contrast, while the blurred boundary keeps its torn, noisy
// edge. The noise was once blended into flat black as well, and from a contrast of about 20 the
// stretch turned it into white speckle over the whole dark sheet.
TEST(RippedSheet, FlatAreasStayCleanAtEveryContrast)
{
    const Image in = Halves(80, 40, PixelMode::Grey);
    for (const int contrast : {1, 17, 21, 25}) {
        SCOPED_TRACE(contrast);
        const EffectRun run =
            SeededRun("virmala", in, {"Smth=11", "Cntr=" + std::to_string(contrast)}, 5);
        EXPECT_RAN(run);
        // The blur of 5 twice reaches four columns from the cut at x = 40.
        int edgeNoise = 0;
        // Columns 0 to 29 and 50 to 79 lie clear of the blurred boundary, so they must be exact.
        // Columns 36 to 39 are the dark side inside it, where levels above 0 take noise.
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(At(run.output, x, y), 0) << x << "," << y;
            for (int x = 50; x < 80; ++x)
                ASSERT_EQ(At(run.output, x, y), 255) << x << "," << y;
            // A boundary without noise would look the same in every row, so each pixel is compared
            // with the one below. The remainder makes the last row compare with row 0, which gives
            // 4 x 40 = 160 comparisons.
            for (int x = 36; x < 40; ++x)
                edgeNoise += At(run.output, x, y) != At(run.output, x, (y + 1) % 40);
        }
        // At 25 the stretch makes the boundary almost hard again.
        if (contrast <= 21) {
            // Asks for more than 20 of the 160 comparisons to differ, so the check does not depend
            // on the exact noise values.
            EXPECT_GT(edgeNoise, 20) << "the torn edge";
        }
    }
}

TEST(RippedSheet, EqualColoursAreRefused)
{
    const EffectRun run = RunEffect("virmala", Picture(30, 20, PixelMode::Rgb), {},
                                    WithColours(kInk, kInk));
    // Any result other than 0 counts as a refusal; the code itself is left open.
    EXPECT_NE(run.result, 0);
}

TEST(RippedSheet, SeedsReplay)
{
    const Image in = Picture(64, 48, PixelMode::Rgb);
    // SeededRun sets the seed before each run, so the second run starts where the first one
    // started and not where it stopped.
    const EffectRun a = SeededRun("virmala", in, {"Smth=4"}, 11, WithColours(kInk, kPaper));
    const EffectRun b = SeededRun("virmala", in, {"Smth=4"}, 11, WithColours(kInk, kPaper));
    const EffectRun c = SeededRun("virmala", in, {"Smth=4"}, 12, WithColours(kInk, kPaper));
    EXPECT_RAN(a);
    // The equality shows that the seed decides everything; the inequality two lines on shows that
    // random numbers reach the output at all. Either check alone could pass for an effect that
    // ignores the generator or one that cannot be replayed.
    EXPECT_EQ(a.output.pixels, b.output.pixels);
    EXPECT_NE(a.output.pixels, c.output.pixels);
    EXPECT_EQ(a.output.width, 64);
    EXPECT_EQ(a.output.height, 48);
    KeepForLooking("virmala", SeededRun("virmala", Picture(160, 120, PixelMode::Rgb), {}, 1,
                                        WithColours(kInk, kPaper)).output);
}

// ---- ink streaks ----------------------------------------------------------------------------------

struct StreakSettings {
    // Keys sends the length as StrL, the balance as LgDr and the direction code as SDir. The model
    // below reads the same fields, so a case describes both sides of the comparison.
    int length = 15;
    const char* direction = "SDRD";
    int balance = 50;
    std::vector<std::string> Keys() const
    {
        return {"StrL=" + std::to_string(length), "LgDr=" + std::to_string(balance),
                std::string("SDir=") + direction};
    }
};

// The ink streaks of a straight window (horizontal: 1 x L, vertical: L x 1), written out pixel
// by pixel: one noise row is drawn per call of the first pass, L / 2 calls more than the image
// has rows for a vertical window; the cut level is the shell's percentile of the intermediate.
Image ModelStraightStreaks(const Image& in, const StreakSettings& s, const uint8_t fg[3],
                           const uint8_t bg[3])
{
    const int w = in.width, h = in.height, planes = in.planes;
    // Every direction other than SDVt is treated as horizontal here, so this model must not be
    // used for the two diagonals.
    const bool vertical = std::string(s.direction) == "SDVt";
    const int rows = vertical ? s.length : 1, pixels = vertical ? 1 : s.length;
    // The middle rank, counted from 1. Length 15 takes the 8th of 15 values, length 8 the 4th of
    // 8, which is the lower of the two middle ones.
    const int rank = (s.length + 1) / 2;
    // One noise value per pixel whatever the number of planes, unlike the ripped sheet, which
    // draws one per byte.
    std::vector<int> noise(static_cast<size_t>(w) * h);
    // A vertical window of 15 draws 7 rows more than the image has; a horizontal one draws none
    // extra, because rows / 2 is 0.
    for (int y = 0; y < h + rows / 2; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = CrtRand() / 128;
            // The surplus rows are drawn but not kept: a window that reaches below the image reads
            // mirrored rows instead.
            if (y < h)
                noise[static_cast<size_t>(y) * w + x] = v;
        }
    // Same lean as in BoxMean: 6 rows run from y - 2 to y + 3, 15 rows from y - 7 to y + 7.
    const int first = rows % 2 ? -(rows / 2) : -(rows / 2) + 1;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    uint32_t histogram[256] = {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::vector<int> window;
            for (int j = 0; j < rows; ++j)
                for (int i = 0; i < pixels; ++i)
                    window.push_back(noise[static_cast<size_t>(Mirror(y + first + j, h)) * w +
                                           Mirror(x - pixels / 2 + i, w)]);
            std::sort(window.begin(), window.end());
            // The rank counts from 1 and the vector from 0.
            const int streak = window[static_cast<size_t>(rank - 1)];
            const int source = planes == 3 ? (At(in, x, y, 0) + At(in, x, y, 1) + At(in, x, y, 2) + 2) / 3
                                           : At(in, x, y);
            // The sum is cut at 255 before it is counted, so the histogram holds the values that
            // the table is later asked about. A source of 180 with a streak of 120 counts as 255.
            const uint8_t v = static_cast<uint8_t>(std::min(255, source + streak));
            grey[static_cast<size_t>(y) * w + x] = v;
            ++histogram[v];
        }
    // The percentile needs the histogram of the whole image, which is why the colours are laid in
    // a second pass. Only the table is used; the returned value is dropped.
    uint8_t cut[256];
    static_cast<void>(lc::shell::PercentileLevel(s.balance, w, h, histogram, cut));
    Image out = in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // An entry of 0 in the table means ink. All pixels of one level go the same way, so
            // the cut cannot split a level.
            const bool ink = cut[grey[static_cast<size_t>(y) * w + x]] == 0;
            for (int p = 0; p < planes; ++p)
                out.pixels[(static_cast<size_t>(y) * w + x) * planes + p] =
                    planes == 1 ? (ink ? 0 : 255) : (ink ? fg[p] : bg[p]);
        }
    return out;
}

size_t CountDifferences(const Image& a, const Image& b)
{
    // Images with different byte counts return the larger count, which is never 0, so they cannot
    // pass as equal. Width and height are not compared on their own.
    if (a.pixels.size() != b.pixels.size())
        return std::max(a.pixels.size(), b.pixels.size());
    size_t differ = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        differ += a.pixels[i] != b.pixels[i];
    return differ;
}

// Lengths 8 and 6 cover the lopsided even windows, 15 the longest ones, and length 1 reduces the
// median to the noise value itself. Balances 0 and 100 test both ends of the percentile cut.
TEST(InkStreaks, StraightWindowsEqualTheModel)
{
    struct Case {
        StreakSettings settings;
        PixelMode mode;
        const char* what;
    };
    const Case cases[] = {
        {{1, "SDHz", 50}, PixelMode::Grey, "length 1: the noise itself"},
        {{15, "SDHz", 50}, PixelMode::Rgb, "longest horizontal"},
        {{8, "SDHz", 30}, PixelMode::Grey, "even horizontal"},
        {{15, "SDVt", 50}, PixelMode::Grey, "longest vertical"},
        {{6, "SDVt", 70}, PixelMode::Rgb, "even vertical"},
        {{5, "SDHz", 0}, PixelMode::Grey, "no ink asked"},
        {{5, "SDVt", 100}, PixelMode::Rgb, "all ink asked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image in = Picture(37, 29, c.mode);
        const EffectRun run = SeededRun("tundelo", in, c.settings.Keys(), 5, WithColours(kInk, kPaper));
        EXPECT_RAN(run);
        // Seeds again after the run, so the model draws the same noise rows from the beginning.
        CrtSrand(5);
        EXPECT_EQ(CountDifferences(run.output, ModelStraightStreaks(in, c.settings, kInk, kPaper)),
                  0u);
    }
}

TEST(InkStreaks, BalanceSetsTheShareOfInk)
{
    // Returns the fraction of black bytes. It checks with EXPECT because the fatal ASSERT macros
    // need a function that returns void.
    const auto inkShare = [](int balance, const Image& in) {
        const EffectRun run = SeededRun("tundelo", in, {"LgDr=" + std::to_string(balance)}, 9);
        EXPECT_EQ(run.hostError, lc::kNoErr) << run.error;
        EXPECT_EQ(run.result, 0);
        const auto ink = std::count(run.output.pixels.begin(), run.output.pixels.end(), 0);
        // Black and white together must account for every byte, so a grey left in between fails
        // here.
        EXPECT_EQ(ink + std::count(run.output.pixels.begin(), run.output.pixels.end(), 255),
                  static_cast<long>(run.output.pixels.size()));
        return static_cast<double>(ink) / static_cast<double>(run.output.pixels.size());
    };
    const Image picture = Picture(50, 40, PixelMode::Grey);
    EXPECT_LT(inkShare(0, picture), 0.02);
    // Whole levels fall on one side of the cut, so the share comes near the balance but need not
    // hit it; hence the margin of 0.1.
    EXPECT_NEAR(inkShare(50, picture), 0.5, 0.1);
    // Everything below the top level is ink; on black no streak sum reaches it.
    EXPECT_EQ(inkShare(100, SolidImage(50, 40, PixelMode::Grey, 0)), 1.0);
}

TEST(InkStreaks, UnknownDirectionIsTheRightDiagonal)
{
    const Image in = Picture(40, 30, PixelMode::Rgb);
    // The bogus code travels in the playback descriptor. The key list of that run leaves SDir out,
    // so nothing in the list names a valid direction.
    RunOptions unknown = WithColours(kInk, kPaper);
    unknown.hasPlayback = true;
    unknown.playback.Put(lc::filterhost::DescItem::MakeEnumerated(
        lc::filter::FourCc("SDir"), lc::filter::FourCc("StrD"), lc::filter::FourCc("Bogs")));
    const EffectRun odd = SeededRun("tundelo", in, {"StrL=9", "LgDr=40"}, 21, unknown);
    const EffectRun right =
        SeededRun("tundelo", in, {"StrL=9", "LgDr=40", "SDir=SDRD"}, 21, WithColours(kInk, kPaper));
    // This run shows that the direction changes the picture at these settings. Without it the
    // equality of the other two would prove nothing.
    const EffectRun left =
        SeededRun("tundelo", in, {"StrL=9", "LgDr=40", "SDir=SDLD"}, 21, WithColours(kInk, kPaper));
    EXPECT_RAN(odd);
    EXPECT_RAN(left);
    EXPECT_EQ(odd.output.pixels, right.output.pixels);
    EXPECT_NE(left.output.pixels, right.output.pixels);
}

TEST(InkStreaks, SeedsReplayInEveryDirection)
{
    for (const char* direction : {"SDRD", "SDHz", "SDLD", "SDVt"}) {
        SCOPED_TRACE(direction);
        const StreakSettings settings{11, direction, 50};
        const Image in = Picture(48, 36, PixelMode::Rgb);
        const EffectRun a = SeededRun("tundelo", in, settings.Keys(), 2, WithColours(kInk, kPaper));
        const EffectRun b = SeededRun("tundelo", in, settings.Keys(), 2, WithColours(kInk, kPaper));
        const EffectRun c = SeededRun("tundelo", in, settings.Keys(), 3, WithColours(kInk, kPaper));
        EXPECT_RAN(a);
        EXPECT_EQ(a.output.width, 48);
        EXPECT_EQ(a.output.height, 36);
        EXPECT_EQ(a.output.pixels, b.output.pixels);
        EXPECT_NE(a.output.pixels, c.output.pixels);
        // Steps pixel by pixel and compares all three channels at once, so a pixel with some
        // channels of ink and some of paper fails. ASSERT stops at the first bad one.
        for (size_t i = 0; i < a.output.pixels.size(); i += 3)
            ASSERT_TRUE(std::equal(kInk, kInk + 3, &a.output.pixels[i]) ||
                        std::equal(kPaper, kPaper + 3, &a.output.pixels[i]));
    }
    KeepForLooking("tundelo", SeededRun("tundelo", Picture(160, 120, PixelMode::Rgb), {}, 1,
                                        WithColours(kInk, kPaper)).output);
}

// ---- airbrush streaks -------------------------------------------------------------------------------

constexpr float kSprayFactors[26] = {0.06f, 0.08f, 0.1f, 0.12f, 0.14f, 0.16f, 0.18f, 0.2f, 0.22f,
                                     0.24f, 0.26f, 0.28f, 0.3f, 0.32f, 0.34f, 0.36f, 0.38f, 0.4f,
                                     0.5f, 0.6f, 0.7f, 0.8f, 1.0f, 1.5f, 2.0f, 2.5f};

// The radius is an index from 0 to 25 into kSprayFactors, not a length in pixels: 0 picks 0.06, 7
// picks 0.2 and 25 picks 2.5.
struct SprayStreakSettings {
    int length = 12;
    const char* direction = "SDRD";
    int radius = 7;
    std::vector<std::string> Keys() const
    {
        return {"StrL=" + std::to_string(length), "SprR=" + std::to_string(radius),
                std::string("SDir=") + direction};
    }
};

// Brings a coordinate into 0 to n - 1 by one reflection that does not repeat the edge pixel. For n
// = 40, 41 becomes 37 and -3 becomes 3. What would still lie outside after one reflection stops at
// the edge it crossed: 100 becomes 39 and -50 becomes 0.
int Reflect(int v, int n)
{
    if (v > n - 1)
        return v - (n - 1) > n - 1 ? n - 1 : 2 * (n - 1) - v;
    if (v < 0)
        return -v > n - 1 ? 0 : -v;
    return v;
}

// The airbrush streaks written out pixel by pixel: the shell's random offset rows (one per call
// of the second pass, half a window more than the image has rows), the median of each component
// over the stroke window with mirrored edges, then the stored pixel at the offset, reflected.
Image ModelSprayStreaks(const Image& in, const SprayStreakSettings& s)
{
    const int w = in.width, h = in.height, planes = in.planes;
    const std::string dir = s.direction;
    // The stroke is 3 pixels longer than the setting, so length 0 still has a 3 x 3 window and
    // length 20 spans 23.
    const int d = s.length + 3;
    // The window holds 3 x (length + 3) values and this is their middle rank: 5 of 9 for length 0,
    // 23 of 45 for length 12. For length 5 it is 12 of 24, the lower middle.
    const int rank = (3 * s.length + 10) / 2;
    const bool slanted = dir == "SDRD" || dir == "SDLD";
    // Vertical and slanted strokes share one shape, d rows of 3 pixels; only the horizontal one is
    // 3 rows of d pixels.
    const int rows = dir == "SDHz" ? 3 : d;
    const int pixels = dir == "SDHz" ? d : 3;
    // For images up to 512 pixels a side the limit is 512, so the bound passed on is 511 and
    // positions may lie outside the image. They are reflected at the very end.
    const int limit = std::max({w, h, 512});
    uint8_t amplitudes[256];
    lc::shell::BuildScaleTable(static_cast<double>(kSprayFactors[s.radius]), amplitudes);
    // Two numbers per pixel, side by side: first the horizontal, then the vertical. They are used
    // below as source positions, since Reflect gets them without x or y added.
    std::vector<int16_t> offsets(static_cast<size_t>(w) * h * 2);
    std::vector<int16_t> row(static_cast<size_t>(w) * 2);
    // The surplus is 1 row for the horizontal stroke and 11 for the longest of the others. These
    // rows use up draws but are not stored.
    for (int y = 0; y < h + rows / 2; ++y) {
        lc::shell::RandomOffsetsRow(row.data(), y, w, amplitudes, limit - 1);
        if (y < h)
            std::copy(row.begin(), row.end(), offsets.begin() + static_cast<std::ptrdiff_t>(y) * w * 2);
    }
    Image out = in;
    // Both forms give the same first row for any count: 15 rows start at -7 and 8 rows at -3.
    const int firstRow = slanted ? -((rows - 1) / 2) : (rows % 2 ? -(rows / 2) : -(rows / 2) + 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int pair[2];
            // Each component has its own median, so the resulting position may join the horizontal
            // part of one neighbour with the vertical part of another.
            for (int c = 0; c < 2; ++c) {
                std::vector<int> window;
                for (int j = 0; j < rows; ++j) {
                    // Kept unmirrored because the slant depends on the distance from y; the
                    // mirroring is done only when the stored row is read.
                    const int yi = y + firstRow + j;
                    int start = x - pixels / 2;
                    if (slanted) {
                        // Falls from rows - 1 in the top row to 0 in the bottom row. With 15 rows
                        // the top takes columns x + 6 to x + 8 and the bottom x - 8 to x - 6, a
                        // stroke that rises to the right.
                        int offset = rows / 2 + y - yi;
                        if (dir == "SDLD")
                            offset = rows - 1 - offset;
                        start = x - (rows / 2 + pixels / 2) + offset;
                    }
                    for (int i = 0; i < pixels; ++i)
                        window.push_back(offsets[(static_cast<size_t>(Mirror(yi, h)) * w +
                                                  Mirror(start + i, w)) * 2 + c]);
                }
                std::sort(window.begin(), window.end());
                pair[c] = window[static_cast<size_t>(rank - 1)];
            }
            // The reflection comes after the median. Reflecting the stored positions first would
            // change their order and so the value that the rank picks.
            const int sx = Reflect(pair[0], w), sy = Reflect(pair[1], h);
            // Reads from the input and writes to the copy, so pixels already moved are never
            // picked up again.
            for (int p = 0; p < planes; ++p)
                out.pixels[(static_cast<size_t>(y) * w + x) * planes + p] = At(in, sx, sy, p);
        }
    return out;
}

// Length 5 gives an even stroke of 8 and length 9 an even one of 12, so the lopsided windows are
// tested both upright and slanted. The last number of each setting is the table index of the spray
// factor.
TEST(AirbrushStreaks, EqualsTheModelInEveryDirection)
{
    struct Case {
        SprayStreakSettings settings;
        PixelMode mode;
        const char* what;
    };
    const Case cases[] = {
        {{0, "SDHz", 7}, PixelMode::Grey, "shortest: 3 x 3 at rank 5"},
        {{20, "SDHz", 7}, PixelMode::Rgb, "longest horizontal: 3 x 23 at rank 35"},
        {{5, "SDVt", 25}, PixelMode::Grey, "even vertical, widest spray"},
        {{12, "SDRD", 7}, PixelMode::Rgb, "right diagonal"},
        {{9, "SDLD", 0}, PixelMode::Grey, "left diagonal, narrowest spray"},
        {{20, "SDLD", 12}, PixelMode::Rgb, "longest left diagonal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image in = Picture(45, 33, c.mode);
        const EffectRun run = SeededRun("jorvasil", in, c.settings.Keys(), 4);
        EXPECT_RAN(run);
        CrtSrand(4);
        EXPECT_EQ(CountDifferences(run.output, ModelSprayStreaks(in, c.settings)), 0u);
    }
}

TEST(AirbrushStreaks, SettledResults)
{
    // A flat image stays flat whatever the offsets.
    EXPECT_TRUE(AllBytesAre(RunEffect("jorvasil", SolidImage(40, 30, PixelMode::Rgb, 77),
                                 {"SprR=25", "StrL=20"}).output,
                       77));
    // The narrowest spray still moves pixels, but never further than 4 pixels.
    const Image in = MakeImage(40, 30, PixelMode::Grey);
    const EffectRun run = SeededRun("jorvasil", in, {"SprR=0", "StrL=0", "SDir=SDHz"}, 8);
    EXPECT_RAN(run);
    // Without this the search below would also accept an effect that returns its input.
    EXPECT_NE(run.output.pixels, in.pixels);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Looks for the output value among the 9 x 9 input pixels around the place, reflected
            // at the edges as the model does it. Both loops stop at the first match.
            bool near = false;
            for (int dy = -4; dy <= 4 && !near; ++dy)
                for (int dx = -4; dx <= 4 && !near; ++dx)
                    near = At(in, Reflect(x + dx, 40), Reflect(y + dy, 30)) == At(run.output, x, y);
            EXPECT_TRUE(near) << x << "," << y;
        }
}

TEST(AirbrushStreaks, UnknownDirectionIsTheRightDiagonal)
{
    const Image in = Picture(40, 30, PixelMode::Rgb);
    // Carries no colours, as the other runs of this effect: its output consists of pixels taken
    // from the image.
    RunOptions unknown;
    unknown.hasPlayback = true;
    unknown.playback.Put(lc::filterhost::DescItem::MakeEnumerated(
        lc::filter::FourCc("SDir"), lc::filter::FourCc("StrD"), lc::filter::FourCc("Bogs")));
    const EffectRun odd = SeededRun("jorvasil", in, {"StrL=9", "SprR=10"}, 21, unknown);
    const EffectRun right = SeededRun("jorvasil", in, {"StrL=9", "SprR=10", "SDir=SDRD"}, 21);
    // The counterpart that must differ, so that equality with the right diagonal means something.
    const EffectRun left = SeededRun("jorvasil", in, {"StrL=9", "SprR=10", "SDir=SDLD"}, 21);
    EXPECT_RAN(odd);
    EXPECT_EQ(odd.output.pixels, right.output.pixels);
    EXPECT_NE(left.output.pixels, right.output.pixels);
}

TEST(AirbrushStreaks, SeedsReplay)
{
    const Image in = Picture(48, 36, PixelMode::Rgb);
    // The empty key list leaves every setting to the effect's own defaults.
    const EffectRun a = SeededRun("jorvasil", in, {}, 2);
    const EffectRun b = SeededRun("jorvasil", in, {}, 2);
    const EffectRun c = SeededRun("jorvasil", in, {}, 3);
    EXPECT_RAN(a);
    EXPECT_EQ(a.output.width, 48);
    EXPECT_EQ(a.output.height, 36);
    EXPECT_EQ(a.output.pixels, b.output.pixels);
    EXPECT_NE(a.output.pixels, c.output.pixels);
    KeepForLooking("jorvasil", SeededRun("jorvasil", Picture(160, 120, PixelMode::Rgb), {}, 1).output);
}

// ---- speckled film ----------------------------------------------------------------------------------

struct SpeckleSettings {
    // Keys sends the amount as Grn, the highlight as HghA and the intensity as Intn. The model
    // does not take these numbers but the percentages and shares that belong to them, listed
    // beside each case.
    int amount = 4;
    int highlight = 0;
    int intensity = 10;
    std::vector<std::string> Keys() const
    {
        return {"Grn=" + std::to_string(amount), "HghA=" + std::to_string(highlight),
                "Intn=" + std::to_string(intensity)};
    }
};

// The speckled film from the shell's tables: levels cut at (dark, light) percent of the
// brightness histogram (the largest channel of RGB), the brightness (the HSV value of RGB) mixed
// with one noise row per output row in the share `imageShare`, plus the scaled levels.
Image ModelSpeckledFilm(const Image& in, double dark, double light, double imageShare,
                        double scale)
{
    const int w = in.width, h = in.height, planes = in.planes;
    uint32_t histogram[256] = {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Starts with plane 0 and raises it by the others; on a grey image the inner loop does
            // not run. The largest channel is also the HSV value, so the histogram matches the
            // byte changed below.
            int v = At(in, x, y);
            for (int p = 1; p < planes; ++p)
                v = std::max<int>(v, At(in, x, y, p));
            ++histogram[v];
        }
    uint8_t levels[256], scaled[256];
    // Both tables are finished from the untouched input before any row is changed.
    lc::shell::BuildAutoLevelsTable(dark, light, w, h, histogram, levels);
    lc::shell::BuildScaleTable(scale, scaled);
    Image out = in;
    for (int y = 0; y < h; ++y) {
        // One draw per pixel for grey and RGB alike, since only one byte per pixel is changed.
        std::vector<int> noise(static_cast<size_t>(w));
        for (int& n : noise)
            n = CrtRand() / 128;
        // Points into the output, so the row is converted to HSV, changed and converted back in
        // place.
        uint8_t* row = &out.pixels[static_cast<size_t>(y) * w * planes];
        if (planes == 3)
            lc::shell::RgbToHsvRow(row, w);
        for (int x = 0; x < w; ++x) {
            // The last byte of each pixel: the HSV value when there are three planes, the grey
            // itself when there is one.
            uint8_t& v = row[x * planes + planes - 1];
            const int fromImage = static_cast<int>(std::floor(v * imageShare + 0.5));
            // The noise keeps what remains after its rounded image share is taken off. With a
            // share of 0.8, noise of 100 adds 20 and a value of 200 adds 160, 180 in all before
            // the highlight. At a share of 1 the noise adds nothing.
            const int fromNoise = noise[x] - static_cast<int>(std::floor(noise[x] * imageShare + 0.5));
            // levels is looked up with the old brightness, because v is assigned only after the
            // right side is worked out.
            v = static_cast<uint8_t>(std::min(255, fromNoise + fromImage + scaled[levels[v]]));
        }
        if (planes == 3)
            lc::shell::HsvToRgbRow(row, w);
    }
    return out;
}

TEST(SpeckledFilm, EqualsTheModel)
{
    struct Case {
        SpeckleSettings settings;
        // These numbers follow from the settings: share is 1 - amount / 20, scale is intensity /
        // 10, dark is 60 - 2.75 x highlight and light is 5 + 2.75 x highlight. For {20, 8, 5} that
        // gives 0, 0.5, 38 and 27. A new case must keep to this.
        double dark, light, share, scale;
        PixelMode mode;
        const char* what;
    };
    const Case cases[] = {
        {{}, 60, 5, 0.8, 1.0, PixelMode::Grey, "defaults, grey"},
        {{}, 60, 5, 0.8, 1.0, PixelMode::Rgb, "defaults, RGB: value channel only"},
        {{0, 20, 10}, 5, 60, 1.0, 1.0, PixelMode::Grey, "no noise, widest highlight"},
        {{20, 8, 5}, 38, 27, 0.0, 0.5, PixelMode::Rgb, "noise only, half intensity"},
        {{10, 4, 0}, 49, 16, 0.5, 0.0, PixelMode::Grey, "no highlight added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image in = Picture(41, 27, c.mode);
        const EffectRun run = SeededRun("sontavel", in, c.settings.Keys(), 6);
        EXPECT_RAN(run);
        CrtSrand(6);
        EXPECT_EQ(CountDifferences(run.output, ModelSpeckledFilm(in, c.dark, c.light, c.share, c.scale)),
                  0u);
    }
}

TEST(SpeckledFilm, SettledResults)
{
    // No speckle and no intensity: a grey image comes back unchanged, whatever the seed.
    const Image grey = Picture(30, 20, PixelMode::Grey);
    // Amount 0 gives the image the full share and intensity 0 scales the highlight away, so the
    // two seeds below must give the same result.
    const std::vector<std::string> plain{"Grn=0", "Intn=0"};
    EXPECT_EQ(SeededRun("sontavel", grey, plain, 1).output.pixels, grey.pixels);
    EXPECT_EQ(SeededRun("sontavel", grey, plain, 2).output.pixels, grey.pixels);
    // An RGB image keeps hue and saturation: only the value's round trip shows.
    const Image rgb = Picture(30, 20, PixelMode::Rgb);
    // Going to HSV and back in bytes can change a pixel, so the expected image passes through the
    // same two shell routines instead of being the input. A row of 30 RGB pixels takes 90 bytes.
    Image roundTrip = rgb;
    for (int y = 0; y < 20; ++y) {
        lc::shell::RgbToHsvRow(&roundTrip.pixels[static_cast<size_t>(y) * 90], 30);
        lc::shell::HsvToRgbRow(&roundTrip.pixels[static_cast<size_t>(y) * 90], 30);
    }
    EXPECT_EQ(SeededRun("sontavel", rgb, plain, 1).output.pixels, roundTrip.pixels);
    // All speckle: the image is replaced by noise, so two images give the same grain.
    const std::vector<std::string> noisy{"Grn=20", "Intn=0"};
    EXPECT_EQ(SeededRun("sontavel", grey, noisy, 5).output.pixels,
              SeededRun("sontavel", SolidImage(30, 20, PixelMode::Grey, 9), noisy, 5).output.pixels);
}

TEST(SpeckledFilm, SeedsReplay)
{
    const Image in = Picture(48, 36, PixelMode::Rgb);
    const EffectRun a = SeededRun("sontavel", in, {}, 2);
    const EffectRun b = SeededRun("sontavel", in, {}, 2);
    const EffectRun c = SeededRun("sontavel", in, {}, 3);
    EXPECT_RAN(a);
    EXPECT_EQ(a.output.width, 48);
    EXPECT_EQ(a.output.height, 36);
    EXPECT_EQ(a.output.pixels, b.output.pixels);
    EXPECT_NE(a.output.pixels, c.output.pixels);
    KeepForLooking("sontavel", SeededRun("sontavel", Picture(160, 120, PixelMode::Rgb), {"HghA=10"}, 1).output);
}

// ---- film speckle of ten kinds ---------------------------------------------------------------------

const char* const kSpeckleKinds[10] = {"TlvR", "GrSf", "GrSr", "TlvC", "GrCn",
                                       "TlvE", "GrSt", "TlvH", "TlvV", "GrSp"};

// The kind is an index from 0 to 9 into kSpeckleKinds and is not checked. The tests and
// ModelPointSpeckle use the same numbers.
std::vector<std::string> KindKeys(int kind, int intensity, int contrast)
{
    return {"Intn=" + std::to_string(intensity), "Cntr=" + std::to_string(contrast),
            std::string("Tlvt=") + kSpeckleKinds[kind]};
}

// Equal channels, so that the grey level of the colour is plain: 40 for the ink, 230 for the
// paper.
const uint8_t kGreyInk[3] = {40, 40, 40};
const uint8_t kGreyPaper[3] = {230, 230, 230};

// The row-by-row kinds (regular, soft, sprinkles) written out from their formulas, drawing in
// the order the effect does: a row at a time, byte by byte (a sprinkle on RGB: pixel by pixel).
Image ModelPointSpeckle(const Image& in, int kind, int intensity, int contrast,
                        const uint8_t background[3])
{
    const int planes = in.planes;
    const size_t rowBytes = static_cast<size_t>(in.width) * planes;
    Image out = in;
    uint8_t curve[256];
    // The curve is built for every run but used only when the contrast is not 50, the setting at
    // which the model leaves the row as it is.
    lc::shell::BuildContrastTable(50, contrast, 0, 100, 0, 100, curve);
    for (int y = 0; y < in.height; ++y) {
        uint8_t* row = &out.pixels[y * rowBytes];
        if (kind == 0) {
            for (size_t i = 0; i < rowBytes; ++i) {
                const int n = CrtRand() / 128;
                // 0.01f is slightly below 0.01 and the cast cuts towards zero, so even intensity
                // 100 gives offsets from -127 to 126 rather than -128 to 127. A draw that scales
                // to 128 changes nothing.
                const int offset = static_cast<int>((n - 128) * (intensity * static_cast<double>(0.01f)));
                row[i] = static_cast<uint8_t>(std::clamp(row[i] + offset, 0, 255));
            }
        } else if (kind == 1) {
            for (size_t i = 0; i < rowBytes; ++i) {
                // Twelve draws add up to roughly a bell curve around 12 x 16383.5 = 196602.
                int sum = 0;
                for (int k = 0; k < 12; ++k)
                    sum += CrtRand();
                // The product is formed before the division, which keeps the fraction that
                // dividing first would lose. The deviation reaches at most 6 units either way and
                // typically about one, so intensity 60 moves a byte by some 30 levels. The
                // intensity is halved as an integer: 61 acts like 60.
                row[i] = static_cast<uint8_t>(
                    std::clamp(row[i] + intensity / 2 * (sum - 196602) / 32767, 0, 255));
            }
        } else {
            // One draw per pixel, whether it is hit or not. Intensity 30 sets the limit at 9810,
            // about 30 % of the range; 100 sets it at 32700, so a few pixels are still spared. At
            // 0 no draw is low enough.
            for (int x = 0; x < in.width; ++x)
                if (CrtRand() < intensity * 327)
                    std::copy(background, background + planes, row + x * planes);
        }
        // The curve works on the row with its noise already added, so it also spreads or flattens
        // the speckle.
        if (contrast != 50)
            lc::shell::ApplyLevelTable(row, in.width, planes, curve);
    }
    return out;
}

// The rank-th smallest of each n x n window per plane, edges mirrored.
Image ModelRank(const Image& in, int n, int rank)
{
    Image out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int p = 0; p < in.planes; ++p) {
                // The planes are ranked separately, so an RGB result may be a colour that no
                // single pixel of the window had. The window reads the input only.
                std::vector<int> window;
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i)
                        window.push_back(At(in, Mirror(x - n / 2 + i, in.width),
                                            Mirror(y - n / 2 + j, in.height), p));
                std::sort(window.begin(), window.end());
                out.pixels[(static_cast<size_t>(y) * in.width + x) * in.planes + p] =
                    static_cast<uint8_t>(window[static_cast<size_t>(rank - 1)]);
            }
    return out;
}

// Kinds 0, 1 and 2 are the ones ModelPointSpeckle can compute. The cases set the contrast above
// 50, below it and at it, where the curve is left out.
TEST(FilmSpeckle, RowKindsEqualTheModel)
{
    struct Case {
        int kind, intensity, contrast;
        PixelMode mode;
        const char* what;
    };
    const Case cases[] = {
        {0, 100, 50, PixelMode::Grey, "regular, full noise"},
        {0, 40, 70, PixelMode::Rgb, "regular with a contrast curve"},
        {1, 60, 50, PixelMode::Grey, "soft"},
        {1, 100, 30, PixelMode::Rgb, "soft with a flatter curve"},
        {2, 30, 50, PixelMode::Grey, "sprinkles of the background grey"},
        {2, 30, 50, PixelMode::Rgb, "sprinkles of the background colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image in = Picture(36, 25, c.mode);
        // For a grey image the model writes just the first byte of the paper. With equal channels
        // that byte is the grey of the colour, however the colour is turned into grey.
        const uint8_t* paper = c.mode == PixelMode::Rgb ? kPaper : kGreyPaper;
        const uint8_t* ink = c.mode == PixelMode::Rgb ? kInk : kGreyInk;
        const EffectRun run =
            SeededRun("talvesk", in, KindKeys(c.kind, c.intensity, c.contrast), 13, WithColours(ink, paper));
        EXPECT_RAN(run);
        CrtSrand(13);
        EXPECT_EQ(CountDifferences(run.output,
                                   ModelPointSpeckle(in, c.kind, c.intensity, c.contrast, paper)),
                  0u);
    }
}

// With intensity 0 the offsets of the regular and the soft kind are 0 and the limit for sprinkles
// is 0, which no draw falls below. Contrast 50 adds no curve, so the input has to come back byte
// for byte.
TEST(FilmSpeckle, NoIntensityLeavesOnlyTheFilters)
{
    for (const PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        SCOPED_TRACE(mode == PixelMode::Rgb ? "RGB" : "grey");
        const Image in = Picture(36, 25, mode);
        const uint8_t* paper = mode == PixelMode::Rgb ? kPaper : kGreyPaper;
        const uint8_t* ink = mode == PixelMode::Rgb ? kInk : kGreyInk;
        for (int kind : {0, 1, 2}) {
            SCOPED_TRACE(kind);
            EXPECT_EQ(SeededRun("talvesk", in, KindKeys(kind, 0, 50), 1, WithColours(ink, paper)).output.pixels,
                      in.pixels);
        }
        // Clumped noise of no strength leaves the 5 x 5 median of the image.
        EXPECT_EQ(CountDifferences(
                      SeededRun("talvesk", in, KindKeys(3, 0, 50), 1, WithColours(ink, paper)).output,
                      ModelRank(in, 5, 13)),
                  0u);
    }
}

TEST(FilmSpeckle, StipplesDarkPixelsOnly)
{
    // Intensity 50 puts the dot chance at 32767 / 32768 on black and 0 on white; contrast 0 is
    // neutral for this kind.
    const EffectRun run = SeededRun("talvesk", Halves(40, 30, PixelMode::Rgb), KindKeys(6, 50, 0),
                                    17, WithColours(kInk, kPaper));
    EXPECT_RAN(run);
    int dots = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint8_t* px = &run.output.pixels[(static_cast<size_t>(y) * 40 + x) * 3];
            // The white half starts at column 20. The chance there is 0, so every pixel must be
            // paper, while the dark half may hold both colours.
            if (x >= 20) {
                EXPECT_TRUE(std::equal(kPaper, kPaper + 3, px)) << x << "," << y;
            } else {
                const bool dot = std::equal(kInk, kInk + 3, px);
                EXPECT_TRUE(dot || std::equal(kPaper, kPaper + 3, px));
                dots += dot;
            }
        }
    // Of 600 dark pixels two may be left without a dot. At a chance of 1 in 32768 each, even one
    // is rare.
    EXPECT_GE(dots, 20 * 30 - 2);
}

// The spread of the column means against the spread of the row means.
double ColumnToRowSpread(const Image& image)
{
    // The mean squared distance from the mean, without a root, so the ratio below compares
    // variances.
    const auto spread = [](const std::vector<double>& v) {
        double mean = 0, sq = 0;
        for (double x : v)
            mean += x;
        mean /= static_cast<double>(v.size());
        for (double x : v)
            sq += (x - mean) * (x - mean);
        return sq / static_cast<double>(v.size());
    };
    std::vector<double> columns(static_cast<size_t>(image.width)), rows(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Adds each pixel already divided by the count, so the sums end up as means without
            // another pass. Only the first plane is read.
            columns[static_cast<size_t>(x)] += At(image, x, y) / static_cast<double>(image.height);
            rows[static_cast<size_t>(y)] += At(image, x, y) / static_cast<double>(image.width);
        }
    // Upright streaks make the columns differ and the rows alike, which gives a large ratio; level
    // streaks give a small one. The rows must vary a little, or this divides by zero.
    return spread(columns) / spread(rows);
}

TEST(FilmSpeckle, StreaksRunTheirWay)
{
    // On a flat image any difference between rows or columns comes from the speckle. The two
    // limits, 10 and 0.1, ask for the same imbalance in opposite directions.
    const Image flat = SolidImage(60, 60, PixelMode::Grey, 128);
    const EffectRun vertical = SeededRun("talvesk", flat, KindKeys(8, 100, 50), 3,
                                         WithColours(kGreyInk, kGreyPaper));
    const EffectRun horizontal = SeededRun("talvesk", flat, KindKeys(7, 100, 50), 3,
                                           WithColours(kGreyInk, kGreyPaper));
    EXPECT_RAN(vertical);
    EXPECT_RAN(horizontal);
    EXPECT_GT(ColumnToRowSpread(vertical.output), 10.0);
    EXPECT_LT(ColumnToRowSpread(horizontal.output), 0.1);
}

TEST(FilmSpeckle, EveryKindReplaysItsSeed)
{
    for (const PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        const Image in = Picture(40, 30, mode);
        const uint8_t* paper = mode == PixelMode::Rgb ? kPaper : kGreyPaper;
        const uint8_t* ink = mode == PixelMode::Rgb ? kInk : kGreyInk;
        for (int kind = 0; kind < 10; ++kind) {
            SCOPED_TRACE(kind);
            // Contrast 50 is used throughout, with enough intensity for each kind to change the
            // picture, which the last check of the loop requires.
            const std::vector<std::string> keys = KindKeys(kind, 60, 50);
            const EffectRun a = SeededRun("talvesk", in, keys, 2, WithColours(ink, paper));
            const EffectRun b = SeededRun("talvesk", in, keys, 2, WithColours(ink, paper));
            const EffectRun c = SeededRun("talvesk", in, keys, 3, WithColours(ink, paper));
            EXPECT_RAN(a);
            EXPECT_EQ(a.output.width, 40);
            EXPECT_EQ(a.output.height, 30);
            EXPECT_EQ(a.output.pixels, b.output.pixels);
            if (kind != 9) {  // the speckle kind draws no numbers
                EXPECT_NE(a.output.pixels, c.output.pixels);
            }
            EXPECT_NE(a.output.pixels, in.pixels);
        }
    }
    KeepForLooking("talvesk", SeededRun("talvesk", Picture(160, 120, PixelMode::Rgb),
                                        KindKeys(8, 60, 50), 1, WithColours(kInk, kPaper)).output);
}

// ---- screen pattern ---------------------------------------------------------------------------------

const char* const kScreenTypes[3] = {"ScrC", "ScrD", "ScrL"};

// The type is an index from 0 to 2: rings, dots, lines. ModelScreen takes the same number.
std::vector<std::string> ScreenKeys(int size, int type, int contrast)
{
    return {"HlSz=" + std::to_string(size), std::string("ScrT=") + kScreenTypes[type],
            "Cntr=" + std::to_string(contrast)};
}

// The quarter ring image: 40 everywhere, 84 on the midpoint circles of the centre disc and of
// the bands of c radii that alternate with gaps of c radii out to the diagonal.
std::vector<std::vector<uint8_t>> RingImage(int c, int w, int h)
{
    // Only distances from the centre are stored, 0 up to half the side, which needs one more than
    // half: 47 rows with the centre at 23 use distances 0 to 23.
    const int rows = h / 2 + 1, cols = w / 2 + 1;
    std::vector<std::vector<uint8_t>> ring(static_cast<size_t>(rows),
                                           std::vector<uint8_t>(static_cast<size_t>(cols), 40));
    // Sets a point and its mirror image across the diagonal, so circle has to walk only one
    // eighth. Points beyond the quarter are dropped, which lets the radii run past the image.
    const auto plot = [&](int x, int y) {
        if (x < cols && y < rows)
            ring[static_cast<size_t>(y)][static_cast<size_t>(x)] = 84;
        if (y < cols && x < rows)
            ring[static_cast<size_t>(x)][static_cast<size_t>(y)] = 84;
    };
    // An integer midpoint circle: d tells whether the next point moves only in x or also one step
    // down. Radius 2 sets (0,2), (1,2) and (2,1) with their mirror images. Neighbouring circles do
    // not cover every pixel: (1,1) lies on neither radius 1 nor radius 2 and stays 40, so a plain
    // distance test would give another image.
    const auto circle = [&](int r) {
        int x = 0, y = r, d = 1 - r, dE = 3, dSE = 5 - 2 * r;
        plot(x, y);
        while (y > x) {
            if (d < 0) {
                d += dE;
                dE += 2;
                dSE += 2;
            } else {
                d += dSE;
                dE += 2;
                dSE += 4;
                --y;
            }
            ++x;
            plot(x, y);
        }
    };
    // The rounded diagonal of the full image, 50 for 40 x 30. It is longer than the quarter needs,
    // and plot drops the rest.
    const int limit = static_cast<int>(std::sqrt(double(w) * w + double(h) * h) + 0.5);
    // The centre disc is about half as wide as a band. For c = 25 it takes radii 0 to 12, the gap
    // 13 to 37, the next band 38 to 62, and so on every 50.
    const int n = (c + 1) / 2;
    for (int r = 0; r < n; ++r)
        circle(r);
    for (int band = n + c; band < limit; band += 2 * c)
        for (int r = band; r < band + c && r < limit; ++r)
            circle(r);
    return ring;
}

// Grey times pattern, two box means, automatic levels, then the ink and paper mix. Nothing is
// drawn at random, so the tests of this effect need no seed.
Image ModelScreen(const Image& in, int size, int type, int contrast, const uint8_t fg[3],
                  const uint8_t bg[3])
{
    const int w = in.width, h = in.height, planes = in.planes;
    // Width of a pattern element in pixels: 3 at size 1, 25 at size 12.
    const int c = 2 * size + 1;
    // The blur size is odd for every setting, so its window is centred: 3 up to size 3, 5 for
    // sizes 4 and 5, 13 for size 12.
    const int k = size <= 3 ? 3 : size / 2 * 2 + 1;
    const auto ring = RingImage(c, w, h);
    std::vector<int> v(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int grey = planes == 3 ? (At(in, x, y, 0) + At(in, x, y, 1) + At(in, x, y, 2) + 2) / 3
                                         : At(in, x, y);
            // The pattern is 40 or 84. The rings fold each pixel into the stored quarter by its
            // distance from the centre; dots and lines repeat every 2 x c pixels from the top-left
            // corner, starting with the dark value.
            int p = 0;
            if (type == 0)
                p = ring[static_cast<size_t>(std::abs(y - h / 2))][static_cast<size_t>(std::abs(x - w / 2))];
            else if (type == 1)
                p = ((y % (2 * c) < c) == (x % (2 * c) < c)) ? 40 : 84;
            else
                p = y % (2 * c) < c ? 40 : 84;
            // The product never exceeds 84, even on white, so the picture is dark until the levels
            // table spreads it out.
            v[static_cast<size_t>(y) * w + x] = grey * p / 255;
        }
    v = BoxMean(BoxMean(v, w, h, k), w, h, k);
    uint32_t histogram[256] = {};
    for (int x : v)
        ++histogram[x];
    uint8_t levels[256];
    // The same percentage is cut at the dark and the light end. The histogram must come from the
    // blurred values, because those are what the table is applied to.
    lc::shell::BuildAutoLevelsTable(contrast, contrast, w, h, histogram, levels);
    Image out = in;
    for (size_t i = 0; i < v.size(); ++i) {
        const int level = levels[v[i]];
        if (planes == 1) {
            out.pixels[i] = static_cast<uint8_t>(level);
            continue;
        }
        const int m = 255 - level;
        for (int p = 0; p < 3; ++p)
            out.pixels[i * 3 + p] =
                static_cast<uint8_t>(m == 0 ? bg[p] : (bg[p] * (255 - m) + fg[p] * m) / 255);
    }
    return out;
}

// The sizes give pattern widths of 3, 9, 15 and 25 and blurs of 3, 5, 7 and 13. The picture has
// odd sides, so it has a true centre row and column for the rings.
TEST(ScreenPattern, EqualsTheModel)
{
    struct Case {
        int size, type, contrast;
        PixelMode mode;
        const char* what;
    };
    const Case cases[] = {
        {1, 1, 5, PixelMode::Grey, "defaults: small dots"},
        {1, 0, 5, PixelMode::Rgb, "smallest rings"},
        {12, 0, 10, PixelMode::Grey, "largest rings, 13 x 13 blurs"},
        {7, 1, 0, PixelMode::Rgb, "dots, no cuts"},
        {12, 2, 50, PixelMode::Grey, "widest lines, widest cuts"},
        {4, 2, 20, PixelMode::Rgb, "lines on RGB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image in = Picture(61, 47, c.mode);
        const EffectRun run =
            RunEffect("pesquin", in, ScreenKeys(c.size, c.type, c.contrast), WithColours(kInk, kPaper));
        EXPECT_RAN(run);
        EXPECT_EQ(CountDifferences(run.output,
                                   ModelScreen(in, c.size, c.type, c.contrast, kInk, kPaper)),
                  0u);
    }
}

TEST(ScreenPattern, PatternsStartWhereTheyShould)
{
    const Image white = SolidImage(120, 100, PixelMode::Grey, 255);
    // Lines: the first c = 25 rows are the dark level, the next 25 the light one.
    const Image lines = RunEffect("pesquin", white, ScreenKeys(12, 2, 0)).output;
    // Two 13 x 13 means reach 12 rows. Around row 37 that is exactly rows 25 to 49, the light
    // band, and around row 8 it stays in the dark one, so neither sample is mixed.
    EXPECT_LT(At(lines, 60, 8), At(lines, 60, 37));
    // Dots: the top-left square is dark, the one beside it light.
    const Image dots = RunEffect("pesquin", white, ScreenKeys(12, 1, 0)).output;
    // The same distances across: column 37 sees only columns 25 to 49, and row 8 stays within the
    // first row of squares.
    EXPECT_LT(At(dots, 8, 8), At(dots, 37, 8));
    // Rings: the centre disc is light, the gap around it dark.
    const Image rings = RunEffect("pesquin", white, ScreenKeys(12, 0, 0)).output;
    // The centre is (60, 50). A point 25 to its right lies in the middle of the gap, whose radii
    // run from 13 to 37.
    EXPECT_GT(At(rings, 60, 50), At(rings, 60 + 25, 50));
    KeepForLooking("pesquin", RunEffect("pesquin", Picture(160, 120, PixelMode::Rgb),
                                        ScreenKeys(3, 0, 5), WithColours(kInk, kPaper)).output);
}

TEST(ScreenPattern, GreyIgnoresTheColoursAndRgbRefusesEqualOnes)
{
    const Image grey = Picture(40, 30, PixelMode::Grey);
    // Swapping ink and paper would invert an RGB result; on grey the two runs must agree byte for
    // byte.
    EXPECT_EQ(RunEffect("pesquin", grey, {}, WithColours(kInk, kPaper)).output.pixels,
              RunEffect("pesquin", grey, {}, WithColours(kPaper, kInk)).output.pixels);
    EXPECT_NE(RunEffect("pesquin", Picture(40, 30, PixelMode::Rgb), {}, WithColours(kInk, kInk)).result, 0);
}

// ---- cut paper --------------------------------------------------------------------------------------

std::vector<std::string> PaperKeys(int levels, int simplicity, int fidelity)
{
    return {"NmbL=" + std::to_string(levels), "EdgS=" + std::to_string(simplicity),
            "EdgF=" + std::to_string(fidelity)};
}

// `value` inside the axis-aligned box, `ground` elsewhere, in every plane (or `rgb`).
void PaintBox(Image& image, int x0, int y0, int x1, int y1, const uint8_t* rgb)
{
    // The box is half open, so 10, 10, 13, 13 paints 3 x 3 pixels, and everything else is left as
    // it was. Nothing is clipped: the box has to lie within the image. A grey image takes the
    // first byte of the colour.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int p = 0; p < image.planes; ++p)
                image.pixels[(static_cast<size_t>(y) * image.width + x) * image.planes + p] =
                    rgb[image.planes == 3 ? p : 0];
}

TEST(CutPaper, TwoLevelsCutTheLightShapes)
{
    // A light disc on black: the disc is laid white, the ground stays black.
    Image disc = SolidImage(60, 50, PixelMode::Grey, 0);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            if ((x - 30) * (x - 30) + (y - 25) * (y - 25) < 15 * 15)
                disc.pixels[static_cast<size_t>(y) * 60 + x] = 200;
    const EffectRun run = RunEffect("pelidra", disc, PaperKeys(2, 2, 2));
    EXPECT_RAN(run);
    // Samples the middle of the disc and two places well away from it, so the exact course of the
    // cut edge does not matter. With two levels the light one is 255, though the disc itself was
    // 200.
    EXPECT_EQ(At(run.output, 30, 25), 255);
    EXPECT_EQ(At(run.output, 2, 2), 0);
    EXPECT_EQ(At(run.output, 57, 47), 0);
}

TEST(CutPaper, SmallOutlinesDisappear)
{
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    // A 3 x 3 square has an outline of 8 points, below the shortest kept (23): it sinks into
    // the level below; a hole that small is filled.
    Image speck = SolidImage(40, 30, PixelMode::Grey, 0);
    PaintBox(speck, 10, 10, 13, 13, white);
    EXPECT_TRUE(AllBytesAre(RunEffect("pelidra", speck, PaperKeys(2, 3, 2)).output, 0));
    // The reverse case: a dark square in a light sheet, which must vanish into the light level
    // rather than into the dark one.
    Image hole = SolidImage(40, 30, PixelMode::Grey, 255);
    PaintBox(hole, 10, 10, 13, 13, black);
    const Image filled = RunEffect("pelidra", hole, PaperKeys(2, 3, 2)).output;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(At(filled, x, y), 255) << x << "," << y;
    // The coarsest simplicity keeps no outline shorter than 2,049 points.
    EXPECT_TRUE(AllBytesAre(RunEffect("pelidra", SolidImage(60, 50, PixelMode::Grey, 255),
                                 PaperKeys(2, 10, 2)).output,
                       0));
}

TEST(CutPaper, FlatAreasTakeTheirLevel)
{
    struct Case {
        int levels, value, expected;
    };
    // Equal bands of 256 / levels explain which level is reached: 100 lies in band 1 of 4, 200 in
    // band 2 of 3, 130 in band 4 of 8 and 50 in band 0 of 5. The 148 for eight levels is 4 steps
    // of 37; 4 x 255 / 7 would give 145.
    const Case cases[] = {{4, 100, 85}, {3, 200, 255}, {8, 130, 148}, {5, 50, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        const Image out =
            RunEffect("pelidra", SolidImage(50, 40, PixelMode::Grey, static_cast<uint8_t>(c.value)),
                      PaperKeys(c.levels, 4, 2))
                .output;
        // Every row, the last included: a sheet that reaches the bottom edge covers it.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(At(out, x, y), c.expected) << x << "," << y;
    }
}

// Upright stripes reaching the bottom edge: every row, the last one included, is the first row
// again, and the two dark stripes keep their own colour. Once the last row of every picture fell
// to the darkest level: a dark line along the bottom that also joined the dark regions into one.
TEST(CutPaper, TheLastRowKeepsTheSheetsAboveIt)
{
    const uint8_t dark[3] = {30, 40, 50}, light[3] = {220, 210, 200}, darker[3] = {10, 20, 5};
    for (const PixelMode mode : {PixelMode::Rgb, PixelMode::Grey}) {
        SCOPED_TRACE(mode == PixelMode::Rgb ? "rgb" : "grey");
        // The three stripes cover the image completely, so the black it starts with never shows.
        Image image = SolidImage(60, 40, mode, 0);
        PaintBox(image, 0, 0, 20, 40, dark);
        PaintBox(image, 20, 0, 40, 40, light);
        PaintBox(image, 40, 0, 60, 40, darker);
        for (const int levels : {2, 4}) {
            SCOPED_TRACE(levels);
            const EffectRun run = RunEffect("pelidra", image, PaperKeys(levels, 0, 2));
            EXPECT_RAN(run);
            // The first row serves as the pattern. Comparing it with all the others finds a fault
            // in any row without fixing which colours the stripes must have.
            const Image first = CropImage(run.output, 0, 0, 60, 1);
            for (int y = 1; y < 40; ++y)
                ASSERT_EQ(FirstDifference(CropImage(run.output, 0, y, 60, 1), first), "") << y;
            if (mode == PixelMode::Rgb) {
                // Each stripe is one flat colour, so its mean must return it exactly. This is
                // asked of RGB only, and in row 39, the last one, in columns 5 and 55.
                EXPECT_TRUE(std::equal(dark, dark + 3, &run.output.pixels[(39 * 60 + 5) * 3]));
                EXPECT_TRUE(
                    std::equal(darker, darker + 3, &run.output.pixels[(39 * 60 + 55) * 3]));
            }
            EXPECT_GT(At(run.output, 30, 39), 150);
        }
    }
}

// Rose and sky both belong to the light one of two levels but do not touch. A mean taken over the
// level instead of the region would give both squares (220, 195, 220).
TEST(CutPaper, RegionsOfOneLevelKeepTheirOwnColours)
{
    const uint8_t ground[3] = {20, 10, 30};
    const uint8_t rose[3] = {250, 190, 190};
    const uint8_t sky[3] = {190, 200, 250};
    Image image = SolidImage(70, 40, PixelMode::Rgb, 0);
    PaintBox(image, 0, 0, 70, 40, ground);
    PaintBox(image, 5, 5, 30, 30, rose);
    PaintBox(image, 40, 5, 65, 30, sky);
    const EffectRun run = RunEffect("pelidra", image, PaperKeys(2, 0, 2));
    EXPECT_RAN(run);
    // Samples from the inside of the squares, in row 15 at columns 15 and 52, away from the edges.
    EXPECT_TRUE(std::equal(rose, rose + 3, &run.output.pixels[(15 * 70 + 15) * 3]));
    EXPECT_TRUE(std::equal(sky, sky + 3, &run.output.pixels[(15 * 70 + 52) * 3]));
    // The ground is one region: its mean also takes in the last rows of the squares, which the
    // filled outlines leave at the lower level. That is how the scan-line fill is written (an
    // edge leaves the active list on its lower vertex's line), and inside the picture it only
    // moves a lower edge up by one row, so it stays; the picture's own last row is the exception
    // (TheLastRowKeepsTheSheetsAboveIt).
    const uint8_t* far = &run.output.pixels[(36 * 70 + 35) * 3];
    // The gap below the squares and the top-left corner are joined around them, so they must have
    // the same colour even though it is not exactly the ground's.
    EXPECT_TRUE(std::equal(far, far + 3, &run.output.pixels[(2 * 70 + 2) * 3]));
    // The largest channel of the ground is 30, so a limit of 40 lets the light rows raise the mean
    // a little but not by much.
    for (int p = 0; p < 3; ++p)
        EXPECT_LT(far[p], 40);
}

TEST(CutPaper, PicturesRunAndRepeat)
{
    for (const PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        const Image in = Picture(64, 48, mode);
        // No seed is set before either run, so the second starts wherever the generator stands.
        // The results agree only if no random number affects them.
        const EffectRun a = RunEffect("pelidra", in, {});
        const EffectRun b = RunEffect("pelidra", in, {});
        EXPECT_RAN(a);
        EXPECT_EQ(a.output.width, 64);
        EXPECT_EQ(a.output.height, 48);
        EXPECT_EQ(a.output.pixels, b.output.pixels);
        EXPECT_NE(a.output.pixels, in.pixels);
    }
    KeepForLooking("pelidra", RunEffect("pelidra", Picture(160, 120, PixelMode::Rgb), {}).output);
}

// ---- all of the group ---------------------------------------------------------------------------------

uint32_t CodeOf(const std::string& text)
{
    // Packs four characters with the first in the highest byte and fills up with spaces: Grn gives
    // 47 72 6E 20 in hexadecimal. The cast to an unsigned byte keeps characters above 127 from
    // spilling into the bytes before them.
    uint32_t code = 0;
    for (size_t i = 0; i < 4; ++i)
        code = (code << 8) | static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
    return code;
}

// Three tests below loop over these names, so an effect added here is covered by them at once.
// RecordTheValuesUsed has its own table and needs a row of its own.
const char* const kGroup[] = {"virmala", "tundelo", "jorvasil", "sontavel",
                              "talvesk", "pesquin", "pelidra"};

TEST(PatternEffects, RefuseRunsBeyondTheHostsMemory)
{
    for (const char* name : kGroup) {
        SCOPED_TRACE(name);
        RunOptions options = WithColours(kInk, kPaper);
        // Three rows of 64 RGB pixels take 576 bytes. The limit depends on that width: at 55
        // pixels they would take 495 and fit.
        options.maxSpace = 500;  // below even the smallest estimate (three RGB rows)
        const EffectRun run = RunEffect(name, Picture(64, 48, PixelMode::Rgb), {}, options);
        EXPECT_EQ(run.result, lc::filter::kFilterErrMemory);
    }
}

TEST(PatternEffects, ProgressEndsAtItsTotalAndAnAbortStops)
{
    for (const char* name : kGroup) {
        for (const PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
            SCOPED_TRACE(std::string(name) + (mode == PixelMode::Rgb ? " RGB" : " grey"));
            const Image in = Picture(40, 30, mode);
            const uint8_t* paper = mode == PixelMode::Rgb ? kPaper : kGreyPaper;
            const uint8_t* ink = mode == PixelMode::Rgb ? kInk : kGreyInk;
            // Script and record belong to the host and outlive a run, so both are cleared first.
            // Otherwise the progress of an earlier run could be checked here.
            lc::filterhost::ResetHostScript();
            lc::filterhost::ResetHostRecord();
            EXPECT_RAN(RunEffect(name, in, {}, WithColours(ink, paper)));
            // A reference into the host's record, read only before the next run starts.
            const auto& progress = lc::filterhost::CurrentHostRecord().progress;
            ASSERT_FALSE(progress.empty());
            // The airbrush streaks report at the start of each call, so the last row's unit
            // is counted but never shown.
            const int lastUnseen = std::string(name) == "jorvasil" ? 1 : 0;
            EXPECT_EQ(progress.back().done, progress.back().total - lastUnseen);
            EXPECT_TRUE(std::all_of(progress.begin(), progress.end(), [](const auto& p) {
                return p.done <= p.total;
            }));

            // Asks the host to abort early in the second run. The script must be cleared again
            // afterwards, or the setting would carry over into later runs.
            lc::filterhost::CurrentHostScript().abortAfter = 5;
            const EffectRun stopped = RunEffect(name, in, {}, WithColours(ink, paper));
            lc::filterhost::ResetHostScript();
            // An abort is not a host error: the host reports none, and the effect itself returns
            // 1.
            EXPECT_EQ(stopped.hostError, lc::kNoErr) << stopped.error;
            EXPECT_EQ(stopped.result, 1);
        }
    }
}

// A selection is filtered as if it were the whole image; the pixels outside stay.
TEST(PatternEffects, FilterOnlyTheSelectionAsAnImageOfItsOwn)
{
    // The selection is 44 x 33, half open at the right and bottom, and keeps clear of every edge
    // of the image.
    const int left = 7, top = 5, right = 51, bottom = 38;
    for (const char* name : kGroup) {
        SCOPED_TRACE(name);
        const Image in = Picture(64, 48, PixelMode::Rgb);
        Image crop;
        crop.width = right - left;
        crop.height = bottom - top;
        crop.planes = 3;
        crop.mode = PixelMode::Rgb;
        // Appends the selected part of each row in turn, which gives the crop the same tight
        // layout as a generated image.
        for (int y = top; y < bottom; ++y)
            crop.pixels.insert(crop.pixels.end(), &in.pixels[(static_cast<size_t>(y) * 64 + left) * 3],
                               &in.pixels[(static_cast<size_t>(y) * 64 + right) * 3]);
        RunOptions options = WithColours(kInk, kPaper);
        options.hasSelection = true;
        // The rectangle takes its sides in the order top, left, bottom, right. The casts are
        // needed because braces do not allow an int to narrow silently.
        options.selection = lc::filter::FilterRect{static_cast<int16_t>(top), static_cast<int16_t>(left),
                                                   static_cast<int16_t>(bottom),
                                                   static_cast<int16_t>(right)};
        // Both runs use one seed, so they agree only if the effect draws by the size of the
        // selection and not by that of the image.
        const EffectRun part = SeededRun(name, in, {}, 31, options);
        const EffectRun whole = SeededRun(name, crop, {}, 31, WithColours(kInk, kPaper));
        EXPECT_RAN(part);
        EXPECT_RAN(whole);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                for (int p = 0; p < 3; ++p) {
                    const bool inside = x >= left && x < right && y >= top && y < bottom;
                    const uint8_t expected =
                        inside ? At(whole.output, x - left, y - top, p) : At(in, x, y, p);
                    ASSERT_EQ(At(part.output, x, y, p), expected) << x << "," << y;
                }
    }
}

TEST(PatternEffects, RecordTheValuesUsed)
{
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        // The key whose value is a code rather than a number, and that code; both are null for
        // effects that have only numbers.
        const char* enumKey;
        const char* enumValue;
    };
    const Case cases[] = {
        {"tundelo", {"StrL=4", "LgDr=30", "SDir=SDLD"}, "SDir", "SDLD"},
        {"jorvasil", {"StrL=2", "SprR=3", "SDir=SDVt"}, "SDir", "SDVt"},
        {"talvesk", {"Intn=10", "Cntr=20", "Tlvt=TlvH"}, "Tlvt", "TlvH"},
        {"pesquin", {"HlSz=5", "Cntr=7", "ScrT=ScrL"}, "ScrT", "ScrL"},
        {"virmala", {"ImgB=20", "Smth=3", "Cntr=9"}, nullptr, nullptr},
        {"sontavel", {"Grn=6", "HghA=7", "Intn=8"}, nullptr, nullptr},
        {"pelidra", {"NmbL=3", "EdgS=5", "EdgF=1"}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EffectRun run = RunEffect(c.name, Picture(40, 30, PixelMode::Rgb), c.keys,
                                        WithColours(kInk, kPaper));
        EXPECT_RAN(run);
        // Fatal, since without a recorded descriptor the lookups below have nothing to search.
        ASSERT_TRUE(run.run.hasRecorded);
        for (const std::string& key : c.keys) {
            // Splits each key at the equals sign, so the list sent to the effect also serves as
            // the list of expected values.
            const std::string code = key.substr(0, key.find('='));
            const std::string value = key.substr(key.find('=') + 1);
            const lc::filterhost::DescItem* item = run.run.recorded.Find(CodeOf(code));
            ASSERT_NE(item, nullptr) << code;
            // The null test comes first because a std::string must not be compared with a null
            // pointer. Codes such as SDLD also have to stay away from stoi, which throws on text
            // without digits.
            if (c.enumKey && code == c.enumKey) {
                EXPECT_EQ(item->enumValue, CodeOf(c.enumValue));
            } else {
                EXPECT_EQ(item->integer, std::stoi(value)) << code;
            }
        }
    }
}

TEST(ScreenPattern, UnknownTypeIsTheDot)
{
    const Image in = Picture(40, 30, PixelMode::Grey);
    // As in the streak tests, the bogus code is in the playback descriptor and the keys of that
    // run do not name a type. The run compared with it asks for ScrD by name.
    RunOptions unknown;
    unknown.hasPlayback = true;
    unknown.playback.Put(lc::filterhost::DescItem::MakeEnumerated(
        lc::filter::FourCc("ScrT"), lc::filter::FourCc("ScrT"), lc::filter::FourCc("Bogs")));
    EXPECT_EQ(RunEffect("pesquin", in, {"HlSz=4", "Cntr=5"}, unknown).output.pixels,
              RunEffect("pesquin", in, {"HlSz=4", "Cntr=5", "ScrT=ScrD"}).output.pixels);
}

}  // namespace
