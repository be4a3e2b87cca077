// The binary resources of the filter plug-in libraries that rescomp lays out from their
// statements: the property list, the scripting terminology, the version block and cursors,
// with the integer resource types they are stored under.
//
// Texts handed to the builders are already bytes of the script's code page. Four-character
// codes are 32-bit numbers whose first character is the most significant byte; every
// resource here stores them little-endian, so 'kind' appears in the file as "dnik".
//
// Property list (type kResTypePipl), little-endian:
//   offset  size  meaning
//   0       2     resource version, 1
//   2       4     list version, 0
//   6       4     property count
//   10      ...   the properties, each: vendor code (4), key (4), id 0 (4), data length (4),
//                 then the data and zeros up to a multiple of 4 bytes; the next property
//                 starts after those zeros.
//
// Terminology (type kResTypeAete), little-endian, strings as one length byte and the bytes,
// never padded: int16 version 1, u8 major 1, u8 minor 0, int16 language 0, int16 script 0,
// int16 suite count 1; the suite: name, description, code, int16 level 0, int16 version 0,
// int16 event count 1; the event: name, description, class, code, reply type, reply
// description, int16 reply flags, direct parameter type, its description, int16 its flags,
// int16 parameter count, each parameter: name, key, type, description, int16 flags; then
// int16 class count 0, int16 comparison operator count 0, int16 enumeration count, each
// enumeration: type code, int16 value count, each value: name, code, description.
//
// Version block (type kResTypeVersion), little-endian; a layout of our own:
//   offset  size  meaning
//   0       2     layout version, 1
//   2       6     file version: major, minor, build (3 x u16)
//   8       6     product version: major, minor, build
//   14      2     field count
//   16      ...   the fields, each: u8 name length, the name (printable ASCII), u16 value
//                 length, the value (code-page bytes); no terminators, no padding.
//
// Cursor (type kResTypeCursor, one resource per cursor, usually named), little-endian; a
// layout of our own:
//   offset  size  meaning
//   0       2     width in pixels, 32
//   2       2     height in pixels, 32
//   4       2     hot spot x (0 = left)
//   6       2     hot spot y (0 = top)
//   8       128   AND mask: rows top first, 4 bytes a row, the leftmost pixel in the most
//                 significant bit; 1 keeps the screen pixel
//   136     128   XOR mask, laid out alike; 1 inverts (over a cleared AND bit: white)
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/filterhost/FilterInterface.h"
#include "platform/resources/ResourceTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lc {

// Integer resource types of the plug-in resources. Cursors and the version block use the
// customary numbers; the types a host reads are those of the filter interface, and the
// built-in textures (kResTypeTiff, platform/resources/ResourceTypes.h) follow them.
inline constexpr std::uint16_t kResTypeCursor = 1;
inline constexpr std::uint16_t kResTypeVersion = 16;
inline constexpr std::uint16_t kResTypePipl = lc::filter::kFilterResTypePipl;
inline constexpr std::uint16_t kResTypeAete = lc::filter::kFilterResTypeAete;
inline constexpr std::uint16_t kResTypePimi = lc::filter::kFilterResTypePimi;
inline constexpr std::uint16_t kResType8bfm = lc::filter::kFilterResType8bfm;
inline constexpr std::uint16_t kResTypeFltd = lc::filter::kFilterResTypeFltd;
static_assert(kResTypeTiff == kResTypeFltd + 1, "the texture type follows the filter types");

// The type number of a plug-in type name ("PIPL", "AETE", "PIMI", "_8BFM", "FLTD", "TIFF"),
// or 0 for any other word.
[[nodiscard]] std::uint16_t FindPluginResourceType(std::string_view name);

// The code of a four-character text, or false when `text` is not four printable ASCII bytes.
[[nodiscard]] bool GetFourCharCode(std::string_view text, std::uint32_t* code);

struct PiplProperty {
    std::uint32_t vendor = 0;
    std::uint32_t key = 0;
    std::vector<std::uint8_t> data;
};

// The property list of `properties`, in their order. kErrRefused (and *out empty) when a
// property's data passes 2 GiB.
[[nodiscard]] ErrCode BuildPipl(std::span<const PiplProperty> properties,
                                std::vector<std::uint8_t>* out);

// Property data helpers. A length-prefixed string zero-padded to a multiple of 4; false when
// the text is longer than 255 bytes.
[[nodiscard]] bool MakePascalPropertyData(std::string_view text, std::vector<std::uint8_t>* out);
// A NUL-terminated string followed by zeros: at least four zero bytes in all, the whole a
// multiple of 4 ("ENTRYPOINT1" takes 16 bytes).
[[nodiscard]] std::vector<std::uint8_t> MakeEntryPropertyData(std::string_view name);
// The terminology reference: int32 version 0, the class, the event code, int16 terminology
// resource id, an empty NUL-terminated scope, zeros to 20 bytes.
[[nodiscard]] std::vector<std::uint8_t> MakeTerminologyPropertyData(std::uint32_t classCode,
                                                                    std::uint32_t eventCode,
                                                                    std::uint16_t resourceId);

struct AeteParameter {
    std::string name;
    std::uint32_t key = 0;
    std::uint32_t type = 0;
    std::uint16_t flags = 0;
};
struct AeteEnumValue {
    std::string name;
    std::uint32_t code = 0;
};
struct AeteEnumeration {
    std::uint32_t type = 0;
    std::vector<AeteEnumValue> values;
};
// One suite with one event: what a filter declares to a host that records its runs.
struct AeteTerminology {
    std::string suiteName;
    std::uint32_t suiteCode = 0;
    std::string eventName;
    std::uint32_t eventClass = 0;
    std::uint32_t eventCode = 0;
    std::uint32_t replyType = 0;
    std::uint16_t replyFlags = 0;
    std::uint32_t directType = 0;
    std::uint16_t directFlags = 0;
    std::vector<AeteParameter> parameters;
    std::vector<AeteEnumeration> enumerations;
};

// kErrRefused (and *out empty) when a text passes 255 bytes or a count passes 32767.
[[nodiscard]] ErrCode BuildAete(const AeteTerminology& terminology, std::vector<std::uint8_t>* out);

struct VersionField {
    std::string name;   // printable ASCII, 1..255 bytes
    std::string value;  // code-page bytes, at most 65535
};
struct VersionBlock {
    std::uint16_t fileVersion[3] = {0, 0, 0};
    std::uint16_t productVersion[3] = {0, 0, 0};
    std::vector<VersionField> fields;
};

// kErrRefused (and *out empty) for a bad name, a value too long or more than 65535 fields.
[[nodiscard]] ErrCode BuildVersionBlock(const VersionBlock& block, std::vector<std::uint8_t>* out);

inline constexpr int kCursorSize = 32;

// A cursor from a picture of kCursorSize rows of kCursorSize characters each:
//   '.' transparent, '#' black, 'o' white, '~' the screen inverted.
// kErrRefused (and *out empty) for a row of another length, another character, another row
// count or a hot spot outside the picture.
[[nodiscard]] ErrCode BuildCursor(std::span<const std::string> rows, int hotX, int hotY,
                                  std::vector<std::uint8_t>* out);

}  // namespace lc
