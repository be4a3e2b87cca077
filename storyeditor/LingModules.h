// The linguistic module manager: one spelling engine per paragraph language, over the
// dictionaries of platform/linguistic, with the word scan the word reader (text/WordReader)
// runs over each chunk of one language, the engine's alternatives, and the two word
// operations of the spelling window (the user dictionary and the words ignored).
//
//   if ((GetLanguageCode(kLingLanguageEnglish) & kLingCodeHasEngine) != 0 &&
//       SelectLingLanguage(kLingLanguageEnglish)) {
//       std::int32_t offset = 0, length = 0;
//       const std::int16_t code = LingWordScan(chunk, chunkLength, &offset, &length);
//       ...
//   }
//
// The same modules hyphenate, over the pattern files of platform/linguistic: composition asks
// for the points of a word through LoadHyphenator, LingHyphenationPoints and
// ReleaseHyphenator.
//
// Text goes in and out in the code page of the language's dictionary entry (1252 for
// English and German, 949 for Korean). RegisterStoryEditorServices hands these to the floors
// below through StoryEditorServices (store/Services.h).
#pragma once

#include "platform/base/ErrCode.h"
#include "store/services/StoryEditorServices.h"

#include <cstdint>
#include <string_view>

// Language numbers of the paragraph language byte that have an engine. English is also what
// the word reader folds 36-39 into.
inline constexpr std::int16_t kLingLanguageEnglish = 1;
inline constexpr std::int16_t kLingLanguageGerman = 4;
inline constexpr std::int16_t kLingLanguageSwissGerman = 5;
inline constexpr std::int16_t kLingLanguageKorean = 20;

// The kind of the hyphenation points the modules give (the low three bits of a point code):
// points of the language's dictionary, which a hyphenation mark of kind 4 records.
inline constexpr std::uint8_t kHyphenPointDictionary = 4;

// The language's spelling dictionary, the code page of its text, its hyphenation patterns
// (null: the module does not hyphenate) and its name.
struct LingLanguageEntry {
    std::int16_t language;
    const char* dictionary;
    std::uint32_t codePage;
    const char* patterns;
    const char* name;
};
// The languages that have a module: English -> en_US (1252, hyphenated with en_US), German
// -> de_DE and Swiss German -> de_CH (1252, hyphenated with the same language code), Korean
// -> ko_KR (949, not hyphenated).
[[nodiscard]] const LingLanguageEntry* FindLingLanguage(std::int16_t language);

// Bits of the code word of GetLanguageCode.
inline constexpr std::uint16_t kLingCodeModule = 0x0001;       // a module is registered
inline constexpr std::uint16_t kLingCodeHyphenation = 0x0002;  // its patterns are installed
inline constexpr std::uint16_t kLingCodeHasEngine = 0x0004;    // its dictionary is installed

// The longest language name, without its NUL.
inline constexpr std::int32_t kLingLanguageNameMax = 25;

// Codes of LingWordScan.
inline constexpr std::int16_t kLingScanNone = 0;
inline constexpr std::int16_t kLingScanStop = -1;
inline constexpr std::int16_t kLingScanMisspelled = 1;
inline constexpr std::int16_t kLingScanRepeated = 5;
inline constexpr std::int16_t kLingScanCapital = 12;

// Notices of LingNotice.
inline constexpr std::int16_t kLingNoticeBreak = 1;
inline constexpr std::int16_t kLingNoticeRestart = 3;

// Word operations and their modes.
inline constexpr std::int16_t kLingOpUserDictionary = 1;
inline constexpr std::int16_t kLingOpIgnore = 2;
inline constexpr std::int16_t kLingModeAdd = 1;
inline constexpr std::int16_t kLingModeRemove = 2;

// 0 for a language without a module; kLingCodeModule, with kLingCodeHasEngine while the
// dictionary can be found and kLingCodeHyphenation while the hyphenation patterns can.
[[nodiscard]] std::uint16_t GetLanguageCode(std::int16_t language);

// The language the program checks in by default; SetDefaultLingLanguage sets it (start-up,
// from the locale's spelling language). 0 until set.
[[nodiscard]] std::int16_t DefaultLingLanguage();
void SetDefaultLingLanguage(std::int16_t language);

// Selects the language for the scans and alternatives that follow, opening its engine on
// first use; false (and the selection unchanged) when it has no module or no dictionary.
[[nodiscard]] bool SelectLingLanguage(std::int16_t language);
// The language selected (0 none).
[[nodiscard]] std::int16_t SelectedLingLanguage();

// The module manager's spelling session, which the spelling window begins when it opens and
// ends when it closes (the spelling script command likewise while no window is open). 0 (also
// when it was begun already, or when the manager does not run), else the manager's status;
// ending forgets the language selected. A language selected outside a session begins one.
[[nodiscard]] std::int16_t BeginLingSpellingSession();
void EndLingSpellingSession();

// kLingNoticeBreak forgets the word before (no repetition across the break);
// kLingNoticeRestart also forgets where the sentence stands.
void LingNotice(std::int16_t notice);

// The first word of chunk[0, length) that needs attention, in the selected language. A word
// is a run of letters (ASCII letters, bytes above 127 in a single-byte code page), with
// apostrophes between letters and the marker characters (14, 17, 18, 21-24, 31) inside it;
// the markers are left out when the word is checked. Words with digits are not checked. A
// word of the user dictionary or the words ignored is right. kLingScanMisspelled for a word
// the dictionary does not know; kLingScanRepeated for a right word equal (case aside) to the
// word before it; kLingScanCapital for a right word in lower case after a full stop, '!' or
// '?'; kLingScanNone when the chunk has no such word; kLingScanStop with nothing selected.
[[nodiscard]] std::int16_t LingWordScan(const char* chunk, std::int32_t length,
                                        std::int32_t* offset, std::int32_t* wordLength);

// The selected engine's alternatives for `word` into buffer[0, size) (see GetAlternatives of
// platform/linguistic/Speller.h); their count, -1 with nothing selected or a word the engine
// refuses.
[[nodiscard]] std::int16_t LingAlternatives(const char* word, char* buffer, std::int32_t size);
// Whether the engine called the first alternative of the last LingAlternatives call a sure
// correction of the word (false after a call that gave none, and on the older path).
[[nodiscard]] bool LingAlternativesSure();

// Adds (kLingModeAdd) or removes (kLingModeRemove) word[0, length) in the user dictionary
// (kLingOpUserDictionary) or the words ignored (kLingOpIgnore) of `language`. 0 when done, -1
// for a language without a module, an empty or over-long word, or another operation or mode.
[[nodiscard]] std::int16_t LingWordOp(std::int16_t which, std::int16_t language,
                                      const char* word, std::int32_t length, std::int16_t mode);

// Hyphenation. The manager runs for as long as the program does (LingManagerRunning).
// LoadHyphenator makes sure the language's hyphenator is open (kNoErr; kErrLingNoPatterns
// for a language that does not hyphenate, or the opening's code) and counts a use;
// ReleaseHyphenator ends one. The hyphenator stays open after its last use, since opening
// the larger pattern files takes a second or more; ResetLingModules closes it.
[[nodiscard]] bool LingManagerRunning();
[[nodiscard]] lc::ErrCode LoadHyphenator(std::int16_t language);
void ReleaseHyphenator(std::int16_t language);
// Fills points[0, length) for word[0, length) (text of the language's code page): nonzero
// after a character where the word may be broken (the kind, lc::kHyphenPointPlain), else 0.
// The options word of the request does not change what the patterns give. False, with
// every point 0, when the language's hyphenator is not loaded or the word is refused
// (empty, longer than lc::kMaxHyphenationWord, not text of the code page).
[[nodiscard]] bool LingHyphenationPoints(std::int16_t language, std::uint16_t options,
                                         const char* word, std::int32_t length,
                                         std::uint8_t* points);
// The language's name into name[0, size), NUL-terminated and cut to fit (at most
// kLingLanguageNameMax characters); false, with an empty name, for a language without a
// module.
[[nodiscard]] bool LingLanguageName(std::int16_t language, char* name, std::int32_t size);

// The languages with a module, in the order above, for the language list of StoryEditorServices
// (their names cut to kLingListNameSize - 1 bytes); up to `capacity` into `out`, answers their
// number.
[[nodiscard]] std::int32_t LingLanguageList(LingLanguageListEntry* out, std::int32_t capacity);
// The first language with a module whose name is `name` exactly; false, with *language 0,
// when none is.
[[nodiscard]] bool FindLingLanguageByName(const char* name, std::int16_t* language);

// Closes every engine and forgets the selection, the user dictionary and the words ignored
// (shutdown, tests).
void ResetLingModules();

// Registers StoryEditorServices: the entries of this folder, isStoryEditorActive as the
// story editor's windows leave it (false while none is built).
[[nodiscard]] lc::ErrCode RegisterStoryEditorServices();
