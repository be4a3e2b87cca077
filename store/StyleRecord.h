// The style record, the style backup record and the name entry of a publication's style lists,
// as the store, the text model and the generated stories read them.
//
// Style record (store record type 20, 354 bytes): flags word at 0, tab spec at 2, paragraph spec
// at 166 (its style key, at record byte 172, always the record's own key), type spec at 258, the
// name at 296 (NUL-terminated, at most 31 characters), based-on and next keys at 328 and 332 (-1:
// none), a word at 336 that is always -1, the first and the pending backup keys at 338 and 342
// (-1: none; kept only while the styles are being defined), the replacement key of a removed
// style at 346 (its nearest surviving ancestor, -1 otherwise) and the record's key at 350.
// Backup record (type 22, 298 bytes, in a scratch list): a style's three specs before an edit
// and the backup's own key. Name entry (type 23, 38 bytes): flags word at 0, value at 2 (a style
// key or a colour number), name at 6 (32 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr std::uint8_t kStyleRecordType = 20;
inline constexpr std::size_t kStyleRecordSize = 354;
inline constexpr std::size_t kStyleNameAt = 296;
inline constexpr std::size_t kStyleNameSize = 32;
inline constexpr std::size_t kStyleKeyAt = 350;
inline constexpr std::uint16_t kStyleRemoved = 0x0004;
inline constexpr std::uint16_t kStyleNew = 0x0008;

// The other flag bits: made by a text import (or copied with that mark) and not edited since,
// shown with a trailing "*"; changed by a copy from another publication during the current
// definition of styles; with next -1, the next paragraph gets no style (clear: it keeps the
// same style).
inline constexpr std::uint16_t kStyleImported = 0x0001;
inline constexpr std::uint16_t kStyleCopied = 0x0010;
inline constexpr std::uint16_t kStyleNextNone = 0x0040;

inline constexpr std::size_t kStyleTabSpecAt = 2;
inline constexpr std::size_t kStyleParaSpecAt = 166;
inline constexpr std::size_t kStyleTypeSpecAt = 258;
inline constexpr std::size_t kStyleTripleAt = 2;
inline constexpr std::size_t kStyleTripleSize = 294;
inline constexpr std::size_t kStyleBasedOnAt = 328;
inline constexpr std::size_t kStyleNextAt = 332;
inline constexpr std::size_t kStyleFirstBackupAt = 338;
inline constexpr std::size_t kStylePendingBackupAt = 342;
inline constexpr std::size_t kStyleReplacementAt = 346;
inline constexpr std::int32_t kNoStyleKey = -1;

inline constexpr std::uint8_t kStyleBackupType = 22;
inline constexpr std::size_t kStyleBackupSize = 298;

inline constexpr std::uint8_t kNameEntryType = 23;
inline constexpr std::size_t kNameEntrySize = 38;
inline constexpr std::size_t kNameEntryValueAt = 2;
inline constexpr std::size_t kNameEntryNameAt = 6;
inline constexpr std::uint16_t kNameEntryFixed = 0x0002;
// Shown with a trailing "*" / "+".
inline constexpr std::uint16_t kNameEntryStar = 0x0001;
inline constexpr std::uint16_t kNameEntryPlus = 0x0004;

#pragma pack(push, 1)

struct StyleRecord {
    std::uint16_t flags;            //   0  kStyle... bits
    std::uint8_t tabSpec[164];      //   2
    std::uint8_t paraSpec[92];      // 166  style key at its byte 6 = key
    std::uint8_t typeSpec[38];      // 258
    char name[32];                  // 296  NUL-terminated
    std::int32_t basedOn;           // 328  -1: none
    std::int32_t next;              // 332  -1: none (see kStyleNextNone)
    std::int16_t word336;           // 336  always -1
    std::int32_t firstBackup;       // 338  -1: none
    std::int32_t pendingBackup;     // 342  -1: none
    std::int32_t replacement;       // 346  -1: none
    std::int32_t key;               // 350  kept by the store
};

struct StyleBackupRecord {
    std::uint8_t triple[294];       //   0  tab, paragraph and type spec
    std::int32_t key;               // 294
};

struct NameEntry {
    std::uint16_t flags;            //   0  kNameEntry... bits
    std::int32_t value;             //   2  a style key or a colour number
    char name[32];                  //   6  NUL-terminated
};

#pragma pack(pop)

static_assert(sizeof(StyleRecord) == kStyleRecordSize);
static_assert(offsetof(StyleRecord, tabSpec) == kStyleTabSpecAt &&
              offsetof(StyleRecord, paraSpec) == kStyleParaSpecAt &&
              offsetof(StyleRecord, typeSpec) == kStyleTypeSpecAt &&
              offsetof(StyleRecord, name) == kStyleNameAt &&
              offsetof(StyleRecord, basedOn) == kStyleBasedOnAt &&
              offsetof(StyleRecord, next) == kStyleNextAt && offsetof(StyleRecord, word336) == 336 &&
              offsetof(StyleRecord, firstBackup) == kStyleFirstBackupAt &&
              offsetof(StyleRecord, pendingBackup) == kStylePendingBackupAt &&
              offsetof(StyleRecord, replacement) == kStyleReplacementAt &&
              offsetof(StyleRecord, key) == kStyleKeyAt);
// A zeroed record flagged new, with every key from byte 328 to 349 (but the record's key) -1.
inline void InitStyleRecord(StyleRecord* record)
{
    if (!record)
        return;
    *record = StyleRecord{};
    record->flags = kStyleNew;
    record->basedOn = kNoStyleKey;
    record->next = kNoStyleKey;
    record->word336 = -1;
    record->firstBackup = kNoStyleKey;
    record->pendingBackup = kNoStyleKey;
    record->replacement = kNoStyleKey;
}

static_assert(sizeof(StyleBackupRecord) == kStyleBackupSize &&
              offsetof(StyleBackupRecord, key) == 294);
static_assert(sizeof(NameEntry) == kNameEntrySize &&
              offsetof(NameEntry, value) == kNameEntryValueAt &&
              offsetof(NameEntry, name) == kNameEntryNameAt);

// The order of the names of a name list: ASCII letters compared without case first, then all
// bytes as they are, so that names differing only in case are different names in a fixed
// order. A byte from 0x81 up starts a double-byte character, whose two bytes always compare as
// they are (a trail byte is never folded). At most `maxBytes` bytes of each name are read
// (kStyleNameSize for CompareNames; index topics are longer).
// Negative, 0 or positive as a sorts before, with or after b.
inline int CompareNamesUpTo(const char* a, const char* b, std::size_t maxBytes)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    const std::size_t lx = strnlen(reinterpret_cast<const char*>(x), maxBytes);
    const std::size_t ly = strnlen(reinterpret_cast<const char*>(y), maxBytes);
    const auto fold = [](unsigned char c) {
        return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    };
    bool trail = false;
    for (std::size_t i = 0; i < lx && i < ly; ++i) {
        const unsigned char cx = trail ? x[i] : fold(x[i]);
        const unsigned char cy = trail ? y[i] : fold(y[i]);
        if (cx != cy)
            return cx < cy ? -1 : 1;
        trail = !trail && x[i] >= 0x81;
    }
    if (lx != ly)
        return lx < ly ? -1 : 1;
    const int bytes = std::memcmp(x, y, lx);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}
inline int CompareNames(const char* a, const char* b)
{
    return CompareNamesUpTo(a, b, kStyleNameSize);
}
