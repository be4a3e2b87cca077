// The plug-in manager's parameter and reply blocks: a numbered list of typed values that a
// script line or a plug-in hands to a command, and that a query fills with its results.
//
//   XLCData params;
//   params.PutNextParm(kXShort, &pages, 0);            // built by the script line's converters
//   std::int16_t pages = 0;
//   if (lc::ErrCode err = params.GetParm(0, kXShort, &pages, sizeof pages); err) return err;
//
//   #pragma pack(push, 1)
//   struct Args { const char* path; std::int16_t type; };   // what Lock copies, in order
//   #pragma pack(pop)
//   Args args{};
//   if (lc::ErrCode err = params.Lock(&args, sizeof args); err) return err;
//   ... args.path points into the block until Release ...
//   params.Release();
//
// A block lives in one thread; strings it hands out stay valid until the block changes.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The type code of a value.
enum XType : std::int16_t {
    kXString = 3,   // zero-terminated; its length counts the zero
    kXBool = 4,     // 16 bits
    kXShort = 5,    // 16-bit signed
    kXLong = 7,     // 32-bit signed
    kXHandle = 9,   // a 32-bit handle id
};

// The block's own refusals: an index with no value, or a value that does not convert to the
// type asked (a text read as a number, a long that does not fit a short, a buffer too small).
inline constexpr lc::ErrCode kXErrNoValue = 7207;

class XLCData {
public:
    XLCData() = default;
    // A block for `slots` values; `dataSize` is what the caller expects to store (a hint).
    XLCData(std::int16_t slots, std::int32_t dataSize);

    // Constructed: bit 0 of the flags word.
    [[nodiscard]] std::uint16_t Flags() const { return 1; }
    [[nodiscard]] std::int16_t CountParms() const;
    // The type of the value at `index`, 0 when there is none.
    [[nodiscard]] std::int16_t TypeOf(std::int16_t index) const;

    // The value at `index` converted to `type` into `out` (`capacity` bytes; 2 for a short or
    // a boolean, 4 for a long or a handle, the buffer for a string). *length (when given) is
    // the bytes written, a string's zero counted. Numbers convert among themselves when the
    // value fits; a string converts only to a string.
    [[nodiscard]] lc::ErrCode GetParm(std::int16_t index, std::int16_t type, void* out,
                                      std::size_t capacity, std::int32_t* length = nullptr) const;
    // Stores a value at `index` (0 .. CountParms()): replaces the value there or appends one.
    // `length` is a string's bytes (its zero included; 0 measures it), 0 for the other types.
    [[nodiscard]] lc::ErrCode PutParm(std::int16_t index, std::int16_t type, const void* data,
                                      std::int32_t length);
    // Appends a value (the script line's converters).
    [[nodiscard]] lc::ErrCode PutNextParm(std::int16_t type, const void* data, std::int32_t size);

    // Copies the values in order into a packed buffer of exactly `length` bytes: a string as a
    // pointer to its text in the block, a boolean or short as 2 bytes, a long or handle as 4.
    // kXErrNoValue when the values do not fill the buffer exactly.
    [[nodiscard]] lc::ErrCode Lock(void* buffer, std::size_t length);
    // The text of the string at `index` read in place, or null when there is none.
    [[nodiscard]] const char* StringAt(std::int16_t index) const;
    // The value at `index` in place: a string's text, a long's or handle's 32 bits, a short's
    // or boolean's 16 bits (the low half of a 32-bit word, little-endian); null when there is
    // none. Valid until the block changes.
    [[nodiscard]] const void* DataAt(std::int16_t index) const;
    // Ends a Lock or an in-place read (nothing to undo here; kept for the handlers' frame).
    void Release() {}

    // The values as a reply line prints them: numbers in decimal, strings as they stand,
    // separated by commas.
    [[nodiscard]] std::string Describe() const;

private:
    struct Value {
        std::int16_t type = 0;
        std::int32_t number = 0;
        std::string text;
    };
    std::vector<Value> m_values;
};
