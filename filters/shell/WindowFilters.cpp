// Sliding-window row filters.
//
// Most filters here keep a running summary of their window (a 256-entry histogram per channel, a
// count array per pair component, or a sum) that is built once at the first pixel of the row and
// then moved one pixel at a time: each window row gives up its leftmost pixel and takes the one
// after its rightmost. The straight and slanted windows differ only in where each row's run
// starts, so both are reduced to one base pointer per row (the run of output pixel 0) before the
// sliding loop; pixel x of a run is then base + x x planes.
//
// The rank filters keep the rank's answer v with the number of window values below v, so that
// after a step the answer moves down or up from where it was instead of rescanning from 0; the
// count below is kept exact as pixels enter and leave. The mode filter's summary depends on the
// window's size (see SlideModeByByteHistogram, SlideModeByLevelSets), and the box means of one
// byte a channel add column sums instead of sliding every row (SlideMeanByColumns).
#include "filters/shell/WindowFilters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The most frequent value of the histogram, the lowest among equals: two plain passes (the
// largest count, then its first level) instead of one loop that carries the running winner, as
// the first pass has no dependency from level to level.
int32_t FindMode(const uint32_t* counts) {
    uint32_t most = 0;
    for (int32_t v = 0; v < 256; ++v)
        most = std::max(most, counts[v]);
    int32_t mode = 0;
    while (counts[mode] != most)
        ++mode;
    return mode;
}

// The histogram of a mode window together with, for every count, the set of levels counted that
// often (four 64-bit words a count, side by side). The most frequent value with the lowest-value
// tie rule is the lowest level of the set of the largest count, found in constant time after
// each one-pixel step; a plain histogram has to be searched again whenever the value in the lead
// loses a pixel, which on a textured image happens at most steps. The sets take 32 bytes per
// possible count (about 80 KB of stack at the limit), so windows beyond kMaxLevelSetPixels keep
// the plain histogram.
constexpr int32_t kMaxLevelSetPixels = 2500;

struct LevelSets {
    uint32_t counts[256];
    // Counts reach window + 1 for a moment within a step (a level is raised before another is
    // lowered).
    alignas(32) uint64_t sets[kMaxLevelSetPixels + 2][4];
    int32_t most;  // never below the largest count; settled after each step
};

inline void RaiseLevel(LevelSets& m, int32_t v) {
    const uint32_t c = m.counts[v]++;
    const uint64_t bit = uint64_t{1} << (v & 63);
    m.sets[c][v >> 6] &= ~bit;
    m.sets[c + 1][v >> 6] |= bit;
    m.most = std::max(m.most, static_cast<int32_t>(c + 1));
}

inline void LowerLevel(LevelSets& m, int32_t v) {
    const uint32_t c = m.counts[v]--;
    const uint64_t bit = uint64_t{1} << (v & 63);
    m.sets[c][v >> 6] &= ~bit;
    m.sets[c - 1][v >> 6] |= bit;
}

// The lowest level counted `most` times, after bringing `most` down to the largest count (the
// window is never empty).
inline int32_t SettleMode(LevelSets& m) {
    for (;;) {
        const uint64_t* set = m.sets[m.most];
        for (int32_t w = 0; w < 4; ++w)
            if (set[w] != 0)
                return w * 64 + std::countr_zero(set[w]);
        --m.most;
    }
}

void SlideModeByLevelSets(const uint8_t* const* bases, int32_t count, int32_t n, int32_t width,
                          uint8_t* out) {
    LevelSets m;
    std::memset(m.counts, 0, sizeof m.counts);
    // Only the sets of counts this window can reach are ever read or written.
    std::memset(m.sets, 0, sizeof m.sets[0] * static_cast<size_t>(count * n + 2));
    m.most = 0;
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < n; ++j)
            RaiseLevel(m, bases[i][j]);
    out[0] = static_cast<uint8_t>(SettleMode(m));
    for (int32_t x = 1; x < width; ++x) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t gone = bases[i][x - 1];
            const int32_t come = bases[i][x - 1 + n];
            if (gone == come)
                continue;
            RaiseLevel(m, come);
            LowerLevel(m, gone);
        }
        out[x] = static_cast<uint8_t>(SettleMode(m));
    }
}

#if defined(__SSE2__)
// Windows of 20 to 255 pixels: a one-byte histogram, updated per pixel step and searched in
// full each step with vector compares (largest count, then the first level holding it). The
// search costs the same at every step and has no branches, which on a photograph wins over the
// level sets' updates (taken or skipped pixel by pixel) once a step moves enough pixels: from
// about 20 (a 3 x 3 window is faster by level sets, 4 x 4 measures even, 5 x 5 by this).
constexpr int32_t kMinByteHistogramPixels = 20;
constexpr int32_t kMaxByteHistogramPixels = 255;

inline int32_t LowestMostFrequent(const uint8_t* counts) {
    __m128i v[16];
    __m128i top = _mm_setzero_si128();
    for (int32_t i = 0; i < 16; ++i) {
        v[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(counts) + i);
        top = _mm_max_epu8(top, v[i]);
    }
    top = _mm_max_epu8(top, _mm_srli_si128(top, 8));
    top = _mm_max_epu8(top, _mm_srli_si128(top, 4));
    top = _mm_max_epu8(top, _mm_srli_si128(top, 2));
    top = _mm_max_epu8(top, _mm_srli_si128(top, 1));
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(_mm_cvtsi128_si32(top)));
    for (int32_t w = 0; w < 4; ++w) {
        uint64_t bits = 0;
        for (int32_t k = 0; k < 4; ++k)
            bits |= static_cast<uint64_t>(static_cast<uint32_t>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(v[w * 4 + k], wanted))))
                    << (k * 16);
        if (bits != 0)
            return w * 64 + std::countr_zero(bits);
    }
    return 0;
}

void SlideModeByByteHistogram(const uint8_t* const* bases, int32_t count, int32_t n,
                              int32_t width, uint8_t* out) {
    alignas(16) uint8_t counts[256] = {};
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < n; ++j)
            ++counts[bases[i][j]];
    out[0] = static_cast<uint8_t>(LowestMostFrequent(counts));
    for (int32_t x = 1; x < width; ++x) {
        // Leaving pixels first, so that no count goes beyond the window.
        for (int32_t i = 0; i < count; ++i)
            --counts[bases[i][x - 1]];
        for (int32_t i = 0; i < count; ++i)
            ++counts[bases[i][x - 1 + n]];
        out[x] = static_cast<uint8_t>(LowestMostFrequent(counts));
    }
}
#endif

void SlideModeByHistogram(const uint8_t* const* bases, int32_t count, int32_t n, int32_t width,
                          uint8_t* out) {
    uint32_t counts[256] = {};
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < n; ++j)
            ++counts[bases[i][j]];
    int32_t mode = FindMode(counts);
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
            mode = FindMode(counts);
        out[x] = static_cast<uint8_t>(mode);
    }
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

// The box mean by column sums: the window's rows are first added column by column over a chunk
// of the row, then each output byte adds the n column sums of its channel across the run, and
// the sums are divided. For short runs all three passes are free of dependencies from one pixel
// to the next, so they run as vector adds and multiplies. Runs longer than kMaxColumnRun keep
// the plain slide (a chunk has to hold the run).
constexpr int32_t kMaxColumnRun = 256;
constexpr int32_t kColumnChunkPixels = 512;
// The sum of a window, s <= 255 x area, divided by the area as (s x m) >> 32 with
// m = ceil(2^32 / area) = (2^32 + e) / area, 0 <= e < area: the product is s / area plus
// s x e / (area x 2^32), which stays below 1 / area (and so leaves the truncated quotient as it
// is) while s x e < 2^32, true when 255 x area x area < 2^32, so up to 4,104 pixels.
constexpr int64_t kMaxReciprocalArea = 4096;
// Runs up to this many pixels add their column sums afresh for each output, in vectors.
constexpr int32_t kMaxAddedRun = 12;
// Sums fit 16 bits up to 257 pixels (255 x 257 = 65535): window sums by the window's area,
// column sums by its rows.
constexpr int64_t kMaxWordSumArea = 257;

// One vector register of sums, and the bytes that widen into it.
using Bytes8 = uint8_t __attribute__((vector_size(8)));
using Bytes4 = uint8_t __attribute__((vector_size(4)));
using Words8 = uint16_t __attribute__((vector_size(16)));
using Longs4 = uint32_t __attribute__((vector_size(16)));

template <typename Sum> struct SumVector;
template <> struct SumVector<uint16_t> { using Type = Words8; using Source = Bytes8; };
template <> struct SumVector<uint32_t> { using Type = Longs4; using Source = Bytes4; };

#if defined(__SSE2__)
// Division of 16-bit window sums by the area, eight at a time: s / area as
// ((s x m) >> 16) >> shift with m = ceil(2^(16 + shift) / area) below 2^16. As for the 32-bit
// reciprocal, the excess e = m x area - 2^(16 + shift) < area leaves the truncated quotient as it
// is while s x e < 2^(16 + shift), which is checked for the largest sum, 255 x area.
struct WordDivisor {
    __m128i multiplier;
    int shift;
    bool usable;
};

inline WordDivisor MakeWordDivisor(uint64_t area) {
    WordDivisor d{_mm_setzero_si128(), 0, false};
    for (int shift = 0; shift < 16 && (uint64_t{1} << shift) < area; ++shift) {
        const uint64_t scale = uint64_t{1} << (16 + shift);
        const uint64_t m = (scale + area - 1) / area;
        if (m < 65536 && 255 * area * (m * area - scale) < scale) {
            d.multiplier = _mm_set1_epi16(static_cast<short>(m));
            d.shift = shift;
            d.usable = true;
            return d;
        }
    }
    return d;
}

inline __m128i DivideWords(const uint16_t* sums, const WordDivisor& d) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
    return _mm_srl_epi16(_mm_mulhi_epu16(s, d.multiplier), _mm_cvtsi32_si128(d.shift));
}
#endif

template <typename Column, typename Sum, int Planes>
void SlideMeanByColumns(const uint8_t* const* bases, int32_t count, int32_t n, int32_t width,
                        uint8_t* out) {
    using Vector = typename SumVector<Column>::Type;
    using Source = typename SumVector<Column>::Source;
    constexpr int32_t kLanes = sizeof(Vector) / sizeof(Column);
    constexpr int32_t planes = Planes;
    Column columns[(kColumnChunkPixels + kMaxColumnRun) * Planes];
    Sum sums[kColumnChunkPixels * Planes];
    const uint64_t area = static_cast<uint64_t>(count) * static_cast<uint64_t>(n);
    const uint64_t reciprocal = ((uint64_t{1} << 32) + area - 1) / area;
#if defined(__SSE2__)
    const WordDivisor word = MakeWordDivisor(area);
#endif
    for (int32_t x0 = 0; x0 < width; x0 += kColumnChunkPixels) {
        const int32_t pixels = std::min(kColumnChunkPixels, width - x0);
        const int32_t bytes = (pixels + n - 1) * planes;
        const int32_t outBytes = pixels * planes;
        // Column sums, one vector a step.
        const uint8_t* first = bases[0] + x0 * planes;
        for (int32_t j = 0; j < bytes; ++j)
            columns[j] = first[j];
        for (int32_t i = 1; i < count; ++i) {
            const uint8_t* row = bases[i] + x0 * planes;
            int32_t j = 0;
            for (; j + kLanes <= bytes; j += kLanes) {
                Source in;
                Vector acc;
                std::memcpy(&in, row + j, sizeof in);
                std::memcpy(&acc, columns + j, sizeof acc);
                acc += __builtin_convertvector(in, Vector);
                std::memcpy(columns + j, &acc, sizeof acc);
            }
            for (; j < bytes; ++j)
                columns[j] = static_cast<Column>(columns[j] + row[j]);
        }
        // Window sums: output byte b adds the column sums b, b + planes, ... of its channel;
        // a long run instead carries one running sum per channel along the row.
        bool added = false;
        if constexpr (std::is_same_v<Column, Sum>) {
            if (n <= kMaxAddedRun) {
                int32_t b = 0;
                for (; b + kLanes <= outBytes; b += kLanes) {
                    Vector acc;
                    std::memcpy(&acc, columns + b, sizeof acc);
                    for (int32_t j = 1; j < n; ++j) {
                        Vector next;
                        std::memcpy(&next, columns + b + j * planes, sizeof next);
                        acc += next;
                    }
                    std::memcpy(sums + b, &acc, sizeof acc);
                }
                for (; b < outBytes; ++b) {
                    Sum acc = 0;
                    for (int32_t j = 0; j < n; ++j)
                        acc = static_cast<Sum>(acc + columns[b + j * planes]);
                    sums[b] = acc;
                }
                added = true;
            }
        }
        if (!added) {
            Sum acc[Planes] = {};
            for (int32_t j = 0; j < n * Planes; j += Planes)
                for (int c = 0; c < Planes; ++c)
                    acc[c] = static_cast<Sum>(acc[c] + columns[j + c]);
            for (int c = 0; c < Planes; ++c)
                sums[c] = acc[c];
            for (int32_t x = 1; x < pixels; ++x) {
                const Column* leave = columns + (x - 1) * Planes;
                for (int c = 0; c < Planes; ++c) {
                    acc[c] = static_cast<Sum>(acc[c] + leave[n * Planes + c] - leave[c]);
                    sums[x * Planes + c] = acc[c];
                }
            }
        }
        uint8_t* dest = out + x0 * planes;
        if (area <= kMaxReciprocalArea) {
            int32_t k = 0;
#if defined(__SSE2__)
            if constexpr (std::is_same_v<Sum, uint16_t>)
                if (word.usable)
                    for (; k + 16 <= outBytes; k += 16) {
                        const __m128i low = DivideWords(sums + k, word);
                        const __m128i high = DivideWords(sums + k + 8, word);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k),
                                         _mm_packus_epi16(low, high));
                    }
#endif
            for (; k < outBytes; ++k)
                dest[k] = static_cast<uint8_t>((sums[k] * reciprocal) >> 32);
        } else {
            for (int32_t k = 0; k < outBytes; ++k)
                dest[k] = static_cast<uint8_t>(sums[k] / area);
        }
    }
}

template <int Planes>
void SlideMeanFastest(const uint8_t* const* bases, int32_t count, int32_t n, int32_t width,
                      uint8_t* out) {
    if (n > kMaxColumnRun)
        SlideMean<Planes>(bases, count, n, width, out);
    else if (int64_t{count} * n <= kMaxWordSumArea)
        SlideMeanByColumns<uint16_t, uint16_t, Planes>(bases, count, n, width, out);
    else if (count <= kMaxWordSumArea)
        SlideMeanByColumns<uint16_t, uint32_t, Planes>(bases, count, n, width, out);
    else
        SlideMeanByColumns<uint32_t, uint32_t, Planes>(bases, count, n, width, out);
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
#if defined(__SSE2__)
    if (count * n >= kMinByteHistogramPixels && count * n <= kMaxByteHistogramPixels) {
        SlideModeByByteHistogram(bases.data(), count, n, width, out);
        return;
    }
#endif
    if (count * n <= kMaxLevelSetPixels)
        SlideModeByLevelSets(bases.data(), count, n, width, out);
    else
        SlideModeByHistogram(bases.data(), count, n, width, out);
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
    RankFilterPairRow(count, n, rank, rank, width, pad, countSize, out, window, countsX, countsY);
}

void RankFilterPairRow(int32_t count, int32_t n, int32_t rankX, int32_t rankY, int32_t width,
                       int32_t pad, int32_t countSize, int16_t* out, const uint8_t* const* window,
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
    const int32_t target[2] = {ClampRank(rankX, count * n) - 1, ClampRank(rankY, count * n) - 1};
    int32_t value[2] = {};
    int32_t below[2] = {};
    out[0] = static_cast<int16_t>(WalkRank(counts[0], target[0], &value[0], &below[0]));
    out[1] = static_cast<int16_t>(WalkRank(counts[1], target[1], &value[1], &below[1]));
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
        out[2 * x] = static_cast<int16_t>(WalkRank(counts[0], target[0], &value[0], &below[0]));
        out[2 * x + 1] =
            static_cast<int16_t>(WalkRank(counts[1], target[1], &value[1], &below[1]));
    }
}

void BoxMeanRow(int32_t count, int32_t n, int32_t width, int32_t pad, uint8_t* out,
                const uint8_t* const* window) {
    if (!WindowFits(count, n, width, pad, n / 2, out, window))
        return;
    std::array<const uint8_t*, kMaxWindowRows> bases;
    GetStraightBases(count, n, pad, 1, window, bases.data());
    SlideMeanFastest<1>(bases.data(), count, n, width, out);
}

void BoxMeanRgbRow(int32_t count, int32_t n, int32_t width, int32_t pad, uint8_t* out,
                   const uint8_t* const* window) {
    if (!WindowFits(count, n, width, pad, n / 2, out, window))
        return;
    std::array<const uint8_t*, kMaxWindowRows> bases;
    GetStraightBases(count, n, pad, 3, window, bases.data());
    SlideMeanFastest<3>(bases.data(), count, n, width, out);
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
