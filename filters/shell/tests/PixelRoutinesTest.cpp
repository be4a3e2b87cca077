// Tests of the row routines against plain references written from each routine's formula:
// loops with ordinary division and named neighbours, no tables of our own making.
#include "filters/shell/PixelRoutines.h"

#include "platform/crt/Rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace lc::shell {
namespace {

using Bytes = std::vector<uint8_t>;

// A small deterministic byte source for test data (independent of the C run-time generator).
struct TestNoise {
    // The seed fixes the whole sequence, so a failing case comes back with the same bytes on the
    // next run. Tests give different seeds to cases that should not share data.
    uint32_t state;
    // Advances the state modulo 2^32 by unsigned wraparound, then returns its top byte, because
    // the low bits of such a generator repeat after short periods. From state 1 the next state is
    // 1015568748 and the byte is 60.
    uint8_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    }
    // Draws continue from the previous row, so rows taken one after another differ. Inside a
    // braced initializer list the calls run left to right, which keeps the three image rows
    // reproducible.
    Bytes Row(size_t n)
    {
        Bytes r(n);
        for (uint8_t& b : r)
            b = Next();
        return r;
    }
};

// Three image rows of width x planes as a 3-row ring whose output counter has just advanced
// past `out`: ring slot (r - top) mod 3 holds row r, each padded by one mirrored pixel.
struct Ring3 {
    // Owns the padded rows in ring order. The addresses in ptr lead into these vectors, so use a
    // Ring3 where it was built: the ptr of a copy would still lead into the vectors of the
    // original.
    std::array<Bytes, 3> rows;
    // Indexed by ring slot, not by north, centre and south. An entry points at the left padding
    // pixel, so image pixel 0 starts planes bytes further on.
    std::array<uint8_t*, 3> ptr{};
    lc::filter::FilterRect rect{};
    int32_t nextOut = 0;

    // image holds the north, centre and south rows of output row out, in that order and without
    // padding. The width must be at least 2, since the mirrored padding is taken from pixel 1 and
    // pixel width - 2.
    Ring3(const std::array<Bytes, 3>& image, int32_t width, int32_t planes, int32_t top,
          int32_t out)
    {
        // Just top and bottom are set; the other members stay zero. The 100 rows leave room for
        // the output rows used in the tests, which lie at most five rows below top.
        rect.top = static_cast<int16_t>(top);
        rect.bottom = static_cast<int16_t>(top + 100);
        nextOut = out + 1;
        for (int32_t k = 0; k < 3; ++k) {
            // With top 10 and out 10 the rows are 9, 10 and 11, and they land in slots 2, 0 and 1.
            const int32_t r = out - 1 + k;  // north, centre, south
            // The remainder takes the sign of the dividend, so the row above top gives -1. Adding
            // 3 turns that into slot 2, where an unadjusted value would index before the array.
            int32_t slot = (r - top) % 3;
            if (slot < 0)
                slot += 3;
            Bytes padded(static_cast<size_t>((width + 2) * planes));
            std::copy(image[k].begin(), image[k].end(), padded.begin() + planes);
            // Plane by plane, the left padding takes pixel 1 and the right padding takes pixel
            // width - 2. With width 9, padded pixel 10 is a copy of image pixel 7, the same pixel
            // At gives for x = 9.
            for (int32_t p = 0; p < planes; ++p) {
                padded[p] = image[k][planes + p];
                padded[(width + 1) * planes + p] = image[k][(width - 2) * planes + p];
            }
            rows[slot] = padded;
        }
        // Addresses are taken after the last assignment to rows, because assigning a vector can
        // replace its buffer.
        for (int32_t k = 0; k < 3; ++k)
            ptr[k] = rows[k].data();
    }
};

// Pixel (x + dx, y) of an unpadded image row with the edge pixel mirrored, not repeated.
int32_t At(const Bytes& row, int32_t width, int32_t planes, int32_t x, int32_t plane)
{
    // Reflects about pixel 0, so -1 becomes 1. One reflection is enough, as callers step at most
    // one pixel outside the row.
    if (x < 0)
        x = -x;
    // Reflects about the last pixel: with width 9, x = 9 becomes 16 - 9 = 7. This has to agree
    // with the padding built by Ring3, or the expected edge pixels would differ from what the
    // routines read.
    if (x >= width)
        x = 2 * (width - 1) - x;
    return row[x * planes + plane];
}

// ---- Relief ---------------------------------------------------------------------------------

struct ReliefCase {
    // The number handed to the relief routines; 1 to 8 are the valid ones.
    int32_t direction;
    const char* lit;     // the three lit neighbours, by compass name
    const char* shaded;  // the three shaded ones
};
// Directions four apart are opposites: 5 to 8 repeat 1 to 4 with the lit and shaded groups
// exchanged. The order of names within a group does not matter, since they are summed.
constexpr ReliefCase kReliefCases[] = {
    {1, "NW N NE", "SW S SE"}, {2, "N NE E", "W SW S"},  {3, "NE E SE", "NW W SW"},
    {4, "E S SE", "NW N W"},   {5, "SW S SE", "NW N NE"}, {6, "W SW S", "N NE E"},
    {7, "NW W SW", "NE E SE"}, {8, "NW N W", "E S SE"},
};

// Turns a compass name into an offset by looking for its letters, so NE gives dy = -1 and dx = 1.
// A letter that is absent leaves that offset at 0, which makes N the pixel straight above.
int32_t Neighbour(const std::array<Bytes, 3>& image, int32_t width, int32_t planes,
                  const std::string& name, int32_t x, int32_t plane)
{
    int32_t dy = 0, dx = 0;
    if (name.find('N') != std::string::npos) dy = -1;
    if (name.find('S') != std::string::npos) dy = 1;
    if (name.find('W') != std::string::npos) dx = -1;
    if (name.find('E') != std::string::npos) dx = 1;
    // Adding 1 maps dy of -1, 0 and 1 to the north, centre and south rows. At takes care of x + dx
    // falling outside the row.
    return At(image[dy + 1], width, planes, x + dx, plane);
}

// Splits the names at single spaces and adds up the neighbours. Three bytes add up to at most 765,
// the last index of a table with 766 entries.
int32_t SumOf(const std::array<Bytes, 3>& image, int32_t width, int32_t planes,
              const char* names, int32_t x, int32_t plane)
{
    int32_t sum = 0;
    size_t start = 0;
    const std::string all = names;
    while (start < all.size()) {
        size_t end = all.find(' ', start);
        // The last name has no space after it, so it runs to the end of the string. start then
        // becomes size + 1 and the loop ends.
        if (end == std::string::npos)
            end = all.size();
        sum += Neighbour(image, width, planes, all.substr(start, end - start), x, plane);
        start = end + 1;
    }
    return sum;
}

// The expected value is the centre pixel plus the scaled lit sum minus the scaled shaded sum, held
// to 0..255. It is computed from the unpadded image, so the ring and its padding are tested along
// with the arithmetic.
TEST(ReliefRoutines, EmbossRowsLightsEachDirectionFromItsGroups)
{
    const int32_t width = 9;
    std::vector<uint16_t> table(kTable766);
    // 1.5 has an exact single-precision value, so the plain 1.5 in the expected formula is the
    // same factor.
    BuildScaleTable766(static_cast<double>(1.5f), table.data());
    for (int32_t planes : {1, 3}) {
        TestNoise noise{static_cast<uint32_t>(planes)};
        const std::array<Bytes, 3> image = {noise.Row(width * planes), noise.Row(width * planes),
                                            noise.Row(width * planes)};
        // Each output row of a ring sees its centre in a different slot.
        for (int32_t out : {10, 11, 12}) {
            Ring3 ring(image, width, planes, 10, out);
            for (const ReliefCase& c : kReliefCases) {
                SCOPED_TRACE(testing::Message() << "planes " << planes << " direction "
                                                << c.direction << " row " << out);
                // The 0xEE filling makes a byte the routine fails to write likely to show up as a
                // mismatch.
                Bytes got(width * planes, 0xEE);
                EmbossRows(c.direction, table.data(), width, planes, ring.rect, ring.nextOut,
                           got.data(), ring.ptr.data());
                for (int32_t x = 0; x < width; ++x)
                    for (int32_t p = 0; p < planes; ++p) {
                        // The two groups are rounded separately, as two table lookups would do it.
                        // Sums of 100 and 99 give 150 - 149 = 1, while rounding 1.5 * (100 - 99)
                        // once would give 2. The clamp comes last, after the centre has been
                        // added.
                        const int32_t want = std::clamp(
                            static_cast<int32_t>(std::floor(
                                1.5 * SumOf(image, width, planes, c.lit, x, p) + 0.5)) +
                                image[1][x * planes + p] -
                                static_cast<int32_t>(std::floor(
                                    1.5 * SumOf(image, width, planes, c.shaded, x, p) + 0.5)),
                            0, 255);
                        ASSERT_EQ(got[x * planes + p], want) << "x " << x << " plane " << p;
                    }
            }
        }
    }
}

// A direction outside 1 to 8 must leave the output row as it was. Both routines get the same
// buffer, so it is compared after the first call as well as after the second.
TEST(ReliefRoutines, InvalidDirectionWritesNothing)
{
    const int32_t width = 5;
    std::vector<uint16_t> table(kTable766);
    BuildScaleTable766(1.0, table.data());
    TestNoise noise{7};
    const std::array<Bytes, 3> image = {noise.Row(width), noise.Row(width), noise.Row(width)};
    Ring3 ring(image, width, 1, 0, 1);
    const Bytes grey = noise.Row(width);
    // Covers the values next to the valid range on both sides, a negative one and one far beyond.
    for (int32_t direction : {0, 9, -1, 100}) {
        SCOPED_TRACE(direction);
        Bytes out(width, 0xEE);
        EmbossRows(direction, table.data(), width, 1, ring.rect, ring.nextOut, out.data(),
                   ring.ptr.data());
        EXPECT_EQ(out, Bytes(width, 0xEE));
        ApplyTextureRelief(direction, table.data(), width, 1, ring.rect, ring.nextOut,
                           out.data(), ring.ptr.data(), grey.data());
        EXPECT_EQ(out, Bytes(width, 0xEE));
    }
}

// The ring holds a texture with one plane while the image row has three. The relief at x is worked
// out once from the texture and added to all three planes of pixel x.
TEST(ReliefRoutines, TextureReliefLightsEveryPlaneOfThePixel)
{
    const int32_t width = 7;
    std::vector<uint16_t> table(kTable766);
    BuildScaleTable766(static_cast<double>(0.4f), table.data());
    TestNoise noise{11};
    const std::array<Bytes, 3> texture = {noise.Row(width), noise.Row(width), noise.Row(width)};
    const Bytes image = noise.Row(width * 3);
    Ring3 ring(texture, width, 1, 3, 4);
    for (const ReliefCase& c : kReliefCases) {
        SCOPED_TRACE(c.direction);
        Bytes got(width * 3);
        // The 3 counts the planes of the image and output rows; the texture in the ring stays at
        // one byte per pixel, which is why the sums below are taken with one plane.
        ApplyTextureRelief(c.direction, table.data(), width, 3, ring.rect, ring.nextOut,
                           got.data(), ring.ptr.data(), image.data());
        for (int32_t x = 0; x < width; ++x) {
            // The reference widens the same single-precision 0.4 to double as the table call does,
            // so both sides round the same products.
            const int32_t lit = static_cast<int32_t>(
                std::floor(static_cast<double>(0.4f) * SumOf(texture, width, 1, c.lit, x, 0) +
                           0.5));
            const int32_t shaded = static_cast<int32_t>(std::floor(
                static_cast<double>(0.4f) * SumOf(texture, width, 1, c.shaded, x, 0) + 0.5));
            for (int32_t p = 0; p < 3; ++p)
                ASSERT_EQ(got[3 * x + p], std::clamp(lit + image[3 * x + p] - shaded, 0, 255));
        }
    }
}

// In a flat texture the lit and shaded sums are equal, here 231 each, so their scaled values 2310
// and 2310 cancel whatever the factor is.
TEST(ReliefRoutines, FlatTextureLeavesTheImageUnchanged)
{
    const int32_t width = 6;
    std::vector<uint16_t> table(kTable766);
    BuildScaleTable766(10.0, table.data());
    const std::array<Bytes, 3> flat = {Bytes(width, 77), Bytes(width, 77), Bytes(width, 77)};
    Ring3 ring(flat, width, 1, 0, 5);
    TestNoise noise{3};
    Bytes image = noise.Row(width * 3);
    const Bytes before = image;
    for (const ReliefCase& c : kReliefCases) {
        // Input and output are the same row, so this also covers working in place. The image
        // carries over from one direction to the next, and a change made by one would still show
        // in the following comparisons.
        ApplyTextureRelief(c.direction, table.data(), width, 3, ring.rect, ring.nextOut,
                           image.data(), ring.ptr.data(), image.data());
        EXPECT_EQ(image, before) << c.direction;
    }
}

TEST(ReliefRoutines, ScaleTable766AndReliefFactor)
{
    std::vector<uint16_t> t(kTable766);
    // Entry i is i times the factor, rounded to nearest. The last entry is 765 * 0.2 = 153.
    BuildScaleTable766(static_cast<double>(0.2f), t.data());
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[2], 0);     // 0.4
    EXPECT_EQ(t[3], 1);     // 0.6
    EXPECT_EQ(t[765], 153);
    BuildScaleTable766(0.0, t.data());
    EXPECT_EQ(*std::max_element(t.begin(), t.end()), 0);
    // Ten is the largest factor ReliefFactor is expected to give, and 7650 still fits easily into
    // 16 bits.
    BuildScaleTable766(10.0, t.data());
    EXPECT_EQ(t[765], 7650);

    struct FactorCase { int32_t relief; double want; };
    // Up to 40 the factor grows by 0.025 a step, reaching 1.0. From 41 on it follows a list of
    // growing steps up to 10 at 50. Values above 50 stay at 10 and negative ones give 0.
    const FactorCase cases[] = {
        {0, 0.0},   {1, static_cast<double>(0.025f)}, {40, 40 * static_cast<double>(0.025f)},
        {41, 1.25}, {42, 1.5}, {43, 1.75}, {44, 2.0}, {45, 2.5}, {46, 3.0}, {47, 4.0},
        {48, 5.0},  {49, 7.5}, {50, 10.0}, {51, 10.0}, {-3, 0.0},
    };
    for (const FactorCase& c : cases)
        EXPECT_DOUBLE_EQ(ReliefFactor(c.relief), c.want) << c.relief;
}

// ---- Contrast curve ---------------------------------------------------------------------------

// The curve written straight from its definition.
std::array<uint8_t, 256> ReferenceContrast(int32_t b, int32_t v, int32_t lo1, int32_t hi1,
                                           int32_t lo2, int32_t hi2)
{
    // Settings below 4 are raised to 4 before anything is derived from them, so a contrast of 0
    // gives the same curve as 4.
    b = std::max(b, 4);
    v = std::max(v, 4);
    // The pivot is the input level, as a fraction of 256, that the curve maps to the middle. More
    // brightness moves it down: with a range of 0 to 100, brightness 60 gives 0.4.
    double p = double(hi1 - b) / double(hi1 - lo1);
    if (p > double(0.95f)) p = double(0.95f);
    double c = double(v) / double(hi2 - lo2);
    if (c > 1.0) c = 1.0;
    double s;
    // Both branches give slope 1 at a ratio of 0.5, so the curve changes smoothly there. Below it
    // the slope falls toward 0, and above it grows without limit as the ratio nears 1, hence the
    // separate case for exactly 1.
    if (c <= 0.5) s = 2 * c;
    else if (c == 1.0) s = 0.5 / (1 - double(0.9999f));
    else s = 0.5 / (1 - c);
    // Start and step are held in units of 1/256 and lose their fractions here, which shows in the
    // table. At contrast 4 the slope is 0.08, so start is 117 (from 117.76) and step is 20 (from
    // 20.48); level 255 becomes 117 + 19.9, floored to 136.
    const long start = long((0.5 - p * s) * 256);
    const long step = long(s * 256);
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        const long level = static_cast<long>(std::floor((start * 256.0 + i * double(step)) / 256));
        // The clamp must come before the narrowing to a byte: with a steep slope the levels run
        // far outside 0..255 and would wrap.
        t[i] = static_cast<uint8_t>(std::clamp(level, 0L, 255L));
    }
    return t;
}

TEST(ContrastCurve, TableFollowsTheCurve)
{
    struct Case { int32_t b, v, lo1, hi1, lo2, hi2; const char* what; };
    // The offset ranges show that the limits really enter the formula. Pivot (40 - 30) / 30 = 1/3
    // and ratio 10 / 20 = 0.5 give slope 1 and start 42, so level i becomes i + 42 until it is
    // held at 255.
    const Case cases[] = {
        {50, 50, 0, 100, 0, 100, "neutral"},
        {60, 80, 0, 100, 0, 100, "bright, strong"},
        {75, 30, 0, 100, 0, 100, "weak contrast below half"},
        {20, 99, 0, 100, 0, 100, "steep"},
        {0, 50, 0, 100, 0, 100, "brightness 0: pivot capped"},
        {100, 50, 0, 100, 0, 100, "brightness at the top"},
        {30, 10, 10, 40, 0, 20, "offset ranges"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<uint8_t, 256> t{};
        BuildContrastTable(c.b, c.v, c.lo1, c.hi1, c.lo2, c.hi2, t.data());
        EXPECT_EQ(t, ReferenceContrast(c.b, c.v, c.lo1, c.hi1, c.lo2, c.hi2));
    }
}

// Checks literal values as well as the reference, so a mistake shared by the routine and
// ReferenceContrast would still be noticed.
TEST(ContrastCurve, EdgeValues)
{
    std::array<uint8_t, 256> t{}, u{};
    // The neutral setting is the identity.
    BuildContrastTable(50, 50, 0, 100, 0, 100, t.data());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);
    // Contrast below 4 behaves as 4.
    for (int32_t low : {-5, 0, 1, 3}) {
        BuildContrastTable(50, low, 0, 100, 0, 100, t.data());
        BuildContrastTable(50, 4, 0, 100, 0, 100, u.data());
        EXPECT_EQ(t, u) << low;
    }
    // Contrast 4 of 100: slope 0.08 around the middle, nearly flat.
    EXPECT_EQ(t[0], 117);
    EXPECT_EQ(t[255], 136);
    // A ratio of 1 is taken as 0.9999: slope about 5000, a hard step at the pivot.
    EXPECT_NEAR(ContrastSlope(1.0), 5000.0, 1.0);
    // One value from each side of the 0.5 boundary: 2 * 0.25 = 0.5 and 0.5 / (1 - 0.75) = 2.
    EXPECT_DOUBLE_EQ(ContrastSlope(0.25), 0.5);
    EXPECT_DOUBLE_EQ(ContrastSlope(0.75), 2.0);
    BuildContrastTable(50, 100, 0, 100, 0, 100, t.data());
    // Level 128 lies on the pivot itself and comes out near the middle, so the step is checked at
    // its two neighbours.
    EXPECT_EQ(t[127], 0);
    EXPECT_EQ(t[129], 255);
    BuildContrastTable(50, 400, 0, 100, 0, 100, u.data());
    EXPECT_EQ(t, u);  // ratios above 1 are 1
    // The pivot is capped at 0.95: brightness 0 and 5 (pivot 1.0 and 0.95) give one curve.
    BuildContrastTable(0, 100, 0, 100, 0, 100, t.data());
    BuildContrastTable(5, 100, 0, 100, 0, 100, u.data());
    EXPECT_EQ(t, u);
    // The capped pivot lies at 0.95 * 256 = 243.2, so the jump falls between levels 243 and 244.
    EXPECT_EQ(t[243], 0);
    EXPECT_EQ(t[244], 255);
    // An empty range divides by nothing and leaves the levels alone.
    BuildContrastTable(50, 50, 100, 100, 0, 100, t.data());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);
}

// ---- Auto levels ------------------------------------------------------------------------------

std::array<uint8_t, 256> ReferenceLevels(double a, double b, int32_t w, int32_t h,
                                         const std::array<uint32_t, 256>& hist)
{
    // The cuts are percentages of the area w * h, not of the histogram total. The tests use 10 x
    // 10 with 100 counted pixels so that the two agree.
    const double area = double(w) * h;
    // The product is truncated, and the single-precision 0.01 lies slightly below 0.01. Ten per
    // cent of 100 pixels therefore becomes 9, and in the spread histogram f is 41, where five and
    // five pixels first exceed 9.
    const long e = long(area * a * double(0.01f));
    const long hh = long(area * b * double(0.01f));
    // 255 stands when no level exceeds the cut. Otherwise f is the first level, counted from the
    // dark end, at which the running sum is strictly greater than the cut, so a cut of 0 finds the
    // darkest occupied level.
    int f = 255;
    if (e < 0) f = -1;
    else {
        long sum = 0;
        for (int i = 0; i < 256; ++i) {
            sum += hist[i];
            if (sum > e) { f = i; break; }
        }
    }
    // Mirrors the dark search from the light end: 0 stands if nothing exceeds the cut, and a
    // negative cut gives 256, one past the last level.
    int l = 0;
    if (hh < 0) l = 256;
    else {
        long sum = 0;
        for (int i = 255; i >= 0; --i) {
            sum += hist[i];
            if (sum > hh) { l = i; break; }
        }
    }
    int m = l;
    // Keeps m above f, so the division below never meets zero. Cutting the whole spread gives f =
    // 59 and l = 40, which turns into a step from 59 to 60.
    if (l - f < 1) m = f + 1;
    // Reached when l is 256 or when f is 255. Both ends are moved together so that they stay
    // inside the table and one level apart.
    if (m >= 256) { m = 255; f = 254; }
    const double r = 255.0 / (m - f);
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        // Levels outside f..m give values below 0 or above 255 and are clamped. With f = 40 and m
        // = 59, level 39 gives about -12.9 and ends at 0.
        const double v = std::trunc((i - f) * r + 0.5);
        t[i] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    return t;
}

TEST(AutoLevelsTable, CutsAndStretches)
{
    std::array<uint32_t, 256> spread{};  // 100 pixels: levels 40..59, five each
    for (int i = 40; i < 60; ++i)
        spread[i] = 5;
    std::array<uint32_t, 256> single{};  // 100 pixels all at level 100
    single[100] = 100;
    std::array<uint32_t, 256> top{};     // 100 pixels at 255
    top[255] = 100;
    struct Case {
        double a, b;
        // Points at one of the three histograms declared above, which outlive the loop.
        const std::array<uint32_t, 256>* hist;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, &spread, "no cuts: darkest occupied to 0, lightest to 255"},
        {10, 10, &spread, "ten per cent off each end"},
        {2.5, 0.5, &spread, "fractional cuts"},
        {-5, 0, &spread, "negative dark cut: f = -1"},
        {0, -5, &spread, "negative light cut: l = 256 gives m = 255, f = 254"},
        {-0.5, 0, &spread, "a cut above -1 pixel truncates to 0, not negative"},
        {0, 0, &single, "one level: l - f < 1 raises m to f + 1"},
        {0, 0, &top, "everything at 255: m = 256 becomes 255, f = 254"},
        {100, 100, &spread, "cuts of the whole area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<uint8_t, 256> t{};
        BuildAutoLevelsTable(c.a, c.b, 10, 10, c.hist->data(), t.data());
        EXPECT_EQ(t, ReferenceLevels(c.a, c.b, 10, 10, *c.hist));
    }
}

// Repeats the main cases with fixed numbers, independent of ReferenceLevels.
TEST(AutoLevelsTable, NamedEdges)
{
    std::array<uint32_t, 256> spread{};
    for (int i = 40; i < 60; ++i)
        spread[i] = 5;
    std::array<uint8_t, 256> t{};
    // With no cuts f is 40 and m is 59, so the darkest and lightest occupied levels land on 0 and
    // 255 and their outer neighbours are held there.
    BuildAutoLevelsTable(0, 0, 10, 10, spread.data(), t.data());
    EXPECT_EQ(t[40], 0);
    EXPECT_EQ(t[59], 255);
    EXPECT_EQ(t[39], 0);
    EXPECT_EQ(t[60], 255);
    // Negative dark cut: f = -1, so level 0 maps to trunc(r + 0.5) with r = 255 / 60.
    BuildAutoLevelsTable(-5, 0, 10, 10, spread.data(), t.data());
    EXPECT_EQ(t[0], 4);
    EXPECT_EQ(t[59], 255);
    // h negative: m >= 256 gives the step 254 -> 0, 255 -> 255.
    BuildAutoLevelsTable(0, -5, 10, 10, spread.data(), t.data());
    EXPECT_EQ(t[254], 0);
    EXPECT_EQ(t[255], 255);
    std::array<uint32_t, 256> single{};
    single[100] = 100;
    BuildAutoLevelsTable(0, 0, 10, 10, single.data(), t.data());
    EXPECT_EQ(t[100], 0);
    EXPECT_EQ(t[101], 255);
}

// The level returned is the first whose running sum is strictly greater than the target count. The
// table written along with it is the threshold at that level.
TEST(HistogramLevels, PercentileLevel)
{
    std::array<uint32_t, 256> hist{};
    ClearHistogram(hist.data());
    Bytes row;
    for (int i = 0; i < 100; ++i)
        row.push_back(static_cast<uint8_t>(i < 50 ? 10 : (i < 90 ? 200 : 255)));
    // 50 pixels at level 10, 40 at 200 and 10 at 255 give running sums of 50, 90 and 100 to test
    // the targets against.
    AddRowToHistogram(hist.data(), row.data(), static_cast<int32_t>(row.size()));
    EXPECT_EQ(hist[10], 50u);
    EXPECT_EQ(hist[200], 40u);
    EXPECT_EQ(hist[255], 10u);
    struct Case { double percent; int32_t level; const char* what; };
    // 89.6 per cent tells rounding from truncation: a target of 90 is not exceeded at level 200,
    // while 89 would be.
    const Case cases[] = {
        {0, 10, "target 0: the first occupied level"},
        {49, 10, "inside the first level"},
        {50, 200, "exactly the first level's share moves on"},
        {89.6, 255, "target 90: only level 255 exceeds it, held at 254"},
        {100, 255, "everything: no level exceeds, 255, no cap"},
        {-10, -1, "negative target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<uint8_t, 256> t{};
        // A level of 255 is held at 254, so white pixels still pass the threshold. The full 100
        // per cent is excepted and returns 255.
        const int32_t want = (c.percent != 100 && c.level > 254) ? 254 : c.level;
        EXPECT_EQ(PercentileLevel(c.percent, 10, 10, hist.data(), t.data()), want);
        // With a level of -1 no index is below it, so the whole table is 255.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(t[i], i < want ? 0 : 255) << i;
    }
}

// ---- Tables -----------------------------------------------------------------------------------

TEST(PixelTables, ScaleInvertThresholdAndRamp)
{
    std::array<uint8_t, 256> t{};
    // A large factor shows the saturation: 65 * 3 = 195 still fits, while 65 * 4 = 260 is held at
    // 255.
    BuildScaleTable(65.0, t.data());
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[3], 195);
    EXPECT_EQ(t[4], 255);
    BuildScaleTable(static_cast<double>(0.5f), t.data());
    EXPECT_EQ(t[1], 1);  // 0.5 rounds up
    EXPECT_EQ(t[3], 2);
    BuildScaleTable(-1.0, t.data());
    EXPECT_EQ(t[200], 0);

    // The distance from white is scaled, not the level: entry 200 is 255 - 55 * 2 = 145. White
    // stays white, and dark levels reach 0 when twice their distance exceeds 255.
    BuildInvertedScaleTable(2.0, t.data());
    EXPECT_EQ(t[255], 255);
    EXPECT_EQ(t[200], 145);
    EXPECT_EQ(t[128], 1);
    EXPECT_EQ(t[127], 0);  // 255 - 256 is negative
    EXPECT_EQ(t[0], 0);
    BuildInvertedScaleTable(static_cast<double>(1.2f), t.data());
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[100], 255 - 186);

    BuildInvertTable(t.data());
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[255], 0);
    EXPECT_EQ(t[100], 155);

    // Levels outside the byte range are valid: 256 gives a table of zeros and -1 a table of 255.
    for (int32_t level : {0, 1, 128, 254, 255, 256, -1}) {
        BuildThresholdTable(level, t.data());
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(t[i], i < level ? 0 : 255) << level << " " << i;
    }

    struct RampCase { int32_t lo, hi; };
    // The last range reaches beyond the byte levels on both sides, so its table stays between the
    // extremes: level 0 gives 255 * 20 / 320 = 15 and level 255 gives 219.
    for (const RampCase& c : {RampCase{50, 128}, RampCase{0, 255}, RampCase{123, 128},
                              RampCase{-20, 300}}) {
        BuildRampTable(c.lo, c.hi, t.data());
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(t[i], std::clamp(255 * (i - c.lo) / (c.hi - c.lo), 0, 255))
                << c.lo << ".." << c.hi << " at " << i;
    }
    // An empty range becomes a step at lo instead of a division by zero.
    BuildRampTable(90, 90, t.data());
    EXPECT_EQ(t[89], 0);
    EXPECT_EQ(t[90], 255);
}

TEST(PixelTables, SixteenBitTables)
{
    std::vector<uint16_t> k(kTable1024);
    // Index 1023 checks the rounding at the far end: 2557.5 becomes 2558.
    BuildScaleTable1024(static_cast<double>(2.5f), k.data());
    EXPECT_EQ(k[1], 3);  // 2.5 rounds up
    EXPECT_EQ(k[1023], 2558);
    BuildScaleTable1024(1000.0, k.data());
    EXPECT_EQ(k[1023], 65535);  // held, not wrapped

    std::array<int16_t, 256> s{};
    // Entry i is the distance of i from 128 times the factor, truncated toward zero, so small
    // differences on either side of 128 vanish alike.
    BuildSignedContrastTable(static_cast<double>(0.2f), s.data());
    EXPECT_EQ(s[128], 0);
    EXPECT_EQ(s[0], -25);   // -25.6 toward zero
    EXPECT_EQ(s[255], 25);  // 25.4
    EXPECT_EQ(s[123], -1);  // -1.0000000298 toward zero
    EXPECT_EQ(s[124], 0);   // -0.8
}

TEST(PixelTables, SplitTablesShareEachLevel)
{
    std::array<uint8_t, 256> a{}, b{};
    // The widened single-precision factor matters here: 255 * 0.7 would be 178.5 and round to 179,
    // but the factor is slightly smaller and gives 178.
    BuildSplitTables(static_cast<double>(0.7f), a.data(), b.data());
    EXPECT_EQ(a[255], 178);  // 178.49999 with the single-precision factor
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(a[i], static_cast<int>(std::floor(i * static_cast<double>(0.7f) + 0.5)));
        // The second table holds the remainder i - a[i] and is not rounded on its own, so mixing
        // two equal rows gives back the same row without loss.
        ASSERT_EQ(a[i] + b[i], i);
    }
    // With a factor of 0 the first table is empty of weight and the second is the identity.
    BuildSplitTables(0.0, a.data(), b.data());
    EXPECT_EQ(a[200], 0);
    EXPECT_EQ(b[200], 200);

    std::vector<uint16_t> a16(600), b16(600);
    BuildSplitTables16(static_cast<double>(0.97f), 600, a16.data(), b16.data());
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(a16[i], static_cast<int>(std::floor(i * static_cast<double>(0.97f) + 0.5)));
        ASSERT_EQ(a16[i] + b16[i], i);
    }
}

// ---- Row arithmetic ---------------------------------------------------------------------------

TEST(RowArithmetic, MixAndSaturate)
{
    std::array<uint8_t, 256> a{}, b{};
    BuildSplitTables(static_cast<double>(0.7f), a.data(), b.data());
    // The paper mix of a thresholded row with the white row: 0 -> 178, 255 -> 255.
    Bytes dst = {0, 255, 0, 255};
    const Bytes white(4, 255);
    // The first table weights the second row and the second table weights the destination: a[255]
    // + b[0] = 178 + 0, and a[255] + b[255] = 178 + 77 = 255.
    MixRowsBySplitTables(dst.data(), white.data(), 4, a.data(), b.data());
    EXPECT_EQ(dst, (Bytes{178, 255, 178, 255}));

    const Bytes s = {0, 10, 200, 255, 100};
    Bytes d = {0, 250, 100, 255, 30};
    AddRowsSaturated(d.data(), s.data(), 5);
    EXPECT_EQ(d, (Bytes{0, 255, 255, 255, 130}));
    // The previous call left its result in d, so the row is set up again before the next routine.
    d = {0, 250, 100, 255, 30};
    // The destination is subtracted from the source, not the other way round: 200 - 100 = 100 and
    // 100 - 30 = 70, while 10 - 250 is held at 0.
    SubtractRowsClamped(d.data(), s.data(), 5);
    EXPECT_EQ(d, (Bytes{0, 0, 100, 0, 70}));
    d = {0, 250, 100, 255, 30};
    AverageRows(d.data(), s.data(), 5);
    EXPECT_EQ(d, (Bytes{0, 130, 150, 255, 65}));

    std::array<int16_t, 256> n{};
    BuildSignedContrastTable(1.0, n.data());
    const Bytes noise = {0, 255, 128, 200};
    d = {100, 100, 100, 250};
    // The noise byte is an index into the signed table, where 128 means no change. Byte 0 stands
    // for -128 and 255 for +127, so 100 becomes 0 (held) and 227.
    AddTableClamped(d.data(), noise.data(), 4, n.data());
    EXPECT_EQ(d, (Bytes{0, 227, 100, 255}));

    std::vector<uint16_t> ka(10), kb(10);
    // With factor 0.5 odd entries split unevenly, the first table taking the larger half: a[5] = 3
    // and b[5] = 2.
    BuildSplitTables16(0.5, 10, ka.data(), kb.data());
    std::vector<int16_t> p0 = {4, 9, -3, 40};
    const std::vector<int16_t> p1 = {8, 1, 2, 5};
    // The 10 is the number of table entries. Samples are held to 0..9 before the lookup, so -3
    // reads entry 0 and 40 reads entry 9.
    MixRows16(p0.data(), p1.data(), 4, ka.data(), kb.data(), 10);
    // b[4] + a[8] = 2 + 4; b[9] + a[1] = 4 + 1; b[0] + a[2] = 0 + 1; b[9] + a[5] = 4 + 3.
    EXPECT_EQ(p0, (std::vector<int16_t>{6, 5, 1, 7}));
}

TEST(RowArithmetic, TableFillAndColour)
{
    std::array<uint8_t, 256> t{};
    BuildInvertTable(t.data());
    Bytes row = {0, 1, 254, 255};
    ApplyTable(row.data(), 4, t.data());
    EXPECT_EQ(row, (Bytes{255, 254, 1, 0}));

    // One byte longer than the count passed to FillRow; the zero left at the end shows that the
    // routine stops in time.
    row.assign(5, 0);
    FillRow(row.data(), 4, 9);
    EXPECT_EQ(row, (Bytes{9, 9, 9, 9, 0}));

    Bytes rgb(7, 0xEE);
    // Colours are 16 bits per channel and the high byte is used without rounding, so 0x12FF gives
    // 0x12. The seventh byte guards the end of two three-byte pixels.
    FillRowWithColor(rgb.data(), 2, 0x12FF, 0x3400, 0xFFFF);
    EXPECT_EQ(rgb, (Bytes{0x12, 0x34, 0xFF, 0x12, 0x34, 0xFF, 0xEE}));
    rgb.assign(7, 0xEE);
    FillRowWithColorByMode(rgb.data(), 2, 3, 0x12FF, 0x3400, 0xFFFF);
    EXPECT_EQ(rgb, (Bytes{0x12, 0x34, 0xFF, 0x12, 0x34, 0xFF, 0xEE}));
    rgb.assign(7, 0xEE);
    // With one plane a pixel takes a single byte from the first colour, and the other two are
    // ignored.
    FillRowWithColorByMode(rgb.data(), 2, 1, 0x12FF, 0x3400, 0xFFFF);
    EXPECT_EQ(rgb, (Bytes{0x12, 0x12, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    rgb.assign(7, 0xEE);
    // Plane counts other than 1 and 3, such as 4 here, leave the row untouched.
    FillRowWithColorByMode(rgb.data(), 2, 4, 0x12FF, 0x3400, 0xFFFF);
    EXPECT_EQ(rgb, Bytes(7, 0xEE));
}

TEST(RowArithmetic, RandomRowsDrawOncePerByte)
{
    CrtSrand(1234);
    std::vector<int> draws;
    for (int i = 0; i < 64; ++i)
        draws.push_back(CrtRand());
    // Seeding again with the same number makes the routines below draw the very values recorded in
    // draws. An extra or missing draw in either of them would shift the sequence and fail the
    // comparison.
    CrtSrand(1234);
    Bytes row(32);
    FillRandomRow(row.data(), 32);
    // Dividing a draw of 0..32767 by 128 maps it onto 0..255.
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(row[i], draws[i] / 128) << i;
    // The sequence goes on where the row left it.
    Bytes sprinkled(32, 5);
    // A pixel is replaced when its draw is below the threshold, and a draw is used up whether it
    // is replaced or not.
    SprinkleRow(sprinkled.data(), 32, 200, 13080);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(sprinkled[i], draws[32 + i] < 13080 ? 200 : 5) << i;
    // Probability 0 never sprinkles, 32768 always does.
    Bytes none(16, 5), all(16, 5);
    SprinkleRow(none.data(), 16, 0, 0);
    SprinkleRow(all.data(), 16, 0, 32768);
    EXPECT_EQ(none, Bytes(16, 5));
    EXPECT_EQ(all, Bytes(16, 0));
    // The scale is 327 for each per cent, so 40 gives 13080 and not the 13107 that 40 / 100 of
    // 32768 would give.
    EXPECT_EQ(PercentScale(40), 13080);
    EXPECT_EQ(PercentScale(0), 0);
}

// ---- Blends -----------------------------------------------------------------------------------

TEST(MaskBlends, MaskBlendsMixOnlyWhereTheMaskIsSet)
{
    struct Case { uint8_t dst, src, mask; uint8_t want; const char* what; };
    const Case cases[] = {
        {10, 200, 0, 10, "mask 0 keeps the destination"},
        {10, 200, 255, 200, "mask 255 takes the source"},
        {0, 255, 128, 128, "half way, truncated"},
        {255, 0, 1, 254, "one step"},
        {100, 100, 77, 100, "equal rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Computes the blend again from the case, so a wrong number in the table is caught before
        // the routines are judged by it.
        const int32_t plain = c.mask == 0 ? c.dst : (c.dst * (255 - c.mask) + c.src * c.mask) / 255;
        ASSERT_EQ(plain, c.want);
        Bytes dst(1, c.dst);
        const Bytes src(1, c.src), mask(1, c.mask);
        BlendGreyRowByMask(src.data(), mask.data(), dst.data(), 1);
        EXPECT_EQ(dst[0], c.want);
        Bytes rgb = {c.dst, c.dst, c.dst};
        const Bytes srcRgb = {c.src, c.src, c.src};
        BlendRgbRowByMask(srcRgb.data(), mask.data(), rgb.data(), 1);
        EXPECT_EQ(rgb, Bytes(3, c.want));
        Bytes out(3, 0xEE);
        const Bytes base = {c.dst, c.dst, c.dst};
        // This form takes its base from a separate row and leaves it alone, unlike the two calls
        // above, which blend into their destination.
        BlendRowsByMask(srcRgb.data(), mask.data(), base.data(), out.data(), 1, 3);
        EXPECT_EQ(out, Bytes(3, c.want));
    }
}

TEST(MaskBlends, RowBlendsOverWholeRows)
{
    TestNoise noise{21};
    const int32_t width = 50;
    const Bytes src = noise.Row(width * 3), mask0 = noise.Row(width);
    Bytes mask = mask0;
    // Zeroing every fourth mask byte guarantees that the path which keeps the destination is met
    // in between blended pixels.
    for (int32_t x = 0; x < width; x += 4)
        mask[x] = 0;  // some pixels without mask
    const Bytes dst0 = noise.Row(width * 3);
    Bytes dst = dst0;
    // The in-place blend and the blend into a separate row start from the same data and must agree
    // in every byte.
    BlendRgbRowByMask(src.data(), mask.data(), dst.data(), width);
    Bytes out(width * 3);
    BlendRowsByMask(src.data(), mask.data(), dst0.data(), out.data(), width, 3);
    for (int32_t x = 0; x < width; ++x)
        for (int32_t p = 0; p < 3; ++p) {
            const int32_t j = 3 * x + p, m = mask[x];
            const int32_t want = m == 0 ? dst0[j] : (dst0[j] * (255 - m) + src[j] * m) / 255;
            ASSERT_EQ(dst[j], want);
            ASSERT_EQ(out[j], want);
        }
}

TEST(MaskBlends, BlendByMaskUsesTheFixedPointForm)
{
    for (int m : {0, 1, 64, 128, 200, 254, 255}) {
        for (int a : {0, 1, 100, 128, 254, 255}) {
            for (int b : {0, 37, 255}) {
                // 65793 is 2^24 / 255 to the nearest integer, so this divides by 255 and rounds to
                // nearest. The two products are rounded separately: a = 128, b = 37, m = 128 gives
                // 64 + 19 = 83, where the truncated division of the row blends gives 82.
                const uint64_t kept = (uint64_t(a) * (255 - m) * 65793 + (1u << 23)) >> 24;
                const uint64_t taken = (uint64_t(b) * m * 65793 + (1u << 23)) >> 24;
                uint8_t out[3] = {uint8_t(a), uint8_t(a), uint8_t(a)};
                const uint8_t src[3] = {uint8_t(b), uint8_t(b), uint8_t(b)};
                BlendByMask(out, src, 3, static_cast<uint8_t>(m));
                for (uint8_t v : out)
                    ASSERT_EQ(v, kept + taken) << a << " " << b << " " << m;
            }
        }
    }
    uint8_t out[1] = {90};
    const uint8_t src[1] = {10};
    BlendByMask(out, src, 1, 0);
    EXPECT_EQ(out[0], 90);
    // The buffer still holds 90 from the call with mask 0, so a full mask has to replace it
    // completely.
    BlendByMask(out, src, 1, 255);
    EXPECT_EQ(out[0], 10);
}

TEST(MaskBlends, BlendTowardByMaskWeights)
{
    struct Case {
        bool weighted;
        double factor;
        uint8_t a, b, want;
        const char* what;
    };
    const Case cases[] = {
        // Flag clear, 0.6: w = (255 - a) 153 / 255, out = (b (255 - w) + a w) / 255.
        {false, static_cast<double>(0.6f), 0, 200, 80, "grout pixel becomes 102/255 of it"},
        {false, static_cast<double>(0.6f), 255, 200, 200, "tile pixel keeps the image"},
        // Flag set, 1.0: w = a, so 255 stays 255 and 0 takes the other row.
        {true, 1.0, 255, 10, 255, "full weight"},
        {true, 1.0, 0, 10, 10, "no weight"},
        {true, 1.0, 128, 0, 64, "half weight of itself"},
        // Flag clear, 1.0 (a seam blend): out = (b a + a (255 - a)) / 255.
        {false, 1.0, 100, 255, 160, "block pixel: a (510 - a) / 255"},
        {false, 1.0, 100, 0, 60, "seam pixel: a (255 - a) / 255"},
        {false, static_cast<double>(0.75f), 0, 200, 50, "k = 191"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The factor becomes an integer weight k by truncation: 255 * 0.75 = 191.25 gives 191.
        const int k = static_cast<int>(255 * c.factor);
        // The flag picks whether a raises or lowers its own weight. For a = 0, b = 200 and k = 153
        // with the flag clear, w is 153 and the result is 200 * 102 / 255 = 80.
        const int w = c.weighted ? k * c.a / 255 : (255 - c.a) * k / 255;
        ASSERT_EQ((c.a * w + c.b * (255 - w)) / 255, c.want);
        const Bytes a(1, c.a), b(1, c.b);
        Bytes out(1);
        BlendTowardByMask(c.weighted, c.factor, a.data(), b.data(), out.data(), 1);
        EXPECT_EQ(out[0], c.want);
    }
}

// ---- Channels and HSV -------------------------------------------------------------------------

TEST(ChannelRows, GreyMaxExtractPut)
{
    const Bytes rgb = {0, 0, 0, 255, 255, 255, 1, 0, 0, 10, 20, 31, 200, 100, 0};
    Bytes grey(5);
    // Adding 2 before dividing by 3 rounds upward: 10 + 20 + 31 = 61 gives 21, and a lone 1 gives
    // 1.
    RgbToGreyRow(rgb.data(), grey.data(), 5);
    EXPECT_EQ(grey, (Bytes{0, 255, 1, 21, 100}));  // (r + g + b + 2) / 3
    MaxChannelRow(rgb.data(), grey.data(), 5);
    EXPECT_EQ(grey, (Bytes{0, 255, 1, 31, 200}));
    Bytes inPlace = rgb;
    // In place, the grey bytes land at the start of the row that is still being read. That works
    // because the byte written at x is never ahead of the pixel read from 3x.
    RgbToGreyRow(inPlace.data(), inPlace.data(), 5);
    EXPECT_EQ(Bytes(inPlace.begin(), inPlace.begin() + 5), (Bytes{0, 255, 1, 21, 100}));

    ExtractChannel(rgb.data(), grey.data(), 5, 1);
    EXPECT_EQ(grey, (Bytes{0, 255, 0, 20, 100}));
    Bytes target = rgb;
    const Bytes v = {9, 8, 7, 6, 5};
    PutChannelInRgbRow(v.data(), target.data(), 5, 2);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(target[3 * x + 2], v[x]);
        EXPECT_EQ(target[3 * x], rgb[3 * x]);
    }
    Bytes unchanged = rgb;
    // Channels are numbered 0 to 2, and an index outside that range must leave the target row
    // alone.
    PutChannelInRgbRow(v.data(), unchanged.data(), 5, 3);
    ExtractChannel(rgb.data(), grey.data(), 5, -1);
    EXPECT_EQ(unchanged, rgb);

    Bytes wide(15, 0);
    std::copy(v.begin(), v.end(), wide.begin());
    // Pixel 0 fills bytes 0 to 2, where greys 1 and 2 are stored, so the result is right only if
    // greys are read before they are overwritten, as when working from the last pixel back.
    GreyToRgbRow(wide.data(), wide.data(), 5);  // in place from the start of the row
    EXPECT_EQ(wide, (Bytes{9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6, 5, 5, 5}));
}

// Hue runs in sextants of 43 steps, with red at 0, green at 86 and blue at 172. Divisions truncate
// toward zero, which the routine has to match exactly.
void ReferenceRgbToHsv(int r, int g, int b, int* h, int* s, int* v)
{
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    *v = mx;
    // Grey has no hue, and returning here avoids dividing by d. It also covers black, the one case
    // where mx would be 0.
    if (d == 0) {
        *h = *s = 0;
        return;
    }
    *s = 255 * d / mx;
    int hue;
    // The order of the tests settles ties: red wins over both others, and green wins over blue.
    if (r >= g && r >= b)
        hue = 43 * (g - b) / d;
    else if (g > r && g >= b)
        hue = 43 * (2 * d + b - r) / d;
    else
        hue = 43 * (4 * d + r - g) / d;
    // Hues between blue and red come out negative and wrap by 255, not 256, so the result stays
    // within 0..254.
    if (hue < 0)
        hue += 255;
    *h = hue;
}

void ReferenceHsvToRgb(int h, int s, int v, int* r, int* g, int* b)
{
    if (s == 0) {
        *r = *g = *b = v;
        return;
    }
    // Hue 255 is the same as 0. Without this, 6 * 255 / 255 would give sextant 6, one past the end
    // of the table.
    if (h == 255)
        h = 0;
    // The quotient is the sextant and the remainder the position in it. Hue 86 gives 516, which is
    // sextant 2 and f = 6, so pure green comes back as (0, 255, 6).
    const int e = 6 * h, sextant = e / 255, f = e % 255;
    // p is the lowest channel, q falls and t rises across the sextant. The nested divisions
    // truncate one after another, so merging them would change some results.
    const int p = (255 - s) * v / 255;
    const int q = (255 - s * f / 255) * v / 255;
    const int t = (255 - (255 - f) * s / 255) * v / 255;
    const int table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    *r = table[sextant][0];
    *g = table[sextant][1];
    *b = table[sextant][2];
}

// Every pixel value (a, b, c), one row per (a, b) pair, converted once as a whole row and once
// pixel by pixel, since a row is taken several pixels at a time and its last pixels one by one.
template <typename Reference>
void ExpectEveryPixelMatches(void (*convert)(uint8_t*, int32_t), Reference reference)
{
    // The assertions return from this function at the first mismatch, which is why it has no
    // return value.
    Bytes row(256 * 3);
    Bytes single(256 * 3);
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            for (int c = 0; c < 256; ++c) {
                row[3 * c] = uint8_t(a);
                row[3 * c + 1] = uint8_t(b);
                row[3 * c + 2] = uint8_t(c);
            }
            // Taken before the conversion, since convert overwrites its row and both passes need
            // the same input.
            single = row;
            convert(row.data(), 256);
            for (int c = 0; c < 256; ++c)
                convert(&single[3 * c], 1);
            for (int c = 0; c < 256; ++c) {
                int want[3];
                reference(a, b, c, &want[0], &want[1], &want[2]);
                for (const Bytes* out : {&row, &single})
                    for (int p = 0; p < 3; ++p)
                        ASSERT_EQ((*out)[3 * c + p], want[p]) << a << "," << b << "," << c;
            }
        }
}

TEST(HsvRows, ForwardMatchesTheFormulaEverywhere)
{
    ExpectEveryPixelMatches(RgbToHsvRow, ReferenceRgbToHsv);
}

TEST(HsvRows, BackwardMatchesTheFormula)
{
    Bytes row(256 * 3);
    // Steps of 3 still reach 255, so the hue that wraps to 0 is included.
    for (int h = 0; h < 256; h += 3)
        for (int s = 0; s < 256; s += 1) {
            for (int v = 0; v < 256; ++v) {
                row[3 * v] = uint8_t(h);
                row[3 * v + 1] = uint8_t(s);
                row[3 * v + 2] = uint8_t(v);
            }
            HsvToRgbRow(row.data(), 256);
            for (int v = 0; v < 256; ++v) {
                int r, g, b;
                ReferenceHsvToRgb(h, s, v, &r, &g, &b);
                ASSERT_EQ(row[3 * v], r) << h << "," << s << "," << v;
                ASSERT_EQ(row[3 * v + 1], g) << h << "," << s << "," << v;
                ASSERT_EQ(row[3 * v + 2], b) << h << "," << s << "," << v;
            }
        }
}

TEST(HsvRows, BackwardMatchesTheFormulaEverywhere)
{
    ExpectEveryPixelMatches(HsvToRgbRow, ReferenceHsvToRgb);
}

TEST(HsvRows, RoundTripStaysWithinTheIntegerError)
{
    // Greys come back exactly and the largest channel keeps its level. The hue goes out in
    // sextants of 43 steps and comes back in sextants of 42.5, so it drifts by up to 2.5 of
    // 42.5 steps over the five boundaries: d / 17 of a channel (d = max - min), plus one level
    // for the truncated products.
    Bytes row(256 * 3);
    // The steps of 3 and 5 both divide 255, so the extremes of red and green are covered, while
    // blue takes all its values.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5) {
            for (int b = 0; b < 256; ++b) {
                row[3 * b] = uint8_t(r);
                row[3 * b + 1] = uint8_t(g);
                row[3 * b + 2] = uint8_t(b);
            }
            RgbToHsvRow(row.data(), 256);
            HsvToRgbRow(row.data(), 256);
            for (int b = 0; b < 256; ++b) {
                const int in[3] = {r, g, b};
                const uint8_t* out = &row[3 * b];
                const int d = std::max({r, g, b}) - std::min({r, g, b});
                ASSERT_EQ(std::max({out[0], out[1], out[2]}), std::max({r, g, b}))
                    << r << "," << g << "," << b;
                for (int p = 0; p < 3; ++p) {
                    const int err = std::abs(out[p] - in[p]);
                    // This is err <= d / 17 + 1, multiplied out to stay in whole numbers. For d =
                    // 255 it permits an error of 16, and for d below 17 an error of 1.
                    ASSERT_LE(17 * err, d + 17) << r << "," << g << "," << b;
                }
            }
        }
}

TEST(HsvRows, Landmarks)
{
    struct Case { uint8_t rgb[3]; uint8_t hsv[3]; const char* what; };
    // The hues follow from the sextant starts: cyan is 43 * (2 * 255 + 255) / 255 = 129. The ties
    // are listed because another order of comparison could pick another branch.
    const Case cases[] = {
        {{255, 0, 0}, {0, 255, 255}, "red"},
        {{0, 255, 0}, {86, 255, 255}, "green"},
        {{0, 0, 255}, {172, 255, 255}, "blue"},
        {{255, 0, 128}, {234, 255, 255}, "red toward blue wraps: -21 + 255"},
        {{255, 0, 1}, {0, 255, 255}, "a hue of -43/255 truncates to 0, no wrap"},
        {{255, 255, 0}, {43, 255, 255}, "red and green tie: red wins"},
        {{0, 255, 255}, {129, 255, 255}, "green and blue tie: green wins"},
        {{80, 80, 80}, {0, 0, 80}, "grey"},
        {{0, 0, 0}, {0, 0, 0}, "black"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes px(c.rgb, c.rgb + 3);
        RgbToHsvRow(px.data(), 1);
        EXPECT_EQ(px, Bytes(c.hsv, c.hsv + 3));
    }
}

TEST(LevelTables, ApplyLevelKeepsTheHue)
{
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<uint8_t>(std::min(255, i * 2));
    Bytes rgb = {100, 50, 25, 0, 0, 0, 200, 200, 10};
    // Black has no largest channel to scale by, so it takes t[0] on all three planes. A value
    // other than 0 makes that visible.
    t[0] = 7;
    // The table is applied to the largest channel and the others are scaled in proportion. In
    // (200, 200, 10) the largest goes to 255, and 10 becomes 10 * 255 / 200 = 12, truncated.
    ApplyLevelTable(rgb.data(), 3, 3, t.data());
    EXPECT_EQ(rgb, (Bytes{200, 100, 50, 7, 7, 7, 255, 255, 12}));
    Bytes grey = {0, 100, 200};
    ApplyLevelTable(grey.data(), 3, 1, t.data());
    EXPECT_EQ(grey, (Bytes{7, 200, 255}));
    Bytes other = {1, 2, 3};
    // Plane counts other than 1 and 3 leave the pixels unchanged.
    ApplyLevelTable(other.data(), 1, 4, t.data());
    EXPECT_EQ(other, (Bytes{1, 2, 3}));
}

// ---- Cross neighbourhoods ---------------------------------------------------------------------

TEST(CrossNeighbourhood, SharpenAndSmoothFollowTheirFormulas)
{
    const int32_t width = 8;
    // Both lookups, four times the centre and the sum of four neighbours, reach at most 4 * 255 =
    // 1020 and stay inside the table.
    std::vector<uint16_t> k(kTable1024);
    BuildScaleTable1024(static_cast<double>(1.3f), k.data());
    for (int32_t planes : {1, 3}) {
        TestNoise noise{static_cast<uint32_t>(40 + planes)};
        const std::array<Bytes, 3> image = {noise.Row(width * planes), noise.Row(width * planes),
                                            noise.Row(width * planes)};
        for (int32_t out : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "planes " << planes << " row " << out);
            Ring3 ring(image, width, planes, 0, out);
            Bytes sharp(width * planes), smooth(width * planes);
            SharpenRow(k.data(), width, planes, ring.rect, ring.nextOut, sharp.data(),
                       ring.ptr.data());
            // The 2 is the weight of the centre pixel, so the divisor is 4 + 2 = 6.
            SmoothCrossRow(2, width, planes, ring.rect, ring.nextOut, smooth.data(),
                           ring.ptr.data());
            for (int32_t x = 0; x < width; ++x)
                for (int32_t p = 0; p < planes; ++p) {
                    const int c = image[1][x * planes + p];
                    const int around = image[0][x * planes + p] + image[2][x * planes + p] +
                                       At(image[1], width, planes, x - 1, p) +
                                       At(image[1], width, planes, x + 1, p);
                    const auto scaled = [](int i) {
                        return static_cast<int>(std::floor(i * static_cast<double>(1.3f) + 0.5));
                    };
                    // Four times the centre and the neighbour sum are scaled and rounded
                    // separately. Where the area is flat they cancel and the centre pixel remains.
                    ASSERT_EQ(sharp[x * planes + p],
                              std::clamp(scaled(4 * c) + c - scaled(around), 0, 255));
                    ASSERT_EQ(smooth[x * planes + p], (around + 2 * c) / 6);
                }
        }
    }
    // K of 1.0 is the plain 5 C - (N + W + E + S).
    BuildScaleTable1024(1.0, k.data());
    // A bright pixel on a flat ground: 5 * 50 - 4 * 10 = 210.
    const std::array<Bytes, 3> spot = {Bytes(3, 10), Bytes{10, 50, 10}, Bytes(3, 10)};
    Ring3 ring(spot, 3, 1, 0, 0);
    Bytes out(3);
    SharpenRow(k.data(), 3, 1, ring.rect, ring.nextOut, out.data(), ring.ptr.data());
    EXPECT_EQ(out[1], 210);
}

// ---- Pairs ------------------------------------------------------------------------------------

TEST(PairRows, CoordinatesAndGrid)
{
    std::vector<int16_t> pairs(2 * 6);
    InitCoordinateRow(pairs.data(), 6, 7);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pairs[2 * i], i);
        EXPECT_EQ(pairs[2 * i + 1], 7);
    }
    // Pairs of x and y, read as (0,2), (1,2), (2,2), (3,2), (2,1), (2,5), (5,5) and (-3,2).
    const std::vector<int16_t> grid = {0, 2, 1, 2, 2, 2, 3, 2, 2, 1, 2, 5, 5, 5, -3, 2};
    Bytes out(8);
    GridPatternRow(grid.data(), out.data(), 4, 4, 0, 255, 8);
    // Tiles where y mod 4 > 1 and x mod 4 > 1: (2,2) and (3,2); y 1 and y 5 are grout, and so
    // is a negative x.
    EXPECT_EQ(out, (Bytes{0, 0, 255, 255, 0, 0, 0, 0}));
    // A size of 0 must not be used as a divisor; the row is filled with the grout value 9 instead.
    GridPatternRow(grid.data(), out.data(), 0, 4, 9, 255, 8);
    EXPECT_EQ(out, Bytes(8, 9));
}

// The ramp from its rule, with its own fold of the coordinates.
int ReferenceFold(int v, int n)
{
    // Negative coordinates are read as unsigned 16-bit numbers, so -1 becomes 65535. Folded at 40
    // that is 1638 periods and 15 left over, giving 15.
    v &= 0xFFFF;
    if (v < n)
        return v;
    const int q = v / n, rest = v % n;
    // Even periods run forward and odd ones backward, a triangle wave from 0 to n. With n = 40, 39
    // stays 39, 40 gives 40, 41 gives 39 and 80 is back at 0.
    return q % 2 == 0 ? rest : n - rest;
}

TEST(PairRows, DirectionalRampEveryType)
{
    const int a = 40, b = 30, c = a + b;
    std::vector<int16_t> pairs;
    // The coordinates sit on and beside the fold points, 40 and 80 across and 30 and 60 down, with
    // -1 for the unsigned reading.
    for (int x : {0, 1, 20, 39, 40, 41, 79, 80, 95, -1})
        for (int y : {0, 15, 29, 30, 31, 59, 60, 100}) {
            pairs.push_back(static_cast<int16_t>(x));
            pairs.push_back(static_cast<int16_t>(y));
        }
    const int32_t count = static_cast<int32_t>(pairs.size() / 2);
    for (int type = 0; type < 8; ++type) {
        SCOPED_TRACE(type);
        Bytes out(count);
        DirectionalRampRow(pairs.data(), out.data(), type, count, a, b);
        for (int i = 0; i < count; ++i) {
            const int x = ReferenceFold(pairs[2 * i], a), y = ReferenceFold(pairs[2 * i + 1], b);
            // Types four apart are opposite ramps: their numerators, without the 255, add up to
            // the divisor. For type 2, x = 41 folds to 39 and gives 255 * 39 / 40 = 248.
            const int want[8] = {255 * (b - y) / b,         255 * (x + b - y) / c,
                                 255 * x / a,               255 * (x + y) / c,
                                 255 * y / b,               255 * (y + a - x) / c,
                                 255 * (a - x) / a,         255 * (a + b - y - x) / c};
            ASSERT_EQ(out[i], static_cast<uint8_t>(want[type])) << pairs[2 * i] << ","
                                                                 << pairs[2 * i + 1];
        }
    }
    // A type outside 0 to 7, or an extent of 0, which would be a divisor, must leave the row
    // untouched.
    Bytes untouched(count, 0xEE);
    DirectionalRampRow(pairs.data(), untouched.data(), 8, count, a, b);
    DirectionalRampRow(pairs.data(), untouched.data(), -1, count, a, b);
    DirectionalRampRow(pairs.data(), untouched.data(), 0, count, 0, b);
    EXPECT_EQ(untouched, Bytes(count, 0xEE));
}

// ---- Rows of a block --------------------------------------------------------------------------

TEST(BlockRows, PutAndGetRows)
{
    Bytes block(4 * 3, 0);
    const Bytes r1 = {1, 2, 3}, r3 = {7, 8, 9};
    // The third argument is the row index and the fourth the row length in bytes, so row 1 goes to
    // bytes 3 to 5 of the block.
    PutRow(r1.data(), block.data(), 1, 3);
    PutRow(r3.data(), block.data(), 3, 3);
    EXPECT_EQ(block, (Bytes{0, 0, 0, 1, 2, 3, 0, 0, 0, 7, 8, 9}));
    Bytes back(3);
    // The destination comes first here too, as the block is now the source.
    GetRow(back.data(), block.data(), 3, 3);
    EXPECT_EQ(back, r3);
}

}  // namespace
}  // namespace lc::shell
