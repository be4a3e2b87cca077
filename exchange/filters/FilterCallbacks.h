// What the filters that the filter manager runs for the program call back for: memory
// (AppMemAllocFunc) and information about the program and the current publication
// (ORRInfoProc, handed over when the filter manager opens).
//
//   std::uint16_t answer = 0;
//   ORRInfoProc(0, kInfoSupports, &query, nullptr);      // 0 or 29772
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

// Answers of the information callback.
inline constexpr lc::ErrCode kInfoNoMemory = 29767;
inline constexpr lc::ErrCode kInfoCannotLock = 29768;
inline constexpr lc::ErrCode kInfoCancelled = 29770;
inline constexpr lc::ErrCode kInfoNotSupported = 29772;
inline constexpr lc::ErrCode kInfoMissingInput = 29773;
inline constexpr lc::ErrCode kInfoUnknownQuery = 29774;
inline constexpr lc::ErrCode kInfoNoHyperContent = 29777;
inline constexpr lc::ErrCode kInfoNoPool = 29778;

inline constexpr std::uint16_t kInfoSupports = 40;

// Operation 1 allocates from the memory library (28931 when it cannot), 2 frees (a null block
// is nothing), 3 allocates a movable global block whose handle goes into *block; any other
// operation answers 28932.
[[nodiscard]] lc::ErrCode AppMemAllocFunc(std::uint16_t operation, std::uint32_t unused,
                                          std::uint32_t bytes, void** block);

// The colour answer of queries 1 to 3.
#pragma pack(push, 1)
struct InfoColorAnswer {
    std::int16_t index;          // -1 none
    char name[32];
    std::uint16_t cmyk[4];       // the colour record's words at 88-94
    std::uint8_t screen[3];      // its bytes 104-106
    std::uint8_t output[3];      // its bytes 108-110
};
#pragma pack(pop)
static_assert(sizeof(InfoColorAnswer) == 48);

// An entry of a font name block (query 12).
#pragma pack(push, 1)
struct InfoFontEntry {
    std::uint16_t word;          // the font record's character set and pitch (bytes 64, 65)
    char name[64];
};
#pragma pack(pop)
static_assert(sizeof(InfoFontEntry) == 66);

// The information callback: `query` with its input and output (see the answers above; queries
// it does not answer, and 5, 11 and 20-39, give kInfoUnknownQuery). 7 writes the target
// printer's information context, 8 the program's instance, 9 the main window; 41, 42 and 43
// write the handle of a new 262-byte movable block (a word 1, then the filter folder's name as
// the settings keep it, "RSRC" when they keep none; the shared filter folder; its filter
// subfolder; the caller frees it), or the settings lookup's code. 12 writes the handle of a new
// font name block (a word count, then per entry a word and a 64-character name) answering the
// block whose handle is the input: each name as the publication knows it installed, else as an
// earlier answer block at the output knew it, else the installed face the font mapping gives
// it, else as it came (the caller frees the earlier block).
[[nodiscard]] lc::ErrCode ORRInfoProc(std::uint32_t unused, std::uint16_t query, void* input,
                                      void* output);

// Imported hyperlink data bound to the object the import made, or dropped. There is no
// hyper-content manager yet: both answer kInfoNoHyperContent, except that a key of -1 without
// the discard flag is nothing (kNoErr).
[[nodiscard]] lc::ErrCode BindImportedLinkData(std::int16_t keyWord, std::int32_t keyValue,
                                               std::int16_t discard);
[[nodiscard]] lc::ErrCode DiscardImportedLinkData();

// Where query 8 finds the program's instance (null: it answers 0).
void SetFilterInstanceSource(HINSTANCE (*source)());

// The program's transfer word, read by query 47: 1 while the place command runs an import
// filter, 2 while a placed image is exported, else 0.
void SetFilterTransferWord(std::uint16_t word);
