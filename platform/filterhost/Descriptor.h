// The host's in-memory descriptor: an ordered list of keyed, typed values that a filter reads
// played-back parameters from and writes its recorded parameters into, with its JSON form for
// saving a recorded run and replaying it.
//
//   {"items": [
//     {"key": "Grns", "type": "integer", "value": 12},
//     {"key": "InvT", "type": "boolean", "value": true},
//     {"key": "TxtT", "type": "enumerated", "enumType": "TxtT", "value": "TxBr"},
//     {"key": "TxtT", "type": "alias", "value": "/textures/a.lmf"},
//     {"key": "Clr ", "type": "object", "class": "RGBC", "items": [ ... ]},
//     {"key": "Rd  ", "type": "float", "value": 255.99609375}]}
//
// Four-character codes are four printable characters or "0x" and eight hex digits.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lc::filterhost {

// A JSON descriptor that cannot be read.
inline constexpr ErrCode kErrFilterDescriptor = -410;

enum class DescKind : std::uint8_t { Integer, Float, Boolean, Alias, Enumerated, Object };

struct DescItem;

struct Descriptor {
    std::vector<DescItem> items;  // in the order written

    // The first item under `key`, or null.
    [[nodiscard]] const DescItem* Find(std::uint32_t key) const;
    // Replaces the first item under item.key, or appends it.
    void Put(DescItem item);

    // Same items in the same order.
    friend bool operator==(const Descriptor& a, const Descriptor& b);
};

struct DescItem {
    std::uint32_t key = 0;
    DescKind kind = DescKind::Integer;
    std::int32_t integer = 0;
    double number = 0;
    bool boolean = false;
    std::string path;              // Alias: a plain path
    std::uint32_t enumType = 0;    // Enumerated
    std::uint32_t enumValue = 0;   // Enumerated
    std::uint32_t classId = 0;     // Object
    Descriptor object;             // Object

    static DescItem MakeInteger(std::uint32_t key, std::int32_t value);
    static DescItem MakeFloat(std::uint32_t key, double value);
    static DescItem MakeBoolean(std::uint32_t key, bool value);
    static DescItem MakeAlias(std::uint32_t key, std::string path);
    static DescItem MakeEnumerated(std::uint32_t key, std::uint32_t type, std::uint32_t value);
    static DescItem MakeObject(std::uint32_t key, std::uint32_t classId, Descriptor object);

    // Every field equal, unused ones included.
    friend bool operator==(const DescItem& a, const DescItem& b);
};

// The JSON form above, floats written so that they read back exactly.
std::string DescriptorToJson(const Descriptor& descriptor);
// Reads the JSON form; on failure *out is unchanged, *error says where and why.
[[nodiscard]] ErrCode DescriptorFromJson(const std::string& json, Descriptor* out,
                                         std::string* error = nullptr);

// "TxtT" or "0x54787454" into a code; false when it is neither.
[[nodiscard]] bool ParseFourCc(const std::string& text, std::uint32_t* out);

}  // namespace lc::filterhost
