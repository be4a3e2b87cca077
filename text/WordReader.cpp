/*
 * Finds the next word in a story range that a language engine reports, and puts the range on it.
 * NextLingWord drives the walk: ReadChunk copies text of one language into m_chunk, the engine
 * scans it, and a reported word is cleaned into m_word and given its alternatives by
 * TakeAlternatives. Position is kept in the caller's range between calls, and each call reads from
 * the range's start. m_chunkStart ties chunk bytes back to story offsets, so it must stay exact.
 * The alternatives and the current word belong to the reader and last until the next call of
 * NextLingWord.
 */
#include "text/WordReader.h"

#include "foundation/CharClasses.h"
#include "foundation/DoubleByte.h"
#include "store/services/ComposeServices.h"
#include "store/services/StoryEditorServices.h"
#include "text/EditLog.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextSpecs.h"

#include <cstring>

namespace {

// The bit of the language code word read here.
constexpr std::uint16_t kCodeHasEngine = 0x0004;

// The engine's word operations.
constexpr std::int16_t kWordOpFirst = 1;
constexpr std::int16_t kWordOpSecond = 2;

// The notices told to the engine before a chunk.
constexpr std::int16_t kNoticeBreak = 1;
constexpr std::int16_t kNoticeRestart = 3;

// Room kept at the chunk's end for the blank and the NUL, and the room below which a chunk
// ends at the next word break.
constexpr std::uint32_t kChunkLimit = kLingChunkBytes - 2;
// With 512 bytes in the chunk buffer, a break is first accepted once 353 characters are stored,
// since 512 - 353 = 159 is below 160.
constexpr std::uint32_t kChunkTail = 160;

// Byte offsets into the raw run records: the language is a single unsigned byte of the paragraph
// run, the font a 16-bit value of the type run.
constexpr std::size_t kParaLanguageAt = 5;
constexpr std::size_t kTypeFontAt = 2;

// The cast keeps characters above 127 from reaching the lookup as negative numbers. Without the
// service the flags are 0, so chunks run on to kChunkLimit and no blank is joined to a repeated
// word.
std::uint16_t ClassFlags(const ComposeServices* compose, char c)
{
    return compose ? compose->charClassFlags(static_cast<std::uint8_t>(c)) : std::uint16_t{0};
}

bool IsCountedMarker(char c)
{
    return c == 17 || c == 18 || c == 24;
}

// Null when the service is not registered. ReadChunk then answers kErrLingNoLanguage at the first
// text with a language, while the word operations answer 0.
const StoryEditorServices* Engines()
{
    const StoryEditorServices* engines = nullptr;
    return GetServices(&engines) == lc::kNoErr ? engines : nullptr;
}

// The run of `kind` holding `position`: its start, end and record (null on failure).
const std::uint8_t* RunAt(StoryTextBuffer* buffer, std::int16_t kind, std::uint32_t position,
                          std::uint32_t* runStart, std::uint32_t* runEnd)
{
    std::int32_t index = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    if (buffer->RunIndexAt(kind, position, 1, &index, &offset, &length) != lc::kNoErr)
        return nullptr;
    lc::ErrCode err = lc::kNoErr;
    const std::uint8_t* run = buffer->FormatRunAt(kind, index, &err);
    if (!run || err != lc::kNoErr)
        return nullptr;
    *runStart = position - offset;
    *runEnd = *runStart + length;
    return run;
}

std::int16_t LanguageOf(const std::uint8_t* paraRun)
{
    return FoldLingLanguage(paraRun[kParaLanguageAt]);
}

std::int16_t FontOf(const std::uint8_t* typeRun)
{
    std::int16_t font = 0;
    // The record is only a byte pointer, so the value is copied out instead of being read through
    // a cast pointer, which could break alignment and aliasing rules.
    std::memcpy(&font, typeRun + kTypeFontAt, sizeof font);
    return font;
}

}  // namespace

std::int16_t FoldLingLanguage(std::int16_t language)
{
    if (language >= 36 && language <= 39)
        return 1;
    if (language > 39)
        return 2;
    return language;
}

// Only the first byte of each buffer is set, enough to make each an empty string.
// GetLingAlternative does not look further while the count is 0.
LingWordReader::LingWordReader()
{
    m_alternatives[0] = '\0';
    m_word[0] = '\0';
    m_chunk[0] = '\0';
}

// Works in three steps: pass over text without a language, make sure the engine of the language
// found is selected, then copy characters up to the end of that language's runs. When only text
// without a language is left, it returns kNoErr with length 0 and m_endReached set.
lc::ErrCode LingWordReader::ReadChunk(StoryTextBuffer* buffer, std::uint32_t start,
                                      std::uint32_t last, std::uint32_t* length,
                                      std::uint32_t* next, std::uint32_t* failStart,
                                      std::uint32_t* failEnd)
{
    *length = 0;
    *next = last + 1;
    m_chunk[0] = '\0';
    const std::uint32_t storyLength = buffer->Length();
    const std::uint32_t stop = last + 1 < storyLength ? last + 1 : storyLength;

    // The first run with a language from the start on.
    std::uint32_t runStart = 0;
    std::uint32_t runEnd = 0;
    std::int16_t language = 0;
    std::uint32_t at = start;
    while (at < stop) {
        const std::uint8_t* run = RunAt(buffer, kSpecPara, at, &runStart, &runEnd);
        // A run that does not reach past `at` would keep this loop from moving on, so it ends the
        // search just as a failed lookup does.
        if (!run || runEnd <= at)
            break;
        language = LanguageOf(run);
        if (language != 0)
            break;
        at = runEnd;
    }
    if (language == 0 || at >= stop) {
        m_endReached = 1;
        *next = last + 1;
        return lc::kNoErr;
    }

    const StoryEditorServices* engines = Engines();
    // The engine is selected only for the first chunk of a walk or when the language changes;
    // further chunks of the same language go on without a restart notice.
    if (!m_languageKnown || language != m_language) {
        const bool present =
            engines && (engines->getLanguageCode(language) & kCodeHasEngine) != 0;
        if (!present || SelectLingLanguage(language) == 0) {
            *failStart = runStart > start ? runStart : start;
            *failEnd = runEnd < stop ? runEnd : stop;
            return kErrLingNoLanguage;
        }
        m_pendingNotice = 1;
    }
    // -1 means nothing to tell, 0 a break and any other value a restart. Resetting it to -1 makes
    // sure each notice is told once.
    if (m_pendingNotice != -1) {
        if (engines)
            engines->lingNotice(m_pendingNotice != 0 ? kNoticeRestart : kNoticeBreak);
        m_pendingNotice = -1;
    }

    const ComposeServices* compose = nullptr;
    if (GetServices(&compose) != lc::kNoErr)
        compose = nullptr;

    // The language run ends where a run of another language begins.
    std::uint32_t languageEnd = runEnd;
    // Languages are compared after folding, so a paragraph run with language 36 followed by one
    // with language 1 is read as one stretch, both being 1.
    while (languageEnd < stop) {
        std::uint32_t s = 0;
        std::uint32_t e = 0;
        const std::uint8_t* run = RunAt(buffer, kSpecPara, languageEnd, &s, &e);
        if (!run || e <= languageEnd || LanguageOf(run) != language)
            break;
        languageEnd = e;
    }
    const std::uint32_t limit = languageEnd < stop ? languageEnd : stop;

    std::uint32_t used = 0;
    std::uint32_t typeEnd = 0;
    std::int16_t script = 0;
    bool toldSkip = false;
    // Byte i of m_chunk stands for the story character at m_chunkStart + i. This holds because
    // double-byte text is passed over only while the chunk is still empty, with m_chunkStart moved
    // along; once bytes are stored, such text ends the chunk instead.
    m_chunkStart = at;
    while (at < limit) {
        // typeEnd starts at 0, so the first character always looks up its run. After a failed
        // lookup it becomes `limit`, which keeps the lookup from being repeated for each remaining
        // character.
        if (at >= typeEnd) {
            std::uint32_t s = 0;
            const std::uint8_t* run = RunAt(buffer, kSpecType, at, &s, &typeEnd);
            script = run ? lc::GetFontCodePage(FontOf(run)) : std::int16_t{0};
            if (!run || typeEnd <= at)
                typeEnd = limit;
        }
        const char c = *buffer->CharAt(at);
        const auto byte = static_cast<std::uint8_t>(c);
        if (script != 0 && (lc::IsLeadByteOfScript(script, byte) || byte > 126)) {
            // Double-byte text is not the engines' to check; it ends a chunk that has text.
            if (used > 0)
                break;
            if (!toldSkip && engines)
                engines->lingNotice(kNoticeBreak);
            toldSkip = true;
            // A lead byte takes its second byte with it, unless it is the last character of the
            // story; another byte above 126 is passed over alone.
            at += lc::IsLeadByteOfScript(script, byte) && at + 1 < storyLength ? 2 : 1;
            m_chunkStart = at;
            continue;
        }
        m_chunk[used++] = c;
        ++at;
        if (used >= kChunkLimit)
            break;
        if (kLingChunkBytes - used < kChunkTail && (ClassFlags(compose, c) & kCharClassBreakAfter) != 0)
            break;
    }
    // At the end of the range a blank that is not in the story is added, so the last word is
    // followed by one. At most 510 characters are stored before it, which leaves byte 511 for the
    // NUL.
    if (at >= stop && used < kLingChunkBytes - 1)
        m_chunk[used++] = ' ';
    m_chunk[used] = '\0';
    *length = used;
    *next = at;
    return lc::kNoErr;
}

std::int16_t LingWordReader::NextLingWord(TextRange* range)
{
    m_alternativeCount = 0;
    m_markerCount = 0;
    m_endReached = 0;
    // Forgetting the selection makes the first chunk of this walk select its language again, even
    // when it equals the one of the last walk.
    m_languageKnown = 0;
    m_alternatives[0] = '\0';
    m_word[0] = '\0';
    if (!range)
        return kLingWordNone;
    TextPos* startPos = range->Start();
    TextPos* endPos = range->End();
    StoryTextBuffer* buffer = range->RangeBuffer();
    if (!startPos || !endPos || !buffer)
        return kLingWordNone;

    const std::uint32_t endOffset = TextPosOffset(endPos);
    // The last character to check; a range that is empty has none.
    const bool empty = endOffset == 0 || TextPosOffset(startPos) >= endOffset;
    // The offsets are unsigned, so an end offset of 0 must not have 1 taken from it; the empty
    // case is settled first.
    const std::uint32_t last = empty ? 0 : endOffset - 1;

    while (m_endReached == 0) {
        std::uint32_t start = TextPosOffset(startPos);
        std::uint32_t length = 0;
        std::uint32_t next = 0;
        std::int16_t code = kLingWordNone;
        std::int32_t wordOffset = 0;
        std::int32_t wordLength = 0;
        if (empty) {
            m_endReached = 1;
        } else {
            std::uint32_t failStart = 0;
            std::uint32_t failEnd = 0;
            if (ReadChunk(buffer, start, last, &length, &next, &failStart, &failEnd) !=
                lc::kNoErr) {
                // The range is narrowed to the part of one paragraph run that lies inside it, so a
                // longer stretch of the same language can be reported run by run.
                SetTextPosOffset(startPos, failStart);
                SetTextPosOffset(endPos, failEnd);
                return kErrLingNoLanguage;
            }
            if (const StoryEditorServices* engines = Engines(); engines && length > 0)
                code = engines->lingWordScan(m_chunk, static_cast<std::int32_t>(length),
                                             &wordOffset, &wordLength);
        }
        // No word in this chunk: the start moves to the text after it and the loop reads on. An
        // engine answer of -1 ends the whole walk, as does a chunk that reached the last
        // character, and the start is then put at the range's end.
        if (code == kLingWordNone || code == -1) {
            if (m_endReached != 0) {
                SetTextPosOffset(startPos, endOffset);
                break;
            }
            SetTextPosOffset(startPos, next);
            if (code == -1 || next > last)
                m_endReached = 1;
            if (m_endReached != 0)
                SetTextPosOffset(startPos, endOffset);
            continue;
        }
        // A word the engine reported; keep it within the chunk.
        if (wordOffset < 0 || wordLength <= 0 ||
            static_cast<std::uint32_t>(wordOffset) >= length)
            return -1;
        // A report running past the text is cut: offset 15 and length 10 in a chunk of 20 bytes
        // leave a length of 5. This also keeps the NUL written below inside the buffer.
        if (static_cast<std::uint32_t>(wordOffset + wordLength) > length)
            wordLength = static_cast<std::int32_t>(length) - wordOffset;
        if (code == kLingWordRepeated && m_stopAtRepeated == 0) {
            // The next pass reads a new chunk from just after the word: with the chunk at 100,
            // offset 20 and length 3, the start becomes 123.
            SetTextPosOffset(startPos, m_chunkStart + static_cast<std::uint32_t>(wordOffset) +
                                           static_cast<std::uint32_t>(wordLength));
            continue;
        }

        const ComposeServices* compose = nullptr;
        if (GetServices(&compose) != lc::kNoErr)
            compose = nullptr;
        m_chunk[wordOffset + wordLength] = '\0';
        if (code == kLingWordRepeated && wordOffset > 0) {
            // The blank before a repeated word goes with it, so that deleting the word
            // leaves one blank.
            if ((ClassFlags(compose, m_chunk[wordOffset - 1]) & kCharClassBlank) != 0) {
                // In "the the" the second word at offset 4, length 3, becomes offset 3, length 4.
                --wordOffset;
                ++wordLength;
            }
        }
        const std::uint32_t wordStart = m_chunkStart + static_cast<std::uint32_t>(wordOffset);
        SetTextPosOffset(startPos, wordStart);
        SetTextPosOffset(endPos, wordStart + static_cast<std::uint32_t>(wordLength));

        // The current word holds kLingWordBytes - 1 characters at most: the chunk holds
        // single-byte characters only, so a longer word is cut at a character boundary.
        std::size_t kept = 0;
        for (std::int32_t i = wordOffset; i < wordOffset + wordLength; ++i) {
            const char c = m_chunk[i];
            // Markers are left out of m_word but remain inside the range, so the range can be
            // longer than the word. Only these three characters are counted; others of a marker
            // class are dropped uncounted.
            if (IsCountedMarker(c)) {
                ++m_markerCount;
                continue;
            }
            if (IsMarkerClass(ClassFlags(compose, c)))
                continue;
            if (kept < kLingWordBytes - 1)
                m_word[kept++] = c;
        }
        m_word[kept] = '\0';
        TakeAlternatives(code);
        // The caller may change the text at the word before the next walk.
        m_pendingNotice = 0;
        return code;
    }
    return kLingWordNone;
}

void LingWordReader::TakeAlternatives(std::int16_t code)
{
    m_alternativeCount = 0;
    m_alternatives[0] = '\0';
    if (code == kLingWordRepeated)
        return;
    // The only alternative here is the capital first letter, not the whole word: 'a' (97) gives
    // 'A' (65), and 0xE9 gives 0xC9. 0xF7 and 0xFF are left as they are because subtracting 32
    // does not give their capital in Latin-1. A first character that is not a small letter is
    // offered unchanged.
    if (code == kLingWordCapital) {
        const auto first = static_cast<std::uint8_t>(m_word[0]);
        if (first == 0)
            return;
        const bool lower = (first >= 'a' && first <= 'z') || (first >= 0xE0 && first != 0xF7 &&
                                                               first != 0xFF);
        m_alternatives[0] = static_cast<char>(lower ? first - 32 : first);
        m_alternatives[1] = '\0';
        m_alternativeCount = 1;
        return;
    }
    const StoryEditorServices* engines = Engines();
    if (!engines || m_word[0] == '\0')
        return;
    const std::int16_t count = engines->lingAlternatives(
        m_word, m_alternatives, static_cast<std::int32_t>(sizeof m_alternatives));
    // The last byte is forced to NUL so that a list filling the buffer still ends inside it. A
    // negative count is taken as no alternatives.
    m_alternatives[sizeof m_alternatives - 1] = '\0';
    m_alternativeCount = count < 0 ? std::int16_t{0} : count;
}

// Only records a number: no engine is selected and m_languageKnown stays as it was. A walk still
// takes its language from the paragraph runs.
std::int16_t LingWordReader::SetDefaultLanguage()
{
    const StoryEditorServices* engines = Engines();
    const std::int16_t language = engines ? engines->defaultLingLanguage() : std::int16_t{0};
    m_language = engines && language != 0 &&
                         (engines->getLanguageCode(language) & kCodeHasEngine) != 0
                     ? language
                     : std::int16_t{1};
    return 1;
}

// When the engine refuses, the recorded language and m_languageKnown are left unchanged, which
// ReadChunk turns into kErrLingNoLanguage.
std::int16_t LingWordReader::SelectLingLanguage(std::int16_t language)
{
    const StoryEditorServices* engines = Engines();
    if (!engines || !engines->selectLingLanguage(language))
        return 0;
    m_language = language;
    m_languageKnown = 1;
    return 1;
}

// The language is folded as in ReadChunk, so a word is handed over under the same number its text
// was checked with. The operation's 0 for success is turned into 1; a null word or a missing
// service gives 0.
std::int16_t LingWordReader::ApplyWordOp(std::int16_t which, std::int16_t language,
                                         const char* word, bool flag)
{
    const StoryEditorServices* engines = Engines();
    if (!engines || !word)
        return 0;
    const auto length = static_cast<std::int32_t>(std::strlen(word));
    return engines->lingWordOp(which, FoldLingLanguage(language), word, length,
                               flag ? std::int16_t{2} : std::int16_t{1}) == 0
               ? 1
               : 0;
}

std::int16_t LingWordReader::ApplyLingWordOp(std::int16_t language, const char* word, bool flag)
{
    return ApplyWordOp(kWordOpFirst, language, word, flag);
}

std::int16_t LingWordReader::ApplyLingWordOp2(std::int16_t language, const char* word,
                                              bool flag)
{
    return ApplyWordOp(kWordOpSecond, language, word, flag);
}

const char* LingWordReader::GetLingAlternative(std::int16_t n) const
{
    if (n <= 0 || n > m_alternativeCount)
        return nullptr;
    // The alternatives lie one after another, each with its own NUL. With "cat" and "car" stored,
    // n = 2 stops at the NUL at 3 and steps to 4, the start of "car". A count larger than the
    // strings that fit runs off the end and gives null.
    std::size_t at = 0;
    for (std::int16_t i = 1; i < n; ++i) {
        while (at < sizeof m_alternatives && m_alternatives[at] != '\0')
            ++at;
        if (++at >= sizeof m_alternatives)
            return nullptr;
    }
    // The alternative must end inside the buffer.
    for (std::size_t end = at; end < sizeof m_alternatives; ++end)
        if (m_alternatives[end] == '\0')
            return m_alternatives + at;
    return nullptr;
}
