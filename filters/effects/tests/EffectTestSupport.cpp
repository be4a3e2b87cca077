/*
 * Builds the plain reference results that effect tests hold filter output against, and compares
 * the two. Window models go through WindowedImage, which gathers the mirrored neighbours of each
 * pixel and plane and hands them to a reducing function; rank and mean are two such reducers.
 * ExpectModelCases ties the pieces together: it makes an input, runs the effect through the host,
 * applies the model to the same input and reports the first differing byte. Nothing is kept
 * between calls. Pixels are interleaved by plane, and the pixel accessors do no bounds checks, so
 * coordinates must be inside the image.
 */
#include "filters/effects/tests/EffectTestSupport.h"

#include "platform/image/ImageFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace lc::effects::testing {

namespace {

// Hue runs in steps of 43 per sixth of the circle, and value is the largest channel. For example
// 200, 40, 40 has d = 160 and becomes hue 0, saturation 255 * 160 / 200 = 204, value 200.
template <typename T>
void ToHsv(T* px)
{
    const int r = px[0], g = px[1], b = px[2];
    const int mx = std::max({r, g, b}), d = mx - std::min({r, g, b});
    int h = 0, s = 0;
    // Greys keep hue and saturation 0. The test also guards both divisions, since mx can only be 0
    // when d is 0.
    if (d != 0) {
        s = 255 * d / mx;
        if (r >= g && r >= b)
            h = 43 * (g - b) / d;
        else if (g >= b)
            h = 43 * (2 * d + b - r) / d;
        else
            h = 43 * (4 * d + r - g) / d;
        // Hues just below red come out negative and wrap by 255, not 256: 200, 40, 80 gives 43 *
        // -40 / 160 = -10, stored as 245.
        if (h < 0)
            h += 255;
    }
    px[0] = static_cast<T>(h);
    px[1] = static_cast<T>(s);
    px[2] = static_cast<T>(mx);
}

// Expects a hue from 0 to 255. Six times the hue is split into a sector (e / 255) and a position
// within it (f): hue 128 gives 768, so sector 3 and f = 3.
template <typename T>
void ToRgb(T* px)
{
    int h = px[0];
    const int s = px[1], v = px[2];
    if (s == 0) {
        px[0] = px[1] = px[2] = static_cast<T>(v);
        return;
    }
    // Hue 255 is the same as 0. Without this, 6 * 255 / 255 = 6 would index past the last row of
    // the table.
    if (h == 255)
        h = 0;
    const int e = 6 * h, f = e % 255;
    const int p = (255 - s) * v / 255;
    const int q = (255 - s * f / 255) * v / 255;
    const int t = (255 - (255 - f) * s / 255) * v / 255;
    const int rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    for (int i = 0; i < 3; ++i)
        px[i] = static_cast<T>(rgb[e / 255][i]);
}

}  // namespace

Image BlankImage(int width, int height, int planes)
{
    Image image;
    image.width = width;
    image.height = height;
    image.planes = static_cast<std::uint16_t>(planes);
    image.mode = planes == 3 ? PixelMode::Rgb : PixelMode::Grey;
    // The cast comes first so that the whole product is computed in size_t.
    image.pixels.assign(static_cast<std::size_t>(width) * height * planes, 0);
    return image;
}

// With n = 10, -3 becomes 3 and 11 becomes 7. An index too far out stays outside, such as 5 with n
// = 3, which gives -1, so a window must not reach further than n - 1 past an edge.
int Mirror(int i, int n)
{
    if (i < 0)
        i = -i;
    if (i >= n)
        i = 2 * (n - 1) - i;
    return i;
}

// The floor matters below zero: -2.7 gives -3, where a plain cast after adding 0.5 would give -2.
int RoundHalfUp(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

Image GreyOf(const Image& in)
{
    if (in.planes == 1)
        return in;
    Image out = BlankImage(in.width, in.height, 1);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            At(out, x, y) = static_cast<std::uint8_t>(
                (At(in, x, y, 0) + At(in, x, y, 1) + At(in, x, y, 2) + 2) / 3);
    return out;
}

Image MaxChannelOf(const Image& in)
{
    if (in.planes == 1)
        return in;
    Image out = BlankImage(in.width, in.height, 1);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            At(out, x, y) = std::max({At(in, x, y, 0), At(in, x, y, 1), At(in, x, y, 2)});
    return out;
}

Image CropImage(const Image& in, int left, int top, int width, int height)
{
    // The rectangle must lie wholly inside the input. The mode is copied afterwards because
    // BlankImage derives it from the plane count alone.
    Image out = BlankImage(width, height, in.planes);
    out.mode = in.mode;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < in.planes; ++p)
                At(out, x, y, p) = At(in, left + x, top + y, p);
    return out;
}

bool AllBytesAre(const Image& image, std::uint8_t value)
{
    return std::all_of(image.pixels.begin(), image.pixels.end(),
                       [value](std::uint8_t b) { return b == value; });
}

bool IsSolid(const Image& image, const std::vector<int>& perPlane)
{
    if (perPlane.size() != image.planes)
        return false;
    // Planes are interleaved, so i % planes is the plane of byte i. An image without pixels
    // passes.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        if (image.pixels[i] != perPlane[i % image.planes])
            return false;
    return true;
}

Image WindowedImage(const Image& in, int rows, int cols,
                    const std::function<int(std::vector<int>&)>& reduce)
{
    Image out = BlankImage(in.width, in.height, in.planes);
    out.mode = in.mode;
    std::vector<int> values;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int p = 0; p < in.planes; ++p) {
                // Refilled for every pixel and plane, which is why `reduce` may reorder the values
                // in place, as RankImage does by sorting.
                values.clear();
                // Division truncates toward zero: 4 rows give dy from -1 to 2, 5 rows from -2 to
                // 2, and 4 columns give dx from -2 to 1.
                for (int dy = -(rows - 1) / 2; dy <= rows / 2; ++dy)
                    for (int dx = -(cols / 2); dx < cols - cols / 2; ++dx)
                        values.push_back(
                            At(in, Mirror(x + dx, in.width), Mirror(y + dy, in.height), p));
                At(out, x, y, p) = static_cast<std::uint8_t>(reduce(values));
            }
    return out;
}

Image RankImage(const Image& in, int rows, int cols, int rank)
{
    return WindowedImage(in, rows, cols, [rank](std::vector<int>& v) {
        std::sort(v.begin(), v.end());
        // Rank 1 is the minimum and rank 13 of a 5 x 5 window the median; a rank of 0 counts as 1.
        return v[static_cast<std::size_t>(std::clamp(rank, 1, static_cast<int>(v.size())) - 1)];
    });
}

Image MeanImage(const Image& in, int rows, int cols)
{
    return WindowedImage(in, rows, cols, [](std::vector<int>& v) {
        int sum = 0;
        for (int x : v)
            sum += x;
        return sum / static_cast<int>(v.size());
    });
}

std::vector<int> AutoLevels(const Image& plane, double dark, double light)
{
    std::vector<long> histogram(256);
    for (std::uint8_t b : plane.pixels)
        ++histogram[b];
    const double area = static_cast<double>(plane.pixels.size());
    // The single-precision 0.01 is slightly below 0.01, and the cast truncates: 1 per cent of
    // 10000 pixels gives a cut of 99, not 100.
    const long e = static_cast<long>(area * dark * static_cast<double>(0.01f));
    const long h = static_cast<long>(area * light * static_cast<double>(0.01f));
    // The first level whose running count passes the dark cut, and likewise from the top.
    int f = -1;
    if (e >= 0) {
        long sum = 0;
        // The count must exceed the cut to stop: with e = 99 and 60 pixels each at levels 0 and 1,
        // the sums are 60 and 120, so f is 1.
        for (f = 0; f < 255 && (sum += histogram[f]) <= e; ++f) {
        }
    }
    int l = 256;
    if (h >= 0) {
        long sum = 0;
        for (l = 255; l > 0 && (sum += histogram[l]) <= h; --l) {
        }
    }
    // Keeps the two ends at least one level apart, so the division below is never by zero. A flat
    // plane of 100 gives f = 100 and m = 101: levels up to 100 map to 0, the rest to 255.
    int m = l - f < 1 ? f + 1 : l;
    // A flat plane of 255 would put m at 256, so the pair moves down to 254 and 255 and white
    // stays white.
    if (m >= 256) {
        m = 255;
        f = 254;
    }
    const double r = 255.0 / (m - f);
    std::vector<int> table(256);
    // With f = 50 and m = 200 the factor is 1.7, so level 100 becomes 85; levels outside the two
    // ends are clamped to 0 or 255.
    for (int i = 0; i < 256; ++i)
        table[i] = std::clamp(static_cast<int>((i - f) * r + 0.5), 0, 255);
    return table;
}

void RgbToHsv(std::uint8_t* px) { ToHsv(px); }
void HsvToRgb(std::uint8_t* px) { ToRgb(px); }
void RgbToHsv(int* px) { ToHsv(px); }
void HsvToRgb(int* px) { ToRgb(px); }

RunOptions WithColours(const std::uint8_t foreground[3], const std::uint8_t background[3])
{
    RunOptions options;
    std::copy(foreground, foreground + 3, options.foreground);
    std::copy(background, background + 3, options.background);
    return options;
}

std::vector<std::string> SettingKeys(const std::array<const char*, 3>& names,
                                     const std::array<int, 3>& values)
{
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < names.size(); ++i)
        keys.push_back(std::string(names[i]) + "=" + std::to_string(values[i]));
    return keys;
}

void ExpectModelCases(const char* effect, const std::array<const char*, 3>& keys,
                      const std::vector<ModelCase>& cases, const ModelInput& input,
                      const Model& model, const RunOptions& options)
{
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ModelCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const Image image = input(i, c.mode);
        const EffectRun run = RunEffect(effect, image, SettingKeys(keys, c.values), options);
        // The assertions inside this macro return from the function, so a run that fails ends the
        // remaining cases, while a differing image is reported and the loop goes on.
        EXPECT_RAN(run);
        EXPECT_SAME_IMAGE(run.output, model(image, c.values));
    }
}

// Covers only the bytes, in order: images of different shape with the same bytes have the same
// checksum. The multiplication wraps at 64 bits.
std::uint64_t Checksum(const Image& image)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (std::uint8_t b : image.pixels) {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::string FirstDifference(const Image& got, const Image& want)
{
    // Checked first so that the loop below can index both images by the same i. The mode is not
    // compared.
    if (got.width != want.width || got.height != want.height || got.planes != want.planes ||
        got.pixels.size() != want.pixels.size())
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + "x" +
               std::to_string(got.planes) + " (" + std::to_string(got.pixels.size()) +
               " bytes), want " + std::to_string(want.width) + "x" +
               std::to_string(want.height) + "x" + std::to_string(want.planes) + " (" +
               std::to_string(want.pixels.size()) + " bytes)";
    for (std::size_t i = 0; i < want.pixels.size(); ++i)
        if (got.pixels[i] != want.pixels[i]) {
            // With width 40 and 3 planes, byte 125 is pixel 41, plane 2, reported as 1,1 plane 2.
            const std::size_t pixel = i / want.planes;
            return std::to_string(pixel % want.width) + "," + std::to_string(pixel / want.width) +
                   " plane " + std::to_string(i % want.planes) + ": got " +
                   std::to_string(got.pixels[i]) + ", want " + std::to_string(want.pixels[i]);
        }
    return {};
}

void KeepForLooking(const std::string& name, const Image& image)
{
    const char* build = std::getenv("LC_BUILD_DIR");
    if (!build)
        return;
    const std::filesystem::path folder = std::filesystem::path(build) / "test-output";
    std::error_code ignored;
    // The error_code overload does not throw, so a folder that cannot be made only leads to a
    // failed write, whose code is dropped as well.
    std::filesystem::create_directories(folder, ignored);
    lc::IgnoreCode(lc::image::WriteImageFile((folder / (name + ".png")).string(), image),
                   "only for looking at");
}

}  // namespace lc::effects::testing
