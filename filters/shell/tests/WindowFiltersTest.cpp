// Tests of the sliding-window filters: each filter runs over generated images through windows
// built here the way the row cache builds them (mirrored rows and columns, rows placed in ring
// slots by their distance from the cache's top), and is compared with a plain reference that
// gathers each window, sorts or counts it and picks the answer. The rank filters are also
// compared with SciPy's rank_filter in mirror mode.
#include "filters/shell/WindowFilters.h"

#include "filters/shell/RowCache.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/filterhost/FilterInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lc::shell {
namespace {

// ---- Images and windows ------------------------------------------------------------------------

// An image of width x height pixels of `bytes` bytes each (1 grey, 3 RGB, 4 a 16-bit pair).
struct TestImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes = 1;
    std::vector<uint8_t> data;

    uint8_t* Pixel(int32_t x, int32_t y) {
        return &data[(static_cast<size_t>(y) * width + x) * bytes];
    }
    const uint8_t* Pixel(int32_t x, int32_t y) const {
        return &data[(static_cast<size_t>(y) * width + x) * bytes];
    }
};

uint32_t NextRandom(uint32_t* state) {
    *state = *state * 1103515245u + 12345u;
    return (*state >> 8) & 0xffffff;
}

// Pixels drawn from `levels` values spread over 0..255: few levels give many equal values.
TestImage MakeImage(int32_t width, int32_t height, int32_t planes, uint32_t seed, int32_t levels) {
    TestImage image{width, height, planes, {}};
    image.data.resize(static_cast<size_t>(width) * height * planes);
    const int32_t step = levels > 1 ? 255 / (levels - 1) : 0;
    for (uint8_t& v : image.data)
        v = static_cast<uint8_t>((NextRandom(&seed) % levels) * step);
    return image;
}

// An image of pairs with both components in lo..hi.
TestImage MakePairImage(int32_t width, int32_t height, uint32_t seed, int32_t lo, int32_t hi) {
    TestImage image{width, height, 4, {}};
    image.data.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < image.data.size(); i += 2) {
        const auto v = static_cast<int16_t>(lo + static_cast<int32_t>(NextRandom(&seed) %
                                                                       (hi - lo + 1)));
        std::memcpy(&image.data[i], &v, 2);
    }
    return image;
}

int16_t PairComponent(const uint8_t* pixel, int32_t component) {
    int16_t v;
    std::memcpy(&v, pixel + component * 2, 2);
    return v;
}

// Reflection about the edge pixel, which is not repeated.
int32_t Mirror(int32_t i, int32_t n) {
    if (i < 0)
        return -i;
    if (i > n - 1)
        return 2 * (n - 1) - i;
    return i;
}

// The ring of a cache of `count` rows (half count / 2) at its ready answer for image row y: the
// image row r (counted from the cache's top) sits in slot r mod count, rows and columns beyond
// the image are mirrored, rows carry `pad` pixels each side.
struct Window {
    std::vector<std::vector<uint8_t>> rows;
    std::vector<const uint8_t*> slots;
};

Window MakeWindow(const TestImage& image, int32_t count, int32_t pad, int32_t y) {
    Window window;
    window.rows.resize(count);
    window.slots.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t r = y - (count - 1) / 2 + i;  // relative to the image's first row
        const int32_t slot = ((r % count) + count) % count;
        std::vector<uint8_t>& row = window.rows[slot];
        row.resize(static_cast<size_t>(image.width + 2 * pad) * image.bytes);
        for (int32_t x = -pad; x < image.width + pad; ++x)
            std::memcpy(&row[static_cast<size_t>(x + pad) * image.bytes],
                        image.Pixel(Mirror(x, image.width), Mirror(r, image.height)),
                        image.bytes);
        window.slots[slot] = row.data();
    }
    return window;
}

// ---- The plain reference -----------------------------------------------------------------------

constexpr int32_t kStraight = -1;  // window shape for WindowValues: not slanted

// The values of component c in the window of pixel (x, y): straight, or slanted as the flag says
// (each image row r's run starts at x - (count/2 + n/2) + o, o = count/2 + y - r, reversed by the
// falling flag).
std::vector<int32_t> WindowValues(const TestImage& image, int32_t count, int32_t n, int32_t shape,
                                  int32_t x, int32_t y, int32_t c) {
    std::vector<int32_t> values;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t r = y - (count - 1) / 2 + i;
        int32_t start = x - n / 2;
        if (shape != kStraight) {
            int32_t o = count / 2 + y - r;
            if (shape == kDiagonalFalling)
                o = count - 1 - o;
            start = x - (count / 2 + n / 2) + o;
        }
        for (int32_t j = 0; j < n; ++j) {
            const uint8_t* pixel =
                image.Pixel(Mirror(start + j, image.width), Mirror(r, image.height));
            values.push_back(image.bytes == 4 ? PairComponent(pixel, c) : pixel[c]);
        }
    }
    return values;
}

int32_t ReferenceRank(std::vector<int32_t> values, int32_t rank) {
    std::sort(values.begin(), values.end());
    const int32_t r = std::clamp(rank, int32_t{1}, static_cast<int32_t>(values.size()));
    return values[r - 1];
}

int32_t ReferenceMode(const std::vector<int32_t>& values) {
    int32_t counts[256] = {};
    for (int32_t v : values)
        ++counts[v];
    return static_cast<int32_t>(std::max_element(std::begin(counts), std::end(counts)) -
                                std::begin(counts));  // the first maximum: the lowest value
}

int32_t ReferenceRange(const std::vector<int32_t>& values) {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return *hi - *lo;
}

int32_t ReferenceMean(const std::vector<int32_t>& values) {
    int64_t sum = 0;
    for (int32_t v : values)
        sum += v;
    return static_cast<int32_t>(sum / static_cast<int64_t>(values.size()));
}

// ---- Running a filter over an image ------------------------------------------------------------

// Compares every value of the filtered image with the reference and reports the first mismatch.
template <typename Filter, typename Reference>
void ExpectMatchesReference(const TestImage& image, int32_t count, int32_t pad, Filter filter,
                            Reference reference) {
    const int32_t components = image.bytes == 4 ? 2 : image.bytes;
    for (int32_t y = 0; y < image.height; ++y) {
        const Window window = MakeWindow(image, count, pad, y);
        std::vector<int32_t> out = filter(window, y);
        ASSERT_EQ(out.size(), static_cast<size_t>(image.width * components));
        for (int32_t x = 0; x < image.width; ++x)
            for (int32_t c = 0; c < components; ++c) {
                const int32_t want = reference(x, y, c);
                if (out[x * components + c] != want) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") component " << c << ": got "
                                  << out[x * components + c] << ", want " << want;
                    return;
                }
            }
    }
}

std::vector<int32_t> Widen(const std::vector<uint8_t>& bytes) {
    return std::vector<int32_t>(bytes.begin(), bytes.end());
}

std::vector<int32_t> Widen(const std::vector<int16_t>& values) {
    return std::vector<int32_t>(values.begin(), values.end());
}

struct WindowCase {
    int32_t count;
    int32_t n;
    const char* what;
};

constexpr WindowCase kWindows[] = {
    {1, 1, "one pixel"},     {3, 3, "3x3"},          {2, 2, "even 2x2"},
    {5, 5, "5x5"},           {4, 6, "even 4x6"},     {7, 3, "tall 7x3"},
    {3, 7, "wide 3x7"},      {1, 9, "a single row"}, {9, 1, "a single column"},
    {9, 9, "9x9"},           {17, 17, "more pixels than levels"},
};

// Ranks worth trying for a window of `total` pixels, the out-of-range ones included.
std::vector<int32_t> RanksFor(int32_t total) {
    std::vector<int32_t> ranks = {1, (total + 1) / 2, total, 0, total + 3};
    if (total > 2) {
        ranks.push_back(2);
        ranks.push_back(total - 1);
    }
    return ranks;
}

const char* ShapeName(int32_t shape) {
    return shape == kStraight ? "" : shape == kDiagonalRising ? " rising" : " falling";
}

std::string Trace(const WindowCase& w, int32_t rank, int32_t levels) {
    return std::string(w.what) + " rank " + std::to_string(rank) + " levels " +
           std::to_string(levels);
}

// ---- Rank --------------------------------------------------------------------------------------

using RankRowRoutine = void (*)(int32_t count, int32_t n, int32_t rank, int32_t width,
                                int32_t pad, uint8_t* out, const uint8_t* const* window);

// A rank routine over every row of `image` at every rank worth trying of every window, against
// the sorted window.
void ExpectRanksMatchTheSortedWindow(const TestImage& image, int32_t levels,
                                     RankRowRoutine routine) {
    for (const WindowCase& w : kWindows)
        for (int32_t rank : RanksFor(w.count * w.n)) {
            SCOPED_TRACE(Trace(w, rank, levels));
            const int32_t pad = w.n / 2;
            ExpectMatchesReference(
                image, w.count, pad,
                [&](const Window& window, int32_t) {
                    std::vector<uint8_t> out(static_cast<size_t>(image.width) * image.bytes);
                    routine(w.count, w.n, rank, image.width, pad, out.data(),
                            window.slots.data());
                    return Widen(out);
                },
                [&](int32_t x, int32_t y, int32_t c) {
                    return ReferenceRank(WindowValues(image, w.count, w.n, kStraight, x, y, c),
                                         rank);
                });
        }
}

TEST(RankFilterRow, EqualsTheSortedWindowForEveryRank) {
    for (int32_t levels : {256, 4})
        ExpectRanksMatchTheSortedWindow(MakeImage(23, 11, 1, 7u + levels, levels), levels,
                                        RankFilterRow);
}

TEST(RankFilterRgbRow, RanksEachChannelApart) {
    for (int32_t levels : {256, 3})
        ExpectRanksMatchTheSortedWindow(MakeImage(19, 9, 3, 11u + levels, levels), levels,
                                        RankFilterRgbRow);
}

// A larger pad than the window needs only moves where the row's pixels start.
TEST(RankFilterRow, ReadsPixelsAfterAWiderPad) {
    const TestImage image = MakeImage(21, 8, 1, 5u, 256);
    const int32_t pad = 6;
    ExpectMatchesReference(
        image, 3, pad,
        [&](const Window& window, int32_t) {
            std::vector<uint8_t> out(image.width);
            RankFilterRow(3, 3, 5, image.width, pad, out.data(), window.slots.data());
            return Widen(out);
        },
        [&](int32_t x, int32_t y, int32_t c) {
            return ReferenceRank(WindowValues(image, 3, 3, kStraight, x, y, c), 5);
        });
}

// ---- Slanted rank ------------------------------------------------------------------------------

struct SlantCase {
    int32_t count;
    int32_t n;
    int32_t rank;
    const char* what;
};

constexpr SlantCase kSlants[] = {
    {9, 3, 20, "stroke 9x3 at 20"}, {15, 2, 16, "hatching 15x2 at 16"},
    {10, 2, 10, "even rows 10x2"},  {5, 1, 3, "one pixel a row"},
    {1, 4, 2, "a single row"},      {3, 3, 9, "3x3 maximum"},
    {4, 3, 1, "even 4x3 minimum"},
};

TEST(DiagonalRankFilterRow, FollowsEitherDiagonal) {
    // The cache's rectangle starts below row 0: the slots count from its top.
    const int32_t top = 7;
    for (int32_t levels : {256, 5}) {
        const TestImage image = MakeImage(31, 12, 1, 3u + levels, levels);
        for (const SlantCase& s : kSlants)
            for (int32_t flag : {kDiagonalRising, kDiagonalFalling}) {
                SCOPED_TRACE(std::string(s.what) + ShapeName(flag) + " levels " +
                             std::to_string(levels));
                const int32_t pad = s.count / 2 + s.n / 2;
                ExpectMatchesReference(
                    image, s.count, pad,
                    [&](const Window& window, int32_t y) {
                        std::vector<uint8_t> out(image.width);
                        DiagonalRankFilterRow(s.count, s.n, flag, s.rank, image.width, pad, top,
                                              top + y + 1, out.data(), window.slots.data());
                        return Widen(out);
                    },
                    [&](int32_t x, int32_t y, int32_t c) {
                        return ReferenceRank(WindowValues(image, s.count, s.n, flag, x, y, c),
                                             s.rank);
                    });
            }
    }
}

TEST(DiagonalRankFilterRgbRow, FollowsEitherDiagonalPerChannel) {
    const int32_t top = 2;
    const TestImage image = MakeImage(27, 10, 3, 19u, 256);
    for (const SlantCase& s : kSlants)
        for (int32_t flag : {kDiagonalRising, kDiagonalFalling}) {
            SCOPED_TRACE(std::string(s.what) + ShapeName(flag));
            const int32_t pad = s.count / 2 + s.n / 2;
            ExpectMatchesReference(
                image, s.count, pad,
                [&](const Window& window, int32_t y) {
                    std::vector<uint8_t> out(image.width * 3);
                    DiagonalRankFilterRgbRow(s.count, s.n, flag, s.rank, image.width, pad, top,
                                             top + y + 1, out.data(), window.slots.data());
                    return Widen(out);
                },
                [&](int32_t x, int32_t y, int32_t c) {
                    return ReferenceRank(WindowValues(image, s.count, s.n, flag, x, y, c), s.rank);
                });
        }
}

// One white pixel on black, seen through a 3-row, 1-pixel slanted maximum: the rising window
// takes upper rows from the right and lower rows from the left; the falling one the reverse.
TEST(DiagonalRankFilterRow, RisingLeansRightUpward) {
    struct Case {
        int32_t whiteRow;
        int32_t flag;
        int32_t litColumn;
        const char* what;
    };
    constexpr Case kCases[] = {
        {1, kDiagonalRising, 3, "row above, rising: seen from the left"},
        {3, kDiagonalRising, 5, "row below, rising: seen from the right"},
        {1, kDiagonalFalling, 5, "row above, falling: seen from the right"},
        {3, kDiagonalFalling, 3, "row below, falling: seen from the left"},
        {2, kDiagonalRising, 4, "own row"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TestImage image{9, 5, 1, std::vector<uint8_t>(45, 0)};
        *image.Pixel(4, c.whiteRow) = 255;
        const Window window = MakeWindow(image, 3, 1, 2);
        std::vector<uint8_t> out(9, 77);
        DiagonalRankFilterRow(3, 1, c.flag, 3, 9, 1, 0, 3, out.data(), window.slots.data());
        std::vector<uint8_t> want(9, 0);
        want[c.litColumn] = 255;
        EXPECT_EQ(out, want);
    }
}

// ---- Mode --------------------------------------------------------------------------------------

using WindowRowRoutine = void (*)(int32_t count, int32_t n, int32_t width, int32_t pad,
                                  uint8_t* out, const uint8_t* const* window);
using WindowReference = int32_t (*)(const std::vector<int32_t>& values);

// A routine of byte rows (one plane, or three interleaved) over every row of `image` against the
// reference of each straight count x n window.
void ExpectRowRoutineMatchesReference(const TestImage& image, int32_t count, int32_t n,
                                      WindowRowRoutine routine, WindowReference reference) {
    const int32_t pad = n / 2;
    ExpectMatchesReference(
        image, count, pad,
        [&](const Window& window, int32_t) {
            std::vector<uint8_t> out(static_cast<size_t>(image.width) * image.bytes);
            routine(count, n, image.width, pad, out.data(), window.slots.data());
            return Widen(out);
        },
        [&](int32_t x, int32_t y, int32_t c) {
            return reference(WindowValues(image, count, n, kStraight, x, y, c));
        });
}

TEST(ModeFilterRow, EqualsTheCountedWindow) {
    for (int32_t levels : {2, 4, 16, 256}) {
        const TestImage image = MakeImage(23, 11, 1, 23u + levels, levels);
        for (const WindowCase& w : kWindows) {
            SCOPED_TRACE(Trace(w, 0, levels));
            ExpectRowRoutineMatchesReference(image, w.count, w.n, ModeFilterRow, ReferenceMode);
        }
    }
}

TEST(ModeFilterRow, TieGoesToTheLowerValue) {
    struct Case {
        int32_t count;
        int32_t n;
        std::vector<uint8_t> windowPixels;  // row after row, n pixels each
        uint8_t want;
        const char* what;
    };
    const Case kCases[] = {
        {1, 4, {7, 3, 7, 3}, 3, "two values twice each, higher first"},
        {2, 2, {200, 10, 10, 200}, 10, "2x2 split evenly"},
        {1, 6, {5, 9, 9, 5, 1, 1}, 1, "three values twice each"},
        {3, 3, {4, 4, 8, 8, 8, 4, 2, 4, 8}, 4, "4 and 8 four times each"},
        {1, 5, {250, 250, 0, 9, 9}, 9, "tie among non-zero values"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // One output pixel: its window is columns -n/2 ... of each row, so each padded row starts
        // with the window's pixels of that row.
        const int32_t pad = c.n / 2;
        std::vector<std::vector<uint8_t>> rows(c.count);
        std::vector<const uint8_t*> slots(c.count);
        for (int32_t i = 0; i < c.count; ++i) {
            const auto first = c.windowPixels.begin() + i * c.n;
            rows[i].assign(first, first + c.n);
            rows[i].resize(1 + 2 * pad, 0);
            slots[i] = rows[i].data();
        }
        uint8_t out = 99;
        ModeFilterRow(c.count, c.n, 1, pad, &out, slots.data());
        EXPECT_EQ(out, c.want);
    }
}

// ---- Range and means ---------------------------------------------------------------------------

TEST(RangeFilterRow, IsMaximumMinusMinimum) {
    for (int32_t levels : {256, 3}) {
        const TestImage image = MakeImage(23, 11, 1, 31u + levels, levels);
        for (const WindowCase& w : kWindows) {
            SCOPED_TRACE(Trace(w, 0, levels));
            ExpectRowRoutineMatchesReference(image, w.count, w.n, RangeFilterRow, ReferenceRange);
        }
    }
}

TEST(BoxMeanRow, IsTheTruncatedMean) {
    const TestImage image = MakeImage(23, 11, 1, 41u, 256);
    for (const WindowCase& w : kWindows) {
        SCOPED_TRACE(w.what);
        ExpectRowRoutineMatchesReference(image, w.count, w.n, BoxMeanRow, ReferenceMean);
    }
}

TEST(BoxMeanRgbRow, AveragesEachChannelApart) {
    const TestImage image = MakeImage(19, 9, 3, 43u, 256);
    for (const WindowCase& w : kWindows) {
        SCOPED_TRACE(w.what);
        ExpectRowRoutineMatchesReference(image, w.count, w.n, BoxMeanRgbRow, ReferenceMean);
    }
}

// Rows longer than the filters' working chunks, and windows past each of their size limits:
// deep (past 16-bit column sums), wide (past the column chunk), past 16-bit window sums, past the
// exact reciprocal, and past the mode's count sets.
TEST(WindowFilterLimits, LongRowsAndLargeWindowsMatchTheReference) {
    struct Case {
        int32_t count;
        int32_t n;
        int32_t width;
        int32_t height;
        const char* what;
    };
    const Case kCases[] = {
        {3, 3, 1100, 4, "three chunks and a part"},
        {7, 7, 1030, 6, "7x7 over chunk edges"},
        {1, 13, 40, 2, "a run long enough to slide"},
        {300, 1, 3, 160, "300 rows"},
        {2, 300, 160, 2, "300 columns"},
        {60, 60, 40, 40, "3,600 pixels"},
        {70, 70, 40, 40, "4,900 pixels"},
    };
    for (const Case& w : kCases) {
        SCOPED_TRACE(w.what);
        for (int32_t planes : {1, 3})
            ExpectRowRoutineMatchesReference(
                MakeImage(w.width, w.height, planes, 47u + planes, 256), w.count, w.n,
                planes == 3 ? BoxMeanRgbRow : BoxMeanRow, ReferenceMean);
        ExpectRowRoutineMatchesReference(MakeImage(w.width, w.height, 1, 53u, 8), w.count, w.n,
                                         ModeFilterRow, ReferenceMode);
    }
}

// A window of one 255 among zeros: the mean truncates (255 / 9 = 28), it does not round.
TEST(BoxMeanRow, TruncatesTheQuotient) {
    TestImage image{5, 5, 1, std::vector<uint8_t>(25, 0)};
    *image.Pixel(2, 2) = 255;
    *image.Pixel(3, 2) = 8;
    const Window window = MakeWindow(image, 3, 1, 2);
    std::vector<uint8_t> out(5, 99);
    BoxMeanRow(3, 3, 5, 1, out.data(), window.slots.data());
    // Column 4's right neighbour mirrors column 3, so its window holds the 8 twice: 16 / 9 = 1.
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 28, 29, 29, 1}));
}

// ---- Pairs -------------------------------------------------------------------------------------

TEST(RankFilterPairRow, RanksEachComponentApart) {
    const int32_t countSize = 600;
    const TestImage image = MakePairImage(17, 9, 53u, 0, countSize - 1);
    const TestImage clustered = MakePairImage(17, 9, 59u, 290, 296);  // many equal values
    std::vector<uint32_t> countsX(countSize, 12345);
    std::vector<uint32_t> countsY(countSize, 12345);
    for (const TestImage* source : {&image, &clustered})
        for (const WindowCase& w : kWindows)
            for (int32_t rank : RanksFor(w.count * w.n)) {
                SCOPED_TRACE(Trace(w, rank, 0));
                const int32_t pad = w.n / 2;
                ExpectMatchesReference(
                    *source, w.count, pad,
                    [&](const Window& window, int32_t) {
                        std::vector<int16_t> out(source->width * 2);
                        RankFilterPairRow(w.count, w.n, rank, source->width, pad, countSize,
                                          out.data(), window.slots.data(), countsX.data(),
                                          countsY.data());
                        return Widen(out);
                    },
                    [&](int32_t x, int32_t y, int32_t c) {
                        return ReferenceRank(
                            WindowValues(*source, w.count, w.n, kStraight, x, y, c), rank);
                    });
            }
}

// With a rank for each component, x and y are ranked apart by their own ranks: every pairing of
// two different ranks, the held ones (0 and past the window) included.
TEST(RankFilterPairRow, TakesARankForEachComponent) {
    const int32_t countSize = 600;
    const TestImage image = MakePairImage(17, 9, 61u, 0, countSize - 1);
    std::vector<uint32_t> countsX(countSize), countsY(countSize);
    for (const WindowCase& w : kWindows) {
        const std::vector<int32_t> ranks = RanksFor(w.count * w.n);
        for (size_t i = 0; i < ranks.size(); ++i) {
            const int32_t rank[2] = {ranks[i], ranks[(i + 1) % ranks.size()]};
            SCOPED_TRACE(std::string(w.what) + " x rank " + std::to_string(rank[0]) +
                         ", y rank " + std::to_string(rank[1]));
            const int32_t pad = w.n / 2;
            ExpectMatchesReference(
                image, w.count, pad,
                [&](const Window& window, int32_t) {
                    std::vector<int16_t> out(image.width * 2);
                    RankFilterPairRow(w.count, w.n, rank[0], rank[1], image.width, pad,
                                      countSize, out.data(), window.slots.data(), countsX.data(),
                                      countsY.data());
                    return Widen(out);
                },
                [&](int32_t x, int32_t y, int32_t c) {
                    return ReferenceRank(WindowValues(image, w.count, w.n, kStraight, x, y, c),
                                         rank[c]);
                });
        }
    }
}

// Components outside the count arrays are counted at the nearer end instead of indexing past it.
TEST(RankFilterPairRow, PinsComponentsOutsideTheCounts) {
    const int16_t pixels[] = {-5, 300, 2, 7, 700, -1};  // (x, y) of three pixels
    std::vector<uint8_t> row(sizeof pixels);
    std::memcpy(row.data(), pixels, sizeof pixels);
    const uint8_t* slots[] = {row.data()};
    std::vector<uint32_t> countsX(600), countsY(600);
    struct Case {
        int32_t rank;
        int16_t x, y;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{2, 2, 7}, Case{3, 599, 300}}) {
        SCOPED_TRACE(c.rank);
        int16_t out[2] = {-9, -9};
        RankFilterPairRow(1, 3, c.rank, 1, 1, 600, out, slots, countsX.data(), countsY.data());
        EXPECT_EQ(out[0], c.x);
        EXPECT_EQ(out[1], c.y);
    }
}

TEST(BoxMeanPairRow, AveragesEachComponentTowardZero) {
    const TestImage image = MakePairImage(17, 9, 61u, -40, 30);
    for (const WindowCase& w : kWindows) {
        SCOPED_TRACE(w.what);
        const int32_t pad = w.n / 2;
        ExpectMatchesReference(
            image, w.count, pad,
            [&](const Window& window, int32_t) {
                std::vector<int16_t> out(image.width * 2);
                BoxMeanPairRow(w.count, w.n, image.width, pad, out.data(), window.slots.data());
                return Widen(out);
            },
            [&](int32_t x, int32_t y, int32_t c) {
                return ReferenceMean(WindowValues(image, w.count, w.n, kStraight, x, y, c));
            });
    }
}

// ---- Refused geometry --------------------------------------------------------------------------

TEST(WindowFilters, WriteNothingWhenTheWindowDoesNotFit) {
    std::vector<uint8_t> rowA(64, 9), rowB(64, 9);
    const uint8_t* both[] = {rowA.data(), rowB.data()};
    const uint8_t* withNull[] = {rowA.data(), nullptr};
    struct Case {
        int32_t count, n, width, pad;
        const uint8_t* const* window;
        const char* what;
    };
    const Case kCases[] = {
        {2, 5, 8, 1, both, "pad narrower than half the window"},
        {0, 3, 8, 1, both, "no rows"},
        {2, 0, 8, 1, both, "no columns"},
        {2, 3, 0, 1, both, "no output pixels"},
        {2, 3, 8, 1, withNull, "a missing ring row"},
        {2, 3, 8, 1, nullptr, "no window"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out(8 * 3, 0xab);
        const std::vector<uint8_t> untouched = out;
        ModeFilterRow(c.count, c.n, c.width, c.pad, out.data(), c.window);
        RankFilterRow(c.count, c.n, 1, c.width, c.pad, out.data(), c.window);
        RankFilterRgbRow(c.count, c.n, 1, c.width, c.pad, out.data(), c.window);
        RangeFilterRow(c.count, c.n, c.width, c.pad, out.data(), c.window);
        BoxMeanRow(c.count, c.n, c.width, c.pad, out.data(), c.window);
        BoxMeanRgbRow(c.count, c.n, c.width, c.pad, out.data(), c.window);
        EXPECT_EQ(out, untouched);
    }
    // The slanted window needs count / 2 + n / 2 pixels of pad: 2 + 1 here.
    std::vector<uint8_t> out(8, 0xab);
    const uint8_t* four[] = {rowA.data(), rowB.data(), rowA.data(), rowB.data()};
    DiagonalRankFilterRow(4, 3, kDiagonalRising, 1, 8, 2, 0, 3, out.data(), four);
    DiagonalRankFilterRgbRow(4, 3, kDiagonalFalling, 1, 2, 2, 0, 3, out.data(), four);
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0xab));
    std::vector<uint32_t> counts(16);
    int16_t pairs[4] = {-9, -9, -9, -9};
    RankFilterPairRow(2, 3, 1, 2, 1, 0, pairs, both, counts.data(), counts.data());
    RankFilterPairRow(2, 3, 1, 2, 1, 16, pairs, both, nullptr, counts.data());
    BoxMeanPairRow(2, 5, 2, 1, pairs, both);
    EXPECT_EQ(pairs[0], -9);
    EXPECT_EQ(pairs[3], -9);
}

// ---- Through the shell's row cache -------------------------------------------------------------

// The windows the shell's own cache hands out, at its ready answers, are the ones the filters
// expect: every output row, the mirrored top and bottom included, matches the reference.
TEST(WindowFilters, RunOverTheRowCacheWindows) {
    struct Case {
        int32_t count;
        int32_t n;
        int32_t shape;
        const char* what;
    };
    constexpr Case kCases[] = {
        {3, 3, kStraight, "3x3"},
        {2, 2, kStraight, "even 2x2"},
        {4, 6, kStraight, "even 4x6"},
        {7, 3, kStraight, "tall 7x3"},
        {9, 3, kDiagonalRising, "slanted 9x3, rising"},
        {10, 2, kDiagonalFalling, "slanted 10x2, falling"},
    };
    const TestImage image = MakeImage(29, 13, 1, 71u, 256);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const int32_t half = c.count / 2;
        const int32_t pad = c.shape == kStraight ? c.n / 2 : c.count / 2 + c.n / 2;
        const int32_t rank = (c.count * c.n + 1) / 2;
        std::vector<std::vector<uint8_t>> storage(
            c.count, std::vector<uint8_t>(static_cast<size_t>(image.width + 2 * pad)));
        std::vector<uint8_t*> ring;
        for (auto& row : storage)
            ring.push_back(row.data());
        lc::filter::FilterRect rect;
        rect.top = 40;
        rect.bottom = static_cast<int16_t>(40 + image.height);
        rect.right = static_cast<int16_t>(image.width);
        int32_t nextIn = rect.top;
        int32_t nextOut = rect.top;
        int32_t produced = 0;
        auto checkRow = [&] {
            const int32_t y = nextOut - 1 - rect.top;
            ASSERT_EQ(y, produced) << "rows come in order";
            ++produced;
            std::vector<uint8_t> out(image.width);
            if (c.shape == kStraight)
                RankFilterRow(c.count, c.n, rank, image.width, pad, out.data(), ring.data());
            else
                DiagonalRankFilterRow(c.count, c.n, c.shape, rank, image.width, pad, rect.top,
                                      nextOut, out.data(), ring.data());
            for (int32_t x = 0; x < image.width; ++x)
                ASSERT_EQ(out[x], ReferenceRank(WindowValues(image, c.count, c.n, c.shape, x, y, 0),
                                                rank))
                    << "pixel (" << x << ", " << y << ")";
        };
        for (int32_t y = 0; y < image.height; ++y)
            if (FeedRowCache(half, pad, c.count, image.width, rect, &nextIn, &nextOut, 1,
                             image.Pixel(0, y), ring.data(), 1) == 1)
                checkRow();
        while (FeedRowCache(half, pad, c.count, image.width, rect, &nextIn, &nextOut, 1, nullptr,
                            ring.data(), 0) == 1)
            checkRow();
        EXPECT_EQ(produced, image.height);
    }
}

// ---- SciPy as the independent judge ------------------------------------------------------------

std::filesystem::path ScriptPath() {
    return std::filesystem::path(lc::testpaths::TestData()).parent_path() / "scipy_rank.py";
}

struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lc-rank-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

struct OracleJob {
    int32_t count;  // window rows
    int32_t n;      // window columns (pixels of each row's run)
    int32_t rank;   // ours, 1-based
    int32_t shape = kStraight;
};

// The job as SciPy sees it: window rows and columns, origins and the footprint ("-" for the
// whole window). A slanted window is a footprint count rows high and count + n - 1 wide whose
// row i covers the run of that row.
std::string DescribeForSciPy(const OracleJob& job) {
    const int32_t rowOrigin = job.count % 2 == 0 ? -1 : 0;  // an even window's rows start one lower
    if (job.shape == kStraight)
        return std::to_string(job.count) + ' ' + std::to_string(job.n) + ' ' +
               std::to_string(job.rank - 1) + ' ' + std::to_string(rowOrigin) + " 0 -";
    const int32_t cols = job.count + job.n - 1;
    const int32_t left = -(job.count / 2 + job.n / 2);  // offset of the footprint's first column
    std::string footprint;
    for (int32_t i = 0; i < job.count; ++i) {
        const int32_t fromOutput = (job.count - 1) / 2 - i;  // y - r for footprint row i
        int32_t o = job.count / 2 + fromOutput;
        if (job.shape == kDiagonalFalling)
            o = job.count - 1 - o;
        const int32_t start = left + o;
        for (int32_t j = 0; j < cols; ++j)
            footprint += (left + j >= start && left + j < start + job.n) ? '1' : '0';
    }
    const int32_t colOrigin = -left - cols / 2;
    return std::to_string(job.count) + ' ' + std::to_string(cols) + ' ' +
           std::to_string(job.rank - 1) + ' ' + std::to_string(rowOrigin) + ' ' +
           std::to_string(colOrigin) + ' ' + footprint;
}

// SciPy's answers for each job over the image, in job order; empty when the run failed.
std::vector<std::vector<uint8_t>> RunSciPy(const TestImage& image,
                                           const std::vector<OracleJob>& jobs) {
    ScratchDir dir;
    if (dir.path.empty())
        return {};
    {
        std::ofstream img(dir.path / "image.bin", std::ios::binary);
        const int32_t header[3] = {image.height, image.width, image.bytes};  // little-endian host
        img.write(reinterpret_cast<const char*>(header), sizeof header);
        img.write(reinterpret_cast<const char*>(image.data.data()),
                  static_cast<std::streamsize>(image.data.size()));
        std::ofstream list(dir.path / "jobs.txt");
        for (const OracleJob& job : jobs)
            list << DescribeForSciPy(job) << '\n';
    }
    const std::string command = "/usr/bin/python3 '" + ScriptPath().string() + "' '" +
                                (dir.path / "image.bin").string() + "' '" +
                                (dir.path / "jobs.txt").string() + "' '" +
                                (dir.path / "out.bin").string() + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(dir.path / "out.bin", std::ios::binary);
    const std::vector<uint8_t> all((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    if (all.size() != image.data.size() * jobs.size())
        return {};
    std::vector<std::vector<uint8_t>> results;
    for (size_t j = 0; j < jobs.size(); ++j)
        results.emplace_back(all.begin() + j * image.data.size(),
                             all.begin() + (j + 1) * image.data.size());
    return results;
}

// Our filter over the whole image, through mirrored windows as the row cache builds them.
std::vector<uint8_t> FilterImage(const TestImage& image, const OracleJob& job) {
    std::vector<uint8_t> result(image.data.size());
    const int32_t pad = job.shape == kStraight ? job.n / 2 : job.count / 2 + job.n / 2;
    const size_t rowBytes = static_cast<size_t>(image.width) * image.bytes;
    for (int32_t y = 0; y < image.height; ++y) {
        const Window window = MakeWindow(image, job.count, pad, y);
        uint8_t* out = &result[y * rowBytes];
        const bool rgb = image.bytes == 3;
        if (job.shape != kStraight && rgb)
            DiagonalRankFilterRgbRow(job.count, job.n, job.shape, job.rank, image.width, pad, 0,
                                     y + 1, out, window.slots.data());
        else if (job.shape != kStraight)
            DiagonalRankFilterRow(job.count, job.n, job.shape, job.rank, image.width, pad, 0,
                                  y + 1, out, window.slots.data());
        else if (rgb)
            RankFilterRgbRow(job.count, job.n, job.rank, image.width, pad, out,
                             window.slots.data());
        else
            RankFilterRow(job.count, job.n, job.rank, image.width, pad, out, window.slots.data());
    }
    return result;
}

TEST(RankFilters, EqualSciPyRankFilterWithMirroredEdges) {
    // Odd windows, and two even ones whose rows start one lower than SciPy's own (origin -1).
    constexpr std::pair<int32_t, int32_t> kOracleWindows[] = {{3, 3}, {5, 5}, {7, 3},
                                                               {3, 7}, {2, 2}, {4, 6}};
    std::vector<OracleJob> jobs;
    for (const auto& [count, n] : kOracleWindows) {
        const int32_t total = count * n;
        for (int32_t rank : {1, 2, (total + 1) / 2, total})  // minimum, second, median, maximum
            jobs.push_back({count, n, rank});
    }
    // Slanted windows as the stroke effects use them, both ways.
    constexpr OracleJob kSlanted[] = {
        {9, 3, 20, kDiagonalRising}, {9, 3, 20, kDiagonalFalling}, {15, 2, 16, kDiagonalRising},
        {15, 2, 16, kDiagonalFalling}, {10, 2, 1, kDiagonalRising}, {10, 2, 20, kDiagonalFalling},
        {5, 1, 3, kDiagonalFalling},
    };
    jobs.insert(jobs.end(), std::begin(kSlanted), std::end(kSlanted));
    const TestImage images[] = {
        MakeImage(37, 29, 1, 101u, 256),  // grey
        MakeImage(33, 21, 1, 103u, 6),    // grey with many equal values
        MakeImage(31, 17, 3, 107u, 256),  // RGB
    };
    for (const TestImage& image : images) {
        SCOPED_TRACE("image of " + std::to_string(image.bytes) + " planes, " +
                     std::to_string(image.width) + " wide");
        const std::vector<std::vector<uint8_t>> expected = RunSciPy(image, jobs);
        ASSERT_EQ(expected.size(), jobs.size())
            << "/usr/bin/python3 with SciPy did not answer (script " << ScriptPath() << ")";
        for (size_t j = 0; j < jobs.size(); ++j) {
            SCOPED_TRACE(std::to_string(jobs[j].count) + "x" + std::to_string(jobs[j].n) +
                         " rank " + std::to_string(jobs[j].rank) + ShapeName(jobs[j].shape));
            const std::vector<uint8_t> ours = FilterImage(image, jobs[j]);
            const auto mismatch = std::mismatch(ours.begin(), ours.end(), expected[j].begin());
            if (mismatch.first != ours.end()) {
                const size_t at = static_cast<size_t>(mismatch.first - ours.begin());
                ADD_FAILURE() << "byte " << at << " (row " << at / (image.width * image.bytes)
                              << "): ours " << int{*mismatch.first} << ", SciPy "
                              << int{*mismatch.second};
            }
        }
    }
}

}  // namespace
}  // namespace lc::shell
