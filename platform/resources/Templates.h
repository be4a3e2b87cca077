// Menu, accelerator-table and dialog templates: the byte layouts that devtools/rescomp
// writes into data resources of the customary types, the readers that check every count,
// offset and length before anything is decoded, and the writers.
//
// All three are little-endian with fixed-width fields. Texts are bytes of the resource
// file's code page, never NUL inside, kept in a heap after the fixed tables; an offset is
// counted from the first byte of the template. The texts tile the heap one after another
// in the order the tables name them, with nothing between or after them; an empty text
// has offset 0 and takes no room.
//
// Menu (type RT_MENU), header 16 bytes:
//   offset  size  meaning
//   0       4     magic "LCMN"
//   4       2     version, 1
//   6       2     number of top-level items
//   8       4     number of items in all, at most kMenuMaxItems
//   12      4     heap offset: 16 + 12 * items in all
// Menu item, 12 bytes, in pre-order: a pop-up's items follow it directly.
//   0       2     flags: 0x0001 pop-up, 0x0002 separator, 0x0004 grayed, 0x0008 checked
//   2       2     command id; 0 for a pop-up or a separator
//   4       2     number of items directly in a pop-up; 0 otherwise
//   6       2     text length in bytes; 0 for a separator
//   8       4     text offset; 0 when the length is 0
// Pop-ups nest at most kMenuMaxDepth deep, and every item belongs to exactly one level.
//
// Accelerator table (type RT_ACCELERATOR), header 8 bytes, then its entries, nothing after:
//   0       4     magic "LCAC"
//   4       2     version, 1
//   6       2     number of entries
// Entry, 8 bytes:
//   0       2     flags: 0x0001 virtual key, 0x0004 shift, 0x0008 control, 0x0010 alt;
//                 the three modifiers only with a virtual key
//   2       2     key: a virtual-key code, or a character code (1..255)
//   4       2     command id
//   6       2     reserved, 0
//
// Dialog (type RT_DIALOG), header 40 bytes; coordinates in dialog units:
//   0       4     magic "LCDG"
//   4       2     version, 1
//   6       2     number of items
//   8       4     window style
//   12      2     x (signed)
//   14      2     y (signed)
//   16      2     width, 0..32767
//   18      2     height, 0..32767
//   20      2     font size in points; 0 when the dialog names no font
//   22      2     caption length
//   24      4     caption offset
//   28      2     font face length (0 exactly when the size is 0)
//   30      2     reserved, 0
//   32      4     font face offset
//   36      4     heap offset: 40 + 28 * items
// Dialog item, 28 bytes, in creation (and Tab) order:
//   0       4     window style
//   4       2     item id
//   6       2     class name length, 1..255 (printable ASCII)
//   8       2     x (signed)
//   10      2     y (signed)
//   12      2     width, 0..32767
//   14      2     height, 0..32767
//   16      4     class name offset
//   20      4     text offset
//   24      2     text length
//   26      2     reserved, 0
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The customary resource type numbers of the three templates.
inline constexpr WORD RT_MENU = 4;
inline constexpr WORD RT_DIALOG = 5;
inline constexpr WORD RT_ACCELERATOR = 9;

namespace lc {

inline constexpr std::uint16_t kTemplateVersion = 1;

struct MenuTemplateHeader {
    char magic[4];
    std::uint16_t version;
    std::uint16_t topCount;
    std::uint32_t itemCount;
    std::uint32_t heapOffset;
};
static_assert(sizeof(MenuTemplateHeader) == 16);
static_assert(offsetof(MenuTemplateHeader, topCount) == 6);
static_assert(offsetof(MenuTemplateHeader, itemCount) == 8);
static_assert(offsetof(MenuTemplateHeader, heapOffset) == 12);

struct MenuTemplateEntry {
    std::uint16_t flags;
    std::uint16_t command;
    std::uint16_t childCount;
    std::uint16_t textLength;
    std::uint32_t textOffset;
};
static_assert(sizeof(MenuTemplateEntry) == 12);
static_assert(offsetof(MenuTemplateEntry, command) == 2);
static_assert(offsetof(MenuTemplateEntry, childCount) == 4);
static_assert(offsetof(MenuTemplateEntry, textLength) == 6);
static_assert(offsetof(MenuTemplateEntry, textOffset) == 8);

inline constexpr std::uint16_t kMenuItemPopup = 0x0001;
inline constexpr std::uint16_t kMenuItemSeparator = 0x0002;
inline constexpr std::uint16_t kMenuItemGrayed = 0x0004;
inline constexpr std::uint16_t kMenuItemChecked = 0x0008;
inline constexpr std::uint16_t kMenuItemKnownFlags = 0x000F;
inline constexpr std::uint32_t kMenuMaxItems = 0xFFFF;
inline constexpr int kMenuMaxDepth = 16;

struct AcceleratorTemplateHeader {
    char magic[4];
    std::uint16_t version;
    std::uint16_t count;
};
static_assert(sizeof(AcceleratorTemplateHeader) == 8);
static_assert(offsetof(AcceleratorTemplateHeader, count) == 6);

struct AcceleratorTemplateEntry {
    std::uint16_t flags;
    std::uint16_t key;
    std::uint16_t command;
    std::uint16_t reserved;
};
static_assert(sizeof(AcceleratorTemplateEntry) == 8);
static_assert(offsetof(AcceleratorTemplateEntry, key) == 2);
static_assert(offsetof(AcceleratorTemplateEntry, command) == 4);
static_assert(offsetof(AcceleratorTemplateEntry, reserved) == 6);

// The customary accelerator flag values.
inline constexpr std::uint16_t kAccelVirtKey = 0x0001;
inline constexpr std::uint16_t kAccelShift = 0x0004;
inline constexpr std::uint16_t kAccelControl = 0x0008;
inline constexpr std::uint16_t kAccelAlt = 0x0010;
inline constexpr std::uint16_t kAccelModifiers = kAccelShift | kAccelControl | kAccelAlt;

struct DialogTemplateHeader {
    char magic[4];
    std::uint16_t version;
    std::uint16_t itemCount;
    std::uint32_t style;
    std::int16_t x;
    std::int16_t y;
    std::int16_t cx;
    std::int16_t cy;
    std::uint16_t pointSize;
    std::uint16_t captionLength;
    std::uint32_t captionOffset;
    std::uint16_t faceLength;
    std::uint16_t reserved;
    std::uint32_t faceOffset;
    std::uint32_t heapOffset;
};
static_assert(sizeof(DialogTemplateHeader) == 40);
static_assert(offsetof(DialogTemplateHeader, itemCount) == 6);
static_assert(offsetof(DialogTemplateHeader, style) == 8);
static_assert(offsetof(DialogTemplateHeader, x) == 12);
static_assert(offsetof(DialogTemplateHeader, cy) == 18);
static_assert(offsetof(DialogTemplateHeader, pointSize) == 20);
static_assert(offsetof(DialogTemplateHeader, captionLength) == 22);
static_assert(offsetof(DialogTemplateHeader, captionOffset) == 24);
static_assert(offsetof(DialogTemplateHeader, faceLength) == 28);
static_assert(offsetof(DialogTemplateHeader, reserved) == 30);
static_assert(offsetof(DialogTemplateHeader, faceOffset) == 32);
static_assert(offsetof(DialogTemplateHeader, heapOffset) == 36);

struct DialogTemplateEntry {
    std::uint32_t style;
    std::uint16_t id;
    std::uint16_t classLength;
    std::int16_t x;
    std::int16_t y;
    std::int16_t cx;
    std::int16_t cy;
    std::uint32_t classOffset;
    std::uint32_t textOffset;
    std::uint16_t textLength;
    std::uint16_t reserved;
};
static_assert(sizeof(DialogTemplateEntry) == 28);
static_assert(offsetof(DialogTemplateEntry, id) == 4);
static_assert(offsetof(DialogTemplateEntry, classLength) == 6);
static_assert(offsetof(DialogTemplateEntry, x) == 8);
static_assert(offsetof(DialogTemplateEntry, cy) == 14);
static_assert(offsetof(DialogTemplateEntry, classOffset) == 16);
static_assert(offsetof(DialogTemplateEntry, textOffset) == 20);
static_assert(offsetof(DialogTemplateEntry, textLength) == 24);
static_assert(offsetof(DialogTemplateEntry, reserved) == 26);

// Decoded templates: plain values, texts as code-page bytes.
struct MenuTemplateItem {
    std::uint16_t flags = 0;      // kMenuItem*
    std::uint16_t command = 0;
    std::string text;
    std::vector<MenuTemplateItem> children;   // a pop-up's items
    bool operator==(const MenuTemplateItem&) const = default;
};
struct MenuTemplate {
    std::vector<MenuTemplateItem> items;
    bool operator==(const MenuTemplate&) const = default;
};

struct AcceleratorTemplateItem {
    std::uint16_t flags = 0;      // kAccel*
    std::uint16_t key = 0;
    std::uint16_t command = 0;
    bool operator==(const AcceleratorTemplateItem&) const = default;
};
struct AcceleratorTemplate {
    std::vector<AcceleratorTemplateItem> items;
    bool operator==(const AcceleratorTemplate&) const = default;
};

struct DialogTemplateItem {
    std::uint32_t style = 0;
    std::uint16_t id = 0;
    std::string className;        // "BUTTON", "EDIT", "STATIC", ...
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t cx = 0;
    std::int16_t cy = 0;
    std::string text;
    bool operator==(const DialogTemplateItem&) const = default;
};
struct DialogTemplate {
    std::uint32_t style = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t cx = 0;
    std::int16_t cy = 0;
    std::string caption;
    std::uint16_t pointSize = 0;  // 0: no font named
    std::string faceName;
    std::vector<DialogTemplateItem> items;
    bool operator==(const DialogTemplate&) const = default;
};

// Each parser checks the whole template (magic, version, every count, offset, length,
// flag and reserved field, see the layouts above) before decoding it into *out. A null
// argument answers kErrRefused; anything out of place answers kErrResDamaged, and a
// template of another version kErrResVersion; *out is then empty. Nothing outside
// `size` bytes at `bytes` is read.
[[nodiscard]] ErrCode ParseMenuTemplate(const void* bytes, std::size_t size, MenuTemplate* out);
[[nodiscard]] ErrCode ParseAcceleratorTemplate(const void* bytes, std::size_t size,
                                               AcceleratorTemplate* out);
[[nodiscard]] ErrCode ParseDialogTemplate(const void* bytes, std::size_t size,
                                          DialogTemplate* out);

// Each writer lays out a template in *out. It refuses with kErrRefused, leaving *out empty,
// what its parser would refuse (too many items, nesting too deep, a text longer than 65535
// bytes or holding a NUL, a bad class name, a width or height below 0, unknown flags).
[[nodiscard]] ErrCode BuildMenuTemplate(const MenuTemplate& menu, std::vector<std::uint8_t>* out);
[[nodiscard]] ErrCode BuildAcceleratorTemplate(const AcceleratorTemplate& table,
                                               std::vector<std::uint8_t>* out);
[[nodiscard]] ErrCode BuildDialogTemplate(const DialogTemplate& dialog,
                                          std::vector<std::uint8_t>* out);

}  // namespace lc
