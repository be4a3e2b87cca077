// Byte swapping for records written on a platform of the other byte order. The records
// are byte arrays with fields at odd offsets, so every unit goes through memcpy.
#include "platform/memory/Memory.h"

#include "platform/base/ByteOrder.h"

#include <cstddef>
#include <cstring>

namespace {

std::uint16_t ReverseBits16(std::uint16_t value)
{
    std::uint16_t reversed = 0;
    for (int bit = 0; bit < 16; ++bit) {
        reversed = static_cast<std::uint16_t>((reversed << 1) | (value & 1u));
        value = static_cast<std::uint16_t>(value >> 1);
    }
    return reversed;
}

}  // namespace

void VMSwapWords(void* data, std::uint32_t byteCount)
{
    if (!data)
        return;
    auto* bytes = static_cast<unsigned char*>(data);
    for (std::size_t at = 0; at + 2 <= byteCount; at += 2) {
        std::uint16_t unit;
        std::memcpy(&unit, bytes + at, sizeof unit);
        unit = lc::ByteSwap16(unit);
        std::memcpy(bytes + at, &unit, sizeof unit);
    }
}

void VMSwapLongs(void* data, std::uint32_t byteCount)
{
    if (!data)
        return;
    auto* bytes = static_cast<unsigned char*>(data);
    for (std::size_t at = 0; at + 4 <= byteCount; at += 4) {
        std::uint32_t unit;
        std::memcpy(&unit, bytes + at, sizeof unit);
        unit = lc::ByteSwap32(unit);
        std::memcpy(bytes + at, &unit, sizeof unit);
    }
}

void VMMirrorFlagWord(std::uint16_t* word)
{
    if (!word)
        return;
    std::uint16_t value;
    std::memcpy(&value, word, sizeof value);
    value = ReverseBits16(lc::ByteSwap16(value));
    std::memcpy(word, &value, sizeof value);
}
