// Row routines of the filter shell. Each routine computes exactly its documented integer
// result, rounding and tie-breaks included, since the effects' look depends on them; speed
// comes from tables and from exact reciprocals in the hot loops, never from approximations.
#include "filters/shell/PixelRoutines.h"

#include "filters/shell/Displacement.h"
#include "platform/crt/Rand.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace lc::shell {

namespace {

inline uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Nearest integer, halves up, held in [lo, hi]; the double is checked before it is converted
// so that no factor can make the conversion overflow.
inline int32_t RoundHeld(double v, int32_t lo, int32_t hi)
{
    const double r = std::floor(v + 0.5);
    if (!(r >= lo))  // also catches NaN
        return lo;
    if (r > hi)
        return hi;
    return static_cast<int32_t>(r);
}

inline int32_t TruncHeld(double v, int32_t lo, int32_t hi)
{
    if (!(v >= lo))
        return lo;
    if (v > hi)
        return hi;
    return static_cast<int32_t>(v);
}

// ceil(2^32 / d) for d = 1..255: (n * r[d]) >> 32 == n / d exactly for 0 <= n < 2^24, since the
// rounding excess r d - 2^32 is below d and n d < 2^32 there.
constexpr std::array<uint64_t, 256> MakeReciprocals()
{
    std::array<uint64_t, 256> r{};
    for (uint64_t d = 1; d < 256; ++d)
        r[d] = ((uint64_t{1} << 32) + d - 1) / d;
    return r;
}
constexpr std::array<uint64_t, 256> kReciprocal = MakeReciprocals();

inline int32_t DivideSmall(uint32_t n, uint32_t d)
{
    return static_cast<int32_t>((n * kReciprocal[d]) >> 32);
}

// The neighbours of the 3x3 window: row offset -1 (north) .. 1 (south), pixel offset -1 .. 1.
struct Tap {
    int8_t dy;
    int8_t dx;
};
constexpr Tap kNW{-1, -1}, kN{-1, 0}, kNE{-1, 1}, kW{0, -1}, kE{0, 1}, kSW{1, -1}, kS{1, 0},
    kSE{1, 1};

struct ReliefGroups {
    Tap lit[3];
    Tap shaded[3];
};
// Index = light direction - 1.
constexpr ReliefGroups kReliefGroups[8] = {
    {{kNW, kN, kNE}, {kSW, kS, kSE}},  // 1 bottom
    {{kN, kNE, kE}, {kW, kSW, kS}},    // 2 bottom left
    {{kNE, kE, kSE}, {kNW, kW, kSW}},  // 3 left
    {{kE, kS, kSE}, {kNW, kN, kW}},    // 4 top left
    {{kSW, kS, kSE}, {kNW, kN, kNE}},  // 5 top
    {{kW, kSW, kS}, {kN, kNE, kE}},    // 6 top right
    {{kNW, kW, kSW}, {kNE, kE, kSE}},  // 7 right
    {{kNW, kN, kW}, {kE, kS, kSE}},    // 8 bottom right
};

// The three rows of a 3-row ring around the output row whose counter has just advanced,
// each pointing at image pixel 0 (past the one-pixel pad).
struct Window3 {
    const uint8_t* row[3];  // north, centre, south
};

Window3 GetWindow3(uint8_t* const* ring, const lc::filter::FilterRect& rect, int32_t nextOut,
                   int32_t planes)
{
    int32_t centre = (nextOut - rect.top - 1) % 3;
    if (centre < 0)
        centre += 3;
    Window3 w{};
    w.row[0] = ring[(centre + 2) % 3] + planes;
    w.row[1] = ring[centre] + planes;
    w.row[2] = ring[(centre + 1) % 3] + planes;
    return w;
}

inline const uint8_t* TapPointer(const Window3& w, Tap tap, int32_t stride)
{
    return w.row[tap.dy + 1] + tap.dx * stride;
}

}  // namespace

// ---- Relief lighting ------------------------------------------------------------------------

void EmbossRows(int32_t direction, const uint16_t* table766, int32_t width, int32_t planes,
                const lc::filter::FilterRect& rect, int32_t nextOut, uint8_t* out,
                uint8_t* const* ring)
{
    if (direction < 1 || direction > 8 || width <= 0 || planes <= 0)
        return;
    const ReliefGroups& g = kReliefGroups[direction - 1];
    const Window3 w = GetWindow3(ring, rect, nextOut, planes);
    const uint8_t* p0 = TapPointer(w, g.lit[0], planes);
    const uint8_t* p1 = TapPointer(w, g.lit[1], planes);
    const uint8_t* p2 = TapPointer(w, g.lit[2], planes);
    const uint8_t* q0 = TapPointer(w, g.shaded[0], planes);
    const uint8_t* q1 = TapPointer(w, g.shaded[1], planes);
    const uint8_t* q2 = TapPointer(w, g.shaded[2], planes);
    const uint8_t* c = w.row[1];
    const int32_t n = width * planes;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t lit = table766[p0[j] + p1[j] + p2[j]];
        const int32_t shaded = table766[q0[j] + q1[j] + q2[j]];
        out[j] = ClampByte(lit + c[j] - shaded);
    }
}

void ApplyTextureRelief(int32_t direction, const uint16_t* table766, int32_t width,
                        int32_t planes, const lc::filter::FilterRect& rect, int32_t nextOut,
                        uint8_t* out, uint8_t* const* textureRing, const uint8_t* image)
{
    if (direction < 1 || direction > 8 || width <= 0 || planes <= 0)
        return;
    const ReliefGroups& g = kReliefGroups[direction - 1];
    const Window3 w = GetWindow3(textureRing, rect, nextOut, 1);
    const uint8_t* p0 = TapPointer(w, g.lit[0], 1);
    const uint8_t* p1 = TapPointer(w, g.lit[1], 1);
    const uint8_t* p2 = TapPointer(w, g.lit[2], 1);
    const uint8_t* q0 = TapPointer(w, g.shaded[0], 1);
    const uint8_t* q1 = TapPointer(w, g.shaded[1], 1);
    const uint8_t* q2 = TapPointer(w, g.shaded[2], 1);
    for (int32_t x = 0; x < width; ++x) {
        const int32_t delta =
            table766[p0[x] + p1[x] + p2[x]] - table766[q0[x] + q1[x] + q2[x]];
        for (int32_t p = 0; p < planes; ++p) {
            const int32_t j = x * planes + p;
            out[j] = ClampByte(image[j] + delta);
        }
    }
}

void BuildScaleTable766(double factor, uint16_t* table766)
{
    for (int32_t i = 0; i < kTable766; ++i)
        table766[i] = static_cast<uint16_t>(RoundHeld(i * factor, 0, 65535));
}

double ReliefFactor(int32_t relief)
{
    // The steps above 40 grow faster so that the top of the slider reaches deep relief.
    static constexpr float kHighSteps[10] = {1.25f, 1.5f, 1.75f, 2.0f, 2.5f,
                                             3.0f,  4.0f, 5.0f,  7.5f, 10.0f};
    if (relief <= 0)
        return 0.0;
    if (relief <= 40)
        return relief * static_cast<double>(0.025f);
    if (relief >= 50)
        return static_cast<double>(kHighSteps[9]);
    return static_cast<double>(kHighSteps[relief - 41]);
}

// ---- Curves -------------------------------------------------------------------------------------

double ContrastSlope(double ratio)
{
    if (ratio <= 0.5)
        return 2.0 * ratio;
    // A ratio of 1 would be a vertical line.
    if (ratio >= 1.0)
        ratio = static_cast<double>(0.9999f);
    return 0.5 / (1.0 - ratio);
}

void BuildContrastTable(int32_t brightness, int32_t contrast, int32_t lo1, int32_t hi1,
                        int32_t lo2, int32_t hi2, uint8_t* table)
{
    if (hi1 <= lo1 || hi2 <= lo2) {
        // An empty range has no curve: leave the levels as they are rather than divide by 0.
        for (int32_t i = 0; i < 256; ++i)
            table[i] = static_cast<uint8_t>(i);
        return;
    }
    // Very low values would flatten the curve to one level.
    const int32_t b = std::max(brightness, 4);
    const int32_t v = std::max(contrast, 4);
    double pivot = static_cast<double>(hi1 - b) / static_cast<double>(hi1 - lo1);
    pivot = std::min(pivot, static_cast<double>(0.95f));
    double ratio = static_cast<double>(v) / static_cast<double>(hi2 - lo2);
    ratio = std::min(ratio, 1.0);
    const double slope = ContrastSlope(ratio);
    // 8.8 fixed point: start is the level at input 0, step the rise per input level.
    const int64_t start = static_cast<int64_t>((0.5 - pivot * slope) * 256.0);
    const int64_t step = static_cast<int64_t>(slope * 256.0);
    int64_t accumulator = start * 256;
    for (int32_t i = 0; i < 256; ++i) {
        table[i] = static_cast<uint8_t>(std::clamp<int64_t>(accumulator >> 8, 0, 255));
        accumulator += step;
    }
}

// Cuts: e = trunc(area a 0.01) pixels are cut at the dark end, f being the first level whose
// cumulative count from 0 exceeds e (-1 for a negative e, 255 when none does); h and l likewise
// from the light end (l = 256 for a negative h, 0 when none does). The top m = l is raised to
// f + 1 when l - f < 1; m >= 256 becomes m = 255 with f = 254. Then t[i] = clamp(trunc((i - f)
// 255 / (m - f) + 0.5), 0, 255).
void BuildAutoLevelsTable(double darkPercent, double lightPercent, int32_t width,
                          int32_t height, const uint32_t* histogram, uint8_t* table)
{
    const double area = static_cast<double>(std::max(width, 0)) * std::max(height, 0);
    const double percent = static_cast<double>(0.01f);
    const int64_t e = static_cast<int64_t>(area * darkPercent * percent);
    const int64_t h = static_cast<int64_t>(area * lightPercent * percent);

    int32_t f = -1;
    if (e >= 0) {
        f = 255;
        int64_t cumulative = 0;
        for (int32_t level = 0; level < 256; ++level) {
            cumulative += histogram[level];
            if (cumulative > e) {
                f = level;
                break;
            }
        }
    }
    int32_t l = 256;
    if (h >= 0) {
        l = 0;
        int64_t cumulative = 0;
        for (int32_t level = 255; level >= 0; --level) {
            cumulative += histogram[level];
            if (cumulative > h) {
                l = level;
                break;
            }
        }
    }
    int32_t m = l;
    if (l - f < 1)
        m = f + 1;
    if (m >= 256) {
        m = 255;
        f = 254;
    }
    const double r = 255.0 / static_cast<double>(m - f);
    for (int32_t i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(TruncHeld((i - f) * r + 0.5, 0, 255));
}

int32_t PercentileLevel(double percent, int32_t width, int32_t height,
                        const uint32_t* histogram, uint8_t* table)
{
    const double area = static_cast<double>(std::max(width, 0)) * std::max(height, 0);
    const int64_t target =
        static_cast<int64_t>(area * percent * static_cast<double>(0.01f) + 0.5);
    int32_t level = -1;
    if (target >= 0) {
        level = 255;
        int64_t cumulative = 0;
        for (int32_t i = 0; i < 256; ++i) {
            cumulative += histogram[i];
            if (cumulative > target) {
                level = i;
                break;
            }
        }
        // Below 100 % the lightest level always stays on the light side.
        if (percent != 100.0)
            level = std::min(level, 254);
    }
    BuildThresholdTable(level, table);
    return level;
}

// ---- Tables -------------------------------------------------------------------------------------

void BuildScaleTable(double factor, uint8_t* table)
{
    for (int32_t i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(RoundHeld(i * factor, 0, 255));
}

void BuildInvertedScaleTable(double factor, uint8_t* table)
{
    for (int32_t i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(
            std::clamp(255 - RoundHeld((255 - i) * factor, -1, 65535), 0, 255));
}

void BuildScaleTable1024(double factor, uint16_t* table1024)
{
    for (int32_t i = 0; i < kTable1024; ++i)
        table1024[i] = static_cast<uint16_t>(RoundHeld(i * factor, 0, 65535));
}

void BuildSignedContrastTable(double factor, int16_t* table)
{
    for (int32_t i = 0; i < 256; ++i)
        table[i] = static_cast<int16_t>(TruncHeld((i - 128) * factor, -32768, 32767));
}

void BuildInvertTable(uint8_t* table)
{
    for (int32_t i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(255 - i);
}

void BuildThresholdTable(int32_t level, uint8_t* table)
{
    for (int32_t i = 0; i < 256; ++i)
        table[i] = i < level ? 0 : 255;
}

void BuildRampTable(int32_t lo, int32_t hi, uint8_t* table)
{
    if (hi <= lo) {
        BuildThresholdTable(lo, table);
        return;
    }
    for (int32_t i = 0; i < 256; ++i)
        table[i] = ClampByte(255 * (i - lo) / (hi - lo));
}

void BuildSplitTables(double factor, uint8_t* a, uint8_t* b)
{
    const double x = std::clamp(factor, 0.0, 1.0);
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t share = RoundHeld(i * x, 0, i);
        a[i] = static_cast<uint8_t>(share);
        b[i] = static_cast<uint8_t>(i - share);
    }
}

void BuildSplitTables16(double factor, int32_t entries, uint16_t* a, uint16_t* b)
{
    const double x = std::clamp(factor, 0.0, 1.0);
    const int32_t n = std::clamp(entries, 0, 65536);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t share = RoundHeld(i * x, 0, i);
        a[i] = static_cast<uint16_t>(share);
        b[i] = static_cast<uint16_t>(i - share);
    }
}

// ---- Row arithmetic -----------------------------------------------------------------------------

void FillRow(uint8_t* row, int32_t count, uint8_t value)
{
    if (count > 0)
        std::memset(row, value, static_cast<size_t>(count));
}

void FillRowWithColor(uint8_t* row, int32_t width, uint16_t red, uint16_t green, uint16_t blue)
{
    const uint8_t r = static_cast<uint8_t>(red >> 8);
    const uint8_t g = static_cast<uint8_t>(green >> 8);
    const uint8_t b = static_cast<uint8_t>(blue >> 8);
    for (int32_t x = 0; x < width; ++x) {
        row[3 * x] = r;
        row[3 * x + 1] = g;
        row[3 * x + 2] = b;
    }
}

void FillRowWithColorByMode(uint8_t* row, int32_t width, int32_t mode, uint16_t red,
                            uint16_t green, uint16_t blue)
{
    if (mode == 3)
        FillRowWithColor(row, width, red, green, blue);
    else if (mode == 1)
        FillRow(row, width, static_cast<uint8_t>(red >> 8));
}

void FillRandomRow(uint8_t* row, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        row[i] = static_cast<uint8_t>(CrtRand() / 128);
}

void SprinkleRow(uint8_t* row, int32_t count, uint8_t value, int32_t probability)
{
    for (int32_t i = 0; i < count; ++i) {
        if (CrtRand() < probability)
            row[i] = value;
    }
}

void ApplyTable(uint8_t* row, int32_t count, const uint8_t* table)
{
    for (int32_t i = 0; i < count; ++i)
        row[i] = table[row[i]];
}

void MixRowsBySplitTables(uint8_t* dst, const uint8_t* src, int32_t count, const uint8_t* a,
                          const uint8_t* b)
{
    for (int32_t i = 0; i < count; ++i)
        dst[i] = static_cast<uint8_t>(b[dst[i]] + a[src[i]]);
}

void MixRows16(int16_t* dst, const int16_t* src, int32_t count, const uint16_t* a,
               const uint16_t* b, int32_t entries)
{
    if (entries <= 0)
        return;
    const int32_t last = entries - 1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t d = std::clamp<int32_t>(dst[i], 0, last);
        const int32_t s = std::clamp<int32_t>(src[i], 0, last);
        dst[i] = static_cast<int16_t>(b[d] + a[s]);
    }
}

void AddTableClamped(uint8_t* dst, const uint8_t* src, int32_t count, const int16_t* table)
{
    for (int32_t i = 0; i < count; ++i)
        dst[i] = ClampByte(dst[i] + table[src[i]]);
}

void AddRowsSaturated(uint8_t* dst, const uint8_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        dst[i] = static_cast<uint8_t>(std::min(255, src[i] + dst[i]));
}

void SubtractRowsClamped(uint8_t* dst, const uint8_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        dst[i] = static_cast<uint8_t>(std::max(0, src[i] - dst[i]));
}

void AverageRows(uint8_t* dst, const uint8_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        dst[i] = static_cast<uint8_t>((dst[i] + src[i]) >> 1);
}

// ---- Blends -------------------------------------------------------------------------------------

void BlendRgbRowByMask(const uint8_t* src, const uint8_t* mask, uint8_t* dst, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        const int32_t m = mask[x];
        if (m == 0)
            continue;
        for (int32_t p = 0; p < 3; ++p) {
            const int32_t j = 3 * x + p;
            dst[j] = static_cast<uint8_t>((dst[j] * (255 - m) + src[j] * m) / 255);
        }
    }
}

void BlendGreyRowByMask(const uint8_t* src, const uint8_t* mask, uint8_t* dst, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        const int32_t m = mask[x];
        if (m != 0)
            dst[x] = static_cast<uint8_t>((dst[x] * (255 - m) + src[x] * m) / 255);
    }
}

void BlendRowsByMask(const uint8_t* toward, const uint8_t* mask, const uint8_t* base,
                     uint8_t* out, int32_t width, int32_t planes)
{
    for (int32_t x = 0; x < width; ++x) {
        const int32_t m = mask[x];
        for (int32_t p = 0; p < planes; ++p) {
            const int32_t j = x * planes + p;
            out[j] = m == 0 ? base[j]
                            : static_cast<uint8_t>((base[j] * (255 - m) + toward[j] * m) / 255);
        }
    }
}

void BlendByMask(uint8_t* out, const uint8_t* src, int32_t planes, uint8_t mask)
{
    const uint64_t m = mask;
    for (int32_t p = 0; p < planes; ++p) {
        const uint64_t kept = (uint64_t{out[p]} * (255 - m) * 65793 + (1U << 23)) >> 24;
        const uint64_t taken = (uint64_t{src[p]} * m * 65793 + (1U << 23)) >> 24;
        out[p] = static_cast<uint8_t>(kept + taken);
    }
}

void BlendTowardByMask(bool brightnessWeighted, double factor, const uint8_t* a,
                       const uint8_t* b, uint8_t* out, int32_t count)
{
    const int32_t k = TruncHeld(255.0 * factor, 0, 255);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t av = a[i];
        const int32_t w = brightnessWeighted ? k * av / 255 : (255 - av) * k / 255;
        out[i] = static_cast<uint8_t>((av * w + b[i] * (255 - w)) / 255);
    }
}

// ---- Channels and colour ----------------------------------------------------------------------

void RgbToGreyRow(const uint8_t* rgb, uint8_t* grey, int32_t width)
{
    for (int32_t x = 0; x < width; ++x)
        grey[x] = static_cast<uint8_t>((rgb[3 * x] + rgb[3 * x + 1] + rgb[3 * x + 2] + 2) / 3);
}

void MaxChannelRow(const uint8_t* rgb, uint8_t* grey, int32_t width)
{
    for (int32_t x = 0; x < width; ++x)
        grey[x] = std::max({rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]});
}

void ExtractChannel(const uint8_t* rgb, uint8_t* channelRow, int32_t width, int32_t channel)
{
    if (channel < 0 || channel > 2)
        return;
    for (int32_t x = 0; x < width; ++x)
        channelRow[x] = rgb[3 * x + channel];
}

void PutChannelInRgbRow(const uint8_t* channelRow, uint8_t* rgb, int32_t width,
                        int32_t channel)
{
    if (channel < 0 || channel > 2)
        return;
    for (int32_t x = 0; x < width; ++x)
        rgb[3 * x + channel] = channelRow[x];
}

void GreyToRgbRow(const uint8_t* grey, uint8_t* rgb, int32_t width)
{
    // Backwards, so that a grey row at the start of the RGB row is read before it is written.
    for (int32_t x = width - 1; x >= 0; --x) {
        const uint8_t v = grey[x];
        rgb[3 * x] = v;
        rgb[3 * x + 1] = v;
        rgb[3 * x + 2] = v;
    }
}

// Hue: 43 (g - b) / d when red is the largest (red wins ties), 43 (2d + b - r) / d when green
// is larger than red and not smaller than blue, 43 (4d + r - g) / d when blue is larger than
// both, each truncated toward zero, a negative hue plus 255. Saturation 255 d / max.
// Both conversions are written without branches on the colour (the selections become
// conditional moves or lane masks), since on a photograph the branch of the largest channel and
// of the sextant is a guess lost at every other pixel. The grey cases need no test of their own:
// a zero difference divides to zero through kReciprocal[0] = 0, and a zero saturation makes p, q
// and t equal v.
void RgbToHsvRow(uint8_t* row, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        uint8_t* px = row + 3 * x;
        const int32_t r = px[0], g = px[1], b = px[2];
        const int32_t mx = std::max({r, g, b});
        const int32_t d = mx - std::min({r, g, b});
        const int32_t s = DivideSmall(static_cast<uint32_t>(255 * d), static_cast<uint32_t>(mx));
        // Red leads ties, then green; only the red sextant can go below zero.
        const int32_t fromRed = 43 * (g - b);
        const int32_t fromGreen = 43 * (2 * d + b - r);
        const int32_t fromBlue = 43 * (4 * d + r - g);
        const int32_t num = r == mx ? fromRed : (g == mx ? fromGreen : fromBlue);
        const int32_t q = DivideSmall(static_cast<uint32_t>(num < 0 ? -num : num),
                                      static_cast<uint32_t>(d));
        const int32_t h = (num < 0 && q != 0) ? 255 - q : q;
        px[0] = static_cast<uint8_t>(h);
        px[1] = static_cast<uint8_t>(s);
        px[2] = static_cast<uint8_t>(mx);
    }
}

namespace {

// x / 255 for 0 <= x <= 65535, without a division (32897 = ceil(2^23 / 255); the exhaustive
// test of the backward conversion covers every product it is given).
inline int32_t DivideBy255(int32_t x)
{
    return static_cast<int32_t>((static_cast<uint32_t>(x) * 32897u) >> 23);
}

// Where v, p, q and t go in each sextant: {red, green, blue} as indices into {v, p, q, t}.
constexpr uint8_t kSextantChannels[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3},
                                            {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};

// The backward conversion, eight pixels at a time in 16-bit lanes: every product of two levels
// fits a lane, and x / 255 is (x + 1 + (x >> 8)) >> 8, exact for x below 65535 (the largest
// product, 255 x 255, is 65025). The sextant then picks each channel from v, p, q and t by masks.
using Lanes8 = uint16_t __attribute__((vector_size(16)));

inline Lanes8 DivideLanesBy255(Lanes8 x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

void HsvToRgbEight(uint8_t* px)
{
    const Lanes8 h0 = {px[0], px[3], px[6], px[9], px[12], px[15], px[18], px[21]};
    const Lanes8 s = {px[1], px[4], px[7], px[10], px[13], px[16], px[19], px[22]};
    const Lanes8 v = {px[2], px[5], px[8], px[11], px[14], px[17], px[20], px[23]};
    const Lanes8 h = h0 & ~reinterpret_cast<Lanes8>(h0 == 255);
    const Lanes8 e = h * 6;
    const Lanes8 sextant = DivideLanesBy255(e);
    const Lanes8 f = e - sextant * 255;
    const Lanes8 p = DivideLanesBy255((255 - s) * v);
    const Lanes8 q = DivideLanesBy255((255 - DivideLanesBy255(s * f)) * v);
    const Lanes8 t = DivideLanesBy255((255 - DivideLanesBy255((255 - f) * s)) * v);
    Lanes8 in[6];
    for (uint16_t k = 0; k < 6; ++k)
        in[k] = reinterpret_cast<Lanes8>(sextant == k);
    const Lanes8 r = (v & (in[0] | in[5])) | (q & in[1]) | (p & (in[2] | in[3])) | (t & in[4]);
    const Lanes8 g = (t & in[0]) | (v & (in[1] | in[2])) | (q & in[3]) | (p & (in[4] | in[5]));
    const Lanes8 b = (p & (in[0] | in[1])) | (t & in[2]) | (v & (in[3] | in[4])) | (q & in[5]);
    for (int32_t i = 0; i < 8; ++i) {
        px[3 * i] = static_cast<uint8_t>(r[i]);
        px[3 * i + 1] = static_cast<uint8_t>(g[i]);
        px[3 * i + 2] = static_cast<uint8_t>(b[i]);
    }
}

}  // namespace

void HsvToRgbRow(uint8_t* row, int32_t width)
{
    int32_t x = 0;
    for (; x + 8 <= width; x += 8)
        HsvToRgbEight(row + 3 * x);
    for (; x < width; ++x) {
        uint8_t* px = row + 3 * x;
        const int32_t h = px[0] == 255 ? 0 : px[0];
        const int32_t s = px[1], v = px[2];
        const int32_t e = 6 * h;
        const int32_t sextant = DivideBy255(e);
        const int32_t f = e - 255 * sextant;
        int32_t levels[4];
        levels[0] = v;
        levels[1] = DivideBy255((255 - s) * v);
        levels[2] = DivideBy255((255 - DivideBy255(s * f)) * v);
        levels[3] = DivideBy255((255 - DivideBy255((255 - f) * s)) * v);
        const uint8_t* channels = kSextantChannels[sextant];
        px[0] = static_cast<uint8_t>(levels[channels[0]]);
        px[1] = static_cast<uint8_t>(levels[channels[1]]);
        px[2] = static_cast<uint8_t>(levels[channels[2]]);
    }
}

void ApplyLevelToRgbPixel(uint8_t* pixel, const uint8_t* table)
{
    const int32_t m = std::max({pixel[0], pixel[1], pixel[2]});
    if (m == 0) {
        pixel[0] = pixel[1] = pixel[2] = table[0];
        return;
    }
    const int32_t level = table[m];
    for (int32_t p = 0; p < 3; ++p)
        pixel[p] = static_cast<uint8_t>(pixel[p] * level / m);
}

void ApplyLevelTable(uint8_t* row, int32_t width, int32_t mode, const uint8_t* table)
{
    if (mode == 1) {
        ApplyTable(row, width, table);
    } else if (mode == 3) {
        for (int32_t x = 0; x < width; ++x)
            ApplyLevelToRgbPixel(row + 3 * x, table);
    }
}

// ---- Cross neighbourhoods -----------------------------------------------------------------------

void SharpenRow(const uint16_t* table1024, int32_t width, int32_t planes,
                const lc::filter::FilterRect& rect, int32_t nextOut, uint8_t* out,
                uint8_t* const* ring)
{
    if (width <= 0 || planes <= 0)
        return;
    const Window3 w = GetWindow3(ring, rect, nextOut, planes);
    const uint8_t* north = w.row[0];
    const uint8_t* centre = w.row[1];
    const uint8_t* south = w.row[2];
    const int32_t n = width * planes;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t c = centre[j];
        const int32_t around = north[j] + south[j] + centre[j - planes] + centre[j + planes];
        out[j] = ClampByte(table1024[4 * c] + c - table1024[around]);
    }
}

void SmoothCrossRow(int32_t weight, int32_t width, int32_t planes,
                    const lc::filter::FilterRect& rect, int32_t nextOut, uint8_t* out,
                    uint8_t* const* ring)
{
    if (width <= 0 || planes <= 0)
        return;
    const int32_t wc = std::max(weight, 0);
    const int32_t divisor = wc + 4;
    const Window3 w = GetWindow3(ring, rect, nextOut, planes);
    const uint8_t* north = w.row[0];
    const uint8_t* centre = w.row[1];
    const uint8_t* south = w.row[2];
    const int32_t n = width * planes;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t sum =
            north[j] + south[j] + centre[j - planes] + centre[j + planes] + wc * centre[j];
        out[j] = static_cast<uint8_t>(sum / divisor);
    }
}

// ---- Pairs --------------------------------------------------------------------------------------

void InitCoordinateRow(int16_t* pairs, int32_t count, int32_t row)
{
    for (int32_t i = 0; i < count; ++i) {
        pairs[2 * i] = static_cast<int16_t>(i);
        pairs[2 * i + 1] = static_cast<int16_t>(row);
    }
}

void GridPatternRow(const int16_t* pairs, uint8_t* out, int32_t periodY, int32_t periodX,
                    uint8_t grout, uint8_t tile, int32_t count)
{
    if (periodY < 1 || periodX < 1) {
        FillRow(out, count, grout);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        out[i] = (pairs[2 * i + 1] % periodY > 1 && pairs[2 * i] % periodX > 1) ? tile : grout;
}

// With x' and y' the pair folded into the a x b area and c = a + b: type 0 255 (b - y') / b,
// 1 255 (x' + b - y') / c, 2 255 x' / a, 3 255 (x' + y') / c, 4 255 y' / b,
// 5 255 (y' + a - x') / c, 6 255 (a - x') / a, 7 255 (a + b - y' - x') / c.
void DirectionalRampRow(const int16_t* pairs, uint8_t* out, int32_t type, int32_t count,
                        int32_t width, int32_t height)
{
    if (type < 0 || type > 7 || width < 1 || height < 1 || width > 65535 || height > 65535)
        return;
    const int32_t a = width;
    const int32_t b = height;
    const int32_t c = a + b;
    const uint16_t na = static_cast<uint16_t>(a);
    const uint16_t nb = static_cast<uint16_t>(b);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = MirrorModulo(static_cast<uint16_t>(pairs[2 * i]), na);
        const int32_t y = MirrorModulo(static_cast<uint16_t>(pairs[2 * i + 1]), nb);
        int32_t v;
        switch (type) {
        case 0: v = 255 * (b - y) / b; break;
        case 1: v = 255 * (x + b - y) / c; break;
        case 2: v = 255 * x / a; break;
        case 3: v = 255 * (x + y) / c; break;
        case 4: v = 255 * y / b; break;
        case 5: v = 255 * (y + a - x) / c; break;
        case 6: v = 255 * (a - x) / a; break;
        default: v = 255 * (a + b - y - x) / c; break;
        }
        out[i] = static_cast<uint8_t>(v);
    }
}

// ---- Histograms, rows of a block, misc ----------------------------------------------------------

void ClearHistogram(uint32_t* histogram) { std::fill_n(histogram, 256, 0U); }

void AddRowToHistogram(uint32_t* histogram, const uint8_t* row, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        ++histogram[row[i]];
}

int32_t PercentScale(int32_t percent) { return percent * 327; }

void PutRow(const uint8_t* row, uint8_t* block, int32_t k, int32_t rowBytes)
{
    if (k < 0 || rowBytes <= 0)
        return;
    std::memcpy(block + static_cast<size_t>(k) * static_cast<size_t>(rowBytes), row,
                static_cast<size_t>(rowBytes));
}

void GetRow(uint8_t* row, const uint8_t* block, int32_t k, int32_t rowBytes)
{
    if (k < 0 || rowBytes <= 0)
        return;
    std::memcpy(row, block + static_cast<size_t>(k) * static_cast<size_t>(rowBytes),
                static_cast<size_t>(rowBytes));
}

}  // namespace lc::shell
