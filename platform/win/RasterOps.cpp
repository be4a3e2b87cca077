// Bitwise raster operations over 32-bit pixels. Cairo's operators composite colours; the
// window system's operations are bit functions of pattern, source and destination, so they
// run here. Each of the 256 truth tables is its own instantiation, so the compiler reduces the
// boolean expression and the row loop runs eight pixels at a time in vector registers. The
// pattern of a tiled brush repeats every 8 pixels, so one rotated 8-pixel vector serves a whole
// row. The top byte of every pixel written is 0xFF so that the image stays opaque whatever the
// operation does to it.
#include "platform/win/GdiInternal.h"

#include <cstring>
#include <utility>

namespace lc::win {
namespace {

// 16-byte vectors: the baseline x86-64 registers, no ABI change across calls.
using Vec4 = std::uint32_t __attribute__((vector_size(16)));
using Byte4 = std::uint8_t __attribute__((vector_size(4)));
constexpr std::uint32_t kOpaque = 0xFF000000u;

// Whether any of the eight bytes of `v` is 0.
constexpr bool HasZeroByte(std::uint64_t v)
{
    constexpr std::uint64_t kLow = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    return ((v - kLow) & ~v & kHigh) != 0;
}

template <std::uint8_t R, typename T>
inline T Op(T p, T s, T d)
{
    if constexpr (R == 0x00) return (d & 0) | kOpaque;
    else if constexpr (R == 0xFF) return (d & 0) | 0xFFFFFFFFu;
    else if constexpr (R == 0xCC) return s | kOpaque;
    else if constexpr (R == 0xF0) return p | kOpaque;
    else if constexpr (R == 0xAA) return d;
    else if constexpr (R == 0x66) return (s ^ d) | kOpaque;
    else if constexpr (R == 0x5A) return (p ^ d) | kOpaque;
    else if constexpr (R == 0x55) return ~d | kOpaque;
    else if constexpr (R == 0x33) return ~s | kOpaque;
    else if constexpr (R == 0x0F) return ~p | kOpaque;
    else if constexpr (R == 0x88) return (s & d) | kOpaque;
    else if constexpr (R == 0xEE) return (s | d) | kOpaque;
    else if constexpr (R == 0x99) return ~(s ^ d) | kOpaque;
    else if constexpr (R == 0xA5) return ~(p ^ d) | kOpaque;
    else if constexpr (R == 0xA0) return (p & d) | kOpaque;
    else if constexpr (R == 0xFA) return (p | d) | kOpaque;
    else if constexpr (R == 0xE2) return (d ^ (s & (p ^ d))) | kOpaque;
    else {
        T r = d & 0;
        if constexpr ((R & 0x01) != 0) r |= ~p & ~s & ~d;
        if constexpr ((R & 0x02) != 0) r |= ~p & ~s & d;
        if constexpr ((R & 0x04) != 0) r |= ~p & s & ~d;
        if constexpr ((R & 0x08) != 0) r |= ~p & s & d;
        if constexpr ((R & 0x10) != 0) r |= p & ~s & ~d;
        if constexpr ((R & 0x20) != 0) r |= p & ~s & d;
        if constexpr ((R & 0x40) != 0) r |= p & s & ~d;
        if constexpr ((R & 0x80) != 0) r |= p & s & d;
        return r | kOpaque;
    }
}

// One row: `pat` holds the 8 pattern pixels for columns 0..7 of this row, counted from dst.
template <std::uint8_t R>
void RowKernel(std::uint32_t* dst, const std::uint32_t* src, const std::uint32_t* pat, int n)
{
    constexpr bool kSource = ((R >> 2) & 0x33) != (R & 0x33);
    Vec4 p0, p1;
    std::memcpy(&p0, pat, sizeof p0);
    std::memcpy(&p1, pat + 4, sizeof p1);
    Vec4 s0{}, s1{};
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        Vec4 d0, d1;
        std::memcpy(&d0, dst + i, sizeof d0);
        std::memcpy(&d1, dst + i + 4, sizeof d1);
        if constexpr (kSource) {
            std::memcpy(&s0, src + i, sizeof s0);
            std::memcpy(&s1, src + i + 4, sizeof s1);
        }
        d0 = Op<R>(p0, s0, d0);
        d1 = Op<R>(p1, s1, d1);
        std::memcpy(dst + i, &d0, sizeof d0);
        std::memcpy(dst + i + 4, &d1, sizeof d1);
    }
    for (; i < n; ++i)
        dst[i] = Op<R>(pat[i & 7], kSource ? src[i] : 0u, dst[i]);
}

// Only the pixels whose mask byte is not 0. Eight at a time: an empty group of the mask is
// stepped over; in the others every pixel is worked out and the mask chooses, lane by lane,
// between the result and the pixel as it was.
template <std::uint8_t R>
void MaskedKernel(std::uint32_t* dst, const std::uint32_t* pat, const std::uint8_t* mask, int n)
{
    Vec4 p0, p1;
    std::memcpy(&p0, pat, sizeof p0);
    std::memcpy(&p1, pat + 4, sizeof p1);
    const Vec4 none{};
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t group = 0;
        std::memcpy(&group, mask + i, sizeof group);
        if (group == 0)
            continue;
        Vec4 d0, d1;
        std::memcpy(&d0, dst + i, sizeof d0);
        std::memcpy(&d1, dst + i + 4, sizeof d1);
        if (!HasZeroByte(group)) {
            // A full group (the inside of a glyph): every pixel takes the result.
            d0 = Op<R>(p0, none, d0);
            d1 = Op<R>(p1, none, d1);
        } else {
            Byte4 m0, m1;
            std::memcpy(&m0, mask + i, sizeof m0);
            std::memcpy(&m1, mask + i + 4, sizeof m1);
            const Vec4 c0 = __builtin_convertvector(m0, Vec4) != none;
            const Vec4 c1 = __builtin_convertvector(m1, Vec4) != none;
            d0 = (Op<R>(p0, none, d0) & c0) | (d0 & ~c0);
            d1 = (Op<R>(p1, none, d1) & c1) | (d1 & ~c1);
        }
        std::memcpy(dst + i, &d0, sizeof d0);
        std::memcpy(dst + i + 4, &d1, sizeof d1);
    }
    for (; i < n; ++i)
        if (mask[i] != 0)
            dst[i] = Op<R>(pat[i & 7], 0u, dst[i]);
}

using RowFn = void (*)(std::uint32_t*, const std::uint32_t*, const std::uint32_t*, int);
using MaskedFn = void (*)(std::uint32_t*, const std::uint32_t*, const std::uint8_t*, int);

template <std::size_t... I>
constexpr std::array<RowFn, 256> MakeRowTable(std::index_sequence<I...>)
{
    return {&RowKernel<static_cast<std::uint8_t>(I)>...};
}
template <std::size_t... I>
constexpr std::array<MaskedFn, 256> MakeMaskedTable(std::index_sequence<I...>)
{
    return {&MaskedKernel<static_cast<std::uint8_t>(I)>...};
}

constexpr std::array<RowFn, 256> kRowKernels = MakeRowTable(std::make_index_sequence<256>());
constexpr std::array<MaskedFn, 256> kMaskedKernels =
    MakeMaskedTable(std::make_index_sequence<256>());

// The pattern pixels of row y for columns x .. x+7.
void PatternRow(const PatternSource& pattern, int x, int y, std::uint32_t out[8])
{
    if (!pattern.tiled) {
        for (int i = 0; i < 8; ++i)
            out[i] = pattern.color;
        return;
    }
    const int row = (y - pattern.originY) & 7;
    const int column = (x - pattern.originX) & 7;
    for (int i = 0; i < 8; ++i)
        out[i] = pattern.tile[static_cast<std::size_t>(row * 8 + ((column + i) & 7))];
}

}  // namespace

void ApplyRopRow(std::uint8_t rop3, std::uint32_t* dst, const std::uint32_t* src,
                 const PatternSource& pattern, int x, int y, int n)
{
    if (n <= 0)
        return;
    std::uint32_t pat[8];
    PatternRow(pattern, x, y, pat);
    kRowKernels[rop3](dst, src, pat, n);
}

void ApplyRopRowMasked(std::uint8_t rop3, std::uint32_t* dst, const PatternSource& pattern,
                       const std::uint8_t* mask, int x, int y, int n)
{
    if (n <= 0)
        return;
    std::uint32_t pat[8];
    PatternRow(pattern, x, y, pat);
    kMaskedKernels[rop3](dst, pat, mask, n);
}

std::uint8_t Rop3OfRop2(int rop2)
{
    // A ROP2 code less one is the truth table over (pen, destination), bit (P<<1 | D); the
    // ternary byte repeats it for both source values.
    const int table = (rop2 - 1) & 0x0F;
    std::uint8_t byte = 0;
    for (int p = 0; p < 2; ++p)
        for (int s = 0; s < 2; ++s)
            for (int d = 0; d < 2; ++d)
                if ((table >> (p * 2 + d)) & 1)
                    byte = static_cast<std::uint8_t>(byte | (1 << (p * 4 + s * 2 + d)));
    return byte;
}

void FillArea(Target& target, const PixRegion& area, std::uint8_t rop3,
              const PatternSource& pattern)
{
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(area.Raw(), &count);
    for (int b = 0; b < count; ++b) {
        const pixman_box32_t& box = boxes[b];
        for (int y = box.y1; y < box.y2; ++y) {
            std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.stride;
            ApplyRopRow(rop3, row + box.x1, nullptr, pattern, box.x1, y, box.x2 - box.x1);
        }
    }
}

bool GetPatternOf(const DeviceContext& dc, const Target& target, HBRUSH handle,
                  PatternSource* out)
{
    Brush* brush = nullptr;
    if (FindObject(handle, ObjectKind::Brush, &brush) != kNoErr ||
        brush->style == Brush::Style::Null)
        return false;
    const DcState& s = dc.state;
    out->originX = target.originX + s.brushOrg.x;
    out->originY = target.originY + s.brushOrg.y;
    if (brush->style == Brush::Style::Solid) {
        out->tiled = false;
        out->color = PixelOf(brush->color, target.mono);
        return true;
    }
    out->tiled = true;
    const std::uint32_t fore = PixelOf(s.textColor, target.mono);
    const std::uint32_t back = PixelOf(s.bkColor, target.mono);
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t p = brush->pattern[i] & 0x00FFFFFFu;
        if (brush->monoPattern)
            out->tile[i] = p == 0 ? fore : back;
        else
            out->tile[i] = target.mono ? PixelOf(ColorOf(p), true) : (p | 0xFF000000u);
    }
    return true;
}

}  // namespace lc::win
