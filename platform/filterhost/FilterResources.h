// Reading a filter library's property list and terminology: what the host must know of a filter
// before it runs it (kind, interface version, names, entry point, modes, case information and
// event code), and the scripting parameters with their types and enumerations.
//
// Both records are little-endian; four-character codes are stored as little-endian 32-bit
// numbers; texts are length-prefixed code-page bytes (kFilterTextCodePage) kept as stored.
#pragma once

#include "platform/base/ErrCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lc::filterhost {

// The property list or terminology is missing, cut short or inconsistent.
inline constexpr ErrCode kErrFilterResources = -403;

// Code page of the texts of a filter's resources.
inline constexpr std::uint32_t kFilterTextCodePage = 936;

// Flags of the 'mode' property: the first two data bytes read most significant first.
inline constexpr std::uint16_t kPiplModeGrey = 0x4000;
inline constexpr std::uint16_t kPiplModeRgb = 0x1000;
inline constexpr std::uint16_t kPiplModeCmyk = 0x0800;

// Input handling of a filter case that wants transparent areas filled with the background.
inline constexpr std::uint8_t kFilterCaseFillBackground = 10;

// The seven filter cases, in the order the 'fici' property stores them.
enum class FilterCaseIndex : std::size_t {
    FlatNoSelection = 0,
    FlatWithSelection,
    FloatingSelection,
    EditableTransparencyNoSelection,
    EditableTransparencyWithSelection,
    PreservedTransparencyNoSelection,
    PreservedTransparencyWithSelection,
};

struct FilterCase {
    std::uint8_t inputHandling = 0;
    std::uint8_t outputHandling = 0;
    std::uint8_t flags1 = 0;
    std::uint8_t flags2 = 0;
};

struct PiplInfo {
    std::uint32_t kind = 0;     // '8BFM' for a filter
    std::uint32_t version = 0;  // major in the high 16 bits, minor in the low
    std::string name;           // code-page bytes
    std::string category;
    std::string entryName;
    std::uint16_t modes = 0;    // kPiplMode* flags
    bool hasCases = false;
    std::array<FilterCase, 7> cases{};
    bool hasTerminology = false;
    std::uint32_t eventClass = 0;
    std::uint32_t eventCode = 0;
    std::int16_t terminologyId = 0;
    std::string scope;
};

struct AeteParameter {
    std::string name;  // code-page bytes
    std::uint32_t key = 0;
    std::uint32_t type = 0;
    std::uint16_t flags = 0;
};

struct AeteEnumValue {
    std::string name;
    std::uint32_t value = 0;
};

struct AeteEnumeration {
    std::uint32_t type = 0;
    std::vector<AeteEnumValue> values;
};

struct AeteInfo {
    std::string suiteName;
    std::uint32_t suiteCode = 0;
    std::string eventName;
    std::uint32_t eventClass = 0;
    std::uint32_t eventCode = 0;
    std::vector<AeteParameter> parameters;
    std::vector<AeteEnumeration> enumerations;

    // The enumeration of `type`, or null.
    [[nodiscard]] const AeteEnumeration* FindEnumeration(std::uint32_t type) const;
};

// Parses a property list. Unknown properties are skipped; 'kind' and the entry name must be
// there. On failure *out is unchanged and *error (when given) says why.
[[nodiscard]] ErrCode ParsePipl(const void* bytes, std::size_t size, PiplInfo* out,
                                std::string* error = nullptr);

// Parses a terminology record of one suite and its events, with the first event's parameters
// and the suite's enumerations. Object classes and comparison operators are not read: a record
// that declares any is refused.
[[nodiscard]] ErrCode ParseAete(const void* bytes, std::size_t size, AeteInfo* out,
                                std::string* error = nullptr);

// "TxtT" for a printable code, else "0x54787454".
std::string FourCcText(std::uint32_t code);
// Code-page bytes of a filter's texts as UTF-8 (bytes it cannot convert become U+FFFD).
std::string FilterTextToUtf8(const std::string& text);

}  // namespace lc::filterhost
