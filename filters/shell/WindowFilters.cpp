// Sliding-window row filters.
//
// Every filter here keeps a running summary of its window (a 256-entry histogram per channel, a
// count array per pair component, or a sum) that is built once at the first pixel of the row and
// then moved one pixel at a time: each window row gives up its leftmost pixel and takes the one
// after its rightmost. The straight and slanted windows differ only in where each row's run
// starts, so both are reduced to one base pointer per row (the run of output pixel 0) before the
// sliding loop; pixel x of a run is then base + x x planes.
//
// The rank filters keep the rank's answer v with the number of window values below v, so that
// after a step the answer moves down or up from where it was instead of rescanning from 0; the
// count below is kept exact as pixels enter and leave.
#include "filters/shell/WindowFilters.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace lc::shell {
namespace {

// Window rows beyond this are refused rather than taken from the heap: the filters never
// allocate, and the deepest window any effect uses is far below it.
constexpr int32_t kMaxWindowRows = 1024;
// Keeps count x n, sums and histogram counts far from overflow.
constexpr int64_t kMaxWindowPixels = int64_t{1} << 24;

bool WindowFits(int32_t count, int32_t n, int32_t width, int32_t pad, int32_t neededPad,
                const void* out, const uint8_t* const* window) {
    if (count < 1 || n < 1 || width < 1 || count > kMaxWindowRows || out == nullptr ||
        window == nullptr)
        return false;
    if (int64_t{count} * n > kMaxWindowPixels || pad < neededPad)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (window[i] == nullptr)
            return false;
    return true;
}

int32_t ClampRank(int32_t rank, int32_t total) {
    return std::clamp(rank, int32_t{1}, total);
}

int32_t SlotOf(int32_t row, int32_t top, int32_t ring) {
    const int32_t slot = (row - top) % ring;
    return slot < 0 ? slot + ring : slot;
}

// Base pointers of a straight window: every ring row, starting n / 2 pixels left of pixel 0.
void GetStraightBases(int32_t count, int32_t n, int32_t pad, int32_t bytesPerPixel,
                      const uint8_t* const* window, const uint8_t** bases) {
    const int32_t offset = (pad - n / 2) * bytesPerPixel;
    for (int32_t i = 0; i < count; ++i)
        bases[i] = window[i] + offset;
}

// Base pointers of a slanted window around output row nextOut - 1: each cache row's run is
// shifted by its distance from the output row, one way or the other as the flag says.
void GetSlantedBases(int32_t count, int32_t n, int32_t flag, int32_t pad, int32_t bytesPerPixel,
                     int32_t top, int32_t nextOut, const uint8_t* const* window,
                     const uint8_t** bases) {
    const int32_t y = nextOut - 1;
    const int32_t margin = count / 2 + n / 2;
    const int32_t first = y - (count - 1) / 2;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t row = first + i;
        int32_t offset = count / 2 + y - row;  // 0 ... count - 1
        if (flag != kDiagonalRising)
            offset = count - 1 - offset;
        bases[i] = window[SlotOf(row, top, count)] + (pad - margin + offset) * bytesPerPixel;
    }
}

// The smallest value whose cumulative count exceeds target, found by walking from *value, with
// *below the number of counted values under *value on entry and exit.
inline int32_t WalkRank(const uint32_t* counts, int32_t target, int32_t* value, int32_t* below) {
    int32_t v = *value;
    int32_t b = *below;
    while (b > target) {
        --v;
        b -= static_cast<int32_t>(counts[v]);
    }
    while (b + static_cast<int32_t>(counts[v]) <= target) {
        b += static_cast<int32_t>(counts[v]);
        ++v;
    }
    *value = v;
    *below = b;
    return v;
}

template <int Planes>
void SlideRank(const uint8_t* const* bases, int32_t count, int32_t n, int32_t rank, int32_t width,
               uint8_t* out) {
    uint32_t counts[Planes][256] = {};
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < n * Planes; j += Planes)
            for (int c = 0; c < Planes; ++c)
                ++counts[c][bases[i][j + c]];
    const int32_t target = ClampRank(rank, count * n) - 1;
    int32_t value[Planes] = {};
    int32_t below[Planes] = {};
    for (int c = 0; c < Planes; ++c)
        out[c] = static_cast<uint8_t>(WalkRank(counts[c], target, &value[c], &below[c]));
    const int32_t enterStep = n * Planes;
    for (int32_t x = 1; x < width; ++x) {
        const int32_t leave = (x - 1) * Planes;
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* run = bases[i] + leave;
            for (int c = 0; c < Planes; ++c) {
                const int32_t gone = run[c];
                const int32_t come = run[enterStep + c];
                --counts[c][gone];
                ++counts[c][come];
                below[c] += static_cast<int32_t>(come < value[c]) -
                            static_cast<int32_t>(gone < value[c]);
            }
        }
        for (int c = 0; c < Planes; ++c)
            out[x * Planes + c] =
                static_cast<uint8_t>(WalkRank(counts[c], target, &value[c], &below[c]));
    }
}

// The most frequent value of the histogram, the lowest among equals. A small window looks only
// at its own pixels; a larger one scans the levels, which measures faster from about 64 pixels.
int32_t FindMode(const uint32_t* counts, const uint8_t* const* bases, int32_t count, int32_t n,
                 int32_t x) {
    int32_t mode = 0;
    if (count * n < 64) {
        mode = bases[0][x];
        for (int32_t i = 0; i < count; ++i)
            for (int32_t j = 0; j < n; ++j) {
                const int32_t v = bases[i][x + j];
                if (counts[v] > counts[mode] || (counts[v] == counts[mode] && v < mode))
                    mode = v;
            }
        return mode;
    }
    // Two plain passes (the largest count, then its first level) instead of one loop that
    // carries the running winner: the first pass has no dependency from level to level.
    uint32_t most = 0;
    for (int32_t v = 0; v < 256; ++v)
        most = std::max(most, counts[v]);
    while (counts[mode] != most)
        ++mode;
    return mode;
}

// Maximum minus minimum over one-plane bases; the extremes walk inward only when a count they
// stand on empties.
void SlideRange(const uint8_t* const* bases, int32_t count, int32_t n, int32_t width,
                uint8_t* out) {
    uint32_t counts[256] = {};
    int32_t low = 255;
    int32_t high = 0;
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < n; ++j) {
            const int32_t v = bases[i][j];
            ++counts[v];
            low = std::min(low, v);
            high = std::max(high, v);
        }
    out[0] = static_cast<uint8_t>(high - low);
    for (int32_t x = 1; x < width; ++x) {
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* run = bases[i] + (x - 1);
            const int32_t come = run[n];
            --counts[run[0]];
            ++counts[come];
            low = std::min(low, come);
            high = std::max(high, come);
        }
        while (counts[low] == 0)
            ++low;
        while (counts[high] == 0)
            --high;
        out[x] = static_cast<uint8_t>(high - low);
    }
}

template <int Planes>
void SlideMean(const uint8_t* const* bases, int32_t count, int32_t n, int32_t width,
               uint8_t* out) {
    const uint32_t total = static_cast<uint32_t>(count * n);
    uint32_t sums[Planes] = {};
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < n * Planes; j += Planes)
            for (int c = 0; c < Planes; ++c)
                sums[c] += bases[i][j + c];
    for (int c = 0; c < Planes; ++c)
        out[c] = static_cast<uint8_t>(sums[c] / total);
    const int32_t enterStep = n * Planes;
    for (int32_t x = 1; x < width; ++x) {
        const int32_t leave = (x - 1) * Planes;
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* run = bases[i] + leave;
            for (int c = 0; c < Planes; ++c)
                sums[c] += static_cast<uint32_t>(run[enterStep + c]) - run[c];
        }
        for (int c = 0; c < Planes; ++c)
            out[x * Planes + c] = static_cast<uint8_t>(sums[c] / total);
    }
}

// Pair rows are byte rows of the cache; the components are read through memcpy so that no
// assumption about the rows' alignment is needed.
constexpr int32_t kPairBytes = 4;

inline int16_t LoadComponent(const uint8_t* pixel, int component) {
    int16_t v;
    std::memcpy(&v, pixel + component * 2, sizeof v);
    return v;
}

inline int32_t CountIndex(int16_t v, int32_t countSize) {
    return std::clamp(static_cast<int32_t>(v), int32_t{0}, countSize - 1);
}

}  // namespace

void ModeFilterRow(int32_t count, int32_t n, int32_t width, int32_t pad, uint8_t* out,
                   const uint8_t* const* window) {
    if (!WindowFits(count, n, width, pad, n / 2, out, window))
        return;
    std::array<const uint8_t*, kMaxWindowRows> bases;
    GetStraightBases(count, n, pad, 1, window, bases.data());
    uint32_t counts[256] = {};
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < n; ++j)
            ++counts[bases[i][j]];
    int32_t mode = FindMode(counts, bases.data(), count, n, 0);
    out[0] = static_cast<uint8_t>(mode);
    for (int32_t x = 1; x < width; ++x) {
        // Losing a pixel of the mode's own value may hand the lead to another value; only then is
        // the histogram searched again. Any other change can only raise the entering value.
        bool lost = false;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t gone = bases[i][x - 1];
            --counts[gone];
            lost = lost || gone == mode;
        }
        for (int32_t i = 0; i < count; ++i) {
            const int32_t come = bases[i][x - 1 + n];
            ++counts[come];
            if (!lost && (counts[come] > counts[mode] || (counts[come] == counts[mode] &&
                                                          come < mode)))
                mode = come;
        }
        if (lost)
            mode = FindMode(counts, bases.data(), count, n, x);
        out[x] = static_cast<uint8_t>(mode);
    }
}

void RankFilterRow(int32_t count, int32_t n, int32_t rank, int32_t width, int32_t pad,
                   uint8_t* out, const uint8_t* const* window) {
    if (!WindowFits(count, n, width, pad, n / 2, out, window))
        return;
    std::array<const uint8_t*, kMaxWindowRows> bases;
    GetStraightBases(count, n, pad, 1, window, bases.data());
    SlideRank<1>(bases.data(), count, n, rank, width, out);
}

void RankFilterRgbRow(int32_t count, int32_t n, int32_t rank, int32_t width, int32_t pad,
                      uint8_t* out, const uint8_t* const* window) {
    if (!WindowFits(count, n, width, pad, n / 2, out, window))
        return;
    std::array<const uint8_t*, kMaxWindowRows> bases;
    GetStraightBases(count, n, pad, 3, window, bases.data());
    SlideRank<3>(bases.data(), count, n, rank, width, out);
}

void DiagonalRankFilterRow(int32_t count, int32_t n, int32_t flag, int32_t rank, int32_t width,
                           int32_t pad, int32_t top, int32_t nextOut, uint8_t* out,
                           const uint8_t* const* window) {
    if (!WindowFits(count, n, width, pad, count / 2 + n / 2, out, window))
        return;
    std::array<const uint8_t*, kMaxWindowRows> bases;
    GetSlantedBases(count, n, flag, pad, 1, top, nextOut, window, bases.data());
    SlideRank<1>(bases.data(), count, n, rank, width, out);
}

void DiagonalRankFilterRgbRow(int32_t count, int32_t n, int32_t flag, int32_t rank, int32_t width,
                              int32_t pad, int32_t top, int32_t nextOut, uint8_t* out,
                              const uint8_t* const* window) {
    if (!WindowFits(count, n, width, pad, count / 2 + n / 2, out, window))
        return;
    std::array<const uint8_t*, kMaxWindowRows> bases;
    GetSlantedBases(count, n, flag, pad, 3, top, nextOut, window, bases.data());
    SlideRank<3>(bases.data(), count, n, rank, width, out);
}

void RangeFilterRow(int32_t count, int32_t n, int32_t width, int32_t pad, uint8_t* out,
                    const uint8_t* const* window) {
    if (!WindowFits(count, n, width, pad, n / 2, out, window))
        return;
    std::array<const uint8_t*, kMaxWindowRows> bases;
    GetStraightBases(count, n, pad, 1, window, bases.data());
    SlideRange(bases.data(), count, n, width, out);
}

void RankFilterPairRow(int32_t count, int32_t n, int32_t rank, int32_t width, int32_t pad,
                       int32_t countSize, int16_t* out, const uint8_t* const* window,
                       uint32_t* countsX, uint32_t* countsY) {
    if (!WindowFits(count, n, width, pad, n / 2, out, window) || countSize < 1 ||
        countsX == nullptr || countsY == nullptr)
        return;
    std::array<const uint8_t*, kMaxWindowRows> bases;
    GetStraightBases(count, n, pad, kPairBytes, window, bases.data());
    uint32_t* counts[2] = {countsX, countsY};
    for (uint32_t* c : counts)
        std::memset(c, 0, sizeof(uint32_t) * static_cast<size_t>(countSize));
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < n; ++j)
            for (int c = 0; c < 2; ++c)
                ++counts[c][CountIndex(LoadComponent(bases[i] + j * kPairBytes, c), countSize)];
    const int32_t target = ClampRank(rank, count * n) - 1;
    int32_t value[2] = {};
    int32_t below[2] = {};
    out[0] = static_cast<int16_t>(WalkRank(counts[0], target, &value[0], &below[0]));
    out[1] = static_cast<int16_t>(WalkRank(counts[1], target, &value[1], &below[1]));
    for (int32_t x = 1; x < width; ++x) {
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* run = bases[i] + (x - 1) * kPairBytes;
            for (int c = 0; c < 2; ++c) {
                const int32_t gone = CountIndex(LoadComponent(run, c), countSize);
                const int32_t come = CountIndex(LoadComponent(run + n * kPairBytes, c), countSize);
                --counts[c][gone];
                ++counts[c][come];
                below[c] += static_cast<int32_t>(come < value[c]) -
                            static_cast<int32_t>(gone < value[c]);
            }
        }
        out[2 * x] = static_cast<int16_t>(WalkRank(counts[0], target, &value[0], &below[0]));
        out[2 * x + 1] = static_cast<int16_t>(WalkRank(counts[1], target, &value[1], &below[1]));
    }
}

void BoxMeanRow(int32_t count, int32_t n, int32_t width, int32_t pad, uint8_t* out,
                const uint8_t* const* window) {
    if (!WindowFits(count, n, width, pad, n / 2, out, window))
        return;
    std::array<const uint8_t*, kMaxWindowRows> bases;
    GetStraightBases(count, n, pad, 1, window, bases.data());
    SlideMean<1>(bases.data(), count, n, width, out);
}

void BoxMeanRgbRow(int32_t count, int32_t n, int32_t width, int32_t pad, uint8_t* out,
                   const uint8_t* const* window) {
    if (!WindowFits(count, n, width, pad, n / 2, out, window))
        return;
    std::array<const uint8_t*, kMaxWindowRows> bases;
    GetStraightBases(count, n, pad, 3, window, bases.data());
    SlideMean<3>(bases.data(), count, n, width, out);
}

void BoxMeanPairRow(int32_t count, int32_t n, int32_t width, int32_t pad, int16_t* out,
                    const uint8_t* const* window) {
    if (!WindowFits(count, n, width, pad, n / 2, out, window))
        return;
    std::array<const uint8_t*, kMaxWindowRows> bases;
    GetStraightBases(count, n, pad, kPairBytes, window, bases.data());
    const int64_t total = int64_t{count} * n;
    int64_t sums[2] = {};
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < n; ++j)
            for (int c = 0; c < 2; ++c)
                sums[c] += LoadComponent(bases[i] + j * kPairBytes, c);
    out[0] = static_cast<int16_t>(sums[0] / total);
    out[1] = static_cast<int16_t>(sums[1] / total);
    for (int32_t x = 1; x < width; ++x) {
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* run = bases[i] + (x - 1) * kPairBytes;
            for (int c = 0; c < 2; ++c)
                sums[c] += LoadComponent(run + n * kPairBytes, c) - LoadComponent(run, c);
        }
        out[2 * x] = static_cast<int16_t>(sums[0] / total);
        out[2 * x + 1] = static_cast<int16_t>(sums[1] / total);
    }
}

}  // namespace lc::shell
