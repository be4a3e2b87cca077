#include "platform/resources/ResourceFormat.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <tuple>

namespace lc {
namespace {

constexpr std::uint32_t kHeaderSize = sizeof(ResFileHeader);
constexpr std::uint32_t kStringEntrySize = sizeof(ResStringEntry);
constexpr std::uint32_t kDataEntrySize = sizeof(ResDataEntry);

constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// True when [offset, offset + length) lies inside [heapStart, fileSize).
bool InHeap(std::uint64_t offset, std::uint64_t length, std::uint64_t heapStart,
            std::uint64_t fileSize)
{
    return offset >= heapStart && offset <= fileSize && length <= fileSize - offset;
}

std::string_view NameOf(const ResDataEntry& entry, std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()) + entry.nameOffset, entry.nameLength};
}

bool IsValidName(std::string_view name)
{
    if (name.empty() || name.size() > kResMaxNameLength)
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsResNameByte(static_cast<std::uint8_t>(c)); });
}

// The order of the data table: type, integer ids before names, then id or name.
struct DataKey {
    std::uint16_t type;
    bool named;
    std::uint16_t id;
    std::string_view name;

    auto Tie() const { return std::tie(type, named, id, name); }
    bool operator<(const DataKey& other) const { return Tie() < other.Tie(); }
    bool operator==(const DataKey& other) const { return Tie() == other.Tie(); }
};

DataKey KeyOf(const ResDataEntry& entry, std::span<const std::uint8_t> bytes)
{
    const bool named = (entry.flags & kResDataNamed) != 0;
    return {entry.type, named, entry.id, named ? NameOf(entry, bytes) : std::string_view()};
}

ErrCode CheckHeader(std::span<const std::uint8_t> bytes, ResFileHeader* header)
{
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kResMagic, 4) != 0)
        return Fail(kErrResDamaged);
    std::memcpy(header->magic, bytes.data(), 4);
    header->version = LoadLE16(bytes.data() + 4);
    header->headerSize = LoadLE16(bytes.data() + 6);
    header->fileSize = LoadLE32(bytes.data() + 8);
    header->checksum = LoadLE32(bytes.data() + 12);
    header->codePage = LoadLE32(bytes.data() + 16);
    header->stringCount = LoadLE32(bytes.data() + 20);
    header->stringTableOffset = LoadLE32(bytes.data() + 24);
    header->dataCount = LoadLE32(bytes.data() + 28);
    header->dataTableOffset = LoadLE32(bytes.data() + 32);
    header->reserved = LoadLE32(bytes.data() + 36);
    if (header->version != kResVersion)
        return Fail(kErrResVersion);
    if (header->headerSize != kHeaderSize || header->fileSize != bytes.size() ||
        header->reserved != 0)
        return Fail(kErrResDamaged);
    if (ResCrc32(bytes.subspan(kResChecksumStart)) != header->checksum)
        return Fail(kErrResDamaged);
    const std::uint64_t stringEnd =
        std::uint64_t{header->stringTableOffset} + std::uint64_t{header->stringCount} * kStringEntrySize;
    const std::uint64_t dataEnd =
        std::uint64_t{header->dataTableOffset} + std::uint64_t{header->dataCount} * kDataEntrySize;
    if (header->stringTableOffset != kHeaderSize || header->dataTableOffset != stringEnd ||
        dataEnd > bytes.size())
        return Fail(kErrResDamaged);
    return kNoErr;
}

ErrCode CheckStrings(std::span<const std::uint8_t> bytes, std::uint64_t heapStart, ResImage* image)
{
    // CheckHeader bounded both tables by the file's size, so neither decoded table
    // outgrows the bytes it comes from.
    const ResFileHeader& header = image->header;
    image->strings.resize(header.stringCount);
    for (std::uint32_t i = 0; i < header.stringCount; ++i) {
        const std::size_t at = header.stringTableOffset + std::size_t{i} * kStringEntrySize;
        ResStringEntry& entry = image->strings[i];
        entry.group = LoadLE16(bytes.data() + at);
        entry.id = LoadLE16(bytes.data() + at + 2);
        entry.offset = LoadLE32(bytes.data() + at + 4);
        entry.length = LoadLE32(bytes.data() + at + 8);
        if (!InHeap(entry.offset, entry.length, heapStart, bytes.size()))
            return Fail(kErrResDamaged);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()) + entry.offset,
                                    entry.length);
        if (!IsValidUtf8(text) || text.find('\0') != std::string_view::npos)
            return Fail(kErrResDamaged);
        if (i > 0) {
            const ResStringEntry& before = image->strings[i - 1];
            if (std::tie(before.group, before.id) >= std::tie(entry.group, entry.id))
                return Fail(kErrResDamaged);
        }
    }
    return kNoErr;
}

ErrCode CheckData(std::span<const std::uint8_t> bytes, std::uint64_t heapStart, ResImage* image)
{
    const ResFileHeader& header = image->header;
    image->data.resize(header.dataCount);
    for (std::uint32_t i = 0; i < header.dataCount; ++i) {
        const std::size_t at = header.dataTableOffset + std::size_t{i} * kDataEntrySize;
        ResDataEntry& entry = image->data[i];
        entry.type = LoadLE16(bytes.data() + at);
        entry.id = LoadLE16(bytes.data() + at + 2);
        entry.flags = LoadLE16(bytes.data() + at + 4);
        entry.nameLength = LoadLE16(bytes.data() + at + 6);
        entry.nameOffset = LoadLE32(bytes.data() + at + 8);
        entry.dataOffset = LoadLE32(bytes.data() + at + 12);
        entry.dataSize = LoadLE32(bytes.data() + at + 16);
        if ((entry.flags & ~kResDataNamed) != 0)
            return Fail(kErrResDamaged);
        if (entry.flags & kResDataNamed) {
            if (entry.id != 0 || !InHeap(entry.nameOffset, entry.nameLength, heapStart, bytes.size()) ||
                !IsValidName(NameOf(entry, bytes)))
                return Fail(kErrResDamaged);
        } else if (entry.nameLength != 0 || entry.nameOffset != 0) {
            return Fail(kErrResDamaged);
        }
        if (!InHeap(entry.dataOffset, entry.dataSize, heapStart, bytes.size()))
            return Fail(kErrResDamaged);
        if (i > 0 && !(KeyOf(image->data[i - 1], bytes) < KeyOf(entry, bytes)))
            return Fail(kErrResDamaged);
    }
    return kNoErr;
}

}  // namespace

std::uint32_t ResCrc32(std::span<const std::uint8_t> bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t byte : bytes)
        crc = kCrcTable[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

ErrCode ParseResImage(std::span<const std::uint8_t> bytes, ResImage* out)
{
    *out = ResImage{};
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return Fail(kErrResDamaged);
    ResImage image;
    if (ErrCode err = CheckHeader(bytes, &image.header); err != kNoErr)
        return err;
    const std::uint64_t heapStart =
        std::uint64_t{image.header.dataTableOffset} + std::uint64_t{image.header.dataCount} * kDataEntrySize;
    if (ErrCode err = CheckStrings(bytes, heapStart, &image); err != kNoErr)
        return err;
    if (ErrCode err = CheckData(bytes, heapStart, &image); err != kNoErr)
        return err;
    *out = std::move(image);
    return kNoErr;
}

std::int64_t FindResString(const ResImage& image, std::uint16_t group, std::uint16_t id)
{
    const auto it = std::lower_bound(image.strings.begin(), image.strings.end(), std::tie(group, id),
                                     [](const ResStringEntry& entry, const auto& key) {
                                         return std::tie(entry.group, entry.id) < key;
                                     });
    if (it == image.strings.end() || it->group != group || it->id != id)
        return -1;
    return it - image.strings.begin();
}

namespace {

std::int64_t FindDataByKey(const ResImage& image, std::span<const std::uint8_t> bytes,
                           const DataKey& key)
{
    const auto it = std::lower_bound(image.data.begin(), image.data.end(), key,
                                     [bytes](const ResDataEntry& entry, const DataKey& wanted) {
                                         return KeyOf(entry, bytes) < wanted;
                                     });
    if (it == image.data.end() || !(KeyOf(*it, bytes) == key))
        return -1;
    return it - image.data.begin();
}

}  // namespace

std::int64_t FindResData(const ResImage& image, std::span<const std::uint8_t> bytes,
                         std::uint16_t type, std::uint16_t id)
{
    return FindDataByKey(image, bytes, DataKey{type, false, id, {}});
}

std::int64_t FindNamedResData(const ResImage& image, std::span<const std::uint8_t> bytes,
                              std::uint16_t type, std::string_view name)
{
    return FindDataByKey(image, bytes, DataKey{type, true, 0, name});
}

ErrCode BuildResImage(const ResContent& content, std::vector<std::uint8_t>* out)
{
    out->clear();
    std::vector<const ResStringItem*> strings;
    for (const ResStringItem& item : content.strings) {
        if (!IsValidUtf8(item.utf8) || item.utf8.find('\0') != std::string::npos)
            return Fail(kErrRefused);
        strings.push_back(&item);
    }
    std::vector<const ResDataItem*> data;
    for (const ResDataItem& item : content.data) {
        if (!item.name.empty() && !IsValidName(item.name))
            return Fail(kErrRefused);
        data.push_back(&item);
    }
    const auto stringKey = [](const ResStringItem* item) { return std::tie(item->group, item->id); };
    const auto dataKey = [](const ResDataItem* item) {
        return DataKey{item->type, !item->name.empty(), item->name.empty() ? item->id : std::uint16_t{0},
                       item->name};
    };
    std::sort(strings.begin(), strings.end(),
              [&](const auto* a, const auto* b) { return stringKey(a) < stringKey(b); });
    std::sort(data.begin(), data.end(),
              [&](const auto* a, const auto* b) { return dataKey(a) < dataKey(b); });
    for (std::size_t i = 1; i < strings.size(); ++i)
        if (stringKey(strings[i - 1]) == stringKey(strings[i]))
            return Fail(kErrRefused);
    for (std::size_t i = 1; i < data.size(); ++i)
        if (dataKey(data[i - 1]) == dataKey(data[i]))
            return Fail(kErrRefused);

    const std::uint64_t stringTable = kHeaderSize;
    const std::uint64_t dataTable = stringTable + std::uint64_t{strings.size()} * kStringEntrySize;
    std::uint64_t size = dataTable + std::uint64_t{data.size()} * kDataEntrySize;
    for (const ResStringItem* item : strings)
        size += item->utf8.size();
    for (const ResDataItem* item : data)
        size += item->name.size() + item->bytes.size() + kResDataAlignment;
    if (size > std::numeric_limits<std::uint32_t>::max())
        return Fail(kErrRefused);

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(dataTable + data.size() * kDataEntrySize));
    const auto append = [&bytes](std::string_view piece) {
        const std::size_t at = bytes.size();
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return static_cast<std::uint32_t>(at);
    };
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const std::size_t at = static_cast<std::size_t>(stringTable) + i * kStringEntrySize;
        StoreLE16(bytes.data() + at, strings[i]->group);
        StoreLE16(bytes.data() + at + 2, strings[i]->id);
        StoreLE32(bytes.data() + at + 8, static_cast<std::uint32_t>(strings[i]->utf8.size()));
        const std::uint32_t offset = append(strings[i]->utf8);
        StoreLE32(bytes.data() + at + 4, offset);
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        const ResDataItem& item = *data[i];
        const std::size_t at = static_cast<std::size_t>(dataTable) + i * kDataEntrySize;
        StoreLE16(bytes.data() + at, item.type);
        if (item.name.empty()) {
            StoreLE16(bytes.data() + at + 2, item.id);
        } else {
            StoreLE16(bytes.data() + at + 4, kResDataNamed);
            StoreLE16(bytes.data() + at + 6, static_cast<std::uint16_t>(item.name.size()));
            const std::uint32_t nameOffset = append(item.name);
            StoreLE32(bytes.data() + at + 8, nameOffset);
        }
        // Aligned payloads let callers read the words of a locked table in place.
        bytes.resize((bytes.size() + kResDataAlignment - 1) / kResDataAlignment * kResDataAlignment);
        const std::uint32_t dataOffset = append(
            std::string_view(reinterpret_cast<const char*>(item.bytes.data()), item.bytes.size()));
        StoreLE32(bytes.data() + at + 12, dataOffset);
        StoreLE32(bytes.data() + at + 16, static_cast<std::uint32_t>(item.bytes.size()));
    }

    std::memcpy(bytes.data(), kResMagic, 4);
    StoreLE16(bytes.data() + 4, kResVersion);
    StoreLE16(bytes.data() + 6, static_cast<std::uint16_t>(kHeaderSize));
    StoreLE32(bytes.data() + 8, static_cast<std::uint32_t>(bytes.size()));
    StoreLE32(bytes.data() + 16, content.codePage);
    StoreLE32(bytes.data() + 20, static_cast<std::uint32_t>(strings.size()));
    StoreLE32(bytes.data() + 24, static_cast<std::uint32_t>(stringTable));
    StoreLE32(bytes.data() + 28, static_cast<std::uint32_t>(data.size()));
    StoreLE32(bytes.data() + 32, static_cast<std::uint32_t>(dataTable));
    StoreLE32(bytes.data() + 12, ResCrc32(std::span<const std::uint8_t>(bytes).subspan(kResChecksumStart)));
    *out = std::move(bytes);
    return kNoErr;
}

}  // namespace lc
