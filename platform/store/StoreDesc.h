// The store description: what a program tells the store library each time it creates or
// opens a store -- the file's signature and format word, its catalogue of record types, and
// the program's conversion, byte-order and copy callbacks.
#pragma once

#include "platform/memory/FileSpec.h"

#include <cstddef>
#include <cstdint>

// A store handle: a 32-bit id into the store library's table, 0 = none.
using HSTORE = std::uint32_t;

// One record type of a store, 14 bytes, little-endian. Entry i of a description's table
// describes record type i + 4.
//   offset  size  meaning
//   0       2     flag word, bits 0-3 (bit 0: records carry their 32-bit record id in their
//                 last four bytes)
//   2       1     5 in every entry
//   3       1     8 in every entry
//   4       2     record size in bytes
//   6       2     records per block
//   8       2     growth step
//   10      2     0
//   12      2     0
struct STORETYPEENTRY {
    std::uint16_t flags;
    std::uint8_t byte2;
    std::uint8_t byte3;
    std::uint16_t recordSize;
    std::uint16_t recordsPerBlock;
    std::uint16_t growth;
    std::uint16_t reserved10;
    std::uint16_t reserved12;
};
static_assert(sizeof(STORETYPEENTRY) == 14);
static_assert(offsetof(STORETYPEENTRY, recordSize) == 4);
static_assert(offsetof(STORETYPEENTRY, recordsPerBlock) == 6);
static_assert(offsetof(STORETYPEENTRY, growth) == 8);

inline constexpr std::uint16_t kTypeHasRecordId = 0x0001;
inline constexpr std::uint8_t kFirstRecordType = 4;

// Called when a store being opened has another version than the description asks for: the
// library has created `target` from the description and the callback fills it from `source`.
using STORECONVERTPROC = std::int16_t (*)(HSTORE source, HSTORE target);
// Converts `count` consecutive records of `recordType` read from a store of the other byte
// order, in place.
using STORETRANSLATEPROC = std::int16_t (*)(std::uint8_t recordType, void* records,
                                            std::uint16_t count);
// Called while a store is copied into another file: with a null source, `message` is a
// StoreCopyMessage; with a source spec, the callback copies what the program keeps beside
// the store in the source file into the target file.
using STORECOPYPROC = std::int16_t (*)(_FILESPEC* source, void* message);

// The message of a store copy's progress: kind 0 start (value = total), 1 add value,
// 2 end (value = final count); text names the file being written.
struct StoreCopyMessage {
    std::int16_t kind;
    const char* text;
    std::int32_t value;
};

// The description. On the original 32-bit platform this is a 324-byte record; here its
// pointer fields are native pointers, in the same order, so its size differs. It never
// leaves the process.
//   field          meaning
//   signature      0x4C43 in every description
//   formatWord     the store's version word: major in the high byte with bit 15 the
//                  extended-layout flag, minor in the low byte (0x8632, 0x0632, 0x8500 ...)
//   kind           3 in the publication description, 0 in the others
//   typeCount      number of entries in `types`
//   types          the record-type table (memory library allocation owned by the description)
//   convert        conversion callback, may be null
//   translate      byte-order callback, may be null
//   reserved18     zero
//   word24         0x10000
//   spec           a file spec made from an empty path with the store's file type
//   copy           copy callback, null outside the publication description
struct STOREDESC {
    std::uint16_t signature;
    std::uint16_t formatWord;
    std::uint8_t kind;
    std::uint8_t typeCount;
    STORETYPEENTRY* types;
    STORECONVERTPROC convert;
    STORETRANSLATEPROC translate;
    std::uint8_t reserved18[6];
    std::uint32_t word24;
    _FILESPEC spec;
    STORECOPYPROC copy;
};

inline constexpr std::uint16_t kStoreSignature = 0x4C43;
inline constexpr std::uint16_t kFormatExtendedFlag = 0x8000;
