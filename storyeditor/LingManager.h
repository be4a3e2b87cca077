// The linguistic module manager: finds the engine modules of the installation (LingEngine.h),
// loads them, keeps the list of languages they serve, opens a language's services under a
// budget (closing the least recently used languages when it runs short), and offers the
// word services on top: hyphenation and spelling sessions with one current language each,
// and the user dictionary.
//
//   if (LingInit(nullptr, 7, '~', "/opt/lc65k/lang", nullptr, "/opt/lc65k/lang/ko", nullptr) != 0)
//       ... GetLingError() ...                 // e.g. kLingErrNoResourceFile
//   BeginSpelling();
//   if (SetSpellingLanguage(1, code) == 0) {
//       std::int16_t offset = 0, length = 0;
//       const std::int32_t verdict = VerifyWordText("Teh cat", &offset, &length);   // 10, 0, 3
//   }
//   EndSpelling();
//   LingShutdown();
//
// The installation folder holds the module folder named by string 32100 of the linguistic
// resource file kLingResourceFile (in the language folder, else the network language folder);
// every subfolder of it holds one module, the first file whose name ends in string 32101.
// Modules are loaded by their full path only. Every operation keeps its status as the last
// error (GetLingError) and answers 0, -2 (not found, end), or -1 (read the last error).
#pragma once

#include "storyeditor/LingEngine.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kLingResourceFile = "inlng1.rsl";

// Status codes of the last error.
inline constexpr std::int16_t kLingNotFound = -2;
inline constexpr std::int16_t kLingErrNoMemory = 0x7000;
inline constexpr std::int16_t kLingErrNotOpen = 0x7001;
inline constexpr std::int16_t kLingErrNoService = 0x7002;
inline constexpr std::int16_t kLingErrTooLong = 0x7003;
inline constexpr std::int16_t kLingErrNotRunning = 0x7004;
inline constexpr std::int16_t kLingErrFolderTooLong = 0x7011;
inline constexpr std::int16_t kLingErrModuleVersion = 0x7015;
inline constexpr std::int16_t kLingErrNoModuleNames = 0x7016;
inline constexpr std::int16_t kLingErrModuleLoad = 0x7017;
inline constexpr std::int16_t kLingErrNoModules = 0x7019;
inline constexpr std::int16_t kLingErrNoResourceFile = 0x701A;
inline constexpr std::int16_t kLingErrUnknownLanguage = 0x7020;
inline constexpr std::int16_t kLingErrIncompatibleCode = 0x7021;
inline constexpr std::int16_t kLingErrCompatibleCode = 0x7022;
inline constexpr std::int16_t kLingErrNoCurrentLanguage = 0x7030;

// The resource file's strings and the language order table.
inline constexpr std::uint32_t kLingStringModuleFolder = 32100;
inline constexpr std::uint32_t kLingStringModulePattern = 32101;
inline constexpr std::uint32_t kLingStringLanguageNames = 32300;   // + id - 1
inline constexpr std::uint16_t kLingOrderTableType = 32000;

// The longest language name, with its NUL.
inline constexpr std::size_t kLingNameSize = 25;

struct LingLanguageInfo {
    std::int16_t id;
    std::uint16_t code;
    std::uint16_t services;
    char name[kLingNameSize];
};

struct LingLimits {
    std::uint8_t maxOpenLanguages = 6;
    std::uint8_t fourthLimit = 20;
    std::uint16_t usageLimit = 100;
    std::uint16_t reserve = 100;
    std::uint8_t need[4] = {};
};

// Start-up: the wanted services (7), the hyphenation marker, the installation folder, the
// network installation folder (null: none), the language folder and the network language
// folder (null: none).
std::int16_t LingInit(LingReporter reporter, std::uint16_t services, std::uint16_t marker,
                      const char* folder, const char* networkFolder, const char* languageFolder,
                      const char* networkLanguageFolder);
std::int16_t LingShutdown();
[[nodiscard]] bool IsLingRunning();

[[nodiscard]] std::int16_t GetLingError();
std::int16_t SetLingError(std::int16_t code);
// The text of a status code into buffer[0, maxLength) (NUL-terminated); its length, 0 for
// none.
std::int16_t GetLingErrorText(std::int16_t maxLength, char* buffer, std::int16_t code);

std::int16_t GetLanguageList(std::vector<LingLanguageInfo>* out);
// The language's name (at most 24 characters) into name[kLingNameSize]; false, empty, when
// it has none.
bool GetLanguageName(std::int16_t id, char* name);
bool FindLanguageByName(const char* name, std::int16_t* id);
[[nodiscard]] std::uint16_t GetLanguageServices(std::int16_t id);
[[nodiscard]] std::uint16_t GetLanguageCodeOf(std::int16_t id);
void GetLingLimits(LingLimits* out);
void SetLingLimits(const LingLimits& limits);
// How many languages have a service open now (tests, the installed-languages report).
[[nodiscard]] std::int16_t OpenLanguageCount();
// Whether language `id` has any service open.
[[nodiscard]] bool IsLanguageOpen(std::int16_t id);
// How many engine modules are registered, and how many of them are loaded now.
[[nodiscard]] std::int16_t LingModuleCount(std::int16_t* loaded);

// Opens `service` (0, 1 or 2) of the language, closing others as the budget needs.
std::int16_t OpenLanguageService(std::int16_t id, std::int16_t service);

// ---- Word services --------------------------------------------------------------------------
std::int16_t BeginHyphenation();
std::int16_t SetHyphenationLanguage(std::int16_t id, std::uint16_t expectedCode,
                                    std::uint32_t* extra);
// One byte a character into result[0, length): 0, or the point's kind (5 best, 4 second, 6
// third choice) with its value.
std::int16_t HyphenateWord(std::uint16_t options, const void* word, std::int16_t length,
                           std::uint8_t* result);
std::int16_t EndHyphenation();

std::int16_t BeginSpelling();
std::int16_t SetSpellingLanguage(std::int16_t id, std::uint16_t expectedCode);
std::int16_t EndSpelling();
// The verdict for the first problem of [start, last] (inclusive), its place in *offset and
// *length; 0 no problem; -1 (or -2) on a failure.
std::int32_t VerifyWord(const char* start, const char* last, std::int16_t* offset,
                        std::int16_t* length);
std::int32_t VerifyWordText(const char* text, std::int16_t* offset, std::int16_t* length);
std::int16_t ResetCheckContext(std::int16_t kind);
// The suggestions for `word`, NUL-terminated one after another in buffer[0, size); their
// count, -1 on a failure.
std::int32_t GetSuggestions(const char* word, char* buffer, std::int16_t size, bool* sure);
std::int16_t IgnoreWord(const char* word);
std::int16_t LearnReplacement(const char* word, const char* replacement);

// The user dictionary: the word in the marked notation (runs of the marker after a character
// mark a point), `length` characters of the language's width.
std::int16_t AddUserWord(std::int16_t id, std::int16_t dictionary, const void* markedWord,
                         std::int16_t length);
std::int16_t RemoveUserWord(std::int16_t id, std::int16_t dictionary, const void* markedWord,
                            std::int16_t length);
// Rewrites the `length`-character word in place in its marked notation, at most maxLength
// characters with the terminating 0.
std::int16_t GetHyphenationMarks(std::int16_t id, std::int16_t length, std::int16_t maxLength,
                                 void* word);
