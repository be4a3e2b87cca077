#include "platform/filterhost/FilterResources.h"

#include "platform/filterhost/FilterInterface.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"

#include <cstdio>

namespace lc::filterhost {

namespace {

using lc::filter::FourCc;

// Bounds-checked little-endian reading over a byte range.
class ByteReader {
public:
    ByteReader(const void* bytes, std::size_t size)
        : m_bytes(static_cast<const std::uint8_t*>(bytes)), m_size(bytes ? size : 0)
    {
    }

    [[nodiscard]] bool Remaining(std::size_t count) const { return m_size - m_at >= count; }
    [[nodiscard]] std::size_t At() const { return m_at; }

    bool U8(std::uint8_t* out)
    {
        if (!Remaining(1))
            return false;
        *out = m_bytes[m_at++];
        return true;
    }
    bool U16(std::uint16_t* out)
    {
        if (!Remaining(2))
            return false;
        *out = LoadLE16(m_bytes + m_at);
        m_at += 2;
        return true;
    }
    bool I16(std::int16_t* out)
    {
        std::uint16_t value = 0;
        if (!U16(&value))
            return false;
        *out = static_cast<std::int16_t>(value);
        return true;
    }
    bool U32(std::uint32_t* out)
    {
        if (!Remaining(4))
            return false;
        *out = LoadLE32(m_bytes + m_at);
        m_at += 4;
        return true;
    }
    // One length byte, then that many bytes.
    bool PascalString(std::string* out)
    {
        std::uint8_t length = 0;
        if (!U8(&length) || !Remaining(length))
            return false;
        out->assign(reinterpret_cast<const char*>(m_bytes + m_at), length);
        m_at += length;
        return true;
    }
    bool Skip(std::size_t count)
    {
        if (!Remaining(count))
            return false;
        m_at += count;
        return true;
    }
    [[nodiscard]] const std::uint8_t* Here() const { return m_bytes + m_at; }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
};

ErrCode Refuse(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return Fail(kErrFilterResources);
}

// A length-prefixed string inside a property's data.
bool PropertyPascal(const std::uint8_t* data, std::uint32_t length, std::string* out)
{
    if (length < 1 || data[0] > length - 1)
        return false;
    out->assign(reinterpret_cast<const char*>(data + 1), data[0]);
    return true;
}

// A NUL-terminated string inside `length` bytes (unterminated: all of them).
std::string PropertyCString(const std::uint8_t* data, std::uint32_t length)
{
    std::uint32_t end = 0;
    while (end < length && data[end] != 0)
        ++end;
    return std::string(reinterpret_cast<const char*>(data), end);
}

}  // namespace

const AeteEnumeration* AeteInfo::FindEnumeration(std::uint32_t type) const
{
    for (const AeteEnumeration& enumeration : enumerations)
        if (enumeration.type == type)
            return &enumeration;
    return nullptr;
}

ErrCode ParsePipl(const void* bytes, std::size_t size, PiplInfo* out, std::string* error)
{
    ByteReader reader(bytes, size);
    std::int16_t resourceVersion = 0;
    std::uint32_t listVersion = 0;
    std::uint32_t count = 0;
    if (!reader.I16(&resourceVersion) || !reader.U32(&listVersion) || !reader.U32(&count))
        return Refuse(error, "property list: header cut short");
    if (resourceVersion != 1)
        return Refuse(error, "property list: resource version " + std::to_string(resourceVersion) +
                                 ", expected 1");

    PiplInfo info;
    bool haveKind = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t vendor = 0, key = 0, id = 0, length = 0;
        if (!reader.U32(&vendor) || !reader.U32(&key) || !reader.U32(&id) || !reader.U32(&length))
            return Refuse(error, "property list: property " + std::to_string(i) + " cut short");
        // The data is padded to a multiple of 4; the next property starts after the padding.
        const std::uint64_t padded = (static_cast<std::uint64_t>(length) + 3) & ~std::uint64_t{3};
        if (!reader.Remaining(static_cast<std::size_t>(padded)))
            return Refuse(error, "property list: data of '" + FourCcText(key) +
                                     "' runs past the end");
        const std::uint8_t* data = reader.Here();
        if (!reader.Skip(static_cast<std::size_t>(padded)))
            return Refuse(error, "property list: cut short");
        if (key == FourCc("kind")) {
            if (length < 4)
                return Refuse(error, "property list: 'kind' shorter than 4 bytes");
            info.kind = LoadLE32(data);
            haveKind = true;
        } else if (key == FourCc("vers")) {
            if (length < 4)
                return Refuse(error, "property list: 'vers' shorter than 4 bytes");
            info.version = LoadLE32(data);
        } else if (key == FourCc("name")) {
            if (!PropertyPascal(data, length, &info.name))
                return Refuse(error, "property list: 'name' is not a length-prefixed string");
        } else if (key == FourCc("catg")) {
            if (!PropertyPascal(data, length, &info.category))
                return Refuse(error, "property list: 'catg' is not a length-prefixed string");
        } else if (key == FourCc("wx86")) {
            info.entryName = PropertyCString(data, length);
        } else if (key == FourCc("mode")) {
            if (length < 2)
                return Refuse(error, "property list: 'mode' shorter than 2 bytes");
            info.modes = LoadBE16(data);
        } else if (key == FourCc("fici")) {
            if (length < 28)
                return Refuse(error, "property list: 'fici' shorter than 28 bytes");
            for (std::size_t c = 0; c < info.cases.size(); ++c)
                info.cases[c] = FilterCase{data[4 * c], data[4 * c + 1], data[4 * c + 2],
                                           data[4 * c + 3]};
            info.hasCases = true;
        } else if (key == FourCc("hstm")) {
            if (length < 14)
                return Refuse(error, "property list: 'hstm' shorter than 14 bytes");
            info.eventClass = LoadLE32(data + 4);
            info.eventCode = LoadLE32(data + 8);
            info.terminologyId = static_cast<std::int16_t>(LoadLE16(data + 12));
            info.scope = PropertyCString(data + 14, length - 14);
            info.hasTerminology = true;
        }
    }
    if (!haveKind)
        return Refuse(error, "property list: no 'kind' property");
    if (info.entryName.empty())
        return Refuse(error, "property list: no entry point name ('wx86')");
    *out = std::move(info);
    return kNoErr;
}

ErrCode ParseAete(const void* bytes, std::size_t size, AeteInfo* out, std::string* error)
{
    ByteReader reader(bytes, size);
    std::int16_t resourceVersion = 0, language = 0, script = 0, suiteCount = 0;
    std::uint8_t major = 0, minor = 0;
    if (!reader.I16(&resourceVersion) || !reader.U8(&major) || !reader.U8(&minor) ||
        !reader.I16(&language) || !reader.I16(&script) || !reader.I16(&suiteCount))
        return Refuse(error, "terminology: header cut short");
    if (suiteCount < 1)
        return Refuse(error, "terminology: no suite");

    AeteInfo info;
    std::string description;
    std::int16_t level = 0, suiteVersion = 0, eventCount = 0;
    if (!reader.PascalString(&info.suiteName) || !reader.PascalString(&description) ||
        !reader.U32(&info.suiteCode) || !reader.I16(&level) || !reader.I16(&suiteVersion) ||
        !reader.I16(&eventCount))
        return Refuse(error, "terminology: suite header cut short");
    if (eventCount < 0)
        return Refuse(error, "terminology: negative event count");
    for (std::int16_t e = 0; e < eventCount; ++e) {
        std::string name;
        std::uint32_t eventClass = 0, eventCode = 0, replyType = 0, directType = 0;
        std::int16_t replyFlags = 0, directFlags = 0, parameterCount = 0;
        if (!reader.PascalString(&name) || !reader.PascalString(&description) ||
            !reader.U32(&eventClass) || !reader.U32(&eventCode) || !reader.U32(&replyType) ||
            !reader.PascalString(&description) || !reader.I16(&replyFlags) ||
            !reader.U32(&directType) || !reader.PascalString(&description) ||
            !reader.I16(&directFlags) || !reader.I16(&parameterCount))
            return Refuse(error, "terminology: event " + std::to_string(e) + " cut short");
        if (parameterCount < 0)
            return Refuse(error, "terminology: negative parameter count");
        std::vector<AeteParameter> parameters;
        for (std::int16_t p = 0; p < parameterCount; ++p) {
            AeteParameter parameter;
            if (!reader.PascalString(&parameter.name) || !reader.U32(&parameter.key) ||
                !reader.U32(&parameter.type) || !reader.PascalString(&description) ||
                !reader.U16(&parameter.flags))
                return Refuse(error, "terminology: parameter " + std::to_string(p) + " cut short");
            parameters.push_back(std::move(parameter));
        }
        if (e == 0) {
            info.eventName = std::move(name);
            info.eventClass = eventClass;
            info.eventCode = eventCode;
            info.parameters = std::move(parameters);
        }
    }
    std::int16_t classCount = 0, comparisonCount = 0, enumerationCount = 0;
    if (!reader.I16(&classCount) || !reader.I16(&comparisonCount))
        return Refuse(error, "terminology: class and comparison counts cut short");
    if (classCount != 0 || comparisonCount != 0)
        return Refuse(error, "terminology: object classes and comparison operators are not read");
    if (!reader.I16(&enumerationCount) || enumerationCount < 0)
        return Refuse(error, "terminology: enumeration count cut short");
    for (std::int16_t n = 0; n < enumerationCount; ++n) {
        AeteEnumeration enumeration;
        std::int16_t valueCount = 0;
        if (!reader.U32(&enumeration.type) || !reader.I16(&valueCount) || valueCount < 0)
            return Refuse(error, "terminology: enumeration " + std::to_string(n) + " cut short");
        for (std::int16_t v = 0; v < valueCount; ++v) {
            AeteEnumValue value;
            if (!reader.PascalString(&value.name) || !reader.U32(&value.value) ||
                !reader.PascalString(&description))
                return Refuse(error, "terminology: value " + std::to_string(v) + " of '" +
                                         FourCcText(enumeration.type) + "' cut short");
            enumeration.values.push_back(std::move(value));
        }
        info.enumerations.push_back(std::move(enumeration));
    }
    *out = std::move(info);
    return kNoErr;
}

std::string FourCcText(std::uint32_t code)
{
    char text[4];
    StoreBE32(text, code);
    for (const char c : text)
        if (c < 0x20 || c > 0x7E) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", code);
            return hex;
        }
    return std::string(text, sizeof text);
}

std::string FilterTextToUtf8(const std::string& text)
{
    std::string utf8;
    if (CodePageToUtf8(text, kFilterTextCodePage, &utf8) != kNoErr)
        return text;
    return utf8;
}

}  // namespace lc::filterhost
