// Reading and writing the little-endian words of a record buffer, for the converters of every
// pass (old and new records alike are little-endian byte images).
#pragma once

#include "platform/base/ByteOrder.h"

#include <cstdint>

namespace convrec {

inline std::uint16_t Word(const std::uint8_t* at)
{
    return lc::LoadLE16(at);
}

// A list id or other signed word (-1 for "none").
inline std::int16_t Id(const std::uint8_t* at)
{
    return static_cast<std::int16_t>(lc::LoadLE16(at));
}

inline std::int32_t Long(const std::uint8_t* at)
{
    return static_cast<std::int32_t>(lc::LoadLE32(at));
}

inline void SetId(std::uint8_t* at, std::int16_t id)
{
    lc::StoreLE16(at, static_cast<std::uint16_t>(id));
}

inline void SetLong(std::uint8_t* at, std::int32_t v)
{
    lc::StoreLE32(at, static_cast<std::uint32_t>(v));
}

}  // namespace convrec
