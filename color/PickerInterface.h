// The interface between the program and a colour-picker Addition: a shared library in the
// picker folder whose file name ends ".add", exporting "GetLibraryInfo2" (the colour
// libraries it offers) and "InvokePicker2" (a colour chosen from one). The Addition owns the
// memory of its answers until its next call. Fixed widths, natural alignment; records the
// program reads by offset are packed and asserted.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One colour library, 340 bytes: its name, its library file (in the picker folder), a value
// the Addition keeps with it.
struct PickerLibraryRecord {
    char name[32];
    char file[304];
    std::uint32_t data;
};
// One colour an Addition answers, 94 bytes:
//   0   2   colour space: 1 RGB, 2 CMYK, 4 L*a*b*, 8 ink mix
//   2   2   flags (bits 0-2; 0: unusable; an ink mix needs bits 0 and 1)
//   4   2   kind: 1 spot, 2 or 4 process, 16 an ink-mix colour
//   6   2   a word kept with the colour
//   8   6   L*a*b* (three u16): L 0-100, a and b stored plus 128
//   14  8   CMYK, four u16
//   22  6   RGB, three u16
//   28  2   ink count of an ink mix
//   32  30  ink entries, six bytes each (i32 ink id, u16 amount): at most five
//   62  32  name
struct PickerEntry {
    std::uint16_t space;
    std::uint16_t flags;
    std::uint16_t kind;
    std::uint16_t extra;
    std::uint16_t lab[3];
    std::uint16_t cmyk[4];
    std::uint16_t rgb[3];
    std::uint16_t inkCount;
    std::uint16_t reserved30;
    std::uint8_t inks[30];
    char name[32];
};
#pragma pack(pop)
static_assert(sizeof(PickerLibraryRecord) == 340);
static_assert(offsetof(PickerLibraryRecord, data) == 336);
static_assert(sizeof(PickerEntry) == 94);
static_assert(offsetof(PickerEntry, lab) == 8);
static_assert(offsetof(PickerEntry, cmyk) == 14);
static_assert(offsetof(PickerEntry, rgb) == 22);
static_assert(offsetof(PickerEntry, inkCount) == 28);
static_assert(offsetof(PickerEntry, inks) == 32);
static_assert(offsetof(PickerEntry, name) == 62);

inline constexpr std::size_t kPickerInkEntrySize = 6;

extern "C" {
// The program's callback an Addition may call: (selector, input, output) -> status.
using PickerCallback = std::int16_t (*)(std::uint32_t selector, const void* input, void* output);

struct PickerLibraries {
    const PickerLibraryRecord* records;
    std::uint32_t count;
};
// What the program asks of a library: the library file's full path, the mode (1 choose, 0
// look up the colour of `name`), the current colour's name and CMYK, the callback.
struct PickerRequest {
    const char* path;
    std::int32_t mode;
    char name[32];
    std::uint16_t cmyk[4];
    PickerCallback callback;
};
// The Addition's answer: `count` entries in `bytes` bytes at `entries`.
struct PickerAnswer {
    const std::uint8_t* entries;
    std::uint32_t count;
    std::uint32_t bytes;
};
using GetLibraryInfo2Proc = std::int16_t (*)(PickerLibraries* out);
using InvokePicker2Proc = std::int16_t (*)(const PickerRequest* request, PickerAnswer* out);
}
