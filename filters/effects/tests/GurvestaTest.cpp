// The embossed paper effect run through the host over small images, against a plain model of
// its pipeline: threshold to two paper levels, noise mix, top-lit emboss with mirrored edges,
// and for RGB the two colours with the embossed paper as their value.
#include "filters/effects/tests/EffectTestSupport.h"
#include "platform/crt/Rand.h"
#include "platform/filterhost/HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace lc::effects::testing;

// Runs the gurvesta filter through RunEffect and checks its pixels against ModelGurvesta, against
// values that can be worked out by hand, or against a second run. Settings feeds both sides: the
// model reads its numbers, and AsKeys turns the same numbers into key strings for the filter. Both
// sides draw noise from one shared C run-time generator, so a noisy comparison calls CrtSrand with
// the same seed before the model and again before the run. Rlf is an index into the table below,
// so its 26 entries allow 0 to 25.
constexpr float kReliefFactors[26] = {0.0f, 0.2f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                      1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.7f, 2.0f, 2.5f, 3.0f,
                                      3.5f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};

// The test tables fill this by position, so the field order matters: {25, 10, 11} is balance,
// grains, relief.
struct Settings {
    int balance = 25;  // ImgB
    int grains = 10;   // Grns
    int relief = 11;   // Rlf
    std::vector<std::string> AsKeys() const
    {
        return {"ImgB=" + std::to_string(balance), "Grns=" + std::to_string(grains),
                "Rlf=" + std::to_string(relief)};
    }
};

// The effect written out pixel by pixel. Noise is drawn from the C run-time generator in the
// order the rows arrive, one draw per pixel, so a seeded model matches a seeded run.
Image ModelGurvesta(const Image& in, const Settings& s, const uint8_t fg[3], const uint8_t bg[3])
{
    const int w = in.width, h = in.height, planes = in.planes;
    // 5.1f widened to double lies just under 5.1, so balance 50 gives 254.99... and is cut to 254,
    // not 255. Grey value 254 therefore still counts as light at the top balance.
    const int t = static_cast<int>(s.balance * static_cast<double>(5.1f));
    const double x = s.grains * static_cast<double>(0.01f);
    // The index is not clamped here, so callers must keep relief within 0 to 25. The default of 11
    // picks 1.3.
    const double r = static_cast<double>(kReliefFactors[s.relief]);
    // 0.7f is slightly below 0.7, so the product stays under 178.5 and rounds to 178. An exact 0.7
    // would give 179.
    const int dark = RoundHalfUp(255 * static_cast<double>(0.7f));  // 178

    std::vector<int> paper(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int px = 0; px < w; ++px) {
            const uint8_t* p = &in.pixels[(static_cast<size_t>(y) * w + px) * planes];
            // Adding 2 before dividing by 3 rounds the mean up: a sum of 4 gives 2.
            const int grey = planes == 3 ? (p[0] + p[1] + p[2] + 2) / 3 : p[0];
            const int level = grey < t ? 0 : 255;
            // Level 0 becomes 0 - 0 + 178 = 178, and level 255 becomes 255 - 178 + 178 = 255.
            const int mixed = level - RoundHalfUp(level * static_cast<double>(0.7f)) + dark;
            paper[static_cast<size_t>(y) * w + px] = mixed;
        }
    for (int y = 0; y < h; ++y)  // the noise, row by row after the paper of that row
        for (int px = 0; px < w; ++px) {
            int& v = paper[static_cast<size_t>(y) * w + px];
            // Dividing by 128 brings a draw of 0 to 32767 down to 0 to 255. The draw is made even
            // when grains is 0, where x then cancels it.
            const int noise = CrtRand() / 128;
            // Each product is rounded by itself, and folding them into one would shift some pixels
            // by a level. With grains 10, paper 178 and noise 255 this is 178 - 18 + 25 = 185.
            v = (v - RoundHalfUp(v * x)) + RoundHalfUp(noise * x);
        }
    // The relief reads the row below as well as the row above, so it can start only once the noise
    // has been mixed into the whole paper. Mirror takes care of the indexes -1, w and h that the
    // border pixels ask for.
    const auto at = [&](int y, int px) {
        return paper[static_cast<size_t>(Mirror(y, h)) * w + Mirror(px, w)];
    };
    // The copy supplies the size and mode, and also the source pixels, which the colour choice
    // below still reads.
    Image out = in;
    for (int y = 0; y < h; ++y)
        for (int px = 0; px < w; ++px) {
            const int below = at(y + 1, px - 1) + at(y + 1, px) + at(y + 1, px + 1);
            const int above = at(y - 1, px - 1) + at(y - 1, px) + at(y - 1, px + 1);
            // On flat paper the two sums are equal and cancel, whatever the factor. At factor 0.2,
            // with light paper below (765), dark above (534) and a centre of 178, the result is
            // 153 + 178 - 107 = 224. At factor 1.0 the same edge gives 409 and is clamped to 255.
            const int value =
                std::clamp(RoundHalfUp(below * r) + at(y, px) - RoundHalfUp(above * r), 0, 255);
            uint8_t* o = &out.pixels[(static_cast<size_t>(y) * w + px) * planes];
            if (planes == 1) {
                o[0] = static_cast<uint8_t>(value);
                continue;
            }
            // The output pixel still holds the source colour here. The mean must be taken before
            // the copy at the end of the loop overwrites it.
            const int mean = (o[0] + o[1] + o[2] + 2) / 3;
            // This is the same test that chose the paper level, so dark paper takes the foreground
            // and light paper the background.
            const uint8_t* colour = mean < t ? fg : bg;
            uint8_t hsv[3] = {colour[0], colour[1], colour[2]};
            RgbToHsv(hsv);
            // Only the value is replaced, so the relief changes the brightness while hue and
            // saturation come from the chosen colour.
            hsv[2] = static_cast<uint8_t>(value);
            HsvToRgb(hsv);
            std::copy(hsv, hsv + 3, o);
        }
    return out;
}

// The two colours must differ, because the filter refuses an equal pair.
constexpr uint8_t kForeground[3] = {200, 30, 60};
constexpr uint8_t kBackground[3] = {20, 180, 90};

struct ModelCase {
    PixelMode mode;
    Settings settings;
    unsigned seed;
    const char* what;
};
// The last row's relief 3 is the factor 0.5, so odd neighbour sums end in exact halves and the
// direction of rounding shows.
const ModelCase kModelCases[] = {
    {PixelMode::Grey, {25, 10, 11}, 1, "grey, defaults"},
    {PixelMode::Rgb, {25, 10, 11}, 1, "RGB, defaults"},
    {PixelMode::Grey, {25, 0, 0}, 5, "no noise, no relief: the two paper levels alone"},
    {PixelMode::Grey, {50, 0, 8}, 5, "balance 50: threshold 254"},
    {PixelMode::Rgb, {50, 20, 25}, 77, "strongest noise and relief"},
    {PixelMode::Rgb, {0, 0, 11}, 3, "balance 0: all light paper"},
    {PixelMode::Rgb, {13, 7, 3}, 99, "odd values"},
};

TEST(Gurvesta, MatchesThePlainModel)
{
    for (const ModelCase& c : kModelCases) {
        SCOPED_TRACE(c.what);
        const Image input = MakeImage(23, 17, c.mode);
        CrtSrand(c.seed);
        const Image want = ModelGurvesta(input, c.settings, kForeground, kBackground);
        // The model has used up 23 x 17 = 391 draws, so the generator is set back before the
        // filter runs.
        CrtSrand(c.seed);
        const EffectRun run =
            RunEffect("gurvesta", input, c.settings.AsKeys(),
                      WithColours(kForeground, kBackground));
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        EXPECT_SAME_IMAGE(run.output, want);
    }
}

TEST(Gurvesta, FiltersOnlyTheSelection)
{
    const Image input = MakeImage(24, 18, PixelMode::Rgb);
    RunOptions options = WithColours(kForeground, kBackground);
    options.hasSelection = true;
    options.selection.top = 3;
    options.selection.left = 4;
    options.selection.bottom = 15;
    options.selection.right = 20;
    // Right and bottom are exclusive: 20 - 4 = 16 columns and 15 - 3 = 12 rows. Modelling the crop
    // alone means that edges mirror at the selection's border and that the first draw belongs to
    // its top left pixel.
    const Image crop = CropImage(input, 4, 3, 16, 12);
    const Settings settings{30, 15, 9};
    CrtSrand(8);
    const Image want = ModelGurvesta(crop, settings, kForeground, kBackground);
    CrtSrand(8);
    const EffectRun run = RunEffect("gurvesta", input, settings.AsKeys(), options);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    ASSERT_EQ(run.result, 0);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 24; ++x)
            for (int p = 0; p < 3; ++p) {
                const size_t i = (static_cast<size_t>(y) * 24 + x) * 3 + p;
                const bool inside = y >= 3 && y < 15 && x >= 4 && x < 20;
                // Inside, the coordinates are moved back to the crop's origin, so image pixel (4,
                // 3) is compared with crop pixel (0, 0). Outside, the input must come through
                // unchanged.
                const uint8_t expected =
                    inside ? want.pixels[(static_cast<size_t>(y - 3) * 16 + (x - 4)) * 3 + p]
                           : input.pixels[i];
                ASSERT_EQ(run.output.pixels[i], expected) << x << "," << y << " plane " << p;
            }
}

TEST(Gurvesta, PaperLevelsAtTheThreshold)
{
    // Without noise and relief the output is the paper itself: 178 below t, 255 from t.
    struct Case { int balance; uint8_t value; uint8_t paper; };
    const Case cases[] = {
        {25, 126, 178}, {25, 127, 255},  // t = floor(25 x 5.1f) = 127
        {50, 253, 178}, {50, 254, 255},  // t = 254: only 254 and 255 are light
        {0, 0, 255},                     // t = 0: everything is light
        {1, 4, 178},    {1, 5, 255},     // t = 5
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number, since a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(testing::Message() << "ImgB " << c.balance << " value " << int(c.value));
        const Image input =
            lc::filterhost::testing::SolidImage(12, 12, PixelMode::Grey, c.value);
        const EffectRun run =
            RunEffect("gurvesta", input, Settings{c.balance, 0, 0}.AsKeys());
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        EXPECT_EQ(run.output.pixels, std::vector<uint8_t>(input.pixels.size(), c.paper));
    }
}

TEST(Gurvesta, BalanceZeroGivesTheBackgroundEverywhere)
{
    // Blue is passed as the foreground and red as the background. A pixel that wrongly took the
    // foreground would show up in the third plane.
    const uint8_t red[3] = {255, 0, 0};
    const uint8_t blue[3] = {0, 0, 255};
    const Image input = MakeImage(20, 14, PixelMode::Rgb);
    // No noise: flat light paper, which no relief changes, in the background colour.
    EffectRun run = RunEffect("gurvesta", input, {"ImgB=0", "Grns=0"}, WithColours(blue, red));
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    ASSERT_EQ(run.result, 0);
    for (size_t i = 0; i < run.output.pixels.size(); i += 3) {
        ASSERT_EQ(run.output.pixels[i], 255) << i;
        ASSERT_EQ(run.output.pixels[i + 1], 0) << i;
        ASSERT_EQ(run.output.pixels[i + 2], 0) << i;
    }
    // With noise the paper's level varies but every pixel keeps the background's hue.
    run = RunEffect("gurvesta", input, {"ImgB=0", "Grns=20", "Rlf=25"}, WithColours(blue, red));
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    int levels = 0;
    std::vector<bool> seen(256);
    for (size_t i = 0; i < run.output.pixels.size(); i += 3) {
        // Pure red has no green or blue at any value, so only the first plane may vary with the
        // noise.
        ASSERT_EQ(run.output.pixels[i + 1], 0) << i;
        ASSERT_EQ(run.output.pixels[i + 2], 0) << i;
        if (!seen[run.output.pixels[i]]) {
            seen[run.output.pixels[i]] = true;
            ++levels;
        }
    }
    EXPECT_GT(levels, 1);
    // A grey image becomes white paper.
    const Image grey = MakeImage(20, 14, PixelMode::Grey);
    run = RunEffect("gurvesta", grey, {"ImgB=0", "Grns=0"});
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.output.pixels, std::vector<uint8_t>(grey.pixels.size(), 255));
}

TEST(Gurvesta, NoNoiseRepeatsByteForByte)
{
    const Image input = MakeImage(31, 19, PixelMode::Rgb);
    CrtSrand(11);
    const EffectRun first = RunEffect("gurvesta", input, {"Grns=0", "Rlf=20"});
    // The seed differs from the first run's on purpose: equal output shows that no trace of the
    // noise is left at Grns=0.
    CrtSrand(12345);
    const EffectRun second = RunEffect("gurvesta", input, {"Grns=0", "Rlf=20"});
    ASSERT_EQ(first.hostError, lc::kNoErr) << first.error;
    ASSERT_EQ(second.hostError, lc::kNoErr) << second.error;
    EXPECT_EQ(first.output.pixels, second.output.pixels);
    // With noise the generator's position shows.
    CrtSrand(11);
    const EffectRun noisyA = RunEffect("gurvesta", input, {"Grns=10"});
    CrtSrand(12);
    const EffectRun noisyB = RunEffect("gurvesta", input, {"Grns=10"});
    EXPECT_NE(noisyA.output.pixels, noisyB.output.pixels);
}

TEST(Gurvesta, FixedSeedGivesAFixedChecksum)
{
    const Image input = MakeImage(64, 48, PixelMode::Rgb);
    CrtSrand(2024);
    const EffectRun run = RunEffect("gurvesta", input);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    // The number depends on the test image, the seed, the default parameters and the default
    // colours, so a change to any of them calls for a new one.
    EXPECT_EQ(Checksum(run.output), 0x7FA8B43595C3E262ULL);
    CrtSrand(2024);
    const EffectRun again = RunEffect("gurvesta", input);
    EXPECT_EQ(Checksum(again.output), Checksum(run.output));
}

TEST(Gurvesta, RefusalsLeaveTheImageAlone)
{
    const uint8_t same[3] = {9, 9, 9};
    const Image input = MakeImage(20, 20, PixelMode::Rgb);
    EffectRun run = RunEffect("gurvesta", input, {}, WithColours(same, same));
    // A refusal is not a host error: hostError stays kNoErr and the filter's own answer is in
    // result.
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 1);
    EXPECT_FALSE(run.messages.empty());
    EXPECT_EQ(run.output.pixels, input.pixels);

    // One short side is enough for a refusal, however long the other is. The 10 x 10 run below is
    // the smallest size that passes.
    run = RunEffect("gurvesta", MakeImage(9, 100, PixelMode::Grey));
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 1);
    run = RunEffect("gurvesta", MakeImage(10, 10, PixelMode::Grey));
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 0);

    // The estimate of a 20 x 20 RGB run is 6 x 60 + 3 x 20 + 6 = 426 bytes: more than 90 % of
    // 470 is refused, 90 % of 474 is enough.
    RunOptions tight;
    // 90 % of 470 is 423, short of the 426 needed, while 90 % of 474 is 426.6. At 473 it would be
    // 425.7, so 474 is the smallest whole number that suffices.
    tight.maxSpace = 470;
    run = RunEffect("gurvesta", input, {}, tight);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, -108);
    EXPECT_EQ(run.run.bufferSpace, 426);
    EXPECT_EQ(run.output.pixels, input.pixels);
    tight.maxSpace = 474;
    run = RunEffect("gurvesta", input, {}, tight);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 0);
}

TEST(Gurvesta, RecordedValuesReplayAndClamp)
{
    const Image input = MakeImage(25, 15, PixelMode::Grey);
    const EffectRun recorded = RunEffect("gurvesta", input, {"ImgB=40", "Grns=0", "Rlf=3"});
    ASSERT_EQ(recorded.hostError, lc::kNoErr) << recorded.error;
    ASSERT_TRUE(recorded.run.hasRecorded);
    RunOptions replay;
    replay.hasPlayback = true;
    replay.playback = recorded.run.recorded;
    // No keys are given, so the settings can come only from the playback. If it were ignored, the
    // default noise and balance would change the pixels.
    const EffectRun replayed = RunEffect("gurvesta", input, {}, replay);
    ASSERT_EQ(replayed.hostError, lc::kNoErr) << replayed.error;
    EXPECT_EQ(replayed.output.pixels, recorded.output.pixels);
    EXPECT_EQ(replayed.run.recorded, recorded.run.recorded);

    // Values beyond the ranges are pinned: 80 reads as 50, 99 as 25.
    const EffectRun pinned = RunEffect("gurvesta", input, {"ImgB=80", "Grns=0", "Rlf=99"});
    // The pinned run is compared with a second run and not with the model, whose relief table has
    // no entry 99.
    const EffectRun top = RunEffect("gurvesta", input, {"ImgB=50", "Grns=0", "Rlf=25"});
    ASSERT_EQ(pinned.hostError, lc::kNoErr) << pinned.error;
    ASSERT_EQ(top.hostError, lc::kNoErr) << top.error;
    EXPECT_EQ(pinned.output.pixels, top.output.pixels);
}

}  // namespace
