/*
 * Folds 32-byte blocks into four running lanes, merges those into one value, then takes the
 * remaining bytes and mixes the high bits down. Words are read through LoadLE64, so host byte
 * order plays no part. Changing any constant, rotation or step order changes the result for
 * existing data.
 */
#include "platform/base/Checksum.h"

#include "platform/base/ByteOrder.h"

#include <bit>
#include <initializer_list>

namespace lc {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;

std::uint64_t Round(std::uint64_t acc, std::uint64_t lane)
{
    acc += lane * kPrime2;
    acc = std::rotl(acc, 31);
    return acc * kPrime1;
}

}  // namespace

std::uint64_t Checksum64(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint64_t h;
    std::size_t n = size;
    if (n >= 32) {
        // Distinct starting values keep the lanes from being interchangeable; the unsigned sums
        // wrap modulo 2^64 by design.
        std::uint64_t a = kPrime1 + kPrime2, b = kPrime2, c = 0, d = 0 - kPrime1;
        while (n >= 32) {
            a = Round(a, LoadLE64(p));
            b = Round(b, LoadLE64(p + 8));
            c = Round(c, LoadLE64(p + 16));
            d = Round(d, LoadLE64(p + 24));
            p += 32;
            n -= 32;
        }
        h = std::rotl(a, 1) + std::rotl(b, 7) + std::rotl(c, 12) + std::rotl(d, 18);
        for (std::uint64_t lane : {a, b, c, d})
            h = (h ^ Round(0, lane)) * kPrime1 + kPrime3;
    } else {
        h = kPrime3;
    }
    // The full size goes in, not n, which is now below 32: 45 bytes make one block, one eight and
    // five singles.
    h += size;
    while (n >= 8) {
        h ^= Round(0, LoadLE64(p));
        h = std::rotl(h, 27) * kPrime1 + kPrime3;
        p += 8;
        n -= 8;
    }
    while (n > 0) {
        h ^= *p * kPrime3;
        h = std::rotl(h, 11) * kPrime1;
        ++p;
        --n;
    }
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

}  // namespace lc
