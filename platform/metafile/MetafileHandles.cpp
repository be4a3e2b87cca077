/*
 * Checks metafile bytes, keeps a copy of those that pass in a table, and gives the caller the
 * table's id for it. Enhanced and 16-bit metafiles have a table each, so an id must go back to the
 * functions of its own kind. The setters walk the records before Make copies anything. The getters
 * then find the copy by id and report the length of the whole copy, including bytes after the end
 * record.
 */
#include "platform/metafile/MetafileHandles.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bits = std::vector<std::uint8_t>;

lc::HandleTable<Bits>& EnhTable()
{
    static lc::HandleTable<Bits> table(lc::kEnhMetafileSeed);
    return table;
}

lc::HandleTable<Bits>& WmfTable()
{
    static lc::HandleTable<Bits> table(lc::kMetafileSeed);
    return table;
}

// The header is itself the first record, so the walk starts at 0 and counts it: an 88-byte header
// and a 20-byte end record give seen = 2, which must equal the count stored at byte 52.
bool SoundEnh(const std::uint8_t* data, std::size_t size)
{
    if (!IsEnhMetafileBits(data, size))
        return false;
    const std::uint32_t headerSize = lc::LoadLE32(data + 4);
    const std::uint32_t bytes = lc::LoadLE32(data + 48);
    const std::uint32_t records = lc::LoadLE32(data + 52);
    // A record takes at least 8 bytes, so 108 bytes hold 13 at most; a larger count is refused
    // before the walk.
    if (headerSize < 88 || headerSize > size || bytes > size || records == 0 ||
        records > kMaxEnhMetaRecords || records > size / 8)
        return false;
    std::size_t at = 0;
    std::uint32_t seen = 0;
    while (at < size) {
        if (size - at < 8)
            return false;
        const std::uint32_t n = lc::LoadLE32(data + at + 4);
        // A size of 0 would keep the walk in place forever, and comparing with what is left keeps
        // `at` from passing `size`.
        if (n < 8 || n % 4 != 0 || n > size - at)
            return false;
        ++seen;
        const std::uint32_t type = lc::LoadLE32(data + at);
        at += n;
        if (type == 14)   // the end record
            break;
    }
    return seen == records;
}

// The bits must start at the 18-byte header: a placeable header in front fails the type test.
bool SoundWmf(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < 18)
        return false;
    const std::uint16_t type = lc::LoadLE16(data);
    if ((type != 1 && type != 2) || lc::LoadLE16(data + 2) != 9)
        return false;
    std::size_t at = 18;
    while (at < size) {
        if (size - at < 6)
            return false;
        // Held in 64 bits, since 0x80000001 doubled in 32 bits would wrap to 2 and pass the length
        // test.
        const std::uint64_t words = lc::LoadLE32(data + at);
        if (words < 3 || words * 2 > size - at)
            return false;
        const std::uint16_t function = lc::LoadLE16(data + at + 4);
        at += static_cast<std::size_t>(words * 2);
        if (function == 0)   // the end record
            return true;
    }
    return false;
}

std::uint32_t Copy(lc::HandleTable<Bits>& table, std::uint32_t id, std::uint32_t size, void* buffer)
{
    Bits* bits = nullptr;
    if (table.Find(id, &bits) != lc::kNoErr)
        return 0;
    if (!buffer)
        return static_cast<std::uint32_t>(bits->size());
    // All or nothing: a short buffer is left untouched.
    if (size < bits->size())
        return 0;
    std::memcpy(buffer, bits->data(), bits->size());
    return static_cast<std::uint32_t>(bits->size());
}

std::uint32_t Make(lc::HandleTable<Bits>& table, std::uint32_t size, const std::uint8_t* data)
{
    auto bits = std::make_unique<Bits>(data, data + size);
    return table.Add(std::move(bits));
}

}  // namespace

bool IsEnhMetafileBits(const std::uint8_t* data, std::size_t size)
{
    return data && size >= 88 && lc::LoadLE32(data) == 1 && lc::LoadLE32(data + 40) == kEnhMetaSignature;
}

HENHMETAFILE SetEnhMetaFileBits(std::uint32_t size, const std::uint8_t* data)
{
    return SoundEnh(data, size) ? Make(EnhTable(), size, data) : 0;
}

HMETAFILE SetMetaFileBitsEx(std::uint32_t size, const std::uint8_t* data)
{
    return SoundWmf(data, size) ? Make(WmfTable(), size, data) : 0;
}

std::uint32_t GetEnhMetaFileBits(HENHMETAFILE emf, std::uint32_t size, std::uint8_t* buffer)
{
    return Copy(EnhTable(), emf, size, buffer);
}

std::uint32_t GetMetaFileBitsEx(HMETAFILE wmf, std::uint32_t size, void* buffer)
{
    return Copy(WmfTable(), wmf, size, buffer);
}

std::uint32_t GetEnhMetaFileHeader(HENHMETAFILE emf, std::uint32_t size, ENHMETAHEADER* header)
{
    Bits* bits = nullptr;
    if (EnhTable().Find(emf, &bits) != lc::kNoErr)
        return 0;
    if (!header)
        return sizeof(ENHMETAHEADER);
    // A caller may ask for part of the header: a size of 8 fills iType and nSize only, and 8 is
    // returned.
    const std::uint32_t n = std::min<std::uint32_t>(size, sizeof(ENHMETAHEADER));
    std::memset(header, 0, n);
    std::memcpy(header, bits->data(), std::min<std::size_t>(n, bits->size()));
    return n;
}

bool DeleteEnhMetaFile(HENHMETAFILE emf)
{
    return EnhTable().Take(emf) != nullptr;
}

bool DeleteMetaFile(HMETAFILE wmf)
{
    return WmfTable().Take(wmf) != nullptr;
}
