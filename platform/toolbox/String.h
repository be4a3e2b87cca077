// Toolbox string objects: bytes of the system code page, NUL-terminated, converted by
// nobody here.
//
//   String title(600, 640);                      // resource string 640 of group 600
//   if (!title.IsConstructed()) return title.ConstructionError();
//   if (ErrCode err = title.Assign("System"); err != kNoErr) return err;
#pragma once

#include "platform/toolbox/Object.h"

#include "platform/base/ErrCode.h"

#include <cstdint>

namespace lc::toolbox {

// Resource strings longer than this many bytes are cut, on a character boundary.
inline constexpr std::int32_t kMaxResourceStringLength = 65535;

class String : public Object {
public:
    // The empty string.
    String();
    // A copy of the NUL-terminated `text` (null reads as empty). When memory is short,
    // construction fails with kErrNoMemory and the string is empty.
    explicit String(const char* text);
    // String `id` of `group` from the toolbox's resource modules (ResourceModules.h): the
    // resource library first, then the program. A string found in neither (or empty in
    // both) gives the empty string; construction fails with kErrNoMemory only when memory
    // is short.
    String(std::uint16_t group, std::uint32_t id);
    ~String() override;

    // Replaces the text with a copy of `text` (null reads as empty). kErrNoMemory leaves the
    // old text in place.
    [[nodiscard]] ErrCode Assign(const char* text);

    // Never null; the bytes stay valid until the next Assign or the destructor.
    [[nodiscard]] const char* Text() const { return m_text ? m_text : ""; }
    [[nodiscard]] std::uint32_t Length() const { return m_length; }
    // The byte at `index`, or 0 for an index at or beyond the end.
    [[nodiscard]] std::uint8_t CharAt(std::uint32_t index) const;

private:
    [[nodiscard]] ErrCode AssignBytes(const char* bytes, std::uint32_t length);

    char* m_text = nullptr;   // null for the empty string
    std::uint32_t m_length = 0;
};

}  // namespace lc::toolbox
