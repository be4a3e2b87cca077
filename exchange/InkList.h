// The publication's ink list (store record type 48) as the exchange code keeps it: ink names
// merged in from placed files and from the colour engine, and the four process inks known by
// name.
//
//   HGLOBAL block = ...;                      // 54-byte InkTransfer entries
//   err = MergeInksIntoList(inks, block, 0);
//   std::int32_t id = -1;
//   if (GetProcessInkId(name, &id)) ...       // 0xFF20 cyan .. 0xFF23 black
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/memory/Memory.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One ink record, 64 bytes, little-endian:
//   offset  size  meaning
//   0       32    name, NUL-terminated
//   32      10    screen angle text, NUL-terminated (at most 9 characters)
//   42      10    screen ruling text, NUL-terminated
//   52      2     flags (below)
//   54      2     (carried)
//   56      1     a byte copied with the ink
//   57      1     (carried)
//   58      2     the ink's value word
//   60      4     the record's id in the list
struct InkRecord {
    char name[32];
    char screenAngle[10];
    char screenRuling[10];
    std::uint16_t flags;
    std::uint16_t reserved54;
    std::uint8_t copiedByte;
    std::uint8_t reserved57;
    std::int16_t value;
    std::int32_t id;
};

// One entry of an ink transfer block, 54 bytes: empty texts and a value of -1 leave the ink's
// own alone.
struct InkTransfer {
    char screenAngle[10];
    char screenRuling[10];
    std::int16_t value;
    char name[32];
};

#pragma pack(pop)

static_assert(sizeof(InkRecord) == 64);
static_assert(offsetof(InkRecord, screenAngle) == 32);
static_assert(offsetof(InkRecord, screenRuling) == 42);
static_assert(offsetof(InkRecord, flags) == 52);
static_assert(offsetof(InkRecord, copiedByte) == 56);
static_assert(offsetof(InkRecord, value) == 58);
static_assert(offsetof(InkRecord, id) == 60);
static_assert(sizeof(InkTransfer) == 54);
static_assert(offsetof(InkTransfer, value) == 20);
static_assert(offsetof(InkTransfer, name) == 22);

inline constexpr std::uint8_t kInkListType = 48;

// Ink flags at 52.
inline constexpr std::uint16_t kInkInUse = 0x0002;     // the unused-ink scan's mark
inline constexpr std::uint16_t kInkPrints = 0x0004;    // the ink's plate prints
inline constexpr std::uint16_t kInkCopiedBit = 0x0008; // carried between publications

// The process inks as output knows them, in the order of their names' strings.
inline constexpr std::int32_t kProcessInkCyan = 0xFF20;
inline constexpr std::int32_t kProcessInkBlack = 0xFF23;
inline constexpr std::uint32_t kProcessInkNameFirst = 10379;   // cyan, magenta, yellow, black
inline constexpr int kProcessInkCount = 4;

// An ink name looked for and not in the list.
inline constexpr lc::ErrCode kErrInkNotFound = 6691;

// 1 with *id 0xFF20 + k when `name` is the name of process ink k (strings 10379-10382 of the
// resource library, compared over 32 characters); else 0 with *id -1.
[[nodiscard]] int GetProcessInkId(const char* name, std::int32_t* id);

// The ink record for a new ink: zeroed, the name (31 characters at most), the texts when given
// and not empty, the value when not -1; bit 3 of the flags is `flag`, and with it set bit 3
// is bit 0 of `byte`.
void InitInkRecord(InkRecord* ink, const char* name, const char* angle, const char* ruling,
                   std::int16_t value, std::uint8_t byte, bool flag);

// The store id of the first ink of that name (*id; -1 and 0 when there is none).
[[nodiscard]] int FindInkIdByName(HSTORELIST inks, const char* name, std::int32_t* id);

// Merges the entries of `block` into the writable ink list by name. entrySize 0: 54-byte
// InkTransfer entries; any other size: entries of that many bytes with the name first. An ink
// of the name gets the texts and the value an entry gives; a name not listed becomes a new ink
// at the end. kErrRefused for a list that is not an ink list, an entry size below 1 or a
// block that cannot be read; an insert's code ends the merge (what was merged stays).
[[nodiscard]] lc::ErrCode MergeInksIntoList(HSTORELIST inks, HGLOBAL block,
                                            std::uint32_t entrySize);
