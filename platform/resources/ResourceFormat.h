// The compiled resource file: its byte layout, the reader that checks every byte of it
// before anything trusts it, and the writer that devtools/rescomp uses.
//
// One image, little-endian, fixed-width fields, laid out as: header, string table, data
// table, heap. Readers address the fields by offset; the structs below hold the decoded
// values and carry the layout in their static_asserts.
//
// File header, 40 bytes at offset 0:
//   offset  size  meaning
//   0       4     magic "LCRS"
//   4       2     format version, 1
//   6       2     header size, 40
//   8       4     file size in bytes
//   12      4     CRC-32 (the zlib polynomial) of every byte from offset 16 to the end
//   16      4     code page of the bytes of `text` items (strings are always UTF-8)
//   20      4     string count
//   24      4     string table offset, always 40
//   28      4     data count
//   32      4     data table offset, always the end of the string table
//   36      4     reserved, 0
//
// String entry, 12 bytes; sorted by (group, id), no two alike:
//   0       2     group
//   2       2     id
//   4       4     offset of the text: UTF-8, no terminator, no NUL inside
//   8       4     length of the text in bytes
//
// Data entry, 20 bytes; sorted by type, then integer ids before names, then id or name
// (bytewise, a shorter name before a longer one it begins), no two alike:
//   0       2     type
//   2       2     id; 0 for a named resource
//   4       2     flags: 0x0001 named
//   6       2     name length, 1..255 for a named resource, else 0
//   8       4     name offset (printable ASCII, no terminator); 0 for an integer id
//   12      4     data offset (the writer aligns it to 8)
//   16      4     data size in bytes
//
// Heap: from the end of the data table to the end of the file. Every text, name and data
// range lies inside it; nothing else is required of its order.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/resources/Resources.h"  // the error codes

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lc {

inline constexpr char kResMagic[4] = {'L', 'C', 'R', 'S'};
inline constexpr std::uint16_t kResVersion = 1;
inline constexpr std::uint16_t kResDataNamed = 0x0001;
inline constexpr std::uint16_t kResMaxNameLength = 255;
inline constexpr std::uint32_t kResDataAlignment = 8;

struct ResFileHeader {
    char magic[4];
    std::uint16_t version;
    std::uint16_t headerSize;
    std::uint32_t fileSize;
    std::uint32_t checksum;
    std::uint32_t codePage;
    std::uint32_t stringCount;
    std::uint32_t stringTableOffset;
    std::uint32_t dataCount;
    std::uint32_t dataTableOffset;
    std::uint32_t reserved;
};
static_assert(sizeof(ResFileHeader) == 40);
static_assert(offsetof(ResFileHeader, version) == 4);
static_assert(offsetof(ResFileHeader, headerSize) == 6);
static_assert(offsetof(ResFileHeader, fileSize) == 8);
static_assert(offsetof(ResFileHeader, checksum) == 12);
static_assert(offsetof(ResFileHeader, codePage) == 16);
static_assert(offsetof(ResFileHeader, stringCount) == 20);
static_assert(offsetof(ResFileHeader, stringTableOffset) == 24);
static_assert(offsetof(ResFileHeader, dataCount) == 28);
static_assert(offsetof(ResFileHeader, dataTableOffset) == 32);
static_assert(offsetof(ResFileHeader, reserved) == 36);
// The checksum covers everything after its own field.
inline constexpr std::uint32_t kResChecksumStart = 16;

struct ResStringEntry {
    std::uint16_t group;
    std::uint16_t id;
    std::uint32_t offset;
    std::uint32_t length;
};
static_assert(sizeof(ResStringEntry) == 12);
static_assert(offsetof(ResStringEntry, id) == 2);
static_assert(offsetof(ResStringEntry, offset) == 4);
static_assert(offsetof(ResStringEntry, length) == 8);

struct ResDataEntry {
    std::uint16_t type;
    std::uint16_t id;
    std::uint16_t flags;
    std::uint16_t nameLength;
    std::uint32_t nameOffset;
    std::uint32_t dataOffset;
    std::uint32_t dataSize;
};
static_assert(sizeof(ResDataEntry) == 20);
static_assert(offsetof(ResDataEntry, id) == 2);
static_assert(offsetof(ResDataEntry, flags) == 4);
static_assert(offsetof(ResDataEntry, nameLength) == 6);
static_assert(offsetof(ResDataEntry, nameOffset) == 8);
static_assert(offsetof(ResDataEntry, dataOffset) == 12);
static_assert(offsetof(ResDataEntry, dataSize) == 16);

// A checked image: the decoded header and tables of bytes that ParseResImage accepted.
// The offsets in the entries may be used on those bytes without further checks.
struct ResImage {
    ResFileHeader header{};
    std::vector<ResStringEntry> strings;
    std::vector<ResDataEntry> data;
};

// CRC-32 with the polynomial of zlib and PNG (reflected 0xEDB88320, inverted in and out).
[[nodiscard]] std::uint32_t ResCrc32(std::span<const std::uint8_t> bytes);

// Checks `bytes` as a whole compiled file and decodes its tables into *out. Answers
// kErrResDamaged for anything out of place (see the layout above) and kErrResVersion for a
// file of another format version; *out is then empty. Reads nothing outside `bytes`.
[[nodiscard]] ErrCode ParseResImage(std::span<const std::uint8_t> bytes, ResImage* out);

// The index of string (group, id) in image.strings, or -1.
[[nodiscard]] std::int64_t FindResString(const ResImage& image, std::uint16_t group,
                                         std::uint16_t id);
// The index of the integer-id data resource (type, id), or of the named one (type, name),
// in image.data, or -1. `bytes` are the image's bytes, for the names.
[[nodiscard]] std::int64_t FindResData(const ResImage& image, std::span<const std::uint8_t> bytes,
                                       std::uint16_t type, std::uint16_t id);
[[nodiscard]] std::int64_t FindNamedResData(const ResImage& image,
                                            std::span<const std::uint8_t> bytes,
                                            std::uint16_t type, std::string_view name);

// What the writer puts into a file.
struct ResStringItem {
    std::uint16_t group = 0;
    std::uint16_t id = 0;
    std::string utf8;
};
struct ResDataItem {
    std::uint16_t type = 0;
    std::uint16_t id = 0;     // used when name is empty
    std::string name;         // empty for an integer id
    std::vector<std::uint8_t> bytes;
};
struct ResContent {
    std::uint32_t codePage = 949;
    std::vector<ResStringItem> strings;
    std::vector<ResDataItem> data;
};

// Lays out `content` as a compiled file in *out (sorting the entries). Refuses with
// kErrRefused, leaving *out empty, what a reader would refuse: duplicate keys, a string
// that is not valid UTF-8 or holds a NUL, a name that is empty, longer than 255 bytes or
// not printable ASCII, or a file larger than 4 GiB.
[[nodiscard]] ErrCode BuildResImage(const ResContent& content, std::vector<std::uint8_t>* out);

// True for the bytes a resource name may hold: printable ASCII, space included.
[[nodiscard]] constexpr bool IsResNameByte(std::uint8_t byte)
{
    return byte >= 0x20 && byte <= 0x7E;
}

}  // namespace lc
