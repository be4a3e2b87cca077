/*
 * Keeps each value as a type code plus either a 32-bit number or a string. PutParm is the one
 * place values enter, and it refuses unknown types, so the readers meet only the five known codes.
 * GetParm converts and copies out, Lock packs the values into a caller's record, and StringAt and
 * DataAt point straight into the block. Those pointers, and the string pointers Lock writes, last
 * only until the block changes.
 */
#include "platform/plugmgr/ParamBlock.h"

#include <bit>
#include <cstring>
#include <limits>

namespace {

bool IsNumberType(std::int16_t type)
{
    return type == kXBool || type == kXShort || type == kXLong || type == kXHandle;
}

std::size_t PackedSize(std::int16_t type)
{
    // A string takes a pointer's width, so a packed record's size depends on the platform: string,
    // short, long is 8 + 2 + 4 = 14 bytes with 64-bit pointers.
    switch (type) {
    case kXString:
        return sizeof(const char*);
    case kXBool:
    case kXShort:
        return 2;
    default:
        return 4;
    }
}

}  // namespace

XLCData::XLCData(std::int16_t slots, std::int32_t /*dataSize*/)
{
    // Only reserves room; the count stays 0 until values are put.
    if (slots > 0)
        m_values.reserve(static_cast<std::size_t>(slots));
}

std::int16_t XLCData::CountParms() const
{
    return static_cast<std::int16_t>(m_values.size());
}

std::int16_t XLCData::TypeOf(std::int16_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_values.size())
        return 0;
    return m_values[static_cast<std::size_t>(index)].type;
}

lc::ErrCode XLCData::GetParm(std::int16_t index, std::int16_t type, void* out, std::size_t capacity,
                             std::int32_t* length) const
{
    // Cleared before any check, so every refusal leaves the length at 0.
    if (length)
        *length = 0;
    if (!out || index < 0 || static_cast<std::size_t>(index) >= m_values.size())
        return lc::Fail(kXErrNoValue);
    const Value& v = m_values[static_cast<std::size_t>(index)];
    if (type == kXString) {
        // The capacity must also hold the zero: "abc" needs 4 bytes.
        if (v.type != kXString || v.text.size() + 1 > capacity)
            return lc::Fail(kXErrNoValue);
        std::memcpy(out, v.text.c_str(), v.text.size() + 1);
        if (length)
            *length = static_cast<std::int32_t>(v.text.size() + 1);
        return lc::kNoErr;
    }
    if (!IsNumberType(type) || !IsNumberType(v.type))
        return lc::Fail(kXErrNoValue);
    // The range check looks at the stored number, not its type: a long of 300 reads as a short,
    // one of 70000 is refused. A boolean is not reduced to 0 or 1.
    if (type == kXBool || type == kXShort) {
        if (capacity < 2 || v.number < std::numeric_limits<std::int16_t>::min() ||
            v.number > std::numeric_limits<std::int16_t>::max())
            return lc::Fail(kXErrNoValue);
        const auto value = static_cast<std::int16_t>(v.number);
        std::memcpy(out, &value, 2);
        if (length)
            *length = 2;
        return lc::kNoErr;
    }
    if (capacity < 4)
        return lc::Fail(kXErrNoValue);
    std::memcpy(out, &v.number, 4);
    if (length)
        *length = 4;
    return lc::kNoErr;
}

lc::ErrCode XLCData::PutParm(std::int16_t index, std::int16_t type, const void* data,
                             std::int32_t length)
{
    // An index equal to the count passes and appends; a larger one would leave a gap and is
    // refused.
    if (index < 0 || static_cast<std::size_t>(index) > m_values.size() || !data)
        return lc::Fail(kXErrNoValue);
    // Built apart from the list, so a refused type changes nothing and `data` may point into the
    // value being replaced.
    Value v;
    v.type = type;
    if (type == kXString) {
        const char* text = static_cast<const char*>(data);
        // A positive length is an upper bound: "abc" with length 4 stops at its zero, while length
        // 2 stores "ab".
        const std::size_t size =
            length > 0 ? strnlen(text, static_cast<std::size_t>(length)) : std::strlen(text);
        v.text.assign(text, size);
    } else if (type == kXBool || type == kXShort) {
        std::int16_t value = 0;
        std::memcpy(&value, data, 2);
        v.number = value;
    } else if (type == kXLong || type == kXHandle) {
        std::memcpy(&v.number, data, 4);
    } else {
        return lc::Fail(kXErrNoValue);
    }
    if (static_cast<std::size_t>(index) == m_values.size())
        m_values.push_back(std::move(v));
    else
        m_values[static_cast<std::size_t>(index)] = std::move(v);
    return lc::kNoErr;
}

lc::ErrCode XLCData::PutNextParm(std::int16_t type, const void* data, std::int32_t size)
{
    // Indexes are 16-bit, so appending stops at 32767 values, where CountParms still fits.
    if (m_values.size() >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
        return lc::Fail(kXErrNoValue);
    return PutParm(CountParms(), type, data, size);
}

lc::ErrCode XLCData::Lock(void* buffer, std::size_t length)
{
    if (!buffer)
        return lc::Fail(kXErrNoValue);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t at = 0;
    for (const Value& v : m_values) {
        // A full buffer ends the copy with success even if values remain. For string, short, long,
        // a length of 10 takes the first two; 12 fails at the long, with the earlier bytes already
        // written.
        if (at == length)
            break;
        const std::size_t size = PackedSize(v.type);
        if (at + size > length)
            return lc::Fail(kXErrNoValue);
        if (v.type == kXString) {
            const char* text = v.text.c_str();
            std::memcpy(out + at, &text, size);
        } else if (size == 2) {
            const auto value = static_cast<std::int16_t>(v.number);
            std::memcpy(out + at, &value, 2);
        } else {
            std::memcpy(out + at, &v.number, 4);
        }
        at += size;
    }
    return at == length ? lc::kNoErr : lc::Fail(kXErrNoValue);
}

const char* XLCData::StringAt(std::int16_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_values.size())
        return nullptr;
    const Value& v = m_values[static_cast<std::size_t>(index)];
    return v.type == kXString ? v.text.c_str() : nullptr;
}

const void* XLCData::DataAt(std::int16_t index) const
{
    static_assert(std::endian::native == std::endian::little, "a short is read as the low half");
    if (index < 0 || static_cast<std::size_t>(index) >= m_values.size())
        return nullptr;
    const Value& v = m_values[static_cast<std::size_t>(index)];
    // PutParm widens a short with its sign, so -2 is stored as FE FF FF FF and its first two bytes
    // still read as -2.
    return v.type == kXString ? static_cast<const void*>(v.text.c_str()) : &v.number;
}

std::string XLCData::Describe() const
{
    std::string line;
    for (const Value& v : m_values) {
        // Comparing addresses finds the first value, so commas fall only between values: 7, "abc"
        // and -1 give 7,abc,-1.
        if (&v != &m_values.front())
            line += ',';
        line += v.type == kXString ? v.text : std::to_string(v.number);
    }
    return line;
}
