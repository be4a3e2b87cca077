// Displacement row routines. Every coordinate an effect hands over is reflected into the image
// before it is used, so that a pair can never address memory outside the block, whatever the
// blurs and tables upstream made of it.
#include "filters/shell/Displacement.h"

#include "platform/crt/Rand.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lc::shell {
namespace {

// Back and forth between 0 and n - 1, the end pixels not repeated.
int32_t Bounce(int32_t v, int32_t n) {
    const int32_t last = n - 1;
    // Testing last here also keeps the division below from dividing by zero.
    if (v < 0 || last <= 0)
        return 0;  // a one-pixel side has nothing to bounce between
    if (v <= last)
        return v;
    // An odd q means the walk is on its way back. With n = 5 the last index is 4: v = 6 gives q =
    // 1, r = 2 and so 2; v = 12 gives q = 3, r = 0 and so 4.
    const int32_t q = v / last;
    const int32_t r = v % last;
    return q % 2 == 0 ? r : last - r;
}

// One reflection at the nearer edge; what is still outside after it sticks to that edge.
int32_t ReflectOnce(int32_t v, int32_t n) {
    // With n = 5, 6 becomes 2 and -3 becomes 3, but 9 would land on -1 and is held at 4, and -5
    // would land on 5 and is held at 0. With n = 1 every v ends at 0.
    const int32_t last = n - 1;
    if (v > last)
        return v - last > last ? last : 2 * last - v;
    if (v < 0)
        return -v > last ? 0 : -v;
    return v;
}

// Checks pointers and signs only. The caller answers for the lengths: 2 x count values in pairs,
// count x planes bytes in out, width x height x planes bytes in source.
bool BlockFits(const int16_t* pairs, const uint8_t* out, const uint8_t* source, int32_t count,
               int32_t width, int32_t height, int32_t planes) {
    return pairs != nullptr && out != nullptr && source != nullptr && count > 0 && width > 0 &&
           height > 0 && planes > 0;
}

int16_t GradientEntry(int32_t i, int32_t n) {
    // A difference of 0 has no slope to divide by. The row routines below use the pixel's own
    // coordinate in that case and do not read this entry.
    if (i == 255)
        return 0;
    const double angle = std::atan(1.0 / (255 - i));
    // The angle stays within pi / 4 either way, so the smallest differences give the largest
    // offsets, about a quarter of n. With n = 101, i = 254 gives 25.5, cut to 25.
    auto v = static_cast<int32_t>(0.5 + angle * (n - 1) / std::numbers::pi);
    // Wraps a negative offset to the far end: with n = 101, i = 256 gives -24.5, cut to -24, and
    // becomes 76.
    if (v < 0)
        v += n - 1;
    return static_cast<int16_t>(v);
}

int32_t SlotOf(int32_t row, int32_t top, int32_t ring) {
    // The remainder takes the sign of row - top, so a row above top needs the correction: -1 % 2
    // is -1 and becomes slot 1.
    const int32_t slot = (row - top) % ring;
    return slot < 0 ? slot + ring : slot;
}

bool TwoRowWindowFits(const uint8_t* const* window, int32_t width, int32_t pad,
                      const int16_t* tableX, const int16_t* tableY, const int16_t* pairs) {
    // A pad of at least 1 is required because the row routines read one pixel beyond the row, at
    // the right end or at the left.
    return window != nullptr && window[0] != nullptr && window[1] != nullptr && width > 0 &&
           pad >= 1 && tableX != nullptr && tableY != nullptr && pairs != nullptr;
}

}  // namespace

uint16_t MirrorModulo(uint16_t v, uint16_t n) {
    if (v < n)
        return v;
    if (n == 0)
        return 0;
    const uint16_t q = v / n;
    const uint16_t r = v % n;
    // The upper bound is n itself, not n - 1: with n = 10, 13 gives 7, 23 gives 3, and 10 gives
    // 10.
    return q % 2 == 0 ? r : static_cast<uint16_t>(n - r);
}

void DisplacedSampleRow(const int16_t* pairs, uint8_t* out, const uint8_t* source, int32_t count,
                        int32_t width, int32_t height, int32_t planes) {
    if (!BlockFits(pairs, out, source, count, width, height, planes))
        return;
    // Kept as size_t so that y * rowBytes is not computed in 32 bits for a large image.
    const size_t rowBytes = static_cast<size_t>(width) * planes;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = Bounce(pairs[2 * i], width);
        const int32_t y = Bounce(pairs[2 * i + 1], height);
        // Source pixels are picked in any order while out fills from the left, so the two blocks
        // must not overlap.
        std::memcpy(out + static_cast<size_t>(i) * planes,
                    source + y * rowBytes + static_cast<size_t>(x) * planes, planes);
    }
}

void DisplacedCopyRow(const int16_t* pairs, uint8_t* out, const uint8_t* source, int32_t width,
                      int32_t height, int32_t planes) {
    if (!BlockFits(pairs, out, source, width, width, height, planes))
        return;
    const size_t rowBytes = static_cast<size_t>(width) * planes;
    for (int32_t i = 0; i < width; ++i) {
        // Unlike the bounce above, a small negative coordinate mirrors back into the image instead
        // of stopping at 0.
        const int32_t x = ReflectOnce(pairs[2 * i], width);
        const int32_t y = ReflectOnce(pairs[2 * i + 1], height);
        std::memcpy(out + static_cast<size_t>(i) * planes,
                    source + y * rowBytes + static_cast<size_t>(x) * planes, planes);
    }
}

void BuildGradientOffsetTables(int32_t height, int32_t width, int16_t* tableX, int16_t* tableY) {
    if (tableX == nullptr || tableY == nullptr)
        return;
    for (int32_t i = 0; i < 511; ++i) {
        tableX[i] = GradientEntry(i, width);
        tableY[i] = GradientEntry(i, height);
    }
}

void GradientOffsetRow(const uint8_t* const* window, int32_t top, int32_t nextOut,
                       int32_t width, int32_t pad, const int16_t* tableX, const int16_t* tableY,
                       int16_t* pairs) {
    if (!TwoRowWindowFits(window, width, pad, tableX, tableY, pairs))
        return;
    const int32_t y = nextOut - 1;
    // Skipping the pad makes index 0 the first real pixel and leaves index -1 and index width
    // readable as pad.
    const uint8_t* row = window[SlotOf(y, top, 2)] + pad;
    const uint8_t* below = window[SlotOf(y + 1, top, 2)] + pad;
    const auto ownRow = static_cast<int16_t>(y - top);
    for (int32_t x = 0; x < width; ++x) {
        // The last pixel is compared with the first pad pixel on the right.
        const int32_t dx = row[x] - row[x + 1];
        const int32_t dy = row[x] - below[x];
        // The table value replaces the coordinate and is not added to it. A pixel of 10 beside one
        // of 11 gives dx = -1 and reads entry 254; a flat area keeps its own position.
        pairs[2 * x] = dx == 0 ? static_cast<int16_t>(x) : tableX[dx + 255];
        pairs[2 * x + 1] = dy == 0 ? ownRow : tableY[dy + 255];
    }
}

void GradientPairRow(const uint8_t* const* window, int32_t top, int32_t nextOut,
                     int32_t width, int32_t pad, int32_t xStart, int32_t yOrigin,
                     const int16_t* tableX, const int16_t* tableY, int16_t* pairs) {
    if (!TwoRowWindowFits(window, width, pad, tableX, tableY, pairs))
        return;
    const int32_t y = nextOut - 1;
    const uint8_t* row = window[SlotOf(y, top, 2)] + pad;
    const uint8_t* other = window[SlotOf(y + 1, top, 2)] + pad;
    // Only the reported coordinate is measured from yOrigin; the slots above still count from top,
    // as the ring was filled.
    const auto ownRow = static_cast<int16_t>(y - yOrigin);
    for (int32_t x = 0; x < width; ++x) {
        // At x = 0 this reads the last pad pixel on the left.
        const int32_t dx = row[x] - row[x - 1];
        const int32_t dy = row[x] - other[x];
        pairs[2 * x] = dx == 0 ? static_cast<int16_t>(xStart + x) : tableX[dx + 255];
        pairs[2 * x + 1] = dy == 0 ? ownRow : tableY[dy + 255];
    }
}

void RandomOffsetsRow(int16_t* pairs, int32_t row, int32_t count, const uint8_t* amplitudes,
                      int32_t limit) {
    if (pairs == nullptr || amplitudes == nullptr || count <= 0)
        return;
    // Pinning limit first keeps the clamps below valid, with low not above high, and lets their
    // results fit int16_t.
    const int32_t high = std::clamp(limit, int32_t{0}, int32_t{32767});
    for (int32_t i = 0; i < count; ++i) {
        // One draw serves twice: bit 0 picks the direction and the bits from 9 up pick the
        // amplitude. A draw of 1025 is odd and 1025 >> 9 is 2, so x = i + amplitudes[2].
        const int bx = CrtRand();
        const int32_t x = (bx & 1) == 0 ? i - amplitudes[bx >> 9] : i + amplitudes[bx >> 9];
        // The x draw comes before the y draw for each pixel; another order would give a different
        // pattern from the same seed.
        const int by = CrtRand();
        const int32_t y = (by & 1) == 0 ? row - amplitudes[by >> 9] : row + amplitudes[by >> 9];
        pairs[2 * i] = static_cast<int16_t>(std::clamp(x, int32_t{0}, high));
        pairs[2 * i + 1] = static_cast<int16_t>(std::clamp(y, int32_t{0}, high));
    }
}

}  // namespace lc::shell
