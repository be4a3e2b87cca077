// The word reader of spelling: walks a range of an open story word by word for the
// linguistic engines (StoryEditorServices, store/Services.h).
//
// The text is read in chunks of one language (the language byte of the paragraph runs); the
// engine of that language finds the next word of a chunk that needs attention; the word is
// cleaned of marker characters and the engine's alternatives for it are kept.
//
//   LingWordReader reader;
//   TextRange range(story);                       // the whole story
//   for (;;) {
//       const std::int16_t code = reader.NextLingWord(&range);
//       if (code == 0) break;                     // no more words
//       if (code == kErrLingNoLanguage) { ... report, move the range past that text ... }
//       ... reader.CurrentWord(), reader.GetLingAlternative(1) ...
//       // the range names the word; move its start past it and its end back to where it was
//   }
//
// Language numbers are folded before use: 0 is no language (that text is skipped), 36-39
// are checked as 1, numbers above 39 as 2.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/toolbox/Object.h"

#include <cstddef>
#include <cstdint>

class TextRange;
class StoryTextBuffer;

// The engine of a language the walk reached is not there (no dictionary installed): the range
// then names that language's text, for the caller to report and skip.
inline constexpr std::int16_t kErrLingNoLanguage = 28704;

// Codes of NextLingWord besides kErrLingNoLanguage; other codes of the engine are answered as
// they come, with the word and its alternatives.
inline constexpr std::int16_t kLingWordNone = 0;
inline constexpr std::int16_t kLingWordRepeated = 5;
inline constexpr std::int16_t kLingWordCapital = 12;

inline constexpr std::size_t kLingChunkBytes = 512;
inline constexpr std::size_t kLingAlternativesBytes = 1024;
inline constexpr std::size_t kLingWordBytes = 160;   // with its NUL

// 0 stays 0 (no language), 36-39 -> 1, above 39 -> 2, the others as they are.
[[nodiscard]] std::int16_t FoldLingLanguage(std::int16_t language);

class LingWordReader : public lc::toolbox::Object {
public:
    LingWordReader();
    ~LingWordReader() override = default;

    // The next word of the range that the engine reports: 0 when the range is exhausted (the
    // range's start then at its end); kErrLingNoLanguage when a language has no engine (the
    // range names that text); else the engine's code with the range on the word, the word in
    // CurrentWord and its alternatives. Code 5 words are stepped over unless
    // SetStopAtRepeated(true).
    [[nodiscard]] std::int16_t NextLingWord(TextRange* range);

    // The current language becomes the program's default language when its engine is there,
    // else 1. Answers 1.
    std::int16_t SetDefaultLanguage();
    // Asks the module manager to select `language` against the current user dictionary: 1,
    // and the language recorded, when it agrees; else 0.
    std::int16_t SelectLingLanguage(std::int16_t language);
    // The spelling window's two word buttons: the word (its string length) handed to the
    // first or second word operation for the language, mode 2 with `flag`, else mode 1. 1
    // when the operation answers 0.
    std::int16_t ApplyLingWordOp(std::int16_t language, const char* word, bool flag);
    std::int16_t ApplyLingWordOp2(std::int16_t language, const char* word, bool flag);
    // The n-th alternative (1-based), anywhere in the alternatives buffer; null when n is 0,
    // above the count or not there whole.
    [[nodiscard]] const char* GetLingAlternative(std::int16_t n) const;

    void SetStopAtRepeated(bool stop) { m_stopAtRepeated = stop ? 1 : 0; }
    [[nodiscard]] const char* CurrentWord() const { return m_word; }
    [[nodiscard]] std::int16_t AlternativeCount() const { return m_alternativeCount; }
    [[nodiscard]] std::int16_t MarkerCount() const { return m_markerCount; }
    [[nodiscard]] std::int16_t CurrentLanguage() const { return m_language; }
    [[nodiscard]] bool IsLanguageKnown() const { return m_languageKnown != 0; }
    [[nodiscard]] bool IsEndReached() const { return m_endReached != 0; }
    [[nodiscard]] std::uint32_t ChunkStart() const { return m_chunkStart; }

private:
    // Reads the next chunk of one language from `start` (the last character to read at
    // `last`) into m_chunk: *length bytes, *next the offset after the text read. kNoErr, or
    // kErrLingNoLanguage with *failStart/*failEnd the text of the language without an engine.
    lc::ErrCode ReadChunk(StoryTextBuffer* buffer, std::uint32_t start, std::uint32_t last,
                          std::uint32_t* length, std::uint32_t* next, std::uint32_t* failStart,
                          std::uint32_t* failEnd);
    // The engine's alternatives for the current word, or its capital for code 12.
    void TakeAlternatives(std::int16_t code);
    std::int16_t ApplyWordOp(std::int16_t which, std::int16_t language, const char* word,
                             bool flag);

    std::uint32_t m_chunkStart = 0;
    char m_alternatives[kLingAlternativesBytes];
    std::int16_t m_alternativeCount = 0;
    std::int16_t m_language = 0;
    std::int32_t m_languageKnown = 0;
    std::int32_t m_endReached = 0;
    std::int32_t m_reserved = 0;
    std::int16_t m_markerCount = 0;
    std::int16_t m_pendingNotice = -1;
    std::int32_t m_stopAtRepeated = 0;
    char m_word[kLingWordBytes];
    char m_chunk[kLingChunkBytes];
};
