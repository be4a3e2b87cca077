/*
 * Lays out plug-in resources as little-endian byte vectors. The small Put helpers append to a
 * vector, and the builders string them together in the exact order of the format. A builder first
 * empties *out, then fills a local buffer and moves it into *out only once every limit has held,
 * so a refusal at any point leaves *out empty. The property data helpers make the bytes a caller
 * places in a PiplProperty before BuildPipl wraps them. Nothing is shared between calls.
 */
#include "devtools/rescomp/PluginResources.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <limits>

namespace lc {
namespace {

// The largest signed 32-bit value, so a data length reads the same whether taken as signed or
// unsigned.
constexpr std::size_t kMaxPropertyData = 0x7FFFFFFF;
// The terminology's counts are signed 16-bit numbers.
constexpr std::size_t kMaxCount = 0x7FFF;
constexpr std::size_t kMaxShortText = 255;

void PutU8(std::vector<std::uint8_t>* out, std::uint8_t value)
{
    out->push_back(value);
}

void PutU16(std::vector<std::uint8_t>* out, std::uint16_t value)
{
    // Grows first and takes data() afterwards, since growing may move the buffer.
    out->resize(out->size() + 2);
    StoreLE16(out->data() + out->size() - 2, value);
}

void PutU32(std::vector<std::uint8_t>* out, std::uint32_t value)
{
    out->resize(out->size() + 4);
    StoreLE32(out->data() + out->size() - 4, value);
}

void PutBytes(std::vector<std::uint8_t>* out, std::string_view bytes)
{
    out->insert(out->end(), bytes.begin(), bytes.end());
}

// Counts from the start of the vector, so it suits only data that begins at offset 0 of its own
// buffer. BuildPipl cannot use it.
void PadToFour(std::vector<std::uint8_t>* out)
{
    while (out->size() % 4 != 0)
        out->push_back(0);
}

// One length byte, then the bytes; false past 255 bytes.
bool PutShortText(std::vector<std::uint8_t>* out, std::string_view text)
{
    // Refuses before anything is appended. An empty text is accepted and takes one zero byte.
    if (text.size() > kMaxShortText)
        return false;
    PutU8(out, static_cast<std::uint8_t>(text.size()));
    PutBytes(out, text);
    return true;
}

}  // namespace

std::uint16_t FindPluginResourceType(std::string_view name)
{
    struct Named {
        std::string_view name;
        std::uint16_t type;
    };
    static constexpr Named kTypes[] = {
        {"PIPL", kResTypePipl}, {"AETE", kResTypeAete}, {"PIMI", kResTypePimi},
        {"_8BFM", kResType8bfm}, {"FLTD", kResTypeFltd}, {"TIFF", kResTypeTiff},
    };
    // The comparison is exact, case included: "pipl" answers 0.
    for (const Named& entry : kTypes)
        if (entry.name == name)
            return entry.type;
    return 0;
}

bool GetFourCharCode(std::string_view text, std::uint32_t* code)
{
    // Bytes from 0x80 up fail whether char is signed or not, being either below 0x20 or above
    // 0x7E. On failure *code keeps its old value.
    if (text.size() != 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }))
        return false;
    *code = 0;
    // Each step moves the earlier characters up one byte: 'kind' becomes 0x6B696E64.
    for (const char c : text)
        *code = (*code << 8) | static_cast<std::uint8_t>(c);
    return true;
}

ErrCode BuildPipl(std::span<const PiplProperty> properties, std::vector<std::uint8_t>* out)
{
    out->clear();
    // The count is written as 32 bits, so it is checked before the cast below can cut it.
    if (properties.size() > std::numeric_limits<std::int32_t>::max())
        return Fail(kErrRefused);
    std::vector<std::uint8_t> bytes;
    PutU16(&bytes, 1);
    PutU32(&bytes, 0);
    PutU32(&bytes, static_cast<std::uint32_t>(properties.size()));
    for (const PiplProperty& property : properties) {
        if (property.data.size() > kMaxPropertyData)
            return Fail(kErrRefused);
        PutU32(&bytes, property.vendor);
        PutU32(&bytes, property.key);
        PutU32(&bytes, 0);
        // The length leaves out the padding, so a reader has to round it up to a multiple of 4 to
        // find the next property.
        PutU32(&bytes, static_cast<std::uint32_t>(property.data.size()));
        bytes.insert(bytes.end(), property.data.begin(), property.data.end());
        // The list starts at an offset of 10, so padding counts from each property's data.
        for (std::size_t n = property.data.size(); n % 4 != 0; ++n)
            bytes.push_back(0);
    }
    *out = std::move(bytes);
    return kNoErr;
}

bool MakePascalPropertyData(std::string_view text, std::vector<std::uint8_t>* out)
{
    out->clear();
    // The length byte counts towards the padding: "abc" takes exactly 4 bytes, "abcd" takes 8 and
    // an empty text gives four zeros.
    if (!PutShortText(out, text)) {
        out->clear();
        return false;
    }
    PadToFour(out);
    return true;
}

std::vector<std::uint8_t> MakeEntryPropertyData(std::string_view name)
{
    std::vector<std::uint8_t> data(name.begin(), name.end());
    // The four zeros come before the padding, so a name is followed by four to seven of them: 12
    // characters take 16 bytes, and so do 9.
    for (int zeros = 0; zeros < 4; ++zeros)
        data.push_back(0);
    PadToFour(&data);
    return data;
}

std::vector<std::uint8_t> MakeTerminologyPropertyData(std::uint32_t classCode,
                                                      std::uint32_t eventCode,
                                                      std::uint16_t resourceId)
{
    constexpr std::size_t kTerminologySize = 20;
    std::vector<std::uint8_t> data;
    PutU32(&data, 0);
    PutU32(&data, classCode);
    PutU32(&data, eventCode);
    PutU16(&data, resourceId);
    PutU8(&data, 0);  // the empty scope string
    // The fields above take 4 + 4 + 4 + 2 + 1 = 15 bytes; this adds the last five zeros.
    data.resize(kTerminologySize, 0);
    return data;
}

ErrCode BuildAete(const AeteTerminology& terminology, std::vector<std::uint8_t>* out)
{
    out->clear();
    if (terminology.parameters.size() > kMaxCount || terminology.enumerations.size() > kMaxCount)
        return Fail(kErrRefused);
    std::vector<std::uint8_t> bytes;
    // Gathers the result of each text so that one test at the end covers them all. After a text
    // that is too long the layout simply goes on, and the buffer is dropped.
    bool fits = true;
    PutU16(&bytes, 1);
    PutU8(&bytes, 1);
    PutU8(&bytes, 0);
    PutU16(&bytes, 0);  // language
    PutU16(&bytes, 0);  // script
    PutU16(&bytes, 1);  // suites
    fits &= PutShortText(&bytes, terminology.suiteName);
    // An empty description still takes its length byte; without it every later field would move.
    fits &= PutShortText(&bytes, "");
    PutU32(&bytes, terminology.suiteCode);
    PutU16(&bytes, 0);  // level
    PutU16(&bytes, 0);  // version
    PutU16(&bytes, 1);  // events
    fits &= PutShortText(&bytes, terminology.eventName);
    fits &= PutShortText(&bytes, "");
    PutU32(&bytes, terminology.eventClass);
    PutU32(&bytes, terminology.eventCode);
    PutU32(&bytes, terminology.replyType);
    fits &= PutShortText(&bytes, "");
    PutU16(&bytes, terminology.replyFlags);
    PutU32(&bytes, terminology.directType);
    fits &= PutShortText(&bytes, "");
    PutU16(&bytes, terminology.directFlags);
    // The cast loses nothing, because the count was held to kMaxCount at the top.
    PutU16(&bytes, static_cast<std::uint16_t>(terminology.parameters.size()));
    for (const AeteParameter& parameter : terminology.parameters) {
        fits &= PutShortText(&bytes, parameter.name);
        PutU32(&bytes, parameter.key);
        PutU32(&bytes, parameter.type);
        fits &= PutShortText(&bytes, "");
        PutU16(&bytes, parameter.flags);
    }
    // These counts are written although they are zero, because a reader finds the enumeration
    // count only after them.
    PutU16(&bytes, 0);  // classes
    PutU16(&bytes, 0);  // comparison operators
    PutU16(&bytes, static_cast<std::uint16_t>(terminology.enumerations.size()));
    for (const AeteEnumeration& enumeration : terminology.enumerations) {
        // Checked inside the loop, with part of the resource already laid out; that part is in the
        // local buffer, so *out is still empty.
        if (enumeration.values.size() > kMaxCount)
            return Fail(kErrRefused);
        PutU32(&bytes, enumeration.type);
        PutU16(&bytes, static_cast<std::uint16_t>(enumeration.values.size()));
        for (const AeteEnumValue& value : enumeration.values) {
            fits &= PutShortText(&bytes, value.name);
            PutU32(&bytes, value.code);
            fits &= PutShortText(&bytes, "");
        }
    }
    if (!fits)
        return Fail(kErrRefused);
    *out = std::move(bytes);
    return kNoErr;
}

ErrCode BuildVersionBlock(const VersionBlock& block, std::vector<std::uint8_t>* out)
{
    out->clear();
    // The field count is stored in 16 unsigned bits, hence a higher limit than kMaxCount.
    if (block.fields.size() > 0xFFFF)
        return Fail(kErrRefused);
    std::vector<std::uint8_t> bytes;
    PutU16(&bytes, 1);
    for (const std::uint16_t part : block.fileVersion)
        PutU16(&bytes, part);
    for (const std::uint16_t part : block.productVersion)
        PutU16(&bytes, part);
    PutU16(&bytes, static_cast<std::uint16_t>(block.fields.size()));
    for (const VersionField& field : block.fields) {
        // A name must have at least one character, while a value may be empty and its bytes are
        // not examined. The field "A" with value "1.0" becomes 01 41 03 00 31 2E 30.
        const bool nameFits =
            !field.name.empty() && field.name.size() <= kMaxShortText &&
            std::all_of(field.name.begin(), field.name.end(),
                        [](char c) { return c >= 0x20 && c <= 0x7E; });
        if (!nameFits || field.value.size() > 0xFFFF)
            return Fail(kErrRefused);
        PutU8(&bytes, static_cast<std::uint8_t>(field.name.size()));
        PutBytes(&bytes, field.name);
        PutU16(&bytes, static_cast<std::uint16_t>(field.value.size()));
        PutBytes(&bytes, field.value);
    }
    *out = std::move(bytes);
    return kNoErr;
}

ErrCode BuildCursor(std::span<const std::string> rows, int hotX, int hotY,
                    std::vector<std::uint8_t>* out)
{
    out->clear();
    // The bounds keep the hot spot inside the picture and also make the casts to 16 bits below
    // exact.
    if (rows.size() != static_cast<std::size_t>(kCursorSize) || hotX < 0 || hotX >= kCursorSize ||
        hotY < 0 || hotY >= kCursorSize)
        return Fail(kErrRefused);
    // One bit a pixel: 32 * 32 / 8 = 128 bytes in each mask.
    constexpr std::size_t kMaskBytes = kCursorSize * kCursorSize / 8;
    std::vector<std::uint8_t> andMask(kMaskBytes, 0);
    std::vector<std::uint8_t> xorMask(kMaskBytes, 0);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        if (rows[y].size() != static_cast<std::size_t>(kCursorSize))
            return Fail(kErrRefused);
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            // Both masks start at zero, so '#' sets no bit, '.' only the AND bit, 'o' only the XOR
            // bit and '~' both.
            const bool keep = c == '.' || c == '~';
            const bool flip = c == 'o' || c == '~';
            if (c != '.' && c != '#' && c != 'o' && c != '~')
                return Fail(kErrRefused);
            // For x = 10, y = 2 this is byte 2 * 4 + 1 = 9 and the bit 0x80 >> 2 = 0x20.
            const std::size_t at = y * (kCursorSize / 8) + x / 8;
            const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
            if (keep)
                andMask[at] |= bit;
            if (flip)
                xorMask[at] |= bit;
        }
    }
    // Four 16-bit numbers and two masks make 8 + 128 + 128 = 264 bytes for every cursor.
    std::vector<std::uint8_t> bytes;
    PutU16(&bytes, kCursorSize);
    PutU16(&bytes, kCursorSize);
    PutU16(&bytes, static_cast<std::uint16_t>(hotX));
    PutU16(&bytes, static_cast<std::uint16_t>(hotY));
    bytes.insert(bytes.end(), andMask.begin(), andMask.end());
    bytes.insert(bytes.end(), xorMask.begin(), xorMask.end());
    *out = std::move(bytes);
    return kNoErr;
}

}  // namespace lc
