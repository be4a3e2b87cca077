// Fixed-width reads and writes of stored fields: little-endian (the byte order of every file
// and record we keep) and big-endian (PNG chunks, foreign records). Unaligned pointers are
// fine; the reads never touch more than the field's bytes.
//
//   const std::uint32_t size = lc::LoadLE32(header + 8);
//   lc::StoreLE16(record + 2, flags);
//   const std::uint32_t swapped = lc::ByteSwap32(word);   // the other order
#pragma once

#include <cstddef>
#include <cstdint>

namespace lc {

constexpr std::uint16_t ByteSwap16(std::uint16_t v)
{
    return static_cast<std::uint16_t>(v >> 8 | v << 8);
}
constexpr std::uint32_t ByteSwap32(std::uint32_t v) { return __builtin_bswap32(v); }
constexpr std::uint64_t ByteSwap64(std::uint64_t v) { return __builtin_bswap64(v); }

inline std::uint16_t LoadLE16(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t LoadLE32(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
inline std::uint64_t LoadLE64(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    return std::uint64_t{LoadLE32(p)} | std::uint64_t{LoadLE32(p + 4)} << 32;
}
inline std::uint16_t LoadBE16(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline std::uint32_t LoadBE32(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

inline void StoreLE16(void* at, std::uint16_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLE32(void* at, std::uint32_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreLE64(void* at, std::uint64_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    StoreLE32(p, static_cast<std::uint32_t>(v));
    StoreLE32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline void StoreBE16(void* at, std::uint16_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void StoreBE32(void* at, std::uint32_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Four-character codes as 32-bit values, for constant tables: the first character in the high
// byte (CharCodeBE("TxtT"), the order such codes are compared in) or in the low byte
// (CharCodeLE("G65"), a code stored little-endian so that its letters stay in reading order).
// The first four characters count; a three-letter code's terminator is its fourth.
template <std::size_t N>
constexpr std::uint32_t CharCodeBE(const char (&code)[N])
{
    static_assert(N >= 4, "four characters, or three and the terminator");
    return std::uint32_t{static_cast<unsigned char>(code[0])} << 24 |
           std::uint32_t{static_cast<unsigned char>(code[1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(code[2])} << 8 |
           std::uint32_t{static_cast<unsigned char>(code[3])};
}
template <std::size_t N>
constexpr std::uint32_t CharCodeLE(const char (&code)[N])
{
    return ByteSwap32(CharCodeBE(code));
}

// Reads of a field that may run past the end of a buffer answer `fallback` instead of reading
// beyond it: for parsers of outside input.
inline std::uint16_t LoadLE16At(const std::uint8_t* data, std::size_t size, std::size_t at,
                                std::uint16_t fallback = 0)
{
    return at <= size && size - at >= 2 ? LoadLE16(data + at) : fallback;
}
inline std::uint32_t LoadLE32At(const std::uint8_t* data, std::size_t size, std::size_t at,
                                std::uint32_t fallback = 0)
{
    return at <= size && size - at >= 4 ? LoadLE32(data + at) : fallback;
}

}  // namespace lc
