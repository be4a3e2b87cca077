// The light and relief effects run through the host over small images, each against a plain
// model of its pipeline written over whole planes: box means with mirrored edges, delays that
// keep every stage level with its source row, the tables of the shell's pixel routines.
#include "filters/effects/tests/EffectTestSupport.h"
#include "filters/shell/Displacement.h"
#include "filters/shell/PixelRoutines.h"
#include "platform/base/FaultInjector.h"
#include "platform/crt/Rand.h"
#include "platform/filterhost/HostSuites.h"
#include "platform/filterhost/HostTestSupport.h"
#include "platform/win/GlobalMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace lc::effects::testing;

// ---- plain models ---------------------------------------------------------------------------

// One plane of ints, read with edges mirrored about the edge pixel (which is not repeated).
struct Plane {
    // Pixels are stored row by row, width values to a row. Values are ints because a plane also
    // holds sums, differences and coordinates that do not fit a byte.
    int width = 0;
    int height = 0;
    std::vector<int> v;

    Plane() = default;
    Plane(int w, int h, int fill = 0) : width(w), height(h), v(static_cast<size_t>(w) * h, fill) {}
    // Neither At checks its arguments; coordinates that may lie outside the plane have to go
    // through Mirrored.
    int& At(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
    int At(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
    // With the edge pixel not repeated, column -1 reads column 1 and column width reads column
    // width - 2.
    int Mirrored(int x, int y) const { return At(Mirror(x, width), Mirror(y, height)); }
};

// The mean of the count x n window of each pixel: rows y - count/2 ... for odd counts, y -
// count/2 + 1 ... y + count/2 for even ones; columns x - n/2 ... x - n/2 + n - 1.
Plane BoxMean(const Plane& p, int count, int n)
{
    Plane out(p.width, p.height);
    // Even windows have no centre row and lean downward: count 3 gives rows y - 1 to y + 1, count
    // 6 gives y - 2 to y + 3. Columns lean the other way, x - 3 to x + 2 for n = 6. The asymmetry
    // has to match the effects exactly.
    const int firstRow = count % 2 == 1 ? -(count / 2) : -(count / 2) + 1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            int sum = 0;
            for (int j = 0; j < count; ++j)
                for (int i = 0; i < n; ++i)
                    sum += p.Mirrored(x - n / 2 + i, y + firstRow + j);
            // One truncating division after the full sum. Dividing rows and columns separately
            // would round twice and give other values. A 1 x 1 window returns the plane unchanged.
            out.At(x, y) = sum / (count * n);
        }
    return out;
}

// Mean serves most of the models; Max is used by lindamu, whose RGB result replaces the value
// component of HSV, the largest of the three channels. A grey image ignores the choice.
enum class Brightness { Mean, Max };

Plane BrightnessOf(const Image& in, Brightness kind)
{
    Plane out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const uint8_t* p = &in.pixels[(static_cast<size_t>(y) * in.width + x) * in.planes];
            if (in.planes == 1)
                out.At(x, y) = p[0];
            else if (kind == Brightness::Mean)
                out.At(x, y) = (p[0] + p[1] + p[2] + 2) / 3;
            else
                out.At(x, y) = std::max({p[0], p[1], p[2]});
        }
    return out;
}

// Where m > 0 each channel of base goes toward `toward` by m / 255.
uint8_t Blend(int base, int toward, int m)
{
    // The division truncates. Going from 20 toward 200 by 128 gives (2540 + 25600) / 255 = 110;
    // 255 gives `toward` exactly, and 0 or less leaves base alone.
    return static_cast<uint8_t>(m > 0 ? (base * (255 - m) + toward * m) / 255 : base);
}

// An RGB (or grey) picture with soft and hard shapes, for looking at the outputs.
Image SceneImage(int width, int height, PixelMode mode)
{
    Image out;
    out.width = width;
    out.height = height;
    out.planes = mode == PixelMode::Rgb ? 3 : 1;
    out.mode = mode;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The shapes are placed by fractions of the size, so images of any dimensions get the
            // same composition, and the result depends on nothing but the arguments.
            const double dx = x - width * 0.35, dy = y - height * 0.45;
            const bool disc = dx * dx + dy * dy < (height * 0.25) * (height * 0.25);
            const bool box = x > width * 0.6 && x < width * 0.9 && y > height * 0.2 &&
                             y < height * 0.8;
            // The ramps stay within a byte: red runs from 40 to below 190 and green from 60 to
            // below 180.
            int r = 40 + 150 * x / width, g = 60 + 120 * y / height, b = 170;
            if (disc) {
                r = 230;
                g = 200;
                b = 60;
            }
            // Tested after the disc, so the box wins where the two overlap. Its green channel
            // repeats every 40 pixels along the diagonal, which adds soft slopes with abrupt
            // jumps.
            if (box) {
                r = 30;
                g = 50 + (x + y) % 40;
                b = 90;
            }
            if (out.planes == 1) {
                out.pixels.push_back(static_cast<uint8_t>((r + g + b) / 3));
            } else {
                out.pixels.push_back(static_cast<uint8_t>(r));
                out.pixels.push_back(static_cast<uint8_t>(g));
                out.pixels.push_back(static_cast<uint8_t>(b));
            }
        }
    return out;
}

// The channels differ within each colour and between the two, so swapped channels or exchanged
// colours change the result.
constexpr uint8_t kForeground[3] = {200, 30, 60};
constexpr uint8_t kBackground[3] = {20, 180, 90};

// Builds settings of the form "EdgT=2". Keys are four characters long, so a short one keeps its
// trailing spaces: "Dtl " with 7 becomes "Dtl =7".
std::vector<std::string> Keys(const char* a, int va, const char* b, int vb,
                              const char* c = nullptr, int vc = 0)
{
    std::vector<std::string> keys = {std::string(a) + "=" + std::to_string(va),
                                      std::string(b) + "=" + std::to_string(vb)};
    if (c)
        keys.push_back(std::string(c) + "=" + std::to_string(vc));
    return keys;
}

// For runs that must succeed: both the host's error and the filter's own result have to be 0.
// Tests that expect a refusal call RunEffect directly, where a result of -108 reports memory and 1
// a run that stopped after a message or an abort.
EffectRun RunOk(const std::string& effect, const Image& input,
                const std::vector<std::string>& settings, const RunOptions& options = {})
{
    EffectRun run = RunEffect(effect, input, settings, options);
    EXPECT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 0);
    return run;
}

// ---- lindamu: posterised image with dark edges ----------------------------------------------

struct LindamuSettings {
    // The cases fill these fields by position, so their order must not change. The defaults have
    // to be the effect's own, because FilterOnlyTheSelection runs the effect without settings and
    // compares it with a model built from {}. The same holds for the settings of the other effects
    // in that table.
    int thickness = 2;  // EdgT
    int intensity = 1;  // EdgI
    int poster = 2;     // Pstr
    std::vector<std::string> AsKeys() const
    {
        return Keys("EdgT", thickness, "EdgI", intensity, "Pstr", poster);
    }
};

// Takes the brightest channel, softens it over 3 x 3, and measures how much darker each pixel is
// than a wider surround. The posterised level is then lowered by that edge strength after the
// shell's auto levels table has stretched it.
Image ModelLindamu(const Image& in, const LindamuSettings& s)
{
    const Plane soft = BoxMean(BrightnessOf(in, Brightness::Max), 3, 3);
    // Thickness 0 to 10 gives windows of 5 to 15 pixels, including even ones.
    const int size = s.thickness + 5;
    const Plane surround = BoxMean(soft, size, size);
    Plane edge(in.width, in.height);
    uint32_t histogram[256] = {};
    for (size_t i = 0; i < edge.v.size(); ++i) {
        // Only pixels darker than their surround count as edge; lighter ones are cut to 0. The
        // value stays within 0 to 255 and can index the histogram and the levels.
        edge.v[i] = std::max(0, surround.v[i] - soft.v[i]);
        ++histogram[edge.v[i]];
    }
    uint8_t levels[256];
    // The table is built from the histogram of the whole image, so it can be applied only once
    // every edge value is counted.
    lc::shell::BuildAutoLevelsTable(1.0, s.intensity, in.width, in.height, histogram, levels);
    // A power of two, the inverse of the step between levels: Pstr 0 gives steps of 128, Pstr 2
    // steps of 32 and Pstr 6 steps of 2.
    const double q = std::ldexp(1.0, -(7 - s.poster));
    Image out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            // Rounds to the nearest step and scales back. With Pstr 2, 16 becomes step 1 and then
            // level 32; 240 becomes step 8, whose 256 is capped at 255.
            const int down = std::min(255, static_cast<int>(std::floor(soft.At(x, y) * q + 0.5)));
            const int up = std::min(255, static_cast<int>(std::floor(down / q + 0.5)));
            const int value = std::max(0, up - levels[edge.At(x, y)]);
            uint8_t* o = &out.pixels[(static_cast<size_t>(y) * in.width + x) * in.planes];
            if (in.planes == 1) {
                o[0] = static_cast<uint8_t>(value);
            } else {
                // `out` started as a copy of the input, so the pixel still has its source colour.
                // Replacing the third HSV component alone keeps hue and saturation.
                lc::shell::RgbToHsvRow(o, 1);
                o[2] = static_cast<uint8_t>(value);
                lc::shell::HsvToRgbRow(o, 1);
            }
        }
    return out;
}

struct LindamuCase {
    PixelMode mode;
    LindamuSettings settings;
    const char* what;
};
const LindamuCase kLindamuCases[] = {
    {PixelMode::Grey, {2, 1, 2}, "grey, defaults"},
    {PixelMode::Rgb, {2, 1, 2}, "RGB, defaults"},
    {PixelMode::Grey, {0, 0, 0}, "thinnest edges, no light cut, three levels"},
    {PixelMode::Rgb, {1, 5, 3}, "even surround window (6 x 6)"},
    {PixelMode::Grey, {10, 10, 6}, "thickest edges, strongest cut, finest levels"},
    {PixelMode::Rgb, {9, 3, 4}, "odd values"},
};

TEST(Lindamu, MatchesThePlainModel)
{
    for (const LindamuCase& c : kLindamuCases) {
        SCOPED_TRACE(c.what);
        // Width and height differ and are odd, so an exchange of the two or an assumption of even
        // rows would show.
        const Image input = SceneImage(29, 23, c.mode);
        const EffectRun run = RunOk("lindamu", input, c.settings.AsKeys());
        EXPECT_SAME_IMAGE(run.output, ModelLindamu(input, c.settings));
    }
}

TEST(Lindamu, FlatAreasKeepTheirPosterisedLevel)
{
    // A flat image has no edges, so each value becomes its posterised level alone.
    struct Case { int poster; uint8_t value; uint8_t level; };
    // For Pstr 0 the step is 128: 63 / 128 + 0.5 stays below 1 and gives 0, while 64 reaches 1 and
    // gives 128. 192 reaches 2, whose 256 is capped at 255.
    const Case cases[] = {
        {0, 63, 0},    {0, 64, 128},  {0, 191, 128}, {0, 192, 255},  // three levels
        {6, 100, 100}, {6, 101, 102}, {6, 255, 255},                 // steps of 2
        {2, 15, 0},    {2, 16, 32},   {2, 240, 255},                 // steps of 32, capped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Pstr " << c.poster << " value " << int(c.value));
        for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
            const Image input = SolidImage(12, 11, mode, c.value);
            // Thickness and intensity are deliberately not zero: on a flat image they must make no
            // difference.
            const EffectRun run = RunOk("lindamu", input, LindamuSettings{3, 4, c.poster}.AsKeys());
            EXPECT_EQ(run.output.pixels, std::vector<uint8_t>(input.pixels.size(), c.level));
        }
    }
}

TEST(Lindamu, DrawsDarkEdgesBesideALightArea)
{
    // A light square on a dark field: the dark pixels just outside it are darker than their
    // surroundings and get an edge, which darkens them below their posterised level.
    Image input = SolidImage(30, 30, PixelMode::Grey, 90);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            input.pixels[static_cast<size_t>(y) * 30 + x] = 230;
    const EffectRun run = RunOk("lindamu", input, LindamuSettings{4, 10, 6}.AsKeys());
    // Thickness 4 means a 9 x 9 surround over a 3 x 3 blur, a reach of 5 pixels. The square starts
    // at 10, so the corner sees nothing but 90, which is a multiple of the step of 2 and survives
    // posterising.
    EXPECT_EQ(run.output.pixels[0], 90);                          // far from the square
    // Column 8 is two pixels outside the square: its own 3 x 3 blur is still 90, but the surround
    // reaches into the light and is brighter, which makes an edge.
    EXPECT_LT(run.output.pixels[static_cast<size_t>(15) * 30 + 8], 90);  // just left of it
    // Near the middle the surround is no brighter than the pixel, so the difference is cut to 0
    // and the square keeps 230.
    EXPECT_EQ(run.output.pixels[static_cast<size_t>(15) * 30 + 15], 230);  // its middle
}

TEST(Lindamu, EstimatesItsMemory)
{
    // 20 x 20 RGB, EdgT 2: s = 7, d = 3: 27 x 7 + 23 x 3 + 3 x 20 + 4 x 60 = 558 bytes.
    const Image input = MakeImage(20, 20, PixelMode::Rgb);
    RunOptions tight;
    // The effect may use 90 % of the space offered. 619 allows 557 bytes, one too few; 620 allows
    // 558, exactly the estimate. Together the two runs pin the limit to the byte.
    tight.maxSpace = 619;  // 90 % is 557
    EffectRun run = RunEffect("lindamu", input, {}, tight);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, -108);
    // The estimate is reported even when the run is refused, and the image must come back
    // untouched.
    EXPECT_EQ(run.run.bufferSpace, 558);
    EXPECT_EQ(run.output.pixels, input.pixels);
    tight.maxSpace = 620;
    run = RunOk("lindamu", input, {}, tight);
}

// ---- rindovel: copier look ------------------------------------------------------------------

struct RindovelSettings {
    int detail = 7;    // Dtl
    int darkness = 8;  // Drkn
    std::vector<std::string> AsKeys() const { return Keys("Dtl ", detail, "Drkn", darkness); }
};

// Compares a lightly blurred image with a widely blurred one and inks the places that are darker
// than their neighbourhood. The output depends on that difference alone, so even shading
// disappears.
Image ModelRindovel(const Image& in, const RindovelSettings& s, const uint8_t fg[3],
                    const uint8_t bg[3])
{
    const Plane grey = BrightnessOf(in, Brightness::Mean);
    const Plane nearBlur = BoxMean(grey, 3, 3);
    // Detail 7 gives a 15 x 15 window, applied twice; the window is odd for any detail.
    const int b = 2 * s.detail + 1;
    const Plane wide = BoxMean(BoxMean(grey, b, b), b, b);
    Image out = in;
    for (size_t i = 0; i < grey.v.size(); ++i) {
        // Pixels lighter than the wide blur give 0. At darkness 8 a difference of 10 gives 80, and
        // from 32 on the product exceeds 255 and is capped.
        const int dark = std::min(255, std::max(0, wide.v[i] - nearBlur.v[i]) * s.darkness);
        if (in.planes == 1) {
            // A grey image does not use the two colours: paper is 255 and full ink 0.
            out.pixels[i] = static_cast<uint8_t>(255 - dark);
            continue;
        }
        for (int p = 0; p < 3; ++p)
            out.pixels[i * 3 + p] = Blend(bg[p], fg[p], dark);
    }
    return out;
}

struct RindovelCase {
    PixelMode mode;
    RindovelSettings settings;
    const char* what;
};
const RindovelCase kRindovelCases[] = {
    {PixelMode::Grey, {7, 8}, "grey, defaults"},
    {PixelMode::Rgb, {7, 8}, "RGB, defaults"},
    {PixelMode::Grey, {1, 1}, "detail 1: 3 x 3 blurs, delay 1; raw difference"},
    {PixelMode::Rgb, {24, 50}, "detail 24: 49 x 49 blurs, delay 47; saturating darkness"},
    {PixelMode::Grey, {12, 20}, "middle values"},
};

TEST(Rindovel, MatchesThePlainModel)
{
    for (const RindovelCase& c : kRindovelCases) {
        SCOPED_TRACE(c.what);
        // Both sides must be at least 26, the smallest size that rindovel accepts (see
        // RefusesSmallSelectionsAndEqualColours).
        const Image input = SceneImage(52, 30, c.mode);
        const EffectRun run =
            RunOk("rindovel", input, c.settings.AsKeys(), WithColours(kForeground, kBackground));
        EXPECT_SAME_IMAGE(run.output, ModelRindovel(input, c.settings, kForeground, kBackground));
    }
}

TEST(Rindovel, UniformAreasAreBlank)
{
    const Image grey = SolidImage(30, 28, PixelMode::Grey, 77);
    // Both blurs of a flat image are equal, so even the highest darkness multiplies 0 and leaves
    // the bare paper: white in grey, the background colour in RGB.
    EffectRun run = RunOk("rindovel", grey, RindovelSettings{5, 50}.AsKeys());
    EXPECT_EQ(run.output.pixels, std::vector<uint8_t>(grey.pixels.size(), 255));
    const Image rgb = SolidImage(30, 28, PixelMode::Rgb, 77);
    run = RunOk("rindovel", rgb, RindovelSettings{5, 50}.AsKeys(),
                WithColours(kForeground, kBackground));
    for (size_t i = 0; i < run.output.pixels.size(); ++i)
        ASSERT_EQ(run.output.pixels[i], kBackground[i % 3]) << i;
}

TEST(Rindovel, RefusesSmallSelectionsAndEqualColours)
{
    // One side below 26 is enough for a refusal; 26 x 26 is then shown to pass.
    EffectRun run = RunEffect("rindovel", MakeImage(25, 40, PixelMode::Grey));
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 1);
    run = RunOk("rindovel", MakeImage(26, 26, PixelMode::Grey), {});
    const uint8_t same[3] = {9, 9, 9};
    const Image input = MakeImage(30, 30, PixelMode::Rgb);
    // With equal colours the run is refused with result 1 and writes nothing.
    run = RunEffect("rindovel", input, {}, WithColours(same, same));
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.output.pixels, input.pixels);
}

// ---- kalvuro: soft light bloom --------------------------------------------------------------

struct KalvuroSettings {
    // GlwA and ClrA index the two 21-entry tables below and must stay within 0 to 20 when the
    // model is called directly; unlike the effect, the model does not pin them.
    int noise = 6;   // Grns
    int glow = 10;   // GlwA
    int clear = 15;  // ClrA
    std::vector<std::string> AsKeys() const
    {
        return Keys("Grns", noise, "GlwA", glow, "ClrA", clear);
    }
};

// Factor on the blurred brightness: 0 removes the glow, index 2 keeps the brightness as it is, and
// the steps grow wider toward the end.
constexpr float kKalvuroGlow[21] = {0.0f, 0.75f, 1.0f, 1.05f, 1.1f, 1.15f, 1.2f, 1.25f, 1.3f,
                                    1.35f, 1.4f, 1.45f, 1.5f, 1.6f, 1.7f, 1.8f, 2.0f, 2.5f,
                                    3.0f, 3.5f, 4.0f};
// Factor on the remaining darkness, 255 minus the glowed level: index 0 makes the mask fully
// light, index 5 changes nothing, and higher entries push it toward 0.
constexpr float kKalvuroClear[21] = {0.0f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f,
                                     1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f, 2.25f, 2.5f,
                                     3.0f, 3.5f, 4.0f};

// The noise is drawn from the C run-time generator row by row, so a seeded model matches a
// seeded run.
Image ModelKalvuro(const Image& in, const KalvuroSettings& s, const uint8_t bg[3])
{
    // The constant is a float widened to double, which is not the double 0.05. The model keeps
    // this so that truncated products agree to the last unit.
    const double x = s.noise * static_cast<double>(0.05f);
    const double g = static_cast<double>(kKalvuroGlow[s.glow]);
    const double k = static_cast<double>(kKalvuroClear[s.clear]);
    Plane first = BoxMean(BrightnessOf(in, Brightness::Mean), 25, 25);
    for (int& v : first.v) {
        const int glowed = std::min(255, static_cast<int>(std::floor(v * g + 0.5)));
        // With the defaults (factors 1.4 and 2) a blurred level of 160 glows to 224, leaving a
        // darkness of 31 that doubles to 62, so the mask is 193. A level of 100 gives 140, then
        // 230, then 25.
        v = std::max(0, 255 - static_cast<int>(std::floor((255 - glowed) * k + 0.5)));
    }
    const Plane mask = BoxMean(first, 25, 25);
    Image out = in;
    for (size_t i = 0; i < mask.v.size(); ++i) {
        // One draw per pixel, shared by its channels. Drawing inside the channel loop or skipping
        // a pixel would shift the random sequence for the rest of the image. A draw from 0 to
        // 32767 becomes 0 to 255 and is then centred on 0.
        const int noise = CrtRand() / 128;
        const int m = std::clamp(mask.v[i] + static_cast<int>((noise - 128) * x), 0, 255);
        for (int p = 0; p < in.planes; ++p) {
            uint8_t& o = out.pixels[i * in.planes + p];
            // In RGB the pixel moves toward the background colour, in grey toward white, by the
            // noisy mask.
            o = Blend(o, in.planes == 3 ? bg[p] : 255, m);
        }
    }
    return out;
}

struct KalvuroCase {
    PixelMode mode;
    KalvuroSettings settings;
    unsigned seed;
    const char* what;
};
const KalvuroCase kKalvuroCases[] = {
    {PixelMode::Grey, {6, 10, 15}, 1, "grey, defaults"},
    {PixelMode::Rgb, {6, 10, 15}, 1, "RGB, defaults"},
    {PixelMode::Rgb, {0, 20, 20}, 7, "no noise, strongest glow and clear"},
    {PixelMode::Grey, {10, 0, 5}, 9, "no glow: only the noise's positive part"},
    {PixelMode::Rgb, {3, 4, 0}, 4, "clear 0: everything toward the background"},
};

TEST(Kalvuro, MatchesThePlainModel)
{
    for (const KalvuroCase& c : kKalvuroCases) {
        SCOPED_TRACE(c.what);
        const Image input = SceneImage(40, 31, c.mode);
        // Model and run draw from the same global generator, so it is seeded again before each of
        // them; otherwise the run would continue the model's sequence.
        CrtSrand(c.seed);
        const Image want = ModelKalvuro(input, c.settings, kBackground);
        CrtSrand(c.seed);
        const EffectRun run =
            RunOk("kalvuro", input, c.settings.AsKeys(), WithColours(kForeground, kBackground));
        EXPECT_SAME_IMAGE(run.output, want);
    }
}

TEST(Kalvuro, EdgeSettings)
{
    const Image input = SceneImage(30, 20, PixelMode::Rgb);
    // No noise and no glow: the mask is 0 and the image passes unchanged.
    EffectRun run = RunOk("kalvuro", input, KalvuroSettings{0, 0, 10}.AsKeys(),
                          WithColours(kForeground, kBackground));
    EXPECT_EQ(run.output.pixels, input.pixels);
    // Clear 0 without noise: the mask is 255 and every pixel is the background colour.
    run = RunOk("kalvuro", input, KalvuroSettings{0, 7, 0}.AsKeys(),
                WithColours(kForeground, kBackground));
    for (size_t i = 0; i < run.output.pixels.size(); ++i)
        ASSERT_EQ(run.output.pixels[i], kBackground[i % 3]) << i;
    // A grey image glows toward white.
    const Image grey = SceneImage(30, 20, PixelMode::Grey);
    run = RunOk("kalvuro", grey, KalvuroSettings{0, 7, 0}.AsKeys());
    EXPECT_EQ(run.output.pixels, std::vector<uint8_t>(grey.pixels.size(), 255));
}

TEST(Kalvuro, SeedDecidesTheNoise)
{
    const Image input = SceneImage(33, 27, PixelMode::Rgb);
    CrtSrand(21);
    const EffectRun first = RunOk("kalvuro", input, {});
    CrtSrand(21);
    const EffectRun again = RunOk("kalvuro", input, {});
    CrtSrand(22);
    const EffectRun other = RunOk("kalvuro", input, {});
    EXPECT_EQ(first.output.pixels, again.output.pixels);
    // Grns 0 multiplies the noise by 0, so the two seeds must lead to the same picture.
    EXPECT_NE(first.output.pixels, other.output.pixels);
    // Without noise the seed does not matter.
    CrtSrand(21);
    const EffectRun calmA = RunOk("kalvuro", input, {"Grns=0"});
    CrtSrand(22);
    const EffectRun calmB = RunOk("kalvuro", input, {"Grns=0"});
    EXPECT_EQ(calmA.output.pixels, calmB.output.pixels);
}

TEST(Kalvuro, EstimatesItsMemoryAndNeedsThirteenPixels)
{
    // 2 x 25 x (20 + 25) + 28 x 60 = 3930 bytes for 20 x 20 RGB.
    const Image input = MakeImage(20, 20, PixelMode::Rgb);
    EffectRun run = RunOk("kalvuro", input, {});
    EXPECT_EQ(run.run.bufferSpace, 3930);
    // A 25-wide window reaches 12 pixels to each side. Mirroring column -12 reads column 12, which
    // needs 13 columns, so 12 is refused and 13 x 13 is the smallest size that runs.
    run = RunEffect("kalvuro", MakeImage(12, 40, PixelMode::Grey));
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 1);
    run = RunOk("kalvuro", MakeImage(13, 13, PixelMode::Grey), {});
}

// ---- febrast: coloured glow ------------------------------------------------------------------

struct FebrastSettings {
    // The sign selects the source: 0 and above glow around the dark parts, below 0 around the
    // light ones. The magnitude, up to 24, sets the two blur widths.
    int size = 5;         // Sz
    int brightness = 15;  // Brgh
    std::vector<std::string> AsKeys() const { return Keys("Sz  ", size, "Brgh", brightness); }
};

// Width of the narrow window for each magnitude 0 to 24. The entries are odd, so these windows are
// centred; the wide window is 2n + 1 instead.
constexpr int kFebrastNarrow[25] = {1,  1,  3,  5,  5,  7,  7,  9,  11, 11, 13, 13, 15,
                                    15, 17, 17, 19, 21, 21, 23, 25, 25, 27, 27, 29};

// The glow colour played back as the colour object the effect records: each 16-bit component
// as a float of component / 256.
RunOptions WithGlowColour(RunOptions options, const uint16_t colour[3])
{
    using lc::filterhost::DescItem;
    using lc::filterhost::Descriptor;
    using lc::filter::FourCc;
    // The options arrive by value and are returned changed, so the call can wrap WithColours in
    // one expression.
    Descriptor rgb;
    rgb.Put(DescItem::MakeFloat(FourCc("Rd  "), colour[0] / 256.0));
    rgb.Put(DescItem::MakeFloat(FourCc("Grn "), colour[1] / 256.0));
    rgb.Put(DescItem::MakeFloat(FourCc("Bl  "), colour[2] / 256.0));
    options.hasPlayback = true;
    options.playback.Put(DescItem::MakeObject(FourCc("Clr "), FourCc("RGBC"), rgb));
    return options;
}

// Builds two glow masks from the brightness and stacks three blends: the foreground goes toward
// the glow colour by the wide mask, then toward the background by the narrow one, then back to the
// foreground by the source brightness.
Image ModelFebrast(const Image& in, const FebrastSettings& s, const uint16_t glowColour[3],
                   const uint8_t fg[3], const uint8_t bg[3])
{
    const int n = std::abs(s.size);
    const int b = kFebrastNarrow[n], c = 2 * n + 1;
    Plane bright = BrightnessOf(in, Brightness::Mean);
    // Size 0 counts as positive here, so it also inverts the brightness.
    if (s.size >= 0)
        for (int& v : bright.v)
            v = 255 - v;
    // Takes its plane by value and returns the scaled copy, rounded and capped at 255; the
    // brightness itself must survive for the last blend.
    const auto scaled = [](Plane p, double k) {
        for (int& v : p.v)
            v = std::min(255, static_cast<int>(std::floor(v * k + 0.5)));
        return p;
    };
    // Brightness 15 gives factors of about 1.5 and 1.3. At 0 both masks vanish.
    const double k1 = s.brightness * static_cast<double>(0.1f);
    const double k2 = k1 * static_cast<double>(0.8666666f);
    const Plane narrow = scaled(BoxMean(BoxMean(bright, b, b), b, b), k1);
    // The wide mask is blurred from the already scaled and capped narrow one, so the brightness
    // factor enters it twice.
    const Plane wide = scaled(BoxMean(BoxMean(narrow, c, c), c, c), k2);
    // A grey image uses the grey of each colour (of the 16-bit components).
    uint8_t glow[3], fore[3], back[3];
    for (int p = 0; p < 3; ++p) {
        // The high byte of each 16-bit component: 32768 gives 128 and 4096 gives 16.
        glow[p] = static_cast<uint8_t>(glowColour[p] >> 8);
        fore[p] = fg[p];
        back[p] = bg[p];
    }
    if (in.planes == 1) {
        // The grey is taken over the 16-bit components before the shift: blue alone gives 65537 /
        // 3 = 21845, whose high byte is 85.
        glow[0] = static_cast<uint8_t>(((glowColour[0] + glowColour[1] + glowColour[2] + 2) / 3) >> 8);
        const auto luma = [](const uint8_t* rgb) {
            // Weighted and rounded, unlike the plain mean used for image brightness: the test
            // foreground 200, 30, 60 gives 84750 / 1000 = 84.
            return static_cast<uint8_t>((rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114 + 500) / 1000);
        };
        fore[0] = luma(fg);  // the host's grey of its colours
        back[0] = luma(bg);
    }
    Image out = in;
    for (size_t i = 0; i < bright.v.size(); ++i)
        for (int p = 0; p < in.planes; ++p) {
            const uint8_t a = Blend(fore[p], glow[p], wide.v[i]);
            const uint8_t m = Blend(a, back[p], narrow.v[i]);
            // Last, so it has the final say: where the source value is 255 the result is the
            // foreground, whatever the masks hold.
            out.pixels[i * in.planes + p] = Blend(m, fore[p], bright.v[i]);
        }
    return out;
}

// Has to equal the effect's own default glow, because FilterOnlyTheSelection runs febrast without
// giving a colour and compares with this one.
constexpr uint16_t kBlueGlow[3] = {0, 0, 65535};
constexpr uint16_t kOrangeGlow[3] = {65535, 32768, 4096};

struct FebrastCase {
    PixelMode mode;
    FebrastSettings settings;
    const uint16_t* glow;
    const char* what;
};
const FebrastCase kFebrastCases[] = {
    {PixelMode::Grey, {5, 15}, kBlueGlow, "grey, defaults"},
    {PixelMode::Rgb, {5, 15}, kBlueGlow, "RGB, defaults"},
    {PixelMode::Rgb, {0, 30}, kOrangeGlow, "size 0: no blur at all"},
    {PixelMode::Rgb, {-1, 22}, kOrangeGlow, "size -1: 1 x 1 narrow, 3 x 3 wide, from the light"},
    {PixelMode::Grey, {24, 50}, kOrangeGlow, "size 24: 29 and 49 wide windows"},
    {PixelMode::Rgb, {-24, 9}, kBlueGlow, "size -24: the same windows from the light parts"},
    {PixelMode::Rgb, {12, 0}, kOrangeGlow, "brightness 0: no glow"},
};

TEST(Febrast, MatchesThePlainModel)
{
    for (const FebrastCase& c : kFebrastCases) {
        SCOPED_TRACE(c.what);
        const Image input = SceneImage(53, 37, c.mode);
        const EffectRun run = RunOk("febrast", input, c.settings.AsKeys(),
                                    WithGlowColour(WithColours(kForeground, kBackground), c.glow));
        EXPECT_SAME_IMAGE(run.output,
                        ModelFebrast(input, c.settings, c.glow, kForeground, kBackground));
    }
}

// Factor 0 empties both masks, so the first two blends keep the foreground and the third moves it
// toward itself.
TEST(Febrast, BrightnessZeroGivesTheForegroundEverywhere)
{
    const Image input = SceneImage(40, 30, PixelMode::Rgb);
    const EffectRun run = RunOk("febrast", input, FebrastSettings{7, 0}.AsKeys(),
                                WithGlowColour(WithColours(kForeground, kBackground), kOrangeGlow));
    for (size_t i = 0; i < run.output.pixels.size(); ++i)
        ASSERT_EQ(run.output.pixels[i], kForeground[i % 3]) << i;
}

TEST(Febrast, RecordsAndReplaysTheGlowColour)
{
    const Image input = SceneImage(30, 30, PixelMode::Rgb);
    const EffectRun recorded =
        RunOk("febrast", input, FebrastSettings{-3, 20}.AsKeys(),
              WithGlowColour(WithColours(kForeground, kBackground), kOrangeGlow));
    ASSERT_TRUE(recorded.run.hasRecorded);
    const lc::filterhost::DescItem* colour =
        recorded.run.recorded.Find(lc::filter::FourCc("Clr "));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->kind, lc::filterhost::DescKind::Object);
    EXPECT_EQ(colour->classId, lc::filter::FourCc("RGBC"));
    const lc::filterhost::DescItem* red = colour->object.Find(lc::filter::FourCc("Rd  "));
    ASSERT_NE(red, nullptr);
    // Recorded as component / 256 without rounding, about 255.996, so playing it back can restore
    // the full 16-bit value.
    EXPECT_DOUBLE_EQ(red->number, 65535 / 256.0);

    RunOptions replay = WithColours(kForeground, kBackground);
    replay.hasPlayback = true;
    replay.playback = recorded.run.recorded;
    // No settings are passed: the size of -3 and the brightness of 20 must come from the recorded
    // descriptor, as must the colour.
    const EffectRun replayed = RunOk("febrast", input, {}, replay);
    EXPECT_EQ(replayed.output.pixels, recorded.output.pixels);

    // Only the colour played back: the sliders keep their stored values and the run succeeds.
    const EffectRun colourOnly =
        RunOk("febrast", input, {}, WithGlowColour(WithColours(kForeground, kBackground), kBlueGlow));
    EXPECT_EQ(colourOnly.output.pixels,
              ModelFebrast(input, FebrastSettings{}, kBlueGlow, kForeground, kBackground).pixels);
}

// ---- shared by the relief effects: gradient pairs and the light ramp -------------------------

struct Pairs {
    // Holds coordinates, not brightness: for each pixel the position that it will be looked up at.
    // Both planes have the size of the image.
    Plane x, y;
};

// One pair per pixel from the pixel, its left neighbour and the pixel below (mirrored): its own
// coordinates where they are equal, else the offset tables by the difference.
Pairs GradientPairs(const Plane& p, const int16_t* tableX, const int16_t* tableY)
{
    Pairs out{Plane(p.width, p.height), Plane(p.width, p.height)};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int c = p.At(x, y), left = p.Mirrored(x - 1, y), below = p.Mirrored(x, y + 1);
            // A difference lies in -255 to 255, and adding 255 makes it an index of 0 to 510.
            // Equal neighbours bypass the table, so flat areas keep their own position.
            out.x.At(x, y) = c == left ? x : tableX[c - left + 255];
            out.y.At(x, y) = c == below ? y : tableY[c - below + 255];
        }
    return out;
}

// Averages the two coordinates separately. Called twice by the models, it smooths the displacement
// and so rounds the relief; n = 1 changes nothing.
Pairs PairMean(const Pairs& p, int n)
{
    return {BoxMean(p.x, n, n), BoxMean(p.y, n, n)};
}

// The light ramp of type 0-7 over an a x b area at each pair, folded into the area.
Plane Ramp(const Pairs& p, int type, int a, int b)
{
    Plane out(p.x.width, p.x.height);
    const int c = a + b;
    for (size_t i = 0; i < out.v.size(); ++i) {
        // Displaced coordinates can lie beyond the area, so they are folded back before they enter
        // the ramp formulas.
        const int x = lc::shell::MirrorModulo(static_cast<uint16_t>(p.x.v[i]), static_cast<uint16_t>(a));
        const int y = lc::shell::MirrorModulo(static_cast<uint16_t>(p.y.v[i]), static_cast<uint16_t>(b));
        // The light side turns clockwise with the type: 0 is brightest at the top, 1 at the top
        // right, 2 at the right, and so on to 7 at the top left. Straight ramps divide by one
        // side, diagonal ones by the sum of both.
        const int values[8] = {255 * (b - y) / b,     255 * (x + b - y) / c, 255 * x / a,
                               255 * (x + y) / c,     255 * y / b,           255 * (y + a - x) / c,
                               255 * (a - x) / a,     255 * (a + b - y - x) / c};
        // Keeps the low byte, so a value beyond 255 would wrap instead of being capped.
        out.v[i] = values[type] & 0xFF;
    }
    return out;
}

// 511 entries cover the differences -255 to 255. Width and height are the area that the tables
// were built for, and the ramp has to use the same ones.
struct OffsetTables {
    int16_t x[511];
    int16_t y[511];
    int width, height;
};

OffsetTables OffsetsFor(int width, int height, int smallest)
{
    OffsetTables t;
    // A floor of 256 keeps the ramp equally gentle on small images: a 20-pixel selection shows
    // just the first part of it. With 0 the size of the image is used as it is.
    t.width = std::max(smallest, width);
    t.height = std::max(smallest, height);
    // Height comes before width in this call, while the tables follow as x, then y.
    lc::shell::BuildGradientOffsetTables(t.height, t.width, t.x, t.y);
    return t;
}

// Level 255 is the background colour, 0 the foreground (grey: the level itself).
Image FromLevels(const Image& in, const Plane& level, const uint8_t fg[3], const uint8_t bg[3])
{
    Image out = in;
    for (size_t i = 0; i < level.v.size(); ++i) {
        if (in.planes == 1) {
            out.pixels[i] = static_cast<uint8_t>(level.v[i]);
            continue;
        }
        // The weight is inverted because Blend starts from the background: level 255 gives weight
        // 0 and leaves it pure.
        for (int p = 0; p < 3; ++p)
            out.pixels[i * 3 + p] = Blend(bg[p], fg[p], 255 - level.v[i]);
    }
    return out;
}

// ---- dovanit: lit relief --------------------------------------------------------------------

struct DovanitSettings {
    // Detail works in reverse: 15 means a 1 x 1 window, hence no blur, and 1 means 15 x 15.
    int detail = 13;  // Dtl
    int light = 0;    // LghD, index of the direction
    int smooth = 3;   // Smth
    std::vector<std::string> AsKeys() const
    {
        return Keys("Dtl ", detail, "LghD", light, "Smth", smooth);
    }
};

// Blurs the brightness twice, turns its slopes into displaced coordinates, smooths those twice,
// and reads the light ramp there. The image is seen only through its slopes.
Image ModelDovanit(const Image& in, const DovanitSettings& s, const uint8_t fg[3],
                   const uint8_t bg[3])
{
    const int a = 16 - s.detail;
    const Plane grey = BoxMean(BoxMean(BrightnessOf(in, Brightness::Mean), a, a), a, a);
    const OffsetTables t = OffsetsFor(in.width, in.height, 256);
    const Pairs pairs = PairMean(PairMean(GradientPairs(grey, t.x, t.y), s.smooth), s.smooth);
    // Direction 0 is the bottom while ramp type 0 is lit from the top, so the index is turned by
    // half a circle: 0 becomes 4, 2 becomes 6, and 7 becomes 3.
    return FromLevels(in, Ramp(pairs, (s.light + 4) % 8, t.width, t.height), fg, bg);
}

struct DovanitCase {
    PixelMode mode;
    DovanitSettings settings;
    const char* what;
};
const DovanitCase kDovanitCases[] = {
    {PixelMode::Grey, {13, 0, 3}, "grey, defaults"},
    {PixelMode::Rgb, {13, 0, 3}, "RGB, defaults"},
    {PixelMode::Grey, {15, 4, 1}, "no blur, no smoothing, light from the top"},
    {PixelMode::Rgb, {1, 2, 15}, "15 x 15 blurs and smoothing, light from the left"},
    {PixelMode::Grey, {8, 7, 4}, "even windows, light from the bottom right"},
    {PixelMode::Rgb, {6, 5, 6}, "light from the top right"},
    {PixelMode::Grey, {10, 1, 2}, "light from the bottom left"},
    {PixelMode::Grey, {9, 3, 5}, "light from the top left"},
    {PixelMode::Grey, {11, 6, 7}, "light from the right"},
};

TEST(Dovanit, MatchesThePlainModel)
{
    for (const DovanitCase& c : kDovanitCases) {
        SCOPED_TRACE(c.what);
        const Image input = SceneImage(41, 30, c.mode);
        const EffectRun run =
            RunOk("dovanit", input, c.settings.AsKeys(), WithColours(kForeground, kBackground));
        EXPECT_SAME_IMAGE(run.output, ModelDovanit(input, c.settings, kForeground, kBackground));
    }
}

TEST(Dovanit, FlatImageShowsThePlainRamp)
{
    // Without differences (and without smoothing) every pixel keeps its own coordinates, on a
    // ramp 256 wide and high however small the image: light from the bottom is ramp type 4,
    // 255 y / 256; from the top type 0, 255 (256 - y) / 256; from the left type 6,
    // 255 (256 - x) / 256.
    const Image input = SolidImage(20, 12, PixelMode::Grey, 140);
    struct Case { int light; int x; int y; int value; };
    // The products are written out to show the truncation: light 0 in row 11 gives 2805 / 256 =
    // 10. Light 4 in row 0 gives the full 255.
    const Case cases[] = {
        {0, 7, 0, 0},   {0, 7, 11, 255 * 11 / 256}, {4, 7, 0, 255},
        {4, 3, 11, 255 * 245 / 256}, {2, 7, 5, 255 * 249 / 256}, {2, 19, 5, 255 * 237 / 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "light " << c.light << " at " << c.x << "," << c.y);
        const EffectRun run = RunOk("dovanit", input, DovanitSettings{13, c.light, 1}.AsKeys());
        EXPECT_EQ(int(run.output.pixels[static_cast<size_t>(c.y) * 20 + c.x]), c.value);
    }
}

TEST(Dovanit, LightDirectionIsAnEnumeration)
{
    const Image input = SceneImage(24, 20, PixelMode::Grey);
    const EffectRun run = RunOk("dovanit", input, DovanitSettings{12, 6, 2}.AsKeys());
    ASSERT_TRUE(run.run.hasRecorded);
    const lc::filterhost::DescItem* light = run.run.recorded.Find(lc::filter::FourCc("LghD"));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->kind, lc::filterhost::DescKind::Enumerated);
    // Set by index 6 but recorded as the key of that direction, which is what a later playback
    // reads.
    EXPECT_EQ(light->enumValue, lc::filter::FourCc("LDRg"));
    EXPECT_EQ(run.run.recorded.Find(lc::filter::FourCc("Smth"))->integer, 2);
    // An unknown direction key played back reads as the bottom.
    RunOptions options;
    options.hasPlayback = true;
    // Starting from the recorded descriptor keeps detail 12 and smoothing 2, so the comparison run
    // below uses the same two values and differs only in how the direction is given.
    options.playback = run.run.recorded;
    options.playback.Put(lc::filterhost::DescItem::MakeEnumerated(
        lc::filter::FourCc("LghD"), lc::filter::FourCc("LghD"), lc::filter::FourCc("Nope")));
    const EffectRun unknown = RunOk("dovanit", input, {}, options);
    const EffectRun bottom = RunOk("dovanit", input, DovanitSettings{12, 0, 2}.AsKeys());
    EXPECT_EQ(unknown.output.pixels, bottom.output.pixels);
}

// ---- demuvik: moulded relief ----------------------------------------------------------------

struct DemuvikSettings {
    int balance = 20;  // ImgB
    int light = 4;     // LghP, index of the position
    int smooth = 2;    // Smth
    std::vector<std::string> AsKeys() const
    {
        return Keys("ImgB", balance, "LghP", light, "Smth", smooth);
    }
};

// The maximum of each 2 x 2 window: rows y and y + 1, columns x - 1 and x.
Plane Max2x2(const Plane& p)
{
    // A raised pixel also raises its neighbours to the right and above, so shapes grow by one
    // pixel in those two directions.
    Plane out(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            out.At(x, y) = std::max({p.Mirrored(x - 1, y), p.Mirrored(x, y),
                                     p.Mirrored(x - 1, y + 1), p.Mirrored(x, y + 1)});
    return out;
}

// Cuts the image into flat raised shapes by a threshold, softens their borders, lights them as
// dovanit does, and uses the softened shapes a second time as a mask that fades the ramp out
// around them.
Image ModelDemuvik(const Image& in, const DemuvikSettings& s, const uint8_t fg[3],
                   const uint8_t bg[3])
{
    // The float 5.1f lies just below 5.1, so truncation matters: balance 20 gives 101 and not 102,
    // and 50 gives 254, which still leaves levels 254 and 255 raised.
    const int t = static_cast<int>(s.balance * static_cast<double>(5.1f));
    Plane shapes = BoxMean(BrightnessOf(in, Brightness::Mean), s.smooth, s.smooth);
    for (int& v : shapes.v)
        v = v < t ? 0 : 255;
    shapes = BoxMean(BoxMean(Max2x2(shapes), 3, 3), 3, 3);
    // The mask keeps the sharper 3 x 3 softening, and the relief is a further blur of it, so the
    // slopes reach beyond the visible border of a shape.
    const Plane relief = BoxMean(BoxMean(shapes, 5, 5), 5, 5);
    const OffsetTables tables = OffsetsFor(in.width, in.height, 256);
    const Pairs pairs = PairMean(PairMean(GradientPairs(relief, tables.x, tables.y), 5), 5);
    Plane level = Ramp(pairs, (s.light + 4) % 8, tables.width, tables.height);
    for (size_t i = 0; i < level.v.size(); ++i) {
        const int m = shapes.v[i];
        // Blends from the mask's own value toward the ramp by the mask: 0 stays 0, 255 shows the
        // ramp alone, and a mask of 128 with a ramp of 200 gives 41856 / 255 = 164.
        level.v[i] = (m * (255 - m) + level.v[i] * m) / 255;
    }
    return FromLevels(in, level, fg, bg);
}

struct DemuvikCase {
    PixelMode mode;
    DemuvikSettings settings;
    const char* what;
};
const DemuvikCase kDemuvikCases[] = {
    {PixelMode::Grey, {20, 4, 2}, "grey, defaults"},
    {PixelMode::Rgb, {20, 4, 2}, "RGB, defaults"},
    {PixelMode::Grey, {0, 0, 1}, "balance 0: one raised shape, light from the bottom"},
    {PixelMode::Rgb, {50, 6, 15}, "balance 50: only the lightest levels, widest smoothing"},
    {PixelMode::Grey, {33, 1, 7}, "light from the bottom left"},
    {PixelMode::Rgb, {12, 7, 4}, "light from the bottom right"},
};

TEST(Demuvik, MatchesThePlainModel)
{
    for (const DemuvikCase& c : kDemuvikCases) {
        SCOPED_TRACE(c.what);
        const Image input = SceneImage(37, 29, c.mode);
        const EffectRun run =
            RunOk("demuvik", input, c.settings.AsKeys(), WithColours(kForeground, kBackground));
        EXPECT_SAME_IMAGE(run.output, ModelDemuvik(input, c.settings, kForeground, kBackground));
    }
}

TEST(Demuvik, BalanceZeroIsThePlainRampOverAllOfTheImage)
{
    // Every level reaches t = 0, so the whole image is one flat shape of 255: the ramp itself,
    // lit from the top (type 0: 255 (256 - y) / 256). Rows 4 to 9 lie farther from the edges
    // than the two 5 x 5 pair means reach, so each keeps its own row.
    const Image input = SceneImage(20, 14, PixelMode::Grey);
    const EffectRun run = RunOk("demuvik", input, DemuvikSettings{0, 4, 3}.AsKeys());
    // Two 5 x 5 means reach 4 rows, so rows 4 to 9 of 14 average nothing but unmirrored rows. A
    // symmetric window over consecutive row numbers gives back the row itself.
    for (int y = 4; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(int(run.output.pixels[static_cast<size_t>(y) * 20 + x]),
                      255 * (256 - y) / 256)
                << x << "," << y;
}

TEST(Demuvik, UnknownLightKeyMeansTheTop)
{
    const Image input = SceneImage(24, 20, PixelMode::Rgb);
    const EffectRun top = RunOk("demuvik", input, DemuvikSettings{20, 4, 2}.AsKeys(),
                                WithColours(kForeground, kBackground));
    ASSERT_TRUE(top.run.hasRecorded);
    const lc::filterhost::DescItem* light = top.run.recorded.Find(lc::filter::FourCc("LghP"));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->enumValue, lc::filter::FourCc("LPTp"));
    RunOptions options = WithColours(kForeground, kBackground);
    options.hasPlayback = true;
    options.playback = top.run.recorded;
    // An unreadable key falls back to index 4, the default of this effect, where dovanit falls
    // back to its index 0.
    options.playback.Put(lc::filterhost::DescItem::MakeEnumerated(
        lc::filter::FourCc("LghP"), lc::filter::FourCc("LghP"), lc::filter::FourCc("Nope")));
    const EffectRun unknown = RunOk("demuvik", input, {}, options);
    EXPECT_EQ(unknown.output.pixels, top.output.pixels);
}

// ---- wasolin: polished metal ----------------------------------------------------------------

struct WasolinSettings {
    int detail = 4;  // Dtl
    int smooth = 7;  // Smth
    std::vector<std::string> AsKeys() const { return Keys("Dtl ", detail, "Smth", smooth); }
};

// A coordinate above the last index n - 1 bounces back and forth; a negative one becomes 0.
int Bounce(int v, int n)
{
    // The test for n < 2 also protects the division below, which would otherwise divide by 0 for a
    // single row or column.
    if (v < 0 || n < 2)
        return 0;
    if (v <= n - 1)
        return v;
    // The path repeats every 2(n - 1) steps. For n = 5, coordinate 5 gives q = 1 and r = 1 and
    // comes back to 3; coordinate 9 gives q = 2 and r = 1 and is 1 again.
    const int q = v / (n - 1), r = v % (n - 1);
    return q % 2 == 0 ? r : n - 1 - r;
}

// Uses the slopes of the blurred image to decide where to read that same image again, so the
// result is a distorted copy of the blur and not a light ramp.
Image ModelWasolin(const Image& in, const WasolinSettings& s)
{
    const int s1 = 15 - s.detail, s2 = 5 + s.smooth;
    const Plane blurred = BoxMean(BoxMean(BrightnessOf(in, Brightness::Mean), s1, s1), s1, s1);
    int16_t tableX[511], tableY[511];
    // Built for the real size of the image, without the floor of 256, because the coordinates
    // address pixels here.
    lc::shell::BuildGradientOffsetTables(in.height, in.width, tableX, tableY);
    Pairs pairs{Plane(in.width, in.height), Plane(in.width, in.height)};
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const int c = blurred.At(x, y);
            // Compares with the right neighbour, where GradientPairs uses the left one; this is
            // why the loop is written out again.
            const int right = blurred.Mirrored(x + 1, y), below = blurred.Mirrored(x, y + 1);
            pairs.x.At(x, y) = c == right ? x : tableX[c - right + 255];
            pairs.y.At(x, y) = c == below ? y : tableY[c - below + 255];
        }
    pairs = PairMean(PairMean(pairs, s2), s2);
    Image out = in;
    for (size_t i = 0; i < blurred.v.size(); ++i) {
        // Smoothed coordinates can still fall outside the image, and Bounce brings them back to a
        // valid index. The one value goes to each plane, which makes an RGB result grey.
        const int value = blurred.At(Bounce(pairs.x.v[i], in.width), Bounce(pairs.y.v[i], in.height));
        for (int p = 0; p < in.planes; ++p)
            out.pixels[i * in.planes + p] = static_cast<uint8_t>(value);
    }
    return out;
}

struct WasolinCase {
    PixelMode mode;
    WasolinSettings settings;
    const char* what;
};
const WasolinCase kWasolinCases[] = {
    {PixelMode::Grey, {4, 7}, "grey, defaults"},
    {PixelMode::Rgb, {4, 7}, "RGB, defaults: grey planes"},
    {PixelMode::Grey, {10, 0}, "finest relief (5 x 5), least smoothing (5 x 5)"},
    {PixelMode::Rgb, {0, 10}, "coarsest relief (15 x 15), most smoothing (15 x 15)"},
    {PixelMode::Grey, {3, 2}, "even windows (12 and 7)"},
};

TEST(Wasolin, MatchesThePlainModel)
{
    for (const WasolinCase& c : kWasolinCases) {
        SCOPED_TRACE(c.what);
        const Image input = SceneImage(43, 31, c.mode);
        const EffectRun run = RunOk("wasolin", input, c.settings.AsKeys());
        EXPECT_SAME_IMAGE(run.output, ModelWasolin(input, c.settings));
    }
}

TEST(Wasolin, FlatImageStaysFlatAndRgbComesOutGrey)
{
    const Image flat = SolidImage(16, 12, PixelMode::Rgb, 93);
    EffectRun run = RunOk("wasolin", flat, {});
    // Wherever a pixel is read from, a flat image holds 93 there, so displacement cannot show.
    EXPECT_EQ(run.output.pixels, flat.pixels);
    const Image input = SceneImage(30, 20, PixelMode::Rgb);
    run = RunOk("wasolin", input, {});
    for (size_t i = 0; i < run.output.pixels.size(); i += 3) {
        ASSERT_EQ(run.output.pixels[i], run.output.pixels[i + 1]) << i;
        ASSERT_EQ(run.output.pixels[i], run.output.pixels[i + 2]) << i;
    }
}

TEST(Wasolin, EstimatesTheWholeImage)
{
    // 20 x 20 grey, s1 = 11, s2 = 12: 2 x 11 x 31 + 2 x 12 x 92 + 30 x 20 + 80 + 4 = 3574.
    const Image input = MakeImage(20, 20, PixelMode::Grey);
    const EffectRun run = RunOk("wasolin", input, {});
    EXPECT_EQ(run.run.bufferSpace, 3574);
}

// ---- nuderak: shiny film highlight ----------------------------------------------------------

struct NuderakSettings {
    int strength = 15;  // HghS
    int detail = 9;     // Dtl
    int smooth = 7;     // Smth
    std::vector<std::string> AsKeys() const
    {
        return Keys("HghS", strength, "Dtl ", detail, "Smth", smooth);
    }
};

// The centred octagonal spot of an a x b area at a position reflected into it.
int Highlight(int x, int y, int a, int b)
{
    // Folds against the last index, a - 1 and b - 1, where Ramp folds against the full size. Both
    // sides must be at least 2, or the reach below would be 0.
    x = lc::shell::MirrorModulo(static_cast<uint16_t>(x), static_cast<uint16_t>(a - 1));
    y = lc::shell::MirrorModulo(static_cast<uint16_t>(y), static_cast<uint16_t>(b - 1));
    const int cx = a / 2, cy = b / 2, reach = std::min(cx, cy);
    const int gx = std::abs(x - cx), gy = std::abs(y - cy);
    // The distance is the larger offset plus half the smaller, which makes the octagon. In a 20 x
    // 16 area the centre is 10, 8 and the reach 8: at 14, 8 the level is 255 - 127 = 128, at 14,
    // 12 it is 255 - 191 = 64.
    return std::max(0, 255 + 255 * (std::min(gx, gy) / 2 - gx - gy) / reach);
}

// Finds displaced positions as the relief effects do, but reads a centred bright spot there and
// mixes it over the untouched input, so the picture stays visible under the highlight.
Image ModelNuderak(const Image& in, const NuderakSettings& s)
{
    const int s1 = 16 - s.detail;
    const Plane relief = BoxMean(BoxMean(BrightnessOf(in, Brightness::Mean), s1, s1), s1, s1);
    const OffsetTables tables = OffsetsFor(in.width, in.height, 0);
    const Pairs pairs =
        PairMean(PairMean(GradientPairs(relief, tables.x, tables.y), s.smooth), s.smooth);
    // Strength 15 gives 191 and strength 20 gives 255, the full weight.
    const int k = static_cast<int>(255 * (s.strength * static_cast<double>(0.05f)));
    Image out = in;
    for (size_t i = 0; i < relief.v.size(); ++i) {
        const int h = Highlight(pairs.x.v[i], pairs.y.v[i], in.width, in.height);
        // The highlight's level is also its own weight, so its dim parts are fainter still: at
        // strength 15 a level of 128 gets a weight of 191 x 128 / 255 = 95. Where the level is 0
        // the input passes unchanged.
        const int w = k * h / 255;
        for (int p = 0; p < in.planes; ++p) {
            uint8_t& o = out.pixels[i * in.planes + p];
            o = static_cast<uint8_t>((h * w + o * (255 - w)) / 255);
        }
    }
    return out;
}

struct NuderakCase {
    PixelMode mode;
    NuderakSettings settings;
    const char* what;
};
const NuderakCase kNuderakCases[] = {
    {PixelMode::Grey, {15, 9, 7}, "grey, defaults"},
    {PixelMode::Rgb, {15, 9, 7}, "RGB, defaults"},
    {PixelMode::Grey, {20, 15, 1}, "full strength, no blur, no smoothing"},
    {PixelMode::Rgb, {7, 1, 15}, "15 x 15 relief and smoothing"},
    {PixelMode::Grey, {11, 4, 6}, "even windows"},
};

TEST(Nuderak, MatchesThePlainModel)
{
    for (const NuderakCase& c : kNuderakCases) {
        SCOPED_TRACE(c.what);
        const Image input = SceneImage(39, 33, c.mode);
        const EffectRun run = RunOk("nuderak", input, c.settings.AsKeys());
        EXPECT_SAME_IMAGE(run.output, ModelNuderak(input, c.settings));
    }
}

TEST(Nuderak, EdgeSettings)
{
    const Image input = SceneImage(30, 24, PixelMode::Rgb);
    // Strength 0: the weight is 0 and the image passes unchanged.
    EffectRun run = RunOk("nuderak", input, NuderakSettings{0, 9, 7}.AsKeys());
    EXPECT_EQ(run.output.pixels, input.pixels);
    // A flat black image at full strength shows the spot itself: 255 at the centre, fading
    // toward the edges (no smoothing, so every pixel keeps its own position).
    const Image black = SolidImage(20, 16, PixelMode::Grey, 0);
    run = RunOk("nuderak", black, NuderakSettings{20, 9, 1}.AsKeys());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            const int h = Highlight(x, y, 20, 16);
            // On black at full strength the weight equals h, so the blend reduces to h x h / 255.
            // The relief blur of detail 9 has no influence on a flat image.
            ASSERT_EQ(int(run.output.pixels[static_cast<size_t>(y) * 20 + x]), h * h / 255)
                << x << "," << y;
        }
    EXPECT_EQ(run.output.pixels[static_cast<size_t>(8) * 20 + 10], 255);
}

// ---- all of the group ------------------------------------------------------------------------

struct SelectionCase {
    // The models listed here draw no random numbers, so the test can compare without seeding. That
    // would not do for kalvuro, which has no row in the table.
    const char* effect;
    Image (*model)(const Image&);
};
// Each {} stands for the default settings of the effect, matching a run that is given none. The
// lambdas capture nothing, which lets them convert to plain function pointers.
const SelectionCase kSelectionCases[] = {
    {"lindamu", [](const Image& in) { return ModelLindamu(in, {}); }},
    {"rindovel", [](const Image& in) { return ModelRindovel(in, {}, kForeground, kBackground); }},
    {"febrast",
     [](const Image& in) { return ModelFebrast(in, {}, kBlueGlow, kForeground, kBackground); }},
    {"dovanit", [](const Image& in) { return ModelDovanit(in, {}, kForeground, kBackground); }},
    {"demuvik", [](const Image& in) { return ModelDemuvik(in, {}, kForeground, kBackground); }},
    {"wasolin", [](const Image& in) { return ModelWasolin(in, {}); }},
    {"nuderak", [](const Image& in) { return ModelNuderak(in, {}); }},
};

TEST(LightEffects, FilterOnlyTheSelection)
{
    // Every position, ramp and offset table is taken from the selection, so the selected part
    // comes out as the whole effect over the cropped image, and nothing outside it changes.
    const Image input = SceneImage(48, 40, PixelMode::Rgb);
    RunOptions options = WithColours(kForeground, kBackground);
    options.hasSelection = true;
    options.selection.top = 5;
    options.selection.left = 7;
    // Bottom and right are exclusive: rows 5 to 35 and columns 7 to 39 are selected, a crop of 33
    // x 31. Both sides stay above the 26 that rindovel needs.
    options.selection.bottom = 36;
    options.selection.right = 40;
    const Image crop = CropImage(input, 7, 5, 33, 31);
    for (const SelectionCase& c : kSelectionCases) {
        SCOPED_TRACE(c.effect);
        const EffectRun run = RunOk(c.effect, input, {}, options);
        ASSERT_EQ(run.output.pixels.size(), input.pixels.size());
        const Image want = c.model(crop);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x)
                for (int p = 0; p < 3; ++p) {
                    const size_t i = (static_cast<size_t>(y) * 48 + x) * 3 + p;
                    const bool inside = y >= 5 && y < 36 && x >= 7 && x < 40;
                    const uint8_t expected =
                        inside ? want.pixels[(static_cast<size_t>(y - 5) * 33 + (x - 7)) * 3 + p]
                               : input.pixels[i];
                    ASSERT_EQ(int(run.output.pixels[i]), int(expected))
                        << x << "," << y << " plane " << p;
                }
    }
}

struct PinCase {
    const char* effect;
    // Settings with at least one value outside its slider's range; `ends` holds the same settings
    // with those values moved to the nearest end.
    std::vector<std::string> beyond;
    std::vector<std::string> ends;
};

TEST(LightEffects, PlayedBackValuesArePinnedToTheirRanges)
{
    const PinCase cases[] = {
        {"lindamu", {"EdgT=40", "EdgI=-3", "Pstr=9"}, {"EdgT=10", "EdgI=0", "Pstr=6"}},
        {"rindovel", {"Dtl =0", "Drkn=99"}, {"Dtl =1", "Drkn=50"}},
        {"kalvuro", {"Grns=0", "GlwA=50", "ClrA=-1"}, {"Grns=0", "GlwA=20", "ClrA=0"}},
        {"febrast", {"Sz  =-90", "Brgh=70"}, {"Sz  =-24", "Brgh=50"}},
        {"dovanit", {"Dtl =30", "LghD=3", "Smth=0"}, {"Dtl =15", "LghD=3", "Smth=1"}},
        {"demuvik", {"ImgB=-5", "LghP=5", "Smth=16"}, {"ImgB=0", "LghP=5", "Smth=15"}},
        {"wasolin", {"Dtl =11", "Smth=-2"}, {"Dtl =10", "Smth=0"}},
        {"nuderak", {"HghS=21", "Dtl =0", "Smth=99"}, {"HghS=20", "Dtl =1", "Smth=15"}},
    };
    const Image input = SceneImage(50, 50, PixelMode::Rgb);
    const RunOptions options = WithColours(kForeground, kBackground);
    for (const PinCase& c : cases) {
        SCOPED_TRACE(c.effect);
        // Seeded before each of the three runs, because kalvuro draws from the generator and a
        // different starting point could hide or fake a difference.
        CrtSrand(5);
        const EffectRun beyond = RunOk(c.effect, input, c.beyond, options);
        CrtSrand(5);
        const EffectRun ends = RunOk(c.effect, input, c.ends, options);
        EXPECT_EQ(beyond.output.pixels, ends.output.pixels);
        // The values used are the ones recorded, and playing them back gives the same image.
        ASSERT_TRUE(beyond.run.hasRecorded);
        RunOptions replay = options;
        replay.hasPlayback = true;
        replay.playback = beyond.run.recorded;
        CrtSrand(5);
        const EffectRun replayed = RunOk(c.effect, input, {}, replay);
        EXPECT_EQ(replayed.output.pixels, ends.output.pixels);
        // Equal images alone would not show what was recorded; this proves that the pinned values
        // were written and not the ones asked for.
        EXPECT_EQ(replayed.run.recorded, ends.run.recorded);
    }
}

TEST(LightEffects, GreyAndRgbRunsKeepTheirSize)
{
    const char* const effects[] = {"lindamu", "rindovel", "kalvuro", "febrast",
                                   "dovanit", "demuvik", "wasolin", "nuderak"};
    for (const char* effect : effects)
        for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
            SCOPED_TRACE(testing::Message() << effect << (mode == PixelMode::Rgb ? " RGB" : " grey"));
            const Image input = MakeImage(64, 48, mode);
            const EffectRun run = RunOk(effect, input, {}, WithColours(kForeground, kBackground));
            EXPECT_EQ(run.output.width, 64);
            EXPECT_EQ(run.output.height, 48);
            EXPECT_EQ(run.output.planes, input.planes);
            // Catches an effect that reports success without having changed anything.
            EXPECT_NE(run.output.pixels, input.pixels);
        }
}

TEST(LightEffects, EveryFailedAllocationIsCleanedUp)
{
    // Fail the Nth global allocation of a run until a run gets through: a failed run reports
    // memory (or the message it showed), leaves the image alone when it fails before writing,
    // and frees all it had; a run that succeeds gives the normal output.
    const char* const effects[] = {"lindamu", "rindovel", "kalvuro", "febrast",
                                   "dovanit", "demuvik", "wasolin", "nuderak"};
    const Image input = SceneImage(30, 28, PixelMode::Rgb);
    const RunOptions options = WithColours(kForeground, kBackground);
    for (const char* effect : effects) {
        SCOPED_TRACE(effect);
        CrtSrand(3);
        const size_t before = lc::win::GlobalBlockCount();
        const EffectRun reference = RunOk(effect, input, {}, options);
        // The blocks that a normal run leaves allocated. They are the allowance for the failing
        // runs, which may keep no more than that.
        const size_t kept = lc::win::GlobalBlockCount() - before;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            CrtSrand(3);
            const size_t start = lc::win::GlobalBlockCount();
            // Fails just the nth allocation and lets later ones succeed, so the clean-up after
            // each single failure point is exercised in turn.
            lc::win::GlobalAllocFaults().Arm(n, lc::FaultRepeat::Once);
            const EffectRun run = RunEffect(effect, input, {}, options);
            const int injected = lc::win::GlobalAllocFaults().Disarm();
            ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
            EXPECT_LE(lc::win::GlobalBlockCount() - start, kept);
            // A run can swallow the failure and still succeed; its image then has to equal the
            // reference, which is comparable because both were seeded with 3.
            if (run.result == 0) {
                EXPECT_EQ(run.output.pixels, reference.output.pixels);
            } else {
                EXPECT_TRUE(run.result == -108 || run.result == 1) << run.result;
            }
            // No progress call means that the run failed before its first rows were done, so the
            // image must be unchanged. Later failures may leave part of the output written.
            if (run.result == -108 && run.run.continueCalls == 0) {
                EXPECT_EQ(run.output.pixels, input.pixels);
            }
            // Nothing injected means that the run made fewer than n allocations, so each failure
            // point has been tried. This is the only regular way out of the loop.
            if (injected == 0) {
                EXPECT_GT(n, 5) << "every run allocates its rows one by one";
                break;
            }
        }
    }
}

TEST(LightEffects, ProgressCountsEveryPassAndAnAbortStops)
{
    struct Case {
        const char* effect;
        PixelMode mode;
        int passes;
        int lastShown;  // rows shown at the last report, below the total when it comes first
    };
    // Just above the minimum of 26 rows that rindovel needs.
    const int rows = 27;
    // The total counts the rows of every pass, so it shows how often an effect goes over the
    // image: lindamu needs a third pass for RGB, and wasolin makes two even in grey.
    const Case cases[] = {
        {"lindamu", PixelMode::Grey, 2, 2 * rows}, {"lindamu", PixelMode::Rgb, 3, 3 * rows},
        {"rindovel", PixelMode::Rgb, 1, rows},     {"kalvuro", PixelMode::Rgb, 1, rows},
        {"febrast", PixelMode::Rgb, 1, rows},      {"dovanit", PixelMode::Rgb, 1, rows - 1},
        {"demuvik", PixelMode::Rgb, 1, rows},      {"wasolin", PixelMode::Grey, 2, 2 * rows},
        {"nuderak", PixelMode::Rgb, 1, rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.effect << " planes " << int(c.mode));
        const Image input = SceneImage(30, rows, c.mode);
        EffectRun run = RunOk(c.effect, input, {}, WithColours(kForeground, kBackground));
        // A reference into the host's current record, so it is read completely before the next run
        // is started.
        const auto& progress = lc::filterhost::CurrentHostRecord().progress;
        ASSERT_FALSE(progress.empty());
        for (const lc::filterhost::ProgressCall& call : progress)
            ASSERT_EQ(call.total, c.passes * rows);
        EXPECT_EQ(progress.back().done, c.lastShown);

        // Three continue calls are answered with yes and the fourth stops the run, hence the count
        // of 4 and the result 1 below.
        lc::filterhost::CurrentHostScript().abortAfter = 3;
        run = RunEffect(c.effect, input, {}, WithColours(kForeground, kBackground));
        // The script is global; without the reset the next case's normal run would be aborted as
        // well.
        lc::filterhost::ResetHostScript();
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(run.run.continueCalls, 4);
    }
}

// ---- one picture of each effect for looking at ---------------------------------------------

TEST(LightEffects, WritesPicturesForLooking)
{
    const Image scene = SceneImage(160, 120, PixelMode::Rgb);
    KeepForLooking("light-input", scene);
    struct Look { const char* effect; std::vector<std::string> settings; };
    const Look looks[] = {
        {"lindamu", {}},
        {"rindovel", {}},
        {"kalvuro", {}},
        {"febrast", {}},
        {"dovanit", {}},
        {"demuvik", {}},
        {"wasolin", {}},
        {"nuderak", {}},
    };
    // Checks no more than success and size. The generator is not seeded, so kalvuro's grain
    // depends on what was drawn before.
    for (const Look& look : looks) {
        SCOPED_TRACE(look.effect);
        const EffectRun run =
            RunOk(look.effect, scene, look.settings, WithColours(kForeground, kBackground));
        ASSERT_EQ(run.output.pixels.size(), scene.pixels.size());
        KeepForLooking(look.effect, run.output);
    }
}

}  // namespace
