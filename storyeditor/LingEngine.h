// The interface between the linguistic module manager (LingManager.h) and an engine module:
// a shared library that exports one entry point, kLingEntryName, which returns the module's
// table of engine functions. Only plain C types cross it; strings the manager hands over are
// length-prefixed (a length byte, the characters, a NUL).
//
//   extern "C" const LingEngineTable* LingModuleEntry(const std::uint8_t* modulePath, ...,
//                                                     std::uintptr_t* context);
//
// Every status is 16-bit, 0 = success. Services are bits: 1 the user dictionary, 2
// hyphenation, 4 spelling; 0x1000, 0x2000 and 0x4000 hyphenation capabilities.
#pragma once

#include <cstdint>

inline constexpr const char* kLingEntryName = "LingModuleEntry";
// The high half of the table's version word.
inline constexpr std::uint32_t kLingEngineVersion = 3;

inline constexpr std::uint16_t kLingServiceUserDictionary = 0x0001;
inline constexpr std::uint16_t kLingServiceHyphenation = 0x0002;
inline constexpr std::uint16_t kLingServiceSpelling = 0x0004;

// Language codes: bits 13-15 the family, bits 11-12 the character width.
inline constexpr std::uint16_t kLingFamilyMask = 0xE000;
inline constexpr std::uint16_t kLingWidthMask = 0x1800;
inline constexpr std::uint16_t kLingWidthBytes = 0x0000;   // one byte a character
inline constexpr std::uint16_t kLingWidthWide = 0x0800;    // 16-bit characters

// Hyphenation points from an engine: pairs of {1-based position, flags}; the flags' bits 6-7
// are the choice class, bits 0-3 a value; a position of 0xFF ends the list.
inline constexpr std::uint8_t kLingPointBest = 0xC0;
inline constexpr std::uint8_t kLingPointSecond = 0x80;
inline constexpr std::uint8_t kLingPointThird = 0x40;
inline constexpr std::uint8_t kLingPointsEnd = 0xFF;

// Spelling verdicts of Verify (0: no problem).
inline constexpr std::int32_t kLingVerdictRepeated = 5;
inline constexpr std::int32_t kLingVerdictMisspelled = 10;
inline constexpr std::int32_t kLingVerdictCapital = 12;

// The user dictionaries of addWord and removeWord: a word that matches in any case (kept in
// lower case), or one that matches only as it was typed.
inline constexpr std::int16_t kLingDictionaryAnyCase = 1;
inline constexpr std::int16_t kLingDictionaryExactCase = 2;
// Statuses of addWord and removeWord: the word is there already; the word is not there.
inline constexpr std::int16_t kLingErrWordExists = 0x7023;
inline constexpr std::int16_t kLingErrWordMissing = 0x7024;

extern "C" {

// The 56 bytes an engine fills for the manager.
#pragma pack(push, 1)
struct LingModuleInfo {
    std::uint8_t name[34];      // length-prefixed
    std::uint8_t version[11];   // length-prefixed
    std::uint8_t services[2];   // little-endian word
    std::uint8_t cost;
    std::uint8_t need[4];
    std::uint8_t minimumNeed[4];
};
#pragma pack(pop)
static_assert(sizeof(LingModuleInfo) == 56);

using LingReporter = void (*)(const std::uint8_t* message, const std::uint8_t* detail,
                              std::int16_t code);

struct LingEngineTable {
    std::uint32_t version;   // high half kLingEngineVersion
    // Module-level entries.
    void (*terminate)(std::uintptr_t context);
    std::int16_t (*getModuleInfo)(std::uintptr_t context, LingModuleInfo* info);
    std::int16_t (*enumLanguages)(std::uintptr_t context, std::int16_t first, std::int16_t* id,
                                  std::uint16_t* code, std::uint16_t* services);
    std::int16_t (*describeLanguage)(std::uintptr_t context, std::int16_t id,
                                     std::uint8_t* shortText, std::uint8_t* longText);
    std::int16_t (*openService)(std::uintptr_t context, std::uint16_t service, std::int16_t id,
                                std::uint8_t usage[4], std::uintptr_t* openHandle);
    std::int16_t (*closeService)(std::uintptr_t openHandle, std::uint16_t service);
    // The user dictionary.
    std::int16_t (*addWord)(std::uintptr_t openHandle, std::int16_t dictionary,
                            const void* word, std::int16_t length, const std::uint8_t* points);
    std::int16_t (*removeWord)(std::uintptr_t openHandle, std::int16_t dictionary,
                               const void* word, std::int16_t length);
    void* unused9;
    void* unused10;
    // Hyphenation.
    std::int16_t (*activateHyphenation)(std::uintptr_t openHandle, std::uintptr_t* instance,
                                        std::uint32_t* extra);
    std::int16_t (*deactivateHyphenation)(std::uintptr_t instance);
    std::int16_t (*hyphenate)(std::uintptr_t instance, std::uint16_t options, const void* word,
                              std::int16_t length, std::uint8_t* points,
                              std::int16_t pointsSize);
    void* unused14;
    void* unused15;
    // Spelling.
    std::int16_t (*activateSpelling)(std::uintptr_t openHandle, std::uintptr_t* instance);
    std::int16_t (*deactivateSpelling)(std::uintptr_t instance);
    std::int32_t (*verify)(std::uintptr_t instance, const char* start, const char* last,
                           std::int16_t* offset, std::int16_t* length);
    std::int16_t (*resetContext)(std::uintptr_t instance, std::int16_t kind);
    std::int32_t (*suggest)(std::uintptr_t instance, const char* word, char* buffer,
                            std::int16_t size, std::int16_t* sure);
    void* unused21;
    void* unused22;
    void* unused23;
    std::int16_t (*ignore)(std::uintptr_t instance, const char* word);
    std::int16_t (*learnReplacement)(std::uintptr_t instance, const char* word,
                                     const char* replacement);
};

using LingEntryPoint = const LingEngineTable* (*)(const std::uint8_t* modulePath,
                                                  const std::uint8_t* moduleFolder,
                                                  const std::uint8_t* networkModuleFolder,
                                                  const std::uint8_t* languageFolder,
                                                  const std::uint8_t* networkLanguageFolder,
                                                  std::int16_t reload, LingReporter reporter,
                                                  std::uintptr_t* context);

}  // extern "C"
